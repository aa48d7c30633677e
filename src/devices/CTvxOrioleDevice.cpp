/*
 * Runs a recording unit through short vendor requests and fixed-size stimulator blocks over one
 * USB handle. Identification describes the channels, loads the stimulator blocks and closes the
 * handle again. PreStartSetup then works out the clock, the channel mask and the buffer size and
 * starts sampling, StartAcquisition fires the stimulators and starts the transfer, and ReadData
 * turns raw words into rows. The clock words, the channel-off mask and the cache of sent blocks
 * are shared between these steps, so PreStartSetup has to come before StartAcquisition, ReadData
 * or Restart.
 */
#include "devices/CTvxOrioleDevice.h"

#include "acquisition/DeviceModelTable.h"
#include "common/BusyIndicator.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Progress.h"
#include "devices/Gen1Codecs.h"
#include "model/COutputSequence.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr std::uint8_t REQ_IDENTITY = 0;
constexpr std::uint8_t REQ_CHANNELS = 1;
constexpr std::uint8_t REQ_STOP_DACS = 3;
constexpr std::uint8_t REQ_START_DACS = 5;
constexpr std::uint8_t REQ_DIGITAL_OUT = 7;
constexpr std::uint8_t REQ_START_SAMPLING = 9;
constexpr std::uint8_t REQ_STOP_SAMPLING = 10;
constexpr std::uint8_t REQ_SCAN_SETUP = 11;
constexpr std::uint8_t REQ_SYNC_READ = 12;
constexpr std::uint8_t REQ_SYNC_WRITE = 13;
// Sent as the value of the identity, channel and sync reads during identification; SyncStatus
// reads with the sync bits or zero instead.
constexpr std::uint16_t IDENTITY_VALUE = 0x0BF0;
constexpr int ZEPHYR_X1 = 205;

struct OrioleModel
{
    int code;
    const char* name;
    int inputs;
};

constexpr OrioleModel kOrioleModels[] = {
    {7, "TVXORIOLE", 4},     {8, "TVXMARTIN", 8},     {9, "TVXSWALLOW", 16},
    {202, "Mirabel4_24T", 4}, {203, "Mirabel8_24T", 8}, {204, "Mirabel16_24T", 16},
    {ZEPHYR_X1, "ZEPHYR X1", 4},
};

// The result points into the constant table, so it stays valid for the whole run; null means the
// code is not in the family.
const OrioleModel* FindModel(int code)
{
    for (const OrioleModel& m : kOrioleModels)
        if (m.code == code)
            return &m;
    return nullptr;
}

} // namespace

bool CTvxOrioleDevice::IsFamilyModel(int model_code)
{
    return FindModel(model_code) != nullptr;
}

unsigned CTvxOrioleDevice::FullChannelsWord(int model_code)
{
    // One bit per input from bit 0: a 4-input model gives (1 << 4) - 1 = 0x000F, a 16-input model
    // 0xFFFF, an unknown code 0.
    const OrioleModel* m = FindModel(model_code);
    return m ? (1u << m->inputs) - 1u : 0u;
}

CTvxOrioleDevice::CTvxOrioleDevice()
{
    SetInitialValues();
}

// Inside a constructor the virtual calls resolve to this class, so an override in a derived class
// is not reached from here. The return code is dropped; a failed identification shows as model
// code -1.
CTvxOrioleDevice::CTvxOrioleDevice(int usb_index) : CDevice(usb_index)
{
    SetInitialValues();
    InitializeDevice();
}

CTvxOrioleDevice::CTvxOrioleDevice(int usb_index, int model_code) : CDevice(usb_index)
{
    SetInitialValues();
    // Below zero the channels are described for the given code without USB traffic. Otherwise the
    // code found on the unit decides and model_code is ignored.
    if (usb_index < 0) {
        m_model_code = model_code;
        m_firmware = 0;
        CommonInitialization(model_code);
    } else {
        InitializeDevice();
    }
}

