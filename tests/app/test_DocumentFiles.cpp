/*
 * Saves documents as zip archives, loads them back and checks both what lies on disk and what the
 * document holds afterwards. Archives are inspected directly through Entry and Names, or read by
 * another document, so a matching error in saving and loading is less likely to pass. A save that
 * fails or is declined has to leave the old file as it was, and the failure tests also check the
 * changed flag and the recent files. Loading reports through its return value and, separately,
 * through a mismatch flag for an archive comment that does not fit the entries.
 */
#include <wx/filefn.h>

#include "DocumentFixture.h"
#include "common/ErrorCodes.h"
#include "common/SafeSave.h"
#include "datamodule/DataModuleFixture.h"

using namespace doctest;

namespace {

// Returns the bytes of the first entry with this name. A missing entry gives a marker text instead
// of an empty string, so it cannot be confused with an entry that is present but empty.
std::string Entry(const std::string& archive, const std::string& name)
{
    for (const auto& [entry, bytes] : datafiletest::ReadZip(archive))
        if (entry == name)
            return bytes;
    return "\x01missing";
}

// Keeps the order in which ReadZip lists the entries; callers compare whole lists, so sorting here
// would hide a change in the order of writing.
std::vector<std::string> Names(const std::string& archive)
{
    std::vector<std::string> names;
    for (const auto& entry : datafiletest::ReadZip(archive))
        names.push_back(entry.first);
    return names;
}

} // namespace

TEST_F(DocumentTest, SaveWritesTheEntriesInOrderWithTheChecksumAndTheResetKeys)
{
    MakeInitialized();
    AddBlock(0, 30);
    AddBlock(1, 10);
    const std::string path = dir.File("two.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
    const std::vector<std::string> names = Names(path);
    // Must stop the test when there are fewer than six names, because the next line forms begin()
    // + 6.
    ASSERT_GE(names.size(), 6u);
    const std::vector<std::string> head(names.begin(), names.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"info.txt", "Views.txt", "import.txt", "acq_setting.txt", "journal.xml",
                                              "out_seq.txt"}));
    // Block entries are checked for presence only; their place after the six leading entries is
    // left open.
    for (const char* block : {"blk0/data.txt", "blk1/data.txt", "blk0/marks.txt", "blk1/blk_setting.txt"})
        EXPECT_NE(std::find(names.begin(), names.end(), block), names.end()) << block;
    const datafiletest::ZipListing listing = datafiletest::ListWithPython(path);
    // The listing depends on an external Python run. Where that did not run, the integrity and
    // comment checks are skipped and the rest of the test still counts.
    if (listing.ran) {
        EXPECT_EQ(listing.testzip, "ok");
        EXPECT_EQ(listing.comment, listing.crcSum);
    }
    const std::string views = Entry(path, "Views.txt");
    // The keys stand in the order the entry must have them. 4294967295 is 2^32 - 1, the unsigned
    // 32-bit form of -1; a sequence index of -1 comes back as -1 when such a file is loaded.
    const char* keys[] = {"DISPLAY_START: ", "TOOLBAR_VISIBLE_SETTINGS: 0\n", "VOLTMETER_PANEL_SIZE: 300\n",
                          "SPIRO_CAL_EXPORT_INDICES: 4294967295\n", "ECG_CAL_EXPORT_INDICES: 4294967295\n",
                          "BP_CAL_EXPORT_INDICES: 4294967295\n", "PEAK_CAL_EXPORT_INDICES: 4294967295\n",
                          "CURRENT_SEQUENCE_INDEX: 4294967295\n", "CURRENT_VIEW_INDEX: 0\n", "FILE_TIME_MODE: ",
                          "NUM_VIEWS "};
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = views.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        // The next search starts just after this hit, so a key that stands earlier in the text is
        // not found and the loop checks order as well as presence.
        at = found + 1;
    }
    EXPECT_FALSE(doc->IsFileChanged());
    EXPECT_EQ(doc->GetFileFromHistory(0), U(path));
}

