#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "dsp/CTvxDerivative.h"
#include "dsp/CTvxGenMath.h"
#include "dsp/Median.h"
#include "support/TestNoise.h"

namespace {

// Feeds a region the way the analysis window does: first value to the constructor, then every
// value including the first.
CTvxGenMath Gen(const std::vector<double>& v)
{
    CTvxGenMath g(v.front());
    for (double x : v)
        g.AddData(x);
    return g;
}

} // namespace

TEST(CTvxGenMath, OneSampleRegion)
{
    const CTvxGenMath g = Gen({-2.5});
    EXPECT_EQ(g.Max(), -2.5);
    EXPECT_EQ(g.Min(), -2.5);
    EXPECT_EQ(g.Mean(), -2.5);
    EXPECT_EQ(g.STDDEV(), 0.0);
    EXPECT_EQ(g.NumEvents(), 0.0);
    EXPECT_DOUBLE_EQ(g.RMS(), 2.5);
    EXPECT_EQ(g.Int(1000.0, -2.5), 0.0);
    EXPECT_EQ(g.AbsInt(1000.0, -2.5), 0.0);
    EXPECT_EQ(g.Area(1000.0, -2.5), 0.0);
    EXPECT_EQ(g.AbsArea(1000.0, -2.5), 0.0);
}

