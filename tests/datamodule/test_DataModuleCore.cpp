// The data module's lifecycle: defaults, Initialize, the files kept across a restart, copies,
// block-list bookkeeping and the message catalogue.
#include "datamodule/CDataModule.h"

#include "common/FileNames.h"
#include "support/TestSupport.h"
#include "DataModuleFixture.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filename.h>

using namespace datamoduletest;

namespace {

// Whether a folder holds no entries at all.
bool IsEmptyFolder(const std::string& folder)
{
    // A folder that cannot be opened gives false, so a folder that does not exist is not taken for
    // an empty one. Hidden entries are asked for too, since a leftover dot file would otherwise go
    // unnoticed.
    wxDir dir(U(folder));
    wxString name;
    return dir.IsOpened() && !dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

// The block gets settings but no samples, so its length comes from the settings alone: `points`
// over `speed`, as 200 points at 50 per second make 4 s. `second` sets the start within one
// minute, which gives the blocks of a test a clear order in time.
CBlock MakeBlock(int index, double speed, int points, int second)
{
    CBlock block(index);
    CAcquisitionSettings s;
    s.m_speed = speed;
    s.m_num_ch_points = points;
    s.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, second);
    s.m_block_name = wxString::Format(wxT("B%d"), index);
    block.SetAcqSettings(s);
    return block;
}

} // namespace

TEST(DataModuleLifecycle, FreshModuleHoldsTheDefaults)
{
    // The pointer is compared with its earlier value rather than with null, so the check holds
    // whatever ran before in the same process.
    CDataModule* const before = pDataModule;
    CDataModule data;
    EXPECT_EQ(pDataModule, before) << "only Initialize designates the module";
    EXPECT_TRUE(data.m_block_list.empty());
    EXPECT_EQ(data.GetTotalTimeInFile(), 0.0);
    EXPECT_EQ(data.GetCurrentSettingList(), wxT("Settings/default.tvxgrp"));
    EXPECT_EQ(data.GetTimeMode(), 0);
    EXPECT_EQ(data.GetRecordingMode(), 0);
    EXPECT_EQ(data.m_current_max_speed, 200.0f);
    EXPECT_EQ(data.m_display_points, 1000.0);
    EXPECT_EQ(data.m_display_length, 0xFFFFFu);
    EXPECT_EQ(data.m_read_buffer_length, 0x1FFFF);
    EXPECT_EQ(data.m_current_sequence, -1);
    EXPECT_EQ(data.m_sequence_priority, -1);
    EXPECT_FALSE(data.IsFileChanged());
    // A set change bit does not count while the block list is empty; the block-list test below
    // sets a bit with three blocks in place and expects true.
    data.m_changed_parts.set(0);
    EXPECT_FALSE(data.IsFileChanged()) << "nothing recorded yet";

    ASSERT_EQ(data.m_online_calc_list.size(), 5u);
    // Counts and addresses stand in the same order, so a calculation that is added or moved has to
    // change both arrays and the size check above. Comparing addresses shows that the list refers
    // to the module's own records and not to copies.
    const size_t outputs[] = {20, 17, 13, 12, 10};
    CTvxOnlineCalcData* records[] = {&data.m_pvloop_data, &data.m_bp_data, &data.m_mb_data, &data.m_mc_data,
                                     &data.m_osb_data};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(data.m_online_calc_list[k], records[k]);
        EXPECT_EQ(records[k]->m_outputs.size(), outputs[k]) << "record " << k;
    }
    // The settings have to point at this module's own list; the address of another module's list
    // would dangle once that module is gone.
    EXPECT_EQ(data.m_acquisition_settings.m_online_calc_data, &data.m_online_calc_list);
    for (int i = 0; i < CDataModule::NUM_ANALYSIS_TYPES; ++i)
        EXPECT_EQ(data.m_adv_analysis_settings[i].m_analysis_type, i);
}

