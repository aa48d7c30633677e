#include "ToolbarFixtures.h"

#include "compute/CTvxOnlineBPCalc.h"
#include "compute/CTvxOnlineMBCartCalc.h"
#include "compute/CTvxOnlineMixingChamberCalc.h"
#include "compute/CTvxOnlineOSBCalc.h"
#include "compute/CTvxOnlinePVLoopCalc.h"
#include "model/CChannelUnitsSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace toolbartest;

namespace {

constexpr double kPi = std::numbers::pi;

// A PV-loop record on pressure 0 and volume 1 with absolute thresholds 80 and 30.
CTvxOnlineCalcData PVRecord(int group = 1, double rate = 1000.0)
{
    return Record(1, {0, 1}, {0, 80, 30}, rate, group);
}

// Feeds `beats` loops after 10 rows of low pressure (so that the first high row is a crossing).
// Returns, per report, the outputs at that row.
std::vector<std::vector<double>> RunLoops(CTvxOnlineCalcData& r, int beats,
                                          const std::function<RectangularLoop(int)>& loop_of_beat = {})
{
    CTvxOnlinePVLoopCalc calc(&r);
    std::vector<std::vector<double>> reports;
    const long rows = 10 + beats * RectangularLoop::kPeriod + 1;
    Feed(
        calc, rows,
        [&](long i, float* row) {
            double p = 10.0, v = 100.0;
            if (i >= 10) {
                const long k = i - 10;
                const int beat = static_cast<int>(k / RectangularLoop::kPeriod);
                const RectangularLoop loop = loop_of_beat ? loop_of_beat(beat) : RectangularLoop{};
                loop.At(k % RectangularLoop::kPeriod, p, v);
            }
            row[0] = static_cast<float>(p);
            row[1] = static_cast<float>(v);
        },
        [&](long, int result) {
            if (result)
                reports.push_back(r.m_outputs);
        });
    return reports;
}

} // namespace

TEST(PVLoopToolbar, FirstBeatReportsItsLoopAtTheSecondCrossing)
{
    CTvxOnlineCalcData r = PVRecord();
    CTvxOnlinePVLoopCalc calc(&r);
    std::array<float, 256> row{};
    long reported_at = -1;
    for (long i = 0; i < 10 + RectangularLoop::kPeriod + 1 && reported_at < 0; ++i) {
        double p = 10.0, v = 100.0;
        if (i >= 10)
            RectangularLoop{}.At((i - 10) % RectangularLoop::kPeriod, p, v);
        row[0] = static_cast<float>(p);
        row[1] = static_cast<float>(v);
        if (calc.Eval(row.data()))
            reported_at = i;
        else
            ASSERT_EQ(r.m_outputs, std::vector<double>(20, 0.0)) << i;
    }
    ASSERT_EQ(reported_at, 10 + RectangularLoop::kPeriod);

    const double rate = 1000.0;
    const std::vector<double>& o = r.m_outputs;
    EXPECT_EQ(o[0], 1.0);
    EXPECT_NEAR(o[1], reported_at / rate, 1e-12);
    EXPECT_NEAR(o[2], 60.0 * rate / RectangularLoop::kPeriod, 1e-9);
    EXPECT_EQ(o[3], 100.0); // ESP
    EXPECT_EQ(o[4], 10.0);  // EDP: a real end-diastolic point from the first beat on
    EXPECT_EQ(o[5], 100.0);
    EXPECT_EQ(o[6], 10.0);
    EXPECT_EQ(o[9], 100.0);
    EXPECT_EQ(o[10], 50.0);
    EXPECT_EQ(o[11], 50.0);  // ESV
    EXPECT_EQ(o[12], 100.0); // EDV
    EXPECT_EQ(o[13], 50.0);  // SV
    EXPECT_NEAR(o[14], o[2] * 50.0, 1e-9);
    EXPECT_NEAR(o[15], 50.0, 1e-12); // EF
    EXPECT_NEAR(o[16], 4500.0 * 0.000133, 1e-12);
    // The ejection: 1 uL a row against 100 mmHg (the filling's 1 uL a row at 10 mmHg is none).
    EXPECT_NEAR(o[17], 100.0 * rate * 0.000133, 1e-9);
    EXPECT_NEAR(o[18], o[17] / (100.0 * 100.0), 1e-15);
    EXPECT_NEAR(o[19], 2.0, 1e-12);
    EXPECT_EQ(r.PublishedRows(), 1u);
}

