// The scope display: every block is one sweep; the display channels show one whole sweep, or a
// window of the selected sweep with further sweeps overlaid (and, on request, their average).
#include "datamodule/CDataModule.h"
#include "datamodule/OfflineTime.h"

#include "common/TraceLog.h"
#include "model/SettingsText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

// Fills the shared display channels and marks from the blocks, working out which time span fits
// the display and returning the adjusted values through the reference parameters.
// SetDisplaySweepFromMenu turns a preset into a time window and passes it to SetDisplaySweep,
// which only replans the point count during a recording and otherwise has GetSweepDataToDisplay
// load the block. UpdateScopeDisplayGraph does its own fill, selected sweep first and overlays
// after it. Both fills write static members of CDisplayChannel, so the axis start, speed and
// separators hold for all channels at once.
int CDataModule::GetSweepDataToDisplay(int& sweep, double& start, double& dspl_time)
{
    // Without data only the axis is planned, from the configured speed and with at least ten
    // points: 0.005 s at 1000 points per second gives 5, raised to 10, so dspl_time becomes 0.01
    // s. A sweep of -1 tells the caller that none is shown.
    if (m_total_time <= 0.0) {
        m_current_max_speed = static_cast<float>(m_acquisition_settings.m_speed);
        if (m_current_max_speed > 0.0f) {
            m_display_points = std::max(10.0, dspl_time * m_current_max_speed);
            dspl_time = m_display_points / m_current_max_speed;
        }
        sweep = -1;
        return 0;
    }
    if (m_display_channels.empty())
        return 14;

    // The sequence runner adds marks to the blocks and to m_mark_container under this mutex, so it
    // is taken while a recording runs. It is not recursive: the caller must not hold it already.
    std::unique_lock<std::mutex> lock(m_module_mutex, std::defer_lock);
    if (m_record.load() & RECORD_RUNNING)
        lock.lock();

    // Relies on a positive m_total_time meaning at least one block, since the clamp needs last to
    // be 0 or more. With five blocks, a request for sweep 9 shows sweep 4.
    const int last = static_cast<int>(m_block_list.size()) - 1;
    sweep = std::clamp(sweep, 0, last);
    auto block = std::next(m_block_list.begin(), sweep);
    start = 0.0;
    for (auto it = m_block_list.begin(); it != block; ++it)
        start += it->GetTimeSpan();

    dspl_time = block->GetTimeSpan();
    const float speed = block->GetSpeed();
    m_current_max_speed = speed;
    // Written as a negation so that NaN is refused along with zero and negative speeds, before the
    // division below.
    if (!(speed > 0.0f))
        return 37;
    // A sweep longer than the display holds shows its beginning.
    m_display_points = LimitDisplayPoints(std::max(10.0, dspl_time * speed), m_display_length, 1);
    dspl_time = m_display_points / speed;

    // In elapsed mode the axis counts from midnight of the file's start date (not of the day the
    // file is viewed, whose daylight-saving change would shift the texts by an hour).
    if (m_time_mode != 0) {
        CDisplayChannel::m_data_start_time = block->GetBlockStartTime();
    } else {
        // Without a valid file start date, the day of this block serves instead. Its time is reset
        // before the offset is added, so a sweep starting 90 s into the data begins at 00:01:30.
        wxDateTime day = m_file_start_time.IsValid() ? m_file_start_time : block->GetBlockStartTime();
        if (day.IsValid())
            day.ResetTime();
        CDisplayChannel::m_data_start_time = AddClockSeconds(day, start);
    }

    for (CDisplayChannel& ch : m_display_channels)
        ch.ReserveDataSize(static_cast<int>(m_display_points), 1);
    CDisplayChannel::ClearBlockSeparators();
    m_mark_container.clear();
    block->UpdateChannelData(m_acquisition_settings);
    double in_block = 0.0;
    double remaining = dspl_time;
    long separator = 0;
    block->GetDataToDisplay(in_block, remaining, speed, m_display_channels, m_mark_container, separator);
    if (lock.owns_lock())
        lock.unlock();

    CDisplayChannel::m_current_display_speed = speed;
    m_display_start = start;
    // The fill leaves in remaining the time it could not cover. If 2 s were asked for and 0.5 s
    // remain, the display keeps 1.5 s, and the point count follows from that.
    dspl_time -= remaining;
    m_display_points = speed * dspl_time;
    m_display_channels.front().SetNumPoints(static_cast<int>(std::floor(m_display_points)));
    return 0;
}

