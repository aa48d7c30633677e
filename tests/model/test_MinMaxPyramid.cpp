// The min/max summary of the display fill and the live per-column summary, checked against
// brute-force scans.
#include "model/CDisplayChannel.h"
#include "model/CLiveColumnSummary.h"
#include "model/CMinMaxPyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>

namespace {

std::deque<float> RandomSeries(long n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::deque<float> v;
    for (long i = 0; i < n; ++i)
        v.push_back(dist(gen));
    return v;
}

void BruteMinMax(const std::deque<float>& v, long begin, long end, float& lo, float& hi)
{
    lo = std::numeric_limits<float>::infinity();
    hi = -std::numeric_limits<float>::infinity();
    for (long i = std::max(0L, begin); i < std::min<long>(end, static_cast<long>(v.size())); ++i) {
        if (v[static_cast<size_t>(i)] < lo)
            lo = v[static_cast<size_t>(i)];
        if (v[static_cast<size_t>(i)] > hi)
            hi = v[static_cast<size_t>(i)];
    }
}

// 300 random ranges of `v` read from the summary equal a scan of the samples.
void ExpectRandomRangesMatchBruteForce(const CMinMaxPyramid& summary, const std::deque<float>& v, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<long> pos(0, static_cast<long>(v.size()));
    for (int k = 0; k < 300; ++k) {
        long b = pos(gen), e = pos(gen);
        if (b > e)
            std::swap(b, e);
        float lo, hi, blo, bhi;
        summary.MinMax(v, b, e, lo, hi);
        BruteMinMax(v, b, e, blo, bhi);
        ASSERT_EQ(lo, blo) << b << ".." << e;
        ASSERT_EQ(hi, bhi) << b << ".." << e;
    }
}

} // namespace

TEST(MinMaxPyramid, RangesMatchBruteForceAtBucketEdges)
{
    const long n = 3 * CMinMaxPyramid::kLevel2 + 777; // an open bucket at both levels
    const std::deque<float> v = RandomSeries(n, 7);
    CMinMaxPyramid p;
    for (float x : v)
        p.Add(x);
    ASSERT_EQ(p.GetCount(), n);
    const long edges[] = {0, 1, 63, 64, 65, 127, 128, 4095, 4096, 4097, 8191, 8192, 12288, n - 65, n - 1, n};
    for (long b : edges)
        for (long e : edges) {
            if (e <= b)
                continue;
            float lo, hi, blo, bhi;
            ASSERT_TRUE(p.MinMax(v, b, e, lo, hi)) << b << ".." << e;
            BruteMinMax(v, b, e, blo, bhi);
            EXPECT_EQ(lo, blo) << b << ".." << e;
            EXPECT_EQ(hi, bhi) << b << ".." << e;
        }
    // Random ranges.
    std::mt19937 gen(3);
    std::uniform_int_distribution<long> pos(0, n);
    for (int k = 0; k < 500; ++k) {
        long b = pos(gen), e = pos(gen);
        if (b > e)
            std::swap(b, e);
        float lo, hi, blo, bhi;
        const bool any = p.MinMax(v, b, e, lo, hi);
        BruteMinMax(v, b, e, blo, bhi);
        EXPECT_EQ(any, b < e);
        EXPECT_EQ(lo, blo);
        EXPECT_EQ(hi, bhi);
    }
}

TEST(MinMaxPyramid, RunsEmptyRangesNaNAndOutOfBounds)
{
    CMinMaxPyramid p;
    std::deque<float> v;
    // A run of one value crossing several buckets, then a one-sample spike, then NaNs.
    p.Add(2.0f, 5000);
    v.insert(v.end(), 5000, 2.0f);
    p.Add(9.0f);
    v.push_back(9.0f);
    p.Add(std::nanf(""), 200);
    v.insert(v.end(), 200, std::nanf(""));
    ASSERT_EQ(p.GetCount(), 5201);
    float lo, hi;
    ASSERT_TRUE(p.MinMax(v, 0, 5201, lo, hi));
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 9.0f);
    // Only NaN: no extremes.
    EXPECT_FALSE(p.MinMax(v, 5001, 5201, lo, hi));
    EXPECT_GT(lo, hi);
    // Empty, reversed and out-of-range requests read nothing outside the series.
    EXPECT_FALSE(p.MinMax(v, 10, 10, lo, hi));
    EXPECT_FALSE(p.MinMax(v, 20, 10, lo, hi));
    EXPECT_TRUE(p.MinMax(v, -50, 100000, lo, hi));
    EXPECT_EQ(hi, 9.0f);
    // A summary longer than the series it is asked about stops at the series' end.
    std::deque<float> shorter(v.begin(), v.begin() + 100);
    EXPECT_TRUE(p.MinMax(shorter, 0, 5201, lo, hi));
    EXPECT_EQ(hi, 2.0f);
    // Clearing forgets everything.
    p.Clear();
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_FALSE(p.MinMax(v, 0, 5201, lo, hi));
}

