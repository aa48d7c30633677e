// Rules of the frame's export, printing, AutoFind, go-to and analysis commands.
#include "mainwindow/FrameOutputRules.h"

#include <gtest/gtest.h>

using namespace mainframe;

// Only the last extension is replaced: "a.b.c" becomes "a.b.dat". A name without one gets it
// added, and an unknown entry such as 9 falls back to ".txt".
TEST(ExportRules, EntryDecidesTheExtensionWhateverWasTyped)
{
    const struct
    {
        int entry;
        const char* typed;
        const char* written;
    } cases[] = {
        {EXPORT_EXCEL, "/d/run.txt", "/d/run.xls"},   {EXPORT_MAT, "/d/run", "/d/run.mat"},
        {EXPORT_DADISP, "/d/a.b.c", "/d/a.b.dat"},    {EXPORT_TEXT, "/d/x.xls", "/d/x.txt"},
        {EXPORT_JPEG, "/d/p.png", "/d/p.jpg"},        {EXPORT_PNG, "/d/p", "/d/p.png"},
        {EXPORT_DATA_FILE, "/d/cut.txt", "/d/cut.tvxdata"}, {9, "/d/q.mat", "/d/q.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportPath(wxString::FromUTF8(c.typed), c.entry), wxString::FromUTF8(c.written)) << c.entry;
    // The order of the filters matters because a file dialog reports the choice as a position in
    // this string.
    EXPECT_TRUE(ExportWildcard().StartsWith(wxT("MatLab(*.mat)|*.mat|DADISP(*.dat)|*.dat|Excel(*.xls)|*.xls|Text(*.txt)")));
    EXPECT_EQ(ExportMessage(0), wxT("Choose a file to export all data"));
    EXPECT_EQ(ExportMessage(2), wxT("Choose a file to Export only visible data"));
}

// The data file and image entries are decided by the entry alone. For entries 0 to 3 the window
// decides: 3 and 4 export directly, while 0 and 2 go through the options.
TEST(ExportRules, ActionByEntryAndWindow)
{
    EXPECT_EQ(GetExportAction(EXPORT_DATA_FILE, 4), ExportAction::DATA_FILE);
    EXPECT_EQ(GetExportAction(EXPORT_JPEG, 0), ExportAction::IMAGE);
    EXPECT_EQ(GetExportAction(EXPORT_PNG, 3), ExportAction::IMAGE);
    for (int entry = 0; entry <= 3; ++entry) {
        EXPECT_EQ(GetExportAction(entry, 3), ExportAction::WINDOW_EXPORT);
        EXPECT_EQ(GetExportAction(entry, 4), ExportAction::WINDOW_EXPORT);
        EXPECT_EQ(GetExportAction(entry, 0), ExportAction::WITH_OPTIONS);
        EXPECT_EQ(GetExportAction(entry, 2), ExportAction::WITH_OPTIONS);
    }
}

// Separate files are offered only for text, and there only in windows 0 and 1. Titles and time
// depend on the format alone: on for text and Excel, off for the other two.
TEST(ExportRules, OptionBoxStates)
{
    const struct
    {
        int entry, window;
        const char* ext;
        bool separate, titles;
    } cases[] = {
        {EXPORT_TEXT, 0, "txt", true, true},   {EXPORT_TEXT, 1, "txt", true, true},
        {EXPORT_TEXT, 2, "txt", false, true},  {EXPORT_EXCEL, 0, "xls", false, true},
        {EXPORT_MAT, 0, "mat", false, false},  {EXPORT_DADISP, 1, "dat", false, false},
    };
    for (const auto& c : cases) {
        const ExportBoxStates s = GetExportBoxStates(c.entry, c.window, wxString::FromUTF8(c.ext));
        EXPECT_EQ(s.separate_files_enabled, c.separate) << c.entry << " " << c.window;
        EXPECT_EQ(s.titles_and_time_enabled, c.titles) << c.entry << " " << c.window;
    }
    // Zero and negative counts are raised to 1, so a caller has at least one point to work with.
    EXPECT_EQ(ExportPointCount(0), 1);
    EXPECT_EQ(ExportPointCount(-4), 1);
    EXPECT_EQ(ExportPointCount(7), 7);
}

TEST(PrintedPage, ScaleFitsBothWaysAndOriginFollowsPageSetup)
{
    // With page-setup margins: the smaller ratio, the top-left margin as origin.
    PageLayout l = ComputePageLayout(1000, 800, 2000, 500, true, 10, 10, 10, 10);
    // The margins are added to the picture before scaling: 2000 + 10 + 10 = 2020. The width ratio
    // of about 0.495 is below the height ratio 800 / 520, so it decides.
    EXPECT_FLOAT_EQ(l.scale, 1000.0f / 2020.0f);
    EXPECT_EQ(l.origin_x, 10);
    EXPECT_EQ(l.origin_y, 10);
    // Without page-setup data: margins 50, centred, truncated to whole units.
    l = ComputePageLayout(1000, 800, 2000, 500, false, 10, 10, 10, 10);
    // Without page-setup data the four tens passed in are ignored and 50 is used on each side:
    // 2000 + 100 = 2100. The picture is then about 952 wide, which puts the origin at 23.8, cut to
    // 23.
    const float s = 1000.0f / 2100.0f;
    EXPECT_FLOAT_EQ(l.scale, s);
    EXPECT_EQ(l.origin_x, static_cast<int>((1000.0f - 2000.0f * s) / 2.0f));
    EXPECT_EQ(l.origin_y, static_cast<int>((800.0f - 500.0f * s) / 2.0f));
    // A tall picture is bounded by the height; the whole picture with margins fits.
    l = ComputePageLayout(1000, 800, 300, 1500, true, 20, 30, 40, 50);
    // The first and third margins are horizontal, the second and fourth vertical: 1500 + 30 + 50 =
    // 1580 in height and 300 + 20 + 40 = 360 in width. Four different margins expose a mix-up that
    // equal ones would hide.
    EXPECT_FLOAT_EQ(l.scale, 800.0f / 1580.0f);
    EXPECT_LE((300 + 60) * l.scale, 1000.0f);
    // A tie takes the height ratio (the same number).
    l = ComputePageLayout(100, 100, 50, 50, false, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(l.scale, 100.0f / 150.0f);
}

// The extension is searched for and not required at the end, so "r.csv.txt" counts. A match at the
// very first character does not, and neither does upper case.
TEST(AutoFindFile, CommasOnlyForCsvAfterTheFirstCharacter)
{
    EXPECT_TRUE(AutoFindWritesCommas(wxT("/tmp/r.csv")));
    EXPECT_TRUE(AutoFindWritesCommas(wxT("r.csv.txt")));
    EXPECT_FALSE(AutoFindWritesCommas(wxT(".csv")));
    EXPECT_FALSE(AutoFindWritesCommas(wxT("/tmp/r.txt")));
    EXPECT_FALSE(AutoFindWritesCommas(wxT("/tmp/r.CSV")));
}

// The first two arguments are mark times, with -1 for no mark, and the third is the present
// display length. One mark is centred: 30 - 10 / 2 = 25, with the length kept. Two marks become
// the ends of the display: 20.5 - 12 = 8.5.
TEST(MarkGoTo, SpansOrCentresTheDisplay)
{
    double start = -1, length = -1;
    ASSERT_TRUE(GoToMarkDisplay(30.0, -1.0, 10.0, start, length));
    EXPECT_DOUBLE_EQ(start, 25.0);
    EXPECT_DOUBLE_EQ(length, 10.0);
    ASSERT_TRUE(GoToMarkDisplay(12.0, 20.5, 10.0, start, length));
    EXPECT_DOUBLE_EQ(start, 12.0);
    EXPECT_DOUBLE_EQ(length, 8.5);
    // Marks chosen latest first, and a mark at the very start.
    ASSERT_TRUE(GoToMarkDisplay(20.5, 12.0, 10.0, start, length));
    EXPECT_DOUBLE_EQ(start, 12.0);
    EXPECT_DOUBLE_EQ(length, 8.5);
    // Time 0 is a real mark and must not be taken for a missing one, which only a negative time
    // stands for.
    ASSERT_TRUE(GoToMarkDisplay(0.0, 4.0, 10.0, start, length));
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(length, 4.0);
    // Centring on a mark at 0 gives 0 - 10 / 2 = -5; the start is returned without being limited
    // to 0.
    ASSERT_TRUE(GoToMarkDisplay(0.0, -1.0, 10.0, start, length));
    EXPECT_DOUBLE_EQ(start, -5.0);
    // With no mark at all the call reports false and leaves the start as it was, so the caller's
    // display stays put.
    start = length = 7;
    EXPECT_FALSE(GoToMarkDisplay(-1.0, -1.0, 10.0, start, length));
    EXPECT_EQ(start, 7);
}

TEST(AnalysisModules, CommandsTypesAndShortcut)
{
    // The type is the command's distance from 11068, so the eleven ids have to stay consecutive
    // and in the order of the types.
    for (int command = 11068; command <= 11078; ++command) {
        const AnalysisModule* m = FindAnalysisModule(command);
        ASSERT_NE(m, nullptr) << command;
        EXPECT_EQ(m->type, command - 11068);
    }
    // The ids just outside the range give a null pointer, which a caller must test for before
    // reading the title or type.
    EXPECT_EQ(FindAnalysisModule(11067), nullptr);
    EXPECT_EQ(FindAnalysisModule(11079), nullptr);
    EXPECT_STREQ(FindAnalysisModule(11070)->title, "ECG Calculations Dialog :");
    // Shortcuts count from 1, so number 1 gives 11067 + 1 and number 10 gives 11077. Both 0, for
    // no shortcut, and 11, past the end, give command 0.
    EXPECT_EQ(AnalysisShortcutCommand(1), 11068);
    EXPECT_EQ(AnalysisShortcutCommand(4), 11071);
    EXPECT_EQ(AnalysisShortcutCommand(10), 11077);
    EXPECT_EQ(AnalysisShortcutCommand(0), 0);
    EXPECT_EQ(AnalysisShortcutCommand(11), 0);
}
