// PV-loop detection over display points and the average loop with its export.
#include "analysis/CPVAverageLoop.h"
#include "analysis/CPVLoopDetection.h"
#include "analysis/CPVLoopRelations.h"
#include "model/COcclusionData.h"
#include "support/TestSupport.h"
#include "support/PhasedPvLoop.h"
#include "support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace {

constexpr int kPVBeat = 500;
constexpr float kPVRate = 1000.0f;

// Loops of `beat` points: P = 60 + 50 sin θ, V = 100 + 40 cos θ (pressure and volume shown over
// 0..200).
struct PVLoopSignals
{
    explicit PVLoopSignals(int beats, int beat = kPVBeat)
    {
        for (int i = 0; i < beats * beat; ++i) {
            const double t = 2.0 * M_PI * i / beat;
            pressure.push_back(static_cast<float>(60.0 + 50.0 * std::sin(t)));
            volume.push_back(static_cast<float>(100.0 + 40.0 * std::cos(t)));
        }
    }
    CPVLoopDetection Loaded(std::deque<float> ecg = {}) const
    {
        CPVLoopDetection d;
        d.Load(pressure, volume, std::move(ecg), 200.0, 0.0, 200.0, 0.0, kPVRate);
        return d;
    }
    std::deque<float> pressure;
    std::deque<float> volume;
};

// What the relations are given of the loops `d` found: each of `loops` included, the first
// selected, the graph's volume axis over 0..`volume_top`, its pressure axis over 0..`pressure_top`.
CPVLoopInput RelationsInput(const CPVLoopDetection& d, size_t loops, double volume_top, double pressure_top,
                            double rate)
{
    CPVLoopInput in;
    in.pressure = &d.PressureValues();
    in.volume = &d.VolumeValues();
    in.ecg = &d.EcgValues();
    in.starts = &d.CycleStarts();
    in.included.assign(loops, true);
    in.selected = 0;
    in.scale = {volume_top, 0.0, pressure_top, 0.0};
    in.rate = rate;
    return in;
}

} // namespace

TEST(PVLoopDetection, FindsOneBoundaryPerBeatStrictlyBetweenTheCursorsWithTheirValues)
{
    const PVLoopSignals loops(6);
    CPVLoopDetection d = loops.Loaded();
    ASSERT_EQ(d.Size(), 3000);
    ASSERT_EQ(d.RawPoints().size(), 9000u);
    EXPECT_FLOAT_EQ(d.RawPoints()[0], 0.5f + 0.3f / 2.0f);
    EXPECT_FLOAT_EQ(d.RawPoints()[3000], 0.7f / 2.0f);

    ASSERT_TRUE(d.Detect(2900.0, 100.0, CPVLoopSettings{}));
    EXPECT_EQ(d.SelectionStart(), 100);
    EXPECT_EQ(d.SelectionStop(), 2900);
    const std::vector<int> starts = d.CycleStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(d.NumCycles(), static_cast<int>(starts.size()) - 1);
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_GT(starts[i], 100);
        EXPECT_LT(starts[i], 2900);
        // The pressure minimum of each beat: θ = 3π/2.
        EXPECT_NEAR(starts[i] % kPVBeat, 375, 2) << starts[i];
    }
    for (const std::vector<double>& row : d.CycleValues()) {
        ASSERT_EQ(row.size(), 39u);
        EXPECT_NEAR(row[2], 120.0, 0.5);
        EXPECT_NEAR(row[5], 110.0, 0.01);
        EXPECT_NEAR(row[10], 60.0, 0.01);
    }

    // A minimum exactly at a cursor is no boundary.
    ASSERT_TRUE(d.Detect(starts.front(), starts.back(), CPVLoopSettings{}));
    EXPECT_GT(d.CycleStarts().front(), starts.front());
    EXPECT_LT(d.CycleStarts().back(), starts.back());

    // Both cursors negative: the whole buffer.
    ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
    EXPECT_EQ(d.SelectionStart(), 0);
    EXPECT_EQ(d.SelectionStop(), 3000);
    EXPECT_EQ(d.NumCycles(), 5);
}

TEST(PVLoopDetection, NoLoopBetweenTheCursorsKeepsThePreviousLoops)
{
    CPVLoopDetection d = PVLoopSignals(6).Loaded();
    ASSERT_TRUE(d.Detect(0.0, 3000.0, CPVLoopSettings{}));
    const std::vector<int> starts = d.CycleStarts();
    const auto values = d.CycleValues();
    EXPECT_FALSE(d.Detect(1000.0, 1100.0, CPVLoopSettings{}));
    EXPECT_EQ(d.SelectionStart(), 1000);
    EXPECT_EQ(d.CycleStarts(), starts);
    EXPECT_EQ(d.CycleValues(), values);

    CPVLoopDetection empty;
    EXPECT_FALSE(empty.Detect(-1.0, -1.0, CPVLoopSettings{}));
    EXPECT_EQ(empty.NumCycles(), 0);
}

TEST(PVLoopDetection, ExtremesSkipTheFirstTenPointsAndSensitivityDividesThem)
{
    PVLoopSignals loops(4);
    const CPVLoopDetection plain = loops.Loaded();
    // The largest slope of the sine: 50 · 2π / 0.5 s.
    EXPECT_NEAR(plain.DpdtMax(), 50.0 * 2.0 * M_PI * 2.0, 8.0);
    EXPECT_NEAR(plain.DpdtMin(), -50.0 * 2.0 * M_PI * 2.0, 8.0);

    // A jump within the first ten points gives the largest slopes of the buffer, and none counts.
    loops.pressure[4] = 190.0f;
    const CPVLoopDetection jump = loops.Loaded();
    EXPECT_GT(jump.RawPoints()[2 * 2000 + 4], 10.0 * plain.DpdtMax());
    EXPECT_DOUBLE_EQ(jump.DpdtMax(), plain.DpdtMax());
    EXPECT_DOUBLE_EQ(jump.DpdtMin(), plain.DpdtMin());

    CPVLoopDetection d = loops.Loaded();
    for (int sensitivity : {2, 4, 10}) {
        CPVLoopSettings s;
        s.sensitivity = sensitivity;
        d.Detect(-1.0, -1.0, s);
        EXPECT_FLOAT_EQ(d.UpperThreshold(), static_cast<float>(d.DpdtMax() / sensitivity)) << sensitivity;
        EXPECT_FLOAT_EQ(d.LowerThreshold(), static_cast<float>(d.DpdtMin() / sensitivity)) << sensitivity;
    }
}

TEST(PVLoopDetection, EcgTakesTheEdPointOnlyWhenAskedFor)
{
    const PVLoopSignals loops(6);
    // An ECG whose peak lies 100 points into every beat.
    std::deque<float> ecg;
    for (int i = 0; i < 3000; ++i)
        ecg.push_back((i % kPVBeat) == (375 + 100) % kPVBeat ? 1.0f : 0.0f);
    CPVLoopDetection with_ecg = loops.Loaded(ecg);
    CPVLoopDetection without = loops.Loaded();
    CPVLoopSettings unchecked;
    CPVLoopSettings checked;
    checked.use_ecg = 1;
    ASSERT_TRUE(without.Detect(-1.0, -1.0, checked));
    ASSERT_TRUE(with_ecg.Detect(-1.0, -1.0, unchecked));
    // Checked without an ECG channel, or unchecked with one: the pressure-volume rule.
    EXPECT_EQ(without.CycleValues(), with_ecg.CycleValues());
    ASSERT_TRUE(with_ecg.Detect(-1.0, -1.0, checked));
    for (size_t i = 0; i + 1 < with_ecg.CycleValues().size(); ++i)
        EXPECT_EQ(static_cast<int>(with_ecg.CycleValues()[i][30]), with_ecg.CycleStarts()[i] + 100);
}

TEST(PVLoopDetection, AVolumeOfZeroThroughoutIsAPinnedChannelWithoutLoops)
{
    // A volume of 0 throughout: no heart's volume at all (it read loops with SV 0 and EF 0 %), so
    // no loop, and the loops of the selection before go.
    PVLoopSignals s(4);
    CPVLoopDetection d = s.Loaded();
    ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
    std::fill(s.volume.begin(), s.volume.end(), 0.0f);
    d.Load(s.pressure, s.volume, {}, 200.0, 0.0, 200.0, 0.0, kPVRate);
    EXPECT_FALSE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
    EXPECT_EQ(d.NumCycles(), 0);
    EXPECT_EQ(d.FlatChannel(), CPVLoopDetection::Flat::Volume);
}

TEST(PVLoopDetection, AVolumeZeroedAtEndDiastoleLeavesEfAndPlPwrEmpty)
{
    // A conductance volume whose offset was zeroed at end-diastole reads the change from it: 0 over
    // the isovolumic contraction (5 % of the loop, no pinned channel), -60 uL at end-systole. EF
    // and plPwr divide by EDV and have no value (the sheet's missing mark, -1); SV and EA
    // (ESP / SV = 90 / 60) keep theirs.
    testsupport::PhasedPvLoop loop;
    std::deque<float> volume = loop.Volume(4);
    for (float& v : volume)
        v -= 120.0f;
    CPVLoopDetection d;
    d.Load(loop.Pressure(4), volume, {}, 120.0, 0.0, 0.0, -150.0, 1000.0f);
    ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
    ASSERT_EQ(d.FlatChannel(), CPVLoopDetection::Flat::None);
    ASSERT_GE(d.NumCycles(), 2);
    for (const std::vector<double>& row : d.CycleValues()) {
        EXPECT_EQ(row[12], 0.0) << "EDV";
        EXPECT_NEAR(row[13], 60.0, 1.2) << "SV";
        EXPECT_EQ(row[15], -1.0) << "EF";
        EXPECT_EQ(row[18], -1.0) << "plPwr";
        EXPECT_NEAR(row[19], 90.0 / 60.0, 0.05) << "EA";
    }
    EXPECT_EQ(d.FitStatus().Find(wxT("Every value")), wxNOT_FOUND) << d.FitStatus();
    EXPECT_NE(d.FitStatus().Find(wxString::Format(wxT("EF and plPwr empty in %d of %d loops: an end-diastolic volume of 0"),
                                                  d.NumCycles(), d.NumCycles())),
              wxNOT_FOUND)
        << d.FitStatus();
}

