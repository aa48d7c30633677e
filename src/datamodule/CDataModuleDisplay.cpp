// The chart display: the data module pushes the recorded samples of a window of recorded time into
// the display channels, settles the window requests (zoom, all data, double, presets) and answers
// the display-channel lookups.
#include "datamodule/CDataModule.h"
#include "datamodule/OfflineTime.h"

#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/TraceLog.h"
#include "model/SettingsText.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace {

// Blocks are laid end to end on the recorded-time axis; these describe a window on it.
struct WindowBlocks
{
    double max_speed = 0.0;   // fastest block from the start block through the end block
    double start_offset = 0.0; // the window start's offset in its block
    double end_left = 0.0;     // time left in the end block after the window end
};

WindowBlocks WalkWindow(const std::list<CBlock>& blocks, double start, double length)
{
    WindowBlocks w;
    const double end = start + length;
    double t = 0.0;
    bool inside = false;
    for (const CBlock& block : blocks) {
        const double span = block.GetTimeSpan();
        if (!inside && t <= start && start < t + span) {
            inside = true;
            w.start_offset = start - t;
        }
        if (inside) {
            w.max_speed = std::max(w.max_speed, static_cast<double>(block.GetSpeed()));
            if (t < end && end <= t + span) {
                w.end_left = t + span - end;
                break;
            }
        }
        t += span;
    }
    return w;
}

} // namespace

int CDataModule::GetDataToDisplay(double& start, double& dspl_time)
try {
    if (m_total_time <= 0.0) {
        const double speed = m_current_max_speed > 0.0f ? m_current_max_speed : 0.0;
        if (speed <= 0.0)
            return 37;
        m_display_points = std::max(10.0, dspl_time * speed);
        dspl_time = m_display_points / speed;
        for (CDisplayChannel& ch : m_display_channels) {
            ch.ReserveDataSize(10, 1);
            ch.AddBlank(10);
        }
        return 0;
    }
    if (m_display_channels.empty())
        return 14;
    if (start < 0.0)
        start = 0.0;
    if (m_current_max_speed > 0.0f) {
        m_display_points = dspl_time * m_current_max_speed;
        if (m_display_points < 10.0) {
            m_display_points = 10.0;
            dspl_time = 10.0 / m_current_max_speed;
        }
    }
    if (start + dspl_time >= m_total_time) {
        start = m_total_time - dspl_time;
        if (start < 0.0) {
            start = 0.0;
            dspl_time = m_total_time;
        }
    }

    // While a recording runs with the live display paused the recording thread still appends to
    // the last block and to the mark container: read them under the module lock.
    std::unique_lock<std::mutex> lock(m_module_mutex, std::defer_lock);
    if (m_record.load() & RECORD_RUNNING)
        lock.lock();

    const std::vector<ShownBlock> blocks = ShownBlocks();
    size_t first = blocks.size();
    size_t last = blocks.size();
    double start_in_block = 0.0;
    double speed = 0.0;
    double t = 0.0;
    const double end = start + dspl_time;
    for (size_t k = 0; k < blocks.size(); ++k) {
        const CBlock& block = *blocks[k].block;
        const double span = blocks[k].span;
        if (first == blocks.size() && t <= start && start < t + span) {
            first = k;
            speed = block.GetSpeed();
            start_in_block = start - t;
            if (m_time_mode == 0) {
                wxDateTime base = m_file_start_time.IsValid() ? m_file_start_time : block.GetBlockStartTime();
                if (base.IsValid()) {
                    base.ResetTime();
                    double since_file = 0.0;
                    if (block.GetBlockStartTime().IsValid() && m_file_start_time.IsValid())
                        since_file = (block.GetBlockStartTime() - m_file_start_time).GetMilliseconds().ToDouble() / 1000.0;
                    CDisplayChannel::m_data_start_time = AddClockSeconds(base, since_file + start_in_block);
                }
            } else {
                CDisplayChannel::m_data_start_time = AddClockSeconds(block.GetBlockStartTime(), start_in_block);
            }
        }
        if (first != blocks.size()) {
            speed = std::max(speed, static_cast<double>(block.GetSpeed()));
            if (t < end && end <= t + span) {
                last = k;
                break;
            }
        }
        t += span;
    }
    if (first == blocks.size()) {
        speed = m_acquisition_settings.m_speed;
        first = 0;
        start_in_block = 0.0;
    }
    m_current_max_speed = static_cast<float>(speed);
    if (!(m_current_max_speed > 0.0f))
        return 37;

    const double preferred = m_display_settings.m_max_display_points > 0 ? m_display_settings.m_max_display_points
                                                                        : 100000.0;
    const double max_points = std::max(preferred, m_kept_display_points);
    m_display_points = std::clamp(dspl_time * m_current_max_speed, 10.0, std::max(10.0, max_points));
    // The preference may ask for more points than a window can hold (slow blocks shown at a fast
    // block's speed make many points of few samples).
    m_display_points = LimitDisplayPoints(m_display_points, MOST_CHART_POINTS, 1);
    dspl_time = m_display_points / m_current_max_speed;
    for (CDisplayChannel& ch : m_display_channels)
        ch.ReserveDataSize(static_cast<int>(m_display_points), 1);
    CDisplayChannel::ClearBlockSeparators();
    m_mark_container.clear();
    long separator = 0;
    double remaining = dspl_time;
    const size_t stop = last == blocks.size() ? blocks.size() : last + 1;
    for (size_t k = first; k < stop; ++k) {
        CBlock& block = *blocks[k].block;
        // The block being recorded has its channels set up by the recording; its samples past
        // the pause are not shown.
        if (blocks[k].recording)
            remaining = std::min(remaining, blocks[k].span - start_in_block);
        else
            block.UpdateChannelData(m_acquisition_settings);
        block.GetDataToDisplay(start_in_block, remaining, m_current_max_speed, m_display_channels, m_mark_container,
                               separator);
        CDisplayChannel::AddBlockSeparator(static_cast<int>(separator));
    }
    if (lock.owns_lock())
        lock.unlock();
    m_display_channels.front().OnDoneAddingData(separator, m_current_max_speed);
    m_display_start = start;
    m_display_points = m_current_max_speed * dspl_time;
    for (CDisplayChannel& ch : m_display_channels)
        ch.PadDataIfNecessary(static_cast<long>(std::lround(m_display_points)));
    return 0;
} catch (const std::bad_alloc&) {
    // The window asked for does not fit into memory: the chart shows nothing of it (what was
    // filled so far is given back) and the user is told; the recording is not touched.
    CDisplayChannel::ClearBlockSeparators();
    m_mark_container.clear();
    for (CDisplayChannel& ch : m_display_channels) {
        ch.ReserveDataSize(10, 1);
        ch.AddBlank(10);
    }
    m_display_points = 10.0;
    wxLogError(_("There is not enough memory to show %s of the recording: the chart is empty. Show a shorter "
                 "time, or close other programs."),
               MyFormatTime(dspl_time).Trim(true).Trim(false));
    return kNoMemory;
}

double CDataModule::LimitDisplayPoints(double asked, double limit, int sweeps)
{
    const double channels = static_cast<double>(std::max<std::size_t>(m_display_channels.size(), 1));
    const double budget = MOST_DISPLAY_VALUES / (channels * static_cast<double>(std::max(sweeps, 1)));
    const double most = std::max(10.0, std::floor(std::min(limit, budget)));
    if (!(asked > most)) {
        m_display_cut_told = false;
        return asked;
    }
    WriteTraceLine(wxT("Display fill of ") + wxString::FromUTF8(numtext::FormatFixed(asked, 0)) + wxT(" points cut to ") +
                   wxString::FromUTF8(numtext::FormatFixed(most, 0)));
    if (!m_display_cut_told) {
        m_display_cut_told = true;
        wxLogMessage(_("The display shows at most %.0f points per channel: the display time was shortened."), most);
    }
    return most;
}

void CDataModule::KeepCursorsOnDisplay(double shown_points)
{
    const double points = m_display_points;
    const long c1 = CDisplayChannel::GetCursor1PointIndex();
    const long c2 = CDisplayChannel::GetCursor2PointIndex();
    const long last = static_cast<long>(std::lround(points)) - 1;
    if (!(shown_points > points) || !(points > 0.0) || (c1 <= last && c2 <= last))
        return;
    // A cursor beyond a shorter display: both keep their places relative to the display, so the
    // selection stays between them and the read-outs follow.
    const double ratio = points / shown_points;
    const auto place = [&](long c) {
        return c < 0 ? c : std::min(last, static_cast<long>(std::lround(static_cast<double>(c) * ratio)));
    };
    CDisplayChannel::SetCursorPositions(place(c1), place(c2));
}

