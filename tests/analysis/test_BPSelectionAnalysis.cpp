// Beat detection and per-beat rows of the blood-pressure module over display points, checked
// against waves whose beats, pressures and relaxation constant are known by construction.
#include "analysis/CBPSelectionAnalysis.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "dsp/BloodPressureMath.h"
#include "model/COfflineCalcData.h"

#include "analysis/BPWaves.h"
#include "dsp/PerCycleSignals.h"
#include "support/PhysioNetRecord.h"
#include "support/PressurePulses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double kBpRate = 1000.0; // display points per second
using bpwaves::ArterialBeat;
using bpwaves::BpRecord;
using bpwaves::kBeat;
using bpwaves::kShift;
using bpwaves::VentricularBeat;
constexpr long kPoints = 8000;

CBPSelectionAnalysis LoadedArterial(bool with_ventricular = false)
{
    CBPSelectionAnalysis::Series series;
    series.m_pressures[0] = signals::Sample(kPoints, ArterialBeat);
    series.m_connected[0] = true;
    if (with_ventricular) {
        series.m_pressures[1] = signals::Sample(kPoints, VentricularBeat);
        series.m_connected[1] = true;
    }
    CBPSelectionAnalysis a;
    a.Load(std::move(series), kBpRate);
    return a;
}

// The analysis loaded with `pressures` as its first pressure channel, sampled at `rate`.
CBPSelectionAnalysis LoadedOn(const std::vector<float>& pressures, double rate = kBpRate)
{
    CBPSelectionAnalysis::Series series;
    series.m_pressures[0].assign(pressures.begin(), pressures.end());
    series.m_connected[0] = true;
    CBPSelectionAnalysis a;
    a.Load(std::move(series), rate);
    return a;
}

// A generated wave's samples as a channel holds them.
std::vector<float> Samples(const pulsetest::Wave& w)
{
    return std::vector<float>(w.samples.begin(), w.samples.end());
}

bool OnMinimum(int boundary)
{
    const long phase = (boundary + kShift) % kBeat;
    return phase <= 1 || phase >= kBeat - 1;
}

TEST(BPSelectionAnalysis, ArterialBeatsUnderBothDetectionRules)
{
    const CBPSelectionAnalysis a = LoadedArterial();
    ASSERT_TRUE(a.IsLoaded());
    // The steepest rise of the half cosine is 40 * pi / 2 / 0.15 s; the three-sample smoothing
    // takes off under 2 %.
    EXPECT_NEAR(a.DpdtMax(), 40.0 * signals::PI / 2.0 / 0.150, 0.02 * 419.0);
    EXPECT_LT(a.DpdtMin(), 0.0);

    struct Case
    {
        bool derivative;
        double c1, c2;
    };
    const Case cases[] = {{true, 100.0, 6300.0}, {true, 6300.0, 100.0}, {false, 100.0, 6300.0}, {false, 6300.0, 100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "derivative " << c.derivative << " cursors " << c.c1 << ", " << c.c2);
        CBPSelectionAnalysis::Result r;
        ASSERT_TRUE(a.Analyse(BpRecord(), c.c1, c.c2, c.derivative, {}, r));
        EXPECT_EQ(r.m_start, 100);
        EXPECT_EQ(r.m_end, 6300);
        if (c.derivative) {
            EXPECT_DOUBLE_EQ(r.m_upper_threshold, a.DpdtMax() / 5.0);
            EXPECT_DOUBLE_EQ(r.m_lower_threshold, a.DpdtMin() / 5.0);
        } else {
            EXPECT_NEAR(r.m_upper_threshold, 100.0 + 40.0 / 5.0, 1e-3);
            EXPECT_NEAR(r.m_lower_threshold, 100.0 - 40.0 / 5.0, 1e-3);
        }
        ASSERT_GE(r.m_boundaries.size(), 5u);
        EXPECT_EQ(r.NumBeats() + 1, static_cast<int>(r.m_boundaries.size()));
        for (const int b : r.m_boundaries) {
            EXPECT_TRUE(OnMinimum(b)) << b;
            EXPECT_GT(b, r.m_start);
            EXPECT_LT(b, r.m_end);
        }
        EXPECT_EQ(r.m_max_beat_length, static_cast<int>(1.1 * kBeat));
        for (const std::vector<double>& row : r.m_rows) {
            ASSERT_EQ(row.size(), 125u);
            EXPECT_NEAR(row[2], 75.0, 0.2);
            EXPECT_NEAR(row[8], 120.0, 1e-3);
            EXPECT_NEAR(row[9], 80.0, 1e-3);
            EXPECT_NEAR(row[8 + 5], MeanArterialPressure(120.0, 80.0), 1e-3);
            EXPECT_EQ(row[8 + 14], -1.0); // arterial: no relaxation constants
        }
        EXPECT_EQ(r.m_notes, std::vector<wxString>(r.m_rows.size()));
    }
}

// The last beat of the selection is analysed up to the data end: its row equals the row of the
// same beat analysed with one more boundary after it.
TEST(BPSelectionAnalysis, LastBeatRunsToTheDataEnd)
{
    const CBPSelectionAnalysis a = LoadedArterial();
    CBPSelectionAnalysis::Result wide, narrow;
    ASSERT_TRUE(a.Analyse(BpRecord(), 0.0, kPoints, true, {}, wide));
    ASSERT_TRUE(a.Analyse(BpRecord(), 0.0, wide.m_boundaries[2] + 300.0, true, {}, narrow));
    ASSERT_EQ(narrow.m_boundaries.size(), 3u);
    // Entry 0 numbers the beat; the rest of the second beat's row agrees.
    for (size_t e = 1; e < 125; ++e)
        EXPECT_NEAR(narrow.m_rows[1][e], wide.m_rows[1][e], 1e-9) << e;
}

