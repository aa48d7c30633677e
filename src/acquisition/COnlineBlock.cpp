/*
 * Sets up and ends the recording of one block: it makes the block folder with its data, marks and
 * settings files, gives the channels their online buffers and links these to the display.
 * SetupChannels does most of this and finishes with SetupRestartChannels, which readies skipped
 * rows, the pre-trigger ring and the start event. Two tables of 256 slots, indexed by channel id,
 * carry the buffers from the channels to GetOnlineDataToDisplay. While data comes in, marks go to
 * memory and to their file together. Stop detaches the display, closes the files and then cuts
 * samples and marks back to what was stored.
 */
#include "acquisition/COnlineBlock.h"

#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "compute/CTvxOnlineGenericCalcFn.h"
#include "model/CDisplayChannel.h"
#include "model/CTvxOnlineCalcData.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sstream>

namespace {

// The channel id a display channel shows.
int DisplayChannelId(const CDisplayChannel& channel)
{
    // First id of each channel kind: kind 2 with index 3 gives 96 + 3 = 99. An unknown kind gives
    // -1, which matches no slot of the id tables; the index itself is not checked here.
    static constexpr int kBase[4] = {0, 65, 96, 128};
    const int kind = channel.GetChKind();
    return kind >= 0 && kind < 4 ? kBase[kind] + channel.GetChIndex() : -1;
}

// The marks file's header line.
std::string MarksHeader()
{
    std::ostringstream text;
    CMark::WriteHeader(text);
    return text.str();
}

} // namespace

// The wxLongLong constructor of wxDateTime takes milliseconds since the epoch, whereas the time_t
// one takes seconds, so the cast decides how the number is read. Fractions of a millisecond are
// dropped.
wxDateTime ClockDateTime(std::chrono::system_clock::time_point at)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return wxDateTime(wxLongLong(static_cast<wxLongLong_t>(ms)));
}

COnlineBlock::COnlineBlock() : m_online_buffers(256, nullptr) {}

// Only the CBlock part is copied. The online buffer slots start out null because the other block's
// slots refer to its own channels, and the calculators are left behind because each block deletes
// its own.
COnlineBlock::COnlineBlock(const COnlineBlock& other) : CBlock(other), m_online_buffers(256, nullptr) {}

COnlineBlock::COnlineBlock(const CBlock& other) : CBlock(other), m_online_buffers(256, nullptr) {}

COnlineBlock& COnlineBlock::operator=(const COnlineBlock& other)
{
    // Without this test a self-assignment would wipe the block's own recording state and close its
    // files.
    if (this != &other) {
        CBlock::operator=(other);
        ResetRecordingPart();
    }
    return *this;
}

COnlineBlock::~COnlineBlock()
{
    DeleteCalculators();
}

// Returns the recording state to that of an idle block after an assignment. The calculators are
// deleted because the block owns them; the calculation records are only forgotten, as they belong
// to the caller of SetupOnlineCalculations.
void COnlineBlock::ResetRecordingPart()
{
    DeleteCalculators();
    m_calc_data.clear();
    m_events.clear();
    m_num_events = 0;
    m_launches.clear();
    m_start_event = CEvent();
    m_stop_points = -1;
    m_status_bar = nullptr;
    m_online_index = 0;
    m_file_error = false;
    m_data_failed = false;
    m_disk_full = false;
    m_data_file.Close();
    m_marks_file.Close();
    std::fill(std::begin(m_row), std::end(m_row), 0.0f);
    std::fill(m_online_buffers.begin(), m_online_buffers.end(), nullptr);
}

// The list is emptied after the deletes, so a second call, such as the destructor's after a reset,
// finds nothing to delete twice.
void COnlineBlock::DeleteCalculators()
{
    for (CTvxOnlineGenericCalcFn* calculator : m_calculators)
        delete calculator;
    m_calculators.clear();
    m_num_calculators = 0;
}

void COnlineBlock::ShowStatus(const wxString& text)
{
    ReportStatus(m_status_bar, text);
}

// ---------------------------------------------------------------------------------------------
// Set-up

