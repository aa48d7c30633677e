/*
 * Exercises editing of a block held both in memory and in a folder on disk: cropping, downsampling
 * and channel inversion. A fixture writes a small sample file with predictable values, adds marks
 * and loads the block from it, so that each test can work out its expected samples by hand. After
 * an edit the tests compare the loaded samples, point count and marks, and for file edits also the
 * rows on disk. The failure tests make a folder or a write fail, then check that the block and its
 * original folder are unchanged.
 */
#include "BlockFixtures.h"

#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/SafeSave.h"
#include "support/StreamText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <fstream>
#include <sstream>

using namespace blocktest;
using testsupport::TempDir;

namespace {

using testsupport::U;

using testsupport::ReadAll;

// The rows of a sample file after its header.
std::string Rows(const std::string& path)
{
    const std::string text = ReadAll(path);
    const size_t at = text.find("END_HEADER");
    // Skips the rest of the END_HEADER line, so the result starts at the first sample row. A file
    // without that marker gives an empty string.
    return at == std::string::npos ? std::string() : text.substr(text.find('\n', at) + 1);
}

// A two-channel block at `speed` whose folder holds `rows` rows "r*10 r*10+1" (plus any extra
// text), a point count of `points` (rows when negative) and marks at the given rows.
struct EditBlock
{
    // Row r holds r*10 on channel 0 and r*10+1 on channel 1, so a sample's value tells which row
    // it came from. Passing points lets the header's count disagree with the rows really written,
    // and extra adds raw text after them.
    EditBlock(const TempDir& dir, double speed, int rows, std::vector<int> markRows = {}, int points = -1,
              const std::string& extra = std::string())
        : block(0)
    {
        // No trailing slash: the crop tests append a suffix to this path, so "_c" names a sibling
        // folder and not one inside it.
        folder = dir.Path() + "/blk0";
        wxMkdir(U(folder), 0777);
        CAcquisitionSettings s = MakeSettings({0, 1});
        s.m_speed = speed;
        s.m_num_ch_points = points < 0 ? rows : points;
        s.m_start_datetime = wxDateTime(1, wxDateTime::Jan, 2026, 10, 0, 0);
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        block.SetDataFolder(U(folder));
        // The header comes from the same settings the block was given, including the point count,
        // which may differ from the number of rows that follow.
        std::string text = testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteAcquisitionHeader(out); });
        for (int r = 0; r < rows; ++r)
            text += std::to_string(r * 10) + "\t" + std::to_string(r * 10 + 1) + "\t\n";
        text += extra;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before ReadDataFromFolder opens the file.
        std::ofstream(folder + "/" + DATA_FILE, std::ios::binary) << text;
        for (int m : markRows)
            block.AddMark(wxString::Format(wxT("m%d"), m), static_cast<long>(m), -1);
        block.SetNumPoints(points < 0 ? rows : points);
        block.ReadDataFromFolder(nullptr, wxString(), -1);
    }

    // Returns a copy, so a result taken before an edit can be compared with the block afterwards.
    std::vector<float> Channel(size_t c) const
    {
        const auto& samples = block.GetRecordedChannelVectors().at(c)->GetSamples();
        return std::vector<float>(samples.begin(), samples.end());
    }
    std::vector<int> MarkRows() const
    {
        std::vector<int> rows;
        for (const CMark& m : block.GetMarks())
            rows.push_back(m.GetPointIndex());
        return rows;
    }

    CBlock block;
    std::string folder;
};

} // namespace

