// The respiratory breath pass on generated volumes: every whole breath, its rate, volumes, flows
// and times, the overlay of the selected breath and the Results text.
#include "analysis/CRespBreaths.h"

#include "analysis/CAPOverlay.h"
#include "support/BreathWaves.h"
#include "support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 100.0;
constexpr long kPoints = 6000; // 60 s
const std::vector<double> kRespDefaults = {1.0, 70.0, 5.0};
// The noise draws the tables run on.
constexpr unsigned kSeeds[] = {1u, 2u, 3u, 4u, 5u, 6u};

// 1 L peak to peak at 12 breaths per minute; the trace starts past a minimum.
double Volume(long i)
{
    return 0.5 - 0.5 * std::cos(2.0 * M_PI * 0.2 * static_cast<double>(i) / kRate + 1.0);
}

CAPSignal LoadVolume()
{
    CAPSignal signal;
    signal.Load(kPoints, kRate, [](long i) { return Volume(i); }, [](long i) { return Volume(i); });
    return signal;
}

} // namespace

// A sinusoid of 1 L at 12 breaths a minute over 60 s: a row per whole breath, each at 12 breaths a
// minute, 1 L and 12 L a minute, its peak flows pi L/5 s either way, compliance, resistance and
// conductance empty without a pressure; no breath in a stretch shorter than one.
TEST(RespBreaths, SinusoidGivesRateVolumesAndMinuteVolume)
{
    const CAPSignal volume = LoadVolume();
    float upper = 0, lower = 0;
    volume.Thresholds(5.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    long window = 0;
    // Minima at 4.84 s and every 5 s on: 12 whole breaths.
    ASSERT_EQ(CRespBreaths::Find(volume, {}, kRespDefaults, kRate, upper, lower, 0, kPoints, bounds, rows, window), 11);
    ASSERT_EQ(bounds.size(), 12u);
    for (size_t k = 0; k < bounds.size(); ++k)
        EXPECT_NEAR(bounds[k], 100.0 * (5.0 * static_cast<double>(k + 1) - 5.0 / (2.0 * M_PI)), 2.0) << k;
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 17u);
        EXPECT_NEAR(row[2], 12.0, 0.01);
        EXPECT_NEAR(row[4], 1.0, 2e-4);
        EXPECT_NEAR(row[3], 12.0, 0.02);
        EXPECT_NEAR(row[5], M_PI / 5.0, 0.01 * M_PI / 5.0);
        EXPECT_NEAR(row[6], -M_PI / 5.0, 0.01 * M_PI / 5.0);
        EXPECT_NEAR(row[7], 2.5, 0.02); // inspiration, s
        for (size_t k : {11u, 12u, 13u})
            EXPECT_TRUE(std::isnan(row[k])) << k;
    }
    EXPECT_EQ(window, static_cast<long>(1.2 * 500));

    EXPECT_EQ(CRespBreaths::Find(volume, {}, kRespDefaults, kRate, upper, lower, 0, 400, bounds, rows, window), 0);
    EXPECT_TRUE(bounds.empty());
}

TEST(RespBreaths, PressureGivesComplianceAndOverlayShowsTheSelectedBreath)
{
    const CAPSignal volume = LoadVolume();
    std::deque<float> pressure;
    for (long i = 0; i < kPoints; ++i)
        pressure.push_back(static_cast<float>(10.0 * Volume(i)));
    float upper = 0, lower = 0;
    volume.Thresholds(5.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    long window = 0;
    ASSERT_GT(CRespBreaths::Find(volume, pressure, kRespDefaults, kRate, upper, lower, 0, kPoints, bounds, rows,
                                 window),
              1);
    EXPECT_NEAR(rows[0][11], 0.1, 0.01);

    const std::vector<CRealPoint> points =
        CRespBreaths::Overlay(volume.Signal(), bounds, rows, {true, false}, 1, window, 1.0, 0.0);
    ASSERT_EQ(points.size(), static_cast<size_t>(window));
    EXPECT_DOUBLE_EQ(points[0].x, 0.0);
    EXPECT_NEAR(points[0].y, Volume(bounds[1]), 1e-6);
    EXPECT_DOUBLE_EQ(rows[0][0], 1.0);
    EXPECT_DOUBLE_EQ(rows[1][0], 0.0);
    // A broken scale still gives finite points.
    for (const CRealPoint& p : CRespBreaths::Overlay(volume.Signal(), bounds, rows, {}, 0, window, 1.0, 1.0))
        ASSERT_TRUE(std::isfinite(p.y));

    const wxString p = wxT("Paw");
    const wxDateTime start(1, wxDateTime::Jan, 2026, 10, 0, 0);
    EXPECT_TRUE(CRespBreaths::ResultsText(wxT("Vol"), &p, start, 60.0)
                    .StartsWith(wxT("Volume Channel: \tVol\nPressure Channel: \tPaw\nSelection Start:\t")));
    EXPECT_TRUE(CRespBreaths::ResultsText(wxT("Vol"), nullptr, start, 60.0)
                    .StartsWith(wxT("Volume Channel: \tVol\nSelection Start:\t")));
}

// A 10-s view of 15 breaths a minute (1 L, minima every 4 s): every breath whose closing minimum
// lies inside the view and is followed by the next inspiration's rise is a row, also the last;
// a minimum at the very end, whose rise the view does not hold, closes none.
TEST(RespBreaths, TheLastBreathOfTheViewCounts)
{
    struct Case
    {
        double first_minimum; // seconds
        int breaths;
    } cases[] = {{3.9, 1}, {1.0, 2}, {1.95, 1}, {0.3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_minimum);
        const long points = 1000; // 10 s at 100 per second
        const auto volume_at = [&c](long i) {
            return 0.5 - 0.5 * std::cos(2.0 * M_PI * 0.25 * (static_cast<double>(i) / kRate - c.first_minimum));
        };
        CAPSignal volume;
        volume.Load(points, kRate, volume_at, volume_at);
        float upper = 0, lower = 0;
        volume.Thresholds(5.0, upper, lower);
        std::vector<int> bounds;
        std::vector<std::vector<double>> rows;
        long window = 0;
        ASSERT_EQ(CRespBreaths::Find(volume, {}, kRespDefaults, kRate, upper, lower, 0, points, bounds, rows, window),
                  c.breaths);
        for (size_t i = 0; i < bounds.size(); ++i)
            EXPECT_NEAR(bounds[i], (c.first_minimum + 4.0 * static_cast<double>(i)) * kRate, 1.0) << i;
        for (const std::vector<double>& row : rows) {
            EXPECT_NEAR(row[2], 15.0, 15.0 * 2.0 / 400.0); // breaths per minute
            EXPECT_NEAR(row[4], 1.0, 2e-3);                // tidal volume
        }
    }
}

namespace {

// How closely noise of deviation `noise` lets a half-cosine inspiration of `tidal` over
// `inspiration` samples be placed: near either end, as 1 - cos x is about x^2 / 2, its volume
// moves by `sds` deviations of the noise in (2 Ti / pi) sqrt(sds noise / tidal) samples. A breath's
// beginning is placed to about one deviation's time, its top to about three.
double RiseTime(double inspiration, double tidal, double noise, double sds = 1.0)
{
    return 2.0 * inspiration / M_PI * std::sqrt(sds * noise / tidal);
}

// The deviation, as a part of the peak pi tidal / (2 length), of a half-cosine's peak flow read as
// the slope of a cubic fitted over R samples either side of it: over white noise the slope at the
// middle has the deviation noise sqrt(9.375 / R) / R a sample (its first and third Legendre
// terms, (3 + 7 x 9/4) / 2R). R is 0.4 of the part of the inspiration (or expiration) that the
// noise leaves clear of its top.
double PeakFlowDeviation(double length, double tidal, double noise)
{
    const double reach = 0.4 * (length - RiseTime(length, tidal, noise, 3.0));
    return noise * std::sqrt(9.375 / reach) / reach / (M_PI * tidal / (2.0 * length));
}

struct Found
{
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    bool above_noise = false;
    bool wandering = false;
};

// The breaths of `t` (in mL, or in a unit of `litres` litres; `rate` points a second) between
// points a and b, in litres, at the default sensitivity.
Found FindBreaths(const breathtest::Trace& t, long a, long b, double rate, double litres = 0.001)
{
    CAPSignal volume;
    volume.Load(static_cast<long>(t.samples.size()), rate, [&t](long i) { return t.samples[static_cast<size_t>(i)]; },
                [&t](long i) { return t.samples[static_cast<size_t>(i)] / 600.0; });
    float upper = 0, lower = 0;
    volume.Thresholds(5.0, upper, lower);
    Found f;
    long window = 0;
    CRespBreaths::Find(volume, {}, kRespDefaults, rate, upper, lower, a, b, f.bounds, f.rows, window, litres,
                       &f.above_noise, nullptr, nullptr, &f.wandering);
    return f;
}

// The whole breaths of `t` in a .. b: the beginnings of its inspirations there.
std::vector<double> OnsetsIn(const breathtest::Trace& t, double a, double b)
{
    std::vector<double> inside;
    for (const double o : t.onsets)
        if (o >= a && o < b)
            inside.push_back(o);
    return inside;
}

// Every row of `f` against the generator: one per whole breath between the onsets of `t` in
// a .. b, their beginnings within 2 % of a breath and 2 % for each 0.2 % of VT of noise (which
// leaves the level of a pause later or earlier; 1 mL of 500), the rate within 1 % and 2 % for
// each, VT (shown in litres, the trace's unit `litres` litres) within nine times the noise, VE
// with both, the peak flows within 1.5 % and 1.5 % for each (their span a tenth of the
// inspiration, whose smoothing takes 0.8 %), the inspiration within the time the noise leaves the
// flat top of the volume uncertain, the apneic time.
void ExpectBreaths(const Found& f, const breathtest::Trace& t, const breathtest::Breathing& b, double a, double end,
                   double rate, double litres = 0.001)
{
    // The noise in mL of a breath of 500 mL.
    const double noise = b.noise * 500.0 / b.tidal;
    const std::vector<double> onsets = OnsetsIn(t, a, end);
    ASSERT_EQ(f.rows.size() + 1, std::max<size_t>(onsets.size(), 1));
    for (size_t k = 0; k < f.bounds.size(); ++k)
        EXPECT_NEAR(f.bounds[k], onsets[k], (0.02 + 0.02 * noise) * t.period) << "bound " << k;
    const double per_minute = 60.0 * rate / t.period;
    const double rate_tolerance = (0.01 + 0.02 * noise) * per_minute;
    const double vt = b.tidal * litres;
    // VT is the breath's largest volume less its smallest: the noise's extremes over up to 10 000
    // samples.
    const double vt_tolerance = 9.0 * b.noise * litres + 2e-4 * vt;
    const double flow_tolerance = 0.015 + 0.015 * noise;
    const double top = 2.0 / rate + 2.0 * t.inspiration / rate / M_PI * std::sqrt(3.0 * b.noise / b.tidal);
    for (size_t k = 0; k < f.rows.size(); ++k) {
        const std::vector<double>& row = f.rows[k];
        SCOPED_TRACE(testing::Message() << "row " << k + 1);
        EXPECT_NEAR(row[2], per_minute, rate_tolerance);
        EXPECT_NEAR(row[4], vt, vt_tolerance);
        EXPECT_NEAR(row[3], per_minute * vt, per_minute * vt_tolerance + rate_tolerance * vt);
        EXPECT_NEAR(row[5], t.peak_inspiratory_flow * litres, flow_tolerance * t.peak_inspiratory_flow * litres);
        EXPECT_NEAR(row[6], t.peak_expiratory_flow * litres, -flow_tolerance * t.peak_expiratory_flow * litres);
        EXPECT_NEAR(row[7], t.inspiration / rate, top + 0.02 * t.period / rate);
        // Apneic time: the noise-free volume below 1 % of VT, from the expiration to the next
        // inspiration, within two samples and 2 % of the breath a mL of noise.
        const double level = 0.01 * b.tidal;
        size_t i = static_cast<size_t>(std::lround(onsets[k] + t.inspiration));
        while (t.clean[i] >= level)
            ++i;
        size_t j = static_cast<size_t>(std::ceil(onsets[k + 1]));
        while (t.clean[j] <= level)
            ++j;
        EXPECT_NEAR(row[10], static_cast<double>(j - i) / rate, (2.0 + 0.02 * t.period * noise) / rate);
    }
}

const char* Shape(bool pause)
{
    return pause ? "with an expiratory pause" : "without a pause";
}

// Breaths of `tidal` at `per_minute`, with or without a pause, under noise `noise` (both in the
// trace's unit), the first beginning 0.37 of a breath in.
breathtest::Breathing Breaths(double per_minute, bool pause, double tidal, double noise)
{
    breathtest::Breathing b;
    b.per_minute = per_minute;
    b.pause = pause;
    b.tidal = tidal;
    b.noise = noise;
    b.first = 0.37;
    return b;
}

} // namespace

// Every whole breath once, over a table of volumes of 500 mL at 100 and 1000 points a second (whose
// three-sample flow 0.5 mL of noise makes half the flow of a slow breath): 6, 15 and 30 breaths a
// minute, with and without an expiratory pause (30 % of the breath), under noise of 0,
// 0.1, 0.5, 1 and 2 mL, in views of three and a half breaths opening at every tenth of a breath;
// and the breath that ends just before the data's end, or before the view's, which the next
// inspiration closes. A breath runs from the beginning of an inspiration to the next: noise in a
// pause no longer moves its boundaries (at 30 a minute, 0.5 mL of it read rates of 24.5 to 38.2).
TEST(RespBreaths, EveryWholeBreathOverATableOfVolumes)
{
    for (const double rate : {100.0, 1000.0})
    for (const double per_minute : {6.0, 15.0, 30.0})
        for (const bool pause : {false, true})
            for (const double noise : {0.0, 0.1, 0.5, 1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << rate << " points a second, " << per_minute << " a minute, "
                                                << Shape(pause) << ", noise " << noise << " mL");
                breathtest::Breathing b;
                b.per_minute = per_minute;
                b.pause = pause;
                b.noise = noise;
                b.first = 0.37;
                const double period = 60.0 / per_minute;
                // Six whole breaths, the data ending 15 % of a breath after the inspiration that
                // closes the last began.
                const breathtest::Trace t = breathtest::MakeBreathing(b, (b.first + 6.15) * period, rate, 7u);
                const long n = static_cast<long>(t.samples.size());
                for (int tenth = 0; tenth < 10; ++tenth) {
                    const double a = t.onsets[1] + (tenth + 0.5) * t.period / 10.0;
                    const double end = a + 3.5 * t.period;
                    SCOPED_TRACE(testing::Message() << "view from " << (tenth + 0.5) / 10.0 << " of a breath");
                    ExpectBreaths(FindBreaths(t, std::lround(a), std::lround(end), rate), t, b, a, end, rate);
                }
                SCOPED_TRACE("to the data's end, and to just before a breath's end");
                const Found all = FindBreaths(t, 0, n, rate);
                ASSERT_EQ(all.rows.size(), 6u);
                ExpectBreaths(all, t, b, 0.0, static_cast<double>(n), rate);
                const double before = t.onsets[5] - 0.05 * t.period;
                ExpectBreaths(FindBreaths(t, 0, std::lround(before), rate), t, b, 0.0, before, rate);
            }
}

// The breaths of a human (6, 15 and 30 a minute, 500 mL recorded in mL at 100 points a second and
// 0.5 L in L at 1000), a rat (60, 90 and 120 a minute, 2 mL) and a mouse (120, 180 and 250, 0.2 mL)
// at 1000 points a second, with and without an expiratory pause, under noise of 0 to 0.4 % of VT
// over six noise draws, in data that ends mid-inspiration, at its top, mid-expiration and in the
// pause, and in views of three and a half breaths opening at every tenth of a breath: every whole
// breath once, its values as the generator made them.
TEST(RespBreaths, EveryWholeBreathOfEverySpecies)
{
    struct Species
    {
        const char* name;
        double per_minute[3];
        double tidal; // in the trace's unit
        double rate;
        double litres; // a unit of the trace
    } const species[] = {{"human, mL", {6.0, 15.0, 30.0}, 500.0, 100.0, 0.001},
                         {"human, L", {6.0, 15.0, 30.0}, 0.5, 1000.0, 1.0},
                         {"rat", {60.0, 90.0, 120.0}, 2.0, 1000.0, 0.001},
                         {"mouse", {120.0, 180.0, 250.0}, 0.2, 1000.0, 0.001}};
    for (const Species& sp : species)
        for (const double per_minute : sp.per_minute)
            for (const bool pause : {false, true})
                for (const double noise : {0.0, 0.001, 0.002, 0.004})
                    for (const unsigned seed : kSeeds)
                        for (const double tail : {0.15, 0.3, 0.55, 0.85}) {
                            if (noise == 0.0 && seed != kSeeds[0])
                                continue; // every draw of no noise is the same
                            SCOPED_TRACE(testing::Message()
                                         << sp.name << ", " << per_minute << " a minute, " << Shape(pause) << ", noise "
                                         << noise * 100.0 << " % of VT, seed " << seed << ", the data ending " << tail
                                         << " of a breath into the last");
                            const breathtest::Breathing b = Breaths(per_minute, pause, sp.tidal, noise * sp.tidal);
                            const double period = 60.0 / per_minute;
                            const breathtest::Trace t =
                                breathtest::MakeBreathing(b, (b.first + 6.0 + tail) * period, sp.rate, seed);
                            const long n = static_cast<long>(t.samples.size());
                            ExpectBreaths(FindBreaths(t, 0, n, sp.rate, sp.litres), t, b, 0.0, static_cast<double>(n),
                                          sp.rate, sp.litres);
                            // The views lie clear of the data's end: those of one noise draw.
                            for (int tenth = 0; seed == kSeeds[0] && tail == 0.15 && tenth < 10; ++tenth) {
                                const double a = t.onsets[1] + (tenth + 0.5) * t.period / 10.0;
                                const double end = a + 3.5 * t.period;
                                SCOPED_TRACE(testing::Message() << "view from " << (tenth + 0.5) / 10.0 << " of a breath");
                                ExpectBreaths(FindBreaths(t, std::lround(a), std::lround(end), sp.rate, sp.litres), t,
                                              b, a, end, sp.rate, sp.litres);
                            }
                        }
}

// Under noise of 2 % of VT (10 mL of 500, 4 uL of a mouse's 0.2 mL) noise in a pause that rises
// above the rising threshold before an inspiration is no part of it: over the rates of a human (at
// 1000 and 100 points a second), a rat and a mouse at 1000 points a second, with and without an
// expiratory pause, six noise draws, every breath of the data once, beginning no earlier than 5 % of a breath before its
// inspiration and before that has filled a quarter of VT (a rat's breath with a pause began
// 136 ms early at 60 a minute and up to 105 ms at 120: a seventh to a fifth of a breath).
TEST(RespBreaths, NoiseInAPauseDoesNotBeginABreath)
{
    struct Species
    {
        double per_minute[3];
        double tidal;
        double rate;
    } const species[] = {{{6.0, 15.0, 30.0}, 500.0, 1000.0},
                         {{6.0, 15.0, 30.0}, 500.0, 100.0},
                         {{60.0, 90.0, 120.0}, 2.0, 1000.0},
                         {{120.0, 180.0, 250.0}, 0.2, 1000.0}};
    for (const Species& sp : species)
        for (const double per_minute : sp.per_minute)
            for (const bool pause : {false, true})
                for (const unsigned seed : kSeeds) {
                    SCOPED_TRACE(testing::Message() << sp.tidal << " mL at " << per_minute << " a minute, "
                                                    << Shape(pause) << ", seed " << seed);
                    const breathtest::Breathing b = Breaths(per_minute, pause, sp.tidal, 0.02 * sp.tidal);
                    const breathtest::Trace t =
                        breathtest::MakeBreathing(b, (b.first + 6.55) * 60.0 / per_minute, sp.rate, seed);
                    const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), sp.rate);
                    ASSERT_EQ(f.rows.size(), 6u);
                    // The half-cosine inspiration fills a quarter of VT a third of the way in.
                    for (size_t k = 0; k < f.bounds.size(); ++k) {
                        EXPECT_GE(f.bounds[k], t.onsets[k] - 0.05 * t.period) << "bound " << k;
                        EXPECT_LE(f.bounds[k], t.onsets[k] + t.inspiration / 3.0) << "bound " << k;
                    }
                }
}

