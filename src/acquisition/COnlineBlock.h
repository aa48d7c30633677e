// The block being recorded: a block that, while samples arrive, also holds the two buffer files
// of its folder ("data.txt" with the settings header and one text row per stored sample row,
// "marks.txt" with the marks set while recording), the per-channel online circular buffers the
// live display reads, the pre-trigger ring, the start-trigger condition, the run's copy of the
// event conditions and the live toolbar calculators.
//
// The data module prepares it (SetupOnlineCalculations, SetEventVector, SetupChannels), the
// recording thread stores each polled batch into it with one of the four stores, and the data
// module closes it with Stop; afterwards it is an ordinary block whose channels hold every stored
// sample.
//
// Threads: set-up, GetOnlineDataToDisplay and Stop run while no store runs; the stores, the
// marks and the fired-sequence hand-over run on the recording thread. The data module holds its
// one lock around each store batch and around every call from the GUI thread (pause, resume), so
// the block itself takes no lock.
//
// `record` is the data module's status word; the stores read and set its bits (0x1 record, 0x2
// trigger start, 0x4 waiting for trigger, 0x8 sweep done, 0x20 stop, 0x200 delayed save).
#pragma once

#include "common/Clock.h"
#include "common/WorkingFile.h"
#include "datamodule/CBlock.h"
#include "model/CEvent.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class CDisplayChannel;
class CProgress;
class CTvxOnlineCalcData;
class CTvxOnlineGenericCalcFn;

// A sequence an event condition launched: its index and priority, the sample the condition was
// met on and that sample's row in the batch that brought it.
struct CEventLaunch
{
    int sequence = -1;
    int priority = -1;
    long point = -1;
    long row = -1;
};

// A time of day of the process clock as the toolkit's date and time, to the millisecond.
wxDateTime ClockDateTime(std::chrono::system_clock::time_point at);

class COnlineBlock : public CBlock
{
public:
    COnlineBlock();
    // Both copy the block part only; the recording part starts empty (no events, calculators or
    // pending sequence, closed files).
    COnlineBlock(const COnlineBlock& other);
    explicit COnlineBlock(const CBlock& other);
    COnlineBlock& operator=(const COnlineBlock& other);
    ~COnlineBlock() override;

    // Opens the buffer files in `folder`, builds the channels and their online buffers (preloaded
    // from the display channels of the same ids), writes the file headers and arms the run
    // (SetupRestartChannels). 0; 44 folder, 28 a buffer file, 15 the header, 73 when the disk is
    // full (on a failure the files it made are removed again).
    int SetupChannels(const CAcquisitionSettings& settings, const wxString& folder, int display_rows,
                      std::vector<CDisplayChannel>& display, std::atomic<int>& record, unsigned online_size,
                      CProgress* bar, int acquisition_mode);
    // Resets the counters of a run or sweep and builds the start-trigger condition. 0.
    int SetupRestartChannels(std::atomic<int>& record);
    // The live calculators of the active records (borrowed; each record's rate becomes `speed`).
    // The records are the data module's: the caller holds the module's lock.
    void SetupOnlineCalculations(std::vector<CTvxOnlineCalcData*>& records, float speed);
    // The run's copy of the event conditions; SetupChannels counts them and sets their rate.
    void SetEventVector(const std::vector<CEvent>& events);
    // Links each display channel to its channel's online buffer and samples. 0.
    int GetOnlineDataToDisplay(int display_points, std::vector<CDisplayChannel>& display);
    // The launches of the batches stored since the last call, oldest first, each once: every row on
    // which events with a sequence fired launches the sequence of the highest priority among them
    // (the earliest event among equals). False when none is left.
    bool GetNextSequenceToFire(CEventLaunch& launch);
    // Stop in the middle of a sweep of a series whose sweeps are blocks of their own (not averaged):
    // the sweep ends at its last stored row, as at its stop time, so that Stop keeps the rows
    // recorded. Nothing happens while the sweep waits for its trigger or before its first row.
    void EndSweepAtStop(int record);
    // A mark at sample `index` (the current end when negative), also written to "marks.txt". 0.
    int AddOnlineMark(wxString text, int channel, long index, bool numbered);
    void PauseData();
    void ResumeData();
    void DeleteOnlineCircularBuffer();
    // Empties every channel's samples; point count 0.
    COnlineBlock& ClearChannelData();
    // The devices start sending now (on `clock`): the rows stored from here on are timed from now
    // at the sampling speed (the start time of a block or sweep is that of its first row).
    void SetStreamStart(const CClock& clock);
    // The first `rows` rows of the stream are not saved (delayed save: a chart part waits for its
    // time); the part starts with the row after them.
    void SkipRows(long long rows, std::atomic<int>& record);
    // When, on the process clock, the block's first saved row was sampled; false before it is
    // stored.
    bool FirstRowClockTime(CClock::Duration& at) const;
    // Percentage thresholds that waited for data (see CCompChannelSettings) and were taken from
    // the first screen recorded: written as absolute thresholds into the block's own records and
    // into `records` (the data module's), where those still wait. Called while no store runs.
    void KeepThresholdsTakenFromData(std::vector<CCompChannelSettings>& records);
    // Closes the block: final point count, online buffers freed (held samples kept), display
    // unlinked, files closed. When "data.txt" could not take every row (a full disk), the block
    // keeps the rows that reached the file and no others, so that it and its file agree. A mark
    // beyond the last stored sample (taken at the last read, or queued when the recording
    // stopped) is put on that sample, in the block and in the marks file. 0.
    int Stop(std::vector<CDisplayChannel>& display);

