// Data files that other tools re-zipped or that lost entries: a block folder's entries in any
// order, a block without its samples, mark lines with surplus fields, sample and text entries
// that inflate far beyond what their file holds, and the temporary file of a killed save beside
// the file being opened. Every block that opens is whole or named, and every document that opens
// can be saved.
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include "common/EntryLimits.h"
#include "common/WorkingFile.h"
#include "support/StreamText.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <wx/mstream.h>

using namespace datafiletest;
using datamoduletest::LogCapture;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The saved data file's entries with each block folder's entries put in `order` (names of the
// three files); the other entries keep their places.
Entries Reordered(const Entries& saved, const std::vector<std::string>& order)
{
    Entries out;
    for (const auto& entry : saved)
        if (entry.first.rfind("blk", 0) != 0)
            out.push_back(entry);
    for (int block = 0;; ++block) {
        const std::string folder = "blk" + std::to_string(block) + "/";
        bool any = false;
        for (const std::string& file : order)
            for (const auto& entry : saved)
                if (entry.first == folder + file) {
                    out.push_back(entry);
                    any = true;
                }
        if (!any)
            break;
    }
    return out;
}

// A block of AddStoredBlock, checked against its formula: `rows` rows, channel 0 at
// index + i / 4 and channel 1 at -i / 2.
void ExpectStoredSamples(const CBlock& block, int index, int rows)
{
    SCOPED_TRACE("block " + std::to_string(index));
    EXPECT_EQ(block.GetNumPoints(), rows);
    const auto channels = block.GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0]->GetSamples().size(), static_cast<size_t>(rows));
    ASSERT_EQ(channels[1]->GetSamples().size(), static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        EXPECT_FLOAT_EQ(channels[0]->GetSamples()[static_cast<size_t>(i)], static_cast<float>(index + 0.25 * i));
        EXPECT_FLOAT_EQ(channels[1]->GetSamples()[static_cast<size_t>(i)], static_cast<float>(-0.5 * i));
    }
}

const CBlock& BlockNumber(const CDataModule& data, int index)
{
    const auto at = std::find_if(data.m_block_list.begin(), data.m_block_list.end(),
                                 [index](const CBlock& b) { return b.GetBlkIndex() == index; });
    EXPECT_NE(at, data.m_block_list.end());
    return *at;
}

// A block settings text of two analog channels with `points` rows (none declared when negative).
std::string BlockSettings(int points)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = 100.0;
    s.m_num_ch_points = points;
    wxMemoryOutputStream out;
    s.WriteFile(out, -1.0, -1, -1);
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

// The header of a sample text of two analog channels with `points` rows (none declared when
// negative).
std::string SampleHeader(int points)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = 100.0;
    s.m_num_ch_points = points;
    wxMemoryOutputStream out;
    s.WriteAcquisitionHeader(out);
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

// An input stream over bytes that counts the reads its readers ask of it.
class CountingStream : public wxInputStream
{
public:
    explicit CountingStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    int reads = 0;

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        ++reads;
        const size_t n = std::min(size, m_bytes.size() - m_at);
        std::copy_n(m_bytes.data() + m_at, n, static_cast<char*>(buffer));
        m_at += n;
        if (n == 0)
            m_lasterror = wxSTREAM_EOF;
        return n;
    }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

} // namespace

class ReZippedDataFileTest : public DataFileTest
{
protected:
    int Load(const Entries& entries, const std::string& name = "made.tvxdata")
    {
        const std::string path = File(name);
        MakeZip(path, entries);
        return LoadDataFile(data, document, U(path), true);
    }
    // Saves what the document shows as "saved.tvxdata" and opens that file in a module of its
    // own, whose blocks `check` is given with what the open logged.
    void SaveAndReopen(const std::function<void(const CDataModule& reopened, const std::string& log)>& check)
    {
        const std::string saved = File("saved.tvxdata");
        ASSERT_EQ(SaveDataFile(data, document, U(saved), false, true), 0);
        CDataModule reopened;
        ASSERT_EQ(reopened.Initialize(U(File("other"))), 0);
        TestDocument other(reopened);
        LogCapture again;
        ASSERT_EQ(LoadDataFile(reopened, other, U(saved), true), 0) << again.All();
        check(reopened, again.All());
    }
};