TEST(BPSelectionAnalysis, SelectionsWithoutTwoBoundariesKeepThePreviousResult)
{
    const CBPSelectionAnalysis a = LoadedArterial();
    CBPSelectionAnalysis::Result r;
    ASSERT_TRUE(a.Analyse(BpRecord(), 100.0, 3000.0, true, {}, r));
    const CBPSelectionAnalysis::Result before = r;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double c1, c2;
    };
    const Case cases[] = {{"one boundary", 1000.0, 1500.0}, {"one point", 500.0, 500.0},
                          {"beyond the data", 9000.0, 12000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool no_pulses = true;
        EXPECT_FALSE(a.Analyse(BpRecord(), c.c1, c.c2, true, {}, r, &no_pulses));
        // A pressure that pulses: the selection is too short, not the channel without beats.
        EXPECT_FALSE(no_pulses);
        EXPECT_EQ(r.m_boundaries, before.m_boundaries);
        EXPECT_EQ(r.m_rows, before.m_rows);
    }
    // Missing cursors (-1) and non-finite ones select the whole display.
    for (const auto& [c1, c2] : {std::pair{-1.0, -1.0}, std::pair{nan, inf}, std::pair{-inf, nan}}) {
        SCOPED_TRACE(testing::Message() << c1 << ", " << c2);
        ASSERT_TRUE(a.Analyse(BpRecord(), c1, c2, true, {}, r));
        EXPECT_EQ(r.m_start, 0);
        EXPECT_EQ(r.m_end, kPoints);
        EXPECT_EQ(r.m_boundaries.front(), kBeat - kShift);
    }
}

