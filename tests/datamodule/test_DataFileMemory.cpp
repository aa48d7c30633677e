// Memory that runs out while a data file is opened or saved, or while blocks are edited: one
// allocation of the test's thread fails, at points spread over the whole operation. The operation
// ends with a message, the open document, its blocks and the old files stay as they were, and no
// temporary file is left.
#include "BlockEditFixture.h"
#include "ChartFixture.h"
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include "common/ErrorCodes.h"
#include "model/CAcquisitionSettings.h"
#include "support/FailingAllocations.h"

#include <wx/mstream.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace datafiletest;
using datamoduletest::LogCapture;
using testsupport::FailingAllocation;
using testsupport::FailurePoints;

namespace {

int FilesIn(const std::string& folder)
{
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        files += item.is_regular_file() ? 1 : 0;
    return files;
}

} // namespace

class DataFileMemoryTest : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        AddBlock(0, 3000, true);
        AddBlock(1, 500);
        data.m_setting_info.SetAuthor(wxT("Before"));
        document.header.m_current_view = 4;
        WriteAll(data.GetJournalPath().utf8_string(), "the user's journal");
    }

    void ExpectDocumentAsBefore()
    {
        ASSERT_EQ(data.m_block_list.size(), 2u);
        const CBlock& first = data.m_block_list.front();
        EXPECT_EQ(first.GetNumPoints(), 3000);
        EXPECT_EQ(first.GetMarks().size(), 2u);
        EXPECT_EQ(first.GetRecordedChannelVectors().at(1)->GetSamples().at(2999), -0.5f * 2999);
        EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("Before"));
        EXPECT_EQ(document.header.m_current_view, 4u);
        EXPECT_EQ(ReadAll(data.GetJournalPath().utf8_string()), "the user's journal");
        EXPECT_EQ(ReadAll(first.GetDataFolder().utf8_string() + "/data.txt").empty(), false);
        EXPECT_FALSE(std::filesystem::exists(data.GetTempFolder().utf8_string() + "/opening"));
    }
};

