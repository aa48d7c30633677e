// Moves a virtual clock on for the threads that sleep on it: once as many threads as `resting`
// says rest on it (one unless told), the time goes to the earliest wake-up time ahead. Asked for
// every thread that takes part (the recording thread and the unit's pacing thread while a
// recording polls, say), time passes only as the threads ask for it, never because the machine is
// slow or busy. It stands still while no thread sleeps and while the driver is held; HoldWhen
// holds it at the first moment all those threads rest with the condition true, so a test sees the
// program exactly there, however slow its own thread is. `finish` runs first when the driver ends
// (a test that failed half-way stops the recording there while its time still moves).
#pragma once

#include "common/Clock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

class ClockDriver
{
public:
    explicit ClockDriver(CVirtualClock& clock, std::function<int()> resting = nullptr,
                         std::function<void()> finish = nullptr)
        : m_resting(std::move(resting)), m_finish(std::move(finish)), m_thread([this, &clock] { Run(clock); })
    {
    }
    ~ClockDriver()
    {
        Release();
        if (m_finish)
            m_finish();
        m_stop = true;
        m_thread.join();
    }
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

    // While held the time stands still (a sleeping thread stays asleep).
    void Hold() { m_held = true; }
    // Lets the time go on, with no condition to hold it.
    void Release() { HoldWhen(nullptr); }
    bool IsHeld() const { return m_held.load(); }
    // Holds the time once `condition` holds while the threads rest (checked before each step) and
    // lets it go on until then.
    void HoldWhen(std::function<bool()> condition)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_hold_when = std::move(condition);
        }
        m_held = false;
    }

private:
    void Run(CVirtualClock& clock)
    {
        while (!m_stop.load()) {
            if (m_held.load()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if (!clock.WaitForRestingSleepers(m_resting ? m_resting() : 1, std::chrono::milliseconds(5)))
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_hold_when && m_hold_when()) {
                    m_hold_when = nullptr;
                    m_held = true;
                    continue;
                }
            }
            clock.AdvanceToNextWake();
        }
    }

    std::function<int()> m_resting;
    std::function<void()> m_finish;
    std::mutex m_mutex;
    std::function<bool()> m_hold_when;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::thread m_thread;
};

} // namespace testsupport
