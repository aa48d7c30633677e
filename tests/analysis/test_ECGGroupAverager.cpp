// The ECG analysis after the groups: averaged beats, R-R, rate and Delta RR per group over one or
// more blocks, wave points of an averaged template, TP durations, QTc, the ECG graph's window,
// marker and percentage arithmetic, the averaged-beat export, the artifact plot's geometry, and
// the mean rate of a real annotated recording.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <tuple>

#include "analysis/CECGArtifactGeometry.h"
#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"

namespace {

CECGClassifierData AvgBeat(int r_index, int state = 1, int block = 0)
{
    CECGClassifierData beat;
    beat.m_r_index = r_index;
    beat.m_state = state;
    beat.m_block_number = block;
    return beat;
}

// Beats with the two summary records and the given groups.
CECGClassifier AvgClassifier(std::vector<CECGClassifierData> beats, std::vector<int> starts)
{
    CECGClassifier c;
    c.m_classifier_data = ecgtest::WithSummary(std::move(beats));
    c.m_group_starts = std::move(starts);
    return c;
}

std::vector<double> AvgParams()
{
    std::vector<double> p;
    SaveECGSettings(ECGSettings{}, p);
    return p;
}

// Windows of `length` samples, window k filled with `value(k)`.
std::vector<std::deque<float>> AvgWindows(int count, size_t length, const std::function<float(int)>& value)
{
    std::vector<std::deque<float>> w;
    for (int k = 0; k < count; ++k)
        w.emplace_back(length, value(k));
    return w;
}

CECGClassifier::BlockRate AvgRate(double rate)
{
    return [rate](int) { return rate; };
}

} // namespace

TEST(ECGGroupAverager, RateAndIntervalsPairAcrossGroupsButNotAcrossRejectedBeatsOrBlocks)
{
    // Ten beats in groups of 5: 800-sample intervals, but 1000 from beat 4 to beat 5, which the
    // second group's first beat pairs with the first group's last.
    const std::vector<int> r = {0, 800, 1600, 2400, 3200, 4200, 5000, 5800, 6600, 7400};
    std::vector<CECGClassifierData> beats;
    for (int at : r)
        beats.push_back(AvgBeat(at + 500));
    {
        CECGClassifier c = AvgClassifier(beats, {0, 5, 10});
        const auto windows = AvgWindows(10, 322, [](int) { return 0.0f; });
        const auto rows = CECGGroupAverager(c, windows, AvgRate(1000.0)).Calculate(AvgParams()).m_rows;
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_DOUBLE_EQ(rows[0][3], 800.0) << "4 intervals";
        EXPECT_DOUBLE_EQ(rows[0][2], 75.0);
        EXPECT_DOUBLE_EQ(rows[1][3], 840.0) << "5 intervals";
        EXPECT_DOUBLE_EQ(rows[0][1], 0.5) << "Time @R of the first beat";
        EXPECT_DOUBLE_EQ(rows[1][1], 4.7);
        EXPECT_DOUBLE_EQ(rows[0][0], 0.0);
        EXPECT_DOUBLE_EQ(rows[1][0], 1.0);
        // Delta RR: the mean change of successive intervals, ms: 0, 0, 0 then +200, -200, 0, 0, 0.
        EXPECT_DOUBLE_EQ(rows[0][4], 0.0);
        EXPECT_DOUBLE_EQ(rows[1][4], 0.0);
    }
    {
        // Beat 2 rejected: the pairs 1-2 and 2-3 are gone; 0-1 (800) and 3-4 (800) stay... with
        // 4 at 3400 the second is 1000.
        std::vector<CECGClassifierData> five = {AvgBeat(0), AvgBeat(700), AvgBeat(1500, 0), AvgBeat(2400),
                                                AvgBeat(3400)};
        CECGClassifier c = AvgClassifier(five, {0, 5});
        const auto windows = AvgWindows(5, 10, [](int k) { return k == 2 ? 100.0f : 1.0f; });
        const CECGGroupAverager averager(c, windows, AvgRate(1000.0));
        const auto rows = averager.Calculate(AvgParams()).m_rows;
        EXPECT_DOUBLE_EQ(rows[0][3], 850.0);
        EXPECT_TRUE(std::isnan(rows[0][4])) << "no beat has two accepted predecessors";
        const ECGGroupAverage average = averager.AverageGroup(0, AvgParams());
        EXPECT_EQ(average.m_count, 4);
        EXPECT_EQ(average.m_average, std::deque<float>(10, 1.0f)) << "the rejected beat is not averaged";
    }
    {
        // Two blocks: the second block's indices restart; no pair crosses the change.
        std::vector<CECGClassifierData> two = {AvgBeat(1000), AvgBeat(1800), AvgBeat(2600),
                                               AvgBeat(300, 1, 1), AvgBeat(1100, 1, 1), AvgBeat(1900, 1, 1)};
        CECGClassifier c = AvgClassifier(two, {0, 3, 6});
        const auto rows =
            CECGGroupAverager(c, AvgWindows(6, 10, [](int) { return 0.0f; }), AvgRate(1000.0)).Calculate(AvgParams()).m_rows;
        EXPECT_DOUBLE_EQ(rows[0][3], 800.0);
        EXPECT_DOUBLE_EQ(rows[1][3], 800.0) << "2 intervals, none from 2600 to 300";
    }
}

namespace {

// Six beats 800 ms apart at 500 Hz cut with the "Human" window (R at sample 180 of 381), the
// first five a group, each a T wave of 0.3 mV 200 to 360 ms after R.
struct SixHumanBeats
{
    static constexpr double kRate = 500.0;
    static constexpr size_t kLength = 381;
    static constexpr long kR = 180;
    std::vector<double> params;
    CECGClassifier classifier;

    SixHumanBeats()
    {
        ECGSettings human;
        ApplyECGPreset(0, human);
        SaveECGSettings(human, params);
        std::vector<CECGClassifierData> beats;
        for (int k = 0; k < 6; ++k)
            beats.push_back(AvgBeat(1000 + 400 * k));
        classifier = AvgClassifier(beats, {0, 5, 6});
    }
    static double TWave(size_t i)
    {
        const double ms = (static_cast<double>(i) - kR) * 2.0;
        return ms > 200.0 && ms < 360.0 ? 0.15 * (1.0 - std::cos(2.0 * M_PI * (ms - 200.0) / 160.0)) : 0.0;
    }
    // Beat k's window: its T wave on `baseline(at)` (`at` the sample of the recording) plus
    // `extra(k, i)`.
    static std::vector<std::deque<float>> Windows(const std::function<double(long)>& baseline,
                                                  const std::function<double(int, size_t)>& extra = {})
    {
        std::vector<std::deque<float>> w;
        for (int k = 0; k < 6; ++k) {
            std::deque<float> window;
            for (size_t i = 0; i < kLength; ++i) {
                const long at = 1000 + 400 * k - kR + static_cast<long>(i);
                window.push_back(static_cast<float>(TWave(i) + baseline(at) + (extra ? extra(k, i) : 0.0)));
            }
            w.push_back(std::move(window));
        }
        return w;
    }
    ECGGroupAverage Average(const std::vector<std::deque<float>>& windows) const
    {
        return CECGGroupAverager(classifier, windows, AvgRate(kRate)).AverageGroup(0, params);
    }
};

double Drift(long at)
{
    return 0.5 * static_cast<double>(at) / SixHumanBeats::kRate; // 0.5 mV/s
}

} // namespace

