// The results table without its sheet: statistics over the ticked rows with missing values, the
// cell grid (units row, time column, text column, summary block), and the texts of copies and
// comma-separated exports.
#include "analysis/CResultsTable.h"
#include "analysis/TableOptionsSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const wxString kResultLabels[] = {wxT("#"), wxT("Time"), wxT("A"), wxT("B"), wxT("C")};

std::string ResultText(const wxString& s) { return s.utf8_string(); }

// Five parameters (row number, time, A, B, C), all shown, every row ticked.
struct ResultsFixture
{
    explicit ResultsFixture(std::vector<std::vector<double>> rows) : values(std::move(rows))
    {
        t.m_num_labels = 5;
        t.m_short_labels = kResultLabels;
        t.m_columns.set();
        t.m_num_rows = static_cast<int>(values.size());
        t.m_row_values = &values;
        t.m_row_texts = &texts;
        t.m_ticks.assign(values.size(), true);
    }
    CResultsTable& Fill()
    {
        t.Fill();
        return t;
    }
    std::vector<std::vector<double>> values;
    std::vector<wxString> texts;
    CResultsTable t;
};

// A filled table of analysis `type` with `labels` parameters, all shown, over two ticked rows
// (every value 2, then 4) and the row notes `texts`.
struct NotesTable
{
    NotesTable(int type, int labels, std::vector<wxString> notes)
        : names(static_cast<size_t>(labels), wxT("x")),
          rows{std::vector<double>(labels, 2.0), std::vector<double>(labels, 4.0)}, texts(std::move(notes))
    {
        t.m_analysis_type = type;
        t.m_num_labels = labels;
        t.m_short_labels = names.data();
        t.m_columns.set();
        t.m_num_rows = 2;
        t.m_row_values = &rows;
        t.m_row_texts = &texts;
        t.m_ticks = {true, true};
        t.Fill();
    }
    std::vector<wxString> names;
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    CResultsTable t;
};

} // namespace

TEST(ResultsTable, StatisticsOverTickedRowsWithMissingValues)
{
    // A: 2, 4 ticked and 100 unticked; B: 5, -1, 7 with -1 missing; C: the same without.
    ResultsFixture f({{0, 0.0, 2, 5, 5}, {0, 1.0, 100, -1, -1}, {0, 2.0, 4, 7, 7}});
    f.t.m_missing_params.set(3);
    f.t.m_ticks = {true, false, true};
    f.Fill();
    EXPECT_EQ(f.t.StatsOf(2).count, 2);
    EXPECT_DOUBLE_EQ(f.t.StatsOf(2).mean, 3.0);
    EXPECT_DOUBLE_EQ(f.t.StatsOf(2).sd, 1.0);

    f.t.m_ticks = {true, true, true};
    CResultsTable& t = f.Fill();
    const int summary = 3 + 1; // R + ResultText(0) + the empty row
    // B (column 3): the -1 is no value.
    EXPECT_EQ(ResultText(t.Cell(1, 3)), "");
    EXPECT_EQ(ResultText(t.Cell(summary, 3)), "2");
    EXPECT_EQ(ResultText(t.Cell(summary + 1, 3)), "6.000");
    EXPECT_EQ(ResultText(t.Cell(summary + 2, 3)), "1.000");
    EXPECT_EQ(ResultText(t.Cell(summary + 3, 3)), "7.000");
    EXPECT_EQ(ResultText(t.Cell(summary + 4, 3)), "5.000");
    // C (column 4): -1 is a value.
    EXPECT_EQ(ResultText(t.Cell(1, 4)), "-1.000");
    EXPECT_EQ(ResultText(t.Cell(summary, 4)), "3");
    EXPECT_EQ(ResultText(t.Cell(summary + 1, 4)), "3.667");
    // A NaN is no value in any column, the missing-value set or not.
    f.values[2][4] = std::nan("");
    f.Fill();
    EXPECT_EQ(ResultText(t.Cell(3, 4)), "");
    EXPECT_EQ(ResultText(t.Cell(summary, 4)), "2");
    EXPECT_EQ(ResultText(t.Cell(summary + 1, 4)), "2.000");
    f.values[2][4] = 7;
    // A: 100 counts now, and it beats the old fixed seeds of the extremes in both directions.
    f.values[0][2] = -5e8;
    f.values[1][2] = 5e8;
    f.Fill();
    EXPECT_DOUBLE_EQ(t.StatsOf(2).max, 5e8);
    EXPECT_DOUBLE_EQ(t.StatsOf(2).min, -5e8);
}

