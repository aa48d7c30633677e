/*
 * Turns acquisition settings into the values the Channel page displays and writes the page's
 * choices back into them. The count from RecountAnalogInUse goes into BuildSpeedList, which asks
 * AllowedSpeedCount how much of the speed table to offer. StartEntries, StartDataFor and
 * ApplyStartData share one integer encoding of the start choice, so a change to it must reach all
 * three. A computed channel is a pair of records at the same index in m_comp_units and
 * m_comp_settings, and the editing functions keep the two in step.
 */
#include "prefs/ChannelPageRules.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "common/ChoiceLists.h"
#include "common/NumberText.h"
#include "common/SharedConstants.h"
#include "datamodule/ChannelRenumbering.h"
#include "model/CAcquisitionSettings.h"
#include "model/CEvent.h"
#include "model/CMainWinChView.h"

namespace chpage {

// The result is the length of a leading run of the speed table, so the table has to be in
// ascending order.
int AllowedSpeedCount(double max_speed, bool limit_by_count, double speed, int analog_in_use)
{
    int n = 0;
    // A NaN or infinite maximum counts as 0, not as unlimited.
    const double top = std::isfinite(max_speed) ? std::trunc(max_speed) : 0.0;
    while (n < SPEED_COMBO_COUNT && m_speed_combo_values[n] <= top)
        ++n;
    // With 9 analog inputs in use the thresholds 1, 2, 4 and 8 are exceeded, so four speeds are
    // taken off the top.
    if (limit_by_count && speed >= 1.0)
        for (int threshold : {1, 2, 4, 8, 16, 32})
            if (analog_in_use > threshold)
                --n;
    // The deductions can outnumber the speeds that passed the maximum, and callers use the result
    // as a loop bound and an index.
    return std::max(n, 0);
}

int RecountAnalogInUse(CAcquisitionSettings& settings)
{
    // The loop only sets bits, so inputs switched off since the last count have to be cleared
    // first. m_ch_displayed is not reset: bits already set there stay.
    settings.m_analog_ch_used.reset();
    int count = 0;
    // A negative channel count becomes 0 before the cast, which would otherwise turn it into a
    // huge unsigned number.
    const size_t n = std::min<size_t>(settings.m_analog_units.size(),
                                      std::min<size_t>(static_cast<size_t>(std::max(settings.m_num_analog_ch, 0)),
                                                       CAcquisitionSettings::MAX_ANALOG_UNITS));
    for (size_t i = 0; i < n; ++i) {
        if (settings.m_analog_units[i].m_mode_index < 0)
            continue;
        settings.m_analog_ch_used.set(i);
        settings.m_ch_displayed.set(i);
        ++count;
    }
    return count;
}

SpeedList BuildSpeedList(const CAcquisitionSettings& settings, int analog_in_use)
{
    SpeedList list;
    const double speed = settings.m_speed;
    // A speed of 0.25 is shown as 4 seconds per sample, and 0.3 as 3, since the inverse is
    // truncated. The 1e9 cap keeps the conversion within a 32-bit long. Speeds that are zero,
    // negative or not finite leave `current` at 0.
    if (std::isfinite(speed) && speed > 0.0 && speed < 1.0) {
        list.seconds_per_sample = true;
        list.current = static_cast<long>(std::min(1.0 / speed, 1e9));
    } else if (std::isfinite(speed) && speed > 0.0) {
        list.current = static_cast<long>(std::min(speed, 1e9));
    }
    const int n = AllowedSpeedCount(settings.m_max_speed, settings.m_device_option, speed, analog_in_use);
    // Lowering comes before the loop so that the last entry is then found as the selection. A
    // value between two entries stays as it is and selects nothing.
    if (n > 0 && m_speed_combo_values[n - 1] < list.current)
        list.current = m_speed_combo_values[n - 1];
    for (int i = 0; i < n; ++i) {
        list.entries.push_back(m_speed_combo_values[i]);
        if (m_speed_combo_values[i] == list.current)
            list.selection = i;
    }
    return list;
}

std::optional<double> SpeedFromChoice(const wxString& text, bool seconds_per_sample)
{
    const long v = numtext::ParseLeadingLong(text.ToStdString());
    if (v <= 0)
        return std::nullopt;
    return seconds_per_sample ? 1.0 / static_cast<double>(v) : static_cast<double>(v);
}

std::vector<StartEntry> StartEntries(int analog, int digital)
{
    std::vector<StartEntry> entries;
    for (int mode = 0; mode < 3; ++mode)
        entries.push_back({wxGetTranslation(m_start_comboStrings[mode]), mode});
    // Labels count from 1 and item data from 0: the first analog input is labelled 1 and carries
    // 300.
    for (int i = 0; i < analog; ++i)
        entries.push_back({wxString::Format(wxT("%s %d"), wxGetTranslation(m_start_comboStrings[3]), i + 1),
                           START_DATA_ANALOG + i});
    for (int i = 0; i < digital; ++i)
        entries.push_back({wxString::Format(wxT("%s %d"), wxGetTranslation(m_start_comboStrings[4]), i + 1),
                           START_DATA_DIGITAL + i});
    return entries;
}

int StartDataFor(int start_mode, int start_channel, int analog, int digital)
{
    switch (start_mode) {
    case 0:
    case 1:
    case 2: return start_mode;
    // Channel 2 of 4 analog inputs gives 302; with only 2 inputs the same channel gives -1.
    case 3: return start_channel >= 0 && start_channel < analog ? START_DATA_ANALOG + start_channel : -1;
    case 4: return start_channel >= 0 && start_channel < digital ? START_DATA_DIGITAL + start_channel : -1;
    default: return -1;
    }
}

void ApplyStartData(int data, CAcquisitionSettings& settings)
{
    if (data < 0)
        data = 0;
    if (data <= 2) {
        settings.m_start_mode = data;
        settings.m_trigger_channel = -1;
        settings.m_trigger_option = data == 1 ? 1 : 0;
    } else if (data >= START_DATA_DIGITAL) {
        // Digital data is tested before analog because it also lies above START_DATA_ANALOG: 401
        // is digital channel 1, 302 analog channel 2.
        settings.m_start_mode = 4;
        settings.m_trigger_channel = data - START_DATA_DIGITAL;
    } else {
        settings.m_start_mode = 3;
        settings.m_trigger_channel = data - START_DATA_ANALOG;
        settings.m_trigger_option = 4;
    }
}

float CorrectedStopTime(double typed)
{
    // NaN compares false with 0, so it needs the separate finite test.
    if (!std::isfinite(typed) || typed <= 0.0)
        return 1.0f;
    return static_cast<float>(typed);
}

double DisplayLengthForStop(int acq_mode, double stop_time, double display_length)
{
    // The length never shrinks: a 30 second stop widens a display of 10 to 30 but leaves one of 60
    // alone.
    return acq_mode != 0 && stop_time > display_length ? stop_time : display_length;
}

std::vector<RowBinding> ChannelRowLayout(const CAcquisitionSettings& s)
{
    std::vector<RowBinding> rows;
    // A row needs both a channel within the count and a record, so a negative count adds nothing.
    const auto add = [&rows](int kind, int count, size_t records) {
        for (int i = 0; i < count && static_cast<size_t>(i) < records; ++i)
            rows.push_back({kind, i, CHANNEL_START_INDEX[kind] + i});
    };
    add(0, s.m_num_analog_ch, s.m_analog_units.size());
    add(1, s.m_num_dac_ch, s.m_dac_units.size());
    add(2, s.m_num_din_ch > 0 ? 1 : 0, s.m_din_units.size());
    // A computed channel counts only when both of its records exist.
    const size_t computed = std::min(s.m_comp_units.size(), s.m_comp_settings.size());
    add(3, static_cast<int>(std::min(computed, CAcquisitionSettings::MAX_COMP_CHANNELS)), computed);
    // Cutting at the end drops the last computed rows first.
    if (rows.size() > static_cast<size_t>(MAX_ROWS))
        rows.resize(MAX_ROWS);
    return rows;
}

int FirstComputedRow(const std::vector<RowBinding>& rows)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [](const RowBinding& r) { return r.kind == 3; });
    return static_cast<int>(it - rows.begin());
}

