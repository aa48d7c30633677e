#include "dsp/CAutoMarkCalculation.h"

#include <limits>
#include <support/RecordingProgress.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace {

// Detector segments: value for each run length, e.g. {{10, 0}, {10, 1}} = ten 0s then ten 1s.
std::deque<float> Segments(std::initializer_list<std::pair<int, float>> runs)
{
    std::deque<float> out;
    for (const auto& [n, v] : runs)
        out.insert(out.end(), static_cast<size_t>(n), v);
    return out;
}

std::vector<float> Vec(const std::deque<float>& d)
{
    return {d.begin(), d.end()};
}

// Draws the straight lines between `corners` (samples from `r`, values) into `lead`; samples
// before its start are left out.
void DrawCorners(std::deque<float>& lead, long r, const std::vector<std::pair<double, double>>& corners)
{
    for (size_t k = 1; k < corners.size(); ++k) {
        const auto [t0, v0] = corners[k - 1];
        const auto [t1, v1] = corners[k];
        for (long t = static_cast<long>(t0); t <= static_cast<long>(t1); ++t)
            if (r + t >= 0)
                lead[static_cast<size_t>(r + t)] = static_cast<float>(v0 + (v1 - v0) * (t - t0) / (t1 - t0));
    }
}

} // namespace

TEST(AutoMarkExtremes, EmptyFlatAndTies)
{
    CAutoMarkCalculation calc;
    const std::deque<float> flat(10, 3.0f);
    const std::vector<float> arr = Vec(flat);
    EXPECT_EQ(calc.FindMaxIndex(4, 4, flat), 4);
    EXPECT_EQ(calc.FindMaxIndex(4, 2, arr.data()), 4);
    EXPECT_EQ(calc.FindMaxIndex(2, 8, flat), 2);
    EXPECT_EQ(calc.FindMinIndex(-3, 100, flat), 0); // negative first and end past the size clipped
    const std::deque<float> twin = {1, 5, 0, 5, 0};
    EXPECT_EQ(calc.FindMaxIndex(0, 5, twin), 1);
    EXPECT_EQ(calc.FindMinIndex(0, 5, twin), 2);
    EXPECT_EQ(calc.FindMaxIndex(20, 30, twin), 20); // range beyond the series reads nothing
}

TEST(AutoMarkExtremes, FindFirstMin)
{
    CAutoMarkCalculation calc;
    std::deque<float> falling;
    for (int k = 0; k < 50; ++k)
        falling.push_back(100.0f - k);
    EXPECT_EQ(calc.FindFirstMin(falling, 10, 15, true), 10);
    EXPECT_EQ(calc.FindFirstMin(falling, 10, 5, false), 10);
    EXPECT_EQ(calc.FindFirstMin(falling, 0, 50, true), 46); // smallest in [start + 2, end - 3)

    std::deque<float> vee;
    for (int k = 0; k < 50; ++k)
        vee.push_back(static_cast<float>(std::abs(k - 20)));
    EXPECT_EQ(calc.FindFirstMin(vee, 0, 50, true), 20);
    EXPECT_EQ(calc.FindFirstMin(vee, 45, 0, false), 21); // j + 1 of the turning sum pair
    EXPECT_EQ(calc.FindFirstMin(vee, 0, 1000, true), 20); // end clipped to the size
}

TEST(AutoMarkSeries, DerivativePrimedWithSampleZero)
{
    CAutoMarkCalculation calc;
    std::deque<float> ramp;
    for (int k = 0; k < 100; ++k)
        ramp.push_back(static_cast<float>(k));
    std::deque<float> out(120, -1.0f);
    EXPECT_EQ(calc.CalcDerivativeData(ramp, out, 9, 50.0f, 0), 20);
    EXPECT_EQ(out[0], -1.0f);

    ASSERT_EQ(calc.CalcDerivativeData(ramp, out, 40, 50.0f, 20), 0);
    // The history holds sample 0: a step at the start of the range, then the true slope.
    EXPECT_FLOAT_EQ(out[20], 20.0f * 50.0f / 9.0f);
    for (int i = 25; i < 60; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 50.0f) << i;
    EXPECT_EQ(out[60], -1.0f);
    EXPECT_EQ(out[19], -1.0f);
    // A range past the end is clipped to the series.
    ASSERT_EQ(calc.CalcDerivativeData(ramp, out, 1000, 50.0f, 90), 0);
    EXPECT_EQ(out[100], -1.0f);
}

TEST(AutoMarkSeries, QrsFeatureStretchedToTarget)
{
    CAutoMarkCalculation calc;
    auto peakOf = [&](float amplitude) {
        std::deque<float> in(200, 0.0f);
        for (int k = 0; k < 200; ++k)
            in[static_cast<size_t>(k)] = amplitude * static_cast<float>(std::sin(k * 0.3));
        std::deque<float> out(200, 0.0f);
        calc.CalcMOBD_ECGData(in, out, 200, 1.0, 0.0, 0);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, v);
        return peak;
    };
    EXPECT_EQ(peakOf(0.1f), 1.0f); // weak: stretched to exactly the target
    EXPECT_GT(peakOf(5.0f), 100.0f); // strong: left alone

    // A flat signal has a zero feature: left as it is, no division by zero.
    std::vector<float> flat(50, 2.0f), out(50, 0.0f);
    calc.CalcMOBD_ECGData(flat.data(), out.data(), 50, 1.0, 0.0, 0);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(AutoMarkSeries, LvedpCurvature)
{
    CAutoMarkCalculation calc;
    std::deque<float> square;
    for (int k = 0; k < 40; ++k)
        square.push_back(static_cast<float>(k * k));
    std::deque<float> out(40, -1.0f);
    EXPECT_EQ(calc.CalcLVEDPData(square, out, 9, 0), 20);
    EXPECT_EQ(out[10], -1.0f);
    EXPECT_EQ(calc.CalcLVEDPData(square, out, 10, 0), 0);

    std::fill(out.begin(), out.end(), -1.0f);
    ASSERT_EQ(calc.CalcLVEDPData(square, out, 30, 0), 0);
    // The weights give 162 times the second difference / 2 of a parabola: 162 everywhere.
    for (int j = 7; j <= 23; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], 162.0f) << j;
    for (int j = 24; j < 30; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], 162.0f) << j; // tail repeats the last value
    EXPECT_EQ(out[6], -1.0f);
    EXPECT_EQ(out[30], -1.0f);

    std::vector<float> arr = Vec(square), arrOut(40, -1.0f);
    EXPECT_EQ(calc.CalcLVEDPData(arr.data(), arrOut.data(), 9), 20);
    ASSERT_EQ(calc.CalcLVEDPData(arr.data(), arrOut.data(), 20), 0);
    EXPECT_FLOAT_EQ(arrOut[10], 162.0f);
    EXPECT_EQ(arrOut[20], -1.0f);
}

namespace {

// Detector rises at 10 and 30, falls at 20; it never falls again before 40.
const std::deque<float> kDetector = Segments({{10, 0}, {10, 1}, {10, 0}, {10, 1}});

using Detector = std::function<std::vector<int>(const std::deque<float>&, const std::deque<float>&, float, float)>;

struct DetectorCase
{
    const char* name;
    Detector run;
};

std::vector<DetectorCase> AllDetectors()
{
    static CAutoMarkCalculation c;
    return {
        {"array min",
         [](const std::deque<float>& d, const std::deque<float>& t, float a, float b) {
             std::vector<float> dv = Vec(d), tv = Vec(t);
             std::vector<int> r;
             c.FindMinIndices(dv.data(), tv.data(), r, static_cast<int>(dv.size()), a, b, 0, -1);
             return r;
         }},
        {"array max",
         [](const std::deque<float>& d, const std::deque<float>& t, float a, float b) {
             std::vector<float> dv = Vec(d), tv = Vec(t);
             std::vector<int> r;
             c.FindMaxIndices(dv.data(), tv.data(), r, static_cast<int>(dv.size()), a, b, 0, -1);
             return r;
         }},
        {"deque min",
         [](const std::deque<float>& d, const std::deque<float>& t, float a, float b) {
             std::vector<int> r;
             c.FindMinIndices(d, t, r, static_cast<int>(d.size()), a, b, 0, -1);
             return r;
         }},
        {"max-min",
         [](const std::deque<float>& d, const std::deque<float>& t, float a, float b) {
             std::vector<int> mx, mn;
             c.FindMaxMinIndices(d, t, mx, mn, static_cast<int>(d.size()), a, b, 0, -1);
             mx.insert(mx.end(), mn.begin(), mn.end());
             return mx;
         }},
        {"vector max",
         [](const std::deque<float>& d, const std::deque<float>& t, float a, float b) {
             std::vector<int> r;
             c.FindMaxVctrIndices(d, t, r, static_cast<int>(d.size()), a, b, 0, -1, 1, nullptr);
             return r;
         }},
        {"derivative max",
         [](const std::deque<float>& d, const std::deque<float>&, float a, float b) {
             std::vector<int> r;
             c.FindMaxVctrIndicesFromDerivative(d, r, a * 2.0f, b * 2.0f, 0, -1, 1, nullptr, 25.0f);
             return r;
         }},
    };
}

} // namespace

