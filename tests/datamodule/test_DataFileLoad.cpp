// Load rules of the data file, the views entry and damaged archives.
#include "DataFileFixture.h"

#include "common/EntryLimits.h"

#include <wx/log.h>

#include <filesystem>

using namespace datafiletest;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The pointer returned is to the whole list, not to the entry, so it only tells found from not
// found. The first match is copied to bytes; on a miss the result is null and bytes keeps what it
// held.
const Entries* FindEntry(const Entries& entries, const std::string& name, std::string& bytes)
{
    for (const auto& e : entries)
        if (e.first == name) {
            bytes = e.second;
            return &entries;
        }
    return nullptr;
}

// A missing name gives an empty string, the same as an entry that holds no bytes.
std::string Entry(const Entries& entries, const std::string& name)
{
    std::string bytes;
    FindEntry(entries, name, bytes);
    return bytes;
}

} // namespace

class DataFileLoadTest : public DataFileTest
{
protected:

    // Every call writes the same file name and loads into the same data and document, so a second
    // load in a test starts from the state the first one left.
    int Load(const Entries& entries, bool journal = true, const std::string& comment = "")
    {
        const std::string path = File("made.tvxdata");
        MakeZip(path, entries, comment);
        return LoadDataFile(data, document, U(path), journal);
    }
};

TEST_F(DataFileLoadTest, FolderPrefixesDirectoryEntriesAndBlocksBeforeTheSettingsLoad)
{
    const Entries saved = SavedEntries();
    // A folder's own entry has a name that ends in a slash and no content. The entries after it
    // gain the prefix, so blk0/data.txt becomes data/blk0/data.txt.
    Entries prefixed = {{"data/", ""}};
    for (const auto& e : saved)
        prefixed.emplace_back("data/" + e.first, e.second);
    ASSERT_EQ(Load(prefixed), 0);
    EXPECT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("A"));

    // Blocks stored before the acquisition entry (as a folder listing orders them).
    Entries blocksFirst;
    // rfind with position 0 can match only at the start of the name, so it tests for a prefix. The
    // two passes split the entries in two groups and keep the saved order within each.
    for (const auto& e : saved)
        if (e.first.rfind("blk", 0) == 0)
            blocksFirst.push_back(e);
    for (const auto& e : saved)
        if (e.first.rfind("blk", 0) != 0)
            blocksFirst.push_back(e);
    ASSERT_EQ(Load(blocksFirst), 0);
    ASSERT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 16);
    // The 16 samples show that rows read ahead of the acquisition settings still reach their
    // channel.
    EXPECT_EQ(data.m_block_list.front().GetRecordedChannelVectors().at(0)->GetSamples().size(), 16u);
}

