// Display channel: identity, copies, scale, fill, online window, reads, audio and threads.
#include "DisplayTestSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <thread>

#include "common/SharedConstants.h"
#include "model/CCompChannelSettings.h"
#include "model/CMark.h"

using displaytest::AppEventCounter;
using displaytest::DisplayFixture;

using DisplayChannel = DisplayFixture;

TEST_F(DisplayChannel, IdentityOfValidAndInvalidChannels)
{
    // An index too high, an unknown kind and a negative index all end as index 0 and kind 0
    // without units. Since these numbers also belong to a real channel, IsValid is what tells them
    // apart.
    for (auto [index, kind] : {std::pair{300, 1}, std::pair{2, 7}, std::pair{-1, 0}}) {
        CDisplayChannel ch(index, kind, &units, nullptr);
        EXPECT_EQ(ch.GetChIndex(), 0);
        EXPECT_EQ(ch.GetChKind(), 0);
        EXPECT_EQ(ch.GetUnitsSettings(), nullptr);
        EXPECT_FALSE(ch.IsValid());
        EXPECT_EQ(ch.GetTitle(), wxT(""));
        EXPECT_EQ(ch.GetLineColor(), wxColour(0, 0, 255));
    }
    for (int kind = 0; kind < 3; ++kind) {
        CDisplayChannel ch(5, kind, &units, nullptr);
        EXPECT_TRUE(ch.IsValid());
        // The mapped index numbers the channels of the different kinds in one row: the index
        // within the kind plus the start of that kind.
        EXPECT_EQ(ch.GetMappedIndex(), 5 + CHANNEL_START_INDEX[kind]);
        EXPECT_TRUE(ch.ChIndexMatch(kind, 5));
        EXPECT_EQ(ch.GetFnRawChInfo(), wxT("Off"));
        EXPECT_EQ(ch.GetUnitName(), wxT("mV"));
    }
    CCompChannelSettings comp;
    comp.m_label = wxT("Mean BP");
    CDisplayChannel computed(2, 3, &units, &comp);
    // 130 with index 2 means that kind 3 starts at 128.
    EXPECT_EQ(computed.GetMappedIndex(), 130);
    EXPECT_EQ(computed.GetFnRawChInfo(), wxT("Mean BP"));
    // The window length is static and so common to all channels. Constructing a channel sets it to
    // 2, the size of a new channel's buffer.
    EXPECT_EQ(CDisplayChannel::m_num_data_points, 2);
    EXPECT_EQ(computed.GetDisplayDataSize(), 2);
}

TEST_F(DisplayChannel, SelectedOptionPastTheListIsReset)
{
    // Mode index 0 selects the second text, because the first one, "Off", stands for index -1.
    units.m_mode_index = 0;
    EXPECT_EQ(CDisplayChannel(0, 0, &units, nullptr).GetFnRawChInfo(), wxT("Record"));
    units.m_mode_index = 1; // only "Off" and "Record" exist
    EXPECT_EQ(CDisplayChannel(0, 0, &units, nullptr).GetFnRawChInfo(), wxT("Record"));
    // The constructor corrects the units record itself and not a private copy, so the reset is
    // visible to whoever else uses these settings.
    EXPECT_EQ(units.m_mode_index, 0);
    units.m_mode_index = -7;
    CDisplayChannel(0, 1, &units, nullptr);
    EXPECT_EQ(units.m_mode_index, 0);
    // With no texts there is nothing to select, and the name is empty.
    units.m_option_names.Clear();
    EXPECT_EQ(CDisplayChannel(0, 2, &units, nullptr).GetFnRawChInfo(), wxT(""));
}

