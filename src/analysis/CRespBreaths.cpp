#include "analysis/CRespBreaths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include <wx/intl.h>

#include "analysis/CAPOverlay.h"
#include "analysis/ChannelUnits.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/GaussJordan.h"
#include "dsp/Median.h"
#include "dsp/SampleGaps.h"
#include "dsp/StrokeSlope.h"

namespace {

// An inspiration begins where its flow leaves the level of a pause: this fraction of its peak
// flow, or kOnsetNoise times the flow's noise where that is more.
constexpr double kOnsetFraction = 0.05;
constexpr double kOnsetNoise = 4.0;
// The walk back from the peak flow passes dips of the flow where the volume lies more than this
// part of the way up the inspiration.
constexpr double kFootPart = 0.25;
// The walk down an inspiration's foot stops where the flow comes within this many deviations of
// the pause's flow noise of the drift's flow: below that, its fall is the noise's.
constexpr double kFootNoise = 2.0;
// Under noise, the onset is then taken back to where the volume in means (of up to kOnsetMeanSpan
// times the flow's span, as many as bring their noise to kOnsetMeanPart of the breath's volume)
// leaves the pause's level by kOnsetMeanNoise times their noise. The pause's level is the middle
// of the means within kPauseBand times their noise of the lowest, over kPauseSearch spans before.
// Means that overlap wander together: at 2.5 times their noise a wander of the late pause (with
// a leak's rise) carried a rat's onset 35 samples back into it.
constexpr double kOnsetMeanSpan = 2.5;
constexpr double kOnsetMeanPart = 0.003;
constexpr double kOnsetMeanNoise = 3.0;
constexpr double kPauseBand = 4.0;
constexpr long kPauseSearch = 10;
// The pause's own means scatter where it holds kPauseMeansLeast of them at least, and no flow
// below kExpiredPart of the typical expiratory peak (an expiration's).
constexpr long kPauseMeansLeast = 4;
// A pause's flow follows a leak's wave where the line through it changes by this many times the
// flow's scatter about it (see Leaves).
constexpr double kPauseLineChange = 2.0;
constexpr float kExpiredPart = 0.5f;
// An inspiration fills the lung by this many times the volume's noise at least: noise alone does
// not.
constexpr double kBreathClearOfNoise = 10.0;
// Where the trace holds kLevelsLeast inspirations so clear, each fills the lung by this many times
// the scatter of the end-expiratory levels from one to the next, beyond kWhiteScatter times the
// white part of the volume's noise (which the placing of a beginning under white noise gives
// them: up to 1.5 times under 2 % of it): a minute of low-passed noise alone filled it by up to
// 23 times that scatter (16 where it held 50 such inspirations and more), irregular breaths of
// 250 to 750 mL under 5 mL of it, also on a drift of 1 VT a minute, by 35 times and more. Noise
// low-passed at 5 to 15 Hz at 100 points a second keeps much of its deviation about a mean of
// five samples, and three times that took the whole scatter of its levels: the white part is
// read where low-passed noise has little of it (its fourth differences).
constexpr std::size_t kLevelsLeast = 7;
constexpr double kBreathClearOfLevels = 25.0;
constexpr double kWhiteScatter = 3.0;
// The scatter is read on a few levels, each of which enters its neighbours' strays as well as its
// own, and their deviation on the middle of a few strays: one level read up the foot of its
// inspiration (a first breath begun 18 samples late under noise low-passed at 2 Hz) took the read
// of 17 levels from 8.6 to 12.5, and two shallow breaths far from it, rising by 22 times that,
// were lost. Where the middle candidate rises by kBreathClearOfLevels times the scatter or more,
// which noise alone never did (above), the trace breathes, and a breath of kOneLevelPart of that
// middle rise or more need rise only kOneLevel of the margin: irregular breaths under low-passed
// noise, also on a leak's drift, were lost at 19 to 24 times the scatter. A leak's rise through
// the pause after the last breath (a seventh of the middle rise) keeps the whole margin; breaths
// of 250 to 750 mL rise by a third of the middle and more.
constexpr double kOneLevel = 0.75;
// The shallowest breath among them fills the lung by kCutPart of the middle one at least (250 to
// 750 mL about a middle of 500).
constexpr double kCutPart = 0.5;
constexpr double kCutLeast = 1.0 / 3.0;
// A leak's wave read off the end-expiratory levels is taken up to this many times the flow of
// their line (a wave of 0.075 Hz at a breath of 4 s: x / sin x = 1.98; of 0.1 Hz, 4.27: taken
// up by 2 at most, the beginnings on its fall lay up to 18 samples early at 100 points a second
// and 196 at 1000).
constexpr double kWaveFlowMost = 5.0;
// Of the levels' deviation, the part a leak's wave taken out of the volume leaves at most (see
// CRespBreaths::Find).
constexpr double kWaveLeaves = 0.5;
constexpr double kWaveTurns = 1.0;
constexpr double kOneLevelPart = 0.25;
// End-expiratory levels two breaths apart differ by under this part of what neighbours do where a
// wave turns by half its period a breath (see CRespBreaths::Find).
constexpr double kAlternating = 0.2;
// The levels' strays from the middle of their neighbours follow a curving drift where one
// level's and the next's correlate by more than kCurving (noise's by -0.29 in the middle, under
// 0.31 in 999 of 1000 draws of 15 levels); a level kLevelOutlier deviations of those strays from
// their middle is left out of the cubic.
constexpr double kCurving = 0.5;
constexpr double kLevelOutlier = 4.0;
// A leak's wave faster than the cubic follows (a sine of 250 mL at 0.05 to 0.1 Hz: 5 to 2.5
// levels a wave, which stray from the cubic through their neighbours by most of its height, and
// no breath was read) is still a smooth curve that the levels sample: the one interpolation
// through their neighbours that fits them all (SharedInterpolation) leaves their scatter at
// under 0.09 of their spread (over 18 such traces at 100 and 1000 points a second under white
// and low-passed noise), where over 3000 runs of noise alone it left 0.23 of it and more. Where
// it leaves under kSharedPart, that scatter is the levels'; it is fitted on kSharedLeast levels
// at least.
constexpr std::size_t kSharedLeast = 8;
constexpr double kSharedPart = 0.15;
// Noise low-passed near the sampling rate holds little of the sample-to-sample noise: at 100
// points a second low-passed at 12 to 17 Hz the noise of the samples about a mean of five reads
// under half its deviation, so that its excursions of four and a half deviations filled the lung
// by ten times that, while its fourth differences still pass much of it, and three times that
// white part took the whole scatter of the 7 to 50 levels; at 1000 a second low-passed at 22 to 38
// Hz it reads a tenth of the deviation, and the troughs of the excursions it then keeps scatter
// little against their rises. Of 2000 runs of noise alone (below) 16 to 32 read rows. Where
// the white part is under kWhiteLeast of the sample-to-sample noise and the candidates' middle rise
// under kFarAboveNoise times it, each breath also rises kBreathClearOfNoise times clear of the
// noise at its own rise time: over 6000 runs of noise alone (10 to 300 s, low-passed at 1 to 40 Hz,
// 0.5 to 50 of deviation, 100 and 1000 points a second) none rose by more than 0.89 of that, and
// where the scatter alone let one through, the middle rise was under 82 times the noise (a
// noise-free trace reads the bend of its breaths as its noise, and they rise by 600 times it and
// more). White noise, where the scatter is read well, is left to the scatter.
constexpr double kWhiteLeast = 0.5;
constexpr double kFarAboveNoise = 200.0;
// How much of the trace about a lone inspiration shows the noise under it, as a part of its own
// length, and how far that trace may range, as a part of its rise (see below).
constexpr double kLoneAbout = 0.5;
constexpr double kLoneRange = 0.25;
// Breaths of a lung fill it alike: two candidates whose rises, and rise times, lie within kAlike
// of each other's (see the onsets below).
constexpr double kAlike = 0.1;
// The breaths are followed on the flow over a fiftieth of the typical breath either side, whose
// noise is a small part of the three-sample flow's in a slow breath.
constexpr double kFlowSpan = 0.02;
// The typical breath is first read on the flow of 50-ms means; a wider span of them is taken where
// it lengthens the typical breath by more than kCoarseLonger and stays within kCoarseSpanMost of it.
constexpr double kCoarseLonger = 1.2;
constexpr double kCoarseSpanMost = 0.125;
// The typical breath is the breaths' own, not the pauses between them: at most kOwnBreath times the
// middle of their inspirations and expirations as the flow reads them (from the rise above the
// rising threshold to the last fall below the falling one; 0.94 of a half-cosine breath at the
// default sensitivity). Two breaths 20 s apart were read as a breath of 20 s, and the second's
// inspiration of 1.6 s, under 15 % of it, taken for a cough's returning air.
constexpr double kOwnBreath = 1.5;
// The peak flows are read on the flow over a tenth of the inspiration (or expiration) either
// side, which the noise of the three-sample flow does not raise: at 6 breaths a minute 0.5 mL of
// noise raised its peak by 6 %.
constexpr double kPeakFlowSpan = 0.1;
// Where the noise of a fit over that span is more than this part of the peak, the peak is fitted
// over a wider reach that brings it there, up to kPeakFlowReach of the inspiration (or
// expiration) either side: the largest of a noisy flow lies above its top (at 1 % of noise, 9 %).
constexpr double kPeakFlowNoise = 0.003;
constexpr double kPeakFlowReach = 0.4;
// A cough's burst, and the return of its air, last under this part of the typical breath.
constexpr double kCoughPart = 0.15;

// Scratch space of a thread, kept between calls: a cursor move recalculates over the same points,
// and fresh memory for a million of them costs as much as a pass over them. 0 holds the volume,
// 1 a flow, 2 the volume's means, 3 the noise's deviations.
std::vector<float>& Scratch(int k)
{
    thread_local std::vector<float> scratch[4];
    return scratch[k];
}

// Running sums of a stretch of samples, kept between calls as the scratch space is.
std::vector<double>& RunningSums()
{
    thread_local std::vector<double> sums;
    return sums;
}

std::vector<double>& NearTheLowest()
{
    thread_local std::vector<double> near;
    return near;
}

// The median size of `filter(i)` (a filter of the samples i - 2 to i + 2) over at most 100 000
// samples spread evenly over the trace `v` of five samples or more.
template <class Filter> double MedianSizeOverTrace(const std::vector<float>& v, const Filter& filter)
{
    const size_t n = v.size();
    const size_t stride = std::max<size_t>(1, n / 100000);
    std::vector<float>& sizes = Scratch(3);
    sizes.clear();
    for (size_t i = 2; i + 2 < n; i += stride)
        sizes.push_back(static_cast<float>(std::fabs(filter(i))));
    return robust::Median(sizes, robust::EvenCount::UpperMiddle);
}

// The noise of a volume trace: the spread of the samples about their running mean over five
// (the median absolute deviation, as a standard deviation), from at most 100 000 of them spread
// over the trace.
double VolumeNoise(const std::vector<float>& v)
{
    if (v.size() < 5)
        return 0.0;
    const double deviation = MedianSizeOverTrace(v, [&v](size_t i) {
        const double sum = static_cast<double>(v[i - 2]) + v[i - 1] + v[i] + v[i + 1] + v[i + 2];
        return v[i] - sum / 5.0;
    });
    // The deviation from a mean of five that holds the sample itself has the variance 4/5.
    return 1.4826 * deviation / std::sqrt(0.8);
}

// The white part of the noise of a volume trace: the spread of its fourth differences (1, -4, 6,
// -4, 1; 70 times white noise's variance), which pass little of a noise low-passed below a tenth
// of the sampling rate (2 % of its variance at that tenth) and nothing of a breath, as a
// standard deviation, from at most 100 000 of them spread over the trace.
double WhiteNoisePart(const std::vector<float>& v)
{
    if (v.size() < 5)
        return 0.0;
    const double difference = MedianSizeOverTrace(v, [&v](size_t i) {
        return static_cast<double>(v[i - 2]) - 4.0 * v[i - 1] + 6.0 * v[i] - 4.0 * v[i + 1] + v[i + 2];
    });
    return 1.4826 * difference / std::sqrt(70.0);
}

// Whether the trace `v` shows noise where it changes: the white part of its noise (as
// WhiteNoisePart reads it, over the samples amid five that do not all hold one value) above
// kShowsNoise of its range. A generated trace without noise shows only the rounding of its
// numbers there, and its pauses hold one value exactly; a recording's pauses move with its noise,
// and a stretch of it that holds one value is a spirometer pinned there.
constexpr double kShowsNoise = 1e-5;
bool ShowsNoise(const std::vector<float>& v)
{
    const size_t n = v.size();
    if (n < 5)
        return false;
    std::vector<float>& sizes = Scratch(3);
    sizes.clear();
    float low = v[0], high = v[0];
    for (size_t i = 2; i + 2 < n; ++i) {
        low = std::min(low, v[i]);
        high = std::max(high, v[i]);
        if (v[i - 2] == v[i] && v[i - 1] == v[i] && v[i + 1] == v[i] && v[i + 2] == v[i])
            continue;
        sizes.push_back(static_cast<float>(std::fabs(static_cast<double>(v[i - 2]) - 4.0 * v[i - 1] + 6.0 * v[i] -
                                                     4.0 * v[i + 1] + v[i + 2])));
    }
    if (sizes.empty())
        return false;
    const double white = 1.4826 * robust::Median(sizes, robust::EvenCount::UpperMiddle) / std::sqrt(70.0);
    return white > kShowsNoise * (static_cast<double>(high) - low);
}

// The flow of `v` at every sample into `flow`: the difference of the means of `half` samples after
// and before it, per second; at the ends, of as many as there are. Its typical extremes are
// TypicalFlowExtremes'.
void SpanFlow(const std::vector<float>& v, long half, double rate, std::vector<float>& flow)
{
    const long n = static_cast<long>(v.size());
    half = std::max(1L, half);
    // Every sample but the first is written below.
    flow.resize(static_cast<size_t>(n));
    if (n > 0)
        flow[0] = 0.0f;
    const auto Ends = [&](long i) {
        const long h = std::min({half, i, n - i});
        double before = 0.0, after = 0.0;
        for (long k = i - h; k < i; ++k)
            before += v[static_cast<size_t>(k)];
        for (long k = i; k < i + h; ++k)
            after += v[static_cast<size_t>(k)];
        flow[static_cast<size_t>(i)] = static_cast<float>((after - before) * rate / static_cast<double>(h * h));
    };
    // Where a whole span fits either side, the two sums move on by a sample each.
    const long from = half;
    const long to = n - half; // the last sample with `half` samples from it on
    for (long i = 1; i < std::min(from, n); ++i)
        Ends(i);
    if (from <= to) {
        double before = 0.0, after = 0.0;
        for (long k = 0; k < half; ++k)
            before += v[static_cast<size_t>(k)];
        for (long k = half; k < 2 * half; ++k)
            after += v[static_cast<size_t>(k)];
        const double scale = rate / static_cast<double>(half * half);
        const float* x = v.data();
        float* out = flow.data();
        out[from] = static_cast<float>((after - before) * scale);
        for (long i = from + 1; i <= to; ++i) {
            before += static_cast<double>(x[i - 1]) - x[i - 1 - half];
            after += static_cast<double>(x[i + half - 1]) - x[i - 1];
            out[i] = static_cast<float>((after - before) * scale);
        }
    }
    for (long i = std::max(from, to + 1); i < n; ++i)
        Ends(i);
}

// The flow's typical extremes over the samples where its whole span of `half` fits: the tenth of
// its positive values that are largest begins at `largest`, the tenth of its negative ones that
// are most negative at `smallest` (0 where it has none). A breath's flow spends a fifth of each
// half of it within 5 % of its peak, so these are its peak flows within a few percent; a cough's
// burst, ten times the tidal flow and a twentieth of a breath long, would set the extremes
// themselves, and the thresholds made from them then passed over every other breath.
void TypicalFlowExtremes(const std::vector<float>& flow, long half, float& smallest, float& largest)
{
    thread_local std::vector<float> positive, negative;
    positive.clear();
    negative.clear();
    const long n = static_cast<long>(flow.size());
    half = std::max(1L, half);
    for (long i = half; i + half <= n; ++i) {
        const float f = flow[static_cast<size_t>(i)];
        if (f > 0.0f)
            positive.push_back(f);
        else if (f < 0.0f)
            negative.push_back(-f);
    }
    const auto TopTenth = [](std::vector<float>& values) {
        if (values.empty())
            return 0.0f;
        const auto at = values.begin() + static_cast<std::ptrdiff_t>(0.9 * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), at, values.end());
        return *at;
    };
    largest = TopTenth(positive);
    smallest = -TopTenth(negative);
}

