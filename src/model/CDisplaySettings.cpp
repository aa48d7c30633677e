/*
 * Holds the display preferences record and turns it into a text section of keyword lines and back.
 * WriteFile puts out one line per setting with colons between the values. ReadFile calls Reset
 * first, then finds the keyword of a line, splits off its values and stores them through small
 * helpers that replace missing or unfit values. Copying, assignment and comparison list the fields
 * by hand, because the pointer to the current background refers to a member of its own record and
 * must not be copied. A new field therefore has to be added to the constructor or Reset, to
 * CopyFrom, to operator== and to both file methods.
 */
#include "model/CDisplaySettings.h"

#include <vector>

#include "common/CLocaleTextStream.h"
#include "common/ChoiceLists.h"
#include "common/SharedConstants.h"
#include "model/SectionText.h"

namespace {

// Defaults of the fields that Reset leaves alone.
constexpr int DEFAULT_GRID_DIVISIONS = 8;
constexpr int DEFAULT_MINOR_DIVISIONS = 2;
constexpr int DEFAULT_MINOR_TIME_DIVISIONS = 0;
constexpr int DEFAULT_VOLTMETER_OPTION = 1;
constexpr int DEFAULT_DATA_PRECISION = 3;
constexpr int DEFAULT_DATA_SEPARATOR = 1;
constexpr int DEFAULT_GRAPH_LINE_WIDTH = 1;
// The reader does not clamp to this limit: a stored width of 11 becomes the default 1, not 10.
constexpr int MAX_GRAPH_LINE_WIDTH = 10;
constexpr int DEFAULT_LANGUAGE = 1;
// Unlike the constants above, the four widths from here on are also restored by Reset; the reader
// takes them in place of negative values.
constexpr int DEFAULT_CURSOR_WIDTH = 1;
constexpr int DEFAULT_CURSOR_CLICK_WIDTH = 5;
constexpr int DEFAULT_BLOCK_SEPARATOR_WIDTH = 3;
constexpr int DEFAULT_MARK_LINE_WIDTH = 1;

// The computed-function families that teaching use hides.
constexpr int TEACHING_HIDDEN_FAMILIES[] = {5, 9, 13, 14, 15, 16, 17, 19};

// Gives the three components without a colon at the end, so that the caller can close the line or
// append more values. Pure red becomes "255: 0: 0". Alpha is not kept.
wxString ColourText(const wxColour& c)
{
    return wxString::Format(wxT("%d: %d: %d"), int(c.Red()), int(c.Green()), int(c.Blue()));
}

// The C library's conversion of a long (blanks skipped, digits up to the first other character,
// nothing gives 0), narrowed to int.
int Number(const std::vector<wxString>& values, size_t i)
{
    // An index past the end counts as 0, so callers may ask for values that a short line lacks.
    // Where 0 is not a fitting default, they test values.size() first.
    return i < values.size() ? sectiontext::ToInt(values[i]) : 0;
}

// Wraps a number into 0 to 255 instead of clamping it. The remainder of a negative number is
// negative in C++, hence the added 256: 300 gives 44, and -1 gives -1 + 256 = 255.
unsigned char Component(int value)
{
    return static_cast<unsigned char>(((value % 256) + 256) % 256);
}

wxColour ColourFrom(const std::vector<wxString>& values)
{
    // Missing components read as 0, so a line with a keyword but no values gives black rather than
    // the default colour.
    return wxColour(Component(Number(values, 0)), Component(Number(values, 1)),
                    Component(Number(values, 2)));
}

// A value outside min … max gives the fallback.
int InRange(int value, int min, int max, int fallback)
{
    return (value < min || value > max) ? fallback : value;
}

// A native font description of this toolkit ends in its size, a positive decimal number. A
// description without one (written on another platform, or edited by hand) is refused before
// the toolkit sees it, which would otherwise fill in the size from the system font.
bool HasFontSize(const wxString& desc)
{
    // Only the last word is looked at: "Sans Bold 10.5" passes, "Sans Bold" stops at its first
    // letter. Without any blank the whole description is the last word.
    const wxString last = sectiontext::Trim(desc).AfterLast(wxT(' '));
    bool digit = false;
    for (wxUniChar c : last) {
        if (c >= wxT('0') && c <= wxT('9')) {
            // A digit other than 0 is needed somewhere, which refuses sizes such as "0" and "0.0"
            // and also an empty last word.
            if (c != wxT('0'))
                digit = true;
        } else if (c != wxT('.')) {
            return false;
        }
    }
    return digit;
}

// Reads a native font description; a description the toolkit does not take gives the default
// voltmeter font (descriptions written on other platforms differ).
wxFont FontFrom(const std::vector<wxString>& values, size_t i)
{
    if (i < values.size()) {
        // The writer puts a blank after each colon, so the description arrives with a leading one
        // that is not part of it.
        const wxString desc = sectiontext::TrimLeft(values[i]);
        // Start from a font that has its data, so that taking the description never asks the
        // toolkit for the system font (which needs a display).
        wxFont font = CDisplaySettings::DefaultVoltmeterFont();
        // The order of the tests matters: the size check has to come before SetNativeFontInfo, and
        // the point size is asked for only once the font is known to be valid. If any test fails,
        // the partly changed local font is dropped and a new default one is returned.
        if (HasFontSize(desc) && font.SetNativeFontInfo(desc) && font.IsOk() && font.GetPointSize() > 0)
            return font;
    }
    return CDisplaySettings::DefaultVoltmeterFont();
}

bool SameFont(const wxFont& a, const wxFont& b)
{
    // Two invalid fonts count as equal, and a valid one never equals an invalid one. The
    // descriptions are compared only when both fonts are valid, as an invalid font has none to ask
    // for.
    if (a.IsOk() != b.IsOk())
        return false;
    return !a.IsOk() || a.GetNativeFontInfoDesc() == b.GetNativeFontInfoDesc();
}

} // namespace

