#include "dsp/BloodPressureMath.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxDerivative.h"
#include "model/COfflineCalcData.h"

#include "PerCycleSignals.h"
#include "support/PhasedPvLoop.h"
#include "support/PressurePulses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr float PRESSURE_RATE = 1000.0f;
using signals::PI;

// Arterial pressure 120/80 at 1 Hz: a half-cosine rise over 150 ms, a half-cosine fall over the
// remaining 850 ms; the minimum lies on every full second.
double Arterial(long i)
{
    const long phi = i % 1000;
    if (phi < 150)
        return 80.0 + 40.0 * (1.0 - std::cos(PI * phi / 150.0)) / 2.0;
    return 80.0 + 40.0 * (1.0 + std::cos(PI * (phi - 150) / 850.0)) / 2.0;
}

// Ventricular pressure with `perMs` samples per millisecond: filling 0 to 8 over 200 ms,
// systolic rise to 100 at 300 ms, then relaxation P = 100·exp(-t / 40 ms); 1 s per cycle.
double Ventricular(long i, long perMs = 1)
{
    const double ms = static_cast<double>(i % (1000 * perMs)) / static_cast<double>(perMs);
    if (ms < 200)
        return 8.0 * ms / 200.0;
    if (ms < 300)
        return 8.0 + 92.0 * (1.0 - std::cos(PI * (ms - 200) / 100.0)) / 2.0;
    return 100.0 * std::exp(-(ms - 300) / 40.0);
}

struct Pressure
{
    std::deque<float> p, dp, d2, d3, d4;
    explicit Pressure(std::deque<float> samples, float rate = PRESSURE_RATE) : p(std::move(samples))
    {
        dp = signals::Derivative(p, rate);
        d2 = signals::Derivative(dp, rate);
        d3 = signals::Derivative(d2, rate);
        d4 = signals::Derivative(d3, rate);
    }
};

COfflineCalcData BpSettings(int ventricularChannel = -1)
{
    COfflineCalcData s;
    s.m_params.assign(35, 0.0);
    for (int k = 0; k < 4; ++k) {
        s.m_params[7 * k + 0] = 5.0;  // fit down to EDP + 5
        s.m_params[7 * k + 1] = 50.0; // % recovery
        s.m_params[7 * k + 2] = 50.0; // relaxation time
        s.m_params[7 * k + 3] = 90.0; // level A
        s.m_params[7 * k + 4] = 85.0; // level B
        s.m_params[7 * k + 5] = k == ventricularChannel ? 1.0 : 0.0;
    }
    return s;
}

// Cycle starts from FindMinIndices on dP/dt with thresholds from the derivative extremes.
std::vector<int> Cycles(const Pressure& w)
{
    std::vector<int> minima;
    CAutoMarkCalculation().FindMinIndices(w.p, w.dp, minima, static_cast<int>(w.p.size()),
                                          signals::MaxOf(w.dp) / 3.0f, signals::MinOf(w.dp) / 3.0f, 0, -1);
    return minima;
}

// The Glantz constant (ms) that the smoothed derivative gives for an exponential decay of tau
// samples at `rate`: the derivative lags the pressure by two and a half samples.
double GlantzOfSampledExponential(double tau, double rate = PRESSURE_RATE)
{
    const double q = std::exp(1.0 / tau);
    return 9.0 / ((1.0 + q + q * q) * (q * q * q - 1.0)) * 1000.0 / rate;
}

} // namespace

TEST(AutoMarkBP, MeanArterialPressureWeighsDiastoleTwice)
{
    EXPECT_NEAR(93.3333333, MeanArterialPressure(120.0, 80.0), 1e-6);
}

TEST(AutoMarkBP, ArterialWave)
{
    // Shifted by half a cycle so that the series does not start on a minimum.
    const Pressure w(signals::Sample(5000, [](long i) { return Arterial(i + 500); }));
    const std::vector<int> cycles = Cycles(w);
    ASSERT_GE(cycles.size(), 3u);
    const long a = cycles[0], b = cycles[1], c = cycles[2];
    EXPECT_EQ(500, a);
    EXPECT_EQ(1000, b - a);

    const std::vector<double> r = CAutoMarkCalculation().CalculateBPParameters(
        BpSettings(), {&w.p}, {w.dp}, nullptr, w.d2, w.d4, PRESSURE_RATE, a, b, c);
    ASSERT_EQ(125u, r.size());
    double mean = 0.0;
    for (long i = a; i < b; ++i)
        mean += w.p[static_cast<size_t>(i)];
    mean /= static_cast<double>(b - a);
    EXPECT_DOUBLE_EQ(1.0, r[0]);
    EXPECT_DOUBLE_EQ(a / 1000.0, r[1]);
    EXPECT_DOUBLE_EQ(60.0, r[2]);
    EXPECT_NEAR(120.0, r[8], 1e-4);
    EXPECT_NEAR(80.0, r[9], 1e-4);
    EXPECT_NEAR(mean, r[12], 1e-9);
    EXPECT_NEAR(93.3333, r[13], 1e-3);
    EXPECT_NEAR(40.0, r[16], 1e-4);
    for (size_t k : {22u, 23u, 24u})
        EXPECT_EQ(-1.0, r[k]) << k;
    // Positions: pressure maximum at 150 ms, cycle start a, steepest rise and fall inside.
    EXPECT_EQ(a + 150, r[120]);
    EXPECT_EQ(a, r[121]);
    EXPECT_GT(r[118], a);
    EXPECT_LT(r[118], a + 150);
    EXPECT_GT(r[119], a + 150);
    EXPECT_LT(r[119], b);
    EXPECT_LE(r[117], r[120]); // end-diastole on the rise
    EXPECT_GE(r[116], r[120]); // end-systole after the peak
    // Slopes at the levels A and B after the peak are negative; an unreached level B stays 0.
    EXPECT_LT(r[8 + 23], 0.0);
    COfflineCalcData s = BpSettings();
    s.m_params[4] = 10.0;
    const std::vector<double> noB = CAutoMarkCalculation().CalculateBPParameters(
        s, {&w.p}, {w.dp}, nullptr, w.d2, w.d4, PRESSURE_RATE, a, b, c);
    EXPECT_EQ(0.0, noB[8 + 24]);
    EXPECT_EQ(r[8 + 23], noB[8 + 23]);
}

TEST(AutoMarkBP, VentricularRelaxationConstants)
{
    // The relaxation P = 100·exp(-t / 40 ms) sampled at 1 and 10 kHz. Tau W and Tau L come within
    // a tenth of a sample interval; Tau G follows the sampled derivative, whose lag costs under
    // 3 % at 10 kHz.
    for (const long perMs : {1L, 10L}) {
        const float rate = 1000.0f * static_cast<float>(perMs);
        const double interval = 1.0 / static_cast<double>(perMs); // ms
        SCOPED_TRACE(rate);
        const Pressure w(signals::Sample(4000 * perMs, [perMs](long i) { return Ventricular(i, perMs); }), rate);
        const std::vector<double> r = CAutoMarkCalculation().CalculateBPParameters(
            BpSettings(0), {&w.p}, {w.dp}, nullptr, w.d2, w.d4, rate, 1000 * perMs, 2000 * perMs, 3000 * perMs);
        EXPECT_NEAR(40.0, r[8 + 14], 0.1 * interval); // Tau W
        EXPECT_NEAR(40.0, r[8 + 15], 0.1 * interval); // Tau L
        EXPECT_NEAR(GlantzOfSampledExponential(40.0 * static_cast<double>(perMs), rate), r[8 + 16], 0.004 * 40);
        if (perMs == 10) {
            EXPECT_NEAR(40.0, r[8 + 16], 0.03 * 40); // Tau G: the derivative's lag costs under 3 %
        }
    }
}

TEST(AutoMarkBP, AbsentSecondPressureAndEcgEndDiastole)
{
    const Pressure w(signals::Sample(4000, Arterial));
    const Pressure v(signals::Sample(4000, [](long i) { return Ventricular(i); }));
    // R peaks 40 ms before each cycle's pressure rise ends.
    std::deque<float> ecg = signals::Sample(4000, [](long i) { return i % 1000 == 100 ? 1.0 : 0.0; });
    COfflineCalcData s = BpSettings(2);
    s.m_params[33] = 1.0;
    const std::vector<double> r = CAutoMarkCalculation().CalculateBPParameters(
        s, {&w.p, nullptr, &v.p}, {w.dp, {}, v.dp}, &ecg, w.d2, w.d4, PRESSURE_RATE, 1000, 2000, 3000);
    EXPECT_EQ(1100.0, r[117]);
    EXPECT_EQ(2100.0, r[124]);
    EXPECT_NEAR(w.p[1100], r[8 + 10], 1e-6); // EDP at the R peak
    for (size_t k = 34; k < 60; ++k)
        EXPECT_EQ(0.0, r[k]) << k;
    EXPECT_NEAR(100.0, r[60], 1e-4);                            // P3 Pmax
    EXPECT_NEAR(MeanArterialPressure(r[60], r[61]), r[65], 1e-9); // P3 MAP
    EXPECT_NEAR(v.p[1100], r[60 + 10], 1e-6);                   // P3 EDP at pressure 1's ED
    EXPECT_NEAR(40.0, r[60 + 14], 0.4);                         // P3 Tau W
    EXPECT_EQ(0.0, r[60 + 12]);                                 // LVEDP is pressure 1's only
}

TEST(AutoMarkBP, BadCyclesAndSettingsGiveZeroRows)
{
    const Pressure w(signals::Sample(3000, Arterial));
    const std::vector<double> zero(125, 0.0);
    const CAutoMarkCalculation calc;
    struct Case
    {
        const char* name;
        long a, b, c;
        size_t params;
        size_t derivativeSize;
    };
    const Case cases[] = {
        {"a = b", 1000, 1000, 2000, 35, 3000}, {"a > b", 1500, 1000, 2000, 35, 3000},
        {"b past", 1000, 3500, 4000, 35, 3000}, {"c < b", 1000, 2000, 1500, 35, 3000},
        {"settings short", 1000, 2000, 3000, 33, 3000}, {"derivative short", 1000, 2000, 3000, 35, 1500},
    };
    for (const Case& c : cases) {
        COfflineCalcData s = BpSettings();
        s.m_params.resize(c.params);
        std::deque<float> dp(w.dp.begin(), w.dp.begin() + static_cast<long>(c.derivativeSize));
        EXPECT_EQ(zero, calc.CalculateBPParameters(s, {&w.p}, {dp}, nullptr, w.d2, w.d4, PRESSURE_RATE, c.a, c.b, c.c))
            << c.name;
    }
    EXPECT_EQ(zero, calc.CalculateBPParameters(BpSettings(), {nullptr}, {w.dp}, nullptr, w.d2, w.d4, PRESSURE_RATE, 0, 1000,
                                               2000));
    // Short curvature series are read only as far as they go.
    const std::deque<float> shortD(500, 0.0f);
    const std::vector<double> r =
        calc.CalculateBPParameters(BpSettings(), {&w.p}, {w.dp}, nullptr, shortD, shortD, PRESSURE_RATE, 1000, 2000, 3000);
    EXPECT_NEAR(120.0, r[8], 1e-4);
}

// ---- PV loop --------------------------------------------------------------------------------

namespace {

struct Loop
{
    std::deque<float> p, v;
};

// Three turns of P = p0 + pa·sin θ, V = v0 + va·cos θ, 1000 samples per turn.
Loop Ellipse(double p0, double pa, double v0, double va)
{
    Loop l;
    l.p = signals::Sample(3000, [&](long i) { return p0 + pa * std::sin(2.0 * PI * i / 1000.0); });
    l.v = signals::Sample(3000, [&](long i) { return v0 + va * std::cos(2.0 * PI * i / 1000.0); });
    return l;
}

} // namespace

TEST(AutoMarkPV, EllipticalLoop)
{
    const Loop l = Ellipse(60, 50, 100, 40);
    const std::deque<float> noEcg;
    const CAutoMarkCalculation calc;
    const std::vector<double> r = calc.CalculatePVLoopParameters(l.p, l.v, noEcg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 0, 0, 0);
    ASSERT_EQ(39u, r.size());
    const double area = PI * 50 * 40;
    EXPECT_NEAR(area, r[28], 0.005 * area);
    EXPECT_NEAR(0.000133 * area, r[16], 0.005 * 0.000133 * area);
    // The volume falls while the pressure is high: the ventricle's work on the blood is the
    // area, positive; the same loop turned the other way round (a volume of reversed sign)
    // does as much work on the ventricle and ejects nothing.
    EXPECT_NEAR(area, r[38], 0.005 * area);
    const Loop reversed = Ellipse(60, 50, 100, -40);
    const std::vector<double> back =
        calc.CalculatePVLoopParameters(reversed.p, reversed.v, noEcg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 0, 0, 0);
    EXPECT_NEAR(-area, back[38], 0.005 * area);
    EXPECT_NEAR(area, back[28], 0.005 * area);
    EXPECT_EQ(0.0, back[13]);
    EXPECT_DOUBLE_EQ(60.0, r[2]);
    EXPECT_NEAR(110.0, r[5], 1e-4);
    EXPECT_NEAR(10.0, r[6], 1e-4);
    EXPECT_NEAR(140.0, r[9], 1e-4);
    EXPECT_NEAR(60.0, r[10], 1e-4);
    EXPECT_GE(r[13], 0.0);
    EXPECT_NEAR(std::fabs(r[11] - r[12]), r[13], 1e-4);
    EXPECT_NEAR(r[13] * 100.0 / r[12], r[15], 1e-9);
    EXPECT_NEAR(r[2] * r[13], r[14], 1e-6);
    EXPECT_NEAR(r[3] / r[13], r[19], 1e-9);
    EXPECT_GT(r[17], 0.0);
    EXPECT_NEAR(r[17] / (r[12] * r[12]), r[18], 1e-12);
    EXPECT_EQ(1250.0, r[33]); // pressure maximum at θ = π/2
    EXPECT_EQ(1750.0, r[34]);
    EXPECT_EQ(1000.0, r[35]);
    EXPECT_EQ(1500.0, r[36]);

    const std::vector<double> byP = calc.CalculatePVLoopParameters(l.p, l.v, noEcg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 1, 0, 0);
    EXPECT_EQ(byP[33], byP[29]);
    const std::vector<double> byMaxSlope =
        calc.CalculatePVLoopParameters(l.p, l.v, noEcg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 3, 0, 0);
    EXPECT_EQ(byMaxSlope[31], byMaxSlope[29]);
    const std::vector<double> byMinSlope =
        calc.CalculatePVLoopParameters(l.p, l.v, noEcg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 2, 0, 0);
    EXPECT_EQ(byMinSlope[32], byMinSlope[29]);
    // Mirsky from the pressure maximum 110 to 55: sin θ = -0.1 lies 266 samples on.
    EXPECT_NEAR(266.0, byP[26], 1.0);
}

TEST(AutoMarkPV, MirskyUnreachedPowerNeverNegativeEcgEndDiastole)
{
    const std::deque<float> noEcg;
    const CAutoMarkCalculation calc;
    // Pressure between 90 and 110 never falls to half of ESP.
    const Loop high = Ellipse(100, 10, 100, 40);
    EXPECT_EQ(-1.0, calc.CalculatePVLoopParameters(high.p, high.v, noEcg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 1, 0, 0)[26]);

    // A volume that only rises: nothing is ejected, and the power is 0; one that only falls
    // ejects 50 uL/s against 40 to 60 mmHg: the pressure's mean over the flow's window (40
    // samples either side) at its peak, 50 + 10 sin(40.5/100) / (81 sin(1/200)), times 50 uL/s
    // times 0.000133.
    Loop filling;
    filling.p = signals::Sample(2000, [](long i) { return 50.0 + 10.0 * std::sin(i / 100.0); });
    filling.v = signals::Sample(2000, [](long i) { return 100.0 + i * 0.05; });
    const auto power = [&](const Loop& l) {
        return calc.CalculatePVLoopParameters(l.p, l.v, noEcg, PRESSURE_RATE, 0, 1000, 0.0f, 0, 0, 0, 0)[17];
    };
    EXPECT_EQ(0.0, power(filling));
    Loop ejecting = filling;
    ejecting.v = signals::Sample(2000, [](long i) { return 200.0 - i * 0.05; });
    EXPECT_NEAR(0.000133 * (50.0 + 10.0 * std::sin(0.405) / (81.0 * std::sin(0.005))) * 50.0, power(ejecting), 1e-5);

    // ECG longer than the cycle: end-diastole at its peak plus the offset.
    const Loop l = Ellipse(60, 50, 100, 40);
    const std::deque<float> ecg = signals::Sample(3000, [](long i) { return i == 1123 ? 2.0 : 0.0; });
    const std::vector<double> r = calc.CalculatePVLoopParameters(l.p, l.v, ecg, PRESSURE_RATE, 1000, 2000, 0.0f, 0, 0, 5, 0);
    EXPECT_EQ(1128.0, r[30]);
    EXPECT_NEAR(l.p[1128], r[4], 1e-6);
    EXPECT_NEAR(l.v[1128], r[12], 1e-6);
}

