// Carrying a channel's display range into new calibration units.
//
// A display end v shown under slope s and offset o (calibrated = raw × s + o) is the raw value
// (v − o) / s; under a new slope s' and offset o' that raw value shows as o' + ((v − o) / s) × s'.
// Every units command (simple, advanced, back to raw units) and the units dialogs use this one
// function, so a range never becomes infinite or NaN on its way into a view or the settings.
#pragma once

#include <functional>

namespace unitsmath {

// Converts both ends of the range [ymin, ymax] from (old_slope, old_offset) to (new_slope,
// new_offset) and swaps them when the new maximum lies below the new minimum. Returns false and
// leaves both ends as they were when the old slope is 0 or not finite, or when either converted
// end is not finite.
bool ConvertDisplayRange(double& ymax, double& ymin, double old_slope, double old_offset, double new_slope,
                         double new_offset);

// One value under the same rule, without any check.
double ConvertValue(double v, double old_slope, double old_offset, double new_slope, double new_offset);

// The raw value behind displayed value v under (slope, offset): (v − offset) / slope, or
// v − offset when the slope is 0 or not finite (there is no raw value to recover then).
double RawValue(double v, double slope, double offset);

// The line through the points (raw1, units1) and (raw2, units2): slope and offset such that
// units = slope × raw + offset. Returns false and leaves both as they were when the two raw
// values are equal.
bool TwoPointCalibration(double raw1, double units1, double raw2, double units2, double& slope, double& offset);

// True when a new calibration may be stored: a finite slope other than 0 and a finite offset.
bool IsUsableCalibration(double slope, double offset);

// The mean of value(i) over the whole sample indexes i from trunc(first) while i < second,
// divided by the number of samples summed; 0 when no sample lies in the region.
double RegionMean(double first, double second, const std::function<double(long)>& value);

} // namespace unitsmath
