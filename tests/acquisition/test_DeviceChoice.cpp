// Device choice in the data module: discovery entries, the settings rebuild, the online
// calculation records and the online buffer length of a run.
#include "TestDevice.h"
#include "UsbTestFixture.h"

#include "datamodule/CDataModule.h"

#include <gtest/gtest.h>

#include <wx/log.h>

namespace {

// Takes the place of the wxWidgets log target for as long as it lives and puts the previous one
// back at the end. Records are kept in lines and not passed on. Since lines is declared before
// m_previous, it already exists when the constructor makes this object the target.
class ChoiceLog : public wxLog
{
public:
    ChoiceLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ChoiceLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> lines;

protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override { lines.push_back(text); }

private:
    wxLog* m_previous;
};

class DeviceChoiceTest : public UsbTest
{
protected:
    // Makes the data module build a CTestDevice for model 16. Declared before dm, it is in place
    // when dm is constructed and is removed only after dm is destroyed.
    CScopedDeviceFactory stand_in{16, &CTestDevice::Make};
    CDataModule dm;

    // The next shape is static and outlives a test, so it is reset here lest one test's channels
    // show up in the next.
    void SetUp() override { CTestDevice::NextShape() = TestDeviceShape(); }
};

} // namespace

TEST_F(DeviceChoiceTest, FoundDevicesAreListedByKeyAndAMissingSerialAsksForARestart)
{
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A"));
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, ""));
    ChoiceLog log;
    int count = -1;
    const wxArrayString entries = dm.FindDevices(count, false);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].StartsWith(wxT("TVXCRANE:A_"))) << entries[0];
    // Without a serial there is no index suffix either, so the entry is the bare name and colon;
    // the unit is still listed and counted.
    EXPECT_EQ(entries[1], wxT("TVXCRANE:"));
    bool asked = false;
    for (const wxString& line : log.lines)
        asked |= line == wxT("Please Restart TVXCRANE, and click Tools Find Hardware.");
    EXPECT_TRUE(asked);
}

TEST_F(DeviceChoiceTest, AScopeSweepLongerThanTheDisplayHoldsIsRefusedBeforeItsBuffersExist)
{
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A"));
    int count = -1;
    dm.FindDevices(count, false);
    ASSERT_EQ(count, 1);
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    s.m_analog_ch_used.reset();
    s.m_analog_ch_used.set(0);
    s.m_speed = 1000.0;
    struct Case
    {
        int mode;
        float seconds;
        int result;
        unsigned points;
    };
    // Points are speed times seconds plus 10: 1000 × 1000 + 10 = 1000010, just under the limit
    // 0xFFFFF = 1048575. A million seconds would need 10^9, so the length is cut to the limit;
    // modes 2 and 3 also return 18, while mode 4 goes on.
    const Case cases[] = {
        {2, 1000.0f, 0, 1000010u},  // a sweep the display holds
        {2, 1.0e6f, 18, 0xFFFFFu},  // a billion points: refused, buffers cut
        {3, 1.0e6f, 18, 0xFFFFFu},  // averaged sweeps alike
        {4, 1.0e6f, 0, 0xFFFFFu},   // chart parts keep their samples elsewhere: buffers cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.seconds);
        s.m_acq_mode = c.mode;
        s.m_stop_mode_time = c.seconds;
        EXPECT_EQ(dm.DeviceSetup(), c.result);
        EXPECT_EQ(dm.m_online_points, c.points);
    }
}

TEST(DataModuleSettings, EveryChannelOffTurnsOnTheFirstFourAnalogInputs)
{
    CDataModule dm;
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    s.m_analog_units.assign(6, CChannelUnitsSettings());
    s.m_num_analog_ch = 6;
    s.m_analog_ch_used.reset();
    s.m_dac_ch_used.reset();
    s.m_din_ch_used.reset();
    s.m_comp_settings.clear();
    s.m_comp_units.clear();
    dm.OnAcquisitionSettingsChanged(false);
    // Only bits 0 to 3 come on, although six inputs exist, and the displayed channels follow the
    // new selection.
    EXPECT_EQ(s.m_analog_ch_used.to_ulong(), 0xFul);
    EXPECT_EQ(s.m_ch_displayed.count(), 4u);
    EXPECT_EQ(dm.m_display_channels.size(), 4u);
}

TEST(DataModuleSettings, ComputedSourcesResolveByIdRange)
{
    CDataModule dm;
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    s.m_analog_units.assign(2, CChannelUnitsSettings());
    s.m_num_analog_ch = 2;
    s.m_dac_units.assign(16, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    s.m_analog_ch_used.set(0);
    s.m_comp_settings.resize(2);
    s.m_comp_units.resize(2);
    // Stimulator ids start at 65, so 80 is entry 80 - 65 = 15. Id 5 names no input here, as there
    // are only two: a first source then falls back to the first analog input, a second one is left
    // without units.
    s.m_comp_settings[0].m_raw_ch[0] = 80;
    s.m_comp_settings[1].m_raw_ch[0] = 5;
    s.m_comp_settings[1].m_raw_ch[1] = 5;
    dm.OnAcquisitionSettingsChanged(false);
    // The sources are pointers into the settings' own vectors, so those are sized before the call;
    // a later reallocation would leave the pointers dangling.
    EXPECT_EQ(s.m_comp_settings[0].m_units[0], &s.m_dac_units[15]);
    EXPECT_EQ(s.m_comp_settings[1].m_units[0], &s.m_analog_units[0]);
    EXPECT_EQ(s.m_comp_settings[1].m_units[1], nullptr);
    // Computed channels are displayed from bit 128 on.
    EXPECT_TRUE(s.m_ch_displayed.test(128));
    EXPECT_TRUE(s.m_ch_displayed.test(129));
}

TEST(DataModuleSettings, OnlineRecordsAndTheOnlineBufferLength)
{
    CDataModule dm;
    // Indices 0 and 9 have no record of their own and share that of 1, so a caller gets a usable
    // record for them too.
    EXPECT_EQ(dm.GetOnlineData(0), dm.GetOnlineData(1));
    EXPECT_EQ(dm.GetOnlineData(9), dm.GetOnlineData(1));
    EXPECT_NE(dm.GetOnlineData(2), dm.GetOnlineData(1));

    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    dm.m_display_settings.m_max_online_points = 12345;
    s.m_acq_mode = 0;
    dm.DeviceSetup();
    EXPECT_EQ(dm.m_online_points, 12345u);
    s.m_acq_mode = 2;
    s.m_speed = 1000.0;
    s.m_stop_mode_time = 0.5f;
    dm.DeviceSetup();
    // 1000 × 0.5 s = 500 points, plus 10. In mode 0 the length came from the display settings
    // instead.
    EXPECT_EQ(dm.m_online_points, 510u);
    s.m_stop_mode_time = -1.0f;
    dm.DeviceSetup();
    // A negative time gives 0 and not a huge unsigned length.
    EXPECT_EQ(dm.m_online_points, 0u);
}