TEST_F(DisplayChannel, CopyDropsBuffersAndOnlineAttachmentAndResetsTheWindow)
{
    CDisplayChannel ch(3, 0, &units, nullptr);
    std::deque<float> ring(100, 1.0f);
    // The same deque serves as online data and as block data, so the checks below can show that a
    // copy gives up both pointers.
    ch.SetOnlineData(&ring, 50, 100, &ring);
    Fill({&ch}, {Ramp(40)}, 40, 100.0f);
    ASSERT_EQ(CDisplayChannel::m_num_data_points, 40);

    CDisplayChannel copy(ch);
    // Copying a channel resets the static window for the others as well. Copies therefore have to
    // be made before the display is filled, or it must be filled again.
    EXPECT_EQ(CDisplayChannel::m_num_data_points, 2);
    EXPECT_EQ(CDisplayChannel::m_online_num_data_points, 0);
    EXPECT_EQ(CDisplayChannel::m_start_index, 0);
    EXPECT_EQ(copy.GetOnlineData(), nullptr);
    EXPECT_EQ(copy.GetOnlineBlockData(), nullptr);
    int start = 0;
    EXPECT_EQ(copy.GetOnlineBufferSize(start), 0);
    EXPECT_EQ(Buffer(copy), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(copy.GetMappedIndex(), 3);
    // The units pointer is shared with the source: a scale change made through the copy reaches
    // the same settings.
    EXPECT_EQ(copy.GetUnitsSettings(), &units);

    CDisplayChannel assigned;
    assigned = ch;
    EXPECT_TRUE(assigned.IsValid());
    EXPECT_EQ(Buffer(assigned), (std::vector<float>{0.0f, 0.0f}));
    // The source keeps its own buffer.
    EXPECT_EQ(ch.GetDisplayDataSize(), 40);
    // Vectors of channels copy on growth.
    std::vector<CDisplayChannel> channels;
    // emplace_back without a reserve moves the elements to new storage as the vector grows, so
    // identity must survive repeated copying.
    for (int i = 0; i < 5; ++i)
        channels.emplace_back(i, 0, &units, nullptr);
    EXPECT_EQ(channels[4].GetMappedIndex(), 4);
}

TEST_F(DisplayChannel, AutoScaleOffline)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    Fill({&ch}, {Ramp(11)}, 11, 100.0f);
    // The samples run from 0 to 10, and 10 % of that range is added on each side: -1 to 11.
    ch.AutoScale(false);
    EXPECT_DOUBLE_EQ(ch.GetYMin(), -1.0);
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 11.0);
    EXPECT_DOUBLE_EQ(ch.GetRange(), 12.0);

    Fill({&ch}, {std::vector<float>(20, 2.0f)}, 20, 100.0f);
    // A flat signal has no range to take a margin from. The expected 0.0012 on each side matches a
    // band of 0.001 either way plus 10 % of its width of 0.002.
    ch.AutoScale(false);
    EXPECT_NEAR(ch.GetYMin(), 1.9988, 1e-12);
    EXPECT_NEAR(ch.GetYMax(), 2.0012, 1e-12);
    // Only the display window counts.
    Fill({&ch}, {{1.0f, 2.0f, 3.0f, 100.0f}}, 4, 100.0f);
    // Shortening the window by hand hides the 100. What remains spans 1 to 3, so the margin is
    // 0.2.
    CDisplayChannel::m_num_data_points = 3;
    ch.AutoScale(false);
    EXPECT_NEAR(ch.GetYMax(), 3.2, 1e-12);
}

