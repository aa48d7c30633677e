#include "dsp/CAutoMarkCalculation.h"

#include "common/Progress.h"
#include "dsp/CTvxThreeSampleDerivative.h"
#include "dsp/Median.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <wx/intl.h>

namespace {

constexpr int CODE_TOO_FEW_POINTS = 20;

// Excursions of an ECG's detector closer than this are one QRS complex (a notched QRS, an R wave
// and the steep return of its S wave), and closer than this share of the highest rate's spacing:
// a small heart's whole QRS is shorter than that (a mouse's 13 ms, its spacing at 1000 bpm 60 ms),
// and a heart beating faster than its preset's highest rate brings its beats that close (a mouse's
// at 1400 bpm, 43 ms apart, were joined five to a complex and read at 280 bpm).
constexpr double kQrsJoinMs = 40.0;
constexpr double kQrsJoinShareOfSpacing = 1.0 / 3.0;
// No QRS complex lasts longer than this.
constexpr double kQrsLongestMs = CAutoMarkCalculation::kECGLongestQrsMs;
// Of two peaks of one complex closer than the highest rate allows, the beat's is the one standing
// higher above the lowest value of the 100 ms before it: the second, higher peak of a notched QRS,
// not its first.
constexpr double kQrsRiseMs = 100.0;
// A QRS rises over several samples at any rate a laboratory samples its species at; a complex
// that makes more than this share of its rise between two samples is a jump (an electrode that
// pops, an amplifier driven to its limit or back from it).
constexpr double kJumpShareOfRise = 0.75;
// A complex rising less than a third as high as the complexes' median rise is the noise's. That
// rise is the R wave's own: over the 40 ms before the complex's peak, on the lead averaged over
// 4 ms either side, where a QRS keeps its height and the noise of an electrode in motion (single
// samples of white noise, swings of a few hertz) loses most of its own.
constexpr double kLeastRiseFraction = 1.0 / 3.0;
constexpr double kSteepRiseMs = 40.0;
constexpr double kSteepRiseSmoothMs = 4.0;
// A complex rising less than half as high as that is a beat only where it has the tall beats'
// shape: over the 50 ms either side of its peak, on the averaged lead, the tall beats' median
// shape explains at least half of its variance (a correlation of 1/sqrt(2)): a QRS does so
// wherever it carries more of the window's variance than the noise on it. The noise of an
// electrode in motion that rises that high has another shape.
constexpr double kShapeHalfMs = 50.0;
constexpr double kShapeCheckFraction = 0.5;
constexpr double kLeastLikeness = 0.70710678118654752;
// Where two beats lie further apart than this many times the beats' median spacing, the gap is
// searched again for a beat rising by this fraction of the median beat's rise.
constexpr double kSearchBackSpacings = 1.5;
constexpr double kSearchBackRiseFraction = 0.5;
// The ventricles are refractory for about 200 ms after a beat (a human's), two thirds of the
// R-R of a human heart at its highest rate (200 bpm); a smaller heart's refractory period is as
// much shorter as its highest rate is faster (a rat's at 600 bpm about 65 ms), and one beating
// faster than its highest rate still beats outside it: its beats are all found, and rejected for
// their R-R, not every other one kept.
constexpr double kRefractoryMs = 200.0;
constexpr double kRefractoryShareOfSpacing = 2.0 / 3.0;
// Two complexes closer than that are both beats where they lie at least this share of the
// complexes' median spacing apart and both have the tall beats' rise and shape.
constexpr double kRhythmShareOfSpacing = 0.75;

// Where a walk over the values starts: a deque is walked with its iterator, which steps from one
// value to the next without the division an index costs.
inline const float* WalkFrom(const float* values, long first)
{
    return values + first;
}

inline std::deque<float>::const_iterator WalkFrom(const std::deque<float>& values, long first)
{
    return values.begin() + first;
}

template <typename Values> long MaxIndexOf(long first, long end, const Values& values)
{
    if (first < 0)
        first = 0;
    if (end <= first)
        return first;
    auto it = WalkFrom(values, first);
    long best = first;
    float bestValue = *it;
    for (long i = first + 1; i < end; ++i)
        if (*++it > bestValue) {
            bestValue = *it;
            best = i;
        }
    return best;
}

template <typename Values> long MinIndexOf(long first, long end, const Values& values)
{
    if (first < 0)
        first = 0;
    if (end <= first)
        return first;
    auto it = WalkFrom(values, first);
    long best = first;
    float bestValue = *it;
    for (long i = first + 1; i < end; ++i)
        if (*++it < bestValue) {
            bestValue = *it;
            best = i;
        }
    return best;
}

// The detector of a deque form: indexed relative to `first` when it is shorter than the data.
struct DequeDetector
{
    const std::deque<float>& values;
    long offset;
    float operator()(long i) const { return values[static_cast<size_t>(i - offset)]; }
};

// Clips the range of a deque detector; returns false when nothing is left to scan.
bool ClipRange(const std::deque<float>& data, const std::deque<float>& detector, int count, int& first, int& last,
               long& offset)
{
    if (first < 0)
        first = 0;
    const long size = static_cast<long>(data.size());
    long end = last < 0 ? static_cast<long>(first) + count : last;
    end = std::min({end, static_cast<long>(first) + std::max(count, 0), size});
    offset = 0;
    if (detector.size() < data.size()) {
        offset = first;
        end = std::min(end, static_cast<long>(first) + static_cast<long>(detector.size()));
    }
    last = static_cast<int>(std::max(end, static_cast<long>(first)));
    return first < last;
}

void ReportCycle(CProgress* progress, int& found)
{
    if (!progress)
        return;
    ++found;
    progress->SetLabelText(wxString::Format(_("Found cycle# %d"), found));
    progress->Yield();
}

} // namespace

long CAutoMarkCalculation::FindMaxIndex(long first, long end, const float* values) const
{
    return MaxIndexOf(first, end, values);
}

long CAutoMarkCalculation::FindMinIndex(long first, long end, const float* values) const
{
    return MinIndexOf(first, end, values);
}

