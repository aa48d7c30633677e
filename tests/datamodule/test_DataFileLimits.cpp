// Damaged and hostile data files: entries that inflate past their limits, wrong CRCs, over-long
// view lines, impossible block values and loads the user stops. Each is refused (or its block
// dropped) with a message naming the file and the entry, and a refused or stopped load leaves the
// open document as it was.
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include "common/EntryLimits.h"
#include "common/NumberText.h"
#include "support/RecordingProgress.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include <wx/mstream.h>

using namespace datafiletest;
using datamoduletest::LogCapture;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Bytes of every file under `folder`.
std::uintmax_t FolderBytes(const std::string& folder)
{
    std::uintmax_t total = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            total += it->file_size(ec);
    return total;
}

// A block header declaring `points` rows of two analog channels (with a display time when it is
// not negative).
std::string BlockHeader(int points, double speed = 100.0, double display_time = -1.0)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = speed;
    s.m_num_ch_points = points;
    wxMemoryOutputStream out;
    s.WriteFile(out, display_time, -1, -1);
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

// The settings text with the value of its SPEED lines replaced by `speed`.
std::string SpeedWritten(std::string settings, const std::string& speed)
{
    for (size_t at = settings.find("SPEED \t"); at != std::string::npos; at = settings.find("SPEED \t", at + 1)) {
        if (at > 0 && settings[at - 1] != '\n')
            continue;
        const size_t value = at + 7;
        settings.replace(value, settings.find('\n', value) - value, speed);
    }
    return settings;
}

// Stops the load at its `at`-th question asked while the last status text held `during` (any
// status when empty), and counts those questions.
class StoppingProgress : public testsupport::RecordingProgress
{
public:
    explicit StoppingProgress(int at, std::string during = "") : m_at(at), m_during(std::move(during)) {}
    bool IsCancelRequested() const override
    {
        if (m_stopped)
            return true;
        if (statusTexts.empty() ? m_during.empty() : statusTexts.back().find(m_during) != std::string::npos)
            m_stopped = ++m_questions >= m_at;
        return m_stopped;
    }
    void BeginCancellable(const wxString& title) override { spans.push_back(title.utf8_string()); }
    void EndCancellable() override { ++ended; }

    mutable int m_questions = 0;
    mutable bool m_stopped = false;
    std::vector<std::string> spans;
    int ended = 0;

private:
    int m_at;
    std::string m_during;
};

} // namespace

class DataFileLimitsTest : public DataFileTest
{
protected:
    // The open document: two blocks (marks on the first), an author and a view index.
    void OpenDocument()
    {
        document.header.m_current_view = 3;
        m_saved = SavedEntries(wxT("Before"));
        WriteAll(Journal(), "the user's journal");
    }
    std::string Journal() const { return std::string(data.GetJournalPath().utf8_str()); }
    int Load(const Entries& entries)
    {
        const std::string path = File("made.tvxdata");
        MakeZip(path, entries);
        return LoadDataFile(data, document, U(path), true);
    }

    // The document is the one OpenDocument made.
    void ExpectDocumentAsBefore()
    {
        EXPECT_EQ(document.resets, 0);
        EXPECT_EQ(document.header.m_current_view, 3u);
        EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("Before"));
        ASSERT_EQ(data.m_block_list.size(), 2u);
        const CBlock& first = data.m_block_list.front();
        EXPECT_EQ(first.GetNumPoints(), 16);
        EXPECT_EQ(first.GetMarks().size(), 2u);
        EXPECT_EQ(first.GetRecordedChannelVectors().at(0)->GetSamples().size(), 16u);
        EXPECT_EQ(ReadAll(first.GetDataFolder().utf8_string() + "/data.txt").empty(), false);
        EXPECT_EQ(ReadAll(Journal()), "the user's journal");
        EXPECT_FALSE(std::filesystem::exists(data.GetTempFolder().utf8_string() + "/opening"));
    }

    Entries m_saved;
};