// Gaps (samples that are no numbers, as a computed channel holds them after 1/0) and infinite
// samples have no place in the scale or the mean: both read only the numbers around them, and
// values at a float's limit give an axis a float still holds.
TEST_F(DisplayChannel, AutoScaleAndMeanPassOverSamplesThatAreNoNumbers)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr double most = std::numeric_limits<float>::max();
    struct Case
    {
        std::vector<float> samples;
        double min, max; // the scale AutoScale sets: the numbers' range and 10 % on each side
        double mean;     // of samples 1 .. 3 (as floats hold them)
    };
    // The last row spans 6e38, more than a float can hold, so the range has to be worked out in
    // double and the limits held at the largest float. In the first row 1 and 3 give a range of 2,
    // a margin of 0.2 and a mean of 2.
    const std::vector<Case> cases = {
        {{nan, 1.0f, nan, 3.0f, 2.0f}, 0.8, 3.2, 2.0},
        {{4.0f, nan, inf, -inf, 6.0f}, 3.8, 6.2, 0.0}, // nothing but gaps between 1 and 3: 0
        {{nan, 2.0f, -2.0f, nan, nan}, -2.4, 2.4, 0.0},
        {{3e38f, nan, -3e38f, 1.0f, 0.0f}, -most, most, (-3e38 + 1.0) / 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.samples));
        CDisplayChannel ch(0, 0, &units, nullptr);
        Fill({&ch}, {c.samples}, static_cast<int>(c.samples.size()), 100.0f);
        ch.AutoScale(false);
        EXPECT_NEAR(ch.GetYMin(), c.min, 1e-9 * std::max(1.0, std::fabs(c.min)));
        EXPECT_NEAR(ch.GetYMax(), c.max, 1e-9 * std::max(1.0, std::fabs(c.max)));
        EXPECT_TRUE(std::isfinite(ch.GetRange()) && ch.GetRange() > 0.0) << ch.GetRange();
        // The limits are doubles, but they must remain finite when drawing code narrows them to
        // float.
        EXPECT_TRUE(std::isfinite(static_cast<float>(ch.GetYMax())) && std::isfinite(static_cast<float>(ch.GetYMin())));
        EXPECT_EQ(ch.GetScaleLabel(0).Find(wxT("inf")), wxNOT_FOUND) << ch.GetScaleLabel(0);
        // The end index is exclusive: 1 and 4 cover samples 1, 2 and 3.
        EXPECT_NEAR(ch.GetMeanValue(1, 4), c.mean, 1e-7 * std::max(1.0, std::fabs(c.mean)));
    }
    // Only gaps: the scale stays.
    CDisplayChannel gaps(0, 0, &units, nullptr);
    // The channels write their scale into the shared units record, so the limits left by the cases
    // above are replaced first.
    units.m_scale_max = 5.0;
    units.m_scale_min = -5.0;
    Fill({&gaps}, {{nan, nan, nan}}, 3, 100.0f);
    gaps.AutoScale(false);
    EXPECT_EQ(gaps.GetYMax(), 5.0);
    EXPECT_EQ(gaps.GetYMin(), -5.0);
}

TEST_F(DisplayChannel, AutoScaleOnlineScansTheWindowAcrossTheWrap)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    std::deque<float> ring(10, 0.0f);
    for (int i = 0; i < 10; ++i)
        ring[static_cast<size_t>(i)] = static_cast<float>(i);
    ring[5] = 50.0f; // outside the window: never seen
    ch.SetOnlineData(&ring, 4, 10, nullptr);
    // Start 8 and length 4 pass the end of the ten slots, so the scan has to continue at slot 0.
    // The values 8, 9, 0 and 1 give a range of 9 and a margin of 0.9.
    ch.SetStartIndex(8, 4, true); // slots 8, 9, 0, 1
    ch.AutoScale(true);
    EXPECT_NEAR(ch.GetYMin(), 0.0 - 0.9, 1e-9);
    EXPECT_NEAR(ch.GetYMax(), 9.0 + 0.9, 1e-9);
    // Slot 1 is the last one inside the window, which catches a scan that stops one short. The
    // range becomes 19 and the margin 1.9.
    ring[1] = -10.0f;
    ch.AutoScale(true);
    EXPECT_NEAR(ch.GetYMin(), -10.0 - 1.9, 1e-9);

    // Nothing without a ring.
    CDisplayChannel idle(1, 0, &units, nullptr);
    units.m_scale_max = 5.0;
    units.m_scale_min = -5.0;
    idle.AutoScale(true);
    EXPECT_EQ(idle.GetYMax(), 5.0);
}

