// The respiratory breath pass on a synthetic sinusoidal volume: rate, volumes, the last breath's
// apneic search, the overlay of the selected breath and the Results text.
#include "analysis/CRespBreaths.h"

#include "analysis/CAPOverlay.h"
#include "dsp/CAutoMarkCalculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr double kRate = 100.0;
constexpr long kPoints = 6000; // 60 s
const std::vector<double> kRespDefaults = {1.0, 70.0, 5.0};

// 1 L peak to peak at 12 breaths per minute; the trace starts past a minimum.
double Volume(long i)
{
    return 0.5 - 0.5 * std::cos(2.0 * M_PI * 0.2 * static_cast<double>(i) / kRate + 1.0);
}

CAPSignal LoadVolume()
{
    CAPSignal signal;
    signal.Load(kPoints, kRate, [](long i) { return Volume(i); }, [](long i) { return Volume(i); });
    return signal;
}

} // namespace

TEST(RespBreaths, SinusoidGivesRateVolumesAndMinuteVolume)
{
    const CAPSignal volume = LoadVolume();
    float upper = 0, lower = 0;
    volume.Thresholds(5.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    long window = 0;
    const int n = CRespBreaths::Find(volume, {}, kRespDefaults, kRate, upper, lower, 0, kPoints, bounds, rows,
                                     window);
    ASSERT_GE(n, 10);
    ASSERT_EQ(bounds.size(), static_cast<size_t>(n) + 1);
    const double sample = 1.0 / kRate;
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 17u);
        // One sample of tolerance on the 500-sample period.
        EXPECT_NEAR(row[2], 12.0, 12.0 * 2 * sample / 5.0);
        EXPECT_NEAR(row[4], 1.0, 2e-3);
        EXPECT_NEAR(row[3], 12.0, 0.1);
        // No pressure: compliance, resistance and conductance are empty, not 0.
        for (size_t k : {11u, 12u, 13u})
            EXPECT_TRUE(std::isnan(row[k])) << k;
    }
    EXPECT_EQ(window, static_cast<long>(1.2 * 500));

    // Each breath's apneic search ends at the boundary after the next; the last one's at the
    // selection end.
    CAutoMarkCalculation calc;
    for (size_t i = 0; i < rows.size(); ++i) {
        const long next = i + 2 < bounds.size() ? bounds[i + 2] : kPoints;
        const std::vector<double> alone = calc.CalculateRESPParametersForCycle(
            kRespDefaults, volume.Signal(), volume.Derivative(), {}, static_cast<float>(kRate), bounds[i],
            bounds[i + 1], next);
        ASSERT_EQ(rows[i].size(), alone.size());
        for (size_t k = 0; k < alone.size(); ++k)
            EXPECT_TRUE(rows[i][k] == alone[k] || (std::isnan(rows[i][k]) && std::isnan(alone[k]))) << i << " " << k;
    }

    // No breath in a short stretch.
    EXPECT_EQ(CRespBreaths::Find(volume, {}, kRespDefaults, kRate, upper, lower, 0, 100, bounds, rows, window), 0);
    EXPECT_TRUE(bounds.empty());
}

TEST(RespBreaths, PressureGivesComplianceAndOverlayShowsTheSelectedBreath)
{
    const CAPSignal volume = LoadVolume();
    std::deque<float> pressure;
    for (long i = 0; i < kPoints; ++i)
        pressure.push_back(static_cast<float>(10.0 * Volume(i)));
    float upper = 0, lower = 0;
    volume.Thresholds(5.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    long window = 0;
    ASSERT_GT(CRespBreaths::Find(volume, pressure, kRespDefaults, kRate, upper, lower, 0, kPoints, bounds, rows,
                                 window),
              1);
    EXPECT_NEAR(rows[0][11], 0.1, 0.01);

    const std::vector<CRealPoint> points =
        CRespBreaths::Overlay(volume.Signal(), bounds, rows, {true, false}, 1, window, 1.0, 0.0);
    ASSERT_EQ(points.size(), static_cast<size_t>(window));
    EXPECT_DOUBLE_EQ(points[0].x, 0.0);
    EXPECT_NEAR(points[0].y, Volume(bounds[1]), 1e-6);
    EXPECT_DOUBLE_EQ(rows[0][0], 1.0);
    EXPECT_DOUBLE_EQ(rows[1][0], 0.0);
    // A broken scale still gives finite points.
    for (const CRealPoint& p : CRespBreaths::Overlay(volume.Signal(), bounds, rows, {}, 0, window, 1.0, 1.0))
        ASSERT_TRUE(std::isfinite(p.y));

    const wxString p = wxT("Paw");
    const wxDateTime start(1, wxDateTime::Jan, 2026, 10, 0, 0);
    EXPECT_TRUE(CRespBreaths::ResultsText(wxT("Vol"), &p, start, 60.0)
                    .StartsWith(wxT("Volume Channel: \tVol\nPressure Channel: \tPaw\nSelection Start:\t")));
    EXPECT_TRUE(CRespBreaths::ResultsText(wxT("Vol"), nullptr, start, 60.0)
                    .StartsWith(wxT("Volume Channel: \tVol\nSelection Start:\t")));
}

// A 10-s view of 15 breaths a minute (1 L, minima every 4 s): every breath whose closing minimum
// lies inside the view and is followed by the next inspiration's rise is a row, also the last;
// a minimum at the very end, whose rise the view does not hold, closes none.
TEST(RespBreaths, TheLastBreathOfTheViewCounts)
{
    struct Case
    {
        double first_minimum; // seconds
        int breaths;
    } cases[] = {{3.9, 1}, {1.0, 2}, {1.95, 1}, {0.3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_minimum);
        const long points = 1000; // 10 s at 100 per second
        const auto volume_at = [&c](long i) {
            return 0.5 - 0.5 * std::cos(2.0 * M_PI * 0.25 * (static_cast<double>(i) / kRate - c.first_minimum));
        };
        CAPSignal volume;
        volume.Load(points, kRate, volume_at, volume_at);
        float upper = 0, lower = 0;
        volume.Thresholds(5.0, upper, lower);
        std::vector<int> bounds;
        std::vector<std::vector<double>> rows;
        long window = 0;
        ASSERT_EQ(CRespBreaths::Find(volume, {}, kRespDefaults, kRate, upper, lower, 0, points, bounds, rows, window),
                  c.breaths);
        for (size_t i = 0; i < bounds.size(); ++i)
            EXPECT_NEAR(bounds[i], (c.first_minimum + 4.0 * static_cast<double>(i)) * kRate, 1.0) << i;
        for (const std::vector<double>& row : rows) {
            EXPECT_NEAR(row[2], 15.0, 15.0 * 2.0 / 400.0); // breaths per minute
            EXPECT_NEAR(row[4], 1.0, 2e-3);                // tidal volume
        }
    }
}