// Builds a new font object at each call. The constructor uses it for both voltmeter fonts, and
// FontFrom uses it both as its starting point and as its fallback.
wxFont CDisplaySettings::DefaultVoltmeterFont()
{
    return wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxEmptyString);
}

// The initialiser list covers the numbers and fonts that Reset leaves alone; the colours get their
// values from Reset in the body. All function families start visible. Since Reset does not touch
// them, the order of the two statements in the body does not matter.
CDisplaySettings::CDisplaySettings()
    : p_current_background(&m_graph_background),
      m_grid_x_divisions(DEFAULT_GRID_DIVISIONS),
      m_grid_y_divisions(DEFAULT_GRID_DIVISIONS),
      m_num_minor_divisions(DEFAULT_MINOR_DIVISIONS),
      m_num_minor_time_divisions(DEFAULT_MINOR_TIME_DIVISIONS),
      m_cursor_width(DEFAULT_CURSOR_WIDTH),
      m_cursor_click_width(DEFAULT_CURSOR_CLICK_WIDTH),
      m_block_separator_width(DEFAULT_BLOCK_SEPARATOR_WIDTH),
      m_mark_line_width(DEFAULT_MARK_LINE_WIDTH),
      m_voltmeter_title_font(DefaultVoltmeterFont()),
      m_voltmeter_value_font(DefaultVoltmeterFont()),
      m_voltmeter_option(DEFAULT_VOLTMETER_OPTION),
      m_data_precision(DEFAULT_DATA_PRECISION),
      m_data_separator(DEFAULT_DATA_SEPARATOR),
      m_graph_line_width(DEFAULT_GRAPH_LINE_WIDTH),
      m_max_display_points(DEFAULT_DISPLAY_POINTS),
      m_max_online_points(DEFAULT_DISPLAY_POINTS),
      m_language(DEFAULT_LANGUAGE),
      m_show_tips(true),
      m_startup_option_2(true),
      m_tip_index(0),
      m_startup_option_3(false),
      m_analysis_button_index(0)
{
    m_visible_functions.set();
    Reset();
}

// The new record points at its own normal background, whichever one is current in the source. The
// number fields have no value until CopyFrom has run, so a field left out there would stay
// undefined in each copy.
CDisplaySettings::CDisplaySettings(const CDisplaySettings& other)
    : p_current_background(&m_graph_background)
{
    CopyFrom(other);
}

// Takes over the stored settings but not the choice of background: a record that shows its
// disabled background still does so afterwards, with the colour of the source. As operator==
// compares that choice too, two records may differ right after an assignment.
CDisplaySettings& CDisplaySettings::operator=(const CDisplaySettings& other)
{
    if (this != &other) {
        const bool normal = IsNormalBackgroundCurrent();
        CopyFrom(other);
        SetCurrentBackGroundColor(normal);
    }
    return *this;
}

