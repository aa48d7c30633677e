#include "dsp/CAutoMarkCalculation.h"
#include "dsp/ECGWaveSteps.h"

#include "PerCycleSignals.h"

#include <support/RecordingProgress.h>
#include <support/TestNoise.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace {

constexpr float RATE = 1000.0f;

// Settings for a beat of 50 ms pre-P baseline, 250 ms P-R and 450 ms R-T: L = 752, R0 = 300.
std::vector<double> EcgSettings()
{
    std::vector<double> p(31, 0.0);
    p[4] = 150.0;
    p[5] = 100.0;
    p[6] = 50.0;
    p[7] = 250.0;
    p[8] = 450.0;
    p[9] = 60.0;
    p[19] = 1.0;
    p[20] = 5.0;
    p[22] = 0.5;
    p[24] = -1.0;
    p[26] = -1.0;
    p[28] = 1.0;
    p[30] = 1.0;
    return p;
}

// Thresholds as the ECG analysis takes them: derivative extremes over a sensitivity.
void SetThresholds(std::vector<double>& p, const std::deque<float>& ecg, double sensitivity)
{
    const std::deque<float> d = signals::Derivative(ecg, RATE);
    p[17] = static_cast<float>(signals::MaxOf(d) / sensitivity);
    p[18] = static_cast<float>(signals::MinOf(d) / sensitivity);
}

// Piecewise-linear value through (x, y) corners.
double Polyline(double x, const std::vector<std::pair<double, double>>& pts)
{
    for (size_t k = 1; k < pts.size(); ++k)
        if (x >= pts[k - 1].first && x <= pts[k].first) {
            const auto [x0, y0] = pts[k - 1];
            const auto [x1, y1] = pts[k];
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    return 0.0;
}

// One clean beat of 752 samples on a baseline of 0.05: P 130-160-190, Q begin 270, Q 285,
// R 300, S 315, S end 330, T 450-520-590.
std::deque<float> CleanBeat()
{
    const std::vector<std::pair<double, double>> qrs = {{270, 0}, {285, -0.1}, {300, 1.0}, {315, -0.2}, {330, 0}};
    return signals::Sample(752, [&](long i) {
        const double x = static_cast<double>(i);
        return 0.05 + signals::Triangle(x, 130, 160, 190, 0.15) + Polyline(x, qrs) +
               signals::Triangle(x, 450, 520, 590, 0.3);
    });
}

// From v0 at t0 to v1 at t1 along half a cosine.
double HalfCosine(double t, double t0, double v0, double t1, double v1)
{
    return v0 + (v1 - v0) * 0.5 * (1.0 - std::cos(M_PI * (t - t0) / (t1 - t0)));
}

// Through `corners` (time, value) along half cosines from each to the next; 0 outside them.
double HalfCosines(double t, const std::vector<std::pair<double, double>>& corners)
{
    for (size_t k = 1; k < corners.size(); ++k)
        if (t >= corners[k - 1].first && t < corners[k].first)
            return HalfCosine(t, corners[k - 1].first, corners[k - 1].second, corners[k].first, corners[k].second);
    return 0.0;
}

// A beat of 752 samples with R at 300: a P wave (0.15 mV, 130-190), a narrow QRS and a T wave of
// half cosines (0.3 mV at 264 ms after R, back on the baseline of 0 at 370 ms), with
// `baseline(x)` added at sample x.
template <typename Baseline> std::deque<float> BeatWithHalfCosineT(const Baseline& baseline)
{
    const std::vector<std::pair<double, double>> qrs = {{-30.0, 0.0}, {-15.0, -0.1}, {0.0, 1.0}, {15.0, -0.2}, {30.0, 0.0}};
    return signals::Sample(752, [&](long i) {
        const double x = static_cast<double>(i);
        const double t = x - 300.0;
        double y = signals::Triangle(x, 130, 160, 190, 0.15) + Polyline(t, qrs) + baseline(x);
        if (t >= 106.0 && t < 264.0)
            y += HalfCosine(t, 106.0, 0.0, 264.0, 0.3);
        else if (t >= 264.0 && t < 370.0)
            y += HalfCosine(t, 264.0, 0.3, 370.0, 0.0);
        return y;
    });
}

} // namespace

TEST(AutoMarkECG, FindsEveryRWaveInNoisyWanderingEcg)
{
    std::vector<long> truth;
    for (long r = 400; r < 32000; r += 800) // 75 beats per minute
        truth.push_back(r);
    signals::EcgOptions o;
    o.noise = 0.01;
    o.wander = 0.15;
    o.variation = 0.2;
    const std::deque<float> ecg = signals::Ecg(32000, truth, o);
    std::vector<double> p = EcgSettings();
    SetThresholds(p, ecg, 3.0);

    std::vector<CECGClassifierData> records;
    std::vector<std::deque<float>> beats;
    testsupport::RecordingProgress progress;
    ASSERT_EQ(0, CAutoMarkCalculation().FindECG_R_Location(ecg, records, beats, RATE, -1, -1, p, 12.5, 3, &progress));

    const size_t cycles = truth.size() - 1;
    ASSERT_EQ(cycles + 2, records.size());
    ASSERT_EQ(cycles, beats.size());
    for (size_t i = 0; i < cycles; ++i) {
        const CECGClassifierData& r = records[i];
        EXPECT_NEAR(truth[i], r.m_r_index, 2) << "beat " << i;
        EXPECT_NEAR(0.8, r.m_rr_interval, 0.004);
        EXPECT_EQ(12.5, r.m_block_time);
        EXPECT_EQ(3, r.m_block_number);
        ASSERT_EQ(752u, beats[i].size());
        EXPECT_EQ(ecg[static_cast<size_t>(r.m_r_index)], beats[i][300]);
        EXPECT_GT(r.m_activity, 0.0);
        EXPECT_GT(r.m_noise, 0.0);
    }
    // Summary records hold the extremes over the cycles.
    const CECGClassifierData& lo = records[cycles];
    const CECGClassifierData& hi = records[cycles + 1];
    double lowest = 1e9, highest = -1e9;
    for (size_t i = 0; i < cycles; ++i) {
        lowest = std::min(lowest, records[i].m_r_amplitude);
        highest = std::max(highest, records[i].m_r_amplitude);
    }
    EXPECT_EQ(lowest, lo.m_r_amplitude);
    EXPECT_EQ(highest, hi.m_r_amplitude);
    EXPECT_LT(lo.m_rr_interval, hi.m_rr_interval + 1e-12);

    ASSERT_FALSE(progress.labelTexts.empty());
    EXPECT_EQ("Calculating Derivative", progress.labelTexts.front());
    EXPECT_NE(std::find(progress.labelTexts.begin(), progress.labelTexts.end(), "  : Finding Cycles"),
              progress.labelTexts.end());
    EXPECT_NE(std::find(progress.labelTexts.begin(), progress.labelTexts.end(), "Detected 39 cycles"),
              progress.labelTexts.end());
    EXPECT_NE(std::find(progress.labelTexts.begin(), progress.labelTexts.end(),
                        "  :Calculating Parameters for cycle# 10"),
              progress.labelTexts.end());
    EXPECT_EQ("Done: Detecting R waves", progress.labelTexts.back());
}

TEST(AutoMarkECG, SpacingAndFirstSearchIndexFromMaximumRate)
{
    // 120 bpm at 1000 samples per second: spacing 501, search from 251. The R wave at 240 lies
    // before the search; the small complex 400 after an accepted R wave, under half the beats'
    // height, is too close (one rising as high as the beats with their shape would be a beat of
    // a heart faster than the highest rate, kept for the classifier to refuse its R-R).
    std::deque<float> ecg = signals::Ecg(3600, {240, 1000, 2000, 2800}, {});
    const std::deque<float> small = signals::Ecg(3600, {1400}, {});
    for (size_t i = 0; i < ecg.size(); ++i)
        ecg[i] += 0.3f * small[i];
    std::vector<double> p = EcgSettings();
    p[4] = 120.0;
    SetThresholds(p, ecg, 4.0);
    std::vector<CECGClassifierData> records;
    std::vector<std::deque<float>> beats;
    CAutoMarkCalculation().FindECG_R_Location(ecg, records, beats, RATE, 0, -1, p, 0.0, 0, nullptr);
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(1000, records[0].m_r_index);
    EXPECT_DOUBLE_EQ(1.0, records[0].m_rr_interval);
    EXPECT_EQ(2000, records[1].m_r_index);
}

TEST(AutoMarkECG, EdgeBeatsAndTooFewRWaves)
{
    std::vector<double> p = EcgSettings();
    p[4] = 300.0; // search from 101
    {
        // The first R wave lies closer than R0 = 300 to the start: raw record, no beat.
        const std::deque<float> ecg = signals::Ecg(3000, {250, 1050, 1850}, {});
        SetThresholds(p, ecg, 3.0);
        std::vector<CECGClassifierData> records;
        std::vector<std::deque<float>> beats;
        CAutoMarkCalculation().FindECG_R_Location(ecg, records, beats, RATE, -1, -1, p, 0.0, 0, nullptr);
        ASSERT_EQ(4u, records.size());
        // Window k belongs to beat k: the edge beat keeps its place with an empty window.
        ASSERT_EQ(2u, beats.size());
        EXPECT_TRUE(beats[0].empty());
        EXPECT_EQ(250, records[0].m_r_index);
        EXPECT_EQ(ecg[250], records[0].m_r_amplitude);
        EXPECT_EQ(ecg[250], records[0].m_minimum);
        EXPECT_EQ(0.0, records[0].m_activity);
        EXPECT_EQ(0.0, records[0].m_noise);
        EXPECT_EQ(1050, records[1].m_r_index);
        ASSERT_EQ(752u, beats[1].size());
        EXPECT_EQ(ecg[1050], beats[1][300]);
    }
    {
        const std::deque<float> ecg = signals::Ecg(3000, {1050}, {});
        SetThresholds(p, ecg, 3.0);
        std::vector<CECGClassifierData> records;
        std::vector<std::deque<float>> beats;
        CAutoMarkCalculation().FindECG_R_Location(ecg, records, beats, RATE, -1, -1, p, 0.0, 0, nullptr);
        ASSERT_EQ(2u, records.size());
        EXPECT_TRUE(beats.empty());
        EXPECT_EQ(1.0e9, records[0].m_r_amplitude); // minima record as preset
        EXPECT_EQ(1.0e8, records[0].m_rr_interval);
        EXPECT_EQ(-1.0e9, records[1].m_r_amplitude);
        EXPECT_EQ(0.0, records[1].m_noise);
    }
}

TEST(AutoMarkECG, BadSettingsDetectNothing)
{
    const std::deque<float> ecg = signals::Ecg(4000, {500, 1300, 2100, 2900}, {});
    std::vector<double> good = EcgSettings();
    SetThresholds(good, ecg, 3.0);
    struct Case
    {
        const char* name;
        size_t index;
        double value;
        size_t beats;
        size_t records;
    };
    const Case cases[] = {
        {"rate 0", 4, 0.0, 0, 2},     {"rate negative", 4, -60.0, 0, 2}, {"rate NaN", 4, NAN, 0, 2},
        {"threshold NaN", 17, NAN, 0, 2}, {"negative pre-P", 6, -50.0, 3, 5}, {"negative R-T", 8, -900.0, 3, 5},
        {"huge R-T", 8, 1.0e12, 3, 5},
    };
    for (const Case& c : cases) {
        std::vector<double> p = good;
        p[c.index] = c.value;
        std::vector<CECGClassifierData> records;
        std::vector<std::deque<float>> beats;
        CAutoMarkCalculation().FindECG_R_Location(ecg, records, beats, RATE, -1, -1, p, 0.0, 0, nullptr);
        EXPECT_EQ(c.records, records.size()) << c.name;
        EXPECT_EQ(c.beats, beats.size()) << c.name;
        // Unusable window settings cut no window: every beat keeps an empty one.
        for (const std::deque<float>& beat : beats)
            EXPECT_TRUE(beat.empty()) << c.name;
    }
    std::vector<double> shortSettings(30, 0.0);
    std::vector<CECGClassifierData> records;
    std::vector<std::deque<float>> beats;
    CAutoMarkCalculation().FindECG_R_Location(ecg, records, beats, RATE, -1, -1, shortSettings, 0.0, 0, nullptr);
    EXPECT_EQ(2u, records.size());
}

TEST(AutoMarkECG, PointsOfCleanBeatInBothThresholdModes)
{
    const std::deque<float> beat = CleanBeat();
    //                        Pb   P    Pe   Qb   Q    R    S    Se   Tb   T    Te
    const double built[11] = {130, 160, 190, 270, 285, 300, 315, 330, 450, 520, 590};
    for (double mode : {0.0, 1.0}) {
        std::vector<double> p = EcgSettings();
        p[21] = p[25] = p[27] = p[29] = mode;
        std::vector<double> r(38, 0.0);
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p);
        for (int k = 0; k < 11; ++k)
            EXPECT_NEAR(built[k], r[26 + static_cast<size_t>(k)], 2.0) << "mode " << mode << " point " << k;
        EXPECT_FLOAT_EQ(0.05f, static_cast<float>(r[37]));
        // Intervals in milliseconds.
        EXPECT_NEAR(140.0, r[5], 2.0);  // PR
        EXPECT_NEAR(60.0, r[6], 2.0);   // QRS
        EXPECT_NEAR(320.0, r[7], 2.0);  // QT
        EXPECT_NEAR(30.0, r[9], 2.0);   // QR
        EXPECT_NEAR(120.0, r[10], 2.0); // ST
        EXPECT_NEAR(140.0, r[11], 2.0); // T duration
        EXPECT_NEAR(60.0, r[12], 2.0);  // P duration
        // Amplitudes above the isoelectric level.
        EXPECT_NEAR(0.15, r[14], 1e-6);
        EXPECT_NEAR(-0.1, r[15], 1e-6);
        EXPECT_NEAR(1.0, r[16], 1e-6);
        EXPECT_NEAR(-0.2, r[17], 1e-6);
        EXPECT_NEAR(0.3, r[18], 1e-6);
        EXPECT_NEAR(1.1, r[20], 1e-6);
        EXPECT_NEAR(235.0, r[22], 1e-9); // QAT: T peak - Q
        EXPECT_NEAR(0.05, r[19], 1e-6);  // raw value 60 ms after S (baseline)
        // T area: the built triangle of height 0.3 over 450 … 590 ms, 21 mV ms; a T begin or end
        // found up to 2 ms inside the triangle leaves off under 0.01 of it at each foot.
        EXPECT_NEAR(0.5 * 0.3 * (built[10] - built[8]), r[21], 0.03);
        // Steepest upstroke: 1.1 over 15 ms = 73.3 per second.
        EXPECT_NEAR(1.1 / 0.015, r[24], 0.5);
        EXPECT_EQ(-1.0, r[8]); // no R-R interval
    }
}

