/*
 * Carries the work that devices of different models have in common: finding a unit on the USB,
 * giving its channels a place among those of a whole chain, and moving raw rows into a buffer.
 * GetDeviceAcquisitionSettings goes first, device by device in chain order, because it derives the
 * offsets at which this device's channels start in the combined settings. DeviceSetup then uses
 * these offsets to select channels, cap the speed and size the raw buffer, on which WaitForRows
 * and TakeRawRows depend. Combined channel ids and masks are turned into the device's own by
 * subtracting or shifting by the offset. Operations tied to particular hardware have only base
 * answers here.
 */
#include "acquisition/CDevice.h"

#include "acquisition/DeviceModelTable.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "datamodule/CUiServices.h"
#include "common/TraceLog.h"
#include "model/COutputSequence.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

namespace {

wxString NumberedTitle(const wxString& label, int number)
{
    return wxString::Format("%s %d", label, number);
}

} // namespace

CDevice::CDevice() : m_serial_number(_("None")), m_device_name(_("None")) {}

CDevice::CDevice(int usb_index) : m_chain_position(usb_index), m_usb_index(usb_index) {}

// The event handler base is built afresh, so event bindings do not pass to the copy. Neither do
// the channels, the channel selection and the raw buffer: a copy describes the unit but needs its
// own channels and a DeviceSetup before it can record.
CDevice::CDevice(const CDevice& other) : wxEvtHandler(), m_usb(other.m_usb)
{
    CopyDescription(other);
}

CDevice& CDevice::operator=(const CDevice& other)
{
    if (this != &other)
    {
        CopyDescription(other);
        // The target keeps its channels; its connection becomes a fresh closed one.
        m_usb = other.m_usb;
    }
    return *this;
}

// Shared by the copy constructor and the assignment, so a new identity or chain field has to be
// added here to survive either. Fields left out, such as the minimum speed, the sample size and
// the used masks, stay as the target has them.
void CDevice::CopyDescription(const CDevice& other)
{
    m_max_speed = other.m_max_speed;
    m_max_speed_shared = other.m_max_speed_shared;
    m_device_name = other.m_device_name;
    m_serial_number = other.m_serial_number;
    m_model_code = other.m_model_code;
    m_usb_index = other.m_usb_index;
    m_chain_position = other.m_chain_position;
    m_analog_offset = other.m_analog_offset;
    m_dac_offset = other.m_dac_offset;
    m_digital_input_offset = other.m_digital_input_offset;
    m_dout_shift = other.m_dout_shift;
    m_first_device = other.m_first_device;
    m_last_device = other.m_last_device;
    m_same_sync_family = other.m_same_sync_family;
    m_order_type = other.m_order_type;
}

CDevice::~CDevice()
{
    m_usb.CloseUsbDev();
}

// ---------------------------------------------------------------------------------------------
// Base answers of the device operations

int CDevice::ChangeOutputSetting(const CSequenceMessage&) { return 0; }

int CDevice::CheckDevice()
{
    // A negative index or model code means that no known unit has been found yet, so the USB is
    // not touched.
    if (m_usb_index < 0 || m_model_code < 0)
        return kNoDevice;
    const int code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    // Both must agree: the same model at another index is a different unit, and another model may
    // have taken over the same index.
    if (code == m_model_code && m_usb.GetDeviceIndex() == m_usb_index)
        return 0;
    // Another unit, or none: drop the connection so that the next check searches afresh.
    CUSB fresh(m_usb);
    m_usb = fresh;
    return kNoDevice;
}

// Two kinds of base answer follow. kBaseClassFunction tells the caller that the operation has no
// implementation at this level, while 0 lets the optional ones, such as StartDacs or SyncStatus,
// pass as done on a device that has nothing to do for them.
int CDevice::SetDOutput(unsigned) { return kBaseClassFunction; }
int CDevice::Stop() { return kBaseClassFunction; }
int CDevice::StopADConly() { return kBaseClassFunction; }
int CDevice::StartDacs(unsigned, bool, bool) { return 0; }
int CDevice::StopDacs(unsigned) { return 0; }
int CDevice::Restart(unsigned) { return kBaseClassFunction; }
int CDevice::Pause() { return kBaseClassFunction; }
int CDevice::SyncStatus(bool, bool, bool) { return 0; }
int CDevice::PreStartSetup(CProgress*) { return 0; }

