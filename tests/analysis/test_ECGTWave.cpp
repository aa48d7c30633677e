// The T wave of averaged beats: its end on synthetic ECGs whose T end is known, upright or
// inverted, after a low ST segment or before a U wave; the QT of two leads of the same beats; the
// T end found where a beat shows a T wave; and the status line saying what ended the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"

namespace {

// The group rows of channel 0 of `data` (shown as `series`) with `settings`; the classifier,
// the beat windows and the settings used go to the caller.
struct GroupRun
{
    CECGClassifier classifier;
    std::vector<std::deque<float>> windows;
    std::vector<double> params;
    CECGGroupAverager::Result result;
};

void RunGroups(const std::deque<float>& series, double rate, const ECGSettings& settings, GroupRun& run)
{
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(series.size()),
                               {[&](int i) { return series[static_cast<size_t>(i)]; }}, rate);
    const std::vector<CECGClassifierData> cycles =
        ecgtest::DetectWholeFile(data, series, static_cast<float>(rate), &run.windows, &run.params, settings);
    run.classifier.SetBeats(cycles);
    run.classifier.Classify(run.params);
    const auto block_rate = [rate](int) { return rate; };
    run.classifier.SortIntoGroups(run.params, 0, block_rate);
    run.result = CECGGroupAverager(run.classifier, run.windows, block_rate).Calculate(run.params);
}

ECGSettings Human(int max_rt = 400)
{
    ECGSettings s;
    ApplyECGPreset(0, s);
    s.m_max_rt = max_rt;
    return s;
}

// The shapes of the ST-T stretch (ms from R; the QRS ends 40 ms after R at the ST level).
enum class TShape
{
    Inverted,        // an inverted T wave (-0.3) from the level
    DipAndU,         // an ST segment 0.05 below the level running into a dip 0.13 below it, which
                     // is back at the level at the T end, then a U wave of 0.04 from 10 to 110 ms
                     // after it
    LowSTThenUpright // an ST segment 0.07 below the level up to 100 ms after R, rising into an
                     // upright T wave only 0.06 above it
};

// A sinus rhythm at 1000 samples per second on a baseline of 0.1: a P wave (a raised cosine of
// 0.15 for 80 ms from -p_begin), a QRS through a q wave (-0.15 at -25), R (1 at 0) and an s wave
// (-0.3 at 20) to the ST level at 40, and the T wave from t_begin to t_end in `shape`.
std::deque<float> TWaveEcg(long size, long first_r, long rr, long p_begin, long t_begin, long t_end, TShape shape)
{
    const double two_pi = 8.0 * std::atan(1.0);
    const auto bump = [two_pi](double x, double a, double b, double height) {
        return x <= a || x >= b ? 0.0 : height * 0.5 * (1.0 - std::cos(two_pi * (x - a) / (b - a)));
    };
    const double st = shape == TShape::DipAndU ? -0.05 : shape == TShape::LowSTThenUpright ? -0.07 : 0.0;
    const std::vector<std::pair<double, double>> qrs = {{-40.0, 0.0}, {-25.0, -0.15}, {0.0, 1.0}, {20.0, -0.3},
                                                         {40.0, st}};
    const auto wave = [&](double x) {
        for (size_t k = 1; k < qrs.size(); ++k)
            if (x >= qrs[k - 1].first && x <= qrs[k].first)
                return qrs[k - 1].second +
                       (qrs[k].second - qrs[k - 1].second) * (x - qrs[k - 1].first) / (qrs[k].first - qrs[k - 1].first);
        const double a = static_cast<double>(t_begin);
        const double b = static_cast<double>(t_end);
        switch (shape) {
        case TShape::Inverted:
            return bump(x, a, b, -0.3);
        case TShape::DipAndU:
            if (x > 40.0 && x < a)
                return st;
            return (x >= a && x < b ? st * (1.0 - (x - a) / (b - a)) : 0.0) + bump(x, a, b, -0.08) +
                   bump(x, b + 10.0, b + 110.0, 0.04);
        case TShape::LowSTThenUpright:
            if (x > 40.0 && x < 100.0)
                return st;
            return (x >= 100.0 && x < 140.0 ? st * (1.0 - (x - 100.0) / 40.0) : 0.0) + bump(x, 100.0, b, 0.12);
        }
        return 0.0;
    };
    std::vector<double> v(static_cast<size_t>(size), 0.1);
    for (long r = first_r; r < size + rr; r += rr)
        for (long i = std::max(0L, r - 500); i < std::min(size, r + 700); ++i) {
            const double x = static_cast<double>(i - r);
            v[static_cast<size_t>(i)] += bump(x, -static_cast<double>(p_begin), 80.0 - p_begin, 0.15) + wave(x);
        }
    return std::deque<float>(v.begin(), v.end());
}

} // namespace

