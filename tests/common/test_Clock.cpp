/*
 * Tests a simulated clock and the swap of the process clock. In manual mode a second thread sleeps
 * until the test moves time with Advance; in auto-advance mode a sleep moves time itself. The 10s
 * waits only bound a hang.
 */
#include "common/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

TEST(VirtualClock, ManualSleeperWakesOnlyWhenTimeReachesItsWakeUp)
{
    CVirtualClock clock;
    auto sleeper = std::async(std::launch::async, [&] { clock.SleepFor(10ms); return clock.Now(); });
    // The sleep counts from the time at which it starts, so time may move only once the other
    // thread is asleep.
    ASSERT_TRUE(clock.WaitForSleepers(1, 10s));
    clock.Advance(9ms);
    EXPECT_EQ(sleeper.wait_for(20ms), std::future_status::timeout);
    EXPECT_EQ(clock.GetSleeperCount(), 1);
    // 9ms + 5ms = 14ms passes the wake-up at 10ms in one step, so the sleeper reads 14ms.
    clock.Advance(5ms);
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    // The sleeper saw at least its wake-up time; the clock never went back.
    EXPECT_EQ(sleeper.get(), CClock::Duration(14ms));
    EXPECT_EQ(clock.GetSleeperCount(), 0);
}

TEST(VirtualClock, SleepUntilAPassedTimeReturnsAtOnce)
{
    CVirtualClock clock;
    clock.Advance(50ms);
    clock.SleepUntil(CClock::Duration(20ms));
    EXPECT_EQ(clock.Now(), CClock::Duration(50ms));
}

TEST(VirtualClock, AutoAdvanceSleepsMoveTimeAndReturnAtOnce)
{
    CVirtualClock clock(true);
    for (int i = 0; i < 999; ++i)
        clock.SleepMs(1);
    EXPECT_EQ(clock.Now(), CClock::Duration(999ms));
    clock.SleepFor(-5ms); // a negative sleep is none
    EXPECT_EQ(clock.Now(), CClock::Duration(999ms));
}

TEST(VirtualClock, SwitchingToAutoAdvanceReleasesSleepers)
{
    CVirtualClock clock;
    auto sleeper = std::async(std::launch::async, [&] { clock.SleepFor(1h); });
    ASSERT_TRUE(clock.WaitForSleepers(1, 10s));
    clock.SetAutoAdvance(true);
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(clock.Now(), CClock::Duration(1h));
}

TEST(Clock, ScopedClockReplacesAndRestoresTheProcessClock)
{
    CClock* real = &GetClock();
    {
        // Declared before the scoped object, the clock outlives it: the real clock is back before
        // this one is destroyed.
        CVirtualClock clock(true);
        CScopedClock scoped(clock);
        EXPECT_EQ(&GetClock(), &clock);
        GetClock().SleepMs(200);
        EXPECT_EQ(clock.Now(), CClock::Duration(200ms));
    }
    EXPECT_EQ(&GetClock(), real);
    const auto before = GetClock().Now();
    GetClock().SleepMs(1);
    EXPECT_GE(GetClock().Now() - before, CClock::Duration(1ms));
}
