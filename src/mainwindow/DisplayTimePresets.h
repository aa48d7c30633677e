// The rules of the display-time preset list: how a preset typed by the user is read, how a
// preset is shown as a row of the list and how the rows are read back. Presets are typed and
// shown in the user's locale (a decimal comma where the locale has one); the stored list holds
// doubles.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

namespace displaytimes {

// Texts longer than this are refused unread; the fixed form of the largest double is shorter.
inline constexpr size_t MAX_PRESET_TEXT = 400;

// The decimal separator of the C library's current locale (the program's locale), '.' when it is
// not a single character.
char LocaleDecimal();

// The text typed for a preset: true, with `value`, when the whole text (blanks around it allowed)
// is one decimal number written with `decimal` or a point as its separator, finite, greater than 0, and
// not so small that its row would read "0.000000". Anything else ("abc", "", "2.5s", "-1", "0",
// "inf", "nan", "1e400", "0.0000001", overlong text) is refused and `value` is left alone.
bool ParsePreset(const wxString& text, char decimal, double& value);

// The row of a preset: printf("%f") in the current locale (2.5 gives "2.500000", or "2,500000"
// under a decimal comma).
wxString FormatPreset(double value);

// The presets of the rows in list order: each row read with ParsePreset; rows that are not valid
// presets (for instance a 0 or a negative value stored by an older version) are left out.
std::vector<double> ReadPresetRows(const wxArrayString& rows, char decimal);

} // namespace displaytimes