TEST(ECGGroupAverager, TheTiltOfADriftingBaselineIsTakenOffTheAveragedBeat)
{
    // The six beats on a baseline rising at 0.5 mV/s; and the same beats under white noise on a
    // still baseline.
    const SixHumanBeats six;
    const size_t length = SixHumanBeats::kLength;
    {
        const ECGGroupAverage average = six.Average(SixHumanBeats::Windows(Drift));
        ASSERT_EQ(average.m_average.size(), length);
        // The beat as drawn, at the level the baseline had 90 ms before the R waves (the middle
        // beat's: 1000 + 800 - 45 samples): the drift moved it 0.38 mV across the window.
        const double level = 0.5 * (1000.0 + 800.0 - 45.0 - 0.5) / SixHumanBeats::kRate;
        for (size_t i = 0; i < length; ++i)
            ASSERT_NEAR(average.m_average[i], SixHumanBeats::TWave(i) + level, 2e-4) << "sample " << i;
    }
    {
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0.0, 0.02);
        std::vector<double> drawn(1000 + 400 * 6 + length);
        for (double& v : drawn)
            v = noise(rng);
        const auto still = SixHumanBeats::Windows([&drawn](long at) { return drawn[static_cast<size_t>(at)]; });
        const ECGGroupAverage average = six.Average(still);
        // Where the baseline did not move, the average is the beats' mean, untilted by the noise.
        double worst = 0.0;
        for (size_t i = 0; i < length; ++i) {
            double mean = 0.0;
            for (int k = 0; k < 5; ++k)
                mean += still[static_cast<size_t>(k)][i] / 5.0;
            worst = std::max(worst, std::abs(average.m_average[i] - mean));
        }
        EXPECT_LT(worst, 0.004) << "a fifth of the noise of the average";
    }
}

TEST(ECGGroupAverager, TheBeatsSpreadAboutTheirOwnBaselinesIsKeptForEachSample)
{
    // The six beats on a baseline rising at 0.5 mV/s, so that they lie up to 1.6 mV apart. Each
    // beat's own tilt is taken off: where every beat's baseline follows the drift, the beats do
    // not spread about their baselines. Where, past sample 300, beat k's baseline has moved off
    // the drift by 20 k uV (an electrode in motion), they spread there by the standard error of
    // those moves: their standard deviation, 31.6 uV, over the root of 5.
    const SixHumanBeats six;
    for (const double moved : {0.0, 0.02}) {
        const ECGGroupAverage average = six.Average(
            SixHumanBeats::Windows(Drift, [moved](int k, size_t i) { return i >= 300 ? moved * (k % 5) : 0.0; }));
        ASSERT_EQ(average.m_level_spread.size(), SixHumanBeats::kLength);
        const double spread = moved * std::sqrt(2.5) / std::sqrt(5.0);
        for (size_t i = 0; i < SixHumanBeats::kLength; ++i)
            ASSERT_NEAR(average.m_level_spread[i], i >= 300 ? spread : 0.0, 2e-4) << "sample " << i << ", moved " << moved;
    }
}

TEST(ECGGroupAverager, TheBeatsSpreadOverAPOnsetsToleranceIsTheirNoiseNotTheirBaselinesBend)
{
    // The six beats, each holding white noise of 0.02 mV on a baseline bending as a parabola (its
    // slope changing by 0.012 mV per 10 ms from one beat to the next). Each beat's tilt and bend
    // under it taken off, the five beats of the first group spread only by their noise: the step
    // over 10.2 ms (5 samples) of a mean over 5 samples has a variance of 2/5 of the noise's, and
    // its standard error over five beats is 0.02 * sqrt(0.4 / 5) = 0.00566 mV. (The T wave is the
    // same in every beat and does not spread them.)
    const SixHumanBeats six;
    const size_t length = SixHumanBeats::kLength;
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.02);
    const auto windows = SixHumanBeats::Windows([&](long at) {
        const double x = static_cast<double>(at - 2000);
        return 3e-6 * x * x + noise(rng);
    });
    const ECGGroupAverage average = six.Average(windows);
    ASSERT_EQ(average.m_onset_spread.size(), length);
    const auto rms = [&](const std::function<double(size_t)>& value) {
        double squares = 0.0;
        for (size_t i = 10; i < length - 2; ++i)
            squares += value(i) * value(i);
        return std::sqrt(squares / static_cast<double>(length - 12));
    };
    EXPECT_NEAR(rms([&](size_t i) { return average.m_onset_spread[i]; }), 0.02 * std::sqrt(0.4 / 5.0), 0.0006);
    // The bend would spread the beats' steps far more had it stayed in them.
    const double untilted = rms([&](size_t i) {
        const auto mean5 = [&](int k, size_t at) {
            double sum = 0.0;
            for (size_t j = at - 2; j <= at + 2; ++j)
                sum += windows[static_cast<size_t>(k)][j];
            return sum / 5.0;
        };
        double sum = 0.0, squares = 0.0;
        for (int k = 0; k < 5; ++k) {
            const double step = mean5(k, i) - mean5(k, i - 5);
            sum += step;
            squares += step * step;
        }
        return std::sqrt((squares - sum * sum / 5.0) / 4.0 / 5.0);
    });
    EXPECT_GT(untilted, 1.5 * 0.02 * std::sqrt(0.4 / 5.0));
}

TEST(ECGGroupAverager, EachSampleIsAveragedOverTheBeatsWhoseNextBeatHasNotBegun)
{
    // 1000 samples/s, pre-P 20 ms and longest P-R 100 ms: a beat's window begins 120 samples
    // before its R, and its next beat begins one R-R after its R less 100 ms, i.e. R-R + 20
    // samples after the window's start. Three beats of 1, 2 and 3 over a 700-sample window, their next R
    // 300 ms, 500 ms and 2 s later (the third's next beat lies past the window).
    std::vector<CECGClassifierData> beats = {AvgBeat(1000), AvgBeat(1300), AvgBeat(1800)};
    beats[0].m_rr_interval = 0.3;
    beats[1].m_rr_interval = 0.5;
    beats[2].m_rr_interval = 2.0;
    CECGClassifier c = AvgClassifier(beats, {0, 3});
    // The beats stand at one level up to R (the baseline stretch before the QRS, so no tilt is
    // taken off) and at 1, 2 and 3 after it.
    auto windows = AvgWindows(3, 700, [](int k) { return static_cast<float>(k + 1); });
    for (auto& w : windows)
        std::fill(w.begin(), w.begin() + 120, 0.0f);
    const CECGGroupAverager averager(c, windows, AvgRate(1000.0));
    const ECGGroupAverage average = averager.AverageGroup(0, AvgParams());
    ASSERT_EQ(average.m_average.size(), 700u);
    ASSERT_EQ(average.m_counts.size(), 700u);
    struct Stretch
    {
        size_t from, to;
        float mean;
        int count;
    };
    // Past the second beat's next onset only the third reaches: one beat of three is no average
    // of them, and those samples hold the window as cut over all three, as a sample no beat
    // reaches does.
    for (const Stretch& s : {Stretch{0, 120, 0.0f, 3}, Stretch{120, 320, 2.0f, 3}, Stretch{320, 520, 2.5f, 2},
                              Stretch{520, 700, 2.0f, 0}})
        for (size_t i = s.from; i < s.to; ++i) {
            ASSERT_FLOAT_EQ(average.m_average[i], s.mean) << i;
            ASSERT_EQ(average.m_counts[i], s.count) << i;
        }
    // The points are sought before the first beat's next onset; the last beat reaches the end.
    EXPECT_EQ(average.m_end.m_end, 320);
    EXPECT_TRUE(average.m_end.m_next_beat);
    EXPECT_EQ(average.m_last_end.m_end, 700);
    EXPECT_FALSE(average.m_last_end.m_next_beat);
    // A group of one beat is that beat, its own up to its next onset (R-R 0.3 s: 320 samples).
    CECGClassifier one = AvgClassifier(beats, {0, 1, 3});
    const ECGGroupAverage single = CECGGroupAverager(one, windows, AvgRate(1000.0)).AverageGroup(0, AvgParams());
    ASSERT_EQ(single.m_counts.size(), 700u);
    EXPECT_FLOAT_EQ(single.m_average[300], 1.0f);
    EXPECT_EQ(single.m_counts[300], 1);
    EXPECT_FLOAT_EQ(single.m_average[650], 1.0f);
    EXPECT_EQ(single.m_counts[650], 0);
    // Without the settings every beat is averaged over its whole window.
    std::deque<float> whole(700, 2.0f);
    std::fill(whole.begin(), whole.begin() + 120, 0.0f);
    EXPECT_EQ(averager.AverageGroup(0).m_average, whole);
}

