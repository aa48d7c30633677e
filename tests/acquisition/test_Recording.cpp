// A recording end to end, driven by the playback-file device on real time: start, polls, marks,
// stop, the block folder's files, and the controller's refusals.
#include "TestDevice.h"

#include "acquisition/CDataModuleThread.h"
#include "acquisition/COnlineBlock.h"
#include "acquisition/DeviceModelTable.h"
#include "common/Clock.h"
#include "common/Events.h"
#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/WorkingFile.h"
#include "datamodule/CDataModule.h"
#include "devices/PlaybackPiece.h"
#include "support/ClockDriver.h"
#include "support/FakeUiServices.h"
#include "support/PlaybackArchive.h"
#include "support/PlaybackUnit.h"
#include "support/PhysioNetRecord.h"
#include "support/RecordingEvents.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 37;

using testsupport::ReadAll;

class RecordingLog : public wxLog
{
public:
    RecordingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~RecordingLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> lines;

protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override { lines.push_back(text); }

private:
    wxLog* m_previous;
};

// Two columns, kRows rows: (0.25 i, -i), values whose text and float agree exactly.
std::vector<float> PlaybackRows()
{
    std::vector<float> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(0.25f * static_cast<float>(i));
        rows.push_back(static_cast<float>(-i));
    }
    return rows;
}

// The lines of `log` that tell values the calibration took past what a sample holds.
std::vector<wxString> OverflowMessages(const RecordingLog& log)
{
    std::vector<wxString> told;
    for (const wxString& line : log.lines)
        if (line.Contains(wxT("beyond what a sample holds")))
            told.push_back(line);
    return told;
}

// That message for `count` values, the first 12345 V on channel "Force", `where` it was.
wxString OverflowMessage(long count, const char* where)
{
    return wxString::Format(wxT("The recording holds %ld values that their channel's calibration takes beyond what a "
                                "sample holds, kept as infinite; the first, 12345 from the unit on channel \"Force\" "
                                "%s. Check the channel's units conversion."),
                            count, where);
}

class RecordingTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    testsupport::RecordingEvents events;
    CDataModule dm;
    std::string archive = dir.File("exercise.tvxply");

    void SetUp() override
    {
        ASSERT_EQ(dm.Initialize(wxString::FromUTF8(dir.File("user"))), 0);
        dm.SetUiServices(&ui);
    }

    void TearDown() override { dm.Stop(true); }

    // The playback device chosen and loaded with the test rows (or the given two-column rows);
    // recording both columns.
    void UsePlayback(bool load = true, const std::vector<float>& played = {}, int speed = 1000)
    {
        std::string text = "SPEED " + std::to_string(speed) + "\nNUM_CHANNELS 2\nEND_HEADER\n";
        const std::vector<float> rows = played.empty() ? PlaybackRows() : played;
        AppendSampleRows(text, rows);
        testsupport::WritePlaybackArchive(archive, text);
        testsupport::PlaybackRecording how;
        how.speed = speed;
        how.load = load;
        ASSERT_TRUE(testsupport::UsePlaybackUnit(dm, ui, archive, how));
    }

    static void AppendSampleRows(std::string& text, const std::vector<float>& rows)
    {
        for (size_t i = 0; i + 1 < rows.size(); i += 2)
            numtext::AppendSampleRow(text, &rows[i], 2);
    }

    bool WaitForData(int count)
    {
        return testsupport::WaitUntil([&] { return events.Count(wxEVT_TVX_ON_DATA_ACQUIRED) >= count; });
    }

    // Records until 300 rows are stored, pauses the display and shows the last 0.2 s recorded,
    // which start at `start`, cursor 1 on its 51st point and cursor 2 on its 151st.
    void PauseOnTheLastScreen(double& start)
    {
        UsePlayback();
        double display_time = 0.2;
        ASSERT_EQ(dm.Start(0x1, display_time), 0);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
            return dm.m_acquisition_settings.m_num_ch_points >= 300;
        }));
        ASSERT_EQ(dm.OnPauseDisplay(), 0);
        start = dm.GetTotalTimeInFile() - 0.2;
        double length = 0.2;
        float speed = 0.0f;
        ASSERT_GT(start, 0.0);
        ASSERT_EQ(dm.SetDisplayTime(start, length, speed), 0);
        CDisplayChannel::SetCursorPositions(50, 150);
    }

    // Input 0, titled "Force", plays 2 V, except rows 5 and 20 of each pass of kRows rows,
    // 12345 V: at its calibration of 1e35 N/V those pass a float's 3.4e38 N.
    void UsePlaybackPastTheCalibration()
    {
        std::vector<float> played;
        for (int i = 0; i < kRows; ++i) {
            played.push_back(i == 5 || i == 20 ? 12345.0f : 2.0f);
            played.push_back(static_cast<float>(-i));
        }
        ASSERT_NO_FATAL_FAILURE(UsePlayback(true, played));
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("Force"));
        s.m_analog_units[0].m_cal_slope = 1e35;
        s.m_analog_units[0].m_cal_offset = 0.0;
    }

    std::string BlockFile(const std::string& name) const
    {
        return std::string(dm.GetTempFolder().fn_str()) + "/blk0/" + name;
    }
};

} // namespace

// A file opened with a narrower unit keeps its channels (0 to 3 here, the playback unit has
// two inputs); recording then takes only the unit's inputs.
TEST_F(RecordingTest, ChannelsOfAFileBeyondTheUnitsInputsAreNotRecorded)
{
    UsePlayback();
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    CAcquisitionSettings file = s;
    file.m_analog_units.resize(4);
    for (size_t c = 0; c < 4; ++c) {
        file.m_analog_ch_used.set(c);
        file.m_analog_units[c].m_mode_index = 0;
    }
    s.KeepAnalogChannelsOf(file);
    dm.OnAcquisitionSettingsChanged(false);
    ASSERT_EQ(s.m_num_analog_ch, 4);
    ASSERT_EQ(dm.GetDisplayChPointerVector().size(), 4u);

    double display_time = 2.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(2));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& block = dm.m_block_list.back();
    std::vector<int> ids;
    for (const CDataChannel* channel : block.GetRecordedChannelVectors())
        ids.push_back(channel->GetChannelIndex());
    EXPECT_EQ(ids, (std::vector<int>{0, 1}));
    const std::vector<float> rows = PlaybackRows();
    ASSERT_GE(block.GetNumPoints(), 2);
    const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
    EXPECT_EQ(channels[1]->GetSamples()[1], rows[3]);
}

// A calibration that takes values from the unit beyond what a sample holds: the recording keeps
// them as infinite samples and, once stopped, names them in one message with their count and the
// first; the recording thread only counts them.
TEST_F(RecordingTest, ValuesTheCalibrationTakesPastWhatASampleHoldsAreNamedOnceAtTheStop)
{
    ASSERT_NO_FATAL_FAILURE(UsePlaybackPastTheCalibration());
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    dm.OnAcquisitionSettingsChanged(false);
    RecordingLog log;
    double display_time = 2.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        return dm.m_acquisition_settings.m_num_ch_points >= 3 * kRows;
    }));
    EXPECT_TRUE(log.lines.empty());
    ASSERT_EQ(dm.Stop(true), 0);

    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& block = dm.m_block_list.back();
    const long kept = block.GetNumPoints();
    ASSERT_GE(kept, 3 * kRows);
    const std::deque<float>& force = block.GetRecordedChannelVectors()[0]->GetSamples();
    ASSERT_GE(static_cast<long>(force.size()), kept);
    long past = 0;
    for (long i = 0; i < kept; ++i) {
        const bool huge = i % kRows == 5 || i % kRows == 20;
        past += huge;
        if (huge)
            ASSERT_TRUE(std::isinf(force[static_cast<size_t>(i)])) << i;
        else
            ASSERT_EQ(force[static_cast<size_t>(i)], 2e35f) << i;
    }
    EXPECT_EQ(OverflowMessages(log), std::vector<wxString>{OverflowMessage(past, "at 5.00 msec")});

    // The next recording starts counting afresh: without such values it says nothing.
    s.m_analog_units[0].m_cal_slope = 1.0;
    dm.OnAcquisitionSettingsChanged(false);
    log.lines.clear();
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(events.Count(wxEVT_TVX_ON_DATA_ACQUIRED) + 2));
    ASSERT_EQ(dm.Stop(true), 0);
    for (const wxString& line : log.lines)
        EXPECT_FALSE(line.Contains(wxT("beyond what a sample holds"))) << line;
}