TEST(BlockEdits, CropModesKeepTheirRowsInANewFolder)
{
    // Times a and d are in seconds, the start and the length of the kept range. The start time
    // must move by a, so 0.3 s gives 300 ms. Marks are renumbered from the first kept row: when
    // row 3 comes first, the mark on row 8 moves to 5 and the one on row 1 is dropped.
    struct Case { int mode; double a, d; std::vector<float> ch0; std::vector<int> marks; long shiftMs; };
    // 10 rows per second: row r lies at r / 10 s. Marks sit on rows 1, 3 and 8.
    const Case cases[] = {
        {2, 0.3, 0.0, {30, 40, 50, 60, 70, 80, 90}, {0, 5}, 300},     // keeps the first cursor's row
        {3, 0.0, 0.5, {0, 10, 20, 30, 40}, {1, 3}, 0},                // drops the row at a + d
        {4, 0.2, 0.3, {20, 30, 40}, {1}, 200},                        // marks past the last row dropped
        {4, 0.4, 0.0, {}, {}, 400},                                   // both cursors on one row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh directory for each case, because the fixture always creates the same folder name
        // and the crop always adds the same suffix.
        TempDir dir;
        EditBlock eb(dir, 10.0, 10, {1, 3, 8});
        const std::string oldRows = Rows(eb.folder + "/" + DATA_FILE);
        // Copied before the crop, which moves the block's start time.
        const wxDateTime oldStart = eb.block.GetBlockStartTime();
        ASSERT_EQ(eb.block.CropData(nullptr, c.mode, c.a, c.d, wxT("_c")), 0);
        EXPECT_EQ(eb.block.GetDataFolder(), U(eb.folder + "_c"));
        EXPECT_EQ(eb.Channel(0), c.ch0);
        EXPECT_EQ(eb.block.GetNumPoints(), static_cast<int>(c.ch0.size()));
        EXPECT_EQ(eb.MarkRows(), c.marks);
        EXPECT_EQ((eb.block.GetBlockStartTime() - oldStart).GetMilliseconds().ToLong(), c.shiftMs);
        // Kept rows are byte copies; the old folder is untouched.
        const std::string rows = Rows(eb.folder + "_c/" + DATA_FILE);
        // An empty string is found in any text, so for the empty crop this check would prove
        // nothing.
        if (!c.ch0.empty()) {
            EXPECT_NE(oldRows.find(rows), std::string::npos);
        }
        EXPECT_EQ(Rows(eb.folder + "/" + DATA_FILE), oldRows);
        // The settings file carries the new point count.
        CAcquisitionSettings back;
        double t = 0;
        long c1 = 0, c2 = 0;
        wxFileInputStream in(U(eb.folder + "_c/" + BLK_SETTING_FILE));
        back.ReadFile(in, t, c1, c2);
        EXPECT_EQ(back.m_num_ch_points, static_cast<int>(c.ch0.size()));
    }
    // A mode the crop does not know returns 0 like a success, but creates no folder and keeps all
    // 4 points.
    TempDir dir;
    EditBlock eb(dir, 10.0, 4);
    EXPECT_EQ(eb.block.CropData(nullptr, 7, 0.1, 0.1, wxT("_c")), 0);
    EXPECT_FALSE(wxDirExists(U(eb.folder + "_c")));
    EXPECT_EQ(eb.block.GetNumPoints(), 4);
}

TEST(BlockEdits, CropOfShortOrDamagedFileKeepsWhatExists)
{
    TempDir dir;
    // The header promises 10 rows; 4 exist, the last short, followed by a junk token.
    EditBlock eb(dir, 10.0, 4, {}, 10, "50\tjunk\n");
    ASSERT_EQ(eb.block.CropData(nullptr, 2, 0.2, 0.0, wxT("_c")), 0);
    EXPECT_EQ(eb.Channel(0).front(), 20.0f);
    EXPECT_EQ(eb.block.GetNumPoints(), static_cast<int>(eb.Channel(0).size()));
    // Cropping at 0.2 s starts at row 2, leaving the full rows 20 and 30 and at most one more from
    // the damaged line. The count must follow what was found, not the 10 points promised.
    EXPECT_LE(eb.block.GetNumPoints(), 3);
    EXPECT_TRUE(eb.block.GetMarks().empty());
}

