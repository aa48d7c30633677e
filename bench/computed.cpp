// Speed of the computed channels.
//
// Per sample: a plain copy of one 256-float row against Eval of each per-sample calculator over
// the same prepared stream of rows (channel 0 a square wave of period 100, channels 1 … 3
// positive noise). Stored data: an unchanged channel's evaluation against copying its 10^6-sample
// series, the Rate kernel over 10^6 samples, and the hysteresis detectors over 10^7 samples
// against one plain summing pass over the same deque.
#include "RowStreamBench.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "compute/CComputedDataChannel.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "compute/CTvxPeriodic.h"
#include "dsp/CAutoMarkCalculation.h"
#include "model/CChannelUnitsSettings.h"

namespace {

using rowbench::kRows;

// The rows are built on the first call and kept for the whole run, so every benchmark that asks
// for them reads the same data. Callers fetch them before their timed loop, which keeps the
// generation out of the measurement.
const std::vector<rowbench::Row>& RowStream()
{
    static const std::vector<rowbench::Row> rows = [] {
        // The fixed seed makes the noise repeat from run to run, so timings can be compared.
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> u(1.0f, 2.0f);
        return rowbench::MakeRows(0.5f, [&](rowbench::Row& row, int k) {
            // Rows 0 to 49 hold 0 and rows 50 to 99 hold 1; row 149 (149 % 100 = 49) is 0 again
            // and row 150 is 1.
            row[0] = k % 100 >= 50 ? 1.0f : 0.0f;
            // Values lie between 1 and 2, so a formula that divides one of these channels by
            // another never meets a zero.
            for (int c = 1; c < 4; ++c)
                row[static_cast<size_t>(c)] = u(gen);
        });
    }();
    return rows;
}

void BM_RowCopy(benchmark::State& state)
{
    rowbench::CopyRows(state, RowStream());
}
BENCHMARK(BM_RowCopy);

CChannelUnitsSettings& Units()
{
    static CChannelUnitsSettings units;
    return units;
}

// Setup happens once, outside the timed loop, so only the Eval calls and their sum are measured.
// The same calculator serves every iteration: any state it keeps runs on from the last row of one
// pass into the first row of the next.
void EvalCalculator(benchmark::State& state, int fn, int sub, const char* expr)
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    // With fn 1 the first two sources are swapped: noise comes first and the square wave second.
    // Every other fn gets channels 0, 1, 2, 3 in order.
    s.m_raw_ch[0] = fn == 1 ? 1 : 0;
    s.m_raw_ch[1] = fn == 1 ? 0 : 1;
    s.m_raw_ch[2] = 2;
    s.m_raw_ch[3] = 3;
    // 0.7 and 0.3 both lie between the square wave's levels 0 and 1, so each of its edges passes
    // both.
    s.m_param[1] = 0.7;
    s.m_param[2] = 0.3;
    s.m_param[3] = s.m_param[4] = -1.0;
    s.m_fn_str = wxString::FromUTF8(expr);
    s.m_units[0] = s.m_units[1] = &Units();
    CComputedDataChannel ch(128);
    ch.SetOnlineCompChannelSettings(s, 1000.0);
    // Fetched after the settings are applied, and used only while ch is in scope.
    CTvxOnlineGenericFn* fnp = ch.GetOnlineFn();
    const auto& rows = RowStream();
    for (auto _ : state) {
        float acc = 0.0f;
        for (const auto& r : rows)
            acc += fnp->Eval(r.data());
        benchmark::DoNotOptimize(acc);
    }
    // Items are rows, so the reported rate is Eval calls per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK_CAPTURE(EvalCalculator, Base, 9, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, Raw, 0, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, TimeShift, 18, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, Rate, 1, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, CyclicMax, 1, 3, "A");
BENCHMARK_CAPTURE(EvalCalculator, MaxMin, 1, 10, "A");
BENCHMARK_CAPTURE(EvalCalculator, CyclicMean, 1, 5, "A");
BENCHMARK_CAPTURE(EvalCalculator, RMS, 1, 9, "A");
BENCHMARK_CAPTURE(EvalCalculator, WallStress, 17, 5, "A");
BENCHMARK_CAPTURE(EvalCalculator, SonoVolume, 20, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, SonoOutliers, 20, 1, "A");
// Differs from the next line only in its expression, so the gap between the two shows the cost of
// the longer formula.
BENCHMARK_CAPTURE(EvalCalculator, ChannelMathLong, 6, 0, "A*B+C/D-T");
BENCHMARK_CAPTURE(EvalCalculator, ChannelMathA, 6, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, Multipoint, 5, 0, "A*0.5+1.25");
BENCHMARK_CAPTURE(EvalCalculator, LeadIII, 11, 0, "A");
BENCHMARK_CAPTURE(EvalCalculator, LeadAVR, 11, 1, "A");
BENCHMARK_CAPTURE(EvalCalculator, LeadAVL, 11, 2, "A");
BENCHMARK_CAPTURE(EvalCalculator, LeadAVF, 11, 3, "A");
BENCHMARK_CAPTURE(EvalCalculator, Angle, 11, 4, "A");

constexpr int kSeries = 1000000;
constexpr int kLong = 10000000;

// Each series is filled on first use and then shared. Any n other than kSeries selects the long
// one, whose length is set by the first such call, so pass only kSeries or kLong. The reference
// stays valid until the program exits.
const std::deque<float>& Square(int n)
{
    static std::deque<float> small, large;
    std::deque<float>& d = n == kSeries ? small : large;
    // The long series is a sine of period 100, so every cycle has a strict minimum inside it.
    if (d.empty())
        for (int k = 0; k < n; ++k)
            d.push_back(n == kSeries ? (k % 100 >= 50 ? 1.0f : 0.0f)
                                     : 0.5f + 0.5f * std::sin(static_cast<float>(k % 100) * 0.0628318531f));
    return d;
}

// The copy is built and destroyed inside the loop, so the deque's allocation and release count
// too.
void BM_CopySeries(benchmark::State& state)
{
    const auto& src = Square(kSeries);
    for (auto _ : state) {
        std::deque<float> copy = src;
        benchmark::DoNotOptimize(copy.back());
    }
}
BENCHMARK(BM_CopySeries)->Unit(benchmark::kMicrosecond);

void BM_UnchangedChannel(benchmark::State& state)
{
    const auto& src = Square(kSeries);
    ChannelSlots channels(256, nullptr);
    ChannelMask changed;
    std::vector<int> edges(256, 0);
    // Only slot 0 is filled, with a pointer to the shared series; the other slots stay null.
    channels[0] = &src;
    CCompChannelSettings s;
    s.m_raw_ch[0] = 0;
    CComputedDataChannel ch(128);
    // This untimed call passes true and must come first: the timed calls pass false with the same
    // inputs, so they repeat an evaluation that has already been made.
    ch.GetCompDisplayDataVector(s, 1000.0, channels, changed, kSeries, edges.data(), true);
    for (auto _ : state) {
        const int code = ch.GetCompDisplayDataVector(s, 1000.0, channels, changed, kSeries, edges.data(), false);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_UnchangedChannel)->Unit(benchmark::kMicrosecond);

void BM_RateStored(benchmark::State& state)
{
    const auto& src = Square(kSeries);
    CCompChannelSettings s;
    s.m_fn_type = 1;
    s.m_param[0] = 1000.0;
    s.m_param[1] = 0.7;
    s.m_param[2] = 0.3;
    std::deque<float> out(kSeries, 0.0f);
    for (auto _ : state) {
        // A new object per iteration keeps one pass from inheriting the state of the one before;
        // its construction is timed as well.
        CTvxPeriodic p(s);
        p.CalculatePeriodic(src, src, out, kSeries);
        benchmark::DoNotOptimize(out.back());
    }
}
BENCHMARK(BM_RateStored)->Unit(benchmark::kMicrosecond);

void BM_SumPass(benchmark::State& state)
{
    const auto& src = Square(kLong);
    for (auto _ : state) {
        float sum = 0.0f;
        for (float v : src)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumPass)->Unit(benchmark::kMillisecond);

// The sine runs between 0 and 1, so each cycle passes both 0.7 and 0.3 and has its lowest point at
// k % 100 = 75. That gives 100,000 cycles over kLong samples. The result vector is reused across
// iterations.
void BM_FindMinIndices(benchmark::State& state)
{
    const auto& src = Square(kLong);
    CAutoMarkCalculation calc;
    std::vector<int> result;
    for (auto _ : state) {
        calc.FindMinIndices(src, src, result, kLong, 0.7f, 0.3f, 0, -1);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_FindMinIndices)->Unit(benchmark::kMillisecond);

void BM_FindMaxVctrIndices(benchmark::State& state)
{
    const auto& src = Square(kLong);
    CAutoMarkCalculation calc;
    std::vector<int> result;
    for (auto _ : state) {
        calc.FindMaxVctrIndices(src, src, result, kLong, 0.7f, 0.3f, 0, -1, 10, nullptr);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_FindMaxVctrIndices)->Unit(benchmark::kMillisecond);

} // namespace
