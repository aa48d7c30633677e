/*
 * Converts between seconds within a sweep and scroll bar positions, both ways on the same scale of
 * max_position / sweep_span positions per second.
 */
#include "windows/ScopeDisplayScroll.h"

namespace scopescroll {

Bar DisplayBar(double max_position, double sweep_span, double start_in_sweep, double display_length)
{
    const int range = static_cast<int>(max_position);
    if (!(sweep_span > 0))
        return {0, range, range, range};
    const double k = max_position / sweep_span;
    const int thumb = static_cast<int>(display_length * k);
    // 1000 positions over 2 s make k = 500, so a 0.5 s display starting at 1 s stands at 500 with
    // a thumb of 250.
    return {static_cast<int>(start_in_sweep * k), thumb, range, thumb};
}

bool StartInSweep(double max_position, double sweep_span, int position, double& start_in_sweep)
{
    // The negated comparisons turn away NaN too, and max_position must be positive because it ends
    // up in the divisor.
    if (!(sweep_span > 0) || !(max_position > 0))
        return false;
    start_in_sweep = position / (max_position / sweep_span);
    return true;
}

} // namespace scopescroll
