#include "dsp/CAutoMarkCalculation.h"
#include "model/COfflineCalcData.h"

#include "PerCycleSignals.h"
#include "support/NoisySamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace {

// Action potential at 10 000 samples per second, 3000 samples per cycle: rest -80 until 100,
// upstroke to +20 at 110, fast repolarisation to 0 at 150, plateau at 0 until 1150, linear
// repolarisation to -80 at 2150.
constexpr float AP_RATE = 10000.0f;

double ActionPotential(long i)
{
    const double phi = static_cast<double>(i % 3000);
    if (phi < 100)
        return -80.0;
    if (phi < 110)
        return -80.0 + 100.0 * (phi - 100) / 10.0;
    if (phi < 150)
        return 20.0 - 20.0 * (phi - 110) / 40.0;
    if (phi < 1150)
        return 0.0;
    if (phi < 2150)
        return -80.0 * (phi - 1150) / 1000.0;
    return -80.0;
}

COfflineCalcData ApSettings(double rec1, double rec2, double rec3)
{
    COfflineCalcData s;
    s.m_params = {0.0, 0.0, rec1, rec2, rec3};
    return s;
}

} // namespace

TEST(AutoMarkAP, ConstructedPotential)
{
    const std::deque<float> a = signals::Sample(9000, ActionPotential);
    const std::deque<float> da = signals::Derivative(a, AP_RATE);
    const std::vector<double> r =
        CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 3000, 6000);
    ASSERT_EQ(26u, r.size());
    EXPECT_EQ(0.0, r[0]);
    EXPECT_FLOAT_EQ(0.3f, static_cast<float>(r[1]));
    EXPECT_DOUBLE_EQ(0.3, r[2]);
    EXPECT_DOUBLE_EQ(200.0, r[3]);
    EXPECT_EQ(20.0, r[4]);  // Max
    EXPECT_EQ(-80.0, r[5]); // Min: the first sample
    EXPECT_EQ(-80.0, r[6]); // EDV
    EXPECT_EQ(0.0, r[7]);   // plateau
    EXPECT_NEAR(10.0 * AP_RATE, r[8], 1.0);
    EXPECT_LT(r[9], 0.0);
    EXPECT_NEAR(-0.5 * AP_RATE, r[9], 1.0); // fast repolarisation slope
    EXPECT_EQ(80.0, r[10]);                 // Amp
    EXPECT_EQ(3100.0, r[21]);               // take-off
    EXPECT_EQ(3110.0, r[19]);
    // Recovery 30/60/90 %: levels -10, -40, -70 on the linear repolarisation.
    EXPECT_EQ(3000 + 1275.0, r[22]);
    EXPECT_EQ(3000 + 1650.0, r[23]);
    EXPECT_EQ(3000 + 2025.0, r[24]);
    EXPECT_DOUBLE_EQ(117.5, r[11]);
    EXPECT_DOUBLE_EQ(155.0, r[12]);
    EXPECT_DOUBLE_EQ(192.5, r[13]);
    EXPECT_DOUBLE_EQ(1.0, r[14]);  // Rise
    EXPECT_EQ(3000 + 2150.0, r[25]);
    EXPECT_FLOAT_EQ(205.0f, static_cast<float>(r[15])); // Dur.
    EXPECT_EQ(3000.0, r[17]);
}

// A spike that falls fast (-5 V/s) before a slowly repolarising plateau (-0.8 V/s) under 0.2 mV
// of noise: the steepest fall is still the spike's, not the slope of the repolarisation that is
// read through the noise; the steepest rise the upstroke's 10 V/s.
TEST(AutoMarkAP, FastSpikeFallStaysTheSteepestUnderNoise)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::deque<float> a = testsupport::NoisySamples(
            9000, AP_RATE, 0.2, seed, [](double t) { return ActionPotential(std::lround(t * AP_RATE / 1000.0)); });
        const std::deque<float> da = signals::Derivative(a, AP_RATE);
        const std::vector<double> r =
            CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 3000, 6000);
        // The spike's -5000 mV/s, steeper by at most four SDs of the derivative's noise (0.2 mV x
        // 0.27 x 10 000 a second = 544 mV/s), its lowest draw over the spike's 40 samples; the
        // repolarisation's -800 is far above.
        EXPECT_LT(r[9], -5000.0 + 3.0 * 544.0);
        EXPECT_GT(r[9], -5000.0 - 4.0 * 544.0);
        EXPECT_NEAR(r[8], 10.0 * AP_RATE, 0.1 * AP_RATE);
    }
}

