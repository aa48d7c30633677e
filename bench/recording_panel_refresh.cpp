// The recording panel's display refresh with everything shown: 16 channels at 1000 samples per
// second, the voltmeter with 16 meters and the five online result bars, in a window 1600 pixels
// wide.
//   Refresh/Stored:  one DrawGraph over stored data (a synthetic block of ten minutes; the display
//                    fill of 10 s included), without the chart's painting, which follows in the
//                    paint events
//   Refresh/Online:  the same with the recording flag set over the stored block (the online
//                    display needs no fill)
//   DisplayFill:     the document's display fill alone, to subtract from Refresh/Stored
//   Refresh/Live:    a recording to disk from the playback-file device, started and stopped with
//                    the panel's Record button, its notifications passed to the panel as the
//                    main frame does. Each refresh the panel makes at idle time is timed: all of
//                    DrawGraph, in which the chart only marks its strips for the paint events that
//                    follow, so the time is the panel's own part. Reported as counters:
//                      refresh_p50_ms, refresh_p99_ms, refresh_max_ms   goal: p99 under 2 ms
//                      refreshes, events   refreshes timed and data-acquired events handled
//                    The run lasts 20 s; PLOTRELLA_LIVE_SECONDS=<s> makes it shorter or longer.
// Goal: the refresh's own part (Refresh minus DisplayFill) under 2 ms, so that with the chart's
// drawing the whole refresh fits one 60 Hz frame. Needs a display (Xvfb with Mesa will do).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/ui/AppEventRouting.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/FrameNotifications.h"
#include "model/CDisplayChannel.h"

#include "support/BenchPlayback.h"
#include "support/BenchSettings.h"
#include "support/BenchWindows.h"

namespace {

constexpr int CHANNELS = 16;
constexpr double SPEED = 1000.0;
constexpr int POINTS = 600 * 1000;

CAcquisitionSettings Settings(int points)
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(64, CChannelUnitsSettings());
    s.m_dac_units.assign(32, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    s.m_ch_displayed.reset();
    for (int c = 0; c < CHANNELS; ++c) {
        s.m_analog_ch_used.set(static_cast<size_t>(c));
        s.m_ch_displayed.set(static_cast<size_t>(c));
    }
    s.m_speed = SPEED;
    s.m_num_ch_points = points;
    s.m_start_datetime = wxDateTime(17, wxDateTime::Dec, 2026, 9, 0, 0);
    return s;
}

// The panel in a frame of its own over `document`, with the voltmeter and the five bars shown.
struct Panel
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    CProMainWindow* panel = nullptr;

    void Open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("recording panel"), wxPoint(0, 0), wxSize(1600, 1000));
        panel = new CProMainWindow(frame, 11104, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, &document);
        frame->Show();
        YieldUntil([&] { return panel->IsShownOnScreen(); });
        panel->OnFileChanged();
        panel->OnVoltmeterPanel(1);
        panel->OnShowPVLoopPanel(true, true);
        panel->OnShowBPPanel(true, true);
        panel->OnShowMetabolicPanel(true, true);
        panel->OnShowMetabolicMCPanel(true, true);
        panel->OnShowOSBPanel(true, true);
        Settle();
    }
    ~Panel()
    {
        if (frame)
            frame->Destroy();
        Settle();
    }

    void Settle()
    {
        for (int k = 0; k < 20; ++k)
            wxTheApp->Yield(true);
    }
};

// The panel over a stored block of ten minutes, showing 10 s from 100 s on.
struct StoredPanel : Panel
{
    StoredPanel()
    {
        document.SetAcquisitionSettings(Settings(0), false, false);
        bench::AddSyntheticBlock(document.GetDataModule(), Settings(POINTS));
        Open();
        document.m_display_start = 100.0;
        document.m_display_length = 10.0;
        Settle();
    }
};

void Refresh(benchmark::State& state, bool online)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    StoredPanel p;
    if (online)
        p.document.GetDataModule().m_record.store(RECORD_RUNNING);
    for (auto _ : state) {
        p.panel->UpdateGraph();
        p.panel->DrawGraph();
        state.PauseTiming();
        // The chart and the meters paint outside the measured part.
        p.Settle();
        state.ResumeTiming();
    }
    p.document.GetDataModule().m_record.store(0);
}