TEST_F(DataFileLimitsTest, BombsAreRefusedAtTheirLimitsWhateverTheirHeadersDeclare)
{
    OpenDocument();
    // Smaller limits keep the bombs small; the honest entry below meets a real one.
    CEntryLimits small;
    small.settings = 512 << 10;
    small.marks = 1 << 20;
    small.journal = 1 << 20;
    small.playback = 1 << 20;
    // The limits on size are what is tried here, not the ratio (these bombs deflate a thousand
    // times).
    small.inflate_ratio = 0;
    struct Bomb
    {
        std::string entry;
        std::string text;
        Entries before;
        long long free_space = -1;
    };
    const std::string settings = Repeated("NOTES line\n", 1 << 20);
    const std::vector<Bomb> bombs = {
        {"info.txt", "BEGIN_DOC_INFO\n" + settings, {}},
        {"Views.txt", settings, {}},
        {"import.txt", settings, {}},
        {"acq_setting.txt", "BEGIN_HEADER\n" + settings, {}},
        {"out_seq.txt", settings, {}},
        {"blk0/blk_setting.txt", "BEGIN_HEADER\n" + settings, {}},
        {"blk0/marks.txt", Repeated("1\t2\t3\tmark\n", 2 << 20), {}},
        {"journal.xml", Repeated("<p>journal</p>\n", 2 << 20), {}},
        {"playback.txt", "END_HEADER\n" + Repeated("1 2 3 4\n", 2 << 20), {}},
        // Ten rows of two channels declared, by the block's settings and by the entry's header.
        {"blk0/data.txt", BlockHeader(10) + Repeated("1.5\t-2.25\t\n", 2 << 20),
         {{"blk0/blk_setting.txt", BlockHeader(10)}}},
        // No row count at all: the free space of the working folder bounds the entry (on a
        // nearly full disk, half the free space may be used).
        {"blk0/data.txt", BlockHeader(-1) + Repeated("1.5\t-2.25\t\n", 2 << 20),
         {{"blk0/blk_setting.txt", BlockHeader(-1)}}, 2 << 20},
    };
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.entry);
        CEntryLimits limits = small;
        limits.free_space_override = bomb.free_space;
        CEntryLimitsOverride use(limits);
        const std::string path = File("bomb.tvxdata");
        Entries entries = bomb.before;
        entries.emplace_back(bomb.entry, bomb.text);
        MakeZip(path, entries);
        // The header says the entry is small.
        Declare(path, bomb.entry, "size", 100);
        ASSERT_LT(ReadAll(path).size(), 200u << 10);

        LogCapture log;
        EXPECT_EQ(LoadDataFile(data, document, U(path), true), 16);
        EXPECT_NE(log.All().find("bomb.tvxdata: the entry \"" + bomb.entry + "\""), std::string::npos) << log.All();
        const bool room = bomb.free_space >= 0;
        EXPECT_NE(log.All().find(room ? "does not fit: the disk of the working folder is nearly full (1.0 MB of it may be used)"
                                      : "inflates past its limit"),
                  std::string::npos)
            << log.All();
        ExpectDocumentAsBefore();
        EXPECT_LT(FolderBytes(std::string(data.GetUserFolder().utf8_str())), 2u << 20);
    }

    // An entry whose header honestly declares more than its (real) limit is refused before it is
    // read.
    const std::string path = File("honest.tvxdata");
    MakeZip(path, {{"info.txt", Repeated("NOTES line\n", 9 << 20)}});
    LogCapture log;
    EXPECT_EQ(LoadDataFile(data, document, U(path), true), 16);
    EXPECT_NE(log.All().find("honest.tvxdata: the entry \"info.txt\" inflates past its limit of 8388608 bytes"),
              std::string::npos)
        << log.All();
    ExpectDocumentAsBefore();

    // Within the limits, the same kinds of entries load.
    ASSERT_EQ(Load(m_saved), 0);
    EXPECT_EQ(document.resets, 1);
    EXPECT_EQ(data.m_block_list.size(), 2u);
}

TEST_F(DataFileLimitsTest, AWrongCrcRefusesTheFileForEveryEntryThatItsReaderLeavesEarly)
{
    OpenDocument();
    for (const std::string entry : {"info.txt", "Views.txt", "import.txt", "acq_setting.txt", "blk0/blk_setting.txt",
                                    "blk0/marks.txt", "blk0/data.txt", "out_seq.txt", "journal.xml"}) {
        SCOPED_TRACE(entry);
        const std::string path = File("crc.tvxdata");
        MakeZip(path, m_saved);
        Declare(path, entry, "crc", 0x12345678u);
        LogCapture log;
        EXPECT_EQ(LoadDataFile(data, document, U(path), true), 16);
        EXPECT_NE(log.All().find("crc.tvxdata: the entry \"" + entry + "\" is damaged"), std::string::npos)
            << log.All();
        ExpectDocumentAsBefore();
    }
    // The setting lists read only the info entry of a settings file: checked the same way.
    {
        const std::string path = File("lib.tvxset");
        MakeZip(path, m_saved);
        CSettingInfo info;
        ASSERT_EQ(info.ReadZipFile(U(path)), 0);
        EXPECT_EQ(info.GetAuthor(), wxT("Before"));
        Declare(path, "info.txt", "crc", 7);
        EXPECT_EQ(info.ReadZipFile(U(path)), 16);
        EXPECT_EQ(info, CSettingInfo());
        CEntryLimits small;
        small.settings = 512 << 10;
        CEntryLimitsOverride use(small);
        MakeZip(path, {{"info.txt", "BEGIN_DOC_INFO\nAUTHOR^ Big\n" + Repeated("NOTES line\n", 1 << 20)}});
        Declare(path, "info.txt", "size", 50);
        EXPECT_EQ(info.ReadZipFile(U(path)), 16);
        EXPECT_EQ(info, CSettingInfo());
    }
    // The journal entry is checked even when it is not loaded.
    const std::string path = File("crc.tvxdata");
    MakeZip(path, m_saved);
    Declare(path, "journal.xml", "crc", 0);
    EXPECT_EQ(LoadDataFile(data, document, U(path), false), 16);
    ExpectDocumentAsBefore();
}