TEST(AutoMarkECG, IsoelectricLevelModes)
{
    // Mode 0 is the baseline the beat's flat segments lie on (0.05), not the mean of the whole
    // beat (0.098 with its P, QRS and T waves).
    const std::deque<float> beat = CleanBeat();
    const std::pair<double, double> cases[] = {{0.0, 0.05}, {1.0, 0.05}, {2.0, 0.0}};
    for (const auto& [mode, iso] : cases) {
        std::vector<double> p = EcgSettings();
        p[19] = mode;
        std::vector<double> r(38, 0.0);
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p);
        EXPECT_NEAR(iso, r[37], 1e-7) << "mode " << mode;
        EXPECT_NEAR(beat[300] - iso, r[16], 1e-6);
    }
}

TEST(AutoMarkECG, QBeginFallsBackWhenNeitherItsLevelNorAFlatStretchIsReached)
{
    std::vector<double> p = EcgSettings();
    p[24] = 20.0; // above the P wave: never met within the QRS width
    std::vector<double> r(38, 0.0);
    // The baseline before the Q wave is flat: the search ends at the Q wave's onset.
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(CleanBeat(), r, RATE, p);
    EXPECT_NEAR(270.0, r[29], 1.0);
    // A steady slope down into Q (no flat stretch within the QRS width): the fallback.
    const std::deque<float> ramp = signals::Sample(752, [](long i) {
        const double x = static_cast<double>(i);
        if (x < 150.0)
            return 0.6;
        return x < 285.0 ? 0.6 - 0.7 * (x - 150.0) / 135.0 : static_cast<double>(CleanBeat()[static_cast<size_t>(i)]);
    });
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(ramp, r, RATE, p);
    EXPECT_EQ(r[30] - (100 - 1), r[29]);
}

// A beat as real leads show it: the PR segment a little below the baseline that gives the level,
// an ST segment below it too, and a little noise; Q begin 270, S end 330. The T wave runs from
// 450 over its peak at `t_peak` to `t_end`.
std::deque<float> OffsetSegmentsBeat(double t_peak, double t_end)
{
    const std::vector<std::pair<double, double>> shape = {
        {0, 0},       {130, 0},    {160, 0.15},  {190, -0.05}, {270, -0.05}, {285, -0.25}, {300, 1.0},
        {315, -0.3},  {330, -0.06}, {450, -0.06}, {t_peak, 0.3}, {t_end, 0.0}, {2000, 0.0}};
    return signals::Sample(752, [&](long i) {
        const double noise = 0.004 * ((i * 7) % 5 - 2) / 2.0;
        return Polyline(static_cast<double>(i), shape) + noise;
    });
}

TEST(AutoMarkECG, QRSEdgesStopAtSegmentsOffTheLevel)
{
    // The level is the pre-P baseline (0), 0 % thresholds: neither the PR segment (-0.05) nor
    // the ST segment (-0.06) ever reaches it.
    std::vector<double> p = EcgSettings();
    p[20] = p[22] = p[24] = p[26] = p[28] = p[30] = 0.0;
    for (int level_mode : {0, 1}) {
        p[19] = level_mode;
        std::vector<double> r(38, 0.0);
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(OffsetSegmentsBeat(520, 620), r, RATE, p);
        EXPECT_NEAR(270.0, r[29], 3.0) << "Q begin, level mode " << level_mode;
        EXPECT_NEAR(330.0, r[33], 3.0) << "S end, level mode " << level_mode;
        EXPECT_NEAR(60.0, r[6], 5.0) << "QRS";
        EXPECT_NEAR(140.0, r[5], 8.0) << "PR"; // P begins a little late over a level above 0
    }
}

TEST(AutoMarkECG, TWaveOutlastingTheBeatHasNoEnd)
{
    std::vector<double> p = EcgSettings();
    p[19] = 1.0;
    p[28] = p[30] = 0.0;
    // Ending at 620, inside the beat: found where it is back at the level.
    std::vector<double> inside(38, 0.0);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(OffsetSegmentsBeat(520, 620), inside, RATE, p);
    EXPECT_NEAR(620.0, inside[36], 3.0);
    EXPECT_NEAR(inside[36] - inside[29], inside[7], 1e-9);
    // Ending at 900, past the beat's 752 samples: no T end, and nothing measured up to it nor on
    // the wave the beat does not hold whole (its height and apex time, QAT).
    std::vector<double> r(38, 0.0);
    r[3] = 800.0; // an R-R interval, so that a QTc could be formed
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(OffsetSegmentsBeat(700, 900), r, RATE, p);
    EXPECT_TRUE(std::isnan(r[36]));
    for (size_t e : {7, 8, 11, 18, 21, 22, 23})
        EXPECT_TRUE(std::isnan(r[e])) << "entry " << e;
    EXPECT_NEAR(700.0, r[35], 3.0) << "T peak";
    EXPECT_NEAR(60.0, r[6], 5.0) << "QRS keeps its value";
}

TEST(AutoMarkECG, TWaveEndsWhereItsFallEndsOnABaselineThatSaggedAwayFromThePRLevel)
{
    // R at 300; a T wave of half cosines peaking 264 ms after R and back on its baseline at 370
    // ms, with no slope there. Over the ST-T stretch the baseline sags smoothly from the PR level
    // by `sag` (as an electrode in motion moves it between beats) and stays there: the wave passes
    // the PR level still falling steeply, 21 to 25 ms before its end, and settles on the sagged
    // baseline at 370 ms. Its T end lies within the 20-ms tolerance of 370 ms; without a sag it
    // is there within a few ms. An inverted T wave on a baseline risen the other way likewise.
    // A sag of 60 uV, past the band near the level a fall eases in, passes the level 31 ms early;
    // where the averaged beats' samples spread about their own baselines by 80 uV (an electrode
    // in motion), the level is that unsure and the fall is followed on to where it eases.
    struct Case
    {
        double t;      // the T wave's height, mV
        double sag;    // the baseline's at and after the T end, mV
        double spread; // of the averaged beats about their own baselines, mV; 0: none given
    };
    for (const Case c : {Case{0.3, 0.0, 0.0}, Case{0.3, -0.03, 0.0}, Case{0.3, -0.04, 0.0}, Case{-0.3, 0.04, 0.0},
                         Case{0.3, -0.06, 0.08}, Case{-0.3, 0.06, 0.08}}) {
        const std::deque<float> beat = signals::Sample(752, [&](long i) {
            const double t = static_cast<double>(i) - 300.0;
            double y = 0.0;
            if (t >= -40.0 && t < -26.0)
                y = HalfCosine(t, -40.0, 0.0, -26.0, -0.08);
            else if (t >= -26.0 && t < 0.0)
                y = HalfCosine(t, -26.0, -0.08, 0.0, 1.0);
            else if (t >= 0.0 && t < 18.0)
                y = HalfCosine(t, 0.0, 1.0, 18.0, -0.12);
            else if (t >= 18.0 && t < 36.0)
                y = HalfCosine(t, 18.0, -0.12, 36.0, 0.0);
            else if (t >= 106.0 && t < 264.0)
                y = HalfCosine(t, 106.0, 0.0, 264.0, c.t);
            else if (t >= 264.0 && t < 370.0)
                y = HalfCosine(t, 264.0, c.t, 370.0, 0.0);
            if (t >= 36.0)
                y += t < 370.0 ? HalfCosine(t, 36.0, 0.0, 370.0, c.sag) : c.sag;
            return y;
        });
        std::vector<double> p = EcgSettings();
        p[19] = 1.0;
        p[28] = p[30] = 0.0;
        std::vector<double> r(38, 0.0);
        const std::vector<float> spread(beat.size(), static_cast<float>(c.spread));
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p, static_cast<long>(beat.size()), nullptr,
                                                             nullptr, nullptr, nullptr,
                                                             c.spread > 0.0 ? &spread : nullptr);
        EXPECT_NEAR(r[36] - 300.0, 370.0, c.sag == 0.0 ? 4.0 : 20.0)
            << "T " << c.t << " mV, baseline sagged by " << c.sag << " mV, beats spread by " << c.spread << " mV";
    }
}

TEST(AutoMarkECG, ATWaveUnderNoiseEndsWhereItsFallMeetsABaselineBelowAnUnsureLevel)
{
    // R at 300: a narrow QRS, then a T wave of half cosines, 0.3 mV at 264 ms after R and back on
    // its baseline at 370 ms, meeting it tangentially (36 uV high 24 ms before its end, 57 uV at
    // 30 ms). Over the ST-T stretch the baseline sags from the PR level by `sag` and stays there,
    // and the beat holds the white noise of a few averaged beats (18 uV); its beats spread about
    // their own baselines by 40 uV (an electrode in motion), so the level is that unsure. A sag of
    // 50 or 60 uV, past the band near the level a fall eases in, makes the wave cross the level 27
    // to 30 ms before its end, where the noise, not the wave, decides where the fall eases (it was
    // read 26 to 32 ms early). The T end lies within 20 ms of 370 ms on the sagged baseline and on
    // one that did not move, for each of six draws of the noise.
    for (const double sag : {-0.05, -0.06, 0.0})
        for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            const std::vector<double> noise = testsupport::WhiteNoise(752, 0.018, seed);
            const std::deque<float> beat = signals::Sample(752, [&](long i) {
                const double t = static_cast<double>(i) - 300.0;
                double y = noise[static_cast<size_t>(i)];
                if (t >= -40.0 && t < -26.0)
                    y += HalfCosine(t, -40.0, 0.0, -26.0, -0.08);
                else if (t >= -26.0 && t < 0.0)
                    y += HalfCosine(t, -26.0, -0.08, 0.0, 1.0);
                else if (t >= 0.0 && t < 18.0)
                    y += HalfCosine(t, 0.0, 1.0, 18.0, -0.12);
                else if (t >= 18.0 && t < 36.0)
                    y += HalfCosine(t, 18.0, -0.12, 36.0, 0.0);
                else if (t >= 106.0 && t < 264.0)
                    y += HalfCosine(t, 106.0, 0.0, 264.0, 0.3);
                else if (t >= 264.0 && t < 370.0)
                    y += HalfCosine(t, 264.0, 0.3, 370.0, 0.0);
                if (t >= 36.0)
                    y += t < 370.0 ? HalfCosine(t, 36.0, 0.0, 370.0, sag) : sag;
                return y;
            });
            std::vector<double> p = EcgSettings();
            p[19] = 1.0;
            p[28] = p[30] = 0.0;
            std::vector<double> r(38, 0.0);
            const std::vector<float> level_spread(beat.size(), 0.04f);
            CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p, static_cast<long>(beat.size()),
                                                                 nullptr, nullptr, nullptr, nullptr, &level_spread);
            EXPECT_NEAR(r[36] - 300.0, 370.0, 20.0) << "baseline sagged by " << sag << " mV, noise drawn from " << seed;
        }
}

TEST(AutoMarkECG, ABiphasicTWaveOnABaselineThatMovedUnderTheQrsEndsWhereItsSecondLobeReturns)
{
    // R at 300: a narrow QRS, then a biphasic T wave (either order) of half cosines, lobes of 0.2
    // mV at 185 and 315 ms after R crossing at 251 ms, back on its baseline at 370 ms. Under the
    // QRS the baseline has moved 40 uV off the PR level, to the first lobe's side, and stays
    // there (as an electrode in motion moves it in an average of a few beats), so the ST segment
    // lies off the level the way the first lobe goes, like a depressed ST segment before an
    // inverted T wave. Where the averaged beats' samples spread about their own baselines by 30
    // uV, the level is no surer than 60 uV either way: the lobe past it is the T wave's own, and
    // the T wave ends where that lobe is back at the level, within 20 ms of 370 ms; not at the
    // crossing. Likewise where the baseline moved 60 uV and the beats spread by 20 uV (the ST
    // segment off the level by three standard errors): the second lobe, 140 uV past the level,
    // lies past it further than a return to any baseline the level's doubt allows.
    for (const auto& [shift, beats_spread] : {std::pair{0.04, 0.03f}, std::pair{0.06, 0.02f}})
    for (const double first : {-0.2, 0.2}) {
        const std::vector<std::pair<double, double>> corners = {{-40.0, 0.0},   {-26.0, -0.08}, {0.0, 1.0},
                                                                {18.0, -0.12},  {36.0, 0.0},    {106.0, 0.0},
                                                                {185.2, first}, {251.2, 0.0},   {314.7, -first},
                                                                {370.0, 0.0}};
        const double moved = first > 0.0 ? shift : -shift;
        const std::deque<float> beat = signals::Sample(752, [&](long i) {
            const double t = static_cast<double>(i) - 300.0;
            double y = HalfCosines(t, corners);
            if (t >= -40.0)
                y += t < 36.0 ? HalfCosine(t, -40.0, 0.0, 36.0, moved) : moved;
            return y;
        });
        std::vector<double> p = EcgSettings();
        p[19] = 0.0;
        p[28] = p[30] = 0.0;
        std::vector<double> r(38, 0.0);
        const std::vector<float> spread(beat.size(), beats_spread);
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p, static_cast<long>(beat.size()), nullptr,
                                                             nullptr, nullptr, nullptr, &spread);
        EXPECT_NEAR(r[36] - 300.0, 370.0, 20.0)
            << "first lobe " << first << " mV, baseline moved " << shift << " mV, beats spread " << beats_spread;
    }
}

TEST(AutoMarkECG, ATEndOnABaselineTheAveragedBeatsMovedIsRightOrEmpty)
{
    // R at 300: a P wave (0.15 mV, 130-190), a narrow QRS and a T wave of half cosines (0.3 mV at
    // 264 ms after R, back on the baseline of 0 at 370 ms, flat there). Where the baseline before
    // the P wave is raised by `raised` (an electrode in motion, in an average of a few beats), the
    // level taken there lies that far above the baseline the PR segment and the T wave's end lie
    // on: the wave crosses a 70-uV-high level 34 ms before its end. Where the beat shows the wave
    // settle on the lower baseline (the search runs on past the T end) it ends there, at 370 ms.
    // Where the search stops 6 ms after the T end (the next beat's onset) and the averaged beats'
    // samples spread about their own baselines by 40 uV, either stretch may be the baseline under
    // the T end, and the T end is empty with the noise as its reason; where they do not spread,
    // or the baseline did not move, the T wave ends at 370 ms.
    struct Case
    {
        double raised; // mV
        double spread; // mV; 0: none given
        long stop;     // where the search stops; 0: at the beat's end
        bool empty;
    };
    for (const Case c : {Case{0.07, 0.04, 0, false}, Case{0.07, 0.04, 676, true}, Case{0.0, 0.04, 676, false},
                         Case{0.0, 0.0, 0, false}}) {
        const std::deque<float> beat = BeatWithHalfCosineT([&](double x) {
            return x < 110.0 ? c.raised : x < 130.0 ? HalfCosine(x, 110.0, c.raised, 130.0, 0.0) : 0.0;
        });
        std::vector<double> p = EcgSettings();
        p[28] = p[30] = 0.0;
        std::vector<double> r(38, 0.0);
        r[3] = 800.0;
        CAutoMarkCalculation::HiddenPoints hidden;
        const std::vector<float> spread(beat.size(), static_cast<float>(c.spread));
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p,
                                                             c.stop > 0 ? c.stop : static_cast<long>(beat.size()),
                                                             nullptr, nullptr, &hidden, nullptr,
                                                             c.spread > 0.0 ? &spread : nullptr);
        const std::string name = "raised " + std::to_string(c.raised) + " mV, spread " + std::to_string(c.spread) +
                                 ", stopping at " + std::to_string(c.stop);
        ASSERT_TRUE(std::isfinite(r[26])) << name << ": the P wave";
        EXPECT_EQ(hidden.m_t_end, c.empty) << name;
        if (c.empty)
            EXPECT_TRUE(std::isnan(r[36])) << name;
        else
            EXPECT_NEAR(r[36] - 300.0, 370.0, 4.0) << name;
    }
}

