// Recording control of the data module: start and stop of previews and recordings, series of
// sweeps and chart parts, display pause, the device self-test.
#include "acquisition/CDataModuleThread.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/NumberText.h"
#include "common/TraceLog.h"
#include "common/WorkingFile.h"
#include "datamodule/CDataModule.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

// ---------------------------------------------------------------------------------------------
// Start

namespace {

// A start that was refused leaves no step of it in the status bar ("Creating Buffer Files" and the
// like): the status says that nothing runs, and the refusal's message says why.
int ReportNotStarted(CProgress* progress, int flags, int code)
{
    ReportStatus(progress, (flags & RECORD_SAVE) ? _("The recording did not start") : _("The preview did not start"));
    ReportGauge(progress, 0);
    return code;
}

} // namespace

int CDataModule::Start(int flags, double& display_time, bool continuation)
{
    // A sweep series waiting for its next sweep is still running.
    if (m_next_sweep_pending.load())
        return 0;
    if (m_record.load() & RECORD_RUNNING) {
        if (!(m_record.load() & RECORD_SAVE) && (flags & RECORD_SAVE))
            m_pending_flags |= RECORD_SAVE;
        return 0;
    }
    if (m_block_list.empty()) {
        m_sweep_groups.clear();
        m_acquisition_settings.m_sweep_group = 0;
    }
    CAcquisitionSettings& s = m_acquisition_settings;
    m_current_max_speed = static_cast<float>(s.m_speed);
    const double speed = s.m_speed > 0 ? s.m_speed : 1.0;
    if (!(display_time >= 10.0 / speed))
        display_time = 10.0 / speed;
    m_display_points = speed * display_time;
    // A chart's live window holds the whole display (its ring is made as long, see DeviceSetup);
    // as for recorded data, the display channels together hold at most so many points, and a
    // longer display time is shortened with a word to the user.
    if (s.m_acq_mode == 0 || s.m_acq_mode == 4) {
        m_display_points = LimitDisplayPoints(m_display_points, MOST_CHART_POINTS, 1);
        display_time = m_display_points / speed;
    }

    ReportStatus(m_progress, _("Checking Device"));
    ReportGauge(m_progress, 0);
    GetClock().SleepMs(1);
    m_pending_message.Reset();
    // Samples of an earlier recording mean nothing in this one.
    m_sequence_point = -1;
    {
        std::lock_guard<std::mutex> lock(m_event_slot_mutex);
        m_event_launches.clear();
    }
    if (!continuation) {
        s.m_sweep_wait_points = 0;
        m_late_part_told = false;
    }
    // Marks typed between two parts of a series wait for the next part.
    if (!continuation) {
        std::lock_guard<std::mutex> lock(m_online_mark_mutex);
        m_online_marks.clear();
    }

    m_last_error = DeviceSetup();
    if (m_last_error == 0) {
        const wxString folder = m_temp_folder.empty() ? m_data_folder : m_temp_folder;
        if (!wxDirExists(folder)) {
            // The refusal is shown as the start's own error; the toolkit's log message would be a
            // second one.
            wxLogNull quiet;
            errno = 0;
            if (!wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL))
                return ReportNotStarted(m_progress, flags, IsDiskFullError(errno) ? kDiskFullRecord : kAppFolder);
        }
        ReportStatus(m_progress, _("Starting Acquisition"));
        ReportGauge(m_progress, 0);
        {
            // The calculators are set up on the records the windows read: under the lock.
            std::lock_guard<std::mutex> lock(m_module_mutex);
            m_online_block = std::make_unique<COnlineBlock>(m_template_block);
            m_online_block->SetupOnlineCalculations(m_online_calc_list, static_cast<float>(s.m_speed));
        }
        m_online_block->SetEventVector(m_events);

        s.m_sweep_group = (s.m_sweep_group & 0xFFFF0000u) + 0x10000u;
        s.m_sweep_group = (s.m_sweep_group & 0xFFFF0000u) | 1u;
        switch (s.m_acq_mode) {
        case 0:
            s.m_sweep_count = 1;
            [[fallthrough]];
        case 4:
            if (!continuation)
                m_sweeps_left = s.m_sweep_count;
            m_last_error = StartChartAcquisition(flags);
            break;
        case 1:
            m_sweeps_left = 0;
            m_last_error = StartScopeRepetitiveAcquisition(flags);
            break;
        case 2:
        case 3:
            m_sweeps_left = s.m_sweep_count;
            m_last_error = StartScopeMultipeSweepAcquisition(flags);
            break;
        default:
            break;
        }
        if (m_last_error != 0) {
            m_record &= ~RECORD_RUNNING;
            std::lock_guard<std::mutex> lock(m_module_mutex);
            m_online_block.reset();
        } else {
            m_first_sweep_block = m_recording_block_index;
            ReportGauge(m_progress, 100);
            const bool recording = (m_record.load() & RECORD_SAVE) && s.m_sweep_wait_points < 1;
            PostTvxCommandEvent(this, recording ? wxEVT_TVX_ON_RECORDING_STARTED : wxEVT_TVX_ON_PREVIEW_STARTED);
            ReportGauge(m_progress, 0);
            m_changed_parts.set(0);
        }
        {
            std::lock_guard<std::mutex> lock(m_start_gate_mutex);
            m_start_posted = true;
        }
        m_start_gate.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_mark_container.clear();
    }
    if (m_last_error != 0)
        return ReportNotStarted(m_progress, flags, m_last_error);
    return m_last_error;
}