TEST(PVLoopToolbar, GroupsAverageBeatsAndStrokeWorkHoldsForEveryGroupSize)
{
    struct Case
    {
        int group;
        std::vector<double> beat_numbers;
    };
    const Case cases[] = {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, {2, 5, 8}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const Case& c : cases) {
        CTvxOnlineCalcData r = PVRecord(c.group);
        const auto reports = RunLoops(r, 9);
        ASSERT_EQ(reports.size(), c.beat_numbers.size()) << c.group;
        for (size_t k = 0; k < reports.size(); ++k) {
            EXPECT_EQ(reports[k][0], c.beat_numbers[k]) << c.group;
            EXPECT_NEAR(reports[k][16], 0.5985, 1e-12) << c.group;
            EXPECT_EQ(reports[k][12], 100.0) << c.group;
        }
    }
    // Time is the mean of the group's beat ends: beats end every 112 rows from row 122.
    CTvxOnlineCalcData r = PVRecord(3);
    const auto reports = RunLoops(r, 6);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NEAR(reports[1][1], (122.0 + 4 * 112.0) / 1000.0, 1e-12);
}

TEST(PVLoopToolbar, ThresholdsInEitherOrderAndPercentagesFollowTheRange)
{
    // The larger threshold is the upper one; the calculator leaves the record, which the windows
    // read while it runs, as the user set it.
    CTvxOnlineCalcData reversed = Record(1, {0, 1}, {0, 30, 80}, 1000.0);
    CTvxOnlineCalcData ordered = PVRecord();
    const auto from_reversed = RunLoops(reversed, 3);
    EXPECT_EQ(reversed.m_calc_params, (std::vector<double>{0, 30, 80}));
    ASSERT_FALSE(from_reversed.empty());
    EXPECT_EQ(from_reversed, RunLoops(ordered, 3));

    // 8 % and 3 % of 0 … 1000 are 80 and 30: the stroke-work area is measured against the mid
    // pressure 55, not against the mean of the percentages.
    CChannelUnitsSettings range;
    range.m_scale_min = 0.0;
    range.m_scale_max = 1000.0;
    CTvxOnlineCalcData pct = Record(1, {0, 1}, {1, 3, 8}, 1000.0);
    pct.m_threshold_units = &range;
    const auto reports = RunLoops(pct, 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NEAR(reports[1][16], 0.5985, 1e-12);

    // Without units the percentages stay as stored: 8 and 3 absolute never see the pressure
    // fall below the lower threshold, so no beat is found.
    CTvxOnlineCalcData no_units = Record(1, {0, 1}, {1, 3, 8}, 1000.0);
    EXPECT_TRUE(RunLoops(no_units, 3).empty());
}

TEST(PVLoopToolbar, TinyEndDiastolicVolumeCountsOnlyInTheDivisor)
{
    // Beat 2 of every pair has its volume scaled to 0.0025 … 0.005, so its EDV is 0.005.
    const auto tiny_every_second = [](int beat) { return RectangularLoop{beat % 2 == 1 ? 0.00005 : 1.0}; };
    CTvxOnlineCalcData single = PVRecord(1);
    const auto one = RunLoops(single, 2, tiny_every_second);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NEAR(one[1][12], 0.005, 1e-9);
    EXPECT_EQ(one[1][15], 0.0);
    EXPECT_EQ(one[1][18], 0.0);
    EXPECT_GT(one[1][13], 0.0);

    CTvxOnlineCalcData pair = PVRecord(2);
    const auto both = RunLoops(pair, 2, tiny_every_second);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_NEAR(both[0][15], one[0][15] / 2.0, 1e-12);
    EXPECT_NEAR(both[0][18], one[0][18] / 2.0, 1e-15);
}

namespace {

// 100 + 20 sin(2 pi t) at 1000 samples per second.
void BPWave(long i, float* row)
{
    row[3] = static_cast<float>(100.0 + 20.0 * std::sin(2.0 * kPi * static_cast<double>(i) / 1000.0));
}

} // namespace

TEST(BPToolbar, ArterialWaveGivesRatePressuresAndMap)
{
    CTvxOnlineCalcData r = Record(2, {3}, {0, 90, 110}, 1000.0);
    CTvxOnlineBPCalc calc(&r);
    EXPECT_EQ(r.m_calc_params, (std::vector<double>{0, 90, 110})); // as set: 110 is the upper one
    std::vector<long> report_rows;
    Feed(calc, 6000, BPWave, [&](long i, int result) {
        if (result)
            report_rows.push_back(i);
        if (report_rows.empty()) {
            ASSERT_EQ(r.m_outputs, std::vector<double>(17, 0.0));
        }
    });
    // The wave starts between the thresholds, so the first crossing is at 1.084 s; the first
    // report comes at the second.
    EXPECT_EQ(report_rows, (std::vector<long>{2084, 3084, 4084, 5084}));
    const std::vector<double>& o = r.m_outputs;
    EXPECT_EQ(o[0], 4.0);
    EXPECT_NEAR(o[1], report_rows[3] / 1000.0, 1e-12);
    EXPECT_NEAR(o[2], 60.0, 1e-12);
    for (int i = 3; i <= 7; ++i)
        EXPECT_EQ(o[i], 0.0) << i;
    EXPECT_NEAR(o[8], 120.0, 1e-4);
    EXPECT_NEAR(o[9], 80.0, 1e-4);
    EXPECT_NEAR(o[12], 100.0, 1e-4);
    EXPECT_NEAR(o[13], 280.0 / 3.0, 1e-4);
    EXPECT_NEAR(o[16], 40.0, 1e-4);
    // The smoothed slope peaks near 2 pi 20 mmHg/s at the mean pressure.
    EXPECT_NEAR(o[10], 2.0 * kPi * 20.0, 0.5);
    EXPECT_NEAR(o[11], -2.0 * kPi * 20.0, 0.5);
    EXPECT_NEAR(o[14], o[10] / 100.0, 0.01);
}

TEST(BPToolbar, GroupMeanOfBeatMeans)
{
    // Rectangular beats of 1000 rows, high (130) for 300 rows in odd beats and 500 in even ones:
    // beat means 95 and 105.
    const auto wave = [](long i, float* row) {
        if (i < 10) {
            row[0] = 80.0f;
            return;
        }
        const long k = (i - 10) % 1000;
        const long beat = (i - 10) / 1000;
        row[0] = k < (beat % 2 == 0 ? 300 : 500) ? 130.0f : 80.0f;
    };
    std::vector<double> means;
    CTvxOnlineCalcData single = Record(2, {0}, {0, 110, 90}, 1000.0, 1);
    CTvxOnlineBPCalc one(&single);
    Feed(one, 10 + 2000 + 1, wave, [&](long, int result) {
        if (result)
            means.push_back(single.m_outputs[12]);
    });
    ASSERT_EQ(means.size(), 2u);
    EXPECT_NEAR(means[0], 95.0, 1e-9);
    EXPECT_NEAR(means[1], 105.0, 1e-9);

    CTvxOnlineCalcData pair = Record(2, {0}, {0, 110, 90}, 1000.0, 2);
    CTvxOnlineBPCalc two(&pair);
    int reports = 0;
    Feed(two, 10 + 2000 + 1, wave, [&](long, int result) { reports += result; });
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(pair.PublishedRows(), 1u);
    EXPECT_NEAR(pair.m_outputs[12], 100.0, 1e-9);
    EXPECT_EQ(pair.m_outputs[0], 1.5);
}

TEST(ToolbarCalculators, GroupRateIsBeatsPerMinuteOverTheGroupsBeats)
{
    // Cycles alternately 800 and 1200 rows long, in groups of two. At 1000 rows per second 2
    // beats in 2 s are 60 per minute (the mean of the beats' own rates, 75 and 50, would be
    // 62.5); at 100 rows per second 2 breaths in 20 s are 6 per minute (not 6.25).
    const auto wave = [](double high, double low) {
        return [high, low](long i, float* row) {
            row[1] = 100.0f;
            const long k = (i - 10) % 2000;
            const bool up = i >= 10 && (k < 300 || (k >= 800 && k < 1100));
            row[0] = static_cast<float>(up ? high : low);
        };
    };
    struct Case
    {
        const char* name;
        int type;
        CTvxOnlineCalcData record;
        std::function<void(long, float*)> rows;
        size_t output;
        double rate;
    };
    Case cases[] = {
        {"blood pressure", 2, Record(2, {0}, {0, 110, 90}, 1000.0, 2), wave(130.0, 80.0), 2, 60.0},
        {"PV loop", 1, Record(1, {0, 1}, {0, 80, 30}, 1000.0, 2), wave(100.0, 10.0), 2, 60.0},
        {"metabolic cart", 3, Record(3, {0, 1, 2}, {0, 1, 3, 21, 0.04, 100, 2}, 100.0), wave(5.0, 0.0), 12, 6.0}};
    for (Case& c : cases) {
        std::unique_ptr<CTvxOnlineGenericCalcFn> calc = NewToolbarCalculator(c.type, &c.record);
        std::vector<double> rates;
        Feed(*calc, 10 + 6000 + 1, c.rows, [&](long, int result) {
            if (result)
                rates.push_back(c.record.m_outputs[c.output]);
        });
        ASSERT_GE(rates.size(), 2u) << c.name;
        for (double rate : rates)
            EXPECT_NEAR(rate, c.rate, 1e-9) << c.name;
    }
}

namespace {

// Breaths every 4 s at 100 samples per second: CO2 0 % for 2 s then 5 % for 2 s, O2 21 % and
// 16 %, the volume rising from 0 to 0.5 L over each breath.
void Breaths(long i, float* row)
{
    const long k = i % 400;
    const bool expiring = k >= 200;
    row[0] = expiring ? 5.0f : 0.0f;
    row[1] = expiring ? 16.0f : 21.0f;
    row[2] = static_cast<float>(0.5 * static_cast<double>(k) / 399.0);
}

CTvxOnlineCalcData MBRecord(double breaths_per_report)
{
    return Record(3, {0, 1, 2}, {0, 1, 3, 21, 0.04, 100, breaths_per_report}, 100.0);
}

} // namespace

TEST(MBCartToolbar, ReportsEveryNBreathsWithGasExchange)
{
    CTvxOnlineCalcData r = MBRecord(10);
    CTvxOnlineMBCartCalc calc(&r);
    std::vector<long> report_rows;
    std::vector<double> numbers;
    Feed(calc, 3 * 4000 + 201, Breaths, [&](long i, int result) {
        if (result) {
            report_rows.push_back(i);
            numbers.push_back(r.m_outputs[0]);
        }
    });
    // The first crossing is at row 200; every tenth breath end reports, 40 s apart.
    ASSERT_EQ(report_rows, (std::vector<long>{4200, 8200, 12200}));
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3}));
    const std::vector<double>& o = r.m_outputs;
    // The third report's breaths end at 86 s, 90 s … 122 s.
    EXPECT_NEAR(o[1], (86.0 + 122.0) / 2.0, 1e-9);
    EXPECT_NEAR(o[12], 15.0, 1e-5);
    EXPECT_NEAR(o[11], 0.5, 1e-6);
    EXPECT_NEAR(o[9], 16.0, 1e-12);
    EXPECT_NEAR(o[10], 5.0, 1e-12);
    const double vo2 = 15.0 * 5.0 / 100.0 * 0.5;
    const double vco2 = 15.0 * 4.96 / 100.0 * 0.5;
    EXPECT_NEAR(o[2], 0.375, 1e-6);
    EXPECT_NEAR(o[3], vco2, 1e-6);
    EXPECT_NEAR(o[4], 3.75, 1e-5);
    EXPECT_NEAR(o[5], vco2 * 10.0, 1e-5);
    EXPECT_NEAR(o[6], vco2 / vo2, 1e-6);
    EXPECT_NEAR(o[7], 1000.0 * (5.46 * vo2 + 1.75 * vco2), 1e-2);
    EXPECT_NEAR(o[8], 3.75 / 3.5, 1e-5);
}

