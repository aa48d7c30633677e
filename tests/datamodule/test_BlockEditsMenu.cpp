/*
 * Drives cropping, block editing and downsampling of recorded blocks, then checks the blocks in
 * memory and, in several tests, the files in their folders. A test builds an EditModule from a
 * list of row counts, places the cursors with a CursorScope, queues replies on its ui member and
 * calls the data module. Channel 0 values encode their origin as block * 1000 + row * 10, so 1060
 * shows that row 6 of block 1 survived. Replies must be queued before the call that asks for them,
 * since the choice is taken during that call.
 */
#include "BlockEditFixture.h"
#include "DataModuleFixture.h"

#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <wx/log.h>
#include <wx/wfstream.h>

using namespace blockedittest;
using datamoduletest::LogCapture;
using datamoduletest::ReadAll;

namespace {

// Returns the text after the END_HEADER line, so row comparisons don't depend on the header. A
// file without that marker gives an empty string, which fails any comparison with expected rows.
std::string Rows(const std::string& path)
{
    const std::string text = ReadAll(path);
    const size_t at = text.find("END_HEADER");
    return at == std::string::npos ? std::string() : text.substr(text.find('\n', at) + 1);
}

// Builds the expected file rows from `from` up to but not including `to`. Row 4 of block 2 becomes
// 2040, a tab, 4, a tab and a newline, so the comparison covers separators too.
std::string RowText(int block, int from, int to)
{
    std::string out;
    for (int r = from; r < to; ++r)
        out += std::to_string(block * 1000 + r * 10) + "\t" + std::to_string(r) + "\t\n";
    return out;
}

CAcquisitionSettings ReadSettingsFile(const std::string& path)
{
    CAcquisitionSettings s;
    // ReadFile also fills these three values; the tests look only at the settings, so they are
    // dropped.
    double t = 0;
    long c1 = 0, c2 = 0;
    wxFileInputStream in(U(path));
    s.ReadFile(in, t, c1, c2);
    return s;
}

} // namespace

// Display speed 10 and rows at 10 per second: cursor index i is row i of the joined blocks.
TEST(BlockEditsMenu, CropKeepsTheSpanBetweenTheCursorsAcrossBlocks)
{
    // Four blocks of 10 rows at 10 per second; the inner lists give the mark rows of each block.
    // Cursors 3 and 25 keep joined rows 3 to 24, so block 0 loses its head, block 2 its tail and
    // block 3 everything.
    EditModule m({10, 10, 10, 10}, 10.0, {{1, 5}, {4}, {2, 7}, {1}});
    CursorScope cursors(3, 25);
    // Taken before the crop, because the cut moves the start time of block 0.
    const wxDateTime start0 = m.Block(0).GetBlockStartTime();
    ASSERT_EQ(m.data.CropData(), 0);

    EXPECT_EQ(m.Folders(), (std::vector<std::string>{"blk0_c", "blk1", "blk2_c"}));
    EXPECT_EQ(m.Points(), (std::vector<int>{7, 10, 5}));
    EXPECT_EQ(m.Channel(0, 0).front(), 30.0f);
    EXPECT_EQ(m.Channel(2, 0).back(), 2040.0f);
    // Marks move with the rows: the one at row 5 of block 0 lands on 5 - 3 = 2, and the one at row
    // 1 is cut off. In block 2 row 2 stays put, and row 7 lies past the cut.
    EXPECT_EQ(m.MarkRows(0), std::vector<int>{2});
    EXPECT_EQ(m.MarkRows(1), std::vector<int>{4});
    EXPECT_EQ(m.MarkRows(2), std::vector<int>{2});
    // 7 + 10 + 5 = 22 rows at 10 per second make 2.2 seconds.
    EXPECT_DOUBLE_EQ(m.data.GetTotalTimeInFile(), 2.2);

    // The cut blocks' files: byte copies of the kept rows, the moved start and the new count.
    EXPECT_EQ(Rows(m.Path("blk0_c/data.txt")), RowText(0, 3, 10));
    EXPECT_EQ(Rows(m.Path("blk2_c/data.txt")), RowText(2, 0, 5));
    const CAcquisitionSettings s0 = ReadSettingsFile(m.Path("blk0_c/blk_setting.txt"));
    EXPECT_EQ(s0.m_num_ch_points, 7);
    // Three dropped rows at 10 per second move the start by 300 ms.
    EXPECT_EQ((s0.m_start_datetime - start0).GetMilliseconds().ToLong(), 300);
    // The mark keeps its text m0_5 although its row is now 2.
    EXPECT_NE(ReadAll(m.Path("blk0_c/marks.txt")).find("m0_5"), std::string::npos);
    // The old folders stay.
    EXPECT_EQ(Rows(m.Path("blk0/data.txt")), RowText(0, 0, 10));
    EXPECT_TRUE(wxDirExists(U(m.Path("blk3"))));
}

