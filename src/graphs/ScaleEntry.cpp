#include "graphs/ScaleEntry.h"

#include <cmath>

#include <wx/crt.h>
#include <wx/intl.h>

namespace scaleentry {

wxString FormatEntry(double value)
{
    return wxString::Format(wxT("%f"), value);
}

double ParseEntry(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.mb_str(wxConvLibc);
    if (!bytes.data())
        return 0.0;
    char* end = nullptr;
    return std::strtod(bytes.data(), &end);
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