// The members set here have no initializers in the class, so every constructor must call this
// before anything reads them. CommonInitialization calls it again, which drops the clock words and
// sync role of an earlier start.
void CTvxOrioleDevice::SetInitialValues()
{
    m_clock_divider = 1;
    m_start_word = 2;
    m_filter_code = 8;
    m_channel_off_mask = 0x000A;
    m_is_sync_master = true;
    m_bytes_per_second = 100;
}

bool CTvxOrioleDevice::Request(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                               std::uint16_t length, std::uint8_t* answer)
{
    // Commands without data also go out as vendor reads, of length 0 by default; the scratch bytes
    // give them a valid buffer. A caller that asks for more than 8 bytes must pass its own.
    std::uint8_t scratch[8] = {};
    return m_usb.UsbVendorCmdRead(request, value, index, length, answer ? answer : scratch);
}

// Returns 0, 7 when no unit of the family opens, or 13 when the identity request fails. Both
// failures leave the device closed and the model code at -1.
int CTvxOrioleDevice::InitializeDevice()
{
    m_usb.CloseUsbDev();
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    // The unit may not hold the blocks sent earlier, so the cache is forgotten; otherwise
    // SendDacParameters could skip a block as unchanged.
    m_dac_block_cache.fill(0);
    if (!IsFamilyModel(m_model_code)) {
        SetDeviceName(_("None"));
        m_usb.CloseUsbDev();
        m_model_code = -1;
        return 7;
    }
    // Must precede the requests below: it creates the outputs whose blocks are sent, and it resets
    // the sync role that the sync answer may then clear.
    CommonInitialization(m_model_code);
    Stop();
    GetClock().SleepMs(10);

    std::uint8_t identity[64] = {};
    if (!Request(REQ_IDENTITY, IDENTITY_VALUE, 0, sizeof identity, identity)) {
        Stop();
        GetClock().SleepMs(2);
        m_usb.CloseUsbDev();
        GetClock().SleepMs(2);
        m_model_code = -1;
        return 13;
    }
    // The serial text: the low bytes of a 16-bit text of 13 characters from byte 4.
    std::string serial;
    for (int i = 0; i < 13; ++i) {
        const char c = static_cast<char>(identity[4 + 2 * i]);
        if (c == '\0')
            break;
        serial += c;
    }
    SetSerialNumberFromUnit(serial.data(), serial.size());
    // The firmware number is the run of digits after the last F: a text ending in F105 gives 105.
    // Without an F the whole text is parsed, and a non-digit in front gives 0.
    const std::size_t f = serial.rfind('F');
    const std::string firmware = f == std::string::npos ? serial : serial.substr(f + 1);
    unsigned long number = 0;
    // The limit is tested before the multiplication, so the largest result is 1000000009, which
    // still fits 32 bits.
    for (char c : firmware) {
        if (c < '0' || c > '9' || number > 100000000ul)
            break;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    m_firmware = static_cast<unsigned>(number);

    std::uint8_t channels[8] = {0xFF, 0xFF};
    Request(REQ_CHANNELS, IDENTITY_VALUE, 0, sizeof channels, channels);
    // The unit clears the bit of a channel that is present. Answer bytes F0 FF invert to 0F 00 and
    // give the word 0x000F, a complete 4-input unit. The FF presets read as no channels if the
    // answer leaves them untouched.
    const unsigned word = (static_cast<unsigned>(~channels[1] & 0xFF) << 8) |
                          static_cast<unsigned>(~channels[0] & 0xFF);
    if (word != FullChannelsWord(m_model_code))
        wxLogMessage("Channels available %x", word);
    // Until a recording selects its channels, the blocks place every available channel.
    m_used_analog_mask = std::bitset<64>(word);
    m_used_dac_mask = std::bitset<32>(word);

    for (int i = 0; i < static_cast<int>(m_dacs.size()); ++i) {
        GetClock().SleepMs(5);
        SendDacParameters(i, true, false);
    }
    GetClock().SleepMs(5);
    std::uint8_t sync[8] = {};
    if (Request(REQ_SYNC_READ, IDENTITY_VALUE, 0, sizeof sync, sync) && sync[0] != 0)
        m_is_sync_master = false;
    m_usb.CloseUsbDev();
    return 0;
}

// Describes the model without touching the hardware, so it also serves a driver that has none. An
// unknown code returns 0 and leaves the channel lists as they were.
int CTvxOrioleDevice::CommonInitialization(int model_code)
{
    SetInitialValues();
    m_sync_family = 1;
    const OrioleModel* model = FindModel(model_code);
    if (!model)
        return 0;

    m_digital_inputs.clear();
    m_num_digital_input_lines = 0;
    m_num_digital_output_lines = 8;
    m_bytes_per_sample = oriole::BYTES_PER_WORD;
    SetDeviceName(wxString::FromUTF8(model->name));

    m_analog_inputs.assign(static_cast<std::size_t>(model->inputs), CAnalogInChannel());
    // All inputs of a unit get the same mode list; mode order is the order of this vector.
    const std::vector<Channel_Mode> modes =
        model_code == ZEPHYR_X1 ? oriole::GainModes() : std::vector<Channel_Mode>{oriole::AnalogRecordMode()};
    for (CAnalogInChannel& ch : m_analog_inputs) {
        ch.SetNumChModes(static_cast<int>(modes.size()), 0);
        for (const Channel_Mode& m : modes)
            ch.PushChannelModeSetting(m, wxGetTranslation(m.m_units), wxGetTranslation(m.m_name), -1, -1, 0, 0);
    }

    m_dacs.assign(static_cast<std::size_t>(model->inputs), CDacChannel());
    const Channel_Mode readback = oriole::ReadBackMode();
    for (CDacChannel& dac : m_dacs) {
        dac.SetNumChModes(1, 0);
        dac.PushChannelModeSetting(readback, wxGetTranslation(readback.m_units),
                                   wxGetTranslation(readback.m_name), -1, -1, 0, 0);
        dac.SetParameters(oriole::OrioleDacLimits());
        // The output's protocol carries the limits from the start.
        CDacChannelSettings settings;
        dac.SetDacParameters(&settings);
    }

    m_max_speed = 5000.0f;
    m_min_speed = 200.0f;
    m_max_speed_shared = false;
    return 0;
}

int CTvxOrioleDevice::SetInputMode()
{
    return 0;
}

// Returns 0, the error of CheckDevice, 23 when the larger raw buffer cannot be allocated, or 9
// when a set-up or start request fails. The masks and clock words come first because both the
// stimulator blocks and the start request carry them.
int CTvxOrioleDevice::PreStartSetup(CProgress* progress)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;

    // A set bit switches a channel off, and a channel stays on if either its input or its output
    // read-back is recorded. Inputs 0x0003 with outputs 0x0004 give 0xFFF8.
    m_channel_off_mask = static_cast<std::uint16_t>(~RecordedAnalog() & ~RecordedDacs() & 0xFFFF);
    const int scan_rate = static_cast<int>(static_cast<float>(m_oversampling) * m_speed);
    const oriole::ClockSetting clock = oriole::ComputeClock(scan_rate);
    m_clock_divider = clock.clock_divider;
    m_start_word = clock.start_word;
    m_filter_code = clock.filter_code;
    if (clock.decimation > 1) {
        // The converter runs faster than asked: each row averages more scans, so one batch of
        // rows takes that many times the bytes.
        m_oversampling *= clock.decimation;
        // The margin is extra room and is not scaled: with decimation 4, 8000 bytes of rows become
        // 32000 plus the same margin. A buffer no larger than the margin is left alone.
        if (m_raw_buffer_size > RAW_BUFFER_MARGIN) {
            const std::size_t size =
                (m_raw_buffer_size - RAW_BUFFER_MARGIN) * static_cast<std::size_t>(clock.decimation) +
                RAW_BUFFER_MARGIN;
            m_raw_buffer.reset(new (std::nothrow) unsigned char[size]);
            m_raw_buffer_size = m_raw_buffer ? size : 0;
            if (!m_raw_buffer)
                return 23;
        }
    }

    for (int i = 0; i < static_cast<int>(m_dacs.size()); ++i) {
        CBusyScope busy;
        ReportStatus(progress, wxString::Format(_("Setting up hardware channel %d"), i + 1));
        // These blocks are built with the neutral flag; StartDacs later builds them without it,
        // and the cache comparison decides whether they must be sent again.
        SendDacParameters(i, true, true);
    }

    const int words = m_num_used_analog + m_num_used_dacs;
    // The stream holds one word per recorded input and per recorded output read-back, so both
    // count towards the rate and the scan set-up.
    m_bytes_per_second = m_bytes_per_sample * std::max(scan_rate, 0) * words;
    if (!Request(REQ_SCAN_SETUP, m_is_sync_master ? 0 : 1, static_cast<std::uint16_t>(words)))
        return 9;
    SetInputMode();
    if (!Request(REQ_START_SAMPLING, m_start_word, m_channel_off_mask))
        return 9;
    ReportStatus(progress, _("Hardware setup completed."));
    return 0;
}

