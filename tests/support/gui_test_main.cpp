// Entry point of the window tests: the test application object is created and initialised, the
// modal-dialog hook is registered, toolkit assertions and the toolkit's criticals fail the
// running test, then GoogleTest runs.
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <memory>

#ifdef PLOTRELLA_HAVE_GTK3_DRAW
#include <glib.h>
#endif

namespace {

// Watches each test from its set-up to its tear-down: a critical that the toolkit's libraries log
// meanwhile (a layout that asks a control for a negative size) fails it. Tests that watch for
// warnings too make a watch of their own.
class FailOnToolkitCriticals : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_watch = std::make_unique<testsupport::ToolkitWarningWatch>(testsupport::ToolkitWarningWatch::Level::Criticals);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_watch.reset(); }

private:
    std::unique_ptr<testsupport::ToolkitWarningWatch> m_watch;
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailOnToolkitCriticals);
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