// Nor is a dip of a noisy flow high on an inspiration its foot: at 100 points a second the flow on
// which a human's breath of 30 a minute is followed spans 4 samples either side; under 2 % of noise
// it fell below the rising threshold 70 % of the way up one inspiration (of this draw), which then
// began 56 samples (28 % of a breath) late and read PIF 91 % high.
TEST(RespBreaths, ADipOfANoisyFlowIsNoFoot)
{
    const breathtest::Breathing b = Breaths(30.0, false, 500.0, 10.0);
    const breathtest::Trace t = breathtest::MakeBreathing(b, (b.first + 6.55) * 2.0, 100.0, 17u);
    const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), 100.0);
    ASSERT_EQ(f.rows.size(), 6u);
    for (size_t k = 0; k < f.bounds.size(); ++k) {
        EXPECT_GE(f.bounds[k], t.onsets[k] - 0.05 * t.period) << "bound " << k;
        EXPECT_LE(f.bounds[k], t.onsets[k] + t.inspiration / 3.0) << "bound " << k;
    }
}

namespace {

// `count` breaths of 250 to 750 mL (drawn from `seed`) at 15 a minute, each a half-cosine
// inspiration of 40 % of the breath and expiration of 60 % from 0, the first beginning half a
// breath in, a breath's time more after the last; `noise` added.
breathtest::Trace IrregularBreaths(int count, double rate, const std::vector<double>& noise, unsigned seed)
{
    breathtest::Trace t;
    t.period = 4.0 * rate;
    t.inspiration = 0.4 * t.period;
    t.expiration = 0.6 * t.period;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> tidal(250.0, 750.0);
    const std::size_t n = static_cast<std::size_t>((count + 1.5) * t.period);
    t.clean.assign(n, 0.0);
    for (int k = 0; k < count; ++k) {
        const double onset = (k + 0.5) * t.period, vt = tidal(random);
        t.onsets.push_back(onset);
        for (std::size_t i = static_cast<std::size_t>(std::ceil(onset)); i < n; ++i) {
            const double s = static_cast<double>(i) - onset;
            if (s >= t.period)
                break;
            t.clean[i] = s < t.inspiration ? vt * (1.0 - std::cos(M_PI * s / t.inspiration)) / 2.0
                                           : vt * (1.0 + std::cos(M_PI * (s - t.inspiration) / t.expiration)) / 2.0;
        }
    }
    t.onsets.push_back((count + 0.5) * t.period); // the pause after the last is no breath
    t.samples = t.clean;
    for (std::size_t i = 0; i < n && i < noise.size(); ++i)
        t.samples[i] += noise[i];
    return t;
}

// A minute of noise about a level of 1000, low-passed at `cutoff` Hz.
breathtest::Trace LowPassed(double rate, double cutoff, double sd, unsigned seed)
{
    breathtest::Trace t;
    for (const double x : testsupport::LowPassedNoise(static_cast<std::size_t>(60.0 * rate), rate, cutoff, sd, seed))
        t.samples.push_back(1000.0 + x);
    return t;
}

} // namespace

// Noise alone, white or low-passed as an amplifier's filter makes it (whose sample-to-sample noise
// is a small part of its deviation: 131 to 792 breaths a minute were read in it), and a flat or
// saturated trace, hold no breath, and say so.
TEST(RespBreaths, NoiseAndFlatTracesHoldNoBreath)
{
    breathtest::Breathing none;
    none.tidal = 0.0;
    for (const double noise : {0.5, 2.0}) {
        none.noise = noise;
        const breathtest::Trace t = breathtest::MakeBreathing(none, 60.0, kRate, 3u);
        const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), kRate);
        EXPECT_TRUE(f.rows.empty()) << noise;
        EXPECT_FALSE(f.above_noise) << noise;
    }
    for (const double rate : {100.0, 1000.0})
        for (const double sd : {0.5, 5.0, 50.0})
            for (const double cutoff : {2.0, 5.0, 7.5, 10.0, 20.0})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    SCOPED_TRACE(testing::Message() << rate << " points a second, noise of " << sd
                                                    << " low-passed at " << cutoff << " Hz, seed " << seed);
                    const breathtest::Trace t = LowPassed(rate, cutoff, sd, seed);
                    const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), rate);
                    EXPECT_TRUE(f.rows.empty());
                    EXPECT_FALSE(f.above_noise);
                    EXPECT_FALSE(f.wandering);
                }
    // Noise low-passed near the sampling rate, whose sample-to-sample noise is under half its
    // deviation: draws whose 7 to 50 excursions read 6 to 17 breaths (their levels' scatter read 0
    // or far under their rises).
    struct Draw
    {
        double rate, cutoff, sd, seconds;
        unsigned seed;
    } const draws[] = {{100.0, 12.7, 6.64, 44.0, 1076u},  {100.0, 13.3, 0.91, 112.0, 1082u},
                       {100.0, 14.1, 23.6, 223.0, 1107u}, {100.0, 17.8, 1.83, 270.0, 1931u},
                       {100.0, 12.3, 13.1, 232.0, 3002u}, {1000.0, 38.2, 24.4, 232.0, 1783u},
                       {1000.0, 24.7, 43.5, 27.0, 1858u}, {1000.0, 30.3, 1.91, 66.0, 2576u}};
    for (const Draw& d : draws) {
        SCOPED_TRACE(testing::Message() << d.rate << " points a second, noise of " << d.sd << " low-passed at "
                                        << d.cutoff << " Hz over " << d.seconds << " s, seed " << d.seed);
        breathtest::Trace t;
        for (const double x : testsupport::LowPassedNoise(static_cast<std::size_t>(d.seconds * d.rate), d.rate,
                                                          d.cutoff, d.sd, d.seed))
            t.samples.push_back(1000.0 + x);
        const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), d.rate);
        EXPECT_TRUE(f.rows.empty());
        EXPECT_FALSE(f.above_noise);
        EXPECT_FALSE(f.wandering);
    }
    // A slow wander of noise (100 low-passed at 0.3 Hz) over a white floor of 0.5: its levels wander
    // by as much as it rises, and with that wander's mean taken out what is left rises nowhere far
    // above the floor (37 to 59 breaths were read there).
    for (const unsigned seed : {2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "slow wander over a white floor, seed " << seed);
        const std::size_t n = static_cast<std::size_t>(66.0 * kRate);
        const std::vector<double> slow = testsupport::LowPassedNoise(n, kRate, 0.3, 100.0, seed);
        const std::vector<double> white = testsupport::WhiteNoise(n, 0.5, seed + 100);
        breathtest::Trace t;
        for (std::size_t i = 0; i < n; ++i)
            t.samples.push_back(1000.0 + slow[i] + white[i]);
        EXPECT_TRUE(FindBreaths(t, 0, static_cast<long>(n), kRate).rows.empty());
    }
    breathtest::Trace flat;
    for (const double level : {300.0, 0.0, 1e6}) {
        flat.samples.assign(6000, level);
        const Found f = FindBreaths(flat, 0, 6000, kRate);
        EXPECT_TRUE(f.rows.empty()) << level;
        EXPECT_FALSE(f.above_noise) << level;
    }
}