// PreStartSetup has already started the sampling. With start_stimulators false, StartDacs still
// sends its request with an empty mask, and its result does not stop the recording from starting.
int CTvxOrioleDevice::StartAcquisition(bool start_stimulators)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    StartDacs(start_stimulators ? 0xFFFF : 0, true, true);
    return m_usb.StartRecordingDataFromDevice(m_bytes_per_second);
}

int CTvxOrioleDevice::ReadData(float* values, int capacity, int& rows, long& event_row,
                               std::atomic<int>& keep_waiting, wxString& event_text)
{
    // A wait that ends early delivers the rows that are there, never a stale batch.
    const int waited = WaitForRows(capacity, rows, keep_waiting);
    if (waited != 0)
        return waited;
    const int taken = TakeRawRows(rows);
    // The rows counted by the wait could not be fetched, so none are reported and values is not
    // filled.
    if (taken != 0) {
        rows = 0;
        return taken;
    }
    // An oversampling of zero or less counts as one scan per row.
    const long event = oriole::DecodeRows(m_raw_buffer.get(), rows, std::max(m_oversampling, 1),
                                          m_used_analog_inputs, m_used_dacs, m_used_digital_inputs,
                                          values);
    // The first event wins: once the caller holds an event row, later triggers do not replace it.
    if (event >= 0 && event_row < 0) {
        event_row = event;
        event_text = _("Trigger ");
    }
    return 0;
}

