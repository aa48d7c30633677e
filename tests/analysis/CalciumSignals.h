// Synthetic calcium transients at 1000 display points per second: each rises linearly from the
// base by the amplitude over RISE points and then decays as base + A exp(-t / TAU). The first
// starts FIRST points after the first point (within a tenth of the averaging window), one starts
// every PERIOD points, and the data end cuts the last one shortly after its peak.
#pragma once

#include <cmath>
#include <deque>

namespace catest {

constexpr double RATE = 1000.0;
constexpr long FIRST = 50;
constexpr long PERIOD = 1000;
constexpr long RISE = 50;
constexpr double TAU_MS = 150.0;
constexpr double BASE = 50.0;
constexpr double AMPLITUDE = 400.0;
constexpr double SCALE_MAX = 500.0, SCALE_MIN = 0.0;
// Six starts: five whole transients, the sixth cut 70 points after its start.
constexpr long POINTS = FIRST + 5 * PERIOD + 70;
constexpr int TRANSIENTS = 5;

inline double Transient(long i)
{
    const long phase = ((i - FIRST) % PERIOD + PERIOD) % PERIOD;
    if (phase < RISE)
        return BASE + AMPLITUDE * phase / RISE;
    return BASE + AMPLITUDE * std::exp(-(phase - RISE) / TAU_MS);
}

inline std::deque<float> Transients(long points = POINTS)
{
    std::deque<float> v;
    for (long i = 0; i < points; ++i)
        v.push_back(static_cast<float>(Transient(i)));
    return v;
}

} // namespace catest