namespace {

struct StartShape
{
    bool restart_watch;
    bool zero_delay;
    bool keep_sweep_sequence;
    bool new_block;
    bool status_texts;
    bool stop_block_on_failure;
    bool link_display;
};

} // namespace

// The next part of a chart series, its unit started now, waits in delayed save until it is due
// (the rows until then are not saved), so that the parts start the set time apart. A part due
// before its unit could start again starts at once, and the user is told once a series.
static void StartPartAtItsTime(CDataModule& dm, COnlineBlock& block, std::atomic<int>& record)
{
    CAcquisitionSettings& s = dm.m_acquisition_settings;
    const double wait = std::chrono::duration<double>(dm.m_next_sweep_due - GetClock().Now()).count();
    const double rows = wait > 0 ? std::round(wait * s.m_speed) : 0.0;
    s.m_sweep_wait_points = std::isfinite(rows) ? static_cast<int>(std::min(rows, 2147483647.0)) : 0;
    block.SkipRows(s.m_sweep_wait_points, record);
    const double late = -wait;
    if (late * 1000.0 <= 3.0 * static_cast<double>(ChartRestStepMs(s)) || dm.m_late_part_told)
        return;
    dm.m_late_part_told = true;
    wxString late_text = CDataModule::MyFormatTime(late);
    wxString pause_text = CDataModule::MyFormatTime(std::max(0.0f, s.m_sweep_delay));
    wxLogMessage(_("Part %d of the recording started %s late: the pause of %s between parts is shorter than the unit "
                   "needs to stop and start again. Its start time is when it started."),
                 s.m_sweep_count - dm.m_sweeps_left + 1, late_text.Trim(true).Trim(false),
                 pause_text.Trim(true).Trim(false));
}

