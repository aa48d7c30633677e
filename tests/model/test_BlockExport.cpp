// The three block writers: range cutting, groups of N samples, text and series layouts, number
// form under any locale, MAT content with marks, and failed writes.
#include "ExportFixtures.h"
#include "datamodule/CMatlab.h"
#include "datamodule/MatCheck.h"
#include "support/StreamText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

using exporttest::ExportBlock;
using exporttest::Lines;
using exporttest::Pointers;
using testsupport::TempDir;

namespace {

using testsupport::ReadAll;

float Ramp(int c, int i)
{
    return static_cast<float>((c + 1) * i);
}

struct TextCall
{
    double start = 0.0;
    double duration = -1.0;
    int mode = 0;
    int N = 1;
    bool titles = false;
    bool time = false;
    wxString separator = wxT("\t");
};

std::string Text(ExportBlock& b, std::vector<int> inputs, TextCall& call, int* code = nullptr)
{
    auto display = b.Display(inputs);
    wxMemoryOutputStream out;
    if (call.duration < 0)
        call.duration = 1e9;
    const int c = b.block.WriteTextFile(out, call.separator, Pointers(display), call.start, call.duration, call.mode,
                                        call.N, call.titles, call.time);
    if (code)
        *code = c;
    return testsupport::BytesOf(out);
}

} // namespace

TEST(BlockExport, TextRowsWithTitlesTimesAndSeparator)
{
    ExportBlock b(100.0, 3, [](int c, int i) { return c == 0 ? 1.5f * i : 0.0f - 0.25f * i; });
    TextCall call;
    call.titles = call.time = true;
    call.separator = wxT(", ");
    EXPECT_EQ(Text(b, {0, 1, 5}, call),
              "Time, Left Ventricle, Flow, Missing\n"
              "0.000000, 0.000000, 0.000000, 0.000000\n"
              "0.010000, 1.500000, -0.250000, 0.000000\n"
              "0.020000, 3.000000, -0.500000, 0.000000\n");
    // Without titles and times only the values remain.
    TextCall plain;
    EXPECT_EQ(Text(b, {1}, plain), "0.000000\n-0.250000\n-0.500000\n");
}

// The columns of a file as Python's default csv.reader finds them: one line per row, the fields
// joined by '|'.
static std::string PythonCsvRows(const std::string& path)
{
    std::string out;
    if (!testsupport::RunPython({"-c", "import csv,sys\n[print('|'.join(r)) for r in csv.reader(open(sys.argv[1], newline=''))]", path}, out))
        ADD_FAILURE() << out;
    return out;
}

// A title holding the separator and quotes is one quoted field: with ", " the blank stays out of
// the quoted field, so a reader that follows RFC 4180 (Python's csv module) finds three titles
// over three columns, and the semicolon separator likewise.
TEST(BlockExport, QuotedTitlesReadAsOneColumnByCsvReaders)
{
    ExportBlock b(100.0, 2, [](int c, int i) { return c == 0 ? 1.5f * i : 0.0f - 0.25f * i; });
    b.settings.m_analog_units[0].SetTitle(wxT("LV, \"x\" lead"));
    TextCall call;
    call.titles = call.time = true;
    call.separator = wxT(", ");
    const std::string text = Text(b, {0, 1}, call);
    EXPECT_EQ(Lines(text)[0], "Time,\"LV, \"\"x\"\" lead\", Flow");
    TempDir dir;
    const std::string path = dir.File("export.csv");
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(PythonCsvRows(path), "Time|LV, \"x\" lead| Flow\n"
                                   "0.000000| 0.000000| 0.000000\n"
                                   "0.010000| 1.500000| -0.250000\n");

    b.settings.m_analog_units[0].SetTitle(wxT("LV; left"));
    TextCall semi = call;
    semi.separator = wxT("; ");
    EXPECT_EQ(Lines(Text(b, {1, 0}, semi))[0], "Time; Flow;\"LV; left\"");
    // Blanks alone stay the separator: a title with a blank is quoted after them.
    TextCall blanks = call;
    blanks.separator = wxT("    ");
    EXPECT_EQ(Lines(Text(b, {1, 0}, blanks))[0], "Time    Flow    \"LV; left\"");
}

