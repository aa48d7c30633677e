#include "compute/CTvxPeriodic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CCompChannelSettings Periodic(int sub, double rate, double upper, double lower, std::vector<double> extra = {})
{
    CCompChannelSettings s;
    s.m_fn_type = 1;
    s.m_sub_fn_type = sub;
    s.m_param[0] = rate;
    s.m_param[1] = upper;
    s.m_param[2] = lower;
    s.m_extra_param = std::move(extra);
    return s;
}

// A pulse (value 1 for `width` samples, else 0) starting at every position in `starts`.
std::deque<float> Pulses(int n, const std::vector<int>& starts, int width)
{
    std::deque<float> d(static_cast<size_t>(n), 0.0f);
    for (int s : starts)
        for (int k = s; k < s + width && k < n; ++k)
            d[static_cast<size_t>(k)] = 1.0f;
    return d;
}

} // namespace

// As live: a cycle's value shows from the sample that ends it (here the last sample of every
// pulse, ties going to the later sample) on, and 0 before the first cycle has ended.
TEST(Periodic, RateOfASquareWaveFromTheEndOfItsFirstCycle)
{
    std::deque<float> square;
    for (int k = 0; k < 1000; ++k)
        square.push_back(k % 100 >= 50 ? 1.0f : 0.0f);
    for (auto [upper, lower] : {std::pair{0.5, 0.4}, std::pair{0.4, 0.5}}) {
        CTvxPeriodic p(Periodic(0, 100.0, upper, lower));
        std::deque<float> out(1000, -1.0f);
        p.CalculatePeriodic(square, square, out, 1000);
        ASSERT_EQ(p.GetMaxIndices().front(), 99);
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_FLOAT_EQ(out[k], k < 199 ? 0.0f : 60.0f) << k;
    }
}

// The rate at beat k is 60 over the interval that ended at beat k, never the one that follows.
TEST(Periodic, RateAtEachBeatIsTheIntervalThatEndedThere)
{
    const std::vector<int> beats{100, 180, 300, 390, 470};
    const std::deque<float> d = Pulses(600, beats, 1);
    CTvxPeriodic p(Periodic(0, 1000.0, 0.5, 0.4));
    std::deque<float> out(600, -1.0f);
    p.CalculatePeriodic(d, d, out, 600);
    for (int k = 0; k < 600; ++k) {
        double expected = 0.0;
        for (size_t b = 1; b < beats.size(); ++b)
            if (k >= beats[b])
                expected = 60.0 * 1000.0 / (beats[b] - beats[b - 1]);
        ASSERT_FLOAT_EQ(out[static_cast<size_t>(k)], static_cast<float>(expected)) << k;
    }
}

TEST(Periodic, DetectorNeverReachingTheThresholdAndShortSources)
{
    std::deque<float> data(500, 1.0f), flat(500, 0.1f), out(500, -1.0f);
    CTvxPeriodic p(Periodic(0, 100.0, 0.5, 0.4));
    p.CalculatePeriodic(data, flat, out, 500);
    EXPECT_TRUE(p.GetMaxIndices().empty());
    for (float v : out)
        ASSERT_EQ(v, 0.0f);

    // A detector shorter than the data limits the search; the rest holds the last value.
    std::deque<float> square;
    for (int k = 0; k < 1000; ++k)
        square.push_back(k % 100 >= 50 ? 1.0f : 0.0f);
    std::deque<float> shortDet(square.begin(), square.begin() + 400), out2(1000, -1.0f);
    p.CalculatePeriodic(square, shortDet, out2, 1000);
    EXPECT_FLOAT_EQ(out2[999], 60.0f);
    // A NaN detector and a count beyond every series never hang or read past the end.
    std::deque<float> nan(100, std::nanf("")), out3(100, 0.0f);
    p.CalculatePeriodic(data, nan, out3, 100000);
}

TEST(Periodic, ArtifactRemovalKeepsThePreviousValue)
{
    // Cycle maxima at 100, 220, 230, 330 (data = detector pulses of width 1).
    const std::deque<float> d = Pulses(500, {100, 220, 230, 330}, 1);
    std::deque<float> out(500, -1.0f);
    CTvxPeriodic plain(Periodic(0, 100.0, 0.5, 0.4));
    plain.CalculatePeriodic(d, d, out, 500);
    EXPECT_FLOAT_EQ(out[235], 600.0f);

    CTvxPeriodic p(Periodic(0, 100.0, 0.5, 0.4, {0.0, 1.0, 40.0, 200.0}));
    p.CalculatePeriodic(d, d, out, 500);
    ASSERT_EQ(p.GetMaxIndices(), (std::vector<long>{100, 220, 230, 330}));
    EXPECT_FLOAT_EQ(out[150], 0.0f);
    EXPECT_FLOAT_EQ(out[225], 50.0f);
    EXPECT_FLOAT_EQ(out[235], 50.0f); // 10 samples = 600 per minute: rejected, 50 continues
    EXPECT_FLOAT_EQ(out[340], 60.0f);
    EXPECT_FLOAT_EQ(out[499], 60.0f);
}