// A cursor move keeps the rows of the beats it leaves; whatever a row depends on (its beat's
// boundaries, the beat after it, the settings, the loaded pressures) gives it anew.
TEST(BPSelectionAnalysis, RowsKeptFromAnEarlierResultAreThoseOfAFreshOne)
{
    CBPSelectionAnalysis a = LoadedArterial(true);
    const COfflineCalcData settings = BpRecord(5.0, true);
    CBPSelectionAnalysis::Result earlier;
    ASSERT_TRUE(a.Analyse(settings, 100.0, 6300.0, true, {}, earlier));
    COfflineCalcData recovery = settings;
    recovery.m_params[1] = 20.0; // the recovery level of pressure 1
    const std::vector<CBPDisplayMark> marks = {{2100, wxT("Baro.P.= 755mmHg ")}};
    struct Case
    {
        const char* name;
        const COfflineCalcData& settings;
        double from, to;
        const std::vector<CBPDisplayMark>& marks;
    };
    const Case cases[] = {{"same cursors", settings, 100.0, 6300.0, {}},
                          {"end a beat earlier: the last beat has another next beat", settings, 100.0, 5300.0, {}},
                          {"start two beats later", settings, 1700.0, 6300.0, {}},
                          {"another recovery level", recovery, 100.0, 6300.0, {}},
                          {"a mark added", settings, 100.0, 6300.0, marks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBPSelectionAnalysis::Result fresh, kept;
        ASSERT_TRUE(a.Analyse(c.settings, c.from, c.to, true, c.marks, fresh));
        ASSERT_TRUE(a.Analyse(c.settings, c.from, c.to, true, c.marks, kept, nullptr, &earlier));
        EXPECT_EQ(kept.m_boundaries, fresh.m_boundaries);
        EXPECT_EQ(kept.m_rows, fresh.m_rows);
        EXPECT_EQ(kept.m_notes, fresh.m_notes);
    }
    CBPSelectionAnalysis::Result withMark;
    ASSERT_TRUE(a.Analyse(settings, 100.0, 6300.0, true, marks, withMark, nullptr, &earlier));
    EXPECT_DOUBLE_EQ(withMark.m_rows[2][112], 755.0);
    // The recovery time (end-diastole to the level) differs between the two settings.
    CBPSelectionAnalysis::Result recovered;
    ASSERT_TRUE(a.Analyse(recovery, 100.0, 6300.0, true, {}, recovered, nullptr, &earlier));
    EXPECT_NE(recovered.m_rows[2][8 + 20], earlier.m_rows[2][8 + 20]);
    // A row worked out with another beat after it (here a made-up one) is worked out again.
    CBPSelectionAnalysis::Result otherNext = earlier;
    otherNext.m_after += 1;
    otherNext.m_rows.back().assign(otherNext.m_rows.back().size(), -7.0);
    CBPSelectionAnalysis::Result redone;
    ASSERT_TRUE(a.Analyse(settings, 100.0, 6300.0, true, {}, redone, nullptr, &otherNext));
    EXPECT_EQ(redone.m_rows, earlier.m_rows);
    // A row emptied for a plateau the beat no longer holds (here a made-up verdict) is worked out
    // again: an empty row the status does not account for is never shown.
    CBPSelectionAnalysis::Result heldBefore = earlier;
    heldBefore.m_plateau_beats = {2};
    for (size_t e = 2; e < 112; ++e)
        heldBefore.m_rows[2][e] = std::numeric_limits<double>::quiet_NaN();
    CBPSelectionAnalysis::Result unheld;
    ASSERT_TRUE(a.Analyse(settings, 100.0, 6300.0, true, {}, unheld, nullptr, &heldBefore));
    EXPECT_TRUE(unheld.m_plateau_beats.empty());
    EXPECT_EQ(unheld.m_rows, earlier.m_rows);

    // New pressures loaded into the same analysis: 1.5 times the waves give 1.5 times the peaks.
    CBPSelectionAnalysis::Series louder;
    louder.m_pressures[0] = signals::Sample(kPoints, [](long i) { return 1.5 * ArterialBeat(i); });
    louder.m_pressures[1] = signals::Sample(kPoints, [](long i) { return 1.5 * VentricularBeat(i); });
    louder.m_connected[0] = louder.m_connected[1] = true;
    a.Load(std::move(louder), kBpRate);
    CBPSelectionAnalysis::Result reloaded;
    ASSERT_TRUE(a.Analyse(settings, 100.0, 6300.0, true, {}, reloaded, nullptr, &earlier));
    ASSERT_EQ(reloaded.m_boundaries, earlier.m_boundaries);
    for (const std::vector<double>& row : reloaded.m_rows) {
        EXPECT_NEAR(row[8], 180.0, 1e-3);      // P1 Pmax
        EXPECT_NEAR(row[34 + 0], 150.0, 1e-3); // P2 Pmax
    }
}

TEST(BPSelectionAnalysis, BeatNotesAndMarkValues)
{
    const CBPSelectionAnalysis a = LoadedArterial();
    // Beat 3 spans [2000, 2800).
    const std::vector<CBPDisplayMark> marks = {
        {2100, wxT("Baro.P.= 755mmHg ")}, {2500, wxT("Temp.= 21.5degC:")}, {2800, wxT("next beat")},
        {2799, wxT("!")},                 {1300, wxT("Baro.P.=760mmHg")},  {-5, wxT("before the data")}};
    CBPSelectionAnalysis::Result r;
    ASSERT_TRUE(a.Analyse(BpRecord(), 100.0, 6300.0, true, marks, r));
    ASSERT_EQ(r.m_boundaries[2], 2000);
    EXPECT_EQ(r.m_notes[2], wxT("Baro.P.= 755mmHg Temp.= 21.5degC:!"));
    EXPECT_DOUBLE_EQ(r.m_rows[2][112], 755.0);
    EXPECT_DOUBLE_EQ(r.m_rows[2][113], 21.5);
    EXPECT_DOUBLE_EQ(r.m_rows[1][112], 760.0); // no blank after the key
    EXPECT_DOUBLE_EQ(r.m_rows[1][113], 0.0);
    EXPECT_EQ(r.m_notes[3], wxT("next beat"));
    EXPECT_DOUBLE_EQ(r.m_rows[3][112], 0.0);
    EXPECT_EQ(r.m_notes[0], wxT(""));
    EXPECT_DOUBLE_EQ(r.m_rows[0][112], 0.0);
}

// The sensitivity divides the thresholds; 0, NaN and values beyond the spin come into 2 to 100.
TEST(BPSelectionAnalysis, SensitivityIsBroughtIntoRange)
{
    const CBPSelectionAnalysis a = LoadedArterial();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {{5.0, 5.0}, {0.0, 2.0}, {nan, 2.0}, {-inf, 2.0}, {1e300, 100.0}};
    for (const auto& [given, used] : cases) {
        SCOPED_TRACE(given);
        CBPSelectionAnalysis::Result r;
        a.Analyse(BpRecord(given), 0.0, kPoints, true, {}, r);
        EXPECT_DOUBLE_EQ(r.m_upper_threshold, a.DpdtMax() / used);
        EXPECT_TRUE(std::isfinite(r.m_lower_threshold));
    }
    COfflineCalcData shortRecord = BpRecord();
    shortRecord.m_params.resize(20);
    CBPSelectionAnalysis::Result r;
    ASSERT_TRUE(a.Analyse(shortRecord, 0.0, kPoints, true, {}, r));
    EXPECT_DOUBLE_EQ(r.m_upper_threshold, a.DpdtMax() / 5.0);
}

TEST(BPSelectionAnalysis, VentricularSecondPressureGivesItsRelaxationConstants)
{
    const CBPSelectionAnalysis a = LoadedArterial(true);
    CBPSelectionAnalysis::Result r;
    ASSERT_TRUE(a.Analyse(BpRecord(5.0, true), 100.0, 6300.0, true, {}, r));
    for (const std::vector<double>& row : r.m_rows) {
        EXPECT_NEAR(row[34 + 0], 100.0, 1e-3); // P2 Pmax
        EXPECT_NEAR(row[34 + 14], 40.0, 0.5);  // Tau W
        EXPECT_NEAR(row[34 + 15], 40.0, 0.5);  // Tau L
        EXPECT_GT(row[34 + 16], 0.0);          // Tau G
    }
    const std::bitset<128> missing = CBPSelectionAnalysis::MissingValueColumns();
    EXPECT_EQ(missing.count(), 12u);
    for (const size_t column : {22u, 23u, 24u, 48u, 49u, 50u, 74u, 75u, 76u, 100u, 101u, 102u})
        EXPECT_TRUE(missing.test(column)) << column;
}

TEST(BPSelectionAnalysis, FlatNoisyOrMissingPressureGivesNoBeats)
{
    CBPSelectionAnalysis::Series flat;
    flat.m_pressures[0] = std::deque<float>(2000, 90.0f);
    flat.m_connected[0] = true;
    CBPSelectionAnalysis a;
    a.Load(std::move(flat), kBpRate);
    EXPECT_EQ(a.DpdtMax(), 0.0);
    EXPECT_EQ(a.DpdtMin(), 0.0);
    for (const float d : a.Derivative(0))
        EXPECT_EQ(d, 0.0f);
    CBPSelectionAnalysis::Result r;
    for (const bool derivative : {true, false}) {
        bool no_pulses = false;
        EXPECT_FALSE(a.Analyse(BpRecord(), 0.0, 2000.0, derivative, {}, r, &no_pulses));
        EXPECT_TRUE(no_pulses);
    }

    // Noise of 1 mmHg on 80 mmHg without a beat, then beats from their 80 mmHg minimum on: the
    // noise holds no pulse under either rule, at the largest sensitivity; the first boundary is
    // the first beat's foot.
    CBPSelectionAnalysis::Series noisy;
    std::mt19937 random(5u);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (long i = 0; i < 2 * kPoints; ++i)
        noisy.m_pressures[0].push_back(i < kPoints ? static_cast<float>(80.0 + gauss(random))
                                                   : static_cast<float>(ArterialBeat(i - kPoints + kShift)));
    noisy.m_connected[0] = true;
    CBPSelectionAnalysis n;
    n.Load(std::move(noisy), kBpRate);
    for (const bool derivative : {true, false}) {
        // A selection of noise before pulses: no beat in it, but the channel has beats.
        bool no_pulses = true;
        EXPECT_FALSE(n.Analyse(BpRecord(100.0), 0.0, kPoints - 1000.0, derivative, {}, r, &no_pulses));
        EXPECT_FALSE(no_pulses) << derivative;
        ASSERT_TRUE(n.Analyse(BpRecord(100.0), 0.0, 2.0 * kPoints, derivative, {}, r)) << derivative;
        EXPECT_NEAR(r.m_boundaries.front(), kPoints, 20.0) << derivative;
        EXPECT_EQ(r.NumBeats(), kPoints / kBeat - 1) << derivative;
    }

    CBPSelectionAnalysis none;
    none.Load(CBPSelectionAnalysis::Series(), kBpRate);
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(none.NumPoints(), 0);
    EXPECT_FALSE(none.Analyse(BpRecord(), 0.0, 100.0, true, {}, r));
}

// A short recording of slow noise alone (3 mmHg on 80 mmHg, low-passed below 1 to 2 Hz, as an
// open transducer's amplifier leaves it) has no beat under either rule, and says that the channel
// has no pulse: these drawings made 6 to 9 "beats" at 125 and 250 samples a second.
TEST(BPSelectionAnalysis, ShortRecordingOfSlowNoiseHasNoPulses)
{
    const struct
    {
        double seconds, rate, cutoff;
        unsigned seed;
    } runs[] = {{3.0, 125.0, 2.0, 130u}, {4.0, 125.0, 2.0, 131u}, {6.0, 250.0, 1.0, 188u}};
    for (const auto& run : runs) {
        const size_t n = static_cast<size_t>(run.seconds * run.rate);
        std::vector<float> p;
        for (const double v : testsupport::LowPassedNoise(n, run.rate, run.cutoff, 3.0, run.seed))
            p.push_back(static_cast<float>(80.0 + v));
        const CBPSelectionAnalysis a = LoadedOn(p, run.rate);
        for (const bool derivative : {true, false}) {
            SCOPED_TRACE(testing::Message() << run.seconds << " s at " << run.rate << " per s below " << run.cutoff
                                            << " Hz, seed " << run.seed << (derivative ? ", slope" : ", level"));
            CBPSelectionAnalysis::Result r;
            bool no_pulses = false;
            EXPECT_FALSE(a.Analyse(BpRecord(), 0.0, static_cast<double>(n), derivative, {}, r, &no_pulses));
            EXPECT_TRUE(no_pulses);
        }
    }
}

// The rows of 20 s of pulses with a dicrotic notch (40 mmHg on 80, 75 a minute at 1000 /s),
// clean and under 1 mmHg of white noise, by slope and by level, each against the generator: on a
// swing of breathing of 15 mmHg at 15 a minute; from a fibrillating atrium (intervals 0.4 to
// 1.2 s at random, each pulse's height following the interval before it, two draws); through an
// overdamped catheter (two lags at 5 Hz: the notch is gone, the foot is the damped trace's lowest
// point, flat, within 30 ms); with an arterial line flushed at 300 mmHg for 2 s from 8 s, the
// transducer held at the amplifier's top (200 mmHg, no noise) for 1 s, or opened to be zeroed
// (0 mmHg) for 3 s.
// Every beat once, its foot within 10 ms of its onset (30 damped; see below for the fibrillating
// atrium's), its row's HR that of the
// interval from its onset to the next within what the feet's tolerance makes of it, its systolic
// pressure the beat's peak within 2 % of the pulse and four noise SDs (the highest of its noisy
// samples), its diastolic pressure the one at its onset within a tenth of the pulse and three
// SDs. The flush is no beat, and no beat after it is its hidden beat's dicrotic wave (searched
// with the flush, the flush's own step was a beat and every dicrotic wave after it a beat: 42
// rows for 21 by level under noise; a zeroing hid every beat from the slope's search, and its step
// back up was a beat by level); the one row whose beat the plateau cuts spans it and has no value
// but its time (its HR was 18.7 and its SBP 303.1 by the flush), the others keep theirs.
TEST(BPSelectionAnalysis, RowsOfBreathingFibrillationDampingAndAFlush)
{
    using namespace pulsetest;
    struct Recording
    {
        const char* name;
        Setting setting;
    };
    Setting breathing;
    breathing.swing = 15.0;
    Setting fibrillation, fibrillation2;
    fibrillation.fibrillation_seed = 3;
    fibrillation2.fibrillation_seed = 4;
    Setting damped;
    damped.damped_hz = 5.0;
    const auto [flush, saturated, zeroing] = TestPlateaus();
    const Recording recordings[] = {{"breathing", breathing},
                                    {"fibrillation", fibrillation},
                                    {"fibrillation, second draw", fibrillation2},
                                    {"overdamped", damped},
                                    {"flush", flush},
                                    {"saturated", saturated},
                                    {"zeroing", zeroing}};
    for (const Recording& rec : recordings)
        for (const double sd : {0.0, 1.0}) {
            const Wave w = MakeWave(75.0, 20.0, kBpRate, Shape::Dicrotic,
                                    {sd > 0.0 ? NoiseKind::White : NoiseKind::None, sd}, 7u, rec.setting);
            CBPSelectionAnalysis a = LoadedOn(Samples(w));
            const bool flat_foot = rec.setting.damped_hz > 0.0;
            // A beat of a fibrillating atrium rises out of the fall of the one before, as a
            // premature beat does: its half-cosine upstroke sets off flat, and a foot the noise
            // leaves on that flat start, up to where the tangent at its steepest point meets the
            // level it rises from (50 - 100 / pi = 18.2 ms in), is as fair as the onset (the
            // second draw's lay 11 ms in under 1 mmHg).
            const bool fibrillating = rec.setting.fibrillation_seed > 0;
            const double within = flat_foot ? 30.0 : 10.0; // ms, at a point a ms
            const double late = fibrillating ? 50.0 - 100.0 / signals::PI + 1.0 : within;
            const double level = flat_foot ? 0.1 : 0.0;
            for (const bool derivative : {true, false}) {
                SCOPED_TRACE(testing::Message() << rec.name << ", noise " << sd << " mmHg, "
                                                << (derivative ? "slope" : "level"));
                CBPSelectionAnalysis::Result r;
                ASSERT_TRUE(a.Analyse(BpRecord(), 0.0, static_cast<double>(w.samples.size()), derivative, {}, r));
                ASSERT_EQ(r.m_boundaries.size(), w.beats.size());
                for (size_t k = 0; k < w.beats.size(); ++k) {
                    EXPECT_GE(r.m_boundaries[k], w.beats[k].onset - within) << "beat " << k;
                    EXPECT_LE(r.m_boundaries[k], w.beats[k].onset + late) << "beat " << k;
                }
                std::vector<int> held;
                for (size_t k = 0; k < static_cast<size_t>(r.NumBeats()); ++k) {
                    const double length = w.beats[k + 1].onset - w.beats[k].onset;
                    const std::vector<double>& row = r.m_rows[k];
                    if (rec.setting.flush_s > 0.0 && w.beats[k + 1].onset > rec.setting.flush_at * kBpRate &&
                        w.beats[k].onset < rec.setting.flush_at * kBpRate) {
                        held.push_back(static_cast<int>(k));
                        EXPECT_NEAR(row[1], w.beats[k].onset / kBpRate, within / 1000.0) << "time of beat " << k;
                        for (const size_t e : {2u, 3u, 5u, 8u, 9u, 10u, 12u, 16u, 18u, 116u, 117u, 120u, 124u})
                            EXPECT_TRUE(std::isnan(row[e])) << "entry " << e << " of beat " << k << ": " << row[e];
                        continue;
                    }
                    const double drift = within + late;
                    EXPECT_NEAR(row[2], 60.0 * kBpRate / length, 60.0 * kBpRate * drift / (length * (length - drift)))
                        << "HR of beat " << k;
                    EXPECT_NEAR(row[8], w.beats[k].systolic, 0.1 + 0.02 * kPulse + 4.0 * sd) << "SBP of beat " << k;
                    EXPECT_NEAR(row[9], w.beats[k].diastolic, 0.1 * kPulse + level + 3.0 * sd) << "DBP of beat " << k;
                }
                EXPECT_EQ(r.m_plateau_beats, held);
            }
        }
}

} // namespace