static int StartRun(CDataModule& dm, int flags, const StartShape& shape)
{
    CAcquisitionSettings& s = dm.m_acquisition_settings;
    CProgress* progress = dm.m_progress;
    auto status = [&](const wxString& text) {
        if (shape.status_texts)
            ReportStatus(progress, text);
    };
    if (shape.restart_watch)
        dm.m_sweep_started_at = GetClock().Now();
    if (shape.zero_delay)
        s.m_sweep_delay = 0.0f;
    if (shape.keep_sweep_sequence)
        dm.m_sweep_start_sequence = dm.m_current_sequence;
    COnlineBlock* block = dm.m_online_block.get();
    if (!block)
        return 6;

    std::atomic<int> record{flags};
    if (shape.new_block) {
        const int index = static_cast<int>(dm.m_block_list.size());
        const wxString folder =
            (dm.m_temp_folder.empty() ? dm.m_data_folder : dm.m_temp_folder) + wxFileName::GetPathSeparator() +
            wxString::Format(wxT("blk%d"), index);
        ReportGauge(progress, 10);
        const int result = block->SetupChannels(s, folder, static_cast<int>(dm.m_display_points), dm.m_display_channels,
                                                record, dm.m_online_points, shape.status_texts ? progress : nullptr,
                                                s.m_acq_mode);
        ReportGauge(progress, 20);
        if (result != 0) {
            ReportGauge(progress, 0);
            return result;
        }
        s.m_num_ch_points = 0;
        if (index == 0) {
            dm.m_file_start_time = block->GetBlockStartTime();
            s.m_start_datetime = block->GetBlockStartTime();
        }
        block->SetBlkIndex(index);
        dm.m_recording_block_index = index;
    } else {
        block->SetupRestartChannels(record);
        s.m_num_ch_points = 0;
    }

    const int devices = std::max(1, dm.m_acquisition_module.GetNumUsedDevices());
    dm.m_read_buffer.assign(static_cast<std::size_t>(dm.m_read_buffer_length) * static_cast<std::size_t>(devices), 0.0f);
    dm.m_read_buffer_length = static_cast<int>(dm.m_read_buffer.size() / static_cast<std::size_t>(devices));
    status(_("Resizing online Buffers: Done"));
    ReportGauge(progress, 40);
    const bool with_outputs = s.m_start_stimulator != 0;
    if (with_outputs)
        dm.m_acquisition_module.StartDacs(0xFFFFFFFFu, true, true);
    status(_("Acquisition Module: Starting Recording"));
    // The rows are sampled from the devices' start on: their times count from here.
    block->SetStreamStart(GetClock());
    if (dm.m_chart_part_due && shape.new_block) {
        dm.m_chart_part_due = false;
        StartPartAtItsTime(dm, *block, record);
    }
    int result = dm.m_acquisition_module.Start(with_outputs, shape.status_texts ? progress : nullptr);
    status(_("Acquisition Module: Recording Started"));
    ReportGauge(progress, 60);
    if (result != 0) {
        if (shape.stop_block_on_failure)
            block->Stop(dm.m_display_channels);
        ReportGauge(progress, 0);
        return result;
    }

    CDataModuleThread* thread = new (std::nothrow) CDataModuleThread(&dm);
    if (!thread) {
        dm.m_acquisition_module.Stop();
        block->Stop(dm.m_display_channels);
        return 23;
    }
    {
        std::lock_guard<std::mutex> lock(dm.m_start_gate_mutex);
        dm.m_start_posted = false;
    }
    dm.m_record = record.load() | RECORD_RUNNING;
    dm.m_pending_flags = 0;
    dm.m_thread_state = 1;
    if (thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR) {
        delete thread;
        dm.m_record = 0;
        dm.m_thread_state = 0;
        dm.m_acquisition_module.Stop();
        block->Stop(dm.m_display_channels);
        return 23;
    }
    dm.m_thread = thread;
    status(_("Acquisition Thread: Recording Started"));
    ReportGauge(progress, 80);
    if (shape.link_display) {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        block->GetOnlineDataToDisplay(static_cast<int>(dm.m_online_points), dm.m_display_channels);
        // A sweep of a scope series is shown from its first row, with none of it recorded yet.
        if ((s.m_acq_mode == 1 || s.m_acq_mode == 2) && !dm.m_display_channels.empty())
            dm.m_display_channels.front().SetStartIndex(0, 1, true);
        status(_("Start Displaying online data"));
    }
    ReportGauge(progress, 0);
    return 0;
}

int CDataModule::StartChartAcquisition(int flags)
{
    return StartRun(*this, flags, {true, false, false, true, true, true, true});
}

int CDataModule::StartScopeRepetitiveAcquisition(int flags)
{
    return StartRun(*this, flags, {false, true, false, true, false, false, true});
}

int CDataModule::StartScopeMultipeSweepAcquisition(int flags)
{
    return StartRun(*this, flags, {true, false, true, true, false, false, true});
}

int CDataModule::ContinueScopeAverageAcquisition(int flags)
{
    return StartRun(*this, flags, {true, false, true, false, false, false, false});
}

// ---------------------------------------------------------------------------------------------
// Stop

void CDataModule::EndRecordingThread()
{
    m_thread_state = 0;
    m_start_gate.notify_all();
    if (!m_thread)
        return;
    // A worker may wait for the GUI (a dialog it asked for); yielding lets that finish.
    while (m_thread->m_running.load()) {
        GetClock().SleepMs(10);
        GetUiServices().SafeYield();
    }
    m_thread->Wait();
    delete m_thread;
    m_thread = nullptr;
}

