/*
 * Checks the trace writer, which appends lines to the file at one shared path and drops them while
 * that path is empty or cannot be opened. The path outlives a single test, so each test sets it
 * before writing, and the fixture supplies a temporary folder. What was written is then read back
 * and compared as whole lines.
 */
#include "common/TraceLog.h"

#include "support/TestSupport.h"

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>

namespace {

using testsupport::ReadAll;

// Restores the writer's path after each test.
struct TraceLogTest : ::testing::Test
{
    wxString previous = GetTraceLogPath();
    testsupport::TempDir dir;
    // The destructor's body runs before the members are destroyed, so the writer has left the
    // temporary folder before that goes.
    ~TraceLogTest() override { SetTraceLogPath(previous); }
};

} // namespace

TEST_F(TraceLogTest, AppendsLinesOnlyWhileAPathIsSet)
{
    const std::string path = dir.File("trace.log");
    SetTraceLogPath(wxString());
    WriteTraceLine(wxT("lost"));
    EXPECT_FALSE(wxFileExists(path));

    { std::ofstream(path) << "2\n"; }
    SetTraceLogPath(wxString::FromUTF8(path));
    WriteTraceLine(wxT("CDataModule::Reset"));
    // The percent sign must reach the file as it is, which fails if the text is used as a format
    // string.
    WriteTraceLine(wxString::FromUTF8("CUSB::Open 50% \xc2\xb5V"));
    SetTraceLogPath(wxString());
    WriteTraceLine(wxT("lost too"));
    EXPECT_EQ(ReadAll(path), "2\nCDataModule::Reset\nCUSB::Open 50% \xc2\xb5V\n");
}

TEST_F(TraceLogTest, UnwritablePathIsIgnoredAndConcurrentLinesStayWhole)
{
    // A path below a regular file cannot be opened, even by root.
    { std::ofstream(dir.File("file")) << "x"; }
    SetTraceLogPath(wxString::FromUTF8(dir.File("file/trace.log")));
    WriteTraceLine(wxT("dropped"));

    const std::string path = dir.File("trace.log");
    SetTraceLogPath(wxString::FromUTF8(path));
    const std::string line(200, 'a');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                WriteTraceLine(wxString::FromUTF8(line));
        });
    for (auto& t : threads)
        t.join();
    std::istringstream lines(ReadAll(path));
    std::string got;
    int count = 0;
    while (std::getline(lines, got)) {
        EXPECT_EQ(got, line);
        ++count;
    }
    // Four threads of 50 lines each make 200; a lost line changes the count, and a mixed one fails
    // the comparison above.
    EXPECT_EQ(count, 200);
}
