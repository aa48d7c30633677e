/*
 * Feeds the per-row channel calculators with made-up signals and compares the value returned for a
 * row with one worked out by hand. Settings are built by Fn, adjusted where a test needs
 * thresholds or units, and then reach a calculator through OnlineRowDriver (Add, Start, then one
 * Row call per sample), through CComputedDataChannel, or straight through a constructor. The
 * calculators read their inputs by channel id from a row of 256 floats, in which computed channels
 * start at id 128. The cyclic and outlier calculators remember earlier rows, so their expected
 * values depend on the whole sequence fed so far.
 */
#include "OnlineRowDriver.h"

#include "compute/CTvxCrossTimeChData.h"
#include "compute/OnlineDigitalCalculators.h"
#include "compute/CTvxOnlineCyclicData.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "model/CChannelUnitsSettings.h"

#include <support/TestSupport.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <typeinfo>

using computetest::OnlineRowDriver;

namespace {

// Sources fill m_raw_ch from slot 0 and the remaining slots keep their defaults. The slot index is
// not checked, so the list must fit the array. Thresholds and units are left for the caller to
// set.
CCompChannelSettings Fn(int fn, int sub, std::initializer_list<int> sources, const char* expr = "A")
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    int k = 0;
    for (int id : sources)
        s.m_raw_ch[k++] = id;
    s.m_fn_str = wxString::FromUTF8(expr);
    return s;
}

// Evaluates one calculator on a row holding `values` at channel ids 0, 1, 2 ….
float EvalOnce(const CCompChannelSettings& s, std::initializer_list<float> values, double rate = 100.0)
{
    // A new driver for each call means that a calculator with memory sees only its first row;
    // tests of later rows need a driver of their own.
    OnlineRowDriver driver(rate);
    driver.Add(s);
    driver.Start();
    std::map<int, float> row;
    int id = 0;
    for (float v : values)
        row[id++] = v;
    return driver.Row(row)[0];
}

} // namespace

