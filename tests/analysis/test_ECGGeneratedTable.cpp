// The ECG analysis over a table of generated recordings whose wave points are known by
// construction (ECGSynth.h): the shapes a clinic sees, at a slow, a normal and a fast human rate,
// from a clean trace to the noise of an electrode in motion, each recording opening at another
// phase of the cycle. Every beat is found once; each group's QRS onset, QRS end, T end and P
// onset are where the generator put them (within the delineators' tolerances of 8, 12, 20 and
// 10 ms), or empty with the status line saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "analysis/ECGSynth.h"
#include "analysis/ECGTable.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"

namespace {

using ecgsynth::BeatShape;
using ecgsynth::Corner;

enum class Shape
{
    SmallQAndS,
    LargeQAndS,
    ROnly,
    RS,
    QS,
    BiphasicUpDown,
    BiphasicDownUp,
    InvertedT,
    Fibrillation,
    WideNotched,
    Wander,
    Premature,
    Pacing,
    LongPR,
    LowVoltage,
    RSRPrime,
    DeltaWave,
    STElevation,
    STDepression,
    UWave,
    NotchedP,
    BiphasicP,
    TallT,
    NarrowSpikes,
    PrematureEarlyAndLate,
};

const char* NameOf(Shape s)
{
    switch (s) {
    case Shape::SmallQAndS: return "small q and s";
    case Shape::LargeQAndS: return "large q and s";
    case Shape::ROnly: return "R only";
    case Shape::RS: return "rS lead";
    case Shape::QS: return "QS lead";
    case Shape::BiphasicUpDown: return "biphasic T, up then down";
    case Shape::BiphasicDownUp: return "biphasic T, down then up";
    case Shape::InvertedT: return "inverted T";
    case Shape::Fibrillation: return "atrial fibrillation";
    case Shape::WideNotched: return "wide notched QRS";
    case Shape::Wander: return "baseline wander";
    case Shape::Premature: return "premature beats of another shape";
    case Shape::Pacing: return "pacing spikes";
    case Shape::LongPR: return "long PR";
    case Shape::LowVoltage: return "low voltage";
    case Shape::RSRPrime: return "rSR' QRS";
    case Shape::DeltaWave: return "delta wave";
    case Shape::STElevation: return "ST elevation";
    case Shape::STDepression: return "ST depression";
    case Shape::UWave: return "U wave";
    case Shape::NotchedP: return "notched P";
    case Shape::BiphasicP: return "biphasic P";
    case Shape::TallT: return "T taller than R";
    case Shape::NarrowSpikes: return "narrow tall pacing spikes";
    case Shape::PrematureEarlyAndLate: return "premature beats early and late";
    }
    return "";
}

// A human heart at 50, 75 and 150 bpm: R-R, the PR (P onset to QRS onset), the ST segment and
// the T end after R, as a sinus rhythm has them (the QT near 0.4 s times the root of R-R).
struct Rate
{
    double rr;
    double pr;
    double st;
    double t_end;
};
const Rate kRates[] = {{1200.0, 180.0, 70.0, 370.0}, {800.0, 160.0, 60.0, 330.0}, {400.0, 130.0, 30.0, 215.0}};

// From a clean trace to an electrode in motion (mV).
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

// The ST-T stretch from the QRS end `end` (at the ST level 0): an upright T wave of 0.3 (or
// `t_amp`) peaking at 60 % of its span; biphasic waves have two lobes of 0.2 meeting at 55 %.
std::vector<Corner> STT(double end, const Rate& r, Shape shape, double t_amp = 0.3, double st_level = 0.0)
{
    const double on = end + r.st;
    if (st_level != 0.0)
        return {{end, st_level}, {on, st_level}, {on + 0.6 * (r.t_end - on), t_amp + st_level}, {r.t_end, 0.0}};
    const double span = r.t_end - on;
    switch (shape) {
    case Shape::BiphasicUpDown:
    case Shape::BiphasicDownUp: {
        const double k = shape == Shape::BiphasicUpDown ? 1.0 : -1.0;
        const double mid = on + 0.55 * span;
        return {{end, 0.0}, {on, 0.0}, {on + 0.3 * span, 0.2 * k}, {mid, 0.0}, {mid + 0.45 * (r.t_end - mid) + 10.0, -0.2 * k},
                {r.t_end, 0.0}};
    }
    case Shape::InvertedT:
        return {{end, 0.0}, {on, 0.0}, {on + 0.6 * span, -t_amp}, {r.t_end, 0.0}};
    default:
        return {{end, 0.0}, {on, 0.0}, {on + 0.6 * span, t_amp}, {r.t_end, 0.0}};
    }
}

BeatShape ShapeOf(Shape shape, const Rate& r)
{
    BeatShape b;
    switch (shape) {
    case Shape::LargeQAndS:
        b.qrs = {{-38.0, 0.0}, {-24.0, -0.3}, {0.0, 1.0}, {20.0, -0.45}, {42.0, 0.0}};
        break;
    case Shape::ROnly:
        b.qrs = {{-40.0, 0.0}, {0.0, 1.0}, {40.0, 0.0}};
        break;
    case Shape::RS:
        // The deepest point, S, is the fiducial point.
        b.qrs = {{-36.0, 0.0}, {-20.0, 0.25}, {0.0, -1.0}, {38.0, 0.0}};
        break;
    case Shape::QS:
        b.qrs = {{-50.0, 0.0}, {0.0, -1.0}, {60.0, 0.0}};
        break;
    case Shape::WideNotched:
        // 140 ms: a first peak, a notch and the higher second peak (the fiducial point), with
        // the T wave opposite to it.
        b.qrs = {{-90.0, 0.0}, {-45.0, 0.85}, {-22.0, 0.5}, {0.0, 1.0}, {50.0, 0.0}};
        // The QT is 50 ms longer than a narrow QRS's, so the T wave ends where it does after R;
        // at 150 bpm the PR is shorter, lest the next P wave run into this T wave.
        b.st_t = STT(50.0, {r.rr, r.pr, r.st, r.t_end - (r.rr < 500.0 ? 10.0 : 0.0)}, Shape::InvertedT, 0.35);
        b.p_onset = -90.0 - std::min(r.pr, 0.225 * r.rr);
        return b;
    case Shape::RSRPrime:
        // Right bundle branch block: an r wave, an S wave below the level and the taller R'
        // (the fiducial point), 100 ms in all.
        b.qrs = {{-60.0, 0.0}, {-44.0, 0.45}, {-26.0, -0.3}, {0.0, 0.9}, {40.0, 0.0}};
        break;
    case Shape::DeltaWave:
        // Pre-excitation: the ventricle starts early through the accessory path, so the QRS
        // begins 80 ms before R with a slow slur that steepens (0.25 mV over its 45 ms, its slope
        // growing to 1.5 times its mean) and runs at that slope into the fast upstroke of the
        // ventricle the normal path reaches: no flat step between them. The PR, to the slur's
        // start, is a short 100 ms (90 at 150 bpm, lest the P wave run into the T wave before it).
        b.qrs = {{-80.0, 0.0}, {-35.0, 0.25, 1.5 * 0.25 / 45.0}, {0.0, 1.0}, {18.0, -0.12}, {36.0, 0.0}};
        b.st_t = STT(b.End(), r, shape);
        b.p_onset = b.Onset() - std::min(100.0, r.pr - 40.0);
        return b;
    case Shape::STElevation:
    case Shape::STDepression: {
        // The ST segment 0.15 mV off the PR level from the J point (the QRS end) to the T wave,
        // which ends on the PR level; a depression follows a deeper s wave.
        const double st = shape == Shape::STElevation ? 0.15 : -0.15;
        b.qrs = {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0}, {18.0, st > 0.0 ? -0.12 : -0.3}, {36.0, st}};
        b.st_t = STT(b.End(), r, shape, 0.3, st);
        b.p_onset = b.Onset() - r.pr;
        return b;
    }
    case Shape::TallT:
        // Hyperacute T waves of 1.2 mV over an R wave of 1 mV.
        b.qrs = {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0}, {18.0, -0.12}, {36.0, 0.0}};
        b.st_t = STT(b.End(), r, shape, 1.2);
        b.p_onset = b.Onset() - r.pr;
        return b;
    case Shape::Premature:
    case Shape::PrematureEarlyAndLate:
    case Shape::UWave:
    case Shape::NotchedP:
    case Shape::BiphasicP:
    case Shape::NarrowSpikes:
    case Shape::SmallQAndS:
    case Shape::BiphasicUpDown:
    case Shape::BiphasicDownUp:
    case Shape::InvertedT:
    case Shape::Fibrillation:
    case Shape::Wander:
    case Shape::Pacing:
    case Shape::LongPR:
    case Shape::LowVoltage:
        b.qrs = {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0}, {18.0, -0.12}, {36.0, 0.0}};
        break;
    }
    b.st_t = STT(b.End(), r, shape);
    if (shape != Shape::Fibrillation)
        b.p_onset = b.Onset() - (shape == Shape::LongPR ? 280.0 : r.pr);
    if (shape == Shape::NotchedP) {
        // Two humps of 0.1 and 0.12 mV, 40 ms apart, over 100 ms.
        b.p_width = 60.0;
        b.p_amp = 0.1;
        b.p2_delay = 40.0;
        b.p2_width = 60.0;
        b.p2_amp = 0.12;
    }
    if (shape == Shape::BiphasicP) {
        // Up, then down below the level: 0.1 mV over 50 ms, then -0.08 mV over 50 ms.
        b.p_width = 50.0;
        b.p_amp = 0.1;
        b.p2_delay = 45.0;
        b.p2_width = 50.0;
        b.p2_amp = -0.08;
    }
    if (shape == Shape::UWave && r.rr > 500.0) {
        // A U wave of 0.08 mV over 120 ms from 30 ms after the T end; at 150 bpm the next P
        // wave follows the T wave so closely that none is drawn.
        b.u_onset = r.t_end + 30.0;
        b.u_width = 120.0;
        b.u_amp = 0.08;
    }
    if (shape == Shape::LowVoltage)
        return b.Scaled(0.3);
    return b;
}

// A second premature shape: a beat from another ventricular focus, wide and upright with a
// q wave, its T wave upright.
BeatShape OtherEctopic(const Rate& r)
{
    BeatShape b;
    b.qrs = {{-55.0, 0.0}, {-30.0, -0.4}, {0.0, 1.5}, {60.0, 0.0}};
    b.st_t = {{60.0, 0.0}, {85.0, 0.0}, {160.0, 0.4}, {std::min(r.t_end + 60.0, 0.75 * r.rr), 0.0}};
    return b;
}

// A premature beat of ventricular shape: wide, no P wave, its T wave opposite.
BeatShape Ectopic(const Rate& r)
{
    BeatShape b;
    b.qrs = {{-60.0, 0.0}, {-30.0, 0.6}, {0.0, 1.4}, {70.0, 0.0}};
    b.st_t = {{70.0, 0.0}, {90.0, 0.0}, {170.0, -0.45}, {std::min(r.t_end + 60.0, 0.8 * r.rr), 0.0}};
    return b;
}

struct Row
{
    Shape shape;
    int rate;
    int level;
    double phase; // of the cycle at which the recording opens
    double samples_per_s = 500.0;
    unsigned draw = 0; // another draw of the same noise (and fibrillatory waves)
};

// The R times (ms) of a row's recording, each with its shape: 34 beats from about one R-R before
// the recording opens. Fibrillation beats irregularly (R-R within +-25 %); every sixth beat is
// premature (at 62 % of R-R, then a full compensatory pause) where asked for, or at 55 % with its
// pause and, three beats on, one of another shape late (at 80 %) without one.
std::vector<std::pair<double, const BeatShape*>> Schedule(const Row& row, const BeatShape& normal,
                                                          const BeatShape& ectopic, double& length,
                                                          const BeatShape* other = nullptr)
{
    const double rr = kRates[row.rate].rr;
    std::vector<std::pair<double, const BeatShape*>> beats;
    std::mt19937 rng(17u + static_cast<unsigned>(row.level) * 3u + static_cast<unsigned>(row.rate));
    double t = -row.phase * rr;
    for (int k = 0; k < 34; ++k) {
        if (row.shape == Shape::Premature && k % 6 == 5) {
            beats.emplace_back(t - 0.38 * rr, &ectopic);
            t += rr;
            continue;
        }
        if (row.shape == Shape::PrematureEarlyAndLate && other && k % 6 == 2) {
            // Late, from another focus, and the sinus node reset by it: no compensatory pause.
            beats.emplace_back(t - 0.2 * rr, other);
            t += 0.8 * rr;
            continue;
        }
        if (row.shape == Shape::PrematureEarlyAndLate && k % 6 == 5) {
            beats.emplace_back(t - 0.45 * rr, &ectopic);
            t += rr;
            continue;
        }
        beats.emplace_back(t, &normal);
        const double u = (static_cast<double>(rng()) + 0.5) / 4294967296.0;
        t += row.shape == Shape::Fibrillation ? rr * (0.75 + 0.5 * u) : rr;
    }
    length = t;
    return beats;
}

using ecgtable::Analyse;
using ecgtable::Analysis;

// A real lead at `rate` samples/s, analysed as a generated recording is.
void AnalyseLead(const std::vector<float>& lead, double rate, const ECGSettings& settings, Analysis& out)
{
    ecgsynth::Recording rec;
    rec.rate = rate;
    rec.ecg.assign(lead.begin(), lead.end());
    Analyse(rec, settings, out);
}

// Every table row: each shape at each rate and noise level, the phase the recording opens at
// turning with the row.
std::vector<Row> TableRows()
{
    std::vector<Row> rows;
    int k = 0;
    for (int s = 0; s <= static_cast<int>(Shape::PrematureEarlyAndLate); ++s)
        for (int rate = 0; rate < 3; ++rate)
            for (int level = 0; level < 4; ++level, ++k)
                rows.push_back({static_cast<Shape>(s), rate, level, 0.1 + 0.23 * (k % 4)});
    return rows;
}