TEST(AutoMarkECG, ALowSlowTWaveWhoseTailLiesWithinTheNoiseHasNoEnd)
{
    // R at 300 ms: a narrow QRS and a T wave of half cosines (`t` mV at 220 ms after R, back on
    // the baseline at 400 ms), under the same white noise at 1000 and at 250 samples/s (12 and 6
    // uV a sample: the same power over a quarter of the band). A half cosine falling over 180 ms
    // meets its baseline tangentially: it stands under an `n`-th of its height for the last
    // (360 / pi) / sqrt(n) ms. A 0.3-mV wave stands under 5 uV for its last 15 ms, within a
    // reader's tolerance: its end is read, within 20 ms of 400 ms. A 50-uV wave stands under 5 uV
    // for its last 36 ms: where it meets the baseline the noise hides, and the T end is empty
    // with the noise as its reason, whichever way the noise is drawn.
    for (const float rate : {1000.0f, 250.0f})
        for (const double t : {0.3, 0.05})
            for (const unsigned seed : {1u, 2u, 3u}) {
                const double ms = 1000.0 / rate;
                const long n = std::lround(752.0 / ms);
                const std::vector<double> noise = testsupport::WhiteNoise(n, 0.012 / std::sqrt(ms), seed);
                const std::vector<std::pair<double, double>> qrs = {
                    {-30.0, 0.0}, {-15.0, -0.1}, {0.0, 1.0}, {15.0, -0.2}, {30.0, 0.0}};
                const std::deque<float> beat = signals::Sample(n, [&](long i) {
                    const double x = static_cast<double>(i) * ms - 300.0;
                    double y = noise[static_cast<size_t>(i)] + Polyline(x, qrs);
                    if (x >= 100.0 && x < 220.0)
                        y += HalfCosine(x, 100.0, 0.0, 220.0, t);
                    else if (x >= 220.0 && x < 400.0)
                        y += HalfCosine(x, 220.0, t, 400.0, 0.0);
                    return y;
                });
                std::vector<double> p = EcgSettings();
                p[28] = p[30] = 0.0;
                std::vector<double> r(38, 0.0);
                CAutoMarkCalculation::HiddenPoints hidden;
                CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, rate, p, n, nullptr, nullptr, &hidden);
                const std::string name = "T " + std::to_string(t) + " mV at " + std::to_string(rate) +
                                         " samples/s, noise drawn from " + std::to_string(seed);
                ASSERT_TRUE(std::isfinite(r[35])) << name << ": the T wave";
                EXPECT_EQ(hidden.m_t_end, t < 0.1) << name << ", T end at " << r[36] * ms - 300.0;
                if (t < 0.1)
                    EXPECT_TRUE(std::isnan(r[36])) << name;
                else
                    EXPECT_NEAR(r[36] * ms - 300.0, 400.0, 20.0) << name;
            }
}

TEST(AutoMarkECG, ADipAfterTheTWaveNoDeeperThanTheBeatsSwingIsNoSecondLobe)
{
    // R at 300: a narrow QRS, then a T wave of half cosines (`t` mV at 220 ms after R, back at the
    // level at 300 ms) and a dip past the level straight after it (`dip` mV at 330 ms, back at
    // 370 ms). The averaged beats' samples spread about their own baselines by `swings` (the slow
    // swings of an electrode in motion that an average of a few beats keeps). A dip standing
    // clear of twice that is the T wave's second lobe: it ends at 370 ms. One within it after a
    // T wave standing higher above the dip than that is a swing on the T wave's tail: it ends at
    // 300 ms. After a low T wave (90 uV) neither the wave nor the dip stands clear of the swings,
    // and the T end is empty with the noise as its reason; also where the beats reach only 260
    // ms after R (the next beat begins there), past which nothing spreads.
    struct Case
    {
        double t, dip, swings; // mV
        double end;            // ms after R; NaN: empty
        double reached = 452.0; // ms after R the beats reach
    };
    const double kEmpty = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case{0.09, -0.05, 0.005, 370.0}, Case{0.3, -0.08, 0.05, 300.0}, Case{0.09, -0.05, 0.03, kEmpty},
                         Case{0.09, -0.05, 0.03, kEmpty, 260.0}}) {
        const std::vector<std::pair<double, double>> corners = {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0},
                                                                {18.0, -0.12}, {36.0, 0.0},   {106.0, 0.0},
                                                                {220.0, c.t},  {300.0, 0.0},  {330.0, c.dip},
                                                                {370.0, 0.0}};
        const std::deque<float> beat = signals::Sample(752, [&](long i) {
            const double t = static_cast<double>(i) - 300.0;
            return HalfCosines(t, corners);
        });
        std::vector<double> p = EcgSettings();
        p[19] = 0.0;
        p[28] = p[30] = 0.0;
        std::vector<double> r(38, 0.0);
        CAutoMarkCalculation::HiddenPoints hidden;
        std::vector<float> level_spread(beat.size(), static_cast<float>(c.swings));
        std::fill(level_spread.begin() + 300 + static_cast<long>(c.reached), level_spread.end(), 0.0f);
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p, static_cast<long>(beat.size()), nullptr,
                                                             nullptr, &hidden, nullptr, &level_spread);
        const std::string name = "T " + std::to_string(c.t) + " mV, dip " + std::to_string(c.dip) + " mV, swings " +
                                 std::to_string(c.swings) + " mV to " + std::to_string(c.reached) + " ms";
        EXPECT_EQ(hidden.m_t_end, std::isnan(c.end)) << name;
        if (std::isnan(c.end))
            EXPECT_TRUE(std::isnan(r[36])) << name;
        else
            EXPECT_NEAR(r[36] - 300.0, c.end, 10.0) << name;
    }
}

TEST(AutoMarkECG, ATWaveOnASlopingBaselineEndsWhereItSettlesOnIt)
{
    // R at 300: a P wave, a narrow QRS and a T wave of half cosines (0.3 mV at 264 ms after R,
    // back on its baseline at 370 ms), on a baseline flat up to the PR segment that then slopes
    // (a wandering one) by `slope` mV a second: under the T wave's end it lies 0.08 or 0.17 mV
    // below the PR segment's level, and the wave crosses that level well before its end. Its end
    // is where it settles on the baseline, at 370 ms. A baseline that slopes upwards keeps the
    // wave off the level, where its fall eases at the same point.
    for (const double slope : {-0.2, -0.4, 0.2}) {
        const std::deque<float> beat =
            BeatWithHalfCosineT([&](double x) { return x > 250.0 ? slope * (x - 250.0) / 1000.0 : 0.0; });
        std::vector<double> p = EcgSettings();
        p[28] = p[30] = 0.0;
        std::vector<double> r(38, 0.0);
        r[3] = 800.0;
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p, static_cast<long>(beat.size()));
        EXPECT_NEAR(r[36] - 300.0, 370.0, 10.0) << "baseline sloping by " << slope << " mV/s";
    }
}

TEST(AutoMarkECG, ARippleOfFibrillatoryWavesUpToTheQrsHasItsLevelAtTheRipplesMean)
{
    // No P wave, the atrium's waves (30 uV, 160 ms a cycle) rippling through the whole P-R
    // window up to the QRS onset (30 ms before R), a crest 25 or 30 ms before that onset: the
    // flattest 20 ms lie on that crest, 30 uV above the level the ripple swings about. The level
    // is that mean (0), though the window ends too soon after the crest for the ripple to be
    // seen falling a quarter of its swing from it.
    for (const double crest_ms : {-55.0, -60.0}) { // from R
        const std::deque<float> beat = BeatWithHalfCosineT([&](double x) {
            // (Less the helper's P wave: a fibrillating atrium shows none.)
            return 0.03 * std::cos(2.0 * M_PI * (x - 300.0 - crest_ms) / 160.0) -
                   signals::Triangle(x, 130, 160, 190, 0.15);
        });
        std::vector<double> p = EcgSettings();
        p[19] = 0.0;
        p[28] = p[30] = 0.0;
        std::vector<double> r(38, 0.0);
        r[3] = 800.0;
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p, static_cast<long>(beat.size()));
        EXPECT_NEAR(r[37], 0.0, 0.005) << "crest at " << crest_ms << " ms";
    }
}

TEST(AutoMarkECG, CorrectedQT)
{
    // QT 400 ms, R-R 640 ms, HR 93.75.
    const std::deque<float> beat = CleanBeat();
    std::vector<double> base(38, 0.0);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, base, RATE, EcgSettings());
    base[36] = base[29] + 400.0;
    base[3] = 640.0;
    base[2] = 93.75;
    const std::pair<double, double> cases[] = {{0, 500.0}, {1, 464.16}, {2, 455.44}, {3, 459.06}, {4, -1.0}};
    for (const auto& [formula, qtc] : cases) {
        std::vector<double> p = EcgSettings();
        p[10] = formula;
        std::vector<double> r = base;
        CAutoMarkCalculation().CalculateECGParametersForSingleCycle(beat, r, RATE, p);
        EXPECT_NEAR(400.0, r[7], 1e-9);
        EXPECT_NEAR(qtc, r[8], 0.01) << "formula " << formula;
    }
    std::vector<double> r = base;
    r[3] = 0.0;
    CAutoMarkCalculation().CalculateECGParametersForSingleCycle(beat, r, RATE, EcgSettings());
    EXPECT_EQ(-1.0, r[8]);
}

TEST(AutoMarkECG, MovingTEndChangesOnlyItsOwnParameters)
{
    const std::deque<float> beat = CleanBeat();
    std::vector<double> before(38, 0.0);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, before, RATE, EcgSettings());
    std::vector<double> after = before;
    after[36] = 560.0; // inside the T wave's falling edge
    CAutoMarkCalculation().CalculateECGParametersForSingleCycle(beat, after, RATE, EcgSettings());
    for (size_t k = 0; k < 38; ++k) {
        if (k == 7 || k == 11 || k == 21 || k == 23 || k == 36)
            continue;
        EXPECT_EQ(before[k], after[k]) << "entry " << k;
    }
    EXPECT_NEAR(before[7] - (before[36] - 560.0), after[7], 1e-9);
    EXPECT_NEAR(before[11] - (before[36] - 560.0), after[11], 1e-9);
    EXPECT_LT(after[21], before[21]);
}

TEST(AutoMarkECG, ShortBeatsAndSettingsStayInside)
{
    const std::deque<float> beat = CleanBeat();
    // A beat shorter than the geometry, one shorter than R0, and settings too short.
    const std::deque<float> shortBeat(beat.begin(), beat.begin() + 400);
    const std::deque<float> tiny(beat.begin(), beat.begin() + 100);
    std::vector<double> r(38, 0.0);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(shortBeat, r, RATE, EcgSettings());
    // Every point lies inside the beat, or has no value (the T wave lies past its end).
    for (size_t k = 26; k < 37; ++k)
        EXPECT_FALSE(r[k] >= 400.0) << k;
    std::vector<double> z(38, 0.0);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(tiny, z, RATE, EcgSettings());
    EXPECT_EQ(std::vector<double>(38, 0.0), z);
    std::vector<double> p = EcgSettings();
    p.resize(30);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, z, RATE, p);
    EXPECT_EQ(std::vector<double>(38, 0.0), z);
}

TEST(AutoMarkECG, WavesWithoutAPeakHaveNoPointsAndDurationsAreNeverNegative)
{
    // R at 300 (pre-P 50, P-R 250, R-T 450, QRS width 100), the level the pre-P baseline.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> shape;
        std::vector<size_t> missing; // point entries without a value
        double qrs;                  // ms, from Q begin to S end
    };
    const Case cases[] = {
        // After S the signal only falls: no T wave.
        {"no T wave", {{0, 0}, {270, 0}, {285, -0.1}, {300, 1.0}, {315, -0.2}, {751, -0.6}}, {34, 35, 36}, -1.0},
        // Before Q nothing rises above Q: no P wave.
        {"no P wave",
         {{0, -0.3}, {270, -0.3}, {285, -0.1}, {300, 1.0}, {315, -0.2}, {330, 0}, {450, 0}, {520, 0.3}, {590, 0}, {751, 0}},
         {26, 27, 28},
         -1.0},
        // A QS complex from 270 to 330: its fiducial point the deepest, Q and S with it.
        {"downward QRS",
         {{0, 0}, {130, 0}, {160, 0.15}, {190, 0}, {270, 0}, {300, -1.0}, {330, 0}, {450, 0}, {520, 0.3}, {590, 0}, {751, 0}},
         {},
         60.0},
    };
    std::vector<double> p = EcgSettings();
    p[20] = p[22] = p[24] = p[26] = p[28] = p[30] = 0.0;
    for (const Case& c : cases) {
        const std::deque<float> beat =
            signals::Sample(752, [&](long i) { return Polyline(static_cast<double>(i), c.shape); });
        std::vector<double> r(38, 0.0);
        r[3] = 800.0;
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, p);
        for (size_t e : c.missing)
            EXPECT_TRUE(std::isnan(r[e])) << c.name << ", entry " << e << ": " << r[e];
        // Every duration has a value of at least 0, or none.
        for (size_t e : {5, 6, 7, 9, 10, 11, 12, 22})
            EXPECT_FALSE(r[e] < 0.0) << c.name << ", entry " << e << ": " << r[e];
        // The points that have a value come in their order: Pb P Pe Qb Q R S Se Tb T Te.
        double before = -1.0;
        for (size_t e = 26; e <= 36; ++e) {
            if (std::isnan(r[e]))
                continue;
            EXPECT_GE(r[e], before) << c.name << ", entry " << e;
            before = r[e];
        }
        if (c.qrs > 0.0) {
            EXPECT_EQ(r[30], 300.0) << c.name;
            EXPECT_EQ(r[32], 300.0) << c.name;
            EXPECT_NEAR(r[6], c.qrs, 3.0) << c.name;
            EXPECT_NEAR(r[7], 590.0 - 270.0, 3.0) << c.name;
            EXPECT_NEAR(r[5], 270.0 - 130.0, 3.0) << c.name;
        }
    }
}

