// Redrawing the main chart over a long recording: 16 channels x 1 hour x 1000 samples per second
// (synthetic), the largest display length raised to 3 600 000 points so that all data are shown,
// 16 trace canvases 1920 pixels wide in one window.
//   Redraw/Columns: every canvas marked changed, until all have painted and GL has finished
//                   (goal: one 60 Hz frame, 16 ms)
//   Redraw/Strip:   the same with the plain line strip through every point (the reference)
//   Fill/Summary and Fill/NoSummary: the display fill of all points with and without building the
//                   min/max summary as it goes (goal: the summary adds at most 10 %)
// The canvases need a display: run with DISPLAY set (Xvfb with Mesa will do).
#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "datamodule/CDataModule.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"

#include "support/BenchWindows.h"

namespace {

constexpr int CHANNELS = 16;
constexpr int SECONDS = 3600;
constexpr double SPEED = 1000.0;
constexpr int POINTS = static_cast<int>(SECONDS * SPEED);
constexpr int WIDTH = 1920;
constexpr int STRIP_HEIGHT = 60;

CAcquisitionSettings Settings(double speed, int points)
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(64, CChannelUnitsSettings());
    s.m_dac_units.assign(32, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    for (int c = 0; c < CHANNELS; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
    s.m_speed = speed;
    s.m_num_ch_points = points;
    s.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 0, 0);
    return s;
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
        data.m_block_list.emplace_back(0);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(Settings(SPEED, POINTS));
        block.SetupDataChannels();
        int c = 0;
        for (CDataChannel* channel : block.GetRecordedChannelVectors()) {
            for (int k = 0; k < POINTS; ++k)
                channel->AppendToOfflineDisplayData(3.0 * std::sin(0.0001 * k + c) + 0.5 * std::sin(0.37 * k));
            ++c;
        }
        data.UpdateBlockList();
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

class CountingGraph : public wxTvxGraph
{
public:
    using wxTvxGraph::wxTvxGraph;
    void Render(wxDC& dc) override
    {
        wxTvxGraph::Render(dc);
        ++m_paints;
    }
    int m_paints = 0;
};

struct Chart
{
    Chart()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("chart"), wxPoint(0, 0), wxSize(WIDTH + 20, CHANNELS * STRIP_HEIGHT + 40));
        auto* panel = new wxPanel(frame);
        for (int c = 0; c < CHANNELS; ++c)
            graphs.push_back(new CountingGraph(panel, 12341, wxPoint(0, c * STRIP_HEIGHT), wxSize(WIDTH, STRIP_HEIGHT)));
        frame->Show();
        for (int k = 0; k < 200 && !graphs.back()->IsShownOnScreen(); ++k) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        Recording& rec = SharedRecording();
        for (int c = 0; c < CHANNELS; ++c)
            graphs[static_cast<size_t>(c)]->SetDsplChannel(&rec.data.m_display_channels[static_cast<size_t>(c)]);
        Redraw();
    }
    ~Chart() { frame->Destroy(); }

    // Marks every canvas changed, lets them paint and waits for GL.
    void Redraw()
    {
        std::vector<int> before;
        for (CountingGraph* g : graphs) {
            before.push_back(g->m_paints);
            g->UpdateGraphData();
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

void Redraw(benchmark::State& state, wxTvxGraph::TraceMode mode)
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
    for (auto _ : state)
        chart.Redraw();
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
}

void BM_Redraw_Columns(benchmark::State& state)
{
    Redraw(state, wxTvxGraph::TraceMode::Summary);
}
BENCHMARK(BM_Redraw_Columns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Redraw_Strip(benchmark::State& state)
{
    Redraw(state, wxTvxGraph::TraceMode::Strip);
}
BENCHMARK(BM_Redraw_Strip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Fill(benchmark::State& state, bool summary)
{
    Recording& rec = SharedRecording();
    CDisplayChannel::m_build_display_summary = summary;
    for (auto _ : state)
        rec.Fill();
    CDisplayChannel::m_build_display_summary = true;
    state.SetItemsProcessed(state.iterations() * CHANNELS * static_cast<int64_t>(POINTS));
}

void BM_Fill_Summary(benchmark::State& state)
{
    Fill(state, true);
}
BENCHMARK(BM_Fill_Summary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fill_NoSummary(benchmark::State& state)
{
    Fill(state, false);
}
BENCHMARK(BM_Fill_NoSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
