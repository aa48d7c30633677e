// Clocking raw readings into hardware channels, against the same arithmetic written inline:
// convert, multiply-add, two biquad steps, add; and for digital inputs, one OR. The counter
// "allocations" must stay 0.
#include "model/CHardwareChannel.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
// Pushes 4096 pseudo-random readings through the channel classes and through equivalent arithmetic
// written by hand. The replaced global operator new raises this counter, and the two channel
// benchmarks report how far it moved during their loops. BM_ClockDataIn_int16 pairs with
// BM_InlineReference at the same ratio, and the digital input benchmark with BM_DigInput_InlineOr.
// The replacement acts on the whole program, so allocations by other threads would be counted too.
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so a request for zero bytes asks
    // for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both delete forms must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::vector<unsigned short> Readings()
{
    std::vector<unsigned short> raw(4096);
    unsigned state = 12345;
    for (auto& r : raw) {
        // Unsigned arithmetic wraps modulo 2^32, as this generator needs. The upper 16 bits are
        // kept because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        r = static_cast<unsigned short>(state >> 16);
    }
    return raw;
}

void BM_ClockDataIn_int16(benchmark::State& state)
{
    const int ratio = static_cast<int>(state.range(0));
    const std::vector<unsigned short> raw = Readings();
    CAnalogInChannel ch;
    ch.SetCurrentChannelMode(0);
    // This is 0.0625, the same figure as the 1.0 / 16.0 given to the filter in BM_InlineReference;
    // change both together. It does not follow the benchmark's ratio.
    ch.SetOverSamplingRatio(1.0f / (2.0f * 8.0f));
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        float out = 0.0f;
        // The ratio must divide 4096, or the last group would read past the end. Ratio 8 gives 512
        // groups.
        for (size_t i = 0; i < raw.size(); i += static_cast<size_t>(ratio)) {
            for (int r = 0; r < ratio; ++r)
                ch.ClockDataIn_int16(raw[i + static_cast<size_t>(r)]);
            out += ch.GetCurrentValue();
        }
        benchmark::DoNotOptimize(out);
        // The difference spans just the clocking loop, so the vector made by Readings is not
        // counted.
        allocations += g_allocations.load() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(raw.size()));
}
BENCHMARK(BM_ClockDataIn_int16)->Arg(1)->Arg(8);

// One biquad with its history; index 2 is the newest value and 0 the oldest. The feedback terms
// are added, so a1 and a2 must already carry their sign.
struct InlineStage
{
    double b0, b1, b2, a1, a2;
    double x0 = 0, x1 = 0, x2 = 0, y0 = 0, y1 = 0, y2 = 0;
    double Clock(double in)
    {
        // Shift from the oldest end, since the reverse order would overwrite values before they
        // are moved.
        x0 = x1;
        x1 = x2;
        x2 = in;
        y0 = y1;
        y1 = y2;
        y2 = b0 * x2 + b1 * x1 + b2 * x0 + a1 * y1 + a2 * y0;
        return y2;
    }
};

void BM_InlineReference(benchmark::State& state)
{
    const int ratio = static_cast<int>(state.range(0));
    const std::vector<unsigned short> raw = Readings();
    CIIRBesselFilter design;
    design.SetOnlineFilter(1.0 / 16.0, 0);
    InlineStage stage[2];
    // The coefficients have no defaults, so all five must be filled for both stages before Clock
    // runs.
    for (int k = 0; k < 2; ++k) {
        const auto& s = design.GetStage(k);
        stage[k].b0 = s.b0;
        stage[k].b1 = s.b1;
        stage[k].b2 = s.b2;
        stage[k].a1 = s.a1;
        stage[k].a2 = s.a2;
    }
    // Maps 0 to -5 and 65535 to +5.
    const float slope = 10.0f / 65535.0f;
    const float offset = -5.0f;
    for (auto _ : state) {
        float out = 0.0f;
        for (size_t i = 0; i < raw.size(); i += static_cast<size_t>(ratio)) {
            float sum = 0.0f;
            for (int r = 0; r < ratio; ++r) {
                const float v = offset + static_cast<float>(raw[i + static_cast<size_t>(r)]) * slope;
                // Stage 0 feeds stage 1, and the sum is narrowed to float at every step.
                sum = static_cast<float>(static_cast<double>(sum) + stage[1].Clock(stage[0].Clock(v)));
            }
            out += sum / static_cast<float>(ratio);
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(raw.size()));
}
BENCHMARK(BM_InlineReference)->Arg(1)->Arg(8);

void BM_DigInput_ClockDataIn_int16(benchmark::State& state)
{
    const std::vector<unsigned short> raw = Readings();
    CDigInputChannel din;
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        std::uint32_t out = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            din.ClockDataIn_int16(raw[i], 0);
            out ^= din.GetCurrentValue();
        }
        benchmark::DoNotOptimize(out);
        allocations += g_allocations.load() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(raw.size()));
}
BENCHMARK(BM_DigInput_ClockDataIn_int16);

void BM_DigInput_InlineOr(benchmark::State& state)
{
    const std::vector<unsigned short> raw = Readings();
    std::uint32_t word = 0;
    for (auto _ : state) {
        std::uint32_t out = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            word |= raw[i];
            out ^= word;
            // Clearing after each reading makes every OR start from zero, so out ends as the XOR
            // of all readings.
            word = 0;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(raw.size()));
}
BENCHMARK(BM_DigInput_InlineOr);

} // namespace
