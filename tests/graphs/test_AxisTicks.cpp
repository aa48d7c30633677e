/*
 * Checks how an axis turns its two limits and a panel size into label positions, tick positions
 * and label texts. SetScale takes the limits and leaves a base step; Compute then needs the
 * panel's width and height and refines that step, filling the value, fraction and text lists the
 * tests read. Limits that give no usable range must leave those lists empty, and extreme ones must
 * stay within the class's caps. The text formatting, zoom and drag functions are tested by direct
 * calls, without Compute.
 */
#include "graphs/CAxisTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds an axis whose length is the panel's height. Compute is left to the caller, so a test can
// look at the base step first or change the limits behind it.
CAxisTicks VerticalAxis(double max, double min, int divisions = 2)
{
    CAxisTicks axis;
    axis.m_orientation = 1;
    axis.m_minor_divisions = divisions;
    axis.SetScale(max, min);
    return axis;
}

// Compares element by element within an absolute 1e-12, and serves label values as well as
// fractions of the axis.
void ExpectFractions(const std::vector<double>& got, const std::vector<double>& want)
{
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, so the calling test still runs on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << "at " << i;
}

} // namespace

TEST(AxisTicks, VerticalFiveToMinusFiveLabelsEveryTwo)
{
    CAxisTicks axis = VerticalAxis(5, -5);
    // The range of 10 gives a base step of 10, which has a single multiple, 0, between the limits.
    // Compute has to divide it to fill 150 pixels.
    EXPECT_DOUBLE_EQ(axis.m_base_step, 10.0);
    axis.Compute(40, 150);
    EXPECT_DOUBLE_EQ(axis.m_step, 2.0);
    ExpectFractions(axis.m_label_values, {-4, -2, 0, 2, 4});
    // Fractions count from the minimum: the label -4 lies at (-4 + 5) / 10 = 0.1.
    ExpectFractions(axis.m_major_ticks, {0.1, 0.3, 0.5, 0.7, 0.9});
    // Two divisions of the step of 2 put a minor tick at every whole number, but only from the
    // first label to the last: -5 and 5, at fractions 0 and 1, get none.
    ExpectFractions(axis.m_minor_ticks, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9});
    ASSERT_EQ(axis.m_labels.size(), 5u);
    EXPECT_EQ(axis.m_labels[0], "-4");
    EXPECT_EQ(axis.m_labels[2], "0");
    EXPECT_EQ(axis.m_num_labels, 5);
}

