// A reference count of the pulses of an arterial pressure trace, written for the tests from the
// trace's systolic peaks alone (independent of the program's beat detection on dP/dt).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport {

// The pulse rate (per minute) of `pressure` sampled at `rate` over samples [from, to): systolic
// peaks, each the highest point within 0.24 s either side and above the midpoint of the two
// seconds before it. A pulse too weak to reach the midpoint leaves a gap of two periods: each gap
// between peaks counts as its length in median periods, rounded. `found` is the number of peaks;
// 0 with fewer than three.
inline double ReferencePulseRate(const std::vector<float>& pressure, double rate, long from, long to,
                                 std::size_t& found)
{
    const long n = static_cast<long>(pressure.size());
    const long before = std::lround(2.0 * rate);
    const long reach = std::lround(0.24 * rate);
    std::vector<long> peaks;
    for (long i = std::max(from, before); i < std::min(to, n - reach - 1); ++i) {
        const auto [lo, hi] = std::minmax_element(pressure.begin() + (i - before), pressure.begin() + i);
        const float mid = (*lo + *hi) / 2.0f;
        const float top = *std::max_element(pressure.begin() + (i - reach), pressure.begin() + (i + reach + 1));
        if (pressure[static_cast<std::size_t>(i)] == top && top > mid && (peaks.empty() || i - peaks.back() > reach))
            peaks.push_back(i);
    }
    found = peaks.size();
    if (peaks.size() < 3)
        return 0.0;
    std::vector<long> gaps;
    for (std::size_t j = 1; j < peaks.size(); ++j)
        gaps.push_back(peaks[j] - peaks[j - 1]);
    std::vector<long> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double period = static_cast<double>(sorted[sorted.size() / 2]);
    double beats = 0.0;
    for (const long gap : gaps)
        beats += std::round(static_cast<double>(gap) / period);
    return 60.0 * rate * beats / static_cast<double>(peaks.back() - peaks.front());
}

} // namespace testsupport
