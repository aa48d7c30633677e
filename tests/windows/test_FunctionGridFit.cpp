// The fit of a function header and its value grids when their columns do not all fit.
#include <gtest/gtest.h>

#include "windows/FunctionGridFit.h"

namespace {

struct FitCase
{
    const char* name;
    int columns;
    int right_edge;
    int grid_width;
    int position;
    fngrid::Fit expected;
};

TEST(FunctionGridFit, HidesLeadingColumnsOnlyWhenTheHeaderOverflows)
{
    const FitCase cases[] = {
        // Three functions and "add function" inside 500 pixels: nothing hidden, the thumb spans all.
        {"fits", 4, 300, 500, 2, {0, 4, 4}},
        {"fits exactly", 4, 500, 500, 3, {0, 4, 4}},
        // 11 columns ending at 770 in 300 pixels: the position is the start, 300 * 11 / 770 = 4.
        {"scrolled", 11, 770, 300, 2, {2, 4, 11}},
        {"position beyond the columns", 11, 770, 300, 40, {10, 4, 11}},
        {"negative position", 11, 770, 300, -3, {0, 4, 11}},
        // A grid not yet laid out still gets a usable thumb.
        {"no width", 5, 400, 0, 1, {1, 1, 5}},
        {"only add function", 1, 0, 300, 0, {0, 1, 1}},
        {"no columns", 0, 0, 300, 0, {0, 1, 1}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fngrid::Fit fit = fngrid::FitColumns(c.columns, c.right_edge, c.grid_width, c.position);
        EXPECT_EQ(fit.start, c.expected.start);
        EXPECT_EQ(fit.thumb, c.expected.thumb);
        EXPECT_EQ(fit.range, c.expected.range);
    }
}

TEST(FunctionGridFit, ScrolledOffColumnsGetNoWidthAndKeepTheirLabels)
{
    EXPECT_EQ(fngrid::ShownWidth(1, 2, 70), 0);
    EXPECT_EQ(fngrid::ShownMinimalWidth(1, 2), 0);
    EXPECT_EQ(fngrid::ShownWidth(2, 2, 90), 90);
    EXPECT_EQ(fngrid::ShownMinimalWidth(2, 2), fngrid::MIN_SHOWN_WIDTH);
    // Values go only to shown columns that have one.
    EXPECT_FALSE(fngrid::TakesValue(1, 2, 5));
    EXPECT_TRUE(fngrid::TakesValue(2, 2, 5));
    EXPECT_FALSE(fngrid::TakesValue(5, 2, 5));
}

} // namespace
