// What the online result bars show and write, as plain functions of a result row: the bar kind
// of each calculation slot, cell texts, column labels, and the header and value lines of the
// export file. Numbers are written in the C locale.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

struct CTvxResultRow;
class CTvxOnlineCalcData;

namespace onlinebar {

// How the bar of one calculation slot differs from the others.
struct CBarKind
{
    int m_slot;
    // Short labels by result index.
    const wxString* m_labels;
    int m_label_count;
    // Most columns shown; 0 for no limit.
    int m_column_limit;
    // Minimal width of a column in pixels.
    int m_min_width;
    // The cells read "0.0" after a rebuild (otherwise they are empty).
    bool m_zero_cells;
    // Result 0's label is "#".
    bool m_hash_first;
    // A chosen font size is kept across rebuilds.
    bool m_keeps_font_size;
    // Export choice 2 writes the file (otherwise it posts the event as choice 1 does).
    bool m_writes_file;
};

// The kind of slot 1 … 5; slot 1's for any other number.
const CBarKind& KindOfSlot(int slot);

// Columns the grid shows for `selected` result indexes.
int ColumnCount(const CBarKind& kind, size_t selected);
// Label of result `index`; "-" for an index beyond the label table.
wxString ColumnLabel(const CBarKind& kind, int index);
// Cell text of result `index`: fixed with `decimals` decimals, "-" when the row does not hold it
// or it is not finite.
wxString CellText(const CTvxResultRow& row, int index, int decimals);

// Export file lines (UTF-8): each field followed by ", ", then a line feed. An index the label
// table or the row does not hold gives "-" in the header and an empty field in the value line; so
// does a value that is not finite in the value line.
std::string HeaderLine(const CBarKind& kind, const std::vector<int>& selected);
std::string ValueLine(const CBarKind& kind, const CTvxResultRow& row, const std::vector<int>& selected);

// The text a bar's row event carries: the row's values in their shortest round-trip form
// (C locale), separated by tabs; and the row read back from it. Text that is not such a row gives
// a row without values; at most CTvxResultRow::kMaxValues values are read.
wxString RowEventText(const CTvxResultRow& row);
CTvxResultRow RowFromEventText(const wxString& text);

// Appends `text` to the file at `path` (created when missing) and closes it; false when the file
// cannot be opened or written.
bool AppendToFile(const wxString& path, const std::string& text);

} // namespace onlinebar
