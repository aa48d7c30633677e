/*
 * Follows a posted event to its handler: by default it waits in the target's queue until
 * ProcessPendingEvents runs, and while a recorder exists it is stored there instead.
 */
#include "common/Events.h"
#include "support/RecordingEvents.h"

#include <gtest/gtest.h>

TEST(Events, DefaultSinkQueuesOnTheTargetUntilItsPendingEventsAreProcessed)
{
    wxEvtHandler handler;
    int calls = 0;
    long value = 0;
    handler.Bind(wxEVT_TVX_ON_HARDWARE_ERROR, [&](wxCommandEvent& event) {
        ++calls;
        value = event.GetExtraLong();
        EXPECT_EQ(event.GetId(), -1);
        EXPECT_EQ(event.GetString(), "reason");
    });
    PostTvxCommandEvent(&handler, wxEVT_TVX_ON_HARDWARE_ERROR, -1, 17, "reason");
    // Posting alone must not run the handler.
    EXPECT_EQ(calls, 0);
    handler.ProcessPendingEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value, 17);
}

TEST(Events, RecorderTakesThePlaceOfTheDefaultSinkAndRestoresIt)
{
    wxEvtHandler handler;
    int calls = 0;
    handler.Bind(wxEVT_TVX_ON_DATA_ACQUIRED, [&](wxCommandEvent&) { ++calls; });
    {
        // The inner scope ends the recorder's life before the second post. Had the first post also
        // reached the handler's queue, the final count would be 2 and not 1.
        testsupport::RecordingEvents recorder;
        PostTvxCommandEvent(&handler, wxEVT_TVX_ON_DATA_ACQUIRED, 5, 3);
        const auto records = recorder.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].target, &handler);
        EXPECT_EQ(records[0].type, wxEVT_TVX_ON_DATA_ACQUIRED);
        EXPECT_EQ(records[0].id, 5);
        EXPECT_EQ(records[0].int_value, 3);
    }
    PostTvxCommandEvent(&handler, wxEVT_TVX_ON_DATA_ACQUIRED);
    handler.ProcessPendingEvents();
    EXPECT_EQ(calls, 1);
}
