/*
 * Keeps the samples shown for one channel and answers what is drawn, measured and played from
 * them. An offline fill starts with ReserveDataSize, appends through AddData and AddBlank, and is
 * closed by OnDoneAddingData or PadDataIfNecessary; the reads then map a sample through the lower
 * limit in the units settings and the cached m_range. Online, SetOnlineData attaches a ring and
 * SetStartIndex moves the window over it, taking separators and marks along. Point counts, window
 * position and audio position are shared by all channels, so a call on one channel changes what
 * the others show. Scale changes go to the units settings, refresh m_range and then post the
 * data-changed event.
 */
#include "model/CDisplayChannel.h"

#include <algorithm>
#include <limits>

#include "common/Events.h"
#include "common/SharedConstants.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplaySettings.h"
#include "model/CMark.h"
#include "model/DequeChunks.h"
#include "model/ViewsSections.h"

// ---- Class-wide state and its values at program start

std::atomic<int> CDisplayChannel::m_num_data_points{0};
std::atomic<int> CDisplayChannel::m_online_num_data_points{0};
std::atomic<int> CDisplayChannel::m_online_display_points{10};
std::atomic<int> CDisplayChannel::m_start_index{0};
std::atomic<int> CDisplayChannel::m_buffer_start_index{0};
int CDisplayChannel::m_num_sweeps = 1;
float CDisplayChannel::m_current_display_speed = 100.0f;
wxDateTime CDisplayChannel::m_data_start_time = wxDateTime::UNow();
double CDisplayChannel::m_time_offset_points = 0.0;
std::vector<int> CDisplayChannel::m_block_separator_vector;
std::list<CMark>* CDisplayChannel::p_mark_vector = nullptr;
CDisplaySettings* CDisplayChannel::p_display_settings = nullptr;
std::vector<FN_STRUCT>* CDisplayChannel::p_awin_fn_struct_vector = nullptr;
int CDisplayChannel::m_num_cursors = 2;
int CDisplayChannel::m_cursor1_point_index = 3;
int CDisplayChannel::m_cursor2_point_index = 6;
bool CDisplayChannel::m_lock_cursor_separation = false;
bool CDisplayChannel::m_build_display_summary = true;
// Both formats are rebuilt by SetDisplayAndAwinSettings once a precision is known; until then
// numbers print with the default six decimals of %f.
wxString CDisplayChannel::m_value_format_str = wxT("%f ");
wxString CDisplayChannel::m_value_unit_format_str = wxT("%s%f %s");
int CDisplayChannel::m_audio_out_index = 0;
double CDisplayChannel::m_audio_speed_ratio = 1.0;
// Output frames still owed to the current sample, as a fraction; it carries over from one
// GetAudioData call to the next.
double CDisplayChannel::m_audio_current_ratio_cnt = 0.0;
std::mutex CDisplayChannel::m_display_mutex;
// Starts at 1, so a holder that still has generation 0 fails IsDrawable.
std::atomic<unsigned> CDisplayChannel::s_generation{1};
std::atomic<int> CDisplayChannel::s_replacements{0};

CDisplayChannel::CReplacement::CReplacement()
{
    // The count goes up before the generation. In the other order there would be a moment with the
    // new generation current and no replacement counted, in which IsDrawable could answer true at
    // the very start of a replacement.
    s_replacements.fetch_add(1);
    s_generation.fetch_add(1);
}

CDisplayChannel::CReplacement::~CReplacement()
{
    // The generation stays as it is: channels handed over at the current generation inside the
    // scope become drawable when the outermost scope closes. Opening a nested scope raises it
    // again, so a handover made before that one is stale.
    s_replacements.fetch_sub(1);
}

// Leaves s_replacements alone. Zeroed while a scope is open, it would drop to -1 when that scope
// closes, and the next replacement would bring it to 0 and go unnoticed by IsBeingReplaced.
void CDisplayChannel::ResetClassState()
{
    m_num_data_points = 0;
    m_online_num_data_points = 0;
    m_online_display_points = 10;
    m_start_index = 0;
    m_buffer_start_index = 0;
    m_num_sweeps = 1;
    m_current_display_speed = 100.0f;
    m_data_start_time = wxDateTime::UNow();
    m_time_offset_points = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_display_mutex);
        m_block_separator_vector.clear();
    }
    p_mark_vector = nullptr;
    p_display_settings = nullptr;
    p_awin_fn_struct_vector = nullptr;
    m_num_cursors = 2;
    m_cursor1_point_index = 3;
    m_cursor2_point_index = 6;
    m_lock_cursor_separation = false;
    m_value_format_str = wxT("%f ");
    m_value_unit_format_str = wxT("%s%f %s");
    m_audio_out_index = 0;
    m_audio_speed_ratio = 1.0;
    m_audio_current_ratio_cnt = 0.0;
    // Channels handed to windows before are not drawn from any more.
    s_generation.fetch_add(1);
}

