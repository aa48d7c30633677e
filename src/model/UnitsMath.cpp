/*
 * Moves values between raw and calibrated scales, derives a calibration from two points and
 * averages the samples of a region. The functions keep no state, and those that return results
 * through references write them after their checks have passed, so a failed call leaves the
 * caller's values alone.
 */
#include "model/UnitsMath.h"

#include <cmath>
#include <utility>

namespace unitsmath {

double ConvertValue(double v, double old_slope, double old_offset, double new_slope, double new_offset)
{
    // With old slope 2 and offset 0, v = 10 is raw 5; new slope 3 and offset 1 show it as 16.
    return new_offset + ((v - old_offset) / old_slope) * new_slope;
}

bool ConvertDisplayRange(double& ymax, double& ymin, double old_slope, double old_offset, double new_slope,
                         double new_offset)
{
    if (old_slope == 0.0 || !std::isfinite(old_slope))
        return false;
    double top = ConvertValue(ymax, old_slope, old_offset, new_slope, new_offset);
    double bottom = ConvertValue(ymin, old_slope, old_offset, new_slope, new_offset);
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return false;
    // A change of the slope's sign turns the range over: 0 to 10 under slope 1 becomes 0 to -10
    // under slope -1.
    if (top < bottom)
        std::swap(top, bottom);
    ymax = top;
    ymin = bottom;
    return true;
}

double RawValue(double v, double slope, double offset)
{
    if (slope == 0.0 || !std::isfinite(slope))
        return v - offset;
    return (v - offset) / slope;
}

bool TwoPointCalibration(double raw1, double units1, double raw2, double units2, double& slope, double& offset)
{
    if (raw1 == raw2)
        return false;
    slope = (units2 - units1) / (raw2 - raw1);
    offset = units1 - raw1 * slope;
    return true;
}

bool IsUsableCalibration(double slope, double offset)
{
    return slope != 0.0 && std::isfinite(slope) && std::isfinite(offset);
}

double RegionMean(double first, double second, const std::function<double(long)>& value)
{
    // Written as a negation so that a NaN bound also ends here.
    if (!(second > first))
        return 0.0;
    double sum = 0.0;
    long count = 0;
    // From 2.7 to 5 this sums samples 2, 3 and 4 and divides by 3.
    for (long i = static_cast<long>(first); static_cast<double>(i) < second; ++i) {
        sum += value(i);
        ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

} // namespace unitsmath
