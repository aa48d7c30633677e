// The main chart while recording: the playback-file device plays 16 channels at 10 000 samples per
// second, the live window holds its default 100 000 points, and 16 trace canvases 1920 pixels wide
// are redrawn as the recording window does (display_timer:1): at every tick of its display timer
// (CDisplayTimer) the canvases are marked changed and asked for a repaint, and the toolkit paints
// them; the data-acquired events only come and go. display_timer:0, the reference, redraws at
// every data-acquired event instead (as the window did before it had the timer).
//
// Reported (as counters of BM_Live):
//   redraws_per_s, events_per_s  complete redraws and data-acquired events a second
//                                (goal: at least 25 redraws a second, at most 50)
//   redraw_p50_ms, redraw_p99_ms, redraw_max_ms  time from the first strip's paint to the end of
//                                                the last one (glFinish)       goal: p99 <= 16 ms
//   events_waiting_max, events_waiting_p99   data-acquired events posted but not yet handled
//                        when one is handled                                   goal: a few
//   lag_p99_ms, lag_max_ms   how far the newest drawn sample lies behind the newest recorded one
//                            when a redraw is complete                             goal: <= 50 ms
//                            (a poll's rows that arrive while a redraw is under way count whole)
//   shown_p50_ms, shown_p99_ms   time from a poll's data-acquired event being posted to the end of
//                            the first redraw that shows its rows (data to screen)
//   redraws, events      how many complete redraws and data-acquired events the run saw
//   recording_cpu_pct    CPU time of the recording thread over the run's wall-clock time, in
//                        per cent of one core
// The run lasts 60 s; PLOTRELLA_LIVE_SECONDS=<s> in the environment makes it shorter (or longer).
// The canvases need a display: run with DISPLAY set (Xvfb with Mesa will do).
#include <GL/gl.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "acquisition/CDataModuleThread.h"
#include "common/Events.h"
#include "datamodule/CDataModule.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/DisplayTimer.h"
#include "model/CDisplayChannel.h"

#include "support/BenchPlayback.h"
#include "support/BenchWindows.h"

