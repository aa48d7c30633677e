#include "model/UnitsMath.h"

#include <cmath>
#include <utility>

namespace unitsmath {

double ConvertValue(double v, double old_slope, double old_offset, double new_slope, double new_offset)
{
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
    if (top < bottom)
        std::swap(top, bottom);
    ymax = top;
    ymin = bottom;
    return true;
}

} // namespace unitsmath