TEST_F(DataFileLimitsTest, ViewsLinesAreBoundedAndReadInBlocks)
{
    OpenDocument();
    std::string views;
    for (const auto& [name, bytes] : m_saved)
        if (name == "Views.txt")
            views = bytes;
    ASSERT_FALSE(views.empty());
    // A long line within the bound loads; one past it refuses the file, long before it is parsed.
    for (const size_t length : {size_t{512} << 10, size_t{2} << 20}) {
        SCOPED_TRACE(length);
        Entries entries = m_saved;
        // Letters that do not repeat in a pattern: the line deflates as honest text does.
        std::string line(length, 'v');
        unsigned int state = 12345;
        for (char& c : line) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>('a' + (state >> 16) % 26);
        }
        for (auto& [name, bytes] : entries)
            if (name == "Views.txt")
                bytes = line + "\n" + views;
        LogCapture log;
        const std::string path = File("views.tvxdata");
        MakeZip(path, entries);
        if (length < (1u << 20)) {
            ASSERT_EQ(LoadDataFile(data, document, U(path), true), 0);
            EXPECT_EQ(document.header.m_current_view, 3u);
        } else {
            EXPECT_EQ(LoadDataFile(data, document, U(path), true), 16);
            EXPECT_NE(log.All().find("views.tvxdata: the entry \"Views.txt\" holds a line longer than 1048576"),
                      std::string::npos)
                << log.All();
            EXPECT_EQ(document.header.m_current_view, 3u);
            EXPECT_EQ(data.m_block_list.size(), 2u);
        }
    }
}