// Copies each stored field except p_current_background. Copying that pointer would make this
// record draw with a colour owned by the other one, and leave it dangling once the other is
// destroyed. Both callers set the pointer themselves.
void CDisplaySettings::CopyFrom(const CDisplaySettings& o)
{
    m_raw_ch_bar_color = o.m_raw_ch_bar_color;
    m_comp_ch_bar_color = o.m_comp_ch_bar_color;
    m_dac_ch_bar_color = o.m_dac_ch_bar_color;
    m_din_ch_bar_color = o.m_din_ch_bar_color;
    m_graph_background = o.m_graph_background;
    m_graph_disabled_background = o.m_graph_disabled_background;
    m_grid_color = o.m_grid_color;
    m_grid_x_divisions = o.m_grid_x_divisions;
    m_grid_y_divisions = o.m_grid_y_divisions;
    m_num_minor_divisions = o.m_num_minor_divisions;
    m_num_minor_time_divisions = o.m_num_minor_time_divisions;
    m_cursor_color = o.m_cursor_color;
    m_cursor_width = o.m_cursor_width;
    m_cursor_click_width = o.m_cursor_click_width;
    m_block_separator_color = o.m_block_separator_color;
    m_block_separator_width = o.m_block_separator_width;
    m_mark_line_color = o.m_mark_line_color;
    m_mark_line_width = o.m_mark_line_width;
    m_voltmeter_title_font = o.m_voltmeter_title_font;
    m_voltmeter_value_font = o.m_voltmeter_value_font;
    m_voltmeter_option = o.m_voltmeter_option;
    m_data_precision = o.m_data_precision;
    m_visible_functions = o.m_visible_functions;
    m_data_separator = o.m_data_separator;
    m_graph_line_width = o.m_graph_line_width;
    m_max_display_points = o.m_max_display_points;
    m_max_online_points = o.m_max_online_points;
    m_language = o.m_language;
    m_show_tips = o.m_show_tips;
    m_startup_option_2 = o.m_startup_option_2;
    m_tip_index = o.m_tip_index;
    m_startup_option_3 = o.m_startup_option_3;
    m_last_used_hardware = o.m_last_used_hardware;
    m_analysis_button_index = o.m_analysis_button_index;
}

bool CDisplaySettings::operator==(const CDisplaySettings& o) const
{
    // The current background is compared through IsNormalBackgroundCurrent, since the addresses of
    // two records always differ. Fonts go through SameFont, which compares their descriptions and
    // copes with invalid fonts.
    return m_raw_ch_bar_color == o.m_raw_ch_bar_color && m_comp_ch_bar_color == o.m_comp_ch_bar_color &&
           m_dac_ch_bar_color == o.m_dac_ch_bar_color && m_din_ch_bar_color == o.m_din_ch_bar_color &&
           m_graph_background == o.m_graph_background &&
           m_graph_disabled_background == o.m_graph_disabled_background &&
           IsNormalBackgroundCurrent() == o.IsNormalBackgroundCurrent() && m_grid_color == o.m_grid_color &&
           m_grid_x_divisions == o.m_grid_x_divisions && m_grid_y_divisions == o.m_grid_y_divisions &&
           m_num_minor_divisions == o.m_num_minor_divisions &&
           m_num_minor_time_divisions == o.m_num_minor_time_divisions && m_cursor_color == o.m_cursor_color &&
           m_cursor_width == o.m_cursor_width && m_cursor_click_width == o.m_cursor_click_width &&
           m_block_separator_color == o.m_block_separator_color &&
           m_block_separator_width == o.m_block_separator_width && m_mark_line_color == o.m_mark_line_color &&
           m_mark_line_width == o.m_mark_line_width &&
           SameFont(m_voltmeter_title_font, o.m_voltmeter_title_font) &&
           SameFont(m_voltmeter_value_font, o.m_voltmeter_value_font) &&
           m_voltmeter_option == o.m_voltmeter_option && m_data_precision == o.m_data_precision &&
           m_visible_functions == o.m_visible_functions && m_data_separator == o.m_data_separator &&
           m_graph_line_width == o.m_graph_line_width && m_max_display_points == o.m_max_display_points &&
           m_max_online_points == o.m_max_online_points && m_language == o.m_language &&
           m_show_tips == o.m_show_tips && m_startup_option_2 == o.m_startup_option_2 &&
           m_tip_index == o.m_tip_index && m_startup_option_3 == o.m_startup_option_3 &&
           m_last_used_hardware == o.m_last_used_hardware &&
           m_analysis_button_index == o.m_analysis_button_index;
}