namespace {

// At Stop, with the thread ended and the module lock held: the queued marks that no poll took
// still belong to a recording (a preview's are dropped). The block's Stop puts them, and a mark
// taken at the last poll, on the last stored sample.
void KeepLateOnlineMarks(CDataModule& dm)
{
    std::deque<std::pair<wxString, std::pair<int, long>>> late;
    {
        std::lock_guard<std::mutex> lock(dm.m_online_mark_mutex);
        late.swap(dm.m_online_marks);
    }
    COnlineBlock* block = dm.m_online_block.get();
    if (!block || !(dm.m_record.load() & RECORD_SAVE))
        return;
    for (const auto& mark : late)
        block->AddOnlineMark(mark.first, mark.second.first, mark.second.second, true);
}

// Why a recording stopped by itself, for the user's message.
enum class StopCause
{
    DiskFull,
    NoMemory,
};

// What the user reads when `cause` ended a recording that kept `points` samples of each channel
// (`seconds` long).
wxString StopText(StopCause cause, double seconds, int points)
{
    const bool disk = cause == StopCause::DiskFull;
    if (points <= 0)
        return disk ? _("Error: The disk is full: the recording stopped before any of it reached the disk, and "
                        "nothing was kept. Free some space on the disk and press Record again.")
                    : _("Error: There is not enough memory to go on recording: the recording stopped before any of "
                        "it was kept. Close other programs and press Record again.");
    // The time text is padded for columns of figures: the sentence takes it without its blanks.
    wxString time = CDataModule::MyFormatTime(seconds);
    time.Trim(true).Trim(false);
    return wxString::Format(disk ? _("Error: The disk is full: the recording stopped. Its first %s (%d samples of "
                                     "each channel) reached the disk and are kept. Free some space on the disk "
                                     "before recording again.")
                                 : _("Error: There is not enough memory to go on recording: the recording stopped. "
                                     "Its first %s (%d samples of each channel) are kept. Close other programs, or "
                                     "save the recording, before recording again."),
                            time, points);
}

} // namespace

void CDataModule::GatherCalibrationOverflows(const CBlock& block)
{
    for (const CDataChannel* channel : block.GetRecordedChannelVectors()) {
        const CDataChannel::CalibrationOverflows& found = channel->GetCalibrationOverflows();
        if (found.count <= 0)
            continue;
        RecordingOverflows& all = m_recording_overflows;
        if (all.count == 0) {
            const CChannelUnitsSettings* units = m_acquisition_settings.GetChannelUnitsSettings(channel->GetChannelIndex());
            all.channel = units ? units->GetTitle() : wxString::Format(wxT("%d"), channel->GetChannelIndex() + 1);
            all.raw = found.first_raw;
            const double speed = block.GetSpeed();
            all.seconds = found.first_index >= 0 && speed > 0.0 ? static_cast<double>(found.first_index) / speed : -1.0;
            all.block = block.GetBlkIndex();
        }
        all.count += found.count;
    }
}

void CDataModule::TellCalibrationOverflows()
{
    RecordingOverflows all;
    std::swap(all, m_recording_overflows);
    if (all.count <= 0)
        return;
    wxString where;
    if (all.seconds >= 0.0) {
        where = CDataModule::MyFormatTime(all.seconds).Trim(true).Trim(false);
        if (all.block > 0)
            where += wxString::Format(_(" of block %d"), all.block + 1);
        where = wxString::Format(_(" at %s"), where);
    } else {
        where = wxString::Format(_(" in block %d"), all.block + 1);
    }
    const wxString raw = wxString::FromUTF8(numtext::FormatShortest(all.raw));
    wxLogMessage(wxPLURAL("The recording holds %ld value that its channel's calibration takes beyond what a sample "
                          "holds: %s from the unit on channel \"%s\"%s is kept as infinite. Check the channel's "
                          "units conversion.",
                          "The recording holds %ld values that their channel's calibration takes beyond what a "
                          "sample holds, kept as infinite; the first, %s from the unit on channel \"%s\"%s. Check "
                          "the channel's units conversion.",
                          all.count),
                 all.count, raw, all.channel, where);
}