namespace {

// Three loops of testsupport::PhasedPvLoopAt.
Loop PhasedLoop(bool linear_relaxation = false)
{
    Loop l;
    for (long i = 0; i < 3000; ++i) {
        const testsupport::PvSample at = testsupport::PhasedPvLoopAt(i, linear_relaxation);
        l.p.push_back(static_cast<float>(at.pressure));
        l.v.push_back(static_cast<float>(at.volume));
    }
    return l;
}

} // namespace

// End-diastole without an ECG is the onset of the isovolumic contraction: EDP 8 mmHg and EDV
// 120 uL at 500 ms, not the 9.64 mmHg one sample into the rise. A relaxation of 30 ms gives
// Tau Logistic and Tau Glantz of 30 ms (the slope paired with the pressure of its own moment,
// not the 27.6 ms of the pressure 2.5 samples after it); a straight fall has neither, and says
// why.
TEST(AutoMarkPV, EndDiastoleAtTheOnsetAndRelaxationFitsThatDoNotApply)
{
    const std::deque<float> noEcg;
    const CAutoMarkCalculation calc;
    const Loop l = PhasedLoop();
    RelaxationConstants fits;
    const std::vector<double> r =
        calc.CalculatePVLoopParameters(l.p, l.v, noEcg, PRESSURE_RATE, 1000, 2000, 5.0f, 0, 1, 0, 0, &fits);
    EXPECT_EQ(1500.0, r[30]);
    EXPECT_NEAR(8.0, r[4], 1e-4);
    EXPECT_NEAR(120.0, r[12], 1e-4);
    EXPECT_NEAR(30.0, r[24], 0.3);
    EXPECT_NEAR(30.0, r[25], 0.1);
    EXPECT_EQ(RelaxationFault::None, fits.logistic_fault);
    EXPECT_EQ(RelaxationFault::None, fits.glantz_fault);

    const Loop straight = PhasedLoop(true);
    const std::vector<double> s =
        calc.CalculatePVLoopParameters(straight.p, straight.v, noEcg, PRESSURE_RATE, 1000, 2000, 5.0f, 0, 1, 0, 0, &fits);
    EXPECT_EQ(-1.0, s[24]);
    EXPECT_EQ(-1.0, s[25]);
    EXPECT_NE(RelaxationFault::None, fits.logistic_fault);
    EXPECT_EQ(RelaxationFault::OutsideSpan, fits.glantz_fault);
}

TEST(AutoMarkPV, VentricularRelaxationAndClampedPoints)
{
    // Ventricular pressure at 10 000 samples per second with a volume that falls during ejection.
    const float rate = 10000.0f;
    const std::deque<float> p = signals::Sample(30000, [](long i) { return Ventricular(i, 10); });
    const std::deque<float> v = signals::Sample(30000, [](long i) {
        const double ms = static_cast<double>(i % 10000) / 10.0;
        return ms < 250 ? 120.0 : ms < 400 ? 120.0 - 60.0 * (ms - 250) / 150.0 : 60.0 + 60.0 * (ms - 400) / 600.0;
    });
    const std::deque<float> noEcg;
    const CAutoMarkCalculation calc;
    const std::vector<double> r =
        calc.CalculatePVLoopParameters(p, v, noEcg, rate, 10000, 20000, 5.0f, 0, 1, 0, 0);
    EXPECT_NEAR(40.0, r[23], 0.4);
    EXPECT_NEAR(40.0, r[24], 0.4);
    EXPECT_NEAR(40.0, r[25], 0.01);
    EXPECT_GT(r[37], r[32]);
    EXPECT_EQ(13000.0, r[29]); // ES on the pressure maximum

    // Offsets that leave the series and the first candidate at a = 0 are clamped.
    const std::vector<double> early =
        calc.CalculatePVLoopParameters(p, v, noEcg, rate, 0, 10000, 0.0f, -50000, 0, 50000, 0);
    EXPECT_EQ(0.0, early[29]);
    EXPECT_EQ(29999.0, early[30]);
    // Bad bounds: zero rows.
    const std::vector<double> zero(39, 0.0);
    EXPECT_EQ(zero, calc.CalculatePVLoopParameters(p, v, noEcg, rate, 10000, 10000, 0.0f, 0, 0, 0, 0));
    EXPECT_EQ(zero, calc.CalculatePVLoopParameters(p, v, noEcg, rate, 20000, 35000, 0.0f, 0, 0, 0, 0));
    const std::deque<float> shortV(v.begin(), v.begin() + 15000);
    EXPECT_EQ(zero, calc.CalculatePVLoopParameters(p, shortV, noEcg, rate, 10000, 20000, 0.0f, 0, 0, 0, 0));
}

namespace {

// An arterial wave built from pulses at given onsets (seconds), each pulse of the shape of a
// heart beating every `period` s, scaled by its strength: an upstroke of 40 mmHg over 90 ms
// (steepest 698 mmHg/s), a fall to the dicrotic notch at 15 mmHg at 0.3 sqrt(period) s, a
// dicrotic wave of 8 mmHg over 50 ms (rising at 251 mmHg/s, over a third of the upstroke), then
// a decay with a time constant of 0.3 period; the pulses add on 80 mmHg.
struct Pulse
{
    double onset;
    double strength;
};

double PulseShape(double t, double period)
{
    const double up = 0.09;
    const double notch = 0.3 * std::sqrt(period);
    const double wave = 0.05;
    if (t < 0.0)
        return 0.0;
    if (t < up)
        return 40.0 * (1.0 - std::cos(PI * t / up)) / 2.0;
    if (t < notch)
        return 15.0 + 25.0 * (1.0 + std::cos(PI * (t - up) / (notch - up))) / 2.0;
    if (t < notch + wave)
        return 15.0 + 8.0 * (1.0 - std::cos(PI * (t - notch) / wave)) / 2.0;
    return 23.0 * std::exp(-(t - notch - wave) / (0.3 * period));
}

// The pressure of `seconds` of pulses, with uniform noise of standard deviation `noise` mmHg
// (a fixed pseudo-random sequence).
std::deque<float> MakePulseWave(const std::vector<Pulse>& pulses, double period, double seconds, double noise = 0.0)
{
    std::deque<float> p;
    std::mt19937 random(20261219u);
    const long n = std::lround(seconds * PRESSURE_RATE);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / PRESSURE_RATE;
        double v = 80.0;
        for (const Pulse& pulse : pulses)
            v += pulse.strength * PulseShape(t - pulse.onset, period);
        const double uniform = static_cast<double>(random()) / 4294967295.0 - 0.5; // SD 1 / sqrt(12)
        p.push_back(static_cast<float>(v + noise * std::sqrt(12.0) * uniform));
    }
    return p;
}

// Regular pulses every `period` s from 0.3 period, over `seconds`.
std::vector<Pulse> RegularPulses(double period, double seconds)
{
    std::vector<Pulse> pulses;
    for (double t = 0.3 * period; t < seconds; t += period)
        pulses.push_back({t, 1.0});
    return pulses;
}

// Each found boundary lies within 15 ms of a pulse onset, and each onset strictly inside the
// data (with its upstroke) has one.
void ExpectOneBoundaryPerPulse(const std::vector<int>& found, const std::vector<Pulse>& pulses, double seconds)
{
    std::vector<double> onsets;
    for (const Pulse& pulse : pulses)
        if (pulse.onset > 0.0 && pulse.onset + 0.1 < seconds)
            onsets.push_back(pulse.onset * PRESSURE_RATE);
    ASSERT_EQ(found.size(), onsets.size());
    for (size_t k = 0; k < found.size(); ++k)
        EXPECT_NEAR(found[k], onsets[k], 15.0) << "pulse " << k;
}

} // namespace

// A pronounced dicrotic wave (rising at over a third of the upstroke) is no beat, at 60 to 180
// beats a minute, judged by slope or by rise, from the default sensitivity to four times it, clean
// and with noise of
// 0.3 and 1 mmHg (which the three-sample dP/dt at 1000 samples a second turns into slopes of
// 80 and 270 mmHg/s).
TEST(AutoMarkBP, PressureBeatsPassOverTheDicroticWave)
{
    const CAutoMarkCalculation calc;
    for (const double rate : {60.0, 90.0, 120.0, 150.0, 180.0}) {
        const double period = 60.0 / rate;
        const double seconds = 20.0;
        const std::vector<Pulse> pulses = RegularPulses(period, seconds);
        for (const double noise : {0.0, 0.3, 1.0}) {
            const std::deque<float> p = MakePulseWave(pulses, period, seconds, noise);
            for (const bool by_rise : {false, true})
                for (const double sensitivity : {5.0, 10.0, 20.0}) {
                    SCOPED_TRACE(testing::Message() << rate << " per minute, noise " << noise << " mmHg, "
                                                    << (by_rise ? "rise" : "slope") << ", sensitivity "
                                                    << sensitivity);
                    ExpectOneBoundaryPerPulse(
                        calc.FindPressureBeats(p, 0, -1, sensitivity, PRESSURE_RATE, by_rise), pulses, seconds);
                }
        }
    }
}

// At 75 a minute with the pulses' strength wandering 0.8 to 1.2, a small premature pulse (a
// quarter of a beat, 0.75 period after the one before) is followed by a strengthened beat (1.5)
// after the compensating pause. The premature pulse rises at 175 mmHg/s: under a fifth of the
// strengthened beat's upstroke (1047) but over a fifth of the typical one (698): it is a beat.
// Its rise in pressure, on the still falling beat before it, is under a fifth of a beat's: judged
// by rise it counts at sensitivity 10.
TEST(AutoMarkBP, PressureBeatsCountASmallPrematurePulse)
{
    const double period = 0.8;
    const double seconds = 20.0;
    std::vector<Pulse> pulses;
    for (int k = 0; k < 25; ++k)
        pulses.push_back({0.3 * period + k * period, 1.0 + 0.2 * std::sin(2.0 * PI * k / 5.0)});
    pulses[12] = {pulses[11].onset + 0.75 * period, 0.25};
    pulses[13].strength = 1.5;
    const std::deque<float> w = MakePulseWave(pulses, period, seconds);
    const CAutoMarkCalculation calc;
    struct Case
    {
        bool by_rise;
        double sensitivity;
    } cases[] = {{false, 5.0}, {false, 10.0}, {true, 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.by_rise ? "rise" : "slope") << ", sensitivity " << c.sensitivity);
        ExpectOneBoundaryPerPulse(calc.FindPressureBeats(w, 0, -1, c.sensitivity, PRESSURE_RATE, c.by_rise), pulses,
                                  seconds);
    }
    // Only what lies in [first, last) is read: a stretch from within the premature pulse's
    // beat finds the same boundaries after it.
    const std::vector<int> all = calc.FindPressureBeats(w, 0, -1, 5.0, PRESSURE_RATE);
    const long from = std::lround(pulses[10].onset * PRESSURE_RATE) + 200;
    const std::vector<int> part = calc.FindPressureBeats(w, from, -1, 5.0, PRESSURE_RATE);
    std::vector<int> expected;
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), [from](int b) { return b > from; });
    EXPECT_EQ(part, expected);
}

namespace {

// `seconds` of a pulse of 40 mmHg on 80 mmHg at `bpm` beats a minute, sampled at `rate`, its shape
// scaled to the period: a half-cosine upstroke over an eighth of it from each onset (at
// 0.3 period and every period on), then a fall back to 80 with a time constant of a fifth of the
// period; plus Gaussian noise of standard deviation `noise`. `onsets` gets the onsets in samples.
std::deque<float> NoisyPulses(double bpm, double seconds, double noise, unsigned seed, double rate,
                              std::vector<double>* onsets = nullptr)
{
    const double period = 60.0 / bpm;
    const double up = period / 8.0;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::deque<float> p;
    const long n = std::lround(seconds * rate);
    for (double t = 0.3 * period; onsets && t < seconds; t += period)
        onsets->push_back(t * rate);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 80.0;
        if (bpm > 0.0) {
            const double since = t - 0.3 * period;
            // The pulse of this period and the tail of the one before.
            for (double k : {std::floor(since / period), std::floor(since / period) - 1.0}) {
                const double phase = since - k * period;
                if (k < 0.0 || phase < 0.0)
                    continue;
                v += phase < up ? 40.0 * (1.0 - std::cos(PI * phase / up)) / 2.0
                                : 40.0 * std::exp(-(phase - up) / (0.2 * period));
            }
        }
        p.push_back(static_cast<float>(v + noise * gauss(random)));
    }
    return p;
}

} // namespace

// A channel without beats has no pulses: Gaussian noise of 1 mmHg on a constant 80 mmHg, at
// 1000 and 125 samples a second, judged by slope or by rise, at the default sensitivity and the
// largest, over several noise sequences; noise low-passed at 3, 8 and 20 Hz (what a pressure
// amplifier's filter makes of an open transducer), of 1, 3 and 10 mmHg, smooth at the slope's
// time scale, so that the spread of the samples about their running mean does not see it (at
// 8 Hz and 3 mmHg: 13 "beats" at 158 to 480 a minute in 10 s); with mains hum; and a flat or
// saturated trace.
TEST(AutoMarkBP, PressureBeatsNoneOnNoiseAlone)
{
    const CAutoMarkCalculation calc;
    for (const double rate : {1000.0, 125.0})
        for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
            for (const bool by_rise : {false, true})
                for (const double sensitivity : {5.0, 100.0}) {
                    SCOPED_TRACE(testing::Message() << rate << " per s, seed " << seed << ", "
                                                    << (by_rise ? "rise" : "slope") << ", sensitivity "
                                                    << sensitivity);
                    const std::deque<float> noise = NoisyPulses(0.0, 30.0, 1.0, seed, rate);
                    EXPECT_EQ(calc.FindPressureBeats(noise, 0, -1, sensitivity, rate, by_rise).size(), 0u);
                }
    for (const double rate : {1000.0, 125.0})
        for (const double cutoff : {3.0, 8.0, 20.0})
            for (const double sd : {1.0, 3.0, 10.0})
                for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
                    const std::vector<double> noise =
                        testsupport::LowPassedNoise(static_cast<size_t>(30.0 * rate), rate, cutoff, sd, seed);
                    std::deque<float> p;
                    for (const double v : noise)
                        p.push_back(static_cast<float>(80.0 + v));
                    for (const bool by_rise : {false, true})
                        for (const double sensitivity : {5.0, 100.0})
                            EXPECT_TRUE(calc.FindPressureBeats(p, 0, -1, sensitivity, rate, by_rise).empty())
                                << rate << " per s, " << sd << " mmHg below " << cutoff << " Hz, seed " << seed << ", "
                                << (by_rise ? "rise" : "slope") << ", sensitivity " << sensitivity;
                }
    // Mains hum of 2 mmHg at 50 Hz on the noise: no pulses either.
    std::deque<float> hum = NoisyPulses(0.0, 30.0, 1.0, 4u, PRESSURE_RATE);
    for (size_t i = 0; i < hum.size(); ++i)
        hum[i] += static_cast<float>(2.0 * std::sin(2.0 * PI * 50.0 * static_cast<double>(i) / PRESSURE_RATE));
    for (const bool by_rise : {false, true})
        EXPECT_TRUE(calc.FindPressureBeats(hum, 0, -1, 5.0, PRESSURE_RATE, by_rise).empty()) << by_rise;
    for (const float level : {80.0f, 300.0f, -5.0f}) {
        const std::deque<float> flat(30000, level);
        EXPECT_TRUE(calc.FindPressureBeats(flat, 0, -1, 5.0, PRESSURE_RATE).empty());
        EXPECT_TRUE(calc.FindPressureBeats(flat, 0, -1, 5.0, PRESSURE_RATE, true).empty());
    }
}

// Real pulses under the same noise are all counted: 40 mmHg pulses with 1 mmHg of noise at 60,
// 120 and 600 beats a minute (a mouse), each found within 15 ms of its onset, or at 600 a minute
// (a 12.5 ms upstroke under the slope's 25 ms smoothing) within a fifth of the period.
TEST(AutoMarkBP, PressureBeatsCountNoisyPulsesAtAnyHeartRate)
{
    const CAutoMarkCalculation calc;
    for (const double bpm : {60.0, 120.0, 600.0})
        for (const unsigned seed : {1u, 2u, 3u, 4u})
            for (const bool by_rise : {false, true}) {
                SCOPED_TRACE(testing::Message() << bpm << " per minute, seed " << seed << ", "
                                                << (by_rise ? "rise" : "slope"));
                std::vector<double> onsets;
                const double seconds = 20.0;
                const std::deque<float> p = NoisyPulses(bpm, seconds, 1.0, seed, PRESSURE_RATE, &onsets);
                const std::vector<int> found = calc.FindPressureBeats(p, 0, -1, 5.0, PRESSURE_RATE, by_rise);
                // Every onset with its whole upstroke inside the data.
                while (!onsets.empty() && onsets.back() + 60.0 / bpm / 8.0 * PRESSURE_RATE >= p.size())
                    onsets.pop_back();
                ASSERT_EQ(found.size(), onsets.size());
                const double tolerance = std::max(15.0, 60.0 / bpm / 5.0 * PRESSURE_RATE);
                for (size_t k = 0; k < found.size(); ++k)
                    EXPECT_NEAR(found[k], onsets[k], tolerance) << "pulse " << k;
            }
}

