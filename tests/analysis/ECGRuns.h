// Shared steps of the ECG analysis tests: a beat list closed by the detection's two summary
// records, the whole-file detection as the analysis runs it, a sinus rhythm with wave points
// known to the sample, the QRS of an averaged beat from its slopes and an independent finder of
// downward QRS complexes.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include <wx/datetime.h>

#include "analysis/CECGClassifier.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"

namespace ecgtest {

// Beats followed by the lower- and upper-limit summary records the detection appends.
inline std::vector<CECGClassifierData> WithSummary(std::vector<CECGClassifierData> beats)
{
    CECGClassifierData low;
    low.SetMaxValues();
    CECGClassifierData high;
    high.SetMinValues();
    beats.push_back(low);
    beats.push_back(high);
    return beats;
}

// The whole-file detection of channel 0 with `settings` (the defaults unless given) and
// thresholds taken from `series` the way the analysis takes them from the display values. The
// beats' windows and the settings used go to `windows` and `used` when given.
inline std::vector<CECGClassifierData> DetectWholeFile(CDataModule& data, const std::deque<float>& series, float rate,
                                                       std::vector<std::deque<float>>* windows = nullptr,
                                                       std::vector<double>* used = nullptr,
                                                       const ECGSettings& settings = ECGSettings{})
{
    std::vector<double> params;
    SaveECGSettings(settings, params);
    params[0] = 2.0;
    const ECGThresholds t = ECGDetectionThresholds(series, rate, params[1]);
    params[17] = t.m_upper;
    params[18] = t.m_lower;
    if (used)
        *used = params;
    wxDateTime start;
    std::vector<CECGClassifierData> cycles;
    std::vector<std::deque<float>> waves;
    data.FindECG_R_Location(start, 0, cycles, waves, -2, -2, params, nullptr);
    if (windows)
        *windows = std::move(waves);
    return cycles;
}

// A sinus rhythm at 1000 samples per second on a baseline of exactly 0, its wave points known to
// the sample (all relative to each R wave, in ms): P from -p_begin for p_width ms, 80 unless
// given (a raised cosine of 0.15), Q begin -35, Q -20 (-0.1), R 0 (1.0), S 18 (-0.25), S end 35, T from 120 to t_end (a
// raised cosine of 0.35). R waves every `rr` samples from `first_r`. A P wave beginning before the
// previous T wave has ended adds to it.
struct KnownWaves
{
    long rr = 474;
    long p_begin = 150;
    long t_end = 285;
    long p_width = 80;
    static constexpr long q_begin = -35;
    static constexpr long s_end = 35;
    static constexpr long t_begin = 120;
    long QT() const { return t_end - q_begin; }
    long PR() const { return p_begin + q_begin; }
};

inline std::deque<float> KnownWavesEcg(long size, long first_r, const KnownWaves& w)
{
    const double two_pi = 8.0 * std::atan(1.0);
    const auto bump = [two_pi](double x, double a, double b, double height) {
        return x <= a || x >= b ? 0.0 : height * 0.5 * (1.0 - std::cos(two_pi * (x - a) / (b - a)));
    };
    const auto line = [](double x, double x0, double y0, double x1, double y1) {
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    };
    std::vector<double> v(static_cast<size_t>(std::max(size, 0L)), 0.0);
    for (long r = first_r; r < size + w.rr; r += w.rr)
        for (long i = std::max(0L, r - 400); i < std::min(size, r + 600); ++i) {
            const double x = static_cast<double>(i - r);
            double y = bump(x, -static_cast<double>(w.p_begin), static_cast<double>(w.p_width - w.p_begin), 0.15) +
                       bump(x, KnownWaves::t_begin, static_cast<double>(w.t_end), 0.35);
            if (x > -35.0 && x <= -20.0)
                y += line(x, -35.0, 0.0, -20.0, -0.1);
            else if (x > -20.0 && x <= 0.0)
                y += line(x, -20.0, -0.1, 0.0, 1.0);
            else if (x > 0.0 && x <= 18.0)
                y += line(x, 0.0, 1.0, 18.0, -0.25);
            else if (x > 18.0 && x < 35.0)
                y += line(x, 18.0, -0.25, 35.0, 0.0);
            v[static_cast<size_t>(i)] += y;
        }
    return std::deque<float>(v.begin(), v.end());
}

// The QRS of an averaged beat from its slopes, written for the tests apart from the analysis: where
// the slope (over 4 ms either side) exceeds a small fraction of its largest within 80 ms of R, a
// twentieth before R and a seventh after it (an ST segment rising into the T wave stays below),
// and in any case twice the largest slope of the flattest 20 ms from 120 to 40 ms before R (the
// noise an average of a few beats keeps). Walking out from the steepest slope on either side of R
// (within 40 ms), the QRS goes on over stretches of fewer than 16 ms below that (the turn of a q
// or s wave) and turns once at most on either side (a turn: the slope reaches half that the other
// way). The wave met after a second turn is the P wave (or the T wave): the QRS begins (ends)
// between it and the steepest slope of the QRS's first (last) wave, where the slope, below the
// threshold, stops easing (else at the flattest point between).
struct QrsExtent
{
    long onset = -1;
    long end = -1;
};

inline QrsExtent QrsBySlopes(const std::deque<float>& beat, long r, double rate)
{
    const long n = static_cast<long>(beat.size());
    auto ms = [rate](double t) { return std::max(1L, static_cast<long>(std::lround(t * rate / 1000.0))); };
    const long h = ms(4);
    std::vector<double> d(static_cast<size_t>(n), 0.0);
    for (long j = 0; j < n; ++j) {
        const long a = std::max(0L, j - h);
        const long b = std::min(n - 1, j + h);
        d[static_cast<size_t>(j)] = b > a ? (beat[static_cast<size_t>(b)] - beat[static_cast<size_t>(a)]) / (b - a) : 0.0;
    }
    auto slope = [&d](long j) { return d[static_cast<size_t>(j)]; };
    double steep = 0.0;
    for (long j = std::max(0L, r - ms(80)); j < std::min(n, r + ms(80)); ++j)
        steep = std::max(steep, std::fabs(slope(j)));
    double noise = INFINITY;
    for (long first = std::max(0L, r - ms(120)); first + ms(20) <= r - ms(40); ++first) {
        double largest = 0.0;
        for (long j = first; j < first + ms(20); ++j)
            largest = std::max(largest, std::fabs(slope(j)));
        noise = std::min(noise, largest);
    }
    if (!std::isfinite(noise))
        noise = 0.0;
    auto bound = [&](long step, double fraction) {
        const double threshold = std::max(fraction * steep, 2.0 * noise);
        long last = r;
        for (long j = r; j >= 0 && j < n && std::labs(j - r) <= ms(40); j += step)
            if (std::fabs(slope(j)) > std::fabs(slope(last)))
                last = j;
        bool rising = slope(last) > 0.0;
        int turns = 0;
        long gap = 0;
        long wave_steepest = last;
        for (long j = last; j >= 0 && j < n; j += step) {
            const bool steep_here = std::fabs(slope(j)) > threshold;
            gap = steep_here ? 0 : gap + 1;
            if (gap >= ms(16))
                break;
            if ((slope(j) > 0.0) != rising && std::fabs(slope(j)) > 0.5 * threshold) {
                rising = !rising;
                if (++turns > 1) {
                    // Between the wave before and the steepest of the QRS's first wave: the
                    // first point, walking out from the latter, flatter than the threshold
                    // where the slope stops easing; else the flattest.
                    long flattest = wave_steepest;
                    last = -1;
                    for (long k = wave_steepest; k != j && last < 0; k += step) {
                        const double here = std::fabs(slope(k));
                        if (here < std::fabs(slope(flattest)))
                            flattest = k;
                        if (here < threshold && std::fabs(slope(k + step)) >= here)
                            last = k;
                    }
                    if (last < 0)
                        last = flattest;
                    break;
                }
                wave_steepest = j;
            }
            if (turns == 1 && std::fabs(slope(j)) > std::fabs(slope(wave_steepest)))
                wave_steepest = j;
            if (steep_here)
                last = j;
        }
        return last;
    };
    QrsExtent out;
    if (r < 0 || r >= n)
        return out;
    out.onset = bound(-1, 0.05);
    out.end = bound(1, 0.15);
    return out;
}

// The deepest point of every downward QRS of a lead: each stretch below half the lead's lowest
// value, stretches closer than `gap` samples joined. Written for the tests, apart from the
// analysis's own detection.
inline std::vector<long> DownwardQRSNadirs(const std::vector<float>& lead, long gap)
{
    std::vector<long> nadirs;
    if (lead.empty())
        return nadirs;
    const float level = 0.5f * *std::min_element(lead.begin(), lead.end());
    long last_below = -gap - 1;
    for (long i = 0; i < static_cast<long>(lead.size()); ++i) {
        if (lead[static_cast<size_t>(i)] >= level)
            continue;
        if (nadirs.empty() || i - last_below > gap)
            nadirs.push_back(i);
        else if (lead[static_cast<size_t>(i)] < lead[static_cast<size_t>(nadirs.back())])
            nadirs.back() = i;
        last_below = i;
    }
    return nadirs;
}

} // namespace ecgtest