TEST(AutoMarkECG, TWaveRisingStraightOutOfTheSHasNoBeginAndNothingMeasuredFromIt)
{
    // An elevated ST segment: past S the trace never comes back to the T wave's begin level (1 %
    // of its height above the baseline) before rising into the T peak at 520, and falls back to
    // the baseline at 590. The T wave has a peak and an end but no begin.
    const std::vector<std::pair<double, double>> shape = {{0, 0},      {270, 0},    {285, -0.1}, {300, 1.0},
                                                          {315, -0.2}, {330, 0.1},  {450, 0.15}, {520, 0.4},
                                                          {590, 0},    {751, 0}};
    const std::deque<float> beat =
        signals::Sample(752, [&](long i) { return Polyline(static_cast<double>(i), shape); });
    std::vector<double> r(38, 0.0);
    CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, RATE, EcgSettings());
    EXPECT_NEAR(520.0, r[35], 1.0) << "T peak";
    EXPECT_NEAR(590.0, r[36], 2.0) << "T end";
    EXPECT_TRUE(std::isnan(r[34])) << "T begin " << r[34] << ", S end " << r[33];
    // ST, T duration and T area need the T begin; QT and the T amplitude do not.
    for (size_t e : {10, 11, 21})
        EXPECT_TRUE(std::isnan(r[e])) << "entry " << e << ": " << r[e];
    EXPECT_NEAR(590.0 - 270.0, r[7], 3.0) << "QT";
    EXPECT_NEAR(0.4, r[18], 1e-6) << "T amplitude";
}

// ---- The steps of the wave-point search, each on its own

namespace {

std::deque<float> Line(const std::vector<std::pair<double, double>>& corners, long n)
{
    return signals::Sample(n, [&](long i) { return Polyline(static_cast<double>(i), corners); });
}

} // namespace

TEST(ECGWaveSteps, QrsBoundsFromSlopesWhateverTheShape)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        long r;
        long onset;
        long end;
    };
    // A flat 0 around QRS complexes from 100 to 160, R at 130 (or the deepest point).
    const Case cases[] = {
        {"qRs", {{0, 0}, {100, 0}, {110, -0.1}, {130, 1.0}, {145, -0.2}, {160, 0}, {400, 0}}, 130, 100, 160},
        {"R only", {{0, 0}, {100, 0}, {130, 1.0}, {160, 0}, {400, 0}}, 130, 100, 160},
        {"QS", {{0, 0}, {100, 0}, {130, -1.0}, {160, 0}, {400, 0}}, 130, 100, 160},
        {"rS", {{0, 0}, {100, 0}, {110, 0.2}, {130, -1.0}, {160, 0}, {400, 0}}, 130, 100, 160},
        // A q wave whose turn is flat for 8 samples stays part of the QRS.
        {"flat-bottomed q", {{0, 0}, {90, 0}, {100, -0.1}, {108, -0.1}, {130, 1.0}, {160, 0}, {400, 0}}, 130, 90, 160},
        // Nor is a PR segment sinking into the q wave at a fifth of its slope (0.06 over 15
        // samples before a q wave falling 0.02 a sample): the QRS begins where the q wave steepens.
        {"PR sinking into the q wave",
         {{0, 0}, {85, 0}, {100, -0.06}, {110, -0.26}, {130, 1.0}, {145, -0.2}, {160, 0}, {400, 0}}, 130, 100, 160},
        // A wide notched QRS (80 to 160) begins where its first peak leaves the level, not at
        // the notch, nor where a P wave ends 10 samples before it.
        {"notched", {{0, 0}, {80, 0}, {110, 0.85}, {120, 0.5}, {130, 1.0}, {160, 0}, {400, 0}}, 130, 80, 160},
        {"notched after a P wave",
         {{0, 0}, {30, 0}, {50, 0.12}, {70, 0}, {80, 0}, {110, 0.85}, {120, 0.5}, {130, 1.0}, {160, 0}, {400, 0}}, 130, 80, 160},
        // A P wave before the QRS is not: the PR segment between is flat.
        {"P wave 40 samples before",
         {{0, 0}, {20, 0}, {40, 0.15}, {60, 0}, {100, 0}, {130, 1.0}, {160, 0}, {400, 0}}, 130, 100, 160},
    };
    for (const Case& c : cases) {
        const std::deque<float> beat = Line(c.corners, 400);
        const ecgwave::QrsBounds b = ecgwave::QrsBoundsFromSlopes(beat, c.r, 40, 0, 400, 16, 0.05, 0.15, 10);
        EXPECT_NEAR(b.onset, c.onset, 1) << c.name;
        EXPECT_NEAR(b.end, c.end, 1) << c.name;
    }
    // A P wave (a raised cosine from 40 to 100) running straight into the q wave: its fall is
    // steeper than a twentieth of the R wave's rise, and the QRS starts where the two meet.
    const std::deque<float> joined = signals::Sample(400, [](long i) {
        const double x = static_cast<double>(i);
        const double p = x > 40.0 && x < 100.0 ? 0.075 * (1.0 - std::cos(2.0 * M_PI * (x - 40.0) / 60.0)) : 0.0;
        return p + Polyline(x, {{0, 0}, {100, 0}, {110, -0.1}, {130, 1.0}, {160, 0}, {400, 0}});
    });
    const ecgwave::QrsBounds b = ecgwave::QrsBoundsFromSlopes(joined, 130, 40, 0, 400, 16, 0.05, 0.15, 10);
    EXPECT_NEAR(b.onset, 100, 6) << "P wave joined to the q wave";
    EXPECT_NEAR(b.end, 160, 1);
    EXPECT_LT(ecgwave::QrsBoundsFromSlopes(joined, 130, 40, 0, 400, 16, 0.05, 0.15, 1000).onset, 60)
        << "without reading the turns, the QRS would take in the P wave";
    // A ramp never flattens: no bounds; a flat beat has no slope to take a fraction of.
    const std::deque<float> ramp = Line({{0, 0}, {400, 4.0}}, 400);
    const ecgwave::QrsBounds none = ecgwave::QrsBoundsFromSlopes(ramp, 200, 40, 0, 400, 16, 0.05, 0.15, 10);
    EXPECT_EQ(none.onset, -1);
    EXPECT_EQ(none.end, -1);
    const std::deque<float> flat(400, 0.3f);
    EXPECT_EQ(ecgwave::QrsBoundsFromSlopes(flat, 200, 40, 0, 400, 16, 0.05, 0.15, 10).onset, -1);
    EXPECT_EQ(ecgwave::QrsBoundsFromSlopes(flat, 500, 40, 0, 400, 16, 0.05, 0.15, 10).end, -1);
}

// A rat's QRS at 2000 samples/s (R at 200; q wave from -14 to -8 samples, s wave's nadir at +10,
// back at the level at +20) whose s wave returns through one sample of the noise 30 uV above
// its neighbours, where the noise sets the least wave (100 uV, half the s wave's depth): the
// return is still 0.12 mV short of the level there, and the QRS ends where it is back at the
// level, not at the s wave's nadir.
TEST(ECGWaveSteps, QrsEndFollowsAnSWaveReturnPastASampleOfTheNoise)
{
    std::deque<float> beat =
        Line({{0, 0}, {186, 0}, {192, -0.06}, {200, 1.0}, {210, -0.2}, {220, 0}, {400, 0}}, 400);
    const ecgwave::QrsBounds clean = ecgwave::QrsBoundsFromSlopes(beat, 200, 24, 100, 300, 5, 0.05, 0.15, 1, 1, 0.0,
                                                                  0.0, 12, 0.1, 0.0, 1.0, 0.05, 4.0);
    beat[213] += 0.03f;
    const ecgwave::QrsBounds noisy = ecgwave::QrsBoundsFromSlopes(beat, 200, 24, 100, 300, 5, 0.05, 0.15, 1, 1, 0.0,
                                                                  0.0, 12, 0.1, 0.0, 1.0, 0.05, 4.0);
    EXPECT_NEAR(clean.end, 220, 2);
    EXPECT_NEAR(noisy.end, 220, 2) << "the sample of the noise on the return ended the QRS at the nadir";
}

// The average of five beats of a rat (generated: q wave from -7 to -4 ms, 60 uV deep, R at 0)
// under 40 uV of noise and an electrode in motion, at 1000 samples/s, R at 40, with the noise
// floors the beat's own baseline gives. Two samples of the noise before the q wave (-35 uV at
// 31, +55 uV at 32) slope against its fall: the walk back from its nadir (36) is over where the
// q wave meets the level (33, within 2 samples), not past that jump (30).
TEST(ECGWaveSteps, QOnsetIsNotFollowedOverANoiseSlopeAgainstTheQWave)
{
    const std::deque<float> beat = {
        -0.0061, -0.0111, 0.0018, -0.0027, 0.0067, -0.01, -0.0398, -0.0064, 0.0174, 0.0185, -0.0174, -0.0001,
        -0.0139, -0.0251, -0.0175, -0.0052, -0.0228, 0.016, 0.0371, 0.0038, 0.0145, -0.0032, 0.0087, -0.0194,
        0.0281, 0.0107, -0.0202, 0.0028, -0.0127, 0.0004, -0.0113, -0.0348, 0.0549, 0.004, -0.0312, -0.0704,
        -0.072, 0.1204, 0.5004, 0.8379, 1.0041, 0.8919, 0.6015, 0.2024, -0.0825, -0.2284, -0.1955, -0.1208,
        -0.0495, -0.0106, -0.0161, -0.0031, 0.0035, 0.0179, 0.0502, 0.0478, 0.0354, 0.0721, 0.0893, 0.1398,
        0.1428, 0.1449, 0.1687, 0.2426, 0.2412, 0.2225, 0.2173, 0.2393, 0.2666, 0.275, 0.3022, 0.3162,
        0.2635, 0.3142, 0.3234, 0.2689, 0.3345, 0.3267,
    };
    const ecgwave::QrsBounds b =
        ecgwave::QrsBoundsFromSlopes(beat, 40, 12, 4, 77, 2, 0.05, 0.15, 1, 1, 0.0075, 0.0209, 6, 0.0846, 0.0103,
                                     0.0084, 0.037, 2.0, 2, 0.0144, 0.0593);
    EXPECT_NEAR(b.onset, 33, 2);
}

TEST(ECGWaveSteps, AQWaveFallingWithinTheMeansSpanIsReadOnAMeanNoLongerThanItsFall)
{
    // Averaged beats (five beats under 40 uV of noise and an electrode's 50-uV swings; values in
    // mV, R at 40) whose q wave falls to its nadir within the span of the mean over one sample
    // either side: a rat's at 1000 samples/s (60 uV from -7 to -4 ms), a guinea pig's at 500
    // samples/s (80 uV from -14 to -9 ms, two and a half samples). That mean takes in R's first
    // step and the q wave stood less far off the means before it than the noise swings there:
    // the QRS began at the q wave's nadir (-4 for -7, -8 for -14). The generator's q wave
    // leaves the level at -7 and -14 ms: sample 33 of either beat.
    struct Case
    {
        const char* name;
        std::deque<float> beat;
        long lo;
        long reach;
        long hold;
        double floor, end_floor;
        long wave_longest;
        double least, level_noise, wave_noise, mean_least, near_half;
        long fall_half;
        double fall_floor, fall_least;
        double within; // samples
    };
    const Case cases[] = {
        {"rat, 1000 samples/s",
         {-0.0046, -0.0083, 0.0005,  -0.0030, 0.0002,  -0.0458, -0.0513, -0.0007, -0.0186, 0.0022,  -0.0176,
          0.0025,  0.0026,  0.0044,  -0.0504, -0.0129, -0.0237, -0.0429, -0.0259, -0.0084, -0.0370, -0.0091,
          -0.0297, -0.0114, -0.0259, -0.0416, 0.0267,  -0.0048, 0.0109,  0.0110,  -0.0511, -0.0087, -0.0273,
          -0.0535, -0.0196, -0.0533, -0.0724, 0.0979,  0.4566,  0.8395,  1.0051,  0.8739,  0.5876,  0.2341,
          -0.0828, -0.2214, -0.1928, -0.1521, -0.0739, -0.0317, -0.0467, -0.0200},
         4, 12, 2, 0.0302, 0.0201, 6, 0.0681, 0.0366, 0.0329, 0.0368, 2.0, 2, 0.0263, 0.0890, 2.0},
        {"rat at a faster rate, 1000 samples/s",
         {0.1025, 0.0865, 0.0737, 0.0787,  0.0482,  0.0356,  0.0106,  0.0264, 0.0130, 0.0156, 0.0471,
          -0.0017, 0.0369, -0.0111, -0.0057, 0.0129,  0.0329,  0.0510,  0.0335, 0.0056, 0.0323, 0.0144,
          0.0175, 0.0334, 0.0405,  0.0195,  0.0429,  0.0308,  -0.0049, 0.0066, 0.0369, -0.0072, 0.0076,
          0.0225, -0.0006, -0.0249, -0.0272, 0.0919,  0.4893,  0.8778,  1.0135, 0.9237, 0.5985, 0.2022,
          -0.0721, -0.1850, -0.1693, -0.0909, -0.0297, 0.0084, 0.0061, -0.0168},
         4, 12, 2, 0.0138, 0.0071, 6, 0.0445, 0.0419, 0.0177, 0.0360, 2.0, 2, 0.0127, 0.0525, 2.0},
        {"guinea pig, 500 samples/s",
         {0.0236, 0.0278, -0.0063, 0.0630, 0.0304,  0.0240, 0.0381, 0.0274, 0.0587,  0.0435,  0.0901,
          0.1173, 0.1083, 0.1388,  0.1472, 0.1107,  0.0946, 0.1116, 0.0622, 0.0249,  0.0380,  0.0377,
          -0.0115, 0.0346, 0.0645,  0.0272, 0.0182,  0.0722, 0.0435, -0.0009, 0.0178, 0.0105, 0.0403,
          0.0117, 0.0158, -0.0448, -0.0003, 0.1890, 0.5800, 0.9168, 1.0142,  0.8276,  0.4515,  0.0318,
          -0.0924, -0.1040, -0.0430, 0.0034, 0.0239, -0.0102, 0.0058, 0.0079},
         0, 17, 4, 0.0463, 0.0181, 9, 0.0593, 0.0745, 0.0362, 0.0335, 1.0, 1, 0.0463, 0.0665, 2.0},
    };
    for (const Case& c : cases) {
        const long n = static_cast<long>(c.beat.size());
        const ecgwave::QrsBounds b = ecgwave::QrsBoundsFromSlopes(
            c.beat, 40, c.reach, c.lo, n, c.hold, 0.05, 0.15, 1, 1, c.floor, c.end_floor, c.wave_longest, c.least,
            c.level_noise, c.wave_noise, c.mean_least, c.near_half, c.fall_half, c.fall_floor, c.fall_least);
        EXPECT_NEAR(b.onset, 33, c.within) << c.name;
    }
}

