#include "dsp/CTvxPeakParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace {

// Parameters: polarity, baseline seconds, top / mid / low levels in percent.
std::vector<double> Params(double polarity, double baselineSeconds, double top = 90.0,
                           double mid = 50.0, double low = 10.0)
{
    return {0.0, 0.0, 0.0, 0.0, polarity, baselineSeconds, top, mid, low};
}

// `before` samples at `base`, `width` samples at `peak`, `after` samples at `base`.
std::deque<float> Rectangle(int before, int width, int after, float base, float peak)
{
    std::deque<float> d(before, base);
    d.insert(d.end(), width, peak);
    d.insert(d.end(), after, base);
    return d;
}

void ExpectAllZero(const CTvxPeakParameters& p)
{
    EXPECT_EQ(p.m_max, 0.0);
    EXPECT_EQ(p.m_min, 0.0);
    EXPECT_EQ(p.m_max_index, 0);
    EXPECT_EQ(p.m_min_index, 0);
    EXPECT_EQ(p.m_max_deriv, 0.0);
    EXPECT_EQ(p.m_min_deriv, 0.0);
    EXPECT_EQ(p.m_baseline, 0.0);
    EXPECT_EQ(p.m_plateau, 0.0);
    EXPECT_EQ(p.m_rise_slope, 0.0);
    EXPECT_EQ(p.m_fall_slope, 0.0);
    EXPECT_EQ(p.m_width_low, 0);
    EXPECT_EQ(p.m_width_mid, 0);
    EXPECT_EQ(p.m_width_top, 0);
    EXPECT_EQ(p.GetLatency(), 0.0);
    EXPECT_EQ(p.GetPulseWidthLow(), 0.0);
    EXPECT_EQ(p.GetRiseTime(), 0.0);
    EXPECT_EQ(p.GetFallTime(), 0.0);
}

} // namespace

TEST(CTvxPeakParameters, RectangularPulse)
{
    const std::deque<float> d = Rectangle(3, 4, 3, 0.0f, 10.0f);  // 0 0 0 10 10 10 10 0 0 0
    const std::vector<double> params = Params(0, 0.0);
    CTvxPeakParameters p(d, 10, &params, 1000.0, 0);
    EXPECT_EQ(p.m_baseline, 0.0);
    EXPECT_EQ(p.m_max, 10.0);
    EXPECT_EQ(p.m_max_index, 3);
    EXPECT_EQ(p.m_min, 0.0);
    EXPECT_EQ(p.m_rise_time, 0);
    EXPECT_EQ(p.m_fall_time, 0);
    EXPECT_EQ(p.m_rise_slope, 0.0);
    EXPECT_EQ(p.m_fall_slope, 0.0);
    EXPECT_EQ(p.m_low_rise, 2);
    EXPECT_EQ(p.m_low_fall, 6);
    EXPECT_EQ(p.m_width_low, 4);
    EXPECT_EQ(p.m_width_mid, 4);
    EXPECT_EQ(p.m_width_top, 4);
    EXPECT_EQ(p.m_plateau, 10.0);
    EXPECT_EQ(p.m_latency, 1);  // peak at 3, onset at the last baseline sample 2
    EXPECT_DOUBLE_EQ(p.GetPulseWidthMid(), 0.004);
}

TEST(CTvxPeakParameters, TrapezoidTimesSlopesAndDerivative)
{
    // Ten samples at 0, a rise of 4 per sample to 20, ten samples at 20, a fall of 1.6 per sample
    // to 0.8, ten samples at 0. No sample lies exactly on a level (2, 10 and 18).
    std::deque<float> d(10, 0.0f);
    for (int i = 1; i <= 5; ++i)
        d.push_back(4.0f * i);                      // 10 … 14
    d.insert(d.end(), 10, 20.0f);                   // 15 … 24
    for (int i = 1; i <= 12; ++i)
        d.push_back(20.0f - 1.6f * i);              // 25 … 36
    d.insert(d.end(), 10, 0.0f);                    // 37 … 46
    const std::vector<double> params = Params(0, 0.005);  // 5 samples at 1000 per second
    CTvxPeakParameters p(d, static_cast<int>(d.size()), &params, 1000.0, 0);

    EXPECT_EQ(p.m_baseline, 0.0);
    EXPECT_EQ(p.m_max, 20.0);
    EXPECT_EQ(p.m_max_index, 14);
    EXPECT_EQ(p.m_low_rise, 9);    // 0 at 9, 4 at 10
    EXPECT_EQ(p.m_mid_rise, 11);   // 8 at 11, 12 at 12
    EXPECT_EQ(p.m_top_rise, 13);   // 16 at 13, 20 at 14
    EXPECT_EQ(p.m_top_fall, 25);   // 18.4 at 25, 16.8 at 26
    EXPECT_EQ(p.m_mid_fall, 30);   // 10.4 at 30, 8.8 at 31
    EXPECT_EQ(p.m_low_fall, 35);   // 2.4 at 35, 0.8 at 36
    EXPECT_EQ(p.m_rise_time, 4);
    EXPECT_EQ(p.m_fall_time, 10);
    EXPECT_FLOAT_EQ(p.m_rise_slope, 4.0f);
    EXPECT_FLOAT_EQ(p.m_fall_slope, -1.6f);
    EXPECT_EQ(p.m_width_low, 26);
    EXPECT_EQ(p.m_width_mid, 19);
    EXPECT_EQ(p.m_width_top, 12);
    EXPECT_DOUBLE_EQ(p.GetRiseTime(), 0.004);
    EXPECT_DOUBLE_EQ(p.GetFallTime(), 0.010);
    EXPECT_EQ(p.m_plateau, 20.0);  // sample (11 + 30) / 2 = 20
    EXPECT_EQ(p.m_latency, 5);     // onset at 9, peak at 14
    // Steady slopes of +4 and -1.6 per sample, at 1000 samples per second.
    EXPECT_NEAR(p.m_max_deriv, 4000.0, 1e-3);
    EXPECT_EQ(p.m_max_deriv_index, 14);
    EXPECT_NEAR(p.m_min_deriv, -1600.0, 1e-2);
    EXPECT_GE(p.m_min_deriv_index, 29);
    EXPECT_LE(p.m_min_deriv_index, 36);
}