void CDataModule::SetDisplaySweep(int& sweep, double& start, double& dspl_time, float& speed)
{
    // During a recording no block is read and sweep and start stay as given; only the width is
    // fitted. With room for 10000 points at 1000 per second, a request for 20 s is cut to 10 s.
    if (m_record.load() & RECORD_RUNNING) {
        const double rate = m_acquisition_settings.m_speed;
        if (rate > 0.0) {
            m_display_points = dspl_time * rate;
            if (m_display_points > m_display_length) {
                m_display_points = m_display_length;
                dspl_time = m_display_length / rate;
            }
            if (!m_display_channels.empty())
                m_display_channels.front().SetNumPoints(static_cast<int>(std::floor(m_display_points)));
        }
        speed = static_cast<float>(rate);
    } else {
        GetSweepDataToDisplay(sweep, start, dspl_time);
        speed = m_current_max_speed;
    }
    // Part 0 is marked as changed only when the width really differs, so showing the same span
    // again marks nothing.
    if (m_display_span != dspl_time)
        m_changed_parts.set(0);
    m_display_span = dspl_time;
}

void CDataModule::SetDisplaySweepFromMenu(int preset, int& sweep, double& start, double& dspl_time, float& speed)
{
    if (preset < 0 || static_cast<size_t>(preset) >= m_display_times.size())
        return;
    const double wanted = m_display_times[static_cast<size_t>(preset)];
    // Shifts the start by half the difference in width, which keeps the middle: a 4 s window at 10
    // s becomes a 2 s window at 11 s, both centred on 12 s. SetDisplaySweep may still adjust both
    // values.
    start += dspl_time / 2.0 - wanted / 2.0;
    dspl_time = wanted;
    SetDisplaySweep(sweep, start, dspl_time, speed);
}