TEST(ECGWaveSteps, QrsOnsetStopsAtTheBaselinesNoiseAndAtTheDriftBeforeAnR)
{
    // A QRS from 100 to 160 (R 3.0 at 130, rising 0.1 a sample) after a baseline wandering up
    // at 0.01 a sample with a ripple of +-0.002 (steeper than a twentieth of the R wave's rise):
    // the wander is no QRS once the threshold is at least twice the slope of the baseline's
    // flattest 20 samples.
    const std::deque<float> wandering = signals::Sample(400, [](long i) {
        const double x = static_cast<double>(i);
        const double wander = i < 100 ? 0.01 * (x - 100.0) + 0.002 * std::sin(M_PI * x / 2.0) : 0.0;
        return wander + Polyline(x, {{0, 0}, {100, 0}, {130, 3.0}, {160, 0}, {400, 0}});
    });
    const double noise = ecgwave::FlatSlopeNoise(wandering, 10, 90, 20, 1);
    // The central difference of the ripple is 0.002 cos(pi x / 2): the wander's slope 0.01 plus
    // at most 0.002 in every stretch.
    EXPECT_NEAR(noise, 0.01 + 0.002, 1e-3);
    EXPECT_NEAR(ecgwave::QrsBoundsFromSlopes(wandering, 130, 40, 0, 400, 16, 0.05, 0.15, 1, 1, 2.0 * noise).onset,
                100, 1);
    EXPECT_LT(ecgwave::QrsBoundsFromSlopes(wandering, 130, 40, 0, 400, 16, 0.05, 0.15, 1).onset, 50)
        << "without the floor the QRS runs on into the wander";
    // An rS complex (r 0.5 at 112, S -1.0 at 130) after a drift of the PR segment rising 0.2 over
    // 40 samples (a little steeper than a twentieth of the S wave's fall) from the foot of a P
    // wave: the r wave begins the QRS.
    const std::deque<float> rs = Line({{0, 0}, {30, 0}, {45, 0.1}, {55, -0.2}, {95, 0}, {100, 0},
                                       {112, 0.5}, {130, -1.0}, {150, 0}, {400, 0}},
                                      400);
    EXPECT_NEAR(ecgwave::QrsBoundsFromSlopes(rs, 130, 40, 0, 400, 16, 0.05, 0.15, 1).onset, 100, 1);
}

TEST(ECGWaveSteps, OneSampleOfNoiseIsNoWaveOfTheQrsWhenItsTurnsAreReadOnTheMean)
{
    // An R wave from 100 to 160 (1.0 at 130) with one sample of noise 0.06 high 8 samples before
    // it and 10 after it, against a noise floor its slope stays below and a least wave of 0.05:
    // read sample by sample the spike passes for an s wave after R; read on the mean over 2
    // samples either side (0.012 high) it is none. Before R a first wave's turn is read on the
    // mean of the samples within half the slopes' half width (1 of 2) even without that mean's
    // least: the spike (0.02 high there) is no q wave either.
    std::deque<float> beat = Line({{0, 0}, {100, 0}, {130, 1.0}, {160, 0}, {400, 0}}, 400);
    beat[92] = beat[170] = 0.06f;
    const auto bounds = [&](double mean_least) {
        return ecgwave::QrsBoundsFromSlopes(beat, 130, 40, 0, 400, 16, 0.05, 0.15, 2, 2, 0.02, 0.02, 20, 0.05, 0.0,
                                            std::numeric_limits<double>::infinity(), mean_least);
    };
    const ecgwave::QrsBounds raw = bounds(-1.0);
    const ecgwave::QrsBounds calm = bounds(0.05);
    EXPECT_NEAR(calm.onset, 100, 4);
    EXPECT_NEAR(calm.end, 160, 4);
    EXPECT_NEAR(raw.onset, 100, 4);
    EXPECT_GT(raw.end, 166) << "the spike taken for an s wave";
}

TEST(ECGWaveSteps, AShortQWaveIsReadFromItsOwnExtremeNotFromTheMeanThatTakesInR)
{
    // A rat's averaged beat at 1000 samples/s (values in mV, R at 100): a q wave of 60 uV over 3
    // samples (its first step within the noise) whose deepest sample lies next to R's upstroke.
    // The mean of three samples at that sample is 5 uV above the level (it takes in R's first
    // step); the q wave stands 40 uV deep on the means beside it. The QRS begins where the q wave
    // leaves the level, not at its nadir.
    std::deque<float> beat(400, 0.0f);
    const float qrs[] = {0.0036f, -0.0028f, -0.0276f, -0.0303f, -0.0601f, 0.1067f, 0.4681f, 0.8579f, 1.0038f,
                         0.8888f, 0.5662f,  0.2106f,  -0.0940f, -0.2084f, -0.1500f, -0.1000f, -0.0500f};
    for (size_t k = 0; k < std::size(qrs); ++k)
        beat[92 + k] = qrs[k];
    const ecgwave::QrsBounds b = ecgwave::QrsBoundsFromSlopes(beat, 100, 6, 0, 400, 2, 0.05, 0.15, 1, 1, 0.0, 0.0,
                                                              6, 0.035, 0.0, std::numeric_limits<double>::infinity(),
                                                              -1.0, 2.0);
    EXPECT_NEAR(b.onset, 93, 1) << "the q wave's nadir is at 96";
}

TEST(ECGWaveSteps, ADipOfTheNoiseShorterThanAQWaveIsNoneAtAnyRate)
{
    // 360 samples/s (2 ms is 0.72 of a sample): an R wave rising straight off the level from 100
    // to 130, after the noise's bump of 0.019 at 88 and a dip of two samples (-0.020 and -0.018
    // at 93 and 94) 0.039 under it, against a least wave of 0.031. Each sample read alone, the dip
    // passes for a q wave and the QRS begins at the bump; read on the mean over 2 ms either side,
    // each sample standing for its own 2.8 ms, the dip is 0.029 under the bump and no wave. A
    // q wave lasting 11 ms (0.04 deep at 96, from 92 to 100) is one either way. (The level's
    // noise reaches 0.05.)
    std::deque<float> beat = Line({{0, 0}, {100, 0}, {130, 1.0}, {160, 0}, {400, 0}}, 400);
    beat[88] = 0.019f;
    beat[93] = -0.020f;
    beat[94] = -0.018f;
    std::deque<float> q_wave = Line({{0, 0}, {92, 0}, {96, -0.04}, {100, 0}, {130, 1.0}, {160, 0}, {400, 0}}, 400);
    const auto onset = [](const std::deque<float>& b, double near_half) {
        return ecgwave::QrsBoundsFromSlopes(b, 130, 14, 0, 400, 6, 0.05, 0.15, 1, 1, 0.004, 0.004, 14, 0.031, 0.05,
                                            std::numeric_limits<double>::infinity(), -1.0, near_half)
            .onset;
    };
    EXPECT_LT(onset(beat, 0.0), 95) << "the dip taken for a q wave";
    EXPECT_NEAR(onset(beat, 0.72), 100, 1);
    EXPECT_NEAR(onset(q_wave, 0.0), 92, 1);
    EXPECT_NEAR(onset(q_wave, 0.72), 92, 1);
    // At 250 samples/s (2 ms is half a sample) each sample is the mean over its own 4 ms.
    EXPECT_EQ(onset(beat, 0.5), onset(beat, 0.0));
}

TEST(ECGWaveSteps, ADipAndABumpOfTheNoiseAfterRAreNoSWaveAtAnyRate)
{
    // 360 samples/s: an R wave falling to the level at 160, then the noise: a dip of 0.019 at 163
    // and, 4 samples on, one sample 0.022 over the level (0.041 against a least wave of 0.031,
    // steep over one sample either side). Read sample by sample it passes for an s wave and its
    // return; read on the means over 2 ms either side it is 0.027 and none. A sharp s wave (0.11
    // deep at 163, back at 170) ends the QRS either way.
    std::deque<float> beat = Line({{0, 0}, {100, 0}, {130, 1.0}, {160, 0}, {400, 0}}, 400);
    const float noise[] = {-0.017f, 0.001f, -0.019f, -0.005f, -0.001f, -0.020f, 0.022f, -0.012f, -0.012f};
    for (size_t k = 0; k < std::size(noise); ++k)
        beat[161 + k] = noise[k];
    const std::deque<float> s_wave = Line({{0, 0}, {100, 0}, {130, 1.0}, {163, -0.11}, {170, 0}, {400, 0}}, 400);
    const auto end = [](const std::deque<float>& b, double near_half) {
        return ecgwave::QrsBoundsFromSlopes(b, 130, 14, 0, 400, 6, 0.05, 0.15, 1, 1, 0.004, 0.004, 14, 0.031, 0.05,
                                            std::numeric_limits<double>::infinity(), -1.0, near_half)
            .end;
    };
    EXPECT_GT(end(beat, 0.0), 164) << "the noise taken for an s wave";
    EXPECT_NEAR(end(beat, 0.72), 160, 2);
    EXPECT_NEAR(end(s_wave, 0.0), 170, 2);
    EXPECT_NEAR(end(s_wave, 0.72), 170, 2);
}

TEST(ECGWaveSteps, AnSWaveRunningIntoTheTWaveEndsTheQrsWhereItsReturnIsOver)
{
    // A rat's averaged beat at 1000 samples/s under an electrode in motion (values in mV, R at
    // 100): the s wave's nadir at +5, its return over at +10, where the T wave rises on at once,
    // no ST segment between. Its return is a little gentler than the end fraction of R's fall,
    // and one sample of the noise at the T wave's foot (+12, 30 uV over the sample before it) is
    // its furthest point before the beat slows, 7 samples after its nadir against the 6 a wave
    // of the QRS takes at most. The baseline's white noise (alternating samples 5 uV either side
    // of the level: 12 uV read on its bends) keeps one sample within 36 uV of the beat: the
    // return is over by +11, and the QRS ends there, not at the s wave's nadir (+4, the T wave
    // taken to begin at the turn). On a baseline without that noise the furthest point holds.
    std::deque<float> clean = Line({{0, 0}, {93, 0}, {96, -0.06}, {100, 1.0}, {120, 0.089}, {135, 0.3}, {173, 0},
                                    {400, 0}},
                                   400);
    const float after_r[] = {1.023f,  0.876f,  0.635f,  0.253f, -0.086f, -0.191f, -0.160f,
                             -0.148f, -0.077f, -0.042f, 0.002f, 0.020f,  0.050f,  0.018f,
                             0.002f,  0.049f,  0.046f,  0.053f, 0.081f,  0.089f};
    for (size_t k = 0; k < std::size(after_r); ++k)
        clean[100 + k] = after_r[k];
    std::deque<float> noisy = clean;
    for (long k = 64; k < 93; ++k)
        noisy[static_cast<size_t>(k)] = k % 2 == 0 ? 0.005f : -0.005f;
    const auto end = [](const std::deque<float>& beat) {
        return ecgwave::QrsBoundsFromSlopes(beat, 100, 12, 64, 137, 2, 0.05, 0.15, 1, 1, 0.0071, 0.0191, 6, 0.0373,
                                            0.0151, 0.012, 0.0364, 2.0)
            .end;
    };
    EXPECT_NEAR(end(noisy), 110, 2) << "the s wave's nadir is at 105";
    EXPECT_LT(end(clean), 106);
}

TEST(ECGWaveSteps, ApexNearIsTheLargerWaveAtEitherEndOfTheFlank)
{
    // An R wave (0.5 at 100) and an S wave (-0.2 at 106) on a baseline of 0; a fiducial point on
    // the flank between them goes to the R wave, the larger deflection, even where the S trough
    // lies nearer, unless only the S trough is within reach; on a peak it stays; with neither end
    // of its flank within reach, or on the flat baseline, it stays.
    const std::deque<float> rs = Line({{0, 0}, {90, 0}, {100, 0.5}, {106, -0.2}, {115, 0}, {200, 0}}, 200);
    struct Case
    {
        long j;
        long reach;
        long apex;
    };
    const Case cases[] = {{103, 5, 100}, {104, 5, 100}, {105, 4, 106}, {100, 5, 100}, {106, 5, 106},
                          {103, 2, 103}, {95, 10, 100}, {120, 10, 120}};
    for (const Case& c : cases)
        EXPECT_EQ(ecgwave::ApexNear(rs, c.j, c.reach, 0.0), c.apex) << c.j << " within " << c.reach;
}

TEST(ECGWaveSteps, WrapStepIsAJumpNoHeartMakes)
{
    // An R wave of 2.2 over a range of +-1 stored wrapped: it climbs to 1, jumps to -1 at 119
    // and climbs on to 0.2 at R; it jumps back on its way down at 140.
    const std::deque<float> wrapped = signals::Sample(300, [](long i) {
        const double x = 1.0 + Polyline(static_cast<double>(i), {{0, 0}, {100, 0}, {130, 2.2}, {160, 0}, {300, 0}});
        return x - 2.0 * std::floor(x / 2.0) - 1.0;
    });
    EXPECT_NEAR(ecgwave::WrapStep(wrapped, 0, 300), 113, 1);
    // The steepest of real QRS complexes, even one sample wide at its peak, steps in stages.
    const std::deque<float> sharp = Line({{0, 0}, {100, 0}, {103, 1.5}, {106, -0.3}, {110, 0}, {300, 0}}, 300);
    EXPECT_EQ(ecgwave::WrapStep(sharp, 0, 300), -1);
    EXPECT_EQ(ecgwave::WrapStep(std::deque<float>(300, 0.2f), 0, 300), -1) << "flat";
    EXPECT_EQ(ecgwave::WrapStep(wrapped, 200, 300), -1) << "outside the range searched";
}

TEST(AutoMarkECG, SpikeRemovalTakesOffPacingSpikesButNotTheCornersOfAWrappedQRS)
{
    // 1000 samples per second: a 2-ms pacing spike of 0.8 on the baseline, then an R wave of
    // 2.2 over a range of +-1 stored wrapped (it climbs to 0.99, jumps to -0.89 at 131 and back
    // up at 153).
    const std::deque<float> lead = signals::Sample(300, [](long i) {
        double x = 1.0 + Polyline(static_cast<double>(i), {{0, 0}, {110, 0}, {140, 2.2}, {170, 0}, {300, 0}});
        x = x - 2.0 * std::floor(x / 2.0) - 1.0;
        return i == 50 || i == 51 ? x + 0.8 : x;
    });
    const std::deque<float> out = CAutoMarkCalculation::ECGWithoutSpikes(lead, 1000.0);
    ASSERT_EQ(out.size(), lead.size());
    EXPECT_NEAR(out[50], 0.0f, 1e-6f);
    EXPECT_NEAR(out[51], 0.0f, 1e-6f);
    // The cliffs keep their corners: the highest sample before the first jump, the lowest after.
    for (long j = 120; j < 165; ++j)
        if (std::fabs(lead[static_cast<size_t>(j + 1)] - lead[static_cast<size_t>(j)]) > 1.0) {
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], lead[static_cast<size_t>(j)]) << j;
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(j + 1)], lead[static_cast<size_t>(j + 1)]) << j + 1;
        }
}

