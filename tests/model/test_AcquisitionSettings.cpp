/*
 * Checks the acquisition settings record: what a reset restores, how copying and assignment
 * differ, and how channel numbers lead to unit records. The unit records and the used sets depend
 * on each other in both directions: new records take their mode from the used bits, and
 * UpdateUsedSets later recomputes the bits from the modes. Most tests therefore first bring a
 * record into the state a device would leave, through FillAsDevice, and then change modes or bits
 * and look at the other side. The last test runs a table of menu ids through the defaults for new
 * computed channels.
 */
#include "common/Constants.h"
#include "model/CAcquisitionSettings.h"
#include "model/CHardwareChannel.h"

#include <gtest/gtest.h>

namespace {

// What the acquisition module does for one device with `analog` inputs and `dac` outputs.
void FillAsDevice(CAcquisitionSettings& s, int analog, int dac, int din, bool shrink)
{
    s.m_analog_device_marks.reset();
    s.m_dac_device_marks.reset();
    s.m_din_device_marks.reset();
    s.m_num_analog_ch = analog;
    s.m_num_dac_ch = dac;
    s.m_num_din_ch = din;
    s.m_analog_device_marks.set(static_cast<size_t>(analog));
    s.m_dac_device_marks.set(static_cast<size_t>(dac));
    // This has to come last, since it sizes the unit vectors from the counts set above. With
    // `shrink` false, surplus analog and stimulator records stay.
    s.ResizeVectorsIfNecessary(shrink);
}

} // namespace

TEST(AcquisitionSettings, ResetValues)
{
    CAcquisitionSettings s;
    s.m_num_analog_ch = 3;
    // The pointer only has to be non-null and is not meant to be followed. It shows that Reset
    // leaves this member alone, as it does the channel count.
    s.m_online_calc_data = reinterpret_cast<std::vector<CTvxOnlineCalcData*>*>(&s);
    s.Reset();
    // 31 has the five lowest bits set, so inputs 0 to 4 are used; the 15 below displays channels 0
    // to 3.
    EXPECT_EQ(s.m_analog_ch_used.to_ulong(), 31u);
    EXPECT_EQ(s.m_ch_displayed, std::bitset<256>(15));
    EXPECT_TRUE(s.m_analog_units.empty());
    EXPECT_TRUE(s.m_dac_units.empty());
    ASSERT_EQ(s.m_din_units.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(s.m_din_units[j].GetTitle(), wxT("Dig. Input"));
        EXPECT_EQ(s.m_din_units[j].m_mode_index, -1);
        EXPECT_TRUE(s.m_din_units[j].m_ch_colour == GraphColor[j]);
    }
    EXPECT_EQ(s.m_num_analog_ch, 3);
    EXPECT_NE(s.m_online_calc_data, nullptr);
    EXPECT_FALSE(s.m_start_datetime.IsValid());
    // The long literal is 2.342 stored as a float and widened to double, so plain 2.342 would not
    // compare equal.
    EXPECT_DOUBLE_EQ(s.m_version, 2.3420000076293945);
}

TEST(AcquisitionSettings, CopyKeepsVersionRulesAndResetDetachesHardware)
{
    CAcquisitionSettings a;
    a.m_version = 1.5;
    a.m_speed = 400.0;
    CAcquisitionSettings copy(a);
    // Copy construction takes over the version, while assignment copies the other values and
    // leaves the target its own version.
    EXPECT_EQ(copy.m_version, 1.5);
    CAcquisitionSettings target;
    target = a;
    EXPECT_EQ(target.m_speed, 400.0);
    EXPECT_DOUBLE_EQ(target.m_version, 2.3420000076293945);
    target = target;
    EXPECT_EQ(target.m_speed, 400.0);

    CAnalogInChannel ch;
    ch.SetCurrentChannelMode(0);
    FillAsDevice(a, 2, 0, 0, true);
    // The record points to a channel it doesn't own. Reset has to put the channel back to slope 1
    // while it can still reach it, because the analog records are gone afterwards.
    a.m_analog_units[0].SetHardwareChannel(&ch);
    a.Reset();
    EXPECT_FLOAT_EQ(ch.GetSlope(), 1.0f); // reset by the record
}