TEST(ResultsTable, NoTickedRowGivesZeroCountAndEmptyExtremes)
{
    ResultsFixture f({{0, 0.5, 2, 3, 4}, {0, 1.5, 6, 7, 8}});
    f.t.m_ticks = {false, false};
    CResultsTable& t = f.Fill();
    const int summary = 2 + 1;
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(ResultText(t.Cell(summary, c)), "0");
        EXPECT_EQ(ResultText(t.Cell(summary + 1, c)), "0.000");
        EXPECT_EQ(ResultText(t.Cell(summary + 2, c)), "0.000");
        EXPECT_EQ(ResultText(t.Cell(summary + 3, c)), "");
        EXPECT_EQ(ResultText(t.Cell(summary + 4, c)), "");
    }
    // Unticked rows say "No" and keep their values.
    EXPECT_EQ(ResultText(t.Cell(0, 0)), "No");
    EXPECT_EQ(ResultText(t.Cell(1, 2)), "6.000");
}

TEST(ResultsTable, ColumnWithoutValuesHasBlankSummary)
{
    // A: all missing (-1 in the missing set); B: every row NaN; C: rows too short to reach it.
    ResultsFixture f({{0, 0.5, -1, std::nan("")}, {0, 1.5, -1, std::nan("")}});
    f.t.m_missing_params.set(2);
    CResultsTable& t = f.Fill();
    const int summary = 2 + 1;
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(ResultText(t.Cell(summary, c)), "0") << c;
        for (int r = 1; r <= 4; ++r)
            EXPECT_EQ(ResultText(t.Cell(summary + r, c)), "") << c << " summary row " << r;
    }
    // No result rows at all: every summary cell but the count stays blank.
    f.values.clear();
    f.t.m_num_rows = 0;
    f.t.m_ticks.clear();
    f.Fill();
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(ResultText(t.Cell(1, c)), "0") << c;
        EXPECT_EQ(ResultText(t.Cell(2, c)), "") << c;
        EXPECT_EQ(ResultText(t.Cell(3, c)), "") << c;
    }
}

TEST(ResultsTable, LayoutOfLabelsUnitsAndSummaryRows)
{
    ResultsFixture f({{0, 0.25, 1, 2, 3}, {0, 0.75, 4, 5, 6}});
    f.t.m_columns.reset(3); // B hidden
    f.t.m_units = {wxT(""), wxT("s"), wxT("mV")}; // shorter than the labels
    f.t.m_ticks = {true, false};
    CResultsTable& t = f.Fill();
    ASSERT_EQ(t.Cols(), 4);
    ASSERT_EQ(t.Rows(), 2 + 1 + 6);
    EXPECT_EQ(t.ShownParams(), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(ResultText(t.ColLabels()[0]), "Sel");
    EXPECT_EQ(ResultText(t.ColLabels()[3]), "C");
    EXPECT_EQ(ResultText(t.RowLabels()[0]), "units");
    EXPECT_EQ(ResultText(t.RowLabels()[1]), "1");
    EXPECT_EQ(ResultText(t.RowLabels()[2]), "2");
    EXPECT_EQ(ResultText(t.RowLabels()[3]), "");
    // Units exist for time and A only.
    EXPECT_EQ(ResultText(t.Cell(0, 1)), "s");
    EXPECT_EQ(ResultText(t.Cell(0, 2)), "mV");
    EXPECT_EQ(ResultText(t.Cell(0, 3)), "");
    EXPECT_EQ(ResultText(t.Cell(1, 0)), "Yes");
    EXPECT_EQ(ResultText(t.Cell(2, 0)), "No");
    EXPECT_EQ(ResultText(t.Cell(1, 1)), "0.250");
    const std::vector<std::string> first_column = {"", "#", "Mean", "SD", "Max", "Min"};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(ResultText(t.Cell(3 + r, 0)), first_column[r]) << r;
        EXPECT_EQ(ResultText(t.Cell(3 + r, 1)), "") << "time column summary " << r;
    }

    // Without units the first result row is sheet row 0; a short row leaves empty cells.
    f.t.m_units.clear();
    f.t.m_ticks = {true, true};
    f.values[1].resize(3);
    f.Fill();
    EXPECT_EQ(t.Rows(), 2 + 6);
    EXPECT_EQ(ResultText(t.Cell(0, 1)), "0.250");
    EXPECT_EQ(ResultText(t.Cell(1, 2)), "4.000");
    EXPECT_EQ(ResultText(t.Cell(1, 3)), "");
    EXPECT_EQ(t.StatsOf(4).count, 1);
}

