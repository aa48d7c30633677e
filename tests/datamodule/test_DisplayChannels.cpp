// The data module's display channels: rebuilt from the acquisition settings, cursors saved with
// the settings entry and restored after a load, and the preferences file.
#include "DataFileFixture.h"
#include "DataModuleFixture.h"
#include "common/FunctionCatalogue.h"
#include "datamodule/SignalBlocks.h"

#include <cmath>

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

// A derivative carried over from stored settings, made when its source was "Raw Ch 2" in Volts,
// now on a source in mV that the user renamed: its label and unit follow the source. A unit the
// user gave the channel stays, and so does the unit of a function whose unit is its own.
TEST_F(DisplayChannelsTest, ComputedChannelsFollowTheirSourcesTitleAndUnit)
{
    CAcquisitionSettings& s = data.m_acquisition_settings;
    s.m_analog_ch_used.reset();
    s.m_analog_ch_used.set(1);
    s.m_dac_ch_used.reset();
    s.m_din_ch_used.reset();
    s.m_analog_units.resize(2);
    s.m_num_analog_ch = 2;
    s.m_analog_units[1].m_default_title = wxT("Raw Ch 2");
    s.m_analog_units[1].SetTitle(wxT("ECG"));
    s.m_analog_units[1].m_unit_name = wxT("mV");
    s.m_comp_settings.resize(4);
    s.m_comp_units.resize(4);
    struct Stored
    {
        int fn, sub;
        const char* label;
        const char* unit;
        const char* default_unit;
    };
    const Stored stored[] = {
        {3, 0, "Derivative(Raw Ch 2)", "Volts/s", "Volts/s"},   // follows both
        {2, 0, "Std. Int.(Raw Ch 2)", "cm", "Volts.s"},          // the user's unit stays
        {1, 0, "P.Rate(Raw Ch 2)", "bpm", "bpm"},                // a unit of its own stays
        {3, 0, "Derivative(ECG)", "mV/s", "mV/s"},               // already in line
    };
    for (size_t k = 0; k < 4; ++k) {
        CCompChannelSettings& r = s.m_comp_settings[k];
        r.m_fn_type = stored[k].fn;
        r.m_sub_fn_type = stored[k].sub;
        for (int& ch : r.m_raw_ch)
            ch = 1;
        r.m_label = U(stored[k].label);
        s.m_comp_units[k].m_unit_name = U(stored[k].unit);
        s.m_comp_units[k].m_default_unit_name = U(stored[k].default_unit);
    }
    data.OnAcquisitionSettingsChanged(false);
    ASSERT_EQ(data.m_display_channels.size(), 5u);
    const char* labels[] = {"Derivative(ECG)", "Std. Int.(ECG)", "P.Rate(ECG)", "Derivative(ECG)"};
    const char* units[] = {"mV/s", "cm", "bpm", "mV/s"};
    for (size_t k = 0; k < 4; ++k) {
        const CDisplayChannel& channel = data.m_display_channels[1 + k];
        EXPECT_EQ(channel.GetFnRawChInfo(), U(labels[k])) << k;
        EXPECT_EQ(channel.GetUnitName(), U(units[k])) << k;
        EXPECT_EQ(s.m_comp_settings[k].m_label, U(labels[k])) << k;
    }
    // Renamed again: the channels follow once more.
    s.m_analog_units[1].SetTitle(wxT("Lead II"));
    s.m_analog_units[1].m_unit_name = wxT("uV");
    data.OnAcquisitionSettingsChanged(false);
    EXPECT_EQ(data.m_display_channels[1].GetFnRawChInfo(), wxT("Derivative(Lead II)"));
    EXPECT_EQ(data.m_display_channels[1].GetUnitName(), wxT("uV/s"));
}

// A computed channel whose values are no numbers (1/A where A is 0) is told once per computation,
// with the time of the first, and holds gaps there: AutoScale over the block's display reads the
// range of the values that are numbers.
TEST(ComputedNotNumbers, AreNamedOncePerComputationAndLeftAsGaps)
{
    datamoduletest::LogCapture log;
    CDataModule data;
    // A is 2 except at 1.25 s and 3 s (100 samples per second): 1/A is 0.5 except there.
    CBlock& block = signaltest::AddSignalBlock(
        data, 0, 400, {[](int i) { return i == 125 || i == 300 ? 0.0f : 2.0f; }}, 100.0);
    CAcquisitionSettings s = *data.GetAcquisitionSettings();
    s.m_comp_settings.resize(1);
    s.m_comp_units.resize(1);
    s.m_comp_units[0].SetTitle(wxT("Conductance"));
    CCompChannelSettings& math = s.m_comp_settings[0];
    math.m_fn_type = COMP_FN_CHANNEL_MATH;
    math.m_sub_fn_type = 0;
    for (int& ch : math.m_raw_ch)
        ch = -1;
    math.m_raw_ch[0] = 0;
    math.m_fn_str = wxT("1/A");
    log.m_messages.clear();
    block.UpdateChannelData(s);
    EXPECT_EQ(log.m_messages.size(), 1u) << log.All();
    EXPECT_NE(log.All().find("channel \"Conductance\": 2 values are no numbers (division by zero or overflow); the "
                             "first at 1.250 sec."),
              std::string::npos)
        << log.All();
    // Nothing changed: nothing computed, nothing told again.
    block.UpdateChannelData(s);
    EXPECT_EQ(log.m_messages.size(), 1u) << log.All();

    ASSERT_EQ(block.GetCompChannels().size(), 1u);
    const std::deque<float>& out = block.GetCompChannels()[0].GetSamples();
    ASSERT_EQ(out.size(), 400u);
    EXPECT_TRUE(std::isnan(out[125]) && std::isnan(out[300]));
    EXPECT_EQ(out[124], 0.5f);
    EXPECT_EQ(out[399], 0.5f);
}