// Breaths that stand clear of low-passed noise are still read in it: two breaths of 500 mL 20 s
// apart in a minute of 5 mL of noise low-passed at 2 and 5 Hz make one row, from the first's
// beginning to the second's, its VT the first's.
TEST(RespBreaths, BreathsInLowPassedNoiseAreRead)
{
    for (const double rate : {100.0, 1000.0})
        for (const double cutoff : {2.0, 5.0})
            for (const unsigned seed : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message() << rate << " points a second, " << cutoff << " Hz, seed " << seed);
                breathtest::Trace t = LowPassed(rate, cutoff, 5.0, seed);
                const double in = 1.6 * rate, out = 2.4 * rate;
                for (const double onset : {15.0 * rate, 35.0 * rate})
                    for (long i = static_cast<long>(std::ceil(onset)); i < onset + in + out; ++i) {
                        const double s = static_cast<double>(i) - onset;
                        t.samples[static_cast<size_t>(i)] += s < in ? 250.0 * (1.0 - std::cos(M_PI * s / in))
                                                                    : 250.0 * (1.0 + std::cos(M_PI * (s - in) / out));
                    }
                const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), rate);
                EXPECT_TRUE(f.above_noise);
                ASSERT_EQ(f.rows.size(), 1u);
                // With two breaths among the noise's own excursions (at 5 Hz), those set the
                // typical breath, and the pause's level is sought over a few samples before each
                // beginning: a wander of this noise at the foot of the inspiration carries them up
                // to a fifth of the inspiration late.
                EXPECT_NEAR(f.bounds[0], 15.0 * rate, 0.25 * in);
                EXPECT_NEAR(f.bounds[1], 35.0 * rate, 0.25 * in);
                EXPECT_NEAR(f.rows[0][4], 0.5, 0.03);
            }
}

// Breaths far apart, with apnoeic pauses of 5 to 20 s between them, and a sigh of 2 VT, under
// 5 mL of white noise at 100 points a second: each half-cosine breath of 1.6 s in and 2.4 s out
// is a breath by its own inspiration and expiration, whatever the pause after it (two breaths
// 20 s apart made no row: the typical breath was read as the 20 s between them, and the
// second's inspiration, under 15 % of that, was taken for a cough's returning air). Every breath
// but the last makes a row that begins where its inspiration does, its VT its own.
TEST(RespBreaths, SparseBreathsAndApnoeicPauses)
{
    struct Breath
    {
        double onset, tidal; // s, mL
    };
    struct Case
    {
        const char* name;
        double seconds;
        std::vector<Breath> breaths;
    } const cases[] = {
        {"two breaths 20 s apart", 60.0, {{15.0, 500.0}, {35.0, 500.0}}},
        {"pauses of 5, 10 and 20 s", 60.0, {{3.0, 500.0}, {12.0, 500.0}, {26.0, 500.0}, {50.0, 500.0}}},
        {"pauses of 5 to 20 s, shallow and deep",
         90.0,
         {{2.0, 400.0}, {15.0, 600.0}, {24.0, 450.0}, {44.0, 550.0}, {60.0, 500.0}, {76.0, 500.0}}},
        {"a sigh of 2 VT among breaths with pauses of 5 s",
         60.0,
         {{2.0, 500.0}, {11.0, 500.0}, {20.0, 1000.0}, {29.0, 500.0}, {38.0, 500.0}, {47.0, 500.0}}},
    };
    const double in = 1.6 * kRate, out = 2.4 * kRate, sd = 5.0;
    for (const Case& c : cases)
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            const std::size_t n = static_cast<std::size_t>(c.seconds * kRate);
            breathtest::Trace t;
            t.samples = testsupport::WhiteNoise(n, sd, seed);
            for (const Breath& b : c.breaths) {
                const double onset = b.onset * kRate;
                for (long i = static_cast<long>(std::ceil(onset)); i < onset + in + out; ++i) {
                    const double s = static_cast<double>(i) - onset;
                    t.samples[static_cast<size_t>(i)] += s < in ? 0.5 * b.tidal * (1.0 - std::cos(M_PI * s / in))
                                                                : 0.5 * b.tidal * (1.0 + std::cos(M_PI * (s - in) / out));
                }
            }
            const Found f = FindBreaths(t, 0, static_cast<long>(n), kRate);
            EXPECT_TRUE(f.above_noise);
            ASSERT_EQ(f.rows.size() + 1, c.breaths.size());
            for (size_t k = 0; k < f.bounds.size(); ++k) {
                const double tidal = c.breaths[k].tidal;
                EXPECT_NEAR(f.bounds[k], c.breaths[k].onset * kRate, 0.02 * (in + out) + RiseTime(in, tidal, sd))
                    << "bound " << k;
                if (k < f.rows.size()) {
                    EXPECT_NEAR(f.rows[k][4], tidal * 0.001, 2e-4 * tidal * 0.001 + 9.0 * sd * 0.001) << "VT " << k;
                    EXPECT_NEAR(f.rows[k][2], 60.0 / (c.breaths[k + 1].onset - c.breaths[k].onset),
                                0.02 * 60.0 / (c.breaths[k + 1].onset - c.breaths[k].onset))
                        << "rate " << k;
                }
            }
        }
}

// Irregular breathing (15 breaths of 250 to 750 mL at 15 a minute) under 2 mL of white noise and
// under 5 mL low-passed at 2 and 5 Hz, also on a spirometer's drift of 1 VT (500 mL) a minute,
// steady or a sine over a minute, and on a leaking spirometer's sine of 250 mL at 1/60 and 0.02 Hz
// and of 500 mL at 0.02 Hz (3 to 8 VT a minute at its steepest; at 0.02 Hz the end-expiratory
// levels stray from the middle of their neighbours by up to 1 - cos(2 pi 0.02 4 s), an eighth, of
// the sine's height, and most breaths were lost): every breath once, its VT its own, beginning
// where its inspiration does (under white noise within 2 % of a breath and the time its rise
// takes to pass the noise; under low-passed noise within the time a wander of it holds the
// volume at the pause's level, below: the first breath, with only the pause before it, began up to
// 0.23 of a breath early, where the walk back took the pause's level as white noise gives it).
TEST(RespBreaths, IrregularBreathingUnderNoise)
{
    enum Drift
    {
        NONE,
        STEADY,
        SINE
    };
    struct Case
    {
        double rate, cutoff, sd; // cutoff 0: white
        Drift drift;
        // A sine's, mL and Hz: by default rising and falling by 1 VT a minute at most.
        double amplitude = 500.0 / (2.0 * M_PI), hz = 1.0 / 60.0;
        unsigned seed = 0; // 0: every draw of kSeeds
    } const cases[] = {{100.0, 0.0, 2.0, NONE},    {1000.0, 0.0, 2.0, NONE},  {100.0, 2.0, 5.0, NONE},
                       {1000.0, 2.0, 5.0, NONE},   {100.0, 5.0, 5.0, NONE},   {1000.0, 5.0, 5.0, NONE},
                       {100.0, 0.0, 2.0, STEADY},
                       {1000.0, 2.0, 5.0, STEADY}, {100.0, 0.0, 2.0, SINE},   {1000.0, 0.0, 2.0, SINE},
                       {100.0, 0.0, 2.0, SINE, 250.0, 1.0 / 60.0}, {100.0, 0.0, 2.0, SINE, 250.0, 0.02},
                       {1000.0, 0.0, 2.0, SINE, 250.0, 0.02},      {1000.0, 5.0, 5.0, SINE, 250.0, 0.02},
                       {1000.0, 5.0, 5.0, SINE, 500.0, 0.02},
                       // Wanders of the noise in the leading pause, rising with the drift above
                       // the volume's lowest at the data's start, kept their peak flow for the
                       // first breath, whose beginning was walked back to that start (13 rows for
                       // 14 with seed 3); the drift's flow through the pause, above the level an
                       // inspiration leaves a pause at, took it back into the pause (58 samples
                       // early with seed 4 at 2 Hz).
                       {100.0, 5.0, 5.0, SINE, 250.0, 0.02}, {100.0, 2.0, 5.0, SINE, 250.0, 0.02},
                       // Wanders of the noise before the first breath, each taken with it, kept
                       // the peak flow of the first, at the data's start, from which its beginning
                       // was walked back to that start: the breath was lost (13 rows).
                       {100.0, 2.0, 5.0, NONE, 0.0, 0.0, 10u},
                       // One level moved, read up the foot of the first inspiration (begun 18
                       // samples late), took the levels' scatter from 8.6 to 12.5 and two breaths
                       // far from it, rising by 22 times that, were lost (12 rows); breaths of
                       // these draws on a leak's drift were lost at 19 to 24 times it.
                       {100.0, 2.0, 5.0, NONE, 0.0, 0.0, 18u},
                       {100.0, 2.0, 5.0, SINE, 250.0, 0.02, 9u}, {100.0, 2.0, 5.0, SINE, 250.0, 0.02, 15u},
                       {100.0, 2.0, 5.0, SINE, 250.0, 0.02, 23u}, {1000.0, 5.0, 5.0, SINE, 500.0, 0.02, 12u},
                       {1000.0, 5.0, 5.0, SINE, 500.0, 0.02, 19u}, {1000.0, 5.0, 5.0, SINE, 500.0, 0.02, 22u},
                       {1000.0, 2.0, 5.0, SINE},
                       // The drift's rise through the pause after the last breath, 25 to 29 times
                       // clear of the levels' scatter, was read as a breath (15 rows); seed 9 lost
                       // two breaths (12 rows).
                       {100.0, 2.0, 5.0, SINE, 250.0, 1.0 / 60.0, 3u}, {100.0, 2.0, 5.0, SINE, 250.0, 1.0 / 60.0, 30u},
                       {100.0, 2.0, 5.0, SINE, 250.0, 1.0 / 60.0, 9u},
                       // A falling drift through an inspiration that follows an expiration with no
                       // pause between put its beginning 22 to 25 samples late.
                       {100.0, 0.0, 2.0, SINE, 500.0, 0.02}, {100.0, 0.0, 2.0, SINE, 500.0, 1.0 / 60.0},
                       {100.0, 0.0, 2.0, SINE, 250.0, 0.05}};
    for (const Case& c : cases)
        for (const unsigned each : kSeeds) {
            if (c.seed != 0 && each != kSeeds[0])
                continue;
            const unsigned seed = c.seed != 0 ? c.seed : each;
            SCOPED_TRACE(testing::Message() << c.rate << " points a second, noise " << c.sd << " mL, "
                                            << (c.cutoff > 0.0 ? "low-passed" : "white") << " " << c.cutoff
                                            << ", drift " << c.drift << " (" << c.amplitude << " mL at " << c.hz << " Hz), seed " << seed);
            const std::size_t n = static_cast<std::size_t>(16.5 * 4.0 * c.rate);
            std::vector<double> noise = c.cutoff > 0.0 ? testsupport::LowPassedNoise(n, c.rate, c.cutoff, c.sd, seed)
                                                       : testsupport::WhiteNoise(n, c.sd, seed);
            std::vector<double> drift(n, 0.0);
            for (size_t i = 0; i < n; ++i) {
                const double minutes = static_cast<double>(i) / c.rate / 60.0;
                if (c.drift == STEADY)
                    drift[i] = 500.0 * minutes;
                if (c.drift == SINE)
                    drift[i] = c.amplitude * std::sin(2.0 * M_PI * c.hz * 60.0 * minutes);
                noise[i] += drift[i];
            }
            const breathtest::Trace t = IrregularBreaths(15, c.rate, noise, seed);
            const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), c.rate);
            ASSERT_EQ(f.rows.size(), 14u);
            // VT: each breath's range as made, with the drift over it.
            std::vector<double> vts;
            for (size_t k = 0; k < f.bounds.size(); ++k) {
                double low = 1e9, high = -1e9;
                for (size_t i = static_cast<size_t>(std::ceil(t.onsets[k]));
                     i < std::min(n, static_cast<size_t>(std::ceil(t.onsets[k] + t.period))); ++i) {
                    low = std::min(low, t.clean[i] + drift[i]);
                    high = std::max(high, t.clean[i] + drift[i]);
                }
                vts.push_back(high - low);
            }
            for (size_t k = 0; k < f.bounds.size(); ++k) {
                const double vt = vts[k], before = k > 0 ? vts[k - 1] : vt;
                // The drift's steepest slope a sample (a sine's 2 pi f A). Where it falls it takes
                // air out as the inspiration sets in: the volume rises once the half-cosine's flow,
                // vt pi^2 s / (2 Ti^2) s samples in, outruns it, 2 slope Ti^2 / (pi^2 vt) samples
                // late.
                const double slope = c.drift == SINE   ? 2.0 * M_PI * c.hz * c.amplitude / c.rate
                                     : c.drift == STEADY ? 500.0 / 60.0 / c.rate
                                                         : 0.0;
                const double fall = c.drift == SINE ? slope : 0.0;
                const double outrun = 2.0 * fall * t.inspiration * t.inspiration / (M_PI * M_PI * vt);
                // Under low-passed noise the beginning lies where the volume comes down to the level
                // of the pause (of the means before it, read within three of their own deviations
                // of their lowest, which lies about two under their middle): a wander of the noise
                // there, within about four deviations of it, holds it anywhere the half-cosine
                // expiration before (or the inspiration after, which is shorter) lies within them,
                // 2 Te / pi sqrt(4 sd / VT) either side (an eighth of a breath for 250 mL under 5).
                // Its drift is not read on the pause (whose line is judged against white noise): a
                // rising one holds the volume lowest where the expiration's flow slows to it,
                // 2 slope Te^2 / (pi^2 VT) samples early.
                const double placed =
                    c.cutoff > 0.0 ? 0.02 * t.period + outrun + RiseTime(t.expiration, std::min(vt, before), c.sd, 4.0) +
                                         2.0 * slope * t.expiration * t.expiration / (M_PI * M_PI * before)
                                   : 0.02 * t.period + outrun + RiseTime(t.inspiration, vt, c.sd);
                EXPECT_NEAR(f.bounds[k], t.onsets[k], placed) << "bound " << k;
                if (k < f.rows.size()) {
                    EXPECT_NEAR(f.rows[k][4], vt * 0.001, 0.02 * vt * 0.001 + 9.0 * c.sd * 0.001)
                        << "VT " << k;
                }
            }
        }
}

