// A lung volume of known breaths for the respiratory tests: a half-cosine inspiration and
// expiration, with or without an expiratory pause, under white noise, with every breath's
// beginning and values written down from the generator.
#pragma once

#include "support/TestNoise.h"

#include <cmath>
#include <vector>

namespace breathtest {

constexpr double kPi = 3.14159265358979323846;

struct Breathing
{
    double per_minute = 15.0;
    double tidal = 500.0; // in the trace's unit
    bool pause = false;   // an expiratory pause of 30 % of the breath
    double noise = 0.0;   // standard deviation, in the trace's unit
    double first = 0.5;   // the first inspiration's beginning, in breaths from the trace's start
};

struct Trace
{
    std::vector<double> clean;
    std::vector<double> samples;
    std::vector<double> onsets; // samples at which the inspirations begin
    double period = 0.0;        // samples
    double inspiration = 0.0;   // samples
    double expiration = 0.0;    // samples, the pause aside
    // The values of every breath, in the trace's unit per second.
    double peak_inspiratory_flow = 0.0;
    double peak_expiratory_flow = 0.0; // negative
};

// The inspiration fills the lung in 30 % of the breath (40 % without a pause), the expiration
// empties it in 40 % (60 %), from a volume of 0.
inline Trace MakeBreathing(const Breathing& b, double seconds, double rate, unsigned seed = 1)
{
    Trace t;
    t.period = 60.0 / b.per_minute * rate;
    t.inspiration = (b.pause ? 0.3 : 0.4) * t.period;
    t.expiration = (b.pause ? 0.4 : 0.6) * t.period;
    t.peak_inspiratory_flow = kPi * b.tidal / (2.0 * t.inspiration) * rate;
    t.peak_expiratory_flow = -kPi * b.tidal / (2.0 * t.expiration) * rate;
    const std::size_t n = static_cast<std::size_t>(std::lround(seconds * rate));
    const double origin = (b.first - std::floor(b.first)) * t.period;
    for (double at = origin; at < static_cast<double>(n); at += t.period)
        t.onsets.push_back(at);
    const std::vector<double> noise = testsupport::WhiteNoise(n, b.noise, seed);
    t.clean.resize(n);
    t.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = std::fmod(static_cast<double>(i) - origin + 100.0 * t.period, t.period);
        double v = 0.0;
        if (phase < t.inspiration)
            v = b.tidal * (1.0 - std::cos(kPi * phase / t.inspiration)) / 2.0;
        else if (phase < t.inspiration + t.expiration)
            v = b.tidal * (1.0 + std::cos(kPi * (phase - t.inspiration) / t.expiration)) / 2.0;
        t.clean[i] = v;
        t.samples[i] = v + noise[i];
    }
    return t;
}

// Breaths of one shape whose parts are fractions of the breath: the inspiration, a hold at its
// top, the expiration and a pause after it (summing to 1). One breath may be a sigh of `sigh_scale`
// times the tidal volume, and after one breath an apnoea of `apnoea_s` seconds may follow; the
// volume may drift by `drift` of the tidal volume a breath (a spirometer's leak). One breath may
// be held at its top for `hold_s` seconds more (a breath-hold).
struct Pattern
{
    double per_minute = 15.0;
    double tidal = 500.0;
    double inspiration = 0.3, hold = 0.0, expiration = 0.5, pause = 0.2;
    double noise = 0.0;
    double first = 0.37;
    int sigh = -1;
    double sigh_scale = 2.0;
    int apnoea_after = -1;
    double apnoea_s = 0.0;
    double drift = 0.0;
    int held = -1;
    double hold_s = 0.0;
};

// A pattern's breaths, each with its own truth.
struct Breath
{
    double onset = 0.0; // samples
    double tidal = 0.0;
    double top = 0.0;   // sample at which the inspiration reaches the top
    double peak_inspiratory_flow = 0.0, peak_expiratory_flow = 0.0; // trace's unit per second
};

struct PatternTrace
{
    std::vector<double> clean;
    std::vector<double> samples;
    std::vector<Breath> breaths; // every inspiration that begins in the trace
    double period = 0.0;         // samples of a regular breath
};

inline PatternTrace MakePattern(const Pattern& p, double seconds, double rate, unsigned seed = 1)
{
    PatternTrace t;
    t.period = 60.0 / p.per_minute * rate;
    const std::size_t n = static_cast<std::size_t>(std::lround(seconds * rate));
    const double in = p.inspiration * t.period, hold = p.hold * t.period, out = p.expiration * t.period;
    double at = (p.first - std::floor(p.first)) * t.period;
    for (int k = 0; at < static_cast<double>(n); ++k) {
        Breath b;
        b.onset = at;
        b.tidal = p.tidal * (k == p.sigh ? p.sigh_scale : 1.0);
        b.top = at + in;
        b.peak_inspiratory_flow = kPi * b.tidal / (2.0 * in) * rate;
        b.peak_expiratory_flow = -kPi * b.tidal / (2.0 * out) * rate;
        t.breaths.push_back(b);
        at += t.period + (k == p.apnoea_after ? p.apnoea_s * rate : 0.0) + (k == p.held ? p.hold_s * rate : 0.0);
    }
    const std::vector<double> noise = testsupport::WhiteNoise(n, p.noise, seed);
    t.clean.assign(n, 0.0);
    t.samples.assign(n, 0.0);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        while (k + 1 < t.breaths.size() && t.breaths[k + 1].onset <= x)
            ++k;
        double v = 0.0;
        if (!t.breaths.empty() && x >= t.breaths[k].onset) {
            const double s = x - t.breaths[k].onset;
            const double tidal = t.breaths[k].tidal;
            const double top = hold + (static_cast<int>(k) == p.held ? p.hold_s * rate : 0.0);
            if (s < in)
                v = tidal * (1.0 - std::cos(kPi * s / in)) / 2.0;
            else if (s < in + top)
                v = tidal;
            else if (s < in + top + out)
                v = tidal * (1.0 + std::cos(kPi * (s - in - top) / out)) / 2.0;
        }
        v += p.drift * p.tidal * x / t.period;
        t.clean[i] = v;
        t.samples[i] = v + noise[i];
    }
    return t;
}

} // namespace breathtest