int CDevice::ReadData(float*, int, int& rows, long&, std::atomic<int>&, wxString&)
{
    // Cleared so that a caller looking only at the row count finds no data.
    rows = 0;
    return kBaseClassFunction;
}

wxString CDevice::GetFilename() { return wxString(); }
int CDevice::LoadFilePiece(wxInputStream&, wxString&) { return 0; }
int CDevice::TestDevice() { return 0; }
int CDevice::StartAcquisition(bool) { return kBaseClassFunction; }
int CDevice::InitializeDevice() { return kNoDevice; }

// ---------------------------------------------------------------------------------------------
// Shared operations

int CDevice::Start(bool start_stimulators)
{
    // ApplySequenceMessage derives each new output word from the previous one, so a run has to
    // begin from a known value.
    m_dout_value = 0;
    // A device without selected channels answers 0, so it does not keep the rest of a chain from
    // starting.
    return m_used ? StartAcquisition(start_stimulators) : 0;
}

int CDevice::StartDacProtocol(unsigned mask, bool send_settings, bool start)
{
    // The mask counts stimulators over the whole chain. With an offset of 2, combined mask 1100
    // (binary) becomes 0011, the device's own first two; bits of earlier devices fall off at the
    // low end.
    return StartDacs(mask >> m_dac_offset, send_settings, start);
}

int CDevice::StopDacProtocol(unsigned mask)
{
    return StopDacs(mask >> m_dac_offset);
}

int CDevice::SetConstDac(unsigned mask, float volts, bool start)
{
    const std::size_t n = m_dacs.size();
    mask >>= m_dac_offset;
    // Drops bits that belong to later devices: with two stimulators the mask is cut to binary 11.
    // At 32 stimulators all bits are valid, and shifting 1u by 32 would be undefined.
    if (n < 32)
        mask &= (1u << n) - 1u;
    for (std::size_t i = 0; i < n && i < 16; ++i)
    {
        if (!(mask & (1u << i)))
            continue;
        if (CDacChannelSettings* settings = m_dacs[i].GetDacParameters())
        {
            settings->SetConstantVoltage(volts);
            settings->CheckParameters();
        }
    }
    StartDacs(mask, true, start);
    return 0;
}

// Looks for a unit from the given index on and remembers its model and index without keeping the
// connection; CheckDevice opens it again. A negative result is returned as -1, but an unknown code
// is passed on as it is, so a caller must not take a positive answer alone as a usable model.
int CDevice::FindDevice(int start)
{
    const int result = m_usb.FindUsbDev(GetUsbVendorId(), start, false);
    m_usb.CloseUsbDev();
    if (result < 0 || !FindDeviceModel(result))
    {
        // No unit, or the USB could not be enumerated (56, 57): no model.
        m_model_code = -1;
        return result < 0 ? -1 : result;
    }
    m_model_code = result;
    // Read after the connection was closed, so CUSB has to keep the index across CloseUsbDev.
    m_usb_index = m_usb.GetDeviceIndex();
    return m_model_code;
}

// ---------------------------------------------------------------------------------------------
// Settings merge and channel selection