TEST(MBCartToolbar, TooFewBreathsOrNoBreathCountLeaveThePreset)
{
    for (double n : {10.0, 0.0, -3.0, std::nan("")}) {
        CTvxOnlineCalcData r = MBRecord(n);
        CTvxOnlineMBCartCalc calc(&r);
        int reports = 0;
        Feed(calc, 9 * 400 + 201, Breaths, [&](long, int result) { reports += result; });
        EXPECT_EQ(reports, 0) << n;
        EXPECT_EQ(r.m_outputs, std::vector<double>(13, 0.0)) << n;
    }
}

namespace {

CTvxOnlineCalcData MCRecord(double window_seconds)
{
    return Record(4, {0, 1, 2}, {window_seconds, 20.93, 0.04, 70}, 100.0);
}

} // namespace

TEST(MixingChamberToolbar, WindowsGiveHaldaneGasExchange)
{
    CTvxOnlineCalcData r = MCRecord(30);
    CTvxOnlineMixingChamberCalc calc(&r);
    std::vector<long> report_rows;
    std::vector<std::vector<double>> reports;
    // 10 L/min into the cumulative volume for the first window, then none.
    Feed(
        calc, 9000,
        [](long i, float* row) {
            row[0] = 4.0f;
            row[1] = 16.0f;
            row[2] = static_cast<float>(static_cast<double>(std::min<long>(i + 1, 3000)) * 10.0 / 6000.0);
        },
        [&](long i, int result) {
            EXPECT_EQ(result, 0);
            if (r.PublishedRows() > reports.size()) {
                report_rows.push_back(i);
                reports.push_back(r.m_outputs);
            }
        });
    ASSERT_EQ(report_rows, (std::vector<long>{2999, 5999, 8999}));
    const std::vector<double>& o = reports[0];
    EXPECT_EQ(o[0], 1.0);
    EXPECT_NEAR(o[1], 30.0, 1e-12);
    EXPECT_NEAR(o[11], 10.0, 1e-4);
    EXPECT_NEAR(o[9], 16.0, 1e-12);
    EXPECT_NEAR(o[10], 4.0, 1e-12);
    const double vo2 = (20.93 * 80.0 / 79.03 - 16.0) * o[11] / 100.0;
    const double vco2 = (4.0 - 0.04 * 80.0 / 79.03) * o[11] / 100.0;
    EXPECT_NEAR(o[2], 0.5187, 1e-4);
    EXPECT_NEAR(o[3], 0.3960, 1e-4);
    EXPECT_NEAR(o[2], vo2, 1e-12);
    EXPECT_NEAR(o[6], 0.7634, 1e-4);
    EXPECT_NEAR(o[4], vo2 * 1000.0 / 70.0, 1e-9);
    EXPECT_NEAR(o[7], 1000.0 * (5.46 * vo2 + 1.75 * vco2), 1e-6);
    EXPECT_NEAR(o[8], o[4] / 3.5, 1e-12);
    // A constant volume: no flow, no exchange, RER kept.
    const std::vector<double>& still = reports[1];
    EXPECT_EQ(still[0], 2.0);
    EXPECT_EQ(still[11], 0.0);
    EXPECT_EQ(still[2], 0.0);
    EXPECT_EQ(still[3], 0.0);
    EXPECT_EQ(still[6], o[6]);
}

