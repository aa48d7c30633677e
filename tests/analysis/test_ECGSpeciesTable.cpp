// The ECG analysis of the laboratory's other species over generated recordings whose wave points
// are known by construction (ECGSynth.h): a mouse, a rat, a guinea pig and a small dog, each at a
// slow, a normal and a fast rate of its own heart, from a clean trace to the noise of an
// electrode in motion, at two sampling rates a laboratory records that species at, each
// recording opening at another phase of the cycle. Each is analysed as a user does: the
// species' preset chosen in the dialog, five beats a group. Every beat is found once; each
// group's heart rate and R-R are the generator's and its QRS onset, QRS end, QRS, T end, QT and
// P onset lie within tolerances made from the species' own wave durations, or are empty with the
// status saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "analysis/ECGSettings.h"
#include "analysis/ECGSynth.h"
#include "analysis/ECGTable.h"
#include "dsp/CAutoMarkCalculation.h"

namespace speciestable {

using ecgsynth::BeatShape;
using ecgsynth::Corner;

// One heart rate of a species: the P onset to the QRS onset (PR), the QRS end to the T wave's
// onset (ST, none in rodents: their T wave follows the QRS at once) and the QRS onset to the T
// end (QT), in ms.
struct Rate
{
    double bpm;
    double pr;
    double st;
    double qt;
};

struct Species
{
    const char* name;
    int preset;              // its entry in the dialog's list of presets
    std::vector<Corner> qrs; // ms from R
    double p_width;          // ms
    double p_amp;            // mV
    double t_amp;            // mV
    double t_peak;           // where the T wave peaks, as a share of its span
    Rate rates[3];           // slow, normal and fast for this heart
    double samples_per_s[2];
};

// The waves as physiology has them: a mouse's QRS of 13 ms with its T wave right after it (QT 45
// to 60 ms, PR 32 to 42) at 400 to 700 bpm, recorded at 1000 or 2000 samples/s; a rat's QRS of 17
// ms (QT 64 to 80, PR 45 to 55) at 300 to 450 bpm; a guinea pig's QRS of 30 ms with a short ST
// segment (QT 130 to 160, PR 55 to 65) at 200 to 300 bpm, at 500 or 1000 samples/s; a small dog's
// human-like beat (QRS 50 ms, QT 170 to 240, PR 80 to 110) at 60 to 180 bpm.
const Species kSpecies[] = {
    {"mouse", 1, {{-5.0, 0.0}, {0.0, 1.0}, {4.0, -0.25}, {8.0, 0.0}}, 14.0, 0.10, 0.30, 0.35,
     {{400.0, 42.0, 0.0, 60.0}, {550.0, 38.0, 0.0, 52.0}, {700.0, 32.0, 0.0, 45.0}}, {1000.0, 2000.0}},
    {"rat", 2, {{-7.0, 0.0}, {-4.0, -0.06}, {0.0, 1.0}, {5.0, -0.2}, {10.0, 0.0}}, 18.0, 0.10, 0.30, 0.40,
     {{300.0, 55.0, 0.0, 80.0}, {375.0, 50.0, 0.0, 72.0}, {450.0, 45.0, 0.0, 64.0}}, {1000.0, 2000.0}},
    {"guinea pig", 5, {{-14.0, 0.0}, {-9.0, -0.08}, {0.0, 1.0}, {8.0, -0.15}, {16.0, 0.0}}, 30.0, 0.10, 0.30, 0.55,
     {{200.0, 65.0, 20.0, 160.0}, {250.0, 60.0, 15.0, 145.0}, {300.0, 55.0, 10.0, 130.0}}, {500.0, 1000.0}},
    {"small dog", 6, {{-25.0, 0.0}, {-17.0, -0.1}, {0.0, 1.0}, {12.0, -0.15}, {25.0, 0.0}}, 45.0, 0.15, 0.30, 0.60,
     {{60.0, 110.0, 40.0, 240.0}, {120.0, 95.0, 30.0, 200.0}, {180.0, 80.0, 15.0, 170.0}}, {500.0, 1000.0}},
};

// A human beat of 76 ms (small q and s), its PR, ST and QT as a sinus rhythm has them at 50, 75
// and 150 bpm, under the "Human" preset.
const Species kHuman = {"human",
                        0,
                        {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0}, {18.0, -0.12}, {36.0, 0.0}},
                        90.0,
                        0.12,
                        0.3,
                        0.6,
                        {{50.0, 180.0, 70.0, 410.0}, {75.0, 160.0, 60.0, 370.0}, {150.0, 130.0, 30.0, 255.0}},
                        {500.0, 500.0}};

BeatShape ShapeOf(const Species& s, const Rate& r)
{
    BeatShape b;
    b.qrs = s.qrs;
    const double end = b.End();
    const double on = end + r.st;
    const double t_end = b.Onset() + r.qt;
    b.st_t = {{end, 0.0}, {on, 0.0}, {on + s.t_peak * (t_end - on), s.t_amp}, {t_end, 0.0}};
    b.p_onset = b.Onset() - r.pr;
    b.p_width = s.p_width;
    b.p_amp = s.p_amp;
    return b;
}

// The noise a laboratory still analyses (mV): as the human table's.
struct Level
{
    const char* name;
    ecgsynth::Noise noise;
};
const Level kLevels[] = {
    {"clean", {}},
    {"10 uV noise", {0.010, 0.0, 0.0}},
    {"25 uV noise and 50 Hz hum", {0.025, 0.010, 0.0}},
    {"motion: 40 uV noise, 50 uV swings", {0.040, 0.010, 0.050}},
};

struct Row
{
    int species;
    int rate;
    int level;
    int sampling;
    double phase; // of the cycle at which the recording opens
};