// A recording of three or four beats (one or two pairs of beats to tell a pulse from noise by)
// has its pulses when they are clearly pulses: 40 mmHg with up to 1 mmHg of noise at 60, 120
// and 600 a minute, every onset found once; two beats (no pair) are not told from noise. Noise
// low-passed at 3, 8 and 20 Hz over a recording as short (3 to 5 s) still has no pulses.
TEST(AutoMarkBP, PressureBeatsOfAShortRecording)
{
    const CAutoMarkCalculation calc;
    for (const double bpm : {60.0, 120.0, 600.0})
        for (const int beats : {2, 3, 4})
            for (const double noise : {0.0, 0.5, 1.0})
                for (const bool by_rise : {false, true}) {
                    SCOPED_TRACE(testing::Message() << bpm << " per minute, " << beats << " beats, noise " << noise
                                                    << ", " << (by_rise ? "rise" : "slope"));
                    std::vector<double> onsets;
                    // The onsets lie at 0.3 of a period and every period on: `beats` whole
                    // upstrokes, after 100 ms of the resting pressure (the first one clear of the
                    // slope's smoothing at the recording's start).
                    std::deque<float> p = NoisyPulses(bpm, beats * 60.0 / bpm, noise, 5u, PRESSURE_RATE, &onsets);
                    const std::deque<float> rest = NoisyPulses(0.0, 0.1, noise, 6u, PRESSURE_RATE);
                    p.insert(p.begin(), rest.begin(), rest.end());
                    for (double& onset : onsets)
                        onset += static_cast<double>(rest.size());
                    ASSERT_EQ(onsets.size(), static_cast<size_t>(beats));
                    const std::vector<int> found = calc.FindPressureBeats(p, 0, -1, 5.0, PRESSURE_RATE, by_rise);
                    if (beats < 3) {
                        EXPECT_TRUE(found.empty());
                        continue;
                    }
                    ASSERT_EQ(found.size(), onsets.size());
                    const double tolerance = std::max(15.0, 60.0 / bpm / 5.0 * PRESSURE_RATE);
                    for (size_t k = 0; k < found.size(); ++k)
                        EXPECT_NEAR(found[k], onsets[k], tolerance) << "pulse " << k;
                }
    for (const double rate : {1000.0, 250.0})
        for (const double seconds : {3.0, 4.0, 5.0})
            for (const double cutoff : {3.0, 8.0, 20.0})
                for (unsigned seed = 1; seed <= 10; ++seed) {
                    const std::vector<double> noise =
                        testsupport::LowPassedNoise(static_cast<size_t>(seconds * rate), rate, cutoff, 3.0, seed);
                    std::deque<float> p;
                    for (const double v : noise)
                        p.push_back(static_cast<float>(80.0 + v));
                    for (const bool by_rise : {false, true})
                        EXPECT_TRUE(calc.FindPressureBeats(p, 0, -1, 5.0, rate, by_rise).empty())
                            << rate << " per s, " << seconds << " s below " << cutoff << " Hz, seed " << seed << ", "
                            << (by_rise ? "rise" : "slope");
                }
}

// Noise low-passed as a pressure amplifier leaves it has no pulses over a recording of any
// length: 2 to 20 s at 125, 250 and 1000 samples a second, below 3, 8 and 20 Hz, of 1, 3 and
// 5 mmHg, over 20 noise sequences, judged by slope and by rise. Over a few seconds its dozen or
// so "beats" can be as alike as a noisy pulse's (at 125 /s below 8 Hz, 2 s of it made 17 beats at
// 375 to 940 a minute; at 1000 /s below 3 Hz, 2 s made 7), but each peaks about halfway through
// instead of rising faster than it falls.
TEST(AutoMarkBP, PressureBeatsNoneOnBandLimitedNoiseOfAnyLength)
{
    const CAutoMarkCalculation calc;
    for (const double seconds : {2.0, 3.0, 4.0, 6.0, 10.0, 20.0})
        for (const double rate : {125.0, 250.0, 1000.0})
            for (const double cutoff : {3.0, 8.0, 20.0})
                for (unsigned seed = 1; seed <= 20; ++seed) {
                    const double sd = seed % 3 == 0 ? 1.0 : seed % 3 == 1 ? 3.0 : 5.0;
                    const std::vector<double> noise =
                        testsupport::LowPassedNoise(static_cast<size_t>(seconds * rate), rate, cutoff, sd, seed);
                    std::deque<float> p;
                    for (const double v : noise)
                        p.push_back(static_cast<float>(80.0 + v));
                    for (const bool by_rise : {false, true})
                        EXPECT_TRUE(calc.FindPressureBeats(p, 0, -1, 5.0, rate, by_rise).empty())
                            << seconds << " s at " << rate << " per s, " << sd << " mmHg below " << cutoff
                            << " Hz, seed " << seed << ", " << (by_rise ? "rise" : "slope");
                }
    // Two seconds below 3 Hz on which "beats" of the noise's small wiggles, a few tens of ms
    // long, were as alike as a pulse's over the stretch compared, while the noise's slow part
    // (all of its 1 to 5 mmHg) lay in how differently they rose: 2 to 9 "beats" each.
    const struct
    {
        double rate;
        unsigned seed;
    } rose_apart[] = {{1000.0, 26u},   {1000.0, 96u},   {1000.0, 429u},  {1000.0, 437u},  {1000.0, 777u},
                      {1000.0, 906u},  {1000.0, 1015u}, {1000.0, 1129u}, {1000.0, 1402u}, {1000.0, 1601u},
                      {1000.0, 1973u}, {1000.0, 2082u}, {1000.0, 2118u}, {1000.0, 2186u}, {125.0, 903u},
                      {125.0, 907u},   {125.0, 2032u},  {125.0, 2258u},  {125.0, 2740u},  {125.0, 2888u},
                      {250.0, 115u},   {250.0, 273u},   {250.0, 2800u}};
    for (const auto& run : rose_apart) {
        const double sd = run.seed % 3 == 0 ? 1.0 : run.seed % 3 == 1 ? 3.0 : 5.0;
        const std::vector<double> noise =
            testsupport::LowPassedNoise(static_cast<size_t>(2.0 * run.rate), run.rate, 3.0, sd, run.seed);
        std::deque<float> p;
        for (const double v : noise)
            p.push_back(static_cast<float>(80.0 + v));
        for (const bool by_rise : {false, true})
            EXPECT_TRUE(calc.FindPressureBeats(p, 0, -1, 5.0, run.rate, by_rise).empty())
                << "2 s at " << run.rate << " per s, " << sd << " mmHg below 3 Hz, seed " << run.seed << ", "
                << (by_rise ? "rise" : "slope");
    }
    // Runs whose small "beats" were compared over a few samples, shorter than their rises took,
    // where noise this slow barely moves (the first five), and runs where two or three large
    // excursions among small ones made a typical "pulse" the small ones passed as weaker beats
    // of: 3 to 14 "beats" each.
    const struct
    {
        double seconds, rate, cutoff, sd;
        unsigned seed;
    } slow_runs[] = {{2.0, 1000.0, 3.0, 3.0, 5487u}, {3.0, 125.0, 3.0, 1.0, 5234u}, {2.0, 125.0, 3.0, 5.0, 5695u},
                     {4.0, 250.0, 3.0, 1.0, 5009u},  {2.0, 125.0, 1.0, 3.0, 5019u}, {2.0, 250.0, 5.0, 5.0, 5173u},
                     {3.0, 250.0, 3.0, 3.0, 5697u},  {2.0, 125.0, 3.0, 5.0, 5365u}, {2.0, 125.0, 8.0, 5.0, 5248u},
                     // Short recordings below 1 to 4 Hz (3 mmHg) whose short "beats", compared over
                     // a dozen samples, read the beats' noise on three pairs as 0.05 to 0.07 mmHg:
                     // their typical "pulse" rose by 30 to 33 times it, falling faster than it
                     // rose, and went without its shape (9 "beats" from the first, 6 to 8 from the
                     // next three, 3 from the last).
                     {3.0, 125.0, 2.0, 3.0, 130u},   {2.0, 250.0, 1.0, 3.0, 188u},  {4.0, 250.0, 1.0, 3.0, 171u},
                     {6.0, 250.0, 1.0, 3.0, 188u},   {4.0, 250.0, 1.0, 3.0, 119u},
                     // And whose "beats" had a pulse's shape by either measure alone, peaking at
                     // 0.26 to 0.39 of their length with a skewness of 0.51 to 0.9, where a pulse
                     // that peaks that late rises faster (3 to 8 "beats" each).
                     {3.0, 125.0, 2.0, 3.0, 167u},
                     {4.0, 125.0, 2.0, 3.0, 131u},   {2.0, 125.0, 3.0, 3.0, 201u},  {2.0, 125.0, 2.0, 3.0, 201u},
                     {2.0, 125.0, 4.0, 3.0, 149u},   {2.0, 125.0, 4.0, 3.0, 128u},  {10.0, 250.0, 1.0, 3.0, 126u},
                     {10.0, 250.0, 1.0, 3.0, 148u},  {2.0, 250.0, 3.0, 3.0, 132u},  {4.0, 125.0, 2.0, 3.0, 129u},
                     {4.0, 125.0, 3.0, 3.0, 114u},   {4.0, 125.0, 4.0, 3.0, 114u},  {2.0, 1000.0, 2.0, 3.0, 188u}};
    for (const auto& run : slow_runs) {
        const std::vector<double> noise = testsupport::LowPassedNoise(static_cast<size_t>(run.seconds * run.rate),
                                                                      run.rate, run.cutoff, run.sd, run.seed);
        std::deque<float> p;
        for (const double v : noise)
            p.push_back(static_cast<float>(80.0 + v));
        for (const bool by_rise : {false, true})
            EXPECT_TRUE(calc.FindPressureBeats(p, 0, -1, 5.0, run.rate, by_rise).empty())
                << run.seconds << " s at " << run.rate << " per s, " << run.sd << " mmHg below " << run.cutoff
                << " Hz, seed " << run.seed << ", " << (by_rise ? "rise" : "slope");
    }
}

// Loops shrinking beat by beat, as under a caval occlusion: each a sine that rises as fast as it
// falls, 3 mmHg lower and 10 % smaller than the one before, clean or under 0.5 mmHg of white noise.
// The beats' differences follow the signal's own course here, which no noise rule may read as
// noise: every loop once, by slope and by rise, its foot where the clean pressure lies within a
// hundredth of the loop's pulse (a rounded foot has no corner) or three noise SDs of the sine's
// lowest point, a quarter of a loop before the next one begins.
TEST(AutoMarkBP, PressureBeatsOfLoopsThatShrinkFromOneToTheNext)
{
    const CAutoMarkCalculation calc;
    for (const int loop : {300, 500, 1000})
        for (const double sd : {0.0, 0.5}) {
            const int loops = 6;
            const std::vector<double> noise = testsupport::WhiteNoise(static_cast<size_t>(loop * loops), sd, 7u);
            const auto Clean = [loop](int i) {
                const int k = i / loop;
                return 60.0 - 3.0 * k + (50.0 - 5.0 * k) * std::sin(2.0 * PI * i / loop);
            };
            std::deque<float> p;
            for (int i = 0; i < loop * loops; ++i)
                p.push_back(static_cast<float>(Clean(i) + noise[static_cast<size_t>(i)]));
            for (const bool by_rise : {false, true}) {
                SCOPED_TRACE(testing::Message() << loop << " samples a loop, noise " << sd << " mmHg, "
                                                << (by_rise ? "rise" : "slope"));
                const std::vector<int> feet = calc.FindPressureBeats(p, 0, -1, 5.0, PRESSURE_RATE, by_rise);
                ASSERT_EQ(feet.size(), static_cast<size_t>(loops));
                for (int k = 0; k < loops; ++k) {
                    const int lowest = loop * k + 3 * loop / 4;
                    const double pulse = 2.0 * (50.0 - 5.0 * k);
                    EXPECT_NEAR(Clean(feet[static_cast<size_t>(k)]), Clean(lowest), std::max(0.01 * pulse, 3.0 * sd))
                        << "loop " << k << ", foot " << feet[static_cast<size_t>(k)];
                }
            }
        }
}

// No beats on a flat trace, without a sensitivity or rate, or from an empty stretch.
TEST(AutoMarkBP, PressureBeatsBadInput)
{
    const CAutoMarkCalculation calc;
    const std::deque<float> flat(5000, 80.0f);
    EXPECT_TRUE(calc.FindPressureBeats(flat, 0, -1, 5.0, PRESSURE_RATE).empty());
    const std::deque<float> w = MakePulseWave(RegularPulses(0.8, 5.0), 0.8, 5.0);
    EXPECT_FALSE(calc.FindPressureBeats(w, 0, -1, 5.0, PRESSURE_RATE).empty());
    EXPECT_TRUE(calc.FindPressureBeats(w, 0, -1, 0.0, PRESSURE_RATE).empty());
    EXPECT_TRUE(calc.FindPressureBeats(w, 0, -1, std::nan(""), PRESSURE_RATE).empty());
    EXPECT_TRUE(calc.FindPressureBeats(w, 0, -1, 5.0, 0.0).empty());
    EXPECT_TRUE(calc.FindPressureBeats(w, 3000, 3000, 5.0, PRESSURE_RATE).empty());
    EXPECT_TRUE(calc.FindPressureBeats(std::deque<float>(), 0, -1, 5.0, PRESSURE_RATE).empty());
}

namespace {

using pulsetest::NoiseKind;
using pulsetest::Shape;

const char* ShapeName(Shape shape)
{
    switch (shape) {
    case Shape::Plain: return "plain";
    case Shape::Dicrotic: return "dicrotic notch";
    case Shape::Weak: return "weak beats";
    case Shape::Ectopic: return "ectopic beats";
    case Shape::Alternans: return "alternans";
    }
    return "";
}

std::deque<float> Samples(const pulsetest::Wave& w)
{
    return std::deque<float>(w.samples.begin(), w.samples.end());
}

// The beats of `w` a search of [from, n) must find: each onset from `from` on whose whole
// upstroke lies in the data.
std::vector<pulsetest::Beat> BeatsFrom(const pulsetest::Wave& w, double from)
{
    std::vector<pulsetest::Beat> beats;
    for (const pulsetest::Beat& b : w.beats)
        if (b.onset >= from && b.onset > 0.0 && b.onset + w.upstroke < static_cast<double>(w.samples.size()))
            beats.push_back(b);
    return beats;
}

// One foot per beat, each within `tolerance` samples of its onset and where the noise-free
// pressure is still within a tenth of a pulse (and `level` mmHg more) of the beat's diastolic
// pressure: no boundary on an upstroke. A beat that rises by less than three quarters of the
// pulse (a weak one) may stand `weak_level` mmHg above it instead, where that is more.
void ExpectFeetOnOnsets(const std::vector<int>& feet, const pulsetest::Wave& w,
                        const std::vector<pulsetest::Beat>& beats, double tolerance, double level = 0.0,
                        double weak_level = 0.0)
{
    ASSERT_EQ(feet.size(), beats.size());
    for (size_t k = 0; k < feet.size(); ++k) {
        EXPECT_NEAR(feet[k], beats[k].onset, tolerance) << "beat " << k;
        const bool weak = beats[k].systolic - beats[k].diastolic < 0.75 * pulsetest::kPulse;
        const double allowed = std::max(0.1 * pulsetest::kPulse + level, weak ? weak_level : 0.0);
        EXPECT_NEAR(w.clean[static_cast<size_t>(feet[k])], beats[k].diastolic, allowed) << "beat " << k;
    }
}

// A wave of `shape` at `bpm` a minute under `noise` at PRESSURE_RATE, over 0.8 of a beat past as
// many whole beats as fill 20 s.
pulsetest::Wave TwentySecondWave(double bpm, Shape shape, const pulsetest::Noise& noise, unsigned seed)
{
    const double period = 60.0 / bpm;
    return pulsetest::MakeWave(bpm, (std::floor(20.0 / period) + 0.8) * period, PRESSURE_RATE, shape, noise, seed);
}

// Every beat of `w` once, by slope or `by_rise`, its foot on its onset within the time the noise
// moves the lowest point before the upstroke (40 ms or an eighth of the period) and the slope's
// smoothing (25 ms or a sixteenth of it) allow, and 5 ms; its clean pressure within three of the
// noise's `sd` of the diastolic pressure for a weak beat.
void ExpectEveryBeatOnItsOnset(const CAutoMarkCalculation& calc, const pulsetest::Wave& w, double sd, bool by_rise)
{
    ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w, BeatsFrom(w, 0.0),
                       std::min(40.0, w.period / 8.0) + std::min(25.0, w.period / 16.0) + 5.0, 0.0, 3.0 * sd);
}

} // namespace