TEST(BlockEdits, CropKeepsTheSamplesItHoldsWhenTheRowsMapOntoThemOneToOne)
{
    // The block holds 0, 10, … 90 on channel 0; then its file's rows change under it.
    struct Case
    {
        const char* what;
        std::string firstRow;
        std::vector<float> ch0;
    } cases[] = {
        {"rows of two values: copied as text, no number read", "7\t7\t\n", {20, 30, 40}},
        {"a row of three values: the cropped file is read back", "7\t7\t7\t\n", {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        EditBlock eb(dir, 10.0, 10, {3});
        const std::string path = eb.folder + "/" + DATA_FILE;
        const std::string text = ReadAll(path);
        // Subtracting the length of the rows leaves just the header, which is kept as it was. The
        // new rows hold 7 everywhere, so a 7 in memory can only have come from the file.
        std::string changed = text.substr(0, text.size() - Rows(path).size()) + c.firstRow;
        for (int r = 1; r < 10; ++r)
            changed += "7\t7\t\n";
        std::ofstream(path, std::ios::binary) << changed;
        // 0.2 s to 0.5 s selects rows 2 to 4. Memory keeps 20, 30, 40 while the file gets the
        // sevens, unless the row with a third value breaks the match between rows and samples;
        // then the sevens are loaded as well.
        ASSERT_EQ(eb.block.CropData(nullptr, 4, 0.2, 0.3, wxT("_c")), 0);
        EXPECT_EQ(eb.Channel(0), c.ch0);
        EXPECT_EQ(eb.block.GetNumPoints(), 3);
        EXPECT_EQ(eb.MarkRows(), std::vector<int>{1});
        EXPECT_EQ(Rows(eb.folder + "_c/" + DATA_FILE), "7\t7\t\n7\t7\t\n7\t7\t\n");
    }
}

TEST(BlockEdits, FailedCropLeavesBlockAndFoldersAsTheyWere)
{
    // Silences wxWidgets log messages while the expected failures are provoked.
    wxLogNull quiet;
    TempDir dir;
    EditBlock eb(dir, 10.0, 6, {2});
    const auto before = eb.Channel(0);

    // The suffix asks for a folder whose parents do not exist, so it cannot be created and the
    // crop stops with 44. Failing to write the sample file gives 15 instead.
    EXPECT_EQ(eb.block.CropData(nullptr, 2, 0.2, 0.0, wxT("/no/such/deep")), 44);

    // A folder stands where the new sample file goes.
    wxMkdir(U(eb.folder + "_c"), 0777);
    wxMkdir(U(eb.folder + "_c/" + DATA_FILE), 0777);
    EXPECT_EQ(eb.block.CropData(nullptr, 2, 0.2, 0.0, wxT("_c")), 15);
    // With no sample file written, neither settings nor marks may appear beside it, or the folder
    // would look like a partly finished block.
    EXPECT_FALSE(wxFileExists(U(eb.folder + "_c/" + BLK_SETTING_FILE)));
    EXPECT_FALSE(wxFileExists(U(eb.folder + "_c/" + MARK_FILE)));

    // A fresh folder whose sample file cannot be written completely is removed again.
    {
        // The limit lasts for this scope only, so the checks after it run with normal writing.
        CSafeSaveWriteLimit limit(10);
        EXPECT_EQ(eb.block.CropData(nullptr, 2, 0.2, 0.0, wxT("_x")), 15);
    }
    EXPECT_FALSE(wxDirExists(U(eb.folder + "_x")));

    EXPECT_EQ(eb.block.GetDataFolder(), U(eb.folder));
    EXPECT_EQ(eb.block.GetNumPoints(), 6);
    EXPECT_EQ(eb.Channel(0), before);
    EXPECT_EQ(eb.MarkRows(), std::vector<int>{2});
}

TEST(BlockEdits, DownSampleAveragesGroupsAndTakesTheTrueSpeed)
{
    TempDir dir;
    // 12 rows: two full groups of 5 and a group cut short by the end of the file.
    EditBlock eb(dir, 1000.0, 12, {0, 7, 11});
    double taken = 0;
    // 1000 / 200 gives groups of 5. Rows 0 to 4 average to 20 and rows 5 to 9 to 70, while rows 10
    // and 11 do not fill a group and are dropped.
    ASSERT_EQ(eb.block.DownSample(200.0f, nullptr, &taken), 0);
    EXPECT_DOUBLE_EQ(taken, 200.0);
    EXPECT_FLOAT_EQ(eb.block.GetSpeed(), 200.0f);
    EXPECT_EQ(eb.Channel(0), (std::vector<float>{20, 70}));
    EXPECT_EQ(eb.Channel(1), (std::vector<float>{21, 71}));
    // Mark rows are divided by the group size, rounding down: 7 / 5 is 1 and 11 / 5 is 2. The last
    // mark is kept although it now lies one past the final sample.
    EXPECT_EQ(eb.MarkRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Rows(eb.folder + "/" + DATA_FILE),
              numtext::FormatDouble16(20) + "\t" + numtext::FormatDouble16(21) + "\t\n" + numtext::FormatDouble16(70) +
                  "\t" + numtext::FormatDouble16(71) + "\t\n");
    // The new rows must have taken the place of the old file, with no temporary copy left behind.
    EXPECT_FALSE(wxFileExists(U(eb.folder + "/" + DATA_FILE + ".new")));

    // 5000 to a chosen 2000: pairs are averaged, so the rate is 2500.
    TempDir dir2;
    EditBlock fast(dir2, 5000.0, 4);
    // 5000 / 2000 is 2.5, cut to groups of 2, so the speed reported and stored is 5000 / 2 and not
    // the one asked for.
    ASSERT_EQ(fast.block.DownSample(2000.0f, nullptr, &taken), 0);
    EXPECT_DOUBLE_EQ(taken, 2500.0);
    EXPECT_FLOAT_EQ(fast.block.GetSpeed(), 2500.0f);
    EXPECT_EQ(fast.Channel(0), (std::vector<float>{5, 25}));

    // A speed not below the block's changes nothing.
    EXPECT_EQ(fast.block.DownSample(2500.0f, nullptr), 0);
    EXPECT_EQ(fast.block.GetNumPoints(), 2);
}

TEST(BlockEdits, FailedDownSampleLeavesFilesUntouched)
{
    wxLogNull quiet;
    TempDir dir;
    EditBlock eb(dir, 1000.0, 10, {5});
    const std::string data = ReadAll(eb.folder + "/" + DATA_FILE);
    {
        CSafeSaveWriteLimit limit(10);
        EXPECT_EQ(eb.block.DownSample(500.0f, nullptr), 15);
    }
    EXPECT_EQ(ReadAll(eb.folder + "/" + DATA_FILE), data);
    // The fixture writes no mark or settings file, so finding either here would mean the failed
    // call had saved part of its result.
    EXPECT_FALSE(wxFileExists(U(eb.folder + "/" + MARK_FILE)));
    EXPECT_FALSE(wxFileExists(U(eb.folder + "/" + BLK_SETTING_FILE)));
    EXPECT_FLOAT_EQ(eb.block.GetSpeed(), 1000.0f);
    EXPECT_EQ(eb.block.GetNumPoints(), 10);
    EXPECT_EQ(eb.MarkRows(), std::vector<int>{5});
}

TEST(BlockEdits, InvertingTwiceRestoresUnitsAndSamples)
{
    TempDir dir;
    EditBlock eb(dir, 10.0, 4);
    // A reference into the block's own settings, so the assignments below change the block and the
    // later checks see what InvertChannel did to it.
    CChannelUnitsSettings& units = eb.block.GetAcqSettings().m_analog_units[1];
    units.m_cal_slope = 2.0;
    units.m_cal_offset = 1.0;
    units.m_scale_min = -3.0;
    units.m_scale_max = 5.0;
    ASSERT_EQ(eb.block.SetCalibrationFunction(units, 0, 1, false), 0);
    const auto ch0 = eb.Channel(0);
    const auto ch1 = eb.Channel(1);

    eb.block.InvertChannel(0, 1, true);
    EXPECT_EQ(units.m_cal_slope, -2.0);
    EXPECT_EQ(units.m_cal_offset, -1.0);
    // Negating a range also swaps its ends: -3 to 5 becomes -5 to 3, which keeps the minimum below
    // the maximum.
    EXPECT_EQ(units.m_scale_min, -5.0);
    EXPECT_EQ(units.m_scale_max, 3.0);
    for (size_t i = 0; i < ch1.size(); ++i)
        EXPECT_FLOAT_EQ(eb.Channel(1)[i], -ch1[i]);
    EXPECT_EQ(eb.Channel(0), ch0);

    eb.block.InvertChannel(0, 1, true);
    EXPECT_EQ(units.m_cal_slope, 2.0);
    EXPECT_EQ(units.m_scale_min, -3.0);
    EXPECT_EQ(units.m_scale_max, 5.0);
    // The samples are floats that have been recalculated twice, so they are compared within a
    // small relative tolerance.
    for (size_t i = 0; i < ch1.size(); ++i)
        EXPECT_NEAR(eb.Channel(1)[i], ch1[i], 1e-5 * (1.0 + std::abs(ch1[i])));

    // Ids and indexes outside the kind's units change nothing.
    const CChannelUnitsSettings copy = units;
    // Index 65 would reach channel 1 again if it were wrapped at 64, and the final comparison of
    // channel 1 would show it.
    eb.block.InvertChannel(0, 64 + 1, true);
    eb.block.InvertChannel(7, 1, true);
    // An index outside the units is reported as 22, and so is index 0 of id 3, whereas id 9
    // returns 0 without changing anything.
    EXPECT_EQ(eb.block.SetCalibrationFunction(copy, 0, -1, true), 22);
    EXPECT_EQ(eb.block.SetCalibrationFunction(copy, 3, 0, true), 22);
    EXPECT_EQ(eb.block.SetCalibrationFunction(copy, 9, 0, true), 0);
    EXPECT_EQ(eb.Channel(1), ch1);
}