// Every species at each of its rates, noise levels and sampling rates; the phase the recording
// opens at turns with the rate and the sampling rate as well as with the noise, so that each
// noise level meets every phase.
std::vector<Row> TableRows()
{
    std::vector<Row> rows;
    for (int s = 0; s < static_cast<int>(std::size(kSpecies)); ++s)
        for (int sampling = 0; sampling < 2; ++sampling)
            for (int rate = 0; rate < 3; ++rate)
                for (int level = 0; level < 4; ++level)
                    rows.push_back({s, rate, level, sampling, 0.1 + 0.23 * ((level + rate + 2 * sampling) % 4)});
    return rows;
}

std::string RowName(const Row& row)
{
    const Species& s = kSpecies[row.species];
    return std::string(s.name) + ", " + std::to_string(static_cast<int>(s.rates[row.rate].bpm)) + " bpm, " +
           kLevels[row.level].name + ", opening at " + std::to_string(static_cast<int>(std::lround(row.phase * 100.0))) +
           " % of a cycle, " + std::to_string(static_cast<int>(s.samples_per_s[row.sampling])) + " samples/s";
}

// The tolerances of the human table are shares of the human beat it draws at 75 bpm: 8 ms of
// its 76-ms QRS for the onset, 12 for the end and 16 for the QRS's duration; 20 and 24 ms of its
// 370-ms QT for the T end and the QT; 10 ms of its 90-ms P wave for the P onset. A mouse's whole
// QRS is shorter than the human onset's tolerance, so each species gets the same shares of its
// own waves; never less than two sample periods, as a point is read on the sample grid of a beat
// averaged from beats whose R waves lie up to a sample apart in their windows.
struct Tolerances
{
    double qrs_onset;
    double qrs_end;
    double qrs;
    double t_end;
    double qt;
    double p_onset;
};
Tolerances TolerancesOf(const BeatShape& b, double qt, double samples_per_s)
{
    const double least = 2000.0 / samples_per_s;
    const double qrs = b.End() - b.Onset();
    return {std::max(least, 8.0 / 76.0 * qrs),  std::max(least, 12.0 / 76.0 * qrs),
            std::max(least, 16.0 / 76.0 * qrs), std::max(least, 20.0 / 370.0 * qt),
            std::max(least, 24.0 / 370.0 * qt), std::max(least, 10.0 / 90.0 * b.p_width)};
}

// The rows whose analysis still goes wrong in some check, each with its cause and the checks it
// fails by kind and group: those run and print what they get wrong ("still wrong:"); the test
// fails when one comes right (take it off) and on any fault not listed ("wrong and not listed").
const ecgtable::StillWrong& RowsStillWrong()
{
    static const ecgtable::StillWrong rows = {
        // A guinea pig's P wave (30 ms, its onset's tolerance 3.3 ms) begins 4 ms early in one
        // group under motion at 300 bpm: the same reading as on the same recording without its
        // hum (the hum taken off the beat, its 10 uV at that opening had moved the onset 2 ms
        // late). Under motion one group's T end is read 18 ms late (500 samples/s): a swing near
        // the heart's rate stays whole in the average of five beats, its baseline 127 uV lower at
        // the T end than at the PR segment and rising after it, and the T wave's fall through the
        // PR level onto that trough reads as a second lobe, ended at its return.
        {"guinea pig, 200 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 500 samples/s", {"QT 4", "T end 4"}},
        {"guinea pig, 300 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s", {"P onset 0"}},
    };
    return rows;
}

// A row's recording (34 beats of the species' shape at the row's rate, opening at its phase of
// a cycle, under its noise) and its analysis with the species' preset, in groups of five beats.
struct RowRun
{
    BeatShape normal;
    ecgsynth::Noise noise;
    ecgsynth::Recording rec;
    ECGSettings settings;
    ecgtable::Analysis a;
};
bool RunRow(const Row& row, RowRun& run)
{
    const Species& species = kSpecies[row.species];
    const Rate& rate = species.rates[row.rate];
    run.normal = ShapeOf(species, rate);
    const double rr = 60000.0 / rate.bpm;
    std::vector<std::pair<double, const BeatShape*>> schedule;
    double t = -row.phase * rr;
    for (int k = 0; k < 34; ++k, t += rr)
        schedule.emplace_back(t, &run.normal);
    run.noise = kLevels[row.level].noise;
    run.noise.seed = 7u + static_cast<unsigned>(row.level) + 13u * static_cast<unsigned>(row.species);
    run.rec = ecgsynth::Generate(species.samples_per_s[row.sampling], t, schedule, run.noise);
    if (!ApplyECGPreset(species.preset, run.settings))
        return false;
    run.settings.m_average = 5;
    ecgtable::Analyse(run.rec, run.settings, run.a);
    return true;
}

