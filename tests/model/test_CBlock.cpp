/*
 * Checks the in-memory block: how settings become an ordered channel list, what the different
 * kinds of copying carry over, how marks are edited and turned into time records, and how computed
 * channels are refreshed. Settings come first, then SetupDataChannels builds the recorded
 * channels, samples are appended to them and CalculateNumPointsInBlock brings the block's count up
 * to date. UpdateChannelData then computes the derived channels and makes samples available by
 * channel id; ResetPointers withdraws them until the next update.
 */
#include "BlockFixtures.h"

#include "common/BusyIndicator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace blocktest;

TEST(BlockLayout, SingleDevice)
{
    CBlock block(0);
    block.SetAcqSettings(MakeSettings({0, 1, 2, 3, 4}));
    ASSERT_EQ(block.SetupDataChannels(), 0);
    EXPECT_EQ(ChannelIds(block), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(block.GetDeviceChCounts(), (std::vector<int>{5}));
}

TEST(BlockLayout, MaskedIndexWithoutUnitsGetsNoChannel)
{
    CBlock block(0);
    // The settings have units for 6 analog inputs and 2 stimulators. Analog 5 is the last one with
    // a unit, while analog 63 and stimulator 2 lie beyond and get no channel, although they are
    // switched on.
    block.SetAcqSettings(MakeSettings({0, 5, 63}, {2}, {}, 6, 2));
    block.SetupDataChannels();
    EXPECT_EQ(ChannelIds(block), (std::vector<int>{0, 5}));
}

TEST(BlockLayout, TwoDevicesKeepTheirOrderThroughEveryRebuild)
{
    CBlock block(0);
    block.SetAcqSettings(TwoDeviceSettings());
    block.SetupDataChannels();
    // Device 1 holds analog 0 and 1 and stimulator 0, device 2 holds analog 9, so 65 comes before
    // 9. Samples are matched to channels by position, which is why no rebuild or copy may sort
    // this list by id.
    const std::vector<int> order{0, 1, 65, 9};
    EXPECT_EQ(ChannelIds(block), order);
    EXPECT_EQ(block.GetDeviceChCounts(), (std::vector<int>{3, 1}));

    block.ResetPointers();
    EXPECT_EQ(ChannelIds(block), order);

    CBlock copy;
    copy.CopyBlockData(block);
    EXPECT_EQ(ChannelIds(copy), order);

    CBlock moved;
    // Moving hands the channels over, so the source is left with none.
    moved.MoveBlockData(copy);
    EXPECT_EQ(ChannelIds(moved), order);
    EXPECT_TRUE(ChannelIds(copy).empty());

    // A shell copy over a block that has its channels keeps its own channels in that order.
    CBlock shell;
    shell.CopyBlockData(block);
    // Plain assignment takes the settings but not the source's channels. The shell has channels
    // only because CopyBlockData gave them to it before.
    shell = block;
    EXPECT_EQ(ChannelIds(shell), order);
}

TEST(BlockLayout, DigitalInputTakesItsUnitsCalibration)
{
    CAcquisitionSettings s = MakeSettings({0}, {}, {1});
    s.m_din_units[1].m_cal_slope = 2.5;
    s.m_din_units[1].m_cal_offset = -1.0;
    CBlock block(0);
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    const auto channels = block.GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), 2u);
    // Digital inputs start at id 96, so input 1 is 97. Its calibration must come from unit 1, not
    // from the first entry in the list.
    EXPECT_EQ(channels[1]->GetChannelIndex(), 97);
    EXPECT_EQ(channels[1]->GetKind(), 2);
    EXPECT_DOUBLE_EQ(channels[1]->GetSlope(), 2.5);
    EXPECT_DOUBLE_EQ(channels[1]->GetOffset(), -1.0);
}

TEST(BlockLayout, ComputedChannelsFromTheSettings)
{
    CAcquisitionSettings s = MakeSettings({0});
    s.m_comp_settings.resize(2);
    s.m_comp_units.resize(2);
    s.m_comp_units[1].m_cal_slope = 3.0;
    CBlock block(0);
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    ASSERT_EQ(block.GetCompChannels().size(), 2u);
    // Computed ids start at 128, so the second one is 129. Computed channels are kept in a list of
    // their own and do not show up among the recorded ids.
    EXPECT_EQ(block.GetCompChannels()[1].GetChannelIndex(), 129);
    EXPECT_EQ(block.GetCompChannels()[1].GetKind(), 3);
    EXPECT_DOUBLE_EQ(block.GetCompChannels()[1].GetSlope(), 3.0);
    EXPECT_EQ(ChannelIds(block), (std::vector<int>{0}));
}

