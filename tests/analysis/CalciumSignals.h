// Synthetic calcium transients at 1000 display points per second: each rises linearly from the
// base by the amplitude over RISE points and then decays as base + A exp(-t / TAU). The first
// starts FIRST points after the first point (within a tenth of the averaging window), one starts
// every PERIOD points, and the data end cuts the last one shortly after its peak.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

#include "support/NoisySamples.h"
#include "support/TestNoise.h"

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

// A train as a calcium dye records it: after NOISY_FIRST points each transient rises over 20 ms
// by 400 above `baseline` and decays as 400 exp(-t / 300 ms), one every 2 s, NOISY_COUNT of them,
// with Gaussian noise of SD 1 (a fixed seed) at 1000 points per second.
constexpr double NOISY_TAU_MS = 300.0;
constexpr double NOISY_AMPLITUDE = 400.0;
constexpr long NOISY_PERIOD = 2000, NOISY_RISE = 20, NOISY_FIRST = 500, NOISY_COUNT = 6;
constexpr long NOISY_POINTS = NOISY_FIRST + NOISY_COUNT * NOISY_PERIOD;

inline std::deque<float> NoisyTrain(double baseline)
{
    std::mt19937 engine(84);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::deque<float> v;
    for (long i = 0; i < NOISY_POINTS; ++i) {
        const long phase = (i - NOISY_FIRST) % NOISY_PERIOD;
        double x = baseline;
        if (i >= NOISY_FIRST)
            x += phase < NOISY_RISE ? NOISY_AMPLITUDE * phase / NOISY_RISE
                                    : NOISY_AMPLITUDE * std::exp(-(phase - NOISY_RISE) / NOISY_TAU_MS);
        // Box-Muller: one standard normal deviate from two uniform ones.
        const double u1 = 1.0 - uniform(engine), u2 = uniform(engine);
        x += std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
        v.push_back(static_cast<float>(x));
    }
    return v;
}

// Ten transients as a noisy recording gives them, one every 2 s from point 500 at 1000 points per
// second: base + A (1 - exp(-t / rise)) exp(-t / decay) with base 100, A 300, rise 20 ms and
// decay 300 ms, plus Gaussian noise of SD 2 drawn from `seed`.
constexpr double DYE_BASE = 100.0, DYE_AMPLITUDE = 300.0, DYE_RISE_MS = 20.0, DYE_TAU_MS = 300.0;
constexpr long DYE_FIRST = 500, DYE_PERIOD = 2000, DYE_COUNT = 10;

inline std::deque<float> DyeTrain(unsigned seed, double noise_sd = 2.0)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> noise(0.0, noise_sd);
    std::deque<float> v;
    for (long i = 0; i < DYE_FIRST + DYE_COUNT * DYE_PERIOD; ++i) {
        double x = DYE_BASE;
        if (i >= DYE_FIRST) {
            const double t = static_cast<double>((i - DYE_FIRST) % DYE_PERIOD);
            x += DYE_AMPLITUDE * (1.0 - std::exp(-t / DYE_RISE_MS)) * std::exp(-t / DYE_TAU_MS);
        }
        v.push_back(static_cast<float>(x + noise(engine)));
    }
    return v;
}

} // namespace catest

