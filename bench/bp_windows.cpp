// The blood-pressure module's whole-file calculation in windows of 10 s, repeated every 10 s, over
// four pressures (two arterial, two ventricular) at 1000 samples per second:
//   BM_BPWholeFileWindows/hours:1 and /hours:24: one block of 1 h and of 24 h (goal: the day costs
//       at most 30 times the hour, 24 being linear);
//   BM_BPEachWindowAlone/hours:1: the same windows of the hour, each handed over on its own as a
//       block of the window and the ten seconds after it, which the calculation may read to close
//       the window's last cycle (goal: the walk over the hour costs at most twice that).
// The day takes about 4 GB of memory (its samples and their derivatives).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "common/Progress.h"
#include "datamodule/CDataModule.h"
#include "model/COfflineCalcData.h"

#include "support/BenchSettings.h"

namespace {

constexpr double kRate = 1000.0;
constexpr long kWindow = 10000; // 10 s
constexpr double kPi = 3.14159265358979323846;

// The arterial and the ventricular wave of `points` samples: beats of 0.8 to 0.9 s, the length
// wandering slowly as a heart's does.
struct Waves
{
    std::vector<float> arterial;
    std::vector<float> ventricular;
};

Waves MakeWaves(long points)
{
    Waves w;
    w.arterial.reserve(static_cast<size_t>(points));
    w.ventricular.reserve(static_cast<size_t>(points));
    long start = 0;
    long length = 850;
    long count = 0;
    for (long i = 0; i < points; ++i) {
        while (i >= start + length) {
            start += length;
            ++count;
            length = 850 + static_cast<long>(50.0 * std::sin(2.0 * kPi * static_cast<double>(count) / 17.0));
        }
        const double ms = static_cast<double>(i - start);
        const double arterial = ms < 150.0 ? 80.0 + 40.0 * (1.0 - std::cos(kPi * ms / 150.0)) / 2.0
                                           : 80.0 + 40.0 * (1.0 + std::cos(kPi * (ms - 150.0) / (length - 150.0))) / 2.0;
        double ventricular = 100.0 * std::exp(-(ms - 400.0) / 40.0);
        if (ms < 300.0)
            ventricular = 8.0 * ms / 300.0;
        else if (ms < 400.0)
            ventricular = 8.0 + 92.0 * (1.0 - std::cos(kPi * (ms - 300.0) / 100.0)) / 2.0;
        w.arterial.push_back(static_cast<float>(arterial));
        w.ventricular.push_back(static_cast<float>(ventricular));
    }
    return w;
}

// Appends a block of samples [first, first + points) of the four pressures (arterial, ventricular,
// arterial, ventricular) to `data`.
void AddBlock(CDataModule& data, int index, const Waves& waves, long first, long points)
{
    CAcquisitionSettings s = bench::AnalogSettings(4, kRate, static_cast<int>(points));
    s.m_start_datetime += wxTimeSpan::Milliseconds(first);
    *data.GetAcquisitionSettings() = s;
    data.m_block_list.emplace_back(index);
    CBlock& block = data.m_block_list.back();
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    for (CDataChannel* ch : block.GetRecordedChannelVectors()) {
        const std::vector<float>& wave = ch->GetChannelIndex() % 2 == 0 ? waves.arterial : waves.ventricular;
        ch->GetSamples().assign(wave.begin() + first, wave.begin() + first + points);
    }
    block.SetNumPoints(static_cast<int>(points));
    block.UpdateChannelData(s);
}

// Windows of 10 s from the block start, repeated every 10 s (or one window when not repeated).
COfflineCalcData TenSecondWindows(bool repeated)
{
    COfflineCalcData s = bench::FourPressures();
    s.m_params[29] = 0.0;
    s.m_params[30] = 10.0;
    s.m_params[31] = repeated ? 1.0 : 0.0;
    s.m_params[32] = 10.0;
    return s;
}

void Run(benchmark::State& state, CDataModule& data, bool repeated, long windows)
{
    size_t rows_found = 0;
    for (auto _ : state) {
        COfflineCalcData settings = TenSecondWindows(repeated);
        std::vector<std::vector<double>> rows;
        std::vector<wxString> texts;
        data.CalculateBPParametersDocument(settings, rows, texts, nullptr);
        rows_found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    if (static_cast<long>(rows_found) != windows)
        state.SkipWithError("the calculation did not give a row for every window");
    state.counters["windows"] = static_cast<double>(rows_found);
}

void BM_BPWholeFileWindows(benchmark::State& state)
{
    const long points = state.range(0) * 3600L * static_cast<long>(kRate);
    auto data = std::make_unique<CDataModule>();
    AddBlock(*data, 0, MakeWaves(points), 0, points);
    data->UpdateBlockList();
    Run(state, *data, true, points / kWindow);
}
BENCHMARK(BM_BPWholeFileWindows)->Arg(1)->Arg(24)->ArgNames({"hours"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BPEachWindowAlone(benchmark::State& state)
{
    const long points = state.range(0) * 3600L * static_cast<long>(kRate);
    auto data = std::make_unique<CDataModule>();
    const Waves waves = MakeWaves(points);
    const long windows = points / kWindow;
    for (long w = 0; w < windows; ++w) {
        const long first = w * kWindow;
        AddBlock(*data, static_cast<int>(w), waves, first, std::min(2 * kWindow, points - first));
    }
    data->UpdateBlockList();
    Run(state, *data, false, windows);
}
BENCHMARK(BM_BPEachWindowAlone)->Arg(1)->ArgNames({"hours"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
