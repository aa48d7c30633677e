// One field of delimited text as other programs read it (RFC 4180): the text as it is, or in
// double quotes with every quote doubled when it holds the separator, a quote or a line break.
// The results table's comma-separated copies and the data export's column titles both use it.
#pragma once

#include <wx/string.h>

wxString CsvField(const wxString& text, wxUniChar separator = wxT(','));
