// Channel Math, ECG leads and the cross-time channel, stored and while recording.
#include "OnlineRowDriver.h"
#include "StoredRunner.h"

#include "compute/CTvxCrossTimeChData.h"

#include <support/TestSupport.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>

using computetest::OnlineRowDriver;
using computetest::RunStored;
using computetest::Settings;

namespace {

std::deque<float> Ramp(int n, float step = 1.0f)
{
    std::deque<float> d;
    for (int i = 0; i < n; ++i)
        d.push_back(step * i);
    return d;
}

CCompChannelSettings Math(const char* expression, std::initializer_list<int> sources, std::vector<double> extra = {})
{
    CCompChannelSettings s = Settings(6, 0, sources, {}, std::move(extra));
    s.m_fn_str = expression;
    return s;
}

// Cross-time settings: trigger on channel `trigger` from `from` to `to`, selection `seconds`,
// variable A reduced by `reduction` over [start, end] seconds after the trigger.
CCompChannelSettings CrossTime(const char* expression, int trigger, double from, double to, double seconds,
                               int reduction, double start, double end, double delay = 0.0)
{
    CCompChannelSettings s = Settings(15, 0, {0}, {seconds, delay, static_cast<double>(trigger), from},
                                      {static_cast<double>(reduction), start, end, 0, 0, 0, 0, 0, 0, 0, 0, 0, to});
    s.m_fn_str = expression;
    return s;
}

} // namespace

