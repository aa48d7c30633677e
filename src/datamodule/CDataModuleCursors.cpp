// Cursors and times: recorded time, display indexes and clock time turned into one another, the
// time texts of the chart, and Find, which moves both cursors to the next feature of a channel.
#include "datamodule/CDataModule.h"
#include "datamodule/OfflineTime.h"

#include "common/NumberText.h"
#include "common/TraceLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <wx/intl.h>

namespace {

// A clock difference in seconds: milliseconds / 1000 below 2^32 ms (about 49.7 days), otherwise
// whole seconds. An invalid clock time on either side gives 0.
double ClockSeconds(const wxDateTime& later, const wxDateTime& earlier)
{
    if (!later.IsValid() || !earlier.IsValid())
        return 0.0;
    const wxTimeSpan d = later - earlier;
    const wxLongLong ms = d.GetMilliseconds();
    const double limit = 4294967296.0;
    if (std::fabs(ms.ToDouble()) < limit)
        return ms.ToDouble() / 1000.0;
    return d.GetSeconds().ToDouble();
}

} // namespace

wxString CDataModule::MyFormatTime(double s, double form_of)
{
    // The time goes into the journal and the AutoFind results: its numbers are written in the C
    // locale.
    const auto fixed = [](double v, int decimals) { return wxString::FromUTF8(numtext::FormatFixed(v, decimals)); };
    if (!std::isfinite(s))
        return wxT(" - ");
    // Times before the start (the live chart's axis before its first samples) read as their
    // distance from it with a minus sign: " -5.970 sec", not " -5970.00 msec".
    if (s < 0.0)
        return wxT(" -") + MyFormatTime(-s, form_of).Mid(1);
    // The form is that of the larger of the time and `form_of`.
    const double f = std::isfinite(form_of) ? std::max(s, std::fabs(form_of)) : s;
    if (f < 1.0)
        return wxT(" ") + fixed(s * 1000.0, 2) + wxT(" ") + _("msec");
    if (f <= 60.0)
        return wxT(" ") + fixed(s, 3) + wxT(" ") + _("sec");
    if (f > 1.0e15)
        return wxT(" ") + fixed(s, 3) + wxT(" ") + _("sec");
    // A minute or more: minutes and seconds, the seconds always in two digits ("15:00.000"), counted
    // in whole milliseconds so that a rounded second never reads "60".
    const double total_ms = std::round(s * 1000.0);
    const double hours = std::floor(total_ms / 3600000.0);
    const long long h = f > 3600.0 ? static_cast<long long>(hours) : 0;
    const double rest_ms = total_ms - 3600000.0 * static_cast<double>(h);
    const long long m = static_cast<long long>(std::floor(rest_ms / 60000.0));
    const double sec = (rest_ms - 60000.0 * static_cast<double>(m)) / 1000.0;
    const wxString seconds = (sec < 10.0 ? wxT("0") : wxT("")) + fixed(sec, 3);
    if (h == 0 && !(f > 3600.0))
        return wxString::Format(wxT(" %lld:"), m) + seconds + wxT(" ");
    return wxString::Format(wxT(" %lld:%02lld:"), h, m) + seconds + wxT(" ");
}

wxString CDataModule::ClockTimeText(double seconds) const
{
    return AddClockSeconds(m_file_start_time, seconds).FormatTime();
}

bool CDataModule::LocateBlock(double t, BlockTime& where)
{
    double before = 0.0;
    for (auto it = m_block_list.begin(); it != m_block_list.end(); ++it) {
        const double span = it->GetTimeSpan();
        if (t - before >= 0.0 && span > t - before) {
            where.block = it;
            where.in_block = t - before;
            where.block_start = before;
            where.block_end = before + span;
            return true;
        }
        before += span;
    }
    return false;
}

int CDataModule::SetCursorPosition(double time1, double time2, bool online)
{
    if (m_display_channels.empty())
        return 0;
    const double speed = m_current_max_speed;
    const auto index = [&](double t) {
        const double i = std::floor(speed * (t - m_display_start));
        return std::isfinite(i) ? static_cast<long>(std::clamp(i, -1.0e9, 1.0e9)) : 0L;
    };
    CDisplayChannel::SetBothCursorsPointIndex(index(time1), index(time2), online);
    return 0;
}

void CDataModule::OnLockCursors()
{
    CDisplayChannel::OnLockCursors();
}

bool CDataModule::GetCursorSeparationLock() const
{
    return !m_display_channels.empty() && CDisplayChannel::GetCursorSeparationLock();
}