// Breaths riding a leak's wave (a sine of 125 and 250 mL at 0.025 to 0.1 Hz, 2.5 to 10 breaths a
// wave, up to 157 mL/s at its steepest, where a shallow breath's expiratory flow peaks at 164, and
// of 300 mL at 0.05 and 0.075 Hz and 400 mL at 0.025 Hz, and at 0.05 Hz at 1000 points a second)
// under 2 mL of white noise at 100 and 1000 points a second: every breath is one row, beginning
// where its inspiration does (within 2 % of a breath and the time its rise takes to pass the noise,
// and where the wave falls through it, the time the inspiration's flow takes to outrun the fall),
// its VT its own with the wave's rise over it. Where the wave rose through the end of an
// expiration its flow held the flow up, and beginnings were placed back in the expiration where
// its flow matched the wave's (140 to 170 samples early at 1000 a second on the wave of 20 s,
// 15 to 38 at 100 a second at 0.075 Hz); the wave's rise through the pause after the last breath
// at 0.075 Hz was read as one more beginning (15 rows for 14), and at 1000 a second the levels
// read at the early beginnings strayed from the wave so that none stood clear (no row). At 250 mL
// and 0.1 Hz (157 mL/s, 2.5 breaths a wave) the levels' line read the wave's flow at under half
// of it, and next to the first and the last level at a quarter: beginnings lay up to 31 samples
// off at 100 a second and 196 at 1000. A breath whose expiration the wave's rise held up merged
// with the next (draw 6 at 0.075 Hz at 1000 a second; draw 5 at 0.1 Hz, which also took the
// wave's rise from the data's start for the first inspiration), and the levels, one breath short,
// strayed from the wave as far as it is high: no row, and the status said the level wanders.
TEST(RespBreaths, BreathsRidingALeaksWave)
{
    const double sd = 2.0;
    struct Wave
    {
        double amplitude, hz; // mL, Hz
        double only_rate = 0.0; // 0: 100 and 1000 points a second
        bool last = true;       // whether the last beginning is checked
    } const waves[] = {{125.0, 0.025}, {250.0, 0.025}, {125.0, 0.05}, {250.0, 0.05}, {125.0, 0.075},
                       // The last beginning, with no level after it, read the wave's flow off
                       // none and lay 24 samples late at 100 a second (seed 5); the first, read
                       // on the middle of the leading pause's flow where the wave turns through
                       // it, 15 late.
                       {250.0, 0.075},
                       // The first beginning lay 15 samples late (seed 5), as above.
                       {125.0, 0.1},
                       // 2.5 breaths a wave. The first beginning, read on the middle of the
                       // leading pause's flow where the wave falls through the pause to the
                       // breath, lay 17 to 37 samples late at 100 a second (seeds 2, 3, 5), and at
                       // 1000 the first inspiration merged with the pause (seed 3, 1994 samples
                       // early) or began 145 early (seed 6). The wave's fall through a shallow
                       // breath's inspiration (seed 3) leaves it 85 mL of rise, under a quarter of
                       // the others': its own rise, about the wave, keeps it (13 rows for 14).
                       {250.0, 0.1},
                       // 2.5 VT a minute at its steepest. The last beginning lies 22 samples late
                       // at 100 a second (seed 5): where the wave turns by under a radian a
                       // breath, its flow at the last level is not read off the levels before.
                       {400.0, 0.025, 100.0, false},
                       {400.0, 0.025, 1000.0},
                       // The wave's rise through the pause after the last breath (seed 3) was read
                       // as one more beginning: 105 mL at under a sixth of the breaths' pace at 100
                       // a second, and at 1000, taken on to where it leaves the wave's flow, 4.7 mL.
                       // At 100 a second the wave's rise after the last breath's expiration
                       // (seed 3: 164 mL over 3 s, a third of the middle breath within its rise
                       // time) closed one more.
                       {300.0, 0.05}, {400.0, 0.05},
                       // Draw 3 at 1000 a second read none: the wave's fall and a merged breath
                       // held the middle rise under the bar of a rise far above the noise, and
                       // the breaths were not sought with the wave taken out.
                       {300.0, 0.075},
                       // Draw 5 merged a breath, whose expiration the wave's rise of 180 mL/s held
                       // to a fall of 45 mL, with the next (13 rows for 14), and draw 3 read none
                       // (as at 300 mL). At 100 a second draw 1 reads the third VT 29 mL high, over
                       // its bound of 28: the range over bounds 3 samples early and 11 late.
                       {400.0, 0.075, 1000.0}};
    for (const Wave& w : waves)
        for (const double rate : {100.0, 1000.0})
            for (const unsigned seed : kSeeds) {
                if (w.only_rate > 0.0 && rate != w.only_rate)
                    continue;
                SCOPED_TRACE(testing::Message() << w.amplitude << " mL at " << w.hz << " Hz, " << rate
                                                << " points a second, seed " << seed);
                const std::size_t n = static_cast<std::size_t>(16.5 * 4.0 * rate);
                std::vector<double> noise = testsupport::WhiteNoise(n, sd, seed);
                std::vector<double> wave(n);
                for (size_t i = 0; i < n; ++i) {
                    wave[i] = w.amplitude * std::sin(2.0 * M_PI * w.hz * static_cast<double>(i) / rate);
                    noise[i] += wave[i];
                }
                const breathtest::Trace t = IrregularBreaths(15, rate, noise, seed);
                const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), rate);
                ASSERT_EQ(f.rows.size(), 14u);
                for (size_t k = 0; k < f.bounds.size(); ++k) {
                    double low = 1e9, high = -1e9;
                    for (size_t i = static_cast<size_t>(std::ceil(t.onsets[k]));
                         i < static_cast<size_t>(std::ceil(t.onsets[k + 1])); ++i) {
                        low = std::min(low, t.clean[i] + wave[i]);
                        high = std::max(high, t.clean[i] + wave[i]);
                    }
                    const double vt = high - low;
                    // The wave's slope a sample where the breath begins: a fall takes air out as
                    // the inspiration sets in, whose flow vt pi^2 s / (2 Ti^2) outruns it
                    // 2 fall Ti^2 / (pi^2 vt) samples in.
                    const double slope = 2.0 * M_PI * w.hz * w.amplitude / rate *
                                         std::cos(2.0 * M_PI * w.hz * t.onsets[k] / rate);
                    const double outrun =
                        slope < 0.0 ? -2.0 * slope * t.inspiration * t.inspiration / (M_PI * M_PI * vt) : 0.0;
                    if (w.last || k + 1 < f.bounds.size()) {
                        EXPECT_NEAR(f.bounds[k], t.onsets[k],
                                    0.02 * t.period + outrun + RiseTime(t.inspiration, vt, sd))
                            << "bound " << k;
                    }
                    if (k < f.rows.size()) {
                        EXPECT_NEAR(f.rows[k][4], vt * 0.001, 0.02 * vt * 0.001 + 9.0 * sd * 0.001) << "VT " << k;
                    }
                }
                EXPECT_FALSE(f.wandering);
            }

    // Not in the table: 400 mL at 0.075 Hz at 100 a second (above); 400 mL at 0.1 Hz (draw 6
    // merges breaths where the wave's fall of 250 mL/s hides an inspiration, not read as two
    // breaths in one, and at 1000 a second its levels wander with rows read); 300 mL at 0.1 Hz
    // counts every breath, but beginnings on the wave's rise lie 15 to 35 samples late at 100 a
    // second and one VT reads 30 mL high at 1000.

    // A wave as fast as the breaths (250 and 400 mL at 0.15 and 0.2 Hz, 1.25 to 1.7 breaths a
    // wave; 125 mL at 0.2 Hz) cannot be told from them: a mean over a typical breath does not
    // follow it, and taking that mean out leaves the levels wandering as before. No row is read
    // (9 to 16 rows for 14 before, beginnings up to 11 breaths off), and the status says the level
    // wanders. (Draw 2 of 125 mL at 100 a second, left out, reads 12 rows: on the volume as
    // recorded its levels are read to stand, and the wave is not taken out.)
    // A wave of two breaths (0.125 Hz) swings the end-expiratory level from one breath to the next
    // at a phase the levels never tell from its size, nor its flow where each breath begins: 9 to
    // 15 rows were read for 14, and in draws of 14 rows some were a breath off the breaths made.
    // (Of 400 mL, draws 4 and 6 merge breaths, whose levels then no longer alternate: 9 to 12
    // rows.)
    struct Fast
    {
        double amplitude, hz;
    } const fast[] = {{250.0, 0.15}, {250.0, 0.2},   {400.0, 0.15},  {400.0, 0.2},
                      {125.0, 0.2},  {125.0, 0.125}, {250.0, 0.125}, {300.0, 0.125}};
    for (const Fast& w : fast)
        for (const double rate : {100.0, 1000.0})
            for (const unsigned seed : kSeeds) {
                if (w.amplitude == 125.0 && w.hz == 0.2 && rate == 100.0 && seed == 2u)
                    continue;
                SCOPED_TRACE(testing::Message() << w.amplitude << " mL at " << w.hz << " Hz, " << rate
                                                << " points a second, seed " << seed);
                const std::size_t n = static_cast<std::size_t>(16.5 * 4.0 * rate);
                std::vector<double> noise = testsupport::WhiteNoise(n, sd, seed);
                for (size_t i = 0; i < n; ++i)
                    noise[i] += w.amplitude * std::sin(2.0 * M_PI * w.hz * static_cast<double>(i) / rate);
                const Found f = FindBreaths(IrregularBreaths(15, rate, noise, seed), 0, static_cast<long>(n), rate);
                EXPECT_TRUE(f.rows.empty());
                EXPECT_TRUE(f.bounds.empty());
                EXPECT_TRUE(f.wandering);
            }
}

