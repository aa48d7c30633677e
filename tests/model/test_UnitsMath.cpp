/*
 * Checks that a display range is carried into new units through the raw value: (x - old offset) /
 * old slope, then times the new slope plus the new offset. ConvertDisplayRange changes both ends
 * in place, or returns false and leaves both as they were.
 */
#include "model/UnitsMath.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct RangeCase
{
    const char* name;
    double s, o, s2, o2; // old and new slope and offset
    double max, min;     // range before
    bool converted;
    double new_max, new_min; // range after
};

TEST(UnitsMath, CarriesTheDisplayRangeIntoNewUnits)
{
    // From slope 2 and offset 1 back to raw, 9 gives (9 - 1) / 2 = 4. A negative new slope
    // reverses the order, so the ends are swapped to keep max above min. 5 / 1e-300 * 1e300
    // overflows, and the range is refused.
    const RangeCase cases[] = {
        {"to slope 2 offset 1", 1, 0, 2, 1, 5, -5, true, 11, -9},
        {"negative slope swaps", 1, 0, -2, 0, 5, -5, true, 10, -10},
        {"back to raw", 2, 1, 1, 0, 9, -1, true, 4, -1},
        {"back to raw, symmetric", 2, 1, 1, 0, 5, -5, true, 2, -3},
        {"unchanged units", 3, -2, 3, -2, 7, 1, true, 7, 1},
        {"old slope 0", 0, 0, 2, 1, 5, -5, false, 5, -5},
        {"old slope kNaN", kNaN, 0, 2, 1, 5, -5, false, 5, -5},
        {"old slope infinite", Inf, 0, 2, 1, 5, -5, false, 5, -5},
        {"new slope kNaN", 1, 0, kNaN, 0, 5, -5, false, 5, -5},
        {"new offset infinite", 1, 0, 1, Inf, 5, -5, false, 5, -5},
        {"overflowing result", 1e-300, 0, 1e300, 0, 5, -5, false, 5, -5},
        {"range end kNaN", 1, 0, 2, 0, kNaN, -5, false, kNaN, -5},
    };
    for (const RangeCase& c : cases) {
        double max = c.max, min = c.min;
        EXPECT_EQ(unitsmath::ConvertDisplayRange(max, min, c.s, c.o, c.s2, c.o2), c.converted) << c.name;
        // NaN is unequal to itself, so a NaN end that was left alone needs its own check.
        if (std::isnan(c.new_max))
            EXPECT_TRUE(std::isnan(max)) << c.name;
        else
            EXPECT_DOUBLE_EQ(max, c.new_max) << c.name;
        EXPECT_DOUBLE_EQ(min, c.new_min) << c.name;
    }
}

} // namespace
