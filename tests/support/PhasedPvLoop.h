#pragma once
// A pressure-volume loop whose phases are known by construction, one loop every 1000 samples at
// 1000/s: filling over 500 ms (V 60 to 120 uL, P 2 to 8 mmHg, both linear), isovolumic
// contraction over 50 ms (P 8 to 90, linear: 1.64 mmHg a sample), ejection over 250 ms (V 120 to
// 60, P 90 + 10 sin) and isovolumic relaxation at 60 uL with P(t) = 2 + 88 exp(-t / 30 ms), or
// with `linear_relaxation` a straight fall from 90 to 2 over 200 ms, which no exponential
// describes.
#include <algorithm>
#include <cmath>
#include <deque>

#include "support/NoisySamples.h"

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

// The same phases at any heart rate: a loop every `period_ms`, each phase the same share of it
// (filling 50 %, isovolumic contraction 5 %, ejection 25 %, relaxation 20 %), the relaxation
// P = 2 + 88 exp(-t / tau_ms); sampled from `offset_ms` into a loop on, at `rate` per second,
// with Gaussian noise of SD `pressure_noise` mmHg on the pressure and `volume_noise` uL on the
// volume, independent of each other, from `seed`. Volumes in uL.
// With `preload_fall_ul` the loops are those of a vena cava occlusion: loop k fills to EDV_k = 120
// - k x that, at the EDP of P = 0.5 exp(ln 16 / 120 x V) (8 mmHg at 120 uL), against an
// unchanged afterload (ESP / SV = 1.5 mmHg/uL) and contractility (ESP = 2 (ESV - 15)), so that
// ESV_k = (1.5 EDV_k + 30) / 3.5; its contraction rises to ESP_k, its ejection is ESP_k + 10 sin and
// its relaxation 2 + (ESP_k - 2) exp(-t / tau), and the next filling starts from ESV_k. With
// `regurgitation_ul` the mitral valve leaks: the volume falls by that much, linearly, over the
// isovolumic contraction, before the pressure has risen, and the ejection takes the rest of the
// stroke. Without either the loop is the steady one above, sample for sample.
// With `relaxation_onset_ms` (r, shorter than tau) the relaxation sets off without a corner, as a
// heart's does (and as any band-limited recording shows it): the slope of the exponential passed
// through a first-order lag of time constant r from the ejection's end, P = 2 + A (tau e^(-t/tau)
// - r e^(-t/r)) / (tau - r) + s r (1 - e^(-t/r)), A the fall's amplitude and s the ejection's
// slope at its end, so that the pressure and its slope run on from the ejection; dP/dt is then
// steepest a little into the fall (DpDtMin), less steep than A / tau.
struct PhasedPvLoop
{
    double period_ms = 1000.0;
    double tau_ms = 30.0;
    double rate = 1000.0;
    double offset_ms = 0.0;
    double pressure_noise = 0.0;
    double volume_noise = 0.0;
    unsigned seed = 1;
    double preload_fall_ul = 0.0;
    double regurgitation_ul = 0.0;
    double relaxation_onset_ms = 0.0;

    static constexpr double kEes = 2.0, kV0 = 15.0, kEa = 1.5, kEdpAmplitude = 0.5;
    static double EdpBeta() { return std::log(16.0) / 120.0; }
    // Loop k's (0 the one the recording opens in) end-diastolic and end-systolic points.
    double Edv(int k) const { return 120.0 - preload_fall_ul * std::max(k, 0); }
    double Esv(int k) const { return (kEa * Edv(k) + kEes * kV0) / (kEa + kEes); }
    double Esp(int k) const { return kEes * (Esv(k) - kV0); }
    double Edp(int k) const { return kEdpAmplitude * std::exp(EdpBeta() * Edv(k)); }

