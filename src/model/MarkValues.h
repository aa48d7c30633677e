// Numbers written into mark texts by the acquisition side, e.g. "Baro.P.= 755mmHg Temp.= 21.5degC:".
#pragma once

#include <wx/string.h>

// The number that follows the first `key` in `text`, read up to the next `unit` after it (or the
// end of the text): blanks after the key are skipped and a point is the decimal separator,
// whatever the user's locale. A missing key or a key without a number gives 0.
double ParseMarkValue(const wxString& text, const wxString& key, const wxString& unit);
