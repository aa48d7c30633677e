// The heart cycles ("loops") of a pressure and a volume channel over the display points of the
// main chart, and the values of each loop.
//
// Load takes the two channels' values at every display point (and an ECG's, when one is chosen)
// with their display ranges and the display rate. It builds the buffer of the raw-data strip:
// entries 0 … n-1 the pressure trace in the upper half (0.5 + s/2, s the value scaled to the
// channel's display range), n … 2n-1 the volume trace in the lower half (s/2), and 2n … 3n-1 the
// smoothed dP/dt of the pressure in pressure units per second, whose extremes are taken from point
// 10 on.
//
// Detect finds one boundary per beat strictly between the two cursors (the pressure minimum before
// each upstroke, on thresholds of the dP/dt extremes divided by the sensitivity; the first one only
// where the pressure has fallen into it, so that a selection opening in a filling gives no part of
// a loop) and computes the 39 values of every loop between two boundaries. When no loop lies between the cursors the
// previous boundaries and values stay, so a cursor dragged across a quiet stretch does not empty
// the table.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "dsp/RelaxationFit.h"

// The eight numeric settings of the PV-loop module, in the order of the settings record.
struct CPVLoopSettings
{
    enum Index
    {
        TAU_LIMIT,
        ES_OFFSET,
        ES_ALGORITHM,
        USE_ECG,
        SENSITIVITY,
        PRSW_BASIS,
        ED_OFFSET,
        VOLUME_UNITS,
        COUNT
    };

    int tau_limit = 5;
    int es_offset = 0;
    int es_algorithm = 0;
    int use_ecg = 0;
    int sensitivity = 4;
    int prsw_basis = 0;
    int ed_offset = 0;
    int volume_units = 0;

    // The record's eight entries.
    std::vector<double> ToParams() const;

    // Entry `index` of a stored vector brought into lo … hi and truncated; false (value to keep)
    // when the vector is too short or the entry is not a number.
    static bool StoredValue(const std::vector<double>& params, int index, int lo, int hi, int& value);
};

// The units row of the PV-loop results table: the microlitre texts, or with `volume_units` 1 the
// millilitre texts of the volume, output, work, power and elastance columns (translated). The
// values themselves are not converted.
std::vector<wxString> PVLoopUnitTexts(int volume_units);
// The same for a volume channel in `channel_unit`: a channel in litres or nanolitres, which the
// choice cannot name, gives its own unit to the volume, output and elastance columns and the
// matching prefix to the work and power columns; any other unit follows `volume_units`.
std::vector<wxString> PVLoopUnitTexts(int volume_units, const wxString& channel_unit);

class CPVLoopDetection
{
public:
    static constexpr int kMinSensitivity = 2;
    static constexpr int kMaxSensitivity = 10;

    // The channels' values at every display point; `ecg` may be empty. Ranges are the display
    // scales' top and bottom; `rate` display points per second.
    void Load(std::deque<float> pressure, std::deque<float> volume, std::deque<float> ecg, double pressure_max,
              double pressure_min, double volume_max, double volume_min, float rate);

    // Finds the loops between the cursors (display indices, either order; both negative: the whole
    // buffer) and computes their values. False, with the previous loops kept, when none was found
    // or nothing is loaded; a channel that holds one value between the cursors (pinned: a
    // disconnected transducer) has no loop, and clears them (FlatChannel says which). A loop of
    // which half or more does not change in either channel has no values (FitStatus says so).
    bool Detect(double cursor_a, double cursor_b, const CPVLoopSettings& settings);

    enum class Flat
    {
        None,
        Pressure,
        Volume
    };
    // Of the last Detect: the channel that holds one value between the cursors.
    Flat FlatChannel() const { return m_flat; }
    // The status of a Detect that found no loop over a flat channel.
    wxString FlatText() const;

    int Size() const { return m_num_points; }
    float Rate() const { return m_rate; }
    const std::vector<float>& RawPoints() const { return m_raw_points; }
    const std::deque<float>& PressureValues() const { return m_pressure_values; }
    const std::deque<float>& VolumeValues() const { return m_volume_values; }
    const std::deque<float>& EcgValues() const { return m_ecg_values; }
    double DpdtMax() const { return m_dpdt_max; }
    double DpdtMin() const { return m_dpdt_min; }
    double EcgMax() const { return m_ecg_max; }
    double EcgMin() const { return m_ecg_min; }

    // Of the last Detect, found or not.
    int SelectionStart() const { return m_sel_start; }
    int SelectionStop() const { return m_sel_stop; }
    float UpperThreshold() const { return m_upper_threshold; }
    float LowerThreshold() const { return m_lower_threshold; }

    // Of the last Detect that found loops.
    const std::vector<int>& CycleStarts() const { return m_cycle_starts; }
    const std::vector<std::vector<double>>& CycleValues() const { return m_cycle_values; }
    int NumCycles() const { return static_cast<int>(m_cycle_values.size()); }
    // Why values of the last found loops are empty: the loops over a gap of the recording, those
    // over a stretch where a channel is pinned at one value, those of a volume of reversed sign
    // (its volumes, stroke, output, power and EA), those without an EDV (EF, plPwr) or without an
    // ejection (EA), then one clause per relaxation constant with the count of loops
    // and the reason ("" when every loop has all its values).
    wxString FitStatus() const;

private:
    std::deque<float> m_pressure_values;
    std::deque<float> m_volume_values;
    std::deque<float> m_ecg_values;
    std::vector<float> m_raw_points;
    int m_num_points = 0;
    float m_rate = 0.0f;
    double m_dpdt_max = 0.0;
    double m_dpdt_min = 0.0;
    double m_ecg_max = 0.0;
    double m_ecg_min = 0.0;
    int m_sel_start = 0;
    int m_sel_stop = 0;
    float m_upper_threshold = 0.0f;
    float m_lower_threshold = 0.0f;
    std::vector<int> m_cycle_starts;
    std::vector<std::vector<double>> m_cycle_values;
    std::vector<RelaxationConstants> m_cycle_fits;
    // The stretches [from, to) where the pressure or the volume held no value, before Load filled
    // them; how many of the last found loops hold one.
    std::vector<std::pair<long, long>> m_gaps;
    int m_gap_loops = 0;
    int m_flat_loops = 0;
    // Of the last found loops, how many have no EDV (EF and plPwr empty) and how many no
    // ejection (EA empty).
    int m_no_edv_loops = 0;
    int m_no_ejection_loops = 0;
    // Of the last found loops, how many turn the wrong way round (a volume of reversed sign).
    int m_reversed_loops = 0;
    Flat m_flat = Flat::None;
};
