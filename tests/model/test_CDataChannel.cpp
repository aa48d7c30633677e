/*
 * Checks how a data channel turns raw values into samples, and how these move between the online
 * buffer, the samples and the values held during a pause. A raw value is stored as offset + value
 * * slope. WriteDataToOnlineBuffer puts the result into the buffer and also adds it to the
 * samples, or to the held samples while paused. Scope writes fill the buffer only, and
 * OnSweepAcquired then builds the samples from it. Each test makes its own channels, so no state
 * passes from one test to the next.
 */
#include "model/CDataChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives the tests the pause state that the recording sets.
class PausableChannel : public CDataChannel
{
public:
    using CDataChannel::CDataChannel;
    // In state 2 writes go to the held samples. In state 1 the next write joins them to the
    // samples and sets the state back to 0.
    void SetPauseState(int state) { m_pause_state = state; }
};

// Copies the samples into a vector, so that one EXPECT_EQ compares length, order and values with a
// literal list. The comparison is exact, which suits the small whole numbers used here.
std::vector<float> Samples(const CDataChannel& ch)
{
    return std::vector<float>(ch.GetSamples().begin(), ch.GetSamples().end());
}

} // namespace

TEST(DataChannel, KindFollowsTheId)
{
    // The plain class takes the kind from the id. Kind 0 lies on both sides of the others: 3 and
    // 130 give 0, while 70 gives 1 and 100 gives 2.
    EXPECT_EQ(CDataChannel(70).GetKind(), 1);
    EXPECT_EQ(CDataChannel(100).GetKind(), 2);
    EXPECT_EQ(CDataChannel(130).GetKind(), 0);
    EXPECT_EQ(CDataChannel(3).GetKind(), 0);
    EXPECT_EQ(CDataChannel().GetChannelIndex(), -1);
    // The derived classes fix the kind whatever the id says: 3 is kind 0 in the base class, but 1
    // and 2 here.
    EXPECT_EQ(CDacDataChannel(3).GetKind(), 1);
    EXPECT_EQ(CDinDataChannel(3).GetKind(), 2);
    CDinDataChannel din(97);
    EXPECT_EQ(CDinDataChannel(din).GetKind(), 2);
}

TEST(DataChannel, CalibrationAndRescaling)
{
    CDataChannel ch(0);
    ch.SetCalibration(0, 2.0, 1.0);
    ch.AppendToOfflineDisplayData(1.5);
    EXPECT_FLOAT_EQ(ch.GetData(0), 4.0f);
    // The stored value is scaled back with the old pair, (4 - 1) / 2 = 1.5, and then forward with
    // the new one, 0 + 1.5 * 4 = 6.
    ASSERT_EQ(ch.ChangeCalibration(0, 4.0, 0.0, true), 0);
    EXPECT_FLOAT_EQ(ch.GetData(0), 6.0f);
    EXPECT_DOUBLE_EQ(ch.GetSlope(), 4.0);
    EXPECT_DOUBLE_EQ(ch.GetOffset(), 0.0);
    EXPECT_TRUE(ch.IsChanged());
}

TEST(DataChannel, OffsetWithoutWithOffsetStaysPendingUntilTheNextRecordedSample)
{
    CDataChannel ch(1);
    ch.SetCalibration(1, 2.0, 1.0);
    ch.AppendToOfflineDisplayData(1.5); // 4.0
    // With false as the last argument the call still succeeds, but the offset 3 goes only into the
    // pending pair. The sample and the current offset stay as they are until a write.
    ASSERT_EQ(ch.ChangeCalibration(1, 2.0, 3.0, false), 0);
    EXPECT_FLOAT_EQ(ch.GetData(0), 4.0f);
    EXPECT_DOUBLE_EQ(ch.GetOffset(), 1.0);
    EXPECT_DOUBLE_EQ(ch.GetPendingOffset(), 3.0);

    ch.CreateOnlineCircularBuffer(10, 1);
    // The write makes the pending pair current before it scales its own value; with the old offset
    // the result would be 1 + 1 * 2 = 3. The buffer position 2 is independent of the sample index,
    // which is 1.
    const float v = ch.WriteDataToOnlineBuffer(1.0f, 2);
    EXPECT_FLOAT_EQ(v, 5.0f);                  // 3 + 1 * 2
    EXPECT_FLOAT_EQ(ch.GetData(0), 6.0f);      // 3 + (4 - 1) / 2 * 2
    EXPECT_FLOAT_EQ(ch.GetData(1), 5.0f);
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[2], 5.0f);
    EXPECT_DOUBLE_EQ(ch.GetOffset(), 3.0);
}

