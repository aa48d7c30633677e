// The beats of the ECG analysis without windows: the R-wave thresholds, acceptance of each
// detected beat against the artifact limits of the settings record, the user's hand ticks, the
// grouping of the accepted beats by a number of beats or a number of seconds, and the outlier
// text.
//
// `m_classifier_data` is the detection's list: one record per beat in time order, then the
// lower-limit and the upper-limit summary records, so it holds BeatCount() + 2 records (or none).
// `m_group_starts` has one more entry than there are groups; group g covers the beat indices from
// entry g up to, not including, entry g + 1. Beats after the last entry belong to no group.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "dsp/CECGClassifierData.h"

// The R-wave thresholds of the detection: the extremes of the smoothed derivative of the lead the
// search reads (without its pacing spikes), where the series holds three or more stretches of
// the slowest heart's R-R (that of the slowest species, or, in a series too short for three of
// those, of `least_rate` bpm, the settings' least rate, where that is faster) the largest of the
// stretches' extremes that lies with the others (a jump of the electrode sets none), divided by
// the sensitivity, which is kept within 2 to 100. The channel's own derivative goes to
// `derivative` when one is given.
struct ECGThresholds
{
    double m_derivative_max = 0.0;
    double m_derivative_min = 0.0;
    float m_upper = 0.0f;
    float m_lower = 0.0f;
};
ECGThresholds ECGDetectionThresholds(const std::deque<float>& channel_data, float rate, double sensitivity,
                                     std::deque<float>* derivative = nullptr, double least_rate = 0.0);

// The stretch between the raw graph's two cursors (display points, either order) within
// [0, count]: from the first cursor (0 without one) to the second (count without one); a cursor
// before the data starts at 0, and a stretch ending before its start is the whole data.
struct ECGSelection
{
    int m_start = 0;
    int m_end = 0;
};
ECGSelection ECGSelectionBetween(const std::vector<float>& cursors, int count);

// The R waves the raw graph marks over [start, end) of `count` display points: the peaks the
// detection finds on the display values without their pacing spikes, with the derivative of
// those (ECGDetectionThresholds' thresholds are of it) and the spacing of the highest rate
// (`max_rate` beats a minute at `rate` points a second); the deepest points on a lead whose QRS
// points down. None with a rate that is not positive.
std::vector<int> ECGDisplayRWaves(const std::deque<float>& shown, int count, float upper, float lower, int start,
                                  int end, double max_rate, double rate);

class CECGClassifier
{
public:
    // Indices of the settings record that this class reads.
    enum EParam
    {
        PARAM_AVERAGE_AMOUNT = 2,
        PARAM_MIN_RATE = 3,
        PARAM_MAX_RATE = 4,
        PARAM_R_AMPLITUDE_LOW = 11,
        PARAM_R_AMPLITUDE_HIGH = 12,
        PARAM_ACTIVITY_LOW = 13,
        PARAM_ACTIVITY_HIGH = 14,
        PARAM_NOISE_LOW = 15,
        PARAM_NOISE_HIGH = 16,
        PARAM_MINIMUM_LOW = 31,
        PARAM_MINIMUM_HIGH = 32,
        PARAM_COUNT = 33
    };

    // Sampling rate (samples/s) of the block with the given block index.
    using BlockRate = std::function<double(int block_number)>;

    // Takes a new detection: replaces every beat and every state, and empties the groups.
    void SetBeats(std::vector<CECGClassifierData> records);
    void Clear();

    int BeatCount() const;
    int GroupCount() const { return static_cast<int>(m_group_starts.size()) - 1; }
    // The beat range of group g, [first, last), bounded by the beats present; {0, 0} for none.
    std::pair<int, int> GroupRange(int g) const;
    bool IsAccepted(int beat) const;

    // Writes 1 or 0 into every beat: 1 when each measure lies above its lower limit and at or
    // below its upper limit. While hand states are kept (`m_cycles_edited`), beats whose state
    // is neither 0 nor 1 are left as they are. A minimum rate of 0 sets no upper bound on the
    // R-R interval; a maximum rate of 0 or below accepts no beat. With each block's sampling
    // `rate`, an R-R up to a spike's width (CAutoMarkCalculation::ECGSpikeWidth) shorter than the
    // maximum rate's is within it: the R waves are read to within that.
    void Classify(const std::vector<double>& params, const BlockRate& rate = {});

    // Rebuilds the groups over the accepted beats. params[2] > 0: groups of that many beats;
    // below 0: groups of that many seconds, counted in each block's own samples from `rate`.
    // A beat of another block closes the open group before it and opens the next one.
    // `range_start` is the sample the first time group is measured from. No beat: no group.
    void SortIntoGroups(const std::vector<double>& params, int range_start, const BlockRate& rate);

    // The outlier text over the listed groups.
    wxString OutlierText() const;
    // The status of a classification that left no beat in a group: when every beat's R amplitude
    // lies outside the settings' limits (a lead in another unit than they are set in: an ECG in
    // uV against limits in mV), it says so with the limits and the amplitudes' range; else when
    // most beats were rejected for an R-R shorter than the maximum rate allows, it says that with
    // their R-Rs' range and the rate.
    wxString NoGroupText(const std::vector<double>& params) const;

    // The user ticked (or unticked) beat `beat`; returns true when the state changed.
    // Unticked: state 2 becomes 0, another non-zero state -2. Ticked: a state other than 1
    // becomes 2. Hand states other than returning to 0 set `m_cycles_edited`.
    bool SetTicked(int beat, bool ticked);

    std::vector<CECGClassifierData> m_classifier_data;
    std::vector<int> m_group_starts{0};
    // Hand states are kept through the next classification while this is set.
    bool m_cycles_edited = false;

private:
    // NoGroupText where the R amplitudes are not what kept the beats out.
    wxString RateText(const std::vector<double>& params) const;
};
