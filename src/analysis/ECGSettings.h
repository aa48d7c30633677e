// The settings of the ECG analysis without windows: the values its setup controls hold, their
// two-way mapping to the 33 entries of the stored settings record, the species presets, the
// averaged-beat window and the settings report that heads every table export.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

// Values of the setup controls; the defaults are those of a new dialog.
struct ECGSettings
{
    int m_data_range = 0; // 0 selection, 1 current block, 2 complete file
    int m_sensitivity = 2;
    int m_average = 5;
    bool m_average_seconds = false;
    int m_min_rate = 10;
    int m_max_rate = 1000;
    int m_qrs_width = 35;
    int m_pre_p_baseline = 20;
    int m_max_pr = 100;
    int m_max_rt = 200;
    int m_st_point = 50;
    int m_qtc_type = 0;
    double m_min_r_amplitude = 0.0;
    double m_max_r_amplitude = 10.0;
    double m_min_activity = -10000.0;
    double m_max_activity = 10000.0;
    double m_min_noise = 0.0;
    double m_max_noise = 10000.0;
    double m_min_minimum = 0.0;
    double m_max_minimum = 10000.0;
    int m_isoelectric = 0;
    double m_p_begin_percent = 0.0;
    int m_p_end_method = 0;
    double m_p_end_percent = 0.0;
    int m_q_begin_method = 0;
    double m_q_begin_percent = 0.0;
    int m_s_end_method = 0;
    double m_s_end_percent = 0.0;
    int m_t_begin_method = 0;
    double m_t_begin_percent = 0.0;
    int m_t_end_method = 0;
    double m_t_end_percent = 0.0;
};

constexpr int kECGRecordSize = 33;

// Record to control values. A record of more than 32 entries sets every value, each clamped into
// its control's range before truncation (a value that is not a number keeps the current one);
// a shorter record is one never stored by the module and only resets the data range.
void LoadECGSettings(const std::vector<double>& params, ECGSettings& settings);

// Control values to record: exactly 33 entries; entries 17 and 18 (the detection thresholds)
// keep what the record holds.
void SaveECGSettings(const ECGSettings& settings, std::vector<double>& params);

// The averaged-beat window in seconds relative to the R wave, from entries 6 to 8.
struct ECGBeatWindow
{
    double m_x_min = 0.0;
    double m_x_max = 0.0;
};
ECGBeatWindow ECGBeatWindowOf(const std::vector<double>& params);

// The species of the preset dialog, in its order, and one preset applied to the seven controls
// it sets (rate limits, QRS width, pre-P baseline, maximum P-R, maximum R-T, ST point).
wxArrayString ECGPresetNames();
bool ApplyECGPreset(int index, ECGSettings& settings);

// The typical QRS width (ms) of the hearts a record's intervals are judged against: that of the
// species whose preset the record holds (its rate limits, and its typical QRS width where several
// presets share those rates), else the narrowest of the species whose rate limits it holds, else
// the narrowest of every species whose heart can beat at `heart_rate` (bpm; every species when it
// is not a rate), never the width setting alone (the dialog opens on a width no species has).
double ECGSpeciesQrsWidth(const std::vector<double>& params, double heart_rate);
// The typical QRS width (ms) of the species whose preset the record holds (its rate limits, and
// its typical QRS width where several presets share those); NaN where it holds none.
double ECGPresetQrsWidth(const std::vector<double>& params);
// The longest R-T (ms) of the species' preset the record holds; NaN where it holds none.
double ECGPresetLongestRt(const std::vector<double>& params);
// The typical QRS width (ms) a heart's beats are read at: that of the species whose preset the
// record holds (ECGPresetQrsWidth), else the narrowest of the species whose rate limits it holds,
// else the width setting within the narrowest QRS of the presets' species and the longest a
// heart makes (at the dialog's 1 ms a clean human lead read
// as noise alone: no QRS repeated over a sample either side of R).
double ECGTypicalQrsWidth(const std::vector<double>& params);
// The slowest rate (bpm) at which the heart of any species of the presets beats: every stretch
// of the recording one R-R at that rate long holds a QRS wherever a heart beats.
double ECGSlowestHeartRate();

// The settings report of a stored record: the channel title, the selection start (when valid)
// and, for a selection between cursors, its duration and stop time.
wxString FormatECGSettingsReport(const std::vector<double>& params, const wxString& channel_title,
                                 const wxDateTime& selection_start, double selection_duration);
