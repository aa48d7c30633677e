/*
 * Turns rows of analysis values into a grid of text cells, with an optional units row on top and
 * count, mean, deviation, maximum and minimum below, and writes text out for copying or as
 * comma-separated fields. Fill does the main work: it picks the columns, computes statistics over
 * the ticked rows, then formats the cells. The lookups and text builders read what Fill left
 * behind, so it has to run again after the rows, ticks, columns or format change. Parameters and
 * grid columns are numbered differently: statistics, units and labels go by parameter, cells by
 * column, and m_shown maps column to parameter.
 */
#include "analysis/CResultsTable.h"

#include <cmath>
#include <string>

#include "common/CsvField.h"
#include "common/NumberText.h"
#include "graphs/SheetText.h"

namespace {

// Cell returns a reference, so its out-of-range answer needs an object that outlives the call.
const wxString kNoCellText;

// The decimals of a plain "%.Nf" format, or -1 for any other format.
int FixedFormatDecimals(const wxString& format)
{
    // "%.3f" is the shortest form accepted: four characters, whose middle part "3" gives 3
    // decimals.
    if (format.length() < 4 || format[0] != wxT('%') || format[1] != wxT('.') || format.Last() != wxT('f'))
        return -1;
    long decimals = -1;
    if (!format.Mid(2, format.length() - 3).ToLong(&decimals) || decimals < 0 || decimals > 30)
        return -1;
    return static_cast<int>(decimals);
}

// A number that rounds to zero reads without a sign: "-0.000" becomes "0.000".
wxString WithoutNegativeZero(const std::string& text)
{
    // Only zeros and points may follow the minus, so "-0.001" keeps its sign.
    const bool negative_zero =
        text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos;
    return negative_zero ? wxString::FromUTF8(text.data() + 1, text.size() - 1)
                         : wxString::FromUTF8(text.data(), text.size());
}

} // namespace

// With num_labels 5, bits 5 to 127 are cleared. Bit 0 is set last, so the tick column stays even
// when there are no labels.
std::bitset<128> CResultsTable::ShownColumns(const std::bitset<128>& bits, int num_labels)
{
    std::bitset<128> shown = bits;
    for (int j = num_labels < 0 ? 0 : num_labels; j < 128; ++j)
        shown.reset(static_cast<size_t>(j));
    shown.set(0);
    return shown;
}

// The -1 for other analysis types matches no parameter, so Fill then treats no column as text.
int CResultsTable::TextParameter(int analysis_type)
{
    switch (analysis_type) {
    case 1:
        return 114;
    case 3:
        return 17;
    case 4:
        return 14;
    case 8:
        return 7;
    default:
        return -1;
    }
}

wxString CResultsTable::NumberFormat(int precision)
{
    return wxString::Format(wxT("%%.%df"), precision);
}

const wxString& CResultsTable::Cell(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return kNoCellText;
    // The row is widened before multiplying, so the index is not computed in int.
    return m_cells[static_cast<size_t>(row) * m_cols + col];
}

// Takes a parameter number, not a grid column; a parameter that is not shown has statistics too.
CResultsTable::Stats CResultsTable::StatsOf(int param) const
{
    if (param < 0 || static_cast<size_t>(param) >= m_stats.size())
        return Stats();
    return m_stats[param];
}

const std::vector<double>* CResultsTable::Row(int i) const
{
    if (!m_row_values || i < 0 || static_cast<size_t>(i) >= m_row_values->size())
        return nullptr;
    return &(*m_row_values)[i];
}

// Rows may be shorter than the label list; a parameter past the end counts as missing. On NaN the
// output is already overwritten when false is returned, so callers must test the result before
// using it.
bool CResultsTable::Value(int row, int param, double& value) const
{
    const std::vector<double>* values = Row(row);
    if (!values || param < 0 || static_cast<size_t>(param) >= values->size())
        return false;
    value = (*values)[param];
    // A value that is not a number is missing in every column.
    return !std::isnan(value);
}

// Depends on m_decimals, which Fill derives from m_number_format; any format that is not plain
// fixed-point goes through wxString::Format. The buffer belongs to the caller, so one string
// serves a whole run of cells.
wxString CResultsTable::FormatValue(double value, std::string& buffer) const
{
    if (m_decimals >= 0) {
        buffer.clear();
        numtext::AppendFixed(buffer, value, m_decimals);
        return WithoutNegativeZero(buffer);
    }
    return WithoutNegativeZero(wxString::Format(m_number_format, value).utf8_string());
}

bool CResultsTable::IsCountParam(int param) const
{
    const size_t bit = static_cast<size_t>(param);
    return param >= 0 && bit < m_count_params.size() && m_count_params.test(bit);
}

