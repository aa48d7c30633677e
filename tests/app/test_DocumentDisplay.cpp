/*
 * Drives the document's display window, a start and a length in seconds, through halving,
 * doubling, undo and scroll events, then checks automatic scaling and the stored list of display
 * times. The tests set the public fields directly, call one handler and read the same fields back.
 * Dialog answers come from the fixture's dialogs object, so nothing waits for a user.
 */
#include <wx/event.h>

#include "DocumentFixture.h"

using namespace doctest;

TEST_F(DocumentTest, HalfThenUndoRestoresTheWindowOnce)
{
    MakeInitialized();
    AddBlock(0, 2000);
    ShowChannels({0, 1});
    doc->m_display_start = 4.0;
    doc->m_display_length = 8.0;
    doc->OnDisplayHalf(false);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 4.0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 4.0);
    doc->OnDisplayUndo(false);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 4.0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 8.0);
    // The undo does not use up its stored length: from 3 s a second undo lands on 8 s again.
    doc->m_display_length = 3.0;
    doc->OnDisplayUndo(false);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 8.0);

    doc->OnScopeDisplayDouble();
    EXPECT_DOUBLE_EQ(doc->m_display_length, 16.0);
    EXPECT_DOUBLE_EQ(doc->m_undo_display_length, 8.0);
    EXPECT_EQ(doc->GetDisplayTimeLabel(), wxT("Display Time : 16.000 sec"));
}

TEST_F(DocumentTest, ScrollEventsMoveTheDisplayStart)
{
    MakeInitialized();
    AddBlock(0, 2000); // 20 s at 100 samples per second
    doc->m_display_rate = 200.0f;
    EXPECT_EQ(doc->GetMaxScrollPos(), 4000.0);
    // Positions count display samples: 1000 / 200 per second puts the start at 5 s.
    EXPECT_EQ(doc->SetScrollPosition(wxEVT_SCROLL_THUMBTRACK, 1000), 1000);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 5.0);
    EXPECT_EQ(doc->m_scroll_position, 1000);

    doc->m_display_length = 10.0;
    doc->m_display_start = 0.0;
    doc->SetScrollPosition(wxEVT_SCROLL_LINEDOWN, 0);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 2.0);
    // One line step is 2 s with this 10 s window, so going up from 1 s would reach -1 s; the start
    // stops at 0.
    doc->m_display_start = 1.0;
    doc->SetScrollPosition(wxEVT_SCROLL_LINEUP, 0);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 0.0);

    wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, 0, 2000);
    EXPECT_EQ(doc->SetScrollPosition(event), 2000);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 10.0);
}

TEST_F(DocumentTest, AutoScaleAllWorksOnTheDefaultView)
{
    MakeInitialized();
    doc->OnAutoScaleAll(); // no view, no displayed channel: nothing happens
    EXPECT_TRUE(doc->m_main_window_view.empty());
    AddBlock(0, 200);
    ShowChannels({0, 1});
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    CDisplayChannel* channel = doc->m_main_window_view[0].m_chart_channels[0].m_dspl_channel;
    ASSERT_NE(channel, nullptr);
    // Limits far from the data, so a scaling that did nothing would leave 1000 in place.
    channel->SetScale(1000.0, 900.0);
    doc->OnAutoScaleAll();
    EXPECT_NE(channel->GetYMax(), 1000.0);
}

TEST_F(DocumentTest, ManageDisplayTimesStoresOnlyOnOk)
{
    Make();
    doc->m_data_module.SetDisplayTimesVector({1.0, 2.0});
    doc->OnManageDisplayMenu();
    EXPECT_EQ(doc->m_data_module.GetDisplayTimesVector(), (std::vector<double>{1.0, 2.0}));
    dialogs.timesOk = true;
    dialogs.editedTimes = {5.0};
    doc->OnManageDisplayMenu();
    EXPECT_EQ(doc->m_data_module.GetDisplayTimesVector(), std::vector<double>{5.0});
}