TEST(OnlineCalculators, EveryRowOfTheDispatchTable)
{
    struct Row
    {
        int fn, sub;
        const std::type_info& type;
    };
    const Row rows[] = {
        {0, 3, typeid(CTvxOnlineRawData)},
        {1, 0, typeid(CTvxOnlineRateData)},
        {1, 1, typeid(CTvxOnlineFreqData)},
        {1, 2, typeid(CTvxOnlinePeriodData)},
        {1, 3, typeid(CTvxOnlineCyclicMaxData)},
        {1, 4, typeid(CTvxOnlineCyclicMinData)},
        {1, 5, typeid(CTvxOnlineCyclicMeanData)},
        {1, 9, typeid(CTvxOnlineRMSData)},
        {1, 10, typeid(CTvxOnlineCyclicMaxMinData)},
        {1, 6, typeid(CTvxOnlineGenericFn)},
        {1, 7, typeid(CTvxOnlineGenericFn)},
        {1, 8, typeid(CTvxOnlineGenericFn)},
        {1, 11, typeid(CTvxOnlineGenericFn)},
        {1, 12, typeid(CTvxOnlineGenericFn)},
        {4, 5, typeid(CTvxOnlineGenericFn)},
        {4, 6, typeid(CTvxOnlineGenericFn)},
        {5, 0, typeid(CTvxOnlineMultipointCalData)},
        {6, 0, typeid(CTvxOnlineArithmeticData)},
        {9, 0, typeid(CTvxOnlineGenericFn)},
        {10, 0, typeid(CTvxOnlineGenericFn)},
        {11, 0, typeid(CTvxOnlineCardiacData)},
        {11, 4, typeid(CTvxOnlineCardiacData)},
        {11, 5, typeid(CTvxOnlineGenericFn)},
        {12, 7, typeid(CTvxOnlineGenericFn)},
        {17, 5, typeid(CTvxOnlinePVLStressData)},
        {17, 6, typeid(CTvxOnlinePVLStressData)},
        {17, 4, typeid(CTvxOnlineGenericFn)},
        {18, 0, typeid(CTvxOnlineTimeShiftData)},
        {20, 0, typeid(CTvxOnlineSonoMicrometryData)},
        {20, 1, typeid(CTvxOnlineSonoMicrometryOutliersData)},
        {21, 0, typeid(CTvxOnlineGenericFn)},
        {-1, 0, typeid(CTvxOnlineGenericFn)},
        {13, 1, typeid(CTvxOnlineGainTelegraph)},
        {14, 0, typeid(CTvxOnlineDigitalInputData)},
        {14, 1, typeid(CTvxOnlineDinFreqData)},
        {14, 2, typeid(CTvxOnlineDinPeriodData)},
        {14, 3, typeid(CTvxOnlineDinTimeOnData)},
        {14, 4, typeid(CTvxOnlineDinTimeOffData)},
        {14, 5, typeid(CTvxOnlineDinDutyCycleData)},
        {14, 6, typeid(CTvxOnlineDinCountData)},
        {14, 7, typeid(CTvxOnlineGenericFn)},
        {15, 0, typeid(CTvxCrossTimeChData)},
        {19, 2, typeid(CTvxOnlineEventMarketData)},
    };
    for (const Row& r : rows) {
        CComputedDataChannel ch(128);
        ch.SetOnlineCompChannelSettings(Fn(r.fn, r.sub, {0, 1, 2}), 100.0);
        // This has to stop the test, because the pointer is dereferenced next. The reference then
        // matters: typeid of a polymorphic object gives its dynamic class, while typeid of the
        // pointer would be the same for all rows of the table.
        ASSERT_NE(ch.GetOnlineFn(), nullptr) << r.fn << "/" << r.sub;
        const CTvxOnlineGenericFn& fn = *ch.GetOnlineFn();
        EXPECT_EQ(typeid(fn), r.type) << r.fn << "/" << r.sub;
        // The sample rate passed with the settings ends up in m_param[0], which is why the cyclic
        // tests fill their own parameters from m_param[1] on.
        EXPECT_EQ(ch.GetSettings().m_param[0], 100.0);
    }
    // EEG band channels get their band forced into the settings (alpha: 8 … 12 Hz, 51 taps).
    CComputedDataChannel eeg(128);
    eeg.SetOnlineCompChannelSettings(Fn(12, 0, {0}), 500.0);
    // The upper edge of the band sits before the lower one: m_param[1] is 12 and m_param[2] is 8.
    EXPECT_EQ(eeg.GetSettings().m_param[1], 12.0);
    EXPECT_EQ(eeg.GetSettings().m_param[2], 8.0);
    EXPECT_EQ(eeg.GetSettings().m_param[3], 51.0);
}

TEST(OnlineCalculators, BaseRawAndScopeBuffer)
{
    std::array<float, 256> row{};
    row[0] = std::nanf("");
    CCompChannelSettings s;
    CTvxOnlineGenericFn base(&s);
    // NaN compares unequal even to itself, so it needs isnan. The base class passes a NaN on but
    // turns the ordinary value 7 into 0.
    EXPECT_TRUE(std::isnan(base.Eval(row.data())));
    row[0] = 7.0f;
    EXPECT_EQ(base.Eval(row.data()), 0.0f);

    CComputedDataChannel ch(128);
    // Gain 2 and offset 1 turn the raw 4 into 4 * 2 + 1 = 9, the value expected from both write
    // paths below.
    ch.SetCalibration(128, 2.0, 1.0);
    ch.SetOnlineCompChannelSettings(Fn(0, 0, {3}), 100.0);
    ch.CreateOnlineCircularBuffer(1000, 0);
    row[3] = 4.0f;
    EXPECT_EQ(ch.WriteScopeDataToOnlineBuffer(row.data(), 10, 500), 9.0f);
    // The scope write lands at the sum of its two positions, 10 + 500 = 510, so the buffer must
    // reach beyond that index before it is read.
    ASSERT_GT(ch.GetOnlineBuffer().size(), 510u);
    EXPECT_EQ(ch.GetOnlineBuffer()[510], 9.0f);
    EXPECT_EQ(ch.WriteCompDataToOnlineBuffer(row.data(), 0), 9.0f);
    EXPECT_EQ(ch.GetSamples().back(), 9.0f);
}