TEST(AcquisitionSettings, UnitsLookupInputModesAndTitles)
{
    CAcquisitionSettings s;
    FillAsDevice(s, 64, 2, 1, false);
    ASSERT_EQ(s.m_analog_units.size(), 64u);
    // Records up to 31 take the colour of their index from GraphColor; from 32 on the test expects
    // plain blue.
    EXPECT_TRUE(s.m_analog_units[31].m_ch_colour == GraphColor[31]);
    EXPECT_EQ(s.m_analog_units[32].m_ch_colour, wxColour(0, 0, 255));
    EXPECT_EQ(s.m_dac_units[1].GetTitle(), wxT("Stim"));
    EXPECT_EQ(s.m_dac_settings.size(), 2u);

    // Analog inputs are numbered from 0, stimulator outputs from 65, digital inputs from 96 and
    // computed channels from 128. So 65 is output 0, while 64 belongs to no group and 67 would be
    // a third output, which this device lacks.
    EXPECT_EQ(s.GetChannelUnitsSettings(65), &s.m_dac_units[0]);
    EXPECT_EQ(s.GetChannelUnitsSettings(63), &s.m_analog_units[63]);
    EXPECT_EQ(s.GetChannelUnitsSettings(64), nullptr);
    EXPECT_EQ(s.GetChannelUnitsSettings(67), nullptr);
    EXPECT_EQ(s.GetChannelUnitsSettings(96), &s.m_din_units[0]);
    EXPECT_EQ(s.GetChannelUnitsSettings(128), nullptr);
    EXPECT_EQ(s.GetChannelUnitsSettings(-1), nullptr);

    // The second argument is a row of the mode list, and the stored index is one less: row 1,
    // "Record", gives 0 and row 0, "Off", gives -1. A row past the end changes nothing.
    s.SetInputMode(0, 1);
    EXPECT_EQ(s.m_analog_units[0].m_mode_index, 0);
    s.SetInputMode(0, 2); // only "Off" and "Record"
    EXPECT_EQ(s.m_analog_units[0].m_mode_index, 0);
    s.SetInputMode(0, 0);
    EXPECT_EQ(s.m_analog_units[0].m_mode_index, -1);
    EXPECT_FALSE(s.m_analog_ch_used.test(0)); // "Off" no longer records
    s.SetInputMode(65, 1);
    EXPECT_TRUE(s.m_dac_ch_used.test(0));
    s.SetInputMode(65, 0);
    EXPECT_FALSE(s.m_dac_ch_used.test(0));
    // Channel 200 has no record, so the call has nothing to change and only has to return.
    s.SetInputMode(200, 1);

    s.m_analog_units[1].m_mode_index = 0;
    s.m_analog_units[2].m_mode_index = -1;
    s.m_ch_displayed.reset();
    // Input 2 is off but displayed, which is enough to get its title "BP" into the map.
    s.m_ch_displayed.set(2);
    s.m_analog_units[2].SetTitle(wxT("BP"));
    s.m_dac_units[1].m_mode_index = 0;
    s.m_comp_units.resize(1);
    // The modes set by hand above decide the titles, not the used sets they left behind.
    const std::bitset<64> analog_before = s.m_analog_ch_used;
    const std::bitset<32> dac_before = s.m_dac_ch_used;
    std::map<int, wxString> titles;
    s.GetChTitlesMap(titles);
    // Inputs 3 and 4 record as fresh settings have them; input 0 was turned off above.
    EXPECT_EQ(titles, (std::map<int, wxString>{{1, wxT("Raw Ch")}, {2, wxT("BP")}, {3, wxT("Raw Ch")}, {4, wxT("Raw Ch")},
                                               {66, wxT("Stim")}, {128, wxT("Raw Ch")}}));
    // Asking for the titles changes nothing; bringing the sets in line is a call of its own.
    EXPECT_EQ(s.m_analog_ch_used, analog_before);
    EXPECT_EQ(s.m_dac_ch_used, dac_before);
    s.UpdateUsedSets();
    // Being displayed does not count as used: input 2 loses its bit because its mode is -1. For
    // the outputs only record 1 is on, which gives the value 2.
    EXPECT_FALSE(s.m_analog_ch_used.test(2));
    EXPECT_TRUE(s.m_analog_ch_used.test(1));
    EXPECT_EQ(s.m_dac_ch_used.to_ulong(), 2u);
    std::map<int, wxString> again;
    s.GetChTitlesMap(again);
    EXPECT_EQ(again, titles);
}