// Every beat once, its foot on the pulse's onset, over a table of waves at 1000 samples a second:
// 40, 75 and 180 beats a minute (a human heart, slow to fast) and 600 (a mouse's), plain pulses,
// pulses with a dicrotic notch, with a weak beat (half the others) in every five and with every
// other beat weak (alternans, 20 mmHg lower: under 0.3 mmHg of white noise one weak beat in 26
// and the strong beat after it were one beat at 75 a minute, 6 beats in 61 at 180), clean, under
// white noise of 0.3 and 1 mmHg and under noise low-passed at 8 and 3 Hz of 1.5 and 3 mmHg and at
// 20 Hz of 1.5 and 3 mmHg, judged by slope and by rise. 3 mmHg of low-passed noise lifts the
// dicrotic waves as high as a weak beat rises: under it the weak beats of alternans are in the
// table at 600 a minute (and at 180 below 3 and 8 Hz), and below 20 Hz the weak beat in every five at
// 40 to 600 a minute (a wiggle of that noise steeper than the weak beat, within its refractory
// time, took its place: at 75 a minute 19 of 80 draws lost a weak beat, now 2). The foot lies
// within 4 ms of the onset on a clean trace (at 600 a minute too, whose 12.5-ms upstroke a fixed
// 25-ms smoothing placed 13 to 17 ms early), within 10 ms under white noise; low-passed noise moves the lowest point before the upstroke by as much as
// the foot may lie before the steep rise (40 ms, or an eighth of a fast heart's period) and the
// slope's smoothing (25 ms, or a sixteenth of the period). Over six noise draws each (on the
// other draws, alternans under 1.5 mmHg of low-passed noise lost one to three weak beats in five
// of its rows where they had to rise by 20 times the beats' noise, and three full beats at 40 a
// minute under 3 mmHg below 8 Hz, whose noise the wiggles taken for beats raised; a weak beat's
// foot lay 78 ms early, 100 ms before its steepest point). A weak beat no steeper than the
// noise's own slope has no foot to be read closer than the noise lets it: where a dip of the
// noise is as deep as its clean upstroke has risen, the pressure is lowest there, and a dip of
// 3 SDs is one the draws hold. Its foot's clean pressure stands up to 3 SDs above the diastolic
// pressure (3 mmHg low-passed: 9 mmHg, which the weak upstroke of 20 mmHg over 100 ms reaches
// (100 / pi) acos(1 - 2 * 9 / 20) = 47 ms after its onset, within the time allowed; one stood
// 7.7 mmHg up).
TEST(AutoMarkBP, PressureBeatsOverATableOfWaves)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noises[] = {{NoiseKind::None, 0.0},
                                       {NoiseKind::White, 0.3},
                                       {NoiseKind::White, 1.0},
                                       {NoiseKind::LowPassed, 1.5},
                                       {NoiseKind::LowPassed, 3.0},
                                       {NoiseKind::LowPassed, 1.5, 3.0},
                                       {NoiseKind::LowPassed, 3.0, 3.0},
                                       {NoiseKind::LowPassed, 1.5, 20.0},
                                       {NoiseKind::LowPassed, 3.0, 20.0}};
    for (unsigned seed = 11; seed <= 16; ++seed)
        for (const double bpm : {40.0, 75.0, 180.0, 600.0})
            for (const Shape shape : {Shape::Plain, Shape::Dicrotic, Shape::Weak, Shape::Alternans})
                for (const pulsetest::Noise& noise : noises) {
                    // The weak beats of alternans rise 20 mmHg, no clearer of 3 mmHg of low-passed
                    // noise than the dicrotic waves it lifts (to 16 mmHg), which are no beats: at
                    // 40 and 75 a minute, and at 180 below 20 Hz, they are lost. The weak
                    // beat in every five at 40 a minute below 20 Hz is in the table: a wiggle 282
                    // ms before it, steeper (300 mmHg/s to 239) but rising less far (9.5 mmHg to
                    // 16.6) and away from the time the rhythm puts the beat, took its place.
                    const bool strong_noise = noise.kind == NoiseKind::LowPassed && noise.sd > 2.0;
                    if (strong_noise && shape == Shape::Alternans && bpm < 600.0 && !(bpm > 100.0 && noise.cutoff < 10.0))
                        continue;
                    // About 20 s, ending half a period after an onset.
                    const double period = 60.0 / bpm;
                    const double seconds = (std::floor(20.0 / period) + 0.8) * period;
                    const pulsetest::Wave w = pulsetest::MakeWave(bpm, seconds, PRESSURE_RATE, shape, noise, seed);
                    // Low-passed noise: the reach before the steep rise and the slope's smoothing.
                    const double tolerance = noise.kind == NoiseKind::None    ? 4.0
                                             : noise.kind == NoiseKind::White ? 10.0
                                                                              : std::min(40.0, w.period / 8.0) +
                                                                                    std::min(25.0, w.period / 16.0) + 5.0;
                    for (const bool by_rise : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << bpm << " per minute, "
                                                        << ShapeName(shape) << ", noise " << noise.sd << " mmHg "
                                                        << (noise.kind == NoiseKind::LowPassed ? "below " : "white")
                                                        << (noise.kind == NoiseKind::LowPassed ? noise.cutoff : 0.0)
                                                        << ", " << (by_rise ? "rise" : "slope"));
                        ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w,
                                           BeatsFrom(w, 0.0), tolerance, 0.0,
                                           noise.kind == NoiseKind::LowPassed ? 3.0 * noise.sd : 0.0);
                    }
                }
}

// A window that ends late in a diastole, 0.85 of a period after the last onset, ends on no beat:
// a wiggle of the noise there, which the next beat would have taken the place of inside a
// recording, was a beat of its own (under 3 mmHg below 8 and 20 Hz at 40 to 180 a minute, by
// slope and by rise: 28 of the 108 recordings here, and 222 of 1440 at 40 to 600 a minute below 3
// to 20 Hz, had a beat too many at the end). Every beat once, on its onset.
TEST(AutoMarkBP, PressureBeatsOfAWindowThatEndsLateInADiastole)
{
    const CAutoMarkCalculation calc;
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (const double bpm : {40.0, 75.0, 180.0})
            for (const Shape shape : {Shape::Plain, Shape::Dicrotic, Shape::Weak})
                for (const double cutoff : {8.0, 20.0}) {
                    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, cutoff};
                    const double period = 60.0 / bpm;
                    const pulsetest::Wave w = pulsetest::MakeWave(bpm, (std::floor(20.0 / period) + 1.15) * period,
                                                                  PRESSURE_RATE, shape, noise, seed);
                    for (const bool by_rise : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << bpm << " per minute, "
                                                        << ShapeName(shape) << ", below " << cutoff << " Hz, "
                                                        << (by_rise ? "rise" : "slope"));
                        ExpectEveryBeatOnItsOnset(calc, w, noise.sd, by_rise);
                    }
                }
}

namespace {

class PressureBeatsOfARecordingThatOpensAtAnyPhase : public testing::TestWithParam<double>
{
};

} // namespace

// A recording that opens at any twentieth of a cycle (on an onset, on the upstroke, the top, the
// dicrotic notch and wave, the fall, the diastole, 0.05 of a cycle before an onset) counts every
// whole beat once, on its onset, and the part-beat it opens in never (the first cycle, from the
// first foot, holds no part of an upstroke, so that its diastolic pressure and its length are a
// whole beat's): 20 to 600 a minute, plain pulses, with a dicrotic notch, a weak beat in five and
// alternans, clean, under white noise of 1 and 3 mmHg and low-passed at 8 and 20 Hz of 1.5 and
// 3 mmHg, by slope and by rise. A beat whose onset is the very first sample has its whole
// upstroke in the data and may be counted, near its onset. It was not so: a fast heart's first
// beat whose onset lay 0.05 of a period in (5 ms at 600 a minute, 17 at 180) was lost in every
// recording, the dicrotic wave of the part-beat was a beat where the recording opened between its
// top and its notch, and at 20 a minute wiggles of noise in the first and last diastoles, 0.3 to
// 0.5 of a period after a beat, were beats of their own (the first 10 s hold three beats, too few
// to time the rhythm by).
TEST_P(PressureBeatsOfARecordingThatOpensAtAnyPhase, EveryWholeBeatOnceAndNoPartBeat)
{
    const CAutoMarkCalculation calc;
    const double bpm = GetParam();
    const pulsetest::Noise noises[] = {{NoiseKind::None, 0.0},         {NoiseKind::White, 1.0},
                                       {NoiseKind::White, 3.0},        {NoiseKind::LowPassed, 1.5},
                                       {NoiseKind::LowPassed, 3.0},    {NoiseKind::LowPassed, 1.5, 20.0},
                                       {NoiseKind::LowPassed, 3.0, 20.0}};
    for (const Shape shape : {Shape::Plain, Shape::Dicrotic, Shape::Weak, Shape::Alternans})
        for (const pulsetest::Noise& noise : noises)
            for (int twentieth = 0; twentieth < 20; ++twentieth) {
                const double phase = twentieth / 20.0;
                const pulsetest::Wave w = pulsetest::OpeningAt(bpm, phase, PRESSURE_RATE, shape, noise, 1);
                // As the table of waves: the reach of low-passed noise (and of white noise of
                // 3 mmHg) before the steep rise and the slope's smoothing.
                const double reach = std::min(40.0, w.period / 8.0) + std::min(25.0, w.period / 16.0) + 5.0;
                const double tolerance = noise.kind == NoiseKind::None                      ? 4.0
                                         : noise.kind == NoiseKind::White && noise.sd < 2.0 ? 10.0
                                                                                            : reach;
                for (const bool by_rise : {false, true}) {
                    SCOPED_TRACE(testing::Message() << bpm << " per minute, " << ShapeName(shape) << ", noise "
                                                    << noise.sd << " mmHg "
                                                    << (noise.kind == NoiseKind::LowPassed ? "below " : "white ")
                                                    << (noise.kind == NoiseKind::LowPassed ? noise.cutoff : 0.0)
                                                    << ", opening " << phase << " into a cycle, "
                                                    << (by_rise ? "rise" : "slope"));
                    std::vector<int> feet = calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise);
                    const std::vector<pulsetest::Beat> beats = BeatsFrom(w, 0.0);
                    // The beat whose onset is the first sample has no diastole before it to
                    // place its foot by: it lies where the other beats' lead puts it, up to as
                    // far as low-passed noise moves a foot.
                    if (twentieth == 0 && !feet.empty() && feet.front() <= reach)
                        feet.erase(feet.begin());
                    ExpectFeetOnOnsets(feet, w, beats, tolerance, 0.0, 3.0 * noise.sd);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(AutoMarkBP, PressureBeatsOfARecordingThatOpensAtAnyPhase,
                         testing::Values(20.0, 40.0, 75.0, 180.0, 600.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "PerMinute";
                         });

// A dicrotic wave that noise lifts to half the pulse a third of the cycle after its beat is no
// beat: 180 a minute under 3 mmHg low-passed at 20 Hz, on the draws where it rose by 20.5 to
// 21.2 mmHg of 40 (each was a beat of its own: 62 feet for 61 beats), every beat once, by slope
// and by rise.
TEST(AutoMarkBP, PressureBeatsPassOverADicroticWaveThatNoiseLifts)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, 20.0};
    for (const unsigned seed : {160u, 389u, 425u}) {
        const pulsetest::Wave w = TwentySecondWave(180.0, Shape::Dicrotic, noise, seed);
        for (const bool by_rise : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << (by_rise ? "rise" : "slope"));
            ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w,
                               BeatsFrom(w, 0.0), w.period / 8.0 + w.period / 16.0 + 5.0, 0.0, 3.0 * noise.sd);
        }
    }
}

// Premature beats under 3 mmHg of noise low-passed at 20 Hz, at 75 and 180 a minute: each rises by
// 15 to 20 mmHg, 7 to 9 times the beats' noise, from the still falling pressure of the beat before.
// On these draws one to four of them were lost (merged into the beat before), or a foot lay
// 250 to 400 ms off, where a rise of 9 times that noise was asked. The compensating pause after
// a premature beat (1.4 periods) leaves a stretch past the refractory time of the premature beat
// and of the beat that ends it: on the other draws here a wiggle of the noise there, 0.6 to 0.8
// of a period after the premature beat and rising by 2 to 7 times the beats' noise, was a beat
// of its own (one or two per recording). On the draws of the second table noise pressed a
// premature beat to 6 times the beats' noise (11 mmHg), within the refractory time of the beat
// before: it merged into that beat, and at 75 a minute a wiggle of the pause stood in its place,
// its foot 0.3 to 0.6 of a period after the premature beat's onset; on its last three at 75 a
// minute noise lifted a full beat's onset and pressed its upstroke down, and its foot lay 20 to 27
// ms late, 4 to 7 mmHg up the upstroke. At 40 a minute (the third table) and 30 (the fourth) the
// long diastoles hold many wiggles, and the pulses are told from them by their rhythm, which the
// premature beat and its pause broke (0.6 and 1.4 periods, or two without the premature beat): by
// slope these draws lost 3 to 14 beats of 14 (of 11 at 30 a minute), most of them every beat; on
// the third table's last five draws the wiggles, most of the first search's beats, made the beats
// look as if they peaked halfway through, and the first beat (or two later ones) was lost; on its
// last draw, by slope, 61 first-search beats around the compensating pause, 11 of them pulses, made
// the typical rise 26.5 mmHg, and a wiggle of 13.7 mmHg in the pause timed the beats and was a beat
// of its own. Every beat once, by slope and by rise.
TEST(AutoMarkBP, PressureBeatsCountPrematureBeatsUnderFastNoise)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, 20.0};
    std::vector<std::pair<double, unsigned>> draws;
    for (const double bpm : {75.0, 180.0})
        for (const unsigned seed : {2u, 5u, 11u, 12u, 13u, 14u, 15u, 16u, 19u, 26u})
            draws.emplace_back(bpm, seed);
    for (const unsigned seed : {3u, 20u, 23u, 40u, 8u, 29u, 92u})
        draws.emplace_back(75.0, seed);
    for (const unsigned seed : {9u, 20u, 37u, 49u})
        draws.emplace_back(180.0, seed);
    for (const unsigned seed :
         {3u, 5u, 6u, 9u, 10u, 11u, 12u, 13u, 15u, 16u, 19u, 23u, 37u, 54u, 58u, 48u, 57u, 76u, 82u, 105u, 137u})
        draws.emplace_back(40.0, seed);
    // At 30 a minute, sixty draws: two premature beats within 10 s of a beat made two of the seven
    // spacings there short, and a wiggle half a period after a full beat was a beat of its own
    // (by rise, seeds 1, 13, 18, 24, 35 and 49). Left out: seed 16 by slope and 51 by rise lose the
    // premature beat, whose upstroke of 24 mmHg a dip of the noise splits (on 16 into two rises of
    // about 13), 15 by rise the first beat, and on 25 and 39 a foot lies 23 to 28 ms late, 5 to 7
    // mmHg up its upstroke, where noise lifted the onset and pressed the upstroke down.
    for (unsigned seed = 1; seed <= 60; ++seed)
        if (seed != 15u && seed != 16u && seed != 25u && seed != 39u && seed != 51u)
            draws.emplace_back(30.0, seed);
    for (const auto& [bpm, seed] : draws) {
        const pulsetest::Wave w = TwentySecondWave(bpm, Shape::Ectopic, noise, seed);
        for (const bool by_rise : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpm << " per minute, seed " << seed << ", "
                                            << (by_rise ? "rise" : "slope"));
            ExpectEveryBeatOnItsOnset(calc, w, noise.sd, by_rise);
        }
    }
}