int CDevice::GetDeviceAcquisitionSettings(CAcquisitionSettings& s)
{
    // Each call adds one device to the totals that the previous one left in s. If the first device
    // has 8 inputs and the second 4, the second gets offset 8, ids 8 to 11 and a new total of 12.
    // Calling the devices out of chain order would give them wrong ids.
    const int analog_count = static_cast<int>(m_analog_inputs.size());
    const int dac_count = static_cast<int>(m_dacs.size());
    // The first device counts from zero, since s may still hold the totals of an earlier merge.
    const int analog_before = m_first_device ? 0 : s.m_num_analog_ch;
    const int dac_before = m_first_device ? 0 : s.m_num_dac_ch;
    // The masks and the channel-id space end at 64 analog inputs and 32 stimulators.
    if (analog_before + analog_count > MAX_COMBINED_ANALOG ||
        dac_before + dac_count > MAX_COMBINED_DACS)
    {
        WriteTraceLine(wxString::Format("CDevice::GetDeviceAcquisitionSettings %s: %d + %d inputs, %d + %d stimulators exceed the channel space",
                                        m_device_name, analog_before, analog_count, dac_before, dac_count));
        // Refused before anything is written, so s and the offsets of this device keep their
        // values. For example, 60 inputs before and 8 here make 68, more than the 64 available.
        return kInvalidChannel;
    }

    if (m_first_device)
    {
        m_dout_shift = 0;
        m_analog_offset = 0;
        m_dac_offset = 0;
        m_digital_input_offset = 0;
        s.m_analog_device_marks.reset();
        s.m_dac_device_marks.reset();
        s.m_din_device_marks.reset();
        s.m_num_analog_ch = analog_count;
        s.m_num_dac_ch = dac_count;
        s.m_num_din_ch = m_num_digital_input_lines;
        s.m_num_dout_ch = m_num_digital_output_lines;
        s.m_max_speed = m_max_speed;
        s.m_device_option = m_max_speed_shared;
        // The digital lines are recorded together as one channel, so the mark is at 1 for any
        // number of lines, and at 0 for none.
        s.m_din_device_marks.set(m_num_digital_input_lines > 0 ? 1 : 0);
    }
    else
    {
        // The offsets have to be taken before the totals grow below; afterwards they would point
        // past this device's channels.
        m_dout_shift = s.m_num_dout_ch;
        m_analog_offset = s.m_num_analog_ch;
        m_dac_offset = s.m_num_dac_ch;
        s.m_num_analog_ch += analog_count;
        s.m_num_dac_ch += dac_count;
        s.m_num_dout_ch += m_num_digital_output_lines;
        s.m_max_speed = std::max(s.m_max_speed, m_max_speed);
        if (m_max_speed_shared)
            s.m_device_option = true;
    }
    // A mark is set at the running total, which is where this device's ids end: 8 and then 4
    // inputs give marks 8 and 12. The total can reach 64, so the marks need one position more than
    // there are channel ids.
    s.m_analog_device_marks.set(static_cast<std::size_t>(s.m_num_analog_ch));
    s.m_dac_device_marks.set(static_cast<std::size_t>(s.m_num_dac_ch));

    const int analog_units_before = static_cast<int>(s.m_analog_units.size());
    const int dac_units_before = static_cast<int>(s.m_dac_units.size());
    s.ResizeVectorsIfNecessary(m_last_device);
    const int analog_units = static_cast<int>(s.m_analog_units.size());
    const int dac_units = static_cast<int>(s.m_dac_units.size());

    for (int i = m_analog_offset; i < m_analog_offset + analog_count && i < analog_units; ++i)
    {
        CChannelUnitsSettings& record = s.m_analog_units[static_cast<std::size_t>(i)];
        record.m_default_title = NumberedTitle(_("Raw Ch"), i + 1);
        record.SetHardwareChannel(&m_analog_inputs[static_cast<std::size_t>(i - m_analog_offset)]);
        if (i >= m_analog_offset + analog_units_before)
            record.m_unit_name = record.m_default_unit_name;
    }
    // Only the last device knows where the chain ends. Selections beyond it, perhaps left from a
    // larger chain, are cleared so that no channel without hardware counts as recorded.
    if (m_last_device)
    {
        for (int i = m_analog_offset + analog_count; i < analog_units; ++i)
        {
            s.m_analog_ch_used.reset(static_cast<std::size_t>(i));
            s.m_analog_units[static_cast<std::size_t>(i)].m_mode_index = -1;
        }
        // These ids have no units record, so there is only the selection bit to clear. With 12
        // inputs and 16 records, the loop above handles 12 to 15 and this one 16 to 63.
        for (int i = std::max(analog_units, m_analog_offset + analog_count); i < MAX_COMBINED_ANALOG; ++i)
            s.m_analog_ch_used.reset(static_cast<std::size_t>(i));
    }

    for (int i = m_dac_offset; i < m_dac_offset + dac_count; ++i)
    {
        const std::size_t at = static_cast<std::size_t>(i);
        if (i < s.m_num_dac_ch && i < dac_units)
        {
            CChannelUnitsSettings& record = s.m_dac_units[at];
            CDacChannel& dac = m_dacs[static_cast<std::size_t>(i - m_dac_offset)];
            record.m_default_title = NumberedTitle(_("Stim"), i + 1);
            record.SetHardwareChannel(&dac);
            if (i >= m_dac_offset + dac_units_before)
                record.m_unit_name = record.m_default_unit_name;
            if (at < s.m_dac_settings.size())
                s.m_dac_settings[at].m_limits = dac.GetLimits();
        }
        else if (i < MAX_COMBINED_DACS)
        {
            // No units record exists for this stimulator even after the resize, so it cannot stay
            // selected.
            s.m_dac_ch_used.reset(at);
            if (at < s.m_dac_units.size())
                s.m_dac_units[at].m_mode_index = -1;
        }
    }
    if (m_last_device)
    {
        // One index runs through both loops: first the ids that have a record, then the remaining
        // ones, which have only a selection bit.
        int i = m_dac_offset + dac_count;
        for (; i < dac_units; ++i)
        {
            s.m_dac_ch_used.reset(static_cast<std::size_t>(i));
            s.m_dac_units[static_cast<std::size_t>(i)].m_mode_index = -1;
        }
        for (; i < MAX_COMBINED_DACS; ++i)
            s.m_dac_ch_used.reset(static_cast<std::size_t>(i));
    }

    if (m_first_device)
    {
        // Record 0 stands for the digital input word as a whole; the others are switched off.
        for (std::size_t i = 0; i < s.m_din_units.size() && i < MAX_DIGITAL_INPUT_CHANNELS; ++i)
        {
            CChannelUnitsSettings& record = s.m_din_units[i];
            if (i == 0)
            {
                record.m_default_title = NumberedTitle(_("Dig. Input"), 1);
                record.m_default_unit_name = "#";
            }
            else
            {
                s.m_din_ch_used.reset(i);
                record.m_mode_index = -1;
            }
        }
    }
    return 0;
}

