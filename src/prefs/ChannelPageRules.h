// The rules of the Channel page of the preferences, without windows: the offered sampling speeds,
// the start and stop choices, the order of the channel rows and their scroll window, and the
// editing of the computed channels on the page's copy of the acquisition settings.
#pragma once

#include <optional>
#include <vector>

#include <wx/string.h>

class CAcquisitionSettings;
class CMainWinChView;

namespace chpage {

// ---- Sampling speed

struct SpeedList
{
    // The speed is entered as seconds per sample (speeds below 1) instead of samples per second.
    bool seconds_per_sample = false;
    // The value the list should show: the speed (or its inverse), truncated, lowered to the last
    // entry offered when it is above it.
    long current = 0;
    // The speeds offered, rising.
    std::vector<int> entries;
    // Index of `current` in `entries`; -1 when no entry equals it.
    int selection = -1;
};

// How many speeds of the series the device offers: those not above `max_speed`, one fewer for each
// of 1, 2, 4, 8, 16 and 32 that `analog_in_use` exceeds when the device limits its speed by the
// channel count (`limit_by_count`) and `speed` is at least 1. Never below 0.
int AllowedSpeedCount(double max_speed, bool limit_by_count, double speed, int analog_in_use);

// Recounts the analog inputs in use (input mode other than "Off") into the analog-in-use set and
// the channel set, and returns their number.
int RecountAnalogInUse(CAcquisitionSettings& settings);

// The list the page shows for `settings` (after RecountAnalogInUse).
SpeedList BuildSpeedList(const CAcquisitionSettings& settings, int analog_in_use);

// The sampling speed that the choice `text` stands for in the given units, or nothing when the text
// holds no positive whole number: the stored speed is then kept.
std::optional<double> SpeedFromChoice(const wxString& text, bool seconds_per_sample);

// ---- Start and stop

// Item data of the start entries: 0 User, 1 Timed, 2 Trigger, 300 + i analog input i,
// 400 + i digital input i.
inline constexpr int START_DATA_ANALOG = 300;
inline constexpr int START_DATA_DIGITAL = 400;

struct StartEntry
{
    wxString label;
    int data = 0;
};

// The start entries of a device with `analog` inputs and `digital` digital inputs (translated).
std::vector<StartEntry> StartEntries(int analog, int digital);

// The item data of the entry that matches the stored start, or -1 when none does (a start mode
// outside the list, or a start channel the device lacks).
int StartDataFor(int start_mode, int start_channel, int analog, int digital);

// Writes the start that item data `data` stands for into the settings: start mode, start channel
// and trigger kind (digital starts keep the trigger kind). Item data -1 (no entry) is a User start.
void ApplyStartData(int data, CAcquisitionSettings& settings);

// The stop time a Timed stop stores for the number `typed`: values of 0 or less, and values that
// are not numbers, become 1 second.
float CorrectedStopTime(double typed);

// The display length after a recording in `acq_mode` with a stop after `stop_time` seconds: outside
// Chart mode it grows to the stop time.
double DisplayLengthForStop(int acq_mode, double stop_time, double display_length);

// ---- Channel rows

// The rows' window ids are ROW_ID_BASE + row index.
inline constexpr int ROW_ID_BASE = 16019;
inline constexpr int MAX_ROWS = 256;
inline constexpr int MAX_VISIBLE_ROWS = 16;

struct RowBinding
{
    int kind = 0;  // 0 analog input, 1 stimulator output, 2 digital input, 3 computed
    int index = 0; // within the kind
    int id = 0;    // channel id
};

// One row per analog input, per stimulator output, one for the digital inputs (when the device has
// any) and one per computed channel, in that order; rows without a units record are left out.
std::vector<RowBinding> ChannelRowLayout(const CAcquisitionSettings& settings);
// Index of the first computed row of the layout (the row count when there is none).
int FirstComputedRow(const std::vector<RowBinding>& rows);

struct ScrollWindow
{
    bool scroll_bar = false;
    int first = 0;  // first row shown
    int shown = 0;  // rows shown from `first` on
    int range = 0;  // scroll bar range, thumb size and page size
    int thumb = 0;
    int page = 0;
};
// Which of `rows` rows are shown with the scroll bar's thumb at `thumb`.
ScrollWindow ChannelScrollWindow(int rows, int thumb);

// Adds a computed channel applying the function of `menu_id` to channel `source_id`, named
// "Comp Ch n"; returns its index, or -1 (nothing added) when all 128 computed channels exist.
int AddCompChannel(CAcquisitionSettings& settings, int menu_id, int source_id);
// Replaces the function of computed channel `k` by the one of `menu_id`, fed by its first source;
// false when there is no channel k.
bool ChangeCompFunction(CAcquisitionSettings& settings, int k, int menu_id);
// Erases computed channel `k`: the channels after it move down one id, and the references of the
// remaining computed channels follow (a reference to `k` becomes no channel). False when there is
// no channel k.
bool DeleteCompChannel(CAcquisitionSettings& settings, int k);
// The views after computed channel `k` was deleted: chart and voltmeter entries of it go, entries
// of later computed channels move down one id, and an XY axis on it shows no channel.
void RenumberViewsAfterRemoval(std::vector<CMainWinChView>& views, int k);

} // namespace chpage