// Ends the transfer before the requests go out and frees the raw buffer last. Returns 0 or the
// first failure; on a closed device only the transfer and the buffer are dealt with.
int CTvxOrioleDevice::Stop()
{
    m_usb.StopRecording();
    GetClock().SleepMs(100);
    // A unit that fails one request still gets the others: sampling and the stimulators must
    // both stop. The first failure is reported.
    int result = 0;
    if (m_usb.IsDeviceOpened()) {
        result = FirstError(result, SetDOutput(0));
        result = FirstError(result, Request(REQ_STOP_SAMPLING, 0, 0) ? 0 : kCommandFailed);
        result = FirstError(result, Request(REQ_STOP_DACS, 0, 0) ? 0 : kCommandFailed);
        SyncStatus(false, false, false);
    }
    m_raw_buffer.reset();
    // A zero size goes with the missing buffer, so PreStartSetup does not try to scale it.
    m_raw_buffer_size = 0;
    return result;
}

int CTvxOrioleDevice::StopADConly()
{
    if (m_usb.IsDeviceOpened() && !Request(REQ_STOP_SAMPLING, 0, 0))
        return 9;
    return 0;
}

int CTvxOrioleDevice::Pause()
{
    if (!m_usb.IsDeviceOpened())
        return 0;
    m_usb.Pause();
    GetClock().SleepMs(1);
    Request(REQ_STOP_SAMPLING, 0, 0);
    if (!Request(REQ_STOP_DACS, 0, 0))
        return 9;
    return 0;
}

// Repeats the start request with the words of the last PreStartSetup, then lets the transfer
// continue. The stimulators that Pause stopped are not started again.
int CTvxOrioleDevice::Restart(unsigned)
{
    if (m_usb.IsDeviceOpened()) {
        Request(REQ_START_SAMPLING, m_start_word, m_channel_off_mask);
        m_usb.ReStart();
    }
    return 0;
}