TEST(DataModuleLifecycle, InitializeMakesAnEmptyWorkFolderOrFailsWith43)
{
    testsupport::TempDir dir;
    const std::string user = dir.File("user");
    wxFileName::Mkdir(U(user + "/cur_file/blk0"), 0777, wxPATH_MKDIR_FULL);
    WriteFile(user + "/cur_file/blk0/data.txt", "old");
    {
        // The inner scope destroys the module before pDataModule is looked at again: the
        // destructor has to clear the pointer, or it would outlive the object.
        CDataModule data;
        EXPECT_EQ(data.Initialize(U(user)), 0);
        EXPECT_EQ(pDataModule, &data);
        EXPECT_EQ(data.GetTempFolder(), U(user + "/cur_file"));
        EXPECT_TRUE(IsEmptyFolder(user + "/cur_file"));
        EXPECT_TRUE(data.m_data_folder.EndsWith(wxT("/")));
    }
    EXPECT_EQ(pDataModule, nullptr) << "the destroyed module no longer designated";

    // A folder below a regular file cannot be created, not even by root.
    WriteFile(dir.File("plain"), "x");
    const std::string bad = dir.File("plain/user");
    LogCapture log;
    CDataModule data;
    // Put in before Initialize, so a count of 1 afterwards shows that the list was neither cleared
    // nor added to once the folder could not be made.
    data.m_preset_marks.push_back(wxT("kept"));
    EXPECT_EQ(data.Initialize(U(bad)), 43);
    EXPECT_NE(log.All().find("Error: Creating Directory:" + bad), std::string::npos) << log.All();
    EXPECT_EQ(data.m_preset_marks.size(), 1u) << "nothing read after the failure";
}

TEST(DataModuleLifecycle, WhatOneRunSavesComesBackInTheNext)
{
    testsupport::TempDir dir;
    const wxString user = U(dir.File("user"));
    // The id comes from kind and value: 37 and 500 give 37500, the number the sequence below
    // refers to and the lookups at the end use.
    COutputState wait;
    wait.m_kind = 37;
    wait.m_value = 500;
    wait.m_name = wxT("half a second");
    wait.m_text = wait.m_name;
    COutputSequence sequence;
    sequence.m_name = wxT("Protocol");
    sequence.m_repeat = 3;
    sequence.m_state_ids = {33001, 37500, 34001};
    CScriptingInfo script;
    script.m_menu_text = wxT("Plot");
    script.m_program = wxT("/usr/bin/plot");
    CEvent event;
    event.SetCh(3);
    event.m_name = wxT("rise");
    {
        CDataModule data;
        ASSERT_EQ(data.Initialize(user), 0);
        data.m_display_settings.m_data_separator = 3;
        data.m_path_array.push_back(wxT("/data/lab"));
        data.m_scripting_array.push_back(script);
        data.AddtoFileHistory(wxT("/data/lab/run1.tvxdata"));
        // The map starts as a copy of the present states, so the new state goes in beside the
        // defaults instead of taking their place.
        std::map<int, COutputState> states = data.m_states;
        states[wait.GetId()] = wait;
        data.SetStatesAndSequences(states, {sequence});
        // Marks and events are added after the last call on the module, so they can reach the disk
        // only when it is destroyed at the closing brace. The second module must therefore be
        // built after this scope, not inside it.
        data.m_preset_marks.push_back(wxT("Drug A"));
        data.m_events.push_back(event);
    }
    CDataModule data;
    ASSERT_EQ(data.Initialize(user), 0);
    EXPECT_EQ(data.m_display_settings.m_data_separator, 3);
    EXPECT_EQ(data.m_path_array, Strings({"/data/lab"}));
    ASSERT_EQ(data.m_scripting_array.size(), 1u);
    EXPECT_EQ(data.m_scripting_array[0], script);
    EXPECT_EQ(data.GetFileFromHistory(0), wxT("/data/lab/run1.tvxdata"));
    ASSERT_EQ(data.m_sequences.size(), 1u);
    EXPECT_EQ(data.m_sequences[0], sequence);
    EXPECT_EQ(data.m_preset_marks, Strings({"Drug A"}));
    ASSERT_EQ(data.m_events.size(), 1u);
    EXPECT_EQ(data.m_events[0].GetCh(), 3);
    ASSERT_EQ(data.m_states.count(37500), 1u);

    // The first new document refills the default ids only and keeps the user's sequences.
    data.m_states[0].m_name = wxT("renamed");
    // Id 0 was renamed just above, so its default name coming back proves the refill, while 37500,
    // which is no default id, must still equal the state saved by the first run.
    EXPECT_EQ(data.OnNewFile(), 0);
    EXPECT_EQ(data.m_states.at(37500), wait);
    EXPECT_EQ(data.m_states.at(0).m_name, wxT("Fire"));
    ASSERT_EQ(data.m_sequences.size(), 1u);
    EXPECT_EQ(data.m_sequences[0], sequence);
}