std::string RowName(const Row& row)
{
    static const char* rates[] = {"50 bpm", "75 bpm", "150 bpm"};
    std::string name = std::string(NameOf(row.shape)) + ", " + rates[row.rate] + ", " + kLevels[row.level].name +
                       ", opening at " + std::to_string(static_cast<int>(std::lround(row.phase * 100.0))) +
                       " % of a cycle";
    if (row.samples_per_s != 500.0)
        name += ", " + std::to_string(static_cast<int>(row.samples_per_s)) + " samples/s";
    if (row.draw != 0)
        name += ", draw " + std::to_string(row.draw);
    return name;
}

// One row's recording, generated, and what the analysis made of it with the "Human" values.
struct RowRun
{
    BeatShape normal;
    BeatShape ectopic;
    BeatShape other_ectopic;
    ecgsynth::Recording rec; // its beats point at `normal` and the ectopic shapes
    ecgsynth::Noise noise;   // what was added to it
    ECGSettings settings;
    Analysis a;
};

bool RunRow(const Row& row, RowRun& out)
{
    const Rate& rate = kRates[row.rate];
    out.normal = ShapeOf(row.shape, rate);
    out.ectopic = Ectopic(rate);
    out.other_ectopic = OtherEctopic(rate);
    double length = 0.0;
    const auto schedule = Schedule(row, out.normal, out.ectopic, length, &out.other_ectopic);
    ecgsynth::Noise noise = kLevels[row.level].noise;
    noise.seed = 3u + static_cast<unsigned>(row.level) + 101u * row.draw;
    if (row.shape == Shape::Wander)
        noise.wander = 0.4; // two waves: swings of up to 1.6 mV under a 1-mV QRS
    if (row.shape == Shape::Fibrillation)
        noise.fibrillation = 0.03;
    if (row.shape == Shape::Pacing)
        noise.spike = 0.8;
    if (row.shape == Shape::NarrowSpikes) {
        noise.spike = 2.0;
        noise.spike_ms = 0.5;
    }
    out.rec = ecgsynth::Generate(row.samples_per_s, length, schedule, noise);
    out.noise = noise;
    if (!ApplyECGPreset(0, out.settings)) // "Human"
        return false;
    // Identical beats five a group; premature beats of another shape (an R wave of 1.4 or 1.5 mV
    // where the normal beats' is 1 mV) are left out with the artifact limits, as a physiologist
    // measuring the normal beats would.
    out.settings.m_average = 5;
    if (row.shape == Shape::Premature || row.shape == Shape::PrematureEarlyAndLate)
        out.settings.m_max_r_amplitude = 1.2;
    Analyse(out.rec, out.settings, out.a);
    return true;
}

} // namespace

using ecgtable::RowFaults;

