// Beat-by-beat blood-pressure analysis of the stretch between two cursors, over display points:
// the loaded pressure, derivative and ECG series, the beat boundaries and one results row per
// beat with its notes. Window-free; the blood-pressure dialog draws and tabulates what this finds.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include <wx/string.h>

class CCycleOverlay;
class COfflineCalcData;

// A mark of the shown data at its display position.
struct CBPDisplayMark
{
    long m_display_index = 0;
    wxString m_text;
};

class CBPSelectionAnalysis
{
public:
    static constexpr int kPressures = 4;
    static constexpr int kRowSize = 125;
    static constexpr int kBarometricEntry = 112;
    static constexpr int kTemperatureEntry = 113;
    static constexpr int kMarkEntry = 114;
    static constexpr double kMinSensitivity = 2.0;
    static constexpr double kMaxSensitivity = 100.0;
    // Pressure k's result columns are kFirstPressureColumn + kColumnsPerPressure * k onwards.
    static constexpr int kFirstPressureColumn = 8;
    static constexpr int kColumnsPerPressure = 26;

    // The display copies handed to Load: a pressure not connected keeps an empty deque and a
    // false flag; the ECG likewise.
    struct Series
    {
        std::array<std::deque<float>, kPressures> m_pressures;
        std::array<bool, kPressures> m_connected{};
        std::deque<float> m_ecg;
        bool m_has_ecg = false;
    };

    // What one selection analysis found.
    struct Result
    {
        long m_start = 0; // first display point of the selection
        long m_end = 0;   // one past its last point
        double m_upper_threshold = 0.0;
        double m_lower_threshold = 0.0;
        std::vector<int> m_boundaries;              // beat starts, and the end of the last beat
        std::vector<std::vector<double>> m_rows;    // one 125-entry row per beat
        std::vector<wxString> m_notes;              // the joined mark texts of each beat
        int m_max_beat_length = 0;                  // 1.1 x the longest beat, display points
        long m_after = 0;                           // the first boundary past the selection, or the data end
        unsigned long long m_load = 0;              // which Load of which analysis found it (0: none)
        std::vector<double> m_params;               // the settings' entries the rows were worked out with
        // The beats (row indexes, ascending) that hold a stretch where the pressure stood still
        // above or below the pulses (a flush, a saturated transducer, a zeroing), or a gap of the
        // recording where the pressure has no value: their rows keep
        // their number, time and mark values, every other value empty (NaN).
        std::vector<int> m_plateau_beats;
        // The beats (row index, ascending) over a gap of pressure 2, 3 or 4 (0-based pressure 1 to
        // 3), each with that pressure: their rows have none of its values (NaN), the others stand.
        std::vector<std::pair<int, int>> m_pressure_gap_beats;

        int NumBeats() const { return static_cast<int>(m_rows.size()); }
    };

    // Takes the display copies and derives, once per channel change, dP/dt of each connected
    // pressure, the second to fourth derivatives of pressure 1 and the extremes of pressure 1's
    // smoothed display derivative (points 0 to 9 left out). Without pressure 1 nothing is loaded.
    void Load(Series series, double rate);
    bool IsLoaded() const { return m_loaded; }

    long NumPoints() const { return m_loaded ? static_cast<long>(m_series.m_pressures[0].size()) : 0; }
    double Rate() const { return m_rate; }
    double DpdtMax() const { return m_dpdt_max; }
    double DpdtMin() const { return m_dpdt_min; }
    const std::deque<float>& Pressure(int k) const { return m_series.m_pressures[static_cast<size_t>(k)]; }
    const std::deque<float>& Derivative(int k) const { return m_derivatives[static_cast<size_t>(k)]; }