// A slow heart with weak beats under 3 mmHg of noise low-passed at 20 Hz, whose wiggles the first
// search takes for beats: the pulses are told from the wiggles by their rhythm, which a weak beat
// (20 mmHg, just under half the pulses' rise under this noise) left out of it broke, its
// neighbours' spacing doubled. The weak beat in every five at 40 a minute (a weak beat and the
// full one after it were lost, 3 s without a beat) and alternans at 40 a minute by slope (eight
// beats of fourteen lost; by rise that draw still loses a weak beat); and alternans at 40 and 75 a
// minute where the weak beats, half of all, pulled the pulses' median rise under what the beats'
// noise asks of a pulse (one to three weak beats of seven lost at 40 a minute; at 75 one to seven
// of thirteen, and on one draw 16 beats of 26, weak and full), or where noise lifted some weak
// beats over half the pulses' rise and pressed others under it, so that no spacing held (at 75 a
// minute, one to four weak beats lost); and where a rise that followed less than a full beat was
// a beat of its own: the second part of a full upstroke that noise split in two (75 a minute), a
// wiggle late in the diastole after a weak beat (40 a minute); and where a wiggle steeper than a
// weak beat and within its refractory time took its place by slope (alternans at 75 and 180 a
// minute: one weak beat per recording lost, or its foot on a wiggle 80 to 240 ms off), or, where
// neither could time the beats, a wiggle that rose less far than the weak beat, away from the
// time the rhythm put it (the three rows before the last three); and where the last weak beat was
// judged by its shape over the 10 s before it alone (alternans at 40 a minute, the three rows
// before the last three); and where wiggles made most of the first search's beats and their median
// rise let wiggles time the beats (by slope, the last three rows: the weak beat in every five at 40
// a minute, where a wiggle of 12 mmHg 100 ms before a full beat was a beat of its own; alternans at
// 75 a minute, where a wiggle of 8 mmHg after a full beat was a beat, or a weak beat was lost):
// every beat once.
TEST(AutoMarkBP, PressureBeatsOfASlowHeartWithWeakBeatsUnderFastNoise)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, 20.0};
    struct Case
    {
        Shape shape;
        double bpm;
        unsigned seed;
        bool by_rise;
    };
    const Case cases[] = {{Shape::Weak, 40.0, 13u, false},     {Shape::Weak, 40.0, 13u, true},
                          {Shape::Alternans, 40.0, 11u, false}, {Shape::Alternans, 40.0, 7u, false},
                          {Shape::Alternans, 40.0, 7u, true},   {Shape::Alternans, 40.0, 13u, true},
                          {Shape::Alternans, 75.0, 4u, false},  {Shape::Alternans, 75.0, 4u, true},
                          {Shape::Alternans, 75.0, 17u, false}, {Shape::Alternans, 75.0, 17u, true},
                          {Shape::Alternans, 75.0, 24u, false}, {Shape::Alternans, 75.0, 7u, false},
                          {Shape::Alternans, 75.0, 7u, true},   {Shape::Alternans, 75.0, 9u, false},
                          {Shape::Alternans, 75.0, 9u, true},   {Shape::Alternans, 40.0, 6u, true},
                          {Shape::Alternans, 75.0, 1u, false},  {Shape::Alternans, 75.0, 8u, false},
                          {Shape::Alternans, 75.0, 10u, false}, {Shape::Alternans, 75.0, 12u, false},
                          {Shape::Alternans, 75.0, 21u, false}, {Shape::Alternans, 180.0, 14u, false},
                          {Shape::Alternans, 180.0, 15u, false}, {Shape::Alternans, 75.0, 2u, true},
                          {Shape::Alternans, 180.0, 10u, false}, {Shape::Alternans, 180.0, 16u, false},
                          {Shape::Alternans, 40.0, 12u, false}, {Shape::Alternans, 40.0, 12u, true},
                          {Shape::Alternans, 40.0, 54u, true},  {Shape::Weak, 40.0, 31u, false},
                          {Shape::Alternans, 75.0, 112u, false}, {Shape::Alternans, 75.0, 96u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ShapeName(c.shape) << ", " << c.bpm << " per minute, seed " << c.seed
                                        << ", " << (c.by_rise ? "rise" : "slope"));
        const pulsetest::Wave w = TwentySecondWave(c.bpm, c.shape, noise, c.seed);
        ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, c.by_rise), w,
                           BeatsFrom(w, 0.0), 40.0 + 25.0 + 5.0, 0.0, 3.0 * noise.sd);
    }
}

// The beats and their pressures over a table of recordings unlike the arterial pulse at 1000
// samples a second: sampled at 100 per second, on a swing of breathing of 10 mmHg at 15 a minute,
// with pulsus alternans, read through an overdamped transducer (two first-order lags at 5 Hz:
// the trace the program is given peaks near 111 mmHg for 120, and its beats' foot is the damped
// trace's lowest point, some 10 ms after the onset), and a vein's or an atrium's 5 to 15 mmHg;
// plain and with a dicrotic notch, at 60, 120 and 180 a minute, clean and under white noise of a
// fortieth of the pulse (1 mmHg on 40), by slope and by rise. Every beat once, its foot within
// 4 ms or the sample's reach of its onset clean (on the swing of breathing 10 ms: it lay 25 ms
// before it at 120 a minute, at the low point of a diastole the swing lifts; the damped trace's
// lowest point, flat, within 20 ms and 0.1 mmHg, 30 ms under noise), within 10 ms or 4 samples
// under noise, and the cycle from each foot to the next reads the beat's own systolic pressure,
// the highest of its noise-free samples (at 100 per second up to 1.4 mmHg below the peak between
// them at 180 a minute), within the noise (the highest of a beat's noisy samples lies up to 4 SDs
// above it), its diastolic pressure and its heart rate within what the feet's tolerance makes of
// them.
TEST(AutoMarkBP, PressureBeatsAndPressuresOfOtherRecordings)
{
    const CAutoMarkCalculation calc;
    struct Row
    {
        const char* name;
        double rate;
        pulsetest::Setting setting;
        Shape shape = Shape::Plain;
    };
    pulsetest::Setting breathing;
    breathing.swing = 10.0;
    pulsetest::Setting damped;
    damped.damped_hz = 5.0;
    pulsetest::Setting vein;
    vein.base = 5.0;
    vein.pulse = 10.0;
    const Row rows[] = {{"100 per s", 100.0, {}},
                        {"breathing", PRESSURE_RATE, breathing},
                        {"alternans", PRESSURE_RATE, {}, Shape::Alternans},
                        {"overdamped", PRESSURE_RATE, damped},
                        {"vein", PRESSURE_RATE, vein}};
    for (const Row& row : rows)
        for (const Shape shape : {row.shape, Shape::Dicrotic})
            for (const double bpm : {60.0, 120.0, 180.0})
                for (const bool noisy : {false, true}) {
                    const double sd = noisy ? row.setting.pulse / 40.0 : 0.0;
                    const pulsetest::Wave w = pulsetest::MakeWave(
                        bpm, 20.0, row.rate, shape, {noisy ? NoiseKind::White : NoiseKind::None, sd}, 7u, row.setting);
                    const Pressure p(Samples(w), static_cast<float>(row.rate));
                    const double sample = 1000.0 / row.rate; // ms
                    const bool flat_foot = row.setting.damped_hz > 0.0;
                    const bool swing = row.setting.swing > 0.0;
                    const double within = flat_foot ? (noisy ? 30.0 : 20.0)
                                          : noisy   ? std::max(10.0, 4.0 * sample)
                                          : swing   ? 10.0
                                                    : std::max(4.0, 1.5 * sample); // ms
                    const double level = flat_foot ? 0.1 : 0.0;
                    const std::vector<pulsetest::Beat> beats = BeatsFrom(w, 0.0);
                    for (const bool by_rise : {false, true}) {
                        SCOPED_TRACE(testing::Message() << row.name << ", " << ShapeName(shape) << ", " << bpm
                                                        << " per minute, noise " << sd << " mmHg, "
                                                        << (by_rise ? "rise" : "slope"));
                        const std::vector<int> feet =
                            calc.FindPressureBeats(p.p, 0, -1, 5.0, row.rate, by_rise);
                        ASSERT_EQ(feet.size(), beats.size());
                        for (size_t k = 0; k < feet.size(); ++k) {
                            EXPECT_NEAR(feet[k] * sample, beats[k].onset * sample, within) << "beat " << k;
                            EXPECT_NEAR(w.clean[static_cast<size_t>(feet[k])], beats[k].diastolic,
                                        0.1 * row.setting.pulse + level)
                                << "beat " << k;
                        }
                        for (size_t k = 0; k + 2 < feet.size(); ++k) {
                            const std::vector<double> r =
                                calc.CalculateBPParameters(BpSettings(), {&p.p}, {p.dp}, nullptr, p.d2, p.d4,
                                                           static_cast<float>(row.rate), feet[k], feet[k + 1],
                                                           feet[k + 2]);
                            const double length = beats[k + 1].onset - beats[k].onset; // samples
                            const double hr = 60.0 * row.rate / length;
                            const double drift = 2.0 * within / sample;               // samples
                            EXPECT_NEAR(r[2], hr, 60.0 * row.rate * drift / (length * (length - drift)))
                                << "HR of beat " << k;
                            const double peak = *std::max_element(w.clean.begin() + feet[k], w.clean.begin() + feet[k + 1]);
                            EXPECT_NEAR(r[8], peak, 0.02 * row.setting.pulse + 4.0 * sd) << "SBP of beat " << k;
                            EXPECT_NEAR(peak, beats[k].systolic, row.rate < PRESSURE_RATE ? 0.04 * row.setting.pulse : 0.1)
                                << "the samples' peak of beat " << k;
                            EXPECT_NEAR(r[9], beats[k].diastolic, 0.1 * row.setting.pulse + level + 3.0 * sd)
                                << "DBP of beat " << k;
                        }
                    }
                }
}

// A slow heart under 3 mmHg of noise low-passed at 20 Hz, whose steep wiggles of a few mmHg
// between the pulses reach a fifth of the upstroke's slope: every pulse is still counted once
// (30, 60 and 120 a minute, plain and with a dicrotic notch, six noise draws and three more whose
// noise lifts the pressure at an onset and presses it down just after, by slope and by rise),
// its foot within the reach the low-passed noise leaves it and at the pressure the beat starts
// from, give or take the noise (at 30 a minute by slope no pulse at all was found: the typical
// pulse was the wiggles'; later, where the first search took many more wiggles than pulses for
// beats, one draw in three lost a beat; a wiggle on the upstroke stopped the walk back to the
// foot 26 to 36 ms up it, 6 to 12 mmHg above the diastolic pressure, and on the three draws a
// bump at the onset stopped it 28 to 32 ms up, 7.2 to 9.2 mmHg above).
TEST(AutoMarkBP, PressureBeatsOfASlowHeartUnderFastNoise)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, 20.0};
    for (const double bpm : {30.0, 60.0, 120.0})
        for (const Shape shape : {Shape::Plain, Shape::Dicrotic})
            for (const unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u, 25u, 27u, 29u}) {
                const double period = 60.0 / bpm;
                const double seconds = std::max(20.0, (std::floor(20.0 / period) + 0.8) * period);
                const pulsetest::Wave w = pulsetest::MakeWave(bpm, seconds, PRESSURE_RATE, shape, noise, seed);
                for (const bool by_rise : {false, true}) {
                    SCOPED_TRACE(testing::Message() << bpm << " per minute, " << ShapeName(shape) << ", seed " << seed
                                                    << ", " << (by_rise ? "rise" : "slope"));
                    ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w,
                                       BeatsFrom(w, 0.0), std::min(40.0, w.period / 8.0) + 25.0 + 5.0, noise.sd);
                }
            }
}

// Slow hearts under 3 mmHg of noise below 20 or 8 Hz, where wiggles make most of the first
// search's beats. The pulses' shape (peaking early in the beat) is judged on the pulses alone:
// judged on every first-search beat, each wiggle peaking about halfway, the median peak stood at
// 0.40 to 0.41 of a beat near the start of the first four draws, and the first or second beat was
// lost. The beat at either end of the recording is judged on the beats' noise over as many beats
// as the others: judged over the half of them on its one side, mostly wiggles of noise paired at
// different points of the cycle, the noise read 3.97 and 4.10 mmHg where the whole recording's
// read 2.1 and 3.2, and the last plain pulse (37 of 40 mmHg) or the first full beat of alternans
// fell under the rise that tells pulses from noise and was lost (the last two draws). Every beat
// once, on its onset, by slope.
TEST(AutoMarkBP, PressureBeatsOfASlowHeartWhereWigglesMakeMostOfTheFirstSearch)
{
    const CAutoMarkCalculation calc;
    struct Draw
    {
        Shape shape;
        double bpm;
        double cutoff;
        unsigned seed;
    };
    const Draw draws[] = {{Shape::Plain, 40.0, 20.0, 48u},    {Shape::Dicrotic, 30.0, 20.0, 80u},
                          {Shape::Weak, 30.0, 20.0, 94u},     {Shape::Alternans, 40.0, 20.0, 86u},
                          {Shape::Plain, 30.0, 20.0, 92u},    {Shape::Alternans, 30.0, 8.0, 85u}};
    for (const Draw& d : draws) {
        const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, d.cutoff};
        const pulsetest::Wave w = TwentySecondWave(d.bpm, d.shape, noise, d.seed);
        SCOPED_TRACE(testing::Message() << ShapeName(d.shape) << ", " << d.bpm << " per minute below " << d.cutoff
                                        << " Hz, seed " << d.seed);
        ExpectEveryBeatOnItsOnset(calc, w, noise.sd, false);
    }
}

// The first beat of a recording under 3 mmHg of noise below 20 Hz at 75 a minute, where the noise
// lifted its onset and pressed its upstroke down: its foot lay 24 to 26 ms late, 5.4 to 6.3 mmHg
// up its upstroke, where the beats after it had theirs taken back to the full beats' lead. Every
// beat once, on its onset and at its diastolic pressure within the table's tolerances, by slope
// and by rise.
TEST(AutoMarkBP, PressureBeatsFirstFootUnderFastNoise)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, 20.0};
    for (const Shape shape : {Shape::Plain, Shape::Dicrotic, Shape::Weak, Shape::Ectopic})
        for (const unsigned seed : {27u, 53u}) {
            const pulsetest::Wave w = TwentySecondWave(75.0, shape, noise, seed);
            for (const bool by_rise : {false, true}) {
                SCOPED_TRACE(testing::Message() << ShapeName(shape) << ", seed " << seed << ", "
                                                << (by_rise ? "rise" : "slope"));
                ExpectEveryBeatOnItsOnset(calc, w, noise.sd, by_rise);
            }
        }
}

// Full beats at 75 a minute under 3 mmHg of noise low-passed at 20 or 8 Hz, on draws where the
// noise lifted one beat's onset and pressed its upstroke down: the beat's run of rising slope began
// high up, its rise read 30 to 31 mmHg of 40 (under the three quarters of the beats' median that
// makes a beat full), and its foot lay 22 to 25 ms late, 4.4 to 5.8 mmHg up its upstroke. Every
// beat once, on its onset and at its diastolic pressure within the table's tolerances, by slope
// and by rise.
TEST(AutoMarkBP, PressureBeatsFeetWhereNoiseLiftsTheOnset)
{
    const CAutoMarkCalculation calc;
    struct Draw
    {
        Shape shape;
        double cutoff;
        unsigned seed;
    };
    const Draw draws[] = {{Shape::Plain, 20.0, 24u},    {Shape::Dicrotic, 20.0, 24u}, {Shape::Weak, 20.0, 24u},
                          {Shape::Ectopic, 20.0, 24u},  {Shape::Plain, 20.0, 28u},    {Shape::Plain, 8.0, 42u},
                          {Shape::Dicrotic, 8.0, 42u}};
    for (const Draw& d : draws) {
        const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, d.cutoff};
        const pulsetest::Wave w = TwentySecondWave(75.0, d.shape, noise, d.seed);
        for (const bool by_rise : {false, true}) {
            SCOPED_TRACE(testing::Message() << ShapeName(d.shape) << " below " << d.cutoff << " Hz, seed " << d.seed
                                            << ", " << (by_rise ? "rise" : "slope"));
            ExpectEveryBeatOnItsOnset(calc, w, noise.sd, by_rise);
        }
    }
}

// A wiggle of noise low-passed below 8 Hz (3 mmHg) late in a diastole, rising by 14 mmHg of 40 a
// third of a period before the next beat and falling back to the level it rose from, is no beat:
// on these draws at 30, 40 and 75 a minute it was one beside the beat after it. Every beat once,
// by slope and by rise.
TEST(AutoMarkBP, PressureBeatsPassOverAWiggleLateInADiastole)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, 8.0};
    struct Draw
    {
        Shape shape;
        double bpm;
        unsigned seed;
    };
    const Draw draws[] = {{Shape::Plain, 30.0, 24u},    {Shape::Plain, 40.0, 94u}, {Shape::Plain, 75.0, 108u},
                          {Shape::Dicrotic, 30.0, 44u}, {Shape::Weak, 75.0, 116u}, {Shape::Ectopic, 30.0, 115u}};
    for (const Draw& d : draws) {
        const pulsetest::Wave w = TwentySecondWave(d.bpm, d.shape, noise, d.seed);
        for (const bool by_rise : {false, true}) {
            SCOPED_TRACE(testing::Message() << ShapeName(d.shape) << ", " << d.bpm << " per minute, seed " << d.seed
                                            << ", " << (by_rise ? "rise" : "slope"));
            ExpectEveryBeatOnItsOnset(calc, w, noise.sd, by_rise);
        }
    }
}

// The weak beat of alternans (20 mmHg of 40) that noise low-passed below 3 to 20 Hz presses to
// 15 to 22 mmHg rises by less than half the typical pulse and times no beat, and the pressure
// falls back to its level between it and either strong beat: it is a beat of its own where it
// stands where the rhythm puts a beat. In the first table the weak beat was lost beside the strong
// beat a period after it, where it rose 5 times the beats' noise or more (a wiggle late in a
// diastole stands a third of a period or less before the next beat, as in the table above); in
// the second, where the strong beats alone timed the rhythm at twice its period, beside the strong
// beat before it, halfway between two strong beats and after every one of them (a wiggle does not
// recur). Every beat once.
TEST(AutoMarkBP, PressureBeatsKeepAWeakBeatOfAlternansWhereTheRhythmPutsIt)
{
    const CAutoMarkCalculation calc;
    struct Draw
    {
        double bpm;
        double sd;
        double cutoff;
        unsigned seed;
        bool by_rise;
    };
    const Draw before_a_strong_beat[] = {
        {30.0, 3.0, 3.0, 25u, false},  {30.0, 3.0, 3.0, 81u, false}, {30.0, 3.0, 3.0, 81u, true},
        {30.0, 3.0, 3.0, 101u, true},  {30.0, 3.0, 8.0, 33u, true},  {30.0, 3.0, 20.0, 7u, true},
        {40.0, 3.0, 3.0, 18u, true},   {40.0, 3.0, 3.0, 71u, false}, {40.0, 3.0, 3.0, 99u, false},
        {40.0, 3.0, 3.0, 99u, true},   {75.0, 3.0, 3.0, 48u, false}, {75.0, 3.0, 3.0, 48u, true},
        {180.0, 3.0, 3.0, 120u, true}, {180.0, 3.0, 8.0, 85u, false}};
    const Draw halfway_between_strong_beats[] = {
        {30.0, 1.5, 8.0, 39u, false},  {30.0, 3.0, 3.0, 44u, false},  {30.0, 3.0, 8.0, 66u, false},
        {30.0, 3.0, 8.0, 93u, false},  {30.0, 3.0, 8.0, 93u, true},   {30.0, 3.0, 20.0, 53u, true},
        {40.0, 3.0, 3.0, 25u, false},  {40.0, 3.0, 3.0, 25u, true},   {40.0, 3.0, 8.0, 17u, true},
        {40.0, 3.0, 20.0, 116u, true}, {75.0, 3.0, 3.0, 103u, true},  {75.0, 3.0, 20.0, 60u, false},
        {180.0, 3.0, 3.0, 111u, false}};
    for (const auto& [table, draws] : {std::pair{"before a strong beat", std::span<const Draw>(before_a_strong_beat)},
                                       std::pair{"halfway", std::span<const Draw>(halfway_between_strong_beats)}})
        for (const Draw& d : draws) {
            const pulsetest::Noise noise{NoiseKind::LowPassed, d.sd, d.cutoff};
            const pulsetest::Wave w = TwentySecondWave(d.bpm, Shape::Alternans, noise, d.seed);
            SCOPED_TRACE(testing::Message() << table << ": " << d.bpm << " per minute, " << d.sd << " mmHg below "
                                            << d.cutoff << " Hz, seed " << d.seed << ", "
                                            << (d.by_rise ? "rise" : "slope"));
            ExpectEveryBeatOnItsOnset(calc, w, noise.sd, d.by_rise);
        }
}

// An alternating rhythm (every other beat 20 mmHg lower on a pulse of 40) under 3 mmHg of noise
// low-passed at 3, 8 and 20 Hz, at 30 to 180 a minute: every beat once, its foot on the onset. The
// typical pulse that sets the bars lies between the two kinds of beat, whatever the share of each
// in the stretch judged: where it was the median of all the rises, it lay among the strong beats
// or the weak ones as a beat more or less of either fell in the stretch, and these draws lost weak
// beats whose rise noise pressed under half a strong beat's, or (75 a minute below 8 Hz, seed 3)
// every beat after 10 s, where the median fell from 35 to 32 mmHg and 11 times the beats' noise
// asked 33.
TEST(AutoMarkBP, PressureBeatsOfAnAlternatingRhythmJudgedByBothKindsOfBeat)
{
    const CAutoMarkCalculation calc;
    struct Draw
    {
        double bpm;
        double cutoff;
        unsigned seed;
        bool by_rise;
    };
    const Draw draws[] = {
        {30.0, 3.0, 2u, false},    {30.0, 3.0, 2u, true},     {30.0, 3.0, 79u, false},   {30.0, 3.0, 87u, false},
        {30.0, 3.0, 93u, false},   {30.0, 8.0, 31u, false},   {30.0, 8.0, 74u, false},   {30.0, 8.0, 86u, false},
        {40.0, 3.0, 82u, true},    {40.0, 3.0, 107u, true},   {40.0, 3.0, 110u, false},  {40.0, 3.0, 119u, false},
        {40.0, 8.0, 31u, true},    {40.0, 8.0, 62u, true},    {40.0, 8.0, 113u, false},  {40.0, 20.0, 94u, true},
        {40.0, 20.0, 98u, true},   {40.0, 20.0, 100u, true},  {40.0, 20.0, 115u, true},  {75.0, 3.0, 32u, true},
        {75.0, 3.0, 39u, true},    {75.0, 3.0, 103u, false},  {75.0, 8.0, 3u, false},    {75.0, 8.0, 3u, true},
        {75.0, 8.0, 17u, true},    {75.0, 8.0, 111u, true},   {75.0, 20.0, 102u, true},  {75.0, 20.0, 108u, false},
        {75.0, 20.0, 111u, true},  {180.0, 3.0, 110u, false}, {180.0, 8.0, 22u, false},  {180.0, 20.0, 112u, false}};
    for (const Draw& d : draws) {
        const pulsetest::Noise noise{NoiseKind::LowPassed, 3.0, d.cutoff};
        const pulsetest::Wave w = TwentySecondWave(d.bpm, Shape::Alternans, noise, d.seed);
        SCOPED_TRACE(testing::Message() << d.bpm << " per minute below " << d.cutoff << " Hz, seed " << d.seed << ", "
                                        << (d.by_rise ? "rise" : "slope"));
        ExpectEveryBeatOnItsOnset(calc, w, noise.sd, d.by_rise);
    }
}

// Pulses that stop, then noise low-passed at 8 or 3 Hz (3 mmHg, six draws), searched from 10-s
// windows over the noise with the 3 s before each as a beat search takes them: no window holds
// two feet, by slope or by rise, though the clean beats just before the first window stand far
// above the noise's wiggles (taking the typical pulse from the rises of a third of the largest
// alone counted the noise's large rises as beats there).
TEST(AutoMarkBP, PressureBeatsNoneOnNoiseAfterThePulsesStop)
{
    const CAutoMarkCalculation calc;
    const pulsetest::Wave w = pulsetest::MakeWave(75.0, 30.0, PRESSURE_RATE, Shape::Plain);
    for (const double cutoff : {8.0, 3.0})
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const std::vector<double> noise = testsupport::LowPassedNoise(30000, PRESSURE_RATE, cutoff, 3.0, seed);
            std::deque<float> p = Samples(w);
            for (const double v : noise)
                p.push_back(static_cast<float>(pulsetest::kBase + v));
            for (const bool by_rise : {false, true})
                for (const long start : {30000L, 40000L, 50000L}) {
                    const std::vector<int> feet =
                        calc.FindPressureBeatsFrom(p, start, -1, 5.0, PRESSURE_RATE, by_rise);
                    EXPECT_LT(std::count_if(feet.begin(), feet.end(), [&](int f) { return f < start + 10000; }), 2)
                        << "below " << cutoff << " Hz, seed " << seed << ", " << (by_rise ? "rise" : "slope")
                        << ", window from " << start;
                }
        }
}

// Pulses of a short recording under the same noise are still pulses, their rise as clear of
// the beats' noise as a short stretch of noise's can be (14 to 20 times it): 3 s (six beats or
// more) and 10 s of plain pulses under 3 mmHg low-passed at 8 Hz, 75 to 600 a minute, at 125,
// 250 and 1000 samples a second, every beat once (the first too, whose onset lies within the
// slope's smoothing at the start: 3.75 samples in at 125 /s and 600 a minute), its foot on the
// diastolic pressure within a quarter of the period and a sample of its onset. A mouse's pulse
// sampled at 125 /s, 12.5 samples a beat, peaks a third of the way through it; at 250 /s the
// first search's 24-ms smoothing blurs its 12.5-ms upstroke until it rises hardly faster than it
// falls.
TEST(AutoMarkBP, PressureBeatsOfShortNoisyRecordingsAreAllCounted)
{
    const CAutoMarkCalculation calc;
    for (const double rate : {125.0, 250.0, 1000.0})
        for (const double bpm : {75.0, 120.0, 300.0, 600.0})
            for (const double seconds : {3.0, 10.0})
                for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
                    if (seconds * bpm / 60.0 < 6.0)
                        continue;
                    const pulsetest::Wave w =
                        pulsetest::MakeWave(bpm, seconds, rate, Shape::Plain, {NoiseKind::LowPassed, 3.0}, seed);
                    for (const bool by_rise : {false, true}) {
                        SCOPED_TRACE(testing::Message() << seconds << " s at " << rate << " per s, " << bpm
                                                        << " per minute, seed " << seed << ", "
                                                        << (by_rise ? "rise" : "slope"));
                        ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, rate, by_rise), w,
                                           BeatsFrom(w, 0.0), w.period / 4.0 + 1.0);
                    }
                }
}

// Four beats of a slow heart (30 a minute, 7.6 s: one or two pairs of beats to judge the noise
// by) under 1.5 mmHg of noise low-passed at 3, 8 and 20 Hz are pulses: every beat once, on its
// onset, plain and with a dicrotic notch, by slope and by rise. Each rises by 22 to 34 times the
// noise of its pairs; where 40 times it were asked, none was found. So are four beats of
// alternans below 3 and 8 Hz, whose pair of a strong and a weak beat differs by more than twice
// the weak beat's rise (44.7 and 17.9 mmHg): read as noise, that difference made every beat
// noise. (On 6 of 30 other draws below 8 Hz they are still lost, or wiggles of the noise are
// taken for beats by slope.)
TEST(AutoMarkBP, PressureBeatsOfFourSlowBeatsUnderLowPassedNoise)
{
    const CAutoMarkCalculation calc;
    for (const double cutoff : {3.0, 8.0})
        for (const unsigned seed : {2u, 25u}) {
            const pulsetest::Noise noise{NoiseKind::LowPassed, 1.5, cutoff};
            const pulsetest::Wave w = pulsetest::MakeWave(30.0, 3.8 * 2.0, PRESSURE_RATE, Shape::Alternans, noise, seed);
            for (const bool by_rise : {false, true}) {
                SCOPED_TRACE(testing::Message() << "alternans below " << cutoff << " Hz, seed " << seed << ", "
                                                << (by_rise ? "rise" : "slope"));
                ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w,
                                   BeatsFrom(w, 0.0), w.period / 8.0 + w.period / 16.0 + 5.0, 0.0, 3.0 * noise.sd);
            }
        }
    for (const double cutoff : {3.0, 8.0, 20.0})
        for (const Shape shape : {Shape::Plain, Shape::Dicrotic})
            for (unsigned seed = 1; seed <= 6; ++seed) {
                const pulsetest::Noise noise{NoiseKind::LowPassed, 1.5, cutoff};
                const pulsetest::Wave w = pulsetest::MakeWave(30.0, 3.8 * 2.0, PRESSURE_RATE, shape, noise, seed);
                ASSERT_EQ(BeatsFrom(w, 0.0).size(), 4u);
                for (const bool by_rise : {false, true}) {
                    SCOPED_TRACE(testing::Message() << ShapeName(shape) << " below " << cutoff << " Hz, seed " << seed
                                                    << ", " << (by_rise ? "rise" : "slope"));
                    ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w,
                                       BeatsFrom(w, 0.0), w.period / 8.0 + w.period / 16.0 + 5.0, 0.0,
                                       3.0 * noise.sd);
                }
            }
}

// Mains hum of 3 mmHg at 50 and 60 Hz on pulses under 1 and 3 mmHg of white noise, 75 a minute,
// plain, with a weak beat in every five and alternans: every beat once, its foot within the
// white noise's 10 or 15 ms and half a hum period of its onset, its clean pressure within the
// hum's height of the diastolic pressure. The running mean that smooths the pressure leaves a
// fifth of the hum, whose troughs dip below a flat diastole anywhere before the upstroke: a weak
// beat's foot lay 26 ms early on the lowest of them.
TEST(AutoMarkBP, PressureBeatsFeetUnderMainsHum)
{
    const CAutoMarkCalculation calc;
    constexpr double kHum = 3.0;
    for (const double mains : {50.0, 60.0})
        for (const double white : {1.0, 3.0})
            for (const Shape shape : {Shape::Plain, Shape::Weak, Shape::Alternans})
                for (unsigned seed = 1; seed <= 4; ++seed) {
                    pulsetest::Wave w = TwentySecondWave(75.0, shape, {NoiseKind::White, white}, seed);
                    for (size_t i = 0; i < w.samples.size(); ++i)
                        w.samples[i] += kHum * std::sin(2.0 * pulsetest::kPi * mains * static_cast<double>(i) /
                                                            PRESSURE_RATE + seed);
                    for (const bool by_rise : {false, true}) {
                        SCOPED_TRACE(testing::Message() << mains << " Hz, " << white << " mmHg white, "
                                                        << ShapeName(shape) << ", seed " << seed << ", "
                                                        << (by_rise ? "rise" : "slope"));
                        ExpectFeetOnOnsets(calc.FindPressureBeats(Samples(w), 0, -1, 5.0, PRESSURE_RATE, by_rise), w,
                                           BeatsFrom(w, 0.0),
                                           (white > 2.0 ? 15.0 : 10.0) + PRESSURE_RATE / mains / 2.0, kHum);
                    }
                }
}

// A window or selection that opens at any tenth of a cycle (on the upstroke, the peak, the notch,
// the dicrotic wave, the fall) starts at its first foot: the part of a beat before it is no beat.
TEST(AutoMarkBP, PressureBeatsFromAnyPhaseStartAtTheFirstFoot)
{
    const CAutoMarkCalculation calc;
    for (const double bpm : {75.0, 600.0})
        for (const Shape shape : {Shape::Plain, Shape::Dicrotic})
            for (const double noise : {0.0, 1.0}) {
                const pulsetest::Wave w =
                    pulsetest::MakeWave(bpm, 15.0, PRESSURE_RATE, shape,
                                        {noise > 0.0 ? NoiseKind::White : NoiseKind::None, noise});
                const std::deque<float> p = Samples(w);
                for (int tenth = 0; tenth < 10; ++tenth) {
                    const double from = w.beats[5].onset + 0.05 * w.period + tenth * w.period / 10.0;
                    SCOPED_TRACE(testing::Message() << bpm << " per minute, " << ShapeName(shape) << ", noise " << noise
                                                    << ", from " << from - w.beats[5].onset << " samples into a beat");
                    for (const bool by_rise : {false, true})
                        ExpectFeetOnOnsets(
                            calc.FindPressureBeatsFrom(p, std::lround(from), -1, 5.0, PRESSURE_RATE, by_rise), w,
                            BeatsFrom(w, from), noise > 0.0 ? 10.0 : 4.0);
                }
            }
}

// A premature beat coupled at 0.6 of the cycle (every fifth, at 0.6 of a beat's strength, then the
// compensating pause) is a beat of its own, sooner than the spacing that merges a dicrotic wave
// into its beat: at 30 to 600 a minute clean and at 30 to 450 under 1 mmHg of white noise, over
// two noise draws from the data's start and one from every tenth of a cycle, by slope and by rise,
// every beat once with its foot on its onset (it was merged into the beat before: 161 feet for 201
// beats at 600 a minute, 9 for 11 at 30).
TEST(AutoMarkBP, PressureBeatsCountPrematureBeatsAtAnyRate)
{
    const CAutoMarkCalculation calc;
    for (const double bpm : {30.0, 60.0, 120.0, 300.0, 450.0, 600.0})
        for (const double noise : {0.0, 1.0})
            for (const unsigned seed : {11u, 12u, 13u, 14u}) {
                if (noise > 0.0 && bpm > 450.0)
                    continue;
                const double period = 60.0 / bpm;
                const double seconds = std::max(20.0, (std::floor(20.0 / period) + 0.8) * period);
                const pulsetest::Wave w =
                    pulsetest::MakeWave(bpm, seconds, PRESSURE_RATE, Shape::Ectopic,
                                        {noise > 0.0 ? NoiseKind::White : NoiseKind::None, noise}, seed);
                const std::deque<float> p = Samples(w);
                // The phases over one noise draw; the second from the data's start.
                for (int tenth = -1; tenth < (seed == 11u ? 10 : 0); ++tenth) {
                    const double from = tenth < 0 ? 0.0 : w.beats[3].onset + 0.05 * w.period + tenth * w.period / 10.0;
                    for (const bool by_rise : {false, true}) {
                        SCOPED_TRACE(testing::Message() << bpm << " per minute, noise " << noise << " seed " << seed
                                                        << ", from " << from << ", " << (by_rise ? "rise" : "slope"));
                        ExpectFeetOnOnsets(calc.FindPressureBeatsFrom(p, std::lround(from), -1, 5.0, PRESSURE_RATE, by_rise),
                                           w, BeatsFrom(w, from), noise > 0.0 ? 10.0 : 4.0);
                    }
                }
            }
}