TEST(ECGWaveSteps, FlattestStretchIsTheBaselineNotAWavesFlatTop)
{
    // TP segment at 0.05 (with a little ripple), a P wave with a flat top of 30 samples at 0.2,
    // the PR segment at 0.02 (flat), then the QRS.
    std::deque<float> beat =
        Line({{0, 0.05}, {100, 0.05}, {130, 0.2}, {160, 0.2}, {190, 0.02}, {240, 0.02}, {260, 1.0}}, 300);
    for (long i = 0; i < 100; ++i)
        beat[static_cast<size_t>(i)] += (i % 2 ? 0.002f : -0.002f);
    const ecgwave::Stretch s = ecgwave::FlattestStretch(beat, 0, 240, 20);
    EXPECT_LE(s.first + 20, 101) << "the TP segment, where most of the stretch lies";
    EXPECT_NEAR(s.level, 0.05, 1e-3);
    // Without the TP segment, the PR segment.
    const ecgwave::Stretch pr = ecgwave::FlattestStretch(beat, 100, 240, 20);
    EXPECT_GE(pr.first, 190);
    EXPECT_NEAR(pr.level, 0.02, 1e-6);
    // Equal flatness: the latest stretch, nearest the QRS.
    const std::deque<float> two = Line({{0, 0.0}, {50, 0.0}, {60, 0.5}, {70, 0.0}, {120, 0.0}}, 120);
    EXPECT_EQ(ecgwave::FlattestStretch(two, 0, 120, 20).first, 100);
    // A range shorter than the width is one stretch; an empty one none.
    EXPECT_EQ(ecgwave::FlattestStretch(two, 10, 15, 20).first, 10);
    EXPECT_EQ(ecgwave::FlattestStretch(two, 30, 30, 20).first, -1);
    EXPECT_EQ(ecgwave::FlattestStretch(two, 100, 500, 20).first, 100);
}

TEST(AutoMarkECG, AmplitudeLevelIsThePrSegmentNeverThePWavesTail)
{
    // At 1000 samples/s (a 20-sample stretch) the baseline lies at `drift` up to 100 and again from
    // the P wave's end to the QRS onset (a raised-cosine P wave of `p_amp` over 100 to 190, on the
    // level from 190 on); the QRS rises from `q_on`. The row's P end and isoelectric level are
    // given as a delineation might read them, the level the amplitudes are read against is the
    // baseline under the P wave.
    struct Case
    {
        const char* what;
        double p_amp;
        double drift; // the baseline before the P wave, off the PR segment's 0
        double p_end;
        double q_on;
        double iso;
        double level;
    };
    const Case cases[] = {
        {"no PR segment, the P end read 24 ms early on its fall", 0.12, 0.0, 166.0, 190.0, 0.0, 0.0},
        {"the same under an inverted P wave", -0.12, 0.0, 166.0, 190.0, 0.0, 0.0},
        {"a 25-ms PR segment, the level read up the P wave's fall", 0.12, 0.0, 190.0, 215.0, 0.015, 0.0},
        {"a 60-ms PR segment under a baseline that wandered down", 0.12, -0.03, 190.0, 250.0, -0.03, 0.0},
    };
    for (const Case& c : cases) {
        std::deque<float> beat(400, 0.0f);
        for (long i = 0; i < 400; ++i) {
            const double t = static_cast<double>(i);
            double v = t < 100.0 ? c.drift : 0.0;
            if (t > 100.0 && t < 190.0)
                v = c.drift * (190.0 - t) / 90.0 + c.p_amp * 0.5 * (1.0 - std::cos(2.0 * M_PI * (t - 100.0) / 90.0));
            if (t >= c.q_on)
                v = std::min(1.0, (t - c.q_on) / 40.0);
            beat[static_cast<size_t>(i)] = static_cast<float>(v);
        }
        std::vector<double> r(38, 0.0);
        r[27] = 145.0;
        r[28] = c.p_end;
        r[29] = c.q_on;
        r[37] = c.iso;
        EXPECT_NEAR(CAutoMarkCalculation::AmplitudeLevel(beat, r, 1000.0f), c.level, 1e-3) << c.what;
    }
}

TEST(AutoMarkECG, AmplitudeLevelWithoutAPrSegmentIsTheRestAfterThePreviousTWave)
{
    // At 1000 samples/s and an R-R of 400 ms: the previous beat's inverted T wave returns to the
    // baseline (0) at 85, the beat rests 15 ms, and a raised-cosine P wave of 0.12 over 100 to 190
    // runs straight into the QRS, which rises from 190. The isoelectric level was read up the P
    // wave (0.06); the row's T end lies one R-R after the previous one. Where the noise hid the P
    // onset (empty) the rest still ends before the P wave, whose end may be read up its fall.
    struct Case
    {
        const char* what;
        double p_end;
        double t_end; // the previous T end as the row's T end puts it
        bool spike;   // a 2-ms pacing spike of 0.8 mV in the rest
        double level;
        double p_on = 100.0;
    };
    constexpr double kHidden = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"the P end at the QRS onset", 190.0, 85.0, false, 0.0},
        {"the P end read 24 ms early, on the P wave's tail", 166.0, 85.0, false, 0.0},
        {"a pacing spike in the rest", 190.0, 85.0, true, 0.0},
        {"the T end read 3 ms late", 190.0, 88.0, false, 0.0},
        {"a T end read past the P onset leaves no rest", 190.0, 110.0, false, 0.06},
        {"the P onset hidden", 190.0, 85.0, false, 0.0, kHidden},
        {"the P onset hidden, the P end read 24 ms early", 166.0, 85.0, false, 0.0, kHidden},
        {"the P onset hidden, a PR stretch on the P wave's tail", 160.0, 85.0, false, 0.0, kHidden},
    };
    for (const Case& c : cases) {
        std::deque<float> beat(400, 0.0f);
        for (long i = 0; i < 400; ++i) {
            const double t = static_cast<double>(i);
            double v = 0.0;
            if (t < 35.0)
                v = -0.3;
            else if (t < 85.0)
                v = -0.3 * 0.5 * (1.0 + std::cos(M_PI * (t - 35.0) / 50.0));
            else if (t > 100.0 && t < 190.0)
                v = 0.12 * 0.5 * (1.0 - std::cos(2.0 * M_PI * (t - 100.0) / 90.0));
            else if (t >= 190.0)
                v = std::min(1.0, (t - 190.0) / 40.0);
            if (c.spike && (i == 94 || i == 95))
                v += 0.8;
            beat[static_cast<size_t>(i)] = static_cast<float>(v);
        }
        std::vector<double> r(38, 0.0);
        r[3] = 400.0;
        r[26] = c.p_on;
        r[27] = 145.0;
        r[28] = c.p_end;
        r[29] = 190.0;
        r[36] = c.t_end + 400.0;
        r[37] = 0.06;
        EXPECT_NEAR(CAutoMarkCalculation::AmplitudeLevel(beat, r, 1000.0f), c.level, 1e-3) << c.what;
    }
}

TEST(AutoMarkECG, AmplitudeLevelWithoutAPWaveIsTheBaselineTheRestSwingsAbout)
{
    // At 1000 samples/s, R at 300, the QRS onset at `q_on`, the T end at 590 and an R-R of 600 ms
    // (the previous beat's T ended 10 ms before the window opens); no P wave. Before the QRS the
    // baseline 0 carries fibrillatory waves of `ripple` mV at 5 Hz (a 200-ms period) from `waves`
    // on. The level the amplitudes are read against is that baseline, not the waves' crest or
    // trough a flattest stretch reads (`iso`), nor what lies outside the rest: the previous beat's
    // T wave, smeared to sample 60 in an average whose earliest beat came 530 ms after the one
    // before it, or a hump before the longest P-R (a P wave of a longer P-R than the search's).
    struct Case
    {
        const char* what;
        double ripple;
        long waves;
        long q_on;
        double smear;  // the previous T wave's height at sample 0, falling to 0 at sample 60
        double hump;   // a raised cosine over 20 to 110
        double shortest_rr;
        double longest_pr;
        double iso;
        double level;
    };
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a whole wave after the previous T end", 0.03, 0, 200, 0.0, 0.0, kNone, 300.0, 0.03, 0.0},
        {"a whole wave after the earliest beat's T end", 0.03, 60, 260, 0.1, 0.0, 530.0, 300.0, -0.03, 0.0},
        {"a flat rest after a hump before the longest P-R", 0.0, 0, 260, 0.0, 0.12, kNone, 180.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        std::deque<float> beat(400, 0.0f);
        for (long i = 0; i < 400; ++i) {
            const double t = static_cast<double>(i);
            double v = 0.0;
            if (i >= c.waves && i < c.q_on)
                v += c.ripple * std::sin(2.0 * M_PI * (t - static_cast<double>(c.waves)) / 200.0);
            if (t < 60.0)
                v += c.smear * (60.0 - t) / 60.0;
            if (t > 20.0 && t < 110.0)
                v += c.hump * 0.5 * (1.0 - std::cos(2.0 * M_PI * (t - 20.0) / 90.0));
            if (i >= c.q_on)
                v = std::min(1.0, (t - static_cast<double>(c.q_on)) / 40.0);
            beat[static_cast<size_t>(i)] = static_cast<float>(v);
        }
        std::vector<double> r(38, kNone);
        r[3] = 600.0;
        r[29] = static_cast<double>(c.q_on);
        r[31] = 300.0;
        r[36] = 590.0;
        r[37] = c.iso;
        std::vector<double> p = EcgSettings();
        p[7] = c.longest_pr;
        EXPECT_NEAR(CAutoMarkCalculation::AmplitudeLevel(beat, r, RATE, p, c.shortest_rr), c.level, 1e-3) << c.what;
    }
}

TEST(AutoMarkECG, TWaveHeightIsReadAgainstTheBaselineEitherSideOfIt)
{
    // At 1000 samples/s: P waves of 0.12 mV over 60 to 150 (and one R-R later), a QRS over 200 to
    // 300 (R 1 mV at 250), a T wave of 0.3 mV over 380 to 560 (its top at 470), all on a baseline
    // rising `slope` mV a sample. The T wave's height is 0.3 over the baseline under its top,
    // which the line through the PR segment and the rest after the T wave finds, on a rest the
    // window ends within 30 ms after the T wave too; without room for that rest (15 ms) it is
    // read against the PR segment, `slope` times 295.5 samples below the T wave's top (the PR
    // stretch's middle at 174.5). A pacing spike of 0.8 mV before the next P wave is no part of
    // the rest, and without a P onset the next P wave is where its top and end put it.
    struct Case
    {
        const char* what;
        double slope;
        long n;
        double rr;
        bool spike;
        bool p_onset;
        double t_height;
    };
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const double slope = 0.2 / 700.0;
    const Case cases[] = {
        {"a flat baseline", 0.0, 700, 800.0, false, true, 0.3},
        {"a wandering baseline", slope, 700, 800.0, false, true, 0.3},
        {"a pacing spike before the next P wave", slope, 700, 540.0, true, true, 0.3},
        {"the P onset empty", slope, 700, 540.0, false, false, 0.3},
        {"a rest the window ends within", slope, 590, 800.0, false, true, 0.3},
        {"no room for a rest after the T wave", slope, 575, 800.0, false, true, 0.3 + slope * 295.5},
    };
    const CAutoMarkCalculation marking;
    for (const Case& c : cases) {
        std::deque<float> beat(static_cast<size_t>(c.n), 0.0f);
        const auto p_wave = [](double t) {
            return t > 60.0 && t < 150.0 ? 0.12 * 0.5 * (1.0 - std::cos(2.0 * M_PI * (t - 60.0) / 90.0)) : 0.0;
        };
        for (long i = 0; i < c.n; ++i) {
            const double t = static_cast<double>(i);
            double v = c.slope * t + p_wave(t) + p_wave(t - c.rr);
            if (t > 200.0 && t < 300.0)
                v += 1.0 - std::fabs(t - 250.0) / 50.0;
            if (t > 380.0 && t < 560.0)
                v += 0.3 * 0.5 * (1.0 - std::cos(2.0 * M_PI * (t - 380.0) / 180.0));
            if (c.spike && (i == 54 + static_cast<long>(c.rr) || i == 55 + static_cast<long>(c.rr)))
                v += 0.8;
            beat[static_cast<size_t>(i)] = static_cast<float>(v);
        }
        std::vector<double> r(38, kNone);
        r[3] = c.rr;
        r[26] = c.p_onset ? 60.0 : kNone;
        r[27] = 105.0;
        r[28] = 150.0;
        r[29] = 200.0;
        r[30] = 200.0;
        r[31] = 250.0;
        r[32] = 300.0;
        r[33] = 300.0;
        r[34] = 380.0;
        r[35] = 470.0;
        r[36] = 560.0;
        r[37] = c.slope * 175.0;
        marking.CalculateECGParametersForSingleCycle(beat, r, RATE, EcgSettings());
        EXPECT_NEAR(r[18], c.t_height, 2e-3) << c.what;
    }
}

TEST(ECGWaveSteps, PWavePeakLiesPastThePreviousTWavesFlank)
{
    // The search opens on the falling flank of a T wave (from 0.4 at 10 down to 0 at 60), then a
    // P wave of 0.15 peaks at 120, lower than where the flank starts.
    const std::deque<float> beat = Line({{0, 0.45}, {10, 0.4}, {60, 0}, {90, 0}, {120, 0.15}, {150, 0}, {200, 0}}, 200);
    EXPECT_NEAR(ecgwave::PastFallingFlank(beat, 10, 200, 2), 60, 2) << "the foot, over 2 samples either side";
    EXPECT_EQ(ecgwave::PastFallingFlank(beat, 100, 200, 2), 100) << "not falling there";
    EXPECT_EQ(ecgwave::WavePeakAfter(beat, 5, 180, 0.0f, 2), 120);
    // No wave above the floor: none.
    EXPECT_EQ(ecgwave::WavePeakAfter(beat, 5, 180, 0.5f, 2), -1);
    EXPECT_EQ(ecgwave::WavePeakAfter(beat, 170, 160, 0.0f, 2), -1);
    // A search ending on the rise into the QRS (an r wave's upstroke or the drift before it) finds
    // no P wave there: the P wave lies before the search, or is the peak within it.
    const std::deque<float> r_wave = Line({{0, 0}, {60, 0}, {100, 0.1}, {110, 0.6}, {120, -1.0}, {200, 0}}, 200);
    EXPECT_EQ(ecgwave::WavePeakAfter(r_wave, 40, 104, -1.0f, 2), -1) << "the r wave's foot";
    EXPECT_EQ(ecgwave::WavePeakAfter(r_wave, 40, 95, -1.0f, 2), -1) << "the drift into it";
    EXPECT_EQ(ecgwave::WavePeakAfter(beat, 5, 150, 0.0f, 2), 120) << "a P wave before the QRS";
    // A search that ends on the rise into the QRS (its onset misplaced, as on a QRS stored
    // wrapped) still finds the P wave before that rise's foot.
    const std::deque<float> rising = Line({{0, 0}, {60, 0}, {90, 0.15}, {120, 0}, {140, 0}, {170, 0.9}, {200, 0.9}}, 200);
    EXPECT_EQ(ecgwave::WavePeakAfter(rising, 5, 165, -1.0f, 2), 90);
    // At a low sampling rate (the flank compared over one sample either side) a P wave whose
    // rise began before the search peaks three samples into it: its own peak, where the highest
    // sample of a flank falling from the search's start lies at that start.
    const std::deque<float> early = Line({{0, 0.1}, {3, 0.12}, {12, 0}, {40, 0}}, 40);
    EXPECT_EQ(ecgwave::WavePeakAfter(early, 0, 38, -1.0f, 1), 3);
    const std::deque<float> flank = Line({{0, 0.12}, {12, 0}, {20, 0}, {26, 0.05}, {32, 0}, {40, 0}}, 40);
    EXPECT_EQ(ecgwave::WavePeakAfter(flank, 0, 38, -1.0f, 1), 26);
}