// Also the first step of ReadFile, so a setting restored here takes its default when the file has
// no line for it. One that is not restored here keeps its former value in that case, apart from
// the language, which ReadFile sets itself.
void CDisplaySettings::Reset()
{
    m_analysis_button_index = 0;
    m_max_display_points = DEFAULT_DISPLAY_POINTS;
    m_max_online_points = DEFAULT_DISPLAY_POINTS;
    m_show_tips = true;
    m_startup_option_2 = true;
    m_startup_option_3 = false;
    m_tip_index = 0;
    m_raw_ch_bar_color = RawChBarColor.ToColour();
    m_comp_ch_bar_color = CompChBarColor.ToColour();
    m_dac_ch_bar_color = DacChBarColor.ToColour();
    m_din_ch_bar_color = DinChBarColor.ToColour();
    m_graph_background = wxColour(255, 255, 255);
    m_graph_disabled_background = wxColour(240, 240, 240);
    m_grid_color = wxColour(200, 200, 200);
    m_cursor_color = wxColour(0, 0, 255);
    m_block_separator_color = wxColour(0, 0, 0);
    m_mark_line_color = wxColour(0, 0, 0);
    // Makes the normal background current again, so a caller that was showing the disabled one has
    // to select it anew after a reset or a read.
    p_current_background = &m_graph_background;
    m_cursor_width = DEFAULT_CURSOR_WIDTH;
    m_cursor_click_width = DEFAULT_CURSOR_CLICK_WIDTH;
    m_block_separator_width = DEFAULT_BLOCK_SEPARATOR_WIDTH;
    m_mark_line_width = DEFAULT_MARK_LINE_WIDTH;
}

void CDisplaySettings::SetCurrentBackGroundColor(bool normal)
{
    // Stores an address, not a colour: a later change of the chosen background member shows at
    // once through GetCurrentBackGroundColor.
    p_current_background = normal ? &m_graph_background : &m_graph_disabled_background;
}

// Starts from all 21 families and, for mode 0 alone, takes the eight listed ones out, which leaves
// 13. Any other mode shows them all. A selection made before is lost either way. The listed
// numbers are bit positions and must stay below NUM_VISIBLE_FUNCTIONS, as bitset::reset throws
// beyond it.
void CDisplaySettings::SetTeachingMode(int mode)
{
    m_visible_functions.set();
    if (mode == 0)
        for (int family : TEACHING_HIDDEN_FAMILIES)
            m_visible_functions.reset(family);
}

