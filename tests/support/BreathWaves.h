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

} // namespace breathtest
