// The overlay of one cycle on the average of the ticked cycles, and its markers.
#include "analysis/CBPSelectionAnalysis.h"
#include "analysis/CCycleOverlay.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Three cycles of 10 points with the levels 10, 20 and 40, then 4 points of 80: the data end.
std::deque<float> StepCycles()
{
    std::deque<float> v;
    for (const float level : {10.0f, 20.0f, 40.0f})
        v.insert(v.end(), 10, level);
    v.insert(v.end(), 4, 80.0f);
    return v;
}

TEST(CycleOverlay, AverageOfTickedCyclesAndTheSelectedOne)
{
    const std::deque<float> v = StepCycles();
    CCycleOverlay o;
    o.Build(v, {0, 10, 20}, 10, {true, false, true}, 1, 0.0, 100.0);
    EXPECT_EQ(o.NumTicked(), 2);
    ASSERT_EQ(o.Average().size(), 10u);
    for (size_t j = 0; j < 10; ++j) {
        EXPECT_DOUBLE_EQ(o.Average()[j].x, j / 10.0);
        EXPECT_DOUBLE_EQ(o.Average()[j].y, 0.25); // (10 + 40) / 2 on 0 .. 100
    }
    ASSERT_EQ(o.Selected().size(), 10u);
    EXPECT_DOUBLE_EQ(o.Selected()[3].y, 0.2);
    EXPECT_EQ(o.SelectedStart(), 10);

    // No cycle ticked: no average; the selected cycle is still drawn.
    o.Build(v, {0, 10, 20}, 10, {}, 0, 0.0, 100.0);
    EXPECT_TRUE(o.Average().empty());
    EXPECT_EQ(o.Selected().size(), 10u);
}

// A window cut short by the data end: each offset averages only the cycles that reach it.
TEST(CycleOverlay, WindowCutAtTheDataEndAveragesPerOffset)
{
    const std::deque<float> v = StepCycles();
    CCycleOverlay o;
    o.Build(v, {10, 20, 30}, 10, {true, true, true}, 2, 0.0, 100.0, 20.0);
    ASSERT_EQ(o.AverageValues().size(), 10u);
    EXPECT_DOUBLE_EQ(o.AverageValues()[0], (20.0 + 40.0 + 80.0) / 3.0);
    EXPECT_DOUBLE_EQ(o.AverageValues()[3], (20.0 + 40.0 + 80.0) / 3.0);
    EXPECT_DOUBLE_EQ(o.AverageValues()[4], 30.0);
    EXPECT_EQ(o.Counts()[4], 2);
    EXPECT_DOUBLE_EQ(o.Average()[1].x, 1.0 / 20.0); // the given x range
    EXPECT_EQ(o.Selected().size(), 4u);
    EXPECT_EQ(CCycleOverlay::LeadingWindowStart(100, 880), 12);
    EXPECT_EQ(CCycleOverlay::LeadingWindowStart(50, 880), 0);
}

TEST(CycleOverlay, BloodPressureMarkersInTableOrderWithOffsets)
{
    const std::deque<float> v = StepCycles();
    CCycleOverlay o;
    o.Build(v, {0, 10, 20}, 10, {true, true, true}, 1, 0.0, 100.0);
    std::vector<double> row(125, 0.0);
    row[116] = 15; // ES
    row[117] = 10; // ED at the window start
    row[120] = 12; // S
    row[121] = 10; // D
    row[123] = 99; // beyond the data: left out
    std::vector<bool> checked(8, true);
    checked[4] = false; // MaxdPdt
    CBPSelectionAnalysis::AddOverlayMarkers(o, row, checked);
    const auto& m = o.Markers();
    ASSERT_EQ(m.size(), 6u);
    const char* labels[] = {"D", "ED", "ES", "S", "N", "MinDP"};
    for (size_t i = 0; i < m.size(); ++i)
        EXPECT_EQ(m[i].m_label, wxString::FromUTF8(labels[i])) << i;
    EXPECT_DOUBLE_EQ(m[0].m_x, 0.0);
    EXPECT_NEAR(m[0].m_y, 0.15, 1e-12); // 0.2 - 0.05
    EXPECT_NEAR(m[1].m_y, 0.15, 1e-12);
    EXPECT_NEAR(m[3].m_y, 0.25, 1e-12); // 0.2 + 0.05
    EXPECT_DOUBLE_EQ(m[2].m_x, 5.0);
    EXPECT_DOUBLE_EQ(m[4].m_y, 0.1); // notch at point 0 of the data: level 10
    EXPECT_DOUBLE_EQ(m[4].m_x, -10.0);

    // Heights are kept in 0 .. 1, except that the diastolic label may rise above.
    o.Build(v, {0, 10, 20}, 10, {true}, 2, 0.0, 40.0);
    std::vector<double> high(125, 0.0);
    high[121] = high[120] = 25;
    CBPSelectionAnalysis::AddOverlayMarkers(o, high, std::vector<bool>(8, true));
    ASSERT_GE(o.Markers().size(), 2u);
    EXPECT_NEAR(o.Markers()[0].m_y, 0.95, 1e-12); // D: 1 - 0.05
    o.Build(v, {0, 10, 20}, 10, {true}, 2, 0.0, 20.0);
    CBPSelectionAnalysis::AddOverlayMarkers(o, high, std::vector<bool>(8, true));
    EXPECT_NEAR(o.Markers()[0].m_y, 1.95, 1e-12);
    for (size_t i = 1; i < o.Markers().size(); ++i)
        EXPECT_LE(o.Markers()[i].m_y, 1.0);
}

} // namespace