// Fits the merged settings to this device and prepares it for a run. It relies on the offsets from
// GetDeviceAcquisitionSettings and also writes back to s: names, units, selection bits and
// possibly a lower speed. The capacity counts recorded values, not bytes. A failure can come after
// s has been changed.
int CDevice::DeviceSetup(CAcquisitionSettings& s, int capacity, unsigned num_devices)
{
    const double speed = s.m_speed;
    // Checked first because the speed is a divisor below, and a NaN would slip through the plain
    // comparisons.
    if (!std::isfinite(speed) || speed <= 0.0)
        return kChannelInfo;
    int oversampling = 1;
    if (speed < m_min_speed)
    {
        const double ratio = std::floor(static_cast<double>(m_min_speed) / speed);
        // Written as a negated comparison so that infinity and NaN are refused too; converting a
        // double outside the int range would be undefined. With a minimum speed of 100 and a speed
        // of 20 the ratio is 5: five raw values for each recorded one, and a buffer five times as
        // large.
        if (!(ratio < static_cast<double>(INT_MAX)))
            return kNoMemory;
        oversampling = std::max(1, static_cast<int>(ratio));
    }

    // Each call appends, so the caller has to empty both strings before the first device. In a
    // chain the colon follows the last device as well, giving "A:B:" for two.
    s.m_hardware_name += GetDeviceName();
    s.m_hardware_serial += GetDeviceSerialNumber();
    if (num_devices > 1)
    {
        s.m_hardware_name += ":";
        s.m_hardware_serial += ":";
    }

    m_oversampling = oversampling;
    m_upsampling = 1;
    const float ratio = GetAntiAliasRatio();

    // Setup may run repeatedly on the same object. Without this reset the counts would add up and
    // the lists would hold channels twice.
    m_num_channels = 0;
    m_num_used_analog = 0;
    m_num_used_dacs = 0;
    m_num_used_digital_inputs = 0;
    m_used_analog_mask.reset();
    m_used_dac_mask.reset();
    m_used_digital_input_mask.reset();
    m_used_analog_inputs.clear();
    m_used_dacs.clear();
    m_used_digital_inputs.clear();

    const int analog_count = static_cast<int>(m_analog_inputs.size());
    for (int k = 0; k < analog_count && k < 64; ++k)
    {
        // k is the device's own channel number, id the one in the combined settings. With an
        // offset of 8, own channel 2 is tested as bit 10 of the selection but stored as bit 2 of
        // the device's mask.
        const int id = m_analog_offset + k;
        if (id < 0 || id >= MAX_COMBINED_ANALOG || !s.m_analog_ch_used.test(static_cast<std::size_t>(id)))
            continue;
        CAnalogInChannel& input = m_analog_inputs[static_cast<std::size_t>(k)];
        m_used_analog_mask.set(static_cast<std::size_t>(k));
        CChannelUnitsSettings* record =
            static_cast<std::size_t>(id) < s.m_analog_units.size() ? &s.m_analog_units[static_cast<std::size_t>(id)] : nullptr;
        if (record)
            input.SetCurrentChannelMode(record->m_mode_index);
        input.SetOverSamplingRatio(ratio);
        ++m_num_channels;
        ++m_num_used_analog;
        // The list points into m_analog_inputs, so that vector must not be resized or reallocated
        // while the selection is in use. The same holds for the stimulator and digital input lists
        // below.
        m_used_analog_inputs.push_back(&input);
        if (record)
        {
            record->m_default_title = NumberedTitle(_("Raw Ch"), k + 1);
            record->m_default_unit_name = input.GetDefaultUnit();
        }
    }
    if (m_last_device)
        for (int i = std::max(0, m_analog_offset + analog_count); i < MAX_COMBINED_ANALOG; ++i)
            s.m_analog_ch_used.reset(static_cast<std::size_t>(i));

    const int dac_count = static_cast<int>(m_dacs.size());
    for (int k = 0; k < dac_count && k < 32; ++k)
    {
        const int id = m_dac_offset + k;
        if (id < 0 || id >= MAX_COMBINED_DACS || !s.m_dac_ch_used.test(static_cast<std::size_t>(id)))
            continue;
        CDacChannel& dac = m_dacs[static_cast<std::size_t>(k)];
        m_used_dac_mask.set(static_cast<std::size_t>(k));
        CChannelUnitsSettings* record =
            static_cast<std::size_t>(id) < s.m_dac_units.size() ? &s.m_dac_units[static_cast<std::size_t>(id)] : nullptr;
        if (record)
            dac.SetCurrentChannelMode(record->m_mode_index);
        ++m_num_channels;
        ++m_num_used_dacs;
        m_used_dacs.push_back(&dac);
        if (record)
        {
            record->m_default_title = NumberedTitle(_("Stim"), k + 1);
            record->m_default_unit_name = dac.GetDefaultUnit();
        }
    }
    if (m_last_device)
        for (int i = std::max(0, m_dac_offset + dac_count); i < MAX_COMBINED_DACS; ++i)
            s.m_dac_ch_used.reset(static_cast<std::size_t>(i));

    // The recorded digital inputs have room for one device: only the first used device records
    // them, and it also clears the bits beyond its own lines.
    if (m_first_device)
    {
        const int din_count = static_cast<int>(m_digital_inputs.size());
        for (int k = 0; k < din_count && k < MAX_DIGITAL_INPUT_CHANNELS; ++k)
        {
            const int id = m_digital_input_offset + k;
            if (id < 0 || id >= MAX_DIGITAL_INPUT_CHANNELS || !s.m_din_ch_used.test(static_cast<std::size_t>(id)))
                continue;
            m_used_digital_input_mask.set(static_cast<std::size_t>(k));
            ++m_num_channels;
            ++m_num_used_digital_inputs;
            m_used_digital_inputs.push_back(&m_digital_inputs[static_cast<std::size_t>(k)]);
            if (static_cast<std::size_t>(id) < s.m_din_units.size())
            {
                CChannelUnitsSettings& record = s.m_din_units[static_cast<std::size_t>(id)];
                record.m_default_title = NumberedTitle(_("Dig. Input"), k + 1);
                record.m_default_unit_name = "#";
            }
        }
        for (int i = std::max(0, m_digital_input_offset + din_count); i < MAX_DIGITAL_INPUT_CHANNELS; ++i)
            s.m_din_ch_used.reset(static_cast<std::size_t>(i));
    }

    // Infinity stands for no cap. It remains when the maximum speed is shared among the inputs but
    // no analog input is selected. Otherwise a shared 400000 with 4 inputs allows 100000 for each.
    double limit = std::numeric_limits<double>::infinity();
    if (m_max_speed_shared)
    {
        if (m_num_used_analog > 0)
            limit = static_cast<double>(m_max_speed) / m_num_used_analog;
    }
    else
        limit = m_max_speed;
    // The cap goes into the shared settings, so the caller sees the lowered speed and the next
    // device in the chain starts from it.
    if (s.m_speed > limit)
        s.m_speed = limit;
    m_speed = static_cast<float>(s.m_speed);

    SetDacSettingsVector(s.m_dac_settings);

    // Having no channels is an error only for a device that runs alone. In a chain it is marked as
    // unused, and Start then skips it.
    m_used = m_num_channels != 0;
    if (!m_used && num_devices == 1)
        return kNoChannels;

    // The old buffer is freed before the new one is requested, so the two never need memory
    // together. If setup fails from here on, there is no buffer and TakeRawRows refuses to read.
    m_raw_buffer.reset();
    m_raw_buffer_size = 0;
    const std::uint64_t values = static_cast<std::uint64_t>(std::max(capacity, 0));
    const std::uint64_t bytes_per_value =
        static_cast<std::uint64_t>(std::max(m_bytes_per_sample, 1)) * static_cast<std::uint64_t>(m_oversampling);
    // Reads are counted in int: a buffer beyond that could never be filled in one batch.
    const std::uint64_t limit_bytes = static_cast<std::uint64_t>(INT_MAX);
    // The limit is tested by division, as the full product could wrap around; the zero test keeps
    // the divisor valid. For 1000 values of 2 bytes with an oversampling of 5, the buffer takes
    // 10000 bytes plus the margin.
    if (values != 0 && bytes_per_value > (limit_bytes - RAW_BUFFER_MARGIN) / values)
        return kNoMemory;
    const std::size_t size = static_cast<std::size_t>(values * bytes_per_value + RAW_BUFFER_MARGIN);
    // The nothrow form turns a failed allocation into the return code instead of an exception.
    m_raw_buffer.reset(new (std::nothrow) unsigned char[size]);
    if (!m_raw_buffer)
        return kNoMemory;
    m_raw_buffer_size = size;
    return 0;
}