// The rows whose analysis still goes wrong in some check (mostly under mains hum and an electrode
// in motion; the clean and 10 uV ones on a fibrillating atrium, a wandering baseline and a QS
// lead), each with the checks it fails by kind and group: those run and print what they get wrong,
// and the test fails as soon as one of them comes right, to be taken off the list, as it does on
// any other fault, in a listed row or not.
const ecgtable::StillWrong& RowsStillWrong()
{
    static const ecgtable::StillWrong rows = {
        // Amplitudes read off their waves by more than what the group's average keeps of the
        // noise (CheckAmplitudes). Low-voltage waves under hum: in one group a q wave of 24 uV
        // read 43 uV deep on the noise of its few samples, and the R wave of 0.3 mV, read on the
        // beats aligned on their whole QRS, 0.319 (each within what the noise allows it): a QR
        // amplitude of 0.362 for 0.324, 2 uV beyond what it allows.
        {"low voltage, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle", {"QR amp 3"}},
        // Measured: the QRS of a delta wave begins where its slur begins (-80 ms: 0.25 mV over 45 ms, its
        // slope growing from none to 8.3 uV/ms, its first 10 ms rising by 17 uV). The slopes stop the walk
        // back from R about 15 ms into the slur (5 % of the fall into S, 4.9 uV/ms), and the onset moves on
        // back along the slur to the PR level where it stands off that level by more than the QRS's least
        // wave (34 uV): clean at -76 to -78. Under noise the slopes stop at -62 to -70, where the slur
        // stands 25 to 33 uV off the level, and the onset stays; where it moves, the noise's reach on the
        // beat's mean (8 to 15 uV) is crossed at -70 to -74, the slur's first 6 to 10 ms lost in it. Clean
        // at 150 bpm and 250 samples/s the slopes stop at -68, 24 uV up the slur. Under 10 uV of noise the
        // slopes stop where the slur's slope falls below the slopes' noise floor (7.5 uV a sample, 3.8
        // uV/ms: -66 to -68), 26 to 32 uV off the level, under the least wave (33.6 uV) but within the
        // noise's reach of it: there the onset moves to where a parabola through the slur's heights at
        // the onset and where it meets the noise meets the level, within 8 ms of -80 in most groups; the
        // groups still late (-58 to -70) were not traced further. Under hum (50 bpm) the level's noise
        // band is 14 to 30 uV, so a slur must stand 28 to 60 uV off the level to move the onset; where the
        // slopes stop, at -64 to -70, it stands 4 to 38 uV off, and only the group whose slopes stop at -48
        // (110 uV up) moves (to -64).
        {"delta wave, 50 bpm, 10 uV noise, opening at 33 % of a cycle", {"QRS onset 2"}},
        {"delta wave, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle",
         {"QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2",
          "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 75 bpm, 10 uV noise, opening at 33 % of a cycle",
         {"QRS onset 0", "QRS onset 1", "QRS onset 3", "QRS onset 5"}},
        {"delta wave, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle",
         {"QRS 3", "QRS onset 0", "QRS onset 2", "QRS onset 3", "QT 3"}},
        {"delta wave, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle",
         {"P amp 1", "P amp 2", "P amp 5", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 5", "QRS onset 0", "QRS onset 1",
          "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 1", "QT 2", "QT 3", "QT 5", "T amp 1"}},
        {"delta wave, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle",
         {"QRS 0", "QRS 1", "QRS 2", "QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"ST depression, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle", {"T end 3"}},
        // Measured, not traced further: at 150 bpm the notched P wave's first lobe begins 30 ms after the
        // previous beat's T end. The level is the flattest stretch nearest the median of the 160 ms before
        // the QRS (from half an R-R before R), which the P wave's 100 ms fill most of, and in some groups
        // it lay on the notch between the lobes (60 to 75 uV up); the P wave is then read against the
        // level at rest, and its onset comes right. Under motion one group's P wave is still missed.
        {"notched P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle",
         {"P wave missed 0"}},
        // Measured, not traced further: at 150 bpm under hum or motion, every group's QRS begins at -26 ms
        // for -40, at its q wave's nadir (the q wave of 0.08 mV from -40 to -26 ms), where the biphasic P
        // wave's second lobe (-0.08 mV) returns to the level at -75 ms and leaves a PR segment of 35 ms;
        // the same q wave after a P wave of one lobe begins at -40 (-36 to -40), the QRS's noise floors
        // (least wave 34 uV, swing 44 uV) alike after either P wave: the walk over the PR segment, not the
        // noise it is judged against, parts them. Traced: the q wave's slopes lie within the noise, so its
        // onset is read by the tangent against the PR segment's level, and the rule for a level read on the
        // crest of a wave before (the P wave's fall into a wide QRS) takes it: the beat before the PR
        // segment, the second lobe, lies on the q wave's side (70 to 94 uV down on the beat's mean) as far
        // as the q wave's nadir (50 to 72 uV on it), and the QRS is begun at that nadir. Exempting a q wave
        // as fast as tangent_to's (half its depth to its nadir within a quarter of the longest wave) mended
        // these rows and broke that rule's own cases (a noise dip at the foot of the P wave's fall before a
        // wide notched QRS at 360 samples/s is as fast).
        {"biphasic P, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle",
         {"Q amp 5", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3",
          "QRS onset 4", "QRS onset 5"}},
        {"biphasic P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle",
         {"QRS 3", "QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
};
    return rows;
}

// The clean and 10 uV rows that still leave a T end or a P onset empty (ExpectEveryRowRight),
// a ratchet as RowsStillWrong.
const ecgtable::StillWrong& RowsStillEmpty()
{
    static const ecgtable::StillWrong rows = {
        // Measured, not traced further: at 150 bpm the P wave (PR 90 ms) ends where the delta wave's slur
        // begins, with no PR segment between; under 10 uV of noise one group's P onset is taken to be hidden.
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle", {"P onset empty 2"}},
    };
    return rows;
}

namespace {

// Every row of `table` against its generator's truth: the rows in `still_wrong` print what they
// get wrong and must get something wrong; any other row must get everything right. On a clean
// trace and under 10 uV of noise a reader places the T end and the P onset the generator put
// there: an empty one is a fault of its own, kept apart so that a rule emptying cells the noise
// does not hide shows at once; the rows in `still_empty` print theirs ("still empty:") and must
// have one.
void ExpectEveryRowRight(const std::vector<Row>& table, const ecgtable::StillWrong& still_wrong,
                         const ecgtable::StillWrong& still_empty)
{
    int checked_groups = 0;
    int listed_faults = 0;
    int listed_empty = 0;
    for (const Row& row : table) {
        const std::string name = RowName(row);
        RowRun run;
        ASSERT_TRUE(RunRow(row, run)) << name;
        const ecgsynth::Recording& rec = run.rec;
        const ECGSettings& settings = run.settings;
        const Analysis& a = run.a;
        const double ms = 1000.0 / rec.rate;
        RowFaults faults;
        RowFaults empty;
        const bool quiet = row.level <= 1;

        // Every beat the search can reach found once, and no other.
        const std::vector<int> truth_of =
            ecgtable::MatchBeats(rec, a, settings.m_max_rate, std::lround(0.02 * rec.rate), name, faults);

        // Each group's wave points against the shape of its beats. A T end or P onset the noise
        // hides is empty where the status says so.
        const std::vector<std::vector<double>>& rows = a.result.m_rows;
        if (rows.size() < 3u)
            faults.Add(name, ": ", rows.size(), " groups");
        const std::string status = a.status.utf8_string();
        const bool p_onset_hidden = status.find("the noise hides where the P wave begins") != std::string::npos;
        int p_empty = 0;
        int t_empty = 0;
        int p_hidden = 0;
        for (size_t g = 0; g < rows.size(); ++g) {
            const std::vector<double>& v = rows[g];
            const auto [from, to] = a.classifier.GroupRange(static_cast<int>(g));
            const BeatShape* shape = nullptr;
            bool mixed = false;
            int averaged = 0;
            // Where each beat's own next beat begins, in ms from its R (the R-R the generator drew
            // to the next beat, less the longest P-R): the beat is averaged up to there.
            std::vector<double> reach;
            for (int k = from; k < to; ++k) {
                const int b = truth_of[static_cast<size_t>(k)];
                if (b < 0 || !a.classifier.IsAccepted(k))
                    continue;
                ++averaged;
                const size_t next = static_cast<size_t>(b) + 1;
                const long own_r = rec.beats[static_cast<size_t>(b)].r;
                reach.push_back(next < rec.beats.size()
                                    ? static_cast<double>(rec.beats[next].r - own_r) * ms - settings.m_max_pr
                                    : std::numeric_limits<double>::infinity());
                mixed = mixed || (shape && shape != rec.beats[static_cast<size_t>(b)].shape);
                shape = rec.beats[static_cast<size_t>(b)].shape;
            }
            if (!shape || mixed)
                continue;
            ++checked_groups;
            const std::string at = name + ", group " + std::to_string(g);
            const double r = v[31];
            faults.Near((v[29] - r) * ms, shape->Onset(), 8.0, "QRS onset, " + at);
            faults.Near((v[33] - r) * ms, shape->End(), 12.0, "QRS end, " + at);
            faults.Near(v[6], shape->End() - shape->Onset(), 16.0, "QRS, " + at);
            // The T end lies within the preset's longest R-T (400 ms) on every shape.
            if (std::isfinite(v[36])) {
                faults.Near((v[36] - r) * ms, shape->TEnd(), 20.0, "T end, " + at);
                faults.Near(v[7], shape->TEnd() - shape->Onset(), 24.0, "QT, " + at);
            } else {
                ++t_empty;
                faults.True(std::isnan(v[7]), "QT without a T end, " + at);
                empty.True(!quiet, "T end empty, " + at + ": " + status);
            }
            // A P wave within the longest P-R (240 ms) is found; none is invented.
            const bool p_shown = std::isfinite(shape->p_onset) && shape->p_onset - shape->Onset() >= -240.0;
            empty.True(!quiet || !p_shown || std::isfinite(v[26]), "P onset empty, " + at + ": " + status);
            if (std::isfinite(v[26])) {
                if (!p_shown)
                    faults.Add("a P wave invented at ", (v[26] - r) * ms, " ms, ", at);
                else
                    faults.Near((v[26] - r) * ms, shape->p_onset, 10.0, "P onset, " + at);
            } else if (p_onset_hidden && std::isfinite(v[27])) {
                // The P wave stands out, where it begins the noise hides: no PR, no P duration.
                ++p_hidden;
                if (!p_shown)
                    faults.Add("a P wave invented at ", (v[27] - r) * ms, " ms, ", at);
                faults.True(std::isnan(v[5]) && std::isnan(v[12]), "PR without a P onset, " + at);
            } else {
                ++p_empty;
                // A P wave no higher than twice what the group's average keeps of the white noise
                // and the electrode's swings (both below the P wave's 10 Hz) is hidden in them:
                // it may be empty where the status puts it down to the baseline's noise.
                const ecgsynth::Noise& noise = kLevels[row.level].noise;
                const double kept = std::hypot(noise.white, noise.motion) / std::sqrt(std::max(averaged, 1));
                const bool hidden = shape->p_amp < 2.0 * kept && status.find("the baseline's noise") != std::string::npos;
                faults.True(!p_shown || hidden, "P wave missed, " + at);
                faults.True(std::isnan(v[5]) && std::isnan(v[12]) && std::isnan(v[14]), "PR, P without a P, " + at);
            }
            // The amplitudes shown, of the P wave where one is to be found.
            const bool regular = row.shape != Shape::Fibrillation && row.shape != Shape::Premature &&
                                 row.shape != Shape::PrematureEarlyAndLate;
            ecgtable::WavePeaks peaks =
                ecgtable::PeaksOf(*shape, rec.rate, regular ? kRates[row.rate].rr : ecgsynth::kNone);
            if (!p_shown)
                peaks.p = {};
            ecgtable::CheckAmplitudes(v, peaks, run.noise, averaged, shape->Onset(),
                                      row.shape == Shape::Fibrillation ? 1.25 * kRates[row.rate].rr : kRates[row.rate].rr,
                                      at, faults, reach);
        }
        // Whatever is empty, the status says why.
        if (t_empty > 0)
            faults.True(status.find("no T") != std::string::npos, name + ": " + status);
        if (p_empty > 0)
            faults.True(status.find("no P wave") != std::string::npos, name + ": " + status);
        if (t_empty == 0 && p_empty == 0 && p_hidden == 0)
            faults.True(status == "Done: Calculating Groups", name + ": " + status);

        // A listed row prints what it still gets wrong (and must get something wrong); any other
        // row fails on each fault, and prints its name for the list.
        ecgtable::Ratchet(name, faults, still_wrong, listed_faults, " is right now: take it off the rows still wrong",
                          "still wrong: ", "wrong and not listed:");
        ecgtable::Ratchet(name, empty, still_empty, listed_empty,
                          " shows its points now: take it off the rows still empty", "still empty: ",
                          "empty and not listed:");
    }
    EXPECT_GE(checked_groups, static_cast<int>(table.size()) * 3);
    std::cout << listed_faults << " faults in the " << still_wrong.size() << " rows still wrong\n";
    std::cout << listed_empty << " empty points in the " << still_empty.size() << " rows still empty\n";
}

// The table's rows again, drawn from other noise (the same kinds and sizes) and sampled at the
// other rates ECGs are recorded at: a rule that holds on the physiology holds on these as on the
// draw at 500 samples/s, where a rule fitted to one draw does not.
std::vector<Row> OtherDrawsAndRates()
{
    std::vector<Row> rows;
    for (const auto& [samples_per_s, draw] : {std::pair{500.0, 1u}, std::pair{500.0, 2u}, std::pair{250.0, 0u},
                                               std::pair{360.0, 0u}, std::pair{1000.0, 0u}})
        for (Row row : TableRows()) {
            row.samples_per_s = samples_per_s;
            row.draw = draw;
            rows.push_back(row);
        }
    return rows;
}

// The rows of other draws and rates that still go wrong in some check, as RowsStillWrong: most
// under an electrode in motion or mains hum, at 250 and 360 samples/s and on draw 1. Their listed
// checks run and print what they get wrong; the test fails when one comes right (take it off)
// and on any fault not listed (it prints "wrong and not listed" with the row's whole entry).
const ecgtable::StillWrong& OtherRowsStillWrong()
{
    static const ecgtable::StillWrong rows = {
        // Wave points the noise moves (measured): at 150 bpm under motion the level read before
        // the P wave, 18 uV above the rest after the T wave, where the low T wave's tail eases 23
        // ms early; the averaged beats reach only 160 ms after R, and the rest the wave meets lies
        // past them, in the windows as cut.
        {"low voltage, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"T end 0"}},
        // Under motion at 1000 samples/s one group's P onset reads -219 ms for -230: the walk's
        // -231 weighs little beside the fit of the wave's rise, -217 with a standard error of
        // 10 ms (-221 read on a flat baseline, 4 ms later read against the swing's slope, 0.8
        // uV/ms and barely two of its standard errors; the beats' own swings rise some 0.5 uV/ms
        // there).
        {"QS lead, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s",
         {"P onset 0"}},
        // Amplitudes read off their waves by more than what the group's average keeps of the
        // noise (CheckAmplitudes). On fibrillatory waves at 150 bpm what a group's average keeps
        // of them differs between the rest before the QRS and a wave's top by more than they are
        // allowed: that rest, about half a fibrillatory wave long at this rate, holds a crest (19
        // uV, 1000 samples/s) or a trough (-24 uV, under hum) whose mean is the level, and the s
        // wave about half a wave later lies on the opposite trough (-24 uV) or crest (+26, and the
        // noise's +17); under motion the electrode's swings put the baseline of a T top averaged
        // over four beats 108 uV below that rest, the fibrillatory waves 29 more. Low-voltage waves
        // under noise and hum: an R wave of 0.3 mV whose five beats' own noise at R averages +45 uV
        // (their R samples, aligned on the whole QRS, all lie 24 to 56 uV high) read 0.344. At 150
        // bpm under hum the one sample at the top of an s wave of 0.12 mV, sharp for the sampling
        // on R's side, lies 37 uV deep, and the two after it 16 and 29 uV: -0.159.
        {"atrial fibrillation, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 2", {"S amp 1"}},
        {"atrial fibrillation, 150 bpm, clean, opening at 10 % of a cycle, 1000 samples/s", {"S amp 2"}},
        // Under motion (draw 1) a beat whose R-R is 300 ms, the "Human" preset's highest rate,
        // is kept since R-Rs are read to within a spike's width of that rate: the groups after it
        // hold other beats.
        {"atrial fibrillation, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"T amp 3"}},
        {"long PR, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 1", {"S amp 0"}},
        {"low voltage, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 2", {"QR amp 5", "R amp 5"}},
        // Measured: the QRS of a delta wave begins where its slur begins (-80 ms: 0.25 mV over 45 ms, its
        // slope growing from none to 8.3 uV/ms, its first 10 ms rising by 17 uV). The slopes stop the walk
        // back from R about 15 ms into the slur (5 % of the fall into S, 4.9 uV/ms), and the onset moves on
        // back along the slur to the PR level where it stands off that level by more than the QRS's least
        // wave (34 uV): clean at -76 to -78. Under noise the slopes stop at -62 to -70, where the slur
        // stands 25 to 33 uV off the level, and the onset stays; where it moves, the noise's reach on the
        // beat's mean (8 to 15 uV) is crossed at -70 to -74, the slur's first 6 to 10 ms lost in it. Clean
        // at 150 bpm and 250 samples/s the slopes stop at -68, 24 uV up the slur.
        {"delta wave, 50 bpm, 10 uV noise, opening at 33 % of a cycle, draw 1", {"QRS onset 2"}},
        // Measured: group 5 reads its S wave at +26 ms (for +18), on its return, where the noise of its
        // five beats is lowest: -0.081 mV for -0.12. With the QRS onset at -58 the PR segment held the
        // slur's first 10 ms, its level lay that much up, and the S wave read deep enough by that error.
        {"delta wave, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 1",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "S amp 5"}},
        {"delta wave, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2",
          "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 1", "QT 5"}},
        {"delta wave, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, draw 1",
         {"P wave missed 0", "QRS 0", "QRS 2", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3",
          "QRS onset 4", "QRS onset 5", "QT 0", "QT 2", "R amp 0", "S amp 0", "T amp 0"}},
        {"delta wave, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 1",
         {"P amp 2", "P wave missed 5", "QRS 0", "QRS 1", "QRS 2", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1",
          "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 2", "QT 4", "QT 5", "R amp 5",
          "T amp 5"}},
        {"delta wave, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"P wave missed 1", "P wave missed 3", "QRS 0", "QRS 1", "QRS 3", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 1", "QT 3", "T amp 3"}},
        {"ST depression, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"P wave missed 3"}},
        // Measured, not traced further: at 150 bpm under motion a few groups' notched P waves still begin
        // at the second lobe (-119 to -128 ms for -170): on draw 1 against a level 28 uV up, where the walk
        // from the second lobe ends in the notch and the rule for a notch does not take it on to the first
        // lobe; at 360 samples/s against a level 57 uV up on the notch, where the walk against the level
        // at rest ends in the notch too. At 50 bpm at 250 samples/s one group reads -176 for -220 (there
        // the walk is taken on to -220, and a later step moves the onset).
        {"notched P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"P onset 4", "P wave missed 0"}},
        // Measured, not traced further: on draw 1 one group's QRS ends at +20 ms for +36.
        {"T taller than R, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 1",
         {"QRS end 3"}},
        {"delta wave, 50 bpm, 10 uV noise, opening at 33 % of a cycle, draw 2", {"QRS onset 4"}},
        {"delta wave, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 2",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 2",
         {"QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2",
          "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 75 bpm, 10 uV noise, opening at 33 % of a cycle, draw 2", {"QRS onset 4"}},
        {"delta wave, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 2",
         {"QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2",
          "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 1", "QT 2"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, draw 2",
         {"P wave missed 0", "QRS 0", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4",
          "QRS onset 5", "QT 0", "R amp 0", "S amp 0", "T amp 0"}},
        {"delta wave, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 2",
         {"P wave missed 2", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1",
          "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 1", "QT 2", "QT 3", "QT 5", "R amp 2",
          "S amp 1", "S amp 2", "T amp 1", "T amp 2"}},
        {"delta wave, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 2",
         {"QRS 0", "QRS 1", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 4"}},
        // Measured, not traced further: at 150 bpm under hum or motion, every group's QRS begins at -26 ms
        // for -40, at its q wave's nadir (the q wave of 0.08 mV from -40 to -26 ms), where the biphasic P
        // wave's second lobe (-0.08 mV) returns to the level at -75 ms and leaves a PR segment of 35 ms;
        // the same q wave after a P wave of one lobe begins at -40 (-36 to -40), the QRS's noise floors
        // (least wave 34 uV, swing 44 uV) alike after either P wave: the walk over the PR segment, not the
        // noise it is judged against, parts them.
        {"biphasic P, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 2",
         {"QRS 2", "QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"biphasic P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, draw 2",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 50 bpm, 10 uV noise, opening at 33 % of a cycle, 250 samples/s", {"QRS onset 1"}},
        {"delta wave, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 250 samples/s",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"QRS 0", "QRS 3", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5",
          "T end 3"}},
        {"delta wave, 75 bpm, 10 uV noise, opening at 33 % of a cycle, 250 samples/s", {"QRS onset 4"}},
        {"delta wave, 75 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 250 samples/s",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 250 samples/s",
         {"QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5",
          "QT 5"}},
        {"delta wave, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 250 samples/s",
         {"P amp 3", "QRS 0", "QRS 3", "QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3",
          "QRS onset 4", "QT 0", "T amp 3"}},
        {"delta wave, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"QRS 1", "QRS 2", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 5", "QT 0"}},
        // Measured: under motion at 250 samples/s one group's T wave rising out of an ST segment 0.15 mV
        // down is read as an inverted T wave ending on its upstroke (244 ms for 370): the lowest point of
        // the ST segment, a dip of the noise, lies 19 uV below where the stretch opens, more than the
        // least deflection (13 uV), so it is taken for an inverted T wave's trough below its segment.
        {"ST depression, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"QT 0", "T end 0"}},
        {"ST depression, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"QT 4", "T end 4"}},
        {"notched P, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"P onset 0"}},
        {"notched P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"P wave missed 1"}},
        {"delta wave, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 360 samples/s",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        // Measured: group 5's own P onset reads -169 ms for -180 as before; the recording's average of all
        // beats reads -183 and stood in for it while the groups' median P onset lay within 2 samples of
        // that (-65 samples); with the groups' QRS onsets moved back along the slur that median reads -63,
        // 3 samples off, and the group keeps its own.
        {"delta wave, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 360 samples/s",
         {"P onset 5", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1",
          "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 2", "QT 5"}},
        {"delta wave, 75 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 360 samples/s", {"QRS onset 1"}},
        {"delta wave, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 360 samples/s",
         {"QRS 3", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 4",
          "QT 5"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 360 samples/s",
         {"QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 5"}},
        {"delta wave, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 360 samples/s",
         {"P wave missed 0", "P wave missed 1", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 5", "QRS onset 0",
          "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 1", "QT 2", "R amp 0",
          "R amp 1", "S amp 0", "S amp 1", "T amp 0", "T amp 1"}},
        // Measured: at 150 bpm the P wave ends where the slur begins; group 1's first reading moves its QRS
        // onset from -39 to -47 ms (for -80), its P wave is then found with its onset hidden, and the
        // reading again with the recording's QRS onset, bounded by that P wave's top, finds none.
        {"delta wave, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 360 samples/s",
         {"P wave missed 1", "QRS 0", "QRS 1", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 4", "QT 5"}},
        {"ST depression, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 360 samples/s",
         {"T end 4"}},
        {"notched P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 360 samples/s",
         {"P onset 2"}},
        {"delta wave, 50 bpm, 10 uV noise, opening at 33 % of a cycle, 1000 samples/s",
         {"QRS 5", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        // Measured: the S amp keys of the delta wave rows under hum or motion read the s wave against a
        // level 0.05 to 0.11 mV above the PR segment (the level these rows still misread), -0.15 to -0.24
        // for -0.12, as deep as the averaged beat's s wave lies below that level; the level the s wave
        // returns to, 0.1 mV below the level read, was taken as the wave's flank and drew the fit's top
        // towards it, which made up for the level by chance. Likewise under motion at 1000 samples/s the
        // first group of the premature beats' row reads its S -0.233 against a level 0.084 up, its ST
        // segment 0.127 below that level.
        {"premature beats of another shape, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, "
         "1000 samples/s",
         {"S amp 0"}},
        {"delta wave, 50 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 1000 samples/s",
         {"QRS 1", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 50 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s",
         {"QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2",
          "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 1", "QT 2"}},
        {"delta wave, 75 bpm, 10 uV noise, opening at 33 % of a cycle, 1000 samples/s", {"QRS onset 4", "QRS onset 5"}},
        {"delta wave, 75 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 1000 samples/s",
         {"QRS 1", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s",
         {"QRS 1", "QRS 2", "QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4",
          "QRS onset 5"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 1000 samples/s",
         {"QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 4"}},
        {"delta wave, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 1000 samples/s",
         {"P amp 4", "P amp 5", "P wave missed 0", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0",
          "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 0", "QT 1", "QT 2", "QT 3",
          "QT 4", "QT 5", "R amp 0", "S amp 0", "S amp 1", "S amp 4", "T amp 0"}},
        {"delta wave, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s",
         {"P wave missed 3", "QRS 0", "QRS 1", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1",
          "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5", "QT 2", "QT 3", "QT 4", "QT 5"}},
        {"delta wave, 75 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, draw 2",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 75 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 250 samples/s",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"delta wave, 150 bpm, clean, opening at 10 % of a cycle, 250 samples/s",
         {"QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4", "QRS onset 5"}},
        {"ST depression, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s",
         {"QT 4", "T end 4"}},
        {"biphasic P, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 1000 samples/s",
         {"QRS 0", "QRS 2", "QRS 3", "QRS 4", "QRS 5", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3",
          "QRS onset 4", "QRS onset 5"}},
        {"biphasic P, 150 bpm, motion: 40 uV noise, 50 uV swings, opening at 79 % of a cycle, 1000 samples/s",
         {"QRS 0", "QRS 1", "QRS 4", "QRS onset 0", "QRS onset 1", "QRS onset 2", "QRS onset 3", "QRS onset 4",
          "QRS onset 5"}},
        // Measured: at 150 bpm under hum at 250 samples/s the first two groups' own P onsets read -176 and
        // -172 ms for -170, on a level of 13 uV (77 uV before, on the late premature beats' T wave, where
        // one read -176 and the other was hidden), but the recording's average of all the beats, which
        // stands in for a group's reading apart from its own (POnsetOfRecording), reads -188: the
        // previous T wave's end, where its walk stops. Its beats that follow a late premature beat join
        // it from -164 to -124 ms, each where its T wave has come down to within the noise of the beats
        // that follow their own kind, so that from -204 to -164 ms nine or ten of its fifteen beats are
        // averaged, and the P wave's rise steps up as the others join.
        {"premature beats early and late, 150 bpm, 25 uV noise and 50 Hz hum, opening at 56 % of a cycle, 250 samples/s",
         {"P onset 0", "P onset 1"}},
};
    return rows;
}

// The same for the other draws and rates.
const ecgtable::StillWrong& OtherRowsStillEmpty()
{
    static const ecgtable::StillWrong rows = {
        {"low voltage, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 250 samples/s", {"P onset empty 0"}},
        // Measured, not traced further: at 150 bpm the P wave (PR 90 ms) ends where the delta wave's slur
        // begins, with no PR segment between; under 10 uV of noise one group's P onset is taken to be hidden.
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, draw 1", {"P onset empty 0"}},
        // Measured, not traced further: at 75 bpm under 10 uV of noise one group's P onset is left empty as
        // one the noise hides.
        {"biphasic P, 75 bpm, 10 uV noise, opening at 33 % of a cycle, draw 1", {"P onset empty 5"}},
        {"delta wave, 150 bpm, 10 uV noise, opening at 33 % of a cycle, draw 2", {"P onset empty 0"}},
        // Measured, not traced further: at 150 bpm under 10 uV of noise at 250 and 360 samples/s one
        // group's P onset is left empty as one the noise hides.
        {"T taller than R, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 250 samples/s", {"P onset empty 5"}},
        {"T taller than R, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 360 samples/s", {"P onset empty 4"}},
        // Measured, not traced further: at 150 bpm under 10 uV of noise at 360 samples/s the first group's
        // level reads 2 uV; its two beats that follow a late premature beat are averaged from -147 and
        // -142 ms, where that beat's T wave has come down to the others' level within their noise, so the
        // P wave's first 20 ms are an average of three beats, and its rise of 10 uV over the first 12 ms
        // lies within their noise: its onset is taken to be hidden.
        {"premature beats early and late, 150 bpm, 10 uV noise, opening at 33 % of a cycle, 360 samples/s",
         {"P onset empty 0"}},
};
    return rows;
}

} // namespace

TEST(ECGGeneratedTable, EveryBeatOnceAndItsWavePointsWhereTheGeneratorPutThem)
{
    ExpectEveryRowRight(TableRows(), RowsStillWrong(), RowsStillEmpty());
}

TEST(ECGGeneratedTable, TheSameOnOtherDrawsOfTheNoiseAndAtOtherSamplingRates)
{
    ExpectEveryRowRight(OtherDrawsAndRates(), OtherRowsStillWrong(), OtherRowsStillEmpty());
}

void ExpectNoGroupShowsAPWave(const Row& row, RowRun& run)
{
    ASSERT_TRUE(RunRow(row, run));
    const double ms = 1000.0 / run.rec.rate;
    ASSERT_GE(run.a.result.m_rows.size(), 3u) << RowName(row);
    for (const std::vector<double>& v : run.a.result.m_rows)
        EXPECT_FALSE(std::isfinite(v[26]) || std::isfinite(v[27]))
            << RowName(row) << ": a P wave at " << (v[27] - v[31]) * ms << " ms";
}

void ExpectEveryGroupsPoint(const Row& row, size_t entry, const std::function<double(const BeatShape&)>& at, double within,
                            bool p_wave)
{
    RowRun run;
    ASSERT_TRUE(RunRow(row, run));
    const double ms = 1000.0 / run.rec.rate;
    const std::vector<std::vector<double>>& rows = run.a.result.m_rows;
    ASSERT_GE(rows.size(), 3u) << RowName(row);
    for (size_t g = 0; g < rows.size(); ++g)
        EXPECT_NEAR((rows[g][entry] - rows[g][31]) * ms, at(run.normal), within) << RowName(row) << ", group " << g;
    if (p_wave) {
        EXPECT_EQ(run.a.status.Find(wxT("no P wave")), wxNOT_FOUND) << RowName(row) << ": " << run.a.status;
    }
}
void ExpectEveryGroupsPWave(const Row& row, size_t entry, double (*at)(const BeatShape&), double within)
{
    ExpectEveryGroupsPoint(row, entry, at, within, true);
}

void ExpectEveryGroupsBound(const Row& row, size_t entry, double at, double tolerance)
{
    ExpectEveryGroupsPoint(row, entry, [at](const BeatShape&) { return at; }, tolerance, false);
}

TEST(ECGGeneratedTable, ASmallQWaveUnderMainsHumOrMotionStillBeginsTheQrs)
{
    for (const Shape shape : {Shape::SmallQAndS, Shape::InvertedT, Shape::Pacing})
        for (int rate = 0; rate < 2; ++rate)
            for (int level = 2; level < 4; ++level)
                ExpectEveryGroupsPoint({shape, rate, level, 0.1 + 0.23 * (rate + level)}, 29,
                                       [](const BeatShape&) { return -40.0; }, 8.0, false);
    for (const Shape shape : {Shape::SmallQAndS, Shape::InvertedT, Shape::Pacing})
        ExpectEveryGroupsPoint({shape, 2, 2, 0.56, 360.0}, 29, [](const BeatShape&) { return -40.0; }, 8.0, false);
}

TEST(ECGGeneratedTable, AnSWaveUnderMotionEndsTheQrsWhereItReturnsEvenWhereItsNadirIsASampleOfNoise)
{
    for (const Shape shape : {Shape::SmallQAndS, Shape::InvertedT, Shape::Pacing})
        ExpectEveryGroupsBound({shape, 2, 3, 0.79, 1000.0}, 33, 36.0, 12.0);
}

TEST(ECGGeneratedTable, ALowVoltageGroupWhoseNoiseHidesItsQrsBoundsReadsThemOnAllItsBeats)
{
    for (const auto& [rate, level, samples_per_s] :
         {std::tuple{0, 3, 500.0}, std::tuple{1, 3, 500.0}, std::tuple{2, 3, 500.0}, std::tuple{2, 2, 500.0},
          std::tuple{0, 3, 360.0}, std::tuple{0, 3, 250.0}, std::tuple{0, 3, 1000.0}, std::tuple{2, 3, 360.0},
          std::tuple{2, 3, 250.0}}) {
        const Row row{Shape::LowVoltage, rate, level, 0.1 + 0.23 * level, samples_per_s};
        ExpectEveryGroupsBound(row, 29, -40.0, 8.0);
        ExpectEveryGroupsBound(row, 33, 36.0, 12.0);
    }
    ExpectEveryGroupsBound({Shape::LowVoltage, 1, 3, 0.79, 500.0, 1u}, 29, -40.0, 8.0);
    ExpectEveryGroupsBound({Shape::LowVoltage, 1, 2, 0.56, 500.0, 2u}, 29, -40.0, 8.0);
}

TEST(ECGGeneratedTable, GroupsOfAnotherQrsInTheRecordingKeepTheirOwnBounds)
{
    const Rate& rate = kRates[1];
    const BeatShape low = ShapeOf(Shape::LowVoltage, rate);
    const BeatShape wide = ShapeOf(Shape::WideNotched, rate);
    std::vector<std::pair<double, const BeatShape*>> schedule;
    double t = -0.56 * rate.rr;
    for (int k = 0; k < 34; ++k, t += rate.rr)
        schedule.emplace_back(t, k < 17 ? &low : &wide);
    ecgsynth::Noise noise = kLevels[1].noise;
    noise.seed = 4u;
    const ecgsynth::Recording rec = ecgsynth::Generate(500.0, t, schedule, noise);
    ECGSettings settings;
    ASSERT_TRUE(ApplyECGPreset(0, settings));
    settings.m_average = 5;
    Analysis a;
    Analyse(rec, settings, a);
    const double ms = 1000.0 / rec.rate;
    int low_groups = 0;
    int wide_groups = 0;
    for (size_t g = 0; g < a.result.m_rows.size(); ++g) {
        const std::vector<double>& row = a.result.m_rows[g];
        const BeatShape* kind = row[16] < 0.4 ? &low : row[16] > 0.9 ? &wide : nullptr;
        if (!kind)
            continue;
        ++(kind == &low ? low_groups : wide_groups);
        EXPECT_NEAR((row[29] - row[31]) * ms, kind->Onset(), 8.0) << "group " << g << ", R " << row[16];
        EXPECT_NEAR((row[33] - row[31]) * ms, kind->End(), 12.0) << "group " << g << ", R " << row[16];
    }
    EXPECT_GE(low_groups, 2);
    EXPECT_GE(wide_groups, 2);
}

TEST(ECGGeneratedTable, MainsHumAt50Or60HzHidesNoLowVoltageQWave)
{
    for (const double mains : {50.0, 60.0})
        for (const double white : {0.0, 0.005})
            for (const int rate : {0, 2})
                for (const double phase : {0.1, 0.33, 0.56, 0.79}) {
                    const Row row{Shape::LowVoltage, rate, 2, phase};
                    const BeatShape normal = ShapeOf(row.shape, kRates[rate]);
                    const BeatShape ectopic = Ectopic(kRates[rate]);
                    double length = 0.0;
                    const auto schedule = Schedule(row, normal, ectopic, length);
                    ecgsynth::Noise noise;
                    noise.white = white;
                    ecgsynth::Recording rec = ecgsynth::Generate(500.0, length, schedule, noise);
                    for (size_t i = 0; i < rec.ecg.size(); ++i)
                        rec.ecg[i] += static_cast<float>(
                            0.010 * std::sin(2.0 * ecgsynth::kPi * mains * static_cast<double>(i) / rec.rate));
                    ECGSettings settings;
                    ASSERT_TRUE(ApplyECGPreset(0, settings));
                    settings.m_average = 5;
                    Analysis a;
                    Analyse(rec, settings, a);
                    const std::vector<std::vector<double>>& rows = a.result.m_rows;
                    ASSERT_GE(rows.size(), 3u);
                    for (size_t g = 0; g < rows.size(); ++g)
                        EXPECT_NEAR((rows[g][29] - rows[g][31]) * 1000.0 / rec.rate, normal.Onset(), 8.0)
                            << mains << " Hz, " << white * 1000.0 << " uV of white noise, rate " << rate << ", opening at "
                            << phase << " of a cycle, group " << g;
                }
}

TEST(ECGGeneratedTable, ADipOfTheNoiseBeforeASmallQWaveIsNoPartOfTheQrs)
{
    for (const Shape shape : {Shape::SmallQAndS, Shape::InvertedT, Shape::LongPR})
        ExpectEveryGroupsBound({shape, 1, 2, 0.56}, 29, -40.0, 8.0);
}

TEST(ECGGeneratedTable, AQrsLeavingTheLevelGentlyUnderNoiseBeginsWhereItsWaveDoes)
{
    struct Case
    {
        Shape shape;
        int rate;
        int level;
        double onset;
    };
    for (const Case& c : {Case{Shape::QS, 0, 1, -50.0}, Case{Shape::QS, 0, 3, -50.0}, Case{Shape::QS, 1, 3, -50.0},
                          Case{Shape::QS, 2, 2, -50.0}, Case{Shape::ROnly, 0, 3, -40.0}, Case{Shape::ROnly, 1, 3, -40.0},
                          Case{Shape::ROnly, 2, 3, -40.0}})
        ExpectEveryGroupsBound({c.shape, c.rate, c.level, 0.1 + 0.23 * c.level}, 29, c.onset, 8.0);
}

TEST(ECGGeneratedTable, AGentleQrsStartUnderNoiseIsReadAgainstThePrLevelBeforeIt)
{
    // Where the noise sets the least wave the walk over flat slopes may end on a wave leaving the
    // level gently; the tangent at the first point off the level meets the PR segment's level,
    // read over the flat run up to the onset: read as the mean about the onset it took in the
    // wave's first milliseconds, and under an electrode in motion a QS wave began at -41 ms for
    // -50 at 1000 samples/s, the first peak of a wide notched QRS at -81 for -90 at 360 samples/s
    // and -78 on another draw. A beat whose mean at the onset lies within the white noise of that
    // level is still on it: a QS wave under 10 uV of noise at 250 samples/s begins where the walk
    // ended, not a sample early (-60 ms). Every group's QRS begins within 8 ms of the generator's.
    struct Case
    {
        Shape shape;
        int rate;
        int level;
        double samples_per_s;
        unsigned draw;
        double onset;
    };
    for (const Case& c : {Case{Shape::QS, 2, 3, 1000.0, 0u, -50.0}, Case{Shape::QS, 0, 1, 250.0, 0u, -50.0},
                          Case{Shape::WideNotched, 0, 3, 360.0, 0u, -90.0},
                          Case{Shape::WideNotched, 2, 3, 500.0, 1u, -90.0}})
        ExpectEveryGroupsBound({c.shape, c.rate, c.level, 0.1 + 0.23 * c.level, c.samples_per_s, c.draw}, 29, c.onset,
                               8.0);
}

TEST(ECGGeneratedTable, AtAFastRateThePWavesFallIntoTheQrsIsNoQWave)
{
    // At 150 bpm under an electrode in motion the P wave runs into the QRS with hardly a PR
    // segment between; a dip of the noise at the foot of its fall (or a hump of it before a QS
    // wave) made that fall a q wave, begun at the P wave's crest: a wide notched QRS at 360
    // samples/s began at -114 ms for -90, a QS wave at 250 samples/s at -72 for -50. Every
    // group's QRS begins within 8 ms of the generator's.
    struct Case
    {
        Shape shape;
        double samples_per_s;
        double onset;
    };
    for (const Case& c : {Case{Shape::WideNotched, 360.0, -90.0}, Case{Shape::QS, 250.0, -50.0}})
        ExpectEveryGroupsBound({c.shape, 2, 3, 0.79, c.samples_per_s}, 29, c.onset, 8.0);
}

TEST(ECGGeneratedTable, AnElectrodeInMotionUnderALowVoltageLeadMakesNoBeats)
{
    // R waves of 0.3 mV under 40 uV of noise with 50 uV swings below 4 Hz: the noise sets the
    // detector off between beats (at 50 bpm twice, 852 and 254 ms after an R wave), rising over
    // the 100 ms before it by more than a third of what the R waves do, but far less steeply. On
    // other draws of the noise and at other sampling rates some of these complexes rise by 0.33 to
    // 0.48 of what the R waves do, as steeply as the R waves, but have no QRS's shape; so do those
    // between the wide notched beats at 1000 samples/s. Every beat found is one the generator made.
    std::vector<Row> rows;
    for (const auto& [samples_per_s, draw] : {std::pair{500.0, 0u}, std::pair{500.0, 1u}, std::pair{500.0, 2u},
                                               std::pair{250.0, 0u}, std::pair{360.0, 0u}, std::pair{1000.0, 0u}})
        for (int rate = 0; rate < 3; ++rate)
            rows.push_back({Shape::LowVoltage, rate, 3, 0.79, samples_per_s, draw});
    rows.push_back({Shape::WideNotched, 0, 3, 0.79, 1000.0, 0u});
    for (const Row& row : rows) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const size_t found = run.a.cycles.size() >= 2 ? run.a.cycles.size() - 2 : 0; // the summary records
        ASSERT_GE(found, 20u) << RowName(row);
        for (size_t k = 0; k < found; ++k) {
            const long r = run.a.cycles[k].m_r_index;
            const bool made = std::any_of(run.rec.beats.begin(), run.rec.beats.end(), [&](const ecgsynth::BeatTruth& b) {
                return std::labs(b.r - r) <= std::lround(0.02 * run.rec.rate);
            });
            EXPECT_TRUE(made) << RowName(row) << ": a beat invented at sample " << r;
        }
    }
}

TEST(ECGGeneratedTable, TheNoiseAfterTheQrsIsNoSWave)
{
    // A wide notched QRS ends 50 ms after its second peak, falling straight into the ST segment.
    // In an average of five beats under 25 uV of noise with 50 Hz hum, or an electrode in motion,
    // the noise swings after that fall within 40 ms by more than the flattest 20 ms of the
    // baseline spans: every group's QRS ends within 12 ms of the generator's end, not where such
    // a swing of the noise has turned back (+64 to +78 ms).
    for (int rate = 0; rate < 3; ++rate)
        for (int level = 2; level < 4; ++level)
            ExpectEveryGroupsBound({Shape::WideNotched, rate, level, 0.1 + 0.23 * level}, 33, 50.0, 12.0);
}

TEST(ECGGeneratedTable, OneSampleOfTheNoiseAfterAnRWavesFallDoesNotEndTheQrsLater)
{
    // An R wave without an s wave under an electrode in motion, averaged five beats a group at
    // 50 bpm: 16 ms after its fall has met the level one sample of the noise lies 40 uV below its
    // neighbours, and its slope broke the flat run that ends the QRS (+56 ms for +40). Every
    // group's QRS ends within 12 ms of the generator's +40 ms.
    ExpectEveryGroupsBound({Shape::ROnly, 0, 3, 0.79}, 33, 40.0, 12.0);
}

TEST(ECGGeneratedTable, ALowVoltageQrsEndsAfterItsSWaveWhateverTheNoiseHides)
{
    // A low-voltage lead (R 0.3 mV, an s wave of 36 uV ending 36 ms after R) averaged five beats
    // a group under 25 uV of noise with 50 Hz hum, or an electrode in motion: read sample by
    // sample the QRS may end where R's fall meets the level (+18 to +22 ms), the s wave lost in
    // the noise, and read on the beat smoothed over 12 ms run on from the s wave's return over a
    // slow swing (+50, +56). On another draw of the motion at 50 bpm two groups ended on the s
    // wave's nadir as their beats without the hum show it (+30 ms), before its return (+40 and
    // +36 without the hum); their ends held the groups' median so far from the average of all
    // the beats (+38) that a group ending where R's fall meets the level (+18) and one running on
    // over a swing (+50) kept their own. Every group's QRS ends within 12 ms of the generator's
    // +36 ms. At 1000 samples/s and 150 bpm the return's slopes lie within those of the noise,
    // one sample of which jumped 33 uV up it: paced against that jump the return had slowed at
    // once, and the average of all the recording's beats, which every group gave way to, ended
    // at +25 ms, one group at +21, while the beat stayed 20 uV under the ST segment until +37.
    for (const auto& [rate, level] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 2}})
        ExpectEveryGroupsBound({Shape::LowVoltage, rate, level, 0.1 + 0.23 * level}, 33, 36.0, 12.0);
    ExpectEveryGroupsBound({Shape::LowVoltage, 0, 3, 0.79, 500.0, 2}, 33, 36.0, 12.0);
    for (const int level : {2, 3})
        ExpectEveryGroupsBound({Shape::LowVoltage, 2, level, 0.1 + 0.23 * level, 1000.0}, 33, 36.0, 12.0);
}

TEST(ECGGeneratedTable, AQsWaveUnderMotionEndsWhereItsReturnReachesTheStLevel)
{
    // A QS wave (nadir at R, back at the level 60 ms after it) under an electrode in motion: in
    // one group's average at 360 samples/s the return was flat over two samples of the noise 40 uV
    // below the ST segment, and the QRS ended there (+47 ms). At every rate and sampling rate each
    // group's QRS ends within 12 ms of the generator's +60 ms.
    for (const double samples_per_s : {250.0, 360.0, 500.0, 1000.0})
        for (int rate = 0; rate < 3; ++rate)
            ExpectEveryGroupsBound({Shape::QS, rate, 3, 0.79, samples_per_s}, 33, 60.0, 12.0);
}

double POnsetOf(const BeatShape& b)
{
    return b.p_onset;
}
double PMiddleOf(const BeatShape& b)
{
    return b.p_onset + 0.5 * b.p_width;
}

TEST(ECGGeneratedTable, AtAFastRateTheSecondLobeOfTheLastTWaveIsNoPWave)
{
    // 150 bpm: a biphasic T wave ending 215 ms after R, its upright second lobe (0.2 mV) 190 ms
    // after R, i.e. 210 ms before the next R, inside the next beat's P-R window and higher than
    // its P wave (0.12 mV from 170 to 80 ms before R). Every group of a clean trace shows that P
    // wave, beginning within 10 ms of the generator's -170 ms.
    for (const Shape shape : {Shape::BiphasicDownUp, Shape::BiphasicUpDown})
        ExpectEveryGroupsPWave({shape, 2, 0, 0.1}, 26, POnsetOf, 10.0);
}

TEST(ECGGeneratedTable, AtAFastRateABiphasicTWaveCrossingNearTheNextBeatsEarliestOnsetEndsAfterItsSecondLobe)
{
    // 150 bpm under an electrode in motion: the biphasic T wave's lobes cross 148 ms after R, the
    // first stretch searched ends 160 ms after R (the next R less the longest P-R), and the
    // second lobe runs on to the T end at 215 ms. At every rate the group whose crossing fell in
    // the last 20 ms of that stretch ended its T wave there, and took the previous beat's second
    // lobe for its P wave (-240 ms): every group's T end now lies within 20 ms of 215 ms, and its
    // P onset, where shown, within 10 ms of -170 ms.
    for (const double samples_per_s : {250.0, 360.0, 1000.0}) {
        RowRun run;
        const Row row{Shape::BiphasicDownUp, 2, 3, 0.79, samples_per_s};
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        ASSERT_GE(run.a.result.m_rows.size(), 3u) << RowName(row);
        for (size_t g = 0; g < run.a.result.m_rows.size(); ++g) {
            const std::vector<double>& v = run.a.result.m_rows[g];
            EXPECT_NEAR((v[36] - v[31]) * ms, run.normal.TEnd(), 20.0) << RowName(row) << ", group " << g;
            if (std::isfinite(v[26])) {
                EXPECT_NEAR((v[26] - v[31]) * ms, run.normal.p_onset, 10.0) << RowName(row) << ", group " << g;
            }
        }
    }
}

// Every group's T end a row's recording shows lies within 20 ms of where the generator put it,
// and at least three groups show one (with `every_group`, every group does).
void ExpectEveryShownTEndNear(const Row& row, bool every_group = false)
{
    RowRun run;
    ASSERT_TRUE(RunRow(row, run));
    const double ms = 1000.0 / run.rec.rate;
    ASSERT_GE(run.a.result.m_rows.size(), 3u) << RowName(row);
    int shown = 0;
    for (size_t g = 0; g < run.a.result.m_rows.size(); ++g) {
        const std::vector<double>& v = run.a.result.m_rows[g];
        if (!std::isfinite(v[36]))
            continue;
        ++shown;
        EXPECT_NEAR((v[36] - v[31]) * ms, run.normal.TEnd(), 20.0) << RowName(row) << ", group " << g;
    }
    EXPECT_GE(shown, 3) << RowName(row);
    if (every_group) {
        EXPECT_EQ(static_cast<size_t>(shown), run.a.result.m_rows.size()) << RowName(row);
    }
}

TEST(ECGGeneratedTable, UnderMotionAFallSettlingBelowTheLevelEndsPastWhereItCrossedIt)
{
    // 50 bpm, 250 samples/s, an electrode in motion: in one group the 0.3-mV T wave's fall
    // crosses the PR level 22 ms before its end, at half its steepest slope, and settles 45 uV
    // below it, on the baseline the swings moved.
    ExpectEveryShownTEndNear({Shape::ROnly, 0, 3, 0.79, 250.0});
}

TEST(ECGGeneratedTable, UnderMotionAFallPausingOnASwingAboveTheLevelEndsWhereItMeetsIt)
{
    // 50 bpm, an electrode in motion, another draw of the noise: in one group a swing holds the
    // 0.37-mV T wave's fall 45 uV above the level 26 ms before its end (on a wandering baseline,
    // 25 uV above it), and the fall then runs on at half its steepest slope to the level.
    for (const Shape shape : {Shape::RS, Shape::Wander})
        ExpectEveryShownTEndNear({shape, 0, 3, 0.79, 500.0, 1});
}

TEST(ECGGeneratedTable, UnderMotionASecondLobesReturnMeetingTheLevelSteepEndsOnTheBaselineBeyond)
{
    // 50 bpm, an electrode in motion, another draw of the noise: in one group the second lobe of
    // a biphasic T wave returns through a level 28 uV off the baseline it settles on, still at
    // three quarters of its steepest slope, 24 ms before its end.
    ExpectEveryShownTEndNear({Shape::BiphasicDownUp, 0, 3, 0.79, 500.0, 1});
}

TEST(ECGGeneratedTable, ANoisySecondLobesReturnIsFollowedSmoothedAsItsFirstLobesFallIs)
{
    // 50 bpm, 1000 samples/s, an electrode in motion: in one group the second lobe of a biphasic
    // T wave, back at the level 370 ms after R on the smoothed beat, meets it at a sample of the
    // noise 22 ms before.
    ExpectEveryShownTEndNear({Shape::BiphasicDownUp, 0, 3, 0.79, 1000.0});
}

TEST(ECGGeneratedTable, UnderMotionAnSTSegmentOffTheLevelHoldsOffNoSecondLobeFarPastIt)
{
    // 150 bpm, 250 samples/s, an electrode in motion: in one group the ST segment lies 39 uV
    // above the level, on the side of the biphasic T wave's first lobe, and the second lobe
    // reaches 190 uV below it; the T wave ends where that lobe returns (215 ms), not at the
    // lobes' crossing (164 ms).
    ExpectEveryShownTEndNear({Shape::BiphasicUpDown, 2, 3, 0.79, 250.0});
}

TEST(ECGGeneratedTable, UnderMotionTheBottomOfASecondLobeIsNoBaselineTheFallSettlesOn)
{
    // 50 bpm, an electrode in motion: in one group the level lies 86 uV above the ST segment, the
    // biphasic T wave's first lobe crosses it 144 ms before the T end, and the fall pauses at the
    // second lobe's broad bottom (311 ms) before it returns to the baseline at 370 ms.
    for (const double samples_per_s : {250.0, 1000.0})
        ExpectEveryShownTEndNear({Shape::BiphasicUpDown, 0, 3, 0.79, samples_per_s});
}

TEST(ECGGeneratedTable, AtAFastRateUnderMotionASecondLobesReturnRunningIntoTheNextPWaveEndsWhereItPaused)
{
    // 150 bpm, an electrode in motion: in one group the second lobe of a biphasic T wave pauses
    // off the level (ending 215 ms after R) and its tail then runs on into the next beat's P
    // wave, which begins some 230 ms after R and crosses the level 248 ms after R.
    ExpectEveryShownTEndNear({Shape::BiphasicUpDown, 2, 3, 0.79, 1000.0});
    ExpectEveryShownTEndNear({Shape::BiphasicUpDown, 2, 3, 0.79, 500.0, 1});
}

TEST(ECGGeneratedTable, UnderMotionOrHumATWaveEndsOnTheBaselineItEasesOntoOffTheLevel)
{
    // An electrode in motion or mains hum, where the baseline under the T wave's end lies off the
    // PR level:
    // - 150 bpm, another draw: a biphasic T wave's second lobe eases 40 uV above the level and
    //   the next beat's P wave rises out of the trough (the T end was read at that P wave's end);
    // - 75 bpm, 1000 samples/s, hum: a wandering baseline 45 uV below the level, which the hum's
    //   crests stray from by half that on a lightly smoothed trace;
    // - 75 bpm, 1000 samples/s: a biphasic T wave's second lobe eases 55 uV off the level on the
    //   side its ST segment lies, the beat swinging back to the level 50 ms later;
    // - 75 bpm, 250 samples/s: an inverted T wave eases 60 uV off the level on the side its ST
    //   segment lies, and creeps on within the noise.
    for (const Row& row : {Row{Shape::BiphasicDownUp, 2, 3, 0.79, 500.0, 1}, Row{Shape::Wander, 1, 2, 0.56, 1000.0},
                           Row{Shape::BiphasicUpDown, 1, 3, 0.79, 1000.0}, Row{Shape::InvertedT, 1, 3, 0.79, 250.0}})
        ExpectEveryShownTEndNear(row);
}

TEST(ECGGeneratedTable, ALowTWaveUnderMotionOrHumEndsWhereItsCourseMeetsTheRestAfterIt)
{
    // Where the baseline runs on through the beat, a T wave low against the noise meets the rest
    // the beat lies on after it, not the level before the QRS:
    // - 50 bpm, 250 samples/s, hum: a 90-uV T wave's tail eased 9 uV above the level 22 ms
    //   before its end (348 ms for 370);
    // - 50 bpm under motion, another draw: a 90-uV T wave's tail eased 27 uV above a level 15 uV
    //   below the rest after it (342 ms for 370);
    // - 75 bpm under motion, another draw, premature beats left out: a 0.3-mV T wave settled on
    //   a rest 9 uV above the level, which the beat met only 34 ms after the wave's end, on a
    //   baseline falling through the beat (364 ms for 330).
    // Every group shows its T end within 20 ms of the generator's or leaves it empty.
    for (const Row& row : {Row{Shape::LowVoltage, 0, 2, 0.56, 250.0}, Row{Shape::LowVoltage, 0, 3, 0.79, 500.0, 1},
                           Row{Shape::Premature, 1, 3, 0.79, 500.0, 1}})
        ExpectEveryShownTEndNear(row);
}

TEST(ECGGeneratedTable, UnderMotionATEndReadOnTheRestAfterTheWaveStaysShownWhereItsCourseIsSure)
{
    // A T end read where the fall's course meets the rest lies on that flat rest, where the beat
    // a tolerance before it stands barely off it: judged by that step it was left empty in one
    // group of each row below (75 bpm; 50 bpm, another draw; 50 bpm at 1000 samples/s), where the
    // course placed it within 11 ms of the wave's end. Every group shows its T end, within 20 ms.
    for (const Row& row : {Row{Shape::SmallQAndS, 1, 3, 0.79}, Row{Shape::ROnly, 0, 3, 0.79, 500.0, 2},
                           Row{Shape::Wander, 0, 3, 0.79, 1000.0}})
        ExpectEveryShownTEndNear(row, true);
}

TEST(ECGGeneratedTable, AtAFastRateTheTWaveEndsOnTheRestAfterThePWaveNotOnThePWavesGentleRise)
{
    // 150 bpm under mains hum, a low-voltage lead, another draw of the noise: the window the level
    // is read in opens 200 ms before R, before the 36-uV P wave (-170 ms); its flattest stretch
    // lay 29 uV up that wave's gentle rise, and one group's 90-uV T wave ended 21 ms early.
    ExpectEveryShownTEndNear({Shape::LowVoltage, 2, 2, 0.56, 500.0, 2});
}

TEST(ECGGeneratedTable, AtAFastRateOnAWanderingBaselineTheTWaveEndsOnThePrLevelNotOnThePWavesFall)
{
    // 150 bpm, a wandering baseline under an electrode in motion, another draw of the noise: the
    // previous T wave's tail and the 0.12-mV P wave (-170 to -80 ms) fill most of the window the
    // level is read in, whose flattest stretch lay on that wave's fall 96 uV up, 60 uV above the
    // PR segment, and one group's T wave ended at 194 ms for 215.
    ExpectEveryShownTEndNear({Shape::Wander, 2, 3, 0.79, 500.0, 2});
}

TEST(ECGGeneratedTable, AtAFastRateTheTailOfATWaveOfOneLobeRunningIntoTheNextPWaveEndsWhereItPaused)
{
    // 150 bpm under mains hum at 250 samples/s: in one group an inverted T wave's tail, ending
    // 215 ms after R, runs on into the next beat's P wave (beginning 230 ms after R) and meets
    // the level on its rise, 236 ms.
    ExpectEveryShownTEndNear({Shape::InvertedT, 2, 2, 0.56, 250.0});
}

TEST(ECGGeneratedTable, InAtrialFibrillationATWaveEndsOnTheBaselineOfItsSTSegment)
{
    // 150 bpm on a clean trace: in one group the level read among the fibrillatory waves before
    // the QRS lies 64 uV above the ST segment; the T wave crosses it 21 ms before it ends on the
    // ST segment's baseline, and dips past it by 14 uV only before the next fibrillatory wave.
    ExpectEveryShownTEndNear({Shape::Fibrillation, 2, 0, 0.1, 500.0, 2});
}

TEST(ECGGeneratedTable, InAtrialFibrillationADipNoDeeperThanTheFibrillatoryWavesIsNoneOfTheTWaves)
{
    // 150 bpm under 10 uV of noise: the fibrillatory waves before the QRS reach over some 120 to
    // 170 uV. In one group the beat after the T wave still falls, 66 uV past the ST segment, where
    // the stretch ends, and was taken for a second lobe still deepening (the T end read 292 ms
    // after R for 215); in another the fall seemed to settle on one of their troughs, 65 uV below
    // the level (244 ms).
    ExpectEveryShownTEndNear({Shape::Fibrillation, 2, 1, 0.33, 500.0, 1});
}

TEST(ECGGeneratedTable, UnderMotionASecondLobeBackOnTheBaselineTheSwingsMovedIsTheTWaves)
{
    // 75 bpm, an electrode in motion: in one group the biphasic T wave's second lobe returns to a
    // baseline 85 uV below a level the swings leave unsure by 34 uV, and stays there; the T wave
    // ends with that return (330 ms), not at the lobes' crossing (236 ms).
    ExpectEveryShownTEndNear({Shape::BiphasicUpDown, 1, 3, 0.79, 250.0});
    ExpectEveryShownTEndNear({Shape::BiphasicDownUp, 1, 3, 0.79, 1000.0});
}

TEST(ECGGeneratedTable, AtAFastRateTheNextPWaveIsNoSecondLobeOfAnInvertedTWave)
{
    // 150 bpm, 250 samples/s, an electrode in motion: the next beat's P wave (upright, 0.12 mV,
    // 230 to 320 ms after R) follows the inverted T wave's end (215 ms) closely; where it was
    // taken for the T wave's second lobe the T end lay at its end, 44 ms before the next QRS.
    ExpectEveryShownTEndNear({Shape::InvertedT, 2, 3, 0.79, 250.0});
}

TEST(ECGGeneratedTable, AtAFastRateThePreviousTWavesFallIsNoBaselineToJudgeThePWaveBy)
{
    // 150 bpm: the previous beat's T wave ends 215 ms after its R, 185 ms before this R, and
    // falls through the P-R window's middle level (a 0.12-mV P wave from 170 to 80 ms before R
    // and a PR segment at the level after it). Against the noise of the baseline, 10 uV in an
    // average of five beats, the P wave stands out: every group shows it, beginning within 10 ms
    // of the generator's onset, whatever the QRS.
    for (const Shape shape : {Shape::LargeQAndS, Shape::ROnly, Shape::RS, Shape::Premature})
        ExpectEveryGroupsPWave({shape, 2, 1, 0.33}, 26, POnsetOf, 10.0);
}

TEST(ECGGeneratedTable, AtAFastRateAPWaveTakenBeforeTheTWaveIsFoundDoesNotHideThatTWave)
{
    // 150 bpm, 10 uV: a wave the P-wave search takes before any T wave bounds it may be the
    // previous beats' T waves. Beating irregularly (fibrillation, R-R 300 to 500 ms), the average's
    // P-R window holds their T waves smeared over 120 ms and no P wave: every group shows its own T
    // end (215 ms after R, within 20 ms) and no P wave. With a biphasic T wave (down, then up)
    // beating regularly, the second lobe one R-R earlier is no P wave: every group's P onset lies
    // within 10 ms of the generator's.
    const Row fibrillation{Shape::Fibrillation, 2, 1, 0.33};
    RowRun run;
    ASSERT_TRUE(RunRow(fibrillation, run));
    const double ms = 1000.0 / run.rec.rate;
    for (const std::vector<double>& v : run.a.result.m_rows) {
        EXPECT_NEAR((v[36] - v[31]) * ms, run.normal.TEnd(), 20.0) << RowName(fibrillation);
        EXPECT_FALSE(std::isfinite(v[26]) || std::isfinite(v[27]))
            << RowName(fibrillation) << ": a P wave at " << (v[27] - v[31]) * ms << " ms";
    }
    ExpectEveryGroupsPWave({Shape::BiphasicDownUp, 2, 1, 0.33}, 26, POnsetOf, 10.0);
}

TEST(ECGGeneratedTable, AFibrillatoryWaveAlikeToTheOneBeforeItIsNoPWave)
{
    // 50 bpm, 10 uV: a fibrillating atrium's waves (about 160 ms apart) rise and fall across the
    // whole P-R window; the highest of them, preceded by one as high with a trough between, is no
    // P wave: no group shows one. At 250 and 1000 samples/s the same waves are sampled coarser or
    // finer, and the walk back from the highest one runs down to its trough, below the level: the
    // wave before it is still as high, measured from that trough's baseline.
    for (const double samples_per_s : {500.0, 250.0, 1000.0}) {
        RowRun run;
        ExpectNoGroupShowsAPWave({Shape::Fibrillation, 0, 1, 0.33, samples_per_s}, run);
    }
}

TEST(ECGGeneratedTable, AFibrillatoryCrestTheNoiseAndSwingsCanMakeIsNoPWave)
{
    // 50 bpm under an electrode in motion, averaged five beats a group: in one group a crest of
    // the fibrillatory waves, lifted by a slow swing, stands 44 uV above the level (a twenty-third
    // of the QRS) for 80 ms, 126 ms before R, where the five beats' standard error is 28 uV. No
    // group shows a P wave, and the status says why.
    RowRun run;
    ExpectNoGroupShowsAPWave({Shape::Fibrillation, 0, 3, 0.79}, run);
    EXPECT_NE(run.a.status.Find(wxT("no P wave")), wxNOT_FOUND) << run.a.status;
}

TEST(ECGGeneratedTable, OnAnIrregularRhythmACrestStandingAboveTheOthersOnlyInTheAverageIsNoPWave)
{
    // Beating irregularly (R-R within +-25 %), five beats a group: the fibrillatory waves lie at
    // another place in each beat, and what the average keeps of them may stand above the QRS's
    // twentieth: 75 bpm, 10 uV, a crest of 61 uV 130 ms before R, three of its beats' standard
    // errors high, one period after a crest of only some 20 uV with a trough below the level
    // between; under an electrode in motion (250 and 360 samples/s), crests no higher than twice
    // that standard error. No group shows a P wave.
    for (const Row& row : {Row{Shape::Fibrillation, 1, 1, 0.33, 500.0, 1u}, Row{Shape::Fibrillation, 0, 3, 0.79, 250.0},
                           Row{Shape::Fibrillation, 1, 3, 0.79, 360.0}, Row{Shape::Fibrillation, 0, 3, 0.79, 360.0}}) {
        RowRun run;
        ExpectNoGroupShowsAPWave(row, run);
    }
}

TEST(ECGGeneratedTable, APWaveBeginsOnTheBaselineTheMotionMovedUnderThePrLevel)
{
    // 150 bpm under an electrode in motion, averaged five beats a group: in one group the baseline
    // before the P wave lies 65 uV under the PR level, where the five beats' standard error is
    // about 32 uV before the wave and 18 uV at the PR segment. Both levels are that unsure: the
    // P wave is followed back to where it leaves that baseline, not to where it crosses the PR
    // level (-150 ms for -168), and there the noise may hide its start. Every group showing a
    // P onset has it within 10 ms of the generator's.
    const Row row{Shape::LargeQAndS, 2, 3, 0.79};
    RowRun run;
    ASSERT_TRUE(RunRow(row, run));
    const double ms = 1000.0 / run.rec.rate;
    int shown = 0;
    for (const std::vector<double>& v : run.a.result.m_rows) {
        if (!std::isfinite(v[26]))
            continue;
        ++shown;
        EXPECT_NEAR((v[26] - v[31]) * ms, run.normal.p_onset, 10.0) << RowName(row);
    }
    EXPECT_GE(shown, 2) << RowName(row) << ": " << run.a.status;
}

TEST(ECGGeneratedTable, WhereThePWaveBeginsUnderTheNoiseOrASwingIsEmptyAndThePWaveStaysShown)
{
    // Under an electrode in motion, averaged five beats a group: at 150 bpm with a wandering
    // baseline one group's baseline before the P wave lies 71 uV under the PR level, deeper than
    // the beats' spread lets it lie, and the P onset read at the PR level was -152 ms for -170;
    // at 75 bpm on a low-voltage lead (a P wave of 36 uV) the noise dips to the level on one
    // group's P wave, and the onset read there was -152 ms for -200. Every group shows its P
    // wave, peaking within a quarter of its length of the generator's middle; a P onset shown
    // lies within 10 ms of the generator's, and one left empty leaves the PR and the P duration
    // empty with it, the status saying the noise hides where the P wave begins. At 150 bpm and
    // 1000 samples/s one group's beat rests at the level for 10 ms between a stretch 37 uV lower
    // and the P wave's rise, where its beats' baselines spread by more than half the wave's
    // height: the onset read at that rest was -149 ms for -170. Under 25 uV of noise and 10 uV
    // of mains hum, at 150 bpm with a wandering baseline (another draw), two groups' P waves
    // rise out of a baseline deeper than their beats' spread allows: onsets read where the flank
    // met the PR level were -152 and -150 ms for -170.
    for (const Row& row : {Row{Shape::Wander, 2, 3, 0.79}, Row{Shape::LowVoltage, 1, 3, 0.79},
                           Row{Shape::SmallQAndS, 2, 3, 0.79, 1000.0}, Row{Shape::Wander, 2, 2, 0.56, 500.0, 2u}}) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        const std::vector<std::vector<double>>& rows = run.a.result.m_rows;
        ASSERT_GE(rows.size(), 3u) << RowName(row);
        int empty = 0;
        for (size_t g = 0; g < rows.size(); ++g) {
            const std::vector<double>& v = rows[g];
            const std::string at = RowName(row) + ", group " + std::to_string(g);
            EXPECT_NEAR((v[27] - v[31]) * ms, PMiddleOf(run.normal), 22.5) << at;
            if (std::isfinite(v[26])) {
                EXPECT_NEAR((v[26] - v[31]) * ms, run.normal.p_onset, 10.0) << at;
                continue;
            }
            ++empty;
            EXPECT_TRUE(std::isnan(v[5]) && std::isnan(v[12])) << "PR, P duration without a P onset, " << at;
        }
        if (empty > 0) {
            EXPECT_NE(run.a.status.Find(wxT("the noise hides where the P wave begins")), wxNOT_FOUND)
                << RowName(row) << ": " << run.a.status;
        }
    }
}

TEST(ECGGeneratedTable, ALowPWaveUnderMainsHumIsFoundOnEveryGroup)
{
    // A low-voltage lead (a P wave of 36 uV) under 25 uV of noise and 10 uV of 50 Hz hum,
    // averaged five beats a group, at a slow, a normal and a fast rate: twice what a group keeps
    // of the noise is 22 uV, so every group shows its P wave, peaking within a quarter of its
    // length of the generator's middle. On one group the beat over 4 ms either side of the
    // wave's highest sample stood within twice the noise's share of the flattest stretch's range
    // (26 uV for 28); on two others the wave's end, read where the noise dipped to its level
    // 12 ms after the peak, left the wave's own fall to be taken for a next wave as high: those
    // groups showed no P wave.
    ExpectEveryGroupsPWave({Shape::LowVoltage, 1, 2, 0.56, 500.0, 2u}, 27, PMiddleOf, 22.5);
    ExpectEveryGroupsPWave({Shape::LowVoltage, 0, 2, 0.56, 500.0, 1u}, 27, PMiddleOf, 22.5);
    ExpectEveryGroupsPWave({Shape::LowVoltage, 2, 2, 0.56, 1000.0}, 27, PMiddleOf, 22.5);
}

TEST(ECGGeneratedTable, APWaveRisingOutOfALowerBaselineUnderTheNoiseBeginsThere)
{
    // A wandering baseline at 150 bpm under 10 uV of noise, averaged five beats a group: the P
    // wave rises out of a baseline up to 30 uV under the PR level, 15 ms after the previous
    // beat's T end. Every group shows its P onset within 10 ms of the generator's -170 ms, at
    // 360 samples/s (one group's walk stopped where the flank crossed the PR level, -156 ms)
    // and on another draw at 500 (one group's onset was left empty).
    for (const Row& row : {Row{Shape::Wander, 2, 1, 0.33, 360.0}, Row{Shape::Wander, 2, 1, 0.33, 500.0, 1u}})
        ExpectEveryGroupsPWave(row, 26, POnsetOf, 10.0);
}

TEST(ECGGeneratedTable, APWavesGentleStartUnderTheNoiseBeginsWhereItsFlankEases)
{
    // 50 bpm under an electrode in motion, averaged five beats a group, on two draws of the noise
    // (at 500 and 1000 samples/s). A P wave of 0.12 mV over 90 ms rises 4 uV over its first
    // 5 ms: walking back down its flank, a sample the noise took down met the PR level 12 to
    // 16 ms up the wave (-204 and -208 ms for -220), where the flank still rose at more than half
    // its steepest, and the flank eased a few microvolts under the level, at the wave's start.
    // At 75 bpm (1000 samples/s) one group's flank eases 30 uV under the level where the noise
    // hides the wave's start: the level met up the flank (-188 ms for -200) is no onset either.
    // Every group showing a P onset has it within 10 ms of the generator's; one without shows its
    // P wave and the status puts the onset down to the noise.
    for (const Row& row : {Row{Shape::SmallQAndS, 0, 3, 0.79, 500.0, 1u}, Row{Shape::SmallQAndS, 0, 3, 0.79, 1000.0},
                           Row{Shape::SmallQAndS, 1, 3, 0.79, 1000.0}}) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        const bool hidden = run.a.status.Find(wxT("the noise hides where the P wave begins")) != wxNOT_FOUND;
        int shown = 0;
        for (size_t g = 0; g < run.a.result.m_rows.size(); ++g) {
            const std::vector<double>& v = run.a.result.m_rows[g];
            if (!std::isfinite(v[26])) {
                EXPECT_TRUE(hidden && std::isfinite(v[27])) << RowName(row) << ", group " << g << ": " << run.a.status;
                continue;
            }
            ++shown;
            EXPECT_NEAR((v[26] - v[31]) * ms, run.normal.p_onset, 10.0) << RowName(row) << ", group " << g;
        }
        EXPECT_GE(shown, 3) << RowName(row) << ": " << run.a.status;
    }
}

TEST(ECGGeneratedTable, APWaveOnAPrSegmentASwingLiftsIsStillAPWave)
{
    // 50 bpm under an electrode in motion, averaged five beats a group. In one group of a wide
    // notched QRS a slow swing lifts the PR segment 70 uV above the baseline before the P wave,
    // rising on into the QRS: against the level read at the PR segment's start, that rise passed
    // for the next fibrillatory wave. In one group with premature beats the level lies on the
    // lifted PR segment, 86 uV up, and the P wave (0.12 mV) stood 38 uV above it, under a
    // twenty-fifth of the QRS. Read against the line from the baseline before the wave to the PR
    // segment after it, every group of both shows its P wave, and a P onset shown lies within
    // 10 ms of the generator's in the first group.
    for (const Row& row : {Row{Shape::WideNotched, 0, 3, 0.79}, Row{Shape::Premature, 0, 3, 0.79}}) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        const std::vector<std::vector<double>>& rows = run.a.result.m_rows;
        ASSERT_GE(rows.size(), 3u) << RowName(row);
        for (size_t g = 0; g < rows.size(); ++g)
            EXPECT_TRUE(std::isfinite(rows[g][27])) << RowName(row) << ", group " << g << ": " << run.a.status;
        if (std::isfinite(rows[0][26])) {
            EXPECT_NEAR((rows[0][26] - rows[0][31]) * ms, run.normal.p_onset, 10.0) << RowName(row);
        }
        EXPECT_EQ(run.a.status.Find(wxT("no P wave")), wxNOT_FOUND) << RowName(row) << ": " << run.a.status;
    }
}

TEST(ECGGeneratedTable, ThePreviousBeatsTWavesAtAShortRrAreNoPWave)
{
    // 150 bpm on a fibrillating atrium (R-R within +-25 %) under an electrode in motion: in one
    // group the beats that follow their previous beat at 300 ms, not the 434 ms of the group's
    // mean, hold that beat's T wave up to 145 ms before R, which the average keeps as a wave
    // standing clear of the level there. It lies within the previous beat's T wave at the
    // group's shortest R-R: no group shows a P wave.
    RowRun run;
    ExpectNoGroupShowsAPWave({Shape::Fibrillation, 2, 3, 0.79}, run);
}

TEST(ECGGeneratedTable, ABeatCoupledToAPrematureBeatLeavesTheGroupsTEnd)
{
    // 75 bpm, every sixth beat premature (at 62 % of the R-R, left out by the R-amplitude limit):
    // the normal beat before it meets the next beat 496 ms after its R, 74 ms before its own
    // T wave has ended (330 ms after R; the next beat's onset is its R less the longest P-R of
    // 240 ms). The other four beats of its group reach on past their T end: every group shows the
    // T end within 20 ms of the generator's, clean and at 10 uV of noise.
    for (int level = 0; level < 2; ++level) {
        const Row row{Shape::Premature, 1, level, 0.1 + 0.23 * level};
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        ASSERT_GE(run.a.result.m_rows.size(), 3u);
        for (const std::vector<double>& v : run.a.result.m_rows) {
            EXPECT_NEAR((v[36] - v[31]) * ms, run.normal.TEnd(), 20.0) << RowName(row) << ": " << run.a.status;
            EXPECT_NEAR(v[7], run.normal.TEnd() - run.normal.Onset(), 24.0) << RowName(row);
        }
    }
}

TEST(ECGGeneratedTable, WhatAPacingSpikeLeavesInTheAverageIsNoPWaveAndThePWaveFollowsIt)
{
    // A 0.8-mV, 2-ms pacing spike 6 ms before each P wave (0.12 mV over 90 ms): averaged five
    // beats a group under 25 uV of noise and 10 uV of mains hum, the spike leaves a blip higher
    // than the P wave and a few ms long. Every group shows the P wave after it, its peak within
    // a quarter of the wave's length of the generator's middle, at a slow, a normal and a fast rate.
    // At 360 samples/s under 10 uV of noise the averaged spike spans three samples (8 ms), wider
    // than a spike one sample wide in each beat: it is still no P wave (its 0.8 mV read as the
    // peak, 206 ms before R, for the wave's middle at 155).
    for (int rate = 0; rate < 3; ++rate)
        ExpectEveryGroupsPWave({Shape::Pacing, rate, 2, 0.1 + 0.23 * (rate + 2)}, 27, PMiddleOf, 22.5);
    ExpectEveryGroupsPWave({Shape::Pacing, 1, 1, 0.1 + 0.23 * 1, 360.0}, 27, PMiddleOf, 22.5);
}

TEST(ECGGeneratedTable, TheNextBeatsPacingSpikeIsNoPartOfTheTWave)
{
    // At 150 bpm the next beat's spike comes 9 ms after the T wave has ended (215 ms after R);
    // at 250 samples/s it is one sample of 0.8 mV. Under 10 uV of noise every group's T end lies
    // within 20 ms of the generator's, not in the next P wave, and every group shows its P wave.
    const Row row{Shape::Pacing, 2, 1, 0.33, 250.0};
    ExpectEveryGroupsPoint(row, 36, [](const BeatShape& b) { return b.TEnd(); }, 20.0, true);
    ExpectEveryGroupsPWave(row, 26, POnsetOf, 10.0);
}

TEST(ECGGeneratedTable, AWideQrsKeepsThePWaveBeforeIt)
{
    // A 140-ms notched QRS beginning 90 ms before its fiducial point, its P wave 180 ms before
    // the QRS onset (270 ms before R, more than the longest P-R of 240 ms before R): the P-R
    // interval runs from the P wave's onset to the QRS's, so every group shows the P wave,
    // beginning within 10 ms of the generator's -270 ms, at 50 bpm from clean to mains hum.
    for (int level = 0; level < 3; ++level)
        ExpectEveryGroupsPWave({Shape::WideNotched, 0, level, 0.1 + 0.23 * level}, 26, POnsetOf, 10.0);
}

// Each shape at a slow, a normal and a fast rate at the noise levels [first_level, end_level),
// each opening at another phase: every group's T end within 20 ms of the generator's, at most
// one group in `empty_share` without one, and the status says why those are empty.
void ExpectTEndsOfTheGenerator(std::initializer_list<Shape> shapes, int first_level, int end_level, size_t empty_share)
{
    for (const Shape shape : shapes)
        for (int rate = 0; rate < 3; ++rate)
            for (int level = first_level; level < end_level; ++level) {
                const Row row{shape, rate, level, 0.1 + 0.23 * level};
                RowRun run;
                ASSERT_TRUE(RunRow(row, run));
                const double ms = 1000.0 / run.rec.rate;
                const std::vector<std::vector<double>>& rows = run.a.result.m_rows;
                ASSERT_GE(rows.size(), 3u) << RowName(row);
                size_t empty = 0;
                for (size_t g = 0; g < rows.size(); ++g) {
                    if (std::isnan(rows[g][36])) {
                        ++empty;
                        continue;
                    }
                    EXPECT_NEAR((rows[g][36] - rows[g][31]) * ms, run.normal.TEnd(), 20.0)
                        << RowName(row) << ", group " << g;
                }
                EXPECT_LE(empty * empty_share, rows.size()) << RowName(row);
                if (empty > 0) {
                    EXPECT_NE(run.a.status.utf8_string().find("no T end"), std::string::npos) << run.a.status.utf8_string();
                }
            }
}

TEST(ECGGeneratedTable, ABiphasicTWaveEndsWhereItsSecondLobeIsBackAtTheLevel)
{
    // Either order of lobes (at 150 bpm the T wave rises out of an ST segment of 30 ms), from a
    // clean trace to 25 uV of noise and hum: never at the crossing between the lobes; at least
    // half the groups show a T end.
    ExpectTEndsOfTheGenerator({Shape::BiphasicUpDown, Shape::BiphasicDownUp}, 0, 3, 2);
}

TEST(ECGGeneratedTable, ABiphasicTWaveUnderHumEndsWhereItsLobeMeetsTheBaselineNotWhereTheNextPWaveRises)
{
    // At 150 bpm the second lobe (0.2 mV) comes back to the level 215 ms after R, 15 ms before
    // the next P wave; under 25 uV of noise and 10 uV of mains hum the averaged beat after it
    // lies a few microvolts off the level. Every group's T end within 20 ms of the generator's,
    // on two other draws of the noise and at 250 samples/s (where the lobe's return from half its
    // depth to the level spans three samples).
    for (const Row& row : {Row{Shape::BiphasicUpDown, 2, 2, 0.56, 500.0, 1u}, Row{Shape::BiphasicUpDown, 2, 2, 0.56, 500.0, 2u},
                           Row{Shape::BiphasicUpDown, 2, 2, 0.56, 250.0}}) {
        ExpectEveryGroupsPoint(row, 36, [](const BeatShape& b) { return b.TEnd(); }, 20.0, false);
    }
}

TEST(ECGGeneratedTable, ABiphasicTWavesDeeperSecondLobeEndsTheTWaveBeforeTheNextPWave)
{
    // At 150 bpm the two 0.2-mV lobes are alike, and the noise makes the second the deeper in
    // some groups; the next beat's P wave begins 15 ms after the T wave has ended. Under mains
    // hum at 250 samples/s and under an electrode in motion at 360 and 1000 samples/s, no
    // group's T end lies past the middle of that P wave (R-R less its onset and half its width
    // after R).
    for (const Row& row : {Row{Shape::BiphasicUpDown, 2, 2, 0.56, 250.0}, Row{Shape::BiphasicUpDown, 2, 3, 0.79, 360.0},
                           Row{Shape::BiphasicUpDown, 2, 3, 0.79, 1000.0}}) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        const double next_p_middle = kRates[2].rr + run.normal.p_onset + 0.5 * run.normal.p_width;
        ASSERT_GE(run.a.result.m_rows.size(), 3u) << RowName(row);
        for (const std::vector<double>& v : run.a.result.m_rows) {
            if (std::isfinite(v[36])) {
                EXPECT_LT((v[36] - v[31]) * ms, next_p_middle) << RowName(row);
            }
        }
    }
}

TEST(ECGGeneratedTable, ATWaveEndsAtItsGeneratorsEndUnderTheNoiseOfAFewAveragedBeats)
{
    // An upright and an inverted T wave (0.3 and -0.3 mV), and one of 0.09 mV on a low-voltage
    // trace, under 10 uV of noise: a group's average of a few beats keeps enough noise that a
    // sample meets the level before the wave has come down to it, that a ripple of it rises
    // above the level before an inverted T wave, and that a wobble of it flattens the low T
    // wave's fall 20 uV above the level. Three groups in four at least show a T end.
    ExpectTEndsOfTheGenerator({Shape::SmallQAndS, Shape::InvertedT, Shape::LowVoltage}, 1, 2, 4);
}

TEST(ECGGeneratedTable, AFibrillatoryRippleLeavesATEndRightOrEmptyWithItsReason)
{
    // Under 25 uV of noise and hum the average of a few fibrillating beats keeps a 5-7 Hz ripple
    // as steep as the T wave's tail: where it may have moved the T end beyond the tolerance
    // (75 bpm, one group read 362 ms for 330) the group has no T end and the status says so.
    ExpectTEndsOfTheGenerator({Shape::Fibrillation}, 2, 3, 2);
}

TEST(ECGGeneratedTable, AFibrillatingAtriumShowsNoPWaveBeatByBeat)
{
    // 03700181 MCL1, its first two minutes (244 beats), measured beat by beat ("Average 1") with
    // the "Human" values: its baseline holds fine fibrillatory waves and no P wave (none shows in
    // the plotted median beat: python3 scripts/ecg_median_beat.py 03700181 MCL1 --png FILE).
    const std::vector<float> lead = testsupport::Record03700181Lead(120);
    ASSERT_GT(lead.size(), 100u * 500u) << "03700181 is not in " << testsupport::PhysioNetDir();
    ECGSettings settings;
    ASSERT_TRUE(ApplyECGPreset(0, settings));
    settings.m_average = 1;
    Analysis a;
    AnalyseLead(lead, 500.0, settings, a);
    ASSERT_GE(a.result.m_rows.size(), 200u);
    int with_p = 0;
    for (const std::vector<double>& row : a.result.m_rows)
        with_p += std::isfinite(row[26]) ? 1 : 0;
    EXPECT_EQ(with_p, 0) << "of " << a.result.m_rows.size() << " beats";
    EXPECT_NE(a.status.utf8_string().find("no P wave"), std::string::npos) << a.status.utf8_string();
}

TEST(ECGGeneratedTable, NoImpossibleQtOnARealLeadWithTheDialogsOpeningValues)
{
    // Record 100 MLII, its first five minutes, with the values a new dialog shows: its beats end
    // 200 ms after R, before the T wave does (its QT reads about 350 to 380 ms off the plotted
    // median beat: python3 scripts/ecg_median_beat.py 100 MLII --png FILE). A QT shown is one
    // a heart has at its rate, else the cell is empty and the status line says why.
    const std::vector<float> lead = testsupport::Record100Lead(300);
    ASSERT_GT(lead.size(), 250u * 360u) << "record 100 is not in " << testsupport::PhysioNetDir();
    Analysis a;
    AnalyseLead(lead, 360.0, ECGSettings{}, a);
    ASSERT_GE(a.result.m_rows.size(), 50u);
    for (const std::vector<double>& row : a.result.m_rows) {
        if (!std::isfinite(row[7]))
            continue;
        EXPECT_GE(row[7], 330.0) << "QT at R-R " << row[3] << " ms";
    }
    const std::string status = a.status.utf8_string();
    EXPECT_NE(status.find("QT under 30 % of the R-R"), std::string::npos) << status;
}

TEST(ECGGeneratedTable, ATEndTheNoiseHidesIsEmptyAndTheStatusSaysSo)
{
    // A QS lead at 150 bpm: its T wave ends 5 ms before the next P wave begins. Under the noise of
    // an electrode in motion, averaged five beats a group, a T end is either where the generator
    // put it (215 ms after the fiducial point, within 20 ms) or empty with the noise named as the
    // reason; clean, every group keeps its T end there.
    for (const int level : {0, 3}) {
        const Row row{Shape::QS, 2, level, 0.1 + 0.23 * level};
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const double ms = 1000.0 / run.rec.rate;
        const std::string status = run.a.status.utf8_string();
        int empty = 0;
        for (const std::vector<double>& v : run.a.result.m_rows) {
            if (std::isfinite(v[36])) {
                EXPECT_NEAR((v[36] - v[31]) * ms, run.normal.TEnd(), 20.0) << RowName(row);
            } else {
                ++empty;
                EXPECT_TRUE(std::isnan(v[7])) << RowName(row);
            }
        }
        if (level == 0) {
            EXPECT_EQ(empty, 0) << status;
        } else if (empty > 0) {
            // The noise is named, alone or beside another reason ("N where the noise hides ...").
            EXPECT_NE(status.find("have no T end"), std::string::npos) << status;
            EXPECT_NE(status.find("the noise hides where the T wave ends"), std::string::npos) << status;
        }
    }
}

TEST(ECGGeneratedTable, APWaveNoHigherThanTheNoiseIsMissingWithTheNoiseNamedAsTheReason)
{
    // Low voltage: the generator's P wave is 0.036 mV high, under the 40 uV of noise and 50 uV
    // swings of an electrode in motion, which an average of five or six beats keeps at some
    // 30 uV. Where the highest wave in the P-R window stands no higher out of the level than the
    // baseline's noise ranges, or than the averaged beats' spread, the status says that the
    // window holds no wave above the noise, not merely that it holds none, nor that the noise's
    // crests are fibrillatory waves: at 150 bpm, and at 75 bpm on another draw of the noise and
    // at 250 and 1000 samples/s.
    const Row rows[] = {
        {Shape::LowVoltage, 2, 3, 0.1 + 0.23 * 3},
        {Shape::LowVoltage, 1, 3, 0.1 + 0.23 * 3, 500.0, 2u},
        {Shape::LowVoltage, 1, 3, 0.1 + 0.23 * 3, 250.0},
        {Shape::LowVoltage, 1, 3, 0.1 + 0.23 * 3, 1000.0},
    };
    for (const Row& row : rows) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        SCOPED_TRACE(RowName(row));
        ASSERT_LT(run.normal.p_amp, 0.04) << "the row's P wave is meant to be within the noise";
        const std::string status = run.a.status.utf8_string();
        int without = 0;
        for (const std::vector<double>& v : run.a.result.m_rows)
            if (!std::isfinite(v[27]))
                ++without;
        ASSERT_GT(without, 0) << status;
        const std::string said = std::to_string(without) + " of " + std::to_string(run.a.result.m_rows.size()) +
                                 " groups show no P wave: " + std::to_string(without) +
                                 " with no wave above the baseline's noise within the Maximum P-R (240 ms)";
        EXPECT_NE(status.find(said), std::string::npos) << status;
    }
}

TEST(ECGGeneratedTable, ADipOfTheNoiseAfterALowTWaveIsNoSecondLobe)
{
    // A low-voltage lead at 150 bpm under 25 uV of noise with 50 Hz hum: in an average of five
    // beats the 90-uV T wave is followed, before the next P wave, by dips of the noise as deep as
    // a quarter of its raw peak (30 uV raw, 19 uV smoothed), which were taken for a second lobe
    // and ended the T wave 25 ms late. Every group's T wave ends within 20 ms of the generator's.
    ExpectEveryGroupsPoint({Shape::LowVoltage, 2, 2, 0.56}, 36, [](const BeatShape& b) { return b.TEnd(); }, 20.0,
                           false);
}

TEST(ECGGeneratedTable, AWaveRunningOnIntoTheQrsIsNoPWave)
{
    // A wave of a P wave's height and width (0.12 mV over 90 ms) on a clean trace, at 50 and
    // 75 bpm: ending where the QRS begins it is every group's P wave, its peak where the generator
    // put it; peaking 10 ms before the QRS onset, its fall running on into the QRS (as a
    // fibrillatory wave's crest may in an average), it is none, and the status says so.
    struct Case
    {
        double before_qrs; // ms from the wave's onset to the QRS's
        bool p_wave;
    };
    for (const Case c : {Case{90.0, true}, Case{55.0, false}})
        for (const int rate : {0, 1}) {
            const Row row{Shape::SmallQAndS, rate, 0, 0.33};
            BeatShape normal = ShapeOf(row.shape, kRates[rate]);
            normal.p_onset = normal.Onset() - c.before_qrs;
            const BeatShape ectopic = Ectopic(kRates[rate]);
            double length = 0.0;
            const auto schedule = Schedule(row, normal, ectopic, length);
            const ecgsynth::Recording rec = ecgsynth::Generate(500.0, length, schedule, {});
            ECGSettings settings;
            ASSERT_TRUE(ApplyECGPreset(0, settings));
            settings.m_average = 5;
            Analysis a;
            Analyse(rec, settings, a);
            const std::string at = std::to_string(c.before_qrs) + " ms before the QRS, rate " + std::to_string(rate);
            const std::vector<std::vector<double>>& rows = a.result.m_rows;
            ASSERT_GE(rows.size(), 3u) << at;
            for (size_t g = 0; g < rows.size(); ++g) {
                if (c.p_wave)
                    EXPECT_NEAR((rows[g][27] - rows[g][31]) * 1000.0 / rec.rate, normal.p_onset + 0.5 * normal.p_width,
                                4.0)
                        << at << ", group " << g;
                else
                    EXPECT_TRUE(std::isnan(rows[g][26]) && std::isnan(rows[g][27])) << at << ", group " << g;
            }
            EXPECT_EQ(a.status.Find(wxT("no P wave")) != wxNOT_FOUND, !c.p_wave) << at << ": " << a.status;
        }
}

TEST(ECGGeneratedTable, APWaveWhoseHighestSampleTheNoiseTookDownStillStandsOut)
{
    // In an average of five beats a P wave of 0.12 mV under an electrode in motion (18 uV of
    // white noise left), or of 36 uV under 25 uV of noise with 50 Hz hum (a low-voltage lead),
    // may have its highest sample within twice the range the noise spans over the flattest 20 ms:
    // the wave, as it stands over its peak, does not lie within it. Every group shows its P
    // wave, its peak within 20 ms of the generator's (a sixth of its width: where the wave lies,
    // not where the noise on its crest is highest).
    for (const Row& row :
         {Row{Shape::QS, 2, 3, 0.79}, Row{Shape::LowVoltage, 0, 2, 0.56}, Row{Shape::LowVoltage, 2, 2, 0.56}})
        ExpectEveryGroupsPWave(row, 27, [](const BeatShape& b) { return b.p_onset + 0.5 * b.p_width; }, 20.0);
}

TEST(ECGGeneratedTable, APWaveRisingOutOfABaselineTheMotionMovedDeeperThanTheWaveIsFound)
{
    // A wide QRS at 50 bpm under an electrode in motion at 250 samples/s, averaged five beats a
    // group: in one group the baseline before the P wave (0.12 mV, 70 ms before the window of
    // the longest P-R) lies some 100 uV under the PR level, deeper than the wave stands above
    // it, where the beats' baselines spread by 60 uV. Every group shows its P wave, peaking
    // within a quarter of its length of the generator's middle.
    ExpectEveryGroupsPWave({Shape::WideNotched, 0, 3, 0.79, 250.0}, 27, PMiddleOf, 22.5);
}

TEST(ECGGeneratedTable, ARowMeasuredAgainOnItsAverageReadsTheAmplitudesTheTableShows)
{
    // A low-voltage lead at 1000 samples/s under 25 uV of noise and hum (R 0.3 mV, q 24 uV, s 36
    // uV, P 0.036, T 0.09), and fibrillatory waves at 150 bpm (no P wave: the level is read on the
    // rest after the T end of the group's earliest beat): the last group's row measured again
    // from its own points on its averaged beat, as after a point is moved back where it was,
    // shows the amplitudes the table shows (the level they are read against is found from those
    // points again).
    for (const Row& row : {Row{Shape::LowVoltage, 1, 2, 0.56, 1000.0}, Row{Shape::Fibrillation, 2, 1, 0.33}}) {
        RowRun run;
        ASSERT_TRUE(RunRow(row, run));
        const std::vector<double>& shown = run.a.result.m_rows.back();
        std::vector<double> again = shown;
        ECGRemeasure(run.a.result.m_last_average, again, run.rec.rate, run.a.params, run.a.result.m_last_shortest_rr,
                     run.a.result.m_last_qrs_aligned);
        for (const size_t e : {14u, 15u, 16u, 17u, 18u, 20u}) {
            if (e == 14u && !std::isfinite(run.normal.p_onset))
                continue;
            EXPECT_TRUE(std::isfinite(shown[e])) << RowName(row) << ", entry " << e;
            EXPECT_DOUBLE_EQ(again[e], shown[e]) << RowName(row) << ", entry " << e;
        }
    }
}
