// The scope display over sweeps built in memory: one whole sweep, the selected sweep with others
// overlaid, and their average.
#include "ChartFixture.h"
#include "DataModuleFixture.h"

#include <string>
#include <vector>

using namespace charttest;

namespace {

class ScopeTest : public ChartTest
{
protected:
    // Sweeps at 1000 samples per second, one second apart in clock time, each a constant.
    void AddSweeps(std::initializer_list<std::pair<int, float>> sweeps)
    {
        int second = 0;
        for (const auto& [points, value] : sweeps) {
            const float v = value;
            AddRamp(1000.0, points, [v](int) { return v; }, true, second++);
        }
    }

    const std::deque<float>& Average(int ch) const
    {
        return data.m_display_channels[static_cast<size_t>(ch)].GetAverageData();
    }
};

} // namespace

TEST_F(ScopeTest, WholeSweepOfAClampedIndex)
{
    ShowChannels();
    AddRamp(1000.0, 1000, Ramp);
    AddRamp(1000.0, 2000, [](int k) { return 1000.0f + k; }, true, 5);
    AddRamp(1000.0, 500, [](int k) { return 2000.0f + k; }, true, 10);
    struct Case { int asked, sweep; double start, time; float first; };
    for (const Case c : {Case{7, 2, 3.0, 0.5, 2000.0f}, Case{-3, 0, 0.0, 1.0, 0.0f}, Case{1, 1, 1.0, 2.0, 1000.0f}}) {
        int sweep = c.asked;
        double start = 99.0;
        double time = 0.1;
        ASSERT_EQ(data.GetSweepDataToDisplay(sweep, start, time), 0);
        EXPECT_EQ(sweep, c.sweep);
        EXPECT_DOUBLE_EQ(start, c.start);
        EXPECT_DOUBLE_EQ(time, c.time);
        ASSERT_EQ(Buffer(0).size(), static_cast<size_t>(c.time * 1000));
        EXPECT_FLOAT_EQ(Buffer(0).front(), c.first);
        EXPECT_FLOAT_EQ(Buffer(1).back(), -(c.first + static_cast<float>(c.time * 1000) - 1));
        EXPECT_EQ(CDisplayChannel::m_num_data_points.load(), static_cast<int>(c.time * 1000));
    }
    // Elapsed mode counts from midnight of the file's start date; clock mode shows the sweep's own
    // start.
    EXPECT_EQ(CDisplayChannel::m_data_start_time, StartOfDay() + wxTimeSpan::Seconds(1));
    data.SetTimeMode(1);
    int sweep = 2;
    double start = 0.0;
    double time = 0.0;
    data.GetSweepDataToDisplay(sweep, start, time);
    EXPECT_EQ(CDisplayChannel::m_data_start_time, StartOfDay() + wxTimeSpan::Hours(9) + wxTimeSpan::Seconds(10));

    data.m_display_channels.clear();
    EXPECT_EQ(data.GetSweepDataToDisplay(sweep, start, time), 14);
}

TEST_F(ScopeTest, SelectingASweepShowsItWholeExceptWhileRecording)
{
    ShowChannels();
    AddSweeps({{1000, 1.0f}, {2000, 2.0f}});
    int sweep = 1;
    double start = 0.0;
    double time = 0.1;
    float speed = 0.0f;
    data.m_changed_parts.reset();
    data.SetDisplaySweep(sweep, start, time, speed);
    EXPECT_DOUBLE_EQ(time, 2.0);
    EXPECT_DOUBLE_EQ(data.GetDisplayTime(), 2.0);
    EXPECT_FLOAT_EQ(speed, 1000.0f);
    EXPECT_TRUE(data.m_changed_parts.test(0));

    data.SetDisplayTimesVector({0.5});
    data.SetDisplaySweepFromMenu(1, sweep, start, time, speed); // no such preset
    EXPECT_DOUBLE_EQ(time, 2.0);
    data.SetDisplaySweepFromMenu(0, sweep, start, time, speed); // stored data: still the whole sweep
    EXPECT_DOUBLE_EQ(time, 2.0);
    data.m_record = RECORD_RUNNING;
    data.SetDisplaySweepFromMenu(0, sweep, start, time, speed);
    data.m_record = 0;
    EXPECT_DOUBLE_EQ(time, 0.5);
    EXPECT_DOUBLE_EQ(data.GetDisplayPoints(), 500.0);
    EXPECT_EQ(Buffer(0).size(), 2000u); // the stored display is left alone

    data.m_block_list.clear();
    data.UpdateBlockList();
    time = 0.001;
    EXPECT_EQ(data.GetSweepDataToDisplay(sweep, start, time), 0);
    EXPECT_EQ(sweep, -1);
    EXPECT_DOUBLE_EQ(time, 0.01);
}

