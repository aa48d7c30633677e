// Test signals for the per-cycle operations, built from their construction points so that each
// test knows where every wave, level and cycle lies.
#pragma once

#include "dsp/CAutoMarkCalculation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace signals {

constexpr double PI = 3.14159265358979323846;

inline double Gauss(double x, double centre, double sigma)
{
    const double z = (x - centre) / sigma;
    return std::exp(-0.5 * z * z);
}

// Triangle rising from `begin` to `peak` (height) and falling back to 0 at `end`.
inline double Triangle(double x, double begin, double peak, double end, double height)
{
    if (x <= begin || x >= end)
        return 0.0;
    return x <= peak ? height * (x - begin) / (peak - begin) : height * (end - x) / (end - peak);
}

// An ECG at 1000 samples per second: Gaussian P, Q, R, S and T waves around R waves at the given
// samples, each beat scaled by its own factor, with baseline wander and Gaussian noise.
struct EcgOptions
{
    double noise = 0.0;       // standard deviation
    double wander = 0.0;      // amplitude of a 0.3 Hz baseline wave
    double variation = 0.0;   // beat amplitudes uniformly within 1 ± variation
    unsigned seed = 7;
};

inline std::deque<float> Ecg(long size, const std::vector<long>& rWaves, const EcgOptions& o,
                             std::vector<double>* scales = nullptr)
{
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> amp(1.0 - o.variation, 1.0 + o.variation);
    std::normal_distribution<double> noise(0.0, o.noise > 0.0 ? o.noise : 1.0);
    std::vector<double> v(static_cast<size_t>(size), 0.0);
    for (long r : rWaves) {
        const double k = amp(rng);
        if (scales)
            scales->push_back(k);
        for (long i = std::max(0L, r - 400); i < std::min(size, r + 600); ++i) {
            const double x = static_cast<double>(i);
            v[static_cast<size_t>(i)] += k * (0.15 * Gauss(x, r - 160.0, 15.0) - 0.1 * Gauss(x, r - 25.0, 6.0) +
                                              1.0 * Gauss(x, r, 8.0) - 0.15 * Gauss(x, r + 25.0, 6.0) +
                                              0.3 * Gauss(x, r + 300.0, 40.0));
        }
    }
    std::deque<float> out;
    for (long i = 0; i < size; ++i) {
        double x = v[static_cast<size_t>(i)] + o.wander * std::sin(2.0 * PI * 0.3 * i / 1000.0);
        if (o.noise > 0.0)
            x += noise(rng);
        out.push_back(static_cast<float>(x));
    }
    return out;
}

// The smoothed derivative of a whole series.
inline std::deque<float> Derivative(const std::deque<float>& in, float rate)
{
    std::deque<float> out(in.size() + 10, 0.0f);
    CAutoMarkCalculation().CalcDerivativeData(in, out, static_cast<int>(in.size()), rate, 0);
    out.resize(in.size());
    return out;
}

inline float MaxOf(const std::deque<float>& s)
{
    return *std::max_element(s.begin(), s.end());
}

inline float MinOf(const std::deque<float>& s)
{
    return *std::min_element(s.begin(), s.end());
}

template <typename F> std::deque<float> Sample(long size, F f)
{
    std::deque<float> out;
    for (long i = 0; i < size; ++i)
        out.push_back(static_cast<float>(f(i)));
    return out;
}

} // namespace signals
