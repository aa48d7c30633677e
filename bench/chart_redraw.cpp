// Redrawing the main chart over a long recording: 16 channels x 1 hour x 1000 samples per second
// (synthetic), the largest display length raised to 3 600 000 points so that all data are shown,
// 16 trace canvases 1920 pixels wide in one window.
//   Redraw/Columns: the column extremes of all canvases read (spread over the cores, as the chart
//                   panel does) and every canvas marked changed, until all have painted and GL has finished
//                   (goal: one 60 Hz frame, 16 ms; of it the program's own part, counter own_ms: the
//                   column extremes and the canvases' drawing of their content, at most 8 ms; the
//                   paint machinery and the GL swaps, swap_ms, reported apart); new_data:1 appends a sample to every display
//                   buffer first, so the column extremes are read from the summary again (a new
//                   fill), new_data:0 keeps the data (a new offset, scale or colour)
//   Redraw/Strip:   the same with the plain line strip through every point (the reference)
//   Redraw/Empty:   the same 16 canvases without a channel (background and grid only): the floor
//                   that painting 16 GL canvases costs on this display, whatever they show; with
//                   canvases:4 and :1 the same area split into fewer canvases
//   Repaint/Columns: the long traces repainted without a data change (the column extremes kept)
//   Redraw/MultiGraph: the analysis window's stacked canvas with all 16 channels on one canvas
//                   1920 pixels wide, from UpdateGraphData to the end of the paint (goal: 16 ms);
//                   new_data as above
//   ColumnQuery:    the column extremes of all 16 channels alone, without GL; ColumnQuery_Noise
//                   the same over 16 hours of noise
//   Fill/SummaryWhileFilling, Fill/NoSummary and Fill/Summary: the display fill of all points
//                   with the min/max summaries built as the fill appends (as the program does),
//                   without them, and followed by building them in one pass over each buffer
//                   (goal: the summary adds at most 10 % to the fill)
// The canvases need a display: run with DISPLAY set (Xvfb with Mesa will do).
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "datamodule/CDataModule.h"
#include "graphs/ui/CTvxMultiGraph.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "model/CMinMaxPyramid.h"

#include "support/BenchWindows.h"
#include "support/BenchSettings.h"

namespace {

constexpr int CHANNELS = 16;
constexpr int SECONDS = 3600;
constexpr double SPEED = 1000.0;
constexpr int POINTS = static_cast<int>(SECONDS * SPEED);
constexpr int WIDTH = 1920;
constexpr int STRIP_HEIGHT = 60;

CAcquisitionSettings Settings(double speed, int points)
{
    return bench::AnalogSettings(CHANNELS, speed, points);
}

// One block of an hour on 16 channels: slow sines with a faster ripple.
struct Recording
{
    CDataModule data;

    Recording()
    {
        data.m_acquisition_settings = Settings(SPEED, 0);
        data.OnAcquisitionSettingsChanged(false);
        data.m_display_settings.m_max_display_points = POINTS;
        bench::AddSyntheticBlock(data, Settings(SPEED, POINTS));
    }