// The first cursor's row is kept and the second's is not, so 21 and 24 leave 3 rows. A block that
// ends at the first cursor is dropped, while the block holding the second cursor stays even with 0
// rows.
TEST(BlockEditsMenu, CropEdgeCases)
{
    struct Case
    {
        const char* what;
        long c1, c2;
        std::vector<std::string> folders;
        std::vector<int> points;
    };
    const Case cases[] = {
        {"first cursor at a block end deletes that block", 10, 15, {"blk1_c"}, {5}},
        {"both cursors on one sample", 12, 12, {"blk1_c"}, {0}},
        {"second cursor at a block boundary", 3, 20, {"blk0_c", "blk1", "blk2_c"}, {7, 10, 0}},
        {"inside one block", 21, 24, {"blk2_c"}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditModule m({10, 10, 10});
        CursorScope cursors(c.c1, c.c2);
        ASSERT_EQ(m.data.CropData(), 0);
        EXPECT_EQ(m.Folders(), c.folders);
        EXPECT_EQ(m.Points(), c.points);
    }
}

TEST(BlockEditsMenu, MisplacedCursorsChangeNothing)
{
    // No cursor, only one cursor, and both cursors beyond the 30 joined rows.
    const std::pair<long, long> cursors[] = {{-1, -1}, {4, -1}, {35, 38}};
    for (const auto& [c1, c2] : cursors) {
        SCOPED_TRACE(c1);
        EditModule m({10, 10, 10});
        CursorScope scope(c1, c2);
        LogCapture log;
        EXPECT_EQ(m.data.CropData(), 0);
        // Both calls must return 0, so a refusal counts as nothing done and not as an error code.
        EXPECT_EQ(m.data.EditBlock() + m.data.DownSampleBlock(), 0);
        EXPECT_EQ(m.Folders(), (std::vector<std::string>{"blk0", "blk1", "blk2"}));
        EXPECT_EQ(m.Points(), (std::vector<int>{10, 10, 10}));
        EXPECT_NE(log.All().find("Please position the cursors properly."), std::string::npos);
    }
}

TEST(BlockEditsMenu, FailedWritesLeaveEveryBlockAsItWas)
{
    wxLogNull quiet;
    // A directory where the first cut block's sample file goes; a file where the second cut
    // block's folder goes; a directory where the last cut block's sample file goes.
    struct Case
    {
        std::vector<std::string> dirs, files;
        int code;
    };
    const Case cases[] = {
        {{"blk0_c", "blk0_c/data.txt"}, {}, 15},
        {{}, {"blk0_c"}, 44},
        {{"blk2_c", "blk2_c/data.txt"}, {}, 15},
    };
    for (const Case& c : cases) {
        EditModule m({10, 10, 10, 10}, 10.0, {{5}, {}, {}, {}});
        // These obstacles must exist before the crop: a directory can't be opened as a file for
        // writing, and a folder can't be created where a file already has the name.
        for (const std::string& d : c.dirs)
            wxMkdir(U(m.Path(d)), 0777);
        for (const std::string& f : c.files)
            datamoduletest::WriteFile(m.Path(f), "x");
        CursorScope cursors(3, 25);
        EXPECT_EQ(m.data.CropData(), c.code);
        EXPECT_EQ(m.Folders(), (std::vector<std::string>{"blk0", "blk1", "blk2", "blk3"}));
        EXPECT_EQ(m.Points(), (std::vector<int>{10, 10, 10, 10}));
        EXPECT_EQ(m.Channel(0, 0).front(), 0.0f);
        EXPECT_EQ(m.MarkRows(0), std::vector<int>{5});
        // In the third case the failure comes from blk2_c, yet blk0_c must not be left with a
        // settings file either.
        EXPECT_FALSE(wxFileExists(U(m.Path("blk0_c/blk_setting.txt"))));
        const auto messages = m.ui.Calls("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].args[0], CDataModule::GetError(c.code).utf8_string());
    }
}

TEST(BlockEditsMenu, EditBlockChoices)
{
    // Cursors 13 and 16 both fall in block 1, at its rows 3 and 6.
    EditModule m({10, 10, 10}, 10.0, {{}, {2, 8}, {}});
    CursorScope cursors(13, 16);

    // Rename, then a cancelled choice.
    m.ui.QueueChoice(0);
    m.ui.QueueText(wxT("renamed"));
    EXPECT_EQ(m.data.EditBlock(), 0);
    EXPECT_EQ(m.Block(1).GetBlockName(), wxT("renamed"));
    // No reply is queued for this second call, so the choice counts as cancelled.
    EXPECT_EQ(m.data.EditBlock(), 0);
    const auto choices = m.ui.Calls("choice");
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].args[1], "Edit Block");
    // The first two arguments are the prompt and the title; the rest are the choices, six with
    // both cursors set.
    EXPECT_EQ(choices[0].args.size(), 2u + 6u);
    EXPECT_EQ(m.ui.Calls("text").at(0).args[1], "Edit Block Name Dialog");

    // "Delete To First Cursor" keeps the cursor's row; "Delete From Second Cursor" drops it.
    {
        EditModule a({10, 10});
        CursorScope c(13, 16);
        a.ui.QueueChoice(2);
        EXPECT_EQ(a.data.EditBlock(), 0);
        // Row 3 comes first, so rows 3 to 9 remain, 7 in all. Below, the second cursor at row 6
        // leaves rows 0 to 5.
        EXPECT_EQ(a.Channel(1, 0).front(), 1030.0f);
        EXPECT_EQ(a.Points(), (std::vector<int>{10, 7}));
        EditModule b({10, 10});
        b.ui.QueueChoice(3);
        EXPECT_EQ(b.data.EditBlock(), 0);
        EXPECT_EQ(b.Channel(1, 0).back(), 1050.0f);
        EXPECT_EQ(b.Points(), (std::vector<int>{10, 6}));
    }

    // Split: the data between the cursors goes, the halves keep the block index and order.
    m.ui.QueueChoice(5);
    EXPECT_EQ(m.data.EditBlock(), 0);
    // The halves take their folder names from blk1, not from the new block name. Rows 0 to 2 and 6
    // to 9 remain, which gives 3 and 4 points.
    EXPECT_EQ(m.Folders(), (std::vector<std::string>{"blk0", "blk1_a", "blk1_b", "blk2"}));
    EXPECT_EQ(m.Points(), (std::vector<int>{10, 3, 4, 10}));
    EXPECT_EQ(m.Block(1).GetBlkIndex(), m.Block(2).GetBlkIndex());
    EXPECT_EQ(m.Channel(2, 0).front(), 1060.0f);
    EXPECT_EQ(m.MarkRows(1), std::vector<int>{2});
    // The mark at row 8 becomes row 8 - 6 = 2 of the second half, whose start lies 6 rows, or 600
    // ms, after the first.
    EXPECT_EQ(m.MarkRows(2), std::vector<int>{2});
    EXPECT_EQ((m.Block(2).GetBlockStartTime() - m.Block(1).GetBlockStartTime()).GetMilliseconds().ToLong(), 600);

    // Delete the whole block after Yes only.
    CursorScope inFirst(2, 3);
    m.ui.QueueChoice(1);
    m.ui.QueueAnswer(CUiServices::ANSWER_NO);
    m.data.EditBlock();
    EXPECT_EQ(m.data.m_block_list.size(), 4u);
    m.ui.QueueChoice(1);
    m.ui.QueueAnswer(CUiServices::ANSWER_YES);
    m.data.EditBlock();
    EXPECT_EQ(m.Folders(), (std::vector<std::string>{"blk1_a", "blk1_b", "blk2"}));
    // Asked as a loss: Yes and No only, with No the default.
    EXPECT_EQ(m.ui.Calls("question").at(1).args, (std::vector<std::string>{
                                                     "Are you sure you want to delete all data in Block?",
                                                     "Delete Block", "No default"}));
}

