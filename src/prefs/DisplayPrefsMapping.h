// What the display preferences page shows of a display settings record and how its controls go
// back into one, without the page's windows: the nine colours, the eight counts and widths, the two
// point limits, the function rows, the separator and the analysis shortcut. Fields the page does
// not show (fonts, language, start-up options, tip index, hardware, the disabled background, the
// major grid divisions, function bit 0) are never touched.
#pragma once

#include <array>

#include <wx/arrstr.h>
#include <wx/colour.h>

#include "model/CDisplaySettings.h"

namespace displayprefs {

// Colour swatches in page order: raw, computed, stimulator and digital input channel bars, grid,
// graph background, cursors, block separator, mark line.
inline constexpr int COLOUR_COUNT = 9;
// Count and width spins in page order: minor divisions, minor time divisions, mark line width,
// block separator width, cursor width, cursor click width, data precision, graph line width.
inline constexpr int SPIN_COUNT = 8;
// Rows of the function list: computed-function categories 1 to 20.
inline constexpr int FUNCTION_ROWS = 20;

// Ranges of the point-limit controls.
inline constexpr double MIN_DISPLAY_POINTS = 1000;
inline constexpr double MAX_DISPLAY_POINTS = 1000000000;
inline constexpr double MAX_ONLINE_POINTS = 10000000;
inline constexpr double POINTS_STEP = 10000;

struct PageValues
{
    std::array<wxColour, COLOUR_COUNT> colours;
    std::array<int, SPIN_COUNT> spins{};
    double max_display_points = 0;
    double max_online_points = 0;
    std::array<bool, FUNCTION_ROWS> functions{};
    int separator = 0;
    int analysis_button = 0;
};

// The spin ranges in page order.
struct SpinRange
{
    int min;
    int max;
};
const std::array<SpinRange, SPIN_COUNT>& SpinRanges();

PageValues ValuesFromSettings(const CDisplaySettings& settings);
// Writes the values into `settings`: the point limits truncated to integers inside their ranges
// (a value that is not finite leaves the limit as it was), function bit f = row f − 1.
void StoreValues(const PageValues& values, CDisplaySettings& settings);

// A point-limit control's value as the stored integer: truncated and kept in [min, max]; `fallback`
// for a value that is not finite.
int PointLimit(double value, double min, double max, int fallback);

// The untranslated texts of the function rows, the separator choices and the analysis choices.
wxArrayString FunctionRowNames();
wxArrayString SeparatorNames();
wxArrayString AnalysisButtonNames();

} // namespace displayprefs
