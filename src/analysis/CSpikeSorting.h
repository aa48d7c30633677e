// The arithmetic of the spike-sorting module, without windows: its settings record, the groups of
// spikes (N spikes or N seconds a group) with the outlier report and one results row per group,
// the spikes of a group as curves on the spike graph with their average, and the text of the
// average-spike export.
//
// Spike positions and windows are samples of the searched block at that block's rate: every
// conversion to seconds here takes that rate.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <wx/string.h>

#include "dsp/CSpikeClassifierData.h"
#include "graphs/CRealPoint.h"
#include "model/COfflineCalcData.h"

// The settings of the module as its controls show them. The record's numbers (stored format):
// m_channels[0] spike channel id; m_params[0] 1 complete block, 0 between the cursors;
// m_params[1] minimum amplitude (channel units); m_params[2] spike duration (ms); m_params[3] +N
// spikes a group or -N seconds a group.
struct SpikeSettings
{
    static constexpr double MAX_AMPLITUDE = 100.0;
    static constexpr double MAX_DURATION = 10000.0;
    static constexpr int MAX_GROUP_SIZE = 100;

    int m_channel = 0;
    bool m_complete_block = true;
    double m_min_amplitude = 0.0;
    double m_duration_ms = 10.0;
    int m_group_size = 1;
    // 0 spikes ("beats"), 1 seconds.
    int m_group_unit = 0;
};

// The record's settings over `defaults`: a record with fewer than four numbers keeps the numbers
// of `defaults`; a number that is not a number keeps its default; values are brought into their
// control's range before truncation (a group size of 0 becomes 1).
SpikeSettings LoadSpikeSettings(const COfflineCalcData& record, const SpikeSettings& defaults = {});
// Writes `settings` into `record` (exactly four numbers; the channel as the first channel).
void SaveSpikeSettings(const SpikeSettings& settings, COfflineCalcData& record);

// The widest X range of the spike graph, seconds around the peak: half the duration either side.
struct SpikeViewLimits
{
    double m_min = 0.0;
    double m_max = 0.0;
};
SpikeViewLimits SpikeViewTimes(double duration_ms);

// Spikes of a search result: the records less the two limit records the search appends.
int SpikeCount(const std::vector<CSpikeClassifierData>& records);

struct SpikeGroups
{
    // 0, then one past the last spike of every closed group; spikes after the last closed group
    // belong to none.
    std::vector<int> m_group_starts;
    // "Outliers \n\n" and one line per spike of another type within a closed group.
    wxString m_report;
    int NumGroups() const { return m_group_starts.empty() ? 0 : static_cast<int>(m_group_starts.size()) - 1; }
};

// Closes groups over the first `count` spikes of `records`. Unit 0: a group closes with its
// size-th spike of `current_type`. Unit 1: groups of `size` seconds at `rate` samples per second;
// the first boundary lies that many samples after `range_start` (block samples; -1 for a whole
// block) and a spike of `current_type` at or after the boundary closes the group and moves the
// boundary on by one step. Spikes of other types count in no group and are listed in the report.
SpikeGroups GroupSpikes(const std::vector<CSpikeClassifierData>& records, int count, int current_type, int unit,
                        int size, long range_start, double rate);

// One row per group: group index, Time (the first spike's position / rate, seconds), Height (the
// mean peak value of the group's spikes of `current_type`, channel units) and Width (their mean
// width above half the height, ms); not a number without such a spike.
std::vector<std::vector<double>> SpikeGroupRows(const std::vector<CSpikeClassifierData>& records,
                                                const std::vector<int>& group_starts, double rate,
                                                int current_type = 0);

// The scatter of the first `count` spikes: measure `y_measure` against `x_measure` (0 height,
// 1 width in ms at `rate`, 2 shape) as fractions 0..1 of the ranges written into `scale` (X max,
// X min, Y max, Y min; from 0 for positive values, a tenth of the range beyond).
std::vector<CRealPoint> SpikeMeasurePoints(const std::vector<CSpikeClassifierData>& records, int count, int y_measure,
                                           int x_measure, double rate, double scale[4]);

// The average of the windows of the spikes s .. e-1 of `current_type`, over the whole window
// (zeros when none counts or when a window of the group is missing).
std::vector<float> SpikeGroupAverage(const std::vector<CSpikeClassifierData>& records,
                                     const std::vector<std::deque<float>>& snippets, int s, int e, int current_type);

// The spike graph of one group.
struct SpikeCurves
{
    // The other spikes of the current type (grey).
    std::vector<std::vector<CRealPoint>> m_group;
    // The selected spike (black); empty without one.
    std::vector<CRealPoint> m_selected;
    // The group's average (red).
    std::vector<CRealPoint> m_average;
    // The average over the whole window.
    std::vector<float> m_average_spike;
    // Window samples inside the X range: from m_first_shown up to, not including, m_last_shown.
    int m_first_shown = 0;
    int m_last_shown = 0;
    // False when the group has no windows to show (the graph keeps its picture).
    bool m_drawn = false;
};

// The curves of the spikes s .. e-1 with `selected` (-1 none) in black. `scale` is X max, X min
// (seconds around the peak), Y max, Y min: the X pair is first clamped to `limits`. Window
// samples are taken at `rate` samples per second; points lie from 0 to 1 across the plot, and a
// Y range without extent or any value that is not finite gives no point.
SpikeCurves BuildSpikeCurves(const std::vector<CSpikeClassifierData>& records,
                             const std::vector<std::deque<float>>& snippets, int s, int e, int selected,
                             int current_type, double scale[4], const SpikeViewLimits& limits, double rate);

// The average-spike export: its title line, then one fixed six-decimal C-locale value a line.
std::string SpikeAverageExportText(const std::vector<float>& average);
