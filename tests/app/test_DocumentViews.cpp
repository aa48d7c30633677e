/*
 * Exercises the list of channel views a document keeps: how the default view follows the displayed
 * channels, how a view is selected, copied, deleted or stripped of a channel, and how views come
 * back from a saved file. Each test creates the document through the fixture, acts on it, then
 * reads m_main_window_view and m_current_view directly. The default view sits at index 0 and user
 * views follow it. Where a call may ask the user, the answer has to be queued before that call,
 * and the recorded questions show whether it asked.
 */
#include <wx/mstream.h>

#include "DocumentFixture.h"

using namespace doctest;

namespace {

// Reduces the entries to their channel indices in list order, so a comparison covers membership
// and order but not sizes.
std::vector<int> Ids(const std::vector<Dspl_Channel_info>& list)
{
    std::vector<int> ids;
    for (const Dspl_Channel_info& e : list)
        ids.push_back(e.m_mapped_index);
    return ids;
}

} // namespace

TEST_F(DocumentTest, DefaultViewFollowsTheDisplayedChannelsAndKeepsSizes)
{
    Make();
    ShowChannels({0, 3});
    ASSERT_EQ(doc->m_main_window_view.size(), 1u);
    CMainWinChView& def = doc->m_main_window_view[0];
    EXPECT_EQ(def.m_name, wxT("Default View"));
    EXPECT_EQ(Ids(def.m_chart_channels), (std::vector<int>{0, 3}));
    EXPECT_EQ(Ids(def.m_voltmeter_channels), (std::vector<int>{0, 3}));
    for (const Dspl_Channel_info& e : def.m_chart_channels)
        EXPECT_NE(e.m_dspl_channel, nullptr);
    // The size goes to channel 3, which is at position 1 here. Once channel 2 is shown too,
    // channel 3 moves to position 2 and must bring its 2.5 along, while the newcomer at position 1
    // starts at 1.0.
    def.m_chart_channels[1].m_size = 2.5f;

    ShowChannels({0, 2, 3});
    // Looked up again, since the update may have rebuilt the list and left the earlier reference
    // dangling.
    const CMainWinChView& after = doc->m_main_window_view[0];
    ASSERT_EQ(Ids(after.m_chart_channels), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(after.m_chart_channels[2].m_size, 2.5f);
    EXPECT_EQ(after.m_chart_channels[1].m_size, 1.0f);
    EXPECT_TRUE(doc->IsFileChanged() || doc->m_data_module.m_changed_parts.test(0));
}

TEST_F(DocumentTest, NoDisplayedChannelGivesChannelZeroOnlyWhereItExists)
{
    Make();
    CAcquisitionSettings s = blocktest::MakeSettings({0});
    s.m_ch_displayed.reset();
    doc->SetAcquisitionSettings(s, false, false);
    EXPECT_EQ(Ids(doc->m_main_window_view[0].m_chart_channels), std::vector<int>{0});
    EXPECT_EQ(Ids(doc->m_main_window_view[0].m_voltmeter_channels), std::vector<int>{0});

    // Settings without any channel in use get the first analog inputs from the data module, so
    // the default view shows those.
    s = blocktest::MakeSettings({});
    s.m_ch_displayed.reset();
    doc->SetAcquisitionSettings(s, false, false);
    EXPECT_FALSE(doc->m_main_window_view[0].m_chart_channels.empty());
    EXPECT_EQ(Ids(doc->m_main_window_view[0].m_chart_channels), Ids(doc->m_main_window_view[0].m_voltmeter_channels));
}

TEST_F(DocumentTest, ViewSelectionCreationAndDeletion)
{
    Make();
    ShowChannels({0, 1});
    // The new view copies the current one, adds " Copy" to its name and becomes current, so
    // duplicating that copy adds the suffix twice.
    EXPECT_EQ(doc->CreateNewView(), 0);
    EXPECT_EQ(doc->m_current_view, 1);
    EXPECT_EQ(doc->m_main_window_view[1].m_name, wxT("Default View Copy"));
    EXPECT_EQ(doc->DuplicateView(), 0);
    EXPECT_EQ(doc->m_main_window_view[2].m_name, wxT("Default View Copy Copy"));
    EXPECT_EQ(doc->m_current_view, 2);

    // With three views, index 7 is out of range: the call still returns 0 but selects view 0.
    // Deleting that default view is refused with 39 before any question is asked.
    EXPECT_EQ(doc->SetCurrentView(7), 0);
    EXPECT_EQ(doc->m_current_view, 0);
    EXPECT_EQ(doc->DeleteCurrentView(), 39);
    EXPECT_TRUE(ui.Calls("question").empty());

    doc->SetCurrentView(2);
    // A refused question also returns 0, so the list size tells whether the view went, not the
    // result.
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    EXPECT_EQ(doc->DeleteCurrentView(), 0);
    EXPECT_EQ(doc->m_main_window_view.size(), 3u);
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_EQ(doc->DeleteCurrentView(), 0);
    EXPECT_EQ(doc->m_main_window_view.size(), 2u);
    // The deleted view was the last one, index 2, so the selection steps back to 1 to stay inside
    // the list.
    EXPECT_EQ(doc->m_current_view, 1);
    EXPECT_EQ(ui.Calls("question")[0].args[1], "Delete View");

    // With no views at all the calls return 38, yet GetCurrentView still gives a view that can be
    // read.
    doc->m_main_window_view.clear();
    EXPECT_EQ(doc->UpdateCurrentView(), 38);
    EXPECT_EQ(doc->SetCurrentView(0), 38);
    EXPECT_EQ(doc->GetCurrentView()->m_name, wxT("Default View"));
}

TEST_F(DocumentTest, ViewDisplayTimeSetsTheDocumentsDisplayLength)
{
    MakeInitialized();
    AddBlock(0, 500);
    ShowChannels({0, 1});
    doc->CreateNewView();
    doc->m_main_window_view[1].m_display_time = 2.0;
    // Differs from the view's 2.0, so the check shows that selecting the view set it.
    doc->m_display_length = 1.0;
    EXPECT_EQ(doc->SetCurrentView(1), 0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 2.0);
    // "All data" in a chart mode shows the whole recording.
    doc->m_main_window_view[1].m_display_time = CMainWinChView::ALL_DATA;
    // View 1 is already current; selecting it again must still apply its changed time.
    EXPECT_EQ(doc->SetCurrentView(1), 0);
    EXPECT_NEAR(doc->m_display_length, 5.0, 0.011);
}

TEST_F(DocumentTest, HidingAChannelInAUserViewOrTheDefaultView)
{
    Make();
    ShowChannels({0, 1, 2});
    doc->CreateNewView();
    // The copy is current, so the channel leaves that view alone: the default view and the
    // acquisition settings keep it, and no question is needed.
    EXPECT_EQ(doc->HideChannel(1), 0);
    EXPECT_EQ(Ids(doc->m_main_window_view[1].m_chart_channels), (std::vector<int>{0, 2}));
    EXPECT_EQ(Ids(doc->m_main_window_view[0].m_chart_channels), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(doc->GetAcquisitionSettings()->m_ch_displayed.test(1));
    EXPECT_TRUE(ui.Calls("question").empty());

    doc->SetCurrentView(0);
    // Hiding in the default view changes the acquisition settings, hence the question. As with
    // deletion, a refusal returns 0 and leaves the channel displayed.
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    EXPECT_EQ(doc->HideChannel(2), 0);
    EXPECT_TRUE(doc->GetAcquisitionSettings()->m_ch_displayed.test(2));
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_EQ(doc->HideChannel(2), 0);
    EXPECT_EQ(ui.Calls("question")[0].args[1], "Hide Channel Dialog");
    EXPECT_FALSE(doc->GetAcquisitionSettings()->m_ch_displayed.test(2));
    EXPECT_EQ(Ids(doc->m_main_window_view[0].m_chart_channels), (std::vector<int>{0, 1}));
    EXPECT_EQ(Ids(doc->m_main_window_view[0].m_voltmeter_channels), (std::vector<int>{0, 1}));
}

TEST_F(DocumentTest, ViewsComeBackEqualAndInOrderThroughTheViewsEntry)
{
    MakeInitialized();
    AddBlock(0, 100);
    ShowChannels({0, 1});
    const auto entry = [](int id, float size) {
        Dspl_Channel_info e(id);
        e.m_size = size;
        return e;
    };
    CMainWinChView a;
    a.m_name = wxT("Pressure: left");
    // Channels out of numeric order, a size of 0 and, below, an index of -1 must all come back as
    // they were, not sorted or corrected.
    a.m_chart_channels = {entry(1, 2.0f), entry(0, 0.0f)};
    a.m_voltmeter_channels = {entry(-1, 1.0f), entry(1, 1.0f)};
    a.m_xy_x_channel = 0;
    a.m_xy_y_channel = 1;
    a.m_display_time = 0.5;
    a.m_show_flags = 3;
    CMainWinChView b;
    b.m_name = wxT("All of it");
    b.m_chart_channels = {entry(0, 1.0f)};
    b.m_display_time = CMainWinChView::ALL_DATA;
    b.m_show_flags = 2;
    CMainWinChView c;
    // A name that reads like an end marker must load as an ordinary name and not cut the list
    // short.
    c.m_name = wxT("END_VIEW");
    doc->m_main_window_view.push_back(a);
    doc->m_main_window_view.push_back(b);
    doc->m_main_window_view.push_back(c);

    const std::string path = dir.File("views.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
    CPtlDocument& reader = MakeInitialized();
    bool mismatch = true;
    ASSERT_EQ(reader.LoadFile(U(path), mismatch, false), 0);
    ASSERT_EQ(reader.m_main_window_view.size(), 4u);
    EXPECT_EQ(reader.m_main_window_view[0].m_name, wxT("Default View"));
    // The document holds copies of a, b and c, so these locals stay a valid reference whatever
    // happens to it. The loaded ones start at index 1, after the default view.
    const CMainWinChView* want[] = {&a, &b, &c};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(reader.m_main_window_view[i + 1] == *want[i]) << i << " "
                                                               << reader.m_main_window_view[i + 1].GetViewInfo();
}
