// Stretches a recording does not truly hold: runs of samples that keep one value (a channel
// pinned there) and whether a cycle holds one.
#include "dsp/SampleGaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

// The longest run of one value within [a, b), whether all of [a, b) holds one, and whether a
// cycle over [a, b) stands still over half of it: the run is cut at a and b, a NaN is no value
// (two NaN are not one value), and a range of fewer than two samples holds no pinned stretch.
TEST(SampleGaps, RunsOfOneValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::deque<float> v = {1, 2, 2, 2, 2, 3, 4, nan, nan, 5, 5};
    struct Case
    {
        long a, b;
        long longest;
        bool unchanged, pinned;
    } const cases[] = {{0, 11, 4, false, false}, {1, 5, 4, true, true},   {0, 8, 4, false, true},
                       {2, 4, 2, true, true},    {3, 4, 1, false, false}, {6, 9, 1, false, false},
                       {9, 11, 2, true, true},   {9, 40, 2, true, true},  {-5, 3, 2, false, true},
                       {5, 5, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b);
        EXPECT_EQ(samplegaps::LongestUnchanged(v, c.a, c.b), c.longest);
        EXPECT_EQ(samplegaps::Unchanged(v, c.a, c.b), c.unchanged);
        EXPECT_EQ(samplegaps::HoldsPinnedStretch(v, c.a, c.b), c.pinned);
    }
    EXPECT_EQ(samplegaps::LongestUnchanged(std::vector<double>{}, 0, 10), 0);
}
