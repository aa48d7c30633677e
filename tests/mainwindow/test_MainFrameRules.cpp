// The main frame's rules that need no window.
#include "mainwindow/MainFrameRules.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

using namespace mainframe;

// The four parts keep their places even when a value is missing: no file shows the fallback name
// and no settings file shows "None", but an empty hardware name is shown as nothing.
TEST(MainFrameTitle, NamesFileHardwareAndSettingsWithoutFolderOrExtension)
{
    EXPECT_EQ(BuildFrameTitle(wxString(), wxT("SimUnit"), wxString(), wxT("Untitled")),
              wxT("Untitled - SimUnit - None - Plotrella2"));
    // Only the last extension is cut, so "rat.v2.tvxdata" keeps its "v2". The empty hardware name
    // leaves two spaces between the hyphens.
    EXPECT_EQ(BuildFrameTitle(wxT("/data/run 1/rat.v2.tvxdata"), wxT(""), wxT("/lib/ecg.tvxset"), wxT("Untitled")),
              wxT("rat.v2 -  - ecg - Plotrella2"));
    // An empty hardware name still keeps its separator.
    EXPECT_EQ(BuildFrameTitle(wxString(), wxString(), wxString(), wxT("Ohne Titel")), wxT("Ohne Titel -  - None - Plotrella2"));
}

