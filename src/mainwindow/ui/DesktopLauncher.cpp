/*
 * Opens documents and web pages with the desktop's default programs through wxWidgets, behind one
 * launcher object that callers share; an empty path or address returns false without a launch.
 */
#include "mainwindow/DesktopLauncher.h"

#include <wx/filename.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

namespace {

class CWxDesktopLauncher : public CDesktopLauncher
{
public:
    bool OpenDocument(const wxString& path) override
    {
        if (path.empty())
            return false;
        wxFileName name(path);
        // A relative path is resolved against the current working directory.
        name.MakeAbsolute();
        return wxLaunchDefaultApplication(name.GetFullPath());
    }
    bool OpenWebPage(const wxString& address) override
    {
        return !address.empty() && wxLaunchDefaultBrowser(address);
    }
};

} // namespace

CDesktopLauncher& GetDesktopLauncher()
{
    static CWxDesktopLauncher launcher;
    return launcher;
}
