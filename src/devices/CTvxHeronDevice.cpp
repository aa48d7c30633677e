/*
 * Drives two first-generation models, told apart by the model code found when the unit is opened,
 * and describes their four inputs and one output. That description has to exist first, because the
 * input-mode request and the output program are built from the channel objects. A start sends the
 * input modes, sets up the scan, optionally starts the output, starts the unit and then the
 * reader, and waits for first data. Stopping goes the other way round: the reader ends before the
 * unit is told to stop. Rows are decoded by the inherited scan reader.
 */
#include "devices/CTvxHeronDevice.h"

#include "acquisition/DeviceModelTable.h"
#include "common/ErrorCodes.h"
#include "devices/Gen1Codecs.h"
#include "model/COutputSequence.h"

#include <wx/intl.h>

#include <array>
#include <vector>

namespace {

// Builds a mode from two calibration points, top_count standing for top and bottom_count for
// bottom. With 5, -5, 65535 and 0, count 0 means -5 V and 65535 means +5 V. word is the mode's
// code for the unit.
Channel_Mode Mode(float top, float bottom, float top_count, float bottom_count, unsigned word)
{
    Channel_Mode m;
    m.m_range_max = top;
    m.m_range_min = bottom;
    m.m_cal_value1 = top;
    m.m_cal_raw1 = top_count;
    m.m_cal_value2 = bottom;
    m.m_cal_raw2 = bottom_count;
    m.m_gain = 1;
    m.m_usb_value = word;
    return m;
}

// units and name arrive as untranslated literals, only marked by wxTRANSLATE, and are translated
// here, in the language active when the model is described.
void PushMode(CHardwareChannel& channel, const Channel_Mode& mode, const char* units,
              const char* name)
{
    channel.PushChannelModeSetting(mode, wxGetTranslation(units), wxGetTranslation(name), -1, -1,
                                   0, 0);
}

// The input with its bandwidth modes: DC and three amplifier bands. The amplifier ranges are
// kept as ±0.005 with the units "mV", as the unit describes them.
void AmplifierInput(CAnalogInChannel& input)
{
    // The count must agree with the number of modes pushed below. The unit's codes run 3, 2, 1, 0
    // against the order of the modes, so a mode's position is not its code.
    input.SetNumChModes(4, 0);
    PushMode(input, Mode(5.0f, -5.0f, 65535.0f, 0.0f, 3), wxTRANSLATE("Volts"), wxTRANSLATE("BNC"));
    PushMode(input, Mode(0.005f, -0.005f, 65535.0f, 0.0f, 2), wxTRANSLATE("mV"),
             wxTRANSLATE("0.3-35Hz"));
    PushMode(input, Mode(0.005f, -0.005f, 65535.0f, 0.0f, 1), wxTRANSLATE("mV"),
             wxTRANSLATE("0.03-150Hz"));
    PushMode(input, Mode(0.005f, -0.005f, 65535.0f, 0.0f, 0), wxTRANSLATE("mV"),
             wxTRANSLATE("3-10KHz"));
}

// The range is symmetric around zero, with count 0 at -top. The output channel uses this too, with
// 4096 counts instead of 65535.
void SingleModeInput(CHardwareChannel& input, float top, float top_count, unsigned word,
                     const char* name)
{
    input.SetNumChModes(1, 0);
    PushMode(input, Mode(top, -top, top_count, 0.0f, word), wxTRANSLATE("Volts"), name);
}

} // namespace

// The result is dropped here; when no unit answers, m_model_code is left at -1.
CTvxHeronDevice::CTvxHeronDevice(int usb_index) : CTvxFirstGenDevice(usb_index)
{
    InitializeDevice();
}

