// The blood-pressure module over 10^5 display points holding 100 beats of four pressures (two
// arterial, two ventricular, so the relaxation fits run), at 1000 points per second:
//   BPSelectionCore/100beats: the beats and rows between cursors spanning the whole display, from
//                             the loaded copies (goal: within one 60 Hz frame, 16 ms);
//   BPRecalculation/100beats: what a cursor move costs the dialog at the next idle pass: the same
//                             analysis, the cycle list, the overlay and the 115-column sheet
//                             (needs a display, Xvfb will do; goal 100 ms). Each iteration moves
//                             the end cursor by one point, which leaves the beats as they were:
//                             the dialog keeps their rows and the sheet the sizes of their texts,
//                             so this is the cost of a move that keeps the beats; a sheet of
//                             texts never measured before costs 170-200 ms more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>

#include <wx/frame.h>

#include "analysis/CBPSelectionAnalysis.h"
#include "analysis/ui/CBPcalculationsdialog.h"
#include "app/CPtlDocument.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"
#include "model/COfflineCalcData.h"

#include "support/BenchSettings.h"
#include "support/BenchWindows.h"

namespace {

constexpr int BP_POINTS = 100000;
constexpr int BP_BEAT = 1000;
constexpr double BP_PI = 3.14159265358979323846;

double ArterialWave(long i)
{
    const long phi = i % BP_BEAT;
    if (phi < 150)
        return 80.0 + 40.0 * (1.0 - std::cos(BP_PI * phi / 150.0)) / 2.0;
    return 80.0 + 40.0 * (1.0 + std::cos(BP_PI * (phi - 150) / (BP_BEAT - 150.0))) / 2.0;
}

double VentricularWave(long i)
{
    const double ms = static_cast<double>(i % BP_BEAT);
    if (ms < 300)
        return 8.0 * ms / 300.0;
    if (ms < 400)
        return 8.0 + 92.0 * (1.0 - std::cos(BP_PI * (ms - 300) / 100.0)) / 2.0;
    return 100.0 * std::exp(-(ms - 400) / 40.0);
}

// The display begins mid-beat, as a display usually does.
double Wave(int channel, long i)
{
    return channel % 2 == 0 ? ArterialWave(i + 500) : VentricularWave(i + 500);
}

void BM_BPSelectionCore(benchmark::State& state)
{
    CBPSelectionAnalysis::Series series;
    for (int k = 0; k < 4; ++k) {
        for (long i = 0; i < BP_POINTS; ++i)
            series.m_pressures[k].push_back(static_cast<float>(Wave(k, i)));
        series.m_connected[k] = true;
    }
    CBPSelectionAnalysis analysis;
    analysis.Load(std::move(series), 1000.0);
    const COfflineCalcData settings = bench::FourPressures();
    CBPSelectionAnalysis::Result result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analysis.Analyse(settings, 0.0, BP_POINTS - 1.0, true, {}, result));
    }
    state.counters["beats"] = result.NumBeats();
}
BENCHMARK(BM_BPSelectionCore)->Name("BPSelectionCore/100beats")->Unit(benchmark::kMillisecond)->UseRealTime();

struct BPWindow
{
    CPtlDocument document;
    wxFrame* frame = nullptr;
    CBPcalculationsdialog* dialog = nullptr;

    BPWindow()
    {
        document.Initialize();
        CAcquisitionSettings s = bench::AnalogSettings(4, 1000.0, BP_POINTS);
        for (int c = 0; c < 4; ++c) {
            s.m_analog_units[c].m_scale_max = 200.0;
            s.m_analog_units[c].m_scale_min = 0.0;
        }
        document.SetAcquisitionSettings(s, false, false);
        bench::AddSyntheticBlock(document.m_data_module, s);
        int c = 0;
        for (CDataChannel* channel : document.m_data_module.m_block_list.front().GetRecordedChannelVectors()) {
            std::deque<float>& samples = channel->GetSamples();
            for (long i = 0; i < static_cast<long>(samples.size()); ++i)
                samples[static_cast<size_t>(i)] = static_cast<float>(Wave(c, i));
            ++c;
        }
        double start = 0.0, length = 0.0;
        document.m_data_module.OnDisplayAllData(start, length, BP_POINTS, BP_POINTS);
        document.UpdateCurrentView();
        document.m_display_start = start;
        document.m_display_length = length;
        document.SetDisplayTime();
        document.SetAdvAnalysisTableSettings(1, bench::FourPressures());
        frame = new wxFrame(nullptr, wxID_ANY, wxT("bp"), wxPoint(0, 0), wxSize(1200, 800));
        frame->Show();
        dialog = new CBPcalculationsdialog(frame, wxID_ANY, wxT("Blood Pressure Calculations Dialog"));
        dialog->UpdateDialogWithData(&document);
        dialog->Show();
        YieldUntil([&] { return dialog->IsShownOnScreen(); });
    }
    ~BPWindow()
    {
        dialog->Destroy();
        frame->Destroy();
    }
};

void BM_BPRecalculation(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    BPWindow w;
    long end = BP_POINTS - 1;
    for (auto _ : state) {
        state.PauseTiming();
        end = end <= BP_POINTS - 500 ? BP_POINTS - 1 : end - 1;
        w.dialog->m_raw_graph->SetCursors(0.0f, static_cast<float>(end));
        w.dialog->m_recalc_pending = true;
        state.ResumeTiming();
        wxIdleEvent idle;
        w.dialog->OnIdle(idle);
    }
    state.counters["beats"] = w.dialog->m_num_rows;
}
BENCHMARK(BM_BPRecalculation)->Name("BPRecalculation/100beats")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
