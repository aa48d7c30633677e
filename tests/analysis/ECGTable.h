// Shared steps of the ECG tables over generated recordings (ECGSynth.h): a recording analysed as
// the ECG module does it, the faults of one row said as failed expectations say them, the beats
// found matched to the generator's, and the ratchet of rows that still go wrong.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
    out.classifier.Classify(out.params);
    const double rate = rec.rate;
    const auto block_rate = [rate](int) { return rate; };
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