bool CDataModule::MoveFindCursor(int cursor, double& t, const BlockTime& from, double old_time2)
{
    const CFindCalculation& f = m_find_calc_data;
    const size_t c = static_cast<size_t>(cursor);
    switch (f.m_find_type[c]) {
    case 0: // cursor 1 stays; cursor 2 goes to the new cursor 1 (t already holds it)
        return true;
    case 1: // the (old) cursor 2 time
        t = old_time2;
        return true;
    case 2:
        t = from.block_start;
        return true;
    case 3:
        t = from.block_end;
        return true;
    case 4: {
        const wxString& wanted = f.m_mark_text[c];
        for (const MarkValueTime& mark : *GetMarkTimeVector(false))
            if (mark.m_time > t && mark.m_text.Contains(wanted)) {
                t = mark.m_time;
                return true;
            }
        return false;
    }
    default: {
        const int type = f.m_find_type[c];
        if (type < 5 || type > 12)
            return false;
        from.block->UpdateChannelData(m_acquisition_settings);
        double in_block = from.in_block;
        if (from.block->FindAndPlaceCursors(in_block, f.m_channel[c], type, f.m_high_threshold[c],
                                            f.m_low_threshold[c]) != 1)
            return false;
        t = from.block_start + in_block;
        return true;
    }
    }
}

int CDataModule::FindAndPlaceCursors(bool repeat, double& time1, double& time2)
{
    if (m_total_time <= 0.0)
        return 21;
    CFindCalculation& f = m_find_calc_data;
    if (repeat) {
        ++f.m_find_counter;
        if (f.m_repeat_mode == 0 && f.m_find_counter > f.m_repeat_count)
            return 53;
    }
    const double speed = m_current_max_speed;
    if (!(speed > 0.0))
        return 53;
    time1 = m_display_start + CDisplayChannel::GetCursor1PointIndex() / speed;
    time2 = m_display_start + CDisplayChannel::GetCursor2PointIndex() / speed;
    BlockTime at1;
    BlockTime at2;
    if (!LocateBlock(time1, at1) || !LocateBlock(time2, at2))
        return 53;
    const BlockTime step_block = at1;

    // Places the mark a found cursor asks for; a time that no block holds adds none. The list of
    // marks in time order is brought up to date before returning.
    bool added = false;
    const auto add_mark = [&](int cursor, double t) {
        const size_t c = static_cast<size_t>(cursor);
        BlockTime at;
        if (!LocateBlock(t, at))
            return;
        if (f.m_add_mark[c] && !f.m_mark_label[c].empty())
            added |= at.block->AddMark(f.m_mark_label[c] + wxString::Format(wxT("%d"), f.m_find_counter),
                                       at.in_block, -1) == 0;
    };
    const auto done = [&](int code) {
        if (added)
            UpdateTotalRecordingTime();
        return code;
    };

    const double old_time2 = time2;
    const bool found1 = MoveFindCursor(0, time1, at1, old_time2);
    time1 += f.m_time_offset[0];
    if (!found1)
        return 53;
    add_mark(0, time1);

    // Cursor 2 starts at the new cursor 1; its block-relative choices use that cursor's block and
    // position, so they find nothing when the new cursor 1 lies outside the recording.
    time2 = time1;
    BlockTime new1;
    const bool in_recording = LocateBlock(time1, new1);
    const int type2 = f.m_find_type[1];
    const bool needs_block = type2 == 2 || type2 == 3 || type2 >= 5;
    const bool found2 = (in_recording || !needs_block) && MoveFindCursor(1, time2, new1, old_time2);
    time2 += f.m_time_offset[1];
    if (!found2)
        return done(53);
    add_mark(1, time2);

    if (time1 < 0.0 || time1 > m_total_time || time2 < 0.0 || time2 > m_total_time)
        return done(55);
    // AutoFind up to the block limits ends when a cursor leaves the block the step began in.
    if (repeat && f.m_repeat_mode == 1) {
        const auto inside = [&](double t) { return t >= step_block.block_start && t <= step_block.block_end; };
        if (!inside(time1) || !inside(time2))
            return done(53);
    }
    return done(0);
}

double CDataModule::GoToTime(long seconds)
{
    // A time span counts milliseconds in 64 bits: a larger request would wrap around and land
    // somewhere in the file. A thousand billion seconds lie beyond any recording either way.
    constexpr long farthest = 1000000000000L;
    seconds = std::clamp(seconds, -farthest, farthest);
    wxDateTime target;
    if (m_time_mode != 0) {
        if (!m_file_start_time.IsValid())
            return 0.0;
        wxDateTime day = m_file_start_time;
        day.ResetTime();
        target = day + wxTimeSpan::Seconds(seconds);
    } else {
        if (!m_file_start_time.IsValid())
            return static_cast<double>(seconds);
        target = m_file_start_time + wxTimeSpan::Seconds(seconds);
    }
    double r = 0.0;
    for (const CBlock& block : m_block_list) {
        const double span = block.GetTimeSpan();
        const double x = ClockSeconds(target, block.GetBlockStartTime());
        if (x > span) {
            r += span;
            continue;
        }
        r += x;
        break;
    }
    return r;
}