// The reader finds lines by keyword, so their order is free except for the end line, which stops
// it. The values within a line are found by position and must keep their order. Which background
// is current is not written. The result is 0 whatever the state of the stream.
int CDisplaySettings::WriteFile(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream, wxEOL_UNIX);
    out << "BEGIN_DISPLAY_SETTINGS\n";
    out << "RAW_CH_BAR: " << ColourText(m_raw_ch_bar_color) << ":\n";
    out << "COMP_CH_BAR: " << ColourText(m_comp_ch_bar_color) << ":\n";
    out << "DAC_CH_BAR: " << ColourText(m_dac_ch_bar_color) << ":\n";
    out << "DIN_CH_BAR: " << ColourText(m_din_ch_bar_color) << ":\n";
    out << "GRAPH_BACKGROUND: " << ColourText(m_graph_background) << ": " << m_graph_line_width << ":\n";
    // The division counts are stored less one and the reader adds it back: 8 divisions are written
    // as 7 and read as 7 + 1 = 8. The two minor counts are stored as they are.
    out << "GRID: " << ColourText(m_grid_color) << ": " << (m_grid_x_divisions - 1) << ": "
        << (m_grid_y_divisions - 1) << ": " << m_num_minor_divisions << ": " << m_num_minor_time_divisions
        << ":\n";
    out << "MAIN_CURSOR: " << ColourText(m_cursor_color) << ": " << m_cursor_width << ": "
        << m_cursor_click_width << ":\n";
    out << "BLOCK_SEPARATOR: " << ColourText(m_block_separator_color) << ": " << m_block_separator_width
        << ":\n";
    out << "MARK_CURSOR: " << ColourText(m_mark_line_color) << ": " << m_mark_line_width << ":\n";
    // The value font comes before the title font, the reverse of their order in the class; the
    // reader relies on this.
    out << "VOLTMETER: " << m_voltmeter_option << ": " << m_voltmeter_value_font.GetNativeFontInfoDesc()
        << ": " << m_voltmeter_title_font.GetNativeFontInfoDesc() << ":\n";
    out << "DATA_PRECISION: " << m_data_precision << "\n";
    out << "DATA_SEPARATOR: " << m_data_separator << "\n";
    out << "LANGUAGE: " << m_language << "\n";
    std::string bits;
    // The highest family is written first, so family 0 is the last character. In teaching mode,
    // with 5, 9, 13 to 17 and 19 hidden, the text is 101000001110111011111.
    for (int b = NUM_VISIBLE_FUNCTIONS - 1; b >= 0; --b)
        bits += m_visible_functions.test(b) ? '1' : '0';
    out << "VISIBLE_FUNCTIONS: " << NUM_VISIBLE_FUNCTIONS << ": " << bits << "\n";
    out << "MAX_DISPLAY_LENGTH: " << m_max_display_points << "\n";
    out << "MAX_ONLINE_DISPLAY_LENGTH: " << m_max_online_points << "\n";
    // One bit for each option. With the values that Reset sets (true, true, false) this gives 1 +
    // 2 + 0 = 3.
    const unsigned int flags =
        (m_show_tips ? 1u : 0u) + (m_startup_option_2 ? 2u : 0u) + (m_startup_option_3 ? 4u : 0u);
    out << "STARTUP_DISPLAY_OPTIONS: " << flags << "\n";
    out << "STARTUP_TIP_INDEX: " << m_tip_index << "\n";
    out << "LAST_USED_HARDWARE: " << m_last_used_hardware << "\n";
    out << "GRAPH_DISABLED_BACKGROUND: " << ColourText(m_graph_disabled_background) << ":\n";
    out << "ANALYSIS_BUTTON_INDEX: " << m_analysis_button_index << "\n";
    out << "END_DISPLAY_SETTINGS\n";
    return 0;
}