void CDataModule::KeepMarksTypedBetweenParts()
{
    m_between_chart_parts = false;
    std::deque<std::pair<wxString, std::pair<int, long>>> marks;
    {
        std::lock_guard<std::mutex> lock(m_online_mark_mutex);
        marks.swap(m_online_marks);
    }
    if (marks.empty() || m_block_list.empty())
        return;
    CBlock& block = m_block_list.back();
    for (const auto& mark : marks)
        block.AddMark(mark.first, std::max(0L, block.GetNumPoints() - 1L), mark.second.first);
    UpdateBlockList();
    SetFileChanged();
}

int CDataModule::Stop(bool final_stop)
{
    // Marks queued for a part that is stopped now go onto its last stored sample (below); those
    // typed while the next part of a series waits for its time, onto the part before (there).
    const bool between_parts = m_between_chart_parts.exchange(false);
    // Stopped between two sweeps: the series ends as at the end of its last sweep (the block of a
    // repetitive or averaged series is still open and is kept).
    const bool between_sweeps = final_stop && m_next_sweep_pending.exchange(false);
    EndSweepWaiter();
    if (between_sweeps)
        m_record = m_sweep_record_flags | RECORD_RUNNING;
    m_thread_state = 0;
    {
        std::lock_guard<std::mutex> lock(m_start_gate_mutex);
        m_start_posted = true;
    }
    m_start_gate.notify_all();
    if (!(m_record.load() & RECORD_RUNNING)) {
        EndRecordingThread();
        return 0;
    }
    CBusyScope busy;
    ReportStatus(m_progress, _("Stopping Acquisition"));
    ReportGauge(m_progress, 0);
    ReportStatus(m_progress, _("Stopping Acquisition Thread"));
    // A series waiting between sweeps has no thread: its last sweep's stream was looked at when
    // that sweep ended.
    const bool streamed = m_thread != nullptr;
    const bool out_of_memory = m_thread && m_thread->m_out_of_memory.load();
    EndRecordingThread();
    if (between_parts && (m_record.load() & RECORD_SAVE_MODE))
        KeepMarksTypedBetweenParts();
    ReportGauge(m_progress, 10);
    m_pending_message.Reset();
    ReportGauge(m_progress, 20);

    // A unit whose stream broke off ends the recording (the GUI stops it on the connection's
    // notice): what came before is kept, and the user is told why it ended.
    const int stream_error = streamed ? m_acquisition_module.GetStreamError() : 0;
    m_last_error = m_acquisition_module.Stop();
    if (stream_error != 0)
        wxLogError(wxT("%s"), GetError(stream_error));
    ReportStatus(m_progress, _("Stopping Hardware..."));
    ReportGauge(m_progress, 30);

    const int mode = m_acquisition_settings.m_acq_mode;
    // The recorded data are shown as long as the live display showed them.
    if (mode == 0 || mode == 4)
        m_kept_display_points = std::max(m_kept_display_points, m_display_points);
    if (m_online_block) {
        const bool keep_open = !final_stop && (mode == 1 || mode == 3);
        if (!keep_open) {
            {
                std::lock_guard<std::mutex> lock(m_module_mutex);
                KeepLateOnlineMarks(*this);
                // A sweep cut short by Stop ends at the click with the rows it recorded.
                if (final_stop && (m_record.load() & RECORD_SAVE))
                    m_online_block->EndSweepAtStop(m_record.load());
                m_online_block->Stop(m_display_channels);
                m_online_block->KeepThresholdsTakenFromData(m_acquisition_settings.m_comp_settings);
                // A part still waiting for its time is not kept: its rows are in no block.
                if ((m_record.load() & RECORD_SAVE) && !(m_record.load() & RECORD_SAVE_MODE))
                    GatherCalibrationOverflows(*m_online_block);
            }
            ReportStatus(m_progress, wxT("After m_block_list.back().Stop"));
            const bool file_error = m_online_block->HasFileError();
            const bool disk_full = m_online_block->HasFilledDisk();
            // A part of a series still waiting for its time holds only rows before it.
            const bool waited = (m_record.load() & RECORD_SAVE_MODE) != 0;
            if (!(m_record.load() & RECORD_SAVE)) {
                {
                    std::lock_guard<std::mutex> lock(m_module_mutex);
                    m_online_block.reset();
                }
                if (out_of_memory)
                    wxLogError(_("Error: There is not enough memory to go on: the preview stopped. Close other programs "
                                 "and press Preview again."));
            } else if (m_online_block->GetTimeSpan() > 0 && !waited) {
                ReportGauge(m_progress, 50);
                ReportStatus(m_progress, _("Reading Data from BufferFile"));
                const int kept_points = m_online_block->GetNumPoints();
                const double kept_time = m_online_block->GetTimeSpan();
                {
                    std::lock_guard<std::mutex> lock(m_module_mutex);
                    m_block_list.emplace_back();
                    m_block_list.back().MoveBlockData(*m_online_block);
                    m_block_list.back().SetNumPoints(m_online_block->GetNumPoints());
                    m_online_block.reset();
                }
                const wxString path = (m_temp_folder.empty() ? m_data_folder : m_temp_folder) +
                                      wxFileName::GetPathSeparator() + wxT("acq_setting.txt");
                CWorkingFile settings;
                if (settings.Open(path)) {
                    CWorkingFileStream out(settings);
                    m_acquisition_settings.WriteFile(out, m_display_points / std::max(1.0f, m_current_max_speed),
                                                     -1, -1);
                }
                settings.Close();
                // A full disk ended the recording: the user is told so and how much of it was
                // kept (the rows that reached the disk); the recording itself is not an error.
                if (disk_full)
                    wxLogError(wxT("%s"), StopText(StopCause::DiskFull, kept_time, kept_points));
                else if (out_of_memory)
                    wxLogError(wxT("%s"), StopText(StopCause::NoMemory, kept_time, kept_points));
                else if (file_error && m_last_error == 0)
                    m_last_error = kBufferFileError;
                ReportGauge(m_progress, 80);
            } else {
                {
                    std::lock_guard<std::mutex> lock(m_module_mutex);
                    m_online_block.reset();
                }
                // Nothing recorded in this part (a sweep still waiting for its trigger, a part for
                // its time): the sweeps or parts of its series before it are the recording.
                const bool series_kept =
                    between_parts ||
                    (mode != 0 && mode != 4 && m_block_list.size() > static_cast<size_t>(std::max(0, m_first_sweep_block)));
                if (disk_full)
                    wxLogError(wxT("%s"), StopText(StopCause::DiskFull, 0.0, 0));
                else if (out_of_memory)
                    wxLogError(wxT("%s"), StopText(StopCause::NoMemory, 0.0, 0));
                else if (!series_kept)
                    wxLogMessage(wxT("%s"), GetError(kNoDataRecorded));
            }
            ReportStatus(m_progress, _("Updating Blocks..."));
            UpdateBlockList();
        }
    }

    m_record = 0;
    m_pending_flags = 0;
    if (final_stop) {
        if (mode == 2 && !m_block_list.empty()) {
            CSweepGroup group;
            group.SetName(wxString::Format(_("Group%d"), static_cast<int>(m_sweep_groups.size()) + 1));
            for (int i = m_first_sweep_block; i <= m_block_list.back().GetBlkIndex(); ++i)
                group.AddSweep(i);
            m_sweep_groups.push_back(group);
        }
        ReportGauge(m_progress, 100);
        ReportStatus(m_progress, _("Analysis Mode"));
        ReportGauge(m_progress, 0);
        PostTvxCommandEvent(this, wxEVT_TVX_ON_RECORDING_STOPPED);
        // A chart part followed by another keeps its overflows for the series' one message.
        if (!m_series_goes_on)
            TellCalibrationOverflows();
    }
    ReportStatus(m_progress, _("Acquisition Thread Stopped"));
    m_changed_parts.set(0);
    ReportGauge(m_progress, 0);
    if (m_display_paused) {
        m_display_paused = false;
        std::lock_guard<std::mutex> lock(m_module_mutex);
        for (CDisplayChannel& channel : m_display_channels)
            channel.StopPausedData();
    }
    ReportStatus(m_progress, wxString());
    return m_last_error;
}