TEST(ECGGroupAverager, DeltaRRIsTheMeanChangeOfSuccessiveIntervals)
{
    // Intervals 800, 900, 1000, 900: changes +100, +100, -100 → mean 33.3 ms.
    const std::vector<CECGClassifierData> beats = {AvgBeat(0), AvgBeat(800), AvgBeat(1700), AvgBeat(2700),
                                                   AvgBeat(3600)};
    CECGClassifier c = AvgClassifier(beats, {0, 5});
    const auto rows =
        CECGGroupAverager(c, AvgWindows(5, 10, [](int) { return 0.0f; }), AvgRate(1000.0)).Calculate(AvgParams()).m_rows;
    EXPECT_NEAR(rows[0][4], 100.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(rows[0][3], 900.0);
}

TEST(ECGGroupAverager, BlockRatesTurnSamplesIntoTimeForEachGroup)
{
    // A 500 samples/s block beside a 1000 samples/s one: 400 samples there are 800 ms.
    const std::vector<CECGClassifierData> beats = {AvgBeat(1000), AvgBeat(1800), AvgBeat(2600),
                                                   AvgBeat(500, 1, 1), AvgBeat(900, 1, 1), AvgBeat(1300, 1, 1)};
    CECGClassifier c = AvgClassifier(beats, {0, 3, 6});
    auto windows = AvgWindows(3, 322, [](int) { return 0.0f; });
    for (int k = 0; k < 3; ++k)
        windows.emplace_back(162, 0.0f);
    const CECGGroupAverager averager(c, windows, [](int block) { return block == 1 ? 500.0 : 1000.0; });
    const auto result = averager.Calculate(AvgParams());
    EXPECT_DOUBLE_EQ(result.m_rows[0][3], 800.0);
    EXPECT_DOUBLE_EQ(result.m_rows[1][3], 800.0);
    EXPECT_DOUBLE_EQ(result.m_rows[1][1], 1.0) << "500 / 500 s";
    EXPECT_EQ(result.m_rates, (std::vector<double>{1000.0, 500.0}));
    EXPECT_EQ(averager.AverageGroup(1, AvgParams()).m_average.size(), 162u);
    EXPECT_EQ(result.m_last_average.size(), 162u);

    // Alone, the 500 samples/s block gives the same ms values.
    CECGClassifier alone = AvgClassifier({AvgBeat(500), AvgBeat(900), AvgBeat(1300)}, {0, 3});
    const auto alone_rows = CECGGroupAverager(alone, std::vector<std::deque<float>>(3, std::deque<float>(162, 0.0f)),
                                              AvgRate(500.0))
                                .Calculate(AvgParams())
                                .m_rows;
    EXPECT_DOUBLE_EQ(alone_rows[0][3], result.m_rows[1][3]);
}

TEST(ECGGroupAverager, BeatsWithoutWindowsUnickedGroupsAndSingleBeats)
{
    // Beat 1 has no window (too near an end): it is averaged nowhere but keeps its R-R pairs.
    std::vector<CECGClassifierData> beats = {AvgBeat(0), AvgBeat(800), AvgBeat(1600), AvgBeat(2400, 0),
                                             AvgBeat(3200, -2), AvgBeat(4000)};
    CECGClassifier c = AvgClassifier(beats, {0, 3, 5, 6});
    auto windows = AvgWindows(6, 322, [](int k) { return static_cast<float>(k); });
    windows[1].clear();
    const CECGGroupAverager averager(c, windows, AvgRate(1000.0));
    const ECGGroupAverage first = averager.AverageGroup(0, AvgParams());
    EXPECT_EQ(first.m_count, 2);
    EXPECT_EQ(first.m_average, std::deque<float>(322, 1.0f)) << "(0 + 2) / 2";
    const auto rows = averager.Calculate(AvgParams()).m_rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0][3], 800.0);
    // Group 1: both beats unticked; its time stays, its wave values are missing, not divided by 0.
    EXPECT_EQ(averager.AverageGroup(1, AvgParams()).m_count, 0);
    EXPECT_TRUE(averager.AverageGroup(1, AvgParams()).m_average.empty());
    EXPECT_DOUBLE_EQ(rows[1][1], 2.4);
    EXPECT_TRUE(std::isnan(rows[1][3]));
    for (int e : {5, 7, 8, 14, 16, 26, 31, 36, 37})
        EXPECT_TRUE(std::isnan(rows[1][static_cast<size_t>(e)])) << e;
    // Group 2: one beat after a rejected one: no interval, no rate, no QTc (its flat average shows
    // no T wave either); its average is the beat.
    for (int e : {2, 3, 4, 8})
        EXPECT_TRUE(std::isnan(rows[2][static_cast<size_t>(e)])) << e;
    EXPECT_EQ(averager.AverageGroup(2, AvgParams()).m_average, std::deque<float>(322, 5.0f));
}