TEST(AcquisitionSettings, NewRecordsAgreeWithTheUsedSets)
{
    // Fresh settings mark inputs 0 to 4 used; a device of two inputs and one output keeps inputs
    // 0 and 1 recording, also once the used sets are recomputed from the records.
    CAcquisitionSettings s;
    // The bit has to be set before the records are created, because a new record takes its mode
    // from it. Output 0 therefore starts recording and output 1 does not.
    s.m_dac_ch_used.set(0);
    FillAsDevice(s, 2, 2, 0, true);
    s.m_analog_ch_used &= std::bitset<64>(3); // what the device does with the inputs it lacks
    ASSERT_EQ(s.m_analog_units.size(), 2u);
    EXPECT_EQ(s.m_analog_units[0].m_mode_index, 0);
    EXPECT_EQ(s.m_analog_units[1].m_mode_index, 0);
    EXPECT_EQ(s.m_dac_units[0].m_mode_index, 0);
    EXPECT_EQ(s.m_dac_units[1].m_mode_index, -1);
    s.UpdateUsedSets();
    EXPECT_EQ(s.m_analog_ch_used.to_ulong(), 3u);
    EXPECT_EQ(s.m_dac_ch_used.to_ulong(), 1u);
    // A bit past the records stands for nothing.
    s.m_analog_ch_used.set(7);
    s.UpdateUsedSets();
    EXPECT_EQ(s.m_analog_ch_used.to_ulong(), 3u);
    // Records that exist keep their mode.
    s.SetInputMode(1, 0);
    FillAsDevice(s, 4, 2, 0, false);
    EXPECT_EQ(s.m_analog_units[1].m_mode_index, -1);
    EXPECT_EQ(s.m_analog_units[2].m_mode_index, -1); // bit 2 was cleared above
}

TEST(AcquisitionSettings, ResizeKeepsOrTrimsSurplusRecords)
{
    CAcquisitionSettings s;
    FillAsDevice(s, 8, 4, 1, true);
    FillAsDevice(s, 4, 2, 0, false);
    EXPECT_EQ(s.m_analog_units.size(), 8u);
    EXPECT_EQ(s.m_dac_units.size(), 4u);
    EXPECT_EQ(s.m_dac_settings.size(), 4u);
    // Digital-input records are dropped with a count of 0 even without shrinking, unlike the
    // analog and stimulator ones.
    EXPECT_TRUE(s.m_din_units.empty());
    FillAsDevice(s, 4, 2, 2, true);
    EXPECT_EQ(s.m_analog_units.size(), 4u);
    EXPECT_EQ(s.m_dac_units.size(), 2u);
    EXPECT_EQ(s.m_dac_settings.size(), 2u);
    // Two digital inputs still give a single record.
    EXPECT_EQ(s.m_din_units.size(), 1u);
    // Device counts beyond the used sets get no records.
    FillAsDevice(s, 64, 32, 1, true);
    // The counts are set directly, and the records stop at 64 and 32, the widths of the two used
    // sets.
    s.m_num_analog_ch = 1000;
    s.m_num_dac_ch = 1000;
    s.ResizeVectorsIfNecessary(false);
    EXPECT_EQ(s.m_analog_units.size(), 64u);
    EXPECT_EQ(s.m_dac_units.size(), 32u);
}