TEST(ECGTWave, KnownTEndOfInvertedAndLowTWavesAt60100And150Bpm)
{
    // The T end 0.4 s times the root of R-R after the QRS onset (-40 ms), as a sinus rhythm has
    // it. The level (0.1) lies in the PR segment. With the dip the low hump after it is a U wave;
    // after the low ST segment the upright wave is the T wave though the ST segment lies further
    // from the level. (At 150 bpm a U wave would run into the next P wave: not drawn there.)
    struct Rate
    {
        long rr, p_begin, t_begin, t_end;
    };
    const Rate rates[] = {{1000, 200, 200, 360}, {600, 180, 140, 270}, {400, 160, 113, 213}};
    const std::pair<TShape, const char*> shapes[] = {{TShape::Inverted, "inverted T"},
                                                     {TShape::DipAndU, "dip after a low ST, then a U wave"},
                                                     {TShape::LowSTThenUpright, "low ST, then a low upright T"}};
    for (const Rate& rate : rates)
        for (const auto& [shape, shape_name] : shapes) {
            if (shape == TShape::DipAndU && rate.rr < 600)
                continue;
            const std::string name = std::to_string(60000 / rate.rr) + " bpm, " + shape_name;
            const std::deque<float> ecg =
                TWaveEcg(600 + 16 * rate.rr, 600, rate.rr, rate.p_begin, rate.t_begin, rate.t_end, shape);
            GroupRun run;
            RunGroups(ecg, 1000.0, Human(), run);
            ASSERT_GE(run.result.m_rows.size(), 2u) << name;
            for (const std::vector<double>& row : run.result.m_rows) {
                const double r = row[31];
                ASSERT_DOUBLE_EQ(r, 360.0) << name;
                EXPECT_NEAR(row[37], 0.1, 1e-6) << "level, " << name;
                EXPECT_NEAR(row[36] - r, static_cast<double>(rate.t_end), 20.0) << "T end, " << name;
                EXPECT_NEAR(row[7], static_cast<double>(rate.t_end + 40), 20.0) << "QT, " << name;
                // The T amplitude is below the level for the inverted T wave and the dip.
                EXPECT_EQ(row[18] < 0.0, shape != TShape::LowSTThenUpright)
                    << "T amplitude " << row[18] << ", " << name;
            }
            EXPECT_EQ(ECGCalculationStatus(run.result, run.params), wxT("Done: Calculating Groups")) << name;
        }
}

namespace {

// The T end of an averaged beat by the tangent rule, worked out here apart from the analysis:
// the T peak is the point furthest from `level` on the T wave's side (`inverted`: below it) from
// 40 ms after the QRS end to 0.6 R-R after R; the T end is where the tangent at the steepest
// slope back towards the level (central differences over 8 ms either side, from the peak until
// the beat is back at the level, within 150 ms) crosses the level. NaN without a T peak off the
// level.
double TangentTEnd(const std::deque<float>& beat, long qrs_end, long r, double rate, double rr, double level,
                   bool inverted)
{
    const long n = static_cast<long>(beat.size());
    auto samples = [rate](double ms) { return std::max(1L, std::lround(ms * rate / 1000.0)); };
    const double side = inverted ? -1.0 : 1.0;
    auto v = [&](long j) { return side * (beat[static_cast<size_t>(j)] - level); };
    const long first = qrs_end + samples(40.0);
    const long last = std::min(n, r + samples(0.6 * rr));
    long peak = -1;
    for (long j = first; j < last; ++j)
        if (v(j) > 0.0 && (peak < 0 || v(j) > v(peak)))
            peak = j;
    if (peak < 0)
        return NAN;
    const long h = samples(8.0);
    double steep = 0.0;
    long at = -1;
    for (long j = peak; j < std::min(n - h, peak + samples(150.0)) && v(j) > 0.0; ++j) {
        const double fall = (v(j - h) - v(j + h)) / (2.0 * h);
        if (fall > steep) {
            steep = fall;
            at = j;
        }
    }
    return at < 0 ? NAN : static_cast<double>(at) + v(at) / steep;
}

// The beat windows of `lead` cut at the R waves of `beats` with the geometry of `params`, as the
// detection cuts them: window k for beat k, empty where it would cross an end of the lead.
std::vector<std::deque<float>> WindowsAt(const std::vector<float>& lead, const std::vector<CECGClassifierData>& beats,
                                         const std::vector<double>& params, double rate)
{
    const double pre = params[6] * rate / 1000.0;
    const double pr = params[7] * rate / 1000.0;
    const double rt = params[8] * rate / 1000.0;
    const long length = static_cast<long>(pre + pr + rt + 2.0);
    const long r0 = static_cast<long>(pre + pr);
    std::vector<std::deque<float>> out;
    for (const CECGClassifierData& beat : beats) {
        const long first = beat.m_r_index - r0;
        if (first <= 0 || first + length > static_cast<long>(lead.size()))
            out.emplace_back();
        else
            out.emplace_back(lead.begin() + first, lead.begin() + first + length);
    }
    return out;
}

} // namespace

