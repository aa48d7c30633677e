// Bad input as a recording brings it, through each analysis module's calculation: a gap of
// samples without a value (NaN), a channel without any value, a selection of fewer than three
// points. Each case against what the recording holds: the beats, breaths, loops or transients on
// either side of a gap are found at the generator's rate, the one over the gap keeps its time and
// shows no value, and the status says so.
#include "analysis/CAPOverlay.h"
#include "analysis/CBPSelectionAnalysis.h"
#include "analysis/CCATransientAnalysis.h"
#include "analysis/CDRResults.h"
#include "analysis/CErgGroups.h"
#include "analysis/CHillFit.h"
#include "analysis/CPVLoopDetection.h"
#include "analysis/CRespBreaths.h"
#include "common/ResultLabels.h"
#include "model/COfflineCalcData.h"

#include "analysis/APSignals.h"
#include "analysis/BPWaves.h"
#include "analysis/CalciumSignals.h"
#include "analysis/ErgSets.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "analysis/ECGSynth.h"
#include "dsp/PerCycleSignals.h"
#include "support/BreathWaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace badinput {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Container> void Blank(Container& v, long from, long to)
{
    for (long i = from; i < to; ++i)
        v[static_cast<size_t>(i)] = kNaN;
}

// Whether entries from .. to - 1 of `row` are all NaN (cells the table shows empty).
bool Empty(const std::vector<double>& row, size_t from, size_t to)
{
    for (size_t k = from; k < to && k < row.size(); ++k)
        if (!std::isnan(row[k]))
            return false;
    return to <= row.size();
}

CAPSignal LoadedAp(const std::deque<float>& v, double rate)
{
    CAPSignal s;
    s.Load(static_cast<long>(v.size()), rate, [&v](long i) { return v[static_cast<size_t>(i)]; },
           [&v](long i) { return (v[static_cast<size_t>(i)] + 100.0) / 150.0; });
    return s;
}

// A flash response of 1000 samples a second: an a-wave trough of -50 uV at 20 ms and a b-wave
// peak of 100 uV at 80 ms (Gaussian waves of 6 and 12 ms on a baseline of 0), and `noise` uV
// of white noise.
std::deque<float> ErgSweep(double noise = 0.0, unsigned seed = 1)
{
    std::deque<float> v;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        const double a = (i - 20) / 6.0, b = (i - 80) / 12.0;
        v.push_back(static_cast<float>(-50.0 * std::exp(-a * a / 2) + 100.0 * std::exp(-b * b / 2) +
                                       noise * gauss(random)));
    }
    return v;
}

using Erg = ergsets::ErgSet;
using ergsets::kErgWindows;

// One selection of a dose-response recording.
CDoseResponseData DoseSelection(double concentration, double response)
{
    CDoseResponseData d;
    d.m_concentration = concentration;
    d.m_response = response;
    d.m_sample_rate = 100.0;
    return d;
}

} // namespace badinput

using namespace badinput;

// A train of action potentials every 500 ms (take-offs at 300 ms + k 500 ms, 10000 a second) with
// 50 ms of its second cycle's plateau missing: all five cycles, each of 500 ms, the second with
// no value; the status names it. Before, the values of that cycle were read on the gap as it was.
TEST(BadInput, ActionPotentialsAroundAGap)
{
    aptest::ApTrain train;
    std::deque<float> v = train.Samples();
    Blank(v, 9000, 9500);
    const CAPSignal s = LoadedAp(v, train.rate);
    float upper = 0, lower = 0;
    s.Thresholds(2.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    ASSERT_EQ(s.FindCycles({0.0, 2.0, 30.0, 60.0, 90.0, 0.0}, train.rate, upper, lower, 0, s.Size(), bounds, rows),
              train.count - 1);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rows[k][1], (train.TakeOff(static_cast<int>(k)) / 1000.0), 1e-3) << "Time";
        EXPECT_EQ(s.HoldsGap(bounds[k], bounds[k + 1]), k == 1);
        if (k == 1) {
            EXPECT_TRUE(Empty(rows[k], 2, CAPSignal::kFirstIndexEntry));
        } else {
            EXPECT_NEAR(rows[k][2], train.period_ms / 1000.0, 1e-3) << "Period";
            EXPECT_NEAR(rows[k][4], train.peak_mv, 0.1) << "Max";
        }
    }
    for (const long n : {0L, 1L, 2L})
        EXPECT_EQ(s.NoCycleText(train.rate, upper, lower, 5000, 5000 + n).utf8_string(),
                  "Status: no cycle found: the selection holds fewer than three points")
            << n;
}

// Calcium transients every second from 50 nM (rise 50 ms to 450 nM, decay tau 150 ms) with 100 ms
// missing in the third one's decay, or 200 ms across the second one's return to rest: five
// transients at 1 s, the one over the gap empty and named by the status. Before, the gap read as
// 0 nM and the return from it rose like a transient: six rows, one of 64 nM from 0 at 2.577 s.
TEST(BadInput, CalciumTransientsAroundAGap)
{
    const struct
    {
        long from, to;
        size_t over;
    } gaps[] = {{2500, 2600, 2}, {1700, 1900, 1}};
    for (const auto& g : gaps) {
        SCOPED_TRACE(g.from);
        std::deque<float> v = catest::Transients();
        Blank(v, g.from, g.to);
        CCATransientAnalysis a;
        a.Load(v, catest::RATE);
        const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
        ASSERT_EQ(r.NumTransients(), catest::TRANSIENTS);
        EXPECT_EQ(r.m_gap_transients, 1);
        for (size_t k = 0; k < r.m_rows.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(r.m_boundaries[k], catest::FIRST + static_cast<long>(k) * catest::PERIOD, 3);
            if (k == g.over) {
                EXPECT_TRUE(Empty(r.m_rows[k], 2, CCATransientAnalysis::kFirstIndexEntry));
            } else {
                EXPECT_NEAR(r.m_rows[k][3], catest::BASE + catest::AMPLITUDE, 1.0) << "Max";
                EXPECT_NEAR(r.m_rows[k][4], catest::BASE, 1.0) << "Min";
            }
        }
        EXPECT_EQ(CCATransientAnalysis::StatusText(r, wxT("nM")),
                  wxT("5 transients found; 1 over a gap in the recording have no values"));
    }
}

