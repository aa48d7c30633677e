// Entry point of the window tests: the test application object is created and initialised, the
// modal-dialog hook is registered, toolkit assertions fail the running test, then GoogleTest runs.
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>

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
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