TEST(MinMaxPyramid, ColumnsCoverTheRangeWithoutGaps)
{
    // Series whose extremes lie anywhere (random), at the column edges (ramps with a ripple, where
    // the samples around every edge decide a column), in stretches of NaN, and beyond the summary
    // (samples appended after it was built, which the columns leave out).
    const long n = 100000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::deque<float> rising, falling, gaps, unsummarised = RandomSeries(n, 12);
    for (long i = 0; i < n; ++i) {
        const float ripple = 0.5f * std::sin(0.37f * static_cast<float>(i));
        rising.push_back(0.01f * static_cast<float>(i) + ripple);
        falling.push_back(-0.01f * static_cast<float>(i) + ripple);
        gaps.push_back((i / 700) % 3 == 1 ? nan : ripple + static_cast<float>(i % 97));
    }
    struct Case
    {
        const char* name;
        std::deque<float> v;
        long summarised;
    };
    const Case cases[] = {{"random", RandomSeries(n, 11), n}, {"rising", rising, n}, {"falling", falling, n},
                          {"gaps", gaps, n}, {"unsummarised tail", unsummarised, n - 3000}};
    for (const Case& k : cases) {
        CMinMaxPyramid p;
        p.Rebuild(std::deque<float>(k.v.begin(), k.v.begin() + k.summarised));
        for (int columns : {1, 7, 1000, 1920}) {
            std::vector<float> lo, hi;
            p.ColumnMinMax(k.v, 5, n - 10, columns, lo, hi);
            ASSERT_EQ(lo.size(), static_cast<size_t>(columns));
            long begin = 5;
            for (int c = 0; c < columns; ++c) {
                const long end =
                    5 + static_cast<long>((static_cast<long long>(c + 1) * (n - 10) + columns - 1) / columns);
                float blo, bhi;
                BruteMinMax(k.v, begin, std::min(end, k.summarised), blo, bhi);
                ASSERT_EQ(lo[static_cast<size_t>(c)], blo) << k.name << " " << columns << " " << c;
                ASSERT_EQ(hi[static_cast<size_t>(c)], bhi) << k.name << " " << columns << " " << c;
                begin = end;
            }
            EXPECT_EQ(begin, n - 5);
        }
    }
    CMinMaxPyramid p;
    const std::deque<float> v = RandomSeries(n, 11);
    p.Rebuild(v);
    // More columns than points: the columns without a point are empty.
    std::vector<float> lo, hi;
    p.ColumnMinMax(v, 0, 3, 6, lo, hi);
    int filled = 0;
    for (size_t c = 0; c < lo.size(); ++c)
        filled += lo[c] <= hi[c];
    EXPECT_EQ(filled, 3);
}

