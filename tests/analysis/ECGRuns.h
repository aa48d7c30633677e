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
#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"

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
    const ECGThresholds t = ECGDetectionThresholds(series, rate, params[1], nullptr, params[3]);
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

// A recording of one block at `rate` samples/s analysed as the ECG module does it: its beats
// detected with `settings`, classified, sorted into groups and each group averaged.
struct GroupRun
{
    std::vector<CECGClassifierData> cycles;
    std::vector<double> params;
    CECGClassifier classifier;
    CECGGroupAverager::Result result;
    // How far the beats repeat one QRS above their noise (CECGGroupAverager::ChannelQrsOverScatter).
    double qrs_score = 0.0;
};
inline void AverageGroups(const std::deque<float>& ecg, double rate, const ECGSettings& settings, GroupRun& out)
{
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(ecg.size()),
                               {[&](int i) { return ecg[static_cast<size_t>(i)]; }}, rate);
    std::vector<std::deque<float>> windows;
    out.cycles = DetectWholeFile(data, ecg, static_cast<float>(rate), &windows, &out.params, settings);
    out.classifier.SetBeats(out.cycles);
    const auto block_rate = [rate](int) { return rate; };
    out.classifier.Classify(out.params, block_rate);
    out.classifier.SortIntoGroups(out.params, 0, block_rate);
    const CECGGroupAverager averager(out.classifier, windows, block_rate);
    out.result = averager.Calculate(out.params);
    out.qrs_score = averager.ChannelQrsOverScatter(out.params);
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