TEST(ResultsTable, ValuesRoundingToZeroHaveNoSignAndCountsStayWhole)
{
    // A: values that round to zero from below; B: counts (2, 2, 2); C: counts (2, 3, 3).
    ResultsFixture f({{0, 0.0, -0.0004, 2, 2}, {0, 1.0, -0.0, 2, 3}, {0, 2.0, -0.0006, 2, 3}});
    f.t.m_count_params.set(3);
    f.t.m_count_params.set(4);
    CResultsTable& t = f.Fill();
    const int mean = 3 + 2; // R + the empty row + "#"
    struct Case
    {
        int row;
        int col;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, "0.000"},        {1, 2, "0.000"},        {2, 2, "-0.001"},      // a real -0.0006 keeps its sign
        {mean, 2, "0.000"},     {mean + 2, 2, "0.000"}, {mean + 3, 2, "-0.001"}, // mean -0.00033, max -0
        {mean, 3, "2"},         {mean + 1, 3, "0"},     {mean + 2, 3, "2"},      {mean + 3, 3, "2"},
        {mean, 4, "2.667"},     {mean + 1, 4, "0.471"}, {mean + 2, 4, "3"},      {mean + 3, 4, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultText(t.Cell(c.row, c.col)), c.text) << "row " << c.row << ", column " << c.col;
}

TEST(ResultsTable, TimeOfDayColumn)
{
    ResultsFixture f({{0, 12.345, 1, 1, 1}});
    f.t.m_time_of_day = 1;
    f.t.m_sel_start = wxDateTime(15, wxDateTime::Jan, 2024, 10, 0, 0, 0);
    CResultsTable& t = f.Fill();
    EXPECT_EQ(ResultText(t.Cell(0, 1)), "2024-01-15 10:00:12.345");
}

TEST(ResultsTable, TextColumnOfTheTypesWithNotes)
{
    // The blood-pressure type's text is parameter 114, the ERG's 7.
    struct Case
    {
        int type;
        int labels;
        int param;
    };
    for (const Case& c : {Case{1, 115, 114}, Case{3, 18, 17}, Case{4, 15, 14}, Case{8, 8, 7}}) {
        NotesTable n(c.type, c.labels, {wxT("first note")}); // notes shorter than the rows
        CResultsTable& t = n.t;
        const int last = t.Cols() - 1;
        ASSERT_EQ(t.ShownParams()[last], c.param);
        EXPECT_EQ(ResultText(t.Cell(0, last)), "first note");
        EXPECT_EQ(ResultText(t.Cell(1, last)), "");
        for (int r = 2; r < 8; ++r)
            EXPECT_EQ(ResultText(t.Cell(r, last)), "") << c.type << " row " << r;
        // The column before it is a number column with its statistics.
        EXPECT_EQ(ResultText(t.Cell(4, last - 1)), "3.000");
    }
    // Another type keeps numbers in its last column.
    ResultsFixture f({{0, 0, 1, 2, 3}});
    f.t.m_analysis_type = 2;
    EXPECT_EQ(ResultText(f.Fill().Cell(0, 4)), "3.000");
}