TEST(StoredChannelMath, ExpressionsOverSourcesAndTime)
{
    const std::deque<float> a = Ramp(10, 2.0f);
    const std::deque<float> b = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    auto r = RunStored(Math("A", {0, 1}), 100.0, {{0, a}, {1, b}});
    EXPECT_EQ(r.out, a);
    r = RunStored(Math("A+B", {0, 1}), 100.0, {{0, a}, {1, b}}, {{0, 3}, {1, 5}});
    EXPECT_EQ(r.edge, 5);
    EXPECT_EQ(r.out[3], 6.0f);
    r = RunStored(Math("T", {0}), 100.0, {{0, a}});
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(r.out[static_cast<size_t>(i)], i / 100.0, 1e-7);
    // Division by zero gives no number at those samples (a gap) and no error.
    r = RunStored(Math("A/B", {0, 1}), 100.0, {{0, a}, {1, b}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::isnan(r.out[1]));
    EXPECT_EQ(r.out[2], 4.0f);
    r = RunStored(Math("A+", {0}), 100.0, {{0, a}});
    EXPECT_EQ(r.status, 35);
    EXPECT_TRUE(r.out.empty());
}

// A value that is no number (division by zero, overflow past a float, a root or logarithm outside
// its domain) is stored as NaN, never as 0 or infinity, and counted with the first of them once.
TEST(StoredChannelMath, ValuesThatAreNoNumbersAreGapsCountedOnce)
{
    const std::deque<float> a = {2.0f, 0.0f, -1.0f, 0.5f, 1.0f, 0.0f, 4.0f};
    const struct
    {
        const char* expression;
        double (*truth)(double); // NaN or infinity where the expression has no number
        long count;
        long first;
    } cases[] = {
        {"1/A", [](double x) { return x == 0.0 ? NAN : 1.0 / x; }, 2, 1},
        {"exp(1000*A)", [](double x) { return std::exp(1000.0 * x); }, 4, 0},
        {"sqrt(A)", [](double x) { return std::sqrt(x); }, 1, 2},
        {"log(A)", [](double x) { return x <= 0.0 ? NAN : std::log(x); }, 3, 1},
        {"1e30*A*1e10", [](double x) { return 1e40 * x; }, 5, 0},
        {"A*A", [](double x) { return x * x; }, 0, 0},
    };
    for (const auto& c : cases) {
        CComputedDataChannel ch(128);
        ch.SetCalibration(128, 1.0, 0.0);
        ChannelSlots channels(256, nullptr);
        channels[0] = &a;
        ChannelMask changed;
        std::vector<int> edges(256, 0);
        CCompChannelSettings s = Math(c.expression, {0});
        ASSERT_EQ(ch.GetCompDisplayDataVector(s, 100.0, channels, changed, 7, edges.data(), true), 0) << c.expression;
        const std::deque<float>& out = ch.GetSamples();
        ASSERT_EQ(out.size(), a.size()) << c.expression;
        for (size_t i = 0; i < a.size(); ++i) {
            const float truth = static_cast<float>(c.truth(a[i]));
            if (std::isfinite(truth)) {
                EXPECT_NEAR(out[i], truth, std::fabs(truth) * 1e-6) << c.expression << " at " << a[i];
            } else {
                EXPECT_TRUE(std::isnan(out[i])) << c.expression << " at " << a[i] << " gave " << out[i];
            }
        }
        long first = -1;
        EXPECT_EQ(ch.TakeNotNumbers(first), c.count) << c.expression;
        if (c.count > 0) {
            EXPECT_EQ(first, c.first) << c.expression;
        }
        EXPECT_EQ(ch.TakeNotNumbers(first), 0) << c.expression;
    }
}

TEST(StoredChannelMath, ExtraChannelsAndShortOrMissingVariables)
{
    const std::deque<float> a = Ramp(6);
    const std::deque<float> e = {10, 10, 10, 10, 10, 10};
    const std::deque<float> f = {100, 100, 100}; // shorter: 0 beyond its data
    auto r = RunStored(Math("E+F+G+H", {0}, {5, 7, 300, -4}), 100.0, {{0, a}, {5, e}, {7, f}});
    EXPECT_EQ(r.out, (std::deque<float>{110, 110, 110, 10, 10, 10}));
    // A missing source B reads 0.
    r = RunStored(Math("A+B*1000", {0, 9}), 100.0, {{0, a}});
    EXPECT_EQ(r.out, a);
    // MultiPoint Calibration has no E … H.
    CCompChannelSettings mp = Math("A+E", {0}, {5, 5, 5, 5});
    mp.m_fn_type = 5;
    EXPECT_EQ(RunStored(mp, 100.0, {{0, a}, {5, e}}).out, a);
}

TEST(StoredChannelMath, ExpressionsReadADecimalPointInAnyLocale)
{
    testsupport::CommaLocale comma;
    const std::deque<float> a = {2.0f, 4.0f, -6.0f};
    EXPECT_EQ(RunStored(Math("A*0.5", {0}), 100.0, {{0, a}}).out, (std::deque<float>{1.0f, 2.0f, -3.0f}));
}

TEST(StoredCardiac, LeadsAndAngle)
{
    const std::deque<float> one(5, 1.0f);
    const std::deque<float> three(5, 3.0f);
    const std::deque<float> lead_i = {1.0f, 0.0f, 1.0f, -2.0f, 0.0f};
    const std::deque<float> lead_ii = {3.0f, 3.0f, 1.0f, 1.0f, 2.0f};
    auto run = [&](int sub) {
        return RunStored(Settings(11, sub, {0, 1}), 500.0, {{0, lead_i}, {1, lead_ii}}, {{0, 1}, {1, 2}});
    };
    // Reference values under the C locale, then every lead again under a comma locale.
    std::deque<float> reference[5];
    for (int sub = 0; sub < 5; ++sub)
        reference[sub] = run(sub).out;
    EXPECT_EQ(reference[0][0], 2.0f);
    EXPECT_NEAR(reference[3][0], 2.88675, 1e-6);
    EXPECT_NEAR(reference[1][0], -4 * 0.57735, 1e-6);
    EXPECT_NEAR(reference[2][0], -0.57735, 1e-6);
    EXPECT_NEAR(reference[4][0], 57.29578 * std::atan(5.0 / 1.7320508), 1e-4);
    // Lead I = 0: the angle fails at those samples only, which read 0; the channel stands.
    const auto angle = run(4);
    EXPECT_EQ(angle.status, 0);
    EXPECT_EQ(angle.out[1], 0.0f);
    EXPECT_EQ(angle.out[4], 0.0f);
    EXPECT_NE(angle.out[3], 0.0f);
    EXPECT_EQ(angle.edge, 2);
    {
        testsupport::CommaLocale comma;
        for (int sub = 0; sub < 5; ++sub)
            EXPECT_EQ(run(sub).out, reference[sub]) << sub;
    }
    EXPECT_EQ(RunStored(Settings(11, 0, {0, 1}), 500.0, {{0, one}, {1, three}}).out, std::deque<float>(5, 2.0f));
    // No lead II: empty; a sub-function without a lead: code 11.
    EXPECT_TRUE(RunStored(Settings(11, 0, {0}), 500.0, {{0, one}}).out.empty());
    const auto bad = RunStored(Settings(11, -1, {0, 1}), 500.0, {{0, one}, {1, three}});
    EXPECT_EQ(bad.status, 11);
    EXPECT_TRUE(bad.out.empty());
    // The QRS detector of a constant is 0.
    EXPECT_EQ(RunStored(Settings(11, 8, {0}), 500.0, {{0, one}}).out, std::deque<float>(5, 0.0f));
}

TEST(StoredCrossTime, SelectionsAfterRisingTriggers)
{
    // 12 extras: empty, status 0.
    CCompChannelSettings s = CrossTime("A", 1, 0, 1, 1.0, 0, 0, 1);
    s.m_extra_param.pop_back();
    const std::deque<float> a = Ramp(1000);
    std::deque<float> trig(1000, 0.0f);
    for (int i = 0; i < 1000; ++i)
        trig[static_cast<size_t>(i)] = (i / 150) % 2 ? 2.0f : 0.0f; // rises at 150, 450, 750
    auto r = RunStored(s, 100.0, {{0, a}, {1, trig}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());

    // Mean of A over the first second after each rising edge, held back to the previous end.
    // The window of 0 … 1 s holds 101 samples but is cut at the selection's end (100 samples).
    r = RunStored(CrossTime("A", 1, 0, 1, 1.0, 0, 0, 1), 100.0, {{0, a}, {1, trig}});
    ASSERT_EQ(r.out.size(), 1000u);
    const double m1 = 150 + 49.5, m2 = 450 + 49.5, m3 = 750 + 49.5;
    EXPECT_NEAR(r.out[0], m1, 1e-3);
    EXPECT_NEAR(r.out[249], m1, 1e-3);
    EXPECT_NEAR(r.out[250], m2, 1e-3);
    EXPECT_NEAR(r.out[549], m2, 1e-3);
    EXPECT_NEAR(r.out[550], m3, 1e-3);
    EXPECT_NEAR(r.out[999], m3, 1e-3);

    // Initial delay of 2 s: the first 200 samples are 0 and the trigger at 150 is ignored.
    r = RunStored(CrossTime("A", 1, 0, 1, 1.0, 0, 0, 1, 2.0), 100.0, {{0, a}, {1, trig}});
    EXPECT_EQ(r.out[199], 0.0f);
    EXPECT_NEAR(r.out[200], m2, 1e-3);

    // A window of 10 s is cut at the selection's end (2.4 s).
    r = RunStored(CrossTime("A", 1, 0, 1, 2.4, 1, 0, 10), 100.0, {{0, a}, {1, trig}});
    EXPECT_NEAR(r.out[0], 389.0, 1e-3);
    EXPECT_NEAR(r.out[999], 989.0, 1e-3);
    // A variable channel shorter than the data is read only where it has samples; a window
    // without samples keeps the previous value.
    s = CrossTime("B", 1, 0, 1, 1.0, 0, 0, 1);
    s.m_raw_ch[1] = 2;
    s.m_extra_param[3] = 1; // maximum of B
    s.m_extra_param[5] = 1;
    r = RunStored(s, 100.0, {{0, a}, {1, trig}, {2, Ramp(500)}});
    EXPECT_NEAR(r.out[0], 249.0, 1e-3);
    EXPECT_NEAR(r.out[300], 499.0, 1e-3);
    EXPECT_NEAR(r.out[999], 499.0, 1e-3);
    // No trigger channel, or one outside 0 … 255: 0 throughout.
    for (int id : {-1, 300, 9}) {
        r = RunStored(CrossTime("A+1", id, 0, 1, 1.0, 0, 0, 1), 100.0, {{0, a}, {1, trig}});
        EXPECT_EQ(r.out, std::deque<float>(1000, 0.0f)) << id;
    }
    // An evaluation error empties the channel with its code.
    r = RunStored(CrossTime("1/(A-A)", 1, 0, 1, 1.0, 0, 0, 1), 100.0, {{0, a}, {1, trig}});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(RunStored(CrossTime("A*", 1, 0, 1, 1.0, 0, 0, 1), 100.0, {{0, a}, {1, trig}}).status, 35);
}

TEST(OnlineCrossTime, ArmingAndTriggering)
{
    // Re-arm -1, trigger 1 on channel 1; selection 3 rows at 1 row per second; A = row number.
    CCompChannelSettings s = CrossTime("A", 1, -1, 1, 3.0, 1, 0, 10);
    OnlineRowDriver driver(1.0);
    driver.Add(s);
    driver.Start();
    const float trig[] = {-2, 0, 2, 0, -2, 2, 0, 2, 0, 0};
    std::vector<float> out;
    for (int i = 0; i < 10; ++i)
        out.push_back(driver.Row({{0, static_cast<float>(i)}, {1, trig[i]}})[0]);
    // Row 0 arms, row 2 triggers, the evaluation at row 5 gives the maximum of rows 2 … 4;
    // row 5 (2) is no trigger without a re-arm below -1, so the channel holds.
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[5], 4.0f);
    EXPECT_EQ(out[9], 4.0f);

    // A trigger level below the re-arm level fires on falling values.
    s = CrossTime("A", 1, 1, -1, 2.0, 1, 0, 10);
    OnlineRowDriver falling(1.0);
    falling.Add(s);
    falling.Start();
    const float down[] = {2, 0, -2, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        out[static_cast<size_t>(i)] = falling.Row({{0, static_cast<float>(i)}, {1, down[i]}})[0];
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 3.0f); // triggered at row 2, rows 2 and 3

    // No trigger channel: the channel stays 0.
    OnlineRowDriver none(1.0);
    none.Add(CrossTime("A+1", -1, -1, 1, 1.0, 0, 0, 1));
    none.Start();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(none.Row({{0, 5.0f}, {1, trig[i]}})[0], 0.0f);
}

TEST(OnlineCrossTime, WindowsCoverExactlyTheirRows)
{
    // 1000 rows per second, trigger at row 10, selection 0.3 s: evaluation at row 310.
    auto run = [](const CCompChannelSettings& s, const std::deque<float>& a) {
        OnlineRowDriver driver(1000.0);
        driver.Add(s);
        driver.Start();
        std::vector<float> out;
        for (size_t i = 0; i < a.size(); ++i)
            out.push_back(driver.Row({{0, a[i]}, {1, i >= 10 ? 2.0f : 0.0f}})[0]);
        return out;
    };
    const std::deque<float> a = Ramp(400);
    // Mean over 0.1 … 0.2 s: rows T + 100 … T + 200, divided by 101.
    auto out = run(CrossTime("A", 1, 0, 1, 0.3, 0, 0.1, 0.2), a);
    EXPECT_EQ(out[309], 0.0f);
    EXPECT_NEAR(out[310], (110 + 210) / 2.0, 1e-3);
    // A mean from 0 s includes the trigger row: rows T … T + 100.
    out = run(CrossTime("A", 1, 0, 1, 0.3, 0, 0.0, 0.1), a);
    EXPECT_NEAR(out[310], (10 + 110) / 2.0, 1e-3);
    // A window cut by the evaluation divides by the rows it summed: T … T + 299.
    out = run(CrossTime("A", 1, 0, 1, 0.3, 0, 0.0, 1.0), a);
    EXPECT_NEAR(out[310], (10 + 309) / 2.0, 1e-3);
    // The maximum of 0.1 … 0.2 s ignores a larger value at the trigger row.
    std::deque<float> spike(400, 1.0f);
    spike[10] = 50.0f;
    spike[150] = 3.0f;
    out = run(CrossTime("A", 1, 0, 1, 0.3, 1, 0.1, 0.2), spike);
    EXPECT_EQ(out[310], 3.0f);
    out = run(CrossTime("A", 1, 0, 1, 0.3, 2, 0.1, 0.2), Ramp(400, -1.0f));
    EXPECT_EQ(out[310], -210.0f);
    // A window after the evaluation receives no row: the variable keeps its value (0).
    out = run(CrossTime("A+1", 1, 0, 1, 0.3, 0, 0.5, 0.6), a);
    EXPECT_EQ(out[310], 1.0f);
    // Fewer than 13 extras: 0.
    CCompChannelSettings s = CrossTime("A+1", 1, 0, 1, 0.3, 0, 0, 0.1);
    s.m_extra_param.resize(5);
    out = run(s, a);
    EXPECT_EQ(out[399], 0.0f);
}

TEST(CrossTime, LiveAndStoredAgree)
{
    // Square-wave trigger rising every 500 rows; windows end before each selection's end.
    const int n = 3000;
    std::deque<float> a, trig;
    for (int i = 0; i < n; ++i) {
        a.push_back(static_cast<float>(std::sin(i * 0.01) * 10.0 + i * 0.001));
        trig.push_back((i / 250) % 2 ? 2.0f : 0.0f);
    }
    for (int reduction : {0, 1, 2}) {
        CCompChannelSettings s = CrossTime("A*2", 1, 0, 1, 0.3, reduction, 0.0, 0.2);
        const auto stored = RunStored(s, 1000.0, {{0, a}, {1, trig}});
        OnlineRowDriver driver(1000.0);
        driver.Add(s);
        driver.Start();
        std::vector<float> live;
        for (int i = 0; i < n; ++i)
            live.push_back(driver.Row({{0, a[static_cast<size_t>(i)]}, {1, trig[static_cast<size_t>(i)]}})[0]);
        // Triggers at 250, 750, …: live shows selection k from its evaluation row on, stored over it.
        for (int t = 250; t + 300 < n; t += 500)
            EXPECT_NEAR(live[static_cast<size_t>(t + 300)], stored.out[static_cast<size_t>(t)], 1e-4)
                << reduction << " " << t;
    }
}

// The settings helper takes as many sources and parameters as the settings hold and no more.
TEST(StoredRunnerSettings, TooManySourcesOrParametersAreReportedNotWrittenPastTheEnd)
{
    const CCompChannelSettings full = Settings(15, 0, {0, 1, 2, 3}, {1, 2, 3, 4});
    EXPECT_EQ(full.m_raw_ch[3], 3);
    EXPECT_EQ(full.m_param[4], 4.0);

    CCompChannelSettings over;
    EXPECT_NONFATAL_FAILURE(over = Settings(15, 0, {0}, {1, 2, 3, 4, 5}), "5 parameters given, at most 4");
    EXPECT_EQ(over.m_param[1], 1.0);
    EXPECT_EQ(over.m_param[4], 4.0);
    EXPECT_NONFATAL_FAILURE(over = Settings(15, 0, {0, 1, 2, 3, 4}), "5 sources given, at most 4");
    EXPECT_EQ(over.m_raw_ch[3], 3);
}
