// The respiratory module's recalculation after a cursor move: the breath pass over 10^6 display
// points holding about 2,000 breaths (boundaries and the 17 values of each breath) and the results
// table with its summary rows, against one summing pass over the same volume samples (goal: at
// most 10 passes).

#include "analysis/CAPOverlay.h"
#include "analysis/CResultsTable.h"
#include "analysis/CRespBreaths.h"
#include "common/ResultLabels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr long RESP_POINTS = 1000000;
constexpr double RESP_RATE = 100.0;

// 1 L peak to peak, one breath every 500 points.
const CAPSignal& RespVolume()
{
    static const CAPSignal signal = [] {
        CAPSignal s;
        const auto volume = [](long i) { return 0.5 - 0.5 * std::cos(2.0 * M_PI * i / 500.0 + 1.0); };
        s.Load(RESP_POINTS, RESP_RATE, volume, volume);
        return s;
    }();
    return signal;
}

void BM_RespSummingPass(benchmark::State& state)
{
    const CAPSignal& signal = RespVolume();
    for (auto _ : state) {
        double sum = 0.0;
        for (float v : signal.Signal())
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RespSummingPass)->Unit(benchmark::kMillisecond);

void BM_RespRecalculation(benchmark::State& state)
{
    const CAPSignal& signal = RespVolume();
    const std::vector<double> params = {1.0, 70.0, 5.0};
    float upper = 0.0f, lower = 0.0f;
    signal.Thresholds(5.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    long window = 0;
    CResultsTable table;
    table.m_num_labels = ONLINE_RESP_COLUMNS;
    table.m_short_labels = Online_RESP_Short_Labels;
    table.m_units.assign(Online_RESP_Units, Online_RESP_Units + ONLINE_RESP_COLUMNS);
    table.m_columns.set();
    table.m_analysis_type = 9;
    for (auto _ : state) {
        const int n = CRespBreaths::Find(signal, {}, params, RESP_RATE, upper, lower, 0, RESP_POINTS, bounds, rows,
                                         window);
        texts.assign(rows.size(), wxString());
        table.m_num_rows = n;
        table.m_row_values = &rows;
        table.m_row_texts = &texts;
        table.m_ticks.assign(rows.size(), true);
        table.Fill();
        benchmark::DoNotOptimize(table.Cells().data());
    }
    state.counters["breaths"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_RespRecalculation)->Unit(benchmark::kMillisecond);

} // namespace
