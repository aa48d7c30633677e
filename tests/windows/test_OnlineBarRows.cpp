// The result bars' texts and rows: labels, cell texts, the export file's header and value lines,
// and the draining of every published row into events or file lines.
#include "windows/OnlineBarFeed.h"
#include "windows/OnlineBarText.h"

#include "model/CTvxOnlineCalcData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include <cmath>
#include <limits>

#include <unistd.h>

using namespace onlinebar;

namespace {

std::string ReadFile(const std::string& path)
{
    wxFFile file(wxString::FromUTF8(path), wxT("rb"));
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return "<missing>";
    return text.utf8_string();
}

struct Calculation
{
    explicit Calculation(int slot, int outputs = 20)
    {
        record.PresetData(outputs);
        record.PrepareResultRing();
        record.m_calc_type = slot;
    }
    void Publish(std::vector<double> values)
    {
        record.m_outputs = values;
        record.PublishOutputs();
    }
    CTvxOnlineCalcData record;
};

CTvxResultRow Row(std::initializer_list<double> values)
{
    CTvxResultRow row;
    for (double v : values)
        row.m_values[row.m_count++] = v;
    return row;
}

} // namespace

TEST(OnlineBarText, LabelsCellsAndLimits)
{
    EXPECT_EQ(ColumnLabel(KindOfSlot(1), 0), wxT(" # "));
    EXPECT_EQ(ColumnLabel(KindOfSlot(1), 1), wxT("Time"));
    EXPECT_EQ(ColumnLabel(KindOfSlot(1), 2), wxT(" HR  "));
    EXPECT_EQ(ColumnLabel(KindOfSlot(3), 0), wxT("#"));
    EXPECT_EQ(ColumnLabel(KindOfSlot(4), 0), wxT("#"));
    EXPECT_EQ(ColumnLabel(KindOfSlot(5), 99), wxT("-"));
    EXPECT_EQ(ColumnCount(KindOfSlot(2), 30), 17);
    EXPECT_EQ(ColumnCount(KindOfSlot(3), 30), 13);
    EXPECT_EQ(ColumnCount(KindOfSlot(4), 30), 12);
    EXPECT_EQ(ColumnCount(KindOfSlot(1), 30), 30);

    testsupport::CommaLocale comma;
    const CTvxResultRow row = Row({1.0, 2.25, -3.5});
    EXPECT_EQ(CellText(row, 1, 3), wxT("2.250"));
    EXPECT_EQ(CellText(row, 2, 1), wxT("-3.5"));
    // An index beyond the row is "-", never a read outside it.
    EXPECT_EQ(CellText(row, 3, 1), wxT("-"));
    EXPECT_EQ(CellText(row, -1, 1), wxT("-"));
}

TEST(OnlineBarText, ExportLines)
{
    testsupport::CommaLocale comma;
    const CBarKind& pv = KindOfSlot(1);
    const std::vector<int> five = {0, 1, 2, 3, 4};
    EXPECT_EQ(HeaderLine(pv, five), " # , Time,  HR  , " + ColumnLabel(pv, 3).utf8_string() + ", " +
                                        ColumnLabel(pv, 4).utf8_string() + ", \n");
    EXPECT_EQ(ValueLine(pv, Row({1, 1.5, 60, 1e-7, -2}), five), "1, 1.5, 60, 1e-07, -2, \n");
    // Missing results leave an empty field; no results selected give a bare line feed.
    EXPECT_EQ(ValueLine(pv, Row({1, 2}), {0, 5, 1}), "1, , 2, \n");
    EXPECT_EQ(ValueLine(pv, Row({1}), {}), "\n");
    EXPECT_EQ(HeaderLine(pv, {}), "\n");
    // The blood-pressure bar shows and writes at most 17 columns.
    std::vector<int> many(20, 0);
    const std::string line = ValueLine(KindOfSlot(2), Row({7}), many);
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 17);
}

TEST(OnlineBarFeed, EveryRowOfARefreshIsExportedInOrder)
{
    testsupport::TempDir dir;
    testsupport::CommaLocale comma;
    Calculation c(1);
    c.record.m_selected_outputs = {0, 1, 2, 3, 4};
    c.record.m_export_choice = 2;
    c.record.m_export_path = wxString::FromUTF8(dir.File("pv.csv"));
    c.record.m_on_state = 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A value that is not a number leaves its cell empty.
    for (double first : {1.0, 2.0, 2.0, 3.0, nan})
        c.Publish({first, 1.5, 60, 4, 5});

    COnlineBarFeed feed;
    CRefreshResult r = feed.Refresh(c.record, KindOfSlot(1));
    EXPECT_TRUE(r.m_new_rows);
    EXPECT_TRUE(r.m_events.empty());
    EXPECT_TRUE(std::isnan(r.m_latest.m_values[0]));
    EXPECT_EQ(c.record.m_on_state, 2);
    const std::string values = ", 1.5, 60, 4, 5, \n";
    const std::string header = HeaderLine(KindOfSlot(1), c.record.m_selected_outputs);
    EXPECT_EQ(ReadFile(dir.File("pv.csv")),
              header + "1" + values + "2" + values + "2" + values + "3" + values + values);

    // Nothing new: nothing written. Enabled again: a second header before the next values.
    feed.Refresh(c.record, KindOfSlot(1));
    c.record.m_on_state = 1;
    c.Publish({4, 1.5, 60, 4, 5});
    feed.Refresh(c.record, KindOfSlot(1));
    const std::string text = ReadFile(dir.File("pv.csv"));
    EXPECT_EQ(text.substr(text.size() - header.size() - 1 - values.size()), header + "4" + values);
}