// The noise of SpanFlow for white noise `noise` on the volume.
double SpanFlowNoise(double noise, long half, double rate)
{
    half = std::max(1L, half);
    return noise * rate * std::sqrt(2.0 / static_cast<double>(half)) / static_cast<double>(half);
}

// An inspiration of a flow: the sample of its rise and of the expiration after it (n when none),
// its peak flow and the volume's top between them.
struct Inspiration
{
    long rise;
    long expiration;
    float peak;
    float top;
    long peak_at; // the sample of the peak flow (the rise when none is read)
    long after = 0; // its beginning lies no earlier than this sample
};

// The inspirations of `flow` (of the volume `v`, over `span` samples either side): each a rise
// above `high` after it fell below `low` (an expiration), the first one also; its peak read where
// the whole span fits.
std::vector<Inspiration> Inspirations(const std::vector<float>& flow, const std::vector<float>& v, long span,
                                      float high, float low)
{
    std::vector<Inspiration> found;
    const long n = static_cast<long>(std::min(flow.size(), v.size()));
    long j = 0;
    while (j < n) {
        while (j < n && !(flow[static_cast<size_t>(j)] > high))
            ++j;
        if (j >= n)
            break;
        Inspiration in{j, j, high, v[static_cast<size_t>(j)], j};
        while (in.expiration < n && !(flow[static_cast<size_t>(in.expiration)] < low)) {
            if (in.expiration >= span && in.expiration < n - span &&
                flow[static_cast<size_t>(in.expiration)] > in.peak) {
                in.peak = flow[static_cast<size_t>(in.expiration)];
                in.peak_at = in.expiration;
            }
            in.top = std::max(in.top, v[static_cast<size_t>(in.expiration)]);
            ++in.expiration;
        }
        found.push_back(in);
        j = in.expiration;
    }
    return found;
}

// The largest (`sign` 1) or the most negative (-1) value of SpanFlow(v, half) in [from, to).
double PeakFlow(const std::vector<float>& v, long from, long to, long half, double rate, int sign)
{
    const long n = static_cast<long>(v.size());
    half = std::max(1L, half);
    from = std::max(from, half);
    to = std::min(to, n - half + 1);
    if (from >= to)
        return 0.0;
    double before = 0.0, after = 0.0;
    for (long k = from - half; k < from; ++k)
        before += v[static_cast<size_t>(k)];
    for (long k = from; k < from + half; ++k)
        after += v[static_cast<size_t>(k)];
    double best = sign * (after - before);
    for (long i = from + 1; i < to; ++i) {
        before += v[static_cast<size_t>(i - 1)] - v[static_cast<size_t>(i - 1 - half)];
        after += v[static_cast<size_t>(i + half - 1)] - v[static_cast<size_t>(i - 1)];
        best = std::max(best, sign * (after - before));
    }
    return sign * best * rate / static_cast<double>(half * half);
}

// The top of the flow of `v` (`sign` 1: the largest, -1: the most negative) within [from, to),
// read through the noise: a cubic fitted by least squares to the volume over `reach` samples
// either side of `at` (moved once to the top it finds), whose slope's extreme is the reading.
// Negative when the samples do not hold a top (too few, or no bend).
double FitPeakFlow(const std::vector<float>& v, long from, long to, long at, long reach, double rate, int sign)
{
    from = std::max(from, 0L);
    to = std::min(to, static_cast<long>(v.size()));
    double best = -1.0;
    for (int pass = 0; pass < 2; ++pass) {
        const long lo = std::max(from, at - reach);
        const long hi = std::min(to, at + reach + 1);
        if (hi - lo < 7 || reach < 3)
            return best;
        // Sums of the powers of x = (i - at) / reach and of the volume against them.
        double m[7] = {}, r[4] = {};
        const double scale = static_cast<double>(reach);
        const double origin = v[static_cast<size_t>(at)];
        for (long i = lo; i < hi; ++i) {
            const double x = static_cast<double>(i - at) / scale;
            const double y = sign * (v[static_cast<size_t>(i)] - origin);
            double p = 1.0;
            for (int k = 0; k < 7; ++k) {
                m[k] += p;
                if (k < 4)
                    r[k] += p * y;
                p *= x;
            }
        }
        double a[4][5];
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col)
                a[row][col] = m[row + col];
            a[row][4] = r[row];
        }
        if (!gaussjordan::Solve(a, 4, 5, 1e-12))
            return best;
        const double c1 = a[1][4] / a[1][1], c2 = a[2][4] / a[2][2], c3 = a[3][4] / a[3][3];
        // The slope c1 + 2 c2 x + 3 c3 x^2 bends down to its top only where c3 < 0.
        if (!(c3 < 0.0))
            return best;
        const double x_min = static_cast<double>(lo - at) / scale, x_max = static_cast<double>(hi - 1 - at) / scale;
        const double top = std::clamp(-c2 / (3.0 * c3), x_min, x_max);
        best = (c1 + 2.0 * c2 * top + 3.0 * c3 * top * top) * rate / scale;
        const long moved = at + std::lround(top * scale);
        if (std::fabs(top) <= 0.25 || moved == at)
            break;
        at = std::clamp(moved, from, to - 1);
    }
    return best;
}

// An inspiration clear of the sample-to-sample noise: its beginning, the sample of its top, where
// the volume is back down, the end-expiratory level before it and its rise.
struct Candidate
{
    long onset;
    long top_at;
    long back;
    double level;
    double rise;
    double peak; // its peak flow
    // The data's end cuts it off (no expiration after it) after a pause (no expiration just
    // before it).
    bool cut_after_pause = false;
    // The data's end cuts it off (no expiration after it), after a pause or not.
    bool cut = false;
    // For such a one, what the pause's own flow before it makes over its rise time.
    double pause_rise = 0.0;
};

// The levels' scatter about the one interpolation through their neighbours that fits them all,
// L(k) = c + a (L(k-1) + L(k+1)) + b (L(k-2) + L(k+2)) by least squares (a sampled sine of any
// frequency under half the levels' own, and a line, follow such a rule exactly), as the deviation
// of a level (the residuals' over their degrees of freedom, divided by the interpolation's gain
// on noise, 1 + 2 a^2 + 2 b^2), into `fitted`; the spread of the levels themselves into `spread`.
// False with fewer than kSharedLeast levels to fit.
bool SharedInterpolation(const std::vector<double>& levels, double& fitted, double& spread)
{
    const std::size_t m = levels.size();
    if (m < 4 + kSharedLeast)
        return false;
    double s[3][4] = {};
    for (std::size_t k = 2; k + 2 < m; ++k) {
        const double x[3] = {1.0, levels[k - 1] + levels[k + 1], levels[k - 2] + levels[k + 2]};
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 3; ++q)
                s[r][q] += x[r] * x[q];
            s[r][3] += x[r] * levels[k];
        }
    }
    if (!gaussjordan::Solve(s, 3, 4, 1e-12))
        return false;
    const double c = s[0][3] / s[0][0], a = s[1][3] / s[1][1], b = s[2][3] / s[2][2];
    double squares = 0.0, mean = 0.0, spread_squares = 0.0;
    for (std::size_t k = 2; k + 2 < m; ++k) {
        const double r = levels[k] - c - a * (levels[k - 1] + levels[k + 1]) - b * (levels[k - 2] + levels[k + 2]);
        squares += r * r;
        mean += levels[k];
    }
    const double count = static_cast<double>(m - 4);
    mean /= count;
    for (std::size_t k = 2; k + 2 < m; ++k)
        spread_squares += (levels[k] - mean) * (levels[k] - mean);
    fitted = std::sqrt(squares / (count - 3.0) / (1.0 + 2.0 * a * a + 2.0 * b * b));
    spread = std::sqrt(spread_squares / (count - 1.0));
    return true;
}

// The noise of `v` at the time scale of candidate `c`'s rise (as robust::NoiseAtTimeScale reads
// it: the lower quarter of the changes' deviations about their middle) between the candidates'
// breaths, from one's return to the next one's beginning (the data's ends may hold part-breaths,
// which are no noise), or about a lone one; over half the longest of those stretches where the
// rise takes longer (a slow wander of noise can rise for half the data), and over a span short
// enough that the stretches hold kIndependentChanges changes sharing no sample. Read over a
// shorter span than the rise, it is taken on towards the rise time, no further than the longest
// stretch, at the rate it grows from a kGrowthSpans-th of that span to the span (see below). Over
// the whole trace where the stretches hold too few changes (see below); 0 where it holds fewer
// than 16. Whether the noise is read at the rise time itself, into `shown`.
constexpr long kIndependentChanges = 16;
constexpr long kGrowthSpans = 16;

double NoiseBetween(const std::vector<float>& v, const std::vector<Candidate>& candidates, const Candidate& c,
                    bool* shown = nullptr)
{
    // A few candidates' breaths each come back down before the next begins; one whose return runs
    // past the next one's beginning is a wander of the noise that never comes back to where it
    // rose from, and the stretch about it (from the return of the one before to the beginning of
    // the next that comes back) is read as noise: taken as ending at the next one's beginning, it
    // left the stretches a few dozen samples at the troughs between the wanders, where the noise
    // changes least, and of 3200 traces of 2 to 20 s of noise alone (white and low-passed at 0.5
    // to 5 Hz, volume and flow channels, 100 and 1000 points a second, 20 draws) 194 read breaths
    // (a rat's flow noise low-passed at 2 Hz over 2 s, read at one sample, 8.45e-5 mL under a rise
    // of 0.12), now 97. Many candidates are judged against their levels as well, and there a
    // flow's noise integrated to the volume holds a breath's volume up past the next beginning
    // (a human's breaths under flow noise low-passed at 1 Hz).
    std::vector<std::pair<long, long>> stretches;
    {
        long from = -1;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const bool returns = k + 1 == candidates.size() || candidates.size() >= kLevelsLeast ||
                                 candidates[k].back <= candidates[k + 1].onset;
            if (!returns) {
                if (from < 0)
                    from = candidates[k].onset;
                continue;
            }
            if (from >= 0)
                stretches.emplace_back(from, candidates[k].onset);
            from = candidates[k].back;
        }
    }
    // A lone one has the trace about it.
    if (candidates.size() == 1) {
        stretches.emplace_back(0, c.onset);
        stretches.emplace_back(c.back, static_cast<long>(v.size()));
    }
    long longest = 0;
    for (const auto& [from, to] : stretches)
        longest = std::max(longest, to - from);
    // The whole trace as the one stretch the noise is read over.
    const auto OverWholeTrace = [&] {
        stretches.assign(1, {0L, static_cast<long>(v.size())});
        longest = static_cast<long>(v.size()) / 2;
    };
    // A lone one that leaves too little of the trace about it (a wander of noise that rises for
    // most of it) is read against the whole trace, in which it is one change of many.
    if (candidates.size() == 1 && longest < 2 * 16)
        OverWholeTrace();
    const long wanted = std::max(1L, c.top_at - c.onset);
    // The changes over a span are read where the stretches hold kIndependentChanges of them that
    // share no sample at least: changes that overlap follow one wander of the noise, and a few
    // stretches of a few spans each read a third of the noise and less.
    const auto Free = [&](long span) {
        long free = 0;
        for (const auto& [from, to] : stretches)
            free += std::max(0L, to - from - span);
        return free;
    };
    // The longest span up to the rise time, and up to half the longest stretch, that the
    // stretches hold so many changes of, stepping down to one sample.
    const auto LongestSpan = [&] {
        long span = std::min(wanted, longest / 2);
        while (span > 1 && Free(span) < kIndependentChanges * span)
            span = std::min(span - 1, span * 3 / 4);
        return span;
    };
    long lag = LongestSpan();
    // Where the stretches hold too few such changes at any span (the candidates' returns run past
    // the next one's beginning, as a noise's wander does that never comes back to where it rose
    // from), they show nothing of the noise, and it is read over the whole trace as for a lone
    // one: read as nothing, it let every rise of a few seconds of noise alone stand clear of it
    // (of 3200 traces of 2 to 20 s, white and low-passed at 0.5 to 5 Hz, on volume and flow
    // channels, 270 read breaths, 128 of them that way).
    if (lag < 1 || Free(lag) < kIndependentChanges * lag) {
        OverWholeTrace();
        lag = LongestSpan();
    }
    if (shown)
        *shown = lag >= wanted;
    if (lag < 1)
        return 0.0;
    const auto At = [&](long span) {
        std::vector<double> changes;
        for (const auto& [from, to] : stretches) {
            const long stride = std::max(1L, (to - from - span) / 4096);
            for (long j = from; j + span < to; j += stride)
                changes.push_back(static_cast<double>(v[static_cast<size_t>(j + span)]) - v[static_cast<size_t>(j)]);
        }
        return changes.size() < 16 ? 0.0 : robust::NoiseOfChanges(changes);
    };
    const double read = At(lag);
    if (lag >= wanted || lag < 2 || !(read > 0.0))
        return read;
    // Read over a shorter span than the rise takes, the noise is taken on to the rise time as it
    // grows from a kGrowthSpans-th of that span to the span (the power of the span it grows by,
    // between 0 and 1; over a ratio of two alone that power scattered by 0.4 from one draw to the
    // next): a flow's noise integrated to the volume wanders as the root of the time (white) or
    // faster (low-passed), a volume's own white noise does not grow. Read at the shorter span
    // alone, or over a few overlapping changes, noise alone rose by ten times it where the
    // stretches between the few candidates were short (a rodent's trace of a few seconds). Over
    // more than the longest stretch the stretches show nothing of how it grows, and a clean
    // breath's own return in them (which grows with the span as noise low-passed does) taken on
    // to the rise time over 50 times that span barred the last breath of a clean trace.
    const long base = std::max(1L, lag / kGrowthSpans);
    const double short_read = At(base);
    if (!(short_read > 0.0) || base >= lag)
        return read;
    const double growth =
        std::clamp(std::log(read / short_read) / std::log(static_cast<double>(lag) / static_cast<double>(base)), 0.0, 1.0);
    const long reach = std::min(wanted, std::max(lag, longest));
    return read * std::pow(static_cast<double>(reach) / static_cast<double>(lag), growth);
}