TEST_F(DataFileLimitsTest, BlocksWithImpossibleValuesAreNamedAndKeptOrDropped)
{
    OpenDocument();
    struct Case
    {
        std::string folder;
        std::string settings;
        std::string message;
        double stored_speed;
    };
    // A block whose speed is not possible is kept, shown at the usual speed; one whose number
    // no file may use is dropped.
    const std::vector<Case> cases = {
        {"blk0", BlockHeader(16, 0.0), "block folder \"blk0\": its sampling speed 0 is not possible; the block is shown at 100 samples per second, and a save keeps its own settings.", 0.0},
        {"blk0", BlockHeader(16, -100.0), "its sampling speed -100 is not possible", -100.0},
        {"blk0", BlockHeader(16, 1e-9), "its sampling speed 1e-09 is not possible", 1e-9},
        {"blk0", BlockHeader(16, 1e12), "its sampling speed 1e+12 is not possible", 1e12},
        // No number at all, as a hand-edited file holds it: said in words, beside the text as
        // written, and a save keeps it as no number (in the sixteen-digit form, which the next
        // open names in the same words).
        {"blk0", SpeedWritten(BlockHeader(16), "nan"), "its sampling speed is no number (written \"nan\"); the block is shown at 100 samples per second", std::nan("")},
        {"blk0", SpeedWritten(BlockHeader(16), "1e999"), "its sampling speed is infinite (written \"1e999\");", INFINITY},
        {"blk2147483647", BlockHeader(4), "block folder \"blk2147483647\" was not loaded: its number is above 999999", 0.0},
        {"blk99999999999", BlockHeader(4), "block folder \"blk99999999999\" was not loaded", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.message);
        Entries entries = m_saved;
        // The damaged block replaces the file's first block; its marks point at every row.
        for (auto& [name, bytes] : entries)
            if (name.rfind("blk0/", 0) == 0)
                name.replace(0, 4, c.folder);
        for (auto& [name, bytes] : entries)
            if (name == c.folder + "/blk_setting.txt")
                bytes = c.settings;
        LogCapture log;
        ASSERT_EQ(Load(entries), 0);
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        EXPECT_NE(log.All().find("made.tvxdata: block folder \"" + c.folder + "\""), std::string::npos) << log.All();
        EXPECT_FALSE(std::filesystem::exists(data.GetTempFolder().utf8_string() + "/opening"));
        if (c.folder != "blk0") {
            ASSERT_EQ(data.m_block_list.size(), 1u);
            EXPECT_EQ(data.m_block_list.front().GetBlkIndex(), 1);
            EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 8);
            continue;
        }
        // Its samples and marks are there, and the next save writes its settings back.
        ASSERT_EQ(data.m_block_list.size(), 2u);
        const CBlock& kept = data.m_block_list.front();
        EXPECT_EQ(kept.GetNumPoints(), 16);
        EXPECT_EQ(kept.GetMarks().size(), 2u);
        EXPECT_EQ(kept.GetAcqSettings().m_speed, 100.0);
        EXPECT_EQ(kept.GetRecordedChannelVectors().at(1)->GetSamples().at(15), -7.5f);
        const std::string path = File("again.tvxdata");
        ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
        for (const auto& [name, bytes] : ReadZip(path)) {
            if (name != "blk0/blk_setting.txt")
                continue;
            CAcquisitionSettings stored;
            wxMemoryInputStream in(bytes.data(), bytes.size());
            double display = 0.0;
            long c1 = -1, c2 = -1;
            stored.ReadFile(in, display, c1, c2);
            // Speeds are read in single precision.
            if (!std::isfinite(c.stored_speed))
                EXPECT_NE(bytes.find(std::isnan(c.stored_speed) ? "SPEED \tnan" : "SPEED \tinf"), std::string::npos) << bytes;
            else
                EXPECT_FLOAT_EQ(static_cast<float>(stored.m_speed), static_cast<float>(c.stored_speed));
            EXPECT_EQ(stored.m_num_ch_points, 16);
        }
        LogCapture again;
        ASSERT_EQ(LoadDataFile(data, document, U(path), true), 0);
        EXPECT_NE(again.All().find(std::isnan(c.stored_speed)   ? "its sampling speed is no number (written \"nan.0000000000000nan\"); the block"
                                   : std::isinf(c.stored_speed) ? "its sampling speed is infinite (written \""
                                                                : c.message),
                  std::string::npos)
            << again.All();
        EXPECT_EQ(data.m_block_list.size(), 2u);
    }

    // The document's settings with an impossible speed keep the default one, with a message;
    // a display time that is no span keeps the default too.
    Entries entries = m_saved;
    for (auto& [name, bytes] : entries)
        if (name == "acq_setting.txt")
            bytes = BlockHeader(0, 0.0, 0.0);
    LogCapture log;
    ASSERT_EQ(Load(entries), 0);
    EXPECT_EQ(data.m_acquisition_settings.m_speed, 100.0);
    EXPECT_EQ(data.m_display_span, 10.0);
    EXPECT_NE(log.All().find("made.tvxdata: the sampling speed of \"acq_setting.txt\" 0 is not possible"),
              std::string::npos)
        << log.All();
    // One that is no number is said so, beside the text as written.
    for (auto& [name, bytes] : entries)
        if (name == "acq_setting.txt")
            bytes = SpeedWritten(BlockHeader(0), "nan");
    LogCapture nan;
    ASSERT_EQ(Load(entries), 0);
    EXPECT_EQ(data.m_acquisition_settings.m_speed, 100.0);
    EXPECT_NE(nan.All().find("made.tvxdata: the sampling speed of \"acq_setting.txt\" is no number (written \"nan\"); the default of 100 is used."),
              std::string::npos)
        << nan.All();
}