// ---- Construction and copying

CDisplayChannel::CDisplayChannel()
{
    // Reset also writes the class-wide counts, so building a channel puts the shared window back
    // to 2 points; build channels before a fill, not during one.
    Reset();
}

CDisplayChannel::CDisplayChannel(int index, int kind, CChannelUnitsSettings* units, CCompChannelSettings* comp)
{
    Reset();
    m_ch_index = index;
    m_ch_kind = kind;
    // Has to come before CHANNEL_START_INDEX is read below, which is indexed by the kind. Index
    // 300 of kind 1, for example, ends as index 0 of kind 0 with both settings pointers null.
    if (index < 0 || index > 255 || kind < 0 || kind > 3) {
        m_ch_index = 0;
        m_ch_kind = 0;
        p_units_settings = nullptr;
        p_comp_settings = nullptr;
    } else {
        p_units_settings = units;
        p_comp_settings = comp;
    }
    if (p_units_settings) {
        m_prefered_ymax = p_units_settings->m_scale_max;
        m_prefered_ymin = p_units_settings->m_scale_min;
        m_units_name = p_units_settings->m_unit_name;
        m_range = m_prefered_ymax - m_prefered_ymin;
    }
    // A computed channel takes its text from its own settings; without them the text set by Reset
    // stays.
    if (m_ch_kind == 3) {
        if (p_comp_settings)
            m_fn_raw_ch_info = p_comp_settings->m_label;
    } else if (p_units_settings) {
        // The selected recording option; -1 is "Off", the first text. A selection the option list
        // does not hold goes back to the first mode.
        CChannelUnitsSettings& u = *p_units_settings;
        const int options = static_cast<int>(u.m_option_names.GetCount());
        // With three texts the valid modes are -1, 0 and 1, giving texts 0, 1 and 2. Mode 2 fails
        // since 2 + 1 >= 3, so it becomes 0 and text 1 is shown. The correction is written into
        // the settings object itself, so whoever else reads that object sees it too.
        if (u.m_mode_index < -1 || u.m_mode_index + 1 >= options)
            u.m_mode_index = 0;
        // The bound is tested again because mode 0 may itself have no text: with an empty list or
        // a single entry, text 1 does not exist and the channel gets an empty string.
        const int text = u.m_mode_index + 1;
        m_fn_raw_ch_info = text < options ? u.m_option_names[static_cast<size_t>(text)] : wxString();
    }
    m_mapped_index = m_ch_index + CHANNEL_START_INDEX[m_ch_kind];
    // Two zeros match the shared count of 2, so reads find a buffer, while the cleared flag keeps
    // an offline AutoScale from fitting the scale to them.
    m_display_data.assign(2, 0.0f);
    m_shows_data = false;
    m_display_summary.Clear();
    m_num_data_points = 2;
    m_online_num_data_points = 0;
    m_online_buffer_size = 0;
}

// The event handler base is built afresh, since wxEvtHandler cannot be copied; handlers bound to
// the other channel do not come along.
CDisplayChannel::CDisplayChannel(const CDisplayChannel& other)
    : wxEvtHandler()
{
    Reset();
    CopyFrom(other);
}

