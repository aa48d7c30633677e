/*
 * Keeps minima and maxima per column over a sliding ring window. Update compares the ring's new
 * end with the last folded position, folds only the samples between and drops columns that have
 * left. Changed geometry or a large jump goes through Rebuild, which refolds the whole window.
 */
#include "model/CLiveColumnSummary.h"

#include <algorithm>

void CLiveColumnSummary::Reset()
{
    m_columns.clear();
    m_started = false;
    m_per_column = 0;
    m_ring_size = 0;
    m_n = 0;
    m_ring_end = 0;
    m_abs_end = 0;
}

void CLiveColumnSummary::Fold(const std::deque<float>& ring, int ring_size, int from, long count)
{
    long abs = m_abs_end;
    int pos = from;
    for (long k = 0; k < count; ++k) {
        // Rounds down to the column boundary: sample 10 with 4 per column belongs to the column
        // starting at 8.
        const long column_first = abs - abs % m_per_column;
        if (m_columns.empty() || m_columns.back().first != column_first) {
            Column c;
            c.first = column_first;
            m_columns.push_back(c);
        }
        Column& c = m_columns.back();
        const float v = ring[static_cast<size_t>(pos)];
        // A NaN fails both comparisons and leaves the extremes as they were.
        if (v < c.lo)
            c.lo = v;
        if (v > c.hi)
            c.hi = v;
        ++abs;
        if (++pos >= ring_size)
            pos = 0;
    }
    m_abs_end = abs;
    m_ring_end = pos;
}

void CLiveColumnSummary::DropBefore(long absolute)
{
    // A column straddling the window start stays whole, so its extremes may include samples
    // already outside the window.
    while (!m_columns.empty() && m_columns.front().first + m_per_column <= absolute)
        m_columns.pop_front();
}

long CLiveColumnSummary::Rebuild(const std::deque<float>& ring, int ring_size, int start, int n, long per_column,
                                 long absolute_start)
{
    // Clearing first means rejected arguments leave the summary empty and not started.
    Reset();
    ring_size = std::min(ring_size, static_cast<int>(std::min<size_t>(ring.size(), 0x7fffffff)));
    if (ring_size <= 0 || n <= 0 || n > ring_size || per_column <= 0 || start < 0 || start >= ring_size)
        return 0;
    m_started = true;
    m_per_column = per_column;
    m_ring_size = ring_size;
    m_n = n;
    m_abs_end = absolute_start;
    Fold(ring, ring_size, start, n);
    return n;
}

long CLiveColumnSummary::Update(const std::deque<float>& ring, int ring_size, int start, int n, long per_column)
{
    // Clamped as in Rebuild, so it compares equal to the stored size.
    ring_size = std::min(ring_size, static_cast<int>(std::min<size_t>(ring.size(), 0x7fffffff)));
    if (!m_started || ring_size != m_ring_size || n != m_n || per_column != m_per_column || start < 0 ||
        start >= ring_size)
        return Rebuild(ring, ring_size, start, n, per_column, m_started ? m_abs_end - m_n : 0);
    const int new_end = static_cast<int>((static_cast<long>(start) + n) % ring_size);
    // Distance modulo the ring: from 8 to 1 in a ring of 10, -7 becomes 3.
    const long fresh = ((static_cast<long>(new_end) - m_ring_end) % ring_size + ring_size) % ring_size;
    if (fresh == 0)
        return 0;
    if (fresh > ring_size - n) {
        // The ring may have been overwritten past what was folded: start again.
        return Rebuild(ring, ring_size, start, n, per_column, m_abs_end + fresh - n);
    }
    Fold(ring, ring_size, m_ring_end, fresh);
    DropBefore(m_abs_end - n);
    return fresh;
}