TEST_F(RecordingTest, PlaybackRowsBecomeASavedBlockThatPlaysBackTheSame)
{
    UsePlayback();
    double display_time = 2.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(2));
    const wxString mark_text = wxString::FromUTF8("Dose 5 µg, i.v.");
    EXPECT_EQ(dm.AddOnlineMark(mark_text, -1), 0);
    const int seen = events.Count(wxEVT_TVX_ON_DATA_ACQUIRED);
    ASSERT_TRUE(WaitForData(seen + 2));
    ASSERT_EQ(dm.Stop(true), 0);

    // Events in order.
    const auto records = events.Records();
    std::vector<wxEventType> types;
    for (const auto& r : records)
        if (r.type != wxEVT_TVX_ON_ACQ_SETTING_CHANGED)
            types.push_back(r.type);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), wxEVT_TVX_ON_RECORDING_STARTED);
    EXPECT_EQ(types.back(), wxEVT_TVX_ON_RECORDING_STOPPED);
    for (size_t i = 1; i + 1 < types.size(); ++i)
        EXPECT_EQ(types[i], wxEVT_TVX_ON_DATA_ACQUIRED) << i;
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_PREVIEW_MODE_STARTED), 0);
    EXPECT_EQ(dm.m_record.load(), 0);
    EXPECT_EQ(dm.m_pending_flags.load(), 0);
    EXPECT_EQ(dm.m_thread_state.load(), 0);

    // The block: its rows are the playback rows in order, looping at the end.
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    CBlock& block = dm.m_block_list.back();
    const int points = block.GetNumPoints();
    ASSERT_GT(points, kRows) << "the run lasted long enough to loop";
    const std::vector<float> rows = PlaybackRows();
    std::vector<float> expected;
    for (int i = 0; i < points; ++i) {
        expected.push_back(rows[static_cast<size_t>(2 * (i % kRows))]);
        expected.push_back(rows[static_cast<size_t>(2 * (i % kRows) + 1)]);
    }
    const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), 2u);
    for (int i = 0; i < points; ++i) {
        ASSERT_EQ(channels[0]->GetData(i), expected[static_cast<size_t>(2 * i)]) << i;
        ASSERT_EQ(channels[1]->GetData(i), expected[static_cast<size_t>(2 * i + 1)]) << i;
    }

    // The sample file: header, then exactly the block's rows; put back into an archive as
    // "playback.txt" it plays the same rows.
    const std::string data = ReadAll(BlockFile("data.txt"));
    std::string text_rows;
    AppendSampleRows(text_rows, expected);
    const size_t end = data.find("END_HEADER");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(data.substr(data.find('\n', end) + 1), text_rows);
    CPlaybackPiece piece;
    wxString error;
    ASSERT_EQ(ParsePlaybackPiece(data, piece, error), 0);
    EXPECT_EQ(piece.m_speed, 1000);
    EXPECT_EQ(piece.m_channels, 2);
    EXPECT_EQ(piece.m_samples, expected);

    // The mark: in the block and whole in the marks file.
    ASSERT_EQ(block.GetMarks().size(), 1u);
    const std::string marks = ReadAll(BlockFile("marks.txt"));
    EXPECT_EQ(marks.rfind("MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n", 0), 0u);
    const std::string line = std::string(mark_text.utf8_str()) + ",\t0,\t" +
                             std::to_string(block.GetMarks().front().GetPointIndex()) + ",\t-1,\t";
    EXPECT_NE(marks.find(line), std::string::npos) << marks;
    EXPECT_TRUE(std::ifstream(std::string(dm.GetTempFolder().fn_str()) + "/acq_setting.txt").good());
}

TEST_F(RecordingTest, AMarkTakenJustBeforeStopStaysOnTheLastSample)
{
    UsePlayback();
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(2));
    // Whether the last poll takes it or it still waits in the queue at Stop, the mark is kept
    // on a sample the block has.
    EXPECT_EQ(dm.AddOnlineMark(wxT("last"), -1), 0);
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& block = dm.m_block_list.back();
    ASSERT_EQ(block.GetMarks().size(), 1u);
    EXPECT_EQ(block.GetMarks().front().GetText(), wxT("last"));
    EXPECT_LT(block.GetMarks().front().GetPointIndex(), block.GetNumPoints());
    ASSERT_EQ(dm.GetMarkTimeVector(true)->size(), 1u);
    EXPECT_EQ(dm.GetMarkTimeVector(false)->front().m_text, wxT("last"));
}

TEST_F(RecordingTest, AMarkSetOnThePausedDisplayGoesOntoTheSampleUnderTheCursor)
{
    double start = 0.0;
    ASSERT_NO_FATAL_FAILURE(PauseOnTheLastScreen(start));
    const long cursor = 50;
    ASSERT_GT(dm.m_display_channels.size(), 1u);
    const float shown = dm.m_display_channels[1].GetDisplayData().at(static_cast<size_t>(cursor));
    EXPECT_EQ(dm.AddOnlineMark(wxT("paused"), -1), 0);
    ASSERT_EQ(dm.OnResumeDisplay(), 0);
    ASSERT_TRUE(WaitForData(events.Count(wxEVT_TVX_ON_DATA_ACQUIRED) + 2));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& block = dm.m_block_list.back();
    ASSERT_EQ(block.GetMarks().size(), 1u);
    // The second column plays -i at row i of 37: the mark's sample is the one shown there.
    const long index = block.GetMarks().front().GetPointIndex();
    EXPECT_FLOAT_EQ(shown, -static_cast<float>(index % kRows)) << index;
    EXPECT_NEAR(static_cast<double>(index), (start + 0.05) * 1000.0, 0.5);
}

// The paused display ends with the block being recorded: the mark list and the block under the
// cursors take it as the displayed last block, so a mark set while paused is listed at the time
// it is shown at, and the samples between the cursors are the ones played there.
TEST_F(RecordingTest, ThePausedDisplaysMarkListAndBlockIncludeTheBlockBeingRecorded)
{
    double start = 0.0;
    ASSERT_NO_FATAL_FAILURE(PauseOnTheLastScreen(start));
    EXPECT_EQ(dm.AddOnlineMark(wxT("paused"), -1), 0);
    // The recording thread puts the queued mark into the block at its next batch.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        return dm.m_online_block && dm.m_online_block->GetMarks().size() == 1;
    }));

    // Cursor 1 stands 0.05 s into the display: the mark's time there, within a sample.
    const std::vector<MarkValueTime>* marks = dm.GetMarkTimeVector(true);
    ASSERT_EQ(marks->size(), 1u);
    EXPECT_EQ(marks->front().m_text, wxT("paused"));
    EXPECT_NEAR(marks->front().m_time, start + 0.05, 0.0015);

    // Both cursors in the block being recorded: its samples, the second column playing -i at row
    // i of 37.
    ASSERT_GT(dm.m_display_channels.size(), 1u);
    const int id = dm.m_display_channels[1].GetMappedIndex();
    float block_speed = 0.0f;
    const std::deque<float>* samples = dm.GetConstDataVectorForCurrentBlk(id, block_speed);
    ASSERT_NE(samples, nullptr);
    EXPECT_FLOAT_EQ(block_speed, 1000.0f);
    const long at = std::lround((start + 0.05) * 1000.0);
    ASSERT_GT(static_cast<long>(samples->size()), at);
    EXPECT_FLOAT_EQ((*samples)[static_cast<size_t>(at)], -static_cast<float>(at % kRows));
    ASSERT_EQ(dm.OnResumeDisplay(), 0);
    ASSERT_EQ(dm.Stop(true), 0);
}

