// The XY and spectrum windows' cursor moves (need a display: Xvfb will do).
//   XYCursorMove: one time-cursor step in the XY window with 100,000 display points and 10
//                 function columns: the three strips' value rows, the XY measurements, the
//                 marker search and the marker table. Goal within one 60 Hz frame (16 ms).
//   FFTCursorMove: one frequency-cursor step over the largest spectrum the window shows (the
//                  display holds at most 100,000 points: 50,000 bins at 1 kHz and 0.01 Hz): the
//                  spectrum measurements. Goal within one 60 Hz frame. The spectrum itself is
//                  recomputed only when a time-cursor drag ends; its cost is the display model's
//                  CalculateFFT (bench_fft).
#include <benchmark/benchmark.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CTvxFFTGraph.h"
#include "model/CDisplayChannel.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CXYWindow.h"
#include "windows/ui/CXYwinChart.h"

#include "support/BenchSettings.h"
#include "support/BenchWindows.h"

namespace {

// A document of `channels` synthetic channels at `speed` with `points` display points, and a
// frame holding a window of type W over it.
template <typename W> struct Shown
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    W* window = nullptr;

    Shown(int channels, double speed, int points, int cursor2)
    {
        document.Initialize();
        CAcquisitionSettings s = bench::AnalogSettings(channels, speed, points);
        document.SetAcquisitionSettings(s, false, false);
        bench::AddSyntheticBlock(document.m_data_module, s);
        double start = 0.0, length = 0.0;
        document.m_data_module.OnDisplayAllData(start, length, points, points);
        document.UpdateCurrentView();
        document.m_display_start = start;
        document.m_display_length = length;
        document.SetDisplayTime();
        CDisplayChannel::m_num_cursors = 2;
        CDisplayChannel::SetBothCursorsPointIndex(0, cursor2, false);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("bench"), wxPoint(0, 0), wxSize(1200, 900));
        window = new W(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, &document);
        frame->Show();
        YieldUntil([&] { return window->IsShownOnScreen(); });
    }
    ~Shown() { frame->Destroy(); }
    void Settle()
    {
        window->ActivateWindow();
        window->DrawGraph();
        for (int k = 0; k < 20; ++k)
            wxTheApp->Yield(true);
    }
};

constexpr int XY_POINTS = 100000;

void BM_XYCursorMove(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Shown<CXYWindow> w(3, 1000.0, XY_POINTS, XY_POINTS - 1);
    // Value1, Value2, T2-T1, Max, Min, Mean, Max-Min, RMS, StdDev, Area; then Length and Area Loop.
    for (int id : {20083, 20084, 20088, 20089, 20090, 20091, 20092, 20095, 20096, 20284})
        w.document.AddReplaceAwinFn(id, -1);
    for (int id : {20787 + 14, 20988 + 3})
        w.document.AddReplaceXYwinFn(id, -1);
    w.Settle();
    // The third channel marks.
    std::map<int, wxString> titles;
    w.document.GetChTitlesMap(titles);
    w.window->GetMarkerStrip()->m_channel_id = std::prev(titles.end())->first;
    wxCommandEvent chosen(wxEVT_COMBOBOX, CXYwinChart::ID_CHANNEL_COMBO);
    w.window->GetEventHandler()->ProcessEvent(chosen);
    long c2 = XY_POINTS / 2;
    for (auto _ : state) {
        state.PauseTiming();
        c2 = c2 >= XY_POINTS - 2 ? XY_POINTS / 2 : c2 + 1;
        CDisplayChannel::SetBothCursorsPointIndex(XY_POINTS / 4, c2, false);
        state.ResumeTiming();
        w.window->GetMarkerStrip()->CalcMarkerPositions();
        w.window->CursorsChanged();
    }
    state.counters["markers"] = static_cast<double>(w.window->GetMarkers().size());
}
BENCHMARK(BM_XYCursorMove)->Name("XYCursorMove")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_FFTCursorMove(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    // The display holds at most 100,000 points: at 1 kHz and 0.01 Hz one segment spans them all,
    // the largest spectrum the window can show (50,000 bins). Without snapping the cursors may
    // enclose one point fewer than the segment.
    Shown<CFFTWindow> w(1, 1000.0, XY_POINTS, XY_POINTS - 1);
    auto* snap = static_cast<wxCheckBox*>(w.window->FindWindow(CFFTWindow::ID_SNAP));
    snap->SetValue(false);
    // Every spectrum function of the "General" family and "Power between Cursors".
    for (int k = 0; k < 14; ++k)
        w.document.AddReplaceFFTwinFn(21491 + k, -1);
    w.document.AddReplaceFFTwinFn(21692, -1);
    w.Settle();
    auto* resolution = static_cast<wxComboBox*>(w.window->FindWindow(CFFTWindow::ID_RESOLUTION));
    resolution->SetSelection(3);
    wxCommandEvent chosen(wxEVT_COMBOBOX, CFFTWindow::ID_RESOLUTION);
    w.window->GetEventHandler()->ProcessEvent(chosen);
    const long bins = static_cast<long>(w.window->GetSpectrum().size());
    if (bins < 2) {
        state.SkipWithError("no spectrum");
        return;
    }
    long b2 = bins / 2;
    for (auto _ : state) {
        state.PauseTiming();
        b2 = b2 >= bins - 2 ? bins / 2 : b2 + 1;
        w.window->GetGraph()->SetCursorPosition(bins / 8, b2);
        state.ResumeTiming();
        w.window->FFTgraphCursorsChanged();
    }
    state.counters["bins"] = static_cast<double>(bins);
}
BENCHMARK(BM_FFTCursorMove)->Name("FFTCursorMove")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
