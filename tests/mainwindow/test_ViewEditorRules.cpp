// The views page's model: the channel rows, showing a view and saving it back, the list edits and
// the default view's protection, new and renamed views, and a views list the page cannot show.
#include "prefs/ViewEditorRules.h"

#include <climits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include "mainwindow/ViewFixtures.h"

namespace vieweditrules {

using namespace viewedit;
using viewfixtures::Ids;
using viewfixtures::View;

// Channels 7 and 99, which the views below also use, have no title here, so they stand for
// channels out of use. The map's key order gives the row order: A, B, C.
const std::map<int, wxString> kTitles = {{0, wxT("A")}, {1, wxT("B")}, {128, wxT("C")}};

// Overloads the Ids taken from viewfixtures, which reads a view's stored channel lists. This one
// reads the page's rows, so tests can compare both sides as plain numbers.
std::vector<int> Ids(const std::vector<ListRow>& rows)
{
    std::vector<int> ids;
    for (const ListRow& row : rows)
        ids.push_back(row.entry.m_mapped_index);
    return ids;
}

// Row texts are checked apart from the ids because the time readout has the id -1 but a title that
// comes from SetSettings, not from kTitles.
std::vector<wxString> Titles(const std::vector<ListRow>& rows)
{
    std::vector<wxString> titles;
    for (const ListRow& row : rows)
        titles.push_back(row.title);
    return titles;
}

// A model over a default view and two user views, showing `current`.
struct Page
{
    // The views have to be in the model before ShowView can fill the page from one of them.
    // `current` goes to both calls unchecked, so a test can also pass an index outside the list.
    explicit Page(std::vector<CMainWinChView> views, int current = 1)
    {
        model.SetSettings(std::move(views), current, kTitles, wxT("Time"), wxT("None"));
        model.ShowView(current, page);
    }
    CViewEditModel model;
    PageState page;
};

// Builds a new list on each call, so a test can compare saved views with an untouched copy. After
// the two channel lists, View takes the X and Y channels, the display time and the show flags.
std::vector<CMainWinChView> ThreeViews()
{
    return {View(wxT("Default"), {0, 1}, {0}), View(wxT("User"), {1, 7}, {-1, 0}, 0, 128, 2.5, 3),
            View(wxT("Other"), {7, 128}, {99})};
}

TEST(ViewEditorRules, RowsOfListAndChoicesFollowTheTitlesMap)
{
    CViewEditModel model;
    model.SetSettings({View(wxT("Default"), {})}, 0, kTitles, wxT("Time"), wxT("None"));
    const auto texts = [](const std::vector<ChannelRow>& rows) {
        std::vector<std::pair<wxString, int>> out;
        for (const ChannelRow& row : rows)
            out.emplace_back(row.title, row.data);
        return out;
    };
    using Rows = std::vector<std::pair<wxString, int>>;
    // Both lists put one extra row with data 1000 before the channels, so a channel's row is its
    // place in kTitles plus one: channel 128 is third in the map and sits at row 3.
    EXPECT_EQ(texts(model.AvailableRows()), (Rows{{wxT("Time"), 1000}, {wxT("A"), 0}, {wxT("B"), 1}, {wxT("C"), 128}}));
    EXPECT_EQ(texts(model.ChoiceRows()), (Rows{{wxT("None"), 1000}, {wxT("A"), 0}, {wxT("B"), 1}, {wxT("C"), 128}}));
    // 1000 is only the row's marker; as a channel it becomes -1, the value the voltmeter list
    // stores for the time readout. Other row data is the channel itself.
    EXPECT_EQ(RowChannel(1000), -1);
    EXPECT_EQ(RowChannel(128), 128);
}

TEST(ViewEditorRules, ShowingAViewDropsChannelsOutOfUseAndSavingKeepsOtherViews)
{
    Page p(ThreeViews());
    // The view stores channels 1 and 7; 7 has no title, so only B gets a row.
    EXPECT_EQ(Titles(p.page.chart), (std::vector<wxString>{wxT("B")}));
    // The time readout (-1) is shown in the voltmeter list as "Time".
    EXPECT_EQ(Titles(p.page.voltmeter), (std::vector<wxString>{wxT("Time"), wxT("A")}));
    EXPECT_EQ(Ids(p.page.voltmeter), (std::vector<int>{-1, 0}));
    EXPECT_EQ(p.page.rule, RULE_SET_TIME);
    EXPECT_TRUE(p.page.spin_shown);
    EXPECT_DOUBLE_EQ(p.page.spin_value, 2.5);
    EXPECT_TRUE(p.page.show_voltmeter);
    EXPECT_TRUE(p.page.show_xy);
    // The selections are row numbers, not channels: "None" takes row 0, so channel 0 is row 1 and
    // channel 128 is row 3.
    EXPECT_EQ(p.page.x_row, 1);
    EXPECT_EQ(p.page.y_row, 3);

    const std::vector<CMainWinChView> views = p.model.GetSettings(p.page);
    ASSERT_EQ(views.size(), 3u);
    // The page is written back over the view it shows, so channel 7, which got no row, is gone
    // from the saved list.
    EXPECT_EQ(Ids(views[1].m_chart_channels), std::vector<int>{1});
    EXPECT_EQ(Ids(views[1].m_voltmeter_channels), (std::vector<int>{-1, 0}));
    EXPECT_EQ(views[1].m_xy_x_channel, 0);
    EXPECT_EQ(views[1].m_xy_y_channel, 128);
    EXPECT_DOUBLE_EQ(views[1].m_display_time, 2.5);
    // The flags are bits: 1 for the XY window and 2 for the voltmeter, so both together give 3.
    EXPECT_EQ(views[1].m_show_flags, 3);
    // Views never shown keep their entries, channels out of use included.
    EXPECT_EQ(views[0], ThreeViews()[0]);
    EXPECT_EQ(views[2], ThreeViews()[2]);
}

TEST(ViewEditorRules, DisplayTimeRules)
{
    struct Case
    {
        double time;
        int rule_before;
        int rule;
        bool spin_shown;
        double spin;
    };
    // Positive times select the spin, -1 keeps the current length and -3 shows all data. The
    // starting rule differs from the expected one wherever a change is due, so a rule left alone
    // cannot pass by chance.
    const Case cases[] = {
        {2.5, RULE_KEEP, RULE_SET_TIME, true, 2.5},
        {-1.0, RULE_SET_TIME, RULE_KEEP, false, 7.0},
        {-3.0, RULE_KEEP, RULE_ALL_DATA, false, 7.0},
        // 0 and other values hide the spin and leave the rule.
        {0.0, RULE_ALL_DATA, RULE_ALL_DATA, false, 7.0},
        {-2.0, RULE_KEEP, RULE_KEEP, false, 7.0},
        // Times beyond the spin's range show the nearest time it takes.
        {5e6, RULE_KEEP, RULE_SET_TIME, true, MAX_DISPLAY_TIME},
        {1e-6, RULE_KEEP, RULE_SET_TIME, true, MIN_DISPLAY_TIME},
    };
    for (const Case& c : cases) {
        // The page opens on the default view, so the ShowView(1) call below is the step under
        // test. Rule and spin are preset in between; a spin still at 7.0 afterwards shows that the
        // view's time did not touch it.
        Page p({View(wxT("Default"), {}), View(wxT("User"), {}, {}, -1, -1, c.time)}, 0);
        p.page.rule = c.rule_before;
        p.page.spin_value = 7.0;
        p.model.ShowView(1, p.page);
        EXPECT_EQ(p.page.rule, c.rule) << c.time;
        EXPECT_EQ(p.page.spin_shown, c.spin_shown) << c.time;
        EXPECT_DOUBLE_EQ(p.page.spin_value, c.spin) << c.time;
    }

    // Saving stores the rule's display time and the show flags.
    struct Save
    {
        int rule;
        bool voltmeter;
        bool xy;
        double time;
        int flags;
    };
    // The spin holds 12.5 in all three cases, but only RULE_SET_TIME stores it; the other rules
    // store their own negative code.
    for (const Save& s : {Save{RULE_KEEP, false, false, -1.0, 0}, Save{RULE_ALL_DATA, true, false, -3.0, 2},
                          Save{RULE_SET_TIME, false, true, 12.5, 1}}) {
        Page p(ThreeViews());
        p.page.rule = s.rule;
        p.page.spin_value = 12.5;
        p.page.show_voltmeter = s.voltmeter;
        p.page.show_xy = s.xy;
        const std::vector<CMainWinChView> views = p.model.GetSettings(p.page);
        EXPECT_DOUBLE_EQ(views[1].m_display_time, s.time) << s.rule;
        EXPECT_EQ(views[1].m_show_flags, s.flags) << s.rule;
    }
}

TEST(ViewEditorRules, NoneAndUnknownXYChannelsShowNoneNotThePreviousViewsChoice)
{
    // View 1 shows B as X; view 2 stores "None" (1000) as X and a channel out of use as Y.
    Page p({View(wxT("Default"), {}), View(wxT("B as X"), {}, {}, 1, 1), View(wxT("None as X"), {}, {}, 1000, 99)});
    EXPECT_EQ(p.page.x_row, 2);
    // Saving has to come before showing the next view, because ShowView overwrites the page. The
    // check on views[1] below relies on B still being stored as its X channel.
    p.model.SaveView(p.page);
    p.model.ShowView(2, p.page);
    EXPECT_EQ(p.page.x_row, 0);
    EXPECT_EQ(p.page.y_row, 0);
    std::vector<CMainWinChView> views = p.model.GetSettings(p.page);
    // Row 0 is saved as its row data, 1000. For Y this replaces the stored 99, so a channel out of
    // use does not survive a save of the view that is shown.
    EXPECT_EQ(views[2].m_xy_x_channel, 1000);
    EXPECT_EQ(views[2].m_xy_y_channel, 1000);
    EXPECT_EQ(views[1].m_xy_x_channel, 1);

    // A choice without a selection stores -1 and selects "None".
    p.page.x_row = -1;
    // GetSettings also changes the page: it stores -1 for the missing selection and then sets the
    // row to 0.
    views = p.model.GetSettings(p.page);
    EXPECT_EQ(views[2].m_xy_x_channel, -1);
    EXPECT_EQ(p.page.x_row, 0);

    // The view section reads the stored 1000 back as -1, which shows "None" as well; a name with
    // colons reads back whole.
    views[2].m_name = wxT("a:b");
    wxMemoryOutputStream out;
    ASSERT_EQ(views[2].WriteFile(out), 0);
    wxMemoryInputStream in(out);
    CMainWinChView read;
    ASSERT_EQ(read.ReadFile(in), 0);
    EXPECT_EQ(read.m_name, wxT("a:b"));
    EXPECT_EQ(read.m_xy_y_channel, -1);
    // The page first shows view 1, where Y is channel 1 and so row 2. Only a real reset to "None"
    // can give row 0 once the view read back is shown.
    Page q({View(wxT("Default"), {}), View(wxT("B as X"), {}, {}, 1, 1), read});
    q.model.ShowView(2, q.page);
    EXPECT_EQ(q.page.y_row, 0);
}

TEST(ViewEditorRules, AddingChannels)
{
    Page p(ThreeViews());
    // Rows 0 (Time) and 2 (B) of the available list; B is in the chart list already.
    EXPECT_EQ(p.model.AddChannels(p.page.chart, {0, 2}, false), EditResult::Changed);
    // Duplicates are allowed, so B appears twice. The time row is skipped because the last
    // argument is false, yet the rest of the selection is still added.
    EXPECT_EQ(Titles(p.page.chart), (std::vector<wxString>{wxT("B"), wxT("B")}));
    EXPECT_EQ(p.page.chart.back().entry.m_size, 1.0f);
    EXPECT_EQ(p.page.chart.back().entry.m_dspl_channel, nullptr);
    // With only the time row selected nothing is left to add, so the result is Unchanged.
    EXPECT_EQ(p.model.AddChannels(p.page.chart, {0}, false), EditResult::Unchanged);
    EXPECT_EQ(p.page.chart.size(), 2u);

    EXPECT_EQ(p.model.AddChannels(p.page.voltmeter, {0, 3}, true), EditResult::Changed);
    EXPECT_EQ(Titles(p.page.voltmeter), (std::vector<wxString>{wxT("Time"), wxT("A"), wxT("Time"), wxT("C")}));
    EXPECT_EQ(Ids(p.page.voltmeter), (std::vector<int>{-1, 0, -1, 128}));
    EXPECT_EQ(Ids(p.model.GetSettings(p.page)[1].m_voltmeter_channels), (std::vector<int>{-1, 0, -1, 128}));
}

TEST(ViewEditorRules, RemovingAndMovingRows)
{
    Page p({View(wxT("Default"), {}), View(wxT("User"), {0, 1, 128})});
    // A size unlike the 1.0 of newly added entries marks row B, so the move below can be seen to
    // carry the whole entry and not just the channel number.
    p.page.chart[1].entry.m_size = 0.0f;
    struct Case
    {
        int selected;
        int step;
        EditResult result;
        int selected_after;
        std::vector<int> ids;
    };
    const Case moves[] = {
        {0, -1, EditResult::Unchanged, 0, {0, 1, 128}},  // Up on the first row
        {2, 1, EditResult::Unchanged, 2, {0, 1, 128}},   // Down on the last row
        {-1, -1, EditResult::Unchanged, -1, {0, 1, 128}}, // no selection
        {-1, 1, EditResult::Unchanged, -1, {0, 1, 128}},
        {1, -1, EditResult::Changed, 0, {1, 0, 128}},    // Up on the second row
        {0, 1, EditResult::Changed, 1, {0, 1, 128}},     // and down again
    };
    // The cases share one page and run in order: the fifth leaves {1, 0, 128}, and the sixth
    // starts from that and restores {0, 1, 128}.
    for (const Case& c : moves) {
        int selected = c.selected;
        EXPECT_EQ(p.model.MoveRow(p.page.chart, selected, c.step), c.result) << c.selected << " " << c.step;
        EXPECT_EQ(selected, c.selected_after);
        EXPECT_EQ(Ids(p.page.chart), c.ids);
    }
    // The moved row keeps its entry (its size) and its text.
    int selected = 1;
    ASSERT_EQ(p.model.MoveRow(p.page.chart, selected, -1), EditResult::Changed);
    EXPECT_EQ(p.page.chart[0].title, wxT("B"));
    EXPECT_EQ(p.page.chart[0].entry.m_size, 0.0f);

    selected = -1;
    EXPECT_EQ(p.model.RemoveRow(p.page.chart, selected), EditResult::Unchanged);
    selected = 0;
    // B was moved to row 0 above, so removing that row leaves channels 0 and 128. The selection is
    // passed by reference and cleared to -1.
    EXPECT_EQ(p.model.RemoveRow(p.page.chart, selected), EditResult::Changed);
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(Ids(p.page.chart), (std::vector<int>{0, 128}));
}

TEST(ViewEditorRules, TheDefaultViewsListsAreProtectedButItsOtherSettingsAreSaved)
{
    Page p(ThreeViews(), 0);
    const std::vector<ListRow> chart = p.page.chart;
    const std::vector<ListRow> volt = p.page.voltmeter;
    int selected = 0;
    EXPECT_EQ(p.model.AddChannels(p.page.chart, {1}, false), EditResult::DefaultView);
    EXPECT_EQ(p.model.AddChannels(p.page.voltmeter, {1}, true), EditResult::DefaultView);
    EXPECT_EQ(p.model.RemoveRow(p.page.chart, selected), EditResult::DefaultView);
    // Row 1 could move up in a user view, so the refusal comes from the protection and not from
    // the end of the list.
    selected = 1;
    EXPECT_EQ(p.model.MoveRow(p.page.chart, selected, -1), EditResult::DefaultView);
    selected = 0;
    // The voltmeter list has a single row, which could not move down anyway. DefaultView instead
    // of Unchanged shows that the protection takes precedence over the range check.
    EXPECT_EQ(p.model.MoveRow(p.page.voltmeter, selected, 1), EditResult::DefaultView);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Ids(p.page.chart), Ids(chart));
    EXPECT_EQ(Ids(p.page.voltmeter), Ids(volt));