TEST(ECGGroupAverager, TemplateWavePointsTPAndQTc)
{
    // Averaged beats of a template of straight-sided waves on a zero line, windows of
    // (20 + 200 + 400) ms + 2 at 1000 samples/s with R at 220, plus alternating noise that the
    // average of an even count cancels.
    std::vector<double> p = AvgParams();
    p[6] = 20;
    p[7] = 200;
    p[8] = 400;
    p[19] = 2;  // level zero
    p[20] = 10; // P begin, % of P
    p[22] = 10; // P end
    p[24] = 0;  // Q begin, % of R
    p[26] = 0;  // S end
    p[28] = 10; // T begin, % of T
    p[30] = 10; // T end
    auto wave = [](int i, int from, int peak, int to, double height) {
        if (i <= from || i >= to)
            return 0.0;
        return i <= peak ? height * (i - from) / (peak - from) : height * (to - i) / (to - peak);
    };
    std::deque<float> shape;
    for (int i = 0; i < 622; ++i)
        shape.push_back(static_cast<float>(wave(i, 40, 60, 80, 0.15) + wave(i, 190, 195, 200, -0.1) +
                                           wave(i, 200, 220, 240, 1.0) + wave(i, 240, 245, 250, -0.15) +
                                           wave(i, 470, 520, 570, 0.3)));
    std::vector<std::deque<float>> windows;
    std::vector<CECGClassifierData> beats;
    for (int k = 0; k < 12; ++k) {
        std::deque<float> w = shape;
        for (size_t i = 0; i < w.size(); ++i)
            w[i] += (k % 2 ? 0.004f : -0.004f) * ((i % 3) == 0 ? 1.0f : -1.0f);
        windows.push_back(w);
        beats.push_back(AvgBeat(1000 + 800 * k));
    }
    const CECGClassifier one = AvgClassifier(beats, {0, 12});
    const auto rows = CECGGroupAverager(one, windows, AvgRate(1000.0)).Calculate(p).m_rows;
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<double>& row = rows[0];
    const std::pair<int, double> points[] = {{26, 42}, {27, 60}, {28, 78}, {29, 190}, {30, 195}, {31, 220},
                                             {32, 245}, {33, 250}, {34, 475}, {35, 520}, {36, 565}};
    for (const auto& [entry, at] : points)
        EXPECT_NEAR(row[static_cast<size_t>(entry)], at, 2.0) << "entry " << entry;
    EXPECT_NEAR(row[5], 148.0, 2.0) << "PR";
    EXPECT_NEAR(row[6], 60.0, 2.0) << "QRS";
    EXPECT_NEAR(row[7], 375.0, 2.0) << "QT";
    EXPECT_NEAR(row[16], 1.0, 0.01) << "R amplitude";
    EXPECT_TRUE(std::isnan(row[13])) << "a single group has no TP duration";
    EXPECT_NEAR(row[19], 0.0, 0.01) << "ST height 50 ms after S, on the zero line";

    // Te moved back by 20 samples: QT and T duration follow, the points of the others stay.
    std::vector<double> moved = row;
    moved[36] -= 20.0;
    ECGRemeasure(CECGGroupAverager(one, windows, AvgRate(1000.0)).AverageGroup(0, p).m_average, moved, 1000.0, p);
    EXPECT_NEAR(moved[7], row[7] - 20.0, 1e-9);
    EXPECT_NEAR(moved[11], row[11] - 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(moved[6], row[6]);
    // An ST point past the window has no ST height (not the -1 an amplitude column would show).
    std::vector<double> far = p;
    far[9] = 1000.0;
    const auto far_rows = CECGGroupAverager(one, windows, AvgRate(1000.0)).Calculate(far).m_rows;
    EXPECT_TRUE(std::isnan(far_rows[0][19]));

    // QTc by the four formulas with R-R 800 ms (75 bpm).
    const double qt = row[7];
    const double expected[4] = {qt / std::sqrt(0.8), qt / std::cbrt(0.8), qt + 154.0 * 0.2, qt + 1.75 * 15.0};
    for (int formula = 0; formula < 4; ++formula) {
        p[10] = formula;
        const auto r = CECGGroupAverager(one, windows, AvgRate(1000.0)).Calculate(p).m_rows;
        EXPECT_NEAR(r[0][8], expected[formula], 1e-6) << formula;
    }

    // Three groups: TP in the first two rows, none in the last.
    const CECGClassifier three = AvgClassifier(beats, {0, 4, 8, 12});
    const auto r3 = CECGGroupAverager(three, windows, AvgRate(1000.0)).Calculate(p).m_rows;
    ASSERT_EQ(r3.size(), 3u);
    // R-R 800 less (R - Pb) of the next and (Te - R) of this: 800 - (178 + 345).
    EXPECT_NEAR(r3[0][13], 800.0 - ((r3[1][31] - r3[1][26]) + (r3[0][36] - r3[0][31])), 1e-9);
    EXPECT_NEAR(r3[0][13], 277.0, 4.0);
    EXPECT_NEAR(r3[1][13], 277.0, 4.0);
    EXPECT_TRUE(std::isnan(r3[2][13])) << "the last row has no next P begin";
}

TEST(ECGGroupAverager, TPDurationUsesEachRowsRate)
{
    std::vector<std::vector<double>> rows(2, std::vector<double>(kECGRowSize, 0.0));
    rows[0][3] = 800;
    rows[0][31] = 120;
    rows[0][36] = 420; // 300 samples at 1000/s: 300 ms
    rows[1][3] = 600;
    rows[1][26] = 20;
    rows[1][31] = 60; // 40 samples at 500/s: 80 ms
    CECGGroupAverager::CalculateTPInterval(rows, {1000.0, 500.0});
    EXPECT_DOUBLE_EQ(rows[0][13], 700.0 - 380.0);
    EXPECT_TRUE(std::isnan(rows[1][13]));

    // No value beside a group without an R-R pair, without a T end, or where the T wave runs
    // past the next P begin; never a negative duration.
    struct Case
    {
        const char* name;
        double rr0, rr1, te0;
    };
    const Case empty[] = {{"earlier group without R-R", 0.0, 600.0, 420.0},
                          {"later group without R-R", 800.0, 0.0, 420.0},
                          {"T outlasting its window", 800.0, 600.0, std::nan("")},
                          {"T end past the next P begin", 800.0, 600.0, 760.0}};
    for (const Case& c : empty) {
        std::vector<std::vector<double>> r = rows;
        r[0][3] = c.rr0;
        r[1][3] = c.rr1;
        r[0][36] = c.te0;
        CECGGroupAverager::CalculateTPInterval(r, {1000.0, 500.0});
        EXPECT_TRUE(std::isnan(r[0][13])) << c.name << ": " << r[0][13];
    }
}

TEST(ECGGraphArithmetic, ShownWindowLabelsMarkersPercentsAndExport)
{
    // X range -0.12 .. 0.202 s is the whole window of pre-P 20, P-R 100, R-T 200 ms.
    ECGShownWindow all = ECGShownWindowOf(1.0, -1.0, 0.202, -0.12, 1000.0);
    EXPECT_DOUBLE_EQ(all.m_x_max, 0.202);
    EXPECT_DOUBLE_EQ(all.m_x_min, -0.12);
    EXPECT_EQ(all.m_start, 0);
    EXPECT_EQ(all.m_end, 321);
    const ECGShownWindow part = ECGShownWindowOf(0.1, -0.05, 0.202, -0.12, 1000.0);
    EXPECT_NEAR(part.m_start, 70, 1) << "truncated";
    EXPECT_NEAR(part.m_end, 219, 1);

    // Label heights: sample height plus offset, clamped; outside the beat the previous height.
    const std::deque<float> average = {0.0f, 0.5f, 1.0f, 0.25f};
    const std::vector<float> heights =
        ECGMarkerLabelHeights({-5.0f, 1.0f, 2.0f, 40.0f, 3.0f}, 0, average, 1.0, 0.0);
    ASSERT_EQ(heights.size(), 5u);
    EXPECT_FLOAT_EQ(heights[0], 0.0f) << "before the beat: 0 for the first";
    EXPECT_FLOAT_EQ(heights[1], 0.51f);
    EXPECT_FLOAT_EQ(heights[2], 0.95f);
    EXPECT_FLOAT_EQ(heights[3], 0.95f) << "past the beat: the previous height";
    EXPECT_FLOAT_EQ(heights[4], 0.26f);

    // Markers dragged before or past the shown part are held inside it; Q and S stay.
    std::vector<double> row(kECGRowSize, 7.0);
    const std::vector<float> held = ECGApplyMarkers(row, {-3, 1, 2, 3, 4, 5, 6, 7, 500}, 10, 100);
    EXPECT_FLOAT_EQ(held.front(), 0.0f);
    EXPECT_FLOAT_EQ(held.back(), 99.0f);
    EXPECT_DOUBLE_EQ(row[26], 10.0);
    EXPECT_DOUBLE_EQ(row[36], 109.0);
    EXPECT_DOUBLE_EQ(row[31], 14.0);
    EXPECT_DOUBLE_EQ(row[30], 7.0);
    EXPECT_DOUBLE_EQ(row[32], 7.0);
    // A T end without a value stays without while its marker waits at the last shown sample,
    // and takes the place the user drags it to.
    row[36] = std::nan("");
    ECGApplyMarkers(row, {0, 1, 2, 3, 4, 5, 6, 7, 99}, 10, 100);
    EXPECT_TRUE(std::isnan(row[36]));
    ECGApplyMarkers(row, {0, 1, 2, 3, 4, 5, 6, 7, 50}, 10, 100);
    EXPECT_DOUBLE_EQ(row[36], 60.0);

    // Percentages from the points; a zero amplitude leaves its two values out.
    std::vector<double> points(kECGRowSize, 0.0);
    const std::deque<float> beat = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    points[37] = 0.1;
    points[14] = 0.2; // P
    points[16] = 0.0; // R
    points[18] = 0.4; // T
    points[26] = 1;
    points[28] = -4; // taken as 0
    points[29] = 2;
    points[33] = 3;
    points[34] = 4;
    points[36] = 50; // held at the last sample
    const ECGBoundaryPercents pc = ECGBoundaryPercentsOf(points, beat);
    EXPECT_NEAR(pc.m_value[0], 50.0, 1e-5);
    EXPECT_NEAR(pc.m_value[1], 0.0, 1e-5);
    EXPECT_FALSE(pc.m_valid[2]);
    EXPECT_FALSE(pc.m_valid[3]);
    EXPECT_NEAR(pc.m_value[4], 100.0, 1e-5);
    EXPECT_NEAR(pc.m_value[5], 150.0, 1e-5);
    EXPECT_TRUE(pc.m_valid[0] && pc.m_valid[1] && pc.m_valid[4] && pc.m_valid[5]);

    // The export: title and one "%f" line per sample, in the C locale.
    testsupport::CommaLocale comma;
    EXPECT_EQ(ECGAverageExportText({1.5f, -0.25f}), wxT("Average ECG Cycle Data\n1.500000\n-0.250000\n"));
    const wxString text = ECGAverageExportText(std::deque<float>(322, 0.0f));
    EXPECT_EQ(text.Freq('\n'), 323u);
}

TEST(ECGArtifactGeometry, AxesRectangleCornersAndHits)
{
    CECGClassifierData low;
    low.m_rr_interval = 0.5; // 120 bpm
    low.m_r_amplitude = 1.0;
    CECGClassifierData high;
    high.m_rr_interval = 1.0; // 60 bpm
    high.m_r_amplitude = 2.0;

    // "Plot": the data range with a tenth of its span on each side.
    ECGArtifactAxis x;
    CECGArtifactGeometry::UpdateAxis(x, low, high, ECG_ARTIFACT_RATE, true);
    EXPECT_DOUBLE_EQ(x.m_data_low, 60.0);
    EXPECT_DOUBLE_EQ(x.m_data_high, 120.0);
    EXPECT_DOUBLE_EQ(x.m_min, 54.0);
    EXPECT_DOUBLE_EQ(x.m_max, 126.0);
    ECGArtifactAxis y;
    CECGArtifactGeometry::UpdateAxis(y, low, high, ECG_ARTIFACT_R_AMPLITUDE, true);
    EXPECT_NEAR(y.m_min, 0.9, 1e-6);
    EXPECT_NEAR(y.m_max, 2.1, 1e-6);
    // A wider manual range is cut back; a narrower one stays.
    ECGArtifactAxis manual = x;
    manual.m_max = 500.0;
    manual.m_min = 100.0;
    CECGArtifactGeometry::UpdateAxis(manual, low, high, ECG_ARTIFACT_RATE, false);
    EXPECT_DOUBLE_EQ(manual.m_max, 126.0);
    EXPECT_DOUBLE_EQ(manual.m_min, 100.0);

    // Limits outside the data are drawn on its edge.
    std::vector<double> params(33, 0.0);
    params[3] = 10;   // rate limits
    params[4] = 90;
    params[11] = 1.5; // R amplitude limits
    params[12] = 50;
    const std::vector<CRealPoint> rect =
        CECGArtifactGeometry::Rectangle(params, ECG_ARTIFACT_RATE, ECG_ARTIFACT_R_AMPLITUDE, x, y);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0].x, 2.0 * (60.0 - 54.0) / 72.0 - 1.0, 1e-9);
    EXPECT_NEAR(rect[1].x, 2.0 * (90.0 - 54.0) / 72.0 - 1.0, 1e-9);
    EXPECT_NEAR(rect[0].y, 2.0 * (1.5 - 0.9) / 1.2 - 1.0, 1e-6);
    EXPECT_NEAR(rect[2].y, 2.0 * (2.0 - 0.9) / 1.2 - 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(rect[3].x, rect[0].x);
    EXPECT_DOUBLE_EQ(rect[3].y, rect[2].y);

    // Each corner gives its limit: 0 X lower, 1 Y lower, 2 X upper, 3 Y upper.
    std::vector<CRealPoint> moved = rect;
    moved[0].x = CECGArtifactGeometry::ToGraph(72.6, x);
    moved[1].y = CECGArtifactGeometry::ToGraph(1.2, y);
    moved[2].x = CECGArtifactGeometry::ToGraph(110.0, x);
    moved[3].y = CECGArtifactGeometry::ToGraph(1.9, y);
    const struct
    {
        int corner;
        int param;
        double value;
    } cases[] = {{0, 3, 72.6}, {1, 11, 1.2}, {2, 4, 110.0}, {3, 12, 1.9}};
    for (const auto& c : cases) {
        const auto limit = CECGArtifactGeometry::CornerLimit(moved, c.corner, ECG_ARTIFACT_RATE,
                                                             ECG_ARTIFACT_R_AMPLITUDE, x, y);
        EXPECT_EQ(limit.m_param, c.param) << c.corner;
        EXPECT_NEAR(limit.m_value, c.value, 1e-9) << c.corner;
    }
    EXPECT_EQ(CECGArtifactGeometry::CornerLimit(moved, -1, 0, 1, x, y).m_param, -1);
    EXPECT_EQ(CECGArtifactGeometry::CornerLimit(moved, 4, 0, 1, x, y).m_param, -1);

    // A double click within 1 % of a point finds it; the first such beat wins; elsewhere none.
    std::vector<CECGClassifierData> beats(3);
    beats[0].m_rr_interval = 0.75; // 80 bpm
    beats[0].m_r_amplitude = 1.5;
    beats[1].m_rr_interval = 0.6; // 100 bpm
    beats[1].m_r_amplitude = 1.2;
    beats[2] = beats[1];
    const float at_x = static_cast<float>(CECGArtifactGeometry::ToGraph(100.5, x));
    const float at_y = static_cast<float>(CECGArtifactGeometry::ToGraph(1.21, y));
    EXPECT_EQ(CECGArtifactGeometry::HitBeat(beats, 3, ECG_ARTIFACT_RATE, ECG_ARTIFACT_R_AMPLITUDE, x, y, at_x, at_y), 1);
    const float off_x = static_cast<float>(CECGArtifactGeometry::ToGraph(101.0, x)); // 1.39 % away
    EXPECT_EQ(CECGArtifactGeometry::HitBeat(beats, 3, ECG_ARTIFACT_RATE, ECG_ARTIFACT_R_AMPLITUDE, x, y, off_x, at_y), -1);
    EXPECT_EQ(CECGArtifactGeometry::HitBeat(beats, 3, ECG_ARTIFACT_RATE, ECG_ARTIFACT_R_AMPLITUDE, x, y, -1.0f, -1.0f), -1);
}

