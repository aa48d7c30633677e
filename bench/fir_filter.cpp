// CTvxFilter::FilterData against a plain inner-product loop over the same taps, per output sample,
// over a run of one million samples. Compare the two items_per_second figures of one tap count.
#include "dsp/CTvxFilter.h"
#include "model/CCompChannelSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr int SAMPLES = 1000000;

CTvxFilter LowPass(int taps)
{
    CCompChannelSettings s;
    s.m_fn_type = CTvxFilter::FN_FIR_FILTER;
    s.m_param[0] = 1000.0;
    s.m_param[1] = 40.0;
    s.m_param[2] = 0.0;
    s.m_param[3] = taps;
    s.m_param[4] = 0;
    return CTvxFilter(&s);
}

std::vector<float> Signal()
{
    std::vector<float> x(SAMPLES);
    for (int i = 0; i < SAMPLES; ++i)
        x[i] = static_cast<float>(std::sin(0.01 * i) + 0.3 * std::sin(1.7 * i));
    return x;
}

void BM_FilterData(benchmark::State& state)
{
    CTvxFilter filter = LowPass(static_cast<int>(state.range(0)));
    const std::vector<float> x = Signal();
    const std::deque<float> in(x.begin(), x.end());
    std::deque<float> out(SAMPLES, 0.0f);
    for (auto _ : state) {
        filter.FilterData(in, out, SAMPLES);
        benchmark::DoNotOptimize(out[SAMPLES / 2]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SAMPLES);
}

// The reference: y = sum of c[j] * x[i - j], one accumulator, into a plain array.
void BM_PlainInnerProduct(benchmark::State& state)
{
    const std::vector<double> c = LowPass(static_cast<int>(state.range(0))).GetCoefficients();
    const int h = static_cast<int>(c.size());
    const int M = (h - 1) / 2;
    const std::vector<float> x = Signal();
    std::vector<float> out(SAMPLES, 0.0f);
    for (auto _ : state) {
        for (int i = h - 1; i < SAMPLES; ++i) {
            double y = 0.0;
            for (int j = 0; j < h; ++j)
                y += c[j] * x[i - j];
            out[i - M] = static_cast<float>(y);
        }
        benchmark::DoNotOptimize(out[SAMPLES / 2]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SAMPLES);
}

} // namespace

BENCHMARK(BM_FilterData)->Arg(51)->Arg(501)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInnerProduct)->Arg(51)->Arg(501)->Unit(benchmark::kMillisecond);