TEST(BlockExport, RangeIsCutAndConsumed)
{
    ExportBlock b(100.0, 10, Ramp);
    TextCall call;
    call.start = 0.05;
    call.duration = 0.03;
    call.time = true;
    EXPECT_EQ(Text(b, {0}, call), "0.050000\t5.000000\n0.060000\t6.000000\n0.070000\t7.000000\n");
    EXPECT_EQ(call.start, 0.0);
    EXPECT_NEAR(call.duration, 0.0, 1e-12);

    // Past the end only the block's rest is written; the remaining duration carries on.
    TextCall tail;
    tail.start = 0.08;
    tail.duration = 1.0;
    EXPECT_EQ(Lines(Text(b, {0}, tail)).size(), 2u);
    EXPECT_NEAR(tail.duration, 0.98, 1e-12);

    // A range without samples writes nothing, not even titles, and consumes nothing.
    for (double start : {0.1, 5.0}) {
        TextCall none;
        none.start = start;
        none.duration = 1.0;
        none.titles = true;
        EXPECT_EQ(Text(b, {0}, none), "");
        EXPECT_EQ(none.start, start);
        EXPECT_EQ(none.duration, 1.0);
    }
    TextCall noChannels;
    EXPECT_EQ(Text(b, {}, noChannels), "");
}

TEST(BlockExport, GroupsOfNSamples)
{
    // Samples 0 … 9 of channel 0; channel 1 alternates so that max and min differ from the mean.
    ExportBlock b(10.0, 10, [](int c, int i) { return c == 0 ? static_cast<float>(i) : (i % 2 ? 5.0f : -1.0f) * i; });
    struct Case
    {
        int mode;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {0, {"0.000000\t0.000000\t-0.000000", "0.300000\t3.000000\t15.000000", "0.600000\t6.000000\t-6.000000",
             "0.900000\t9.000000\t45.000000"}},
        {1, {"0.000000\t1.000000\t1.000000", "0.300000\t4.000000\t12.000000", "0.600000\t7.000000\t7.000000",
             "0.900000\t9.000000\t45.000000"}},
        {2, {"0.000000\t2.000000\t5.000000", "0.300000\t5.000000\t25.000000", "0.600000\t8.000000\t35.000000",
             "0.900000\t9.000000\t45.000000"}},
        {3, {"0.000000\t0.000000\t-2.000000", "0.300000\t3.000000\t-4.000000", "0.600000\t6.000000\t-8.000000",
             "0.900000\t9.000000\t45.000000"}},
    };
    for (const Case& c : cases) {
        TextCall call;
        call.mode = c.mode;
        call.N = 3;
        call.time = true;
        EXPECT_EQ(Lines(Text(b, {0, 1}, call)), c.rows) << "mode " << c.mode;
    }
    // N below 1 counts as 1.
    TextCall zero;
    zero.N = 0;
    EXPECT_EQ(Lines(Text(b, {0}, zero)).size(), 10u);
}

TEST(BlockExport, NumbersUseAPointAndKeepSmallValuesUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    ExportBlock b(1000.0, 4, [](int c, int i) {
        const float v[4] = {0x1p-30f, 0.05f, -0.000123456f, 12345.678f};
        return c == 0 ? v[i] : 0.1f * i;
    });
    TextCall call;
    call.time = true;
    call.separator = wxT(", ");
    EXPECT_EQ(Text(b, {0}, call),
              "0.000000, 0.000000000931323\n"
              "0.001000, 0.0500000\n"
              "0.002000, -0.000123456\n"
              "0.003000, 12345.677734\n");
}