TEST(DataChannel, ForeignIdOrZeroSlopeRefusesTheChange)
{
    CDataChannel ch(1);
    ch.SetCalibration(1, 2.0, 1.0);
    ch.AppendToOfflineDisplayData(1.5);
    // The id must be the channel's own. A refused change returns 22 and touches neither the
    // samples nor the pending pair, so no later write can pick up half of it.
    EXPECT_EQ(ch.ChangeCalibration(2, 4.0, 0.0, true), 22);
    EXPECT_FLOAT_EQ(ch.GetData(0), 4.0f);
    EXPECT_DOUBLE_EQ(ch.GetPendingSlope(), 2.0);
    EXPECT_DOUBLE_EQ(ch.GetPendingOffset(), 1.0);

    // Rescaling needs the raw value back, (stored - offset) / slope. Slope 0 has lost it, since
    // 7.0 is stored as 1 + 7 * 0 = 1, and infinity or NaN give no usable value either.
    for (double bad : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        CDataChannel z(5);
        z.SetCalibration(5, bad, 1.0);
        z.AppendToOfflineDisplayData(7.0);
        const float before = z.GetData(0);
        EXPECT_EQ(z.ChangeCalibration(5, 2.0, 0.0, true), 22);
        // NaN is unequal even to itself, so that case is checked with isnan and the values are
        // compared only otherwise.
        EXPECT_EQ(std::isnan(z.GetData(0)), std::isnan(before));
        if (!std::isnan(before)) {
            EXPECT_FLOAT_EQ(z.GetData(0), before);
        }
    }
}

TEST(DataChannel, PendingPairOverZeroSlopeBecomesCurrentWithoutNaN)
{
    CDataChannel ch(1);
    ch.SetCalibration(1, 0.0, 1.0);
    ch.AppendToOfflineDisplayData(9.0); // 1.0
    ch.CreateOnlineCircularBuffer(4, 1);
    ASSERT_EQ(ch.ChangeCalibration(1, 0.0, 2.0, false), 0); // only the offset: no rescale needed
    // The new value is stored as 2 + 3 * 0 = 2. The earlier sample stays 1, because rescaling it
    // would compute (1 - 1) / 0, which is NaN.
    ch.WriteDataToOnlineBuffer(3.0f, 0);
    EXPECT_FLOAT_EQ(ch.GetData(0), 1.0f);
    EXPECT_FLOAT_EQ(ch.GetData(1), 2.0f);
    EXPECT_DOUBLE_EQ(ch.GetOffset(), 2.0);
}

TEST(DataChannel, CopyKeepsIdAndCalibrationButNoSamples)
{
    CDataChannel ch(66);
    ch.SetCalibration(66, 3.0, -1.0);
    ch.AppendToOfflineDisplayData(1.0);
    ChannelSlots slots(256, nullptr);
    ChannelMask mask;
    // Handing out the samples clears the changed flag, so the flag found set on the copy must come
    // from the copying itself.
    ch.GetDisplayDataVector(slots, mask);
    ASSERT_FALSE(ch.IsChanged());

    CDataChannel copy(ch);
    EXPECT_EQ(copy.GetChannelIndex(), 66);
    EXPECT_EQ(copy.GetKind(), 1);
    EXPECT_DOUBLE_EQ(copy.GetSlope(), 3.0);
    EXPECT_DOUBLE_EQ(copy.GetOffset(), -1.0);
    EXPECT_EQ(copy.GetNumPointsInChannel(), 0);
    EXPECT_TRUE(copy.IsChanged());

    CDataChannel assigned(4);
    assigned.AppendToOfflineDisplayData(5.0);
    assigned = ch;
    EXPECT_EQ(assigned.GetChannelIndex(), 66);
    EXPECT_EQ(assigned.GetNumPointsInChannel(), 0);
    EXPECT_TRUE(assigned.IsChanged());

    // Assignment empties its target, so self-assignment has to be recognised or the channel would
    // lose its one sample.
    ch = ch;
    EXPECT_EQ(ch.GetNumPointsInChannel(), 1);
}

TEST(DataChannel, DisplayVectorHandsOutSamplesAndChangedFlag)
{
    CDataChannel ch(7);
    ch.ChangeCalibration(7, 2.0, 0.0, true); // sets changed
    ch.AppendToOfflineDisplayData(1.0);
    ChannelSlots slots(256, nullptr);
    ChannelMask mask;
    EXPECT_EQ(ch.GetDisplayDataVector(slots, mask), 1);
    // The slot holds the address of the channel's own container, not a copy, so it is valid only
    // as long as the channel lives.
    EXPECT_EQ(slots[7], &ch.GetSamples());
    EXPECT_TRUE(mask.test(7));
    EXPECT_FALSE(ch.IsChanged());
    // The same mask is passed again with bit 7 still set, so the call has to clear the bit of an
    // unchanged channel and not merely leave it alone.
    ch.GetDisplayDataVector(slots, mask);
    EXPECT_FALSE(mask.test(7));
}

TEST(DataChannel, PlainSweep)
{
    CDataChannel ch(0);
    ch.CreateOnlineCircularBuffer(4, 1);
    for (int i = 0; i < 4; ++i)
        ch.WriteScopeDataToOnlineBuffer(static_cast<float>(i + 1), i, 0);
    ch.OnSweepAcquired(4, 0, false);
    EXPECT_EQ(Samples(ch), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ch.GetSweepCount(), 1);
    // A sweep that ended at position 2 starts at 2 - 4 wrapped, that is 2.
    ch.OnSweepAcquired(4, 2, false);
    // Positions 2, 3, 0 and 1 are read in that order, and the result replaces the former samples
    // instead of following them.
    EXPECT_EQ(Samples(ch), (std::vector<float>{3, 4, 1, 2}));
    // Fewer points than a region.
    ch.OnSweepAcquired(2, 2, false);
    // The start is 2 - 2 = 0, so nothing wraps.
    EXPECT_EQ(Samples(ch), (std::vector<float>{1, 2}));
}

