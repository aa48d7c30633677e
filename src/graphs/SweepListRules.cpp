#include "graphs/SweepListRules.h"

#include <algorithm>

namespace sweeplist {

SweepListFit FitSweepList(const std::vector<int>& column_widths, int sheet_width, int scroll_position, int current,
                          bool follow_newest)
{
    SweepListFit fit;
    const int n = static_cast<int>(column_widths.size());
    fit.range = n;
    fit.thumb = n;
    fit.first_visible = std::clamp(scroll_position, 0, std::max(n - 1, 0));

    // Right edges in 64 bits: thousands of sweeps of wide labels stay exact.
    long long right = 0;
    for (int w : column_widths)
        right += std::max(w, 0);
    const long long width = std::max(sheet_width, 0);

    if (right > width) {
        const long long shown = width * n / right;
        fit.thumb = static_cast<int>(2 * shown / 3);
        // A current sweep that is none of the sweeps becomes the newest below, so it follows the
        // end as well.
        if (current < 0 || current >= n || (follow_newest && current == n - 1)) {
            fit.first_visible = 0;
            long long edge = 0;
            for (int j = 0; j < n; ++j) {
                edge += std::max(column_widths[static_cast<size_t>(j)], 0);
                if (edge > right - width) {
                    fit.first_visible = j + 1;
                    break;
                }
            }
            // A newest label wider than the whole list still keeps that label in view.
            fit.first_visible = std::min(fit.first_visible, n - 1);
            fit.thumb = n - fit.first_visible;
        }
    } else {
        fit.first_visible = 0;
    }

    fit.current = (current >= n || current < 0) ? n - 1 : current;
    return fit;
}

int SweepAfterClick(int clicked, int current, int count, bool idle)
{
    if (!idle || clicked == current || clicked < 0 || clicked >= count)
        return -1;
    return clicked;
}

int SweepAfterStep(int current, int step, int count, bool idle)
{
    const int next = step > 0 ? current + 1 : current - 1;
    if (!idle || next < 0 || next >= count)
        return -1;
    return next;
}

int SweepAfterDelete(int current, int deleted)
{
    return current >= deleted ? current - 1 : current;
}

} // namespace sweeplist
