// Speed of the digital-input, event-marker, gain-telegraph and cross-time channels, and of the
// stored spirometer volume and Channel Math.
//
// Per row: a plain copy of one 256-float row against Eval of each calculator over the same
// prepared rows (channel 0 a digital word with pulses, channel 1 an event-marker voltage or
// telegraph, channel 2 noise). The cross-time calculator is timed on collecting rows and, apart,
// on its evaluation row. Stored: copying a 10^6-sample series against the spirometer volume at
// 100 kS/s (a 6001-sample smoothing window), and Channel Math over 10^6 samples against 10^6
// bare evaluations of the same parsed expression.
#include "RowStreamBench.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include <fparser.hh>

#include "common/NumberText.h"
#include "compute/CComputedDataChannel.h"
#include "compute/CTvxCrossTimeChData.h"
#include "compute/CTvxOnlineGenericFn.h"

namespace {

using rowbench::kRows;

const std::vector<rowbench::Row>& RowStream()
{
    static const std::vector<rowbench::Row> rows = [] {
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> u(0.0f, 5.0f);
        return rowbench::MakeRows(0.0f, [&](rowbench::Row& row, int k) {
            row[0] = k % 100 < 30 ? 5.0f : 4.0f;
            row[1] = (k / 200) % 2 ? 2.5f : u(gen);
            row[2] = u(gen);
        });
    }();
    return rows;
}

void BM_RowCopy(benchmark::State& state)
{
    rowbench::CopyRows(state, RowStream());
}
BENCHMARK(BM_RowCopy);

void EvalCalculator(benchmark::State& state, int fn, int sub, double p1)
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    s.m_raw_ch[0] = fn == 19 ? 1 : (fn == 13 ? 2 : 0);
    s.m_raw_ch[1] = 1;
    s.m_param[1] = p1;
    s.m_param[2] = 2.0;
    s.m_param[4] = 0.5;
    CComputedDataChannel ch(128);
    ch.SetOnlineCompChannelSettings(s, 100000.0);
    CTvxOnlineGenericFn* fnp = ch.GetOnlineFn();
    const auto& rows = RowStream();
    for (auto _ : state) {
        float acc = 0.0f;
        for (const auto& r : rows)
            acc += fnp->Eval(r.data());
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK_CAPTURE(EvalCalculator, DinRaw, 14, 0, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, DinFrequency, 14, 1, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, DinPeriod, 14, 2, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, DinTimeOn, 14, 3, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, DinTimeOff, 14, 4, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, DinDutycycle, 14, 5, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, DinCount, 14, 6, 1.0);
BENCHMARK_CAPTURE(EvalCalculator, EventMarker, 19, 0, 0.0);
// Maker 0, model 0: the longest table (21 levels); the telegraph is noise over 0 … 5 V.
BENCHMARK_CAPTURE(EvalCalculator, GainTelegraph, 13, 0, 0.0);

CCompChannelSettings CrossTimeSettings(double selection_seconds)
{
    CCompChannelSettings s;
    s.m_fn_type = 15;
    s.m_raw_ch[0] = 2;
    s.m_raw_ch[1] = 2;
    s.m_raw_ch[2] = 2;
    s.m_raw_ch[3] = 2;
    s.m_fn_str = "A+B*C-D";
    s.m_param[1] = selection_seconds;
    s.m_param[3] = 0; // trigger on channel 0
    s.m_param[4] = 4.5;
    s.m_extra_param = {0, 0, 1e6, 1, 0, 1e6, 2, 0, 1e6, 0, 0, 1e6, 4.6};
    return s;
}

// A selection longer than the run: after its trigger every row is a collecting row.
void BM_CrossTimeCollecting(benchmark::State& state)
{
    CCompChannelSettings s = CrossTimeSettings(1e4);
    CComputedDataChannel ch(128);
    ch.SetOnlineCompChannelSettings(s, 100000.0);
    CTvxOnlineGenericFn* fnp = ch.GetOnlineFn();
    const auto& rows = RowStream();
    for (const auto& r : rows) // arm and trigger
        fnp->Eval(r.data());
    for (auto _ : state) {
        float acc = 0.0f;
        for (const auto& r : rows)
            acc += fnp->Eval(r.data());
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CrossTimeCollecting);

// A selection of one row: every trigger is followed by an evaluation row. Timed per row of a
// stream whose trigger channel alternates so that every third row evaluates.
void BM_CrossTimeEvaluation(benchmark::State& state)
{
    CCompChannelSettings s = CrossTimeSettings(1e-5);
    CComputedDataChannel ch(128);
    ch.SetOnlineCompChannelSettings(s, 100000.0);
    CTvxOnlineGenericFn* fnp = ch.GetOnlineFn();
    std::vector<std::array<float, 256>> rows(3);
    for (size_t k = 0; k < 3; ++k) {
        rows[k].fill(1.0f);
        rows[k][0] = k == 0 ? 4.0f : 5.0f; // arm, trigger, evaluate
    }
    for (auto _ : state) {
        float acc = 0.0f;
        for (const auto& r : rows)
            acc += fnp->Eval(r.data());
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_CrossTimeEvaluation);

constexpr int kSeries = 1000000;

const std::deque<float>& Flow()
{
    static const std::deque<float> d = [] {
        std::deque<float> f;
        for (int k = 0; k < kSeries; ++k)
            f.push_back(static_cast<float>(0.5 * std::sin(k * 6.28318530718 / 400000.0)));
        return f;
    }();
    return d;
}

void BM_CopySeries(benchmark::State& state)
{
    const auto& src = Flow();
    for (auto _ : state) {
        std::deque<float> copy = src;
        benchmark::DoNotOptimize(copy.back());
    }
}
BENCHMARK(BM_CopySeries)->Unit(benchmark::kMillisecond);

void StoredChannel(benchmark::State& state, int fn, int sub, const char* expression)
{
    const auto& src = Flow();
    ChannelSlots channels(256, nullptr);
    ChannelMask changed;
    std::vector<int> edges(256, 0);
    channels[0] = &src;
    channels[1] = &src;
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    s.m_raw_ch[0] = 0;
    s.m_raw_ch[1] = 1;
    s.m_param[1] = 0.5;
    s.m_param[2] = 2;
    s.m_param[3] = 0.1;
    s.m_fn_str = expression;
    CComputedDataChannel ch(128);
    for (auto _ : state) {
        const int code = ch.GetCompDisplayDataVector(s, 100000.0, channels, changed, kSeries, edges.data(), true);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK_CAPTURE(StoredChannel, Spirometer, 4, 1, "A")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoredChannel, ChannelMath, 6, 0, "A*B+0.5*T")->Unit(benchmark::kMillisecond);

void BM_BareEvaluations(benchmark::State& state)
{
    FunctionParser parser;
    numtext::ParseExpression(parser, "A*B+0.5*T", "A,B,C,D,E,F,G,H,T");
    double vars[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        double acc = 0.0;
        for (int i = 0; i < kSeries; ++i) {
            vars[0] = vars[1] = i * 1e-6;
            vars[8] = i * 1e-5;
            acc += parser.Eval(vars);
        }
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_BareEvaluations)->Unit(benchmark::kMillisecond);

} // namespace