namespace {

constexpr int CHANNELS = 16;
constexpr int SPEED = 10000;
constexpr int WIDTH = 1920;
constexpr int STRIP_HEIGHT = 60;
constexpr double DISPLAY_SECONDS = 10.0; // 100 000 points at 10 000 samples per second

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time a running thread has used, in seconds (0 when it cannot be read).
double ThreadCpuSeconds(wxThread* thread)
{
    clockid_t clock = 0;
    timespec used{};
    if (!thread || pthread_getcpuclockid(static_cast<pthread_t>(thread->GetId()), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return 0.0;
    return static_cast<double>(used.tv_sec) + 1e-9 * static_cast<double>(used.tv_nsec);
}

struct LiveState;

// A trace canvas that reports its paints and the recorded count its last compile saw.
class LiveGraph : public wxTvxGraph
{
public:
    LiveGraph(wxWindow* parent, const wxPoint& pos, LiveState& state)
        : wxTvxGraph(parent, 12341, pos, wxSize(WIDTH, STRIP_HEIGHT)), m_state(state)
    {
    }
    void OnPaint(wxPaintEvent& event) override;
    void CreateGraphDisplayList() override;

    long m_compiled_count = 0;
    int m_paints = 0;

private:
    LiveState& m_state;
};

// Everything the event handler and the canvases share on the GUI thread.
struct LiveState
{
    CDataModule* dm = nullptr;
    std::vector<LiveGraph*> graphs;
    // The display timer that draws, or null when every data-acquired event draws.
    CDisplayTimer* timer = nullptr;
    std::atomic<int> posted{0};
    int handled = 0;
    int waiting_max = 0;
    std::vector<double> waiting;
    // The redraw under way: which strips have painted since the last event marked them.
    bool marked = false;
    std::vector<bool> painted;
    Clock::time_point first_paint;
    bool painting = false;
    std::vector<double> redraw_ms;
    std::vector<double> lag_ms;
    // Polls whose rows no complete redraw has shown yet: when each was posted and the recorded
    // count it brought (filled on the recording thread).
    std::mutex polls_mutex;
    std::deque<std::pair<Clock::time_point, long>> polls;
    std::vector<double> shown_ms;

    void PollPosted()
    {
        const long count = RecordedCount();
        std::lock_guard<std::mutex> lock(polls_mutex);
        polls.emplace_back(Clock::now(), count);
    }

    long RecordedCount()
    {
        std::lock_guard<std::mutex> lock(dm->GetModuleMutex());
        return dm->m_acquisition_settings.m_num_ch_points;
    }

    void OnDataAcquired()
    {
        ++handled;
        waiting_max = std::max(waiting_max, posted.load() - handled);
        waiting.push_back(posted.load() - handled);
        if (timer)
            timer->Hurry();
        else
            OnTick();
    }

    // A tick of the display timer: what the recording window's draw does for the chart.
    void OnTick()
    {
        for (LiveGraph* g : graphs) {
            g->UpdateOnlineData();
            g->Refresh(false);
        }
        marked = true;
        std::fill(painted.begin(), painted.end(), false);
    }

    void PaintStarted()
    {
        if (marked && !painting) {
            painting = true;
            first_paint = Clock::now();
        }
    }

    void PaintEnded(LiveGraph* graph)
    {
        const auto it = std::find(graphs.begin(), graphs.end(), graph);
        if (it == graphs.end() || !marked)
            return;
        painted[static_cast<size_t>(it - graphs.begin())] = true;
        if (std::find(painted.begin(), painted.end(), false) != painted.end())
            return;
        glFinish();
        redraw_ms.push_back(Ms(Clock::now() - first_paint));
        long drawn = graphs.front()->m_compiled_count;
        for (LiveGraph* g : graphs)
            drawn = std::min(drawn, g->m_compiled_count);
        lag_ms.push_back(1000.0 * static_cast<double>(RecordedCount() - drawn) / SPEED);
        {
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(polls_mutex);
            while (!polls.empty() && polls.front().second <= drawn) {
                shown_ms.push_back(Ms(now - polls.front().first));
                polls.pop_front();
            }
        }
        marked = false;
        painting = false;
    }
};

void LiveGraph::OnPaint(wxPaintEvent& event)
{
    ++m_paints;
    m_state.PaintStarted();
    wxTvxGraph::OnPaint(event);
    m_state.PaintEnded(this);
}

void LiveGraph::CreateGraphDisplayList()
{
    // Read before the compile takes the lock itself: the samples drawn are at least this new.
    m_compiled_count = m_state.RecordedCount();
    wxTvxGraph::CreateGraphDisplayList();
}

// Counts the data-acquired events as the recording thread posts them and hands them to the GUI
// thread; every other event is dropped.
class LiveSink : public CTvxEventSink
{
public:
    LiveSink(LiveState& state, wxEvtHandler& gui) : m_state(state), m_gui(gui) {}
    void Post(wxEvtHandler*, const wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_TVX_ON_DATA_ACQUIRED)
            return;
        ++m_state.posted;
        m_state.PollPosted();
        m_gui.QueueEvent(event.Clone());
    }

private:
    LiveState& m_state;
    wxEvtHandler& m_gui;
};

void BM_Live(benchmark::State& bench)
{
    if (!StartBenchWindows()) {
        bench.SkipWithError("no display");
        return;
    }
    const double seconds = bench::LiveSeconds(60.0);

    const bench::BenchFolder folder("plotrella_live");
    const std::string archive = folder.File("live.tvxply");
    bench::WritePlaybackArchive(archive, CHANNELS, SPEED);

    for (auto _ : bench) {
        bench::PlaybackUi ui(archive);
        CDataModule dm;
        if (dm.Initialize(wxString::FromUTF8(folder.File("user"))) != 0) {
            bench.SkipWithError("data module not initialised");
            break;
        }
        dm.SetUiServices(&ui);
        if (const std::string failed = bench::LoadPlaybackDevice(dm); !failed.empty()) {
            bench.SkipWithError(failed.c_str());
            break;
        }
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        bench::SetContinuousRecording(s, CHANNELS, SPEED);
        dm.m_display_settings.m_max_online_points = CDisplaySettings::DEFAULT_DISPLAY_POINTS;
        dm.OnAcquisitionSettingsChanged(false);
        if (dm.m_display_channels.size() < static_cast<size_t>(CHANNELS)) {
            bench.SkipWithError("fewer display channels than inputs");
            break;
        }

        LiveState state;
        state.dm = &dm;
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("live"), wxPoint(0, 0),
                                  wxSize(WIDTH + 20, CHANNELS * STRIP_HEIGHT + 40));
        auto* panel = new wxPanel(frame);
        for (int c = 0; c < CHANNELS; ++c)
            state.graphs.push_back(new LiveGraph(panel, wxPoint(0, c * STRIP_HEIGHT), state));
        state.painted.assign(CHANNELS, false);
        frame->Show();
        YieldUntil([&] { return state.graphs.back()->IsShownOnScreen(); });
        wxTvxGraph::SetDataLock(&dm.GetModuleMutex());
        for (int c = 0; c < CHANNELS; ++c) {
            LiveGraph* g = state.graphs[static_cast<size_t>(c)];
            g->SetDsplChannel(&dm.m_display_channels[static_cast<size_t>(c)]);
            g->SetNumCursors(0, true, true, 1);
        }

        // The recording window has long been shown when a recording starts: its canvases have
        // set up GL and their fonts. Their first paints are not part of the measurement.
        const auto all_painted = [&] {
            return std::all_of(state.graphs.begin(), state.graphs.end(), [](const LiveGraph* g) { return g->m_paints > 0; });
        };
        YieldUntil(all_painted, 500);

        wxEvtHandler gui;
        gui.Bind(wxEVT_TVX_ON_DATA_ACQUIRED, [&state](wxCommandEvent&) { state.OnDataAcquired(); });
        LiveSink sink(state, gui);
        CTvxEventSink* previous = SetTvxEventSink(&sink);

        CDisplayTimer timer([&state] { state.OnTick(); });
        const bool use_timer = bench.range(0) != 0;
        if (use_timer)
            state.timer = &timer;
        double display_time = DISPLAY_SECONDS;
        const int started = dm.Start(0x1, display_time);
        const auto run_start = Clock::now();
        double run_seconds = 0.0;
        double recording_cpu = 0.0;
        if (started == 0) {
            const double cpu_start = ThreadCpuSeconds(dm.m_thread);
            if (use_timer)
                timer.StartTicks();
            RunLoop(seconds, [] { return false; });
            timer.StopTicks();
            recording_cpu = ThreadCpuSeconds(dm.m_thread) - cpu_start;
            run_seconds = std::chrono::duration<double>(Clock::now() - run_start).count();
            dm.Stop(true);
        }
        SetTvxEventSink(previous);
        wxTvxGraph::SetDataLock(nullptr);
        for (LiveGraph* g : state.graphs)
            g->SetDsplChannel(nullptr);
        frame->Destroy();
        wxTheApp->Yield(true);
        if (started != 0) {
            bench.SkipWithError("the recording did not start");
            break;
        }

        bench.counters["redraws_per_s"] = static_cast<double>(state.redraw_ms.size()) / std::max(run_seconds, 1e-9);
        bench.counters["events_per_s"] = static_cast<double>(state.handled) / std::max(run_seconds, 1e-9);
        bench.counters["redraws"] = static_cast<double>(state.redraw_ms.size());
        bench.counters["events"] = static_cast<double>(state.handled);
        bench.counters["redraw_p50_ms"] = bench::Percentile(state.redraw_ms, 0.50);
        bench.counters["redraw_p99_ms"] = bench::Percentile(state.redraw_ms, 0.99);
        bench.counters["redraw_max_ms"] = bench::Percentile(state.redraw_ms, 1.0);
        bench.counters["events_waiting_max"] = state.waiting_max;
        bench.counters["events_waiting_p99"] = bench::Percentile(state.waiting, 0.99);
        bench.counters["lag_p99_ms"] = bench::Percentile(state.lag_ms, 0.99);
        bench.counters["lag_max_ms"] = bench::Percentile(state.lag_ms, 1.0);
        bench.counters["shown_p50_ms"] = bench::Percentile(state.shown_ms, 0.50);
        bench.counters["shown_p99_ms"] = bench::Percentile(state.shown_ms, 0.99);
        bench.counters["recording_cpu_pct"] = 100.0 * recording_cpu / std::max(run_seconds, 1e-9);
    }
}
BENCHMARK(BM_Live)->ArgName("display_timer")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