TEST(Block, NamesAndCopies)
{
    CBlock block(4);
    // The high 16 bits hold 3 and the low 16 bits hold 2, giving "3:2". With a group of 0 the name
    // is the block index plus one, so block 4 is "5". A name set by hand takes precedence over
    // both.
    block.GetAcqSettings().m_sweep_group = 0x00030002;
    EXPECT_EQ(block.GetBlockName(), wxT("3:2"));
    block.GetAcqSettings().m_sweep_group = 0;
    EXPECT_EQ(block.GetBlockName(), wxT("5"));
    block.SetBlockName(wxT("Baseline"));
    EXPECT_EQ(block.GetBlockName(), wxT("Baseline"));

    block.SetAcqSettings(MakeSettings({0, 1}));
    block.GetAcqSettings().m_speed = 250.0;
    block.SetupDataChannels();
    block.AddMark(wxT("m"), 3L, -1);
    // The copy constructor makes a shell: index and settings come along, channels and marks do
    // not. CopyBlockData is the call that also brings the channels and marks.
    CBlock copy(block);
    EXPECT_EQ(copy.GetBlkIndex(), 4);
    EXPECT_DOUBLE_EQ(copy.GetAcqSettings().m_speed, 250.0);
    EXPECT_TRUE(copy.GetRecordedChannelVectors().empty());
    EXPECT_TRUE(copy.GetMarks().empty());
    EXPECT_TRUE(CBlock(1) < CBlock(2));
}

TEST(Block, CopyBlockDataCopiesChannelsWithoutSamplesAndMoveExchangesThem)
{
    CBlock block(2);
    block.SetAcqSettings(MakeSettings({0, 1}));
    block.SetupDataChannels();
    for (CDataChannel* ch : block.GetRecordedChannelVectors())
        for (int i = 0; i < 10; ++i)
            ch->AppendToOfflineDisplayData(i);
    // Appending to the channels leaves the block's own count as it was; this call takes it from
    // the channels.
    block.CalculateNumPointsInBlock();
    ASSERT_EQ(block.GetNumPoints(), 10);
    block.AddMark(wxT("m"), 3L, -1);

    CBlock copy;
    copy.CopyBlockData(block);
    EXPECT_EQ(copy.GetBlkIndex(), 2);
    // The copied channels are empty, so the count must be 0 and not the source's 10, while the
    // mark is copied.
    EXPECT_EQ(copy.GetNumPoints(), 0);
    EXPECT_EQ(copy.GetMarks().size(), 1u);

    CBlock moved;
    moved.MoveBlockData(block);
    EXPECT_EQ(moved.GetNumPoints(), 10);
    EXPECT_EQ(moved.GetRecordedChannelVectors()[1]->GetNumPointsInChannel(), 10);
    EXPECT_EQ(moved.GetMarks().size(), 1u);
    EXPECT_TRUE(block.GetMarks().empty());
}

