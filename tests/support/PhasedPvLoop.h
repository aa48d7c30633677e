#pragma once
// A pressure-volume loop whose phases are known by construction, one loop every 1000 samples at
// 1000/s: filling over 500 ms (V 60 to 120 uL, P 2 to 8 mmHg, both linear), isovolumic
// contraction over 50 ms (P 8 to 90, linear: 1.64 mmHg a sample), ejection over 250 ms (V 120 to
// 60, P 90 + 10 sin) and isovolumic relaxation at 60 uL with P(t) = 2 + 88 exp(-t / 30 ms), or
// with `linear_relaxation` a straight fall from 90 to 2 over 200 ms, which no exponential
// describes.
#include <cmath>

namespace testsupport {

struct PvSample
{
    double pressure;
    double volume;
};

inline PvSample PhasedPvLoopAt(long i, bool linear_relaxation)
{
    constexpr double pi = 3.14159265358979323846;
    const double ms = static_cast<double>(i % 1000);
    if (ms < 500)
        return {2.0 + 6.0 * ms / 500.0, 60.0 + 60.0 * ms / 500.0};
    if (ms < 550)
        return {8.0 + 82.0 * (ms - 500.0) / 50.0, 120.0};
    if (ms < 800)
        return {90.0 + 10.0 * std::sin(pi * (ms - 550.0) / 250.0), 120.0 - 60.0 * (ms - 550.0) / 250.0};
    return {linear_relaxation ? 90.0 - 88.0 * (ms - 800.0) / 200.0 : 2.0 + 88.0 * std::exp(-(ms - 800.0) / 30.0), 60.0};
}

} // namespace testsupport
