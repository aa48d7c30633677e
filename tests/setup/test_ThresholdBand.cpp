// The periodic channel's threshold band: loadings, mode switches, preview lines and what is stored.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "compute/PeriodicThresholds.h"
#include "model/CCompChannelSettings.h"
#include "setup/CThresholdBand.h"

namespace {

// Checks how CThresholdBand turns a record into a level and a width, shows them as two lines, and
// writes them back. In the record, m_param[1] and m_param[2] are the upper and lower thresholds,
// m_param[3] and m_param[4] the level and full width in percent, with -1 in both when the
// thresholds stand as plain values. The scale, and the percent basis where one is used, is set
// before Load, because Load needs a usable scale to open in percent mode. Store then writes into a
// fresh record, so what it wrote can be told from what was loaded.
CCompChannelSettings Thresholds(double upper, double lower, double level, double width)
{
    CCompChannelSettings record;
    record.m_fn_type = 1;
    record.m_param[0] = 100.0;
    record.m_param[1] = upper;
    record.m_param[2] = lower;
    record.m_param[3] = level;
    record.m_param[4] = width;
    return record;
}

CThresholdBand OnScale(float maximum, float minimum)
{
    CThresholdBand band;
    band.SetScale(maximum, minimum);
    return band;
}

TEST(ThresholdBand, AbsoluteRecordShowsLevelWidthAndLines)
{
    CThresholdBand band = OnScale(5.0f, 0.0f);
    band.Load(Thresholds(2.0, 1.0, -1.0, -1.0));
    EXPECT_FALSE(band.m_percent);
    EXPECT_DOUBLE_EQ(band.m_level, 1.5);
    EXPECT_DOUBLE_EQ(band.m_width, 1.0);
    EXPECT_NEAR(band.LevelPercent(), 30.0, 1e-9);
    EXPECT_NEAR(band.WidthPercent(), 20.0, 1e-9);
    // Line positions run from -1 at the bottom of the scale to 1 at the top. The upper threshold
    // 2.0 is 40 % of 0 to 5, so it stands at 2 * 0.4 - 1 = -0.2; 1.0 is 20 % and stands at -0.6.
    EXPECT_NEAR(band.UpperLine(), -0.2f, 1e-6);
    EXPECT_NEAR(band.LowerLine(), -0.6f, 1e-6);

    CCompChannelSettings out = Thresholds(0, 0, 0, 0);
    band.Store(out);
    EXPECT_EQ(out.m_param[1], 2.0);
    EXPECT_EQ(out.m_param[2], 1.0);
    EXPECT_EQ(out.m_param[3], -1.0);
    EXPECT_EQ(out.m_param[4], -1.0);
}

TEST(ThresholdBand, PercentRecordStoresThePairTheEvaluatorUses)
{
    CThresholdBand band = OnScale(5.0f, -5.0f);
    // The 9.0 thresholds are decoys: with percentages present, the pair is worked out anew. 60 %
    // of -5 to 5 is 1.0 and 20 % is a width of 2.0, giving 2.0 and 0.0.
    band.Load(Thresholds(9.0, 9.0, 60.0, 20.0));
    EXPECT_TRUE(band.m_percent);
    CCompChannelSettings out = Thresholds(0, 0, 0, 0);
    band.Store(out);
    EXPECT_EQ(out.m_param[3], 60.0);
    EXPECT_EQ(out.m_param[4], 20.0);
    EXPECT_NEAR(out.m_param[1], 2.0, 1e-12);
    EXPECT_NEAR(out.m_param[2], 0.0, 1e-12);
    const periodicthresholds::Pair pair = periodicthresholds::FromPercent(60.0, 20.0, -5.0, 5.0);
    // Compared exactly, not nearly: the stored pair must be the very values FromPercent gives,
    // without rounding differences.
    EXPECT_EQ(out.m_param[1], pair.upper);
    EXPECT_EQ(out.m_param[2], pair.lower);
}

TEST(ThresholdBand, ModesConvertBothWaysAndLinesAreLimited)
{
    CThresholdBand band = OnScale(10.0f, 0.0f);
    band.Load(Thresholds(0.0, 0.0, 50.0, 10.0));
    ASSERT_TRUE(band.ToAbsolute());
    EXPECT_NEAR(band.m_level, 5.0, 1e-9);
    EXPECT_NEAR(band.m_width, 1.0, 1e-9);
    ASSERT_TRUE(band.ToPercent());
    EXPECT_NEAR(band.m_level, 50.0, 1e-9);
    EXPECT_NEAR(band.m_width, 10.0, 1e-9);

    // Each line is turned into a percentage and limited on its own, then the level is the mean and
    // the width the difference. In the last case -0.99 is 0.5 % and is kept, while -1.5 becomes 1
    // %, so the level is 0.75 and the width 0.5.
    struct Case
    {
        float first, second;
        double level, width;
    } cases[] = {
        {1.0f, -1.0f, 50.0, 98.0},  // top counts as 99 %, bottom as 1 %
        {5.0f, 3.0f, 99.0, 0.0},    // beyond the top
        {0.0f, 0.0f, 50.0, 0.0},    // same height: no tolerance
        {-0.2f, 0.2f, 50.0, 20.0},  // either order
        {-0.99f, -1.5f, 0.75, 0.5}, // just above the bottom stays, below it is 1 %
    };
    for (const Case& c : cases) {
        band.SetFromLines(c.first, c.second);
        EXPECT_NEAR(band.m_level, c.level, 1e-4) << c.first << " " << c.second;
        EXPECT_NEAR(band.m_width, c.width, 1e-4) << c.first << " " << c.second;
    }
    // In absolute mode the lines give values in units.
    ASSERT_TRUE(band.ToAbsolute());
    // On the 0 to 10 scale these lines are 5.0 and 6.0.
    band.SetFromLines(0.0f, 0.2f);
    EXPECT_NEAR(band.m_level, 5.5, 1e-4);
    EXPECT_NEAR(band.m_width, 1.0, 1e-4);
}

TEST(ThresholdBand, ZeroSpanOrBadValuesNeverGiveNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const float top : {3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        CThresholdBand band = OnScale(top, 3.0f);
        // With no span to convert through, the band falls back on the thresholds 4.0 and 2.0 and
        // ignores the percentages.
        band.Load(Thresholds(4.0, 2.0, 60.0, 20.0));
        EXPECT_FALSE(band.m_percent) << "a scale that converts nothing opens in absolute mode";
        EXPECT_FALSE(band.ToPercent());
        EXPECT_EQ(band.LevelPercent(), 0.0);
        EXPECT_TRUE(std::isfinite(band.UpperLine()) && std::isfinite(band.LowerLine()));
        // Dragging must have no effect here, or the thresholds stored below would be lost.
        band.SetFromLines(0.5f, -0.5f);
        CCompChannelSettings out = Thresholds(0, 0, 0, 0);
        band.Store(out);
        EXPECT_EQ(out.m_param[1], 4.0);
        EXPECT_EQ(out.m_param[2], 2.0);
    }
    CThresholdBand band = OnScale(1.0f, 0.0f);
    band.Load(Thresholds(nan, std::numeric_limits<double>::infinity(), -1.0, -1.0));
    CCompChannelSettings out = Thresholds(0, 0, 0, 0);
    band.Store(out);
    // Starts at 1 because m_param[0] is not one of the threshold values.
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(out.m_param[i])) << i;
}

} // namespace