TEST(ECGGroupAverager, Record100WavePointsWithinPhysiologicalBounds)
{
    // Lead MLII, the first five minutes, the "Human" preset and 0 % wave-boundary thresholds.
    const std::vector<float> lead = testsupport::Record100Lead(300);
    ASSERT_EQ(lead.size(), 300u * 360u) << "record 100 is not in " << testsupport::PhysioNetDir();
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(lead.size()),
                               {[&](int i) { return lead[static_cast<size_t>(i)]; }}, 360.0);
    const std::deque<float> shown(lead.begin(), lead.end());
    ASSERT_EQ(ECGPresetNames()[0], wxT("Human"));
    // The T wave (a dip below the level after a depressed ST segment, then a low U wave) ends
    // within the preset's R-T window of 400 ms, and where it does whether the window holds the U
    // wave (500 ms) or not.
    for (int max_rt : {400, 500}) {
        ECGSettings human;
        ASSERT_TRUE(ApplyECGPreset(0, human));
        human.m_max_rt = max_rt;
        std::vector<double> params;
        std::vector<std::deque<float>> windows;
        const std::vector<CECGClassifierData> cycles =
            ecgtest::DetectWholeFile(data, shown, 360.0f, &windows, &params, human);
        CECGClassifier c;
        c.SetBeats(cycles);
        c.Classify(params);
        c.SortIntoGroups(params, 0, AvgRate(360.0));
        ASSERT_GE(c.GroupCount(), 70) << max_rt;
        const auto rows = CECGGroupAverager(c, windows, AvgRate(360.0)).Calculate(params).m_rows;
        const double last = std::floor((params[6] + params[7] + params[8]) * 0.36 + 2.0) - 1.0;
        int ends = 0;
        for (size_t g = 0; g < rows.size(); ++g) {
            const std::vector<double>& row = rows[g];
            // (The QRS from its slopes: 53 to 64 ms on this lead, test_ECGWavePoints.)
            EXPECT_GE(row[6], 50.0) << "QRS, group " << g << ", R-T " << max_rt;
            EXPECT_LE(row[6], 120.0) << "QRS, group " << g << ", R-T " << max_rt;
            EXPECT_GE(row[5], 120.0) << "PR, group " << g << ", R-T " << max_rt;
            EXPECT_LE(row[5], 220.0) << "PR, group " << g << ", R-T " << max_rt;
            // A T end is where the T wave is back at the level, never the window's last sample;
            // the QT corrected for the rate (Bazett) lies in the normal adult range of 350 to
            // 450 ms (a sinus rhythm of 75 bpm).
            if (std::isnan(row[36])) {
                EXPECT_TRUE(std::isnan(row[7])) << "QT without a T end, group " << g;
                continue;
            }
            ++ends;
            EXPECT_LT(row[36], last) << "group " << g << ", R-T " << max_rt;
            EXPECT_NEAR(row[8], row[7] / std::sqrt(row[3] / 1000.0), 1e-9) << "group " << g;
            EXPECT_GE(row[8], 350.0) << "QTc, group " << g << ", R-T " << max_rt;
            EXPECT_LE(row[8], 450.0) << "QTc, group " << g << ", R-T " << max_rt;
        }
        // (A group holding a premature beat may end its window before the T wave has.)
        EXPECT_GE(ends, static_cast<int>(rows.size()) - 2) << max_rt;
    }
}

