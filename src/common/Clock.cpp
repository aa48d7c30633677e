/*
 * Supplies the time and the sleeps that callers get through GetClock: real ones by default,
 * virtual ones once SetClock has put a CVirtualClock in place. On the virtual clock both sleep
 * calls end in SleepLocked, which enters the wake-up time in m_wakes and waits on m_changed.
 * Sleepers and threads waiting for sleepers share that condition variable under m_mutex, so a
 * change to the time, the mode or the set of sleepers notifies all of them.
 */
#include "common/Clock.h"

#include <atomic>
#include <iterator>
#include <thread>

CClock::Duration CRealClock::Now() const
{
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void CRealClock::SleepFor(Duration duration)
{
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

void CRealClock::SleepUntil(Duration when)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

std::chrono::system_clock::time_point CClock::WallNow() const
{
    return std::chrono::system_clock::now();
}

CVirtualClock::CVirtualClock(bool auto_advance)
    : m_wall_start(std::chrono::system_clock::now()), m_auto_advance(auto_advance)
{
}

std::chrono::system_clock::time_point CVirtualClock::WallNow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wall_start + std::chrono::duration_cast<std::chrono::system_clock::duration>(m_now);
}

CClock::Duration CVirtualClock::Now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void CVirtualClock::SleepFor(Duration duration)
{
    if (duration.count() < 0)
        duration = Duration{0};
    std::unique_lock<std::mutex> lock(m_mutex);
    SleepLocked(lock, m_now + duration);
}

void CVirtualClock::SleepUntil(Duration when)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    SleepLocked(lock, when);
}

void CVirtualClock::SleepLocked(std::unique_lock<std::mutex>& lock, Duration wake)
{
    // The sleeper is entered before it waits, and the notice lets WaitForSleepers count it. The
    // lock is held until the wait releases it, so no Advance can slip in between.
    ++m_sleepers;
    const auto at = m_wakes.insert(wake);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_auto_advance || m_now >= wake; });
    // Only auto-advance lets a sleeper through early. The test keeps the time from going back when
    // another thread has already moved it past this wake-up time.
    if (m_now < wake)
        m_now = wake;
    // Erasing by iterator takes out this thread's entry alone; other threads may sleep until the
    // same time.
    m_wakes.erase(at);
    --m_sleepers;
    m_changed.notify_all();
}

void CVirtualClock::Advance(Duration duration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (duration.count() > 0)
        m_now += duration;
    m_changed.notify_all();
}

void CVirtualClock::SetAutoAdvance(bool auto_advance)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_auto_advance = auto_advance;
    m_changed.notify_all();
}

bool CVirtualClock::IsAutoAdvance() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_auto_advance;
}

int CVirtualClock::GetSleeperCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sleepers;
}

bool CVirtualClock::WaitForSleepers(int count, std::chrono::milliseconds real_timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, real_timeout, [&] { return m_sleepers >= count; });
}

bool CVirtualClock::WaitForRestingSleepers(int count, std::chrono::milliseconds real_timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, real_timeout, [&] {
        // With the time at 10 and wake-up times 10, 15 and 15, two sleepers count. In auto-advance
        // mode the condition never holds, so the call runs into its timeout.
        return !m_auto_advance && std::distance(m_wakes.upper_bound(m_now), m_wakes.end()) >= count;
    });
}

bool CVirtualClock::AdvanceToNextWake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Strictly later, because a released thread's entry stays in the set until that thread runs
    // again; taking it would leave the time where it is.
    const auto next = m_wakes.upper_bound(m_now);
    if (next == m_wakes.end())
        return false;
    m_now = *next;
    m_changed.notify_all();
    return true;
}

namespace {

CRealClock& RealClock()
{
    // Built at first use, so GetClock also works while other global objects are being initialised.
    static CRealClock clock;
    return clock;
}

std::atomic<CClock*> g_clock{nullptr};

} // namespace

CClock& GetClock()
{
    CClock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : RealClock();
}

CClock* SetClock(CClock* clock)
{
    // Null is turned into the real clock's address, so the result can always be handed back to
    // SetClock.
    CClock* previous = g_clock.exchange(clock, std::memory_order_acq_rel);
    return previous ? previous : &RealClock();
}