TEST_F(DataFileLimitsTest, AStoppedLoadLeavesTheDocumentAsItWas)
{
    OpenDocument();
    // A first block whose sample text (some 4 MB) the reader takes a megabyte at a time.
    constexpr int ROWS = 160000;
    data.m_block_list.clear();
    AddBlock(0, ROWS, true);
    AddBlock(1, 8);
    const std::string path = File("long.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    m_saved = ReadZip(path);
    data.m_block_list.clear();
    AddBlock(0, 16, true);
    AddBlock(1, 8);

    const std::string samples = "Data for Block 1";
    struct Stop
    {
        int at;
        std::string during;
    } stops[] = {{1, ""}, {2, ""}, {1, samples}, {3, samples}, {1, "Block 2"}};
    for (const Stop& stop : stops) {
        SCOPED_TRACE(std::to_string(stop.at) + " " + stop.during);
        StoppingProgress progress(stop.at, stop.during);
        data.SetStatusUpdateControls(&progress);
        LogCapture log;
        bool cancelled = false;
        EXPECT_EQ(LoadDataFile(data, document, U(path), true, nullptr, &cancelled), 16);
        data.SetStatusUpdateControls(nullptr);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(progress.spans, std::vector<std::string>{"Opening long.tvxdata"});
        EXPECT_EQ(progress.ended, 1);
        EXPECT_NE(log.All().find("Opening long.tvxdata was stopped"), std::string::npos) << log.All();
        ExpectDocumentAsBefore();
    }

    // Not stopped, the same load replaces the document, the user interface running meanwhile.
    // While the long sample text is read the user is asked at least once a megabyte, however few
    // gauge steps the reading reports.
    StoppingProgress never(1 << 30, samples);
    data.SetStatusUpdateControls(&never);
    bool cancelled = true;
    ASSERT_EQ(LoadDataFile(data, document, U(path), true, nullptr, &cancelled), 0);
    data.SetStatusUpdateControls(nullptr);
    EXPECT_FALSE(cancelled);
    EXPECT_GT(never.yields, 0);
    EXPECT_GE(never.m_questions, 4);
    EXPECT_EQ(never.ended, 1);
    ASSERT_EQ(data.m_block_list.size(), 2u);
    EXPECT_EQ(data.m_block_list.front().GetNumPoints(), ROWS);
    EXPECT_EQ(data.m_block_list.front().GetDataFolder(), data.GetTempFolder() + wxT("/blk0"));
    EXPECT_FALSE(std::filesystem::exists(data.GetTempFolder().utf8_string() + "/opening"));
}

namespace {

// A sample text of two analog channels declaring `points` rows, and `rows` rows of the same two
// values.
std::string FlatSamples(int points, int rows)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = 100.0;
    s.m_num_ch_points = points;
    wxMemoryOutputStream out;
    s.WriteAcquisitionHeader(out);
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    for (int i = 0; i < rows; ++i)
        text += "1.5\t-2.25\t\n";
    return text;
}

// Blocks 0 … count-1, each of its settings (declaring `points` rows) and its samples.
Entries FlatBlocks(int count, int points)
{
    Entries entries;
    const std::string settings = BlockHeader(points);
    const std::string samples = FlatSamples(points, points);
    for (int b = 0; b < count; ++b) {
        entries.emplace_back("blk" + std::to_string(b) + "/blk_setting.txt", settings);
        entries.emplace_back("blk" + std::to_string(b) + "/data.txt", samples);
    }
    return entries;
}

} // namespace

TEST_F(DataFileLimitsTest, AFileOfFlatChannelsThatTheProgramSavedOpensAgain)
{
    // The ratio's free part made small: the sample text passes it many times over, and deflates
    // far more than the ratio allows.
    CEntryLimits limits;
    limits.sample_ratio_free = 256 << 10;
    CEntryLimitsOverride use(limits);
    constexpr int CHANNELS = 16;
    constexpr int ROWS = 40000;
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    s.m_speed = 10000.0;
    s.m_num_ch_points = ROWS;
    // Each channel holds one value all along: channel c holds c / 4 (an unplugged input, a
    // baseline).
    const wxString folder = data.GetTempFolder() + wxT("/blk0");
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    WriteAll(std::string((folder + wxT("/marks.txt")).utf8_str()), "");
    std::string text;
    {
        wxMemoryOutputStream header;
        s.WriteAcquisitionHeader(header);
        text.resize(header.GetSize());
        header.CopyTo(text.data(), text.size());
    }
    for (int i = 0; i < ROWS; ++i)
        for (int c = 0; c < CHANNELS; ++c)
            text += std::to_string(c / 4.0).substr(0, c % 4 == 0 ? 1 : 4) + (c + 1 < CHANNELS ? "\t" : "\t\n");
    WriteAll(std::string((folder + wxT("/data.txt")).utf8_str()), text);
    data.m_block_list.emplace_back(0);
    CBlock& block = data.m_block_list.back();
    block.SetAcqSettings(s);
    block.SetDataFolder(folder);
    block.SetupDataChannels();
    ASSERT_EQ(block.ReadDataFromFolder(nullptr, folder, -1), 0);
    data.UpdateBlockList();

    const std::string path = File("flat.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    // The file is far smaller than a hundredth of its sample text.
    ASSERT_GT(text.size(), size_t{1} << 20);
    ASSERT_LT(std::filesystem::file_size(path) * 100, text.size());

    CDataModule reopened;
    ASSERT_EQ(reopened.Initialize(U(File("other"))), 0);
    TestDocument other(reopened);
    LogCapture log;
    ASSERT_EQ(LoadDataFile(reopened, other, U(path), true), 0) << log.All();
    ASSERT_EQ(reopened.m_block_list.size(), 1u);
    const auto channels = reopened.m_block_list.front().GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), static_cast<size_t>(CHANNELS));
    for (int c = 0; c < CHANNELS; ++c) {
        const std::deque<float>& samples = channels[static_cast<size_t>(c)]->GetSamples();
        ASSERT_EQ(samples.size(), static_cast<size_t>(ROWS)) << c;
        EXPECT_EQ(std::count(samples.begin(), samples.end(), static_cast<float>(c / 4.0)), ROWS) << c;
    }
}

TEST_F(DataFileLimitsTest, SampleEntriesAreBoundedTogetherBeforeTheyAreInflated)
{
    OpenDocument();
    // Three blocks of 100 000 declared rows (some 1.1 MB of text and 800 kB in memory each).
    constexpr int ROWS = 100000;
    const Entries blocks = FlatBlocks(3, ROWS);
    const long long text = static_cast<long long>(FlatSamples(ROWS, ROWS).size());
    ASSERT_GT(text, 1000000);
    ASSERT_LT(text, 1150000);
    struct Case
    {
        const char* what;
        long long free_space;
        long long memory;
        std::string message;
    };
    const CEntryLimits defaults;
    const std::vector<Case> cases = {
        // Each entry fits into the room; the three do not.
        {"working folder", 5000000, -1,
         "big.tvxdata: the disk of the working folder is nearly full: its samples need 3.3 MB there, and 2.5 MB of it may be used"},
        {"memory", -1, 2000000, "big.tvxdata: its blocks' samples need 2.4 MB of memory once read, and 2.0 MB are available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEntryLimits limits;
        limits.free_space_override = c.free_space;
        limits.available_memory_override = c.memory;
        CEntryLimitsOverride use(limits);
        const std::string path = File("big.tvxdata");
        MakeZip(path, blocks);
        LogCapture log;
        EXPECT_EQ(LoadDataFile(data, document, U(path), true), 16);
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        ExpectDocumentAsBefore();
    }

    // The playback entries of a file share one limit.
    {
        CEntryLimits limits;
        limits.playback = 1 << 20;
        CEntryLimitsOverride use(limits);
        const std::string playback = "END_HEADER\n" + Repeated("1 2 3 4\n", 700 << 10);
        LogCapture log;
        EXPECT_EQ(Load({{"playback.txt", playback}, {"again/playback.txt", playback}}), 16);
        EXPECT_NE(log.All().find("the entry \"again/playback.txt\" inflates past its limit of"), std::string::npos)
            << log.All();
        ExpectDocumentAsBefore();
    }

    // With the room and memory they need, the same blocks open.
    CEntryLimits limits;
    limits.free_space_override = defaults.free_space_reserve + 3500000;
    limits.available_memory_override = 2500000;
    CEntryLimitsOverride use(limits);
    LogCapture log;
    ASSERT_EQ(Load(blocks), 0) << log.All();
    ASSERT_EQ(data.m_block_list.size(), 3u);
    for (const CBlock& block : data.m_block_list)
        EXPECT_EQ(block.GetNumPoints(), ROWS);
}

TEST_F(DataFileLimitsTest, TextBombsAreRefusedEarlyAndTheTextBudgetGrowsWithTheBlocks)
{
    OpenDocument();
    // With the real limits: a block's settings padded to 2 MB, one padded to 200 KB (within its
    // limit, but it deflates a thousand times), and 8 MB of one line that is no mark after honest
    // settings.
    std::string settings = BlockHeader(10);
    settings.insert(settings.find("END_ACQUISITION_SETTINGS"), Repeated("NOTES line\n", 2 << 20));
    std::string padded = BlockHeader(10);
    padded.insert(padded.find("END_ACQUISITION_SETTINGS"), Repeated("NOTES line\n", 200 << 10));
    // Lines that hold no mark are held to the ratio (marks explain their own bytes).
    const std::string marks = "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n" +
                              Repeated("no mark here\n", 8 << 20);
    struct Bomb
    {
        Entries entries;
        std::string message;
    };
    const std::vector<Bomb> bombs = {
        {{{"blk0/blk_setting.txt", settings}}, "the entry \"blk0/blk_setting.txt\" inflates past its limit of 262144 bytes"},
        {{{"blk0/blk_setting.txt", padded}},
         "the entry \"blk0/blk_setting.txt\" inflates to more than 100 times its compressed size"},
        {{{"blk0/blk_setting.txt", BlockHeader(10)}, {"blk0/marks.txt", marks}},
         "the entry \"blk0/marks.txt\" inflates to more than 100 times its compressed size"},
        // One line that never ends: refused while it is read, not once it is whole.
        {{{"blk0/marks.txt", "MarkValue,\tBlockNumber,\n" + std::string(16 << 20, 'x')}},
         "the entry \"blk0/marks.txt\" inflates to more than 100 times its compressed size"},
    };
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.message);
        LogCapture log;
        EXPECT_EQ(Load(bomb.entries), 16);
        EXPECT_NE(log.All().find("made.tvxdata: " + bomb.message), std::string::npos) << log.All();
        ExpectDocumentAsBefore();
    }

    // Many blocks (many sweeps) take more text than the total alone allows: every block brings
    // room for its own.
    const Entries sweeps = FlatBlocks(40, 4);
    long long total = 0;
    for (const auto& [name, bytes] : sweeps)
        if (name.find("blk_setting") != std::string::npos)
            total += static_cast<long long>(bytes.size());
    CEntryLimits limits;
    limits.text_total = 64 << 10;
    ASSERT_GT(total, 2 * limits.text_total);
    CEntryLimitsOverride use(limits);
    LogCapture log;
    ASSERT_EQ(Load(sweeps), 0) << log.All();
    EXPECT_EQ(data.m_block_list.size(), 40u);
}

