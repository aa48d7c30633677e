// The metabolic graphs' points and axes: the time course, the fixed graphs' curves and needs, the
// custom graph from its sheet rows, and picking.
#include "analysis/CMetabolicGraphData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using G = CMetabolicGraphData;
using Rows = std::vector<std::vector<double>>;

// A breath-by-breath row at `time` with Rel.VO2, Rel.VCO2, VE, Watts and HR.
std::vector<double> Row(double time, double vo2, double vco2, double ve = 10, double watts = 50, double hr = 100)
{
    std::vector<double> row(18, 0.0);
    row[1] = time;
    row[4] = vo2;
    row[5] = vco2;
    row[6] = 0.8;
    row[14] = ve;
    row[15] = watts;
    row[16] = hr;
    return row;
}

void ExpectAllFinite(const G::Plot& plot)
{
    EXPECT_TRUE(std::isfinite(plot.x_max) && std::isfinite(plot.x_min) && plot.x_max > plot.x_min);
    for (const G::Curve& c : plot.curves) {
        EXPECT_TRUE(std::isfinite(c.max) && std::isfinite(c.min) && c.max > c.min) << c.title;
        for (const CRealPoint& p : c.points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.title;
    }
}

G::CustomRow Line(const char* variable, const char* y_max = "Auto", const char* y_min = "Auto",
                  const char* type = "Dot")
{
    return {wxString::FromUTF8(variable), wxString::FromUTF8(type), wxString::FromUTF8(y_max),
            wxString::FromUTF8(y_min), wxColour(0, 0, 255)};
}

} // namespace

TEST(MetabolicGraphs, TimeCourseSpanAndScale)
{
    const Rows one = {Row(30, 20, 10)};
    const CMetabolicSetup::Ranges r1 = CMetabolicSetup::ComputeRanges(one, 0);
    G::Plot plot = G::Fixed(0, one, {true}, r1, 0);
    ASSERT_TRUE(plot.drawn);
    EXPECT_DOUBLE_EQ(plot.x_max, 60.0);
    EXPECT_DOUBLE_EQ(plot.x_min, 0.0);
    EXPECT_TRUE(plot.time_axis);
    EXPECT_TRUE(plot.lines);
    ASSERT_EQ(plot.curves.size(), 3u);
    EXPECT_DOUBLE_EQ(plot.curves[0].max, 50.0);
    EXPECT_DOUBLE_EQ(plot.curves[2].max, 1.5);
    EXPECT_EQ(plot.curves[0].title, wxT("Rel.VO2"));
    EXPECT_DOUBLE_EQ(plot.curves[0].points.at(0).x, 0.5);
    EXPECT_DOUBLE_EQ(plot.curves[0].points.at(0).y, 0.4);

    // A ticked row above 50 makes the scale 0 .. 100; an unticked one does not, and gets no point.
    const Rows rows = {Row(30, 20, 10), Row(60, 55, 10), Row(90, 30, 80)};
    const CMetabolicSetup::Ranges r = CMetabolicSetup::ComputeRanges(rows, 0);
    plot = G::Fixed(0, rows, {true, true, false}, r, 0);
    EXPECT_DOUBLE_EQ(plot.x_max, 90.0);
    EXPECT_DOUBLE_EQ(plot.curves[0].max, 100.0);
    EXPECT_EQ(plot.curves[0].points.size(), 2u);
    plot = G::Fixed(0, rows, {true, false, false}, r, 0);
    EXPECT_DOUBLE_EQ(plot.curves[1].max, 50.0);
    EXPECT_EQ(plot.pick_column, 1);

    // No rows: nothing drawn.
    EXPECT_FALSE(G::Fixed(0, {}, {}, r, 0).drawn);
}

TEST(MetabolicGraphs, FixedGraphsColumnsNeedsAndModes)
{
    EXPECT_EQ(G::Column(G::VE, 0), 14);
    EXPECT_EQ(G::Column(G::VE, 1), 11);
    EXPECT_EQ(G::Column(G::TV, 1), -1);
    EXPECT_EQ(G::Column(G::HR, 1), 13);
    EXPECT_EQ(G::Needs(4), G::NEEDS_HEART_RATE);
    EXPECT_EQ(G::Needs(7), G::NEEDS_ENERGY_AND_HEART_RATE);
    for (int g : {6, 8, 9, 10})
        EXPECT_EQ(G::Needs(g), G::NEEDS_ENERGY) << g;
    for (int g : {0, 1, 2, 3, 5, 11})
        EXPECT_EQ(G::Needs(g), G::NEEDS_NOTHING) << g;

    const Rows rows = {Row(30, 20, 10, 12, 50, 100), Row(60, 30, 25, 20, 100, 120)};
    const CMetabolicSetup::Ranges r = CMetabolicSetup::ComputeRanges(rows, 0);
    struct Case
    {
        int graph;
        int pick_column;
        size_t curves;
        bool lines;
    };
    const Case cases[] = {{1, 4, 1, false}, {2, 4, 1, false}, {3, 5, 1, false}, {4, 4, 2, true},
                          {5, 14, 1, true}, {6, 15, 1, true},  {7, 15, 2, true},  {8, 15, 2, true},
                          {9, 15, 2, true}, {10, 15, 1, true}};
    for (const Case& c : cases) {
        const G::Plot plot = G::Fixed(c.graph, rows, {true, true}, r, 0);
        ASSERT_TRUE(plot.drawn) << c.graph;
        EXPECT_EQ(plot.pick_column, c.pick_column) << c.graph;
        EXPECT_EQ(plot.curves.size(), c.curves) << c.graph;
        EXPECT_EQ(plot.lines, c.lines) << c.graph;
        ExpectAllFinite(plot);
    }
    // Graph 7: the heart rate and Rel.VO2 / HR, both over 0 .. 200.
    const G::Plot hr = G::Fixed(7, rows, {true, true}, r, 0);
    EXPECT_DOUBLE_EQ(hr.curves[1].points.at(1).y, (30.0 / 120.0) / 200.0);
    // Graph 5 has no TV in the mixing chamber; graph 11 draws nothing.
    EXPECT_FALSE(G::Fixed(5, rows, {true, true}, r, 1).drawn);
    EXPECT_FALSE(G::Fixed(11, rows, {true, true}, r, 0).drawn);
}

