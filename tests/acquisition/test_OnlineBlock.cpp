// The block being recorded: set-up, the stores' bits and counters, the buffer files.
#include "acquisition/COnlineBlock.h"

#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/WorkingFile.h"
#include "model/CDisplayChannel.h"
#include "support/TestSupport.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testsupport::ReadAll;

// The rows after the header section of a sample file.
std::string Rows(const std::string& file)
{
    const size_t end = file.find("END_HEADER");
    if (end == std::string::npos)
        return {};
    return file.substr(file.find('\n', end) + 1);
}

std::string RowsText(const std::vector<std::vector<float>>& rows)
{
    std::string out;
    for (const std::vector<float>& row : rows)
        numtext::AppendSampleRow(out, row.data(), row.size());
    return out;
}

class OnlineBlockTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    CAcquisitionSettings settings;
    std::vector<CDisplayChannel> display;
    std::atomic<int> record{0x1};
    COnlineBlock block;
    long points = 0;

    OnlineBlockTest()
    {
        settings.m_speed = 1000.0;
        settings.m_acq_mode = 0;
        settings.m_stop_mode_time = -1.0f;
        settings.m_start_mode = 0;
        Analog(1);
    }

    void Analog(int count, int digital = 0)
    {
        settings.m_analog_units.assign(static_cast<size_t>(count), CChannelUnitsSettings());
        settings.m_analog_ch_used.reset();
        for (int i = 0; i < count; ++i)
            settings.m_analog_ch_used.set(static_cast<size_t>(i));
        settings.m_din_units.assign(static_cast<size_t>(digital), CChannelUnitsSettings());
        settings.m_din_ch_used.reset();
        for (int i = 0; i < digital; ++i)
            settings.m_din_ch_used.set(static_cast<size_t>(i));
    }

    std::string Folder() const { return dir.File("blk0"); }

    int Setup(unsigned online = 1000)
    {
        return block.SetupChannels(settings, wxString::FromUTF8(Folder()), 100, display, record, online, nullptr,
                                   settings.m_acq_mode);
    }

    unsigned Store(const std::vector<float>& values, long trigger = -1)
    {
        const int width = static_cast<int>(block.GetRecordedChannelVectors().size());
        return block.SaveOnlineData(values.data(), static_cast<int>(values.size()) / width, points, record, trigger);
    }

    unsigned StoreScope(const std::vector<float>& values)
    {
        const int width = static_cast<int>(block.GetRecordedChannelVectors().size());
        return block.SaveOnlineScopeData(values.data(), static_cast<int>(values.size()) / width, points, record, -1);
    }

    std::vector<float> Samples(size_t k = 0) const
    {
        const std::deque<float>& s = block.GetRecordedChannelVectors()[k]->GetSamples();
        return {s.begin(), s.end()};
    }

    std::string DataRows() const { return Rows(ReadAll(Folder() + "/data.txt")); }
};

std::vector<float> Ramp(int from, int to)
{
    std::vector<float> v;
    for (int i = from; i <= to; ++i)
        v.push_back(static_cast<float>(i));
    return v;
}

} // namespace

TEST_F(OnlineBlockTest, RowsAndMarksReachTheBufferFilesByteForByte)
{
    Analog(2);
    ASSERT_EQ(Setup(), 0);
    EXPECT_EQ(Store({0.5f, -1.0f, 2.0f, 3.0f, 0.00001f, 1234567.0f}), 3u);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(DataRows(), "0.5\t-1\t\n2\t3\t\n1e-05\t1234567\t\n");
    EXPECT_EQ(Samples(1), (std::vector<float>{-1.0f, 3.0f, 1234567.0f}));

    const wxString text = wxString::FromUTF8("Dosis µg, \"A\"\tB");
    EXPECT_EQ(block.AddOnlineMark(text, -1, -1, false), 0);
    block.Stop(display);
    const std::string marks = ReadAll(Folder() + "/marks.txt");
    EXPECT_EQ(marks.substr(0, marks.find('\n') + 1), "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n");
    // Taken after the last read, the mark goes on the last stored row, in the block and in the
    // marks file that crash recovery reads.
    EXPECT_NE(marks.find("Dosis \xC2\xB5g, \"A\"\tB,\t" + std::to_string(block.GetBlkIndex()) + ",\t2,\t"),
              std::string::npos)
        << marks;
    EXPECT_EQ(block.GetMarks().back().GetPointIndex(), 2);
    EXPECT_TRUE(std::ifstream(Folder() + "/blk_setting.txt").good());
}

TEST_F(OnlineBlockTest, PreTriggerRowsAreReplayedWhenTheChannelTriggerFires)
{
    // Channel start on channel 0 with the window 6.5 … 7.5: the 7th row (value 7) fires.
    settings.m_start_mode = 3;
    settings.m_trigger_channel = 0;
    settings.m_trigger_option = 4;
    settings.m_trigger_low = 6.5f;
    settings.m_trigger_high = 7.5f;
    settings.m_start_mode_time = 4.0f; // 4 ms at 1000/s: 4 rows
    ASSERT_EQ(Setup(), 0);
    EXPECT_EQ(record.load(), 0x1 | 0x2 | 0x4);
    EXPECT_EQ(block.GetPretrigRows(), 4);

    Store(Ramp(1, 10));
    EXPECT_EQ(record.load() & 0x4, 0);
    EXPECT_EQ(Samples(), Ramp(4, 10)) << "rows 4 to 7 replayed, then 8, 9, 10";
    EXPECT_EQ(points, 7);
    EXPECT_EQ(DataRows(), RowsText({{4}, {5}, {6}, {7}, {8}, {9}, {10}}));
}

TEST_F(OnlineBlockTest, TriggerSetUpAndRelease)
{
    // Pre-trigger ring of start mode 3: 500 ms at 1000/s over 2 analog and 1 digital input.
    Analog(2, 1);
    settings.m_start_mode = 3;
    settings.m_start_mode_time = 500.0f;
    ASSERT_EQ(Setup(), 0);
    EXPECT_EQ(block.GetPretrigRows(), 500);
    EXPECT_EQ(block.GetPretrigSize(), 1500u);
    EXPECT_EQ(block.GetPretrigRingSize(), 1510u);
    block.Stop(display);

    // Timed start: both trigger bits, no pre-trigger rows whatever the time.
    COnlineBlock timed;
    settings.m_start_mode = 1;
    record = 0x1;
    ASSERT_EQ(timed.SetupChannels(settings, wxString::FromUTF8(dir.File("blk1")), 100, display, record, 100, nullptr,
                                  0),
              0);
    EXPECT_EQ(record.load(), 0x1 | 0x2 | 0x4);
    EXPECT_EQ(timed.GetPretrigRows(), 0);
    timed.Stop(display);
}

TEST_F(OnlineBlockTest, DeviceMarkReleasesTheTriggerStartPastThePreTriggerRows)
{
    settings.m_start_mode = 2;
    settings.m_start_mode_time = 2.0f; // 2 rows
    ASSERT_EQ(Setup(), 0);
    Store(Ramp(1, 5), -1);
    EXPECT_NE(record.load() & 0x4, 0) << "no device mark: still waiting";
    Store(Ramp(6, 8), 3);
    EXPECT_EQ(record.load() & 0x4, 0);
    // Released at the batch's first row (6): the two rows ending there, then 7 and 8.
    EXPECT_EQ(Samples(), Ramp(5, 8));
}

TEST_F(OnlineBlockTest, WithoutPreTriggerRowsTheFirstRowFollowsTheTriggerRow)
{
    settings.m_start_mode = 3;
    settings.m_trigger_channel = 0;
    settings.m_trigger_option = 4;
    settings.m_trigger_low = 2.5f;
    settings.m_trigger_high = 3.5f;
    ASSERT_EQ(Setup(), 0);
    Store(Ramp(1, 3));
    EXPECT_EQ(record.load() & 0x4, 0);
    EXPECT_TRUE(Samples().empty());
    EXPECT_EQ(points, 0);
    Store(Ramp(4, 5));
    EXPECT_EQ(Samples(), Ramp(4, 5));
    EXPECT_EQ(DataRows(), RowsText({{4}, {5}}));
}

TEST_F(OnlineBlockTest, StopTimeEndsTheChartRunAndNothingIsStoredAfterIt)
{
    settings.m_stop_mode_time = 2.0f;
    ASSERT_EQ(Setup(4000), 0);
    std::vector<float> batch(1500, 1.0f);
    EXPECT_EQ(Store(batch), 1500u);
    const unsigned end = Store(batch);
    EXPECT_EQ(points, 2000);
    EXPECT_EQ(record.load() & 0x8, 0x8);
    EXPECT_EQ(end, 2000u + 4000u);
    Store(batch);
    EXPECT_EQ(points, 2000);
    EXPECT_EQ(Samples().size(), 2000u);
    block.Stop(display);
    EXPECT_EQ(block.GetNumPoints(), 2000);
    const std::string rows = DataRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2000);
}

TEST_F(OnlineBlockTest, DelayedSaveShowsTheSkippedRowsButSavesFromTheNextOne)
{
    settings.m_sweep_wait_points = 300;
    record = 0;
    ASSERT_EQ(Setup(), 0);
    EXPECT_EQ(record.load(), 0x200);
    Store(Ramp(1, 299));
    EXPECT_EQ(Samples().size(), 299u);
    Store(Ramp(300, 302));
    EXPECT_EQ(record.load(), 0x1);
    EXPECT_EQ(Samples(), Ramp(301, 302));
    EXPECT_EQ(DataRows(), RowsText({{301}, {302}}));
}

TEST_F(OnlineBlockTest, EventsHandTheHighestPriorityToTheSequenceAndReachOnlyTheFirst32)
{
    auto window = [](int sequence, int priority) {
        CEvent e(1000.0, 0, 4, 10.0, -10.0, true, priority);
        e.m_sequence = sequence;
        return e;
    };
    std::vector<CEvent> events{window(1, 60), window(2, 70), window(3, 70)};
    block.SetEventVector(events);
    ASSERT_EQ(Setup(), 0);
    Store({1.0f});
    CEventLaunch launch;
    ASSERT_TRUE(block.GetNextSequenceToFire(launch));
    EXPECT_EQ(launch.sequence, 2);
    EXPECT_EQ(launch.priority, 70);
    EXPECT_EQ(launch.point, 0);
    EXPECT_EQ(launch.row, 0);
    EXPECT_FALSE(block.GetNextSequenceToFire(launch));
    // One batch: every row inside the window launches, each on its own sample and row.
    Store({20.0f, 1.0f, 20.0f, 2.0f});
    for (const long row : {1L, 3L}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(block.GetNextSequenceToFire(launch));
        EXPECT_EQ(launch.sequence, 2);
        EXPECT_EQ(launch.row, row);
        EXPECT_EQ(launch.point, 1 + row);
    }
    EXPECT_FALSE(block.GetNextSequenceToFire(launch));
    block.Stop(display);

    // Forty events: the first one's masks switch events 0–31 only.
    std::vector<CEvent> many(40, CEvent(1000.0, 0, 5, 1.0, 0.0, false, 50));
    many[0] = CEvent(1000.0, 0, 4, 10.0, -10.0, true, 50);
    many[0].m_enable_events.set();
    COnlineBlock other;
    other.SetEventVector(many);
    ASSERT_EQ(other.SetupChannels(settings, wxString::FromUTF8(dir.File("blk1")), 100, display, record, 100, nullptr,
                                  0),
              0);
    const float row = 1.0f;
    other.SaveOnlineData(&row, 1, points, record, -1);
    for (int j = 0; j < 40; ++j)
        EXPECT_EQ(other.GetEvents()[static_cast<size_t>(j)].IsEnabled(), j < 32) << j;
    other.Stop(display);
}

TEST_F(OnlineBlockTest, AveragedScopeSweepsWriteTheRunningAverageInTimeOrder)
{
    settings.m_acq_mode = 3;
    settings.m_speed = 8.0;
    settings.m_stop_mode_time = 0.5f; // 4 rows
    ASSERT_EQ(Setup(14), 0);
    StoreScope({1, 2, 3, 4});
    EXPECT_EQ(record.load() & (0x8 | 0x20), 0x8 | 0x20);
    EXPECT_EQ(DataRows(), RowsText({{1}, {2}, {3}, {4}}));

    // The next sweep of the series: the same block, re-armed.
    record = 0x1;
    block.SetupRestartChannels(record);
    StoreScope({3, 4, 5, 6});
    EXPECT_EQ(Samples(), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(DataRows(), RowsText({{2}, {3}, {4}, {5}}));
    block.Stop(display);
    EXPECT_EQ(block.GetNumPoints(), 4);
}

// A scope sweep whose rewrite of "data.txt" finds the disk full keeps the rows that reached it.
TEST_F(OnlineBlockTest, AScopeSweepOnAFullDiskKeepsTheRowsThatReachedTheFile)
{
    settings.m_acq_mode = 2;
    settings.m_speed = 8.0;
    settings.m_stop_mode_time = 0.5f; // 4 rows
    ASSERT_EQ(Setup(14), 0);
    const long long header = static_cast<long long>(ReadAll(Folder() + "/data.txt").size());
    {
        // The header again, two rows of "k\t\n" and one byte of the third.
        CWorkingFileSpaceLimit room(header + 2 * 3 + 1);
        StoreScope({1, 2, 3, 4});
        EXPECT_TRUE(block.HasFilledDisk());
        block.Stop(display);
    }
    EXPECT_EQ(DataRows(), "1\t\n2\t\n");
    EXPECT_EQ(block.GetNumPoints(), 2);
    EXPECT_EQ(Samples(), (std::vector<float>{1, 2}));
}

TEST_F(OnlineBlockTest, FolderProblemsAreReported)
{
    wxLogNull quiet;
    // A folder below a plain file cannot be created.
    std::ofstream(dir.File("plain")) << "x";
    EXPECT_EQ(block.SetupChannels(settings, wxString::FromUTF8(dir.File("plain/blk0")), 100, display, record, 10,
                                  nullptr, 0),
              44);
    // A data file that cannot be opened (a folder of that name is in the way).
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File("blk2/data.txt")), 0777, wxPATH_MKDIR_FULL));
    EXPECT_EQ(block.SetupChannels(settings, wxString::FromUTF8(dir.File("blk2")), 100, display, record, 10, nullptr,
                                  0),
              28);
}

TEST_F(OnlineBlockTest, CopiesTakeNoRecordingState)
{
    CEvent e(1000.0, 0, 4, 10.0, -10.0, true, 60);
    e.m_sequence = 1;
    block.SetEventVector({e});
    ASSERT_EQ(Setup(), 0);
    Store({1.0f});
    COnlineBlock copy(block);
    CEventLaunch launch;
    EXPECT_FALSE(copy.GetNextSequenceToFire(launch));
    EXPECT_TRUE(copy.GetEvents().empty());
    EXPECT_EQ(copy.GetNumCalculators(), 0);
}

TEST_F(OnlineBlockTest, SeveralDevicesJoinTheirStripesRowByRowAndStopAtTheStopTime)
{
    // Device 1 records analog inputs 0 and 1, device 2 analog input 9.
    Analog(10);
    settings.m_analog_ch_used.reset();
    for (int id : {0, 1, 9})
        settings.m_analog_ch_used.set(static_cast<size_t>(id));
    settings.m_analog_device_marks.set(8);
    settings.m_analog_device_marks.set(16);
    settings.m_speed = 2.0;
    settings.m_stop_mode_time = 1.5f; // 3 rows
    ASSERT_EQ(Setup(), 0);
    ASSERT_EQ(block.GetDeviceChCounts(), (std::vector<int>{2, 1}));

    // Stripes of 8 floats: device 1 rows (1, 2), (3, 4); device 2 rows 10, 20.
    std::vector<float> batch(16, 0.0f);
    const float first[] = {1, 2, 3, 4};
    std::copy(std::begin(first), std::end(first), batch.begin());
    batch[8] = 10;
    batch[9] = 20;
    block.SaveOnlineMultipleDeviceData(batch.data(), 8, 2, points, record, -1);
    EXPECT_EQ(DataRows(), RowsText({{1, 2, 10}, {3, 4, 20}}));
    EXPECT_EQ(Samples(2), (std::vector<float>{10, 20}));

    block.SaveOnlineMultipleDeviceData(batch.data(), 8, 2, points, record, -1);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(record.load() & 0x8, 0x8);
    block.SaveOnlineMultipleDeviceData(batch.data(), 8, 2, points, record, -1);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(Samples(2).size(), 3u) << "nothing is stored once the stop time was reached";
}