TEST(OnlineCalculators, RowOrderBetweenComputedChannels)
{
    OnlineRowDriver driver(100.0);
    driver.Add(Fn(0, 0, {129})); // reads the next computed channel: one row behind
    driver.Add(Fn(0, 0, {0}));
    driver.Add(Fn(0, 0, {129})); // reads it after it was written: same row
    driver.Start();
    // Channels are evaluated in the order added, as ids 128, 129 and 130. On the first row id 129
    // still holds 0 when id 128 reads it; on the second row id 128 gets the 1 left from the first.
    EXPECT_EQ(driver.Row({{0, 1.0f}}), (std::vector<float>{0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(driver.Row({{0, 2.0f}}), (std::vector<float>{1.0f, 2.0f, 2.0f}));
    EXPECT_EQ(driver.Row({{0, 3.0f}}), (std::vector<float>{2.0f, 3.0f, 3.0f}));
}

TEST(OnlineCalculators, ChannelMath)
{
    OnlineRowDriver driver(100.0);
    driver.Add(Fn(6, 0, {0}, "A*T"));
    driver.Add(Fn(6, 0, {0}, "A*("));  // does not parse: source A
    driver.Add(Fn(6, 0, {0}, "A+B+C+D+E+F+G+H")); // B, C, D unset: 0; E … H read A
    // Extra parameters supply the channel ids for E to H. E reads id 1 (3) and F reads id 2 (4),
    // so the sum is 3 * 1000 + 4 * 100 + 0 + 0 = 3400.
    CCompChannelSettings extras = Fn(6, 0, {0, 1}, "E*1000+F*100+G*10+H");
    extras.m_extra_param = {1, 2, -1, 999}; // -1 and 999 are no channels: 0
    driver.Add(extras);
    driver.Start();
    std::vector<float> r = driver.Row({{0, 5.0f}, {1, 3.0f}, {2, 4.0f}});
    // T is the time in seconds and starts at 0. At 100 rows per second it is 0.01 on the second
    // row, which the check after the next Row call uses.
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 5.0f);
    EXPECT_EQ(r[2], 25.0f);
    EXPECT_EQ(r[3], 3400.0f);
    r = driver.Row({{0, 5.0f}});
    EXPECT_FLOAT_EQ(r[0], 5.0f * 0.01f);
    // The settings the calculators were built from stay as read.
    EXPECT_EQ(driver.Channel(3).GetSettings().m_extra_param, (std::vector<double>{1, 2, -1, 999}));
}

TEST(OnlineCalculators, ExpressionsIgnoreTheUserLocale)
{
    // The calculators are built anew inside the lambda, so the expressions are parsed again under
    // whichever locale is active at the call.
    auto values = [] {
        std::vector<float> v;
        v.push_back(EvalOnce(Fn(6, 0, {0}, "A*0.5"), {3.0f}));
        v.push_back(EvalOnce(Fn(5, 0, {0}, "A*0.25+1.5"), {2.0f}));
        // The five subtypes fill c[2] to c[6], with lead I = 1 and lead II = 2. The last one is
        // atan(3 / 1.732) in degrees, about 60.
        for (int sub = 0; sub <= 4; ++sub)
            v.push_back(EvalOnce(Fn(11, sub, {0, 1}), {1.0f, 2.0f}));
        return v;
    };
    const std::vector<float> c = values();
    EXPECT_EQ(c[0], 1.5f);
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);                          // III = II - I
    EXPECT_FLOAT_EQ(c[3], -3.0f * 0.57735f);              // aVR
    EXPECT_FLOAT_EQ(c[4], 0.0f);                          // aVL
    EXPECT_FLOAT_EQ(c[5], 3.0f * 0.57735f);               // aVF
    EXPECT_NEAR(c[6], 57.29578 * std::atan(3.0 / 1.7320508), 1e-4); // angle
    testsupport::CommaLocale comma;
    // Without an active comma locale the comparison below would pass without testing anything. A
    // number parser that follows the locale would stop at the dot and read 0.5 as 0.
    ASSERT_TRUE(comma.Active()) << "the de_DE.UTF-8 locale is needed (scripts/install-deps.sh generates it)";
    EXPECT_EQ(values(), c);
}

TEST(OnlineCalculators, AngleWithLeadIZeroIsZero)
{
    // fparser reports the division by zero and returns 0, which the calculator passes on.
    EXPECT_EQ(EvalOnce(Fn(11, 4, {0, 1}), {0.0f, 2.0f}), 0.0f);
}

TEST(OnlineCalculators, WallStressAndSonomicrometry)
{
    // Pressure times radius over twice the wall thickness: 100 * 4 / (2 * 1) = 200.
    EXPECT_EQ(EvalOnce(Fn(17, 5, {0, 1, 2}), {100.0f, 4.0f, 1.0f}), 200.0f);
    // The product of the three lengths times pi / 6, divided by 1000. The expected digits come
    // from 3.14159 / 6; full pi gives 0.5235988, too far off for EXPECT_FLOAT_EQ.
    EXPECT_FLOAT_EQ(EvalOnce(Fn(20, 0, {0, 1, 2}), {10.0f, 10.0f, 10.0f}), 0.5235983f);
    EXPECT_EQ(EvalOnce(Fn(18, 0, {0}), {6.5f}), 6.5f);
    // Unset sources read as 0, whatever the row holds at any index.
    EXPECT_EQ(EvalOnce(Fn(20, 0, {0, -1, 300}), {10.0f, 10.0f, 10.0f}), 0.0f);
}

TEST(OnlineCalculators, SonomicrometryOutliers)
{
    CChannelUnitsSettings units;
    units.m_scale_max = 10.0;
    units.m_scale_min = -10.0; // allowance 1
    CCompChannelSettings s = Fn(20, 1, {0});
    // The settings carry only a pointer, so units must outlive the driver; declaring it first
    // ensures that.
    s.m_units[0] = &units;
    OnlineRowDriver driver(100.0);
    driver.Add(s);
    driver.Start();
    float v = 0.0f;
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(driver.Row({{0, v = static_cast<float>(k)}})[0], v); // changes of 1 accepted
    // Limit 1 + 2 * 1 = 3: a jump of 3.5 is replaced by the previous value.
    EXPECT_EQ(driver.Row({{0, 7.5f}})[0], 4.0f);
    // The rejection stored a change of 0: the limit is the allowance alone now.
    EXPECT_EQ(driver.Row({{0, 5.5f}})[0], 4.0f);
    // The change is measured from the last output, 4. It equals the limit of 1 exactly, and a
    // change equal to the limit is accepted.
    EXPECT_EQ(driver.Row({{0, 5.0f}})[0], 5.0f);

    // Without units settings there is no allowance: only the first value is kept.
    EXPECT_EQ(EvalOnce(Fn(20, 1, {0}), {3.0f}), 3.0f);
    OnlineRowDriver bare(100.0);
    bare.Add(Fn(20, 1, {0}));
    bare.Start();
    bare.Row({{0, 3.0f}});
    // With no allowance and no earlier change the limit is 0, so the step from 3 to 4 is rejected.
    EXPECT_EQ(bare.Row({{0, 4.0f}})[0], 3.0f);
}

namespace {

// Square wave 0/1 of `period` rows, rising at rows period/2, 3 period/2, ….
float Square(int row, int period)
{
    // Each period begins with its low half: for period 100, rows 0 to 49 give 0 and rows 50 to 99
    // give 1. A trigger therefore sees a low level before the first rise.
    return row % period >= period / 2 ? 1.0f : 0.0f;
}

} // namespace

TEST(CyclicCalculators, RateFromTheSecondRisingEdge)
{
    OnlineRowDriver driver(1000.0);
    for (int sub : {0, 1, 2}) {
        CCompChannelSettings s = Fn(1, sub, {0, 0});
        s.m_param[1] = 0.7;
        s.m_param[2] = 0.3;
        // A negative m_param[3] selects the absolute thresholds in m_param[1] (upper) and
        // m_param[2] (lower) instead of percentages of the range.
        s.m_param[3] = s.m_param[4] = -1.0;
        driver.Add(s);
    }
    driver.Start();
    for (int row = 0; row < 400; ++row) {
        const std::vector<float> v = driver.Row({{0, Square(row, 100)}});
        // One edge gives no cycle length, so the output stays 0 until the second. From then on 100
        // rows at 1000 per second are 0.1 s, 10 Hz or 600 per minute, and the value is held
        // between edges.
        if (row < 150) { // rising edges at rows 50 and 150
            EXPECT_EQ(v[0], 0.0f) << row;
        } else {
            EXPECT_EQ(v[0], 600.0f) << row;
            EXPECT_EQ(v[1], 10.0f) << row;
            EXPECT_FLOAT_EQ(v[2], 0.1f) << row;
        }
    }
}

TEST(CyclicCalculators, TriggerBetweenTheThresholdsNeverReports)
{
    OnlineRowDriver driver(1000.0);
    CCompChannelSettings s = Fn(1, 0, {0, 0});
    s.m_param[1] = 0.7;
    s.m_param[2] = 0.3;
    s.m_param[3] = -1.0;
    driver.Add(s);
    driver.Start();
    // The signal alternates between 0.6 and 0.4 and reaches neither 0.7 nor 0.3. A single
    // threshold at 0.5 would instead see a cycle every two rows.
    for (int row = 0; row < 500; ++row)
        EXPECT_EQ(driver.Row({{0, row % 2 ? 0.4f : 0.6f}})[0], 0.0f);
}

TEST(CyclicCalculators, MeanMaxMinOverEachCycle)
{
    CChannelUnitsSettings pressureUnits, ecgUnits;
    ecgUnits.m_scale_max = 1.0;
    ecgUnits.m_scale_min = -1.0;
    OnlineRowDriver driver(1000.0);
    // This order fixes the meaning of the outputs: v[0] mean, v[1] maximum, v[2] minimum, v[3]
    // their difference, v[4] RMS. The constant channel added afterwards becomes v[5].
    const int subs[] = {5, 3, 4, 10, 9};
    for (int sub : subs) {
        CCompChannelSettings s = Fn(1, sub, {0, 1});
        s.m_param[1] = 0.5;
        s.m_param[2] = -0.5;
        s.m_param[3] = s.m_param[4] = -1.0;
        s.m_units[0] = &pressureUnits;
        s.m_units[1] = &ecgUnits;
        driver.Add(s);
    }
    CCompChannelSettings constant = Fn(1, 5, {2, 1});
    constant.m_param[1] = 0.5;
    constant.m_param[2] = -0.5;
    constant.m_param[3] = -1.0;
    constant.m_units[1] = &ecgUnits;
    driver.Add(constant);
    driver.Start();
    bool reported = false;
    for (int row = 0; row < 1000; ++row) {
        // Pressure 80 … 120 (a triangle of period 80) triggered by a ±1 pulse train of period 80.
        const float pressure = 80.0f + std::fabs(static_cast<float>(row % 80) - 40.0f);
        const float ecg = row % 80 == 10 ? 1.0f : -1.0f;
        const std::vector<float> v = driver.Row({{0, pressure}, {1, ecg}, {2, 5.0f}});
        // The constant channel has the same trigger as the others, so its first nonzero value
        // shows that a whole cycle has been reported. A cycle spans 80 rows, one full triangle:
        // its mean is 80 + 1600 / 80 = 100, and its RMS is about 100.67.
        if (v[5] != 0.0f) {
            reported = true;
            EXPECT_EQ(v[5], 5.0f) << row; // exactly 5 from the first reported cycle on
            EXPECT_FLOAT_EQ(v[0], 100.0f) << row; // the mean over whole triangles
            EXPECT_EQ(v[1], 120.0f) << row;
            EXPECT_EQ(v[2], 80.0f) << row;
            EXPECT_EQ(v[3], 40.0f) << row;
            EXPECT_GT(v[4], 100.0f) << row;
        }
    }
    // The checks above run only after a report, so without this line a calculator that never
    // reported would pass.
    EXPECT_TRUE(reported);
}

TEST(CyclicCalculators, PercentThresholdsFollowTheRange)
{
    CChannelUnitsSettings units; // ±5
    units.m_scale_max = 5.0;
    units.m_scale_min = -5.0;
    CCompChannelSettings s = Fn(1, 0, {0, 0});
    s.m_param[1] = 100.0; // absolute thresholds unused in percentage mode
    s.m_param[2] = 90.0;
    s.m_param[3] = 50.0;  // centre of the range
    // The band is the full distance between the thresholds: 10 % of a range of 10 is 1, which puts
    // them 0.5 above and 0.5 below the centre.
    s.m_param[4] = 10.0;  // band of 10 % of it
    s.m_units[0] = &units;
    s.m_units[1] = &units;
    CTvxOnlineRateData rate(&s);
    std::array<float, 256> row{};
    // Returns only the last output. The phase restarts at each call, so every stretch begins with
    // its low half, while the calculator keeps its state across calls.
    auto feed = [&](int rows, int period, float high, float low) {
        float v = 0.0f;
        for (int k = 0; k < rows; ++k) {
            row[0] = k % period < period / 2 ? low : high;
            v = rate.Eval(row.data());
        }
        return v;
    };
    // Around 0 (±5 range) a swing of ±0.8 crosses the thresholds ±0.5: 10 rows per cycle.
    EXPECT_EQ(feed(40, 10, 0.8f, -0.8f), 600.0f);
    // Range 0 … 10: thresholds 5.5 / 4.5 from the next row on. The same swing at a new period
    // crosses nothing any more; a swing around 5 does.
    units.m_scale_min = 0.0;
    units.m_scale_max = 10.0;
    // A crossing would have changed the rate to 300 at the new period of 20 rows, so the held 600
    // shows that none was seen.
    EXPECT_EQ(feed(100, 20, 0.8f, -0.8f), 600.0f);
    // The expected rates correspond to 100 rows per second: 60 * 100 / 20 = 300 here, and 60 * 100
    // / 25 = 240 for the last signal.
    EXPECT_EQ(feed(100, 20, 5.8f, 4.2f), 300.0f);
    // Without units settings the absolute thresholds hold.
    s.m_units[1] = nullptr;
    s.m_units[0] = nullptr;
    s.m_param[1] = 0.5;
    s.m_param[2] = -0.5;
    // m_param[3] still holds 50, but with both units pointers cleared there is no range to apply
    // it to, so the thresholds are 0.5 and -0.5.
    CTvxOnlineRateData absolute(&s);
    float v = 0.0f;
    for (int k = 0; k < 100; ++k) {
        row[0] = k % 25 < 12 ? -0.8f : 0.8f;
        v = absolute.Eval(row.data());
    }
    EXPECT_EQ(v, 240.0f);
}

TEST(CyclicCalculators, WithoutSourceBTheSignalTriggersItself)
{
    CChannelUnitsSettings units;
    CCompChannelSettings s = Fn(1, 0, {3});
    s.m_units[0] = &units;
    s.m_param[1] = 0.7;
    s.m_param[2] = 0.3;
    s.m_param[3] = -1.0;
    CComputedDataChannel ch(128);
    ch.SetOnlineCompChannelSettings(s, 1000.0);
    // Storing the settings copies source A's id and units into the empty slot of source B, so the
    // trigger has both a signal and a range.
    EXPECT_EQ(ch.GetSettings().m_raw_ch[1], 3);
    EXPECT_EQ(ch.GetSettings().m_units[1], &units);
    std::array<float, 256> row{};
    float last = 0.0f;
    for (int k = 0; k < 300; ++k) {
        row[3] = Square(k, 100);
        last = ch.WriteCompDataToOnlineBuffer(row.data(), k);
    }
    // Rising edges fall at rows 50, 150 and 250, so the last of the 300 rows still holds the rate
    // of a 100-row cycle.
    EXPECT_EQ(last, 600.0f);
}