// Percentages of the data in view (0 … 2 on a ±5 scale): 50 % ± 10 % is 1.0 ± 0.2, the lines stand
// there on the scale (60 % ± 2 %, positions 0.24 and 0.16), the modes convert through the data's
// range, lines dragged back give percentages of it, and Store keeps the thresholds as values.
TEST(ThresholdBand, PercentagesOfTheDataInViewAreStoredAsTheThresholdsTheyGive)
{
    CThresholdBand band = OnScale(5.0f, -5.0f);
    band.SetPercentBasis(2.0f, 0.0f);
    band.Load(Thresholds(9.0, 9.0, 50.0, 20.0));
    ASSERT_TRUE(band.m_percent);
    EXPECT_NEAR(band.LevelPercent(), 60.0, 1e-9);
    EXPECT_NEAR(band.WidthPercent(), 4.0, 1e-9);
    EXPECT_NEAR(band.UpperLine(), 0.24f, 1e-6);
    EXPECT_NEAR(band.LowerLine(), 0.16f, 1e-6);

    CCompChannelSettings out = Thresholds(0, 0, 0, 0);
    band.Store(out);
    EXPECT_NEAR(out.m_param[1], 1.2, 1e-12);
    EXPECT_NEAR(out.m_param[2], 0.8, 1e-12);
    // Unlike percentages of the scale, those of a separate basis are not written; -1 marks the
    // record as absolute, so 1.2 and 0.8 are what counts.
    EXPECT_EQ(out.m_param[3], -1.0);
    EXPECT_EQ(out.m_param[4], -1.0);

    ASSERT_TRUE(band.ToAbsolute());
    EXPECT_NEAR(band.m_level, 1.0, 1e-12);
    EXPECT_NEAR(band.m_width, 0.4, 1e-12);
    ASSERT_TRUE(band.ToPercent());
    EXPECT_NEAR(band.m_level, 50.0, 1e-9);
    EXPECT_NEAR(band.m_width, 20.0, 1e-9);

    // Lines at 0.5 and 0.3 on the scale are 2.5 and 1.5: 100 % ± 25 % of the data in view.
    band.SetFromLines(0.5f, 0.3f);
    // The upper line is 125 % of the data, so the 1 % to 99 % limit applies to places on the
    // scale, not to percentages of the basis.
    EXPECT_NEAR(band.m_level, 100.0, 1e-4);
    EXPECT_NEAR(band.m_width, 50.0, 1e-4);

    // A basis without span converts nothing.
    CThresholdBand flat = OnScale(5.0f, -5.0f);
    // The scale itself has a span of 10; the flat basis alone makes it unusable.
    flat.SetPercentBasis(1.0f, 1.0f);
    EXPECT_FALSE(flat.ScaleUsable());
}
