/*
 * Checks what the data module writes into its archives and what it reads back from them. Each test
 * fills the fixture's module and document, saves to a path in the test's own folder, and then
 * inspects the file through a Python listing, through the fixture's zip reader or by loading it
 * again. A save that works returns 0, a full disk returns kDiskFull, and the other save failures
 * tried here, a cancel included, return 15. A load replaces the module's blocks, so tests that
 * compare before and after copy the samples, marks and settings first. The failure tests rest on
 * one rule: the target file, the folder around it and the changed flags stay as they were.
 */
#include "DataFileFixture.h"

#include "common/ParallelZipStream.h"
#include "common/ErrorCodes.h"
#include "common/SafeSave.h"
#include "common/WorkingFile.h"
#include "support/RecordingProgress.h"

#include <zlib.h>

#include <filesystem>

using namespace datafiletest;

namespace {

// Keeps the order of the entries in the archive, so a comparison with a list checks their sequence
// as well as their presence.
std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.first);
    return names;
}

// Returns a copy rather than the channel's own deque, so the values can still be compared after a
// load has replaced the block. The channel index is not checked and must be below the number of
// recorded channels.
std::vector<float> Samples(const CBlock& block, size_t channel)
{
    const std::deque<float>& samples = block.GetRecordedChannelVectors()[channel]->GetSamples();
    return std::vector<float>(samples.begin(), samples.end());
}