TEST_F(DataFileLoadTest, BlockFoldersAreNumberedByTheirParsedIndex)
{
    const Entries saved = SavedEntries();
    Entries renamed;
    for (const auto& e : saved) {
        std::string name = e.first;
        // The prefix blk0/ is five characters long, so substr(5) leaves the file's name:
        // blk0/data.txt becomes blk7/data.txt. The branches exclude each other, so no entry is
        // renamed twice.
        if (name.rfind("blk0/", 0) == 0)
            name = "blk7/" + name.substr(5);
        else if (name.rfind("blk1/", 0) == 0)
            name = "blk3/" + name.substr(5);
        renamed.emplace_back(name, e.second);
    }
    // Folders that name no block are skipped like unknown files of a block folder.
    for (const char* bad : {"blk/data.txt", "blkx/data.txt", "blk-1/data.txt", "blk99999999999/data.txt",
                            "blk3/unknown.bin"})
        renamed.emplace_back(bad, "1\t2\t\n");
    ASSERT_EQ(Load(renamed), 0);
    ASSERT_EQ(data.m_block_list.size(), 2u);
    // The list runs in order of index, not of the old names: the former blk1 with its 8 rows comes
    // first as 3, the former blk0 last as 7.
    EXPECT_EQ(data.m_block_list.front().GetBlkIndex(), 3);
    EXPECT_EQ(data.m_block_list.back().GetBlkIndex(), 7);
    EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 8);
    EXPECT_TRUE(wxDirExists(data.GetTempFolder() + wxT("/blk7")));
    // 99999999999 is more than a 32-bit int can hold (2147483647). Such a name must not leave a
    // folder on disk either.
    EXPECT_FALSE(wxDirExists(data.GetTempFolder() + wxT("/blk99999999999")));

    // "blk01" and "blk1" are one block.
    Entries twoNames;
    // The settings go under blk01 and the samples under blk1, and everything else of the saved
    // block folders is dropped. One block of index 1 with 16 samples can only come out if both
    // names parse to the same number.
    for (const auto& e : saved) {
        if (e.first == "blk0/blk_setting.txt")
            twoNames.emplace_back("blk01/blk_setting.txt", e.second);
        else if (e.first == "blk0/data.txt")
            twoNames.emplace_back("blk1/data.txt", e.second);
        else if (e.first.rfind("blk", 0) != 0)
            twoNames.push_back(e);
    }
    ASSERT_EQ(Load(twoNames), 0);
    ASSERT_EQ(data.m_block_list.size(), 1u);
    EXPECT_EQ(data.m_block_list.front().GetBlkIndex(), 1);
    EXPECT_EQ(data.m_block_list.front().GetRecordedChannelVectors().at(0)->GetSamples().size(), 16u);
}

TEST_F(DataFileLoadTest, ClassificationBySubstringInItsFixedOrder)
{
    const Entries saved = SavedEntries();
    // An info entry inside a folder is the info entry; a name with both "blk" and the settings
    // name is a block entry, so the settings stay unread and the blocks stay.
    Entries named;
    for (const auto& e : saved) {
        if (e.first == "info.txt")
            named.emplace_back("some/folder/info.txt", e.second);
        else
            named.push_back(e);
    }
    named.emplace_back("blk0/acq_setting.txt", Entry(saved, "acq_setting.txt"));
    ASSERT_EQ(Load(named), 0);
    EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("A"));
    EXPECT_EQ(data.m_block_list.size(), 2u);

    // An entry that matches no rule ends the load with 16.
    Entries unknown = saved;
    // Two good entries stand before the unknown one, so the load has already begun to read the
    // archive when it meets it.
    unknown.insert(unknown.begin() + 2, {"readme.md", "hello"});
    EXPECT_EQ(Load(unknown), 16);
}

TEST_F(DataFileLoadTest, SettingsFileAndJournalChoice)
{
    // The entries returned are not used. The call is made for the state it leaves in data, such as
    // the author A that is expected after the load.
    SavedEntries();
    const std::string settings = File("s.tvxset");
    document.views.resize(1);
    document.views[0].m_name = wxT("V");
    data.m_import_parameters.m_num_channels = 4;
    ASSERT_EQ(SaveDataFile(data, document, U(settings), true, false), 0);
    const std::string journalPath(data.GetJournalPath().utf8_str());
    // Written after the save, so the journal on disk differs from the one in the archive and a
    // load that touched it would show.
    WriteAll(journalPath, "my current journal");
    ASSERT_EQ(LoadDataFile(data, document, U(settings), false), 0);
    EXPECT_TRUE(data.m_block_list.empty());
    EXPECT_TRUE(data.m_sweep_groups.empty());
    ASSERT_EQ(document.views.size(), 1u);
    EXPECT_EQ(document.views[0].m_name, wxT("V"));
    EXPECT_EQ(data.m_import_parameters.m_num_channels, 4);
    EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("A"));
    EXPECT_EQ(ReadAll(journalPath), "my current journal");

    // With the journal asked for, the entry replaces it.
    ASSERT_EQ(LoadDataFile(data, document, U(settings), true), 0);
    EXPECT_NE(ReadAll(journalPath), "my current journal");
}

