// Decoding the Oriole family's 32-bit sample stream (16 inputs and 16 read-backs per scan) into
// calibrated rows, against a plain memcpy of the same bytes. The unit's aggregate rate is 32 words
// × 5000 scans per second = 160000 words per second; the decode should keep up with at least 20
// times 3.2 million words per second (64 million), well beyond it.
#include "devices/OrioleCodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kInputs = 16;
constexpr int kWordsPerScan = 2 * kInputs;
constexpr int kRows = 500; // one 100 ms batch at 5000 rows per second

struct Channels
{
    Channels()
        : analog(kInputs), dacs(kInputs)
    {
        for (auto& ch : analog) {
            ch.SetNumChModes(1, 0);
            ch.PushChannelModeSetting(oriole::AnalogRecordMode(), wxT("Volts"), wxT("Record"), -1, -1, 0, 0);
        }
        for (auto& ch : dacs) {
            ch.SetNumChModes(1, 0);
            ch.PushChannelModeSetting(oriole::ReadBackMode(), wxT("Volts"), wxT("Record"), -1, -1, 0, 0);
        }
        for (auto& ch : analog)
            used_analog.push_back(&ch);
        for (auto& ch : dacs)
            used_dacs.push_back(&ch);
    }
    std::vector<CAnalogInChannel> analog;
    std::vector<CHardwareChannel> dacs;
    std::vector<CAnalogInChannel*> used_analog;
    std::vector<CHardwareChannel*> used_dacs;
    std::vector<CDigInputChannel*> used_digital;
};

std::vector<std::uint8_t> Batch(int oversampling)
{
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(kRows) * oversampling * kWordsPerScan * 4);
    for (std::size_t i = 0; i < raw.size(); i += 4) {
        const std::uint32_t w = 0x20000000u + static_cast<std::uint32_t>(i << 3);
        std::memcpy(&raw[i], &w, 4);
    }
    return raw;
}

void Counters(benchmark::State& state, std::size_t bytes)
{
    const double words = static_cast<double>(state.iterations()) * static_cast<double>(bytes / 4);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["words_per_second"] = benchmark::Counter(words, benchmark::Counter::kIsRate);
}

void BM_OrioleDecode(benchmark::State& state)
{
    const int oversampling = static_cast<int>(state.range(0));
    Channels ch;
    const std::vector<std::uint8_t> raw = Batch(oversampling);
    std::vector<float> out(static_cast<std::size_t>(kRows) * kWordsPerScan);
    for (auto _ : state) {
        const long event = oriole::DecodeRows(raw.data(), kRows, oversampling, ch.used_analog,
                                              ch.used_dacs, ch.used_digital, out.data());
        benchmark::DoNotOptimize(event);
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state, raw.size());
}
BENCHMARK(BM_OrioleDecode)->Arg(1)->Arg(25);

void BM_OrioleMemcpy(benchmark::State& state)
{
    const int oversampling = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> raw = Batch(oversampling);
    std::vector<std::uint8_t> out(raw.size());
    for (auto _ : state) {
        std::memcpy(out.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state, raw.size());
}
BENCHMARK(BM_OrioleMemcpy)->Arg(1)->Arg(25);

} // namespace
