#include "model/CMinMaxPyramid.h"

#include "model/DequeChunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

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
    const long whole = count - count % 16;
    if (whole > 0) {
        // Four independent accumulators a side keep the min/max units busy instead of waiting
        // on one chain; an accumulator never holds a NaN.
        __m128 lo0 = _mm_set1_ps(lo), lo1 = lo0, lo2 = lo0, lo3 = lo0;
        __m128 hi0 = _mm_set1_ps(hi), hi1 = hi0, hi2 = hi0, hi3 = hi0;
        for (; i < whole; i += 16) {
            const __m128 a = _mm_loadu_ps(p + i);
            const __m128 b = _mm_loadu_ps(p + i + 4);
            const __m128 c = _mm_loadu_ps(p + i + 8);
            const __m128 d = _mm_loadu_ps(p + i + 12);
            // minps/maxps return their second operand when either is NaN.
            lo0 = _mm_min_ps(a, lo0);
            lo1 = _mm_min_ps(b, lo1);
            lo2 = _mm_min_ps(c, lo2);
            lo3 = _mm_min_ps(d, lo3);
            hi0 = _mm_max_ps(a, hi0);
            hi1 = _mm_max_ps(b, hi1);
            hi2 = _mm_max_ps(c, hi2);
            hi3 = _mm_max_ps(d, hi3);
        }
        __m128 l = _mm_min_ps(_mm_min_ps(lo0, lo1), _mm_min_ps(lo2, lo3));
        __m128 h = _mm_max_ps(_mm_max_ps(hi0, hi1), _mm_max_ps(hi2, hi3));
        l = _mm_min_ps(l, _mm_movehl_ps(l, l));
        h = _mm_max_ps(h, _mm_movehl_ps(h, h));
        l = _mm_min_ss(l, _mm_shuffle_ps(l, l, 1));
        h = _mm_max_ss(h, _mm_shuffle_ps(h, h, 1));
        lo = _mm_cvtss_f32(l);
        hi = _mm_cvtss_f32(h);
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

// Folds samples [begin, end) of a deque into lo and hi, a chunk at a time (stepping a deque
// iterator sample by sample costs more than the fold).
void FoldRaw(const std::deque<float>& samples, long begin, long end, float& lo, float& hi)
{
    if (begin >= end)
        return;
    dequechunks::ForEachChunk<256>(samples.begin() + begin, samples.begin() + end,
                                   [&](const float* p, long n) { Fold(p, n, lo, hi); });
}

// The extremes of `buckets` consecutive buckets of kLevel1 samples at p into los and his. Written
// with the compiler's vector types so that it is built twice, for AVX and for plain SSE, and the
// processor's best is picked when the program loads. "v < acc ? v : acc" keeps an accumulator
// when v is NaN, and compiles to the processors' own min/max instructions. A checked build makes
// one version: the loader picks the clone before a sanitizer's runtime is ready to run the picker.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx", "default")))
#endif
void FoldBuckets(const float* p, long buckets, float* los, float* his)
{
    typedef float V8 __attribute__((vector_size(32)));
    typedef float V4 __attribute__((vector_size(16)));
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (long b = 0; b < buckets; ++b, p += CMinMaxPyramid::kLevel1) {
        V8 l0 = {inf, inf, inf, inf, inf, inf, inf, inf}, l1 = l0;
        V8 h0 = -l0, h1 = h0;
        for (long i = 0; i < CMinMaxPyramid::kLevel1; i += 16) {
            V8 a, c;
            std::memcpy(&a, p + i, sizeof a);
            std::memcpy(&c, p + i + 8, sizeof c);
            l0 = a < l0 ? a : l0;
            l1 = c < l1 ? c : l1;
            h0 = a > h0 ? a : h0;
            h1 = c > h1 ? c : h1;
        }
        // Across the lanes, in registers (no accumulator holds a NaN any more).
        const V8 l = l0 < l1 ? l0 : l1;
        const V8 h = h0 > h1 ? h0 : h1;
        V4 lo = __builtin_shufflevector(l, l, 0, 1, 2, 3), lo_b = __builtin_shufflevector(l, l, 4, 5, 6, 7);
        V4 hi = __builtin_shufflevector(h, h, 0, 1, 2, 3), hi_b = __builtin_shufflevector(h, h, 4, 5, 6, 7);
        lo = lo < lo_b ? lo : lo_b;
        hi = hi > hi_b ? hi : hi_b;
        lo_b = __builtin_shufflevector(lo, lo, 2, 3, 0, 1);
        hi_b = __builtin_shufflevector(hi, hi, 2, 3, 0, 1);
        lo = lo < lo_b ? lo : lo_b;
        hi = hi > hi_b ? hi : hi_b;
        lo_b = __builtin_shufflevector(lo, lo, 1, 0, 3, 2);
        hi_b = __builtin_shufflevector(hi, hi, 1, 0, 3, 2);
        lo = lo < lo_b ? lo : lo_b;
        hi = hi > hi_b ? hi : hi_b;
        los[b] = lo[0];
        his[b] = hi[0];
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

void CMinMaxPyramid::CloseLevel2Buckets()
{
    for (size_t done = m_lo_2.size(); done < m_lo_1.size() / kPerLevel2; ++done) {
        float lo = kNoLo, hi = kNoHi;
        FoldPair(m_lo_1.data() + done * kPerLevel2, m_hi_1.data() + done * kPerLevel2, kPerLevel2, lo, hi);
        m_lo_2.push_back(lo);
        m_hi_2.push_back(hi);
    }
}

void CMinMaxPyramid::CloseBucket()
{
    float lo = kNoLo, hi = kNoHi;
    Fold(m_open, kLevel1, lo, hi);
    m_lo_1.push_back(lo);
    m_hi_1.push_back(hi);
    m_fill1 = 0;
    CloseLevel2Buckets();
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
        CloseLevel2Buckets();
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
    Add(samples.begin() + count, samples.end());
}

void CMinMaxPyramid::Add(const float* p, long n)
{
    // Top up the open bucket; then whole buckets are folded where they lie, without a copy.
    for (; n > 0 && m_fill1 != 0; --n)
        Add(*p++);
    if (const long buckets = n / kLevel1; buckets > 0) {
        const size_t at = m_lo_1.size();
        m_lo_1.resize(at + static_cast<size_t>(buckets));
        m_hi_1.resize(at + static_cast<size_t>(buckets));
        FoldBuckets(p, buckets, m_lo_1.data() + at, m_hi_1.data() + at);
        CloseLevel2Buckets();
        p += buckets * kLevel1;
        n -= buckets * kLevel1;
    }
    for (; n > 0; --n)
        Add(*p++);
}

void CMinMaxPyramid::Add(std::deque<float>::const_iterator first, std::deque<float>::const_iterator last)
{
    dequechunks::ForEachChunk<kLevel2>(first, last, [this](const float* p, long n) { Add(p, n); });
}

void CMinMaxPyramid::FoldWholeBuckets(long b1, long e1, float& lo, float& hi) const
{
    // Level-2 buckets wholly inside the level-1 run: [b2, e2).
    const long b2 = (b1 + kPerLevel2 - 1) / kPerLevel2;
    const long e2 = std::min(e1 / kPerLevel2, static_cast<long>(m_lo_2.size()));
    if (b2 < e2) {
        FoldPair(m_lo_1.data() + b1, m_hi_1.data() + b1, b2 * kPerLevel2 - b1, lo, hi);
        FoldPair(m_lo_2.data() + b2, m_hi_2.data() + b2, e2 - b2, lo, hi);
        FoldPair(m_lo_1.data() + e2 * kPerLevel2, m_hi_1.data() + e2 * kPerLevel2, e1 - e2 * kPerLevel2, lo, hi);
    } else {
        FoldPair(m_lo_1.data() + b1, m_hi_1.data() + b1, e1 - b1, lo, hi);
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
    // Level-1 buckets wholly inside the range: [b1, e1); raw samples around them.
    const long b1 = (begin + kLevel1 - 1) / kLevel1;
    const long e1 = std::min(end / kLevel1, full1);
    if (b1 >= e1) {
        FoldRaw(samples, begin, end, lo, hi);
        return lo <= hi;
    }
    FoldRaw(samples, begin, b1 * kLevel1, lo, hi);
    FoldWholeBuckets(b1, e1, lo, hi);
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
    const auto column_end = [&](long long c) {
        return first + static_cast<long>(((c + 1) * c_count + c_columns - 1) / c_columns);
    };
    const long summarised = std::min(GetCount(), static_cast<long>(samples.size()));
    const long full1 = static_cast<long>(m_lo_1.size());

    // First the buckets that lie wholly inside each column. The raw samples around a column edge
    // (part of a bucket) lie in memory of their own, one slow read each, so they are only listed
    // when they can change the column: when the bucket they belong to reaches beyond the
    // extremes the column has so far, or is not summarised.
    struct Run
    {
        long begin, end;
        int column;
    };
    std::vector<Run> runs;
    runs.reserve(static_cast<size_t>(columns) + 16);
    const auto may_matter = [&](long bucket, float l, float h) {
        return bucket >= full1 || m_lo_1[static_cast<size_t>(bucket)] < l || m_hi_1[static_cast<size_t>(bucket)] > h;
    };
    long begin = std::max(first, 0L);
    for (int c = 0; c < columns; ++c) {
        const long end = std::min(column_end(c), summarised);
        if (begin >= end)
            continue;
        float& l = lo[static_cast<size_t>(c)];
        float& h = hi[static_cast<size_t>(c)];
        // Level-1 buckets wholly inside the column: [b1, e1).
        const long b1 = (begin + kLevel1 - 1) / kLevel1;
        const long e1 = std::min(end / kLevel1, full1);
        if (b1 >= e1) {
            runs.push_back({begin, end, c});
            begin = end;
            continue;
        }
        FoldWholeBuckets(b1, e1, l, h);
        if (begin < b1 * kLevel1 && may_matter(b1 - 1, l, h))
            runs.push_back({begin, b1 * kLevel1, c});
        if (e1 * kLevel1 < end && may_matter(e1, l, h))
            runs.push_back({e1 * kLevel1, end, c});
        begin = end;
    }

    // Then the listed raw runs, each asked for a few runs early so that the waits overlap.
    constexpr size_t kAhead = 16;
    for (size_t r = 0; r < runs.size(); ++r) {
#if defined(__GNUC__)
        if (r + kAhead < runs.size()) {
            const Run& ahead = runs[r + kAhead];
            for (long k = ahead.begin; k < ahead.end; k += 16)
                __builtin_prefetch(&samples[static_cast<size_t>(k)]);
        }
#endif
        const Run& run = runs[r];
        FoldRaw(samples, run.begin, run.end, lo[static_cast<size_t>(run.column)], hi[static_cast<size_t>(run.column)]);
    }
}