// A leak's wave under breaths of `typical` samples (two or more, over a trace of twice that at
// least), into `wave`: the mean of `recorded` over a typical breath about each sample, taken twice
// over (which leaves little of the breaths, however irregular), and once more each of the
// remainder twice (such means keep 55 % of a wave of 10 s over breaths of 4 s, the three passes
// 91 %); near the data's ends the means are those of the first or last typical breath's samples
// (a mean of the fewer samples there leans towards the pause or the breath the end holds, and
// left a rise of the wave's size in what remains, which read as a breath).
void LeakWave(const std::vector<double>& recorded, long typical, std::vector<double>& wave)
{
    const long n = static_cast<long>(recorded.size());
    std::vector<double> sums(static_cast<std::size_t>(n) + 1, 0.0);
    const auto Smooth = [&](const std::vector<double>& x, std::vector<double>& out) {
        for (long i = 0; i < n; ++i)
            sums[static_cast<std::size_t>(i) + 1] = sums[static_cast<std::size_t>(i)] + x[static_cast<std::size_t>(i)];
        out.resize(static_cast<std::size_t>(n));
        const long reach = typical / 2;
        for (long i = 0; i < n; ++i) {
            const long lo = std::clamp(i - reach, 0L, std::max(0L, n - 2 * reach - 1)), hi = std::min(n, lo + 2 * reach + 1);
            out[static_cast<std::size_t>(i)] =
                (sums[static_cast<std::size_t>(hi)] - sums[static_cast<std::size_t>(lo)]) / static_cast<double>(hi - lo);
        }
    };
    wave.assign(static_cast<std::size_t>(n), 0.0);
    std::vector<double> left = recorded, once, twice;
    for (int pass = 0; pass < 3; ++pass) {
        Smooth(left, once);
        Smooth(once, twice);
        for (long i = 0; i < n; ++i) {
            wave[static_cast<std::size_t>(i)] += twice[static_cast<std::size_t>(i)];
            left[static_cast<std::size_t>(i)] = recorded[static_cast<std::size_t>(i)] - wave[static_cast<std::size_t>(i)];
        }
    }
}

} // namespace