int CDataModule::SetDisplayTime(double& display_start_time, double& dspl_time, float& speed)
{
    if ((m_record.load() & RECORD_RUNNING) && !m_display_paused) {
        const double rate = m_acquisition_settings.m_speed;
        if (rate > 0.0) {
            // The polls move the live window by the display's points: set under the module lock.
            std::lock_guard<std::mutex> lock(m_module_mutex);
            // A chart's live window never reaches past the ring it is read from.
            const bool chart = m_acquisition_settings.m_acq_mode == 0 && m_online_points > 0;
            const double most = chart ? std::min<double>(m_display_length, m_online_points) : m_display_length;
            m_display_points = rate * dspl_time;
            if (m_display_points > most) {
                m_display_points = most;
                dspl_time = most / rate;
            }
            if (!m_display_channels.empty()) {
                m_display_channels.front().SetNumPoints(static_cast<int>(m_display_points));
                ShowSweepRecordedSoFar();
            }
        }
        speed = static_cast<float>(rate);
    } else {
        if (m_display_channels.empty())
            return -5;
        const double offset = m_display_channels.front().GetTimeOffsetPoints();
        if (m_current_max_speed > 0.0f)
            display_start_time -= offset / m_current_max_speed;
        WriteTraceLine(wxT("SetDisplayTime: start ") + settingstext::G(display_start_time) + wxT(", display time ") +
                       settingstext::G(dspl_time));
        const double requested = dspl_time;
        const double shown_points = m_display_points;
        GetDataToDisplay(display_start_time, dspl_time);
        KeepCursorsOnDisplay(shown_points);
        speed = m_current_max_speed;
        // Only a span asked for anew changes the document: one that the recorded data merely
        // clip (a file opened with a longer display time than it holds) does not.
        if (m_display_span != requested && m_display_span != dspl_time)
            m_changed_parts.set(0);
        WriteTraceLine(wxT("SetDisplayTime: settled start ") + settingstext::G(display_start_time) +
                       wxT(", display time ") + settingstext::G(dspl_time) + wxT(", speed ") + settingstext::G(speed));
    }
    m_display_span = dspl_time;
    return 0;
}

void CDataModule::OnDisplayZoom(double& start, double& dspl_time, bool online)
{
    long c1 = -1;
    long c2 = -1;
    CDisplayChannel::GetCursorPosition(c1, c2);
    if (c1 >= 0 && c1 < c2 && m_current_max_speed > 0.0f) {
        dspl_time = static_cast<double>(c2 - c1) / m_current_max_speed;
        start += static_cast<double>(c1) / m_current_max_speed;
        const long d = c2 - c1;
        CDisplayChannel::SetBothCursorsPointIndex(d / 3, 2 * d / 3, online);
    }
    WriteTraceLine(wxT("OnDisplayZoom: start ") + settingstext::G(start) + wxT(", display time ") +
                   settingstext::G(dspl_time));
    float speed = m_current_max_speed;
    SetDisplayTime(start, dspl_time, speed);
}

void CDataModule::CheckIfDisplayOptionsValid(double& start, double& dspl_time, double& new_start, double& new_time,
                                             long max_points, long max_online_points, double centre)
{
    if (m_total_time <= 0.0 || (m_record.load() & RECORD_RUNNING)) {
        if (m_current_max_speed > 0.0f) {
            m_display_points = std::max(10.0, new_time * m_current_max_speed);
            m_display_points = std::min(m_display_points, static_cast<double>(std::max(10L, max_online_points)));
            dspl_time = m_display_points / m_current_max_speed;
        }
        return;
    }
    // A window before the file start is moved to start at 0, keeping its length.
    if (new_start < 0.0)
        new_start = 0.0;
    double new_end = new_start + new_time;
    if (new_end > m_total_time) {
        new_end = m_total_time;
        new_start = std::max(0.0, m_total_time - new_time);
    }
    new_time = new_end - new_start;

    const WindowBlocks current = WalkWindow(m_block_list, start, dspl_time);
    const WindowBlocks wanted = WalkWindow(m_block_list, new_start, new_time);
    const double g = wanted.max_speed;
    const double l = current.max_speed;
    const double limit = std::max(static_cast<double>(max_points), m_kept_display_points);
    if (new_time * g <= limit) {
        dspl_time = new_time;
        start = new_start;
    } else if (g <= l) {
        m_display_points = limit;
        dspl_time = limit / g;
        const double middle = std::isfinite(centre) ? centre : (new_start + new_end) / 2.0;
        start = std::clamp(middle - dspl_time / 2.0, 0.0, std::max(0.0, m_total_time - dspl_time));
    } else {
        // The new window holds faster blocks: widen the current window to its blocks' limits
        // while the remaining point budget, in seconds at the new speed, allows.
        double budget = (limit - dspl_time * l) / g;
        const double cur_end = start + dspl_time;
        double s = new_start;
        double e = new_end;
        if (budget > current.start_offset) {
            s = start - current.start_offset;
            budget -= current.start_offset;
            if (budget > current.end_left)
                e = cur_end + current.end_left;
        }
        dspl_time = e - s;
        start = s;
    }
}

