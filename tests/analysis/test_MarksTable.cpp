// The marks table: sorting, edits, deletes, go-to times, the export text and the printed pages.
#include <gtest/gtest.h>

#include "analysis/CMarksTable.h"
#include "support/TestSupport.h"

namespace {

// Loads hand-made marks into a CMarksTable and compares what its public calls give back, mostly as
// whole strings. Mark makes one mark, Table loads four of them out of time order, and Column joins
// one column's cells, so a single comparison covers the order of all rows. kStart is both the base
// of each mark's absolute time and the start time given to SetMarks, so the two must stay the
// same. Sorts, edits and deletes change the table they are called on, so later expectations in a
// test build on the earlier calls.
const wxDateTime kStart(17, wxDateTime::Mar, 2025, 10, 0, 0, 0);

// The value is twice the time, so the two columns cannot be mixed up unnoticed: 1.25 s gives the
// value 2.5. A width equal to the text length makes the mark start as shown.
MarkValueTime Mark(double seconds, const char* text, int ch, int index)
{
    MarkValueTime m;
    m.m_time = seconds;
    m.m_text = testsupport::U(text);
    m.m_ch = ch;
    m.m_width = static_cast<int>(m.m_text.length());
    // Milliseconds takes a whole number, so the product is cut to one: 1.25 s becomes 1250 ms and
    // reads 10:00:01.250.
    m.m_abs_time = kStart + wxTimeSpan::Milliseconds(static_cast<wxLongLong>(seconds * 1000.0));
    m.m_mark_index = index;
    m.m_value = seconds * 2.0;
    return m;
}

// Four marks given out of time order; "b" and "a" share channel 2, two share the text "b".
CMarksTable Table()
{
    // Ids 2 and 7 share the title "ECG" so that the edit test can see which one a title picks. Id
    // -1 is not in the map; its cell shows the "All" passed to SetMarks.
    const std::map<int, wxString> titles{{2, wxT("ECG")}, {5, wxT("BP")}, {7, wxT("ECG")}};
    CMarksTable table;
    table.SetMarks({Mark(3.5, "b", 2, 0), Mark(1.25, "c", -1, 1), Mark(2.0, "a", 2, 2), Mark(4.0, "b", 5, 3)},
                   titles, kStart, wxT("All"));
    return table;
}

// Rows are read in their current display order. A space follows each cell, the last one too, so
// the expected strings end in a space.
wxString Column(const CMarksTable& table, int column)
{
    wxString out;
    for (int row = 0; row < table.RowCount(); ++row)
        out << table.Cell(row, column) << wxT(" ");
    return out;
}

TEST(MarksTable, RowsAreInTimeOrderWithTheirCells)
{
    const CMarksTable table = Table();
    ASSERT_EQ(table.RowCount(), 4);
    EXPECT_EQ(Column(table, CMarksTable::COL_MARK), wxT("c a b b "));
    EXPECT_EQ(table.Cell(0, CMarksTable::COL_TIME), wxT("10:00:01.250"));
    EXPECT_EQ(table.Cell(0, CMarksTable::COL_CHANNEL), wxT("All"));
    EXPECT_EQ(table.Cell(0, CMarksTable::COL_SECONDS), wxT("1.250000"));
    EXPECT_EQ(table.Cell(0, CMarksTable::COL_VALUE), wxT("2.500000"));
    // The mark at 1.25 s was given second, with index 1. The index stays with the mark when it
    // moves to row 0.
    EXPECT_EQ(table.Cell(0, CMarksTable::COL_INDEX), wxT("1"));
    EXPECT_EQ(table.Cell(0, CMarksTable::COL_SHOW), wxT("1"));
    // A row past the end gives an empty cell.
    EXPECT_EQ(table.Cell(9, CMarksTable::COL_MARK), wxString());
}

TEST(MarksTable, SortDirectionsAndStability)
{
    CMarksTable table = Table();
    // The first click on "Time" reverses the creation order (ascending by time).
    ASSERT_TRUE(table.SortByColumn(CMarksTable::COL_TIME));
    EXPECT_FALSE(table.SortAscending());
    EXPECT_EQ(Column(table, CMarksTable::COL_SECONDS), wxT("4.000000 3.500000 2.000000 1.250000 "));
    // "Mark" ascending first; the two "b" marks keep their (descending time) order.
    table.SortByColumn(CMarksTable::COL_MARK);
    EXPECT_TRUE(table.SortAscending());
    // Before this sort the indexes stand 3 0 2 1. By text that gives a (2), the two b marks still
    // as 3 0, then c (1).
    EXPECT_EQ(Column(table, CMarksTable::COL_INDEX), wxT("2 3 0 1 "));
    table.SortByColumn(CMarksTable::COL_MARK);
    // Descending is not the ascending list read backwards, which would be 1 0 3 2: the equal "b"
    // marks stay 3 0 in this direction too.
    EXPECT_EQ(Column(table, CMarksTable::COL_INDEX), wxT("1 3 0 2 "));
    // "Channel" by id: "All" (-1) first; ties keep their order through repeated sorts.
    for (int i = 0; i < 3; ++i) {
        table.SortByColumn(CMarksTable::COL_CHANNEL);
        // A repeated click flips the direction, so a pass that lands on descending clicks once
        // more before comparing.
        if (!table.SortAscending())
            table.SortByColumn(CMarksTable::COL_CHANNEL);
        EXPECT_EQ(Column(table, CMarksTable::COL_INDEX), wxT("1 0 2 3 "));
    }
    // Row labels, the corner and the other columns sort nothing.
    const wxString before = Column(table, CMarksTable::COL_INDEX);
    EXPECT_FALSE(table.SortByColumn(-1));
    table.SortByColumn(CMarksTable::COL_VALUE);
    table.SortByColumn(CMarksTable::COL_SHOW);
    EXPECT_EQ(Column(table, CMarksTable::COL_INDEX), before);
}

TEST(MarksTable, EditsFollowTheirColumnsRules)
{
    CMarksTable table = Table();
    // MarkAt gives access to the mark itself by row, and a width of 0 is what hides it.
    table.MarkAt(0).m_width = 0;
    EXPECT_TRUE(table.EditCell(0, CMarksTable::COL_MARK, wxT("longer text")));
    EXPECT_EQ(table.MarkAt(0).m_width, 0); // hidden stays hidden
    table.EditCell(1, CMarksTable::COL_MARK, wxT("abcdef"));
    EXPECT_EQ(table.MarkAt(1).m_width, 6);
    // The last choice of an equal title wins; an unknown title changes nothing.
    table.EditCell(1, CMarksTable::COL_CHANNEL, wxT("ECG"));
    // The mark started on channel 2, also titled "ECG", so 7 shows that the title was looked up
    // again.
    EXPECT_EQ(table.MarkAt(1).m_ch, 7);
    table.EditCell(1, CMarksTable::COL_CHANNEL, wxT("EEG"));
    EXPECT_EQ(table.MarkAt(1).m_ch, 7);
    table.EditCell(1, CMarksTable::COL_CHANNEL, wxT("All"));
    EXPECT_EQ(table.MarkAt(1).m_ch, -1);
    table.EditCell(1, CMarksTable::COL_SHOW, wxT("0"));
    EXPECT_EQ(table.MarkAt(1).m_width, 0);
    table.EditCell(1, CMarksTable::COL_SHOW, wxT("yes"));
    // Hiding lost the old width, so showing takes it from the text again: "abcdef" gives 6.
    EXPECT_EQ(table.MarkAt(1).m_width, 6);
    EXPECT_FALSE(table.EditCell(1, CMarksTable::COL_TIME, wxT("x")));
    table.HideAll();
    EXPECT_EQ(Column(table, CMarksTable::COL_SHOW), wxT("0 0 0 0 "));
    table.ShowAll();
    // Row 0 was edited while hidden, yet it gets the width of its new text: "longer text" has 11
    // characters.
    EXPECT_EQ(Column(table, CMarksTable::COL_WIDTH), wxT("11 6 1 1 "));
}

TEST(MarksTable, DeletesKeepTheMarksInTimeOrderAndGoToTimes)
{
    CMarksTable table = Table();
    table.SortByColumn(CMarksTable::COL_TIME); // 4.0 3.5 2.0 1.25
    // The numbers are display rows after the sort, so 0 and 2 are the marks at 4.0 and 2.0 s.
    EXPECT_EQ(table.Delete({0, 2}), 2);
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(Column(table, CMarksTable::COL_SECONDS), wxT("3.500000 1.250000 "));
    // Deleted marks leave the rows but stay in this list with an invalid absolute time. In time
    // order 1.25, 2.0, 3.5, 4.0 they are entries 1 and 3.
    const std::vector<MarkValueTime> marks = table.MarksInTimeOrder();
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_DOUBLE_EQ(marks[1].m_time, 2.0);
    EXPECT_FALSE(marks[1].m_abs_time.IsValid());
    EXPECT_FALSE(marks[3].m_abs_time.IsValid());
    EXPECT_TRUE(marks[0].m_abs_time.IsValid());

    double first = 0.0;
    double last = 0.0;
    CMarksTable fresh = Table();
    // The rows come unordered, at 4.0, 1.25 and 2.0 s; the results are the earliest and the latest
    // time.
    EXPECT_TRUE(fresh.GoToTimes({3, 0, 1}, first, last));
    EXPECT_DOUBLE_EQ(first, 1.25);
    EXPECT_DOUBLE_EQ(last, 4.0);
    EXPECT_TRUE(fresh.GoToTimes({1}, first, last));
    // With one row there is no range, which a last time of -1 tells the caller.
    EXPECT_DOUBLE_EQ(last, -1.0);
    EXPECT_FALSE(fresh.GoToTimes({}, first, last));
    EXPECT_DOUBLE_EQ(first, -1.0);
}

TEST(MarksTable, ExportTextAndPrintedPages)
{
    const std::map<int, wxString> titles{{0, wxT("Ch <1>")}};
    CMarksTable table;
    table.SetMarks({Mark(1.0, "<5 mV\t&, x", 0, 0), Mark(2.0, "\"q\"", -1, 1)}, titles, kStart, wxT("All"));
    EXPECT_EQ(table.ExportText(nullptr, wxT(", ")),
              wxT("MarkValue, File Time, Real Time, Channel, Ch Value, \n"
                  "<5 mV\t&, x, 1.000000, 10:00:01.000, Ch <1>, 2.000000, \n"
                  "\"q\", 2.000000, 10:00:02.000, All, 4.000000, \n"));
    const std::vector<int> none;
    // A null list exports all marks, while an empty one exports none and leaves just the header
    // line.
    EXPECT_EQ(table.ExportText(&none, wxT("\t")), wxT("MarkValue\tFile Time\tReal Time\tChannel\tCh Value\t\n"));

    EXPECT_EQ(table.MarksHtml(wxT("/data/a&b.tvx")),
              wxT("<html><body>\n<h2>/data/a&amp;b.tvx</h2><table border='1'><tr>"
                  "<th>MarkValue</th><th>File Time</th><th>Real Time</th><th>Channel</th><th>Ch Value</th></tr>\n"
                  "<tr><td>&lt;5 mV\t&amp;, x</td><td>1.000000</td><td>10:00:01.000</td><td>Ch &lt;1&gt;</td>"
                  "<td>2.000000</td></tr>\n"
                  "<tr><td>&quot;q&quot;</td><td>2.000000</td><td>10:00:02.000</td><td>All</td><td>4.000000</td></tr>\n"
                  "</table>\n</body>\n</html>\n"));
    wxArrayString presets;
    presets.Add(wxT("a<b"));
    EXPECT_EQ(CMarksTable::PresetsHtml(wxT("h"), presets),
              wxT("<html><body>\n<h2>h</h2><table border='1'><tr><th>Fn Key</th><th>Preset Mark Text</th></tr>\n"
                  "<tr><td>F1</td><td>a&lt;b</td></tr>\n</table>\n</body>\n</html>\n"));
    wxString labels;
    // Twelve F keys and ten Alt keys make 22 labels; row 22 is past them and gives "-".
    for (int row = 0; row < 23; ++row)
        labels << CMarksTable::PresetLabel(row) << wxT(" ");
    EXPECT_EQ(labels, wxT("F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 Alt0 Alt1 Alt2 Alt3 Alt4 Alt5 Alt6 Alt7 Alt8 Alt9 - "));
}

} // namespace
