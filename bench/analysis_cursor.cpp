// The analysis window's cursor move in the tiled mode (needs a display: Xvfb will do).
//   AnalysisCursorMove/16: one cursor step with 16 strips, 10 function columns and 100,000 display
//                          points per channel: the document's value texts for every strip and
//                          the labels whose text changed. Goal within one 60 Hz frame (16 ms).
//   AnalysisCursorSame/16: the same values again (no label changes): the cost of the texts alone.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include "app/CPtlDocument.h"
#include "model/CDisplayChannel.h"
#include "windows/ui/CAWinChartPanel.h"
#include "windows/ui/CAnalysisWindow.h"

#include "support/BenchSettings.h"
#include "support/BenchWindows.h"

namespace {

constexpr int STRIPS = 16;
constexpr int COLUMNS = 10;
constexpr int POINTS = 100000;

struct Window
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    CAnalysisWindow* window = nullptr;

    Window()
    {
        document.Initialize();
        CAcquisitionSettings s = bench::AnalogSettings(STRIPS, 1000.0, POINTS);
        document.SetAcquisitionSettings(s, false, false);
        bench::AddSyntheticBlock(document.m_data_module, s);
        double start = 0.0, length = 0.0;
        document.m_data_module.OnDisplayAllData(start, length, POINTS, POINTS);
        document.UpdateCurrentView();
        document.m_display_start = start;
        document.m_display_length = length;
        document.SetDisplayTime();
        // Value1, Value2, T2-T1, Max, Min, Mean, Max-Min, RMS, StdDev, Area.
        for (int id : {20083, 20084, 20088, 20089, 20090, 20091, 20092, 20095, 20096, 20284})
            document.AddReplaceAwinFn(id, -1);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("analysis"), wxPoint(0, 0), wxSize(1600, 1000));
        window = new CAnalysisWindow(frame, CAnalysisWindow::ID_WINDOW, wxDefaultPosition, wxDefaultSize, 0,
                                     &document);
        frame->Show();
        YieldUntil([&] { return window->IsShownOnScreen(); });
        window->ActivateWindow();
        window->DrawGraph();
        for (int k = 0; k < 20; ++k)
            wxTheApp->Yield(true);
    }
    ~Window() { frame->Destroy(); }
};

void BM_AnalysisCursorMove(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Window w;
    long c2 = POINTS / 2;
    for (auto _ : state) {
        state.PauseTiming();
        c2 = c2 >= POINTS - 2 ? POINTS / 2 : c2 + 1;
        CDisplayChannel::SetBothCursorsPointIndex(POINTS / 4, c2, false);
        state.ResumeTiming();
        w.window->CursorsChanged();
    }
    state.counters["strips"] = w.window->GetChartPanel()->GetStripCount();
}
BENCHMARK(BM_AnalysisCursorMove)->Name("AnalysisCursorMove/16")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_AnalysisCursorSame(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Window w;
    CDisplayChannel::SetBothCursorsPointIndex(POINTS / 4, POINTS / 2, false);
    w.window->CursorsChanged();
    for (auto _ : state)
        w.window->CursorsChanged();
}
BENCHMARK(BM_AnalysisCursorSame)->Name("AnalysisCursorSame/16")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
