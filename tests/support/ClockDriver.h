// Moves a virtual clock on for the threads that sleep on it: once as many threads as `resting`
// says rest on it (one unless told), the time goes to the earliest wake-up time ahead. Time passes
// only as the threads ask for it, never because the machine is slow or busy: asked for every
// thread that takes part (the recording thread and the unit's pacing thread while a recording
// polls, say), no thread's time moves while it works. It stands still while no thread sleeps and
// while the driver is held.
#pragma once

#include "common/Clock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

class ClockDriver
{
public:
    explicit ClockDriver(CVirtualClock& clock, std::function<int()> resting = nullptr)
        : m_resting(std::move(resting)), m_thread([this, &clock] {
              while (!m_stop.load()) {
                  if (m_held.load()) {
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                      continue;
                  }
                  clock.AdvanceToNextWake(m_resting ? m_resting() : 1, std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~ClockDriver()
    {
        m_stop = true;
        m_thread.join();
    }
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

    // While held the time stands still (a sleeping thread stays asleep).
    void Hold(bool held) { m_held = held; }

private:
    std::function<int()> m_resting;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::thread m_thread;
};

} // namespace testsupport
