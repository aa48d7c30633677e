// Per-row cost of the integral, derivative, spirometer, QRS-detector, notch, FIR, smoothing and
// template calculators against a plain copy of a 256-float sample row, and the stored-data
// members of the same channels over 10^5 and 10^6 samples. At 16 channels and 100 kS/s a row
// arrives every 10 microseconds; compare each calculator's time with BM_RowCopy.
#include "compute/CComputedDataChannel.h"
#include "compute/CTvxOnlineGenericFn.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Times channel calculators in two ways. BM_Eval feeds one row per iteration to an online function
// set up from Setting, with BM_RowCopy as its yardstick. BM_Stored and BM_StoredAutoCorrelation go
// through RunStored, which recomputes a whole series per iteration. The benchmark argument picks
// both the switch case and the entry in the matching name table, so cases, names and registered
// ranges must change together.
CCompChannelSettings Fn(int fn, int sub, double p1, double p2, double p3, double p4)
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    s.m_raw_ch[0] = 0;
    s.m_param[1] = p1;
    s.m_param[2] = p2;
    s.m_param[3] = p3;
    s.m_param[4] = p4;
    return s;
}

// The extra parameters are three blocks of n values laid end to end: the sine shape, then n times
// 10.0, then n times -10.0. For n = 51 that makes 153 values, and n itself goes into m_param[2] so
// the blocks can be told apart.
CCompChannelSettings Template(int n)
{
    CCompChannelSettings s = Fn(16, 0, 0, n, 0, 0);
    for (int k = 0; k < n; ++k)
        s.m_extra_param.push_back(std::sin(0.1 * k));
    for (int k = 0; k < n; ++k)
        s.m_extra_param.push_back(10.0);
    for (int k = 0; k < n; ++k)
        s.m_extra_param.push_back(-10.0);
    return s;
}

CCompChannelSettings Setting(int which)
{
    switch (which) {
    case 0: return Fn(2, 0, 0, 0, 0, 0);     // integral, no reset
    case 1: return Fn(2, 0, 1.0, 1, 0, 0);   // reset after
    case 2: return Fn(2, 0, 0, 2, 0, 0);     // reset every cycle
    case 3: return Fn(2, 0, 1.0, 3, 0, 0);   // time constant
    case 4: return Fn(2, 0, 1.0, 4, 0, 0);   // average
    case 5: return Fn(3, 0, 0, 0, 0, 0);     // derivative
    case 6: return Fn(4, 0, 0, 0, 0, 0);     // spirometer volume
    case 7: return Fn(11, 8, 0, 0, 0, 0);    // QRS detector
    case 8: return Fn(7, 1, 50.0, 1, 0, 0);  // notch with harmonic
    case 9: return Fn(7, 0, 400.0, 0, 51, 0);
    case 10: return Fn(7, 0, 400.0, 0, 501, 0);
    case 11: return Fn(8, 0, 0, 0, 2001, 0); // moving average
    default: return Template(51);
    }
}

// Indexed by the same argument as Setting: 13 names for cases 0 to 12, the last being the default
// branch.
const char* const NAMES[] = {"Integral/NoReset", "Integral/ResetAfter", "Integral/EveryCycle",
                             "Integral/TimeConstant", "Integral/Average", "Derivative", "Spirometer",
                             "QrsDetector", "Notch2Sections", "Fir51", "Fir501", "MovingAverage2001",
                             "Template51"};

// A slow wave of about 628 samples per period with a ripple of about 3.7 samples, the same on each
// call.
std::vector<float> Signal(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(0.01 * i) + 0.3 * std::sin(1.7 * i));
    return x;
}

void BM_RowCopy(benchmark::State& state)
{
    std::array<float, 256> src{}, dst{};
    const std::vector<float> x = Signal(4096);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index because 4096 is a power of two: after 4095 comes 0. A different
        // signal length would need a different mask.
        src[0] = x[i++ & 4095];
        std::memcpy(dst.data(), src.data(), sizeof(dst));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RowCopy);

