/*
 * Operates a unit with eight inputs and two stimulator outputs on top of the shared
 * first-generation base, which supplies the scan set-up, the row decoding and the raw buffer.
 * Construction identifies the unit or, for a negative index, just describes its channels. A
 * recording then runs from StartAcquisition through repeated ReadData calls to Stop, with Pause
 * and Restart in between. Both outputs travel in one parameter block, while stopping them writes a
 * resting level to each output separately.
 */
#include "devices/CTvxWrenDevice.h"

#include "acquisition/DeviceModelTable.h"
#include "common/ErrorCodes.h"
#include "devices/Gen1Codecs.h"
#include "model/COutputSequence.h"

#include <wx/intl.h>

#include <array>

namespace {

// Gives a channel its single mode, calibrated by two points: top_count is +10 V and raw 0 is -10
// V. With 65535 one count is about 0.305 mV; with 4096 it is about 4.88 mV and 2048 lies at 0 V.
void RecordMode(CHardwareChannel& channel, float top_count)
{
    Channel_Mode m;
    m.m_range_max = 10.0f;
    m.m_range_min = -10.0f;
    m.m_cal_value1 = 10.0f;
    m.m_cal_raw1 = top_count;
    m.m_cal_value2 = -10.0f;
    m.m_cal_raw2 = 0.0f;
    m.m_gain = 1;
    channel.SetNumChModes(1, 0);
    channel.PushChannelModeSetting(m, _("Volts"), _("Record"), -1, -1, 0, 0);
}

} // namespace

CTvxWrenDevice::CTvxWrenDevice(int usb_index) : CTvxFirstGenDevice(usb_index)
{
    InitializeDevice();
}

CTvxWrenDevice::CTvxWrenDevice(int usb_index, int model_code) : CTvxFirstGenDevice(usb_index)
{
    // A negative index takes the model from the caller and sends nothing; with a real index the
    // unit's own code replaces model_code.
    if (usb_index < 0)
    {
        m_model_code = model_code;
        m_firmware = 0;
        CommonInitialization(model_code);
    }
    else
    {
        InitializeDevice();
    }
}

// Fills in channels and limits without USB traffic. A code other than the two models returns 0
// with the channel lists unchanged.
int CTvxWrenDevice::CommonInitialization(int model_code)
{
    m_sync_family = 0;
    if (model_code != MODEL_WREN && model_code != MODEL_WREN_B)
        return 0;
    m_device_name = wxT("TVXWREN");
    m_max_speed = 100000.0f;
    m_min_speed = 1000.0f;
    m_max_speed_shared = true;
    m_num_digital_input_lines = 4;
    m_num_digital_output_lines = 8;
    m_bytes_per_sample = 2;

    m_analog_inputs.assign(8, CAnalogInChannel());
    for (CAnalogInChannel& input : m_analog_inputs)
        RecordMode(input, 65535.0f);
    m_dacs.assign(2, CDacChannel());
    for (CDacChannel& output : m_dacs)
    {
        // The outputs need a mode too, because their read-back words are recorded like inputs but
        // on the coarser scale.
        RecordMode(output, 4096.0f);
        output.SetParameters(gen1::WrenDacLimits());
    }
    m_digital_inputs.assign(1, CDigInputChannel());
    return 0;
}

// Returns 0, kNoDevice when no matching unit opens, or kNotAnswering when the information request
// fails. After either failure the model code is -1, which makes SetDOutput refuse further use.
int CTvxWrenDevice::InitializeDevice()
{
    m_scan_word = 1;
    m_clock_divider = 1;
    m_firmware = 0;
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    if (!IsWrenModel())
    {
        m_model_code = -1;
        m_device_name = _("None");
        m_usb.CloseUsbDev();
        return kNoDevice;
    }
    // Needs the model code set above: the SetDOutput call inside Stop turns down an unknown model.
    Stop();
    CommonInitialization(m_model_code);
    SleepMs(10);
    std::array<std::uint8_t, gen1::ANSWER_LENGTH> answer{};
    if (m_usb.UsbVendorCmdRead(gen1::REQUEST_INFO, gen1::INFO_VALUE, 0, gen1::ANSWER_LENGTH,
                               answer.data()))
    {
        m_firmware = answer[4];
        m_serial_number = gen1::SerialOfInfoAnswer(answer);
        m_usb.CloseUsbDev();
        return 0;
    }
    Stop();
    SleepMs(2);
    m_usb.CloseUsbDev();
    SleepMs(2);
    m_model_code = -1;
    return kNotAnswering;
}