// Arterial pulses of 120/80 mmHg at 75 a minute (one every 800 points) on all four pressures with
// 300 points of one of them missing from 3000: every beat at 75 a minute under both rules. A gap in
// pressure 1 (which times the beats) leaves the beat over it (from 2.8 s) without values; a gap in
// another pressure empties only that pressure's columns of that beat, and the status names the
// beat and the pressure. Before, the gap's NaN ended the search (3 beats of 9), and later a gap in
// pressure 2 to 4 was filled and read as a pressure: the beat over it showed 120/80 there.
TEST(BadInput, BloodPressureBeatsAroundAGap)
{
    constexpr int kPressures = CBPSelectionAnalysis::kPressures;
    constexpr int kColumns = CBPSelectionAnalysis::kColumnsPerPressure;
    for (int gapped = 0; gapped < kPressures; ++gapped) {
        SCOPED_TRACE(gapped + 1);
        CBPSelectionAnalysis::Series series;
        for (int k = 0; k < kPressures; ++k) {
            series.m_pressures[static_cast<size_t>(k)] = signals::Sample(8000, bpwaves::ArterialBeat);
            series.m_connected[static_cast<size_t>(k)] = true;
        }
        Blank(series.m_pressures[static_cast<size_t>(gapped)], 3000, 3300);
        const COfflineCalcData settings = bpwaves::BpRecord();
        CBPSelectionAnalysis a;
        a.Load(std::move(series), 1000.0);
        for (const bool derivative : {true, false}) {
            SCOPED_TRACE(derivative);
            CBPSelectionAnalysis::Result r;
            ASSERT_TRUE(a.Analyse(settings, 0.0, 8000.0, derivative, {}, r));
            ASSERT_EQ(r.NumBeats(), 9);
            EXPECT_EQ(r.m_plateau_beats, gapped == 0 ? std::vector<int>{3} : std::vector<int>{});
            using Gaps = std::vector<std::pair<int, int>>;
            EXPECT_EQ(r.m_pressure_gap_beats, (gapped == 0 ? Gaps{} : Gaps{{3, gapped}}));
            for (int k = 0; k < r.NumBeats(); ++k) {
                SCOPED_TRACE(k);
                const std::vector<double>& row = r.m_rows[static_cast<size_t>(k)];
                EXPECT_NEAR(row[1], 0.4 + 0.8 * k, 0.02) << "Time";
                if (k == 3 && gapped == 0) {
                    EXPECT_TRUE(Empty(row, 2, CBPSelectionAnalysis::kBarometricEntry));
                    continue;
                }
                EXPECT_NEAR(row[2], 75.0, 0.5) << "HR";
                for (int p = 0; p < kPressures; ++p) {
                    SCOPED_TRACE(p + 1);
                    const size_t first = static_cast<size_t>(CBPSelectionAnalysis::kFirstPressureColumn + kColumns * p);
                    if (k == 3 && p == gapped) {
                        EXPECT_TRUE(Empty(row, first, first + kColumns));
                    } else {
                        EXPECT_NEAR(row[first], 120.0, 0.5) << "SBP";
                        EXPECT_NEAR(row[first + 1], 80.0, 0.5) << "DBP";
                    }
                }
            }
            const wxString status = gapped == 0 ? CBPSelectionAnalysis::PlateauText(r.m_plateau_beats)
                                                : CBPSelectionAnalysis::PressureGapText(r.m_pressure_gap_beats);
            EXPECT_NE(status.Find(wxT("beat 4 holds")), wxNOT_FOUND) << status;
            EXPECT_NE(status.Find(wxT("a gap")), wxNOT_FOUND) << status;
            if (gapped > 0) {
                EXPECT_NE(status.Find(wxString::Format(wxT("pressure %d"), gapped + 1)), wxNOT_FOUND) << status;
            }
        }
    }
}

// Breaths of 500 mL at 15 a minute over 60 s at 100 points a second with 1 s missing from 20 s:
// all 14 whole breaths at 15 a minute, the one over the gap without values. Before, the breaths
// after the gap were lost (4 of 14), and with the gap filled its end read as a peak expiratory
// flow of -1.49 L/s, where the breathing's is -0.33.
TEST(BadInput, BreathsAroundAGap)
{
    breathtest::Breathing b;
    breathtest::Trace t = breathtest::MakeBreathing(b, 60.0, 100.0, 3u);
    Blank(t.samples, 2000, 2100);
    CAPSignal volume;
    volume.Load(static_cast<long>(t.samples.size()), 100.0, [&t](long i) { return t.samples[static_cast<size_t>(i)]; },
                [&t](long i) { return t.samples[static_cast<size_t>(i)] / 600.0; });
    float upper = 0, lower = 0;
    volume.Thresholds(5.0, upper, lower);
    std::vector<int> bounds, gap_breaths;
    std::vector<std::vector<double>> rows;
    long window = 0;
    ASSERT_EQ(CRespBreaths::Find(volume, {}, {1.0, 70.0, 5.0}, 100.0, upper, lower, 0, volume.Size(), bounds, rows,
                                 window, 0.001, nullptr, &gap_breaths),
              14);
    ASSERT_EQ(gap_breaths.size(), 1u);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        const bool over = bounds[k] < 2100 && bounds[k + 1] > 2000;
        EXPECT_EQ(gap_breaths[0] == static_cast<int>(k), over);
        if (over) {
            EXPECT_TRUE(Empty(rows[k], 2, rows[k].size()));
        } else {
            EXPECT_NEAR(rows[k][2], b.per_minute, 0.1) << "rate";
            EXPECT_NEAR(rows[k][4], b.tidal / 1000.0, 0.01) << "VT";
        }
    }
}

// Loops of 500 points (P = 60 + 50 sin, V = 100 + 40 cos, 120 a minute) with 100 points of the
// pressure or of the volume missing in the second: five loops at 120 a minute, the second
// without values, and the status says so before the relaxation fits' clauses. Before, a gap in
// the pressure found no loop at all, and one in the volume gave NaN in two cells and a loop
// whose dP/dt min read -19930 mmHg/s with the gap filled (the others' -628).
TEST(BadInput, PressureVolumeLoopsAroundAGap)
{
    for (const bool in_pressure : {true, false}) {
        SCOPED_TRACE(in_pressure ? "pressure" : "volume");
        std::deque<float> p, v;
        for (int i = 0; i < 3000; ++i) {
            const double t = 2.0 * M_PI * i / 500;
            p.push_back(static_cast<float>(60.0 + 50.0 * std::sin(t)));
            v.push_back(static_cast<float>(100.0 + 40.0 * std::cos(t)));
        }
        Blank(in_pressure ? p : v, 1200, 1300);
        CPVLoopDetection d;
        d.Load(p, v, {}, 200.0, 0.0, 200.0, 0.0, 1000.0f);
        ASSERT_TRUE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
        ASSERT_EQ(d.NumCycles(), 5);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const std::vector<double>& row = d.CycleValues()[static_cast<size_t>(k)];
            if (k == 1) {
                EXPECT_TRUE(Empty(row, 2, ONLINE_PVLOOP_COLUMNS));
            } else {
                EXPECT_NEAR(row[2], 120.0, 0.5) << "HR";
                EXPECT_NEAR(row[5], 110.0, 0.01) << "ESP";
            }
        }
        EXPECT_EQ(d.FitStatus().Left(57), wxT("Every value empty in 1 of 5 loops: a gap in the recording"));
    }
}

// An ECG (R every 474 ms from 300 ms, 1000 a second) with 400 ms missing from 8 s: the search
// ends (it never returned at the gap's first NaN), and every R wave outside the gap is found at
// its place.
TEST(BadInput, EcgAroundAGap)
{
    ECGSettings s;
    ASSERT_TRUE(ApplyECGPreset(0, s));
    const ecgtest::KnownWaves w;
    std::deque<float> e = ecgtest::KnownWavesEcg(20000, 300, w);
    Blank(e, 8000, 8400);
    ecgtest::GroupRun run;
    ecgtest::AverageGroups(e, 1000.0, s, run);
    std::vector<long> found;
    for (const CECGClassifierData& c : run.cycles)
        found.push_back(c.m_r_index);
    long expected = 0;
    for (long r = 300; r + 600 < 20000; r += w.rr)
        if (r < 8000 - 100 || r > 8400 + 100) {
            ++expected;
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [r](long f) { return std::labs(f - r) <= 2; })) << r;
        }
    EXPECT_GE(static_cast<long>(found.size()), expected);
    EXPECT_FALSE(run.result.m_rows.empty());
}

// Flash responses (a-wave -50 uV at 20 ms, b-wave 100 uV at 80 ms, 1 uV of white noise) in three
// groups of three sweeps, with 30 ms missing over the b-wave of one sweep of group 1, or of every
// sweep of group 2: group 1 averages its two other sweeps and reads the waves, group 3 (no gap)
// as well, group 2 has no average and no values; the status names the sweeps left out. Before,
// the gap's NaN went into the average: group 1's B and amplitude were empty (NaN) and group 2's
// whole row.
TEST(BadInput, ErgSweepsAroundAGap)
{
    std::vector<std::deque<float>> sweeps;
    for (unsigned k = 0; k < 9; ++k)
        sweeps.push_back(ErgSweep(1.0, k + 1));
    Blank(sweeps[1], 70, 100);
    for (const size_t k : {3u, 4u, 5u})
        Blank(sweeps[k], 70, 100);
    Erg e(std::move(sweeps), {1, 1, 1, 2, 2, 2, 3, 3, 3});
    EXPECT_TRUE(e.set.HoldsGap(1));
    EXPECT_FALSE(e.set.HoldsGap(0));
    std::vector<wxString> why;
    const std::vector<std::vector<double>> rows = e.set.Rows(kErgWindows, 1000.0, {}, &why);
    ASSERT_EQ(rows.size(), 3u);
    for (const size_t g : {0u, 2u}) {
        SCOPED_TRACE(g + 1);
        EXPECT_NEAR(rows[g][CErgGroups::A_WAVE], -50.0, 2.5);
        EXPECT_NEAR(rows[g][CErgGroups::B_WAVE], 100.0, 2.5);
        EXPECT_NEAR(rows[g][CErgGroups::AMPLITUDE], 150.0, 3.5);
        EXPECT_NEAR(rows[g][CErgGroups::IMPLICIT_TIME], 80.0, 3.0);
        EXPECT_NEAR(rows[g][CErgGroups::TIME_TO_A], 20.0, 3.0);
    }
    EXPECT_TRUE(e.set.Average(1).empty());
    for (const int entry : {CErgGroups::A_WAVE, CErgGroups::B_WAVE, CErgGroups::AMPLITUDE, CErgGroups::IMPLICIT_TIME})
        EXPECT_TRUE(std::isnan(rows[1][static_cast<size_t>(entry)])) << entry;
    EXPECT_EQ(why[0], wxT("1 sweep over a gap in the recording left out of the average")) << why[0];
    EXPECT_TRUE(why[1].StartsWith(wxT("no average: every selected sweep holds a gap"))) << why[1];
    EXPECT_TRUE(why[2].empty()) << why[2];
    // The sweep stays selected: the user's tick is no verdict on the recording.
    EXPECT_TRUE(e.set.Sweeps()[1].m_included);
    // Its range is that of the values it holds.
    double lo = 0.0, hi = 0.0;
    e.set.SweepRange(1, lo, hi);
    EXPECT_NEAR(lo, -50.0, 5.0);
    // Its b-wave's top is in the gap: the highest value it holds is at 69 or 100 ms.
    EXPECT_NEAR(hi, 100.0 * std::exp(-(11.0 / 12.0) * (11.0 / 12.0) / 2.0), 4.0);
}

// A dose-response recording of a Hill curve (bottom 0, top 100, EC50 1, slope 1) at six
// concentrations, three selections each, one of those at the EC50 over a gap (its response NaN,
// as the data module measures a window holding one): every concentration's mean response is the
// curve's, the one at the EC50 from its two other selections (count 2), the fit gives the curve
// back, and the status names the selection left out. Before, that concentration's mean was NaN:
// an empty cell and a point missing from the fit. Selections of one response have a standard
// deviation of 0: the sum of squares less the squared sum had left 1e-7 to 2e-6 of rounding.
TEST(BadInput, DoseResponseSelectionsAroundAGap)
{
    const CHillFit::Params truth{1.0, 100.0, 0.0, 0.0};
    const std::vector<double> concentrations{0.01, 0.1, 1.0, 10.0, 100.0, 1000.0};
    std::vector<CDoseResponseData> selections;
    for (const double c : concentrations)
        for (int k = 0; k < 3; ++k)
            selections.push_back(DoseSelection(c, HillEquation(std::log10(c), truth.data())));
    selections[7].m_response = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<double>> rows = CDRResults::BuildRows(selections, concentrations);
    ASSERT_EQ(rows.size(), concentrations.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(concentrations[k]);
        EXPECT_NEAR(rows[k][CDRResults::RESPONSE], HillEquation(std::log10(concentrations[k]), truth.data()), 1e-9);
        EXPECT_EQ(rows[k][CDRResults::NUM_SEL], concentrations[k] == 1.0 ? 2.0 : 3.0);
        EXPECT_NEAR(rows[k][CDRResults::STD_DEV], 0.0, 1e-9);
    }
    const CDRResults::Schild schild = CDRResults::FitAndPlot(rows, {}, -3.0, 4.0, -10.0, 110.0);
    ASSERT_TRUE(schild.fit.fitted) << schild.fit.status;
    for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
        EXPECT_NEAR(schild.fit.params[static_cast<size_t>(k)], truth[static_cast<size_t>(k)], 1e-4) << k;
    EXPECT_EQ(schild.points.size(), concentrations.size());
    EXPECT_EQ(CDRResults::GapText(selections),
              wxT("1 selection over a gap in the recording has no response and is left out"));
    EXPECT_TRUE(CDRResults::GapText({DoseSelection(1.0, 50.0)}).empty());
}

// A flat channel (a disconnected electrode, a transducer at the end of its range) has no
// response to read: the ERG's flat sweeps give no waves and say so, a flat dose response has no
// effect to fit.
TEST(BadInput, AFlatChannelHasNoResponse)
{
    for (const float level : {0.0f, 250.0f}) {
        SCOPED_TRACE(level);
        Erg e({std::deque<float>(300, level), std::deque<float>(300, level), std::deque<float>(300, level)}, {1, 1, 1});
        std::vector<wxString> why;
        const std::vector<double> row = e.set.Rows(kErgWindows, 1000.0, {}, &why)[0];
        EXPECT_TRUE(std::isnan(row[CErgGroups::AMPLITUDE]));
        EXPECT_TRUE(std::isnan(row[CErgGroups::B_WAVE]));
        EXPECT_TRUE(why[0].Contains(wxT("no a-wave")) && why[0].Contains(wxT("no b-wave"))) << why[0];

        std::vector<CDoseResponseData> selections;
        std::vector<double> concentrations;
        for (const double c : {0.01, 0.1, 1.0, 10.0, 100.0}) {
            concentrations.push_back(c);
            selections.push_back(DoseSelection(c, level));
        }
        std::vector<std::vector<double>> rows = CDRResults::BuildRows(selections, concentrations);
        const CDRResults::Schild schild = CDRResults::FitAndPlot(rows, {}, -3.0, 3.0, -1.0, 1.0);
        EXPECT_FALSE(schild.fit.fitted);
        EXPECT_TRUE(schild.fit.status.Contains("no effect")) << schild.fit.status;
    }
}

// A channel without any value gives no row in any module, with the reason it has.
TEST(BadInput, AChannelWithoutAnyValueGivesNoRow)
{
    const std::deque<float> none(20000, kNaN);
    {
        const CAPSignal s = LoadedAp(none, 10000.0);
        float upper = 0, lower = 0;
        s.Thresholds(2.0, upper, lower);
        std::vector<int> bounds;
        std::vector<std::vector<double>> rows;
        EXPECT_EQ(s.FindCycles({0.0, 2.0, 30.0, 60.0, 90.0, 0.0}, 10000.0, upper, lower, 0, s.Size(), bounds, rows),
                  0);
        EXPECT_EQ(s.NoCycleText(10000.0, upper, lower, 0, s.Size()).utf8_string(),
                  "Status: no cycle found: the channel does not change between the cursors");
    }
    {
        CCATransientAnalysis a;
        a.Load(none, 1000.0);
        const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
        EXPECT_EQ(r.NumTransients(), 0);
        EXPECT_EQ(r.m_reason, CCATransientAnalysis::Reason::Flat);
    }
    {
        CBPSelectionAnalysis::Series series;
        series.m_pressures[0] = none;
        series.m_connected[0] = true;
        CBPSelectionAnalysis a;
        a.Load(std::move(series), 1000.0);
        CBPSelectionAnalysis::Result r;
        bool no_pulses = false;
        EXPECT_FALSE(a.Analyse(bpwaves::BpRecord(), 0.0, 20000.0, true, {}, r, &no_pulses));
        EXPECT_TRUE(no_pulses);
    }
    {
        const CAPSignal volume = LoadedAp(none, 100.0);
        float upper = 0, lower = 0;
        volume.Thresholds(5.0, upper, lower);
        std::vector<int> bounds;
        std::vector<std::vector<double>> rows;
        long window = 0;
        bool above_noise = true;
        EXPECT_EQ(CRespBreaths::Find(volume, {}, {1.0, 70.0, 5.0}, 100.0, upper, lower, 0, volume.Size(), bounds, rows,
                                     window, 0.001, &above_noise),
                  0);
        EXPECT_FALSE(above_noise);
    }
    {
        CPVLoopDetection d;
        d.Load(none, none, {}, 200.0, 0.0, 200.0, 0.0, 1000.0f);
        EXPECT_FALSE(d.Detect(-1.0, -1.0, CPVLoopSettings{}));
        EXPECT_EQ(d.NumCycles(), 0);
    }
    {
        ECGSettings s;
        ASSERT_TRUE(ApplyECGPreset(0, s));
        ecgtest::GroupRun run;
        ecgtest::AverageGroups(none, 1000.0, s, run);
        EXPECT_TRUE(run.result.m_rows.empty());
    }
    {
        const std::deque<float> sweep(300, kNaN);
        Erg e({sweep, sweep}, {1, 1});
        std::vector<wxString> why;
        const std::vector<double> row = e.set.Rows(kErgWindows, 1000.0, {}, &why)[0];
        EXPECT_TRUE(std::isnan(row[CErgGroups::AMPLITUDE]));
        EXPECT_TRUE(why[0].StartsWith(wxT("no average"))) << why[0];
    }
    {
        std::vector<CDoseResponseData> selections;
        for (const double c : {0.1, 1.0, 10.0})
            selections.push_back(DoseSelection(c, std::numeric_limits<double>::quiet_NaN()));
        std::vector<std::vector<double>> rows = CDRResults::BuildRows(selections, {0.1, 1.0, 10.0});
        for (const std::vector<double>& row : rows) {
            EXPECT_TRUE(std::isnan(row[CDRResults::RESPONSE]));
            EXPECT_EQ(row[CDRResults::NUM_SEL], 0.0);
        }
        EXPECT_FALSE(CDRResults::FitAndPlot(rows, {}, -2.0, 2.0, -1.0, 1.0).fit.fitted);
    }
}

// The same ECG recorded in uV (a thousand times the mV values the Human limits are set in):
// every beat is found but none is in the R amplitude limits, so no group forms, and the status
// says so with the limits, where it said only that no complete group was found.
TEST(BadInput, AnEcgInAnotherUnitThanItsLimitsSaysWhyNoGroupForms)
{
    ECGSettings s;
    ASSERT_TRUE(ApplyECGPreset(0, s));
    std::deque<float> e = ecgtest::KnownWavesEcg(20000, 300, ecgtest::KnownWaves{});
    for (float& x : e)
        x *= 1000.0f;
    ecgtest::GroupRun run;
    ecgtest::AverageGroups(e, 1000.0, s, run);
    EXPECT_GE(run.classifier.BeatCount(), 40);
    EXPECT_EQ(run.classifier.GroupCount(), 0);
    const std::string text = run.classifier.NoGroupText(run.params).utf8_string();
    EXPECT_EQ(text.rfind("No complete group of beats found: the R amplitudes of all", 0), 0u) << text;
    EXPECT_NE(text.find("another unit"), std::string::npos) << text;
}

