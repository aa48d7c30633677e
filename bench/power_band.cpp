// The power set-up's band update at 100 000 samples per second (a curve of 500 000 points at 0.1 Hz
// per point): snapping the edges and filling the band, against std::fill of as many floats.
//   goal: within 3 x the fill
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "setup/CPowerBand.h"

namespace {

constexpr double RATE = 100000.0;

void BM_PowerBandUpdate(benchmark::State& state)
{
    CPowerBand band;
    band.m_nyquist = RATE / 2.0;
    band.m_resolution = 2;
    std::vector<float> curve;
    double low = 1000.0;
    for (auto _ : state) {
        band.m_low = low;
        band.m_high = 30000.0;
        band.Snap();
        band.FillCurve(curve);
        benchmark::DoNotOptimize(curve.data());
        low = low == 1000.0 ? 1000.3 : 1000.0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curve.size()));
}
BENCHMARK(BM_PowerBandUpdate);

void BM_FillBandFloats(benchmark::State& state)
{
    std::vector<float> curve(static_cast<size_t>(RATE / 2.0 * CPowerBand::POINTS_PER_HZ));
    float value = 0.0f;
    for (auto _ : state) {
        std::fill(curve.begin(), curve.end(), value);
        benchmark::DoNotOptimize(curve.data());
        value = 1.0f - value;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curve.size()));
}
BENCHMARK(BM_FillBandFloats);

} // namespace