TEST_F(ReZippedDataFileTest, ABlockOpensWholeWhateverTheOrderOfItsEntries)
{
    const Entries saved = SavedEntries();
    const std::vector<std::vector<std::string>> orders = {
        {"marks.txt", "data.txt", "blk_setting.txt"},
        {"data.txt", "blk_setting.txt", "marks.txt"},
        {"data.txt", "marks.txt", "blk_setting.txt"},
        {"blk_setting.txt", "marks.txt", "data.txt"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
        LogCapture log;
        ASSERT_EQ(Load(Reordered(saved, order)), 0);
        EXPECT_EQ(log.All(), "");
        ASSERT_EQ(data.m_block_list.size(), 2u);
        ExpectStoredSamples(BlockNumber(data, 0), 0, 16);
        ExpectStoredSamples(BlockNumber(data, 1), 1, 8);
        EXPECT_EQ(BlockNumber(data, 0).GetMarks().size(), 2u);

        // What opened is saved whole and opens again the same.
        const std::string again = File("again.tvxdata");
        ASSERT_EQ(SaveDataFile(data, document, U(again), false, true), 0);
        ASSERT_EQ(LoadDataFile(data, document, U(again), true), 0);
        ExpectStoredSamples(BlockNumber(data, 0), 0, 16);
        ExpectStoredSamples(BlockNumber(data, 1), 1, 8);
    }
}

TEST_F(ReZippedDataFileTest, ABlockWithoutItsSamplesIsNamedAndTheDocumentCanBeSaved)
{
    Entries entries = SavedEntries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& entry) { return entry.first == "blk0/data.txt"; }),
                  entries.end());
    LogCapture log;
    ASSERT_EQ(Load(entries, "lost.tvxdata"), 0);
    EXPECT_NE(log.All().find("lost.tvxdata: block folder \"blk0\" holds no samples (its entry \"data.txt\" is missing)"),
              std::string::npos)
        << log.All();
    ASSERT_EQ(data.m_block_list.size(), 2u);
    // The block keeps its settings and marks, without points.
    const CBlock& empty = BlockNumber(data, 0);
    EXPECT_EQ(empty.GetNumPoints(), 0);
    EXPECT_EQ(empty.GetRecordedChannelVectors().size(), 2u);
    EXPECT_EQ(empty.GetMarks().size(), 2u);
    ExpectStoredSamples(BlockNumber(data, 1), 1, 8);

    // Save and Save As both succeed, and the saved file opens without a word.
    ASSERT_EQ(SaveDataFile(data, document, U(File("lost.tvxdata")), false, true), 0);
    const std::string copy = File("copy.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(copy), false, true), 0);
    LogCapture reopened;
    ASSERT_EQ(LoadDataFile(data, document, U(copy), true), 0);
    EXPECT_EQ(reopened.All(), "");
    ASSERT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(BlockNumber(data, 0).GetNumPoints(), 0);
    EXPECT_EQ(BlockNumber(data, 0).GetMarks().size(), 2u);
    ExpectStoredSamples(BlockNumber(data, 1), 1, 8);
}