// Breaths of 500 mL at 15 a minute (onsets every 400 points from 200, 2 mL of noise) from a
// spirometer pinned at 300 mL for 10 s, from 30 s to the end, or throughout (disconnected): every
// row reads the breathing's rate and VT, or, over half of it pinned, no value and is named; a
// channel pinned between the cursors holds no breath and says so. Before, the breath over the
// pinned 10 s read as one of 12 s (5 a minute), with nothing said.
TEST(BadInput, BreathsOfAPinnedSpirometer)
{
    const struct
    {
        long from, to;
        size_t rows;       // whole breaths read
        size_t pinned;     // of them, over the pinned stretch
    } cases[] = {{2000, 3000, 12, 1}, {3000, 6000, 7, 0}, {0, 6000, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pinned from " << c.from << " to " << c.to);
        breathtest::Breathing b;
        b.noise = 2.0;
        breathtest::Trace t = breathtest::MakeBreathing(b, 60.0, 100.0, 3u);
        std::fill(t.samples.begin() + c.from, t.samples.begin() + c.to, 300.0);
        CAPSignal volume;
        volume.Load(static_cast<long>(t.samples.size()), 100.0,
                    [&t](long i) { return t.samples[static_cast<size_t>(i)]; },
                    [&t](long i) { return t.samples[static_cast<size_t>(i)] / 600.0; });
        float upper = 0, lower = 0;
        volume.Thresholds(5.0, upper, lower);
        std::vector<int> bounds, gap_breaths, pinned_breaths;
        std::vector<std::vector<double>> rows;
        long window = 0;
        CRespBreaths::Find(volume, {}, {1.0, 70.0, 5.0}, 100.0, upper, lower, 0, volume.Size(), bounds, rows, window,
                           0.001, nullptr, &gap_breaths, &pinned_breaths);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_TRUE(gap_breaths.empty());
        EXPECT_EQ(pinned_breaths.size(), c.pinned);
        for (size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(k);
            const bool over = std::find(pinned_breaths.begin(), pinned_breaths.end(), static_cast<int>(k)) !=
                              pinned_breaths.end();
            EXPECT_EQ(over, bounds[k] < c.to && bounds[k + 1] > c.from);
            if (over) {
                EXPECT_TRUE(Empty(rows[k], 2, rows[k].size()));
            } else {
                EXPECT_NEAR(bounds[k], 200.0 + 400.0 * std::round((bounds[k] - 200.0) / 400.0), 12.0) << "onset";
                EXPECT_NEAR(rows[k][2], b.per_minute, 0.5) << "rate";
                EXPECT_NEAR(rows[k][4], b.tidal / 1000.0, 0.01) << "VT";
            }
        }
        EXPECT_EQ(volume.Pinned(c.from, c.to), true);
        EXPECT_EQ(volume.Pinned(0, volume.Size()), c.from == 0 && c.to == volume.Size());
    }
    // A gap holds no value at all: it is not read as a pinned channel.
    const std::deque<float> none(6000, kNaN);
    EXPECT_FALSE(LoadedAp(none, 100.0).Pinned(0, 6000));
}

// Loops of 500 points (P = 60 + 50 sin, V = 100 + 40 cos, 120 a minute, 12 of them) with the
// pressure pinned at 90 mmHg over 2200 .. 3300, or the pressure or the volume pinned throughout:
// each loop reads 120 a minute and ESP 110, or with half of it pinned no value, counted in the
// status; a channel pinned throughout holds no loop, clears the loops of an earlier selection and
// says which channel. Before, a pinned volume read 5 loops of SV 0 and EF 0 %, whose status spoke
// only of the relaxation fits.
TEST(BadInput, PressureVolumeLoopsOfAPinnedChannel)
{
    const auto Loops = [](long from, long to, bool pressure, CPVLoopDetection& d) {
        std::deque<float> p, v;
        for (int i = 0; i < 6000; ++i) {
            const double t = 2.0 * M_PI * i / 500;
            p.push_back(static_cast<float>(60.0 + 50.0 * std::sin(t)));
            v.push_back(static_cast<float>(100.0 + 40.0 * std::cos(t)));
        }
        std::fill((pressure ? p : v).begin() + from, (pressure ? p : v).begin() + to, 90.0f);
        d.Load(p, v, {}, 200.0, 0.0, 200.0, 0.0, 1000.0f);
        return d.Detect(-1.0, -1.0, CPVLoopSettings{});
    };
    CPVLoopDetection d;
    ASSERT_TRUE(Loops(2200, 3300, true, d));
    int pinned = 0;
    for (int k = 0; k < d.NumCycles(); ++k) {
        SCOPED_TRACE(k);
        const long a = d.CycleStarts()[static_cast<size_t>(k)], b = d.CycleStarts()[static_cast<size_t>(k) + 1];
        const std::vector<double>& row = d.CycleValues()[static_cast<size_t>(k)];
        const long overlap = std::max(0L, std::min(b, 3300L) - std::max(a, 2200L));
        if (2 * overlap >= b - a) {
            ++pinned;
            EXPECT_TRUE(Empty(row, 2, ONLINE_PVLOOP_COLUMNS));
        } else {
            EXPECT_NEAR(row[2], 120.0, 0.5) << "HR";
            EXPECT_NEAR(row[5], 110.0, 0.01) << "ESP";
        }
    }
    EXPECT_GE(pinned, 1);
    EXPECT_TRUE(d.FitStatus().StartsWith(wxString::Format(
        wxT("Every value empty in %d of %d loops: a channel pinned at one value"), pinned, d.NumCycles())))
        << d.FitStatus();

    for (const bool pressure : {true, false}) {
        SCOPED_TRACE(pressure ? "pressure" : "volume");
        ASSERT_TRUE(Loops(0, 0, true, d));
        EXPECT_FALSE(Loops(0, 6000, pressure, d));
        EXPECT_EQ(d.NumCycles(), 0);
        EXPECT_EQ(d.FlatChannel(), pressure ? CPVLoopDetection::Flat::Pressure : CPVLoopDetection::Flat::Volume);
        EXPECT_NE(d.FlatText().Find(pressure ? wxT("pressure channel is flat") : wxT("volume channel is flat")),
                  wxNOT_FOUND);
    }
}

namespace badinput {

// The row entries of the ECG checks below.
enum EcgEntry : size_t
{
    kHr = 2,
    kRr = 3,
    kPr = 5,
    kQrs = 6,
    kQt = 7,
    kQr = 9,
    kPDuration = 12,
    kRAmplitude = 16,
    kSAmplitude = 17,
    kStHeight = 19,
    kQrAmplitude = 20,
};

// The group index of the beat whose R wave lies within 15 samples of `r` (-1: none found there).
int GroupOfBeatAt(const ecgtest::GroupRun& run, long r)
{
    for (int g = 0; g < run.classifier.GroupCount(); ++g) {
        const auto [first, last] = run.classifier.GroupRange(g);
        for (int k = first; k < last; ++k)
            if (std::labs(run.cycles[static_cast<size_t>(k)].m_r_index - r) <= 15)
                return g;
    }
    return -1;
}

} // namespace badinput

// The known sinus rhythm (R of 1 mV every 474 ms, 1000 a second) through an amplifier that
// saturates below every beat's R wave or only below the taller R of every third beat: the R wave
// of a clipped beat is a plateau. Every row keeps its rate, its PR, QRS and QT (the clip leaves them alone); a row
// of clipped beats only shows no R amplitude, QR or QR amplitude, one that holds whole beats
// reads R at 1 mV; the status says the signal is clipped. Before, every row read R at the clip
// level (or between it and 1 mV) as the heart's, with "Done: Calculating Groups" alone.
TEST(BadInput, AClippedEcgEmptiesWhatTheClipDecides)
{
    ECGSettings s;
    ASSERT_TRUE(ApplyECGPreset(0, s));
    const ecgtest::KnownWaves w;
    const double hr = 60000.0 / static_cast<double>(w.rr);
    // Every beat clipped at 0.5 or 0.7 mV; or every third beat's R 1.4 mV high (the others 1 mV)
    // and clipped at 1.1 or 1.2 mV.
    const struct
    {
        float level;
        long every;
    } cases[] = {{0.5f, 1}, {0.7f, 1}, {1.1f, 3}, {1.2f, 3}};
    for (const auto& c : cases) {
        const long every = c.every;
        SCOPED_TRACE(testing::Message() << "clip at " << c.level << " mV, every " << every << " beat(s)");
        std::deque<float> e = ecgtest::KnownWavesEcg(20000, 300, w);
        long n = 0;
        for (long r = 300; r < 20000 && every > 1; r += w.rr, ++n)
            if (n % every == 0)
                for (long i = std::max(0L, r - 20); i < std::min(20000L, r + 18); ++i) {
                    const double x = static_cast<double>(i - r);
                    e[static_cast<size_t>(i)] +=
                        static_cast<float>(0.4 * (x <= 0.0 ? (x + 20.0) / 20.0 : (18.0 - x) / 18.0));
                }
        for (float& v : e)
            v = std::min(v, c.level);
        ecgtest::GroupRun run;
        ecgtest::AverageGroups(e, 1000.0, s, run);
        ASSERT_FALSE(run.result.m_rows.empty());
        // A group is of clipped beats when none of its beats is whole.
        std::vector<bool> clipped_group(run.result.m_rows.size(), true);
        for (long r = 300, m = 0; r < 20000; r += w.rr, ++m) {
            const int g = GroupOfBeatAt(run, r);
            if (g >= 0 && m % every != 0)
                clipped_group[static_cast<size_t>(g)] = false;
        }
        for (size_t g = 0; g < run.result.m_rows.size(); ++g) {
            SCOPED_TRACE(testing::Message() << "group " << g << (clipped_group[g] ? " (clipped)" : ""));
            const std::vector<double>& row = run.result.m_rows[g];
            EXPECT_NEAR(row[kHr], hr, 1.0) << "HR";
            EXPECT_NEAR(row[kPr], static_cast<double>(w.PR()), 10.0) << "PR";
            EXPECT_NEAR(row[kQrs], static_cast<double>(w.s_end - w.q_begin), 16.0) << "QRS";
            EXPECT_NEAR(row[kQt], static_cast<double>(w.QT()), 24.0) << "QT";
            if (clipped_group[g]) {
                EXPECT_TRUE(std::isnan(row[kRAmplitude])) << row[kRAmplitude];
                EXPECT_TRUE(std::isnan(row[kQr])) << row[kQr];
                EXPECT_TRUE(std::isnan(row[kQrAmplitude])) << row[kQrAmplitude];
                // Moving a point measures the row again; the clip still decides R.
                if (g + 1 == run.result.m_rows.size()) {
                    std::vector<double> moved = row;
                    moved[29] -= 2.0;
                    ECGRemeasure(run.result.m_last_average, moved, 1000.0, run.params);
                    EXPECT_TRUE(std::isnan(moved[kRAmplitude])) << moved[kRAmplitude];
                    EXPECT_NEAR(moved[kQrs], row[kQrs] + 2.0, 1e-9) << "measured again";
                }
            } else {
                EXPECT_NEAR(row[kRAmplitude], 1.0, 0.05) << "R Amp.";
            }
        }
        const std::string status = ECGCalculationStatus(run.result, run.params).utf8_string();
        EXPECT_NE(status.find("the signal is clipped"), std::string::npos) << status;
        EXPECT_NE(status.find(every == 1 ? "groups hold clipped beats only" : "clipped beats left out of the averages"),
                  std::string::npos)
            << status;
    }
}

// An upright lead with a deep S wave (R 1 mV, S -1 mV, 800 ms a beat, 1000 a second) through an
// amplifier whose negative limit, -0.6 mV, holds every S flat, or only that of every third beat
// (the others' S is -0.45 mV, whole). A row of S-clipped beats only shows no S amplitude nor ST
// height (read where the clip begins, not at S), and keeps its R amplitude, QRS and QT; one that
// holds whole beats reads their S and ST height; the status says the S waves are clipped. Before,
// every row read S at the limit as the heart's.
TEST(BadInput, AClippedSWaveEmptiesWhatTheClipDecides)
{
    ECGSettings s;
    ASSERT_TRUE(ApplyECGPreset(0, s));
    const auto shape = [](double s_depth) {
        ecgsynth::BeatShape b;
        b.qrs = {{-38.0, 0.0}, {-24.0, -0.1}, {0.0, 1.0}, {20.0, s_depth}, {42.0, 0.0}};
        b.st_t = {{42.0, 0.0}, {110.0, 0.02}, {190.0, 0.35}, {270.0, 0.0}};
        b.p_onset = -160.0;
        return b;
    };
    const ecgsynth::BeatShape deep = shape(-1.0), whole = shape(-0.45);
    constexpr double kRr = 800.0;
    for (const long every : {1L, 3L}) {
        SCOPED_TRACE(testing::Message() << "every " << every << " beat(s) clipped");
        std::vector<std::pair<double, const ecgsynth::BeatShape*>> schedule;
        for (long k = 0; k < 30; ++k)
            schedule.emplace_back(400.0 + kRr * static_cast<double>(k), k % every == 0 ? &deep : &whole);
        ecgsynth::Recording rec = ecgsynth::Generate(1000.0, 30.0 * kRr, schedule, {});
        for (float& v : rec.ecg)
            v = std::max(v, -0.6f);
        ecgtest::GroupRun run;
        ecgtest::AverageGroups(rec.ecg, 1000.0, s, run);
        ASSERT_FALSE(run.result.m_rows.empty());
        std::vector<bool> clipped_group(run.result.m_rows.size(), true);
        for (const ecgsynth::BeatTruth& b : rec.beats) {
            const int g = badinput::GroupOfBeatAt(run, b.r);
            if (g >= 0 && b.shape == &whole)
                clipped_group[static_cast<size_t>(g)] = false;
        }
        for (size_t g = 0; g < run.result.m_rows.size(); ++g) {
            SCOPED_TRACE(testing::Message() << "group " << g << (clipped_group[g] ? " (clipped)" : ""));
            const std::vector<double>& row = run.result.m_rows[g];
            EXPECT_NEAR(row[badinput::kRAmplitude], 1.0, 0.05) << "R Amp.";
            EXPECT_NEAR(row[badinput::kQrs], 80.0, 16.0) << "QRS";
            EXPECT_NEAR(row[badinput::kQt], 308.0, 24.0) << "QT";
            if (clipped_group[g]) {
                EXPECT_TRUE(std::isnan(row[badinput::kSAmplitude])) << row[badinput::kSAmplitude];
                EXPECT_TRUE(std::isnan(row[badinput::kStHeight])) << row[badinput::kStHeight];
                // Moving a point measures the row again; the clip still decides S.
                if (g + 1 == run.result.m_rows.size()) {
                    std::vector<double> moved = row;
                    moved[29] -= 2.0;
                    ECGRemeasure(run.result.m_last_average, moved, 1000.0, run.params);
                    EXPECT_TRUE(std::isnan(moved[badinput::kSAmplitude])) << moved[badinput::kSAmplitude];
                    EXPECT_TRUE(std::isnan(moved[badinput::kStHeight])) << moved[badinput::kStHeight];
                    EXPECT_NEAR(moved[badinput::kQrs], row[badinput::kQrs] + 2.0, 1e-9) << "measured again";
                }
            } else {
                EXPECT_NEAR(row[badinput::kSAmplitude], -0.45, 0.03) << "S Amp.";
                EXPECT_NEAR(row[badinput::kStHeight], ecgsynth::BeatAt(whole, 20.0 + s.m_st_point), 0.01)
                    << "ST Ht.";
            }
        }
        const std::string status = ECGCalculationStatus(run.result, run.params).utf8_string();
        EXPECT_NE(status.find("S waves held at the amplifier's limit"), std::string::npos) << status;
        EXPECT_NE(status.find(every == 1 ? "their S Amp. and ST Ht. are left empty"
                                         : "clipped beats left out of the averages"),
                  std::string::npos)
            << status;
    }
}

// The known sinus rhythm with 30 or 50 ms missing (NaN) in the last beat's P wave or T wave. The
// beats whose windows hold the gap are left out of their group's average, which is the
// generator's beat to the microvolt, and whose P wave, PR, QRS and QT are the generator's; the
// beat's R wave is still found and counts in the rate; the status says how many beats were left
// out for a gap. Before, the gap held its last value and was averaged in: the last group's
// average lay 16 uV (P wave) and 50 uV (T wave) off the beat, and the status said "Done".
TEST(BadInput, AnEcgBeatWithAGapIsLeftOutOfTheAverage)
{
    ECGSettings s;
    ASSERT_TRUE(ApplyECGPreset(0, s));
    const ecgtest::KnownWaves w;
    const long gapped_r = 300 + 40 * w.rr;
    const struct
    {
        long from, to; // ms from the beat's R
    } places[] = {{-130, -100}, {150, 200}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.from);
        const std::deque<float> clean = ecgtest::KnownWavesEcg(20000, 300, w);
        std::deque<float> e = clean;
        Blank(e, gapped_r + place.from, gapped_r + place.to);
        ecgtest::GroupRun run;
        ecgtest::AverageGroups(e, 1000.0, s, run);
        ASSERT_FALSE(run.result.m_rows.empty());
        const auto over_gap = std::find_if(run.cycles.begin(), run.cycles.end(), [&](const CECGClassifierData& c) {
            return std::labs(c.m_r_index - gapped_r) <= 2;
        });
        ASSERT_NE(over_gap, run.cycles.end()) << "the beat over the gap is found";
        EXPECT_TRUE(run.classifier.IsAccepted(static_cast<int>(over_gap - run.cycles.begin())))
            << "and counts in the R-R";
        for (size_t g = 0; g < run.result.m_rows.size(); ++g) {
            SCOPED_TRACE(g);
            const std::vector<double>& row = run.result.m_rows[g];
            EXPECT_NEAR(row[kHr], 60000.0 / static_cast<double>(w.rr), 0.5) << "HR";
            EXPECT_NEAR(row[kRr], static_cast<double>(w.rr), 2.0) << "R-R";
            EXPECT_NEAR(row[kPDuration], static_cast<double>(w.p_width), 10.0) << "P Duration";
            EXPECT_NEAR(row[kPr], static_cast<double>(w.PR()), 10.0) << "PR";
            EXPECT_NEAR(row[kQrs], static_cast<double>(w.s_end - w.q_begin), 16.0) << "QRS";
            EXPECT_NEAR(row[kQt], static_cast<double>(w.QT()), 24.0) << "QT";
            EXPECT_NEAR(row[kRAmplitude], 1.0, 0.05) << "R Amp.";
        }
        // The last group's average against a beat of the generator's, R on R.
        const std::deque<float>& average = run.result.m_last_average;
        const long r_at = std::lround(run.result.m_rows.back()[31]);
        const long truth_start = 300 + 20 * w.rr - r_at;
        ASSERT_FALSE(average.empty());
        double off = 0.0;
        for (size_t i = 0; i < average.size(); ++i)
            off = std::max(off, std::fabs(static_cast<double>(average[i]) -
                                          clean[static_cast<size_t>(truth_start + static_cast<long>(i))]));
        EXPECT_LT(off, 0.001) << "mV off the generator's beat";
        // The windows that hold the gap: from the longest P-R and the stretch before it to the
        // longest R-T around each R (a beat nearer an end of the recording has none).
        const long before = std::lround(run.params[6] + run.params[7]);
        const long after = std::lround(run.params[8]);
        int holding = 0;
        for (long r = 300; r < 20000; r += w.rr)
            holding += r - before > 0 && r + after < 20000 && r - before < gapped_r + place.to &&
                       r + after > gapped_r + place.from;
        const std::string status = ECGCalculationStatus(run.result, run.params).utf8_string();
        const std::string said =
            holding == 1 ? "1 beat left out of the averages: its window holds a gap in the recording"
                         : std::to_string(holding) + " beats left out of the averages: their windows hold a gap in the "
                                                     "recording";
        EXPECT_NE(status.find(said), std::string::npos) << status;
    }
}
