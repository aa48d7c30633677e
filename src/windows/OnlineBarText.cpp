/*
 * Holds the table of bar kinds and turns result rows into cell texts, export file lines and event
 * texts. The header and value lines walk the same selected indexes under the same column limit,
 * which keeps each value under its label. Event text is read back by the function that mirrors its
 * writer, so the tab and the forms of non-finite values must stay the same in both.
 */
#include "windows/OnlineBarText.h"

#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/WorkingFile.h"
#include "common/ResultLabels.h"
#include "model/CTvxResultHandOver.h"

namespace onlinebar {

const CBarKind& KindOfSlot(int slot)
{
    // The entries stand in slot order because the lookup below uses slot - 1; a new kind goes at
    // the end and the bound 5 moves with it.
    static const CBarKind kinds[] = {
        {1, Online_PVLOOP_Short_Labels, ONLINE_PVLOOP_COLUMNS, 0, 25, true, false, true, true},
        {2, Online_BP_Short_Labels, ONLINE_BP_COLUMNS, 17, 5, false, false, false, true},
        {3, Online_MB_Short_Labels, ONLINE_MB_COLUMNS, 13, 5, false, true, false, false},
        {4, Online_MC_Short_Labels, ONLINE_MC_COLUMNS, 12, 5, false, true, false, false},
        {5, Online_OSB_Short_Labels, ONLINE_OSB_COLUMNS, 0, 25, true, false, true, true},
    };
    return slot >= 1 && slot <= 5 ? kinds[slot - 1] : kinds[0];
}

int ColumnCount(const CBarKind& kind, size_t selected)
{
    // Slot 2 with 20 selected results gives its limit of 17, while slot 1 has limit 0 and gives
    // 20.
    const int count = static_cast<int>(selected);
    return kind.m_column_limit > 0 && count > kind.m_column_limit ? kind.m_column_limit : count;
}

wxString ColumnLabel(const CBarKind& kind, int index)
{
    if (index == 0 && kind.m_hash_first)
        return _("#");
    if (index < 0 || index >= kind.m_label_count)
        return wxT("-");
    return wxGetTranslation(kind.m_labels[index]);
}

wxString CellText(const CTvxResultRow& row, int index, int decimals)
{
    // A result that is not finite (a flat beat, a zero divisor) has no value.
    if (index < 0 || index >= row.m_count || !std::isfinite(row.m_values[index]))
        return wxT("-");
    return wxString::FromUTF8(numtext::FormatFixed(row.m_values[index], decimals));
}

std::string HeaderLine(const CBarKind& kind, const std::vector<int>& selected)
{
    std::string line;
    const int columns = ColumnCount(kind, selected.size());
    for (int i = 0; i < columns; ++i) {
        // The column count is at most the size of the selection, so this index stays inside it.
        const int k = selected[static_cast<size_t>(i)];
        // The label comes from the table even for result 0 of the kinds whose grid shows "#"
        // there.
        line += k >= 0 && k < kind.m_label_count ? wxGetTranslation(kind.m_labels[k]).utf8_string() : "-";
        line += ", ";
    }
    return line + "\n";
}

std::string ValueLine(const CBarKind& kind, const CTvxResultRow& row, const std::vector<int>& selected)
{
    std::string line;
    const int columns = ColumnCount(kind, selected.size());
    for (int i = 0; i < columns; ++i) {
        const int k = selected[static_cast<size_t>(i)];
        // A missing or non-finite value still gets its separator below, so the later fields stay
        // in their columns.
        if (k >= 0 && k < row.m_count && std::isfinite(row.m_values[k]))
            line += numtext::FormatG(row.m_values[k]);
        line += ", ";
    }
    return line + "\n";
}

wxString RowEventText(const CTvxResultRow& row)
{
    std::string text;
    for (int i = 0; i < row.m_count && i < CTvxResultRow::kMaxValues; ++i) {
        if (i > 0)
            text += '\t';
        text += numtext::FormatShortest(row.m_values[i]);
    }
    return wxString::FromUTF8(text);
}

CTvxResultRow RowFromEventText(const wxString& text)
{
    CTvxResultRow row;
    const std::string bytes = text.utf8_string();
    if (bytes.empty())
        return row;
    size_t start = 0;
    while (row.m_count < CTvxResultRow::kMaxValues) {
        const size_t end = bytes.find('\t', start);
        std::string field = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        double value = 0.0;
        // The sign is taken off first so that "-nan" and "-inf" are recognised as well; a number
        // is parsed from the whole field with its sign.
        const bool negative = !field.empty() && field[0] == '-';
        const std::string magnitude = negative ? field.substr(1) : field;
        if (magnitude == "nan")
            value = std::nan("");
        else if (magnitude == "inf")
            value = negative ? -HUGE_VAL : HUGE_VAL;
        else if (numtext::IsCompleteNumber(field))
            value = numtext::ParseDouble(field);
        else
            return CTvxResultRow();
        // Values are kept only if all fields read are valid: a bad field returns a fresh row above
        // and drops those before it.
        row.m_values[row.m_count++] = value;
        if (end == std::string::npos)
            break;
        // Reached only when a tab was found; npos + 1 would wrap to 0 and read the text again from
        // its beginning.
        start = end + 1;
    }
    return row;
}

bool AppendToFile(const wxString& path, const std::string& text)
{
    if (path.empty())
        return false;
    return WriteWorkingFile(path, text, true) == 0;
}

} // namespace onlinebar
