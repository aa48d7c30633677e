// The scope window's sweep row (needs a display: Xvfb will do).
//   InitializeSweepGrid/5000: one rebuild of the row over 5,000 sweep names (flags, combo box,
//                             grid, scroll bar); goal within one 60 Hz frame (16 ms). Label
//                             widths are measured once per name, so the first rebuild is not
//                             timed.
//   UpdateSweepGrid/5000:     one re-lay of the row for its scroll position; goal within 16 ms.
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CSheet.h"
#include "windows/ui/CScopeWindow.h"

#include "support/BenchWindows.h"

namespace {

constexpr int SCOPE_SWEEPS = 5000;

struct ScopeBench
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    CScopeWindow* window = nullptr;

    ScopeBench()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("scope window"), wxPoint(0, 0), wxSize(1600, 1000));
        window = new CScopeWindow(frame, CScopeWindow::ID_WINDOW, wxDefaultPosition, wxDefaultSize, 0, &document);
        frame->Show();
        YieldUntil([&] { return window->IsShownOnScreen(); });
        wxArrayString* names = document.GetBlockNameVector();
        names->clear();
        for (int i = 0; i < SCOPE_SWEEPS; ++i)
            names->Add(wxString::Format(wxT("Sweep %d"), i + 1));
        document.SetCurrentSweepIndex(-1);
        window->InitializeSweepGrid();
        for (int k = 0; k < 20; ++k)
            wxTheApp->Yield(true);
    }
    ~ScopeBench() { frame->Destroy(); }
};

void BM_InitializeSweepGrid(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    ScopeBench b;
    for (auto _ : state) {
        b.document.SetCurrentSweepIndex(-1);
        b.window->InitializeSweepGrid();
    }
    state.counters["columns"] = b.window->GetSweepGrid()->GetNumberCols();
}
BENCHMARK(BM_InitializeSweepGrid)
    ->Name("InitializeSweepGrid/5000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

void BM_UpdateSweepGrid(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    ScopeBench b;
    for (auto _ : state)
        b.window->UpdateSweepGrid();
    state.counters["columns"] = b.window->GetSweepGrid()->GetNumberCols();
}
BENCHMARK(BM_UpdateSweepGrid)->Name("UpdateSweepGrid/5000")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace
