// The spike-sorting module over 10^4 spikes (10^6 samples at 10 000 samples/s, one spike every
// 100 samples): the spike search, and in the same run the module's work after it: groups, one
// row per group, the shown group's curves and average, and the results table's cells (goal: at
// most the search's time).

#include "analysis/CResultsTable.h"
#include "analysis/CSpikeSorting.h"
#include "common/ResultLabels.h"
#include "dsp/CAutoMarkCalculation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr long SPIKE_SAMPLES = 1000000L;
constexpr float SPIKE_RATE = 10000.0f;

// The static local is filled on the first call and shared by each later one, so repeated searches
// run over the same samples.
const std::deque<float>& SpikeTrain()
{
    static const std::deque<float> data = [] {
        std::deque<float> d;
        for (long i = 0; i < SPIKE_SAMPLES; ++i) {
            // x runs from -50 to 49 in each stretch of 100 samples, so the spike's top is at i %
            // 100 == 50: -0.5 + 4.0 = 3.5. Two samples away it is down to about 1.93, and between
            // spikes the trace rests at -0.5.
            const double x = static_cast<double>(i % 100) - 50.0;
            d.push_back(static_cast<float>(-0.5 + 4.0 * std::exp(-0.5 * x * x / 4.0)));
        }
        return d;
    }();
    return data;
}

const std::vector<double> kSpikeSettings = {1.0, 1.0, 3.0, 5.0};

struct SpikeSearch
{
    std::vector<int> peaks;
    std::vector<CSpikeClassifierData> records;
    std::vector<std::deque<float>> snippets;
};

SpikeSearch Search()
{
    SpikeSearch s;
    CAutoMarkCalculation().FindSpike_Location(SpikeTrain(), s.peaks, s.records, s.snippets, SPIKE_RATE, -1, -1,
                                              kSpikeSettings, nullptr);
    return s;
}

void BM_SpikeSearch(benchmark::State& state)
{
    for (auto _ : state) {
        // The result is built and destroyed inside the loop, so allocating and freeing the vectors
        // count as part of the search's time.
        SpikeSearch s = Search();
        benchmark::DoNotOptimize(s.records.data());
    }
}
BENCHMARK(BM_SpikeSearch)->Unit(benchmark::kMillisecond);

// Seconds mode when state.range(0) is 1 (groups of 1 s: 100 spikes), else groups of 5 spikes.
void BM_SpikeSortingAfterSearch(benchmark::State& state)
{
    // Searched once, outside the timed loop, so that only the work after the search is measured.
    const SpikeSearch found = Search();
    const SpikeViewLimits limits = SpikeViewTimes(kSpikeSettings[2]);
    int groups = 0;
    for (auto _ : state) {
        const SpikeGroups g = state.range(0) ? GroupSpikes(found.records, SpikeCount(found.records), 0, 1, 1, -1, SPIKE_RATE)
                                             : GroupSpikes(found.records, SpikeCount(found.records), 0, 0, 5, -1,
                                                           SPIKE_RATE);
        const std::vector<std::vector<double>> rows = SpikeGroupRows(found.records, g.m_group_starts, SPIKE_RATE);
        // The limits 4.0 and -1.0 enclose the train, which stays between -0.5 and 3.5.
        double scale[4] = {limits.m_max, limits.m_min, 4.0, -1.0};
        // The curves are those of the first group, from its start up to the start of the next, so
        // m_group_starts must hold at least two entries.
        const SpikeCurves curves =
            BuildSpikeCurves(found.records, found.snippets, g.m_group_starts[0], g.m_group_starts[1],
                             g.m_group_starts[0], 0, scale, limits, SPIKE_RATE);
        CResultsTable table;
        table.m_num_labels = ONLINE_NEURO_COLUMNS;
        table.m_short_labels = Online_NEURO_Short_Labels;
        table.m_columns = CResultsTable::ShownColumns(std::bitset<128>().set(), ONLINE_NEURO_COLUMNS);
        table.m_num_rows = static_cast<int>(rows.size());
        // The table is given the address of rows, which therefore has to live until Fill is done.
        table.m_row_values = &rows;
        table.m_ticks.assign(rows.size(), true);
        table.Fill();
        groups = g.NumGroups();
        benchmark::DoNotOptimize(curves.m_average.data());
        benchmark::DoNotOptimize(table.Cells().data());
    }
    state.counters["spikes"] = SpikeCount(found.records);
    state.counters["groups"] = groups;
}
// The two arguments give the runs the names ending in /0 and /1, under which the goal table looks
// them up.
BENCHMARK(BM_SpikeSortingAfterSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