TEST_F(RecordingTest, StartRaisesAShortDisplayTimeAndRefusesASecondRun)
{
    UsePlayback();
    double display_time = 0.001;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    EXPECT_DOUBLE_EQ(display_time, 10.0 / 1000.0);
    const int record = dm.m_record.load();
    double again = 5.0;
    EXPECT_EQ(dm.Start(0x1, again), 0);
    EXPECT_EQ(dm.m_record.load(), record);
    EXPECT_EQ(again, 5.0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_RECORDING_STARTED), 1);

    EXPECT_EQ(dm.OnResumeDisplay(), 8);
    EXPECT_EQ(dm.OnPauseDisplay(), 0);
    EXPECT_EQ(dm.OnPauseDisplay(), 8);
    EXPECT_EQ(dm.OnResumeDisplay(), 0);
    EXPECT_EQ(dm.Stop(true), 0);
    EXPECT_EQ(dm.OnPauseDisplay(), 8);
}

TEST_F(RecordingTest, APreviewTurnsIntoARecordingWithoutItsPreviewRows)
{
    UsePlayback();
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0, display_time), 0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_PREVIEW_STARTED), 1);
    ASSERT_TRUE(WaitForData(2));
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dm.m_record.load() == 0x11; }));
    // The next event may still come from a poll that began before the switch: the second one
    // surely carries recorded rows.
    const int seen = events.Count(wxEVT_TVX_ON_DATA_ACQUIRED);
    ASSERT_TRUE(WaitForData(seen + 2));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    // The recording began with the poll that merged the request: its first row is a playback
    // row, and the file holds exactly the block's rows.
    const CBlock& block = dm.m_block_list.back();
    const std::string data = ReadAll(BlockFile("data.txt"));
    const std::string rows = data.substr(data.find('\n', data.find("END_HEADER")) + 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), block.GetNumPoints());
}

TEST_F(RecordingTest, AStoppedPreviewOrAnEmptyRecordingLeavesNoBlock)
{
    UsePlayback(false); // no samples: every read answers that it waits
    RecordingLog log;
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_EQ(dm.Stop(true), 0);
    EXPECT_TRUE(dm.m_block_list.empty());
    bool logged = false;
    for (const wxString& line : log.lines)
        logged |= line == wxT("Error: No Data Recorded\n");
    EXPECT_TRUE(logged);

    UsePlayback();
    ASSERT_EQ(dm.Start(0, display_time), 0);
    ASSERT_TRUE(WaitForData(1));
    ASSERT_EQ(dm.Stop(true), 0);
    EXPECT_TRUE(dm.m_block_list.empty());
}

// The disk fills while recording: the recording stops by itself, its block keeps every whole row
// that reached the disk (and no row that did not), and the user reads that the disk is full and
// how much was kept.
TEST_F(RecordingTest, ADiskThatFillsStopsTheRecordingKeepingTheRowsOnTheDiskAndSaysHowMuch)
{
    UsePlayback();
    RecordingLog log;
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(2));
    // Between two stores (they take the module lock) the disk keeps room for 200 more bytes.
    constexpr long long kRoom = 200;
    std::optional<CWorkingFileSpaceLimit> full;
    size_t before = 0;
    {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        before = ReadAll(BlockFile("data.txt")).size();
        full.emplace(kRoom);
    }
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED));
    ASSERT_EQ(dm.Stop(true), 0);
    full.reset();

    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& block = dm.m_block_list.back();
    const int points = block.GetNumPoints();
    const std::string data = ReadAll(BlockFile("data.txt"));
    // The file took all the room but the part of a row that did not fit (a row is at most
    // "8.75\t-35\t\n", 10 bytes).
    EXPECT_LE(data.size(), before + kRoom);
    EXPECT_GT(data.size() + 10, before + kRoom);
    // Its rows are the block's rows, the playback rows in order.
    const std::vector<float> rows = PlaybackRows();
    std::vector<float> expected;
    for (int i = 0; i < points; ++i) {
        expected.push_back(rows[static_cast<size_t>(2 * (i % kRows))]);
        expected.push_back(rows[static_cast<size_t>(2 * (i % kRows) + 1)]);
    }
    std::string text_rows;
    AppendSampleRows(text_rows, expected);
    const size_t end = data.find("END_HEADER");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(data.substr(data.find('\n', end) + 1), text_rows);
    const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0]->GetNumPointsInChannel(), points);
    for (int i = 0; i < points; ++i)
        ASSERT_EQ(channels[1]->GetData(i), expected[static_cast<size_t>(2 * i + 1)]) << i;

    // One message: the disk is full, and how much (points at 1000 samples a second) was kept.
    int told = 0;
    for (const wxString& line : log.lines) {
        if (!line.Contains(wxT("The disk is full")))
            continue;
        ++told;
        EXPECT_TRUE(line.Contains(wxString::Format(wxT("(%d samples of each channel)"), points))) << line;
        // The time reads as a word of the sentence: one blank before and after it.
        wxString time = CDataModule::MyFormatTime(points / 1000.0);
        time.Trim(true).Trim(false);
        EXPECT_TRUE(line.Contains(wxT("Its first ") + time + wxString::Format(wxT(" (%d samples"), points))) << line;
        EXPECT_FALSE(line.Contains(wxT("  "))) << line;
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_RECORDING_STOPPED), 1);
}

// A disk with room for the start's files and not one row more: the recording stops by itself,
// no block is kept, and the user reads that the disk is full and that nothing was kept.
TEST_F(RecordingTest, ADiskThatFillsBeforeTheFirstRowKeepsNothingAndSaysSo)
{
    UsePlayback();
    double display_time = 1.0;
    // What a start writes, from a recording on a disk with room.
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(1));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const std::string data = ReadAll(BlockFile("data.txt"));
    const long long start_bytes = static_cast<long long>(ReadAll(BlockFile("marks.txt")).size() +
                                                         data.substr(0, data.find('\n', data.find("END_HEADER")) + 1).size() +
                                                         ReadAll(BlockFile("blk_setting.txt")).size());
    dm.m_block_list.clear();

    RecordingLog log;
    {
        CWorkingFileSpaceLimit full(start_bytes);
        ASSERT_EQ(dm.Start(0x1, display_time), 0);
        ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED));
        EXPECT_EQ(dm.Stop(true), 0);
    }
    EXPECT_TRUE(dm.m_block_list.empty());
    int told = 0;
    for (const wxString& line : log.lines)
        told += line.Contains(wxT("The disk is full: the recording stopped before any of it reached the disk")) ? 1 : 0;
    EXPECT_EQ(told, 1);
}