// Copies the device's own stimulator settings into their combined places: with an offset of 2, own
// stimulator 0 goes to element 2. A stimulator without parameters leaves its element as it was,
// and those beyond the end of the vector are dropped.
void CDevice::GetDacSettingsVector(std::vector<CDacChannelSettings>& settings)
{
    for (std::size_t i = 0; i < m_dacs.size(); ++i)
    {
        const std::size_t at = i + static_cast<std::size_t>(std::max(m_dac_offset, 0));
        if (at >= settings.size())
            break;
        if (const CDacChannelSettings* own = m_dacs[i].GetDacParameters())
            settings[at] = *own;
    }
}

// The opposite direction of GetDacSettingsVector, with the same offset rule. Each channel receives
// the address of the caller's own element, not of a temporary.
void CDevice::SetDacSettingsVector(std::vector<CDacChannelSettings>& settings)
{
    for (std::size_t i = 0; i < m_dacs.size(); ++i)
    {
        const std::size_t at = i + static_cast<std::size_t>(std::max(m_dac_offset, 0));
        if (at >= settings.size())
            break;
        m_dacs[i].SetDacParameters(&settings[at]);
    }
}

// ---------------------------------------------------------------------------------------------
// Identity and chain position

wxString CDevice::GetDeviceSerialNumber() const
{
    // An unset serial number stays empty. Otherwise the USB index is appended, so two units
    // reporting the same number still differ, such as "A1_0" and "A1_1".
    if (m_serial_number.empty())
        return wxString();
    return SanitizeDeviceText(m_serial_number) + wxString::Format("_%d", m_usb_index);
}

