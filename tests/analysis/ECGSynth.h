// Generated ECGs whose wave points are known by construction: every wave is drawn through corner
// points (ms from the beat's R wave, mV from the baseline) joined by half cosines, so that a wave
// leaves and rejoins the baseline with no slope at exactly its first and last corner (a corner
// inside a wave may carry a slope, where a slow rise runs on into a fast one). The QRS
// runs from its first corner to its last, the ST-T stretch from there to the T end; the P wave
// is a raised cosine over its own span (a notched or biphasic one adds a second raised cosine,
// up or down, beginning part-way through the first), and a U wave one after the T wave. Around them: fibrillatory waves, a wandering baseline,
// pacing spikes, mains hum, white noise and the slow swings of an electrode in motion, each of
// known size.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ecgsynth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Corner
{
    double t; // ms from R
    double v; // mV from the baseline
    // The line's slope through this corner (mV/ms); NaN: none, the half cosines' flat corner.
    // A corner with a slope joins its two neighbours by cubics that meet it at that slope, so
    // a slow rise can run into a fast one with no flat step between them.
    double slope = kNone;
};

// One beat's waves. The QRS corners start and end on the baseline (or the ST level, the last
// corner's value); `st_t` continues from the QRS's last corner through the ST segment and the T
// wave (or its lobes) to the T end, the last corner, back at 0.
struct BeatShape
{
    std::vector<Corner> qrs;
    std::vector<Corner> st_t;
    double p_onset = kNone; // ms from R; NaN: no P wave
    double p_width = 90.0;
    double p_amp = 0.12;
    // A second lobe of the P wave from `p2_delay` ms after its onset (0 high: none); a negative
    // height makes the P wave biphasic.
    double p2_delay = 0.0;
    double p2_width = 0.0;
    double p2_amp = 0.0;
    // A U wave after the T wave (ms from R; 0 high: none).
    double u_onset = kNone;
    double u_width = 0.0;
    double u_amp = 0.0;

    double Onset() const { return qrs.front().t; }
    double End() const { return qrs.back().t; }
    double TEnd() const { return st_t.empty() ? kNone : st_t.back().t; }
    double First() const { return std::isfinite(p_onset) ? std::min(p_onset, Onset()) : Onset(); }
    double Last() const
    {
        const double last = st_t.empty() ? End() : TEnd();
        return std::isfinite(u_onset) ? std::max(last, u_onset + u_width) : last;
    }
    BeatShape Scaled(double k) const
    {
        BeatShape s = *this;
        for (Corner& c : s.qrs)
            c.v *= k;
        for (Corner& c : s.st_t)
            c.v *= k;
        s.p_amp *= k;
        s.p2_amp *= k;
        s.u_amp *= k;
        return s;
    }
};

// The value at t (ms) of the half-cosine line through `corners`; 0 outside them. A stretch one
// of whose corners has a slope is a cubic with that slope there and none at a corner without.
inline double Through(const std::vector<Corner>& corners, double t)
{
    for (size_t k = 1; k < corners.size(); ++k)
        if (t >= corners[k - 1].t && t <= corners[k].t) {
            const Corner& a = corners[k - 1];
            const Corner& b = corners[k];
            const double span = b.t - a.t;
            const double u = span > 0.0 ? (t - a.t) / span : 1.0;
            if (std::isnan(a.slope) && std::isnan(b.slope))
                return a.v + (b.v - a.v) * 0.5 * (1.0 - std::cos(kPi * u));
            const double ma = std::isnan(a.slope) ? 0.0 : a.slope * span;
            const double mb = std::isnan(b.slope) ? 0.0 : b.slope * span;
            const double u2 = u * u;
            const double u3 = u2 * u;
            return a.v * (2.0 * u3 - 3.0 * u2 + 1.0) + ma * (u3 - 2.0 * u2 + u) + b.v * (3.0 * u2 - 2.0 * u3) +
                   mb * (u3 - u2);
        }
    return 0.0;
}

// A raised cosine of `amp` over (from, from + width); 0 outside it.
inline double RaisedCosine(double from, double width, double amp, double t)
{
    if (!(amp != 0.0 && t > from && t < from + width))
        return 0.0;
    return amp * 0.5 * (1.0 - std::cos(2.0 * kPi * (t - from) / width));
}

inline double BeatAt(const BeatShape& s, double t)
{
    double y = 0.0;
    if (std::isfinite(s.p_onset)) {
        y += RaisedCosine(s.p_onset, s.p_width, s.p_amp, t);
        y += RaisedCosine(s.p_onset + s.p2_delay, s.p2_width, s.p2_amp, t);
    }
    if (std::isfinite(s.u_onset))
        y += RaisedCosine(s.u_onset, s.u_width, s.u_amp, t);
    if (t >= s.Onset() && t <= s.End())
        y += Through(s.qrs, t);
    else if (!s.st_t.empty() && t > s.End() && t <= s.TEnd())
        y += Through(s.st_t, t);
    return y;
}