TEST_F(ReZippedDataFileTest, AMarkThatIsShownIsSaved)
{
    const std::string samples = ReadAll(std::string((AddBlock(0, 16).GetDataFolder() + wxT("/data.txt")).utf8_str()));
    const Entries entries = {
        {"blk0/blk_setting.txt", BlockSettings(16)},
        {"blk0/data.txt", samples},
        {"blk0/marks.txt", "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n"
                           "Peak,\t0,\t5,\t-1,\t0.5,\t4,\tfrom another tool,\n"
                           "Dose 1,5,\t0,\t9,\t1,\t0.25,\t8,\n"
                           "p,0,7,-1,0.5,4,7\n"
                           "\n"},
    };
    LogCapture log;
    ASSERT_EQ(Load(entries, "marks.tvxdata"), 0);
    // The line without the writer's tabs gives a point before the block: it is left out by name.
    EXPECT_NE(log.All().find("marks.tvxdata: block folder \"blk0\": 1 line of its entry \"marks.txt\" holds no mark"),
              std::string::npos)
        << log.All();
    const auto shown = [this] {
        std::vector<std::string> marks;
        for (const CMark& m : data.m_block_list.front().GetMarks())
            marks.push_back(m.GetText().utf8_string() + "@" + std::to_string(m.GetPointIndex()));
        return marks;
    };
    const std::vector<std::string> expected = {"Peak@5", "Dose 1,5@9"};
    ASSERT_EQ(shown(), expected);

    const std::string saved = File("saved.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(saved), false, true), 0);
    ASSERT_EQ(LoadDataFile(data, document, U(saved), true), 0);
    EXPECT_EQ(shown(), expected);
}

TEST_F(ReZippedDataFileTest, ASampleEntryIsBoundedByItsCompressedSize)
{
    CEntryLimits limits;
    limits.sample_ratio_free = 1 << 20;
    CEntryLimitsOverride use(limits);
    const std::string settings = BlockSettings(-1);
    const std::string header = SampleHeader(-1);
    // Four megabytes of one row over and over deflate about a thousand times; no point count
    // bounds them.
    std::string flat = header;
    while (flat.size() < (4u << 20))
        flat += "0\t0\t\n";
    LogCapture log;
    EXPECT_EQ(Load({{"blk0/blk_setting.txt", settings}, {"blk0/data.txt", flat}}, "flat.tvxdata"), 16);
    EXPECT_NE(log.All().find("flat.tvxdata: the entry \"blk0/data.txt\" inflates to more than 100 times its compressed size"),
              std::string::npos)
        << log.All();
    EXPECT_TRUE(data.m_block_list.empty());
    EXPECT_FALSE(std::filesystem::exists(data.GetTempFolder().utf8_string() + "/opening"));

    // Rows of real numbers deflate a few times: the same size opens.
    std::string rows = header;
    for (int i = 0; rows.size() < (4u << 20); ++i)
        rows += std::to_string(i * 0.001) + "\t" + std::to_string(-i * 0.37) + "\t\n";
    LogCapture rowsLog;
    ASSERT_EQ(Load({{"blk0/blk_setting.txt", settings}, {"blk0/data.txt", rows}}), 0) << rowsLog.All();
    ASSERT_EQ(data.m_block_list.size(), 1u);
    EXPECT_GT(data.m_block_list.front().GetNumPoints(), 100000);
}

TEST_F(ReZippedDataFileTest, TheTextEntriesOfAnArchiveAreBoundedTogether)
{
    // Marks as a recording has them: each at a sample of its own.
    std::string marks = "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n";
    for (int i = 0; marks.size() < (400u << 10); ++i)
        marks += "beat,\t0,\t" + std::to_string(7 + 353 * i) + ",\t-1,\t-1,\t1,\n";
    // Text of the same size in lines that hold no mark.
    std::string junk;
    for (int i = 0; junk.size() < (400u << 10); ++i)
        junk += "line " + std::to_string(7 + 353 * i) + " holds no mark\n";
    Entries texts;
    Entries junkMarks;
    Entries entries;
    for (int block = 0; block < 4; ++block) {
        texts.emplace_back("part" + std::to_string(block) + "/info.txt", junk);
        junkMarks.emplace_back("blk" + std::to_string(block) + "/marks.txt", junk);
        entries.emplace_back("blk" + std::to_string(block) + "/marks.txt", marks);
    }
    struct Case
    {
        const char* what;
        const Entries& entries;
        long long total;
        long long ratio;
        const char* message;
    } cases[] = {
        // Each text entry is under its own limit; together they pass the total.
        {"total", texts, 1 << 20, 0, "part2/info.txt\" takes the file's text entries past their total limit of 1048576"},
        // Past its free part, an entry that inflates more than its ratio is refused (these lines
        // deflate more than twice); in a marks entry, the lines that hold no mark.
        {"ratio", texts, 64 << 20, 2, "part0/info.txt\" inflates to more than 2 times its compressed size"},
        {"marks ratio", junkMarks, 64 << 20, 2, "blk0/marks.txt\" inflates to more than 2 times its compressed size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEntryLimits limits;
        limits.marks = 512 << 10;
        limits.text_total = c.total;
        limits.inflate_ratio = c.ratio;
        limits.text_ratio_free = 64 << 10;
        CEntryLimitsOverride use(limits);
        LogCapture log;
        EXPECT_EQ(Load(c.entries, "many.tvxdata"), 16);
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        EXPECT_TRUE(data.m_block_list.empty());
    }
    // The marks explain their entries' size: neither the total of the text entries nor the ratio
    // holds them, only their own limit and the memory they take.
    CEntryLimits limits;
    limits.marks = 512 << 10;
    limits.text_total = 1 << 20;
    limits.inflate_ratio = 2;
    CEntryLimitsOverride use(limits);
    LogCapture log;
    ASSERT_EQ(Load(entries), 0) << log.All();
    ASSERT_EQ(data.m_block_list.size(), 4u);
    for (const CBlock& block : data.m_block_list)
        EXPECT_EQ(block.GetMarks().size(), static_cast<size_t>(std::count(marks.begin(), marks.end(), '\n') - 1));
}

TEST_F(ReZippedDataFileTest, MarksAndSettingsAreReadInPieces)
{
    CBlock block(0);
    const wxString folder = U(File("blk0"));
    std::string marks = "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n";
    for (int i = 0; i < 20000; ++i)
        marks += "m,\t0,\t" + std::to_string(i) + ",\t-1,\t-1,\t1,\n";
    std::string settings = BlockSettings(16);
    const size_t end = settings.find("END_ACQUISITION_SETTINGS");
    ASSERT_NE(end, std::string::npos);
    std::string notes;
    while (notes.size() < (1u << 20))
        notes += "NOTES line\n";
    settings.insert(end, notes);
    struct Case
    {
        const char* name;
        const std::string& bytes;
    } cases[] = {{"blk0/marks.txt", marks}, {"blk0/blk_setting.txt", settings}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingStream entry(c.bytes);
        ASSERT_EQ(block.ReadDataFromZippedFile(entry, U(c.name), folder, nullptr), 0);
        EXPECT_LT(entry.reads, 100) << "for " << c.bytes.size() << " bytes";
    }
    EXPECT_EQ(block.GetMarks().size(), 20000u);
    EXPECT_EQ(block.GetAcqSettings().m_num_ch_points, 16);
}

TEST_F(ReZippedDataFileTest, OpenRemovesTheTemporaryFileOfAKilledSave)
{
    const Entries entries = SavedEntries();
    const std::string debris = File(".made.tvxdata.saving-a1B2c3");
    const std::string other = File(".other.tvxdata.saving-a1B2c3");
    WriteAll(debris, "half a save");
    WriteAll(other, "another file's");
    ASSERT_EQ(Load(entries), 0);
    EXPECT_FALSE(std::filesystem::exists(debris));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(ReZippedDataFileTest, WhatABlockFolderDeclaresOnceHoldsForTheOpenAndTheSave)
{
    // Sample rows i of (i / 4, -i) for the block folders below.
    const auto rows = [](const std::string& header, int count, int channels) {
        std::string text = header;
        for (int i = 0; i < count; ++i) {
            text += std::to_string(i / 4.0) + "\t" + std::to_string(-i) + "\t";
            for (int c = 2; c < channels; ++c)
                text += "7\t";
            text += "\n";
        }
        return text;
    };
    const auto settingsOf = [](std::initializer_list<int> analog, int points) {
        CAcquisitionSettings s = blocktest::MakeSettings(analog);
        s.m_speed = 100.0;
        s.m_num_ch_points = points;
        wxMemoryOutputStream out;
        s.WriteFile(out, -1.0, -1, -1);
        std::string text(out.GetSize(), '\0');
        out.CopyTo(text.data(), text.size());
        return text;
    };
    struct Case
    {
        const char* what;
        Entries entries;
        std::string message;
        size_t channels;
        int points;
    };
    const std::vector<Case> cases = {
        // 2 000 rows zipped before settings that declare 10.
        {"rows beyond the settings",
         {{"blk0/data.txt", rows(SampleHeader(2000), 2000, 2)}, {"blk0/blk_setting.txt", BlockSettings(10)}},
         "block folder \"blk0\": its entry \"data.txt\" holds more rows than its settings declare (10); the rows beyond "
         "were left out.",
         2, 10},
        // Settings of four channels, then of two.
        {"settings twice",
         {{"blk0/blk_setting.txt", settingsOf({0, 1, 2, 3}, 6)},
          {"blk0/data.txt", rows(SampleHeader(6), 6, 4)},
          {"blk0/blk_setting.txt", settingsOf({0, 1}, 6)}},
         "block folder \"blk0\" holds its entry \"blk_setting.txt\" more than once; the first one was kept.", 4, 6},
        // Samples without settings: nothing to lay them out by.
        {"no settings",
         {{"blk0/data.txt", rows(SampleHeader(6), 6, 2)}, {"blk0/marks.txt", ""}},
         "block folder \"blk0\" holds no settings (its entry \"blk_setting.txt\" is missing); its samples cannot be "
         "read and the block is kept without samples.",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto expectBlock = [&c](const CDataModule& module) {
            ASSERT_EQ(module.m_block_list.size(), 1u);
            const CBlock& block = module.m_block_list.front();
            EXPECT_EQ(block.GetNumPoints(), c.points);
            const auto channels = block.GetRecordedChannelVectors();
            ASSERT_EQ(channels.size(), c.channels);
            for (size_t ch = 0; ch < channels.size(); ++ch) {
                ASSERT_EQ(channels[ch]->GetSamples().size(), static_cast<size_t>(c.points));
                for (int i = 0; i < c.points; ++i)
                    EXPECT_EQ(channels[ch]->GetSamples()[static_cast<size_t>(i)],
                              ch == 0 ? i / 4.0f : ch == 1 ? static_cast<float>(-i) : 7.0f);
            }
        };
        LogCapture log;
        ASSERT_EQ(Load(c.entries, "odd.tvxdata"), 0) << log.All();
        EXPECT_NE(log.All().find("odd.tvxdata: " + c.message), std::string::npos) << log.All();
        expectBlock(data);

        // The save writes what the block shows, and that opens the same without a word.
        SaveAndReopen([&](const CDataModule& reopened, const std::string& again) {
            EXPECT_EQ(again.find("block folder"), std::string::npos) << again;
            expectBlock(reopened);
        });
    }
}

TEST_F(ReZippedDataFileTest, ManyBlockFoldersOfOneKindGiveOneLine)
{
    Entries entries;
    for (int b = 0; b < 12; ++b)
        entries.emplace_back("blk" + std::to_string(b) + "/blk_setting.txt", BlockSettings(4));
    LogCapture log;
    ASSERT_EQ(Load(entries, "sweeps.tvxdata"), 0);
    EXPECT_EQ(data.m_block_list.size(), 12u);
    const std::string all = log.All();
    EXPECT_NE(all.find("sweeps.tvxdata: 12 block folders hold no samples (their entry \"data.txt\" is missing); the "
                       "blocks are kept without samples (\"blk0\", \"blk1\", \"blk2\", \"blk3\" and 8 more)."),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("holds no samples"), std::string::npos) << all;
}

// A block whose sample entry holds more rows than its settings declare opens with the declared
// rows, in either order of its entries and whatever the entry's own header declares, and says the
// rest was left out; a save writes the rows shown, and those open again unchanged.
TEST_F(ReZippedDataFileTest, RowsBeyondTheSettingsAreLeftOutInEitherOrder)
{
    // Channel 0 calibrated (slope 2, offset 1): its raw rows i / 4 read as i / 2 + 1.
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = 100.0;
    s.m_num_ch_points = 10;
    s.m_analog_units[0].m_cal_slope = 2.0;
    s.m_analog_units[0].m_cal_offset = 1.0;
    wxMemoryOutputStream out;
    s.WriteFile(out, -1.0, -1, -1);
    std::string settings(out.GetSize(), '\0');
    out.CopyTo(settings.data(), settings.size());
    const auto expect10 = [](const CDataModule& module) {
        ASSERT_EQ(module.m_block_list.size(), 2u);
        const CBlock& block = module.m_block_list.front();
        EXPECT_EQ(block.GetNumPoints(), 10);
        const auto channels = block.GetRecordedChannelVectors();
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0]->GetSamples().size(), 10u);
        ASSERT_EQ(channels[1]->GetSamples().size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(channels[0]->GetSamples()[static_cast<size_t>(i)], i / 2.0f + 1.0f) << i;
            EXPECT_EQ(channels[1]->GetSamples()[static_cast<size_t>(i)], static_cast<float>(-i)) << i;
        }
        EXPECT_EQ(module.m_block_list.back().GetNumPoints(), 8);
    };
    const Entries saved = SavedEntries();
    Entries second;
    for (const auto& entry : saved)
        if (entry.first.rfind("blk1/", 0) == 0)
            second.push_back(entry);
    for (const int header : {2000, -1}) {
        std::string rows = SampleHeader(header);
        for (int i = 0; i < 2000; ++i)
            rows += std::to_string(i / 4.0) + "\t" + std::to_string(-i) + "\t\n";
        for (const bool settingsFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(header) + (settingsFirst ? " settings first" : " samples first"));
            Entries entries = {{"blk0/blk_setting.txt", settings}};
            entries.emplace(settingsFirst ? entries.end() : entries.begin(), "blk0/data.txt", rows);
            entries.insert(entries.end(), second.begin(), second.end());
            LogCapture log;
            ASSERT_EQ(Load(entries, "odd.tvxdata"), 0) << log.All();
            EXPECT_NE(log.All().find("odd.tvxdata: block folder \"blk0\": its entry \"data.txt\" holds more rows than its settings declare (10); the rows beyond were left out."),
                      std::string::npos)
                << log.All();
            expect10(data);

            SaveAndReopen([&](const CDataModule& reopened, const std::string& again) {
                EXPECT_EQ(again.find("block folder"), std::string::npos) << again;
                expect10(reopened);
            });
        }
    }
}

// The samples of a block folder without settings are never read into channels: they are not
// written into the working folder either, so a file of a few megabytes whose samples have nowhere
// to go opens on a disk with little room, the block kept without samples.
TEST_F(ReZippedDataFileTest, SamplesOfABlockWithoutSettingsAreNotWrittenIntoTheWorkingFolder)
{
    const Entries saved = SavedEntries();
    std::string rows = SampleHeader(-1);
    for (int i = 0; i < 200000; ++i)
        rows += std::to_string(i % 97) + "\t" + std::to_string(-i) + "\t\n";
    ASSERT_GT(rows.size(), 2u << 20);
    Entries entries;
    for (const auto& entry : saved)
        if (entry.first.rfind("blk0/", 0) != 0)
            entries.push_back(entry);
    entries.emplace_back("blk0/data.txt", rows);
    entries.emplace_back("blk0/marks.txt", "");
    LogCapture log;
    {
        CWorkingFileSpaceLimit little(1 << 20);
        ASSERT_EQ(Load(entries, "odd.tvxdata"), 0) << log.All();
    }
    EXPECT_NE(log.All().find("odd.tvxdata: block folder \"blk0\" holds no settings (its entry \"blk_setting.txt\" is missing); its samples cannot be read and the block is kept without samples."),
              std::string::npos)
        << log.All();
    ASSERT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 0);
    ExpectStoredSamples(data.m_block_list.back(), 1, 8);
    EXPECT_LT(std::filesystem::file_size(data.m_block_list.front().GetDataFolder().utf8_string() + "/data.txt"), 4096u);
}