namespace {

// The breaths as CRespBreaths::Find reads them; with `given`, at those beginnings (found on the
// volume with a leak's wave taken out) instead of the ones read here. `typical_breath`, when
// given, becomes the typical breath's length in samples (0 where none was read). With
// `levels_free` a candidate need not stand clear of the levels' scatter (only of the noise, and
// as a part of the middle breath's rise and pace). `levels_spread`, when given, becomes the
// deviation of the candidates' end-expiratory levels (0 with fewer than two). `far_above_noise`,
// when given, says whether the middle candidate rises kFarAboveNoise times the volume's noise or
// more, which noise alone never did (see kFarAboveNoise); `merged_breaths`, whether one of the
// candidates holds two breaths or more under a mostly white noise (see below); `alternating`,
// whether the end-expiratory levels swing from one breath to the next with a wave of two
// breaths' period (see below).
int FindOnce(const CAPSignal& volume, const std::deque<float>& pressure, const std::vector<double>& params,
             double rate, float upper, float lower, long a, long b, std::vector<int>& bounds,
             std::vector<std::vector<double>>& rows, long& window, double litres, bool* above_noise,
             std::vector<int>* gap_breaths, std::vector<int>* pinned_breaths, bool* wandering_levels,
             const std::vector<long>* given, long* typical_breath, bool levels_free = false,
             double* levels_spread = nullptr, bool* far_above_noise = nullptr, bool* merged_breaths = nullptr,
             bool* alternating = nullptr)
{
    if (alternating)
        *alternating = false;
    if (far_above_noise)
        *far_above_noise = false;
    if (merged_breaths)
        *merged_breaths = false;
    if (levels_spread)
        *levels_spread = 0.0;
    if (typical_breath)
        *typical_breath = 0;
    if (wandering_levels)
        *wandering_levels = false;
    bounds.clear();
    if (gap_breaths)
        gap_breaths->clear();
    if (pinned_breaths)
        pinned_breaths->clear();
    rows.clear();
    window = 0;
    if (above_noise)
        *above_noise = false;
    const std::deque<float>& f = volume.Derivative();
    const long n = std::min(static_cast<long>(volume.Signal().size()), static_cast<long>(f.size()));
    if (n == 0 || !(rate > 0.0))
        return 0;
    // The samples in one piece, read many times over, and their means over 50 ms on the way.
    const long block = std::max(1L, std::lround(0.05 * rate));
    std::vector<float>& v = Scratch(0);
    std::vector<float>& means = Scratch(2);
    v.resize(static_cast<size_t>(n));
    means.clear();
    {
        auto in = volume.Signal().begin();
        float* out = v.data();
        double sum = 0.0;
        long left = block;
        for (long i = 0; i < n; ++i, ++in) {
            const float x = *in;
            out[i] = x;
            sum += x;
            if (--left == 0) {
                means.push_back(static_cast<float>(sum / static_cast<double>(block)));
                sum = 0.0;
                left = block;
            }
        }
    }
    a = std::max(a, 0L);
    b = std::min(b, n);
    const double noise = VolumeNoise(v);
    const double filled = kBreathClearOfNoise * noise;

    // The thresholds are those of the three-sample flow (its extremes divided by the sensitivity)
    // taken to the flow the breaths are followed on: the same part of its extremes, which the
    // three-sample flow's noise (large at a fast display rate) does not inflate.
    const double to_high = volume.DerivativeMax() > 0.0f ? std::max(upper, lower) / volume.DerivativeMax() : 0.0;
    const double to_low = volume.DerivativeMin() < 0.0f ? std::min(upper, lower) / volume.DerivativeMin() : 0.0;
    // Its extremes are those where its whole span fits, away from the data's ends.
    const auto Thresholds = [&](float smallest, float largest, float& high, float& low) {
        high = to_high > 0.0 && largest > 0.0f ? static_cast<float>(to_high * largest)
                                               : std::numeric_limits<float>::infinity();
        low = to_low > 0.0 && smallest < 0.0f ? static_cast<float>(to_low * smallest)
                                              : -std::numeric_limits<float>::infinity();
    };

    // The typical breath, from the inspirations that fill the lung clear of the noise on the
    // volume in means of 50 ms (its flow over 50 ms either side), sets the span of the flow the
    // breaths are followed on. The means' noise is the samples' over the root of their count: a
    // mouse's inspiration of 90 ms under 2 % of noise fills them by 15 % of VT, which is clear of
    // theirs though not of the samples' (its breaths were followed on the flow of single samples,
    // and lost).
    // A slow breath at a low sampling rate rises by little more than the means' noise from one
    // mean to the next: that flow splits each inspiration into several (a human's breath of 10 s
    // at 100 points a second under 2 % of noise read a third of its length). The flow is then
    // taken over twice as many means either side, as long as that lengthens the typical breath
    // and its span stays within kCoarseSpanMost of it.
    long half = 1;
    long typical_read = 0;
    {
        const double coarse_filled = filled / std::sqrt(static_cast<double>(block));
        std::vector<float>& coarse = Scratch(1);
        // The middle spacing of the inspirations on the flow over `span` means either side, at
        // most kOwnBreath times the middle of their own lengths; the one's own length where one
        // alone fills the lung clear of the noise, 0 where none does.
        const auto Typical = [&](long span) -> long {
            float smallest = 0.0f, largest = 0.0f;
            SpanFlow(means, span, rate / static_cast<double>(block), coarse);
            TypicalFlowExtremes(coarse, span, smallest, largest);
            float high = 0.0f, low = 0.0f;
            Thresholds(smallest, largest, high, low);
            std::vector<long> spacings, owns;
            long previous = -1;
            const std::vector<Inspiration> found = Inspirations(coarse, means, span, high, low);
            for (std::size_t k = 0; k < found.size(); ++k) {
                const Inspiration& in = found[k];
                if (in.top - means[static_cast<size_t>(in.rise)] < coarse_filled)
                    continue;
                if (previous >= 0)
                    spacings.push_back((in.rise - previous) * block);
                previous = in.rise;
                // Its own inspiration and expiration: about its peak flow while the flow stays
                // above the rising threshold, and about its expiration's most negative flow while
                // the flow stays below the falling one (noise in a pause before it that rose above
                // the threshold, with no expiration between, is no part of it).
                const long next = k + 1 < found.size() ? found[k + 1].rise : static_cast<long>(coarse.size());
                long filling = in.peak_at;
                while (filling > in.rise && coarse[static_cast<size_t>(filling - 1)] > high)
                    --filling;
                long emptied = in.expiration;
                for (long j = in.expiration; j < next; ++j)
                    if (coarse[static_cast<size_t>(j)] < coarse[static_cast<size_t>(emptied)])
                        emptied = j;
                while (emptied < next && coarse[static_cast<size_t>(emptied)] < low)
                    ++emptied;
                owns.push_back((emptied - filling) * block);
            }
            // A lone inspiration clear of the noise has no spacing to the next: its own length
            // is the typical breath. Read as none, its flow was followed over one sample either
            // side, whose noise under white noise of 1 % of its volume at 1000 points a second is
            // 7 times its peak flow, and a wander of the noise before it was read as the only
            // inspiration (or as one with it).
            if (owns.size() == 1)
                return owns.front();
            if (spacings.empty())
                return 0;
            const long spacing = static_cast<long>(robust::Median(spacings, robust::EvenCount::UpperMiddle));
            const long own = static_cast<long>(robust::Median(owns, robust::EvenCount::UpperMiddle));
            return std::min(spacing, std::lround(kOwnBreath * static_cast<double>(own)));
        };
        long span = 1;
        long typical = Typical(span);
        while (typical > 0 && static_cast<double>(2 * span * block) <= kCoarseSpanMost * static_cast<double>(typical)) {
            const long wider = Typical(2 * span);
            if (!(static_cast<double>(wider) > kCoarseLonger * static_cast<double>(typical)))
                break;
            span *= 2;
            typical = wider;
        }
        if (typical > 0)
            half = std::max(1L, std::lround(kFlowSpan * static_cast<double>(typical)));
        if (typical_breath)
            *typical_breath = typical;
        typical_read = typical;
    }
    std::vector<float>& flow = Scratch(1);
    float smallest = 0.0f, largest = 0.0f;
    SpanFlow(v, half, rate, flow);
    TypicalFlowExtremes(flow, half, smallest, largest);
    float high = 0.0f, low = 0.0f;
    Thresholds(smallest, largest, high, low);
    const double flow_noise = SpanFlowNoise(noise, half, rate);
    // The flow's noise where it leaves a pause: read as white from the volume's sample-to-sample
    // noise until the pauses are found, then as the flow's own scatter in them (see below).
    double pause_flow_noise = flow_noise;

    // Each inspiration begins where its flow leaves the level of the pause before it (walking back
    // from its rise, not past the expiration before it), then back while the volume keeps
    // falling by more than its noise: a pause's noise does not move it. The search runs over the
    // data, so that the breath that ends just before the selection's end, or before an
    // expiratory pause, is closed by the next one's beginning.
    std::vector<long> onsets;
    // Whether a lone inspiration read stands above the noise (see below).
    bool lone_above = true;
    std::vector<Candidate> candidates;
    // Whether the volume's noise is mostly white (see kWhiteLeast).
    const bool white = !(WhiteNoisePart(v) < kWhiteLeast * noise);
    long floor = 0;
    // The longest means the onset is placed on: a twentieth of the typical breath.
    const long longest = std::max(1L, std::lround(static_cast<double>(half) * kOnsetMeanSpan));
    // Whether the flow over 2 kPauseSearch spans before `onset` holds an expiration: a flow below
    // kExpiredPart of the typical expiratory peak, which a pause's noise does not reach.
    // About a drift of `drift` flow, where one is known, and to `part` of that peak.
    const auto Expired = [&](long onset, double drift = 0.0, double part = kExpiredPart) {
        for (long k = std::max(0L, onset - 2 * kPauseSearch * half); k < onset; ++k)
            if (flow[static_cast<size_t>(k)] - drift < part * smallest)
                return true;
        return false;
    };
    // The line through the flow over [from, to) (three samples or more): its value at `to` into
    // `at_end`, its slope a sample into `slope`; whether it changes over them by kPauseLineChange
    // times the flow's scatter about it (a leak's wave through a pause, where a wander of
    // low-passed noise scatters about its line by as much as the line changes).
    const auto PauseLine = [&](long from, long to, double& at_end, double& slope) {
        const automark::StraightLine line = automark::FitStraightLine(flow, from, to - 1);
        slope = line.slope;
        at_end = line.At(static_cast<double>(to));
        double squares = 0.0;
        for (long t = from; t < to; ++t) {
            const double e = flow[static_cast<size_t>(t)] - line.At(static_cast<double>(t));
            squares += e * e;
        }
        const double count = static_cast<double>(to - from);
        return std::fabs(slope) * count > kPauseLineChange * std::sqrt(squares / (count - 2.0));
    };
    // Where the flow of an inspiration leaves the level of a pause: back from its peak flow, so
    // that noise in the pause that rose above the rising threshold before the inspiration (and
    // did not fall below the falling one) is no part of it, not past the expiration before
    // (`floor`, which becomes the end of a leading pause where one is read).
    const auto Leaves = [&](const Inspiration& in, long& floor) {
        const double level = std::max(kOnsetFraction * in.peak, kOnsetNoise * flow_noise);
        const float leave = std::min(static_cast<float>(level), high);
        long onset = std::max(in.rise, in.peak_at);
        // A dip of a noisy flow high on the inspiration is not its foot: the walk goes on while
        // the volume lies more than kFootPart of the way up from the lowest since the rise (a
        // human's breath at 100 points a second under 2 % of noise began 70 % of the way up).
        float lowest = v[static_cast<size_t>(in.rise)];
        for (long k = in.rise; k < onset; ++k)
            lowest = std::min(lowest, v[static_cast<size_t>(k)]);
        const float foot = lowest + static_cast<float>(kFootPart) * (in.top - lowest);
        // Where the flow stood above the rising threshold from the data's start, the pause there
        // flows with a leak's drift, which the walk would not come down through (at 1000 points a
        // second its noise never dipped the flow to the level, and the first breath began at the
        // data's start, 2 s early): the level is taken above the middle of the flow from the start
        // to where the volume first stands a quarter of the way up, and the volume's quarter is
        // read about that drift (a fast one lifts the pause above it: a sine of 250 mL at 0.075 Hz
        // took the walk back to the data's start).
        float through = leave;
        double leading = 0.0; // the leading pause's drift, a sample
        if (in.rise <= half) {
            // Where the pause's flow falls through it to a dip before the inspiration (a leak's
            // wave turning down as the breath sets in: a sine of 250 mL at 0.1 Hz flowed 157 mL/s
            // at the data's start and 48 as the first breath set in), the dip is the pause's end
            // and its flow the pause's own there: the beginning lies no earlier. (The middle of
            // the pause's flow, above it, put the first beginning 17 to 37 samples late at 100
            // points a second, and at 1000 the walk went on up the pause's flow to the data's
            // start.) The flow falls where the line through it changes clear of its scatter; both
            // are read where the flow's whole span fits.
            const long settles = std::max(in.rise, half);
            long dip = settles;
            for (long k = settles; k < onset; ++k)
                if (flow[static_cast<size_t>(k)] < flow[static_cast<size_t>(dip)])
                    dip = k;
            double at_end = 0.0, slope = 0.0;
            if (dip - settles >= kPauseSearch * half && PauseLine(settles, dip, at_end, slope) && slope < 0.0) {
                const float settled = std::max(0.0f, flow[static_cast<size_t>(dip)]);
                through += settled;
                leading = settled / rate;
                floor = std::max(floor, dip);
            } else {
                long up = in.rise;
                while (up < onset && v[static_cast<size_t>(up)] <= foot)
                    ++up;
                if (up - in.rise >= kPauseSearch * half) {
                    std::vector<float>& pause = Scratch(3);
                    pause.assign(flow.begin() + in.rise, flow.begin() + up);
                    const float middle =
                        std::max(0.0f, static_cast<float>(robust::Median(pause, robust::EvenCount::UpperMiddle)));
                    through += middle;
                    leading = middle / rate;
                }
            }
        }
        // The volume about the leading pause's drift.
        const auto About = [&](long k) { return v[static_cast<size_t>(k)] - leading * static_cast<double>(k - in.rise); };
        double low_about = About(in.rise);
        for (long k = in.rise; k < onset; ++k)
            low_about = std::min(low_about, About(k));
        const double top_about = About(onset) + (static_cast<double>(in.top) - v[static_cast<size_t>(onset)]);
        const double foot_about = low_about + kFootPart * (top_about - low_about);
        while (onset > std::max(in.rise, floor) && (flow[static_cast<size_t>(onset - 1)] > through ||
                                   (leading > 0.0 ? About(onset - 1) > foot_about : v[static_cast<size_t>(onset - 1)] > foot)))
            --onset;
        // The flow rises out of the pause's own flow, which a leak's drift lifts above the level
        // (a sine of 250 mL at 0.02 Hz, 31 mL/s at its steepest, took the first breath's beginning
        // 58 samples back into the pause under noise low-passed at 2 Hz): the middle of the flow
        // over kPauseSearch spans before, where that holds no expiration.
        // A wave that turns within a few breaths changes its flow through the pause, whose middle
        // is the flow half the pause back (a sine of 125 mL at 0.1 Hz, turning as the first breath
        // set in, flowed 42 mL/s there and 24 at the beginning, which lay 15 samples late): where
        // the line through the pause's flow, up to two spans before (short of the inspiration's
        // foot), changes over it by kPauseLineChange times the flow's scatter about it or more, the
        // flow is read where that line ends. A wander of low-passed noise scatters about its line
        // by as much as the line changes.
        double own = 0.0;
        if (!Expired(onset)) {
            std::vector<float>& pause = Scratch(3);
            const long from = std::max(floor, onset - kPauseSearch * half);
            pause.assign(flow.begin() + from, flow.begin() + onset);
            if (!pause.empty())
                own = std::max(0.0, static_cast<double>(robust::Median(pause, robust::EvenCount::UpperMiddle)));
            const long to = onset - 2 * half;
            double at_end = 0.0, slope = 0.0;
            if (to - from >= 4 * half && PauseLine(from, to, at_end, slope))
                own = std::max(0.0, at_end);
        }
        while (onset > floor && flow[static_cast<size_t>(onset - 1)] > level + own)
            --onset;
        return onset;
    };
    // A spirometer's leak lets the volume drift through the pause: its level rises at the
    // pause's own flow, the slope of a line fitted to the volume over kPauseSearch spans before
    // the inspiration (all after the expiration before) where the volume keeps to the line within
    // its noise (the foot of an inspiration, or the end of an expiration, bends away from it).
    // `sd` becomes the noise of such a slope. False where there is no such line.
    const auto PauseSlope = [&](const Inspiration& in, long onset, long floor, double& slope, double& sd) {
        const long from = onset - kPauseSearch * half;
        const long count = onset - from;
        if (from < floor || count <= 2)
            return false;
        const double centre = 0.5 * static_cast<double>(from + onset - 1);
        double mean = 0.0;
        for (long k = from; k < onset; ++k)
            mean += v[static_cast<size_t>(k)];
        mean /= static_cast<double>(count);
        double moment = 0.0, weighted = 0.0;
        for (long k = from; k < onset; ++k) {
            const double x = static_cast<double>(k) - centre;
            moment += x * x;
            weighted += x * (v[static_cast<size_t>(k)] - mean);
        }
        slope = weighted / moment;
        double residual = 0.0;
        for (long k = from; k < onset; ++k) {
            const double r = v[static_cast<size_t>(k)] - mean - slope * (static_cast<double>(k) - centre);
            residual += r * r;
        }
        const double c = static_cast<double>(count);
        sd = noise * std::sqrt(12.0 / (c * c * c - c));
        const double spread = std::sqrt(residual / (c - 2.0));
        const double scale = 1e-4 * (static_cast<double>(in.top) - v[static_cast<size_t>(onset)]);
        return spread <= noise * (1.0 + 3.0 / std::sqrt(2.0 * (c - 2.0))) + scale;
    };
    // A breath is an inspiration followed by an expiration. A cough's burst is an expiration of
    // its own, short and sharp: one that interrupts an inspiration is no breath's expiration (the
    // inspiration goes on after it), and the air that comes back after one that interrupts an
    // expiration is no breath's inspiration. Each lasts under 15 % of the typical breath, a
    // breath's own inspiration and expiration a third of it and more. An inspiration that the
    // data's end cuts off (within that time of it) is kept: its beginning closes the breath before.
    const long brief = std::lround(kCoughPart / kFlowSpan * static_cast<double>(half));
    // The air back after a cough late in an expiration, or in the pause, runs on into the next
    // inspiration with no expiration between: the flow rises with it, falls back (to the pause,
    // or, where the inspiration sets in while it still comes back, to a dip) and rises again. Its
    // flow is faster than the breath's, and read as the inspiration's peak it began the breath
    // at the cough's lowest volume (0.8 s early at 15 a minute). Where a burst (an expiratory
    // flow of twice the typical one) came within the time of a cough's return before, and the
    // flow, within that time of its rise, falls from a peak over the inspiration's to under 60 %
    // of the inspiration's (by two SDs of the flow's noise), and the inspiration after that dip
    // is no brief one itself, the inspiration begins after the dip.
    const auto AfterReturn = [&](Inspiration& in) {
        // Peaks are read where the flow's whole span fits, as the inspirations' are.
        long first_peak = std::max(in.rise, half);
        if (first_peak >= n - half)
            return;
        long dip = first_peak;
        for (long k = first_peak; k < std::min({in.expiration, in.rise + brief, n - half}); ++k) {
            const float x = flow[static_cast<size_t>(k)];
            if (x > flow[static_cast<size_t>(first_peak)]) {
                first_peak = k;
                dip = k;
            } else if (x < flow[static_cast<size_t>(dip)]) {
                dip = k;
            }
        }
        if (dip == first_peak || in.expiration - dip < brief)
            return;
        Inspiration later{dip, in.expiration, high, v[static_cast<size_t>(dip)], dip, dip};
        for (long k = dip; k < in.expiration; ++k) {
            if (k >= half && k < n - half && flow[static_cast<size_t>(k)] > later.peak) {
                later.peak = flow[static_cast<size_t>(k)];
                later.peak_at = k;
            }
            later.top = std::max(later.top, v[static_cast<size_t>(k)]);
        }
        float burst = 0.0f;
        for (long k = std::max(0L, in.rise - brief); k < in.rise; ++k)
            burst = std::min(burst, flow[static_cast<size_t>(k)]);
        if (!(burst < 2.0f * smallest && flow[static_cast<size_t>(first_peak)] > later.peak &&
              flow[static_cast<size_t>(dip)] < 0.6 * later.peak - 2.0 * flow_noise))
            return;
        in = later;
    };
    std::vector<Inspiration> inspirations;
    for (Inspiration in : Inspirations(flow, v, half, high, low)) {
        if (!inspirations.empty()) {
            Inspiration& last = inspirations.back();
            const bool burst = in.rise - last.expiration < brief;
            const bool returning = in.expiration + brief < n && in.expiration - in.rise < brief;
            if (burst || returning) {
                // The air back after a burst within an inspiration flows faster than the
                // inspiration: where the part before the burst filled the lung clear of the
                // noise, its peak stays that part's, from which the walk to its beginning sets
                // out (from the air back's peak it stopped at the cough's lowest volume, a
                // quarter of a breath late after a cough of 2 VT). A rise of the noise before
                // an inspiration is no such part.
                if (burst) {
                    if (in.peak > last.peak && last.top - v[static_cast<size_t>(last.rise)] < filled) {
                        last.peak = in.peak;
                        last.peak_at = in.peak_at;
                    }
                    last.expiration = in.expiration;
                }
                last.top = std::max(last.top, in.top);
                continue;
            }
        }
        AfterReturn(in);
        inspirations.push_back(in);
    }
    // A wander of the pause's noise that rose above the rising threshold and came back down
    // before the inspiration, with no expiration between, can hold a faster flow than the
    // inspiration's own (low-passed noise at its cutoff): the peak is the inspiration's, read after
    // the volume's lowest before its top, from which the walk to its beginning sets out (from the
    // wander's peak it began the breath at the wander, 0.3 to 0.45 of a breath early).
    for (Inspiration& in : inspirations) {
        long top_at = in.rise;
        for (long k = in.rise; k < in.expiration; ++k)
            if (v[static_cast<size_t>(k)] > v[static_cast<size_t>(top_at)])
                top_at = k;
        long lowest_at = in.rise;
        for (long k = in.rise; k < top_at; ++k)
            if (v[static_cast<size_t>(k)] < v[static_cast<size_t>(lowest_at)])
                lowest_at = k;
        // A cough's burst within the inspiration takes the volume far below where it rose from:
        // the peak before the burst stays (see above).
        const float low_volume = v[static_cast<size_t>(lowest_at)];
        const float quarter = low_volume + static_cast<float>(kFootPart) * (v[static_cast<size_t>(top_at)] - low_volume);
        if (low_volume < v[static_cast<size_t>(in.rise)] - (quarter - low_volume))
            continue;
        // A peak read under a quarter of the way up is a wander's before the inspiration (after
        // the volume's lowest where a leak's drift rises from the data's start, or at the lowest
        // itself): the inspiration's own rise is from the last sample under that quarter.
        long rising = lowest_at;
        if (v[static_cast<size_t>(in.peak_at)] < quarter) {
            rising = top_at;
            while (rising > lowest_at && v[static_cast<size_t>(rising - 1)] >= quarter)
                --rising;
            rising = std::max(lowest_at, rising - 1);
        } else if (in.peak_at >= lowest_at) {
            continue;
        }
        float peak = high;
        long peak_at = -1;
        for (long k = std::max(rising, half); k < std::min(in.expiration, n - half); ++k)
            if (flow[static_cast<size_t>(k)] > peak) {
                peak = flow[static_cast<size_t>(k)];
                peak_at = k;
            }
        if (peak_at >= 0) {
            in.peak = peak;
            in.peak_at = peak_at;
        }
    }
    // A leak is steady over the recording: the middle of the pauses' slopes, where it stands
    // clear of their noise, is the drift of every pause whose own slope does not (under 1 % of
    // noise a single pause's did not, and its breath began a seventh of a breath early).
    double leak = 0.0;
    {
        std::vector<double> slopes;
        double sd_sum = 0.0;
        long floor = 0;
        std::vector<double> bends;
        for (const Inspiration& in : inspirations) {
            floor = std::max(floor, in.after);
            double slope = 0.0, sd = 0.0;
            const long onset = Leaves(in, floor);
            if (PauseSlope(in, onset, floor, slope, sd)) {
                slopes.push_back(slope);
                sd_sum += sd;
            }
            // The pause runs from where the flow, after the expiration's most negative, first
            // comes back to no flow, up to the beginning (over kPauseSearch spans at most); the
            // flow's bends over two spans there, x[k + 2 h] - 2 x[k] + x[k - 2 h] (over which
            // the flow of white noise is independent, and a breath's flow bends little), are
            // gathered over every pause long enough to hold one (an expiration that runs into
            // the next inspiration leaves none).
            long trough = floor;
            for (long k = floor; k < onset; ++k)
                if (flow[static_cast<size_t>(k)] < flow[static_cast<size_t>(trough)])
                    trough = k;
            long from = trough;
            while (from < onset && flow[static_cast<size_t>(from)] < 0.0f)
                ++from;
            from = std::max(from, onset - kPauseSearch * half);
            for (long k = from + 2 * half; k + 2 * half < onset; ++k)
                bends.push_back(static_cast<double>(flow[static_cast<size_t>(k + 2 * half)]) -
                                2.0 * flow[static_cast<size_t>(k)] + flow[static_cast<size_t>(k - 2 * half)]);
            floor = in.expiration;
        }
        // A flow's noise that is not white (a flow channel's, low-passed by its amplifier's filter
        // and integrated to the volume) keeps its deviation over the flow's span, where white
        // noise's falls with the span's root: read as white from the volume's sample-to-sample
        // noise it was a thousandth of what it is, and the walk to a beginning went on down the
        // noise's wander through the pause (0.2 of an inspiration early under noise of 0.5 % of
        // the peak flow low-passed at 5 Hz). The pauses show the flow's noise as it is, white or
        // not: their bends' deviation, as robust::NoiseOfBendsAtTimeScale reads it.
        if (bends.size() >= 16)
            pause_flow_noise = std::max(flow_noise, robust::NoiseOfChanges(bends) / std::sqrt(3.0));
        if (!slopes.empty()) {
            const double middle = robust::Median(slopes, robust::EvenCount::UpperMiddle);
            const double count = static_cast<double>(slopes.size());
            // The middle of n slopes has the noise of about 1.25 of theirs over the root of n.
            if (middle > 3.0 * 1.25 * sd_sum / count / std::sqrt(count))
                leak = middle;
        }
    }
    // Where the volume's noise is mostly not white, the inspiration's own flow rises from its
    // beginning about as a line (the least-squares line through a half-sine from where it first
    // reaches a third of its peak to where it last lies under two thirds meets no flow about 1.5 %
    // of the inspiration before it begins): a beginning further back than where that line meets
    // the drift's flow `base` (or the flow where the walk ended, where that is lower: a leak's wave
    // falling through the pause), by more than the time the line takes to rise by kFootNoise
    // deviations of the pause's flow noise, lies in the pause. A wander of such a noise above the
    // level an inspiration leaves a pause at, falling the further back it goes, took the walk
    // there: up to 0.65 of an inspiration early under noise of 5 % of the peak flow low-passed at
    // 2 Hz. Neither crossing is one of the noise's: a third of the peak is many of its
    // deviations. The earliest beginning for a walk that ended at `onset`, of an inspiration of
    // peak flow `peak` at `peak_at` (`onset` where the line is not read).
    const auto RiseLineMeets = [&](long onset, double peak, long peak_at, double base) {
        const double third = base + (peak - base) / 3.0, two_thirds = base + 2.0 * (peak - base) / 3.0;
        long t1 = onset;
        while (t1 < peak_at && flow[static_cast<size_t>(t1)] < third)
            ++t1;
        long t2 = peak_at;
        while (t2 > t1 && !(flow[static_cast<size_t>(t2 - 1)] < two_thirds))
            --t2;
        const automark::StraightLine line = automark::FitStraightLine(flow, t1, t2);
        if (!(t2 < peak_at && t2 - t1 >= 2 && line.slope > 0.0))
            return onset;
        const double meets = line.centre - (line.mean - base) / line.slope;
        return std::min(static_cast<long>(std::floor(meets - kFootNoise * pause_flow_noise / line.slope)), t1);
    };
    for (const Inspiration& in : inspirations) {
        floor = std::max(floor, in.after);
        long onset = Leaves(in, floor);
        // The walk back ends where the volume falls by no more than the pause's drift: its own
        // where it rises by more than three SDs of its noise, else the recording's.
        double drift = leak;
        {
            double slope = 0.0, sd = 0.0;
            if (PauseSlope(in, onset, floor, slope, sd) && slope > 3.0 * sd)
                drift = slope;
        }
        // It walks down the foot of the inspiration, where the flow falls the further back it
        // goes: a flow channel's noise low-passed and integrated to the volume leaves little noise
        // from one sample to the next, and the walk went on down the wander of the pause before.
        // It stops where the flow comes within kFootNoise deviations of the pause's flow noise of
        // the drift's flow (the first sample, which has no flow of its own, aside).
        while (onset > floor && v[static_cast<size_t>(onset - 1)] < v[static_cast<size_t>(onset)] - noise - drift &&
               flow[static_cast<size_t>(onset - 1)] <= flow[static_cast<size_t>(onset)] &&
               (onset == 1 || flow[static_cast<size_t>(onset - 1)] - drift * rate > kFootNoise * pause_flow_noise))
            --onset;
        // Under noise the flow reaches that level late in a slow-rising inspiration: back on to
        // where the volume, in means of as many samples as bring their noise to a small part of
        // the breath's volume (at most `longest`), leaves the level of the pause by more than the
        // noise of such a mean. The pause is sought over kPauseSearch spans of the flow before
        // (a fifth of the typical breath), not past the expiration before.
        // Where the flow's noise stays under the part of the peak an inspiration leaves the pause
        // at, the flow places the beginning itself, and the volume's wander through the pause is
        // none of the breath's: a volume integrated from a flow channel wanders as the flow's
        // noise adds up (a random walk), beyond the white part of its noise, and read against
        // that part the walk went back to the wander's lowest, up to 0.19 of a breath early under
        // flow noise of 2 % of the peak.
        const long first = std::max(floor, onset - kPauseSearch * half);
        if (noise > 0.0 && onset - first > 1 && kOnsetNoise * flow_noise >= kOnsetFraction * in.peak) {
            // Running sums of the samples from `first` on, as far as the longest mean reaches.
            const long last = std::min(n, onset + longest);
            std::vector<double>& sums = RunningSums();
            sums.resize(static_cast<size_t>(last - first + 1));
            sums[0] = 0.0;
            float lowest = v[static_cast<size_t>(onset)];
            for (long k = first; k < last; ++k) {
                const float x = v[static_cast<size_t>(k)];
                if (k < onset)
                    lowest = std::min(lowest, x);
                sums[static_cast<size_t>(k - first + 1)] = sums[static_cast<size_t>(k - first)] + x;
            }
            const double rise = static_cast<double>(in.top) - lowest;
            const double wanted = kOnsetMeanNoise * noise / (kOnsetMeanPart * std::max(rise, noise));
            const long mean = std::clamp(std::lround(wanted * wanted), 1L, std::min(longest, onset - first));
            // The means are taken about the pause's drift, which a leak gives it.
            const auto Mean = [&](long i) {
                const long lo = std::max(first, i - mean / 2);
                const long hi = std::min(last, lo + mean);
                return (sums[static_cast<size_t>(hi - first)] - sums[static_cast<size_t>(lo - first)]) /
                           static_cast<double>(std::max(1L, hi - lo)) -
                       drift * static_cast<double>(i - onset);
            };
            // The pause's level: the middle of the means within their noise of the lowest (the
            // lowest of many lies below the pause by about twice that noise).
            const double spread = noise / std::sqrt(static_cast<double>(mean));
            std::vector<double>& near = NearTheLowest();
            near.resize(static_cast<size_t>(onset - first));
            double lowest_mean = std::numeric_limits<double>::infinity();
            for (long k = first; k < onset; ++k) {
                const double m = Mean(k);
                near[static_cast<size_t>(k - first)] = m;
                lowest_mean = std::min(lowest_mean, m);
            }
            const double band = lowest_mean + kPauseBand * spread;
            near.erase(std::remove_if(near.begin(), near.end(), [band](double m) { return m > band; }), near.end());
            // The walk stops where the means come down to that level within their own noise, read
            // on the pause itself where it holds no expiration (see Expired): the scatter of its
            // means of that length, one after another (no two overlap; at least kPauseMeansLeast).
            // Under white noise that is the spread above; low-passed noise wanders beyond it, and
            // with no expiration before to stop it (the first breath's, or one after a long pause)
            // the walk went on to the deepest wander of the pause, up to 0.23 of a breath early.
            // A middle breath's pause holds the fall of the expiration before, which read as its
            // scatter placed the beginnings late.
            double own = 0.0;
            {
                const long pause = Expired(onset) ? onset : first;
                double sum = 0.0, square = 0.0;
                long count = 0;
                for (long end = onset; end - mean >= pause; end -= mean) {
                    const double m = Mean(end - mean + mean / 2);
                    sum += m;
                    square += m * m;
                    ++count;
                }
                if (count >= kPauseMeansLeast) {
                    const double c = static_cast<double>(count);
                    own = std::sqrt(std::max(0.0, (square - sum * sum / c) / (c - 1.0)));
                }
            }
            const double leaves =
                robust::Median(near, robust::EvenCount::UpperMiddle) + kOnsetMeanNoise * std::max(spread, own);
            while (onset > first && Mean(onset - 1) > leaves)
                --onset;
        }
        if (!white) {
            const double base = std::min(drift * rate, static_cast<double>(flow[static_cast<size_t>(onset)]));
            onset = std::max(onset, RiseLineMeets(onset, in.peak, in.peak_at, base));
        }
        // Air back after a cough that still comes back as the inspiration sets in hides where it
        // sets in: the flow does not fall to the pause's level between them, and the walk stopped
        // at the dip, after the air's return (18 samples, 4.5 % of a breath, late at 100 a
        // second). The inspiration's own flow rises from its beginning about as a line: the
        // beginning is where the line through the flow at the dip, or where it first reaches a
        // third of its peak, and where it reaches two thirds meets no flow, no earlier than a
        // cough's return before the dip.
        if (in.after > 0 && onset <= in.after + half &&
            flow[static_cast<size_t>(in.after)] > kOnsetNoise * flow_noise) {
            long third = in.after;
            while (third < in.expiration && flow[static_cast<size_t>(third)] < in.peak / 3.0f)
                ++third;
            long two_thirds = third;
            while (two_thirds < in.expiration && flow[static_cast<size_t>(two_thirds)] < 2.0f * in.peak / 3.0f)
                ++two_thirds;
            const double rise = two_thirds < in.expiration
                                    ? static_cast<double>(flow[static_cast<size_t>(two_thirds)]) -
                                          flow[static_cast<size_t>(third)]
                                    : 0.0;
            if (two_thirds > third && rise > 0.0) {
                const double slope = rise / static_cast<double>(two_thirds - third);
                const long from = std::lround(static_cast<double>(third) -
                                              flow[static_cast<size_t>(third)] / slope);
                onset = std::clamp(from, std::max(0L, in.after - brief), onset);
            }
        }
        float top = in.top;
        for (long k = onset; k < in.rise; ++k)
            top = std::max(top, v[static_cast<size_t>(k)]);
        if (onset > 0 && top - v[static_cast<size_t>(onset)] >= filled) {
            // The end-expiratory level: the mean over the flow's span up to the beginning.
            const long from = std::max(0L, onset - half);
            double level = 0.0;
            for (long k = from; k <= onset; ++k)
                level += v[static_cast<size_t>(k)];
            level /= static_cast<double>(onset - from + 1);
            long top_at = onset;
            for (long k = onset; k < in.expiration; ++k)
                if (v[static_cast<size_t>(k)] > v[static_cast<size_t>(top_at)])
                    top_at = k;
            const double rise = static_cast<double>(top) - v[static_cast<size_t>(onset)];
            // Back down where the volume comes within a tenth of the rise of where it began, at
            // most four times its rise time after its top (a drift may hold it up).
            long back = top_at;
            const long back_most = std::min(n, top_at + 4 * (top_at - onset) + 1);
            while (back < back_most && v[static_cast<size_t>(back)] > v[static_cast<size_t>(onset)] + 0.1 * rise)
                ++back;
            candidates.push_back({onset, top_at, back, level, rise, in.peak, in.expiration + brief >= n && !Expired(onset)});
            candidates.back().cut = in.expiration + brief >= n;
            if (candidates.back().cut_after_pause) {
                const long from = std::max(floor, onset - kPauseSearch * half);
                if (from < onset) {
                    std::vector<float>& pause = Scratch(3);
                    pause.assign(flow.begin() + from, flow.begin() + onset);
                    const double own = robust::Median(pause, robust::EvenCount::UpperMiddle);
                    candidates.back().pause_rise = std::max(0.0, own) / rate * static_cast<double>(top_at - onset);
                }
            }
        }
        floor = in.expiration;
    }
    // A leak's falling drift takes air out as an inspiration sets in, and the flow reaches the
    // level an inspiration leaves a pause at only once the inspiration outruns it (a sine of 500 mL
    // at 0.02 Hz, 63 mL/s at its steepest, put beginnings 22 to 25 samples late at 100 points a
    // second). A breath with a pause before it reads that pause's own flow (above); one whose
    // expiration runs into it has none, and the drift's flow there is read off the end-expiratory
    // levels either side: where it falls, the beginning is taken back to where the flow leaves
    // the level above it.
    // The line through the levels either side reads a wave that turns within the breaths either
    // side low, to sin x / x of its flow (x = 2 pi f T: 0.76 at 0.05 Hz, 0.5 at 0.075, 0.23 at
    // 0.1): the levels two breaths away, which a wave's cos x carries to 2 cos x times that line's
    // rise, give x, and the flow is taken back up by up to kWaveFlowMost times. Next to the first
    // and the last level, which have no two levels on one side, x is the middle of the others'
    // (read as 0 there, the fall onto the last beginning at 0.1 Hz lay 31 samples late at 100
    // points a second).
    const auto WaveTurn = [&](std::size_t k) {
        const double near = candidates[k + 1].level - candidates[k - 1].level;
        const double far = candidates[k + 2].level - candidates[k - 2].level;
        const double cosine = near != 0.0 ? 0.5 * far / near : 1.0;
        return cosine > -1.0 && cosine < 1.0 ? std::acos(cosine) : 0.0;
    };
    // A rise the data's end cuts off after a pause holds no level a breath after the one before
    // it: the last level is the one before such a rise.
    const std::size_t levels_read =
        !candidates.empty() && candidates.back().cut_after_pause ? candidates.size() - 1 : candidates.size();
    double common_turn = 0.0;
    {
        std::vector<double> turns;
        for (std::size_t k = 2; k + 2 < levels_read; ++k)
            turns.push_back(WaveTurn(k));
        if (turns.size() >= 3)
            common_turn = robust::Median(turns);
    }
    // The walk goes to the drift's flow `falling` and the part of the peak: the flow's noise only
    // stops it sooner, and the noise's margin above that (four deviations) put beginnings up to 24
    // samples late at 100 points a second.
    const auto Retake = [&](std::size_t k, double falling) {
        Candidate& c = candidates[k];
        const double level = kOnsetFraction * c.peak + falling;
        const long from = c.onset;
        if (falling < 0.0) {
            while (c.onset > candidates[k - 1].top_at && flow[static_cast<size_t>(c.onset - 1)] > level)
                --c.onset;
            // Not back past where the line through its rise meets the drift's flow (see
            // RiseLineMeets): integrated noise wanders from level to level as a drift does.
            if (!white) {
                long peak_at = from;
                for (long j = from; j < c.top_at; ++j)
                    if (flow[static_cast<size_t>(j)] > flow[static_cast<size_t>(peak_at)])
                        peak_at = j;
                const double base = std::min(falling, static_cast<double>(flow[static_cast<size_t>(c.onset)]));
                c.onset = std::clamp(RiseLineMeets(c.onset, c.peak, peak_at, base), c.onset, from);
            }
        } else {
            while (c.onset + 1 < c.top_at && flow[static_cast<size_t>(c.onset)] < level)
                ++c.onset;
        }
        if (c.onset == from)
            return;
        // Taken on, it keeps only what it fills above the drift, which must still be a breath's
        // (see `filled`): a leak's wave rising through the pause after the last breath, taken on
        // to its top, kept 4.7 mL of rise and, clear of levels the wave's sine fits exactly, was
        // read as one more beginning (15 rows for 14).
        c.rise += v[static_cast<size_t>(from)] - v[static_cast<size_t>(c.onset)];
        const long lo = std::max(0L, c.onset - half);
        double sum = 0.0;
        for (long j = lo; j <= c.onset; ++j)
            sum += v[static_cast<size_t>(j)];
        c.level = sum / static_cast<double>(c.onset - lo + 1);
    };
    for (std::size_t k = 1; k < levels_read; ++k) {
        Candidate& c = candidates[k];
        // The last level has none after it: where the wave turns within a breath or two, its
        // flow there is the slope of the sine through the last three levels, c + p cos jx + q
        // sin jx at j = -2, -1 and 0 (x the levels' common turn): q x a breath, where that sine
        // also meets the level before them (j = -3) within a quarter of the last level's change,
        // as a middle level meets the sine through its neighbours (a wave of two breaths, which
        // the levels' turns do not read, missed it by most of its height). Without it the last
        // beginning lay up to 24 samples late at 100 points a second (250 mL at 0.075 Hz).
        if (k + 1 == levels_read) {
            const double x = common_turn;
            const double det = (1.0 - std::cos(x)) * std::sin(2.0 * x) - (1.0 - std::cos(2.0 * x)) * std::sin(x);
            if (k < 3 || !(x > kWaveTurns) || !(std::fabs(det) > 0.25))
                continue;
            const double d1 = c.level - candidates[k - 1].level, d2 = c.level - candidates[k - 2].level;
            const double q = ((1.0 - std::cos(x)) * d2 - (1.0 - std::cos(2.0 * x)) * d1) / det;
            const double p = (d1 * std::sin(2.0 * x) - d2 * std::sin(x)) / det;
            const double third = c.level - p + p * std::cos(3.0 * x) - q * std::sin(3.0 * x);
            if (!(std::fabs(third - candidates[k - 3].level) < 0.25 * std::fabs(d1)))
                continue;
            const double falling =
                q * x * rate / (0.5 * static_cast<double>(c.onset - candidates[k - 2].onset));
            if (!(falling > 0.0 ? Expired(c.onset, falling, 0.5 * kExpiredPart) : Expired(c.onset)))
                continue;
            Retake(k, falling);
            continue;
        }
        double falling = (candidates[k + 1].level - candidates[k - 1].level) /
                         static_cast<double>(candidates[k + 1].onset - candidates[k - 1].onset) * rate;
        const bool own_turn = k >= 2 && k + 2 < levels_read;
        const double wave_x = own_turn ? WaveTurn(k) : common_turn;
        if (wave_x > 0.0)
            falling *= std::min(kWaveFlowMost, wave_x / std::sin(wave_x));
        // An expiration before it, read about a rising drift, which holds its flow up: a shallow
        // breath's (a third of the deepest) reaches half the typical expiratory peak only about
        // its own flow, and a fast wave's drift is read low (below).
        if (!(falling > 0.0 ? Expired(c.onset, falling, 0.5 * kExpiredPart) : Expired(c.onset)))
            continue;
        // The three levels fall along a line, as a drift's do: the middle one lies within a
        // quarter of the fall of the line through its neighbours (a cough's air, out until the
        // next inspiration takes it back, lowers one level alone: at 1000 points a second the
        // breath before it began 268 samples early).
        // A rising drift lifts the flow through the end of the expiration the same way: the flow
        // came down to the level only back in the expiration, where its own flow matched the
        // drift's (a sine of 250 mL at 0.05 Hz, 78 mL/s at its steepest, put beginnings 140 to 170
        // samples early at 1000 points a second), and the beginning is taken on to where the flow
        // reaches the level above it. The levels' line reads a wave's flow low where the wave turns
        // within the breaths either side (to sin x / x of it, x = 2 pi f T: 0.76 at 0.05 Hz).
        const double before = candidates[k - 1].level, after = candidates[k + 1].level;
        // Where there are two levels either side, the middle one is read against the cubic through
        // them, which a wave that curves within them follows (see the levels' scatter below); a
        // wave that turns within a breath or two (x over kWaveTurns) strays from the cubic by as
        // much as its height, and the middle one is read against the sine through them: with
        // S1 and S2 the sums of the levels one and two breaths away, c + u where S1 = 2 c + 2 u
        // cos x and S2 = 2 c + 2 u cos 2x.
        double middle = 0.5 * (before + after);
        if (k >= 2 && k + 2 < levels_read) {
            const double s1 = before + after, s2 = candidates[k - 2].level + candidates[k + 2].level;
            middle = (4.0 * s1 - s2) / 6.0;
            if (wave_x > kWaveTurns) {
                const double u = (s1 - s2) / (2.0 * (std::cos(wave_x) - std::cos(2.0 * wave_x)));
                middle = 0.5 * s1 - u * std::cos(wave_x) + u;
            }
        } else if (wave_x > kWaveTurns && (k >= 2 || k + 2 < levels_read) &&
                   std::fabs(std::cos(wave_x) - std::cos(2.0 * wave_x)) > 0.25) {
            // Next to the first or the last level, the sine through the levels either side and the
            // one two breaths away on the other side: c + p cos jx + q sin jx at j = -1, 1 and 2
            // (or -2) breaths from it. (Where the wave turns by near a third of its period a breath,
            // the level two breaths away lies at the phase of the one on its other side, and tells
            // nothing more.)
            const double s1 = before + after, q = (after - before) / (2.0 * std::sin(wave_x));
            const double far = k >= 2 ? candidates[k - 2].level + q * std::sin(2.0 * wave_x)
                                      : candidates[k + 2].level - q * std::sin(2.0 * wave_x);
            const double p = (0.5 * s1 - far) / (std::cos(wave_x) - std::cos(2.0 * wave_x));
            middle = 0.5 * s1 - p * std::cos(wave_x) + p;
        }
        const bool along = std::fabs(c.level - middle) < 0.25 * std::fabs(before - after);
        if (!along || !(falling != 0.0))
            continue;
        Retake(k, falling);
    }
    if (levels_spread && candidates.size() >= 2) {
        double mean = 0.0, squares = 0.0;
        for (const Candidate& c : candidates)
            mean += c.level;
        mean /= static_cast<double>(candidates.size());
        for (const Candidate& c : candidates)
            squares += (c.level - mean) * (c.level - mean);
        *levels_spread = std::sqrt(squares / static_cast<double>(candidates.size() - 1));
    }
    // Noise low-passed below the sampling rate has little of the sample-to-sample noise the rise
    // was judged against above, yet makes excursions of its own deviation and more at its cutoff's
    // time scale. A lung comes back to a steady end-expiratory level, from which every breath fills
    // it far above that level's scatter from one breath to the next; noise's troughs scatter as
    // much as its peaks. With too few breaths to read the scatter, a breath rises clear of the
    // noise at its own time scale (its rise time), read over the trace the breaths leave free.
    {
        const std::size_t count = candidates.size();
        // The candidates' rises: how far the middle one rises, and how they scatter (below).
        std::vector<double> rises;
        for (const Candidate& c : candidates)
            rises.push_back(c.rise);
        const double middle_rise = count > 0 ? robust::Median(rises, robust::EvenCount::UpperMiddle) : 0.0;
        double scatter = 0.0, white_part = 0.0;
        if (count >= kLevelsLeast) {
            // Each level against the middle of its neighbours, two either side (one next to the
            // first and the last): a drift, steady or slow, hardly moves it, and a level that a
            // cough's air took down moves its neighbours' little. Noise gives the middle of four
            // neighbours 0.30 of its variance, the mean of two a half. A drift that curves within
            // a few breaths (a leak's sine of 0.02 Hz) strays from that middle by up to
            // 1 - cos(2 pi f T), an eighth of its height at a breath T of 4 s, and those strays
            // follow each other from one level to the next, where noise's alternate: the levels are
            // then read against the cubic through the two either side, (4 (L-1 + L+1) -
            // (L-2 + L+2)) / 6, which a sine strays from by 2 (1 - cos x)^2 / 3 of its height (x =
            // 2 pi f T: a twelfth of the middle's stray at 0.02 Hz) and noise gives 35/18 of its
            // variance about it. Levels that stray far from the middle of their neighbours (a cough's) are
            // left out of it first.
            const auto Off = [](const std::vector<double>& levels, bool cubic) {
                std::vector<double> off;
                const std::size_t m = levels.size();
                for (std::size_t k = 1; k + 1 < m; ++k) {
                    if (k >= 2 && k + 2 < m && cubic) {
                        const double near = levels[k - 1] + levels[k + 1], far = levels[k - 2] + levels[k + 2];
                        off.push_back((levels[k] - (4.0 * near - far) / 6.0) / std::sqrt(35.0 / 18.0));
                    } else if (k >= 2 && k + 2 < m) {
                        double around[4] = {levels[k - 2], levels[k - 1], levels[k + 1], levels[k + 2]};
                        std::sort(around, around + 4);
                        off.push_back((levels[k] - 0.5 * (around[1] + around[2])) / std::sqrt(1.30));
                    } else {
                        off.push_back((levels[k] - 0.5 * (levels[k - 1] + levels[k + 1])) / std::sqrt(1.5));
                    }
                }
                return off;
            };
            std::vector<double> levels;
            for (const Candidate& c : candidates)
                levels.push_back(c.level);
            std::vector<double> off = Off(levels, false);
            double together = 0.0, alone = 0.0, mean = 0.0;
            for (const double x : off)
                mean += x;
            mean /= static_cast<double>(off.size());
            for (std::size_t k = 0; k < off.size(); ++k) {
                alone += (off[k] - mean) * (off[k] - mean);
                if (k + 1 < off.size())
                    together += (off[k] - mean) * (off[k + 1] - mean);
            }
            if (alone > 0.0 && together > kCurving * alone) {
                std::vector<double> deviations = off;
                const double centre = robust::Median(deviations);
                const double spread = 1.4826 * robust::MedianAbsoluteDeviation(deviations);
                std::vector<double> kept{levels.front()};
                for (std::size_t k = 1; k + 1 < count; ++k)
                    if (std::fabs(off[k - 1] - centre) <= kLevelOutlier * spread)
                        kept.push_back(levels[k]);
                kept.push_back(levels.back());
                if (kept.size() >= kLevelsLeast)
                    off = Off(kept, true);
            }
            double read = 1.4826 * robust::MedianAbsoluteDeviation(off);
            // A wave the levels follow (see kSharedPart) is read off them by the interpolation
            // through their neighbours that fits them all.
            {
                double fitted = 0.0, spread = 0.0;
                if (SharedInterpolation(levels, fitted, spread) && fitted < kSharedPart * spread)
                    read = std::min(read, fitted);
            }
            // The levels lie a breath apart, and a noise that wanders further the longer it runs
            // (a flow's noise integrated to the volume, low-passed or not) scatters them by its
            // spread over a breath, where a breath rises over only part of one: the rises of like
            // breaths differ by the noise's spread over their rise time, and where they differ by
            // less than the levels scatter, that spread is what a breath must stand clear of. A
            // rise of noise alone is the difference of a peak and a trough, each as scattered as
            // the levels: a rise, the difference of two draws, scatters by the root of two times a
            // draw's deviation, which is what is compared with the levels' deviation.
            {
                std::vector<double> deviations = rises;
                read = std::min(read, 1.4826 * robust::MedianAbsoluteDeviation(deviations) / std::sqrt(2.0));
            }
            white_part = std::min(noise, WhiteNoisePart(v));
            const double white = kWhiteScatter * white_part;
            scatter = std::sqrt(std::max(0.0, read * read - white * white));
            if (levels_free)
                scatter = 0.0;
        }
        // Where the trace's noise is mostly not white and the candidates rise within reach of it,
        // they are also judged at their own time scale (see kWhiteLeast).
        const bool at_scale =
            count < kLevelsLeast || (white_part < kWhiteLeast * noise && middle_rise < kFarAboveNoise * noise);
        // Where the middle candidate stands clear of the levels' scatter the trace breathes, and a
        // breath of a part of its rise is kept a little nearer it (see kOneLevel).
        const bool breathes = middle_rise >= kBreathClearOfLevels * scatter;
        // In a trace that breathes, a candidate of under kOneLevelPart of the middle rise also fills
        // the lung at that part of the middle candidate's pace (its rise over its rise time) at
        // least: a leak's drift rising through the pause after the last breath (74 mL over 3.1 s
        // under noise low-passed at 2 Hz, a tenth of the breaths' pace) was read as a breath's
        // beginning, 25 to 29 times clear of the levels' scatter. A shallow breath, or one the
        // data's end cuts off, fills at the pace of the others.
        std::vector<double> paces;
        for (const Candidate& c : candidates)
            paces.push_back(c.rise / static_cast<double>(std::max(1L, c.top_at - c.onset)));
        const double middle_pace = count > 0 ? robust::Median(paces, robust::EvenCount::UpperMiddle) : 0.0;
        std::vector<double> rise_times;
        for (const Candidate& c : candidates)
            rise_times.push_back(static_cast<double>(std::max(1L, c.top_at - c.onset)));
        const double middle_time = count > 0 ? robust::Median(rise_times, robust::EvenCount::UpperMiddle) : 1.0;
        // A breath's inspiration tops within about the middle rise time; a leak's wave rising
        // after the last breath goes on rising at its own slow pace beyond it: what a rise fills
        // within that time, and the sample of its top there into `top_at`.
        const auto RiseWithin = [&](const Candidate& c, long& top_at) {
            top_at = c.top_at;
            if (static_cast<double>(c.top_at - c.onset) <= middle_time)
                return c.rise;
            const long within = c.onset + std::lround(middle_time);
            top_at = c.onset;
            for (long k = c.onset; k <= within; ++k)
                if (v[static_cast<size_t>(k)] > v[static_cast<size_t>(top_at)])
                    top_at = k;
            return static_cast<double>(v[static_cast<size_t>(top_at)]) - v[static_cast<size_t>(c.onset)];
        };
        // A rise that the data's end cuts off after a pause closes the breath before it only where
        // it rises as a breath of kCutPart of the middle rise would over the same time (the middle
        // candidate's half-cosine to its top): a leak's wave rising through the pause after the
        // last breath (50 to 106 mL in the last half to one second under a sine of 250 mL at 0.075
        // Hz, 0.3 to 0.4 of what the middle breath rises by in that time) was read as the beginning
        // of one, and closed a breath of the last breath and the pause (15 rows for 14). Over less
        // than kCutLeast of the middle rise time a breath's half-cosine rises slower than such a
        // wave (39 mL in 37 samples, where a breath of 250 mL rises by 32), and the two cannot be
        // told apart: the data's end holds too little of it to close a breath.
        // Its rise is read about what the pause's own flow before it makes over the same time: a
        // leak's wave rising through the pause goes on rising (400 mL at 0.075 Hz: 196 mL in the
        // last 1.24 s, the pause before it rising as fast), and that much is no breath's.
        const auto CutShort = [&](const Candidate& c) {
            const double part = std::min(1.0, static_cast<double>(c.top_at - c.onset) / middle_time);
            // One that the end of an expiration runs into is a beginning however little of it the
            // data hold (the flow turns from the expiration to it), and is judged on what it fills
            // within the middle rise time: a sine of 400 mL at 0.05 Hz rising after the last
            // breath's expiration (164 mL over 1.8 middle rise times, 129 within one, a third of
            // the middle rise) closed one more breath (15 rows for 14).
            if (c.cut && !c.cut_after_pause) {
                long top_at = c.top_at;
                return RiseWithin(c, top_at) < kCutPart * middle_rise * (1.0 - std::cos(M_PI * part)) / 2.0;
            }
            return c.cut_after_pause && (part < kCutLeast || c.rise - c.pause_rise < kCutPart * middle_rise *
                                                                                        (1.0 - std::cos(M_PI * part)) / 2.0);
        };
        // A breath's rise is its own, about what a leak's wave makes over the same time (LeakWave,
        // read where a shallow candidate asks for it): a wave falling through a shallow breath's
        // inspiration (250 mL at 0.1 Hz, 2.5 breaths a wave) left it 85 mL of rise where the
        // others rose by 390 in the middle, and it was lost (13 rows for 14). Within a typical
        // breath of the data's ends the wave's means are not whole (they lean towards the breath or
        // the pause the end holds: a drift's rise through the pause after the last breath read as
        // more than it rises), and the rise stays as recorded.
        std::vector<double> wave;
        const auto OwnRise = [&](const Candidate& c) {
            if (typical_read <= 1 || n < 2 * typical_read || c.onset < typical_read || c.top_at >= n - typical_read)
                return c.rise;
            if (wave.empty())
                LeakWave(std::vector<double>(v.begin(), v.end()), typical_read, wave);
            return c.rise - (wave[static_cast<size_t>(c.top_at)] - wave[static_cast<size_t>(c.onset)]);
        };
        // Of a rise that fills at under kOneLevelPart of the middle pace only what it fills within
        // the middle rise time is judged (see RiseWithin): a sine of 300 mL at 0.05 Hz rising
        // through the pause after the last breath (105 mL over 1.65 middle rise times, 83 within
        // one) was read as one more beginning (15 rows for 14).
        const auto Shallow = [&](const Candidate& c) {
            if (!(c.rise / static_cast<double>(std::max(1L, c.top_at - c.onset)) < kOneLevelPart * middle_pace))
                return false;
            long top_at = c.top_at;
            const double rise = RiseWithin(c, top_at);
            if (!(rise < kOneLevelPart * middle_rise))
                return false;
            Candidate within = c;
            within.top_at = top_at;
            within.rise = rise;
            const double own = OwnRise(within);
            return own < kOneLevelPart * middle_rise &&
                   own / static_cast<double>(std::max(1L, top_at - c.onset)) < kOneLevelPart * middle_pace;
        };
        // The noise at a candidate's rise time between the candidates; with many of them, also over
        // the whole trace, where a few breaths among the noise's own excursions leave the short
        // stretches between those excursions holding the breaths' expirations.
        // `shown`, when given: whether the stretches between the candidates show the noise at
        // the candidate's rise time (see NoiseBetween).
        const auto NoiseAtRise = [&](const Candidate& c, bool* shown = nullptr) {
            const double between = NoiseBetween(v, candidates, c, shown);
            if (count < kLevelsLeast)
                return between;
            return std::min(between, robust::NoiseAtTimeScale(v, 0L, n, std::max(1L, c.top_at - c.onset)));
        };
        // A flow's noise integrated to the volume walks: the levels a breath apart scatter by its
        // walk over the whole breath, which a breath's rise over part of one does not take, and
        // over a few levels their scatter is read from a few strays whose middle may lie far under
        // it (seven levels of noise alone read 51 times that scatter in their middle rise). The
        // trace then also breathes where its middle candidate stands kBreathClearOfNoise times clear
        // of both the levels' scatter and the noise over its own rise time (read between the
        // candidates): noise alone's excursions rise over most of the stretch between them, and of
        // 9180 runs of flow noise alone (white and low-passed at 0.5 to 40 Hz, 2.4 to 60 s, 100 and
        // 1000 points a second) the 22 whose middle candidate rose ten times clear of the noise at
        // its rise time stood at most 5.2 times clear of the levels' scatter, where breaths under
        // 5 % of their peak flow low-passed at 1 to 5 Hz (rodents, a human at 30 a minute) stand 10
        // to 23 times clear of it and 10 to 12 times clear of that noise. A breath of such a trace
        // is kept at kOneLevel of both margins, as in a trace that breathes clear of the levels.
        bool breathes_at_rise = false;
        if (!breathes && count >= kLevelsLeast && middle_rise >= kBreathClearOfNoise * scatter) {
            const auto middle = std::find_if(candidates.begin(), candidates.end(),
                                             [&](const Candidate& c) { return c.rise == middle_rise; });
            breathes_at_rise = middle != candidates.end() && middle_rise >= kBreathClearOfNoise * NoiseAtRise(*middle);
        }
        // The trace breathes, clear of the levels or at its middle candidate's rise time.
        const bool breathing = breathes || breathes_at_rise;
        const auto ClearOfLevels = [&](const Candidate& c) {
            if (breathing && CutShort(c))
                return false;
            if (breathing && Shallow(c))
                return false;
            const auto Clear = [&](double rise) {
                return rise >= kBreathClearOfLevels * scatter ||
                       (breathes && rise >= kOneLevelPart * middle_rise && rise >= kOneLevel * kBreathClearOfLevels * scatter) ||
                       (breathes_at_rise && rise >= kOneLevelPart * middle_rise &&
                        rise >= kOneLevel * kBreathClearOfNoise * std::max(scatter, NoiseAtRise(c)));
            };
            // In a trace that breathes, a breath the wave holds down is judged on its own rise as
            // well: a sine of 400 mL at 0.075 Hz falling by 180 mL/s through a breath of 295 mL
            // left it 80 mL of rise, under the levels' margin, and it merged with the breath
            // before (11 rows for 14).
            return Clear(c.rise) || (breathing && Clear(OwnRise(c)));
        };
        // Where the stretches between a few candidates hold too few changes over a candidate's
        // rise time to read the noise there, they show little of how it grows to it (a few dozen
        // samples at the troughs between two or three wanders of a few seconds' noise, read at
        // one to ten samples and taken on no further than the stretch, lay 100 to 1000 times
        // under the wanders' rises),
        // and the candidate is a breath only where it stands clear of the noise the whole trace
        // shows at its rise time (a breath among a few wanders of the noise, 28 times) or where
        // another candidate is like it (a lung fills alike from one breath to the next, its
        // rises and rise times within kAlike of each other, where noise's wanders differ; a clean
        // trace of two or three breaths rises by about the whole trace's noise at its rise time).
        // A candidate the data's end cuts off is compared with another over the shorter of their
        // rise times. Of 3200 traces of 2 to 20 s of noise alone (above) 97 read breaths, 17 where
        // only stretches shorter than the rise time were judged so, now 8.
        const auto RiseOver = [&](const Candidate& c, long span) {
            const long to = std::min(c.onset + span, n - 1);
            float top = v[static_cast<size_t>(c.onset)];
            for (long k = c.onset; k <= to; ++k)
                top = std::max(top, v[static_cast<size_t>(k)]);
            return static_cast<double>(top) - v[static_cast<size_t>(c.onset)];
        };
        const auto Alike = [&](const Candidate& c, const Candidate& d) {
            const long tc = std::max(1L, c.top_at - c.onset), td = std::max(1L, d.top_at - d.onset);
            if (c.cut || d.cut) {
                const long span = std::min(tc, td);
                const double a = RiseOver(c, span), b = RiseOver(d, span);
                return std::fabs(a - b) <= kAlike * std::max(a, b);
            }
            return std::fabs(c.rise - d.rise) <= kAlike * std::max(c.rise, d.rise) &&
                   static_cast<double>(std::labs(tc - td)) <= kAlike * static_cast<double>(std::max(tc, td));
        };
        const auto LikeAnother = [&](const Candidate& c) {
            for (const Candidate& d : candidates)
                if (&d != &c && Alike(c, d))
                    return true;
            return false;
        };
        for (const Candidate& c : candidates) {
            if (!(c.rise >= filled) || (count >= kLevelsLeast && !ClearOfLevels(c)))
                continue;
            // The noise between the candidates is read once for both tests.
            bool shown = true;
            if (at_scale || count < kLevelsLeast) {
                const double at_rise = NoiseAtRise(c, &shown);
                if (at_scale && !(c.rise >= kBreathClearOfNoise * at_rise))
                    continue;
            }
            // Where they do not, the whole trace's noise at that time, or another candidate like it.
            if (count < kLevelsLeast && !shown) {
                const double whole = robust::NoiseAtTimeScale(v, 0L, n, std::max(1L, c.top_at - c.onset));
                if (!(c.rise >= kBreathClearOfNoise * whole) && !LikeAnother(c))
                    continue;
            }
            onsets.push_back(c.onset);
        }
        // A lone inspiration stands above the noise only where the trace about it shows that noise
        // to lie well under it: kLoneAbout of its own length at least outside it (before its
        // beginning and after its return, half its length away, clear of the feet of a breath's
        // half-cosine that its beginning and return leave out), within kLoneRange of its rise
        // there. A wander of noise alone that rises clear of the noise read at its rise time fills
        // most of a few seconds' trace, or the trace outside it wanders by a good part of it: of
        // 3200 traces of 2 to 20 s of noise alone (white and low-passed at 0.5 to 5 Hz, on volume
        // and flow channels), 168 read one such inspiration, and the status spoke of a breath that
        // no row showed (3 more, until the stretches about a wander that does not come back were
        // read as noise; see NoiseBetween). A breath of 500 mL under 5 mL of noise leaves
        // the trace about it within a tenth of its rise.
        if (onsets.size() == 1) {
            const auto lone = std::find_if(candidates.begin(), candidates.end(),
                                           [&](const Candidate& c) { return c.onset == onsets.front(); });
            if (lone != candidates.end()) {
                float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
                long outside = 0;
                const auto About = [&](long from, long to) {
                    for (long i = std::max(0L, from); i < std::min(n, to); ++i) {
                        lowest = std::min(lowest, v[static_cast<size_t>(i)]);
                        highest = std::max(highest, v[static_cast<size_t>(i)]);
                        ++outside;
                    }
                };
                const long own = std::max(1L, std::min(n, lone->back + 1) - lone->onset);
                About(0, lone->onset - own / 2);
                About(lone->back + 1 + own / 2, n);
                lone_above = static_cast<double>(outside) >= kLoneAbout * static_cast<double>(own) &&
                             static_cast<double>(highest) - lowest < kLoneRange * lone->rise;
            }
        }
        // Inspirations of a mostly white noise, none clear of the levels' scatter: the
        // end-expiratory level wanders by as much as they fill (a leak's wave faster than the
        // levels follow), where they are breaths, far above the noise (`far_above_noise`).
        if (wandering_levels)
            *wandering_levels =
                onsets.empty() && count >= kLevelsLeast && !breathes && white_part >= kWhiteLeast * noise;
        if (far_above_noise)
            *far_above_noise = count > 0 && middle_rise >= kFarAboveNoise * noise;
        // A wave of two breaths' period (0.125 Hz under breaths of 4 s) turns by half its period
        // from one level to the next: the levels two breaths apart agree, neighbours differ by its
        // swing at their phase, which the levels never tell apart from its size, nor its flow
        // where each breath begins (9 to 15 rows for 14, and in draws of 14 rows some a breath
        // off the breaths made). A sine turning by x a breath makes levels two apart
        // differ by 2 |cos(x / 2)| of what neighbours do (0.62 at 0.1 Hz, 1 for levels of noise
        // alone, 2 for a steady drift); under kAlternating, x lies within 6 % of a half turn, and
        // where that swing is kOneLevelPart of the middle rise or more, the breaths on it cannot
        // be read.
        if (alternating && count >= kLevelsLeast) {
            std::vector<double> next, second;
            for (std::size_t k = 1; k < count; ++k) {
                next.push_back(std::fabs(candidates[k].level - candidates[k - 1].level));
                if (k >= 2)
                    second.push_back(std::fabs(candidates[k].level - candidates[k - 2].level));
            }
            const double swing = robust::Median(next, robust::EvenCount::UpperMiddle);
            *alternating = swing >= kOneLevelPart * middle_rise &&
                           robust::Median(second, robust::EvenCount::UpperMiddle) < kAlternating * swing;
        }
        // A candidate that rises for twice the middle rise time and more, by twice the middle rise
        // and more, holds two breaths or more whose expiration between was not read: a leak's
        // wave rising by 180 mL/s through it held it to a fall of 45 mL (400 mL at 0.075 Hz).
        if (merged_breaths && count >= kLevelsLeast && white_part >= kWhiteLeast * noise)
            *merged_breaths = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                return static_cast<double>(c.top_at - c.onset) > 2.0 * middle_time && c.rise > 2.0 * middle_rise;
            });
    }
    if (given)
        onsets = *given;
    if (above_noise)
        *above_noise = onsets.size() > 1 || (onsets.size() == 1 && (given || lone_above));

    for (const long onset : onsets)
        if (a <= onset && onset < b)
            bounds.push_back(static_cast<int>(onset));
    if (bounds.size() < 2) {
        bounds.clear();
        return 0;
    }
    CAutoMarkCalculation calc;
    const std::size_t breaths = bounds.size() - 1;
    const bool shows_noise = ShowsNoise(v);
    rows.reserve(breaths);
    for (std::size_t i = 0; i < breaths; ++i) {
        const long s = bounds[i];
        const long e = bounds[i + 1];
        const long next = i + 2 < bounds.size() ? bounds[i + 2] : b;
        window = std::max(window, e - s);
        // The peak flows are read below, on the flow the breaths were followed on.
        std::vector<double> row = calc.CalculateRESPParametersForCycle(params, volume.Signal(), f, pressure,
                                                                       static_cast<float>(rate), s, e, next, false);
        if (row.size() > 8 && row[0] != 0.0) {
            // The expiration ends where the volume is back within a twentieth of VT of the
            // breath's lowest, before any pause.
            const long top = s + std::lround(row[7] * rate);
            // The first sample of the largest inspiratory flow, of the most negative expiratory
            // one and the expiration's lowest volume, in one pass each.
            const float* q = flow.data();
            long peak_at = s;
            float peak = q[s];
            for (long k = s + 1; k < top; ++k)
                if (q[k] > peak) {
                    peak = q[k];
                    peak_at = k;
                }
            long trough_at = top;
            float trough = q[top];
            float lowest = v[static_cast<size_t>(top)];
            for (long k = top; k < e; ++k) {
                if (q[k] < trough) {
                    trough = q[k];
                    trough_at = k;
                }
                lowest = std::min(lowest, v[static_cast<size_t>(k)]);
            }
            const double emptied = lowest + 0.05 * (v[static_cast<size_t>(top)] - lowest);
            long end = top;
            while (end < e && v[static_cast<size_t>(end)] > emptied)
                ++end;
            // Read about the peaks of the flow the breaths were followed on.
            const auto Peak = [&](long from, long to, long at, long span, int sign) {
                if (from >= to)
                    return 0.0;
                const long reach = span + half;
                return PeakFlow(v, std::max(from, at - reach), std::min(to, at + reach + 1), span, rate, sign);
            };
            // Under noise, the flow's top is fitted over a reach that holds the fit's noise to a
            // small part of the peak (up to 0.4 of the inspiration or expiration either side, whose
            // bend the cubic follows within half a percent): the largest of a noisy flow lies above
            // its top.
            const auto Fitted = [&](long from, long to, long at, double length, double peak, int sign) {
                const long shortest = std::lround(kPeakFlowSpan * length);
                if (!(noise > 0.0) || !(sign * peak > 0.0))
                    return peak;
                // The fit's slope has a deviation of about noise rate sqrt(9.4 / reach) / reach.
                const double wanted =
                    std::pow(noise * rate * std::sqrt(9.4) / (kPeakFlowNoise * sign * peak), 2.0 / 3.0);
                const long reach =
                    std::lround(std::clamp(wanted, static_cast<double>(shortest), kPeakFlowReach * length));
                if (reach <= shortest)
                    return peak;
                const double fitted = FitPeakFlow(v, from, to, at, reach, rate, sign);
                return fitted > 0.0 ? sign * fitted : peak;
            };
            // The inflow ends where the volume first comes within three noise SDs of its top: a
            // hold at the top of the inspiration (whose noise puts the largest volume anywhere on
            // it) is no part of the reach the peak is fitted over, whose cubic would bend over
            // the hold's corner (PIF 7 % low at 1 % of noise).
            long inflow = s;
            const double filled_to = static_cast<double>(v[static_cast<size_t>(top)]) - 3.0 * noise;
            while (inflow < top && v[static_cast<size_t>(inflow)] < filled_to)
                ++inflow;
            // A flow's noise integrated to the volume walks along the hold, by far more than three
            // of the volume's sample-to-sample deviations over its length, and where it walks up the
            // volume's top lies late on the hold: where the flow's noise lies under the level a
            // breath's beginning leaves (kOnsetNoise of its deviations under kOnsetFraction of the
            // peak flow), the inflow also ends where the flow last falls under that level, staying
            // under it up to there as a hold's flow does. Read over the hold, a tenth of the
            // inflow took 1.7 to 1.9 % off the peak flow under white flow noise of 0.5 to 1 % of
            // it (a human at 6 and 15 a minute at 1000 points a second). A noisier flow (a white
            // noise of 2 % of VT on the volume at 100 points a second) dips under it anywhere in
            // the inspiration, and the peak flow fitted on what was left read 10 to 50 % high.
            if (kOnsetNoise * pause_flow_noise < kOnsetFraction * static_cast<double>(peak)) {
                const double ended = kOnsetFraction * static_cast<double>(peak);
                while (inflow - 1 > peak_at && q[inflow - 1] < ended)
                    --inflow;
            }
            inflow = std::max(inflow, std::min(top, peak_at + 1));
            // A breath held at its top for longer than it took to fill (a breath-hold, not the
            // rounding of its top or a short pause there) expires from where the volume last
            // leaves the top: the hold read as part of the expiration read its peak flow over a
            // tenth of both (PEF 25 % low after 10 s).
            long outflow = std::min(end, trough_at);
            while (outflow > top && v[static_cast<size_t>(outflow - 1)] < filled_to)
                --outflow;
            const long expires_from = outflow - inflow > inflow - s ? outflow : top;
            const double inspiring = static_cast<double>(inflow - s),
                         expiring = static_cast<double>(std::max(1L, end - expires_from));
            row[5] = Fitted(s, inflow, peak_at, inspiring,
                            Peak(s, inflow, peak_at, std::lround(kPeakFlowSpan * inspiring), 1), 1);
            row[6] = Fitted(top, e, trough_at, expiring,
                            Peak(top, e, trough_at, std::lround(kPeakFlowSpan * expiring), -1), -1);
        }
        // Volumes in litres: VE, VT, the peak flows, compliance and conductance grow with the
        // unit of volume, the resistance shrinks.
        if (litres != 1.0 && row.size() > 13) {
            for (const std::size_t k : {3u, 4u, 5u, 6u, 11u, 13u})
                row[k] *= litres;
            row[12] /= litres;
        }
        // A breath over a gap of the recording has no values but its number and time: the step
        // where the gap ends read as a flow no lung makes.
        // One over a stretch where the spirometer is pinned at one value has none either: the
        // pinned value read as its volumes (see ShowsNoise).
        const bool gap = volume.HoldsGap(s, e);
        if (gap || (shows_noise && samplegaps::HoldsPinnedStretch(v, s, e))) {
            for (std::size_t k = 2; k < row.size(); ++k)
                row[k] = std::numeric_limits<double>::quiet_NaN();
            std::vector<int>* over = gap ? gap_breaths : pinned_breaths;
            if (over)
                over->push_back(static_cast<int>(i));
        }
        rows.push_back(std::move(row));
    }
    window = static_cast<long>(1.2 * static_cast<double>(window));
    return static_cast<int>(breaths);
}

} // namespace