ScrollWindow ChannelScrollWindow(int rows, int thumb)
{
    ScrollWindow w;
    if (rows <= MAX_VISIBLE_ROWS) {
        w.shown = std::max(rows, 0);
        return w;
    }
    w.scroll_bar = true;
    // With 20 rows a thumb of 10 is pulled back to 4, so rows 4 to 19 fill the window.
    w.first = std::clamp(thumb, 0, rows - MAX_VISIBLE_ROWS);
    w.shown = MAX_VISIBLE_ROWS;
    w.range = rows;
    w.thumb = MAX_VISIBLE_ROWS;
    w.page = MAX_VISIBLE_ROWS - 1;
    return w;
}

int AddCompChannel(CAcquisitionSettings& s, int menu_id, int source_id)
{
    if (!s.HasRoomForCompChannel())
        return -1;
    const int n = static_cast<int>(s.m_comp_units.size());
    // Evens out the two lists first, so that both new records land at index n.
    s.m_comp_settings.resize(s.m_comp_units.size());
    CChannelUnitsSettings units;
    units.m_default_title = wxString::Format(wxT("%s %d"), _("Comp Ch"), n + 1);
    // The call gets a pointer to `units`, so the units are stored only after it returns.
    const CCompChannelSettings record = s.GetCompChannelSettings(menu_id, source_id, &units);
    s.m_comp_units.push_back(units);
    s.m_comp_settings.push_back(record);
    return n;
}

bool ChangeCompFunction(CAcquisitionSettings& s, int k, int menu_id)
{
    if (k < 0 || static_cast<size_t>(k) >= s.m_comp_settings.size() || static_cast<size_t>(k) >= s.m_comp_units.size())
        return false;
    CChannelUnitsSettings units = s.m_comp_units[static_cast<size_t>(k)];
    // The source is read before the old record is overwritten. Title and other units start from
    // the channel's present ones.
    const int source = s.m_comp_settings[static_cast<size_t>(k)].m_raw_ch[0];
    const CCompChannelSettings record = s.GetCompChannelSettings(menu_id, source, &units);
    s.m_comp_settings[static_cast<size_t>(k)] = record;
    s.m_comp_units[static_cast<size_t>(k)] = units;
    return true;
}

bool DeleteCompChannel(CAcquisitionSettings& s, int k)
{
    // The page edits a copy of the settings only: the document's toolbar calculations and events
    // are not touched here.
    CChannelReferences refs;
    refs.settings = &s;
    return RemoveCompChannel(refs, k);
}

// DeleteCompChannel hands over no views, so they need this call with the same k.
void RenumberViewsAfterRemoval(std::vector<CMainWinChView>& views, int k)
{
    CChannelReferences refs;
    refs.views = &views;
    RenumberChannelReferences(refs, k);
}

} // namespace chpage