// Record on a full disk: the start says that the disk is full, nothing runs and no block is
// made; with room again Record works.
TEST_F(RecordingTest, RecordOnAFullDiskSaysSoAndDoesNotStart)
{
    UsePlayback();
    double display_time = 1.0;
    {
        CWorkingFileSpaceLimit full(0);
        EXPECT_EQ(dm.Start(0x1, display_time), kDiskFullRecord);
    }
    EXPECT_TRUE(CDataModule::GetError(kDiskFullRecord).Contains(wxT("The disk is full: the recording cannot start")));
    EXPECT_EQ(dm.m_record.load() & RECORD_RUNNING, 0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_RECORDING_STARTED), 0);
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(BlockFile("data.txt"))));
    // Nor is the block's folder left behind, empty.
    EXPECT_FALSE(wxFileName::DirExists(wxFileName(wxString::FromUTF8(BlockFile("data.txt"))).GetPath()));
    EXPECT_EQ(dm.Stop(true), 0);
    EXPECT_TRUE(dm.m_block_list.empty());

    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(1));
    ASSERT_EQ(dm.Stop(true), 0);
    EXPECT_EQ(dm.m_block_list.size(), 1u);
}

TEST_F(RecordingTest, ASequenceStopRequestEndsTheThreadAfterTheStore)
{
    UsePlayback();
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(1));
    dm.m_pending_flags |= 0x20;
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dm.m_thread_state.load() == 0; }));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    EXPECT_GT(dm.m_block_list.back().GetNumPoints(), 0);
}

TEST_F(RecordingTest, ExitKeepsARecordingAndDropsAPreview)
{
    UsePlayback();
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(WaitForData(1));
    dm.AddOnlineMark(wxT("exit"), -1);
    const int seen = events.Count(wxEVT_TVX_ON_DATA_ACQUIRED);
    ASSERT_TRUE(WaitForData(seen + 1));
    dm.m_changed_parts.reset();
    ASSERT_EQ(dm.Exiting_StopAcquisitionIfNeeded(), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    EXPECT_GT(dm.m_block_list.back().GetNumPoints(), 0);
    EXPECT_EQ(dm.m_block_list.back().GetMarks().size(), 1u);
    EXPECT_TRUE(dm.m_changed_parts.test(0));
    EXPECT_TRUE(std::ifstream(BlockFile("data.txt")).good());

    ASSERT_EQ(dm.Start(0, display_time), 0);
    ASSERT_TRUE(WaitForData(seen + 2));
    ASSERT_EQ(dm.Exiting_StopAcquisitionIfNeeded(), 0);
    EXPECT_EQ(dm.m_block_list.size(), 1u);
}

TEST_F(RecordingTest, ASelfTestEndsWithTheThreadStoppedEventAndTheModeRestored)
{
    UsePlayback();
    ASSERT_EQ(dm.TestDevice(), 0);
    EXPECT_EQ(dm.m_record.load(), 0x50);
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED));
    ASSERT_EQ(dm.Stop(true), 0);
    EXPECT_EQ(dm.GetAcquisitionMode(), 0);
    EXPECT_EQ(dm.m_record.load(), 0);
    EXPECT_TRUE(dm.m_block_list.empty());
}

namespace {

// A device whose read blocks until the test releases it, and that notes whether a read was still
// running when it was stopped.
class BlockingDevice : public CTestDevice
{
public:
    // A device without hardware that counts as present (set-up refuses a dummy index).
    BlockingDevice(int index, int code) : CTestDevice(index, code) { m_usb_index = 0; }
    static CDevice* Make(int index, int code) { return new BlockingDevice(index, code); }
    static inline std::atomic<bool> release{false};
    static inline std::atomic<bool> reading{false};
    static inline std::atomic<bool> read_during_stop{false};
    static inline std::atomic<int> stops{0};

    int StartAcquisition(bool) override { return 0; }
    int CheckDevice() override { return 0; }
    int Stop() override
    {
        read_during_stop = read_during_stop.load() || reading.load();
        ++stops;
        return 0;
    }
    int ReadData(float*, int, int& rows, long&, std::atomic<int>&, wxString&) override
    {
        reading = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reading = false;
        rows = 0;
        return -3;
    }
};

} // namespace

TEST_F(RecordingTest, StopWaitsForThePollInProgressBeforeStoppingTheDevices)
{
    CScopedDeviceFactory blocking{16, &BlockingDevice::Make};
    BlockingDevice::release = false;
    BlockingDevice::reading = false;
    BlockingDevice::read_during_stop = false;
    BlockingDevice::stops = 0;
    wxString name;
    ASSERT_EQ(dm.CreateDummyDevice({16}, name), 0);
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    s.m_speed = 1000.0;
    s.m_acq_mode = 0;
    s.m_analog_ch_used.reset();
    s.m_analog_ch_used.set(0);
    dm.m_display_settings.m_max_online_points = 100;
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    ASSERT_TRUE(testsupport::WaitUntil([] { return BlockingDevice::reading.load(); }));
    // The poll ends only once the stop has begun.
    std::thread releaser([this] {
        testsupport::WaitUntil([this] { return dm.m_thread_state.load() == 0; });
        BlockingDevice::release = true;
    });
    EXPECT_EQ(dm.Stop(true), 0);
    releaser.join();
    EXPECT_EQ(BlockingDevice::stops.load(), 1);
    EXPECT_FALSE(BlockingDevice::read_during_stop.load());
    EXPECT_EQ(dm.m_thread_state.load(), 0);
    EXPECT_TRUE(dm.m_block_list.empty());
}

namespace {

// A device that hands out one row of zeros at every read and notes when, on the process clock,
// each read came and whether the status record showed the blinking message then.
class PacedDevice : public CTestDevice
{
public:
    PacedDevice(int index, int code) : CTestDevice(index, code) { m_usb_index = 0; }
    static CDevice* Make(int index, int code) { return new PacedDevice(index, code); }
    struct Read
    {
        long ms;
        bool message;
    };
    static inline std::mutex mutex;
    static inline std::vector<Read> reads;
    static inline CDataModule* module = nullptr;

    int StartAcquisition(bool) override { return 0; }
    int CheckDevice() override { return 0; }
    int Stop() override { return 0; }
    int ReadData(float* values, int capacity, int& rows, long&, std::atomic<int>&, wxString&) override
    {
        wxString text;
        int value = 0;
        bool changed = false;
        module->m_status_info.Get(text, value, changed);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(GetClock().Now()).count();
        {
            std::lock_guard<std::mutex> lock(mutex);
            reads.push_back({static_cast<long>(now), text == wxT("Acquiring Data")});
        }
        std::fill(values, values + std::min(capacity, 64), 0.0f);
        rows = 1;
        return 0;
    }
};

} // namespace

// The recording thread rests 81 ms between polls; where a recording brings many values a second it
// rests a third of that, so that its rows reach the live display sooner. The status message still
// blinks by time: on for 81 ms every 486 ms. The thread is the only sleeper on the virtual clock,
// so the times between reads are exactly its rests.
TEST_F(RecordingTest, AtHighRatesThePollsComeThreeTimesAsOftenAndTheStatusBlinksAsBefore)
{
    struct Case
    {
        double speed;
        int inputs;
        long gap_ms;
    };
    for (const Case c : {Case{1000.0, 2, 81}, Case{20000.0, 4, 27}}) {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs at " << c.speed);
        CVirtualClock clock{true};
        CScopedClock scoped_clock{clock};
        CScopedDeviceFactory paced{16, &PacedDevice::Make};
        PacedDevice::module = &dm;
        PacedDevice::reads.clear();
        wxString name;
        ASSERT_EQ(dm.CreateDummyDevice({16}, name), 0);
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        s.m_speed = c.speed;
        s.m_acq_mode = 0;
        s.m_stop_mode_time = -1.0f;
        s.m_analog_ch_used.reset();
        for (int i = 0; i < c.inputs; ++i)
            s.m_analog_ch_used.set(static_cast<size_t>(i));
        dm.m_display_settings.m_max_online_points = 1000;
        double display_time = 1.0;
        dm.m_status_counter = 0;
        ASSERT_EQ(dm.Start(0x1, display_time), 0);
        constexpr size_t kReads = 60;
        ASSERT_TRUE(testsupport::WaitUntil([] {
            std::lock_guard<std::mutex> lock(PacedDevice::mutex);
            return PacedDevice::reads.size() >= kReads;
        }));
        dm.Stop(true);
        std::vector<PacedDevice::Read> reads;
        {
            std::lock_guard<std::mutex> lock(PacedDevice::mutex);
            reads.assign(PacedDevice::reads.begin(), PacedDevice::reads.begin() + kReads);
        }
        std::vector<long> on_starts;
        std::vector<long> on_lengths;
        for (size_t i = 1; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].ms - reads[i - 1].ms, c.gap_ms) << "read " << i;
            if (reads[i].message && !reads[i - 1].message)
                on_starts.push_back(reads[i].ms);
            if (!reads[i].message && reads[i - 1].message && !on_starts.empty())
                on_lengths.push_back(reads[i].ms - on_starts.back());
        }
        ASSERT_GE(on_lengths.size(), 2u);
        for (const long length : on_lengths)
            EXPECT_EQ(length, 81);
        for (size_t i = 1; i < on_starts.size(); ++i)
            EXPECT_EQ(on_starts[i] - on_starts[i - 1], 486);
    }
}

