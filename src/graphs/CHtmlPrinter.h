// Printing of an HTML page: the main window implements it with its HTML printing object (which
// offers the print dialog); dialogs find it among their parents.
#pragma once

#include <wx/string.h>

class CHtmlPrinter
{
public:
    virtual ~CHtmlPrinter() = default;
    virtual void PrintHtml(const wxString& html) = 0;
};
