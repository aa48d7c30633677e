// The median of a set of numbers and the median of their absolute deviations from it: the
// typical value and spread that the operations read from noisy traces, which a few outliers
// (beats, spikes, artefacts) hardly move.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>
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
    if (stride == 1) {
        // Every sample is read three times: copied once, where indexing the trace is slow (a
        // deque's).
        std::vector<double> x;
        const double* at = nullptr;
        if constexpr (std::is_same_v<Trace, std::vector<double>>) {
            at = trace.data() + first + lag;
        } else {
            x.resize(static_cast<std::size_t>(last - first));
            for (long j = first; j < last; ++j)
                x[static_cast<std::size_t>(j - first)] = static_cast<double>(trace[static_cast<std::size_t>(j)]);
            at = x.data() + lag;
        }
        bends.resize(static_cast<std::size_t>(count));
        for (long i = 0; i < count; ++i)
            bends[static_cast<std::size_t>(i)] = at[i + lag] - 2.0 * at[i] + at[i - lag];
        return NoiseOfChanges(bends) / std::sqrt(3.0);
    }
    bends.reserve(static_cast<std::size_t>(count / stride + 1));
    for (long j = first + lag; j + lag < last; j += stride)
        bends.push_back(static_cast<double>(trace[static_cast<std::size_t>(j + lag)]) -
                        2.0 * static_cast<double>(trace[static_cast<std::size_t>(j)]) +
                        static_cast<double>(trace[static_cast<std::size_t>(j - lag)]));
    return NoiseOfChanges(bends) / std::sqrt(3.0);
}

// The lag, a power of two samples, beyond which the noise of the samples [first, last) of `trace`
// is independent, at most `most_lag`. Noise smooth over a span bends as its square (the bends over
// k samples a quarter of those over 2 k), white noise alike over every span: the noise
// decorrelates where the bends over k reach half of those over 2 k, midway between the two.
// `bends`, when given, receives the bends' noise over the lag and over twice it (not a number
// over twice it where that is beyond `most_lag`).
template <typename Trace>
long DecorrelationLag(const Trace& trace, long first, long last, long most_lag = std::numeric_limits<long>::max(),
                      std::pair<double, double>* bends = nullptr)
{
    // Every lag reads the stretch again: where each reads every sample of it, from one copy (a
    // deque's samples are slow to index one by one).
    if constexpr (!std::is_same_v<Trace, std::vector<double>>) {
        if (first >= 0 && last <= static_cast<long>(trace.size()) && last > first && last - first <= 8192) {
            const std::vector<double> x(trace.begin() + first, trace.begin() + last);
            return DecorrelationLag(x, 0, last - first, most_lag, bends);
        }
    }
    // Each lag's bends are read once: the longer span of one step is the shorter of the next.
    long lag = 1;
    double at = 0.0, twice = 0.0;
    bool have_at = false, have_twice = false;
    while (2 * lag <= most_lag && 8 * lag < last - first) {
        if (!have_at)
            at = NoiseOfBendsAtTimeScale(trace, first, last, lag);
        have_at = true;
        twice = NoiseOfBendsAtTimeScale(trace, first, last, 2 * lag);
        have_twice = true;
        if (!(at < 0.5 * twice))
            break;
        lag *= 2;
        at = twice;
        have_twice = false;
    }
    if (bends != nullptr) {
        if (!have_at)
            at = NoiseOfBendsAtTimeScale(trace, first, last, lag);
        if (!have_twice)
            twice = 2 * lag <= most_lag ? NoiseOfBendsAtTimeScale(trace, first, last, 2 * lag)
                                        : std::numeric_limits<double>::quiet_NaN();
        *bends = {at, twice};
    }
    return lag;
}

// How far the noise of a stretch of a trace moves a mean (or a line's slope) over a span of its
// samples, as the standard deviation white noise would need to move it as far: the samples' own
// SD for white noise, more for noise low-passed below the sampling rate, whose samples move
// together, so that a mean over n of them keeps more than 1 / sqrt(n) of their spread (noise
// low-passed at 10 Hz keeps nearly all of it over 25 ms, where its spread about a 25-ms running
// mean reads a sixth of it). Read from the means over the span, `span + lag` apart (`lag` the
// noise's decorrelation lag, so that the three means of each bend are independent), by their
// bends: a steady drift or a slow decay bends them little. Where the noise is independent from one
// sample to the next (a decorrelation lag of one sample) the stretch's `white` reading holds; never
// less than that.
template <typename Trace>
class NoiseOfMeans
{
public:
    NoiseOfMeans(const Trace& trace, long first, long last, double white, long most_lag)
        : m_trace(&trace), m_first(std::max(first, 0L)), m_last(std::min(last, static_cast<long>(trace.size()))),
          m_white(white)
    {
        // Noise bends alike over every span past the one it decorrelates over. Bends that still
        // grow as the square of their span at `most_lag` are the trace's own course (a decay's, a
        // rise's) or noise as slow as it, neither told from the baseline's drift over that span;
        // bends that shrink over a longer span are a train's shape, whose transients the longer
        // span steps across: there the white reading holds.
        std::pair<double, double> read;
        const long lag = DecorrelationLag(trace, m_first, m_last, std::max(most_lag, 1L), &read);
        const auto [bends, longer] = read;
        m_measurable = 2 * lag <= most_lag && longer >= 0.5 * bends && longer <= 2.0 * bends;
        if (m_measurable)
            m_lag = lag;
    }
    // A trace of white noise of SD `white`.
    explicit NoiseOfMeans(double white) : m_white(white) {}

    double White() const { return m_white; }
    long Lag() const { return m_lag; }

    // The white-noise SD that scatters a mean over `span` samples as far as this noise does.
    double Over(long span) const { return m_lag <= 1 ? m_white : Measured(span); }
    // As Over, but read on the means also where the noise decorrelates within a sample: noise
    // low-passed at a quarter of the sampling rate bends over two samples about twice as far as
    // over one, on the line between white and smooth noise, so that its lag reads one sample in
    // some draws and two in others, and read as white it keeps a third of the spread it gives a
    // mean. White noise reads as before (the means' spread is never taken under the white reading).
    double MeasuredOver(long span) const { return Measured(span); }

private:
    double Measured(long span) const
    {
        span = std::max(span, 1L);
        if (m_trace == nullptr || !m_measurable)
            return m_white;
        const long n = m_last - m_first - span + 1;
        if (n < 3)
            return m_white;
        std::vector<double> means(static_cast<std::size_t>(n));
        double sum = 0.0;
        for (long j = m_first; j < m_first + span; ++j)
            sum += static_cast<double>((*m_trace)[static_cast<std::size_t>(j)]);
        for (long i = 0; i < n; ++i) {
            means[static_cast<std::size_t>(i)] = sum / static_cast<double>(span);
            if (i + 1 < n)
                sum += static_cast<double>((*m_trace)[static_cast<std::size_t>(m_first + i + span)]) -
                       static_cast<double>((*m_trace)[static_cast<std::size_t>(m_first + i)]);
        }
        const double spread = NoiseOfBendsAtTimeScale(means, 0, n, span + m_lag - 1);
        return std::max(m_white, std::sqrt(static_cast<double>(span)) * spread);
    }

    const Trace* m_trace = nullptr;
    long m_first = 0, m_last = 0;
    double m_white = 0.0;
    long m_lag = 1;
    // Whether the stretch's bends are its noise's (not its own course's, nor a train's shape).
    bool m_measurable = false;
};

} // namespace robust
