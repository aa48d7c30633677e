#include "model/CMinMaxPyramid.h"

#include <algorithm>

void CMinMaxPyramid::Clear()
{
    m_lo_1.clear();
    m_hi_1.clear();
    m_lo_2.clear();
    m_hi_2.clear();
    m_lo1 = m_lo2 = kNoLo;
    m_hi1 = m_hi2 = kNoHi;
    m_fill1 = 0;
}

void CMinMaxPyramid::CloseBucket()
{
    m_lo_1.push_back(m_lo1);
    m_hi_1.push_back(m_hi1);
    if (m_lo1 < m_lo2)
        m_lo2 = m_lo1;
    if (m_hi1 > m_hi2)
        m_hi2 = m_hi1;
    m_lo1 = kNoLo;
    m_hi1 = kNoHi;
    m_fill1 = 0;
    if (m_lo_1.size() % static_cast<size_t>(kLevel2 / kLevel1) == 0) {
        m_lo_2.push_back(m_lo2);
        m_hi_2.push_back(m_hi2);
        m_lo2 = kNoLo;
        m_hi2 = kNoHi;
    }
}

void CMinMaxPyramid::Add(float v, long n)
{
    while (n > 0) {
        const long take = std::min(n, kLevel1 - m_fill1);
        if (v < m_lo1)
            m_lo1 = v;
        if (v > m_hi1)
            m_hi1 = v;
        m_fill1 += take;
        n -= take;
        if (m_fill1 == kLevel1)
            CloseBucket();
    }
}

void CMinMaxPyramid::Rebuild(const std::deque<float>& samples)
{
    Clear();
    for (float v : samples)
        Add(v);
}

bool CMinMaxPyramid::MinMax(const std::deque<float>& samples, long begin, long end, float& lo, float& hi) const
{
    lo = kNoLo;
    hi = kNoHi;
    end = std::min({end, GetCount(), static_cast<long>(samples.size())});
    if (begin < 0)
        begin = 0;
    const long full1 = static_cast<long>(m_lo_1.size());
    const long full2 = static_cast<long>(m_lo_2.size());
    long i = begin;
    while (i < end) {
        if (i % kLevel2 == 0 && i + kLevel2 <= end && i / kLevel2 < full2) {
            const size_t b = static_cast<size_t>(i / kLevel2);
            lo = std::min(lo, m_lo_2[b]);
            hi = std::max(hi, m_hi_2[b]);
            i += kLevel2;
        } else if (i % kLevel1 == 0 && i + kLevel1 <= end && i / kLevel1 < full1) {
            const size_t b = static_cast<size_t>(i / kLevel1);
            lo = std::min(lo, m_lo_1[b]);
            hi = std::max(hi, m_hi_1[b]);
            i += kLevel1;
        } else {
            // Raw samples up to the next bucket edge (or the range's end).
            const long stop = std::min(end, (i / kLevel1 + 1) * kLevel1);
            for (auto it = samples.begin() + i, last = samples.begin() + stop; it != last; ++it) {
                const float v = *it;
                if (v < lo)
                    lo = v;
                if (v > hi)
                    hi = v;
            }
            i = stop;
        }
    }
    return lo <= hi;
}

void CMinMaxPyramid::ColumnMinMax(const std::deque<float>& samples, long first, long count, int columns,
                                  std::vector<float>& lo, std::vector<float>& hi) const
{
    if (columns <= 0)
        return;
    lo.assign(static_cast<size_t>(columns), kNoLo);
    hi.assign(static_cast<size_t>(columns), kNoHi);
    if (count <= 0)
        return;
    const long long c_count = count;
    const long long c_columns = columns;
    long begin = first;
    for (int c = 0; c < columns; ++c) {
        const long end = first + static_cast<long>(((c + 1) * c_count + c_columns - 1) / c_columns);
        MinMax(samples, begin, end, lo[static_cast<size_t>(c)], hi[static_cast<size_t>(c)]);
        begin = end;
    }
}
