// The chart fill: blocks of known speeds and ramps built in memory, checked through the display
// buffers, the block separators, the displayed marks and the settled window.
#include "ChartFixture.h"
#include "DataModuleFixture.h"

#include "graphs/GlyphLayout.h"
#include "graphs/MarkLines.h"
#include "model/MarkLabelRules.h"

#include <cmath>

using namespace charttest;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ChartDisplayTest : public ChartTest
{
};

} // namespace

TEST_F(ChartDisplayTest, NothingRecordedShowsTenZeros)
{
    ShowChannels();
    data.m_block_list.clear();
    data.UpdateBlockList();
    data.m_current_max_speed = 200.0f;
    double start = 3.0;
    double time = 0.01;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    // Ten placeholder points at 200 per second last 10 / 200 = 0.05 s, which replaces the
    // requested 0.01 s.
    EXPECT_NEAR(time, 0.05, 1e-12);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(Buffer(ch), std::deque<float>(10, 0.0f));
}

// The display runs at the fastest speed in the window, here 1000 per second, so the 400 per second
// block has a ratio of 2.5: five display values for two samples.
TEST_F(ChartDisplayTest, SlowerBlockUsesTheFiveForTwoRuleAndSeparatorsMatchTheBuffer)
{
    ShowChannels();
    AddRamp(1000.0, 2000, Zero);
    AddRamp(400.0, 2000, Ramp);
    double start = 1.0;
    double time = 2.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    EXPECT_DOUBLE_EQ(start, 1.0);
    EXPECT_DOUBLE_EQ(time, 2.0);
    EXPECT_FLOAT_EQ(CDisplayChannel::m_current_display_speed, 1000.0f);
    // The window takes the last second of the first block, 1000 points, and one second of the
    // second block, whose 400 samples are stretched to 1000 values. The separator is the index
    // where the second block begins.
    ASSERT_EQ(Buffer(0).size(), 2000u);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), std::vector<int>{1000});
    // The fifth value of a group of five lands on the second sample of its pair. The first group
    // climbs from sample 0 to 1 in steps of 1/4, the next from 1 to 3 in steps of 2/5.
    const float expected[] = {0, 0.25f, 0.5f, 0.75f, 1, 1.4f, 1.8f, 2.2f, 2.6f, 3};
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(Buffer(0)[1000 + static_cast<size_t>(i)], expected[i], 1e-6) << i;
        // Channel 1 holds the negated ramp, so a mix-up of the two buffers would show.
        EXPECT_NEAR(Buffer(1)[1000 + static_cast<size_t>(i)], -expected[i], 1e-6) << i;
    }
}

// The ratio is 1000 / 800 = 1.25, so the second block's 800 samples inside the window must give
// exactly 1000 values. One value more or fewer would break the total of 2000.
TEST_F(ChartDisplayTest, NonWholeRatioAddsExactlyTheCountedValuesAndPlacesMarks)
{
    ShowChannels();
    AddRamp(1000.0, 1000, Zero);
    CBlock& slow = AddRamp(800.0, 1600, Ramp);
    slow.AddMark(wxT("m"), 400L, -1);
    slow.AddMark(wxT("late"), 1200L, -1);
    data.UpdateBlockList();
    double start = 0.0;
    double time = 2.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    ASSERT_EQ(Buffer(0).size(), 2000u);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), std::vector<int>{1000});
    // Display value i of the slower block lies at sample i / 1.25.
    for (int i : {0, 1, 2, 5, 999})
        EXPECT_NEAR(Buffer(0)[1000 + static_cast<size_t>(i)], i / 1.25, 1e-3) << i;
    // Only the first mark is on screen: sample 400 is display value 400 * 1.25 = 500 of its block,
    // while sample 1200 lies past the 800 samples shown.
    ASSERT_EQ(data.m_mark_container.size(), 1u);
    EXPECT_EQ(data.m_mark_container.front().GetDisplayIndex(), 1000 + 500);
}

