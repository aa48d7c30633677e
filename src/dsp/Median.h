// The median of a set of numbers and the median of their absolute deviations from it: the
// typical value and spread that the operations read from noisy traces, which a few outliers
// (beats, spikes, artefacts) hardly move.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

namespace robust {

// What an even count of values gives as its middle: the mean of the two middle values, or the
// upper one of them (the value with as many below it as above it and itself).
enum class EvenCount { MeanOfMiddles, UpperMiddle };

// The median of `values`, which it reorders. NaN values are left out (and removed from
// `values`); with none left the median is NaN.
template <typename T>
double Median(std::vector<T>& values, EvenCount even = EvenCount::MeanOfMiddles)
{
    if constexpr (std::is_floating_point_v<T>)
        std::erase_if(values, [](T v) { return std::isnan(v); });
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    const double upper = static_cast<double>(*middle);
    if (values.size() % 2 != 0 || even == EvenCount::UpperMiddle)
        return upper;
    // After the partial sort the lower middle is the largest value before the upper one.
    return 0.5 * (upper + static_cast<double>(*std::max_element(values.begin(), middle)));
}

// The median of the absolute deviations of `values` from their median (both medians taken as
// `even` says). `values` is overwritten with the deviations, NaN values left out; NaN for none.
// Divided by 0.6745 it estimates the standard deviation of normal noise.
template <typename T>
double MedianAbsoluteDeviation(std::vector<T>& values, EvenCount even = EvenCount::MeanOfMiddles)
{
    static_assert(std::is_floating_point_v<T>, "deviations from a median need a fractional type");
    const double median = Median(values, even);
    for (T& v : values)
        v = static_cast<T>(std::fabs(static_cast<double>(v) - median));
    return Median(values, even);
}

// The noise that changes of a trace over one span, x[j + lag] - x[j], show, as NoiseAtTimeScale
// reads them (the lower quarter of their deviations about their median); `changes` is reordered.
// 0 where there are none.
inline double NoiseOfChanges(std::vector<double>& changes)
{
    if (changes.empty())
        return 0.0;
    const double centre = Median(changes);
    for (double& c : changes)
        c = std::fabs(c - centre);
    const auto quarter = changes.begin() + static_cast<std::ptrdiff_t>(changes.size() / 4);
    std::nth_element(changes.begin(), quarter, changes.end());
    // A change between two independent draws has the variance of two samples.
    const double noise = *quarter / 0.31864 / std::sqrt(2.0);
    return std::isfinite(noise) ? noise : 0.0;
}

// The noise of the samples [first, last) of `trace` (indexable, of `size()` samples) at a time
// scale of `lag` samples, as a standard deviation: the spread of the trace's changes over that
// span, x[j + lag] - x[j], about their median, scaled so that noise whose samples `lag` apart are
// independent reads its own standard deviation, white or low-passed alike; noise slower than
// `lag` reads less, by as much as it changes less over it. Where the spread of the samples about
// their running mean misses noise low-passed below the sampling rate altogether, this does not.
// A steady drift only moves the median. The spread is read from the quieter changes (the lower
// quarter of their deviations, which normal noise puts at 0.3186 of its SD), which waves that
// keep the trace moving for much of the stretch reach less than the middle one: a train of action
// potentials with 40-ms upstrokes every 200 ms, each repolarising into the next, rose by 6.5 times
// the noise read from the middle deviation and by 19 times that from the lower quarter. At most
// `most` changes are read, evenly spaced. 0 where the stretch is no longer than `lag`.
template <typename Trace>
double NoiseAtTimeScale(const Trace& trace, long first, long last, long lag, long most = 4096)
{
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(trace.size()));
    lag = std::max(lag, 1L);
    const long count = last - first - lag;
    if (count < 1)
        return 0.0;
    const long stride = std::max(1L, count / std::max(most, 1L));
    std::vector<double> changes;
    changes.reserve(static_cast<std::size_t>(count / stride + 1));
    for (long j = first; j + lag < last; j += stride)
        changes.push_back(static_cast<double>(trace[static_cast<std::size_t>(j + lag)]) -
                          static_cast<double>(trace[static_cast<std::size_t>(j)]));
    return NoiseOfChanges(changes);
}

// The noise of the samples [first, last) of `trace` at a time scale of `lag` samples, read from the
// bends of the trace over that span, x[j + lag] - 2 x[j] + x[j - lag], as NoiseAtTimeScale reads
// the changes (independent draws `lag` apart give a bend the variance of six samples). A trace
// that falls or rises smoothly over the span, as the decays of a fast train do without end, bends
// little over it; its changes, all of them the decays' falls, read as noise (24.8 nM over 21 ms
// on a clean train of 300-nM transients five a second).
template <typename Trace>
double NoiseOfBendsAtTimeScale(const Trace& trace, long first, long last, long lag, long most = 4096)
{
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(trace.size()));
    lag = std::max(lag, 1L);
    const long count = last - first - 2 * lag;
    if (count < 1)
        return 0.0;
    const long stride = std::max(1L, count / std::max(most, 1L));
    std::vector<double> bends;
    bends.reserve(static_cast<std::size_t>(count / stride + 1));
    for (long j = first + lag; j + lag < last; j += stride)
        bends.push_back(static_cast<double>(trace[static_cast<std::size_t>(j + lag)]) -
                        2.0 * static_cast<double>(trace[static_cast<std::size_t>(j)]) +
                        static_cast<double>(trace[static_cast<std::size_t>(j - lag)]));
    return NoiseOfChanges(bends) / std::sqrt(3.0);
}

} // namespace robust