// The scan set-up comes first, then the digital outputs are cleared and the stimulators loaded,
// and only then does the start request go out. A failure of the digital or stimulator step does
// not abort the start.
int CTvxWrenDevice::StartAcquisition(bool start_stimulators)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    if (ScanSetup(true) != 0)
        return kCommandFailed;
    SetDOutput(0);
    if (start_stimulators)
        StartDacs(3, true, true);
    if (!RequestOut(gen1::REQUEST_START, gen1::START_VALUE, gen1::START_INDEX))
        return kCommandFailed;
    // The expected rate in bytes per second: 2 bytes, 10000 scans and 8 channels give 160000.
    return m_usb.StartRecordingDataFromDevice(m_bytes_per_sample * m_scans_per_second *
                                              m_num_channels);
}

int CTvxWrenDevice::ReadData(float* values, int capacity, int& rows, long& event_row,
                             std::atomic<int>& keep_waiting, wxString& event_text)
{
    DecodeOptions options;
    options.readback_events = true;
    return ReadScanRows(values, capacity, rows, event_row, keep_waiting, event_text, options);
}

int CTvxWrenDevice::StartDacs(unsigned mask, bool /*send_settings*/, bool /*start*/)
{
    // Bits above the two outputs are dropped: mask 0xFFFF becomes 3.
    const unsigned fire = mask & 3u;
    const CDacChannelSettings* outputs[2] = {nullptr, nullptr};
    for (std::size_t k = 0; k < 2 && k < m_dacs.size(); ++k)
        outputs[k] = m_dacs[k].GetDacParameters();
    // The block describes both outputs whatever the mask says, so changed settings of an output
    // that does not fire are sent as well. An output missing from the list is passed as null.
    auto block = gen1::BuildWrenBlock(outputs[0], outputs[1], fire);
    // On a closed device the block is built but not sent, and the result is 0.
    if (m_usb.IsDeviceOpened() && !m_usb.UsbDataWritePipe(block.size(), block.data()))
        return kDacDownload;
    return 0;
}

// There is no separate stop command here: an output is stopped by setting it to DAC_MID_SCALE.
// Failed requests are not reported, and outputs outside the mask keep running.
int CTvxWrenDevice::StopDacs(unsigned mask)
{
    if (mask & 1u)
        RequestOut(gen1::REQUEST_DAC0_LEVEL, gen1::DAC_MID_SCALE, 0);
    if (mask & 2u)
        RequestOut(gen1::REQUEST_DAC1_LEVEL, gen1::DAC_MID_SCALE, 0);
    return 0;
}

int CTvxWrenDevice::ChangeOutputSetting(const CSequenceMessage& message)
{
    return ApplySequenceMessage(message, 2);
}

int CTvxWrenDevice::SetDOutput(unsigned value)
{
    // Refused before anything is stored, so m_dout_value keeps its earlier value.
    if (!m_usb.IsDeviceOpened() || !IsWrenModel())
        return kNotOpened;
    m_dout_value = static_cast<std::uint8_t>(value & 0xFF);
    return RequestOut(gen1::REQUEST_DOUT, static_cast<unsigned short>(value), 0) ? 0
                                                                                : kCommandFailed;
}

// The transfer ends first, with 100 ms to settle, before the unit gets its requests. The raw
// buffer is released last, also when the device is closed.
int CTvxWrenDevice::Stop()
{
    m_usb.StopRecording();
    SleepMs(100);
    // Every request goes out whatever the unit answers; the first failure is reported.
    int result = 0;
    if (m_usb.IsDeviceOpened())
    {
        result = FirstError(result, SendScanWords() ? 0 : kCommandFailed);
        SleepMs(5);
        result = FirstError(result, RequestOut(gen1::REQUEST_DAC0_LEVEL, gen1::DAC_MID_SCALE, 0)
                                        ? 0
                                        : kCommandFailed);
        result = FirstError(result, RequestOut(gen1::REQUEST_DAC1_LEVEL, gen1::DAC_MID_SCALE, 0)
                                        ? 0
                                        : kCommandFailed);
        // Only a failed request counts as an error here; a refusal with kNotOpened is turned into
        // 0.
        result = FirstError(result, SetDOutput(0) == kCommandFailed ? kCommandFailed : 0);
    }
    FreeRawBuffer();
    return result;
}

// Leaves the stimulator levels, the digital outputs and the raw buffer as they are, unlike Stop.
int CTvxWrenDevice::StopADConly()
{
    m_usb.StopRecording();
    SleepMs(100);
    if (m_usb.IsDeviceOpened())
        SendScanWords();
    return 0;
}

int CTvxWrenDevice::Pause()
{
    if (m_usb.IsDeviceOpened())
    {
        m_usb.Pause();
        SleepMs(1);
        SendScanWords();
    }
    return 0;
}

// The stimulator block is loaded before the scan words and the resumed transfer, so the outputs in
// the mask are set up by the time data flows again.
int CTvxWrenDevice::Restart(unsigned mask)
{
    if (m_usb.IsDeviceOpened())
    {
        StartDacs(mask, true, true);
        SendScanWords();
        m_usb.ReStart();
    }
    return 0;
}