TEST_F(ChartDisplayTest, WindowsAreClampedToTheRecording)
{
    ShowChannels();
    AddRamp(1000.0, 3000, Ramp);
    // The recording lasts 3 s. A window running over the end moves back with its length kept, one
    // that is too long becomes the whole recording, and a negative start becomes 0.
    struct Case { double start, time, start_out, time_out; };
    for (const Case c : {Case{2.5, 1.0, 2.0, 1.0}, Case{1.0, 10.0, 0.0, 3.0}, Case{-1.0, 0.5, 0.0, 0.5}}) {
        double start = c.start;
        double time = c.time;
        ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
        EXPECT_NEAR(start, c.start_out, 1e-9) << c.start;
        EXPECT_NEAR(time, c.time_out, 1e-9) << c.start;
        // Rounded rather than truncated, since a product such as 0.5 * 1000 need not come out
        // whole for every time.
        EXPECT_EQ(Buffer(0).size(), static_cast<size_t>(std::lround(c.time_out * 1000)));
        // A ramp sample's value is its own index, so the first value tells where the window really
        // starts: 2000 for a start of 2.0 s.
        EXPECT_FLOAT_EQ(Buffer(0).front(), static_cast<float>(c.start_out * 1000));
    }
}

TEST_F(ChartDisplayTest, OddCountLosesLastSampleOnlyWhenInterpolated)
{
    ShowChannels();
    AddRamp(1000.0, 1001, Ramp);
    double start = 0.0;
    double time = 10.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    // Alone in the window the block sets the display speed itself, so nothing is interpolated and
    // all 1001 samples appear.
    EXPECT_EQ(Buffer(0).size(), 1001u);
    EXPECT_FLOAT_EQ(Buffer(0).back(), 1000.0f);

    AddRamp(2000.0, 1000, Zero);
    // Both values are in and out parameters that the previous call has clamped, so they are set
    // again to ask for the whole recording.
    start = 0.0;
    time = 10.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    // The first block at ratio 2: 1000 samples (the odd one dropped), two values each.
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), std::vector<int>{2000});
    EXPECT_FLOAT_EQ(Buffer(0)[0], 0.0f);
    // Values 3 and 5 fall halfway between samples: 0.5 between samples 0 and 1, and 1.5 between
    // samples 1 and 2.
    EXPECT_FLOAT_EQ(Buffer(0)[3], 0.5f);
    EXPECT_FLOAT_EQ(Buffer(0)[5], 1.5f);
}

TEST_F(ChartDisplayTest, MissingOrShortSeriesShowZerosWithoutReadingPastTheEnd)
{
    ShowChannels();
    // The ramp starts at 1 instead of 0, so that a zero in a buffer can only be filling and not a
    // sample.
    AddRamp(1000.0, 500, [](int k) { return k + 1.0f; }, false);
    CBlock& shortBlock = AddRamp(1000.0, 500, [](int k) { return k + 1.0f; });
    shortBlock.SetNumPoints(800); // claims more points than its series hold
    data.UpdateBlockList();
    double start = 0.0;
    double time = 1.3;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    // The window holds 500 points of the first block and the 800 claimed by the second. The last
    // 300 have no samples behind them and must still be filled, or the two buffers would differ in
    // length.
    ASSERT_EQ(Buffer(1).size(), 1300u);
    EXPECT_FLOAT_EQ(Buffer(1)[0], 0.0f);   // the first block lacks channel 1
    EXPECT_FLOAT_EQ(Buffer(1)[499], 0.0f);
    EXPECT_FLOAT_EQ(Buffer(1)[500], -1.0f);
    EXPECT_FLOAT_EQ(Buffer(0)[1299], 0.0f); // past the short series
}

TEST_F(ChartDisplayTest, BadSpeedsAndNoChannelsGiveCodes)
{
    AddRamp(1000.0, 100, Ramp);
    // Without display channels there is nothing to fill, which the two calls report with different
    // codes.
    data.m_display_channels.clear();
    double start = 0.0;
    double time = 0.1;
    EXPECT_EQ(data.GetDataToDisplay(start, time), 14);
    float speed = 0;
    EXPECT_EQ(data.SetDisplayTime(start, time, speed), -5);

    ShowChannels();
    // The speed is cleared in both the block and the module's settings, so neither can supply a
    // usable one.
    data.m_block_list.front().GetAcqSettings().m_speed = 0.0;
    data.m_acquisition_settings.m_speed = 0.0;
    data.UpdateBlockList();
    // Set by hand so that the 0.1 s window lies inside a nonzero recording time although the speed
    // is zero.
    data.m_total_time = 1.0;
    start = 0.0;
    time = 0.1;
    EXPECT_EQ(data.GetDataToDisplay(start, time), 37);
    double new_start = 0.0;
    double new_time = 0.5;
    // No value is checked here: with a zero speed the call only has to return.
    data.CheckIfDisplayOptionsValid(start, time, new_start, new_time, 100000, 100000);
}

