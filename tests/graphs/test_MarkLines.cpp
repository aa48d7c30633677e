#include "graphs/MarkLines.h"
#include "model/CMark.h"

#include <gtest/gtest.h>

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
    const marklines::MarkLines lines = marklines::MarkLineIndexes(marks, 3, 200, 400);
    EXPECT_EQ(lines.indexes, (std::vector<int>{10, 40, 150}));
    EXPECT_TRUE(lines.has_labels);

    // On the other channel: its own mark and those on all channels; a label position there.
    const marklines::MarkLines other = marklines::MarkLineIndexes(marks, 4, 200, 400);
    EXPECT_EQ(other.indexes, (std::vector<int>{40, 90, 150}));
    EXPECT_TRUE(other.has_labels);
    // A channel without own marks: no labels to print.
    EXPECT_FALSE(marklines::MarkLineIndexes(marks, 7, 200, 400).has_labels);
    EXPECT_TRUE(marklines::MarkLineIndexes(marks, 3, 0, 400).indexes.empty());
}

TEST(MarkLines, IndexesInOnePixelColumnGiveOneLine)
{
    // 1001 points on 100 pixels: index i lies at pixel i * 100 / 1000, so indexes 0..9 share
    // column 0, 10..19 column 1, and index 1000 stands alone at the right edge (pixel 100).
    std::list<CMark> marks;
    for (int i = 0; i <= 1000; ++i)
        AddMark(marks, -1, i);
    const marklines::MarkLines lines = marklines::MarkLineIndexes(marks, 0, 1001, 100);
    ASSERT_EQ(lines.indexes.size(), 101u);
    for (size_t k = 0; k < lines.indexes.size(); ++k)
        EXPECT_EQ(lines.indexes[k], static_cast<int>(10 * k)) << k;
    // Without a width only equal indexes merge.
    EXPECT_EQ(marklines::MarkLineIndexes(marks, 0, 1001, 0).indexes.size(), 1001u);
}