    // Analyses the points between the two cursors (either order; a cursor before the data counts
    // from point 0, an end still before the start means the data end). `settings` is the
    // blood-pressure record: m_params [34] the sensitivity, brought into 2 to 100 (NaN gives 2);
    // `use_derivative` judges the beats by their upstrokes' slope (dP/dt), otherwise by their
    // rise in pressure, each against the typical pulse around it divided by the sensitivity
    // (CAutoMarkCalculation::FindPressureBeatsFrom: a selection opening within a beat starts at
    // the next foot); the thresholds the result reports are the
    // display's extreme slopes, or mid +- span of the selection, divided by the sensitivity.
    // `marks` are the shown marks;
    // each beat [b0, b1) joins the texts of those inside it, without separator, and reads its
    // barometric pressure and temperature from them. Returns false, leaving `result` as it was,
    // when fewer than two beat boundaries lie in the selection; `no_pulses`, when given, then
    // says whether that is because the pressure shows no pulse above its noise from the
    // selection's start to the data's end (a channel without beats: noise, a flat or saturated
    // trace), in which case the results shown before are no results of this channel.
    // `earlier`, when given, is an earlier result of this analysis: a beat it holds with the same
    // boundaries and the same beat after it, found in the same loaded copies under the same
    // settings entries, keeps its row (a cursor move keeps the rows of the beats it leaves as they
    // were); its notes and mark values are read anew. The rows of many new beats are worked out
    // on a few threads. A beat that holds a plateau of the pressure (m_plateau_beats) has no
    // values but its number, time and mark values.
    bool Analyse(const COfflineCalcData& settings, double cursor_a, double cursor_b, bool use_derivative,
                 const std::vector<CBPDisplayMark>& marks, Result& result, bool* no_pulses = nullptr,
                 const Result* earlier = nullptr) const;

    // The status of an analysis that found no pulse.
    static wxString NoPulsesText();
    // What the status adds for the beats of `plateau_beats` (0-based), empty for none.
    static wxString PlateauText(const std::vector<int>& plateau_beats);
    // What the status adds for the beats over a gap of pressure 2 to 4 (m_pressure_gap_beats),
    // empty for none.
    static wxString PressureGapText(const std::vector<std::pair<int, int>>& gap_beats);

    // The unit of every result column (`standard`, the module's table, in which the values of the
    // pressures read "mmHg") for pressures recorded in `pressure_units` (empty for a pressure not
    // connected): a pressure recorded in a unit that is no pressure unit (a plethysmogram in "NU",
    // a voltage) gives its values in that unit, so "mmHg" becomes the channel's unit in its
    // columns ("NU", "NU/sec"). `not_pressures` gets the 1-based numbers of those pressures.
    static std::vector<wxString> UnitTexts(const std::vector<wxString>& standard,
                                           const std::array<wxString, kPressures>& pressure_units,
                                           std::vector<int>& not_pressures);

    // Result columns whose -1 means "no value" (the Tau W, Tau L and Tau G of every pressure):
    // shown empty and left out of the summaries. The kernel's list of such row entries.
    static std::bitset<128> MissingValueColumns();

    // The fiducial markers of the beat overlay, in drawing order: the Display item's position,
    // its label, the row entry holding the point and the label's offset in normalised height.
    struct MarkerKind
    {
        int m_display_item;
        const char* m_label;
        int m_entry;
        double m_y_offset;
    };
    static const std::vector<MarkerKind>& OverlayMarkers();
    // Adds to `overlay` the markers of `row` (the selected beat) whose Display item is checked.
    static void AddOverlayMarkers(CCycleOverlay& overlay, const std::vector<double>& row,
                                  const std::vector<bool>& display_checked);

private:
    Series m_series;
    std::vector<std::deque<float>> m_derivatives;
    std::deque<float> m_second_derivative;
    std::deque<float> m_third_derivative;
    std::deque<float> m_fourth_derivative;
    double m_rate = 0.0;
    double m_dpdt_max = 0.0;
    double m_dpdt_min = 0.0;
    bool m_loaded = false;
    // The stretches [from, to) where each pressure held no value (NaN or infinite), before Load
    // filled them.
    std::array<std::vector<std::pair<long, long>>, kPressures> m_gaps;
    // Tells the results of one Load from those of any other, of this analysis or another.
    unsigned long long m_load = 0;
};