TEST(ECGTWave, Record100LeadsMLIIAndV5ReadTheSameQTOnTheSameBeats)
{
    // The beats and groups found on MLII, both leads averaged over them. On both the T wave is
    // a dip below the level after a depressed ST segment (on MLII shallower, a low hump after it):
    // each lead's T end and QT agree with the other's within the delineators' T end tolerance
    // (30 ms), and its T end with the tangent rule's on the same averaged beat.
    const std::vector<float> mlii = testsupport::Record100Lead(120);
    const std::vector<float> v5 = testsupport::Record100V5(120);
    ASSERT_EQ(mlii.size(), 120u * 360u) << "record 100 is not in " << testsupport::PhysioNetDir();
    ASSERT_EQ(v5.size(), mlii.size());
    const double ms = 1000.0 / 360.0;
    // The preset's R-T window, and a longer one that holds the hump after the dip.
    for (int max_rt : {400, 500}) {
        GroupRun run;
        RunGroups(std::deque<float>(mlii.begin(), mlii.end()), 360.0, Human(max_rt), run);
        ASSERT_GE(run.classifier.GroupCount(), 20) << max_rt;
        const auto rate = [](int) { return 360.0; };
        const std::vector<std::deque<float>> v5_windows =
            WindowsAt(v5, run.classifier.m_classifier_data, run.params, 360.0);
        const CECGGroupAverager mlii_groups(run.classifier, run.windows, rate);
        const CECGGroupAverager v5_groups(run.classifier, v5_windows, rate);
        const CECGGroupAverager::Result on_v5 = v5_groups.Calculate(run.params);
        ASSERT_EQ(on_v5.m_rows.size(), run.result.m_rows.size());
        size_t same_onset = 0;
        for (size_t g = 0; g < run.result.m_rows.size(); ++g) {
            const std::vector<double>& a = run.result.m_rows[g];
            const std::vector<double>& b = on_v5.m_rows[g];
            const std::string at = "group " + std::to_string(g) + ", R-T " + std::to_string(max_rt);
            ASSERT_TRUE(std::isfinite(a[7])) << "MLII QT, " << at;
            ASSERT_TRUE(std::isfinite(b[7])) << "V5 QT, " << at;
            // The T ends, after R, within the tolerance; the QT too where the QRS onsets agree
            // (within 10 ms: V5's lies in its q wave in a few groups).
            EXPECT_NEAR((a[36] - a[31]) * ms, (b[36] - b[31]) * ms, 30.0) << at;
            if (std::fabs(a[29] - b[29]) * ms <= 10.0) {
                ++same_onset;
                EXPECT_NEAR(a[7], b[7], 30.0) << at;
            }
            EXPECT_GE(a[7], 330.0) << at;
            EXPECT_LE(a[7], 400.0) << at;
            const std::pair<const CECGGroupAverager*, const std::vector<double>*> leads[] = {{&mlii_groups, &a},
                                                                                             {&v5_groups, &b}};
            for (const auto& [groups, row] : leads) {
                const std::deque<float> beat = groups->AverageGroup(static_cast<int>(g), run.params).m_average;
                const double tangent = TangentTEnd(beat, static_cast<long>((*row)[33]), static_cast<long>((*row)[31]),
                                                   360.0, (*row)[3], (*row)[37], true);
                EXPECT_NEAR((*row)[36], tangent, 30.0 / ms) << (groups == &mlii_groups ? "MLII, " : "V5, ") << at;
            }
        }
        EXPECT_GT(same_onset, 0u) << max_rt;
        EXPECT_EQ(ECGCalculationStatus(run.result, run.params), wxT("Done: Calculating Groups")) << max_rt;
    }
}

