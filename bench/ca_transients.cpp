// The calcium-transient module over display points at 1000 per second: a transient every
// second, its rise over 50 points and its 150-ms decay back to rest.
//   BM_CATransientAnalysis/scale:1:  100,000 points, 100 starting minima and so 99 whole
//                                    transients, each with its three decay fits: the detection
//                                    and the per-transient values a cursor drag re-runs.
//   BM_CATransientAnalysis/scale:24: the same trace 24 times as long (2,399 transients): the
//                                    cost grows with the trace, not faster.
//   BM_CAFloor/scale:1, /scale:24:   the bare work no detection can do without, over the same
//                                    samples: one pass holding a running mean over 100 points
//                                    (a baseline's) and the sums of an exponential fit of each
//                                    period's samples (those of one constant, a fixed level).
//   Goals: the detection at most 160 times its floor, and 24 times the trace at most 34 times
//   the time (ratios within one run, which the machine's load moves far less than the times).
//   BM_CARecalculation:              the dialog's whole recalculation at the next idle event:
//                                    detection, cycle list, average with markers, results sheet
//                                    and XY graph (needs a display: Xvfb will do). Goal 100 ms.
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

// A linear rise over 50 points from 50 to 450, then an exponential decay (150 ms) back to 50;
// `scale` times CA_POINTS points.
std::deque<float> CalciumTransients(int scale = 1)
{
    std::deque<float> v;
    for (long i = 0; i < static_cast<long>(scale) * CA_POINTS; ++i) {
        const long phase = (i + 950) % 1000;
        v.push_back(static_cast<float>(phase < 50 ? 50.0 + 8.0 * phase
                                                  : 50.0 + 400.0 * std::exp(-(phase - 50) / 150.0)));
    }
    return v;
}

void BM_CATransientAnalysis(benchmark::State& state)
{
    CCATransientAnalysis analysis;
    analysis.Load(CalciumTransients(static_cast<int>(state.range(0))), CA_RATE);
    int found = 0;
    for (auto _ : state) {
        const CCATransientAnalysis::Result result = analysis.Analyse(-1, -1, {});
        found = result.NumTransients();
        benchmark::DoNotOptimize(result.m_rows.data());
    }
    state.counters["transients"] = found;
}
BENCHMARK(BM_CATransientAnalysis)
    ->Arg(1)
    ->Arg(24)
    ->ArgNames({"scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: one pass over the same samples, from the same deque, holding a running mean over
// 100 points and, for each period of 1000, the sums a fit of y = c + a exp(-t / tau) of its
// samples needs for one constant (e, e^2, e y, y and y^2, e the exponential's power at the
// sample), then that fit's amplitude and residual.
void BM_CAFloor(benchmark::State& state)
{
    const std::deque<float> values = CalciumTransients(static_cast<int>(state.range(0)));
    constexpr long kMean = 100, kPeriod = 1000;
    const double q = std::exp(-1.0 / 150.0);
    double result = 0.0;
    for (auto _ : state) {
        double running = 0.0, means = 0.0, residuals = 0.0;
        double e = 1.0, se = 0.0, see = 0.0, sey = 0.0, sy = 0.0, syy = 0.0;
        long i = 0, in_period = 0;
        auto lagging = values.begin();
        for (auto it = values.begin(); it != values.end(); ++it, ++i) {
            const double y = *it;
            running += y;
            if (i >= kMean)
                running -= *lagging++;
            means += running;
            se += e;
            see += e * e;
            sey += e * y;
            sy += y;
            syy += y * y;
            e *= q;
            if (++in_period == kPeriod) {
                // The level and amplitude from the 2 x 2 normal equations, and the residual.
                const double n = static_cast<double>(kPeriod), det = n * see - se * se;
                const double a = (n * sey - se * sy) / det, c = (sy - a * se) / n;
                residuals += syy - a * sey - c * sy;
                e = 1.0;
                se = see = sey = sy = syy = 0.0;
                in_period = 0;
            }
        }
        result = means / kMean + residuals;
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CAFloor)->Arg(1)->Arg(24)->ArgNames({"scale"})->Unit(benchmark::kMillisecond)->UseRealTime();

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
