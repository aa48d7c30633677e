// The user's display preferences: colours and widths of what the graphs draw, the voltmeter
// fonts, the precision and column separator of value texts, the language, the computed-function
// families the channel menus offer, the largest display widths, the start-up options, the last
// used hardware and the module of the advanced-analysis button.
//
// The record is kept in the preferences file only: its section comes first in "plotrella.ini",
// directly followed by the user paths section, and both are read from one stream one after the
// other.
#pragma once

#include <bitset>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/stream.h>
#include <wx/string.h>

class CDisplaySettings
{
public:
    // Number of computed-function families the visible set covers.
    static constexpr int NUM_VISIBLE_FUNCTIONS = 21;
    // Limits a preferences file may set for the two display lengths; outside them the default
    // holds. Each display channel allocates that many samples.
    static constexpr int MIN_DISPLAY_POINTS = 10;
    static constexpr int MAX_DISPLAY_POINTS_LIMIT = 2000000;
    static constexpr int DEFAULT_DISPLAY_POINTS = 100000;
    static constexpr int MAX_DATA_PRECISION = 15;

    CDisplaySettings();
    CDisplaySettings(const CDisplaySettings& other);
    CDisplaySettings& operator=(const CDisplaySettings& other);
    virtual ~CDisplaySettings() = default;

    // Every stored field equal; which background is current is compared by kind (normal or
    // disabled), not by address.
    bool operator==(const CDisplaySettings& other) const;

    // Restores the colours, the widths, the start-up options, the tip index, the display lengths
    // and the analysis button; fonts, grid numbers, precision, separator, graph line width,
    // language, visible functions and last used hardware stay as they are.
    void Reset();

    // Draws on the normal graph background when `normal`, else on the disabled one (shown while
    // recorded data are not saved).
    void SetCurrentBackGroundColor(bool normal);
    const wxColour& GetCurrentBackGroundColor() const { return *p_current_background; }
    bool IsNormalBackgroundCurrent() const { return p_current_background == &m_graph_background; }

    // 0 "Teaching" hides the computed-function families that teaching use does not need;
    // 1 "Research" offers them all.
    void SetTeachingMode(int mode);

    void SetLastUsedHardware(const wxString& name) { m_last_used_hardware = name; }
    wxString GetLastUsedHardware() const { return m_last_used_hardware; }

    // The display settings section of the preferences file. Both return 0; reading never fails:
    // lines it does not know are skipped and values outside their domain take their defaults.
    // The reader stops right after the section's end line, so the next section can be read from
    // the same stream.
    int WriteFile(wxOutputStream& stream) const;
    int ReadFile(wxInputStream& stream);

    // The voltmeter font of a new record: 12 point sans-serif bold.
    static wxFont DefaultVoltmeterFont();

    wxColour m_raw_ch_bar_color;
    wxColour m_comp_ch_bar_color;
    wxColour m_dac_ch_bar_color;
    wxColour m_din_ch_bar_color;
    wxColour m_graph_background;
    wxColour m_graph_disabled_background;
    // Points at m_graph_background or m_graph_disabled_background of this record.
    wxColour* p_current_background;
    wxColour m_grid_color;
    int m_grid_x_divisions;
    int m_grid_y_divisions;
    int m_num_minor_divisions;
    int m_num_minor_time_divisions;
    wxColour m_cursor_color;
    int m_cursor_width;
    int m_cursor_click_width;
    wxColour m_block_separator_color;
    int m_block_separator_width;
    wxColour m_mark_line_color;
    int m_mark_line_width;
    wxFont m_voltmeter_title_font;
    wxFont m_voltmeter_value_font;
    int m_voltmeter_option;
    int m_data_precision;
    std::bitset<NUM_VISIBLE_FUNCTIONS> m_visible_functions;
    int m_data_separator;
    int m_graph_line_width;
    int m_max_display_points;
    int m_max_online_points;
    int m_language;
    bool m_show_tips;
    bool m_startup_option_2;
    int m_tip_index;
    bool m_startup_option_3;
    wxString m_last_used_hardware;
    int m_analysis_button_index;

private:
    void CopyFrom(const CDisplaySettings& other);
};