int CRespBreaths::Find(const CAPSignal& volume, const std::deque<float>& pressure, const std::vector<double>& params,
                       double rate, float upper, float lower, long a, long b, std::vector<int>& bounds,
                       std::vector<std::vector<double>>& rows, long& window, double litres, bool* above_noise,
                       std::vector<int>* gap_breaths, std::vector<int>* pinned_breaths, bool* wandering_levels)
{
    bool wandering = false, far_above = false, merged = false, alternating = false;
    long typical = 0;
    double recorded_spread = 0.0;
    const int found = FindOnce(volume, pressure, params, rate, upper, lower, a, b, bounds, rows, window, litres,
                               above_noise, gap_breaths, pinned_breaths, &wandering, nullptr, &typical, false,
                               &recorded_spread, &far_above, &merged, &alternating);
    // Levels that swing from one breath to the next with a wave of two breaths' period: the
    // breaths cannot be read on it, and where any were read, the level wanders by as much as they
    // fill.
    if (alternating) {
        bounds.clear();
        rows.clear();
        window = 0;
        if (gap_breaths)
            gap_breaths->clear();
        if (pinned_breaths)
            pinned_breaths->clear();
        if (wandering_levels)
            *wandering_levels = found > 0 || (wandering && far_above);
        return 0;
    }
    // The level wanders where the inspirations read are breaths, far above the noise: on the
    // volume as recorded, or else with the wave taken out (below).
    if (wandering_levels)
        *wandering_levels = wandering && far_above;
    const std::deque<float>& samples = volume.Signal();
    const long n = static_cast<long>(samples.size());
    if (!(wandering || merged) || typical <= 1 || n < 2 * typical || !(volume.DerivativeMax() > 0.0f) ||
        !(volume.DerivativeMin() < 0.0f))
        return found;
    // A leak's wave faster than the end-expiratory levels follow (a sine of 250 mL at 0.1 Hz, 2.5
    // breaths a wave) holds an expiration up where it rises and merges that breath with the next
    // (where the levels of the breaths read still stand, one holds two breaths: `merged`),
    // and from the data's start its rise is taken for the first inspiration: the levels of the
    // breaths read, one short, stray from the wave by as much as it is high. The wave is read off
    // the volume (LeakWave), and the breaths are found again on the volume with the wave taken
    // out, where the levels no longer say whether they breathe (the wave's remainder and the
    // breaths' own irregular volume move them): what they fill there must stand far above the
    // noise, which noise alone never does. The wave's fall through an inspiration lowers what the
    // volume as recorded fills, and merged breaths fill about the wave's lowest: the middle breath
    // of 400 mL at 0.075 Hz rose by 173 to 190 times the noise there, and by over 200 with the
    // wave taken out. Of 1152 traces of a slow wander of noise (low-passed at 0.2 to 3 Hz, 5 to
    // 400 of deviation) over a white floor of 0.5 to 2, which the levels' scatter does not read
    // as noise, none reads more rows for this, and 78 whose wander the reading with its mean taken
    // out read as 31 to 135 breaths read none. Their values stay those of the volume as recorded.
    const std::vector<double> recorded(samples.begin(), samples.end());
    std::vector<double> wave;
    LeakWave(recorded, typical, wave);
    CAPSignal level;
    level.Load(
        n, rate, [&](long i) { return static_cast<double>(samples[static_cast<std::size_t>(i)]) - wave[static_cast<std::size_t>(i)]; },
        [](long) { return 0.0; });
    if (!(level.DerivativeMax() > 0.0f) || !(level.DerivativeMin() < 0.0f))
        return found;
    // The thresholds are the same part of the flow's extremes.
    const float high = static_cast<float>(std::max(upper, lower) / volume.DerivativeMax() * level.DerivativeMax());
    const float low = static_cast<float>(std::min(upper, lower) / volume.DerivativeMin() * level.DerivativeMin());
    std::vector<int> beginnings;
    std::vector<std::vector<double>> unused;
    long unused_window = 0;
    double left_spread = 0.0;
    bool left_far_above = false;
    FindOnce(level, {}, params, rate, high, low, 0, n, beginnings, unused, unused_window, 1.0, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, true, &left_spread, &left_far_above);
    // The wave taken out is what made the levels wander only where their deviation falls to under
    // kWaveLeaves of what it was (three quarters of their variance gone). A wave as fast as the
    // breaths, which a mean over a typical breath does not follow (250 to 400 mL at 0.15 and 0.2
    // Hz, 1.25 to 1.7 breaths a wave: 0.68 to 1.4 of it left; a wave of 0.075 and 0.1 Hz, 0.17 to
    // 0.46), leaves it where it was, and the breaths found are the wave's and the breaths' mixed
    // (9 to 16 rows for 14, beginnings up to 11 breaths off): the level wanders, and no row is
    // read.
    if (wandering) {
        if (!far_above && !left_far_above)
            return found;
        if (wandering_levels)
            *wandering_levels = true;
    }
    if (beginnings.size() < 2 || !(left_spread < kWaveLeaves * recorded_spread) || !left_far_above)
        return found;
    std::vector<long> given(beginnings.begin(), beginnings.end());
    // Over the last half breath the wave is held at the last typical breath's mean, and its rise
    // through the pause after the last breath stays in what remains: a last beginning closes the
    // breath before only where the recorded volume rises from it as a breath of kCutPart of the
    // middle rise would over the same time (the middle breath's half-cosine to its top), as on the
    // first reading (a sine of 250 mL at 0.075 Hz, rising by 120 mL in the last 4 s, closed one
    // more: 15 rows for 14).
    {
        std::vector<double> rises, times;
        const auto TopFrom = [&](long from, long to) {
            long top = from;
            for (long i = from; i < to; ++i)
                if (samples[static_cast<std::size_t>(i)] > samples[static_cast<std::size_t>(top)])
                    top = i;
            return top;
        };
        for (std::size_t k = 0; k + 1 < given.size(); ++k) {
            const long from = given[k], top = TopFrom(from, given[k + 1]);
            rises.push_back(static_cast<double>(samples[static_cast<std::size_t>(top)]) -
                            samples[static_cast<std::size_t>(from)]);
            times.push_back(static_cast<double>(std::max(1L, top - from)));
        }
        const double middle_rise = robust::Median(rises, robust::EvenCount::UpperMiddle);
        const double middle_time = robust::Median(times, robust::EvenCount::UpperMiddle);
        // A breath's inspiration tops within about the middle rise time, where the wave goes on
        // rising at its own pace (400 mL at 0.075 Hz: 426 mL over the last 4 s, which closed one
        // more breath, 15 rows for 14): the last rise is what the volume fills within that time.
        // Where the wave's means are whole over that time (a typical breath and more before the
        // data's end), the rise is read with the wave taken out: the wave's fall through the last
        // breath (400 mL at 0.075 Hz, 178 mL over its inspiration) left it half its own rise, and
        // the breath before it was not closed (13 rows for 14).
        const long from = given.back();
        const long within = std::min(n, from + std::lround(middle_time) + 1);
        const bool whole = within + typical < n;
        const auto Own = [&](long i) {
            return static_cast<double>(samples[static_cast<std::size_t>(i)]) -
                   (whole ? wave[static_cast<std::size_t>(i)] : 0.0);
        };
        double top = Own(from);
        for (long i = from; i < within; ++i)
            top = std::max(top, Own(i));
        const double last_rise = top - Own(from);
        const double part = std::min(1.0, static_cast<double>(std::max(1L, n - from)) / middle_time);
        if (part < kCutLeast || last_rise < kCutPart * middle_rise * (1.0 - std::cos(M_PI * part)) / 2.0)
            given.pop_back();
    }
    bool ignored = false;
    const int again = FindOnce(volume, pressure, params, rate, upper, lower, a, b, bounds, rows, window, litres,
                               above_noise, gap_breaths, pinned_breaths, &ignored, &given, nullptr);
    if (wandering_levels)
        *wandering_levels = again == 0;
    return again;
}

