// Entry point of the window tests: the test application object is created and initialised, the
// modal-dialog hook is registered, toolkit assertions fail the running test, then GoogleTest runs.
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#ifdef PLOTRELLA_HAVE_GTK3_DRAW
#include <glib.h>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new testsupport::CTestApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    testsupport::InstallToolkitAssertHandler();
    testsupport::CDialogHook::Get();
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
    // GLib keeps the user folders it is first asked for. Tests point HOME at temporary folders and
    // remove them again; the toolkit's later writes (recent files, bookmarks) must go to the home
    // the run started with instead of making a removed one again.
    g_get_home_dir();
    g_get_user_config_dir();
    g_get_user_data_dir();
    g_get_user_cache_dir();
#endif
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    const bool clean = testsupport::RemoveLeftoverTempDirs();
    return result != 0 ? result : (clean ? 0 : 1);
}