wxDateTime CDataModule::GetTimeAtCursor(double& time_in_block, int index)
{
    const double speed = m_current_max_speed;
    double t = m_display_start + (speed > 0.0 ? index / speed : 0.0);
    const double original = t;
    const std::vector<ShownBlock> blocks = ShownBlocks();
    for (const ShownBlock& shown : blocks) {
        if (shown.span > t) {
            time_in_block = t;
            return shown.block->GetBlockStartTime();
        }
        t -= shown.span;
    }
    if (blocks.empty()) {
        time_in_block = t;
        return m_file_start_time;
    }
    const ShownBlock& last = blocks.back();
    if (m_record.load() & RECORD_RUNNING)
        time_in_block = original - m_last_block_offset; // the block being recorded runs on
    else
        time_in_block = last.span; // the end of the recording
    return last.block->GetBlockStartTime();
}

double CDataModule::GetTimeAtCursor(long index)
{
    double in_block = 0.0;
    const wxDateTime block_start = GetTimeAtCursor(in_block, static_cast<int>(index));
    return ClockSeconds(block_start, m_file_start_time) + in_block;
}

wxString CDataModule::GetFileTimeAtCursor(long index)
{
    const double seconds = GetTimeAtCursor(index);
    if (m_time_mode != 0)
        return AddClockSeconds(m_file_start_time, seconds).FormatISOTime();
    return MyFormatTime(seconds);
}

wxString CDataModule::GetTimeLabel(wxString& label, wxString& value, bool live)
{
    label = _("Time");
    long c1 = -1;
    long c2 = -1;
    if (!m_display_channels.empty())
        CDisplayChannel::GetCursorPosition(c1, c2);
    // With nothing recorded the display channels hold a few placeholder points spread over the
    // whole display (as the time axis is): a cursor's index counts those, not samples.
    const long placeholders = CDisplayChannel::m_num_data_points.load(std::memory_order_relaxed);
    const double speed = m_current_max_speed;
    const bool nothing_recorded = m_block_list.empty() && !(m_record.load() & RECORD_RUNNING) && placeholders > 1 &&
                                  speed > 0.0;
    const double seconds_per_placeholder =
        nothing_recorded ? m_display_points / static_cast<double>(placeholders - 1) / speed : 0.0;
    if (live || (c1 == -1 && c2 == -1)) {
        const double rate = m_acquisition_settings.m_speed;
        value = MyFormatTime(rate > 0.0 ? m_acquisition_settings.m_num_ch_points / rate : 0.0);
    } else if (nothing_recorded) {
        if (c2 == -1) {
            value = MyFormatTime(m_display_start + c1 * seconds_per_placeholder);
        } else {
            label = _("T2-T1");
            value = MyFormatTime((c2 - c1) * seconds_per_placeholder);
        }
    } else if (c2 == -1) {
        const double seconds = GetTimeAtCursor(c1);
        value = m_time_mode != 0 ? ClockTimeText(seconds) : MyFormatTime(seconds);
    } else {
        label = _("T2-T1");
        double in1 = 0.0;
        double in2 = 0.0;
        const wxDateTime start1 = GetTimeAtCursor(in1, static_cast<int>(c1));
        const wxDateTime start2 = GetTimeAtCursor(in2, static_cast<int>(c2));
        value = MyFormatTime(ClockSeconds(start2, start1) + in2 - in1);
    }
    return label + wxT(" =") + value;
}

double CDataModule::LiveRecordingSeconds()
{
    const double rate = m_acquisition_settings.m_speed;
    const double recorded = rate > 0.0 ? m_acquisition_settings.m_num_ch_points / rate : 0.0;
    wxDateTime start;
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        if (m_online_block)
            start = m_online_block->GetBlockStartTime();
    }
    return (start.IsValid() ? ClockSeconds(start, m_file_start_time) : 0.0) + recorded;
}

