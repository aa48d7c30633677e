#include "graphs/MarkLines.h"
#include "model/CMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>

namespace {

void AddMark(std::list<CMark>& marks, int ch, int index, double label_y = -1.0, const char* text = "m")
{
    CMark mark(wxString::FromUTF8(text), 0, index, ch, false);
    mark.SetCh(ch);
    mark.SetDisplayIndex(index);
    mark.SetChYPos(label_y);
    mark.ShowMark(0, true);
    marks.push_back(mark);
}

} // namespace

TEST(MarkLines, ManyMarksOnOnePointGiveOneLine)
{
    // 300,000 marks at display index 40, a few spread ones, and marks that draw nowhere.
    std::list<CMark> marks;
    for (int i = 0; i < 300000; ++i)
        AddMark(marks, -1, 40);
    AddMark(marks, 3, 10, 0.5);  // this channel's, with a label position
    AddMark(marks, -1, 150);     // all channels
    AddMark(marks, 3, 150);      // same index again
    AddMark(marks, 4, 90, 0.5);  // another channel's
    AddMark(marks, 3, 70, -1.0, ""); // nothing shown: not visible
    AddMark(marks, -1, -3);      // before the display
    AddMark(marks, -1, 200);     // one past the last point
    const marklines::MarkLines lines = marklines::MarkLineIndexes(marks, {3}, 200, 400);
    EXPECT_EQ(lines.indexes, (std::vector<int>{10, 40, 150}));
    EXPECT_TRUE(lines.has_labels);

    // On the other channel: its own mark and those on all channels; a label position there.
    const marklines::MarkLines other = marklines::MarkLineIndexes(marks, {4}, 200, 400);
    EXPECT_EQ(other.indexes, (std::vector<int>{40, 90, 150}));
    EXPECT_TRUE(other.has_labels);
    // A channel without own marks: no labels to print.
    EXPECT_FALSE(marklines::MarkLineIndexes(marks, {7}, 200, 400).has_labels);
    EXPECT_TRUE(marklines::MarkLineIndexes(marks, {3}, 0, 400).indexes.empty());
}

TEST(MarkLines, IndexesInOnePixelColumnGiveOneLine)
{
    // 1001 points on 100 pixels: index i lies at pixel i * 100 / 1000, so indexes 0..9 share
    // column 0, 10..19 column 1, ..., 990..999 column 99, and index 1000 on the right edge
    // belongs to column 99 as well.
    std::list<CMark> marks;
    for (int i = 0; i <= 1000; ++i)
        AddMark(marks, -1, i);
    const marklines::MarkLines lines = marklines::MarkLineIndexes(marks, {0}, 1001, 100);
    ASSERT_EQ(lines.indexes.size(), 100u);
    for (size_t k = 0; k < lines.indexes.size(); ++k)
        EXPECT_EQ(lines.indexes[k], static_cast<int>(10 * k)) << k;
    // Without a width only equal indexes merge.
    EXPECT_EQ(marklines::MarkLineIndexes(marks, {0}, 1001, 0).indexes.size(), 1001u);
}