TEST(MetabolicGraphs, ZeroRatesAndConstantColumnsGiveNoNaN)
{
    // HR, Rel.VO2 and Rel.VCO2 all 0, every column constant.
    const Rows rows = {Row(0, 0, 0, 0, 0, 0), Row(0, 0, 0, 0, 0, 0)};
    const CMetabolicSetup::Ranges r = CMetabolicSetup::ComputeRanges(rows, 0);
    for (int g = 0; g <= 10; ++g) {
        const G::Plot plot = G::Fixed(g, rows, {true, true}, r, 0);
        ExpectAllFinite(plot);
    }
    // The ratios over 0 give no point.
    EXPECT_TRUE(G::Fixed(9, rows, {true, true}, r, 0).curves[0].points.empty());
    EXPECT_TRUE(G::Fixed(7, rows, {true, true}, r, 0).curves[1].points.empty());
    const G::Plot custom = G::Custom(3, {Line("Rel.VO2"), Line("Rel.VCO2", "zz", "")}, rows, {true, true}, 0);
    ExpectAllFinite(custom);
}

TEST(MetabolicGraphs, CustomGraphRowsRangesAndStyles)
{
    const Rows rows = {Row(30, 20, 10), Row(60, 40, 30), Row(90, 60, 50)};
    // Time on X; "None" adds nothing; a fixed Ymax; a non-number Ymin counts as Auto; automatic
    // ranges cover every row, ticked or not.
    const G::Plot plot = G::Custom(0,
                                   {Line("None"), Line("Rel.VO2", "100", "oops", "Line"), Line("Rel.VCO2"),
                                    Line("nothing")},
                                   rows, {true, false, true}, 0);
    ASSERT_TRUE(plot.drawn);
    EXPECT_TRUE(plot.time_axis);
    EXPECT_DOUBLE_EQ(plot.x_max, 90.0);
    ASSERT_EQ(plot.curves.size(), 2u);
    EXPECT_EQ(plot.styles, (std::vector<int>{2, 0}));
    EXPECT_DOUBLE_EQ(plot.curves[0].max, 100.0);
    EXPECT_DOUBLE_EQ(plot.curves[0].min, 20.0);
    EXPECT_DOUBLE_EQ(plot.curves[1].max, 50.0);
    EXPECT_DOUBLE_EQ(plot.curves[1].min, 10.0);
    EXPECT_EQ(plot.curves[0].points.size(), 2u);
    EXPECT_EQ(plot.pick_column, 1);

    // A non-time X column takes its range from the rows; without a named row nothing is drawn.
    const G::Plot vo2 = G::Custom(3, {Line("Rel.VCO2")}, rows, {true, true, true}, 0);
    EXPECT_EQ(vo2.pick_column, 4);
    EXPECT_DOUBLE_EQ(vo2.x_max, 60.0);
    EXPECT_DOUBLE_EQ(vo2.x_min, 20.0);
    EXPECT_FALSE(G::Custom(3, {Line("None")}, rows, {true, true, true}, 0).drawn);

    // The highest matching column wins: the mixing-chamber "Mark" is column 14.
    EXPECT_EQ(G::VariableColumn(wxT("Mark"), 1), 14);
    EXPECT_EQ(G::VariableColumn(wxT(" Time "), 0), -1);
    EXPECT_EQ(G::VariableColumn(wxT("None"), 0), -1);
}

TEST(MetabolicGraphs, PickingUsesTheToleranceAndTheFirstTickedRow)
{
    const Rows rows = {Row(10, 1, 1), Row(50, 1, 1), Row(50.5, 1, 1), Row(100, 1, 1)};
    // X 0 .. 100: p = 0 is 50; tolerance 1.
    EXPECT_EQ(G::Pick(rows, {true, true, true, true}, 1, 100, 0, 0.0), 1);
    EXPECT_EQ(G::Pick(rows, {true, false, true, true}, 1, 100, 0, 0.0), 2);
    EXPECT_EQ(G::Pick(rows, {true, true, true, true}, 1, 100, 0, -0.5), -1);
    EXPECT_EQ(G::Pick(rows, {true, true, true, true}, 1, 100, 0, -0.8), 0);
    EXPECT_EQ(G::Pick({Row(50, 1, 1)}, {true}, 1, 100, 0, 0.0), -1);
}
