// Carrying a channel's display range into new calibration units.
//
// A display end v shown under slope s and offset o (calibrated = raw × s + o) is the raw value
// (v − o) / s; under a new slope s' and offset o' that raw value shows as o' + ((v − o) / s) × s'.
// Every units command (simple, advanced, back to raw units) and the units dialogs use this one
// function, so a range never becomes infinite or NaN on its way into a view or the settings.
#pragma once

namespace unitsmath {

// Converts both ends of the range [ymin, ymax] from (old_slope, old_offset) to (new_slope,
// new_offset) and swaps them when the new maximum lies below the new minimum. Returns false and
// leaves both ends as they were when the old slope is 0 or not finite, or when either converted
// end is not finite.
bool ConvertDisplayRange(double& ymax, double& ymin, double old_slope, double old_offset, double new_slope,
                         double new_offset);

// One value under the same rule, without any check.
double ConvertValue(double v, double old_slope, double old_offset, double new_slope, double new_offset);

} // namespace unitsmath