// The main window has everything enabled and shown. Analysis and scope windows keep only the view
// button, and the XY and FFT windows nothing; an unknown kind such as 7 is treated like those last
// two.
TEST(MainFrameToolBar, StateByWindowKind)
{
    struct Case
    {
        int kind;
        bool one_cursor, voltmeter, online_xy, view, sequence;
    };
    const Case cases[] = {
        {WINDOW_MAIN, true, true, true, true, true},     {WINDOW_ANALYSIS, false, false, false, true, false},
        {WINDOW_SCOPE, false, false, false, true, false}, {WINDOW_XY, false, false, false, false, false},
        {WINDOW_FFT, false, false, false, false, false}, {7, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const ToolBarState s = GetToolBarState(c.kind);
        EXPECT_EQ(s.one_cursor_enabled, c.one_cursor) << c.kind;
        EXPECT_EQ(s.voltmeter_item_enabled, c.voltmeter) << c.kind;
        EXPECT_EQ(s.online_xy_item_enabled, c.online_xy) << c.kind;
        EXPECT_EQ(s.view_button_shown, c.view) << c.kind;
        EXPECT_EQ(s.sequence_button_shown, c.sequence) << c.kind;
    }
}

// The analysis views need a first argument above 0, so 0.001 is enough, and the flag turns them
// off even at 5.0. The stimulator depends on the third argument instead and is available without
// any data.
TEST(MainFrameMenus, AnalysisViewsNeedDataAndNoScopeRecording)
{
    EXPECT_FALSE(GetMenuItemsState(0.0, false, 0).analysis_views_enabled);
    EXPECT_FALSE(GetMenuItemsState(-1.0, false, 0).analysis_views_enabled);
    EXPECT_TRUE(GetMenuItemsState(0.001, false, 0).analysis_views_enabled);
    EXPECT_FALSE(GetMenuItemsState(5.0, true, 0).analysis_views_enabled);
    EXPECT_FALSE(GetMenuItemsState(5.0, false, 0).stimulator_enabled);
    EXPECT_TRUE(GetMenuItemsState(0.0, false, 1).stimulator_enabled);
}

// The loop relies on the menu constants running without gaps from MENU_FILE to MENU_HELP.
TEST(MainFrameMenus, OnlyViewWhileRecording)
{
    for (int menu = MENU_FILE; menu <= MENU_HELP; ++menu)
        EXPECT_EQ(IsTopMenuEnabledWhileRecording(menu), menu == MENU_VIEW) << menu;
    // Vectors compare element by element, so the order of the ids is checked as well as their
    // presence.
    EXPECT_EQ(ButtonsDisabledWhileRecording(), (std::vector<int>{11007, 5002, 5000, 5003}));
    // The two values differ only in bit 0x10, so that bit makes the difference; bit 0x01 on its
    // own does not mean a running recording.
    EXPECT_TRUE(IsRecordingRunning(0x11));
    EXPECT_FALSE(IsRecordingRunning(0x01));
}

// Modes 1 to 3 use the scope window, and the values on either side, 0 and 4, use the analysis
// window.
TEST(MainFrameSwitching, AnalysisWindowByModeAndOnlineDisplay)
{
    EXPECT_EQ(AnalysisWindowForMode(0), WINDOW_ANALYSIS);
    EXPECT_EQ(AnalysisWindowForMode(4), WINDOW_ANALYSIS);
    for (int mode : {1, 2, 3})
        EXPECT_EQ(AnalysisWindowForMode(mode), WINDOW_SCOPE) << mode;
    // Both conditions are needed: the main window and the flag. An analysis window is not an
    // online display even with the flag set.
    EXPECT_TRUE(IsOnlineDisplay(WINDOW_MAIN, true));
    EXPECT_FALSE(IsOnlineDisplay(WINDOW_MAIN, false));
    EXPECT_FALSE(IsOnlineDisplay(WINDOW_ANALYSIS, true));
}

// The first argument gives the direction and the modifiers add up: 1 step, 5 more for the first
// and 10 more for the second, so both together give 16, negative when the first argument is true.
TEST(MainFrameKeys, ArrowStepsAndJournalCodes)
{
    EXPECT_EQ(ArrowKeyStep(true, false, false), -1);
    EXPECT_EQ(ArrowKeyStep(true, true, false), -6);
    EXPECT_EQ(ArrowKeyStep(true, false, true), -11);
    EXPECT_EQ(ArrowKeyStep(true, true, true), -16);
    EXPECT_EQ(ArrowKeyStep(false, true, false), 6);
    EXPECT_EQ(ArrowKeyStep(false, true, true), 16);
    EXPECT_EQ(JournalArrowKeyCode(true), 314);
    EXPECT_EQ(JournalArrowKeyCode(false), 316);
    // Each argument has its own bit, 1 and 2, so both together give 3 and the two can be told
    // apart again.
    EXPECT_EQ(JournalNavigateFlags(false, false), 0);
    EXPECT_EQ(JournalNavigateFlags(true, false), 1);
    EXPECT_EQ(JournalNavigateFlags(false, true), 2);
    EXPECT_EQ(JournalNavigateFlags(true, true), 3);
}

// 199 and 200 test both sides of the limit. Negative positions are raised to 200 too, so a bad
// stored value cannot hide the pane.
TEST(MainFrameJournal, SashKeptNeverBelow200)
{
    EXPECT_EQ(KeptJournalSashPosition(150), 200);
    EXPECT_EQ(KeptJournalSashPosition(199), 200);
    EXPECT_EQ(KeptJournalSashPosition(200), 200);
    EXPECT_EQ(KeptJournalSashPosition(640), 640);
    EXPECT_EQ(KeptJournalSashPosition(-5), 200);
}

// Index 0 means no shortcut and has an empty label, so the ten analyses start at 1. The texts are
// compared exactly, including their uneven spelling and underscores.
TEST(MainFrameAnalysisShortcut, LabelsFollowTheShortcutListNotTheAnalysisTypes)
{
    const char* expected[] = {"",
                              "PVLooP Analysis",
                              "Blood Pressure Analysis",
                              "ECG Analysis",
                              "Metabolic BYB Analysis",
                              "Metabolic MC Analysis",
                              "Dose_Response Analysis",
                              "Calcium_Transients Analysis",
                              "Action_Potential Analysis",
                              "ERG Analysis",
                              "Respiratory Analysis"};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(AnalysisShortcutLabel(i), wxString::FromUTF8(expected[i])) << i;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int; a
    // literal of a wider type would also stop the braced list from having one element type. All
    // four indexes become 0, whose label is empty.
    for (int bad : {-1, 11, 1000, -2147483647 - 1}) {
        EXPECT_EQ(NormalizeAnalysisButtonIndex(bad), 0) << bad;
        EXPECT_TRUE(AnalysisShortcutLabel(bad).empty()) << bad;
    }
}

// An item's id is 5051 plus its index in the history, not its place in the menu. The empty entry
// is skipped but keeps its number, so the third path has 5053 and the id still leads back to index
// 2.
TEST(MainFrameRecentFiles, IdsFollowHistoryIndexAndSkipEmptyEntries)
{
    const std::vector<wxString> history{wxT("/a.tvxdata"), wxString(), wxT("/c.tvxdata")};
    const std::vector<RecentFileItem> items = RecentFileItems(history);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 5051);
    EXPECT_EQ(items[1].id, 5053);
    EXPECT_EQ(items[1].path, wxT("/c.tvxdata"));

    std::vector<wxString> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(wxString::Format(wxT("/f%d.tvxdata"), i));
    // Twelve entries are cut to ten, ending at 5051 + 9 = 5060.
    const std::vector<RecentFileItem> capped = RecentFileItems(twelve);
    ASSERT_EQ(capped.size(), 10u);
    EXPECT_EQ(capped.back().id, 5060);

    // The tab becomes a space, but the ampersand stays single here, unlike in UserTextMenuLabel,
    // which doubles it.
    EXPECT_EQ(RecentFileLabelText(wxT("/R&D/a\tb.tvxdata")), wxT("/R&D/a b.tvxdata"));
}

// The table holds 2 arrow keys, 12 function keys and 10 Alt digits. The checks go by position, so
// the order of these three groups is fixed as well.
TEST(MainFrameAccelerators, TwentyFourEntries)
{
    const std::vector<AcceleratorSpec>& table = FrameAccelerators();
    ASSERT_EQ(table.size(), 24u);
    EXPECT_EQ(table[0].key, WXK_LEFT);
    EXPECT_EQ(table[0].id, 12076);
    EXPECT_EQ(table[1].key, WXK_RIGHT);
    EXPECT_EQ(table[1].id, 12077);
    // F1 to F12 need no modifier and take ids 11647 to 11658, which PresetIndexFromId turns into 0
    // to 11.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(table[2 + i].key, WXK_F1 + i);
        EXPECT_EQ(table[2 + i].id, 11647 + i);
        EXPECT_FALSE(table[2 + i].alt);
    }
    // The digits carry on the same run of ids, from 11659 for Alt+0 to 11668 for Alt+9, so they
    // reach presets 12 to 21. Alt is required, or typing a plain digit would trigger the command.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(table[14 + i].key, '0' + i);
        EXPECT_EQ(table[14 + i].id, 11659 + i);
        EXPECT_TRUE(table[14 + i].alt);
    }
}
