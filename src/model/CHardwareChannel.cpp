/*
 * Keeps a channel's table of input modes and derives from the current mode the slope and offset
 * that the clock-in methods apply to each reading. To describe a channel, SetNumChModes empties
 * the tables, the push methods fill them, and SetCurrentChannelMode then picks a mode. Each pushed
 * mode also refreshes the default list, which Reset brings back. Methods that need a current mode
 * check its index first, as it can be -1 or lie outside the table.
 */
#include "model/CHardwareChannel.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

CHardwareChannel::CHardwareChannel()
    : m_slope(1.0f), m_offset(0.0f), m_sum(0.0f), m_count(0), m_current_mode(0),
      m_current_filter(0), m_mode_type(0), m_default_mode_type(0)
{
    m_modes.emplace_back(5.0f, -5.0f, 5.0f, 65535.0f, -5.0f, 0.0f, 1, wxT("Volts"), wxT("Record"), 0u);
    // This copy must come before Reset, which empties m_modes and refills it from the defaults;
    // without it the new channel would have no mode.
    m_default_modes = m_modes;
    Reset();
}

// Slope and offset return to 1 and 0 and are not derived from the restored mode, so that mode's
// calibration applies only after the next CalcSlopeOffset, for instance through
// SetCurrentChannelMode. The filter modes are emptied and have no default list to come back from.
void CHardwareChannel::Reset()
{
    m_slope = 1.0f;
    m_offset = 0.0f;
    m_sum = 0.0f;
    m_count = 0;
    m_current_mode = 0;
    m_current_filter = 0;
    m_modes.clear();
    m_filter_modes.clear();
    m_mode_type = m_default_mode_type;
    m_modes = m_default_modes;
    m_filter.Reset();
}

int CHardwareChannel::SetOverSamplingRatio(float ratio)
{
    m_filter.SetOnlineFilter(static_cast<double>(ratio), 0);
    return 0;
}

int CHardwareChannel::SetCurrentChannelMode(int index)
{
    // This comes before the index check, so a refused index also restarts the filter, while mode
    // and calibration stay.
    m_filter.Reset();
    if (index < 0 || index >= static_cast<int>(m_modes.size()))
        return 22;
    m_current_mode = index;
    CalcSlopeOffset();
    return 0;
}

// The pointer leads into m_modes, so it must not be kept across a push, a Reset or another call
// that changes the table.
CChannelMode* CHardwareChannel::GetChannelInfoPointer(int index)
{
    if (index == -1)
        index = m_current_mode;
    if (index < 0 || index >= static_cast<int>(m_modes.size()))
        return nullptr;
    return &m_modes[static_cast<size_t>(index)];
}

int CHardwareChannel::SetCurrentSlopeOffset(int index, float value1, float raw1, float value2, float raw2)
{
    if (index < 0)
        index = m_current_mode;
    if (index >= static_cast<int>(m_modes.size()))
        return 0;
    // The index is still negative here when no mode is current, as after SetNumChModes.
    if (index >= 0) {
        // Equal raw points give no slope; keep the mode's calibration as it is.
        if (raw1 == raw2)
            return 22;
        CChannelMode& mode = m_modes[static_cast<size_t>(index)];
        mode.m_cal_value1 = value1;
        mode.m_cal_raw1 = raw1;
        mode.m_cal_value2 = value2;
        mode.m_cal_raw2 = raw2;
    }
    // This works from the current mode, so new points for another mode take effect only once that
    // mode is selected.
    CalcSlopeOffset();
    return 0;
}

CHardwareChannel& CHardwareChannel::CalcSlopeOffset()
{
    const CChannelMode* mode = GetChannelInfoPointer(-1);
    if (!mode)
        return *this;
    const float raw_span = mode->m_cal_raw1 - mode->m_cal_raw2;
    // Equal raw points (a damaged mode line) would make every sample infinite: keep the old pair.
    if (raw_span == 0.0f)
        return *this;
    // With value 10 at raw 300 and -10 at raw 100 the slope is 20 / 200 = 0.1 and the offset 10 -
    // 300 * 0.1 = -20; a raw 200 then reads 0.
    const float slope = (mode->m_cal_value1 - mode->m_cal_value2) / raw_span;
    const float offset = mode->m_cal_value1 - mode->m_cal_raw1 * slope;
    // Both results are checked before either is stored, so slope and offset change together or not
    // at all.
    if (!std::isfinite(slope) || !std::isfinite(offset))
        return *this;
    m_slope = slope;
    m_offset = offset;
    return *this;
}

int CHardwareChannel::GetCalibration(float& slope, float& offset)
{
    if (!GetChannelInfoPointer(-1))
        return 22;
    // The mode's points may have been edited through GetChannelInfoPointer since the last
    // calculation, so the pair is derived afresh.
    CalcSlopeOffset();
    slope = m_slope;
    offset = m_offset;
    return 0;
}

int CHardwareChannel::GetRange(float& max, float& min) const
{
    if (m_current_mode < 0 || m_current_mode >= static_cast<int>(m_modes.size()))
        return 22;
    max = m_modes[static_cast<size_t>(m_current_mode)].m_range_max;
    min = m_modes[static_cast<size_t>(m_current_mode)].m_range_min;
    return 0;
}

