// The read-and-save polls of the recording thread: read every used device, store the rows in the
// block being recorded (under the module lock, one batch at a time), hand fired events to the
// output-sequence runner, add queued and device marks, end sweeps, move the live display window,
// update the status record and tell the GUI.
#include "acquisition/CDataModuleThread.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "datamodule/CDataModule.h"

#include <wx/app.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStopCode = 46;

enum class PollKind { Chart, MultiChart, Scope, MultiScope };

void WakeIdle()
{
    if (wxAppConsole::GetInstance())
        wxWakeUpIdle();
}

// Moves a chart's live window to end at ring position `online_position` (the module lock held).
// The ring's write position wraps; the window's start is counted on without wrapping, so that the
// shown marks move on by the rows stored also in the poll whose rows wrap the ring.
void MoveLiveWindow(CDataModule& dm, long online_position, long counter)
{
    if (dm.m_display_paused || dm.m_display_channels.empty())
        return;
    const long points = static_cast<long>(dm.m_display_points);
    long start = online_position - points;
    const long ring = static_cast<long>(dm.m_online_points);
    if (ring > 0) {
        const long previous = CDisplayChannel::m_start_index.load();
        start = previous + ((start - previous) % ring + ring) % ring;
        // Far from the int limit the count goes back by whole rings (the marks wait one poll).
        if (start > (1L << 30))
            start %= ring;
    }
    dm.m_display_channels.front().SetStartIndex(static_cast<int>(start), static_cast<int>(points), true);
    const double speed = dm.m_current_max_speed > 0 ? dm.m_current_max_speed : 1.0;
    dm.m_display_start = (counter - dm.m_display_points) / speed + dm.m_total_time;
}

} // namespace