TEST(ECGWaveSteps, WaveEdgeAtItsLevelOrWhereItHasRunOut)
{
    // A T wave peaking at 100 (0.3) falling to 0.05 at 160 and running out there at 0.05, above
    // the level 0.
    const std::deque<float> beat = Line({{0, 0.05}, {40, 0.05}, {100, 0.3}, {160, 0.05}, {300, 0.05}}, 300);
    EXPECT_NEAR(ecgwave::WaveEdge(beat, 100, 300, 1, 0.0f, 8, 0.1), 160, 9) << "run out";
    EXPECT_NEAR(ecgwave::WaveEdge(beat, 100, 0, -1, 0.0f, 8, 0.1), 40, 9) << "its begin";
    EXPECT_EQ(ecgwave::WaveEdge(beat, 100, 300, 1, 0.1f, 8, 0.1), 148) << "its level first";
    // Still falling where the search must stop: no edge.
    EXPECT_EQ(ecgwave::WaveEdge(beat, 100, 140, 1, 0.0f, 8, 0.1), -1);
    EXPECT_EQ(ecgwave::WaveEdge(beat, 400, 300, 1, 0.0f, 8, 0.1), -1);

    // A fall that pauses a third of the way down (0.1 from 140 to 160) before it reaches the level
    // at 200: where the wave must ease near the level (0.045), the pause is no end.
    const std::deque<float> paused = Line({{0, 0}, {40, 0}, {100, 0.3}, {140, 0.1}, {160, 0.1}, {200, 0}, {300, 0}}, 300);
    EXPECT_NEAR(ecgwave::WaveEdge(paused, 100, 300, 1, 0.0f, 8, 0.1), 150, 12) << "the pause, without a band";
    EXPECT_NEAR(ecgwave::WaveEdge(paused, 100, 300, 1, 0.0f, 8, 0.1, 0.045), 200, 2) << "back at the level";
}

TEST(ECGWaveSteps, LargestDeflectionIsTheTWavesPeakEitherPolarity)
{
    // ST-T stretches of 400 samples about a level of 0 (the longest low ST segment 60 samples).
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        long at; // -1: no T wave
        bool inverted;
        bool outlasts;
    };
    const Case cases[] = {
        {"upright", {{0, 0}, {100, 0}, {180, 0.3}, {260, 0}, {400, 0}}, 180, false, false},
        {"inverted", {{0, 0}, {100, 0}, {180, -0.3}, {260, 0}, {400, 0}}, 180, true, false},
        // A low ST segment back at the level after 45 samples: the upright wave after it is the
        // T wave though the ST segment lies further from the level.
        {"low ST, then a low upright T", {{0, -0.06}, {30, -0.07}, {45, 0}, {70, 0.05}, {100, -0.01}, {400, -0.01}},
         70, false, false},
        // Below the level for 200 samples, a dip, then a low hump back at the level by 300: the
        // dip is an inverted T wave, the hump a U wave.
        {"dip after a long low ST, then a U wave",
         {{0, -0.06}, {150, -0.06}, {170, -0.09}, {200, 0.0}, {220, 0.04}, {260, 0.04}, {300, 0}, {400, 0}},
         170, true, false},
        // A flat ST segment 0.15 down, then a T wave rising through the level 115 samples on (a
        // slow heart's) to its peak and back to the level: lowest on the ST segment, not in a
        // trough below it, the beat holds an upright T wave.
        {"long depressed ST, then an upright T through the level",
         {{0, -0.15}, {40, -0.15}, {190, 0.15}, {300, 0}, {400, 0}}, 190, false, false},
        // An elevated ST segment falling into a deep inverted T wave.
        {"high ST, then an inverted T", {{0, 0.05}, {60, 0.05}, {150, -0.3}, {230, 0}, {400, 0}}, 150, true, false},
        {"still rising at the end", {{0, 0}, {100, 0}, {400, 0.3}}, 399, false, true},
        {"on the level", {{0, 0}, {400, 0}}, -1, false, false},
    };
    for (const Case& c : cases) {
        const ecgwave::TWavePeak t = ecgwave::LargestDeflection(Line(c.corners, 400), 0, 400, 0.0, 60, 2);
        EXPECT_NEAR(t.at, c.at, 1) << c.name;
        if (c.at < 0)
            continue;
        EXPECT_EQ(t.inverted, c.inverted) << c.name;
        EXPECT_EQ(t.outlasts, c.outlasts) << c.name;
    }
}

TEST(AutoMarkECG, TEndLimitSaysWhatEndedTheSearch)
{
    // R at 300 (pre-P 50, P-R 250, R-T 450); the level the pre-P baseline; a QRS from 270 to
    // 330; a P wave from 130 to 190; a T wave from 400 up to 0.4 at 500 and straight
    // down to the level at `t_end`. The next beat begins at `end` (its P wave as far after that
    // as this one's begins after R less the longest P-R: 80 samples; without a P wave its QRS, 220
    // samples after it).
    using Limit = CAutoMarkCalculation::TEndLimit;
    struct Case
    {
        const char* name;
        bool p_wave;
        double t_end;
        long end;
        Limit limit;
        double found; // the T end, or NaN
    };
    const Case cases[] = {
        {"found", true, 700, 752, Limit::Found, 700},
        {"past the next beat's onset, before its P wave", true, 600, 560, Limit::Found, 600},
        {"past the next beat's P wave", true, 700, 560, Limit::NextPWave, NAN},
        {"past the next beat's onset, before its QRS, no P wave", false, 700, 560, Limit::Found, 700},
        {"past the next beat's QRS onset, no P wave", false, 700, 460, Limit::NextBeat, NAN},
        {"past the window", true, 900, 752, Limit::Window, NAN},
        {"no T wave", true, 0, 752, Limit::NoTWave, NAN},
    };
    std::vector<double> p = EcgSettings();
    p[20] = p[22] = p[24] = p[26] = p[28] = p[30] = 0.0;
    p[19] = 1.0;
    for (const Case& c : cases) {
        // Without a P wave the baseline before the QRS is flat: no P wave.
        const double before = 0.0;
        std::vector<std::pair<double, double>> shape = {{0, before}, {130, before}};
        if (c.p_wave)
            shape.insert(shape.end(), {{160, 0.15}, {190, 0}});
        shape.insert(shape.end(), {{270, before}, {285, -0.1}, {300, 1.0}, {315, -0.2}, {330, 0}, {400, 0}});
        if (c.t_end > 0)
            shape.insert(shape.end(), {{500, 0.4}, {c.t_end, 0}});
        shape.emplace_back(2000, 0);
        std::vector<double> r(38, 0.0);
        Limit limit = Limit::Found;
        CAutoMarkCalculation().DetectECGPointsForSingleCycle(Line(shape, 752), r, RATE, p, c.end, &limit);
        EXPECT_EQ(static_cast<int>(limit), static_cast<int>(c.limit)) << c.name;
        if (std::isnan(c.found))
            EXPECT_TRUE(std::isnan(r[36])) << c.name << ": " << r[36];
        else
            EXPECT_NEAR(r[36], c.found, 3.0) << c.name;
    }
}

TEST(AutoMarkECG, ALowPWaveUnderTheNoiseOfAFewAveragedBeatsShowsWhereItBegins)
{
    // R at 300 ms: a P wave of 36 uV, a raised cosine 90 ms wide beginning 200 ms before R, a low
    // QRS (0.3 mV) and T wave, under the white noise five averaged beats of 10 uV keep (4.5 uV a
    // sample at any rate), with the spreads such beats give: about their own baselines (each
    // baseline the mean of 20 ms of its beat) and of their steps over the P onset's tolerance on
    // the beat averaged over 4 ms either side. The noise lifts the baseline before the wave a few
    // microvolts off the level read elsewhere; the wave's start is read from its whole lower
    // half, within a reader's 10 ms of where it begins, and shown, however the noise is drawn. At
    // 250 samples/s the half holds 11 samples, and the start's doubt lies near the tolerance: it
    // is right or empty, as one the noise hides.
    for (const float rate : {250.0f, 360.0f, 500.0f})
        for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            const double ms = 1000.0 / rate;
            const long n = std::lround(752.0 / ms);
            const double white = 0.010 / std::sqrt(5.0);
            const std::vector<double> noise = testsupport::WhiteNoise(static_cast<size_t>(n), white, seed);
            const std::vector<std::pair<double, double>> qrs = {
                {-40.0, 0.0}, {-26.0, -0.024}, {0.0, 0.3}, {18.0, -0.036}, {36.0, 0.0}};
            const std::deque<float> beat = signals::Sample(n, [&](long i) {
                const double x = static_cast<double>(i) * ms - 300.0;
                double y = noise[static_cast<size_t>(i)] + Polyline(x, qrs);
                if (x > -200.0 && x < -110.0)
                    y += 0.036 * 0.5 * (1.0 - std::cos(2.0 * M_PI * (x + 200.0) / 90.0));
                if (x >= 100.0 && x < 250.0)
                    y += HalfCosine(x, 100.0, 0.0, 250.0, 0.09);
                else if (x >= 250.0 && x < 330.0)
                    y += HalfCosine(x, 250.0, 0.09, 330.0, 0.0);
                return y;
            });
            const double baseline = static_cast<double>(std::max(1L, std::lround(20.0 / ms)));
            const double smoothed = 2.0 * static_cast<double>(std::max(1L, std::lround(4.0 / ms))) + 1.0;
            const std::vector<float> level_spread(beat.size(), static_cast<float>(white * std::sqrt(1.0 + 1.0 / baseline)));
            const std::vector<float> onset_spread(beat.size(), static_cast<float>(white * std::sqrt(2.0 / smoothed)));
            std::vector<double> p = EcgSettings();
            p[28] = p[30] = 0.0;
            std::vector<double> r(38, 0.0);
            r[3] = 800.0;
            CAutoMarkCalculation::HiddenPoints hidden;
            CAutoMarkCalculation().DetectECGPointsForSingleCycle(beat, r, rate, p, n, nullptr, nullptr, &hidden, nullptr,
                                                                 &level_spread, &onset_spread);
            const std::string name = std::to_string(rate) + " samples/s, noise drawn from " + std::to_string(seed);
            ASSERT_TRUE(std::isfinite(r[27])) << name << ": the P wave";
            EXPECT_TRUE(rate < 300.0f || !hidden.m_p_onset) << name;
            EXPECT_EQ(std::isnan(r[26]), hidden.m_p_onset) << name;
            if (!hidden.m_p_onset) {
                EXPECT_NEAR(r[26] * ms - 300.0, -200.0, 10.0) << name;
            }
        }
}

namespace {

// A raised cosine of `height` over [from, from + width) ms, sampled at `rate` from -300 ms, with
// `noise` added; the extreme sample within the wave is returned in `top`.
std::deque<float> NoisyWave(double rate, double from, double width, double height, const std::vector<double>& noise,
                            long& top)
{
    std::deque<float> beat;
    top = -1;
    for (size_t i = 0; i < noise.size(); ++i) {
        const double t = -300.0 + 1000.0 * static_cast<double>(i) / rate;
        const double wave =
            t > from && t < from + width ? 0.5 * height * (1.0 - std::cos(2.0 * M_PI * (t - from) / width)) : 0.0;
        beat.push_back(static_cast<float>(wave + noise[i]));
        const long k = static_cast<long>(i);
        if (t > from && t < from + width && (top < 0 || beat.back() > beat[static_cast<size_t>(top)]))
            top = k;
    }
    return beat;
}

} // namespace

TEST(AutoMarkECG, AWavesHeightUnderNoiseIsReadOnItsTopNotAtItsHighestSample)
{
    // An average of five beats under 25 uV of white noise keeps 11 uV a sample. A P wave of 30 uV
    // over 90 ms and a T wave of 90 uV over 260 ms, each read 200 times on other noise: the
    // highest sample lies one to two of those 11 uV above the wave; the height read on the top's
    // samples carries less than half of that bias on average (a low P wave's still a third of it,
    // 6 uV: the fit's top is set where the noise lifts the top's samples most), and each reading
    // lies within three and a half of them. Read as a rounded top (fitted over all of it above
    // half its height, as a P wave's is), under a quarter of that bias (a low P wave's 1 to 4 uV).
    const double sd = 0.025 / std::sqrt(5.0);
    struct Wave
    {
        const char* name;
        double width;
        double height;
    };
    for (const Wave& w : {Wave{"P", 90.0, 0.030}, Wave{"T", 260.0, 0.090}})
        for (const double rate : {250.0, 500.0, 1000.0}) {
            double read = 0.0;
            double highest = 0.0;
            double worst = 0.0;
            double rounded = 0.0;
            double rounded_worst = 0.0;
            constexpr int kDraws = 200;
            for (int k = 0; k < kDraws; ++k) {
                long top = -1;
                const std::deque<float> beat = NoisyWave(
                    rate, -w.width / 2.0, w.width, w.height,
                    testsupport::WhiteNoise(static_cast<size_t>(0.6 * rate), sd, 100u + static_cast<unsigned>(k)), top);
                const double h = ecgwave::WaveHeight(beat, top, 0.0);
                const double hr = ecgwave::WaveHeight(beat, top, 0.0, true);
                read += h / kDraws;
                rounded += hr / kDraws;
                rounded_worst = std::max(rounded_worst, std::fabs(hr - w.height));
                highest += beat[static_cast<size_t>(top)] / kDraws;
                worst = std::max(worst, std::fabs(h - w.height));
            }
            const std::string at = std::string(w.name) + " at " + std::to_string(static_cast<int>(rate));
            EXPECT_GT(highest - w.height, sd) << at;
            EXPECT_LT(std::fabs(read - w.height), (highest - w.height) / 2.0) << at << ": highest " << highest;
            EXPECT_LT(worst, 3.5 * sd) << at;
            EXPECT_LT(std::fabs(rounded - w.height), (highest - w.height) / 4.0) << at << ": highest " << highest;
            EXPECT_LT(rounded_worst, 3.5 * sd) << at;
        }
}

