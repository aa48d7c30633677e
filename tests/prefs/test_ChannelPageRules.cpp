/*
 * Checks the rules behind a channel settings page without opening a window. The tests fill an
 * acquisition record, call the rule functions on it, and look at the returned lists or the changed
 * record. Computed channels are stored by index but referred to by 128 + index, so deleting one
 * has to renumber references both in the settings and in the views.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "model/CMainWinChView.h"
#include "prefs/ChannelPageRules.h"
#include "prefs/PrefsFixtures.h"

using namespace chpage;

TEST(ChannelPageSpeeds, ChannelCountLimitRemovesOneSpeedPerDoubling)
{
    struct Case
    {
        int in_use;
        int last;
    };
    // The full list runs 1, 2, 5, 10 and so on up to 100000, which makes 16 entries. The input
    // count is rounded up to a power of two and each doubling takes one entry off the top: 5
    // inputs count as 8, three doublings, so 100000, 50000 and 20000 go and 10000 is last.
    for (const Case c : {Case{1, 100000}, Case{2, 50000}, Case{3, 20000}, Case{4, 20000}, Case{5, 10000},
                         Case{8, 10000}, Case{9, 5000}, Case{16, 5000}, Case{17, 2000}, Case{32, 2000},
                         Case{33, 1000}, Case{64, 1000}}) {
        CAcquisitionSettings s = prefstest::Device(64, 0, 0, c.in_use);
        s.m_device_option = true;
        s.m_speed = 1000;
        // The count is taken from the inputs' modes, so this also confirms that the fixture
        // switched on the number the row asks for.
        const int in_use = RecountAnalogInUse(s);
        ASSERT_EQ(in_use, c.in_use);
        const SpeedList list = BuildSpeedList(s, in_use);
        ASSERT_FALSE(list.entries.empty());
        EXPECT_EQ(list.entries.front(), 1);
        EXPECT_EQ(list.entries.back(), c.last) << c.in_use << " inputs";
        if (c.in_use == 1) {
            EXPECT_EQ(list.entries.size(), 16u);
        }
    }
}

TEST(ChannelPageSpeeds, CurrentValueUnitsAndSelection)
{
    CAcquisitionSettings s = prefstest::Device(4, 0, 0, 4);
    s.m_device_option = true;
    s.m_speed = 100000; // above the 20000 that four inputs allow
    SpeedList list = BuildSpeedList(s, RecountAnalogInUse(s));
    EXPECT_EQ(list.current, 20000);
    EXPECT_EQ(list.entries[static_cast<size_t>(list.selection)], 20000);

    // Speeds below 1 are shown as their reciprocal in seconds per sample: 0.5 per second becomes
    // 2.
    s.m_speed = 0.5;
    list = BuildSpeedList(s, 4);
    EXPECT_TRUE(list.seconds_per_sample);
    EXPECT_EQ(list.current, 2);
    EXPECT_EQ(list.entries[static_cast<size_t>(list.selection)], 2);

    // 150 lies between the entries 100 and 200; it is not rounded to either, so nothing is
    // selected.
    s.m_speed = 150;
    list = BuildSpeedList(s, 4);
    EXPECT_EQ(list.selection, -1);

    // Stored speeds the record cannot hold select nothing.
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        s.m_speed = bad;
        list = BuildSpeedList(s, 4);
        EXPECT_EQ(list.selection, -1) << bad;
        EXPECT_FALSE(list.seconds_per_sample) << bad;
    }
    // A device whose maximum is below 1 offers nothing.
    s.m_max_speed = 0.5f;
    EXPECT_TRUE(BuildSpeedList(s, 4).entries.empty());
}

TEST(ChannelPageSpeeds, ReadBackKeepsTheStoredSpeedWithoutAnEntry)
{
    EXPECT_EQ(SpeedFromChoice(wxT("1000"), false), 1000.0);
    EXPECT_EQ(SpeedFromChoice(wxT("2"), true), 0.5);
    EXPECT_FALSE(SpeedFromChoice(wxT(""), false).has_value());
    // Zero seconds per sample has no reciprocal. An empty result, unlike a number, lets the caller
    // tell that there is no speed to store.
    EXPECT_FALSE(SpeedFromChoice(wxT("0"), true).has_value());
    EXPECT_FALSE(SpeedFromChoice(wxT("-5"), false).has_value());
}

TEST(ChannelPageStart, EntriesAndStartData)
{
    const auto entries = StartEntries(4, 2);
    // Three fixed entries, then 4 analog and 2 digital inputs. An input's data is its start mode
    // times 100 plus its index from 0, so the third analog input has 302, while labels count from
    // 1.
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[3].label, wxT("Channel 1"));
    EXPECT_EQ(entries[5].data, 302);
    EXPECT_EQ(entries[8].label, wxT("Dig Input 2"));
    EXPECT_EQ(entries[8].data, 401);

    EXPECT_EQ(StartDataFor(1, -1, 4, 2), 1);
    EXPECT_EQ(StartDataFor(3, 2, 4, 2), 302);
    EXPECT_EQ(StartDataFor(4, 1, 4, 2), 401);
    EXPECT_EQ(StartDataFor(3, 4, 4, 2), -1); // an input the device lacks
    EXPECT_EQ(StartDataFor(4, 5, 4, 2), -1);
    EXPECT_EQ(StartDataFor(7, 0, 4, 2), -1); // a start mode outside the list

    struct Case
    {
        int data, mode, channel, trigger;
    };
    for (const Case c : {Case{0, 0, -1, 0}, Case{1, 1, -1, 1}, Case{2, 2, -1, 0}, Case{302, 3, 2, 4},
                         Case{401, 4, 1, 9}, Case{-1, 0, -1, 0}}) {
        CAcquisitionSettings s;
        // 9 is a marker that shows whether the trigger option was written. The digital start 401
        // leaves it alone; the other starts set it. Data of -1 falls back to mode 0 without a
        // channel.
        s.m_trigger_option = 9;
        ApplyStartData(c.data, s);
        EXPECT_EQ(s.m_start_mode, c.mode) << c.data;
        EXPECT_EQ(s.m_trigger_channel, c.channel) << c.data;
        EXPECT_EQ(s.m_trigger_option, c.trigger) << c.data;
    }
}

TEST(ChannelPageStop, CorrectionAndDisplayRise)
{
    EXPECT_EQ(CorrectedStopTime(0.0), 1.0f);
    EXPECT_EQ(CorrectedStopTime(-3.0), 1.0f);
    EXPECT_EQ(CorrectedStopTime(std::nan("")), 1.0f);
    EXPECT_EQ(CorrectedStopTime(2.5), 2.5f);
    // In stop mode 2 a longer stop time raises the display length from 1 to 2. Mode 0 ignores the
    // stop time, and a stop time of 0.5 does not shorten the display.
    EXPECT_EQ(DisplayLengthForStop(2, 2.0, 1.0), 2.0);
    EXPECT_EQ(DisplayLengthForStop(0, 2.0, 1.0), 1.0);
    EXPECT_EQ(DisplayLengthForStop(1, 0.5, 1.0), 1.0);
}

TEST(ChannelPageRows, LayoutOfEveryKind)
{
    CAcquisitionSettings s = prefstest::Device(4, 2, 8);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AddCompChannel(s, prefstest::FunctionCommand(2), 0), i);
    const auto rows = ChannelRowLayout(s);
    // 4 analog rows, 2 output rows, one row for the eight digital inputs together, and 3 computed
    // rows. The ids jump between kinds, so a row number cannot serve as a channel id.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[3].id, 3);
    EXPECT_EQ(rows[4].id, 65);
    EXPECT_EQ(rows[5].id, 66);
    EXPECT_EQ(rows[6].kind, 2);
    EXPECT_EQ(rows[6].id, 96);
    EXPECT_EQ(rows[7].id, 128);
    EXPECT_EQ(rows[9].id, 130);
    EXPECT_EQ(FirstComputedRow(rows), 7);
    EXPECT_FALSE(ChannelScrollWindow(10, 0).scroll_bar);

    EXPECT_EQ(ChannelRowLayout(prefstest::Device(2, 0, 0)).size(), 2u); // no digital row without inputs
}

TEST(ChannelPageRows, ScrollWindow)
{
    // 16 rows fit, so with 20 rows the first one shown can be 4 at most and the requested 10 is
    // pulled back. A page moves 15, which keeps one row in sight.
    const ScrollWindow w = ChannelScrollWindow(20, 10);
    EXPECT_TRUE(w.scroll_bar);
    EXPECT_EQ(w.first, 4);
    EXPECT_EQ(w.shown, 16);
    EXPECT_EQ(w.thumb, 16);
    EXPECT_EQ(w.range, 20);
    EXPECT_EQ(w.page, 15);
    EXPECT_EQ(ChannelScrollWindow(20, 2).first, 2);
    EXPECT_EQ(ChannelScrollWindow(16, 3).first, 0);
}

TEST(ChannelPageRows, AddingNamesTheChannelAndStopsAt128)
{
    CAcquisitionSettings s = prefstest::Device(2, 0, 0);
    AddCompChannel(s, prefstest::FunctionCommand(2), 0);
    AddCompChannel(s, prefstest::FunctionCommand(2), 1);
    EXPECT_EQ(AddCompChannel(s, prefstest::FunctionCommand(8), 1), 2);
    EXPECT_EQ(s.m_comp_units[2].GetTitle(), wxT("Comp Ch 3"));
    EXPECT_EQ(s.m_comp_settings[2].m_fn_type, 8);
    EXPECT_EQ(s.m_comp_settings[2].m_raw_ch[0], 1);

    // Ends only because adding fills the same list that the room check looks at.
    while (s.HasRoomForCompChannel())
        AddCompChannel(s, prefstest::FunctionCommand(2), 0);
    ASSERT_EQ(s.m_comp_units.size(), 128u);
    // A refused channel must leave units and settings at equal length, as both are read with the
    // same index.
    EXPECT_EQ(AddCompChannel(s, prefstest::FunctionCommand(2), 0), -1);
    EXPECT_EQ(s.m_comp_units.size(), 128u);
    EXPECT_EQ(s.m_comp_settings.size(), 128u);
}

TEST(ChannelPageRows, ChangingKeepsTheSourceAndDeletingRenumbersReferences)
{
    CAcquisitionSettings s = prefstest::Device(2, 0, 0);
    AddCompChannel(s, prefstest::FunctionCommand(2), 0);   // 128
    AddCompChannel(s, prefstest::FunctionCommand(2), 1);   // 129
    AddCompChannel(s, prefstest::FunctionCommand(2), 129); // 130, fed by 129
    AddCompChannel(s, prefstest::FunctionCommand(6), 0);   // 131, Channel Math
    // 130 and 129 are references that the deletion below has to adjust; the 5 must pass through
    // unchanged.
    s.m_comp_settings[3].m_extra_param = {130, 0, 129, 5};

    ASSERT_TRUE(ChangeCompFunction(s, 1, prefstest::FunctionCommand(8)));
    EXPECT_EQ(s.m_comp_settings[1].m_fn_type, 8);
    EXPECT_EQ(s.m_comp_settings[1].m_raw_ch[0], 1);
    EXPECT_FALSE(ChangeCompFunction(s, 7, prefstest::FunctionCommand(8)));

    ASSERT_TRUE(DeleteCompChannel(s, 1));
    ASSERT_EQ(s.m_comp_settings.size(), 3u);
    // The channel once numbered 130 has moved to index 1. Its source 129 was deleted, so it has
    // none now. Later references drop by one, which turns 130 into 129; without that they would
    // point at the wrong channel.
    EXPECT_EQ(s.m_comp_settings[1].m_raw_ch[0], -1);
    EXPECT_EQ(s.m_comp_settings[2].m_extra_param[0], 129.0);
    EXPECT_EQ(s.m_comp_settings[2].m_extra_param[2], -1.0);
    EXPECT_EQ(s.m_comp_settings[2].m_extra_param[3], 5.0);
    EXPECT_FALSE(DeleteCompChannel(s, 3));
}

TEST(ChannelPageRows, ViewsFollowADeletedComputedChannel)
{
    CMainWinChView view;
    for (int id : {1, 128, 129, 130})
        view.m_chart_channels.emplace_back(id);
    view.m_voltmeter_channels.emplace_back(-1); // the time
    view.m_voltmeter_channels.emplace_back(129);
    view.m_xy_x_channel = 129;
    view.m_xy_y_channel = 130;
    // The view is copied into the vector, so the results must be read from views[0].
    std::vector<CMainWinChView> views{view};
    // Removing index 1 deletes id 129. List entries with that id are dropped and 130 becomes 129,
    // but an XY axis cannot be dropped and is set to -1. The time entry, also -1, must not be
    // taken for a deleted channel.
    RenumberViewsAfterRemoval(views, 1);
    std::vector<int> chart;
    for (const auto& e : views[0].m_chart_channels)
        chart.push_back(e.m_mapped_index);
    EXPECT_EQ(chart, (std::vector<int>{1, 128, 129}));
    ASSERT_EQ(views[0].m_voltmeter_channels.size(), 1u);
    EXPECT_EQ(views[0].m_voltmeter_channels[0].m_mapped_index, -1);
    EXPECT_EQ(views[0].m_xy_x_channel, -1);
    EXPECT_EQ(views[0].m_xy_y_channel, 129);
}
