// The shared cursors of the display channels and the texts read from a channel: cursor
// read-outs, the time at a display point and the scale labels.
#include "model/CDisplayChannel.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

namespace {

// The point count the cursors move within.
long CursorRange(bool online)
{
    return online ? CDisplayChannel::m_online_num_data_points.load(std::memory_order_relaxed)
                  : CDisplayChannel::m_num_data_points.load(std::memory_order_relaxed);
}

// Clamps rather than casts: a long can be wider than the int the cursors are stored in, and a
// plain cast could turn a huge index into an unrelated one.
int ToCursor(long i)
{
    return static_cast<int>(std::clamp<long>(i, INT32_MIN, INT32_MAX));
}

// The decimals of the value format ("%.<n>f"; six for "%f"); `after` is where the text behind
// the conversion starts.
int ValueDecimals(size_t& after)
{
    const wxString& format = CDisplayChannel::m_value_format_str;
    int decimals = 6;
    // For "%.3f V" this steps over "%", "." and "3", sets decimals to 3, skips the "f" and leaves
    // after at 4, so the suffix is " V".
    size_t i = format.StartsWith(wxT("%")) ? 1 : 0;
    if (i < format.length() && format[i] == wxT('.')) {
        decimals = 0;
        // Stopping once decimals reaches 100 keeps it at 999 or less, so a long run of digits
        // cannot overflow the int. A "." without digits means 0 decimals, as in printf.
        for (++i; i < format.length() && wxIsdigit(format[i]) && decimals < 100; ++i)
            decimals = decimals * 10 + static_cast<int>(format[i].GetValue() - wxT('0'));
    }
    if (i < format.length() && format[i] == wxT('f'))
        ++i;
    after = i;
    return decimals;
}

wxString NumberText(double value, int decimals)
{
    return std::isfinite(value) ? wxString::FromUTF8(numtext::FormatFixed(value, decimals)) : wxString(wxT("-"));
}

} // namespace

wxString CDisplayChannel::FormatValue(double value)
{
    // The suffix is appended even to a value that is not finite: with "%.2f V", 1.5 gives "1.50 V"
    // and NaN gives "- V".
    size_t after = 0;
    const int decimals = ValueDecimals(after);
    return NumberText(value, decimals) + m_value_format_str.Mid(after);
}

// Stores the positions without checking range or order; CheckandGetAwindowCursorPositions and
// SwapIfCursor1AfterCursor2 put those right later.
void CDisplayChannel::SetCursorPositions(long c1, long c2)
{
    m_cursor1_point_index = ToCursor(c1);
    m_cursor2_point_index = ToCursor(c2);
}

// Returns -1 for a cursor that is not in use. With two cursors a <= b holds, while the stored
// cursors keep their own order.
void CDisplayChannel::GetCursorPosition(long& a, long& b)
{
    a = -1;
    b = -1;
    if (m_num_cursors == 1) {
        a = m_cursor1_point_index;
    } else if (m_num_cursors == 2) {
        a = std::min(m_cursor1_point_index, m_cursor2_point_index);
        b = std::max(m_cursor1_point_index, m_cursor2_point_index);
    }
}

// Replaces a cursor outside the data for good, not just in the result: with 900 points the
// defaults are 300 and 600. With no points both become 0, so the caller must still check that
// there is data.
void CDisplayChannel::CheckandGetAwindowCursorPositions(long& a, long& b)
{
    const int n = m_num_data_points.load(std::memory_order_relaxed);
    if (m_cursor1_point_index < 0 || m_cursor1_point_index > n - 1)
        m_cursor1_point_index = n / 3;
    if (m_cursor2_point_index < 0 || m_cursor2_point_index > n - 1)
        m_cursor2_point_index = 2 * n / 3;
    a = std::min(m_cursor1_point_index, m_cursor2_point_index);
    b = std::max(m_cursor1_point_index, m_cursor2_point_index);
}

