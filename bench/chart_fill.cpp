// The chart fill (CDataModule::GetDataToDisplay) of 100 000 display points for 16 channels against
// appending the same number of floats to the same display buffers in a plain loop:
//   every block at the display speed (plain copy)     goal: within 1.5 x the reference
//   blocks at 1000 and 400 samples per second (2.5)    goal: within 3 x
//   blocks at 1000 and 500 samples per second (2)      goal: within 3 x
// Each case runs three ways: without the min/max summary of the display buffers (".../summary:0"),
// building it as the fill appends, as the program does (".../summary:1"), and the fill followed by
// building every channel's summary in one pass when first asked for (".../summary:2"); goal: the
// summary adds at most 10 % to the fill.
#include <cmath>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/Events.h"
#include "datamodule/CDataModule.h"
#include "support/BenchSettings.h"

namespace {

constexpr int CHANNELS = 16;
constexpr int POINTS = 100000;

CAcquisitionSettings Settings(double speed, int points)
{
    return bench::AnalogSettings(CHANNELS, speed, points);
}

// A data module with 16 displayed channels and blocks of the given speeds and point counts.
struct Document
{
    CDataModule data;

    explicit Document(const std::vector<std::pair<double, int>>& blocks)
    {
        data.m_acquisition_settings = Settings(1000.0, 0);
        data.OnAcquisitionSettingsChanged(false);
        int index = 0;
        for (const auto& [speed, points] : blocks) {
            data.m_block_list.emplace_back(index++);
            CBlock& block = data.m_block_list.back();
            block.SetAcqSettings(Settings(speed, points));
            block.SetupDataChannels();
            int c = 0;
            for (CDataChannel* channel : block.GetRecordedChannelVectors()) {
                for (int k = 0; k < points; ++k)
                    channel->AppendToOfflineDisplayData(std::sin(0.001 * k + c));
                ++c;
            }
        }
        data.UpdateBlockList();
    }

    void Fill(benchmark::State& state, double start, double time)
    {
        const bool build = CDisplayChannel::m_build_display_summary;
        CDisplayChannel::m_build_display_summary = state.range(0) == 1;
        for (auto _ : state) {
            double s = start;
            double t = time;
            const int result = data.GetDataToDisplay(s, t);
            benchmark::DoNotOptimize(result);
            if (state.range(0) == 2)
                for (CDisplayChannel& channel : data.m_display_channels)
                    benchmark::DoNotOptimize(channel.GetDisplaySummary().GetCount());
        }
        CDisplayChannel::m_build_display_summary = build;
        state.SetItemsProcessed(state.iterations() * CHANNELS * POINTS);
    }
};

// Registers a case with and without building the summary.
void WithAndWithoutSummary(benchmark::internal::Benchmark* b)
{
    b->ArgName("summary")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

void BM_Fill_Reference(benchmark::State& state)
{
    Document doc({{1000.0, 120000}});
    const bool build = CDisplayChannel::m_build_display_summary;
    CDisplayChannel::m_build_display_summary = state.range(0) == 1;
    for (auto _ : state) {
        float v = 0.0f;
        for (CDisplayChannel& channel : doc.data.m_display_channels) {
            channel.ReserveDataSize(POINTS, 1);
            for (int i = 0; i < POINTS; ++i)
                channel.AddData(v += 0.5f);
            if (state.range(0) == 2)
                benchmark::DoNotOptimize(channel.GetDisplaySummary().GetCount());
        }
        benchmark::DoNotOptimize(v);
    }
    CDisplayChannel::m_build_display_summary = build;
    state.SetItemsProcessed(state.iterations() * CHANNELS * POINTS);
}
BENCHMARK(BM_Fill_Reference)->Apply(WithAndWithoutSummary);

void BM_Fill_Copy(benchmark::State& state)
{
    Document doc({{1000.0, 60000}, {1000.0, 60000}});
    doc.Fill(state, 10.0, 100.0);
}
BENCHMARK(BM_Fill_Copy)->Apply(WithAndWithoutSummary);

void BM_Fill_FiveForTwo(benchmark::State& state)
{
    Document doc({{1000.0, 50000}, {400.0, 40000}});
    doc.Fill(state, 0.0, 100.0);
}
BENCHMARK(BM_Fill_FiveForTwo)->Apply(WithAndWithoutSummary);

void BM_Fill_WholeRatio(benchmark::State& state)
{
    Document doc({{1000.0, 50000}, {500.0, 25000}});
    doc.Fill(state, 0.0, 100.0);
}
BENCHMARK(BM_Fill_WholeRatio)->Apply(WithAndWithoutSummary);

} // namespace
