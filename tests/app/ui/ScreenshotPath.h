// Where the window tests of this folder put their pictures (build/screenshots beside the tests'
// folder of the build), and a grab that first lets the window get on screen and paint.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/window.h>

#include "support/GuiTestSupport.h"

inline std::string ScreenshotPath(const std::string& name)
{
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    exe.RemoveLastDir();
    return (exe.GetPath() + wxT("/screenshots/") + wxString::FromUTF8(name)).utf8_string();
}

// Shows `window`, lets the X server map and paint it for a moment, then saves its picture.
inline bool SaveShownScreenshot(wxWindow* window, const std::string& name)
{
    window->Show();
    window->Raise();
    for (int i = 0; i < 25; ++i) {
        window->Refresh();
        window->Update();
        testsupport::RunPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testsupport::SaveScreenshot(window, ScreenshotPath(name));
}
