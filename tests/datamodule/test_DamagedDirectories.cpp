// Data files whose archive directory or end was edited byte by byte: what the directory holds is
// opened and what was left out is named; what cannot be read is refused with its reason.
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include "common/EntryLimits.h"
#include "support/ZipBytes.h"

#include <filesystem>

using namespace datafiletest;
using datamoduletest::LogCapture;

class DamagedDirectoryTest : public DataFileTest
{
protected:
    // The bytes of a saved file of two blocks (marks on the first), by author "A", shown with
    // view 5; the document is then emptied.
    std::string SavedFile()
    {
        document.header.m_current_view = 5;
        SavedEntries();
        const std::string bytes = ReadAll(File("source.tvxdata"));
        document.Reset();
        return bytes;
    }
    int Load(const std::string& bytes, const std::string& name = "made.tvxdata")
    {
        WriteAll(File(name), bytes);
        return LoadDataFile(data, document, U(File(name)), true);
    }
    void ExpectTheSavedDocument()
    {
        EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("A"));
        EXPECT_EQ(document.header.m_current_view, 5u);
        ASSERT_EQ(data.m_block_list.size(), 2u);
        EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 16);
        EXPECT_EQ(data.m_block_list.front().GetMarks().size(), 2u);
        EXPECT_EQ(data.m_block_list.back().GetNumPoints(), 8);
        EXPECT_EQ(data.m_block_list.back().GetRecordedChannelVectors().at(1)->GetSamples().at(7), -3.5f);
    }
};

TEST_F(DamagedDirectoryTest, WhatTheDirectoryHoldsIsReadAndWhatTheEndRecordSaysOtherwiseIsNamed)
{
    const std::string saved = SavedFile();
    const zipbytes::Split split = zipbytes::SplitArchive(saved);
    const long held = static_cast<long>(split.records.size());
    ASSERT_GE(held, 12);
    // The file's comment ends with an end record of no entries.
    std::string commented = saved;
    const size_t comment = zipbytes::Get16(saved, saved.rfind(std::string("PK\x05\x06", 4)) + 20);
    zipbytes::Set16(commented, saved.rfind(std::string("PK\x05\x06", 4)) + 20, static_cast<std::uint32_t>(comment + 22));
    commented += zipbytes::EmptyEndRecord();
    const std::string heldText = std::to_string(held) + " entries";
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"one entry fewer counted", zipbytes::Join(split, held - 1),
         "its end record counts " + std::to_string(held - 1) + " entries, but its directory holds " + heldText +
             "; the entries of its directory were read."},
        {"none counted", zipbytes::Join(split, 0),
         "its end record counts 0 entries, but its directory holds " + heldText + "; the entries of its directory were read."},
        {"one counted", zipbytes::Join(split, 1),
         "its end record counts 1 entry, but its directory holds " + heldText + "; the entries of its directory were read."},
        {"an end record of no entries after the file's own", saved + zipbytes::EmptyEndRecord(),
         "it holds another end record after its directory's own, which counts no entry; the entries of its directory were read."},
        {"an end record of no entries ending the comment", commented,
         "it holds another end record after its directory's own, which counts no entry; the entries of its directory were read."},
        {"a byte appended", saved + "\n", "1 byte follows the end of its archive; it was left out."},
        {"a kilobyte appended", saved + std::string(1000, 'x'), "1000 bytes follow the end of its archive; they were left out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document.Reset();
        LogCapture log;
        ASSERT_EQ(Load(c.bytes), 0) << log.All();
        EXPECT_NE(log.All().find("made.tvxdata: " + c.message), std::string::npos) << log.All();
        EXPECT_EQ(log.All().find("cut short"), std::string::npos) << log.All();
        ExpectTheSavedDocument();
    }
    // The second end record after the file's own also counts as bytes after it.
    document.Reset();
    LogCapture log;
    ASSERT_EQ(Load(saved + zipbytes::EmptyEndRecord()), 0);
    EXPECT_NE(log.All().find("made.tvxdata: 22 bytes follow the end of its archive; they were left out."),
              std::string::npos)
        << log.All();
    // The file as it was saved opens without a word.
    document.Reset();
    LogCapture quiet;
    ASSERT_EQ(Load(saved), 0);
    EXPECT_EQ(quiet.All(), "");
    ExpectTheSavedDocument();
}