TEST_F(DataFileLoadTest, ViewsEntrySectionsSkipStrayTextAndStopAtTheEndLine)
{
    // Numbers in the entry use a decimal point whatever the locale. A parse bound to a decimal
    // comma would stop at the point and turn 0.25 into 0 and 7.5 into 7.
    testsupport::CommaLocale comma;
    const Entries saved = SavedEntries();
    std::string views = Entry(saved, "Views.txt");
    // Text placed between sections by hand is skipped, never swallowed.
    const size_t awinEnd = views.find("AWIN_FN_STRUCT_END \n") + 20;
    views.insert(awinEnd, "a line written by hand\n");
    // Searched for only now, since the insertion above moved everything behind it; the replace
    // below searches again for the same reason. Its 27 is the length of the heading with its space
    // and tab, so the two times land in front of whatever the line already held.
    const size_t times = views.find("DISPLAY_TIMES_SAVED_BEGIN");
    views.insert(times, "another line\nNUM_ONLINE\n");
    views.replace(views.find("DISPLAY_TIMES_SAVED_BEGIN \t"), 27, "DISPLAY_TIMES_SAVED_BEGIN \t0.25\t 7.5\t ");
    // After the end line: a copy of the text-import section and a record for slot 3.
    views += "BEGIN_TEXT_IMPORT_PARAMETERS\nTEXT_IMPORT_SETTING1^ 0^ 9^ 0^ 0^ 1^ 1^ \nEND_TEXT_IMPORT_PARAMETERS\n"
             "    BEGIN_OFFLINE_CALCULATION_DATA: 0: 0: 3: 0: 0: 0: : \nEND_OFFLINE_CALCULATION_DATA \n";
    Entries edited;
    for (const auto& e : saved)
        edited.emplace_back(e.first, e.first == "Views.txt" ? views : e.second);
    ASSERT_EQ(Load(edited), 0);
    EXPECT_EQ(data.m_display_times, (std::vector<double>{0.25, 7.5}));
    EXPECT_EQ(data.m_sweep_groups.size(), 1u);
    // Slot 3 and the channel count are what the text after the end line tries to change, so these
    // values show that reading stopped there.
    EXPECT_EQ(data.m_adv_analysis_settings[3].m_columns.count(), 128u);
    EXPECT_EQ(data.m_import_parameters.m_num_channels, 1);

    // A missing section keeps its reset values and hides every later one.
    std::string missing = Entry(saved, "Views.txt");
    const size_t from = missing.find("NUM_XYWIN_FN_STRUCT");
    // The second argument of erase is a length: the end marker's position plus its 21 characters,
    // less the start. With the section at 100 and the marker at 150 that is 71 characters, newline
    // included.
    missing.erase(from, missing.find("XYWIN_FN_STRUCT_END \n") + 21 - from);
    // This value, like the map entry set below, is planted so that a load which forgot to reset
    // would leave it behind.
    data.m_display_times = {1.0};
    Entries withoutXY;
    for (const auto& e : saved)
        withoutXY.emplace_back(e.first, e.first == "Views.txt" ? missing : e.second);
    data.m_online_xywin_fn_map = {FN_STRUCT{}};
    ASSERT_EQ(Load(withoutXY), 0);
    EXPECT_TRUE(data.m_display_times.empty());
    EXPECT_EQ(data.m_osb_data.m_column_widths.size(), 10u);
    EXPECT_EQ(data.m_sweep_groups.size(), 1u);
}