    void Fill()
    {
        double start = 0.0;
        double time = SECONDS;
        data.GetDataToDisplay(start, time);
    }
};

Recording& SharedRecording()
{
    static Recording recording;
    return recording;
}

// Milliseconds spent in the program's own part of the redraws since the last reset: reading the
// column extremes and drawing the canvases' content (which hands the vertices to GL), but not the
// paint machinery and the buffer swaps around them.
double g_own_ms = 0.0;

class OwnTime
{
public:
    OwnTime() : m_start(std::chrono::steady_clock::now()) {}
    ~OwnTime() { g_own_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

class CountingGraph : public wxTvxGraph
{
public:
    using wxTvxGraph::wxTvxGraph;
    void CreateGraphDisplayList() override
    {
        OwnTime own;
        wxTvxGraph::CreateGraphDisplayList();
    }
    void Render(wxDC& dc) override
    {
        {
            OwnTime own;
            wxTvxGraph::Render(dc);
        }
        ++m_paints;
    }
    int m_paints = 0;
};

// Reports the program's own part per iteration (own_ms) and the rest of the redraw (swap_ms: the
// paint machinery and the GL buffer swaps, which software rendering makes expensive).
void ReportOwnPart(benchmark::State& state, double total_ms)
{
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["own_ms"] = g_own_ms / n;
    state.counters["swap_ms"] = (total_ms - g_own_ms) / n;
}

struct Chart
{
    explicit Chart(bool with_channels = true, int canvases = CHANNELS)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("chart"), wxPoint(0, 0), wxSize(WIDTH + 20, CHANNELS * STRIP_HEIGHT + 40));
        auto* panel = new wxPanel(frame);
        const int height = CHANNELS * STRIP_HEIGHT / canvases;
        for (int c = 0; c < canvases; ++c)
            graphs.push_back(new CountingGraph(panel, 12341, wxPoint(0, c * height), wxSize(WIDTH, height)));
        frame->Show();
        YieldUntil([&] { return graphs.back()->IsShownOnScreen(); });
        if (with_channels) {
            Recording& rec = SharedRecording();
            for (int c = 0; c < CHANNELS; ++c)
                graphs[static_cast<size_t>(c)]->SetDsplChannel(&rec.data.m_display_channels[static_cast<size_t>(c)]);
        }
        Redraw();
    }
    ~Chart() { frame->Destroy(); }

    // Marks every canvas changed (or, with `changed` false, only asks for a repaint), lets them
    // paint and waits for GL.
    void Redraw(bool changed = true)
    {
        std::vector<int> before;
        if (changed) { // as the chart panel does before its strips repaint
            OwnTime own;
            wxTvxGraph::PrepareColumns(std::vector<wxTvxGraph*>(graphs.begin(), graphs.end()));
        }
        for (CountingGraph* g : graphs) {
            before.push_back(g->m_paints);
            if (changed)
                g->UpdateGraphData();
            else
                g->Refresh(false);
        }
        frame->Update();
        for (int k = 0; k < 100000; ++k) {
            bool all = true;
            for (size_t i = 0; i < graphs.size(); ++i)
                all = all && graphs[i]->m_paints > before[i];
            if (all)
                break;
            wxTheApp->Yield(true);
        }
        glFinish();
    }