long CAutoMarkCalculation::FindMaxIndex(long first, long end, const std::deque<float>& values) const
{
    return MaxIndexOf(first, std::min(end, static_cast<long>(values.size())), values);
}

long CAutoMarkCalculation::FindMinIndex(long first, long end, const std::deque<float>& values) const
{
    return MinIndexOf(first, std::min(end, static_cast<long>(values.size())), values);
}

long CAutoMarkCalculation::FindFirstMin(const std::deque<float>& x, long start, long end, bool forward) const
{
    const long size = static_cast<long>(x.size());
    if (start < 0)
        start = 0;
    end = std::min(end, size);
    if (end - start >= -5 && end - start <= 5)
        return start;
    auto sum3 = [&x](long k) { return x[k] + x[k + 1] + x[k + 2]; }; // x[k] + x[k+1] + x[k+2]
    if (forward) {
        // D(j) = sum3(j + 1) - sum3(j - 2): the three-sample sums turn from falling to rising.
        for (long j = start + 3; j < end - 3; ++j) {
            const float before = sum3(j) - sum3(j - 3);
            const float after = sum3(j + 1) - sum3(j - 2);
            if (before < 0.0f && after > 0.0f)
                return j;
        }
        return FindMinIndex(start + 2, end - 3, x);
    }
    if (start >= size)
        return start;
    // E(j) = sum3(j - 3) - sum3(j): walking down, the sums turn from rising to falling.
    for (long j = start - 3; j > end + 3 && j >= 3; --j) {
        const float ej1 = sum3(j - 2) - sum3(j + 1);
        const float ej = sum3(j - 3) - sum3(j);
        if (ej1 < 0.0f && ej > 0.0f)
            return j + 1;
    }
    return FindMinIndex(start - 2, end + 3, x);
}

int CAutoMarkCalculation::CalcDerivativeData(const std::deque<float>& in, std::deque<float>& out, int count,
                                             float rate, int first) const
{
    if (count <= 9)
        return CODE_TOO_FEW_POINTS;
    if (in.empty())
        return 0;
    if (first < 0)
        first = 0;
    const long size = static_cast<long>(in.size());
    long n = static_cast<long>(first) + count < size ? count : size - first;
    n = std::min(n, static_cast<long>(out.size()) - first);
    CTvxThreeSampleDerivative<float> reg(in[0]);
    const float scale = rate / 9.0f;
    for (long i = first; i < first + n; ++i) {
        reg.Push(in[static_cast<size_t>(i)]);
        out[static_cast<size_t>(i)] = reg.Difference() * scale;
    }
    return 0;
}

namespace {

template <typename In, typename Out> void MobdSeries(const In& in, Out& out, long first, long n, double target)
{
    float prev = 0.0f;            // the sample before the current one (0 before the range)
    float diff[4] = {0, 0, 0, 0}; // the last four absolute first differences, newest first
    double maximum = -1000.0;
    for (long i = first; i < first + n; ++i) {
        float v = 10000.0f * diff[0] * diff[1] * diff[2] * diff[3];
        if (i > 2)
            v += out[i - 1] / 2.0f + out[i - 2] / 4.0f;
        out[i] = v;
        const float x = in[i];
        diff[3] = diff[2];
        diff[2] = diff[1];
        diff[1] = diff[0];
        diff[0] = std::fabs(x - prev);
        prev = x;
        maximum = std::max(maximum, static_cast<double>(v));
    }
    // A flat signal (maximum 0) is left as it is instead of dividing by zero.
    if (target > maximum && maximum > 0.0)
        for (long i = first; i < first + n; ++i)
            out[i] = static_cast<float>(out[i] * target / maximum);
}

constexpr double LVEDP_WEIGHTS[11] = {1, 2, 3, 0, -3, -6, -3, 0, 3, 2, 1};

template <typename In, typename Out> void LvedpSeries(const In& in, Out& out, long first, long n)
{
    if (first + n - 7 < 0)
        return;
    for (long j = first + 7; j <= first + n - 7; ++j) {
        double s = 0.0;
        for (int k = 0; k < 11; ++k)
            s += LVEDP_WEIGHTS[k] * in[j - 5 + k];
        out[j] = static_cast<float>(s);
    }
    for (long j = first + n - 6; j < first + n; ++j)
        out[j] = out[first + n - 7];
}

} // namespace

int CAutoMarkCalculation::CalcMOBD_ECGData(const float* in, float* out, int count, double target, double,
                                           int first) const
{
    if (count <= 0 || first < 0)
        return 0;
    MobdSeries(in, out, first, count, target);
    return 0;
}

int CAutoMarkCalculation::CalcMOBD_ECGData(const std::deque<float>& in, std::deque<float>& out, int count,
                                           double target, double, int first) const
{
    if (first < 0)
        first = 0;
    const long size = static_cast<long>(in.size());
    long n = static_cast<long>(first) + count < size ? count : size - first;
    n = std::min(n, static_cast<long>(out.size()) - first);
    if (n > 0)
        MobdSeries(in, out, first, n, target);
    return 0;
}

int CAutoMarkCalculation::CalcLVEDPData(const float* in, float* out, int count) const
{
    if (count <= 9)
        return CODE_TOO_FEW_POINTS;
    LvedpSeries(in, out, 0, count);
    return 0;
}

int CAutoMarkCalculation::CalcLVEDPData(const std::deque<float>& in, std::deque<float>& out, int count,
                                        int first) const
{
    if (count <= 9)
        return CODE_TOO_FEW_POINTS;
    if (first < 0)
        first = 0;
    const long size = static_cast<long>(in.size());
    long n = count;
    if (static_cast<long>(first) + 1 + count >= size)
        n = size - first - 1;
    n = std::min(n, static_cast<long>(out.size()) - first);
    if (n > 0)
        LvedpSeries(in, out, first, n);
    return 0;
}