// A threshold event (input 1 rising through 0.5) whose sequence sets a mark, then waits 30 ms and
// sets a second one: each first mark sits on the very sample that crossed, each second one 30
// samples later, however the rows fell into polls. The crossings are found again in the saved
// samples.
TEST_F(RecordingTest, AnEventsMarksSitOnTheCrossingSampleAndItsWaitsLater)
{
    // Once recording, virtual time moves 1 ms at a time when the recording thread and the
    // playback unit's pacing thread both rest, so that the polls bring the rows of their rests
    // as from a real unit. (While the start runs, time moves whenever a thread rests, so the
    // first poll brings more.)
    CVirtualClock clock{false};
    CScopedClock scoped_clock{clock};
    // A sawtooth of 250 rows rising by 0.004 a row (0.5 lies between rows 125 and 126), and a
    // second column counting the rows.
    std::vector<float> rows;
    for (int i = 0; i < 250; ++i) {
        rows.push_back(0.004f * static_cast<float>(i));
        rows.push_back(static_cast<float>(i));
    }
    clock.SetAutoAdvance(true);
    UsePlayback(true, rows);
    // Mark 1, wait 30 ms, Mark 2.
    COutputSequence sequence;
    sequence.m_name = wxT("marks");
    sequence.m_repeat = 1;
    sequence.m_state_ids = {35000, 37030, 35001};
    dm.m_sequences = {sequence};
    CEvent rising(1000.0, 0, 2, 0.5, 0.5, true, 60);
    rising.m_sequence = 0;
    dm.SetEventVector({rising});

    // Whatever fails, the threads resting on the clock are let go and the recording ends while
    // the clock still exists.
    struct Release
    {
        CVirtualClock& clock;
        CDataModule& dm;
        ~Release()
        {
            clock.SetAutoAdvance(true);
            dm.Stop(true);
        }
    } release{clock, dm};
    clock.SetAutoAdvance(false);
    std::atomic<bool> started{false};
    int start_result = -1;
    std::thread starter([&] {
        double display_time = 2.0;
        start_result = dm.Start(0x1, display_time);
        started = true;
    });
    while (!started) {
        if (clock.WaitForRestingSleepers(1, std::chrono::milliseconds(5)))
            clock.AdvanceMs(1);
    }
    starter.join();
    ASSERT_EQ(start_result, 0);
    auto points = [&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        return dm.m_acquisition_settings.m_num_ch_points;
    };
    auto advance_until = [&](long count) {
        while (points() < count) {
            if (!clock.WaitForRestingSleepers(2, std::chrono::seconds(20)))
                return false;
            clock.AdvanceMs(1);
        }
        return true;
    };
    ASSERT_TRUE(advance_until(1));
    const long paced_from = points();
    // Ten crossings after the first poll, then one rest of a second (the next poll brings four
    // crossings at once, as on a busy machine), then two more crossings at the pace.
    ASSERT_TRUE(advance_until(paced_from + 2600));
    ASSERT_TRUE(clock.WaitForRestingSleepers(2, std::chrono::seconds(20)));
    const long before_rest = points();
    clock.AdvanceMs(1000);
    ASSERT_TRUE(advance_until(before_rest + 1000));
    const long after_rest = points();
    ASSERT_TRUE(advance_until(after_rest + 500));
    clock.SetAutoAdvance(true);
    ASSERT_EQ(dm.Stop(true), 0);

    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& block = dm.m_block_list.back();
    const std::deque<float>& saved = block.GetRecordedChannelVectors().at(0)->GetSamples();
    // The crossings in the saved samples: above 0.5 after having been below it.
    std::vector<long> crossings;
    bool below = false;
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] < 0.5f) {
            below = true;
        } else if (saved[i] > 0.5f && below) {
            below = false;
            crossings.push_back(static_cast<long>(i));
        }
    }
    ASSERT_EQ(crossings.front(), 126);
    std::vector<long> first;
    std::vector<long> second;
    for (const CMark& mark : block.GetMarks())
        (mark.GetText() == wxT("Mark 1") ? first : second).push_back(mark.GetPointIndex());
    // Every saved crossing has its first mark, whatever batch brought it: the first poll's large
    // one, the paced ones, and those of the stop. Every crossing followed by 30 saved samples has
    // its second one.
    ASSERT_GE(crossings.size(), 10u);
    for (long c : crossings) {
        SCOPED_TRACE(c);
        EXPECT_NE(std::find(first.begin(), first.end(), c), first.end());
        if (c + 30 < static_cast<long>(saved.size())) {
            EXPECT_NE(std::find(second.begin(), second.end(), c + 30), second.end());
        }
    }
    // No mark elsewhere: each first mark on a crossing, each second one 30 samples after a first
    // one.
    EXPECT_EQ(first.size(), crossings.size());
    for (long point : first) {
        SCOPED_TRACE(point);
        EXPECT_NE(std::find(crossings.begin(), crossings.end(), point), crossings.end());
        EXPECT_LE(saved[static_cast<size_t>(point) - 1], 0.5f);
        EXPECT_GT(saved[static_cast<size_t>(point)], 0.5f);
    }
    for (long point : second)
        EXPECT_NE(std::find(first.begin(), first.end(), point - 30), first.end()) << point;
    // The marks file names the same samples.
    const std::string marks = ReadAll(BlockFile("marks.txt"));
    for (long point : first)
        EXPECT_NE(marks.find("Mark 1,\t0,\t" + std::to_string(point) + ",\t-1,\t"), std::string::npos) << point;
}

namespace {

constexpr int kRecord100Seconds = 40;
constexpr int kRecord100Rate = 360;

// Record 100's lead MLII recorded through the playback unit at its own 360 samples per second for
// 40 s with one computed channel (`rate`, on input 1), a display of 2 s: the live values as the
// recording thread wrote them, and the values of the block after the stop, computed again from
// the stored samples as after every stop and on opening the saved file. The reference beats of
// the record's annotations in those 40 s.
class RateRecordingTest : public RecordingTest
{
protected:
    std::vector<float> lead = testsupport::Record100Lead(kRecord100Seconds);
    std::vector<long> beats;
    std::deque<float> live;
    std::deque<float> file;

