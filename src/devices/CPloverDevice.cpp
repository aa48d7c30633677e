/*
 * Runs the four-input units and corrects their inputs for a measured zero offset. Identification
 * opens the unit, measures the offsets through the multiplexer, and then builds the channels,
 * whose calibration takes those offsets in. A driver made with a negative USB index skips the
 * measurement and keeps the default offsets. Recording goes through the helpers inherited from
 * CSensorDevice, while the digital output lines are set by a request of their own.
 */
#include "devices/CPloverDevice.h"

#include "acquisition/DeviceModelTable.h"
#include "common/ErrorCodes.h"
#include "devices/Gen1Codecs.h"
#include "model/COutputSequence.h"

CPloverDevice::CPloverDevice(int usb_index) : CSensorDevice(usb_index)
{
    InitializeDevice();
}

CPloverDevice::CPloverDevice(int usb_index, int model_code) : CSensorDevice(usb_index)
{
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

int CPloverDevice::CommonInitialization(int model_code)
{
    m_sync_family = 0;
    m_firmware = 0;
    // Another model code has its sync family and firmware cleared but keeps its name, speeds and
    // channels.
    if (!IsPloverModel(model_code))
        return 0;
    m_device_name = model_code == MODEL_TERN ? wxT("TERN") : wxT("PLOVER400");
    m_max_speed = 10000.0f;
    // Equal to the highest speed, so 10000 is the one speed these units declare.
    m_min_speed = 10000.0f;
    m_max_speed_shared = false;
    m_num_digital_input_lines = 4;
    m_num_digital_output_lines = 4;
    m_bytes_per_sample = 2;

    m_analog_inputs.assign(4, CAnalogInChannel());
    for (std::size_t i = 0; i < m_analog_inputs.size(); ++i)
    {
        Channel_Mode m;
        m.m_range_max = 10.0f;
        m.m_range_min = -10.0f;
        m.m_cal_value1 = 10.0f;
        m.m_cal_raw1 = 65535.0f;
        // The measured offset is the value of word 0, while word 65535 stays at 10. With the
        // unmeasured -10 the line runs evenly from -10 to 10; with -9.8, word 0 reads as -9.8.
        m.m_cal_value2 = m_zero_offsets[i];
        m.m_cal_raw2 = 0.0f;
        m.m_gain = 1;
        m.m_units = wxT("Volts");
        m.m_name = wxT("Record");
        m_analog_inputs[i].SetNumChModes(1, 0);
        m_analog_inputs[i].PushChannelModeSetting(m);
    }
    m_dacs.clear();
    m_digital_inputs.assign(1, CDigInputChannel());
    return 0;
}

int CPloverDevice::InitializeDevice()
{
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    if (!IsPloverModel(m_model_code))
        return NotOurs();
    // Has to run after the model code is stored, which SetInputMux checks, and before
    // CommonInitialization, which copies the offsets into the calibration. Its result is not
    // needed: a failure leaves the default offsets, and identification goes on.
    FindOffset();
    CommonInitialization(m_model_code);
    std::array<std::uint8_t, sensor::INFO_LENGTH> answer{};
    if (!ReadInformation(answer))
        return NoAnswer();
    // Set last because CommonInitialization clears the firmware.
    m_firmware = sensor::FirmwareOfText(m_serial_number);
    return 0;
}

int CPloverDevice::SetInputMux(int setting)
{
    if (!IsPloverModel(m_model_code))
        return -1;
    // Preset so that a request which succeeds without delivering a byte is not taken for 0, the
    // answer for a switched multiplexer.
    std::uint8_t answer = sensor::MUX_NO_ANSWER;
    if (!m_usb.UsbVendorCmdRead(sensor::REQUEST_MUX, static_cast<unsigned short>(setting),
                                sensor::MUX_INDEX, 1, &answer))
        return -1;
    return answer;
}

int CPloverDevice::FindOffset()
{
    // Clears the results of an earlier measurement first, so a failure further down cannot leave
    // old offsets in use.
    m_zero_offsets.fill(sensor::ZERO_UNMEASURED);
    if (SetInputMux(1) != 0)
        return kCommandFailed;
    SleepMs(10);
    RequestIn(sensor::REQUEST_START, sensor::ZERO_START_WORD, sensor::ZERO_TIMER_WORD, 0);
    std::array<std::uint8_t, sensor::ZERO_BLOCK_BYTES> block{};
    // A failed or short read leaves the offsets unmeasured rather than computing them from a
    // block that does not hold the unit's words.
    const bool read = m_usb.UsbDataRead(block.size(), block.data());
    if (read)
    {
        const std::array<double, 4> means = sensor::ZeroMeans(block);
        for (std::size_t i = 0; i < m_zero_offsets.size(); ++i)
            m_zero_offsets[i] = sensor::ZeroOffsetOfMean(means[i]);
    }
    SleepMs(10);
    // Stopping and switching the multiplexer back also follow a failed read, so the unit is not
    // left in its measuring state.
    RequestIn(sensor::REQUEST_STOP, sensor::STOP_VALUE, sensor::STOP_INDEX, 0);
    SetInputMux(0);
    return read ? 0 : kCommandFailed;
}

int CPloverDevice::StartAcquisition(bool /*start_stimulators*/)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    // The digital input travels as a flag of its own, apart from the analog mask.
    return StartWith(sensor::PloverStartWords(m_used_analog_mask.to_ullong(),
                                              m_used_digital_input_mask.test(0), m_speed,
                                              m_oversampling));
}

int CPloverDevice::ReadData(float* values, int capacity, int& rows, long& event_row,
                            std::atomic<int>& keep_waiting, wxString& event_text)
{
    event_row = -1;
    return ReadScanRows(values, capacity, rows, event_row, keep_waiting, event_text, {});
}

int CPloverDevice::Stop()
{
    return StopWith(true);
}

int CPloverDevice::SetDOutput(unsigned value)
{
    if (!m_usb.IsDeviceOpened())
        return kNotOpened;
    // Keeps the four bits that have output lines: 0x35 becomes 5. The value is stored before the
    // request, so it holds what was asked for even if the request fails.
    m_dout_value = static_cast<std::uint8_t>(value & 0xF);
    return RequestIn(sensor::REQUEST_DOUT, m_dout_value, 0, 0) ? 0 : kCommandFailed;
}

int CPloverDevice::ChangeOutputSetting(const CSequenceMessage& message)
{
    return ApplySequenceMessage(message, 0);
}