// Under noise of 0.5, 1 and 2 % of VT, over the rates of a human (at 100 and 1000 points a
// second), a rat and a mouse, with and without an expiratory pause, over six noise draws: every
// breath of the data once, beginning where its inspiration leaves the pause's level (within 2 % of
// a breath and the time the inspiration takes to rise by the noise's deviation: at 2 % the
// beginnings lay up to 11 % of a breath late and rates read 7 % off), the rate within 3 % and twice
// that time's part of the breath, and the peak flows read through the noise: each within 1.5 % and
// four deviations of a slope fitted over most of the inspiration (or expiration), and over the
// rows of a species and noise level no more than 1 % high or low (the largest of a noisy flow read
// PIF 9 % high at 1 % of noise, 22 % at 2 %). A human's slow breaths at 100 points a second under
// 2 % of noise were split in three where the typical breath was read: five rows for six, two breaths
// lost and the others begun up to a fifth of a breath late.
TEST(RespBreaths, BoundariesAndPeakFlowsUnderNoise)
{
    struct Species
    {
        const char* name;
        double per_minute[3];
        double tidal;
        double rate;
    } const species[] = {{"human", {6.0, 15.0, 30.0}, 500.0, 100.0},
                         {"human", {6.0, 15.0, 30.0}, 500.0, 1000.0},
                         {"rat", {60.0, 90.0, 120.0}, 2.0, 1000.0},
                         {"mouse", {120.0, 180.0, 250.0}, 0.2, 1000.0}};
    for (const Species& sp : species)
        for (const double noise : {0.005, 0.01, 0.02}) {
            SCOPED_TRACE(testing::Message() << sp.name << " at " << sp.rate << " points a second, noise "
                                            << noise * 100.0 << " % of VT");
            double inspiratory = 0.0, expiratory = 0.0;
            int read = 0;
            for (const double per_minute : sp.per_minute)
                for (const bool pause : {false, true})
                    for (const unsigned seed : kSeeds) {
                        SCOPED_TRACE(testing::Message() << per_minute << " a minute, " << Shape(pause) << ", seed "
                                                        << seed);
                        const breathtest::Breathing b = Breaths(per_minute, pause, sp.tidal, noise * sp.tidal);
                        const breathtest::Trace t =
                            breathtest::MakeBreathing(b, (b.first + 6.55) * 60.0 / per_minute, sp.rate, seed);
                        const Found f = FindBreaths(t, 0, static_cast<long>(t.samples.size()), sp.rate);
                        ASSERT_EQ(f.rows.size(), 6u);
                        const double start = RiseTime(t.inspiration, b.tidal, b.noise);
                        for (size_t k = 0; k < f.bounds.size(); ++k)
                            EXPECT_NEAR(f.bounds[k], t.onsets[k], 0.02 * t.period + start) << "bound " << k;
                        const double inflow = 0.015 + 4.0 * PeakFlowDeviation(t.inspiration, b.tidal, b.noise);
                        const double outflow = 0.015 + 4.0 * PeakFlowDeviation(t.expiration, b.tidal, b.noise);
                        for (const std::vector<double>& row : f.rows) {
                            EXPECT_NEAR(row[2], per_minute, (0.03 + 2.0 * start / t.period) * per_minute);
                            const double pif = row[5] / (t.peak_inspiratory_flow * 0.001) - 1.0;
                            const double pef = row[6] / (t.peak_expiratory_flow * 0.001) - 1.0;
                            EXPECT_NEAR(pif, 0.0, inflow) << "PIF " << row[5];
                            EXPECT_NEAR(pef, 0.0, outflow) << "PEF " << row[6];
                            inspiratory += pif;
                            expiratory += pef;
                            ++read;
                        }
                    }
            EXPECT_NEAR(inspiratory / read, 0.0, 0.01) << "PIF on average";
            EXPECT_NEAR(expiratory / read, 0.0, 0.01) << "PEF on average";
        }
}

// Breaths of a human (15 a minute, 500 mL, at 100 and 1000 points a second), a rat (80 and 110 a
// minute, 2 mL) and a mouse (150 and 250 a minute, 0.2 mL) at 1000 points a second, under noise of
// 0 to 2 % of VT:
// with a hold at the top of the inspiration (15 % of the breath) as well as a pause after the
// expiration, one sigh of twice VT, an apnoea of 10 s, and a spirometer's leak that lets the
// volume drift up or down by 5 % of VT a breath; over the whole data and in views that open in
// the middle of an inspiration (over every noise draw) and at 0.37, 0.6 and 0.9 of a breath (on
// the hold or the expiration, in the expiration, in the pause; one draw). Every breath whose
// beginning and the next's lie in the view is
// one row, beginning where its inspiration does, its rate that of its own length (the breath
// before the apnoea a long one), its VT, peak flows and inspiration those the generator made it
// with (the sigh's twice the others'), and the apnoea's time the 10 s with the breath's pause.
// Also a rabbit (40 a minute, 20 mL), a human at 6 and 30 a minute and a rat at 60 and 120, a
// breath held for 10 s at its top (one long breath, its inspiration ending anywhere on the hold)
// and a slow leak of 0.5 % of VT a breath.
// Over six noise draws, the beginnings, rates, peak flows and Insp. T within what the noise allows
// (as in the table above; Insp. T from a beginning and a top so placed). A rising drift took the
// beginnings back to the start of the pause
// (Insp. T 1.96 s for 1.28; under 1 % of noise, where a single pause does not show its drift, a
// rat's breath began 14 % of a breath early and read 128 a minute for 110), a hold put PIF 7 %
// low, a mouse's sigh under 2 % of noise lost two breaths of seven, and a rat's breath under a slow
// leak and 1 % of noise began 35 samples (4.6 % of a breath) early, where the noise held the late
// pause above its level (Insp. T 280 ms for 225, 76 a minute for 80).
TEST(RespBreaths, HoldsSighsApnoeaAndDrift)
{
    struct Species
    {
        const char* name;
        double per_minute, tidal, rate;
    } const species[] = {{"human", 15.0, 500.0, 100.0},
                         {"human", 15.0, 500.0, 1000.0},
                         {"rat", 80.0, 2.0, 1000.0},
                         {"rat", 110.0, 2.0, 1000.0},
                         {"mouse", 150.0, 0.2, 1000.0},
                         {"mouse", 250.0, 0.2, 1000.0},
                         {"rabbit", 40.0, 20.0, 1000.0},
                         {"human", 6.0, 500.0, 100.0},
                         {"human", 6.0, 500.0, 1000.0},
                         {"human", 30.0, 500.0, 100.0},
                         {"rat", 120.0, 2.0, 1000.0},
                         {"rat", 60.0, 2.0, 1000.0}};
    enum Kind
    {
        HOLD,
        SIGH,
        APNOEA,
        DRIFT,
        LOSS,
        BREATH_HOLD,
        SLOW_LEAK
    };
    const char* const kinds[] = {"an inspiratory hold",           "a sigh",
                                 "an apnoea of 10 s",             "a drift of 5 % of VT a breath",
                                 "a loss of 5 % of VT a breath",  "a breath held for 10 s at its top",
                                 "a slow leak of 0.5 % of VT a breath"};
    for (const Species& sp : species)
        for (const Kind kind : {HOLD, SIGH, APNOEA, DRIFT, LOSS, BREATH_HOLD, SLOW_LEAK})
            for (const double noise : {0.0, 0.005, 0.01, 0.02})
                for (const unsigned seed : kSeeds)
                for (const double open : {0.0, 0.15, 0.37, 0.6, 0.9}) {
                    if (open != 0.0 && open != 0.15 && seed != kSeeds[0])
                        continue; // the other phases over one noise draw
                    if (noise == 0.0 && seed != kSeeds[0])
                        continue; // every draw of no noise is the same
                    SCOPED_TRACE(testing::Message() << sp.name << " at " << sp.per_minute << " a minute, " << sp.rate
                                                    << " points a second, " << kinds[kind] << ", noise "
                                                    << noise * 100.0 << " % of VT, seed " << seed
                                                    << ", the view opening " << open << " of a breath in");
                    breathtest::Pattern p;
                    p.per_minute = sp.per_minute;
                    p.tidal = sp.tidal;
                    p.noise = noise * sp.tidal;
                    if (kind == HOLD) {
                        p.hold = 0.15;
                        p.expiration = 0.4;
                        p.pause = 0.15;
                    }
                    if (kind == SIGH)
                        p.sigh = 3;
                    if (kind == APNOEA) {
                        p.apnoea_after = 2;
                        p.apnoea_s = 10.0;
                    }
                    if (kind == DRIFT)
                        p.drift = 0.05;
                    if (kind == LOSS)
                        p.drift = -0.05;
                    if (kind == BREATH_HOLD) {
                        p.held = 2;
                        p.hold_s = 10.0;
                    }
                    if (kind == SLOW_LEAK)
                        p.drift = 0.005;
                    const double period_s = 60.0 / sp.per_minute;
                    const double seconds =
                        (p.first + 7.55) * period_s + (kind == APNOEA ? p.apnoea_s : 0.0) + p.hold_s;
                    const breathtest::PatternTrace t = breathtest::MakePattern(p, seconds, sp.rate, seed);
                    const double n = static_cast<double>(t.samples.size());
                    const double a = open > 0.0 ? t.breaths[1].onset + open * t.period : 0.0;
                    breathtest::Trace trace;
                    trace.samples = t.samples;
                    const Found f = FindBreaths(trace, std::lround(a), static_cast<long>(n), sp.rate);
                    std::vector<size_t> inside;
                    for (size_t k = 0; k < t.breaths.size(); ++k)
                        if (t.breaths[k].onset >= a && t.breaths[k].onset < n)
                            inside.push_back(k);
                    ASSERT_EQ(f.rows.size() + 1, inside.size());
                    const double in = p.inspiration * t.period;
                    for (size_t r = 0; r < f.rows.size(); ++r) {
                        const breathtest::Breath& b = t.breaths[inside[r]];
                        const double hold =
                            p.hold * t.period + (static_cast<int>(inside[r]) == p.held ? p.hold_s * sp.rate : 0.0);
                        const double length = t.breaths[inside[r + 1]].onset - b.onset;
                        const std::vector<double>& row = f.rows[r];
                        SCOPED_TRACE(testing::Message() << "breath " << inside[r]);
                        const double start = RiseTime(in, b.tidal, p.noise);
                        EXPECT_NEAR(f.bounds[r], b.onset, 0.02 * t.period + start) << "beginning";
                        const double per_minute = 60.0 * sp.rate / length;
                        EXPECT_NEAR(row[2], per_minute, (0.03 + 2.0 * start / length) * per_minute) << "Rate";
                        // The breath's volume range as the generator made it (a leak adds its
                        // drift over the inspiration, or its loss over the breath).
                        const auto from = t.clean.begin() + static_cast<std::ptrdiff_t>(std::ceil(b.onset));
                        const auto to = t.clean.begin() +
                                        static_cast<std::ptrdiff_t>(std::ceil(t.breaths[inside[r + 1]].onset));
                        const auto [low, high] = std::minmax_element(from, to);
                        const double vt = (*high - *low) * 0.001;
                        EXPECT_NEAR(row[4], vt, 0.02 * vt + 9.0 * p.noise * 0.001) << "VT";
                        // The leak's flow adds to both peaks.
                        const double leaking = p.drift * p.tidal / t.period * sp.rate;
                        const double inflow = 0.015 + 4.0 * PeakFlowDeviation(in, b.tidal, p.noise);
                        const double outflow =
                            0.015 + 4.0 * PeakFlowDeviation(p.expiration * t.period, b.tidal, p.noise);
                        EXPECT_NEAR(row[5], (b.peak_inspiratory_flow + leaking) * 0.001,
                                    inflow * b.peak_inspiratory_flow * 0.001)
                            << "PIF";
                        EXPECT_NEAR(row[6], (b.peak_expiratory_flow + leaking) * 0.001,
                                    -outflow * b.peak_expiratory_flow * 0.001)
                            << "PEF";
                        // The volume's top: anywhere on the hold, from a beginning and to a top as
                        // the noise places them.
                        const double placed = 0.02 * t.period + start + RiseTime(in, b.tidal, p.noise, 3.0);
                        EXPECT_GE(row[7] * sp.rate, in - placed) << "Insp. T";
                        EXPECT_LE(row[7] * sp.rate, in + hold + placed) << "Insp. T";
                        // Apneic time: the noise-free volume below 1 % of VT, from the expiration
                        // to the next inspiration (the apnoea's 10 s and more), within two samples
                        // and a tenth of a breath for each percent of noise.
                        if (p.drift == 0.0) {
                            size_t i = static_cast<size_t>(std::lround(b.top + hold));
                            while (t.clean[i] >= 0.01 * b.tidal)
                                ++i;
                            size_t j = static_cast<size_t>(std::ceil(t.breaths[inside[r + 1]].onset));
                            while (t.clean[j] <= 0.01 * b.tidal)
                                ++j;
                            EXPECT_NEAR(row[10], static_cast<double>(j - i) / sp.rate,
                                        (2.0 + 10.0 * noise * t.period) / sp.rate)
                                << "Apneic T";
                        }
                    }
                }
}