// The serial part has had its colons replaced, so the last colon in the key is the separator, even
// if the device name contains one.
wxString CDevice::GetDeviceKey() const
{
    return m_device_name + ":" + GetDeviceSerialNumber();
}

void CDevice::SetFirstDevice(bool first)
{
    m_first_device = first;
    if (first)
        m_order_type = 1;
}

// Has to follow SetFirstDevice: a device that is both first and last goes from order type 1 to 0,
// standing alone. In the reverse order it would end as 1, as if others came behind it. Type 2
// becomes 3 at the end of the chain.
void CDevice::SetLastDevice(bool last)
{
    m_last_device = last;
    if (!last)
        return;
    if (m_first_device)
        m_order_type = 0;
    if (m_order_type == 2)
        m_order_type = 3;
}

// The role numbers do not run in step with the order types: type 2 gives role 3 and type 3 gives
// role 2. A chain of one sync family with types 1, 2 and 3 thus has the roles 1, 3 and 2. A device
// alone or outside the family has role 0.
int CDevice::GetSyncRole() const
{
    if (!m_same_sync_family)
        return 0;
    if (m_first_device)
        return m_order_type == 1 ? 1 : 0;
    if (m_order_type == 2)
        return 3;
    if (m_order_type == 3)
        return 2;
    return 0;
}

