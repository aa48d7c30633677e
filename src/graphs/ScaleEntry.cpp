#include "graphs/ScaleEntry.h"

#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"

namespace scaleentry {

wxString FormatEntry(double value)
{
    return wxString::FromUTF8(numtext::FormatFixed(value, 6));
}

double ParseEntry(const wxString& text)
{
    return numtext::ParseLeadingDouble(text.utf8_string());
}

bool ReadNumber(const wxString& text, double& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return numtext::ParseNearest(trimmed.utf8_string(), value);
}

bool ParseScale(const wxString& max_text, const wxString& min_text, double& max, double& min, wxString& message)
{
    const double new_max = ParseEntry(max_text);
    const double new_min = ParseEntry(min_text);
    if (!std::isfinite(new_max) || !std::isfinite(new_min) || !std::isfinite(new_max - new_min)) {
        message = _("Please enter finite numbers for the maximum and the minimum.");
        return false;
    }
    if (!(new_max > new_min)) {
        message = _("The maximum must be greater than the minimum.");
        return false;
    }
    max = new_max;
    min = new_min;
    return true;
}

} // namespace scaleentry