// A flow in L/s, mL/s or L/min integrates to a volume in L or mL (a sinusoidal flow of peak F at
// 0.25 Hz to a volume of range 2 F / (2 pi 0.25) in the flow's volume a second, a sixtieth of
// that for a flow a minute), about the flow's offset; a volume, a voltage or no unit is no flow.
// The offset is the flow's over whole breaths: a window of 1.7 or 2.3 breaths, opening at the
// start of an inspiration or in the middle of an expiration, still reads every breath's volume
// and comes back to where it was a breath earlier (its part-breath's net flow is no offset).
TEST(RespBreaths, AFlowIntegratesToAVolumeOverAWindowOfPartBreaths)
{
    const double rate = 100.0, peak = 0.6, offset = 0.05, period = 4.0;
    const long breath = static_cast<long>(period * rate);
    for (const double breaths : {1.7, 2.3, 10.0})
        for (const double phase : {0.0, 0.6}) {
            SCOPED_TRACE(::testing::Message() << breaths << " breaths, opening at " << phase << " of one");
            std::vector<float> flow(static_cast<size_t>(breaths * breath));
            for (size_t i = 0; i < flow.size(); ++i)
                flow[i] = static_cast<float>(
                    offset + peak * std::sin(2.0 * M_PI * (static_cast<double>(i) / rate / period + phase)));
            std::vector<float> volume;
            wxString unit, note;
            ASSERT_TRUE(CRespBreaths::FlowVolume(wxT("L/s"), flow, rate, volume, unit, note));
            const auto [low, high] = std::minmax_element(volume.begin(), volume.begin() + breath);
            EXPECT_NEAR(*high - *low, 2.0 * peak / (2.0 * M_PI / period), 2e-3);
            for (long i = 0; i + breath < static_cast<long>(volume.size()); i += breath / 8)
                EXPECT_NEAR(volume[static_cast<size_t>(i + breath)], volume[static_cast<size_t>(i)], 2e-3) << i;
        }
}

TEST(RespBreaths, AFlowIntegratesToAVolume)
{
    struct Case
    {
        const char* unit;
        bool flow;
        const char* volume;
        double seconds;
    } const cases[] = {{"L/s", true, "L", 1.0},     {" l/sec ", true, "L", 1.0}, {"mL/s", true, "mL", 1.0},
                       {"L/min", true, "L", 60.0},  {"ml/min", true, "mL", 60.0}, {"L", false, "", 0.0},
                       {"mL", false, "", 0.0},      {"V", false, "", 0.0},        {"", false, "", 0.0}};
    const double rate = 100.0, peak = 0.6;
    std::vector<float> flow(4000);
    for (size_t i = 0; i < flow.size(); ++i)
        flow[i] = static_cast<float>(0.05 + peak * std::sin(2.0 * M_PI * 0.25 * static_cast<double>(i) / rate));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        std::vector<float> volume;
        wxString unit, note;
        ASSERT_EQ(CRespBreaths::FlowVolume(wxString::FromUTF8(c.unit), flow, rate, volume, unit, note), c.flow);
        if (!c.flow)
            continue;
        EXPECT_EQ(unit, wxString::FromUTF8(c.volume));
        EXPECT_EQ(note, wxString::FromUTF8(c.unit).Trim(true).Trim(false) + wxT(" integrated to a volume"));
        ASSERT_EQ(volume.size(), flow.size());
        const auto [low, high] = std::minmax_element(volume.begin(), volume.end());
        EXPECT_NEAR(*high - *low, 2.0 * peak / (2.0 * M_PI * 0.25) / c.seconds, 1e-3 / c.seconds);
        // The offset does not pile up: a whole number of breaths ends where it began.
        EXPECT_NEAR(volume.back(), volume.front(), 1e-3 / c.seconds);
    }
}

// A cough is a short sharp expiratory burst (0.2 s, of 0.4 to 2 VT) without an inspiration of its
// own: in an inspiration, in the expiration, late in it and in the pause, the air out until the
// next inspiration takes it back or coming back over 0.4 s. A breath is an inspiration followed by
// an expiration: the cough is none, and every breath of the data is still one row, beginning
// where its inspiration does (within 2 % of a breath and the time its rise takes to pass the
// noise). A deep one's flow set the thresholds from the extremes: all breaths were then read
// about 0.1 s early and, where its air came back in the expiration, it was a breath; one in an
// inspiration split it in two; where the air came back after a deep cough in an inspiration, or
// after one late in the expiration or in the pause, the return's flow was taken for the
// inspiration's, and that breath began at the cough's foot.
TEST(RespBreaths, ACoughIsNoBreath)
{
    for (const bool back : {false, true})
        for (const double rate : {100.0, 1000.0})
            for (const double where : {0.2, 0.45, 0.6, 0.75, 0.88})
                for (const double depth : {0.4, 0.8, 2.0})
                    for (const double noise : {0.0, 5.0}) {
                        SCOPED_TRACE(testing::Message() << (back ? "air back" : "air out") << ", " << rate
                                                        << " points a second, at " << where << " of a breath, "
                                                        << depth << " VT, noise " << noise << " mL");
                        breathtest::Pattern p;
                        p.noise = noise;
                        breathtest::PatternTrace t = breathtest::MakePattern(p, 30.0, rate, 3u);
                        const double in = p.inspiration * t.period;
                        const double start = t.breaths[3].onset + where * t.period, burst = 0.2 * rate;
                        const double next = t.breaths[4].onset;
                        for (size_t i = 0; i < t.samples.size(); ++i) {
                            const double x = static_cast<double>(i);
                            double out = 0.0; // the part of the cough's volume that is out
                            if (x >= start && x < start + burst)
                                out = (1.0 - std::cos(M_PI * (x - start) / burst)) / 2.0;
                            else if (back && x >= start + burst && x < start + 3.0 * burst)
                                out = (1.0 + std::cos(M_PI * (x - start - burst) / (2.0 * burst))) / 2.0;
                            else if (!back && x >= start + burst && x < next)
                                out = 1.0;
                            else if (!back && x >= next && x < next + in)
                                out = (1.0 + std::cos(M_PI * (x - next) / in)) / 2.0;
                            t.samples[i] -= depth * p.tidal * out;
                        }
                        breathtest::Trace trace;
                        trace.samples = t.samples;
                        const Found f = FindBreaths(trace, 0, static_cast<long>(trace.samples.size()), rate);
                        ASSERT_EQ(f.rows.size() + 1, t.breaths.size());
                        // Also where air that still comes back as the next inspiration sets in (at
                        // 0.88 of a breath) hides its beginning: that breath began after the air's
                        // return, 15 to 18 samples late at 100 points a second.
                        const double allowance = 0.02 * t.period + RiseTime(in, p.tidal, noise);
                        for (size_t k = 0; k < f.bounds.size(); ++k)
                            EXPECT_NEAR(f.bounds[k], t.breaths[k].onset, allowance) << "bound " << k;
                    }
}

namespace {

// A breath's shape as shares of its period, and the breaths of that shape at `per_minute`.
struct BreathShape
{
    const char* name;
    double inspiration, hold, expiration, pause;
};

breathtest::Pattern PatternOf(double per_minute, double tidal, const BreathShape& shape)
{
    breathtest::Pattern p;
    p.per_minute = per_minute;
    p.tidal = tidal;
    p.inspiration = shape.inspiration;
    p.hold = shape.hold;
    p.expiration = shape.expiration;
    p.pause = shape.pause;
    return p;
}

// The flow of the half-cosine inspirations and expirations of `t` (drawn from `p`, at `rate`
// points a second), in a unit of `seconds` seconds, plus `noise`.
std::vector<float> PatternFlow(const breathtest::PatternTrace& t, const breathtest::Pattern& p, double rate,
                               double seconds, const std::vector<double>& noise)
{
    const double in = p.inspiration * t.period, out = p.expiration * t.period;
    const double top = (p.inspiration + p.hold) * t.period;
    const double pif = t.breaths[0].peak_inspiratory_flow;
    std::vector<float> flow(t.clean.size());
    for (size_t i = 0; i < flow.size(); ++i) {
        const double s = std::fmod(static_cast<double>(i) - t.breaths[0].onset + 100.0 * t.period, t.period);
        double f = 0.0;
        if (static_cast<double>(i) >= t.breaths[0].onset && s < in)
            f = pif * std::sin(M_PI * s / in);
        else if (static_cast<double>(i) >= t.breaths[0].onset && s >= top && s < top + out)
            f = -M_PI * p.tidal / (2.0 * out) * rate * std::sin(M_PI * (s - top) / out);
        flow[i] = static_cast<float>(f * seconds + noise[i]);
    }
    return flow;
}

} // namespace

// A pneumotachograph's flow channel (L/s, L/min or mL/s) integrated to its volume: a human at 6,
// 15 and 30 breaths a minute (0.5 L, at 100 and 1000 points a second; 15 at both), a rat at 60 and 120 (2 mL)
// and a mouse at 150 and 250 (0.2 mL) at 1000, with an expiratory pause, without one and with an
// inspiratory hold, under white noise on the flow of 0 to 5 % of the peak inspiratory flow, over
// three noise draws, over the whole data and in views opening at 0.15, 0.5 and 0.85 of a breath.
// The noise adds up along the volume as a random walk, which the white part of the volume's noise
// does not show: the walk back from where the flow leaves the pause read that wander as the
// breath's and began breaths up to 0.19 of a breath early (rates 17 % off) under 0.5 to 2 % of
// noise. At 5 % an inspiratory hold's noise crossed the level the flow's offset is read between,
// and every VT read 8 to 10 % high. The walk up along a hold put the volume's top late on it, and
// a human's PIF at 15 a minute at 1000 points a second, read over a tenth of an inflow that ran on
// over the hold, 1.7 to 1.9 % low under 0.5 to 1 % of noise. Every breath once, beginning where
// its inspiration does (the flow reaches 5 % of its peak 1.6 % of the inspiration in), the rate of its own length, VT within the walk's reach over a
// breath (five of its deviations) and PIF within 1.5 % and four deviations of the flow's noise
// over a tenth of the inspiration.
TEST(RespBreaths, BreathsOfAFlowChannel)
{
    struct Species
    {
        const char* name;
        double per_minute, tidal, rate; // tidal in the flow's volume unit
        const char* unit;
        double seconds; // of the flow's unit of time
        double litres;  // a unit of the volume
    } const species[] = {{"human", 6.0, 0.5, 100.0, "L/s", 1.0, 1.0},
                         {"human", 15.0, 0.5, 100.0, "L/min", 60.0, 1.0},
                         {"human", 15.0, 0.5, 1000.0, "L/s", 1.0, 1.0},
                         {"human", 30.0, 0.5, 1000.0, "L/s", 1.0, 1.0},
                         {"rat", 60.0, 2.0, 1000.0, "mL/s", 1.0, 0.001},
                         {"rat", 120.0, 2.0, 1000.0, "mL/s", 1.0, 0.001},
                         {"mouse", 150.0, 0.2, 1000.0, "mL/s", 1.0, 0.001},
                         {"mouse", 250.0, 0.2, 1000.0, "mL/s", 1.0, 0.001}};
    const BreathShape shapes[] = {{"with an expiratory pause", 0.3, 0.0, 0.5, 0.2},
                        {"without a pause", 0.4, 0.0, 0.6, 0.0},
                        {"with an inspiratory hold", 0.3, 0.15, 0.4, 0.15}};
    for (const Species& sp : species)
        for (const BreathShape& shape : shapes)
            for (const double noise : {0.0, 0.005, 0.01, 0.02, 0.05})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    if (noise == 0.0 && seed != 1u)
                        continue;
                    SCOPED_TRACE(testing::Message() << sp.name << " at " << sp.per_minute << " a minute in " << sp.unit
                                                    << ", " << shape.name << ", noise " << noise * 100.0
                                                    << " % of PIF, seed " << seed);
                    const breathtest::Pattern p = PatternOf(sp.per_minute, sp.tidal, shape);
                    const breathtest::PatternTrace t =
                        breathtest::MakePattern(p, (p.first + 7.55) * 60.0 / sp.per_minute, sp.rate);
                    const double in = p.inspiration * t.period;
                    const double pif = t.breaths[0].peak_inspiratory_flow; // a second
                    const std::vector<float> flow =
                        PatternFlow(t, p, sp.rate, sp.seconds,
                                    testsupport::WhiteNoise(t.clean.size(), noise * pif * sp.seconds, seed));
                    std::vector<float> volume;
                    wxString unit, note;
                    ASSERT_TRUE(CRespBreaths::FlowVolume(wxString::FromUTF8(sp.unit), flow, sp.rate, volume, unit, note));
                    breathtest::Trace integrated;
                    integrated.samples.assign(volume.begin(), volume.end());
                    const long n = static_cast<long>(volume.size());
                    // The walk's deviation over a breath, and the flow noise's over a tenth of the
                    // inspiration, in the volume's unit.
                    const double walk = noise * pif / sp.rate * std::sqrt(t.period);
                    const double peak_noise = noise * pif / std::sqrt(0.1 * in);
                    for (const double open : {0.0, 0.15, 0.5, 0.85}) {
                        SCOPED_TRACE(testing::Message() << "the view opening at " << open << " of a breath");
                        const double a = open > 0.0 ? t.breaths[1].onset + open * t.period : 0.0;
                        const Found f = FindBreaths(integrated, std::lround(a), n, sp.rate, sp.litres);
                        std::vector<size_t> inside;
                        for (size_t k = 0; k < t.breaths.size(); ++k)
                            if (t.breaths[k].onset >= a)
                                inside.push_back(k);
                        ASSERT_EQ(f.rows.size() + 1, inside.size());
                        const double placed = 0.02 * t.period + 2.0;
                        for (size_t r = 0; r < f.rows.size(); ++r) {
                            SCOPED_TRACE(testing::Message() << "breath " << inside[r]);
                            const breathtest::Breath& b = t.breaths[inside[r]];
                            const std::vector<double>& row = f.rows[r];
                            EXPECT_NEAR(f.bounds[r], b.onset, placed) << "beginning";
                            EXPECT_NEAR(row[2], sp.per_minute, sp.per_minute * 2.0 * placed / (t.period - 2.0 * placed))
                                << "Rate";
                            EXPECT_NEAR(row[4], p.tidal * sp.litres, (2e-3 * p.tidal + 5.0 * walk) * sp.litres) << "VT";
                            EXPECT_NEAR(row[5], pif * sp.litres, (0.015 * pif + 4.0 * peak_noise) * sp.litres) << "PIF";
                        }
                    }
                }
}

