// One field of delimited text as other programs read it (RFC 4180): the text as it is, or in
// double quotes with every quote doubled when it holds the separator, a quote or a line break.
// The results table's comma-separated copies and the data export's column titles both use it.
#pragma once

#include <wx/string.h>

wxString CsvField(const wxString& text, wxUniChar separator = wxT(','));

// The separator to write before `field`. Before a quoted field a separator with a mark and
// trailing blanks (", ", "; ") is written without its blanks, so that the quote opens the field
// for a reader that follows RFC 4180 (after ", " the field would begin with a blank and its
// quotes would be read as text). A separator of blanks only is kept as it is.
wxString CsvSeparatorBefore(const wxString& field, const wxString& separator);