TEST(ECGTWave, Record100LeadsMLIIAndV5StartTheirQRSTogetherOnTheSameBeats)
{
    // The same heart's QRS starts at the same time on both leads. V5 has a q wave of about
    // 0.13 mV, falling for about 20 ms, before its R wave, which peaks 5 to 8 ms before MLII's:
    // on MLII's groups V5's QRS begins where its q wave does, at least 5 ms before the q wave's
    // deepest point (the lowest sample within 40 ms before V5's R peak), and within 12 ms of
    // MLII's onset (10 ms in nine groups of ten; MLII's own q wave begins too gently in a few
    // for the slope's threshold), with the "Human" values and the dialog's defaults.
    const std::vector<float> mlii = testsupport::Record100Lead(120);
    const std::vector<float> v5 = testsupport::Record100V5(120);
    ASSERT_EQ(mlii.size(), 120u * 360u) << "record 100 is not in " << testsupport::PhysioNetDir();
    ASSERT_EQ(v5.size(), mlii.size());
    const double ms = 1000.0 / 360.0;
    for (const bool defaults : {false, true}) {
        GroupRun run;
        RunGroups(std::deque<float>(mlii.begin(), mlii.end()), 360.0, defaults ? ECGSettings{} : Human(500), run);
        ASSERT_GE(run.classifier.GroupCount(), 20) << defaults;
        const auto rate = [](int) { return 360.0; };
        const std::vector<std::deque<float>> v5_windows =
            WindowsAt(v5, run.classifier.m_classifier_data, run.params, 360.0);
        const CECGGroupAverager v5_groups(run.classifier, v5_windows, rate);
        const CECGGroupAverager::Result on_v5 = v5_groups.Calculate(run.params);
        ASSERT_EQ(on_v5.m_rows.size(), run.result.m_rows.size());
        size_t within_10 = 0;
        for (size_t g = 0; g < run.result.m_rows.size(); ++g) {
            const std::string at = std::string(defaults ? "defaults" : "Human") + ", group " + std::to_string(g);
            const double a = run.result.m_rows[g][29];
            const double b = on_v5.m_rows[g][29];
            EXPECT_LE(std::fabs(a - b) * ms, 12.0) << at;
            within_10 += std::fabs(a - b) * ms <= 10.0 ? 1 : 0;
            const std::deque<float> beat = v5_groups.AverageGroup(static_cast<int>(g), run.params).m_average;
            const long r = static_cast<long>(on_v5.m_rows[g][31]);
            const long peak = static_cast<long>(std::max_element(beat.begin() + r - 4, beat.begin() + r + 5) - beat.begin());
            const long trough =
                static_cast<long>(std::min_element(beat.begin() + peak - 14, beat.begin() + peak) - beat.begin());
            EXPECT_GE((static_cast<double>(trough) - b) * ms, 5.0) << "V5's onset before its q wave's deepest point, " << at;
        }
        EXPECT_GE(within_10 * 10, run.result.m_rows.size() * 9) << (defaults ? "defaults" : "Human");
    }
}

TEST(ECGTWave, A103lLeadVHasItsTEndWhereTheAveragedBeatShowsATWave)
{
    // Lead V of a103l at 128 bpm: an rS lead whose inverted T wave is followed by a plateau rising
    // into the next P wave, which the "Human" preset's P-R window reaches (the next beat's onset
    // lies inside the T wave). Read off the lead's median beat (python3
    // scripts/ecg_median_beat.py a103l 1 --seconds 120 --from 240 --to 470 --png FILE): the T
    // wave's lowest point 0.722 mV at +39 (156 ms), its rise joining the TP segment (0.875 mV) at
    // +64 (256 ms). A T wave is shown where the averaged beat dips more than 0.05 mV below the
    // level after the QRS; there it has its T end at that reading, within the 20 ms a T end is
    // read to, and its peak at the lowest point's.
    const std::vector<float> lead = testsupport::RecordA103lLead(1, 120);
    ASSERT_GT(lead.size(), 100u * 250u) << "a103l is not in " << testsupport::PhysioNetDir();
    GroupRun run;
    RunGroups(std::deque<float>(lead.begin(), lead.end()), 250.0, Human(), run);
    ASSERT_GE(run.classifier.GroupCount(), 40);
    const CECGGroupAverager groups(run.classifier, run.windows, [](int) { return 250.0; });
    constexpr double kMs = 4.0;
    int shown = 0;
    int ended = 0;
    for (size_t g = 0; g < run.result.m_rows.size(); ++g) {
        const std::vector<double>& row = run.result.m_rows[g];
        const std::deque<float> beat = groups.AverageGroup(static_cast<int>(g), run.params).m_average;
        const long from = static_cast<long>(row[33]) + 10; // 40 ms after the QRS end
        const long to = std::min(static_cast<long>(beat.size()), static_cast<long>(row[31] + 0.6 * row[3] / 4.0));
        ASSERT_LT(from, to) << g;
        const double depth = row[37] - *std::min_element(beat.begin() + from, beat.begin() + to);
        if (depth <= 0.05)
            continue;
        ++shown;
        if (!std::isfinite(row[36]))
            continue;
        ++ended;
        EXPECT_NEAR((row[36] - row[31]) * kMs, 256.0, 20.0) << "T end, group " << g;
        EXPECT_NEAR((row[35] - row[31]) * kMs, 156.0, 20.0) << "T peak, group " << g;
        EXPECT_LT(row[18], 0.0) << "an inverted T wave, group " << g;
    }
    EXPECT_GE(shown, 45);
    EXPECT_GE(ended, shown - 2);
}