TEST(ECGGroupAverager, AtAFastRateEveryWaveOfABeatEndsWhereTheNextBeginsAndThePWaveFollowsThePreviousT)
{
    // 127 bpm (R-R 474 ms) at 1000 samples/s, the "Human" preset (pre-P 120 ms, longest P-R
    // 240 ms, R-T 400 ms) with the isoelectric line at the signal's baseline of 0. The preset's
    // P-R window reaches back into the previous beat's T wave, higher than this P wave; the next
    // beat begins with its P wave, one R-R after this one's.
    struct Case
    {
        const char* name;
        ecgtest::KnownWaves waves;
        int max_pr;
        double t_end_within; // ms
    };
    const Case cases[] = {
        // The next P wave begins 284 ms after R, before this T wave has ended (290 ms): the T
        // wave ends where it runs into the next P wave.
        {"T running into the next P wave", {474, 190, 290}, 240, 8.0},
        {"T ending 285 ms after R, the preset's P-R", {474, 150, 285}, 240, 2.0},
        {"T ending 285 ms after R, a P-R window of 160 ms", {474, 150, 285}, 160, 2.0},
    };
    for (const Case& c : cases) {
        const std::deque<float> ecg = ecgtest::KnownWavesEcg(500 + 30 * 474 + 600, 500, c.waves);
        CDataModule data;
        signaltest::AddSignalBlock(data, 0, static_cast<int>(ecg.size()),
                                   {[&](int i) { return ecg[static_cast<size_t>(i)]; }}, 1000.0);
        ECGSettings human;
        ASSERT_TRUE(ApplyECGPreset(0, human));
        human.m_isoelectric = 2; // "Zero"
        human.m_max_pr = c.max_pr;
        std::vector<double> params;
        std::vector<std::deque<float>> windows;
        const std::vector<CECGClassifierData> cycles =
            ecgtest::DetectWholeFile(data, ecg, 1000.0f, &windows, &params, human);
        CECGClassifier classifier;
        classifier.SetBeats(cycles);
        classifier.Classify(params);
        classifier.SortIntoGroups(params, 0, AvgRate(1000.0));
        ASSERT_GE(classifier.GroupCount(), 5) << c.name;
        const CECGGroupAverager::Result result =
            CECGGroupAverager(classifier, windows, AvgRate(1000.0)).Calculate(params);
        const double r = 120.0 + c.max_pr;
        const double next = r + c.waves.rr - c.waves.p_begin;
        for (size_t g = 0; g < result.m_rows.size(); ++g) {
            const std::vector<double>& row = result.m_rows[g];
            ASSERT_DOUBLE_EQ(row[31], r) << c.name;
            for (size_t e = 26; e <= 36; ++e) {
                ASSERT_TRUE(std::isfinite(row[e])) << c.name << ", group " << g << ", entry " << e;
                EXPECT_LE(row[e], next) << c.name << ", group " << g << ", entry " << e;
            }
            EXPECT_NEAR(row[3], 474.0, 1e-6) << c.name;
            EXPECT_NEAR(row[6], ecgtest::KnownWaves::s_end - ecgtest::KnownWaves::q_begin, 2.0) << "QRS, " << c.name;
            EXPECT_NEAR(row[5], static_cast<double>(c.waves.PR()), 2.0) << "PR, " << c.name;
            EXPECT_NEAR(row[12], 80.0, 2.0) << "P duration, " << c.name;
            EXPECT_NEAR(row[36] - r, static_cast<double>(c.waves.t_end), c.t_end_within) << c.name;
            EXPECT_NEAR(row[7], static_cast<double>(c.waves.QT()), c.t_end_within + 1.0) << "QT, " << c.name;
            EXPECT_NEAR(row[8], row[7] / std::sqrt(0.474), 1e-6) << "QTc, " << c.name;
        }
        EXPECT_EQ(result.m_no_t_end_window, 0) << c.name;
        EXPECT_EQ(result.m_no_t_end_next_beat, 0) << c.name;
        EXPECT_EQ(ECGCalculationStatus(result, params), wxT("Done: Calculating Groups")) << c.name;
    }
}

TEST(ECGGroupAverager, Record100MeanRateMatchesTheAnnotatedBeats)
{
    // The whole record (30 min 5.6 s) and its reference beats.
    const std::vector<float> lead = testsupport::Record100Lead(1806);
    const std::vector<long> truth =
        testsupport::ReadMitBeatAnnotations(testsupport::PhysioNetDir() + "/100.atr");
    ASSERT_EQ(lead.size(), 650000u) << "record 100 is not in " << testsupport::PhysioNetDir();
    ASSERT_EQ(truth.size(), 2273u);
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(lead.size()),
                               {[&](int i) { return lead[static_cast<size_t>(i)]; }}, 360.0);
    // "Complete File" with the default settings; the thresholds from the opening ten seconds.
    const std::deque<float> opening(lead.begin(), lead.begin() + 3600);
    std::vector<double> params;
    std::vector<std::deque<float>> windows;
    const std::vector<CECGClassifierData> cycles = ecgtest::DetectWholeFile(data, opening, 360.0f, &windows, &params);
    CECGClassifier c;
    c.SetBeats(cycles);
    c.Classify(params);
    c.SortIntoGroups(params, 0, AvgRate(360.0));
    ASSERT_GT(c.GroupCount(), 300);
    const auto rows = CECGGroupAverager(c, windows, AvgRate(360.0)).Calculate(params).m_rows;
    double sum = 0.0;
    int n = 0;
    for (const auto& row : rows)
        if (row[2] > 0.0) {
            sum += row[2];
            ++n;
        }
    ASSERT_GT(n, 300);
    const double annotated = 60.0 * 360.0 * static_cast<double>(truth.size() - 1) / (truth.back() - truth.front());
    EXPECT_NEAR(sum / n, annotated, 1.0);
}