namespace {

// A recording that opens at any twentieth of a cycle (on the upstroke, the top, the dicrotic wave,
// the diastole, 0.05 of a cycle before an onset) analysed from its first sample to its last: the
// first row is the first whole beat, and no row is the part-beat before it, its upstroke's part
// or its dicrotic wave (rows read from a foot on an upstroke have a diastolic pressure up that
// upstroke; from the dicrotic wave, a rate 1.45 times the heart's). 20, 75 and 600 a minute,
// pulses with a dicrotic notch, clean and under 3 mmHg of noise low-passed at 8 Hz, by slope and
// by level: each boundary on a whole beat's onset, each row's HR that of its beat's interval, its
// diastolic pressure the one at its onset (within a tenth of the pulse and three noise SDs). A
// beat whose onset is the first sample may be a row.
TEST(BPSelectionAnalysis, RowsOfARecordingThatOpensAtAnyPhase)
{
    using namespace pulsetest;
    for (const double bpm : {20.0, 75.0, 600.0})
        for (const double sd : {0.0, 3.0})
            for (int twentieth = 0; twentieth < 20; ++twentieth) {
                const Wave w = OpeningAt(bpm, twentieth / 20.0, kBpRate, Shape::Dicrotic,
                                         {sd > 0.0 ? NoiseKind::LowPassed : NoiseKind::None, sd});
                std::vector<pulsetest::Beat> beats;
                for (const pulsetest::Beat& b : w.beats)
                    if (b.onset > 0.0 && b.onset + w.upstroke < static_cast<double>(w.samples.size()))
                        beats.push_back(b);
                // The reach of low-passed noise before the steep rise and the slope's smoothing.
                const double within =
                    sd > 0.0 ? std::min(40.0, w.period / 8.0) + std::min(25.0, w.period / 16.0) + 5.0 : 4.0;
                CBPSelectionAnalysis a = LoadedOn(Samples(w));
                for (const bool derivative : {true, false}) {
                    SCOPED_TRACE(testing::Message() << bpm << " per minute, noise " << sd << " mmHg, opening "
                                                    << twentieth / 20.0 << " into a cycle, "
                                                    << (derivative ? "slope" : "level"));
                    CBPSelectionAnalysis::Result r;
                    ASSERT_TRUE(
                        a.Analyse(BpRecord(), 0.0, static_cast<double>(w.samples.size()), derivative, {}, r));
                    std::vector<int> boundaries = r.m_boundaries;
                    size_t skip = 0;
                    if (twentieth == 0 && !boundaries.empty() &&
                        boundaries.front() <= std::min(40.0, w.period / 8.0) + std::min(25.0, w.period / 16.0) + 5.0)
                        skip = 1;
                    ASSERT_EQ(boundaries.size() - skip, beats.size());
                    for (size_t k = 0; k < beats.size(); ++k)
                        EXPECT_NEAR(boundaries[k + skip], beats[k].onset, within) << "beat " << k;
                    for (size_t k = 0; k + 1 < beats.size(); ++k) {
                        const std::vector<double>& row = r.m_rows[k + skip];
                        const double length = beats[k + 1].onset - beats[k].onset;
                        const double drift = 2.0 * within;
                        EXPECT_NEAR(row[2], 60.0 * kBpRate / length,
                                    60.0 * kBpRate * drift / (length * (length - drift)))
                            << "HR of beat " << k;
                        EXPECT_NEAR(row[9], beats[k].diastolic, 0.1 * kPulse + 3.0 * sd) << "DBP of beat " << k;
                    }
                }
            }
}

// A real arterial trace: the beats found on dP/dt (the default rule) must agree with the upward
// crossings of the trace's mean (an independent count of its beats) and give plausible rates.
TEST(BPSelectionAnalysis, RealArterialTraceGivesPlausibleRates)
{
    const std::vector<float> abp = testsupport::Record03700181Pressure(60);
    ASSERT_GE(abp.size(), 60u * 125u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    double mean = 0.0;
    for (const float v : abp)
        mean += v;
    mean /= static_cast<double>(abp.size());
    int crossings = 0;
    for (size_t i = 1; i < abp.size(); ++i)
        crossings += abp[i - 1] < mean && abp[i] >= mean;

    {
        CBPSelectionAnalysis a = LoadedOn(std::vector<float>(abp.begin(), abp.end()), 125.0);
        CBPSelectionAnalysis::Result r;
        ASSERT_TRUE(a.Analyse(BpRecord(), 0.0, static_cast<double>(abp.size()), true, {}, r));
        EXPECT_NEAR(r.NumBeats(), crossings, 0.05 * crossings);
        for (const std::vector<double>& row : r.m_rows) {
            EXPECT_GT(row[2], 60.0);
            EXPECT_LT(row[2], 200.0);
            EXPECT_GT(row[8], row[9]);
        }
    }
}

} // namespace

// On the arterial trace of record 03700181 (125 samples/s, about 123 beats a minute) a trough
// after the dicrotic notch often lies lower than the end-diastole before the next upstroke. Each
// beat starts at the foot of its upstroke, found here independently as the last sample before
// the pressure rises by more than 1.5 mmHg a sample (a few samples up the upstroke from its
// foot); so no beat is cut at the notch (20 to 30 samples early).
TEST(BPSelectionAnalysis, BeatsOfARealTraceStartAtTheUpstrokeFoot)
{
    const std::vector<float> abp = testsupport::Record03700181Pressure(60);
    ASSERT_GE(abp.size(), 60u * 125u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    std::vector<long> feet;
    for (size_t i = 1; i + 1 < abp.size(); ++i)
        if (abp[i + 1] - abp[i] > 1.5f && !(abp[i] - abp[i - 1] > 1.5f))
            feet.push_back(static_cast<long>(i));
    CBPSelectionAnalysis a = LoadedOn(std::vector<float>(abp.begin(), abp.end()), 125.0);
    for (double start : {0.0, 100.0, 1000.0, 4000.0}) {
        CBPSelectionAnalysis::Result r;
        ASSERT_TRUE(a.Analyse(BpRecord(), start, start + 375.0, true, {}, r)) << start;
        ASSERT_GE(r.NumBeats(), 3) << start;
        for (size_t j = 0; j < r.m_boundaries.size(); ++j) {
            const long b = r.m_boundaries[j];
            EXPECT_GT(b, start);
            EXPECT_LT(b, start + 375.0);
            long nearest = feet.front();
            for (long f : feet)
                if (std::labs(f - b) < std::labs(nearest - b))
                    nearest = f;
            EXPECT_LE(std::labs(nearest - b), 6) << "boundary " << b << " from " << start;
        }
        for (size_t j = 0; j < r.m_rows.size(); ++j) {
            EXPECT_GT(r.m_rows[j][2], 110.0) << start << " beat " << j;
            EXPECT_LT(r.m_rows[j][2], 137.0) << start << " beat " << j;
            // DURc: the beat's cycle, end-diastole to the next, whole inside the data.
            EXPECT_GT(r.m_rows[j][5], 430.0) << start << " beat " << j;
            EXPECT_LT(r.m_rows[j][5], 550.0) << start << " beat " << j;
        }
    }
}

// The beats between the cursors are those the whole-file walk in windows finds over the same
// span: on record 03700181 in 10-s windows (weak pulses in windows 26, 28 to 30 and 44), each
// window's rate and mean systolic pressure equal those of the beats of its span analysed with the
// window, the three seconds before it and the ten seconds after it that the walk may read as the
// data, the cursors at the window's ends.
TEST(BPSelectionAnalysis, BeatsOfASpanAreThoseTheFileWindowsFind)
{
    const std::vector<float> abp = testsupport::Record03700181Pressure(600);
    ASSERT_EQ(abp.size(), 75000u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, 75000, {[&](int i) { return abp[static_cast<size_t>(i)]; }}, 125.0, 0);
    COfflineCalcData settings = BpRecord();
    settings.m_channels = {0};
    settings.m_params[29] = 0.0;
    settings.m_params[30] = 10.0;
    settings.m_params[31] = 1.0;
    settings.m_params[32] = 10.0;
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    ASSERT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, nullptr), 0);
    ASSERT_EQ(rows.size(), 60u);
    for (size_t k = 0; k < rows.size(); ++k) {
        const size_t from = k * 1250;
        const size_t before = std::min<size_t>(from, 375);
        const auto first = abp.begin() + static_cast<long>(from - before);
        const auto last = abp.begin() + static_cast<long>(std::min(abp.size(), from + 2500));
        CBPSelectionAnalysis a = LoadedOn(std::vector<float>(first, last), 125.0);
        CBPSelectionAnalysis::Result r;
        ASSERT_TRUE(a.Analyse(BpRecord(), static_cast<double>(before), static_cast<double>(before + 1250), true, {}, r))
            << "window " << k;
        const double span = r.m_boundaries.back() - r.m_boundaries.front();
        EXPECT_DOUBLE_EQ(rows[k][2], 60.0 * 125.0 * r.NumBeats() / span) << "window " << k;
        double systolic = 0.0;
        for (const std::vector<double>& row : r.m_rows)
            systolic += row[8];
        EXPECT_NEAR(rows[k][8], systolic / r.NumBeats(), 1e-3) << "window " << k;
    }
}

