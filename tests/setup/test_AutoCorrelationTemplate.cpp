// The autocorrelation template cut between two cursors.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "setup/AutoCorrelationTemplate.h"

namespace {

// Each cursor is cut down to a whole point (2.9 to 2, 6.99 to 6), the smaller becomes begin, and
// both are held within 0 to the point count. A NaN cursor counts as 0. A value such as 1e30 has to
// be limited before it turns into an int, since that conversion is undefined out of range.
TEST(AutoCorrelationTemplate, RunBetweenCursorsInEitherOrderLimitedToThePoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float first, second;
        int count, begin, end;
    } cases[] = {
        {2.0f, 7.0f, 10, 2, 7},  {7.0f, 2.0f, 10, 2, 7},   {2.9f, 6.99f, 10, 2, 6}, {4.0f, 4.0f, 10, 4, 4},
        {-3.0f, 20.0f, 10, 0, 10}, {nan, 5.0f, 10, 0, 5}, {1.0f, 5.0f, 0, 0, 0},   {3.0f, 1.0e30f, 10, 3, 10},
    };
    for (const Case& c : cases) {
        const autocorrelation::Run run = autocorrelation::RunBetween(c.first, c.second, c.count);
        EXPECT_EQ(run.begin, c.begin) << c.first << ".." << c.second;
        EXPECT_EQ(run.end, c.end) << c.first << ".." << c.second;
    }
}

TEST(AutoCorrelationTemplate, QuarterCursorsOfTenPointsCutPointsTwoToSix)
{
    std::vector<float> points(10);
    for (int i = 0; i < 10; ++i)
        points[static_cast<size_t>(i)] = 0.1f * static_cast<float>(i);
    // The run is 2 to 7 with its end exclusive, so five points come out, 0.2 to 0.6.
    const auto run = autocorrelation::RunBetween(autocorrelation::FirstCursor(10), autocorrelation::SecondCursor(10), 10);
    const std::vector<double> cut = autocorrelation::Cut(points.data(), 10, run, 1.0f, 0.0f);
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_NEAR(cut.front(), 0.2, 1e-6);
    EXPECT_NEAR(cut.back(), 0.6, 1e-6);
}

TEST(AutoCorrelationTemplate, PointsTurnBackIntoChannelUnits)
{
    const float points[] = {0.5f, 1.0f, 0.0f};
    // A point times the range plus the bottom: 0.5 * 10 - 5 = 0.
    const std::vector<double> cut = autocorrelation::Cut(points, 3, {0, 3}, 10.0f, -5.0f);
    EXPECT_EQ(cut, (std::vector<double>{0.0, 5.0, -5.0}));
    // No points, or a run past them, reads nothing beyond the array.
    EXPECT_TRUE(autocorrelation::Cut(nullptr, 3, {0, 3}, 1.0f, 0.0f).empty());
    // The end 9 is limited to the 3 points, which leaves only point 2.
    EXPECT_EQ(autocorrelation::Cut(points, 3, {2, 9}, 1.0f, 0.0f).size(), 1u);
    // A begin behind the end yields nothing.
    EXPECT_TRUE(autocorrelation::Cut(points, 3, {5, 2}, 1.0f, 0.0f).empty());
}

} // namespace