namespace {

CChannelUnitsSettings Range(double lo, double hi)
{
    CChannelUnitsSettings u;
    u.m_scale_min = lo;
    u.m_scale_max = hi;
    return u;
}

// An OSB record at `rate` with 60 % ± 10 % thresholds on 0 … 10 ranges (upper 7, lower 5).
struct OSBFixture
{
    CChannelUnitsSettings pulse = Range(0, 10);
    CChannelUnitsSettings co2 = Range(0, 10);
    CTvxOnlineCalcData record;

    explicit OSBFixture(double rate, int minutes = 1)
    {
        record = Record(5, {0, 1, 2}, {0, 60, 10, 0}, rate, minutes);
        record.m_threshold_units = &pulse;
        record.m_second_units = &co2;
    }
};

// Pulse beats at the given times (seconds); 9 for 50 ms from each, else 1.
struct BeatTrain
{
    std::vector<double> times;
    size_t next = 0;

    float At(double t)
    {
        while (next + 1 < times.size() && times[next + 1] <= t)
            ++next;
        return next < times.size() && t >= times[next] && t < times[next] + 0.05 ? 9.0f : 1.0f;
    }
};

} // namespace

TEST(OSBToolbar, WindowsOfRegularPulseAndBreathing)
{
    OSBFixture f(100.0);
    CTvxOnlineOSBCalc calc(&f.record);
    EXPECT_EQ(calc.WindowRows(), 6000);
    EXPECT_EQ(calc.SpectrumStep(), 1);
    std::vector<long> report_rows;
    std::vector<std::vector<double>> reports;
    // Pulse at 75 per minute (80 rows), amplitude 8; breaths every 5 s with CO2 peaking at 6;
    // SpO2 97. From minute 2 on the pulse stops; from minute 3 on the breathing stops.
    Feed(
        calc, 4 * 6000,
        [](long i, float* row) {
            row[0] = i < 12000 && i % 80 < 5 ? 9.0f : 1.0f;
            row[1] = i < 18000 && i % 500 < 200 ? 9.0f : (i % 500 < 300 ? 6.0f : 0.0f);
            row[2] = 97.0f;
        },
        [&](long i, int result) {
            if (result) {
                report_rows.push_back(i);
                reports.push_back(f.record.m_outputs);
            }
        });
    ASSERT_EQ(report_rows, (std::vector<long>{5999, 11999, 17999, 23999}));
    for (size_t w = 0; w < reports.size(); ++w) {
        EXPECT_EQ(reports[w][0], w + 1.0);
        EXPECT_NEAR(reports[w][1], w + 1.0, 1e-12);
        EXPECT_NEAR(reports[w][5], 97.0, 1e-4);
    }
    const std::vector<double>& second = reports[1];
    EXPECT_NEAR(second[2], 75.0, 1e-9);
    EXPECT_NEAR(second[3], 800.0, 1e-9);
    EXPECT_NEAR(second[6], 8.0, 1e-6);
    EXPECT_NEAR(second[4], 9.0, 1e-6);
    EXPECT_NEAR(second[7], 12.0, 1e-9);
    // A perfectly regular pulse: no variability once the start-up interval is behind.
    EXPECT_EQ(second[8], 0.0);
    EXPECT_EQ(second[9], 0.0);
    // Window 3 has no beats: HR, R-R and amplitude kept; window 4 neither beats nor breaths.
    EXPECT_EQ(reports[2][2], second[2]);
    EXPECT_EQ(reports[2][3], second[3]);
    EXPECT_EQ(reports[2][6], second[6]);
    EXPECT_EQ(reports[3][4], reports[2][4]);
    EXPECT_EQ(reports[3][7], reports[2][7]);
}

