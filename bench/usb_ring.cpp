// The USB connection's ring buffer: draining it with ReadData against plain memcpy, and the reader
// thread over the simulated bus at full speed with a consumer draining it.
#include "acquisition/CUSB.h"
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kBatch = 64 * 1024;
// The fastest unit: 200000 samples per second of 2 bytes.
constexpr double kFastestUnitBytesPerSecond = 400000.0;

// Copies one ring's worth (1 MiB) in 64 KiB batches.
void BM_Memcpy64KiB(benchmark::State& state)
{
    std::vector<unsigned char> ring(CUSB::RING_SIZE, 1);
    std::vector<unsigned char> out(kBatch);
    for (auto _ : state)
    {
        for (std::size_t pos = 0; pos < ring.size(); pos += kBatch)
        {
            std::memcpy(out.data(), ring.data() + pos, kBatch);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * CUSB::RING_SIZE);
}
BENCHMARK(BM_Memcpy64KiB);

// One streaming connection over a simulated unit whose bus runs on `clock`.
struct Stream
{
    Stream(CClock& clock, std::uint64_t bytes_per_second) : bus(clock), backend(bus), usb(backend)
    {
        SimUnit& unit = bus.AddUnit(16);
        unit.StartStream(bytes_per_second);
        ok = usb.OpenUsbDev(TVX_USB_VENDOR_ID, 0) == 16 &&
             usb.StartRecordingDataFromDevice(10000000) == 0;
    }
    ~Stream() { usb.StopRecording(); }

    SimUsbBus bus;
    SimUsbBackend backend;
    CUSB usb;
    bool ok = false;
};

// Drains one full ring (1 MiB) in 64 KiB batches with ReadData. The unit's bus runs on virtual
// time: between the timed drains the clock is moved on by exactly one ring's worth of stream, so
// the reader refills the ring and never overruns.
void BM_ReadData64KiB(benchmark::State& state)
{
    CVirtualClock clock;
    constexpr std::uint64_t rate = 1048576; // one ring per second of virtual time
    Stream stream(clock, rate);
    if (!stream.ok)
    {
        state.SkipWithError("the simulated unit did not stream");
        return;
    }
    std::vector<unsigned char> out(kBatch);
    for (auto _ : state)
    {
        state.PauseTiming();
        clock.Advance(std::chrono::seconds(1));
        while (stream.usb.GetNumOfBytesAvailable() < CUSB::RING_SIZE && stream.usb.IsRunning())
            std::this_thread::yield();
        state.ResumeTiming();
        for (int pos = 0; pos < CUSB::RING_SIZE; pos += kBatch)
        {
            if (stream.usb.ReadData(out.data(), kBatch) != 0)
            {
                state.SkipWithError("the stream ended");
                break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * CUSB::RING_SIZE);
    clock.SetAutoAdvance(true);
}
BENCHMARK(BM_ReadData64KiB);

void BM_ReaderThroughput(benchmark::State& state)
{
    // A unit fifty times faster than the fastest real one (20 MB/s). The ring never overwrites
    // unread bytes, so an unbounded unit would overrun whenever the consumer is descheduled for
    // longer than the ring lasts; at this rate the ring covers 50 ms.
    Stream stream(GetClock(), 20000000);
    if (!stream.ok)
    {
        state.SkipWithError("the simulated unit did not stream");
        return;
    }
    std::vector<unsigned char> out(kBatch);
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        int drained = 0;
        while (drained < CUSB::RING_SIZE)
        {
            const int n = std::min(stream.usb.GetNumOfBytesAvailable(), kBatch);
            if (n <= 0)
            {
                if (!stream.usb.IsRunning())
                {
                    state.SkipWithError("the stream ended (overrun)");
                    return;
                }
                std::this_thread::yield();
                continue;
            }
            stream.usb.ReadData(out.data(), n);
            drained += n;
        }
        bytes += drained;
    }
    state.SetBytesProcessed(bytes);
    state.counters["x_fastest_unit"] =
        benchmark::Counter(static_cast<double>(bytes) / kFastestUnitBytesPerSecond,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaderThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