    ASSERT_TRUE(p.model.RenameCurrent(wxT("Main")));
    p.page.rule = RULE_ALL_DATA;
    p.page.show_xy = true;
    // Row 3 is channel C, so 128 is stored below.
    p.page.x_row = 3;
    const CMainWinChView saved = p.model.GetSettings(p.page)[0];
    EXPECT_EQ(saved.m_name, wxT("Main"));
    EXPECT_DOUBLE_EQ(saved.m_display_time, -3.0);
    EXPECT_EQ(saved.m_show_flags, 1);
    EXPECT_EQ(saved.m_xy_x_channel, 128);
    EXPECT_EQ(Ids(saved.m_chart_channels), (std::vector<int>{0, 1}));
}

TEST(ViewEditorRules, NewAndRenamedViews)
{
    Page p(ThreeViews());
    p.model.AddChannels(p.page.chart, {1}, false);
    // The new view is appended after the three existing ones and becomes the current one, so the
    // page now shows its empty lists and reset settings.
    EXPECT_EQ(p.model.AddView(wxT("User Copy"), p.page), 3);
    EXPECT_EQ(p.model.CurrentView(), 3);
    EXPECT_TRUE(p.page.chart.empty());
    EXPECT_TRUE(p.page.voltmeter.empty());
    EXPECT_EQ(p.page.x_row, 0);
    EXPECT_FALSE(p.page.show_voltmeter);
    EXPECT_EQ(p.page.rule, RULE_KEEP);
    CMainWinChView fresh = View(wxT("User Copy"), {});
    EXPECT_EQ(p.model.Views()[3], fresh);

    // Empty and duplicate names are taken as typed.
    ASSERT_TRUE(p.model.RenameCurrent(wxT("")));
    ASSERT_TRUE(p.model.RenameCurrent(wxT("Other")));
    const std::vector<CMainWinChView> views = p.model.GetSettings(p.page);
    ASSERT_EQ(views.size(), 4u);
    CMainWinChView empty = View(wxT("Other"), {});
    // The new view got its XY channels from the defaults, but saving the page writes the "None"
    // rows as 1000, so the expected view has to be adjusted.
    empty.m_xy_x_channel = 1000;
    empty.m_xy_y_channel = 1000;
    EXPECT_EQ(views[3], empty);
    EXPECT_EQ(views[2].m_name, wxT("Other"));
}

TEST(ViewEditorRules, AViewsListItCannotShowIsNeitherShownNorWritten)
{
    // 0 is paired with an empty list, while the other values lie outside a list of three. INT_MAX
    // covers the far end of the index range.
    for (int current : {0, -1, 5, INT_MAX}) {
        std::vector<CMainWinChView> views;
        if (current != 0)
            views = ThreeViews();
        Page p(views, current);
        EXPECT_TRUE(p.page.chart.empty());
        EXPECT_FALSE(p.model.RenameCurrent(wxT("x")));
        p.page.chart.push_back({wxT("A"), Dspl_Channel_info(0)});
        p.page.rule = RULE_ALL_DATA;
        // The page was edited just above, so an equal list proves that nothing is written back
        // when `current` names no view.
        EXPECT_EQ(p.model.GetSettings(p.page), views) << current;
        int selected = 0;
        // Either refusal, Unchanged or DefaultView, is accepted; what counts is that no change is
        // reported although the page does hold a row 0.
        EXPECT_NE(p.model.RemoveRow(p.page.chart, selected), EditResult::Changed);
    }
}

} // namespace vieweditrules