TEST(BlockMarks, AddFindEditDelete)
{
    CBlock block(0);
    block.GetAcqSettings().m_speed = 100.0;
    // The floating-point overload takes seconds and the long overload takes a point. 0.5 s at 100
    // points per second is point 50, and 0.505 s gives 50.5, cut to 50 as well, so the second mark
    // is refused with 52. The long overload accepts a second mark on the same point.
    EXPECT_EQ(block.AddMark(wxT("a"), 0.5, -1), 0);
    EXPECT_EQ(block.AddMark(wxT("b"), 0.505, -1), 52); // also point 50
    EXPECT_EQ(block.AddMark(wxT("c"), 50L, -1), 0);
    EXPECT_EQ(block.GetMarks().size(), 2u);
    EXPECT_EQ(block.AddMark(wxT("R wave"), 101L, 3), 0);
    EXPECT_EQ(block.AddMark(wxT(""), 7L, -1), 0);
    // An empty text is replaced by a numbered one. The number is the count of marks already
    // present, here three.
    EXPECT_EQ(block.GetMarks().back().GetText(), wxT("mark #3"));
    EXPECT_EQ(block.GetMarks().back().GetBlockIndex(), 0);

    CBlock finder(0);
    finder.AddMark(wxT("R"), 100L, 1);
    finder.AddMark(wxT("R"), 101L, 2);
    wxString found;
    int ch = -9;
    // The search starts after the given point, so the mark at 100 itself is not found. The last
    // argument asks for the whole text to match: "R" finds "R wave" without it and fails with it,
    // which also clears the found text.
    EXPECT_EQ(finder.FindMark(100, wxT("R"), found, ch, true), 101);
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(block.FindMark(0, wxT("R"), found, ch, false), 101);
    EXPECT_EQ(found, wxT("R wave"));
    EXPECT_EQ(block.FindMark(0, wxT("R"), found, ch, true), -1);
    EXPECT_TRUE(found.empty());

    // Marks are addressed by an index of their own and not by their place in the list. A wrong
    // block index gives 36, and a mark that is not there gives 41.
    const int index = block.GetMarks().front().GetMarkIndex();
    EXPECT_EQ(block.SetMarkText(1, index, wxT("x")), 36);
    EXPECT_EQ(block.SetMarkText(0, -77, wxT("x")), 41);
    EXPECT_EQ(block.SetMarkText(0, index, wxT("Systole")), 0);
    // Changing the text also resets the width to its length; "Systole" has 7 letters.
    EXPECT_EQ(block.GetMarks().front().GetWidth(), 7);
    EXPECT_EQ(block.EditMark(0, index, 4, 0.25), 0);
    EXPECT_DOUBLE_EQ(block.GetMarks().front().GetChYPos(), 0.25);
    // Channel -1 ties the mark to no channel, so the height passed with it is dropped and -1 is
    // stored.
    EXPECT_EQ(block.EditMark(0, index, -1, 0.25), 0);
    EXPECT_DOUBLE_EQ(block.GetMarks().front().GetChYPos(), -1.0);
    block.EditMark(0, index, 4, 0.25);
    block.ResetMarkLocation(0, block.GetMarks().front());
    EXPECT_EQ(block.GetMarks().front().GetCh(), -1);
    EXPECT_EQ(block.DeleteMark(3, index), 36);
    EXPECT_EQ(block.DeleteMark(0, index), 0);
    EXPECT_EQ(block.DeleteMark(0, index), 41);
}

TEST(BlockMarks, TimeRecordsAcrossBlocks)
{
    const wxDateTime start1(1, wxDateTime::Mar, 2024, 10, 0, 0, 0);
    const wxDateTime start2(1, wxDateTime::Mar, 2024, 11, 0, 0, 0);
    CBlock first(0), second(1);
    for (CBlock* b : {&first, &second}) {
        b->GetAcqSettings().m_speed = 100.0;
        b->SetNumPoints(1000);
    }
    first.GetAcqSettings().m_start_datetime = start1;
    second.GetAcqSettings().m_start_datetime = start2;
    second.AddMark(wxT("mid"), 250L, -1);
    second.AddMark(wxT("end"), 1000L, -1);

    std::vector<MarkValueTime> records;
    // t0 is the running start time of the next block. Each block has 1000 points at 100 per second
    // and adds 10 s, so the second starts at 10 and its mark at point 250 lies at 12.5 s. The mark
    // at point 1000 would fall on 20 s, just past the block's last point, and gives no record.
    double t0 = 0.0;
    first.GetMarkValuesAndTimes(records, t0);
    second.GetMarkValuesAndTimes(records, t0);
    EXPECT_DOUBLE_EQ(t0, 20.0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].m_time, 12.5, 1e-12);
    EXPECT_EQ(records[0].m_abs_time, start2 + wxTimeSpan(0, 0, 2, 500));
    EXPECT_DOUBLE_EQ(records[0].m_value, 0.0);

    // A record at t0 + span belongs to the next block; an invalid date deletes the mark.
    records[0].m_text = wxT("edited");
    records[0].m_width = 2;
    MarkValueTime boundary = records[0];
    boundary.m_time = 20.0;
    boundary.m_text = wxT("boundary");
    records.push_back(boundary);
    t0 = 10.0;
    // t0 has to be set back to this block's start first, because the block picks its records from
    // the range between t0 and t0 + 10 s.
    second.SetMarkValuesAndTimes(records, t0);
    EXPECT_DOUBLE_EQ(t0, 20.0);
    EXPECT_EQ(second.GetMarks().front().GetText(), wxT("edited"));
    EXPECT_EQ(second.GetMarks().front().GetWidth(), 2);

    records.resize(1);
    records[0].m_abs_time = wxDateTime();
    t0 = 10.0;
    second.SetMarkValuesAndTimes(records, t0);
    EXPECT_EQ(second.GetMarks().size(), 1u);
    EXPECT_EQ(second.GetMarks().front().GetText(), wxT("end"));
}