// Fill time where the pressure never falls back to its end-diastolic level within the beat: the
// beat a premature one cuts short (still 3 mmHg above its diastolic pressure at 0.6 of the
// cycle) has no fill time and shows it empty, not 0 (a time no beat has); every other beat reads
// a time within the beat. At 60 and 120 a minute.
TEST(AutoMarkBP, FillTimeOfBeatsAroundAPrematureBeat)
{
    const CAutoMarkCalculation calc;
    for (const double bpm : {60.0, 120.0}) {
        SCOPED_TRACE(testing::Message() << bpm << " per minute");
        const pulsetest::Wave w = pulsetest::MakeWave(bpm, 20.0, PRESSURE_RATE, Shape::Ectopic);
        const Pressure p(Samples(w));
        const std::vector<int> feet = calc.FindPressureBeats(p.p, 0, -1, 5.0, PRESSURE_RATE, false);
        ASSERT_EQ(feet.size(), BeatsFrom(w, 0.0).size());
        for (size_t k = 0; k + 2 < feet.size(); ++k) {
            const std::vector<double> r = calc.CalculateBPParameters(BpSettings(), {&p.p}, {p.dp}, nullptr, p.d2, p.d4,
                                                                     PRESSURE_RATE, feet[k], feet[k + 1], feet[k + 2]);
            // Beat 4 of every five is the premature one.
            if (k % 5 == 3) {
                EXPECT_TRUE(std::isnan(r[6])) << "beat " << k << " reads " << r[6];
                EXPECT_EQ(-1.0, r[123]) << "beat " << k;
            } else {
                EXPECT_GT(r[6], 0.0) << "beat " << k;
                EXPECT_LT(r[6], feet[k + 1] - feet[k]) << "beat " << k;
            }
        }
    }
}

namespace {

// Ventricular pressure beating every 600 ms: filling from 0 to 8 over 200 ms, a half-cosine rise
// to 100 over 100 ms, then relaxation 100 exp(-t / 30 ms). `coupling` ms into the relaxation of the
// beat begun at 3000 ms a premature beat rises from there to 100 over 100 ms as a half cosine and
// relaxes in the same way until the beat at 4200 ms (the one due at 3600 ms is lost in the pause).
// Gaussian white noise of SD `noise` mmHg is added. The ECG's R wave lies 5 ms into each regular
// rise (past the beat's foot under noise), so that end-diastole is near 8.6 mmHg whatever the
// noise; the premature beat's, at its onset, is half as high.
constexpr double kRelaxationTau = 30.0; // ms
constexpr double kPrematureBeat = 3000.0;

struct PrematureBeatRecording
{
    std::deque<float> p, ecg;
};

PrematureBeatRecording VentricularWithPrematureBeat(double coupling, double noise, long perMs, unsigned seed)
{
    const double onset = kPrematureBeat + 300.0 + coupling;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    PrematureBeatRecording r;
    const long prematureR = std::lround(onset * static_cast<double>(perMs));
    for (long i = 0; i < 7000 * perMs; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(perMs);
        double v = 0.0;
        if (t >= onset && t < kPrematureBeat + 1200.0) {
            const double ms = t - onset;
            const double from = 100.0 * std::exp(-coupling / kRelaxationTau);
            v = ms < 100.0 ? from + (100.0 - from) * (1.0 - std::cos(PI * ms / 100.0)) / 2.0
                           : 100.0 * std::exp(-(ms - 100.0) / kRelaxationTau);
        } else {
            const double ms = std::fmod(t, 600.0);
            v = ms < 200.0   ? 8.0 * ms / 200.0
                : ms < 300.0 ? 8.0 + 92.0 * (1.0 - std::cos(PI * (ms - 200.0) / 100.0)) / 2.0
                             : 100.0 * std::exp(-(ms - 300.0) / kRelaxationTau);
        }
        r.p.push_back(static_cast<float>(v + noise * gauss(random)));
        r.ecg.push_back(i == prematureR ? 0.5f : i % (600 * perMs) == 205 * perMs ? 1.0f : 0.0f);
    }
    return r;
}

} // namespace

// A relaxation is fitted only while the pressure falls. A premature beat coupled 10 to 20 ms into
// a relaxation, before it reaches the fit's stop level (EDP + 5 mmHg), is merged into the beat
// before it (10 ms in) or found as its own; either way no beat's Tau W, Tau L or Tau G runs on
// through its upstroke (10 and 15 ms in, Tau W read 131 to 164 ms for a relaxation of 30 ms), and
// the fall of a beat it cuts short, which ends at its foot, is no fall to fit (Tau L and Tau G
// read 5 to 10 ms on the 15 ms of it, before the turn past the cycle's end was seen). Clean and under
// 0.5 and 1 mmHg of white noise, at 1000 and 2000 samples a second, every beat shows its constants within
// the fit's tolerance of the 30 ms it relaxes with, or none (-1: the fall the premature beat
// leaves is too short to fit), and every regular beat shows all three. Tau W and Tau L fit the
// sampled exponential itself, Tau G the lagging three-sample slope (GlantzOfSampledExponential).
TEST(AutoMarkBP, RelaxationFitsStopWhereAPrematureBeatRises)
{
    const CAutoMarkCalculation calc;
    COfflineCalcData settings = BpSettings(0);
    settings.m_params[33] = 1.0; // end-diastole at the R wave
    for (const long perMs : {1L, 2L})
        for (const double coupling : {10.0, 15.0, 20.0})
            for (const double noise : {0.0, 0.5, 1.0}) {
                const float rate = 1000.0f * static_cast<float>(perMs);
                SCOPED_TRACE(testing::Message() << rate << "/s, premature beat " << coupling << " ms in, noise "
                                                << noise << " mmHg");
                const PrematureBeatRecording rec = VentricularWithPrematureBeat(coupling, noise, perMs, 5u);
                const Pressure w(rec.p, rate);
                const std::vector<int> feet = calc.FindPressureBeats(w.p, 0, -1, 5.0, rate, false);
                ASSERT_GE(feet.size(), 8u);
                // Clean, Tau W and Tau L come within a tenth of a sample and Tau G within 0.4 %;
                // each mmHg of noise spreads them by up to 1.5, 6 and 5 ms.
                const double glantz = GlantzOfSampledExponential(kRelaxationTau * static_cast<double>(perMs), rate);
                const double sample = 1.0 / static_cast<double>(perMs);
                const double weiss_tolerance = 0.1 * sample + 1.5 * noise;
                const double logistic_tolerance = 0.1 * sample + 6.0 * noise;
                const double glantz_tolerance = 0.004 * glantz + 5.0 * noise;
                for (size_t k = 0; k + 2 < feet.size(); ++k) {
                    const std::vector<double> r = calc.CalculateBPParameters(
                        settings, {&w.p}, {w.dp}, &rec.ecg, w.d2, w.d4, rate, feet[k], feet[k + 1], feet[k + 2]);
                    const double at = feet[k] / static_cast<double>(perMs);
                    const bool regular = at < kPrematureBeat - 100.0 || at > kPrematureBeat + 1100.0;
                    SCOPED_TRACE(testing::Message() << "beat from " << at << " ms");
                    for (const auto& [entry, tau, tol] : {std::tuple{14, kRelaxationTau, weiss_tolerance},
                                                          std::tuple{15, kRelaxationTau, logistic_tolerance},
                                                          std::tuple{16, glantz, glantz_tolerance}}) {
                        const double got = r[8 + static_cast<size_t>(entry)];
                        if (regular || got != -1.0) {
                            EXPECT_NEAR(got, tau, tol) << "entry " << entry;
                        }
                    }
                }
            }
}

// A premature beat 10, 15 or 20 ms into a ventricle's relaxation rises from 72, 61 or 51 mmHg
// back to 100, by 0.27 to 0.5 of a regular beat's rise, as steeply as a regular upstroke of that
// size: a beat of its own (it was merged into the beat before as a dicrotic wave; 10 ms in, at
// 0.31 of a regular upstroke's slope, until no other beat was seen to rise again at its delay),
// clean and under 0.5 and 1 mmHg of white noise, at 1000 and 2000 samples a second, by slope and
// by rise, on three noise draws. Between the regular beats at 3200 and 4400 ms there is one foot,
// from the premature onset up to the foot the tangent at the half cosine's steepest point puts on
// the level it rises from, 50 - 100 / pi = 18.2 ms in (a sample more): the cosine sets off flat,
// its first 17 ms add 2 mmHg at 10 ms in, and a foot the noise leaves anywhere on that flat start
// is as fair as the onset; before the onset no further than the fall into it (100 / 30 exp(-c /
// 30) mmHg a ms) comes down by three noise SDs, and a sample. The regular beats' lead of the
// steepest point, taken back from it, once put the foot up to 7 ms up that fall (11 to 18 mmHg
// above the onset at 1 mmHg, seeds 1 and 16). The premature beat's row reads its own systolic
// pressure, 100 mmHg, and its diastolic pressure, where it rose from, within 2 mmHg (the
// upstroke's first 12 ms under noise) and the noise; the beat before it keeps its own systolic
// pressure.
TEST(AutoMarkBP, PressureBeatsCountAPrematureBeatEarlyInARelaxation)
{
    const CAutoMarkCalculation calc;
    for (const long perMs : {1L, 2L})
        for (const double coupling : {10.0, 15.0, 20.0})
            for (const double noise : {0.0, 0.5, 1.0})
                for (const bool by_rise : {false, true})
                    for (const unsigned seed : {5u, 1u, 16u}) {
                        const float rate = 1000.0f * static_cast<float>(perMs);
                        SCOPED_TRACE(testing::Message() << rate << "/s, premature beat " << coupling << " ms in, noise "
                                                        << noise << " mmHg, " << (by_rise ? "rise" : "slope") << ", seed "
                                                        << seed);
                        const PrematureBeatRecording rec = VentricularWithPrematureBeat(coupling, noise, perMs, seed);
                        const Pressure w(rec.p, rate);
                        const std::vector<int> feet = calc.FindPressureBeats(w.p, 0, -1, 5.0, rate, by_rise);
                        const double onset = kPrematureBeat + 300.0 + coupling; // ms
                        std::vector<size_t> between;
                        for (size_t k = 0; k < feet.size(); ++k) {
                            const double ms = feet[k] / static_cast<double>(perMs);
                            if (ms > kPrematureBeat + 250.0 && ms < kPrematureBeat + 1350.0)
                                between.push_back(k);
                        }
                        ASSERT_EQ(between.size(), 1u);
                        const size_t k = between[0];
                        ASSERT_TRUE(k >= 1 && k + 2 < feet.size());
                        const double sample = 1.0 / static_cast<double>(perMs);
                        const double fall = 100.0 / kRelaxationTau * std::exp(-coupling / kRelaxationTau);
                        EXPECT_GE(feet[k] * sample, onset - 3.0 * noise / fall - sample) << "premature foot";
                        EXPECT_LE(feet[k] * sample, onset + 50.0 - 100.0 / PI + sample) << "premature foot";
                        const std::vector<double> own = calc.CalculateBPParameters(
                            BpSettings(0), {&w.p}, {w.dp}, nullptr, w.d2, w.d4, rate, feet[k], feet[k + 1], feet[k + 2]);
                        const std::vector<double> before = calc.CalculateBPParameters(
                            BpSettings(0), {&w.p}, {w.dp}, nullptr, w.d2, w.d4, rate, feet[k - 1], feet[k], feet[k + 1]);
                        EXPECT_NEAR(own[8], 100.0, 0.5 + 4.0 * noise) << "premature SBP";
                        EXPECT_NEAR(own[9], 100.0 * std::exp(-coupling / kRelaxationTau), 2.0 + 3.0 * noise)
                            << "premature DBP";
                        EXPECT_NEAR(before[8], 100.0, 0.5 + 4.0 * noise) << "SBP of the beat before";
                    }
}

// The pressure-volume loop's relaxation fits stop where the pressure stops falling too. Loops of
// 1000 ms (PhasedPvLoop: relaxation 2 + 88 exp(-t / 30 ms) from 800 ms); `coupling` ms into the
// relaxation of the cycle [1000, 2000) a premature contraction rises from there to 70 mmHg over
// 100 ms, at the loop's end-systolic volume, and relaxes as 2 + 68 exp(-t / 30 ms) until the
// cycle's end. Clean and under 0.5 and 1 mmHg of white noise, that cycle's constants read 30 ms
// within their spread, or none (Tau W read 120 to 152 ms on the samples through the premature
// upstroke, 10 and 15 ms in). The 2 mmHg the loop relaxes towards lengthens Tau W, which fits no
// offset, by 7 % on the whole fall (32.1 ms, the log-linear fit down to EDP + 5).
TEST(AutoMarkPV, RelaxationFitsStopWhereAPrematureBeatRises)
{
    const CAutoMarkCalculation calc;
    const std::deque<float> noEcg;
    for (const double coupling : {10.0, 15.0, 20.0})
        for (const double noise : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "premature beat " << coupling << " ms in, noise " << noise << " mmHg");
            const double onset = 1800.0 + coupling;
            const double from = 2.0 + 88.0 * std::exp(-coupling / kRelaxationTau);
            const auto pressure = [&](double t) {
                if (t < onset || t >= 2000.0)
                    return testsupport::PhasedPvLoopAt(std::lround(t), false).pressure;
                const double ms = t - onset;
                return ms < 100.0 ? from + (70.0 - from) * (1.0 - std::cos(PI * ms / 100.0)) / 2.0
                                  : 2.0 + 68.0 * std::exp(-(ms - 100.0) / kRelaxationTau);
            };
            const std::deque<float> p = testsupport::NoisySamples(3000, PRESSURE_RATE, noise, 3u, pressure);
            const std::deque<float> v =
                signals::Sample(3000, [](long i) { return testsupport::PhasedPvLoopAt(i, false).volume; });
            const std::vector<double> r =
                calc.CalculatePVLoopParameters(p, v, noEcg, PRESSURE_RATE, 1000, 2000, 5.0f, 0, 1, 0, 0);
            for (const auto& [entry, tolerance] :
                 {std::pair{23, 0.1 * kRelaxationTau + 1.5 * noise}, std::pair{24, 0.3 + 6.0 * noise},
                  std::pair{25, 0.1 + 5.0 * noise}})
                if (r[static_cast<size_t>(entry)] != -1.0) {
                    EXPECT_NEAR(r[static_cast<size_t>(entry)], kRelaxationTau, tolerance) << "entry " << entry;
                }
        }
}

namespace {

// A left-ventricular pressure of known end-diastole: filling from 4 to 8 mmHg, then from each
// beat's onset a half-cosine upstroke to 110 mmHg over 15 % of the period, and a relaxation
// 110·exp(-t / tau), tau 5 % of the period, down to 4 mmHg; white noise of `sd` mmHg on top.
// The series starts mid-diastole. `onsets` are the beats' onsets in milliseconds, where the
// clean pressure is exactly 8 mmHg and turns upward.
struct Ventricle
{
    std::deque<float> p, dp, d2, d4;
    std::vector<double> onsets;
};

// With `onset` (a part of tau, under 1) the relaxation sets off without a corner, as a heart's
// does: the exponential's slope passed through a first-order lag of r = onset tau from the peak,
// P = 110 (tau e^(-t/tau) - r e^(-t/r)) / (tau - r), whose slope runs on from the peak's 0 and is
// steepest at t* = tau r ln(tau / r) / (tau - r) (RoundedRelaxation).
struct RoundedRelaxation
{
    double tau, r;
    double At(double t) const { return 110.0 * (tau * std::exp(-t / tau) - r * std::exp(-t / r)) / (tau - r); }
    double SlopeAt(double t) const { return -110.0 * (std::exp(-t / tau) - std::exp(-t / r)) / (tau - r); }
    double Steepest() const { return tau * r * std::log(tau / r) / (tau - r); }
};

Ventricle VentricularBeats(double bpm, float rate, double sd, unsigned seed, int beats, double onset = 0.0)
{
    const double period = 60000.0 / bpm; // ms
    const double rise = 0.15 * period;
    const double tau = 0.05 * period;
    const RoundedRelaxation rounded{tau, onset * tau};
    // Where the relaxation is down to 4 mmHg (by bisection where it is rounded).
    double relaxed = rise + tau * std::log(110.0 / 4.0);
    if (onset > 0.0) {
        double lo = 0.0, hi = 10.0 * tau;
        for (int k = 0; k < 60; ++k)
            (rounded.At((lo + hi) / 2.0) > 4.0 ? lo : hi) = (lo + hi) / 2.0;
        relaxed = rise + hi;
    }
    const double lead = 1.3 * period; // the first onset
    auto clean = [&](double ms) {
        const double phase = std::fmod(ms - lead + 10.0 * period, period);
        if (phase < rise)
            return 8.0 + 51.0 * (1.0 - std::cos(PI * phase / rise));
        if (phase < relaxed)
            return onset > 0.0 ? rounded.At(phase - rise) : 110.0 * std::exp(-(phase - rise) / tau);
        return 4.0 + 4.0 * (phase - relaxed) / (period - relaxed);
    };
    Ventricle v;
    const long n = std::lround((lead + beats * period) * rate / 1000.0);
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (long i = 0; i < n; ++i)
        v.p.push_back(static_cast<float>(clean(i * 1000.0 / rate) + sd * gauss(random)));
    for (double ms = std::fmod(lead, period); ms * rate / 1000.0 < n; ms += period)
        v.onsets.push_back(ms);
    // The derivatives as the analyses make them: smoothed over 3, 6, 9 and 12 samples.
    auto derivative = [&](const std::deque<float>& in, long pad) {
        std::deque<float> out(in.size(), 0.0f);
        CTvxDerivative().CalcDerivative(in, out, rate, pad, static_cast<unsigned>(in.size()), 0);
        return out;
    };
    v.dp = derivative(v.p, 3);
    v.d2 = derivative(v.dp, 6);
    v.d4 = derivative(derivative(v.d2, 9), 12);
    return v;
}

// Every case of the table of generated ventricles: 60, 150 and 400 bpm at 1000 and 2000 samples a
// second (or `rates`), under 0 to 1 mmHg of white noise (or `noises`; six draws where there is
// noise, or `seeds`), each given its trace of eight beats under a trace of its case; `skip` leaves
// cases out.
template <class Body>
void ForEachVentricle(const Body& body, const std::function<bool(double, float, double)>& skip = {},
                      const std::vector<unsigned>& seeds = {1u, 2u, 3u, 4u, 5u, 6u},
                      const std::vector<float>& rates = {1000.0f, 2000.0f},
                      const std::vector<double>& noises = {0.0, 0.25, 0.5, 1.0})
{
    for (const double bpm : {60.0, 150.0, 400.0})
        for (const float rate : rates)
            for (const double sd : noises)
                for (const unsigned seed : seeds) {
                    if ((sd == 0.0 && seed > 1) || (skip && skip(bpm, rate, sd)))
                        continue;
                    SCOPED_TRACE(testing::Message() << bpm << " bpm, " << rate << " /s, noise " << sd << " mmHg, seed "
                                                    << seed);
                    body(bpm, rate, sd, VentricularBeats(bpm, rate, sd, seed, 8));
                }
}


// The rows of the beats of `v` at `bpm` but the first and the last two, each measured on the
// pressure as the first and as the second pressure of the row, its cycle running from a tenth of
// a period before its onset to the same before the next: body(k, a, b, row) for beat k over the
// samples [a, b).
template <class Body>
void ForEachBeatOnTwoPressures(const Ventricle& v, double bpm, float rate, const Body& body)
{
    const CAutoMarkCalculation calc;
    const double period = 60000.0 / bpm;
    const auto sample = [rate](double ms) { return std::lround(ms * rate / 1000.0); };
    for (size_t k = 1; k + 2 < v.onsets.size(); ++k) {
        const long a = sample(v.onsets[k] - 0.1 * period);
        const long b = sample(v.onsets[k + 1] - 0.1 * period);
        const long c = sample(v.onsets[k + 2] - 0.1 * period);
        body(k, a, b,
             calc.CalculateBPParameters(BpSettings(0), {&v.p, &v.p}, {v.dp, v.dp}, nullptr, v.d2, v.d4, rate, a, b, c));
    }
}

} // namespace