TEST(AxisTicks, MaximumJustBelowFiveLabelsEveryWholeNumber)
{
    CAxisTicks axis = VerticalAxis(4.99, -5);
    // A range of 9.99 falls just short of 10, and the base step drops from 10 to 0.1.
    EXPECT_NEAR(axis.m_base_step, 0.1, 1e-15);
    axis.Compute(40, 150);
    EXPECT_NEAR(axis.m_step, 0.1, 1e-15);
    // Here the step stays at 0.1 and labels are thinned instead: one in ten steps is labelled, 10
    // * 0.1 = 1 apart, from -5 to 4.
    EXPECT_EQ(axis.m_every, 10);
    ASSERT_EQ(axis.m_label_values.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(axis.m_label_values[static_cast<size_t>(i)], -5.0 + i, 1e-12);
}

TEST(AxisTicks, HorizontalTimeAxisLabelsEveryTwoSeconds)
{
    CAxisTicks axis;
    axis.m_is_time_axis = true;
    axis.SetScale(10, 0);
    EXPECT_DOUBLE_EQ(axis.m_base_step, 1.0);
    axis.Compute(700, 30);
    ExpectFractions(axis.m_label_values, {0, 2, 4, 6, 8, 10});
    // In the form of the axis's largest time.
    EXPECT_EQ(axis.m_labels[0], " 0.000 sec");
    EXPECT_EQ(axis.m_labels[1], " 2.000 sec");
    EXPECT_EQ(axis.m_labels[5], " 10.000 sec");
}

// From 10 up the value step is the power of ten not above the range, so 99.999 gives 10; below
// that 5, 1 and 0.5 all give 0.1. Time ranges step by milliseconds, seconds, minutes or hours.
// Zero, negative, infinite and NaN ranges give 0.
TEST(AxisTicks, BaseStepOfValueAndTimeRanges)
{
    struct Case { double range; bool time; double step; };
    const Case cases[] = {
        {50, false, 10}, {5, false, 0.1}, {0.5, false, 0.1}, {0.1, false, 0.01},
        {10, false, 10}, {100, false, 100}, {1000, false, 1000}, {99.999, false, 10},
        {1, false, 0.1}, {0.05, false, 0.01}, {1e300, false, 1e300}, {1e-300, false, 1e-301},
        {0.5, true, 0.001}, {30, true, 1}, {61, true, 60}, {3601, true, 3600},
        {0, false, 0}, {-1, false, 0}, {std::numeric_limits<double>::infinity(), false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    // The tolerance scales with the expected step, as these run from 1e-301 to 1e300. Where 0 is
    // expected it is zero too, so the result must be exactly 0.
    for (const Case& c : cases)
        EXPECT_NEAR(CAxisTicks::BaseStep(c.range, c.time), c.step, std::fabs(c.step) * 1e-12)
            << "range " << c.range << (c.time ? " (time)" : "");
}

TEST(AxisTicks, PanelTooSmallLabelsEveryBaseStep)
{
    CAxisTicks vertical = VerticalAxis(5, -5);
    vertical.Compute(40, 14);
    // With 14 pixels of height the base step is not divided, and 0 is its only multiple within -5
    // .. 5.
    EXPECT_DOUBLE_EQ(vertical.m_step, 10.0);
    EXPECT_EQ(vertical.m_every, 1);
    ExpectFractions(vertical.m_label_values, {0});

    CAxisTicks horizontal;
    horizontal.SetScale(50, 0);
    horizontal.Compute(69, 20);
    EXPECT_DOUBLE_EQ(horizontal.m_step, 10.0);
    ExpectFractions(horizontal.m_label_values, {0, 10, 20, 30, 40, 50});
}

TEST(AxisTicks, EmptyOrDegenerateRangesGiveNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double max, min; };
    // Besides equal, reversed and non-finite limits, two pairs fail through arithmetic: 1e308 -
    // -1e308 overflows to infinity, and near 1e10 doubles lie about 1.9e-6 apart, leaving some
    // five of them across a range of 1e-5.
    const Case cases[] = {{5, 5}, {-5, 5}, {nan, 0}, {inf, 0}, {0, -inf}, {1e308, -1e308},
                          {10000000000.00001, 10000000000.0}};
    for (const Case& c : cases) {
        CAxisTicks axis = VerticalAxis(c.max, c.min);
        axis.Compute(40, 150);
        EXPECT_EQ(axis.m_num_labels, 0) << c.max << " " << c.min;
        EXPECT_TRUE(axis.m_minor_ticks.empty());
    }
    // A range below the base step (set for a larger range earlier) gives nothing either.
    CAxisTicks axis = VerticalAxis(5, -5);
    // Writing the limits directly bypasses SetScale, so the base step stays at 10 while the range
    // is 0.5.
    axis.m_max = 0.5;
    axis.m_min = 0;
    axis.Compute(40, 150);
    EXPECT_EQ(axis.m_num_labels, 0);
}

TEST(AxisTicks, ExtremeRangesAndDivisionsStayBounded)
{
    struct Case { double max, min; int divisions; int width, height; };
    // Covers huge and tiny ranges, division counts of zero, below zero and a billion, a panel
    // without size, and a very tall panel over a range only some fifty doubles wide.
    const Case cases[] = {{1e300, 0, 2, 40, 150}, {1e300, -1e300, 2, 40, 150}, {1e-300, 0, 2, 40, 150}, {5, -5, 0, 40, 150},
                          {5, -5, -3, 40, 150}, {5, -5, 2, 0, 0}, {5, -5, 1000000000, 40, 150},
                          {1e10 + 1e-4, 1e10, 2, 40, 100000}};
    for (const Case& c : cases) {
        CAxisTicks axis = VerticalAxis(c.max, c.min, c.divisions);
        axis.Compute(c.width, c.height);
        EXPECT_LE(axis.m_num_labels, CAxisTicks::kMaxLabels);
        EXPECT_LE(static_cast<long>(axis.m_minor_ticks.size()), CAxisTicks::kMaxMinorTicks);
        // Fractions may miss 0 and 1 by rounding, hence the 1e-9 allowed at both ends.
        for (double f : axis.m_minor_ticks)
            EXPECT_TRUE(f >= -1e-9 && f <= 1.0 + 1e-9) << f;
    }
    // Minor divisions below 1 count as 1: the minor ticks are the label positions.
    CAxisTicks axis = VerticalAxis(5, -5, 0);
    axis.Compute(40, 150);
    ExpectFractions(axis.m_minor_ticks, {0.1, 0.3, 0.5, 0.7, 0.9});
}

TEST(AxisTicks, LabelTextsWithUnitPrefixes)
{
    // Without a step each value gets the decimals it needs.
    CAxisTicks axis;
    struct Case { double value; const char* text; double printed; };
    const Case cases[] = {{1500, "1.5K", 1.5}, {123456.789, "123.456789K", 123.456789}, {0.00025, "0.25m", 0.25},
                          {0.0000005, "0.5u", 0.5}, {0, "0", 0}, {-4, "-4", -4}, {2.5e6, "2.5M", 2.5},
                          {-0.002, "-0.002", -0.002}};
    for (const Case& c : cases) {
        wxString text;
        // The return value is the number as printed, after the prefix is taken out: 1500 returns
        // 1.5 and writes "1.5K".
        EXPECT_NEAR(axis.GetModifiedValue(c.value, text), c.printed, 1e-9);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

// Ticks that differ have labels that differ: each label carries the decimals its step needs, with
// one unit prefix for the whole axis.
TEST(AxisTicks, LabelsCarryTheDigitsOfTheirStep)
{
    struct Case
    {
        const char* what;
        double max, min;
        int orientation, width, height;
        double step;
        size_t count;
        // Only chosen indices are listed; the neighbour check below covers the rest.
        std::vector<std::pair<size_t, const char*>> labels; // index, text
    };
    // Counts include both ends: 0.1 / 0.0025 = 40 steps make 41 labels. Where labels skip steps,
    // the decimals follow the distance between labels, so steps of 0.1 labelled every tenth print
    // "-5", not "-5.0". Zero carries no prefix, even on an axis in thousands.
    const Case cases[] = {
        {"power 0 .. 0.1 every 0.0025", 0.1, 0.0, 1, 40, 700, 0.0025, 41,
         {{0, "0.0000"}, {1, "0.0025"}, {2, "0.0050"}, {36, "0.0900"}, {37, "0.0925"}, {38, "0.0950"},
          {40, "0.1000"}}},
        {"volts -0.5 .. 0.5 every 0.025", 0.5, -0.5, 1, 40, 675, 0.025, 41,
         {{0, "-0.500"}, {17, "-0.075"}, {18, "-0.050"}, {19, "-0.025"}, {20, "0.000"}, {21, "0.025"},
          {40, "0.500"}}},
        {"-5 .. 5 every 2", 5.0, -5.0, 1, 40, 150, 2.0, 5, {{0, "-4"}, {2, "0"}, {4, "4"}}},
        {"whole numbers from steps of 0.1", 4.99, -5.0, 1, 40, 150, 0.1, 10, {{0, "-5"}, {5, "0"}, {9, "4"}}},
        {"thousands", 5000.0, 0.0, 0, 700, 30, 500.0, 6, {{0, "0"}, {1, "1K"}, {5, "5K"}}},
        {"ten-thousandths", 0.0005, -0.0005, 1, 40, 150, 0.0001, 6,
         {{0, "-0.5m"}, {2, "-0.1m"}, {3, "0.1m"}, {5, "0.5m"}}},
    };
    for (const Case& c : cases) {
        CAxisTicks axis;
        axis.m_orientation = c.orientation;
        axis.SetScale(c.max, c.min);
        axis.Compute(c.width, c.height);
        EXPECT_NEAR(axis.m_step, c.step, c.step * 1e-12) << c.what;
        ASSERT_EQ(axis.m_labels.size(), c.count) << c.what;
        for (const auto& [index, text] : c.labels)
            EXPECT_EQ(axis.m_labels[index], text) << c.what << " at " << index;
        // Too few decimals would print neighbours alike, for example 0.0025 and 0.0050 both as
        // "0.00".
        for (size_t i = 1; i < axis.m_labels.size(); ++i)
            EXPECT_NE(axis.m_labels[i], axis.m_labels[i - 1]) << c.what << " at " << i;
    }
}

TEST(AxisTicks, TimeLabels)
{
    CAxisTicks axis;
    axis.m_is_time_axis = true;
    struct Case { double seconds; const char* text; };
    // Just 60 seconds still reads as seconds, while 65.25 turns to minutes: 60 + 5.25 gives
    // 1:05.250. Hours appear from 3725.5 = 3600 + 2 * 60 + 5.5. The spaces around the texts are
    // part of what is compared.
    const Case cases[] = {{65.25, " 1:05.250 "}, {3725.5, " 1:02:05.500 "}, {4320, " 1:12:00.000 "},
                          {900, " 15:00.000 "},
                          {0.5, " 500.00 msec"}, {-0.25, " -250.00 msec"}, {60, " 60.000 sec"}};
    for (const Case& c : cases) {
        wxString text;
        // Unlike values with a unit prefix, a time comes back unscaled, in seconds, even when its
        // text is in milliseconds.
        EXPECT_DOUBLE_EQ(axis.GetModifiedValue(c.seconds, text), c.seconds);
        EXPECT_EQ(text, c.text);
    }
}

TEST(AxisTicks, ZoomAndDragArithmetic)
{
    double max = 5, min = -5;
    // Both limits change in place, each by 2.5 on this range of 10, so they are set afresh before
    // every further call.
    CAxisTicks::ZoomIn(max, min);
    EXPECT_DOUBLE_EQ(max, 2.5);
    EXPECT_DOUBLE_EQ(min, -2.5);
    max = 5, min = -5;
    CAxisTicks::ZoomOut(max, min);
    EXPECT_DOUBLE_EQ(max, 7.5);
    EXPECT_DOUBLE_EQ(min, -7.5);

    // Lower half of a 150 px vertical axis dragged up by 15 px: minimum down by a tenth.
    max = 5, min = -5;
    // The arguments are the half held (1 moves the maximum, 2 the minimum, 0 neither), the start
    // and current pixel, the panel's length and the limits. Pixels count downwards, so 120 to 105
    // is upward: 15 / 150 of the range of 10 takes 1 off the minimum.
    EXPECT_TRUE(CAxisTicks::DragVertical(2, 120, 105, 150, max, min));
    EXPECT_DOUBLE_EQ(min, -6.0);
    EXPECT_DOUBLE_EQ(max, 5.0);
    // Upper half dragged down by 15 px: maximum up by a tenth.
    max = 5, min = -5;
    EXPECT_TRUE(CAxisTicks::DragVertical(1, 30, 45, 150, max, min));
    EXPECT_DOUBLE_EQ(max, 6.0);
    // Right half of a horizontal axis dragged left by a tenth: maximum up by a tenth.
    max = 10, min = 0;
    // 20 of 200 pixels is a tenth of the range of 10, so the maximum gains 1.
    EXPECT_TRUE(CAxisTicks::DragHorizontal(1, 150, 130, 200, max, min));
    EXPECT_DOUBLE_EQ(max, 11.0);
    // Left half dragged right: minimum down.
    max = 10, min = 0;
    EXPECT_TRUE(CAxisTicks::DragHorizontal(2, 50, 70, 200, max, min));
    EXPECT_DOUBLE_EQ(min, -1.0);
    // No movement, no drag, or a panel without size changes nothing.
    max = 5, min = -5;
    EXPECT_FALSE(CAxisTicks::DragVertical(1, 30, 30, 150, max, min));
    EXPECT_FALSE(CAxisTicks::DragVertical(0, 30, 40, 150, max, min));
    EXPECT_FALSE(CAxisTicks::DragVertical(1, 30, 40, 0, max, min));
    EXPECT_FALSE(CAxisTicks::DragHorizontal(2, 30, 40, 0, max, min));
    // One check after all four refused calls is enough, since none of them may touch the limits.
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_DOUBLE_EQ(min, -5.0);
}