TEST(BlockMarks, ABlockWithoutAPossibleSpeedGivesNoTimeRecords)
{
    // Speeds that no file may give (they are refused when read): the point times are never
    // computed from them.
    for (const double speed : {0.0, -100.0, 1e-9, 1e12, std::nan("")}) {
        CBlock block(0);
        block.GetAcqSettings().m_speed = speed;
        block.GetAcqSettings().m_start_datetime = wxDateTime(1, wxDateTime::Mar, 2024, 10, 0, 0, 0);
        block.SetNumPoints(2147483647);
        block.AddMark(wxT("late"), 2147483000L, -1);
        std::vector<MarkValueTime> records;
        double t0 = 5.0;
        block.GetMarkValuesAndTimes(records, t0);
        EXPECT_TRUE(records.empty()) << speed;
        // t0 goes on to the next block as its start time, so an infinite or undefined value here
        // would spoil the times of all blocks after it.
        EXPECT_TRUE(std::isfinite(t0)) << speed;
    }
}

TEST(BlockMarks, RecordValueIsTheSampleOnTheMarksChannel)
{
    CBlock block(0);
    block.SetAcqSettings(MakeSettings({0, 1}));
    block.SetupDataChannels();
    // The channel that carries the mark gets twice the point number and the other one zeros, so a
    // value read from the wrong channel shows up as 0. Point 4 gives 8.
    for (int i = 0; i < 10; ++i)
        block.GetRecordedChannelVectors()[1]->AppendToOfflineDisplayData(i * 2.0);
    for (int i = 0; i < 10; ++i)
        block.GetRecordedChannelVectors()[0]->AppendToOfflineDisplayData(0.0);
    block.CalculateNumPointsInBlock();
    CAcquisitionSettings current = block.GetAcqSettings();
    // Samples are handed out by channel id only after an update, so without this call the record
    // could not get its value.
    block.UpdateChannelData(current);
    block.AddMark(wxT("v"), 4L, 1);
    std::vector<MarkValueTime> records;
    double t0 = 0.0;
    block.GetMarkValuesAndTimes(records, t0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].m_value, 8.0);
    EXPECT_TRUE(records[0].m_abs_time.IsValid());
}

