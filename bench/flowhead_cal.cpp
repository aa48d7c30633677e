// One press of the flow-head calibration (baseline, smoothing over 2 x 300 + 1 points, both
// stroke passes and the curve fit) on 10^6 displayed points at 10 kHz, against one summation pass
// over the same points.
//   goal: within 20 x the pass
#include <cmath>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "setup/StrokeCalibration.h"

namespace {

constexpr double SPEED = 10000.0;
constexpr int POINTS = 1000000;

// Syringe strokes of 1 s every 2 s, alternating and a little uneven, after 1 s of zero flow.
const std::vector<double>& Flow()
{
    static const std::vector<double> flow = [] {
        std::vector<double> x(POINTS, 0.0);
        for (int i = static_cast<int>(SPEED); i < POINTS; ++i) {
            const int k = (i - static_cast<int>(SPEED)) / 20000;
            const int at = (i - static_cast<int>(SPEED)) % 20000;
            if (at < 10000)
                x[static_cast<size_t>(i)] =
                    (k % 2 ? -1.0 : 1.0) * (0.8 + 0.01 * (k % 5)) * std::sin(3.14159265358979 * at / 10000.0);
        }
        return x;
    }();
    return flow;
}

void BM_FlowHeadCalibration(benchmark::State& state)
{
    const std::vector<double>& x = Flow();
    for (auto _ : state) {
        strokecal::FlowHeadResult r = strokecal::CalibrateFlowHead(x, 0, POINTS, SPEED, 0.5, 3.0);
        benchmark::DoNotOptimize(r.fitted.data());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_FlowHeadCalibration)->Unit(benchmark::kMillisecond);

void BM_SumFlowPoints(benchmark::State& state)
{
    const std::vector<double>& x = Flow();
    for (auto _ : state) {
        double sum = std::accumulate(x.begin(), x.end(), 0.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_SumFlowPoints)->Unit(benchmark::kMillisecond);

} // namespace