TEST(BlockEditsMenu, EditBlockRefusalsAndOneCursorMode)
{
    EditModule m({10, 10});
    {
        CursorScope cursors(5, 15);
        LogCapture log;
        EXPECT_EQ(m.data.EditBlock(), 0);
        EXPECT_NE(log.All().find("Selection across multiple Blocks."), std::string::npos);
        // The refusal must come before the dialog, so no choice is asked for.
        EXPECT_TRUE(m.ui.Calls("choice").empty());
    }
    CursorScope one(14, -1);
    m.ui.QueueChoice(2);
    EXPECT_EQ(m.data.EditBlock(), 0);
    // With the second cursor unset only three choices are offered. Choice 2 still deletes up to
    // the first cursor, so rows 4 to 9 of block 1 remain.
    EXPECT_EQ(m.ui.Calls("choice").at(0).args.size(), 2u + 3u);
    EXPECT_EQ(m.Points(), (std::vector<int>{10, 6}));
}

TEST(BlockEditsMenu, DownSampleOffersLowerSpeedsAndTakesTheTrueRate)
{
    // Cursor 25 is in the second block, so only that one is reduced. From 1000 to 200 is a factor
    // of 5: 20 rows become 4, and the marks at 10 and 15 move to 2 and 3.
    EditModule m({20, 20}, 1000.0, {{}, {10, 15}});
    CursorScope cursors(25, 26, 1000.0f);
    m.ui.QueueChoice(7); // 200
    LogCapture log;
    EXPECT_EQ(m.data.DownSampleBlock(), 0);
    const auto choice = m.ui.Calls("choice").at(0);
    EXPECT_EQ(choice.args[1], "DownSample Block");
    EXPECT_EQ(std::vector<std::string>(choice.args.begin() + 2, choice.args.end()),
              (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100", "200", "500"}));
    EXPECT_EQ(m.Points(), (std::vector<int>{20, 4}));
    EXPECT_FLOAT_EQ(m.Block(1).GetSpeed(), 200.0f);
    // Rows 0 to 4 hold 1000 to 1040, with 1020 as both mean and middle; taking the first row would
    // give 1000.
    EXPECT_EQ(m.Channel(1, 0).front(), 1020.0f);
    EXPECT_EQ(m.MarkRows(1), (std::vector<int>{2, 3}));
    EXPECT_EQ(Rows(m.Path("blk1/data.txt")).substr(0, numtext::FormatDouble16(1020).size() + 1),
              numtext::FormatDouble16(1020) + "\t");

    EditModule fast({10}, 5000.0);
    CursorScope c2(1, 2, 5000.0f);
    fast.ui.QueueChoice(10); // 2000
    EXPECT_EQ(fast.data.DownSampleBlock(), 0);
    // 5000 / 2000 is 2.5, but rows are reduced by a whole factor, here 2. The block must carry the
    // rate it really has, 2500, or its times would be wrong.
    EXPECT_FLOAT_EQ(fast.Block(0).GetSpeed(), 2500.0f);
    EXPECT_EQ(fast.Points(), std::vector<int>{5});
    EXPECT_NE(log.All().find("downsampled to 2500 samples per second"), std::string::npos);
}

TEST(BlockEditsMenu, DownSampleWithoutDataOrChoicesChangesNothing)
{
    EditModule empty({});
    CursorScope cursors(0, 1, 1.0f);
    EXPECT_EQ(empty.data.DownSampleBlock(), 0);
    EXPECT_EQ(empty.ui.Calls("message").at(0).args[0], "No Data has been recorded");

    EditModule slow({4}, 1.0);
    slow.ui.QueueChoice(0);
    EXPECT_EQ(slow.data.DownSampleBlock(), 0);
    // At 1 per second no lower speed exists, so the dialog has a prompt and a title but no
    // choices, and the queued reply 0 must not be acted on.
    EXPECT_EQ(slow.ui.Calls("choice").at(0).args.size(), 2u);
    EXPECT_EQ(slow.Points(), std::vector<int>{4});
    EXPECT_FLOAT_EQ(slow.Block(0).GetSpeed(), 1.0f);

    wxLogNull quiet;
    EditModule failing({10}, 1000.0);
    // A directory under this name makes writing the new sample file fail, and the block must then
    // keep its 10 rows.
    wxMkdir(U(failing.Path("blk0/data.txt.new")), 0777);
    CursorScope c2(1, 2, 1000.0f);
    failing.ui.QueueChoice(8);
    EXPECT_EQ(failing.data.DownSampleBlock(), 15);
    EXPECT_EQ(failing.Points(), std::vector<int>{10});
    EXPECT_EQ(failing.ui.Calls("message").size(), 1u);
}
