/*
 * Turns pixel widths into a scroll start and thumb counted in columns.
 */
#include "windows/FunctionGridFit.h"

#include <algorithm>

namespace fngrid {

Fit FitColumns(int columns, int right_edge, int grid_width, int position)
{
    Fit fit;
    fit.range = std::max(1, columns);
    fit.thumb = fit.range;
    if (right_edge > grid_width && right_edge > 0) {
        fit.start = std::clamp(position, 0, fit.range - 1);
        // The product is formed in 64 bits so it cannot overflow; 10 columns ending at 700 in a
        // grid 350 wide give 5.
        const long long share = static_cast<long long>(std::max(0, grid_width)) * fit.range / right_edge;
        fit.thumb = static_cast<int>(std::clamp<long long>(share, 1, fit.range));
    }
    return fit;
}

} // namespace fngrid
