// The steepest slope of a rise or a fall read through the noise of its samples (src/dsp, and
// the PV loops' detection, which reads a filling's rise on its straight line): the
// action-potential upstroke and repolarisation, the ventricular pressure's upstroke; and the
// ventricle's power, read on the volume's least-squares slopes.
#pragma once

#include "dsp/AutoMarkHelpers.h"

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace automark {

// The noise SD, per second, of a least-squares slope over h samples either side through samples
// of noise SD `noise`: that noise over the root of sum(j^2) = h (h + 1) (2 h + 1) / 3, in sample
// intervals.
inline double LineSlopeNoise(double noise, float rate, long h)
{
    return noise * rate / std::sqrt(static_cast<double>(h) * (h + 1) * (2 * h + 1) / 3.0);
}

// The samples either side of a least-squares line that reads the steepest slope of a stroke
// (a rise or a fall) whose middle half (from a quarter to three quarters of its swing) spans
// `width` samples at `mean_slope` per second, through noise of SD `noise`; 0 where the
// three-sample derivative reads it as well. That derivative holds the noise of six samples, which
// on a slow stroke is a good part of its slope, and its extreme on the stroke is then the noise's
// extreme draw there. So where its noise is over half a percent of the stroke's mean slope, the
// line takes as many samples either side as bring its own noise to that (the steepest of the
// lines along the stroke is then within a percent or two), and no more than a third of the middle
// half (the bend of a stroke over that span takes under a percent and a half off its steepest
// slope); a stroke too short for three either side is read from the derivative.
inline long StrokeSpan(double noise, float rate, double mean_slope, long width)
{
    const double target = 0.005 * std::fabs(mean_slope);
    if (!(noise > 0.0) || !(target > 0.0) || noise * std::sqrt(6.0) / 9.0 * rate <= target)
        return 0;
    const long cap = width / 3;
    long h = 3;
    while (h < cap && LineSlopeNoise(noise, rate, h) > target)
        ++h;
    return h > cap ? 0 : h;
}

// The least-squares slopes over h samples either side of each of the samples [left, right] of A,
// per second, in `slopes` (the first for `left`). False when the lines do not fit inside A.
inline bool LineSlopes(const std::deque<float>& A, long left, long right, long h, float rate,
                       std::vector<double>& slopes)
{
    const long from = left - h, to = right + h + 1;
    slopes.clear();
    if (h < 1 || right < left || from < 0 || to > static_cast<long>(A.size()))
        return false;
    // Running sums of the samples and of their offsets from `from` times the samples.
    std::vector<double> s0(static_cast<size_t>(to - from) + 1, 0.0), s1(s0.size(), 0.0);
    for (long i = from; i < to; ++i) {
        const size_t k = static_cast<size_t>(i - from);
        const double v = At(A, i);
        s0[k + 1] = s0[k] + v;
        s1[k + 1] = s1[k] + static_cast<double>(i - from) * v;
    }
    const double moment = static_cast<double>(h) * (h + 1) * (2 * h + 1) / 3.0;
    slopes.reserve(static_cast<size_t>(right - left + 1));
    for (long i = left; i <= right; ++i) {
        const size_t lo = static_cast<size_t>(i - h - from), hi = static_cast<size_t>(i + h + 1 - from);
        const double weighted = (s1[hi] - s1[lo]) - static_cast<double>(i - from) * (s0[hi] - s0[lo]);
        slopes.push_back(weighted / moment * rate);
    }
    return true;
}

// The steepest least-squares slope over h samples either side of the samples [left, right] of A,
// per second: the largest for a rise (`sign` 1), the most negative for a fall (-1); `at` receives
// the sample it is centred on. False when the lines do not fit inside A.
inline bool SteepestLine(const std::deque<float>& A, long left, long right, long h, float rate, int sign,
                         double& slope, long& at)
{
    std::vector<double> slopes;
    if (!LineSlopes(A, left, right, h, rate, slopes))
        return false;
    double best = -std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < slopes.size(); ++k)
        if (sign * slopes[k] > best) {
            best = sign * slopes[k];
            at = left + static_cast<long>(k);
        }
    slope = sign * best;
    return true;
}

// The part [left, right] of the stroke of A from `from` on that swings from `start` to `end`
// (a rise when end > start) between the parts `lower` and `upper` of its swing: from where it has
// come `lower` of the way to where it is `upper` of the way, not beyond `last`.
inline void StrokePart(const std::deque<float>& A, long from, long last, double start, double end, double lower,
                       double upper, long& left, long& right)
{
    const double sign = end > start ? 1.0 : -1.0;
    const auto Before = [&](long i, double part) { return sign * (At(A, i) - (start + part * (end - start))) < 0.0; };
    left = from;
    while (left < last && Before(left, lower))
        ++left;
    right = left;
    while (right < last && Before(right + 1, upper))
        ++right;
}