TEST(ECGGroupAverager, IntervalsNoHeartHasAreEmptyCells)
{
    // The presets' species: a typical QRS width of 80 ms ("Human": QRS and T under 40 ms, QT
    // under 200 ms) and 10 ms ("Mouse": 5 and 25 ms). The dialog's opening values (35 ms, 10 to
    // 1000 bpm) are no species: a row at 75 bpm is judged as the narrowest heart beating at that
    // rate (40 ms: QRS under 20 ms, QT under 100 ms), never as 35 ms would have it.
    struct Case
    {
        const char* name;
        double width;
        double pr, qrs, qt, t, p;
        bool pr_kept, qrs_kept, qt_kept, t_kept;
    };
    const Case cases[] = {
        {"human, measured", 80, 160, 90, 400, 160, 100, true, true, true, true},
        {"human, a wrapped QRS", 80, 16, 6, 42, 5.6, 60, false, false, false, false},
        // A QT no heart has ends on no T wave: the T duration goes with it (and is not counted
        // apart).
        {"human, QT within its QRS", 80, 160, 250, 240, 160, 100, true, true, false, false},
        {"human, at the limits", 80, 100, 40, 200, 40, 100, true, true, true, true},
        {"mouse, measured", 10, 40, 12, 45, 20, 15, true, true, true, true},
        {"mouse, a QRS of 4 ms", 10, 40, 4, 45, 20, 15, true, false, true, true},
        // A P wave of 8 ms is a ripple: no P wave, so no PR either.
        {"human, a ripple for a P wave", 80, 60, 90, 400, 160, 8, false, true, true, true},
    };
    for (const Case& c : cases) {
        // The species is the preset the settings hold: its rate limits and typical width.
        std::vector<double> p = AvgParams();
        p[5] = c.width;
        p[3] = c.width == 80 ? 10.0 : 100.0;
        p[4] = c.width == 80 ? 200.0 : 1000.0;
        std::vector<double> row(kECGRowSize, 0.0);
        row[5] = c.pr;
        row[6] = c.qrs;
        row[7] = c.qt;
        row[8] = c.qt / std::sqrt(0.8);
        row[11] = c.t;
        row[12] = c.p;
        const ECGImpossibleIntervals n = ECGClearImpossibleIntervals(row, p);
        EXPECT_EQ(std::isfinite(row[5]), c.pr_kept) << c.name;
        EXPECT_EQ(std::isfinite(row[6]), c.qrs_kept) << c.name;
        EXPECT_EQ(std::isfinite(row[7]), c.qt_kept) << c.name;
        EXPECT_EQ(std::isfinite(row[8]), c.qt_kept) << c.name << ": QTc of the QT";
        EXPECT_EQ(std::isfinite(row[11]), c.t_kept) << c.name;
        const bool ripple = c.p < 0.5 * c.width;
        EXPECT_EQ(n.m_pr + n.m_qrs + n.m_qt + n.m_t,
                  !c.qrs_kept + !c.qt_kept + (!c.t_kept && c.qt_kept) + (!c.pr_kept && !ripple))
            << c.name;
        EXPECT_EQ(n.m_p, ripple ? 1 : 0) << c.name;
        EXPECT_EQ(std::isfinite(row[12]), !ripple) << c.name << ": the P duration";
        EXPECT_EQ(std::isfinite(row[14]), !ripple) << c.name << ": the P amplitude";
    }
    {
        std::vector<double> p = AvgParams();
        std::vector<double> row(kECGRowSize, 0.0);
        row[2] = 75.0;
        row[3] = 800.0;
        row[6] = 18.0;
        row[7] = 90.0;
        row[11] = row[12] = 100.0;
        row[5] = 160.0;
        const ECGImpossibleIntervals n = ECGClearImpossibleIntervals(row, p);
        EXPECT_TRUE(std::isnan(row[6])) << "an 18-ms QRS at the dialog's opening values";
        EXPECT_TRUE(std::isnan(row[7])) << "a 90-ms QT at the dialog's opening values";
        EXPECT_EQ(n.m_width, 40.0);
    }
    {
        // A QT under 30 % of the R-R is no heart's at 75 bpm; at 41 bpm the QT has lengthened only
        // with the root of the R-R: 420 ms is a heart's (a QTc of 349 ms), 350 ms none (291 ms).
        struct Case
        {
            double rr, qt;
            bool kept;
        };
        for (const Case c : {Case{800.0, 230.0, false}, Case{800.0, 250.0, true}, Case{1450.0, 420.0, true},
                             Case{1450.0, 350.0, false}}) {
            std::vector<double> row(kECGRowSize, 0.0);
            row[2] = 60000.0 / c.rr;
            row[3] = c.rr;
            row[6] = 90.0;
            row[7] = row[8] = c.qt;
            row[11] = row[12] = 100.0;
            row[5] = 160.0;
            const ECGImpossibleIntervals n = ECGClearImpossibleIntervals(row, AvgParams());
            EXPECT_EQ(std::isfinite(row[7]), c.kept) << "QT " << c.qt << " at R-R " << c.rr;
            EXPECT_EQ(std::isfinite(row[8]), c.kept) << "QTc of QT " << c.qt << " at R-R " << c.rr;
            EXPECT_EQ(n.m_qt_rr, c.kept ? 0 : 1) << "QT " << c.qt << " at R-R " << c.rr;
            for (const size_t e : {10, 11, 13, 18, 21, 22, 23})
                EXPECT_EQ(std::isfinite(row[e]), c.kept) << "entry " << e << " of QT " << c.qt << " at R-R " << c.rr;
            EXPECT_TRUE(std::isfinite(row[19])) << "the ST height is read at the J point, whatever the T wave";
        }
    }
    {
        // A smaller heart's QT lengthens only with the root of its R-R from a shorter R-R on: a
        // QT of 240 ms at 60 bpm (24 % of the R-R) is a small dog's, no human's; settings of no
        // species keep the human's limit.
        ECGSettings dog;
        ECGSettings human;
        ASSERT_TRUE(ApplyECGPreset(6, dog));
        ASSERT_TRUE(ApplyECGPreset(0, human));
        for (const auto& [settings, kept, name] : {std::tuple{dog, true, "small dog"}, std::tuple{human, false, "human"},
                                                   std::tuple{ECGSettings{}, false, "the dialog's opening values"}}) {
            std::vector<double> p;
            SaveECGSettings(settings, p);
            std::vector<double> row(kECGRowSize, 0.0);
            row[2] = 60.0;
            row[3] = 1000.0;
            row[6] = 50.0;
            row[7] = row[8] = 240.0;
            row[11] = row[12] = 100.0;
            row[5] = 160.0;
            const ECGImpossibleIntervals n = ECGClearImpossibleIntervals(row, p);
            EXPECT_EQ(std::isfinite(row[7]), kept) << name;
            EXPECT_EQ(n.m_qt_rr, kept ? 0 : 1) << name;
        }
    }
    // The status line counts them and says why.
    CECGGroupAverager::Result result;
    result.m_rows.resize(4);
    result.m_impossible.m_qrs = 3;
    result.m_impossible.m_t = 2;
    std::vector<double> p = AvgParams();
    p[5] = 80.0;
    result.m_impossible.m_width = 80.0;
    EXPECT_EQ(ECGCalculationStatus(result, p),
              wxT("Done: Calculating Groups; left empty, as no heart has them: 3 QRS under 40 ms, 2 T durations "
                  "under 40 ms"));
    result.m_impossible = ECGImpossibleIntervals{0, 1, 4, 0, 2, 80.0};
    EXPECT_EQ(ECGCalculationStatus(result, p),
              wxT("Done: Calculating Groups; left empty, as no heart has them: 1 QT under 200 ms or not longer than "
                  "the QRS (with their T waves), 4 PR shorter than the P wave, 2 P waves under 40 ms"));
}

