// The between-cursor measurements on synthetic traces whose landmarks lie on known samples.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/CAdvCalcCore.h"
#include "support/PressurePulses.h"
#include "support/TestSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A core over `trace` (which must outlive it) that fails the test on any read outside the trace.
CAdvCalcCore CoreOn(const std::vector<float>& trace, float rate, long c1, long c2)
{
    CAdvCalcCore core;
    const std::vector<float>* data = &trace;
    core.value = [data](long i) {
        if (i < 0 || i >= static_cast<long>(data->size())) {
            ADD_FAILURE() << "read outside the buffer at " << i;
            return 0.0;
        }
        return static_cast<double>((*data)[static_cast<size_t>(i)]);
    };
    core.n = static_cast<long>(trace.size());
    core.rate = rate;
    core.c1 = c1;
    core.c2 = c2;
    core.time = [](long i) { return wxString::Format(wxT("t%ld"), i); };
    return core;
}

double Num(const CAdvCalcCore& core, int column)
{
    return std::stod(std::string(core.texts().at(static_cast<size_t>(column)).utf8_str()));
}

// Half-cosine step from `from` to `to` over `count` samples.
void AppendStep(std::vector<float>& t, double from, double to, int count)
{
    for (int k = 1; k <= count; ++k)
        t.push_back(static_cast<float>(from + (to - from) * (1.0 - std::cos(kPi * k / count)) / 2.0));
}

// 100 samples per second: three tidal breaths around 2.0 (peaks 2.5, troughs 1.5), ending in a
// trough at 1100; a maximal inspiration to 5.0 at 1300; a maximal expiration to 0.5 at 1600;
// back to 2.0 by 1800, held to 2000.
std::vector<float> Breathing()
{
    std::vector<float> t;
    for (int i = 0; i <= 1100; ++i)
        t.push_back(static_cast<float>(2.0 + 0.5 * std::sin(2.0 * kPi * i / 400.0)));
    AppendStep(t, 1.5, 5.0, 200);
    AppendStep(t, 5.0, 0.5, 300);
    AppendStep(t, 0.5, 2.0, 200);
    while (t.size() < 2000)
        t.push_back(2.0f);
    return t;
}

TEST(AdvCalcSpirometry, BreathingTraceGivesItsKnownVolumes)
{
    const std::vector<float> trace = Breathing();
    CAdvCalcCore core = CoreOn(trace, 100.0f, 50, 1850);
    ASSERT_TRUE(core.Calculate(CAdvCalcCore::SPIROMETRY));
    EXPECT_NEAR(Num(core, 0), 1.0, 1e-3);  // TV
    EXPECT_NEAR(Num(core, 1), 2.5, 1e-3);  // IRV
    EXPECT_NEAR(Num(core, 2), 1.0, 1e-3);  // ERV
    EXPECT_NEAR(Num(core, 3), trace[1300] - trace[1400], 1e-3);
    EXPECT_NEAR(Num(core, 4), 4.5, 1e-3);  // at the end of the expiration
    EXPECT_NEAR(Num(core, 5), 4.5, 1e-3);  // VC
    EXPECT_LT(Num(core, 6), 0.0);
    EXPECT_GT(Num(core, 7), 0.0);
    EXPECT_NE(core.texts()[8], wxT("-"));
    EXPECT_NEAR(Num(core, 11), Num(core, 2) + 1.0, 1e-9); // FRC
    EXPECT_NEAR(Num(core, 12), Num(core, 5) + 1.0, 1e-9); // TLV
    EXPECT_EQ(core.texts()[5], wxT("4.500"));

    // Cursors the other way round, and dragged past the ends, measure the same.
    CAdvCalcCore reversed = CoreOn(trace, 100.0f, 1850, 50);
    ASSERT_TRUE(reversed.Calculate(CAdvCalcCore::SPIROMETRY));
    EXPECT_EQ(reversed.texts(), core.texts());
    CAdvCalcCore wide = CoreOn(trace, 100.0f, -500, 99999);
    EXPECT_TRUE(wide.Calculate(CAdvCalcCore::SPIROMETRY));
}

