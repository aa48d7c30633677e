// A reference count of the pulses of an arterial pressure trace, written for the tests from the
// trace's systolic peaks alone (independent of the program's beat detection on dP/dt).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport {

// The systolic peaks of `pressure` sampled at `rate` within samples [from, to): each the highest
// point within 0.24 s either side and above the midpoint of the two seconds before it.
inline std::vector<long> ReferenceSystolicPeaks(const std::vector<float>& pressure, double rate, long from, long to)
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
    return peaks;
}

// The pulse rate (per minute) over samples [from, to) from the systolic peaks above. A pulse too
// weak to reach the midpoint leaves a gap of two periods: each gap between peaks counts as its
// length in median periods, rounded. `found` is the number of peaks; 0 with fewer than three.
inline double ReferencePulseRate(const std::vector<float>& pressure, double rate, long from, long to,
                                 std::size_t& found)
{
    const std::vector<long> peaks = ReferenceSystolicPeaks(pressure, rate, from, to);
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

// The mean systolic pressure of the beats over samples [from, to): the peaks above, and for
// pulses too weak to reach the midpoint, which leave a gap of m median periods between two
// peaks, the m - 1 highest points each within a third of a period of its share of the gap.
// 0 with fewer than two peaks.
inline double ReferenceSystolicMean(const std::vector<float>& pressure, double rate, long from, long to)
{
    const std::vector<long> peaks = ReferenceSystolicPeaks(pressure, rate, from, to);
    if (peaks.size() < 2)
        return 0.0;
    std::vector<long> gaps;
    for (std::size_t j = 1; j < peaks.size(); ++j)
        gaps.push_back(peaks[j] - peaks[j - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    const long period = gaps[gaps.size() / 2];
    double sum = 0.0, beats = 0.0;
    for (std::size_t j = 0; j < peaks.size(); ++j) {
        sum += pressure[static_cast<std::size_t>(peaks[j])];
        beats += 1.0;
        const long gap = j + 1 < peaks.size() ? peaks[j + 1] - peaks[j] : 0;
        const long m = std::lround(static_cast<double>(gap) / static_cast<double>(period));
        for (long i = 1; i < m; ++i) {
            const long centre = peaks[j] + i * gap / m;
            sum += *std::max_element(pressure.begin() + (centre - period / 3), pressure.begin() + (centre + period / 3));
            beats += 1.0;
        }
    }
    return sum / beats;
}

} // namespace testsupport
