// Files the program saves itself open again, and opening one is bounded by what the machine has:
// many marks at one point, marks up to the limit the save and the open share, marks against the
// available memory, and the room of the working folder on a nearly full disk.
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include "common/EntryLimits.h"

#include <filesystem>

using namespace datafiletest;
using datamoduletest::LogCapture;

namespace {

// The bytes of entry `name` in the archive, or nullopt-like empty with `found` false.
std::string EntryOf(const std::string& path, const std::string& name, bool& found)
{
    found = false;
    for (const auto& [entry, bytes] : ReadZip(path))
        if (entry == name) {
            found = true;
            return bytes;
        }
    return std::string();
}

// The compressed size of entry `name` as the archive's directory states it.
long long CompressedSize(const std::string& path, const std::string& name)
{
    wxFFileInputStream file(U(path), wxT("rb"));
    wxZipInputStream zip(file);
    MyZipEntryPtr entry;
    while ((entry.reset(zip.GetNextEntry()), entry.get()))
        if (entry->GetName(wxPATH_UNIX) == U(name))
            return entry->GetCompressedSize();
    return -1;
}

struct MarkRecord
{
    std::string text;
    int point;
    int channel;
    bool operator==(const MarkRecord&) const = default;
};

std::vector<MarkRecord> MarksOf(const CBlock& block)
{
    std::vector<MarkRecord> marks;
    for (const CMark& mark : block.GetMarks())
        marks.push_back({mark.GetText().utf8_string(), mark.GetPointIndex(), mark.GetCh()});
    return marks;
}

} // namespace

class DataFileOwnSavesTest : public DataFileTest
{
protected:
    // Opens `path` into a second data module; its result.
    int Reopen(const std::string& path)
    {
        return LoadDataFile(reopened, other, U(path), true);
    }

    CDataModule reopened;
    TestDocument other{reopened};
    void SetUp() override
    {
        DataFileTest::SetUp();
        ASSERT_EQ(reopened.Initialize(U(File("other"))), 0);
    }
};

