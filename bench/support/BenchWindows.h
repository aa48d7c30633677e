// The shared entry point starts only the toolkit's base; benchmarks of window code start a GUI
// application with this first (they need a display: DISPLAY set, Xvfb will do).
#pragma once

#include <chrono>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/utils.h>

inline bool StartBenchWindows()
{
    static const bool started = [] {
        if (wxTheApp && wxTheApp->IsGUI())
            return true;
        auto* app = new wxApp;
        wxApp::SetInstance(app);
        int argc = 1;
        static wxChar name[] = wxT("plotrella_bench");
        static wxChar* argv[] = {name, nullptr};
        if (!app->Initialize(argc, argv))
            return false;
        // Messages go to the error stream: a message box kept for the end would wait for a click
        // that never comes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        return true;
    }();
    return started;
}

// Lets the toolkit run, 10 ms at a time, until `condition` holds (a window is mapped, a canvas has
// painted) or `rounds` turns have passed.
template <typename Condition>
inline void YieldUntil(Condition condition, int rounds = 200)
{
    for (int k = 0; k < rounds && !condition(); ++k) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Runs an event loop of its own until `done` holds or `seconds` have passed, looking every 20 ms:
// events posted from other threads (a recording's) are handled as the program's main loop would.
template <typename Done>
inline void RunLoop(double seconds, Done done)
{
    wxGUIEventLoop loop;
    wxTimer check;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() >= end)
            loop.Exit();
    });
    check.Start(20);
    loop.Run();
}
