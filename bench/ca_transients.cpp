// The calcium-transient module over 100,000 display points at 1000 per second: a transient every
// second, 100 starting minima and so 99 whole transients, each with its three decay fits.
//   BM_CATransientAnalysis: the detection and the per-transient values a cursor drag re-runs.
//                           Goal within one 60 Hz frame (16 ms).
//   BM_CARecalculation:     the dialog's whole recalculation at the next idle event: detection,
//                           cycle list, average with markers, results sheet and XY graph (needs a
//                           display: Xvfb will do). Goal 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>

#include "analysis/CCATransientAnalysis.h"
#include "analysis/ui/CCAcalculationsdialog.h"
#include "app/CPtlDocument.h"
#include "model/CDisplayChannel.h"

#include "support/BenchSettings.h"
#include "support/BenchWindows.h"

namespace {

constexpr int CA_POINTS = 100000;
constexpr double CA_RATE = 1000.0;

// A linear rise over 50 points from 50 to 450, then an exponential decay (150 ms) back to 50.
std::deque<float> CalciumTransients()
{
    std::deque<float> v;
    for (int i = 0; i < CA_POINTS; ++i) {
        const int phase = (i + 950) % 1000;
        v.push_back(static_cast<float>(phase < 50 ? 50.0 + 8.0 * phase
                                                  : 50.0 + 400.0 * std::exp(-(phase - 50) / 150.0)));
    }
    return v;
}

void BM_CATransientAnalysis(benchmark::State& state)
{
    CCATransientAnalysis analysis;
    analysis.Load(CalciumTransients(), CA_RATE);
    int found = 0;
    for (auto _ : state) {
        const CCATransientAnalysis::Result result = analysis.Analyse(-1, -1, {});
        found = result.NumTransients();
        benchmark::DoNotOptimize(result.m_rows.data());
    }
    state.counters["transients"] = found;
}
BENCHMARK(BM_CATransientAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

struct CaDocument
{
    CPtlDocument document;

    CaDocument()
    {
        document.Initialize();
        CAcquisitionSettings s = bench::AnalogSettings(1, CA_RATE, CA_POINTS);
        document.SetAcquisitionSettings(s, false, false);
        bench::AddSyntheticBlock(document.m_data_module, s);
        double start = 0.0, length = 0.0;
        document.m_data_module.OnDisplayAllData(start, length, CA_POINTS, CA_POINTS);
        document.UpdateCurrentView();
        document.m_display_start = start;
        document.m_display_length = length;
        document.SetDisplayTime();
        // The calcium trace in place of the synthetic one, shown over 0 .. 500.
        int id = 0;
        if (CDisplayChannel* channel = document.FindDsplChannelByMappedIndex(id)) {
            channel->ReserveDataSize(CA_POINTS, 1);
            for (float v : CalciumTransients())
                channel->AddData(v);
            channel->SetScale(500.0, 0.0);
        }
        CDisplayChannel::m_current_display_speed = static_cast<float>(CA_RATE);
        CDisplayChannel::SetCursorPositions(-1, -1);
    }
};

void BM_CARecalculation(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    CaDocument data;
    auto* dialog = new CCAcalculationsdialog(nullptr, wxID_ANY, wxT("Calcium Transients Calculations Dialog"));
    dialog->UpdateDialogWithData(&data.document);
    dialog->Show();
    YieldUntil([&] { return dialog->IsShownOnScreen(); });
    for (auto _ : state) {
        dialog->OnRawDataChanged();
        dialog->UpdateGraph();
    }
    state.counters["transients"] = dialog->m_num_rows;
    dialog->Destroy();
    wxTheApp->Yield(true);
}
BENCHMARK(BM_CARecalculation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