namespace {

// Counts both calls separately, so a test can see that each start of the busy state is matched by
// an end, even when a computation fails.
class CountingBusy : public CBusyIndicator
{
public:
    void BeginBusy() override { ++begun; }
    void EndBusy() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

} // namespace

TEST(BlockUpdate, ComputedChannelsAndTheirCodes)
{
    CBlock block(0);
    CAcquisitionSettings s = MakeSettings({0, 1});
    s.m_speed = 50.0;
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    for (CDataChannel* ch : block.GetRecordedChannelVectors())
        for (int i = 0; i < 5; ++i)
            ch->AppendToOfflineDisplayData(i + 1.0);
    block.CalculateNumPointsInBlock();

    CAcquisitionSettings current = s;
    current.m_comp_settings.resize(2);
    current.m_comp_units.resize(2);
    current.m_comp_settings[0].m_raw_ch[0] = 1;
    current.m_comp_units[0].m_cal_slope = 10.0;
    current.m_comp_settings[1].m_fn_type = 12; // EEG band powers need 100 samples per second
    current.m_comp_settings[1].m_sub_fn_type = 7;
    current.m_comp_settings[1].m_raw_ch[0] = 0;

    CountingBusy busy;
    SetBusyIndicator(&busy);
    // The second computed channel needs 100 samples per second and the block has 50, hence 34. The
    // same failure is reported once: the next update gives 0 although the channel still cannot be
    // computed, so 0 does not mean that all channels have data.
    EXPECT_EQ(block.UpdateChannelData(current), 34);
    EXPECT_EQ(block.UpdateChannelData(current), 0);
    // The indicator is a local object, so the global pointer has to be cleared before it goes out
    // of scope.
    SetBusyIndicator(nullptr);
    EXPECT_EQ(busy.begun, 2);
    EXPECT_EQ(busy.ended, 2);

    float speed = 0.0f;
    const std::deque<float>* comp = block.GetConstDataVector(128, speed);
    ASSERT_NE(comp, nullptr);
    EXPECT_FLOAT_EQ(speed, 50.0f);
    // The source is channel 1 with samples 1 to 5, multiplied by the computed channel's slope of
    // 10. The failed channel 129 and the unused id 5 both give null.
    EXPECT_EQ(std::vector<float>(comp->begin(), comp->end()), (std::vector<float>{10, 20, 30, 40, 50}));
    EXPECT_EQ(block.GetConstDataVector(129, speed), nullptr);
    EXPECT_NE(block.GetConstDataVector(1, speed), nullptr);
    EXPECT_EQ(block.GetConstDataVector(5, speed), nullptr);

    // Once the failure is gone the code may be reported again when it comes back.
    current.m_comp_settings[1].m_fn_type = 0;
    EXPECT_EQ(block.UpdateChannelData(current), 0);
    current.m_comp_settings[1].m_fn_type = 12;
    EXPECT_EQ(block.UpdateChannelData(current), 34);

    // After ResetPointers the computed channels are rebuilt from scratch.
    block.ResetPointers();
    EXPECT_TRUE(block.GetCompChannels().empty());
    EXPECT_EQ(block.UpdateChannelData(current), 34);
    EXPECT_EQ(block.GetCompChannels().size(), 2u);
}

TEST(BlockUpdate, ComputedChannelFollowsItsSource)
{
    CBlock block(0);
    CAcquisitionSettings s = MakeSettings({0});
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    CDataChannel* raw = block.GetRecordedChannelVectors()[0];
    raw->AppendToOfflineDisplayData(1.0);
    CAcquisitionSettings current = s;
    current.m_comp_settings.resize(1);
    current.m_comp_units.resize(1);
    current.m_comp_settings[0].m_raw_ch[0] = 0;
    block.UpdateChannelData(current);
    float speed;
    EXPECT_EQ(block.GetConstDataVector(128, speed)->size(), 1u);
    // A rescale marks the source changed, so the computed channel is recomputed.
    raw->AppendToOfflineDisplayData(2.0);
    // The new slope of 2 is applied to the stored samples 1 and 2, turning them into 2 and 4, and
    // the computed channel has to follow with the same values.
    raw->ChangeCalibration(0, 2.0, 0.0, true);
    block.UpdateChannelData(current);
    EXPECT_EQ(std::vector<float>(block.GetConstDataVector(128, speed)->begin(), block.GetConstDataVector(128, speed)->end()),
              (std::vector<float>{2, 4}));
}

TEST(BlockUpdate, ChannelLookupsFollowWhatTheBlockHoldsAcrossUpdates)
{
    CBlock block(0);
    CAcquisitionSettings s = MakeSettings({0}, {2});
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
    ASSERT_EQ(ChannelIds(block), (std::vector<int>{0, 67}));
    for (int i = 0; i < 3; ++i) {
        channels[0]->AppendToOfflineDisplayData(i + 1.0);
        channels[1]->AppendToOfflineDisplayData(-(i + 1.0));
    }
    block.CalculateNumPointsInBlock();
    float speed = 0.0f;
    // The value 999 stands for a null result, so that "no such channel" cannot be mistaken for a
    // channel without samples. None of the samples used here has that value.
    const auto samples = [&](int id) {
        const std::deque<float>* v = block.GetConstDataVector(id, speed);
        return v ? std::vector<float>(v->begin(), v->end()) : std::vector<float>{999.0f};
    };
    const std::vector<float> none{999.0f};
    // Nothing is handed out before the first update.
    EXPECT_EQ(samples(0), none);
    EXPECT_EQ(samples(67), none);

    CAcquisitionSettings current = s;
    block.UpdateChannelData(current);
    EXPECT_EQ(samples(0), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(samples(67), (std::vector<float>{-1, -2, -3}));
    // These ids lie next to the ones in use, at the start of the computed range and around 256,
    // and one is negative. A lookup must answer null for them and not reach outside its table.
    for (int id : {1, 66, 68, 128, 255, 256, -1})
        EXPECT_EQ(samples(id), none) << id;

    // A computed channel added later finds a source of any kind.
    current.m_comp_settings.resize(1);
    current.m_comp_units.resize(1);
    current.m_comp_settings[0].m_raw_ch[0] = 67;
    current.m_comp_units[0].m_cal_slope = 2.0;
    // The source is stimulator channel 67 with -1, -2 and -3, so a slope of 2 gives -2, -4 and -6.
    EXPECT_EQ(block.UpdateChannelData(current), 0);
    EXPECT_EQ(samples(128), (std::vector<float>{-2, -4, -6}));
    EXPECT_EQ(samples(67), (std::vector<float>{-1, -2, -3}));

    // Without it again, its id holds nothing; the recorded ids still answer.
    current.m_comp_settings.clear();
    current.m_comp_units.clear();
    block.UpdateChannelData(current);
    EXPECT_EQ(samples(128), none);
    EXPECT_EQ(samples(0), (std::vector<float>{1, 2, 3}));

    // A rebuilt channel list hands out nothing until it is updated again.
    block.ResetPointers();
    EXPECT_EQ(samples(0), none);
    block.UpdateChannelData(current);
    EXPECT_EQ(samples(67), (std::vector<float>{-1, -2, -3}));
}
