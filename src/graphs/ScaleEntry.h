// Reading the two entries of a scale (maximum and minimum) as the user typed them.
#pragma once

#include <wx/string.h>

namespace scaleentry {

// The scale as entry text: printf("%f") with a decimal point whatever the locale (5 gives
// "5.000000").
wxString FormatEntry(double value);

// The leading number of `text` as the C library reads it in the C locale; 0 when the text does
// not begin with a number. May give infinity or NaN ("inf", "nan", "1e400").
double ParseEntry(const wxString& text);

// The whole entry as a number the user typed (a point or the locale's decimal separator, blanks
// around it allowed); false, with `value` unchanged, for any other text.
bool ReadNumber(const wxString& text, double& value);

// Reads both entries (ReadNumber). False, with a message for the user naming the entry, when
// either is not a number, or when the maximum is not above the minimum; then `max` and `min` are
// left unchanged.
bool ParseScale(const wxString& max_text, const wxString& min_text, double& max, double& min, wxString& message);

} // namespace scaleentry