    // The clean loop `t` ms after the recording's first sample.
    PvSample At(double t) const
    {
        constexpr double pi = 3.14159265358979323846;
        if (preload_fall_ul != 0.0 || regurgitation_ul != 0.0) {
            const int k = static_cast<int>(std::floor((t + offset_ms) / period_ms));
            const double f = (t + offset_ms) / period_ms - k;
            const double edv = Edv(k), esv = Esv(k), esp = Esp(k), edp = Edp(k), from = Esv(k - 1);
            const double leaked = edv - regurgitation_ul;
            if (f < 0.5)
                return {2.0 + (edp - 2.0) * f / 0.5, from + (edv - from) * f / 0.5};
            if (f < 0.55)
                return {edp + (esp - edp) * (f - 0.5) / 0.05, edv - regurgitation_ul * (f - 0.5) / 0.05};
            if (f < 0.8)
                return {esp + 10.0 * std::sin(pi * (f - 0.55) / 0.25), leaked - (leaked - esv) * (f - 0.55) / 0.25};
            return {Relaxation(esp - 2.0, (f - 0.8) * period_ms), esv};
        }
        const double f = std::fmod(t + offset_ms, period_ms) / period_ms;
        if (f < 0.5)
            return {2.0 + 6.0 * f / 0.5, 60.0 + 60.0 * f / 0.5};
        if (f < 0.55)
            return {8.0 + 82.0 * (f - 0.5) / 0.05, 120.0};
        if (f < 0.8)
            return {90.0 + 10.0 * std::sin(pi * (f - 0.55) / 0.25), 120.0 - 60.0 * (f - 0.55) / 0.25};
        return {Relaxation(88.0, (f - 0.8) * period_ms), 60.0};
    }
    // The relaxation `ms` after the ejection's end, falling by `amplitude` towards 2 mmHg.
    double Relaxation(double amplitude, double ms) const
    {
        const double r = relaxation_onset_ms;
        if (r <= 0.0)
            return 2.0 + amplitude * std::exp(-ms / tau_ms);
        return 2.0 + amplitude * (tau_ms * std::exp(-ms / tau_ms) - r * std::exp(-ms / r)) / (tau_ms - r) +
               EjectionEndSlope() * r * (1.0 - std::exp(-ms / r));
    }
    // The ejection's slope as it ends, mmHg/ms: 90 + 10 sin over a quarter of the period.
    double EjectionEndSlope() const { return -10.0 * 3.14159265358979323846 / (0.25 * period_ms); }
    // The slope of the steady loop's relaxation `ms` after the ejection's end, mmHg/ms: -88 / tau
    // e^(-t/tau), or with `relaxation_onset_ms` -88 (e^(-t/tau) - e^(-t/r)) / (tau - r) +
    // s e^(-t/r).
    double RelaxationSlope(double ms) const
    {
        const double r = relaxation_onset_ms;
        if (r <= 0.0)
            return -88.0 / tau_ms * std::exp(-ms / tau_ms);
        return -88.0 * (std::exp(-ms / tau_ms) - std::exp(-ms / r)) / (tau_ms - r) +
               EjectionEndSlope() * std::exp(-ms / r);
    }
    // When the steady loop's relaxation falls steepest, ms after the ejection's end: at its
    // corner, or with `relaxation_onset_ms` where RelaxationSlope is least, found on a grid of a
    // thousandth of r over ten of r and refined by the parabola through the least and its
    // neighbours.
    double SteepestFallMs() const
    {
        const double r = relaxation_onset_ms;
        if (r <= 0.0)
            return 0.0;
        const double step = r / 1000.0;
        int best = 1;
        for (int k = 1; k < 10000; ++k)
            if (RelaxationSlope(k * step) < RelaxationSlope(best * step))
                best = k;
        const double lo = RelaxationSlope((best - 1) * step), mid = RelaxationSlope(best * step),
                     hi = RelaxationSlope((best + 1) * step);
        const double curvature = lo - 2.0 * mid + hi;
        return (best + (curvature > 0.0 ? 0.5 * (lo - hi) / curvature : 0.0)) * step;
    }
    // dP/dt min of the steady loop, mmHg/s.
    double DpDtMin() const { return RelaxationSlope(SteepestFallMs()) * 1000.0; }
    // When loop k starts, ms after the first sample.
    double LoopStart(int k) const { return k * period_ms - offset_ms; }
    long Points(int loops) const { return std::lround(loops * period_ms * rate / 1000.0); }
    std::deque<float> Pressure(int loops) const
    {
        return NoisySamples(Points(loops), rate, pressure_noise, seed, [this](double t) { return At(t).pressure; });
    }
    std::deque<float> Volume(int loops) const
    {
        return NoisySamples(Points(loops), rate, volume_noise, seed + 7919u, [this](double t) { return At(t).volume; });
    }
    // The largest ventricular power: the ejection's flow (60 uL over a quarter of the period)
    // times its highest pressure, 100 mmHg, in mmHg uL/s.
    double MaxPower() const { return 100.0 * 60.0 / (0.25 * period_ms / 1000.0); }
    // The loop's area in mmHg uL: ejection 60 x (90 + 20 / pi) less filling 60 x 5.
    static double Area() { return 60.0 * (90.0 + 20.0 / 3.14159265358979323846) - 60.0 * 5.0; }
};

} // namespace testsupport