TEST_F(DisplayChannel, ZoomOffsetInvertAndPreferredScale)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    // Zooming in halves both limits and zooming out doubles them, while an offset moves both and
    // leaves the range alone.
    ch.ZoomIn();
    EXPECT_DOUBLE_EQ(ch.GetYMin(), -2.5);
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 2.5);
    EXPECT_DOUBLE_EQ(ch.GetRange(), 5.0);
    // Returns to -5 and 5, which is why the zoom out that follows ends at 10 and not at 5.
    ch.SetPreferedScale();
    ch.ZoomOut();
    EXPECT_DOUBLE_EQ(ch.GetYMin(), -10.0);
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 10.0);
    ch.AddOffset(1.5f);
    EXPECT_DOUBLE_EQ(ch.GetYMin(), -8.5);
    EXPECT_DOUBLE_EQ(ch.GetRange(), 20.0);
    ch.SetPreferedScale();
    EXPECT_DOUBLE_EQ(ch.GetYMin(), -5.0);
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 5.0);

    units.m_scale_max = 5.0;
    units.m_scale_min = -1.0;
    units.m_cal_slope = 2.0;
    units.m_cal_offset = 0.5;
    // The units were changed behind the channel's back. This call makes it take over the new
    // limits before they are inverted.
    ch.OnChannelSettingsChanged();
    // The limits change sign and places, so 5 and -1 become 1 and -5. Slope and offset change sign
    // with them, and the range stays positive.
    ch.Invert();
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 1.0);
    EXPECT_DOUBLE_EQ(ch.GetYMin(), -5.0);
    EXPECT_DOUBLE_EQ(units.m_cal_slope, -2.0);
    EXPECT_DOUBLE_EQ(units.m_cal_offset, -0.5);
    EXPECT_DOUBLE_EQ(ch.GetRange(), 6.0);
    EXPECT_TRUE(ch.IsInverted());

    ch.SetScale(3.0, 3.0); // refused
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 1.0);
    ch.SetScale(std::nan(""), 0.0);
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 1.0);
    // An accepted SetScale also becomes the preferred scale: after zooming in, SetPreferedScale
    // returns to 4 and 2. The refused calls above left no trace in it.
    ch.SetScale(4.0, 2.0);
    ch.ZoomIn();
    ch.SetPreferedScale();
    EXPECT_DOUBLE_EQ(ch.GetYMax(), 4.0);
    EXPECT_DOUBLE_EQ(ch.GetRange(), 2.0);
}

TEST_F(DisplayChannel, EveryScaleChangePostsOneEventThatReachesTheApplication)
{
    // The events are delivered to the application object, so without one the counts below would
    // mean nothing.
    ASSERT_NE(wxAppConsole::GetInstance(), nullptr);
    AppEventCounter events;
    CDisplayChannel ch(0, 0, &units, nullptr);
    Fill({&ch}, {Ramp(11)}, 11, 100.0f);
    // Discards what construction and filling may have posted, so that the counting starts at the
    // first operation.
    events.Take();

    const std::vector<std::function<void()>> operations = {
        [&] { ch.AutoScale(false); }, [&] { ch.ZoomIn(); },          [&] { ch.ZoomOut(); },
        [&] { ch.AddOffset(1.0f); },  [&] { ch.Invert(); },          [&] { ch.SetPreferedScale(); },
        [&] { ch.SetScale(2.0, 1.0); }, [&] { ch.AddTimeOffsetPoints(3.0); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        operations[i]();
        EXPECT_EQ(events.Take(), 1) << "operation " << i;
        EXPECT_EQ(events.LastId(), -1);
    }
    // Reading the time offset also clears it. It is meant for a single reader, and a second call
    // gets 0.
    EXPECT_DOUBLE_EQ(ch.GetTimeOffsetPoints(), 3.0);
    EXPECT_DOUBLE_EQ(ch.GetTimeOffsetPoints(), 0.0);

    // Without units settings nothing changes and nothing is posted.
    CDisplayChannel bare;
    // Data can be added without units settings; the scale operations that follow must simply do
    // nothing.
    bare.AddData(1.0f);
    bare.AutoScale(false);
    bare.AutoScale(true);
    bare.ZoomIn();
    bare.ZoomOut();
    bare.AddOffset(2.0f);
    bare.Invert();
    bare.SetScale(1.0, 0.0);
    bare.SetPreferedScale();
    EXPECT_EQ(events.Take(), 0);
    EXPECT_DOUBLE_EQ(bare.GetYMax(), 5.0);
    EXPECT_DOUBLE_EQ(bare.GetYMin(), -5.0);
    // SetYMax works without units, since the channel then holds the limit itself.
    bare.SetYMax(7.0);
    EXPECT_DOUBLE_EQ(bare.GetYMax(), 7.0);
}

TEST_F(DisplayChannel, PaddingAndSweepAveraging)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    ch.ReserveDataSize(2, 1);
    ch.AddData(4.0f);
    ch.AddData(7.0f);
    // Padding repeats the last value when at least two points exist. With one point or none, as in
    // the next two cases, it fills with 0.
    ch.PadDataIfNecessary(5);
    EXPECT_EQ(Buffer(ch), (std::vector<float>{4, 7, 7, 7, 7}));
    EXPECT_EQ(ch.GetSize(), 5);
    ch.ReserveDataSize(1, 1);
    ch.AddData(4.0f);
    ch.PadDataIfNecessary(5);
    EXPECT_EQ(Buffer(ch), (std::vector<float>{4, 0, 0, 0, 0}));
    ch.ReserveDataSize(1, 1);
    ch.PadDataIfNecessary(3);
    EXPECT_EQ(Buffer(ch), (std::vector<float>{0, 0, 0}));

    // Two sweeps of three points, filled as the sweep display does (one separator per sweep).
    ch.ReserveDataSize(3, 2);
    for (float v : {1, 2, 3, 5, 6, 7})
        ch.AddData(v);
    CDisplayChannel::SetBlockSeparators({3, 6});
    // False keeps the sweeps and stores the average beside them: (1 + 5) / 2 = 3, then 4 and 5. On
    // the scale from -5 to 5 the 4 is drawn at 0.9.
    ch.AverageSweeps(false);
    EXPECT_EQ(std::vector<float>(ch.GetAverageData().begin(), ch.GetAverageData().end()), (std::vector<float>{3, 4, 5}));
    EXPECT_FLOAT_EQ(ch.GetScaledAverageDataForGraph(1), 0.9f);
    EXPECT_EQ(ch.GetDisplayDataSize(), 6);
    // True puts the average in place of the sweeps. The sweep count and separators must shrink
    // along with the buffer, or later readers would look for a second sweep that is gone.
    ch.AverageSweeps(true);
    EXPECT_EQ(Buffer(ch), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(ch.GetAverageSize(), 0);
    EXPECT_EQ(CDisplayChannel::m_num_sweeps, 1);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{3}));

    // Sweeps of unequal length average what exists; separators past the buffer are not read.
    ch.ReserveDataSize(3, 3);
    for (float v : {1, 2, 3, 3, 5, 100})
        ch.AddData(v);
    // The six values split into 1 2 3, then 3, then 5 100, because the separator 9 is cut at the
    // buffer's end. Each point is divided by the number of sweeps that reach it: 9 / 3 = 3, 102 /
    // 2 = 51 and 3 / 1 = 3.
    CDisplayChannel::SetBlockSeparators({3, 4, 9});
    ch.AverageSweeps(false);
    EXPECT_EQ(std::vector<float>(ch.GetAverageData().begin(), ch.GetAverageData().end()), (std::vector<float>{3, 51, 3}));
}