// Counts the direct children of the folder, subfolders included, without descending into them. A
// temporary file left beside the target by a failed save would therefore raise the count, while
// the contents of the user folder do not affect it.
size_t FileCount(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

// The order of the names is part of what is checked: the document's own entries come first, then
// three entries for each block in block order. The second block was added without marks and still
// gets its "marks.txt".
TEST_F(DataFileTest, DataFileEntriesInOrderWithTheirCrcSumAsComment)
{
    AddBlock(0, 20, true);
    AddBlock(1, 10);
    const std::string path = File("two.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const ZipListing zip = ListWithPython(path);
    ASSERT_TRUE(zip.ran);
    EXPECT_EQ(zip.testzip, "ok");
    // The archive's comment must equal the sum that the listing works out from the entries, so an
    // entry written without being added to the sum shows up here.
    EXPECT_EQ(zip.comment, zip.crcSum);
    // The sequences and events follow the journal in every data file, asked for or not (a save
    // that dropped them lost them for the next computer).
    EXPECT_EQ(zip.names, (std::vector<std::string>{"info.txt", "Views.txt", "import.txt", "acq_setting.txt",
                                                   "journal.xml", "out_seq.txt", "blk0/blk_setting.txt",
                                                   "blk0/data.txt", "blk0/marks.txt", "blk1/blk_setting.txt",
                                                   "blk1/data.txt", "blk1/marks.txt"}));
    // Saves over the same path with the last argument now true. For a data file the list of names
    // must not change, whereas the settings file below gains or loses "out_seq.txt" with that
    // argument.
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const ZipListing withSequences = ListWithPython(path);
    EXPECT_EQ(withSequences.names, zip.names);
    EXPECT_EQ(withSequences.comment, withSequences.crcSum);

    // A settings file holds them only when asked.
    const std::string settings = File("plain.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(settings), true, false), 0);
    const ZipListing plain = ListWithPython(settings);
    EXPECT_EQ(plain.names,
              (std::vector<std::string>{"info.txt", "Views.txt", "import.txt", "acq_setting.txt", "journal.xml"}));
}

// Covers the three other kinds of archive. Settings hold no block entries, a selection has no
// "import.txt", and a sequence file has a single entry and an empty archive comment.
TEST_F(DataFileTest, SettingsSelectionAndSequenceArchives)
{
    AddBlock(0, 50);
    const std::string settings = File("s.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(settings), true, true), 0);
    EXPECT_EQ(Names(ReadZip(settings)), (std::vector<std::string>{"info.txt", "Views.txt", "import.txt",
                                                                  "acq_setting.txt", "journal.xml", "out_seq.txt"}));

    // Fifty points last 0.5, as the sequence file test below measures, so a selection from 0.1
    // with length 0.2 ends at 0.3 and lies wholly inside the block.
    data.m_display_start = 0.1;
    data.m_selection_length = 0.2;
    const std::string selection = File("sel.tvxdata");
    ASSERT_EQ(SaveSelectionFile(data, document, U(selection)), 0);
    const ZipListing sel = ListWithPython(selection);
    ASSERT_TRUE(sel.ran);
    EXPECT_EQ(sel.testzip, "ok");
    EXPECT_EQ(sel.comment, sel.crcSum);
    // Must stop the test when there are fewer names, because the next check forms begin() + 5,
    // which is undefined for a shorter vector.
    ASSERT_GE(sel.names.size(), 5u);
    EXPECT_EQ((std::vector<std::string>(sel.names.begin(), sel.names.begin() + 5)),
              (std::vector<std::string>{"info.txt", "Views.txt", "acq_setting.txt", "journal.xml", "out_seq.txt"}));
    const auto selEntries = ReadZip(selection);
    // Entry 1 is "Views.txt", as the names checked above show. The selection becomes a recording
    // of its own, so its display start is written as 0 although the module's was 0.1.
    EXPECT_EQ(selEntries[1].second.find("VOLTMETER_PANEL_SIZE"), std::string::npos);
    EXPECT_NE(selEntries[1].second.find("DISPLAY_START: 0.0000000000000000\n"), std::string::npos);

    const std::string sequences = File("q.tvxseq");
    ASSERT_EQ(SaveOutputSeqFile(data, U(sequences)), 0);
    const ZipListing seq = ListWithPython(sequences);
    ASSERT_TRUE(seq.ran);
    EXPECT_EQ(seq.names, (std::vector<std::string>{"out_seq.txt"}));
    EXPECT_EQ(seq.comment, "");
}

// A sequence file opened into a document takes its sequences only: the recording stays and is
// unsaved; a file that is not a sequence archive changes nothing and says so.
TEST_F(DataFileTest, ASequenceFileBringsItsSequencesAndKeepsTheRecording)
{
    AddBlock(0, 50);
    data.m_sequences.emplace_back().m_name = wxT("Bolus run");
    const std::string sequences = File("lab.tvxseq");
    ASSERT_EQ(SaveOutputSeqFile(data, U(sequences)), 0);
    // Empties the list so that the sequence found after the load can only have come from the file,
    // and clears the flags so that IsFileChanged() below reports the load and not the setup.
    data.m_sequences.clear();
    data.m_changed_parts.reset();

    ASSERT_EQ(LoadOutputSeqFile(data, U(sequences)), 0);
    ASSERT_EQ(data.m_sequences.size(), 1u);
    EXPECT_EQ(data.m_sequences[0].m_name, wxT("Bolus run"));
    EXPECT_EQ(data.m_block_list.size(), 1u);
    EXPECT_NEAR(data.GetTotalTimeInFile(), 0.5, 1e-9);
    EXPECT_TRUE(data.IsFileChanged());

    // A data file saved as settings without sequences, and bytes that are no archive.
    const std::string plain = File("plain.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(plain), true, false), 0);
    const std::string junk = File("junk.tvxseq");
    WriteAll(junk, "not an archive at all");
    // One file is a proper archive that lacks "out_seq.txt", the other is no archive at all; both
    // must give 16. The sequence counted in each pass is the one loaded above, so a load that
    // emptied the list before finding out it had nothing to read would fail here.
    for (const std::string& path : {plain, junk}) {
        // Resetting in each pass ties any flag found afterwards to this load.
        data.m_changed_parts.reset();
        EXPECT_EQ(LoadOutputSeqFile(data, U(path)), 16) << path;
        ASSERT_EQ(data.m_sequences.size(), 1u) << path;
        EXPECT_EQ(data.m_block_list.size(), 1u) << path;
        EXPECT_FALSE(data.m_changed_parts.any()) << path;
    }
}

// Nothing writes a journal before the save, so the save itself has to create the file at
// GetJournalPath() and then pack it.
TEST_F(DataFileTest, AMissingJournalIsCreatedAsTheEmptyDocument)
{
    const std::string path = File("j.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const std::string journal = ReadAll(std::string(data.GetJournalPath().utf8_str()));
    // rfind with position 0 can match only at the start of the text, which makes this a test of
    // the prefix.
    EXPECT_EQ(journal.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?> \n<richtext version=\"1.0.0.0\" >\n"
                            "<paragraphlayout textcolor=\"#000000\"", 0),
              0u);
    // The bullet symbol "*" by its character code, as the rich-text reader takes it.
    EXPECT_TRUE(journal.ends_with("bulletsymbol=\"42\">\n</paragraphlayout>\n</richtext>\n"));
    // Five line ends: after the XML declaration, the richtext tag, the opening paragraphlayout tag
    // and the two closing tags. The long list of paragraph attributes must therefore stay on one
    // line.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 5);
    // Entry 4 is "journal.xml" in the order checked by the first test; it must match the file on
    // disk byte for byte.
    EXPECT_EQ(ReadZip(path)[4].second, journal);
}

// Fills nearly every stored part with a value that is easy to lose, saves, resets module and
// document, loads and compares. The awkward values include non-ASCII text, line breaks inside a
// title and at the end of the notes, an empty preset mark and an index of -1 held in an unsigned
// field.
TEST_F(DataFileTest, LoadingGivesBackWhatWasSaved)
{
    // Lives until the test ends, so the numbers are both written and read while it is in force.
    testsupport::CommaLocale comma;
    AddBlock(0, 30, true);
    AddBlock(1, 12);
    data.m_setting_info.SetAuthor(wxString::FromUTF8("Åsa"));
    data.m_setting_info.SetNotes(wxT("n\n"));
    data.m_import_parameters.m_speed = 0.5f;
    data.m_import_parameters.m_titles = {wxT("a\nb")};
    data.m_awin_fn_map = {FN_STRUCT{1, 2, 70, wxT("Max")}};
    data.m_online_xywin_fn_map = {FN_STRUCT{0, 5, 60, wxT("Mean")}};
    data.m_preset_marks.push_back(wxString::FromUTF8("Zugabe µM"));
    data.m_preset_marks.push_back(wxT(""));
    data.m_sweep_groups.resize(1);
    data.m_sweep_groups[0].SetName(wxT("g"));
    data.m_sweep_groups[0].AddSweep(2);
    data.m_display_times = {2.5, 60.0};
    data.m_bp_data.m_calc_params = {1.0, 0.75};
    data.m_osb_data.m_selected_outputs = {9, 3};
    // Gives each of the ten records its own values, 0.5 to 9.5 and "record 0" to "record 9", so
    // records that were swapped or shifted on the way would not compare equal.
    for (int i = 0; i < 10; ++i) {
        data.m_adv_analysis_settings[i].m_params = {i + 0.5};
        data.m_adv_analysis_settings[i].m_texts = {wxString::Format(wxT("record %d"), i)};
    }
    data.m_display_start = 1.25;
    // The cast gives the largest unsigned value, which has to come back from the text unchanged
    // and not be clipped or refused as out of range.
    document.header.m_current_sequence_index = static_cast<unsigned int>(-1);
    document.header.m_time_mode = 1;
    document.views.resize(2);
    document.views[0].m_name = wxT("Default View");
    document.views[1].m_name = wxT("second");
    document.views[1].m_display_time = 0.5;

    struct Saved {
        std::vector<std::vector<float>> samples;
        std::vector<std::string> marks;
    };
    // Copies the samples by value and folds each mark into one string of text, point index and
    // channel, for example "x@3/1", because the blocks themselves are gone after the reset.
    std::vector<Saved> saved;
    for (const CBlock& b : data.m_block_list) {
        Saved s;
        for (const CDataChannel* ch : b.GetRecordedChannelVectors())
            s.samples.emplace_back(ch->GetSamples().begin(), ch->GetSamples().end());
        for (const CMark& m : b.GetMarks())
            s.marks.push_back(std::string(m.GetText().utf8_str()) + "@" + std::to_string(m.GetPointIndex()) + "/" +
                              std::to_string(m.GetCh()));
        saved.push_back(s);
    }
    const CDataModule* before = &data;
    const auto infoBefore = before->m_setting_info;
    const auto importBefore = before->m_import_parameters;
    // Copies the ten records out of the module's array; the array is a member and is overwritten
    // by the reset and the load.
    std::vector<COfflineCalcData> analysisBefore(data.m_adv_analysis_settings, data.m_adv_analysis_settings + 10);

    const std::string path = File("round.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);

    // Load into a fresh module that uses the same user folder.
    data.Reset();
    document.Reset();
    // Starts as true so that the check below passes only if the load really writes false into it.
    bool mismatch = true;
    ASSERT_EQ(LoadDataFile(data, document, U(path), true, &mismatch), 0);
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(document.settingsChanged, 1);
    ASSERT_EQ(data.m_block_list.size(), 2u);
    size_t k = 0;
    for (const CBlock& b : data.m_block_list) {
        EXPECT_EQ(b.GetBlkIndex(), static_cast<int>(k));
        EXPECT_EQ(b.GetNumPoints(), k == 0 ? 30 : 12);
        std::vector<std::vector<float>> samples;
        for (const CDataChannel* ch : b.GetRecordedChannelVectors())
            samples.emplace_back(ch->GetSamples().begin(), ch->GetSamples().end());
        // Compares the floats exactly, without a tolerance, so the sample text must carry enough
        // digits to restore each value.
        EXPECT_EQ(samples, saved[k].samples);
        std::vector<std::string> marks;
        for (const CMark& m : b.GetMarks())
            marks.push_back(std::string(m.GetText().utf8_str()) + "@" + std::to_string(m.GetPointIndex()) + "/" +
                            std::to_string(m.GetCh()));
        EXPECT_EQ(marks, saved[k].marks);
        EXPECT_EQ(b.GetAcqSettings().m_speed, 100.0);
        ++k;
    }
    EXPECT_EQ(data.m_setting_info, infoBefore);
    EXPECT_EQ(data.m_import_parameters.m_speed, importBefore.m_speed);
    EXPECT_EQ(data.m_import_parameters.m_titles, importBefore.m_titles);
    EXPECT_EQ(data.m_awin_fn_map, (std::vector<FN_STRUCT>{FN_STRUCT{1, 2, 70, wxT("Max")}}));
    EXPECT_EQ(data.m_online_xywin_fn_map, (std::vector<FN_STRUCT>{FN_STRUCT{0, 5, 60, wxT("Mean")}}));
    ASSERT_EQ(data.m_preset_marks.size(), 2u);
    EXPECT_EQ(data.m_preset_marks[0], wxString::FromUTF8("Zugabe µM"));
    ASSERT_EQ(data.m_sweep_groups.size(), 1u);
    EXPECT_EQ(data.m_sweep_groups[0].GetSweeps().count(2), 1u);
    EXPECT_EQ(data.m_display_times, (std::vector<double>{2.5, 60.0}));
    EXPECT_EQ(data.m_bp_data.m_calc_params, (std::vector<double>{1.0, 0.75}));
    EXPECT_EQ(data.m_osb_data.m_selected_outputs, (std::vector<int>{9, 3}));
    for (int i = 0; i < 10; ++i) {
        // The test never sets this field; after a load each record's analysis type must equal its
        // position in the array.
        EXPECT_EQ(data.m_adv_analysis_settings[i].m_analysis_type, i);
        EXPECT_EQ(data.m_adv_analysis_settings[i].m_params, analysisBefore[i].m_params);
        EXPECT_EQ(data.m_adv_analysis_settings[i].m_texts, analysisBefore[i].m_texts);
    }
    EXPECT_EQ(data.m_display_start, 1.25);
    EXPECT_EQ(document.header.m_current_sequence_index, static_cast<unsigned int>(-1));
    EXPECT_EQ(document.header.m_time_mode, 1);
    ASSERT_EQ(document.views.size(), 2u);
    EXPECT_EQ(document.views[1].m_name, wxT("second"));
    EXPECT_EQ(document.views[1].m_display_time, 0.5);
    // Loading fills many parts of the module, yet must leave no part marked as changed, or a file
    // just opened would count as unsaved.
    EXPECT_TRUE(data.m_changed_parts.none());
    EXPECT_FALSE(data.IsFileChanged());
    EXPECT_EQ(data.GetFileFromHistory(0), U(path));
}

TEST_F(DataFileTest, AFailedSaveKeepsTheOldFileTheRecentFilesAndTheFlags)
{
    AddBlock(0, 40, true);
    const std::string path = File("keep.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const std::string good = ReadAll(path);
    // An empty history and two set flags make side effects visible: a failed save that recorded
    // its path, or cleared the flags as if it had worked, would be noticed.
    data.m_file_history.clear();
    data.m_changed_parts.set(0);
    data.m_changed_parts.set(4);
    const auto flags = data.m_changed_parts;

    // Run after each failure. It compares the old file byte for byte, looks for leftovers in the
    // folder, and checks the history and the flags.
    const auto expectUnchanged = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(ReadAll(path), good);
        EXPECT_EQ(FileCount(dir.Path()), 2u); // the user folder and the file
        EXPECT_TRUE(data.m_file_history.empty());
        EXPECT_EQ(data.m_changed_parts, flags);
    };

    // A folder that does not exist.
    EXPECT_EQ(SaveDataFile(data, document, U(File("missing/x.tvxdata")), false, false), 15);
    expectUnchanged("missing folder");

    // The disk fills up in the middle of an entry (of the file alone, or of the whole disk):
    // the user reads that the disk is full, not that the file could not be opened.
    for (long long limit : {10LL, 300LL, 2000LL}) {
        CSafeSaveWriteLimit full(limit);
        EXPECT_EQ(SaveDataFile(data, document, U(path), false, false), kDiskFull);
        expectUnchanged("full disk");
    }
    for (long long room : {0LL, 700LL}) {
        CWorkingFileSpaceLimit full(room);
        EXPECT_EQ(SaveDataFile(data, document, U(path), false, false), kDiskFull);
        expectUnchanged("full file system");
    }
    EXPECT_EQ(CDataModule::GetError(kDiskFull),
              wxT("Error: The disk is full: the file was not saved and the file already there is unchanged. Free "
                  "some space on the disk and save again\n"));

    // A block whose sample file has gone.
    std::filesystem::remove(std::string((data.m_block_list.front().GetDataFolder() + wxT("/data.txt")).utf8_str()));
    EXPECT_EQ(SaveDataFile(data, document, U(path), false, false), 15);
    expectUnchanged("missing sample file");
}

// Checks the rules of the list: newest first, no path twice, at most ten entries, and data files
// only. Saving and loading the settings file both leave the size at 1.
TEST_F(DataFileTest, RecentFiles)
{
    const std::string path = File("a.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    EXPECT_EQ(data.m_file_history.size(), 1u);
    EXPECT_EQ(data.GetFileFromHistory(0), U(path));
    ASSERT_EQ(SaveDataFile(data, document, U(File("s.tvxset")), true, true), 0);
    EXPECT_EQ(data.m_file_history.size(), 1u);
    ASSERT_EQ(LoadDataFile(data, document, U(File("s.tvxset")), false), 0);
    EXPECT_EQ(data.m_file_history.size(), 1u);

    // Twelve more paths, f0 to f11, join "a.tvxdata" to make thirteen. The oldest three,
    // "a.tvxdata", f0 and f1, drop out, which leaves f11 at index 0 and f2 at index 9.
    for (int i = 0; i < 12; ++i)
        data.AddtoFileHistory(wxString::Format(wxT("/d/f%d.tvxdata"), i));
    ASSERT_EQ(data.m_file_history.size(), 10u);
    EXPECT_EQ(data.GetFileFromHistory(0), wxT("/d/f11.tvxdata"));
    EXPECT_EQ(data.GetFileFromHistory(9), wxT("/d/f2.tvxdata"));
    // An index past the end or below zero gives an empty string, so callers need not check the
    // range first.
    EXPECT_EQ(data.GetFileFromHistory(10), wxString());
    EXPECT_EQ(data.GetFileFromHistory(-1), wxString());
    // The extension in capitals does not bring the path to the front; f11 stays there.
    data.AddtoFileHistory(wxT("/d/X.TVXDATA"));
    EXPECT_EQ(data.GetFileFromHistory(0), wxT("/d/f11.tvxdata"));
}

TEST_F(DataFileTest, AFileWithoutSequencesKeepsTheUsersSequences)
{
    AddBlock(0, 20);
    COutputSequence mine;
    mine.m_name = wxT("Protocol");
    mine.m_state_ids = {33001, 0};
    data.SetStatesAndSequences(data.m_states, {mine});
    // SetStatesAndSequences also stores the sequences in the user's file at GetOutSeqPath(). Its
    // bytes are kept here so that the load below can be shown to leave the file alone as well as
    // the list in memory.
    const std::string user_file = std::string(data.GetOutSeqPath().utf8_str());
    const std::string saved_sequences = ReadAll(user_file);

    // A plain save leaves the sequences out; opening it brings none and takes none away.
    const std::string plain = File("plain.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(plain), false, false), 0);
    ASSERT_EQ(LoadDataFile(data, document, U(plain), false), 0);
    ASSERT_EQ(data.m_sequences.size(), 1u);
    EXPECT_EQ(data.m_sequences[0], mine);
    EXPECT_EQ(ReadAll(user_file), saved_sequences);

    // A file that holds sequences brings its own in their place.
    COutputSequence theirs = mine;
    theirs.m_name = wxT("Other");
    data.SetStatesAndSequences(data.m_states, {theirs, mine});
    const std::string with = File("with.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(with), false, true), 0);
    // Puts the user's single sequence back before loading. The result must then be the file's two
    // in the file's order, with nothing merged or appended.
    data.SetStatesAndSequences(data.m_states, {mine});
    ASSERT_EQ(LoadDataFile(data, document, U(with), false), 0);
    EXPECT_EQ(data.m_sequences, (std::vector<COutputSequence>{theirs, mine}));
}

TEST_F(DataFileTest, TheParallelWriterKeepsTheSampleTextAndPythonOpensItsFile)
{
    // Pieces of 4 KB: the sample entry of this small block is deflated in several pieces.
    CParallelDeflateTestHook pieces(4096);
    AddBlock(0, 3000, true);
    const std::string path = File("parallel.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const std::string text =
        ReadAll(std::string((data.m_block_list.front().GetDataFolder() + wxT("/data.txt")).utf8_str()));
    // More than 20480 bytes of text means at least six pieces of 4096, so joins between pieces are
    // certain to be exercised.
    ASSERT_GT(text.size(), 5 * 4096u);

    // A single-thread save of the same block folder, through the toolkit's own deflate.
    const std::string single = File("single.zip");
    {
        wxFFileOutputStream file(U(single), wxT("wb"));
        wxZipOutputStream zip(file);
        unsigned sum = 0;
        ASSERT_EQ(data.m_block_list.front().WriteDataToZippedFile(zip, wxT("blk0/"), nullptr, sum), 0);
        ASSERT_TRUE(zip.Close());
    }
    // The text EntryWithPython is expected to return: "ok", then the size and the CRC-32 of the
    // unpacked entry. It is built from the block's own sample file, so neither writer serves as
    // the reference for the other.
    const std::string expected = "ok\n" + std::to_string(text.size()) + " " +
                                 std::to_string(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                                      static_cast<uInt>(text.size()))) +
                                 "\n";
    const std::string parallel = EntryWithPython(path, "blk0/data.txt");
    // Skipping leaves the test at this point, so the checks below, the reload included, run only
    // where Python could open the archive.
    if (parallel.empty())
        GTEST_SKIP() << "no Python to open the archive with";
    EXPECT_EQ(parallel, expected);
    // Only the unpacked size and checksum have to agree. The compressed bytes of the two writers
    // may differ, since splitting the text into pieces changes the deflate stream.
    EXPECT_EQ(EntryWithPython(single, "blk0/data.txt"), expected);
    EXPECT_EQ(ListWithPython(path).testzip, "ok");

    // The program's own reader gives every sample back bit for bit.
    const std::vector<float> first = Samples(data.m_block_list.front(), 0);
    const std::vector<float> second = Samples(data.m_block_list.front(), 1);
    ASSERT_EQ(LoadDataFile(data, document, U(path), false), 0);
    ASSERT_EQ(data.m_block_list.size(), 1u);
    EXPECT_EQ(Samples(data.m_block_list.front(), 0), first);
    EXPECT_EQ(Samples(data.m_block_list.front(), 1), second);
    EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 3000);
}

TEST_F(DataFileTest, ASaveThatFailsOrIsCancelledMidwayKeepsTheOldFile)
{
    AddBlock(0, 3000, true);
    const std::string path = File("keep.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const std::string good = ReadAll(path);
    data.m_changed_parts.set(0);
    // Pieces of 4 KB; the piece of the sample entry that holds its last row fails to deflate, as
    // a worker's allocation that failed would.
    {
        // The second argument picks the failing piece by text that it contains. The last of the
        // 3000 rows has index 2999, and 0.25 * 2999 gives "749.750000". Failing this late means
        // that earlier pieces have already been deflated when the save has to give up.
        CParallelDeflateTestHook failing(4096, std::to_string(0.25 * 2999));
        EXPECT_EQ(SaveDataFile(data, document, U(path), false, false), 15);
        EXPECT_EQ(ReadAll(path), good);
        EXPECT_EQ(FileCount(dir.Path()), 2u); // the user folder and the file
        EXPECT_TRUE(data.m_changed_parts.test(0));
    }

    // The gauge follows the sample entry; a cancel stops the save the same way.
    testsupport::RecordingProgress progress;
    data.SetStatusUpdateControls(&progress);
    // Runs after the failing hook has gone out of scope, so this save must succeed; it also shows
    // that a failure does not spoil the next save.
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    ASSERT_FALSE(progress.gaugeValues.empty());
    EXPECT_EQ(progress.gaugeValues.back(), 100);
    // This save has replaced the file, so its bytes become the new reference for the cancelled
    // save.
    const std::string saved = ReadAll(path);
    progress.cancel = true;
    // A cancel returns the same 15 as a failed save, so the code alone does not tell the two
    // apart.
    EXPECT_EQ(SaveDataFile(data, document, U(path), false, false), 15);
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_EQ(FileCount(dir.Path()), 2u);
    // The progress object is local to this test while the module belongs to the fixture, so the
    // pointer is taken back before the object is destroyed.
    data.SetStatusUpdateControls(nullptr);
}