TEST_F(DataFileLimitsTest, SampleRowsAreReadAsRowsAndValuesThatAreNoNumbersAreNamed)
{
    OpenDocument();
    // Six rows of two channels: row 3 lacks a value, row 5 holds one too many, rows 2 and 6 hold
    // "nan" and "inf". Written with CR LF line ends, as an editor may have saved it.
    std::string samples = FlatSamples(6, 0);
    for (const char* row : {"1\t-1\t", "2\tnan\t", "3\t", "4\t-4\t", "5\t-5\t99\t", "inf\t-6\t"})
        samples += std::string(row) + "\r\n";
    const std::vector<float> channel0 = {1, 2, 3, 4, 5, 0};
    const std::vector<float> channel1 = {-1, 0, 0, -4, -5, -6};
    // The samples read as they arrive (after the settings) and once the settings are known
    // (before them).
    for (const bool settingsFirst : {true, false}) {
        SCOPED_TRACE(settingsFirst);
        Entries entries;
        entries.emplace_back("blk0/blk_setting.txt", BlockHeader(6));
        entries.emplace(settingsFirst ? entries.end() : entries.begin(), "blk0/data.txt", samples);
        LogCapture log;
        ASSERT_EQ(Load(entries), 0) << log.All();
        ASSERT_EQ(data.m_block_list.size(), 1u);
        const auto channels = data.m_block_list.front().GetRecordedChannelVectors();
        ASSERT_EQ(channels.size(), 2u);
        EXPECT_EQ(std::vector<float>(channels[0]->GetSamples().begin(), channels[0]->GetSamples().end()), channel0);
        EXPECT_EQ(std::vector<float>(channels[1]->GetSamples().begin(), channels[1]->GetSamples().end()), channel1);
        EXPECT_NE(log.All().find("made.tvxdata: block folder \"blk0\": 2 rows of its entry \"data.txt\" do not hold one value for each of its 2 channels (the first, row 3, holds 1)"),
                  std::string::npos)
            << log.All();
        EXPECT_NE(log.All().find("made.tvxdata: block folder \"blk0\": 2 values of its entry \"data.txt\" are no numbers as written; the first, \"nan\" in row 2, was read as 0."),
                  std::string::npos)
            << log.All();
        // The sample text is kept as it was stored, and a save writes it back.
        const std::string path = File("again.tvxdata");
        ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
        for (const auto& [name, bytes] : ReadZip(path)) {
            if (name == "blk0/data.txt") {
                EXPECT_EQ(bytes, samples);
            }
        }
    }
    // Rows that hold their values, whatever the blanks between them, give no message.
    std::string clean = FlatSamples(3, 0) + "1 -1\n\n2\t-2\t\n 3  -3 \n";
    LogCapture log;
    ASSERT_EQ(Load({{"blk0/blk_setting.txt", BlockHeader(3)}, {"blk0/data.txt", clean}}), 0);
    EXPECT_EQ(log.All().find("block folder"), std::string::npos) << log.All();
    const auto channels = data.m_block_list.front().GetRecordedChannelVectors();
    EXPECT_EQ(std::vector<float>(channels[1]->GetSamples().begin(), channels[1]->GetSamples().end()),
              (std::vector<float>{-1, -2, -3}));
}

