// The arithmetic of the ERG module, without windows: the sweeps (one per block holding the
// channel) sorted into recording groups, the average of the selected sweeps of each group, the A
// and B waves of a group average, the light stimulus read from its cell, and the export of the
// group averages.
//
// A group none of whose sweeps is selected has no average (an empty trace): it gets no result
// values, no trace and an empty export field. A wave whose window holds no sample is not found:
// its values are NaN in the row. Nor is a response that does not stand out of the noise: with
// the noise the average carries (told by its sweeps' scatter about it, or for a group of one
// sweep by that sweep's scatter from sample to sample, and by how far that sweep still rises
// after its b-wave), a trough-to-peak amplitude that noise alone could reach leaves A, B and the
// amplitude empty.
// Nor, then, is a wave the response lacks: an a-wave that does not fall below the baseline (the
// line from the average's first sample, at the flash, to its last), or a b-wave from which the
// average never falls back towards it, by more than that noise reaches; a b-wave without an
// a-wave is measured from the baseline.
#pragma once

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include <wx/string.h>

#include "dsp/CERGClassifierData.h"

class CErgGroups
{
public:
    // The 11 values of a group's results row.
    enum Entry
    {
        SEL = 0,
        AMPLITUDE = 1,
        IMPLICIT_TIME = 2,
        LIGHT = 3,
        A_WAVE = 4,
        B_WAVE = 5,
        TIME_TO_A = 6,
        NOTES = 7,
        A_INDEX = 9,
        B_INDEX = 10,
        ROW_SIZE = 11,
    };
    // Intervals above this many seconds start a new group when the sweeps carry no groups.
    static constexpr double kGroupGap = 10.0;

    // Takes the document's sweep records and sample series (same order; either may be longer).
    void SetSweeps(std::vector<CERGClassifierData> sweeps, std::vector<const std::deque<float>*> data);
    void Clear();
    // Gives groups and positions to sweeps recorded without them; counts the groups and finds
    // the longest sweep.
    void CreateGroupsIfMissing();

    int SweepCount() const { return static_cast<int>(m_sweeps.size()); }
    int GroupCount() const { return m_group_count; }
    long LongestSweep() const { return m_longest; }
    std::vector<CERGClassifierData>& Sweeps() { return m_sweeps; }
    const std::vector<CERGClassifierData>& Sweeps() const { return m_sweeps; }
    // The samples of sweep i; null when it has none.
    const std::deque<float>* SweepData(int i) const;
    // The sweeps of group k (0-based), in order.
    std::vector<int> SweepsOfGroup(int k) const;
    // The smallest and largest sample of sweep i (both 0 for a sweep without samples), found once
    // when the groups are made.
    void SweepRange(int i, double& min, double& max) const;

    // Rebuilds every group's average from the sweeps' include flags.
    void AverageAllGroups();
    // Rebuilds group k's average over the `sweeps` whose entry of `checked` is set; those flags
    // become the sweeps' include flags.
    void AverageSweeps(int k, const std::vector<int>& sweeps, const std::vector<bool>& checked);
    // Group k's average: LongestSweep() values, or empty when the group has none.
    const std::vector<float>& Average(int k) const;
    // Standard deviation of the noise left on group k's average: each averaged sweep's departure
    // from the average, less its own offset and drift (a straight line), pooled over the sweeps
    // and divided down by their number. An average of one sweep has that sweep's noise, read from
    // the median size of its second differences (which a drift and the response's few sharp
    // bends leave alone; noise slower than a few samples shows less there). NaN without a sweep
    // of three samples or more.
    double AverageNoise(int k) const;
    // Whether sweep i holds a gap of the recording (a sample without a value: NaN or infinite).
    // Such a sweep stays selected but is left out of its group's average and noise.
    bool HoldsGap(int i) const;
    // How many selected sweeps of group k its last average left out for a gap.
    int GapSweeps(int k) const;
    // Whether group k's average is a single sweep whose noise AverageNoise reads from the
    // sweep's own scatter from sample to sample.
    bool NoiseOfOneSweep(int k) const;

    // The results row of an average for the windows `windows_ms` (A start, A end, B start, B end)
    // at `rate` samples per second. Bounds are clamped to 0 .. the average's length. With the
    // average's `noise` known, an amplitude below what that noise reaches by chance in the two
    // windows (one time in a thousand) is no response: the waves are left empty and `why` says so.
    // Likewise for a missing a-wave or b-wave alone (see above). With `one_sweep` (the noise read
    // from a single sweep's scatter from sample to sample, which misses noise slower than a few
    // samples) B - A also rises by kOneSweepReturns times the largest rise of the average above
    // its baseline after the b-wave: a response comes back to its baseline, where noise
    // low-passed below the sampling rate wanders on as far after the b-wave's window as in it.
    static std::vector<double> WaveRow(const std::vector<float>& average, const std::vector<double>& windows_ms,
                                       double rate, double noise = std::numeric_limits<double>::quiet_NaN(),
                                       wxString* why = nullptr, bool one_sweep = false);
    // A single sweep of noise low-passed at 20 to 150 Hz rises after its b-wave by 0.55 times its
    // B - A or more; a response under white noise (B - A 22 times its SD or more) by 0.23 of it at
    // most, white noise alone by some 6 SDs over a few hundred samples: a single sweep's response
    // under white noise needs a B - A of some 15 SDs.
    static constexpr double kOneSweepReturns = 2.5;
    // Group k's row (WaveRow of its average and noise); `why`, when given, gets why its waves are
    // empty, after the sweeps left out of the average for a gap, or nothing.
    std::vector<double> GroupRow(int k, const std::vector<double>& windows_ms, double rate, wxString* why) const;
    // The rows of every group; the light stimuli go into entry 3 (missing: the group number).
    // `why`, when given, gets one text per group: why its waves are empty, or nothing; it first
    // names the sweeps left out of the average for a gap.
    std::vector<std::vector<double>> Rows(const std::vector<double>& windows_ms, double rate,
                                          const std::vector<double>& lights,
                                          std::vector<wxString>* why = nullptr) const;
    // The light stimulus typed into a group's "Light Stimulus" cell (typednumber::Read: a point or
    // the locale's decimal separator, the whole text one number): true with `light`; false,
    // `light` unchanged, for any other text, empty text included.
    static bool ReadLight(const wxString& text, double& light);
    // "Average ERG Group Data", the group headers, then one line per sample of the longest
    // average, every value in the C locale with six decimals and followed by a comma. Empty when
    // no group has an average.
    std::string ExportText() const;

private:
    std::vector<CERGClassifierData> m_sweeps;
    std::vector<const std::deque<float>*> m_data;
    std::vector<std::vector<float>> m_averages;
    std::vector<double> m_noise;
    std::vector<bool> m_one_sweep;
    std::vector<std::pair<float, float>> m_ranges;
    std::vector<bool> m_holds_gap;   // per sweep
    std::vector<int> m_gap_sweeps;   // per group
    int m_group_count = 0;
    long m_longest = 0;
};
