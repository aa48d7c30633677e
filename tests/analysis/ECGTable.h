// Shared steps of the ECG tables over generated recordings (ECGSynth.h): a recording analysed as
// the ECG module does it, the faults of one row said as failed expectations say them, the beats
// found matched to the generator's, and the ratchet of rows that still go wrong.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "analysis/ECGSynth.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "support/TestSupport.h"

namespace ecgtable {

// What the analysis made of a recording.
struct Analysis
{
    std::vector<CECGClassifierData> cycles;
    CECGClassifier classifier;
    std::vector<double> params;
    CECGGroupAverager::Result result;
    wxString status;
};

inline void Analyse(const ecgsynth::Recording& rec, const ECGSettings& settings, Analysis& out)
{
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(rec.ecg.size()),
                               {[&](int i) { return rec.ecg[static_cast<size_t>(i)]; }}, rec.rate);
    std::vector<std::deque<float>> windows;
    out.cycles = ecgtest::DetectWholeFile(data, rec.ecg, static_cast<float>(rec.rate), &windows, &out.params, settings);
    out.classifier.SetBeats(out.cycles);
    const double rate = rec.rate;
    const auto block_rate = [rate](int) { return rate; };
    out.classifier.Classify(out.params, block_rate);
    out.classifier.SortIntoGroups(out.params, 0, block_rate);
    out.result = CECGGroupAverager(out.classifier, windows, block_rate).Calculate(out.params);
    out.status = ECGCalculationStatus(out.result, out.params);
}

// What one row of a table got wrong: each check that failed, said as a failed expectation says
// it.
class RowFaults
{
public:
    template <typename... T> void Add(const T&... parts)
    {
        std::ostringstream text;
        (text << ... << parts);
        m_faults.push_back(text.str());
    }
    void Near(double value, double truth, double within, const std::string& what)
    {
        if (!(std::fabs(value - truth) <= within))
            Add(what, ": ", value, " for ", truth, " (within ", within, ")");
    }
    void True(bool holds, const std::string& what)
    {
        if (!holds)
            Add(what);
    }
    const std::vector<std::string>& Faults() const { return m_faults; }

private:
    std::vector<std::string> m_faults;
};

// The generator's beat each beat found is (-1: none), matching an R wave found within `within`
// samples of the generator's. Every beat the search can reach (R from half the shortest R-R the
// settings allow, `max_rate`, after the opening) is found once, and no other; the last R wave
// closes the last beat (from R to R) and is no beat of its own.
inline std::vector<int> MatchBeats(const ecgsynth::Recording& rec, const Analysis& a, double max_rate, long within,
                                   const std::string& name, RowFaults& faults)
{
    const long first = static_cast<long>(0.5 * 60.0 * rec.rate / max_rate) + 1;
    long last = -1; // the closing R wave
    for (const ecgsynth::BeatTruth& b : rec.beats)
        if (b.r < static_cast<long>(rec.ecg.size()) - static_cast<long>(0.1 * rec.rate))
            last = std::max(last, b.r);
    std::vector<int> found_as(rec.beats.size(), -1);
    const size_t detected = a.cycles.size() >= 2 ? a.cycles.size() - 2 : 0;
    std::vector<int> truth_of(detected, -1);
    for (size_t k = 0; k < detected; ++k) {
        const long r = a.cycles[k].m_r_index;
        for (size_t b = 0; b < rec.beats.size(); ++b)
            if (std::labs(rec.beats[b].r - r) <= within) {
                if (found_as[b] != -1)
                    faults.Add(name, ": beat at ", rec.beats[b].r, " found twice");
                found_as[b] = static_cast<int>(k);
                truth_of[k] = static_cast<int>(b);
            }
        if (truth_of[k] < 0)
            faults.Add(name, ": a beat invented at sample ", r);
    }
    for (size_t b = 0; b < rec.beats.size(); ++b)
        if (rec.beats[b].r >= first + 10 && rec.beats[b].r < last && found_as[b] < 0)
            faults.Add(name, ": the beat at sample ", rec.beats[b].r, " is missed");
    return truth_of;
}

