// The display preferences page's mapping without its windows: what a record shows, what storing
// writes back, and the fields it leaves alone.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "prefs/DisplayPrefsMapping.h"

using namespace displayprefs;

namespace {

// Row r stands for function bit r + 1, so bits 1 and 6 show as rows 0 and 5. Bit 0 has no row, so
// the page can neither show it nor change it.
TEST(DisplayPrefsMapping, FunctionRowsAreCategoriesOneToTwentyWithBitZeroKept)
{
    const wxArrayString rows = FunctionRowNames();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], wxT("Periodic"));
    EXPECT_EQ(rows[5], wxT("Channel Math"));
    EXPECT_EQ(rows[6], wxT("Filter"));
    EXPECT_EQ(rows[19], wxT("Sonomicrometry"));

    // Both states of bit 0 are run, since a store that rebuilt the whole set from the rows would
    // pass with one state and fail with the other.
    for (bool bit0 : {false, true}) {
        CDisplaySettings settings;
        settings.m_visible_functions.reset();
        settings.m_visible_functions.set(1);
        settings.m_visible_functions.set(6);
        settings.m_visible_functions.set(0, bit0);
        const PageValues values = ValuesFromSettings(settings);
        for (int row = 0; row < FUNCTION_ROWS; ++row)
            EXPECT_EQ(values.functions[static_cast<size_t>(row)], row == 0 || row == 5) << row;
        CDisplaySettings stored;
        // Only bit 0 is seeded here. Whatever other bits a default record starts with, the
        // equality below holds only if storing overwrites each of the twenty row bits, clearing as
        // well as setting.
        stored.m_visible_functions.set(0, bit0);
        StoreValues(values, stored);
        EXPECT_EQ(stored.m_visible_functions, settings.m_visible_functions);
    }
}

TEST(DisplayPrefsMapping, PointLimitsAreTruncatedIntoTheirRanges)
{
    // The arguments are value, lowest, highest and fallback. 12345.6 loses its fraction, 5.0 is
    // raised to 1000, and 2e12, too large for a 32-bit int, is lowered to 1000000000.
    EXPECT_EQ(PointLimit(12345.6, MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS, 7), 12345);
    EXPECT_EQ(PointLimit(5.0, MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS, 7), 1000);
    EXPECT_EQ(PointLimit(2e12, MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS, 7), 1000000000);
    // NaN and infinity yield the fallback as it stands: 7 is returned although it lies below the
    // minimum of 1000, and infinity is not taken as the maximum.
    EXPECT_EQ(PointLimit(std::nan(""), MIN_DISPLAY_POINTS, MAX_DISPLAY_POINTS, 7), 7);
    EXPECT_EQ(PointLimit(std::numeric_limits<double>::infinity(), MIN_DISPLAY_POINTS, MAX_ONLINE_POINTS, 7), 7);
}

TEST(DisplayPrefsMapping, StoringWritesThePagesFieldsAndNoOthers)
{
    CDisplaySettings original;
    original.m_language = 87;
    original.m_show_tips = false;
    original.m_tip_index = 12;
    original.m_grid_x_divisions = 4;
    original.m_grid_y_divisions = 6;
    original.m_graph_disabled_background = wxColour(1, 2, 3);
    original.SetLastUsedHardware(wxT("Crane"));
    PageValues values = ValuesFromSettings(original);
    values.colours[4] = wxColour(10, 20, 30);
    // The spins are matched to fields by position, so their order is part of the contract. The
    // eight values all differ, which makes any swapped pair show up in the checks below.
    values.spins = {3, 7, 2, 4, 5, 6, 8, 9};
    values.max_display_points = 12345.6;
    values.max_online_points = 20000;
    values.separator = 2;
    values.analysis_button = 10;
    // Storing starts from a copy of the original, so a field outside the page that was reset
    // rather than left alone would fail the later checks.
    CDisplaySettings stored = original;
    StoreValues(values, stored);
    EXPECT_EQ(stored.m_grid_color, wxColour(10, 20, 30));
    EXPECT_EQ(stored.m_num_minor_divisions, 3);
    EXPECT_EQ(stored.m_num_minor_time_divisions, 7);
    EXPECT_EQ(stored.m_mark_line_width, 2);
    EXPECT_EQ(stored.m_block_separator_width, 4);
    EXPECT_EQ(stored.m_cursor_width, 5);
    EXPECT_EQ(stored.m_cursor_click_width, 6);
    EXPECT_EQ(stored.m_data_precision, 8);
    EXPECT_EQ(stored.m_graph_line_width, 9);
    EXPECT_EQ(stored.m_max_display_points, 12345);
    EXPECT_EQ(stored.m_max_online_points, 20000);
    EXPECT_EQ(stored.m_data_separator, 2);
    EXPECT_EQ(stored.m_analysis_button_index, 10);
    EXPECT_EQ(stored.m_language, 87);
    EXPECT_FALSE(stored.m_show_tips);
    EXPECT_EQ(stored.m_tip_index, 12);
    EXPECT_EQ(stored.m_grid_x_divisions, 4);
    EXPECT_EQ(stored.m_grid_y_divisions, 6);
    EXPECT_EQ(stored.m_graph_disabled_background, wxColour(1, 2, 3));
    EXPECT_EQ(stored.GetLastUsedHardware(), wxT("Crane"));

    // Unchanged values round-trip to an equal record.
    CDisplaySettings again = original;
    StoreValues(ValuesFromSettings(original), again);
    EXPECT_TRUE(again == original);
}

} // namespace