std::vector<CRealPoint> CRespBreaths::Overlay(const std::deque<float>& volume, const std::vector<int>& bounds,
                                              std::vector<std::vector<double>>& rows,
                                              const std::vector<bool>& ticked, int selected, long window,
                                              double y_max, double y_min)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty())
            rows[i][0] = i < ticked.size() && ticked[i] ? 1.0 : 0.0;
    std::vector<CRealPoint> points;
    if (selected < 0 || static_cast<std::size_t>(selected) >= bounds.size() || window <= 0)
        return points;
    double span = y_max - y_min;
    if (!(std::isfinite(span) && span > 0.0)) {
        span = 1.0;
        y_min = std::isfinite(y_min) ? y_min : 0.0;
    }
    const long n = static_cast<long>(volume.size());
    const long ws = std::max(0L, static_cast<long>(bounds[static_cast<std::size_t>(selected)]));
    const long we = std::min(ws + window, n);
    for (long j = ws; j < we; ++j)
        points.emplace_back(static_cast<double>(j - ws) / static_cast<double>(window),
                            (volume[static_cast<std::size_t>(j)] - y_min) / span);
    return points;
}

std::vector<wxString> CRespBreaths::UnitTexts(const std::vector<wxString>& standard, const wxString& unit,
                                              double& litres, wxString& note, const wxString& pressure_unit)
{
    std::vector<wxString> units = channelunits::BreathVolumeUnits(standard, unit, litres, note);
    // Compliance, resistance and conductance are read against the pressure as it is recorded.
    const wxString pressure = wxString(pressure_unit).Trim(true).Trim(false);
    if (!pressure.empty())
        for (wxString& u : units)
            u.Replace(wxT("mmHg"), pressure);
    return units;
}