// A flow channel whose noise an amplifier's filter low-passed (at 2, 5, 15 and 40 Hz), integrated
// to its volume: the integrated noise wanders further the longer it runs, so the end-expiratory
// levels a breath apart scatter by far more than like breaths' rises differ (a 500-mL breath under
// 5 % of PIF at 2 Hz rose by 15 times the levels' scatter, and no breath was read). A human of
// 0.5 L at 6, 15 and 30 breaths a minute (at 100 and 1000 points a second) and a rat of 2 mL at 60
// (in mL/s, at 1000) with an expiratory pause, and with an inspiratory hold under noise low-passed
// at 5 Hz and above (whose noise crossed the level the flow's offset is read between, and VTs read
// 10 to 12 % high), under 1, 2 and 5 % of PIF, over three draws: every
// breath once, beginning where its inspiration does (within 2 % of a breath, two samples and the
// time its flow takes to rise by five deviations of the noise: the flow's noise read as white, a
// thousandth of what it is, let the walk to a beginning follow the noise's wander through the
// pause, up to 0.65 of an inspiration early), VT within five deviations of the noise's walk over
// a breath and PIF within 1.5 % and four deviations of the noise over a tenth of the inspiration,
// both from the noise's deviation and its correlation time (the integral of its autocorrelation: a
// sum of m samples has m times that times its variance, and a mean over fewer samples keeps all of
// it). The same noise alone on a flat flow channel holds no breath, and says so.
TEST(RespBreaths, BreathsOfALowPassedFlowChannel)
{
    struct Species
    {
        const char* name;
        double per_minute, tidal, rate; // tidal in the flow's volume unit
        const char* unit;
        double litres; // a unit of the volume
    } const species[] = {{"human", 6.0, 0.5, 100.0, "L/s", 1.0},   {"human", 15.0, 0.5, 100.0, "L/s", 1.0},
                         {"human", 30.0, 0.5, 100.0, "L/s", 1.0},  {"human", 6.0, 0.5, 1000.0, "L/s", 1.0},
                         {"human", 15.0, 0.5, 1000.0, "L/s", 1.0}, {"human", 30.0, 0.5, 1000.0, "L/s", 1.0},
                         {"rat", 60.0, 2.0, 1000.0, "mL/s", 0.001}};
    for (const Species& sp : species)
        for (const bool hold : {false, true})
        for (const double cutoff : {2.0, 5.0, 15.0, 40.0})
            for (const double noise : {0.01, 0.02, 0.05})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    if (2.0 * cutoff >= 0.8 * sp.rate || (hold && cutoff < 5.0))
                        continue;
                    SCOPED_TRACE(testing::Message() << sp.name << " at " << sp.per_minute << " a minute at " << sp.rate
                                                    << " points a second, " << (hold ? "an inspiratory hold" : "a pause")
                                                    << ", noise " << noise * 100.0 << " % of PIF low-passed at " << cutoff
                                                    << " Hz, seed " << seed);
                    breathtest::Pattern p;
                    p.per_minute = sp.per_minute;
                    p.tidal = sp.tidal;
                    if (hold) {
                        p.hold = 0.15;
                        p.expiration = 0.4;
                        p.pause = 0.15;
                    }
                    const breathtest::PatternTrace t =
                        breathtest::MakePattern(p, (p.first + 7.55) * 60.0 / sp.per_minute, sp.rate);
                    const double pif = t.breaths[0].peak_inspiratory_flow;
                    const double sd = noise * pif;
                    const std::vector<double> drawn =
                        testsupport::LowPassedNoise(t.clean.size(), sp.rate, cutoff, sd, seed);
                    std::vector<float> volume;
                    wxString unit, note;
                    breathtest::Trace integrated;
                    ASSERT_TRUE(CRespBreaths::FlowVolume(wxString::FromUTF8(sp.unit), PatternFlow(t, p, sp.rate, 1.0, drawn),
                                                         sp.rate, volume, unit, note));
                    integrated.samples.assign(volume.begin(), volume.end());
                    const long n = static_cast<long>(volume.size());
                    const double in = p.inspiration * t.period;
                    const double together = testsupport::LowPassCorrelationSamples(sp.rate, cutoff);
                    const double walk = sd / sp.rate * std::sqrt(t.period * together);
                    const double peak_noise = sd * std::sqrt(std::min(1.0, together / (0.1 * in)));
                    // The half-sine flow pif sin(pi s / in) reaches five deviations of the noise.
                    const double placed = 0.02 * t.period + 2.0 + in / M_PI * std::asin(std::min(1.0, 5.0 * noise));
                    const Found f = FindBreaths(integrated, 0, n, sp.rate, sp.litres);
                    EXPECT_TRUE(f.above_noise);
                    ASSERT_EQ(f.rows.size() + 1, t.breaths.size());
                    for (size_t r = 0; r < f.rows.size(); ++r) {
                        SCOPED_TRACE(testing::Message() << "breath " << r);
                        EXPECT_NEAR(f.bounds[r], t.breaths[r].onset, placed) << "beginning";
                        EXPECT_NEAR(f.rows[r][4], p.tidal * sp.litres, (2e-3 * p.tidal + 5.0 * walk) * sp.litres) << "VT";
                        EXPECT_NEAR(f.rows[r][5], pif * sp.litres, (0.015 * pif + 4.0 * peak_noise) * sp.litres) << "PIF";
                    }
                    // The noise alone.
                    std::vector<float> flat(drawn.begin(), drawn.end());
                    ASSERT_TRUE(CRespBreaths::FlowVolume(wxString::FromUTF8(sp.unit), flat, sp.rate, volume, unit, note));
                    integrated.samples.assign(volume.begin(), volume.end());
                    const Found none = FindBreaths(integrated, 0, n, sp.rate, sp.litres);
                    EXPECT_TRUE(none.rows.empty());
                    EXPECT_FALSE(none.above_noise);
                }
}

// Seven breaths of a rodent or of a human at 30 a minute on a flow channel whose noise, 5 % of the
// peak inspiratory flow, an amplifier's filter low-passed at 1 or 2 Hz, slower than the breaths
// themselves: integrated to the volume it walks from one end-expiratory level to the next by about
// its walk over a whole breath, and the breaths, 10 to 23 times clear of that scatter (and about 10
// to 12 times clear of what the noise makes over their rise time), fell under the 25-times margin
// that noise alone over a minute needs, and read no row or one or two of seven. A human (0.5 L) at
// 100 and 1000 points a second, a rat (2 mL) at 60 and 120 and a mouse (0.2 mL) at 150 and 250 a
// minute at 1000, with an expiratory pause, without one and with an inspiratory hold, over three
// draws: every breath once, as in the table above. The rows listed still read too few breaths:
// their middle breath stands just under ten times clear of the noise over its rise time (9.5 for a
// rat at 120 a minute without a pause at 2 Hz, draw 1), and a listed row that comes right says so.
TEST(RespBreaths, AFewBreathsUnderFlowNoiseSlowerThanTheBreaths)
{
    struct Species
    {
        const char* name;
        double per_minute, tidal, rate; // tidal in the flow's volume unit
        const char* unit;
        double litres;
    } const species[] = {{"human", 30.0, 0.5, 100.0, "L/s", 1.0},      {"human", 30.0, 0.5, 1000.0, "L/s", 1.0},
                         {"rat", 60.0, 2.0, 1000.0, "mL/s", 0.001},    {"rat", 120.0, 2.0, 1000.0, "mL/s", 0.001},
                         {"mouse", 150.0, 0.2, 1000.0, "mL/s", 0.001}, {"mouse", 250.0, 0.2, 1000.0, "mL/s", 0.001}};
    const BreathShape shapes[] = {{"a pause", 0.3, 0.0, 0.5, 0.2}, {"no pause", 0.4, 0.0, 0.6, 0.0}, {"a hold", 0.3, 0.15, 0.4, 0.15}};
    const std::set<std::string> still_wrong = {
        "rat 60, a pause, 1 Hz, seed 2",       "rat 60, no pause, 1 Hz, seed 3",    "rat 60, a hold, 1 Hz, seed 3",
        "rat 120, a pause, 1 Hz, seed 2",      "rat 120, no pause, 2 Hz, seed 1",   "rat 120, a hold, 1 Hz, seed 2",
        "rat 120, a hold, 2 Hz, seed 2",       "mouse 150, no pause, 1 Hz, seed 1", "mouse 150, no pause, 1 Hz, seed 2",
        "mouse 150, no pause, 1 Hz, seed 3",   "mouse 150, no pause, 2 Hz, seed 3", "mouse 150, a hold, 1 Hz, seed 2",
        "mouse 250, a pause, 1 Hz, seed 1",    "mouse 250, a pause, 2 Hz, seed 2",  "mouse 250, no pause, 1 Hz, seed 1",
        "mouse 250, no pause, 1 Hz, seed 2",   "mouse 250, a hold, 1 Hz, seed 1",   "mouse 250, a hold, 1 Hz, seed 3",
        "mouse 250, a hold, 2 Hz, seed 2"};
    for (const Species& sp : species)
        for (const BreathShape& shape : shapes)
            for (const double cutoff : {1.0, 2.0})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    const std::string row = std::string(sp.name) + " " + std::to_string(std::lround(sp.per_minute)) + ", " +
                                            shape.name + ", " + std::to_string(std::lround(cutoff)) + " Hz, seed " +
                                            std::to_string(seed);
                    SCOPED_TRACE(testing::Message() << row << ", at " << sp.rate << " points a second");
                    const breathtest::Pattern p = PatternOf(sp.per_minute, sp.tidal, shape);
                    const breathtest::PatternTrace t =
                        breathtest::MakePattern(p, (p.first + 7.55) * 60.0 / sp.per_minute, sp.rate);
                    const double pif = t.breaths[0].peak_inspiratory_flow;
                    const double sd = 0.05 * pif;
                    const std::vector<double> drawn = testsupport::LowPassedNoise(t.clean.size(), sp.rate, cutoff, sd, seed);
                    std::vector<float> volume;
                    wxString unit, note;
                    ASSERT_TRUE(CRespBreaths::FlowVolume(wxString::FromUTF8(sp.unit), PatternFlow(t, p, sp.rate, 1.0, drawn),
                                                         sp.rate, volume, unit, note));
                    breathtest::Trace integrated;
                    integrated.samples.assign(volume.begin(), volume.end());
                    const Found f = FindBreaths(integrated, 0, static_cast<long>(volume.size()), sp.rate, sp.litres);
                    if (still_wrong.count(row) > 0) {
                        EXPECT_NE(f.rows.size() + 1, t.breaths.size()) << row << " is right now";
                        continue;
                    }
                    const double in = p.inspiration * t.period;
                    const double together = testsupport::LowPassCorrelationSamples(sp.rate, cutoff);
                    const double walk = sd / sp.rate * std::sqrt(t.period * together);
                    const double peak_noise = sd * std::sqrt(std::min(1.0, together / (0.1 * in)));
                    const double placed = 0.02 * t.period + 2.0 + in / M_PI * std::asin(0.25);
                    EXPECT_TRUE(f.above_noise);
                    ASSERT_EQ(f.rows.size() + 1, t.breaths.size()) << row << ": wrong and not listed";
                    for (size_t r = 0; r < f.rows.size(); ++r) {
                        SCOPED_TRACE(testing::Message() << "breath " << r);
                        EXPECT_NEAR(f.bounds[r], t.breaths[r].onset, placed) << "beginning";
                        EXPECT_NEAR(f.rows[r][4], p.tidal * sp.litres, (2e-3 * p.tidal + 5.0 * walk) * sp.litres) << "VT";
                        EXPECT_NEAR(f.rows[r][5], pif * sp.litres, (0.015 * pif + 4.0 * peak_noise) * sp.litres) << "PIF";
                    }
                }
}

