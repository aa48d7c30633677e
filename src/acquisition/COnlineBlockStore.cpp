// The four stores of the block being recorded: one walk over the batch's rows, with the
// differences of the several-device and scope stores switched in place.
#include "acquisition/COnlineBlock.h"

#include "common/NumberText.h"
#include "common/Progress.h"
#include "compute/CTvxOnlineGenericCalcFn.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Each polled batch passes through StoreBatch row by row: recorded values go through the channels
// into the online buffers, computed channels and calculators work on the same row, then counters,
// triggers, stop time and event conditions follow. Chart batches gather raw text rows that
// FlushDataFile writes once the batch ends; scope batches write no rows until a sweep is complete,
// when RewriteSweepFile writes header and sweep anew. SetStreamStart has to precede the first
// batch, because start times are derived from the row count it resets. A failed write sets
// m_data_failed, after which FlushDataFile discards pending text.
constexpr int kRecord = 0x1;
constexpr int kTriggerStart = 0x2;
constexpr int kWaitTrigger = 0x4;
constexpr int kSweepDone = 0x8;
constexpr int kStopBit = 0x20;
constexpr int kDelayedSave = 0x200;

} // namespace

unsigned COnlineBlock::SaveOnlineData(const float* data, int rows, long& points, std::atomic<int>& record,
                                      long trigger)
{
    // The stripe is passed as 0 because the single-device kinds address the batch as consecutive
    // rows and do not read it.
    return StoreBatch(Batch::Chart, data, 0, rows, points, record, trigger);
}

int COnlineBlock::SaveOnlineMultipleDeviceData(const float* data, int stripe, int rows, long& points,
                                               std::atomic<int>& record, long trigger)
{
    return static_cast<int>(StoreBatch(Batch::MultiChart, data, stripe, rows, points, record, trigger));
}

unsigned COnlineBlock::SaveOnlineScopeData(const float* data, int rows, long& points, std::atomic<int>& record,
                                           long trigger)
{
    return StoreBatch(Batch::Scope, data, 0, rows, points, record, trigger);
}

int COnlineBlock::SaveOnlineMultipleDeviceScopeData(const float* data, int stripe, int rows, long& points,
                                                    std::atomic<int>& record, long trigger)
{
    return static_cast<int>(StoreBatch(Batch::MultiScope, data, stripe, rows, points, record, trigger));
}

// Text and m_pending_rows must grow together: FlushDataFile adds the pending count to m_file_rows
// without counting the lines again when the write succeeds.
void COnlineBlock::AppendFileRow(const float* raw)
{
    numtext::AppendSampleRow(m_file_text, raw, static_cast<std::size_t>(m_num_recorded_channels));
    ++m_pending_rows;
}

// Empties the pending text on every path, so a batch is written at most once. On a failure it
// works out how many complete lines the file took and truncates behind the last of them.
void COnlineBlock::FlushDataFile()
{
    // After a failure later rows are dropped rather than appended, since they would leave a gap
    // behind the rows already in the file.
    if (!m_data_file.IsOpen() || m_data_failed) {
        m_file_text.clear();
        m_pending_rows = 0;
        return;
    }
    // Everything before this batch is with the system: the batch starts at `start`.
    const long long start = m_data_file.Written();
    m_data_file.Write(m_file_text);
    if (m_data_file.Flush()) {
        m_file_rows += m_pending_rows;
    } else {
        // The rows the file took whole stay; the part of a row that did not fit is cut off.
        m_data_failed = true;
        NoteFileFailure(m_data_file);
        // Bytes of this batch that were taken, held within the text so that the scan below cannot
        // run past its end.
        const long long taken = std::clamp<long long>(m_data_file.Written() - start, 0,
                                                      static_cast<long long>(m_file_text.size()));
        long whole = 0;
        long long end = 0;
        // Counts the line ends inside the bytes taken. With the text "1.0\n2.0\n3.0\n" and 6 bytes
        // taken, the first line is whole and the second is cut: whole becomes 1 and end 4, so the
        // file is truncated to start + 4.
        for (const char* at = m_file_text.data(); at < m_file_text.data() + taken;) {
            const void* line_end = std::memchr(at, '\n', static_cast<std::size_t>(m_file_text.data() + taken - at));
            if (!line_end)
                break;
            at = static_cast<const char*>(line_end) + 1;
            end = at - m_file_text.data();
            ++whole;
        }
        m_file_rows += whole;
        m_data_file.Truncate(start + end);
    }
    m_file_text.clear();
    m_pending_rows = 0;
}

