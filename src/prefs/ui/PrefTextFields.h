// The number fields of the preferences' pages: shown with six decimals ("%f"), read back as the
// number the user typed (a point or the locale's decimal separator). Every such field refuses text
// that is no number when it is left (numberfield::CheckOnFocusLoss), so the 0 read for such text
// is never stored from what a user typed.
#pragma once

#include <wx/string.h>
#include <wx/textctrl.h>

#include "common/NumberText.h"
#include "common/TypedNumber.h"

namespace preffields {

inline wxString SixDecimals(double value) { return wxString::FromUTF8(numtext::FormatFixed(value, 6)); }

inline double NumberIn(const wxTextCtrl* box)
{
    double value = 0.0;
    return typednumber::Read(box->GetValue(), value) ? value : 0.0;
}

} // namespace preffields
