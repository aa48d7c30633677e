/*
 * Checks the arithmetic that divides a height among stacked strips, each with a 23-pixel header.
 * Heights turns relative sizes into pixel heights; Drag moves one strip's bottom edge and returns
 * new heights together with new sizes, which can be fed to Heights again. The last test maps
 * points to strips and positions to fractions.
 */
#include "model/CStripLayout.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using V = std::vector<int>;
using S = std::vector<float>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(StripLayout, HeightsShareTheFreeHeight)
{
    struct Case
    {
        const char* name;
        S sizes;
        int client;
        V heights;
    };
    // Four strips in 492 leave 492 - 4 * 23 = 400 to share, so equal sizes give 23 + 100 = 123. A
    // strip of size 0 is minimised: it keeps 23 and the others take its share, 23 + 400 / 3 = 156
    // without the fraction. NaN and negative sizes count as 0, and when no usable size is left the
    // strips share equally.
    const Case cases[] = {
        {"equal", {1, 1, 1, 1}, 492, {123, 123, 123, 123}},
        {"one minimised", {1, 0, 1, 1}, 492, {156, 23, 156, 156}},
        {"too small for the headers", {1, 1, 1, 1}, 80, {20, 20, 20, 20}},
        {"after a drag", {177.f / 400, 23.f / 400, 100.f / 400, 100.f / 400}, 492, {200, 46, 123, 123}},
        {"all minimised", {0, 0, 0, 0}, 492, {123, 123, 123, 123}},
        {"all damaged", {NaN, -1, 0, -std::numeric_limits<float>::infinity()}, 492, {123, 123, 123, 123}},
        {"one damaged", {1, NaN, 1, -3}, 492, {223, 23, 223, 23}},
        {"near the float limit", {3e38f, 3e38f, 0, 0}, 492, {223, 223, 23, 23}},
        {"no height", {1, 0, 0}, 0, {0, 23, 23}},
        {"no strips", {}, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStripLayout::Heights(c.sizes, c.client), c.heights) << c.name;
}

TEST(StripLayout, LaysOutOnlyTheFirst64Strips)
{
    const V heights = CStripLayout::Heights(S(70, 1.0f), 64 * 23 + 640);
    ASSERT_EQ(heights.size(), 64u);
    for (int h : heights)
        EXPECT_EQ(h, 33);
}

struct DragCase
{
    const char* name;
    int dragged;
    int proposed;
    bool out_of_range;
    bool done;
    V heights;
    S sizes;
};

TEST(StripLayout, DraggingABottomEdge)
{
    const V equal{123, 123, 123, 123};
    // Growth is taken from the strips below in order, down to 23 each: going from 123 to 300 needs
    // 177, so strip 1 gives 100 and strip 2 gives 77. A proposal of 900 is cut to the free 400,
    // and an out-of-range drag gives 23 whatever was proposed. Sizes are the heights above 23
    // divided by their sum, 100 + 377 = 477 in the cut case.
    const DragCase cases[] = {
        {"down to 200", 0, 200, false, true, {200, 46, 123, 123}, {177.f / 400, 23.f / 400, 100.f / 400, 100.f / 400}},
        {"past the strip below", 0, 300, false, true, {300, 23, 46, 123}, {277.f / 400, 0, 23.f / 400, 100.f / 400}},
        {"beyond the free height", 1, 900, false, true, {123, 400, 23, 23}, {100.f / 477, 377.f / 477, 0, 0}},
        {"up gives to the strip below", 1, 100, false, true, {123, 100, 146, 123}, {0.25f, 77.f / 400, 123.f / 400, 0.25f}},
        {"below 23", 0, 10, false, true, {23, 223, 123, 123}, {0, 0.5f, 0.25f, 0.25f}},
        {"out of range", 2, 150, true, true, {123, 123, 23, 223}, {0.25f, 0.25f, 0, 0.5f}},
        {"the last strip", 3, 50, false, false, equal, {}},
        {"an index below 0", -1, 50, false, false, equal, {}},
        {"an index past the strips", 9, 50, false, false, equal, {}},
    };
    for (const DragCase& c : cases) {
        V heights = equal;
        // Stays empty when Drag refuses, as the last three rows expect.
        S sizes;
        EXPECT_EQ(CStripLayout::Drag(c.dragged, c.proposed, c.out_of_range, 492, equal, 4, heights, sizes), c.done)
            << c.name;
        EXPECT_EQ(heights, c.heights) << c.name;
        ASSERT_EQ(sizes.size(), c.sizes.size()) << c.name;
        for (size_t k = 0; k < sizes.size(); ++k)
            EXPECT_FLOAT_EQ(sizes[k], c.sizes[k]) << c.name << " size " << k;
    }
}

TEST(StripLayout, DragResultLaysOutAgainToTheDraggedHeights)
{
    V heights{123, 123, 123, 123};
    S sizes;
    ASSERT_TRUE(CStripLayout::Drag(0, 200, false, 492, V{123, 123, 123, 123}, 4, heights, sizes));
    EXPECT_EQ(CStripLayout::Heights(sizes, 492), (V{200, 46, 123, 123}));
}

TEST(StripLayout, DragLeavingEveryStripMinimisedSharesEqually)
{
    // 4 strips in 100 px: the headers take 92, nothing is left to share.
    V heights{25, 25, 25, 25};
    S sizes;
    ASSERT_TRUE(CStripLayout::Drag(0, 23, false, 100, V{25, 25, 25, 25}, 4, heights, sizes));
    EXPECT_EQ(heights, (V{23, 27, 25, 25}));
    heights = {23, 23, 23, 23};
    // In 92 px no strip has anything above its header, so dividing by the sum would be 0 / 0.
    // Equal sizes come back instead.
    ASSERT_TRUE(CStripLayout::Drag(0, 23, false, 92, V{23, 23, 23, 23}, 4, heights, sizes));
    EXPECT_EQ(sizes, (S{1, 1, 1, 1}));
    EXPECT_EQ(CStripLayout::Heights(sizes, 92), (V{23, 23, 23, 23}));
}

TEST(StripLayout, DragsOnlyTheShownStrips)
{
    // Six strips were created, the view shows three: strip 2 is the last shown and keeps its edge.
    V current{100, 100, 100, 50, 50, 50};
    V heights = current;
    S sizes;
    EXPECT_FALSE(CStripLayout::Drag(2, 60, false, 300, current, 3, heights, sizes));
    ASSERT_TRUE(CStripLayout::Drag(1, 150, false, 300, current, 3, heights, sizes));
    // Strip 2 pays the 50 that strip 1 gains; the entries past the count of 3 are left alone.
    EXPECT_EQ(heights, (V{100, 150, 50, 50, 50, 50}));
    EXPECT_EQ(sizes.size(), 3u);
}

TEST(StripLayout, PointToStripAndFraction)
{
    const std::vector<CStripLayout::Frame> frames{{0, 0, 400, 123}, {0, 123, 400, 123}, {0, 246, 400, 123}, {0, 369, 400, 0}};
    struct Case
    {
        int x, y, strip;
    };
    // A strip's hit area starts 22 below its frame's top: y = 144 still belongs to strip 0, and
    // 123 + 22 = 145 is the first row of strip 1. x = 400 equals the width and lies outside. The
    // last frame has height 0, so 391 finds no strip.
    const Case cases[] = {{10, 22, 0},  {10, 144, 0}, {10, 145, 1},  {10, 246 + 22 + 33, 2}, {399, 390, 2},
                          {400, 300, -1}, {-1, 300, -1}, {10, 10, -1}, {10, 391, -1}, {10, 5000, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CStripLayout::StripAtPoint(frames, c.x, c.y), c.strip) << c.x << "," << c.y;
    EXPECT_EQ(CStripLayout::StripAtPoint({}, 0, 0), -1);

    EXPECT_DOUBLE_EQ(CStripLayout::FractionInGraph(10, 100), 0.1);
    EXPECT_DOUBLE_EQ(CStripLayout::FractionInGraph(0, 100), 0.0);
    EXPECT_DOUBLE_EQ(CStripLayout::FractionInGraph(100, 100), 1.0);
    EXPECT_DOUBLE_EQ(CStripLayout::FractionInGraph(10, 0), 0.0);
}

} // namespace