// Relies on m_pretrig_index standing on the oldest row, which holds once the ring has been filled:
// the next place to write is then the oldest one. After m_pretrig_rows rows the trigger row,
// stored last, has been read last. The ring holds raw values, so they can go to the file
// unchanged.
void COnlineBlock::ReplayPretrigRing()
{
    for (int m = 0; m < m_pretrig_rows; ++m) {
        for (int k = 0; k < m_num_recorded_channels; ++k) {
            const float v = m_pretrig_ring[m_pretrig_index];
            m_channels[static_cast<std::size_t>(k)]->WriteDataToOnlineBuffer(v, m_online_index);
            m_raw_row[static_cast<std::size_t>(k)] = v;
            ++m_pretrig_index;
        }
        // The wrap is tested between rows only, so the ring size has to be a whole number of rows.
        if (m_pretrig_index >= m_pretrig_size)
            m_pretrig_index = 0;
        AppendFileRow(m_raw_row.data());
    }
}

// Builds the file from the channels' samples, so OnSweepAcquired must have run on them first. The
// header comes from m_acq_settings, which is why callers set the start time before calling this.
void COnlineBlock::RewriteSweepFile(int count)
{
    const wxString path = GetDataFolder() + wxFileName::GetPathSeparator() + wxT("data.txt");
    m_file_text.clear();
    m_pending_rows = 0;
    // The row count starts again with the file, as it covers only the rows behind the current
    // header.
    m_file_rows = 0;
    if (!m_data_file.Open(path)) {
        m_data_failed = true;
        NoteFileFailure(m_data_file);
        return;
    }
    {
        std::ostringstream header;
        m_acq_settings.WriteAcquisitionHeader(header);
        m_data_file.Write(header.str());
    }
    // The header is flushed by itself, so that the start position FlushDataFile takes lies behind
    // it and a cut at the last whole row cannot reach into it.
    if (!m_data_file.Flush()) {
        m_data_failed = true;
        NoteFileFailure(m_data_file);
        return;
    }
    wxString progress = _("Buffering Data to Disk.");
    int counter = 0;
    m_file_text.clear();
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < m_num_recorded_channels; ++k) {
            const CDataChannel& channel = *m_channels[static_cast<std::size_t>(k)];
            const double slope = channel.GetSlope();
            const float v = i < channel.GetNumPointsInChannel() ? channel.GetData(i) : 0.0f;
            // The samples are calibrated but the file holds raw values, so the calibration is
            // undone: with slope 2 and offset 1 a sample of 7 is written as 3. A slope of 0 cannot
            // be inverted and gives 0.
            m_raw_row[static_cast<std::size_t>(k)] =
                slope != 0.0 ? static_cast<float>((v - channel.GetOffset()) / slope) : 0.0f;
        }
        AppendFileRow(m_raw_row.data());
        // About fifty dots for a long sweep: 1000 rows give a limit of 20, so a dot is added every
        // 21 rows. Below 50 rows the limit is 0 and each row adds one.
        if (m_status_bar && ++counter > count / 50) {
            counter = 0;
            progress += wxT(".");
            ShowStatus(progress);
        }
    }
    FlushDataFile();
}

// Reads the time of day for start times and the process clock for FirstRowClockTime. Setting
// m_first_row to -1 makes that method return false until a first row is noted again.
void COnlineBlock::SetStreamStart(const CClock& clock)
{
    m_stream_start = clock.WallNow();
    m_stream_start_clock = clock.Now();
    m_stream_rows = 0;
    m_first_row = -1;
}

void COnlineBlock::SkipRows(long long rows, std::atomic<int>& record)
{
    // Negative counts become 0, which also clears the delayed-save bit; counts beyond the int
    // range are held at its maximum.
    m_skip_rows = static_cast<int>(std::clamp<long long>(rows, 0, std::numeric_limits<int>::max()));
    if (m_skip_rows > 0)
        record |= kDelayedSave;
    else
        record &= ~kDelayedSave;
}

bool COnlineBlock::FirstRowClockTime(CClock::Duration& at) const
{
    if (m_first_row < 0)
        return false;
    // A speed that is not positive is replaced by 1 to avoid dividing by zero. At 1000 rows per
    // second, first row 500 lies half a second after the stream start.
    const double speed = m_acq_settings.m_speed > 0 ? m_acq_settings.m_speed : 1.0;
    at = m_stream_start_clock + std::chrono::duration_cast<CClock::Duration>(
                                    std::chrono::duration<double>(static_cast<double>(m_first_row) / speed));
    return true;
}

