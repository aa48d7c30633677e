// The user paths section and the output-sequence text of the data module.
#include "DataFileFixture.h"

#include "model/SectionTestHelpers.h"

#include <filesystem>

using namespace datafiletest;
using sectiontest::TextInput;
using sectiontest::Written;

// Fills a module by hand, captures the text it writes as a string and has a second module read
// that string back. Comparing the exact text as well as the members catches a writer and a reader
// that changed together, which a round trip alone would pass. Other tests feed hand-made text with
// odd lines to pin down what the readers skip, cut or default. The start-up test works on disk
// instead: two modules run in turn over one user folder, and the second depends on what the first
// left there. The fixture test ends with a save and load of a whole data file.
TEST(UserPaths, SectionRoundTripAndLayout)
{
    CDataModule data;
    data.m_path_array.push_back(wxT("/lib/one"));
    data.m_path_array.push_back(wxT("/lib/two"));
    data.m_current_setting_list = wxT("Settings/mine.tvxgrp");
    data.m_last_setting_path = wxT("/home/u/exp");
    data.m_file_history = {wxT("/a.tvxdata"), wxT("/b.tvxdata")};
    CScriptingInfo script;
    script.m_export_mode = 2;
    script.m_export_points = 10;
    script.m_menu_text = wxT("Run");
    script.m_program = wxT("/usr/bin/tool");
    script.m_parameters = wxT("-v");
    // An empty field in the middle of the record shows up as "^^" in the text. The reader has to
    // keep it, or the export file after it would move into this member.
    script.m_extra_path = wxT("");
    script.m_export_file = wxT("/tmp/out.txt");
    data.m_scripting_array = {script};
    const std::string text = Written([&](wxOutputStream& out) { data.SavePaths(out); });
    EXPECT_EQ(text, "BEGIN_PATH_VALUES\n/lib/one\n/lib/two\nEND_PATH_VALUES\nCURRENT_LIST^Settings/mine.tvxgrp\n"
                    "LASTSETTINGPATH^/home/u/exp\nBEGIN_FILE_HISTORY\n/a.tvxdata\n/b.tvxdata\nEND_FILE_HISTORY\n"
                    "BEGIN_SCRIPTING_INFO\n2^10^Run^/usr/bin/tool^-v^^/tmp/out.txt^\nEND_SCRIPTING_INFO\n");
    CDataModule back;
    TextInput in(text);
    back.LoadPaths(in);
    EXPECT_EQ(back.m_path_array, data.m_path_array);
    EXPECT_EQ(back.m_current_setting_list, data.m_current_setting_list);
    EXPECT_EQ(back.m_last_setting_path, data.m_last_setting_path);
    EXPECT_EQ(back.m_file_history, data.m_file_history);
    EXPECT_EQ(back.m_scripting_array, data.m_scripting_array);

    // With no scripts the whole section is left out, markers included, so a reader can't count on
    // finding it.
    data.m_scripting_array.clear();
    const std::string noScripts = Written([&](wxOutputStream& out) { data.SavePaths(out); });
    EXPECT_EQ(noScripts.find("SCRIPTING"), std::string::npos);
}

TEST(UserPaths, BlanksTrimmedUnknownLinesSkippedHistoryBounded)
{
    std::string text = "junk\nBEGIN_PATH_VALUES\n  /lib/x  \n\nEND_PATH_VALUES\nSOMETHING_NEW^1\n"
                       "BEGIN_FILE_HISTORY\n   /f.tvxdata \n\n";
    // With "/f.tvxdata" this offers 21 names to a history that keeps ten. Finding that first name
    // still at index 0 shows that the bound cuts the later lines, not the earlier ones.
    for (int i = 0; i < 20; ++i)
        text += "/h" + std::to_string(i) + ".tvxdata\n";
    text += "END_FILE_HISTORY\n";
    CDataModule data;
    // The text has no scripting section, so these two entries must be cleared by the load itself.
    // Otherwise scripts would outlive a save that had none.
    data.m_scripting_array.resize(2);
    TextInput in(text);
    data.LoadPaths(in);
    EXPECT_EQ(data.m_path_array.size(), 1u);
    EXPECT_EQ(data.m_path_array[0], wxT("/lib/x"));
    ASSERT_EQ(data.m_file_history.size(), 10u);
    EXPECT_EQ(data.m_file_history[0], wxT("/f.tvxdata"));
    EXPECT_TRUE(data.m_scripting_array.empty());
    // No CURRENT_LIST line was given, so the default name stands.
    EXPECT_EQ(data.m_current_setting_list, wxT("Settings/default.tvxgrp"));
}