TEST_F(DocumentTest, SelectionSavesTheDisplayedIntervalOnly)
{
    MakeInitialized();
    AddBlock(0, 100);
    // Marks the document as changed beforehand. Saving a selection stores just a part of the data,
    // so the flag must still be set at the end, unlike after a full save.
    doc->m_data_module.m_changed_parts.set(0);
    doc->m_display_start = 0.2;
    doc->m_display_length = 0.3;
    const std::string path = dir.File("part.tvxdata");
    ASSERT_EQ(doc->SaveSelection(U(path)), 0);
    const std::string views = Entry(path, "Views.txt");
    // The interval began at 0.2 s in the document, but the new file holds nothing before it, so
    // its own display starts at 0.
    EXPECT_NE(views.find("DISPLAY_START: 0.0000000000000000\n"), std::string::npos) << views.substr(0, 80);
    EXPECT_EQ(views.find("VOLTMETER_PANEL_SIZE: "), std::string::npos);
    const std::vector<std::string> names = Names(path);
    EXPECT_EQ(std::find(names.begin(), names.end(), "import.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "out_seq.txt"), names.end());
    EXPECT_TRUE(doc->IsFileChanged());

    CPtlDocument& reader = MakeInitialized();
    // Starts as true so that the false expected below has to be written by LoadFile.
    bool mismatch = true;
    ASSERT_EQ(reader.LoadFile(U(path), mismatch, false), 0);
    EXPECT_FALSE(mismatch);
    // 0.3 s at 100 samples per second is 30 samples; the tolerance of 0.011 s allows one sample
    // (0.01 s) more or less at the edges.
    EXPECT_NEAR(reader.GetTotalTimeInFile(), 0.3, 0.011);
}

TEST_F(DocumentTest, FailedSaveKeepsTheOldFileTheChangedFlagAndTheRecentFiles)
{
    MakeInitialized();
    AddBlock(0, 50);
    const std::string path = dir.File("kept.tvxdata");
    WriteAll(path, "previous");
    doc->m_data_module.m_changed_parts.set(0);
    {
        // A full disk is told as such (not as a file that could not be opened).
        CSafeSaveWriteLimit full(100);
        // The three ways of saving are tried one after the other on the same path while the limit
        // object is in scope, and each has to report the full disk by its own return value.
        EXPECT_EQ(doc->SaveFile(U(path), false, true), kDiskFull);
        EXPECT_EQ(doc->SaveSelection(U(path)), kDiskFull);
        EXPECT_EQ(doc->SaveOutputSeqFile(U(path)), kDiskFull);
        EXPECT_TRUE(CPtlDocument::GetError(kDiskFull).StartsWith(wxT("Error: The disk is full: the file was not saved")));
    }
    // The file had been filled with plain text, so even a partly written archive would show up
    // here.
    EXPECT_EQ(ReadAll(path), "previous");
    EXPECT_TRUE(doc->IsFileChanged());
    EXPECT_TRUE(doc->GetFileFromHistory(0).empty());
}

// The folder of a file saved earlier can no longer be written (made read-only since): each save
// says that the folder cannot be written, leaves nothing in it and keeps the file as it was.
TEST_F(DocumentTest, ASaveIntoAFolderThatCannotBeWrittenSaysSoAndKeepsTheOldFile)
{
    MakeInitialized();
    AddBlock(0, 50);
    const std::string folder = dir.File("course");
    ASSERT_TRUE(wxFileName::Mkdir(U(folder), 0777, wxPATH_MKDIR_FULL));
    const std::string path = folder + "/kept.tvxdata";
    WriteAll(path, "previous");
    doc->m_data_module.m_changed_parts.set(0);
    {
        // Holds the folder locked up to the closing brace. Where the lock cannot be set the saves
        // would simply succeed, so the test is skipped instead of failing.
        UnmovableFolder locked(folder);
        if (!locked.IsSet())
            GTEST_SKIP() << "the file system cannot make a folder immutable here";
        EXPECT_EQ(doc->SaveFile(U(path), false, true), kFolderNotWritable);
        EXPECT_EQ(doc->SaveSelection(U(path)), kFolderNotWritable);
        EXPECT_EQ(doc->SaveOutputSeqFile(U(path)), kFolderNotWritable);
    }
    EXPECT_TRUE(CPtlDocument::GetError(kFolderNotWritable).StartsWith(wxT("Error: The folder cannot be written")));
    std::vector<std::string> names;
    // Lists the folder itself, since a temporary file left behind by a failed save would not show
    // in the contents of the old file.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kept.tvxdata"});
    EXPECT_EQ(ReadAll(path), "previous");
    EXPECT_TRUE(doc->IsFileChanged());
    EXPECT_TRUE(doc->GetFileFromHistory(0).empty());
}

// Another program changed the file after it was opened here (wrote it in place, or put a file of
// its own in its place): a save over it asks first, and No leaves the other program's file.
TEST_F(DocumentTest, ASaveOverAFileAnotherProgramChangedAsksFirst)
{
    // Handed to the document in place of the fixture's own services, so the test can queue answers
    // and count the questions asked.
    testsupport::FakeUiServices answers;
    MakeInitialized(&answers);
    AddBlock(0, 50);
    const std::string path = dir.File("shared.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
    bool mismatch = false;
    // Opening the file gives the document a known state of it, against which a later change by
    // another program can be noticed.
    ASSERT_EQ(doc->LoadFile(U(path), mismatch, true), 0);
    // Saves of its own and of the settings ask nothing.
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
    ASSERT_EQ(doc->SaveFile(U(dir.File("course.tvxset")), true, true), 0);
    EXPECT_TRUE(answers.Calls("question").empty());

    // One byte longer than the saved archive, so it differs from the document's own file in size
    // as well as in content.
    const std::string theirs = ReadAll(path) + "x";
    const std::function<void()> changes[] = {
        [&] { WriteAll(path, theirs); },
        [&] {
            // Writes a second file and renames it over the first: the path stays the same but now
            // leads to a different file, which a check for writes in place alone could miss.
            WriteAll(path + ".new", theirs);
            std::filesystem::rename(path + ".new", path);
        },
    };
    for (const auto& change : changes) {
        // The recorded calls add up over both rounds, so the counts are taken relative to this
        // one: the first round goes from 0 to 2, the second from 2 to 4.
        const size_t asked = answers.Calls("question").size();
        change();
        answers.QueueAnswer(CUiServices::ANSWER_NO);
        EXPECT_EQ(doc->SaveFile(U(path), false, true), kChangedElsewhere);
        EXPECT_EQ(ReadAll(path), theirs);
        const auto questions = answers.Calls("question");
        ASSERT_EQ(questions.size(), asked + 1);
        EXPECT_NE(questions.back().args[0].find("was changed by another program"), std::string::npos);
        // Asked again at the next save, where Yes saves over it; the save after that asks nothing.
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        // Saving after Yes also renews what the document knows of the file; otherwise the save
        // that follows would ask once more and the count would be asked + 3.
        ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
        EXPECT_FALSE(datafiletest::ReadZip(path).empty());
        ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
        EXPECT_EQ(answers.Calls("question").size(), asked + 2);
    }
    EXPECT_TRUE(CPtlDocument::GetError(kChangedElsewhere).StartsWith(wxT("The file was not saved: another program changed it")));
}

TEST_F(DocumentTest, LoadRefusesMissingAndUnknownArchives)
{
    MakeInitialized();
    datamoduletest::LogCapture log;
    bool mismatch = true;
    // Both refusals return 16, so the log tells them apart: a missing file leaves it empty, an
    // archive with an unknown entry writes an error.
    EXPECT_EQ(doc->LoadFile(U(dir.File("none.tvxdata")), mismatch, true), 16);
    EXPECT_TRUE(log.m_messages.empty());

    datafiletest::MakeZip(dir.File("odd.tvxdata"), {{"info.txt", ""}, {"strange.bin", "x"}});
    EXPECT_EQ(doc->LoadFile(U(dir.File("odd.tvxdata")), mismatch, true), 16);
    EXPECT_NE(log.All().find("Error: Opening File for Reading"), std::string::npos);
}

TEST_F(DocumentTest, LoadRestoresTheDocumentValuesAndFlagsAChangedComment)
{
    MakeInitialized();
    AddBlock(0, 50);
    ShowChannels({0, 1});
    // Adds a copy of the default view and makes it current, which is why the reader expects two
    // views and a current index of 1.
    doc->CreateNewView();
    doc->m_toolbar_settings = 5;
    doc->m_voltmeter_panel_size = 123;
    doc->m_ecg_cal_export = 9;
    // -1 is a valid value here and has to survive being stored as an unsigned number.
    doc->m_current_sequence_index = -1;
    doc->m_display_start = 0.1;
    const std::string path = dir.File("values.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);

    CPtlDocument& reader = MakeInitialized();
    bool mismatch = true;
    ASSERT_EQ(reader.LoadFile(U(path), mismatch, true), 0);
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(reader.m_toolbar_settings, 5u);
    EXPECT_EQ(reader.m_voltmeter_panel_size, 123);
    EXPECT_EQ(reader.m_ecg_cal_export, 9u);
    EXPECT_EQ(reader.m_current_sequence_index, -1);
    EXPECT_EQ(reader.m_current_view, 1);
    EXPECT_DOUBLE_EQ(reader.m_display_start, 0.1);
    ASSERT_EQ(reader.m_main_window_view.size(), 2u);
    EXPECT_EQ(reader.m_main_window_view[1].m_name, wxT("Default View Copy"));

    // The same entries under a common folder prefix, with a comment that no longer matches.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, bytes] : datafiletest::ReadZip(path))
        entries.emplace_back("saved/" + name, bytes);
    // The load must still succeed and bring in the block and both views; the comment that does not
    // fit is reported through mismatch alone, which the load before had left false.
    datafiletest::MakeZip(dir.File("prefixed.tvxdata"), entries, "12345");
    CPtlDocument& second = MakeInitialized();
    ASSERT_EQ(second.LoadFile(U(dir.File("prefixed.tvxdata")), mismatch, true), 0);
    EXPECT_TRUE(mismatch);
    EXPECT_EQ(second.m_data_module.m_block_list.size(), 1u);
    EXPECT_EQ(second.m_main_window_view.size(), 2u);
}

TEST_F(DocumentTest, ViewsEntryWithAnAbsurdCountKeepsTheViewsRead)
{
    MakeInitialized();
    // The count claims 4000000000 views while two follow, so reading has to end at the text's own
    // end marks and must not reserve memory by the count.
    const std::string views =
        "DISPLAY_START: 0\nCURRENT_VIEW_INDEX: 9\nNUM_VIEWS 4000000000\n"
        "BEGIN_VIEW: First:\n    CHART_CHANNEL: 0: \nEND_VIEW\n"
        "BEGIN_VIEW: Second:\n    CHART_CHANNEL: 0: \nEND_VIEW\n"
        "END_MAIN_VIEWS \nEND_FILE\n";
    datafiletest::MakeZip(dir.File("views.tvxset"), {{"Views.txt", views}});
    bool mismatch = true;
    ASSERT_EQ(doc->LoadFile(U(dir.File("views.tvxset")), mismatch, false), 0);
    ASSERT_EQ(doc->m_main_window_view.size(), 2u);
    EXPECT_EQ(doc->m_main_window_view[1].m_name, wxT("Second"));
    // The saved index lies past the end: the default view stands in.
    EXPECT_EQ(doc->GetCurrentView(), &doc->m_main_window_view[0]);
    // The entry calls this view First, yet the view at index 0 carries the default name after
    // loading; the second keeps the name it was saved with.
    EXPECT_EQ(doc->m_main_window_view[0].m_name, wxT("Default View"));
}

TEST_F(DocumentTest, SequenceArchiveResetsViewsAndDisplayFirst)
{
    MakeInitialized();
    const std::string path = dir.File("seq.tvxseq");
    ASSERT_EQ(doc->SaveOutputSeqFile(U(path)), 0);
    EXPECT_EQ(Names(path), std::vector<std::string>{"out_seq.txt"});
    // Four views and a start of 7 s are put in after saving, so the single view and the zero start
    // below can come only from the load. The archive itself holds nothing but out_seq.txt.
    doc->m_main_window_view.resize(4);
    doc->m_display_start = 7.0;
    doc->m_display_length = 2.0;
    bool mismatch = true;
    ASSERT_EQ(doc->LoadFile(U(path), mismatch, false), 0);
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(doc->m_main_window_view.size(), 1u);
    EXPECT_EQ(doc->m_display_start, 0.0);
}

TEST_F(DocumentTest, NewFileRewritesADamagedCurrentSettingsFile)
{
    MakeInitialized();
    // Plain text under the name of the settings archive makes reading it fail, and NewFile still
    // has to return 0.
    WriteAll(UserFile("cur_set.tvxset"), "not an archive");
    EXPECT_EQ(doc->NewFile(false), 0);
    bool mismatch = true;
    // A separate document reads the file, which shows that the repair reached the disk and not
    // just the memory of doc.
    CPtlDocument probe;
    EXPECT_EQ(probe.LoadFile(U(UserFile("cur_set.tvxset")), mismatch, false), 0);
}

TEST_F(DocumentTest, ANewDocumentAndASettingsFileStartTheirDisplayAtZero)
{
    // After a recording was shown from 16.65 s, File > New (and a failed open, which makes a new
    // document) must not show the empty document from there.
    MakeInitialized();
    doc->m_display_start = 16.65;
    // The start is held twice, in the document and in its data module, and both have to return to
    // 0.
    doc->m_data_module.m_display_start = 16.65;
    const std::string settings = dir.File("kept.tvxset");
    // Saved while the display still starts at 16.65 s, so that value is at hand to slip into the
    // settings file.
    ASSERT_EQ(doc->SaveFile(U(settings), true, true), 0);
    ASSERT_EQ(doc->NewFile(true), 0);
    EXPECT_EQ(doc->m_display_start, 0.0);
    EXPECT_EQ(doc->m_data_module.m_display_start, 0.0);

    // A settings file keeps no window of samples it does not hold.
    doc->m_display_start = 3.0;
    bool mismatch = true;
    ASSERT_EQ(doc->LoadFile(U(settings), mismatch, false), 0);
    EXPECT_EQ(doc->m_display_start, 0.0);
}

// A student's name in the home folder and in the folder and name of the file: the session works
// there, and the file saves, reads back, exports and stays among the recent files after a restart.
TEST_F(DocumentTest, PathsWithLettersBeyondAsciiWorkThroughSaveOpenExportAndRestart)
{
    const std::string home = dir.File("home/Åsa Øberg-Müller");
    ASSERT_TRUE(wxFileName::Mkdir(U(home), 0777, wxPATH_MKDIR_FULL));
    setenv("HOME", home.c_str(), 1);
    // Read where the session will live before it starts: a home folder that is not understood
    // would send the start's writing into the real user's folder.
    ASSERT_EQ(GetUserDataFolder().utf8_string().rfind(home + "/", 0), 0u) << GetUserDataFolder().utf8_string();
    MakeInitialized();
    // rfind with position 0 can match only at the very beginning, so a result of 0 means that the
    // path starts with the home folder.
    ASSERT_EQ(doc->m_data_module.GetTempFolder().utf8_string().rfind(home + "/", 0), 0u)
        << doc->m_data_module.GetTempFolder().utf8_string();
    AddBlock(0, 300);
    ShowChannels({0, 1});
    const std::string folder = home + "/Messungen März";
    ASSERT_TRUE(wxFileName::Mkdir(U(folder), 0777, wxPATH_MKDIR_FULL));
    const std::string path = folder + "/Frosch Ü1 – Herz.tvxdata";
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
    EXPECT_FALSE(ReadAll(path).empty());
    EXPECT_EQ(doc->GetFileFromHistory(0), U(path));

    int blocks = 0;
    wxString exported = U(folder + "/Frosch Ü1 – Herz.txt");
    ASSERT_EQ(doc->Export(exported, blocks, 0, 0, 1, false, false, false), 0);
    const std::string text = ReadAll(folder + "/Frosch Ü1 – Herz.txt");
    // 300 samples give exactly 300 line ends: one row for each sample and no heading row.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 300);

    // Ends the first session before the next one starts, so the recent file found below must have
    // been read back from the home folder.
    doc.reset();
    MakeInitialized();
    EXPECT_EQ(doc->GetFileFromHistory(0), U(path));
    bool mismatch = false;
    // Opens the path as the history returned it, so a letter damaged on the way to disk and back
    // would make the load fail.
    ASSERT_EQ(doc->LoadFile(doc->GetFileFromHistory(0), mismatch, true), 0);
    ASSERT_EQ(doc->m_data_module.m_block_list.size(), 1u);
    EXPECT_EQ(doc->m_data_module.m_block_list.front().GetNumPoints(), 300);
}
