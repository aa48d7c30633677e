// The recording panel's display refresh with everything shown: 16 channels at 1000 samples per
// second (a synthetic block of ten minutes), the voltmeter with 16 meters and the five online
// result bars, in a window 1600 pixels wide.
//   Refresh/Stored:  one DrawGraph over stored data (the display fill of 10 s included), without
//                    the chart's painting, which follows in the paint events
//   Refresh/Online:  the same while an acquisition runs (the online display needs no fill)
//   DisplayFill:     the document's display fill alone, to subtract from Refresh/Stored
// Goal: the refresh's own part (Refresh minus DisplayFill) under 2 ms, so that with the chart's
// drawing the whole refresh fits one 60 Hz frame. Needs a display (Xvfb with Mesa will do).
#include <cmath>

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include "app/CPtlDocument.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "model/CDisplayChannel.h"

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

struct Panel
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    CProMainWindow* panel = nullptr;

    Panel()
    {
        document.SetAcquisitionSettings(Settings(0), false, false);
        CDataModule& data = document.GetDataModule();
        data.m_block_list.emplace_back(0);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(Settings(POINTS));
        block.SetupDataChannels();
        int c = 0;
        for (CDataChannel* channel : block.GetRecordedChannelVectors()) {
            for (int k = 0; k < POINTS; ++k)
                channel->AppendToOfflineDisplayData(3.0 * std::sin(0.0001 * k + c) + 0.5 * std::sin(0.37 * k));
            ++c;
        }
        data.UpdateBlockList();

        frame = new wxFrame(nullptr, wxID_ANY, wxT("recording panel"), wxPoint(0, 0), wxSize(1600, 1000));
        panel = new CProMainWindow(frame, 11104, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, &document);
        frame->Show();
        for (int k = 0; k < 200 && !panel->IsShownOnScreen(); ++k) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        panel->OnFileChanged();
        panel->OnVoltmeterPanel(1);
        panel->OnShowPVLoopPanel(true, true);
        panel->OnShowBPPanel(true, true);
        panel->OnShowMetabolicPanel(true, true);
        panel->OnShowMetabolicMCPanel(true, true);
        panel->OnShowOSBPanel(true, true);
        document.m_display_start = 100.0;
        document.m_display_length = 10.0;
        Settle();
    }
    ~Panel() { frame->Destroy(); }

    void Settle()
    {
        for (int k = 0; k < 20; ++k)
            wxTheApp->Yield(true);
    }
};

void Refresh(benchmark::State& state, bool online)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Panel p;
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
    Panel p;
    for (auto _ : state)
        p.document.SetDisplayTime();
}
BENCHMARK(BM_DisplayFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
