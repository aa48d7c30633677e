// The blood-pressure module's settings record (analysis type 1) as the values of its controls,
// and the report text of an analysis. Window-free: the dialog copies these values into its
// spins, combos and check boxes and back.
#pragma once

#include <array>
#include <bitset>

#include <wx/datetime.h>
#include <wx/string.h>

class COfflineCalcData;

namespace bpsettings {

constexpr int kAnalysisType = 1;
constexpr int kPressures = 4;
constexpr int kRecordParams = 36;
constexpr int kRecordChannels = 5; // four pressures, then the ECG
constexpr int kNoChannel = 1000;   // the "None" entry's id

struct ControlValues
{
    std::array<int, kPressures> m_tau_limit{5, 5, 5, 5};       // 0 to 15
    std::array<int, kPressures> m_recovery{5, 5, 5, 5};        // 0 to 100
    std::array<int, kPressures> m_relaxation{50, 50, 50, 50};  // 0 to 100
    std::array<int, kPressures> m_dpdt_a{5, 5, 5, 5};          // 0 to 100
    std::array<int, kPressures> m_dpdt_b{10, 10, 10, 10};      // 0 to 100
    std::array<int, kPressures> m_type{0, 0, 0, 0};            // 0 arterial, 1 ventricular
    int m_range = 0;      // 0 "Selection", 1 "File"
    int m_start = 0;      // 0 to 100 s
    int m_duration = 0;   // 0 to 100 s
    int m_repeat = 0;     // 0 every block, 1 every interval
    int m_interval = 0;   // 0 to 100 s
    bool m_use_ecg = false;
    int m_sensitivity = 5; // 2 to 100
    bool m_use_derivative = true;
    // Channel ids of pressures 1 to 4 and the ECG; kNoChannel or any id outside 0 to 255: none.
    std::array<int, kRecordChannels> m_channels{kNoChannel, kNoChannel, kNoChannel, kNoChannel, kNoChannel};
};

// A record value brought into [lo, hi] before it becomes an integer; NaN gives lo.
int ToControl(double value, int lo, int hi);
bool IsChannel(int id);

// The controls for `record`: entries the record lacks keep the defaults above; every value is
// brought into its control's range.
ControlValues FromRecord(const COfflineCalcData& record);
// Writes the controls into `record`: m_channels extended to 5 entries (new ones -1) and m_params
// to 36 (new ones 0); entries 7k+6 keep their values.
void ToRecord(const ControlValues& values, COfflineCalcData& record);

// Clears the result columns of pressures 2 to 4 that have no channel (pressure 2: 34 to 59,
// pressure 3: 60 to 85, pressure 4: 86 to 111). Pressure 1 always keeps its columns.
void ClearUnconnectedColumns(std::bitset<128>& columns, const ControlValues& values);

// The start and stop of the analysed stretch as a report shows them, each ending in a line feed:
// in clock-time mode the date and time of day from `start`; otherwise the data's own time,
// `start_seconds` from the file start, as the time axis reads it. Either is left empty (the line
// feed only) when it cannot be told.
struct SelectionTimes
{
    wxString start;
    wxString stop;
};
SelectionTimes ReportSelectionTimes(bool clock_time, const wxDateTime& start, double start_seconds, double duration);

// The analysis report: the channels (`titles` [k] of pressure k+1, shown only for a channel id in
// 0 to 255), then the start, duration and stop of the analysed stretch.
wxString ReportText(const ControlValues& values, const std::array<wxString, kPressures>& titles,
                    const SelectionTimes& times, double duration);
// The report of a calculation over the whole file: the channels as above, then the windows
// analysed (`duration` seconds from `start` seconds into each block, every `interval` seconds
// when `repeat`, else one a block) and how many of them gave a row.
wxString FileReportText(const ControlValues& values, const std::array<wxString, kPressures>& titles, double start,
                        double duration, bool repeat, double interval, int rows);

} // namespace bpsettings
