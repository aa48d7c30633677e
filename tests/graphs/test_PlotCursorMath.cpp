// Cursor, polygon, spectrum-bin, ring and sweep arithmetic of the plot canvases.
#include "graphs/PlotCursorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plotmath;

TEST(PlotCursorMath, VerticalCursorPixelsValuesAndLocations)
{
    // 400-px canvas (half width 200), 1000 points: pixel 100 is value 250 at location -0.5.
    EXPECT_FLOAT_EQ(DraggedLocationX(100.0f, 200.0f), -0.5f);
    EXPECT_FLOAT_EQ(PixelToValue(100.0f, 1000, 200.0f), 250.0f);
    // Left of the canvas counts as its left edge.
    EXPECT_FLOAT_EQ(DraggedLocationX(-30.0f, 200.0f), -1.0f);
    EXPECT_FLOAT_EQ(PixelToValue(-30.0f, 1000, 200.0f), 0.0f);
    // Positions 100 and 300 of 400 points lie at -0.5 and 0.5.
    EXPECT_FLOAT_EQ(ValueToLocation(100.0f, 400), -0.5f);
    EXPECT_FLOAT_EQ(ValueToLocation(300.0f, 400), 0.5f);
    EXPECT_FLOAT_EQ(DraggedLocationY(50.0f, 100.0f), 0.5f);
    EXPECT_FLOAT_EQ(DraggedLocationY(-5.0f, 100.0f), 1.0f);
    // No width, height or points: no division, finite answers.
    EXPECT_FLOAT_EQ(DraggedLocationX(10.0f, 0.0f), -1.0f);
    EXPECT_FLOAT_EQ(DraggedLocationY(10.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(PixelToValue(10.0f, 1000, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ValueToLocation(10.0f, 0), -1.0f);
}

TEST(PlotCursorMath, ReachIsStrictAndOffsetStepsHaveTheirSense)
{
    EXPECT_TRUE(WithinReach(104.0f, 100.0f, 5.0f));
    EXPECT_FALSE(WithinReach(105.0f, 100.0f, 5.0f));
    EXPECT_FALSE(WithinReach(95.0f, 100.0f, 5.0f));
    // 10 px upward on 200 px (half height 100): +0.1 up, -0.1 down; no move, no step.
    EXPECT_FLOAT_EQ(OffsetStepUp(60, 50, 100.0f), 0.1f);
    EXPECT_FLOAT_EQ(OffsetStepDown(50, 60, 100.0f), 0.1f);
    EXPECT_FLOAT_EQ(OffsetStepUp(50, 50, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(OffsetStepUp(60, 50, 0.0f), 0.0f);
    // A Control step of 10 px on 400 px with 1000 points shifts 25 points.
    EXPECT_DOUBLE_EQ(TimeDragPoints(100, 110, 1000, 200.0f), 25.0);
    EXPECT_DOUBLE_EQ(TimeDragPoints(100, 110, 1000, 0.0f), 0.0);
    EXPECT_DOUBLE_EQ(IndexToGraphXOverN(50, 100), 0.0);
    EXPECT_DOUBLE_EQ(IndexToGraphXOverN(50, 0), -1.0);
}

TEST(PlotCursorMath, PolygonEdgesAreHitAndDragged)
{
    const CGraphCoords coords{200.0f, 100.0f}; // 400 x 200 px
    // A rectangle whose edge 0 (from the last corner to the first) is its left side.
    std::vector<CRealPoint> rect = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    // Left edge at pixel column 100, rows 50..150.
    EXPECT_TRUE(HitsPolygonEdge(rect, 0, 104.0f, 100.0f, 5.0f, coords));
    EXPECT_FALSE(HitsPolygonEdge(rect, 0, 105.0f, 100.0f, 5.0f, coords));
    EXPECT_TRUE(HitsPolygonEdge(rect, 0, 100.0f, 150.0f, 5.0f, coords)); // row bounds inclusive
    EXPECT_FALSE(HitsPolygonEdge(rect, 0, 100.0f, 151.0f, 5.0f, coords));
    EXPECT_EQ(HitPolygonEdge(rect, 102.0f, 100.0f, 5.0f, coords), 0);
    // Bottom edge (edge 1, corner 0 to 1) lies on row 150, columns 100..300.
    EXPECT_EQ(HitPolygonEdge(rect, 200.0f, 148.0f, 5.0f, coords), 1);
    EXPECT_TRUE(IsHorizontalEdge(rect, 1, coords));
    EXPECT_FALSE(IsHorizontalEdge(rect, 0, coords));
    // At a corner both edges are within reach: the later one wins.
    EXPECT_EQ(HitPolygonEdge(rect, 100.0f, 150.0f, 5.0f, coords), 1);
    EXPECT_EQ(HitPolygonEdge(rect, 250.0f, 20.0f, 5.0f, coords), -1);

    // Dragging the left edge moves both left corners sideways only.
    DragPolygonEdge(rect, 0, 60.0f, 10.0f, coords);
    EXPECT_NEAR(rect[3].x, -0.7, 1e-6);
    EXPECT_NEAR(rect[0].x, -0.7, 1e-6);
    EXPECT_DOUBLE_EQ(rect[0].y, -0.5);
    EXPECT_DOUBLE_EQ(rect[3].y, 0.5);
    EXPECT_DOUBLE_EQ(rect[1].x, 0.5);
    // The bottom edge moves up or down.
    DragPolygonEdge(rect, 1, 0.0f, 175.0f, coords);
    EXPECT_DOUBLE_EQ(rect[0].y, -0.75);
    EXPECT_DOUBLE_EQ(rect[1].y, -0.75);
    EXPECT_NEAR(rect[0].x, -0.7, 1e-6);

    // Polygons of 0 and 1 corners have no edges; 2 corners have two (there and back).
    std::vector<CRealPoint> none;
    std::vector<CRealPoint> one = {{0.0, 0.0}};
    std::vector<CRealPoint> two = {{0.0, -0.5}, {0.0, 0.5}};
    EXPECT_EQ(HitPolygonEdge(none, 200.0f, 100.0f, 5.0f, coords), -1);
    EXPECT_EQ(HitPolygonEdge(one, 200.0f, 100.0f, 5.0f, coords), -1);
    EXPECT_EQ(HitPolygonEdge(two, 200.0f, 100.0f, 5.0f, coords), 1);
    DragPolygonEdge(none, 0, 0.0f, 0.0f, coords);
    DragPolygonEdge(one, 0, 0.0f, 0.0f, coords);
    EXPECT_DOUBLE_EQ(one[0].x, 0.0);
    DragPolygonEdge(two, 5, 0.0f, 0.0f, coords);
    EXPECT_DOUBLE_EQ(two[0].x, 0.0);
}

TEST(PlotCursorMath, SpectrumBinsCentredOnTheirFrequencies)
{
    // 512 bins shown from 0 to 0.5: the view's edges are bin positions 0 and 256, bin k centred on k.
    const SpectrumSpan span = BinSpan(512, 0.0, 0.5);
    EXPECT_TRUE(span.Drawable());
    EXPECT_EQ(span.FirstShown(), 0);
    EXPECT_EQ(span.LastShown(), 256); // its left half reaches into the view
    EXPECT_DOUBLE_EQ(BinToLocation(0, span), -1.0);
    EXPECT_DOUBLE_EQ(BinToLocation(64, span), -0.5);
    EXPECT_DOUBLE_EQ(BinToLocation(128, span), 0.0);
    EXPECT_DOUBLE_EQ(BinToLocation(256, span), 1.0);
    EXPECT_DOUBLE_EQ(BinToLocation(63.5, span), -0.5 - 1.0 / 256); // the edge between bins 63 and 64
    EXPECT_EQ(LocationToBin(-0.5, span), 64);
    EXPECT_EQ(LocationToBin(-1.0, span), 0);
    EXPECT_EQ(LocationToBin(1.0, span), 256);
    // A location anywhere on a bin's step gives that bin; every bin maps back onto itself.
    EXPECT_EQ(LocationToBin(BinToLocation(63.6, span), span), 64);
    EXPECT_EQ(LocationToBin(BinToLocation(64.4, span), span), 64);
    for (long b = 0; b <= 256; ++b)
        EXPECT_EQ(LocationToBin(BinToLocation(static_cast<double>(b), span), span), b) << b;

    // A view from 10.2 to 20.5 bins: bins 10 (9.5 .. 10.5) to 20 (19.5 .. 20.5) reach into it.
    const SpectrumSpan part = BinSpan(100, 0.102, 0.205);
    EXPECT_EQ(part.FirstShown(), 10);
    EXPECT_EQ(part.LastShown(), 20);
    const SpectrumSpan edge = BinSpan(100, 0.105, 0.2);
    EXPECT_EQ(edge.FirstShown(), 11) << "bin 10 ends on the left edge";
    // Past the last bin the cursor stays on it; a view past the end shows none.
    EXPECT_EQ(LocationToBin(1.0, BinSpan(100, 0.5, 1.5)), 99);
    const SpectrumSpan beyond = BinSpan(100, 1.2, 1.5);
    EXPECT_GT(beyond.FirstShown(), beyond.LastShown());

    // No bins or a view without width: nothing to draw, no division.
    EXPECT_FALSE(BinSpan(0, 0.0, 1.0).Drawable());
    EXPECT_FALSE(BinSpan(100, 0.5, 0.5).Drawable());
    EXPECT_TRUE(BinSpan(1, 0.0, 1.0).Drawable());
    EXPECT_DOUBLE_EQ(BinToLocation(3, SpectrumSpan{}), -1.0);
    EXPECT_EQ(LocationToBin(0.5, SpectrumSpan{}), 0);
    EXPECT_EQ(LocationToBin(std::nan(""), span), 0);

    float y = 7.0f;
    EXPECT_TRUE(SpectrumValueToY(5.0, 0.0, 10.0, y));
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FALSE(SpectrumValueToY(5.0, 2.0, 2.0, y));
    EXPECT_FALSE(SpectrumValueToY(std::nan(""), 0.0, 1.0, y));
    EXPECT_FALSE(SpectrumValueToY(1.0, 0.0, std::numeric_limits<double>::infinity(), y));
}

TEST(PlotCursorMath, RingWalkWrapsWithoutAGap)
{
    // A ring of 1000 samples from 900, 300 points: 900 .. 999, then 0 .. 199.
    const std::vector<int> walk = RingIndexes(1000, 900, 300);
    ASSERT_EQ(walk.size(), 300u);
    EXPECT_EQ(walk.front(), 900);
    EXPECT_EQ(walk[99], 999);
    EXPECT_EQ(walk[100], 0);
    EXPECT_EQ(walk.back(), 199);
    EXPECT_EQ(RingIndexes(10, 12, 3), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(RingIndexes(10, -1, 2), (std::vector<int>{9, 0}));
    EXPECT_TRUE(RingIndexes(0, 0, 5).empty());
    EXPECT_TRUE(RingIndexes(10, 0, 0).empty());
}

TEST(PlotCursorMath, SweepRangesFromSeparators)
{
    using Ranges = std::vector<std::pair<long, long>>;
    // Four sweeps of 100 points ending at 100, 200, 300, 400.
    EXPECT_EQ(SweepRanges({100, 200, 300, 400}, 4, 100, 400), (Ranges{{0, 100}, {100, 200}, {200, 300}, {300, 400}}));
    // The sweep count limits the sweeps drawn, and so do the separators.
    EXPECT_EQ(SweepRanges({100, 200, 300, 400}, 2, 100, 400), (Ranges{{0, 100}, {100, 200}}));
    EXPECT_EQ(SweepRanges({100, 200}, 4, 100, 400), (Ranges{{0, 100}, {100, 200}}));
    // Without separators the whole display is one sweep.
    EXPECT_EQ(SweepRanges({}, 3, 50, 50), (Ranges{{0, 50}}));
    // Separators beyond the buffer or out of order draw nothing outside it.
    EXPECT_EQ(SweepRanges({100, 200, 900}, 3, 100, 250), (Ranges{{0, 100}, {100, 200}, {200, 250}}));
    EXPECT_EQ(SweepRanges({100, 50, 150}, 3, 100, 400), (Ranges{{0, 100}, {50, 150}}));
    EXPECT_TRUE(SweepRanges({}, 1, 0, 0).empty());
}

TEST(PlotCursorMath, KeyboardStepsStopAtTheEdges)
{
    double location = -0.5;
    EXPECT_TRUE(StepLocation(location, 1, 100));
    EXPECT_NEAR(location, -0.48, 1e-12);
    location = 1.0;
    EXPECT_FALSE(StepLocation(location, 1, 100));
    EXPECT_TRUE(StepLocation(location, -1, 100));
    EXPECT_NEAR(location, 0.98, 1e-12);
    location = 0.99;
    EXPECT_TRUE(StepLocation(location, 5, 100));
    EXPECT_DOUBLE_EQ(location, 1.0);
    location = -1.0;
    EXPECT_FALSE(StepLocation(location, -1, 100));
    location = 0.0;
    EXPECT_FALSE(StepLocation(location, 1, 0));
    EXPECT_FALSE(StepLocation(location, 0, 100));
    EXPECT_DOUBLE_EQ(location, 0.0);
}