// A file window over a plateau of the pressure (an arterial line flushed at 300 mmHg for 2 s, the
// amplifier's top of 200 mmHg for 1 s, a zeroing to 0 mmHg for 3 s, each from 8 s of 20 s of
// pulses at 75 a minute) leaves the beat the plateau cuts out: its rate is the other beats' 75 a
// minute and its systolic pressure their peak (with the flush's beat in, 65.6 and 129.1), and the
// count of the beats left out is one.
TEST(BPSelectionAnalysis, FileWindowsLeaveOutTheBeatOfAPlateau)
{
    using namespace pulsetest;
    const auto [flush, saturated, zeroing] = TestPlateaus();
    for (const Setting& setting : {flush, saturated, zeroing}) {
        SCOPED_TRACE(testing::Message() << setting.flush_mmHg << " mmHg");
        const Wave w = MakeWave(75.0, 20.0, kBpRate, Shape::Dicrotic, {}, 7u, setting);
        CDataModule data;
        signaltest::AddSignalBlock(data, 0, static_cast<int>(w.samples.size()),
                                   {[&](int i) { return w.samples[static_cast<size_t>(i)]; }}, kBpRate, 0);
        COfflineCalcData settings = BpRecord();
        settings.m_channels = {0};
        settings.m_params[29] = 0.0;
        settings.m_params[30] = 20.0;
        settings.m_params[31] = 0.0;
        std::vector<std::vector<double>> rows;
        std::vector<wxString> texts;
        int no_pulses = 0, held = 0;
        ASSERT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, nullptr, &no_pulses, &held), 0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(held, 1);
        EXPECT_EQ(no_pulses, 0);
        EXPECT_NEAR(rows[0][2], 75.0, 0.5);
        EXPECT_NEAR(rows[0][8], w.beats[1].systolic, 0.1 + 0.02 * kPulse);
    }
}

