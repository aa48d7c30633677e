// The number fields of the preferences' pages: shown with six decimals ("%f"), read back as the
// leading number of the text, 0 when the text does not begin with one.
#pragma once

#include <wx/string.h>
#include <wx/textctrl.h>

#include "common/NumberText.h"

namespace preffields {

inline wxString SixDecimals(double value) { return wxString::FromUTF8(numtext::FormatFixed(value, 6)); }

inline double NumberIn(const wxTextCtrl* box) { return numtext::ParseDouble(box->GetValue().ToStdString()); }

} // namespace preffields
