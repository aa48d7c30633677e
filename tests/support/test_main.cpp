// Entry point of every test program without windows: the toolkit's base library is initialised
// once for the whole run (wxString conversions, streams, file names), toolkit assertions fail the
// running test, then GoogleTest runs.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    testsupport::InstallToolkitAssertHandler();
    const int result = RUN_ALL_TESTS();
    const bool clean = testsupport::RemoveLeftoverTempDirs();
    return result != 0 ? result : (clean ? 0 : 1);
}