int CAutoMarkCalculation::FindMinIndices(const float* data, const float* detector, std::vector<int>& result, int n,
                                         float a, float b, int lo, int hi) const
{
    result.clear();
    const float H = std::max(a, b);
    const float L = std::min(a, b);
    if (hi < 0)
        hi = n;
    int i = 0;
    while (i < n && detector[i] <= H)
        ++i;
    int start = 0;
    int cand = 0;
    // The scan goes on from where it stopped, so every sample is scanned once.
    int scan = 0;
    float minimum = 0.0f;
    bool fresh = true;
    while (i < n) {
        const int before = i;
        if (fresh) {
            minimum = data[start];
            cand = start;
            scan = start;
            fresh = false;
        }
        while (i < n && detector[i] > L)
            ++i;
        if (i == before) // a NaN detector value satisfies neither test
            ++i;
        for (int j = scan; j < i; ++j)
            if (data[j] < minimum) {
                minimum = data[j];
                cand = j;
            }
        scan = std::max(scan, i);
        // The first sample is never a boundary, but a cycle whose lowest point it is still ends
        // its window: otherwise a selection starting at its lowest point would find no cycle.
        if (cand >= start) {
            if (cand > 0 && lo < cand && cand < hi)
                result.push_back(cand);
            start = i;
            cand = i;
            fresh = true;
        }
        const int fell = i;
        while (i < n && detector[i] <= H)
            ++i;
        if (i == fell && i < n && !(detector[i] > H))
            ++i;
    }
    return 0;
}

int CAutoMarkCalculation::FindMaxIndices(const float* data, const float* detector, std::vector<int>& result, int n,
                                         float a, float b, int lo, int hi) const
{
    result.clear();
    const float H = std::max(a, b);
    const float L = std::min(a, b);
    if (hi < 0)
        hi = n;
    int i = 0;
    while (i < n && detector[i] < H)
        ++i;
    int start = 0;
    int cand = 0;
    int scan = 0;
    float maximum = 0.0f;
    bool fresh = true;
    while (i < n) {
        const int before = i;
        if (fresh) {
            maximum = data[start];
            scan = start;
            fresh = false;
        }
        while (i < n && detector[i] >= L)
            ++i;
        if (i == before)
            ++i;
        for (int j = scan; j < i; ++j)
            if (data[j] > maximum) {
                maximum = data[j];
                cand = j;
            }
        scan = std::max(scan, i);
        if (cand > 0 && cand > start) {
            if (lo < cand && cand < hi)
                result.push_back(cand);
            start = i;
            fresh = true;
        }
        const int fell = i;
        while (i < n && detector[i] < H)
            ++i;
        if (i == fell && i < n && !(detector[i] >= H))
            ++i;
    }
    return 0;
}

int CAutoMarkCalculation::FindMinIndices(const std::deque<float>& data, const std::deque<float>& detector,
                                         std::vector<int>& result, int count, float a, float b, int first,
                                         int last) const
{
    result.clear();
    long offset = 0;
    if (!ClipRange(data, detector, count, first, last, offset))
        return 0;
    const DequeDetector det{detector, offset};
    const float H = std::max(a, b);
    const float L = std::min(a, b);
    long i = first;
    while (i < last && det(i) <= H)
        ++i;
    long start = first;
    long cand = first;
    long scan = first;
    float minimum = 0.0f;
    bool fresh = true;
    while (i < last) {
        if (fresh) {
            minimum = data[static_cast<size_t>(start)];
            scan = start;
            fresh = false;
        }
        ++i;
        while (i < last && det(i) > L)
            ++i;
        const bool closed = i < last;
        for (long j = scan; j < i; ++j)
            if (data[static_cast<size_t>(j)] < minimum) {
                minimum = data[static_cast<size_t>(j)];
                cand = j;
            }
        scan = std::max(scan, i);
        // A window that reaches `last` without falling to L is an unfinished cycle: its minimum
        // is not a cycle boundary yet.
        // The first sample is never a boundary, but a cycle whose lowest point it is still ends
        // its window: otherwise a selection starting at its lowest point would find no cycle.
        if (closed && cand >= start) {
            if (cand > 0 && first < cand && cand < last)
                result.push_back(static_cast<int>(cand));
            start = i;
            cand = i;
            fresh = true;
        }
        ++i;
        while (i < last && det(i) <= H)
            ++i;
    }
    return 0;
}