    void Record(CCompChannelSettings rate, const CChannelUnitsSettings& units)
    {
        ASSERT_EQ(lead.size(), static_cast<size_t>(kRecord100Seconds * kRecord100Rate));
        beats = testsupport::ReadMitBeatAnnotations(testsupport::PhysioNetDir() + "/100.atr");
        beats.erase(std::remove_if(beats.begin(), beats.end(),
                                   [](long t) { return t >= kRecord100Seconds * kRecord100Rate; }),
                    beats.end());
        ASSERT_GE(beats.size(), 40u);

        CVirtualClock clock{true};
        CScopedClock scoped_clock{clock};
        std::vector<float> rows;
        for (float v : lead) {
            rows.push_back(v);
            rows.push_back(0.0f);
        }
        UsePlayback(true, rows, kRecord100Rate);
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        s.m_comp_settings = {rate};
        s.m_comp_units = {units};
        dm.OnAcquisitionSettingsChanged(false);
        double display_time = 2.0;
        ASSERT_EQ(dm.Start(0x1, display_time), 0);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
            if (dm.m_acquisition_settings.m_num_ch_points < kRecord100Seconds * kRecord100Rate ||
                !dm.m_online_block || dm.m_online_block->GetCompChannels().empty())
                return false;
            live = dm.m_online_block->GetCompChannels().front().GetSamples();
            return true;
        }));
        ASSERT_EQ(dm.Stop(true), 0);

        ASSERT_EQ(dm.m_block_list.size(), 1u);
        CBlock& block = dm.m_block_list.back();
        ASSERT_EQ(block.UpdateChannelData(dm.m_acquisition_settings), 0);
        const std::deque<float>& ecg = block.GetRecordedChannelVectors().at(0)->GetSamples();
        ASSERT_GE(ecg.size(), lead.size());
        for (size_t i = 0; i < lead.size(); ++i)
            ASSERT_EQ(ecg[i], lead[i]) << i;
        ASSERT_GE(live.size(), lead.size());
        ASSERT_EQ(block.GetCompChannels().size(), 1u);
        file = block.GetCompChannels().front().GetSamples();
        ASSERT_EQ(file.size(), ecg.size());
    }

    // 60 / (T[k] - T[k-1]) of the reference beats, per minute.
    double ReferenceRate(size_t k) const
    {
        return 60.0 * kRecord100Rate / static_cast<double>(beats[k] - beats[k - 1]);
    }
    // The sample midway between reference beats k and k + 1.
    size_t Midway(size_t k) const { return static_cast<size_t>((beats[k] + beats[k + 1]) / 2); }
};

} // namespace

// Live the rate after beat k is 60 over the R-R interval that ended at beat k, and the saved file
// shows the same value, never the interval that follows. Both are checked midway between the
// reference beats.
TEST_F(RateRecordingTest, ARateIsTheSameLiveAndInTheSavedFileAndFollowsTheLastCompletedInterval)
{
    CChannelUnitsSettings units;
    CCompChannelSettings rate = dm.GetAcquisitionSettings()->GetCompChannelSettings(20001, 0, &units);
    // Absolute thresholds between the baseline (about -0.4 mV) and the R waves (0.8 to 0.95 mV).
    rate.m_param[1] = 0.4;
    rate.m_param[2] = 0.2;
    rate.m_param[3] = -1.0;
    rate.m_param[4] = -1.0;
    Record(rate, units);
    for (size_t k = 1; k + 1 < beats.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "beat " << k << " at " << beats[k]);
        EXPECT_NEAR(live[Midway(k)], ReferenceRate(k), 1.5);
        EXPECT_NEAR(file[Midway(k)], ReferenceRate(k), 1.5);
        EXPECT_NEAR(file[Midway(k)], live[Midway(k)], 1.0);
    }
    // Before the second beat no interval has ended.
    EXPECT_EQ(live[static_cast<size_t>(beats[0])], 0.0f);
    EXPECT_EQ(file[static_cast<size_t>(beats[0])], 0.0f);
}

// A rate set up on an empty chart takes its percentages (60 % and 3 %, the defaults) from the
// range of the first screen recorded (2 s), not from the empty chart's axis of -5 to 5, which lies
// above the R waves: the rate is there live from the first beats after that screen, the record
// keeps the thresholds as absolute ones, and the saved file gives the same rate.
TEST_F(RateRecordingTest, PercentagesChosenWithoutDataTakeTheFirstScreensRange)
{
    CChannelUnitsSettings units;
    CCompChannelSettings rate = dm.GetAcquisitionSettings()->GetCompChannelSettings(20001, 0, &units);
    ASSERT_EQ(rate.m_param[3], 60.0);
    ASSERT_EQ(rate.m_param[4], 3.0);
    // As the periodic set-up leaves it when the chart showed no data.
    rate.m_percent_of_first_data = true;
    Record(rate, units);

    // The first screen's range, and the thresholds it gives.
    const auto [low, high] = std::minmax_element(lead.begin(), lead.begin() + 2 * kRecord100Rate);
    const double span = *high - *low;
    const double level = *low + 0.60 * span;
    const CCompChannelSettings& kept = dm.m_acquisition_settings.m_comp_settings.at(0);
    EXPECT_FALSE(kept.m_percent_of_first_data);
    EXPECT_NEAR(kept.m_param[1], level + 0.015 * span, 1e-6);
    EXPECT_NEAR(kept.m_param[2], level - 0.015 * span, 1e-6);
    EXPECT_EQ(kept.m_param[3], -1.0);
    EXPECT_EQ(kept.m_param[4], -1.0);

    size_t checked = 0;
    for (size_t k = 1; k + 1 < beats.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "beat " << k << " at " << beats[k]);
        EXPECT_NEAR(file[Midway(k)], ReferenceRate(k), 1.5);
        // Live: from the second beat after the first screen.
        if (beats[k - 1] > 2 * kRecord100Rate) {
            EXPECT_NEAR(live[Midway(k)], ReferenceRate(k), 1.5);
            ++checked;
        }
    }
    EXPECT_GE(checked, 35u);
}

// Four inputs at 20000 samples per second with a display of 6 s: 120 000 points, more than the
// 100 000 of the live-window preference. The whole display shows the data up to now (each input
// its consecutive rows, the newest one at the right edge), the voltmeter reads the newest value,
// and a mark taken while recording is shown once, on its sample.
TEST_F(RecordingTest, ALiveDisplayLongerThanTheLiveWindowPreferenceShowsItAll)
{
    constexpr int kRows = 2000;
    constexpr int kInputs = 4;
    constexpr double kSpeed = 20000.0;
    // Input c of row i reads c * 10000 + i: every value names its input and row.
    std::string text = "SPEED 20000\nNUM_CHANNELS 4\nEND_HEADER\n";
    for (int i = 0; i < kRows; ++i) {
        float row[kInputs];
        for (int c = 0; c < kInputs; ++c)
            row[c] = static_cast<float>(c * 10000 + i);
        numtext::AppendSampleRow(text, row, kInputs);
    }
    testsupport::WritePlaybackArchive(archive, text);
    // The recording runs on time the test holds where it looks: the mark cannot scroll away
    // while the test's own thread waits for the machine.
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [this] { dm.Stop(true); }};
    auto count = [&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        return dm.m_acquisition_settings.m_num_ch_points;
    };
    driver.HoldWhen([&] { return count() > 2 * kSpeed; });
    ASSERT_TRUE(testsupport::UsePlaybackUnit(dm, ui, archive, {kSpeed, kInputs, 100000}));
    pace.Watch(dm);
    double display_time = 6.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    EXPECT_EQ(display_time, 6.0);
    EXPECT_EQ(dm.m_display_points, 120000.0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return driver.IsHeld(); }));
    ASSERT_EQ(dm.AddOnlineMark(wxT("dose"), -1), 0);
    const long marked_at = count();

    // A moment when the window was moved for the rows stored last, 7 s and more into the run.
    const int points = 120000;
    driver.HoldWhen([&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        const long n = dm.m_acquisition_settings.m_num_ch_points;
        const double moved_for = dm.m_display_start * kSpeed + dm.m_display_points;
        return n >= 7 * kSpeed && std::lround(moved_for) == n && dm.m_online_block &&
               !dm.m_online_block->GetMarks().empty();
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return driver.IsHeld(); }));
    {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        const long n = dm.m_acquisition_settings.m_num_ch_points;
        // The mark (taken by the poll after it was typed) is still in the 6 s window.
        ASSERT_LT(n - marked_at, points);
        ASSERT_EQ(dm.m_display_channels.size(), static_cast<size_t>(kInputs));
        for (int c = 0; c < kInputs; ++c) {
            SCOPED_TRACE(c);
            CDisplayChannel& shown = dm.m_display_channels[static_cast<size_t>(c)];
            int start = 0;
            const int size = shown.GetOnlineBufferSize(start);
            const std::deque<float>* ring = shown.GetOnlineData();
            ASSERT_GE(size, points);
            ASSERT_TRUE(ring);
            ASSERT_GE(static_cast<int>(ring->size()), size);
            int wrong = 0;
            for (int i = 0; i < points; ++i) {
                const long row = n - points + i;
                const float expected = static_cast<float>(c * 10000 + row % kRows);
                if ((*ring)[static_cast<size_t>((start + i) % size)] != expected)
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "of " << points << " points shown";
            const float newest = static_cast<float>(c * 10000 + (n - 1) % kRows);
            EXPECT_EQ(shown.GetValueUnitsString(true), wxT("Value = ") + CDisplayChannel::FormatValue(newest) +
                                                           wxT(" ") + shown.GetUnitName());
        }
        // The mark: once, on its sample.
        const long point = dm.m_online_block->GetMarks().front().GetPointIndex();
        EXPECT_GE(point, marked_at);
        EXPECT_EQ(dm.m_online_block->GetMarks().size(), 1u);
        ASSERT_EQ(dm.m_mark_container.size(), 1u);
        EXPECT_EQ(dm.m_mark_container.front().GetDisplayIndex(), point - (n - points));
    }
    driver.Release();
    ASSERT_EQ(dm.Stop(true), 0);
}

