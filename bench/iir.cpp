// Speed of CIIRBesselFilter::ClockIn per sample against the same two-biquad arithmetic written
// out inline here, over 10^6 samples.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/CIIRBesselFilter.h"

namespace {

// Runs one fixed noise series through CIIRBesselFilter and through two cascaded biquads held in
// local arrays. Both sides design the filter with the same SetOnlineFilter arguments, and the
// inline one copies its coefficients from GetStage. The outputs are summed so that the compiler
// cannot drop the work.
constexpr int kSamples = 1000000;

// The fixed seed gives both benchmarks identical samples.
std::vector<double> Noise()
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(kSamples);
    for (auto& x : v)
        x = u(gen);
    return v;
}

void BM_ClockIn(benchmark::State& state)
{
    const auto in = Noise();
    CIIRBesselFilter f;
    f.SetOnlineFilter(0.1, 0);
    for (auto _ : state) {
        double acc = 0.0;
        for (double x : in)
            acc += f.ClockIn(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ClockIn);

void BM_InlineBiquads(benchmark::State& state)
{
    const auto in = Noise();
    CIIRBesselFilter design;
    design.SetOnlineFilter(0.1, 0);
    // The first index is the stage. b runs from the newest input to the oldest; a holds the
    // factors for the previous output and the one before it.
    double b[2][3], a[2][2];
    for (int i = 0; i < 2; ++i) {
        const auto& s = design.GetStage(i);
        b[i][0] = s.b0;
        b[i][1] = s.b1;
        b[i][2] = s.b2;
        a[i][0] = s.a1;
        a[i][1] = s.a2;
    }
    double x1[3] = {}, y1[3] = {}, x2[3] = {}, y2[3] = {};
    for (auto _ : state) {
        double acc = 0.0;
        for (double x : in) {
            // Slot 2 is the newest, so shifting starts at the oldest.
            x1[0] = x1[1];
            x1[1] = x1[2];
            x1[2] = x;
            y1[0] = y1[1];
            y1[1] = y1[2];
            y1[2] = b[0][0] * x1[2] + b[0][1] * x1[1] + b[0][2] * x1[0] + a[0][0] * y1[1] +
                    a[0][1] * y1[0];
            x2[0] = x2[1];
            x2[1] = x2[2];
            // The second stage takes the output just computed, so the first must finish before it.
            x2[2] = y1[2];
            y2[0] = y2[1];
            y2[1] = y2[2];
            y2[2] = b[1][0] * x2[2] + b[1][1] * x2[1] + b[1][2] * x2[0] + a[1][0] * y2[1] +
                    a[1][1] * y2[0];
            acc += y2[2];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_InlineBiquads);

} // namespace