namespace {

// The upper median of `values` (the one at index size / 2 once they are sorted), none of them
// negative or NaN, bit for bit what the sort gives: the values are counted by the upper half of
// their bits (which orders such floats as their values do) and only those of the median's bucket
// are sorted out. Reorders nothing; for many values, where a partial sort of them all costs more.
float UpperMedianOfNonNegative(const std::vector<float>& values)
{
    std::vector<uint32_t> counts(1u << 16, 0);
    for (const float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        ++counts[bits >> 16];
    }
    const size_t k = values.size() / 2;
    size_t below = 0;
    uint32_t bucket = 0;
    while (below + counts[bucket] <= k)
        below += counts[bucket++];
    std::vector<float> in;
    in.reserve(counts[bucket]);
    for (const float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if ((bits >> 16) == bucket)
            in.push_back(v);
    }
    const auto middle = in.begin() + static_cast<std::ptrdiff_t>(k - below);
    std::nth_element(in.begin(), middle, in.end());
    return *middle;
}

// The step a trace was recorded in (its recorder's resolution), 0 where it shows none. A recorder
// writes whole multiples of its step, so every change from one sample to the next is one: the
// smallest change, where nearly all (nine in ten) of the changes are whole multiples of it. And
// where the trace changes by less than the step in a sample, or by the step's noise, the
// changes jump from one multiple to another (0 to 1 to 0, 1 to -1) from one sample to the next,
// at least once in ten changes. A clean slope does not: its equal changes stay one multiple,
// and a trace of straight pieces changes its multiple only at its corners.
template <typename Sample>
double RecordingStep(long n, Sample x)
{
    double step = std::numeric_limits<double>::infinity();
    double largest = 0.0;
    long all_changes = 0;
    for (long j = 1; j < n; ++j) {
        const double change = static_cast<double>(x(j)) - x(j - 1);
        const double d = std::fabs(change);
        if (d > 0.0)
            step = std::min(step, d);
        all_changes += change != 0.0 ? 1 : 0;
        largest = std::max(largest, std::fabs(static_cast<double>(x(j))));
    }
    if (!std::isfinite(step))
        return 0.0;
    // A difference of two floats is off by up to a unit in the last place of the larger.
    const double tolerance = 0.01 * step + 4.0 * std::numeric_limits<float>::epsilon() * largest;
    long changes = 0, multiples = 0, jumps = 0;
    bool previous_multiple = false;
    double previous_count = 0.0;
    for (long j = 1; j < n; ++j) {
        const double d = static_cast<double>(x(j)) - x(j - 1);
        const double count = std::round(d / step);
        const bool multiple = std::fabs(d - count * step) <= tolerance;
        if (d != 0.0) {
            ++changes;
            multiples += multiple ? 1 : 0;
            // More than one change in ten that is no multiple: the trace shows no step.
            if (10 * (multiples + all_changes - changes) < 9 * all_changes)
                return 0.0;
        }
        if (j > 1 && multiple && previous_multiple && count != previous_count)
            ++jumps;
        previous_multiple = multiple;
        previous_count = count;
    }
    return 10 * multiples >= 9 * changes && 10 * jumps >= changes ? step : 0.0;
}

// TraceNoise over the n samples `x` (read in order, x(j) the j-th) whose running means over `half`
// samples either side are mean(j), as TraceNoise works them out.
// `variance` is that of a sample's deviation from its mean under unit white noise; by default
// that of a running mean over 2 half + 1 samples that holds the sample itself.
template <typename Sample, typename Mean>
double NoiseAboutMeans(long n, long half, Sample x, Mean mean, double variance = 0.0)
{
    // Whether the samples of a mean's window differ: the last sample that differs from the one
    // before, up to the window's end, walked along with the windows.
    long seen = 0;
    long last_change = -1;
    float at_seen = x(0);
    std::vector<float> deviations;
    deviations.reserve(static_cast<size_t>(n));
    for (long j = 0; j < n; ++j) {
        const long lo = std::max(0L, j - half);
        const long hi = std::min(n, j + half + 1);
        for (; seen < hi - 1; ) {
            const float before = at_seen;
            at_seen = x(++seen);
            if (at_seen != before)
                last_change = seen;
        }
        // A stretch that does not change at all (a flat or saturated trace) shows no noise: it
        // does not water the noise of the rest down.
        if (last_change <= lo)
            continue;
        deviations.push_back(static_cast<float>(std::fabs(x(j) - mean(j))));
    }
    std::erase_if(deviations, [](float v) { return std::isnan(v); });
    if (deviations.empty())
        return 0.0;
    // The deviation from a mean that holds the sample itself has the variance (1 - 1/span).
    const double span = static_cast<double>(2 * half + 1);
    if (!(variance > 0.0))
        variance = 1.0 - 1.0 / span;
    const double median = deviations.size() >= 16384 ? UpperMedianOfNonNegative(deviations)
                                                      : robust::Median(deviations, robust::EvenCount::UpperMiddle);
    double noise = 1.4826 * median / std::sqrt(variance);
    noise = std::max(noise, RecordingStep(n, x) / std::sqrt(12.0));
    return std::isfinite(noise) ? noise : 0.0;
}

} // namespace

double CAutoMarkCalculation::TraceNoise(const std::deque<float>& trace, long first, long last, long half)
{
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(trace.size()));
    half = std::max(half, 1L);
    if (last - first < 2)
        return 0.0;
    // The stretch copied once: a deque's samples are slow to index one by one.
    const std::vector<float> x(trace.begin() + first, trace.begin() + last);
    const long n = last - first;
    std::vector<double> sums(static_cast<size_t>(n) + 1, 0.0);
    for (long j = 0; j < n; ++j)
        sums[static_cast<size_t>(j) + 1] = sums[static_cast<size_t>(j)] + x[static_cast<size_t>(j)];
    return NoiseAboutMeans(
        n, half, [&x](long j) { return x[static_cast<size_t>(j)]; },
        [&](long j) {
            const long lo = std::max(0L, j - half);
            const long hi = std::min(n, j + half + 1);
            return (sums[static_cast<size_t>(hi)] - sums[static_cast<size_t>(lo)]) / static_cast<double>(hi - lo);
        });
}

double CAutoMarkCalculation::TraceNoiseAboutCurve(const std::deque<float>& trace, long first, long last, long half)
{
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(trace.size()));
    half = std::max(half, 1L);
    const long span = 2 * half + 1;
    // The curve's bend is read from the means half + 1 samples either side, near enough to
    // follow a fast decay's bend, not its kinks (its onset, its peak): the curve reaches 2 half + 1
    // samples either side of a sample, and a stretch that holds fewer samples that far in from
    // both ends than that reach is read about the running mean.
    const long step = half + 1;
    const long reach = step + half;
    const long n = last - first;
    if (n < 3 * reach + 1)
        return TraceNoise(trace, first, last, half);
    const std::vector<float> x(trace.begin() + first, trace.begin() + last);
    std::vector<double> sums(static_cast<size_t>(n) + 1, 0.0);
    for (long j = 0; j < n; ++j)
        sums[static_cast<size_t>(j) + 1] = sums[static_cast<size_t>(j)] + x[static_cast<size_t>(j)];
    const double width = static_cast<double>(span);
    const auto mean = [&](long j) {
        return (sums[static_cast<size_t>(j + half + 1)] - sums[static_cast<size_t>(j - half)]) / width;
    };
    // The running mean of a curve lies off it by its bend times half (half + 1) / 6; the bend is
    // the second difference of the means `step` apart, which a quadratic's means share.
    const double bias = static_cast<double>(half * (half + 1)) / 6.0 / static_cast<double>(step * step);
    const auto curve = [&](long j) {
        return mean(j) - bias * (mean(j + step) - 2.0 * mean(j) + mean(j - step));
    };
    // The deviation's variance under unit white noise: the sum of the squares of its weights.
    std::vector<double> weights(static_cast<size_t>(2 * reach + 1), 0.0);
    weights[static_cast<size_t>(reach)] = 1.0;
    for (long k = -half; k <= half; ++k) {
        weights[static_cast<size_t>(reach + k)] -= (1.0 + 2.0 * bias) / width;
        weights[static_cast<size_t>(reach + k + step)] += bias / width;
        weights[static_cast<size_t>(reach + k - step)] += bias / width;
    }
    double variance = 0.0;
    for (const double w : weights)
        variance += w * w;
    return NoiseAboutMeans(
        n - 2 * reach, reach, [&x, reach](long j) { return x[static_cast<size_t>(j + reach)]; },
        [&curve, reach](long j) { return curve(j + reach); }, variance);
}

