// Display channel reads and measurements against the plain operations they wrap:
//   scaled reads over 100 000 points      vs the same arithmetic inline over a std::vector<float>
//   AutoScale over 100 000 points         vs std::minmax_element over the same deque
//   CalculateFFT, N = 100 000, 1 segment  vs a bare CTvxFFT::fft of that length
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/Events.h"
#include "dsp/CTvxFFT.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"

namespace {

constexpr int POINTS = 100000;

// Scale changes post an event each time; the benchmarks drop them.
float Sample(int i)
{
    // A slow sine of amplitude 3 (period about 6283 samples) carries a fast ripple of 0.25 (about
    // 17 samples), so values stay within -3.25 to 3.25, inside the -5 to 5 scale set in Loaded.
    // Sample(0) is 0.25. The result depends on i alone, so both sides of a comparison get equal
    // data.
    return static_cast<float>(std::sin(0.001 * i) * 3.0 + 0.25 * std::cos(0.37 * i));
}

// The channel is constructed with the address of units, so units is declared first and destroyed
// last. Use an instance in place: a copy's channel would not be pointed at the copy's units.
struct Loaded
{
    CChannelUnitsSettings units;
    CDisplayChannel channel;

    explicit Loaded(float speed = 1000.0f)
    {
        // BM_ScaledReads_InlineVector repeats these limits by hand as ymin -5 and range 10; change
        // both places together.
        units.m_scale_max = 5.0;
        units.m_scale_min = -5.0;
        channel = CDisplayChannel(0, 0, &units, nullptr);
        channel.ReserveDataSize(POINTS, 1);
        for (int i = 0; i < POINTS; ++i)
            channel.AddData(Sample(i));
        channel.OnDoneAddingData(POINTS, speed);
        channel.PadDataIfNecessary(POINTS);
    }
};

void BM_ScaledReads_DisplayChannel(benchmark::State& state)
{
    Loaded loaded;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < POINTS; ++i)
            sum += loaded.channel.GetScaledDataForGraph(i);
        // Nothing else uses the sum, so without this the compiler could drop the whole read loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_ScaledReads_DisplayChannel);

void BM_ScaledReads_InlineVector(benchmark::State& state)
{
    std::vector<float> data(POINTS);
    for (int i = 0; i < POINTS; ++i)
        data[static_cast<size_t>(i)] = Sample(i);
    double ymin = -5.0;
    double range = 10.0;
    // Hides the two values from the optimizer, which could otherwise fold them into the loop as
    // constants. A sample of 0.25 gives (0.25 + 5) / 10 = 0.525.
    benchmark::DoNotOptimize(ymin);
    benchmark::DoNotOptimize(range);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < POINTS; ++i)
            sum += static_cast<float>((static_cast<double>(data[static_cast<size_t>(i)]) - ymin) / range);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_ScaledReads_InlineVector);

void BM_AutoScale_DisplayChannel(benchmark::State& state)
{
    Loaded loaded;
    for (auto _ : state) {
        // The units persist between passes, so from the second pass on the call starts from the
        // limits the previous one left.
        loaded.channel.AutoScale(false);
        benchmark::DoNotOptimize(loaded.units.m_scale_max);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_AutoScale_DisplayChannel);

void BM_AutoScale_MinmaxElement(benchmark::State& state)
{
    Loaded loaded;
    const std::deque<float>& data = loaded.channel.GetDisplayData();
    for (auto _ : state) {
        // The result is a pair of iterators, and reading through them below needs a non-empty
        // deque, so POINTS must stay above zero.
        auto [lo, hi] = std::minmax_element(data.begin(), data.end());
        benchmark::DoNotOptimize(*lo);
        benchmark::DoNotOptimize(*hi);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_AutoScale_MinmaxElement);

void BM_Spectrum_CalculateFFT(benchmark::State& state)
{
    // 1000 points per second and a window of 100 s: N = 100 000, one segment.
    Loaded loaded(1000.0f);
    // Set through the class, not through one channel, so the positions outlast this benchmark.
    // Both ends count: 0 to 99 999 spans 100 000 points.
    CDisplayChannel::SetCursorPositions(0, POINTS - 1);
    std::vector<double> spectrum;
    for (auto _ : state) {
        const bool ok = loaded.channel.CalculateFFT(spectrum, 100.0f, false, true, false);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(BM_Spectrum_CalculateFFT)->Unit(benchmark::kMillisecond);

void BM_Spectrum_BareFFT(benchmark::State& state)
{
    std::vector<double> input(POINTS);
    for (int i = 0; i < POINTS; ++i)
        input[static_cast<size_t>(i)] = Sample(i);
    std::vector<double> re(POINTS), im(POINTS);
    CTvxFFT fft;
    for (auto _ : state) {
        // The transform overwrites its arrays, so each pass restores the real part and zeroes the
        // imaginary one; otherwise the second pass would transform the first one's output. Both
        // refills are inside the measured time.
        std::copy(input.begin(), input.end(), re.begin());
        std::fill(im.begin(), im.end(), 0.0);
        const bool ok = fft.fft(re.data(), im.data(), POINTS);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_Spectrum_BareFFT)->Unit(benchmark::kMillisecond);

} // namespace
