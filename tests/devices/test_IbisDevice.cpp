// The telemetry receiver driver: settings file, confirmation and jack channels.
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "common/TraceLog.h"
#include "devices/CtvxIbisDevice.h"
#include "devices/TelemetrySettings.h"
#include "model/CAcquisitionSettings.h"
#include "model/COutputSequence.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Confirms by recording what it was shown and applying the test's choice.
class ScriptedConfirmation : public CTelemetrySettingsConfirmation
{
public:
    // The settings are recorded before anything is changed, so shown holds what the driver read or
    // took as defaults. The headless confirmation has to run before the jacks and sensitivity are
    // applied, or it could overwrite the test's choice.
    void Confirm(CQVIbisSetting& settings) override
    {
        shown.push_back(settings);
        if (kinds)
            settings.m_channel_kinds = *kinds;
        else
            CHeadlessTelemetryConfirmation().Confirm(settings);
        if (jacks)
            settings.m_jacks_enabled = *jacks;
        if (sensitivity)
            settings.m_activity_sensitivity = *sensitivity;
    }
    std::vector<CQVIbisSetting> shown;
    std::optional<std::vector<int>> kinds;
    std::optional<unsigned> jacks;
    std::optional<int> sensitivity;
};

// One expected channel. The driver hands jack and position back through the high-pass and low-pass
// values of the channel, so they are compared with those.
struct Expected
{
    const char* name;
    const char* units;
    float slope;
    int jack, position;
    unsigned options;
};

// Gives an empty string when the file cannot be opened.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Gives each test a temporary folder, an empty simulated bus and a scripted confirmation. The
// trace log path and the confirmation are global to the process, so SetUp remembers the old values
// and TearDown puts them back. A driver asks for confirmation and builds its channels while it is
// constructed, so a test has to set its choices in confirmation first.
class IbisDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_log = GetTraceLogPath();
        // The driver keeps its settings file in the folder of the trace log, so this path also
        // moves that file into the temporary folder.
        SetTraceLogPath(wxString::FromUTF8(folder.File("trace.log")));
        previous = SetTelemetrySettingsConfirmation(&confirmation);
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, because the registered pointer refers to
        // its confirmation member.
        SetTelemetrySettingsConfirmation(previous);
        SetTraceLogPath(previous_log);
    }

    std::string SettingsFile() const { return folder.File("cur_ibis_setting.qviset"); }

    // An empty bus: nothing the receiver does may reach a USB stack.
    CVirtualClock clock{true};
    SimUsbBus bus{clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    testsupport::TempDir folder;
    ScriptedConfirmation confirmation;
    CTelemetrySettingsConfirmation* previous = nullptr;
    wxString previous_log;
};

TEST_F(IbisDeviceTest, JackChannelsFollowTheTransmitterKinds)
{
    struct Case
    {
        const char* name;
        std::vector<int> kinds;
        unsigned jacks;
        std::vector<Expected> channels;
    };
    // Each enabled jack gets one channel per known transmitter kind and then Activity, which stays
    // at position 3 however few come before it. Kinds 4, 2, 1 on jacks 0b101 give 2 × (3 + 1) = 8
    // channels. Kind 5 and unknown codes such as -1 and 9 add none.
    const std::vector<Case> cases = {
        {"pressure, ECG, temperature on jacks 1 and 3", {4, 2, 1}, 0b101,
         {{"J1:Pressure", "mmHg", 0.1f, 0, 0, 0}, {"J1:ECG", "uV", 1.0f, 0, 1, 0},
          {"J1:Temp", "degC", 0.1f, 0, 2, 1}, {"J1:Activity", "#", 1.0f, 0, 3, 0},
          {"J3:Pressure", "mmHg", 0.1f, 2, 0, 0}, {"J3:ECG", "uV", 1.0f, 2, 1, 0},
          {"J3:Temp", "degC", 0.1f, 2, 2, 1}, {"J3:Activity", "#", 1.0f, 2, 3, 0}}},
        {"no transmitter", {5, 5, 5}, 0b11,
         {{"J1:Activity", "#", 1.0f, 0, 3, 0}, {"J2:Activity", "#", 1.0f, 1, 3, 0}}},
        {"jack 12 alone", {0, 5, 5}, 0x800,
         {{"J12:Temp", "degC", 0.1f, 11, 0, 1}, {"J12:Activity", "#", 1.0f, 11, 3, 0}}},
        {"EEG and unknown codes", {3, -1, 9}, 0x1,
         {{"J1:EEG", "uV", 1.0f, 0, 0, 0}, {"J1:Activity", "#", 1.0f, 0, 3, 0}}},
        {"bits above the twelfth", {5, 5, 5}, 0xFFFFF000u | 0x2, {{"J2:Activity", "#", 1.0f, 1, 3, 0}}},
        {"no jack", {4, 2, 1}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both choices are set anew for every case, so the settings file written by the case
        // before has no influence.
        confirmation.kinds = c.kinds;
        confirmation.jacks = c.jacks;
        CtvxIbisDevice device(-1, 22);
        ASSERT_EQ(device.GetNumAnalogInputs(), c.channels.size());
        EXPECT_EQ(device.GetNumDacs(), 0u);
        EXPECT_EQ(device.GetNumDigitalInputs(), 0u);
        // Twelve jacks exist, so the higher bits are dropped: 0xFFFFF002 leaves 0x002, which is
        // jack 2.
        EXPECT_EQ(device.GetJackSet().to_ulong(), c.jacks & 0xFFF);
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            const Expected& e = c.channels[i];
            CAnalogInChannel* ch = device.GetAnalogInputChannelPointer(static_cast<unsigned>(i));
            ASSERT_NE(ch, nullptr);
            ASSERT_EQ(ch->GetModes().size(), 1u);
            const CChannelMode& mode = ch->GetModes()[0];
            EXPECT_EQ(mode.m_name, e.name);
            EXPECT_EQ(mode.m_units, e.units);
            EXPECT_EQ(mode.m_range_max, 200.0f);
            EXPECT_EQ(mode.m_range_min, -200.0f);
            EXPECT_FLOAT_EQ(ch->GetSlope(), e.slope) << e.name;
            EXPECT_FLOAT_EQ(ch->GetOffset(), 0.0f);
            // Start values that no case expects, so an output the call leaves unset shows up as a
            // failure.
            int high_pass = -9, low_pass = -9, gain = -9;
            unsigned options = 99;
            ASSERT_EQ(ch->GetCurrentValues(high_pass, low_pass, gain, options), 0);
            EXPECT_EQ(high_pass, e.jack) << e.name;
            EXPECT_EQ(low_pass, e.position) << e.name;
            EXPECT_EQ(gain, 1);
            EXPECT_EQ(options, e.options) << e.name;
            EXPECT_EQ(ch->GetChModeType(), 0);
        }
    }
}