TEST_F(DataFileLoadTest, DamagedArchivesGive16OrANormalLoadAndKeepTheUsersCopies)
{
    const Entries saved = SavedEntries();
    const std::string good = File("good.tvxdata");
    MakeZip(good, saved, "123");
    const std::string bytes = ReadAll(good);
    const std::string journalPath(data.GetJournalPath().utf8_str());
    const std::string outSeqPath(data.GetOutSeqPath().utf8_str());
    const std::string journalEntry = Entry(saved, "journal.xml");
    const std::string outSeqEntry = Entry(saved, "out_seq.txt");

    const std::string damaged = File("damaged.tvxdata");
    // Both files are written anew for each damaged copy, since an earlier load may have replaced
    // them. Each must then be wholly the old text or wholly the archive's entry; a partly written
    // file matches neither.
    const auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        WriteAll(journalPath, "keep me");
        WriteAll(outSeqPath, "keep me too");
        const int result = LoadDataFile(data, document, U(damaged), true);
        EXPECT_TRUE(result == 0 || result == 16) << result;
        const std::string journal = ReadAll(journalPath);
        EXPECT_TRUE(journal == "keep me" || journal == journalEntry);
        const std::string outSeq = ReadAll(outSeqPath);
        EXPECT_TRUE(outSeq == "keep me too" || outSeq == outSeqEntry);
    };
    // About a hundred lengths are tried, whatever the size: 10000 bytes give a step of 103 and
    // cuts at 0, 103, up to 9991. The max keeps the step from being 0 for a file under 97 bytes,
    // which would never end the loop. The first cut is an empty file.
    for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 97)) {
        WriteAll(damaged, bytes.substr(0, cut));
        check("cut at " + std::to_string(cut));
    }
    for (size_t at = 0; at < bytes.size(); at += std::max<size_t>(1, bytes.size() / 89)) {
        std::string flipped = bytes;
        // XOR with a mask that is not zero changes any byte, so each copy really differs from the
        // good file.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
        WriteAll(damaged, flipped);
        check("flipped at " + std::to_string(at));
    }
    // A wrong comment loads normally and is only reported.
    bool mismatch = false;
    ASSERT_EQ(LoadDataFile(data, document, U(good), true, &mismatch), 0);
    EXPECT_TRUE(mismatch);
    EXPECT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(LoadDataFile(data, document, U(File("none.tvxdata")), true), 16);
}