TEST(BlockExport, ASampleWithoutValueLeavesItsCellEmpty)
{
    // A computed channel divided by zero (wall stress over a zero wall thickness) holds
    // infinities; a group that takes one in has no value either.
    ExportBlock b(100.0, 4, [](int c, int i) {
        const float v[4] = {1.0f, std::numeric_limits<float>::infinity(), std::nanf(""), 2.0f};
        return c == 0 ? v[i] : 0.5f;
    });
    TextCall call;
    call.separator = wxT(", ");
    EXPECT_EQ(Text(b, {0, 1}, call), "1.000000, 0.500000\n, 0.500000\n, 0.500000\n2.000000, 0.500000\n");
    TextCall groups;
    groups.mode = 1;
    groups.N = 2;
    EXPECT_EQ(Text(b, {0}, groups), "\n\n");
}

TEST(BlockExport, SeriesFileLayout)
{
    TempDir dir;
    ExportBlock b(100.0, 3, [](int c, int i) { return c == 0 ? 80.0f + i : 0.5f * i; });
    auto display = b.Display({0, 1});
    double start = 0.0, duration = 1e9;
    const std::string path = dir.File("series 1.dat");
    ASSERT_EQ(b.block.WriteDADISPFile(wxString::FromUTF8(path), Pointers(display), start, duration, 0, 1, false, true),
              0);
    EXPECT_EQ(ReadAll(path), "VERSION \t NEXT \n SERIES \tTime,\tLeft_Ventricle,\tFlow\nFILE_TYPE \t ASCII \n "
                             "STORAGE_MODE \t INTERLACED \n NUM_SERIES \t 3 \n NUM_COLUMNS \t 3 \n NUM_SAMPS \t 3 \n "
                             "RATE \t 100.000000 \n VERT_UNITS \tsec,\tmmHg,\tml/s\nCOMMENT \tExported from "
                             "Plotrella2\nDATA\n"
                             "0.000000\t80.000000\t0.000000\n"
                             "0.010000\t81.000000\t0.500000\n"
                             "0.020000\t82.000000\t1.000000\n");

    // With N = 2 the header describes the rows that follow: two rows at half the rate.
    ExportBlock b5(100.0, 3, Ramp);
    start = 0.0;
    duration = 1e9;
    ASSERT_EQ(b5.block.WriteDADISPFile(wxString::FromUTF8(path), Pointers(display), start, duration, 1, 2, false, true),
              0);
    const std::string grouped = ReadAll(path);
    EXPECT_NE(grouped.find("NUM_SAMPS \t 2 \n RATE \t 50.000000 \n"), std::string::npos);
    EXPECT_NE(grouped.find("DATA\n0.000000\t0.500000\t1.000000\n0.020000\t2.000000\t4.000000\n"), std::string::npos);

    // Nothing in range: the file is created empty.
    start = 10.0;
    ASSERT_EQ(b.block.WriteDADISPFile(wxString::FromUTF8(path), Pointers(display), start, duration, 0, 1, false, true),
              0);
    EXPECT_EQ(ReadAll(path), "");
    EXPECT_EQ(b.block.WriteDADISPFile(wxString::FromUTF8(dir.File("none/x.dat")), Pointers(display), start, duration,
                                      0, 1, false, true),
              15);
}

TEST(BlockExport, FailedWritesGiveCode15)
{
    TempDir dir;
    ExportBlock b(1000.0, 200000, Ramp);
    auto display = b.Display({0, 1});
    {
        wxFileOutputStream full(wxT("/dev/full"));
        ASSERT_TRUE(full.IsOk());
        double start = 0.0, duration = 1e9;
        EXPECT_EQ(b.block.WriteTextFile(full, wxT("\t"), Pointers(display), start, duration, 0, 1, true, true), 15);
    }
    const std::string link = dir.File("full.dat");
    std::filesystem::create_symlink("/dev/full", link);
    double start = 0.0, duration = 1e9;
    EXPECT_EQ(b.block.WriteDADISPFile(wxString::FromUTF8(link), Pointers(display), start, duration, 0, 1, false, true),
              15);
    FILE* mat = std::fopen("/dev/full", "wb");
    int marks = 0;
    start = 0.0;
    EXPECT_EQ(b.block.WriteMatLabFile(mat, Pointers(display), start, duration, 1, marks, 0, 1, false, false), 15);
    std::fclose(mat);
}