TEST(ResultsTable, CopyAndCommaSeparatedTexts)
{
    ResultsFixture f({{0, 1.0, 2, 3, 4}});
    f.t.m_columns.reset(2);
    f.t.m_columns.reset(3);
    CResultsTable& t = f.Fill();
    EXPECT_EQ(ResultText(t.HeaderLine(wxT("\t"))), "Sel\tTime\tC\n");
    EXPECT_EQ(ResultText(t.HeaderLine(wxT(","))), "Sel,Time,C\n");
    const wxString sheet = t.SheetText();
    EXPECT_EQ(ResultText(sheet), "Yes\t1.000\t4.000\n\n#\t\t1\nMean\t\t4.000\nSD\t\t0.000\nMax\t\t4.000\nMin\t\t4.000");
    const wxString text = CResultsTable::CopyText(wxT("Test : rat12"), wxT("Report\tline\n"), t.HeaderLine(wxT("\t")),
                                                  sheet, wxT("info\there"));
    // One separator, ",", in every line of the comma-separated form.
    EXPECT_EQ(ResultText(CResultsTable::CommaSeparated(text)),
              "Test : rat12\nReport,line\nSel,Time,C\nYes,1.000,4.000\n\n#,,1\nMean,,4.000\nSD,,0.000\n"
              "Max,,4.000\nMin,,4.000\n\ninfo,here");
}

// A field holding a comma, a quote or a line break is quoted as RFC 4180 has it, so that a
// spreadsheet keeps every later column of its row in place.
TEST(ResultsTable, CommaSeparatedFieldsAreQuoted)
{
    const struct
    {
        const char* field;
        const char* csv;
    } fields[] = {{"plain note", "plain note"},
                  {"", ""},
                  {"drug A, 10 uM", "\"drug A, 10 uM\""},
                  {"say \"hi\"", "\"say \"\"hi\"\"\""},
                  {"two\nlines", "\"two\nlines\""},
                  {"cr\rhere", "\"cr\rhere\""}};
    for (const auto& f : fields)
        EXPECT_EQ(ResultText(CResultsTable::CsvField(wxString::FromUTF8(f.field))), f.csv) << f.field;

    // A note with a comma in the text column of a type with notes (ERG, type 8): the sheet's
    // comma-separated form keeps it in one field.
    NotesTable n(8, 8, {wxT("drug A, 10 uM"), wxT("say \"hi\"")});
    const CResultsTable& t = n.t;
    const std::string csv = ResultText(CResultsTable::CommaSeparatedSheet(t.Cells(), t.Rows(), t.Cols()));
    const std::string first = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(first.substr(first.rfind(",2.000,") + 7), "\"drug A, 10 uM\"") << csv;
    const std::string second = csv.substr(first.size() + 1, csv.find('\n', first.size() + 1) - first.size() - 1);
    EXPECT_EQ(second.substr(second.rfind(",4.000,") + 7), "\"say \"\"hi\"\"\"") << csv;
    // Every data row has as many fields as the table has columns when read as RFC 4180 does.
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), t.Cols() - 1 + 1) << first; // one comma inside quotes
}

TEST(ResultsTable, NumberFormatFromPrecision)
{
    EXPECT_EQ(ResultText(CResultsTable::NumberFormat(3)), "%.3f");
    ResultsFixture f({{0, 1.0, 2.5, 3, 4}});
    f.t.m_number_format = CResultsTable::NumberFormat(1);
    EXPECT_EQ(ResultText(f.Fill().Cell(0, 2)), "2.5");
    f.t.m_number_format = wxT("%.2e"); // any other format still prints
    EXPECT_EQ(ResultText(f.Fill().Cell(0, 2)), "2.50e+00");
}

TEST(TableOptionsSelection, ItemsAndBitsBothWays)
{
    std::bitset<128> fresh;
    fresh.set();
    const std::vector<bool> all = tableoptions::SelectedItems(fresh, 18);
    EXPECT_EQ(all, std::vector<bool>(18, true));

    std::vector<bool> chosen(18, false);
    chosen[0] = true;  // parameter 1
    chosen[17] = true; // parameter 18, the last of 19
    const std::bitset<128> bits = tableoptions::ColumnsFromSelection(chosen, true);
    std::bitset<128> expected;
    expected.set(0).set(1).set(18).set(127);
    EXPECT_EQ(bits, expected);
    EXPECT_EQ(tableoptions::SelectedItems(bits, 18), chosen);

    // Nothing chosen: only the "Sel" bit, and no bit above the last parameter survives.
    std::bitset<128> none;
    none.set(0);
    EXPECT_EQ(tableoptions::ColumnsFromSelection(std::vector<bool>(18, false), false), none);
    // A list as long as the whole set never reaches the time-mode bit.
    EXPECT_FALSE(tableoptions::ColumnsFromSelection(std::vector<bool>(200, true), false).test(127));
}