TEST(AutoMarkAP, NoPlateauLeavesPlateauAndAmplitudeEmpty)
{
    // A 120 mV action potential without a plateau: rest -80, up to +40 in 1 ms, straight back to
    // -80 over 100 ms. No plateau above the resting level: Plto and Amp are not measured.
    const std::deque<float> a = signals::Sample(9000, [](long i) {
        const double phi = static_cast<double>(i % 3000);
        if (phi < 100 || phi >= 1110)
            return -80.0;
        if (phi < 110)
            return -80.0 + 120.0 * (phi - 100) / 10.0;
        return 40.0 - 120.0 * (phi - 110) / 1000.0;
    });
    const std::deque<float> da = signals::Derivative(a, AP_RATE);
    const std::vector<double> r =
        CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 3000, 6000);
    EXPECT_EQ(40.0, r[4]);
    EXPECT_EQ(-80.0, r[6]);
    EXPECT_TRUE(std::isnan(r[7])) << r[7];
    EXPECT_TRUE(std::isnan(r[10])) << r[10];
    // Recovery 90 %: -68 mV, 90 ms after the take-off at 3100.
    EXPECT_NEAR(91.0, r[13], 0.2);
}

// A cardiac action potential whose plateau falls slowly, at 10 000 samples per second, with and
// without a spike before it: 4000 samples a cycle: rest -80 until 100, upstroke to +35 (spike) or +20 at
// 110, with the spike a fall to +20 over 5 ms, then the plateau falling linearly from +20 to 0 mV over 200 ms and
// a half-cosine repolarisation to -80 over 100 ms. The plateau's level is its middle, 10 mV, and
// Amp its height above the -80 mV before the upstroke, 90 mV.
TEST(AutoMarkAP, SlowlyFallingPlateauIsMeasuredBetweenSpikeAndRepolarisation)
{
    for (const bool spike : {true, false}) {
        SCOPED_TRACE(spike);
        const double peak = spike ? 35.0 : 20.0;
        const double plateau_start = spike ? 160.0 : 110.0;
        const std::deque<float> a = signals::Sample(12000, [&](long i) {
            const double phi = static_cast<double>(i % 4000);
            if (phi < 100)
                return -80.0;
            if (phi < 110)
                return -80.0 + (peak + 80.0) * (phi - 100) / 10.0;
            if (phi < plateau_start)
                return peak - (peak - 20.0) * (phi - 110) / 50.0;
            if (phi < plateau_start + 2000)
                return 20.0 - 20.0 * (phi - plateau_start) / 2000.0;
            if (phi < plateau_start + 3000)
                return -40.0 + 40.0 * std::cos(signals::PI * (phi - plateau_start - 2000) / 1000.0);
            return -80.0;
        });
        const std::deque<float> da = signals::Derivative(a, AP_RATE);
        const std::vector<double> r =
            CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 4000, 8000);
        EXPECT_NEAR(peak, r[4], 1e-4);
        EXPECT_EQ(-80.0, r[6]);
        EXPECT_NEAR(10.0, r[7], 0.5);  // Plto
        EXPECT_NEAR(90.0, r[10], 0.5); // Amp
    }
}

