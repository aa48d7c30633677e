// The stage table of the energy estimate: rows of a duration in minutes and a value (power,
// resistance or inclination), stored in the record's extra parameters as pairs in row order, and
// what the set-up shows for each kind of equipment.
#pragma once

#include <array>
#include <vector>

#include <wx/string.h>

namespace stagetable {

// The table opens with at least this many rows.
inline constexpr int MIN_ROWS = 20;
// ... and never with more than this many, however many a record names or holds.
inline constexpr int MAX_ROWS = 1000;
// The "Manual" entry of the resistance list: the value column gives the resistance or inclination.
inline constexpr int MANUAL_ID = 1000;

using Row = std::array<wxString, 2>;

// Rows to open with: the stored row count (truncated), at least MIN_ROWS, enough for every whole
// stored pair, at most MAX_ROWS.
int OpeningRows(double stored_rows, size_t extra_count);
// `rows` rows of "0", then the stored pairs written with "%f", one row each, for as long as rows
// remain and a whole pair remains. `dropped` receives the number of whole pairs left out.
std::vector<Row> RowsFromExtra(const std::vector<double>& extra, int rows, size_t* dropped = nullptr);
// The stage count set to `n`: the table grows to n rows (new rows empty) and never shrinks; every
// row from n on is set to "0".
void ApplyStageCount(std::vector<Row>& rows, int n);
// A cell's number as the user typed it (typednumber::Read: a point or the locale's decimal
// separator, the whole text one number); an empty cell, as the rows the stage count adds, reads
// as 0. False, `value` unchanged, for any other text.
bool CellValue(const wxString& text, double& value);
// Why the table cannot be stored: the message for the first cell, row by row, that CellValue
// does not read, naming its column by `titles`; `row` and `column` receive its place. Empty when
// every cell reads.
wxString TableRefusal(const std::vector<Row>& rows, const Row& titles, int* row = nullptr, int* column = nullptr);
// The pairs to store: every row whose two cells are 0 or more, duration then value. False, with
// `extra` unchanged, when a cell does not read (TableRefusal names it).
bool ExtraFromRows(const std::vector<Row>& rows, std::vector<double>& extra);

// What the set-up shows for an equipment index: 0 "Estimated Power" (and any unknown index),
// 1 "Ergometer", 2 "Threadmill".
struct CEquipmentRows
{
    // The revolution sensor and meters per revolution rows.
    bool sensor = false;
    // The resistance or inclination row with its unit list.
    bool resistance = false;
    // Untranslated label of that row and its one unit; empty for equipment 0.
    const char* resistance_label = "";
    const char* unit = "";
    // The stage count and the stage table.
    bool table = true;
    // Untranslated heading of the value column.
    const char* heading = "";
};
// `manual`: "Manual" is selected in the resistance list.
CEquipmentRows EquipmentRows(int equipment, bool manual);
// The untranslated name of equipment `index`; empty outside 0..2.
const char* EquipmentName(int index);

} // namespace stagetable