int COnlineBlock::SetupChannels(const CAcquisitionSettings& settings, const wxString& folder, int display_rows,
                                std::vector<CDisplayChannel>& display, std::atomic<int>& record, unsigned online_size,
                                CProgress* bar, int acquisition_mode)
{
    m_status_bar = bar;
    m_acquisition_mode = acquisition_mode;
    const bool scope = acquisition_mode >= 1 && acquisition_mode <= 3;
    // Stop sets the point count to this value when it is 0 or more; -1 leaves the count as
    // recorded. Modes 1 to 3 start from 0.
    m_stop_points = scope ? 0 : -1;
    const int buffer_kind = acquisition_mode == 3 ? 2 : 1;
    m_file_error = false;
    m_data_failed = false;
    m_disk_full = false;
    m_file_rows = 0;
    m_pending_rows = 0;
    m_file_text.clear();

    ShowStatus(_("Creating Buffer Files"));
    // Remembered before the folder is made, because a refused start may remove only a folder that
    // this call created.
    const bool made = !wxDirExists(folder);
    if (made) {
        // The refusal is the start's own message; the toolkit's would be a second one.
        wxLogNull quiet;
        // Cleared first so that an old "disk full" value left by an earlier call is not taken for
        // the reason of this failure.
        errno = 0;
        if (!wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL))
            return IsDiskFullError(errno) ? kDiskFullRecord : kFolderError;
    }

    SetDataFolder(folder);
    const wxString separator = wxFileName::GetPathSeparator();
    const wxString files[3] = {folder + separator + wxT("data.txt"), folder + separator + wxT("marks.txt"),
                               folder + separator + wxT("blk_setting.txt")};
    // A start that fails leaves none of its files behind, nor the block folder it made: on a full
    // disk they take what little room is left.
    auto refuse = [&](const CWorkingFile& failed, int code = kBufferFileError) {
        // A full disk takes precedence over whatever code the caller passed, so the user learns
        // the real cause.
        if (failed.DiskFull())
            code = kDiskFullRecord;
        // Both files are closed before the removal, since Windows does not delete a file that is
        // held open. The log is silenced because some of the three files may not exist yet, and
        // the folder goes last because wxRmdir removes only an empty one.
        m_data_file.Close();
        m_marks_file.Close();
        wxLogNull quiet;
        for (const wxString& path : files)
            wxRemoveFile(path);
        if (made)
            wxRmdir(folder);
        return code;
    };
    if (!m_data_file.Open(files[0]))
        return refuse(m_data_file);
    if (!m_marks_file.Open(files[1]))
        return refuse(m_marks_file);
    m_marks_file.Write(MarksHeader());
    // Flushed at once so that a disk without room refuses the start here and not at the first
    // mark.
    if (!m_marks_file.Flush())
        return refuse(m_marks_file);

    m_marks.clear();
    m_online_index = 0;
    m_acq_settings = settings;
    SetNumPoints(0);
    ShowStatus(_("Setting Up Channels"));

    SetupDataChannels();
    m_data_vectors.assign(256, nullptr);
    m_online_buffers.assign(256, nullptr);

    // The counts are read from the vectors only after SetupDataChannels has run. They drive the
    // loops below and size the raw row and the pre-trigger ring.
    m_num_din_channels = static_cast<int>(m_din_channels.size());
    m_num_dac_channels = static_cast<int>(m_dac_channels.size());
    m_num_raw_channels = static_cast<int>(m_raw_channels.size());
    m_num_computed_channels = static_cast<int>(m_comp_channels.size());
    m_num_recorded_channels = static_cast<int>(m_channels.size());
    m_num_events = static_cast<int>(m_events.size());
    for (CEvent& event : m_events)
        event.m_rate = m_acq_settings.m_speed;
    m_online_size = online_size;
    m_raw_row.assign(static_cast<std::size_t>(m_num_recorded_channels), 0.0f);
    ShowStatus(_("Setting Up Channels: Allocating Memory"));

    // Looks for the display channels showing this id and offers their data to the channel's online
    // buffer. It is called after CreateOnlineCircularBuffer, as the buffer has to exist before it
    // can be filled.
    auto preload = [&display](CDataChannel& channel, int id) {
        for (CDisplayChannel& shown : display)
            if (DisplayChannelId(shown) == id)
                channel.PreloadOnlineBuffer(shown.GetDisplayData());
    };
    // The buffer size is passed as an int, so larger values are held at the int maximum:
    // 3000000000 becomes 2147483647 and not a negative number.
    const int size = static_cast<int>(std::min<unsigned>(online_size, 0x7FFFFFFF));
    int n = 0;
    for (int i = 0; i < m_num_recorded_channels; ++i) {
        CDataChannel& channel = *m_channels[static_cast<std::size_t>(i)];
        const int id = channel.GetChannelIndex();
        if (m_status_bar)
            ShowStatus(wxString::Format(_("Setting Up Channels: Allocating Memory for Real Channel %d"), i + 1));
        // The ids are stored in row order, recorded channels first and computed channels after
        // them; n runs on into the next loop.
        m_row_ids[n++] = id;
        channel.CreateOnlineCircularBuffer(size, buffer_kind);
        preload(channel, id);
        channel.GetOnlineDisplayDataVector(m_online_buffers, m_data_vectors);
    }
    // Ends once 256 ids are given out, recorded channels included: with 10 recorded channels, at
    // most 246 computed ones are set up.
    for (int i = 0; i < m_num_computed_channels && n < 256; ++i) {
        CComputedDataChannel& channel = m_comp_channels[static_cast<std::size_t>(i)];
        if (m_status_bar)
            ShowStatus(wxString::Format(_("Setting Up Channels: Allocating Memory for Computed Channels: %d"), i + 1));
        channel.CreateOnlineCircularBuffer(size, buffer_kind);
        const int id = channel.GetChannelIndex();
        m_row_ids[n++] = id;
        if (static_cast<std::size_t>(i) < m_acq_settings.m_comp_settings.size()) {
            CCompChannelSettings& comp = m_acq_settings.m_comp_settings[static_cast<std::size_t>(i)];
            // The address of the member is handed over and not its content, so records assigned
            // later by SetupOnlineCalculations are seen through it. It is valid only as long as
            // this block lives.
            comp.m_online_calc_data = &m_calc_data;
            // Thresholds waiting for data are taken from the first screen.
            comp.m_first_data_rows = std::max(display_rows, 1);
            channel.SetOnlineCompChannelSettings(comp, m_acq_settings.m_speed);
        }
        preload(channel, id);
        channel.GetOnlineDisplayDataVector(m_online_buffers, m_data_vectors);
    }
    ShowStatus(_("Setting Up Channels: Allocating Memory: Done"));
    // Until its first row is stored, the time of the set-up.
    SetStreamStart(GetClock());
    // Set before the header and the settings file are written, as both are written from
    // m_acq_settings.
    m_acq_settings.m_start_datetime = ClockDateTime(m_stream_start);

    {
        std::ostringstream header;
        m_acq_settings.WriteAcquisitionHeader(header);
        m_data_file.Write(header.str());
    }
    if (!m_data_file.Flush())
        return refuse(m_data_file, kFileWriteError);

    CWorkingFile setting;
    // The stream lives in the inner scope, so it is gone before the file it writes to is closed.
    // The result of Close decides whether the start goes on.
    if (setting.Open(files[2])) {
        CWorkingFileStream out(setting);
        m_acq_settings.WriteFile(out, -1.0, -1, -1);
    }
    if (!setting.Close())
        return refuse(setting);
    SetupRestartChannels(record);
    ShowStatus(_("Setting Up Channels: Done"));
    return 0;
}