    wxFrame* frame;
    std::vector<CountingGraph*> graphs;
};

// The extremes the canvases keep are current while the summary is unchanged; one more sample at
// the end of every buffer (beyond the points shown) makes them read it again.
void TouchData()
{
    for (CDisplayChannel& ch : SharedRecording().data.m_display_channels)
        ch.AddData(ch.GetDisplayData().back());
}

void Redraw(benchmark::State& state, wxTvxGraph::TraceMode mode, bool new_data = false)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    SharedRecording().Fill();
    Chart chart;
    for (CountingGraph* g : chart.graphs)
        g->SetTraceMode(mode);
    chart.Redraw();
    g_own_ms = 0.0;
    double total_ms = 0.0;
    for (auto _ : state) {
        if (new_data) {
            state.PauseTiming();
            TouchData();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        chart.Redraw();
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
    ReportOwnPart(state, total_ms);
}

void BM_Redraw_Columns(benchmark::State& state)
{
    Redraw(state, wxTvxGraph::TraceMode::Summary, state.range(0) != 0);
}
BENCHMARK(BM_Redraw_Columns)->ArgName("new_data")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Redraw_Strip(benchmark::State& state)
{
    Redraw(state, wxTvxGraph::TraceMode::Strip);
}
BENCHMARK(BM_Redraw_Strip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Redraw_Empty(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Chart chart(false, static_cast<int>(state.range(0)));
    g_own_ms = 0.0;
    double total_ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        chart.Redraw();
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ReportOwnPart(state, total_ms);
}
BENCHMARK(BM_Redraw_Empty)->ArgName("canvases")->Arg(CHANNELS)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Repaint_Columns(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    SharedRecording().Fill();
    Chart chart;
    for (auto _ : state)
        chart.Redraw(false);
}
BENCHMARK(BM_Repaint_Columns)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fill with the summary built as it appends, without it, or with it built after the fill when
// first asked for.
enum class SummaryWay { None, WhileFilling, AfterFilling };

void Fill(benchmark::State& state, SummaryWay way)
{
    Recording& rec = SharedRecording();
    const bool build = CDisplayChannel::m_build_display_summary;
    CDisplayChannel::m_build_display_summary = way == SummaryWay::WhileFilling;
    rec.Fill(); // the first fill also pays for the buffers' memory
    for (auto _ : state) {
        rec.Fill();
        if (way == SummaryWay::AfterFilling)
            for (CDisplayChannel& ch : rec.data.m_display_channels)
                benchmark::DoNotOptimize(ch.GetDisplaySummary().GetCount());
    }
    CDisplayChannel::m_build_display_summary = build;
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
}

void BM_Fill_Summary(benchmark::State& state)
{
    Fill(state, SummaryWay::AfterFilling);
}
BENCHMARK(BM_Fill_Summary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Fill_SummaryWhileFilling(benchmark::State& state)
{
    Fill(state, SummaryWay::WhileFilling);
}
BENCHMARK(BM_Fill_SummaryWhileFilling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Fill_NoSummary(benchmark::State& state)
{
    Fill(state, SummaryWay::None);
}
BENCHMARK(BM_Fill_NoSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The column extremes alone (what the canvases ask of the summary per redraw), without GL.
void BM_ColumnQuery(benchmark::State& state)
{
    Recording& rec = SharedRecording();
    rec.Fill();
    std::vector<float> lo, hi;
    for (auto _ : state) {
        for (CDisplayChannel& ch : rec.data.m_display_channels) {
            const CMinMaxPyramid& summary = ch.GetDisplaySummary();
            summary.ColumnMinMax(ch.GetDisplayData(), 0, POINTS - 1, WIDTH, lo, hi);
            benchmark::DoNotOptimize(lo.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
}
BENCHMARK(BM_ColumnQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same over 16 series of an hour of a signal without a trend inside a column (noise), whose
// extremes the samples around a column edge seldom hold.
void BM_ColumnQuery_Noise(benchmark::State& state)
{
    struct Series
    {
        std::deque<float> samples;
        CMinMaxPyramid summary;
    };
    static const std::vector<Series> noise = [] {
        std::vector<Series> all(CHANNELS);
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (Series& s : all) {
            for (int i = 0; i < POINTS; ++i)
                s.samples.push_back(u(gen));
            s.summary.Rebuild(s.samples);
        }
        return all;
    }();
    std::vector<float> lo, hi;
    for (auto _ : state) {
        for (const Series& s : noise) {
            s.summary.ColumnMinMax(s.samples, 0, POINTS - 1, WIDTH, lo, hi);
            benchmark::DoNotOptimize(lo.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
}
BENCHMARK(BM_ColumnQuery_Noise)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The stacked multi-channel canvas over the same recording.

class CountingMultiGraph : public CTvxMultiGraph
{
public:
    using CTvxMultiGraph::CTvxMultiGraph;
    void Render(wxDC& dc) override
    {
        CTvxMultiGraph::Render(dc);
        ++m_paints;
    }
    int m_paints = 0;
};

void BM_Redraw_MultiGraph(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Recording& rec = SharedRecording();
    rec.Fill();
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("stacked"), wxPoint(0, 0), wxSize(WIDTH + 20, 440));
    auto* panel = new wxPanel(frame);
    auto* graph = new CountingMultiGraph(panel, 12341, wxPoint(0, 0), wxSize(WIDTH, 400), 0, wxT("stacked"));
    frame->Show();
    YieldUntil([&] { return graph->IsShownOnScreen(); });
    CMainWinChView view;
    view.m_chart_channels.reserve(CHANNELS);
    for (int c = 0; c < CHANNELS; ++c) {
        view.m_chart_channels.emplace_back(c);
        view.m_chart_channels.back().m_dspl_channel = &rec.data.m_display_channels[static_cast<size_t>(c)];
    }
    graph->SetDsplChannels(&view);
    auto redraw = [&] {
        const int before = graph->m_paints;
        graph->UpdateGraphData();
        frame->Update();
        for (int k = 0; k < 100000 && graph->m_paints <= before; ++k)
            wxTheApp->Yield(true);
        glFinish();
    };
    redraw();
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            TouchData();
            state.ResumeTiming();
        }
        redraw();
    }
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
    frame->Destroy();
}
BENCHMARK(BM_Redraw_MultiGraph)->ArgName("new_data")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