TEST(AutoMarkDetectors, ThresholdOrderDoesNotMatterAndNoRiseFindsNothing)
{
    // A smooth pulse train; data and detector are the same series.
    std::deque<float> wave;
    for (int k = 0; k < 400; ++k)
        wave.push_back(static_cast<float>(std::sin(k * 2.0 * M_PI / 50.0) + 0.01 * (k % 7)));
    for (const DetectorCase& d : AllDetectors()) {
        const std::vector<int> lh = d.run(wave, wave, -0.5f, 0.5f);
        EXPECT_FALSE(lh.empty()) << d.name;
        EXPECT_EQ(lh, d.run(wave, wave, 0.5f, -0.5f)) << d.name;
        EXPECT_TRUE(d.run(wave, wave, 2.0f, 1.5f).empty()) << d.name;
        // Too short or empty series: nothing, no crash.
        EXPECT_TRUE(d.run({}, {}, 0.5f, -0.5f).empty()) << d.name;
        EXPECT_TRUE(d.run({1.0f}, {1.0f}, 0.5f, -0.5f).empty()) << d.name;
    }
}

TEST(AutoMarkDetectors, LastUnfinishedWindow)
{
    CAutoMarkCalculation calc;
    std::deque<float> data(40, 10.0f);
    data[5] = 1.0f;
    data[35] = 2.0f;
    std::vector<float> dv = Vec(data), tv = Vec(kDetector);
    std::vector<int> r;
    // The array form takes the window that reaches the end without falling.
    calc.FindMinIndices(dv.data(), tv.data(), r, 40, 0.6f, 0.4f, 0, -1);
    EXPECT_EQ(r, (std::vector<int>{5, 35}));
    // The deque form does not: its minimum is no cycle boundary yet.
    calc.FindMinIndices(data, kDetector, r, 40, 0.6f, 0.4f, 0, -1);
    EXPECT_EQ(r, (std::vector<int>{5}));

    std::deque<float> peaks(40, 10.0f);
    peaks[15] = 20.0f;
    peaks[35] = 30.0f;
    testsupport::RecordingProgress progress;
    calc.FindMaxVctrIndices(peaks, kDetector, r, 40, 0.6f, 0.4f, 0, -1, 5, &progress);
    EXPECT_EQ(r, (std::vector<int>{15, 35}));
    EXPECT_EQ(progress.labelTexts, (std::vector<std::string>{"Found cycle# 1", "Found cycle# 2"}));
    EXPECT_EQ(progress.yields, 2);
    // A cycle closing within the minimum spacing of the previous maximum is dropped.
    calc.FindMaxVctrIndices(peaks, kDetector, r, 40, 0.6f, 0.4f, 0, -1, 30, nullptr);
    EXPECT_EQ(r, (std::vector<int>{15}));
}

TEST(AutoMarkDetectors, MinimumAtTheFirstSampleStillEndsTheFirstCycle)
{
    // A selection that starts at its lowest point: the first sample is no boundary, but its
    // cycle ends there and the next cycles are found (before, nothing at all was found).
    CAutoMarkCalculation calc;
    for (const float later : {2.0f, 0.5f}) {
        std::vector<float> data(40, 10.0f), det = Vec(kDetector);
        data[0] = 1.0f;
        data[35] = later;
        std::vector<int> r;
        calc.FindMinIndices(data.data(), det.data(), r, 40, 0.6f, 0.4f, 0, -1);
        EXPECT_EQ(r, (std::vector<int>{35})) << later;
    }
    const std::deque<float> det = Segments({{10, 0}, {10, 1}, {10, 0}, {10, 1}, {10, 0}});
    std::deque<float> data(50, 10.0f);
    data[0] = 1.0f;
    data[35] = 2.0f;
    std::vector<int> r;
    calc.FindMinIndices(data, det, r, 50, 0.6f, 0.4f, 0, -1);
    EXPECT_EQ(r, (std::vector<int>{35}));
}

