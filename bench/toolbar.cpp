// Speed of the toolbar calculators on the recording thread.
//
// A plain copy of one 256-float row is the yardstick. Each calculator's Eval is timed on
// ordinary rows (rows that complete no report) and on a stream in which every row or every
// second row completes a report (publication to the hand-over included; the time per row is an
// upper bound for a reporting row plus an ordinary one). The OSB window-end row (the variability
// FFT) is timed alone, with a 1-minute window at 1 kS/s and at 100 kS/s.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "compute/CTvxOnlineGenericCalcFn.h"
#include "compute/CTvxOnlineOSBCalc.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CTvxOnlineCalcData.h"

namespace {

constexpr int kRows = 4096;
using Row = std::array<float, 256>;

// Rows whose channels 0 … 2 hold `value(k, channel)`; the rest 0.5.
template <typename F>
std::vector<Row> Rows(F value)
{
    std::vector<Row> rows(kRows);
    for (int k = 0; k < kRows; ++k) {
        rows[static_cast<size_t>(k)].fill(0.5f);
        for (int c = 0; c < 3; ++c)
            rows[static_cast<size_t>(k)][static_cast<size_t>(c)] = value(k, c);
    }
    return rows;
}

// Ordinary rows: slowly varying values that never cross the thresholds used below.
const std::vector<Row>& QuietRows()
{
    static const std::vector<Row> rows = Rows([](int k, int c) { return 20.0f + 0.001f * static_cast<float>(k + c); });
    return rows;
}

// Rows alternating between 100 and 0 on every channel: a crossing every second row.
const std::vector<Row>& AlternatingRows()
{
    static const std::vector<Row> rows = Rows([](int k, int) { return k % 2 == 0 ? 100.0f : 0.0f; });
    return rows;
}

CTvxOnlineCalcData MakeRecord(int type, double rate, double window_param = 1.0, int minutes = 1)
{
    CTvxOnlineCalcData r;
    r.PresetData(ToolbarOutputCount(type));
    r.m_sample_rate = rate;
    r.m_calc_type = type;
    r.m_on_state = 1;
    r.m_group_size = type == 5 ? minutes : 1;
    switch (type) {
    case 1:
        r.m_channel_ids = {0, 1};
        r.m_calc_params = {0, 80, 30};
        break;
    case 2:
        r.m_channel_ids = {0};
        r.m_calc_params = {0, 80, 30};
        break;
    case 3:
        r.m_channel_ids = {0, 1, 2};
        r.m_calc_params = {0, 80, 30, 21, 0.04, 70, 1};
        break;
    case 4:
        r.m_channel_ids = {0, 1, 2};
        r.m_calc_params = {window_param, 20.93, 0.04, 70};
        break;
    default:
        r.m_channel_ids = {0, 1, 2};
        r.m_calc_params = {0, 60, 10, 0};
        break;
    }
    return r;
}

void BM_RowCopy(benchmark::State& state)
{
    const auto& rows = QuietRows();
    Row row{};
    for (auto _ : state) {
        for (const Row& r : rows) {
            std::memcpy(row.data(), r.data(), sizeof(row));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RowCopy);

// type: 1 PV loop … 5 OSB. Ordinary rows: no crossings (and, for the mixing chamber and OSB,
// windows far longer than the stream).
void BM_OrdinaryRow(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    CTvxOnlineCalcData record = MakeRecord(type, 1000.0, 1.0e7, 1000);
    record.m_sample_rate = 1000.0;
    record.PrepareResultRing();
    auto calc = NewToolbarCalculator(type, &record);
    const auto& rows = QuietRows();
    int reports = 0;
    for (auto _ : state)
        for (const Row& r : rows)
            reports += calc->Eval(r.data());
    benchmark::DoNotOptimize(reports);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OrdinaryRow)->DenseRange(1, 5)->ArgName("type");

// Reporting rows: PV loop, blood pressure and metabolic cart report at every second row; the
// mixing chamber with a one-row window at every row. The consumer drains the ring between runs.
void BM_ReportingRow(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    CTvxOnlineCalcData record = MakeRecord(type, 1.0, 1.0);
    record.m_sample_rate = type == 4 ? 1.0 : 1000.0;
    record.PrepareResultRing();
    auto calc = NewToolbarCalculator(type, &record);
    const auto& rows = AlternatingRows();
    CTvxResultRow drained;
    for (auto _ : state) {
        for (const Row& r : rows)
            calc->Eval(r.data());
        state.PauseTiming();
        while (record.DrainRow(drained)) {
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["reports_per_row"] =
        static_cast<double>(record.PublishedRows()) / static_cast<double>(state.iterations() * kRows);
}
BENCHMARK(BM_ReportingRow)->DenseRange(1, 4)->ArgName("type");

// The OSB window-end row alone (the variability FFT and the report), with a 1-minute window.
void BM_OSBWindowEnd(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    CChannelUnitsSettings units;
    CTvxOnlineCalcData record = MakeRecord(5, rate);
    record.m_sample_rate = rate;
    record.m_threshold_units = &units;
    record.m_second_units = &units;
    record.PrepareResultRing();
    CTvxOnlineOSBCalc calc(&record);
    const auto& rows = QuietRows();
    const int64_t n = calc.WindowRows();
    CTvxResultRow drained;
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i + 1 < n; ++i)
            calc.Eval(rows[static_cast<size_t>(i % kRows)].data());
        while (record.DrainRow(drained)) {
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(calc.Eval(rows[0].data()));
    }
    state.counters["spectrum_points"] = static_cast<double>(calc.SpectrumPoints());
}
BENCHMARK(BM_OSBWindowEnd)->Arg(1000)->Arg(100000)->ArgName("rate")->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace
