// Cursors and times over blocks built in memory: the time texts, clock and recorded time, the
// blocks under the cursors, and Find with its block search, marks and repeat modes.
#include "ChartFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace charttest;

namespace {

class CursorTest : public ChartTest
{
protected:
    // Two cursors at display indexes a and b.
    static void Cursors(long a, long b)
    {
        CDisplayChannel::m_num_cursors = 2;
        CDisplayChannel::SetCursorPositions(a, b);
    }
};

// Triangular peaks of height 10 and half-width 50 samples at indexes 200 and 600 of 1000.
float TwoPeaks(int i)
{
    const auto peak = [i](int c) { return std::max(0.0f, 10.0f - static_cast<float>(std::abs(i - c)) / 5.0f); };
    return std::max(peak(200), peak(600));
}

} // namespace

TEST(TimeText, FormatsEachRange)
{
    struct Case { double seconds; const char* text; };
    for (const Case c : {Case{0.5, " 500.00 msec"}, Case{60.0, " 60.000 sec"}, Case{75.5, " 1:15.500 "},
                         Case{3725.0, " 1:02:05.000 "}, Case{4500.25, " 1:15:00.250 "}, Case{1.0, " 1.000 sec"},
                         Case{900.0, " 15:00.000 "}, Case{119.9996, " 2:00.000 "}, Case{3599.9999, " 60:00.000 "},
                         Case{36000.0, " 10:00:00.000 "}, Case{-5.97, " -5.970 sec"}, Case{-0.25, " -250.00 msec"},
                         Case{-75.5, " -1:15.500 "}})
        EXPECT_EQ(CDataModule::MyFormatTime(c.seconds), wxString::FromUTF8(c.text)) << c.seconds;
    // In the form of a larger time, as the labels of one axis are.
    struct Form { double seconds; double form_of; const char* text; };
    for (const Form c : {Form{0.0, 10.0, " 0.000 sec"}, Form{0.5, 2.5, " 0.500 sec"}, Form{-0.25, 6.0, " -0.250 sec"},
                         Form{50.0, 75.5, " 0:50.000 "}, Form{0.0, 3725.0, " 0:00:00.000 "},
                         Form{2.5, 0.5, " 2.500 sec"}, Form{0.25, 0.5, " 250.00 msec"}})
        EXPECT_EQ(CDataModule::MyFormatTime(c.seconds, c.form_of), wxString::FromUTF8(c.text)) << c.seconds;
}

TEST_F(CursorTest, TimeLabelsInElapsedAndClockMode)
{
    ShowChannels();
    AddRamp(1000.0, 10000, Ramp);
    AddRamp(1000.0, 10000, Ramp, true, 40); // 30 s pause after the first block
    Show(0.0, 20.0);

    wxString label;
    wxString value;
    CDisplayChannel::m_num_cursors = 1;
    CDisplayChannel::SetCursorPositions(2345, -1);
    EXPECT_EQ(data.GetTimeLabel(label, value, false), wxT("Time = 2.345 sec"));
    EXPECT_EQ(value, wxT(" 2.345 sec"));

    // Past the pause the clock seconds run on from the second block's start.
    EXPECT_NEAR(data.GetTimeAtCursor(15000L), 45.0, 1e-9);
    data.SetTimeMode(1);
    EXPECT_EQ(data.GetFileTimeAtCursor(15000), wxT("09:00:45"));
    const wxDateTime at = StartOfDay() + wxTimeSpan::Hours(9) + wxTimeSpan::Milliseconds(2345);
    data.GetTimeLabel(label, value, false);
    EXPECT_EQ(value, at.FormatTime());
    data.SetTimeMode(0);

    Cursors(5000, 15000);
    EXPECT_EQ(data.GetTimeLabel(label, value, false), wxT("T2-T1 = 40.000 sec"));
    EXPECT_EQ(label, wxT("T2-T1"));

    wxArrayString axis;
    data.GetTimeLabelArray(axis, false);
    ASSERT_EQ(axis.size(), 5u);
    EXPECT_EQ(axis[0], wxT(" 0.000 sec")); // in the form of the axis's other labels
    EXPECT_EQ(axis[2], wxT(" 40.000 sec")); // index 10000: the second block's first sample
    EXPECT_EQ(axis[3], wxT(" 45.000 sec"));
}

// With nothing recorded the channels hold a few placeholder points across the display: the
// cursors' times are read on the time axis the user sees (10 points over 10 s: index 3 of 10 is a
// third of the way).
TEST_F(CursorTest, TimeLabelOfAnEmptyDocumentFollowsTheTimeAxis)
{
    ShowChannels();
    data.m_current_max_speed = 100.0f;
    data.m_display_points = 1000.0;
    CDisplayChannel::m_num_data_points = 10;
    wxString label;
    wxString value;
    Cursors(3, 6);
    EXPECT_EQ(data.GetTimeLabel(label, value, false), wxT("T2-T1 = 3.333 sec"));
    CDisplayChannel::m_num_cursors = 1;
    CDisplayChannel::SetCursorPositions(9, -1);
    EXPECT_EQ(data.GetTimeLabel(label, value, false), wxT("Time = 10.000 sec"));
    wxArrayString axis;
    data.GetTimeLabelArray(axis, false);
    ASSERT_EQ(axis.size(), 5u);
    EXPECT_EQ(axis[4], value); // the last cursor point is the axis's end
}

// While recording, the time axis and the "Time" label both count the samples read, however far
// the wall clock has gone.
TEST_F(CursorTest, LiveTimeAxisAndTimeLabelCountTheSamples)
{
    ShowChannels();
    CAcquisitionSettings& s = *data.GetAcquisitionSettings();
    s.m_speed = 100.0;
    s.m_num_ch_points = 2880;
    data.m_current_max_speed = 100.0f;
    data.m_display_points = 1000.0;
    // 28.8 s of samples came in while 3.2 s passed on the wall clock.
    data.m_file_start_time = wxDateTime::UNow() - wxTimeSpan::Milliseconds(3200);
    wxString label;
    wxString value;
    data.GetTimeLabel(label, value, true);
    EXPECT_EQ(value, wxT(" 28.800 sec"));
    wxArrayString axis;
    data.GetTimeLabelArray(axis, true);
    ASSERT_EQ(axis.size(), 5u);
    EXPECT_EQ(axis[4], value);
    EXPECT_EQ(axis[2], wxT(" 23.800 sec"));
    EXPECT_EQ(axis[0], wxT(" 18.800 sec"));
}

// A recording shorter than the display (three samples at 100 per second, 100 ms shown): the axis
// runs on at the samples' pace under every tick, between the samples too.
TEST_F(CursorTest, TimeAxisOfARecordingShorterThanTheDisplayRunsOn)
{
    ShowChannels();
    AddRamp(100.0, 3, Ramp);
    Show(0.0, 0.1);
    wxArrayString axis;
    data.GetTimeLabelArray(axis, false);
    ASSERT_EQ(axis.size(), 5u);
    const char* expected[] = {" 0.00 msec", " 25.00 msec", " 50.00 msec", " 75.00 msec", " 100.00 msec"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(axis[i], wxString::FromUTF8(expected[i])) << i;
}

TEST_F(CursorTest, TimeAtCursorPastTheLastBlockIsTheRecordingEnd)
{
    ShowChannels();
    AddRamp(1000.0, 2000, Ramp);
    Show(0.0, 2.0);
    double in_block = -1.0;
    const wxDateTime start = data.GetTimeAtCursor(in_block, 5000);
    EXPECT_EQ(start, StartOfDay() + wxTimeSpan::Hours(9));
    EXPECT_DOUBLE_EQ(in_block, 2.0);
}

TEST_F(CursorTest, GoToTimeInBothModes)
{
    ShowChannels();
    AddRamp(1000.0, 20000, Zero, true, 3590);  // 09:59:50 to 10:00:10
    AddRamp(1000.0, 20000, Zero, true, 3660);  // 10:01:00 after a 50 s pause
    struct Case { int mode; long seconds; double recorded; };
    for (const Case c : {Case{0, 5, 5.0}, Case{1, 36000, 10.0}, Case{1, 36050, 10.0}, Case{1, 36065, 25.0},
                         Case{1, 35000, -990.0}}) {
        data.SetTimeMode(c.mode);
        EXPECT_NEAR(data.GoToTime(c.seconds), c.recorded, 1e-9) << c.seconds;
    }
}

TEST_F(CursorTest, PlacingCursorsAndTheBlocksUnderThem)
{
    ShowChannels();
    AddRamp(1000.0, 1000, Ramp);
    AddRamp(1000.0, 1000, Ramp);
    Show(0.5, 1.0);
    CDisplayChannel::m_num_cursors = 2;
    EXPECT_EQ(data.SetCursorPosition(0.75, 0.625, false), 0);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 125);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 250);

    CBlock* const block = &data.m_block_list.front();
    CBlock* first = block;
    CBlock* second = block;
    EXPECT_EQ(data.FindBlksContainingCursors(first, second, -1, 10), 36);
    EXPECT_EQ(first, block); // untouched
    ASSERT_EQ(data.FindBlksContainingCursors(first, second, 100, 50), 0);
    EXPECT_EQ(first, block);
    EXPECT_EQ(second, block);
    ASSERT_EQ(data.FindBlksContainingCursors(first, second, 100, 700), 0);
    EXPECT_EQ(first, block);
    EXPECT_EQ(second, nullptr);

    float speed = 0;
    const std::deque<float>* samples = data.GetConstDataVectorForCurrentBlk(0, speed);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->size(), 1000u);
    EXPECT_FLOAT_EQ(speed, 1000.0f);
    Cursors(100, 700);
    EXPECT_EQ(data.GetConstDataVectorForCurrentBlk(0, speed), nullptr);

    EXPECT_FALSE(data.GetCursorSeparationLock());
    data.OnLockCursors();
    EXPECT_TRUE(data.GetCursorSeparationLock());
}

TEST_F(CursorTest, BlockSearchFindsEachFeature)
{
    ShowChannels();
    CBlock& block = AddRamp(1000.0, 1000, TwoPeaks);
    block.UpdateChannelData(data.m_acquisition_settings);
    struct Case { int type; double from; long found; };
    // From index 400 (between the peaks) with high 5 and low 1; -1: not found.
    for (const Case c : {Case{5, 0.4, 600}, Case{6, 0.4, 200}, Case{7, 0.4, 650}, Case{8, 0.4, 150},
                         Case{9, 0.4, 575}, Case{10, 0.4, 645}, Case{11, 0.4, 225}, Case{12, 0.4, 155},
                         Case{5, 0.19, 600},  // inside the first peak: its rest is skipped
                         Case{5, 0.75, -1}, Case{9, 0.75, -1},
                         Case{11, 0.125, -1}, Case{12, 0.125, -1}, // no crossing before the cursor
                         Case{4, 0.4, -1}, Case{13, 0.4, -1}}) {
        double t = c.from;
        const int result = block.FindAndPlaceCursors(t, 0, c.type, 5.0f, 1.0f);
        EXPECT_EQ(result, c.found >= 0 ? 1 : 0) << c.type << " from " << c.from;
        EXPECT_NEAR(t, c.found >= 0 ? c.found / 1000.0 : c.from, 1e-12) << c.type << " from " << c.from;
    }
    double t = 0.4;
    EXPECT_EQ(block.FindAndPlaceCursors(t, 7, 5, 5.0f, 1.0f), 0); // a channel the block lacks
}

TEST_F(CursorTest, FindMovesBothCursorsAndAddsNumberedMarks)
{
    double t1 = 0;
    double t2 = 0;
    EXPECT_EQ(data.FindAndPlaceCursors(false, t1, t2), 21);

    ShowChannels();
    AddRamp(1000.0, 1000, TwoPeaks);
    Show(0.0, 1.0);
    Cursors(190, 300);
    CFindCalculation& f = data.m_find_calc_data;
    f.m_find_type = {5, 10};
    f.m_high_threshold = {5.0f, 5.0f};
    f.m_low_threshold = {1.0f, 1.0f};
    f.m_add_mark = {true, false};
    f.m_mark_label = {wxT("Peak"), wxT("Fall")};
    f.m_find_counter = 4;
    f.m_repeat_count = 10;
    ASSERT_EQ(data.FindAndPlaceCursors(true, t1, t2), 0);
    EXPECT_NEAR(t1, 0.6, 1e-12);   // the next peak, not the one under the cursor
    EXPECT_NEAR(t2, 0.645, 1e-12); // the fall after the new cursor 1
    const std::list<CMark>& marks = data.m_block_list.front().GetMarks();
    ASSERT_EQ(marks.size(), 1u);
    wxString text;
    marks.front().GetMarkText(text);
    EXPECT_EQ(text, wxT("Peak5"));
    EXPECT_EQ(marks.front().GetCh(), -1);
    EXPECT_EQ(marks.front().GetPointIndex(), 600);
    ASSERT_EQ(data.GetMarkTimeVector(false)->size(), 1u); // the time-ordered list knows the new mark

    // Cursor 2 "Old Cursor2" keeps its place; an offset that leaves the recording gives 55.
    f.m_add_mark = {false, false};
    f.m_find_type = {0, 1};
    Cursors(100, 300);
    ASSERT_EQ(data.FindAndPlaceCursors(false, t1, t2), 0);
    EXPECT_NEAR(t1, 0.1, 1e-12);
    EXPECT_NEAR(t2, 0.3, 1e-12);
    f.m_time_offset = {5.0f, 0.0f};
    f.m_find_type = {0, 0};
    EXPECT_EQ(data.FindAndPlaceCursors(false, t1, t2), 55);

    // "Prev. Pos. Threshold" without a crossing before the cursor finds nothing.
    f.m_time_offset = {0.0f, 0.0f};
    f.m_find_type = {11, 0};
    Cursors(100, 300);
    EXPECT_EQ(data.FindAndPlaceCursors(false, t1, t2), 53);
}

TEST_F(CursorTest, AutoFindEndsByCountOrAtTheBlockLimit)
{
    ShowChannels();
    CBlock& first = AddRamp(1000.0, 1000, Zero);
    CBlock& second = AddRamp(1000.0, 1000, Zero);
    first.AddMark(wxT("beat"), 500L, -1);
    second.AddMark(wxT("beat"), 500L, -1);
    data.UpdateBlockList();
    Show(0.0, 2.0);
    CFindCalculation& f = data.m_find_calc_data;
    double t1 = 0;
    double t2 = 0;

    f.m_repeat_mode = 0;
    f.m_repeat_count = 3;
    Cursors(100, 200);
    for (int step = 1; step <= 3; ++step)
        EXPECT_EQ(data.FindAndPlaceCursors(true, t1, t2), 0) << step;
    EXPECT_EQ(data.FindAndPlaceCursors(true, t1, t2), 53);

    // The next "beat" after 0.6 s lies in the second block: past the limit of the block the step
    // began in, but within the document.
    f.m_find_type = {4, 0};
    f.m_mark_text = {wxT("bea"), wxString()};
    f.m_repeat_mode = 1;
    Cursors(600, 700);
    EXPECT_EQ(data.FindAndPlaceCursors(true, t1, t2), 53);
    EXPECT_NEAR(t1, 1.5, 1e-12);
    f.m_repeat_mode = 2;
    EXPECT_EQ(data.FindAndPlaceCursors(true, t1, t2), 0);
    Cursors(1600, 1700);
    EXPECT_EQ(data.FindAndPlaceCursors(true, t1, t2), 53); // no later mark
}