TEST_F(DisplayChannel, FillRemovesTheLastSeparatorAndShortensThePointCount)
{
    CDisplayChannel a(0, 0, &units, nullptr);
    CDisplayChannel b(1, 0, &units, nullptr);
    // Both channels receive the two ramps one after the other as sweeps of 4 and 3 points. The
    // separator at 7 closes the last sweep and is removed, leaving 4. The last value, 2, then pads
    // the buffer to 10.
    Fill({&a, &b}, {Ramp(4), Ramp(3)}, 10, 250.0f);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{4}));
    EXPECT_EQ(CDisplayChannel::m_current_display_speed, 250.0f);
    EXPECT_EQ(CDisplayChannel::m_num_data_points, 10); // padded to the requested width
    EXPECT_EQ(Buffer(b), (std::vector<float>{0, 1, 2, 3, 0, 1, 2, 2, 2, 2}));
    a.ReserveDataSize(10, 1);
    // Reporting fewer points than were reserved shortens the common window to 6.
    a.OnDoneAddingData(6, 100.0f);
    EXPECT_EQ(CDisplayChannel::m_num_data_points, 6);
}

TEST_F(DisplayChannel, OnlineWindowSeparatorsAndMarks)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    std::deque<float> ring(1000, 0.0f);
    ch.SetOnlineData(&ring, 100, 1000, nullptr);
    // A start before the ring's beginning wraps from its end: 1000 - 10 = 990. The length -1 means
    // that the window length stays as it is.
    ch.SetStartIndex(-10, -1, true);
    int start = 0;
    EXPECT_EQ(ch.GetOnlineBufferSize(start), 1000);
    EXPECT_EQ(start, 990);
    // The ring position is 2500 modulo 1000 = 500, while m_start_index keeps the unwrapped 2500.
    // Shifts of separators and marks are measured on the unwrapped value.
    ch.SetStartIndex(2500, 40, true);
    ch.GetOnlineBufferSize(start);
    EXPECT_EQ(start, 500);
    EXPECT_EQ(CDisplayChannel::m_online_display_points, 40);
    EXPECT_EQ(CDisplayChannel::m_start_index, 2500);

    // Offline only sets the start to 0 (and the window length when given).
    ch.SetStartIndex(77, -1, false);
    EXPECT_EQ(CDisplayChannel::m_start_index, 0);
    EXPECT_EQ(CDisplayChannel::m_online_display_points, 40);
    ch.SetStartIndex(77, 12, false);
    EXPECT_EQ(CDisplayChannel::m_online_display_points, 12);
    ch.GetOnlineBufferSize(start);
    // Offline calls leave the ring position alone, so it is still 500 from the last online call.
    EXPECT_EQ(start, 500);

    // Moving forward lowers separators and marks; those not above 0 go.
    std::list<CMark> marks;
    MarkValue m;
    m.m_display_index = 30;
    marks.emplace_back(m);
    m.m_display_index = 3;
    marks.emplace_back(m);
    m.m_display_index = -4;
    marks.emplace_back(m);
    // The static pointer refers to this local list, so the list has to outlive the window moves
    // that follow.
    CDisplayChannel::p_mark_vector = &marks;
    CDisplayChannel::SetBlockSeparators({5, 20, 50});
    // Sets the origin to 0 first, so that the next call is a forward move of exactly 10.
    ch.SetStartIndex(0, -1, true);
    ch.SetStartIndex(10, -1, true);
    // 5 falls to -5 and is removed, while 20 and 50 become 10 and 40.
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{10, 40}));
    std::vector<int> shown;
    for (const CMark& mark : marks)
        shown.push_back(mark.GetDisplayIndex());
    // Marks stay in the list even when they leave the window. 3 becomes -7, but -4 was already
    // outside and is not lowered further.
    EXPECT_EQ(shown, (std::vector<int>{20, -7, -4}));
    // The move is 60 - 10 = 50, more than the largest remaining separator, 40, so none is left.
    ch.SetStartIndex(60, -1, true);
    EXPECT_TRUE(CDisplayChannel::GetBlockSeparators().empty());
    // Moving back shifts nothing.
    CDisplayChannel::SetBlockSeparators({5});
    ch.SetStartIndex(20, -1, true);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{5}));

    // A change of the width moves separators and (only for a narrower window) marks.
    CDisplayChannel::m_num_data_points = 100;
    CDisplayChannel::SetBlockSeparators({30, 80});
    m.m_display_index = 20;
    marks.front() = CMark(m);
    // The window loses 10 points, and separators and the mark move left by 10 to keep their
    // distance from its right edge.
    ch.SetNumPoints(90);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{20, 70}));
    EXPECT_EQ(marks.front().GetDisplayIndex(), 10);
    // Widening brings the separators back to 30 and 80, but the mark stays at 10. Narrowing and
    // widening again is therefore not neutral for marks.
    ch.SetNumPoints(100);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{30, 80}));
    EXPECT_EQ(marks.front().GetDisplayIndex(), 10);
    EXPECT_EQ(CDisplayChannel::m_online_display_points, 100);

    // Leaving a paused display returns to the live window.
    ch.AddData(1.0f, 5);
    // 1005 lies 5 past one full turn of the ring. StopPausedData empties the display buffer and
    // brings the start index back into the ring: 1005 - 1000 = 5.
    ch.SetStartIndex(1005, -1, true);
    ch.StopPausedData();
    EXPECT_EQ(ch.GetDisplayDataSize(), 0);
    EXPECT_EQ(CDisplayChannel::m_start_index, 5);

    // Detaching.
    ch.SetOnlineData(nullptr, 0, 0, nullptr);
    // After detaching, the online reads give 0 and must not touch the old ring, which its owner
    // may then destroy.
    EXPECT_EQ(ch.GetOnlineScaledDataForGraph(0), 0.0f);
    EXPECT_EQ(ch.GetOnlineValueAtCursor(0), 0.0);
}

