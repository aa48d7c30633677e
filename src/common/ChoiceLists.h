// Fixed choice lists shared by dialogs, panels and settings records, and the gain tables of the
// gain-telegraph amplifiers.
//
// In every list the position of an entry is the code that the settings records store. The texts
// are stored in English and marked for the message catalogue; callers show
// wxGetTranslation(entry). The tables are constant objects; do not read them from the
// initialiser of another global object.
#pragma once

#include <cstdint>

#include <wx/string.h>

// Stimulator protocols, indexed by the protocol code of the stimulator settings.
inline constexpr int STIM_PROTOCOL_COUNT = 11;
extern const wxString m_stim_protocols_comboStrings[STIM_PROTOCOL_COUNT];

// Stimulator outputs: entry k names output k + 1.
inline constexpr int NUM_STIM_OUTPUTS = 4;
extern const wxString m_num_stim_comboStrings[NUM_STIM_OUTPUTS];

// Recording start modes, indexed by the start mode of the acquisition settings. Entry 2, "Trigger "
// with its trailing blank, is also the text of the mark set where a trigger starts a recording.
inline constexpr int START_MODE_COUNT = 5;
extern const wxString m_start_comboStrings[START_MODE_COUNT];
inline constexpr int START_MODE_TRIGGER = 2;

// Recording stop modes, indexed by the stop mode of the acquisition settings.
inline constexpr int STOP_MODE_COUNT = 2;
extern const wxString m_stop_comboStrings[STOP_MODE_COUNT];

// Reset types of the integrating computed functions.
inline constexpr int RESET_TYPE_COUNT = 5;
extern const wxString m_reset_type_comboStrings[RESET_TYPE_COUNT];

// Column separators of exported text tables and journal value tables, indexed by the data
// separator setting: four blanks, a tab, ", ", "; ", ": ". These are not translated.
inline constexpr int DATA_SEPARATOR_COUNT = 5;
extern const wxString Data_Separator_String[DATA_SEPARATOR_COUNT];

// The series of sampling speeds in samples per second, rising.
inline constexpr int SPEED_COMBO_COUNT = 19;
inline constexpr int m_speed_combo_values[SPEED_COMBO_COUNT] = {
    1,     2,     5,     10,     20,     50,     100,    200,    500,    1000,
    2000,  5000,  10000, 20000,  50000,  100000, 200000, 500000, 1000000,
};
// The first speed of the series that is not smaller than `speed`; the largest speed of the series
// when every one is smaller.
int SpeedAtLeast(double speed);

// Gain-telegraph amplifiers: the makers, and per maker its models. The maker index and the model
// index together choose a gain table (GainTelegraphTableFor).
inline constexpr int GT_MANUFACTURER_COUNT = 3;
extern const wxString GT_Manufacturers[GT_MANUFACTURER_COUNT];
inline constexpr int GT_WARNER_AMP_COUNT = 8;
extern const wxString GT_Warner_Amps[GT_WARNER_AMP_COUNT];
inline constexpr int GT_DAGAN_AMP_COUNT = 16;
extern const wxString GT_Dagan_Amps[GT_DAGAN_AMP_COUNT];
inline constexpr int GT_MISC_AMP_COUNT = 1;
extern const wxString GT_MIsc_Amps[GT_MISC_AMP_COUNT];

// Gain table of one amplifier setting. Step i (i below count) applies while the telegraph voltage
// is below threshold[i]; the thresholds rise with i. Entries past the stored ones are 0.
struct GainTelegraphTable
{
    std::int32_t count;
    double factor;
    double gain[22];
    double threshold[24];
};

extern const GainTelegraphTable GTWarnerPC501;
extern const GainTelegraphTable GTWarnerPC505;
extern const GainTelegraphTable GTWarnerBC525C;
extern const GainTelegraphTable GTWarnerBC525D;
extern const GainTelegraphTable GTWarnerOC725;
extern const GainTelegraphTable GTWarnerOC725C;
extern const GainTelegraphTable GTDaganPCONE_100;
extern const GainTelegraphTable GTDaganPCONE_10;
extern const GainTelegraphTable GTDaganPCONE_1;
extern const GainTelegraphTable GTDaganPCONE_01;
extern const GainTelegraphTable GTDagan3900Ax1;
extern const GainTelegraphTable GTDagan3900Ax01;
extern const GainTelegraphTable GTDaganCHEMCLAMP;
extern const GainTelegraphTable GT_Dagan_TEV_200;
extern const GainTelegraphTable GTDaganCA_1B_005;
extern const GainTelegraphTable GTDaganCA_1B_01;
extern const GainTelegraphTable GTDaganCA_1B_05;
extern const GainTelegraphTable GTDaganCA_1B_1;
extern const GainTelegraphTable GTDaganCA_1B_5;
extern const GainTelegraphTable GTDaganCA_1B_10;
extern const GainTelegraphTable GTDaganCA_1B_50;
extern const GainTelegraphTable GTDaganCA_1B_100;
extern const GainTelegraphTable GT_TEV_200;
extern const GainTelegraphTable GT_default;

// The table of maker `maker` and model `model` (indexes into GT_Manufacturers and the maker's
// model list). Any pair that names no amplifier (an unknown maker, a model index past the maker's
// list or negative) gives GT_default, which rescales nothing.
const GainTelegraphTable& GainTelegraphTableFor(int maker, int model);

// The signal `signal` rescaled by the gain that the telegraph voltage `telegraph` announces: the
// first counted step whose threshold exceeds the voltage gives signal * factor / gain; when no
// counted threshold exceeds it the signal is returned unchanged. Computed in double precision.
double GainTelegraphRescale(const GainTelegraphTable& table, double signal, double telegraph);
// The same, returned as the float a sample row holds.
inline float GainTelegraphRescaleSample(const GainTelegraphTable& table, double signal,
                                        double telegraph)
{
    return static_cast<float>(GainTelegraphRescale(table, signal, telegraph));
}