TEST_F(IbisDeviceTest, SettingsFileIsReadConfirmedAndWrittenBackOnEveryBuild)
{
    // No file: the defaults go through the confirmation and come back as the file.
    CtvxIbisDevice first(-1, 22);
    ASSERT_EQ(confirmation.shown.size(), 1u);
    EXPECT_EQ(confirmation.shown[0].m_transmitter_kind, 0);
    EXPECT_EQ(confirmation.shown[0].m_jacks_enabled, 1u);
    EXPECT_EQ(first.GetNumAnalogInputs(), 2u); // J1:Temp of TA-F20 and J1:Activity
    ASSERT_TRUE(wxFileName::FileExists(wxString::FromUTF8(SettingsFile())));
    EXPECT_EQ(ReadAll(SettingsFile()),
              "BEGIN_QV_IBIS_SETTING\nTRANSMITTER_KIND: 0: \nJACKS_ENABLED: 1: \n"
              "ACTIVITY_SENSITIVITY: 1\nEND_QV_IBIS_SETTING\n");

    // A file of the user: read, shown, changed by the user and written back.
    {
        // The inner block closes the stream, so the text is on disk before the next driver reads
        // it.
        std::ofstream out(SettingsFile(), std::ios::trunc);
        out << "BEGIN_QV_IBIS_SETTING\nTRANSMITTER_KIND: 12: \nJACKS_ENABLED: 5: \n"
               "CAL_DATA:750:850:950:1:0:0:35:37:39:\nACTIVITY_SENSITIVITY: 2\nEND_QV_IBIS_SETTING\n";
    }
    // kinds and jacks stay unset, so they come from the file by way of the headless confirmation
    // and only the sensitivity is changed.
    confirmation.sensitivity = 4;
    CtvxIbisDevice second(-1, 7);
    ASSERT_EQ(confirmation.shown.size(), 2u);
    // Recorded before the change, so these are the values as read from the file.
    EXPECT_EQ(confirmation.shown[1].m_transmitter_kind, 12);
    EXPECT_EQ(confirmation.shown[1].m_jacks_enabled, 5u);
    ASSERT_EQ(confirmation.shown[1].m_cal_data.size(), 1u);
    // Jack value 5 is 0b101, jacks 1 and 3. Eight channels mean four on each: three from
    // transmitter kind 12 and Activity.
    EXPECT_EQ(second.GetNumAnalogInputs(), 8u);
    EXPECT_EQ(second.GetIbisSetting().m_activity_sensitivity, 4);
    const std::string text = ReadAll(SettingsFile());
    EXPECT_NE(text.find("TRANSMITTER_KIND: 12: \n"), std::string::npos);
    // Calibration values are written back with 16 decimals, so 750 in the user's file comes back
    // in a longer form.
    EXPECT_NE(text.find("CAL_DATA:750.0000000000000000:850.0000000000000000:"), std::string::npos);
    EXPECT_NE(text.find("ACTIVITY_SENSITIVITY: 4\n"), std::string::npos);
}