TEST_F(DisplayChannel, ScaledReadsAndValues)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    Fill({&ch}, {{-5.0f, 5.0f, 0.0f, 2.5f}}, 4, 100.0f);
    // Samples are mapped so that the lower limit gives 0 and the upper 1. For 2.5 between -5 and 5
    // that is 7.5 / 10 = 0.75. Indexes outside the buffer give 0, the same as a sample at the
    // lower limit.
    EXPECT_FLOAT_EQ(ch.GetScaledDataForGraph(0), 0.0f);
    EXPECT_FLOAT_EQ(ch.GetScaledDataForGraph(1), 1.0f);
    EXPECT_FLOAT_EQ(ch.GetScaledDataForGraph(2), 0.5f);
    EXPECT_FLOAT_EQ(ch.GetScaledDataForGraph(3), 0.75f);
    EXPECT_EQ(ch.GetScaledDataForGraph(4), 0.0f);
    EXPECT_EQ(ch.GetScaledDataForGraph(-1), 0.0f);
    EXPECT_EQ(ch.GetScaledAverageDataForGraph(0), 0.0f);
    EXPECT_DOUBLE_EQ(ch.GetOfflineValueAtCursor(3), 2.5);
    EXPECT_EQ(ch.GetOfflineValueAtCursor(4), 0.0);
    EXPECT_DOUBLE_EQ(ch.GetMeanValue(0, 3), 0.0);
    // Samples 1 and 2 are averaged: (5 + 0) / 2 = 2.5. An empty span such as 2 to 2 gives 0 and
    // not a division by zero.
    EXPECT_DOUBLE_EQ(ch.GetMeanValue(1, 3), 2.5);
    EXPECT_EQ(ch.GetMeanValue(1, 4), 0.0); // the end must lie inside the window
    EXPECT_EQ(ch.GetMeanValue(2, 2), 0.0);

    std::deque<float> ring = {5.0f, 0.0f, -5.0f};
    ch.SetOnlineData(&ring, 2, 3, nullptr);
    EXPECT_FLOAT_EQ(ch.GetOnlineScaledDataForGraph(0), 1.0f);
    EXPECT_FLOAT_EQ(ch.GetOnlineScaledDataForGraph(2), 0.0f);
    EXPECT_EQ(ch.GetOnlineScaledDataForGraph(3), 0.0f);
    EXPECT_DOUBLE_EQ(ch.GetOnlineValueAtCursor(1), 0.0);
    // The cursor counts from the window's start, so with start 1 cursor 1 reads slot 2, which
    // holds -5. GetOnlineScaledDataForGraph takes the ring slot itself.
    ch.SetStartIndex(1, -1, true);
    EXPECT_DOUBLE_EQ(ch.GetOnlineValueAtCursor(1), -5.0);
    EXPECT_EQ(ch.GetOnlineValueAtCursor(2), 0.0); // past the online window
    // A ring smaller than the size it was attached with is never read past its end.
    std::deque<float> small = {1.0f};
    ch.SetOnlineData(&small, 2, 1000, nullptr);
    EXPECT_EQ(ch.GetOnlineScaledDataForGraph(5), 0.0f);

    // Equal or non-finite limits read 0, never a division by zero.
    for (auto [ymax, ymin] : {std::pair{2.0, 2.0}, std::pair{HUGE_VAL, 0.0}, std::pair{1.0, std::nan("")}}) {
        units.m_scale_max = ymax;
        units.m_scale_min = ymin;
        CDisplayChannel flat(0, 0, &units, nullptr);
        flat.AddData(3.0f);
        std::deque<float> r = {1.0f};
        flat.SetOnlineData(&r, 1, 1, nullptr);
        // The added 3 stands behind the two zeros of a new channel, so index 2 reaches a real
        // sample and the 0 comes from the unusable limits.
        EXPECT_EQ(flat.GetScaledDataForGraph(2), 0.0f);
        EXPECT_EQ(flat.GetOnlineScaledDataForGraph(0), 0.0f);
        EXPECT_FALSE(std::isnan(flat.GetScaledDataForGraph(0)));
    }

    CDisplayChannel bare;
    EXPECT_EQ(bare.GetScaledDataForGraph(0), 0.0f);
}

