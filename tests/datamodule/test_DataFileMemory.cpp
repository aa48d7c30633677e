// Memory that runs out while a data file is opened or saved, or while blocks are edited: one
// allocation of the test's thread fails, at points spread over the whole operation. The operation
// ends with a message, the open document, its blocks and the old files stay as they were, and no
// temporary file is left.
#include "BlockEditFixture.h"
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <functional>
#include <map>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace datafiletest;
using datamoduletest::LogCapture;

namespace {

// Allocations of this thread before the one that fails (negative: none fails), and how many this
// thread made.
thread_local long t_fail_after = -1;
thread_local long t_allocations = 0;

// Fails the `n`-th allocation of this thread from now on while it lives. What the toolkit
// allocated when an allocation failed inside it is not always given back (an archive entry handed
// to it, a text conversion): the leak checker does not count what is allocated meanwhile.
class FailingAllocation
{
public:
    explicit FailingAllocation(long n)
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        t_fail_after = n;
    }
    ~FailingAllocation()
    {
        t_fail_after = -1;
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    bool Failed() const { return t_fail_after < 0; }
};

// True when an allocation is asked for from inside the toolkit's libraries: a std::bad_alloc
// cannot leave them (some of their frames hand a buffer over in a destructor, others have no
// unwinding information), so memory that runs out there ends any program. The failing
// allocation is the next one the program asks for itself.
bool InsideTheToolkit()
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    for (int i = 1; i < count; ++i) {
        Dl_info info;
        if (::dladdr(frames[i], &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libwx_"))
            return true;
    }
    return false;
}

// backtrace() loads its unwinder on its first call: done before any allocation is made to fail.
const bool t_unwinder_loaded = [] {
    void* frame[1];
    return ::backtrace(frame, 1) >= 0;
}();

} // namespace

void* operator new(std::size_t size)
{
    ++t_allocations;
    if (t_fail_after == 0 && InsideTheToolkit())
        t_fail_after = 1;
    if (t_fail_after >= 0 && t_fail_after-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Points spread over `total` allocations: the first few, then every step.
std::vector<long> FailurePoints(long total)
{
    std::vector<long> points = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55};
    for (long n = 89; n < total; n += std::max(1L, total / 100))
        points.push_back(n);
    return points;
}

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
    }

    void ExpectDocumentAsBefore()
    {
        ASSERT_EQ(data.m_block_list.size(), 2u);
        const CBlock& first = data.m_block_list.front();
        EXPECT_EQ(first.GetNumPoints(), 3000);
        EXPECT_EQ(first.GetMarks().size(), 2u);
        EXPECT_EQ(first.GetRecordedChannelVectors().at(1)->GetSamples().at(2999), -0.5f * 2999);
        EXPECT_EQ(data.m_setting_info.GetAuthor(), wxT("Before"));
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
    long total = 0;
    {
        CDataModule counting;
        ASSERT_EQ(counting.Initialize(U(File("counting"))), 0);
        TestDocument countingSide(counting);
        const long before = t_allocations;
        ASSERT_EQ(LoadDataFile(counting, countingSide, U(other), true), 0);
        total = t_allocations - before;
    }
    ASSERT_GT(total, 5000);

    int failed = 0;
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
        if (!hit || result == 0) {
            // Past the open's reading: the allocation that failed came after the file was read, or
            // none failed.
            if (result == 0)
                break;
            continue;
        }
        ++failed;
        EXPECT_EQ(result, 16);
        EXPECT_NE(log.All().find("other.tvxdata: there is not enough memory to open it"), std::string::npos) << log.All();
        if (log.All().find("the document is empty") != std::string::npos)
            break;
        ExpectDocumentAsBefore();
    }
    EXPECT_GT(failed, 40);
    // The same file opens once the memory is there.
    ASSERT_EQ(LoadDataFile(data, document, U(other), true), 0);
    EXPECT_EQ(data.m_block_list.front().GetMarks().size(), 5000u);
}

TEST_F(DataFileMemoryTest, AnAllocationThatFailsEndsTheSaveWithTheOldFileKept)
{
    const std::string path = File("file.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const std::string saved = ReadAll(path);
    const long before = t_allocations;
    ASSERT_EQ(SaveDataFile(data, document, U(File("count.tvxdata")), false, true), 0);
    const long total = t_allocations - before;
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
            const long start = t_allocations;
            ASSERT_EQ(c.edit(*m), 0) << Messages(*m);
            total = t_allocations - start;
            after = StateOf(*m);
        }
        ASSERT_NE(before, after);
        int refused = 0;
        for (const long n : FailurePoints(total)) {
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
        EXPECT_GT(refused, 10);
    }
}
