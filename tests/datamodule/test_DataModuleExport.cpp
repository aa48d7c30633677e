// Export of the recording over blocks and files, the scope export, and text import into a block.
#include "DataModuleFixture.h"
#include "MatCheck.h"
#include "datamodule/CDataModule.h"
#include "model/BlockFixtures.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

using datamoduletest::LogCapture;
using datamoduletest::ReadAll;
using datamoduletest::U;
using datamoduletest::WriteFile;
using testsupport::TempDir;

namespace {

// A line end at the close of the text adds no empty line: "a\nb\n" gives two lines, so the sizes
// checked below are header plus rows. An empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A data module over blocks of analog inputs 0 and 1; channel c of block b holds
// 1000 b + 10 c + i / 100 at sample i... kept small enough to read back exactly.
struct Recording
{
    // Takes one sample count per block. The order matters: the module's settings are filled first
    // because each block copies them, and the channels exist only after SetupDataChannels. The
    // display channels hold addresses inside `data`, and `channels` holds addresses inside
    // `display`, so a Recording has to stay where it was built; a copy would point into the old
    // object.
    explicit Recording(std::vector<int> points, double rate = 100.0)
    {
        data.m_acquisition_settings = blocktest::MakeSettings({0, 1});
        data.m_acquisition_settings.m_speed = rate;
        data.m_acquisition_settings.m_analog_units[0].SetTitle(wxT("Pressure"));
        data.m_acquisition_settings.m_analog_units[1].SetTitle(wxT("Flow"));
        data.m_display_settings.m_data_separator = 2; // ", "
        for (size_t b = 0; b < points.size(); ++b) {
            CBlock& block = data.m_block_list.emplace_back(static_cast<int>(b));
            block.SetAcqSettings(data.m_acquisition_settings);
            block.SetupDataChannels();
            auto chans = block.GetRecordedChannelVectors();
            for (size_t c = 0; c < chans.size(); ++c)
                for (int i = 0; i < points[b]; ++i)
                    chans[c]->GetSamples().push_back(Value(static_cast<int>(b), static_cast<int>(c), i));
            block.SetNumPoints(points[b]);
        }
        data.UpdateBlockList();
        for (int i : {0, 1})
            display.emplace_back(i, 0, &data.m_acquisition_settings.m_analog_units[static_cast<size_t>(i)], nullptr);
        // The addresses are taken in a second loop, when `display` no longer grows; a later
        // emplace_back could move the elements and leave the pointers dangling.
        for (CDisplayChannel& d : display)
            channels.push_back(&d);
    }

    // Sample 299 of channel 1 in block 1 is 1000 + 100 + 299 = 1399, so an exported number tells
    // where it came from. Whole numbers of this size fit a float exactly. Within a block the
    // channels overlap, since channel 0 holds 100 at sample 100 and channel 1 holds it at sample
    // 0, so the column has to be checked as well.
    static float Value(int b, int c, int i) { return static_cast<float>(1000 * b + 100 * c + i); }

    // A duration of -1 stands for everything up to the end. Path, start and duration are local
    // here, so whatever Export writes back to them is dropped, and only the count reaches the
    // test. That count is of blocks, not files: a range over two blocks in one file gives 2. N is
    // the number of samples that go into one row.
    int Export(const std::string& path, double start, double duration, bool per_block, int* count = nullptr,
               int N = 1)
    {
        wxString p = U(path);
        int n = 0;
        const int code = data.Export(p, n, channels, start, duration, 0, N, true, true, per_block);
        if (count)
            *count = n;
        return code;
    }

    CDataModule data;
    std::vector<CDisplayChannel> display;
    std::vector<CDisplayChannel*> channels;
};

} // namespace

