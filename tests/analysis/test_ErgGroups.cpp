// The ERG module's arithmetic: grouping, group averages, the A and B waves, the light stimulus,
// the export text, and the point sets of its three graphs.
#include "analysis/CErgGroups.h"
#include "analysis/CErgTraces.h"
#include "analysis/ErgSets.h"

#include "support/NoisySamples.h"
#include "support/TestNoise.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using ergsets::ErgSet;
using ergsets::kErgWindows;
using ergsets::SweepRecord;

} // namespace

TEST(ErgGroups, SweepsWithoutGroupsSplitAtGapsAboveTenSeconds)
{
    CErgGroups groups;
    std::vector<CERGClassifierData> sweeps;
    for (double interval : {0.0, 5.0, 5.0, 15.0, 5.0, 10.0})
        sweeps.push_back(SweepRecord(interval));
    groups.SetSweeps(sweeps, {});
    groups.CreateGroupsIfMissing();
    std::vector<int> group, position;
    for (const CERGClassifierData& s : groups.Sweeps()) {
        group.push_back(s.m_group);
        position.push_back(s.m_group_index);
    }
    EXPECT_EQ(group, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(position, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(groups.GroupCount(), 2);

    // Sweeps that carry groups keep them; a large group number gives that many groups, the
    // empty ones without an average.
    groups.SetSweeps({SweepRecord(0.0, 3, 2), SweepRecord(20.0, 65535, 1)}, {});
    groups.CreateGroupsIfMissing();
    EXPECT_EQ(groups.Sweeps()[0].m_group, 3);
    EXPECT_EQ(groups.Sweeps()[0].m_group_index, 2);
    EXPECT_EQ(groups.GroupCount(), 65535);
    groups.AverageAllGroups();
    EXPECT_TRUE(groups.Average(0).empty());
    EXPECT_TRUE(groups.Average(65534).empty()); // its sweep has no samples: nothing is read
}

TEST(ErgGroups, AverageOfTheSelectedSweepsAndTheirWaves)
{
    // Two sweeps of group 1 (the second shorter) and one of group 2 not selected.
    ErgSet e({{2, 4, 6, 8}, {4, 8}, {100, 100, 100, 100}}, {1, 1, 2});
    e.set.Sweeps()[2].m_included = false;
    e.set.AverageAllGroups();
    EXPECT_EQ(e.set.Average(0), (std::vector<float>{3, 6, 3, 4})); // divides by the selected count
    EXPECT_TRUE(e.set.Average(1).empty());                         // no selected sweep: no average

    // Rebuilding one group from the list's ticks sets the sweeps' include flags.
    e.set.AverageSweeps(0, {0, 1}, {true, false});
    EXPECT_EQ(e.set.Average(0), (std::vector<float>{2, 4, 6, 8}));
    EXPECT_FALSE(e.set.Sweeps()[1].m_included);
}

TEST(ErgGroups, WavesSearchTheirWindowsEarliestExtremeFirst)
{
    // 1000 samples per second: A searched in samples 10..39, B in 60..99.
    std::vector<float> average(200, 0.0f);
    average[9] = -50.0f;   // before the A window
    average[15] = -10.0f;  // two equal minima: the earlier wins
    average[30] = -10.0f;
    average[40] = -90.0f;  // after the A window
    average[99] = 25.0f;   // last sample of the B window
    average[100] = 80.0f;  // beyond it
    const std::vector<double> row = CErgGroups::WaveRow(average, kErgWindows, 1000.0);
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row[CErgGroups::A_WAVE], -10.0);
    EXPECT_EQ(row[CErgGroups::A_INDEX], 15.0);
    EXPECT_EQ(row[CErgGroups::B_WAVE], 25.0);
    EXPECT_EQ(row[CErgGroups::B_INDEX], 99.0);
    EXPECT_EQ(row[CErgGroups::AMPLITUDE], 35.0);
    EXPECT_EQ(row[CErgGroups::TIME_TO_A], 15.0);
    EXPECT_EQ(row[CErgGroups::IMPLICIT_TIME], 99.0);
    // At 2000 per second the same windows cover twice the samples.
    EXPECT_EQ(CErgGroups::WaveRow(average, kErgWindows, 2000.0)[CErgGroups::A_INDEX], 40.0);

    // Empty, inverted, out-of-range windows and a rate of 0 or NaN: the wave is not found, and
    // nothing is read outside the average.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        std::vector<double> windows;
        double rate;
    } bad[] = {{{40, 10, 100, 60}, 1000.0}, {{500, 900, 300, 1e9}, 1000.0}, {kErgWindows, 0.0},
               {kErgWindows, nan},          {{}, 1000.0},                    {{nan, -5, 60, 100}, 1000.0}};
    for (const auto& c : bad) {
        const std::vector<double> r = CErgGroups::WaveRow(average, c.windows, c.rate);
        EXPECT_TRUE(std::isnan(r[CErgGroups::A_WAVE]));
        EXPECT_TRUE(std::isnan(r[CErgGroups::AMPLITUDE]));
    }
    EXPECT_TRUE(std::isnan(CErgGroups::WaveRow({}, kErgWindows, 1000.0)[CErgGroups::B_WAVE]));
}

// The light stimulus is the number typed into its cell; any other text leaves the light the
// group had.
TEST(ErgGroups, LightStimulusIsTheTypedNumberOrStays)
{
    const struct
    {
        const char* text;
        bool comma; // under de_DE
        std::optional<double> light;
    } cases[] = {{"3", false, 3.0},     {"0.5", false, 0.5},    {"0,5", true, 0.5},    {"0.5", true, 0.5},
                 {"0,5", false, {}},    {"abc", false, {}},     {"abc", true, {}},     {"", false, {}},
                 {"  ", true, {}},      {" 2.5 cd", false, {}}, {"1e999", false, {}}, {"-1e2", false, -100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.comma ? " under de_DE" : ""));
        std::optional<testsupport::CommaLocale> comma;
        if (c.comma) {
            comma.emplace();
            ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
        }
        double light = 4.0; // the group's light so far
        EXPECT_EQ(CErgGroups::ReadLight(wxString::FromUTF8(c.text), light), c.light.has_value());
        EXPECT_EQ(light, c.light.value_or(4.0));
    }
}

TEST(ErgGroups, ExportIsCLocaleTextWithEmptyFieldsForGroupsWithoutAverage)
{
    testsupport::CommaLocale comma;
    ErgSet two({{1, 2, 3}, {4, 5, 6}}, {1, 2});
    EXPECT_EQ(two.set.ExportText(), "Average ERG Group Data\nGroup1,Group2,\n1.000000,4.000000,\n"
                                    "2.000000,5.000000,\n3.000000,6.000000,\n\n");
    ErgSet gap({{1.5f, 2}, {9, 9}}, {1, 3});
    EXPECT_EQ(gap.set.ExportText(), "Average ERG Group Data\nGroup1,Group2,Group3,\n1.500000,,9.000000,\n"
                                    "2.000000,,9.000000,\n\n");
    ErgSet none({{1, 2}}, {1});
    none.set.Sweeps()[0].m_included = false;
    none.set.AverageAllGroups();
    EXPECT_EQ(none.set.ExportText(), "");
}

TEST(ErgTraces, GroupViewAutoscalesFromZeroAndPlacesLabels)
{
    ErgSet e({{5, 10, 7}, {6, 6, 6}, {50, 50, 50}}, {1, 1, 1});
    CErgTraces traces;
    traces.SetXRange(3, 0);
    double y_max = 0.0, y_min = 0.0;
    // The third sweep is highlighted but not checked: drawn alone, left out of the range.
    traces.BuildGroupView(e.set, 0, {0, 1, 2}, {true, true, false}, 2, true, y_max, y_min);
    EXPECT_EQ(y_max, 10.0);
    EXPECT_EQ(y_min, 0.0);
    EXPECT_EQ(traces.Traces().size(), 2u);
    ASSERT_EQ(traces.Selected().size(), 3u);
    EXPECT_DOUBLE_EQ(traces.Selected()[0].y, 5.0);
    EXPECT_DOUBLE_EQ(traces.Traces()[0][1].y, 1.0);
    EXPECT_DOUBLE_EQ(traces.Traces()[0][1].x, 1.0 / 3.0);

    // An A wave at the bottom of the range: label at 0, not below.
    std::vector<double> row(11, 0.0);
    row[CErgGroups::A_INDEX] = 0;
    row[CErgGroups::B_INDEX] = 1;
    traces.BuildLabels(row, {0.0f, 10.0f, 3.0f}, true, true, 10.0, 0.0);
    ASSERT_EQ(traces.LabelTexts().size(), 2u);
    EXPECT_EQ(traces.LabelY()[0], 0.0f);
    EXPECT_EQ(traces.LabelY()[1], 1.0f);
    // A wave not found: no label.
    row[CErgGroups::A_INDEX] = std::numeric_limits<double>::quiet_NaN();
    traces.BuildLabels(row, {0.0f, 10.0f, 3.0f}, true, false, 10.0, 0.0);
    EXPECT_TRUE(traces.LabelTexts().empty());

    // All samples 0: the zero-width range is widened, no point is NaN.
    ErgSet flat({{0, 0, 0}}, {1});
    traces.BuildGroupView(flat.set, 0, {0}, {true}, 0, true, y_max, y_min);
    for (const CRealPoint& p : traces.Traces()[0])
        EXPECT_TRUE(std::isfinite(p.y));
}