// A recording killed while its block settings were being written leaves them cut short, at any
// byte, while its sample file's header was written whole at the start. Every column of the
// samples comes back: the channels and the speed the cut settings no longer give are taken from
// the samples' header, a channel they no longer describe gets its numbered name and its raw
// values (in the unit the other records give raw values), the records they still hold keep their
// names and calibrations, and the load says what was cut and what was taken. Either order of the
// entries; a save writes the completed settings, which open again without a word.
TEST_F(ReZippedDataFileTest, SettingsCutShortLoseNoChannelTheSamplesHold)
{
    // Four analog inputs of an eight-input device at 1000 samples per second.
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1, 2, 3}, {}, {}, 8, 0);
    s.m_speed = 1000.0;
    s.m_num_ch_points = 6;
    const struct
    {
        const char* title;
        const char* unit;
        double slope;
        double offset;
    } described[] = {{"BP", "mmHg", 2.0, 1.0}, {"ECG", "mV", 1000.0, 0.0}, {"Resp", "L", 0.5, 0.0}, {"Temp", "C", 1.0, 30.0}};
    for (size_t p = 0; p < 4; ++p) {
        CChannelUnitsSettings& units = s.m_analog_units.Edit()[p];
        units.m_user_title = described[p].title;
        units.m_unit_name = described[p].unit;
        units.m_cal_slope = described[p].slope;
        units.m_cal_offset = described[p].offset;
        units.m_mode_index = 0;
    }
    const std::string settings = testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteFile(out, -1.0, -1, -1); });
    // The sample file as a recording writes it: its header counts no rows; raw value 100 c + i.
    CAcquisitionSettings header = s;
    header.m_num_ch_points = -1;
    std::string samples = testsupport::WriteToText([&header](wxOutputStream& out) { header.WriteAcquisitionHeader(out); });
    const std::string withoutSpeed = [&samples] {
        std::string text = samples;
        const size_t at = text.find("SPEED");
        text.erase(at, text.find('\n', at) + 1 - at);
        return text;
    }();
    std::string rows;
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < 4; ++c)
            rows += std::to_string(100 * c + i) + "\t";
        rows += "\n";
    }
    const auto at = [&settings](const std::string& text, size_t after = 0) {
        const size_t found = settings.find(text, after);
        EXPECT_NE(found, std::string::npos) << text;
        return found;
    };
    const size_t resp = at("GENERAL: Resp");
    struct Case
    {
        const char* what;
        size_t cut;
        std::string header;
        // How many of the four records are read, and what the load says.
        size_t kept;
        std::string message;
        double speed;
    };
    const std::string cutShort = "block folder \"blk0\": its entry \"blk_setting.txt\" is cut short; ";
    const std::string fromHeader = "the channels recorded were taken from the header of its entry \"data.txt\"";
    const std::string speedFromHeader =
        "its sampling speed, 1000 samples per second, was taken from the header of its entry \"data.txt\"";
    const std::vector<Case> cases = {
        {"empty", 0, samples, 0,
         cutShort + fromHeader + "; " + speedFromHeader +
             "; channels \"Raw Ch 1\", \"Raw Ch 2\", \"Raw Ch 3\", \"Raw Ch 4\" are not described in it: they are named by "
             "their numbers and show their raw values, uncalibrated, without a unit.",
         1000.0},
        {"before the sampling speed", at("SPEED"), samples, 0, cutShort + fromHeader + "; " + speedFromHeader + "; channels", 1000.0},
        {"inside the channels used", at("ANALOG_CH_USED") + 20, samples, 0, cutShort + fromHeader + "; channels", 1000.0},
        {"after a channel's name", resp + 14, samples, 2,
         cutShort + "channels \"Raw Ch 3\", \"Raw Ch 4\" are not described in it: they are named by their numbers and show "
                    "their raw values, uncalibrated, in Volt.",
         1000.0},
        {"inside a channel's calibration", at("0.5", resp) + 2, samples, 2, cutShort + "channels \"Raw Ch 3\", \"Raw Ch 4\"", 1000.0},
        {"inside a channel's record", at("CHANNEL_COLOR", resp) + 5, samples, 3,
         cutShort + "channel \"Raw Ch 4\" is not described in it: it is named by its number and shows its raw values, "
                    "uncalibrated, in Volt.",
         1000.0},
        {"after the channels", at("DAC_CH_CALIBRATION_BEGIN"), samples, 4,
         cutShort + "nothing the block needs is missing from it.", 1000.0},
        {"before the sampling speed, the samples' header without it", at("SPEED"), withoutSpeed, 0,
         cutShort + fromHeader +
             "; it does not give the sampling speed, nor does anything else in the block: the block is shown at 100 "
             "samples per second, which is not its own, and a save keeps its speed unknown; channels",
         100.0},
    };
    for (const Case& c : cases) {
        const auto expectBlock = [&c, &described](const CDataModule& module) {
            ASSERT_EQ(module.m_block_list.size(), 1u);
            const CBlock& block = module.m_block_list.front();
            EXPECT_EQ(block.GetSpeed(), c.speed);
            EXPECT_EQ(block.GetNumPoints(), 6);
            const auto channels = block.GetRecordedChannelVectors();
            ASSERT_EQ(channels.size(), 4u);
            for (size_t p = 0; p < 4; ++p) {
                SCOPED_TRACE(p);
                const CChannelUnitsSettings& units = block.GetAcqSettings().m_analog_units[p];
                const bool kept = p < c.kept;
                EXPECT_EQ(units.GetTitle(), kept ? wxString(described[p].title) : wxString::Format("Raw Ch %zu", p + 1));
                EXPECT_EQ(units.m_unit_name, kept ? wxString(described[p].unit) : c.kept > 0 ? wxString("Volt") : wxString());
                ASSERT_EQ(channels[p]->GetSamples().size(), 6u);
                for (int i = 0; i < 6; ++i) {
                    const double raw = 100.0 * static_cast<double>(p) + i;
                    EXPECT_FLOAT_EQ(channels[p]->GetSamples()[static_cast<size_t>(i)],
                                    static_cast<float>(kept ? raw * described[p].slope + described[p].offset : raw));
                }
            }
        };
        for (const bool settingsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (settingsFirst ? ", settings first" : ", samples first"));
            Entries entries = {{"blk0/blk_setting.txt", settings.substr(0, c.cut)}};
            entries.emplace(settingsFirst ? entries.end() : entries.begin(), "blk0/data.txt", c.header + rows);
            LogCapture log;
            ASSERT_EQ(Load(entries, "killed.tvxdata"), 0) << log.All();
            EXPECT_NE(log.All().find("killed.tvxdata: " + c.message), std::string::npos) << log.All();
            expectBlock(data);

            SaveAndReopen([&](const CDataModule& reopened, const std::string& again) {
                EXPECT_EQ(again.find("cut short"), std::string::npos) << again;
                if (c.speed == 1000.0)
                    EXPECT_EQ(again, "");
                else
                    EXPECT_NE(again.find("saved.tvxdata: block folder \"blk0\": its sampling speed is no number (written \"nan.0000000000000nan\")"), std::string::npos)
                        << again;
                expectBlock(reopened);
            });
        }
    }
}