void CDataModule::KeepDisplayWindow(double start, double dspl_time)
{
    const WindowBlocks window = WalkWindow(m_block_list, std::max(0.0, start), dspl_time);
    const double points = std::ceil(dspl_time * window.max_speed);
    if (std::isfinite(points))
        m_kept_display_points = std::max(m_kept_display_points, std::min(points, MOST_CHART_POINTS));
}

void CDataModule::OnDisplayAllData(double& start, double& dspl_time, long max_points, long max_online_points)
{
    double new_start = start;
    double new_time = m_total_time;
    CheckIfDisplayOptionsValid(start, dspl_time, new_start, new_time, max_points, max_online_points);
}

void CDataModule::OnDisplayDouble(double& start, double& dspl_time, long max_points, long max_online_points)
{
    double new_start = start - dspl_time / 2.0;
    double new_time = 2.0 * dspl_time;
    CheckIfDisplayOptionsValid(start, dspl_time, new_start, new_time, max_points, max_online_points,
                               start + dspl_time / 2.0);
}

void CDataModule::OnSetDisplayFromMenu(int preset, double& start, double& dspl_time, long max_points,
                                       long max_online_points)
{
    if (preset < 0 || static_cast<size_t>(preset) >= m_display_times.size())
        return;
    double new_time = m_display_times[static_cast<size_t>(preset)];
    // The window keeps its centre; one that the point limit shortens stays around it too.
    double new_start = start + dspl_time / 2.0 - new_time / 2.0;
    CheckIfDisplayOptionsValid(start, dspl_time, new_start, new_time, max_points, max_online_points,
                               start + dspl_time / 2.0);
}

int CDataModule::HideChannel(int id, bool switch_off)
{
    WriteTraceLine(wxString::Format(wxT("HideChannel %d"), id));
    if (id >= 0 && id < 256)
        m_acquisition_settings.m_ch_displayed.reset(static_cast<size_t>(id));
    if (!switch_off)
        return 0;
    CAcquisitionSettings::UnitsList* list = nullptr;
    int index = id;
    if (id >= 128) {
        list = &m_acquisition_settings.m_comp_units;
        index = id - 128;
    } else if (id >= 96) {
        list = &m_acquisition_settings.m_din_units;
        index = id - 96;
    } else if (id <= 64) {
        list = &m_acquisition_settings.m_analog_units;
    } else {
        list = &m_acquisition_settings.m_dac_units;
        index = id - 65;
    }
    if (index >= 0 && static_cast<size_t>(index) < list->size())
        (*list)[static_cast<size_t>(index)].m_mode_index = -1;
    m_acquisition_settings.UpdateUsedBit(id);
    return 0;
}

std::vector<CDisplayChannel*> CDataModule::GetDisplayChPointerVector()
{
    std::vector<CDisplayChannel*> out;
    out.reserve(m_display_channels.size());
    for (CDisplayChannel& ch : m_display_channels)
        out.push_back(&ch);
    return out;
}

CDisplayChannel* CDataModule::FindDsplChannel(int ch_type, int ch_index)
{
    for (CDisplayChannel& ch : m_display_channels)
        if (ch.ChIndexMatch(ch_type, ch_index))
            return &ch;
    WriteTraceLine(wxString::Format(wxT("FindDsplChannel: no channel of kind %d index %d"), ch_type, ch_index));
    return nullptr;
}

int CDataModule::ResetDisplayedMarksLocation()
{
    for (const CMark& mark : m_mark_container)
        for (CBlock& block : m_block_list)
            if (block.GetBlkIndex() == mark.GetBlockIndex())
                block.ResetMarkLocation(mark.GetBlockIndex(), mark);
    return 0;
}