TEST(ECGTWave, StatusSaysWhatEndedTheTWaveSearch)
{
    // 127 bpm (R-R 474 ms) at 1000 samples per second on a baseline of 0: P waves (a raised
    // cosine of 0.15) from 150 ms before R; a QRS from -40 to 40 ms; a T wave rising from 120 to
    // 0.35 at 200 ms and falling steadily to the baseline at 400 ms. The next beat's onset (its R
    // less the Maximum P-R of 240 ms) lies inside the T wave; with this P wave known the search
    // goes on to the next P wave, but a Maximum RT of 300 ms ends the window first.
    const double two_pi = 8.0 * std::atan(1.0);
    const std::vector<std::pair<double, double>> shape = {{-40, 0},  {-20, -0.1}, {0, 1.0},    {18, -0.25}, {40, 0},
                                                          {120, 0}, {200, 0.35},  {400, 0}};
    const auto beat = [&](double x) {
        double y = x > -150.0 && x < -70.0 ? 0.075 * (1.0 - std::cos(two_pi * (x + 150.0) / 80.0)) : 0.0;
        for (size_t k = 1; k < shape.size(); ++k)
            if (x >= shape[k - 1].first && x < shape[k].first)
                y += shape[k - 1].second + (shape[k].second - shape[k - 1].second) * (x - shape[k - 1].first) /
                                               (shape[k].first - shape[k - 1].first);
        return y;
    };
    std::deque<float> ecg(500 + 20 * 474 + 600, 0.0f);
    for (long r = 500; r < static_cast<long>(ecg.size()) + 474; r += 474)
        for (long i = std::max(0L, r - 200); i < std::min(static_cast<long>(ecg.size()), r + 450); ++i)
            ecg[static_cast<size_t>(i)] += static_cast<float>(beat(static_cast<double>(i - r)));
    ECGSettings human = Human(300);
    human.m_isoelectric = 2; // "Zero"
    GroupRun run;
    RunGroups(ecg, 1000.0, human, run);
    const int groups = static_cast<int>(run.result.m_rows.size());
    ASSERT_GE(groups, 3);
    for (const std::vector<double>& row : run.result.m_rows) {
        EXPECT_TRUE(std::isnan(row[36]));
        EXPECT_NEAR(row[35] - row[31], 200.0, 2.0) << "T peak";
        EXPECT_NEAR(row[26] - row[31], -150.0, 10.0) << "P begin";
    }
    EXPECT_EQ(ECGCalculationStatus(run.result, run.params),
              wxString::Format(wxT("Done: %d of %d groups have no T end: the Maximum RT (300 ms) is shorter than the "
                                   "T wave (a longer Maximum RT reads its end)"),
                               groups, groups));
    // One reason as a sentence; several: how many for each, in one line.
    CECGGroupAverager::Result result;
    result.m_rows.resize(9);
    std::vector<double> params(33, 0.0);
    params[7] = 240.0;
    params[8] = 400.0;
    result.m_no_t_end_next_p_wave = 1;
    EXPECT_EQ(ECGCalculationStatus(result, params),
              wxT("Done: 1 of 9 groups have no T end before the next beat's P wave"));
    result.m_no_t_end_next_p_wave = 0;
    result.m_no_t_wave = 2;
    EXPECT_EQ(ECGCalculationStatus(result, params), wxT("Done: 2 of 9 groups show no T wave after the QRS"));
    result.m_no_t_end_window = 1;
    result.m_no_t_end_next_beat = 3;
    result.m_no_t_end_next_p_wave = 1;
    EXPECT_EQ(ECGCalculationStatus(result, params),
              wxT("Done: 7 of 9 groups have no T end: 1 where the Maximum RT (400 ms) is shorter than the T wave (a "
                  "longer Maximum RT reads its end); 3 before the next beat's onset (its R less the Maximum P-R of "
                  "240 ms); 1 before the next beat's P wave; 2 show no T wave after the QRS"));
}