double CDataModule::AxisSecondsAt(double point)
{
    const long index = static_cast<long>(std::floor(point));
    double seconds = GetTimeAtCursor(index);
    const double speed = m_current_max_speed;
    const std::vector<ShownBlock> blocks = ShownBlocks();
    if (!(speed > 0.0) || blocks.empty() || ((m_record.load() & RECORD_RUNNING) && !m_display_paused))
        return seconds;
    // Between two samples, and past the end of the recording (a file or a sweep shorter than the
    // display), the axis runs on at the samples' pace: a cursor there reads the recording's end,
    // but the axis never repeats one time under ticks that lie apart.
    double recorded = 0.0;
    for (const ShownBlock& shown : blocks)
        recorded += shown.span;
    seconds += (point - static_cast<double>(index)) / speed;
    const double shown = m_display_start + static_cast<double>(index) / speed;
    if (shown > recorded)
        seconds += shown - recorded;
    return seconds;
}

wxString CDataModule::MyFormatTime(double seconds)
{
    return MyFormatTime(seconds, 0.0);
}

std::vector<wxString> CDataModule::AxisTimeTexts(const double* seconds, size_t count)
{
    double largest = 0.0;
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite(seconds[i]))
            largest = std::max(largest, std::fabs(seconds[i]));
    std::vector<wxString> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
        texts.push_back(MyFormatTime(seconds[i], largest));
    return texts;
}

void CDataModule::FormatAxisTimes(const double (&seconds)[5], wxArrayString& labels) const
{
    labels.clear();
    if (m_time_mode != 0) {
        for (const double s : seconds)
            labels.push_back(ClockTimeText(s));
        return;
    }
    for (const wxString& text : AxisTimeTexts(seconds, 5))
        labels.push_back(text);
}

void CDataModule::GetTimeLabelArray(wxArrayString& labels, bool online)
{
    const double speed = m_current_max_speed;
    const double now = online ? LiveRecordingSeconds() : 0.0;
    // A sweep of a scope series is shown from its start until it is longer than the display.
    const int mode = m_acquisition_settings.m_acq_mode;
    const double recorded = speed > 0.0 ? m_acquisition_settings.m_num_ch_points / speed : 0.0;
    const double shown = speed > 0.0 ? m_display_points / speed : 0.0;
    const double end = online && (mode == 1 || mode == 2) ? now + std::max(0.0, shown - recorded) : now;
    double seconds[5];
    for (int i = 0; i <= 4; ++i) {
        if (online)
            seconds[i] = end - (4 - i) * shown / 4.0;
        else
            seconds[i] = AxisSecondsAt(i * m_display_points / 4.0);
    }
    FormatAxisTimes(seconds, labels);
}

int CDataModule::FindBlksContainingCursors(CBlock*& first, CBlock*& second, long index1, long index2)
{
    if (index1 < 0 || index2 < 0)
        return 36;
    first = nullptr;
    second = nullptr;
    const double speed = m_current_max_speed;
    if (!(speed > 0.0))
        return 0;
    double low = m_display_start + std::min(index1, index2) / speed;
    double high = m_display_start + std::max(index1, index2) / speed;
    for (const ShownBlock& shown : ShownBlocks()) {
        const bool has_low = low >= 0.0 && shown.span > low;
        const bool has_high = high >= 0.0 && shown.span > high;
        if (has_low)
            first = shown.block;
        if (has_high)
            second = shown.block;
        if (has_low || has_high)
            break;
        low -= shown.span;
        high -= shown.span;
    }
    return 0;
}

const std::deque<float>* CDataModule::GetConstDataVectorForCurrentBlk(int id, float& speed)
{
    const long c1 = CDisplayChannel::GetCursor1PointIndex();
    const long c2 = CDisplayChannel::GetCursor2PointIndex();
    if (m_display_channels.empty() || c1 < 0 || c2 < 0)
        return nullptr;
    CBlock* first = nullptr;
    CBlock* second = nullptr;
    if (FindBlksContainingCursors(first, second, c1, c2) != 0 || !first || first != second)
        return nullptr;
    return first->GetConstDataVector(id, speed);
}

void CDataModule::GetSweepTimeLabelArray(wxArrayString& labels, int sweep_index, double start_time_in_blk)
{
    const double speed = m_current_max_speed;
    if (m_block_list.empty() || !(speed > 0.0) || (m_record.load() & RECORD_RUNNING)) {
        GetTimeLabelArray(labels, false);
        return;
    }
    const int last = static_cast<int>(m_block_list.size()) - 1;
    const CBlock& sweep = *std::next(m_block_list.begin(), std::clamp(sweep_index, 0, last));
    const double start = ClockSeconds(sweep.GetBlockStartTime(), m_file_start_time) + start_time_in_blk;
    double seconds[5];
    for (int i = 0; i <= 4; ++i)
        seconds[i] = start + i * m_display_points / 4.0 / speed;
    FormatAxisTimes(seconds, labels);
}
