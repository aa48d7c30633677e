/*
 * Drives several kinds of USB unit from one class, with `m_family` choosing requests, word layouts
 * and channel descriptions. CommonInitialization describes the model; PreStartSetup sends
 * stimulator settings, input modes, channel word, timing and start request in that order;
 * StartAcquisition then opens the host stream and ReadData decodes it into rows. The stimulator
 * senders remember the last block or table that was written and send a short run request when it
 * has not changed, so code that changes an output by another route must clear that memory. Stop
 * makes the next start send the settings again.
 */
#include "devices/CTvxGen2Device.h"

#include "acquisition/DeviceModelTable.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "common/TraceLog.h"
#include "devices/Gen1Codecs.h"
#include "model/COutputSequence.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

using gen2::Family;

namespace {

// Returned when a selected input lies beyond what request 1's channel word carries, or when a
// speed is outside what the unit can record.

template <typename Channel>
void PushMode(Channel& ch, const gen2::ModeEntry& e)
{
    // The mode name is translated in all cases, the unit text where the entry asks for it.
    ch.PushChannelModeSetting(e.mode, e.translate_units ? wxGetTranslation(e.mode.m_units) : e.mode.m_units,
                              wxGetTranslation(e.mode.m_name), e.high_pass, e.low_pass, 0, e.kind);
}

// Callers may pass a span over a temporary array: it lives until the end of the call, long enough
// for this loop.
template <typename Channel>
void SetModes(Channel& ch, std::span<const gen2::ModeEntry> modes)
{
    ch.SetNumChModes(static_cast<int>(modes.size()), 0);
    for (const gen2::ModeEntry& e : modes)
        PushMode(ch, e);
}

void SetStimulator(CDacChannel& dac, const gen2::ModeEntry& mode, const DAC_Common_Limits& limits)
{
    dac.SetNumChModes(1, 0);
    PushMode(dac, mode);
    dac.SetParameters(limits);
    CDacChannelSettings settings;
    dac.SetDacParameters(&settings);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and model set-up

CTvxGen2Device::CTvxGen2Device(Family family) : m_family(family) {}

CTvxGen2Device::CTvxGen2Device(Family family, int usb_index) : CDevice(usb_index), m_family(family)
{
    InitializeDevice();
}

CTvxGen2Device::CTvxGen2Device(Family family, int usb_index, int model_code) : CDevice(usb_index), m_family(family)
{
    // A negative index describes a model without opening a unit. Firmware 0 then makes FindOffset
    // and SetAllOffsets return before they send anything.
    if (usb_index < 0) {
        m_model_code = model_code;
        m_firmware = 0;
        CommonInitialization(model_code);
    } else {
        InitializeDevice();
    }
}

CTvxGen2Device::CTvxGen2Device(const CTvxGen2Device& other) : CDevice(other), m_family(other.m_family) {}

CTvxGen2Device& CTvxGen2Device::operator=(const CTvxGen2Device& other)
{
    // The family, the setup words and the caches of this object stay. A source of another family
    // would bring channels that do not fit the requests sent here, so both sides should be of one
    // family.
    CDevice::operator=(other);
    return *this;
}

void CTvxGen2Device::ClearCaches()
{
    m_stim_cache.fill(0);
    m_hv_cache.fill(0);
    m_table_words.fill(0);
    // The flags, not the zero bytes, mark a cache as empty; the senders test them before they
    // compare contents.
    m_stim_cache_valid = false;
    m_hv_cache_valid = false;
}

int CTvxGen2Device::CommonInitialization(int model_code)
{
    m_sync_family = gen2::FamilySyncFamily(m_family);
    m_stim_loaded = false;
    m_stim_amplitude = 0.0f;
    m_intersample_delay = 1;
    m_channel_word = 10;
    m_bytes_per_second = 100;
    ClearCaches();
    if (m_family == Family::Pipit && model_code == 300)
        m_model_code = 300;

    const gen2::ModelInfo* model = gen2::FindModel(model_code);
    // An unlisted code, or one of another family, gets the description of model 18, while the
    // input block is still chosen by the code that was passed in.
    if (m_family == Family::Raven) {
        // Every code builds a unit; 19 and 20 name the OWL and the KITE.
        if (!model || model->family != Family::Raven)
            model = gen2::FindModel(18);
        m_raven_block = gen2::RavenInputBlock(model_code);
    } else if (!model || model->family != m_family) {
        // A code that does not belong to the family ends here, with the run state reset but the
        // channel lists untouched.
        return 0;
    }

    SetDeviceName(wxString::FromUTF8(model->name));
    m_bytes_per_sample = 2;
    m_max_speed = model->max_speed;
    m_min_speed = model->min_speed;
    m_max_speed_shared = model->shared;
    m_num_digital_input_lines = model->digital_input_lines;
    m_num_digital_output_lines = model->digital_output_lines;

    m_analog_inputs.assign(static_cast<std::size_t>(model->analog_inputs), CAnalogInChannel());
    for (std::size_t i = 0; i < m_analog_inputs.size(); ++i) {
        CAnalogInChannel& ch = m_analog_inputs[i];
        // The kind of an input depends on its position in two families: the first two of a Crane
        // are bio channels and the rest plain volts, while a Pipit has volts on the first three
        // and flow from the fourth on.
        switch (m_family) {
        case Family::Crane:
            if (i < 2)
                SetModes(ch, gen2::CraneBioModes());
            else
                SetModes(ch, std::span<const gen2::ModeEntry>(std::array{gen2::PlainVoltsMode()}));
            break;
        case Family::Finch:
            SetModes(ch, gen2::FinchModes());
            break;
        case Family::Raven:
            SetModes(ch, std::span<const gen2::ModeEntry>(std::array{gen2::PlainMilliVoltsMode()}));
            break;
        case Family::Pipit:
            SetModes(ch, std::span<const gen2::ModeEntry>(
                             std::array{i < 3 ? gen2::PipitVoltsMode() : gen2::PipitFlowMode()}));
            break;
        default:
            SetModes(ch, std::span<const gen2::ModeEntry>(std::array{gen2::PlainVoltsMode()}));
            break;
        }
    }

    m_dacs.assign(static_cast<std::size_t>(model->stimulators), CDacChannel());
    // The fixed indexes below rely on the model table: it must give at least two stimulators for a
    // Crane, three for an Egret and one for a Gull, Finch or Pipit.
    switch (m_family) {
    case Family::Crane:
        SetStimulator(m_dacs[0], gen2::CraneStimMode(), gen2::CraneLimits());
        SetStimulator(m_dacs[1], gen2::CurrentStimMode(), gen2::CraneHVLimits());
        break;
    case Family::Gull:
        SetStimulator(m_dacs[0], gen2::GullStimMode(), gen2::GullLimits());
        break;
    case Family::Finch:
        SetStimulator(m_dacs[0], gen2::FinchStimMode(), gen2::FinchLimits());
        break;
    case Family::Pipit:
        SetStimulator(m_dacs[0], gen2::PipitStimMode(), gen2::PipitLimits());
        break;
    case Family::Egret:
        SetStimulator(m_dacs[0], gen2::CraneStimMode(), gen2::EgretLimits());
        SetStimulator(m_dacs[1], gen2::CraneStimMode(), gen2::Egret2Limits());
        SetStimulator(m_dacs[2], gen2::CurrentStimMode(), gen2::EgretHVLimits());
        break;
    case Family::Raven:
        break;
    }
    m_digital_inputs.assign(static_cast<std::size_t>(model->digital_inputs), CDigInputChannel());
    return 0;
}

bool CTvxGen2Device::Request(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                             std::uint16_t length, std::uint8_t* answer)
{
    // Commands travel as reads too, so there must be room for an answer even when the caller wants
    // none. A length above 64 is refused without a buffer from the caller; with one, that buffer
    // must hold `length` bytes.
    std::uint8_t scratch[64] = {};
    if (!answer && length > sizeof scratch)
        return false;
    return m_usb.UsbVendorCmdRead(request, value, index, length, answer ? answer : scratch);
}

int CTvxGen2Device::InitializeDevice()
{
    m_usb.CloseUsbDev();
    m_model_code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
    if (!gen2::IsFamilyCode(m_family, m_model_code)) {
        m_model_code = -1;
        SetDeviceName(_("None"));
        m_usb.CloseUsbDev();
        return 7;
    }
    // The description is built from the code just found and before the first request, as the steps
    // below depend on the channels it creates.
    CommonInitialization(m_model_code);
    GetClock().SleepMs(10);
    std::uint8_t info[gen2::INFO_LENGTH] = {};
    if (!Request(gen2::REQ_INFO, gen2::INFO_VALUE, 0, sizeof info, info)) {
        // Stop runs while the connection is open, so the unit still gets its stop request. It
        // closes the connection itself for Crane-like units; the close below covers the others.
        Stop();
        GetClock().SleepMs(2);
        m_usb.CloseUsbDev();
        GetClock().SleepMs(2);
        m_model_code = -1;
        return 13;
    }
    const std::string serial = gen2::SerialOfInfoBlock(info, sizeof info);
    SetSerialNumberFromUnit(serial.data(), serial.size());
    // The text is cut at its first zero byte before the firmware is read from it. Without a zero
    // byte `find` gives npos and the whole text is used.
    m_firmware = gen2::FirmwareOfSerial(serial.substr(0, serial.find('\0')));
    // The first eight inputs are selected to begin with, and no stimulator.
    m_used_analog_mask = std::bitset<64>(0xFF);
    m_used_dac_mask.reset();

    switch (m_family) {
    case Family::Crane:
        Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
        // A FindOffset pass takes one correction from one measurement, so the second pass refines
        // the first, starting from the codes the unit then reports. Both leave the filters and
        // modes at measuring values, which is why SetInputMode has to follow.
        if (m_firmware == 1) {
            FindOffset();
            FindOffset();
        }
        SetInputMode();
        break;
    case Family::Gull:
        Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
        break;
    case Family::Finch:
        Request(gen2::REQ_STOP, 0x7fff, 0);
        Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
        SetInputMode();
        break;
    case Family::Pipit:
        Request(gen2::REQ_LEVEL, gen2::PIPIT_LEVEL_ZERO, 0);
        break;
    case Family::Egret: {
        std::uint8_t answer[16] = {};
        Request(gen2::REQ_TABLE_DONE, 0, 0, 16, answer);
        Request(gen2::REQ_TABLE, 0, 0, 8, answer);
        Request(gen2::EGRET_REQ_STIM_STOP, 0x7fff, 0);
        SetInputMode();
        break;
    }
    case Family::Raven:
        break;
    }
    // The connection does not stay open after identification. PreStartSetup and StartAcquisition
    // call CheckDevice before they talk to the unit.
    m_usb.CloseUsbDev();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Start, read, pause, restart and stop

int CTvxGen2Device::WordsPerScan() const
{
    // Crane-like units put the second stimulator and the digital inputs into one shared status
    // word. Four analog inputs, two stimulators and the digital input make 4 + 1 + 1 = 6 words,
    // although the output row has seven values. A count that is off here shifts every later word
    // in the decoding.
    if (IsCraneLike()) {
        const bool status = m_used_dac_mask.test(1) || m_num_used_digital_inputs > 0;
        return m_num_used_analog + (m_used_dac_mask.test(0) ? 1 : 0) + (status ? 1 : 0);
    }
    return m_num_channels;
}

void CTvxGen2Device::ShowSetupStatus(CProgress* progress)
{
    ReportStatus(progress, _("Setting up hardware channels."));
}

int CTvxGen2Device::PreStartSetup(CProgress* progress)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;

    // Request 1 carries 16 inputs: a selection beyond would misalign every row.
    if ((m_used_analog_mask >> 16).any())
        return kInvalidChannel;
    // The TvxEgret's third stimulator has no word in the stream: recording it would misalign rows.
    if (IsCraneLike() && (m_used_dac_mask >> 2).any())
        return kInvalidChannel;
    const int scan_rate = gen2::ScanRate(m_speed, m_oversampling);
    const bool din0 = m_used_digital_input_mask.test(0);
    const auto analog16 = static_cast<std::uint16_t>(m_used_analog_mask.to_ullong() & 0xFFFF);
    const auto dacs = static_cast<unsigned>(m_used_dac_mask.to_ulong());

    switch (m_family) {
    case Family::Finch:
        m_dout_value = 0;
        if (!Request(gen2::REQ_STOP, gen2::FINCH_STOP, gen2::FINCH_STOP)) {
            WriteTraceLine("CTvxFinchDevice::PreStartSetup: Failed to Stop Recording\n");
            return kCommandFailed;
        }
        GetClock().SleepMs(25);
        break;
    case Family::Gull:
    case Family::Pipit:
        m_dout_value = 0;
        ShowSetupStatus(progress);
        break;
    case Family::Raven:
        m_dout_value = 0;
        // The unit scans at a fixed 1000 per second and each scan is repeated to make the speed;
        // a scan rate below that cannot be recorded faithfully.
        if (scan_rate < gen2::RAVEN_SCAN_RATE)
            return kChannelInfo;
        // A scan rate of 4000 gives 4, and ReadData then reports four rows for each one it takes
        // from the stream.
        m_upsampling = scan_rate / gen2::RAVEN_SCAN_RATE;
        m_raven_block[0] = 'C';
        // Sends the block with its changed first byte and then waits a full second, so a Raven
        // start takes that much longer.
        SetInputMode();
        break;
    case Family::Crane:
        if (m_firmware == 1) {
            std::uint8_t answer[8] = {};
            if (Request(gen2::REQ_OFFSETS, 0, 0, sizeof answer, answer) && answer[0] == 46 && answer[1] == 47)
                FindOffset();
        }
        break;
    case Family::Egret:
        break;
    }

    // Chooses the two words of the channel request. Crane-like units share bit 1 of the flags
    // between the second stimulator and the digital input, just as those share the status word:
    // stimulator 1 plus the digital input gives 3. A Pipit has no flags and takes both in the
    // channel word, so four inputs, stimulator and digital input make 0x0F + 0x10 + 0x20 = 0x3F.
    switch (m_family) {
    case Family::Crane:
    case Family::Egret:
        m_channel_word = analog16;
        m_setup_flags = static_cast<std::uint16_t>((dacs & 3u) | (din0 ? 2u : 0u));
        break;
    case Family::Finch:
        m_channel_word = analog16 & 1u;
        m_setup_flags = static_cast<std::uint16_t>((dacs & 1u) | (din0 ? 2u : 0u));
        break;
    case Family::Gull:
        m_channel_word = analog16;
        m_setup_flags = static_cast<std::uint16_t>((dacs & 1u) | (din0 ? 2u : 0u));
        break;
    case Family::Raven:
        m_channel_word = analog16;
        m_setup_flags = static_cast<std::uint16_t>(dacs & 1u);
        break;
    case Family::Pipit:
        m_channel_word = static_cast<std::uint16_t>(analog16 | ((dacs & 1u) ? 0x10 : 0) | (din0 ? 0x20 : 0));
        m_setup_flags = 0;
        break;
    }

    // A Raven uses a fixed delay word because its speed is met by repeating rows. A Pipit needs
    // both timing words, of which the index is kept as the delay; the other families derive one
    // delay from the number of inputs and the scan rate.
    gen2::Timing timing{0, 0};
    if (m_family == Family::Pipit) {
        timing = gen2::PipitTiming(scan_rate);
        m_intersample_delay = timing.index;
    } else if (m_family == Family::Raven) {
        m_intersample_delay = gen2::RAVEN_DELAY_WORD;
        timing = {0, m_intersample_delay};
    } else {
        m_intersample_delay = gen2::DelayWord(m_num_used_analog, scan_rate);
        timing = {0, m_intersample_delay};
    }

    // Settings already sent since the last Stop are not sent again. SendDacParameters sets this
    // flag itself for the first stimulator of a Crane and for Gull and Finch; a Pipit leaves that
    // method earlier, so its program goes through this step at each start and relies on its own
    // cache.
    if (!m_stim_loaded) {
        switch (m_family) {
        case Family::Crane:
        case Family::Egret:
            for (int i = 0; i < static_cast<int>(m_dacs.size()); ++i)
                SendDacParameters(i, true, true);
            break;
        case Family::Finch:
            SendDacParameters(0, true, true);
            GetClock().SleepMs(25);
            break;
        case Family::Gull:
        case Family::Pipit:
            SendDacParameters(0, true, true);
            break;
        case Family::Raven:
            break;
        }
    }
    // The byte rate sizes the USB transfers; every word of a scan counts.
    m_bytes_per_second = m_bytes_per_sample * scan_rate * std::max(WordsPerScan(), 1);

    // Filter and gain choices made since identification reach the unit here, and the scaling used
    // to decode its words is renewed along with them.
    if (m_family == Family::Crane || m_family == Family::Egret)
        SetInputMode();
    if (m_family == Family::Finch) {
        SetInputMode();
        GetClock().SleepMs(25);
    }

    const bool setup_ok = Request(gen2::REQ_CHANNELS, m_setup_flags, m_channel_word);
    if (m_family == Family::Finch) {
        if (!setup_ok) {
            WriteTraceLine("CTvxFinchDevice::PreStartSetup: Failed to Setup Hardware Channels\n");
            return kCommandFailed;
        }
        GetClock().SleepMs(25);
    }
    const bool timing_ok = Request(gen2::REQ_TIMING, timing.value, timing.index);
    if (m_family == Family::Finch) {
        if (!timing_ok) {
            WriteTraceLine("CTvxFinchDevice::PreStartSetup: Failed to Set InterSample Delay\n");
            return kCommandFailed;
        }
        GetClock().SleepMs(100);
    }

    const bool synced = m_family == Family::Crane || m_family == Family::Egret || m_family == Family::Finch;
    // The role depends on the other devices in the recording and on this one's place among them.
    // Families without synchronisation start with role 0.
    const int role = synced ? gen2::SyncRoleCode(m_same_sync_family, m_first_device, m_order_type) : 0;
    if (!Request(gen2::REQ_START, static_cast<std::uint16_t>(role), 0)) {
        if (m_family == Family::Finch)
            WriteTraceLine("CTvxFinchDevice::PreStartSetup: Failed to Start Recording\n");
        return kCommandFailed;
    }
    if (m_family == Family::Finch)
        GetClock().SleepMs(25);
    return 0;
}

int CTvxGen2Device::StartAcquisition(bool)
{
    const int checked = CheckDevice();
    if (checked != 0)
        return checked;
    // PreStartSetup must have run before: it has sent the unit's start request and worked out the
    // byte rate used here. Without it the rate would still be the 100 set by CommonInitialization.
    return m_usb.StartRecordingDataFromDevice(m_bytes_per_second);
}

int CTvxGen2Device::ReadData(float* values, int capacity, int& rows, long& event_row,
                             std::atomic<int>& keep_waiting, wxString& event_text)
{
    // On entry `rows` is a request: a positive count waits for that many, while zero or less takes
    // what has already arrived. It is zeroed at once so that the early returns report no rows.
    const int requested = rows;
    rows = 0;
    const int words = WordsPerScan();
    const int up = std::max(m_upsampling, 1);
    if (m_num_channels <= 0 || words <= 0 || capacity <= 0 || !values)
        return -3;
    // Six words of two bytes at oversampling 4 make 48 bytes for one row.
    const long row_bytes = static_cast<long>(m_bytes_per_sample) * words * std::max(m_oversampling, 1);
    // The output bound counts rows before repetition: 1000 floats, five channels and upsampling 4
    // leave room for 1000 / 5 / 4 = 50. The raw buffer sets a second bound, and the smaller one
    // holds.
    int most = capacity / m_num_channels / up;
    if (row_bytes > 0 && m_raw_buffer_size > 0)
        most = static_cast<int>(std::min<long>(most, static_cast<long>(m_raw_buffer_size) / row_bytes));
    else
        most = 0;
    if (most <= 0)
        return -3;

    // The integer division leaves an incomplete row in the queue, so the next read again begins at
    // a row boundary. With 48 bytes per row, 100 waiting bytes count as two rows and four bytes
    // stay behind.
    auto available = [&] { return static_cast<int>(m_usb.GetNumOfBytesAvailable() / row_bytes); };
    int have = available();
    int take = 0;
    if (requested > 0) {
        const int wanted = std::min(requested, most);
        // Clearing `keep_waiting` ends the wait early; the rows that have arrived by then are
        // still delivered.
        while (have < wanted && keep_waiting.load(std::memory_order_acquire) != 0) {
            GetClock().SleepMs(READ_WAIT_STEP_MS);
            have = available();
        }
        take = std::min(have, wanted);
    } else {
        take = std::min(have, most);
    }
    if (take <= 0)
        return -3;
    if (m_usb.ReadData(m_raw_buffer.get(), static_cast<int>(take * row_bytes)) != 0)
        return -3;

    const int os = std::max(m_oversampling, 1);
    const std::uint8_t* raw = m_raw_buffer.get();
    switch (m_family) {
    case Family::Crane:
    case Family::Egret: {
        // A null pointer tells the decoder that the stimulator is not selected. The amplitude
        // passed along is the one SendHVDacParameters stored last, so it must match the pulse the
        // unit is giving.
        CDacChannel* readback = m_used_dac_mask.test(0) && !m_dacs.empty() ? &m_dacs[0] : nullptr;
        CDacChannel* pulse = m_used_dac_mask.test(1) && m_dacs.size() > 1 ? &m_dacs[1] : nullptr;
        const long event = gen2::DecodeStatusRows(raw, take, os, m_used_analog_inputs, readback, pulse,
                                                  m_used_dac_mask.test(1), m_stim_amplitude,
                                                  m_used_digital_inputs, values);
        // An event already noted by the caller is kept; a later one does not replace it.
        if (event >= 0 && event_row < 0) {
            event_row = event;
            event_text = _("Out of Compliance");
        }
        rows = take;
        break;
    }
    case Family::Raven:
        gen2::DecodeUpsampledRows(raw, take, os, up, m_used_analog_inputs, values);
        // The count covers the repeated rows, so 50 rows taken at upsampling 4 are reported as
        // 200.
        rows = take * up;
        break;
    default:
        gen2::DecodeWordRows(raw, take, os, m_used_analog_inputs, m_used_dacs, m_family == Family::Pipit,
                             m_used_digital_inputs, values);
        rows = take;
        break;
    }
    return 0;
}

namespace {

struct StopWords
{
    std::uint16_t value;
    std::uint16_t index;
};

// Stop and StopADConly share this choice. A Finch gets its stop constant in both words, a Pipit in
// the value alone.
StopWords StopWordsOf(Family family)
{
    switch (family) {
    case Family::Finch: return {gen2::FINCH_STOP, gen2::FINCH_STOP};
    case Family::Pipit: return {gen2::PIPIT_STOP, 0};
    default: return {0x7fff, 0};
    }
}

} // namespace

int CTvxGen2Device::Stop()
{
    // The host stops reading first and is given 100 ms before the unit is told to stop.
    m_usb.StopRecording();
    GetClock().SleepMs(100);
    const StopWords stop = StopWordsOf(m_family);
    // A failed stop request does not skip the rest: the connection is closed, the caches are
    // cleared and the buffer freed all the same, and the failure is reported.
    int result = 0;
    if (m_usb.IsDeviceOpened()) {
        result = Request(gen2::REQ_STOP, stop.value, stop.index) ? 0 : kCommandFailed;
        if (IsCraneLike()) {
            GetClock().SleepMs(10);
            std::uint8_t scratch[gen2::INFO_LENGTH] = {};
            // The information is read after the stop and its answer dropped; the result does not
            // affect what Stop returns.
            Request(gen2::REQ_INFO, gen2::INFO_VALUE, 0, sizeof scratch, scratch);
        } else if (m_family != Family::Raven) {
            // Switches the synchronisation output off. Of the families that come here a Finch
            // alone has one; SyncStatus returns at once for Gull and Pipit.
            SyncStatus(false, false, false);
        }
    }
    if (IsCraneLike())
        m_usb.CloseUsbDev();
    // With the caches empty the next start writes its block or table in full instead of a run
    // request. Raven and Egret are left out because SendDacParameters returns for them before a
    // cache is filled.
    if (m_family != Family::Raven && m_family != Family::Egret)
        ClearCaches();
    m_raw_buffer.reset();
    m_raw_buffer_size = 0;
    // Makes PreStartSetup send the stimulator settings again.
    m_stim_loaded = false;
    return result;
}

int CTvxGen2Device::StopADConly()
{
    // The caches are cleared even when the connection is closed. Unlike Stop, this leaves the
    // connection, the raw buffer and `m_stim_loaded` as they are.
    if (m_family != Family::Raven && m_family != Family::Egret)
        ClearCaches();
    if (!m_usb.IsDeviceOpened())
        return 0;
    const StopWords stop = StopWordsOf(m_family);
    return Request(gen2::REQ_STOP, stop.value, stop.index) ? 0 : kCommandFailed;
}

int CTvxGen2Device::Pause()
{
    if (m_usb.IsDeviceOpened()) {
        // The host side is paused before the unit is stopped, and the raw buffer and the setup
        // words are kept for Restart.
        m_usb.Pause();
        GetClock().SleepMs(1);
        Request(gen2::REQ_STOP, m_family == Family::Pipit ? gen2::PIPIT_STOP : 0x7fff, 0);
    }
    return 0;
}

int CTvxGen2Device::Restart(unsigned)
{
    if (m_usb.IsDeviceOpened()) {
        // Uses the words the last PreStartSetup left behind, so a channel selection changed during
        // the pause does not take effect here.
        Request(gen2::REQ_CHANNELS, m_setup_flags, m_channel_word);
        m_usb.ReStart();
    }
    return 0;
}

int CTvxGen2Device::SyncStatus(bool sync_out, bool enable, bool read_only)
{
    std::uint8_t write_request = gen2::REQ_SYNC_WRITE;
    std::uint8_t read_request = gen2::REQ_SYNC_READ;
    if (m_family == Family::Egret) {
        write_request = gen2::EGRET_REQ_SYNC_WRITE;
        read_request = gen2::EGRET_REQ_SYNC_READ;
    } else if (m_family != Family::Crane && m_family != Family::Finch) {
        // Zero stands for "no signal" but also for a family without synchronisation, a closed
        // connection and a failed read.
        return 0;
    }
    CheckDevice();
    if (!m_usb.IsDeviceOpened())
        return 0;
    std::uint16_t bits = 0;
    std::uint8_t answer[8] = {};
    if (!read_only) {
        // Bit 0 is the output and bit 1 the enable, so both together send 3. A read-only call
        // skips the write and asks with 0.
        bits = static_cast<std::uint16_t>((sync_out ? 1 : 0) | (enable ? 2 : 0));
        Request(write_request, bits, 0, sizeof answer, answer);
    }
    // The write has used the same buffer, so its answer must not be taken for the status.
    answer[0] = 0;
    if (!Request(read_request, bits, 0, sizeof answer, answer))
        return 0;
    return answer[0] != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Stimulators and digital outputs

int CTvxGen2Device::SendDacParameters(int index, bool fire, bool load)
{
    if (index < 0 || index >= static_cast<int>(m_dacs.size()))
        return 0;
    CDacChannelSettings fallback;
    CDacChannelSettings* settings = m_dacs[static_cast<std::size_t>(index)].GetDacParameters();
    if (!settings)
        settings = &fallback;

    // Sorts out the families with a way of their own. What goes on below is the first stimulator
    // of a Crane, Gull or Finch; the Crane's second one and the Pipit have separate senders.
    switch (m_family) {
    case Family::Egret:
        // The unit runs its stimulators without parameters from the program.
        WriteTraceLine(wxString::Format("CTvxEgretDevice::SendDacParameters: stimulator %d not sent\n", index + 1));
        return 0;
    case Family::Raven:
        return 0;
    case Family::Pipit:
        return index == 0 ? SendPipitParameters(fire) : 0;
    case Family::Crane:
        if (index == 1)
            return SendHVDacParameters(settings, fire, load);
        break;
    default:
        if (index != 0)
            return 0;
        break;
    }

    m_stim_loaded = true;
    const int protocol = settings->m_protocol;
    if (protocol == CDacChannelSettings::PROTOCOL_OFF) {
        Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
        // A Gull gets its block even when the protocol is off; for Crane and Finch the zero level
        // is enough.
        if (m_family != Family::Gull)
            return 0;
    }
    if (m_family == Family::Crane && protocol == CDacChannelSettings::PROTOCOL_CONSTANT) {
        // A constant level needs one request and no block, so the cache is neither used nor
        // changed.
        Request(gen2::REQ_LEVEL, gen2::LevelCode10(settings->m_amplitude), 0);
        return 0;
    }
    bool table = protocol == CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE;
    if (m_family == Family::Crane || m_family == Family::Finch)
        table = table || protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE;
    if (m_family == Family::Crane)
        table = table || protocol == CDacChannelSettings::PROTOCOL_S1S2S3;
    if (table) {
        // Without `load` the table is taken to be in the unit already and is merely run or halted.
        // With it, SendCustomDacParameters decides whether the table has to be written at all.
        if (load)
            return SendCustomDacParameters(settings);
        Request(gen2::REQ_RUN, fire ? 1 : 0, 0);
        return 0;
    }
    return SendStimBlock(*settings, fire);
}

int CTvxGen2Device::SendStimBlock(CDacChannelSettings& settings, bool fire)
{
    const gen2::Block block = gen2::BuildStimBlock(settings, {m_family, m_firmware, fire});
    const auto compared = static_cast<std::size_t>(gen2::ComparedBlockBytes(m_family));
    const bool finch = m_family == Family::Finch;
    // The leading `compared` bytes decide; a difference after them does not count as a change. On
    // a match the block is not written again and the run request alone carries `fire`.
    if (m_stim_cache_valid && std::memcmp(block.data(), m_stim_cache.data(), compared) == 0) {
        if (!Request(gen2::REQ_RUN, fire ? 1 : 0, 0) && finch)
            WriteTraceLine("CTvxFinchDevice::SendDacParameters: Error Refiring DAC\n");
        if (finch)
            GetClock().SleepMs(20);
        return 0;
    }
    gen2::Block out = block;
    if (!m_usb.UsbDataWritePipe(out.size(), out.data())) {
        if (finch)
            WriteTraceLine("CTvxFinchDevice::SendDacParameters: Error Sending Dac Parameters\n");
        return kDacDownload; // the cache keeps the last block that reached the unit
    }
    std::copy(block.begin(), block.end(), m_stim_cache.begin());
    // Blocks and wave tables share `m_stim_cache`. Zeroed words cannot match those of a wave
    // table, whose third word is 1, so a table loaded before this block is written afresh when it
    // is next wanted.
    m_table_words.fill(0);
    m_stim_cache_valid = true;
    if (finch)
        GetClock().SleepMs(100);
    return 0;
}

int CTvxGen2Device::SendCustomDacParameters(CDacChannelSettings* settings)
{
    if (m_family != Family::Crane && m_family != Family::Finch)
        return 0;
    CDacChannelSettings fallback;
    if (!settings)
        settings = &fallback;
    const gen2::WaveTable t = gen2::BuildWaveTable(*settings, m_family, m_firmware);
    if (t.firmware_refused)
        wxLogMessage("%s", _("These protocols are supported by Firmware v3.0 and up."));
    // An output held at zero needs no table. The cache is dropped, so the next table is written
    // even if it equals the one loaded before.
    if (t.zero_level) {
        Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
        m_stim_cache.fill(0);
        m_stim_cache_valid = false;
        return 0;
    }
    const std::array<std::uint16_t, 4> words{t.count_word, t.tick_word, 1, t.after_level};
    // The bytes alone do not decide: the same table with another tick or end level has to be sent
    // again, so its request words are compared as well.
    if (m_stim_cache_valid && t.bytes == m_stim_cache && words == m_table_words) {
        Request(gen2::REQ_RUN, 1, 1);
        return 0;
    }
    // Loading takes three steps in a fixed order: the count and tick are announced, the table
    // bytes follow through the pipe, and a closing request gives the level to hold afterwards.
    Request(gen2::REQ_TABLE, t.count_word, t.tick_word);
    gen2::Table out = t.bytes;
    if (!m_usb.UsbDataWritePipe(out.size(), out.data()))
        return kDacDownload;
    m_stim_cache = t.bytes;
    m_table_words = words;
    m_stim_cache_valid = true;
    Request(gen2::REQ_TABLE_DONE, 1, t.after_level);
    return 0;
}

int CTvxGen2Device::SendHVDacParameters(CDacChannelSettings* settings, bool fire, bool)
{
    if (m_family != Family::Crane)
        return 0;
    CDacChannelSettings fallback;
    if (!settings)
        settings = &fallback;
    if (settings->m_protocol == CDacChannelSettings::PROTOCOL_OFF) {
        // The caller's own settings are changed here: the amplitude goes to zero along with the
        // one ReadData decodes with. Index 1 in the request addresses the second stimulator.
        settings->m_amplitude = 0.0f;
        m_stim_amplitude = 0.0f;
        Request(gen2::REQ_LEVEL, 0, 1);
        m_hv_cache.fill(0);
        m_hv_cache_valid = false;
        return 0;
    }
    const gen2::Block block = gen2::BuildHVBlock(*settings);
    // Set before the cache test, so the decoding follows the current settings even when the block
    // is not sent again. An amplitude of 10 is kept as 10.05.
    m_stim_amplitude = 1.005f * settings->m_amplitude;
    if (m_hv_cache_valid && std::memcmp(block.data(), m_hv_cache.data(), gen2::HV_COMPARED_BYTES) == 0) {
        Request(gen2::REQ_RUN, fire ? 1 : 0, 1);
        return 0;
    }
    gen2::Block out = block;
    if (!m_usb.UsbDataWritePipe(out.size(), out.data()))
        return kDacDownload;
    m_hv_cache = block;
    m_hv_cache_valid = true;
    return 0;
}

int CTvxGen2Device::SendPipitParameters(bool fire)
{
    CDacChannelSettings* settings = m_dacs.empty() ? nullptr : m_dacs[0].GetDacParameters();
    if (!settings || settings->m_protocol == CDacChannelSettings::PROTOCOL_OFF) {
        Request(gen2::REQ_LEVEL, gen2::PIPIT_LEVEL_ZERO, 0);
        return 0;
    }
    const gen2::PipitProgram p = gen2::BuildPipitProgram(*settings);
    if (p.result == gen2::PipitProgram::TooManyEntries) {
        WriteTraceLine("CTvxPipitDevice::SendDacParameters: protocol needs more than 255 table entries\n");
        return kDacDownload;
    }
    if (p.result == gen2::PipitProgram::TickTooLong) {
        WriteTraceLine("CTvxPipitDevice::SendDacParameters: time resolution too coarse for the unit\n");
        return kDacDownload;
    }
    // The entry count fills the high byte and the repeat the low one: three entries repeated twice
    // give 3 * 256 + 2 = 770. The refusal above of more than 255 entries is what keeps the count
    // within its byte.
    const auto index9 = static_cast<std::uint16_t>(p.count * 256 + p.repeat);
    const std::array<std::uint16_t, 4> words{p.delay_word, p.delay_ticks, p.holding_word, index9};
    const bool same = m_stim_cache_valid && p.bytes == m_stim_cache && words == m_table_words;
    if (!same) {
        Request(gen2::REQ_TABLE, p.delay_word, p.delay_ticks);
        gen2::Table out = p.bytes;
        if (!m_usb.UsbDataWritePipe(out.size(), out.data()))
            return kDacDownload;
        m_stim_cache = p.bytes;
        m_table_words = words;
        m_stim_cache_valid = true;
        Request(gen2::REQ_TABLE_DONE, p.holding_word, index9);
    }
    // Loading and running are separate steps, so a call without `fire` leaves the program ready in
    // the unit. The reload word is not part of the comparison, as it goes out with each run.
    if (fire)
        Request(gen2::REQ_RUN, p.reload, 1);
    return 0;
}

int CTvxGen2Device::StartDacs(unsigned mask, bool fire, bool load)
{
    if (m_family == Family::Raven || !m_usb.IsDeviceOpened())
        return 0;
    // Bit 0 of the mask is the first stimulator and bit 1 the second, which is looked at for
    // Crane-like units alone; a mask of 3 sends both.
    if (mask & 1u)
        SendDacParameters(0, fire, load);
    if (IsCraneLike() && (mask & 2u))
        SendDacParameters(1, fire, load);
    return 0;
}

int CTvxGen2Device::StopDacs(unsigned mask)
{
    if (m_family == Family::Raven || !m_usb.IsDeviceOpened())
        return 0;
    switch (m_family) {
    case Family::Egret:
        if (mask & 1u)
            Request(gen2::EGRET_REQ_STIM_STOP, 0x7fff, 0);
        if (mask & 2u)
            Request(gen2::EGRET_REQ_STIM_STOP, 0, 1);
        break;
    default:
        // After a zero level a bare run request must not stand in for the settings, so the cache
        // of the stopped stimulator is dropped and the next StartDacs writes them in full. The
        // second stimulator has its own cache, and stopping one leaves the other's alone.
        if (mask & 1u) {
            Request(gen2::REQ_LEVEL, m_family == Family::Pipit ? gen2::PIPIT_LEVEL_ZERO : gen2::LEVEL_ZERO, 0);
            m_stim_cache.fill(0);
            m_table_words.fill(0);
            m_stim_cache_valid = false;
        }
        if (m_family == Family::Crane && (mask & 2u)) {
            Request(gen2::REQ_LEVEL, 0, 1);
            m_hv_cache.fill(0);
            m_hv_cache_valid = false;
        }
        break;
    }
    return 0;
}

int CTvxGen2Device::SetDOutput(unsigned value)
{
    if (m_family == Family::Raven)
        return 0;
    if (!m_usb.IsDeviceOpened())
        return 8;
    m_dout_value = static_cast<std::uint8_t>(value & 0xFF);
    // Crane-like units take the two halves of the byte exchanged: 0x12 is sent as 0x21.
    // `m_dout_value` keeps the order the caller used, and bits above the lowest eight are dropped.
    const std::uint16_t byte = IsCraneLike() ? gen2::SwapNibbles(m_dout_value) : m_dout_value;
    const std::uint8_t request = m_family == Family::Egret ? gen2::EGRET_REQ_DOUT : gen2::REQ_DOUT;
    return Request(request, byte, 0) ? 0 : kCommandFailed;
}

int CTvxGen2Device::ChangeOutputSetting(const CSequenceMessage& message)
{
    if (m_family == Family::Raven)
        return 0;
    return ApplySequenceMessage(message, 32);
}

// ---------------------------------------------------------------------------------------------
// Input modes and offsets

int CTvxGen2Device::RavenSendBlock(const gen2::RavenBlock& block)
{
    // Only the leading RAVEN_BLOCK_SENT bytes of the block go to the unit, and the caller is held
    // for a second afterwards.
    std::array<std::uint8_t, gen2::RAVEN_BLOCK_SENT> out{};
    std::copy(block.begin(), block.begin() + gen2::RAVEN_BLOCK_SENT, out.begin());
    m_usb.UsbDataWritePipe(out.size(), out.data());
    GetClock().SleepMs(1000);
    return 0;
}

int CTvxGen2Device::SetInputMode()
{
    switch (m_family) {
    case Family::Crane:
        for (std::size_t i = 0; i < 2 && i < m_analog_inputs.size(); ++i) {
            CAnalogInChannel& ch = m_analog_inputs[i];
            int high_pass = 0, low_pass = 10000, gain = 0;
            unsigned options = 0;
            ch.GetCurrentValues(high_pass, low_pass, gain, options);
            // Adding 0x100 to the index addresses the second bio channel; the filter request
            // carries its octave in the same word.
            const std::uint16_t side = i == 0 ? 0 : 0x100;
            const gen2::FilterWord f = gen2::CraneFilterWord(low_pass);
            if (!Request(gen2::REQ_FILTER, f.word, static_cast<std::uint16_t>(f.octave + side)))
                return kCommandFailed;
            const bool bit0 = !(m_used_analog_mask.test(i) && options != 0);
            const gen2::ModeWord m = gen2::CraneModeWord(high_pass, gain, bit0);
            if (!Request(gen2::REQ_MODE, m.word, side))
                return kCommandFailed;
            // Two pairs of value and raw count fix the scaling. At a full scale of 9 mV, firmware
            // 2 and up has 10 mV at 65535 and zero at 32768, while older firmware spans 9 mV at
            // 65535 to -9 mV at 0. A wrong choice would shift and stretch every reading.
            if (m_firmware >= 2)
                ch.SetCurrentSlopeOffset(-1, m.full_scale_mv * 10.0f / 9.0f, 65535.0f, 0.0f, 32768.0f);
            else
                ch.SetCurrentSlopeOffset(-1, m.full_scale_mv, 65535.0f, -m.full_scale_mv, 0.0f);
        }
        return 0;
    case Family::Finch: {
        if (m_analog_inputs.empty())
            return 0;
        CAnalogInChannel& ch = m_analog_inputs[0];
        int high_pass = 0, low_pass = 0, gain = 0;
        unsigned options = 0;
        ch.GetCurrentValues(high_pass, low_pass, gain, options);
        const gen2::FinchWord w = gen2::FinchInputWord(low_pass, high_pass, gain);
        // The filter request of a Finch is given 15 ms on either side.
        GetClock().SleepMs(15);
        if (!Request(gen2::REQ_FILTER, w.filter_index, w.flags)) {
            WriteTraceLine("CTvxFinchDevice::SetInputMode : Failed to Set Filter Values. \n");
            return kCommandFailed;
        }
        GetClock().SleepMs(15);
        ch.SetCurrentSlopeOffset(-1, w.full_scale_mv, 65535.0f, -w.full_scale_mv, 0.0f);
        return 0;
    }
    case Family::Raven:
        return RavenSendBlock(m_raven_block);
    case Family::Egret:
        WriteTraceLine("CTvxEgretDevice::SetInputMode: the unit keeps its own input modes\n");
        return 0;
    default:
        return 0;
    }
}

int CTvxGen2Device::CalculateOffset(int& offset1, int& offset2)
{
    // Measures both bio channels with the output at zero: channel word 3 selects the two inputs,
    // which are then sampled at 1000 scans per second. The channel and timing words of an earlier
    // set-up are overwritten in the unit.
    Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
    Request(gen2::REQ_CHANNELS, 0, 3);
    Request(gen2::REQ_TIMING, 0, gen2::DelayWord(2, 1000));
    Request(gen2::REQ_START, 0, 0);
    std::vector<std::uint8_t> buffer(2048);
    long got = 0;
    const bool read = m_usb.UsbDataReadMultipleLoops(2048, buffer.data(), got);
    // Sampling stops whether or not the measurement arrived.
    Request(gen2::REQ_STOP, 21, 1);
    Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
    // A short or failed read leaves both codes unchanged and returns 100, which the loop in
    // SetAllOffsets takes as "not settled yet", so it tries again.
    if (!read || got < 2048)
        return 100;

    double sum1 = 0.0, sum2 = 0.0;
    for (int s = 0; s < 200; ++s) {
        // The 2048 bytes hold 512 scans of two words. The first 50 scans are passed over, and
        // words 100 to 499 give 200 samples for each channel, the even ones for the first and the
        // odd ones for the second.
        sum1 += gen2::ReadWord16(&buffer[static_cast<std::size_t>(2 * (100 + 2 * s))]);
        sum2 += gen2::ReadWord16(&buffer[static_cast<std::size_t>(2 * (101 + 2 * s))]);
    }
    const double m1 = sum1 / 200.0, m2 = sum2 / 200.0;
    const int d1 = gen2::OffsetStep(m1), d2 = gen2::OffsetStep(m2);
    const int old1 = offset1, old2 = offset2;
    offset1 = gen2::NextOffsetCode(old1, d1);
    offset2 = gen2::NextOffsetCode(old2, d2);
    m_test_report += wxString::Format("\t Mean = %s, %s, new %d, %d\t delta %d, %d\n",
                                      numtext::FormatFixed(gen2::OffsetPercent(m1), 3), numtext::FormatFixed(gen2::OffsetPercent(m2), 3),
                                      offset1, offset2, d1, d2);
    // The total movement of both codes, so 0 means that they have settled. Codes going from 46 and
    // 46 to 48 and 45 return 2 + 1 = 3.
    return std::abs(old1 - offset1) + std::abs(old2 - offset2);
}

int CTvxGen2Device::FindOffset()
{
    if (m_family != Family::Crane || m_firmware == 0)
        return 0;
    std::uint8_t answer[32] = {};
    // A failed read leaves no stale codes: the search then starts from the nulling start value.
    int code1 = 46, code2 = 46;
    if (Request(gen2::REQ_OFFSETS, 0, 0, 8, answer)) {
        code1 = answer[0];
        code2 = answer[1];
    }
    // Puts both channels into a fixed filter and mode for the measurement; 266 and 256 are the
    // second channel's index words, 0x100 above the first's. The user's modes are lost by this, so
    // SetInputMode has to run before a recording.
    Request(gen2::REQ_FILTER, 913, 10);
    Request(gen2::REQ_MODE, 253, 0);
    Request(gen2::REQ_FILTER, 913, 266);
    Request(gen2::REQ_MODE, 253, 256);
    CalculateOffset(code1, code2);
    // One word carries both codes, the first in the low byte: 46 and 47 give 47 * 256 + 46 =
    // 12078.
    Request(gen2::REQ_OFFSET_WRITE, static_cast<std::uint16_t>(code2 * 256 + code1), 0);
    GetClock().SleepMs(25);
    if (m_firmware > 1) {
        Request(gen2::REQ_OFFSET_WRITE, static_cast<std::uint16_t>(code2), 1);
        GetClock().SleepMs(25);
    }
    return 0;
}

int CTvxGen2Device::SetAllOffsets()
{
    if (m_family != Family::Crane || m_firmware <= 1)
        return 0;
    Report("Setting Bio Channel Offsets \n ");
    std::uint8_t answer[32] = {};
    std::array<int, 16> table{};
    if (Request(gen2::REQ_OFFSETS, 0, 0, 32, answer))
        for (std::size_t i = 0; i < 16; ++i)
            table[i] = answer[i];
    Request(gen2::REQ_FILTER, 913, 10);
    GetClock().SleepMs(10);
    Request(gen2::REQ_FILTER, 913, 266);
    GetClock().SleepMs(10);
    for (int e = 0; e < 16; ++e) {
        // The search starts from 46 in all sixteen entries, in the table here and in the unit
        // alike.
        table[static_cast<std::size_t>(e)] = 46;
        Request(gen2::REQ_OFFSET_WRITE, 46, static_cast<std::uint16_t>(e));
        GetClock().SleepMs(25);
    }
    struct Search
    {
        std::uint16_t mode_word;
        const char* label;
        // The entries searched for the first and the second channel, then the entries that receive
        // the same codes; -1 stands for no copy.
        int entry1, entry2, copy1, copy2;
        long wait;
    };
    // The second channel's entry lies 8 above the first's in each row. Entries 7 and 15 appear
    // nowhere in the list and so keep the start value. The slowest high-pass comes last and is
    // given a second after a new code, since such a filter takes longer to settle.
    static constexpr Search searches[] = {
        {188, "3.3Hz Offset: old: %d, %d", 6, 14, 3, 11, 25},
        {156, "DC Offset: old: %d, %d", 2, 10, -1, -1, 25},
        {124, "0.3Hz Offset: old: %d, %d", 5, 13, 1, 9, 25},
        {60, "0.03Hz Offset: old: %d, %d", 4, 12, 0, 8, 1000},
    };
    for (const Search& s : searches) {
        int code1 = table[static_cast<std::size_t>(s.entry1)];
        int code2 = table[static_cast<std::size_t>(s.entry2)];
        int change = 100;
        int budget = 20;
        // Ends when a pass moves neither code, or after 19 passes, as the budget of 20 is counted
        // down before it is tested. Failed measurements use up passes too.
        while (change >= 1 && --budget >= 1) {
            Request(gen2::REQ_MODE, s.mode_word, 0);
            Request(gen2::REQ_MODE, s.mode_word, 256);
            // Starts the report text afresh with the old codes. CalculateOffset appends its result
            // to it, so the posting has to come after that call.
            m_test_report = wxString::Format(s.label, code1, code2);
            change = CalculateOffset(code1, code2);
            PostTestReport();
            // The new codes must be in the unit before the next pass, which measures their effect.
            Request(gen2::REQ_OFFSET_WRITE, static_cast<std::uint16_t>(code1), static_cast<std::uint16_t>(s.entry1));
            GetClock().SleepMs(25);
            Request(gen2::REQ_OFFSET_WRITE, static_cast<std::uint16_t>(code2), static_cast<std::uint16_t>(s.entry2));
            GetClock().SleepMs(s.wait);
        }
        table[static_cast<std::size_t>(s.entry1)] = code1;
        table[static_cast<std::size_t>(s.entry2)] = code2;
        if (s.copy1 >= 0) {
            Request(gen2::REQ_OFFSET_WRITE, static_cast<std::uint16_t>(code1), static_cast<std::uint16_t>(s.copy1));
            GetClock().SleepMs(25);
            Request(gen2::REQ_OFFSET_WRITE, static_cast<std::uint16_t>(code2), static_cast<std::uint16_t>(s.copy2));
            GetClock().SleepMs(25);
        }
    }
    return 0;
}

void CTvxGen2Device::Report(const wxString& text, bool append)
{
    // CalculateOffset adds to the same text without posting it, so replacing the text here also
    // discards what it wrote.
    if (append)
        m_test_report += text;
    else
        m_test_report = text;
    PostTestReport();
}