    // The stores (see the class comment). Each returns the online write position after the batch,
    // plus the online size when the stop time ended the batch; `points` receives the point count.
    unsigned SaveOnlineData(const float* data, int rows, long& points, std::atomic<int>& record, long trigger);
    int SaveOnlineMultipleDeviceData(const float* data, int stripe, int rows, long& points,
                                     std::atomic<int>& record, long trigger);
    unsigned SaveOnlineScopeData(const float* data, int rows, long& points, std::atomic<int>& record,
                                 long trigger);
    int SaveOnlineMultipleDeviceScopeData(const float* data, int stripe, int rows, long& points,
                                          std::atomic<int>& record, long trigger);

    // True once a write to a buffer file failed (checked after every batch's flush and every
    // sweep rewrite); the recording ends with code 28 then.
    bool HasFileError() const { return m_file_error; }
    // True once a buffer file found the disk full.
    bool HasFilledDisk() const { return m_disk_full; }
    unsigned GetOnlineSize() const { return m_online_size; }
    int GetOnlineIndex() const { return m_online_index; }
    int GetPretrigRows() const { return m_pretrig_rows; }
    std::size_t GetPretrigRingSize() const { return m_pretrig_ring.size(); }
    unsigned GetPretrigSize() const { return m_pretrig_size; }
    int GetNumEvents() const { return m_num_events; }
    const std::vector<CEvent>& GetEvents() const { return m_events; }
    int GetNumCalculators() const { return m_num_calculators; }
    const CEvent& GetStartEvent() const { return m_start_event; }

private:
    enum class Batch { Chart, MultiChart, Scope, MultiScope };
    // The one store walk behind the four stores.
    unsigned StoreBatch(Batch kind, const float* data, int stripe, int rows, long& points, std::atomic<int>& record,
                        long trigger);
    // Replays the pre-trigger ring into the samples and the file (chart stores).
    void ReplayPretrigRing();
    // The row of recorded-channel raw values into the file buffer.
    void AppendFileRow(const float* raw);
    // Writes the pending file text, flushes, and notes a failure: then the file is cut back to
    // the last whole row it took.
    void FlushDataFile();
    // Notes a failure of `file` (a full disk among them).
    void NoteFileFailure(const CWorkingFile& file);
    // After a failed write of "data.txt": the samples beyond the rows that reached it are dropped.
    void KeepRowsOnDisk();
    // Rewrites "data.txt" with the header and the sweep the samples hold (scope sweep end).
    void RewriteSweepFile(int count);
    // The sweep whose first row was sampled at `first_row` ended: the first sweep of the block
    // gives the block's start time (a later sweep of an averaged block keeps it).
    void StartSweepAt(std::chrono::system_clock::time_point first_row);
    // When row `row` of the stream since SetStreamStart was sampled.
    std::chrono::system_clock::time_point StreamRowTime(long long row) const;
    void ShowStatus(const wxString& text);
    // Puts every mark beyond the last stored sample on that sample and, when one moved, writes
    // the marks file again so that it never names a sample the block does not have.
    void KeepMarksOnStoredSamples();
    void DeleteCalculators();
    void ResetRecordingPart();

    unsigned m_online_size = 0;
    int m_online_index = 0;
    unsigned m_pretrig_index = 0;
    std::vector<float> m_pretrig_ring;
    int m_num_din_channels = 0;
    int m_num_dac_channels = 0;
    int m_num_raw_channels = 0;
    int m_num_computed_channels = 0;
    int m_num_recorded_channels = 0;
    int m_num_events = 0;
    CWorkingFile m_data_file;
    CWorkingFile m_marks_file;
    float m_row[512] = {};
    int m_row_ids[256] = {};
    std::vector<CEvent> m_events;
    std::deque<CEventLaunch> m_launches;
    CEvent m_start_event;
    int m_stop_points = -1;
    int m_pretrig_rows = 0;
    int m_skip_rows = 0;
    unsigned m_pretrig_size = 0;
    CProgress* m_status_bar = nullptr;
    std::vector<CTvxOnlineCalcData*> m_calc_data;
    std::vector<CTvxOnlineGenericCalcFn*> m_calculators;
    int m_num_calculators = 0;
    std::vector<std::deque<float>*> m_online_buffers;
    int m_acquisition_mode = 0;
    // A chart block's start time is the time of its first saved row: set when that row is stored.
    bool m_start_at_first_row = false;
    // The time the devices were started (the first row's), as a time of day and on the process
    // clock, and the rows stored since: row j of the stream was sampled j sampling intervals
    // later. The stream row of the block's first saved row (-1 before it came).
    std::chrono::system_clock::time_point m_stream_start;
    CClock::Duration m_stream_start_clock{0};
    long long m_stream_rows = 0;
    long long m_first_row = -1;

    // Text of the rows of the batch being stored, written and flushed once per batch.
    std::string m_file_text;
    // Rows in m_file_text, and whole rows that "data.txt" took since its header.
    long m_pending_rows = 0;
    long m_file_rows = 0;
    std::vector<float> m_raw_row;
    bool m_file_error = false;
    bool m_data_failed = false;
    bool m_disk_full = false;
};