TEST(DataModuleLifecycle, BrokenPreferencesFileKeepsTheDefaultsForWhatDoesNotParse)
{
    testsupport::TempDir dir;
    const std::string user = dir.File("user");
    wxFileName::Mkdir(U(user), 0777, wxPATH_MKDIR_FULL);
    const CDisplaySettings defaults;
    for (const std::string& ini : {std::string("BEGIN_DISPLAY_SETTINGS\nDATA_SEPARATOR:"), std::string("\x01\xff garbage"),
                                   std::string("BEGIN_PATH_VALUES\n/only/path\n")}) {
        // The file is written at the head of each pass, when the module of the pass before is
        // already destroyed, so nothing that module saves on its way out can replace the text
        // under test.
        WriteFile(user + "/plotrella.ini", ini);
        CDataModule data;
        EXPECT_EQ(data.Initialize(U(user)), 0);
        EXPECT_EQ(data.m_display_settings.m_max_display_points, defaults.m_max_display_points);
    }
}

TEST(DataModuleLifecycle, CopiesStartEmptyAndNeverWriteTheUsersFiles)
{
    testsupport::TempDir dir;
    // A copy that was not initialized has no user folder of its own, so a file it wrote under a
    // relative name would land in the working folder. Moving to an empty one makes such a write
    // visible at the end.
    testsupport::TempDir cwd;
    WorkingDirScope in_cwd(cwd.Path());
    const std::string user = dir.File("user");
    CDataModule data;
    ASSERT_EQ(data.Initialize(U(user)), 0);
    data.m_preset_marks.push_back(wxT("mine"));
    // Both files are written by hand to get reference texts while the module still lives; the end
    // of the test compares them byte for byte.
    ASSERT_TRUE(data.WriteOutSeqFile());
    ASSERT_TRUE(data.WritePreferencesFile());
    const std::string seq = ReadAll(user + "/out_seq.txt");
    const std::string ini = ReadAll(user + "/plotrella.ini");
    data.m_block_list.push_back(MakeBlock(0, 100.0, 100, 0));
    data.m_block_list.push_back(MakeBlock(1, 100.0, 100, 1));
    {
        CDataModule copy(data);
        EXPECT_TRUE(copy.m_block_list.empty());
        EXPECT_TRUE(copy.m_preset_marks.empty());
        EXPECT_EQ(pDataModule, &data);
        // Changing the sequences of the copy is the step most likely to write out_seq.txt, so it
        // is tried before the copy is destroyed.
        copy.SetStatesAndSequences(copy.m_states, {COutputSequence()});
        CDataModule assigned;
        assigned = data;
        EXPECT_TRUE(assigned.m_block_list.empty());
        // Self-assignment must not touch the designation either; the next line still expects the
        // initialized module.
        assigned = assigned;
        EXPECT_EQ(pDataModule, &data);
    }
    EXPECT_EQ(pDataModule, &data);
    EXPECT_TRUE(IsEmptyFolder(cwd.Path()));
    EXPECT_EQ(ReadAll(user + "/out_seq.txt"), seq);
    EXPECT_EQ(ReadAll(user + "/plotrella.ini"), ini);
    EXPECT_EQ(data.m_block_list.size(), 2u);
}

