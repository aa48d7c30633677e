// The between-cursor measurements at every cursor move: each mode over a display buffer of n
// samples, against the copy of the n samples that spirometry, ECG and blood pressure make.
// Goal: each mode within 10 times the copy, and under one 60 Hz frame at 10^6 samples.

#include "analysis/CAdvCalcCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr float RATE = 1000.0f;

// Breathing for mode 0, beats for 1, pressure cycles for 2 and responses for 3, repeating.
std::vector<float> Trace(int mode, long n)
{
    std::vector<float> t(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / RATE;
        double v = 0.0;
        switch (mode) {
        case 0: v = 2.0 + 0.5 * std::sin(2.0 * M_PI * s / 4.0) + (std::fmod(s, 40.0) > 30.0 ? 2.0 : 0.0); break;
        case 1: v = std::exp(-std::pow((std::fmod(s, 0.8) - 0.3) / 0.01, 2)); break;
        case 2: v = 10.0 + 110.0 * std::pow(std::max(0.0, std::sin(M_PI * std::fmod(s, 0.8) / 0.4)), 2); break;
        default: v = 5.0 + 4.0 * std::exp(-std::pow((std::fmod(s, 1.0) - 0.5) / 0.05, 2)); break;
        }
        t[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return t;
}

CAdvCalcCore Core(const std::vector<float>& trace)
{
    CAdvCalcCore core;
    const std::vector<float>* data = &trace;
    core.value = [data](long i) { return static_cast<double>((*data)[static_cast<size_t>(i)]); };
    core.n = static_cast<long>(trace.size());
    core.rate = RATE;
    core.c1 = core.n / 3;
    core.c2 = core.n / 3 + 800;
    core.time = [](long) { return wxString(wxT("00:00:00.000")); };
    return core;
}

void BM_AdvCalcCopy(benchmark::State& state)
{
    const std::vector<float> trace = Trace(1, state.range(0));
    const CAdvCalcCore core = Core(trace);
    for (auto _ : state) {
        std::deque<float> copy;
        for (long i = 0; i < core.n; ++i)
            copy.push_back(static_cast<float>(core.value(i)));
        benchmark::DoNotOptimize(copy.back());
    }
}

void BM_AdvCalc(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const std::vector<float> trace = Trace(mode, state.range(1));
    CAdvCalcCore core = Core(trace);
    for (auto _ : state)
        benchmark::DoNotOptimize(core.Calculate(mode));
}

} // namespace

BENCHMARK(BM_AdvCalcCopy)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvCalc)
    ->ArgsProduct({{0, 1, 2, 3}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond);