// Each call hands the text over and removes it. Posted chunks go first, joined in their order;
// text still gathering in m_test_report then stays for later and is returned only when no chunk is
// waiting.
int CDevice::GetTestReportString(wxString& out)
{
    std::lock_guard<std::mutex> lock(m_report_mutex);
    out.clear();
    if (m_report_chunks.empty()) {
        out = m_test_report;
        m_test_report.clear();
        return 0;
    }
    for (const wxString& chunk : m_report_chunks)
        out += chunk;
    m_report_chunks.clear();
    return 0;
}

void CDevice::PostTestReport()
{
    {
        std::lock_guard<std::mutex> lock(m_report_mutex);
        m_report_chunks.push_back(m_test_report);
        m_test_report.clear();
    }
    // Posted after the lock is released, so a handler calling GetTestReportString need not wait
    // for this thread. Chunks can pile up before the first event is handled; that call takes them
    // all, and later events may find nothing.
    PostTvxCommandEvent(this, wxEVT_TVX_ON_TESTREPORT_UPDATE, -1);
}

CUiServices& CDevice::GetUiServices() const
{
    return m_ui ? *m_ui : GetNullUiServices();
}

// A negative number passed by a caller turns into a huge unsigned one and also gives null. The
// pointer holds only as long as the vector is not resized.
CAnalogInChannel* CDevice::GetAnalogInputChannelPointer(unsigned i)
{
    return i < m_analog_inputs.size() ? &m_analog_inputs[i] : nullptr;
}

wxString CDevice::SanitizeDeviceText(const void* bytes, std::size_t length)
{
    wxString text;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; p && i < length && p[i] != 0; ++i)
    {
        const unsigned char c = p[i];
        text += (c < 0x20 || c >= 0x7F || c == ':') ? wxUniChar('?') : wxUniChar(c);
    }
    return text;
}

// The same rule for text already held as a string. Cleaning text a second time changes nothing, so
// GetDeviceSerialNumber can apply it to a number that was cleaned when it was stored.
wxString CDevice::SanitizeDeviceText(const wxString& text)
{
    wxString clean;
    for (wxUniChar c : text)
    {
        const wxUniChar::value_type v = c.GetValue();
        if (v == 0)
            break;
        clean += (v < 0x20 || v >= 0x7F || v == ':') ? wxUniChar('?') : c;
    }
    return clean;
}

void CDevice::SetSerialNumberFromUnit(const void* bytes, std::size_t length)
{
    m_serial_number = SanitizeDeviceText(bytes, length);
}

// ---------------------------------------------------------------------------------------------
// The common part of ReadData