void ExpectEveryRowRight(const std::vector<Row>& table, const ecgtable::StillWrong& still_wrong)
{
    int checked_groups = 0;
    int listed_faults = 0;
    for (const Row& row : table) {
        const std::string name = RowName(row);
        const Species& species = kSpecies[row.species];
        const Rate& rate = species.rates[row.rate];
        const double samples_per_s = species.samples_per_s[row.sampling];
        const double rr = 60000.0 / rate.bpm;
        RowRun run;
        ASSERT_TRUE(RunRow(row, run)) << name;
        const BeatShape& normal = run.normal;
        const ecgsynth::Noise& noise = run.noise;
        const ecgsynth::Recording& rec = run.rec;
        const ECGSettings& settings = run.settings;
        const ecgtable::Analysis& a = run.a;

        const double ms = 1000.0 / rec.rate;
        const Tolerances tol = TolerancesOf(normal, rate.qt, samples_per_s);
        const bool quiet = row.level <= 1;
        ecgtable::RowFaults faults;
        // An R wave is found within half its QRS of the generator's.
        const long within = std::max(1L, std::lround(0.5 * (normal.End() - normal.Onset()) / ms));
        const std::vector<int> truth_of = ecgtable::MatchBeats(rec, a, settings.m_max_rate, within, name, faults);

        const std::vector<std::vector<double>>& rows = a.result.m_rows;
        if (rows.size() < 3u)
            faults.Add(name, ": ", rows.size(), " groups");
        const std::string status = a.status.utf8_string();
        int p_empty = 0;
        int t_empty = 0;
        for (size_t g = 0; g < rows.size(); ++g) {
            const std::vector<double>& v = rows[g];
            const auto [from, to] = a.classifier.GroupRange(static_cast<int>(g));
            int averaged = 0;
            for (int k = from; k < to; ++k)
                averaged += truth_of[static_cast<size_t>(k)] >= 0 && a.classifier.IsAccepted(k) ? 1 : 0;
            if (averaged == 0)
                continue;
            ++checked_groups;
            const std::string at = name + ", group " + std::to_string(g);
            // The generator's R waves lie a whole number of samples apart, each rounded to the
            // grid: the mean R-R is within a sample of the schedule's.
            faults.Near(v[3], rr, ms, "R-R, " + at);
            faults.Near(v[2], rate.bpm, rate.bpm * ms / rr, "heart rate, " + at);
            const double r = v[31];
            faults.Near((v[29] - r) * ms, normal.Onset(), tol.qrs_onset, "QRS onset, " + at);
            faults.Near((v[33] - r) * ms, normal.End(), tol.qrs_end, "QRS end, " + at);
            faults.Near(v[6], normal.End() - normal.Onset(), tol.qrs, "QRS, " + at);
            if (std::isfinite(v[36])) {
                faults.Near((v[36] - r) * ms, normal.TEnd(), tol.t_end, "T end, " + at);
                faults.Near(v[7], rate.qt, tol.qt, "QT, " + at);
            } else {
                // On a clean trace and under 10 uV of noise a reader places the T end.
                ++t_empty;
                faults.True(std::isnan(v[7]), "QT without a T end, " + at);
                faults.True(!quiet, "T end empty, " + at + ": " + status);
            }
            if (std::isfinite(v[26])) {
                faults.Near((v[26] - r) * ms, normal.p_onset, tol.p_onset, "P onset, " + at);
                faults.Near(v[5], rate.pr, tol.p_onset + tol.qrs_onset, "PR, " + at);
            } else if (std::isfinite(v[27])) {
                // The P wave stands out, where it begins the noise hides: no PR, no P duration.
                faults.True(!quiet, "P onset empty, " + at + ": " + status);
                faults.True(status.find("the noise hides where the P wave begins") != std::string::npos,
                            "P onset empty without its reason, " + at + ": " + status);
                faults.True(std::isnan(v[5]) && std::isnan(v[12]), "PR without a P onset, " + at);
            } else {
                ++p_empty;
                // As in the human table: a P wave no higher than twice what the group's average
                // keeps of the white noise and the swings may be missing where the status puts it
                // down to the baseline's noise.
                const ecgsynth::Noise& n = kLevels[row.level].noise;
                const double kept = std::hypot(n.white, n.motion) / std::sqrt(std::max(averaged, 1));
                const bool hidden = normal.p_amp < 2.0 * kept && status.find("the baseline's noise") != std::string::npos;
                faults.True(hidden, "P wave missed, " + at + ": " + status);
                faults.True(std::isnan(v[5]) && std::isnan(v[12]) && std::isnan(v[14]), "PR, P without a P, " + at);
            }
            ecgtable::CheckAmplitudes(v, ecgtable::PeaksOf(normal, rec.rate, rr), noise, averaged, normal.Onset(), rr, at,
                                      faults);
        }
        if (t_empty > 0)
            faults.True(status.find("no T") != std::string::npos, name + ": " + status);
        if (p_empty > 0)
            faults.True(status.find("no P wave") != std::string::npos, name + ": " + status);
        ecgtable::Ratchet(name, faults, still_wrong, listed_faults, " is right now: take it off the rows still wrong",
                          "still wrong: ", "wrong and not listed:");
    }
    EXPECT_GE(checked_groups, static_cast<int>(table.size()) * 3);
    std::cout << listed_faults << " faults in the " << still_wrong.size() << " rows still wrong\n";
}

// `count` beats of `beat` `rr` ms apart, the first `phase` of an R-R before the recording opens,
// and where the recording ends: an R-R after the last beat.
struct RegularRhythm
{
    std::vector<std::pair<double, const ecgsynth::BeatShape*>> schedule;
    double end = 0.0;
};

RegularRhythm Regular(const ecgsynth::BeatShape& beat, double rr, int count, double phase)
{
    RegularRhythm rhythm;
    double t = -phase * rr;
    for (int b = 0; b < count; ++b, t += rr)
        rhythm.schedule.emplace_back(t, &beat);
    rhythm.end = t;
    return rhythm;
}

} // namespace speciestable

TEST(ECGSpeciesTable, EveryBeatOnceAndItsWavePointsWithinTheSpeciesOwnTolerances)
{
    speciestable::ExpectEveryRowRight(speciestable::TableRows(), speciestable::RowsStillWrong());
}