TEST(AcquisitionSettings, NewComputedChannelDefaults)
{
    CAcquisitionSettings s;
    s.m_speed = 1000.0;
    FillAsDevice(s, 2, 1, 1, true);
    s.m_analog_units[1].SetTitle(wxT("ECG"));
    s.m_analog_units[1].m_unit_name = wxT("mV");

    struct Case
    {
        int menu_id;
        int fn;
        int sub;
        // A null label means that the row does not check the label.
        const char* label;
        // The unit in use and the default unit can differ: id 20012 keeps the source's "mV" but
        // has "#" as its default.
        const char* units;
        const char* default_units;
        std::vector<double> params; // parameters 1 to 4
        std::vector<double> extra;
    } cases[] = {
        {20001, 1, 0, "P.Rate(ECG)", "bpm", "bpm", {0, 0, 60, 3}, {}},
        {20012, 1, 11, " P.Count(ECG)", "mV", "#", {0, 0, 60, 3}, {}},
        {20014, 2, 0, nullptr, "mV.s", "mV.s", {0, 0, 0, 0}, {}},
        {20018, 3, 0, nullptr, "mV/s", "mV/s", {0, 0, 0, 0}, {}},
        {20027, 4, 8, nullptr, "liters", "liters", {-1, 0, 5, 0.45}, {760, 0, 0, 1}},
        {20022, 4, 3, nullptr, "L/min/kg", "L/min/kg", {0, 0, 50, 2}, {100, 21}},
        {20024, 4, 5, nullptr, "#", "#", {10, 50, 0, 8}, {}},
        {20025, 4, 6, nullptr, "Watts", "Watts", {0, 0, 0, 0}, {}},
        {20029, 6, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {1, 1, 1, 1}},
        {20030, 7, 0, nullptr, "mV", "mV", {500, 0, 51, 0}, {}},
        {20031, 7, 1, nullptr, "mV", "mV", {60, 1, 51, 0}, {}},
        {20034, 10, 0, nullptr, "mV", "mV", {500, 0, 51, 2}, {}},
        {20047, 12, 3, nullptr, "mV", "mV", {3, 0.10000000149011612, 51, 0}, {}},
        {20051, 12, 7, nullptr, "mV*mV", "mV*mV", {0, 0, 51, 0}, {}},
        {20070, 17, 2, nullptr, "uL", "uL", {120000, 0, 1635, 2345},
         {500, 4, 1000, 3, 2000, 2, 3000, 1, 4000, 0.5, 5000, 0.5, 25, 4.5, 2}},
        {20081, -1, 0, "(ECG)", "mV", "mV", {0, 0, 0, 0}, {}},
        {22213, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
        {22214, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
        {22231, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
        {22232, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
        {22245, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
        {22246, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
        {19999, -1, 0, nullptr, "mV", "mV", {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu_id);
        // A new record for each case keeps the units of one row from showing up in the next.
        CChannelUnitsSettings units;
        const CCompChannelSettings cs = s.GetCompChannelSettings(c.menu_id, 1, &units);
        EXPECT_EQ(cs.m_fn_type, c.fn);
        EXPECT_EQ(cs.m_sub_fn_type, c.sub);
        if (c.label) {
            EXPECT_EQ(cs.m_label, wxString::FromUTF8(c.label));
        }
        EXPECT_EQ(units.m_unit_name, wxString::FromUTF8(c.units));
        EXPECT_EQ(units.m_default_unit_name, wxString::FromUTF8(c.default_units));
        EXPECT_EQ(cs.m_param[0], 1000.0);
        // Parameter 0 holds the sampling speed, 1000 here, so the table's four values are compared
        // with parameters 1 to 4.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(cs.m_param[k + 1], c.params[static_cast<size_t>(k)]) << "parameter " << k + 1;
        // Comparing whole vectors checks the length too, so a row with empty braces demands that
        // there are no extra parameters.
        EXPECT_EQ(cs.m_extra_param, c.extra);
        // The source channel passed in, 1, is kept in the last of the raw channel places checked
        // here.
        EXPECT_EQ(cs.m_raw_ch[3], 1);
        EXPECT_EQ(cs.m_fn_str, wxT("A"));
    }

    // The toolbar outputs take their unit from the result table.
    CChannelUnitsSettings units;
    const CCompChannelSettings pv = s.GetCompChannelSettings(22195, 0, &units);
    EXPECT_EQ(pv.m_fn_type, 100);
    EXPECT_EQ(pv.m_sub_fn_type, 2);
    // The sub-function, 2 for this id, is also the index into the unit table.
    EXPECT_EQ(units.m_unit_name, Online_PVLOOP_Units[2]);

    // No label blank; no source record at all falls back to a new record's title and units.
    CAcquisitionSettings empty;
    // This record has no analog units, so channel 5 finds no source. The title "Raw Ch" and,
    // below, the unit "Volt" in "Volt.s" are those of a newly made units record.
    const CCompChannelSettings none = empty.GetCompChannelSettings(20001, 5, &units);
    EXPECT_EQ(none.m_label, wxT("P.Rate(Raw Ch)"));
    EXPECT_EQ(units.m_default_unit_name, wxT("bpm"));
    empty.GetCompChannelSettings(20014, 5, &units);
    EXPECT_EQ(units.m_unit_name, wxT("Volt.s"));
    // The units argument is optional; with null the call only has to return.
    empty.GetCompChannelSettings(20014, 5, nullptr);
}
