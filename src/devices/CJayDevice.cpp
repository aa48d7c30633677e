/*
 * Runs a unit whose channel list depends on which sensors are attached. The sensor mask ties the
 * steps together: identification reads it from the unit, CommonInitialization sizes and names the
 * inputs from it, and StartAcquisition uses it to select inputs slot by slot before the common
 * start. ReadData and Stop pass on to the inherited helpers.
 */
#include "devices/CJayDevice.h"

#include "acquisition/DeviceModelTable.h"
#include "common/ErrorCodes.h"

namespace {

const char* const kSensorInputs[sensor::JAY_INPUTS_PER_SENSOR][2] = {
    {"X Acc.", "Volts"}, {"Y Acc.", "Volts"}, {"Z Acc.", "Volts"}, {"A Acc.", "deg"},
    {"Pitch", "deg"},    {"Roll", "deg"},     {"Temp", "deg C"}};

} // namespace

CJayDevice::CJayDevice(int usb_index) : CSensorDevice(usb_index)
{
    InitializeDevice();
}

CJayDevice::CJayDevice(int usb_index, int model_code) : CSensorDevice(usb_index)
{
    // Must precede CommonInitialization, which counts the sensors in this mask; identification
    // replaces it with the unit's own.
    m_sensor_mask = 1;
    if (usb_index < 0)
    {
        m_model_code = model_code;
        CommonInitialization(model_code);
    }
    else
    {
        InitializeDevice();
    }
}

int CJayDevice::CommonInitialization(int model_code)
{
    m_sync_family = 0;
    m_firmware = 0;
    if (model_code != MODEL_JAY)
        return 0;
    const int sensors = sensor::JaySensorCount(m_sensor_mask);
    m_device_name = wxString::Format("Jay%d", sensors);
    m_max_speed = 10000.0f;
    m_min_speed = 10.0f;
    m_max_speed_shared = false;
    m_num_digital_input_lines = 0;
    m_num_digital_output_lines = 0;
    m_bytes_per_sample = 2;

    // Signed words: value = 32767 + w × 32768 / 32767.
    m_analog_inputs.assign(static_cast<std::size_t>(sensor::JAY_INPUTS_PER_SENSOR * sensors),
                           CAnalogInChannel());
    for (std::size_t i = 0; i < m_analog_inputs.size(); ++i)
    {
        // The remainder picks the kind within a sensor: input 9 gives 9 % 7 = 2, the "Z Acc." of
        // the second sensor present.
        const auto& kind = kSensorInputs[i % sensor::JAY_INPUTS_PER_SENSOR];
        Channel_Mode m;
        m.m_range_max = 10.0f;
        m.m_range_min = -10.0f;
        // With these two points word 0 gives 32767, word 32767 gives 65535 and word -32767 gives
        // -1.
        m.m_cal_value1 = 65535.0f;
        m.m_cal_raw1 = 32767.0f;
        m.m_cal_value2 = 32767.0f;
        m.m_cal_raw2 = 0.0f;
        m.m_gain = 1;
        m.m_name = kind[0];
        m.m_units = kind[1];
        m_analog_inputs[i].SetNumChModes(1, 0);
        m_analog_inputs[i].PushChannelModeSetting(m);
    }
    m_dacs.clear();
    m_digital_inputs.clear();
    return 0;
}

int CJayDevice::InitializeDevice()
{
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    if (m_model_code != MODEL_JAY)
    {
        CommonInitialization(m_model_code);
        return NotOurs();
    }
    std::array<std::uint8_t, sensor::INFO_LENGTH> answer{};
    if (!ReadInformation(answer))
    {
        // Builds the channels from the mask held so far, since the unit has not reported its own.
        CommonInitialization(m_model_code);
        return NoAnswer();
    }
    // The order matters: the mask has to be stored before CommonInitialization builds the inputs,
    // and the firmware set after it, because CommonInitialization clears the firmware to 0.
    m_sensor_mask = answer[sensor::JAY_MASK_BYTE];
    CommonInitialization(MODEL_JAY);
    m_firmware = sensor::FirmwareOfText(m_serial_number);
    return 0;
}

int CJayDevice::StartAcquisition(bool /*start_stimulators*/)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    const std::uint64_t used = m_used_analog_mask.to_ullong();
    for (int slot = 0; slot < sensor::JAY_SLOTS; ++slot)
    {
        // A negative first input marks a slot without a sensor, which gets no selection request.
        if (sensor::JayFirstInputOfSlot(m_sensor_mask, slot) < 0)
            continue;
        // A refused selection ends the start here, so the start words are not sent with part of
        // the slots selected.
        if (!RequestIn(sensor::REQUEST_SELECT, sensor::JaySelectionWord(m_sensor_mask, slot, used),
                       static_cast<unsigned short>(slot), 0))
            return kCommandFailed;
    }
    return StartWith(sensor::JayStartWords(used, m_speed, m_oversampling));
}

int CJayDevice::ReadData(float* values, int capacity, int& rows, long& event_row,
                         std::atomic<int>& keep_waiting, wxString& event_text)
{
    event_row = -1;
    DecodeOptions options;
    options.signed_words = true;
    return ReadScanRows(values, capacity, rows, event_row, keep_waiting, event_text, options);
}

int CJayDevice::Stop()
{
    return StopWith(true);
}