namespace catest {

// A recording of calcium transients whose every number is known: each transient rises from the
// level it starts on by `amplitude` over `rise_ms` as a parabola that flattens into its peak, then
// decays as exp(-t / tau_ms); `count` of them, the first at `first_ms`, one every `period_ms`, each
// added to the tail of those before (with a short period it rides on the last one's decay); the
// recording ends one period after the last onset; Gaussian noise of SD `noise` drawn from `seed`.
// With `bleach` the dye bleaches: the base falls exponentially by that fraction of itself over the
// recording; with `creep` the base rises in a straight line by that much over the recording; with
// `slow_part` that part of each decay falls with a second, slower constant `slow_tau_ms`; with
// `second_amplitude` every second transient (the 2nd, 4th, ...) rises by that instead; with
// `missing` that transient (counted from 0) does not come, as a beat the cell failed to follow.
struct CaTrain
{
    double rate = 1000.0;
    double base = 100.0;
    double amplitude = 300.0;
    double rise_ms = 10.0;
    double tau_ms = 300.0;
    double period_ms = 2000.0;
    double first_ms = 500.0;
    int count = 5;
    double noise = 0.0;
    double bleach = 0.0;
    double creep = 0.0;
    double slow_part = 0.0;
    double slow_tau_ms = 800.0;
    double second_amplitude = 0.0;
    int missing = -1;
    unsigned seed = 1;
    // With `lowpass_hz` the noise is low-passed (second-order Butterworth, testsupport::LowPassedNoise)
    // at that cutoff, as a dye's optics or an amplifier's filter leave it, its SD still `noise`.
    double lowpass_hz = 0.0;
    // With `top` the channel saturates there (a range too small for the transients): every
    // sample, noise and all, above it reads it.
    double top = 0.0;

    // One transient's clean shape, 0 to 1, `s` ms after its onset.
    double Shape(double s) const
    {
        if (s < 0.0)
            return 0.0;
        if (s < rise_ms) {
            const double u = 1.0 - s / rise_ms;
            return 1.0 - u * u;
        }
        const double fast = std::exp(-(s - rise_ms) / tau_ms);
        if (slow_part <= 0.0)
            return fast;
        return (1.0 - slow_part) * fast + slow_part * std::exp(-(s - rise_ms) / slow_tau_ms);
    }
    double Onset(int k) const { return first_ms + k * period_ms; }
    // The base at `t` ms, bleached.
    double Base(double t) const
    {
        const double part = t / (first_ms + count * period_ms);
        return (bleach > 0.0 ? base * std::pow(1.0 - bleach, part) : base) + creep * part;
    }
    // The noise-free recording at `t` ms, before the channel's top cuts it.
    double Unclipped(double t) const
    {
        double x = Base(t);
        for (int k = 0; k < count; ++k)
            if (k != missing)
                x += (k % 2 == 1 && second_amplitude > 0.0 ? second_amplitude : amplitude) * Shape(t - Onset(k));
        return x;
    }
    // The noise-free recording at `t` ms.
    double Clean(double t) const { return top > 0.0 ? std::min(top, Unclipped(t)) : Unclipped(t); }
    double Ms(long i) const { return static_cast<double>(i) * 1000.0 / rate; }
    long Points() const { return std::lround((first_ms + count * period_ms) * rate / 1000.0); }
    std::deque<float> Samples() const
    {
        std::deque<float> v;
        if (lowpass_hz <= 0.0) {
            v = testsupport::NoisySamples(Points(), rate, noise, seed, [this](double t) { return Unclipped(t); });
        } else {
            const std::vector<double> low = testsupport::LowPassedNoise(static_cast<std::size_t>(Points()), rate,
                                                                        lowpass_hz, noise, seed);
            for (long i = 0; i < Points(); ++i)
                v.push_back(static_cast<float>(Unclipped(Ms(i)) + low[static_cast<std::size_t>(i)]));
        }
        if (top > 0.0)
            for (float& x : v)
                x = std::min(x, static_cast<float>(top));
        return v;
    }
};

// One transient of 300 over `base`, rising over 20 ms and decaying over 300 ms, alone in 2.5 s at
// `rate` points a second, under noise of SD `noise` drawn from `seed`.
inline CaTrain OneTransient(double noise, double base = 100.0, double rate = 1000.0, unsigned seed = 1)
{
    CaTrain train;
    train.rate = rate;
    train.base = base;
    train.count = 1;
    train.period_ms = 2500.0;
    train.rise_ms = 20.0;
    train.noise = noise;
    train.seed = seed;
    return train;
}

} // namespace catest