// The take-off is where the upstroke begins, whatever the diastolic potential does before it. A
// cycle of 4000 samples at 10 000 per second: diastole either rising slowly from -75 to -65 mV
// over 100 ms (a pacemaker's diastolic depolarisation, 100 mV/s) or resting at -65 mV; the
// upstroke from -65 mV at sample 1000 to +30 over 1 ms (a half cosine), a fall to the plateau at
// +25 over 5 ms, the plateau until 2500 and a half-cosine repolarisation back to the diastolic
// start over 100 ms. EDV is the -65 mV at the take-off, Amp the plateau's 90 mV above it and Rise
// the 1 ms from there to the peak; with noise of 0.05 and 0.2 mV the same within 1 mV.
TEST(AutoMarkAP, TakeOffIsWhereTheUpstrokeBegins)
{
    struct Case
    {
        bool ramp;
        double noise;
    } cases[] = {{true, 0.0}, {false, 0.0}, {true, 0.05}, {false, 0.05}, {true, 0.2}, {false, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ramp ? "rising diastole" : "flat rest") << ", noise " << c.noise);
        const double rest = c.ramp ? -75.0 : -65.0;
        std::mt19937 rng(11u);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::deque<float> a;
        for (long i = 0; i < 12000; ++i) {
            const double phi = static_cast<double>(i % 4000);
            double v = rest;
            if (phi < 1000)
                v = rest + (-65.0 - rest) * phi / 1000.0;
            else if (phi < 1010)
                v = -65.0 + 95.0 * (1.0 - std::cos(signals::PI * (phi - 1000) / 10.0)) / 2.0;
            else if (phi < 1060)
                v = 30.0 - 5.0 * (phi - 1010) / 50.0;
            else if (phi < 2500)
                v = 25.0;
            else if (phi < 3500)
                v = rest + (25.0 - rest) * (1.0 + std::cos(signals::PI * (phi - 2500) / 1000.0)) / 2.0;
            a.push_back(static_cast<float>(v + c.noise * noise(rng)));
        }
        const std::deque<float> da = signals::Derivative(a, AP_RATE);
        const std::vector<double> r =
            CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 4000, 8000);
        EXPECT_NEAR(-65.0, r[6], 1.0);       // EDV
        EXPECT_NEAR(25.0, r[7], 1.0);        // Plto
        EXPECT_NEAR(90.0, r[10], 1.0);       // Amp
        EXPECT_NEAR(5000.0, r[21], 5.0);     // take-off index
        EXPECT_NEAR(1.0, r[14], 0.5);        // Rise, ms
    }
}

TEST(AutoMarkAP, RecoveryLevelsAtTheEdges)
{
    const std::deque<float> a = signals::Sample(9000, ActionPotential);
    const std::deque<float> da = signals::Derivative(a, AP_RATE);
    // 0 % recovery is the maximum itself; 110 % lies below the resting level and is never met.
    const std::vector<double> r =
        CAutoMarkCalculation().CalculateAPParameters(ApSettings(0, 60, 110), a, da, AP_RATE, 3000, 6000);
    EXPECT_EQ(3110.0, r[22]);
    EXPECT_DOUBLE_EQ(1.0, r[11]);
    EXPECT_EQ(-1.0, r[24]);
    EXPECT_EQ(0.0, r[13]);

    // A cycle cut before the potential returns to either level: duration 0, end -1.
    const std::vector<double> cut =
        CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 3000, 4500);
    EXPECT_EQ(-1.0, cut[25]);
    EXPECT_EQ(0.0, cut[15]);

    const std::vector<double> zero(26, 0.0);
    EXPECT_EQ(zero, CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 3000, 3001));
    EXPECT_EQ(zero, CAutoMarkCalculation().CalculateAPParameters(ApSettings(30, 60, 90), a, da, AP_RATE, 3000, 9001));
    COfflineCalcData shortSettings;
    shortSettings.m_params = {0, 0, 30, 60};
    EXPECT_EQ(zero, CAutoMarkCalculation().CalculateAPParameters(shortSettings, a, da, AP_RATE, 3000, 6000));
}

// ---- Calcium transients ---------------------------------------------------------------------

namespace {

// 2000 samples per second: the offset estimate of the exponential-plus-offset fit comes within
// 1 % when the time constant spans a few hundred samples.
constexpr float CA_RATE = 2000.0f;
constexpr double TAU = 200.0; // ms, 400 samples

// Rising linearly by `amp` over 100 samples (50 ms), then base + amp·exp(-t / TAU); 4000
// samples (2 s) each.
std::deque<float> Transient(double base, double amp)
{
    return signals::Sample(12000, [=](long i) {
        const double phi = static_cast<double>(i % 4000);
        return phi < 100 ? base + amp * phi / 100.0 : base + amp * std::exp(-(phi - 100) / (2.0 * TAU));
    });
}

} // namespace