TEST_F(ChartDisplayTest, LongWindowIsLimitedInPoints)
{
    ShowChannels();
    AddRamp(100000.0, 400000, Zero);
    data.m_display_settings.m_max_display_points = 100000;
    double start = 0.0;
    double time = 3.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    // Three seconds would need 300000 points. The limit of 100000 at 100000 per second leaves one
    // second.
    EXPECT_NEAR(time, 1.0, 1e-9);
    EXPECT_EQ(Buffer(0).size(), 100000u);
}

TEST_F(ChartDisplayTest, ABillionPointWindowIsCutWithAMessage)
{
    // The preference allows 10^9 display points; a day of a 1 Hz block shown at a 10 kHz block's
    // speed would make them from a hundred thousand samples.
    ShowChannels();
    AddRamp(1.0, 100000, Zero);
    AddRamp(10000.0, 100, Zero);
    data.m_display_settings.m_max_display_points = 1000000000;
    // Has to exist before the fill, because it collects the messages logged while it is alive.
    datamoduletest::LogCapture log;
    double start = 0.0;
    double time = data.GetTotalTimeInFile();
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    const double most = CDataModule::MOST_CHART_POINTS;
    EXPECT_EQ(Buffer(0).size(), static_cast<size_t>(most));
    EXPECT_EQ(Buffer(1).size(), static_cast<size_t>(most));
    // The shortened window is handed back through the time: the points kept, divided by the
    // display speed of 10000 per second.
    EXPECT_DOUBLE_EQ(time, most / 10000.0);
    ASSERT_EQ(log.m_messages.size(), 1u);
    EXPECT_NE(log.m_messages[0].find("2000000 points"), std::string::npos) << log.m_messages[0];

    // Told once: the same request again is cut silently; a window that fits ends the cut.
    time = data.GetTotalTimeInFile();
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    EXPECT_EQ(log.m_messages.size(), 1u);
    time = 100.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    EXPECT_EQ(Buffer(0).size(), 100u) << "a hundred seconds of the 1 Hz block alone";
    // The 100 s window fitted, so this cut counts as a new one and brings the second message.
    time = data.GetTotalTimeInFile();
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    EXPECT_EQ(log.m_messages.size(), 2u);
}

TEST_F(ChartDisplayTest, ZoomMovesToTheCursors)
{
    ShowChannels();
    AddRamp(1000.0, 10000, Ramp);
    double start = 2.0;
    double time = 1.0;
    float speed = 0;
    // The chart is filled first because cursor positions are indexes into the shown window, not
    // into the recording.
    ASSERT_EQ(data.SetDisplayTime(start, time, speed), 0);
    CDisplayChannel::SetBothCursorsPointIndex(300, 600, false);
    data.OnDisplayZoom(start, time, false);
    // Index 300 at 1000 per second is 0.3 s after the old start of 2.0, and the 300 points between
    // the cursors become the new length.
    EXPECT_NEAR(start, 2.3, 1e-9);
    EXPECT_NEAR(time, 0.3, 1e-9);
    long c1 = 0;
    long c2 = 0;
    CDisplayChannel::GetCursorPosition(c1, c2);
    // The new window has 300 points, and the cursors are placed again at one third and two thirds
    // of it.
    EXPECT_EQ(c1, 100);
    EXPECT_EQ(c2, 200);
    EXPECT_FLOAT_EQ(Buffer(0).front(), 2300.0f);

    // Two cursors on the same point span no time, so the zoom leaves the window as it was.
    CDisplayChannel::SetBothCursorsPointIndex(50, 50, false);
    data.OnDisplayZoom(start, time, false);
    EXPECT_NEAR(start, 2.3, 1e-9);
    EXPECT_NEAR(time, 0.3, 1e-9);
}

