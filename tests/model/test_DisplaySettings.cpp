// Display preferences record and its section of the preferences file.
#include "model/CDisplaySettings.h"
#include "model/SectionTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sectiontest::TextInput;
using sectiontest::Written;

namespace {

// Runs the record's own WriteFile into a captured stream, so the tests compare the exact text that
// would land in the preferences file.
std::string SectionOf(const CDisplaySettings& s)
{
    return Written([&](wxOutputStream& out) { s.WriteFile(out); });
}

// Reads `body` wrapped in the section's begin and end lines into a record that starts from
// `start`.
CDisplaySettings ReadBody(const std::string& body, const CDisplaySettings& start = CDisplaySettings())
{
    // The record under test is a copy of `start`, so a test can seed values that the read must
    // overwrite, reset or leave alone. The copy itself begins on the normal background, whichever
    // one `start` was using.
    CDisplaySettings s(start);
    TextInput in("BEGIN_DISPLAY_SETTINGS\n" + body + "\nEND_DISPLAY_SETTINGS\n");
    // A non-fatal check: a failing read is reported, but the record is still returned and the
    // caller's own checks run as well.
    EXPECT_EQ(s.ReadFile(in), 0);
    return s;
}

// Returns the text from the first occurrence of `key` up to, but without, the line break, or an
// empty string when the key is absent. If no line break follows, the count passed to substr is
// huge and is cut at the end of the text.
std::string LineWith(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) - at);
}

} // namespace