CDisplayChannel& CDisplayChannel::operator=(const CDisplayChannel& other)
{
    // Without this test a self-assignment would run CopyFrom on the channel itself and empty its
    // own buffers.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Settings, ring and block data are borrowed pointers that are not deleted here. Their owners must
// keep them alive for as long as a channel refers to them.
CDisplayChannel::~CDisplayChannel() = default;

void CDisplayChannel::CopyFrom(const CDisplayChannel& o)
{
    p_units_settings = o.p_units_settings;
    p_comp_settings = o.p_comp_settings;
    m_fn_raw_ch_info = o.m_fn_raw_ch_info;
    m_ch_kind = o.m_ch_kind;
    m_mapped_index = o.m_mapped_index;
    m_ch_index = o.m_ch_index;
    m_value_only_string = o.m_value_only_string;
    m_value_units_string = o.m_value_units_string;
    m_units_name = o.m_units_name;
    m_range = o.m_range;
    m_prefered_ymax = o.m_prefered_ymax;
    m_prefered_ymin = o.m_prefered_ymin;

    // The copy reads no ring until SetOnlineData attaches one to it.
    p_online_data = nullptr;
    p_online_block_data = nullptr;
    m_online_buffer_size = 0;

    m_display_data.assign(2, 0.0f);
    m_shows_data = false;
    m_display_summary.Clear();
    // Swapping with an empty temporary hands the memory back at once; clear() may keep some of it.
    std::deque<float>().swap(m_average_data);

    m_start_index = 0;
    m_num_data_points = 2;
    m_online_num_data_points = 0;

    if (m_ch_index < 0 || m_ch_index > 255 || m_ch_kind < 0 || m_ch_kind > 3) {
        p_units_settings = nullptr;
        p_comp_settings = nullptr;
        m_ch_kind = 0;
        m_ch_index = 0;
    }
}

void CDisplayChannel::Reset()
{
    m_prefered_ymax = 5.0;
    m_prefered_ymin = -5.0;
    // Has to equal the distance between the two limits above, because the scaled reads divide by
    // it instead of subtracting the limits each time.
    m_range = 10.0;
    m_units_name = wxT("Volts ");
    m_value_only_string = wxT(" V2-V1 = 1.00000 Volts   ");
    m_value_units_string = m_value_only_string;
    m_fn_raw_ch_info = wxT("Raw (Channel 1)");
    m_ch_kind = 0;
    m_ch_index = 0;
    m_mapped_index = 0;
    p_units_settings = nullptr;
    p_comp_settings = nullptr;
    p_online_data = nullptr;
    p_online_block_data = nullptr;
    m_online_buffer_size = 0;
    m_display_data.assign(10, 0.0f);
    m_shows_data = false;
    m_display_summary.Clear();
    std::deque<float>().swap(m_average_data);
    m_num_data_points = 2;
    m_online_num_data_points = 0;
    m_start_index = 0;
}

// ---- Identity and appearance

bool CDisplayChannel::IsValid() const
{
    // Units settings are required for every kind, computed channels included.
    return m_ch_index >= 0 && m_ch_index <= 255 && m_ch_kind >= 0 && m_ch_kind <= 3 && p_units_settings != nullptr;
}

wxString CDisplayChannel::GetTitle() const
{
    return p_units_settings ? p_units_settings->GetTitle() : wxString();
}

void CDisplayChannel::SetTitle(const wxString& title)
{
    if (p_units_settings)
        p_units_settings->SetTitle(title);
}

wxColour CDisplayChannel::GetLineColor() const
{
    return p_units_settings ? p_units_settings->m_ch_colour : wxColour(0, 0, 255);
}

void CDisplayChannel::SetLineColor(const wxColour& colour)
{
    if (p_units_settings)
        p_units_settings->m_ch_colour = colour;
}

// Inversion has no flag of its own: it is the sign of the calibration slope, which Invert flips.
bool CDisplayChannel::IsInverted() const
{
    return p_units_settings && p_units_settings->m_cal_slope < 0.0;
}

CNormalizationData& CDisplayChannel::GetNormalizationData()
{
    return p_units_settings->GetNormalizationData();
}

void CDisplayChannel::SetNormalizationData(CNormalizationData& data)
{
    p_units_settings->SetNormalizationData(data);
}

void CDisplayChannel::AddNormalizationPoint(float x, float y)
{
    p_units_settings->AddNormalizationPoint(x, y);
}

// ---- Scale

double CDisplayChannel::GetYMax() const
{
    // The limits in force live in the units settings. The member is the fallback without settings,
    // and otherwise the value SetPreferedScale returns to.
    return p_units_settings ? p_units_settings->m_scale_max : m_prefered_ymax;
}

double CDisplayChannel::GetYMin() const
{
    return p_units_settings ? p_units_settings->m_scale_min : m_prefered_ymin;
}

void CDisplayChannel::SetYMax(double v)
{
    if (p_units_settings)
        p_units_settings->m_scale_max = v;
    else
        m_prefered_ymax = v;
}

void CDisplayChannel::SetYMin(double v)
{
    if (p_units_settings)
        p_units_settings->m_scale_min = v;
    else
        m_prefered_ymin = v;
}

void CDisplayChannel::SetScale(double ymax, double ymin)
{
    // Equal limits would make the range 0, and every scaled read would then give 0. Swapped limits
    // are let through: ymax -5 with ymin 5 gives range -10, so sample 5 maps to 0 and sample -5 to
    // 1, which turns the trace upside down.
    if (!p_units_settings || !std::isfinite(ymax) || !std::isfinite(ymin) || ymax == ymin)
        return;
    m_prefered_ymax = ymax;
    m_prefered_ymin = ymin;
    p_units_settings->m_scale_max = ymax;
    p_units_settings->m_scale_min = ymin;
    m_range = ymax - ymin;
    SendDataChangedNotification();
}

// Goes back to the limits last taken by SetScale, the constructor or OnChannelSettingsChanged.
// Zooming, AddOffset and AutoScale leave the preferred limits alone, which is what makes this way
// back possible.
void CDisplayChannel::SetPreferedScale()
{
    if (!p_units_settings)
        return;
    p_units_settings->m_scale_max = m_prefered_ymax;
    p_units_settings->m_scale_min = m_prefered_ymin;
    m_range = m_prefered_ymax - m_prefered_ymin;
    SendDataChangedNotification();
}

// To be called after the units settings were edited from outside: it refreshes the cached range
// and unit name and makes the new limits the preferred ones. Unlike the scale operations around
// it, it posts no event.
void CDisplayChannel::OnChannelSettingsChanged()
{
    if (!p_units_settings)
        return;
    m_prefered_ymax = p_units_settings->m_scale_max;
    m_prefered_ymin = p_units_settings->m_scale_min;
    m_units_name = p_units_settings->m_unit_name;
    m_range = m_prefered_ymax - m_prefered_ymin;
}

void CDisplayChannel::ZoomIn()
{
    if (!p_units_settings)
        return;
    // A quarter off each end halves the span: -5 to 5 has range 10, so d is 2.5 and the result is
    // -2.5 to 2.5.
    const double d = m_range / 4.0;
    p_units_settings->m_scale_min += d;
    p_units_settings->m_scale_max -= d;
    m_range = p_units_settings->m_scale_max - p_units_settings->m_scale_min;
    SendDataChangedNotification();
}

void CDisplayChannel::ZoomOut()
{
    if (!p_units_settings)
        return;
    // Half the range on each end doubles the span, so this undoes one ZoomIn: from -2.5 to 2.5, d
    // is 2.5 and the limits are -5 to 5 again.
    const double d = m_range / 2.0;
    p_units_settings->m_scale_min -= d;
    p_units_settings->m_scale_max += d;
    m_range = p_units_settings->m_scale_max - p_units_settings->m_scale_min;
    SendDataChangedNotification();
}

// Moves the axis, not the samples, so a positive d lowers the trace: with -5 to 5 and d = 1 the
// limits become -4 to 6, and a sample of 0 is drawn at 0.4 instead of 0.5.
void CDisplayChannel::AddOffset(float d)
{
    if (!p_units_settings)
        return;
    p_units_settings->m_scale_min += d;
    p_units_settings->m_scale_max += d;
    m_range = p_units_settings->m_scale_max - p_units_settings->m_scale_min;
    SendDataChangedNotification();
}

void CDisplayChannel::Invert()
{
    if (!p_units_settings)
        return;
    CChannelUnitsSettings& u = *p_units_settings;
    u.m_cal_slope = -u.m_cal_slope;
    u.m_cal_offset = -u.m_cal_offset;
    // Saved because the next line overwrites the upper limit while the lower one still needs it.
    // Limits -2 to 8 become -8 to 2; the distance stays 10, so m_range needs no update. The
    // samples already in the buffer are not changed here.
    const double old_max = u.m_scale_max;
    u.m_scale_max = -u.m_scale_min;
    u.m_scale_min = -old_max;
    SendDataChangedNotification();
}

bool CDisplayChannel::DataInViewRange(bool online, double& minimum, double& maximum) const
{
    bool any = false;
    float max_value = 0.0f;
    float min_value = 0.0f;
    const auto take = [&](float v) {
        // A sample without value (a computed channel divided by zero) has no place in the range.
        if (!std::isfinite(v))
            return;
        // The first usable sample sets both ends, so the starting zeros do not leak into a range
        // such as 3 to 7.
        if (!any || v > max_value)
            max_value = v;
        if (!any || v < min_value)
            min_value = v;
        any = true;
    };
    if (online) {
        // Loaded once into a local, so the null test and the scan work on the same ring even if
        // another is attached meanwhile.
        std::deque<float>* ring = p_online_data.load(std::memory_order_relaxed);
        if (!ring || ring->empty() || m_online_num_data_points <= 0)
            return false;
        const int size = UsableRingSize(ring);
        if (size <= 0)
            return false;
        int start = m_buffer_start_index.load(std::memory_order_relaxed);
        if (start < 0 || start >= size)
            start = 0;
        // The size is at least 1 here, as the clamp needs; a window longer than the ring is cut to
        // one full turn, so no sample is scanned twice.
        const int length = std::clamp(m_online_display_points.load(std::memory_order_relaxed), 1, size);
        auto scan = [&](int from, int to) {
            for (auto it = ring->begin() + from, end = ring->begin() + to; it != end; ++it)
                take(*it);
        };
        // The window may run over the end of the ring: with size 1000, start 900 and length 300,
        // positions 900 to 999 are scanned and then 0 to 199. If it ends exactly at the end, the
        // second scan is empty.
        if (start + length >= size) {
            scan(start, size);
            scan(0, start + length - size);
        } else {
            scan(start, start + length);
        }
    } else {
        const int points = m_num_data_points.load(std::memory_order_relaxed);
        if (m_display_data.empty() || points <= 0)
            return false;
        // The point count is shared by all channels and may exceed what this channel's buffer
        // holds, so the smaller of the two bounds the scan.
        const size_t n = std::min(static_cast<size_t>(points), m_display_data.size());
        for (auto it = m_display_data.begin(), end = m_display_data.begin() + static_cast<long>(n); it != end; ++it)
            take(*it);
    }
    if (!any)
        return false;
    minimum = min_value;
    maximum = max_value;
    return true;
}

void CDisplayChannel::AutoScale(bool online)
{
    if (!online && !m_display_data.empty())
        m_start_index = 0;
    if (!p_units_settings)
        return;
    if (!online && !m_shows_data)
        return;
    double maximum = 0.0;
    double minimum = 0.0;
    if (!DataInViewRange(online, minimum, maximum))
        return;

    // A tenth of the span is left free at each end: data from 0 to 10 give limits -1 to 11. A
    // nearly flat trace is widened first so that the range cannot become 0: a constant 2.0 counts
    // as 1.999 to 2.001 and gives limits 1.9988 to 2.0012.
    double r = maximum - minimum;
    if (std::fabs(r) < 0.002) {
        maximum += 0.001;
        minimum -= 0.001;
        r = 0.002;
    }
    // Samples are floats: an axis past what a float holds would read as infinite.
    constexpr double most = std::numeric_limits<float>::max();
    p_units_settings->m_scale_min = std::max(minimum - 0.1 * r, -most);
    p_units_settings->m_scale_max = std::min(maximum + 0.1 * r, most);
    m_range = p_units_settings->m_scale_max - p_units_settings->m_scale_min;
    SendDataChangedNotification();
}

void CDisplayChannel::SendDataChangedNotification()
{
    PostTvxCommandEvent(this, wxEVT_TVX_ON_DATA_CHANGED, -1);
}

// ---- Display fill

void CDisplayChannel::ReserveDataSize(int points, int sweeps)
{
    // Starts a new fill. No memory is set aside: the buffers are emptied and the expected point
    // and sweep counts stored for all channels.
    m_display_data.clear();
    m_shows_data = false;
    m_display_summary.Clear();
    m_num_data_points = points;
    m_start_index = 0;
    m_num_sweeps = sweeps;
    std::deque<float>().swap(m_average_data);
}

void CDisplayChannel::AddData(float v, int n)
{
    if (n <= 0)
        return;
    m_display_data.insert(m_display_data.end(), static_cast<size_t>(n), v);
    m_shows_data = true;
    // Each append feeds buffer and summary alike. If one of them were skipped, the counts would
    // part and GetDisplaySummary would have to rebuild the whole summary.
    if (m_build_display_summary)
        m_display_summary.Add(v, n);
}

// Leaves m_shows_data as it is, which sets this apart from adding zeros through AddData.
void CDisplayChannel::AddBlank(int n)
{
    if (n <= 0)
        return;
    m_display_data.insert(m_display_data.end(), static_cast<size_t>(n), 0.0f);
    if (m_build_display_summary)
        m_display_summary.Add(0.0f, n);
}

// Appends exactly count samples wherever the span lies. For a series of 100 with begin -10 and
// count 130, end is 120: 10 blanks, samples 0 to 99, then 20 blanks.
void CDisplayChannel::AddData(const std::deque<float>& series, long begin, long count)
{
    if (count <= 0)
        return;
    const long size = static_cast<long>(series.size());
    const long end = begin + count;
    const long from = std::clamp(begin, 0L, size);
    const long to = std::clamp(end, from, size);
    // The minimum with end matters for a span wholly before the series: begin -30 and count 10
    // give end -20, so 10 blanks go in here and not 30. For a span wholly behind the series the
    // result is negative, AddBlank ignores it, and the last call adds all the blanks.
    AddBlank(static_cast<int>(std::min(from, end) - begin));
    if (from < to)
        m_shows_data = true;
    // In chunks that stay in the cache between the copy and the summary's pass over them.
    dequechunks::ForEachChunk<CMinMaxPyramid::kLevel2>(series.begin() + from, series.begin() + to,
                                                       [this](const float* p, long n) {
                                                           m_display_data.insert(m_display_data.end(), p, p + n);
                                                           if (m_build_display_summary)
                                                               m_display_summary.Add(p, n);
                                                       });
    AddBlank(static_cast<int>(end - std::max(to, begin)));
}

const CMinMaxPyramid& CDisplayChannel::GetDisplaySummary()
{
    // The fill keeps the two in step; a buffer filled (partly) without it is summarised anew,
    // since appends made while the summary lagged do not line up with the buffer.
    if (m_display_summary.GetCount() != static_cast<long>(m_display_data.size()))
        m_display_summary.Rebuild(m_display_data);
    return m_display_summary;
}

void CDisplayChannel::OnDoneAddingData(long count, float speed)
{
    // The count can go down here but not up: 1000 expected and 800 delivered gives 800. As it is
    // shared, the shortest channel closed this way decides.
    if (count < m_num_data_points.load(std::memory_order_relaxed))
        m_num_data_points = static_cast<int>(count);
    m_current_display_speed = speed;
    std::lock_guard<std::mutex> lock(m_display_mutex);
    // Every call drops the last separator, so a second call for the same fill drops another one.
    if (!m_block_separator_vector.empty())
        m_block_separator_vector.pop_back();
}

void CDisplayChannel::PadDataIfNecessary(long points)
{
    m_num_data_points = static_cast<int>(points);
    if (points <= 0 || m_display_data.size() >= static_cast<size_t>(points))
        return;
    // The last value is repeated so that the trace runs on level instead of jumping to zero: 98
    // samples padded to 100 get the last one twice more. With fewer than two samples zeros are
    // used. Padding does not count as shown data.
    const float pad = m_display_data.size() >= 2 ? m_display_data.back() : 0.0f;
    const size_t missing = static_cast<size_t>(points) - m_display_data.size();
    m_display_data.insert(m_display_data.end(), missing, pad);
    if (m_build_display_summary)
        m_display_summary.Add(pad, static_cast<long>(missing));
}

void CDisplayChannel::ShiftSeparatorsAndMarks(long d)
{
    std::lock_guard<std::mutex> lock(m_display_mutex);
    std::vector<int> kept;
    kept.reserve(m_block_separator_vector.size());
    for (int s : m_block_separator_vector) {
        // With d = 100 the separators 50, 100 and 250 leave just 150, the others having moved out
        // at the left. A negative d raises them, and the upper bound then keeps the conversion
        // back to int in range.
        const long lowered = static_cast<long>(s) - d;
        if (lowered > 0 && lowered <= std::numeric_limits<int>::max())
            kept.push_back(static_cast<int>(lowered));
    }
    m_block_separator_vector.swap(kept);
    if (p_mark_vector)
        for (CMark& mark : *p_mark_vector)
            mark.MoveDisplayIndex(d);
}

void CDisplayChannel::SetNumPoints(int n)
{
    // Taken before the count is overwritten. The window keeps its right end: going from 1000 to
    // 800 points gives d = 200 and moves separators and marks 200 to the left, while growing back
    // moves the remaining ones to the right.
    const long d = static_cast<long>(m_num_data_points.load(std::memory_order_relaxed)) - n;
    if (d == 0)
        return;
    ShiftSeparatorsAndMarks(d);
    m_online_display_points = n;
    m_num_data_points = n;
}

void CDisplayChannel::SetStartIndex(int start, int online_points, bool online)
{
    // Zero or less keeps the present window length, which StopPausedData relies on.
    if (online_points > 0)
        m_online_display_points = online_points;
    if (!online) {
        m_start_index = 0;
        return;
    }
    // Measured from the previous start, so it must precede the store below. Separators and marks
    // follow a window that moves forward; a move back leaves them where they are.
    const long d = static_cast<long>(start) - m_start_index.load(std::memory_order_relaxed);
    if (d >= 1)
        ShiftSeparatorsAndMarks(d);
    m_start_index = start;
    // The window start wrapped into the ring, stored once so a reader never sees it unwrapped.
    // The arithmetic wrap always lands inside the ring.
    long wrapped = start;
    const int size = m_online_buffer_size.load(std::memory_order_relaxed);
    // The second modulo handles negative starts: with size 1000, a start of 2500 gives 500, and -1
    // gives -1 + 1000 = 999. Without a ring the start is stored unwrapped.
    if (size >= 1)
        wrapped = ((wrapped % size) + size) % size;
    m_buffer_start_index = static_cast<int>(wrapped);
}

void CDisplayChannel::AverageSweeps(bool replace)
{
    std::deque<float>().swap(m_average_data);
    if (m_num_sweeps <= 1)
        return;
    const int points = std::max(0, m_num_data_points.load(std::memory_order_relaxed));
    // A copy, so the display lock is not held during the averaging; SetBlockSeparators below takes
    // that lock, and std::mutex cannot be locked twice by one thread.
    const std::vector<int> separators = GetBlockSeparators();
    m_average_data.assign(static_cast<size_t>(points), 0.0f);
    // Bounded by both counts, so separators[j] in the loop below exists for each j.
    const long k = std::min(static_cast<long>(separators.size()), static_cast<long>(m_num_sweeps));
    const long size = static_cast<long>(m_display_data.size());
    const long first_end = std::min<long>(separators.empty() ? size : separators[0], size);
    for (long i = 0; i < points; ++i) {
        float sum = 0.0f;
        int count = 0;
        if (i < first_end) {
            sum += m_display_data[static_cast<size_t>(i)];
            ++count;
        }
        for (long j = 1; j < k; ++j) {
            // Sweep j begins where the one before ends. With separators 100 and 180, point 5
            // averages samples 5 and 105; point 90 would need sample 190, past the end at 180, so
            // it is taken from the first sweep alone.
            const long at = static_cast<long>(separators[static_cast<size_t>(j - 1)]) + i;
            if (at >= 0 && at < separators[static_cast<size_t>(j)] && at < size) {
                sum += m_display_data[static_cast<size_t>(at)];
                ++count;
            }
        }
        // Divides by the sweeps that reach this point, not by the number of sweeps, so shorter
        // ones do not pull the mean towards zero. A point no sweep reaches stays 0.
        if (count > 0)
            m_average_data[static_cast<size_t>(i)] = sum / static_cast<float>(count);
    }
    if (replace) {
        m_display_data.swap(m_average_data);
        // Necessary even if the length is unchanged: GetDisplaySummary compares counts alone and
        // would go on serving the summary of the samples before averaging.
        m_display_summary.Clear();
        std::deque<float>().swap(m_average_data);
        m_num_sweeps = 1;
        SetBlockSeparators({points});
    }
}

void CDisplayChannel::AddTimeOffsetPoints(double points)
{
    m_time_offset_points += points;
    SendDataChangedNotification();
}

// Reading takes the offset away: a second call gives 0 until AddTimeOffsetPoints adds again, so
// the caller has to keep the result.
double CDisplayChannel::GetTimeOffsetPoints()
{
    const double points = m_time_offset_points;
    m_time_offset_points = 0.0;
    return points;
}

void CDisplayChannel::SetDisplayAndAwinSettings(CDisplaySettings* settings, std::vector<FN_STRUCT>* functions)
{
    p_display_settings = settings;
    p_awin_fn_struct_vector = functions;
    // The precision is read at this moment and fixed into the two formats; after it changes in the
    // settings, this has to be called again. A null pointer or a value out of range gives 3
    // decimals.
    int precision = settings ? settings->m_data_precision : 3;
    if (precision < 0 || precision > CDisplaySettings::MAX_DATA_PRECISION)
        precision = 3;
    // The doubled percent sign yields a literal one: precision 3 gives "%.3f".
    m_value_format_str = wxString::Format(wxT("%%.%df"), precision);
    // The format is put together from pieces so that its own placeholders survive: "%s%", 3 and
    // "%s" give "%s%.3f %s", for a text, the number and the unit.
    m_value_unit_format_str = wxString::Format(wxT("%s.%df %s"), wxT("%s%"), precision, wxT("%s"));
}

std::vector<int> CDisplayChannel::GetBlockSeparators()
{
    std::lock_guard<std::mutex> lock(m_display_mutex);
    return m_block_separator_vector;
}

void CDisplayChannel::SetBlockSeparators(const std::vector<int>& separators)
{
    std::lock_guard<std::mutex> lock(m_display_mutex);
    m_block_separator_vector = separators;
}

void CDisplayChannel::ClearBlockSeparators()
{
    std::lock_guard<std::mutex> lock(m_display_mutex);
    m_block_separator_vector.clear();
}

void CDisplayChannel::AddBlockSeparator(int end_index)
{
    std::lock_guard<std::mutex> lock(m_display_mutex);
    m_block_separator_vector.push_back(end_index);
}

// ---- Online window

void CDisplayChannel::SetOnlineData(std::deque<float>* ring, int online_points, int ring_size,
                                    std::deque<float>* block_data)
{
    p_online_data = ring;
    p_online_block_data = block_data;
    // A negative size becomes 0, with which UsableRingSize lets no ring position be read.
    m_online_buffer_size = std::max(0, ring_size);
    m_online_num_data_points = online_points;
    // From here the next online SetStartIndex measures its shift from 0, so it moves separators
    // and marks by its whole start value.
    m_start_index = 0;
}

int CDisplayChannel::GetOnlineBufferSize(int& start) const
{
    start = m_buffer_start_index.load(std::memory_order_relaxed);
    return m_online_buffer_size.load(std::memory_order_relaxed);
}

void CDisplayChannel::StopPausedData()
{
    m_display_data.clear();
    m_shows_data = false;
    m_display_summary.Clear();
    const int start = m_buffer_start_index.load(std::memory_order_relaxed);
    // Set first so that SetStartIndex finds no difference and leaves separators and marks in
    // place.
    m_start_index = start;
    SetStartIndex(start, -1, true);
}

// The ring may hold less than its attached size: 1000 attached and 400 present give 400, so
// positions below the result exist in the deque.
int CDisplayChannel::UsableRingSize(const std::deque<float>* ring) const
{
    const long attached = m_online_buffer_size.load(std::memory_order_relaxed);
    return static_cast<int>(std::min<long>(attached, static_cast<long>(ring->size())));
}

// ---- Reads

float CDisplayChannel::GetOnlineScaledDataForGraph(int i) const
{
    const std::deque<float>* ring = p_online_data.load(std::memory_order_relaxed);
    const double range = ReadRange();
    // Here i is a position in the ring, not in the window. ReadRange gives 0 without units
    // settings, so the range test also covers the settings pointer used below. With limits -5 to
    // 5, a sample of 2.5 gives 0.75.
    if (!ring || range == 0.0 || i < 0 || i >= UsableRingSize(ring))
        return 0.0f;
    return static_cast<float>((static_cast<double>((*ring)[static_cast<size_t>(i)]) - p_units_settings->m_scale_min) / range);
}

double CDisplayChannel::GetOfflineValueAtCursor(long i) const
{
    // Both bounds are needed: the shared count may be larger or smaller than this channel's own
    // buffer.
    if (m_display_data.empty() || i < 0 || i >= m_num_data_points.load(std::memory_order_relaxed) ||
        static_cast<size_t>(i) >= m_display_data.size())
        return 0.0;
    return m_display_data[static_cast<size_t>(i)];
}

double CDisplayChannel::GetOnlineValueAtCursor(long i) const
{
    const std::deque<float>* ring = p_online_data.load(std::memory_order_relaxed);
    // A result of 0 can mean a sample of 0 or no sample at this position; callers cannot tell the
    // two apart.
    if (!ring || i < 0 || i >= m_online_num_data_points.load(std::memory_order_relaxed))
        return 0.0;
    const long at = i + m_start_index.load(std::memory_order_relaxed);
    if (at < 0 || at >= UsableRingSize(ring))
        return 0.0;
    return (*ring)[static_cast<size_t>(at)];
}

// The end is exclusive: 10 to 20 averages samples 10 to 19. An empty or reversed span gives 0, as
// does one whose end is not below the point count.
double CDisplayChannel::GetMeanValue(long first, long end) const
{
    // Display indexes, as the cursor read-out takes them: the start index is the live window's
    // place in the ring and has no meaning for the display buffer.
    const long points = m_num_data_points.load(std::memory_order_relaxed);
    if (m_display_data.empty() || first < 0 || first >= end || end >= points ||
        end > static_cast<long>(m_display_data.size()))
        return 0.0;
    // The mean of the numbers: a sample that is none (a gap of a computed channel) is passed over.
    double sum = 0.0;
    long count = 0;
    for (long i = first; i < end; ++i) {
        const float v = m_display_data[static_cast<size_t>(i)];
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// ---- Audio

void CDisplayChannel::SetAudioStartIndex(long start, float audio_rate)
{
    m_audio_out_index = static_cast<int>(start);
    // Output frames per sample: an audio rate of 44100 over a display speed of 1000 gives 44.1. A
    // display speed of 0 makes this infinite or not a number, which GetAudioData answers with
    // silence.
    m_audio_speed_ratio = static_cast<double>(audio_rate) / m_current_display_speed;
    m_audio_current_ratio_cnt = m_audio_speed_ratio;
}

void CDisplayChannel::GetAudioData(float* out, unsigned long frames)
{
    if (!out)
        return;
    unsigned long f = 0;
    // A ratio that is not a positive number would never reach the next frame.
    if (std::isfinite(m_audio_speed_ratio) && m_audio_speed_ratio > 0.0 && std::isfinite(m_audio_current_ratio_cnt)) {
        while (f < frames && m_audio_out_index >= 0 &&
               static_cast<size_t>(m_audio_out_index) < m_display_data.size()) {
            // The scaled value is played, so loudness and level follow the channel's vertical
            // scale.
            const float v = GetScaledDataForGraph(m_audio_out_index);
            while (m_audio_current_ratio_cnt >= 1.0 && f < frames) {
                out[2 * f] = v;
                out[2 * f + 1] = v;
                ++f;
                m_audio_current_ratio_cnt -= 1.0;
            }
            // The output is full while this sample still has frames owed. Leaving before the index
            // advances lets the next call go on with the same sample, so no frames are lost
            // between buffers.
            if (f >= frames && m_audio_current_ratio_cnt >= 1.0)
                break;
            m_audio_current_ratio_cnt += m_audio_speed_ratio;
            ++m_audio_out_index;
        }
    }
    // Past the end of the shown data the sound is silence.
    for (; f < frames; ++f) {
        out[2 * f] = 0.0f;
        out[2 * f + 1] = 0.0f;
    }
}