TEST(AutoMarkDetectors, DequeMinimumOverALaterRange)
{
    CAutoMarkCalculation calc;
    // Outside [120, 160) the detector is high, so only the range decides.
    std::deque<float> det = Segments({{120, 1}, {10, 0}, {10, 1}, {10, 0}, {5, 1}, {5, 0}, {40, 1}});
    std::deque<float> data(200, 10.0f);
    data[125] = 1.0f;
    data[145] = 1.0f;
    data[100] = -5.0f;
    data[170] = -5.0f;
    std::vector<int> r;
    calc.FindMinIndices(data, det, r, 40, 0.6f, 0.4f, 120, -1);
    EXPECT_EQ(r, (std::vector<int>{125, 145}));
    // The whole-series form of the same range agrees.
    calc.FindMinIndices(data, det, r, 200, 0.6f, 0.4f, 120, 160);
    EXPECT_EQ(r, (std::vector<int>{125, 145}));
    // A detector that holds only the range is indexed from first.
    std::deque<float> part(det.begin() + 120, det.begin() + 160);
    calc.FindMinIndices(data, part, r, 40, 0.6f, 0.4f, 120, -1);
    EXPECT_EQ(r, (std::vector<int>{125, 145}));
    // first beyond the data: nothing, no read past the end.
    calc.FindMinIndices(data, det, r, 40, 0.6f, 0.4f, 500, -1);
    EXPECT_TRUE(r.empty());
}

TEST(AutoMarkDetectors, MaximaFromTheDerivative)
{
    CAutoMarkCalculation calc;
    // A wave of period 40, 0 up to 19, rising by 3 a sample to 9 at 22 and high up to 39: at
    // rate 9 the derivative peaks at 27 on each rise and is back to 0 five samples after it. (A
    // rise made in one sample is a jump, no beat.)
    std::deque<float> square;
    for (int k = 0; k < 200; ++k)
        square.push_back(static_cast<float>(std::clamp(3 * (k % 40 - 19), 0, 9)));
    std::vector<int> r;
    testsupport::RecordingProgress progress;
    calc.FindMaxVctrIndicesFromDerivative(square, r, 20.0f, 5.0f, 0, -1, 40, &progress, 9.0f);
    EXPECT_EQ(r, (std::vector<int>{22, 62, 102, 142, 182}));
    EXPECT_EQ(progress.labelTexts.size(), 5u);
    EXPECT_EQ(progress.labelTexts.back(), "Found cycle# 5");
    std::deque<float> tiny(5, 1.0f);
    calc.FindMaxVctrIndicesFromDerivative(tiny, r, 20.0f, 5.0f, 0, -1, 40, nullptr, 9.0f);
    EXPECT_TRUE(r.empty());
    // A gap without values (NaN) over the third edge, and one within a high stretch: the search
    // moves on over them (it stood still at the first NaN before) and finds the edges beside them.
    std::deque<float> gapped = square;
    for (int k = 95; k < 110; ++k)
        gapped[static_cast<size_t>(k)] = std::numeric_limits<float>::quiet_NaN();
    gapped[150] = std::numeric_limits<float>::quiet_NaN();
    calc.FindMaxVctrIndicesFromDerivative(gapped, r, 20.0f, 5.0f, 0, -1, 40, nullptr, 9.0f);
    EXPECT_EQ(r, (std::vector<int>{22, 62, 142, 182}));
}

