// What the stimulator editors show of one protocol, without any window: for the Stimulator page
// and for the stimulator toolbar, which parameter rows are visible, their labels, units, ranges,
// increments and shown values, all taken from a stimulator record and its device limits. It also
// holds the write-back arithmetic from shown values to the record that both editors share.
//
// Values are in the unit the control shows: milliseconds where a unit choice or the record's
// entry flags say so, seconds otherwise. Delta times (width and time-off changes, S1-S2 and S2-S3
// intervals) are always milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "model/CDacChannelSettings.h"

namespace stimlayout {

// The parameter rows of the page; the toolbar uses those it has (stop amplitude is its second
// amplitude, trains its repeat count, the two delta rows its S2 and S3).
enum Row
{
    ROW_DELAY,
    ROW_DELAY_AMPLITUDE,
    ROW_AMPLITUDE,
    ROW_STOP_AMPLITUDE,
    ROW_RISE_TIME,
    ROW_COUNT,
    ROW_WIDTH,
    ROW_FREQUENCY, // the frequency, or the time off
    ROW_OFF_AMPLITUDE,
    ROW_TRAINS,
    ROW_INTER,
    ROW_DELTA_ON,
    ROW_DELTA_OFF,
    ROW_HOLDING,
    ROW_TOTAL
};

// What a layout does to one row. Empty texts and unset ranges or values leave the control as it
// is; KEEP leaves the row's visibility as the previous layout left it.
struct CRowLayout
{
    enum Visibility { KEEP, SHOW, HIDE };
    Visibility visibility = KEEP;
    wxString label;
    wxString unit;
    wxString tip; // help text and tooltip (toolbar)
    bool ranged = false;
    double min = 0.0;
    double max = 0.0;
    double increment = 0.0;
    bool valued = false;
    double value = 0.0;

    void Show() { visibility = SHOW; }
    void Hide() { visibility = HIDE; }
    void Range(double lo, double hi, double inc);
    void Value(double v);
};

struct CLayout
{
    std::array<CRowLayout, ROW_TOTAL> rows;
    // The custom table: shown or hidden, its row count and whether its time column is the
    // read-only time of each update (one voltage per time step).
    CRowLayout::Visibility table = CRowLayout::KEEP;
    int table_rows = 0;
    bool table_time_column_read_only = false;
    // A help text for the page's status label; empty: unchanged.
    wxString status;
    // The page's toolbar-steps amplitude label ("Amplitude (V)" or "Amplitude (mA)").
    wxString steps_amplitude_label;
    CRowLayout& operator[](Row row) { return rows[row]; }
    const CRowLayout& operator[](Row row) const { return rows[row]; }
};

// The unit choices of the page: true selects seconds, false milliseconds.
struct CPageUnits
{
    bool width_seconds = false;
    bool off_seconds = false;
};

// The page's layout of protocol `code`. With a record it sets ranges and values and applies the
// layout's changes to the record ("Off" resets it, Triangle zeroes its inter-train time, Train
// raises a non-positive inter-train time to the time step); without one it only shows, hides and
// labels. A code outside 0..10 lays out as "Off".
CLayout PageLayout(int code, CDacChannelSettings* record, const CPageUnits& units);

// The toolbar's layout of protocol `code` (labels, ranges, increments, values, and the record's
// changes: its code, the raised time step, a Step record leaving frequency mode, CheckProtocol).
CLayout ToolbarLayout(int code, CDacChannelSettings* record);

// A value the record holds as a float, as a control shows it: with the digits a float carries,
// so that 0.001 s shows as 1 ms and not 1.0000000474974513.
double Shown(double value);

// The page's S1-S2-S3 count range [1, N/2 - 4] and the toolbar's [0, N/2], N = |custom points|.
std::pair<int, int> PageS1Range(const DAC_Common_Limits& limits);
std::pair<int, int> ToolbarS1Range(const DAC_Common_Limits& limits);

// Protocol choices of an allowed-protocol bit set: (code, translated name), in code order.
std::vector<std::pair<int, wxString>> ProtocolChoices(std::uint32_t mask);
// Time-resolution choices of the limits' feature bits: (code, text), in the page's order.
std::vector<std::pair<int, wxString>> TimeResolutionChoices(const DAC_Common_Limits& limits);

// Entered times as the controls show them. The record's stored bit 0 decides whether the
// frequency-or-time-off value is a frequency (Hz) or a time off.
struct CTimeEntry
{
    double width = 0.0;
    bool width_seconds = false;
    double frequency_or_off = 0.0;
    bool off_seconds = false;
    double inter = 0.0;
    bool inter_seconds = false;
};
// Stores the entry: the width, time off and inter-train time in seconds with their unit bits,
// the entered one of frequency and time off, and the other derived from it when its divisor is
// above 0 (otherwise the stored value stays).
void StoreTimes(CDacChannelSettings& record, const CTimeEntry& entry);
// Switches the record between frequency mode (bit 0 set, the frequency derived from width and
// time off) and time-off mode (bit 0 clear, the time off derived), with the same guard.
void SetFrequencyMode(CDacChannelSettings& record, bool frequency);

// A custom table cell as a number the user typed (typednumber::Read: blanks around it, a point or
// the locale's decimal separator, the whole text one finite number) that a float can hold. "nan",
// "inf", "1e40" and any other text are not numbers.
bool ParseCustomCell(const wxString& text, float& value);

// Why a custom table cannot be read: the message for the first cell, row by row, that is no
// number, naming its column (`time_title`, `voltage_title`) and its row (counted from 1); `row`
// and `column` receive its place. Empty when the table reads. A time-voltage table skips rows
// left empty in both cells; a voltage column (`voltage_per_step`, column 0 the step times, not
// read) ends at its last filled cell, and an empty cell above that is refused.
wxString CustomTableRefusal(const std::vector<std::pair<wxString, wxString>>& rows, bool voltage_per_step,
                            const wxString& time_title, const wxString& voltage_title, int* row = nullptr,
                            int* column = nullptr);

// Reads a protocol-9 table (rows of time in ms and voltage) that CustomTableRefusal takes: rows
// left empty are skipped. `too_long` and `out_of_range` report values beyond the limits; all
// values are stored as entered.
std::vector<float> ReadTimeVoltageRows(const std::vector<std::pair<wxString, wxString>>& rows,
                                       const DAC_Common_Limits& limits, bool& too_long, bool& out_of_range);
// Reads a protocol-7 voltage column down to its last filled cell (CustomTableRefusal takes it).
std::vector<float> ReadVoltageColumn(const std::vector<wxString>& cells, const DAC_Common_Limits& limits,
                                     bool& out_of_range);

} // namespace stimlayout