TEST_F(DisplayChannel, CursorValueAndMeanReadTheSameDisplayIndexesWhereverTheLiveWindowStands)
{
    // The live window's start (a ring position) has no bearing on the display buffer: the value
    // at a cursor and the mean between two cursors read the same points.
    CDisplayChannel ch(0, 0, &units, nullptr);
    Fill({&ch}, {Ramp(20)}, 20, 100.0f);
    for (int start : {0, 5, 19}) {
        ch.SetStartIndex(start, -1, true);
        EXPECT_DOUBLE_EQ(ch.GetOfflineValueAtCursor(2), 2.0) << "start " << start;
        EXPECT_DOUBLE_EQ(ch.GetMeanValue(2, 4), 2.5) << "start " << start;
        // Samples 10 to 18 are averaged: 126 / 9 = 14. An end of 20 equals the buffer size and is
        // refused, although sample 19 exists.
        EXPECT_DOUBLE_EQ(ch.GetMeanValue(10, 19), 14.0) << "start " << start;
        EXPECT_EQ(ch.GetMeanValue(10, 20), 0.0) << "start " << start;
    }
}

TEST_F(DisplayChannel, AudioFramesFollowTheRatio)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    Fill({&ch}, {{-5.0f, 5.0f, 0.0f}}, 3, 100.0f);
    ch.SetAudioStartIndex(0, 200.0f); // two frames per point
    // Each frame takes two floats, so 7 frames need 14. The -1 cannot result from scaling and
    // would show a float left unwritten.
    std::vector<float> out(2 * 7, -1.0f);
    ch.GetAudioData(out.data(), 7);
    // The points scale to 0, 1 and 0.5, and each fills two frames, hence four floats. The seventh
    // frame lies past the data and is silent.
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0}));
    // A rate of 0 gives silence and returns.
    ch.SetAudioStartIndex(0, 0.0f);
    ch.GetAudioData(out.data(), 7);
    EXPECT_EQ(out, std::vector<float>(14, 0.0f));
}

