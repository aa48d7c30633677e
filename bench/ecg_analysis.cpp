// The ECG analysis over a one-hour single-channel recording at 1000 samples per second (4500
// beats, 900 groups of 5): the R-wave detection, and in the same run the module's classification,
// grouping and outlier text after it, and the averaged beat, wave points and results rows of every
// group with the results sheet's cells (goals: each at most the detection's time, linear in the
// beats).

#include "analysis/CECGClassifier.h"
#include "analysis/CECGGroupAverager.h"
#include "analysis/CResultsTable.h"
#include "common/ResultLabels.h"
#include "dsp/CAutoMarkCalculation.h"

#include <benchmark/benchmark.h>

#include <bitset>
#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr long HOUR_SAMPLES = 3600L * 1000L;

// One sharp R wave every 800 samples with a T wave behind it.
const std::deque<float>& HourOfEcg()
{
    static const std::deque<float> data = [] {
        std::deque<float> d;
        for (long i = 0; i < HOUR_SAMPLES; ++i) {
            const double x = static_cast<double>(i % 800) - 400.0;
            d.push_back(static_cast<float>(std::exp(-0.5 * x * x / 64.0) +
                                           0.3 * std::exp(-0.5 * (x - 300) * (x - 300) / 1600.0)));
        }
        return d;
    }();
    return data;
}

std::vector<double> HourSettings()
{
    std::vector<double> p(CECGClassifier::PARAM_COUNT, 0.0);
    p[1] = 2.0;
    p[2] = 5.0;
    p[3] = 10.0;
    p[4] = 150.0;
    p[6] = 50.0;
    p[7] = 250.0;
    p[8] = 300.0;
    p[12] = 10.0;
    p[13] = -10000.0;
    p[14] = 10000.0;
    p[16] = 10000.0;
    p[32] = 10000.0;
    const ECGThresholds t = ECGDetectionThresholds(HourOfEcg(), 1000.0f, p[1]);
    p[17] = t.m_upper;
    p[18] = t.m_lower;
    return p;
}

std::vector<CECGClassifierData> Detect(const std::vector<double>& p, std::vector<std::deque<float>>* windows = nullptr)
{
    std::vector<double> params = p;
    std::vector<CECGClassifierData> records;
    std::vector<std::deque<float>> beats;
    CAutoMarkCalculation().FindECG_R_Location(HourOfEcg(), records, beats, 1000.0f, -1, -1, params, 0.0, 0, nullptr);
    if (windows)
        *windows = std::move(beats);
    return records;
}

void BM_ECGHourDetection(benchmark::State& state)
{
    const std::vector<double> p = HourSettings();
    for (auto _ : state) {
        std::vector<CECGClassifierData> records = Detect(p);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_ECGHourDetection)->Unit(benchmark::kMillisecond);

// Seconds mode when state.range(0) is 1 (5 s groups), else groups of 5 beats.
void BM_ECGHourClassifyAndGroup(benchmark::State& state)
{
    std::vector<double> p = HourSettings();
    if (state.range(0))
        p[2] = -5.0;
    const std::vector<CECGClassifierData> records = Detect(p);
    CECGClassifier classifier;
    for (auto _ : state) {
        classifier.SetBeats(records);
        classifier.Classify(p);
        classifier.SortIntoGroups(p, -2, [](int) { return 1000.0; });
        wxString text = classifier.OutlierText();
        benchmark::DoNotOptimize(text.length());
    }
    state.counters["beats"] = classifier.BeatCount();
    state.counters["groups"] = classifier.GroupCount();
}
BENCHMARK(BM_ECGHourClassifyAndGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// After the groups: every group's averaged beat, its wave points and row, and the sheet's cells.
void BM_ECGHourAverageAndRows(benchmark::State& state)
{
    const std::vector<double> p = HourSettings();
    std::vector<std::deque<float>> windows;
    CECGClassifier classifier;
    classifier.SetBeats(Detect(p, &windows));
    classifier.Classify(p);
    classifier.SortIntoGroups(p, -2, [](int) { return 1000.0; });
    std::bitset<128> columns;
    columns.set();
    for (auto _ : state) {
        CECGGroupAverager::Result result =
            CECGGroupAverager(classifier, windows, [](int) { return 1000.0; }).Calculate(p);
        CResultsTable table;
        table.m_num_labels = ONLINE_ECG_COLUMNS;
        table.m_short_labels = Online_ECG_Short_Labels;
        table.m_columns = columns;
        table.m_num_rows = static_cast<int>(result.m_rows.size());
        table.m_row_values = &result.m_rows;
        table.m_ticks.assign(result.m_rows.size(), true);
        table.Fill();
        benchmark::DoNotOptimize(table.Cells().data());
    }
    state.counters["groups"] = classifier.GroupCount();
}
BENCHMARK(BM_ECGHourAverageAndRows)->Unit(benchmark::kMillisecond);

} // namespace