// Puts the block back to row 0 and prepares the way the recording starts. It only adds bits to
// `record` and clears none, so the caller has to hand over a state word without leftovers; the
// return value is always 0.
int COnlineBlock::SetupRestartChannels(std::atomic<int>& record)
{
    SetNumPoints(0);
    m_online_index = 0;
    m_pretrig_rows = 0;
    m_pretrig_size = 0;
    m_pretrig_ring.clear();
    m_pretrig_index = 0;

    const CAcquisitionSettings& s = m_acq_settings;
    m_start_at_first_row = m_acquisition_mode == 0 || m_acquisition_mode == 4;
    m_skip_rows = s.m_sweep_wait_points;
    if (m_skip_rows > 0)
        record |= 0x200;
    if (s.m_start_mode > 1) {
        // Time in milliseconds times rows per second: 500 at a speed of 2000 gives 1000 rows. The
        // check below turns NaN, negative and huge results into 0, because converting a double
        // that does not fit an int is undefined.
        const double rows = static_cast<double>(s.m_start_mode_time) * s.m_speed / 1000.0;
        m_pretrig_rows = std::isfinite(rows) && rows > 0 && rows < 1e8 ? static_cast<int>(rows) : 0;
    }
    if (s.m_start_mode > 0) {
        record |= 0x2 | 0x4;
        if (m_pretrig_rows > 0) {
            // The ring counts values, not rows: 1000 rows of 4 channels make 4000. Computed
            // channels take no room in it. The 10 extra floats allocated below are not part of
            // m_pretrig_size.
            m_pretrig_size = static_cast<unsigned>(m_pretrig_rows) *
                             static_cast<unsigned>(m_num_din_channels + m_num_dac_channels + m_num_raw_channels);
            m_pretrig_ring.assign(static_cast<std::size_t>(m_pretrig_size) + 10, 0.0f);
        }
    }
    m_start_event = CEvent(s.m_speed, s.m_trigger_channel, s.m_trigger_option, s.m_trigger_high, s.m_trigger_low,
                           s.m_start_mode != 0, 50);
    return 0;
}