TEST(CTvxGenMath, CountsRisesThroughZero)
{
    struct Case { std::vector<double> v; double events; };
    const Case cases[] = {
        {{-1, 1, -1, 1}, 2}, {{1, -1, 1}, 1}, {{1, 2, 3}, 0}, {{0, 1, 0, 1, 0}, 2}, {{-1, -2}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gen(c.v).NumEvents(), c.events);
}

TEST(CTvxGenMath, StatisticsOfKnownRuns)
{
    const CTvxGenMath g = Gen({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(g.Max(), 9.0);
    EXPECT_EQ(g.MaxIndex(), 7);
    EXPECT_EQ(g.Min(), 2.0);
    EXPECT_DOUBLE_EQ(g.Mean(), 5.0);
    EXPECT_DOUBLE_EQ(g.STDDEV(), std::sqrt(32.0 / 7.0));
    EXPECT_DOUBLE_EQ(g.RMS(), std::sqrt(232.0 / 8.0));

    // Trapezoid of 0, 1, 2, 3 at 10 samples/s: 0.45; area above the first value the same;
    // absolute integral of 1, -1, 1 at rate 2: (|1|+|-1|+|1| - 1) / 2 = 1.
    const CTvxGenMath ramp = Gen({0, 1, 2, 3});
    EXPECT_DOUBLE_EQ(ramp.Int(10.0, 3.0), 0.45);
    EXPECT_DOUBLE_EQ(ramp.Area(10.0, 3.0), 0.45);
    const CTvxGenMath alt = Gen({1, -1, 1});
    EXPECT_DOUBLE_EQ(alt.AbsInt(2.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(alt.AbsArea(2.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(alt.Int(2.0, 1.0), 0.0);
}

TEST(CTvxGenMath, ConstantRunHasNoSpreadAndAFlatArea)
{
    for (double c : {0.1, -3.3, 1e8 + 0.1, 7.0}) {
        const int n = 1001;
        const double rate = 250.0;
        const CTvxGenMath g = Gen(std::vector<double>(n, c));
        EXPECT_NEAR(g.Int(rate, c), (n - 1) * c / rate, 1e-12 * std::fabs(c) * n / rate) << c;
        EXPECT_NEAR(g.Area(rate, c), 0.0, 1e-12 * std::fabs(c) * n / rate) << c;
        // The one-pass variance cancels to rounding noise, sometimes below zero (-3.3 does):
        // the deviation must stay a number within the square root of double precision.
        const double sd = g.STDDEV();
        EXPECT_FALSE(std::isnan(sd)) << c;
        EXPECT_LE(sd, 1e-6 * std::fabs(c)) << c;
    }
}

TEST(CTvxGenMath, EmptyAccumulatorAndUnusableRate)
{
    CTvxGenMath g(4.0);
    EXPECT_EQ(g.RMS(), 0.0);
    EXPECT_EQ(g.Mean(), 0.0);
    EXPECT_EQ(g.STDDEV(), 0.0);
    g.AddData(4.0);
    g.AddData(6.0);
    EXPECT_EQ(g.Int(0.0, 6.0), 0.0);
    EXPECT_EQ(g.Area(-5.0, 6.0), 0.0);
    EXPECT_EQ(g.AbsInt(NAN, 6.0), 0.0);
}

TEST(CTvxDerivativeMath, RampFromRestReachesTheRateOnTheSixthSample)
{
    const double r = 900.0;
    CTvxDerivativeMath d(0.0, r);
    const double expect[] = {0, r / 9, 3 * r / 9, 6 * r / 9, 8 * r / 9, r, r, r, r};
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(d.AddData(i), expect[i]) << i;
    EXPECT_DOUBLE_EQ(d.Max(), r);
    EXPECT_EQ(d.MaxIndex(), 5);
    EXPECT_DOUBLE_EQ(d.Min(), 0.0);
    EXPECT_EQ(d.MinIndex(), 0);
    double sum = 0;
    for (double e : expect)
        sum += e;
    EXPECT_DOUBLE_EQ(d.Mean(), sum / 9);

    CTvxDerivativeMath none(1.0, r);
    EXPECT_EQ(none.Mean(), 0.0);
}

TEST(CTvxDerivativeMath, SineDerivativeMatchesTheSmoothedAnalyticSlope)
{
    // For sin(wt) the six-sample difference is exactly
    // (2/9)·rate·(1 + 2cos w)·sin(3w/2)·cos(w(t - 2.5)): a smoothed slope centred 2.5 samples
    // back.
    const double rate = 1000.0, w = 2 * M_PI * 5.0 / rate;
    CTvxDerivativeMath d(0.0, rate);
    const double gain = (2.0 / 9.0) * rate * (1 + 2 * std::cos(w)) * std::sin(1.5 * w);
    for (int t = 0; t < 400; ++t) {
        const double v = d.AddData(std::sin(w * t));
        if (t >= 5) {
            EXPECT_NEAR(v, gain * std::cos(w * (t - 2.5)), 1e-9 * rate) << t;
        }
    }
}

TEST(CTvxXYGenMath, SquareLoopAreasAndLength)
{
    // Closed unit square walked anticlockwise from (0,0).
    const double px[] = {0, 1, 1, 0, 0}, py[] = {0, 0, 1, 1, 0};
    CTvxXYGenMath g(px[0], py[0]);
    for (int i = 0; i < 5; ++i)
        g.AddData(px[i], py[i]);
    EXPECT_DOUBLE_EQ(g.Length(), 4.0);
    EXPECT_DOUBLE_EQ(std::fabs(g.AreaLoop()), 1.0);
    EXPECT_DOUBLE_EQ(g.AreaZero(), 1.0);
    EXPECT_DOUBLE_EQ(g.MaxX(), 1.0);
    EXPECT_DOUBLE_EQ(g.MinY(), 0.0);
    EXPECT_DOUBLE_EQ(g.MeanX(), 0.4);
    EXPECT_DOUBLE_EQ(g.MeanY(), 0.4);

    // y = 2 from x = 0 to 3: area to zero 6, less (count - 1) * first y.
    CTvxXYGenMath flat(0, 2);
    for (int x = 0; x <= 3; ++x)
        flat.AddData(x, 2);
    EXPECT_DOUBLE_EQ(flat.AreaZero(), 6.0);
    EXPECT_DOUBLE_EQ(flat.AreaY1(), 0.0);
}

TEST(CTvxXYDerivativeMath, SlopesAndVerticalSteps)
{
    CTvxXYDerivativeMath d(0, 0);
    d.AddData(0, 0); // the repeated first point is skipped silently
    EXPECT_FALSE(d.IsInfinite());
    d.AddData(1, 2);  // slope 2
    d.AddData(2, 1);  // slope -1
    EXPECT_DOUBLE_EQ(d.Max(), 2.0);
    EXPECT_DOUBLE_EQ(d.Min(), -1.0);
    EXPECT_DOUBLE_EQ(d.Mean(), 0.5);
    d.AddData(2, 100); // vertical: flagged, nothing else changes
    EXPECT_TRUE(d.IsInfinite());
    EXPECT_DOUBLE_EQ(d.Max(), 2.0);
    EXPECT_DOUBLE_EQ(d.Min(), -1.0);
    EXPECT_DOUBLE_EQ(d.Mean(), 0.5);
    d.AddData(3, 4); // slope taken from the last accepted point (2, 1)
    EXPECT_DOUBLE_EQ(d.Max(), 3.0);

    CTvxXYDerivativeMath empty(1, 1);
    EXPECT_EQ(empty.Mean(), 0.0);
}

TEST(CTvxDerivative, RampGivesTheRateWithFilledEdges)
{
    const unsigned n = 40;
    const float rate = 100.0f;
    std::deque<float> in(n), out(n, 0.0f);
    for (unsigned i = 0; i < n; ++i)
        in[i] = 0.5f * i;
    CTvxDerivative d;
    d.CalcDerivative(in, out, rate, 3, n, 0);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(out[i], 50.0f) << i;
    EXPECT_DOUBLE_EQ(d.m_max, 50.0);
    EXPECT_EQ(d.m_min, 0.0); // starts at 0 and only moves down
}

TEST(CTvxDerivative, EdgesCopyTheFirstAndLastComputedValues)
{
    const unsigned n = 30;
    std::deque<float> in(n), out(n, 0.0f);
    for (unsigned i = 0; i < n; ++i)
        in[i] = static_cast<float>(i * i);
    CTvxDerivative d;
    d.CalcDerivative(in, out, 9.0f, 3, n, 0);
    // With rate 9 the derivative is the three-sample difference: for i*i it is
    // 9 * (2i - 5) at output k = i - 3, i.e. out[k] = 18k + 9.
    for (unsigned k = 3; k <= n - 4; ++k)
        EXPECT_FLOAT_EQ(out[k], 18.0f * k + 9.0f) << k;
    for (unsigned j = 0; j < 3; ++j) {
        EXPECT_EQ(out[j], out[3]);
        EXPECT_EQ(out[n - 1 - j], out[n - 4]);
    }

    // A tail of 2 with pad 5 (offset 2 + 3): the last written output is n - 6.
    std::deque<float> out2(n, 0.0f);
    d.CalcDerivative(in, out2, 9.0f, 5, n, 2);
    EXPECT_FLOAT_EQ(out2[n - 6], 18.0f * (n - 6) + 9.0f);
    for (unsigned j = 0; j < 5; ++j) {
        EXPECT_EQ(out2[j], out2[5]);
        EXPECT_EQ(out2[n - 1 - j], out2[n - 6]);
    }
}

TEST(CTvxDerivative, ExtremesAccumulateOverCalls)
{
    const unsigned n = 20;
    std::deque<float> up(n), down(n), out(n, 0.0f);
    for (unsigned i = 0; i < n; ++i) {
        up[i] = 2.0f * i;
        down[i] = -3.0f * i;
    }
    CTvxDerivative d;
    d.CalcDerivative(up, out, 10.0f, 3, n, 0);
    EXPECT_DOUBLE_EQ(d.m_max, 20.0);
    EXPECT_EQ(d.m_min, 0.0);
    d.CalcDerivative(down, out, 10.0f, 3, n, 0);
    EXPECT_DOUBLE_EQ(d.m_max, 20.0);
    EXPECT_DOUBLE_EQ(d.m_min, -30.0);
}

TEST(CTvxDerivative, RefusesUnusableArgumentsWithoutWriting)
{
    struct Case { size_t in_size, out_size; long pad; unsigned n; long tail; };
    const Case cases[] = {
        {5, 5, 3, 5, 0},    // n < 6
        {10, 10, 3, 11, 0}, // input shorter than n
        {10, 9, 3, 10, 0},  // output shorter than n
        {10, 10, 6, 10, 2}, // pad + 2 >= n - tail
        {10, 10, 8, 10, 0}, // pad + 2 >= n
        {10, 10, -1, 10, 0},
        {10, 10, 0, 10, 0}, // would write out[-1]
        {10, 10, 3, 10, -2},
    };
    for (const Case& c : cases) {
        std::deque<float> in(c.in_size, 1.0f), out(c.out_size, 7.0f);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(i);
        CTvxDerivative d;
        d.CalcDerivative(in, out, 100.0f, c.pad, c.n, c.tail);
        for (float v : out)
            EXPECT_EQ(v, 7.0f) << c.pad << " " << c.n << " " << c.tail;
        EXPECT_EQ(d.m_max, 0.0);
    }
}

// Medians and median absolute deviations against their values worked out by hand, in any order
// of the values, with NaN values left out.
TEST(RobustMedian, OddEvenSingleEmptyAndNaN)
{
    using robust::EvenCount;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> values;
        double mean_of_middles;
        double upper_middle;
    };
    const Case cases[] = {
        {{3, 1, 2}, 2, 2},
        {{4, 1, 3, 2}, 2.5, 3},
        {{-1, -1, 5, 5}, 2, 5},
        {{7}, 7, 7},
        {{nan, 5, 1, nan, 3}, 3, 3},
        {{nan, 8, 2, nan}, 5, 8},
        {{}, nan, nan},
        {{nan, nan}, nan, nan},
    };
    for (const Case& c : cases) {
        for (auto [even, expected] : {std::pair{EvenCount::MeanOfMiddles, c.mean_of_middles},
                                      std::pair{EvenCount::UpperMiddle, c.upper_middle}}) {
            std::vector<double> v = c.values;
            const double median = robust::Median(v, even);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(median)) << c.values.size() << " values: " << median;
            else
                EXPECT_EQ(median, expected) << c.values.size() << " values";
        }
    }
    // Whole numbers (spacings in samples) and single-precision samples.
    std::vector<long> spacings{40, 10, 30, 20};
    EXPECT_EQ(robust::Median(spacings, EvenCount::UpperMiddle), 30.0);
    EXPECT_EQ(robust::Median(spacings), 25.0);
    std::vector<float> samples{0.1f, 0.3f, 0.2f};
    EXPECT_EQ(robust::Median(samples), static_cast<double>(0.2f));
}

TEST(RobustMedian, MedianAbsoluteDeviation)
{
    using robust::EvenCount;
    // Median 3, deviations 2, 1, 0, 1, 97: the outlier does not move it.
    std::vector<double> v{1, 2, 3, 4, 100};
    EXPECT_EQ(robust::MedianAbsoluteDeviation(v), 1.0);
    // Median 3 (mean of 2 and 4), deviations 2, 1, 1, 4: 1.5; with the upper middles the median
    // is 4, the deviations 3, 2, 0, 3 and their upper middle 3.
    std::vector<double> even{7, 1, 4, 2};
    EXPECT_EQ(robust::MedianAbsoluteDeviation(even), 1.5);
    even = {7, 1, 4, 2};
    EXPECT_EQ(robust::MedianAbsoluteDeviation(even, EvenCount::UpperMiddle), 3.0);
    std::vector<float> with_nan{std::numeric_limits<float>::quiet_NaN(), 2.0f, -2.0f, 0.0f};
    EXPECT_EQ(robust::MedianAbsoluteDeviation(with_nan), 2.0);
    std::vector<float> none;
    EXPECT_TRUE(std::isnan(robust::MedianAbsoluteDeviation(none)));
}

// The noise of a trace at a time scale: white noise reads its SD at every lag, a steady drift under
// it adds nothing, and noise low-passed at 10 Hz, which the change from one sample to the next all
// but misses, reads its SD once the lag passes its own time scale.
TEST(RobustMedian, NoiseAtTimeScale)
{
    const std::vector<double> white = testsupport::WhiteNoise(20000, 2.0, 5u);
    std::vector<double> drifting = white;
    for (size_t i = 0; i < drifting.size(); ++i)
        drifting[i] += 0.01 * static_cast<double>(i);
    for (const long lag : {1L, 10L, 100L, 1000L}) {
        SCOPED_TRACE(lag);
        EXPECT_NEAR(robust::NoiseAtTimeScale(white, 0, 20000, lag), 2.0, 0.1);
        EXPECT_NEAR(robust::NoiseAtTimeScale(drifting, 0, 20000, lag), 2.0, 0.1);
    }
    const std::deque<float> low = [] {
        std::deque<float> d;
        for (const double x : testsupport::LowPassedNoise(20000, 1000.0, 10.0, 2.0, 5u))
            d.push_back(static_cast<float>(x));
        return d;
    }();
    EXPECT_LT(robust::NoiseAtTimeScale(low, 0, 20000, 1), 0.15);
    EXPECT_NEAR(robust::NoiseAtTimeScale(low, 0, 20000, 200), 2.0, 0.3);
    // A stretch no longer than the lag has no change to read.
    EXPECT_EQ(robust::NoiseAtTimeScale(white, 100, 150, 50), 0.0);
    EXPECT_EQ(robust::NoiseAtTimeScale(white, 19990, 30000, 20), 0.0);
}

// The noise read from a trace's bends over a lag: white noise and noise low-passed at 10 Hz read
// their SD as the changes do; a trace that falls without end under the noise (a sawtooth of
// exponential decays 200 samples long, 300 high, with a 20-sample rise) reads its changes over
// 21 samples as some six times the noise, its bends, which the decays' own bends add to, under
// twice it.
TEST(RobustMedian, NoiseOfBendsAtTimeScale)
{
    const std::vector<double> white = testsupport::WhiteNoise(20000, 2.0, 5u);
    for (const long lag : {1L, 10L, 100L}) {
        SCOPED_TRACE(lag);
        EXPECT_NEAR(robust::NoiseOfBendsAtTimeScale(white, 0, 20000, lag), 2.0, 0.1);
    }
    const std::vector<double> low = testsupport::LowPassedNoise(20000, 1000.0, 10.0, 2.0, 5u);
    EXPECT_NEAR(robust::NoiseOfBendsAtTimeScale(low, 0, 20000, 200), 2.0, 0.3);
    std::vector<double> train = white;
    for (size_t i = 0; i < train.size(); ++i) {
        const double phase = static_cast<double>(i % 200);
        train[i] += phase < 20.0 ? 300.0 * phase / 20.0 : 300.0 * std::exp(-(phase - 20.0) / 100.0);
    }
    EXPECT_GT(robust::NoiseAtTimeScale(train, 0, 20000, 21), 10.0);
    const double bends = robust::NoiseOfBendsAtTimeScale(train, 0, 20000, 21);
    EXPECT_GT(bends, 1.8);
    EXPECT_LT(bends, 4.0);
    EXPECT_EQ(robust::NoiseOfBendsAtTimeScale(white, 100, 150, 25), 0.0);
}

// How far noise moves a mean over a span, as the SD of white noise that moves it as far, on
// stretches of 2000 samples (a slow train's rest): white noise reads its own SD, and noise
// low-passed at a quarter of the sampling rate, whose decorrelation lag reads one sample in some
// draws and two in others, reads the SD its filter's correlation gives a mean, in every draw, where
// taken as white it reads under half of it.
TEST(RobustMedian, NoiseOfMeansReadsNoiseLowPassedAtAQuarterOfTheRate)
{
    // The closed form: white noise of SD 1 through the filter, scaled to SD 1, moves a mean over s
    // samples by sqrt((1 + 2 sum over k < s of (1 - k / s) r(k)) / s), r the filter's
    // autocorrelation from its impulse response.
    testsupport::LowPass filter(1000.0, 250.0);
    std::vector<double> h;
    for (int i = 0; i < 2000; ++i)
        h.push_back(filter(i == 0 ? 1.0 : 0.0));
    const auto r = [&h](long k) {
        double lagged = 0.0, squares = 0.0;
        for (size_t i = 0; i < h.size(); ++i) {
            squares += h[i] * h[i];
            if (i + static_cast<size_t>(k) < h.size())
                lagged += h[i] * h[i + static_cast<size_t>(k)];
        }
        return lagged / squares;
    };
    const auto Truth = [&r](long span) {
        double sum = 1.0;
        for (long k = 1; k < span; ++k)
            sum += 2.0 * (1.0 - static_cast<double>(k) / static_cast<double>(span)) * r(k);
        return std::sqrt(sum);
    };
    int lag_one = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<double> w = testsupport::WhiteNoise(2000, 1.0, seed);
        const std::deque<float> white(w.begin(), w.end());
        const double white_sd = robust::NoiseOfBendsAtTimeScale(white, 0, 2000, 1);
        const robust::NoiseOfMeans<std::deque<float>> white_means(white, 0, 2000, white_sd, 200);
        EXPECT_EQ(white_means.Lag(), 1);
        EXPECT_NEAR(white_means.MeasuredOver(2), 1.0, 0.1);
        EXPECT_EQ(white_means.Over(2), white_sd);

        const std::vector<double> l = testsupport::LowPassedNoise(2000, 1000.0, 250.0, 1.0, seed);
        const std::deque<float> low(l.begin(), l.end());
        const double neighbours = robust::NoiseOfBendsAtTimeScale(low, 0, 2000, 1);
        const robust::NoiseOfMeans<std::deque<float>> low_means(low, 0, 2000, neighbours, 200);
        const long span = 2 * low_means.Lag();
        EXPECT_LT(neighbours, 0.5 * Truth(span));
        EXPECT_NEAR(low_means.MeasuredOver(span), Truth(span), 0.25 * Truth(span)) << "over " << span;
        lag_one += low_means.Lag() == 1 ? 1 : 0;
    }
    // The draws include both readings of the lag.
    EXPECT_GT(lag_one, 0);
    EXPECT_LT(lag_one, 8);
}