namespace {

// The time from `from` to `to` in seconds.
double SecondsBetween(const wxDateTime& from, const wxDateTime& to)
{
    return (to - from).GetMilliseconds().ToDouble() / 1000.0;
}

// The start time in the header of a sample file.
wxDateTime HeaderStartTime(const std::string& path)
{
    wxFFileInputStream in(wxString::FromUTF8(path));
    CAcquisitionSettings header;
    header.ReadAcquisitionHeader(in);
    return header.m_start_datetime;
}

// Series of sweeps or chart parts recorded on virtual time: while the playback unit runs, its
// pacing thread and the thread at work move the time together (a unit that paces itself in its
// reads, not watched, leaves the recording thread the only one); the test's thread plays the
// GUI's part.
class SeriesTest : public RecordingTest
{
protected:
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [this] { return pace.Resting(); }, [this] { dm.Stop(true); }};

    // The playback unit with the test rows, its pace watched.
    void UsePacedPlayback()
    {
        UsePlayback();
        pace.Watch(dm);
    }

    // Starts a series of `count` sweeps (mode 2) or parts (mode 4) of `length` s, `pause` s
    // apart, as Record does; `pressed` is the clock's time of day then.
    void StartSeries(int mode, float length, float pause, int count, wxDateTime& pressed)
    {
        dm.m_block_list.clear();
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        s.m_acq_mode = mode;
        s.m_stop_mode_time = length;
        s.m_sweep_count = count;
        s.m_sweep_delay = pause;
        dm.OnAcquisitionSettingsChanged(false);
        m_taken = events.Count(wxEVT_TVX_ON_SWEEP_ACQUIRED);
        pressed = ClockDateTime(clock.WallNow());
        double display_time = 1.0;
        ASSERT_EQ(dm.Start(0x1, display_time), 0);
    }
    // The GUI takes the next sweep notice (a sweep's or part's end, the end of a wait between
    // sweeps) once the recording thread that sent it has ended: its wait for that thread would
    // move the time on while the thread works.
    void TakeNextNotice()
    {
        ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_SWEEP_ACQUIRED, ++m_taken));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !dm.m_thread || !dm.m_thread->m_running.load(); }));
        dm.OnPartMultipleSweepAcquired();
    }
    void TakeNoticesUntilTheSeriesEnds()
    {
        while (dm.m_next_sweep_pending.load() || (dm.GetRecordingMode() & RECORD_RUNNING))
            ASSERT_NO_FATAL_FAILURE(TakeNextNotice());
    }

private:
    int m_taken = 0;
};

} // namespace

// A series of two sweeps of each length and delay ("Scope:Multiple"), one shorter than a poll
// (the recording thread rests 100 ms between scope polls): each sweep's start time, in the block
// and in its sample file, is when its first sample was taken, the interval the protocol sets after
// the one before it (the sweep length plus the delay), the first one when Record was pressed.
TEST_F(SeriesTest, EachSweepStartsWhenItsFirstSampleWasTakenAtTheSetInterval)
{
    UsePacedPlayback();
    struct Case
    {
        float length;
        float delay;
    };
    for (const Case c : {Case{1.5f, 2.0f}, Case{6.0f, 1.0f}, Case{8.0f, 0.5f}, Case{0.05f, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << c.length << " s every " << c.length + c.delay << " s");
        wxDateTime pressed;
        ASSERT_NO_FATAL_FAILURE(StartSeries(2, c.length, c.delay, 2, pressed));
        ASSERT_NO_FATAL_FAILURE(TakeNoticesUntilTheSeriesEnds());
        ASSERT_EQ(dm.m_block_list.size(), 2u);
        int k = 0;
        for (const CBlock& sweep : dm.m_block_list) {
            SCOPED_TRACE(k);
            EXPECT_EQ(sweep.GetNumPoints(), std::lround(1000.0 * c.length));
            const double expected = k * (c.length + c.delay);
            // Record waits a millisecond before it starts the unit; times are kept to the millisecond.
            EXPECT_NEAR(SecondsBetween(pressed, sweep.GetBlockStartTime()), expected, 0.003);
            const std::string file = std::string(dm.GetTempFolder().fn_str()) + "/blk" + std::to_string(k) + "/data.txt";
            EXPECT_NEAR(SecondsBetween(pressed, HeaderStartTime(file)), expected, 0.003);
            ++k;
        }
    }
}

// "Chart:Multiple" series of three parts of each length and pause, one part shorter than a poll,
// one with no pause at all: each part's first sample (its block's start time) comes the part's
// length and the pause after the one before (the first when Record was pressed); parts with no
// pause follow within a poll of the end of the one before. Each part holds its length.
TEST_F(SeriesTest, ChartPartsStartTheSetTimeApart)
{
    UsePacedPlayback();
    RecordingLog log;
    struct Case
    {
        float length;
        float pause;
    };
    for (const Case c : {Case{3.0f, 2.0f}, Case{1.5f, 0.7f}, Case{0.05f, 0.5f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.length << " s every " << c.length + c.pause << " s");
        wxDateTime pressed;
        ASSERT_NO_FATAL_FAILURE(StartSeries(4, c.length, c.pause, 3, pressed));
        ASSERT_NO_FATAL_FAILURE(TakeNoticesUntilTheSeriesEnds());
        ASSERT_EQ(dm.m_block_list.size(), 3u);
        int k = 0;
        double previous = 0.0;
        for (const CBlock& part : dm.m_block_list) {
            SCOPED_TRACE(k);
            EXPECT_EQ(part.GetNumPoints(), std::lround(1000.0 * c.length));
            // Record waits a millisecond before it starts the unit; times are kept to the millisecond.
            const double start = SecondsBetween(pressed, part.GetBlockStartTime());
            if (k == 0 || c.pause > 0.0f) {
                EXPECT_NEAR(start, k * (c.length + c.pause), 0.003);
            } else {
                // A poll: three rests of 27 ms, and the unit's 10 ms of rows.
                EXPECT_GE(start - previous, c.length - 0.002);
                EXPECT_LE(start - previous, c.length + 0.091 + 0.002);
            }
            previous = start;
            ++k;
        }
    }
    for (const wxString& line : log.lines)
        EXPECT_FALSE(line.Contains(wxT("late"))) << line;
}

// A series whose calibration takes values past what a sample holds in every part or sweep tells
// them in one message when it ends, with the count over the whole series and the first: at its
// time in a chart part, in its block for a sweep (sweeps are gathered after their run).
TEST_F(SeriesTest, OverflowsOfASeriesAreToldOnceForTheSeries)
{
    ASSERT_NO_FATAL_FAILURE(UsePlaybackPastTheCalibration());
    pace.Watch(dm);
    struct Case
    {
        int mode;
        int count;
        const char* where;
    };
    for (const Case c : {Case{4, 3, "at 5.00 msec"}, Case{2, 2, "in block 1"}}) {
        SCOPED_TRACE(c.mode);
        RecordingLog log;
        wxDateTime pressed;
        ASSERT_NO_FATAL_FAILURE(StartSeries(c.mode, 0.5f, 0.2f, c.count, pressed));
        ASSERT_NO_FATAL_FAILURE(TakeNoticesUntilTheSeriesEnds());
        ASSERT_EQ(dm.m_block_list.size(), static_cast<size_t>(c.count));
        // Each part or sweep holds 500 rows: the playback's 37-row passes start again in each.
        long past = 0;
        for (const CBlock& block : dm.m_block_list)
            for (float v : block.GetRecordedChannelVectors()[0]->GetSamples())
                past += std::isinf(v);
        EXPECT_EQ(past, c.count * 27L);
        EXPECT_EQ(OverflowMessages(log), std::vector<wxString>{OverflowMessage(past, c.where)});
    }

    // Stopped while the second part waits for its time, a second into its wait: the rows it
    // passed over (about 54 overflows) are in no block and in no count.
    RecordingLog log;
    wxDateTime pressed;
    const CClock::Duration started = clock.Now();
    ASSERT_NO_FATAL_FAILURE(StartSeries(4, 0.5f, 2.0f, 2, pressed));
    driver.HoldWhen([&] { return clock.Now() - started >= std::chrono::milliseconds(1500); });
    ASSERT_NO_FATAL_FAILURE(TakeNextNotice());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return driver.IsHeld(); }));
    ASSERT_TRUE(dm.GetRecordingMode() & RECORD_SAVE_MODE);
    dm.m_pending_flags |= RECORD_STOP;
    driver.Release();
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    EXPECT_EQ(OverflowMessages(log), std::vector<wxString>{OverflowMessage(27, "at 5.00 msec")});
}