int CDevice::RowsAvailable()
{
    // The guard keeps zero out of the divisions below, which round down to whole rows. With 100
    // bytes waiting, 2 bytes a sample, an oversampling of 3 and 4 channels, this gives 50, 16 and
    // then 4 rows; the other 4 bytes wait for the next call.
    if (m_num_channels <= 0 || m_bytes_per_sample <= 0 || m_oversampling <= 0)
        return 0;
    const int bytes = m_usb.GetNumOfBytesAvailable();
    return bytes / m_bytes_per_sample / m_oversampling / m_num_channels;
}

// On entry rows is the number wanted, on return the number that may be taken. A positive request
// waits for that many; zero or less takes what is there at once. The wait has no time limit: it
// ends when enough rows arrive or another thread sets keep_waiting to 0, and rows that came by
// then are still delivered.
int CDevice::WaitForRows(int capacity, int& rows, std::atomic<int>& keep_waiting)
{
    const int requested = rows;
    rows = 0;
    if (m_num_channels <= 0 || capacity <= 0)
        return kWaitingForData;
    // The caller's capacity counts values after upsampling: 1000 values with 4 channels and no
    // upsampling hold 250 rows.
    const int most = capacity / m_num_channels / std::max(m_upsampling, 1);
    if (most <= 0)
        return kWaitingForData;
    int available = RowsAvailable();
    if (requested > 0)
    {
        // A request larger than the capacity is cut down first; otherwise the loop would wait for
        // rows that could not be delivered.
        const int wanted = std::min(requested, most);
        CClock& clock = GetClock();
        while (available < wanted && keep_waiting.load(std::memory_order_acquire) != 0)
        {
            clock.SleepMs(READ_WAIT_STEP_MS);
            available = RowsAvailable();
        }
        available = std::min(available, wanted);
    }
    rows = std::min(available, most);
    return rows > 0 ? 0 : kWaitingForData;
}

int CDevice::TakeRawRows(int rows)
{
    if (rows <= 0)
        return 0;
    // Multiplied in 64 bits so that the comparison with the buffer size sees the true number. The
    // later cast to int cannot overflow, because DeviceSetup keeps the buffer within INT_MAX.
    const std::uint64_t bytes = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(m_num_channels) *
                                static_cast<std::uint64_t>(m_bytes_per_sample) *
                                static_cast<std::uint64_t>(m_oversampling);
    if (!m_raw_buffer || bytes > m_raw_buffer_size)
        return kNoMemory;
    return m_usb.ReadData(m_raw_buffer.get(), static_cast<int>(bytes)) == 0 ? 0 : kInsufficientData;
}

// Carries out one sequence step for this device. The changes are first gathered in two masks, so
// StartDacs and StopDacs are each called at most once. These masks already count the device's own
// stimulators, which is why StartDacProtocol, with its shift, is not used here.
int CDevice::ApplySequenceMessage(const CSequenceMessage& message, std::size_t max_dacs)
{
    unsigned start = 0;
    unsigned stop = 0;
    for (std::size_t k = 0; k < m_dacs.size() && k < max_dacs && k < 32; ++k) {
        const long combined = static_cast<long>(m_dac_offset) + static_cast<long>(k);
        // Later stimulators have still higher combined numbers, so the loop can end at the first
        // one outside the message.
        if (combined < 0 || combined >= static_cast<long>(message.m_stim_requests.size()))
            break;
        const std::uint32_t word = message.m_stim_requests[static_cast<std::size_t>(combined)];
        if (word == 0)
            continue;
        // The sign decides: positive starts the stimulator, negative stops it, zero does neither.
        // With an offset of 2, a request at position 3 concerns own stimulator 1 and sets bit
        // value 2.
        const int change = m_dacs[k].ChangeDacSettings(word);
        if (change > 0)
            start |= 1u << k;
        else if (change < 0)
            stop |= 1u << k;
    }
    if (start)
        StartDacs(start, true, false);
    if (stop)
        StopDacs(stop);

    // A message that leaves the outputs alone must not write them; the stored word then remains
    // the base for the next change.
    if (message.ChangesOutputs()) {
        m_dout_value = message.NextDoutValue(m_dout_value, m_dout_shift);
        SetDOutput(m_dout_value);
    }
    return 0;
}