TEST(AutoMarkDetectors, OfTwoComplexesCloserThanTheHighestRateTheRWaveIsTheBeat)
{
    // 500 samples/s, R waves every 200 samples (150 bpm) unless given, the spacing of 250 bpm
    // (120 samples).
    // Each lead is drawn through corners (samples from R, mV); the detector's thresholds are
    // low enough for every wave to set it off. The beats are the R waves, each found once.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        long rr = 200;
        float threshold = 2.0f;
    };
    const Case cases[] = {
        // A low-voltage R wave (0.3 mV) with a sharp blip of the noise (0.08 mV) on the T wave
        // before it, 117 samples (234 ms) before R.
        {"blip before R", {{-120, 0.0}, {-117, 0.08}, {-114, 0.0}, {-10, 0.0}, {0, 0.3}, {10, 0.0}}},
        // At 100 bpm (R-R 300), one of 0.06 mV midway between the beats, beyond the spacing from
        // either: the noise of an electrode in motion, far lower than the R waves.
        {"blip between beats", {{-153, 0.0}, {-150, 0.06}, {-147, 0.0}, {-10, 0.0}, {0, 0.3}, {10, 0.0}}, 300},
        // A notched QRS of 140 ms whose second peak is the taller, its notch (38 ms) too long to
        // join the two.
        {"notched", {{-45, 0.0}, {-35, 0.85}, {-25, 0.5}, {-6, 0.5}, {0, 1.0}, {25, 0.0}}},
        // A hyperacute T wave of 1.2 mV over an R wave of 1 mV, rising over 90 ms to its peak 156 ms
        // after R, after an ST segment on the level: taller over the 100 ms before it than R, far
        // less steep. The thresholds lie above the S wave's return, lest it join R to T.
        {"T taller than R",
         {{-14, 0.0}, {-9, -0.08}, {0, 1.0}, {9, -0.12}, {18, 0.0}, {33, 0.0}, {78, 1.2}, {108, 0.0}},
         200,
         10.0f},
    };
    for (const Case& c : cases) {
        std::deque<float> lead(1200, 0.0f);
        std::vector<int> truth;
        for (long r = 160; r + std::max(30.0, c.corners.back().first) < 1200; r += c.rr) {
            truth.push_back(static_cast<int>(r));
            DrawCorners(lead, r, c.corners);
        }
        CAutoMarkCalculation calc;
        std::vector<int> r;
        calc.FindMaxVctrIndicesFromDerivative(lead, r, c.threshold, -c.threshold, 0, -1, 120, nullptr, 500.0f);
        EXPECT_EQ(r, truth) << c.name;
    }
}

TEST(AutoMarkDetectors, ABeatTheDetectorMissesIsSoughtAgainInTheGapItLeaves)
{
    // 500 samples/s, R waves of 0.3 mV every 200 samples, rising and falling over 10 samples (the
    // detector reads 15 mV/s on either flank); the thresholds, 12 mV/s, are the noise's, which
    // kept the fourth beat's upstroke under them. That beat either is a low R wave (0.18 mV, 9
    // mV/s), found in the gap it leaves, or was dropped (a P wave of 0.1 mV over 60 samples
    // without its QRS): the gap stays a gap. Three low R waves in a row leave one gap of four
    // spacings, each of them found in it. A low first beat is found before the first one the
    // detector found, and a low premature beat 220 ms after the beat before it (the highest
    // rate's spacing is 240 ms; the ventricles are refractory for 200 ms) in the gap it leaves.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> fourth;
        bool found;
        long in_a_row = 1;
        long at = 3;    // the beat that is low
        long shift = 0; // and how much earlier than the rhythm's place it comes
    };
    const Case cases[] = {
        {"low R wave", {{-10, 0.0}, {0, 0.18}, {10, 0.0}}, true},
        {"dropped beat", {{-90, 0.0}, {-60, 0.1}, {-30, 0.0}}, false},
        {"three low R waves", {{-10, 0.0}, {0, 0.18}, {10, 0.0}}, true, 3},
        {"low first beat", {{-10, 0.0}, {0, 0.18}, {10, 0.0}}, true, 1, 0},
        {"low premature beat", {{-10, 0.0}, {0, 0.18}, {10, 0.0}}, true, 1, 3, 90},
    };
    const std::vector<std::pair<double, double>> normal = {{-10, 0.0}, {0, 0.3}, {10, 0.0}};
    for (const Case& c : cases) {
        std::deque<float> lead(1600, 0.0f);
        std::vector<int> truth;
        for (long r = 160, k = 0; r + 30 < 1600; r += 200, ++k) {
            const bool other = k >= c.at && k < c.at + c.in_a_row;
            const auto& corners = other ? c.fourth : normal;
            const long at = other ? r - c.shift : r;
            if (!other || c.found)
                truth.push_back(static_cast<int>(at));
            DrawCorners(lead, at, corners);
        }
        CAutoMarkCalculation calc;
        std::vector<int> r;
        calc.FindMaxVctrIndicesFromDerivative(lead, r, 12.0f, -12.0f, 0, -1, 120, nullptr, 500.0f);
        EXPECT_EQ(r, truth) << c.name;
    }
}

