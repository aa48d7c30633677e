// Opening documents and web pages with the desktop's own programs, for the help, experiment-page
// and setting commands. Only this: every other program starts through the user-interface
// services. The program's launcher is in src/mainwindow/ui; tests record what would be opened.
#pragma once

#include <wx/string.h>

class CDesktopLauncher
{
public:
    virtual ~CDesktopLauncher() = default;
    // Opens the document at `path` with the program the desktop associates with it. The path is
    // made absolute first, so it can never be read as an option. False when nothing was started.
    virtual bool OpenDocument(const wxString& path) = 0;
    // Opens `address` in the default web browser; false when nothing was started.
    virtual bool OpenWebPage(const wxString& address) = 0;
};

// The program's launcher (the toolkit's default-application and default-browser calls).
CDesktopLauncher& GetDesktopLauncher();