TEST(AutoMarkCA, RiseAndExponentialDecay)
{
    for (double base : {0.0, 10.0}) {
        const double amp = 5.0;
        const std::deque<float> c = Transient(base, amp);
        const std::deque<float> dc = signals::Derivative(c, CA_RATE);
        const long a = 4000, b = 8000;
        const std::vector<double> r =
            CAutoMarkCalculation().CalculateCAParameters(c, dc, CA_RATE, a, b, 0.25f, 100.0f, base + 2.5f);
        ASSERT_EQ(24u, r.size());
        // Hand values: sums over the rise and over the geometric decay.
        const double q = std::exp(-1.0 / (2.0 * TAU));
        const double shape = 49.5 + (1.0 - std::pow(q, 3900)) / (1.0 - q);
        const double last = base + amp * std::pow(q, 3899);
        EXPECT_DOUBLE_EQ(0.5, r[2]);
        EXPECT_NEAR(base + amp, r[3], 1e-5);
        EXPECT_NEAR(base, r[4], 1e-6);
        EXPECT_NEAR(amp, r[8], 1e-5);
        EXPECT_DOUBLE_EQ(50.0, r[9]);
        EXPECT_DOUBLE_EQ(1950.0, r[10]);
        EXPECT_DOUBLE_EQ(2000.0, r[11]);
        EXPECT_NEAR(base + amp * shape / 4000.0, r[7], 1e-4);
        const double area = (4000.0 * base + amp * shape - (base + last) / 2.0) / CA_RATE -
                            (base + last) * 4000.0 / (2.0 * CA_RATE);
        EXPECT_NEAR(area, r[12], 1e-3);
        EXPECT_NEAR(amp / 0.05, r[5], 1e-2); // rising slope per second
        EXPECT_LT(r[6], 0.0);
        EXPECT_NEAR(TAU, r[14], 0.01 * TAU) << "base " << base;
        // The exponential without offset decays towards the transient's own baseline.
        EXPECT_NEAR(TAU, r[13], 0.01 * TAU) << "base " << base;
        EXPECT_GT(r[15], 0.0);
        EXPECT_NEAR(TAU * std::log(2.0), r[16], 4.0); // half-fall time from the steepest fall
        // Level A above the peak: met right after it; level B half way down the decay.
        EXPECT_EQ(dc[static_cast<size_t>(a + 101)], r[17]);
        EXPECT_NEAR(-amp / 2.0 / TAU * 1000.0, r[18], 0.05 * amp / 2.0 / TAU * 1000.0);
        EXPECT_EQ(a + 100.0, r[22]);
    }
}