double CAutoMarkCalculation::TraceNoise(const std::deque<float>& trace, long first, long last, long half,
                                        const std::vector<double>& means)
{
    half = std::max(half, 1L);
    if (first < 0 || last > static_cast<long>(trace.size()) || last - first < 2 ||
        static_cast<long>(means.size()) < last - first)
        return TraceNoise(trace, first, last, half);
    const std::vector<float> x(trace.begin() + first, trace.begin() + last);
    return NoiseAboutMeans(
        last - first, half, [&x](long j) { return x[static_cast<size_t>(j)]; },
        [&means](long j) { return means[static_cast<size_t>(j)]; });
}

int CAutoMarkCalculation::FindMaxMinIndices(const std::deque<float>& data, const std::deque<float>& detector,
                                            std::vector<int>& maxima, std::vector<int>& minima, int count, float a,
                                            float b, int first, int last) const
{
    maxima.clear();
    minima.clear();
    long offset = 0;
    if (!ClipRange(data, detector, count, first, last, offset))
        return 0;
    const DequeDetector det{detector, offset};
    const float H = std::max(a, b);
    const float L = std::min(a, b);
    long i = first;
    while (i < last && det(i) < H)
        ++i;
    long start = 0;
    long maxCand = 0;
    long minCand = -1;
    long scan = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;
    bool fresh = true;
    while (i < last) {
        if (fresh) {
            maximum = minimum = data[static_cast<size_t>(start)];
            scan = start;
            fresh = false;
        }
        ++i;
        while (i < last && det(i) >= L)
            ++i;
        const bool closed = i < last;
        for (long j = scan; j < i; ++j) {
            const float v = data[static_cast<size_t>(j)];
            if (v > maximum) {
                maximum = v;
                maxCand = j;
            }
            if (v < minimum) {
                minimum = v;
                minCand = j;
            }
        }
        scan = std::max(scan, i);
        if (closed && minCand > 0 && minCand >= start && maxCand > 0 && maxCand > start) {
            if (first < maxCand && maxCand < last && first < minCand && minCand < last) {
                maxima.push_back(static_cast<int>(maxCand));
                minima.push_back(static_cast<int>(minCand));
            }
            start = i;
            minCand = i;
            fresh = true;
        }
        ++i;
        while (i < last && det(i) < H)
            ++i;
    }
    return 0;
}

int CAutoMarkCalculation::FindMaxVctrIndices(const std::deque<float>& data, const std::deque<float>& detect,
                                             std::vector<int>& indexes, int count, float upper, float lower,
                                             int first, int last, int min_distance, CProgress* progress) const
{
    indexes.clear();
    long offset = 0;
    if (!ClipRange(data, detect, count, first, last, offset))
        return 0;
    const DequeDetector det{detect, offset};
    const float H = std::max(upper, lower);
    const float L = std::min(upper, lower);
    int found = 0;
    long i = first;
    while (i < last && det(i) < H)
        ++i;
    long start = first;
    long cand = first;
    long next = first;
    while (i < last) {
        float maximum = -1.0e9f;
        ++i;
        while (i < last && det(i) >= L)
            ++i;
        for (long j = start; j < i; ++j)
            if (data[static_cast<size_t>(j)] > maximum) {
                maximum = data[static_cast<size_t>(j)];
                cand = j;
            }
        if (cand > 0 && cand >= start && i > next && first < cand && cand < last) {
            indexes.push_back(static_cast<int>(cand));
            next = cand + min_distance;
            ReportCycle(progress, found);
        }
        start = i;
        ++i;
        while (i < last && det(i) < H)
            ++i;
    }
    return 0;
}