wxString CResultsTable::FormatParam(int param, double value, std::string& buffer) const
{
    const size_t bit = static_cast<size_t>(param);
    // Below 1e15 a double still holds whole numbers exactly. Infinite or larger values fall
    // through to the formats below.
    if (IsCountParam(param) && std::isfinite(value) && std::fabs(value) < 1e15) {
        buffer.clear();
        numtext::AppendFixed(buffer, std::round(value), 0);
        return WithoutNegativeZero(buffer);
    }
    if (param >= 0 && bit < m_exact_params.size() && m_exact_params.test(bit))
        return WithoutNegativeZero(numtext::FormatShortest(value));
    return FormatValue(value, buffer);
}

wxString CResultsTable::FormatTime(double seconds) const
{
    if (!m_sel_start.IsValid() || !std::isfinite(seconds) || std::fabs(seconds) > 1e9)
        return wxString();
    // Both parts truncate toward zero and keep the same sign: -1.5 gives -1 s and -500 ms, which
    // add up correctly. The 1e9 limit above keeps the seconds within a 32-bit long.
    const long whole = static_cast<long>(seconds);
    const long millis = static_cast<long>(seconds * 1000.0 - static_cast<double>(whole) * 1000.0);
    const wxDateTime at = m_sel_start + wxTimeSpan(0, 0, whole, millis);
    return at.Format(wxT("%Y-%m-%d %H:%M:%S.%l"));
}

void CResultsTable::Fill()
{
    const int n = m_num_labels < 0 ? 0 : (m_num_labels > 127 ? 127 : m_num_labels);
    const int R = m_num_rows < 0 ? 0 : m_num_rows;
    // Must come before the first formatted cell, since FormatValue chooses its path by it.
    m_decimals = FixedFormatDecimals(m_number_format);

    const std::bitset<128> shown = ShownColumns(m_columns, n);
    // Column 0 is the ticks. With parameters 2 and 5 shown, m_shown becomes 0, 2, 5, so grid
    // column 2 holds parameter 5.
    m_shown.assign(1, 0);
    for (int j = 1; j < n; ++j)
        if (shown.test(static_cast<size_t>(j)))
            m_shown.push_back(j);
    m_cols = static_cast<int>(m_shown.size());
    m_units_row = m_units.empty() ? 0 : 1;
    const int S = m_units_row;
    // The six extra rows are one blank and five summaries. With 3 data rows and a units row there
    // are 10: units 0, data 1 to 3, blank 4, summaries 5 to 9.
    m_rows = R + S + 6;

    m_col_labels.assign(m_cols, wxString());
    m_col_labels[0] = wxT("Sel");
    for (int c = 1; c < m_cols; ++c)
        if (m_short_labels)
            m_col_labels[c] = m_short_labels[m_shown[c]];

    m_row_labels.assign(m_rows, wxString());
    if (S)
        m_row_labels[0] = wxT("units");
    for (int i = 0; i < R; ++i)
        m_row_labels[S + i] = wxString::Format(wxT("%d"), i + 1);

    // Statistics of every parameter, shown or not.
    m_stats.assign(n > 0 ? n : 1, Stats());
    for (int k = 1; k < n; ++k) {
        Stats& s = m_stats[k];
        const bool missing_test = m_missing_params.test(static_cast<size_t>(k));
        double sum = 0.0;
        for (int i = 0; i < R; ++i) {
            double v = 0.0;
            // For parameters marked in m_missing_params exactly -1 means no value; for others it
            // is an ordinary number. The same test must stand in all three passes, or the sums
            // would not match the count.
            if (!Ticked(i) || !Value(i, k, v) || (missing_test && v == -1.0))
                continue;
            // The first value seeds both extremes, so they do not depend on the initial contents
            // of Stats.
            if (s.count == 0 || v > s.max)
                s.max = v;
            if (s.count == 0 || v < s.min)
                s.min = v;
            sum += v;
            ++s.count;
        }
        if (s.count == 0)
            continue;
        s.mean = sum / s.count;
        double squares = 0.0;
        for (int i = 0; i < R; ++i) {
            double v = 0.0;
            if (!Ticked(i) || !Value(i, k, v) || (missing_test && v == -1.0))
                continue;
            squares += (v - s.mean) * (v - s.mean);
        }
        // Divides by the count, not count - 1: values 2 and 4 give mean 3, squares 2 and deviation
        // 1, and a single value gives 0.
        s.sd = std::sqrt(squares / s.count);
        // Rates are averaged through their periods: 10 and 30 give 2 / (0.1 + 0.0333) = 15, not
        // 20. A zero or negative rate leaves the arithmetic mean. This has to follow the
        // deviation, which needs the arithmetic mean in s.mean.
        if (m_rate_params.test(static_cast<size_t>(k)) && s.min > 0.0) {
            double periods = 0.0;
            for (int i = 0; i < R; ++i) {
                double v = 0.0;
                if (!Ticked(i) || !Value(i, k, v) || (missing_test && v == -1.0))
                    continue;
                periods += 1.0 / v;
            }
            // The deviation stays that of the rates themselves.
            s.mean = s.count / periods;
        }
    }

    m_cells.assign(static_cast<size_t>(m_rows) * m_cols, wxString());
    // Unlike Cell this does no bounds check; the loops below stay inside m_rows and m_cols.
    auto cell = [this](int r, int c) -> wxString& { return m_cells[static_cast<size_t>(r) * m_cols + c]; };

    if (S)
        for (int c = 1; c < m_cols; ++c)
            if (static_cast<size_t>(m_shown[c]) < m_units.size())
                cell(0, c) = m_units[m_shown[c]];

    static const wxString kSummary[] = {wxT("#"), wxT("Mean"), wxT("SD"), wxT("Max"), wxT("Min")};
    for (int s = 0; s < 5; ++s)
        cell(S + R + 1 + s, 0) = kSummary[s];

    const wxString yes = wxT("Yes");
    const wxString no = wxT("No");
    for (int i = 0; i < R; ++i)
        cell(S + i, 0) = Ticked(i) ? yes : no;

    const int text_param = TextParameter(m_analysis_type);
    std::string buffer;
    for (int c = 1; c < m_cols; ++c) {
        const int k = m_shown[c];
        // Row texts replace the numbers only when their parameter is the last shown column;
        // elsewhere it is formatted as numbers.
        const bool text_column = (k == text_param && c == m_cols - 1);
        // Parameter 1 is the time, and its summary cells stay blank although its statistics are
        // computed.
        if (k == 1) {
            for (int i = 0; i < R; ++i) {
                double v = 0.0;
                if (Value(i, 1, v))
                    cell(S + i, c) = m_time_of_day ? FormatTime(v) : FormatParam(1, v, buffer);
            }
            continue;
        }
        if (text_column) {
            for (int i = 0; i < R; ++i)
                if (m_row_texts && static_cast<size_t>(i) < m_row_texts->size())
                    cell(S + i, c) = (*m_row_texts)[i];
            continue;
        }
        const bool missing_test = m_missing_params.test(static_cast<size_t>(k));
        bool any_value = false;
        for (int i = 0; i < R; ++i) {
            double v = 0.0;
            // Unticked rows still show their values; ticks affect only the statistics.
            if (Value(i, k, v) && !(missing_test && v == -1.0)) {
                cell(S + i, c) = FormatParam(k, v, buffer);
                any_value = true;
            }
        }
        const Stats& s = m_stats[k];
        cell(S + R + 1, c) = wxString::Format(wxT("%d"), s.count);
        // A column without a single value has no mean or deviation to show; with values that are
        // all unticked they read 0.
        if (any_value) {
            // The mean and deviation of counts read as counts where they are whole numbers.
            const auto summary = [&](double v) {
                // For a count, a mean of 12 reads "12", while 12.5 takes the table's number format
                // so its fraction is not rounded away.
                return IsCountParam(k) && v == std::round(v) ? FormatParam(k, v, buffer) : FormatValue(v, buffer);
            };
            cell(S + R + 2, c) = summary(s.mean);
            cell(S + R + 3, c) = summary(s.sd);
        }
        // Maximum and minimum need a ticked value; without one they stay blank.
        if (s.count > 0) {
            cell(S + R + 4, c) = FormatParam(k, s.max, buffer);
            cell(S + R + 5, c) = FormatParam(k, s.min, buffer);
        }
    }
}