// The blocks go in as 2, 0, 1 and last 4, 1 and 2 s. Once sorted they start at 0, 1 and 3 s, which
// gives the total of 7 s and the last offset of 3 s.
TEST(DataModuleBlocks, UpdateBlockListSortsAndDescribesTheBlocks)
{
    CDataModule data;
    data.m_block_list.push_back(MakeBlock(2, 50.0, 200, 7));   // 4 s
    data.m_block_list.push_back(MakeBlock(0, 100.0, 100, 0));  // 1 s
    data.m_block_list.push_back(MakeBlock(1, 1000.0, 2000, 3)); // 2 s
    // The front block is still number 2 here, as the list is not sorted yet. Its sample 100 at 50
    // per second lies 2 s into the block, so the mark is expected at 3 + 2 = 5 s of the file.
    data.m_block_list.front().GetMarks().emplace_back(wxT("m"), 2, 100, -1, true);

    EXPECT_EQ(data.UpdateBlockList(), 0);
    std::vector<int> order;
    for (const CBlock& b : data.m_block_list)
        order.push_back(b.GetBlkIndex());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(data.m_block_names.size(), 3u);
    EXPECT_EQ(data.m_block_names[0], wxT("B0"));
    EXPECT_EQ(data.m_block_names[2], wxT("B2"));
    EXPECT_DOUBLE_EQ(data.GetTotalTimeInFile(), 7.0);
    EXPECT_DOUBLE_EQ(data.m_last_block_offset, 3.0);
    EXPECT_EQ(data.m_max_block_speed, 1000.0f);
    EXPECT_DOUBLE_EQ(data.GetMaxTimeSpan(), 4.0);
    EXPECT_EQ(data.GetFileStartTime(), wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 0));
    EXPECT_EQ(data.m_acquisition_settings.m_start_datetime, data.GetFileStartTime());
    const std::vector<MarkValueTime>& marks = *data.GetMarkTimeVector(false);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_DOUBLE_EQ(marks[0].m_time, 3.0 + 100 / 50.0);
    data.m_changed_parts.set(2);
    EXPECT_TRUE(data.IsFileChanged());

    // The cheaper rebuild leaves the names and maxima alone.
    data.m_block_list.pop_back();
    // The names are cleared by hand so that a rebuild of them would show. Blocks 0 and 1 remain,
    // giving 3 s in total and a last offset of 1 s; the only mark went with block 2. The longest
    // span stays at the 4 s of the removed block, so code that needs names or maxima after a
    // removal has to call UpdateBlockList.
    data.m_block_names.clear();
    EXPECT_EQ(data.UpdateTotalRecordingTime(), 0);
    EXPECT_DOUBLE_EQ(data.GetTotalTimeInFile(), 3.0);
    EXPECT_DOUBLE_EQ(data.m_last_block_offset, 1.0);
    EXPECT_TRUE(data.GetMarkTimeVector(false)->empty());
    EXPECT_TRUE(data.m_block_names.empty());
    EXPECT_DOUBLE_EQ(data.GetMaxTimeSpan(), 4.0);
}

TEST(DataModuleBlocks, CurrentFilenameOutsideTheUserFolderSetsTheLastPath)
{
    testsupport::TempDir dir;
    CDataModule data;
    ASSERT_EQ(data.Initialize(U(dir.File("user"))), 0);
    // The user folder holds the program's own files, so a name inside it must leave the last path
    // alone. For the name outside, the folder is kept without the file name or a closing slash.
    data.SetCurrentFilename(U(dir.File("user/cur_set.tvxset")));
    EXPECT_TRUE(data.m_last_setting_path.empty());
    data.SetCurrentFilename(wxT("/data/lab/run1.tvxdata"));
    EXPECT_EQ(data.m_last_setting_path, wxT("/data/lab"));
}

TEST(DataModuleMessages, CatalogueTexts)
{
    // The codes lie on both sides of the catalogue's ends: -8 still has a text and -9 has none,
    // and 76 and 1 << 30 show that a code too large gets the fallback text instead of being used
    // as an index. Blanks and line ends are part of the expected texts.
    const std::pair<int, const char*> cases[] = {
        {0, "No Error\n"},
        {-1, "Warning:\n"},
        {-4, "Warning:invalid Sequence\n"},
        {-8, "Warning:No Recording in Process\n"},
        {-9, "Invalid Warning Code\n"},
        {-1000, "Invalid Warning Code\n"},
        {7, "No Device Found\n"},
        {17, "Error  Communicating With Hardware\n"},
        {30, "Error: Downloading Dac Settings \n SendDacValues Failed\n"},
        {43, "Error: Creating Application Folder in user home directory\n"},
        {71, "No Script Found. \n"},
        {76, "InValid Error Code\n"},
        {1 << 30, "InValid Error Code\n"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CDataModule::GetError(code), wxString::FromUTF8(text)) << code;
    CDataModule data;
    // The stored code goes through the same kind of lookup, so a caller gets the text without
    // knowing the number.
    data.m_last_error = 46;
    EXPECT_EQ(data.GetLastError(), wxT("Error: Recording should be stopped\n"));
}