bool CDisplayChannel::SwapIfCursor1AfterCursor2()
{
    if (m_num_cursors == 2 && m_cursor2_point_index < m_cursor1_point_index) {
        std::swap(m_cursor1_point_index, m_cursor2_point_index);
        return true;
    }
    return false;
}

// Returns the number of the cursor that holds the moved position afterwards. With cursor 2 at 200
// and no lock, moving cursor 1 to 250 swaps them and returns 2, so a drag can go on with the right
// cursor.
int CDisplayChannel::SetCursor1PointIndex(long i, bool online)
{
    const long n = CursorRange(online);
    // The separation must be taken from the old positions, before either cursor is overwritten.
    const long separation = static_cast<long>(m_cursor2_point_index) - m_cursor1_point_index;
    long c1 = std::min(i, n - 1);
    long c2 = m_cursor2_point_index;
    if (m_num_cursors == 2 && m_lock_cursor_separation) {
        c2 = c1 + separation;
        // At the right end the pair stops as a whole: with 1000 points and cursors at 100 and 300,
        // moving cursor 1 to 900 would put cursor 2 at 1100, so they end at 799 and 999.
        if (c2 >= n) {
            c2 = n - 1;
            c1 = n - 1 - separation;
        }
    }
    m_cursor1_point_index = ToCursor(c1);
    m_cursor2_point_index = ToCursor(c2);
    return SwapIfCursor1AfterCursor2() ? 2 : 1;
}

// Mirrors SetCursor1PointIndex: cursor 2 leads, a locked cursor 1 follows, and a swap makes the
// result 1.
int CDisplayChannel::SetCursor2PointIndex(long i, bool online)
{
    const long n = CursorRange(online);
    const long separation = static_cast<long>(m_cursor2_point_index) - m_cursor1_point_index;
    long c2 = std::min(i, n - 1);
    long c1 = m_cursor1_point_index;
    if (m_num_cursors == 2 && m_lock_cursor_separation) {
        c1 = c2 - separation;
        // Here the left end stops the pair: with a separation of 200, moving cursor 2 to 150 would
        // put cursor 1 at -50, so they end at 0 and 200.
        if (c1 < 0) {
            c1 = 0;
            c2 = separation;
        }
    }
    m_cursor1_point_index = ToCursor(c1);
    m_cursor2_point_index = ToCursor(c2);
    return SwapIfCursor1AfterCursor2() ? 1 : 2;
}

void CDisplayChannel::SetBothCursorsPointIndex(long c1, long c2, bool online)
{
    const long n = CursorRange(online);
    const long separation = static_cast<long>(m_cursor2_point_index) - m_cursor1_point_index;
    long first = std::min(c1, n - 1);
    long second = std::min(c2, n - 1);
    // Under the lock the c2 argument has no effect; the second position follows from the first and
    // the old separation.
    if (m_num_cursors == 2 && m_lock_cursor_separation) {
        second = first + separation;
        if (second >= n) {
            second = n - 1;
            first = n - 1 - separation;
        }
    }
    m_cursor1_point_index = ToCursor(first);
    m_cursor2_point_index = ToCursor(second);
    SwapIfCursor1AfterCursor2();
}