TEST(ECGSpeciesTable, ARatsQWaveUnderNoiseBeginsTheQrsAtEveryOpening)
{
    // A rat's q wave (60 uV, falling over the 3 ms from -7 to -4 ms before R) at 2000 samples/s
    // under 25 uV of noise and 50 Hz hum: in an average of five beats the slope over one sample
    // either side carries more noise than the q wave falls per sample, and the QRS began at the
    // q wave's nadir (-4 or -3.5 ms for -7) wherever no hum fitted on the P wave lifted the beat
    // before it. At every opening of the cycle and each of the rat's rates, no group's QRS begins
    // later than the onset's tolerance after -7 ms.
    const speciestable::Species& rat = speciestable::kSpecies[1];
    for (int rate = 0; rate < 3; ++rate)
        for (const double phase : {0.2, 0.45, 0.7, 0.95}) {
            const speciestable::Row row{1, rate, 2, 1, phase};
            const std::string name = speciestable::RowName(row);
            speciestable::RowRun run;
            ASSERT_TRUE(speciestable::RunRow(row, run)) << name;
            const ecgsynth::BeatShape& normal = run.normal;
            const ecgsynth::Recording& rec = run.rec;
            const ecgtable::Analysis& a = run.a;
            const double ms = 1000.0 / rec.rate;
            const double tolerance = speciestable::TolerancesOf(normal, rat.rates[rate].qt, rec.rate).qrs_onset;
            ASSERT_GE(a.result.m_rows.size(), 3u) << name;
            for (size_t g = 0; g < a.result.m_rows.size(); ++g) {
                const std::vector<double>& v = a.result.m_rows[g];
                EXPECT_LE((v[29] - v[31]) * ms, normal.Onset() + tolerance) << name << ", group " << g;
            }
        }
}

TEST(ECGSpeciesTable, MainsHumLockedToAGuineaPigsBeatsMovesNoPOnsetAtAnyOpening)
{
    // At 300 bpm a guinea pig's R-R holds ten periods of 50 Hz mains: the hum is at one phase in
    // every beat, and an average of five beats keeps all of it (10 uV) beside a fifth of the
    // white noise's power (25 uV). Its troughs and crests before the 30-ms P wave moved where the
    // wave begins, by the hum's phase at the P wave: 4 to 5 ms early when the recording opened at
    // 56 % of a cycle, 4 ms late at 60 %. At every opening every group's P onset lies within the
    // species' tolerance of the generator's (-69 ms), or is empty with its reason.
    const speciestable::Species& pig = speciestable::kSpecies[2];
    for (const double phase : {0.1, 0.2, 0.3, 0.4, 0.5, 0.56, 0.6, 0.7, 0.8, 0.9}) {
        const speciestable::Row row{2, 2, 2, 1, phase};
        const std::string name = speciestable::RowName(row);
        speciestable::RowRun run;
        ASSERT_TRUE(speciestable::RunRow(row, run)) << name;
        const ecgsynth::BeatShape& normal = run.normal;
        const ecgsynth::Recording& rec = run.rec;
        const ecgtable::Analysis& a = run.a;
        const double ms = 1000.0 / rec.rate;
        const double tolerance = speciestable::TolerancesOf(normal, pig.rates[2].qt, rec.rate).p_onset;
        ASSERT_GE(a.result.m_rows.size(), 3u) << name;
        const std::string status = a.status.utf8_string();
        for (size_t g = 0; g < a.result.m_rows.size(); ++g) {
            const std::vector<double>& v = a.result.m_rows[g];
            if (std::isfinite(v[26]))
                EXPECT_NEAR((v[26] - v[31]) * ms, normal.p_onset, tolerance) << name << ", group " << g;
            else
                EXPECT_NE(status.find("the noise hides where the P wave begins"), std::string::npos)
                    << name << ", group " << g << ": " << status;
        }
    }
}

