// Where the window tests of this folder put their pictures: build/screenshots beside the tests'
// folder of the build.
#pragma once

#include <string>

#include <wx/filename.h>
#include <wx/stdpaths.h>

inline std::string ScreenshotPath(const std::string& name)
{
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    exe.RemoveLastDir();
    return (exe.GetPath() + wxT("/screenshots/") + wxString::FromUTF8(name)).utf8_string();
}