// A record for which CreateOnlineCalculation returns null gets no calculator, so m_num_calculators
// can be lower than the number of records. The records stay the caller's and must outlive their
// use here.
void COnlineBlock::SetupOnlineCalculations(std::vector<CTvxOnlineCalcData*>& records, float speed)
{
    m_calc_data = records;
    DeleteCalculators();
    // The bars take every published row from the record's ring: it is made here, before the
    // recording thread publishes the first one.
    for (CTvxOnlineCalcData* record : records)
        if (std::unique_ptr<CTvxOnlineGenericCalcFn> calculator = CreateOnlineCalculation(record, speed))
            m_calculators.push_back(calculator.release());
    m_num_calculators = static_cast<int>(m_calculators.size());
}

// The event count and the rates are not updated here: SetupChannels counts the list and gives each
// event the speed, so the list has to be handed over before it.
void COnlineBlock::SetEventVector(const std::vector<CEvent>& events)
{
    m_events = events;
}

int COnlineBlock::GetOnlineDataToDisplay(int display_points, std::vector<CDisplayChannel>& display)
{
    for (CDisplayChannel& shown : display) {
        const int id = DisplayChannelId(shown);
        std::deque<float>* ring = id >= 0 && id < 256 ? m_online_buffers[static_cast<std::size_t>(id)] : nullptr;
        std::deque<float>* samples =
            id >= 0 && id < 256 && static_cast<std::size_t>(id) < m_data_vectors.size()
                ? const_cast<std::deque<float>*>(m_data_vectors[static_cast<std::size_t>(id)])
                : nullptr;
        // The samples are passed only together with a ring. After Stop the ring slots are null
        // while m_data_vectors may still hold its pointers, and this keeps the display from
        // getting them.
        shown.SetOnlineData(ring, display_points, static_cast<int>(m_online_size), ring ? samples : nullptr);
    }
    return 0;
}

// First in, first out. When the queue is empty, `launch` is left untouched.
bool COnlineBlock::GetNextSequenceToFire(CEventLaunch& launch)
{
    if (m_launches.empty())
        return false;
    launch = m_launches.front();
    m_launches.pop_front();
    return true;
}

int COnlineBlock::AddOnlineMark(wxString text, int channel, long index, bool numbered)
{
    // A negative index means "now", the current point count. With 100 points stored that is 100,
    // one past the last sample; KeepMarksOnStoredSamples pulls the mark back if no further row
    // follows.
    if (index < 0)
        index = GetNumPoints();
    m_marks.emplace_back(text, GetBlkIndex(), static_cast<int>(index), channel, numbered);
    // After a failure no further marks are written to the file, but they are still kept in memory.
    if (m_marks_file.IsOpen() && !m_marks_file.Failed()) {
        std::ostringstream line;
        m_marks.back().WriteMark(line);
        m_marks_file.Write(line.str());
        if (!m_marks_file.Flush())
            NoteFileFailure(m_marks_file);
    }
    return 0;
}

void COnlineBlock::PauseData()
{
    for (CDataChannel* channel : m_channels)
        channel->PauseData();
    for (CComputedDataChannel& channel : m_comp_channels)
        channel.PauseData();
}

void COnlineBlock::ResumeData()
{
    for (CDataChannel* channel : m_channels)
        channel->ResumeData();
    for (CComputedDataChannel& channel : m_comp_channels)
        channel.ResumeData();
}

// The slots of m_online_buffers are not cleared here, so a caller has to null them and detach the
// display afterwards, as Stop does.
void COnlineBlock::DeleteOnlineCircularBuffer()
{
    for (CDataChannel* channel : m_channels)
        channel->DeleteOnlineCircularBuffer();
    for (CComputedDataChannel& channel : m_comp_channels)
        channel.DeleteOnlineCircularBuffer();
}

COnlineBlock& COnlineBlock::ClearChannelData()
{
    for (CDataChannel* channel : m_channels)
        channel->ClearChannelData();
    for (CComputedDataChannel& channel : m_comp_channels)
        channel.ClearChannelData();
    SetNumPoints(0);
    return *this;
}