// The disk fills in the middle of a batch: the block keeps exactly the whole rows that reached
// "data.txt" (the part of a row that did not fit is cut off), a mark taken later sits on the last
// of them, and the block says that the disk filled.
TEST_F(OnlineBlockTest, AFullDiskKeepsTheWholeRowsThatReachedTheFileAndNoOthers)
{
    Analog(2);
    ASSERT_EQ(Setup(), 0);
    std::vector<float> first;
    for (int i = 0; i < 10; ++i)
        first.insert(first.end(), {static_cast<float>(i), static_cast<float>(-i)});
    Store(first);
    std::string expected;
    for (int i = 0; i < 13; ++i)
        expected += std::to_string(i) + "\t" + (i == 0 ? "0" : "-" + std::to_string(i)) + "\t\n";
    {
        // Rows 10 … 19 are 8 bytes each ("10\t-10\t\n"): room for three and five bytes of a fourth.
        CWorkingFileSpaceLimit room(3 * 8 + 5);
        std::vector<float> second;
        for (int i = 10; i < 20; ++i)
            second.insert(second.end(), {static_cast<float>(i), static_cast<float>(-i)});
        Store(second);
        EXPECT_EQ(points, 20);
        EXPECT_TRUE(block.HasFileError());
        EXPECT_TRUE(block.HasFilledDisk());
        EXPECT_EQ(block.AddOnlineMark(wxT("late"), -1, 18, false), 0);
        // Nothing more reaches the file.
        Store({20.0f, -20.0f});
        block.Stop(display);
    }
    EXPECT_EQ(DataRows(), expected);
    EXPECT_EQ(block.GetNumPoints(), 13);
    EXPECT_EQ(Samples(0), Ramp(0, 12));
    std::vector<float> negative;
    for (int i = 0; i <= 12; ++i)
        negative.push_back(static_cast<float>(-i));
    EXPECT_EQ(Samples(1), negative);
    ASSERT_EQ(block.GetMarks().size(), 1u);
    EXPECT_EQ(block.GetMarks().back().GetPointIndex(), 12);
}

// Record on a full disk: the set-up says the disk is full and leaves none of its files behind,
// whether nothing fits or only part of the header.
TEST_F(OnlineBlockTest, ASetUpOnAFullDiskSaysSoAndLeavesNoFiles)
{
    // The sizes of the three files a set-up writes, from one on a disk with room.
    long long sizes[3] = {};
    {
        COnlineBlock other;
        const std::string folder = dir.File("measure");
        ASSERT_EQ(other.SetupChannels(settings, wxString::FromUTF8(folder), 100, display, record, 1000, nullptr, 0), 0);
        other.Stop(display);
        int k = 0;
        for (const char* name : {"marks.txt", "data.txt", "blk_setting.txt"})
            sizes[k++] = static_cast<long long>(ReadAll(folder + "/" + name).size());
        ASSERT_GT(sizes[1], 10);
        ASSERT_GT(sizes[2], 10);
    }
    // Nothing fits; the marks header only; part of the sample file's header; all but the end of
    // the block settings.
    for (const long long room : {0LL, sizes[0], sizes[0] + sizes[1] / 2, sizes[0] + sizes[1] + sizes[2] - 1}) {
        SCOPED_TRACE(room);
        CWorkingFileSpaceLimit full(room);
        EXPECT_EQ(Setup(), kDiskFullRecord);
        for (const char* name : {"data.txt", "marks.txt", "blk_setting.txt"})
            EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(Folder() + "/" + name))) << name;
        // Nor the block folder the set-up made.
        EXPECT_FALSE(wxFileName::DirExists(wxString::FromUTF8(Folder())));
    }
    // A real full device under each file's name, where the system has one; the folder was there
    // before the set-up and stays.
    if (::access("/dev/full", W_OK) == 0) {
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(Folder()), 0777, wxPATH_MKDIR_FULL));
        for (const char* name : {"data.txt", "marks.txt", "blk_setting.txt"}) {
            SCOPED_TRACE(name);
            const std::string path = Folder() + "/" + name;
            ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
            EXPECT_EQ(Setup(), kDiskFullRecord);
            EXPECT_FALSE(wxFileName::Exists(wxString::FromUTF8(path), wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW));
        }
    }
    ASSERT_EQ(Setup(), 0);
    EXPECT_FALSE(block.HasFilledDisk());
}
