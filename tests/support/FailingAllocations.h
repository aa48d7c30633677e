// Memory that runs out, for the tests: one allocation fails with std::bad_alloc, the n-th from now
// of the test's thread (FailingAllocation) or of another thread (FailingAllocationOn, for the
// recording thread), or every large one of the test's thread (ExhaustedMemory). Include this
// header in exactly one source file of a test program: it replaces the program's operator new and
// delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

// Allocations of this thread before the one that fails (negative: none fails), and how many this
// thread made.
inline thread_local long t_fail_after = -1;
inline thread_local long t_allocations = 0;
// After that failure: the allocations before a second one fails (negative: none), and how many
// failed.
inline thread_local long t_fail_again_after = -1;
inline thread_local int t_failures = 0;

// Allocations of this thread of at least this many bytes fail (0: none).
inline thread_local std::size_t t_fail_from_size = 0;

// The same for one other thread.
inline std::atomic<std::thread::id> g_failing_thread{};
inline std::atomic<long> g_thread_fail_after{-1};

// Fails the `n`-th allocation of this thread from now on while it lives, and when `then` is not
// negative, the `then`-th after that one as well (memory that runs out twice). What the toolkit
// allocated when an allocation failed inside it is not always given back (an archive entry handed
// to it, a text conversion): the leak checker does not count what is allocated meanwhile.
class FailingAllocation
{
public:
    explicit FailingAllocation(long n, long then = -1)
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        t_failures = 0;
        t_fail_again_after = then;
        t_fail_after = n;
    }
    ~FailingAllocation()
    {
        t_fail_after = -1;
        t_fail_again_after = -1;
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    bool Failed() const { return t_failures > 0; }
    int Failures() const { return t_failures; }
};

// Fails the `n`-th allocation from now on of the thread `thread` while it lives.
class FailingAllocationOn
{
public:
    FailingAllocationOn(std::thread::id thread, long n)
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        g_failing_thread = thread;
        g_thread_fail_after = n;
    }
    ~FailingAllocationOn()
    {
        g_thread_fail_after = -1;
        g_failing_thread = std::thread::id();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    FailingAllocationOn(const FailingAllocationOn&) = delete;
    FailingAllocationOn& operator=(const FailingAllocationOn&) = delete;
    bool Failed() const { return g_thread_fail_after.load() < 0; }
};

// Memory nearly exhausted while it lives: every allocation of this thread of `bytes` or more fails
// (the small ones a message box needs still succeed).
class ExhaustedMemory
{
public:
    explicit ExhaustedMemory(std::size_t bytes) { t_fail_from_size = bytes; }
    ~ExhaustedMemory() { t_fail_from_size = 0; }
    ExhaustedMemory(const ExhaustedMemory&) = delete;
    ExhaustedMemory& operator=(const ExhaustedMemory&) = delete;
};

// True when an allocation is asked for from inside the toolkit's or the standard library's shared
// libraries, or from the program's code that they called: a std::bad_alloc cannot leave them (some of their frames hand a
// buffer over in a destructor, others have no unwinding information), so memory that runs out
// there ends any program. The failing allocation is the next one the program asks for itself.
// The toolkit's frames below the program's last one (a thread's start) are not in the way.
inline bool InsideTheToolkit()
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    Dl_info own;
    if (::dladdr(reinterpret_cast<void*>(&InsideTheToolkit), &own) == 0)
        own.dli_fname = nullptr;
    bool toolkit[64] = {};
    int deepest = -1;
    for (int i = 1; i < count; ++i) {
        Dl_info info;
        if (::dladdr(frames[i], &info) == 0 || !info.dli_fname)
            continue;
        // The standard library's own frames too: some are noexcept (a directory iterator made
        // with an error code), so a std::bad_alloc from them ends the program as well.
        toolkit[i] = std::strstr(info.dli_fname, "libwx_") != nullptr || std::strstr(info.dli_fname, "libstdc++") != nullptr;
        if (own.dli_fname && std::strcmp(info.dli_fname, own.dli_fname) == 0)
            deepest = i;
    }
    for (int i = 1; i < deepest; ++i)
        if (toolkit[i])
            return true;
    return false;
}

// backtrace() loads its unwinder on its first call: done before any allocation is made to fail.
inline const bool t_unwinder_loaded = [] {
    void* frame[1];
    return ::backtrace(frame, 1) >= 0;
}();

// Whether this allocation is the one to fail.
inline bool AllocationFails(std::size_t size)
{
    ++t_allocations;
    if (t_fail_from_size != 0 && size >= t_fail_from_size)
        return true;
    if (t_fail_after >= 0) {
        if (t_fail_after == 0 && InsideTheToolkit())
            t_fail_after = 1;
        if (t_fail_after-- != 0)
            return false;
        ++t_failures;
        t_fail_after = t_fail_again_after;
        t_fail_again_after = -1;
        return true;
    }
    if (g_thread_fail_after.load(std::memory_order_relaxed) < 0 ||
        g_failing_thread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return false;
    long left = g_thread_fail_after.load();
    if (left == 0 && InsideTheToolkit())
        return false;
    while (left >= 0 && !g_thread_fail_after.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

// The allocations this thread makes in `work`.
template <class Work>
long AllocationsOf(Work&& work)
{
    const long before = t_allocations;
    work();
    return t_allocations - before;
}

// Points spread over `total` allocations: the first few, then `steps` more at equal distances.
inline std::vector<long> FailurePoints(long total, long steps = 100)
{
    std::vector<long> points = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55};
    for (long n = 89; n < total; n += std::max(1L, total / steps))
        points.push_back(n);
    return points;
}

} // namespace testsupport

// The replaced operators allocate with malloc and give back with free, as a pair: the compiler,
// seeing a sized delete inlined into code that called new, takes the free for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (testsupport::AllocationFails(size))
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

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