TEST(ECGSpeciesTable, EveryBeatOnceOnALeadThatWandersJumpsOrIsClipped)
{
    // The disturbances of a lead in a laboratory, on each species' beat at its preset: a
    // baseline that wanders by more than the QRS (a sine of 0.05 to 1 Hz, 0.5 to 3 mV peak, under
    // R waves of 0.3 to 2 mV), leads upright and inverted, an electrode that pops (a jump of 2
    // or 5 mV decaying over a second, 140 ms after an R wave) and an amplifier held at its limit
    // for half a second between two beats, under 10 uV of noise. Every beat is found once, none
    // at the jump or the clip's edges, and every group's heart rate is the generator's. (A jump
    // had set the R-wave thresholds above every QRS: no beat at all; a clip's edges had turned
    // the lead's polarity, and each edge made a beat.) A heart at its preset's highest rate, or
    // just under it, has every beat read too, its waves' intervals shortened from the species'
    // fastest of the three in proportion to the R-R. (At exactly that rate the R-Rs read a sample
    // or two either side of the rate's: the beats under it were rejected, and the detector, whose
    // least spacing was a sample longer than the rate's, kept every other beat of a rat's or a
    // guinea pig's, or none.) A clip of a second hides the beat within it: the interval from the
    // beat before to the one after is no R-R (a group had read 62.5 bpm for 75), and its end,
    // where the lead drops from the limit it was held at, is no beat (a search for missed beats
    // read the drop just after the plateau as the rise to it). Every interval from a beat before
    // a clip to the one after it is left out, and the status says how many were. A wander whose
    // slope rivals a low QRS's (R of 0.3 to 0.5 mV under 1.5 to 3 mV at 0.5 to 1 Hz, in a mouse,
    // a rat, a small dog and a human) had set the thresholds at half the steepest slope, the
    // wander's with the QRS's, and beats on its falling side were missed and others made of the
    // wander. A beat whose QRS begins 20 to 60 ms after a clip's end (the clip ending 60 to 100
    // ms before its R wave) had been missed: the rise off the limit and the beat were one complex,
    // and the whole of it a jump. A low R on a wander's falling side (0.3 to 1 mV under 1.5 to 3
    // mV at 0.5 to 1 Hz, in a human, a guinea pig and a small dog) had been found and refused:
    // its size, read against the mean of its whole window, came out below zero, and groups or
    // their heart rate were lost. A lead that wanders opens at each of four phases of the
    // cycle: a small dog's R of 0.3 mV on 3 mV at 0.5 Hz, opening at a third of a cycle, read
    // 120.24 bpm for 120 (the wander's slope took from one flank of R, and the noise moved each
    // R up to three samples along it).
    struct Case
    {
        int species; // in kSpecies; -1: a human heart (the "Human" preset)
        int rate;    // of the species' three
        double scale;
        double wander_hz;
        double wander_mv;
        double pop_mv; // 0: none
        double clip_mv; // 0: none
        double of_highest = 0.0; // the rate as a share of the preset's highest (0: `rate`'s)
        double clip_s = 0.5;     // how long the clip lasts
    };
    const Case cases[] = {
        {-1, 1, 0.3, 0.05, 3.0, 0.0, 0.0},  {-1, 1, -0.3, 0.05, 3.0, 0.0, 0.0}, {-1, 1, 1.0, 0.2, 3.0, 0.0, 0.0},
        {-1, 1, -1.0, 0.2, 3.0, 0.0, 0.0},  {-1, 1, 0.3, 0.5, 1.5, 0.0, 0.0},   {-1, 1, -2.0, 0.5, 3.0, 0.0, 0.0},
        {-1, 1, 1.0, 1.0, 1.5, 0.0, 0.0},   {-1, 0, 0.5, 0.3, 2.0, 0.0, 0.0},   {-1, 2, -0.5, 0.3, 2.0, 0.0, 0.0},
        {-1, 1, 0.3, 0.0, 0.0, 5.0, 0.0},   {-1, 1, -0.3, 0.0, 0.0, 5.0, 0.0},  {-1, 1, 1.0, 0.0, 0.0, -5.0, 0.0},
        {-1, 1, -1.0, 0.0, 0.0, 2.0, 0.0},  {-1, 1, 0.3, 0.0, 0.0, 0.0, 5.0},   {-1, 1, -0.3, 0.0, 0.0, 0.0, 5.0},
        {-1, 1, 1.0, 0.0, 0.0, 0.0, -5.0},  {-1, 1, -1.0, 0.0, 0.0, 0.0, -5.0}, {0, 1, 0.5, 1.0, 1.0, 0.0, 0.0},
        {0, 2, -0.5, 0.3, 1.0, 0.0, 0.0},   {1, 0, 0.5, 1.0, 1.0, 0.0, 0.0},    {1, 2, -0.5, 0.3, 1.0, 0.0, 0.0},
        {2, 0, -0.5, 0.3, 1.0, 0.0, 0.0},   {2, 2, 0.5, 0.5, 1.0, 0.0, 0.0},    {3, 0, 0.5, 0.3, 1.0, 0.0, 0.0},
        {3, 2, -0.5, 0.5, 1.0, 0.0, 0.0},   {3, 1, 1.0, 0.0, 0.0, 5.0, 0.0},
        {-1, 2, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}, {-1, 2, -0.5, 0.3, 1.0, 0.0, 0.0, 0.98},
        {1, 2, 0.5, 0.3, 1.0, 0.0, 0.0, 1.0},  {1, 2, 1.0, 0.0, 0.0, 0.0, 0.0, 0.98},
        {2, 2, -0.5, 0.0, 0.0, 0.0, 0.0, 1.0}, {2, 2, 1.0, 0.5, 1.0, 0.0, 0.0, 0.98},
        {-1, 1, -1.0, 0.0, 0.0, 0.0, 5.0, 0.0, 1.0}, {-1, 1, 1.0, 0.0, 0.0, 0.0, -5.0, 0.0, 1.0},
        {-1, 1, 1.0, 0.0, 0.0, 0.0, 5.0, 0.0, 1.0},  {-1, 1, -1.0, 0.0, 0.0, 0.0, -5.0, 0.0, 1.0},
        {-1, 0, 0.3, 0.5, 1.5, 0.0, 0.0}, {0, 0, 0.3, 1.0, 1.5, 0.0, 0.0},  {0, 0, -0.3, 0.5, 3.0, 0.0, 0.0},
        {0, 2, 0.5, 1.0, 3.0, 0.0, 0.0},  {1, 0, 0.3, 1.0, 1.5, 0.0, 0.0},  {1, 1, -0.5, 0.5, 3.0, 0.0, 0.0},
        {1, 2, -0.3, 1.0, 1.5, 0.0, 0.0}, {3, 0, -0.3, 0.5, 1.5, 0.0, 0.0}, {3, 1, -0.5, 1.0, 1.5, 0.0, 0.0},
        {-1, 1, 1.0, 0.0, 0.0, 0.0, -5.0, 0.0, 0.57}, {-1, 1, -1.0, 0.0, 0.0, 0.0, 5.0, 0.0, 0.58},
        {-1, 1, 0.3, 0.0, 0.0, 0.0, -5.0, 0.0, 0.59}, {-1, 1, -0.3, 0.0, 0.0, 0.0, 5.0, 0.0, 0.57},
        {3, 1, 1.0, 0.0, 0.0, 0.0, -5.0, 0.0, 0.27}, {3, 1, -0.5, 0.0, 0.0, 0.0, 5.0, 0.0, 0.28},
        {2, 1, 1.0, 0.0, 0.0, 0.0, -5.0, 0.0, 0.49}, {2, 1, -1.0, 0.0, 0.0, 0.0, 5.0, 0.0, 0.50},
        {-1, 1, 0.3, 1.0, 1.5, 0.0, 0.0},  {-1, 0, 1.0, 1.0, 3.0, 0.0, 0.0},  {-1, 2, -0.3, 0.5, 1.5, 0.0, 0.0},
        {-1, 1, -0.5, 1.0, 1.5, 0.0, 0.0}, {2, 1, 0.3, 1.0, 1.5, 0.0, 0.0},   {2, 0, -0.3, 0.5, 3.0, 0.0, 0.0},
        {3, 1, 0.3, 0.5, 3.0, 0.0, 0.0},  {-1, 1, 1.0, 0.3, 1.0, 0.0, 0.0},  {-1, 1, -1.0, 1.0, 0.5, 0.0, 0.0},
        {1, 1, -0.3, 1.0, 0.5, 0.0, 0.0},
    };
    std::vector<std::pair<size_t, int>> runs;
    for (size_t c = 0; c < std::size(cases); ++c)
        for (int turn = 0; turn < (cases[c].wander_mv > 0.0 ? 4 : 1); ++turn)
            runs.emplace_back(c, turn);
    for (const auto& [c, turn] : runs) {
        const Case& k = cases[c];
        const speciestable::Species& species = k.species < 0 ? speciestable::kHuman : speciestable::kSpecies[k.species];
        ECGSettings settings;
        ASSERT_TRUE(ApplyECGPreset(species.preset, settings));
        settings.m_average = 5;
        speciestable::Rate rate = species.rates[k.rate];
        if (k.of_highest > 0.0) {
            const double bpm = k.of_highest * settings.m_max_rate;
            const double shorter = rate.bpm / bpm;
            rate = {bpm, rate.pr * shorter, rate.st * shorter, rate.qt * shorter};
        }
        const ecgsynth::BeatShape beat = speciestable::ShapeOf(species, rate).Scaled(k.scale);
        const double rr = 60000.0 / rate.bpm;
        const double phase = 0.1 + 0.23 * static_cast<double>((c + static_cast<size_t>(turn)) % 4);
        const speciestable::RegularRhythm rhythm = speciestable::Regular(beat, rr, 34, phase);
        const auto& schedule = rhythm.schedule;
        ecgsynth::Noise noise;
        noise.white = 0.01;
        noise.seed = 11u + static_cast<unsigned>(c);
        const double samples_per_s = species.samples_per_s[1];
        ecgsynth::Recording rec = ecgsynth::Generate(samples_per_s, rhythm.end, schedule, noise);
        // The jump 140 ms after the 16th beat's R, the clip from 150 ms after it for 500 ms.
        const double r16 = schedule[16].first / 1000.0;
        for (size_t i = 0; i < rec.ecg.size(); ++i) {
            const double s = static_cast<double>(i) / samples_per_s;
            double y = rec.ecg[i] + k.wander_mv * std::sin(2.0 * ecgsynth::kPi * k.wander_hz * s + 0.7);
            if (k.pop_mv != 0.0 && s >= r16 + 0.14)
                y += k.pop_mv * std::exp(-(s - r16 - 0.14) / 0.3);
            if (k.clip_mv != 0.0 && s >= r16 + 0.15 && s < r16 + 0.15 + k.clip_s)
                y = k.clip_mv;
            rec.ecg[i] = static_cast<float>(y);
        }
        // A beat within the clip cannot be seen: it is no beat to find.
        std::erase_if(rec.beats, [&](const ecgsynth::BeatTruth& b) {
            const double s = static_cast<double>(b.r) / samples_per_s;
            return k.clip_mv != 0.0 && s >= r16 + 0.15 && s < r16 + 0.15 + k.clip_s;
        });
        ecgtable::Analysis a;
        ecgtable::Analyse(rec, settings, a);
        const std::string name = std::string(species.name) + " at " + std::to_string(static_cast<int>(rate.bpm)) +
                                 " bpm, R " + std::to_string(k.scale) + " mV, wander " + std::to_string(k.wander_mv) +
                                 " mV at " + std::to_string(k.wander_hz) + " Hz, jump " + std::to_string(k.pop_mv) +
                                 " mV, clip " + std::to_string(k.clip_mv) + " mV for " + std::to_string(k.clip_s) +
                                 " s, opening at phase " + std::to_string(phase);
        ecgtable::RowFaults faults;
        const double ms = 1000.0 / samples_per_s;
        const long within = std::max(1L, std::lround(0.5 * (beat.End() - beat.Onset()) / ms));
        ecgtable::MatchBeats(rec, a, settings.m_max_rate, within, name, faults);
        const std::vector<std::vector<double>>& rows = a.result.m_rows;
        if (rows.size() < 5u)
            faults.Add(name, ": ", rows.size(), " groups");
        for (size_t g = 0; g < rows.size(); ++g)
            faults.Near(rows[g][2], rate.bpm, rate.bpm * ms / rr, "heart rate, " + name + ", group " + std::to_string(g));
        // Each interval of the table's groups from an accepted beat before the clip to the
        // accepted beat after it is left out of the R-R, and the status says how many were.
        int over_clip = 0;
        const double clip_from = (r16 + 0.15) * samples_per_s;
        const double clip_to = (r16 + 0.15 + k.clip_s) * samples_per_s;
        for (size_t g = 0; k.clip_mv != 0.0 && g < rows.size(); ++g) {
            const auto [from, to] = a.classifier.GroupRange(static_cast<int>(g));
            for (int b = std::max(from, 1); b < to; ++b)
                over_clip += a.classifier.IsAccepted(b - 1) && a.classifier.IsAccepted(b) &&
                                     a.cycles[static_cast<size_t>(b) - 1].m_r_index < clip_from &&
                                     a.cycles[static_cast<size_t>(b)].m_r_index >= clip_to
                                 ? 1
                                 : 0;
        }
        const std::string status = a.status.utf8_string();
        const std::string said = over_clip == 1 ? "1 interval over a clipped stretch was left out of the R-R"
                                                : std::to_string(over_clip) +
                                                      " intervals over clipped stretches were left out of the R-R";
        faults.True(over_clip == 0 ? status.find("clipped stretch") == std::string::npos
                                   : status.find(said) != std::string::npos,
                    name + ": " + std::to_string(over_clip) + " intervals over the clip, status " + status);
        for (const std::string& f : faults.Faults())
            ADD_FAILURE() << f;
    }
}

