/*
 * Copies display settings into a plain PageValues record and back again. Colours and spins are
 * matched by array position alone, so ValuesFromSettings, StoreValues and SpinRanges must keep the
 * same order. The remaining functions supply the texts of the page's lists, with the function rows
 * offset by one from the categories they stand for.
 */
#include "prefs/DisplayPrefsMapping.h"

#include <algorithm>
#include <cmath>

#include "common/FunctionCatalogue.h"

namespace displayprefs {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Entry i limits spins[i].
const std::array<SpinRange, SPIN_COUNT>& SpinRanges()
{
    static const std::array<SpinRange, SPIN_COUNT> ranges = {{
        {2, 5},   // minor divisions
        {0, 100}, // minor time divisions
        {1, 10},  // mark line width
        {1, 10},  // block separator width
        {1, 10},  // cursor width
        {1, 10},  // cursor click width
        {1, 10},  // data precision
        {1, 10},  // graph line width
    }};
    return ranges;
}

PageValues ValuesFromSettings(const CDisplaySettings& s)
{
    PageValues v;
    v.colours = {s.m_raw_ch_bar_color, s.m_comp_ch_bar_color, s.m_dac_ch_bar_color, s.m_din_ch_bar_color,
                 s.m_grid_color,       s.m_graph_background,  s.m_cursor_color,     s.m_block_separator_color,
                 s.m_mark_line_color};
    v.spins = {s.m_num_minor_divisions, s.m_num_minor_time_divisions, s.m_mark_line_width,
               s.m_block_separator_width, s.m_cursor_width, s.m_cursor_click_width, s.m_data_precision,
               s.m_graph_line_width};
    v.max_display_points = s.m_max_display_points;
    v.max_online_points = s.m_max_online_points;
    // Row 0 shows bit 1 and row 19 shows bit 20; StoreValues applies the same shift.
    for (int row = 0; row < FUNCTION_ROWS; ++row)
        v.functions[static_cast<size_t>(row)] = s.m_visible_functions.test(static_cast<size_t>(row + 1));
    v.separator = s.m_data_separator;
    v.analysis_button = s.m_analysis_button_index;
    return v;
}

int PointLimit(double value, double min, double max, int fallback)
{
    // std::clamp would pass a NaN through, and converting that to int is undefined. Infinities
    // take the fallback too instead of the nearest limit.
    if (!std::isfinite(value))
        return fallback;
    // Clamping before the conversion keeps the result within int. With a minimum of 1000, 500
    // becomes 1000 and 1234.7 becomes 1234.
    return static_cast<int>(std::trunc(std::clamp(value, min, max)));
}

void StoreValues(const PageValues& v, CDisplaySettings& s)
{
    s.m_raw_ch_bar_color = v.colours[0];
    s.m_comp_ch_bar_color = v.colours[1];
    s.m_dac_ch_bar_color = v.colours[2];
    s.m_din_ch_bar_color = v.colours[3];
    s.m_grid_color = v.colours[4];
    s.m_graph_background = v.colours[5];
    s.m_cursor_color = v.colours[6];
    s.m_block_separator_color = v.colours[7];
    s.m_mark_line_color = v.colours[8];
    s.m_num_minor_divisions = v.spins[0];
    s.m_num_minor_time_divisions = v.spins[1];
    s.m_mark_line_width = v.spins[2];
    s.m_block_separator_width = v.spins[3];
    s.m_cursor_width = v.spins[4];
    s.m_cursor_click_width = v.spins[5];
    s.m_data_precision = v.spins[6];
    s.m_graph_line_width = v.spins[7];
    // The ceilings differ: 50000000 is kept as the display limit, while the online limit is
    // lowered to 10000000. The present setting serves as the fallback.
    s.m_max_display_points = PointLimit(v.max_display_points, MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS,
                                        s.m_max_display_points);
    s.m_max_online_points = PointLimit(v.max_online_points, MIN_DISPLAY_POINTS, MAX_ONLINE_POINTS,
                                       s.m_max_online_points);
    for (int row = 0; row < FUNCTION_ROWS; ++row)
        s.m_visible_functions.set(static_cast<size_t>(row + 1), v.functions[static_cast<size_t>(row)]);
    s.m_data_separator = v.separator;
    s.m_analysis_button_index = v.analysis_button;
}

wxArrayString FunctionRowNames()
{
    wxArrayString rows;
    // Starts at 1 so that the name in row r belongs to bit r + 1 of the visible functions.
    for (int f = 1; f <= FUNCTION_ROWS; ++f) {
        const wxString& category = m_Comp_fn_Categories[f];
        // A category with sub-categories is cut at the first semicolon or comma, whichever comes
        // first: "A, B; C" becomes "A". One without them keeps its whole text, commas included.
        rows.Add(m_Comp_fn_NumSubCategories[f] != 0 ? category.BeforeFirst(';').BeforeFirst(',') : category);
    }
    return rows;
}

wxArrayString SeparatorNames()
{
    wxArrayString names;
    for (const char* name : {"Spaces", "Tab", "Comma", "SemiColon", "Colon"})
        names.Add(wxString::FromUTF8(name));
    return names;
}

// The settings hold this choice as a number, so a name inserted before the end would shift the
// positions of those after it.
wxArrayString AnalysisButtonNames()
{
    wxArrayString names;
    for (const char* name : {"None", "PV Loop", "BP", "ECG", "Metabolic BYB", "Metabolic MC", "Dose Response",
                             "Ca. Transients", "Action Potential", "ERG", "Respiration"})
        names.Add(wxString::FromUTF8(name));
    return names;
}

} // namespace displayprefs