TEST(AdvCalcSpirometry, FailuresAndValuesPastTheBuffer)
{
    std::vector<float> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    CAdvCalcCore rising = CoreOn(ramp, 100.0f, 10, 200);
    EXPECT_FALSE(rising.Calculate(CAdvCalcCore::SPIROMETRY));
    EXPECT_TRUE(rising.texts().empty());

    // The buffer ends half a second after the maximum: one and three seconds later are unknown.
    std::vector<float> cut = Breathing();
    cut.resize(1350);
    CAdvCalcCore short_core = CoreOn(cut, 100.0f, 50, 1349);
    ASSERT_TRUE(short_core.Calculate(CAdvCalcCore::SPIROMETRY));
    EXPECT_EQ(short_core.texts()[3], wxT("-"));
    EXPECT_EQ(short_core.texts()[4], wxT("-"));

    // Cursor 1 on a falling zero crossing: nothing before the trough rises above the level at
    // the steepest fall, so the average flow has no samples.
    const std::vector<float> breathing = Breathing();
    CAdvCalcCore at_crossing = CoreOn(breathing, 100.0f, 200, 1850);
    ASSERT_TRUE(at_crossing.Calculate(CAdvCalcCore::SPIROMETRY));
    EXPECT_EQ(at_crossing.texts()[8], wxT("-"));

    // Empty, flat, NaN and empty-range inputs fail without reading outside the buffer.
    const std::vector<float> flat(500, 1.0f);
    std::vector<float> nan(500, std::numeric_limits<float>::quiet_NaN());
    for (auto [trace, c1, c2] : {std::tuple{std::vector<float>(), 0L, 10L}, std::tuple{flat, 10L, 400L},
                                 std::tuple{nan, 10L, 400L}, std::tuple{Breathing(), 700L, 700L}}) {
        CAdvCalcCore core = CoreOn(trace, 100.0f, c1, c2);
        EXPECT_FALSE(core.Calculate(CAdvCalcCore::SPIROMETRY));
    }
}

// One beat at 1000 samples per second, cursor 1 at 100 on the baseline: P peaking at 150,
// the Q flank falling from 262 to 270, R at 280, S at 290, T peaking at 450.
std::vector<float> Beat()
{
    std::vector<float> t(600, 0.0f);
    for (int i = 120; i <= 180; ++i)
        t[i] = static_cast<float>(0.2 * std::sin(kPi * (i - 120) / 60.0));
    for (int i = 262; i <= 270; ++i)
        t[i] = static_cast<float>(-0.3 * (i - 261) / 9.0);
    for (int i = 271; i <= 280; ++i)
        t[i] = static_cast<float>(-0.3 + 1.8 * (i - 270) / 10.0);
    for (int i = 281; i <= 290; ++i)
        t[i] = static_cast<float>(1.5 - 1.9 * (i - 280) / 10.0);
    for (int i = 291; i <= 300; ++i)
        t[i] = static_cast<float>(-0.4 + 0.4 * (i - 290) / 10.0);
    for (int i = 380; i <= 520; ++i)
        t[i] = static_cast<float>(0.4 * std::sin(kPi * (i - 380) / 140.0));
    return t;
}

TEST(AdvCalcEcg, IntervalsOfOneBeat)
{
    const std::vector<float> beat = Beat();
    CAdvCalcCore core = CoreOn(beat, 1000.0f, 100, 560);
    ASSERT_TRUE(core.Calculate(CAdvCalcCore::ECG));
    EXPECT_EQ(core.texts()[0], wxT("t280"));
    EXPECT_EQ(core.texts()[1], wxT("160.000")); // PR
    EXPECT_EQ(core.texts()[7], wxT("460.000")); // TP = c2 - c1
    EXPECT_GT(Num(core, 2), 0.0);
    EXPECT_LT(Num(core, 2), Num(core, 1));
    EXPECT_GT(Num(core, 3), 0.0);
    EXPECT_NEAR(Num(core, 4) + 160.0, 460.0, 1e-9); // QT runs from the QRS onset to cursor 2

    // One decimal: numbers change, the clock column does not.
    core.decimals = 1;
    ASSERT_TRUE(core.Calculate(CAdvCalcCore::ECG));
    EXPECT_EQ(core.texts()[1], wxT("160.0"));
    EXPECT_EQ(core.texts()[0], wxT("t280"));

    // A failed run leaves the last results.
    const std::vector<wxString> before = core.texts();
    std::vector<float> falling(300);
    for (size_t i = 0; i < falling.size(); ++i)
        falling[i] = 300.0f - static_cast<float>(i);
    CAdvCalcCore at_zero = CoreOn(falling, 1000.0f, 0, 200);
    EXPECT_FALSE(at_zero.Calculate(CAdvCalcCore::ECG)); // the Q minimum lies at index 0
    core.c1 = 0;
    core.c2 = 0;
    EXPECT_FALSE(core.Calculate(CAdvCalcCore::ECG));
    EXPECT_EQ(core.texts(), before);
}

