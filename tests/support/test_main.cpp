// Entry point of every test program: the toolkit's base library is initialised once for the whole
// run (wxString conversions, streams, file names), then GoogleTest runs.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    return RUN_ALL_TESTS();
}
