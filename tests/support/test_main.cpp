// Entry point of every test program: the toolkit's base library is initialised once for the whole
// run (wxString conversions, streams, file names), toolkit assertions fail the running test, then
// GoogleTest runs.
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/string.h>

namespace {

// A failed assertion of the toolkit is a fault in the code under test: it fails the running test.
void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion failed in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << " " << msg.utf8_str().data();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    wxSetAssertHandler(FailOnToolkitAssert);
    return RUN_ALL_TESTS();
}
