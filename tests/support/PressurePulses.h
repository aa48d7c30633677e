// An arterial pressure of known beats for the blood-pressure tests: pulses of 40 mmHg on
// 80 mmHg at a given rate, plain, with a dicrotic notch or with weak beats, under white or
// low-passed noise, with every beat's onset, diastolic and systolic pressure written down from
// the generator; or with a premature beat in every five.
#pragma once

#include "support/TestNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pulsetest {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBase = 80.0;  // mmHg
constexpr double kPulse = 40.0; // mmHg

enum class Shape
{
    Plain,    // a half-cosine upstroke, then an exponential fall
    Dicrotic, // the fall broken by a notch and a dicrotic wave
    Weak,     // plain, every fifth beat at half the others
    Ectopic,  // plain, every fifth beat premature (0.6 period after the one before) at 0.6 strength,
              // the next one at its regular time after the compensating pause
};

enum class NoiseKind
{
    None,
    White,
    LowPassed, // below a corner (8 Hz unless set), as a pressure amplifier's filter leaves an open transducer's noise
};

struct Noise
{
    NoiseKind kind = NoiseKind::None;
    double sd = 0.0;     // mmHg
    double cutoff = 8.0; // Hz, of low-passed noise
};

struct Beat
{
    double onset = 0.0;     // sample at which the upstroke begins
    double diastolic = 0.0; // the noise-free pressure there
    double systolic = 0.0;  // the noise-free peak of the beat
};

struct Wave
{
    std::vector<double> clean; // the noise-free pressure
    std::vector<double> samples;
    std::vector<Beat> beats;
    double period = 0.0; // samples
    double upstroke = 0.0; // samples
};

// Strength of beat k of `shape`.
inline double Strength(Shape shape, long k)
{
    if (k % 5 != 4)
        return 1.0;
    return shape == Shape::Weak ? 0.5 : shape == Shape::Ectopic ? 0.6 : 1.0;
}

// One beat of strength 1 at `t` samples after its onset, for a period of `period` samples with an
// upstroke of `up` samples: the rise to 40 mmHg, then a fall with a time constant of a fifth of
// the period; with the notch, a fall to 14 mmHg at a quarter of the rest of the period, a
// dicrotic wave of 8 mmHg over 6 % of the period, then the fall from 22 mmHg.
inline double BeatShape(double t, double period, double up, Shape shape)
{
    if (t < 0.0)
        return 0.0;
    if (t < up)
        return kPulse * (1.0 - std::cos(kPi * t / up)) / 2.0;
    const double tau = 0.2 * period;
    if (shape != Shape::Dicrotic)
        return kPulse * std::exp(-(t - up) / tau);
    const double notch = up + 0.25 * (period - up);
    const double wave = 0.06 * period;
    if (t < notch)
        return 14.0 + (kPulse - 14.0) * (1.0 + std::cos(kPi * (t - up) / (notch - up))) / 2.0;
    if (t < notch + wave)
        return 14.0 + 8.0 * (1.0 - std::cos(kPi * (t - notch) / wave)) / 2.0;
    return 22.0 * std::exp(-(t - notch - wave) / tau);
}

// `seconds` of pulses at `bpm` sampled at `rate`, the first onset at 0.3 period; the upstroke
// lasts 100 ms or an eighth of the period, whichever is shorter.
inline Wave MakeWave(double bpm, double seconds, double rate, Shape shape, Noise noise = {}, unsigned seed = 1)
{
    Wave w;
    w.period = 60.0 / bpm * rate;
    w.upstroke = std::min(0.1 * rate, w.period / 8.0);
    const std::size_t n = static_cast<std::size_t>(std::lround(seconds * rate));
    std::vector<double> onsets;
    for (double t = 0.3 * w.period; t < static_cast<double>(n); t += w.period)
        onsets.push_back(t);
    if (shape == Shape::Ectopic)
        for (std::size_t k = 4; k < onsets.size(); k += 5)
            onsets[k] -= 0.4 * w.period;
    const auto At = [&](double i) {
        double v = kBase;
        // The beats whose pressure is still up: the one begun last and the four before it.
        const long last = static_cast<long>(std::upper_bound(onsets.begin(), onsets.end(), i) - onsets.begin()) - 1;
        for (long k = std::max(0L, last - 4); k <= last; ++k)
            v += Strength(shape, k) * BeatShape(i - onsets[static_cast<std::size_t>(k)], w.period, w.upstroke, shape);
        return v;
    };
    w.clean.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        w.clean[i] = At(static_cast<double>(i));
    std::vector<double> extra(n, 0.0);
    if (noise.kind == NoiseKind::White)
        extra = testsupport::WhiteNoise(n, noise.sd, seed);
    else if (noise.kind == NoiseKind::LowPassed)
        extra = testsupport::LowPassedNoise(n, rate, noise.cutoff, noise.sd, seed);
    w.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        w.samples[i] = w.clean[i] + extra[i];
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        Beat b;
        b.onset = onsets[k];
        b.diastolic = At(onsets[k]);
        b.systolic = At(onsets[k] + w.upstroke);
        w.beats.push_back(b);
    }
    return w;
}

} // namespace pulsetest