std::chrono::system_clock::time_point COnlineBlock::StreamRowTime(long long row) const
{
    const double speed = m_acq_settings.m_speed > 0 ? m_acq_settings.m_speed : 1.0;
    return m_stream_start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double>(static_cast<double>(row) / speed));
}

void COnlineBlock::StartSweepAt(std::chrono::system_clock::time_point first_row)
{
    // An averaged or repetitive block starts with its first sweep.
    if (m_stop_points <= 0)
        m_acq_settings.m_start_datetime = ClockDateTime(first_row);
}

void COnlineBlock::EndSweepAtStop(int record)
{
    const int count = GetNumPoints();
    // Requiring m_stop_points to be 0 also makes a second call do nothing, because the end of this
    // method sets it to the row count.
    if (m_acquisition_mode != 2 || m_stop_points != 0 || count <= 0 || (record & kWaitTrigger) || !(record & kRecord))
        return;
    // The sweep is the last `count` rows of the stream: after 5000 rows with a count of 1200 its
    // first row is number 3800.
    StartSweepAt(StreamRowTime(m_stream_rows - count));
    for (CDataChannel* channel : m_channels)
        channel->OnSweepAcquired(count, m_online_index, false);
    for (CComputedDataChannel& channel : m_comp_channels)
        channel.OnSweepAcquired(count, m_online_index, false);
    RewriteSweepFile(count);
    m_stop_points = count;
}