// Disturbances and noise (mV, Hz).
struct Noise
{
    double white = 0.0;        // standard deviation
    double mains = 0.0;        // amplitude of a 50 Hz hum
    double motion = 0.0;       // standard deviation of swings below 4 Hz (an electrode moving)
    double wander = 0.0;       // amplitude of a baseline wandering at 0.15 and 0.33 Hz (each)
    double fibrillation = 0.0; // amplitude of fibrillatory waves at 5 to 7 Hz
    double spike = 0.0;        // height of a pacing spike 6 ms before each P wave
    double spike_ms = 2.0;     // its width
    unsigned seed = 1;
};

// One generated beat: where its R lies and its wave points (ms from R).
struct BeatTruth
{
    long r = 0;
    const BeatShape* shape = nullptr;
};

struct Recording
{
    double rate = 500.0;
    std::deque<float> ecg;
    std::vector<BeatTruth> beats;
};

// Beats at the given R times (ms), each with its shape, over `length_ms`, with `noise` added.
// The random parts come from one 32-bit generator of a fixed algorithm, so a recording is the
// same on every machine.
inline Recording Generate(double rate, double length_ms, const std::vector<std::pair<double, const BeatShape*>>& beats,
                          const Noise& noise)
{
    Recording out;
    out.rate = rate;
    const long n = static_cast<long>(length_ms * rate / 1000.0);
    std::vector<double> v(static_cast<size_t>(std::max(n, 0L)), 0.0);
    const auto ms_of = [rate](long i) { return static_cast<double>(i) * 1000.0 / rate; };
    for (const auto& [r_ms, shape] : beats) {
        const long r = std::lround(r_ms * rate / 1000.0);
        out.beats.push_back({r, shape});
        const long from = std::max(0L, r + static_cast<long>(std::floor(shape->First() * rate / 1000.0)) - 1);
        const long to = std::min(n, r + static_cast<long>(std::ceil(shape->Last() * rate / 1000.0)) + 2);
        for (long i = from; i < to; ++i)
            v[static_cast<size_t>(i)] += BeatAt(*shape, ms_of(i - r));
        if (noise.spike != 0.0 && std::isfinite(shape->p_onset)) {
            const double at = r_ms + shape->p_onset - 6.0;
            const double half = 0.5 * noise.spike_ms;
            for (long i = std::max(0L, std::lround((at - half) * rate / 1000.0));
                 i < n && ms_of(i) < at + half; ++i)
                v[static_cast<size_t>(i)] += noise.spike;
        }
    }
    std::mt19937 rng(noise.seed);
    const auto uniform = [&rng]() { return (static_cast<double>(rng()) + 0.5) / 4294967296.0; };
    const auto gauss = [&]() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * kPi * uniform()); };
    // Slow swings: sines of random phase below 4 Hz, scaled to the standard deviation asked for.
    std::vector<std::pair<double, double>> swings;
    for (int k = 0; k < 12; ++k)
        swings.emplace_back(0.3 + 3.7 * uniform(), 2.0 * kPi * uniform());
    const double swing_scale = noise.motion * std::sqrt(2.0 / static_cast<double>(swings.size()));
    std::vector<std::pair<double, double>> flutter;
    for (int k = 0; k < 6; ++k)
        flutter.emplace_back(5.0 + 2.0 * uniform(), 2.0 * kPi * uniform());
    const double phase1 = 2.0 * kPi * uniform();
    const double phase2 = 2.0 * kPi * uniform();
    for (long i = 0; i < n; ++i) {
        const double t = ms_of(i) / 1000.0;
        double y = v[static_cast<size_t>(i)];
        if (noise.white > 0.0)
            y += noise.white * gauss();
        if (noise.mains > 0.0)
            y += noise.mains * std::sin(2.0 * kPi * 50.0 * t);
        if (noise.motion > 0.0)
            for (const auto& [f, p] : swings)
                y += swing_scale * std::sin(2.0 * kPi * f * t + p);
        if (noise.wander > 0.0)
            y += noise.wander * (std::sin(2.0 * kPi * 0.15 * t + phase1) + std::sin(2.0 * kPi * 0.33 * t + phase2));
        if (noise.fibrillation > 0.0) {
            double f = 0.0;
            for (const auto& [hz, p] : flutter)
                f += std::sin(2.0 * kPi * hz * t + p);
            y += noise.fibrillation * f / std::sqrt(0.5 * static_cast<double>(flutter.size()));
        }
        out.ecg.push_back(static_cast<float>(y));
    }
    return out;
}

} // namespace ecgsynth