namespace {

// The offset of a flow: its mean over the whole breaths it holds, between the first and the last
// crossing, the same way, of the level halfway between the flow's extremes (from one inspiration's
// rise to a later one's, or from one expiration's fall to a later one's, whichever spans more; a
// crossing counts once the flow has been a tenth of its range on the other side, so that a
// pause's noise makes none, nor a hold's: a swing of twelve of the flow's noise deviations at
// least). A window that opens or closes inside a breath leaves that
// part-breath's net flow out of its offset; one that holds no whole breath is taken as zeroed.
double FlowOffset(const std::vector<float>& flow)
{
    if (flow.empty())
        return 0.0;
    const auto [low, high] = std::minmax_element(flow.begin(), flow.end());
    const double level = 0.5 * (static_cast<double>(*low) + *high);
    // The flow's white noise swings by under 12 of its deviations from its lowest to its highest
    // draw over a million samples (2 sqrt(2 ln 10^6) = 10.5): where that is more than a tenth of
    // the range, the flow must swing by that much. Under noise of 5 % of the peak flow an inspiratory
    // hold's noise crossed the level, the whole breaths were counted from inside a hold, and
    // the offset, a part-breath's net flow in it, read every VT 9 % high. Cross finds the first
    // and the last crossing, the way that spans more, and how many there are that way.
    long from = -1, to = -1, crossings = 0;
    const auto Cross = [&](double margin) {
        from = -1;
        to = -1;
        crossings = 0;
        for (const int way : {1, -1}) {
            long first = -1, last = -1, count = 0;
            bool armed = false;
            for (std::size_t i = 0; i < flow.size(); ++i) {
                const double beyond = way * (flow[i] - level);
                if (beyond < -margin)
                    armed = true;
                else if (armed && beyond >= 0.0) {
                    armed = false;
                    if (first < 0)
                        first = static_cast<long>(i);
                    last = static_cast<long>(i);
                    ++count;
                }
            }
            if (first >= 0 && last - first > to - from) {
                from = first;
                to = last;
                crossings = count;
            }
        }
    };
    const double margin = std::max(0.1 * (static_cast<double>(*high) - *low), 12.0 * WhiteNoisePart(flow));
    Cross(margin);
    // A flow channel's noise low-passed by its amplifier has little white part (under noise of 5 %
    // of the peak flow low-passed at 10 to 40 Hz a hold's noise still crossed the level, and VTs
    // read 10 to 12 % high): its deviation is also read on the flow's bends over a fiftieth of the
    // breaths found (as robust::NoiseOfBendsAtTimeScale reads them, from the quieter ones, which a
    // breath's flow, bending little over that time, leaves to the noise), and the crossings are
    // sought again where that asks for a wider swing.
    if (crossings >= 2) {
        const long lag = std::max(1L, (to - from) / (crossings - 1) / 50);
        const double bent = 12.0 * robust::NoiseOfBendsAtTimeScale(flow, 0L, static_cast<long>(flow.size()), lag);
        if (bent > margin)
            Cross(bent);
    }
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (long i = from; i < to; ++i)
        sum += flow[static_cast<std::size_t>(i)];
    return sum / static_cast<double>(to - from);
}

} // namespace