TEST(AutoMarkDetectors, AComplexRisingLessThanHalfAsHighIsABeatOnlyWithTheBeatsShape)
{
    // 500 samples/s, a qRs complex of 1 mV every 400 samples (75 bpm), thresholds low enough for
    // every wave to set the detector off. Midway between the third and fourth beat the lead rises
    // by 0.4 mV over 20 samples (40 ms), as steeply as a QRS 0.4 as high: where it has the
    // beats' shape it is a beat (a small one); where it stays up for 60 samples and then sinks
    // back slowly (the swing of an electrode in motion) it is none.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> extra;
        bool found;
    };
    const std::vector<std::pair<double, double>> normal = {{-20, 0.0}, {-13, -0.08}, {0, 1.0}, {9, -0.12}, {18, 0.0}};
    std::vector<std::pair<double, double>> small = normal;
    for (auto& corner : small)
        corner.second *= 0.4;
    const Case cases[] = {
        {"small beat", small, true},
        {"swing", {{-20, 0.0}, {0, 0.4}, {60, 0.4}, {140, 0.0}}, false},
    };
    for (const Case& c : cases) {
        std::deque<float> lead(2800, 0.0f);
        std::vector<int> truth;
        for (long r = 200; r + 40 < 2800; r += 400) {
            truth.push_back(static_cast<int>(r));
            DrawCorners(lead, r, normal);
        }
        DrawCorners(lead, 1200, c.extra);
        if (c.found)
            truth.insert(truth.begin() + 3, 1200);
        CAutoMarkCalculation calc;
        std::vector<int> r;
        calc.FindMaxVctrIndicesFromDerivative(lead, r, 2.0f, -2.0f, 0, -1, 120, nullptr, 500.0f);
        EXPECT_EQ(r, truth) << c.name;
    }
}

TEST(AutoMarkDetectors, NanDetectorStillAdvances)
{
    CAutoMarkCalculation calc;
    std::deque<float> det(100, std::nanf(""));
    det[10] = 1.0f;
    std::deque<float> data(100, 1.0f);
    std::vector<int> r, r2;
    std::vector<float> dv = Vec(data), tv = Vec(det);
    calc.FindMinIndices(dv.data(), tv.data(), r, 100, 0.6f, 0.4f, 0, -1);
    calc.FindMaxIndices(dv.data(), tv.data(), r, 100, 0.6f, 0.4f, 0, -1);
    calc.FindMinIndices(data, det, r, 100, 0.6f, 0.4f, 0, -1);
    calc.FindMaxMinIndices(data, det, r, r2, 100, 0.6f, 0.4f, 0, -1);
    calc.FindMaxVctrIndices(data, det, r, 100, 0.6f, 0.4f, 0, -1, 1, nullptr);
    SUCCEED();
}

