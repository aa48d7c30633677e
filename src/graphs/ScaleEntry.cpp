/*
 * Converts scale limits between numbers and entry text, and checks a typed maximum and minimum as
 * a pair. The pair check stops at the first problem and reports it through a translated message,
 * leaving the caller's limits as they were.
 */
#include "graphs/ScaleEntry.h"

#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/TypedNumber.h"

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
    return typednumber::Read(text, value);
}

bool ParseScale(const wxString& max_text, const wxString& min_text, double& max, double& min, wxString& message)
{
    double new_max = 0.0;
    double new_min = 0.0;
    if (!ReadNumber(max_text, new_max)) {
        message = typednumber::NotANumberMessage(_("Max"), max_text);
        return false;
    }
    if (!ReadNumber(min_text, new_min)) {
        message = typednumber::NotANumberMessage(_("Min"), min_text);
        return false;
    }
    // Testing the difference catches infinity and NaN in either number, and also finite limits
    // such as 1e308 and -1e308 whose range overflows.
    if (!std::isfinite(new_max - new_min)) {
        message = _("Please enter finite numbers for the maximum and the minimum.");
        return false;
    }
    if (!(new_max > new_min)) {
        message = _("The maximum must be greater than the minimum.");
        return false;
    }
    // The limits are handed over together once all checks have passed, so a failure never leaves
    // one new and one old.
    max = new_max;
    min = new_min;
    return true;
}

} // namespace scaleentry
