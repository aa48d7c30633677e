/*
 * Quotes a field only where its content calls for it, and fits the separator written before it to
 * the outcome.
 */
#include "common/CsvField.h"

wxString CsvField(const wxString& text, wxUniChar separator)
{
    bool plain = text.find(separator) == wxString::npos;
    for (const wxUniChar c : text)
        if (c == wxT('"') || c == wxT('\r') || c == wxT('\n'))
            plain = false;
    if (plain)
        return text;
    wxString quoted = text;
    quoted.Replace(wxT("\""), wxT("\"\""));
    return wxT("\"") + quoted + wxT("\"");
}

wxString CsvSeparatorBefore(const wxString& field, const wxString& separator)
{
    if (field.empty() || field[0] != wxT('"'))
        return separator;
    wxString bare = separator;
    bare.Trim(true);
    // The separator "; " becomes ";", while a tab or four blanks would trim to nothing and so stay
    // whole.
    return bare.empty() ? separator : bare;
}
