// Speed of the recording's per-row store path.
//
// SaveOnlineData of the block being recorded for 16 analog channels with a calibration, two
// computed channels, one toolbar calculator (blood pressure), four event conditions, the sample
// file's text and the online buffers, in batches of 1000 rows; against a plain copy of the same
// rows (memcpy of the floats) in the same run. The counters give values per second; the ratio of
// the two times is the cost of the whole path over a copy. The goal is one core sustaining at
// least 4 million values per second (20 times the fastest unit's aggregate rate).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/string.h>

#include "acquisition/COnlineBlock.h"
#include "model/CDisplayChannel.h"
#include "model/CTvxOnlineCalcData.h"
#include "model/ViewsSections.h"

namespace {

constexpr int kChannels = 16;
constexpr int kBatch = 1000;

const std::vector<float>& Batch()
{
    static const std::vector<float> rows = [] {
        std::vector<float> r(static_cast<size_t>(kChannels) * kBatch);
        for (int i = 0; i < kBatch; ++i)
            for (int c = 0; c < kChannels; ++c)
                r[static_cast<size_t>(i * kChannels + c)] =
                    static_cast<float>(std::sin(0.01 * i + c) * (c + 1) + 0.001 * (i % 7));
        return r;
    }();
    return rows;
}

void BM_CopyRows(benchmark::State& state)
{
    const std::vector<float>& rows = Batch();
    std::vector<float> out(rows.size());
    for (auto _ : state) {
        std::memcpy(out.data(), rows.data(), rows.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * rows.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyRows);

void BM_StoreRows(benchmark::State& state)
{
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("plotrella_bench_store_" + std::to_string(::getpid()))).string();
    CAcquisitionSettings s;
    s.m_speed = 20000.0;
    s.m_acq_mode = 0;
    s.m_stop_mode_time = -1.0f;
    s.m_analog_units.assign(kChannels, CChannelUnitsSettings());
    for (CChannelUnitsSettings& units : s.m_analog_units) {
        units.m_cal_slope = 2.0;
        units.m_cal_offset = 0.5;
    }
    for (int c = 0; c < kChannels; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
    // Two computed channels: a Channel Math expression and the running rate of channel 0.
    s.m_comp_settings.resize(2);
    s.m_comp_units.resize(2);
    s.m_comp_settings[0].m_fn_type = 6;
    s.m_comp_settings[0].m_fn_str = wxT("A*B+C");
    s.m_comp_settings[0].m_raw_ch[0] = 0;
    s.m_comp_settings[0].m_raw_ch[1] = 1;
    s.m_comp_settings[0].m_raw_ch[2] = 2;
    s.m_comp_settings[1].m_fn_type = 1;
    s.m_comp_settings[1].m_raw_ch[0] = 3;
    for (CCompChannelSettings& comp : s.m_comp_settings)
        for (int j = 0; j < 4; ++j)
            comp.m_units[j] = &s.m_analog_units[0];

    CTvxOnlineCalcData bp;
    bp.PresetData(OnlineCalcWidthCount(static_cast<OnlineCalcKind>(1)));
    bp.m_calc_type = 2;
    bp.m_on_state = 2;
    bp.m_channel_ids = {0};
    bp.m_threshold_units = &s.m_analog_units[0];
    std::vector<CTvxOnlineCalcData*> records{&bp};

    std::vector<CEvent> events;
    for (int e = 0; e < 4; ++e) {
        CEvent event(s.m_speed, e, 2 + e % 4, 1.0, -1.0, true, 50 + e);
        event.m_sequence = e;
        events.push_back(event);
    }

    std::vector<CDisplayChannel> display;
    const std::vector<float>& rows = Batch();
    long points = 0;
    std::atomic<int> record{0x1};
    COnlineBlock block;
    block.SetupOnlineCalculations(records, static_cast<float>(s.m_speed));
    block.SetEventVector(events);
    if (block.SetupChannels(s, wxString::FromUTF8(folder), 100, display, record, 1u << 16, nullptr, 0) != 0) {
        state.SkipWithError("the block could not be set up");
        return;
    }
    long batches = 0;
    for (auto _ : state) {
        block.SaveOnlineData(rows.data(), kBatch, points, record, -1);
        // The samples of a long run are the deques' growth; keep memory flat between batches.
        if (++batches % 64 == 0) {
            state.PauseTiming();
            block.ClearChannelData();
            state.ResumeTiming();
        }
    }
    block.Stop(display);
    std::filesystem::remove_all(folder);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * rows.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreRows)->Unit(benchmark::kMicrosecond);

} // namespace