TEST(ECGSpeciesTable, AHeartFasterOrSlowerThanThePresetsRatesFormsNoGroupAndSaysWhy)
{
    // Each species' heart at 1.1, 1.3, 1.6 and 2 times its preset's highest rate (its PR and ST
    // shortened from its fastest of the three in proportion to the R-R, its QT with the root of
    // the R-R), and at 0.85 and 0.5 times the lowest (its slowest intervals kept), clean and under
    // 30 uV of noise, the faster ones opening at two phases of the cycle: every beat is found and
    // rejected, and the status says it is for their R-R, with the generator's R-R and the limit.
    // (Every other beat had been kept: a human at 220 bpm read 110, a rat at 660 read 330, a
    // guinea pig at 440 read 220, all accepted without a word; the slow ones said nothing of why.
    // From 1.5 times the highest rate two beats lay within the preset's refractory period, two
    // thirds of that rate's spacing, and beats were dropped along the run: a small dog at 640 bpm
    // read 160 (up to 322 under noise), a human at 320 to 400 bpm 80 to 200, a guinea pig at 640
    // to 800 160 to 400, a rat at 960 to 1200 300 to 600, all accepted without a word; a mouse at
    // 1400 to 1800 bpm, its beats 43 ms apart or less, had them joined into one complex as the
    // excursions of a notched QRS, and read 237 to 554. At half the lowest rate every other
    // stretch the thresholds were read over held no QRS, and they were the noise's: a mouse's, a
    // rat's or a small dog's noise was taken for beats, read as noise alone, as a heart beating
    // faster than the preset allows, or (a rat's at 50 bpm) as groups at 178 to 243 bpm.)
    // Just above the highest rate an R-R within a spike's width of the limit is still taken for
    // it (a mouse at 1050 bpm is read at its rate).
    // The "Human" and "Guinea Pig" presets' lowest rate, 10 bpm, is left out: at an R-R of 7 s no
    // beat is found.
    struct Case
    {
        const speciestable::Species* species;
        double of_limit; // > 1: of the highest rate; < 1: of the lowest
        double phase;    // of the cycle at which the recording opens
    };
    std::vector<Case> cases;
    for (const double f : {1.1, 1.3, 1.6, 2.0})
        for (const double phase : {0.3, 0.75}) {
            if (f < 1.5 && phase != 0.3)
                continue;
            cases.push_back({&speciestable::kHuman, f, phase});
            for (const speciestable::Species& s : speciestable::kSpecies)
                cases.push_back({&s, f, phase});
        }
    for (const double f : {0.85, 0.5})
        for (const speciestable::Species& s : speciestable::kSpecies)
            if (s.preset != 5)
                cases.push_back({&s, f, 0.3});
    for (const Case& c : cases)
        for (const double noise_mv : {0.0, 0.03}) {
            ECGSettings settings;
            ASSERT_TRUE(ApplyECGPreset(c.species->preset, settings));
            settings.m_average = 5;
            const bool fast = c.of_limit > 1.0;
            const double bpm = c.of_limit * (fast ? settings.m_max_rate : settings.m_min_rate);
            speciestable::Rate rate = c.species->rates[fast ? 2 : 0];
            if (fast) {
                const double shorter = rate.bpm / bpm;
                rate = {bpm, rate.pr * shorter, rate.st * shorter, rate.qt * std::sqrt(shorter)};
            }
            rate.bpm = bpm;
            const ecgsynth::BeatShape beat = speciestable::ShapeOf(*c.species, rate);
            const double rr = 60000.0 / bpm;
            const int count = fast ? 34 : 16;
            const speciestable::RegularRhythm rhythm = speciestable::Regular(beat, rr, count, c.phase);
            const auto& schedule = rhythm.schedule;
            ecgsynth::Noise noise;
            noise.white = noise_mv;
            noise.seed = 5u;
            const double samples_per_s = c.species->samples_per_s[1];
            const ecgsynth::Recording rec = ecgsynth::Generate(samples_per_s, rhythm.end, schedule, noise);
            ecgtable::Analysis a;
            ecgtable::Analyse(rec, settings, a);
            const std::string name = std::string(c.species->name) + " at " + std::to_string(bpm) + " bpm, noise " +
                                     std::to_string(noise_mv) + " mV, opening at phase " + std::to_string(c.phase);
            // The first beat opens before the recording; the next R, where it lies within half
            // the highest rate's spacing of the opening, and the last, which closes the beat
            // before it, are no beats of their own.
            EXPECT_GE(a.classifier.BeatCount(), count - 3) << name;
            EXPECT_LE(a.classifier.BeatCount(), count) << name;
            EXPECT_TRUE(a.result.m_rows.empty()) << name;
            const std::string text = a.classifier.NoGroupText(a.params).utf8_string();
            const std::string limit = fast ? "is shorter than the Maximum rate of " + std::to_string(settings.m_max_rate)
                                           : "is longer than the Minimum rate of " + std::to_string(settings.m_min_rate);
            EXPECT_NE(text.find(limit + " bpm allows"), std::string::npos) << name << ": " << text;
            // The R-Rs said are the generator's, each of its two R waves placed within a spike's
            // width (which the noise moves it over).
            double shortest = 0.0, longest = 0.0;
            const size_t open = text.find("beats (");
            ASSERT_NE(open, std::string::npos) << name << ": " << text;
            ASSERT_EQ(std::sscanf(text.c_str() + open, "beats (%lf to %lf ms)", &shortest, &longest), 2) << text;
            const double within =
                2000.0 * static_cast<double>(CAutoMarkCalculation::ECGSpikeWidth(samples_per_s)) / samples_per_s;
            EXPECT_NEAR(shortest, rr, within) << name << ": " << text;
            EXPECT_NEAR(longest, rr, within) << name << ": " << text;
        }
}

