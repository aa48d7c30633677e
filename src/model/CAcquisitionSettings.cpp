/*
 * Holds the state of one acquisition setup and keeps its parallel parts in step: channel counts,
 * lists of channel records, and bit sets of used channels. A channel id selects a list by range
 * and a record by its offset in that range. A record's mode index of -1 means the channel is off,
 * and the used bits mirror that, so code that changes modes has to refresh the bits. Growing the
 * lists works the other way round and takes each new record's mode from its bit. The device counts
 * must therefore be set before the lists are resized.
 */
#include "model/CAcquisitionSettings.h"

#include "common/Constants.h"

#include <algorithm>

#include <wx/intl.h>

// The initialiser list covers the members that Reset leaves alone: device marks, device channel
// counts, top speed, device option and the online calculation data. A later Reset therefore keeps
// what is known about the device.
CAcquisitionSettings::CAcquisitionSettings()
    : m_analog_device_marks(), m_dac_device_marks(), m_din_device_marks(), m_num_analog_ch(0),
      m_num_dac_ch(0), m_num_din_ch(0), m_num_dout_ch(0), m_max_speed(0.0f), m_device_option(false),
      m_online_calc_data(nullptr)
{
    Reset();
}

// The version is copied here because CopyFrom leaves it out. A copy-constructed object takes the
// source's version, while an assigned one keeps its own.
CAcquisitionSettings::CAcquisitionSettings(const CAcquisitionSettings& other)
{
    m_version = other.m_version;
    CopyFrom(other);
}

