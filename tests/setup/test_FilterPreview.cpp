// The FIR filter preview: the response curve of a record and the cut-off ↔ graph point rules.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "model/CCompChannelSettings.h"
#include "setup/FilterPreview.h"
#include "setup/SetupSettings.h"

namespace {

using setuptest::FirRecord;

TEST(FilterPreview, CutoffsAndGraphPoints)
{
    EXPECT_EQ(filterpreview::PointOf(100.0, 500.0, 512), 102);
    EXPECT_EQ(filterpreview::PointOf(0.0, 500.0, 512), 0);
    EXPECT_EQ(filterpreview::PointOf(500.0, 500.0, 512), 512);
    EXPECT_EQ(filterpreview::PointOf(9000.0, 500.0, 512), 512);
    EXPECT_EQ(filterpreview::PointOf(-3.0, 500.0, 512), 0);
    EXPECT_EQ(filterpreview::PointOf(100.0, 0.0, 512), 0);
    EXPECT_EQ(filterpreview::PointOf(std::nan(""), 500.0, 512), 0);
    EXPECT_DOUBLE_EQ(filterpreview::FrequencyAt(256.0f, 500.0, 512), 250.0);
    EXPECT_EQ(filterpreview::FrequencyAt(10.0f, 500.0, 0), 0.0);
}

TEST(FilterPreview, ResponseShapesFollowTheCutoffs)
{
    // Low 0 and high Nyquist: a flat pass band at 0.9 (the first point is 0).
    std::vector<float> flat = filterpreview::Response(FirRecord(1000.0, 0.0, 500.0, 51.0));
    ASSERT_EQ(flat.size(), 512u);
    for (size_t i = 1; i < flat.size(); ++i)
        ASSERT_NEAR(flat[i], 0.9f, 1e-3) << i;

    const auto at = [](const std::vector<float>& curve, double hz) { return curve[static_cast<size_t>(hz * 512 / 500)]; };
    const std::vector<float> band_pass = filterpreview::Response(FirRecord(1000.0, 100.0, 300.0, 101.0));
    EXPECT_NEAR(at(band_pass, 200.0), 0.9f, 0.02);
    EXPECT_LT(at(band_pass, 20.0), 0.6f);
    EXPECT_LT(at(band_pass, 450.0), 0.6f);

    const std::vector<float> band_stop = filterpreview::Response(FirRecord(1000.0, 300.0, 100.0, 101.0));
    EXPECT_LT(at(band_stop, 200.0), 0.6f);
    EXPECT_NEAR(at(band_stop, 20.0), 0.9f, 0.02);

    const std::vector<float> high_pass = filterpreview::Response(FirRecord(1000.0, 200.0, 500.0, 101.0));
    EXPECT_LT(at(high_pass, 50.0), 0.6f);
    EXPECT_NEAR(at(high_pass, 400.0), 0.9f, 0.02);

    // Every point is finite and at least 0, also where the gain is zero.
    for (const auto& curve : {band_pass, band_stop, high_pass})
        EXPECT_TRUE(std::all_of(curve.begin(), curve.end(), [](float v) { return std::isfinite(v) && v >= 0.0f; }));
}

TEST(FilterPreview, NoPreviewFromAnUnusableRate)
{
    for (const double rate : {0.0, -1000.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 2.0e7}) {
        EXPECT_FALSE(filterpreview::UsableRate(rate)) << rate;
        EXPECT_TRUE(filterpreview::Response(FirRecord(rate, 0.0, 100.0, 51.0)).empty()) << rate;
    }
    EXPECT_TRUE(filterpreview::UsableRate(1.0e7));
    // Taps that do not fit the transform, or that are no number: nothing drawn or a pass-through.
    EXPECT_TRUE(filterpreview::Response(FirRecord(1000.0, 0.0, 100.0, 5001.0)).empty());
    const std::vector<float> odd = filterpreview::Response(FirRecord(1000.0, 0.0, 100.0, std::nan("")));
    EXPECT_TRUE(std::all_of(odd.begin(), odd.end(), [](float v) { return std::isfinite(v) && v >= 0.0f; }));
}

} // namespace