TEST(OSBToolbar, WindowRatesAreCyclesPerMinuteOverTheWindowsCycles)
{
    // Beats alternately 50 and 70 rows long and breaths alternately 400 and 600 rows long at 100
    // rows per second: each one-minute window holds 100 beats and 12 breaths in their whole
    // length, 100 and 12 per minute (the means of the cycles' own rates would be 102.9 and 12.5).
    OSBFixture f(100.0);
    CTvxOnlineOSBCalc calc(&f.record);
    std::vector<std::vector<double>> reports;
    Feed(
        calc, 2 * 6000,
        [](long i, float* row) {
            const long beat = i % 120;
            const long breath = i % 1000;
            row[0] = beat < 5 || (beat >= 50 && beat < 55) ? 9.0f : 1.0f;
            row[1] = breath < 150 || (breath >= 400 && breath < 550) ? 9.0f : 0.0f;
            row[2] = 97.0f;
        },
        [&](long, int result) {
            if (result)
                reports.push_back(f.record.m_outputs);
        });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NEAR(reports[1][2], 100.0, 1e-9);
    EXPECT_NEAR(reports[1][3], 600.0, 1e-9) << "the mean R-R interval, ms";
    EXPECT_NEAR(reports[1][7], 12.0, 1e-9);
}

TEST(OSBToolbar, ThresholdsAreLevelPlusMinusToleranceOfEachRange)
{
    // 60 % ± 10 % of −5 … 5: a pulse between −0.5 and 2.5 is seen (upper 2, lower 0), one that
    // never falls below 0.5 or never rises above 1.9 is not.
    struct Case
    {
        float low, high;
        bool beats;
    };
    for (const Case c : {Case{-0.5f, 2.5f, true}, Case{0.5f, 2.5f, false}, Case{-0.5f, 1.9f, false}}) {
        CChannelUnitsSettings pulse = Range(-5, 5);
        CTvxOnlineCalcData r = Record(5, {0, 1, 2}, {0, 60, 10, 0}, 100.0, 1);
        r.m_threshold_units = &pulse;
        CTvxOnlineOSBCalc calc(&r);
        Feed(calc, 6000, [&](long i, float* row) { row[0] = i % 100 < 10 ? c.high : c.low; });
        EXPECT_EQ(r.m_outputs[2] == 60.0, c.beats) << c.low << " " << c.high;
    }
}