TEST(BlockExport, MatMatrixHoldsCompleteGroupsTimesAndMarksInRange)
{
    TempDir dir;
    ExportBlock b(10.0, 20, Ramp);
    // Marks at the first exported sample (kept), inside, and at sample f + c (left out).
    b.block.AddMark(wxT("first"), 5L, -1);
    b.block.AddMark(wxT("inside"), 9L, -1);
    b.block.AddMark(wxT("after"), 15L, -1);
    b.block.AddMark(wxT("before"), 4L, -1);
    auto display = b.Display({0, 1, 5});
    const std::string path = dir.File("blocks.mat");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(CMatlab().WriteHeader(f, 1), 0);
    double start = 0.5, duration = 1.0; // samples 5 … 14
    int marks = 3;
    ASSERT_EQ(b.block.WriteMatLabFile(f, Pointers(display), start, duration, 2, marks, 1, 3, true, true), 0);
    EXPECT_EQ(marks, 5);
    EXPECT_EQ(start, 0.0);
    EXPECT_NEAR(duration, 0.0, 1e-12);
    std::fclose(f);

    const auto vars = matcheck::Load(path);
    ASSERT_EQ(vars.count("b2"), 1u);
    EXPECT_EQ(vars.at("b2").dtype, "float32");
    EXPECT_EQ(vars.at("b2").shape, "3x4"); // floor(10 / 3) rows, time plus three channels
    // Each row's time is its first sample's index over the rate; channel means of 5-7, 8-10,
    // 11-13; zeros for the channel the block lacks.
    EXPECT_EQ(vars.at("b2").rest, "0.5 0.800000011920929 1.100000023841858 6.0 9.0 12.0 12.0 18.0 24.0 0.0 0.0 0.0");
    EXPECT_EQ(vars.at("m003").rest, "time=0.5 value=first");
    EXPECT_EQ(vars.at("m004").rest, "time=0.9 value=inside");
    EXPECT_EQ(vars.count("m005"), 0u);
}

// A long export is written piece by piece: each row's time is its index over the rate across the
// pieces, and every sample lands where the whole matrix would put it.
TEST(BlockExport, LongMatExportEqualsTheWholeMatrix)
{
    TempDir dir;
    const int points = 140000;
    ExportBlock b(1000.0, points, Ramp);
    auto display = b.Display({0, 1, 5});
    const std::string path = dir.File("long.mat");
    FILE* f = std::fopen(path.c_str(), "wb");
    double start = 0.0, duration = 1e9;
    int marks = 0;
    ASSERT_EQ(b.block.WriteMatLabFile(f, Pointers(display), start, duration, 1, marks, 0, 1, false, true), 0);
    std::fclose(f);

    std::vector<float> whole(static_cast<size_t>(points) * 4, 0.0f);
    for (int i = 0; i < points; ++i) {
        whole[static_cast<size_t>(i)] = static_cast<float>(i / 1000.0);
        whole[static_cast<size_t>(points + i)] = Ramp(0, i);
        whole[static_cast<size_t>(2 * points + i)] = Ramp(1, i);
    }
    const std::string reference = dir.File("reference.mat");
    FILE* g = std::fopen(reference.c_str(), "wb");
    ASSERT_EQ(CMatlab().WriteFloatArray(g, wxT("b1"), points, 4, whole.data()), 0);
    std::fclose(g);
    std::ifstream a(path, std::ios::binary), r(reference, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string expected((std::istreambuf_iterator<char>(r)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(written == expected);
}