TEST_F(DataFileMemoryTest, AnAllocationThatFailsEndsTheOpenWithAMessage)
{
    const std::string path = File("file.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    // A file of one block of 20 000 rows with 5 000 marks, and another of 500 rows.
    CDataModule source;
    ASSERT_EQ(source.Initialize(U(File("source"))), 0);
    TestDocument side(source);
    AddStoredBlock(source, 0, 20000, 100.0);
    for (int i = 0; i < 5000; ++i)
        source.m_block_list.front().AddMark(wxT("m"), static_cast<long>(i), -1);
    AddStoredBlock(source, 1, 500, 100.0);
    source.m_setting_info.SetAuthor(wxT("Other"));
    source.UpdateBlockList();
    const std::string other = File("other.tvxdata");
    ASSERT_EQ(SaveDataFile(source, side, U(other), false, true), 0);

    // The allocations of a whole open, counted in a module of its own.
    CDataModule counting;
    ASSERT_EQ(counting.Initialize(U(File("counting"))), 0);
    TestDocument countingSide(counting);
    const long total =
        testsupport::AllocationsOf([&] { EXPECT_EQ(LoadDataFile(counting, countingSide, U(other), true), 0); });
    ASSERT_GT(total, 5000);

    // Wherever the allocation fails, while the file is read or while it replaces the document,
    // the open ends with a message and the document stays as it was; past the point where the
    // file has replaced it, the open succeeds.
    int failed = 0;
    int replacing = 0;
    for (const long n : FailurePoints(total)) {
        SCOPED_TRACE(n);
        LogCapture log;
        int result = 0;
        bool hit = false;
        const wxString name = U(other);
        {
            FailingAllocation failing(n);
            result = LoadDataFile(data, document, name, true);
            hit = failing.Failed();
        }
        if (!hit || result == 0)
            break;
        ++failed;
        EXPECT_EQ(result, 16);
        EXPECT_NE(log.All().find("other.tvxdata: there is not enough memory to open it"), std::string::npos) << log.All();
        EXPECT_EQ(log.All().find("the document is empty"), std::string::npos) << log.All();
        if (log.All().find("the open document stays as it was") != std::string::npos)
            ++replacing;
        ExpectDocumentAsBefore();
    }
    EXPECT_GT(failed, 40);
    EXPECT_GT(replacing, 5);
    // The same file opens once the memory is there.
    ASSERT_EQ(LoadDataFile(data, document, U(other), true), 0);
    EXPECT_EQ(data.m_block_list.front().GetMarks().size(), 5000u);
}

TEST_F(DataFileMemoryTest, AnAllocationThatFailsEndsTheSaveWithTheOldFileKept)
{
    const std::string path = File("file.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const std::string saved = ReadAll(path);
    const long total = testsupport::AllocationsOf(
        [&] { EXPECT_EQ(SaveDataFile(data, document, U(File("count.tvxdata")), false, true), 0); });
    std::filesystem::remove(File("count.tvxdata"));
    ASSERT_GT(total, 100);

    data.m_setting_info.SetAuthor(wxT("After"));
    int failed = 0;
    for (const long n : FailurePoints(total)) {
        SCOPED_TRACE(n);
        LogCapture log;
        int result = 0;
        const wxString name = U(path);
        {
            FailingAllocation failing(n);
            result = SaveDataFile(data, document, name, false, true);
            if (!failing.Failed())
                break;
        }
        if (result == 0) {
            // The allocation that failed was one the save can do without: the new file is whole.
            CDataModule check;
            ASSERT_EQ(check.Initialize(U(File("check"))), 0);
            TestDocument checkSide(check);
            ASSERT_EQ(LoadDataFile(check, checkSide, U(path), true), 0);
            EXPECT_EQ(check.m_setting_info.GetAuthor(), wxT("After"));
            WriteAll(path, saved);
            continue;
        }
        ++failed;
        EXPECT_EQ(result, 15);
        EXPECT_NE(log.All().find("There is not enough memory to save file.tvxdata"), std::string::npos) << log.All();
        EXPECT_EQ(ReadAll(path), saved);
        EXPECT_EQ(FilesIn(dir.File("")), 1);
    }
    EXPECT_GT(failed, 30);
}

namespace {

// What a block edit may change: every block's folder, samples and marks, and every file of the
// module's folder.
struct EditState
{
    std::vector<std::string> folders;
    std::vector<std::vector<float>> samples;
    std::vector<std::vector<int>> marks;
    std::map<std::string, std::string> files;
    bool operator==(const EditState&) const = default;
};

EditState StateOf(blockedittest::EditModule& m)
{
    EditState state;
    state.folders = m.Folders();
    for (size_t b = 0; b < m.data.m_block_list.size(); ++b) {
        // Both channels' samples one after the other (none for a block that lost its channels).
        std::vector<float> both;
        const size_t channels = m.Block(b).GetRecordedChannelVectors().size();
        for (size_t c = 0; c < channels; ++c) {
            const std::vector<float> samples = m.Channel(b, c);
            both.insert(both.end(), samples.begin(), samples.end());
        }
        state.samples.push_back(both);
        state.marks.push_back(m.MarkRows(b));
    }
    for (const auto& item : std::filesystem::recursive_directory_iterator(m.dir.Path()))
        if (item.is_regular_file())
            state.files[std::filesystem::relative(item.path(), m.dir.Path()).string()] = ReadAll(item.path().string());
    return state;
}

std::string Messages(const blockedittest::EditModule& m)
{
    std::string all;
    for (const auto& call : m.ui.Calls("message"))
        all += call.args.at(0) + "\n";
    return all;
}

} // namespace

// The block edits of the menus with memory running out at points spread over each: an edit is
// either made whole or refused with a message, and then every block keeps its samples, marks and
// folder, and the disk holds the files it held. (Display speed 10 and rows at 10 per second:
// cursor index i is row i of the joined blocks.)
TEST(BlockEditMemory, AnEditThatRunsOutOfMemoryIsRefusedAndEveryBlockKeepsItsData)
{
    using blockedittest::CursorScope;
    using blockedittest::EditModule;
    struct Case
    {
        const char* what;
        std::vector<int> rows;
        long c1, c2;
        int choice;
        std::function<int(EditModule&)> edit;
    };
    const std::vector<Case> cases = {
        {"crop inside a block", {40}, 5, 25, -1, [](EditModule& m) { return m.data.CropData(); }},
        {"crop across three blocks", {20, 20, 20}, 5, 45, -1, [](EditModule& m) { return m.data.CropData(); }},
        {"delete between the cursors", {40}, 5, 25, 5, [](EditModule& m) { return m.data.EditBlock(); }},
        {"delete to the first cursor", {40}, 5, 25, 2, [](EditModule& m) { return m.data.EditBlock(); }},
        // Speeds offered below 10 per second: 1, 2, 5.
        {"down-sampling to 5 per second", {40}, 5, 25, 2, [](EditModule& m) { return m.data.DownSampleBlock(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const auto make = [&c] {
            auto m = std::make_unique<EditModule>(c.rows, 10.0, std::vector<std::vector<int>>{{3, 7, 18}, {2, 15}, {1, 9}});
            if (c.choice >= 0)
                m->ui.QueueChoice(c.choice);
            return m;
        };
        // The edit made with the memory there, its allocations counted.
        EditState before;
        EditState after;
        long total = 0;
        {
            auto m = make();
            CursorScope cursors(c.c1, c.c2);
            before = StateOf(*m);
            total = testsupport::AllocationsOf([&] { EXPECT_EQ(c.edit(*m), 0) << Messages(*m); });
            after = StateOf(*m);
        }
        ASSERT_NE(before, after);
        int refused = 0;
        for (const long n : FailurePoints(total, 40)) {
            SCOPED_TRACE(n);
            auto m = make();
            CursorScope cursors(c.c1, c.c2);
            int result = 0;
            bool hit = false;
            {
                FailingAllocation failing(n);
                result = c.edit(*m);
                hit = failing.Failed();
            }
            if (!hit)
                break;
            const std::string messages = Messages(*m);
            const EditState now = StateOf(*m);
            if (result == 0) {
                EXPECT_TRUE(now == after) << "an edit said to be made is not whole: " << messages;
                continue;
            }
            EXPECT_EQ(result, kNoMemory) << messages;
            if (messages.find("The edit was made, but there is not enough memory to show") != std::string::npos) {
                EXPECT_TRUE(now == after) << "an edit said to be made is not whole";
                continue;
            }
            ++refused;
            EXPECT_NE(messages.find("There is not enough memory for this edit: it was not made"), std::string::npos)
                << messages;
            EXPECT_EQ(now.folders, before.folders) << messages;
            EXPECT_EQ(now.samples, before.samples) << messages << log.All();
            EXPECT_EQ(now.marks, before.marks);
            for (const auto& [name, bytes] : before.files) {
                const auto found = now.files.find(name);
                EXPECT_TRUE(found != now.files.end() && found->second == bytes) << name << " is not as it was";
            }
            for (const auto& [name, bytes] : now.files)
                EXPECT_TRUE(before.files.count(name) > 0) << name << " was left behind";
        }
        EXPECT_GT(refused, 8);
    }
}

// The chart's fill of a window with memory running out at points spread over it: no exception
// leaves the fill; the chart then shows nothing of the window and the user reads why, and the
// same window shows whole once the memory is there.
TEST_F(DataFileMemoryTest, AChartFillThatRunsOutOfMemoryShowsNothingAndSaysWhy)
{
    data.m_acquisition_settings = blocktest::MakeSettings({0, 1});
    data.m_acquisition_settings.m_speed = 100.0;
    data.OnAcquisitionSettingsChanged(false);
    ASSERT_EQ(data.m_display_channels.size(), 2u);
    for (int m = 0; m < 300; ++m)
        data.m_block_list.front().AddMark(wxT("beat"), static_cast<long>(m * 10), -1);
    data.UpdateBlockList();
    double start = 0.0;
    double time = 30.0;
    const long total = testsupport::AllocationsOf([&] { EXPECT_EQ(data.GetDataToDisplay(start, time), 0); });
    ASSERT_GT(total, 10);
    int failed = 0;
    for (const long n : FailurePoints(total)) {
        SCOPED_TRACE(n);
        LogCapture log;
        start = 0.0;
        time = 30.0;
        int result = 0;
        bool hit = false;
        {
            FailingAllocation failing(n);
            result = data.GetDataToDisplay(start, time);
            hit = failing.Failed();
        }
        if (!hit)
            break;
        if (result == 0)
            continue;
        ++failed;
        EXPECT_EQ(result, kNoMemory);
        EXPECT_NE(log.All().find("There is not enough memory to show"), std::string::npos) << log.All();
        EXPECT_TRUE(data.GetMarkContainer()->empty());
        for (const CDisplayChannel& ch : data.m_display_channels)
            EXPECT_EQ(ch.GetDisplayData(), std::deque<float>(10, 0.0f));
    }
    EXPECT_GT(failed, 5);
    start = 0.0;
    time = 30.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    EXPECT_EQ(data.GetMarkContainer()->size(), 302u);
    EXPECT_EQ(data.m_display_channels.front().GetDisplayData().at(2999), 0.25f * 2999);
}

namespace {

// The samples and marks of the block folders in `folder`: relative names, and the bytes' hash.
std::map<std::string, size_t> Recording(const std::string& folder)
{
    std::map<std::string, size_t> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(item.path(), folder).string();
        const std::string file = item.path().filename().string();
        if (name.rfind("blk", 0) == 0 && item.is_regular_file() && (file == DATA_FILE || file == MARK_FILE))
            files[name] = std::hash<std::string>()(ReadAll(item.path().string()));
    }
    return files;
}

// Counts where the document's side is reset and told the settings changed, in allocations.
class CountingDocument : public TestDocument
{
public:
    using TestDocument::TestDocument;
    void OnAcquisitionSettingsChanged() override
    {
        TestDocument::OnAcquisitionSettingsChanged();
        last_settings_changed = testsupport::t_allocations;
    }
    long last_settings_changed = 0;
};

} // namespace

// Memory that runs out twice: once while the file replaces the document, and again at any
// allocation while the document is put back. The recording is never lost: the document comes
// back as it was, or its blocks' folders (and the working folder's settings), byte for byte, are
// in a folder of the user folder that the next start offers, and the message says which.
TEST_F(DataFileMemoryTest, MemoryThatRunsOutAgainWhileTheDocumentIsPutBackKeepsItsRecordingWhereTheUserIsTold)
{
    const std::string user = data.GetUserFolder().utf8_string();
    const std::string working = data.GetTempFolder().utf8_string();
    CDataModule source;
    ASSERT_EQ(source.Initialize(U(File("source"))), 0);
    TestDocument side(source);
    AddStoredBlock(source, 0, 700, 100.0);
    source.m_setting_info.SetAuthor(wxT("Other"));
    source.UpdateBlockList();
    const std::string other = File("other.tvxdata");
    ASSERT_EQ(SaveDataFile(source, side, U(other), false, true), 0);
    const wxString name = U(other);
    const std::map<std::string, size_t> recording = Recording(working);
    ASSERT_EQ(recording.count("blk0/data.txt") + recording.count("blk1/data.txt"), 2u);

    CountingDocument counting(data);
    // The document as the next attempt needs it.
    const auto restore = [&] {
        data.Reset();
        std::filesystem::remove_all(working);
        AddBlock(0, 3000, true);
        AddBlock(1, 500);
        data.m_setting_info.SetAuthor(wxT("Before"));
    };
    const auto kept_folders = [&] {
        std::vector<std::string> kept;
        for (const auto& item : std::filesystem::directory_iterator(user))
            if (item.path().filename().string().rfind("unrecovered_", 0) == 0)
                kept.push_back(item.path().string());
        return kept;
    };
    int set_aside = 0;
    // The open with the `n`-th allocation failing, and the `then`-th after it; the number of
    // failures.
    const auto attempt = [&](long n, long then) -> int {
        SCOPED_TRACE("failing at " + std::to_string(n) + ", then " + std::to_string(then));
        LogCapture log;
        int result = 0;
        int failures = 0;
        {
            FailingAllocation failing(n, then);
            result = LoadDataFile(data, counting, name, true);
            failures = failing.Failures();
        }
        const std::vector<std::string> kept = kept_folders();
        if (log.All().find("the document is empty") != std::string::npos) {
            ++set_aside;
            EXPECT_EQ(result, kFileReadError);
            EXPECT_EQ(failures, 2);
            EXPECT_TRUE(data.m_block_list.empty());
            EXPECT_EQ(kept.size(), 1u) << log.All();
            if (!kept.empty()) {
                EXPECT_NE(log.All().find("Its recording is kept in the folder\n" + kept[0] + "\n"), std::string::npos)
                    << log.All();
                EXPECT_EQ(Recording(kept[0]), recording);
            }
            for (const std::string& folder : kept)
                std::filesystem::remove_all(folder);
            restore();
        } else {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(Recording(working), recording);
            EXPECT_EQ(data.m_block_list.size(), 2u) << log.All();
            EXPECT_EQ(data.m_block_list.empty() ? 0 : data.m_block_list.front().GetNumPoints(), 3000);
            EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("Before"));
        }
        return failures;
    };
    // The first failures that come after the file's blocks joined the document (it was reset for
    // the file, then again to be put back).
    CDataModule measuring;
    ASSERT_EQ(measuring.Initialize(U(File("measuring"))), 0);
    TestDocument measuringSide(measuring);
    const long total =
        testsupport::AllocationsOf([&] { EXPECT_EQ(LoadDataFile(measuring, measuringSide, U(other), true), 0); });
    std::vector<long> firsts;
    for (const long n : FailurePoints(total)) {
        counting.resets = 0;
        LogCapture log;
        {
            FailingAllocation failing(n);
            LoadDataFile(data, counting, name, true);
        }
        if (counting.resets == 2 && log.All().find("stays as it was") != std::string::npos)
            firsts.push_back(n);
        if (data.m_block_list.size() != 2)
            restore();
    }
    ASSERT_GE(firsts.size(), 2u);
    // At the first and the last of them, the allocations of the put-back fail in turn: spread over
    // it, and every one of its last steps.
    for (const long n : {firsts.front(), firsts.back()}) {
        long span = 0;
        {
            LogCapture log;
            const long start = testsupport::t_allocations;
            FailingAllocation failing(n);
            LoadDataFile(data, counting, name, true);
            ASSERT_EQ(failing.Failures(), 1);
            span = counting.last_settings_changed - start - n - 1;
        }
        ASSERT_GT(span, 10);
        // (What the toolkit allocates once and keeps makes a later open a little shorter.)
        std::vector<long> thens = FailurePoints(span, 100);
        for (long then = std::max(0L, span - 40); then < span; ++then)
            thens.push_back(then);
        size_t twice = 0;
        for (const long then : thens)
            twice += then < span && attempt(n, then) == 2 ? 1 : 0;
        EXPECT_GT(twice, thens.size() / 2);
    }
    EXPECT_GT(set_aside, 10);
}

// The blocks of a file share the units lists their settings hold alike; a failed open lets them go
// while memory is short, so letting them go asks for none.
TEST(SettingsMemory, SettingsThatShareTheirUnitsListsAreLetGoWithoutAskingForMemory)
{
    const CAcquisitionSettings written;
    wxMemoryOutputStream out;
    ASSERT_EQ(written.WriteFile(out, 10.0, 0, 0), 0);
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    CUnitsListCache cache;
    std::vector<std::unique_ptr<CAcquisitionSettings>> blocks;
    for (int i = 0; i < 2; ++i) {
        wxMemoryInputStream in(text.data(), text.size());
        double display = 0.0;
        long cursor1 = 0, cursor2 = 0;
        blocks.push_back(std::make_unique<CAcquisitionSettings>());
        ASSERT_EQ(blocks.back()->ReadFile(in, display, cursor1, cursor2, &cache), 0);
    }
    const CAcquisitionSettings& last = *blocks.back();
    ASSERT_TRUE(last.m_analog_units.IsShared() || last.m_dac_units.IsShared() || last.m_din_units.IsShared() ||
                last.m_comp_units.IsShared());
    testsupport::FailingAllocation failing(0);
    blocks.pop_back();
    EXPECT_EQ(testsupport::t_failures, 0);
}

// A folder removed while memory runs out: the removal says it failed and removed nothing, or it
// removed the whole folder; it never throws, and never ends the program.
TEST_F(DataFileTest, AFolderRemovedWhileMemoryRunsOutIsWholeOrGoneAndTheFailureIsSaid)
{
    namespace fs = std::filesystem;
    const std::string outside = File("outside");
    fs::create_directories(outside);
    WriteAll(outside + "/precious.txt", "x");
    const std::string folder = File("working copy");
    const auto make = [&] {
        for (int b = 0; b < 3; ++b) {
            const std::string block = folder + "/blk" + std::to_string(b);
            fs::create_directories(block + "/deeper");
            WriteAll(block + "/data.txt", "rows");
            WriteAll(block + "/deeper/marks.txt", "marks");
        }
        fs::create_directory_symlink(outside, folder + "/blk1/link");
    };
    make();
    const long total = testsupport::AllocationsOf([&] { EXPECT_EQ(CDataModule::DeleteDirectory(U(folder)), 0); });
    int failed = 0;
    for (long n = 0; n <= total + 2; ++n) {
        SCOPED_TRACE(n);
        make();
        const wxString name = U(folder);
        int result = -1;
        bool hit = false;
        {
            FailingAllocation failing(n);
            EXPECT_NO_THROW(result = CDataModule::DeleteDirectory(name));
            hit = failing.Failed();
        }
        if (hit) {
            ++failed;
            EXPECT_EQ(result, kNoMemory);
            EXPECT_EQ(ReadAll(folder + "/blk2/deeper/marks.txt"), "marks");
            fs::remove_all(folder);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(fs::exists(folder));
        }
        EXPECT_EQ(ReadAll(outside + "/precious.txt"), "x");
    }
    EXPECT_GT(failed, 0);
    // A stop asked for before it is done leaves the folder there and says so.
    make();
    const std::atomic<bool> stop{true};
    EXPECT_EQ(CDataModule::DeleteDirectory(U(folder), &stop), 45);
    EXPECT_TRUE(fs::exists(folder + "/blk0/data.txt"));
}

// ---- Block folders that cannot be renamed into the working folder (another disk) are copied

namespace {

// Runs `work` in a child process with a mount namespace of its own, where the test may mount
// what it needs; skips the test where there is none.
void InMountNamespace(const std::function<void()>& work)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        work();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace for the test here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
}

// A document whose loading folder becomes a mount of its own just before the loaded blocks'
// folders move into the working folder, so that renaming them fails as it does across disks;
// `then` runs after that (a disk made full).
class OtherDiskDocument : public TestDocument
{
public:
    OtherDiskDocument(CDataModule& data, std::string opening) : TestDocument(data), m_opening(std::move(opening)) {}
    ~OtherDiskDocument() override { Unmount(); }
    void OnAcquisitionSettingsChanged() override
    {
        TestDocument::OnAcquisitionSettingsChanged();
        if (m_mounted || !std::filesystem::exists(m_opening))
            return;
        m_mounted = ::mount(m_opening.c_str(), m_opening.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (then)
            then();
    }
    // The loading folder that stays a mount is emptied, not removed: it goes here.
    void Unmount()
    {
        if (!m_mounted)
            return;
        while (::umount2(m_opening.c_str(), MNT_DETACH) == 0) {
        }
        m_mounted = false;
        std::error_code ignored;
        std::filesystem::remove_all(m_opening, ignored);
    }
    bool Mounted() const { return m_mounted; }
    std::function<void()> then;

private:
    const std::string m_opening;
    bool m_mounted = false;
};

// The names in `folder` that end in ".part".
std::vector<std::string> PartCopiesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            names.push_back(name);
    }
    return names;
}

} // namespace

class OtherDiskTest : public DataFileMemoryTest
{
protected:
    // A file of three blocks: 4 000, 500 and 20 rows, their samples as AddStoredBlock makes them.
    void SetUp() override
    {
        DataFileMemoryTest::SetUp();
        ASSERT_EQ(source.Initialize(U(File("source"))), 0);
        for (const auto& [index, rows] : {std::pair{0, 4000}, {1, 500}, {2, 20}})
            AddStoredBlock(source, index, rows, 100.0);
        source.UpdateBlockList();
        ASSERT_EQ(SaveDataFile(source, sourceSide, U(other), false, true), 0);
    }

    std::string Temp() const { return data.GetTempFolder().utf8_string(); }
    std::string SourceSamples(int index) const
    {
        return ReadAll(source.GetTempFolder().utf8_string() + "/blk" + std::to_string(index) + "/" + DATA_FILE);
    }

    // Every block of the document reads its samples from a folder of the working folder that
    // holds them whole (the file's as the file holds them), and no part copy is left.
    void ExpectEveryBlockWhole()
    {
        const bool file = data.m_block_list.size() == 3;
        for (const CBlock& block : data.m_block_list) {
            const std::string folder = block.GetDataFolder().utf8_string();
            EXPECT_EQ(folder.find("/opening/"), std::string::npos) << folder;
            const std::string samples = ReadAll(folder + "/" + DATA_FILE);
            EXPECT_FALSE(samples.empty()) << folder;
            if (file) {
                EXPECT_TRUE(samples == SourceSamples(block.GetBlkIndex())) << folder;
            }
        }
        EXPECT_EQ(PartCopiesIn(Temp()), std::vector<std::string>{});
    }

    CDataModule source;
    TestDocument sourceSide{source};
    const std::string other = File("other.tvxdata");
};

TEST_F(OtherDiskTest, BlockFoldersThatCannotBeRenamedAreCopiedWholeAndTheirSourcesGo)
{
    InMountNamespace([&] {
        OtherDiskDocument side(data, Temp() + "/opening");
        LogCapture log;
        ASSERT_EQ(LoadDataFile(data, side, U(other), true), 0) << log.All();
        EXPECT_TRUE(side.Mounted());
        ASSERT_EQ(data.m_block_list.size(), 3u);
        for (const CBlock& block : data.m_block_list) {
            EXPECT_EQ(block.GetDataFolder().utf8_string(), Temp() + "/blk" + std::to_string(block.GetBlkIndex()));
            EXPECT_FALSE(std::filesystem::exists(Temp() + "/opening/blk" + std::to_string(block.GetBlkIndex())));
        }
        // The 3 000 rows of the replaced document's block 0 are gone with its folder.
        EXPECT_TRUE(ReadAll(Temp() + "/blk0/" + DATA_FILE) == SourceSamples(0));
        ExpectEveryBlockWhole();
        EXPECT_EQ(log.All().find("not loaded"), std::string::npos) << log.All();
        side.Unmount();

        // What a save writes of the copies reads back as the generator made it.
        ASSERT_EQ(SaveDataFile(data, side, U(File("again.tvxdata")), false, true), 0);
        CDataModule check;
        ASSERT_EQ(check.Initialize(U(File("check"))), 0);
        TestDocument checkSide(check);
        ASSERT_EQ(LoadDataFile(check, checkSide, U(File("again.tvxdata")), true), 0);
        ASSERT_EQ(check.m_block_list.size(), 3u);
        const CBlock& first = check.m_block_list.front();
        ASSERT_EQ(first.GetNumPoints(), 4000);
        EXPECT_FLOAT_EQ(first.GetRecordedChannelVectors().at(0)->GetSamples().at(3999), 0.25f * 3999);
        EXPECT_FLOAT_EQ(first.GetRecordedChannelVectors().at(1)->GetSamples().at(3999), -0.5f * 3999);
        EXPECT_EQ(check.m_block_list.back().GetNumPoints(), 20);
    });
}

namespace {

// A small disk of its own at `small` (mounted in the test's mount namespace).
void MountSmallDisk(const std::string& small)
{
    std::filesystem::create_directories(small);
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m"), 0);
}

// Every block the disk at `small` has left goes to one file.
void FillDisk(const std::string& small)
{
    std::FILE* filler = std::fopen((small + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
}

} // namespace

// The working folder's disk is full when the copies are made: the blocks that cannot be copied
// are left out of the document and the user is told which; no part of a copy stays behind.
TEST_F(OtherDiskTest, BlockFoldersThatCannotBeCopiedAreLeftOutWithNothingOfThemLeft)
{
    InMountNamespace([&] {
        // A working folder on a small disk of its own.
        const std::string small = File("small");
        MountSmallDisk(small);
        CDataModule onSmall;
        ASSERT_EQ(onSmall.Initialize(U(small + "/user")), 0);
        const std::string temp = onSmall.GetTempFolder().utf8_string();
        OtherDiskDocument side(onSmall, temp + "/opening");
        side.then = [&] { FillDisk(small); };
        LogCapture log;
        ASSERT_EQ(LoadDataFile(onSmall, side, U(other), true), 0) << log.All();
        EXPECT_TRUE(side.Mounted());
        const std::string all = log.All();
        EXPECT_NE(all.find("3 block folders were not loaded: the working folder cannot take them (\"blk0\", \"blk1\", \"blk2\")"),
                  std::string::npos)
            << all;
        EXPECT_TRUE(onSmall.m_block_list.empty());
        for (int index = 0; index < 3; ++index)
            EXPECT_FALSE(std::filesystem::exists(temp + "/blk" + std::to_string(index))) << index;
        EXPECT_EQ(PartCopiesIn(temp), std::vector<std::string>{});
        side.Unmount();
        while (::umount2(small.c_str(), MNT_DETACH) == 0) {
        }
    });
}

// Memory that runs out at any point after the blocks that cannot be copied were left out: the
// user is still told which, and the document holds none of them.
TEST_F(OtherDiskTest, BlocksLeftOutAreNamedWhereMemoryRunsOutAfterThem)
{
    InMountNamespace([&] {
        const std::string small = File("small");
        MountSmallDisk(small);
        CDataModule onSmall;
        ASSERT_EQ(onSmall.Initialize(U(small + "/user")), 0);
        const std::string temp = onSmall.GetTempFolder().utf8_string();
        long filled = -1;
        long total = 0;
        {
            OtherDiskDocument side(onSmall, temp + "/opening");
            LogCapture log;
            const long before = testsupport::t_allocations;
            side.then = [&] {
                FillDisk(small);
                filled = testsupport::t_allocations - before;
            };
            total = testsupport::AllocationsOf([&] { EXPECT_EQ(LoadDataFile(onSmall, side, U(other), true), 0); });
            ASSERT_GT(filled, 0);
            side.Unmount();
            std::filesystem::remove(small + "/filler");
        }
        // Each allocation from the moment the disk is full to the end of the open fails in turn.
        int failed = 0;
        for (long n = 0; n <= total - filled + 2; ++n) {
            SCOPED_TRACE(n);
            OtherDiskDocument side(onSmall, temp + "/opening");
            std::optional<FailingAllocation> failing;
            side.then = [&] {
                FillDisk(small);
                failing.emplace(n);
            };
            LogCapture log;
            const wxString name = U(other);
            const int result = LoadDataFile(onSmall, side, name, true);
            const bool hit = failing && failing->Failed();
            failing.reset();
            const bool mounted = side.Mounted();
            side.Unmount();
            std::filesystem::remove(small + "/filler");
            failed += hit ? 1 : 0;
            // The file's blocks, all left out, or the document as it was (empty as well).
            EXPECT_TRUE(onSmall.m_block_list.empty());
            if (result != 0 || !mounted)
                continue;
            const std::string all = log.All();
            const bool together = all.find("3 block folders were not loaded: the working folder cannot take them") !=
                                  std::string::npos;
            for (int index = 0; index < 3 && !together; ++index)
                EXPECT_NE(all.find("block folder \"blk" + std::to_string(index) +
                                   "\" was not loaded: the working folder cannot take it."),
                          std::string::npos)
                    << all;
            if (::testing::Test::HasFailure())
                break;
        }
        EXPECT_GT(failed, 10);
        while (::umount2(small.c_str(), MNT_DETACH) == 0) {
        }
    });
}

// Memory that runs out at any point of the open with the folders copied: the open fails with the
// document as it was, or the document is the file; every block reads its samples whole.
TEST_F(OtherDiskTest, MemoryThatRunsOutWhileTheFoldersAreCopiedLosesNoBlock)
{
    InMountNamespace([&] {
        CDataModule counting;
        ASSERT_EQ(counting.Initialize(U(File("counting"))), 0);
        OtherDiskDocument countingSide(counting, counting.GetTempFolder().utf8_string() + "/opening");
        long joined = -1;
        long before = 0;
        countingSide.then = [&] { joined = testsupport::t_allocations - before; };
        before = testsupport::t_allocations;
        const long total =
            testsupport::AllocationsOf([&] { EXPECT_EQ(LoadDataFile(counting, countingSide, U(other), true), 0); });
        ASSERT_GT(joined, 0);
        countingSide.Unmount();

        // Every allocation from the one before the blocks join the document to the end.
        int failed = 0;
        size_t blocks = data.m_block_list.size();
        for (long n = std::max(0L, joined - 50); n <= total + 2; ++n) {
            SCOPED_TRACE(n);
            OtherDiskDocument side(data, Temp() + "/opening");
            LogCapture log;
            const wxString name = U(other);
            bool hit = false;
            int result = -1;
            {
                FailingAllocation failing(n);
                result = LoadDataFile(data, side, name, true);
                hit = failing.Failed();
            }
            side.Unmount();
            failed += hit ? 1 : 0;
            ExpectEveryBlockWhole();
            // The file, or the document as it was.
            if (result == 0)
                EXPECT_EQ(data.m_block_list.size(), 3u) << log.All();
            else
                EXPECT_TRUE(data.m_block_list.size() == blocks || data.m_block_list.size() == 3u) << log.All();
            blocks = data.m_block_list.size();
            if (::testing::Test::HasFailure())
                break;
        }
        EXPECT_GT(failed, 10);
    });
}