TEST_F(DataFileLoadTest, ADamagedSampleEntryStopsTheLoadAndLeavesNoHalfFilledBlock)
{
    AddBlock(0, 3000);
    const std::string path = File("whole.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const std::string bytes = ReadAll(path);
    const std::string name = "blk0/data.txt";
    // The entry's local header (its name 30 bytes after the signature) and its central record
    // (46 bytes after).
    size_t local = std::string::npos;
    size_t central = std::string::npos;
    // The name may occur more than once, so the signature at a fixed distance before it decides
    // which record it belongs to. The checks against 30 and 46 keep the unsigned subtraction from
    // wrapping below zero.
    for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0)
            local = at - 30;
        if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0)
            central = at - 46;
    }
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // Zip fields are little-endian: the bytes 10 27 00 00 (hex) give 0x2710, or 10000. The cast to
    // unsigned char stops a byte of 0x80 or more from being sign-extended over the higher ones.
    const auto u32 = [&bytes](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    // Offset 18 of the local header holds the compressed size; the central record has the same
    // field at offset 20.
    const size_t streamLength = u32(local + 18);

    std::string badCrc = bytes;
    // The same bit changes in both CRC fields, at 14 and 16, so the headers still agree with each
    // other. The stream itself is intact, and the mismatch can show only once all of it has been
    // inflated.
    badCrc[local + 14] = static_cast<char>(badCrc[local + 14] ^ 1);
    badCrc[central + 16] = static_cast<char>(badCrc[central + 16] ^ 1);
    // The headers give the stream half its length: the reader gets a deflate stream that stops
    // before its end.
    std::string cut = bytes;
    // Writes the halved length low byte first in both records: 10000 becomes 5000, stored as 88 13
    // 00 00 (hex). No byte moves, so every other offset in the archive stays valid.
    for (const size_t at : {local + 18, central + 20})
        for (int b = 0; b < 4; ++b)
            cut[at + static_cast<size_t>(b)] = static_cast<char>(((streamLength / 2) >> (8 * b)) & 0xff);
    struct Case
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"CRC mismatch", badCrc},
        {"deflate stream cut short", cut},
    };
    const std::string sampleFile(
        (data.GetTempFolder() + wxT("/blk0/") + wxString::FromUTF8(DATA_FILE)).utf8_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sound file is loaded again for each case, so every refusal is measured against a
        // complete document and not against what the case before left.
        ASSERT_EQ(LoadDataFile(data, document, U(path), false), 0);
        const std::string samplesBefore = ReadAll(sampleFile);
        const std::string damaged = File("damaged.tvxdata");
        WriteAll(damaged, c.file);
        wxLogBuffer log;
        // The buffer is a local object, so the previous target must be back before the loop body
        // ends, or the log would point to a destroyed one. For that reason no ASSERT, which would
        // return early, stands between the two calls.
        wxLog* previous = wxLog::SetActiveTarget(&log);
        const int result = LoadDataFile(data, document, U(damaged), false);
        const wxString logged = log.GetBuffer();
        wxLog::SetActiveTarget(previous);
        EXPECT_EQ(result, 16);
        EXPECT_NE(logged.Find(CDataModule::GetError(16).BeforeFirst(wxT('\n'))), wxNOT_FOUND) << logged;
        EXPECT_NE(logged.Find(wxT("\"blk0/data.txt\" is damaged")), wxNOT_FOUND) << logged;
        // The refused file's block, read up to the damage, is dropped whole: the open document
        // keeps its complete block and sample file, and nothing of the refused one is left.
        ASSERT_EQ(data.m_block_list.size(), 1u);
        const CBlock& block = data.m_block_list.front();
        EXPECT_EQ(block.GetNumPoints(), 3000);
        for (const CDataChannel* ch : block.GetRecordedChannelVectors())
            EXPECT_EQ(ch->GetNumPointsInChannel(), 3000);
        EXPECT_EQ(ReadAll(sampleFile), samplesBefore);
        EXPECT_FALSE(std::filesystem::exists(data.GetTempFolder().utf8_string() + "/opening"));
    }
}

TEST_F(DataFileTest, DeleteDirectoryRemovesLinksAsLinks)
{
    namespace fs = std::filesystem;
    const std::string outside = File("outside");
    fs::create_directories(outside);
    WriteAll(outside + "/precious.txt", "x");
    const std::string target = File("scratch");
    fs::create_directories(target + "/sub/deeper");
    WriteAll(target + "/sub/deeper/f.txt", "y");
    WriteAll(target + "/.hidden", "z");
    // One link lies at the top and one a level down, so both the first level and the recursion
    // must remove the link itself. Following either would delete precious.txt, which is outside
    // the folder.
    fs::create_directory_symlink(outside, target + "/link");
    fs::create_directory_symlink(outside, target + "/sub/link2");
    EXPECT_EQ(CDataModule::DeleteDirectory(U(target)), 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ReadAll(outside + "/precious.txt"), "x");
    // A folder that does not exist counts as removed.
    EXPECT_EQ(CDataModule::DeleteDirectory(U(File("never-there"))), 0);
}

