// The power channel's band: snapping, ordering, widening, the curve and its cursor points.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "model/CCompChannelSettings.h"
#include "setup/CPowerBand.h"

namespace {

// Builds a band without going through Load, so the edges reach Snap exactly as given. The curve
// covers 0 Hz to half the sampling rate.
CPowerBand Band(double rate, double low, double high, int resolution)
{
    CPowerBand band;
    band.m_nyquist = rate / 2.0;
    band.m_low = low;
    band.m_high = high;
    band.m_resolution = resolution;
    return band;
}

TEST(PowerBand, EdgesSnapDownOrderAndSpanOneStep)
{
    struct Case
    {
        int resolution;
        double low, high, snapped_low, snapped_high;
    } cases[] = {
        {0, 27.0, 33.0, 20.0, 30.0},   // 10 Hz
        {0, 33.0, 27.0, 20.0, 30.0},   // crossed edges swap
        {2, 5.0, 5.0, 5.0, 5.1},       // equal edges widen by one step
        {1, 7.9, 7.2, 7.0, 8.0},       // same step after snapping: widened
        {3, 1.234, 2.345, 1.23, 2.34}, // 0.01 Hz
        {-1, 1.26, 2.0, 1.2, 2.0},     // no list entry: 0.1 Hz steps
    };
    for (const Case& c : cases) {
        CPowerBand band = Band(1000.0, c.low, c.high, c.resolution);
        band.Snap();
        // The tolerance absorbs binary rounding of steps such as 0.1 but is far below the finest
        // step used here, 0.01 Hz, so an edge that lands one step off still fails.
        EXPECT_NEAR(band.m_low, c.snapped_low, 1e-5) << c.low << " " << c.high;
        EXPECT_NEAR(band.m_high, c.snapped_high, 1e-5) << c.low << " " << c.high;
    }
}

TEST(PowerBand, CurveIsOneInsideTheBandWithCursorsOnTheEdges)
{
    // Half of 200 Hz in 0.1 Hz steps gives 100 / 0.1 = 1000 curve points.
    CPowerBand band = Band(200.0, 0.0, 100.0, 2);
    band.Snap();
    std::vector<float> curve;
    band.FillCurve(curve);
    ASSERT_EQ(curve.size(), 1000u);
    EXPECT_EQ(band.LowerPoint(), 0);
    // The upper point is exclusive: it equals the curve size here, one past the last element.
    EXPECT_EQ(band.UpperPoint(), 1000);
    EXPECT_EQ(curve.front(), 1.0f);
    EXPECT_EQ(curve.back(), 1.0f);

    band = Band(200.0, 5.0, 5.0, 2);
    band.Snap();
    // The vector still holds the ones of the full band, so FillCurve has to clear every point
    // outside the new one. The band from 5.0 to 5.1 Hz covers point 50 alone.
    band.FillCurve(curve);
    EXPECT_EQ(band.LowerPoint(), 50);
    EXPECT_EQ(band.UpperPoint(), 51);
    EXPECT_EQ(curve[49], 0.0f);
    EXPECT_EQ(curve[50], 1.0f);
    EXPECT_EQ(curve[51], 0.0f);

    // Cursors in points: crossed cursors give ordered edges.
    band.SetFromCursors(300.0f, 120.0f);
    band.Snap();
    // One point is 0.1 Hz, so cursor 120 becomes 12 Hz and cursor 300 becomes 30 Hz.
    EXPECT_NEAR(band.m_low, 12.0, 1e-5);
    EXPECT_NEAR(band.m_high, 30.0, 1e-5);
}

TEST(PowerBand, BadRecordsReadSafelyAndOKKeepsTheWindowLength)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last rate is finite and positive but would need about 5e12 points at 0.1 Hz, so it gets
    // no curve either.
    for (const double rate : {0.0, -100.0, nan, inf, 1.0e12}) {
        CCompChannelSettings record;
        record.m_param[0] = rate;
        record.m_param[1] = inf;
        record.m_param[2] = nan;
        record.m_param[4] = 2.0;
        CPowerBand band;
        band.Load(record);
        band.Snap();
        EXPECT_FALSE(band.HasCurve()) << rate;
        EXPECT_EQ(band.CurvePoints(), 0) << rate;
        // Starting with one element shows that FillCurve empties the vector when there is no curve
        // instead of returning early with old points.
        std::vector<float> curve{1.0f};
        band.FillCurve(curve);
        EXPECT_TRUE(curve.empty()) << rate;
        EXPECT_TRUE(std::isfinite(band.m_low) && std::isfinite(band.m_high)) << rate;
    }

    // A resolution without a list entry shows no window text and is stored back as it was.
    for (const double stored : {5.0, -1.0, nan}) {
        CCompChannelSettings record;
        record.m_param[0] = 100.0;
        record.m_param[1] = 40.0;
        record.m_param[2] = 10.0;
        // A marker value: Store may not overwrite the window length when the resolution has no
        // list entry.
        record.m_param[3] = 777.0;
        record.m_param[4] = stored;
        CPowerBand band;
        band.Load(record);
        EXPECT_TRUE(CPowerBand::WindowText(band.m_resolution).empty());
        band.Snap();
        band.Store(record);
        EXPECT_EQ(record.m_param[3], 777.0);
        // NaN compares unequal to itself, so the stored NaN needs its own test.
        EXPECT_TRUE(record.m_param[4] == stored || (std::isnan(stored) && std::isnan(record.m_param[4])));
    }
}

} // namespace
