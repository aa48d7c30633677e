/*
 * Cuts the piece between a key and the following unit out of a mark text and parses it as a
 * double.
 */
#include "model/MarkValues.h"

#include <string>

#include "common/NumberText.h"

double ParseMarkValue(const wxString& text, const wxString& key, const wxString& unit)
{
    if (key.empty())
        return 0.0;
    const size_t at = text.find(key);
    if (at == wxString::npos)
        return 0.0;
    const size_t from = at + key.length();
    // Searching from behind the key keeps an earlier occurrence of the unit from ending the
    // number.
    const size_t end = unit.empty() ? wxString::npos : text.find(unit, from);
    const wxString number = text.substr(from, end == wxString::npos ? wxString::npos : end - from);
    const std::string utf8 = number.utf8_string();
    return numtext::ParseDouble(utf8, '.');
}