TEST(OnlineBarFeed, JournalModeGivesOneEventPerRowAndModeZeroOnlyShows)
{
    Calculation c(2, 17);
    c.record.m_export_choice = 1;
    for (double first : {1.0, 2.0, 2.0})
        c.Publish({first, 9});
    COnlineBarFeed feed;
    CRefreshResult r = feed.Refresh(c.record, KindOfSlot(2));
    ASSERT_EQ(r.m_events.size(), 3u);
    EXPECT_EQ(r.m_events[0].Value(0), 1.0);
    EXPECT_EQ(r.m_events[2].Value(0), 2.0);

    c.record.m_export_choice = 0;
    c.Publish({5, 9});
    r = feed.Refresh(c.record, KindOfSlot(2));
    EXPECT_TRUE(r.m_events.empty());
    EXPECT_EQ(r.m_latest.Value(0), 5.0);

    // The metabolic bars post in export mode 2 as in mode 1 and write no file.
    Calculation m(3, 13);
    m.record.m_export_choice = 2;
    m.record.m_export_path = wxT("/nonexistent-folder/mb.csv");
    m.record.m_on_state = 1;
    m.Publish({1, 2});
    r = feed.Refresh(m.record, KindOfSlot(3));
    EXPECT_EQ(r.m_events.size(), 1u);
    EXPECT_FALSE(r.m_report_failure);
    EXPECT_EQ(m.record.m_on_state, 1);
}

TEST(OnlineBarFeed, AFailedWriteKeepsTheHeaderDueAndIsReportedOncePerEnabling)
{
    testsupport::TempDir dir;
    Calculation c(5, 10);
    c.record.m_selected_outputs = {0, 2};
    c.record.m_export_choice = 2;
    const std::string path = dir.File("missing/osb.csv");
    c.record.m_export_path = wxString::FromUTF8(path);
    c.record.m_on_state = 1;
    c.record.m_enablings = 1;
    COnlineBarFeed feed;

    c.Publish({1, 0, 70});
    CRefreshResult r = feed.Refresh(c.record, KindOfSlot(5));
    EXPECT_TRUE(r.m_report_failure);
    EXPECT_EQ(r.m_failed_path, c.record.m_export_path);
    EXPECT_EQ(c.record.m_on_state, 1);
    c.Publish({2, 0, 71});
    EXPECT_FALSE(feed.Refresh(c.record, KindOfSlot(5)).m_report_failure);
    // The next enabling reports again.
    c.record.m_enablings = 2;
    c.Publish({3, 0, 72});
    EXPECT_TRUE(feed.Refresh(c.record, KindOfSlot(5)).m_report_failure);

    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File("missing"))));
    c.Publish({4, 0, 73});
    feed.Refresh(c.record, KindOfSlot(5));
    EXPECT_EQ(ReadFile(path), HeaderLine(KindOfSlot(5), {0, 2}) + "4, 73, \n");
    EXPECT_EQ(c.record.m_on_state, 2);
}

// The results file on a full disk (a real full device, where the system has one): the line is
// refused, the caller reports it, and the program goes on.
TEST(OnlineBarText, AnExportLineOnAFullDiskIsRefused)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(AppendToFile(wxT("/dev/full"), "1, 70, \n"));
    EXPECT_FALSE(AppendToFile(wxT("/dev/full"), std::string(1 << 17, 'x')));
    testsupport::TempDir dir;
    const std::string path = dir.File("osb.csv");
    EXPECT_TRUE(AppendToFile(wxString::FromUTF8(path), "1, 70, \n"));
    EXPECT_TRUE(AppendToFile(wxString::FromUTF8(path), "2, 71, \n"));
    EXPECT_EQ(ReadFile(path), "1, 70, \n2, 71, \n");
}

TEST(OnlineBarText, RowEventTextRoundTripsEveryValue)
{
    testsupport::CommaLocale comma;
    const double inf = std::numeric_limits<double>::infinity();
    const CTvxResultRow row = Row({1, 0.1, -2.5e-7, 1e300, -inf, inf, std::nan("")});
    const wxString text = RowEventText(row);
    EXPECT_EQ(text.Find(','), wxNOT_FOUND) << text;
    const CTvxResultRow back = RowFromEventText(text);
    ASSERT_EQ(back.m_count, row.m_count);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.m_values[i], row.m_values[i]) << i;
    EXPECT_TRUE(std::isnan(back.m_values[6]));

    // Text that is not a row gives a row without values; a longer row is cut at the row size.
    for (const wxString& bad : {wxString(), wxString(wxT("1\tx")), wxString(wxT("1\t\t2")), wxString(wxT("1,5"))})
        EXPECT_EQ(RowFromEventText(bad).m_count, 0) << bad;
    wxString many;
    for (int i = 0; i < CTvxResultRow::kMaxValues + 5; ++i)
        many += wxString::Format(wxT("%d\t"), i);
    many.RemoveLast();
    const CTvxResultRow cut = RowFromEventText(many);
    EXPECT_EQ(cut.m_count, CTvxResultRow::kMaxValues);
    EXPECT_EQ(cut.m_values[CTvxResultRow::kMaxValues - 1], CTvxResultRow::kMaxValues - 1);
}
