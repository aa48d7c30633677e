#include "model/CMinMaxPyramid.h"

#include <algorithm>
#include <atomic>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr long kPerLevel2 = CMinMaxPyramid::kLevel2 / CMinMaxPyramid::kLevel1;

// Folds `count` floats into lo and hi. A NaN never replaces an accumulated value: both the vector
// and the scalar form compute "v < lo ? v : lo", which is false for NaN.
void Fold(const float* p, long count, float& lo, float& hi)
{
    long i = 0;
#if defined(__SSE__)
    const long whole = count - count % 8;
    if (whole > 0) {
        __m128 lo0 = _mm_set1_ps(lo), lo1 = lo0;
        __m128 hi0 = _mm_set1_ps(hi), hi1 = hi0;
        for (; i < whole; i += 8) {
            const __m128 a = _mm_loadu_ps(p + i);
            const __m128 b = _mm_loadu_ps(p + i + 4);
            // minps/maxps return their second operand when either is NaN.
            lo0 = _mm_min_ps(a, lo0);
            lo1 = _mm_min_ps(b, lo1);
            hi0 = _mm_max_ps(a, hi0);
            hi1 = _mm_max_ps(b, hi1);
        }
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, _mm_min_ps(lo0, lo1));
        _mm_store_ps(h, _mm_max_ps(hi0, hi1));
        for (int k = 0; k < 4; ++k) {
            lo = l[k] < lo ? l[k] : lo;
            hi = h[k] > hi ? h[k] : hi;
        }
    }
#endif
    for (; i < count; ++i) {
        const float v = p[i];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
}

// Folds the minima `los` into lo and the maxima `his` into hi (`count` buckets).
void FoldPair(const float* los, const float* his, long count, float& lo, float& hi)
{
    long i = 0;
#if defined(__SSE__)
    const long whole = count - count % 4;
    if (whole > 0) {
        __m128 l = _mm_set1_ps(lo), h = _mm_set1_ps(hi);
        for (; i < whole; i += 4) {
            l = _mm_min_ps(_mm_loadu_ps(los + i), l);
            h = _mm_max_ps(_mm_loadu_ps(his + i), h);
        }
        alignas(16) float ls[4], hs[4];
        _mm_store_ps(ls, l);
        _mm_store_ps(hs, h);
        for (int k = 0; k < 4; ++k) {
            lo = ls[k] < lo ? ls[k] : lo;
            hi = hs[k] > hi ? hs[k] : hi;
        }
    }
#endif
    for (; i < count; ++i) {
        lo = los[i] < lo ? los[i] : lo;
        hi = his[i] > hi ? his[i] : hi;
    }
}

// Folds samples [begin, end) of a deque into lo and hi.
void FoldRaw(const std::deque<float>& samples, long begin, long end, float& lo, float& hi)
{
    if (begin >= end)
        return;
    for (auto it = samples.begin() + begin, last = samples.begin() + end; it != last; ++it) {
        const float v = *it;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
}

} // namespace

unsigned long CMinMaxPyramid::NextGeneration()
{
    static std::atomic<unsigned long> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CMinMaxPyramid::Clear()
{
    m_lo_1.clear();
    m_hi_1.clear();
    m_lo_2.clear();
    m_hi_2.clear();
    m_fill1 = 0;
    m_generation = NextGeneration();
}

void CMinMaxPyramid::CloseLevel2IfFull()
{
    const size_t full = m_lo_1.size();
    if (full % static_cast<size_t>(kPerLevel2) != 0)
        return;
    float lo = kNoLo, hi = kNoHi;
    FoldPair(m_lo_1.data() + (full - kPerLevel2), m_hi_1.data() + (full - kPerLevel2), kPerLevel2, lo, hi);
    m_lo_2.push_back(lo);
    m_hi_2.push_back(hi);
}

void CMinMaxPyramid::CloseBucket()
{
    float lo = kNoLo, hi = kNoHi;
    Fold(m_open, kLevel1, lo, hi);
    m_lo_1.push_back(lo);
    m_hi_1.push_back(hi);
    m_fill1 = 0;
    CloseLevel2IfFull();
}

void CMinMaxPyramid::Add(float v, long n)
{
    if (n <= 0)
        return;
    // Fill the open bucket first.
    while (n > 0 && m_fill1 != 0) {
        Add(v);
        --n;
    }
    // Whole buckets of the one value go in directly.
    const bool number = v == v;
    while (n >= kLevel1) {
        m_lo_1.push_back(number ? v : kNoLo);
        m_hi_1.push_back(number ? v : kNoHi);
        n -= kLevel1;
        CloseLevel2IfFull();
    }
    while (n > 0) {
        Add(v);
        --n;
    }
}

void CMinMaxPyramid::Rebuild(const std::deque<float>& samples)
{
    Clear();
    Extend(samples);
}

void CMinMaxPyramid::Extend(const std::deque<float>& samples)
{
    const long size = static_cast<long>(samples.size());
    long count = GetCount();
    if (count > size) {
        Clear();
        count = 0;
    }
    // The open bucket is filled from the series in runs (a deque copies node by node), and every
    // complete bucket is folded in one pass.
    auto it = samples.begin() + count;
    long left = size - count;
    while (left > 0) {
        const long take = std::min(left, kLevel1 - m_fill1);
        std::copy(it, it + take, m_open + m_fill1);
        it += take;
        left -= take;
        m_fill1 += take;
        if (m_fill1 == kLevel1)
            CloseBucket();
    }
}

bool CMinMaxPyramid::MinMax(const std::deque<float>& samples, long begin, long end, float& lo, float& hi) const
{
    lo = kNoLo;
    hi = kNoHi;
    end = std::min({end, GetCount(), static_cast<long>(samples.size())});
    if (begin < 0)
        begin = 0;
    if (begin >= end)
        return false;
    const long full1 = static_cast<long>(m_lo_1.size());
    const long full2 = static_cast<long>(m_lo_2.size());
    // Level-1 buckets wholly inside the range: [b1, e1); raw samples around them.
    const long b1 = (begin + kLevel1 - 1) / kLevel1;
    const long e1 = std::min(end / kLevel1, full1);
    if (b1 >= e1) {
        FoldRaw(samples, begin, end, lo, hi);
        return lo <= hi;
    }
    FoldRaw(samples, begin, b1 * kLevel1, lo, hi);
    // Level-2 buckets wholly inside the level-1 run: [b2, e2).
    const long b2 = (b1 + kPerLevel2 - 1) / kPerLevel2;
    const long e2 = std::min(e1 / kPerLevel2, full2);
    if (b2 < e2) {
        FoldPair(m_lo_1.data() + b1, m_hi_1.data() + b1, b2 * kPerLevel2 - b1, lo, hi);
        FoldPair(m_lo_2.data() + b2, m_hi_2.data() + b2, e2 - b2, lo, hi);
        FoldPair(m_lo_1.data() + e2 * kPerLevel2, m_hi_1.data() + e2 * kPerLevel2, e1 - e2 * kPerLevel2, lo, hi);
    } else {
        FoldPair(m_lo_1.data() + b1, m_hi_1.data() + b1, e1 - b1, lo, hi);
    }
    FoldRaw(samples, e1 * kLevel1, end, lo, hi);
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
