/*
 * Checks how a stored script entry becomes a process start: an argument vector plus a working
 * folder, built from the program, its parameters and the export file name. A table of cases covers
 * the building alone, through GetScriptCommand. A second test goes through OnExecuteScript with a
 * fake user interface that records starts, so no real process is run.
 */
#include "datamodule/CDataModule.h"
#include "support/FakeUiServices.h"

#include <gtest/gtest.h>

namespace {

// Builds an entry with 10 export points, the number the second test reads back.
CScriptingInfo Script(const char* program, const char* parameters, const char* file, int mode = 1)
{
    CScriptingInfo s;
    s.m_menu_text = wxT("run");
    s.m_program = wxString::FromUTF8(program);
    s.m_parameters = wxString::FromUTF8(parameters);
    s.m_export_file = wxString::FromUTF8(file);
    s.m_export_mode = mode;
    s.m_export_points = 10;
    return s;
}

// Converts to UTF-8 std::string so that whole lists compare with the narrow literals in the
// tables.
std::vector<std::string> Texts(const std::vector<wxString>& list)
{
    std::vector<std::string> out;
    for (const wxString& s : list)
        out.push_back(s.utf8_string());
    return out;
}

} // namespace

TEST(Scripts, CommandIsAnArgumentVectorWithTheExportedFiles)
{
    struct Case
    {
        const char* what;
        CScriptingInfo script;
        // Number of exported files: with /d/run.txt, 3 gives run1.txt to run3.txt, relative to the
        // folder /d, while 1 leaves run.txt unnumbered.
        int exported;
        std::vector<std::string> argv;
        std::string folder;
    };
    const Case cases[] = {
        {"numbered text files", Script("/bin/p", "", "/d/run.txt"), 3, {"/bin/p", "run1.txt", "run2.txt", "run3.txt"}, "/d"},
        {"one text file keeps its name", Script("/bin/p", "", "/d/run.txt"), 1, {"/bin/p", "run.txt"}, "/d"},
        {"nothing exported", Script("/bin/p", "", "/d/run.txt", 0), 0, {"/bin/p"}, "/d"},
        {"MAT-file as one path", Script("/bin/p", "", "/d/all.mat"), 2, {"/bin/p", "/d/all.mat"}, "/d"},
        {"series files", Script("/bin/p", "", "/d/s.dat"), 2, {"/bin/p", "s1.dat", "s2.dat"}, "/d"},
        {"extension in capitals", Script("/bin/p", "", "/d/RUN.TXT"), 2, {"/bin/p", "RUN1.TXT", "RUN2.TXT"}, "/d"},
        {"quoted parameters", Script("/bin/p", "-a \"x y\" 'q' z", ""), 0, {"/bin/p", "-a", "x y", "q", "z"}, ""},
        {"blanks in the paths", Script("/my bin/p", "", "/d d/my run.xls"), 1, {"/my bin/p", "my run.xls"}, "/d d"},
        {"no extension", Script("/bin/p", "", "/d/run"), 3, {"/bin/p"}, "/d"},
        {"unknown extension", Script("/bin/p", "", "/d/run.csv"), 3, {"/bin/p"}, "/d"},
        {"shell words stay words", Script("/bin/p", "; rm -rf $HOME | x", ""), 0,
         {"/bin/p", ";", "rm", "-rf", "$HOME", "|", "x"}, ""},
    };
    CDataModule data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case installs its own single entry, so index 0 below must refer to the current
        // case.
        data.SetScriptingArray({c.script});
        std::vector<wxString> argv;
        wxString folder;
        ASSERT_TRUE(data.GetScriptCommand(0, c.exported, argv, folder));
        EXPECT_EQ(Texts(argv), c.argv);
        EXPECT_EQ(folder.utf8_string(), c.folder);
    }
}

TEST(Scripts, RunsThroughTheUserInterfaceOnly)
{
    // Declared before data, so it is destroyed after the object that is given its address.
    testsupport::FakeUiServices ui;
    CDataModule data;
    data.SetUiServices(&ui);
    data.SetScriptingArray({Script("/bin/p", "-v", "/d/run.txt", 2), Script("", "-v", "/d/run.txt")});

    wxString file;
    int points = 0, mode = 0;
    EXPECT_EQ(data.GetScriptExportParameters(0, file, points, mode), 0);
    EXPECT_EQ(file, wxT("/d/run.txt"));
    EXPECT_EQ(points, 10);
    // The entry was set up with mode 2, yet 1 is expected back.
    EXPECT_EQ(mode, 1);
    // Two entries exist, so 2 is the first index past the end; it and -1 give error 71.
    EXPECT_EQ(data.GetScriptExportParameters(2, file, points, mode), 71);
    EXPECT_EQ(data.GetScriptExportParameters(-1, file, points, mode), 71);

    EXPECT_EQ(data.OnExecuteScript(0, 2), 0);
    EXPECT_EQ(data.OnExecuteScript(1, 2), 0); // no program: no start
    // An index out of range also returns 0 here, so only the count of recorded starts shows that
    // nothing ran.
    EXPECT_EQ(data.OnExecuteScript(5, 2), 0);
    const auto starts = ui.Calls("start");
    ASSERT_EQ(starts.size(), 1u);
    // The fake records the working folder after the arguments.
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"/bin/p", "-v", "run1.txt", "run2.txt", "/d"}));
}