bool CRespBreaths::FlowVolume(const wxString& unit, const std::vector<float>& flow, double rate,
                              std::vector<float>& volume, wxString& volume_unit, wxString& note)
{
    const wxString own = wxString(unit).Trim(true).Trim(false);
    wxString u = own.Lower();
    u.Replace(wxT(" "), wxT(""));
    // The unit of volume and the seconds of the unit of time.
    struct Flow
    {
        const wchar_t* unit;
        const wchar_t* volume;
        double seconds;
    };
    static const Flow flows[] = {{L"l/s", L"L", 1.0},       {L"l/sec", L"L", 1.0},   {L"lps", L"L", 1.0},
                                 {L"l/min", L"L", 60.0},    {L"lpm", L"L", 60.0},    {L"ml/s", L"mL", 1.0},
                                 {L"ml/sec", L"mL", 1.0},   {L"ml/min", L"mL", 60.0}};
    const Flow* found = nullptr;
    for (const Flow& f : flows)
        if (u == f.unit)
            found = &f;
    if (!found || !(rate > 0.0) || !std::isfinite(rate))
        return false;
    const std::size_t n = flow.size();
    const double mean = FlowOffset(flow);
    volume.assign(n, 0.0f);
    const double step = 1.0 / (rate * found->seconds);
    double v = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        v += 0.5 * ((flow[i - 1] - mean) + (flow[i] - mean)) * step;
        volume[i] = static_cast<float>(v);
    }
    volume_unit = found->volume;
    note = wxString::Format(_("%s integrated to a volume"), own);
    return true;
}

wxString CRespBreaths::ResultsText(const wxString& volume_title, const wxString* pressure_title,
                                   const wxDateTime& start, double duration)
{
    wxString text = _("Volume Channel: \t") + volume_title + wxT("\n");
    if (pressure_title)
        text += _("Pressure Channel: \t") + *pressure_title + wxT("\n");
    return text + CAPOverlay::SelectionText(start, duration);
}