// Works on local copies of the status word and point count, which `finish` writes back; every
// return must therefore go through it. The status word is stored whole, so bits changed elsewhere
// during a batch would be overwritten.
unsigned COnlineBlock::StoreBatch(Batch kind, const float* data, int stripe, int rows, long& points,
                                  std::atomic<int>& record_word, long trigger)
{
    const bool chart = kind == Batch::Chart || kind == Batch::MultiChart;
    const bool several = kind == Batch::MultiChart || kind == Batch::MultiScope;
    const int section = m_acquisition_mode == 3 ? static_cast<int>(m_online_size) : 0;
    const double speed = m_acq_settings.m_speed;
    const double stop_time = m_acq_settings.m_stop_mode_time;
    const int start_mode = m_acq_settings.m_start_mode;
    const std::size_t nrec = static_cast<std::size_t>(m_num_recorded_channels);
    int record = record_word.load();
    int count = GetNumPoints();
    // When row r of the batch, or the row `before` rows ahead of it, was sampled.
    auto row_time = [&](int r, int before = 0) { return StreamRowTime(m_stream_rows + r - before); };

    auto finish = [&](unsigned result) {
        // The whole batch counts as elapsed time, even when the walk ends early or stores nothing;
        // otherwise later rows would be timed too early.
        m_stream_rows += std::max(rows, 0);
        SetNumPoints(count);
        points = count;
        record_word.store(record);
        return result;
    };

    // A chart run whose stop time was reached stores nothing more.
    if (chart && (record & kSweepDone)) {
        FlushDataFile();
        // Adding the online size marks the stop: with size 500 and position 37 the caller gets
        // 537, and a result of 500 or more cannot be a plain position.
        return finish(static_cast<unsigned>(m_online_index) + m_online_size);
    }
    if (m_online_size == 0 || nrec == 0 || rows <= 0) {
        FlushDataFile();
        return finish(static_cast<unsigned>(m_online_index));
    }

    // Where each recorded channel's raw value sits in the batch: one device takes consecutive
    // rows; several devices one stripe each (only devices that record take a stripe).
    std::vector<std::size_t> stripe_of;
    std::vector<std::size_t> column_of;
    std::vector<std::size_t> width_of;
    // Devices without recorded channels take no stripe. Channel counts 2, 0, 1 give stripes 0, 0,
    // 1, columns 0, 1, 0 and widths 2, 2, 1. With a stripe length of 1000, row 5 of the second
    // channel is at 0 + 5 * 2 + 1 = 11 and that of the third at 1000 + 5 = 1005.
    if (several) {
        stripe_of.reserve(nrec);
        std::size_t device = 0;
        for (int device_channels : m_device_ch_counts) {
            if (device_channels <= 0)
                continue;
            for (int c = 0; c < device_channels && stripe_of.size() < nrec; ++c) {
                stripe_of.push_back(device);
                column_of.push_back(static_cast<std::size_t>(c));
                width_of.push_back(static_cast<std::size_t>(device_channels));
            }
            ++device;
        }
        // Fills the three vectors up to one entry per recorded channel, because the row loop
        // indexes them without a check.
        while (stripe_of.size() < nrec) {
            stripe_of.push_back(0);
            column_of.push_back(0);
            width_of.push_back(nrec);
        }
    }

    for (int r = 0; r < rows; ++r) {
        // 1. Recorded channels: calibrated into the online buffers (and the samples in chart modes).
        const float* raw = data + static_cast<std::size_t>(r) * nrec;
        for (std::size_t k = 0; k < nrec; ++k) {
            const int id = m_row_ids[k];
            const float v = several ? data[stripe_of[k] * static_cast<std::size_t>(stripe) +
                                           static_cast<std::size_t>(r) * width_of[k] + column_of[k]]
                                    : raw[k];
            // m_row has two halves: the raw value goes to 256 + id, the value returned by the
            // channel to id. Ids therefore have to stay below 256.
            m_row[256 + id] = v;
            m_raw_row[k] = v;
            CDataChannel& channel = *m_channels[k];
            m_row[id] = chart ? channel.WriteDataToOnlineBuffer(v, m_online_index)
                              : channel.WriteScopeDataToOnlineBuffer(v, m_online_index, section);
        }
        if (chart) {
            // Rows of a delayed save reach the online buffers but neither the ring nor the file.
            // This test comes first so that it outranks the record and trigger bits.
            if (record & kDelayedSave) {
            } else if (m_pretrig_rows >= 1 && (record & kWaitTrigger)) {
                // The row enters the ring before the trigger is tested below, so the ring already
                // contains the trigger row when it is replayed.
                for (std::size_t k = 0; k < nrec; ++k)
                    m_pretrig_ring[m_pretrig_index++] = m_raw_row[k];
                if (m_pretrig_index >= m_pretrig_size)
                    m_pretrig_index = 0;
            } else if ((record & kRecord) && !(record & kWaitTrigger)) {
                // Taken once per block, on the first row that is written; the flag is cleared so
                // that later rows leave the start time alone.
                if (m_start_at_first_row) {
                    m_start_at_first_row = false;
                    m_first_row = m_stream_rows + r;
                    m_acq_settings.m_start_datetime = ClockDateTime(row_time(r));
                }
                AppendFileRow(m_raw_row.data());
            }
        }

        // 2. Computed channels, 3. live calculators.
        for (int c = 0; c < m_num_computed_channels; ++c) {
            CComputedDataChannel& channel = m_comp_channels[static_cast<std::size_t>(c)];
            const int id = m_row_ids[nrec + static_cast<std::size_t>(c)];
            m_row[id] = chart ? channel.WriteCompDataToOnlineBuffer(m_row, m_online_index)
                              : channel.WriteScopeDataToOnlineBuffer(m_row, m_online_index, section);
        }
        for (CTvxOnlineGenericCalcFn* calculator : m_calculators)
            calculator->Eval(m_row);

        // 4. Counters.
        if (++m_online_index >= static_cast<int>(m_online_size))
            m_online_index = 0;
        // Rows count even while they are skipped or wait for a trigger; the steps below use that
        // count and set it back when saving begins.
        ++count;

        // 5. Delayed save, start trigger, stop time.
        auto trigger_fires = [&]() {
            // In start mode 2 `trigger` is one value for the batch, so the first row that is
            // tested fires; otherwise the start condition is evaluated on each row.
            return start_mode == 2 ? trigger >= 0 : m_start_event.CheckEvent(m_row);
        };
        if (chart) {
            if (record & kDelayedSave) {
                // Starting from a count of 0 with 1000 rows to skip, the 1000th row is the last
                // one dropped. Its samples are cleared here and the next row opens the part.
                if (count >= m_skip_rows) {
                    record &= ~kDelayedSave;
                    ClearChannelData();
                    count = 0;
                    record |= kRecord;
                    // The part starts with the next row.
                    m_start_at_first_row = true;
                }
            } else if ((record & kWaitTrigger) && count > m_pretrig_rows) {
                if (trigger_fires()) {
                    record &= ~kWaitTrigger;
                    ClearChannelData();
                    if (m_pretrig_rows > 0) {
                        // The rows before the trigger, the trigger row last, start the block.
                        m_start_at_first_row = false;
                        // The trigger row is one of the pre-trigger rows, hence the minus one:
                        // with 10 rows and the trigger on stream row 100, the block starts at row
                        // 91.
                        m_first_row = m_stream_rows + r - (m_pretrig_rows - 1);
                        m_acq_settings.m_start_datetime = ClockDateTime(row_time(r, m_pretrig_rows - 1));
                        m_online_index = 0;
                        ReplayPretrigRing();
                    }
                    // Without pre-trigger rows this is 0: the trigger row itself is not kept and
                    // the block begins with the row after it.
                    count = m_pretrig_rows;
                    if (m_status_bar)
                        ShowStatus(_("Trigger Received"));
                }
            } else if (record & kRecord) {
                if (stop_time > 0 && count / speed >= stop_time) {
                    // Rounds to the nearest row, as the product may fall just below a whole
                    // number: 2 s at 500 rows per second gives 1000.
                    count = static_cast<int>(stop_time * speed + 0.5);
                    record |= kSweepDone;
                    // The return below bypasses the flush at the end of the batch, so the rows
                    // gathered up to here are written now.
                    FlushDataFile();
                    return finish(static_cast<unsigned>(m_online_index) + m_online_size);
                }
            }
        } else {
            if ((record & kWaitTrigger) && count > m_pretrig_rows && trigger_fires()) {
                record &= ~kWaitTrigger;
                // The sweep counts as already holding its pre-trigger rows, the trigger row being
                // the last of them.
                count = m_pretrig_rows;
                if (m_status_bar)
                    ShowStatus(_("Trigger Received"));
            }
            // A separate test, not an else: the row that fires the trigger can also complete the
            // sweep.
            if (!(record & kWaitTrigger) && stop_time > 0 && count / speed >= stop_time) {
                count = static_cast<int>(stop_time * speed + 0.5);
                const bool averaged = m_acquisition_mode == 3;
                // The online index has already moved on, so it stands one place behind the sweep's
                // last row. The channels must take the sweep before RewriteSweepFile reads their
                // samples.
                for (CDataChannel* channel : m_channels)
                    channel->OnSweepAcquired(count, m_online_index, averaged);
                for (CComputedDataChannel& channel : m_comp_channels)
                    channel.OnSweepAcquired(count, m_online_index, averaged);
                if (record & kRecord) {
                    // The first row may lie in an earlier batch: a sweep of 500 rows ending on
                    // batch row 99 started 400 rows before this batch.
                    StartSweepAt(row_time(r, count - 1));
                    RewriteSweepFile(count);
                    m_stop_points = count;
                }
                // Only the single-device store also sets the stop bit; the several-device store
                // reports just the finished sweep.
                record |= kind == Batch::Scope ? (kStopBit | kSweepDone) : kSweepDone;
                // A run that starts on a trigger waits for a new one before its next sweep.
                if (record & kTriggerStart)
                    record |= kWaitTrigger;
                return finish(static_cast<unsigned>(m_online_index) + m_online_size);
            }
        }

        // 6. Event conditions. Each row's launch is kept, however many rows the batch brings.
        CEventLaunch launch;
        for (int e = 0; e < m_num_events; ++e) {
            CEvent& event = m_events[static_cast<std::size_t>(e)];
            if (!event.CheckEvent(m_row))
                continue;
            // The strict comparison keeps the earliest event among equals: priorities 3, 5, 5
            // launch the second. As the launch starts at -1, an event needs a priority of at least
            // 0 to be chosen.
            if (event.m_sequence >= 0 && launch.priority < event.m_priority) {
                launch.priority = event.m_priority;
                launch.sequence = event.m_sequence;
                // The row that met the condition: its sample is where the sequence starts.
                launch.point = std::max(0, count - 1);
                launch.row = r;
            }
            // The masks are applied at once: events later in the list are switched before their
            // own check on this row, earlier ones from the next row on. Disabling comes second, so
            // an event named in both masks ends up disabled.
            const int reach = std::min(m_num_events, 32);
            if (event.m_enable_events.any())
                for (int j = 0; j < reach; ++j)
                    if (event.m_enable_events.test(static_cast<std::size_t>(j)))
                        m_events[static_cast<std::size_t>(j)].Enable(true);
            if (event.m_disable_events.any())
                for (int j = 0; j < reach; ++j)
                    if (event.m_disable_events.test(static_cast<std::size_t>(j)))
                        m_events[static_cast<std::size_t>(j)].Enable(false);
        }
        if (launch.sequence >= 0)
            m_launches.push_back(launch);
    }

    // 7. One flush per batch.
    FlushDataFile();
    return finish(static_cast<unsigned>(m_online_index));
}