TEST(DataModuleExport, WholeRecordingPerBlockFilesAndSingleBlockRanges)
{
    TempDir dir;
    // At 100 samples per second the blocks last 5 and 3 s. The last row of the second file is its
    // sample 299, at 2.99 s, with 1000 + 299 and 1100 + 299: the time starts again with each
    // block.
    Recording r({500, 300});
    int count = 0;
    ASSERT_EQ(r.Export(dir.File("ExportedData.txt"), 0.0, -1.0, true, &count), 0);
    EXPECT_EQ(count, 2);
    const auto first = Lines(ReadAll(dir.File("ExportedData1.txt")));
    const auto second = Lines(ReadAll(dir.File("ExportedData2.txt")));
    ASSERT_EQ(first.size(), 501u);
    ASSERT_EQ(second.size(), 301u);
    EXPECT_EQ(first[0], "Time, Pressure, Flow");
    EXPECT_EQ(first[500], "4.990000, 499.000000, 599.000000");
    EXPECT_EQ(second[300], "2.990000, 1299.000000, 1399.000000");
    // The number goes in front of the extension, and no file is left under the plain name.
    EXPECT_FALSE(std::filesystem::exists(dir.File("ExportedData.txt")));

    // Inside one block: one file under its own name even with file-per-block; ".xls" uses tabs
    // whatever the preference; an extension in capitals still selects its format.
    ASSERT_EQ(r.Export(dir.File("one.XLS"), 1.0, 0.02, true, &count), 0);
    // 0.02 s at 100 samples per second are two rows, samples 100 and 101: the start of the range
    // is included and its end at 1.02 s is not.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ReadAll(dir.File("one.XLS")), "Time\tPressure\tFlow\n1.000000\t100.000000\t200.000000\n"
                                               "1.010000\t101.000000\t201.000000\n");
    // A series file is numbered all the same.
    ASSERT_EQ(r.Export(dir.File("one.dat"), 1.0, 0.02, true), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("one1.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("one.dat")));
}

TEST(DataModuleExport, NonAsciiTitlesHeadTheTextFileInUtf8)
{
    TempDir dir;
    Recording r({2});
    // The titles change after the blocks took their copies of the settings. The header must still
    // show the new ones, which the display channels reach through their pointers into the module's
    // settings.
    r.data.m_acquisition_settings.m_analog_units[0].SetTitle(wxString::FromUTF8("Druck \xc2\xb5"));
    r.data.m_acquisition_settings.m_analog_units[1].SetTitle(wxString::FromUTF8("\xce\x95\xce\xbb"));
    ASSERT_EQ(r.Export(dir.File("titles.txt"), 0.0, -1.0, false), 0);
    // The whole line is compared, so a byte order mark in front of "Time" would fail the test as
    // well.
    EXPECT_EQ(Lines(ReadAll(dir.File("titles.txt")))[0], "Time, Druck \xc2\xb5, \xce\x95\xce\xbb");
}

// A title holding the separator's first character or a quote is quoted as RFC 4180 asks, with no
// blank between the separator's mark and the quote, so a reader keeps every later column under
// its own title; plain titles stay as they are.
TEST(DataModuleExport, TitlesHoldingTheSeparatorOrAQuoteAreQuoted)
{
    struct Case
    {
        int separator;
        const char* first;
        const char* second;
        const char* header;
    };
    // The headers show the four separators: 0 is four blanks, 1 a tab, 2 a comma and a blank, 3 a
    // semicolon and a blank. Only the first character decides about quoting, so "c,d" stays plain
    // under 3 and "a,b" under 1. Before a quoted title the blank of 2 and 3 is dropped, whereas
    // the four blanks of 0 are kept whole, being the separator itself.
    const Case cases[] = {
        {2, "Lead II, raw", "Flow", "Time,\"Lead II, raw\", Flow"},
        {2, "Say \"hi\"", "Flow", "Time,\"Say \"\"hi\"\"\", Flow"},
        {2, "Pressure", "Flow", "Time, Pressure, Flow"},
        {3, "a;b", "c,d", "Time;\"a;b\"; c,d"},
        {1, "a,b", "c\td", "Time\ta,b\t\"c\td\""},
        {0, "Raw Ch 1", "Flow", "Time    \"Raw Ch 1\"    Flow"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Recording r({50});
        // Set after construction, because the constructor of Recording puts separator 2 in place.
        r.data.m_display_settings.m_data_separator = c.separator;
        r.data.m_acquisition_settings.m_analog_units[0].SetTitle(wxString::FromUTF8(c.first));
        r.data.m_acquisition_settings.m_analog_units[1].SetTitle(wxString::FromUTF8(c.second));
        ASSERT_EQ(r.Export(dir.File("quoted.txt"), 0.0, -1.0, false), 0);
        const std::vector<std::string> lines = Lines(ReadAll(dir.File("quoted.txt")));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.header) << c.first << " / " << c.second;
        EXPECT_EQ(lines[1].substr(0, 1), "0") << "the rows follow unchanged";
    }
}

TEST(DataModuleExport, RangeAcrossTwoBlocksInOneTextFileAndOneMatFile)
{
    // With a decimal comma in the locale, number formatting that follows the locale would write
    // "3,000000" and break the columns. If the locale could not be set the test would prove
    // nothing, hence the assertion.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    TempDir dir;
    Recording r({500, 500});
    // The range begins at 3 s and runs for 5 s: samples 300 to 499 of the first block take 2 s,
    // and samples 0 to 299 of the second take the other 3 s. The marks sit on both edges: 300 in
    // the first block is just inside and 299 just outside, while in the second 299 is inside and
    // 300 is the first sample after the end.
    r.data.m_block_list.front().AddMark(wxT("at f"), 300L, -1);
    r.data.m_block_list.front().AddMark(wxT("before"), 299L, -1);
    r.data.m_block_list.back().AddMark(wxT("at f + c"), 300L, -1);
    r.data.m_block_list.back().AddMark(wxT("inside"), 299L, -1);
    int count = 0;
    ASSERT_EQ(r.Export(dir.File("range.txt"), 3.0, 5.0, false, &count), 0);
    EXPECT_EQ(count, 2);
    const auto lines = Lines(ReadAll(dir.File("range.txt")));
    // Each block brings its own header line, so the second one stands at index 201 and the rows
    // after it count time from 0 again.
    ASSERT_EQ(lines.size(), 1u + 200u + 1u + 300u);
    EXPECT_EQ(lines[1], "3.000000, 300.000000, 400.000000");
    EXPECT_EQ(lines[200], "4.990000, 499.000000, 599.000000");
    EXPECT_EQ(lines[201], "Time, Pressure, Flow");
    EXPECT_EQ(lines[202], "0.000000, 1000.000000, 1100.000000");
    EXPECT_EQ(lines[501], "2.990000, 1299.000000, 1399.000000");

    // The name has a blank and a letter outside ASCII, so the path has to survive its conversion
    // on the way to the file.
    const std::string mat = dir.File("ränge 1.mat");
    ASSERT_EQ(r.Export(mat, 3.0, 5.0, false), 0);
    const auto vars = matcheck::Load(mat);
    EXPECT_EQ(vars.at("n").rest, "2.0");
    EXPECT_EQ(vars.at("b1").dtype, "float32");
    // 200 rows by three columns: the time and the two channels, in single precision.
    EXPECT_EQ(vars.at("b1").shape, "200x3");
    EXPECT_EQ(vars.at("b2").shape, "300x3");
    EXPECT_EQ(vars.at("b1").rest.substr(0, 4), "3.0 ");
    EXPECT_EQ(vars.at("b2").rest.substr(0, 4), "0.0 ");
    // Marks numbered over the whole file: the one at the first exported sample, then block 2's.
    EXPECT_EQ(vars.at("m000").rest, "time=3.0 value=at f");
    // A mark's time counts from the start of its own block, 299 / 100 = 2.99, although its number
    // runs on over the blocks.
    EXPECT_EQ(vars.at("m001").rest, "time=2.99 value=inside");
    EXPECT_EQ(vars.count("m002"), 0u);
}

TEST(DataModuleExport, MatTimeColumnIsTheSampleIndexOverTheRate)
{
    // A minute at 500 samples per second: every row's time is i / 500 in single precision, the
    // last one too (a running sum in single precision ended about 10 ms early).
    TempDir dir;
    Recording r({30000}, 500.0);
    const std::string mat = dir.File("minute.mat");
    ASSERT_EQ(r.Export(mat, 0.0, -1.0, false), 0);
    const auto vars = matcheck::Load(mat);
    ASSERT_EQ(vars.at("b1").shape, "30000x3");
    // The values are listed column after column, so the first 30000 numbers are the time column.
    std::istringstream values(vars.at("b1").rest);
    for (int i = 0; i < 30000; ++i) {
        double t = -1.0;
        ASSERT_TRUE(values >> t) << i;
        // The expected time goes through float and back to double because the file holds single
        // precision: 1 / 500 as a float is not the double 0.002, and the comparison is exact.
        ASSERT_EQ(t, static_cast<double>(static_cast<float>(i / 500.0))) << "row " << i;
    }

    // Groups of N rows take the time of their first sample.
    ASSERT_EQ(r.Export(mat, 10.0, 20.0, false, nullptr, 7), 0);
    const auto grouped = matcheck::Load(mat);
    std::istringstream times(grouped.at("b1").rest);
    double t0 = -1.0, t1 = -1.0;
    ASSERT_TRUE(times >> t0 >> t1);
    // 10 s at 500 per second is sample 5000, and with N = 7 the second row begins at sample 5007,
    // that is at 10.014 s.
    EXPECT_EQ(t0, static_cast<double>(static_cast<float>(5000 / 500.0)));
    EXPECT_EQ(t1, static_cast<double>(static_cast<float>(5007 / 500.0)));
}

TEST(DataModuleExport, NothingToExportUnknownKindsAndFailedWrites)
{
    TempDir dir;
    // A recording without blocks and one whose only block has no samples are both no error: the
    // result is 0 and no file is made.
    Recording none({});
    EXPECT_EQ(none.Export(dir.File("x.txt"), 0.0, -1.0, false), 0);
    Recording empty({0});
    EXPECT_EQ(empty.Export(dir.File("x.txt"), 0.0, -1.0, false), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.txt")));

    Recording r({200, 200000}, 1000.0);
    // A kind of file that is not known is refused with 15 before anything is created under that
    // name.
    EXPECT_EQ(r.Export(dir.File("sheet.xlsx"), 0.0, -1.0, false), 15);
    EXPECT_FALSE(std::filesystem::exists(dir.File("sheet.xlsx")));
    EXPECT_EQ(r.Export(dir.File("no/such/folder/x.txt"), 0.0, -1.0, false), 15);

    // The second per-block file sits on a full disk: 15, the first file stays whole.
    std::filesystem::create_symlink("/dev/full", dir.File("full2.txt"));
    // /dev/full can be opened, but writing to it fails for lack of space, so the error shows only
    // when data is written or flushed. The link bears the numbered name because the export makes
    // full1.txt and full2.txt.
    EXPECT_EQ(r.Export(dir.File("full.txt"), 0.0, -1.0, true), 15);
    // The header and the 200 rows of the first block: the failure of the second file must not
    // touch the one already finished.
    EXPECT_EQ(Lines(ReadAll(dir.File("full1.txt"))).size(), 201u);
    std::filesystem::create_symlink("/dev/full", dir.File("full.mat"));
    EXPECT_EQ(r.Export(dir.File("full.mat"), 0.0, -1.0, false), 15);
}

TEST(DataModuleExport, ScopeExportOfSelectedSweeps)
{
    TempDir dir;
    Recording r({100, 100, 100});
    wxString path = U(dir.File("sweeps.mat"));
    int exported = 0;
    double start = 0.5, duration = 0.1;
    // The list has one flag per block, here the first and the third. The window from 0.5 s for 0.1
    // s is samples 50 to 59, hence 10 rows. The variables are numbered by what was exported, so
    // the third block becomes b2 and begins with 2000 + 50.
    ASSERT_EQ(r.data.ExportScopeData(path, exported, r.channels, start, duration, {1, 0, 1}, 0, 1, true, true, false),
              0);
    EXPECT_EQ(exported, 2);
    EXPECT_EQ(start, 0.5);
    const auto vars = matcheck::Load(dir.File("sweeps.mat"));
    EXPECT_EQ(vars.at("n").rest, "2.0");
    EXPECT_EQ(vars.at("b1").shape, "10x3");
    EXPECT_EQ(vars.at("b2").shape, "10x3");
    // Each sweep over the same window from its own start: block 3's samples 50 … 59 in b2.
    EXPECT_NE(vars.at("b2").rest.find(" 2050.0 "), std::string::npos);

    // The list is now shorter than the recording, and the block without a flag is left out. The
    // single sweep still gets a number in its file name, counted over the exported sweeps: block 2
    // goes to sweep1.txt. Header and time column are switched off, so the first line is already
    // sample 50 with 1050 and 1150.
    path = U(dir.File("sweep.txt"));
    ASSERT_EQ(r.data.ExportScopeData(path, exported, r.channels, start, duration, {0, 1}, 0, 1, false, false, false),
              0);
    EXPECT_EQ(exported, 1);
    EXPECT_EQ(Lines(ReadAll(dir.File("sweep1.txt"))).front(), "1050.000000, 1150.000000");
}

// ---- Import

namespace {

// Imports a text through a module of its own and gives back the samples. A test sets slope and
// offset before calling Import, because Import copies them into the settings the new block is made
// with.
struct Importer
{
    // Initialize comes first since an import also writes a block folder, below the work folder
    // that Initialize creates.
    Importer() { EXPECT_EQ(data.Initialize(U(dir.File("user"))), 0); }

    // Imports `text` with the given record fields; the settings enable analog inputs 0 … n - 1.
    int Import(const std::string& text, CTextImportParameters p, int block_channels = -1)
    {
        const std::string path = dir.File("in put.csv");
        WriteFile(path, text);
        p.m_file_name = U(path);
        // By default the block has as many channels as the record reads; a test passes a smaller
        // number to see what becomes of the surplus columns.
        const int n = block_channels < 0 ? p.m_num_channels : block_channels;
        std::vector<int> used;
        for (int i = 0; i < n; ++i)
            used.push_back(i);
        CAcquisitionSettings s = blocktest::MakeSettings({});
        for (int i : used)
            s.m_analog_ch_used.set(static_cast<size_t>(i));
        s.m_speed = p.m_speed;
        // The calibration goes to analog input 0 only, so checks with a slope or an offset have to
        // look at channel 0.
        s.m_analog_units[0].m_cal_slope = slope;
        s.m_analog_units[0].m_cal_offset = offset;
        // ImportFile gets only the record, so the channels, speed and calibration of the new block
        // have to be in the module before the call.
        data.m_acquisition_settings = s;
        data.SetStatusUpdateControls(&progress);
        return data.ImportFile(p);
    }

    // The samples of channel c of the last block.
    std::vector<float> Channel(size_t c)
    {
        // Needs at least one block in the list. A channel that the block does not have gives an
        // empty vector, the same as a channel without samples. The samples are cut to the block's
        // number of points, as the vector may hold more.
        auto chans = data.m_block_list.back().GetRecordedChannelVectors();
        if (c >= chans.size())
            return {};
        const auto& s = chans[c]->GetSamples();
        return std::vector<float>(s.begin(), s.begin() + data.m_block_list.back().GetNumPoints());
    }

    // Rows and columns count from 0, so start row 1 passes over one heading line and start column
    // 1 over a time column. `file_speed` is the rate of the rows in the text, `speed` the rate the
    // block is to have.
    static CTextImportParameters Record(float file_speed, float speed, int channels, int start_row, int start_column,
                                        const char* delimiters, char decimal = '.')
    {
        CTextImportParameters p;
        p.m_file_speed = file_speed;
        p.m_speed = speed;
        p.m_num_channels = channels;
        p.m_start_row = start_row;
        p.m_start_column = start_column;
        p.m_delimiters = wxString::FromUTF8(delimiters);
        p.m_decimal_point = decimal;
        return p;
    }

    // Declared before `data` and so destroyed after it: the module saves its files when it is
    // destroyed, and the folder must still be there then.
    TempDir dir;
    CDataModule data;
    testsupport::RecordingProgress progress;
    double slope = 1.0;
    double offset = 0.0;
};

} // namespace

TEST(DataModuleImport, ResamplesBetweenFileAndBlockSpeeds)
{
    // Sample j takes row floor(j * file speed / block speed). From 300 to 500 the rows are 0, 0,
    // 1, 1, 2, 3, 3, 4, 4, which gives 1 1 2 2 3 4 4 5 5; sample 9 would need row 5, which is past
    // the end. From 2000 to 1000 every other row is passed over.
    const struct
    {
        float file_speed;
        float speed;
        std::vector<float> samples;
    } cases[] = {
        {100, 100, {1, 2, 3, 4, 5}},
        {1000, 2000, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
        {2000, 1000, {1, 3, 5}},
        {300, 500, {1, 1, 2, 2, 3, 4, 4, 5, 5}},
    };
    for (const auto& c : cases) {
        Importer im;
        ASSERT_EQ(im.Import("t\n1\n2\n3\n4\n5\n", Importer::Record(c.file_speed, c.speed, 1, 1, 0, ",")), 0);
        EXPECT_EQ(im.Channel(0), c.samples) << c.file_speed << " -> " << c.speed;
    }
}

TEST(DataModuleImport, EachSampleHoldsTheLastRowAtOrBeforeItsTime)
{
    // A ramp whose row k holds k, read at the block speed T from a file at F: sample j, at time
    // j / T, holds the last row at or before it, k = floor(j F / T), until the rows run out. Long
    // files cross the pieces the text is parsed in; speeds whose product is large must not drift.
    const struct
    {
        // The speeds are whole numbers here so that the expected row can be worked out in exact
        // 64-bit arithmetic; a rounded quotient could be one row off where a sample falls exactly
        // on a row.
        int file_speed;
        int speed;
        std::int64_t rows;
    } cases[] = {{360, 500, 400000}, {1023, 2000, 150000}, {3001, 5000, 90000}, {7, 10, 50}};
    for (const auto& c : cases) {
        std::string text;
        for (std::int64_t k = 0; k < c.rows; ++k)
            text += std::to_string(k) + "\n";
        Importer im;
        ASSERT_EQ(im.Import(text, Importer::Record(static_cast<float>(c.file_speed), static_cast<float>(c.speed), 1, 0, 0, ",")), 0);
        const std::vector<float> samples = im.Channel(0);
        // Samples j with j F < rows T.
        const std::int64_t expected = (c.rows * c.speed + c.file_speed - 1) / c.file_speed;
        // The count is rows * T / F rounded up. For 50 rows from 7 to 10 it is 506 / 7 = 72:
        // sample 71 falls on row 49, the last one, and sample 72 would need row 50.
        ASSERT_EQ(static_cast<std::int64_t>(samples.size()), expected) << c.file_speed << " -> " << c.speed;
        // Differences are counted and only the first is kept, so a shift in a long file gives one
        // message instead of hundreds of thousands.
        std::int64_t wrong = 0, first_wrong = -1;
        for (std::int64_t j = 0; j < expected; ++j)
            if (samples[static_cast<size_t>(j)] != static_cast<float>(j * c.file_speed / c.speed) && wrong++ == 0)
                first_wrong = j;
        EXPECT_EQ(wrong, 0) << c.file_speed << " -> " << c.speed << ", first at sample " << first_wrong;
    }

    // A 7 Hz sine of 10 s at 360/s read at 500/s: each sample lies within one file period's change
    // (2 pi 7 / 360) of the sine at its own time.
    std::string text;
    for (int k = 0; k < 3600; ++k)
        text += std::to_string(std::sin(2.0 * M_PI * 7.0 * k / 360.0)) + "\n";
    Importer im;
    ASSERT_EQ(im.Import(text, Importer::Record(360, 500, 1, 0, 0, ",")), 0);
    const std::vector<float> samples = im.Channel(0);
    // 3600 rows at 360 per second are 10 s, which makes 5000 samples at 500 per second.
    ASSERT_EQ(samples.size(), 5000u);
    double worst = 0.0;
    for (size_t j = 0; j < samples.size(); ++j)
        worst = std::max(worst, std::abs(samples[j] - std::sin(2.0 * M_PI * 7.0 * static_cast<double>(j) / 500.0)));
    // A held row is at most 1 / 360 s old, and the sine changes by at most 2 pi 7 per second,
    // about 0.122 in that time. The small addition covers the six decimals written to the text and
    // single precision.
    EXPECT_LE(worst, 2.0 * M_PI * 7.0 / 360.0 + 1e-5);
}

TEST(DataModuleImport, TokensColumnsRowsAndDecimalMarks)
{
    // Some rules the cases fix: an empty field between commas reads as 0, but a run of blanks is
    // one separator and blanks at the start of a row give no field. A character that is both
    // separator and decimal mark separates, so "3,25" becomes 3 and 25. Text after a number is
    // dropped, as 12x gives 12. With no delimiter the whole row is one field, so start column 1
    // finds nothing. A start row past the end gives a block without samples and still returns 0.
    const struct
    {
        const char* text;
        CTextImportParameters record;
        // -1 enables as many channels as the record reads; the case with 2 has three columns in
        // the text, and the third is left out.
        int block_channels;
        std::vector<std::vector<float>> channels;
    } cases[] = {
        {"1,,3\n", Importer::Record(100, 100, 3, 0, 0, ",;"), -1, {{1}, {0}, {3}}},
        {"  1   2\r\n3\t4", Importer::Record(100, 100, 2, 0, 0, " \t"), -1, {{1, 3}, {2, 4}}},
        {"0.0;5;6\n0.1;7;8\n", Importer::Record(100, 100, 2, 0, 1, ";"), -1, {{5, 7}, {6, 8}}},
        {"3,25\n", Importer::Record(100, 100, 1, 0, 0, ";", ','), -1, {{3.25f}}},
        {"3,25\n", Importer::Record(100, 100, 1, 0, 0, ";"), -1, {{3}}},
        {"3,25\n", Importer::Record(100, 100, 2, 0, 0, ",", ','), -1, {{3}, {25}}},
        {"abc,12x,-4e1\n", Importer::Record(100, 100, 3, 0, 0, ","), -1, {{0}, {12}, {-40}}},
        {"1,2\n3\n4,5\n", Importer::Record(100, 100, 2, 0, 0, ","), -1, {{1, 3}, {2, 5}}},
        {"1,2,3\n4,5,6\n", Importer::Record(100, 100, 3, 0, 0, ","), 2, {{1, 4}, {2, 5}}},
        {"1\n2\n", Importer::Record(100, 100, 1, 7, 0, ","), -1, {{}}},
        {"", Importer::Record(100, 100, 1, 0, 0, ","), -1, {{}}},
        {"1 2 3\n", Importer::Record(100, 100, 1, 0, 1, ""), -1, {{}}},
    };
    for (const auto& c : cases) {
        Importer im;
        ASSERT_EQ(im.Import(c.text, c.record, c.block_channels), 0) << c.text;
        for (size_t ch = 0; ch < c.channels.size(); ++ch)
            EXPECT_EQ(im.Channel(ch), c.channels[ch]) << '"' << c.text << "\" channel " << ch;
    }
}

// Every field that is not one number a sample holds as written, and every value the channel's
// calibration takes beyond what a sample holds, is counted and the first named with its row in the
// file; the others are read as written.
TEST(DataModuleImport, FieldsNotReadAsWrittenAreCountedAndNamed)
{
    // Fields such as "0x10", "nan" and "1e39" read as 0 and are counted, while the blank line
    // gives neither a sample nor a count. The slope of 1e30 turns 1e10 into 1e40, more than a
    // float holds, so the sample becomes infinite and is counted as well. Signs, exponents, blanks
    // around a number and a bare ".5" are accepted, and 1e-50 becomes 0 without a message.
    const struct
    {
        const char* text;
        CTextImportParameters record;
        double slope;
        std::vector<float> samples;
        const char* message; // after "in put.csv: "; empty: none
    } cases[] = {
        {"t\n1\n12,5\n3\n", Importer::Record(100, 100, 1, 1, 0, ";"), 1.0, {1, 12, 3},
         "1 value is no number as written: \"12,5\" in row 3 was read as 12."},
        {"0x10\nnan\n1e309\n-inf\n1e39\n\n2\n", Importer::Record(100, 100, 1, 0, 0, ";"), 1.0, {0, 0, 0, 0, 0, 2},
         "5 values are no numbers as written; the first, \"0x10\" in row 1, was read as 0."},
        {"1,5\n2.5\n", Importer::Record(100, 100, 1, 0, 0, ";", ','), 1.0, {1.5f, 2},
         "1 value is no number as written: \"2.5\" in row 2 was read as 2."},
        {"x;1;2\ny;;3\n", Importer::Record(100, 100, 2, 0, 1, ";"), 1.0, {1, 0},
         "1 value is no number as written: \"\" in row 2 was read as 0."},
        {"1\n-1e10\n1e10\n", Importer::Record(100, 100, 1, 0, 0, ";"), 1e30, {1e30f, -INFINITY, INFINITY},
         "2 values are no numbers as written; the first, \"-1e+10\" in row 2, was read as -inf."},
        {"time\n 1 \n2.5e0\n-3E2\n+4\n.5\n1e-50\n", Importer::Record(100, 100, 1, 1, 0, ";"), 1.0,
         {1, 2.5f, -300, 4, 0.5f, 0}, ""},
    };
    for (const auto& c : cases) {
        Importer im;
        im.slope = c.slope;
        LogCapture log;
        ASSERT_EQ(im.Import(c.text, c.record), 0) << c.text;
        EXPECT_EQ(im.Channel(0), c.samples) << c.text;
        // An empty message means that the log has to stay empty, so a needless warning fails the
        // case too.
        if (*c.message)
            EXPECT_NE(log.All().find(std::string(": in put.csv: ") + c.message + "\n"), std::string::npos)
                << log.All();
        else
            EXPECT_EQ(log.All(), "") << c.text;
    }

    // Rows in pieces read apart are counted in the file's rows.
    std::string text = "ms;mV\n";
    // The heading is row 1 and k = 0 is row 2, so k = 250000 is row 250002. The second bad field,
    // at k = 270000, only raises the count to 2.
    for (int k = 0; k < 300000; ++k)
        text += k == 250000 ? "0;1e400\n" : k == 270000 ? "0;abc\n" : "0;1.000000\n";
    Importer im;
    LogCapture log;
    ASSERT_EQ(im.Import(text, Importer::Record(1000, 1000, 1, 1, 1, ";")), 0);
    EXPECT_EQ(im.Channel(0).size(), 300000u);
    EXPECT_NE(log.All().find(": in put.csv: 2 values are no numbers as written; the first, \"1e400\" in row 250002, "
                             "was read as 0.\n"),
              std::string::npos)
        << log.All();
}

TEST(DataModuleImport, BlockFolderHoldsRawSamplesAndReadsBackCalibrated)
{
    Importer im;
    // A raw 1.5 becomes 1.5 * 2 + 1 = 4 and -0.25 becomes 0.5, so raw and calibrated values cannot
    // be mistaken for each other.
    im.slope = 2.0;
    im.offset = 1.0;
    // Three blocks stand in the list already, so the import has to take index 3 and the folder
    // blk3.
    for (int b = 0; b < 3; ++b)
        im.data.m_block_list.emplace_back(b);
    std::string text = "time,value\n";
    for (int i = 0; i < 2500; ++i)
        text += "0," + std::to_string(i % 2 ? 1.5 : -0.25) + "\n";
    ASSERT_EQ(im.Import(text, Importer::Record(100, 100, 1, 1, 1, ",")), 0);
    ASSERT_EQ(im.data.m_block_list.size(), 4u);
    EXPECT_EQ(im.data.m_block_list.back().GetBlkIndex(), 3);
    EXPECT_EQ(im.Channel(0)[0], 0.5f);
    EXPECT_EQ(im.Channel(0)[1], 4.0f);

    const std::string folder = im.dir.File("user/cur_file/blk3");
    const auto data = Lines(ReadAll(folder + "/data.txt"));
    ASSERT_GE(data.size(), 2500u);
    // Counted from the end, because other lines may come before the samples: the last 2500 lines
    // are the samples, and size - 2499 is the second of them. The file holds the raw 1.5 and not
    // the calibrated 4.
    EXPECT_EQ(data[data.size() - 2499], "1.5000000000000000\t");
    EXPECT_EQ(data.back(), "1.5000000000000000\t");
    EXPECT_EQ(Lines(ReadAll(folder + "/marks.txt")).size(), 1u);
    EXPECT_NE(ReadAll(folder + "/blk_setting.txt").find("NUM_CH_POINTS"), std::string::npos);

    // A new block with the same settings reads the folder back. Calibration is applied once, on
    // reading; if the folder held calibrated values, sample 1 would come out as 4 * 2 + 1 = 9.
    CBlock again(3);
    again.SetAcqSettings(im.data.m_block_list.back().GetAcqSettings());
    again.SetupDataChannels();
    ASSERT_EQ(again.ReadDataFromFolder(nullptr, U(folder), -1), 0);
    ASSERT_EQ(again.GetNumPoints(), 2500);
    EXPECT_EQ(again.GetRecordedChannelVectors()[0]->GetData(1), 4.0f);
    EXPECT_EQ(again.GetRecordedChannelVectors()[0]->GetData(0), 0.5f);

    // 2500 rows pass the thousand mark twice, which with the closing text makes at least three
    // messages.
    const auto& status = im.progress.statusTexts;
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status[0], "Reading File: Line# 1001");
    EXPECT_EQ(status.back(), "Done Reading File");
    EXPECT_EQ(im.progress.gaugeValues.back(), 100);
}

TEST(DataModuleImport, RefusesUnreadableFilesAndSpeedsBelowOneBeforeAppending)
{
    Importer im;
    CTextImportParameters p = Importer::Record(100, 100, 1, 0, 0, ",");
    p.m_file_name = U(im.dir.File("missing.txt"));
    EXPECT_EQ(im.data.ImportFile(p), 16);
    EXPECT_TRUE(im.data.m_block_list.empty());
    // One speed too low is enough, whether it is that of the file or of the block. The refusal has
    // to come before a block is appended, so the list is still empty and, as checked below, no
    // folder was made.
    for (auto speeds : {std::pair{0.5f, 100.0f}, std::pair{100.0f, 0.0f}, std::pair{-3.0f, -3.0f}}) {
        EXPECT_EQ(im.Import("1\n2\n", Importer::Record(speeds.first, speeds.second, 1, 0, 0, ",")), 34);
        EXPECT_TRUE(im.data.m_block_list.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(im.dir.File("user/cur_file/blk0")));
    // Large speeds whose product passes 32 bits still end.
    EXPECT_EQ(im.Import("1\n2\n", Importer::Record(999983, 1000000, 1, 0, 0, ",")), 0);
}

TEST(DataModuleImport, CsvImportedAndExportedBackKeepsItsValues)
{
    Importer im;
    const std::string csv = "0.000000, 1.250000, -3.500000\n0.010000, 2.000000, 0.125000\n0.020000, 7.750000, 9.000000\n";
    // Start column 1 passes over the time column, so the times in the exported text are worked out
    // anew from the sample index: 2 / 100 gives 0.020000. The separator is a bare comma here, and
    // the blank after it does not disturb the numbers.
    ASSERT_EQ(im.Import(csv, Importer::Record(100, 100, 2, 0, 1, ",")), 0);
    im.data.m_display_settings.m_data_separator = 2;
    std::vector<CDisplayChannel> display;
    for (int i : {0, 1})
        display.emplace_back(i, 0, &im.data.m_acquisition_settings.m_analog_units[static_cast<size_t>(i)], nullptr);
    // Taken once both display channels are in place, since growth of the vector could move them.
    std::vector<CDisplayChannel*> channels{&display[0], &display[1]};
    wxString out = U(im.dir.File("back.txt"));
    int count = 0;
    // From the start to the end. In the call below the header is switched off, as the text had
    // none, and the time column stays on; only then can the output equal the input byte for byte.
    double start = 0.0, duration = -1.0;
    ASSERT_EQ(im.data.Export(out, count, channels, start, duration, 0, 1, false, true, false), 0);
    EXPECT_EQ(ReadAll(im.dir.File("back.txt")), csv);
}
