// The action-potential and ERG modules: the AP channel load (samples, smoothed derivative and the
// raw-data graph's two traces) over 10^6 display points against a plain copy of the same samples
// into a deque (goal: at most 4 copies), and one ERG group refresh (average of 100 sweeps of
// 20,000 samples, A/B search, traces) against one summing pass over the same samples (goal: at
// most 3 passes).

#include "analysis/CAPOverlay.h"
#include "analysis/CErgGroups.h"
#include "analysis/CErgTraces.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr long AP_POINTS = 1000000;
constexpr int ERG_SWEEPS = 100;
constexpr int ERG_SAMPLES = 20000;

const std::vector<float>& ApPoints()
{
    static const std::vector<float> data = [] {
        std::vector<float> d;
        d.reserve(AP_POINTS);
        for (long i = 0; i < AP_POINTS; ++i)
            d.push_back(static_cast<float>(std::sin(i * 0.00628) * 40.0 - 40.0));
        return d;
    }();
    return data;
}

void BM_APDequeCopy(benchmark::State& state)
{
    const std::vector<float>& points = ApPoints();
    for (auto _ : state) {
        std::deque<float> copy;
        for (long i = 0; i < AP_POINTS; ++i)
            copy.push_back(points[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(copy.back());
    }
}
BENCHMARK(BM_APDequeCopy)->Unit(benchmark::kMillisecond);

void BM_APChannelLoad(benchmark::State& state)
{
    const std::vector<float>& points = ApPoints();
    CAPSignal signal;
    for (auto _ : state) {
        signal.Load(AP_POINTS, 1000.0, [&](long i) { return points[static_cast<size_t>(i)]; },
                    [&](long i) { return (points[static_cast<size_t>(i)] + 80.0f) / 80.0f; });
        benchmark::DoNotOptimize(signal.Graph());
    }
}
BENCHMARK(BM_APChannelLoad)->Unit(benchmark::kMillisecond);

struct ErgBenchSet
{
    ErgBenchSet()
    {
        std::vector<CERGClassifierData> records(ERG_SWEEPS);
        std::vector<const std::deque<float>*> data;
        series.resize(ERG_SWEEPS);
        for (int b = 0; b < ERG_SWEEPS; ++b) {
            records[static_cast<size_t>(b)].m_group = 1;
            records[static_cast<size_t>(b)].m_group_index = b + 1;
            for (int i = 0; i < ERG_SAMPLES; ++i)
                series[static_cast<size_t>(b)].push_back(static_cast<float>(std::sin(i * 0.01 + b)));
            data.push_back(&series[static_cast<size_t>(b)]);
            listed.push_back(b);
        }
        groups.SetSweeps(records, data);
        groups.CreateGroupsIfMissing();
    }
    std::vector<std::deque<float>> series;
    std::vector<int> listed;
    CErgGroups groups;
};

ErgBenchSet& ErgSet()
{
    static ErgBenchSet set;
    return set;
}

void BM_ErgSummingPass(benchmark::State& state)
{
    const ErgBenchSet& set = ErgSet();
    for (auto _ : state) {
        double sum = 0.0;
        for (const std::deque<float>& sweep : set.series)
            for (float v : sweep)
                sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ErgSummingPass)->Unit(benchmark::kMillisecond);

// The refresh after a sweep is ticked: the group average, its waves and the group view's traces
// (the checked sweeps drawn with the average).
void BM_ErgGroupRefresh(benchmark::State& state)
{
    ErgBenchSet& set = ErgSet();
    const std::vector<bool> checked(ERG_SWEEPS, true);
    const std::vector<double> windows = {10, 40, 60, 100};
    CErgTraces traces;
    traces.SetXRange(ERG_SAMPLES, 0);
    for (auto _ : state) {
        set.groups.AverageSweeps(0, set.listed, checked);
        const std::vector<double> row = CErgGroups::WaveRow(set.groups.Average(0), windows, 1000.0);
        double y_max = 0.0, y_min = 0.0;
        traces.BuildGroupView(set.groups, 0, set.listed, checked, 0, true, y_max, y_min);
        benchmark::DoNotOptimize(row.data());
        benchmark::DoNotOptimize(traces.AveragePoints().data());
    }
}
BENCHMARK(BM_ErgGroupRefresh)->Unit(benchmark::kMillisecond);

} // namespace
