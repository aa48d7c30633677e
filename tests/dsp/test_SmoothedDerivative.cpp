#include "dsp/CSmoothedDerivative.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// A step from 0 to 1 at point 0: the zero-primed registers see it as a rise over three points
// and a fall back over the next three; the extremes skip those first ten points.
TEST(SmoothedDerivative, StepAtTheStartCountsEarlierValuesAsZero)
{
    const double rate = 900.0;
    const std::deque<float> ones(30, 1.0f);
    for (const bool zero_head : {false, true}) {
        SCOPED_TRACE(zero_head);
        CSmoothedDerivative d(rate, zero_head);
        std::vector<float> out;
        d.Run(ones, out);
        ASSERT_EQ(out.size(), 30u);
        const float head[] = {100.0f, 200.0f, 300.0f, 200.0f, 100.0f, 0.0f};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(out[i], zero_head ? 0.0f : head[i]) << i;
        for (size_t i = 6; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], 0.0f) << i;
        EXPECT_EQ(d.Max(), 0.0);
        EXPECT_EQ(d.Min(), 0.0);
    }
}

// A rise of 2 per point then a fall of 3 per point at 1000 points/s: slopes 2000 and -3000.
TEST(SmoothedDerivative, RampsGiveTheirSlopeAndExtremes)
{
    std::vector<double> v;
    for (int i = 0; i < 40; ++i)
        v.push_back(2.0 * i);
    for (int i = 1; i <= 40; ++i)
        v.push_back(78.0 - 3.0 * i);
    CSmoothedDerivative d(1000.0);
    std::vector<float> out;
    d.Run(v, out);
    EXPECT_FLOAT_EQ(out[20], 2000.0f);
    EXPECT_FLOAT_EQ(out[60], -3000.0f);
    EXPECT_DOUBLE_EQ(d.Max(), 2000.0);
    EXPECT_DOUBLE_EQ(d.Min(), -3000.0);
    EXPECT_EQ(d.Count(), v.size());
}

} // namespace
