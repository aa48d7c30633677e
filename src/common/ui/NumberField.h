// Fields the user types numbers into (read with common/TypedNumber.h): text that is no number is
// refused with a message that names the field. A field is checked when it loses the focus (Tab, a
// click elsewhere) as well as where its dialog reads it.
#pragma once

#include <wx/string.h>

class wxGrid;
class wxTextCtrl;
class wxWindow;

namespace numberfield {

// The name the user reads beside `field`: the label just before it among its parent's children
// (mnemonics, blanks and a trailing ':' or '=' removed); empty when there is none.
wxString LabelOf(const wxWindow* field);

// Shows typednumber::NotANumberMessage for the field (named `name`, or by its label) over the
// field's window; when `defer`, once the current event is done (a message box may not open inside
// a focus change), over that window while it still exists.
void ReportNotANumber(wxWindow* field, const wxString& text, const wxString& name = wxString(), bool defer = true);

// Makes `field` check its text when it loses the focus or Enter is pressed in it: text the user changed to something that is
// no number is refused with the message and the field shows again what it held when it got the
// focus. `name` names the field in the message (its label when empty). Empty text is refused as
// well unless `allow_empty`.
void CheckOnFocusLoss(wxTextCtrl* field, const wxString& name = wxString(), bool allow_empty = false);

// Makes the cells of `column` of `grid` check the text typed into them when their edit ends: text
// that is no number is refused with the message, naming the cell by its column's label and its
// row, and the cell keeps what it held. Empty text is refused as well unless `allow_empty`.
void CheckCellsOnEdit(wxGrid* grid, int column, bool allow_empty = false);

// Reads a field for its dialog: true with `value` for a number; otherwise shows the message now
// (the dialog's OK or command handler is no focus change), puts the focus in the field and gives
// false. Empty text is a number only when `allow_empty`, and then leaves `value` alone.
bool ReadOrTell(wxTextCtrl* field, double& value, const wxString& name = wxString(), bool allow_empty = false);

// For a dialog's command that reads a table: true when `refusal` is empty; otherwise puts the
// table's cursor on the refused cell (`row`, `column`), shows the message and gives false.
bool TellCellRefusal(wxGrid* grid, const wxString& refusal, int row, int column);

} // namespace numberfield