int CDataModule::Exiting_StopAcquisitionIfNeeded()
{
    // A recording is kept as after a final stop, so that the exit's save prompt can save it; a
    // preview's block is dropped.
    if (!(m_record.load() & RECORD_RUNNING) && !m_next_sweep_pending.load()) {
        EndRecordingThread();
        return 0;
    }
    const int result = Stop(true);
    m_changed_parts.set(0);
    return result;
}

int CDataModule::OnPauseDisplay()
{
    if (!(m_record.load() & RECORD_RUNNING) || m_display_paused)
        return kNotOpened;
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        // The block's samples stand still from here on: the paused display shows them.
        if (m_online_block) {
            m_online_block->PauseData();
            m_paused_points = m_online_block->GetNumPoints();
        }
        m_display_paused = true;
        if (!m_display_channels.empty())
            m_display_channels.front().SetStartIndex(0, static_cast<int>(m_display_points), false);
    }
    UpdateBlockList();
    return 0;
}

int CDataModule::OnResumeDisplay()
{
    if (!(m_record.load() & RECORD_RUNNING) || !m_display_paused)
        return kNotOpened;
    std::lock_guard<std::mutex> lock(m_module_mutex);
    m_display_paused = false;
    if (m_online_block)
        m_online_block->ResumeData();
    SumBlockTimes();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Series

void CDataModule::OnPartMultipleSweepAcquired()
{
    CAcquisitionSettings& s = m_acquisition_settings;
    // The waiter's notice: the wait between two sweeps is over (one that a Stop overtook comes
    // before any notice of a later run, and starts nothing).
    if (m_waiter_notices.load() > 0) {
        --m_waiter_notices;
        if (m_next_sweep_pending.load())
            StartNextSweep();
        return;
    }
    if (m_next_sweep_pending.load())
        return;
    // The notice of a part that ended as the run was stopped (or of a waiter ended by a Stop)
    // starts nothing.
    if (!(m_record.load() & RECORD_RUNNING))
        return;
    --m_sweeps_left;
    double display_time = m_display_points / std::max(1.0f, m_current_max_speed);
    const double speed = s.m_speed > 0 ? s.m_speed : 1.0;
    const int mode = s.m_acq_mode;
    CClock& clock = GetClock();

    if (mode == 0 || mode == 4) {
        const bool saving = (m_record.load() & RECORD_SAVE) != 0;
        // The next part is due the part's length and the delay after this part's first row.
        CClock::Duration first_row = clock.Now();
        {
            std::lock_guard<std::mutex> lock(m_module_mutex);
            if (m_online_block)
                m_online_block->FirstRowClockTime(first_row);
        }
        m_series_goes_on = m_sweeps_left > 0;
        Stop(true);
        m_series_goes_on = false;
        const long counted = s.m_num_ch_points;
        // Until the next part has saved its first rows a typed mark waits for its first sample.
        m_between_chart_parts = saving && m_sweeps_left > 0;
        if (m_sweeps_left <= 0) {
            KeepMarksTypedBetweenParts();
            return;
        }
        const double period = std::max(0.0, static_cast<double>(counted) / speed + static_cast<double>(s.m_sweep_delay));
        m_next_sweep_due =
            first_row + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(period));
        m_chart_part_due = true;
        s.m_sweep_wait_points = 0;
        // The GUI goes on at once while the unit runs up to the part's time; the next part's
        // first saved rows end the wait of the marks typed until then.
        const int started = Start(RECORD_SAVE, display_time, true);
        m_chart_part_due = false;
        if (started != 0 || !(m_record.load() & RECORD_RUNNING)) {
            KeepMarksTypedBetweenParts();
            TellCalibrationOverflows();
        }
        return;
    }

    // The sweep's own length (its samples), not the whole seconds of it, and the delay set make
    // the time from one sweep's start to the next one's.
    const double recorded = static_cast<double>(s.m_num_ch_points) / speed;
    m_sweep_record_flags = m_record.load() & RECORD_SAVE;
    if (mode == 1) {
        Stop(false);
    } else {
        if (m_sweeps_left <= 0) {
            Stop(true);
            return;
        }
        Stop(false);
    }
    m_current_sequence = m_sweep_start_sequence;
    m_pending_message.Reset();
    DeviceSetup();

    const double interval = std::max(0.0, recorded + static_cast<double>(s.m_sweep_delay));
    m_next_sweep_due =
        m_sweep_started_at + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(interval));
    m_next_sweep_pending = true;
    const CClock::Duration now = clock.Now();
    if (now >= m_next_sweep_due) {
        StartNextSweep();
        return;
    }
    const double wait = std::chrono::duration<double>(m_next_sweep_due - now).count();
    ReportStatus(m_progress, wxString::Format(_("Delay Between Sweeps: %d of %d sec"), static_cast<int>(std::ceil(wait)),
                                              static_cast<int>(std::ceil(static_cast<double>(s.m_sweep_delay)))));
    // The GUI thread goes on at once (Stop stays at hand); the waiter sends the sweep event when
    // the next sweep is due, in small steps so that a Stop ends it soon.
    EndSweepWaiter();
    m_sweep_waiter_cancel = false;
    const CClock::Duration due = m_next_sweep_due;
    m_sweep_waiter = std::thread([this, due] {
        CClock& waiter_clock = GetClock();
        constexpr CClock::Duration kStep = std::chrono::milliseconds(20);
        for (;;) {
            if (m_sweep_waiter_cancel.load())
                return;
            const CClock::Duration at = waiter_clock.Now();
            if (at >= due)
                break;
            waiter_clock.SleepFor(std::min(kStep, due - at));
        }
        ++m_waiter_notices;
        PostTvxCommandEvent(this, wxEVT_TVX_ON_SWEEP_ACQUIRED);
    });
}