CAcquisitionSettings& CAcquisitionSettings::operator=(const CAcquisitionSettings& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// The members go with their own destructors: clearing a shared list first would make it a new
// empty one, an allocation that could fail while a failed open is being unwound.
CAcquisitionSettings::~CAcquisitionSettings() = default;

// Both copy routes end here, so a member added to the class must be added to this list or copies
// will silently lose it.
void CAcquisitionSettings::CopyFrom(const CAcquisitionSettings& o)
{
    m_speed = o.m_speed;
    m_device_parameter = o.m_device_parameter;
    m_analog_ch_used = o.m_analog_ch_used;
    m_dac_ch_used = o.m_dac_ch_used;
    m_din_ch_used = o.m_din_ch_used;
    m_ch_displayed = o.m_ch_displayed;
    m_analog_device_marks = o.m_analog_device_marks;
    m_dac_device_marks = o.m_dac_device_marks;
    m_din_device_marks = o.m_din_device_marks;
    m_start_mode = o.m_start_mode;
    m_trigger_channel = o.m_trigger_channel;
    m_stop_mode = o.m_stop_mode;
    m_stop_mode_time = o.m_stop_mode_time;
    m_trigger_option = o.m_trigger_option;
    m_trigger_high = o.m_trigger_high;
    m_trigger_low = o.m_trigger_low;
    m_start_mode_time = o.m_start_mode_time;
    m_start_stimulator = o.m_start_stimulator;
    m_acq_mode = o.m_acq_mode;
    m_block_name = o.m_block_name;
    m_sweep_count = o.m_sweep_count;
    m_sweep_delay = o.m_sweep_delay;
    m_sweep_wait_points = o.m_sweep_wait_points;
    m_audio_channel = o.m_audio_channel;
    m_sweep_group = o.m_sweep_group;
    m_start_datetime = o.m_start_datetime;
    m_num_analog_ch = o.m_num_analog_ch;
    m_num_dac_ch = o.m_num_dac_ch;
    m_num_din_ch = o.m_num_din_ch;
    m_num_dout_ch = o.m_num_dout_ch;
    m_max_speed = o.m_max_speed;
    m_device_option = o.m_device_option;
    m_hardware_name = o.m_hardware_name;
    m_hardware_serial = o.m_hardware_serial;
    m_num_ch_points = o.m_num_ch_points;
    m_binary_data = o.m_binary_data;
    m_analog_units = o.m_analog_units;
    m_dac_units = o.m_dac_units;
    m_din_units = o.m_din_units;
    m_comp_units = o.m_comp_units;
    m_comp_settings = o.m_comp_settings;
    m_dac_settings = o.m_dac_settings;
    m_online_calc_data = o.m_online_calc_data;
}

// Returns the recording settings to their defaults. ReadFile calls this first, so a keyword absent
// from a file leaves the value set here.
void CAcquisitionSettings::Reset()
{
    m_version = static_cast<double>(SoftwareVersion);
    m_speed = 100.0;
    m_device_parameter = -1.0;
    // 31 is binary 11111, so analog channels 0 to 4 start as used. The analog list itself is
    // emptied below; ResizeVectorsIfNecessary later creates records whose modes follow these bits.
    m_analog_ch_used = std::bitset<64>(31);
    m_dac_ch_used.reset();
    m_din_ch_used.reset();
    // 15 is binary 1111, so the channels with ids 0 to 3 start as displayed.
    m_ch_displayed = std::bitset<256>(15);
    m_start_mode = 0;
    m_trigger_channel = -1;
    m_stop_mode = 0;
    m_stop_mode_time = 0.0f;
    m_trigger_option = 4;
    m_trigger_high = 10.0f;
    m_trigger_low = -10.0f;
    m_start_mode_time = 0.0f;
    m_start_stimulator = 1;
    m_acq_mode = 0;
    m_block_name.clear();
    m_sweep_count = 1;
    m_sweep_delay = 0.0f;
    m_sweep_wait_points = 0;
    m_audio_channel = -1;
    m_sweep_group = 0;
    // A default wxDateTime is invalid, and the header writers leave out the STARTTIME line while
    // it is.
    m_start_datetime = wxDateTime();
    m_hardware_name.clear();
    m_hardware_serial.clear();
    m_num_ch_points = 0;
    m_binary_data = 0;

    // Resetting the records resets and detaches the hardware channels attached to them (shared
    // records, read from a file, have none).
    for (UnitsList* units : {&m_analog_units, &m_dac_units, &m_din_units})
        if (!units->IsShared())
            for (CChannelUnitsSettings& record : *units)
                record.Reset();
    m_analog_units.clear();
    m_dac_units.clear();
    m_din_units.clear();
    m_analog_units.reserve(MAX_ANALOG_UNITS);
    m_dac_units.reserve(MAX_DAC_UNITS);
    m_din_units.reserve(MAX_DIN_UNITS);

    CChannelUnitsSettings din;
    din.m_default_title = _("Dig. Input");
    for (size_t j = 0; j < MAX_DIN_UNITS; ++j) {
        // The digital used set was cleared above, so each record starts at -1, off. Unlike the
        // analog and DAC lists, the digital list is filled to its maximum straight away.
        din.m_mode_index = m_din_ch_used.test(j) ? 0 : -1;
        din.m_ch_colour = GraphColor[j];
        m_din_units.push_back(din);
    }

    m_comp_units.clear();
    m_comp_settings.clear();
    m_dac_settings.clear();
    m_dac_settings.reserve(MAX_DAC_UNITS);
}

// Finds the record for a channel id, or returns null for a negative id or one past the end of its
// list. The pointer refers to an element inside the list, so do not hold it across calls that
// resize or clear that list.
CChannelUnitsSettings* CAcquisitionSettings::GetChannelUnitsSettings(int id)
{
    if (id < 0)
        return nullptr;
    UnitsList* units = &m_analog_units;
    int index = id;
    // The range starts are tested from the highest down, so the first match is the right list. An
    // id of CHANNEL_START_INDEX[2] + 2, for example, becomes index 2 of the digital list.
    if (id >= CHANNEL_START_INDEX[3]) {
        units = &m_comp_units;
        index = id - CHANNEL_START_INDEX[3];
    } else if (id >= CHANNEL_START_INDEX[2]) {
        units = &m_din_units;
        index = id - CHANNEL_START_INDEX[2];
    } else if (id >= CHANNEL_START_INDEX[1]) {
        units = &m_dac_units;
        index = id - CHANNEL_START_INDEX[1];
    }
    if (index >= static_cast<int>(units->size()))
        return nullptr;
    return &(*units)[static_cast<size_t>(index)];
}

void CAcquisitionSettings::SetInputMode(int id, int option)
{
    CChannelUnitsSettings* units = GetChannelUnitsSettings(id);
    if (!units)
        return;
    if (option >= 0 && option < static_cast<int>(units->m_option_names.GetCount())) {
        // Option 0 is "off" and is stored as -1; option 1 becomes mode 0 and option 2 becomes mode
        // 1. The used bit is refreshed straight after so that it agrees with the new mode.
        units->m_mode_index = option - 1;
        UpdateUsedBit(id);
    }
}

void CAcquisitionSettings::PreDeviceSetup()
{
    m_hardware_name.clear();
    m_hardware_serial.clear();
}

void CAcquisitionSettings::SetCurrentHardwareInfo(const wxString& name, const wxString& serial,
                                                  const wxString&)
{
    m_hardware_name = name;
    m_hardware_serial = serial;
}

void CAcquisitionSettings::GetSettingsHardwareInfo(wxString& name, wxString& serial) const
{
    name = m_hardware_name;
    serial = m_hardware_serial;
}

// Fits the record lists to the device counts, which the caller sets beforehand. With 5 analog
// records and a count of 8, records 5, 6 and 7 are added. Surplus analog and DAC records are
// dropped only when shrink is true; otherwise they stay with their settings. The used sets are not
// changed here.
int CAcquisitionSettings::ResizeVectorsIfNecessary(bool shrink)
{
    const size_t old_analog = m_analog_units.size();
    const size_t old_dac = m_dac_units.size();
    // The used sets have only so many bits; device counts beyond them get no records.
    const size_t analog = static_cast<size_t>(std::clamp(m_num_analog_ch, 0, static_cast<int>(MAX_ANALOG_UNITS)));
    const size_t dac = static_cast<size_t>(std::clamp(m_num_dac_ch, 0, static_cast<int>(MAX_DAC_UNITS)));

    while (m_analog_units.size() < analog) {
        CChannelUnitsSettings record;
        record.m_ch_colour = DefaultChannelColour(static_cast<int>(m_analog_units.size()));
        // A new record agrees with the used set: the used sets are recomputed from the records
        // (UpdateUsedSets), and a channel marked used over an "Off" record would drop out there.
        record.m_mode_index = m_analog_ch_used.test(m_analog_units.size()) ? 0 : -1;
        m_analog_units.push_back(record);
    }
    if (shrink && analog < old_analog)
        m_analog_units.resize(analog);

    while (m_dac_units.size() < dac) {
        CChannelUnitsSettings record;
        record.m_default_title = _("Stim");
        record.m_ch_colour = DefaultChannelColour(static_cast<int>(m_dac_units.size()));
        record.m_mode_index = m_dac_ch_used.test(m_dac_units.size()) ? 0 : -1;
        m_dac_units.push_back(record);
    }
    // The stimulator settings run parallel to the DAC records, but are grown by their own size
    // because the two lists can differ in length, for instance after reading a file.
    while (m_dac_settings.size() < dac)
        m_dac_settings.emplace_back();
    if (shrink) {
        if (dac < old_dac)
            m_dac_units.resize(dac);
        if (m_dac_settings.size() > dac)
            m_dac_settings.resize(dac);
    }

    // Digital records are not matched to the count: no digital channels empties the list whatever
    // shrink says, and a positive count only makes sure that at least one record exists.
    if (m_num_din_ch <= 0)
        m_din_units.clear();
    else if (m_din_units.empty())
        m_din_units.emplace_back();
    return 0;
}

// Rebuilds all three used sets from the records' modes. Bits without a record end up cleared, so
// the lists must be complete before this runs.
void CAcquisitionSettings::UpdateUsedSets()
{
    // Bit i stands for record i; a bit past the records stands for nothing.
    const auto update = [](const std::vector<CChannelUnitsSettings>& units, auto& used) {
        used.reset();
        for (size_t i = 0; i < units.size() && i < used.size(); ++i)
            used.set(i, units[i].m_mode_index != -1);
    };
    update(m_analog_units, m_analog_ch_used);
    update(m_dac_units, m_dac_ch_used);
    update(m_din_units, m_din_ch_used);
}

void CAcquisitionSettings::UpdateUsedBit(int id)
{
    const CChannelUnitsSettings* units = GetChannelUnitsSettings(id);
    // Computed channels have no used set, so their ids stop here. Negative ids have already given
    // a null record.
    if (!units || id >= CHANNEL_START_INDEX[3])
        return;
    const bool used = units->m_mode_index != -1;
    const auto update = [used](auto& set, int index) {
        if (index >= 0 && static_cast<size_t>(index) < set.size())
            set.set(static_cast<size_t>(index), used);
    };
    if (id >= CHANNEL_START_INDEX[2])
        update(m_din_ch_used, id - CHANNEL_START_INDEX[2]);
    else if (id >= CHANNEL_START_INDEX[1])
        update(m_dac_ch_used, id - CHANNEL_START_INDEX[1]);
    else
        update(m_analog_ch_used, id);
}

// Raises the analog channel count to at most MAX_ANALOG_UNITS and never lowers it. The boundary
// mark at the old count moves to the new one, so the added channels extend the last unit. Going
// from 8 to 12 clears mark 8, sets mark 12 and adds records for channels 8 to 11 where they do not
// exist yet.
void CAcquisitionSettings::WidenAnalogChannels(int count)
{
    const int before = std::max(m_num_analog_ch, 0);
    const int wanted = std::min(count, static_cast<int>(MAX_ANALOG_UNITS));
    // Without a unit merged in (no device boundary) the settings stay as they are.
    if (wanted <= before || m_analog_device_marks.none())
        return;
    if (static_cast<size_t>(before) < m_analog_device_marks.size())
        m_analog_device_marks.reset(static_cast<size_t>(before));
    m_analog_device_marks.set(static_cast<size_t>(wanted));
    m_num_analog_ch = wanted;
    // The count has to be set before this call, which reads it. Passing false keeps any records
    // beyond the count.
    ResizeVectorsIfNecessary(false);
}

// Takes over the used analog channels of other settings that lie beyond this object's count. If
// channels 0, 2 and 9 are used there and the count here is 8, end becomes 10: records 8 and 9 are
// copied, and bit 8 is cleared while bit 9 is set. Channels below the old count are untouched.
void CAcquisitionSettings::KeepAnalogChannelsOf(const CAcquisitionSettings& from)
{
    const size_t limit = std::min({from.m_analog_units.size(), from.m_analog_ch_used.size(), MAX_ANALOG_UNITS});
    size_t end = 0;
    for (size_t i = 0; i < limit; ++i)
        if (from.m_analog_ch_used.test(i))
            end = i + 1;
    const size_t before = static_cast<size_t>(std::max(m_num_analog_ch, 0));
    if (end <= before)
        return;
    WidenAnalogChannels(static_cast<int>(end));
    // Widening may have returned without adding records, so the loop is also bounded by the actual
    // list size.
    for (size_t i = before; i < end && i < m_analog_units.size(); ++i) {
        m_analog_units[i] = from.m_analog_units[i];
        // The copied record must not stay attached to a hardware channel that belongs to the other
        // settings.
        m_analog_units[i].SetHardwareChannel(nullptr);
        m_analog_ch_used.set(i, from.m_analog_ch_used.test(i));
    }
}

// Fills the map with titles keyed by channel id, dropping its earlier content. Titles are read
// from the records at the time of the call, so later renames need a new call.
void CAcquisitionSettings::GetChTitlesMap(std::map<int, wxString>& titles) const
{
    titles.clear();
    // A record lists when it records (its mode is not "Off") or when its channel is displayed.
    const auto add = [&](const std::vector<CChannelUnitsSettings>& units, size_t limit, int first_id) {
        for (size_t i = 0; i < units.size() && i < limit; ++i) {
            const int id = first_id + static_cast<int>(i);
            if (units[i].m_mode_index != -1 || m_ch_displayed.test(static_cast<size_t>(id)))
                titles[id] = units[i].GetTitle();
        }
    };
    add(m_analog_units, m_analog_ch_used.size(), CHANNEL_START_INDEX[0]);
    add(m_dac_units, m_dac_ch_used.size(), CHANNEL_START_INDEX[1]);
    add(m_din_units, m_din_ch_used.size(), CHANNEL_START_INDEX[2]);
    // Computed channels are listed whether or not they are displayed or switched on.
    for (size_t i = 0; i < m_comp_units.size() && i < MAX_COMP_CHANNELS; ++i)
        titles[CHANNEL_START_INDEX[3] + static_cast<int>(i)] = m_comp_units[i].GetTitle();
}
