/*
 * Calls the draw function from a chain of one-shot ticks: each tick draws, then queues the call
 * that sets the next one. Flags record whether ticking is on, a rearm is queued or new data is
 * waiting.
 */
#include "mainwindow/DisplayTimer.h"

#include <algorithm>
#include <utility>

CDisplayTimer::CDisplayTimer(std::function<void()> draw) : m_draw(std::move(draw)) {}

CDisplayTimer::~CDisplayTimer()
{
    StopTicks();
}

void CDisplayTimer::StartTicks()
{
    if (m_ticking)
        return;
    m_ticking = true;
    m_last_tick = std::chrono::steady_clock::now();
    Rearm();
}

void CDisplayTimer::StopTicks()
{
    m_ticking = false;
    Stop();
}

void CDisplayTimer::Hurry()
{
    if (!m_ticking || m_hurry)
        return;
    m_hurry = true;
    // A tick already set comes sooner; one still to be set is set sooner.
    if (IsRunning()) {
        Stop();
        Rearm();
    }
}

void CDisplayTimer::Notify()
{
    if (!m_ticking)
        return;
    ++m_ticks;
    // Cleared before drawing, so that data arriving during the draw can hurry the next tick.
    m_hurry = false;
    m_last_tick = std::chrono::steady_clock::now();
    if (m_draw)
        m_draw();
    if (!m_ticking || m_rearm_queued)
        return;
    m_rearm_queued = true;
    m_queue.CallAfter([this] {
        m_rearm_queued = false;
        Rearm();
    });
}

void CDisplayTimer::Rearm()
{
    if (!m_ticking || IsRunning())
        return;
    const long gap = m_hurry ? kMinGapMs : kPeriodMs;
    const auto since = std::chrono::steady_clock::now() - m_last_tick;
    const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    // A hurried tick requested 8 ms after the last one waits 20 - 8 = 12 ms; an overdue one waits
    // 1 ms.
    StartOnce(static_cast<int>(std::clamp<long>(gap - elapsed, 1, gap)));
}
