/*
 * Presents telemetry jacks as analog inputs, using a settings file in place of a query to
 * hardware. Initialization reads that file, has the settings confirmed, saves them and builds the
 * channel list from the enabled jacks and the transmitter's channel kinds. Acquisition is not
 * offered: StartAcquisition answers 17, and the other device operations do nothing and return 0.
 */
#include "devices/CtvxIbisDevice.h"

#include "common/SafeSave.h"
#include "common/TraceLog.h"
#include "devices/TelemetrySettings.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/wfstream.h>

#include <iterator>

namespace {

// One row describes how a channel kind is named, scaled and marked.
struct KindChannel
{
    const char* pattern; // %d: the jack number
    const char* units;
    float raw_per_unit;  // raw count of the first calibration point (value 1.0)
    bool temperature;
};

// The channel of a transmitter channel kind; null for "no channel".
const KindChannel* ChannelOfKind(int kind)
{
    // The kind number is the index, so the order must not change: kind 2 is ECG and kind 4
    // Pressure. Kinds 0 and 1 share the same description.
    static const KindChannel kKinds[] = {
        {"J%d:Temp", "degC", 10.0f, true},      {"J%d:Temp", "degC", 10.0f, true},
        {"J%d:ECG", "uV", 1.0f, false},         {"J%d:EEG", "uV", 1.0f, false},
        {"J%d:Pressure", "mmHg", 10.0f, false},
    };
    if (kind < 0 || kind >= static_cast<int>(std::size(kKinds)))
        return nullptr;
    return &kKinds[kind];
}

// Kept outside the table because it belongs to no kind number; each enabled jack gets one after
// its other channels.
const KindChannel kActivity{"J%d:Activity", "#", 1.0f, false};

void AddJackChannel(std::vector<CAnalogInChannel>& inputs, const KindChannel& kind, int jack,
                    int position)
{
    Channel_Mode mode;
    mode.m_range_max = 200.0f;
    mode.m_range_min = -200.0f;
    // The second point is the origin, so the scale is a plain factor: with 10 counts per unit, a
    // raw 370 reads 37.0 degC.
    mode.m_cal_value1 = 1.0f;
    mode.m_cal_raw1 = kind.raw_per_unit;
    mode.m_cal_value2 = 0.0f;
    mode.m_cal_raw2 = 0.0f;
    mode.m_gain = 1;
    mode.m_usb_value = 0;
    // The reference holds until the vector grows again, so the channel is completed before the
    // next one is added.
    CAnalogInChannel& channel = inputs.emplace_back();
    channel.SetNumChModes(1, 0);
    // The two device values of a mode (jack index, position in the transmitter's kind list) go
    // where the mode keeps its two filter values.
    channel.PushChannelModeSetting(mode, wxString::FromUTF8(kind.units),
                                   wxString::Format(kind.pattern, jack + 1), jack, position,
                                   kind.temperature ? 1u : 0u, 0);
}

} // namespace

CtvxIbisDevice::CtvxIbisDevice() = default;

CtvxIbisDevice::CtvxIbisDevice(int usb_index) : CDevice(usb_index)
{
    InitializeDevice();
}

CtvxIbisDevice::CtvxIbisDevice(int usb_index, int /*model_code*/) : CDevice(usb_index)
{
    // Both branches describe the same model, so the given code has no effect. A negative index
    // also reads, confirms and saves the settings.
    if (usb_index < 0) {
        m_model_code = MODEL_CODE;
        CommonInitialization(MODEL_CODE);
    } else {
        InitializeDevice();
    }
}

CtvxIbisDevice::CtvxIbisDevice(const CtvxIbisDevice& other) : CDevice(other) {}

CtvxIbisDevice& CtvxIbisDevice::operator=(const CtvxIbisDevice& other)
{
    CDevice::operator=(other);
    return *this;
}

CtvxIbisDevice::~CtvxIbisDevice() = default;