TEST(ECGSpeciesTable, ALongQtAtASlowHumanRateOutlastsThePresetsMaximumRtAndSaysSo)
{
    // A human heart at 40 and 45 bpm with a QT of 560 and 600 ms (its T wave ends 520 and 560 ms
    // after R; a QTc of 440 ms at 40 bpm is already a QT of 540): under the "Human" preset's
    // Maximum RT of 400 ms every group is formed, its T end empty, and the status names that
    // setting and what reads it; with the Maximum RT at 600 ms every group's QT is the
    // generator's within the T end's 20 ms.
    for (const double bpm : {40.0, 45.0})
        for (const double qt : {560.0, 600.0}) {
            const ecgsynth::BeatShape beat = speciestable::ShapeOf(speciestable::kHuman, {bpm, 190.0, 90.0, qt});
            const double rr = 60000.0 / bpm;
            const speciestable::RegularRhythm rhythm = speciestable::Regular(beat, rr, 30, 0.3);
            const auto& schedule = rhythm.schedule;
            ecgsynth::Noise noise;
            noise.white = 0.01;
            const ecgsynth::Recording rec = ecgsynth::Generate(500.0, rhythm.end, schedule, noise);
            const std::string name = std::to_string(bpm) + " bpm, QT " + std::to_string(qt) + " ms";
            ECGSettings settings;
            ASSERT_TRUE(ApplyECGPreset(speciestable::kHuman.preset, settings));
            settings.m_average = 5;
            ecgtable::Analysis a;
            ecgtable::Analyse(rec, settings, a);
            ASSERT_GE(a.result.m_rows.size(), 5u) << name << ": " << a.status.utf8_string();
            for (const std::vector<double>& row : a.result.m_rows)
                EXPECT_TRUE(std::isnan(row[7])) << name << ": QT " << row[7];
            EXPECT_EQ(a.status.utf8_string(),
                      "Done: " + std::to_string(a.result.m_rows.size()) + " of " +
                          std::to_string(a.result.m_rows.size()) +
                          " groups have no T end: the Maximum RT (400 ms) is shorter than the T wave (a longer "
                          "Maximum RT reads its end)")
                << name;
            settings.m_max_rt = 600;
            ecgtable::Analyse(rec, settings, a);
            ASSERT_GE(a.result.m_rows.size(), 5u) << name << ": " << a.status.utf8_string();
            for (const std::vector<double>& row : a.result.m_rows)
                EXPECT_NEAR(row[7], qt, 20.0) << name << ", Maximum RT 600 ms: " << a.status.utf8_string();
        }
}