namespace {
// A beat the detector missed (the noise of an electrode in motion kept a low R wave's upstroke
// below its threshold) leaves a gap between two beats of more than one and a half of their
// median spacing; no rhythm the search is meant for skips a beat without a pause that long. The
// gap is searched again for the steepest rise over the 40 ms before a point (`rise_of`), farther
// than `refractory` from the beats either side: where it rises by half the median beat's rise
// (`typical`) it is a beat, its fiducial point the highest `value` within `reach` of that point
// (the top of the rise). A dropped beat (a P wave without its QRS), a T wave or a swing of the
// baseline rises far less. A gap that held several missed beats (a run of low R waves) is
// searched again on either side of each beat found, until no gap left is that long or none
// holds such a rise. So is the stretch before the first beat, which a beat of the rhythm lies
// in where it is longer than their median spacing (the detector misses a first low R wave as it
// does any other). A missed beat may follow the beat before it sooner than the highest rate's
// spacing that keeps the detector off a T wave (a premature beat 250 ms after a beat at 150 bpm,
// where a highest rate of 200 bpm spaces beats 300 ms apart): a gap is searched from the
// ventricles' refractory period (`refractory`) after the beat before it to the same before the
// beat after it.
template <typename Rise, typename Value, typename Jump>
void SearchBackMissedBeats(std::vector<int>& indexes, const Rise& rise_of, const Value& value, long reach,
                           double typical, long first, long end, long refractory, const Jump& jump_at,
                           long jump_reach)
{
    if (indexes.size() < 3 || !(typical > 0.0))
        return;
    std::vector<long> spacings;
    for (size_t k = 1; k < indexes.size(); ++k)
        spacings.push_back(indexes[k] - indexes[k - 1]);
    const double median = robust::Median(spacings, robust::EvenCount::UpperMiddle);
    // Each pass finds at most one beat in each gap: a run of up to that many missed beats in a
    // row is filled.
    constexpr int kMostPasses = 32;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        std::vector<int> found;
        // Gap 0 is the stretch from the search's start to the first beat.
        for (size_t k = 0; k < indexes.size(); ++k) {
            const long a = k == 0 ? first : indexes[k - 1];
            const long b = indexes[k];
            if (!(static_cast<double>(b - a) > (k == 0 ? 1.0 : kSearchBackSpacings) * median))
                continue;
            // A jump of the electrode is no missed beat: the steepest rise is sought again away
            // from each jump found (a few at most in one gap).
            std::vector<std::pair<long, long>> jumps;
            for (int tries = 0; tries < 4; ++tries) {
                long best = -1;
                double steepest = 0.0;
                for (long j = std::max(first, k == 0 ? a : a + refractory); j < std::min(end, b - refractory); ++j) {
                    if (std::any_of(jumps.begin(), jumps.end(),
                                    [j](const std::pair<long, long>& s) { return j >= s.first && j < s.second; }))
                        continue;
                    const double rise = rise_of(j);
                    if (rise > steepest) {
                        steepest = rise;
                        best = j;
                    }
                }
                if (best < 0 || !(steepest >= kSearchBackRiseFraction * typical))
                    break;
                long top = best;
                for (long j = std::max(first, best - reach); j <= std::min(end - 1, best + reach); ++j)
                    if (value(j) > value(top))
                        top = j;
                if (jump_at(top)) {
                    jumps.emplace_back(top - jump_reach, top + jump_reach);
                    continue;
                }
                if (top > first && top > a && top < b)
                    found.push_back(static_cast<int>(top));
                break;
            }
        }
        if (found.empty())
            return;
        indexes.insert(indexes.end(), found.begin(), found.end());
        std::sort(indexes.begin(), indexes.end());
    }
}
} // namespace

