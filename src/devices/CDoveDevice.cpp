/*
 * Describes and runs a two-input unit, leaving the exchange of scans to the helpers inherited from
 * CSensorDevice. Identification opens the unit, builds the channel list, reads the unit's
 * information and closes it again. A negative USB index with a model code builds the same channel
 * list without touching USB. StartAcquisition then turns the inherited input mask, speed and
 * oversampling into start words.
 */
#include "devices/CDoveDevice.h"

#include "acquisition/DeviceModelTable.h"

#include <wx/intl.h>

CDoveDevice::CDoveDevice(int usb_index) : CSensorDevice(usb_index)
{
    InitializeDevice();
}

CDoveDevice::CDoveDevice(int usb_index, int model_code) : CSensorDevice(usb_index)
{
    if (usb_index < 0)
    {
        m_model_code = model_code;
        // Set here because CommonInitialization does not touch the firmware in this class.
        m_firmware = 0;
        CommonInitialization(model_code);
    }
    else
    {
        InitializeDevice();
    }
}

int CDoveDevice::CommonInitialization(int model_code)
{
    m_sync_family = 0;
    // Another model code leaves name, speeds and channels as they were, and the result is 0 in
    // both cases.
    if (model_code != MODEL_DOVE)
        return 0;
    m_device_name = wxT("Dove");
    m_max_speed = 1000.0f;
    m_min_speed = 400.0f;
    m_max_speed_shared = false;
    m_num_digital_input_lines = 0;
    m_num_digital_output_lines = 0;
    m_bytes_per_sample = 2;

    m_analog_inputs.assign(2, CAnalogInChannel());
    Channel_Mode pulse;
    pulse.m_range_max = 10.0f;
    pulse.m_range_min = -10.0f;
    // Two points fix the line from word to volts: 0 gives -10 and 65535 gives 10, so 49151 gives
    // about 5.
    pulse.m_cal_value1 = 10.0f;
    pulse.m_cal_raw1 = 65535.0f;
    pulse.m_cal_value2 = -10.0f;
    pulse.m_cal_raw2 = 0.0f;
    pulse.m_gain = 1;
    m_analog_inputs[0].SetNumChModes(1, 0);
    m_analog_inputs[0].PushChannelModeSetting(pulse, _("Volts"), _("Pulse"), -1, -1, 0, 0);

    // The word is the saturation in percent.
    Channel_Mode saturation;
    saturation.m_range_max = 101.0f;
    saturation.m_range_min = 0.0f;
    saturation.m_cal_value1 = 100.0f;
    saturation.m_cal_raw1 = 100.0f;
    saturation.m_cal_value2 = 0.0f;
    saturation.m_cal_raw2 = 0.0f;
    saturation.m_gain = 1;
    m_analog_inputs[1].SetNumChModes(1, 0);
    m_analog_inputs[1].PushChannelModeSetting(saturation, wxT("% ") + _("SpO2"), _("SpO2"), -1, -1,
                                              0, 0);
    m_dacs.clear();
    m_digital_inputs.clear();
    return 0;
}

int CDoveDevice::InitializeDevice()
{
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    if (m_model_code != MODEL_DOVE)
        return NotOurs();
    CommonInitialization(m_model_code);
    std::array<std::uint8_t, sensor::INFO_LENGTH> answer{};
    if (!ReadInformation(answer))
        return NoAnswer();
    m_firmware = sensor::FirmwareOfText(m_serial_number);
    m_usb.CloseUsbDev();
    return 0;
}

int CDoveDevice::StartAcquisition(bool /*start_stimulators*/)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    // The false stands where CPloverDevice passes the use of its digital input; this unit has
    // none.
    return StartWith(
        sensor::PloverStartWords(m_used_analog_mask.to_ullong(), false, m_speed, m_oversampling));
}

int CDoveDevice::ReadData(float* values, int capacity, int& rows, long& event_row,
                          std::atomic<int>& keep_waiting, wxString& event_text)
{
    event_row = -1;
    return ReadScanRows(values, capacity, rows, event_row, keep_waiting, event_text, {});
}

int CDoveDevice::Stop()
{
    return StopWith(false);
}
