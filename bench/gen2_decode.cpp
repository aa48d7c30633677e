// Decoding the TvxCrane's 16-bit sample stream (10 inputs per scan) into calibrated, anti-alias
// filtered rows as CTvxCraneDevice::ReadData does, against a plain memcpy of the same bytes. The
// fastest second-generation unit shares 200000 samples per second among its inputs; one core
// should decode at least 20 times that (4 million samples per second).
#include "devices/CTvxGen2Device.h"
#include "devices/Gen2Codec.h"
#include "model/CAcquisitionSettings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kInputs = 10;
constexpr int kRows = 10000;

// The channels of a Crane without hardware, set up for a recording of all ten inputs.
struct Crane
{
    explicit Crane(int oversampling) : device(-1, 16)
    {
        CAcquisitionSettings s;
        device.GetDeviceAcquisitionSettings(s);
        s.m_analog_ch_used = (1u << kInputs) - 1u;
        s.m_speed = 1000.0 / oversampling;
        device.DeviceSetup(s, kRows * kInputs, 1);
        for (int i = 0; i < kInputs; ++i)
            inputs.push_back(device.GetAnalogInputChannelPointer(static_cast<unsigned>(i)));
    }
    CTvxCraneDevice device;
    std::vector<CAnalogInChannel*> inputs;
    std::vector<CDigInputChannel*> digital;
};

std::vector<std::uint8_t> Batch(int oversampling)
{
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(kRows) * oversampling * kInputs * 2);
    for (std::size_t i = 0; i < raw.size(); i += 2) {
        const auto w = static_cast<std::uint16_t>(20000 + (i % 4096));
        raw[i] = static_cast<std::uint8_t>(w & 0xFF);
        raw[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    return raw;
}

void Counters(benchmark::State& state, std::size_t bytes)
{
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(bytes / 2);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["samples_per_second"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
}

void BM_CraneDecode(benchmark::State& state)
{
    const int oversampling = static_cast<int>(state.range(0));
    Crane crane(oversampling);
    const std::vector<std::uint8_t> raw = Batch(oversampling);
    std::vector<float> out(static_cast<std::size_t>(kRows) * kInputs);
    for (auto _ : state) {
        const long event = gen2::DecodeStatusRows(raw.data(), kRows, oversampling, crane.inputs,
                                                  static_cast<CDacChannel*>(nullptr),
                                                  static_cast<CDacChannel*>(nullptr), false, 0.0f,
                                                  crane.digital, out.data());
        benchmark::DoNotOptimize(event);
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state, raw.size());
}
BENCHMARK(BM_CraneDecode)->Arg(1)->Arg(20);

void BM_CraneMemcpy(benchmark::State& state)
{
    const std::vector<std::uint8_t> raw = Batch(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(raw.size());
    for (auto _ : state) {
        std::memcpy(out.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state, raw.size());
}
BENCHMARK(BM_CraneMemcpy)->Arg(1)->Arg(20);

} // namespace