// A name the directory holds many times is read once; a record that points into another entry's
// bytes is left out and the one whose bytes they are is read.
TEST_F(DamagedDirectoryTest, ARepeatedNameIsReadOnceAndOverlappingRecordsAreLeftOut)
{
    const std::string saved = SavedFile();
    zipbytes::Split split = zipbytes::SplitArchive(saved);
    const std::string views = *split.Record("Views.txt");
    const size_t viewsSize = zipbytes::Get32(views, 24);
    // 5000 records of "Views.txt" that share its entry: read each, they would take more than the
    // text entries of a file may take together.
    zipbytes::Split repeated = split;
    for (int k = 1; k < 5000; ++k)
        repeated.records.push_back(views);
    CEntryLimits limits;
    limits.text_total = static_cast<long long>(64 * viewsSize);
    {
        CEntryLimitsOverride use(limits);
        LogCapture log;
        ASSERT_EQ(Load(zipbytes::Join(repeated)), 0) << log.All();
        EXPECT_NE(log.All().find("made.tvxdata: its directory names the entry \"Views.txt\" 5000 times; the first was read and the others left out."),
                  std::string::npos)
            << log.All();
        ExpectTheSavedDocument();
    }
    // Two names repeated, a block's entry among them: the block's is named with its block.
    zipbytes::Split two = split;
    two.records.push_back(views);
    two.records.push_back(*split.Record("info.txt"));
    two.records.push_back(*split.Record("info.txt"));
    two.records.push_back(*split.Record("blk1/marks.txt"));
    {
        document.Reset();
        LogCapture log;
        ASSERT_EQ(Load(zipbytes::Join(two)), 0) << log.All();
        EXPECT_NE(log.All().find("made.tvxdata: its directory names 2 entries more than once (\"Views.txt\" 2 times, \"info.txt\" 3 times); the first of each was read and the others left out."),
                  std::string::npos)
            << log.All();
        EXPECT_NE(log.All().find("made.tvxdata: block folder \"blk1\" holds its entry \"marks.txt\" more than once; the first one was kept."),
                  std::string::npos)
            << log.All();
        ExpectTheSavedDocument();
    }

    // The record of "info.txt" made to point at the entry of "Views.txt", and the record of
    // "blk1/marks.txt" into the middle of "blk1/data.txt": the first entry is read as itself and
    // the others are left out.
    zipbytes::Split overlapping = split;
    zipbytes::Set32(*overlapping.Record("info.txt"), 42, zipbytes::Get32(views, 42));
    const std::string& samples = *split.Record("blk1/data.txt");
    zipbytes::Set32(*overlapping.Record("blk1/marks.txt"), 42, zipbytes::Get32(samples, 42) + 40);
    document.Reset();
    LogCapture log;
    ASSERT_EQ(Load(zipbytes::Join(overlapping)), 0) << log.All();
    EXPECT_NE(log.All().find("made.tvxdata: 2 of its entries share their bytes with an entry before them, which was read: they are damaged and were left out (the first, \"info.txt\", shares its bytes with \"Views.txt\")."),
              std::string::npos)
        << log.All();
    EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT(""));
    EXPECT_EQ(document.header.m_current_view, 5u);
    ASSERT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(data.m_block_list.back().GetNumPoints(), 8);
    EXPECT_TRUE(data.m_block_list.back().GetMarks().empty());
}

namespace {

// Sets the ZIP64 size of `name` in its directory record (an archive of zipbytes::Zip64Stored).
void SetZip64Size(std::string& bytes, const std::string& name, std::uint64_t size)
{
    for (size_t at = bytes.find(std::string("PK\x01\x02", 4)); at != std::string::npos; at = bytes.find(std::string("PK\x01\x02", 4), at + 4)) {
        if (bytes.compare(at + 46, name.size(), name) != 0)
            continue;
        std::string value;
        zipbytes::Put64(value, size);
        bytes.replace(at + 46 + name.size() + 4, 8, value);
        return;
    }
    FAIL() << name;
}

} // namespace

// A ZIP64 archive: with bytes before it (its offsets counted from its own start) it opens; an entry
// that declares a size no compressed bytes can hold is named as damaged.
TEST_F(DamagedDirectoryTest, Zip64FilesOpenWithBytesBeforeThemAndADamagedSizeIsNamed)
{
    SavedFile();
    const std::vector<std::pair<std::string, std::string>> entries = ReadZip(File("source.tvxdata"));
    const std::string archive = zipbytes::Zip64Stored(entries);
    for (const std::string& before : {std::string(), std::string("a header of another program\n")}) {
        SCOPED_TRACE(before.size());
        document.Reset();
        LogCapture log;
        ASSERT_EQ(Load(before + archive), 0) << log.All();
        ExpectTheSavedDocument();
    }
    std::string damaged = archive;
    SetZip64Size(damaged, "blk0/data.txt", 1ULL << 63);
    document.Reset();
    LogCapture log;
    EXPECT_EQ(Load(damaged), 16);
    size_t samples = 0;
    for (const auto& [name, bytes] : entries)
        if (name == "blk0/data.txt")
            samples = bytes.size();
    EXPECT_NE(log.All().find("made.tvxdata: the entry \"blk0/data.txt\" declares 9223372036854775808 bytes once inflated, more than its " +
                             std::to_string(samples) + " compressed bytes can hold: its size is damaged"),
              std::string::npos)
        << log.All();
    EXPECT_EQ(log.All().find("nearly full"), std::string::npos) << log.All();
    EXPECT_TRUE(data.m_block_list.empty());
}

// Without a working folder to unpack blocks into, a data file is refused with the reason (it would
// open without its blocks, and a save would write it so); a settings file still opens.
TEST_F(DataFileTest, WithoutAWorkingFolderADataFileIsRefusedWithItsReason)
{
    AddBlock(0, 16, true);
    data.m_setting_info.SetAuthor(wxT("A"));
    const std::string path = File("blocks.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const std::string settings = File("settings.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(settings), true, false), 0);

    // The user folder would be made inside a file.
    WriteAll(File("plain"), "a file");
    CDataModule homeless;
    EXPECT_EQ(homeless.Initialize(U(File("plain/user"))), 43);
    TestDocument side(homeless);
    LogCapture log;
    EXPECT_EQ(LoadDataFile(homeless, side, U(path), true), 16);
    EXPECT_NE(log.All().find("blocks.tvxdata: its blocks cannot be opened: the program cannot make its working folder \"" +
                             File("plain/user") + "/cur_file\" to unpack them into"),
              std::string::npos)
        << log.All();
    EXPECT_TRUE(homeless.m_block_list.empty());
    EXPECT_EQ(side.resets, 0);
    LogCapture settingsLog;
    ASSERT_EQ(LoadDataFile(homeless, side, U(settings), true), 0) << settingsLog.All();
    EXPECT_EQ(homeless.m_setting_info.GetAuthor(), wxT("A"));
}