namespace {

// Beat times whose R-R interval is 0.8 s + 0.1 s sin(2 pi f t).
std::vector<double> ModulatedBeats(double f, double seconds)
{
    std::vector<double> times{0.5};
    while (times.back() < seconds)
        times.push_back(times.back() + 0.8 + 0.1 * std::sin(2.0 * kPi * f * times.back()));
    return times;
}

// LF and HF outputs of the second window of a 1-minute OSB window at `rate` over R-R
// intervals modulated at `f` Hz.
std::pair<double, double> Variability(double rate, double f, int64_t max_points)
{
    OSBFixture fx(rate);
    CTvxOnlineOSBCalc calc(&fx.record, max_points);
    BeatTrain train{ModulatedBeats(f, 130.0)};
    std::pair<double, double> powers;
    Feed(
        calc, static_cast<long>(120 * rate),
        [&](long i, float* row) { row[0] = train.At(static_cast<double>(i) / rate); },
        [&](long, int result) {
            if (result)
                powers = {fx.record.m_outputs[8], fx.record.m_outputs[9]};
        });
    return powers;
}

} // namespace

TEST(OSBToolbar, SlowRROscillationShowsInTheLowBand)
{
    const auto [lf, hf] = Variability(100.0, 0.1, CTvxOnlineOSBCalc::kMaxSpectrumPoints);
    EXPECT_GT(lf, 0.0);
    EXPECT_GT(lf, 20.0 * hf);
    const auto [lf_fast, hf_fast] = Variability(100.0, 0.3, CTvxOnlineOSBCalc::kMaxSpectrumPoints);
    EXPECT_GT(hf_fast, 20.0 * lf_fast);
}