// The peak of each wave the generator draws in `shape`, against its baseline (mV): the R at the
// fiducial point (a QS or rS lead's deepest point, where the Q and S points lie too), the q and s
// waves of an upright QRS (its lowest corners before and after R; a q wave only as its first
// deflection, not the S wave between an r and an R'), a T wave of one lobe (its
// furthest corner) and the P wave (its raised cosine's top); NaN for a wave the shape lacks. At a
// regular rhythm (`rr` ms; NaN for none) the beats before and after add to each wave what they
// draw there (the next P wave on a T wave), and the T and P waves' tops are those of the sum. With
// each, how far the wave falls from its top within half a sample period at `samples_per_s`: what a
// top lying between samples leaves unread.
struct WavePeak
{
    double height = ecgsynth::kNone;
    double between_samples = 0.0;
    double at = 0.0; // ms from R
};
struct WavePeaks
{
    WavePeak p, q, r, s, t;
};
inline WavePeaks PeaksOf(const ecgsynth::BeatShape& shape, double samples_per_s, double rr = ecgsynth::kNone)
{
    const auto drawn = [&](double t) {
        double y = ecgsynth::BeatAt(shape, t);
        if (std::isfinite(rr))
            y += ecgsynth::BeatAt(shape, t - rr) + ecgsynth::BeatAt(shape, t + rr);
        return y;
    };
    const auto peak = [&](double at, double height) {
        WavePeak out{height, 0.0, at};
        const double half = 500.0 / samples_per_s;
        for (int k = -20; k <= 20; ++k)
            out.between_samples =
                std::max(out.between_samples, std::fabs(height - drawn(at + half * static_cast<double>(k) / 20.0)));
        return out;
    };
    // The top of the sum over [from, to] on the side of `side`.
    const auto top = [&](double from, double to, double side) {
        double at = from;
        for (double t = from; t <= to; t += 0.05)
            if (side * drawn(t) > side * drawn(at))
                at = t;
        return peak(at, drawn(at));
    };
    WavePeaks out;
    double r = ecgsynth::kNone;
    for (const ecgsynth::Corner& c : shape.qrs)
        if (c.t == 0.0)
            r = c.v;
    out.r = peak(0.0, r);
    if (r > 0.0) {
        const ecgsynth::Corner* q = nullptr;
        const ecgsynth::Corner* s = nullptr;
        bool upright_before = false; // a q wave is the first deflection: none after an r wave
        for (const ecgsynth::Corner& c : shape.qrs) {
            const ecgsynth::Corner*& wave = c.t < 0.0 ? q : s;
            if (c.t != 0.0 && c.v < 0.0 && (!wave || c.v < wave->v) && !(c.t < 0.0 && upright_before))
                wave = &c;
            upright_before = upright_before || (c.t < 0.0 && c.v > 0.0);
        }
        if (q)
            out.q = peak(q->t, q->v);
        if (s)
            out.s = peak(s->t, s->v);
    }
    const ecgsynth::Corner* furthest = nullptr;
    bool one_lobe = true;
    for (const ecgsynth::Corner& c : shape.st_t) {
        one_lobe = one_lobe && !(furthest && c.v * furthest->v < 0.0);
        if (!furthest || std::fabs(c.v) > std::fabs(furthest->v))
            furthest = &c;
    }
    if (one_lobe && furthest && furthest->v != 0.0)
        out.t = top(shape.End(), shape.TEnd(), furthest->v);
    if (std::isfinite(shape.p_onset))
        out.p = top(shape.p_onset, shape.p_onset + std::max(shape.p_width, shape.p2_delay + shape.p2_width), 1.0);
    return out;
}

// How many of a group's `averaged` beats its average holds at `t` ms from R. Each beat is
// averaged up to its own next beat's onset, the settings' longest P-R before that beat's R:
// `reach` holds, for each beat, that onset in ms from its own R (the generator's R-R to the next
// beat less that P-R); empty, every beat reaches every wave. A sample fewer than two beats reach
// holds all of them, each window as it was cut. On an irregular rhythm (atrial fibrillation at
// 150 bpm, R-R 300 to 500 ms, less 240 ms) a T top 155 ms after R is held by the two to four beats
// whose next beat came late, or by all five where fewer than two did.
inline int BeatsAt(double t, int averaged, const std::vector<double>& reach)
{
    if (reach.empty() || t < 0.0)
        return averaged;
    const auto holding = std::count_if(reach.begin(), reach.end(), [t](double end) { return t < end; });
    return holding >= 2 ? static_cast<int>(holding) : averaged;
}