TEST(ErgTraces, WaterfallStacksCheckedGroupsByTheOffset)
{
    ErgSet e({{3, 4}, {7, 8}, {1, 2}}, {1, 2, 3});
    CErgTraces traces;
    traces.SetXRange(2, 0);
    double y_max = 0.0, y_min = 0.0;
    traces.BuildWaterfall(e.set, {true, true, true}, 2, 20.0, true, y_max, y_min);
    ASSERT_EQ(traces.Traces().size(), 3u);
    const auto start = [&](size_t k) { return traces.Traces()[k][0].y * (y_max - y_min) + y_min; };
    EXPECT_DOUBLE_EQ(start(0), 0.0);
    EXPECT_DOUBLE_EQ(start(1), 20.0);
    EXPECT_DOUBLE_EQ(start(2), 40.0);
    EXPECT_EQ(traces.Selected().size(), 2u);
    traces.BuildWaterfall(e.set, {true, false, true}, 1, 20.0, true, y_max, y_min);
    ASSERT_EQ(traces.Traces().size(), 2u);
    EXPECT_DOUBLE_EQ(start(1), 20.0);
    EXPECT_TRUE(traces.Selected().empty()); // an unchecked group is not drawn
}

TEST(ErgTraces, LightAmplitudeRangesIncludeZeroAndSkipMissingWaves)
{
    std::vector<std::vector<double>> rows(4, std::vector<double>(11, 0.0));
    for (size_t k = 0; k < 3; ++k) {
        rows[k][CErgGroups::LIGHT] = static_cast<double>(k + 1);
        rows[k][CErgGroups::AMPLITUDE] = 10.0 * static_cast<double>(k + 1);
    }
    rows[3][CErgGroups::LIGHT] = 9.0;
    rows[3][CErgGroups::AMPLITUDE] = std::numeric_limits<double>::quiet_NaN();
    CErgTraces traces;
    traces.BuildLightAmp(rows);
    EXPECT_EQ(traces.LightMin(), 0.0);
    EXPECT_EQ(traces.LightMax(), 3.0);
    EXPECT_EQ(traces.AmpMax(), 30.0);
    ASSERT_EQ(traces.LightPoints().size(), 3u);
    EXPECT_DOUBLE_EQ(traces.LightPoints()[0].x, 1.0 / 3.0);
    // All zero: the ranges are widened rather than divided by.
    std::vector<std::vector<double>> zero(2, std::vector<double>(11, 0.0));
    traces.BuildLightAmp(zero);
    for (const CRealPoint& p : traces.LightPoints())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

namespace {

// A flash response of known waves, t in ms from the flash: flat until `onset`, down to -a at
// `ta` and up to +b at `tb` along half cosines, back to 0 over `decay` ms; the waves' extremes
// are exactly -a at ta and b at tb. Oscillatory potentials (`ops` uV at 140 Hz) ride the rising
// limb under an envelope centred `ops_at` of the way from the a-wave to the b-wave (between them,
// where it has vanished at both extremes, or close to the b-wave, where their crests stand above
// it).
struct Flash
{
    double a, b, ta, tb, ops;
    double onset = 8.0, decay = 150.0;
    double ops_at = 0.5;
    double operator()(double t) const
    {
        const double pi = 3.14159265358979323846;
        double v = 0.0;
        if (t <= onset)
            v = 0.0;
        else if (t <= ta)
            v = -a * (1.0 - std::cos(pi * (t - onset) / (ta - onset))) / 2.0;
        else if (t <= tb)
            v = -a + (a + b) * (1.0 - std::cos(pi * (t - ta) / (tb - ta))) / 2.0;
        else if (t <= tb + decay)
            v = b * (1.0 + std::cos(pi * (t - tb) / decay)) / 2.0;
        const double mid = ta + ops_at * (tb - ta), width = (tb - ta) / 10.0;
        return v + ops * std::exp(-0.5 * std::pow((t - mid) / width, 2)) * std::sin(2.0 * pi * 0.14 * (t - mid));
    }
};

// The extreme of `clean` (ms -> uV) within 10 ms of `near`, found on a 0.01-ms grid, and the span
// around it where `clean` stays within `band` of that extreme: the times a noisy average can put
// the extreme, its noise being of the order of `band`.
struct Extreme
{
    double at, value, lo, hi;
};
Extreme FindExtreme(const std::function<double(double)>& clean, double near, double band, bool low)
{
    const double sign = low ? -1.0 : 1.0;
    Extreme e{near, clean(near), near, near};
    for (double t = near - 10.0; t <= near + 10.0; t += 0.01)
        if (sign * clean(t) > sign * e.value)
            e = {t, clean(t), t, t};
    const auto inside = [&](double t) { return sign * (e.value - clean(t)) <= band; };
    while (e.lo > 0.0 && inside(e.lo - 0.01))
        e.lo -= 0.01;
    while (e.hi < 1000.0 && inside(e.hi + 0.01))
        e.hi += 0.01;
    return e;
}

// The draws of the noise each table runs on: sweep s of a group takes the seed draw + s.
const unsigned kDraws[] = {100u, 300u, 500u, 7500u};

// How far noise alone reaches in a window of `samples` independent samples, in the noise's SDs,
// once in a thousand windows: the z whose one-sided normal tail is 1e-3 / samples (4.0 for 30
// samples, 4.3 for 120). A wave that lies less than this below the baseline is none.
double ReachOfNoise(double samples)
{
    double z = 0.0;
    while (0.5 * std::erfc(z / std::sqrt(2.0)) > 1e-3 / samples)
        z += 1e-4;
    return z;
}

// A wave is read on every draw once it stands this many of the average's noise SDs beyond the
// reach of the noise. Its depth errs by the noise of the lowest sample near its bottom and of the
// baseline's level (the median of the first 5 ms): drawn 100000 times on white noise, a wave 3
// SDs beyond the reach was refused once at 500 samples/s and never at 1000 to 4000/s, and 2 SDs
// beyond it 63 times at 500/s. Closer to the reach a draw may refuse it.
constexpr double kSureMargin = 3.0;

// Whether a wave of `size` uV may be refused on some draw, searched in a window of `samples`
// samples of the average whose noise has the SD `sd`.
bool MayBeRefused(double size, double samples, double sd)
{
    return sd > 0.0 && size < (ReachOfNoise(samples) + kSureMargin) * sd;
}

// A row's a- and b-wave against those of `clean` (waves near `ta` and `tb` ms), within `band` of
// their extremes and their times within the span the band allows, plus one `sample` (ms). Where
// `a_may_be_missing` the row may instead hold no a-wave, saying so, with the amplitude measured
// from the clean baseline beneath the b-wave (`baseline`, ms -> uV).
// The b-wave is that of `slow` (the response without its oscillatory potentials) where given,
// within `b_allowance` more, and its time where the slow wave lies within twice that more of its
// peak.
void ExpectWavesOf(const std::vector<double>& row, const wxString& why, const std::function<double(double)>& clean,
                   double ta, double tb, double band, double sample, bool a_may_be_missing = false,
                   const std::function<double(double)>& baseline = {},
                   const std::function<double(double)>& slow = {}, double b_allowance = 0.0)
{
    const Extreme a = FindExtreme(clean, ta, band, true);
    const Extreme b = FindExtreme(slow ? slow : clean, tb, band + 2.0 * b_allowance, false);
    EXPECT_NEAR(row[CErgGroups::B_WAVE], b.value, band + b_allowance);
    EXPECT_GE(row[CErgGroups::IMPLICIT_TIME], b.lo - sample);
    EXPECT_LE(row[CErgGroups::IMPLICIT_TIME], b.hi + sample);
    if (a_may_be_missing && std::isnan(row[CErgGroups::A_WAVE])) {
        EXPECT_TRUE(why.StartsWith("no a-wave")) << why;
        EXPECT_TRUE(std::isnan(row[CErgGroups::TIME_TO_A]));
        EXPECT_NEAR(row[CErgGroups::AMPLITUDE], b.value - baseline(b.at), 2.0 * band + b_allowance);
        return;
    }
    EXPECT_TRUE(why.empty()) << why;
    EXPECT_NEAR(row[CErgGroups::A_WAVE], a.value, band);
    EXPECT_NEAR(row[CErgGroups::AMPLITUDE], b.value - a.value, 2.0 * band + b_allowance);
    EXPECT_GE(row[CErgGroups::TIME_TO_A], a.lo - sample);
    EXPECT_LE(row[CErgGroups::TIME_TO_A], a.hi + sample);
}

} // namespace

// Groups of eight sweeps of a generated flash response under Gaussian noise of 0 to 20 uV per
// sweep (about 7 uV on the average), a baseline drifting by up to 0.2 uV/ms, and oscillatory
// potentials, at 1000 and 2000 samples/s, on each of the draws of the noise. A and B must be the
// generated waves' extremes within the reach of the average's noise, their times inside the span
// where the clean wave stays within that much of its extreme (plus a sample); an a-wave within a
// few SDs of what the noise alone reaches may instead be left empty, saying so; a flash without
// response has no waves. B is the slow wave's peak, the oscillatory potentials aside: where
// they stand clear of the noise the b-wave is read below them, on the average smoothed by a
// Gaussian of 3.5 ms, which lowers a peak of curvature k by k sd^2 / 2 at most and leaves
// exp(-2 pi^2 sd^2 f^2) of a wavelet of f (0.9 % at 140 Hz); where the noise hides them their
// crest may stand for the b-wave (20 uV of them near a b-wave of 80 uV read B 94.7 uV).
TEST(ErgGroups, WavesOfGeneratedFlashesUnderNoiseDriftAndOscillations)
{
    struct Case
    {
        double a, b, ta, tb, ops, drift; // uV, ms, uV, uV per ms
        double ops_at = 0.5;
    };
    std::vector<Case> cases;
    for (const auto& [ops, ops_at] : {std::pair{0.0, 0.5}, {20.0, 0.5}, {20.0, 0.85}})
        for (const auto& [ta, tb] : {std::pair{18.0, 65.0}, {25.0, 80.0}, {32.0, 95.0}})
            for (const auto& [a, b] : {std::pair{30.0, 80.0}, {150.0, 300.0}})
                for (double drift : {0.0, 0.2})
                    cases.push_back({a, b, ta, tb, ops, drift, ops_at});
    // A flash without response.
    for (double drift : {0.0, 0.2})
        cases.push_back({0.0, 0.0, 25.0, 80.0, 0.0, drift});
    const int sweeps = 8;
    for (unsigned draw : kDraws)
        for (double rate : {1000.0, 2000.0})
            for (double noise : {0.0, 5.0, 10.0, 20.0})
                for (const Case& c : cases) {
                    Flash flash{c.a, c.b, c.ta, c.tb, c.ops};
                    flash.ops_at = c.ops_at;
                    std::vector<std::deque<float>> series;
                    for (int s = 0; s < sweeps; ++s) {
                        // Each sweep drifts its own way: alternately up and down, with its own offset.
                        const double slope = (s % 2 == 0 ? 1.0 : -0.5) * c.drift, offset = 40.0 * s;
                        series.push_back(testsupport::NoisySamples(
                            static_cast<long>(0.3 * rate), rate, noise, draw + static_cast<unsigned>(s),
                            [&](double t) { return flash(t) + offset + slope * t; }));
                    }
                    const double mean_slope = c.drift * (1.0 - 0.5) / 2.0, mean_offset = 40.0 * (sweeps - 1) / 2.0;
                    const auto clean = [&](double t) { return flash(t) + mean_offset + mean_slope * t; };
                    const Flash without{c.a, c.b, c.ta, c.tb, 0.0};
                    const auto slow = [&](double t) { return without(t) + mean_offset + mean_slope * t; };
                    ErgSet e(series, std::vector<int>(sweeps, 1));
                    std::vector<wxString> why;
                    const std::vector<double> row = e.set.Rows(kErgWindows, rate, {}, &why)[0];
                    const double average_noise = noise / std::sqrt(static_cast<double>(sweeps));
                    const double sample = 1000.0 / rate;
                    SCOPED_TRACE(::testing::Message() << "draw " << draw << ", rate " << rate << " noise " << noise << " a "
                                                      << c.a << " b " << c.b << " ta " << c.ta << " tb " << c.tb << " ops "
                                                      << c.ops << " drift " << c.drift << ": " << why[0]);
                    if (c.b == 0.0) {
                        if (noise == 0.0)
                            continue; // a flat line: no sweep-to-sweep scatter to judge it by
                        EXPECT_TRUE(std::isnan(row[CErgGroups::A_WAVE]));
                        EXPECT_TRUE(std::isnan(row[CErgGroups::B_WAVE]));
                        EXPECT_TRUE(std::isnan(row[CErgGroups::AMPLITUDE]));
                        EXPECT_TRUE(std::isnan(row[CErgGroups::IMPLICIT_TIME]));
                        EXPECT_TRUE(why[0].Contains("no response")) << why[0];
                        continue;
                    }
                    // The extreme of a window's 30 to 80 samples of the average's noise passes 4.5 of its
                    // SDs about once in 4000 windows (the union bound over the samples).
                    const double band = 4.5 * average_noise + 0.02; // and the float average's rounding
                    // An a-wave of 30 uV under 20 uV of noise (4.2 of the average's SDs) is about as
                    // deep as the noise alone reaches in its window of 30 or 60 samples.
                    double b_allowance = 0.0;
                    if (c.ops > 0.0) {
                        const double sd = 3.5, pi = 3.14159265358979323846;
                        const double curvature = std::max((c.a + c.b) / 2.0 * std::pow(pi / (c.tb - c.ta), 2.0),
                                                          c.b / 2.0 * std::pow(pi / flash.decay, 2.0));
                        b_allowance = curvature * sd * sd / 2.0 +
                                      c.ops * std::exp(-2.0 * pi * pi * std::pow(sd * 0.14, 2.0));
                        // The wavelets ride the rise from the a-wave to the b-wave's window's end.
                        // They are told from the noise by four crests in a row, the outer two of
                        // them 3/4 of a 140 Hz period from the envelope's centre, where it keeps
                        // exp(-(0.75 T / width)^2 / 2) of them (10.4 of 20 uV at ta 18, tb 65).
                        const double width = (c.tb - c.ta) / 10.0, period = 1000.0 / 140.0;
                        const double fourth_crest = c.ops * std::exp(-0.5 * std::pow(0.75 * period / width, 2.0));
                        if (MayBeRefused(fourth_crest, (100.0 - c.ta) * rate / 1000.0, average_noise))
                            b_allowance += c.ops;
                    }
                    ExpectWavesOf(row, why[0], clean, c.ta, c.tb, band, sample,
                                  MayBeRefused(c.a, 0.030 * rate, average_noise),
                                  [&](double t) { return mean_offset + mean_slope * t; }, slow, b_allowance);
                }
}

// Flash responses near the usual ones: sampled at 500 and 4000/s, a b-wave without an a-wave, an
// a-wave alone (the photoreceptors' response, the b-wave blocked), 40 uV of noise on each of 16
// sweeps, a flash on a sweep's first sample, and the flash's artefact of 1000 uV either way over
// the first millisecond (which read "no b-wave" or "no response" beside waves of 30 and 80 uV).
TEST(ErgGroups, WavesOfOtherFlashesRatesAndNoise)
{
    struct Case
    {
        const char* name;
        double a, b, ta, tb, onset, rate, noise;
        int sweeps;
        double drift = 0.0;    // uV per ms, every sweep
        double artefact = 0.0; // uV over the first millisecond, the flash's own
    };
    std::vector<Case> cases;
    for (double noise : {0.0, 5.0, 10.0, 20.0})
        for (double rate : {500.0, 4000.0}) {
            cases.push_back({"usual", 30.0, 80.0, 25.0, 80.0, 8.0, rate, noise, 8});
            cases.push_back({"usual, large", 150.0, 300.0, 18.0, 65.0, 8.0, rate, noise, 8});
            cases.push_back({"b without a", 0.0, 80.0, 25.0, 80.0, 8.0, rate, noise, 8});
            cases.push_back({"a alone", 150.0, 0.0, 25.0, 80.0, 8.0, rate, noise, 8});
            cases.push_back({"flash on the first sample", 30.0, 80.0, 25.0, 80.0, 0.0, rate, noise, 8});
        }
    for (double rate : {1000.0, 2000.0})
        cases.push_back({"40 uV, 16 sweeps", 30.0, 80.0, 25.0, 80.0, 8.0, rate, 40.0, 16});
    // A baseline drifting 0.05 uV/ms either way (15 uV over the sweep).
    for (double drift : {-0.05, 0.05})
        for (double noise : {0.0, 10.0}) {
            cases.push_back({"b without a, drifting", 0.0, 80.0, 25.0, 80.0, 8.0, 1000.0, noise, 8, drift});
            cases.push_back({"a alone, drifting", 150.0, 0.0, 25.0, 80.0, 8.0, 1000.0, noise, 8, drift});
        }
    // The flash's artefact on the first millisecond, either way.
    for (double artefact : {-1000.0, 1000.0})
        for (double rate : {500.0, 4000.0})
            for (double noise : {0.0, 10.0}) {
                cases.push_back({"usual, flash artefact", 30.0, 80.0, 25.0, 80.0, 8.0, rate, noise, 8, 0.0, artefact});
                cases.push_back({"b without a, flash artefact", 0.0, 80.0, 25.0, 80.0, 8.0, rate, noise, 8, 0.05, artefact});
            }
    for (unsigned draw : kDraws)
        for (const Case& c : cases) {
            Flash flash{c.a, c.b, c.ta, c.tb, 0.0};
            flash.onset = c.onset;
            const double sample = 1000.0 / c.rate;
            std::vector<std::deque<float>> series;
            for (int s = 0; s < c.sweeps; ++s)
                series.push_back(testsupport::NoisySamples(static_cast<long>(0.3 * c.rate), c.rate, c.noise,
                                                           draw + static_cast<unsigned>(s),
                                                           [&](double t) {
                                                               return flash(t) + 40.0 * s + c.drift * t +
                                                                      (t < 1.0 ? c.artefact : 0.0);
                                                           }));
            const double offset = 40.0 * (c.sweeps - 1) / 2.0;
            const auto clean = [&](double t) { return flash(t) + offset + c.drift * t; };
            ErgSet e(series, std::vector<int>(c.sweeps, 1));
            std::vector<wxString> why;
            const std::vector<double> row = e.set.Rows(kErgWindows, c.rate, {}, &why)[0];
            SCOPED_TRACE(::testing::Message() << "draw " << draw << ", " << c.name << ", rate " << c.rate << " noise "
                                              << c.noise << " x" << c.sweeps << " drift " << c.drift << " artefact "
                                              << c.artefact << ": " << why[0]);
            // The waves' extremes within the reach of the average's noise (as above); a wave the
            // response lacks is left empty, and a b-wave without an a-wave is measured from the
            // baseline beneath it.
            // At 500/s an extreme can fall between two samples: the samples beside it lie by as
            // much as the wave changes within one sample of it.
            const double average_noise = c.noise / std::sqrt(static_cast<double>(c.sweeps));
            const double noise_band = 4.5 * average_noise + 0.02;
            const auto sampled = [&](double at) {
                return std::max(std::fabs(clean(at - sample) - clean(at)), std::fabs(clean(at + sample) - clean(at)));
            };
            const Extreme a0 = FindExtreme(clean, c.ta, noise_band, true);
            const Extreme b0 = FindExtreme(clean, c.tb, noise_band, false);
            const double band = noise_band + std::max(sampled(a0.at), sampled(b0.at));
            const Extreme a = FindExtreme(clean, c.ta, band, true);
            const Extreme b = FindExtreme(clean, c.tb, band, false);
            // An a-wave of 30 uV under 40 uV on 16 sweeps (3 of the average's SDs) lies within the
            // reach of the noise alone: a draw may leave it empty, saying so.
            const bool a_read = c.a > 0.0 && !(MayBeRefused(c.a, 0.030 * c.rate, average_noise) &&
                                               std::isnan(row[CErgGroups::A_WAVE]) && why[0].StartsWith("no a-wave"));
            if (a_read) {
                EXPECT_NEAR(row[CErgGroups::A_WAVE], a.value, band);
                EXPECT_GE(row[CErgGroups::TIME_TO_A], a.lo - sample);
                EXPECT_LE(row[CErgGroups::TIME_TO_A], a.hi + sample);
            } else {
                EXPECT_TRUE(std::isnan(row[CErgGroups::A_WAVE]));
                EXPECT_TRUE(std::isnan(row[CErgGroups::TIME_TO_A]));
                EXPECT_TRUE(why[0].Contains("no a-wave"));
            }
            if (c.b > 0.0) {
                EXPECT_NEAR(row[CErgGroups::B_WAVE], b.value, band);
                EXPECT_GE(row[CErgGroups::IMPLICIT_TIME], b.lo - sample);
                EXPECT_LE(row[CErgGroups::IMPLICIT_TIME], b.hi + sample);
                EXPECT_NEAR(row[CErgGroups::AMPLITUDE], b.value - (a_read ? a.value : offset + c.drift * b.at),
                            2.0 * band);
            } else {
                EXPECT_TRUE(std::isnan(row[CErgGroups::B_WAVE]));
                EXPECT_TRUE(std::isnan(row[CErgGroups::IMPLICIT_TIME]));
                EXPECT_TRUE(std::isnan(row[CErgGroups::AMPLITUDE]));
                EXPECT_TRUE(why[0].Contains("no b-wave"));
            }
            if (a_read && c.b > 0.0) {
                EXPECT_TRUE(why[0].empty());
            }
        }
}

// A group of a single sweep: the sweep's own sample-to-sample scatter tells its noise. A flash
// without response under 2 to 20 uV of noise (drifting 15 or 30 uV over the sweep or not) has no
// waves and says so (at 2 uV a drift of 0.1 uV/ms, 5 uV from the a-wave's window to the b-wave's,
// passed for a response and read "no a-wave; no b-wave"); a response that stands out of that noise reads the generated waves within the
// reach of one sweep's noise, as the groups of many sweeps do above, on each of the draws.
TEST(ErgGroups, WavesOfASingleSweepAgainstItsOwnNoise)
{
    struct Case
    {
        double a, b, ta, tb, noise, drift; // uV, ms, uV, uV per ms
    };
    std::vector<Case> cases;
    for (double drift : {0.0, -0.05, 0.05, -0.1, 0.1}) {
        for (double noise : {2.0, 5.0, 10.0, 20.0})
            cases.push_back({0.0, 0.0, 25.0, 80.0, noise, drift});
        for (double noise : {0.0, 2.0, 4.0})
            cases.push_back({30.0, 80.0, 25.0, 80.0, noise, drift});
        for (double noise : {0.0, 5.0, 10.0, 20.0})
            cases.push_back({150.0, 300.0, 18.0, 65.0, noise, drift});
    }
    for (unsigned draw : kDraws) {
        unsigned seed = 400 + draw; // a seed of its own for each case
        for (double rate : {1000.0, 2000.0})
            for (const Case& c : cases) {
                const Flash flash{c.a, c.b, c.ta, c.tb, 0.0};
                const auto clean = [&](double t) { return flash(t) + 40.0 + c.drift * t; };
                ErgSet e({testsupport::NoisySamples(static_cast<long>(0.3 * rate), rate, c.noise, ++seed, clean)}, {1});
                std::vector<wxString> why;
                const std::vector<double> row = e.set.Rows(kErgWindows, rate, {}, &why)[0];
                SCOPED_TRACE(::testing::Message() << "draw " << draw << ", rate " << rate << " noise " << c.noise << " a "
                                                  << c.a << " b " << c.b << " drift " << c.drift << ": " << why[0]);
                EXPECT_NEAR(e.set.AverageNoise(0), c.noise, 0.25 * c.noise + 0.5);
                if (c.b == 0.0) {
                    for (int entry : {CErgGroups::A_WAVE, CErgGroups::B_WAVE, CErgGroups::AMPLITUDE, CErgGroups::TIME_TO_A,
                                      CErgGroups::IMPLICIT_TIME})
                        EXPECT_TRUE(std::isnan(row[static_cast<size_t>(entry)])) << entry;
                    EXPECT_TRUE(why[0].Contains("no response")) << why[0];
                    continue;
                }
                const double band = 4.5 * c.noise + 0.02, sample = 1000.0 / rate;
                ExpectWavesOf(row, why[0], clean, c.ta, c.tb, band, sample, MayBeRefused(c.a, 0.030 * rate, c.noise),
                              [&](double t) { return 40.0 + c.drift * t; });
            }
    }
    // Noise low-passed as the amplifier's filter leaves it hardly differs from one sample to the
    // next, but wanders over the time from the a-wave to the b-wave as far as a response: a flash
    // without response still has no waves and says so.
    for (double rate : {1000.0, 2000.0})
        for (double cutoff : {20.0, 50.0, 150.0})
            for (double noise : {5.0, 20.0})
                for (unsigned seed : {1u, 2u, 3u}) {
                    const std::vector<double> wander =
                        testsupport::LowPassedNoise(static_cast<size_t>(0.3 * rate), rate, cutoff, noise, seed);
                    std::deque<float> sweep;
                    for (double x : wander)
                        sweep.push_back(static_cast<float>(40.0 + x));
                    ErgSet e({sweep}, {1});
                    std::vector<wxString> why;
                    const std::vector<double> row = e.set.Rows(kErgWindows, rate, {}, &why)[0];
                    SCOPED_TRACE(::testing::Message() << "rate " << rate << ", low-passed at " << cutoff << " Hz, noise "
                                                      << noise << ", seed " << seed << ": " << why[0]);
                    for (int entry : {CErgGroups::A_WAVE, CErgGroups::B_WAVE, CErgGroups::AMPLITUDE, CErgGroups::TIME_TO_A,
                                      CErgGroups::IMPLICIT_TIME})
                        EXPECT_TRUE(std::isnan(row[static_cast<size_t>(entry)])) << entry;
                    EXPECT_TRUE(why[0].StartsWith("no response")) << why[0];
                }
}

// Where the a-wave's threshold lies: a noise-free average whose a-wave is just shallower or just
// deeper than the noise of a stated SD reaches in the a-wave's window once in a thousand windows
// (30 samples at 1000/s, 120 at 4000/s) is refused or read. A threshold set for another
// false-alarm rate, or for the wrong window, moves the line by more than the 3% either side.
TEST(ErgGroups, AWaveThresholdIsWhereNoiseReachesOnceInAThousandWindows)
{
    const double sd = 5.0;
    for (double rate : {1000.0, 4000.0})
        for (double share : {0.97, 1.03}) {
            const double depth = share * ReachOfNoise(0.030 * rate) * sd;
            const Flash flash{depth, 80.0, 25.0, 80.0, 0.0};
            std::vector<float> average;
            for (long i = 0; i < static_cast<long>(0.3 * rate); ++i)
                average.push_back(static_cast<float>(flash(static_cast<double>(i) * 1000.0 / rate)));
            wxString why;
            const std::vector<double> row = CErgGroups::WaveRow(average, kErgWindows, rate, sd, &why);
            SCOPED_TRACE(::testing::Message() << "rate " << rate << ", depth " << depth << ": " << why);
            EXPECT_NEAR(row[CErgGroups::B_WAVE], 80.0, 1e-4);
            if (share < 1.0) {
                EXPECT_TRUE(std::isnan(row[CErgGroups::A_WAVE]));
                EXPECT_TRUE(why.StartsWith("no a-wave"));
                EXPECT_NEAR(row[CErgGroups::AMPLITUDE], 80.0, 1e-4); // from the baseline beneath it
            } else {
                EXPECT_NEAR(row[CErgGroups::A_WAVE], -depth, 1e-4);
                EXPECT_TRUE(why.empty());
                EXPECT_NEAR(row[CErgGroups::AMPLITUDE], 80.0 + depth, 1e-4);
            }
        }
}
