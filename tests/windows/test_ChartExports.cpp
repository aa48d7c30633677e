// The XY and spectrum windows' export files and the marker table, from plain values.
#include "windows/ChartExports.h"

#include <gtest/gtest.h>

#include "common/WorkingFile.h"
#include "datamodule/MatCheck.h"
#include "support/TestSupport.h"

using chartexport::Series;
using testsupport::ReadAll;
using testsupport::U;

namespace {

// Two columns of two samples. The values are exact in a float, so six decimals in the text files
// and the numbers read back from a MAT file can be compared literally.
std::vector<Series> LoopColumns()
{
    return {{wxT("Left Vent"), wxT("mmHg"), {1.5f, 2.25f}}, {wxT("Volume"), wxT("uL"), {10.0f, 12.0f}}};
}

// The DADiSP header for LoopColumns at a rate of 1000: the space in "Left Vent" has become an
// underscore, and NUM_SAMPS 2 is the number of values in a column, not the total of four.
const char* const kXYDadispHeader = "VERSION \t NEXT \n SERIES \tLeft_Vent,\tVolume\nFILE_TYPE \t ASCII \n "
                                    "STORAGE_MODE \t INTERLACED \n NUM_SERIES \t 2 \n NUM_COLUMNS \t 2 \n "
                                    "NUM_SAMPS \t 2 \n RATE \t 1000.000000 \n VERT_UNITS \tmmHg,\tuL\n"
                                    "COMMENT \tExported from Plotrella2\nDATA\n";

} // namespace

TEST(XYExport, TextAndDadispOfTwoAndThreeColumns)
{
    std::vector<Series> columns = LoopColumns();
    // With two columns a separator also follows the last cell of each line, the heading included.
    EXPECT_EQ(chartexport::XYText(columns, "\t"), "Left Vent\tVolume\t\n1.500000\t10.000000\t\n2.250000\t12.000000\t\n");
    EXPECT_EQ(chartexport::XYDadisp(columns, 1000), std::string(kXYDadispHeader) +
                                                        "1.500000\t10.000000\t\n2.250000\t12.000000\t\n");

    // A third column changes the line ending: the text lines now stop after the last cell with no
    // separator behind it, and the DADiSP data line does the same. The header's series count,
    // column count and unit list must grow along with it.
    columns.push_back({wxT("ECG"), wxT("mV"), {0.5f, 0.75f}});
    EXPECT_EQ(chartexport::XYText(columns, ", "),
              "Left Vent, Volume, ECG\n1.500000, 10.000000, 0.500000\n2.250000, 12.000000, 0.750000\n");
    const std::string dadisp = chartexport::XYDadisp(columns, 1000);
    EXPECT_NE(dadisp.find(" SERIES \tLeft_Vent,\tVolume,\tECG\n"), std::string::npos);
    EXPECT_NE(dadisp.find(" NUM_SERIES \t 3 \n NUM_COLUMNS \t 3 \n"), std::string::npos);
    EXPECT_NE(dadisp.find(" VERT_UNITS \tmmHg,\tuL,\tmV\n"), std::string::npos);
    EXPECT_NE(dadisp.find("DATA\n1.500000\t10.000000\t0.500000\n"), std::string::npos);
}

TEST(XYExport, EmptySpanWritesHeadersOnly)
{
    // The columns keep their titles and units and lose only their samples, so the headings can
    // still be written in full.
    std::vector<Series> columns = LoopColumns();
    for (Series& s : columns)
        s.values.clear();
    EXPECT_EQ(chartexport::XYText(columns, "\t"), "Left Vent\tVolume\t\n");
    const std::string dadisp = chartexport::XYDadisp(columns, 1000);
    EXPECT_NE(dadisp.find("NUM_SAMPS \t 0 \n"), std::string::npos);
    EXPECT_EQ(dadisp.substr(dadisp.size() - 5), "DATA\n");

    testsupport::TempDir dir;
    // An empty span is a successful export, not an error: the MAT file is written and holds both
    // variables with no rows and one column.
    ASSERT_EQ(chartexport::ExportXY(U(dir.File("empty.mat")), "\t", columns, 1000), 0);
    auto vars = matcheck::Load(dir.File("empty.mat"));
    // The space of the title shows up as %20 in the variable's name, unlike the underscore of the
    // DADiSP header.
    EXPECT_EQ(vars["Left%20Vent"].shape, "0x1");
    EXPECT_EQ(vars["Volume"].shape, "0x1");
}

