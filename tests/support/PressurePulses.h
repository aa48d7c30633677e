// An arterial pressure of known beats for the blood-pressure tests: pulses of 40 mmHg on
// 80 mmHg at a given rate, plain, with a dicrotic notch, with weak beats or alternating strong
// and weak ones, under white or low-passed noise, with every beat's onset, diastolic and systolic
// pressure written down from the generator; or with a premature beat in every five. The pulses
// may ride on a swing of breathing, be scaled to another pressure (a vein's), be read through
// an overdamped transducer, come at the random intervals of a fibrillating atrium, or be hidden
// for a while by the flush of an arterial line.
#pragma once

#include "support/TestNoise.h"

#include <algorithm>
#include <cmath>
#include <random>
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
    Alternans, // plain, every other beat at half the others' pulse (20 mmHg lower)
};

// What the pulses ride on or are read through.
struct Setting
{
    double swing = 0.0;              // mmHg from trough to crest of a sine of breathing
    double breaths_per_minute = 15.0;
    double base = kBase;             // mmHg the pulses start from
    double pulse = kPulse;           // mmHg of a full beat
    double damped_hz = 0.0;          // with a corner above 0, a transducer's overdamped response:
                                     // two first-order low passes at that corner (critically damped)
    // With a seed above 0, a fibrillating atrium: each interval from one onset to the next drawn
    // uniformly from 0.4 to 1.2 s, each beat's strength following the interval before it
    // (0.55 after 0.4 s to 1 after 1.2 s; the first beat full); the beats keep the shape of the
    // rate asked for.
    unsigned fibrillation_seed = 0;
    // With a length above 0, the flush of an arterial line from `flush_at` s: the trace stands at
    // `flush_mmHg` (noise on it) for `flush_s` s and comes back at once to the pulses; the beats
    // with an onset under it are written down as lost.
    double flush_at = 0.0;
    double flush_s = 0.0;
    double flush_mmHg = 300.0;
    // The stretch holds `flush_mmHg` exactly, without the noise: an amplifier driven to the top of
    // its range, a converter's end of scale.
    bool flush_clipped = false;
};

// The plateaus the tests put among the beats, each from 8 s: an arterial line's flush to 300 mmHg
// for 2 s, the amplifier's top (200 mmHg exactly, no noise on it) for 1 s, and a transducer's
// zeroing (0 mmHg) for 3 s.
struct Plateaus
{
    Setting flush, saturated, zeroing;
};
inline Plateaus TestPlateaus()
{
    Plateaus p;
    p.flush.flush_at = 8.0;
    p.flush.flush_s = 2.0;
    p.saturated = p.flush;
    p.saturated.flush_s = 1.0;
    p.saturated.flush_mmHg = 200.0;
    p.saturated.flush_clipped = true;
    p.zeroing = p.flush;
    p.zeroing.flush_s = 3.0;
    p.zeroing.flush_mmHg = 0.0;
    return p;
}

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
    if (shape == Shape::Alternans)
        return k % 2 == 1 ? 0.5 : 1.0;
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

// The pressure `setting` makes of a beat's `v` (on kBase, of kPulse) at sample i.
inline double Scaled(const Setting& setting, double v, double i, double rate)
{
    const double breath = setting.swing / 2.0 * std::sin(2.0 * kPi * setting.breaths_per_minute / 60.0 * i / rate);
    return setting.base + (v - kBase) * setting.pulse / kPulse + breath;
}