wxString CDisplayChannel::GetValueUnitsString(bool online)
{
    float v = 0.0f;
    wxString label;
    bool have_label = false;
    if (online) {
        const std::deque<float>* ring = p_online_data.load(std::memory_order_relaxed);
        const long size = m_online_buffer_size.load(std::memory_order_relaxed);
        // Index of the newest displayed sample in the ring, wrapped once: size 1000, start 900 and
        // 200 displayed points give 1099, which becomes 99.
        long i = static_cast<long>(m_buffer_start_index.load(std::memory_order_relaxed)) +
                 m_online_display_points.load(std::memory_order_relaxed) - 1;
        if (i >= size)
            i -= size;
        if (ring && i >= 0 && i < UsableRingSize(ring))
            v = (*ring)[static_cast<size_t>(i)];
        label = _("Value = ");
        have_label = true;
    } else {
        const long n = m_num_data_points.load(std::memory_order_relaxed);
        // The max keeps a negative count from turning into a huge size_t. If the buffer holds
        // fewer samples than the count, no label is set and m_value_units_string keeps its
        // previous text.
        if (!m_display_data.empty() && m_display_data.size() >= static_cast<size_t>(std::max(0L, n))) {
            const long c1 = m_cursor1_point_index;
            const long c2 = m_cursor2_point_index;
            switch (m_num_cursors) {
            case 0:
                v = m_display_data.back();
                label = _("Value = ");
                have_label = true;
                break;
            case 1:
                if (c1 >= 0 && c1 < n)
                    v = m_display_data[static_cast<size_t>(c1)];
                label = _("Value = ");
                have_label = true;
                break;
            case 2:
                // The difference is signed, cursor 2 minus cursor 1; if either lies outside the
                // data, the value stays 0.
                if (c1 >= 0 && c1 < n && c2 >= 0 && c2 < n)
                    v = m_display_data[static_cast<size_t>(c2)] - m_display_data[static_cast<size_t>(c1)];
                label = _("V2-V1 = ");
                have_label = true;
                break;
            default: break;
            }
        }
    }
    if (have_label) {
        size_t after = 0;
        m_value_units_string = label + NumberText(v, ValueDecimals(after)) + wxT(" ") + m_units_name;
    }
    m_value_only_string = FormatValue(v);
    return m_value_units_string;
}

wxString CDisplayChannel::GetTimeAtCursor(long i)
{
    const float speed = m_current_display_speed;
    wxDateTime at = m_data_start_time;
    // Without a usable speed the index cannot be turned into seconds, and the start time itself is
    // shown.
    if (std::isfinite(speed) && speed > 0.0f) {
        const double t = static_cast<float>(static_cast<float>(i) / speed);
        // A time beyond any recording (about 30 000 years) is not shown as an offset.
        if (std::isfinite(t) && std::fabs(t) < 1e12) {
            const long long s = static_cast<long long>(t);
            // Milliseconds left over from the whole seconds: point 2500 at speed 1000 is 2.5 s,
            // split into 2 s and 500 ms. Both casts truncate towards zero, so a negative offset
            // splits correctly too.
            const long long ms = static_cast<long long>(t * 1000.0 - static_cast<double>(s) * 1000.0);
            at = at + wxTimeSpan(0, 0, wxLongLong(s), wxLongLong(ms));
        }
    }
    return at.Format(wxT("%H:%M:%S.%l"));
}

// Label 0 is the top of the scale, 1 the middle and 2 the bottom; another number gives the label
// of 0.
wxString CDisplayChannel::GetScaleLabel(int which) const
{
    float v = 0.0f;
    if (which == 0)
        v = static_cast<float>(GetYMax());
    else if (which == 1)
        v = static_cast<float>((GetYMax() + GetYMin()) / 2.0);
    else if (which == 2)
        v = static_cast<float>(GetYMin());
    const double a = std::fabs(static_cast<double>(v));
    if (a > 1000000.0)
        return wxString::Format(wxT("%.3fM"), v / 1000000.0);
    if (a > 1000.0)
        return wxString::Format(wxT("%.3fK"), v / 1000.0);
    // This test must come before the one for "m", which would also catch these values. 0.0000005
    // reads "0.500u", 0.00005 reads "0.050m", and zero reads "0.000u".
    if (a < 0.000001)
        return wxString::Format(wxT("%.3fu"), v * 1000000.0);
    if (a < 0.001)
        return wxString::Format(wxT("%.3fm"), v * 1000.0);
    return wxString::Format(wxT("%.3f"), static_cast<double>(v));
}
