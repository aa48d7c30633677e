// The one clock-and-sleep interface of the program.
//
// Everything that waits or measures time (the USB reader thread, the recording engine, the device
// drivers, the document) asks the process clock for the time and sleeps through it, so that tests
// can run those waits on virtual time. `CRealClock` is the steady system clock; `CVirtualClock`
// holds a time that only moves when a test advances it or, in auto-advance mode, when a thread
// sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

class CClock
{
public:
    // Time since an arbitrary start, in nanoseconds; never goes backwards.
    using Duration = std::chrono::nanoseconds;

    virtual ~CClock() = default;
    virtual Duration Now() const = 0;
    virtual void SleepFor(Duration duration) = 0;
    // Sleeps until `Now()` has reached `when` (a time taken from `Now()`).
    virtual void SleepUntil(Duration when) = 0;
    // The time of day on this clock: what a recording writes as the start of a block or sweep, so
    // that times of day and the intervals of `Now()` agree. The system's time of day unless the
    // clock keeps its own.
    virtual std::chrono::system_clock::time_point WallNow() const;

    void SleepMs(long milliseconds) { SleepFor(std::chrono::milliseconds(milliseconds)); }
};

// The system's steady clock and real sleeps.
class CRealClock : public CClock
{
public:
    Duration Now() const override;
    void SleepFor(Duration duration) override;
    void SleepUntil(Duration when) override;
};

// A clock for tests. In manual mode (the default) a sleeping thread waits until another thread has
// advanced the time past its wake-up time; in auto-advance mode a sleep moves the time forward by
// its duration and returns at once. Its time of day starts at the system's time of day when it
// is made and moves with its time. Safe to use from several threads.
class CVirtualClock : public CClock
{
public:
    explicit CVirtualClock(bool auto_advance = false);

    Duration Now() const override;
    void SleepFor(Duration duration) override;
    void SleepUntil(Duration when) override;
    std::chrono::system_clock::time_point WallNow() const override;

    // Moves the time forward and wakes the sleepers whose time has come.
    void Advance(Duration duration);
    void AdvanceMs(long milliseconds) { Advance(std::chrono::milliseconds(milliseconds)); }
    // Switching to auto-advance releases every sleeper at once (each moves the time to its own
    // wake-up time if that is later).
    void SetAutoAdvance(bool auto_advance);
    bool IsAutoAdvance() const;
    // Threads sleeping right now; lets a test wait until a worker thread has come to rest.
    int GetSleeperCount() const;
    // Waits (in real time, at most `real_timeout`) until at least `count` threads sleep.
    bool WaitForSleepers(int count, std::chrono::milliseconds real_timeout) const;
    // The same, counting only the threads whose wake-up time is still ahead: a thread that the
    // last advance released counts no more, even before it has woken. A test that advances the
    // time step by step after this wait knows that those threads have done their work.
    bool WaitForRestingSleepers(int count, std::chrono::milliseconds real_timeout) const;
    // Moves the time to the earliest wake-up time ahead and wakes whoever sleeps until then; false
    // when no thread sleeps with its wake-up time ahead. After WaitForRestingSleepers, time passes
    // only as the threads ask for it, whatever their speed.
    bool AdvanceToNextWake();

private:
    void SleepLocked(std::unique_lock<std::mutex>& lock, Duration wake);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Duration m_now{0};
    const std::chrono::system_clock::time_point m_wall_start;
    bool m_auto_advance;
    int m_sleepers = 0;
    // The wake-up times of the sleeping threads.
    std::multiset<Duration> m_wakes;
};

// The process clock: the real clock unless a test has put another in its place.
CClock& GetClock();
// Makes `clock` the process clock (null restores the real clock); returns the previous one.
// Swap clocks only while no thread is sleeping on the old one.
CClock* SetClock(CClock* clock);

// Puts a clock in place for the lifetime of the object.
class CScopedClock
{
public:
    explicit CScopedClock(CClock& clock) : m_previous(SetClock(&clock)) {}
    ~CScopedClock() { SetClock(m_previous); }
    CScopedClock(const CScopedClock&) = delete;
    CScopedClock& operator=(const CScopedClock&) = delete;

private:
    CClock* m_previous;
};