static int Poll(CDataModule& dm, PollKind kind)
{
    const bool several = kind == PollKind::MultiChart || kind == PollKind::MultiScope;
    const bool chart = kind == PollKind::Chart || kind == PollKind::MultiChart;
    std::atomic<int>& record = dm.m_record;
    if (!(record.load() & RECORD_RUNNING))
        return kStopCode;

    // Read.
    int rows = 0;
    long event_row = -1;
    wxString event_text;
    const int capacity = dm.m_read_buffer_length;
    if (dm.m_read_buffer.empty())
        return kStopCode;
    const int code = several ? dm.m_acquisition_module.ReadMultipleDeviceData(dm.m_read_buffer.data(), capacity, rows,
                                                                             event_row, dm.m_thread_state, event_text)
                             : dm.m_acquisition_module.ReadData(dm.m_read_buffer.data(), capacity, rows, event_row,
                                                                dm.m_thread_state, event_text);
    if (rows <= 0)
        return code;

    auto merge_requests = [&](bool clear_preview) -> bool {
        const int request = dm.m_pending_flags.exchange(0);
        if (request == 0)
            return false;
        if (clear_preview && (request & RECORD_SAVE) && !(record.load() & RECORD_SAVE)) {
            std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
            if (dm.m_online_block)
                dm.m_online_block->ClearChannelData();
            dm.m_acquisition_settings.m_num_ch_points = 0;
        }
        record |= request;
        return (record.load() & RECORD_STOP) != 0;
    };

    // Scope polls take the requests first (a stop ends the poll before the store).
    if (!chart && merge_requests(false))
        return kStopCode;

    // Store.
    const int before = record.load();
    long counter = dm.m_acquisition_settings.m_num_ch_points;
    long online_position = 0;
    bool file_error = false;
    {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        COnlineBlock* block = dm.m_online_block.get();
        if (!block)
            return kStopCode;
        switch (kind) {
        case PollKind::Chart:
            online_position = block->SaveOnlineData(dm.m_read_buffer.data(), rows, counter, record, event_row);
            break;
        case PollKind::MultiChart:
            online_position = block->SaveOnlineMultipleDeviceData(dm.m_read_buffer.data(), capacity, rows, counter,
                                                                  record, event_row);
            break;
        case PollKind::Scope:
            online_position = block->SaveOnlineScopeData(dm.m_read_buffer.data(), rows, counter, record, event_row);
            break;
        case PollKind::MultiScope:
            online_position = block->SaveOnlineMultipleDeviceScopeData(dm.m_read_buffer.data(), capacity, rows,
                                                                       counter, record, event_row);
            break;
        }
        dm.m_acquisition_settings.m_num_ch_points = static_cast<int>(counter);
        // A chart's live window moves on with the rows just stored, before any mark of this poll
        // is shown: each mark goes onto the display where its sample is.
        if (chart && !(record.load() & RECORD_SWEEP_DONE))
            MoveLiveWindow(dm, online_position, counter);
        else if (!chart && !(record.load() & RECORD_SWEEP_DONE))
            dm.ShowSweepRecordedSoFar();
        file_error = block->HasFileError();
        CEventLaunch launch;
        while (block->GetNextSequenceToFire(launch))
            dm.RequestEventSequence(launch.sequence, launch.priority, launch.point, launch.row);
    }
    // A buffer file that cannot be written any more ends the run; what was stored is kept.
    if (file_error)
        return kBufferFileError;

    if (kind == PollKind::Chart && (before & RECORD_SAVE_MODE) && !(record.load() & RECORD_SAVE_MODE) &&
        (record.load() & RECORD_SAVE)) {
        PostTvxCommandEvent(&dm, wxEVT_TVX_ON_SAVE_DATA_MODE_STARTED);
    }
    if (!chart) {
        const double span = dm.m_acquisition_settings.m_speed > 0 ? counter / dm.m_acquisition_settings.m_speed : 0.0;
        dm.m_status_info.SetStatusText(wxString::Format(_("Data Points Acquited= %f sec"), span));
    }

    const bool done = (record.load() & RECORD_SWEEP_DONE) != 0;
    // Output sequence: the queued outputs, the wait, an event's sequence and the runner's step
    // (which sends its outputs and adds its own mark).
    if (chart || !done)
        dm.PollOutputSequence(rows);

    // A part of a series that waits for its time (delayed save) saves nothing yet: the marks wait.
    auto saving = [&]() { return (record.load() & RECORD_SAVE) && !(record.load() & RECORD_SAVE_MODE); };
    auto add_marks = [&]() {
        if (!saving())
            return;
        // The part's first saved rows are here: marks typed from now on go onto the newest sample.
        dm.m_between_chart_parts = false;
        std::deque<std::pair<wxString, std::pair<int, long>>> marks;
        {
            std::lock_guard<std::mutex> lock(dm.m_online_mark_mutex);
            marks.swap(dm.m_online_marks);
        }
        if (marks.empty())
            return;
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        for (const auto& mark : marks) {
            if (dm.m_online_block)
                dm.m_online_block->AddOnlineMark(mark.first, mark.second.first, mark.second.second, true);
            // On the display where its sample is: the newest (a typed mark goes after the
            // samples stored) or the one it was queued for.
            const long back = mark.second.second >= 0 ? std::max(0L, counter - mark.second.second) : 0L;
            if (!dm.m_display_paused)
                dm.m_mark_container.emplace_back(mark.first, -1, static_cast<int>(dm.m_display_points - back),
                                                 mark.second.first, false);
        }
    };
    auto add_event_mark = [&]() {
        if (event_row < 0 || !saving())
            return;
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        if (!dm.m_display_paused)
            dm.m_mark_container.emplace_back(event_text, -1,
                                             static_cast<int>(dm.m_display_points - rows + event_row), -1, true);
        if (dm.m_online_block)
            dm.m_online_block->AddOnlineMark(event_text, -1, counter - rows + event_row, false);
    };

    if (chart || !done)
        add_marks();
    if (kind == PollKind::MultiChart && merge_requests(true))
        return kStopCode;
    if (chart || !done)
        add_event_mark();

    // Both chart polls end a timed part the same way: the polls end, the units stop sending (the
    // part has all its rows), and the GUI stops the run on the sweep event. It is sent once: a
    // second one, taken after the next part started, would end that part.
    if (chart && done) {
        dm.m_thread_state = 0;
        dm.m_acquisition_module.Stop();
        PostTvxCommandEvent(&dm, wxEVT_TVX_ON_SWEEP_ACQUIRED);
        return 0;
    }
    if (!chart && done) {
        if (kind == PollKind::Scope) {
            dm.m_status_info.SetStatusText(_("Sweep Acquited"));
            WakeIdle();
            record &= ~RECORD_SWEEP_DONE;
            {
                std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
                if (!dm.m_display_channels.empty())
                    dm.m_display_channels.front().SetStartIndex(0, static_cast<int>(dm.m_display_points), true);
            }
            dm.m_thread_state = 0;
            dm.m_status_info.SetStatusText(_("Stopping Hardware. And Cleaning up..."));
            WakeIdle();
            dm.m_acquisition_module.Stop();
            PostTvxCommandEvent(&dm, wxEVT_TVX_ON_SWEEP_ACQUIRED);
            GetClock().SleepMs(100);
            return 0;
        }
        record &= ~RECORD_SWEEP_DONE;
        {
            std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
            if (!dm.m_display_channels.empty())
                dm.m_display_channels.front().SetStartIndex(0, static_cast<int>(dm.m_display_points), true);
        }
        PostTvxCommandEvent(&dm, wxEVT_TVX_ON_DATA_ACQUIRED);
        if (dm.m_sweeps_left > 0) {
            dm.m_acquisition_module.Stop();
            PostTvxCommandEvent(&dm, wxEVT_TVX_ON_SWEEP_ACQUIRED);
            GetClock().SleepMs(100);
            return 0;
        }
        dm.m_acquisition_module.Pause();
        if (dm.m_thread_state.load() < 0)
            return 0;
        dm.m_status_info.SetStatusText(_("Acquiring Data"));
        dm.m_status_info.SetGaugeValue(0);
        WakeIdle();
        GetClock().SleepMs(2);
        return dm.m_acquisition_module.Restart(0xFFFF);
    }

    if (kind == PollKind::Chart && merge_requests(true))
        return kStopCode;

    // Blinking status: the message shows for one full chart rest in six. A chart poll counts the
    // share of a full rest that the thread rests after it, so that the pace stays the same at
    // every rate.
    dm.m_status_counter +=
        chart ? static_cast<float>(ChartRestStepMs(dm.m_acquisition_settings)) / kChartRestStepMs : 1.0f;
    constexpr float kRounding = 1e-3f;
    if (dm.m_status_counter > 5 + kRounding) {
        if (dm.m_status_counter > 6 - kRounding)
            dm.m_status_counter = 0;
        if (record.load() & RECORD_WAIT_TRIGGER)
            dm.m_status_info.SetStatusText(_("Waiting for Trigger"));
        else if (chart)
            dm.m_status_info.SetStatusText(_("Acquiring Data"));
    } else if (chart || (record.load() & RECORD_WAIT_TRIGGER)) {
        dm.m_status_info.SetStatusText(wxString());
    }
    if (dm.m_status_counter > 10 || dm.m_status_counter < 0)
        dm.m_status_counter = 0;
    if (!chart && !(record.load() & RECORD_WAIT_TRIGGER)) {
        const double full = dm.m_acquisition_settings.m_speed * dm.m_acquisition_settings.m_stop_mode_time;
        if (full > 0)
            dm.m_status_info.SetGaugeValue(static_cast<int>(counter * 100 / full));
    }
    if (!chart)
        WakeIdle();

    if (chart)
        PostTvxCommandEvent(&dm, wxEVT_TVX_ON_DATA_ACQUIRED);
    if (record.load() & RECORD_STOP)
        return kStopCode;
    // Rows that came with an error code are stored first; then the code ends the run.
    return code > 0 ? code : 0;
}

void CDataModule::ShowSweepRecordedSoFar()
{
    const int mode = m_acquisition_settings.m_acq_mode;
    if (!m_online_block || m_display_paused || m_display_channels.empty() || (mode != 1 && mode != 2))
        return;
    const long points = std::max(1L, std::lround(m_display_points));
    const long filled = std::clamp(static_cast<long>(m_acquisition_settings.m_num_ch_points), 1L, points);
    const long start = static_cast<long>(m_online_block->GetOnlineIndex()) - filled;
    m_display_channels.front().SetStartIndex(static_cast<int>(start), static_cast<int>(filled), true);
}

int CDataModule::ReadAndSaveData()
{
    return Poll(*this, PollKind::Chart);
}

int CDataModule::ReadAndSaveMultipleDeviceData()
{
    return Poll(*this, PollKind::MultiChart);
}

int CDataModule::ReadAndSaveScopeData()
{
    return Poll(*this, PollKind::Scope);
}

int CDataModule::ReadAndSaveMultipleDeviceScopeData()
{
    return Poll(*this, PollKind::MultiScope);
}