TEST(OSBToolbar, LongWindowsAreSampledIntoABoundedSpectrum)
{
    // One minute at 1000 samples per second fits (60000 points); with a bound of 8192 points it
    // is sampled every 8th row and the band powers agree within a few percent.
    OSBFixture fits(1000.0);
    CTvxOnlineOSBCalc whole(&fits.record);
    EXPECT_EQ(whole.SpectrumStep(), 1);
    EXPECT_EQ(whole.SpectrumPoints(), 60000);
    OSBFixture bounded(1000.0);
    CTvxOnlineOSBCalc sampled(&bounded.record, 8192);
    EXPECT_EQ(sampled.SpectrumStep(), 8);
    EXPECT_EQ(sampled.SpectrumPoints(), 7500);

    const auto [lf_full, hf_full] = Variability(1000.0, 0.1, CTvxOnlineOSBCalc::kMaxSpectrumPoints);
    const auto [lf_sampled, hf_sampled] = Variability(1000.0, 0.1, 8192);
    EXPECT_NEAR(lf_sampled, lf_full, 0.03 * lf_full);
    EXPECT_LT(hf_sampled, 0.05 * lf_full);

    // 100 000 samples per second: 6 000 000 rows a window, held in at most 65536 points.
    OSBFixture fast(100000.0);
    CTvxOnlineOSBCalc big(&fast.record);
    EXPECT_EQ(big.WindowRows(), 6000000);
    EXPECT_LE(big.SpectrumPoints(), CTvxOnlineOSBCalc::kMaxSpectrumPoints);
    EXPECT_EQ(big.SpectrumPoints() * big.SpectrumStep(), 6000000);
}

