// The results table of an analysis module, without any window: the cells of the results sheet
// (units row, one row per result, one empty row and the summary block "#", "Mean", "SD", "Max",
// "Min" over the ticked rows), the column and row labels, and the texts that copies and exports
// make of it.
//
// Parameter 0 of a module is the row number (never a column), parameter 1 the row's time in
// seconds from the selection start, the others its results. Column 0 is "Sel" ("Yes" for a ticked
// row, "No" otherwise); column c >= 1 shows the c-th parameter whose bit is set, in index order.
// A parameter in the missing-value set whose value is -1 has no value in that row: its cell is
// empty and the row leaves its statistics; so does a NaN in any column. Short rows and short text lists give empty cells; they
// are never read past. "Max" and "Min" are empty when no row counts; "Mean" and "SD" are empty
// in a column where no row has a value (its count stays 0).
#pragma once

#include <bitset>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class CResultsTable
{
public:
    struct Stats
    {
        int count = 0;
        double mean = 0.0;
        double sd = 0.0;
        double max = 0.0;
        double min = 0.0;
    };

    // ---- What the module hands in
    int m_num_labels = 0;
    const wxString* m_short_labels = nullptr;
    std::vector<wxString> m_units;
    // The record's column bits; bit 0 is always shown and bits from m_num_labels on never are.
    std::bitset<128> m_columns;
    std::bitset<128> m_missing_params;
    int m_num_rows = 0;
    const std::vector<std::vector<double>>* m_row_values = nullptr;
    const std::vector<wxString>* m_row_texts = nullptr;
    // Ticked rows (the module's cycle list); a row without an entry is not ticked.
    std::vector<bool> m_ticks;
    // 0: the time column shows seconds from the selection start; otherwise the time of day.
    int m_time_of_day = 0;
    wxDateTime m_sel_start;
    // printf format of the values, such as "%.3f".
    wxString m_number_format = wxT("%.3f");
    int m_analysis_type = 0;
    // Columns not written in m_number_format: counts as whole numbers; values such as molar
    // concentrations in the shortest form that reads back as the same number (the digits typed).
    std::bitset<128> m_count_params;
    std::bitset<128> m_exact_params;
    // Rates per minute of one cycle each: their Mean is the rate over the mean cycle,
    // count / sum(1 / rate), when every counted rate is positive.
    std::bitset<128> m_rate_params;

    // The shown column set: `bits` with bit 0 set and every bit from `num_labels` on cleared.
    static std::bitset<128> ShownColumns(const std::bitset<128>& bits, int num_labels);
    // The parameter of a module type whose rows carry text (the module's last), or -1.
    static int TextParameter(int analysis_type);
    // "%%.%df" made with `precision` decimals.
    static wxString NumberFormat(int precision);

    // Builds the labels and cells from the members above.
    void Fill();

    // ---- Results of Fill
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    int UnitsRow() const { return m_units_row; }
    const wxString& Cell(int row, int col) const;
    // Row-major, Rows() x Cols().
    const std::vector<wxString>& Cells() const { return m_cells; }
    std::vector<wxString>& Cells() { return m_cells; }
    const std::vector<wxString>& ColLabels() const { return m_col_labels; }
    const std::vector<wxString>& RowLabels() const { return m_row_labels; }
    // Parameter index of each column (column 0: 0).
    const std::vector<int>& ShownParams() const { return m_shown; }
    // Statistics of parameter k (1 .. m_num_labels - 1) over the counted rows.
    Stats StatsOf(int param) const;

    // ---- Texts of copies and exports
    // "Sel", then `separator` and the label of every shown parameter, then "\n".
    wxString HeaderLine(const wxString& separator) const;
    // The text form of the whole grid with tab separators.
    wxString SheetText() const;
    // The text of "Copy" and of text exports: caption and "\n", the report, the header line, the
    // sheet text, "\n\n" and the info text.
    static wxString CopyText(const wxString& caption, const wxString& report, const wxString& header,
                             const wxString& sheet_text, const wxString& info);
    // Comma-separated text as other programs read it: one field quoted by the common CsvField
    // with a comma as the separator.
    static wxString CsvField(const wxString& text);
    // Tab-separated lines as comma-separated lines: every field quoted as CsvField does, ","
    // between fields.
    static wxString CommaSeparated(const wxString& text);
    // The sheet text of a dense grid (`rows` rows of `cols` cells, row-major) in the
    // comma-separated form.
    static wxString CommaSeparatedSheet(std::vector<wxString> grid, int rows, int cols);

private:
    wxString FormatValue(double value, std::string& buffer) const;
    wxString FormatParam(int param, double value, std::string& buffer) const;
    bool IsCountParam(int param) const;
    wxString FormatTime(double seconds) const;
    const std::vector<double>* Row(int i) const;
    bool Value(int row, int param, double& value) const;
    bool Ticked(int row) const { return row >= 0 && static_cast<size_t>(row) < m_ticks.size() && m_ticks[row]; }

    int m_rows = 0;
    int m_cols = 0;
    int m_units_row = 0;
    int m_decimals = -1;
    std::vector<wxString> m_cells;
    std::vector<wxString> m_col_labels;
    std::vector<wxString> m_row_labels;
    std::vector<int> m_shown;
    std::vector<Stats> m_stats;
};
