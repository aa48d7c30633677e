// Speed of the stimulator page's preview rebuild, which runs on the GUI thread at idle time.
//
// The yardstick is filling a deque with the 10000 floats the preview is planned for. The preview
// is built for the largest protocols a generous device allows: a Train of the most pulses at the
// longest period at the finest time step, and a Triangle with the longest rise time. Both must
// stay within a small multiple of the yardstick, whatever the limits.
#include <benchmark/benchmark.h>

#include <deque>

#include "stimulator/CStimPreviewBuilder.h"

namespace {

CDacChannelSettings LargestDevice(int protocol)
{
    CDacChannelSettings r;
    DAC_Common_Limits& l = r.m_limits;
    l.m_base_time_step = 0.00001f;
    l.m_max_steps = 65535;
    l.m_max_trains = 65535;
    l.m_max_width = 655.0f;
    l.m_max_pulse_width = 655.0f;
    l.m_max_intertrain = 655.0f;
    l.m_max_delay = 655.0f;
    l.m_protocol_mask = 0x7ff;
    l.m_features = 0xffff;
    r.m_time_res_code = 0;
    r.m_protocol = protocol;
    r.m_amplitude = 1.0f;
    r.m_stop_amplitude = 4.0f;
    r.m_num_pulses = l.m_max_steps;
    r.m_num_trains = l.m_max_trains;
    r.m_pulse_width = l.m_max_width;
    r.m_time_off = l.m_max_width;
    r.m_intertrain = l.m_max_intertrain;
    r.m_delay = l.m_max_delay;
    r.m_rise_time = static_cast<float>(l.m_max_steps) * l.m_max_width;
    r.CheckProtocol();
    return r;
}

void BM_FillDeque10000(benchmark::State& state)
{
    for (auto _ : state) {
        std::deque<float> samples;
        for (int i = 0; i < CStimPreviewBuilder::kMaxSamples; ++i)
            samples.push_back(static_cast<float>(i));
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_FillDeque10000);

void Preview(benchmark::State& state, int protocol)
{
    const CDacChannelSettings device = LargestDevice(protocol);
    for (auto _ : state) {
        CDacChannelSettings r = device;
        r.m_trains = device.m_trains;
        r.m_pulses_per_train = device.m_pulses_per_train;
        r.m_level_step = device.m_level_step;
        CStimPreviewBuilder preview;
        preview.Build(r, r.GetTimeStep());
        benchmark::DoNotOptimize(preview.m_samples);
    }
}

void BM_StimPreview_Train(benchmark::State& state)
{
    Preview(state, CDacChannelSettings::PROTOCOL_TRAIN);
}
BENCHMARK(BM_StimPreview_Train);

void BM_StimPreview_Triangle(benchmark::State& state)
{
    Preview(state, CDacChannelSettings::PROTOCOL_TRIANGLE);
}
BENCHMARK(BM_StimPreview_Triangle);

} // namespace
