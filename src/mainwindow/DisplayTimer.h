// The display timer of the live chart. While a recording runs, the chart is redrawn at every tick
// of this timer instead of at every data-acquired event: the redraw rate no longer follows the
// recording thread's polls (about twelve a second, some thirty-five for recordings of many values
// a second), and events that come faster than the chart can draw never pile up redraws.
//
// Ticks come every kPeriodMs (40 a second; the chart stays between 25 and 50 redraws a second
// while a redraw and the events around it take less than 40 ms). New data (Hurry) brings the next
// tick forward to kMinGapMs after the last one, so that fresh rows are drawn at once but never
// more than 50 times a second. After a tick the next one is only set once the toolkit has handled
// the events queued meanwhile (the data-acquired events among them), so a redraw that takes longer
// than the period slows the ticks down instead of keeping the event loop from ever reaching those
// events. There is never more than one tick, and so one redraw, waiting. Each tick calls the draw
// function once.
#pragma once

#include <chrono>
#include <functional>

#include <wx/event.h>
#include <wx/timer.h>

class CDisplayTimer : public wxTimer
{
public:
    static constexpr int kPeriodMs = 25;
    static constexpr int kMinGapMs = 20;

    explicit CDisplayTimer(std::function<void()> draw);
    ~CDisplayTimer() override;
    CDisplayTimer(const CDisplayTimer&) = delete;
    CDisplayTimer& operator=(const CDisplayTimer&) = delete;

    // Starts ticking (ticking already, nothing changes) or stops. The draw function may stop the
    // ticks itself.
    void StartTicks();
    void StopTicks();
    bool IsTicking() const { return m_ticking; }
    // New data came: the next tick comes kMinGapMs after the last one, or at once when that has
    // passed. Nothing while not ticking.
    void Hurry();
    // Ticks since the timer was made.
    long GetTicks() const { return m_ticks; }

    void Notify() override;

private:
    // Sets the next tick a period (kMinGapMs when hurried) after the last one, or at once when that
    // has passed.
    void Rearm();

    std::function<void()> m_draw;
    // Receives the call that sets the next tick, queued behind the events already waiting.
    wxEvtHandler m_queue;
    std::chrono::steady_clock::time_point m_last_tick;
    bool m_ticking = false;
    bool m_rearm_queued = false;
    bool m_hurry = false;
    long m_ticks = 0;
};