TEST(MarkLines, EachCanvasScaleGroupsAndPlacesTheLinesInItsOwnColumns)
{
    using marklines::IndexScale;
    // Marks on every point of n on `width` pixels; a canvas on several channels takes the marks
    // of each of them. Index i lies at pixel i * width / (n - 1) or i * width / n.
    struct Case
    {
        long n;
        int width;
        IndexScale scale;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {5, 2, IndexScale::LastPointOnEdge, {0, 2}},  // pixels 0, .5 | 1, 1.5, 2 (edge)
        {5, 2, IndexScale::OverPointCount, {0, 3}},   // pixels 0, .4, .8 | 1.2, 1.6
        {1000, 400, IndexScale::OverPointCount, {}},  // one line a column: checked below
        {1, 100, IndexScale::LastPointOnEdge, {0}},   // a single point
    };
    for (const Case& c : cases) {
        std::list<CMark> marks;
        for (int i = 0; i < c.n; ++i)
            AddMark(marks, i % 2 ? 6 : 2, i);
        const std::vector<int> got = marklines::MarkLineIndexes(marks, {2, 6}, c.n, c.width, c.scale).indexes;
        if (c.lines.empty()) {
            ASSERT_EQ(got.size(), static_cast<size_t>(c.width)) << c.n;
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_EQ(got[k], static_cast<int>(std::ceil(2.5 * static_cast<double>(k)))) << k;
        } else {
            EXPECT_EQ(got, c.lines) << c.n << " " << c.width;
        }
        // Only one of the channels: every other point.
        EXPECT_EQ(marklines::MarkLineIndexes(marks, {2}, c.n, 0, c.scale).indexes.size(), static_cast<size_t>((c.n + 1) / 2));
    }
    // A line is drawn in the middle of its column: column c of 400 at x = -1 + (2c + 1) / 400.
    EXPECT_DOUBLE_EQ(marklines::MarkLineX(250, 1000, 400, IndexScale::OverPointCount), -1.0 + 201.0 / 400.0);
    EXPECT_DOUBLE_EQ(marklines::MarkLineX(999, 1000, 400, IndexScale::LastPointOnEdge), -1.0 + 799.0 / 400.0);
    EXPECT_DOUBLE_EQ(marklines::MarkLineX(0, 1000, 400, IndexScale::LastPointOnEdge), -1.0 + 1.0 / 400.0);
    // Without a width: the index's own x.
    EXPECT_DOUBLE_EQ(marklines::MarkLineX(250, 1000, 0, IndexScale::OverPointCount), -0.5);
    EXPECT_DOUBLE_EQ(marklines::MarkLineX(333, 1000, 0, IndexScale::LastPointOnEdge), -1.0 + 666.0 / 999.0);
}

// Block lines across a canvas: wide apart they keep their width; crowded they keep a free column
// between them and thin to one pixel; a canvas of no width keeps them all.
TEST(SeparatorLines, CrowdedBlockLinesLeaveTheTraceColumnsBetweenThem)
{
    // Four blocks over 400 columns: 100 columns apart, three pixels wide.
    const marklines::SeparatorLines wide = marklines::SeparatorLineIndexes({250, 500, 750}, 1001, 400, 3);
    EXPECT_EQ(wide.indexes, (std::vector<int>{250, 500, 750}));
    EXPECT_EQ(wide.line_width, 3);

    // 2000 blocks of 10 points over 400 columns (a separator every fifth of a column).
    std::vector<int> many;
    for (int b = 1; b < 2000; ++b)
        many.push_back(b * 10);
    const marklines::SeparatorLines crowded = marklines::SeparatorLineIndexes(many, 20000, 400, 3);
    EXPECT_EQ(crowded.line_width, 1);
    ASSERT_GE(crowded.indexes.size(), 150u);
    EXPECT_LE(crowded.indexes.size(), 200u) << "a line in every other column at most";
    for (size_t i = 1; i < crowded.indexes.size(); ++i) {
        const double gap = (crowded.indexes[i] - crowded.indexes[i - 1]) * 400.0 / 19999.0;
        EXPECT_GT(gap, 1.0) << crowded.indexes[i];
    }

    // Three pixels apart: a 3-pixel line would touch the next one, so they are one pixel wide.
    EXPECT_EQ(marklines::SeparatorLineIndexes({30, 33, 36}, 400, 400, 3, marklines::IndexScale::OverPointCount)
                  .line_width,
              1);
    EXPECT_EQ(marklines::SeparatorLineIndexes({30, 34, 38}, 400, 400, 3, marklines::IndexScale::OverPointCount)
                  .line_width,
              3);
    // Out of range and repeated separators go; no width keeps every one.
    EXPECT_EQ(marklines::SeparatorLineIndexes({-1, 5, 5, 900}, 100, 400, 3).indexes, (std::vector<int>{5}));
    EXPECT_EQ(marklines::SeparatorLineIndexes({1, 2, 3}, 100, 0, 3).indexes, (std::vector<int>{1, 2, 3}));
}