// The noise about a trace's own curve. A clean train of fast decays (a 50-ms exponential from
// 300 over 100 samples, each rising again in 20, at 1000 a second) bends away from its running
// mean over 25 samples by a good part of a nM, which TraceNoise reads as noise; about the curve
// it reads a hundredth of that. White noise of SD 3 on a smooth decay reads its SD; on the train,
// whose onsets and peaks are kinks no curve follows, it reads a third over it (4.0), where about
// the running mean it reads nearly twice it (5.9).
TEST(AutoMarkNoise, AboutItsCurveAFastDecayIsNoNoise)
{
    std::deque<float> train;
    for (int i = 0; i < 1000; ++i) {
        const int phase = i % 100;
        const double u = 1.0 - phase / 20.0;
        train.push_back(static_cast<float>(phase < 20 ? 100.0 + 300.0 * (1.0 - u * u)
                                                      : 100.0 + 300.0 * std::exp(-(phase - 20) / 50.0)));
    }
    for (long k = 0; k < 10; ++k) {
        const long a = 100 * k, b = a + 100;
        EXPECT_GT(CAutoMarkCalculation::TraceNoise(train, a, b, 12), 1.5) << "transient " << k;
        EXPECT_LT(CAutoMarkCalculation::TraceNoiseAboutCurve(train, a, b, 12), 0.15) << "transient " << k;
    }
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0.0, 3.0);
    std::deque<float> noisy = train;
    for (float& v : noisy)
        v += static_cast<float>(gauss(random));
    double curve = 0.0, mean = 0.0;
    for (long k = 0; k < 10; ++k) {
        curve += CAutoMarkCalculation::TraceNoiseAboutCurve(noisy, 100 * k, 100 * k + 100, 12) / 10.0;
        mean += CAutoMarkCalculation::TraceNoise(noisy, 100 * k, 100 * k + 100, 12) / 10.0;
    }
    EXPECT_LT(curve, 1.5 * 3.0);
    EXPECT_GT(mean, 1.7 * 3.0);
    std::deque<float> decay;
    for (int i = 0; i < 1000; ++i)
        decay.push_back(static_cast<float>(100.0 + 300.0 * std::exp(-i / 300.0) + gauss(random)));
    EXPECT_NEAR(CAutoMarkCalculation::TraceNoiseAboutCurve(decay, 0, 1000, 12), 3.0, 0.3);
    // A stretch too short for the curve's reach is read about the running mean.
    EXPECT_EQ(CAutoMarkCalculation::TraceNoiseAboutCurve(noisy, 0, 70, 12), CAutoMarkCalculation::TraceNoise(noisy, 0, 70, 12));
}

// The noise a trace is read to carry. A clean trace of straight pieces carries none, however
// evenly it steps from sample to sample (a filling's 0.6 uL, an ejection's -1.2 uL, a flat
// relaxation, with and without a leak's -0.6 uL), and white noise on such a ramp reads as its SD;
// a slow wave recorded in steps of 0.5, with a little noise or none, is never read quieter than
// the spread of its samples about the wave itself (the rounding's q / root 12 and the noise).
TEST(AutoMarkNoise, AnEvenSlopeIsNoRecordersStepButRoundingIsNoise)
{
    struct Clean
    {
        const char* name;
        std::vector<std::pair<double, double>> corners;
    };
    const Clean clean[] = {
        {"a ramp", {{0, 60.0}, {399, 60.0 + 0.6 * 399}}},
        {"a steady loop", {{0, 60.0}, {100, 120.0}, {110, 120.0}, {160, 60.0}, {199, 60.0}, {299, 120.0}}},
        {"a leaking loop", {{0, 60.0}, {100, 120.0}, {110, 114.0}, {160, 60.0}, {199, 60.0}, {299, 120.0}}},
    };
    for (const Clean& c : clean) {
        std::deque<float> trace(static_cast<size_t>(c.corners.back().first) + 1, 0.0f);
        DrawCorners(trace, 0, c.corners);
        EXPECT_LT(CAutoMarkCalculation::TraceNoise(trace, 0, static_cast<long>(trace.size()), 2), 1e-4) << c.name;
        for (const double sd : {0.1, 0.5}) {
            std::mt19937 random(3);
            std::normal_distribution<double> gauss(0.0, sd);
            std::deque<float> noisy = trace;
            for (float& v : noisy)
                v += static_cast<float>(gauss(random));
            // The median's spread over some 300 samples is some 5 %.
            EXPECT_NEAR(CAutoMarkCalculation::TraceNoise(noisy, 0, static_cast<long>(noisy.size()), 2), sd, 0.2 * sd)
                << c.name << ", noise " << sd;
        }
    }
    constexpr double kStep = 0.5;
    for (const double noise : {0.0, 0.05, 0.1}) {
        std::mt19937 random(7);
        std::normal_distribution<double> gauss(0.0, noise);
        std::deque<float> trace;
        double squares = 0.0;
        for (int i = 0; i < 4000; ++i) {
            const double wave = 20.0 + 3.0 * std::sin(2.0 * M_PI * i / 1000.0);
            trace.push_back(static_cast<float>(kStep * std::round((wave + (noise > 0.0 ? gauss(random) : 0.0)) / kStep)));
            squares += std::pow(trace.back() - wave, 2.0);
        }
        EXPECT_GE(CAutoMarkCalculation::TraceNoise(trace, 0, 4000, 2), 0.9 * std::sqrt(squares / 4000.0))
            << "noise " << noise;
    }
}
