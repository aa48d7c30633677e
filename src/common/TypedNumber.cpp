/*
 * Reads typed text as a number and builds the translated messages that refuse it, down to the
 * first unreadable cell of a two-column table.
 */
#include "common/TypedNumber.h"

#include <wx/intl.h>

#include "common/NumberText.h"

namespace typednumber {

namespace {

// Typed text longer than this is shortened in the message.
constexpr size_t MAX_SHOWN_TEXT = 40;

} // namespace

bool Read(const wxString& text, double& value)
{
    return numtext::ParseTypedNumber(text.utf8_string(), value);
}

wxString NotANumberMessage(const wxString& name, const wxString& text)
{
    // The trimmed copy serves the message only; text made of blanks alone is therefore reported as
    // an empty field.
    wxString shown = wxString(text).Trim(true).Trim(false);
    // A text of 50 characters is shown as its first 40 and three dots.
    if (shown.length() > MAX_SHOWN_TEXT)
        shown = shown.Left(MAX_SHOWN_TEXT) + wxT("...");
    if (name.empty()) {
        if (shown.empty())
            return _("A number is needed here; the field was left empty. It keeps its value.");
        return wxString::Format(_("\"%s\" is not a number. The field keeps its value."), shown);
    }
    if (shown.empty())
        return wxString::Format(_("\"%s\" needs a number; the field was left empty. It keeps its value."), name);
    return wxString::Format(_("\"%s\" needs a number; \"%s\" is not one. The field keeps its value."), name, shown);
}

wxString CellName(const wxString& column_title, int row)
{
    return wxString::Format(_("%s, row %d"), column_title, row + 1);
}

wxString TableRefusal(size_t rows, const std::function<wxString(size_t row, int column)>& cell,
                      const std::function<bool(const wxString& text)>& reads, const wxString& title0,
                      const wxString& title1, int* row, int* column)
{
    for (size_t r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c) {
            const wxString text = cell(r, c);
            if (reads(text))
                continue;
            // Both places may be null, and they are written only on a refusal. If the second cell
            // of the first row fails, they receive 0 and 1, while the message says row 1 under
            // title1.
            if (row)
                *row = static_cast<int>(r);
            if (column)
                *column = c;
            return NotANumberMessage(CellName(c == 0 ? title0 : title1, static_cast<int>(r)), text);
        }
    // No refusal message is empty, so an empty result can stand for success.
    return {};
}

} // namespace typednumber