// A word that is not one number a sample can hold, as written, is counted and named with the value
// it was read as: the number it begins with (as the C-locale reader takes it), or 0 where a float
// holds none (nan, inf, beyond the range of a float). Every number is read as the float nearest to
// it, in either order of the block's entries.
TEST_F(DataFileLimitsTest, SampleValuesNotReadAsWrittenAreNamed)
{
    OpenDocument();
    // The float whose shortest form is "-7.038531e-26": a reader that goes through the nearest
    // double (or scales its digits by a power of ten) misses it by one unit in the last place.
    const float close = std::bit_cast<float>(0x95ae43fdu);
    ASSERT_EQ(numtext::FormatShortest(close), "-7.038531e-26");
    struct Case
    {
        std::string word;
        float value;
        const char* named_as; // the value the message names, when the word is named
    };
    const std::vector<Case> cases = {
        {"1e308", 0.0f, "0"},
        {"-1e309", 0.0f, "0"},
        {"3.4028236e38", 0.0f, "0"},
        {"-inf", 0.0f, "0"},
        {"0x10", 0.0f, "0"},
        {"0,0099", 0.0f, "0"},
        {"12,5", 12.0f, "12"},
        {"1.5e", 1.5f, "1.5"},
        {"+-1", 0.0f, "0"},
        {"2.5V", 2.5f, "2.5"},
        {"+2.5", 2.5f, nullptr},
        {"1.5E+3", 1500.0f, nullptr},
        {"3.4028235e38", 3.4028235e38f, nullptr},
        {"1e-50", 0.0f, nullptr},
        {".5", 0.5f, nullptr},
        {"-7.038531e-26", close, nullptr},
    };
    constexpr int ROWS = 1000;
    for (const Case& c : cases) {
        for (const bool settingsFirst : {true, false}) {
            SCOPED_TRACE(c.word + (settingsFirst ? " settings first" : " samples first"));
            // Row 1001 holds the word in channel 1, and row 1002 "inf".
            std::string samples = FlatSamples(ROWS + 2, ROWS);
            samples += "4\t" + c.word + "\t\n1\tinf\t\n";
            Entries entries = {{"blk0/blk_setting.txt", BlockHeader(ROWS + 2)}};
            entries.emplace(settingsFirst ? entries.end() : entries.begin(), "blk0/data.txt", samples);
            LogCapture log;
            ASSERT_EQ(Load(entries), 0) << log.All();
            ASSERT_EQ(data.m_block_list.size(), 1u);
            const auto channels = data.m_block_list.front().GetRecordedChannelVectors();
            ASSERT_EQ(channels.at(1)->GetSamples().size(), static_cast<size_t>(ROWS + 2));
            const float read = channels[1]->GetSamples()[ROWS];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(c.value)) << read;
            EXPECT_EQ(channels[0]->GetSamples()[ROWS], 4.0f);
            EXPECT_EQ(channels[1]->GetSamples()[ROWS + 1], 0.0f);
            const std::string named =
                c.named_as ? "2 values of its entry \"data.txt\" are no numbers as written; the first, \"" + c.word +
                                 "\" in row 1001, was read as " + c.named_as + "."
                           : "1 value of its entry \"data.txt\" is no number as written: \"inf\" in row 1002 was read as 0.";
            EXPECT_NE(log.All().find("made.tvxdata: block folder \"blk0\": " + named), std::string::npos) << log.All();
        }
    }
}

TEST_F(DataFileLimitsTest, ACalibratedValuePastWhatASampleHoldsIsNamed)
{
    OpenDocument();
    // Channel 1 reads 1e10 units a raw unit: a raw 1e30 (a float) would be 1e40.
    CAcquisitionSettings settings = blocktest::MakeSettings({0, 1});
    settings.m_num_ch_points = 3;
    CChannelUnitsSettings* units = settings.GetChannelUnitsSettings(1);
    ASSERT_NE(units, nullptr);
    units->m_cal_slope = 1e10;
    units->m_cal_offset = 0.0;
    wxMemoryOutputStream out;
    settings.WriteFile(out, -1.0, -1, -1);
    std::string header(out.GetSize(), '\0');
    out.CopyTo(header.data(), header.size());
    LogCapture log;
    ASSERT_EQ(Load({{"blk0/blk_setting.txt", header},
                    {"blk0/data.txt", FlatSamples(3, 0) + "1\t2\t\n1\t1e30\t\n1\t-3e29\t\n"}}),
              0)
        << log.All();
    ASSERT_EQ(data.m_block_list.size(), 1u);
    const auto channels = data.m_block_list.front().GetRecordedChannelVectors();
    ASSERT_EQ(channels.at(1)->GetSamples().size(), 3u);
    EXPECT_EQ(channels[1]->GetSamples()[0], 2e10f);
    EXPECT_NE(log.All().find("made.tvxdata: block folder \"blk0\": 2 values of its entry \"data.txt\" are no numbers "
                             "as written; the first, \"1e+30\" in row 2, was read as inf."),
              std::string::npos)
        << log.All();
}

// A working folder that fills up while the blocks' folders are written: the file is refused with
// the entry whose file could not be written, and the open document stays as it was.
TEST_F(DataFileLimitsTest, AWorkingFolderThatFillsUpWithTheBlocksRefusesTheFile)
{
    OpenDocument();
    const Entries file = m_saved;
    long long staged = 0;
    for (const auto& [name, bytes] : file)
        if (name.rfind("blk", 0) != 0)
            staged += static_cast<long long>(bytes.size());
    for (long long room : {staged + 10, staged + 3000}) {
        SCOPED_TRACE(room);
        LogCapture log;
        {
            CWorkingFileSpaceLimit full(room);
            EXPECT_EQ(Load(file), 16);
        }
        EXPECT_NE(log.All().find("made.tvxdata: the entry \"blk0/"), std::string::npos) << log.All();
        EXPECT_NE(log.All().find("cannot be written into the working folder"), std::string::npos) << log.All();
        ExpectDocumentAsBefore();
    }
}
