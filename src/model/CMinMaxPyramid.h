// A min/max summary of a growing series of samples, so that the extremes of any range of a long
// series can be had without reading every sample.
//
// Samples are appended one by one (or as runs of one value) while the series is filled; the
// summary keeps the minimum and maximum of every complete bucket of kLevel1 samples and of every
// complete bucket of kLevel2 samples. A range query reads the buckets that lie wholly inside the
// range and the raw samples at its two edges.
//
// Appending is cheap: a sample is only stored into the open bucket, and the bucket's extremes are
// taken in one vectorised pass when it is complete (and those of a level-2 bucket from its 64
// level-1 buckets), so the fill pays a store and a count per sample.
//
// Not-a-number samples never become a minimum or a maximum; a range holding nothing else reports
// no extremes. Infinite samples count like any other.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <vector>

class CMinMaxPyramid
{
public:
    static constexpr long kLevel1 = 64;
    static constexpr long kLevel2 = 4096;

    // Forgets every sample.
    void Clear();
    // Appends one sample.
    void Add(float v)
    {
        m_open[m_fill1] = v;
        if (++m_fill1 == kLevel1)
            CloseBucket();
    }
    // Appends `n` samples of value v (nothing for n <= 0).
    void Add(float v, long n);
    // Appends the `n` samples at p.
    void Add(const float* p, long n);
    // Appends the samples of [first, last).
    void Add(std::deque<float>::const_iterator first, std::deque<float>::const_iterator last);
    // Clears and appends every sample of `samples`.
    void Rebuild(const std::deque<float>& samples);
    // Appends the samples of `samples` beyond the ones already summarised (the series has only
    // grown at its end since); a series shorter than the summary is summarised again.
    void Extend(const std::deque<float>& samples);

    // Number of samples appended since the last clear.
    long GetCount() const { return static_cast<long>(m_lo_1.size()) * kLevel1 + m_fill1; }
    // A number no other summary had (a copy shares its original's) that changes at every clear, so
    // that with GetCount() it tells whether anything derived from the summary is still current
    // (the series only grows between clears).
    unsigned long GetGeneration() const { return m_generation; }

    // Minimum and maximum of samples [begin, end) of `samples`, the series this summary was built
    // from (only its first GetCount() samples are summarised; the range is cut to those and to the
    // series' size). False, with lo = +inf and hi = -inf, when the range holds no sample that is a
    // number.
    bool MinMax(const std::deque<float>& samples, long begin, long end, float& lo, float& hi) const;

    // The extremes of `columns` consecutive columns over samples [first, first + count): column c
    // covers [first + ceil(c * count / columns), first + ceil((c + 1) * count / columns)). A column
    // without samples gets lo = +inf and hi = -inf. Nothing is written for columns <= 0.
    void ColumnMinMax(const std::deque<float>& samples, long first, long count, int columns, std::vector<float>& lo,
                      std::vector<float>& hi) const;

private:
    void CloseBucket();
    // Closes the level-2 buckets that the level-1 buckets have filled.
    void CloseLevel2Buckets();
    // Folds the complete level-1 buckets [b1, e1) (b1 < e1 <= their count) into lo and hi, through
    // the level-2 buckets that lie wholly inside.
    void FoldWholeBuckets(long b1, long e1, float& lo, float& hi) const;

    static constexpr float kNoLo = std::numeric_limits<float>::infinity();
    static constexpr float kNoHi = -std::numeric_limits<float>::infinity();

    // Complete buckets of each level.
    std::vector<float> m_lo_1, m_hi_1, m_lo_2, m_hi_2;
    // The samples of the open level-1 bucket.
    alignas(16) float m_open[kLevel1] = {};
    long m_fill1 = 0;
    static unsigned long NextGeneration();
    unsigned long m_generation = NextGeneration();
};