double CDataModule::UpdateScopeDisplayGraph(bool average, int& sweep_index, double& blk_start_time,
                                            double& start_time_in_blk, double& display_start_time, double& dspl_time,
                                            float& speed, const std::vector<int>& selection)
{
    WriteTraceLine(wxString::Format(wxT("UpdateScopeDisplayGraph: sweep %d, block start "), sweep_index) +
                   settingstext::G(blk_start_time) + wxT(", start in block ") + settingstext::G(start_time_in_blk) +
                   wxT(", display start ") + settingstext::G(display_start_time) + wxT(", display time ") +
                   settingstext::G(dspl_time) + wxT(", speed ") + settingstext::G(speed));
    // Every exit returns this span, early ones included.
    const double longest = m_max_time_span;
    if (m_total_time <= 0.0) {
        if (m_current_max_speed > 0.0f) {
            m_display_points = std::max(10.0, dspl_time * m_current_max_speed);
            dspl_time = m_display_points / m_current_max_speed;
            m_display_span = dspl_time;
        }
        speed = m_current_max_speed;
        return longest;
    }
    if (m_display_channels.empty())
        return longest;

    std::unique_lock<std::mutex> lock(m_module_mutex, std::defer_lock);
    if (m_record.load() & RECORD_RUNNING)
        lock.lock();

    const int last = static_cast<int>(m_block_list.size()) - 1;
    sweep_index = std::clamp(sweep_index, 0, last);
    auto selected = std::next(m_block_list.begin(), sweep_index);
    blk_start_time = 0.0;
    for (auto it = m_block_list.begin(); it != selected; ++it)
        blk_start_time += it->GetTimeSpan();

    // Entries past the end of the selection count as not overlaid.
    const int sweeps = std::max<int>(1, static_cast<int>(std::count_if(selection.begin(), selection.end(),
                                                                       [](int on) { return on != 0; })));

    display_start_time = blk_start_time + start_time_in_blk;
    // A window reaching past the longest sweep is moved back before it is shortened. With a
    // longest sweep of 5 s, 3 s from 4 s becomes 3 s from 2 s, while 8 s becomes 5 s from 0. The
    // limit is the longest sweep, not the selected one, so the tail of a longer overlay stays
    // reachable.
    if (dspl_time + start_time_in_blk > longest) {
        dspl_time = std::min(dspl_time, longest);
        start_time_in_blk = longest - dspl_time;
        display_start_time = blk_start_time + start_time_in_blk;
    }

    // One speed for all sweeps gives them the same number of points per second, so overlaid sweeps
    // line up in time.
    const float common = m_max_block_speed;
    m_current_max_speed = common;
    if (!(common > 0.0f))
        return longest;
    // Slow sweeps shown at the fastest sweep's speed, and many overlaid sweeps, are cut to what
    // the display holds.
    m_display_points = LimitDisplayPoints(std::max(10.0, dspl_time * common), m_display_length, sweeps);
    dspl_time = m_display_points / common;

    if (m_time_mode != 0) {
        CDisplayChannel::m_data_start_time = AddClockSeconds(selected->GetBlockStartTime(), start_time_in_blk);
    } else {
        wxDateTime day = m_file_start_time.IsValid() ? m_file_start_time : selected->GetBlockStartTime();
        if (day.IsValid())
            day.ResetTime();
        CDisplayChannel::m_data_start_time = AddClockSeconds(day, display_start_time);
    }

    for (CDisplayChannel& ch : m_display_channels)
        ch.ReserveDataSize(static_cast<int>(m_display_points), sweeps);
    CDisplayChannel::ClearBlockSeparators();
    m_mark_container.clear();
    long separator = 0;

    // The fill gets copies because it writes back through them; start_time_in_blk and dspl_time
    // must survive unchanged for the overlays, which start from them again.
    double start_in_block = start_time_in_blk;
    double remaining = dspl_time;
    selected->UpdateChannelData(m_acquisition_settings);
    selected->GetDataToDisplay(start_in_block, remaining, common, m_display_channels, m_mark_container, separator);
    CDisplayChannel::AddBlockSeparator(static_cast<int>(separator));

    size_t k = 0;
    for (auto it = m_block_list.begin(); it != m_block_list.end(); ++it, ++k) {
        // The selected sweep is already in the channels and would otherwise be drawn twice. The
        // index k advances on skipped blocks too, keeping it in step with the list.
        if (it == selected || k >= selection.size() || selection[k] == 0)
            continue;
        start_in_block = start_time_in_blk;
        remaining = dspl_time;
        it->UpdateChannelData(m_acquisition_settings);
        it->GetUnselectedDataToDisplay(start_in_block, remaining, common, m_display_channels, separator);
        CDisplayChannel::AddBlockSeparator(static_cast<int>(separator));
    }
    if (lock.owns_lock())
        lock.unlock();

    // The average is computed channel by channel from the same sweeps: replacing the display
    // resets the shared sweep count and separators, so each channel starts from the fill's.
    const int filled_sweeps = CDisplayChannel::m_num_sweeps;
    // Must be a copy, not a reference: the shared list is reset while the loop below still needs
    // the original positions.
    const std::vector<int> separators = CDisplayChannel::GetBlockSeparators();
    for (CDisplayChannel& ch : m_display_channels) {
        CDisplayChannel::m_num_sweeps = filled_sweeps;
        CDisplayChannel::SetBlockSeparators(separators);
        ch.AverageSweeps(average);
    }

    CDisplayChannel::m_current_display_speed = common;
    m_display_start = display_start_time;
    // The window keeps its full width even where the selected sweep ends early, as an overlay may
    // fill the rest; the unfilled time is not subtracted here.
    m_display_points = common * dspl_time;
    speed = common;
    if (m_display_span != dspl_time)
        m_changed_parts.set(0);
    m_display_span = dspl_time;
    return longest;
}