TEST(DataChannel, AveragedSweeps)
{
    CDataChannel ch(0);
    ch.CreateOnlineCircularBuffer(4, 2);
    // Averaging takes three regions and 10 further places, 3 * 4 + 10 = 22. Without it there is
    // one region, 4 + 10 = 14.
    ASSERT_EQ(ch.GetOnlineBuffer().size(), 22u);
    for (int i = 0; i < 4; ++i)
        ch.WriteScopeDataToOnlineBuffer(static_cast<float>(i + 1), i, 4);
    ch.OnSweepAcquired(4, 0, true);
    EXPECT_EQ(Samples(ch), (std::vector<float>{1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i)
        ch.WriteScopeDataToOnlineBuffer(static_cast<float>(i + 3), i, 4);
    ch.OnSweepAcquired(4, 0, true);
    // Each point is the mean of both sweeps, from (1 + 3) / 2 = 2 to (4 + 6) / 2 = 5.
    EXPECT_EQ(Samples(ch), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(ch.GetSweepCount(), 2);
}

TEST(DataChannel, SweepWithoutBufferDoesNotReadOutOfBounds)
{
    CDataChannel ch(0);
    EXPECT_EQ(ch.OnSweepAcquired(4, 0, true), 0);
    ch.CreateOnlineCircularBuffer(10, 1); // too short for the three regions of the average
    // The buffer has 10 + 10 = 20 places where the average needs at least 3 * 10 = 30.
    EXPECT_EQ(ch.OnSweepAcquired(10, 0, true), 0);
    EXPECT_EQ(ch.GetNumPointsInChannel(), 0);
}

TEST(DataChannel, SetDataSizeOnPausedChannelLeavesItEmpty)
{
    PausableChannel ch(0);
    ch.CreateOnlineCircularBuffer(8, 1);
    ch.WriteDataToOnlineBuffer(1.0f, 0);
    ch.SetPauseState(2);
    ch.WriteDataToOnlineBuffer(2.0f, 1);
    ch.WriteDataToOnlineBuffer(3.0f, 2);
    EXPECT_EQ(ch.GetHeldSamples().size(), 2u);
    EXPECT_EQ(ch.GetNumPointsInChannel(), 1);
    // A value other than -1 shows that the call itself sets start.
    long start = 17;
    EXPECT_EQ(ch.SetDataSize(100, start), 0);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(ch.GetNumPointsInChannel(), 0);
    EXPECT_TRUE(ch.GetHeldSamples().empty());
    EXPECT_TRUE(ch.GetOnlineBuffer().empty());
    // The pause has to end with the old data; in state 2 later writes would still be held.
    EXPECT_EQ(ch.GetPauseState(), 0);
}

TEST(DataChannel, ResumeJoinsHeldSamplesOnTheNextWrite)
{
    PausableChannel ch(0);
    ch.CreateOnlineCircularBuffer(8, 1);
    ch.SetPauseState(2);
    ch.WriteDataToOnlineBuffer(1.0f, 0);
    ch.SetPauseState(1);
    // The held value goes in before the one being written, which keeps the order of time. It
    // counts as written too.
    ch.WriteDataToOnlineBuffer(2.0f, 1);
    EXPECT_EQ(Samples(ch), (std::vector<float>{1, 2}));
    EXPECT_EQ(ch.GetPauseState(), 0);
    EXPECT_EQ(ch.GetSamplesWritten(), 2);
}

TEST(DataChannel, OnlineBufferOperations)
{
    CDataChannel ch(9);
    ch.CreateOnlineCircularBuffer(5, 1);
    EXPECT_EQ(ch.GetOnlineBuffer().size(), 15u);
    std::deque<float> values{1, 2, 3, 4, 5, 6, 7};
    ch.PreloadOnlineBuffer(values);
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[0], 1.0f);
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[4], 5.0f);
    std::deque<float> two{8, 9};
    ch.PreloadOnlineBuffer(two);
    // Fewer values than the region holds are placed at its end: 5 - 2 = 3 is the first position.
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[3], 8.0f);
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[4], 9.0f);

    std::vector<std::deque<float>*> online(256, nullptr);
    ChannelSlots slots(256, nullptr);
    ch.GetOnlineDisplayDataVector(online, slots);
    EXPECT_EQ(online[9], &ch.GetOnlineBuffer());
    EXPECT_EQ(slots[9], &ch.GetSamples());

    // Positions outside the buffer are ignored rather than written.
    ch.WriteDataToOnlineBuffer(1.0f, 1000);
    ch.WriteScopeDataToOnlineBuffer(1.0f, -5, 0);
    ch.ResetOnlineCircularBuffer();
    EXPECT_TRUE(ch.GetOnlineBuffer().empty());
    EXPECT_EQ(ch.GetSamplesWritten(), 0);
}

TEST(DataChannel, DisplayPauseHoldsSamplesUntilResumeAndStop)
{
    CDataChannel ch(0);
    ch.CreateOnlineCircularBuffer(1000, 1);
    ch.WriteDataToOnlineBuffer(1.0f, 0);
    ch.PauseData();
    for (int i = 0; i < 5; ++i)
        ch.WriteDataToOnlineBuffer(static_cast<float>(10 + i), 1 + i);
    EXPECT_EQ(Samples(ch), (std::vector<float>{1}));
    // The pause concerns the samples only. The buffer goes on filling, and position 5 has the last
    // value, 10 + 4 = 14.
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[5], 14.0f);
    ch.ResumeData();
    ch.WriteDataToOnlineBuffer(20.0f, 6);
    EXPECT_EQ(Samples(ch), (std::vector<float>{1, 10, 11, 12, 13, 14, 20}));

    // Pause, resume and pause again without a write: the first pause's values join first.
    ch.PauseData();
    ch.WriteDataToOnlineBuffer(30.0f, 7);
    ch.ResumeData();
    ch.PauseData();
    ch.WriteDataToOnlineBuffer(31.0f, 8);
    // The second pause holds only 31. Had 30 stayed among the held values, the count would still
    // be 7.
    EXPECT_EQ(ch.GetNumPointsInChannel(), 8);
    EXPECT_FLOAT_EQ(ch.GetData(7), 30.0f);
    // Stopping while paused keeps the held value.
    ch.DeleteOnlineCircularBuffer();
    EXPECT_EQ(ch.GetNumPointsInChannel(), 9);
    EXPECT_FLOAT_EQ(ch.GetData(8), 31.0f);
    EXPECT_EQ(ch.GetPauseState(), 0);
}