// The settings file lies in the folder of the trace log. Without a log path the result is empty,
// and the settings are then neither read nor saved.
wxString CtvxIbisDevice::GetSettingsPath()
{
    const wxString log = GetTraceLogPath();
    if (log.empty())
        return wxString();
    wxFileName path(log);
    path.SetFullName(wxString::FromUTF8(SETTINGS_FILE_NAME));
    return path.GetFullPath();
}

// Opens no device, so it succeeds whether or not a unit is connected.
int CtvxIbisDevice::InitializeDevice()
{
    m_model_code = MODEL_CODE;
    CommonInitialization(MODEL_CODE);
    SetInputMode();
    return 0;
}

int CtvxIbisDevice::CommonInitialization(int)
{
    const wxString path = GetSettingsPath();
    // If the file is missing or cannot be opened, the settings already in memory are used.
    if (!path.empty() && wxFileName::FileExists(path)) {
        wxFileInputStream in(path);
        if (in.IsOk())
            m_ibis_setting.ReadFile(in);
    }
    m_sync_family = 0;

    // Placed between reading and saving, so the settings as they stand after confirmation are what
    // is written and what the channels below are built from.
    GetTelemetrySettingsConfirmation().Confirm(m_ibis_setting);

    // A file that cannot be written is not reported: the settings stay in memory.
    if (!path.empty())
        SafeSaveFile(path, [this](wxOutputStream& out) { return m_ibis_setting.WriteFile(out) == 1; });

    m_digital_inputs.clear();
    m_num_digital_input_lines = 0;
    m_num_digital_output_lines = 0;
    m_bytes_per_sample = 2;
    m_dacs.clear();
    // Equal limits leave one speed, 1000.
    m_max_speed = 1000.0f;
    m_min_speed = 1000.0f;
    m_max_speed_shared = false;
    SetDeviceName(wxT("QV-Ibis"));

    // One bit per jack, with bits above the twelfth dropped: 0x005 enables jacks 0 and 2, shown as
    // J1 and J3.
    m_jack_set = std::bitset<12>(m_ibis_setting.m_jacks_enabled & 0xFFFu);
    m_analog_inputs.clear();
    const std::vector<int>& kinds = m_ibis_setting.m_channel_kinds;
    for (int jack = 0; jack < 12; ++jack) {
        if (!m_jack_set.test(static_cast<std::size_t>(jack)))
            continue;
        // A kind without a channel is skipped but still uses up its position. Kinds 0, 9, 3 give
        // Temp at position 0, EEG at 2 and Activity at 3, so one jack adds three channels.
        for (std::size_t j = 0; j < kinds.size(); ++j)
            if (const KindChannel* kind = ChannelOfKind(kinds[j]))
                AddJackChannel(m_analog_inputs, *kind, jack, static_cast<int>(j));
        AddJackChannel(m_analog_inputs, kActivity, jack, static_cast<int>(kinds.size()));
    }
    return 0;
}

int CtvxIbisDevice::SetInputMode() { return 0; }
int CtvxIbisDevice::PreStartSetup(CProgress*) { return 0; }
int CtvxIbisDevice::StartAcquisition(bool) { return 17; }
// The output arguments stay untouched, so the caller's row count is whatever it was before.
int CtvxIbisDevice::ReadData(float*, int, int&, long&, std::atomic<int>&, wxString&) { return 0; }
int CtvxIbisDevice::Stop() { return 0; }
int CtvxIbisDevice::StopADConly()
{
    Stop();
    return 0;
}
int CtvxIbisDevice::Restart(unsigned) { return 0; }
int CtvxIbisDevice::Pause() { return 0; }
int CtvxIbisDevice::SyncStatus(bool, bool, bool) { return 0; }
int CtvxIbisDevice::ChangeOutputSetting(CSequenceMessage const&) { return 0; }
int CtvxIbisDevice::SetDOutput(unsigned) { return 0; }
int CtvxIbisDevice::StartDacs(unsigned, bool, bool) { return 0; }
int CtvxIbisDevice::StopDacs(unsigned) { return 0; }