// A transient (base 100, rising by 300 over 50 ms, decaying with tau 200 ms, 2000 samples a
// second, noise 0 to 3 %) that the next one cuts short `delay` ms after its peak, its row ending
// at the next onset or 25 ms into the next rise (an onset found late): the fits stop where the
// decay turns and a decay shorter than its constant shows none, so each constant is the
// generator's or -1, within 5 % for a decay of five constants and, for a shorter one, by the
// square root of how much shorter (a decay of 30 ms read Tau L and Tau G 5 to 9 ms for 200, one
// of 100 ms ending late Tau L 29 to 30, one of 300 ms ending late, with the rise in its fits, Tau
// L 174 to 181 and Tau G 170 to 180). Alone, the same transient's noisy flat tail ends no fit:
// all three read 200 within 5 %. The next transient, rising from the level the cut-short decay
// has reached, decays past that level down to the base: its three constants read 200 within 5 %
// too (Tau W, fitted towards the level it rose from, read 47 to 127).
TEST(AutoMarkCA, ADecayCutShortByTheNextRiseShowsItsConstantOrNone)
{
    const double base = 100.0, amp = 300.0, rise = 100.0, tau = 400.0; // samples
    const long a = 1000;
    const auto shape = [&](double i) {
        if (i < 0.0)
            return 0.0;
        return i < rise ? amp * i / rise : amp * std::exp(-(i - rise) / tau);
    };
    for (const double delay_ms : {30.0, 50.0, 100.0, 300.0, -1.0})
        for (const double late_ms : {0.0, 25.0})
            for (const double noise : {0.0, 3.0, 6.0, 9.0})
                for (unsigned seed = 1; seed <= (noise > 0.0 ? 3u : 1u); ++seed) {
                    const bool alone = delay_ms < 0.0;
                    if (alone && late_ms > 0.0)
                        continue;
                    const double next = a + rise + 2.0 * delay_ms;
                    SCOPED_TRACE(testing::Message() << "next " << delay_ms << " ms after the peak, row ending "
                                                    << late_ms << " ms into its rise, noise " << noise << ", seed "
                                                    << seed);
                    const std::deque<float> c =
                        testsupport::NoisySamples(8000, CA_RATE, noise, seed, [&](double t) {
                            const double i = t * CA_RATE / 1000.0;
                            return base + shape(i - a) + (alone ? 0.0 : shape(i - next));
                        });
                    const std::deque<float> dc = signals::Derivative(c, CA_RATE);
                    const long b = alone ? a + 4000 : std::lround(next + 2.0 * late_ms);
                    const std::vector<double> r =
                        CAutoMarkCalculation().CalculateCAParameters(c, dc, CA_RATE, a, b, 30.0f, 300.0f, 200.0f, base);
                    ASSERT_EQ(24u, r.size());
                    const double tolerance = alone ? 0.05 : 0.05 * std::sqrt(std::max(1.0, 5.0 * TAU / delay_ms));
                    for (const auto& [column, name] :
                         {std::pair<size_t, const char*>{13, "Tau W"}, {14, "Tau L"}, {15, "Tau G"}}) {
                        if (alone || r[column] != -1.0) {
                            EXPECT_NEAR(r[column], TAU, tolerance * TAU) << name;
                        }
                    }
                    if (alone || late_ms > 0.0)
                        continue;
                    const long onset = std::lround(next);
                    const std::vector<double> riding = CAutoMarkCalculation().CalculateCAParameters(
                        c, dc, CA_RATE, onset, onset + 5000, 30.0f, 300.0f, 200.0f, base + shape(next - a));
                    for (const auto& [column, name] :
                         {std::pair<size_t, const char*>{13, "Tau W"}, {14, "Tau L"}, {15, "Tau G"}})
                        EXPECT_NEAR(riding[column], TAU, 0.05 * TAU) << name << " of the transient riding on it";
                }
}

TEST(AutoMarkCA, FlatTransientAndBadBounds)
{
    const std::deque<float> flat(3000, 2.0f);
    const std::deque<float> zeroSlope(3000, 0.0f);
    const std::vector<double> r =
        CAutoMarkCalculation().CalculateCAParameters(flat, zeroSlope, CA_RATE, 1000, 2000, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(0.0, r[8]);
    EXPECT_EQ(0.0, r[5]);
    EXPECT_EQ(0.0, r[6]);
    EXPECT_EQ(-1.0, r[13]);
    EXPECT_EQ(-1.0, r[14]);
    EXPECT_EQ(-1.0, r[15]);

    const std::vector<double> zero(24, 0.0);
    const CAutoMarkCalculation calc;
    EXPECT_EQ(zero, calc.CalculateCAParameters(flat, zeroSlope, CA_RATE, 1000, 1001, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(zero, calc.CalculateCAParameters(flat, zeroSlope, CA_RATE, 2500, 3500, 0.0f, 1.0f, 1.0f));
    const std::deque<float> shortSlope(1500, 0.0f);
    EXPECT_EQ(zero, calc.CalculateCAParameters(flat, shortSlope, CA_RATE, 1000, 2000, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(zero, calc.CalculateCAParameters(flat, zeroSlope, NAN, 1000, 2000, 0.0f, 1.0f, 1.0f));
}