TEST(Periodic, DeltaPeakToPeak)
{
    const std::deque<float> d = Pulses(600, {100, 200, 310, 415}, 1);
    CTvxPeriodic p(Periodic(12, 1000.0, 0.5, 0.4));
    std::deque<float> out(600, 0.0f);
    p.CalculatePeriodic(d, d, out, 600);
    EXPECT_FLOAT_EQ(out[150], 0.0f);
    EXPECT_FLOAT_EQ(out[250], 100.0f);
    EXPECT_FLOAT_EQ(out[350], 10.0f);
    EXPECT_FLOAT_EQ(out[500], -5.0f);
}

TEST(Periodic, DerivativeOfARamp)
{
    std::deque<float> ramp, out(50, 0.0f);
    for (int k = 0; k < 50; ++k)
        ramp.push_back(static_cast<float>(k));
    CTvxPeriodic p(Periodic(6, 100.0, 0.5, 0.4));
    p.CalculateDerivative(ramp, out, 50);
    for (float v : out)
        ASSERT_FLOAT_EQ(v, 100.0f);
    std::deque<float> tiny(6, 1.0f), untouched(6, -1.0f);
    p.CalculateDerivative(tiny, untouched, 6);
    EXPECT_EQ(untouched[3], -1.0f);
}

TEST(Periodic, CountWithAndWithoutAveraging)
{
    std::vector<int> starts;
    for (int s = 50; s < 3000; s += 100)
        starts.push_back(s);
    const std::deque<float> d = Pulses(3000, starts, 1);
    std::deque<float> out(3000, -1.0f);
    CTvxPeriodic running(Periodic(11, 100.0, 0.5, 0.4));
    running.CalculatePeriodic(d, d, out, 3000);
    EXPECT_EQ(out[100], 1.0f); // the cycle ending at 150
    EXPECT_EQ(out[1000], 10.0f);
    EXPECT_EQ(out[2999], 29.0f);

    // Averaging every 10 s at 100 per second: windows of 1000 samples, each showing the
    // cycles that ended in it (a cycle crossing the end counts for that window).
    CTvxPeriodic averaged(Periodic(11, 100.0, 0.5, 0.4, {10.0}));
    std::fill(out.begin(), out.end(), -1.0f);
    averaged.CalculatePeriodic(d, d, out, 3000);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[999], 10.0f);
    EXPECT_EQ(out[1000], 10.0f);
    EXPECT_EQ(out[1999], 10.0f);
}

TEST(Periodic, CyclicValues)
{
    // A sawtooth 0 … 99 with its maximum at the end of every 100 samples.
    std::deque<float> saw, det;
    for (int k = 0; k < 1000; ++k) {
        saw.push_back(static_cast<float>(k % 100));
        det.push_back(k % 100 >= 90 ? 1.0f : 0.0f);
    }
    struct Case
    {
        int sub;
        float expected;
    };
    const Case cases[] = {{1, 1.0f},  {2, 1.0f},          {3, 99.0f},  {4, 0.0f},
                          {5, 49.5f}, {9, std::sqrt(3283.5f)}, {10, 99.0f}};
    for (const Case& c : cases) {
        CTvxPeriodic p(Periodic(c.sub, 100.0, 0.5, 0.4));
        std::deque<float> out(1000, 0.0f);
        p.CalculatePeriodic(saw, det, out, 1000);
        EXPECT_NEAR(out[500], c.expected, 1e-3) << c.sub;
    }
}

TEST(Periodic, MetabolicOutputNeedsThreeBreaths)
{
    const std::deque<float> gas = Pulses(300, {50, 150}, 10);
    std::deque<float> out(300, 0.0f);
    CTvxPeriodic p(Periodic(3, 100.0, 0.5, 0.4, {70.0, 21.0}));
    p.CalculateMetabolicOutput(gas, gas, out, 300);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);

    // Four breaths: a value appears and nothing is read past the ends.
    std::deque<float> volume, gas4;
    for (int k = 0; k < 400; ++k) {
        volume.push_back(static_cast<float>(std::sin(k * 2.0 * M_PI / 100.0)));
        gas4.push_back(k % 100 < 25 ? 1.0f : 0.0f);
    }
    std::deque<float> out4(400, 0.0f);
    p.CalculateMetabolicOutput(gas4, volume, out4, 400);
    EXPECT_GT(out4[150], 0.0f);
}
