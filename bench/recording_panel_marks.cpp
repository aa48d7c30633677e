// The recording panel's marks strip and sweep list (needs a display: Xvfb will do).
//   MarkLabels/64:     DisplayMarks over 64 strip marks whose labels exist and have not changed
//                      (the refresh's share of the marks strip); goal well within the refresh's
//                      2 ms
//   MarkLabelsMoved/64: the same when every label moves (the display scrolled)
//   SweepGrid/5000:    one rebuild of the sweep list over 5,000 sweep names while a multiple-sweep
//                      acquisition runs (each new sweep rebuilds it); goal within 16 ms. Label
//                      widths are measured once per name, so the first rebuild is not timed.
#include <list>

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "model/CMark.h"

#include "support/BenchWindows.h"

namespace {

constexpr int STRIP_MARKS = 64;
constexpr int SWEEPS = 5000;

struct Panel
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    CProMainWindow* panel = nullptr;

    Panel()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("recording panel"), wxPoint(0, 0), wxSize(1600, 1000));
        panel = new CProMainWindow(frame, 11104, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, &document);
        frame->Show();
        YieldUntil([&] { return panel->IsShownOnScreen(); });
        panel->OnAcqSettingsChanged();
        Settle();
    }
    ~Panel() { frame->Destroy(); }

    void Settle()
    {
        for (int k = 0; k < 20; ++k)
            wxTheApp->Yield(true);
    }
    // 64 marks on the marks strip, spread over a display of 10 s at 1000 samples per second,
    // shifted by `shift` samples.
    void PlaceStripMarks(int shift)
    {
        std::list<CMark>* marks = document.GetMarkContainer();
        marks->clear();
        for (int k = 0; k < STRIP_MARKS; ++k) {
            MarkValue v;
            v.m_text = wxString::Format(wxT("mark %d"), k);
            v.m_width = static_cast<int>(v.m_text.length());
            v.m_display_index = k * 150 + shift;
            marks->push_back(CMark(v));
        }
        document.m_display_rate = 1000.0f;
        document.m_display_length = 10.0;
    }
};

void BM_MarkLabels(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Panel p;
    p.PlaceStripMarks(0);
    p.panel->DisplayMarks();
    p.Settle();
    for (auto _ : state)
        p.panel->DisplayMarks();
    state.counters["labels"] = p.panel->GetNumMarkLabels();
}
BENCHMARK(BM_MarkLabels)->Name("MarkLabels/64")->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_MarkLabelsMoved(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Panel p;
    p.PlaceStripMarks(0);
    p.panel->DisplayMarks();
    int shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.PlaceStripMarks(shift = (shift + 10) % 100);
        state.ResumeTiming();
        p.panel->DisplayMarks();
    }
}
BENCHMARK(BM_MarkLabelsMoved)->Name("MarkLabelsMoved/64")->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_SweepGrid(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Panel p;
    p.document.m_acquisition_mode = 2;
    wxArrayString* names = p.document.GetBlockNameVector();
    names->clear();
    for (int i = 0; i < SWEEPS; ++i)
        names->Add(wxString::Format(wxT("Sweep %d"), i + 1));
    // A multiple-sweep acquisition runs: each new sweep rebuilds the list.
    p.panel->OnRecordingStarted(true);
    p.panel->OnAcquiredSweep();
    p.Settle();
    for (auto _ : state)
        p.panel->OnAcquiredSweep();
    state.counters["sweeps"] = p.panel->GetSweepSheet()->GetNumberCols();
}
BENCHMARK(BM_SweepGrid)->Name("SweepGrid/5000")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace
