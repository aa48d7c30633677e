#include "BlockEditFixture.h"
#include "DataModuleFixture.h"

#include <gtest/gtest.h>

using namespace blockedittest;

namespace {

std::vector<std::string> MarkTexts(CBlock& block)
{
    std::vector<std::string> out;
    for (const CMark& m : block.GetMarks())
        out.push_back(m.GetText().utf8_string());
    return out;
}

// The container the chart shows: copies of the block marks, optionally changed.
CMark Shown(const CMark& mark, int ch, double y, int width, int block = -2)
{
    MarkValue v = mark.GetMarkStruct();
    v.m_ch = ch;
    v.m_y_pos = y;
    v.m_width = width;
    if (block != -2)
        v.m_block_index = block;
    return CMark(v);
}

} // namespace

// Rows at 10 per second and a display speed of 10: cursor index i is row i of the joined blocks.
TEST(MarkEdits, AddOfflineMarkPlacesTheMarkAtTheFirstCursor)
{
    EditModule m({10, 10});
    {
        CursorScope atEnd(10, -1);
        EXPECT_EQ(m.data.AddOfflineMark(wxT("a"), -1), 0);
        EXPECT_EQ(m.MarkRows(0), std::vector<int>{});
        EXPECT_EQ(m.MarkRows(1), std::vector<int>{0});
        EXPECT_EQ(m.data.AddOfflineMark(wxT("b"), -1), 52);
    }
    {
        CursorScope none(-1, -1);
        EXPECT_EQ(m.data.AddOfflineMark(wxT("c"), -1), 47);
    }
    // Beyond the last block nothing is added, but the table and total are rebuilt.
    CursorScope beyond(25, -1);
    m.data.m_mark_times.clear();
    m.data.m_total_time = -1.0;
    EXPECT_EQ(m.data.AddOfflineMark(wxT("d"), -1), 0);
    EXPECT_DOUBLE_EQ(m.data.GetTotalTimeInFile(), 2.0);
    const std::vector<MarkValueTime>& times = *m.data.GetMarkTimeVector(false);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_DOUBLE_EQ(times[0].m_time, 1.0);
    EXPECT_EQ(times[0].m_text, wxT("a"));
}

TEST(MarkEdits, PresetMarks)
{
    EditModule m({10});
    const std::pair<int, const char*> cases[] = {{0, "F1"}, {11, "F12"}, {12, "Alt0"}, {21, "Alt9"}, {22, "Mark23"}};
    for (const auto& [index, text] : cases)
        EXPECT_EQ(m.data.GetPresetMarkText(index), wxString::FromUTF8(text)) << index;
    m.data.SetPresetMarksVector(datamoduletest::Strings({"start", "stop"}));
    EXPECT_EQ(m.data.GetPresetMarkText(1), wxT("stop"));
    EXPECT_EQ(m.data.GetPresetMarkText(2), wxT("F3"));

    // Without a cursor the mark is dropped; with one it lands there.
    {
        CursorScope none(-1, -1);
        EXPECT_EQ(m.data.OnAddPresetMark(0), 0);
        EXPECT_TRUE(m.Block(0).GetMarks().empty());
    }
    CursorScope cursor(4, -1);
    EXPECT_EQ(m.data.OnAddPresetMark(0), 0);
    EXPECT_EQ(MarkTexts(m.Block(0)), std::vector<std::string>{"start"});
    EXPECT_EQ(m.MarkRows(0), std::vector<int>{4});

    // While recording the mark waits in the recording's queue for its next poll.
    m.Record();
    EXPECT_EQ(m.data.OnAddPresetMark(1), 0);
    ASSERT_EQ(m.data.m_online_marks.size(), 1u);
    EXPECT_EQ(m.data.m_online_marks.front().first, wxT("stop"));
    EXPECT_EQ(MarkTexts(m.Block(0)), std::vector<std::string>{"start"});
}

TEST(MarkEdits, MarkNumbersSkipPlacedAndHiddenMarks)
{
    EditModule m({10, 10}, 10.0, {{1, 3, 5}, {2}});
    auto& container = *m.data.GetMarkContainer();
    const auto& b0 = m.Block(0).GetMarks();
    auto it = b0.begin();
    container.push_back(Shown(*it++, -1, -1.0, 4));  // number 0
    container.push_back(Shown(*it++, 2, 0.5, 4));    // on a strip: no number
    container.push_back(Shown(*it++, -1, -1.0, 0));  // hidden: no number
    container.push_back(Shown(m.Block(1).GetMarks().front(), -1, -1.0, 4)); // number 1

    wxString text = wxT("renamed");
    EXPECT_EQ(m.data.SetMarkText(1, text), 0);
    EXPECT_EQ(MarkTexts(m.Block(1)), std::vector<std::string>{"renamed"});
    EXPECT_EQ(m.data.SetMarkText(5, text), 0);

    // A moved mark goes onto its channel in its block and in the displayed marks, where it
    // loses its number at once.
    EXPECT_EQ(m.data.SetMarkPosition(1, 1, 0.25), 0);
    const CMark& moved = m.Block(1).GetMarks().front();
    EXPECT_EQ(moved.GetCh(), 1);
    EXPECT_DOUBLE_EQ(moved.GetChYPos(), 0.25);
    EXPECT_EQ(container.back().GetCh(), 1);
    EXPECT_DOUBLE_EQ(container.back().GetChYPos(), 0.25);
    EXPECT_EQ(m.data.SetMarkPosition(1, 1, 0.5), 41);
    EXPECT_EQ(m.data.SetMarkPosition(-1, 1, 0.25), 41);

    // While recording, texts and deletions are refused silently.
    m.data.m_record = RECORD_RUNNING;
    EXPECT_EQ(m.data.DeleteMark(0), 0);
    EXPECT_EQ(m.MarkRows(0), (std::vector<int>{1, 3, 5}));
    m.data.m_record = 0;
    EXPECT_EQ(m.data.DeleteMark(0), 0);
    EXPECT_EQ(m.MarkRows(0), (std::vector<int>{3, 5}));
}

TEST(MarkEdits, MovingAMarkOfTheBlockBeingRecorded)
{
    EditModule m({10, 10}, 10.0, {{}, {6}});
    auto& container = *m.data.GetMarkContainer();
    container.push_back(Shown(m.Block(1).GetMarks().front(), -1, -1.0, 4, -1));
    // Without a recording, a mark that no block owns cannot move.
    EXPECT_EQ(m.data.SetMarkPosition(0, 2, 0.5), 41);
    m.Record();
    EXPECT_EQ(m.data.SetMarkPosition(0, 2, 0.5), 0);
    EXPECT_EQ(m.Block(1).GetMarks().front().GetCh(), 2);
    EXPECT_EQ(container.front().GetCh(), 2);
    EXPECT_DOUBLE_EQ(container.front().GetChYPos(), 0.5);
}

TEST(MarkEdits, MarkTableEditsGoBackIntoTheBlocks)
{
    EditModule m({10, 10}, 10.0, {{1, 5}, {2}});
    std::vector<MarkValueTime>& table = *m.data.GetMarkTimeVector(true);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_DOUBLE_EQ(table[2].m_time, 1.2);
    table[0].m_text = wxT("edited");
    table[2].m_abs_time = wxDateTime(); // asks for the mark to be deleted
    const int kept = table[1].m_mark_index;
    m.data.UpdateMarksinBlocks();

    EXPECT_EQ(MarkTexts(m.Block(0)), (std::vector<std::string>{"edited", "m0_5"}));
    EXPECT_TRUE(m.Block(1).GetMarks().empty());
    ASSERT_EQ(m.data.GetMarkTimeVector(false)->size(), 2u);
    EXPECT_EQ((*m.data.GetMarkTimeVector(false))[1].m_mark_index, kept);
}

TEST(MarkEdits, DeletingByANumberThatNamesNoMarkKeepsTheTableEdits)
{
    EditModule m({10, 10}, 10.0, {{1, 5}, {2}});
    auto& container = *m.data.GetMarkContainer();
    container.push_back(Shown(m.Block(0).GetMarks().front(), -1, -1.0, 4)); // number 0
    std::vector<MarkValueTime>& table = *m.data.GetMarkTimeVector(true);
    ASSERT_EQ(table.size(), 3u);
    table[1].m_text = wxT("edited");
    for (int number : {99, -1, 1}) {
        EXPECT_EQ(m.data.DeleteMark(number), 0) << number;
        ASSERT_EQ(m.data.GetMarkTimeVector(false)->size(), 3u) << number;
        EXPECT_EQ((*m.data.GetMarkTimeVector(false))[1].m_text, wxT("edited")) << number;
    }
    // While recording even a good number changes nothing.
    m.data.m_record = RECORD_RUNNING;
    EXPECT_EQ(m.data.DeleteMark(0), 0);
    EXPECT_EQ((*m.data.GetMarkTimeVector(false))[1].m_text, wxT("edited"));
    m.data.m_record = 0;
    EXPECT_EQ(MarkTexts(m.Block(0)), (std::vector<std::string>{"m0_1", "m0_5"}));
}