// The units of the results: a pressure in a unit that is no pressure unit gives its columns in
// that unit; a pressure unit, a channel not connected and the columns of no pressure keep theirs.
TEST(BPSelectionAnalysis, ColumnsOfAPressureInAnotherUnitCarryThatUnit)
{
    std::vector<wxString> standard(115, wxT("mmHg"));
    standard[2] = wxT("bpm");
    standard[8 + 2] = wxT("mmHg/sec");
    standard[8 + 26 + 2] = wxT("mmHg/sec");
    standard[112] = wxT("mmHg");
    std::vector<int> not_pressures;
    const std::vector<wxString> units =
        CBPSelectionAnalysis::UnitTexts(standard, {wxT(" kPa "), wxT("NU"), wxT(""), wxT("mV")}, not_pressures);
    EXPECT_EQ(not_pressures, (std::vector<int>{2, 4}));
    EXPECT_EQ(units[2], wxT("bpm"));
    EXPECT_EQ(units[8], wxT("mmHg"));
    EXPECT_EQ(units[8 + 2], wxT("mmHg/sec"));
    EXPECT_EQ(units[8 + 26], wxT("NU"));
    EXPECT_EQ(units[8 + 26 + 2], wxT("NU/sec"));
    EXPECT_EQ(units[8 + 52], wxT("mmHg"));
    EXPECT_EQ(units[8 + 78], wxT("mV"));
    EXPECT_EQ(units[8 + 78 + 25], wxT("mV"));
    EXPECT_EQ(units[112], wxT("mmHg")); // the barometric pressure of the marks
}
namespace {

// The rise of the noise-free pressure of `w`, smoothed over 2 half + 1 samples, over the upstroke
// from `onset`: its highest up to the smoothing's width past the upstroke's end less its lowest
// from that width before the onset to the end.
double SmoothedRise(const pulsetest::Wave& w, double onset, long width, long half)
{
    const long n = static_cast<long>(w.clean.size());
    const auto Mean = [&](long j) {
        double sum = 0.0;
        long count = 0;
        for (long i = std::max(0L, j - half); i <= std::min(n - 1, j + half); ++i, ++count)
            sum += w.clean[static_cast<size_t>(i)];
        return sum / static_cast<double>(count);
    };
    const long at = std::lround(onset), top = std::lround(onset + w.upstroke);
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (long j = std::max(0L, at - width); j <= std::min(n - 1, top); ++j)
        low = std::min(low, Mean(j));
    for (long j = at; j <= std::min(n - 1, top + width); ++j)
        high = std::max(high, Mean(j));
    return high - low;
}

// The chance that the beat of `w` from `onset` cannot be told from `sd` mmHg of white noise. Its
// upstroke is searched on the slope smoothed over 25 ms or a sixteenth of the period (whichever is
// shorter, 3 samples at least), and the pressure smoothed over half that either side, whose noise
// is sd / sqrt(2 half + 1). Noise alone raises that pressure by 6.6 of its SDs at most over 30 s,
// so a rise must stand 10 of them clear, or 8 where the smoothing is fitted to a fast heart's
// period (a search that follows one which found the pulses); a premature beat, which follows its
// beat sooner than the beats' spacing, must also rise by half a full beat (coupled at 0.6 of the
// cycle, later than the 0.4 before which a dicrotic wave lifted by noise could rise as far), or by
// 10 SDs of a rise's noise (sqrt 2 times the smoothed pressure's), or, rising from near the
// diastolic level as it does, from a pressure still falling (its foot 4 mmHg of 40 above that
// level, which white noise smoothed over the slope's width leaves above it less one SD of the
// smoothed pressure), by 0.35 of a full beat and 6 SDs of the smoothed pressure's noise.
// The rise read is at least the noise-free one plus
// the difference of two values of the smoothed noise, whose SD is sqrt 2 times its own: the
// chance is at most Phi((bar - rise) / (sqrt 2 SD)). A weak beat of alternans (20 mmHg) at 600 a
// minute under 5 mmHg (the pressure smoothed over 7 samples, an SD of 1.9 mmHg, a bar of 15.1
// where it rises by 18.2) is one such: at most 0.12 of them (10 of some 2400 were lost over the
// 41 recordings).
double LossChance(const pulsetest::Wave& w, double onset, double sd, bool premature)
{
    const long first_width = std::max(3L, static_cast<long>(kBpRate / 40.0));
    const long fitted_width = std::max(3L, std::lround(w.period / 16.0));
    const long width = std::min(first_width, fitted_width);
    const long half = std::max(1L, width / 2);
    const double smoothed = sd / std::sqrt(static_cast<double>(2 * half + 1));
    double bar = (fitted_width < first_width ? 8.0 : 10.0) * smoothed;
    if (premature) {
        const double full = SmoothedRise(w, w.beats[2].onset, width, half);
        bar = std::max(bar, std::min({0.5 * full, 10.0 * std::numbers::sqrt2 * smoothed,
                                      std::max(0.35 * full, 6.0 * smoothed)}));
    }
    const double z = (bar - SmoothedRise(w, onset, width, half)) / (std::numbers::sqrt2 * smoothed);
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

// The rows of the beats between the cursors over more recordings of known beats: plain pulses,
// pulses with a dicrotic notch, pulsus alternans (every other beat 20 mmHg lower) and a premature
// beat in every five (at 0.6 of the period and of the strength, then the compensating pause and
// a full beat), at 40, 75, 150 and 300 beats a minute and at a rat's and a mouse's 450 and 600,
// under 0.5, 1, 3 and 5 mmHg of white noise, 12 s of each on 20 noise draws from the data's start
// and on one draw from every tenth of a beat (the part of a beat before the window is no beat).
// Every beat once; its foot no further before its onset than the walk back to it reaches (40 ms
// or an eighth of the period, and the slope's smoothing) and no further after it than the
// upstroke takes to rise by three SDs of the noise; the heart rate within what the feet make of
// it; the systolic pressure within 4.5 SDs of the noise-free peak (the highest of a beat's noisy
// samples: one of these draws lifts a peak by 4.35 SDs) and the diastolic
// pressure within a tenth of the pulse and four SDs of the generator's (the lowest). Under 3 and
// 5 mmHg a weak beat of alternans was lost, at 300 a minute every one of them, and at 450 and 600
// a minute under 5 mmHg no pulse was found at all: a pulse had to raise the smoothed pressure by
// six SDs of the samples' noise, where the smoothed pressure's own noise is a fifth of that. A
// mouse's premature beat, 60 ms after its beat, was lost in 1 to 19 of 121 where upstrokes had to
// lie 60 ms apart, and a rat's under 3 mmHg where it had to rise by 20 times the beats' noise;
// under 5 mmHg at 300 a minute one or two weak beats of alternans in 61 were lost where a rise had
// to stand 12 SDs of the smoothed pressure's noise clear (noise splits an upstroke into parts).
// Every foot found is a beat's, in order, and no beat's twice; a beat may be missing only where
// LossChance adds up to a beat or more over the recording, and then no more of them than that sum
// and four SDs of the count (under 5 mmHg: the weak beats of alternans and the premature beats at
// 600 a minute; at 300 and 450 a minute, where 5 and 23 premature beats in 240 and 360 were lost
// over the 20 draws from the data's start, none may be); the rows of the beats found keep the
// checks above, a row that spans a lost beat against the two beats it spans.
TEST(BPSelectionAnalysis, RowsOfPlainAlternatingAndPrematureBeatsUnderNoise)
{
    using namespace pulsetest;
    const char* names[] = {"plain", "dicrotic", "weak", "premature", "alternans"};
    for (const Shape shape : {Shape::Plain, Shape::Dicrotic, Shape::Alternans, Shape::Ectopic})
        for (const double bpm : {40.0, 75.0, 150.0, 300.0, 450.0, 600.0})
            for (const double sd : {0.5, 1.0, 3.0, 5.0}) {
                for (unsigned seed = 21; seed <= 40; ++seed) {
                    const double period = 60.0 / bpm;
                    const double seconds = std::max(12.0, (std::floor(12.0 / period) + 0.8) * period);
                    const Wave w = MakeWave(bpm, seconds, kBpRate, shape, {NoiseKind::White, sd}, seed);
                    CBPSelectionAnalysis a = LoadedOn(Samples(w));
                    // The walk back's reach and the slope's smoothing (25 ms, or a sixteenth of
                    // the period), whose rise leads the pressure's.
                    const double early =
                        std::min(0.04 * kBpRate, w.period / 8.0) + std::min(0.025 * kBpRate, w.period / 16.0) + 1.0;
                    // The first draw from every tenth of a beat, by slope and by rise; the others
                    // from the data's start, by slope.
                    for (int tenth = -1; tenth < (seed == 21u ? 10 : 0); ++tenth) {
                        const double from =
                            tenth < 0 ? 0.0 : w.beats[3].onset + 0.05 * w.period + tenth * w.period / 10.0;
                        for (const bool derivative : {true, false}) {
                            if (!derivative && seed != 21u)
                                continue;
                            SCOPED_TRACE(testing::Message() << names[static_cast<int>(shape)] << ", " << bpm
                                                            << " per minute, noise " << sd << " mmHg, seed " << seed
                                                            << ", from " << from << ", "
                                                            << (derivative ? "slope" : "level"));
                            std::vector<pulsetest::Beat> truth;
                            std::vector<double> late;
                            std::vector<bool> premature;
                            for (size_t j = 0; j < w.beats.size(); ++j) {
                                const pulsetest::Beat& b = w.beats[j];
                                if (!(b.onset > 0.0) || b.onset + w.upstroke >= static_cast<double>(w.samples.size()))
                                    continue;
                                // The upstroke's time to rise by three SDs of the noise.
                                const double part = std::min(1.0, 3.0 * sd / (b.systolic - b.diastolic));
                                const double after = 10.0 + w.upstroke / pulsetest::kPi * std::acos(1.0 - 2.0 * part);
                                if (b.onset < from)
                                    continue;
                                truth.push_back(b);
                                late.push_back(after);
                                premature.push_back(shape == Shape::Ectopic && j % 5 == 4);
                            }
                            CBPSelectionAnalysis::Result r;
                            ASSERT_TRUE(a.Analyse(BpRecord(), from, static_cast<double>(w.samples.size()), derivative,
                                                  {}, r));
                            // Each foot found is the foot of a beat, in order, each beat's once.
                            std::vector<size_t> of;
                            for (size_t k = 0, t = 0; k < r.m_boundaries.size(); ++k) {
                                while (t < truth.size() && r.m_boundaries[k] > truth[t].onset + late[t])
                                    ++t;
                                ASSERT_LT(t, truth.size()) << "foot " << k << " at " << r.m_boundaries[k];
                                ASSERT_GE(r.m_boundaries[k], truth[t].onset - early)
                                    << "foot " << k << " at " << r.m_boundaries[k] << ", beat at " << truth[t].onset;
                                of.push_back(t++);
                            }
                            // A beat whose foot may lie before the window's start may be left out.
                            const size_t counted = !truth.empty() && truth.front().onset < from + early &&
                                                           (of.empty() || of.front() > 0)
                                                       ? 1
                                                       : 0;
                            double chance = 0.0, spread = 0.0;
                            for (size_t k = counted; k < truth.size(); ++k) {
                                const double p = LossChance(w, truth[k].onset, sd, premature[k]);
                                chance += p;
                                spread += p * (1.0 - p);
                            }
                            // Where less than a beat would be lost on average, none is.
                            EXPECT_LE(static_cast<double>(truth.size() - counted - of.size()),
                                      chance < 1.0 ? 0.0 : chance + 4.0 * std::sqrt(spread))
                                << "beats lost of " << truth.size() - counted;
                            for (size_t k = 0; k + 1 < of.size(); ++k) {
                                const pulsetest::Beat& beat = truth[of[k]];
                                const pulsetest::Beat& next = truth[of[k + 1]];
                                const std::vector<double>& row = r.m_rows[k];
                                const double length = next.onset - beat.onset;
                                const double drift = early + std::max(late[of[k]], late[of[k + 1]]);
                                EXPECT_NEAR(row[2], 60.0 * kBpRate / length,
                                            60.0 * kBpRate * drift / (length * (length - drift)))
                                    << "HR of beat " << k;
                                const double peak = *std::max_element(w.clean.begin() + std::lround(beat.onset),
                                                                      w.clean.begin() + std::lround(next.onset));
                                EXPECT_NEAR(row[8], peak, 0.1 + 0.02 * kPulse + 4.5 * sd) << "SBP of beat " << k;
                                EXPECT_NEAR(row[9], beat.diastolic, 0.1 * kPulse + 4.0 * sd) << "DBP of beat " << k;
                            }
                        }
                    }
                }
            }
}

} // namespace