TEST_F(ScopeTest, OverlaidSweepsAndTheirAverage)
{
    ShowChannels();
    AddSweeps({{1000, 0.0f}, {1000, 3.0f}, {400, 6.0f}});
    int sweep = 0;
    double blk_start = -1.0;
    double start_in_blk = 0.0;
    double display_start = -1.0;
    double time = 1.0;
    float speed = 0.0f;
    EXPECT_DOUBLE_EQ(data.UpdateScopeDisplayGraph(false, sweep, blk_start, start_in_blk, display_start, time, speed,
                                                  {1, 1, 1}),
                     1.0);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{1000, 2000, 2400}));
    EXPECT_EQ(Buffer(0).size(), 2400u);
    EXPECT_EQ(CDisplayChannel::m_num_sweeps, 3);
    ASSERT_EQ(Average(0).size(), 1000u);
    EXPECT_FLOAT_EQ(Average(0)[399], 3.0f); // all three sweeps reach index 399
    EXPECT_FLOAT_EQ(Average(0)[400], 1.5f); // the short sweep does not reach 400

    // With the average the display holds one sweep of the window's points, on every channel.
    data.UpdateScopeDisplayGraph(true, sweep, blk_start, start_in_blk, display_start, time, speed, {1, 1, 1});
    EXPECT_EQ(CDisplayChannel::m_num_sweeps, 1);
    EXPECT_EQ(CDisplayChannel::GetBlockSeparators(), (std::vector<int>{1000}));
    for (int ch = 0; ch < 2; ++ch) {
        ASSERT_EQ(Buffer(ch).size(), 1000u) << ch;
        EXPECT_FLOAT_EQ(Buffer(ch)[0], ch == 0 ? 3.0f : -3.0f);
        EXPECT_FLOAT_EQ(Buffer(ch)[999], ch == 0 ? 1.5f : -1.5f);
    }

    // No entry set still reserves one sweep; a short selection counts the rest as not overlaid.
    for (const std::vector<int>& selection : {std::vector<int>{0, 0, 0}, std::vector<int>{1}}) {
        data.UpdateScopeDisplayGraph(false, sweep, blk_start, start_in_blk, display_start, time, speed, selection);
        EXPECT_EQ(CDisplayChannel::m_num_sweeps, 1);
        EXPECT_EQ(Buffer(0).size(), 1000u);
    }
}

TEST_F(ScopeTest, WindowIsKeptInsideTheLongestSweep)
{
    ShowChannels();
    AddSweeps({{1000, 0.0f}, {1000, 3.0f}});
    int sweep = 9;
    double blk_start = 0.0;
    double start_in_blk = 0.8;
    double display_start = 0.0;
    double time = 0.5;
    float speed = 0.0f;
    data.UpdateScopeDisplayGraph(false, sweep, blk_start, start_in_blk, display_start, time, speed, {});
    EXPECT_EQ(sweep, 1);
    EXPECT_DOUBLE_EQ(blk_start, 1.0);
    EXPECT_DOUBLE_EQ(start_in_blk, 0.5);
    EXPECT_DOUBLE_EQ(display_start, 1.5);
    EXPECT_DOUBLE_EQ(time, 0.5);
    EXPECT_DOUBLE_EQ(data.GetDisplayStartTime(), 1.5);
    EXPECT_FLOAT_EQ(speed, 1000.0f);

    time = 3.0;
    data.UpdateScopeDisplayGraph(false, sweep, blk_start, start_in_blk, display_start, time, speed, {});
    EXPECT_DOUBLE_EQ(time, 1.0);
    EXPECT_DOUBLE_EQ(start_in_blk, 0.0);
    EXPECT_EQ(Buffer(0).size(), 1000u);
}

TEST_F(ScopeTest, SweepsAreShownNoLongerThanTheDisplayHolds)
{
    ShowChannels();
    datamoduletest::LogCapture log;
    const double holds = 0xFFFFF; // the display length
    // A whole sweep of 2 000 000 points shows its first display length.
    AddRamp(1000.0, 2000000, Ramp);
    int sweep = 0;
    double start = 0.0;
    double time = 0.0;
    ASSERT_EQ(data.GetSweepDataToDisplay(sweep, start, time), 0);
    EXPECT_EQ(Buffer(0).size(), static_cast<size_t>(holds));
    EXPECT_FLOAT_EQ(Buffer(0).front(), 0.0f);
    EXPECT_DOUBLE_EQ(time, holds / 1000.0);
    EXPECT_EQ(log.m_messages.size(), 1u);

    // A day of a 1 Hz sweep overlaid on a 10 kHz one would be 10^9 points at the common speed.
    data.m_block_list.clear();
    data.UpdateBlockList();
    AddRamp(1.0, 100000, Ramp);
    AddRamp(10000.0, 100, Ramp, true, 1);
    double blk_start = 0.0;
    double start_in_blk = 0.0;
    double display_start = 0.0;
    time = 100000.0;
    float speed = 0.0f;
    data.UpdateScopeDisplayGraph(false, sweep, blk_start, start_in_blk, display_start, time, speed, {1, 1});
    EXPECT_FLOAT_EQ(speed, 10000.0f);
    EXPECT_DOUBLE_EQ(time, holds / 10000.0);
    EXPECT_LE(Buffer(0).size(), 2 * static_cast<size_t>(holds));
    EXPECT_EQ(CDisplayChannel::m_num_sweeps, 2);
}

// The scope's time axis reads the shown sweep's own clock: a display as long as the sweep ends on
// the sweep's end (not on the next sweep's start), and a display longer than a sweep (a longer
// sweep in the file) runs on past its end instead of naming the next sweep's times or repeating
// the recording's end. Sweeps of 1 s at 9:00:10 and 9:00:20 after one of 4 s at 9:00:00.
TEST_F(ScopeTest, TheTimeAxisRunsOnTheShownSweepsClock)
{
    ShowChannels();
    AddRamp(1000.0, 4000, Ramp);
    AddRamp(1000.0, 1000, Ramp, true, 10);
    AddRamp(1000.0, 1000, Ramp, true, 20);
    struct Case
    {
        int sweep;
        double start_in_sweep;
        double time;
        std::vector<std::string> labels;
    };
    // The sweeps begin 0, 10 and 20 s into the file; the axis reads the file's seconds at its four quarters,
    // each in the form of the last label (0.5 s in the form of 2.5 s, not " 500.00 msec").
    for (const Case& c :
         {Case{1, 0.0, 1.0, {" 10.000 sec", " 10.250 sec", " 10.500 sec", " 10.750 sec", " 11.000 sec"}},
          Case{1, 0.0, 4.0, {" 10.000 sec", " 11.000 sec", " 12.000 sec", " 13.000 sec", " 14.000 sec"}},
          Case{2, 0.0, 4.0, {" 20.000 sec", " 21.000 sec", " 22.000 sec", " 23.000 sec", " 24.000 sec"}},
          Case{0, 0.5, 2.0, {" 0.500 sec", " 1.000 sec", " 1.500 sec", " 2.000 sec", " 2.500 sec"}}}) {
        SCOPED_TRACE(testing::Message() << "sweep " << c.sweep << ", " << c.time << " s shown");
        int sweep = c.sweep;
        double blk_start = 0.0;
        double start_in_blk = c.start_in_sweep;
        double display_start = 0.0;
        double time = c.time;
        float speed = 0.0f;
        data.UpdateScopeDisplayGraph(false, sweep, blk_start, start_in_blk, display_start, time, speed, {});
        ASSERT_DOUBLE_EQ(time, c.time);
        wxArrayString axis;
        data.GetSweepTimeLabelArray(axis, sweep, start_in_blk);
        ASSERT_EQ(axis.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(axis[i].utf8_string(), c.labels[i]) << i;
    }
}