// A negative index describes the given model without touching hardware. Otherwise model_code is
// ignored and the opened unit decides the model.
CTvxHeronDevice::CTvxHeronDevice(int usb_index, int model_code) : CTvxFirstGenDevice(usb_index)
{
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

// Sets the scan defaults for any code, but describes channels and speeds only for the two known
// ones. An unknown code also returns 0.
int CTvxHeronDevice::CommonInitialization(int model_code)
{
    m_sync_family = 0;
    m_scan_word = 1;
    m_clock_divider = 21;
    if (model_code != MODEL_HERON && model_code != MODEL_ROBIN)
        return 0;
    const bool heron = model_code == MODEL_HERON;
    m_device_name = heron ? wxT("TVXHERON") : wxT("TVXROBIN");
    m_max_speed = heron ? 100000.0f : 10000.0f;
    m_min_speed = 1000.0f;
    m_max_speed_shared = true;
    m_num_digital_input_lines = 0;
    m_num_digital_output_lines = 0;
    m_bytes_per_sample = 2;

    // The channels are replaced by new ones, so modes chosen earlier are lost when the device is
    // initialized again.
    m_analog_inputs.assign(4, CAnalogInChannel());
    AmplifierInput(m_analog_inputs[0]);
    if (heron)
        AmplifierInput(m_analog_inputs[1]);
    else
        SingleModeInput(m_analog_inputs[1], 5.0f, 65535.0f, 3, wxTRANSLATE("BNC"));
    SingleModeInput(m_analog_inputs[2], 5.0f, 65535.0f, 0, wxTRANSLATE("DIN8"));
    SingleModeInput(m_analog_inputs[3], 5.0f, 65535.0f, 0, wxTRANSLATE("DIN8"));

    m_dacs.assign(1, CDacChannel());
    SingleModeInput(m_dacs[0], 5.0f, 4096.0f, 0, wxTRANSLATE("Record"));
    m_dacs[0].SetParameters(gen1::HeronDacLimits());
    m_digital_inputs.clear();
    return 0;
}

// Opens the unit, describes its model, then asks for firmware and serial number. On either failure
// the unit is closed and m_model_code becomes -1.
int CTvxHeronDevice::InitializeDevice()
{
    m_firmware = 0;
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    if (m_model_code != MODEL_HERON && m_model_code != MODEL_ROBIN)
    {
        m_model_code = -1;
        m_device_name = _("None");
        m_usb.CloseUsbDev();
        return kNoDevice;
    }
    CommonInitialization(m_model_code);
    // Ends a scan the unit may still be running before it is asked for its information.
    Stop();
    SleepMs(10);
    std::array<std::uint8_t, gen1::ANSWER_LENGTH> answer{};
    if (m_usb.UsbVendorCmdRead(gen1::REQUEST_INFO, gen1::INFO_VALUE, 0, gen1::ANSWER_LENGTH,
                               answer.data()))
    {
        m_firmware = answer[4];
        m_serial_number = gen1::SerialOfInfoAnswer(answer);
        return 0;
    }
    Stop();
    SleepMs(2);
    m_usb.CloseUsbDev();
    SleepMs(2);
    m_model_code = -1;
    return kNotAnswering;
}

// The codes of inputs 0 and 1 travel in one request word, so changing either one sends both. The
// other two inputs have a single mode and are not sent.
int CTvxHeronDevice::SetInputMode()
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    unsigned words[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i)
    {
        if (i >= m_analog_inputs.size() || m_analog_inputs[i].GetCurrentUSBValueToSend(words[i]) != 0)
            return 22;
    }
    return RequestOut(gen1::REQUEST_INPUT_MODES, 0, gen1::InputModeWord(words[0], words[1]))
               ? 0
               : kCommandFailed;
}

// The order matters: scan set-up first, then the output if wanted, and the start request last. If
// the set-up fails, neither the output nor the scan is started.
int CTvxHeronDevice::ConfigureChannels(unsigned start_stimulator)
{
    if (ScanSetup(false) != 0)
        return kCommandFailed;
    if (start_stimulator)
        StartDacs(1, true, true);
    RequestOut(gen1::REQUEST_START, gen1::START_VALUE, gen1::START_INDEX);
    return 0;
}

int CTvxHeronDevice::StartAcquisition(bool start_stimulator)
{
    int result = SetInputMode();
    if (result != 0)
        return result;
    if (ConfigureChannels(start_stimulator ? 1u : 0u) != 0)
        return kCommandFailed;

    // The byte rate handed to the reader is twice what the unit streams (each scan brings
    // m_num_channels words of m_bytes_per_sample bytes); the reader uses it only to choose the
    // size of its transfers, which therefore step up at half the stream rate. The first data
    // discarded below is one frame of that doubled size.
    const int frame = 2 * m_num_channels * m_bytes_per_sample;
    // For example, 4 channels of 2 bytes give a frame of 16 bytes; at 1000 scans per second the
    // reader is told 16000 bytes per second while 8000 arrive.
    result = m_usb.StartRecordingDataFromDevice(m_scans_per_second * frame);
    SleepMs(1);
    if (result == 0)
    {
        // The first words after the start are discarded; they also show that data flows.
        result = kInsufficientData;
        // At least one byte is allocated, so the pointer stays usable even if no channel is
        // selected.
        std::vector<unsigned char> first(static_cast<std::size_t>(std::max(frame, 1)));
        for (int i = 0; i < START_DATA_TRIES; ++i)
        {
            SleepMs(10);
            if (m_usb.ReadData(first.data(), frame) == 0)
            {
                result = 0;
                break;
            }
        }
    }
    // A start that fails here must not leave the unit scanning, so everything is stopped before
    // the error is returned.
    if (result != 0)
        Stop();
    return result;
}

int CTvxHeronDevice::ReadData(float* values, int capacity, int& rows, long& event_row,
                              std::atomic<int>& keep_waiting, wxString& event_text)
{
    return ReadScanRows(values, capacity, rows, event_row, keep_waiting, event_text, {});
}