TEST(ToolbarCalculators, IncompleteRecordsCalculateNothing)
{
    struct Case
    {
        const char* name;
        int type;
        std::vector<int> ids;
        std::vector<double> params;
        int group;
    };
    const Case cases[] = {
        {"PV one channel", 1, {0}, {0, 80, 30}, 1},
        {"PV id 256", 1, {0, 256}, {0, 80, 30}, 1},
        {"PV two params", 1, {0, 1}, {0, 80}, 1},
        {"BP no channel", 2, {}, {0, 110, 90}, 1},
        {"BP id -1", 2, {-1}, {0, 110, 90}, 1},
        {"MB two channels", 3, {0, 1}, {0, 1, 3, 21, 0.04, 100, 1}, 1},
        {"MB six params", 3, {0, 1, 2}, {0, 1, 3, 21, 0.04, 100}, 1},
        {"MC id 1000", 4, {0, 1, 1000}, {1, 20.93, 0.04, 70}, 1},
        {"MC three params", 4, {0, 1, 2}, {1, 20.93, 0.04}, 1},
        {"MC window below a row", 4, {0, 1, 2}, {0.001, 20.93, 0.04, 70}, 1},
        {"OSB two channels", 5, {0, 1}, {0, 60, 10}, 1},
        {"OSB two params", 5, {0, 1, 2}, {0, 60}, 1},
        {"OSB window of no rows", 5, {0, 1, 2}, {0, 60, 10}, 0},
    };
    for (const Case& c : cases) {
        CTvxOnlineCalcData r = Record(c.type, c.ids, c.params, 100.0, c.group);
        auto calc = NewToolbarCalculator(c.type, &r);
        ASSERT_TRUE(calc) << c.name;
        EXPECT_FALSE(calc->IsActive()) << c.name;
        int reports = 0;
        // A square wave through every threshold on every channel.
        Feed(*calc, 20000, [](long i, float* row) {
            std::fill(row, row + 256, i % 50 < 25 ? 1000.0f : -1000.0f);
        }, [&](long, int result) { reports += result; });
        EXPECT_EQ(reports, 0) << c.name;
        EXPECT_EQ(r.PublishedRows(), 0u) << c.name;
    }
}
