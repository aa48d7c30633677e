// Memory that runs out while a data file is opened or saved: one allocation of the test's thread
// fails, at points spread over the whole operation. The operation ends with a message, the open
// document and the old file stay as they were, and no temporary file is left.
#include "DataFileFixture.h"
#include "DataModuleFixture.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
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

// The forms that answer a failure with nullptr (the standard library's temporary buffers) go the
// same way, so that what they allocate is given back where it came from.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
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