// The middle half [left, right] of the stroke of A from `from` on that swings from `start` to
// `end` (a rise when end > start): from where it has come a quarter of the way to where it is
// three quarters of the way, not beyond `last`.
inline void MiddleHalf(const std::deque<float>& A, long from, long last, double start, double end, long& left,
                       long& right)
{
    StrokePart(A, from, last, start, end, 0.25, 0.75, left, right);
}

// The least-squares line through the samples [begin, end] of A (a deque or a vector of samples,
// which they lie inside): their mean at their centre, the slope per sample, and the sum of the
// squared offsets from the centre (0 for a single sample, where the slope is 0).
struct StraightLine
{
    double centre = 0.0, mean = 0.0, slope = 0.0, moment = 0.0;
    double At(double i) const { return mean + slope * (i - centre); }
};
template <typename Samples>
StraightLine FitStraightLine(const Samples& A, long begin, long end)
{
    StraightLine line;
    line.centre = 0.5 * static_cast<double>(begin + end);
    double sum = 0.0, weighted = 0.0;
    for (long i = begin; i <= end; ++i) {
        const double x = static_cast<double>(i) - line.centre;
        const double y = static_cast<double>(A[static_cast<size_t>(i)]);
        sum += y;
        weighted += x * y;
        line.moment += x * x;
    }
    line.mean = end >= begin ? sum / static_cast<double>(end - begin + 1) : 0.0;
    line.slope = line.moment > 0.0 ? weighted / line.moment : 0.0;
    return line;
}

// The least-squares slope of the samples [begin, end] of A, per second; 0 for fewer than two
// samples or where they do not lie inside A.
inline double LineSlopeOver(const std::deque<float>& A, long begin, long end, float rate)
{
    if (begin < 0 || end <= begin || end >= static_cast<long>(A.size()))
        return 0.0;
    return FitStraightLine(A, begin, end).slope * rate;
}

// Whether the samples [begin, end] of A bend through white noise of SD `noise`: the cubic term
// of the least-squares cubic through them stands over three of its noise SDs from 0, where a
// straight stroke's lies within them. False for fewer than five samples or where they do not lie
// inside A.
inline bool StrokeBends(const std::deque<float>& A, long begin, long end, double noise)
{
    if (begin < 0 || end - begin < 4 || end >= static_cast<long>(A.size()) || !(noise > 0.0))
        return false;
    // About the middle the odd powers are orthogonal to the even ones: the cubic term comes from
    // the fit of x and x^3 alone.
    const double middle = 0.5 * static_cast<double>(begin + end);
    double s2 = 0.0, s4 = 0.0, s6 = 0.0, t1 = 0.0, t3 = 0.0;
    for (long i = begin; i <= end; ++i) {
        const double x = static_cast<double>(i) - middle;
        const double x2 = x * x;
        const double y = At(A, i);
        s2 += x2;
        s4 += x2 * x2;
        s6 += x2 * x2 * x2;
        t1 += x * y;
        t3 += x2 * x * y;
    }
    const double det = s2 * s6 - s4 * s4;
    if (!(det > 0.0))
        return false;
    const double cubic = (t3 * s2 - t1 * s4) / det;
    return std::fabs(cubic) > 3.0 * noise * std::sqrt(s2 / det);
}

// The ventricle's largest power over the loop of samples [a, b) of pressure P and volume V, in
// pressure times volume per second: the pressure times the flow it ejects (-dV/dt while the
// volume falls), the flow the least-squares slope of the volume over 4 % of the loop either side
// of a sample (the largest of a noisy short slope is biased upward by the noise), the pressure
// the mean over the same samples. Only whole windows inside the loop are read: the ejection lies
// well inside it, and a window shrunk towards the loop's ends to a few samples holds the noise
// of a slope over those few, which at 10,000 samples a second and 1 uL of noise is a flow of
// thousands of uL/s, times the filling's pressure above the ejection's power. 0 for a loop too
// short for one window or a volume that never falls.
inline double LargestEjectionPower(const std::deque<float>& P, const std::deque<float>& V, long a, long b, float rate)
{
    const long n = static_cast<long>(std::min(P.size(), V.size()));
    if (a < 0 || b > n || b - a < 3)
        return 0.0;
    const long h = std::max(1L, std::lround(0.04 * static_cast<double>(b - a)));
    std::vector<double> slopes;
    if (a + h > b - 1 - h || !LineSlopes(V, a + h, b - 1 - h, h, rate, slopes))
        return 0.0;
    std::vector<double> sums(static_cast<size_t>(b - a) + 1, 0.0);
    for (long i = a; i < b; ++i)
        sums[static_cast<size_t>(i - a) + 1] = sums[static_cast<size_t>(i - a)] + At(P, i);
    double largest = 0.0;
    for (size_t k = 0; k < slopes.size(); ++k) {
        const size_t centre = static_cast<size_t>(h) + k;
        const double mean = (sums[centre + static_cast<size_t>(h) + 1] - sums[centre - static_cast<size_t>(h)]) /
                            static_cast<double>(2 * h + 1);
        largest = std::max(largest, -slopes[k] * mean);
    }
    return largest;
}

} // namespace automark