int CTvxOrioleDevice::SyncStatus(bool sync_out, bool enable, bool read_only)
{
    CheckDevice();
    if (!m_usb.IsDeviceOpened())
        return 0;
    // Bit 0 is sync_out and bit 1 is enable, so both together give 3.
    const std::uint16_t bits = static_cast<std::uint16_t>((sync_out ? 1 : 0) | (enable ? 2 : 0));
    std::uint8_t answer[8] = {};
    if (!read_only)
        Request(REQ_SYNC_WRITE, bits, 0, sizeof answer, answer);
    // The write used the same buffer; clearing the byte keeps its answer from being taken for the
    // answer of the read.
    answer[0] = 0;
    Request(REQ_SYNC_READ, read_only ? 0 : bits, 0, sizeof answer, answer);
    return answer[0] != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Stimulators and digital outputs

int CTvxOrioleDevice::SendDacParameters(int index, bool command_flag, bool neutral)
{
    if (index < 0 || index >= static_cast<int>(m_dacs.size()) || index >= MAX_STIMULATORS)
        return 40;
    CDacChannel& dac = m_dacs[static_cast<std::size_t>(index)];
    CDacChannelSettings* settings = dac.GetDacParameters();
    oriole::BlockContext context;
    context.index = index;
    context.command_flag = command_flag;
    context.neutral = neutral;
    context.base_time_step = dac.GetLimits().m_base_time_step;
    context.clock_divider = m_clock_divider;
    context.filter_code = m_filter_code;
    context.recorded_analog = RecordedAnalog();
    context.recorded_dacs = RecordedDacs();
    oriole::DacBlock block = oriole::BuildDacBlock(*settings, context);

    // Each output owns BLOCK_SIZE bytes of the cache, starting at its index times that size.
    std::uint8_t* cached = m_dac_block_cache.data() + oriole::BLOCK_SIZE * index;
    if (std::memcmp(cached, block.data(), oriole::BLOCK_COMPARED_BYTES) == 0)
        return 0;
    if (!m_usb.UsbDataWritePipe(oriole::BLOCK_SIZE, block.data()))
        return 30; // the cache keeps the last block that reached the unit
    std::memcpy(cached, block.data(), oriole::BLOCK_COMPARED_BYTES);
    return 0;
}

int CTvxOrioleDevice::StartDacs(unsigned fire_mask, bool, bool)
{
    if (!m_usb.IsDeviceOpened())
        return 0;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. With four outputs the
    // word is 0x000F, so a fire mask of 0xFFFF is cut to the outputs that exist.
    const unsigned existing = m_dacs.size() >= 32 ? 0xFFFFFFFFu : (1u << m_dacs.size()) - 1u;
    const unsigned mask = fire_mask & existing;
    for (int i = 0; i < MAX_STIMULATORS; ++i)
        if (mask & (1u << i))
            SendDacParameters(i, true, false);
    // The blocks must be in place before this request. Its index names the outputs that do not
    // fire: mask 0x0005 is sent as 0xFFFA.
    if (!Request(REQ_START_DACS, 1, static_cast<std::uint16_t>(~mask & 0xFFFF)))
        return 9;
    return 0;
}

int CTvxOrioleDevice::StopDacs(unsigned mask)
{
    if (!m_usb.IsDeviceOpened())
        return 0;
    // The stop request also uses inverse logic: stopping output 0 alone sends 0xFFFE, and the zero
    // that Stop sends leaves no output out.
    const auto inverse = static_cast<std::uint16_t>(~mask & 0xFFFF);
    if (!Request(REQ_STOP_DACS, inverse, inverse))
        return 9;
    return 0;
}

int CTvxOrioleDevice::ChangeOutputSetting(CSequenceMessage const& message)
{
    return ApplySequenceMessage(message, 32);
}

int CTvxOrioleDevice::SetDOutput(unsigned value)
{
    if (!m_usb.IsDeviceOpened())
        return 8;
    // The low eight bits are kept even if the request then fails; 0x1FF becomes 0xFF.
    m_dout_value = static_cast<std::uint8_t>(value & 0xFF);
    if (!Request(REQ_DIGITAL_OUT, m_dout_value, 0))
        return 9;
    return 0;
}