void BM_Eval(benchmark::State& state)
{
    CComputedDataChannel ch(128);
    // Set up once, outside the timed loop, so the calculator keeps its state from row to row. The
    // rate of 100000 corresponds to one row every 10 microseconds.
    ch.SetOnlineCompChannelSettings(Setting(static_cast<int>(state.range(0))), 100000.0);
    CTvxOnlineGenericFn* fn = ch.GetOnlineFn();
    std::array<float, 256> row{};
    const std::vector<float> x = Signal(4096);
    size_t i = 0;
    for (auto _ : state) {
        // Slot 0 alone gets new data, matching m_raw_ch[0] = 0 in Fn; the other 255 stay zero.
        row[0] = x[i++ & 4095];
        benchmark::DoNotOptimize(fn->Eval(row.data()));
    }
    state.SetLabel(NAMES[state.range(0)]);
}
// Both ends are included, giving 13 runs.
BENCHMARK(BM_Eval)->DenseRange(0, 12);

// Stored members over the series length given as the second argument.
CCompChannelSettings StoredSetting(int which)
{
    // These numbers are separate from those in Setting: case 3 is the notch here but the
    // time-constant integral there.
    switch (which) {
    case 0: return Fn(2, 0, 0, 0, 0, 0);
    case 1: return Fn(3, 0, 0, 0, 0, 0);
    case 2: return Fn(7, 0, 40.0, 0, 51, 0);
    case 3: return Fn(7, 1, 50.0, 1, 0, 0);
    case 4: return Fn(10, 0, 40.0, 10.0, 0, 0);
    case 5: return Fn(11, 7, 0.8, 0.3, 0, 0);
    case 6: return Template(51);
    default: return Fn(18, 0, 0.01, 0, 0, 0);
    }
}

const char* const STORED_NAMES[] = {"Integral", "Derivative", "Fir51", "Notch", "Power", "HRV",
                                    "Template51", "TimeShift"};

void RunStored(benchmark::State& state, const CCompChannelSettings& settings, int n)
{
    const std::vector<float> x = Signal(static_cast<size_t>(n));
    const std::deque<float> source(x.begin(), x.end());
    ChannelSlots channels(256, nullptr);
    // The slot holds a pointer to the local deque, so source has to outlive the loop. The other
    // 255 slots stay null.
    channels[0] = &source;
    ChannelMask changed;
    std::vector<int> edges(256, 0);
    CComputedDataChannel ch(128);
    for (auto _ : state) {
        // A fresh copy gives each pass the same starting settings. It is part of the measured
        // time, including the 153 extra values of Template51.
        CCompChannelSettings s = settings;
        ch.GetCompDisplayDataVector(s, 1000.0, channels, changed, n, edges.data(), true);
        benchmark::DoNotOptimize(ch.GetNumPointsInChannel());
    }
    // Items are samples, so the rates for 100000 and 1000000 samples compare directly; a cost
    // linear in the length gives about equal rates.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Stored(benchmark::State& state)
{
    RunStored(state, StoredSetting(static_cast<int>(state.range(0))), static_cast<int>(state.range(1)));
    state.SetLabel(STORED_NAMES[state.range(0)]);
}
// Eight cases times two lengths, 16 runs in all.
BENCHMARK(BM_Stored)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {100000, 1000000}})
    ->Unit(benchmark::kMillisecond);

// Here the series stays at 100000 samples and the number of extra parameters varies, 100 or 1000,
// which shows how the cost grows with it. Unlike Template, this fills just one block of values.
void BM_StoredAutoCorrelation(benchmark::State& state)
{
    CCompChannelSettings s = Fn(9, 0, 0, 0, 0, 0);
    for (int k = 0; k < state.range(0); ++k)
        s.m_extra_param.push_back(std::sin(0.1 * k));
    RunStored(state, s, 100000);
}
BENCHMARK(BM_StoredAutoCorrelation)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