void BM_Refresh_Stored(benchmark::State& state) { Refresh(state, false); }
BENCHMARK(BM_Refresh_Stored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_Refresh_Online(benchmark::State& state) { Refresh(state, true); }
BENCHMARK(BM_Refresh_Online)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_DisplayFill(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    StoredPanel p;
    for (auto _ : state)
        p.document.SetDisplayTime();
}
BENCHMARK(BM_DisplayFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The main frame's part in a recording, as far as the panel sees it: each notification of the
// data module reaches the panel's entry point for it.
class PanelNotifications : public CFrameNotifications
{
public:
    explicit PanelNotifications(CProMainWindow& panel) : m_panel(panel) {}
    void OnRecordingStarted(bool recording) override { m_panel.OnRecordingStarted(recording); }
    void SetPreviewSaveDataMode(bool save) override { m_panel.SetPreviewSaveDataMode(save); }
    void OnRecordingStopped(bool thread_stopped) override { m_panel.OnRecordingStopped(thread_stopped); }
    void OnDataChanged() override { m_panel.UpdateGraph(); }
    void OnDataAcquired() override
    {
        ++m_events;
        m_panel.OnDataAcquired();
    }
    void OnAcqSettingsChanged() override { m_panel.OnAcqSettingsChanged(); }
    void OnAcquiredSweep() override {}
    void OnStimChangedBySeq() override {}
    void OnAddOnlinePVLoopDataToJournal(const CTvxResultRow&) override {}
    void OnAddOnlineBPDataToJournal(const CTvxResultRow&) override {}
    void OnAddOnlineMBDataToJournal(const CTvxResultRow&) override {}
    void OnAddOnlineMCDataToJournal(const CTvxResultRow&) override {}
    void OnAddOnlineOSBDataToJournal(const CTvxResultRow&) override {}
    void OnTestReportDataToJournal() override {}

    long m_events = 0;

private:
    CProMainWindow& m_panel;
};

// Hands every event the data module posts (on any thread) to the GUI thread's `gui` handler, where
// the application's routing takes them.
class QueueToGui : public CTvxEventSink
{
public:
    explicit QueueToGui(wxEvtHandler& gui) : m_gui(gui) {}
    void Post(wxEvtHandler*, const wxEvent& event) override { m_gui.QueueEvent(event.Clone()); }

private:
    wxEvtHandler& m_gui;
};

// Answers every modal dialog (the panel's error and warning prompts) at once with Cancel, so that
// a failed start ends the bench instead of waiting for a user.
class NoDialogs : public wxModalDialogHook
{
public:
    NoDialogs() { Register(); }
    ~NoDialogs() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void PressRecord(CProMainWindow& panel)
{
    wxCommandEvent event(wxEVT_BUTTON, CProMainWindow::ID_RECORD);
    event.SetEventObject(panel.GetRecordButton());
    panel.GetRecordButton()->GetEventHandler()->ProcessEvent(event);
}

void BM_Refresh_Live(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    const double seconds = bench::LiveSeconds(20.0);
    const bench::BenchFolder folder("plotrella_panel_live");
    const std::string archive = folder.File("panel.tvxply");
    bench::WritePlaybackArchive(archive, CHANNELS, static_cast<int>(SPEED));

    for (auto _ : state) {
        bench::PlaybackUi ui(archive);
        Panel p;
        CDataModule& dm = p.document.GetDataModule();
        if (dm.Initialize(wxString::FromUTF8(folder.File("user"))) != 0) {
            state.SkipWithError("data module not initialised");
            break;
        }
        p.document.SetUiServices(&ui);
        if (const std::string failed = bench::LoadPlaybackDevice(dm); !failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        CAcquisitionSettings s = *p.document.GetAcquisitionSettings();
        bench::SetContinuousRecording(s, CHANNELS, SPEED);
        s.m_ch_displayed.reset();
        for (int c = 0; c < CHANNELS; ++c)
            s.m_ch_displayed.set(static_cast<size_t>(c));
        p.document.SetAcquisitionSettings(s, false, false);
        p.Open();

        wxEvtHandler gui;
        PanelNotifications notifications(*p.panel);
        CAppEventRouting routing([&notifications] { return &notifications; }, &p.document, nullptr);
        routing.BindTo(&gui);
        QueueToGui sink(gui);
        CTvxEventSink* previous = SetTvxEventSink(&sink);
        wxTvxGraph::SetDataLock(&dm.GetModuleMutex());

        // The frame gets the idle event before the panel: the refresh the panel would make now is
        // made and timed here, while the recording runs.
        std::vector<double> refresh_ms;
        auto time_refresh = [&](wxIdleEvent& event) {
            const int recording_state = p.panel->GetRecordingState();
            if (p.panel->IsRedrawDue() && (recording_state == 1 || recording_state == 2)) {
                const long draws = p.panel->GetDrawCount();
                const auto start = std::chrono::steady_clock::now();
                p.panel->DrawGraph();
                const auto end = std::chrono::steady_clock::now();
                if (p.panel->GetDrawCount() > draws)
                    refresh_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
            event.Skip();
        };
        p.frame->Bind(wxEVT_IDLE, time_refresh);

        NoDialogs no_dialogs;
        PressRecord(*p.panel);
        RunLoop(10.0, [&] { return p.panel->GetRecordingState() == 2; });
        const bool started = p.panel->GetRecordingState() == 2;
        if (started) {
            RunLoop(seconds, [] { return false; });
            PressRecord(*p.panel);
            RunLoop(10.0, [&] { return p.panel->GetRecordingState() == 0; });
        }
        dm.Stop(true);
        p.frame->Unbind(wxEVT_IDLE, time_refresh);
        SetTvxEventSink(previous);
        routing.Unbind();
        wxTvxGraph::SetDataLock(nullptr);
        if (!started || no_dialogs.shown > 0) {
            state.SkipWithError("the recording did not start, or the panel showed a prompt");
            break;
        }

        state.counters["refreshes"] = static_cast<double>(refresh_ms.size());
        state.counters["events"] = static_cast<double>(notifications.m_events);
        state.counters["refresh_p50_ms"] = bench::Percentile(refresh_ms, 0.50);
        state.counters["refresh_p99_ms"] = bench::Percentile(refresh_ms, 0.99);
        state.counters["refresh_max_ms"] = bench::Percentile(refresh_ms, 1.0);
    }
}
BENCHMARK(BM_Refresh_Live)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