TEST(DataChannel, OnlineSizesPendingCalibrationAndRawReadBack)
{
    CDataChannel ch(0);
    ch.CreateOnlineCircularBuffer(1000, 2);
    EXPECT_EQ(ch.GetOnlineBuffer().size(), 3010u);
    ch.CreateOnlineCircularBuffer(1000, 1);
    EXPECT_EQ(ch.GetOnlineBuffer().size(), 1010u);
    std::deque<float> pre(300, 5.0f);
    ch.PreloadOnlineBuffer(pre);
    // The 300 values end at the region's last position, 999, so the first stands at 1000 - 300 =
    // 700.
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[699], 0.0f);
    EXPECT_FLOAT_EQ(ch.GetOnlineBuffer()[700], 5.0f);

    ch.WriteDataToOnlineBuffer(3.0f, 0);
    ASSERT_EQ(ch.ChangeCalibration(0, 2.0, 1.0, true), 0);
    EXPECT_FLOAT_EQ(ch.WriteDataToOnlineBuffer(1.0f, 1), 3.0f);
    // Both values follow the new pair: the earlier one is 1 + 3 * 2 = 7, the later one 1 + 1 * 2 =
    // 3.
    EXPECT_EQ(Samples(ch), (std::vector<float>{7, 3}));
    ch.WriteDataToOnlineBuffer(0.25f, 2);
    // GetOnlineData undoes the calibration: 0.25 is stored as 1 + 0.25 * 2 = 1.5 and read back as
    // (1.5 - 1) / 2. A position past the end gives 0.
    EXPECT_FLOAT_EQ(ch.GetOnlineData(2), 0.25f);
    EXPECT_FLOAT_EQ(ch.GetOnlineData(5000), 0.0f);

    // A slope of 0 (only reachable through the plain setter) reads back 0 rather than dividing.
    CDataChannel flat(1);
    flat.SetCalibration(1, 0.0, 4.0);
    flat.CreateOnlineCircularBuffer(4, 1);
    flat.WriteDataToOnlineBuffer(2.0f, 0);
    EXPECT_FLOAT_EQ(flat.GetOnlineData(0), 0.0f);
}

TEST(DataChannel, TheOnlineBufferIsMadeWhenARecordingAsksAndStaysWhereTheRecordingPoints)
{
    CDataChannel ch(3);
    const CDataChannel& shown = ch;
    EXPECT_TRUE(shown.GetOnlineBuffer().empty());
    EXPECT_EQ(ch.GetOnlineData(0), 0.0f);
    // Without a buffer a written value joins the samples only.
    EXPECT_FLOAT_EQ(ch.WriteDataToOnlineBuffer(2.0f, 0), 2.0f);
    EXPECT_FLOAT_EQ(ch.WriteScopeDataToOnlineBuffer(4.0f, 0, 1), 4.0f);
    // The sample comes from the first write; the scope write returns its value but adds none.
    EXPECT_EQ(ch.GetNumPointsInChannel(), 1);

    std::vector<std::deque<float>*> online;
    ChannelSlots slots;
    // The empty tables are enlarged to 256 slots, and the channel's slot is filled even before a
    // buffer has been created.
    ch.GetOnlineDisplayDataVector(online, slots);
    ASSERT_EQ(online.size(), 256u);
    // A recording keeps this pointer while the buffer is deleted and created again. Only the
    // contents of the deque may change; a new deque object would leave the pointer dangling.
    std::deque<float>* const recording = online[3];
    ASSERT_NE(recording, nullptr);
    ch.CreateOnlineCircularBuffer(4, 1);
    ASSERT_EQ(recording->size(), 14u);
    ch.WriteDataToOnlineBuffer(5.0f, 2);
    EXPECT_FLOAT_EQ((*recording)[2], 5.0f);
    // Deleted and made again, the buffer is the one the recording's table points at.
    ch.DeleteOnlineCircularBuffer();
    EXPECT_TRUE(recording->empty());
    ch.CreateOnlineCircularBuffer(2, 1);
    EXPECT_EQ(&shown.GetOnlineBuffer(), recording);
    EXPECT_EQ(recording->size(), 12u);
}