wxString CResultsTable::HeaderLine(const wxString& separator) const
{
    wxString line = wxT("Sel");
    for (int c = 1; c < m_cols; ++c)
        line << separator << m_col_labels[c];
    line << wxT("\n");
    return line;
}

wxString CResultsTable::SheetText() const
{
    return SheetTextForm(m_cells, m_rows, m_cols);
}

// Nothing is put between report, header and sheet, so each must bring its own line end, as
// HeaderLine does.
wxString CResultsTable::CopyText(const wxString& caption, const wxString& report, const wxString& header,
                                 const wxString& sheet_text, const wxString& info)
{
    wxString text;
    text << caption << wxT("\n") << report << header << sheet_text << wxT("\n\n") << info;
    return text;
}

wxString CResultsTable::CsvField(const wxString& text)
{
    // The leading :: reaches the two-argument function; the bare name would find this member
    // instead.
    return ::CsvField(text, wxT(','));
}

// Expects tab-separated lines. Every tab or newline ends a field, so text containing one is split
// there.
wxString CResultsTable::CommaSeparated(const wxString& text)
{
    wxString out;
    out.reserve(text.length() + text.length() / 8);
    wxString field;
    for (const wxUniChar c : text) {
        if (c == wxT('\t') || c == wxT('\n')) {
            out << CsvField(field) << (c == wxT('\t') ? wxT(',') : wxT('\n'));
            field.clear();
        } else {
            field << c;
        }
    }
    // The last field has no delimiter after it and is written here.
    out << CsvField(field);
    return out;
}

// The grid is taken by value, so the cells are rewritten in a copy. Escaping happens before
// joining, while a comma inside a cell can still be told from a separator.
wxString CResultsTable::CommaSeparatedSheet(std::vector<wxString> grid, int rows, int cols)
{
    for (wxString& cell : grid)
        if (!cell.empty())
            cell = CsvField(cell);
    return SheetTextForm(grid, rows, cols, wxT(","));
}