TEST_F(IbisDeviceTest, UnwritableFolderKeepsTheSettingsInMemory)
{
    // The folders in this path do not exist, so the settings file cannot be created. The driver
    // must still be built with the confirmed choice: one pressure input and Activity on two jacks
    // make 4 channels.
    SetTraceLogPath(wxString::FromUTF8(folder.File("missing/deeper/trace.log")));
    confirmation.kinds = std::vector<int>{4, 5, 5};
    confirmation.jacks = 0b11;
    CtvxIbisDevice device(-1, 22);
    EXPECT_EQ(device.GetNumAnalogInputs(), 4u);
    EXPECT_EQ(device.GetIbisSetting().m_jacks_enabled, 0b11u);

    // Without a user data folder nothing is read or written.
    SetTraceLogPath(wxString());
    EXPECT_EQ(CtvxIbisDevice::GetSettingsPath(), "");
    CtvxIbisDevice memory_only(-1, 22);
    EXPECT_EQ(memory_only.GetNumAnalogInputs(), 4u);
    // The confirmation was shown the default of one jack, not the 0b11 chosen for the device
    // before, so nothing is carried from one driver to the next without a file.
    EXPECT_EQ(confirmation.shown.back().m_jacks_enabled, 1u);
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(SettingsFile())));
}

TEST_F(IbisDeviceTest, ReceiverDescribesItselfAndRecordsNothing)
{
    EXPECT_EQ(FindDeviceModel(22)->factory, &NewDevice<CtvxIbisDevice>);
    // The model code passed in has no effect: the driver reports 22 even for 7 and -5.
    for (int code : {22, 7, -5}) {
        SCOPED_TRACE(code);
        CtvxIbisDevice dummy(-1, code);
        EXPECT_EQ(dummy.GetDeviceModelNumber(), 22);
        EXPECT_EQ(dummy.GetDeviceName(), "QV-Ibis");
        EXPECT_EQ(dummy.GetSyncFamily(), 0);
        EXPECT_EQ(dummy.GetDeviceSerialNumber(), "");
        EXPECT_EQ(dummy.GetDeviceFirmware(), 0u);
    }
    CtvxIbisDevice found(0); // no unit is asked: the receiver describes itself
    EXPECT_EQ(found.GetDeviceModelNumber(), 22);
    // Nothing is set in confirmation, so the defaults apply: temperature and Activity on jack 1.
    EXPECT_EQ(found.GetNumAnalogInputs(), 2u);

    CAcquisitionSettings s;
    ASSERT_EQ(found.GetDeviceAcquisitionSettings(s), 0);
    EXPECT_FLOAT_EQ(s.m_max_speed, 1000.0f);
    EXPECT_EQ(s.m_num_dout_ch, 0);
    EXPECT_EQ(s.m_num_din_ch, 0);
    s.m_analog_ch_used = 0x1;
    // 100 is below the device's minimum of 1000, so it has to sample 1000 / 100 = 10 times as
    // fast.
    s.m_speed = 100.0;
    ASSERT_EQ(found.DeviceSetup(s, 1000, 1), 0);
    EXPECT_EQ(found.GetOversampling(), 10); // minimum speed 1000

    // Every argument starts with a recognisable value, because ReadData must report success and
    // leave the buffer, row count, event row and text as they were.
    std::vector<float> values(4, 7.0f);
    int rows = 5;
    long event_row = -1;
    std::atomic<int> keep_waiting{1};
    wxString text = wxT("x");
    EXPECT_EQ(found.ReadData(values.data(), 4, rows, event_row, keep_waiting, text), 0);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(event_row, -1);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(values[0], 7.0f);
    // Starting and checking return codes other than 0, while the remaining calls down to StopDacs
    // do nothing visible and return 0.
    EXPECT_EQ(found.StartAcquisition(true), 17);
    EXPECT_EQ(found.CheckDevice(), 7);
    EXPECT_EQ(found.PreStartSetup(nullptr), 0);
    EXPECT_EQ(found.Stop(), 0);
    EXPECT_EQ(found.StopADConly(), 0);
    EXPECT_EQ(found.Pause(), 0);
    EXPECT_EQ(found.Restart(0), 0);
    EXPECT_EQ(found.SyncStatus(true, true, false), 0);
    EXPECT_EQ(found.ChangeOutputSetting(CSequenceMessage()), 0);
    EXPECT_EQ(found.SetDOutput(1), 0);
    EXPECT_EQ(found.StartDacs(1, true, true), 0);
    EXPECT_EQ(found.StopDacs(1), 0);
    // Drivers built with index -1 do not search the bus, so the single enumeration comes from
    // found, and none of the calls above added another.
    EXPECT_EQ(bus.GetEnumerationCount(), 1); // the base check looked, and found no receiver

    // A copy carries the base part only.
    CtvxIbisDevice copy(found);
    EXPECT_EQ(copy.GetDeviceModelNumber(), 22);
    // The source has two channels, but the copy has none and its jack set is empty, while its
    // settings enable one jack as the defaults do. A copy therefore cannot stand in for the
    // original when channels are needed.
    EXPECT_EQ(copy.GetNumAnalogInputs(), 0u);
    EXPECT_EQ(copy.GetIbisSetting().m_jacks_enabled, 1u);
    EXPECT_EQ(copy.GetJackSet().to_ulong(), 0u);
}
