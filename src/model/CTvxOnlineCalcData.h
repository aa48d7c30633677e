// The record of one live toolbar calculation (PV loop, blood pressure, metabolic cart, mixing
// chamber, OSB): what it reads, its parameters, the columns of its result bar and its latest
// results. The data module owns five of them, one per calculation type.
//
// Contents by type (thresholds in the units of the channel named):
//   1 PV loop:        ids [0] pressure, [1] volume; params [0] threshold mode (1 percent of the
//                     pressure channel's range, 0 absolute), [1] and [2] the two thresholds;
//                     m_group_size cycles per result; 20 outputs.
//   2 blood pressure: ids [0] pressure; params as type 1; 17 outputs.
//   3 metabolic cart: ids [0] CO2, [1] O2, [2] volume; params [0] threshold mode, [1] and [2]
//                     thresholds on CO2, [3] FiO2 %, [4] FiCO2 %, [5] weight kg, [6] breaths per
//                     result; 13 outputs.
//   4 mixing chamber: ids [0] CO2, [1] O2, [2] cumulative volume; params [0] window in seconds,
//                     [1] FiO2 %, [2] FiCO2 %, [3] weight kg; 12 outputs.
//   5 OSB:            ids [0] pulse, [1] CO2, [2] SpO2; params [1] threshold level and [2]
//                     tolerance in percent of each channel's range; m_group_size window in
//                     minutes; m_second_units is the CO2 channel's; 10 outputs.
//
// Results: the running calculator (recording thread) writes m_outputs as its working row and
// publishes every completed row through the hand-over (PublishOutputs). Other threads read the
// results through LatestRow and DrainRow, never m_outputs while a calculator runs.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "model/CTvxResultHandOver.h"

class CChannelUnitsSettings;

class CTvxOnlineCalcData
{
public:
    CTvxOnlineCalcData();
    virtual ~CTvxOnlineCalcData();
    // Copies every field, the borrowed pointers included, and the latest complete row; the copy
    // has no ring of unread rows.
    CTvxOnlineCalcData(const CTvxOnlineCalcData&) = default;
    CTvxOnlineCalcData& operator=(const CTvxOnlineCalcData&) = default;

    // Clears the channels, parameters, outputs, threshold units and export path; type 0, export
    // choice 0, group size 1, rate 200. Column widths, selected outputs, on state, the spare int
    // and the second units pointer are kept. Only while no calculator runs on the record.
    void Reset();
    // n outputs of 0; column widths resized to n (new entries 50, existing ones kept); the
    // selected outputs 0 … n − 1.
    void PresetData(int n);

    // Recording thread: publishes m_outputs as one complete row.
    void PublishOutputs() { m_results.Publish(m_outputs.data(), static_cast<int>(m_outputs.size())); }
    // Set-up thread, before a recording: makes sure the ring of rows exists.
    void PrepareResultRing() { m_results.PrepareRing(); }
    // Any thread: the latest complete row (m_count 0 before the first one).
    CTvxResultRow LatestRow() const { return m_results.Latest(); }
    // Consumer thread: the oldest row not yet taken; false when there is none.
    bool DrainRow(CTvxResultRow& row) { return m_results.Pop(row); }
    // Rows lost because the consumer fell more than a ring behind.
    uint64_t DroppedRows() const { return m_results.Dropped(); }
    uint64_t PublishedRows() const { return m_results.Published(); }

    std::vector<int> m_channel_ids;
    std::vector<double> m_calc_params;
    // The working outputs of the running calculator, by output index.
    std::vector<double> m_outputs;
    // Width in pixels of each output's column in the result bar.
    std::vector<int> m_column_widths;
    // Output indexes chosen for the bar, in display order; entries at or beyond the output count
    // are ignored.
    std::vector<int> m_selected_outputs;
    // Units settings whose range the percentage thresholds use (borrowed).
    CChannelUnitsSettings* m_threshold_units = nullptr;
    // OSB: units settings of the CO2 channel (borrowed).
    CChannelUnitsSettings* m_second_units = nullptr;
    double m_sample_rate = 200.0;
    // 1 PV loop, 2 blood pressure, 3 metabolic cart, 4 mixing chamber, 5 OSB.
    int m_calc_type = 0;
    // 0 "No Export", 1 "Export to Journal", 2 "Export to File".
    int m_export_choice = 0;
    // 0 off; 1 on, export header not yet written; 2 on, header written.
    int m_on_state = 0;
    // Counts the switchings on (EnableOnline), so that a consumer can tell one enabling from the
    // next even when the on state stays 1.
    unsigned m_enablings = 0;
    // Cycles averaged per result (OSB: window length in minutes).
    int m_group_size = 1;
    int m_spare_int = 0;
    wxString m_export_path;

private:
    CTvxResultHandOver m_results;
};

// The number of outputs of calculation type 1 … 5 (20, 17, 13, 12, 10); 0 for other types.
int ToolbarOutputCount(int type);