// These requests only work out a new start and time for the caller. The last two arguments limit
// the points, and 100000 is far above the 10000 samples recorded.
TEST_F(ChartDisplayTest, WindowRequestsSettleWithoutRefilling)
{
    ShowChannels();
    AddRamp(1000.0, 10000, Ramp);
    double start = 0.0;
    double time = 1.0;
    data.OnDisplayDouble(start, time, 100000, 100000);
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(time, 2.0);

    start = 4.0;
    time = 1.0;
    data.OnDisplayAllData(start, time, 100000, 100000);
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(time, 10.0);

    // Too many points: the largest window around the middle of the request.
    start = 4.0;
    time = 1.0;
    data.OnDisplayAllData(start, time, 5000, 100000);
    // 5000 points at 1000 per second are 5 s. The request is the whole recording, whose middle is
    // 5.0 s, so the window starts at 5.0 - 2.5 = 2.5.
    EXPECT_DOUBLE_EQ(time, 5.0);
    EXPECT_DOUBLE_EQ(start, 2.5);

    data.SetDisplayTimesVector({0.5, 2.0});
    start = 4.0;
    time = 1.0;
    // The menu index counts from zero, so 1 picks 2.0 s. The middle of the old window, 4.5 s, is
    // kept: 4.5 - 1.0 = 3.5.
    data.OnSetDisplayFromMenu(1, start, time, 100000, 100000);
    EXPECT_DOUBLE_EQ(start, 3.5);
    EXPECT_DOUBLE_EQ(time, 2.0);
    // Index 2 is past the two entries, and the time stays as it is.
    data.OnSetDisplayFromMenu(2, start, time, 100000, 100000);
    EXPECT_DOUBLE_EQ(time, 2.0);
}

TEST_F(ChartDisplayTest, LookupsHideAndMarkReset)
{
    ShowChannels();
    // An index of -1 falls back to the first display channel, while an unknown one gives a null
    // pointer that callers have to check.
    EXPECT_EQ(data.FindDsplChannelByMappedIndex(-1), &data.m_display_channels.front());
    EXPECT_EQ(data.FindDsplChannelByMappedIndex(1), &data.m_display_channels[1]);
    EXPECT_EQ(data.FindDsplChannelByMappedIndex(7), nullptr);
    EXPECT_EQ(data.FindDsplChannel(0, 1), &data.m_display_channels[1]);
    EXPECT_EQ(data.GetDisplayChPointerVector().size(), 2u);

    CAcquisitionSettings& s = data.m_acquisition_settings;
    // Two entries each, so that the ids 97 and 129 used below have units behind them.
    s.m_din_units.resize(2);
    s.m_comp_units.resize(2);
    // Whether an input or output records (computed channels have no used bit).
    const auto used = [&s](int id) {
        return id < 65 ? s.m_analog_ch_used.test(static_cast<size_t>(id))
               : id < 96 ? s.m_dac_ch_used.test(static_cast<size_t>(id - 65))
               : id < 128 ? s.m_din_ch_used.test(static_cast<size_t>(id - 96))
                          : false;
    };
    // An id selects its list by range and its entry by the distance from the range's start: 66 -
    // 65, 97 - 96 and 129 - 128 all give entry 1, and analog ids are the index itself.
    struct Case { int id; CChannelUnitsSettings* units; };
    for (const Case c : {Case{129, &s.m_comp_units[1]}, Case{97, &s.m_din_units[1]}, Case{2, &s.m_analog_units[2]},
                         Case{66, &s.m_dac_units[1]}}) {
        c.units->m_mode_index = 0;
        // The used bit follows from the mode, where -1 is off, so it is brought up to date after
        // the mode is set directly.
        s.UpdateUsedBit(c.id);
        EXPECT_EQ(used(c.id), c.id < 128) << c.id;
        s.m_ch_displayed.set(static_cast<size_t>(c.id));
        EXPECT_EQ(data.HideChannel(c.id, true), 0);
        EXPECT_FALSE(s.m_ch_displayed.test(static_cast<size_t>(c.id)));
        EXPECT_EQ(c.units->m_mode_index, -1) << c.id;
        // Switched off, the channel no longer records.
        EXPECT_FALSE(used(c.id)) << c.id;
    }

    CBlock& block = AddRamp(1000.0, 1000, Ramp);
    block.AddMark(wxT("m"), 10L, 0);
    // Gives the mark a channel and a height, so that the reset below has something to undo.
    block.EditMark(block.GetBlkIndex(), block.GetMarks().front().GetMarkIndex(), 1, 0.5);
    double start = 0.0;
    double time = 1.0;
    ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    ASSERT_EQ(data.ResetDisplayedMarksLocation(), 0);
    // After the reset the mark belongs to no channel and has no height of its own, both written as
    // -1.
    EXPECT_EQ(block.GetMarks().front().GetCh(), -1);
    EXPECT_DOUBLE_EQ(block.GetMarks().front().GetChYPos(), -1.0);
}