TEST(MinMaxPyramid, DisplayFillBuildsItAndReserveClearsIt)
{
    CDisplayChannel::ResetClassState();
    CChannelUnitsSettings units;
    CDisplayChannel ch(0, 0, &units, nullptr);
    ch.ReserveDataSize(10000, 1);
    for (int i = 0; i < 6000; ++i)
        ch.AddData(static_cast<float>(i % 100));
    ch.AddData(500.0f, 3);
    ch.PadDataIfNecessary(10000); // pads with the last value
    const CMinMaxPyramid& summary = ch.GetDisplaySummary();
    EXPECT_EQ(summary.GetCount(), 10000);
    float lo, hi;
    EXPECT_TRUE(summary.MinMax(ch.GetDisplayData(), 0, 6000, lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 99.0f);
    EXPECT_TRUE(summary.MinMax(ch.GetDisplayData(), 6000, 10000, lo, hi));
    EXPECT_EQ(lo, 500.0f);
    ch.ReserveDataSize(100, 1);
    EXPECT_EQ(ch.GetDisplaySummary().GetCount(), 0);
    // A buffer changed behind the fill's back is summarised again when asked.
    ch.AddData(1.0f, 100);
    ch.AverageSweeps(true);
    EXPECT_EQ(ch.GetDisplaySummary().GetCount(), static_cast<long>(ch.GetDisplayData().size()));
    CDisplayChannel::ResetClassState();
}

TEST(MinMaxPyramid, RangeAppendsEqualTheSampleBySampleFill)
{
    // A block's series copied into the display in ranges, with positions outside the series
    // (zeros), and NaNs in whole and open buckets.
    CDisplayChannel::ResetClassState();
    std::deque<float> series = RandomSeries(2 * CMinMaxPyramid::kLevel2 + 300, 5);
    for (size_t i = 0; i < series.size(); i += 97)
        series[i] = std::nanf("");
    for (size_t i = 64; i < 128; ++i)
        series[i] = std::nanf(""); // a whole bucket of NaNs
    const long size = static_cast<long>(series.size());
    struct Range { long begin, count; };
    const Range ranges[] = {{-5, 20}, {0, 1}, {1, 63}, {64, 4100}, {-10, 5}, {size - 30, 100}, {size + 7, 9}, {4164, size - 4164}, {3, 0}};
    CChannelUnitsSettings units;
    CDisplayChannel by_range(0, 0, &units, nullptr), by_sample(0, 0, &units, nullptr);
    by_range.ReserveDataSize(0, 1);
    by_sample.ReserveDataSize(0, 1);
    for (const Range& r : ranges) {
        by_range.AddData(series, r.begin, r.count);
        for (long p = r.begin; p < r.begin + r.count; ++p)
            by_sample.AddData(p >= 0 && p < size ? series[static_cast<size_t>(p)] : 0.0f);
    }
    const std::deque<float>& v = by_range.GetDisplayData();
    ASSERT_EQ(v.size(), by_sample.GetDisplayData().size());
    for (size_t i = 0; i < v.size(); ++i)
        ASSERT_TRUE(v[i] == by_sample.GetDisplayData()[i] || (std::isnan(v[i]) && std::isnan(by_sample.GetDisplayData()[i]))) << i;
    // The summary was built by the appends, not caught up afterwards.
    const CMinMaxPyramid& summary = by_range.PeekDisplaySummary();
    ASSERT_EQ(summary.GetCount(), static_cast<long>(v.size()));
    ExpectRandomRangesMatchBruteForce(summary, v, 4);
    CDisplayChannel::ResetClassState();
}

TEST(MinMaxPyramid, ScatteredNaNsAndCatchingUpAfterAFillWithoutTheSummary)
{
    CDisplayChannel::ResetClassState();
    CChannelUnitsSettings units;
    CDisplayChannel ch(0, 0, &units, nullptr);
    ch.ReserveDataSize(3 * CMinMaxPyramid::kLevel2, 1);
    std::mt19937 gen(21);
    std::uniform_real_distribution<float> dist(-50.0f, 50.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    auto sample = [&] {
        // NaNs scattered through the buckets (never an extreme), and an infinity now and then.
        const int k = pick(gen);
        return k == 0 ? std::nanf("") : (k == 1 && dist(gen) > 45.0f ? std::numeric_limits<float>::infinity() : dist(gen));
    };
    // The first part is filled without building the summary, the rest with it.
    const bool build = CDisplayChannel::m_build_display_summary;
    CDisplayChannel::m_build_display_summary = false;
    for (int i = 0; i < 5000; ++i)
        ch.AddData(sample());
    CDisplayChannel::m_build_display_summary = true;
    for (int i = 0; i < 7000; ++i)
        ch.AddData(sample());
    CDisplayChannel::m_build_display_summary = build;
    const std::deque<float>& v = ch.GetDisplayData();
    const CMinMaxPyramid& summary = ch.GetDisplaySummary();
    ASSERT_EQ(summary.GetCount(), 12000);
    ExpectRandomRangesMatchBruteForce(summary, v, 2);
    // A new fill gives a new generation, so nothing derived from the old one passes for current.
    const unsigned long generation = summary.GetGeneration();
    ch.ReserveDataSize(100, 1);
    EXPECT_NE(ch.GetDisplaySummary().GetGeneration(), generation);
    CDisplayChannel::m_build_display_summary = build;
    CDisplayChannel::ResetClassState();
}

namespace {

// The ring of a recording: `size` entries, written in a circle; returns the window start of the
// newest n samples after `written` samples.
struct Ring
{
    explicit Ring(int size) : data(static_cast<size_t>(size), 0.0f) {}
    void Write(long count, std::mt19937& gen)
    {
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (long k = 0; k < count; ++k) {
            data[static_cast<size_t>(written % static_cast<long>(data.size()))] = dist(gen);
            ++written;
        }
    }
    int WindowStart(int n) const
    {
        const long size = static_cast<long>(data.size());
        return static_cast<int>(((written - n) % size + size) % size);
    }
    std::deque<float> data;
    long written = 0;
};

} // namespace

TEST(LiveColumnSummary, IncrementalEqualsRecomputedAndOldColumnsStay)
{
    const int size = 5000, n = 2000;
    const long per = 7;
    Ring ring(size);
    std::mt19937 gen(5);
    ring.Write(n, gen);
    CLiveColumnSummary live;
    EXPECT_EQ(live.Update(ring.data, size, ring.WindowStart(n), n, per), n);
    const long origin = live.GetWindowStart();
    for (long step : {1L, 6L, 13L, 700L, 2999L}) {
        const auto before = live.GetColumns();
        ring.Write(step, gen);
        EXPECT_EQ(live.Update(ring.data, size, ring.WindowStart(n), n, per), step);
        // A from-scratch summary with the same origin.
        CLiveColumnSummary fresh;
        fresh.Rebuild(ring.data, size, ring.WindowStart(n), n, per, live.GetWindowStart());
        const auto& a = live.GetColumns();
        const auto& b = fresh.GetColumns();
        ASSERT_EQ(live.GetWindowStart(), origin + ring.written - n);
        // Complete columns of the window agree; the first one may hold samples that left it.
        ASSERT_FALSE(b.empty());
        size_t ia = 0;
        while (ia < a.size() && a[ia].first != b.front().first)
            ++ia;
        ASSERT_LT(ia, a.size());
        for (size_t ib = 1; ib < b.size(); ++ib) {
            ASSERT_LT(ia + ib, a.size());
            EXPECT_EQ(a[ia + ib].first, b[ib].first);
            EXPECT_EQ(a[ia + ib].lo, b[ib].lo);
            EXPECT_EQ(a[ia + ib].hi, b[ib].hi);
        }
        // Boundaries are fixed to the absolute count, and complete columns never change.
        for (const auto& c : a)
            EXPECT_EQ(c.first % per, 0);
        for (const auto& old : before) {
            if (old.first + per > origin + ring.written - step)
                continue; // still open before this update
            for (const auto& now : a)
                if (now.first == old.first) {
                    EXPECT_EQ(now.lo, old.lo);
                    EXPECT_EQ(now.hi, old.hi);
                }
        }
    }
}

TEST(LiveColumnSummary, RestartsOnChangesAndOverruns)
{
    const int size = 3000, n = 1000;
    Ring ring(size);
    std::mt19937 gen(9);
    ring.Write(n, gen);
    CLiveColumnSummary live;
    live.Update(ring.data, size, ring.WindowStart(n), n, 5);
    // Nothing new: nothing folded.
    EXPECT_EQ(live.Update(ring.data, size, ring.WindowStart(n), n, 5), 0);
    // Another column width starts again over the window.
    EXPECT_EQ(live.Update(ring.data, size, ring.WindowStart(n), n, 4), n);
    // More new samples than the ring kept beyond the window: start again.
    ring.Write(size - n + 10, gen);
    EXPECT_EQ(live.Update(ring.data, size, ring.WindowStart(n), n, 4), n);
    // Bad geometry is refused without reading.
    EXPECT_EQ(live.Update(ring.data, size, -1, n, 4), 0);
    EXPECT_FALSE(live.IsStarted());
    EXPECT_EQ(live.Update(ring.data, size + 100, 0, n, 4), n); // the ring's own size is used
    EXPECT_EQ(live.Update(ring.data, size, 0, size + 1, 4), 0);
}
