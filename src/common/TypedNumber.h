// Numbers the user types into fields, as text: read in the user's locale (a decimal comma where it
// has one) as well as with a point, the whole text a number; and the message that refuses text
// that is no number, naming the field. The window side (checking a field when it loses the focus)
// is common/ui/NumberField.h.
#pragma once

#include <wx/string.h>

namespace typednumber {

// `text` as a number the user typed (numtext::ParseTypedNumber); false, `value` unchanged, for
// anything else.
bool Read(const wxString& text, double& value);

// The message for `text` typed into the field named `name` (no name: the field is not named).
wxString NotANumberMessage(const wxString& name, const wxString& text);

} // namespace typednumber