TEST(UserPaths, TheStartRemovesWhatKilledSavesLeftInTheFoldersTheProgramSavesTo)
{
    testsupport::TempDir dir;
    const std::string user = dir.File("user");
    const std::string recent = dir.File("recent.tvxdata");
    std::filesystem::create_directories(dir.File("settings"));
    std::filesystem::create_directories(dir.File("elsewhere"));
    {
        // No save is called here: the history and path edits reach the user folder when this
        // module goes out of scope, and the second module reads them from there.
        CDataModule first;
        ASSERT_EQ(first.Initialize(U(user)), 0);
        first.m_file_history = {U(recent)};
        first.m_path_array.Add(U(dir.File("settings")));
    }
    // Beside a recent file (its own, and a new file's whose Save As was killed), in a settings
    // folder of the user's and in the program's own folder.
    const std::vector<std::string> debris = {dir.File(".recent.tvxdata.saving-k1LL3d"),
                                             dir.File(".new file.tvxdata.saving-abcdef"),
                                             dir.File("settings/.lab.tvxset.saving-Zz9Zz9"),
                                             user + "/.plotrella.ini.saving-abcdef",
                                             user + "/.journal.xml.saving-000000"};
    // Written only after the first module is gone, so it is the second start that has to remove
    // them.
    for (const std::string& path : debris)
        WriteAll(path, "half a save");
    // Names of another pattern, and a folder the program does not save to, are left alone.
    const std::vector<std::string> kept = {dir.File(".new.tvxdata.saving-abcde"), dir.File("new.tvxdata.saving-abcdef"),
                                           dir.File("..saving-abcdef"), dir.File(".saving-abcdef"),
                                           dir.File("elsewhere/.x.tvxdata.saving-abcdef")};
    // The first name has five characters after "saving-" where the debris has six, the second
    // lacks the leading dot, and the next two have no file name before ".saving-". The last one
    // fits the pattern, but its folder is in neither the history nor the path array.
    for (const std::string& path : kept)
        WriteAll(path, "not debris");

    CDataModule data;
    ASSERT_EQ(data.Initialize(U(user)), 0);
    // The folder of the recent file is known only through this entry, which is kept although the
    // test never writes recent.tvxdata itself.
    ASSERT_EQ(data.m_file_history.size(), 1u);
    for (const std::string& path : debris)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST_F(DataFileTest, SequenceTextKeepsStatesSequencesMarksAndEvents)
{
    COutputState stim;
    stim.m_kind = 0;
    stim.m_value = 1;
    stim.m_name = wxT("Stop 1");
    stim.m_mark_ch = -1;
    stim.m_text = wxT("stopped");
    COutputState program;
    program.m_kind = 42;
    program.m_value = 0;
    program.m_name = wxT("Tool");
    program.m_text = wxT("/usr/bin/tool");
    // A state's id is its kind times 1000 plus its value: 0 and 1 give 1, 42 and 0 give 42000. The
    // assignment also drops any default states, which matters for the check of state 0 after the
    // load.
    data.m_states = {{stim.GetId(), stim}, {program.GetId(), program}};
    COutputSequence s;
    s.m_name = wxT("S");
    s.m_repeat = 2;
    // 32000 and 37500 have no entry in this module's m_states, yet the sequence must come back
    // with all three ids in order.
    s.m_state_ids = {32000, 37500, 1};
    data.m_sequences = {s, COutputSequence()};
    // The "½" lies outside ASCII, so the mark comes back equal only if writer and reader agree on
    // the encoding.
    data.m_preset_marks.push_back(wxString::FromUTF8("Dosis ½"));
    CEvent e;
    e.m_ch = 2;
    e.m_trig_type = 4;
    e.m_name = wxT("win");
    e.m_disable_events.set(31);
    data.m_events = {e};

    const std::string text = Written([&](wxOutputStream& out) { EXPECT_EQ(data.WriteSequenceFile(out), 0); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The last field is the mark channel: -1 as set for the first state, -2 as the default of the
    // second.
    EXPECT_EQ(text.rfind("VERSION:\t4\nBEGIN_STATES\n0,\t1,\tStop 1,\tstopped,\t-1\n42,\t0,\tTool,\t/usr/bin/tool,\t-2\n"
                         "END_STATES\nBEGIN_SEQUENCE:S\n",
                         0),
              0u);
    EXPECT_TRUE(text.ends_with("END_EVENT_VECTOR\nEND_FILE\n"));

    CDataModule back;
    TextInput in(text);
    EXPECT_EQ(back.ReadSequenceFile(in), 0);
    EXPECT_EQ(back.m_states.at(1), stim);
    EXPECT_EQ(back.m_states.at(42000), program);
    ASSERT_EQ(back.m_sequences.size(), 2u);
    EXPECT_EQ(back.m_sequences[0], s);
    EXPECT_TRUE(back.m_sequences[1].m_state_ids.empty());
    EXPECT_EQ(back.m_preset_marks, data.m_preset_marks);
    ASSERT_EQ(back.m_events.size(), 1u);
    EXPECT_EQ(back.m_events[0].m_ch, 2);
    EXPECT_EQ(back.m_events[0].m_trig_type, 4);
    EXPECT_TRUE(back.m_events[0].m_disable_events.test(31));
    EXPECT_EQ(back.m_events[0].m_name, wxT("win"));

    // The data file's sequence entry is copied into the user data folder on loading.
    const std::string path = File("seq.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), true, true), 0);
    ASSERT_EQ(LoadDataFile(data, document, U(path), false), 0);
    // The loaded table is the default table with the file's entries over it; the user's copy holds
    // exactly what the module now holds.
    const std::string copy = ReadAll(std::string(data.GetOutSeqPath().utf8_str()));
    EXPECT_EQ(copy, Written([&](wxOutputStream& out) { data.WriteSequenceFile(out); }));
    EXPECT_EQ(data.m_states.at(1), stim);
    EXPECT_EQ(data.m_states.at(42000), program);
    // State 0 was not in the table that was saved, so it can only come from the defaults.
    EXPECT_EQ(data.m_states.at(0).m_name, wxT("Fire"));
    // The module already held two sequences before the load, so a count of two shows they were
    // replaced, not added to.
    EXPECT_EQ(data.m_sequences.size(), 2u);
}

TEST(SequenceText, StatesThatWouldShiftTooFarAreDropped)
{
    CDataModule data;
    // Without this, default states could mix with the ids collected below.
    data.m_states.clear();
    // Kind 3 keeps value 31 and loses 32, while kind 33 keeps 32 and kind 34 loses 33. The
    // negative kind and the negative value are dropped too.
    TextInput in("BEGIN_STATES\n3,\t31,\ta,\t,\t-2\n3,\t32,\tb,\t,\t-2\n33,\t32,\tc,\t,\t-2\n34,\t33,\td,\t,\t-2\n"
                 "-1,\t0,\te,\t,\t-2\nx,\t5,\tf,\t,\t-2\n35,\t-4,\tg,\t,\t-2\n36,\t7,\th, with comma,\t-2\n"
                 "END_STATES\nEND_ALL_SEQUENCES\n");
    data.ReadSequenceFile(in);
    std::vector<int> ids;
    for (const auto& [id, state] : data.m_states)
        ids.push_back(id);
    // "x" reads as kind 0 with value 5, a valid request bit.
    EXPECT_EQ(ids, (std::vector<int>{5, 3031, 33032, 36007}));
    // A comma ends the name field even without a tab after it, so the rest of "h, with comma" is
    // not part of the name.
    EXPECT_EQ(data.m_states.at(36007).m_name, wxT("h"));
    EXPECT_TRUE(data.m_sequences.empty());
}