int CHardwareChannel::GetCurrentValues(int& high_pass, int& low_pass, int& gain, unsigned& options) const
{
    if (m_current_mode < 0 || m_current_mode >= static_cast<int>(m_modes.size()))
        return 22;
    const CChannelMode& mode = m_modes[static_cast<size_t>(m_current_mode)];
    high_pass = mode.m_high_pass;
    low_pass = mode.m_low_pass;
    gain = mode.m_gain;
    options = mode.m_options;
    return 0;
}

int CHardwareChannel::GetCurrentUSBValueToSend(unsigned& word) const
{
    if (m_current_mode < 0 || m_current_mode >= static_cast<int>(m_modes.size()))
        return 22;
    word = m_modes[static_cast<size_t>(m_current_mode)].m_usb_value;
    return 0;
}

wxString CHardwareChannel::GetDefaultUnit() const
{
    if (m_current_mode < 0 || m_current_mode >= static_cast<int>(m_modes.size()))
        return _("Error");
    return m_modes[static_cast<size_t>(m_current_mode)].m_units;
}

wxString CHardwareChannel::GetDefaultName() const
{
    if (m_current_mode < 0 || m_current_mode >= static_cast<int>(m_modes.size()))
        return _("Error");
    return m_modes[static_cast<size_t>(m_current_mode)].m_name;
}

int CHardwareChannel::GetNumGains(int& modes) const
{
    modes = static_cast<int>(m_modes.size());
    return 0;
}

int CHardwareChannel::GetNumFilters(int& filters) const
{
    filters = static_cast<int>(m_filter_modes.size());
    return 0;
}

int CHardwareChannel::GetNumGainsFilters(int& modes, int& filters, int& third) const
{
    modes = static_cast<int>(m_modes.size());
    filters = static_cast<int>(m_filter_modes.size());
    third = 1;
    return 0;
}

int CHardwareChannel::GetFilters(wxArrayString& names, const int& n) const
{
    // Adds exactly n names behind those already in the array: with two filters and n = 4, two
    // names and then "NoFilter" twice.
    for (int i = 0; i < n; ++i) {
        if (i < static_cast<int>(m_filter_modes.size()))
            names.Add(wxString::FromUTF8(m_filter_modes[static_cast<size_t>(i)].m_name));
        else
            names.Add(wxT("NoFilter"));
    }
    return 0;
}

int CHardwareChannel::SetNumChModes(const int& modes, const int& filters)
{
    m_modes.clear();
    m_filter_modes.clear();
    // Counts come from drivers; they only size the reservation, so keep them modest.
    if (modes > 0)
        m_modes.reserve(static_cast<size_t>(std::min(modes, 256)));
    if (filters > 0)
        m_filter_modes.reserve(static_cast<size_t>(std::min(filters, 256)));
    // No mode is current until the first push sets index 0. The default list is not cleared here,
    // so a Reset before that push brings back the previous modes.
    m_current_mode = -1;
    m_current_filter = -1;
    return 0;
}

int CHardwareChannel::PushChannelModeSetting(Channel_Mode mode, const wxString& units,
                                             const wxString& name, int high_pass, int low_pass,
                                             unsigned options, int mode_type)
{
    mode.m_units = units;
    mode.m_name = name;
    CChannelMode& added = m_modes.emplace_back(mode);
    added.SetFilterAndOptions(static_cast<float>(high_pass), static_cast<float>(low_pass), options);
    // The copy is taken after the filter and options are set, so that Reset restores them too.
    m_default_modes = m_modes;
    m_current_mode = 0;
    m_mode_type = mode_type;
    m_default_mode_type = mode_type;
    // The calibration comes from mode 0, which each push makes current, and not from the mode just
    // added.
    CalcSlopeOffset();
    return 0;
}

int CHardwareChannel::PushChannelModeSetting(const Channel_Mode& mode)
{
    m_modes.emplace_back(mode);
    m_default_modes = m_modes;
    m_current_mode = 0;
    m_mode_type = 0;
    m_default_mode_type = 0;
    CalcSlopeOffset();
    return 0;
}

int CHardwareChannel::PushFilterModeSetting(const Filter_Mode& mode)
{
    m_filter_modes.push_back(mode);
    m_current_filter = 0;
    return 0;
}

// Takes the list only for a channel with a positive mode type; otherwise it is ignored, and 0 is
// returned as well. The defaults stay, so Reset undoes the change.
int CHardwareChannel::SetChRecordingOptions(std::vector<CChannelMode>& modes)
{
    if (m_mode_type > 0)
        m_modes = modes;
    return 0;
}

// Works in both directions. A caller that passes the channel's own positive mode type hands its
// list in; otherwise it gets the list, the option names and the type. With type 2, a call with 0
// fetches the modes and sets mode_type to 2, and a second call with that 2 stores the caller's
// edited list.
int CHardwareChannel::GetChRecordingOptions(wxArrayString& options, int& mode_type,
                                            std::vector<CChannelMode>& modes)
{
    if (m_mode_type > 0 && mode_type == m_mode_type) {
        m_modes = modes;
        return 0;
    }
    modes = m_modes;
    options.Clear();
    // "Off" takes the first place, so option k + 1 belongs to mode k.
    options.Add(_("Off"));
    for (const CChannelMode& mode : m_modes)
        options.Add(mode.m_name);
    mode_type = m_mode_type;
    return 0;
}