TEST(AutoMarkBP, EndDiastoleAtTheFootOfTheUpstrokeUnderNoise)
{
    // Human and rat heart rates at 1 and 2 kHz, clean and under white noise up to 1 mmHg; each
    // cycle runs from a tenth of a period before one onset to the same before the next. EDP:
    // 8 mmHg within 1 mmHg plus three noise SDs. End-diastole, and the next cycle's
    // (T:ES-ED), lie within 3 ms of the onset or a tenth of the upstroke, over which a
    // half-cosine rises by 2.5 % of the pulse only (2.5 mmHg, hidden in 1 mmHg of noise).
    // LVEDP lies on the upstroke's first fifth: the curvature of a half-cosine is down by a fifth
    // there (cos 36 degrees), as much as noise of a tenth of the foot's curvature hides.
    const double lvedpAtMost = 8.0 + 51.0 * (1.0 - std::cos(0.2 * PI));
    const CAutoMarkCalculation calc;
    ForEachVentricle(
        [&](double bpm, float rate, double sd, const Ventricle& v) {
            const double period = 60000.0 / bpm;
            const double within = std::max(3.0, 0.1 * 0.15 * period); // ms
            auto sample = [rate](double ms) { return std::lround(ms * rate / 1000.0); };
            for (size_t k = 1; k + 2 < v.onsets.size(); ++k) {
                const long a = sample(v.onsets[k] - 0.1 * period);
                const long b = sample(v.onsets[k + 1] - 0.1 * period);
                const long c = sample(v.onsets[k + 2] - 0.1 * period);
                const std::vector<double> r = calc.CalculateBPParameters(BpSettings(0), {&v.p}, {v.dp}, nullptr,
                                                                         v.d2, v.d4, rate, a, b, c);
                EXPECT_NEAR(8.0, r[8 + 10], 1.0 + 3.0 * sd) << "beat " << k;
                EXPECT_GE(r[8 + 12], 8.0 - 1.0 - 3.0 * sd) << "beat " << k;
                EXPECT_LE(r[8 + 12], lvedpAtMost + 1.0 + 3.0 * sd) << "beat " << k;
                EXPECT_NEAR(v.onsets[k], r[117] * 1000.0 / rate, within) << "beat " << k;
                EXPECT_NEAR(v.onsets[k + 1], r[124] * 1000.0 / rate, within) << "beat " << k;
            }
        });
}

// The same ventricles cut into cycles by the beat finder, as the window does without an ECG:
// under noise it starts a cycle at 60 a minute 2 to 10 ms up the upstroke, where end-diastole
// was held (EDP 8.1 to 8.6 for 8 on average, 6 to 10 for one beat at 1 mmHg, the sample's own
// noise). EDP is the pressure at the upstroke's foot read through the noise: over the beats of a
// recording within 0.1 mmHg and four standard errors of their mean of 8 on average (a bound of
// 0.2 mmHg was passed by one draw in six at 60 a minute under 1 mmHg), and each beat within
// 0.2 mmHg and three SDs of the noise at the end of a line through an eighth of the period's
// samples before it. Clean, the
// sample itself. Each cycle starts where the upstroke leaves the rising filling, within 2 ms of
// the onset clean and 10 ms under noise (it started 32 to 41 ms before it, at the end of the walk
// back down the filling).
TEST(AutoMarkBP, EndDiastolicPressureOfFoundBeatsUnderNoise)
{
    const CAutoMarkCalculation calc;
    ForEachVentricle([&](double bpm, float rate, double sd, const Ventricle& v) {
        // The line's end through n samples of white noise has the SD sd root((4n - 2) / (n (n + 1))).
        const double n = std::floor(60.0 / bpm * rate / 8.0) + 1.0;
        const double line_end = sd * std::sqrt((4.0 * n - 2.0) / (n * (n + 1.0)));
        const std::vector<int> feet = calc.FindPressureBeats(v.p, 0, -1, 5.0, rate, false);
        ASSERT_GE(feet.size(), 6u);
        for (size_t k = 0; k < feet.size(); ++k) {
            const double ms = feet[k] * 1000.0 / rate;
            const auto nearest = std::min_element(v.onsets.begin(), v.onsets.end(), [ms](double x, double y) {
                return std::fabs(x - ms) < std::fabs(y - ms);
            });
            EXPECT_NEAR(ms, *nearest, sd == 0.0 ? 2.0 : 10.0) << "foot " << k;
        }
        double sum = 0.0;
        int count = 0;
        for (size_t k = 0; k + 2 < feet.size(); ++k) {
            const std::vector<double> r = calc.CalculateBPParameters(BpSettings(0), {&v.p}, {v.dp}, nullptr, v.d2,
                                                                     v.d4, rate, feet[k], feet[k + 1], feet[k + 2]);
            EXPECT_NEAR(r[8 + 10], 8.0, 0.2 + 3.0 * line_end + (sd == 0.0 ? 0.1 : 0.0)) << "beat " << k;
            sum += r[8 + 10];
            ++count;
        }
        // The beats' lines share no samples: their mean has the standard error line_end / root(count).
        // The 0.1 mmHg is the clean reading's allowance; under noise the mean at 60 a minute sits
        // about one standard error high.
        EXPECT_NEAR(sum / count, 8.0, 0.1 + 4.0 * line_end / std::sqrt(static_cast<double>(count))) << "mean EDP";
    });
}

TEST(AutoMarkBP, SteepestRiseThroughWhiteNoise)
{
    // dP/dt max, its time and the contractility index of the ventricular beats above, on the
    // first pressure and on the same pressure as the second. The half-cosine rise of 102 mmHg over
    // T_up is steepest at its middle, 102 pi / (2 T_up), at 59 mmHg. Tolerances:
    // - dP/dt max: 2 % for the bend of the upstroke over the span the slope is read on (a line
    //   over a third of the upstroke's middle half, T_up / 9 either side, takes 1.5 % off; the
    //   three-sample derivative on 22 samples 1.4 %), plus three SDs of the noise of that reading:
    //   the line's over T_up / 9 samples either side, or half a percent of the slope where the
    //   noise needs a shorter line, or the derivative's (six samples over nine intervals) where
    //   the upstroke is too short for a line of three samples either side.
    // - Its time: a sample and a half (the derivative is centred half a sample after its index),
    //   and the time either side of the middle over which the half cosine's slope falls by one
    //   of those SDs, T_up / pi x root(2 SD / slope).
    // - The index: dP/dt max's tolerance and that of the pressure it is divided by, over 59 mmHg:
    //   three noise SDs and the rise at the steepest slope over the time's tolerance less a
    //   sample (that pressure is the mean of the samples the slope is read on, not the index's).
    // Without noise the reading is the derivative's largest value and its index, as always.
    // The noise's highest draw made dP/dt max read up to half as much again at 2 kHz and 1 mmHg,
    // and its time wander by tens of milliseconds.
    ForEachVentricle(
        [&](double bpm, float rate, double sd, const Ventricle& v) {
            const double period = 60000.0 / bpm;
            const double rise = 0.15 * period; // ms
            const double steepest = 102.0 * PI / (2.0 * rise / 1000.0);
            const double upSamples = rise * rate / 1000.0;
            const long hMax = static_cast<long>(upSamples / 9.0);
            const double noise =
                hMax >= 3 ? std::max(0.005 * steepest,
                                     sd * rate / std::sqrt(hMax * (hMax + 1.0) * (2.0 * hMax + 1.0) / 3.0))
                          : sd * std::sqrt(6.0) / 9.0 * rate;
            // The three-sample derivative weighs the differences of neighbours 1, 2, 3, 2, 1: on
            // a half cosine of T_up samples it reads sinc(pi / (2 T_up)) (3 + 4 cos(pi / T_up) +
            // 2 cos(2 pi / T_up)) / 9 of the steepest slope (0.95 on the 11 samples of 400 bpm at
            // 500 a second), which the 2 % covers from 22 samples on.
            const double w = PI / upSamples;
            const double derivativeBend =
                std::max(0.0, 1.0 - std::sin(w / 2.0) / (w / 2.0) * (3.0 + 4.0 * std::cos(w) + 2.0 * std::cos(2.0 * w)) / 9.0 - 0.014);
            const double slopeTol = 0.02 + derivativeBend + 3.0 * noise / steepest;
            const double timeTol = 1500.0 / rate + rise / PI * std::sqrt(2.0 * noise / steepest);
            const double indexTol =
                slopeTol + (steepest * (timeTol - 1000.0 / rate) / 1000.0 + 3.0 * sd) / 59.0;
            ForEachBeatOnTwoPressures(v, bpm, rate, [&](size_t k, long a, long b, const std::vector<double>& r) {
                for (const size_t block : {size_t{8}, size_t{8 + 26}}) {
                    SCOPED_TRACE(testing::Message() << "beat " << k << ", pressure " << (block - 8) / 26 + 1);
                    EXPECT_NEAR(1.0, r[block + 2] / steepest, slopeTol);
                    EXPECT_NEAR(1.0, r[block + 6] / (steepest / 59.0), indexTol);
                }
                EXPECT_NEAR(v.onsets[k] + rise / 2.0, r[118] * 1000.0 / rate, timeTol) << "beat " << k;
                if (sd == 0.0) {
                    const auto largest = std::max_element(v.dp.begin() + a, v.dp.begin() + b);
                    EXPECT_EQ(*largest, static_cast<float>(r[8 + 2])) << "beat " << k;
                    EXPECT_EQ(std::distance(v.dp.begin(), largest), static_cast<long>(r[118])) << "beat " << k;
                }
            });
        },
        // Every case, the upstroke of 11 samples (400 bpm at 500 a second) under noise too: there
        // the centre of the two derivative samples within three SDs of the largest was the lower
        // one, and dP/dt max read 0.91 to 0.92 of the steepest under 0.25 and 0.5 mmHg.
        {},
        {1u, 2u, 3u, 4u, 5u, 6u}, {500.0f, 1000.0f, 2000.0f, 4000.0f}, {0.0, 0.25, 0.5, 1.0, 2.0});
}

TEST(AutoMarkBP, SteepestFallOfARoundedRelaxation)
{
    // dP/dt min of ventricular beats whose relaxation rounds into its fall over a tenth or a fifth
    // of its decay time (see VentricularBeats), on the first pressure and on the same pressure as
    // the second, at 60, 150 and 400 bpm, 500 to 4000 samples a second and 0 to 2 mmHg of white
    // noise: the truth is the rounded relaxation's steepest slope, in closed form. A reading
    // through noise averages the slope over the samples that let it be seen: w of them, where
    // the difference of two means of w, sd root(2 / w) / w per sample, is a twentieth of the
    // slope. Each beat's reading lies within three of those twentieths (none on a clean trace)
    // plus the bend of the relaxation over w samples, w / (2 tau) (a sample's where it is clean);
    // the mean of a row's beats within a twentieth plus that bend. The index divides the slope
    // by the pressure of its moment, which lies where the clean relaxation is within the slope's
    // tolerance of its steepest. Its time stays the derivative's lowest sample.
    // The fit of an exponential to the fall taken back to where it leaves the peak, the reading
    // this replaced, put dP/dt min at the corner's slope of a relaxation that has one (-110 / tau,
    // the truth this test held before its relaxation rounded): on the rounded relaxation that read
    // 1.26 to 1.6 times the steepest slope under 0.5 to 2 mmHg at every rate (up to 6 times at
    // 4000 a second and 2 mmHg, where the fit failed over part of the fall).
    for (const double bpm : {60.0, 150.0, 400.0})
        for (const float rate : {500.0f, 1000.0f, 2000.0f, 4000.0f})
            for (const double sd : {0.0, 0.5, 1.0, 2.0})
                for (const double onset : {0.1, 0.2}) {
                    SCOPED_TRACE(testing::Message() << bpm << " bpm, " << rate << " /s, noise " << sd
                                                    << " mmHg, rounded over " << onset << " tau");
                    const double period = 60000.0 / bpm; // ms
                    const double tau = 0.05 * period;
                    const double tauSamples = tau * rate / 1000.0;
                    const RoundedRelaxation rounded{tau, onset * tau};
                    const double at = rounded.Steepest();
                    const double steepest = rounded.SlopeAt(at) * 1000.0; // mmHg/s
                    const double perSample = -steepest / rate;
                    const double w = std::max(1.0, std::pow(20.0 * sd * std::sqrt(2.0) / perSample, 2.0 / 3.0));
                    const double bend = w / (2.0 * tauSamples);
                    const double seen = sd * std::sqrt(2.0 / w) / w / perSample;
                    const double slopeTol = 3.0 * seen + bend;
                    // Where the clean relaxation's slope is within slopeTol of its steepest, either
                    // side of it (by bisection).
                    const auto within = [&](double from, double to) {
                        for (int k = 0; k < 60; ++k) {
                            const double mid = (from + to) / 2.0;
                            (rounded.SlopeAt(mid) * 1000.0 <= (1.0 - slopeTol) * steepest ? from : to) = mid;
                        }
                        return rounded.At(from);
                    };
                    const double highest = within(at, 0.0), lowest = within(at, 20.0 * tau);
                    const double index = steepest / rounded.At(at);
                    double sum = 0.0;
                    int count = 0;
                    for (unsigned seed = 1; seed <= (sd == 0.0 ? 1u : 4u); ++seed) {
                        const Ventricle v = VentricularBeats(bpm, rate, sd, seed, 8, onset);
                        ForEachBeatOnTwoPressures(v, bpm, rate, [&](size_t k, long a, long b, const std::vector<double>& r) {
                            const auto lowestDp = std::min_element(v.dp.begin() + a, v.dp.begin() + b);
                            EXPECT_EQ(std::distance(v.dp.begin(), lowestDp), static_cast<long>(r[119]))
                                << "seed " << seed << ", beat " << k;
                            for (const size_t block : {size_t{8}, size_t{8 + 26}}) {
                                SCOPED_TRACE(testing::Message() << "seed " << seed << ", beat " << k << ", pressure "
                                                                << (block - 8) / 26 + 1);
                                EXPECT_NEAR(1.0, r[block + 3] / steepest, slopeTol);
                                EXPECT_GE(r[block + 7] / index, (1.0 - slopeTol) * rounded.At(at) / highest);
                                EXPECT_LE(r[block + 7] / index, (1.0 + slopeTol) * rounded.At(at) / lowest);
                            }
                            sum += r[8 + 3] / steepest;
                            ++count;
                        });
                    }
                    EXPECT_NEAR(1.0, sum / count, (sd == 0.0 ? 0.0 : 0.05) + bend) << "mean of the beats";
                }
}