namespace {

// A unit that takes half a second to start and then sends rows of zeros at 1000 a second, on the
// process clock.
class SlowStartDevice : public CTestDevice
{
public:
    SlowStartDevice(int index, int code) : CTestDevice(index, code) { m_usb_index = 0; }
    static CDevice* Make(int index, int code) { return new SlowStartDevice(index, code); }

    int StartAcquisition(bool) override
    {
        GetClock().SleepMs(500);
        m_started = GetClock().Now();
        m_sent = 0;
        return 0;
    }
    int CheckDevice() override { return 0; }
    int Stop() override { return 0; }
    int ReadData(float* values, int capacity, int& rows, long&, std::atomic<int>&, wxString&) override
    {
        const long long due = std::chrono::duration_cast<std::chrono::milliseconds>(GetClock().Now() - m_started).count();
        rows = static_cast<int>(std::min<long long>(due - m_sent, capacity));
        if (rows <= 0) {
            rows = 0;
            return kWaitingForData;
        }
        std::fill(values, values + rows, 0.0f);
        m_sent += rows;
        return 0;
    }

private:
    CClock::Duration m_started{0};
    long long m_sent = 0;
};

} // namespace

// Parts of 0.5 s with pauses of 0.2 s on a unit that needs 0.5 s to start again: each part starts
// as soon as it can, its block says when, and the user reads once that the parts start later than
// set and why.
TEST_F(SeriesTest, ChartPartsCloserThanTheUnitCanRestartSaySo)
{
    CScopedDeviceFactory slow{16, &SlowStartDevice::Make};
    wxString name;
    ASSERT_EQ(dm.CreateDummyDevice({16}, name), 0);
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    s.m_speed = 1000.0;
    s.m_start_mode = 0;
    s.m_analog_ch_used.reset();
    s.m_analog_ch_used.set(0);
    dm.m_display_settings.m_max_online_points = 1000;
    RecordingLog log;
    wxDateTime pressed;
    ASSERT_NO_FATAL_FAILURE(StartSeries(4, 0.5f, 0.2f, 3, pressed));
    ASSERT_NO_FATAL_FAILURE(TakeNoticesUntilTheSeriesEnds());
    ASSERT_EQ(dm.m_block_list.size(), 3u);
    std::vector<wxDateTime> starts;
    for (const CBlock& part : dm.m_block_list) {
        EXPECT_EQ(part.GetNumPoints(), 500);
        starts.push_back(part.GetBlockStartTime());
    }
    // Each later part comes at least the unit's half second after the end of the one before.
    for (size_t k = 1; k < starts.size(); ++k)
        EXPECT_GE(SecondsBetween(starts[k - 1], starts[k]), 0.5 + 0.5 - 0.002) << k;
    int told = 0;
    for (const wxString& line : log.lines)
        if (line.Contains(wxT("late"))) {
            ++told;
            EXPECT_TRUE(line.StartsWith(wxT("Part 2 of the recording started "))) << line;
            EXPECT_TRUE(line.Contains(wxT("the pause of 200.00 msec between parts is shorter than the unit needs to stop "
                                          "and start again")))
                << line;
        }
    EXPECT_EQ(told, 1);
}

// A mark typed while the second of two parts waits for its time, and the series stopped there
// (as a stop request of an output sequence or the GUI's Stop would): the mark is kept, on the
// last sample of the first part, and no empty part is left.
TEST_F(SeriesTest, AMarkTypedWhileTheNextPartWaitsIsKeptWhenTheSeriesStopsThere)
{
    UsePacedPlayback();
    wxDateTime pressed;
    ASSERT_NO_FATAL_FAILURE(StartSeries(4, 1.0f, 2.0f, 2, pressed));
    // The second part's unit runs; the part waits for its time.
    driver.HoldWhen([&] { return dm.m_thread_state.load() > 0 && dm.m_block_list.size() == 1; });
    ASSERT_NO_FATAL_FAILURE(TakeNextNotice());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return driver.IsHeld(); }));
    ASSERT_TRUE(dm.GetRecordingMode() & RECORD_SAVE_MODE);
    EXPECT_EQ(dm.AddOnlineMark(wxT("late"), -1), 0);
    dm.m_pending_flags |= RECORD_STOP;
    driver.Release();
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED));
    RecordingLog log;
    ASSERT_EQ(dm.Stop(true), 0);
    for (const wxString& line : log.lines)
        EXPECT_FALSE(line.Contains(wxT("No Data Recorded"))) << line;
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    const CBlock& first = dm.m_block_list.front();
    ASSERT_EQ(first.GetNumPoints(), 1000);
    ASSERT_EQ(first.GetMarks().size(), 1u);
    EXPECT_EQ(first.GetMarks().front().GetText(), wxT("late"));
    EXPECT_EQ(first.GetMarks().front().GetPointIndex(), 999);
}