int CAutoMarkCalculation::FindMaxVctrIndicesFromDerivative(const std::deque<float>& data, std::vector<int>& indexes,
                                                           float upper, float lower, int first, int last,
                                                           int min_distance, CProgress* progress, float rate,
                                                           bool inverted, const std::deque<float>* peaks_on) const
{
    indexes.clear();
    const long size = static_cast<long>(data.size());
    if (size <= 5)
        return 0;
    if (first < 0)
        first = 0;
    const long end = last < 0 ? size : std::min(static_cast<long>(last), size);
    if (first >= end)
        return 0;
    const std::deque<float>& fiducial = peaks_on && peaks_on->size() == data.size() ? *peaks_on : data;
    // The inverted series -data has the derivative -d: its thresholds are the negated ones.
    const float sign = inverted ? -1.0f : 1.0f;
    const float H = inverted ? -std::min(upper, lower) : std::max(upper, lower);
    const float L = inverted ? -std::max(upper, lower) : std::min(upper, lower);
    const double scale = sign * rate / 9.0;
    // Thresholds without a band between them (a flat channel's) find no excursion.
    if (!(H > L))
        return 0;

    // The detector follows i: the register holds the samples up to i, from the six before the
    // first one searched (a register primed with another sample would start on a step).
    const long primed = std::max(0L, static_cast<long>(first) - 6);
    CTvxThreeSampleDerivative<float> reg(data[static_cast<size_t>(primed)]);
    for (long k = primed + 1; k < first; ++k)
        reg.Push(data[static_cast<size_t>(k)]);
    long i = first;
    reg.Push(data[static_cast<size_t>(i)]);
    double d = reg.Difference() * scale;
    auto step = [&]() {
        ++i;
        if (i < end) {
            reg.Push(data[static_cast<size_t>(i)]);
            d = reg.Difference() * scale;
        }
    };

    // A sample without a value (a gap, NaN) makes no slope: the detector neither rises nor stays
    // up over it, and moves on.
    // A QRS complex runs from the detector's rise above H to its fall below L (at most
    // `longest` samples on: a wide beat whose fall stays above L, such as a premature beat of
    // another shape, ends there), and on over each further such excursion that rises within
    // `joined` samples of the last one's fall (the second peak of a notched QRS, the return of a
    // deep S wave); its fiducial point is the complex's largest value. A complex ending within
    // `min_distance` of the last beat is none.
    const long joined = std::max(2L, std::min(std::lround(kQrsJoinMs * rate / 1000.0),
                                              std::lround(kQrsJoinShareOfSpacing * min_distance)));
    const long longest = std::max(joined, std::lround(kQrsLongestMs * rate / 1000.0));
    int found = 0;
    long next = first;
    const long rise_span = std::max(1L, std::lround(kQrsRiseMs * rate / 1000.0));
    // Two peaks of one complex or of two close ones (a notched QRS) are weighed on the series
    // the fiducial points are read on.
    const auto rise_of = [&](long j) {
        float lowest = sign * fiducial[static_cast<size_t>(j)];
        for (long k = std::max(0L, j - rise_span); k < j; ++k)
            lowest = std::min(lowest, sign * fiducial[static_cast<size_t>(k)]);
        return sign * fiducial[static_cast<size_t>(j)] - lowest;
    };
    // A point whose rise over the 100 ms before it (at least over the detector's span) is made
    // mostly between two samples, and not undone within the longest QRS as a wave wrapped beyond
    // the unit's range is, lies on a jump.
    const auto value_at = [&](long j) { return static_cast<double>(sign * data[static_cast<size_t>(j)]); };
    const auto jump_within = [&](long j) {
        double steepest = 0.0;
        long at = -1;
        double lowest = value_at(j);
        for (long k = std::max(1L, j - std::max(rise_span, 6L)); k <= j; ++k) {
            lowest = std::min(lowest, value_at(k - 1));
            if (const double step = value_at(k) - value_at(k - 1); step > steepest) {
                steepest = step;
                at = k;
            }
        }
        if (!(steepest > kJumpShareOfRise * (value_at(j) - lowest)))
            return false;
        for (long k = std::max(1L, at - longest); k < std::min(end, at + longest); ++k)
            if (value_at(k - 1) - value_at(k) > 0.5 * steepest)
                return false;
        return true;
    };
    // Two peaks closer than the highest rate allows are one complex where the lead stays more
    // than halfway up the lower one between them (the notch of a notched QRS): its peak is the
    // higher one. Where it comes back nearer the level the first rose from than that (the ST
    // segment between an R wave and its T wave, the rest between a T wave and the next R), they
    // are two waves, and the beat is the one rising more steeply, as a QRS does and a T wave,
    // rising over 100-200 ms, does not, however tall: the pair is settled once that steepness can
    // be read (`rivals`).
    const auto fiducial_at = [&](long j) { return static_cast<double>(sign * fiducial[static_cast<size_t>(j)]); };
    const auto one_complex = [&](long a, long b) {
        double base = fiducial_at(a);
        for (long k = std::max(0L, a - rise_span); k < a; ++k)
            base = std::min(base, fiducial_at(k));
        double dip = std::min(fiducial_at(a), fiducial_at(b));
        const double lower = dip;
        for (long k = a + 1; k < b; ++k)
            dip = std::min(dip, fiducial_at(k));
        return dip - base > 0.5 * (lower - base);
    };
    std::vector<std::pair<int, int>> rivals;
    while (i < end && !(d >= H))
        step();
    while (i < end) {
        long cand = -1;
        float maximum = -std::numeric_limits<float>::infinity();
        long scan = std::max(static_cast<long>(first), i - 2);
        const long rise = i;
        long fall = i;
        bool cut = false;
        for (;;) {
            while (i < end && d >= L && i - rise < longest)
                step();
            fall = i;
            for (; scan < i && scan < end; ++scan)
                if (sign * fiducial[static_cast<size_t>(scan)] > maximum) {
                    maximum = sign * fiducial[static_cast<size_t>(scan)];
                    cand = scan;
                }
            if (d >= L) {
                cut = i < end; // cut off at `longest`
                break;
            }
            while (i < end && !(d >= H) && i - fall < joined)
                step();
            if (i >= end || !(d >= H))
                break;
        }
        // A complex along which the lead rose all through the longest QRS (the detector never
        // turned below 0) is the slow return after a jump or a swing of the baseline: a QRS turns
        // within it. One that makes most of its rise between two samples, and does not jump back
        // within the longest QRS as a wave wrapped beyond the unit's range does, is the jump.
        // Neither is a beat, nor takes a beat's place.
        const auto rose_throughout = [&]() {
            // The detector reads six samples: over fewer it shows no turn.
            if (!cut || fall - rise <= 6)
                return false;
            for (long j = std::max(rise, 5L); j < fall; ++j) {
                const double turn = value_at(j) + value_at(j - 1) + value_at(j - 2) - value_at(j - 3) -
                                    value_at(j - 4) - value_at(j - 5);
                if (!(turn > 0.0))
                    return false;
            }
            return true;
        };
        if (cand > first && cand < end && (rose_throughout() || jump_within(cand))) {
            // neither a beat nor one in place of the last
        } else if (cand > first && fall > next && cand < end) {
            indexes.push_back(static_cast<int>(cand));
            next = cand + min_distance;
            ReportCycle(progress, found);
        } else if (cand > first && cand < end && !indexes.empty() && one_complex(indexes.back(), cand)) {
            if (rise_of(cand) > rise_of(indexes.back())) {
                // A rival moved as far from the beat before it as the highest rate spaces beats
                // is a beat of its own.
                if (!rivals.empty() && rivals.back().second == indexes.back()) {
                    if (cand - rivals.back().first < min_distance)
                        rivals.back().second = static_cast<int>(cand);
                    else
                        rivals.pop_back();
                }
                indexes.back() = static_cast<int>(cand);
                next = cand + min_distance;
            }
        } else if (cand > first && cand < end && !indexes.empty()) {
            rivals.emplace_back(indexes.back(), static_cast<int>(cand));
            indexes.push_back(static_cast<int>(cand));
            next = cand + min_distance;
        }
        while (i < end && !(d >= H))
            step();
    }
    // Noise that sets the detector off between beats (an electrode in motion under a low-voltage
    // QRS) rises far less steeply than the R waves do.
    const long steep_half = std::lround(kSteepRiseSmoothMs * rate / 1000.0);
    const long steep_span = std::max(1L, std::lround(kSteepRiseMs * rate / 1000.0));
    const auto averaged_on = [&](const std::deque<float>& series, long j) {
        const long a = std::max(0L, j - steep_half);
        const long b = std::min(size - 1, j + steep_half);
        double sum = 0.0;
        for (long k = a; k <= b; ++k)
            sum += series[static_cast<size_t>(k)];
        return sign * sum / static_cast<double>(b - a + 1);
    };
    const auto steep_rise_on = [&](const std::deque<float>& series, long j) {
        const auto averaged = [&](long k) { return averaged_on(series, k); };
        // The peak of the averaged lead within the averaging's reach of the complex's peak, and
        // the rise to it over the span before that peak: a drop just after a top (where the lead
        // leaves a limit the amplifier held it at) is no rise.
        double top = averaged(j);
        long top_at = j;
        for (long k = std::max(0L, j - steep_half); k <= std::min(size - 1, j + steep_half); ++k)
            if (averaged(k) > top) {
                top = averaged(k);
                top_at = k;
            }
        double lowest = top;
        for (long k = std::max(0L, top_at - steep_span); k < top_at; ++k)
            lowest = std::min(lowest, averaged(k));
        return top - lowest;
    };
    const auto averaged = [&](long j) { return averaged_on(data, j); };
    const auto steep_rise_of = [&](long j) { return steep_rise_on(data, j); };
    std::vector<int> set_aside; // the rivals rising less steeply
    for (const auto& [a, b] : rivals) {
        const auto at_a = std::find(indexes.begin(), indexes.end(), a);
        const auto at_b = std::find(indexes.begin(), indexes.end(), b);
        if (at_a != indexes.end() && at_b != indexes.end()) {
            const auto lesser = steep_rise_on(fiducial, b) > steep_rise_on(fiducial, a) ? at_a : at_b;
            set_aside.push_back(*lesser);
            indexes.erase(lesser);
        }
    }
    if (indexes.size() >= 3) {
        std::vector<double> rises;
        for (const int k : indexes)
            rises.push_back(steep_rise_of(k));
        const double typical_rise = robust::Median(rises, robust::EvenCount::UpperMiddle);
        const double least = kLeastRiseFraction * typical_rise;
        std::erase_if(indexes, [&](int k) { return steep_rise_of(k) < least; });
        // The tall beats' median shape, sample by sample about their peaks, and how much of a
        // complex's window it explains (their correlation).
        const long half = std::max(2L, std::lround(kShapeHalfMs * rate / 1000.0));
        std::vector<int> tall;
        for (const int k : indexes)
            if (k - half >= 0 && k + half < size && steep_rise_of(k) >= kShapeCheckFraction * typical_rise)
                tall.push_back(k);
        std::vector<double> shape(static_cast<size_t>(2 * half + 1), 0.0);
        if (!tall.empty()) {
            std::vector<double> column(tall.size());
            for (long t = -half; t <= half; ++t) {
                for (size_t b = 0; b < tall.size(); ++b)
                    column[b] = averaged(tall[b] + t);
                shape[static_cast<size_t>(t + half)] = robust::Median(column, robust::EvenCount::UpperMiddle);
            }
        }
        const auto likeness = [&](long k) {
            double mx = 0.0, my = 0.0;
            const double n = static_cast<double>(2 * half + 1);
            for (long t = -half; t <= half; ++t) {
                mx += shape[static_cast<size_t>(t + half)];
                my += averaged(k + t);
            }
            mx /= n;
            my /= n;
            double sxy = 0.0, sxx = 0.0, syy = 0.0;
            for (long t = -half; t <= half; ++t) {
                const double x = shape[static_cast<size_t>(t + half)] - mx;
                const double y = averaged(k + t) - my;
                sxy += x * y;
                sxx += x * x;
                syy += y * y;
            }
            return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt(sxx * syy) : 0.0;
        };
        std::erase_if(indexes, [&](int k) {
            return k - half >= 0 && k + half < size && steep_rise_of(k) < kShapeCheckFraction * typical_rise &&
                   likeness(k) < kLeastLikeness;
        });
        // A rival rising as high as the tall beats do and with their shape is a beat of its
        // own, not the T wave of the beat before (which rises over 100-200 ms, and is
        // broader): the heart beats faster than the highest rate spaces beats, and the beats
        // are rejected for their R-R with that reason, not read at half their rate.
        // (One whose window runs off the data is judged by its rise alone, as above: at 2000
        // bpm a mouse's first beat after the opening lay within 50 ms of it and was lost.)
        const auto like_the_tall = [&](long k) {
            return steep_rise_of(k) >= kShapeCheckFraction * typical_rise &&
                   (k - half < 0 || k + half >= size || likeness(k) >= kLeastLikeness);
        };
        bool restored = false;
        for (const int k : set_aside)
            if (like_the_tall(k)) {
                indexes.push_back(k);
                restored = true;
            }
        if (restored)
            std::sort(indexes.begin(), indexes.end());
        const auto value = [&](long j) { return sign * data[static_cast<size_t>(j)]; };
        const long refractory = std::min(std::lround(kRefractoryShareOfSpacing * min_distance),
                                         std::lround(kRefractoryMs * rate / 1000.0));
        // Nor are two complexes closer than the ventricles' refractory period two beats: the one
        // rising less steeply is none (a T wave taller than its R wave, 150 ms after it at 150 bpm,
        // set the detector off under an electrode in motion; its fall, slower than a QRS's, ran
        // past the highest rate's spacing). That period is the preset's species': a heart beating
        // faster than it (a smaller species' analysed under a larger one's preset, a small dog's
        // preset on a heart at 640 bpm) beats so all along, each complex like the tall ones and
        // about the complexes' median spacing from the one before, and keeps every beat, to be
        // rejected for its R-R with that reason (here the lesser of each close pair had been dropped
        // in turn along the run, three beats of four, and the rest read at a quarter of the rate
        // and accepted). A T wave set off between two beats lies a fraction of that spacing from
        // its R wave.
        std::vector<long> spacings;
        for (size_t k = 1; k < indexes.size(); ++k)
            spacings.push_back(indexes[k] - indexes[k - 1]);
        const double median_spacing =
            spacings.empty() ? 0.0 : robust::Median(spacings, robust::EvenCount::UpperMiddle);
        const auto a_beat_each = [&](size_t k) {
            return static_cast<double>(indexes[k] - indexes[k - 1]) >= kRhythmShareOfSpacing * median_spacing &&
                   like_the_tall(indexes[k]) && like_the_tall(indexes[k - 1]);
        };
        for (size_t k = 1; k < indexes.size();) {
            if (indexes[k] - indexes[k - 1] >= refractory || a_beat_each(k)) {
                ++k;
                continue;
            }
            const size_t lesser = steep_rise_of(indexes[k]) < steep_rise_of(indexes[k - 1]) ? k : k - 1;
            indexes.erase(indexes.begin() + static_cast<std::ptrdiff_t>(lesser));
            k = std::max<size_t>(k - 1, 1);
        }
        SearchBackMissedBeats(indexes, steep_rise_of, value, steep_half, typical_rise, first, end, refractory,
                              jump_within, longest);
    }
    return 0;
}