TEST(AutoMarkECG, ASmallSharpQOrSWaveUnderNoiseIsReadOnItsTopNotAtItsDeepestSample)
{
    // A q wave (from 40 to 28 ms before R) and an s wave (20 ms after R, back at 36 ms) of half
    // cosines, their sides toward R as steep as R's up- and down-stroke, so that within a third
    // of their reach no sample lies on that side: a low-voltage lead's (R 0.3 mV, q 24 uV, s 36
    // uV) and a common one's (R 1 mV, q 80 uV, s 120 uV). On a clean trace each reads its own
    // height (its apex on a sample), and so does R, read at the sample the beats were aligned on.
    // Under the 11 uV a sample that an average of five beats keeps of 25 uV of white noise, each
    // read 200 times on other noise at 500 and 1000 samples/s: the deepest sample lies half to
    // one and a quarter of those 11 uV beyond the wave; the height read carries under three
    // quarters of that bias on average (it carried all of it at 500 samples/s), and each reading
    // lies within three and a half of them.
    const double sd = 0.025 / std::sqrt(5.0);
    for (const double scale : {0.3, 1.0})
        for (const double rate : {250.0, 500.0, 1000.0}) {
            const std::vector<std::pair<double, double>> qrs = {
                {-40.0, 0.0}, {-28.0, -0.08 * scale}, {0.0, scale}, {20.0, -0.12 * scale}, {36.0, 0.0}};
            const long n = std::lround(0.6 * rate);
            const long r = n / 2;
            const auto beat_with = [&](const std::vector<double>& noise) {
                std::deque<float> beat;
                for (long i = 0; i < n; ++i) {
                    const double y = HalfCosines(1000.0 * static_cast<double>(i - r) / rate, qrs);
                    beat.push_back(static_cast<float>(y + (noise.empty() ? 0.0 : noise[static_cast<size_t>(i)])));
                }
                return beat;
            };
            // The deepest sample over [from, to] ms from R.
            const auto deepest = [&](const std::deque<float>& beat, double from, double to) {
                long at = -1;
                for (long i = r + std::lround(from * rate / 1000.0); i <= r + std::lround(to * rate / 1000.0); ++i)
                    if (at < 0 || beat[static_cast<size_t>(i)] < beat[static_cast<size_t>(at)])
                        at = i;
                return at;
            };
            const std::string at = "R " + std::to_string(scale) + " mV at " + std::to_string(static_cast<int>(rate));
            const std::deque<float> clean = beat_with({});
            EXPECT_NEAR(ecgwave::WaveHeight(clean, r, 0.0, false, true), scale, 0.01 * scale) << at;
            for (const auto& [name, from, to, height] :
                 {std::tuple{"q", -38.0, -20.0, qrs[1].second}, std::tuple{"s", 14.0, 34.0, qrs[3].second}}) {
                EXPECT_NEAR(ecgwave::WaveHeight(clean, deepest(clean, from, to), 0.0), height, 0.01 * std::fabs(height))
                    << name << ", " << at;
                if (rate < 500.0)
                    continue;
                double read = 0.0;
                double lowest = 0.0;
                double worst = 0.0;
                constexpr int kDraws = 200;
                for (int k = 0; k < kDraws; ++k) {
                    const std::deque<float> beat =
                        beat_with(testsupport::WhiteNoise(static_cast<size_t>(n), sd, 300u + static_cast<unsigned>(k)));
                    const long j = deepest(beat, from, to);
                    const double h = ecgwave::WaveHeight(beat, j, 0.0);
                    read += h / kDraws;
                    lowest += beat[static_cast<size_t>(j)] / kDraws;
                    worst = std::max(worst, std::fabs(h - height));
                }
                EXPECT_LT(lowest - height, -sd / 3.0) << name << ", " << at;
                EXPECT_LT(std::fabs(read - height), 0.75 * (height - lowest)) << name << ", " << at << ": deepest " << lowest;
                EXPECT_LT(worst, 3.5 * sd) << name << ", " << at;
            }
        }
}

TEST(AutoMarkECG, AnSWaveReturningToADepressedSTSegmentIsReadOnItsOwnFlanks)
{
    // An s wave of 0.30 mV 18 ms after R returning to an ST segment 0.15 mV below the level at 36
    // ms, flat to 100 ms and back at the level at 160 ms (half cosines through those corners), at
    // sampling rates that put a sample within a millisecond of its nadir.
    // The segment is no flank of the s wave: clean, S reads its 0.30 mV within 1 %; under the 11 uV
    // a sample that an average of five beats keeps of 25 uV of white noise, each of 100 draws
    // within three and a half of those 11 uV of it. Before, the segment, fitted as the s wave's
    // return side, drew its top towards it: 0.21 to 0.29 deep.
    const double sd = 0.025 / std::sqrt(5.0);
    const std::vector<std::pair<double, double>> shape = {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0}, {18.0, -0.3},
                                                          {36.0, -0.15}, {100.0, -0.15}, {160.0, 0.0}};
    for (const double rate : {360.0, 500.0, 1000.0}) {
        const long n = std::lround(0.6 * rate);
        const long r = n / 2;
        const long s = r + std::lround(0.018 * rate);
        const auto beat_with = [&](const std::vector<double>& noise) {
            std::deque<float> beat;
            for (long i = 0; i < n; ++i) {
                const double y = HalfCosines(1000.0 * static_cast<double>(i - r) / rate, shape);
                beat.push_back(static_cast<float>(y + (noise.empty() ? 0.0 : noise[static_cast<size_t>(i)])));
            }
            return beat;
        };
        // The deepest sample within 2 samples of the s wave's nadir.
        const auto deepest = [&](const std::deque<float>& beat) {
            long j = s - 2;
            for (long i = s - 2; i <= s + 2; ++i)
                if (beat[static_cast<size_t>(i)] < beat[static_cast<size_t>(j)])
                    j = i;
            return j;
        };
        const std::string at = std::to_string(static_cast<int>(rate)) + " samples/s";
        const std::deque<float> clean = beat_with({});
        EXPECT_NEAR(ecgwave::WaveHeight(clean, deepest(clean), 0.0), -0.3, 0.003) << at;
        double worst = 0.0;
        for (int k = 0; k < 100; ++k) {
            const std::deque<float> beat =
                beat_with(testsupport::WhiteNoise(static_cast<size_t>(n), sd, 900u + static_cast<unsigned>(k)));
            worst = std::max(worst, std::fabs(ecgwave::WaveHeight(beat, deepest(beat), 0.0) + 0.3));
        }
        EXPECT_LT(worst, 3.5 * sd) << at;
    }
}

TEST(AutoMarkECG, ANotchedRWaveIsReadOnItsOwnApexNotOverTheNotch)
{
    // A wide notched QRS of half cosines: a first peak of 0.85 mV 45 ms before R, a notch of 0.5
    // mV 22 ms before it, R of 1 mV and back at the level 50 ms after R. R's top is the apex
    // between the notch and the fall: the first peak beyond the notch, 35 % of R above it, is
    // another wave. Clean, R reads 1 mV within 1 %. Under 25 uV of white noise, averaged over five
    // beats each aligned on its own highest sample by R (as a group's beats are), so that the
    // sample read lies above R by the noise's pick and those beside it lie lower by the beats'
    // spread, R reads 1 mV within 2 % and three and a half of the 11 uV a sample such an average
    // keeps of the noise, 100 draws at each rate. Before, the reach of R's top ran on over the
    // notch onto the first peak on some draws and the fit set R's top 10 ms after R: 0.93 to 0.96.
    constexpr int kBeats = 5;
    const double sd = 0.025;
    const std::vector<std::pair<double, double>> qrs = {{-90.0, 0.0}, {-45.0, 0.85}, {-22.0, 0.5}, {0.0, 1.0}, {50.0, 0.0}};
    for (const double rate : {250.0, 360.0, 500.0, 1000.0}) {
        const long n = std::lround(0.6 * rate);
        const long r = n / 2;
        const long pick = std::lround(0.01 * rate); // the highest sample within 10 ms of R
        const auto clean_at = [&](long i) { return HalfCosines(1000.0 * static_cast<double>(i - r) / rate, qrs); };
        std::deque<float> clean;
        for (long i = 0; i < n; ++i)
            clean.push_back(static_cast<float>(clean_at(i)));
        const std::string at = std::to_string(static_cast<int>(rate)) + " samples/s";
        EXPECT_NEAR(ecgwave::WaveHeight(clean, r, 0.0, false, true), 1.0, 0.01) << at;
        double worst = 0.0;
        for (int k = 0; k < 100; ++k) {
            std::vector<double> sum(static_cast<size_t>(n), 0.0);
            for (int b = 0; b < kBeats; ++b) {
                const std::vector<double> noise =
                    testsupport::WhiteNoise(static_cast<size_t>(n + 2 * pick), sd, 700u + static_cast<unsigned>(kBeats * k + b));
                const auto noisy = [&](long i) { return clean_at(i) + noise[static_cast<size_t>(i + pick)]; };
                long top = r;
                for (long i = r - pick; i <= r + pick; ++i)
                    if (noisy(i) > noisy(top))
                        top = i;
                for (long i = 0; i < n; ++i)
                    sum[static_cast<size_t>(i)] += (i + top - r >= -pick && i + top - r < n + pick ? noisy(i + top - r) : 0.0) / kBeats;
            }
            const std::deque<float> average(sum.begin(), sum.end());
            worst = std::max(worst, std::fabs(ecgwave::WaveHeight(average, r, 0.0, false, true) - 1.0));
        }
        EXPECT_LT(worst, 0.02 + 3.5 * sd / std::sqrt(kBeats)) << at;
    }
}

TEST(AutoMarkECG, BeatsCutAboutTheirNoisyExtremeAreAlignedOnTheirWholeQrs)
{
    // A low-voltage lead (R 0.3 mV, q -0.024 mV 26 ms before it, s -0.036 mV 18 ms after, half
    // cosines through those corners) at 500 and 360 samples/s, a beat a second under white
    // noise, each beat's window cut about its extreme sample within a spike's width of its R as
    // the R-wave search cuts it; in groups of five. Aligned on that sample, the noise lifts it:
    // the groups' mean at R stands well above the 0.3 mV drawn. Moved by their lags, the beats'
    // R waves lie at one sample of every group's windows, up to a sample the noise moves, and
    // the mean there stands at the drawn R, a small part of that lift above it.
    const std::vector<std::pair<double, double>> corners = {
        {-40.0, 0.0}, {-26.0, -0.024}, {0.0, 0.3}, {18.0, -0.036}, {36.0, 0.0}};
    const auto drawn = [&](double t) {
        for (size_t k = 1; k < corners.size(); ++k)
            if (t >= corners[k - 1].first && t <= corners[k].first) {
                const double u = (t - corners[k - 1].first) / (corners[k].first - corners[k - 1].first);
                return corners[k - 1].second +
                       (corners[k].second - corners[k - 1].second) * 0.5 * (1.0 - std::cos(3.14159265358979 * u));
            }
        return 0.0;
    };
    struct Case
    {
        double rate;
        double noise;
    };
    for (const Case c : {Case{500.0, 0.010}, Case{500.0, 0.025}, Case{360.0, 0.025}}) {
        const std::string name = std::to_string(static_cast<int>(c.rate)) + " samples/s, " +
                                 std::to_string(static_cast<int>(c.noise * 1000.0)) + " uV";
        constexpr int kBeats = 400;
        constexpr int kGroup = 5;
        const long rr = static_cast<long>(c.rate);
        const long r0 = rr / 2;
        // A beat's length of rest before the first and after the last, so that every window cut
        // about a beat's extreme sample lies within the lead.
        const std::vector<double> noise = testsupport::WhiteNoise(static_cast<size_t>(rr * (kBeats + 2)), c.noise, 7u);
        std::deque<float> lead(static_cast<size_t>(rr * (kBeats + 2)));
        std::vector<int> peaks;
        for (long i = 0; i < static_cast<long>(lead.size()); ++i)
            lead[static_cast<size_t>(i)] = static_cast<float>(
                (i >= rr && i < rr * (kBeats + 1) ? drawn(static_cast<double>(i % rr - r0) * 1000.0 / c.rate) : 0.0) +
                noise[static_cast<size_t>(i)]);
        for (int k = 0; k < kBeats; ++k)
            peaks.push_back(static_cast<int>(rr * (k + 1) + r0));
        const std::vector<int> truth = peaks;
        CAutoMarkCalculation::ECGPeaksToLeadExtremes(lead, c.rate, false, peaks);
        double cut_sum = 0.0;
        double moved_sum = 0.0;
        double moved_squares = 0.0;
        int groups = 0;
        for (int first = 0; first + kGroup <= kBeats; first += kGroup, ++groups) {
            std::vector<std::deque<float>> windows;
            for (int k = first; k < first + kGroup; ++k)
                windows.emplace_back(lead.begin() + (peaks[static_cast<size_t>(k)] - r0),
                                     lead.begin() + (peaks[static_cast<size_t>(k)] + r0));
            std::vector<const std::deque<float>*> beats;
            for (const std::deque<float>& w : windows)
                beats.push_back(&w);
            const std::vector<long> lags = CAutoMarkCalculation::ECGQrsLags(beats, r0, c.rate);
            ASSERT_EQ(lags.size(), beats.size()) << name;
            // Where each beat's drawn R lies once moved, against the group's first.
            const auto moved_r = [&](int k) {
                return truth[static_cast<size_t>(first + k)] - peaks[static_cast<size_t>(first + k)] -
                       lags[static_cast<size_t>(k)];
            };
            double cut = 0.0;
            double moved = 0.0;
            for (int k = 0; k < kGroup; ++k) {
                EXPECT_LE(std::labs(moved_r(k) - moved_r(0)), 1) << name << ", group " << groups;
                cut += windows[static_cast<size_t>(k)][static_cast<size_t>(r0)];
                moved += windows[static_cast<size_t>(k)][static_cast<size_t>(r0 + lags[static_cast<size_t>(k)])];
            }
            cut_sum += cut / kGroup;
            moved_sum += moved / kGroup;
            moved_squares += (moved / kGroup) * (moved / kGroup);
        }
        const double moved_mean = moved_sum / groups;
        const double error = std::sqrt((moved_squares / groups - moved_mean * moved_mean) / groups);
        // The moved R lies at the drawn top, or a sample off it (0.3 mV less what a half cosine
        // falls over a sample: under 9 uV at 360 samples/s); what lifts it is left of the lift of
        // the extreme samples, well under half of it (the lags are chosen on the noise of the R
        // wave's samples too, and the group's R is put where their mean peaks).
        const double lift = cut_sum / groups - 0.3;
        EXPECT_GT(lift, 0.5 * c.noise) << name;
        EXPECT_LT(moved_mean - 0.3, 0.5 * lift + 3.0 * error) << name;
        EXPECT_GT(moved_mean - 0.3, -0.009 - 3.0 * error) << name;
    }
    // One beat, or windows of unlike lengths: nothing to match.
    std::deque<float> one(400, 0.0f);
    std::deque<float> shorter(300, 0.0f);
    EXPECT_TRUE(CAutoMarkCalculation::ECGQrsLags({&one}, 180, 500.0).empty());
    EXPECT_TRUE(CAutoMarkCalculation::ECGQrsLags({&one, &shorter}, 180, 500.0).empty());
    // A flat trace has no R wave to match.
    EXPECT_TRUE(CAutoMarkCalculation::ECGQrsLags({&one, &one}, 180, 500.0).empty());
}