TEST(DisplaySettings, DefaultSectionIsWrittenExactly)
{
    CDisplaySettings s;
    const std::string text = SectionOf(s);
    // Font descriptions differ between platforms, so the expected line is built from the record's
    // own fonts instead of a literal.
    const std::string voltmeter = "VOLTMETER: 1: " + std::string(s.m_voltmeter_value_font.GetNativeFontInfoDesc().utf8_str()) +
                                  ": " + std::string(s.m_voltmeter_title_font.GetNativeFontInfoDesc().utf8_str()) + ":\n";
    // Pins the order of the lines, the separators and the trailing colons. Two values are encoded:
    // GRID holds each division count less one, so 7 stands for 8 divisions, and
    // STARTUP_DISPLAY_OPTIONS is a bit sum, where 3 is tips (1) plus option 2 (2).
    EXPECT_EQ(text, "BEGIN_DISPLAY_SETTINGS\n"
                    "RAW_CH_BAR: 200: 200: 255:\n"
                    "COMP_CH_BAR: 200: 255: 200:\n"
                    "DAC_CH_BAR: 255: 200: 200:\n"
                    "DIN_CH_BAR: 120: 120: 255:\n"
                    "GRAPH_BACKGROUND: 255: 255: 255: 1:\n"
                    "GRID: 200: 200: 200: 7: 7: 2: 0:\n"
                    "MAIN_CURSOR: 0: 0: 255: 1: 5:\n"
                    "BLOCK_SEPARATOR: 0: 0: 0: 3:\n"
                    "MARK_CURSOR: 0: 0: 0: 1:\n" +
                        voltmeter +
                        "DATA_PRECISION: 3\n"
                        "DATA_SEPARATOR: 1\n"
                        "LANGUAGE: 1\n"
                        "VISIBLE_FUNCTIONS: 21: 111111111111111111111\n"
                        "MAX_DISPLAY_LENGTH: 100000\n"
                        "MAX_ONLINE_DISPLAY_LENGTH: 100000\n"
                        "STARTUP_DISPLAY_OPTIONS: 3\n"
                        "STARTUP_TIP_INDEX: 0\n"
                        "LAST_USED_HARDWARE: \n"
                        "GRAPH_DISABLED_BACKGROUND: 240: 240: 240:\n"
                        "ANALYSIS_BUTTON_INDEX: 0\n"
                        "END_DISPLAY_SETTINGS\n");
    EXPECT_TRUE(s.m_voltmeter_value_font.IsOk());
    EXPECT_EQ(s.m_voltmeter_value_font.GetPointSize(), 12);
    EXPECT_EQ(s.m_voltmeter_value_font.GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST(DisplaySettings, WrittenRecordReadsBackEqual)
{
    CDisplaySettings s;
    // An empty body leaves a default record unchanged, so lines absent from the section do no
    // harm.
    EXPECT_EQ(ReadBody(""), s);
    {
        TextInput in(SectionOf(s));
        CDisplaySettings back;
        // A value unlike the default shows that the read really replaces it. Without it, a reader
        // that did nothing would pass too.
        back.m_language = 7;
        back.ReadFile(in);
        EXPECT_EQ(back, s);
        EXPECT_EQ(back.GetLastUsedHardware(), wxT(""));
    }

    // From here fields are moved off their defaults, so one that is not written or not read back
    // shows up as an inequality.
    s.m_graph_background = wxColour(1, 2, 3);
    s.m_grid_x_divisions = 4;
    s.m_grid_y_divisions = 12;
    s.m_num_minor_divisions = 5;
    s.m_num_minor_time_divisions = 1;
    s.m_cursor_width = 3;
    s.m_cursor_click_width = 9;
    s.m_voltmeter_option = 4;
    s.m_voltmeter_value_font = wxFont(20, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL);
    s.m_data_precision = 6;
    s.m_data_separator = 3;
    s.m_language = 2;
    s.SetTeachingMode(0);
    s.m_max_display_points = 5000;
    s.m_max_online_points = 200;
    // With option 2 left at its default, clearing tips and setting option 3 makes the options
    // number 2 + 4 = 6.
    s.m_show_tips = false;
    s.m_startup_option_3 = true;
    s.m_tip_index = 17;
    // The inner blank and the slash must survive, so the name has to be read as the rest of the
    // line and not as one word.
    s.SetLastUsedHardware(wxT("Unit 16/35"));
    s.m_analysis_button_index = 4;
    s.m_graph_line_width = 10;
    // Written twice: the hardware name must not grow a blank at every save.
    for (int round = 0; round < 2; ++round) {
        TextInput in(SectionOf(s));
        CDisplaySettings back;
        back.ReadFile(in);
        EXPECT_EQ(back, s);
        EXPECT_EQ(back.GetLastUsedHardware(), wxT("Unit 16/35"));
        // The second round saves what the first one read, so an error that adds up with each save
        // and load becomes visible.
        s = back;
    }
}

TEST(DisplaySettings, ReadCases)
{
    // A line with five numbers, without the two minor counts. The stored 4 and 5 become 5 and 6
    // divisions, and the absent minor counts take 2 and 0.
    CDisplaySettings g = ReadBody("GRID: 10: 20: 30: 4: 5:");
    EXPECT_EQ(g.m_grid_color, wxColour(10, 20, 30));
    EXPECT_EQ(g.m_grid_x_divisions, 5);
    EXPECT_EQ(g.m_grid_y_divisions, 6);
    EXPECT_EQ(g.m_num_minor_divisions, 2);
    EXPECT_EQ(g.m_num_minor_time_divisions, 0);

    // A width that is too large, absent or zero falls back to 1, while the colour on the same line
    // is still taken.
    for (const char* line : {"GRAPH_BACKGROUND: 0: 0: 0: 12:", "GRAPH_BACKGROUND: 0: 0: 0:",
                             "GRAPH_BACKGROUND: 0: 0: 0: 0:"}) {
        CDisplaySettings b = ReadBody(line);
        EXPECT_EQ(b.m_graph_background, *wxBLACK) << line;
        EXPECT_EQ(b.m_graph_line_width, 1) << line;
    }

    CDisplaySettings c = ReadBody("MAIN_CURSOR: 255: 0: 0: 2:");
    EXPECT_EQ(c.m_cursor_color, *wxRED);
    EXPECT_EQ(c.m_cursor_width, 2);
    EXPECT_EQ(c.m_cursor_click_width, 5);

    // 5 is binary 101: tips and option 3 are set, option 2 is clear.
    CDisplaySettings o = ReadBody("STARTUP_DISPLAY_OPTIONS: 5");
    EXPECT_TRUE(o.m_show_tips);
    EXPECT_FALSE(o.m_startup_option_2);
    EXPECT_TRUE(o.m_startup_option_3);

    // The rightmost character is bit 0, so the final 0 clears function 0 and leaves 20 of the 21
    // set.
    CDisplaySettings v = ReadBody("VISIBLE_FUNCTIONS: 21: 111111111111111111110");
    EXPECT_FALSE(v.m_visible_functions.test(0));
    EXPECT_EQ(v.m_visible_functions.count(), 20u);
    // A short string fills the low bits and leaves the rest clear: "11" gives 3.
    CDisplaySettings v2 = ReadBody("VISIBLE_FUNCTIONS: 21: 11");
    EXPECT_EQ(v2.m_visible_functions.to_ulong(), 3ul);

    // A hand-edited hardware line keeps what follows the one blank after the colon.
    EXPECT_EQ(ReadBody("LAST_USED_HARDWARE:  X").GetLastUsedHardware(), wxT(" X"));
    // With no blank after the colon nothing is dropped, so the first letter of the name is kept.
    EXPECT_EQ(ReadBody("LAST_USED_HARDWARE:X").GetLastUsedHardware(), wxT("X"));

    // Colour numbers wrap modulo 256.
    CDisplaySettings w = ReadBody("RAW_CH_BAR: 256: 300: -1:");
    // 256 wraps to 0, 300 to 300 - 256 = 44, and -1 to 255.
    EXPECT_EQ(w.m_raw_ch_bar_color, wxColour(0, 44, 255));
}

TEST(DisplaySettings, MissingLanguageLineGivesOneAndResetFieldsComeBack)
{
    CDisplaySettings start;
    start.m_language = 5;
    start.m_cursor_width = 7;
    start.m_data_precision = 9;
    start.SetCurrentBackGroundColor(false);
    CDisplaySettings s = ReadBody("DATA_SEPARATOR: 2", start);
    // The seeded 5 does not survive a section without a LANGUAGE line; the language becomes 1.
    EXPECT_EQ(s.m_language, 1);
    // Reset restores the widths, but not the precision.
    EXPECT_EQ(s.m_cursor_width, 1);
    EXPECT_EQ(s.m_data_precision, 9);
    EXPECT_EQ(s.m_data_separator, 2);
    EXPECT_TRUE(s.IsNormalBackgroundCurrent());
}

TEST(DisplaySettings, TeachingModeLines)
{
    CDisplaySettings s;
    s.SetTeachingMode(0);
    // Mode 0 clears bits 5, 9, 13 to 17 and 19, which leaves 13 of the 21 functions visible. Mode
    // 1 sets all of them again.
    EXPECT_EQ(LineWith(SectionOf(s), "VISIBLE_FUNCTIONS"), "VISIBLE_FUNCTIONS: 21: 101000001110111011111");
    s.SetTeachingMode(1);
    EXPECT_EQ(LineWith(SectionOf(s), "VISIBLE_FUNCTIONS"), "VISIBLE_FUNCTIONS: 21: 111111111111111111111");
}

TEST(DisplaySettings, ValuesOutsideTheirDomainTakeTheDefaults)
{
    struct Case {
        const char* line;
        // A pointer to member lets one table check different int fields. Lines that set several
        // fields are repeated, once for each field checked.
        int CDisplaySettings::*field;
        int expected;
    };
    // The rows sit on both sides of the limits: precision 15 is kept and 16 gives 3; a display
    // length of 10 is kept while 9 and 2000001 give 100000. A stored grid count of -1 would mean 0
    // divisions and gives the default 8, but 0 is valid and means 1. Text that is no number reads
    // as 0, which for the precision is a valid value and therefore stays 0 instead of becoming 3.
    const Case cases[] = {
        {"DATA_SEPARATOR: 5", &CDisplaySettings::m_data_separator, 1},
        {"DATA_SEPARATOR: -1", &CDisplaySettings::m_data_separator, 1},
        {"DATA_SEPARATOR: 4", &CDisplaySettings::m_data_separator, 4},
        {"DATA_PRECISION: 16", &CDisplaySettings::m_data_precision, 3},
        {"DATA_PRECISION: -2", &CDisplaySettings::m_data_precision, 3},
        {"DATA_PRECISION: 15", &CDisplaySettings::m_data_precision, 15},
        {"DATA_PRECISION: 0", &CDisplaySettings::m_data_precision, 0},
        {"GRID: 1: 2: 3: -1: -5: -1: -2:", &CDisplaySettings::m_grid_x_divisions, 8},
        {"GRID: 1: 2: 3: -1: -5: -1: -2:", &CDisplaySettings::m_grid_y_divisions, 8},
        {"GRID: 1: 2: 3: -1: -5: -1: -2:", &CDisplaySettings::m_num_minor_divisions, 2},
        {"GRID: 1: 2: 3: -1: -5: -1: -2:", &CDisplaySettings::m_num_minor_time_divisions, 0},
        {"GRID: 1: 2: 3: 0: 0: 0: 0:", &CDisplaySettings::m_grid_x_divisions, 1},
        {"GRID: 1: 2: 3: 0: 0: 0: 0:", &CDisplaySettings::m_num_minor_divisions, 0},
        {"MAIN_CURSOR: 1: 2: 3: -4: -5:", &CDisplaySettings::m_cursor_width, 1},
        {"MAIN_CURSOR: 1: 2: 3: -4: -5:", &CDisplaySettings::m_cursor_click_width, 5},
        {"BLOCK_SEPARATOR: 1: 2: 3: -1:", &CDisplaySettings::m_block_separator_width, 3},
        {"MARK_CURSOR: 1: 2: 3: -1:", &CDisplaySettings::m_mark_line_width, 1},
        {"MARK_CURSOR: 1: 2: 3: 0:", &CDisplaySettings::m_mark_line_width, 0},
        {"MAX_DISPLAY_LENGTH: 9", &CDisplaySettings::m_max_display_points, 100000},
        {"MAX_DISPLAY_LENGTH: 10", &CDisplaySettings::m_max_display_points, 10},
        {"MAX_DISPLAY_LENGTH: 2000001", &CDisplaySettings::m_max_display_points, 100000},
        {"MAX_DISPLAY_LENGTH: 99999999999999999999", &CDisplaySettings::m_max_display_points, 100000},
        {"MAX_ONLINE_DISPLAY_LENGTH: -100", &CDisplaySettings::m_max_online_points, 100000},
        {"MAX_ONLINE_DISPLAY_LENGTH: 2000000", &CDisplaySettings::m_max_online_points, 2000000},
        {"STARTUP_TIP_INDEX: -3", &CDisplaySettings::m_tip_index, 0},
        {"ANALYSIS_BUTTON_INDEX: 42", &CDisplaySettings::m_analysis_button_index, 42},
        {"DATA_PRECISION: abc", &CDisplaySettings::m_data_precision, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBody(c.line).*c.field, c.expected) << c.line;

    // Any character but "1" is a clear bit.
    CDisplaySettings v = ReadBody("VISIBLE_FUNCTIONS: 21: x1?1 ");
    // The trailing blank counts as a character too, so the five characters read as 01010, which is
    // 10.
    EXPECT_EQ(v.m_visible_functions.to_ulong(), 0b01010ul);
    // Only the first 21 characters count.
    CDisplaySettings l = ReadBody("VISIBLE_FUNCTIONS: 21: 1000000000000000000010000");
    // The first 21 characters end at the second 1, which therefore lands on bit 0; the four zeros
    // after it are dropped and do not shift the bits.
    EXPECT_EQ(l.m_visible_functions.to_ulong(), (1ul << 20) | 1ul);
}

TEST(DisplaySettings, RejectedFontDescriptionKeepsTheDefaultFont)
{
    CDisplaySettings start;
    // A title font unlike the default, so the check below can tell falling back to the default
    // from keeping the font held before the read.
    start.m_voltmeter_title_font = wxFont(30, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL);
    const wxString good = wxFont(18, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL).GetNativeFontInfoDesc();
    // The title description is blank. It is rejected on its own, and the valid value font on the
    // same line is still applied.
    CDisplaySettings s = ReadBody("VOLTMETER: 2: " + std::string(good.utf8_str()) + ": :", start);
    EXPECT_EQ(s.m_voltmeter_option, 2);
    EXPECT_EQ(s.m_voltmeter_value_font.GetPointSize(), 18);
    EXPECT_EQ(s.m_voltmeter_title_font.GetNativeFontInfoDesc(),
              CDisplaySettings::DefaultVoltmeterFont().GetNativeFontInfoDesc());
    // A description from another platform (numeric fields) does not crash the reader.
    CDisplaySettings other = ReadBody("VOLTMETER: 1: 0;13;70;90;92;0;Lucida Grande;33: 1;12;-1;0;0;0;0;0;0;0;0;0;0;0;:");
    // Whether such a description is accepted can depend on the platform, so the test asks just for
    // usable fonts, not for particular ones.
    EXPECT_TRUE(other.m_voltmeter_value_font.IsOk());
    EXPECT_TRUE(other.m_voltmeter_title_font.IsOk());
}

TEST(DisplaySettings, SectionStopsAtItsEndAndCopiesKeepTheirOwnBackground)
{
    CDisplaySettings s;
    s.SetLastUsedHardware(wxT("Box"));
    TextInput in(SectionOf(s) + "BEGIN_PATHS\nnext section\n");
    CDisplaySettings back;
    back.ReadFile(in);
    EXPECT_EQ(back, s);
    // The reader must consume the end line and nothing beyond it, because the next section is read
    // from the same stream.
    EXPECT_EQ(in.Rest(), "BEGIN_PATHS\nnext section\n");

    CDisplaySettings a;
    a.SetCurrentBackGroundColor(false);
    EXPECT_EQ(a.GetCurrentBackGroundColor(), wxColour(240, 240, 240));
    CDisplaySettings copy(a);
    EXPECT_TRUE(copy.IsNormalBackgroundCurrent());
    // The addresses are compared, not the colours: the current background refers to a member of
    // the record, and a copy that took over the reference would still point into `a` and dangle
    // once `a` is gone.
    EXPECT_EQ(&copy.GetCurrentBackGroundColor(), &copy.m_graph_background);
    CDisplaySettings assigned;
    // Assignment is a separate path from copy construction and must point the target back at its
    // own member as well.
    assigned = a;
    EXPECT_EQ(&assigned.GetCurrentBackGroundColor(), &assigned.m_graph_background);
}