// Each amplitude a group's row shows (entries 14 to 18 and the QR amplitude, 20) against the
// generator's wave (`at`: the row and group for the fault's key, "P amp 2"). The reading carries
// what the group's average of `averaged` beats keeps of the noise: of the white noise, the
// electrode's swings and the fibrillatory waves their standard deviation over the root of the
// beats the average holds at the wave's top (BeatsAt with `reach`: they are not locked to the
// beat), and of the mains hum its whole amplitude (at a heart rate whose R-R is a whole number of
// the hum's periods it is the same in every beat); a wave stands on the level read before the
// QRS, which every beat reaches and which carries as much over the root of all of them. Within
// the root of the sum of the two variances (the wave's top and the level each read once, over
// the root of two where every beat reaches both), the swings and fibrillatory waves counted twice:
// they are as slow as the waves, and no reading over a wave's top takes anything off them, where
// the white noise of a top read over its samples is a fraction of that of one sample (the
// extreme sample of a noisy top lies one to two of them beyond the wave). Plus what a top between
// samples leaves unread and 2 % of the wave. A wandering baseline (sines of `noise.wander` at
// 0.15 and 0.33 Hz) is taken off each beat by the line through its level and the next beat's,
// `rr` ms on; what that line leaves of it between the level (read up to `level_at` ms from R) and
// the wave's top is what the sines' bend makes over that span, A w^2 / 2 (t - t0) (t0 + rr - t)
// for each.
inline void CheckAmplitudes(const std::vector<double>& v, const WavePeaks& truth, const ecgsynth::Noise& noise,
                            int averaged, double level_at, double rr, const std::string& at, RowFaults& faults,
                            const std::vector<double>& reach = {})
{
    const double all = static_cast<double>(std::max(averaged, 1));
    const auto kept = [&](double t) {
        const double top = static_cast<double>(std::max(BeatsAt(t, averaged, reach), 1));
        return (noise.white + 2.0 * std::hypot(noise.motion, noise.fibrillation)) * std::sqrt(1.0 / top + 1.0 / all) +
               noise.mains;
    };
    const auto wander = [&](double t) {
        if (noise.wander == 0.0 || !std::isfinite(rr))
            return 0.0;
        const double apart = std::fabs(t - level_at) / 1000.0;
        double bend = 0.0;
        for (const double hz : {0.15, 0.33})
            bend += noise.wander * std::pow(2.0 * ecgsynth::kPi * hz, 2) / 2.0;
        return bend * apart * (rr / 1000.0 + apart);
    };
    const auto check = [&](size_t entry, const WavePeak& wave, const char* what) {
        if (std::isfinite(wave.height) && std::isfinite(v[entry]))
            faults.Near(v[entry], wave.height,
                        kept(wave.at) + wander(wave.at) + wave.between_samples + 0.02 * std::fabs(wave.height),
                        std::string(what) + ", " + at);
    };
    check(14, truth.p, "P amp");
    check(15, truth.q, "Q amp");
    check(16, truth.r, "R amp");
    check(17, truth.s, "S amp");
    check(18, truth.t, "T amp");
    if (std::isfinite(truth.q.height))
        check(20, {truth.r.height - truth.q.height, truth.r.between_samples + truth.q.between_samples, truth.q.at},
              "QR amp");
}

// The faults a table still shows, by row: each row's faults by their kind and group ("T end 3",
// "P onset 0"), as FaultKey names them.
using StillWrong = std::map<std::string, std::set<std::string>>;

// A fault of row `name` by its kind and group: "T end, <row>, group 3: 344 for 370 (within 20)" is
// "T end 3", "a P wave invented at -300 ms, <row>, group 2" is "a P wave invented 2"; a fault of the
// row as a whole ("<row>: 2 groups") is what follows the row's name.
inline std::string FaultKey(const std::string& name, const std::string& fault)
{
    const size_t at = fault.find(name);
    if (at == std::string::npos)
        return fault;
    std::string rest = fault.substr(at + name.size());
    if (at == 0)
        return rest.size() > 2 ? rest.substr(2) : rest;
    std::string kind = fault.substr(0, at);
    while (!kind.empty() && (kind.back() == ' ' || kind.back() == ','))
        kind.pop_back();
    const size_t where = kind.find(" at ");
    if (kind.rfind("a P wave invented", 0) == 0 && where != std::string::npos)
        kind.erase(where);
    const std::string group = ", group ";
    if (rest.rfind(group, 0) == 0) {
        size_t end = group.size();
        while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
            ++end;
        return kind + " " + rest.substr(group.size(), end - group.size());
    }
    return kind;
}

// The faults of a listed row print ("still wrong:"), each listed fault must still be there
// (`came_right` when it is not: take it off), and any fault not listed fails the test and prints
// the row's whole entry for the list ("wrong and not listed:").
inline void Ratchet(const std::string& name, const RowFaults& found, const StillWrong& listed, int& counted,
                    const char* came_right, const char* still, const char* unlisted)
{
    const auto row = listed.find(name);
    std::set<std::string> seen;
    bool other = false;
    for (const std::string& fault : found.Faults()) {
        const std::string key = FaultKey(name, fault);
        seen.insert(key);
        if (row != listed.end() && row->second.count(key) > 0) {
            ++counted;
            std::cout << still << fault << "\n";
        } else {
            other = true;
            ADD_FAILURE() << fault;
        }
    }
    if (other) {
        std::cout << unlisted << " {\"" << name << "\", {";
        const char* comma = "";
        for (const std::string& key : seen) {
            std::cout << comma << "\"" << key << "\"";
            comma = ", ";
        }
        std::cout << "}},\n";
    }
    if (row != listed.end()) {
        for (const std::string& key : row->second) {
            EXPECT_GT(seen.count(key), 0u) << name << ": " << key << came_right;
        }
    }
}

} // namespace ecgtable