TEST_F(DataFileOwnSavesTest, ManyMarksAtOnePointOpenAgainUnchanged)
{
    // Thirty thousand marks at one sample (a key held down while recording): their lines are
    // all the same and deflate far more than a hundred times.
    CBlock& block = AddBlock(0, 100);
    constexpr int COUNT = 30000;
    for (int i = 0; i < COUNT; ++i)
        ASSERT_EQ(block.AddMark(wxT("beat"), 42L, i % 3 == 0 ? 1 : -1), 0);
    block.AddMark(wxT("end"), 99L, -1);
    const std::vector<MarkRecord> before = MarksOf(block);
    const std::string path = File("marks.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    bool found = false;
    const std::string marks = EntryOf(path, "blk0/marks.txt", found);
    ASSERT_TRUE(found);
    ASSERT_GT(static_cast<long long>(marks.size()), 100 * CompressedSize(path, "blk0/marks.txt"));

    LogCapture log;
    ASSERT_EQ(Reopen(path), 0) << log.All();
    ASSERT_EQ(reopened.m_block_list.size(), 1u);
    std::vector<MarkRecord> after = MarksOf(reopened.m_block_list.front());
    ASSERT_EQ(after.size(), static_cast<size_t>(COUNT + 1));
    EXPECT_EQ(std::count(after.begin(), after.end(), MarkRecord{"beat", 42, 1}), (COUNT + 2) / 3);
    EXPECT_EQ(std::count(after.begin(), after.end(), MarkRecord{"beat", 42, -1}), COUNT - (COUNT + 2) / 3);
    EXPECT_EQ(after.back(), (MarkRecord{"end", 99, -1}));
    std::sort(after.begin(), after.end(), [](const MarkRecord& a, const MarkRecord& b) {
        return std::tie(a.point, a.channel, a.text) < std::tie(b.point, b.channel, b.text);
    });
    std::vector<MarkRecord> expected = before;
    std::sort(expected.begin(), expected.end(), [](const MarkRecord& a, const MarkRecord& b) {
        return std::tie(a.point, a.channel, a.text) < std::tie(b.point, b.channel, b.text);
    });
    EXPECT_EQ(after, expected);
}

TEST_F(DataFileOwnSavesTest, TheSaveHoldsMarksToTheLimitTheOpenHolds)
{
    // 1.8 million short marks take some 75 MB of text in one entry: the limit takes them.
    EXPECT_GT(CEntryLimits().marks, 1800000LL * 42);

    // The same boundary with a smaller limit: a block's marks text of exactly the limit saves and
    // opens; one byte less of limit and the save refuses, leaving the file saved before.
    CBlock& block = AddBlock(0, 2000);
    for (int i = 0; i < 4000; ++i)
        block.AddMark(wxT("m"), static_cast<long>(i % 2000), -1);
    const std::string probe = File("probe.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(probe), false, true), 0);
    bool found = false;
    const long long size = static_cast<long long>(EntryOf(probe, "blk0/marks.txt", found).size());
    ASSERT_TRUE(found);
    ASSERT_GT(size, 40000);

    const std::string path = File("limit.tvxdata");
    {
        CEntryLimits limits;
        limits.marks = size;
        CEntryLimitsOverride use(limits);
        ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
        LogCapture log;
        ASSERT_EQ(Reopen(path), 0) << log.All();
        ASSERT_EQ(reopened.m_block_list.size(), 1u);
        EXPECT_EQ(MarksOf(reopened.m_block_list.front()).size(), 4000u);
    }
    const std::string saved = ReadAll(path);
    block.AddMark(wxT("m"), 7L, -1);
    {
        CEntryLimits limits;
        limits.marks = size;
        CEntryLimitsOverride use(limits);
        LogCapture log;
        EXPECT_EQ(SaveDataFile(data, document, U(path), false, true), 15);
        EXPECT_NE(log.All().find("Block 1 holds more marks than a data file can keep"), std::string::npos) << log.All();
        EXPECT_EQ(ReadAll(path), saved);
        // Nothing but the file is left in its folder.
        int files = 0;
        for (const auto& item : std::filesystem::directory_iterator(dir.File("")))
            files += item.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2);
    }
}

TEST_F(DataFileOwnSavesTest, TheSaveHoldsTheJournalToTheLimitTheOpenHolds)
{
    AddBlock(0, 16, true);
    const std::string journal = std::string(data.GetJournalPath().utf8_str());
    WriteAll(journal, std::string(30000, 'j'));
    const std::string path = File("journal.tvxdata");
    CEntryLimits limits;
    limits.journal = 30000;
    CEntryLimitsOverride use(limits);
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    LogCapture log;
    ASSERT_EQ(Reopen(path), 0) << log.All();
    const std::string saved = ReadAll(path);
    WriteAll(journal, std::string(40000, 'j'));
    EXPECT_EQ(SaveDataFile(data, document, U(path), false, true), 15);
    EXPECT_NE(log.All().find("The journal takes 40 kB, more than a data file can keep (30 kB); the file was not saved."),
              std::string::npos)
        << log.All();
    EXPECT_EQ(ReadAll(path), saved);
}

TEST_F(DataFileOwnSavesTest, MarksAreCountedAgainstTheMemoryBeforeTheyAreKept)
{
    AddBlock(0, 16, true);
    CBlock& block = AddBlock(1, 2000);
    for (int i = 0; i < 20000; ++i)
        block.AddMark(wxT("m"), static_cast<long>(i % 2000), -1);
    const std::string path = File("many.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const std::string open = File("open.tvxdata");
    data.m_block_list.pop_back();
    ASSERT_EQ(SaveDataFile(data, document, U(open), false, true), 0);
    ASSERT_EQ(Reopen(open), 0);

    // 20 000 marks take some 4 MB once read (each some 160 bytes and four a byte of its line);
    // 2 MB are available.
    CEntryLimits limits;
    limits.available_memory_override = 2000000;
    CEntryLimitsOverride use(limits);
    LogCapture log;
    EXPECT_EQ(Reopen(path), 16);
    EXPECT_NE(log.All().find("many.tvxdata: the entry \"blk1/marks.txt\" holds more marks than the available memory (2.0 MB) can take"),
              std::string::npos)
        << log.All();
    // The document open before stays as it was.
    ASSERT_EQ(reopened.m_block_list.size(), 1u);
    EXPECT_EQ(reopened.m_block_list.front().GetMarks().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(reopened.GetTempFolder().utf8_string() + "/opening"));
}

TEST_F(DataFileOwnSavesTest, TheRoomOfANearlyFullDiskIsCountedAsEntriesInflate)
{
    // Two blocks of some 500 KB of samples each.
    AddBlock(0, 20000);
    AddBlock(1, 20000);
    const std::string path = File("two.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    bool found = false;
    const long long samples = static_cast<long long>(EntryOf(path, "blk0/data.txt", found).size());
    ASSERT_GT(samples, 450000);
    ASSERT_LT(samples, 700000);

    struct Case
    {
        const char* what;
        long long free_space;
        int result;
        std::string message;
    };
    const std::vector<Case> cases = {
        // 1.6 MB free: half of it may be used, less than the two entries take.
        {"samples", 1600000, 16,
         "two.tvxdata: the disk of the working folder is nearly full: its samples need"},
        // 4 MB free: the samples fit, with more left free than they take.
        {"room", 4000000, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEntryLimits limits;
        limits.free_space_override = c.free_space;
        CEntryLimitsOverride use(limits);
        LogCapture log;
        EXPECT_EQ(Reopen(path), c.result) << log.All();
        if (!c.message.empty()) {
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        }
    }

    // The directory says each sample entry takes 100 bytes: the bytes are counted as they are
    // written, and the entry that passes the room is named (with less room than one entry takes).
    const std::string lying = File("lying.tvxdata");
    std::filesystem::copy_file(path, lying);
    for (const char* name : {"blk0/data.txt", "blk1/data.txt"})
        Declare(lying, name, "size", 100);
    CEntryLimits limits;
    limits.free_space_override = 800000;
    CEntryLimitsOverride use(limits);
    LogCapture log;
    EXPECT_EQ(Reopen(lying), 16);
    EXPECT_NE(log.All().find("lying.tvxdata: the entry \"blk0/data.txt\" does not fit: the disk of the working folder is nearly full (400 kB of it may be used)"),
              std::string::npos)
        << log.All();
    EXPECT_FALSE(std::filesystem::exists(reopened.GetTempFolder().utf8_string() + "/opening"));
}

TEST_F(DataFileOwnSavesTest, ASmallSettingsFileOpensOnANearlyFullDisk)
{
    AddBlock(0, 16, true);
    data.m_setting_info.SetAuthor(wxT("Settings"));
    const std::string path = File("small.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(path), true, false), 0);
    ASSERT_LT(std::filesystem::file_size(path), 20000u);
    // 1 MB free, far below the reserve a recording keeps.
    CEntryLimits limits;
    limits.free_space_override = 1000000;
    CEntryLimitsOverride use(limits);
    LogCapture log;
    ASSERT_EQ(Reopen(path), 0) << log.All();
    EXPECT_EQ(reopened.m_setting_info.GetAuthor(), wxT("Settings"));
}

TEST_F(DataFileOwnSavesTest, ACutFileOpensItsWholeBlocksAndNamesTheCutOne)
{
    data.m_setting_info.SetAuthor(wxT("Cut"));
    AddBlock(0, 16, true);
    AddBlock(1, 20000);
    AddBlock(2, 20000);
    const std::string path = File("whole.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const std::string bytes = ReadAll(path);
    // Where the stored bytes of an entry begin.
    const auto dataOf = [&bytes](const std::string& name) {
        for (size_t k = bytes.find(std::string("PK\x03\x04", 4)); k != std::string::npos; k = bytes.find(std::string("PK\x03\x04", 4), k + 4)) {
            const size_t length = static_cast<unsigned char>(bytes[k + 26]) | (static_cast<unsigned char>(bytes[k + 27]) << 8);
            const size_t extra = static_cast<unsigned char>(bytes[k + 28]) | (static_cast<unsigned char>(bytes[k + 29]) << 8);
            if (bytes.compare(k + 30, length, name) == 0)
                return k + 30 + length + extra;
        }
        ADD_FAILURE() << name;
        return size_t{0};
    };
    struct Case
    {
        const char* what;
        size_t length;
        size_t blocks;
        std::string message;
    };
    const std::vector<Case> cases = {
        // An interrupted copy: 99.9 % of the file, the entries whole and the directory cut.
        {"99.9 %", bytes.size() * 999 / 1000, 3, "cut.tvxdata: the file is cut short after its entry \"blk2/marks.txt\"; what came before was opened."},
        {"in a block's samples", dataOf("blk1/data.txt") + 200, 1,
         "cut.tvxdata: the file is cut short: its entry \"blk1/data.txt\" is cut, and block folder \"blk1\" was not loaded; what came before was opened."},
        {"before the blocks", dataOf("journal.xml") + 20, 0,
         "cut.tvxdata: the file is cut short: its entry \"journal.xml\" is cut and was not loaded; what came before was opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = File("cut.tvxdata");
        WriteAll(cut, bytes.substr(0, c.length));
        LogCapture log;
        ASSERT_EQ(Reopen(cut), 0) << log.All();
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        EXPECT_EQ(reopened.m_setting_info.GetAuthor(), wxT("Cut"));
        ASSERT_EQ(reopened.m_block_list.size(), c.blocks);
        auto original = data.m_block_list.begin();
        for (const CBlock& block : reopened.m_block_list) {
            EXPECT_EQ(block.GetNumPoints(), original->GetNumPoints());
            EXPECT_EQ(block.GetMarks().size(), original->GetMarks().size());
            const auto channels = block.GetRecordedChannelVectors();
            const auto expected = original->GetRecordedChannelVectors();
            ASSERT_EQ(channels.size(), expected.size());
            for (size_t ch = 0; ch < channels.size(); ++ch)
                EXPECT_EQ(channels[ch]->GetSamples(), expected[ch]->GetSamples());
            ++original;
        }
        EXPECT_FALSE(std::filesystem::exists(reopened.GetTempFolder().utf8_string() + "/opening"));
    }
}