// Carries thresholds that a channel worked out from its first data back into the settings, so that
// they are not worked out anew. A channel counts as done when its own flag has fallen while the
// block's copy is still waiting.
void COnlineBlock::KeepThresholdsTakenFromData(std::vector<CCompChannelSettings>& records)
{
    const std::size_t n = std::min(m_comp_channels.size(), m_acq_settings.m_comp_settings.size());
    for (std::size_t k = 0; k < n; ++k) {
        const CCompChannelSettings& taken = m_comp_channels[k].GetSettings();
        CCompChannelSettings& own = m_acq_settings.m_comp_settings[k];
        if (!own.m_percent_of_first_data || taken.m_percent_of_first_data)
            continue;
        // Updates the block's copy and, if there is one, the caller's record at the same position.
        // With 3 channels and 2 records, the third channel updates only the block's copy. A record
        // whose function type has changed meanwhile keeps its own parameters.
        for (CCompChannelSettings* record : {&own, k < records.size() ? &records[k] : nullptr}) {
            if (!record || !record->m_percent_of_first_data || record->m_fn_type != taken.m_fn_type)
                continue;
            for (int p = 1; p <= 4; ++p)
                record->m_param[p] = taken.m_param[p];
            record->m_percent_of_first_data = false;
        }
    }
}

// The order matters: the display lets go of the buffers before control returns to it, the
// remaining text is flushed before the data file closes, rows are cut once the file's outcome is
// known, and marks are fitted to that final count while their file is still open.
int COnlineBlock::Stop(std::vector<CDisplayChannel>& display)
{
    if (m_stop_points >= 0)
        SetNumPoints(m_stop_points);
    m_launches.clear();
    DeleteOnlineCircularBuffer();
    std::fill(m_online_buffers.begin(), m_online_buffers.end(), nullptr);
    for (CDisplayChannel& shown : display)
        shown.SetOnlineData(nullptr, 0, 0, nullptr);
    if (!display.empty())
        display.front().SetStartIndex(0, -1, true);
    if (!m_file_text.empty())
        FlushDataFile();
    if (m_data_file.IsOpen() && !m_data_file.Close())
        NoteFileFailure(m_data_file);
    KeepRowsOnDisk();
    KeepMarksOnStoredSamples();
    if (m_marks_file.IsOpen() && !m_marks_file.Close())
        NoteFileFailure(m_marks_file);
    return 0;
}

// Both flags stay set until the next set-up or assignment, so a later success does not hide an
// earlier failure.
void COnlineBlock::NoteFileFailure(const CWorkingFile& file)
{
    m_file_error = true;
    if (file.DiskFull())
        m_disk_full = true;
}

// After a failed data write, memory is cut to match the file: with 1000 points recorded and 800
// rows in the file, each longer channel is shortened to 800 samples and the point count becomes
// 800.
void COnlineBlock::KeepRowsOnDisk()
{
    if (!m_data_failed || GetNumPoints() <= m_file_rows)
        return;
    const std::size_t rows = static_cast<std::size_t>(std::max(0L, m_file_rows));
    for (CDataChannel* channel : m_channels)
        if (channel->GetSamples().size() > rows)
            channel->GetSamples().resize(rows);
    for (CComputedDataChannel& channel : m_comp_channels)
        if (channel.GetSamples().size() > rows)
            channel.GetSamples().resize(rows);
    SetNumPoints(static_cast<int>(rows));
}

void COnlineBlock::KeepMarksOnStoredSamples()
{
    const long points = GetNumPoints();
    // Without any sample there is no valid position to move a mark to, so the marks stay as they
    // are.
    if (points <= 0)
        return;
    bool moved = false;
    for (CMark& mark : m_marks)
        if (mark.GetPointIndex() >= points) {
            // With 800 points, a mark at 950 moves to 799, the last stored sample.
            mark.SetPointIndex(static_cast<int>(points - 1));
            moved = true;
        }
    if (!moved || !m_marks_file.IsOpen())
        return;
    std::ostringstream text;
    CMark::WriteHeader(text);
    for (const CMark& mark : m_marks)
        mark.WriteMark(text);
    // The marks file is rewritten in place: on a full disk its old content, as long as the new
    // one, makes the room.
    if (!m_marks_file.Truncate(0) || !m_marks_file.Write(text.str()) || !m_marks_file.Flush())
        NoteFileFailure(m_marks_file);
}