TEST_F(DataFileTest, SettingInfoReadsOnlyTheInfoEntryOfAnArchive)
{
    // The name has a letter outside ASCII, to test the encoding on the way out and back.
    // Difficulty 1 differs from the 3 of a reset object, so a value that was not read would show.
    data.m_setting_info.SetAuthor(wxString::FromUTF8("Zoë"));
    data.m_setting_info.SetDifficulty(1);
    const std::string path = File("lib.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(path), true, true), 0);
    const std::string before = ReadAll(path);
    CSettingInfo info;
    EXPECT_EQ(info.ReadZipFile(U(path)), 0);
    EXPECT_EQ(info, data.m_setting_info);
    EXPECT_EQ(ReadAll(path), before);

    // Gives the next read something to clear: a read that fails must leave the object as if newly
    // made, not with the earlier author.
    info.SetAuthor(wxT("x"));
    EXPECT_EQ(info.ReadZipFile(wxString()), 16);
    EXPECT_EQ(info, CSettingInfo());
    EXPECT_EQ(info.ReadZipFile(U(File("none.tvxset"))), 16);
    MakeZip(File("noinfo.tvxset"), {{"Views.txt", "x"}});
    EXPECT_EQ(info.ReadZipFile(U(File("noinfo.tvxset"))), 16);
}

TEST_F(DataFileTest, SettingInfoOfADamagedArchiveIsReadOnlyWhenItsEntryIsSound)
{
    const std::string info_text = "BEGIN_DOC_INFO \nAUTHOR^ Ines\nDIFFICULTY^ 2\nEND_DOC_INFO \n";
    const std::string sound = File("sound.tvxset");
    // The info entry first, as a cut copy keeps it whole.
    MakeZip(sound, {{"info.txt", info_text}, {"Views.txt", std::string(4000, 'v')}});
    const std::string bytes = ReadAll(sound);
    struct Case
    {
        const char* name;
        std::string archive;
        int result;
    };
    std::string crc_damaged = bytes;
    {
        WriteAll(File("crc.tvxset"), bytes);
        // Only the declared CRC changes, so the entry still inflates to readable text and must be
        // refused for the mismatch alone.
        Declare(File("crc.tvxset"), "info.txt", "crc", 7);
        crc_damaged = ReadAll(File("crc.tvxset"));
    }
    // The search from 4 passes over the signature at the start of the file and finds the second
    // entry's header; 40 bytes more end the copy just inside that entry. The other cut keeps both
    // entries whole and loses only the directory, and is refused all the same.
    const Case cases[] = {
        {"a byte appended", bytes + "x", 0},
        // Cut inside the second entry: no directory says what the file holds.
        {"cut short", bytes.substr(0, bytes.find("PK\x03\x04", 4) + 40), 16},
        {"cut before its directory", bytes.substr(0, bytes.find("PK\x01\x02")), 16},
        {"its CRC damaged", crc_damaged, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File("damaged.tvxset");
        WriteAll(path, c.archive);
        CSettingInfo info;
        info.SetAuthor(wxT("left over"));
        ASSERT_EQ(info.ReadZipFile(U(path)), c.result);
        EXPECT_EQ(info.GetAuthor(), c.result == 0 ? wxT("Ines") : wxT(""));
        // 2 comes from the entry; 3 is the value a reset object has, so a refused read shows
        // neither the file's data nor the planted author.
        EXPECT_EQ(info.GetDifficulty(), c.result == 0 ? 2 : 3);
    }
    // An entry that inflates past its limit, whether its size says so or not: nothing is read.
    CEntryLimits small;
    // 64 << 10 is 65536 bytes, low enough for a small test archive to pass it. The override object
    // must stay alive through both passes of the loop.
    small.settings = 64 << 10;
    CEntryLimitsOverride use(small);
    const std::string big = File("big.tvxset");
    for (const bool size_honest : {true, false}) {
        SCOPED_TRACE(size_honest ? "declared" : "hidden");
        MakeZip(big, {{"info.txt", "BEGIN_DOC_INFO \nAUTHOR^ Big\nBEGIN_NOTES\n" + Repeated("note\n", 1 << 16)}});
        // With the true size declared, the entry can be refused before it is inflated. With 100
        // declared, the excess shows only by counting the bytes that come out.
        if (!size_honest)
            Declare(big, "info.txt", "size", 100);
        CSettingInfo info;
        EXPECT_EQ(info.ReadZipFile(U(big)), 16);
        // The author stands near the start of the text, well within the limit, yet it must not be
        // kept when the entry as a whole is refused.
        EXPECT_EQ(info, CSettingInfo());
    }
}
