// Numbers the user types into fields, as text: read in the user's locale (a decimal comma where it
// has one) as well as with a point, the whole text a number; and the message that refuses text
// that is no number, naming the field. The window side (checking a field when it loses the focus)
// is common/ui/NumberField.h.
#pragma once

#include <cstddef>
#include <functional>

#include <wx/string.h>

namespace typednumber {

// `text` as a number the user typed (numtext::ParseTypedNumber); false, `value` unchanged, for
// anything else.
bool Read(const wxString& text, double& value);

// The message for `text` typed into the field named `name` (no name: the field is not named).
wxString NotANumberMessage(const wxString& name, const wxString& text);

// The name of a table's cell in such a message: its column's title and its row counted from 1
// ("Voltage, row 2" for row index 1).
wxString CellName(const wxString& column_title, int row);

// Why a table of `rows` rows and two columns cannot be read: the message for the first cell, row
// by row, that `reads` does not take, naming its column by `titles`; `row` and `column` receive
// its place. Empty when every cell reads. `cell` gives the text of a row's column 0 or 1.
wxString TableRefusal(size_t rows, const std::function<wxString(size_t row, int column)>& cell,
                      const std::function<bool(const wxString& text)>& reads, const wxString& title0,
                      const wxString& title1, int* row, int* column);

} // namespace typednumber