TEST(ECGGroupAverager, APWaveBeforeAWrappedQrsIsStillThePWave)
{
    // A damaged recording: 75 bpm at 1000 samples/s, every QRS beyond the unit's range of +-1 mV
    // and stored wrapped (an R wave of 2.2 mV reads 0.2 mV past a jump of 2 mV). The P wave
    // before it (0.33 mV, from 150 to 70 ms before R) lies well inside the range: every group
    // shows it where the generator put it.
    const ecgtest::KnownWaves waves{800, 150, 300};
    std::deque<float> ecg = ecgtest::KnownWavesEcg(500 + 30 * 800 + 600, 500, waves);
    for (float& v : ecg) {
        const double x = 2.2 * v + 1.0;
        v = static_cast<float>(x - 2.0 * std::floor(x / 2.0) - 1.0);
    }
    ECGSettings human;
    ASSERT_TRUE(ApplyECGPreset(0, human));
    ecgtest::GroupRun run;
    ecgtest::AverageGroups(ecg, 1000.0, human, run);
    const CECGGroupAverager::Result& result = run.result;
    const std::vector<CECGClassifierData>& cycles = run.cycles;
    const std::vector<double>& params = run.params;
    ASSERT_GE(result.m_rows.size(), 4u);
    // The beats are marked at a corner of the wrap, a few samples off the generator's R waves
    // (every 800 samples from 500): the wave points are placed against the generator's R.
    ASSERT_FALSE(cycles.empty());
    const long marked = cycles.front().m_r_index;
    const double off = static_cast<double>(marked - (500 + (marked - 100) / 800 * 800));
    ASSERT_LE(std::fabs(off), 20.0);
    for (size_t g = 0; g < result.m_rows.size(); ++g) {
        const std::vector<double>& row = result.m_rows[g];
        const double r = row[31] - off;
        EXPECT_NEAR(row[26] - r, -150.0, 10.0) << "P onset, group " << g;
        EXPECT_NEAR(row[27] - r, -110.0, 4.0) << "P peak, group " << g;
        EXPECT_NEAR(row[14], 0.33, 0.02) << "P amplitude, group " << g;
    }
    EXPECT_EQ(ECGCalculationStatus(result, params).Find(wxT("no P wave")), wxNOT_FOUND)
        << ECGCalculationStatus(result, params);
}

// Every species preset at its own values and with the typical QRS width set to the dialog's
// extremes (1 and 1000 ms): the species is still the one whose heart rates the settings hold, and
// its limits are its own (Rat and Rabbit share their rates: with another width the settings are
// either's, and only what no rat has either is none). A beat of that species (QRS, P wave and T wave as wide as its typical
// QRS, PR twice that, QT 40 % of the R-R or five QRS widths) keeps every interval; one no heart of
// it has (QRS, P and T under half its typical QRS width, QT under two and a half) shows none of
// them, nor a QTc. The rate lies midway (geometrically) between the preset's slowest and fastest.
TEST(ECGGroupAverager, EveryPresetKeepsItsSpeciesLimitsAtEveryWidthSetting)
{
    const wxArrayString names = ECGPresetNames();
    for (int k = 0; k < static_cast<int>(names.size()); ++k) {
        ECGSettings species;
        ASSERT_TRUE(ApplyECGPreset(k, species));
        const double w = species.m_qrs_width;
        // The narrowest of the species whose rates these are.
        double narrowest = w;
        for (int j = 0; j < static_cast<int>(names.size()); ++j) {
            ECGSettings other;
            ASSERT_TRUE(ApplyECGPreset(j, other));
            if (other.m_min_rate == species.m_min_rate && other.m_max_rate == species.m_max_rate)
                narrowest = std::min(narrowest, static_cast<double>(other.m_qrs_width));
        }
        const double bpm = std::sqrt(static_cast<double>(species.m_min_rate) * species.m_max_rate);
        const double rr = 60000.0 / bpm;
        for (const int width : {species.m_qrs_width, 1, 1000}) {
            ECGSettings s = species;
            s.m_qrs_width = width;
            std::vector<double> p;
            SaveECGSettings(s, p);
            for (const bool real : {true, false}) {
                SCOPED_TRACE(testing::Message() << names[k] << ", QRS width set to " << width << " ms, "
                                                << (real ? "a beat of the species" : "intervals no heart of it has"));
                std::vector<double> row(kECGRowSize, 0.0);
                row[2] = bpm;
                row[3] = rr;
                const double least = 0.4 * (width == species.m_qrs_width ? w : narrowest);
                row[6] = real ? w : least;
                row[11] = row[12] = real ? w : least;
                row[5] = 2.0 * w;
                row[7] = real ? std::max(0.4 * rr, 5.0 * w) : 2.5 * least;
                row[8] = row[7] / std::sqrt(rr / 1000.0);
                row[14] = 0.1;
                ECGClearImpossibleIntervals(row, p);
                for (const auto& [entry, what] : {std::pair{6, "QRS"}, std::pair{7, "QT"}, std::pair{8, "QTc"},
                                                  std::pair{11, "T duration"}, std::pair{12, "P duration"},
                                                  std::pair{5, "PR"}})
                    EXPECT_EQ(std::isfinite(row[static_cast<size_t>(entry)]), real) << what;
            }
        }
    }
}

// The least QT shortens with the rate as a heart's QT does: a human at 200 bpm (its preset's
// fastest) has a QT of some 190 ms (QTc 347 ms, Bazett), under the 200 ms of two and a half QRS
// widths, and showed none; a large dog's QT at 200 bpm is 140 to 160 ms (under its 150 ms). QTs no
// heart of the species has at that rate (a QTc of 180 to 200 ms) and at the rate of rest stay
// empty, and the status gives the least QT of each emptied row's rate.
TEST(ECGGroupAverager, TheLeastQtOfASpeciesShortensAtItsFastestRates)
{
    struct Case
    {
        int preset;
        double bpm, qt;
        bool kept;
    } const cases[] = {
        {0, 200.0, 190.0, true},  {0, 200.0, 100.0, false}, {0, 60.0, 190.0, false}, {0, 150.0, 220.0, true},
        {7, 200.0, 140.0, true},  {7, 200.0, 75.0, false},  {7, 60.0, 140.0, false}, {1, 600.0, 40.0, true},
        {1, 600.0, 15.0, false},
    };
    for (const Case& c : cases) {
        ECGSettings s;
        ASSERT_TRUE(ApplyECGPreset(c.preset, s));
        std::vector<double> p;
        SaveECGSettings(s, p);
        SCOPED_TRACE(testing::Message() << ECGPresetNames()[static_cast<size_t>(c.preset)] << ", " << c.bpm
                                        << " bpm, QT " << c.qt << " ms");
        std::vector<double> row(kECGRowSize, 0.0);
        row[2] = c.bpm;
        row[3] = 60000.0 / c.bpm;
        row[6] = s.m_qrs_width;
        row[7] = c.qt;
        row[8] = c.qt / std::sqrt(row[3] / 1000.0);
        row[11] = row[12] = s.m_qrs_width;
        row[5] = 2.0 * s.m_qrs_width;
        ECGClearImpossibleIntervals(row, p);
        EXPECT_EQ(std::isfinite(row[7]), c.kept) << "QT";
        EXPECT_EQ(std::isfinite(row[8]), c.kept) << "QTc";
    }
    // A human QT of 100 ms at 200 bpm and one of 150 ms at 60 bpm: least QTs of 110 and 200 ms.
    ECGSettings human;
    ASSERT_TRUE(ApplyECGPreset(0, human));
    std::vector<double> p;
    SaveECGSettings(human, p);
    CECGGroupAverager::Result result;
    for (const auto& [bpm, qt] : {std::pair{200.0, 100.0}, std::pair{60.0, 150.0}}) {
        std::vector<double> row(kECGRowSize, 0.0);
        row[2] = bpm;
        row[3] = 60000.0 / bpm;
        row[6] = 80.0;
        row[7] = qt;
        row[11] = row[12] = 80.0;
        row[5] = 160.0;
        result.m_impossible += ECGClearImpossibleIntervals(row, p);
        result.m_rows.push_back(row);
    }
    EXPECT_EQ(ECGCalculationStatus(result, p),
              wxT("Done: Calculating Groups; left empty, as no heart has them: 2 QT under 110 to 200 ms or not longer "
                  "than the QRS (with their T waves)"));
}