void CDataModule::EndSweepWaiter()
{
    m_sweep_waiter_cancel = true;
    if (m_sweep_waiter.joinable())
        m_sweep_waiter.join();
}

void CDataModule::StartNextSweep()
{
    CAcquisitionSettings& s = m_acquisition_settings;
    const int mode = s.m_acq_mode;
    m_next_sweep_pending = false;
    EndSweepWaiter();
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        if (mode == 2)
            m_online_block = std::make_unique<COnlineBlock>(m_template_block);
        if (m_online_block)
            m_online_block->SetupOnlineCalculations(m_online_calc_list, static_cast<float>(s.m_speed));
    }
    if (m_online_block)
        m_online_block->SetEventVector(m_events);

    if (mode == 3 || mode == 1) {
        m_last_error = ContinueScopeAverageAcquisition(RECORD_SAVE);
    } else {
        s.m_sweep_group += 1;
        m_last_error = StartScopeMultipeSweepAcquisition(RECORD_SAVE);
    }
    {
        std::lock_guard<std::mutex> lock(m_start_gate_mutex);
        m_start_posted = true;
    }
    m_start_gate.notify_all();
    if (m_last_error == 0) {
        m_record |= RECORD_RUNNING;
        ReportGauge(m_progress, 100);
        PostTvxCommandEvent(this, wxEVT_TVX_ON_RECORDING_STARTED);
        ReportStatus(m_progress, _("Acquiring Data"));
        ReportGauge(m_progress, 0);
        m_changed_parts.set(0);
        return;
    }
    // A sweep that cannot start ends the series: what was recorded is kept, and the error is
    // told.
    const int error = m_last_error;
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        if (mode == 2)
            m_online_block.reset();
    }
    m_next_sweep_pending = true;
    Stop(true);
    m_last_error = error;
    wxLogError(wxT("%s"), GetError(error));
}

// ---------------------------------------------------------------------------------------------
// Self-test

int CDataModule::TestDevice()
{
    if (m_record.load() & RECORD_RUNNING)
        return 0;
    m_acquisition_settings.m_acq_mode += 100;
    CDataModuleThread* thread = new (std::nothrow) CDataModuleThread(this);
    if (!thread) {
        m_acquisition_settings.m_acq_mode -= 100;
        return kNoMemory;
    }
    m_record = 0x50;
    m_pending_flags = 0;
    m_thread_state = 1;
    {
        std::lock_guard<std::mutex> lock(m_start_gate_mutex);
        m_start_posted = true;
    }
    if (thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR) {
        delete thread;
        m_record = 0;
        m_acquisition_settings.m_acq_mode -= 100;
        return kNoMemory;
    }
    m_thread = thread;
    return 0;
}

int CDataModule::TestHardwareDevice()
{
    return m_acquisition_module.TestDevice();
}
