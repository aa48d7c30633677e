// The data module's display channels: rebuilt from the acquisition settings, cursors saved with
// the settings entry and restored after a load, and the preferences file.
#include "DataFileFixture.h"

#include <wx/mstream.h>

using datafiletest::DataFileTest;
using datafiletest::U;

namespace {

// Puts the display model back to its program-start state around each test.
class DisplayChannelsTest : public DataFileTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        DataFileTest::SetUp();
    }
    void TearDown() override { CDisplayChannel::ResetClassState(); }

    void UseChannels()
    {
        CAcquisitionSettings& s = data.m_acquisition_settings;
        s.m_analog_ch_used.reset();
        s.m_analog_ch_used.set(0);
        s.m_analog_ch_used.set(2);
        s.m_dac_ch_used.reset();
        s.m_dac_ch_used.set(1);
        s.m_din_ch_used.reset();
        s.m_din_ch_used.set(0);
        s.m_analog_units.resize(4);
        s.m_dac_units.resize(2);
        s.m_din_units.resize(1);
        s.m_comp_settings.resize(2);
        s.m_comp_units.resize(2);
        s.m_comp_settings[1].m_label = wxT("Rate");
    }
};

} // namespace

TEST_F(DisplayChannelsTest, SettingsChangeRebuildsTheChannelsInKindAndIndexOrder)
{
    data.OnAcquisitionSettingsChanged(false);
    EXPECT_TRUE(data.m_display_channels.empty() || data.m_display_channels.front().IsValid());

    UseChannels();
    data.m_display_settings.m_data_precision = 2;
    data.OnAcquisitionSettingsChanged(true);
    std::vector<int> ids;
    for (const CDisplayChannel& ch : data.m_display_channels) {
        EXPECT_TRUE(ch.IsValid());
        ids.push_back(ch.GetMappedIndex());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 66, 96, 128, 129}));
    EXPECT_EQ(data.m_display_channels[1].GetUnitsSettings(), &data.m_acquisition_settings.m_analog_units[2]);
    EXPECT_EQ(data.m_display_channels[5].GetCompSettings(), &data.m_acquisition_settings.m_comp_settings[1]);
    EXPECT_EQ(data.m_display_channels[5].GetFnRawChInfo(), wxT("Rate"));
    EXPECT_EQ(CDisplayChannel::p_mark_vector, &data.m_mark_container);
    EXPECT_EQ(CDisplayChannel::p_display_settings, &data.m_display_settings);
    EXPECT_EQ(CDisplayChannel::p_awin_fn_struct_vector, &data.m_awin_fn_map);
    EXPECT_EQ(CDisplayChannel::m_value_format_str, wxT("%.2f"));
    EXPECT_TRUE(data.m_changed_parts.test(0));

    data.SetCursorPositions(4, 9, false);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 4);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 9);
}

TEST_F(DisplayChannelsTest, CursorsTravelWithTheSettingsEntry)
{
    UseChannels();
    data.OnAcquisitionSettingsChanged(false);
    CDisplayChannel::SetCursorPositions(40, 12);
    data.m_display_span = 5.0;

    const std::string path = File("cursors.tvxset");
    ASSERT_EQ(SaveDataFile(data, document, U(path), true, false), 0);

    CDisplayChannel::SetCursorPositions(3, 6);
    data.Reset();
    document.Reset();
    ASSERT_EQ(LoadDataFile(data, document, U(path), false, nullptr), 0);
    EXPECT_EQ(data.m_saved_cursor1, 12);
    EXPECT_EQ(data.m_saved_cursor2, 40);
    ASSERT_FALSE(data.m_display_channels.empty());
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 12);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 40);
}

TEST_F(DisplayChannelsTest, PreferencesFileHoldsTheDisplaySectionThenThePaths)
{
    data.m_display_settings.m_data_precision = 5;
    data.m_display_settings.SetLastUsedHardware(wxT("Unit 8"));
    data.m_path_array.push_back(wxT("/lab/settings"));
    data.m_file_history.push_back(wxT("/lab/a.tvxdata"));
    ASSERT_TRUE(data.WritePreferencesFile());

    const std::string text = datafiletest::ReadAll(dir.File("user") + "/" + CONFIG_FILE);
    ASSERT_EQ(text.rfind("BEGIN_DISPLAY_SETTINGS\n", 0), 0u);
    const size_t end = text.find("END_DISPLAY_SETTINGS\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.find("BEGIN_PATH_VALUES"), end + std::string("END_DISPLAY_SETTINGS\n").size());

    // Both readers in turn on one stream.
    CDataModule other;
    CDisplaySettings display;
    wxMemoryInputStream in(text.data(), text.size());
    display.ReadFile(in);
    other.LoadPaths(in);
    EXPECT_EQ(display, data.m_display_settings);
    EXPECT_EQ(other.m_path_array, data.m_path_array);
    EXPECT_EQ(other.m_file_history, data.m_file_history);

    // A module started on the same folder reads them back.
    CDataModule again;
    ASSERT_EQ(again.Initialize(U(dir.File("user"))), 0);
    EXPECT_EQ(again.m_display_settings.m_data_precision, 5);
    EXPECT_EQ(again.m_display_settings.GetLastUsedHardware(), wxT("Unit 8"));
    EXPECT_EQ(again.m_path_array, data.m_path_array);
}