// All arguments are ignored: the single output is always programmed from its current settings and
// started. A closed unit counts as success.
int CTvxHeronDevice::StartDacs(unsigned /*mask*/, bool /*send_settings*/, bool /*start*/)
{
    if (!m_usb.IsDeviceOpened())
        return 0;
    CDacChannelSettings defaults;
    CDacChannelSettings& settings = m_dacs.empty() ? defaults : *m_dacs[0].GetDacParameters();
    const gen1::HeronProgram program = gen1::BuildHeronProgram(settings);
    switch (program.kind)
    {
    case gen1::HeronProgram::Off:
        RequestOut(gen1::REQUEST_DAC0_LEVEL, gen1::DAC_MID_SCALE, 0);
        return 0;
    case gen1::HeronProgram::Constant:
        RequestOut(gen1::REQUEST_DAC0_LEVEL, gen1::HeronLevelCode(program.constant_level), 0);
        return 0;
    case gen1::HeronProgram::TooLong:
        // The unit keeps the program it has.
        return 0;
    case gen1::HeronProgram::Table:
        break;
    }
    // The table must be in the unit before the play request, so a failed download returns without
    // sending that request.
    auto table = gen1::EncodeHeronTable(program);
    if (!m_usb.UsbDataWritePipe(table.size(), table.data()))
        return kDacDownload;
    if (!RequestOut(gen1::REQUEST_PLAY_TABLE, gen1::HeronPlayValue(program),
                    gen1::HeronDelayCode(program.delay)))
        return kCommandFailed;
    return 0;
}

int CTvxHeronDevice::StopDacs(unsigned /*mask*/)
{
    RequestOut(gen1::REQUEST_DAC0_LEVEL, gen1::DAC_MID_SCALE, 0);
    return 0;
}

// A request word of 0 means no change for this output. Otherwise the settings are changed first,
// and the sign of the result decides: positive plays the new program, negative stops the output, 0
// leaves it alone.
int CTvxHeronDevice::ChangeOutputSetting(const CSequenceMessage& message)
{
    const auto index = static_cast<std::size_t>(m_dac_offset);
    if (m_dacs.empty() || index >= message.m_stim_requests.size())
        return 0;
    const std::uint32_t word = message.m_stim_requests[index];
    if (word == 0)
        return 0;
    const int change = m_dacs[0].ChangeDacSettings(word);
    if (change > 0)
        StartDacs(1, true, false);
    else if (change < 0)
        StopDacs(1);
    return 0;
}

int CTvxHeronDevice::SetDOutput(unsigned /*value*/)
{
    return kNotSupported;
}

// The reader is stopped before the raw buffer is freed. With a closed unit no request is sent, but
// the buffer is still released and the result is 0.
int CTvxHeronDevice::Stop()
{
    m_usb.StopRecording();
    SleepMs(100);
    // Both requests go out whatever the unit answers; the first failure is reported.
    int result = 0;
    if (m_usb.IsDeviceOpened())
    {
        result = FirstError(result, RequestIn(gen1::REQUEST_SCAN_SETUP, gen1::STOP_CLOCK_WORD,
                                              gen1::STOP_SCAN_WORD)
                                        ? 0
                                        : kCommandFailed);
        SleepMs(5);
        result = FirstError(result, RequestOut(gen1::REQUEST_DAC0_LEVEL, gen1::DAC_MID_SCALE, 0)
                                        ? 0
                                        : kCommandFailed);
    }
    FreeRawBuffer();
    return result;
}

// Unlike Stop, this leaves the output playing and keeps the raw buffer.
int CTvxHeronDevice::StopADConly()
{
    m_usb.StopRecording();
    SleepMs(10);
    if (m_usb.IsDeviceOpened())
        RequestIn(gen1::REQUEST_SCAN_SETUP, gen1::STOP_CLOCK_WORD, gen1::STOP_SCAN_WORD);
    return 0;
}

// The reader is paused first and the scan words follow after a wait. A closed unit is accepted
// here, whereas Restart reports it as an error.
int CTvxHeronDevice::Pause()
{
    if (!m_usb.IsDeviceOpened())
        return 0;
    m_usb.Pause();
    SleepMs(100);
    if (!SendScanWords())
        return kCommandFailed;
    SleepMs(50);
    return 0;
}

int CTvxHeronDevice::Restart(unsigned mask)
{
    if (!m_usb.IsDeviceOpened())
        return kNoDevice;
    // The stimulator is started once, here, when the mask asks for output 0; the channel
    // set-up that follows does not start it again.
    SleepMs(10);
    if (mask & 1u)
        StartDacs(mask, true, true);
    SleepMs(10);
    if (ConfigureChannels(0) != 0)
        return kNoDevice;
    // The reader resumes only after the unit has been set up again; if that fails it stays paused.
    m_usb.ReStart();
    return 0;
}