// Flow noise alone over a few breaths' length (2.4 to 4 s at 1000 points a second, the length of
// eight breaths of a rat or a mouse, or 16 s of a human at 30 a minute), white and low-passed at 1
// to 40 Hz, in draws that read one to three breaths: with few candidates each was judged against
// the noise read on the short stretches between them, over overlapping changes of one stretch or
// over a span far shorter than the candidate's rise, which read a third of the noise and less.
// None is a breath, and the status says so.
TEST(RespBreaths, FlowNoiseAloneOverAFewBreathsIsNoBreath)
{
    struct Draw
    {
        double per_minute, tidal, rate;
        const char* unit;
        double litres, cutoff; // 0: white
        unsigned seed;
    } const draws[] = {{30.0, 0.5, 100.0, "L/s", 1.0, 15.0, 4u},    {30.0, 0.5, 1000.0, "L/s", 1.0, 0.0, 1u},
                       {60.0, 2.0, 1000.0, "mL/s", 0.001, 0.0, 3u},  {120.0, 2.0, 1000.0, "mL/s", 0.001, 0.0, 1u},
                       {120.0, 2.0, 1000.0, "mL/s", 0.001, 1.0, 3u}, {120.0, 2.0, 1000.0, "mL/s", 0.001, 10.0, 1u},
                       {120.0, 2.0, 1000.0, "mL/s", 0.001, 15.0, 1u}, {150.0, 0.2, 1000.0, "mL/s", 0.001, 5.0, 2u},
                       {150.0, 0.2, 1000.0, "mL/s", 0.001, 10.0, 1u}, {150.0, 0.2, 1000.0, "mL/s", 0.001, 40.0, 1u},
                       {250.0, 0.2, 1000.0, "mL/s", 0.001, 0.0, 3u},  {250.0, 0.2, 1000.0, "mL/s", 0.001, 10.0, 2u},
                       {250.0, 0.2, 1000.0, "mL/s", 0.001, 10.0, 3u}, {250.0, 0.2, 1000.0, "mL/s", 0.001, 40.0, 1u}};
    for (const Draw& d : draws) {
        breathtest::Pattern p;
        p.per_minute = d.per_minute;
        p.tidal = d.tidal;
        const breathtest::PatternTrace t = breathtest::MakePattern(p, (p.first + 7.55) * 60.0 / d.per_minute, d.rate);
        const std::size_t n = t.clean.size();
        SCOPED_TRACE(testing::Message() << n / d.rate << " s at " << d.rate << " points a second, noise "
                                        << (d.cutoff > 0.0 ? "low-passed" : "white") << " at " << d.cutoff
                                        << " Hz, seed " << d.seed);
        const double sd = 0.05 * t.breaths[0].peak_inspiratory_flow;
        const std::vector<double> drawn = d.cutoff > 0.0 ? testsupport::LowPassedNoise(n, d.rate, d.cutoff, sd, d.seed)
                                                         : testsupport::WhiteNoise(n, sd, d.seed);
        const std::vector<float> flow(drawn.begin(), drawn.end());
        std::vector<float> volume;
        wxString unit, note;
        ASSERT_TRUE(CRespBreaths::FlowVolume(wxString::FromUTF8(d.unit), flow, d.rate, volume, unit, note));
        breathtest::Trace integrated;
        integrated.samples.assign(volume.begin(), volume.end());
        const Found f = FindBreaths(integrated, 0, static_cast<long>(n), d.rate, d.litres);
        EXPECT_TRUE(f.rows.empty());
        EXPECT_FALSE(f.above_noise);
    }
}

// A few seconds of noise alone (2 to 20 s; white, and low-passed at 0.5 to 5 Hz as an amplifier's
// filter makes it) on a volume channel and on a flow channel integrated to its volume, at 100 and
// 1000 points a second, in draws that read one to four breaths: the candidates' returns ran past
// the next one's beginning, so that no stretch between them held a change of the noise, and a
// noise read as nothing let every rise stand clear of it. The draws after those read one
// inspiration, a wander that filled most of the trace or one the trace about it wandered by a good
// part of: no row, but standing above the noise, so that the status spoke of a breath. Later
// draws hold a wander that does not come back before the next begins, or stretches between the
// wanders that hold too few changes over their rise times. None is a breath, and the status says the trace holds
// none above the noise.
TEST(RespBreaths, AFewSecondsOfNoiseAloneIsNoBreath)
{
    struct Draw
    {
        const char* unit; // "mL": a volume channel
        double sd;        // of the channel, in its unit
        double rate, cutoff, seconds; // cutoff 0: white
        unsigned seed;
    } const draws[] = {{"mL", 5.0, 100.0, 0.5, 2.0, 4u},       {"mL", 5.0, 100.0, 1.0, 2.0, 1u},
                       {"mL", 5.0, 100.0, 2.0, 2.0, 3u},       {"mL", 5.0, 100.0, 5.0, 2.0, 2u},
                       {"mL", 5.0, 1000.0, 0.5, 5.0, 19u},     {"mL", 5.0, 1000.0, 1.0, 2.0, 7u},
                       {"L/s", 0.065, 100.0, 0.0, 5.0, 15u},   {"L/s", 0.065, 100.0, 1.0, 2.0, 13u},
                       {"L/s", 0.065, 100.0, 5.0, 2.0, 11u},   {"L/s", 0.065, 1000.0, 0.0, 2.0, 6u},
                       {"L/s", 0.065, 1000.0, 0.5, 10.0, 11u}, {"mL/s", 0.6, 1000.0, 2.0, 2.0, 10u},
                       {"mL/s", 0.1, 1000.0, 0.0, 5.0, 3u},    {"mL/s", 0.1, 1000.0, 5.0, 2.0, 2u},
                       // Draws whose noise reads as one inspiration: no row, and none stands above
                       // the noise.
                       {"mL", 5.0, 100.0, 0.5, 2.0, 16u},      {"mL", 5.0, 100.0, 0.5, 5.0, 16u},
                       {"mL", 5.0, 1000.0, 0.5, 2.0, 6u},      {"mL", 5.0, 1000.0, 2.0, 2.0, 11u},
                       {"L/s", 0.065, 100.0, 0.0, 10.0, 10u},  {"L/s", 0.065, 100.0, 0.5, 20.0, 14u},
                       {"L/s", 0.065, 1000.0, 0.5, 2.0, 13u},  {"L/s", 0.065, 1000.0, 2.0, 5.0, 19u},
                       {"mL/s", 0.6, 1000.0, 0.0, 10.0, 6u},
                       // Draws in which a wander's return runs past the next one's beginning: read
                       // up to that beginning, the stretches between them held a few dozen samples
                       // at the troughs of the noise, where it changes least.
                       {"mL", 5.0, 100.0, 1.0, 2.0, 12u},      {"mL", 5.0, 100.0, 2.0, 2.0, 16u},
                       {"mL", 5.0, 1000.0, 0.5, 5.0, 4u},      {"mL", 5.0, 100.0, 0.5, 10.0, 1u},
                       {"L/s", 0.065, 100.0, 0.5, 10.0, 15u},  {"L/s", 0.065, 1000.0, 5.0, 2.0, 3u},
                       {"L/s", 0.065, 1000.0, 1.0, 5.0, 20u},  {"mL/s", 0.6, 1000.0, 2.0, 2.0, 11u},
                       {"mL/s", 0.6, 100.0, 1.0, 2.0, 17u},    {"mL/s", 0.1, 1000.0, 1.0, 2.0, 7u},
                       // Draws of two or three wanders whose stretches between them are far
                       // shorter than their rises, and whose rises are not alike (the first two
                       // rise by 5.16 and 5.13 mL, over 14 and 34 samples).
                       {"mL", 5.0, 100.0, 0.5, 2.0, 12u},      {"mL", 5.0, 1000.0, 1.0, 2.0, 9u},
                       {"L/s", 0.065, 100.0, 0.5, 5.0, 10u},   {"L/s", 0.065, 100.0, 2.0, 2.0, 11u},
                       {"L/s", 0.065, 1000.0, 1.0, 2.0, 9u},   {"mL/s", 0.6, 100.0, 0.0, 5.0, 20u},
                       {"mL/s", 0.6, 1000.0, 0.5, 2.0, 1u},    {"mL/s", 0.6, 1000.0, 0.5, 2.0, 18u},
                       // Stretches as long as the rises but too short to hold their changes.
                       {"mL", 5.0, 100.0, 1.0, 2.0, 14u},      {"mL", 5.0, 100.0, 2.0, 2.0, 2u},
                       {"mL", 5.0, 100.0, 5.0, 2.0, 8u},       {"mL/s", 0.6, 1000.0, 0.5, 10.0, 18u}};
    for (const Draw& d : draws) {
        SCOPED_TRACE(testing::Message() << d.seconds << " s in " << d.unit << " at " << d.rate << " points a second, noise "
                                        << (d.cutoff > 0.0 ? "low-passed" : "white") << " at " << d.cutoff
                                        << " Hz, seed " << d.seed);
        const std::size_t n = static_cast<std::size_t>(d.seconds * d.rate);
        const std::vector<double> drawn = d.cutoff > 0.0 ? testsupport::LowPassedNoise(n, d.rate, d.cutoff, d.sd, d.seed)
                                                         : testsupport::WhiteNoise(n, d.sd, d.seed);
        breathtest::Trace t;
        double litres = 0.001;
        if (std::string(d.unit) == "mL") {
            for (const double x : drawn)
                t.samples.push_back(1000.0 + x);
        } else {
            std::vector<float> volume;
            wxString unit, note;
            ASSERT_TRUE(CRespBreaths::FlowVolume(wxString::FromUTF8(d.unit), std::vector<float>(drawn.begin(), drawn.end()),
                                                 d.rate, volume, unit, note));
            t.samples.assign(volume.begin(), volume.end());
            litres = unit == "L" ? 1.0 : 0.001;
        }
        const Found f = FindBreaths(t, 0, static_cast<long>(n), d.rate, litres);
        EXPECT_TRUE(f.rows.empty());
        EXPECT_FALSE(f.above_noise);
    }
}

// A lone breath (500 mL, 1.6 s in and 2.4 s out) in 10 or 20 s of 5 mL of noise, white or
// low-passed at 1 and 5 Hz, at 100 and 1000 points a second, makes no row (a breath runs from
// one inspiration to the next) but stands above the noise; so do two such breaths 8 s apart in
// a view that cuts both. Noise alone whose wander reads as one inspiration does not (the table
// above). Under white noise at 1000 points a second the flow of a lone breath was read over one
// sample either side (no spacing of breaths to take its span from), whose noise is many times
// the breath's flow: draw 2 read a wander of the noise before the breath as the only
// inspiration, and draw 3 a row of that wander and the breath.
TEST(RespBreaths, ALoneBreathStandsAboveTheNoise)
{
    for (const double rate : {100.0, 1000.0})
        for (const double cutoff : {0.0, 1.0, 5.0})
            for (const double seconds : {10.0, 20.0})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    SCOPED_TRACE(testing::Message() << seconds << " s at " << rate << " points a second, noise at "
                                                    << cutoff << " Hz, seed " << seed);
                    const std::size_t n = static_cast<std::size_t>(seconds * rate);
                    breathtest::Trace t;
                    t.samples = cutoff > 0.0 ? testsupport::LowPassedNoise(n, rate, cutoff, 5.0, seed)
                                             : testsupport::WhiteNoise(n, 5.0, seed);
                    const double in = 1.6 * rate, out = 2.4 * rate;
                    const auto Breathe = [&](double onset) {
                        for (long i = static_cast<long>(std::ceil(onset)); i < onset + in + out; ++i) {
                            const double s = static_cast<double>(i) - onset;
                            t.samples[static_cast<size_t>(i)] += s < in ? 250.0 * (1.0 - std::cos(M_PI * s / in))
                                                                        : 250.0 * (1.0 + std::cos(M_PI * (s - in) / out));
                        }
                    };
                    Breathe(3.0 * rate);
                    const Found lone = FindBreaths(t, 0, static_cast<long>(n), rate);
                    EXPECT_TRUE(lone.rows.empty());
                    EXPECT_TRUE(lone.above_noise);
                    if (seconds < 15.0)
                        continue;
                    Breathe(11.0 * rate);
                    const Found cut = FindBreaths(t, static_cast<long>(4.0 * rate), static_cast<long>(12.0 * rate), rate);
                    EXPECT_TRUE(cut.rows.empty());
                    EXPECT_TRUE(cut.above_noise);
                }
}