TEST(ECGSpeciesTable, EachPresetReadsItsHeartAtEveryQrsWidthSetting)
{
    // Each species' preset loaded, then the typical QRS width moved to the dialog's least (1 ms),
    // its opening value (35 ms) and its most (1000 ms): the beats are its species' still, and
    // each group's QRS and QT are the generator's within the species' tolerances, as at the
    // preset's own width. (At 1 ms a clean human lead read as noise alone, no group; at 1000 ms
    // the QRS was sought through the T wave and no group kept its QT; a mouse at 35 ms read a QT
    // of 70 ms for 35.) A rat's rate limits are a rabbit's too: at a rabbit's 35 ms the record
    // holds a rabbit, whose limits empty a rat's QRS with the reason; that width is left out.
    std::vector<std::pair<const speciestable::Species*, int>> hearts = {{&speciestable::kHuman, 0},
                                                                         {&speciestable::kHuman, 1}};
    for (const speciestable::Species& s : speciestable::kSpecies)
        for (int rate = 0; rate < 3; rate += 2)
            hearts.emplace_back(&s, rate);
    for (const auto& [species, rate_index] : hearts)
        for (const int width : {0, 1, 35, 1000}) {
            if (width == 35 && species->preset == 2)
                continue;
            const speciestable::Rate& rate = species->rates[rate_index];
            const ecgsynth::BeatShape beat = speciestable::ShapeOf(*species, rate);
            const double rr = 60000.0 / rate.bpm;
            const speciestable::RegularRhythm rhythm = speciestable::Regular(beat, rr, 34, 0.3);
            const auto& schedule = rhythm.schedule;
            ecgsynth::Noise noise;
            noise.white = 0.005;
            const double samples_per_s = species->samples_per_s[1];
            const ecgsynth::Recording rec = ecgsynth::Generate(samples_per_s, rhythm.end, schedule, noise);
            ECGSettings settings;
            ASSERT_TRUE(ApplyECGPreset(species->preset, settings));
            settings.m_average = 5;
            if (width > 0)
                settings.m_qrs_width = width;
            ecgtable::Analysis a;
            ecgtable::Analyse(rec, settings, a);
            const std::string name = std::string(species->name) + " at " +
                                     std::to_string(static_cast<int>(rate.bpm)) + " bpm, QRS width " +
                                     (width > 0 ? std::to_string(width) + " ms" : std::string("of the preset"));
            const speciestable::Tolerances tol = speciestable::TolerancesOf(beat, rate.qt, samples_per_s);
            ASSERT_GE(a.result.m_rows.size(), 5u) << name << ": " << a.status.utf8_string();
            for (size_t g = 0; g < a.result.m_rows.size(); ++g) {
                const std::vector<double>& v = a.result.m_rows[g];
                EXPECT_NEAR(v[6], beat.End() - beat.Onset(), tol.qrs) << name << ", group " << g;
                EXPECT_NEAR(v[7], rate.qt, tol.qt) << name << ", group " << g << ": " << a.status.utf8_string();
            }
        }
}
