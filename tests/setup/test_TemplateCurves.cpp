// The template-match channel's template and threshold curves: cutting, loading, shaping, storing.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "model/CCompChannelSettings.h"
#include "setup/CTemplateCurves.h"

namespace {

// Checks CTemplateCurves from cutting to storage. Cut samples a function between two cursors into
// a template with zero offsets, the static moves reshape one offset curve, and Store and Load
// carry the curves through a record's m_param[2] (the point count) and m_extra_param. Ramp's
// halves are exact in float, so cut points can be compared with ==.
double Ramp(int i) { return 0.5 * i; }

TEST(TemplateCurves, CutBetweenCursorsInEitherOrder)
{
    CTemplateCurves forward;
    // Both cursors round down and the later one is left out: 2.7 and 6.2 give points 2 to 5, hence
    // 1.0 to 2.5.
    forward.Cut(2.7f, 6.2f, 100, Ramp);
    ASSERT_EQ(forward.Size(), 4);
    EXPECT_EQ(forward.m_template, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f}));
    EXPECT_EQ(forward.m_high_offset, std::vector<float>(4, 0.0f));
    CTemplateCurves backward;
    backward.Cut(6.2f, 2.7f, 100, Ramp);
    EXPECT_EQ(backward.m_template, forward.m_template);
    // Cursors beyond the points stop at the last one.
    CTemplateCurves limited;
    // 1.0e30 does not fit an int, so the limit has to apply before the cursor becomes an index.
    limited.Cut(-5.0f, 1.0e30f, 6, Ramp);
    EXPECT_EQ(limited.Size(), 6);
    CTemplateCurves empty;
    empty.Cut(3.0f, 3.0f, 100, Ramp);
    EXPECT_EQ(empty.Size(), 0);
    CCompChannelSettings record;
    record.m_extra_param = {1.0, 2.0};
    empty.Store(record, false, 0.5);
    EXPECT_EQ(record.m_param[2], 0.0);
    EXPECT_TRUE(record.m_extra_param.empty());
}

TEST(TemplateCurves, FixedModeStoresTemplatePlusMinusTolerance)
{
    CTemplateCurves curves;
    curves.Cut(0.0f, 3.0f, 100, Ramp);
    CCompChannelSettings record;
    // The list holds three runs of three: template, template plus 0.5, template minus 0.5. Point
    // 0, at 0.0, therefore fills entries 0, 3 and 6 with 0.0, 0.5 and -0.5.
    curves.Store(record, true, 0.5);
    EXPECT_EQ(record.m_param[2], 3.0);
    EXPECT_EQ(record.m_extra_param, (std::vector<double>{0.0, 0.5, 1.0, 0.5, 1.0, 1.5, -0.5, 0.0, 0.5}));

    // Reloaded, the curves come back as offsets; variable mode stores them as shaped.
    CTemplateCurves loaded;
    loaded.Load(record);
    EXPECT_EQ(loaded.m_template, curves.m_template);
    EXPECT_EQ(loaded.m_high_offset, std::vector<float>(3, 0.5f));
    EXPECT_EQ(loaded.m_low_offset, std::vector<float>(3, -0.5f));
    // Only the high curve moves: its offset 0.5 becomes 1.5, while the low one stays at -0.5.
    CTemplateCurves::BlockMove(loaded.m_high_offset, 1.0f);
    CCompChannelSettings again;
    loaded.Store(again, false, 0.0);
    EXPECT_EQ(again.m_extra_param[3], 1.5);
    EXPECT_EQ(again.m_extra_param[6], -0.5);
}

TEST(TemplateCurves, FreehandDragFollowsAGaussian)
{
    std::vector<float> offsets(5, 0.0f);
    // Width 1 acts as a sigma of one point: neighbours move by 2 * exp(-0.5), about 1.213, and
    // points two away by 2 * exp(-2), about 0.271.
    CTemplateCurves::FreehandMove(offsets, 2, 2.0f, 1);
    EXPECT_FLOAT_EQ(offsets[2], 2.0f);
    EXPECT_NEAR(offsets[1], 2.0 * 0.6065, 1e-3);
    EXPECT_NEAR(offsets[3], 2.0 * 0.6065, 1e-3);
    EXPECT_NEAR(offsets[0], 2.0 * std::exp(-2.0), 1e-5);
    const std::vector<float> before = offsets;
    CTemplateCurves::FreehandMove(offsets, 2, std::numeric_limits<float>::quiet_NaN(), 1);
    CTemplateCurves::FreehandMove(offsets, 2, 1.0f, 0);
    EXPECT_EQ(offsets, before);
}

TEST(TemplateCurves, BadRecordsLoadWithinTheList)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double n;
        size_t extra;
        // The size is the smaller of the stored count and a third of the list, rounded down: 8
        // values hold two whole triples, so a count of 3 loads 2. Negative and NaN counts load
        // nothing.
        int loaded;
    } cases[] = {{-4.0, 9, 0}, {nan, 9, 0}, {1.0e300, 9, 3}, {5.0, 9, 3}, {2.0, 9, 2}, {3.0, 8, 2}, {2.0, 0, 0}};
    for (const Case& c : cases) {
        CCompChannelSettings record;
        record.m_param[2] = c.n;
        record.m_extra_param.assign(c.extra, nan);
        CTemplateCurves curves;
        curves.Load(record);
        EXPECT_EQ(curves.Size(), c.loaded) << c.n << " " << c.extra;
        EXPECT_EQ(curves.m_high_offset.size(), static_cast<size_t>(c.loaded));
        for (const float v : curves.m_template)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(TemplateCurves, DrawingScaleNeverHasZeroSpan)
{
    CTemplateCurves curves;
    curves.Cut(0.0f, 2.0f, 100, [](int) { return 3.0; });
    const CTemplateCurves::Scale shown = curves.DrawingScale(5.0, -5.0);
    EXPECT_EQ(shown.minimum, -5.0);
    EXPECT_EQ(shown.maximum, 5.0);
    // Neither pair gives a range, and the constant template has no height to supply one; the
    // strict comparison also fails on a NaN limit.
    for (const double top : {0.0, std::nan("")}) {
        const CTemplateCurves::Scale own = curves.DrawingScale(top, 0.0);
        EXPECT_GT(own.maximum, own.minimum);
        std::vector<float> t, u, l;
        curves.Drawn(own, t, u, l);
        for (const float v : t)
            EXPECT_TRUE(std::isfinite(v));
    }
}

} // namespace