// Pressure cycles of 800 samples at 1000 per second from `floor` to 120: the upstroke peaks at
// 100, the fall reaches the notch level at 300, then the pressure decays to just below the floor.
std::vector<float> Pressure(int cycles, double floor)
{
    std::vector<float> t;
    for (int c = 0; c < cycles; ++c) {
        for (int k = 0; k < 800; ++k) {
            double p;
            if (k <= 100)
                p = floor + (120.0 - floor) * std::pow(std::sin(kPi * k / 200.0), 2);
            else if (k <= 300)
                p = 120.0 - (120.0 - (floor + 30.0)) * (1.0 - std::cos(kPi * (k - 100) / 200.0)) / 2.0;
            else
                p = floor + 30.0 - 32.0 * (k - 300) / 499.0;
            t.push_back(static_cast<float>(p));
        }
    }
    return t;
}

TEST(AdvCalcBloodPressure, CycleValuesTauAndContractility)
{
    const std::vector<float> trace = Pressure(3, 10.0);
    CAdvCalcCore core = CoreOn(trace, 1000.0f, 800, 1600);
    ASSERT_TRUE(core.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
    EXPECT_EQ(core.texts()[2], wxT("120.000"));
    EXPECT_EQ(core.texts()[3], wxT("t900"));
    EXPECT_EQ(core.texts()[5], wxT("t1599"));
    EXPECT_NEAR(Num(core, 4), 8.0, 1e-3);
    EXPECT_GT(Num(core, 8), 0.0);
    EXPECT_LT(Num(core, 10), 0.0);
    EXPECT_NE(core.texts()[18], wxT("-"));
    EXPECT_GT(Num(core, 18), 0.0);

    // A high floor: the pressure never halves after the steepest fall.
    const std::vector<float> high_floor = Pressure(3, 60.0);
    CAdvCalcCore high = CoreOn(high_floor, 1000.0f, 800, 1600);
    ASSERT_TRUE(high.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
    EXPECT_EQ(high.texts()[18], wxT("-"));
    EXPECT_NE(high.texts()[17], wxT("-"));

    // Zero pressure at the steepest rise.
    const long rise = std::lround(core.values()[9] * 1000.0);
    std::vector<float> shifted = trace;
    const float at_rise = trace[static_cast<size_t>(rise)];
    for (float& v : shifted)
        v -= at_rise;
    CAdvCalcCore zero = CoreOn(shifted, 1000.0f, 800, 1600);
    ASSERT_TRUE(zero.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
    EXPECT_EQ(zero.texts()[13], wxT("0.000"));
}

TEST(AdvCalcBloodPressure, NoBracketingMinimaOrAnEmptyRangeFail)
{
    // The buffer ends before the pressure falls again after the peak of the range.
    std::vector<float> cut = Pressure(2, 10.0);
    cut.resize(1300);
    CAdvCalcCore core = CoreOn(cut, 1000.0f, 800, 1300);
    EXPECT_FALSE(core.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
    const std::vector<float> cycles = Pressure(3, 10.0);
    CAdvCalcCore empty = CoreOn(cycles, 1000.0f, 850, 850);
    EXPECT_FALSE(empty.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
    const std::vector<float> none;
    CAdvCalcCore nothing = CoreOn(none, 1000.0f, 0, 5);
    EXPECT_FALSE(nothing.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
}

// Cursors over a stretch where the pressure stood still above or below the pulses (an arterial
// line flushed at 300 mmHg for 2 s, the amplifier's top of 200 mmHg for 1 s, a zeroing to 0 mmHg
// for 3 s, each from 8 s of 75 beats a minute under 1 mmHg of noise): "Max Pressure", the slopes
// and the mean show what the stretch holds, marked as the plateau's where it made them; the
// values of a cardiac cycle are left empty where the plateau cuts into it, and none of the
// unmarked cells holds a number no heart of the recording showed (across the zeroing the cells
// read a minimum of -3.3 mmHg, a notch of -1.2 mmHg and a diastole of 2996 ms as the beat's;
// across the flush no cycle was found and the cells kept what they showed before). A beat away
// from the plateau reads its own pressures.
TEST(AdvCalcBloodPressure, APlateauBetweenTheCursorsIsShownAsOne)
{
    using namespace pulsetest;
    constexpr double kRate = 1000.0;
    constexpr double kSd = 1.0;
    const auto [flush, saturated, zeroing] = TestPlateaus();
    const wxString marked = wxT(" (plateau)");
    const auto Marked = [&](const CAdvCalcCore& core, int column) {
        return core.texts().at(static_cast<size_t>(column)).EndsWith(marked);
    };
    enum Kind { HEART, PLATEAU, EMPTY };
    struct Case
    {
        const char* name;
        const Setting& setting;
        long c1, c2;
        Kind max;         // "Max Pressure"
        Kind max_slope;   // "Max dP/dT"
        Kind min_slope;   // "Min dP/dT"
        Kind mean;        // "Mean Pressure"
        Kind cycle;       // the end-diastole, minimum, notch, indices, durations and tau
    };
    const Case cases[] = {
        {"across the flush", flush, 7000, 11000, PLATEAU, PLATEAU, PLATEAU, PLATEAU, EMPTY},
        {"a beat and the flush's rise", flush, 7300, 8500, PLATEAU, PLATEAU, HEART, PLATEAU, EMPTY},
        {"across the amplifier's top", saturated, 7000, 11000, PLATEAU, PLATEAU, PLATEAU, PLATEAU, EMPTY},
        {"across the zeroing", zeroing, 7000, 11000, HEART, HEART, PLATEAU, PLATEAU, EMPTY},
        {"after the flush", flush, 10500, 13000, HEART, HEART, HEART, HEART, HEART},
        {"a beat before the flush", flush, 2640, 3440, HEART, HEART, HEART, HEART, HEART},
        {"a beat before the zeroing", zeroing, 2640, 3440, HEART, HEART, HEART, HEART, HEART},
    };
    // The steepest the beats rise or fall clean (the half-cosine upstroke of 40 mmHg over 100 ms;
    // the relaxation is slower), and five SDs of what the noise adds to the smoothed slope.
    const double steepest = kPulse * pulsetest::kPi / (2.0 * 0.1) + 5.0 * kSd * std::sqrt(6.0) * kRate / 9.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wave w = MakeWave(75.0, 20.0, kRate, Shape::Dicrotic, {NoiseKind::White, kSd}, 7u, c.setting);
        const std::vector<float> trace(w.samples.begin(), w.samples.end());
        CAdvCalcCore core = CoreOn(trace, static_cast<float>(kRate), c.c1, c.c2);
        ASSERT_TRUE(core.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
        // The highest pressure and the lowest foot any beat of the recording reached.
        double top = 0.0, floor = 1e9;
        for (const pulsetest::Beat& b : w.beats) {
            top = std::max(top, b.systolic);
            floor = std::min(floor, b.diastolic);
        }
        const auto Expect = [&](int column, Kind kind, double low, double high) {
            SCOPED_TRACE(testing::Message() << "column " << column << ": " << core.texts()[static_cast<size_t>(column)]);
            const wxString& text = core.texts()[static_cast<size_t>(column)];
            if (kind == EMPTY) {
                EXPECT_EQ(text, wxT("-"));
                return;
            }
            ASSERT_NE(text, wxT("-"));
            EXPECT_EQ(Marked(core, column), kind == PLATEAU);
            if (kind == HEART) {
                EXPECT_GE(Num(core, column), low);
                EXPECT_LE(Num(core, column), high);
            }
        };
        const double noisy = 4.0 * kSd;
        Expect(2, c.max, floor, top + noisy);
        if (c.max == PLATEAU) {
            EXPECT_NEAR(Num(core, 2), c.setting.flush_mmHg, c.setting.flush_clipped ? 1e-3 : noisy);
        }
        Expect(8, c.max_slope, 0.0, steepest);
        Expect(10, c.min_slope, -steepest, 0.0);
        Expect(12, c.mean, floor - noisy, top);
        for (const int column : {0, 4, 6})
            Expect(column, c.cycle, floor - noisy, top + noisy);
        for (const int column : {13, 14, 15, 16, 17})
            Expect(column, c.cycle, -1e9, 1e9);
        // The times of the values shown.
        for (const int column : {1, 5, 7})
            EXPECT_EQ(core.texts()[static_cast<size_t>(column)] == wxT("-"), c.cycle == EMPTY) << column;
        for (const int column : {3, 9, 11})
            EXPECT_NE(core.texts()[static_cast<size_t>(column)], wxT("-")) << column;
    }
    // The beat before the flush, measured from its foot to the next: its own pressures and length.
    const Wave w = MakeWave(75.0, 20.0, kRate, Shape::Dicrotic, {NoiseKind::White, kSd}, 7u, flush);
    const std::vector<float> trace(w.samples.begin(), w.samples.end());
    ASSERT_NEAR(w.beats[3].onset, 2640.0, 0.5);
    CAdvCalcCore beat = CoreOn(trace, static_cast<float>(kRate), 2640, 3440);
    ASSERT_TRUE(beat.Calculate(CAdvCalcCore::BLOOD_PRESSURE));
    EXPECT_NEAR(Num(beat, 2), w.beats[3].systolic, 0.02 * kPulse + 4.0 * kSd);
    EXPECT_NEAR(Num(beat, 0), w.beats[3].diastolic, 0.1 * kPulse + 3.0 * kSd);
    EXPECT_NEAR(Num(beat, 16), 800.0, 20.0);
}

// A Gaussian response of height 4 on a level of 5, centred at 200, at 100 samples per second.
std::vector<float> Response()
{
    std::vector<float> t(400);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<float>(5.0 + 4.0 * std::exp(-std::pow((static_cast<double>(i) - 200.0) / 20.0, 2)));
    return t;
}

TEST(AdvCalcPeak, ResponseBaselineAndDegenerateRanges)
{
    const std::vector<float> trace = Response();
    // "Use first" 0: the sample at cursor 1 is the baseline.
    CAdvCalcCore core = CoreOn(trace, 100.0f, 150, 300);
    ASSERT_TRUE(core.Calculate(CAdvCalcCore::PEAK));
    EXPECT_NEAR(Num(core, 0), 9.0 - trace[150], 1e-3);
    EXPECT_GT(Num(core, 5), 0.0); // mid width
    EXPECT_LT(Num(core, 4) - Num(core, 6), 1.0);
    EXPECT_GT(Num(core, 4), Num(core, 6));

    // A negative peak on a positive response does not fail.
    core.peak_type = 1;
    EXPECT_TRUE(core.Calculate(CAdvCalcCore::PEAK));

    // Both cursors on one sample: every number 0, both clock columns at cursor 1.
    for (long at : {150L, 399L, 400L}) {
        CAdvCalcCore same = CoreOn(trace, 100.0f, at, at);
        ASSERT_TRUE(same.Calculate(CAdvCalcCore::PEAK));
        for (int c = 0; c < 14; ++c)
            EXPECT_EQ(same.texts()[static_cast<size_t>(c)], wxT("0.000")) << at << " column " << c;
        EXPECT_EQ(same.texts()[14], wxString::Format(wxT("t%ld"), at));
        EXPECT_EQ(same.texts()[15], wxString::Format(wxT("t%ld"), at));
    }
}

} // namespace