// `seconds` of pulses at `bpm` sampled at `rate`, the first onset at 0.3 period; the upstroke
// lasts 100 ms or an eighth of the period, whichever is shorter. Through an overdamped transducer
// the beats' onsets, diastolic and systolic pressures are those of the damped trace: its lowest
// point within a quarter period either side of a beat's onset (the last of equal ones) and its
// highest from there to the next one's.
inline Wave MakeWave(double bpm, double seconds, double rate, Shape shape, Noise noise = {}, unsigned seed = 1,
                     const Setting& setting = {})
{
    Wave w;
    w.period = 60.0 / bpm * rate;
    w.upstroke = std::min(0.1 * rate, w.period / 8.0);
    const std::size_t n = static_cast<std::size_t>(std::lround(seconds * rate));
    std::vector<double> onsets;
    std::vector<double> strengths;
    if (setting.fibrillation_seed > 0) {
        std::mt19937 random(setting.fibrillation_seed);
        std::uniform_real_distribution<double> interval(0.4, 1.2);
        double previous = 1.2;
        for (double t = 0.3 * w.period; t < static_cast<double>(n);) {
            onsets.push_back(t);
            strengths.push_back(0.55 + 0.45 * (previous - 0.4) / 0.8);
            previous = interval(random);
            t += previous * rate;
        }
    } else {
        for (double t = 0.3 * w.period; t < static_cast<double>(n); t += w.period)
            onsets.push_back(t);
    }
    if (shape == Shape::Ectopic)
        for (std::size_t k = 4; k < onsets.size(); k += 5)
            onsets[k] -= 0.4 * w.period;
    const auto At = [&](double i) {
        double v = kBase;
        // The beats whose pressure is still up: the one begun last and the four before it.
        const long last = static_cast<long>(std::upper_bound(onsets.begin(), onsets.end(), i) - onsets.begin()) - 1;
        for (long k = std::max(0L, last - 4); k <= last; ++k)
            v += (strengths.empty() ? Strength(shape, k) : strengths[static_cast<std::size_t>(k)]) *
                 BeatShape(i - onsets[static_cast<std::size_t>(k)], w.period, w.upstroke, shape);
        return v;
    };
    w.clean.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        w.clean[i] = Scaled(setting, At(static_cast<double>(i)), static_cast<double>(i), rate);
    if (setting.damped_hz > 0.0) {
        // Two first-order low passes, each settled on the first sample.
        const double a = 1.0 - std::exp(-2.0 * kPi * setting.damped_hz / rate);
        for (int pass = 0; pass < 2; ++pass) {
            double y = w.clean.empty() ? 0.0 : w.clean[0];
            for (double& x : w.clean)
                x = y += a * (x - y);
        }
    }
    const double flush_from = setting.flush_at * rate, flush_to = (setting.flush_at + setting.flush_s) * rate;
    const auto Flushed = [&](double i) { return setting.flush_s > 0.0 && i >= flush_from && i < flush_to; };
    for (std::size_t i = 0; i < n; ++i)
        if (Flushed(static_cast<double>(i)))
            w.clean[i] = setting.flush_mmHg;
    std::vector<double> extra(n, 0.0);
    if (noise.kind == NoiseKind::White)
        extra = testsupport::WhiteNoise(n, noise.sd, seed);
    else if (noise.kind == NoiseKind::LowPassed)
        extra = testsupport::LowPassedNoise(n, rate, noise.cutoff, noise.sd, seed);
    w.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        w.samples[i] = setting.flush_clipped && Flushed(static_cast<double>(i)) ? w.clean[i] : w.clean[i] + extra[i];
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        if (Flushed(onsets[k]))
            continue;
        Beat b;
        b.onset = onsets[k];
        b.diastolic = Scaled(setting, At(onsets[k]), onsets[k], rate);
        b.systolic = Scaled(setting, At(onsets[k] + w.upstroke), onsets[k] + w.upstroke, rate);
        if (setting.damped_hz > 0.0) {
            const auto Index = [n](double i) { return std::clamp<long>(std::lround(i), 0, static_cast<long>(n) - 1); };
            const long next = k + 1 < onsets.size() ? Index(onsets[k + 1]) : static_cast<long>(n) - 1;
            long low = Index(onsets[k] - w.period / 4.0);
            for (long i = low; i <= Index(onsets[k] + w.period / 4.0); ++i)
                if (w.clean[static_cast<std::size_t>(i)] <= w.clean[static_cast<std::size_t>(low)])
                    low = i;
            double high = w.clean[static_cast<std::size_t>(low)];
            for (long i = low; i < next; ++i)
                high = std::max(high, w.clean[static_cast<std::size_t>(i)]);
            b.onset = static_cast<double>(low);
            b.diastolic = w.clean[static_cast<std::size_t>(low)];
            b.systolic = high;
        }
        w.beats.push_back(b);
    }
    return w;
}

// A recording of `shape` at `bpm` a minute under `noise` that opens at `phase` of a cycle (0: on
// a beat's onset) and ends 0.8 of a cycle past its last onset, with as many whole beats as fill
// 20 s (three at least): MakeWave's pulses cut two beats in, so that the beats before the cut
// still fall where they would. The beats' onsets count from the cut; the part-beat the recording
// opens in, and those before it, have negative onsets.
inline Wave OpeningAt(double bpm, double phase, double rate, Shape shape, Noise noise = {}, unsigned seed = 1)
{
    const double period = 60.0 / bpm;
    const double whole = std::max(3.0, std::floor(20.0 / period));
    const double cut_s = (2.3 + phase) * period;
    const Wave made = MakeWave(bpm, cut_s + (whole + 0.8 - phase) * period, rate, shape, noise, seed);
    const auto cut = static_cast<std::ptrdiff_t>(std::lround(cut_s * rate));
    Wave w = made;
    w.clean.assign(made.clean.begin() + cut, made.clean.end());
    w.samples.assign(made.samples.begin() + cut, made.samples.end());
    for (Beat& b : w.beats)
        b.onset -= static_cast<double>(cut);
    return w;
}

} // namespace pulsetest
