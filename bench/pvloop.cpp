// The PV-loop module's work after a cursor move: the loop detection with every loop's values over
// 10^5 display points holding 200 loops, and the average of 50 included loops of 500 display
// points, in one iteration (goal: within one 60 Hz frame, 16 ms). The display-buffer fill of a
// channel change is timed beside it, and the relations' pass over 50 included loops of 500 display
// points (fits, PVA with its formula evaluations, E(t); goal 16 ms as well).

#include "analysis/CPVAverageLoop.h"
#include "analysis/CPVLoopDetection.h"
#include "analysis/CPVLoopRelations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr int POINTS = 100000;
constexpr int LOOP = POINTS / 200;
constexpr double PI = 3.14159265358979323846;

struct Channels
{
    Channels()
    {
        for (int i = 0; i < POINTS; ++i) {
            const double t = 2.0 * PI * i / LOOP;
            pressure.push_back(static_cast<float>(60.0 + 50.0 * std::sin(t)));
            volume.push_back(static_cast<float>(100.0 + 40.0 * std::cos(t)));
        }
    }
    std::deque<float> pressure;
    std::deque<float> volume;
};

const Channels& Data()
{
    static const Channels data;
    return data;
}

CPVLoopDetection Loaded()
{
    CPVLoopDetection d;
    d.Load(Data().pressure, Data().volume, {}, 200.0, 0.0, 200.0, 0.0, 1000.0f);
    return d;
}

void BM_PVLoopFill(benchmark::State& state)
{
    for (auto _ : state) {
        CPVLoopDetection d = Loaded();
        benchmark::DoNotOptimize(d.DpdtMax());
    }
}
BENCHMARK(BM_PVLoopFill)->Unit(benchmark::kMillisecond);

void BM_PVLoopCursorMove(benchmark::State& state)
{
    CPVLoopDetection d = Loaded();
    const CPVScale scale{200.0, 0.0, 200.0, 0.0};
    for (auto _ : state) {
        d.Detect(-1.0, -1.0, CPVLoopSettings{});
        const std::vector<int>& starts = d.CycleStarts();
        std::vector<bool> included(starts.size(), false);
        for (size_t i = 0; i < 50 && i < included.size(); ++i)
            included[i] = true;
        const std::vector<CRealPoint> avg =
            CPVAverageLoop::Calculate(d.PressureValues(), d.VolumeValues(), starts, included, scale);
        benchmark::DoNotOptimize(avg.data());
    }
    state.counters["loops"] = d.NumCycles();
}
BENCHMARK(BM_PVLoopCursorMove)->Unit(benchmark::kMillisecond);

// 50 loops of 500 points shrinking beat by beat, so every relation can be fitted.
void BM_PVLoopRelations(benchmark::State& state)
{
    constexpr int loops = 51;
    std::deque<float> pressure, volume;
    for (int i = 0; i < loops * LOOP; ++i) {
        const int beat = i / LOOP;
        const double t = 2.0 * PI * i / LOOP;
        pressure.push_back(static_cast<float>(60.0 - 0.3 * beat + (50.0 - 0.5 * beat) * std::sin(t)));
        volume.push_back(static_cast<float>(100.0 - 0.6 * beat + (40.0 - 0.3 * beat) * std::cos(t)));
    }
    CPVLoopDetection d;
    d.Load(pressure, volume, {}, 200.0, 0.0, 200.0, 0.0, 1000.0f);
    d.Detect(-1.0, -1.0, CPVLoopSettings{});
    std::vector<std::vector<double>> rows = d.CycleValues();
    const std::vector<int> starts = d.CycleStarts();
    CPVLoopInput in;
    in.pressure = &d.PressureValues();
    in.volume = &d.VolumeValues();
    in.ecg = &d.EcgValues();
    in.starts = &starts;
    in.included.assign(rows.size(), true);
    in.selected = 0;
    in.shown.fill(true);
    in.scale = {200.0, 0.0, 200.0, 0.0};
    in.rate = 1000.0;
    CPVLoopRelations relations;
    CPVLoopRelations::Outcome outcome = CPVLoopRelations::NOTHING;
    for (auto _ : state) {
        CPVAxisRanges ranges;
        wxString report;
        outcome = relations.Update(rows, in, ranges, report, {});
        benchmark::DoNotOptimize(report.length());
    }
    state.counters["loops"] = static_cast<double>(rows.size());
    state.counters["complete"] = outcome == CPVLoopRelations::COMPLETE ? 1.0 : 0.0;
}
BENCHMARK(BM_PVLoopRelations)->Unit(benchmark::kMillisecond);

} // namespace