// A block with far more marks on screen than the display can tell apart (two strip marks on every
// other sample, two labelled marks of channel 0 on every tenth): the display's list holds fewer
// marks, and the chart's lines, the labels on channel 0's strip and the marks strip's labels are
// those of every mark: a line at every marked sample, the first text of each labelled sample,
// the first 64 strip marks in order.
TEST_F(ChartDisplayTest, ManyMarksOnScreenAreShownAsEveryMarkWouldBeWithFewerInTheList)
{
    ShowChannels();
    constexpr int SAMPLES = 100000;
    CBlock& block = AddRamp(1000.0, SAMPLES, Ramp);
    for (int s = 0; s < SAMPLES; s += 2) {
        block.AddMark(wxString::Format(wxT("a%d"), s), static_cast<long>(s), -1);
        // A second mark on the same sample adds no line of its own but does take a place among the
        // strip's labels, which makes the order of the two visible.
        block.AddMark(wxString::Format(wxT("b%d"), s), static_cast<long>(s), -1);
        if (s % 10 == 0) {
            block.AddMark(wxT("R1"), static_cast<long>(s), 0);
            block.AddMark(wxT("R2"), static_cast<long>(s), 0);
        }
    }
    for (CMark& mark : block.GetMarks())
        if (mark.GetCh() == 0)
            mark.SetChYPos(0.5);
    data.UpdateBlockList();
    Show(0.0, 100.0);
    const long n = static_cast<long>(data.m_display_channels.front().GetDisplayData().size());
    // 100 s at 1000 per second give one point per sample, so display indexes and sample numbers
    // are the same in the checks below.
    ASSERT_EQ(n, SAMPLES);
    const std::list<CMark>& shown = *data.GetMarkContainer();
    // 120000 marks were added: two on each of 50000 samples and two more on each of 10000. The
    // displayed list must stay below 60000 + 64 + 10000 = 70064.
    EXPECT_LT(shown.size(), 120000u / 2 + 64 + 10000);

    std::vector<int> marked;
    for (int s = 0; s < SAMPLES; s += 2)
        marked.push_back(s);
    EXPECT_EQ(marklines::MarkLineIndexes(shown, {0}, n, 0).indexes, marked);
    // Channel 1 has no marks of its own. It shows the same lines because marks with channel -1
    // cross all strips, and channel 0's marks sit on samples that are marked already.
    EXPECT_EQ(marklines::MarkLineIndexes(shown, {1}, n, 0).indexes, marked);

    const std::vector<glyphs::LabelPlace> labels =
        glyphs::MarkLabelPlaces(shown, 0, static_cast<float>(n), 100.0f, static_cast<float>(n), 10.0f);
    // Each tenth sample has two labels at the same place, and only the first one added, R1, is
    // placed.
    ASSERT_EQ(labels.size(), static_cast<size_t>(SAMPLES / 10));
    for (size_t k = 0; k < labels.size(); ++k) {
        EXPECT_EQ(labels[k].text, wxT("R1"));
        EXPECT_EQ(std::lround(labels[k].x), static_cast<long>(10 * k));
    }

    const std::vector<marklabels::LabelPlace> strip =
        marklabels::PlaceMarkLabels(shown, 1000.0, 100.0, 1050, wxPoint(0, 0));
    // The labels run a0, b0, a2, b2 and so on: an even k is an "a" and an odd one a "b", and k / 2
    // * 2 is the sample, so k = 5 gives b4.
    ASSERT_EQ(strip.size(), static_cast<size_t>(marklabels::MAX_MARK_LABELS));
    for (size_t k = 0; k < strip.size(); ++k)
        EXPECT_EQ(strip[k].text, wxString::Format(wxT("%c%d"), k % 2 == 0 ? 'a' : 'b', static_cast<int>(k / 2 * 2)));
}
