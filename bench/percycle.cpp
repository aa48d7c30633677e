// Per-cycle detection over whole blocks: R-wave and spike detection over 10^7 samples against a
// plain summing pass over the same deque (goal: at most ten passes), and the blood-pressure row
// of one cycle of 10^4 and 10^5 samples (goal: linear in the cycle length).

#include "dsp/CAutoMarkCalculation.h"
#include "model/COfflineCalcData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr long SAMPLES = 10000000;
constexpr double PI = 3.14159265358979323846;

// A spiky periodic signal at 1000 samples per second, one sharp peak every 800 samples.
const std::deque<float>& Signal()
{
    static const std::deque<float> data = [] {
        std::deque<float> d;
        for (long i = 0; i < SAMPLES; ++i) {
            const double x = static_cast<double>(i % 800) - 400.0;
            d.push_back(static_cast<float>(std::exp(-0.5 * x * x / 64.0) + 0.3 * std::exp(-0.5 * (x - 300) * (x - 300) / 1600.0)));
        }
        return d;
    }();
    return data;
}

void BM_SummingPass(benchmark::State& state)
{
    const std::deque<float>& data = Signal();
    for (auto _ : state) {
        double sum = 0.0;
        for (float v : data)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SummingPass)->Unit(benchmark::kMillisecond);

// state.range(0) = 1 cuts the beats; 0 gives a beat geometry that cuts none, which shows the cost
// of copying the beats out.
void BM_FindECG_R_Location(benchmark::State& state)
{
    const std::deque<float>& data = Signal();
    std::vector<double> p(31, 0.0);
    p[4] = 150.0;
    p[6] = state.range(0) ? 50.0 : -50.0;
    p[7] = 250.0;
    p[8] = 450.0;
    p[17] = 20.0;
    p[18] = -20.0;
    for (auto _ : state) {
        std::vector<CECGClassifierData> records;
        std::vector<std::deque<float>> beats;
        CAutoMarkCalculation().FindECG_R_Location(data, records, beats, 1000.0f, -1, -1, p, 0.0, 0, nullptr);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_FindECG_R_Location)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The R-wave search alone, to tell the detection from the per-cycle records and beats.
void BM_RWaveSearchOnly(benchmark::State& state)
{
    const std::deque<float>& data = Signal();
    for (auto _ : state) {
        std::vector<int> peaks;
        CAutoMarkCalculation().FindMaxVctrIndicesFromDerivative(data, peaks, 20.0f, -20.0f, 201, -1, 401, nullptr,
                                                                1000.0f);
        benchmark::DoNotOptimize(peaks.data());
    }
}
BENCHMARK(BM_RWaveSearchOnly)->Unit(benchmark::kMillisecond);

void BM_FindSpike_Location(benchmark::State& state)
{
    const std::deque<float>& data = Signal();
    const std::vector<double> s = {0.0, 0.5, 20.0};
    for (auto _ : state) {
        std::vector<int> indices;
        std::vector<CSpikeClassifierData> records;
        std::vector<std::deque<float>> waveforms;
        CAutoMarkCalculation().FindSpike_Location(data, indices, records, waveforms, 1000.0f, -1, -1, s, nullptr);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_FindSpike_Location)->Unit(benchmark::kMillisecond);

// One blood-pressure cycle of `n` samples with two more cycles after it.
void BM_CalculateBPParameters(benchmark::State& state)
{
    const long n = state.range(0);
    std::deque<float> p, dp, d2, d4;
    for (long i = 0; i < 3 * n; ++i) {
        const double phase = 2.0 * PI * static_cast<double>(i % n) / static_cast<double>(n);
        p.push_back(static_cast<float>(100.0 + 20.0 * std::sin(phase) - 20.0 * std::cos(2.0 * phase) / 4.0));
        dp.push_back(static_cast<float>(std::cos(phase)));
        d2.push_back(static_cast<float>(-std::sin(phase)));
        d4.push_back(static_cast<float>(std::sin(phase)));
    }
    COfflineCalcData s;
    s.m_params.assign(35, 0.0);
    s.m_params[5] = 1.0;
    s.m_params[3] = 100.0;
    s.m_params[4] = 90.0;
    for (auto _ : state) {
        std::vector<double> r =
            CAutoMarkCalculation().CalculateBPParameters(s, {&p}, {dp}, nullptr, d2, d4, 1000.0f, 0, n, 2 * n);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CalculateBPParameters)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