TEST(CTvxPeakParameters, Baseline)
{
    std::deque<float> d = {4.0f, 2.0f, 0.0f, 6.0f, 8.0f};
    // Duration 0 takes the first sample of the run.
    const std::vector<double> none = Params(0, 0.0);
    EXPECT_EQ(CTvxPeakParameters(d, 4, &none, 1000.0, 1).m_baseline, 2.0);
    // Less than one sample's worth also takes the first sample.
    const std::vector<double> tiny = Params(0, 0.0009);
    EXPECT_EQ(CTvxPeakParameters(d, 4, &tiny, 1000.0, 1).m_baseline, 2.0);
    // Two samples: the mean of the first two of the run.
    const std::vector<double> two = Params(0, 0.002);
    EXPECT_EQ(CTvxPeakParameters(d, 4, &two, 1000.0, 1).m_baseline, 1.0);
    // Longer than the run: the mean of the whole run.
    const std::vector<double> longer = Params(0, 10.0);
    CTvxPeakParameters whole(d, 4, &longer, 1000.0, 1);
    EXPECT_EQ(whole.m_baseline, 4.0);
    EXPECT_EQ(whole.m_max, 4.0);
    EXPECT_EQ(whole.m_min, -4.0);
}

TEST(CTvxPeakParameters, MidLevelBetweenBaselineAndPeak)
{
    // Baseline 2 and peak 6: the 50 % level is 4.
    const std::deque<float> d = {2, 2, 3, 4, 5, 6, 5, 4, 3, 2, 2};
    const std::vector<double> params = Params(0, 0.0);
    CTvxPeakParameters p(d, 11, &params, 1000.0, 0);
    EXPECT_EQ(p.m_max, 4.0);
    EXPECT_EQ(p.m_mid_rise, 2);  // 3 at 2, the first sample at or above 4 is at 3
    EXPECT_EQ(p.m_mid_fall, 6);  // 5 at 6 is the last sample above 4
    EXPECT_EQ(p.m_width_mid, 4);
}

TEST(CTvxPeakParameters, PulseThatNeverReturns)
{
    const std::deque<float> d = Rectangle(3, 7, 0, 0.0f, 10.0f);
    const std::vector<double> params = Params(0, 0.0);
    CTvxPeakParameters p(d, 10, &params, 1000.0, 0);
    EXPECT_EQ(p.m_top_fall, 9);
    EXPECT_EQ(p.m_mid_fall, 9);
    EXPECT_EQ(p.m_low_fall, 9);
    EXPECT_EQ(p.m_width_low, 7);

    // A flat run has its levels on the baseline: no sample is below or above them, every crossing
    // is the position before the run, raised to 0 at the start of the data.
    const std::deque<float> flat(8, 1.0f);
    CTvxPeakParameters q(flat, 5, &params, 1000.0, 0);
    for (int32_t index : {q.m_low_rise, q.m_mid_rise, q.m_top_rise, q.m_top_fall, q.m_mid_fall,
                          q.m_low_fall})
        EXPECT_EQ(index, 0);
    EXPECT_EQ(q.m_width_low, 0);
    EXPECT_EQ(q.m_latency, 0);
}