TEST(PVLoopSettings, StoredValuesAreBroughtIntoRangeBeforeTruncation)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> params = {7.9, -3.5, std::nan(""), inf, -inf, 1e300};
    struct Case
    {
        int index;
        bool taken;
        int value;
    } cases[] = {{0, true, 7}, {1, true, 0}, {2, false, 42}, {3, true, 10}, {4, true, 0}, {5, true, 10},
                 {6, false, 42}, {-1, false, 42}};
    for (const Case& c : cases) {
        int value = 42;
        EXPECT_EQ(CPVLoopSettings::StoredValue(params, c.index, 0, 10, value), c.taken) << c.index;
        EXPECT_EQ(value, c.value) << c.index;
    }
    EXPECT_EQ(CPVLoopSettings{}.ToParams(), (std::vector<double>{5, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(PVLoopUnits, MillilitresReplaceTheVolumeEnergyAndPowerUnits)
{
    const std::vector<wxString> ul = PVLoopUnitTexts(0);
    const std::vector<wxString> ml = PVLoopUnitTexts(1);
    ASSERT_EQ(ml.size(), 27u);
    EXPECT_EQ(ul[9], wxT("uL"));
    EXPECT_EQ(ul[16], wxT("mJoules"));
    const char* expected[] = {"mL", "mL", "mL", "mL", "mL", "mL/min", "%", "Joule", "Watt", "Watt/(mL*mL)",
                              "mmHg/mL", "Joule", "Joule"};
    for (int k = 9; k <= 21; ++k)
        EXPECT_EQ(ml[static_cast<size_t>(k)], wxString::FromUTF8(expected[k - 9])) << k;
    for (int k : {0, 1, 2, 3, 8, 22, 26})
        EXPECT_EQ(ml[static_cast<size_t>(k)], ul[static_cast<size_t>(k)]) << k;
}

// ---------------------------------------------------------------------------------------------
// Average loop

namespace {

// Pressure = volume = the sample index, so a point tells which sample it took.
struct PVRamp
{
    explicit PVRamp(int n)
    {
        for (int i = 0; i < n; ++i) {
            values.push_back(static_cast<float>(i));
        }
    }
    std::deque<float> values;
};

// The hearts the tables of noisy loops run: a period of 1 s at 1000 samples/s with a relaxation
// constant of 30 ms, 200 ms at 2000/s with 8 ms, 100 ms at 4000/s with 4 ms.
struct LoopRate
{
    double period_ms, tau_ms, rate;
};
constexpr LoopRate kLoopRates[] = {{1000.0, 30.0, 1000.0}, {200.0, 8.0, 2000.0}, {100.0, 4.0, 4000.0}};

// A loop at `r` whose recording opens `opening` of a period in, under `noise` mmHg on the
// pressure and half as many uL on the volume, drawn from `seed`.
testsupport::PhasedPvLoop NoisyLoop(const LoopRate& r, double opening, double noise, unsigned seed = 1)
{
    testsupport::PhasedPvLoop loop;
    loop.period_ms = r.period_ms;
    loop.tau_ms = r.tau_ms;
    loop.rate = r.rate;
    loop.offset_ms = opening * r.period_ms;
    loop.pressure_noise = noise;
    loop.volume_noise = 0.5 * noise;
    loop.seed = seed;
    return loop;
}

// Isovolumic beats (an outflow held shut): the pressure rises to 90 to 100 mmHg and falls as in
// a loop, the volume stays at 120 uL but for the catheter: its noise (a float, or recorded in
// 0.5 uL steps) and a drift of up to 10 uL a second, down or up. No channel is pinned, and no
// blood is ejected: SV, CO and EF are 0 and EA (ESP over SV) has no value, and the status says
// why. A volume drifting down fell by up to 8 uL from end-diastole to end-systole (the drift
// over 0.8 s) and read as an ejection (EA 11), drifting up it read an SV of 1.28 uL off the
// loop's far end; the noise's SV of 0.02 to 0.2 uL read an EA of hundreds to thousands.
TEST(PVLoopDetection, BeatsWithoutEjectionLeaveEaEmpty)
{
    struct Case
    {
        double noise; // uL; the pressure has twice as many mmHg
        float step;   // uL, 0 for a float
    } cases[] = {{0.0, 0.0f}, {0.1, 0.0f}, {0.3, 0.0f}, {0.3, 0.5f}, {1.0, 0.0f}};
    constexpr int kLoops = 6;
    for (const LoopRate& r : kLoopRates)
        for (const Case& c : cases)
            for (const double drift : {-10.0, -3.0, -1.0, 0.0, 1.0, 3.0, 10.0})
                for (unsigned seed = 1; seed <= (c.noise > 0.0 ? 3u : 1u); ++seed) {
                    if (c.noise == 0.0 && drift == 0.0)
                        continue; // a volume pinned at one value, which has no loops
                    SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, " << c.noise << " uL of noise, "
                                                    << c.step << " uL steps, drift " << drift << " uL/s, seed " << seed);
                    const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.0, 2.0 * c.noise, seed);
                    std::deque<float> volume = testsupport::NoisySamples(
                        loop.Points(kLoops), r.rate, c.noise, seed + 5u,
                        [drift](double t) { return 120.0 + drift * t / 1000.0; });
                    if (c.step > 0.0f)
                        for (float& v : volume)
                            v = std::round(v / c.step) * c.step;
                    CPVLoopDetection d;
                    d.Load(loop.Pressure(kLoops), volume, {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
                    ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                    ASSERT_EQ(d.FlatChannel(), CPVLoopDetection::Flat::None);
                    ASSERT_GE(d.NumCycles(), kLoops - 2);
                    for (const std::vector<double>& row : d.CycleValues()) {
                        EXPECT_EQ(row[13], 0.0) << "SV";
                        EXPECT_EQ(row[14], 0.0) << "CO";
                        EXPECT_EQ(row[15], 0.0) << "EF";
                        EXPECT_EQ(row[19], -1.0) << "EA";
                    }
                    EXPECT_NE(d.FitStatus().Find(wxString::Format(wxT("EA empty in %d of %d loops: no ejection"),
                                                                  d.NumCycles(), d.NumCycles())),
                              wxNOT_FOUND)
                        << d.FitStatus();
                }
}

// The same drifts under a heart that ejects 60 uL a beat: each loop keeps its stroke (60 uL and
// what the drift adds or takes over the 30 % of the period from end-diastole to end-systole)
// and its EA, and the status tells of no loop without an ejection or of a reversed volume.
TEST(PVLoopDetection, AnEjectingHeartOnADriftingCatheterKeepsItsStroke)
{
    constexpr int kLoops = 6;
    for (const LoopRate& r : kLoopRates)
        for (const double noise : {0.0, 1.0})
            for (const double drift : {-10.0, 10.0}) {
                SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, noise " << noise << " mmHg, drift "
                                                << drift << " uL/s");
                const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, noise);
                std::deque<float> volume = loop.Volume(kLoops);
                for (size_t i = 0; i < volume.size(); ++i)
                    volume[i] += static_cast<float>(drift * static_cast<double>(i) / r.rate);
                CPVLoopDetection d;
                d.Load(loop.Pressure(kLoops), volume, {}, 120.0, 0.0, 200.0, 0.0, static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                ASSERT_EQ(d.NumCycles(), kLoops - 2);
                const double drifted = -drift * 0.3 * r.period_ms / 1000.0;
                for (const std::vector<double>& row : d.CycleValues()) {
                    EXPECT_NEAR(row[13], 60.0 + drifted, 1.8) << "SV";
                    EXPECT_NEAR(row[19], row[3] / row[13], 1e-9) << "EA";
                }
                EXPECT_EQ(d.FitStatus().Find(wxT("no ejection")), wxNOT_FOUND) << d.FitStatus();
                EXPECT_EQ(d.FitStatus().Find(wxT("reversed")), wxNOT_FOUND) << d.FitStatus();
            }
}

// A volume channel of reversed sign (its calibration's slope negative): the volume rises from 60
// to 120 uL while the heart ejects and falls while it fills, the loop turning the other way
// round. SV read 0, and the status said "no ejection", where the heart ejects 60 uL: the volumes,
// stroke, output, power and EA have no value, the status says why, and what does not depend on
// the volume's sign stays (HR, ESP, the loop's area as SW).
TEST(PVLoopDetection, AVolumeOfReversedSignIsToldAndReadsNoStroke)
{
    constexpr int kLoops = 6;
    for (const LoopRate& r : kLoopRates)
        for (const double noise : {0.0, 0.3, 1.0}) {
            SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, noise " << noise << " mmHg");
            const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, noise);
            std::deque<float> volume = loop.Volume(kLoops);
            for (float& v : volume)
                v = 180.0f - v;
            CPVLoopDetection d;
            d.Load(loop.Pressure(kLoops), volume, {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
            ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
            ASSERT_EQ(d.NumCycles(), kLoops - 2);
            for (const std::vector<double>& row : d.CycleValues()) {
                for (size_t e : {11u, 12u, 13u, 14u, 15u, 17u, 18u, 19u})
                    EXPECT_TRUE(std::isnan(row[e])) << "entry " << e << " reads " << row[e];
                EXPECT_NEAR(row[2], 60000.0 / r.period_ms, 0.005 * 60000.0 / r.period_ms) << "HR";
                EXPECT_NEAR(row[16], 1.33e-4 * testsupport::PhasedPvLoop::Area(), 0.02 * 1.33e-4 * 5482.0) << "SW";
            }
            EXPECT_NE(d.FitStatus().Find(wxString::Format(wxT("EF, maxPwr, plPwr and EA empty in %d of %d loops: the "
                                                               "volume rises while the pressure is high"),
                                                          d.NumCycles(), d.NumCycles())),
                      wxNOT_FOUND)
                << d.FitStatus();
            EXPECT_EQ(d.FitStatus().Find(wxT("no ejection")), wxNOT_FOUND) << d.FitStatus();
            // Without ESVs there is no ESPVR, and PVA, PE and Eff have no value either.
            std::vector<std::vector<double>> rows = d.CycleValues();
            const CPVLoopInput in = RelationsInput(d, rows.size(), 150.0, 120.0, r.rate);
            CPVLoopRelations relations;
            CPVAxisRanges ranges;
            wxString report;
            relations.Update(rows, in, ranges, report, {});
            for (const std::vector<double>& row : rows)
                for (size_t k : {20u, 21u, 22u})
                    EXPECT_EQ(row[k], -1.0) << "entry " << k;
            EXPECT_TRUE(relations.m_relation_status.StartsWith(wxT("PVA, PE and Eff empty: no ESPVR, ")))
                << relations.m_relation_status;
        }
}

// The standard errors, per mmHg of noise, that the least-squares fit of P = c + a exp(-t / tau)
// to the generator's fall P = 2 + 88 exp(-t / tau) leaves, sampled `per_tau` times a tau from
// `first` samples after the fall's onset down to 13 mmHg (5 above EDP): of tau as a share of tau,
// and of the fit's slope taken back to the onset, -a' / tau with a' its amplitude there, as a
// share of that slope. Both from the inverse of the normal matrix, whose columns are 1,
// exp(-t / tau) and 88 t exp(-t / tau) / tau (the derivatives by c, a' and log tau).
struct FallFitErrors
{
    double tau, onset_slope;
};
FallFitErrors FallFitErrorsPerMmHg(double per_tau, int first = 0)
{
    double m[3][3] = {};
    for (int k = first; k <= static_cast<int>(per_tau * std::log(8.0)); ++k) {
        const double t = k / per_tau, e = std::exp(-t);
        const double col[3] = {1.0, e, 88.0 * t * e};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] += col[i] * col[j];
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The inverse's entries by cofactors; the slope's share moves as d a' / a' - d log tau.
    const double i11 = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    const double i22 = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    const double i12 = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) / det;
    const double g1 = 1.0 / 88.0, g2 = -1.0;
    return {std::sqrt(i22), std::sqrt(g1 * g1 * i11 + 2.0 * g1 * g2 * i12 + g2 * g2 * i22)};
}

} // namespace

TEST(PVAverageLoop, ShortAndLongLoopsReachEveryPointAndTheLoopCloses)
{
    const CPVScale scale{10000.0, 0.0, 10000.0, 0.0};
    for (int length : {300, 7000}) {
        const PVRamp ramp(length + 10);
        const std::vector<CRealPoint> avg =
            CPVAverageLoop::Calculate(ramp.values, ramp.values, {5, 5 + length}, {true}, scale);
        ASSERT_EQ(avg.size(), 1001u) << length;
        for (int p : {0, 1, 500, 994, 995, 999}) {
            const double sample = 5 + std::floor(static_cast<double>(p) * length / 1000.0);
            EXPECT_DOUBLE_EQ(scale.Volume(avg[static_cast<size_t>(p)]), sample) << length << " " << p;
            EXPECT_DOUBLE_EQ(scale.Pressure(avg[static_cast<size_t>(p)]), sample) << length << " " << p;
        }
        EXPECT_EQ(avg.back().x, avg.front().x);
        EXPECT_EQ(avg.back().y, avg.front().y);
    }
}

TEST(PVAverageLoop, AveragesTheIncludedLoopsOnlyAndHasNoPointsWithoutOne)
{
    const CPVScale scale{100.0, 0.0, 200.0, 0.0};
    std::deque<float> pressure, volume;
    for (int i = 0; i < 3000; ++i) {
        pressure.push_back(i < 1000 ? 20.0f : i < 2000 ? 40.0f : 1000.0f);
        volume.push_back(i < 1000 ? 10.0f : 30.0f);
    }
    const std::vector<int> starts = {0, 1000, 2000, 3000};
    const std::vector<CRealPoint> avg = CPVAverageLoop::Calculate(pressure, volume, starts, {true, true, false}, scale);
    ASSERT_EQ(avg.size(), 1001u);
    EXPECT_DOUBLE_EQ(avg[400].x, 0.2);
    EXPECT_DOUBLE_EQ(avg[400].y, 0.15);
    EXPECT_TRUE(CPVAverageLoop::Calculate(pressure, volume, starts, {false, false, false}, scale).empty());
    EXPECT_TRUE(CPVAverageLoop::Calculate(pressure, volume, starts, {}, scale).empty());
    // Boundaries outside the queues leave their loop out.
    EXPECT_TRUE(CPVAverageLoop::Calculate(pressure, volume, {2000, 4000}, {true}, scale).empty());
}

TEST(PVAverageLoop, ExportIsByteExactInTheCLocaleAndCommaSeparatedOnRequest)
{
    testsupport::CommaLocale comma_locale;
    const CPVScale scale{200.0, 0.0, 100.0, 0.0};
    const std::vector<CRealPoint> points = {{0.5, 0.125}, {0.25, 0.5}};
    EXPECT_EQ(CPVAverageLoop::ExportText(points, scale, 1000.7, false),
              "Average PV Loop Export \nSampling Speed: 1000\nPressure \t Volume\n 12.5\t100\n50\t50\n\n");
    EXPECT_EQ(CPVAverageLoop::ExportText(points, scale, 1000.0, true),
              "Average PV Loop Export \nSampling Speed: 1000\nPressure , Volume\n 12.5,100\n50,50\n\n");
    // A rate below one point per second prints 0; with no average loop only the frame is written.
    EXPECT_EQ(CPVAverageLoop::ExportText({}, scale, 0.5, false),
              "Average PV Loop Export \nSampling Speed: 0\nPressure \t Volume\n \n");
    EXPECT_EQ(CPVAverageLoop::ExportText({}, scale, std::nan(""), false).find("Sampling Speed: 0\n"), 24u);
}

TEST(PVAverageLoop, OcclusionRecordConvertsThePointsBack)
{
    const CPVScale scale{200.0, 100.0, 50.0, 0.0};
    const COcclusionData r = PVLoopOcclusionRecord(wxT("2*V + 1"), wxT("V"), 12.5, 80.0, 120.0, wxT("a\nb"),
                                                   {{0.5, 0.5}}, {{0.0, 1.0}, {1.0, 0.0}}, scale);
    EXPECT_EQ(r.m_espvr, wxT("2*V + 1"));
    EXPECT_EQ(r.m_v0_intercept, 12.5);
    EXPECT_EQ(r.m_raw_x, (std::vector<double>{25.0}));
    EXPECT_EQ(r.m_raw_y, (std::vector<double>{150.0}));
    EXPECT_EQ(r.m_average_x, (std::vector<double>{50.0, 0.0}));
    EXPECT_EQ(r.m_average_y, (std::vector<double>{100.0, 200.0}));
}

// Loops whose relaxation is a straight fall (90 to 2 mmHg over 200 ms at a constant volume after
// ejection): no exponential describes it, so Tau Logistic and Tau Glantz are empty in every loop
// and the status says so; a relaxation P = 2 + 88 exp(-t / 30 ms) leaves the status empty.
TEST(PVLoopDetection, RelaxationFitsThatDoNotApplyAreEmptyWithTheReason)
{
    for (const bool linear : {true, false}) {
        SCOPED_TRACE(linear);
        std::deque<float> pressure, volume;
        for (int i = 0; i < 6 * 1000; ++i) {
            const testsupport::PvSample at = testsupport::PhasedPvLoopAt(i, linear);
            pressure.push_back(static_cast<float>(at.pressure));
            volume.push_back(static_cast<float>(at.volume));
        }
        CPVLoopDetection d;
        d.Load(pressure, volume, {}, 120.0, 0.0, 150.0, 0.0, 1000.0f);
        ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
        ASSERT_GE(d.NumCycles(), 4);
        const wxString status = d.FitStatus();
        for (const std::vector<double>& row : d.CycleValues()) {
            EXPECT_NEAR(row[4], 8.0, 0.01); // EDP at the onset of contraction
            if (linear) {
                EXPECT_EQ(row[24], -1.0);
                EXPECT_EQ(row[25], -1.0);
            } else {
                EXPECT_NEAR(row[24], 30.0, 0.3);
            }
        }
        if (linear) {
            const wxString count = wxString::Format(wxT(" of %d loops"), d.NumCycles());
            EXPECT_NE(status.Find(wxT("Tau Logistic empty in ") + wxString::Format(wxT("%d"), d.NumCycles()) + count),
                      wxNOT_FOUND)
                << status;
            EXPECT_NE(status.Find(wxT("Tau Glantz empty in ") + wxString::Format(wxT("%d"), d.NumCycles()) + count +
                                  wxT(": tau outside the fitted stretch")),
                      wxNOT_FOUND)
                << status;
        } else {
            EXPECT_EQ(status, wxString()) << status;
        }
    }
}

// Steady loops of known phases at three heart rates (60, 300 and 600 a minute, the relaxation's
// time constant scaled with the period: 30, 8 and 4 ms, sampled at 1, 2 and 4 kHz), with noise
// of 0 to 1 mmHg on the pressure (a catheter's) and half as many uL on the volume, 23 noise draws, and
// selections that open and close at every phase of a loop (the filling included, where the loop
// before it ends inside the selection and its next upstroke lies after), each row checked against the loop it
// was made from: the whole loops counted exactly, each once; EDV and ESV within 2 % of the stroke
// volume, EDP, SV and EF; SW the loop's area; maxPwr the ejection's largest power, 100 mmHg times
// 60 uL over a quarter of the period (the filling's power is no ventricular power); Tau Logistic
// and Tau Glantz the relaxation's time constant; HR the rate in every row. Loops of one load
// have no ESPVR: PVA, PE and Eff are empty and the status says why.
TEST(PVLoopDetection, SteadyLoopsOverRatesNoiseAndSelections)
{
    struct Selection
    {
        const char* name;
        double from, to; // shares of a period: from loop 2's start, to loop 5's start; NaN the ends
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Selection selections[] = {
        {"whole trace", nan, nan},
        {"opens in a filling, closes in a relaxation", 0.25, 0.85},
        {"opens in a contraction, closes late in a relaxation", 0.52, 0.95},
        {"opens in an ejection, closes in a relaxation", 0.65, 0.85},
        {"opens in a relaxation, closes late in a relaxation", 0.85, 0.95},
        // The last whole loop ends in the selection, before the filling it closes in has risen
        // 4 mmHg: it read one loop of two.
        {"opens in a relaxation, closes in a filling", 0.85, 0.3},
    };
    constexpr int kLoops = 7;
    constexpr double kEnergy = 1.33e-4;
    for (const LoopRate& r : kLoopRates)
        for (const double noise : {0.0, 0.3, 0.6, 1.0})
            for (unsigned seed = 1; seed <= (noise > 0.0 ? 23u : 1u); ++seed) {
                // The recording opens in a filling.
                const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, noise, seed);
                CPVLoopDetection d;
                d.Load(loop.Pressure(kLoops), loop.Volume(kLoops), {}, 120.0, 0.0, 150.0, 0.0,
                       static_cast<float>(r.rate));
                const double p = r.period_ms;
                const double points = r.rate / 1000.0;
                const double loop_samples = p * points, ejection = 0.25 * loop_samples;
                // ESP is the mean of the h samples before end-systole, h half the span over which
                // the mean's noise is a five-hundredth of the loop's swing (98 mmHg), 2 at least,
                // a hundredth of the loop at most (4 and 10 samples at 1 mmHg). The ejection
                // 90 + 10 sin comes down into end-systole by 10 pi / ejection mmHg a sample, so
                // the mean stands (h + 1) / 2 of those above 90, with the SD noise / sqrt(h); the
                // corner it ends at may be found up to two samples off through the noise (clean,
                // ESP is the last sample of the ejection, 90.3 at 400 samples a loop). Held to
                // that bias, those two samples and four SDs (at 400 samples a loop and 1 mmHg
                // seed 25 reads 92.5: the bias 0.8 and 3.4 SDs of 0.5).
                const double esp_slope = 10.0 * M_PI / ejection;
                const double span = std::clamp(std::ceil(std::pow(noise / 98.0 / 0.002, 2.0)), 1.0, loop_samples / 50.0);
                const double h = std::max(2.0, std::floor(span / 2.0));
                const double esp_allowed =
                    noise > 0.0 ? esp_slope * ((h + 1.0) / 2.0 + 2.0) + 4.0 * noise / std::sqrt(h) : 1.0;
                // maxPwr is the largest, over the ejection, of the pressure's mean times the flow's
                // least-squares slope, both over w = 4 % of the loop either side: the flow's SD
                // is noise / 2 x sqrt(3 / (w (w + 1) (2 w + 1))) a sample against its 60 uL /
                // ejection, the mean pressure's noise / sqrt(2 w + 1) against 100 mmHg. Clean, the
                // mean of 90 + 10 sin over the window stands 0.42 % under the peak (1 % allowed).
                // Through noise the largest of the ejection's windows is held above four SDs
                // under the truth (it is no lower than the window at the peak), and under five
                // SDs over it, which none of the ejection's samples' windows passes but once in
                // 10^4 loops (at 400 samples a loop and 1 mmHg seed 43 reads 5.1 % high, SD 1.5 %).
                const double w = std::round(0.04 * loop_samples);
                const double flow_sd = 0.5 * noise * std::sqrt(3.0 / (w * (w + 1.0) * (2.0 * w + 1.0))) / (60.0 / ejection);
                const double power_sd = std::hypot(flow_sd, noise / std::sqrt(2.0 * w + 1.0) / 100.0);
                const double power_below = 0.01 + 4.0 * power_sd, power_above = 0.01 + 5.0 * power_sd;
                for (const Selection& sel : selections) {
                    SCOPED_TRACE(testing::Message() << sel.name << ", period " << p << " ms, noise " << noise
                                                    << " mmHg, seed " << seed);
                    const bool whole = std::isnan(sel.from);
                    ASSERT_TRUE(d.Detect(whole ? -1.0 : (loop.LoopStart(2) + sel.from * p) * points,
                                         whole ? -1.0 : (loop.LoopStart(5) + sel.to * p) * points,
                                         CPVLoopSettings{}));
                    // The whole loops: 3 and 4 (and 1, 2 and 5 over the whole trace, where loop 0 is
                    // cut by its start and loop 6 by its end).
                    const int first = whole ? 1 : 3, count = whole ? 5 : 2;
                    ASSERT_EQ(d.NumCycles(), count);
                    std::vector<std::vector<double>> rows = d.CycleValues();
                    const double start = d.CycleStarts()[0] / points;
                    EXPECT_NEAR(start, loop.LoopStart(first), 0.17 * p) << "first loop";
                    for (int i = 0; i < count; ++i) {
                        SCOPED_TRACE(testing::Message() << "loop " << i);
                        const std::vector<double>& row = rows[static_cast<size_t>(i)];
                        // End-diastole at the onset of contraction, end-systole at the end of the
                        // ejection: their volumes within 2 % of the stroke volume (ESV exactly on a
                        // clean trace, where a sample early on the ejection is up to 2 % off),
                        // EDP (8 mmHg) within about 2 mmHg at 1 mmHg of noise, neither read into
                        // the steep contraction or relaxation after it.
                        EXPECT_NEAR(row[12], 120.0, 1.2) << "EDV";
                        EXPECT_NEAR(row[11], 60.0, noise > 0.0 ? 1.2 : 1e-3) << "ESV";
                        EXPECT_NEAR(row[4], 8.0, 0.2 + 2.0 * noise) << "EDP";
                        EXPECT_NEAR(row[3], 90.0, esp_allowed) << "ESP";
                        EXPECT_NEAR(row[13], 60.0, 1.8) << "SV";
                        EXPECT_NEAR(row[15], 50.0, 1.5) << "EF";
                        EXPECT_NEAR(row[16], kEnergy * testsupport::PhasedPvLoop::Area(), 0.01 * kEnergy * 5482.0)
                            << "SW";
                        const double power = kEnergy * loop.MaxPower();
                        EXPECT_GE(row[17] / power - 1.0, -power_below) << "maxPwr";
                        EXPECT_LE(row[17] / power - 1.0, power_above) << "maxPwr";
                        // The fits from the steepest fall down to 5 mmHg above EDP: within 5 %
                        // clean, and four standard errors of the exponential's fit to that stretch
                        // under the noise (3.1 % per mmHg at 16 samples a tau, 2.3 % at 30). The
                        // same noise moves the steepest fall itself a sample or two off the onset
                        // of relaxation: seed 11 at 1 mmHg starts two samples early, 16 % off.
                        const double tau_error = (0.05 + 4.0 * FallFitErrorsPerMmHg(r.tau_ms * points).tau * noise) * r.tau_ms;
                        EXPECT_NEAR(row[24], r.tau_ms, tau_error) << "Tau Logistic";
                        EXPECT_NEAR(row[25], r.tau_ms, tau_error) << "Tau Glantz";
                        EXPECT_NEAR(row[2], 60000.0 / p, 0.005 * 60000.0 / p) << "HR";
                    }
                    const CPVLoopInput in = RelationsInput(d, static_cast<size_t>(count), 150.0, 120.0, r.rate);
                    CPVLoopRelations relations;
                    CPVAxisRanges ranges;
                    wxString report;
                    EXPECT_EQ(relations.Update(rows, in, ranges, report, {}), CPVLoopRelations::TABLE);
                    for (const std::vector<double>& row : rows) {
                        for (size_t k : {20u, 21u, 22u})
                            EXPECT_EQ(row[k], -1.0) << "entry " << k;
                        EXPECT_NEAR(row[2], 60000.0 / p, 0.005 * 60000.0 / p) << "HR";
                    }
                    EXPECT_TRUE(relations.m_relation_status.StartsWith(wxT("PVA, PE and Eff empty: no ESPVR, ")))
                        << relations.m_relation_status;
                }
            }
}

// maxPwr through the volume's noise at 10,000 samples a second: a human's loop (10,000 samples)
// and a mouse's (1,000), under 1 mmHg on the pressure and 1 or 2 % of the stroke volume (0.6 and
// 1.2 uL) on the volume, 23 draws each. The truth is the ejection's flow (60 uL over a quarter of
// the period) times its highest pressure, 100 mmHg; the reading is held as the steady loops'
// table holds it: the flow's least-squares slope over w = 4 % of the loop either side has the
// SD noise x sqrt(3 / (w (w + 1) (2 w + 1))) a sample against 60 uL over the ejection, the mean
// pressure's noise / sqrt(2 w + 1) against 100 mmHg, and the largest window's reading lies
// within four of those SDs under the truth and five over it. plPwr is maxPwr over EDV squared
// (120 uL), held as maxPwr and a further 3 % for EDV's own error. Windows shrunk to three
// samples at a loop's ends read the noise of a two-sample slope (1.2 uL is a flow of 8,500 uL/s
// there), times the filling's pressure: 72 to 164 % over the truth.
TEST(PVLoopDetection, MaxPowerThroughTheVolumesNoiseAtTenThousandSamplesASecond)
{
    constexpr LoopRate kFastSampled[] = {{1000.0, 30.0, 10000.0}, {100.0, 4.0, 10000.0}};
    constexpr double kEnergy = 1.33e-4;
    for (const LoopRate& r : kFastSampled)
        for (const double volume_noise : {0.6, 1.2})
            for (unsigned seed = 1; seed <= 23u; ++seed) {
                SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, " << volume_noise << " uL, seed "
                                                << seed);
                testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, 1.0, seed);
                loop.volume_noise = volume_noise;
                CPVLoopDetection d;
                d.Load(loop.Pressure(7), loop.Volume(7), {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                ASSERT_EQ(d.NumCycles(), 5);
                const double loop_samples = r.period_ms * r.rate / 1000.0, ejection = 0.25 * loop_samples;
                const double w = std::round(0.04 * loop_samples);
                const double flow_sd =
                    volume_noise * std::sqrt(3.0 / (w * (w + 1.0) * (2.0 * w + 1.0))) / (60.0 / ejection);
                const double power_sd = std::hypot(flow_sd, loop.pressure_noise / std::sqrt(2.0 * w + 1.0) / 100.0);
                const double power = kEnergy * loop.MaxPower();
                for (const std::vector<double>& row : d.CycleValues()) {
                    EXPECT_GE(row[17] / power - 1.0, -(0.01 + 4.0 * power_sd)) << "maxPwr";
                    EXPECT_LE(row[17] / power - 1.0, 0.01 + 5.0 * power_sd) << "maxPwr";
                    EXPECT_NEAR(row[18] * 120.0 * 120.0 / power - 1.0, 0.0, 0.04 + 5.0 * power_sd) << "plPwr";
                }
            }
}

// A selection that closes in a filling holds the loop before it whole, at 200 samples a loop (a
// mouse's 600 a minute at 2000 samples a second, a rat's 300 at 1000) under 1 mmHg of noise,
// and one that closes late in the relaxation (at 4 mmHg, 2 above the filling's start) does not:
// loops 3 and 4 of the recording, over 23 draws each. A third of the way into the filling its
// pressure is 3.6 mmHg up over 60 samples, on average 8 noise SDs of the line through them (the
// noise over root(60 (60^2 - 1) / 12) samples a sample), clear of the six the rise must stand in
// most draws: most keep the loop (the rise read on running means of a fiftieth of the loop alone,
// whose difference has a noise SD of 0.63 mmHg, lost it in 15 of 23). Closing at the filling's
// end (6 mmHg over 100 samples, 17 SDs), all but one in twenty keep it.
TEST(PVLoopDetection, ASelectionClosingInAFillingHoldsTheLoopBeforeIt)
{
    constexpr LoopRate kHearts[] = {{100.0, 4.0, 2000.0}, {200.0, 8.0, 1000.0}};
    for (const LoopRate& r : kHearts)
        for (const double to : {0.3, 0.5, 0.95}) {
            SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, closing " << to << " of a period in");
            int lost = 0, draws = 0;
            for (unsigned seed = 1; seed <= 23u; ++seed) {
                const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, 1.0, seed);
                CPVLoopDetection d;
                d.Load(loop.Pressure(7), loop.Volume(7), {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
                const double points = r.rate / 1000.0;
                ASSERT_TRUE(d.Detect((loop.LoopStart(2) + 0.85 * r.period_ms) * points,
                                     (loop.LoopStart(5) + to * r.period_ms) * points, CPVLoopSettings{}));
                ++draws;
                if (to > 0.9) {
                    EXPECT_EQ(d.NumCycles(), 2) << "seed " << seed;
                    continue;
                }
                ASSERT_GE(d.NumCycles(), 1) << "seed " << seed;
                ASSERT_LE(d.NumCycles(), 2) << "seed " << seed;
                lost += d.NumCycles() == 1;
            }
            if (to < 0.4)
                EXPECT_LT(2 * lost, draws) << lost << " of " << draws << " lost their last loop";
            else
                EXPECT_LE(20 * lost, draws) << lost << " of " << draws << " lost their last loop";
        }
}

// A recording of three loops in all (it opens in a relaxation and closes just after the fourth
// contraction) at 60, 300 and 600 a minute, clean and with up to 1 mmHg of noise: the three loops,
// each once, from the starts of their fillings (within a tenth of the period: the lowest pressure
// of a flat filling moves with the noise), at the rate, with EDV 120 and ESV 60 uL.
// Noise low-passed at 8 Hz as long, on the same volume, has no loops.
TEST(PVLoopDetection, ThreeLoopsInAllAreThreeLoopsAndNoiseNone)
{
    for (const LoopRate& r : kLoopRates)
        for (const double noise : {0.0, 0.3, 1.0}) {
            SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, noise " << noise << " mmHg");
            const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.85, noise);
            // Contractions at 0.65, 1.65, 2.65 and 3.65 periods; the fourth is over by 3.75.
            const long points = std::lround(3.75 * r.period_ms * r.rate / 1000.0);
            std::deque<float> pressure = loop.Pressure(4), volume = loop.Volume(4);
            pressure.resize(static_cast<size_t>(points));
            volume.resize(static_cast<size_t>(points));
            CPVLoopDetection d;
            d.Load(pressure, volume, {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
            ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
            ASSERT_EQ(d.NumCycles(), 3);
            const double points_per_ms = r.rate / 1000.0;
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(k);
                EXPECT_NEAR(d.CycleStarts()[static_cast<size_t>(k)] / points_per_ms, loop.LoopStart(k + 1),
                            0.1 * r.period_ms);
                const std::vector<double>& row = d.CycleValues()[static_cast<size_t>(k)];
                EXPECT_NEAR(row[2], 60000.0 / r.period_ms, 0.005 * 60000.0 / r.period_ms) << "HR";
                EXPECT_NEAR(row[12], 120.0, 1.2) << "EDV";
                EXPECT_NEAR(row[11], 60.0, 1.2) << "ESV";
            }

            const std::vector<double> lowpassed =
                testsupport::LowPassedNoise(static_cast<size_t>(points), r.rate, 8.0, 3.0, 2u);
            std::deque<float> open;
            for (const double v : lowpassed)
                open.push_back(static_cast<float>(20.0 + v));
            CPVLoopDetection none;
            none.Load(open, volume, {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
            EXPECT_FALSE(none.Detect(-1.0, -1.0, CPVLoopSettings{}));
            EXPECT_EQ(none.NumCycles(), 0);
        }
}

// dP/dt max and min of steady loops through 0 to 1 mmHg of pressure noise at the three heart
// rates, 23 noise draws. The contraction rises 82 mmHg linearly over 5 % of the period, which a
// clean trace reads to a part in a thousand. Through noise the reading is within 2 % plus three
// noise SDs of the least-squares slope over a third of the contraction's middle half either side
// (the quarter to three quarters of the loop's swing from 2 to 100 mmHg), where the derivative's
// largest value would be its noise's highest draw, some 2 SDs of 0.27 mmHg x rate over the true
// slope; and over the fifteen loops of a rate and a noise it reads the slope within 1 % on
// average (the line at the centre of the steepest ones read it 1.3 to 2.3 % high at 0.6 and
// 1 mmHg: on a straight contraction the steepest line is the one the noise tilts up most). The
// relaxation rounds into its fall as a heart's does (relaxation_onset_ms a tenth of tau), and
// dP/dt min is its steepest slope, PhasedPvLoop::DpDtMin, some 0.77 of 88 / tau. Through noise it
// is read within 20 %: on differences of means whose noise is a twentieth of the slope, the lowest
// of those about the steepest fall stands up to three of their SDs below it, and their span
// averages the rounded slope. On a relaxation with a corner, -88 / tau, the exponential fitted to
// the fall and taken back to where it leaves the ejection read the corner's slope; on one that
// rounds into its fall it read 1.3 to 1.45 of the steepest slope.
TEST(PVLoopDetection, DpDtMaxAndMinReadTheLoopsSlopesThroughNoise)
{
    constexpr int kLoops = 7;
    for (const LoopRate& r : kLoopRates)
        for (const double noise : {0.0, 0.3, 0.6, 1.0}) {
            const double contraction_s = 0.05 * r.period_ms / 1000.0;
            const double truth = 82.0 / contraction_s;
            const double middle = 49.0 / 82.0 * contraction_s * r.rate;
            const double h = std::floor(middle / 3.0);
            const double line_sd = noise * r.rate / std::sqrt(h * (h + 1.0) * (2.0 * h + 1.0) / 3.0);
            const double allowed = noise > 0.0 ? 0.02 * truth + 3.0 * line_sd : 0.001 * truth;

            double sum = 0.0, squares = 0.0;
            int count = 0;
            for (unsigned seed = 1; seed <= (noise > 0.0 ? 23u : 1u); ++seed) {
                SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, noise " << noise
                                                << " mmHg, seed " << seed);
                testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, noise, seed);
                loop.relaxation_onset_ms = 0.1 * r.tau_ms;
                const double fall = loop.DpDtMin();
                CPVLoopDetection d;
                d.Load(loop.Pressure(kLoops), loop.Volume(kLoops), {}, 120.0, 0.0, 150.0, 0.0,
                       static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                ASSERT_EQ(d.NumCycles(), 5);
                for (const std::vector<double>& row : d.CycleValues()) {
                    EXPECT_NEAR(row[7], truth, allowed) << "dP/dt max";
                    sum += row[7];
                    squares += row[7] * row[7];
                    ++count;
                    if (noise > 0.0) {
                        EXPECT_NEAR(row[8] / fall, 1.0, 0.2) << "dP/dt min";
                    }
                }
            }
            // No bias beyond 1 %: the loops' mean within 1 % of the truth and three standard errors
            // of that mean (from the loops' own spread; each draw of the noise moves it).
            const double mean = sum / count;
            const double standard_error =
                std::sqrt(std::max(0.0, squares / count - mean * mean) / std::max(1, count - 1));
            EXPECT_NEAR(mean, truth, noise > 0.0 ? 0.01 * truth + 3.0 * standard_error : 0.001 * truth)
                << "mean dP/dt max, period " << r.period_ms << " ms, noise " << noise << " mmHg";
        }
}

// dP/dt min of clean loops whose relaxation rounds into its fall (PhasedPvLoop's
// relaxation_onset_ms, a tenth and a fifth of tau) from 40 to 600 a minute at 500 to 4000 samples
// a second, 8 to 30 samples a time constant: the steepest slope of the generator's pressure, and
// no less steep than the recording's samples can show it, the worse of the two sample intervals
// that end and begin at that moment (the samples may fall either side of it). The three-sample
// derivative, which spans five samples, read 0.89 of it at eight samples a tau; the difference of
// neighbours is within 2 %.
TEST(PVLoopDetection, DpDtMinOfACleanRelaxationThatRoundsIntoItsFall)
{
    constexpr LoopRate kHearts[] = {{1500.0, 45.0, 500.0}, {1000.0, 30.0, 1000.0}, {200.0, 8.0, 2000.0},
                                    {100.0, 4.0, 2000.0}, {100.0, 4.0, 4000.0}};
    for (const LoopRate& r : kHearts)
        for (const double share : {0.1, 0.2}) {
            SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, tau " << r.tau_ms << " ms at "
                                            << r.rate << "/s, onset " << share << " tau");
            testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, 0.0);
            loop.relaxation_onset_ms = share * r.tau_ms;
            const double truth = loop.DpDtMin(), at = loop.SteepestFallMs(), dt = 1000.0 / r.rate;
            ASSERT_GT(at, dt);
            const double sampled = std::max(loop.Relaxation(88.0, at + dt) - loop.Relaxation(88.0, at),
                                            loop.Relaxation(88.0, at) - loop.Relaxation(88.0, at - dt)) /
                                   dt * 1000.0;
            CPVLoopDetection d;
            d.Load(loop.Pressure(7), loop.Volume(7), {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
            ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
            ASSERT_EQ(d.NumCycles(), 5);
            for (const std::vector<double>& row : d.CycleValues()) {
                EXPECT_GE(row[8], truth * (1.0 + 1e-4)) << "dP/dt min steeper than the pressure's";
                EXPECT_LE(row[8], sampled * (1.0 - 1e-4)) << "dP/dt min less steep than the samples show";
            }
        }
}

// Tau Logistic and Tau Glantz through 0.5 to 2 mmHg of pressure noise, from a mouse's heart at
// 2000 samples a second (600 a minute, tau 4 ms: 8 samples a tau) to slow hearts sampled fast
// (40 and 60 a minute, tau 45 and 30 ms, 4000 a second: 180 and 120 samples a tau), 23 noise
// draws of five loops each. The least-squares exponential over the whole fall, from its onset
// down to 5 mmHg above EDP, has the standard error FallFitErrorsPerMmHg gives; Tau Logistic's
// root-mean-square error over the loops is held within 1.75 of it up to 1 mmHg (the smoothed
// derivative places the steepest fall a few samples into it, so the fit has fewer of the first
// samples than the whole fall) and 2.5 at 2 mmHg, where that error, linear in the noise,
// understates the spread (the fall's end, 5 mmHg over a noisy EDP, moves too); Tau Glantz's,
// whose slopes are noisier than the pressures the exponential fits, within 3 of it. No loop is
// left without either but for one in twenty. A fit that began at the sample where the lagging
// derivative is lowest (two and a half samples after the slope it reads) read the mouse's tau
// 2.5 of those errors off at 0.5 and 1 mmHg and left 7 of 115 loops empty at 2 mmHg; at 4000 a
// second, where 1 mmHg on the three-sample derivative is over half the slope of a 45-ms fall,
// its lowest sample lay anywhere on the fall: 40 and 38 of 115 loops without Tau Logistic and
// Glantz, the others' Glantz 4.3 errors off. Clean, both within 1 %.
TEST(PVLoopDetection, RelaxationConstantsThroughNoiseFromFewToManySamplesATau)
{
    constexpr LoopRate kHearts[] = {{1500.0, 45.0, 500.0},  {1000.0, 30.0, 1000.0}, {200.0, 8.0, 2000.0},
                                    {100.0, 4.0, 2000.0},   {1500.0, 45.0, 4000.0}, {1000.0, 30.0, 4000.0}};
    constexpr int kLoops = 7;
    for (const LoopRate& r : kHearts)
        for (const double noise : {0.0, 0.5, 1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, tau " << r.tau_ms << " ms at "
                                            << r.rate << "/s, noise " << noise << " mmHg");
            const double per_tau = r.tau_ms * r.rate / 1000.0;
            const double standard_error = noise * FallFitErrorsPerMmHg(per_tau).tau;
            struct Constant
            {
                const char* name;
                size_t entry;
                double allowed;
                double squares = 0.0;
                int shown = 0, empty = 0;
            };
            Constant constants[] = {{"Tau Logistic", 24, noise > 1.0 ? 2.5 : 1.75}, {"Tau Glantz", 25, 3.0}};
            for (unsigned seed = 1; seed <= (noise > 0.0 ? 23u : 1u); ++seed) {
                const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, noise, seed);
                CPVLoopDetection d;
                d.Load(loop.Pressure(kLoops), loop.Volume(kLoops), {}, 120.0, 0.0, 150.0, 0.0,
                       static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                ASSERT_EQ(d.NumCycles(), 5);
                for (const std::vector<double>& row : d.CycleValues())
                    for (Constant& c : constants) {
                        if (row[c.entry] == -1.0) {
                            ++c.empty;
                            continue;
                        }
                        c.squares += std::pow(row[c.entry] / r.tau_ms - 1.0, 2.0);
                        ++c.shown;
                    }
            }
            for (const Constant& c : constants) {
                ASSERT_GT(c.shown, 0) << c.name;
                EXPECT_LE(std::sqrt(c.squares / c.shown), noise > 0.0 ? c.allowed * standard_error : 0.01)
                    << c.name << "'s RMS error";
                EXPECT_LE(20 * c.empty, c.shown + c.empty) << c.empty << " loops without " << c.name;
            }
        }
}

// A mouse's heart sampled at 1000 a second (600 and 400 a minute, tau 4 and 5 ms: 4 and 5
// samples a time constant, a fall of some 12 samples to 5 mmHg over EDP) reads Tau Logistic and
// Tau Glantz within 1 % clean, and shows Tau Glantz in every loop under 0.5 and 1 mmHg of noise,
// its root-mean-square error within 3 of the standard error of the exponential's fit over the
// whole fall (FallFitErrorsPerMmHg), as at more samples a constant. The Glantz line's slopes from
// the three-sample derivative, which spans five samples, read 17 % long at 5 samples a tau and
// none at 4 (the stretch left after its first five samples was shorter than the constant), and
// none in 35 and 114 of 115 loops under 0.5 mmHg; with its stretch counted from its slopes'
// centres only, a constant read within 5 % was outside it in 7 of 115 loops under 1 mmHg. Under
// 0.5 mmHg Tau Logistic's root-mean-square error is held within 1.75 of that standard error:
// begun where the three-sample derivative is lowest, a sample or two into so fast a fall (at 55
// of 90 mmHg), it read 2.3 and 2.4 of them.
TEST(PVLoopDetection, RelaxationConstantsOfAFallOfFewSamples)
{
    constexpr LoopRate kMice[] = {{150.0, 5.0, 1000.0}, {100.0, 4.0, 1000.0}};
    for (const LoopRate& r : kMice)
        for (const double noise : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, tau " << r.tau_ms << " ms, noise "
                                            << noise << " mmHg");
            double squares = 0.0, glantz_squares = 0.0;
            int shown = 0, rows = 0;
            for (unsigned seed = 1; seed <= (noise > 0.0 ? 23u : 1u); ++seed) {
                const testsupport::PhasedPvLoop loop = NoisyLoop(r, 0.3, noise, seed);
                CPVLoopDetection d;
                d.Load(loop.Pressure(7), loop.Volume(7), {}, 120.0, 0.0, 150.0, 0.0, static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                ASSERT_EQ(d.NumCycles(), 5);
                for (const std::vector<double>& row : d.CycleValues()) {
                    EXPECT_NE(row[25], -1.0) << "Tau Glantz, seed " << seed;
                    if (noise == 0.0) {
                        EXPECT_NEAR(row[24], r.tau_ms, 0.01 * r.tau_ms) << "Tau Logistic";
                        EXPECT_NEAR(row[25], r.tau_ms, 0.01 * r.tau_ms) << "Tau Glantz";
                        continue;
                    }
                    ++rows;
                    glantz_squares += std::pow(row[25] / r.tau_ms - 1.0, 2.0);
                    if (row[24] != -1.0) {
                        squares += std::pow(row[24] / r.tau_ms - 1.0, 2.0);
                        ++shown;
                    }
                }
            }
            if (noise > 0.0) {
                const double standard_error = noise * FallFitErrorsPerMmHg(r.tau_ms * r.rate / 1000.0).tau;
                ASSERT_GT(shown, 0);
                if (noise < 1.0) {
                    EXPECT_LE(std::sqrt(squares / shown), 1.75 * standard_error) << "Tau Logistic's RMS error";
                }
                EXPECT_LE(std::sqrt(glantz_squares / rows), 3.0 * standard_error) << "Tau Glantz's RMS error";
            }
        }
}

namespace {

// The hearts of the occlusion and regurgitation tables: a rat's (300 a minute, tau 8 ms, at 2000
// samples a second: 400 a loop) and a mouse's (600 a minute, tau 4 ms, at 2000 a second: 200 a
// loop), and the noises on pressure (mmHg) and volume (uL) their recordings carry.
constexpr LoopRate kRodents[] = {{200.0, 8.0, 2000.0}, {100.0, 4.0, 2000.0}};
struct PvNoise
{
    double pressure, volume;
};
constexpr PvNoise kPvNoises[] = {{0.0, 0.0}, {0.5, 0.5}, {0.5, 2.0}, {1.0, 0.5}, {1.0, 2.0}, {3.0, 0.5}, {3.0, 2.0}};

testsupport::PhasedPvLoop RodentLoop(const LoopRate& r, const PvNoise& noise, unsigned seed)
{
    testsupport::PhasedPvLoop loop;
    loop.period_ms = r.period_ms;
    loop.tau_ms = r.tau_ms;
    loop.rate = r.rate;
    loop.offset_ms = 0.3 * r.period_ms;
    loop.pressure_noise = noise.pressure;
    loop.volume_noise = noise.volume;
    loop.seed = seed;
    return loop;
}

// The span of samples the loop's end points are read over: the mean's noise a five-hundredth of
// the loop's swing (98 mmHg, 60 uL), 1 to 2 % of the loop.
double EndPointSpan(const PvNoise& noise, double loop_samples)
{
    const double relative = std::max(noise.pressure / 98.0, noise.volume / 60.0);
    return std::clamp(std::ceil(std::pow(relative / 0.002, 2.0)), 1.0, std::max(1.0, std::floor(loop_samples / 50.0)));
}

// The least-squares line y = a + b x of the points, with the standard errors of b and of the
// x-axis intercept -a / b the points' scatter about it gives, and the largest share of b that
// errors in x (no larger than that scatter over b) can take off it: the scatter's variance over b
// times the points' count over their spread in x, divided by b.
struct LineFit
{
    double slope, intercept_x, slope_error, intercept_x_error, dilution;
};
LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i] / n;
        my += y[i] / n;
    }
    double sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    const double b = sxy / sxx, a = my - b * mx;
    double sse = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        sse += std::pow(y[i] - a - b * x[i], 2.0);
    const double s = std::sqrt(sse / (n - 2.0));
    const double x0 = -a / b;
    return {b, x0, s / std::sqrt(sxx), s / std::fabs(b) * std::sqrt(1.0 / n + (mx - x0) * (mx - x0) / sxx),
            s * s / (b * b) * n / sxx};
}

} // namespace

// A vena cava occlusion: the preload falls by 4 uL a beat over ten loops (EDV 116 to 80 uL) at
// the rat's and the mouse's rates, clean and under 0.5 to 3 mmHg and 0.5 to 2 uL of noise, 20
// noise draws each; the whole loops are found, each once, and the ESPVR and EDPVR fitted over
// them are the heart's: Ees 2 mmHg/uL, V0 15 uL, EDP = 0.5 exp(0.0231 V). Clean, end-systole is
// the ejection's end, ESV_k and ESP_k, and the ESPVR is the heart's to rounding (end-systole read
// one sample early, on the ejection's last sample, read ESV_k + SV_k / E, E the ejection's
// samples, and the ESPVR 1.3 % low at E = 100). Under noise end-systole may be found a sample or
// two early: that reads ESV_k + SV_k / E a sample and ESP_k + 10 sin(pi / E); with SV_k = 4/3
// ESV_k - 20 here the read ESV is ESV_k (1 + q) - 20 / E, q = 4 / (3 E), so the ESPVR so read is
// Ees / (1 + q) and its V0 is V0 (1 + q) - 20 / E - 10 sin(pi / E) (1 + q) / Ees. Each is held
// within that for two samples, four standard errors of the loops' own scatter about the fitted
// line and the most that errors in ESV within that scatter take off the slope; the EDPVR's
// stiffness within four standard errors of the scatter of log EDP.
TEST(PVLoopRelations, AnOcclusionSeriesReadsTheHeartsEspvrAndEdpvr)
{
    constexpr int kLoops = 12;
    for (const LoopRate& r : kRodents)
        for (const PvNoise& noise : kPvNoises)
            for (unsigned seed = 4; seed <= (noise.pressure > 0.0 ? 23u : 4u); ++seed) {
                SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, noise " << noise.pressure
                                                << " mmHg " << noise.volume << " uL, seed " << seed);
                testsupport::PhasedPvLoop loop = RodentLoop(r, noise, seed);
                loop.preload_fall_ul = 4.0;
                CPVLoopDetection d;
                d.Load(loop.Pressure(kLoops), loop.Volume(kLoops), {}, 150.0, 0.0, 150.0, 0.0,
                       static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                // Loop 0 is cut by the recording's start, loop 11 by its end.
                ASSERT_EQ(d.NumCycles(), 10);
                const double points = r.rate / 1000.0;
                // Each from the lowest pressure before its upstroke: in the previous loop's
                // relaxation, whose tail under noise is as low, or the filling, which under the
                // small preload of the last loops rises by little more than a mmHg.
                for (int k = 0; k < 10; ++k) {
                    const double start = d.CycleStarts()[static_cast<size_t>(k)] / points;
                    EXPECT_GE(start, loop.LoopStart(k + 1) - 0.2 * r.period_ms) << "loop " << k + 1;
                    EXPECT_LE(start, loop.LoopStart(k + 1) + 0.5 * r.period_ms) << "loop " << k + 1;
                }
                std::vector<std::vector<double>> rows = d.CycleValues();
                std::vector<double> esv, esp, edv, log_edp;
                bool positive = true;
                for (const std::vector<double>& row : rows) {
                    esv.push_back(row[CPVLoopRelations::ESV]);
                    esp.push_back(row[CPVLoopRelations::ESP]);
                    edv.push_back(row[CPVLoopRelations::EDV]);
                    positive = positive && row[CPVLoopRelations::EDP] > 0.0;
                    log_edp.push_back(std::log(std::max(1e-9, row[CPVLoopRelations::EDP])));
                }
                const CPVLoopInput in = RelationsInput(d, rows.size(), 150.0, 150.0, r.rate);
                CPVLoopRelations relations;
                relations.m_use_occlusion = false; // fitted across the loops
                CPVAxisRanges ranges;
                wxString report;
                ASSERT_EQ(relations.Update(rows, in, ranges, report, {}), CPVLoopRelations::COMPLETE)
                    << relations.m_relation_status;
                const auto at = [](FunctionParser& relation, double volume) {
                    double vars[1] = {volume};
                    return relation.Eval(vars);
                };
                const double ees = (at(relations.m_espvr_parser, 100.0) - at(relations.m_espvr_parser, 0.0)) / 100.0;
                const double beta =
                    std::log(at(relations.m_edpvr_parser, 100.0) / at(relations.m_edpvr_parser, 0.0)) / 100.0;
                // End-systole up to two samples early along the ejection, or end-diastole up to
                // two into the filling, moves the relations by as much as the loops' points so
                // read move them (see above, with 2 q for q).
                const double e = 0.25 * r.period_ms * points, f = 0.5 * r.period_ms * points;
                const double q = 2.0 * 4.0 / (3.0 * e);
                const double kEes = testsupport::PhasedPvLoop::kEes, kV0 = testsupport::PhasedPvLoop::kV0;
                const double ees_resolution = kEes - kEes / (1.0 + q) + 1e-4;
                const double v0_resolution =
                    std::fabs(kV0 * q - 40.0 / e) + 10.0 * std::sin(2.0 * M_PI / e) * (1.0 + q) / kEes + 0.01;
                std::vector<double> edv_early, log_edp_early;
                for (int k = 1; k <= 10; ++k) {
                    edv_early.push_back(loop.Edv(k) - 2.0 * (loop.Edv(k) - loop.Esv(k - 1)) / f);
                    log_edp_early.push_back(std::log(loop.Edp(k) - 2.0 * (loop.Edp(k) - 2.0) / f));
                }
                const double beta_true = testsupport::PhasedPvLoop::EdpBeta();
                const double beta_resolution = std::fabs(FitLine(edv_early, log_edp_early).slope - beta_true) + 1e-5;
                if (noise.pressure == 0.0) {
                    EXPECT_NEAR(ees, kEes, 1e-4) << "Ees";
                    EXPECT_NEAR(relations.m_v0, kV0, 0.01) << "V0";
                    EXPECT_NEAR(beta, beta_true, beta_resolution) << "EDPVR stiffness";
                    // PVA and PE of each loop from the heart's own relations, ESPVR 2 (V - 15) and
                    // EDPVR 0.5 exp(beta V): the area under the ESPVR from where the two meet up to
                    // ESV, plus the work from end-diastole to end-systole (the ejection's (EDV -
                    // ESV)(ESP + 20 / pi)), less the area under the EDPVR from their meeting up to
                    // EDV; PE is PVA less the loop's work (the ejection's less the filling's, from
                    // the loop before's ESV at 2 mmHg up to EDP). Relations read within the
                    // resolutions above move PE, about Ees (ESV - V0)^2 / 2, by its share of Ees
                    // and twice V0's of ESV - V0, and PVA by as much.
                    constexpr double kEnergy = 1.33e-4; // mmHg uL as mJ
                    double meet = kV0; // Newton's steps from V0, where the EDPVR is still flat
                    for (int step = 0; step < 50; ++step)
                        meet -= (kEes * (meet - kV0) - 0.5 * std::exp(beta_true * meet)) /
                                (kEes - 0.5 * beta_true * std::exp(beta_true * meet));
                    for (int k = 1; k <= 10; ++k) {
                        SCOPED_TRACE(testing::Message() << "loop " << k);
                        const std::vector<double>& row = rows[static_cast<size_t>(k - 1)];
                        const double edv_k = loop.Edv(k), esv_k = loop.Esv(k), esp_k = loop.Esp(k);
                        const double under_espvr = kEes * ((esv_k - kV0) * (esv_k - kV0) - (meet - kV0) * (meet - kV0)) / 2.0;
                        const double ejection = (edv_k - esv_k) * (esp_k + 20.0 / M_PI);
                        const double under_edpvr = 0.5 / beta_true * (std::exp(beta_true * edv_k) - std::exp(beta_true * meet));
                        const double pva = kEnergy * (under_espvr + ejection - under_edpvr);
                        const double sw =
                            kEnergy * (ejection - (edv_k - loop.Esv(k - 1)) * (2.0 + loop.Edp(k)) / 2.0);
                        const double pe = pva - sw;
                        const double pe_allowed =
                            kEnergy * kEes * (esv_k - kV0) * (esv_k - kV0) / 2.0 *
                            (ees_resolution / kEes + 2.0 * v0_resolution / (esv_k - kV0));
                        EXPECT_NEAR(row[CPVLoopRelations::PVA], pva, pe_allowed + 0.005 * pva) << "PVA";
                        EXPECT_NEAR(row[CPVLoopRelations::PE], pe, pe_allowed + 0.005 * pva) << "PE";
                    }
                    continue;
                }
                // Ten loops' scatter has eight degrees of freedom: six standard errors leave three
                // draws in 10 000 of Student's distribution beyond.
                const LineFit espvr = FitLine(esv, esp);
                EXPECT_NEAR(ees, kEes, ees_resolution + 6.0 * espvr.slope_error + espvr.dilution * kEes) << "Ees";
                EXPECT_NEAR(relations.m_v0, kV0, v0_resolution + 6.0 * espvr.intercept_x_error) << "V0";
                if (positive) {
                    const LineFit edpvr = FitLine(edv, log_edp);
                    EXPECT_NEAR(beta, beta_true, beta_resolution + 6.0 * edpvr.slope_error + edpvr.dilution * beta_true)
                        << "EDPVR stiffness";
                }
            }
}

// A small mitral regurgitation: 6 uL of the 60-uL stroke leak back over the isovolumic contraction,
// before the pressure has risen, at the rat's and the mouse's rates, clean and under the table's
// noises over 20 draws. EDV is the volume at the onset of contraction (120 uL), ESV that at the
// ejection's end (60 uL; end-systole read a sample early, on the ejection, read 61.2 at the
// mouse's 50 samples an ejection), SV the whole 60 uL the ventricle gives and EF 50 %; ESP
// 90 mmHg; SW the loop's area, 6 uL at the contraction's mean 49 mmHg
// and 54 uL at the ejection's 90 + 20 / pi less the filling's 60 x 5; the heart rate the train's.
// Under noise ESV is held within four SDs of its mean over the span and two samples of the
// ejection either side of where it ends (as the steady loops' table holds), EDV as said below
// (the leak has lowered the samples after end-diastole, which a mean from there reads 0.9 uL
// low), and SW within four
// SDs of the area's noise: the pressure's noise times the root of the sum of the squared volume
// steps, the volume's times that of the pressure steps (noise and all), and their product's.
TEST(PVLoopDetection, AMitralRegurgitationKeepsItsVolumesAndWork)
{
    constexpr int kLoops = 7;
    constexpr double kLeak = 6.0, kEnergy = 1.33e-4;
    const double area = kLeak * 49.0 + (60.0 - kLeak) * (90.0 + 20.0 / M_PI) - 60.0 * 5.0;
    for (const LoopRate& r : kRodents)
        for (const PvNoise& noise : kPvNoises) {
            // EDV's error summed over the draws: no bias beyond four SDs of its mean.
            double edv_error = 0.0, edv_variance = 0.0;
            long edv_rows = 0;
            for (unsigned seed = 4; seed <= (noise.pressure > 0.0 ? 23u : 4u); ++seed) {
                SCOPED_TRACE(testing::Message() << "period " << r.period_ms << " ms, noise " << noise.pressure
                                                << " mmHg " << noise.volume << " uL, seed " << seed);
                testsupport::PhasedPvLoop loop = RodentLoop(r, noise, seed);
                loop.regurgitation_ul = kLeak;
                CPVLoopDetection d;
                d.Load(loop.Pressure(kLoops), loop.Volume(kLoops), {}, 120.0, 0.0, 150.0, 0.0,
                       static_cast<float>(r.rate));
                ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
                ASSERT_EQ(d.NumCycles(), 5);
                const double loop_samples = r.period_ms * r.rate / 1000.0;
                const double e = 0.25 * loop_samples;
                const double step = (60.0 - kLeak) / e;
                const double span = EndPointSpan(noise, loop_samples);
                // The area's noise, summed over a loop's samples from its boundary to the next
                // (which the noise moves along the flat filling: a loop may hold 275 samples of
                // a 200-sample heart beat).
                const auto AreaSd = [&](long a, long b) {
                    double volume_steps = 0.0, pressure_steps = 0.0;
                    for (long j = a + 1; j < b; ++j) {
                        const double t0 = (j - 1) * 1000.0 / r.rate, t1 = j * 1000.0 / r.rate;
                        volume_steps += std::pow(loop.At(t1).volume - loop.At(t0).volume, 2.0);
                        pressure_steps += std::pow(loop.At(t1).pressure - loop.At(t0).pressure, 2.0) +
                                          2.0 * noise.pressure * noise.pressure;
                    }
                    return std::sqrt(std::pow(noise.pressure, 2.0) * volume_steps +
                                     std::pow(noise.volume, 2.0) * pressure_steps +
                                     2.0 * static_cast<double>(b - a) * std::pow(noise.pressure * noise.volume, 2.0));
                };
                // The rate runs from one upstroke's crossing of the loop's middle pressure to the
                // next: each crossing moves by the noise over the contraction's slope (82 mmHg
                // over a twentieth of the loop), the period by the root of two times that.
                const double crossing_sd = noise.pressure / (82.0 / (0.05 * loop_samples));
                const double hr = 60000.0 / r.period_ms;
                const double hr_allowed = hr * (1e-3 + 4.0 * std::sqrt(2.0) * crossing_sd / loop_samples);
                for (int i = 0; i < d.NumCycles(); ++i) {
                    const std::vector<double>& row = d.CycleValues()[static_cast<size_t>(i)];
                    const double area_sd = AreaSd(d.CycleStarts()[static_cast<size_t>(i)],
                                                  d.CycleStarts()[static_cast<size_t>(i) + 1]);
                    EXPECT_NEAR(row[2], hr, hr_allowed) << "HR";
                    if (noise.pressure == 0.0) {
                        EXPECT_NEAR(row[12], 120.0, 1e-3) << "EDV";
                        EXPECT_NEAR(row[11], 60.0, 1e-3) << "ESV";
                        EXPECT_NEAR(row[13], 60.0, 1e-3) << "SV";
                        EXPECT_NEAR(row[15], 50.0, 1e-3) << "EF";
                        EXPECT_NEAR(row[3], 90.0, 1e-3) << "ESP";
                        EXPECT_NEAR(row[4], 8.0, 1e-3) << "EDP";
                        EXPECT_NEAR(row[16], kEnergy * area, 0.005 * kEnergy * area) << "SW";
                        continue;
                    }
                    // EDV is read off the lines fitted to the volume over L = two spans either side
                    // of end-diastole, the two averaged: the SD of a line's end is the noise times
                    // sqrt((4 L - 2) / (L (L + 1))), of the average of two that over root 2; held
                    // within four of those and a sample of the filling, where the corner found a
                    // sample off moves the lines' ends (under 3 mmHg the span's means alone
                    // bottomed out up to 20 samples early in the filling, EDV 114.4 at 400 samples
                    // a loop).
                    const double l = 2.0 * span;
                    const double edv_sd = noise.volume * std::sqrt((4.0 * l - 2.0) / (2.0 * l * (l + 1.0)));
                    EXPECT_NEAR(row[12], 120.0, 4.0 * edv_sd + 60.0 / (0.5 * loop_samples)) << "EDV";
                    edv_error += row[12] - 120.0;
                    edv_variance += edv_sd * edv_sd;
                    ++edv_rows;
                    EXPECT_NEAR(row[11], 60.0, 4.0 * noise.volume / std::sqrt(span) + 2.0 * step + step) << "ESV";
                    EXPECT_NEAR(row[16], kEnergy * area, kEnergy * (0.005 * area + 4.0 * area_sd)) << "SW";
                }
            }
            if (edv_rows > 0) {
                EXPECT_NEAR(edv_error / static_cast<double>(edv_rows), 0.0,
                            4.0 * std::sqrt(edv_variance) / static_cast<double>(edv_rows))
                    << "mean EDV error, period " << r.period_ms << " ms, noise " << noise.pressure << " mmHg "
                    << noise.volume << " uL";
            }
        }
}