TEST(XYExport, TitlesReachTextWholeAndDadispWithUnderscores)
{
    // The first title holds a comma, a space, a tab and a letter outside ASCII; the second column
    // has neither title nor unit.
    std::vector<Series> columns = {{U("Druck, li\tnks ä"), wxT("mm Hg"), {1}}, {wxString(), wxString(), {2}}};
    // The empty title still takes its cell, which is why two tabs follow the first title. The tab
    // inside that title is written as it is.
    EXPECT_EQ(chartexport::XYText(columns, "\t"), "Druck, li\tnks ä\t\t\n1.000000\t2.000000\t\n");
    const std::string dadisp = chartexport::XYDadisp(columns, 1000);
    // Only the spaces turn into underscores; the comma, the tab and the umlaut stay. The unit "mm
    // Hg" is treated the same way.
    EXPECT_NE(dadisp.find("SERIES \tDruck,_li\tnks_ä,\t\n"), std::string::npos);
    EXPECT_NE(dadisp.find("VERT_UNITS \tmm_Hg,\t\n"), std::string::npos);
}

TEST(XYExport, ExtensionChoosesTheFormat)
{
    testsupport::TempDir dir;
    const std::vector<Series> columns = LoopColumns();
    // The .xls files are expected with tabs although the call below passes four spaces as the
    // separator; only the .txt files use the separator passed in.
    const std::string tab_text = "Left Vent\tVolume\t\n1.500000\t10.000000\t\n2.250000\t12.000000\t\n";
    struct Case
    {
        const char* name;
        int code;
        std::string bytes; // empty: not checked here
    };
    // Upper and lower case choose the same format. The whole extension has to match: .xlsx and
    // .data are refused with 15 although they begin like .xls and .dat.
    const Case cases[] = {
        {"a.txt", 0, "Left Vent    Volume    \n1.500000    10.000000    \n2.250000    12.000000    \n"},
        {"b.TXT", 0, "Left Vent    Volume    \n1.500000    10.000000    \n2.250000    12.000000    \n"},
        {"c.xls", 0, tab_text},
        {"d.XLS", 0, tab_text},
        {"e.dat", 0, std::string(kXYDadispHeader) + "1.500000\t10.000000\t\n2.250000\t12.000000\t\n"},
        {"f.csv", 15, ""},
        {"g.xlsx", 15, ""},
        {"h.data", 15, ""},
        {"noext", 15, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        EXPECT_EQ(chartexport::ExportXY(U(path), "    ", columns, 1000), c.code);
        if (c.code == 0)
            EXPECT_EQ(ReadAll(path), c.bytes);
        else
            EXPECT_FALSE(wxFileExists(U(path)));
    }
    // A single column is refused with the same 15 even under an extension that is otherwise
    // accepted, since an XY export needs at least two.
    EXPECT_EQ(chartexport::ExportXY(U(dir.File("one.txt")), "\t", {columns[0]}, 1000), 15);
}

TEST(XYExport, MatFileLoadsAndKeepsEqualTitlesApart)
{
    testsupport::TempDir dir;
    ASSERT_EQ(chartexport::ExportXY(U(dir.File("xy.MAT")), "\t", LoopColumns(), 1000), 0);
    auto vars = matcheck::Load(dir.File("xy.MAT"));
    EXPECT_EQ(vars["n"].rest, "1.0");
    // The samples stay single precision in the MAT file, one column with a row per sample.
    EXPECT_EQ(vars["Left%20Vent"].dtype, "float32");
    EXPECT_EQ(vars["Left%20Vent"].shape, "2x1");
    EXPECT_EQ(vars["Left%20Vent"].rest, "1.5 2.25");
    EXPECT_EQ(vars["Volume"].rest, "10.0 12.0");

    std::vector<Series> same = LoopColumns();
    // Three columns now share one title. The first keeps the plain name and the later ones get _2
    // and _3 in column order, so no variable replaces another.
    same[1].title = same[0].title;
    same.push_back({same[0].title, wxT("mV"), {7, 8}});
    ASSERT_EQ(chartexport::ExportXY(U(dir.File("same.mat")), "\t", same, 1000), 0);
    vars = matcheck::Load(dir.File("same.mat"));
    EXPECT_EQ(vars["Left%20Vent"].rest, "1.5 2.25");
    EXPECT_EQ(vars["Left%20Vent_2"].rest, "10.0 12.0");
    EXPECT_EQ(vars["Left%20Vent_3"].rest, "7.0 8.0");
}

TEST(ChartExportFiles, WriteFailuresReturn15)
{
    testsupport::TempDir dir;
    const std::vector<Series> columns = LoopColumns();
    const Series samples{wxT("Left Vent"), wxT("mmHg"), {1.5f}};
    for (const char* name : {"x.txt", "x.xls", "x.mat", "x.dat"}) {
        SCOPED_TRACE(name);
        // The folder "missing" is never made, so the file cannot be opened, whatever the format.
        const wxString missing = U(dir.File("missing/") + name);
        EXPECT_EQ(chartexport::ExportXY(missing, "\t", columns, 1000), 15);
        EXPECT_EQ(chartexport::ExportFFT(missing, "\t", samples, {0.5}, 1000), 15);
    }
    // A full disk: opening succeeds, the writes or the close fail.
    EXPECT_EQ(chartexport::WriteBytes(wxT("/dev/full"), "x"), 15);
    // A single byte can wait in a buffer until the close, while 65536 bytes can already fail
    // during the writes; both must end in 15.
    EXPECT_EQ(chartexport::WriteBytes(wxT("/dev/full"), std::string(1 << 16, 'x')), 15);
    // A disk that fills up part way through the export, of each kind.
    for (const char* kind : {".txt", ".mat", ".dat"}) {
        SCOPED_TRACE(kind);
        {
            // The limit lasts only to the end of this inner block. The export after it must
            // succeed again, which shows that the failures came from the limit and not from the
            // columns or the folder.
            CWorkingFileSpaceLimit full(8);
            EXPECT_EQ(chartexport::ExportXY(U(dir.File(std::string("part") + kind)), "\t", columns, 1000), 15);
            EXPECT_EQ(chartexport::ExportFFT(U(dir.File(std::string("fft") + kind)), "\t", samples, {0.5}, 1000), 15);
        }
        EXPECT_EQ(chartexport::ExportXY(U(dir.File(std::string("whole") + kind)), "\t", columns, 1000), 0);
    }
}

TEST(FFTExport, TextDadispAndMatFile)
{
    // Three samples against two bins: the text and DADiSP files run to the longer column, and the
    // third line ends with an empty FFT cell after its tab.
    const Series samples{wxT("Left Vent"), wxT("mmHg"), {1.5f, 2.0f, 2.5f}};
    const std::vector<double> spectrum = {0.25, 0.125};
    EXPECT_EQ(chartexport::FFTText(samples, spectrum, "\t"),
              "Left Vent\tFFT\n1.500000\t0.250000\n2.000000\t0.125000\n2.500000\t\n");
    // The spectrum has no unit, so VERT_UNITS holds an empty entry after mmHg.
    EXPECT_EQ(chartexport::FFTDadisp(samples, spectrum, 1000),
              "VERSION \t NEXT \n SERIES \tLeft_Vent,\tFFT\nFILE_TYPE \t ASCII \n STORAGE_MODE \t INTERLACED \n "
              "NUM_SERIES \t 2 \nNUM_COLUMNS \t 2\nNUM_SAMPS \t 3 \n RATE \t 1000.000000 \n VERT_UNITS \tmmHg,\t,\t\n"
              "COMMENT \tExported from Plotrella2\nDATA\n1.500000\t0.250000\n2.000000\t0.125000\n2.500000\t\n");

    testsupport::TempDir dir;
    ASSERT_EQ(chartexport::ExportFFT(U(dir.File("f.mat")), "\t", samples, spectrum, 1000), 0);
    auto vars = matcheck::Load(dir.File("f.mat"));
    EXPECT_EQ(vars["Left%20Vent"].dtype, "float32");
    EXPECT_EQ(vars["Left%20Vent"].shape, "3x1");
    // The MAT file needs no padding: the spectrum keeps double precision and its own length of 2,
    // beside the 3 single precision samples.
    EXPECT_EQ(vars["FFT"].dtype, "float64");
    EXPECT_EQ(vars["FFT"].shape, "2x1");
    EXPECT_EQ(vars["FFT"].rest, "0.25 0.125");

    // A channel titled like the spectrum keeps both variables.
    ASSERT_EQ(chartexport::ExportFFT(U(dir.File("g.mat")), "\t", {wxT("FFT"), wxT(""), {1}}, spectrum, 1000), 0);
    vars = matcheck::Load(dir.File("g.mat"));
    // The samples are named first and keep FFT, so the spectrum is the one that gets the suffix.
    EXPECT_EQ(vars["FFT"].rest, "1.0");
    EXPECT_EQ(vars["FFT_2"].rest, "0.25 0.125");

    EXPECT_EQ(chartexport::ExportFFT(U(dir.File("h.csv")), "\t", samples, spectrum, 1000), 15);
    EXPECT_FALSE(wxFileExists(U(dir.File("h.csv"))));
}

TEST(FFTExport, ShortSelectionAndSmallPowers)
{
    // The opposite case, one sample against three bins. The first bin, 1.5e-7, would read 0.000000
    // with six decimals, so it is expected with twelve.
    const Series samples{wxT("A"), wxT("V"), {1.0f}};
    const std::vector<double> spectrum = {1.5e-7, 0.5, 0.25};
    // The text file keeps every bin; the DADiSP file has one line per sample, as its header says.
    EXPECT_EQ(chartexport::FFTText(samples, spectrum, ", "),
              "A, FFT\n1.000000, 0.000000150000\n, 0.500000\n, 0.250000\n");
    const std::string dadisp = chartexport::FFTDadisp(samples, spectrum, 1000);
    EXPECT_NE(dadisp.find("NUM_SAMPS \t 1 \n"), std::string::npos);
    // NUM_SAMPS is 1, so the bins 0.5 and 0.25 have no line here, while in the text they stand
    // behind an empty sample cell.
    EXPECT_EQ(dadisp.substr(dadisp.find("DATA\n")), "DATA\n1.000000\t0.000000150000\n");
}

TEST(MarkerTable, ClipboardAndFileForms)
{
    const std::vector<chartexport::MarkerRow> rows = {{0.25, 1.5, -2, 3}, {1, 0, 0.125, 4}};
    // The clipboard form has no separator after the last cell; the file form below has one after
    // every cell, heading included.
    EXPECT_EQ(chartexport::MarkerClipboardText(rows), "Time\tX Value\tY Value\tMarker Value\n"
                                                      "0.250000\t1.500000\t-2.000000\t3.000000\n"
                                                      "1.000000\t0.000000\t0.125000\t4.000000\n");
    EXPECT_EQ(chartexport::MarkerFileText(rows, ", "), "Time, X Value, Y Value, Marker Value, \n"
                                                       "0.250000, 1.500000, -2.000000, 3.000000, \n"
                                                       "1.000000, 0.000000, 0.125000, 4.000000, \n");
    // Without markers the heading line is still written.
    EXPECT_EQ(chartexport::MarkerFileText({}, "\t"), "Time\tX Value\tY Value\tMarker Value\t\n");

    EXPECT_EQ(chartexport::MarkerFileSeparator(wxT("/t/m.txt"), 1), "\t");
    // The number passed matters for .csv: 1 gives a comma and a space, 0 gives a tab. A .txt name
    // gets the tab even with 1.
    EXPECT_EQ(chartexport::MarkerFileSeparator(wxT("/t/m.csv"), 1), ", ");
    EXPECT_EQ(chartexport::MarkerFileSeparator(wxT("/t/m.csv"), 0), "\t");
}