TEST(CTvxPeakParameters, NegativeGoingPulse)
{
    const std::deque<float> d = Rectangle(3, 4, 3, 0.0f, -5.0f);
    const std::vector<double> params = Params(1, 0.0);
    CTvxPeakParameters p(d, 10, &params, 1000.0, 0);
    EXPECT_EQ(p.m_min, -5.0);
    EXPECT_EQ(p.m_min_index, 3);
    EXPECT_EQ(p.m_max, 0.0);
    EXPECT_EQ(p.m_width_low, 4);
    EXPECT_EQ(p.m_width_mid, 4);
    EXPECT_EQ(p.m_width_top, 4);
    EXPECT_EQ(p.m_plateau, -5.0);
    EXPECT_EQ(p.m_latency, 1);

    // The same pulse measured as positive-going finds nothing above its levels.
    const std::vector<double> positive = Params(0, 0.0);
    CTvxPeakParameters q(d, 10, &positive, 1000.0, 0);
    EXPECT_EQ(q.m_width_mid, 0);
}

TEST(CTvxPeakParameters, GettersReturnSeconds)
{
    const std::deque<float> d = Rectangle(10, 250, 10, 0.0f, 1.0f);
    const std::vector<double> params = Params(0, 0.0);
    CTvxPeakParameters p(d, static_cast<int>(d.size()), &params, 1000.0, 0);
    EXPECT_EQ(p.m_width_low, 250);
    EXPECT_DOUBLE_EQ(p.GetPulseWidthLow(), 0.25);
    EXPECT_DOUBLE_EQ(p.GetPulseWidthMid(), 0.25);
    EXPECT_DOUBLE_EQ(p.GetPulseWidthTop(), 0.25);
    EXPECT_DOUBLE_EQ(p.GetLatency(), 0.001);
}

TEST(CTvxPeakParameters, PeakPositionsAreInTheData)
{
    // A run starting at 5 whose first sample is its largest and its smallest is the last.
    std::deque<float> d = {0, 0, 0, 0, 0, 10, 8, 6, 4, 2, 1};
    const std::vector<double> params = Params(0, 10.0);
    CTvxPeakParameters p(d, 6, &params, 1000.0, 5);
    EXPECT_EQ(p.m_max_index, 5);
    EXPECT_EQ(p.m_min_index, 10);
    EXPECT_EQ(p.m_start, 5);

    std::deque<float> dip = {0, 0, 0, -9, -3, -1, 0};
    const std::vector<double> negative = Params(1, 10.0);
    CTvxPeakParameters q(dip, 4, &negative, 1000.0, 3);
    EXPECT_EQ(q.m_min_index, 3);
    EXPECT_EQ(q.m_max_index, 6);
}

TEST(CTvxPeakParameters, BadInputLeavesResultsZero)
{
    const std::deque<float> d = Rectangle(3, 4, 3, 1.0f, 10.0f);
    const std::deque<float> empty;
    const std::vector<double> params = Params(0, 0.0);
    const std::vector<double> shortParams(8, 50.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const std::deque<float>* data;
        int count;
        const std::vector<double>* parameters;
        double rate;
        int start;
    } cases[] = {
        {"empty_data", &empty, 5, &params, 1000.0, 0},
        {"zero_count", &d, 0, &params, 1000.0, 0},
        {"negative_count", &d, -3, &params, 1000.0, 0},
        {"no_parameters", &d, 10, nullptr, 1000.0, 0},
        {"eight_parameters", &d, 10, &shortParams, 1000.0, 0},
        {"start_negative", &d, 5, &params, 1000.0, -1},
        {"start_at_end", &d, 5, &params, 1000.0, 10},
        {"start_far_beyond", &d, 5, &params, 1000.0, 1000000},
        {"zero_rate", &d, 10, &params, 0.0, 0},
        {"negative_rate", &d, 10, &params, -1000.0, 0},
        {"nan_rate", &d, 10, &params, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTvxPeakParameters p(*c.data, c.count, c.parameters, c.rate, c.start);
        ExpectAllZero(p);
    }
}

TEST(CTvxPeakParameters, CountPastTheEndMeasuresWhatExists)
{
    const std::deque<float> d = Rectangle(3, 4, 3, 0.0f, 10.0f);
    const std::vector<double> params = Params(0, 1e9);  // baseline over the whole run
    CTvxPeakParameters cut(d, 1000000, &params, 1000.0, 2);
    CTvxPeakParameters exact(d, 8, &params, 1000.0, 2);
    EXPECT_EQ(cut.m_count, 8);
    EXPECT_EQ(cut.m_baseline, exact.m_baseline);
    EXPECT_EQ(cut.m_max, exact.m_max);
    EXPECT_EQ(cut.m_width_low, exact.m_width_low);
    EXPECT_EQ(cut.m_low_fall, exact.m_low_fall);

    // Non-finite levels and baseline duration measure without reading outside the data.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> odd = {0, 0, 0, 0, nan, nan, nan, nan, nan};
    CTvxPeakParameters p(d, 10, &odd, 1000.0, 0);
    EXPECT_EQ(p.m_baseline, 0.0);
    EXPECT_EQ(p.m_max, 10.0);
}
