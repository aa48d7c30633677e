// Memory that runs out while a recording runs: one allocation of the recording thread fails.
#include "datamodule/CDataModule.h"
#include "datamodule/DataModuleFixture.h"
#include "support/FailingAllocations.h"
#include "support/FakeUiServices.h"
#include "support/PlaybackArchive.h"
#include "support/PlaybackUnit.h"
#include "support/RecordingEvents.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the events as RecordingEvents does, and the thread that posts the data events: the
// recording thread.
class RecordingThreadEvents : public testsupport::RecordingEvents
{
public:
    void Post(wxEvtHandler* target, const wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_TVX_ON_DATA_ACQUIRED)
            m_recording_thread = std::this_thread::get_id();
        RecordingEvents::Post(target, event);
    }
    std::atomic<std::thread::id> m_recording_thread{};
};

} // namespace

// The recording thread's next allocation fails at a few points of its polls: the recording stops,
// the rows it stored are kept, and the user reads why it stopped and how much was kept, as after
// a full disk.
TEST(RecordingMemory, ARecordingThatRunsOutOfMemoryStopsSayingWhyAndWhatWasKept)
{
    // Two columns of 5000 rows at 1000 per second: row i holds (i, -i / 2).
    constexpr int ROWS = 5000;
    std::string text = "SPEED 1000\nNUM_CHANNELS 2\nEND_HEADER\n";
    for (int i = 0; i < ROWS; ++i) {
        const float row[2] = {static_cast<float>(i), -0.5f * static_cast<float>(i)};
        numtext::AppendSampleRow(text, row, 2);
    }
    for (const long n : {0L, 7L, 40L}) {
        SCOPED_TRACE(n);
        testsupport::TempDir dir;
        testsupport::FakeUiServices ui;
        RecordingThreadEvents events;
        CDataModule dm;
        ASSERT_EQ(dm.Initialize(wxString::FromUTF8(dir.File("user"))), 0);
        dm.SetUiServices(&ui);
        const std::string archive = dir.File("ramp.tvxply");
        testsupport::WritePlaybackArchive(archive, text);
        ASSERT_TRUE(testsupport::UsePlaybackUnit(dm, ui, archive, testsupport::PlaybackRecording{}));

        double display_time = 1.0;
        ASSERT_EQ(dm.Start(0x1, display_time), 0);
        ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_DATA_ACQUIRED));
        datamoduletest::LogCapture log;
        {
            testsupport::FailingAllocationOn failing(events.m_recording_thread.load(), n);
            const bool stopped = events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED);
            EXPECT_TRUE(failing.Failed());
            ASSERT_TRUE(stopped);
        }
        // The program stops the recording on the thread's notice.
        dm.Stop(true);
        ASSERT_EQ(dm.m_block_list.size(), 1u);
        const CBlock& block = dm.m_block_list.back();
        const int kept = block.GetNumPoints();
        ASSERT_GT(kept, 0);
        // What was kept is the start of what was played, row for row.
        const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
        ASSERT_EQ(channels.size(), 2u);
        for (int c = 0; c < 2; ++c)
            ASSERT_GE(channels[static_cast<size_t>(c)]->GetSamples().size(), static_cast<size_t>(kept));
        for (int i = 0; i < kept; ++i) {
            const int row = i % ROWS;
            ASSERT_EQ(channels[0]->GetSamples()[static_cast<size_t>(i)], static_cast<float>(row)) << i;
            ASSERT_EQ(channels[1]->GetSamples()[static_cast<size_t>(i)], -0.5f * static_cast<float>(row)) << i;
        }
        std::vector<std::string> told;
        for (const std::string& line : log.m_messages)
            if (line.find("not enough memory") != std::string::npos)
                told.push_back(line);
        ASSERT_EQ(told.size(), 1u) << log.All();
        EXPECT_NE(told[0].find("There is not enough memory to go on recording: the recording stopped. Its first "),
                  std::string::npos)
            << told[0];
        EXPECT_NE(told[0].find("(" + std::to_string(kept) + " samples of each channel) are kept"), std::string::npos)
            << told[0];
    }
}