TEST_F(DisplayChannel, WindowMovesWhileAnotherThreadReads)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    // 997 has no factor in common with the recorder's step of 7, so the window's start keeps
    // falling on different slots and wraps at varying places.
    constexpr int RING = 997;
    std::deque<float> ring(RING);
    // Values from -5 to 4 scale to between 0 and 0.9, so a result outside 0 to 1 points to a bad
    // read.
    for (int i = 0; i < RING; ++i)
        ring[static_cast<size_t>(i)] = static_cast<float>(i % 10) - 5.0f;
    ch.SetOnlineData(&ring, 200, RING, nullptr);
    std::list<CMark> marks(20);
    CDisplayChannel::p_mark_vector = &marks;
    // The forward moves add up to 199997. The first separator is removed on the way and the second
    // ends at 3, so removal and shifting both happen while the other thread reads.
    CDisplayChannel::SetBlockSeparators({100000, 200000});

    std::atomic<bool> done{false};
    std::atomic<bool> reading{false};
    std::thread recorder([&] {
        // On a busy machine the writes could otherwise all be over before the first read.
        while (!reading)
            std::this_thread::yield();
        for (int written = 0; written < 200000; written += 7)
            ch.SetStartIndex(written - 200, 200, true);
        done = true;
    });
    long reads = 0;
    bool bad = false;
    // Lets the recorder start. Reading at least once before testing done ensures that the loop
    // can't finish without a read.
    reading = true;
    do {
        int start = -1;
        const int size = ch.GetOnlineBufferSize(start);
        if (size != RING || start < 0 || start >= RING)
            bad = true;
        // Up to nine of these slots can lie past the ring's end. Such reads must also give a value
        // in range.
        for (int i = start; i < start + 10; ++i) {
            const float v = ch.GetOnlineScaledDataForGraph(i);
            if (v < 0.0f || v > 1.0f)
                bad = true;
        }
        const wxString text = ch.GetValueUnitsString(true);
        if (!text.StartsWith(wxT("Value = ")))
            bad = true;
        // Iterates over the result of a single call. Separators at or below 0 have left the
        // window, so a reader must not see one halfway through a shift.
        for (int s : CDisplayChannel::GetBlockSeparators())
            if (s <= 0)
                bad = true;
        ++reads;
    } while (!done);
    // The recorder uses ch, the ring and the marks, all local to this test, so it must have ended
    // before they are destroyed.
    recorder.join();
    EXPECT_FALSE(bad);
    EXPECT_GT(reads, 0);
}
