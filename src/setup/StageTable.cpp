/*
 * Converts a stage table between pairs of numbers in a record and rows of cell texts, and picks
 * the rows and labels for each kind of equipment. OpeningRows gives the row count that
 * RowsFromExtra fills, ApplyStageCount adjusts the edited table, and ExtraFromRows turns it back
 * into pairs. TableRefusal and ExtraFromRows share CellValue as the rule for reading a cell, so
 * they agree on which tables can be stored.
 */
#include "setup/StageTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/TypedNumber.h"

namespace stagetable {

int OpeningRows(double stored_rows, size_t extra_count)
{
    int rows = MIN_ROWS;
    // Compared with MAX_ROWS before the cast, so that a huge stored count cannot overflow int.
    if (std::isfinite(stored_rows) && stored_rows > rows)
        rows = stored_rows >= MAX_ROWS ? MAX_ROWS : static_cast<int>(stored_rows);
    // An odd last value is not a pair: 45 values make 22 pairs, which raise the 20 rows to 22.
    const size_t pairs = std::min(extra_count / 2, static_cast<size_t>(MAX_ROWS));
    return std::max(rows, static_cast<int>(pairs));
}

std::vector<Row> RowsFromExtra(const std::vector<double>& extra, int rows, size_t* dropped)
{
    std::vector<Row> table(static_cast<size_t>(std::max(rows, 0)), Row{wxT("0"), wxT("0")});
    const size_t pairs = extra.size() / 2;
    const size_t shown = std::min(pairs, table.size());
    for (size_t j = 0; j < shown; ++j) {
        table[j][0] = wxString::FromUTF8(numtext::FormatFixed(extra[2 * j], 6));
        table[j][1] = wxString::FromUTF8(numtext::FormatFixed(extra[2 * j + 1], 6));
    }
    if (dropped)
        *dropped = pairs - shown;
    return table;
}

void ApplyStageCount(std::vector<Row>& rows, int n)
{
    n = std::max(n, 0);
    if (rows.size() < static_cast<size_t>(n))
        rows.resize(static_cast<size_t>(n));
    // With 20 rows and n = 5, rows 5 to 19 become "0"; with n = 25 five empty rows are added and
    // nothing is zeroed.
    for (size_t j = static_cast<size_t>(n); j < rows.size(); ++j)
        rows[j] = Row{wxT("0"), wxT("0")};
}

bool CellValue(const wxString& text, double& value)
{
    // Trim changes the string it is called on, hence the copy. A cell of blanks counts as empty.
    if (wxString(text).Trim(true).Trim(false).empty()) {
        value = 0.0;
        return true;
    }
    return typednumber::Read(text, value);
}

wxString TableRefusal(const std::vector<Row>& rows, const Row& titles, int* row, int* column)
{
    return typednumber::TableRefusal(
        rows.size(), [&rows](size_t r, int c) { return rows[r][static_cast<size_t>(c)]; },
        [](const wxString& text) {
            double value = 0.0;
            return CellValue(text, value);
        },
        titles[0], titles[1], row, column);
}

bool ExtraFromRows(const std::vector<Row>& rows, std::vector<double>& extra)
{
    // Collected apart and moved over at the end, so a bad cell in a late row cannot leave `extra`
    // half rewritten.
    std::vector<double> read;
    for (const Row& row : rows) {
        double duration = 0.0, value = 0.0;
        if (!CellValue(row[0], duration) || !CellValue(row[1], value))
            return false;
        // One negative cell leaves out the whole row, while a row of two zeros is stored.
        if (duration >= 0.0 && value >= 0.0) {
            read.push_back(duration);
            read.push_back(value);
        }
    }
    extra = std::move(read);
    return true;
}

CEquipmentRows EquipmentRows(int equipment, bool manual)
{
    CEquipmentRows rows;
    switch (equipment) {
    case 1:
    case 2:
        rows.sensor = true;
        rows.resistance = true;
        rows.resistance_label = equipment == 1 ? wxTRANSLATE("Resistance Channel") : wxTRANSLATE("Inclination Channel");
        rows.unit = equipment == 1 ? wxTRANSLATE("kp") : wxTRANSLATE("Degrees");
        // With a sensor the table is shown only for the manual choice; the default branch keeps it
        // shown.
        rows.table = manual;
        rows.heading = equipment == 1 ? wxTRANSLATE("Resistance") : wxTRANSLATE("Inclination");
        break;
    default: rows.heading = wxTRANSLATE("Energy"); break;
    }
    return rows;
}

const char* EquipmentName(int index)
{
    switch (index) {
    case 0: return wxTRANSLATE("Estimated Power");
    case 1: return wxTRANSLATE("Ergometer");
    case 2: return wxTRANSLATE("Threadmill");
    default: return "";
    }
}

} // namespace stagetable