int CDisplaySettings::ReadFile(wxInputStream& stream)
{
    static const char* const KEYWORDS[] = {
        "END_DISPLAY_SETTINGS", "RAW_CH_BAR", "COMP_CH_BAR", "DAC_CH_BAR", "DIN_CH_BAR",
        "GRAPH_BACKGROUND", "GRAPH_DISABLED_BACKGROUND", "GRID", "MAIN_CURSOR", "BLOCK_SEPARATOR",
        "MARK_CURSOR", "VOLTMETER", "DATA_PRECISION", "DATA_SEPARATOR", "LANGUAGE",
        "VISIBLE_FUNCTIONS", "MAX_DISPLAY_LENGTH", "MAX_ONLINE_DISPLAY_LENGTH",
        "STARTUP_DISPLAY_OPTIONS", "STARTUP_TIP_INDEX", "LAST_USED_HARDWARE", "ANALYSIS_BUTTON_INDEX",
    };
    // Each enumerator is the index of its keyword in KEYWORDS, so both lists must have the same
    // order. The assertion below compares only their lengths and does not notice two swapped
    // entries.
    enum Key {
        END, RAW_CH_BAR, COMP_CH_BAR, DAC_CH_BAR, DIN_CH_BAR, GRAPH_BACKGROUND,
        GRAPH_DISABLED_BACKGROUND, GRID, MAIN_CURSOR, BLOCK_SEPARATOR, MARK_CURSOR, VOLTMETER,
        DATA_PRECISION, DATA_SEPARATOR, LANGUAGE, VISIBLE_FUNCTIONS, MAX_DISPLAY_LENGTH,
        MAX_ONLINE_DISPLAY_LENGTH, STARTUP_DISPLAY_OPTIONS, STARTUP_TIP_INDEX, LAST_USED_HARDWARE,
        ANALYSIS_BUTTON_INDEX, NUM_KEYS
    };
    static_assert(sizeof(KEYWORDS) / sizeof(KEYWORDS[0]) == NUM_KEYS);

    wxCLocaleTextInputStream text(stream, wxT(" \t"));
    // Lines missing from the file leave their fields as they are at this point. The language needs
    // its own default because Reset keeps it.
    Reset();
    m_language = DEFAULT_LANGUAGE;

    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        int key = NUM_KEYS;
        // A keyword counts wherever it stands in the line, and the first match in table order
        // wins. A new keyword that contains another one must therefore stand before it in the
        // table. The section's begin line matches none and is skipped like any unknown line.
        for (int k = 0; k < NUM_KEYS; ++k) {
            if (line.Find(KEYWORDS[k]) != wxNOT_FOUND) {
                key = k;
                break;
            }
        }
        if (key == END)
            break;
        if (key == NUM_KEYS)
            continue;

        std::vector<wxString> tokens = sectiontext::Split(line, wxT(":"));
        // Lines that end in a colon leave an empty last token. Were it kept, the size tests below
        // would take it for a value: a GRID line that ends after the two division counts would get
        // 0 minor divisions instead of the default 2.
        if (!tokens.empty() && tokens.back().empty())
            tokens.pop_back();
        // The values are the tokens after the one that holds the keyword.
        std::vector<wxString> values;
        for (size_t t = 0; t < tokens.size(); ++t) {
            if (tokens[t].Find(KEYWORDS[key]) != wxNOT_FOUND) {
                values.assign(tokens.begin() + static_cast<long>(t) + 1, tokens.end());
                break;
            }
        }

        switch (key) {
        case RAW_CH_BAR: m_raw_ch_bar_color = ColourFrom(values); break;
        case COMP_CH_BAR: m_comp_ch_bar_color = ColourFrom(values); break;
        case DAC_CH_BAR: m_dac_ch_bar_color = ColourFrom(values); break;
        case DIN_CH_BAR: m_din_ch_bar_color = ColourFrom(values); break;
        case GRAPH_DISABLED_BACKGROUND: m_graph_disabled_background = ColourFrom(values); break;
        case GRAPH_BACKGROUND:
            m_graph_background = ColourFrom(values);
            // The line width is the fourth value on the background's line. A line with the three
            // colour components only gets the default, as does a width outside 1 to 10.
            m_graph_line_width = InRange(values.size() > 3 ? Number(values, 3) : DEFAULT_GRAPH_LINE_WIDTH, 1,
                                         MAX_GRAPH_LINE_WIDTH, DEFAULT_GRAPH_LINE_WIDTH);
            break;
        case GRID: {
            m_grid_color = ColourFrom(values);
            // Undoes the subtraction of the writer. A missing count reads as 0 and gives 1
            // division; a stored -1 gives 0, which is below 1 and so becomes the default 8.
            const long x = static_cast<long>(Number(values, 3)) + 1;
            const long y = static_cast<long>(Number(values, 4)) + 1;
            m_grid_x_divisions = x < 1 || x > INT32_MAX ? DEFAULT_GRID_DIVISIONS : static_cast<int>(x);
            m_grid_y_divisions = y < 1 || y > INT32_MAX ? DEFAULT_GRID_DIVISIONS : static_cast<int>(y);
            // Both minor counts may be missing at the end of the line. A missing or negative one
            // takes its default, while a stored 0 is kept.
            m_num_minor_divisions = values.size() > 5 ? Number(values, 5) : DEFAULT_MINOR_DIVISIONS;
            if (m_num_minor_divisions < 0)
                m_num_minor_divisions = DEFAULT_MINOR_DIVISIONS;
            m_num_minor_time_divisions = values.size() > 6 ? Number(values, 6) : DEFAULT_MINOR_TIME_DIVISIONS;
            if (m_num_minor_time_divisions < 0)
                m_num_minor_time_divisions = DEFAULT_MINOR_TIME_DIVISIONS;
            break;
        }
        case MAIN_CURSOR:
            m_cursor_color = ColourFrom(values);
            m_cursor_width = Number(values, 3);
            if (m_cursor_width < 0)
                m_cursor_width = DEFAULT_CURSOR_WIDTH;
            // An absent click width gives 5, not the 0 that Number returns for a missing value.
            m_cursor_click_width = values.size() > 4 ? Number(values, 4) : DEFAULT_CURSOR_CLICK_WIDTH;
            if (m_cursor_click_width < 0)
                m_cursor_click_width = DEFAULT_CURSOR_CLICK_WIDTH;
            break;
        case BLOCK_SEPARATOR:
            m_block_separator_color = ColourFrom(values);
            m_block_separator_width = Number(values, 3);
            if (m_block_separator_width < 0)
                m_block_separator_width = DEFAULT_BLOCK_SEPARATOR_WIDTH;
            break;
        case MARK_CURSOR:
            m_mark_line_color = ColourFrom(values);
            m_mark_line_width = Number(values, 3);
            if (m_mark_line_width < 0)
                m_mark_line_width = DEFAULT_MARK_LINE_WIDTH;
            break;
        case VOLTMETER:
            m_voltmeter_option = Number(values, 0);
            m_voltmeter_value_font = FontFrom(values, 1);
            m_voltmeter_title_font = FontFrom(values, 2);
            break;
        case DATA_PRECISION:
            m_data_precision = InRange(Number(values, 0), 0, MAX_DATA_PRECISION, DEFAULT_DATA_PRECISION);
            break;
        case DATA_SEPARATOR:
            m_data_separator = InRange(Number(values, 0), 0, DATA_SEPARATOR_COUNT - 1, DEFAULT_DATA_SEPARATOR);
            break;
        case LANGUAGE: m_language = Number(values, 0); break;
        case MAX_DISPLAY_LENGTH:
            // Both lengths are checked against the same limits and fall back instead of being
            // clamped: 2000000 is accepted, 2000001 gives 100000, and so does 9.
            m_max_display_points = InRange(Number(values, 0), MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS_LIMIT,
                                           DEFAULT_DISPLAY_POINTS);
            break;
        case MAX_ONLINE_DISPLAY_LENGTH:
            m_max_online_points = InRange(Number(values, 0), MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS_LIMIT,
                                          DEFAULT_DISPLAY_POINTS);
            break;
        case STARTUP_TIP_INDEX:
            m_tip_index = Number(values, 0);
            if (m_tip_index < 0)
                m_tip_index = 0;
            break;
        case ANALYSIS_BUTTON_INDEX: m_analysis_button_index = Number(values, 0); break;
        case VISIBLE_FUNCTIONS: {
            // The first value is the bit count, not used. The last character of the bit text is
            // bit 0; only its first 21 characters count, and any character but "1" is a 0 bit.
            wxString bits = values.size() > 1 ? sectiontext::TrimLeft(values[1]) : wxString();
            if (bits.length() > static_cast<size_t>(NUM_VISIBLE_FUNCTIONS))
                bits = bits.Left(NUM_VISIBLE_FUNCTIONS);
            // All bits are cleared first, so a text shorter than 21 characters leaves the upper
            // families hidden. "101" sets bits 0 and 2 only, and a line without bit text hides
            // every family.
            m_visible_functions.reset();
            const size_t n = bits.length();
            for (size_t i = 0; i < n; ++i)
                if (bits[n - 1 - i] == wxT('1'))
                    m_visible_functions.set(i);
            break;
        }
        case STARTUP_DISPLAY_OPTIONS: {
            // A line without a number turns all three options off, whereas a missing line keeps
            // what Reset set. A value of 5 = 4 + 1 turns on the tips and the third option; higher
            // bits are ignored.
            const unsigned int flags = values.empty() ? 0u : sectiontext::ToUInt(values[0]);
            m_show_tips = (flags & 1u) != 0;
            m_startup_option_2 = (flags & 2u) != 0;
            m_startup_option_3 = (flags & 4u) != 0;
            break;
        }
        case LAST_USED_HARDWARE: {
            // The writer puts one blank after the colon; take it off again so that the name does
            // not grow at every save.
            wxString name = values.empty() ? wxString() : values[0];
            // Just one blank is removed, so further blanks at the start belong to the name and
            // survive a save and a load.
            if (name.StartsWith(wxT(" ")))
                name.erase(0, 1);
            m_last_used_hardware = name;
            break;
        }
        default: break;
        }
    }
    p_current_background = &m_graph_background;
    return 0;
}
