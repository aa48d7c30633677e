// ECG operations of CAutoMarkCalculation: R-wave detection with the per-cycle classifier
// records, the wave points of one beat and the intervals and amplitudes measured from them.

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/AutoMarkHelpers.h"

#include "common/Progress.h"
#include "dsp/CTvxGenMath.h"
#include "dsp/ECGWaveSteps.h"
#include "dsp/GaussJordan.h"
#include "dsp/Median.h"
#include "dsp/StrokeSlope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <numbers>

#include <wx/intl.h>

using automark::UsableRate;

namespace {

// The slow baseline under an ECG: the mean of the samples within 100 ms of each.
constexpr double kBaselineHalfMs = 100.0;
// A baseline that moves by more than this share of an R wave's height within the baseline's
// half window is steep enough to tilt where that R's extreme lies.
constexpr double kSteepBaselineShare = 0.25;

// Highest settings index the ECG operations read.
constexpr size_t ECG_PARAM_COUNT = 31;

// Beat geometry from the pre-P baseline, the longest P-R and the longest R-T (milliseconds).
struct BeatGeometry
{
    double pre = 0.0;
    double pr = 0.0;
    double rt = 0.0;
    long length = 0; // L: samples in a beat
    long r0 = 0;     // R position in the beat
    long tail = 0;   // samples from R to the end of the beat
    bool valid = false;
};

BeatGeometry MakeGeometry(const std::vector<double>& p, float rate, double size_limit)
{
    BeatGeometry g;
    g.pre = p[6] * rate / 1000.0;
    g.pr = p[7] * rate / 1000.0;
    g.rt = p[8] * rate / 1000.0;
    const double length = g.pre + g.pr + g.rt + 2.0;
    const double r0 = g.pre + g.pr;
    // Negative parts, non-finite values or a beat longer than the data cut no beat.
    if (!(g.pre >= 0.0 && g.pr >= 0.0 && g.rt >= 0.0) || !std::isfinite(length) || length > size_limit)
        return g;
    g.length = static_cast<long>(length);
    g.r0 = static_cast<long>(r0);
    g.tail = g.length - g.r0;
    g.valid = g.r0 >= 1 && g.tail >= 1;
    return g;
}

// The typical QRS width setting (ms) in samples at `rate`: no QRS is wider than the longest a
// heart makes (at the dialog's 1000 ms the QRS was sought through the T wave, and no group kept
// one).
double TypicalQrsSamples(double setting_ms, double rate)
{
    return std::min(setting_ms, CAutoMarkCalculation::kECGLongestQrsMs) * rate / 1000.0;
}

// Reads a position stored in the result vector: truncated, kept inside the beat.
long Position(double stored, long n)
{
    if (!(stored > 0.0))
        return 0;
    if (stored >= static_cast<double>(n - 1))
        return n - 1;
    return static_cast<long>(stored);
}

} // namespace

bool CAutoMarkCalculation::ECGQRSIsNegative(const std::deque<float>& data, long first, long last, double rate)
{
    const long size = static_cast<long>(data.size());
    first = std::clamp(first, 0L, size);
    last = last < 0 ? size : std::clamp(last, first, size);
    if (!UsableRate(rate) || last - first < 3)
        return false;
    // A long recording is judged on an even spread of some hundred thousand of its samples, each
    // against the mean of the samples around it (a window's sum moved along the whole stretch).
    const long stride = std::max(1L, (last - first) / 100000);
    const long half = std::max(1L, std::lround(kBaselineHalfMs * rate / 1000.0));
    // The stretches within the mean's reach of a held run, in order.
    const long held_least = std::max(3L, std::lround(kECGLongestQrsMs * rate / 1000.0));
    std::vector<std::pair<long, long>> near_held;
    for (long i = first; i < last;) {
        long j = i + 1;
        while (j < last && data[static_cast<size_t>(j)] == data[static_cast<size_t>(i)])
            ++j;
        if (j - i > held_least)
            near_held.emplace_back(i - half, j + half);
        i = j;
    }
    size_t next_held = 0;
    std::vector<float> values;
    values.reserve(static_cast<size_t>((last - first) / stride + 1));
    double sum = 0.0;
    long count = 0;
    long lo = first;
    long hi = first; // the window is [lo, hi)
    for (long i = first; i < last; i += stride) {
        for (; hi < std::min(last, i + half + 1); ++hi)
            if (std::isfinite(data[static_cast<size_t>(hi)])) {
                sum += data[static_cast<size_t>(hi)];
                ++count;
            }
        for (; lo < i - half; ++lo)
            if (std::isfinite(data[static_cast<size_t>(lo)])) {
                sum -= data[static_cast<size_t>(lo)];
                --count;
            }
        while (next_held < near_held.size() && near_held[next_held].second <= i)
            ++next_held;
        const bool held = next_held < near_held.size() && near_held[next_held].first <= i;
        if (count > 0 && std::isfinite(data[static_cast<size_t>(i)]) && !held)
            values.push_back(static_cast<float>(data[static_cast<size_t>(i)] - sum / static_cast<double>(count)));
    }
    if (values.size() < 3)
        return false;
    const auto at = [&values](double fraction) {
        const auto k = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), values.begin() + k, values.end());
        return static_cast<double>(values[static_cast<size_t>(k)]);
    };
    const double median = at(0.5);
    const double high = at(0.995);
    const double low = at(0.005);
    return median - low > high - median;
}

namespace {
constexpr double kSpikeMs = 2.0;
constexpr double kSpikeRFraction = 0.1;

long SpikeWidth(double rate)
{
    return CAutoMarkCalculation::ECGSpikeWidth(rate);
}

// The extreme of each run of `width` samples: out[i] over in[i .. i + width - 1] (`later`) or
// over in[i - width + 1 .. i], the run shortened at the ends; `less` picks the minimum.
template <class Better>
std::deque<float> RunExtreme(const std::deque<float>& in, long width, bool later, Better better)
{
    const long n = static_cast<long>(in.size());
    std::deque<float> out(in.size());
    std::deque<long> window; // indices whose values worsen from front to back
    const auto push = [&](long j) {
        while (!window.empty() && !better(in[static_cast<size_t>(window.back())], in[static_cast<size_t>(j)]))
            window.pop_back();
        window.push_back(j);
    };
    if (later) {
        for (long j = n - 1; j >= 0; --j) {
            push(j);
            while (window.front() > j + width - 1)
                window.pop_front();
            out[static_cast<size_t>(j)] = in[static_cast<size_t>(window.front())];
        }
    } else {
        for (long j = 0; j < n; ++j) {
            push(j);
            while (window.front() < j - width + 1)
                window.pop_front();
            out[static_cast<size_t>(j)] = in[static_cast<size_t>(window.front())];
        }
    }
    return out;
}
// `cut` is `in` with its narrow peaks (or troughs) cut off. The corner of a cliff (a QRS beyond
// the unit's range stored wrapped) is no peak: where a step between two samples at either edge
// of a cut is more than twice the cut's height and more than half the lead's range (between
// its 0.5th and 99.5th percentile), the beat keeps its samples there. A spike's edges are as
// high as the cut that takes it off; the noise's steps are a small part of the range.
std::deque<float> KeepSpikeCutsOnly(const std::deque<float>& in, std::deque<float> cut)
{
    const long n = static_cast<long>(in.size());
    std::vector<float> values(in.begin(), in.end());
    const auto percentile = [&values](double fraction) {
        const auto k = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), values.begin() + k, values.end());
        return static_cast<double>(values[static_cast<size_t>(k)]);
    };
    const double cliff = 0.5 * (percentile(0.995) - percentile(0.005));
    const auto at = [](const std::deque<float>& d, long j) { return static_cast<double>(d[static_cast<size_t>(j)]); };
    for (long a = 0; a < n;) {
        if (at(cut, a) == at(in, a)) {
            ++a;
            continue;
        }
        long b = a;
        double height = 0.0;
        while (b < n && at(cut, b) != at(in, b)) {
            height = std::max(height, std::fabs(at(in, b) - at(cut, b)));
            ++b;
        }
        // [a, b) was cut; its neighbours kept their values.
        const double edge = std::max(a > 0 ? std::fabs(at(in, a) - at(in, a - 1)) : 0.0,
                                     b < n ? std::fabs(at(in, b) - at(in, b - 1)) : 0.0);
        if (edge > 2.0 * height && edge > cliff)
            for (long j = a; j < b; ++j)
                cut[static_cast<size_t>(j)] = in[static_cast<size_t>(j)];
        a = b;
    }
    return cut;
}

// A pacing spike stands out of the beat's noise: higher than eight times the root mean square of
// what cutting the narrow peaks and troughs takes off the rest of the stretch (the noise's own
// narrow peaks reach three to four times it).
constexpr double kSpikeNoiseFactor = 8.0;

// `cut` is `beat` with its narrow peaks and troughs cut off. Of the runs of samples the cut
// changes in [from, to), those cut by more than `least` and standing out of the noise there
// (kSpikeNoiseFactor) are pacing spikes: where there are any, `out` is `beat` with only those
// runs cut, keeping the noise and the waves as they are, and the answer is true.
bool CutPacingSpikesOnly(const std::deque<float>& beat, const std::deque<float>& cut, long from, long to,
                         double least, std::deque<float>& out)
{
    const long n = std::min(static_cast<long>(beat.size()), static_cast<long>(cut.size()));
    from = std::max(from, 0L);
    to = std::min(to, n);
    const auto off = [&](long j) {
        return std::fabs(static_cast<double>(beat[static_cast<size_t>(j)]) - cut[static_cast<size_t>(j)]);
    };
    double squares = 0.0;
    for (long j = from; j < to; ++j)
        squares += off(j) * off(j);
    std::deque<float> only(beat);
    bool any = false;
    for (long a = from; a < to;) {
        if (off(a) == 0.0) {
            ++a;
            continue;
        }
        long b = a;
        double height = 0.0;
        double own = 0.0;
        while (b < n && off(b) != 0.0) {
            height = std::max(height, off(b));
            if (b < to)
                own += off(b) * off(b);
            ++b;
        }
        const long rest = (to - from) - (std::min(b, to) - a);
        const double noise = rest > 0 ? std::sqrt(std::max(0.0, squares - own) / static_cast<double>(rest)) : 0.0;
        if (height > least && height > kSpikeNoiseFactor * noise) {
            any = true;
            for (long j = a; j < b; ++j)
                only[static_cast<size_t>(j)] = cut[static_cast<size_t>(j)];
        }
        a = b;
    }
    if (any)
        out = std::move(only);
    return any;
}
} // namespace

long CAutoMarkCalculation::ECGSpikeWidth(double rate)
{
    return static_cast<long>(std::floor(kSpikeMs * rate / 1000.0)) + 2;
}

long CAutoMarkCalculation::ECGLeastRSpacing(double rate, double max_rate)
{
    if (!UsableRate(rate) || !(max_rate > 0.0))
        return 0;
    const double spacing = std::min(60.0 * rate / max_rate, 1.0e9);
    return std::max(1L, static_cast<long>(spacing) - ECGSpikeWidth(rate));
}

void CAutoMarkCalculation::ECGPeaksToLeadExtremes(const std::deque<float>& data, double rate, bool negative,
                                                  std::vector<int>& peaks, const std::deque<float>* smooth,
                                                  const std::deque<float>* level_free)
{
    const long reach = ECGSpikeWidth(rate);
    const long size = static_cast<long>(data.size());
    const double sign = negative ? -1.0 : 1.0;
    const bool tilted = smooth && level_free && static_cast<long>(smooth->size()) == size &&
                        static_cast<long>(level_free->size()) == size && UsableRate(rate);
    const long half = std::max(1L, std::lround(kBaselineHalfMs * rate / 1000.0));
    // The baseline's level: the running median ECGWithoutWander took away.
    const auto level = [&](long j) {
        const size_t k = static_cast<size_t>(std::clamp(j, 0L, size - 1));
        return static_cast<double>((*smooth)[k]) - static_cast<double>((*level_free)[k]);
    };
    for (int& p : peaks) {
        const long at = std::clamp(static_cast<long>(p), 0L, std::max(0L, size - 1));
        // The baseline's slope about R, from its level there and one and two of the median's
        // reaches either side: only where it moves by more than a quarter of R's height within
        // a reach next to R, and steadily one way over all four reaches (a wander; a clip's or a
        // jump's edge moves it on one side only, and noise of a few hertz turns within them).
        double slope = 0.0;
        if (tilted && at - 2 * half >= 0 && at + 2 * half < size) {
            double steps[4];
            for (int k = 0; k < 4; ++k)
                steps[k] = level(at + (k - 1) * half) - level(at + (k - 2) * half);
            const double height = std::fabs(static_cast<double>((*level_free)[static_cast<size_t>(at)]));
            double most = 0.0;
            for (const double step : steps)
                most = std::max(most, std::fabs(step));
            bool steady = std::isfinite(height);
            for (const double step : steps)
                steady = steady && std::isfinite(step) && step * steps[0] > 0.0 && std::fabs(step) >= 0.25 * most;
            if (steady && std::fabs(steps[1] + steps[2]) / 2.0 > kSteepBaselineShare * height)
                slope = (steps[1] + steps[2]) / static_cast<double>(2 * half);
        }
        const auto height = [&](long j) {
            return sign * (static_cast<double>(data[static_cast<size_t>(j)]) - slope * static_cast<double>(j - at));
        };
        long best = at;
        for (long j = std::max(0L, at - reach); j <= std::min(size - 1, at + reach); ++j)
            if (height(j) > height(best))
                best = j;
        p = static_cast<int>(best);
    }
}

long CAutoMarkCalculation::ECGWindowR(const std::vector<double>& params, double rate)
{
    if (params.size() < ECG_PARAM_COUNT || !UsableRate(rate))
        return -1;
    const BeatGeometry g = MakeGeometry(params, static_cast<float>(rate), std::numeric_limits<double>::max());
    return g.valid ? g.r0 : -1;
}

std::vector<long> CAutoMarkCalculation::ECGQrsLags(const std::vector<const std::deque<float>*>& beats, long r,
                                                   double rate)
{
    if (beats.size() < 2 || !UsableRate(rate) || r < 0 || !beats.front())
        return {};
    const long n = static_cast<long>(beats.front()->size());
    for (const std::deque<float>* beat : beats)
        if (!beat || static_cast<long>(beat->size()) != n)
            return {};
    const long reach = 2 * ECGSpikeWidth(rate); // how far a beat is moved
    if (r >= n || n <= 4 * reach)
        return {};
    std::vector<long> lags(beats.size(), 0);
    // Beat k moved by `lag` at sample j (held at the window's ends).
    const auto at = [&](size_t k, long j, long lag) {
        return static_cast<double>((*beats[k])[static_cast<size_t>(std::clamp(j + lag, 0L, n - 1))]);
    };
    const double count = static_cast<double>(beats.size());
    const auto centred = [](std::vector<double>& y) {
        double m = 0.0;
        for (const double v : y)
            m += v;
        m /= static_cast<double>(y.size());
        for (double& v : y)
            v -= m;
    };
    std::vector<double> sum(static_cast<size_t>(n));
    std::vector<double> values;
    std::vector<double> wave;
    std::vector<double> x;
    // Upright or pointing down, as the beats' mean at R stands off its median level.
    double sign = 1.0;
    // Each beat is matched against the others as last aligned, until no lag changes: the others'
    // mean, as first cut, holds their own misalignments, and a beat matched against it takes up
    // their mean shift.
    for (int pass = 0; pass < 8; ++pass) {
        std::fill(sum.begin(), sum.end(), 0.0);
        for (size_t k = 0; k < beats.size(); ++k)
            for (long j = 0; j < n; ++j)
                sum[static_cast<size_t>(j)] += at(k, j, lags[k]);
        values = sum;
        const double level = robust::Median(values) / count;
        const auto mean = [&](long j) { return sum[static_cast<size_t>(j)] / count; };
        // The R wave of the beats' mean: its samples about R that stand above a fifth of its
        // height over the mean's median level (the baseline: the QRS is a small part of the
        // beat), the steep flanks that tell where each beat's QRS lies; the flat baseline beyond
        // them tells nothing.
        sign = mean(r) >= level ? 1.0 : -1.0;
        const double floor = 0.2 * sign * (mean(r) - level);
        long a = r;
        while (a - 1 - reach >= 0 && sign * (mean(a - 1) - level) > floor)
            --a;
        long b = r;
        while (b + 1 + reach < n && sign * (mean(b + 1) - level) > floor)
            ++b;
        const long span = b - a + 1;
        if (span < 5)
            return {};
        wave.resize(static_cast<size_t>(span));
        x.resize(static_cast<size_t>(span));
        // Each beat's lag is where its samples over that span are best matched, by least squares
        // with the beat's own level, by the mean of the other beats (no beat's noise draws it to
        // itself), within twice a spike's width of R: each beat's extreme lies up to a spike's
        // width off its R, two beats' up to twice that apart. The means are taken off over the
        // span; a tilt is kept, as a top shifted is the same top tilted, and a tilt taken off
        // would take off what tells the shift. (A height fitted to each beat as well would let a
        // stretch off the R wave, where the beat is flat, match best at a height of nothing.)
        std::vector<long> next(lags);
        for (size_t k = 0; k < beats.size(); ++k) {
            for (long i = 0; i < span; ++i)
                wave[static_cast<size_t>(i)] = (sum[static_cast<size_t>(a + i)] - at(k, a + i, lags[k])) / (count - 1.0);
            centred(wave);
            double best_rest = std::numeric_limits<double>::infinity();
            for (long lag = -reach; lag <= reach; ++lag) {
                for (long i = 0; i < span; ++i)
                    x[static_cast<size_t>(i)] = at(k, a + i, lag);
                centred(x);
                double rest = 0.0;
                for (long i = 0; i < span; ++i) {
                    const double d = x[static_cast<size_t>(i)] - wave[static_cast<size_t>(i)];
                    rest += d * d;
                }
                if (rest < best_rest) {
                    best_rest = rest;
                    next[k] = lag;
                }
            }
        }
        // A shift common to all the beats is no shift of one against the others: the median beat
        // stays where it is while they are matched.
        values.assign(next.begin(), next.end());
        const long common = std::lround(robust::Median(values, robust::EvenCount::UpperMiddle));
        for (long& lag : next)
            lag -= common;
        if (next == lags)
            break;
        lags = std::move(next);
    }
    // The aligned beats' R is where their mean peaks, next to R: a beat's extreme may lie a
    // sample or two off its R, and so may the median beat's.
    std::fill(sum.begin(), sum.end(), 0.0);
    for (size_t k = 0; k < beats.size(); ++k)
        for (long j = std::max(0L, r - reach); j <= std::min(n - 1, r + reach); ++j)
            sum[static_cast<size_t>(j)] += at(k, j, lags[k]);
    long apex = r;
    for (long j = std::max(0L, r - reach); j <= std::min(n - 1, r + reach); ++j)
        if (sign * (sum[static_cast<size_t>(j)] - sum[static_cast<size_t>(apex)]) > 0.0)
            apex = j;
    for (long& lag : lags)
        lag += apex - r;
    return lags;
}

namespace {
// `data` with its peaks and troughs narrower than `width` samples cut off (ECGWithoutSpikes).
std::deque<float> WithoutRunsNarrowerThan(const std::deque<float>& data, long width)
{
    const auto lower = [](float a, float b) { return a < b; };
    const auto higher = [](float a, float b) { return a > b; };
    // Opening (erode, dilate) cuts the narrow peaks, closing (dilate, erode) the narrow troughs.
    std::deque<float> out = KeepSpikeCutsOnly(data, RunExtreme(RunExtreme(data, width, true, lower), width, false, higher));
    return KeepSpikeCutsOnly(out, RunExtreme(RunExtreme(out, width, true, higher), width, false, lower));
}
} // namespace

std::deque<float> CAutoMarkCalculation::ECGWithoutSpikes(const std::deque<float>& data, double rate)
{
    if (!UsableRate(rate) || data.size() < 3)
        return data;
    return WithoutRunsNarrowerThan(data, SpikeWidth(rate));
}

std::deque<float> CAutoMarkCalculation::ECGWithoutWander(const std::deque<float>& data, double rate)
{
    const long n = static_cast<long>(data.size());
    if (!UsableRate(rate) || n < 3)
        return data;
    const long half = std::max(1L, std::lround(kBaselineHalfMs * rate / 1000.0));
    // The window's values in order, moved along the lead one sample at a time. Above 1000
    // samples a second it holds every stride-th sample only: a wander's level needs no finer
    // grid, and each move costs the window's length, so a lead at 10,000 a second costs what
    // it does at 1000.
    const long stride = std::max(1L, std::lround(rate / 1000.0));
    std::vector<float> window;
    window.reserve(static_cast<size_t>(2 * half / stride + 2));
    const auto add = [&](long j) {
        if (const float v = data[static_cast<size_t>(j)]; j % stride == 0 && std::isfinite(v))
            window.insert(std::upper_bound(window.begin(), window.end(), v), v);
    };
    const auto remove = [&](long j) {
        if (const float v = data[static_cast<size_t>(j)]; j % stride == 0 && std::isfinite(v))
            window.erase(std::lower_bound(window.begin(), window.end(), v));
    };
    for (long j = 0; j < std::min(n, half); ++j)
        add(j);
    std::deque<float> out(data.size());
    for (long i = 0; i < n; ++i) {
        if (i + half < n)
            add(i + half);
        if (i - half - 1 >= 0)
            remove(i - half - 1);
        const float v = data[static_cast<size_t>(i)];
        out[static_cast<size_t>(i)] = std::isfinite(v) && !window.empty() ? v - window[window.size() / 2] : v;
    }
    return out;
}

namespace {
// How long a stretch beyond each foot of an R wave its level is read on.
constexpr double kFootLevelMs = 10.0;

// The level under the R wave at `r` (`polarity` -1 where the QRS points down): the lead's values
// at the R wave's two feet, interpolated at R. Each foot is the lowest point (against the QRS's
// direction) that `free`, the lead less its slow baseline, reaches followed from R within
// `reach` samples before it rises back by a quarter of R's height on it (a q or an s wave is
// followed to its nadir through the noise, a P or a T wave beyond it is not climbed), and the
// level beyond it the lead's median over `span` samples. Without `free`, the lead's value at R.
double LevelUnderR(const std::deque<float>& data, const std::deque<float>& free, long r, long reach, long near,
                   long span, double polarity)
{
    const long n = static_cast<long>(data.size());
    if (static_cast<long>(free.size()) != n || r < 0 || r >= n || reach < 1)
        return data[static_cast<size_t>(std::clamp(r, 0L, n - 1))];
    // R on the lead without its baseline may lie a sample or two off the lead's own.
    double top = polarity * free[static_cast<size_t>(r)];
    for (long j = std::max(0L, r - near); j <= std::min(n - 1, r + near); ++j)
        if (const double v = polarity * free[static_cast<size_t>(j)]; v > top)
            top = v;
    // `free` rests about zero between beats: R's height on it is what a foot must rise by.
    const double rise = 0.25 * std::max(top, 0.0);
    const auto foot = [&](long step) {
        long lowest = r;
        double low = top;
        for (long j = r + step; j >= 0 && j < n && std::labs(j - r) <= reach; j += step) {
            const double v = polarity * free[static_cast<size_t>(j)];
            if (!std::isfinite(v))
                break;
            if (v < low) {
                low = v;
                lowest = j;
            } else if (v > low + rise) {
                break;
            }
        }
        return lowest;
    };
    const long before = foot(-1);
    const long after = foot(1);
    // The level on either side is the lead's median over the span beyond the foot (the PR
    // segment before a q wave's nadir, the ST segment after an s wave's): a foot found at the
    // noise's lowest sample sits below the level by that noise.
    std::vector<double> values;
    const auto level = [&](long from, long to) {
        values.clear();
        for (long j = std::max(0L, from); j <= std::min(n - 1, to); ++j)
            if (const float v = data[static_cast<size_t>(j)]; std::isfinite(v))
                values.push_back(v);
        return values.empty() ? static_cast<double>(data[static_cast<size_t>(r)]) : robust::Median(values);
    };
    const double a = level(before - span, before);
    const double b = level(after, after + span);
    const double at_a = static_cast<double>(before) - 0.5 * static_cast<double>(span);
    const double at_b = static_cast<double>(after) + 0.5 * static_cast<double>(span);
    return a + (b - a) * (static_cast<double>(r) - at_a) / (at_b - at_a);
}
} // namespace

int CAutoMarkCalculation::FindECG_R_Location(const std::deque<float>& data, std::vector<CECGClassifierData>& records,
                                             std::vector<std::deque<float>>& beats, float rate, long first,
                                             long last, const std::vector<double>& params, double block_time,
                                             int block_number, CProgress* progress) const
{
    const wxString prefix; // the progress seam has no label to take a prefix from
    const long size = static_cast<long>(data.size());
    if (first < 0)
        first = 0;
    if (last < 0 || last > size)
        last = size;

    CECGClassifierData minima;
    minima.SetMaxValues();
    CECGClassifierData maxima;
    maxima.SetMinValues();

    std::vector<int> peaks;
    // The lead less its slow baseline, on which each R wave's feet are found.
    std::deque<float> level_free;
    long foot_reach = 0;
    long foot_span = 1;
    BeatGeometry g;
    // The fiducial point of a beat is its QRS's largest deflection, upwards or downwards as the
    // lead shows it: on a lead whose QRS points down (a QS or rS complex) the highest point of a
    // beat is its T wave.
    bool negative = false;
    const bool usable = params.size() >= ECG_PARAM_COUNT && UsableRate(rate) && params[4] > 0.0 &&
                        std::isfinite(params[17]) && std::isfinite(params[18]);
    if (usable) {
        ShowLabel(progress, _("Calculating Derivative"));
        // Minimum R-R spacing from the highest heart rate, less the reach each R is read within
        // (a heart at that rate kept only every other beat, each next one within a sample of the
        // spacing); a spacing longer than the data finds at most one R wave anyway.
        const double spacing = 60.0 * rate / params[4];
        const long k = static_cast<long>(std::min(spacing, static_cast<double>(size) + 2.0));
        const long h = k / 2;
        first = std::max(first, h + 1);
        ShowLabel(progress, _("Detecting R waves"));
        ShowLabel(progress, prefix + _("  : Finding Cycles"));
        if (first < last) {
            // A pacing spike is no QRS: the search runs on the lead without its spikes, and each
            // fiducial point is then the lead's own extreme within the spikes' width of it. The
            // complexes are found on that lead less its slow baseline (a breath or an electrode
            // in motion carries it further than a low QRS), and their peaks read on the lead,
            // tilted by a steep baseline's slope about each of them.
            const std::deque<float> smooth = ECGWithoutSpikes(data, rate);
            negative = ECGQRSIsNegative(smooth, first, last, rate);
            level_free = ECGWithoutWander(smooth, rate);
            FindMaxVctrIndicesFromDerivative(level_free, peaks, static_cast<float>(params[17]),
                                             static_cast<float>(params[18]), static_cast<int>(first),
                                             static_cast<int>(last),
                                             static_cast<int>(std::min(ECGLeastRSpacing(rate, params[4]), 2 * h + 1)),
                                             nullptr, rate, negative, &smooth);
            ECGPeaksToLeadExtremes(data, rate, negative, peaks, &smooth, &level_free);
        }
        g = MakeGeometry(params, rate, static_cast<double>(size) + 2.0);
        foot_reach = std::min(ECGLeastRSpacing(rate, params[4]) / 2,
                              std::lround(kECGLongestQrsMs * rate / 1000.0));
        foot_span = std::max(1L, std::lround(kFootLevelMs * rate / 1000.0));
    }
    const int cycles = std::max(0, static_cast<int>(peaks.size()) - 1);
    if (usable)
        ShowLabel(progress, prefix + wxString::Format(_("Detected %d cycles"), cycles));

    // An interval over a stretch the amplifier held at its limit (the lead's highest or lowest
    // value, for longer than the longest QRS) is no R-R: a beat may lie unseen within it (a clip
    // over a beat read the R-R from the beat before to the one after, two beats' span). The level
    // the lead rests at between beats (its median, on an even spread of some hundred thousand of
    // its samples) is no limit, even where it is the lowest: a clean lead without negative waves
    // rests at exactly its lowest value between its beats.
    std::vector<char> over_held(static_cast<size_t>(cycles), 0);
    if (cycles > 0) {
        float highest = -std::numeric_limits<float>::infinity();
        float lowest = std::numeric_limits<float>::infinity();
        for (long j = first; j < last; ++j)
            if (const float v = data[static_cast<size_t>(j)]; std::isfinite(v)) {
                highest = std::max(highest, v);
                lowest = std::min(lowest, v);
            }
        std::vector<float> spread;
        for (long j = first; j < last; j += std::max(1L, (last - first) / 100000))
            if (const float v = data[static_cast<size_t>(j)]; std::isfinite(v))
                spread.push_back(v);
        float resting = std::numeric_limits<float>::quiet_NaN();
        if (!spread.empty()) {
            const auto mid = spread.begin() + static_cast<std::ptrdiff_t>(spread.size() / 2);
            std::nth_element(spread.begin(), mid, spread.end());
            resting = *mid;
        }
        const long held_least = std::max(3L, std::lround(kECGLongestQrsMs * rate / 1000.0));
        for (int c = 0; c < cycles; ++c) {
            const long to = peaks[static_cast<size_t>(c) + 1];
            for (long i = peaks[static_cast<size_t>(c)]; i < to && !over_held[static_cast<size_t>(c)];) {
                const float v = data[static_cast<size_t>(i)];
                long j = i + 1;
                while (j < to && data[static_cast<size_t>(j)] == v)
                    ++j;
                if (j - i > held_least && (v == highest || v == lowest) && v != resting)
                    over_held[static_cast<size_t>(c)] = 1;
                i = j;
            }
        }
    }

    // A growing vector of deques would copy every beat cut so far at each reallocation.
    beats.reserve(beats.size() + static_cast<size_t>(cycles));
    for (int i = 0; i < cycles; ++i) {
        if (i % 10 == 0)
            ShowLabel(progress, prefix + wxString::Format(_("  :Calculating Parameters for cycle# %d"), i));
        const long r = peaks[static_cast<size_t>(i)];
        CECGClassifierData record;
        const double polarity = negative ? -1.0 : 1.0;
        record.m_r_amplitude = polarity * data[static_cast<size_t>(r)];
        record.m_rr_interval = over_held[static_cast<size_t>(i)]
                                   ? std::numeric_limits<double>::quiet_NaN()
                                   : (peaks[static_cast<size_t>(i) + 1] - r) / static_cast<double>(rate);
        record.m_r_index = static_cast<int>(r);
        record.m_activity = 0.0;
        record.m_noise = 0.0;
        record.m_minimum = polarity * data[static_cast<size_t>(r)];
        record.m_block_time = block_time;
        record.m_block_number = block_number;

        if (g.valid && r + g.tail <= size && r - g.r0 > 0) {
            // The beat is the stretch of L samples that puts the R wave at R0. It is copied and
            // measured in one pass; the energy about the mean comes from sums about the first
            // sample, which keeps the cancellation small for signals with a large offset.
            auto in = data.begin() + (r - g.r0);
            std::deque<float> beat(static_cast<size_t>(g.length));
            const float origin = *in;
            float smallest = origin;
            float previous = origin;
            double sum = 0.0;
            double squares = 0.0;
            double length = 0.0;
            for (auto out = beat.begin(); out != beat.end(); ++out, ++in) {
                const float v = *in;
                *out = v;
                smallest = std::min(smallest, v);
                const double d = static_cast<double>(v) - origin;
                sum += d;
                squares += d * d;
                length += std::fabs(static_cast<double>(v) - previous);
                previous = v;
            }
            const double n = static_cast<double>(g.length);
            const double mean = origin + sum / n;
            const double energy = std::max(0.0, squares - sum * sum / n);
            // The size of the QRS deflection: the artifact limits hold it whichever way it points.
            // It is R against the level under it, interpolated between the R wave's feet: a
            // beat's mean follows a wandering baseline no closer than the beat's length, and on a
            // wander's falling side a low R lay below it.
            record.m_r_amplitude = polarity * (data[static_cast<size_t>(r)] -
                                               LevelUnderR(data, level_free, r, foot_reach, ECGSpikeWidth(rate),
                                                           foot_span, polarity));
            record.m_activity = length;
            record.m_noise = energy;
            record.m_minimum = mean - smallest;
            beats.push_back(std::move(beat));
        } else {
            // A beat too close to an end of the data keeps its place with an empty window, so
            // that window k always belongs to beat k.
            beats.emplace_back();
        }

        minima.m_r_amplitude = std::min(minima.m_r_amplitude, record.m_r_amplitude);
        minima.m_rr_interval = std::min(minima.m_rr_interval, record.m_rr_interval);
        minima.m_activity = std::min(minima.m_activity, record.m_activity);
        minima.m_noise = std::min(minima.m_noise, record.m_noise);
        minima.m_minimum = std::min(minima.m_minimum, record.m_minimum);
        maxima.m_r_amplitude = std::max(maxima.m_r_amplitude, record.m_r_amplitude);
        maxima.m_rr_interval = std::max(maxima.m_rr_interval, record.m_rr_interval);
        maxima.m_activity = std::max(maxima.m_activity, record.m_activity);
        maxima.m_noise = std::max(maxima.m_noise, record.m_noise);
        maxima.m_minimum = std::max(maxima.m_minimum, record.m_minimum);
        records.push_back(record);
    }
    records.push_back(minima);
    records.push_back(maxima);
    ShowLabel(progress, _("Done: Detecting R waves"));
    return 0;
}

int CAutoMarkCalculation::DetectECGPointsForSingleCycle(const std::deque<float>& beat, std::vector<double>& result,
                                                        float rate, const std::vector<double>& p) const
{
    return DetectECGPointsForSingleCycle(beat, result, rate, p, static_cast<long>(beat.size()));
}

namespace {

// The QRS ends where its slope (over 4 ms either side, which is also the slope its turns are
// read from) has stayed below a small fraction of its steepest for 16 ms: 5 % at the onset, 15 %
// at the end (the ST segment often rises on into the T wave), and never below twice the slope
// that the noise of the flattest 20 ms between 120 and 40 ms before the QRS's fiducial point
// reaches (mains interference or the steps of a few-bit signal left in an average of a few beats
// are no QRS).
constexpr double kQrsOnsetFraction = 0.05;
constexpr double kQrsEndFraction = 0.15;
constexpr double kQrsHoldMs = 16.0;
constexpr double kQrsSlopeHalfMs = 4.0;
constexpr double kQrsNoiseFrom = 120.0;
constexpr double kQrsNoiseTo = 40.0;
constexpr double kQrsNoiseFactor = 2.0;
constexpr double kQrsNoiseMs = 20.0;
// A wave after the QRS's fiducial point that is no steeper than the end fraction (an s wave's
// return) is part of the QRS when it is over within 40 ms of its turn; a longer one is the T wave.
constexpr double kQrsWaveMs = 40.0;
constexpr double kQrsWaveHeightFraction = 0.03;
// The QRS's steepest slope lies within 40 ms of its fiducial point (or the typical QRS width),
// and its bounds within 150 ms (or three widths). A fiducial point found on another lead (an
// average over another lead's groups) may lie on a flank of this lead's R wave: the QRS's slopes
// are followed from this lead's own apex within 10 ms of it.
constexpr double kQrsApexMs = 10.0;
// Whether the beat goes back before a first wave is read on its mean over 2 ms either side.
constexpr double kQrsNearMs = 2.0;
constexpr double kQrsReachMs = 40.0;
constexpr double kQrsSpanMs = 150.0;
// A beat whose baseline's noise exceeds 2 % of its QRS's height is also searched smoothed
// over 12 ms.
constexpr double kQrsNoisyFraction = 0.02;
constexpr double kQrsSmoothMs = 12.0;
// The shortest fall of a q wave to its nadir in the hearts the presets cover (a rat's, 3 ms).
constexpr double kQWaveFallMs = 3.0;
// The isoelectric level is the mean of the flattest 20 ms before the QRS.
constexpr double kFlatMs = 20.0;
// A P wave stands clear of the baseline's noise: its height from the level more than twice the
// range of the flattest 20 ms before the QRS, and it lasts 30 ms at least. A ripple of the
// baseline (a few microvolts for 20 ms) is no P wave.
constexpr double kPWaveNoiseFactor = 2.0;
constexpr double kPWaveShortestMs = 30.0;
// ... and it is more than twice as high as the next wave after it (fibrillatory waves are
// alike).
constexpr double kPWaveClearFactor = 2.0;
// How much higher or lower a fibrillatory wave before the highest one may be and still be alike.
constexpr double kPWaveAlike = 1.5;
// Fibrillatory waves come at 4 to 9 Hz, and one repeats the shape of the one before it: their
// correlation over a wave's span is above a half.
constexpr double kFWaveLowestHz = 4.0;
constexpr double kFWaveHighestHz = 9.0;
constexpr double kFWaveRepeats = 0.5;
// A P wave is higher than a twenty-fifth of its QRS (the lowest of the real leads' P waves is
// about a seventeenth; averaged fibrillatory waves reach a thirtieth); one rising from before the
// P-R window only when it is higher than a twentieth.
constexpr double kPWaveLeastRFraction = 0.04;
constexpr double kPWaveOpenRFraction = 0.05;
// A P wave no higher than that twentieth stands higher than twice the standard error of the
// averaged beats at its peak.
constexpr double kPWaveAgreeSpreads = 2.0;
// A sinus rhythm's beat-to-beat R-R varies by a few percent (a young subject's breathing moves it
// by up to a tenth); a fibrillating atrium's ventricles beat irregularly, the shortest R-R of a
// group of its beats lying a fifth or more under their mean.
constexpr double kIrregularRRFraction = 0.1;

// Whether a group's beats beat irregularly: its shortest R-R more than kIrregularRRFraction under
// their mean (`result[3]`, ms); false where either is not known.
bool IrregularRR(const std::vector<double>& result, double shortest_rr)
{
    return std::isfinite(result[3]) && result[3] > 0.0 && shortest_rr > 0.0 &&
           shortest_rr < (1.0 - kIrregularRRFraction) * result[3];
}
// The P wave's onset is followed back over the beat averaged over 4 ms either side where the
// beat's noise is above a twentieth of the P wave's height.
constexpr double kPOnsetSmoothMs = CAutoMarkCalculation::kPOnsetSmoothMs;
constexpr double kPOnsetNoiseFraction = 0.05;
// A P wave's flank that meets the level still steeper than half its steepest has not run out
// there.
constexpr double kPOnsetSteepFraction = 0.5;
// ... and the baseline before it may lie off the PR level by two standard errors of the averaged
// beats' spread about their own baselines.
constexpr double kPOnsetLevelSpreads = 2.0;
// The two humps of a notched P wave (the atria's, one after the other) peak no more than 40 ms
// apart.
constexpr double kNotchedLobesMs = 40.0;
// How far a P wave's smoothed beat must stand off, or turn down, for a lobe or a notch of it to be
// told from the noise: by twice that `noise` and by a tenth of the wave's `height`.
double PLobeClear(double noise, double height)
{
    return std::max(2.0 * noise, 0.1 * std::fabs(height));
}
// A P or T wave has run out where its slope, over 8 ms either side, has fallen to a tenth of its
// flank's steepest.
constexpr double kEdgeHalfMs = 8.0;
constexpr double kEdgeFraction = 0.10;
// The falling flank of the previous beat's T wave is followed over 4 ms either side.
constexpr double kFlankSmoothMs = 4.0;
// An ST segment below the level is back at it within one and a half typical QRS widths (120 ms
// for a width of 80 ms); a beat below the level for longer after the QRS holds an inverted T wave.
constexpr double kLowStQrsWidths = 1.5;
// A T wave stands out from the ST segment by the baseline's noise and a hundredth of
// the R wave; the second lobe of a biphasic T wave reaches a quarter of the first at least.
constexpr double kTWaveNoiseFactor = 1.0;
constexpr double kTWaveRFraction = 0.01;
constexpr double kSecondLobeFraction = 0.25;
// The shortest P-R interval (P onset to QRS onset) of a heart conducting normally: the atria are
// excited at least 120 ms before the ventricles but for pre-excitation. A T wave's second lobe is
// over that long before the next beat's QRS, and a previous T end read later than that leaves no
// room for this beat's P wave.
constexpr double kShortestPrMs = 120.0;
// A T wave's fall that eases within this fraction of its height of the end level has ended there.
constexpr double kTEndNearFraction = 0.15;
constexpr double kTEndNoiseFraction = 0.05;
// A fall still steeper than this fraction of its steepest where it meets the level is cut there.
constexpr double kTEndCutFraction = 0.5;
// The square root of a falling T wave's height is fitted down to this many times the traced
// beat's noise above the level.
constexpr double kTEndFitFloorNoises = 3.0;
// ... over 10 ms of the fall at least, and the baseline it ends on lies at most two standard
// errors of the level's doubt below the level.
constexpr double kTEndFitLeastMs = 10.0;
constexpr double kTEndFitDoubts = 2.0;

// One beat with the settings' geometry, in samples.
struct BeatFrame
{
    const std::deque<float>& beat;
    const std::vector<double>& p;
    double rate = 0.0;
    long n = 0;
    long R = 0;
    long E = 0; // every point lies before E
    double pre = 0.0;
    double pr = 0.0;
    double qrs = 0.0;
    // The share of a human's that the heart's cardiac times are (CAutoMarkCalculation::
    // SetSpeciesScale): the spans of the search that stand for a human wave's duration are that
    // much shorter, those of the QRS and the P wave (Span) and those of the T wave (TSpan).
    CAutoMarkCalculation::SpeciesScale scale;
    long Samples(double ms) const { return std::max(1L, static_cast<long>(std::lround(ms * rate / 1000.0))); }
    long Span(double ms) const { return Samples(ms * scale.qrs); }
    long TSpan(double ms) const { return Samples(ms * scale.t_wave); }
    float At(long j) const { return beat[static_cast<size_t>(j)]; }
};

// The mean of the samples within `smooth` of j, inside the beat.
double MeanNear(const std::deque<float>& beat, long j, long smooth)
{
    const long n = static_cast<long>(beat.size());
    const long lo = std::clamp(j - smooth, 0L, n - 1);
    const long hi = std::clamp(j + smooth, 0L, n - 1);
    double sum = 0.0;
    for (long k = lo; k <= hi; ++k)
        sum += beat[static_cast<size_t>(k)];
    return sum / static_cast<double>(hi - lo + 1);
}

// The median of the stretch the QRS's noise floor is read from (120 to 40 ms before the
// fiducial point), which lies on the baseline: a rough level before the isoelectric one is known.
double BaselineMedian(const BeatFrame& f)
{
    const long lo = std::max(0L, f.R - f.Span(kQrsNoiseFrom));
    const long hi = std::max(lo + 1, std::min(f.R - f.Span(kQrsNoiseTo), f.n));
    if (hi > f.n || lo >= f.n)
        return f.At(std::min(f.R, f.n - 1));
    std::vector<float> values(f.beat.begin() + lo, f.beat.begin() + hi);
    return robust::Median(values, robust::EvenCount::UpperMiddle);
}

ecgwave::QrsBounds QrsBoundsOf(const BeatFrame& f, long reach, long span, long lo, bool* noise_sets_least = nullptr);
ecgwave::QrsBounds QrsBoundsOnBeat(const BeatFrame& f, bool* noise_sets_least = nullptr);
double WhiteNoise(const std::deque<float>& beat, long lo, long hi);

// Mains hum left in an averaged beat. Beats taken at any phase of the mains add up to one
// sinusoid at its frequency, which stays whole in an average of beats locked to it. Where the
// noise, not 3 % of the QRS, sets the least wave, the hum's swings within its period (20 uV
// for 10 uV of hum) are taken for the least wave, and its slopes lie on the first wave's flank: a
// q wave of a low-voltage lead (24 uV) was no wave, and the QRS began on R's upstroke, 10 to 20
// ms late. The hum is read off what the beat's mean over one period of the mains (which holds
// none of it, and nearly all of the slow waves: a P wave, the PR segment) leaves of the beat,
// over the stretch from the longest P-R before R to 10 ms before the QRS (or 40 ms before R,
// whichever is earlier), at 50 and at 60 Hz; the frequency standing out of the white noise there
// the more (its two coefficients by a chi-square over 9, some 3 standard errors) is taken off the
// whole beat, and the onset is read again on that beat. A rate under four samples a period
// reads none.
constexpr double kHumGapMs = 10.0;
constexpr double kHumBeforeRMs = 40.0;
constexpr double kHumSignificance = 9.0; // chi-square of the sinusoid's two coefficients
constexpr double kMainsFrequencies[] = {50.0, 60.0};

struct HumFit
{
    double a = 0.0; // of sin(w j)
    double b = 0.0; // of cos(w j)
    double chi2 = 0.0;
};

// The mean of `value` over one `period` (in samples, not necessarily whole) centred on j.
template <typename Value> double PeriodMean(const Value& value, long j, double period)
{
    const long whole = static_cast<long>((period - 1.0) / 2.0);
    const double part = 0.5 * (period - static_cast<double>(2 * whole + 1));
    double sum = part * (value(j - whole - 1) + value(j + whole + 1));
    for (long k = j - whole; k <= j + whole; ++k)
        sum += value(k);
    return sum / period;
}

// Stretches [first, second) of a beat.
using Stretches = std::vector<std::pair<long, long>>;

// Least squares of what the mean over one `period` (that of the mains) leaves of the beat over
// `stretches` on a constant and what that mean leaves of sin(w j) and cos(w j); chi2 of their
// coefficients (a, b) against their covariance from the residual's variance. All zero where the
// fit is singular or too short. (A hum locked to the beats is one sinusoid over the whole beat:
// stretches apart from one another fit the same coefficients.)
HumFit FitHum(const std::deque<float>& beat, Stretches stretches, double w, double period)
{
    constexpr int m = 3;
    HumFit fit;
    const long reach = static_cast<long>((period - 1.0) / 2.0) + 1;
    long count = 0;
    for (auto& [lo, hi] : stretches) {
        lo = std::max(lo, reach);
        hi = std::max(lo, std::min(hi, static_cast<long>(beat.size()) - reach));
        count += hi - lo;
    }
    if (count < static_cast<long>(2.0 * period) || count < 4 * m)
        return fit;
    // Each sample's row: what the mean over one period leaves of the sinusoids and of the beat,
    // the sinusoids' values computed once for every sample a stretch's means reach.
    struct Row
    {
        double sine;
        double cosine;
        double value;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (const auto& [lo, hi] : stretches) {
        const long from = lo - reach;
        std::vector<double> sines;
        std::vector<double> cosines;
        for (long j = from; j < hi + reach; ++j) {
            sines.push_back(std::sin(w * static_cast<double>(j)));
            cosines.push_back(std::cos(w * static_cast<double>(j)));
        }
        const auto y = [&](long j) { return static_cast<double>(beat[static_cast<size_t>(j)]); };
        const auto sine = [&](long j) { return sines[static_cast<size_t>(j - from)]; };
        const auto cosine = [&](long j) { return cosines[static_cast<size_t>(j - from)]; };
        for (long j = lo; j < hi; ++j)
            rows.push_back({sine(j) - PeriodMean(sine, j, period), cosine(j) - PeriodMean(cosine, j, period),
                            y(j) - PeriodMean(y, j, period)});
    }
    const auto row = [&](size_t k, double* x) {
        x[0] = 1.0;
        x[1] = rows[k].sine;
        x[2] = rows[k].cosine;
        return rows[k].value;
    };
    // The normal equations beside the identity, reduced to the solution beside the inverse.
    double e[m][2 * m + 1] = {};
    for (size_t k = 0; k < rows.size(); ++k) {
        double x[m];
        const double v = row(k, x);
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c)
                e[r][c] += x[r] * x[c];
            e[r][2 * m] += x[r] * v;
        }
    }
    for (int r = 0; r < m; ++r)
        e[r][m + r] = 1.0;
    if (!gaussjordan::Solve(e, m, 2 * m + 1, 1e-9))
        return fit;
    // Each row's solution and inverse over its pivot.
    for (int r = 0; r < m; ++r) {
        const double d = e[r][r];
        for (int k = 0; k <= 2 * m; ++k)
            e[r][k] /= d;
    }
    // What a hum leaves is the white noise, uncorrelated from one sample to the next; a wave
    // taken for half a cycle of it (a mouse's 14-ms P wave, what the mean over one period leaves
    // of a rat's) leaves the rest of its own shape, each sample near the last. The coefficients'
    // spread is read against a residual as correlated as it is (an AR(1)'s variance of the mean,
    // (1 + r) / (1 - r) that of white noise), so that such a fit no longer stands out.
    double residual = 0.0;
    double lagged = 0.0;
    size_t k = 0;
    for (const auto& [lo, hi] : stretches) {
        double last = 0.0;
        for (long j = lo; j < hi; ++j, ++k) {
            double x[m];
            double v = row(k, x);
            for (int c = 0; c < m; ++c)
                v -= e[c][2 * m] * x[c];
            residual += v * v;
            if (j > lo)
                lagged += v * last;
            last = v;
        }
    }
    const double r = residual > 0.0 ? std::clamp(lagged / residual, 0.0, 0.99) : 0.0;
    const double variance = (1.0 + r) / (1.0 - r) * residual / static_cast<double>(count - m);
    // (a, b) spread as the variance times the inverse's block of the two.
    const double saa = variance * e[1][m + 1];
    const double sbb = variance * e[2][m + 2];
    const double sab = variance * e[1][m + 2];
    const double det = saa * sbb - sab * sab;
    fit.a = e[1][2 * m];
    fit.b = e[2][2 * m];
    if (det > 0.0)
        fit.chi2 = (sbb * fit.a * fit.a - 2.0 * sab * fit.a * fit.b + saa * fit.b * fit.b) / det;
    return fit;
}

// The beat without the mains hum standing out of the white noise over `stretches`; false, and
// `quiet` untouched, where none stands out.
bool WithoutMainsHumOver(const BeatFrame& f, const Stretches& stretches, std::deque<float>& quiet)
{
    long samples = 0;
    for (const auto& [lo, hi] : stretches)
        samples += std::max(0L, hi - lo);
    HumFit best;
    double best_w = 0.0;
    for (const double frequency : kMainsFrequencies) {
        if (f.rate < 4.0 * frequency)
            continue;
        const double w = 2.0 * std::numbers::pi * frequency / f.rate;
        const double period = 2.0 * std::numbers::pi / w;
        HumFit fit = FitHum(f.beat, stretches, w, period);
        if (fit.chi2 > kHumSignificance) {
            // A hum is a line of the spectrum: a sinusoid at a frequency one or two resolutions
            // of the stretch (1 / its duration) away, taken through the same mean over one
            // period of the mains, explains what noise alone would (a chi-square of 2 on
            // average). What is left of a wave shorter than that period (a mouse's 14-ms P wave
            // and the PR segment after it: 25 to 50 uV of "hum" in an average of five beats that keeps
            // 2 uV of it) spreads over those frequencies as well, and the mains fit stands out of
            // it no more than they do: its chi-square is read against their mean where that
            // exceeds the white noise's.
            const double duration = static_cast<double>(samples) / f.rate;
            double neighbours = 0.0;
            int count = 0;
            for (const int k : {-2, -1, 1, 2}) {
                const double g = frequency + k / duration;
                bool apart = g > 0.0 && g < 0.5 * f.rate;
                for (const double mains : kMainsFrequencies)
                    apart = apart && std::fabs(g - mains) >= 0.5 / duration;
                if (!apart)
                    continue;
                neighbours += FitHum(f.beat, stretches, 2.0 * std::numbers::pi * g / f.rate, period).chi2;
                ++count;
            }
            constexpr double kWhiteNoiseChi2 = 2.0; // the mean chi-square of two coefficients
            if (count > 0)
                fit.chi2 *= kWhiteNoiseChi2 / std::max(kWhiteNoiseChi2, neighbours / count);
        }
        if (fit.chi2 > best.chi2) {
            best = fit;
            best_w = w;
        }
    }
    if (!(best.chi2 > kHumSignificance))
        return false;
    quiet = f.beat;
    for (long j = 0; j < f.n; ++j)
        quiet[static_cast<size_t>(j)] -= static_cast<float>(best.a * std::sin(best_w * static_cast<double>(j)) +
                                                            best.b * std::cos(best_w * static_cast<double>(j)));
    return true;
}

// The beat without the mains hum standing out before the QRS whose onset was read at `onset`
// (-1: not found); false, and `quiet` untouched, where none stands out.
bool WithoutMainsHum(const BeatFrame& f, long onset, std::deque<float>& quiet)
{
    long hi = f.R - f.Span(kHumBeforeRMs);
    if (onset >= 0)
        hi = std::min(hi, onset);
    hi = std::min(hi - f.Span(kHumGapMs), f.n);
    const long lo = std::max(0L, static_cast<long>(f.R - f.pr));
    return WithoutMainsHumOver(f, {{lo, hi}}, quiet);
}

// The half width, in samples, of a mean over `ms` centred on one sample: the odd count of
// samples nearest that duration (at 250 samples/s a mean over 12 ms is 3 samples, not the 5 =
// 20 ms that rounding its half width up would make), at least one either side.
long HalfOfSpan(const BeatFrame& f, double ms)
{
    return std::max(1L, static_cast<long>(std::lround(0.5 * (ms * f.rate / 1000.0 - 1.0))));
}

// Step 1: the QRS's onset and end from its slopes (-1 where they are not found); the onset on the
// beat without the mains hum that stands out before it. The end keeps the beat as it is: after
// R's fall the least wave left without the hum (the white noise's swing alone) passes humps of
// the noise for s waves (an R wave under an electrode in motion ended at +58 ms for +40). Save
// where the beat's own end is that of a wave whose slopes lie within the noise and the beat
// without the hum ends more than a few milliseconds (the smoothing's half width) earlier: a
// trough and the next crest of the hum, half a period apart, passed for an s wave and its
// return (+56 ms for +40). An s wave steeper than the noise is read sample by sample and ends
// the QRS on the beat itself.
ecgwave::QrsBounds FindQrsBounds(const BeatFrame& f)
{
    bool noise_sets_least = false;
    const ecgwave::QrsBounds first = QrsBoundsOnBeat(f, &noise_sets_least);
    std::deque<float> quiet;
    if (!noise_sets_least || !WithoutMainsHum(f, first.onset, quiet))
        return first;
    const BeatFrame quiet_frame{quiet, f.p, f.rate, f.n, f.R, f.E, f.pre, f.pr, f.qrs, f.scale};
    const ecgwave::QrsBounds without = QrsBoundsOnBeat(quiet_frame);
    const bool earlier = first.end_within_noise && without.end >= 0 &&
                         without.end < first.end - HalfOfSpan(f, kQrsSmoothMs * f.scale.qrs);
    // The onset the beat itself gives holds where it lies earlier, by at most half a period of
    // the mains, and the hum there runs against the first wave: the hum-free beat's move from
    // that onset to 6 ms past its own (the first wave's way, read on its means over the
    // smoothing's half width) and the hum's change over 2 ms either side of that onset have
    // opposite signs, the wave's move the larger. The beat then leaves the level less steeply
    // than the wave alone would, and the hum cannot have made it leave early. Under white noise
    // the hum-free beat may stay on a wobble of the noise over a slow q wave's first samples
    // (-31 ms for -40 at 360 samples/s). Where the hum runs the wave's way, a trough of it may be
    // what the beat left the level for; where the hum-free beat hardly moves, its way is the
    // noise's.
    constexpr double kFirstWaveAheadMs = 6.0;
    constexpr double kHumSlopeHalfMs = 2.0;
    long onset = without.onset;
    if (first.onset >= 0 && without.onset > first.onset &&
        without.onset - first.onset <= f.Samples(0.5 * 1000.0 / kMainsFrequencies[0])) {
        const auto at = [&](long j) { return static_cast<double>(quiet[static_cast<size_t>(j)]); };
        const long ahead = std::min(f.n - 1, without.onset + f.Span(kFirstWaveAheadMs));
        const long half = HalfOfSpan(f, kQrsSmoothMs * f.scale.qrs);
        const double wave = MeanNear(quiet, ahead, half) - MeanNear(quiet, first.onset, half);
        const auto hum_at = [&](long j) { return f.At(j) - at(j); };
        const long step = std::max(1L, f.Samples(kHumSlopeHalfMs));
        const double hum = first.onset >= step && first.onset + step < f.n
                               ? hum_at(first.onset + step) - hum_at(first.onset - step)
                               : 0.0;
        if (wave * hum < 0.0 && std::fabs(wave) > std::fabs(hum))
            onset = first.onset;
    }
    // Nor does the beat's own end hold where it lies on the hum-free beat's furthest point from
    // R's value before that beat's later end (within the smoothing's half width, on its mean over
    // that half width): the s wave's extreme. An end there has not followed that wave's return;
    // the hum-free beat's end does (groups of a low-voltage lead at 50 bpm under an electrode in
    // motion ended at +30 ms for +36, the hum-free beat at +40).
    long end = earlier ? without.end : first.end;
    if (!earlier && first.end >= 0 && without.end > first.end) {
        const long half = HalfOfSpan(f, kQrsSmoothMs * f.scale.qrs);
        const auto at = [&](long j) { return MeanNear(quiet, j, half); };
        const double away = at(f.R) > at(without.end) ? -1.0 : 1.0;
        long furthest = f.R;
        for (long k = f.R; k <= without.end; ++k)
            if (away * (at(k) - at(furthest)) > 0.0)
                furthest = k;
        if (std::labs(first.end - furthest) <= half)
            end = without.end;
    }
    return ecgwave::QrsBounds{onset, end};
}

ecgwave::QrsBounds QrsBoundsOnBeat(const BeatFrame& f, bool* noise_sets_least)
{
    const long reach = std::max(static_cast<long>(f.qrs), f.Span(kQrsReachMs));
    const long span = std::max(3L * static_cast<long>(f.qrs), f.Span(kQrsSpanMs));
    const long lo = std::max({0L, f.R - span, static_cast<long>(f.R - f.pr)});
    // A QRS stored wrapped (beyond the unit's range) has no slopes of its own to measure: a QRS
    // of no width, which no heart has.
    const long wrap = ecgwave::WrapStep(f.beat, std::max(0L, f.R - reach), std::min(f.E, f.R + reach + 1));
    if (wrap >= 0)
        return ecgwave::QrsBounds{wrap, wrap};
    const ecgwave::QrsBounds own = QrsBoundsOf(f, reach, span, lo, noise_sets_least);
    // Under noise the slopes of the noise reach those of a small q or s wave, and the search
    // stops at a wobble of the noise. Where the baseline's noise (what smoothing over 12 ms takes
    // off it, root mean square, over the whole stretch the noise floor is read from) exceeds
    // 2 % of the QRS's height, the bounds are also sought on the smoothed beat, whose waves keep
    // their shape only a few milliseconds wider: a bound of the beat itself holds where it lies
    // within those few milliseconds of the smoothed beat's, else the smoothed beat's does.
    const long smooth = HalfOfSpan(f, kQrsSmoothMs * f.scale.qrs);
    std::deque<float> smoothed(f.beat.size());
    for (long j = 0; j < f.n; ++j)
        smoothed[static_cast<size_t>(j)] = static_cast<float>(MeanNear(f.beat, j, smooth));
    double squares = 0.0;
    long count = 0;
    for (long j = std::max(0L, f.R - f.Span(kQrsNoiseFrom)); j < std::min(f.n, f.R - f.Span(kQrsNoiseTo));
         ++j, ++count)
        squares += std::pow(static_cast<double>(f.At(j)) - smoothed[static_cast<size_t>(j)], 2);
    const double noise = count > 0 ? std::sqrt(squares / static_cast<double>(count)) : 0.0;
    const auto first = f.beat.begin() + std::max(0L, f.R - reach);
    const auto last = f.beat.begin() + std::min(f.E, f.R + reach + 1);
    const auto [low, high] = std::minmax_element(first, last);
    if (!(noise > kQrsNoisyFraction * (static_cast<double>(*high) - *low)))
        return own;
    const BeatFrame calm_frame{smoothed, f.p, f.rate, f.n, f.R, f.E, f.pre, f.pr, f.qrs, f.scale};
    const ecgwave::QrsBounds calm = QrsBoundsOf(calm_frame, reach, span, lo);
    const auto pick = [smooth](long mine, long calmer) {
        if (mine < 0)
            return calmer;
        return calmer >= 0 && std::labs(mine - calmer) > smooth ? calmer : mine;
    };
    // The two ends are read against the noise each beat holds, the smoothed beat's far less than
    // the beat's own: the beat itself may end where R's fall meets the level, an s wave there
    // hidden in its noise, and the smoothed beat run on from the s wave's return over the slow
    // swings of an electrode in motion. The earlier end holds where it lies past the smoothed
    // beat's furthest point after R up to the later end (the s wave's extreme, or the foot of R's
    // fall), else the later one does. An end on that point itself has not followed the s wave's
    // return (a low-voltage lead at 150 bpm under an electrode in motion at 360 samples/s ended
    // at the s wave's nadir, +19 ms for +36).
    // The smoothed beat's furthest point from R's value, away from that at `bound`, walking from R
    // to `bound` by `step` (1 after R, -1 before it).
    const auto furthest_from_r = [&](long bound, long step) {
        const double away = smoothed[static_cast<size_t>(f.R)] > smoothed[static_cast<size_t>(bound)] ? -1.0 : 1.0;
        long furthest = f.R;
        for (long k = f.R; step > 0 ? k <= bound : k >= bound; k += step)
            if (away * (smoothed[static_cast<size_t>(k)] - smoothed[static_cast<size_t>(furthest)]) > 0.0)
                furthest = k;
        return furthest;
    };
    const auto pick_end = [&](long mine, long calmer) {
        if (mine < 0 || calmer < 0 || std::labs(mine - calmer) <= smooth)
            return pick(mine, calmer);
        const long early = std::min(mine, calmer);
        const long late = std::max(mine, calmer);
        return early > furthest_from_r(late, 1) ? early : late;
    };
    // Alike at the onset, where the beat itself may begin on R's upstroke, a q wave hidden in its
    // noise, and the smoothed beat on a slow swing before the q wave: the later onset holds where
    // it lies before the smoothed beat's furthest point from R's value between the earlier onset
    // and R (the q wave's extreme, or the foot of R's upstroke), else the earlier one does.
    const auto pick_onset = [&](long mine, long calmer) {
        if (mine < 0 || calmer < 0 || std::labs(mine - calmer) <= smooth)
            return pick(mine, calmer);
        const long early = std::min(mine, calmer);
        const long late = std::max(mine, calmer);
        return late <= furthest_from_r(early, -1) ? late : early;
    };
    const long end = pick_end(own.end, calm.end);
    return ecgwave::QrsBounds{pick_onset(own.onset, calm.onset), end,
                              (end == own.end && own.end_within_noise) || (end == calm.end && calm.end_within_noise)};
}

ecgwave::QrsBounds QrsBoundsOf(const BeatFrame& f, long reach, long span, long lo, bool* noise_sets_least)
{
    const long half = f.Span(kQrsSlopeHalfMs);
    const double noise = ecgwave::FlatSlopeNoise(f.beat, std::max(0L, f.R - f.Span(kQrsNoiseFrom)),
                                                 f.R - f.Span(kQrsNoiseTo), f.Span(kQrsNoiseMs), half);
    const long hi = std::min(f.E, f.R + span + 1);
    // The ST segment's noise: that of the flattest 20 ms after R, within the QRS's reach.
    const double st_noise = ecgwave::FlatSlopeNoise(f.beat, f.R, hi, f.Span(kQrsNoiseMs), half);
    const double baseline = BaselineMedian(f);
    const long apex = ecgwave::ApexNear(f.beat, f.R, f.Span(kQrsApexMs), baseline);
    // A wave of the QRS goes back by more than the baseline's noise makes and 3 % of the QRS's
    // height (its range within its reach): the wobbles of an average of a few noisy beats, and
    // the overshoot of an S wave's return, are none.
    const ecgwave::Stretch flat = ecgwave::FlattestStretch(f.beat, std::max(0L, f.R - f.Span(kQrsNoiseFrom)),
                                                           f.R - f.Span(kQrsNoiseTo), f.Span(kQrsNoiseMs));
    const auto first = f.beat.begin() + std::max(0L, apex - reach);
    const auto last = f.beat.begin() + std::min(f.E, apex + reach + 1);
    const auto [low, high] = std::minmax_element(first, last);
    // The noise is the smaller range of the flattest 20 ms before the QRS and after it (a short
    // PR segment leaves only a P wave's flank to read it from).
    const ecgwave::Stretch st = ecgwave::FlattestStretch(f.beat, f.R, hi, f.Span(kQrsNoiseMs));
    const double noise_range = st.first >= 0 ? std::min(flat.range, st.range) : flat.range;
    // The noise alone, without the slow waves the stretch may hold (the fall of a P wave at a
    // fast rate, the swings of an electrode in motion): the slope noise of what smoothing over
    // 12 ms takes off the beat there. Mains hum and white noise stay in it.
    const long noise_lo = std::max(0L, f.R - f.Span(kQrsNoiseFrom));
    const long noise_hi = std::clamp(f.R - f.Span(kQrsNoiseTo), noise_lo, f.n);
    const long smooth = f.Span(0.5 * kQrsSmoothMs);
    std::deque<float> residual;
    for (long j = noise_lo; j < noise_hi; ++j)
        residual.push_back(static_cast<float>(f.At(j) - MeanNear(f.beat, j, smooth)));
    const double fast_noise = ecgwave::FlatSlopeNoise(residual, 0, static_cast<long>(residual.size()),
                                                      f.Span(kQrsNoiseMs), half);
    // Nor is a wave one the noise alone makes: the beat goes back by more than the noise swings
    // within a wave's time (the widest range of that residual within `kQrsWaveMs`). The range of
    // the flattest 20 ms falls short of it under white noise or mains hum, whose swings after an R
    // wave's fall were followed as an s wave.
    const long wave = f.Span(kQrsWaveMs);
    const auto widest_swing = [wave](const auto& series) {
        double widest = 0.0;
        for (size_t a = 0; a < series.size(); ++a) {
            const size_t b = std::min(series.size(), a + static_cast<size_t>(wave));
            const auto [least_it, most_it] = std::minmax_element(series.begin() + static_cast<std::ptrdiff_t>(a),
                                                                 series.begin() + static_cast<std::ptrdiff_t>(b));
            widest = std::max(widest, static_cast<double>(*most_it) - *least_it);
        }
        return widest;
    };
    const double swing = widest_swing(residual);
    const double least =
        std::max({noise_range, swing, kQrsWaveHeightFraction * static_cast<double>(*high - *low)});
    // The same swing on the residual's mean over the slopes' half width, against which the first
    // wave either side of R is read on the beat's mean where the noise, not 3 % of the QRS,
    // sets the least wave (with little noise the raw samples hold, and a mean over 3 samples at
    // 125 samples/s blunts an s wave).
    std::vector<double> calm(residual.size());
    for (size_t a = 0; a < residual.size(); ++a)
        calm[a] = MeanNear(residual, static_cast<long>(a), half);
    const double mean_swing = widest_swing(calm);
    const double height_least = kQrsWaveHeightFraction * static_cast<double>(*high - *low);
    const double mean_least =
        std::max(noise_range, swing) > height_least ? std::max(mean_swing, height_least) : -1.0;
    if (noise_sets_least)
        *noise_sets_least = mean_least >= 0.0;
    // Where a sample lasts far less than a q wave's fall (a rat's 3 ms at 2000 samples/s, six
    // samples), the slope over the slopes' half width (one sample either side) carries the white
    // noise of single samples, twice its standard deviation per sample under 11 uV of averaged
    // noise, more than a 60-uV q wave falls per sample: the q wave made no turn and the QRS began
    // at its nadir (-4 ms for -7). The first wave's turn is also read over the q wave's fall, its
    // slope against the noise's slope over that same span, and the wave is one where the beat's
    // mean falls over that span by more than the noise's swing on the mean and three standard
    // deviations of the white noise's change between two such means (3 % of the QRS is no bar
    // there: the mean blunts a q wave of six samples by as much).
    const long fall_half = std::max(half, f.Samples(0.5 * kQWaveFallMs));
    const double fall_noise = ecgwave::FlatSlopeNoise(f.beat, noise_lo, noise_hi, f.Span(kQrsNoiseMs), fall_half);
    const double mean_change = std::sqrt(2.0 / static_cast<double>(2 * half + 1)) * WhiteNoise(f.beat, noise_lo, noise_hi);
    const double fall_least = mean_least >= 0.0 ? std::max(mean_swing, 3.0 * mean_change) : -1.0;
    return ecgwave::QrsBoundsFromSlopes(f.beat, apex, reach, lo, hi, f.Span(kQrsHoldMs), kQrsOnsetFraction,
                                        kQrsEndFraction, half, half, kQrsNoiseFactor * noise,
                                        kQrsNoiseFactor * st_noise, f.Span(kQrsWaveMs), least,
                                        kQrsNoiseFactor * noise_range, kQrsNoiseFactor * fast_noise, mean_least,
                                        kQrsNearMs * f.rate / 1000.0, fall_half, kQrsNoiseFactor * fall_noise,
                                        fall_least);
}

// The standard deviation of the white noise on beat[lo, hi): from the second differences (the
// median of their size; white noise of standard deviation s makes it 0.6745 s times the root of
// 6), which a wave's bends hardly enter. 0 where the stretch is too short.
double WhiteNoise(const std::deque<float>& beat, long lo, long hi)
{
    lo = std::max(lo, 1L);
    hi = std::min(hi, static_cast<long>(beat.size()) - 1);
    std::vector<double> bends;
    for (long j = lo; j < hi; ++j)
        bends.push_back(std::fabs(static_cast<double>(beat[static_cast<size_t>(j + 1)]) -
                                  2.0 * beat[static_cast<size_t>(j)] + beat[static_cast<size_t>(j - 1)]));
    if (bends.empty())
        return 0.0;
    return robust::Median(bends, robust::EvenCount::UpperMiddle) / (0.6745 * std::sqrt(6.0));
}

// WhiteNoise of the samples before `onset` (the QRS's) and of [from, to) read together: the beat
// outside its QRS, whose bends would pass for noise.
double WhiteNoiseBesideQrs(const std::deque<float>& beat, long onset, long from, long to)
{
    std::vector<double> bends;
    const auto add = [&](long lo, long hi) {
        lo = std::max(lo, 1L);
        hi = std::min(hi, static_cast<long>(beat.size()) - 1);
        for (long j = lo; j < hi; ++j)
            bends.push_back(std::fabs(static_cast<double>(beat[static_cast<size_t>(j + 1)]) -
                                      2.0 * beat[static_cast<size_t>(j)] + beat[static_cast<size_t>(j - 1)]));
    };
    add(1, onset - 1);
    add(from, to);
    if (bends.empty())
        return 0.0;
    return robust::Median(bends, robust::EvenCount::UpperMiddle) / (0.6745 * std::sqrt(6.0));
}

// The range `n` samples of white noise of standard deviation `sd` span on average: twice the
// normal quantile at (n - 0.375) / (n + 0.25) times `sd` (3.1 for 10 samples, 3.7 for 20).
double WhiteNoiseRange(double sd, long n)
{
    if (n < 2 || sd <= 0.0)
        return 0.0;
    const double p = (static_cast<double>(n) - 0.375) / (static_cast<double>(n) + 0.25);
    double x = 0.0; // the quantile, by Newton's steps on the normal distribution
    for (int k = 0; k < 30; ++k) {
        const double cdf = 0.5 * std::erfc(-x / std::sqrt(2.0));
        const double pdf = std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi);
        const double step = (cdf - p) / pdf;
        x -= step;
        if (std::fabs(step) < 1e-9)
            break;
    }
    return 2.0 * x * sd;
}

// The QRS onset where its first deflection leaves the PR level. The slope rule ends the walk
// back from the main wave where the slope falls below a fraction of the QRS's steepest (a q
// wave or the r before an S is followed to a third of its own steepest slope, and keeps that
// onset). A main wave whose first deflection steepens slowly from none (the slur of a pre-excited
// QRS, its slope growing over 40 ms or more) is still rising off the level there: its first 15 to
// 20 ms are left out. The onset then moves back along that deflection, on the beat's mean over
// 2 ms either side, to where it comes within the noise of the level it leaves. Walking back,
// that level is the mean's extreme the deflection runs down to, up to where the beat turns the
// other way by more than the noise (the wave before, a P wave's fall) or has stayed within the
// noise of that extreme for 20 ms (a flat PR segment); a beat that does neither before the P-R
// window opens has no level there to meet. The noise is the range the mean spans over 20 ms of
// the white noise, or over the flattest 20 ms of the P-R window (slow wobbles of the baseline),
// whichever is wider. The onset moves only where its mean stands off that level by more than
// twice the noise and by more than the least wave of the QRS (3 % of its height): a deflection
// that small is a wobble of the PR segment, no part of the QRS. On a noisy beat the walk over
// the slopes, carried by the noise's own, ends further back along a slur than on a clean one,
// lower on it by up to the noise's reach: there the onset and that reach together must clear
// the least wave (under 10 uV of noise a slur of 0.25 mV over 45 ms stood 26 to 32 uV off the
// level where the walk ended, for a least wave of 34 uV, and the onset stayed 12 to 14 ms late).
// Such an onset, low on the slur, lies where the deflection still grows from none, as a
// parabola from where it leaves the level: through its heights above the level's middle where
// the mean comes within the noise walking back (half the noise's range) and at the onset, that
// parabola meets the level where the wave begins, before the noise hid it (the noise's range
// took the slur's first 6 to 10 ms). Higher up, a deflection runs into the straight stroke of
// its main wave (a QS wave's or an R wave's half cosine) and a parabola through it reaches too
// far back: such an onset stops where the mean comes within the noise.
long OnsetWhereFirstWaveLeavesLevel(const BeatFrame& f, long onset)
{
    const long half = f.Span(kQrsNearMs);
    const long lo = std::max(half, static_cast<long>(f.R - f.pr));
    if (onset - lo < 2 * half + 2 || onset >= f.R)
        return onset;
    // The deflection at the onset runs towards the fiducial point: the main wave's own (a q wave,
    // or the r before an S, runs the other way and keeps the onset its own slope gave).
    const double side = ecgwave::Slope(f.beat, onset, f.Span(kQrsSlopeHalfMs)) >= 0.0 ? 1.0 : -1.0;
    if (side * (f.At(f.R) - f.At(onset)) <= 0.0)
        return onset;
    const auto mean = [&](long j) { return MeanNear(f.beat, j, half); };
    const long width = f.Span(kFlatMs);
    const double mean_sd = WhiteNoise(f.beat, lo, onset) / std::sqrt(2.0 * static_cast<double>(half) + 1.0);
    double band = WhiteNoiseRange(mean_sd, width);
    const ecgwave::Stretch flat = ecgwave::FlattestStretch(f.beat, lo, onset, width);
    if (flat.first >= 0) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (long j = flat.first; j < flat.first + width; ++j) {
            low = std::min(low, mean(j));
            high = std::max(high, mean(j));
        }
        band = std::max(band, high - low);
    }
    // The level, walking back (on the deflection's side: the least of side * mean).
    double level = side * mean(onset);
    long still = 0;
    bool found = false;
    long stop = onset; // where the walk met the level
    for (long j = onset - 1; j >= lo && !found; --j) {
        stop = j;
        const double v = side * mean(j);
        if (v > level + band) {
            found = true;
            break;
        }
        still = v < level - band ? 0 : still + 1;
        level = std::min(level, v);
        found = still >= width;
    }
    const long reach = std::max(static_cast<long>(f.qrs), f.Span(kQrsReachMs));
    const auto [qrs_low, qrs_high] = std::minmax_element(f.beat.begin() + std::max(0L, f.R - reach),
                                                         f.beat.begin() + std::min(f.E, f.R + reach + 1));
    const double least = kQrsWaveHeightFraction * static_cast<double>(*qrs_high - *qrs_low);
    const double standoff = side * mean(onset) - level;
    if (!found || !(standoff > 2.0 * band) || !(standoff + band > least))
        return onset;
    // The last mean beyond the noise of the level walking back; the one before it lies within it,
    // and the wave begins past what that mean reaches.
    long j = onset;
    while (j - 1 >= lo && side * mean(j - 1) > level + band)
        --j;
    const long within_noise = std::min(onset, j - 1 + half);
    if (standoff > least)
        return within_noise;
    // Low on a slur: the parabola through (j, band / 2) and (onset, standoff - band / 2) above
    // the level's middle, h(t) = c (t - t0)^2, meets it at t0 = (j - r onset) / (1 - r) with
    // r = sqrt of the heights' ratio.
    const double at_noise = 0.5 * band;
    const double at_onset = standoff - 0.5 * band;
    if (!(at_onset > at_noise) || !(at_noise > 0.0))
        return within_noise;
    const double r = std::sqrt(at_noise / at_onset);
    const double begins = (static_cast<double>(j) - r * static_cast<double>(onset)) / (1.0 - r);
    return std::min(within_noise, std::max(stop, static_cast<long>(std::lround(begins))));
}

// The level of a baseline that ripples (the fibrillatory waves an average of a few beats keeps)
// through the whole stretch [lo, hi): the flattest part of such a stretch is one of the ripple's
// crests or troughs, off the level by its height, so the level is the mean over whole cycles,
// from the first turn to the last of the same kind. A ripple turns at least three times at
// alike intervals, each swing alike (at least half the largest) and more than `noise` (the
// flattest stretch's range) or what the beat's noise leaves on it smoothed over kEdgeHalfMs
// either side; a P wave, one hump on a flat baseline, is none. NaN where the stretch does not
// ripple. `steepest`, when given, is the ripple's steepest slope there (per sample, over
// kEdgeHalfMs either side), when it ripples.
double RippleLevel(const BeatFrame& f, long lo, long hi, double noise, double* steepest = nullptr)
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    lo = std::max(lo, 1L);
    hi = std::min(hi, f.n - 1);
    if (hi - lo < 4)
        return kNone;
    const double white = WhiteNoise(f.beat, lo, hi);
    // Where the flattest stretch is as flat as the noise alone leaves a baseline (its range
    // within twice the 3 standard deviations white noise ranges over 20 ms), it is the baseline.
    if (noise <= 6.0 * white)
        return kNone;
    const long half = f.Span(kEdgeHalfMs);
    const double hysteresis = std::max(noise, 3.0 * white / std::sqrt(2.0 * static_cast<double>(half) + 1.0));
    // Turns of the smoothed beat: a crest once the beat has fallen from it by the hysteresis, a
    // trough once it has risen from it by as much.
    struct Turn
    {
        long at;
        double value;
        bool crest;
    };
    std::vector<Turn> turns;
    long top = lo;
    long bottom = lo;
    double high = MeanNear(f.beat, lo, half);
    double low = high;
    int heading = 0; // 1 rising (a crest to come), -1 falling
    for (long j = lo + 1; j < hi; ++j) {
        const double v = MeanNear(f.beat, j, half);
        if (v > high) {
            high = v;
            top = j;
        }
        if (v < low) {
            low = v;
            bottom = j;
        }
        if (heading >= 0 && v < high - hysteresis) {
            if (heading > 0)
                turns.push_back({top, high, true});
            heading = -1;
            low = v;
            bottom = j;
        } else if (heading <= 0 && v > low + hysteresis) {
            if (heading < 0)
                turns.push_back({bottom, low, false});
            heading = 1;
            high = v;
            top = j;
        }
    }
    // (A turn within the smoothing's reach of `hi` is where it reaches into the QRS, whose start
    // is no turn of the ripple.)
    while (!turns.empty() && turns.back().at >= hi - half)
        turns.pop_back();
    if (turns.size() < 3)
        return kNone;
    double largest = 0.0;
    for (size_t k = 1; k < turns.size(); ++k)
        largest = std::max(largest, std::fabs(turns[k].value - turns[k - 1].value));
    const double span = static_cast<double>(turns.back().at - turns.front().at) / static_cast<double>(turns.size() - 1);
    for (size_t k = 1; k < turns.size(); ++k) {
        const double gap = static_cast<double>(turns[k].at - turns[k - 1].at);
        if (std::fabs(turns[k].value - turns[k - 1].value) < 0.5 * largest || gap < 0.5 * span || gap > 2.0 * span)
            return kNone;
    }
    // Nor does a ripple rest: before its first turn and after its last the beat is still on its
    // way from and to the next, more than a quarter of a swing off them (a hump between two
    // stretches of a flat baseline stops at the turns). A ripple's swing is a quarter of the way
    // from one turn to the next a third of the time between them: a side shorter than that (the
    // stretch cut off soon after a turn, as the QRS onset cuts the ripple) shows nothing either
    // way and is not judged, but at least one side is.
    const auto away = [&](long from, long to, const Turn& t) {
        double most = 0.0;
        for (long j = from; j < to; ++j)
            most = std::max(most, (t.crest ? 1.0 : -1.0) * (t.value - MeanNear(f.beat, j, half)));
        return most;
    };
    const double shows = span / 3.0;
    const bool before_shows = static_cast<double>(turns.front().at - lo) >= shows;
    const bool after_shows = static_cast<double>(hi - half - turns.back().at - 1) >= shows;
    if ((!before_shows && !after_shows) ||
        (before_shows && away(lo, turns.front().at, turns.front()) < 0.25 * largest) ||
        (after_shows && away(turns.back().at + 1, hi - half, turns.back()) < 0.25 * largest))
        return kNone;
    const long a = turns.front().at;
    const long b = turns[turns.size() % 2 == 1 ? turns.size() - 1 : turns.size() - 2].at;
    double sum = 0.0;
    for (long j = a; j < b; ++j)
        sum += f.At(j);
    if (steepest) {
        *steepest = 0.0;
        for (long j = a; j < b; ++j)
            *steepest = std::max(*steepest, std::fabs(ecgwave::Slope(f.beat, j, half)));
    }
    return sum / static_cast<double>(b - a);
}

// Step 2: the isoelectric level. Mode 0 is the baseline as the beat shows it: the flattest
// stretch within the longest P-R before the QRS onset, the PR segment or the TP segment,
// whatever the rate (the mean of a whole beat window holds the previous T wave and this P and T
// wave at a fast rate). Mode 1 is the mean of the pre-P samples; any other mode 0. With `at_rest`
// the level is the one the T wave is measured against: never read on the start of the P wave
// (a low T wave's tail meets a level a few microvolts high tens of milliseconds early).
// `read_at`, when given, is where the level was read (the stretch's first sample, or the window's
// where the baseline ripples); `ripple_slope` the ripple's steepest slope where it ripples, else 0.
double IsoelectricLevel(const BeatFrame& f, long onset, double rr, bool at_rest = false, long after = -1,
                        long* read_at = nullptr, double* ripple_slope = nullptr)
{
    if (ripple_slope)
        *ripple_slope = 0.0;
    const double mode = f.p[19];
    if (mode == 0.0) {
        if (onset < 0)
            onset = static_cast<long>(f.R - f.qrs / 2.0);
        // At a fast rate the longest P-R reaches back into the previous beat's T wave, which with
        // the P wave fills most of it: the level is sought after the middle of the R-R interval.
        double from = onset - f.pr;
        if (std::isfinite(rr) && rr > 0.0)
            from = std::max(from, std::min(f.R - 0.5 * rr, onset - 2.0 * f.Span(kFlatMs)));
        // `after`, when given, is where the previous beats' T waves have all ended: the level is
        // read after it where that leaves room for two flat stretches before the onset.
        const long width = f.Span(kFlatMs);
        if (after > from && onset - after >= 2 * width)
            from = static_cast<double>(after);
        const long lo = std::max(0L, static_cast<long>(from));
        ecgwave::Stretch flat = ecgwave::FlattestStretch(f.beat, lo, onset, width);
        const double flat_range = flat.range;
        if (at_rest && flat.first >= 0 && onset - lo > 3 * width &&
            !std::isfinite(RippleLevel(f, static_cast<long>(from), onset, flat_range))) {
            // The flattest stretch can lie on the gentle start of a low P wave, flat there within
            // the noise: the beat's largest hump in the window (smoothed over the stretch's width,
            // which takes out the mains) is found from the level most of the window lies at, and
            // where the stretch lies wholly on it and on its side of that level, the level is read
            // where the beat rests before the hump (else after it), on the other side and no less
            // flat.
            // (At a fast rate the window starts half an R-R before R: where that is inside the P
            // wave, the hump reaches the window's edge and the stretch stays; where it is before
            // the P wave, the stretch moves off the hump as at a slower rate. At 150 bpm under
            // mains hum a low-voltage lead read its level 29 uV up the gentle rise of its 36-uV P
            // wave, and its T wave ended 21 ms early.)
            std::vector<double> smooth;
            for (long j = lo; j < onset; ++j)
                smooth.push_back(MeanNear(f.beat, j, width / 2));
            std::vector<double> sorted = smooth;
            const double median = robust::Median(sorted, robust::EvenCount::UpperMiddle);
            long top = 0;
            for (long j = 0; j < static_cast<long>(smooth.size()); ++j)
                if (std::fabs(smooth[static_cast<size_t>(j)] - median) >
                    std::fabs(smooth[static_cast<size_t>(top)] - median))
                    top = j;
            const double sign = smooth[static_cast<size_t>(top)] > median ? 1.0 : -1.0;
            long left = top;
            while (left > 0 && sign * (smooth[static_cast<size_t>(left - 1)] - median) > 0.0)
                --left;
            long right = top;
            while (right + 1 < static_cast<long>(smooth.size()) &&
                   sign * (smooth[static_cast<size_t>(right + 1)] - median) > 0.0)
                ++right;
            // (A hump reaching the window's edge is no wave within it: it is where the window cut
            // into the rest, the wave filling the rest of it.)
            const long count = static_cast<long>(smooth.size());
            const bool inside = left > 0 && right + 1 < count;
            left += lo;
            right += lo;
            // (The range the beat's white noise spans over a stretch as wide.)
            const double noise_range = WhiteNoiseRange(WhiteNoise(f.beat, lo, onset), width);
            if (inside && sign * (smooth[static_cast<size_t>(top)] - median) > flat.range &&
                sign * (flat.level - median) > 0.0 && flat.first >= left && flat.first + width <= right + 1) {
                const ecgwave::Stretch before = ecgwave::FlattestStretch(f.beat, lo, left, width);
                const ecgwave::Stretch after = ecgwave::FlattestStretch(f.beat, right + 1, onset, width);
                // (No less flat: within the range the beat's white noise spans over a stretch
                // as wide, which the flattest stretch, the least of many such ranges, may lie
                // below by chance: a low-voltage lead at 50 bpm under noise and mains hum read
                // its level 13 uV high on the rise of its 36-uV P wave, on a stretch whose range
                // the noise had left narrower than any at rest, and its 90-uV T wave ended there
                // 344 ms after R for 370.)
                const auto rests = [&](const ecgwave::Stretch& s) {
                    return s.first >= 0 && s.range <= std::max(flat.range, noise_range) &&
                           sign * (s.level - median) <= 0.0;
                };
                const bool before_ok = left - lo >= width && rests(before);
                const bool after_ok = onset - right - 1 >= width && rests(after);
                if (before_ok)
                    flat = before;
                else if (after_ok)
                    flat = after;
            } else if (!inside) {
                // A hump reaching the window's edge can be the rest itself, where one wave fills
                // most of the window: the median is then the wave's, and the flattest stretch,
                // drawn to it, lies on the wave's flank. That is so where the window's two ends
                // (smoothed) agree within the noise and the stretch lies off both, on one side,
                // by more than it: the beat rests at the window's edges, and the level is read on
                // the flattest stretch before the wave, where the beat lies on the ends' side of
                // the median and off the stretch as they are. How flat the stretch on the flank
                // is says nothing of the rest: it is flat there only as the wave's slope is
                // gentle, within the noise. (At 150 bpm under an electrode in motion a wide QRS's
                // window, from half an R-R before R to its onset, held 15 ms of rest before the P
                // wave and hardly any after it; its level lay 79 uV up the P wave's rise, where
                // the inverted T wave met it on the next beat's P wave 244 ms after R for 205,
                // and the P wave, 50 uV above that level, was missed.) The rest after the wave is
                // not read: the T wave ends on the rest that follows it, before the next P wave,
                // and the PR segment can lie off that (on a real lead at 128 bpm, 40 uV below
                // its TP segment, where the window opened on the previous T wave's rise).
                const double noise = std::max(flat.range, noise_range);
                const double wave_sign = flat.level > median ? 1.0 : -1.0;
                const double start = smooth.front();
                const double end = smooth.back();
                const long mid = std::min(flat.first - lo + width / 2, count - 1);
                const auto off_wave = [&](double v) {
                    return wave_sign * (v - median) < 0.0 && wave_sign * (flat.level - v) > noise;
                };
                // (A rest: its level off the wave, and the beat, smoothed, no further from one
                // end of it to the other than the noise spans; the flank of another wave at the
                // window's edge, such as the previous T wave's, climbs further.)
                const auto rests = [&](const ecgwave::Stretch& st) {
                    if (st.first < 0 || !off_wave(st.level))
                        return false;
                    const long k = st.first - lo;
                    return std::fabs(smooth[static_cast<size_t>(k + width - 1)] - smooth[static_cast<size_t>(k)]) <= noise;
                };
                if (std::fabs(start - end) <= noise && off_wave(start) && off_wave(end) &&
                    wave_sign * (smooth[static_cast<size_t>(mid)] - median) > 0.0) {
                    long a = mid;
                    while (a > 0 && wave_sign * (smooth[static_cast<size_t>(a - 1)] - median) > 0.0)
                        --a;
                    const ecgwave::Stretch before = ecgwave::FlattestStretch(f.beat, lo, lo + a, width);
                    if (a >= width && rests(before))
                        flat = before;
                }
            }
        }
        if (flat.first >= 0) {
            const double ripple = RippleLevel(f, static_cast<long>(from), onset, flat_range, ripple_slope);
            if (read_at)
                *read_at = std::isfinite(ripple) ? lo : flat.first;
            return std::isfinite(ripple) ? ripple : flat.level;
        }
        double sum = 0.0;
        for (long j = 0; j < f.E; ++j)
            sum += f.At(j);
        return sum / static_cast<double>(f.E);
    }
    if (mode == 1.0 && f.pre > 0.0) {
        double sum = 0.0;
        for (long j = 0; j < f.n && static_cast<double>(j) < f.pre; ++j)
            sum += f.At(j);
        return sum / f.pre;
    }
    return 0.0;
}

// Step 3: Q and S points. A QRS pointing downwards (a QS complex, its fiducial point the
// deepest) has them at that point; an upright one the lowest points on either side of R, between
// the QRS's bounds when they are known (without a q or an s wave that is the bound itself), else
// within the typical QRS width.
void FindQAndS(const BeatFrame& f, double iso, const ecgwave::QrsBounds& bounds, std::vector<double>& result)
{
    const long R = f.R;
    const float rValue = f.At(R);
    result[31] = R;
    if (rValue < iso) {
        result[30] = R;
        result[32] = R;
        return;
    }
    result[30] = R - f.qrs / 2.0;
    result[32] = R + f.qrs / 2.0;
    const long qrsSpan = f.qrs >= 1.0 ? static_cast<long>(std::min(f.qrs, static_cast<double>(f.n))) : 0;
    const long qFrom = bounds.onset >= 0 ? R - bounds.onset + 1 : qrsSpan;
    const long sTo = bounds.end >= 0 ? bounds.end - R + 1 : qrsSpan;
    float lowQ = rValue;
    float lowS = rValue;
    for (long m = 1; m < std::max(qFrom, sTo); ++m) {
        if (m < qFrom && R - m >= 0 && f.At(R - m) < lowQ) {
            lowQ = f.At(R - m);
            result[30] = R - m;
        }
        if (m < sTo && R + m < f.E && f.At(R + m) < lowS) {
            lowS = f.At(R + m);
            result[32] = R + m;
        }
    }
}

// Q begin and S end from levels (a Q-begin or S-end percentage set): besides reaching its level,
// a search ends where the wave has run out: once past the steepest slope next to Q (or S), at
// the first sample whose slope is no steeper than those of the pre-P baseline. A PR segment lying
// a little below the level, or an ST segment off it, thus ends the search at the edge of the QRS
// instead of letting it run on into the P or T wave.
ecgwave::QrsBounds QrsBoundsFromLevels(const BeatFrame& f, double iso, long Qi, long Si)
{
    const std::vector<double>& p = f.p;
    const long n = f.n;
    const long R = f.R;
    const long E = f.E;
    const double qrs = f.qrs;
    const float rValue = f.At(R);
    const long qrsSpan = qrs >= 1.0 ? static_cast<long>(std::min(qrs, static_cast<double>(n))) : 0;
    auto slope = [&](long j) { return ecgwave::Slope(f.beat, j); };
    double steep = 0.0;
    for (long j = Qi; j <= Si; ++j)
        steep = std::max(steep, std::fabs(slope(j)));
    double baseline = 0.0;
    for (long j = 1; static_cast<double>(j) < f.pre && j < n - 1; ++j)
        baseline = std::max(baseline, std::fabs(slope(j)));
    const double flat = std::clamp(baseline, 0.01 * steep, 0.1 * steep);
    // The steepest fall into Q and rise out of S within the QRS width; where there is none
    // steeper than the baseline, the wave's edge is the point itself.
    long fallQ = Qi;
    long riseS = Si;
    double fall = flat;
    double rise = flat;
    for (long m = 1; m < qrsSpan; ++m) {
        if (Qi - m >= 0 && -slope(Qi - m) > fall) {
            fall = -slope(Qi - m);
            fallQ = Qi - m;
        }
        if (Si + m < E && slope(Si + m) > rise) {
            rise = slope(Si + m);
            riseS = Si + m;
        }
    }
    auto levelled = [&](long j, bool past_edge) { return past_edge && std::fabs(slope(j)) <= flat; };
    auto edge = [&](double mode, double percent) {
        return static_cast<float>(mode == 0.0 ? iso + percent / 100.0 * (rValue - iso) : iso);
    };
    const float thrQ = static_cast<float>(iso + p[24] / 100.0 * (rValue - iso));
    const float thrS = edge(p[25], p[26]);
    long qBegin = 0;
    long sEnd = 0;
    for (long m = 1; m < qrsSpan; ++m) {
        if (qBegin < 1) {
            if (p[23] == 0.0) {
                const long j = Qi - m;
                if (m <= Qi && (f.At(j) >= thrQ || levelled(j, j <= fallQ)))
                    qBegin = j;
            } else if (m <= R && f.At(R - m) <= thrQ) {
                qBegin = R - m;
            }
        }
        const long j = Si + m;
        if (sEnd < 1 && m <= Si && j < E && (f.At(j) >= thrS || levelled(j, j >= riseS)))
            sEnd = j;
    }
    const long M = std::max(0L, static_cast<long>(qrs) - 1);
    ecgwave::QrsBounds out;
    out.onset = qBegin >= 1 ? qBegin : Qi - M;
    out.end = sEnd >= 1 ? sEnd : std::min(Si + M, E - 1);
    return out;
}

// The least deflection a T wave makes: the range of the baseline's noise (the
// flattest 20 ms before the QRS) and a hundredth of the R wave's height.
double TWaveLeast(const BeatFrame& f, double iso)
{
    const long onset = std::max(1L, static_cast<long>(f.R - f.qrs / 2.0));
    const ecgwave::Stretch flat =
        ecgwave::FlattestStretch(f.beat, std::max(0L, static_cast<long>(onset - f.pr)), onset, f.Span(kFlatMs));
    return std::max(kTWaveNoiseFactor * flat.range, kTWaveRFraction * std::fabs(f.At(f.R) - iso));
}

// The line root(h) = c + k (j - peak) fitted (least squares) over a smooth wave's fall from
// `peak` to `last`, h being the beat's height over `level` on the side `side` of it, from half the
// wave's `height` down to `floor`, the part that stands clear of the noise. False where that part
// holds fewer than `least` samples.
bool RootOfFallLine(const std::deque<float>& beat, long peak, long last, double level, double side, double height,
                    double floor, long least, double& k, double& c)
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (long j = peak; j <= last; ++j) {
        const double h = side * (static_cast<double>(beat[static_cast<size_t>(j)]) - level);
        if (h > 0.5 * height)
            continue;
        if (h < floor)
            break;
        const double x = static_cast<double>(j - peak);
        const double y = std::sqrt(h);
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double det = n * sxx - sx * sx;
    if (n < static_cast<double>(least) || det <= 0.0)
        return false;
    k = (n * sxy - sx * sy) / det;
    c = (sy - k * sx) / n;
    return true;
}

// Where a smooth wave's fall, from `peak` to `last`, reaches the baseline it ends on, which may lie
// below `level` by as much as `deepest`: a wave meets its baseline tangentially (locally a
// parabola), so the square root of its height above the level comes down near linearly on the
// tail and reaches zero where the wave ends. It is fitted (least squares) over the part of the
// fall from half the wave's `height` down to `floor` above the level, which stands clear of the
// noise, and extended to zero. -1 where that part holds fewer than `least` samples (a span in
// ms made samples at the beat's rate; three at the fewest, as a line through two says nothing of
// how straight the tail falls) or does not fall, or where the fitted wave would still stand more
// than `deepest` above its own end at `last`, where the beat met the level (its baseline would
// lie deeper than the level's doubt allows).
long FallReachesLevel(const std::deque<float>& beat, long peak, long last, float level, double height, double floor,
                      long least, double deepest)
{
    double k = 0.0, c = 0.0;
    if (!RootOfFallLine(beat, peak, last, level, 1.0, height, floor, std::max(3L, least), k, c) || k >= 0.0)
        return -1;
    const double reached = -c / k;
    if (reached - static_cast<double>(last - peak) > std::sqrt(deepest) / -k)
        return -1;
    return peak + std::lround(reached);
}

// Where a T wave's fall, having met the level at `crossing` before it eased, settles on a
// baseline beyond the level: a baseline that slopes under the beat (one wandering, or moved by an
// electrode in motion) lies off the PR segment's level where the T wave ends, and the wave ends
// where it eases onto that baseline, not where it passes the PR level. The fall is followed on
// while its slope over `half` either side is steeper than `eased`, to where it eases; the beat is
// on a baseline there when it stays within half of its depth past the level of where it eased,
// for as long as the wave took to fall from its `peak` to the crossing (or up to `stop`), and for
// `least_stay` samples at least: a second lobe of a biphasic T wave, which the fall may pause
// before or ease at the turn of, runs on deeper or comes back to the level within that span.
// With `whole_fall` the beat must stay there for as long as the wave took to fall from its peak
// to where it eased. -1 where the fall does not settle so before `stop`.
long FallSettlesBeyondLevel(const std::deque<float>& traced, long peak, long crossing, long stop, float level,
                            long half, double eased, long least_stay, bool whole_fall = false, long mean_half = 0)
{
    long j = crossing;
    while (j + half < stop && -ecgwave::Slope(traced, j, half) > eased)
        ++j;
    // On a beat traced unsmoothed, or smoothed over fewer samples than the slope's span
    // (`mean_half`: the samples either side of a mean, else 0), the baseline is the beat's mean
    // over that span, and so is where the beat stays: a sample of the white noise or a crest of
    // mains hum about it is no step off it (a 0.3-mV T wave at 50 bpm on a wandering baseline
    // under 10 uV of noise at 1000 samples/s settled 26 uV below the PR level, a few samples of
    // the noise strayed half that depth off it, and the T end was read at the crossing, 347 ms
    // after R for 370; at 75 bpm under 25 uV of noise and 50 Hz hum, smoothed over 5 samples
    // only, the hum's crests strayed 22 uV off a baseline 45 uV below the level, and the T end was
    // read at the crossing, 305 ms after R for 330).
    const auto at = [&](long k) {
        return mean_half > 0 ? MeanNear(traced, k, mean_half) : static_cast<double>(traced[static_cast<size_t>(k)]);
    };
    const double base = at(j);
    const double depth = static_cast<double>(level) - base;
    const long last = std::min(stop - 1 - mean_half, j + (whole_fall ? j - peak : crossing - peak));
    if (j + half >= stop || depth <= 0.0 || last - j < least_stay)
        return -1;
    for (long k = j; k <= last; ++k)
        if (std::fabs(at(k) - base) >= 0.5 * depth)
            return -1;
    return j;
}

// Where a T wave low against the noise of a few averaged beats ends on the rest the beat lies on
// after it, where the baseline under it runs on through the beat (an electrode's slow swing
// within the beat), so that neither the level before the QRS nor the rest far past the wave is
// the baseline the wave meets: the wave ends where its own course, the root of its height above
// that rest (RootOfFallLine, from half the wave's `height` down to `floor` above the rest, over
// `least` samples at the fewest), comes down to zero. The rest is the beat's mean over a flat
// stretch (`flat` samples) from the end, read from `end` and once more from where the course
// reached it (a rest read from an end read early holds the wave's last tail); it lies within the
// stretch searched (before `stop`) and where the averaged beats reach (`level_spread` above 0).
// The course's end is taken where the traced beat between it and `end` lies within `near` of
// that rest (both lie on it, and the course tells where on it the wave was over), where it lies
// outside the span the course's end moves over as the rest moves by two of its standard errors
// (the beat's `white` noise over the root of the rest's samples: within that span the course
// does not tell the two apart), and where it lies before `end` (the fall had settled on the rest
// before the beat met the level, the running baseline's slope keeping its slope from easing) or,
// where the fall eased above the `level` at `end`, after it (the tail went on falling to a rest
// below the band it eased in; a fall that met the level is followed past it by the rules for a
// baseline beyond the level), and where the noise moves the course's end by no more than a T
// end's tolerance (`lag` samples; `doubt_samples`, one standard error, below; `spread` the
// averaged beats' steps over that tolerance; `smoothed_half` how far either side the traced beat
// was averaged). -1 otherwise.
long TEndOnRestAfter(const std::deque<float>& beat, const std::deque<float>& traced, const std::vector<float>& level_spread,
                     const std::vector<float>* spread,
                     long peak, long end, long stop, long flat, double top, double level, double floor, long least,
                     double white, double near, long smoothed_half, long lag, double& doubt_samples)
{
    doubt_samples = 0.0;
    const auto rest_from = [&](long from, long& count) {
        double sum = 0.0;
        count = 0;
        for (long j = from; j < std::min(stop, from + flat); ++j, ++count)
            sum += beat[static_cast<size_t>(j)];
        return count > 0 ? sum / static_cast<double>(count) : level;
    };
    const auto course_end = [&](double rest) {
        double k = 0.0, c = 0.0;
        if (!RootOfFallLine(traced, peak, stop - 1, rest, 1.0, top - rest, floor, least, k, c) || k >= 0.0)
            return -1L;
        return peak + std::lround(-c / k);
    };
    long at = end;
    for (int pass = 0; pass < 2; ++pass) {
        long count = 0;
        const long reached = course_end(rest_from(at, count));
        if (reached > peak && reached < stop)
            at = reached;
    }
    if (at == end || at + flat > stop)
        return -1;
    for (long j = at; j < at + flat; ++j)
        if (static_cast<size_t>(j) >= level_spread.size() || level_spread[static_cast<size_t>(j)] <= 0.0f)
            return -1;
    long count = 0;
    const double rest = rest_from(at, count);
    for (long j = std::min(at, end); j <= std::max(at, end); ++j)
        if (std::fabs(traced[static_cast<size_t>(j)] - rest) > near)
            return -1;
    if (at > end && traced[static_cast<size_t>(end)] <= level)
        return -1;
    const double doubt = 2.0 * white / std::sqrt(static_cast<double>(count));
    const long earliest = course_end(rest + doubt);
    const long latest = course_end(rest - doubt);
    if (earliest >= 0 && latest >= 0 && end >= earliest && end <= latest)
        return -1;
    // How far the end so read moves under the noise. The course is a line fitted to the root of
    // the fall's height, whose zero moves by its standard error (the residuals' spread, over the
    // samples the traced beat's smoothing leaves independent, about the line's value there).
    double k = 0.0, c = 0.0;
    if (!RootOfFallLine(traced, peak, stop - 1, rest, 1.0, top - rest, floor, least, k, c) || k >= 0.0)
        return -1;
    double n = 0.0, sx = 0.0, sxx = 0.0, squares = 0.0;
    for (long j = peak; j < stop; ++j) {
        const double h = static_cast<double>(traced[static_cast<size_t>(j)]) - rest;
        if (h > 0.5 * (top - rest))
            continue;
        if (h < floor)
            break;
        const double x = static_cast<double>(j - peak);
        n += 1.0;
        sx += x;
        sxx += x * x;
        squares += std::pow(std::sqrt(h) - (c + k * x), 2);
    }
    const double independent = n / (2.0 * static_cast<double>(smoothed_half) + 1.0);
    const double spread_x = n > 0.0 ? sxx - sx * sx / n : 0.0;
    if (n < 3.0 || independent < 1.0 || spread_x <= 0.0)
        return -1;
    const double sigma = std::sqrt(squares / std::max(1.0, n - 2.0));
    const double zero = -c / k;
    const double by_fit =
        sigma / -k * std::sqrt(1.0 / independent + std::pow(zero - sx / n, 2) / (spread_x / (n / independent)));
    // The rest, the mean of the averaged beat over `count` samples, lies off the fall's own
    // baseline by the white noise's mean there and by what the beats' swings move the beat
    // between the fall fitted and the rest: `spread` is the standard error of the average's step
    // over `lag` samples, each beat's tilt taken off, less the white noise's share (the step of
    // white noise of standard deviation s has the root of 2 times s); swings slow against the
    // beat move it in proportion to the time, so over the span from the fitted samples' middle
    // to the rest's that many times the lag as the span is longer. A swing that shifts the fall
    // and the rest alike moves the course's end by nothing. The course's end moves as the rest
    // so moves by that error, the two errors adding as independent ones.
    double swings = 0.0;
    if (spread && static_cast<size_t>(at + flat) <= spread->size()) {
        for (long j = peak; j < at + flat; ++j)
            swings += std::pow((*spread)[static_cast<size_t>(j)], 2);
        swings = std::max(0.0, swings / static_cast<double>(at + flat - peak) - 2.0 * white * white);
        const double span = static_cast<double>(at - peak) + 0.5 * static_cast<double>(flat) - sx / n;
        swings *= std::pow(std::max(span, 0.0) / static_cast<double>(std::max(lag, 1L)), 2);
    }
    const double rest_error = std::sqrt(swings + white * white / static_cast<double>(count));
    const long rest_low = course_end(rest - rest_error);
    const long rest_high = course_end(rest + rest_error);
    if (rest_low < 0 || rest_high < 0)
        return -1;
    const double by_rest = 0.5 * static_cast<double>(rest_low - rest_high);
    doubt_samples = std::hypot(by_rest, by_fit);
    // Where the noise moves the course's end by more than a T end's tolerance, the course tells
    // no better than the fall read where it eased or met the level where the wave ended.
    if (doubt_samples > static_cast<double>(lag))
        return -1;
    return at;
}

// The mean square of `spread` over the samples of [from, to) that averaged beats reach, and how
// many there are. Past the averaged beats' own ends (the next beat's onset) no beat adds to the
// spread, which is 0 there: such a sample says nothing of how far the average may lie off the
// mean of all such beats, and counts for nothing. (A T wave sought past that onset, into the
// next beat's P-R window, once read its level as sure as the samples it searched past that
// onset outnumbered those before it: a mouse's 0.3-mV T wave at 700 bpm under an electrode in
// motion, its level sure to 12 uV before the onset, was followed as on a sure level and met it
// 3 ms early.)
double ReachedMeanSquare(const std::vector<float>& spread, long from, long to, long& count)
{
    double squares = 0.0;
    count = 0;
    for (long j = std::max(from, 0L); j < std::min(to, static_cast<long>(spread.size())); ++j)
        if (spread[static_cast<size_t>(j)] > 0.0f) {
            squares += std::pow(spread[static_cast<size_t>(j)], 2);
            ++count;
        }
    return count > 0 ? squares / static_cast<double>(count) : 0.0;
}

// How the T wave search ended: with a T end, without a T wave, or cut off by the end of the
// stretch searched (the T wave outlasts it).
enum class TEndSearch
{
    Found,
    NoWave,
    Cut
};

// A T end read where the fall's course meets the rest after it (`at`, -1 for none), and how far
// the noise moves it there (`doubt`, samples, one standard error): such an end lies on the flat
// rest, where the beat a tolerance before it stands barely off it however sure the course is.
struct TEndCourse
{
    long at = -1;
    double doubt = 0.0;
};

// Step 4: the T wave. Its peak is the largest deflection, either polarity, from the isoelectric
// level from half a typical QRS width after the QRS's end on (ecgwave::LargestDeflection); an
// inverted T wave is followed on the beat mirrored about the level. T begin: back from the peak,
// no further than that stretch's opening, to its begin level or to where the wave has run out
// (an ST segment off the level); a T wave rising out of the S wave without either has no begin.
// T end: past the peak, the first sample back at its end level or where the fall, past its
// steepest, has eased to a tenth of that steepest. A T wave still growing at the stretch's end
// (the window's or the next beat's) has no points; one still falling there has no end. Where
// the stretch ends at the next beat's P wave (`to_p_onset`), a dip past the level still deepening
// there is none of the T wave's lobes: the T wave is over before that P wave begins.
// `within_swings`, when given, tells whether the T end was read at a crossing after which the
// beats' own swings leave open whether a dip is a second lobe, or at a level they leave about as
// unsure as the T wave is high (the T end is then not known).
// `outlasting`, when given, tells which way a T wave points that is still growing at the
// stretch's end (+1 upright, -1 inverted, 0 none or none clear of the least deflection); a
// longer stretch searched for its end is given that as `follow`. `regular` tells whether the
// beats averaged came at a regular rhythm (no fibrillatory waves after the T wave). `course`,
// when given, tells where the T end was read from the fall's course onto the rest after it
// (TEndOnRestAfter), and how far the noise moves it there.
TEndSearch FindTWave(const BeatFrame& f, double iso, long Si, long sEnd, std::vector<double>& result,
                     const std::vector<float>* spread, const std::vector<float>* level_spread,
                     bool to_p_onset = false, bool* within_swings = nullptr, int* outlasting = nullptr,
                     int follow = 0, bool* second_lobe = nullptr, double baseline_slope = 0.0, bool regular = false,
                     TEndCourse* course = nullptr)
{
    if (second_lobe)
        *second_lobe = false;
    if (course)
        *course = TEndCourse{};
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double>& p = f.p;
    result[34] = result[35] = result[36] = kNone;
    if (within_swings)
        *within_swings = false;
    const long from = std::max(Si, sEnd + static_cast<long>(f.qrs / 2.0));
    const double least = TWaveLeast(f, iso);
    if (outlasting)
        *outlasting = 0;
    ecgwave::TWavePeak peak = ecgwave::LargestDeflection(
        f.beat, from, f.E, iso, static_cast<long>(kLowStQrsWidths * f.qrs), f.TSpan(kEdgeHalfMs), least);
    // A T wave still growing where a shorter stretch ended, clear of the least deflection there
    // (`follow`: +1 upright, -1 inverted), is the wave a longer stretch follows to its peak and
    // end: a larger deflection the other way later on is none of it (under an electrode in
    // motion, a swing's dip after a low T wave, deeper below the level than the T wave stands
    // above it, was read as an inverted T wave ending past the next beat's P wave onset).
    if (follow != 0 && peak.at >= 0 && (peak.inverted ? -1 : 1) != follow) {
        std::deque<float> one_way(f.beat);
        for (float& v : one_way)
            v = static_cast<float>(follow > 0 ? std::max<double>(v, iso) : std::min<double>(v, iso));
        peak = ecgwave::LargestDeflection(one_way, from, f.E, iso, static_cast<long>(kLowStQrsWidths * f.qrs),
                                          f.TSpan(kEdgeHalfMs), least);
    }
    if (peak.at < 0)
        return TEndSearch::NoWave;
    if (peak.outlasts) {
        if (outlasting && std::fabs(MeanNear(f.beat, peak.at, f.TSpan(kEdgeHalfMs)) - iso) > least)
            *outlasting = peak.inverted ? -1 : 1;
        return TEndSearch::Cut;
    }
    // A T wave's peak is one: the beat comes back from it within the stretch. A lowest point of
    // a flat ST segment off the level (a depressed one, in a window that ends before the T wave
    // begins) is none: the T wave outlasts the stretch.
    {
        const double side = peak.inverted ? -1.0 : 1.0;
        const long smooth = f.TSpan(kEdgeHalfMs);
        const double top = MeanNear(f.beat, peak.at, smooth);
        double back = 0.0;
        for (long j = peak.at + 1; j < f.E; ++j)
            back = std::max(back, side * (top - MeanNear(f.beat, j, smooth)));
        if (back < least)
            return TEndSearch::Cut;
    }
    std::deque<float> mirrored;
    if (peak.inverted) {
        mirrored.resize(f.beat.size());
        std::transform(f.beat.begin(), f.beat.end(), mirrored.begin(),
                       [iso](float v) { return static_cast<float>(2.0 * iso - v); });
    }
    const std::deque<float>& beat = peak.inverted ? mirrored : f.beat;
    const float tValue = beat[static_cast<size_t>(peak.at)];
    // The ST segment's level against the isoelectric one, on the T wave's side: the beat's mean
    // half a flat stretch after the QRS (at the peak, where that comes first).
    const double st_level =
        MeanNear(beat, std::min(sEnd + f.TSpan(kFlatMs) / 2, peak.at), f.TSpan(kEdgeHalfMs)) - iso;
    const auto edge = [&](double mode, double percent) {
        return static_cast<float>(mode == 0.0 ? iso + percent / 100.0 * (tValue - iso) : iso);
    };
    result[35] = static_cast<double>(peak.at);
    const long begin = ecgwave::WaveEdge(beat, peak.at, std::max(sEnd, from - 1), -1, edge(p[27], p[28]),
                                         f.TSpan(kEdgeHalfMs), kEdgeFraction);
    result[34] = begin >= 0 ? static_cast<double>(begin) : kNone;
    // The T wave ends where it is back at its end level, or where its fall has eased near that
    // level; a fall easing further off it (a plateau in the flank) goes on to the level. A flank
    // that never comes near the level within the stretch ends where its fall first eased.
    const float end_level = edge(p[29], p[30]);
    const double near = std::max(least, kTEndNearFraction * (tValue - end_level));
    // A T wave low against the noise of the beat (that of a few averaged beats: what smoothing
    // over kEdgeHalfMs either side takes off the ST-T stretch, root mean square, above a twentieth
    // of the T wave's height) meets its level first at a dip of the noise: its end is sought on
    // the smoothed beat, on which a T wave's slow fall keeps its course.
    const long calm_half = f.TSpan(kEdgeHalfMs);
    std::deque<float> calm(beat.size());
    for (long j = 0; j < f.n; ++j)
        calm[static_cast<size_t>(j)] = static_cast<float>(MeanNear(beat, j, calm_half));
    double squares = 0.0;
    for (long j = from; j < f.E; ++j)
        squares += std::pow(static_cast<double>(beat[static_cast<size_t>(j)]) - calm[static_cast<size_t>(j)], 2);
    const double beat_noise = f.E > from ? std::sqrt(squares / static_cast<double>(f.E - from)) : 0.0;
    const bool noisy = beat_noise > kTEndNoiseFraction * (tValue - end_level);
    // Below that, the raw beat's slope, read over kEdgeHalfMs either side, still wobbles with
    // the noise (its standard deviation times the root of 2 over the span); where the wobble
    // reaches the tenth of the fall's steepest slope at which the fall counts as eased, a ripple
    // would end the fall early. The beat is then followed smoothed just enough to bring the
    // wobble under that tenth (a mean of m samples holds the root of m times less noise). The
    // noise is read from the second differences (WhiteNoise).
    long light_half = 0;
    const double white = WhiteNoise(beat, from, f.E - 1);
    if (!noisy) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        double steepest_fall = 0.0;
        for (long j = peak.at; j < f.E && calm[static_cast<size_t>(j)] > end_level; ++j)
            steepest_fall = std::max(steepest_fall, -ecgwave::Slope(calm, j, edge_half));
        // The noise is judged from the beat's whole stretch outside the QRS where the T wave's
        // search is scaled to a species' heart: its T wave passes within a few tens of
        // milliseconds, and the one estimate from the ST-T stretch alone strays by a fifth
        // from group to group of the same beats (a rat's at 300 bpm under 10 uV of noise read
        // 3.5 uV for its siblings' 4.3 to 4.9), which sets the margin this test is judged at.
        const double judged =
            f.scale.t_wave < 1.0
                ? WhiteNoiseBesideQrs(beat, std::isfinite(result[30]) ? static_cast<long>(result[30])
                                                                      : f.R - static_cast<long>(f.qrs / 2.0),
                                      from, f.E - 1)
                : white;
        const double wobble = judged * std::sqrt(2.0) / (2.0 * static_cast<double>(edge_half));
        const double eased = kEdgeFraction * steepest_fall;
        if (eased > 0.0 && wobble > eased) {
            const double m = (wobble / eased) * (wobble / eased);
            light_half = std::clamp(static_cast<long>(std::ceil((m - 1.0) / 2.0)), 1L, calm_half);
        }
    }
    std::deque<float> light;
    if (light_half > 0) {
        light.resize(beat.size());
        for (long j = 0; j < f.n; ++j)
            light[static_cast<size_t>(j)] = static_cast<float>(MeanNear(beat, j, light_half));
    }
    const long smoothed_half = noisy ? calm_half : light_half;
    const std::deque<float>& traced = noisy ? calm : light_half > 0 ? light : beat;
    // The steepest fall of the traced beat over [from_j, to_j), its slope read over kEdgeHalfMs
    // either side.
    const auto steepest_fall = [&](long from_j, long to_j) {
        double steepest = 0.0;
        for (long j = from_j; j < to_j; ++j)
            steepest = std::max(steepest, -ecgwave::Slope(traced, j, f.TSpan(kEdgeHalfMs)));
        return steepest;
    };
    // (The mean of 2 * half + 1 samples holds the root of that many times less noise.)
    const double calm_near =
        smoothed_half > 0 ? std::max(least / std::sqrt(2.0 * static_cast<double>(smoothed_half) + 1.0),
                                     kTEndNearFraction * (tValue - end_level))
                          : near;
    // On an irregular rhythm (`regular` false for beats averaged, whose spread is known, at a
    // known R-R: a beat on its own shows no rhythm) the beats averaged keep the fibrillatory waves
    // of an atrium that beats with no fixed phase to the QRS: in the P-R window before the QRS,
    // where no P wave stands, the beat smoothed against the noise swings over their reach
    // (highest less lowest), and a dip or a baseline past the level after the T wave no deeper
    // than that is one of theirs, not a second lobe of the T wave nor a baseline it settles on.
    const bool irregular = !regular && level_spread && std::isfinite(result[3]) && result[3] > 0.0;
    double fibrillation = 0.0;
    if (irregular) {
        const long onset = std::isfinite(result[29]) ? static_cast<long>(result[29])
                                                     : f.R - static_cast<long>(f.qrs / 2.0);
        const long window = std::max(0L, static_cast<long>(f.R - f.pr));
        double highest = 0.0;
        double lowest = 0.0;
        for (long j = window; j < onset; ++j) {
            const double v = calm[static_cast<size_t>(j)];
            highest = j == window ? v : std::max(highest, v);
            lowest = j == window ? v : std::min(lowest, v);
        }
        fibrillation = highest - lowest;
    }
    // An average of a few beats keeps what is not locked to them (fibrillatory waves) as a ripple
    // whose slope may be steeper than a tenth of the fall's steepest: the fall then never eases
    // to that tenth and runs on with the ripple. Where the average's slope may lie off that of
    // all such beats (`spread`: the root mean square, past the peak, of how far its step over a
    // T end's tolerance may, over that tolerance; less the white noise's share, which the
    // smoothing above has dealt with: the step of white noise of standard deviation s has the
    // root of 2 times s) by more, the fall counts as eased where its slope is within two of those
    // standard errors: the average's slope is one draw about that of all such beats, and its
    // ripple reaches that far, as the beats' swings do below (a 300-uV T wave at 75 bpm in atrial
    // fibrillation under mains hum ran on with the ripple 22 to 28 ms past its end). (On a
    // beat followed smoothed over kEdgeHalfMs the spread of its raw samples, mains hum and all,
    // says nothing of the slope at which it eases; the ripple's reach is still kept for a fall
    // that eases and resumes, below.)
    double eased_fraction = kEdgeFraction;
    double ripple_fraction = 0.0;
    if (spread) {
        const long lag = f.Span(CAutoMarkCalculation::kTEndToleranceMs);
        long count = 0;
        const double steps2 = ReachedMeanSquare(*spread, peak.at, f.E, count);
        const double ripple = std::sqrt(std::max(0.0, steps2 - 2.0 * white * white)) / static_cast<double>(lag);
        double steep = 0.0;
        for (long j = peak.at; j < f.E && traced[static_cast<size_t>(j)] > end_level; ++j)
            steep = std::max(steep, -ecgwave::Slope(traced, j, f.TSpan(kEdgeHalfMs)));
        if (steep > 0.0)
            ripple_fraction = 2.0 * ripple / steep;
        if (!noisy)
            eased_fraction = std::max(kEdgeFraction, ripple_fraction);
    }
    // Nor does a fall end steeper than the baseline it falls to runs by itself: where the baseline
    // before the QRS ripples (`baseline_slope`, the ripple's steepest slope there, as the fall's
    // slope is read), a fall no steeper than that has eased onto the baseline, and what follows is
    // the ripple's (a 280-uV T wave at 75 bpm in atrial fibrillation rode a 25-uV fibrillatory
    // wave's fall down to the level and ended 22 ms late).
    if (baseline_slope > 0.0) {
        double steep = 0.0;
        for (long j = peak.at; j < f.E && traced[static_cast<size_t>(j)] > end_level; ++j)
            steep = std::max(steep, -ecgwave::Slope(traced, j, f.TSpan(kEdgeHalfMs)));
        if (steep > 0.0)
            eased_fraction = std::max(eased_fraction, baseline_slope / steep);
    }
    // The level itself is only as sure as the baseline under the averaged beats holds still: an
    // electrode in motion moves each beat's baseline within the beat by more than its neighbours'
    // levels show, and an average of a few beats keeps a good part of that as a shift between the
    // PR segment and the T wave's end. How far: the beats' samples past the peak spread about their
    // own baselines (`level_spread`, root mean square, less the white noise's share). Where that
    // is more than the traced beat's noise, a fall meeting the level still steep (below) may ease
    // on a baseline as far below the level as that.
    double level_doubt = 0.0;
    if (level_spread && end_level == static_cast<float>(iso)) {
        long count = 0;
        const double squares = ReachedMeanSquare(*level_spread, peak.at, f.E, count);
        if (count > 0)
            level_doubt = std::sqrt(std::max(0.0, squares - white * white));
    }
    const double traced_noise =
        smoothed_half > 0 ? least / std::sqrt(2.0 * static_cast<double>(smoothed_half) + 1.0) : least;
    const bool level_unsure = level_doubt > traced_noise;
    const double level_near = level_unsure ? std::max(calm_near, level_doubt) : calm_near;
    // A fall (of `trace`) that meets `level` at `at` still steep need not have ended there where
    // the level is unsure: where it eases (to `eased_fraction` of `steep`) before it lies past the
    // level by `level_near`, and lies past it by more than the traced noise there, it ended on the
    // baseline beyond, halfway between the crossing and that easing; otherwise at `at`.
    const auto HalfwayToEasing = [&](const std::deque<float>& trace, long at, double level, double steep) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        for (long j = at + 1; j + edge_half < f.E; ++j) {
            if (MeanNear(trace, j, edge_half) < level - level_near)
                return at;
            if (-ecgwave::Slope(trace, j, edge_half) <= eased_fraction * steep)
                return trace[static_cast<size_t>(j)] < level - traced_noise ? (at + j) / 2 : at;
        }
        return at;
    };
    long end =
        ecgwave::WaveEdge(traced, peak.at, f.E, 1, end_level, f.TSpan(kEdgeHalfMs), eased_fraction, calm_near);
    if (end < 0)
        end = ecgwave::WaveEdge(traced, peak.at, f.E, 1, end_level, f.TSpan(kEdgeHalfMs), eased_fraction);
    // A fall may ease short of the level on a wobble of the beats' ripple only (the swings an
    // average of a few beats keeps: `ripple_fraction`, their reach over the fall's steepest slope,
    // as above, on the beat traced smoothed against the noise too, whose smoothing leaves slow
    // swings as they are), where that ripple raised the slope at which the fall counts as eased
    // or the swings leave the level unsure. A smooth wave's tail falls ever less steeply, so past
    // an easing the ripple raises the slope read by no more than its reach over the wave's own,
    // itself within that reach of the slope read at the easing: a fall that then steepens past
    // twice that reach (or twice the slope it eased at) resumes, and the wave has not ended where
    // it paused. Where it resumes so, standing at the pause clear of twice the traced beat's
    // noise, and meets the level within as long as the wave took to fall from its peak to the
    // pause, never rising again by more than that noise, the fall is followed on from where it
    // meets the level, as any fall that does (under an electrode in motion a swing on a 0.37-mV
    // T wave's tail at 50 bpm held its fall 45 uV above the level, 26 ms before its end, and the
    // fall then ran on at half its steepest slope). A pause the ripple makes lasts no longer than
    // the span the slope is read over (kEdgeHalfMs either side): a fall resumes within that span,
    // going down from the pause by more than the traced beat's noise. A beat that stays at the
    // pause for longer has eased onto a baseline, and a later fall to the level is that baseline's
    // own swing (at 150 bpm under motion a T wave ended 215 ms after R on a baseline 45 uV above
    // the level, which stayed there for 32 ms before a swing took it down to the level at 274).
    if ((eased_fraction > kEdgeFraction || level_unsure) && end > peak.at &&
        traced[static_cast<size_t>(end)] > end_level) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        const double paused = traced[static_cast<size_t>(end)] - end_level;
        const long stop = std::min(f.E, end + (end - peak.at));
        long met = -1;
        long left = -1; // where the beat has gone down from the pause by more than the noise
        double resumed = 0.0;
        for (long j = end + 1; j < stop; ++j) {
            if (traced[static_cast<size_t>(j)] > traced[static_cast<size_t>(end)] + traced_noise)
                break;
            if (left < 0 && traced[static_cast<size_t>(j)] < traced[static_cast<size_t>(end)] - traced_noise)
                left = j;
            resumed = std::max(resumed, -ecgwave::Slope(traced, j, edge_half));
            if (traced[static_cast<size_t>(j)] <= end_level) {
                met = j;
                break;
            }
        }
        const double steep = steepest_fall(peak.at, end);
        if (met > end && paused > 2.0 * traced_noise && left > end && left - end <= 2 * edge_half &&
            resumed > 2.0 * std::max(eased_fraction, ripple_fraction) * steep) {
            // The fall resumed on the wave's own course, which its shape from half the wave down
            // to a few times the traced beat's noise above the level tells (the root of its height
            // comes down near linearly on the tail): that course reaches the level where the root
            // fitted to it does, and its tail stays within the traced noise of the level for the
            // root of that noise over the root's slope before. A beat meeting the level later than
            // that has left the wave's course: past where the course ends, the beat follows the
            // baseline's own swing or noise, and the wave ends where its course does (at 150 bpm
            // under motion a 0.38-mV T wave paused 32 uV above the level 5 ms before its end, its
            // course reached the level 7 ms after that end, and a swing took the beat down to the
            // level 25 ms after it).
            double k = 0.0, c = 0.0;
            long course = -1;
            if (RootOfFallLine(traced, peak.at, end, end_level, 1.0, tValue - end_level,
                               kTEndFitFloorNoises * traced_noise, std::max(3L, f.TSpan(kTEndFitLeastMs)), k, c) &&
                k < 0.0 && -c / k + std::sqrt(traced_noise) / -k < static_cast<double>(met - peak.at))
                course = peak.at + std::lround(-c / k);
            end = course > end ? course : course >= 0 ? end : met;
        }
    }
    // Nor need a fall come within the band near the level at all where the beats' swings leave
    // the level unsure, on a regular rhythm: the baseline they moved under the beat may lie off
    // the level by as much as two of the level's doubts beyond that band (as a second lobe's
    // return may, below), and where the ST segment lies off the level on the T wave's side, the
    // wave returns to the baseline it rose from. A fall that eased (as above) further off the
    // level than the band, by no more than that and than its ST segment lies off the level, and
    // that did not fall on from there to where it came within the band (by no more than two of
    // the level's doubts, at a mean slope no steeper than twice the one it counts as eased at, or
    // than the ripple's reach, as above), ended where it eased (at 75 bpm under motion at 250
    // samples/s, a 0.3-mV inverted T wave eased 60 uV off the level 330 ms after R, on the side
    // its ST segment lay 31 uV off it, and crept on within the noise into the band at 376 ms).
    if (regular && level_unsure && end > peak.at + 1 && traced[static_cast<size_t>(end)] > end_level) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        const long eased_at = ecgwave::WaveEdge(traced, peak.at, end, 1, end_level, edge_half, eased_fraction);
        const double steep = steepest_fall(peak.at, end);
        const double off_level = eased_at > peak.at ? traced[static_cast<size_t>(eased_at)] - end_level : 0.0;
        const double resumed = eased_at > peak.at && eased_at < end
                                   ? (traced[static_cast<size_t>(eased_at)] - traced[static_cast<size_t>(end)]) /
                                         static_cast<double>(end - eased_at)
                                   : 0.0;
        if (eased_at > peak.at && eased_at < end && off_level > calm_near && off_level - calm_near <= st_level &&
            off_level <= calm_near + 2.0 * level_doubt &&
            traced[static_cast<size_t>(eased_at)] - traced[static_cast<size_t>(end)] <= 2.0 * level_doubt &&
            resumed <= 2.0 * std::max(eased_fraction, ripple_fraction) * steep)
            end = eased_at;
    }
    // A fall that meets the isoelectric level still steep (more than kTEndCutFraction of its
    // steepest) need not have ended there: the baseline under the T wave may have moved off the
    // PR segment's level (an electrode in motion between beats), and the fall then eases on the
    // baseline it falls to, beyond the level by more than the traced beat's noise and within the
    // band near the level, or within the level's own doubt where that is wider (the fall there
    // counts as eased at the tenth of its steepest, or within the ripple's slope, as above; the
    // fall has run past the band where the beat's mean over the slope's span has, not where a
    // sample of the noise on a baseline at the band's edge strays past it); or a
    // U wave follows the T wave straight from the crossing, which is
    // its end. Where the T wave's baseline lies between the two levels is not known, so its end
    // is read halfway between the crossing and the point where the fall eases. A fall that eases
    // at the level itself (a straight flank joining a flat stretch) ends where it met it.
    // A fall that runs on past the level, steep or not, and eases on a baseline further off it
    // than the band in which a fall ends near its level (FallSettlesBeyondLevel) ends there: the
    // baseline sloped under the beat (a wandering one, or one an electrode in motion moved), and
    // the level near the T end is that baseline's, not the PR segment's. Such a baseline moves
    // the ST segment off the level the same way, or leaves it there: a beat past the level after
    // a T wave whose ST segment stands off it the other way (a depressed ST segment before an
    // inverted T wave that overshoots on its return) is no baseline that moved.
    bool on_lower_baseline = false;
    long shape_end = -1; // where the fall's shape reaches the level, when a second lobe may lie before it
    if (end >= 0 && end_level == static_cast<float>(iso) && traced[static_cast<size_t>(end)] <= end_level) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        const double steep = steepest_fall(peak.at, end);
        const long crossing = end;
        const long settled = FallSettlesBeyondLevel(traced, peak.at, crossing, f.E, end_level, edge_half,
                                                    eased_fraction * steep, f.TSpan(kFlatMs) / 2, false,
                                                    smoothed_half < edge_half ? edge_half : 0);
        on_lower_baseline = settled > crossing && end_level - traced[static_cast<size_t>(settled)] > calm_near &&
                            end_level - traced[static_cast<size_t>(settled)] > fibrillation && st_level < least;
        // On a level the beats' swings leave unsure (above), a fall may cross it long before it
        // ends, and then the broad bottom of a biphasic T wave's second lobe holds as long as the
        // wave took to fall from its peak to that crossing: a baseline found as deep past the level
        // as a second lobe must reach holds for as long as the wave took to fall to it (a 0.2-mV
        // biphasic T wave at 50 bpm under an electrode in motion, on a level 86 uV above its ST
        // segment, crossed it 144 ms before its end and seemed to settle at its second lobe's
        // bottom, 59 ms before the end).
        if (on_lower_baseline && level_unsure &&
            end_level - traced[static_cast<size_t>(settled)] >= kSecondLobeFraction * (tValue - end_level))
            on_lower_baseline = FallSettlesBeyondLevel(traced, peak.at, crossing, f.E, end_level, edge_half,
                                                       eased_fraction * steep, f.TSpan(kFlatMs) / 2, true,
                                                       smoothed_half < edge_half ? edge_half : 0) == settled;
        // Nor need a fall have ended at the level that met it less steep than that, where the
        // level is unsure (the beats' swings, above) and the fall is seen to settle beyond it by
        // more than the traced beat's noise, within the band near the level (a smooth wave meets
        // its baseline tangentially: at 48 % of its steepest slope it still has a sixth of its
        // fall's time to go): its end is read halfway as above (a 0.3-mV T wave at 50 bpm under an
        // electrode in motion crossed a level 45 uV above the baseline it settled on 22 ms before
        // its end). On an irregular rhythm (`regular` false) the beat after the T wave holds the
        // fibrillatory waves of an atrium that beats with no fixed phase to the QRS, and a trough
        // of theirs is no baseline the fall settles on. Nor is a beat past the level after a T wave
        // whose ST segment stands off it on the T wave's side (as above: an inverted T wave after a
        // depressed ST segment overshoots on its return), except where it settles past the level
        // by no more than two of the level's doubts: the swings may have moved the baseline that
        // far whatever the ST segment (at 50 bpm under motion a T wave standing on an
        // ST segment 0.15 mV up met a level 10 uV high 24 ms before its end, and settled 47 uV past
        // it, where the level was sure only to 27 uV, 20 ms later).
        const double settled_past = settled > crossing ? end_level - traced[static_cast<size_t>(settled)] : 0.0;
        const bool settles_unsure = regular && level_unsure && settled > crossing && settled_past > traced_noise &&
                                    (st_level < least || settled_past <= 2.0 * level_doubt);
        if (on_lower_baseline)
            end = settled;
        else if (-ecgwave::Slope(traced, end, edge_half) > kTEndCutFraction * steep || settles_unsure) {
            end = HalfwayToEasing(traced, end, end_level, steep);
        }
        // Under the noise of a few averaged beats on a baseline that moved (the level unsure, as
        // above), a smooth wave meets its own baseline tangentially, nearly flat on its tail (a
        // 0.3-mV T wave falling over 100 ms still stands 27 uV high 20 ms before its end, 57 uV
        // 30 ms before): it meets a level lying above that baseline by the level's doubt that
        // much early, and where it then eases on the lower baseline the noise decides. Where the
        // fall's own shape, from half the wave down to a few times the traced beat's noise above
        // the level, reaches its baseline later (FallReachesLevel, within the level's doubt), the
        // T wave ends there. The beat between the crossing and there lies on that lower baseline,
        // within the same doubt past the level, or on one further off where it settled there
        // (above): one that runs on past it by as much as a second lobe must be deep, and does
        // not stay, may be that lobe, whose return then ends the wave, and the fall's shape tells
        // how long the first lobe took to fall, over which the second is sought (below) (a biphasic
        // T wave at 50 bpm under motion, its first lobe's return pausing 90 uV below a level 60 uV
        // off, was read to 325 ms, past the second lobe's peak at 311 ms, and that lobe was lost:
        // the T wave ends at 370 ms).
        if (level_unsure && noisy) {
            const double deepest = kTEndFitDoubts * level_doubt;
            const long reached = FallReachesLevel(traced, peak.at, crossing, end_level, tValue - end_level,
                                                  kTEndFitFloorNoises * traced_noise, f.TSpan(kTEndFitLeastMs),
                                                  deepest);
            const double lobe = std::max({deepest, least, kSecondLobeFraction * (tValue - end_level)});
            bool on_baseline = reached > end && reached < f.E;
            for (long j = crossing; on_baseline && !on_lower_baseline && j <= reached; ++j)
                on_baseline = traced[static_cast<size_t>(j)] >= end_level - lobe;
            if (on_baseline)
                end = reached;
            else if (reached > end && reached < f.E)
                shape_end = reached;
        }
    }
    // A smooth wave meets its baseline tangentially, and on the beat smoothed against the noise
    // its tail is spread over the smoothing's span: where the baseline after it lies a little off
    // the level, within the band near it (the noise and mains hum of a few averaged beats), the
    // smoothed tail neither eases to the tenth of its steepest slope nor crosses the level until
    // the next wave rises (a 0.2-mV lobe at 150 bpm under hum, ending 215 ms after R, crossed at
    // 236 ms, 15 ms before the next P wave's rise). Where the fall's own shape, from half the
    // wave down to a few times the traced beat's noise above the level, reaches the level
    // earlier (FallReachesLevel) and the beat stays within that band from there to the crossing,
    // the wave was over there.
    if (noisy && !level_unsure && !on_lower_baseline && end > peak.at) {
        const long reached = FallReachesLevel(traced, peak.at, end, end_level, tValue - end_level,
                                              kTEndFitFloorNoises * traced_noise, f.TSpan(kTEndFitLeastMs),
                                              calm_near);
        bool in_band = reached > peak.at && reached < end;
        for (long j = std::max(reached, 0L); in_band && j <= end; ++j)
            in_band = traced[static_cast<size_t>(j)] - end_level <= calm_near;
        if (in_band)
            end = reached;
        // Nor does a tail met early by a dip of that noise end there: where the fall's shape,
        // standing no more than the traced beat's noise above the level at the crossing, reaches
        // the level later and the beat stays within the band either side of the level from the
        // crossing to there, the wave ends where its shape does (a 90-uV T wave at 50 bpm under
        // mains hum locked to the beats crossed a level 6 uV off its baseline 24 ms early).
        const long later = in_band ? -1
                                   : FallReachesLevel(traced, peak.at, end, end_level, tValue - end_level,
                                                      kTEndFitFloorNoises * traced_noise,
                                                      f.TSpan(kTEndFitLeastMs), traced_noise);
        bool dipped = later > end && later < f.E && traced[static_cast<size_t>(end)] <= end_level;
        for (long j = end; dipped && j <= later; ++j)
            dipped = std::fabs(traced[static_cast<size_t>(j)] - end_level) <= calm_near;
        if (dipped)
            end = later;
    }
    // A mains hum keeps its period whatever the heart: on a small heart the smoothing over
    // kEdgeHalfMs either side, scaled to its waves, spans no more than half a period of the mains
    // and takes little of the hum off the beat (a mean over half a period keeps two thirds of
    // it), so the beat's noise read beside it (`noisy`, above) holds little of the hum either.
    // Where the beat after the crossing, over a whole period of the mains (whose mean holds none
    // of the hum, whatever its phase), strays about that mean by more than the traced beat's
    // noise, the beat holds a hum, and a tail met early by one of its dips ends where the fall's
    // shape reaches the level, as under the noise above, the shape standing at the crossing no
    // higher than such a dip reaches (two of those strays): a rat's 0.3-mV T wave at 300 bpm
    // under 10 uV of hum locked to the beats crossed the level 5 ms before its end, where its
    // tail still stood 13 uV high. The hum's slope pauses a fall as its dips cut it short: a tail
    // that eased no higher above the level than a dip of the hum reaches (two strays) ends where
    // the fall's shape reaches the level too (the same T wave under hum and 25 uV of noise eased
    // 6 uV above the level, 5 ms before its end, where the hum's slope, a fifth of the fall's
    // steepest, ran against the tail's). A level the beats' spread leaves unsure by less than
    // such a dip reaches is one the hum, not a baseline that moved, keeps the tail from meeting
    // (at 375 bpm under hum a level unsure to 5 uV, the hum straying 5 uV, was met 4 ms early).
    // The period read may run on past the next beat's onset as the longest P-R places it (a
    // mouse's T wave at 550 bpm ends 12 ms before it, a rat's at 450 bpm 6 ms) where the beat
    // over it lies on the baseline, within the band near the level: no next wave has begun.
    const long mains_period = f.Samples(1000.0 / kMainsFrequencies[0]);
    if (!noisy && !on_lower_baseline && end > peak.at && 2 * (2 * calm_half + 1) <= mains_period &&
        end + mains_period < f.n) {
        double sum = 0.0;
        for (long j = end; j <= end + mains_period; ++j)
            sum += traced[static_cast<size_t>(j)];
        const double mean = sum / static_cast<double>(mains_period + 1);
        double squares = 0.0;
        for (long j = end; j <= end + mains_period; ++j)
            squares += std::pow(traced[static_cast<size_t>(j)] - mean, 2);
        const double strays = std::sqrt(squares / static_cast<double>(mains_period + 1));
        bool on_baseline = true;
        for (long j = end; j <= end + mains_period && on_baseline; ++j)
            on_baseline = std::fabs(traced[static_cast<size_t>(j)] - end_level) <= calm_near;
        if (strays > traced_noise && on_baseline && (!level_unsure || level_doubt < 2.0 * strays) &&
            traced[static_cast<size_t>(end)] - end_level <= 2.0 * strays) {
            const long later = FallReachesLevel(traced, peak.at, end, end_level, tValue - end_level,
                                                kTEndFitFloorNoises * traced_noise, f.TSpan(kTEndFitLeastMs),
                                                2.0 * strays);
            bool dipped = later > end && later < f.E;
            for (long j = end; dipped && j <= later; ++j)
                dipped = std::fabs(traced[static_cast<size_t>(j)] - end_level) <= calm_near;
            if (dipped)
                end = later;
        }
    }
    if (end < 0)
        return TEndSearch::Cut;
    // A biphasic T wave: a second lobe the other way follows the first straight from the
    // crossing between them; the T wave ends where that lobe is back at the level (not at the
    // crossing).
    // A first lobe that opens from an ST segment already off the level its way (a depressed ST
    // segment sinking into an inverted T wave: off the level just after the QRS's end) is no
    // lobe of its own: the beat's rise out of it into a plateau ends the T wave. (At a fast rate
    // the T wave rises out of a short ST segment at the level.)
    // On an irregular rhythm (`irregular`, above) the level before the QRS is read among the
    // fibrillatory waves, at whatever phase of theirs the beats averaged share there: where it is
    // unsure (the beats' spread, above) and the ST segment lies further past it than its doubt on
    // the side the T wave falls to, the T wave rose from the ST segment's baseline, and a fall
    // that crossed the level goes on to that baseline: it ends where it meets it, or where it
    // eases (to the eased fraction of its steepest fall) near it (at 150 bpm in atrial
    // fibrillation on a clean trace, the level lay 64 uV above the ST segment, and the T wave
    // crossed it 21 ms before it ended on that segment's baseline). Under an electrode in motion
    // on a regular rhythm the swings move the ST segment and the T wave's end apart, and the
    // rules above and below hold.
    if (irregular && !on_lower_baseline && level_unsure && end_level == static_cast<float>(iso) &&
        st_level < -level_doubt && end > peak.at && traced[static_cast<size_t>(end)] <= end_level) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        const double st_base = iso + st_level;
        const double steep = steepest_fall(peak.at, end);
        long on_st = -1;
        for (long j = end; j + edge_half < f.E && on_st < 0; ++j)
            if (traced[static_cast<size_t>(j)] <= st_base ||
                (-ecgwave::Slope(traced, j, edge_half) <= eased_fraction * steep &&
                 traced[static_cast<size_t>(j)] - st_base <= calm_near))
                on_st = j;
        if (on_st > end)
            end = on_st;
    }
    long reach = std::min(f.E, end + std::max(std::max(end, shape_end) - peak.at, f.TSpan(kFlatMs)) * 2);
    // A second lobe still deepening where that stretch ends (the crossing read early, on a level
    // the baseline under the beat has moved off) is followed on to its extreme, as far as the
    // beat, smoothed over kEdgeHalfMs either side, keeps falling. Under the noise of a few averaged
    // beats a sample may dip deepest before the stretch ends while the lobe still deepens: the
    // lobe deepens there too where the beat as traced (smoothed against that noise) is deepest
    // at the stretch's end (a 270-uV second lobe at 50 bpm under motion, deepest 90 ms after the
    // crossing, was cut off 72 ms after it at a sample the noise had raised, and lost).
    if (end + 1 < reach && reach < f.E) {
        const long smooth = f.TSpan(kEdgeHalfMs);
        const long raw_low =
            static_cast<long>(std::min_element(beat.begin() + end, beat.begin() + reach) - beat.begin());
        const long traced_low =
            static_cast<long>(std::min_element(traced.begin() + end, traced.begin() + reach) - traced.begin());
        const long low = traced_low + 1 >= reach ? traced_low : raw_low;
        if (low + 1 >= reach) {
            long j = low;
            while (j + 1 < f.E && MeanNear(beat, j + 1, smooth) < MeanNear(beat, j, smooth))
                ++j;
            reach = std::min(f.E, std::max(reach, j + smooth + 1));
        }
    }
    // An ST segment off the level by less than two standard errors of the level itself (its doubt
    // under an electrode in motion, above) may be the baseline under the beat having moved: there
    // a lobe past the level by more than the ST segment lies off it on the other side, and as deep
    // as a second lobe must be, is a lobe of its own (a beat does not cross the level that far on
    // its return from an inverted T wave).
    const auto low = end + 1 < reach ? std::min_element(beat.begin() + end, beat.begin() + reach) : beat.end();
    const bool own_lobe = low != beat.end() && iso - *low > st_level &&
                          iso - *low >= kSecondLobeFraction * (tValue - iso);
    // Nor is an ST segment further off than that a depressed one where the lobe after the
    // crossing lies past the level by more than the ST segment and two of the level's doubts
    // together, however sure the level: no return from an inverted T wave to a baseline the doubt
    // allows reaches so far (at 150 bpm under motion an ST segment 39 uV above a level sure to
    // 12 uV held off the 190-uV second lobe of a biphasic T wave, which then ended at its
    // crossing, 164 ms after R for 215).
    const bool lobe_past_doubt = own_lobe && iso - *low > st_level + 2.0 * level_doubt;
    const bool st_off =
        !lobe_past_doubt && (st_level > std::max(least, 2.0 * level_doubt) || (st_level > least && !own_lobe));
    // A T wave has two lobes at most: where the peak's lobe follows one the other way (the
    // deeper lobe of a biphasic T wave taken for its peak), it is the second, and the wave ends
    // with its return; a wave past it the other way is the next beat's P wave (a biphasic T
    // wave at 150 bpm, its P wave missed, read a T end at the next P wave's end, 312 ms after R
    // for 215). That earlier lobe rises out of the level after the QRS and comes back to it: on
    // the beat smoothed against the noise it lies past the level by as much as a second lobe
    // must, beyond the noise left there, with the ST segment at its opening off the level by
    // less than half that depth.
    bool after_first_lobe = false;
    // The white noise left on the beat smoothed against it, and the beats' swings about their own
    // baselines (`level_spread` less the white noise's share, root mean square over the samples
    // from the QRS's end the beats reach: past the next beat's onset no beat adds to it), against
    // which a lobe is told from a swing (below).
    const double calm_white = white / std::sqrt(2.0 * static_cast<double>(calm_half) + 1.0);
    double swing = 0.0;
    if (level_spread) {
        long reached = 0;
        const double swing_squares = ReachedMeanSquare(*level_spread, sEnd, f.E, reached);
        swing = reached > 0 ? std::sqrt(std::max(0.0, swing_squares - white * white)) : 0.0;
    }
    // (Whether the run past the level after the crossing is the next beat's P wave, below.)
    bool next_p_run = false;
    // (Whether a second lobe's return ended the wave, below.)
    bool lobe_taken = false;
    if (peak.at > from + 1) {
        const long first_low =
            static_cast<long>(std::min_element(calm.begin() + from, calm.begin() + peak.at) - calm.begin());
        const double first_depth = iso - calm[static_cast<size_t>(first_low)];
        const double calm_white_here = white / std::sqrt(2.0 * static_cast<double>(calm_half) + 1.0);
        after_first_lobe = first_low > from && first_depth - calm_white_here >= least &&
                           first_depth - calm_white_here >= kSecondLobeFraction * (tValue - iso) &&
                           iso - calm[static_cast<size_t>(from)] < 0.5 * first_depth && -st_level < 0.5 * first_depth;
    }
    // (A fall that settled on a lower baseline, which stays there, is followed by no lobe.)
    if (!on_lower_baseline && !st_off && !after_first_lobe && end + 1 < reach) {
        const long second = static_cast<long>(low - beat.begin());
        const double depth = iso - *low;
        // The T wave rose from its ST segment: where that lies past the level on the dip's side
        // (the level read at a fibrillatory wave's crest, or off a baseline the swings moved), a
        // dip no deeper than the ST segment is the wave back on the baseline it rose from, and a
        // second lobe is measured past that baseline (at 150 bpm in atrial fibrillation on a clean
        // trace, a T wave's fall easing 14 uV below an ST segment 64 uV below the level was read
        // as a second lobe, and the T wave ended 47 ms late on the next fibrillatory wave).
        const double past_st = std::min(0.0, st_level);
        const double own_depth = depth + past_st;
        // The second lobe follows straight from the crossing: half-way to its extreme the beat
        // already lies on its side of the level (judged over a quarter of that stretch either
        // side, which the noise of a few averaged beats does not tip).
        const long half_way = (end + second) / 2;
        // A second lobe still deepening where the stretch ends (the next beat's onset), having
        // left the level straight from the crossing (a U wave follows a stretch at the level),
        // is cut off: the T wave outlasts the stretch, whose search goes on to the next P wave.
        // Under the noise of a few averaged beats a sample may dip deepest before the stretch
        // ends while the lobe still deepens: a lobe already as deep as a second lobe must be that
        // still deepens at the stretch's end on the beat as traced (smoothed against that noise)
        // is cut off too.
        // Deepening means still falling: a beat that has settled flat past the level, its lowest
        // sample at the stretch's end only for the slow slope of a baseline under it (a wandering
        // one, 35 uV below the level and falling 0.4 uV over the last 30 ms), falls there no
        // faster than a fall that has eased (the eased fraction of the T wave's steepest fall).
        // Nor is a dip a lobe still deepening where it is shallower than a second lobe must be and,
        // on the smoothed beat beyond its white noise, within two standard errors of the beats'
        // swings about their own baselines (`swing`: read as for a lobe's test below): an average
        // of a few beats keeps the fibrillatory waves, as the slow swings of an electrode in
        // motion, as a ripple that dips that deep and may still fall where the stretch ends (an f
        // wave 22 uV below the level after a 290-uV T wave at 50 bpm, still falling at the end of
        // the 400-ms stretch, left the T wave without an end). The T wave then ends at the crossing.
        const double calm_depth = iso - *std::min_element(calm.begin() + end, calm.begin() + reach) - calm_white;
        const long edge_half = f.TSpan(kEdgeHalfMs);
        double t_steep = 0.0;
        for (long j = peak.at; j < end; ++j)
            t_steep = std::max(t_steep, -ecgwave::Slope(traced, j, edge_half));
        const long last_slope_at = std::max(end, reach - 1 - edge_half);
        const bool still_falling = -ecgwave::Slope(traced, last_slope_at, edge_half) > eased_fraction * t_steep;
        const long traced_second = static_cast<long>(
            std::min_element(traced.begin() + end, traced.begin() + reach) - traced.begin());
        const bool deepening = (second + 1 >= reach && still_falling) ||
                               (traced_second + 1 >= reach && own_depth >= kSecondLobeFraction * (tValue - iso));
        if (!to_p_onset && reach == f.E && deepening && own_depth >= least && own_depth > fibrillation &&
            (calm_depth + past_st > 2.0 * swing || own_depth >= kSecondLobeFraction * (tValue - iso)) &&
            iso - MeanNear(beat, end + f.TSpan(kFlatMs) / 2, f.TSpan(kFlatMs) / 4) > 0.5 * least &&
            iso - MeanNear(beat, half_way, std::max(1L, (second - end) / 4)) > 0.0)
            return TEndSearch::Cut;
        // On a beat low against its noise (`noisy`, above) a dip of the noise after the crossing
        // reaches a quarter of the T wave's raw peak: the lobe then stands that deep on the
        // smoothed beat too, against the smoothed T wave, beyond the white noise left on it (a
        // 90-uV T wave at a fast rate under mains hum, 75 uV smoothed, ended 25 ms late, after a
        // 30-uV dip that smoothing left at 19 uV, 4 uV of it noise).
        const bool clear_of_noise =
            !noisy || iso - *std::min_element(calm.begin() + end, calm.begin() + reach) - calm_white >=
                          kSecondLobeFraction * (calm[static_cast<size_t>(peak.at)] - iso);
        // Nor is a dip a lobe where the averaged beats themselves swing about their own baselines
        // past the T wave's peak by as much: under an electrode in motion the slow swings an
        // average of a few beats keeps dip past the level after the T wave as deep as a second
        // lobe would. A lobe, on the smoothed beat beyond its white noise, stands clear of two
        // standard errors of the beats' levels (`level_spread` less the white noise's share, root
        // mean square over the samples from the QRS's end the beats reach: past the next beat's
        // onset no beat adds to it). The swings are read over the whole ST-T stretch, not past the
        // peak alone: at a fast rate the next beat's onset comes a few samples after the T wave's
        // peak, and a standard error of so few samples of a slow swing is one draw of it (a dip
        // of 45 uV after a T wave of 80 uV at 150 bpm was a lobe or a swing as the white noise's
        // estimate moved by a microvolt). Where the beats spread further past the peak, where the
        // dip lies (`level_doubt`), the lobe clears two of those standard errors too: the longer
        // span steadies the reading, and must not hide swings that are larger where the dip is (at
        // 150 bpm under motion on fibrillatory waves a dip 93 uV deep after the T wave, the beats
        // spreading by 48 uV past its peak and 37 uV over the whole stretch, was taken for a second
        // lobe, and the T wave ended 43 ms late). A dip within that after a T wave standing higher
        // above the dip than the swings reach is a swing on the T wave's tail: the T wave ends at
        // the crossing. After a T wave standing no higher above it than that, T wave and dip may
        // be one swing as well, and where the T wave ends is not known (`within_swings`).
        // (Whether the dip past the level may be one swing with the T wave is judged on its depth
        // past the level; whether it is a lobe, on its depth past the ST segment, as above.)
        const bool dip_like = depth >= least && depth >= kSecondLobeFraction * (tValue - iso) && clear_of_noise &&
                              second + 1 < reach &&
                              iso - MeanNear(beat, half_way, std::max(1L, (second - end) / 4)) >
                                  0.5 * depth * kSecondLobeFraction;
        const bool lobe_like = dip_like && own_depth >= least && own_depth > fibrillation &&
                               own_depth >= kSecondLobeFraction * (tValue - iso);
        bool clear_of_swings = true;
        bool dip_clear_of_swings = true;
        bool wave_clear_of_swings = true;
        if (dip_like && level_spread) {
            dip_clear_of_swings = calm_depth > 2.0 * swing;
            clear_of_swings = calm_depth + past_st > 2.0 * std::max(swing, level_doubt);
            wave_clear_of_swings = calm[static_cast<size_t>(peak.at)] - iso - calm_white - calm_depth > 2.0 * swing;
        }
        if (dip_like && !dip_clear_of_swings && !wave_clear_of_swings && within_swings)
            *within_swings = true;
        if (lobe_like && clear_of_swings) {
            std::deque<float> flipped(beat.size());
            std::transform(beat.begin(), beat.end(), flipped.begin(),
                           [iso](float v) { return static_cast<float>(2.0 * iso - v); });
            // On a level the beats' swings leave unsure (`level_unsure`), the baseline under the T
            // wave is the one its ST segment lay on where that lies off the PR segment's level by
            // more than the level's doubt (an electrode in motion moved it). Where it lies on the
            // first lobe's side, the second lobe's return passes the PR level on its way to that
            // baseline and ends there, not at the crossing (a 190-uV second lobe at 50 bpm under
            // motion, on an ST segment 77 uV off the PR level, crossed it 24 ms before its end).
            const bool st_moved = level_unsure && std::fabs(st_level) > level_doubt;
            const float return_level = static_cast<float>(st_moved && st_level > 0.0 ? iso - st_level : iso);
            long lobe_end = ecgwave::WaveEdge(flipped, second, f.E, 1, return_level, f.TSpan(kEdgeHalfMs),
                                              kEdgeFraction);
            // A return that runs on to the stretch's end on the beat as it is, neither back at the
            // level nor eased before (the noise of a few averaged beats on a baseline a little off
            // the level keeps its slope from easing), is followed on the beat traced as the first
            // lobe's fall was, on which the return eases where it meets its baseline. So is the
            // return of a T wave low against its noise (`noisy`), whose first lobe's fall was
            // followed on the beat smoothed against that noise: on the beat as it is the return
            // meets the level first at a dip of the noise (a 0.2-mV second lobe at 50 bpm under
            // motion at 1000 samples/s, back at the level 370 ms after R when smoothed, met it at
            // a sample of the noise 22 ms before).
            if ((noisy || lobe_end >= f.E - 1 - f.TSpan(kEdgeHalfMs)) && smoothed_half > 0) {
                std::deque<float> calm_flipped(traced.size());
                std::transform(traced.begin(), traced.end(), calm_flipped.begin(),
                               [iso](float v) { return static_cast<float>(2.0 * iso - v); });
                const long calm_end = ecgwave::WaveEdge(calm_flipped, second, f.E, 1, return_level,
                                                        f.TSpan(kEdgeHalfMs), kEdgeFraction);
                if (calm_end >= 0)
                    lobe_end = calm_end;
            }
            // A lobe with no return within the stretch, the beat as traced deepest at its end (the
            // next beat's onset), is a second lobe still deepening there, as above, though it left
            // the level slowly (an 80-uV lobe at 150 bpm under motion, 20 uV deep 10 ms after the
            // crossing): the T wave outlasts the stretch, whose search goes on to the next P wave.
            if (lobe_end < 0 && !to_p_onset && reach == f.E && traced_second + 1 >= reach)
                return TEndSearch::Cut;
            // A second lobe not back at the level within the stretch (where it has eased, it lies
            // off the level by more than a quarter of its depth and a T wave's least deflection)
            // is a plateau running into the next beat, no part of the T wave. A lobe back at the
            // level of an ST segment that moved (`st_moved`, above) is back (a 280-uV second lobe
            // at 50 bpm under motion came back 105 uV below the PR level, 15 uV off its ST
            // segment's, 90 uV below the PR level, and was lost). Nor is a lobe a plateau that
            // comes back within two of the level's doubts (`level_doubt`, where the beats' swings
            // leave the level unsure) of that band, on a regular rhythm: the baseline the swings
            // moved under the beat lies there (a 0.2-mV second lobe at 75 bpm under motion came
            // back 85 uV below a level sure only to 34 uV, on the baseline the beat then stayed on,
            // and was lost, the T wave ending at the lobes' crossing, 94 ms early). On an irregular
            // rhythm the fibrillatory waves' troughs lie there too.
            const double lobe_level = MeanNear(beat, lobe_end, f.TSpan(kEdgeHalfMs));
            const double off_level = st_moved ? std::min(std::fabs(lobe_level - iso),
                                                             std::fabs(lobe_level - iso - st_level))
                                                  : std::fabs(lobe_level - iso);
            const double moved_by = regular && level_unsure ? 2.0 * level_doubt : 0.0;
            // Nor is a lobe whose return leaves the next beat, one R-R after this one on a regular
            // rhythm, less than a P-R interval (kShortestPrMs) before its QRS: that lobe is the
            // next beat's P wave, upright where the T wave is inverted (at 150 bpm under mains hum
            // an inverted T wave ending 215 ms after R was read to the end of the next P wave, 316
            // ms, 44 ms before the next QRS).
            const bool leaves_pr = !(regular && std::isfinite(result[3]) && result[3] > 0.0 &&
                                     std::isfinite(result[29])) ||
                                   static_cast<double>(lobe_end + f.Span(kShortestPrMs)) <=
                                       result[29] + result[3] * f.rate / 1000.0;
            if (lobe_end >= 0 && leaves_pr && off_level - moved_by <= std::max(least, kSecondLobeFraction * depth)) {
                // A return that meets the level still steep, on a level the beats' swings leave
                // unsure, need not have ended there, as the first lobe's fall need not (above):
                // the baseline the swings moved may lie past the level, and the return eases on
                // it there, its end read halfway between the crossing and that easing (a 0.2-mV
                // second lobe at 50 bpm under motion met a level 28 uV off its baseline at 77 % of
                // its steepest slope, 24 ms before its end).
                if (level_unsure) {
                    const long edge_half = f.TSpan(kEdgeHalfMs);
                    std::deque<float> traced_flipped(traced.size());
                    std::transform(traced.begin(), traced.end(), traced_flipped.begin(),
                                   [iso](float v) { return static_cast<float>(2.0 * iso - v); });
                    double lobe_steep = 0.0;
                    for (long j = second; j < lobe_end; ++j)
                        lobe_steep = std::max(lobe_steep, -ecgwave::Slope(traced_flipped, j, edge_half));
                    if (-ecgwave::Slope(traced_flipped, lobe_end, edge_half) > kTEndCutFraction * lobe_steep) {
                        lobe_end = HalfwayToEasing(traced_flipped, lobe_end, return_level, lobe_steep);
                    }
                }
                end = lobe_end;
                lobe_taken = true;
                if (second_lobe)
                    *second_lobe = true;
            } else if (lobe_end >= 0 && !leaves_pr) {
                next_p_run = true;
            }
        }
    }
    // Where no second lobe followed the crossing after all (the run past the level a swing the
    // tests above tell from one), the wave ends where the fall's shape reached the level (above).
    if (shape_end > end && !lobe_taken)
        end = shape_end;
    // The peak's lobe that follows one the other way (`after_first_lobe`) is a second lobe, and
    // its fall is its return: it ends as the return of a second lobe followed from the first
    // does (above), where it eases, on a baseline off the level by no more than a quarter of
    // its depth and the least deflection, or, on a regular rhythm, two of the level's doubts
    // beyond that band where the beats' swings leave the level unsure. A fall easing there,
    // further off the level than the band near it (where the search above ends a fall that
    // eases), need not come near the level later: under an electrode in motion the beat may
    // swing back to it only later (at 75 bpm a biphasic T wave's 0.25-mV second lobe eased 55 uV
    // off the level 330 ms after R, on the side its ST segment lay off it too, and was read to
    // where a swing brought the beat back to the level, 384 ms).
    if (after_first_lobe && !on_lower_baseline && end > peak.at + 1) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        const long eased_at = ecgwave::WaveEdge(traced, peak.at, end, 1, end_level, edge_half, eased_fraction);
        if (eased_at > peak.at && eased_at < end) {
            const double off_level = std::fabs(MeanNear(beat, eased_at, edge_half) - end_level);
            const double moved_by = regular && level_unsure ? 2.0 * level_doubt : 0.0;
            if (off_level > calm_near &&
                off_level - moved_by <= std::max(least, kSecondLobeFraction * (tValue - end_level)))
                end = eased_at;
        }
    }
    // A T wave has two lobes at most (above): after a crossing that ends the return of its
    // second lobe, a run past the level as deep as a lobe must be is the next wave, the next
    // beat's P wave at a fast rate, which the T wave's tail may run into before it has met the
    // level. Where that tail, below half the lobe's height, paused (its slope there no more than
    // half the steepest of the run past the level after the crossing) before it resumed into
    // that run, the T wave ended where it paused, at its least slope (at 150 bpm under an
    // electrode in motion, a biphasic T wave's second lobe paused 50 uV off a level the swings
    // had moved, ending 215 ms after R, and was read to the crossing on the next P wave's rise,
    // 248 ms, 16 ms after that P wave began). So may the tail of a T wave of one lobe where the
    // run past the level after its crossing is the next beat's P wave (`next_p_run`: a lobe
    // whose return leaves the next QRS no P-R interval, above) (at 150 bpm under mains hum at
    // 250 samples/s, an inverted T wave's tail, ending 215 ms after R, ran on into the next P
    // wave and met the level on its rise, 236 ms).
    if ((after_first_lobe || next_p_run) && !on_lower_baseline && end > peak.at && end + 1 < f.E &&
        traced[static_cast<size_t>(end)] <= end_level) {
        const long edge_half = f.TSpan(kEdgeHalfMs);
        const long run_to = std::min(f.E, end + (end - peak.at));
        long deepest = end;
        for (long j = end; j < run_to; ++j)
            if (traced[static_cast<size_t>(j)] < traced[static_cast<size_t>(deepest)])
                deepest = j;
        const double run_steep = steepest_fall(end, deepest);
        const double past = end_level - traced[static_cast<size_t>(deepest)];
        if (past >= least && past >= kSecondLobeFraction * (tValue - end_level) && deepest > end) {
            long from_half = peak.at;
            while (from_half < end && traced[static_cast<size_t>(from_half)] - end_level > 0.5 * (tValue - end_level))
                ++from_half;
            long pause = -1;
            double least_slope = 0.0;
            for (long j = from_half; j < end; ++j) {
                const double sl = -ecgwave::Slope(traced, j, edge_half);
                if (pause < 0 || sl < least_slope) {
                    pause = j;
                    least_slope = sl;
                }
            }
            if (pause > from_half && least_slope <= kTEndCutFraction * run_steep)
                end = pause;
        }
    }
    // On a regular rhythm the next beat's QRS comes one R-R after this one's, and its P wave
    // begins a P-R interval at least (kShortestPrMs) before it: a T end read later than that lies
    // in the next P wave. Where the fall, on the beat smoothed against the noise, came down to a
    // trough early enough for that P wave to begin after it, and rose from it again clear of the
    // least deflection before that T end, the rise is the P wave's, and the T wave ended where its
    // fall eased into the trough, on a baseline off the level (at 150 bpm under an electrode in
    // motion, a biphasic T wave's second lobe eased 40 uV above a level the swings had moved,
    // ending 215 ms after R, and was read through the next P wave to its end, 314 ms, 46 ms
    // before the next QRS).
    bool in_next_p = false;
    if (regular && end > peak.at + 1 && std::isfinite(result[3]) && result[3] > 0.0 && std::isfinite(result[29])) {
        const double next_qrs = result[29] + result[3] * f.rate / 1000.0;
        const long pr = f.Span(kShortestPrMs);
        if (static_cast<double>(end + pr) > next_qrs) {
            long trough = -1;
            long lowest = peak.at;
            for (long j = peak.at; j <= end && trough < 0; ++j) {
                if (calm[static_cast<size_t>(j)] < calm[static_cast<size_t>(lowest)])
                    lowest = j;
                else if (calm[static_cast<size_t>(j)] - calm[static_cast<size_t>(lowest)] > least)
                    trough = lowest;
            }
            if (trough > peak.at && static_cast<double>(trough + pr) <= next_qrs) {
                const long eased_at = ecgwave::WaveEdge(traced, peak.at, trough + 1, 1, end_level,
                                                        f.TSpan(kEdgeHalfMs), eased_fraction);
                end = eased_at > peak.at ? eased_at : trough;
            }
        }
        in_next_p = static_cast<double>(end + pr) > next_qrs;
    }
    // A T wave standing above the level no higher, on the beat smoothed against the noise and
    // beyond the white noise left on it, than two standard errors of the level itself (its doubt
    // under the beats' swings, above) may end on a baseline anywhere in that band, as deep as the
    // wave is high: where its fall was read where it met the level, where the T wave ends is not
    // known (a low-voltage T wave at 50 bpm under motion, on a level whose doubt reached half its
    // height, met it 336 ms after R for 370). The smoothed beat's highest sample is the wave's
    // peak raised by that noise, as a dip's deepest is lowered by it (above): at 150 bpm under
    // motion a 90-uV T wave, its peak 41.4 uV above a level in doubt by 20.5 uV on the smoothed
    // beat, 7.5 uV of it noise, met the level 188 ms after R for 215.
    if (within_swings && level_unsure && !on_lower_baseline &&
        calm[static_cast<size_t>(peak.at)] - iso - calm_white <= 2.0 * level_doubt &&
        std::fabs(traced[static_cast<size_t>(end)] - end_level) <= calm_near)
        *within_swings = true;
    // A T wave rises out of its ST segment. Where that segment lies off the level on the peak's
    // side by no more than two standard errors of the averaged beats about their own baselines
    // there (`level_spread` over the span the segment's level is read on, less the white noise's
    // share), the beats' swings may have moved it there; a peak standing past the segment by no
    // more than two standard errors of the level (its doubt, above) may be theirs as well; and
    // where the beat after it runs past the level the other way by more than that peak stands past
    // its segment, the wave there may as well be the T wave. Which of them is is not known, nor
    // where the T wave ends (a low-voltage lead at 50 bpm under motion, its ST segment 75 uV below
    // the level where the beats spread by 41 uV, dipped 25 uV deeper 104 ms after R and rose
    // 40 uV above the level at the 90-uV T wave's peak, 264 ms: the dip was read as an inverted T
    // wave ending 244 ms after R for 370). A depressed ST segment that every beat shares lies off
    // the level by several of those standard errors, and the inverted T wave after it stands.
    if (within_swings && level_unsure && st_level > 0.0 &&
        calm[static_cast<size_t>(peak.at)] - iso - st_level <= 2.0 * level_doubt) {
        const long st_at = std::min(sEnd + f.TSpan(kFlatMs) / 2, peak.at);
        const long st_half = f.TSpan(kEdgeHalfMs);
        long count = 0;
        const double squares = ReachedMeanSquare(*level_spread, st_at - st_half, st_at + st_half + 1, count);
        const double st_doubt = count > 0 ? std::sqrt(std::max(0.0, squares - white * white)) : 0.0;
        double other_way = 0.0;
        for (long j = peak.at; j < f.E; ++j)
            other_way = std::max(other_way, iso - calm[static_cast<size_t>(j)]);
        if (st_level <= 2.0 * st_doubt && other_way > calm[static_cast<size_t>(peak.at)] - iso - st_level)
            *within_swings = true;
    }
    // Nor is it known where a T wave ends whose peak lies past the stretch the beats are averaged
    // over on their own by more than a T end's tolerance (where fewer than two of them add to a
    // sample their spread is 0: the beat there is that of the whole windows, the next beats' P
    // waves in them; a peak within that tolerance of the stretch is the wave the beats hold) and
    // whose end still lies in the next beat's P wave (above) with no trough before it, where the
    // beats' swings leave the level unsure as above, read over the samples from the QRS's end that
    // the beats do reach (`swing`): what was read as the T wave may be one of those swings (at 150
    // bpm under an electrode in motion, a swing's dip 86 uV deep after a low-voltage T wave,
    // 212 ms after R where the beats reached to 160 ms, was read as an inverted T wave ending
    // 272 ms after R for 215, where the next P wave begins 230 ms after R).
    if (within_swings && in_next_p && swing > traced_noise && level_spread &&
        static_cast<size_t>(peak.at) < level_spread->size()) {
        long reached = peak.at;
        while (reached > sEnd && (*level_spread)[static_cast<size_t>(reached)] <= 0.0f)
            --reached;
        if (peak.at - reached > f.Span(CAutoMarkCalculation::kTEndToleranceMs))
            *within_swings = true;
    }
    // Under an electrode in motion, on a regular rhythm, a single-lobed T wave low against the
    // noise ends on the rest the beat lies on after it (TEndOnRestAfter), where its own course
    // places the end apart from the point its fall eased or met the level at (a 90-uV T wave at
    // 50 bpm under motion eased 27 uV above a level the swings left 15 uV below the rest after
    // it, some 20 ms before its course reached that rest; under mains hum at 250 samples/s one
    // eased 9 uV above the level, 12 ms before; a 0.3-mV T wave at 75 bpm whose baseline fell
    // through the beat settled on its rest 9 uV above the level 22 ms before the beat met it).
    if (regular && noisy && level_unsure && level_spread && !lobe_taken && !after_first_lobe && end > peak.at) {
        double doubt = 0.0;
        const long on_rest = TEndOnRestAfter(beat, traced, *level_spread, spread, peak.at, end, f.E, f.TSpan(kFlatMs),
                                             tValue, end_level, kTEndFitFloorNoises * traced_noise,
                                             std::max(3L, f.TSpan(kTEndFitLeastMs)), white, calm_near,
                                             smoothed_half, f.Span(CAutoMarkCalculation::kTEndToleranceMs), doubt);
        if (on_rest > peak.at) {
            end = on_rest;
            if (course)
                *course = TEndCourse{on_rest, doubt};
        }
    }
    result[36] = static_cast<double>(end);
    return TEndSearch::Found;
}

// A wave point is only as sure as its wave stands out of the noise beside it. The time a point
// can be told to is about the noise over the wave's slope there: where the wave, as far from the
// point as a reader's tolerance for it, still lies within the noise of the baseline beside the
// point (the noise over the slope exceeds the tolerance), the noise hides where the wave begins
// or ends, and the point is left empty. The noise is read on the beat smoothed over 2 ms either
// side (the white noise of a few averaged beats and mains hum stay in it) over the 20 ms of
// baseline on the point's other side, and the wave is read on the same smoothed beat.
constexpr double kTEndToleranceMs = CAutoMarkCalculation::kTEndToleranceMs;
constexpr double kPOnsetToleranceMs = CAutoMarkCalculation::kPOnsetToleranceMs;
constexpr double kHiddenNoiseFactor = 1.0;
constexpr double kHiddenSmoothMs = 2.0;

// How precisely a P onset can be placed on this heart's beat: the human readers' spread as the
// same share of the species' P wave (a rat's 18-ms P wave is placed to within some 2 ms), as
// the spans of the P wave's search are (Span).
double POnsetPrecisionMs(const BeatFrame& f)
{
    return kPOnsetToleranceMs * f.scale.qrs;
}

// The noise of the beat averaged over `smooth` samples either side, over [lo, hi]: what
// smoothing it further, over 8 ms either side, takes off it (root mean square). The flank of a
// neighbouring wave, or a slow swing, tilts or bends the stretch without hiding where a wave
// leaves it.
double NoiseOnSmoothedBeat(const BeatFrame& f, long lo, long hi, long smooth)
{
    const long calm = f.Span(kEdgeHalfMs);
    lo = std::max(lo, 0L);
    hi = std::min(hi, f.n - 1);
    if (hi < lo)
        return 0.0;
    double squares = 0.0;
    for (long k = lo; k <= hi; ++k)
        squares += std::pow(MeanNear(f.beat, k, smooth) - MeanNear(f.beat, k, calm), 2);
    return std::sqrt(squares / static_cast<double>(hi - lo + 1));
}

// `wave` is the side of the point `j` the wave lies on (+1 after it, -1 before it); `smooth_ms`
// how far either side the beat is averaged that the point was traced on.
bool NoiseHidesPoint(const BeatFrame& f, long j, int wave, double tolerance_ms, double smooth_ms = kHiddenSmoothMs)
{
    const long smooth = f.Samples(smooth_ms);
    const long flat = f.Span(kFlatMs);
    const long at = j + wave * f.Samples(tolerance_ms);
    const long lo = wave > 0 ? std::max(0L, j - flat) : j;
    const long hi = wave > 0 ? j : std::min(f.n - 1, j + flat);
    if (at < 0 || at >= f.n || hi - lo < 2)
        return false;
    // The level is the smoothed beat's at the point.
    const double level = MeanNear(f.beat, j, smooth);
    const double noise = NoiseOnSmoothedBeat(f, lo, hi, smooth);
    return std::fabs(MeanNear(f.beat, at, smooth) - level) < kHiddenNoiseFactor * noise;
}

// Whether the beat a P onset's tolerance after `j` stands off the baseline before j by more than
// the noise there, the baseline being the mean, over the 20 ms before j (after `first`), of the
// beat averaged over `smooth_ms` either side, the noise as NoiseHidesPoint reads it. The beat at
// j itself is one draw of the noise: where the flank eases on a lower baseline, the walk may end
// on a sample the noise dipped or raised, a few ms off the wave's start, where the wave's rise
// over the tolerance looks no larger than the noise; the baseline's mean does not move so.
// It looks a human reader's tolerance ahead on every heart, not the precision of a smaller
// heart's onset: what it asks is whether the wave has left the baseline after the walk's point
// at all, and on such a beat the precision spans only two or three samples, so that a point a
// sample or so early on the grid (a guinea pig's P wave at 500 samples/s, 3 ms early for a precision
// of 4.5 ms under 10 uV of noise) sees the wave no higher than the noise there, where the wave
// stands clear of it a precision after where it truly begins.
bool RisesClearOfBaseline(const BeatFrame& f, long j, long first, double smooth_ms)
{
    const long smooth = f.Samples(smooth_ms);
    const long flat = f.Span(kFlatMs);
    const long lo = std::max({first, j - flat, 0L});
    const long at = j + f.Samples(kPOnsetToleranceMs);
    if (at >= f.n || j - lo < 2)
        return false;
    double sum = 0.0;
    for (long k = lo; k <= j; ++k)
        sum += MeanNear(f.beat, k, smooth);
    const double level = sum / static_cast<double>(j - lo + 1);
    return std::fabs(MeanNear(f.beat, at, smooth) - level) >=
           kHiddenNoiseFactor * NoiseOnSmoothedBeat(f, j - flat, j, smooth);
}

// Whether the noise hides where a P wave begins at `j`: the wave the onset's precision after j
// lies within the noise of the beat at j (NoiseHidesPoint), and the wave does not rise clear of
// the baseline before it, after `first` (RisesClearOfBaseline).
bool NoiseHidesPOnset(const BeatFrame& f, long j, long first, double smooth_ms)
{
    return NoiseHidesPoint(f, j, 1, POnsetPrecisionMs(f), smooth_ms) && !RisesClearOfBaseline(f, j, first, smooth_ms);
}

// The root mean square of what averaging over kPOnsetSmoothMs either side takes off the beat,
// over [from, to): the noise a P wave's start is traced under.
double NoiseOffCalmBeat(const BeatFrame& f, long from, long to)
{
    double squares = 0.0;
    for (long j = std::max(from, 0L); j < std::min(to, f.n); ++j) {
        const double d = f.At(j) - MeanNear(f.beat, j, f.Span(kPOnsetSmoothMs));
        squares += d * d;
    }
    return to > from ? std::sqrt(squares / static_cast<double>(to - from)) : 0.0;
}

// Step 5: the P wave: the highest point before the QRS onset within the longest P-R and after the
// previous beat's T wave, above Q itself, standing clear of the baseline's noise and lasting as a
// P wave does (kPWaveNoiseFactor, kPWaveShortestMs); without one the beat shows no P wave. The previous T
// wave ends one R-R interval (entry 3, when known) before this beat's T end; its falling flank,
// which a P-R window longer than the T-P interval reaches at a fast rate, is never the P wave.
// `past`, when given, is where a wave too short for a P wave ended: the search goes on after it.
// Where the R-R varies (a fibrillating atrium), the previous beat came as early as the shortest
// R-R interval of the averaged beats (`shortest_rr`, ms, when known): its T wave reaches as late
// as that before this beat's T end, and a wave within it is no P wave. That T end is known to
// within a T end's tolerance: a previous beat less than that earlier than the mean R-R moves it
// by nothing that can be told (the R waves of a regular rhythm lie a sample or two apart).
// `onset_unknown`, when given, tells whether the P wave found shows where it begins (false) or
// not: its onset is then left empty as one the noise hides (HidePointsInNoise).
CAutoMarkCalculation::PWaveLimit FindPWaveAfter(const BeatFrame& f, double iso, long Qi, long qBegin,
                                                std::vector<double>& result, const std::vector<float>* level_spread,
                                                long past = -1, const std::deque<float>* paced = nullptr,
                                                double shortest_rr = std::numeric_limits<double>::quiet_NaN(),
                                                bool* onset_unknown = nullptr)
{
    using Limit = CAutoMarkCalculation::PWaveLimit;
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    bool unknown = false; // where the wave begins is not known
    if (onset_unknown)
        *onset_unknown = false;
    const std::vector<double>& p = f.p;
    const long R = f.R;
    const long limit = static_cast<long>(R - f.pr);
    long after_t = -1; // where the previous beat's T wave has ended, when known
    bool t_end_known = false; // ... from its T end (not only its peak)
    double rr = result[3] * f.rate / 1000.0;
    if (std::isfinite(rr) && shortest_rr > 0.0)
        rr = std::min(rr, (shortest_rr + kTEndToleranceMs * f.scale.qrs) * f.rate / 1000.0);
    if (std::isfinite(rr) && rr > 0.0) {
        const double previous_t = std::isfinite(result[36]) ? result[36] : result[35];
        if (std::isfinite(previous_t)) {
            after_t = static_cast<long>(std::floor(previous_t - rr));
            t_end_known = std::isfinite(result[36]);
        }
    }
    const long start = std::max({limit, 0L, after_t, past});
    const long smooth = f.Span(kFlankSmoothMs);
    const long to = std::clamp(qBegin, 0L, Qi);
    // Whether the beat from `from` to `till` stands off the level by no more than twice the
    // averaged beats' standard error there (each beat measured from its own baseline): what the
    // group keeps of the noise and the slow swings makes such a deflection as readily as an
    // atrium does, and a P wave no higher is hidden in it. A window with no P wave in it is then
    // put down to the baseline's noise (a low-voltage P wave of 36 uV under an electrode in
    // motion, which five averaged beats keep at some 30 uV). Without the beats' spread, nothing is.
    const auto within_group_noise = [&](long from, long till) {
        if (!level_spread || from < 0 || till < from || till >= static_cast<long>(level_spread->size()))
            return false;
        double squares = 0.0;
        double highest = 0.0;
        for (long j = from; j <= till; ++j) {
            squares += std::pow((*level_spread)[static_cast<size_t>(j)], 2);
            highest = std::max(highest, std::fabs(MeanNear(f.beat, j, smooth) - iso));
        }
        return !(highest > kPWaveAgreeSpreads * std::sqrt(squares / static_cast<double>(till - from + 1)));
    };
    const long Pi = ecgwave::WavePeakAfter(f.beat, start, to, f.At(Qi), smooth);
    if (Pi < 0) {
        result[26] = result[27] = result[28] = kNone;
        return within_group_noise(start, to - 1) ? Limit::WithinNoise : Limit::NoWave;
    }
    result[27] = Pi;
    const float rValue = f.At(R);
    const float pValue = f.At(Pi);
    // P end: a percentage of the P wave's height, like P begin.
    {
        const float thr = static_cast<float>(p[21] == 0.0 ? iso + p[22] / 100.0 * (pValue - iso) : iso);
        long found = -1;
        for (long j = Pi + 1; j < Qi; ++j)
            if (f.At(j) <= thr) {
                found = j;
                break;
            }
        // A biphasic P wave (up, then down below the level, as the left atrium's share of it
        // shows in some leads) ends where its second lobe is back at the level, not where the
        // first crosses it: a lobe standing beyond the level, on the beat averaged as its flanks
        // are, by more than a third of the first one's height (and no more than all of it: the
        // peak is the wave's largest deflection) and by more than the averaged beats' standard
        // errors there make (kPWaveAgreeSpreads, as a P wave must), and back at the level a PR
        // segment (kFlatMs) before the QRS; a stretch below the level running on into the QRS is
        // the baseline's. (Ended at the crossing, a PR segment holding the second lobe read the
        // level 5 uV under the baseline, and every wave read against it that much off.) Without
        // the beats' spread no lobe is one.
        if (found >= 0) {
            const double sense = pValue >= iso ? 1.0 : -1.0;
            const auto off = [&](long j) { return sense * (MeanNear(f.beat, j, smooth) - iso); };
            long deepest = found;
            long back = -1;
            for (long j = found; j < to; ++j) {
                if (off(j) < off(deepest))
                    deepest = j;
                else if (off(j) >= 0.0 && deepest > found) {
                    back = j;
                    break;
                }
            }
            const double first_lobe = sense * (pValue - iso);
            if (back >= 0 && to - back >= f.Span(kFlatMs) && level_spread &&
                static_cast<size_t>(back) < level_spread->size() && -off(deepest) > first_lobe / 3.0 &&
                -off(deepest) <= first_lobe &&
                -off(deepest) > kPWaveAgreeSpreads * (*level_spread)[static_cast<size_t>(deepest)])
                found = back;
        }
        result[28] = found >= 0 ? found : (Pi + Qi) / 2;
    }
    // P begin: searched back from the P peak to its level or to where the wave has run out; an
    // unmet level is retried once with a wider one.
    // The P-R interval runs from the P wave's onset to the QRS's, so the onset of a P wave whose
    // peak the window holds may lie before the window where the QRS is wide.
    const long reach = std::min(limit, static_cast<long>(std::floor(static_cast<double>(to) - f.pr)));
    const long stop = std::max({reach, after_t, past, -1L});
    // Where the beat's noise (what averaging over 4 ms either side takes away, up to the QRS) is
    // above a twentieth of the P wave's height, the walk goes over the beat so averaged: a single
    // sample of the noise dipping to the level, or tipping the slope flat, on the P wave's gentle
    // start is not where the wave begins.
    std::deque<float> calm(f.beat);
    for (long j = 0; j < f.n; ++j)
        calm[static_cast<size_t>(j)] = static_cast<float>(MeanNear(f.beat, j, f.Span(kPOnsetSmoothMs)));
    const bool noisy = to > start && NoiseOffCalmBeat(f, start, to) > kPOnsetNoiseFraction * std::fabs(pValue - iso);
    const std::deque<float>& traced = noisy ? calm : f.beat;
    // Where the noise made the walk go over the averaged beat, the wave's end is also read there:
    // a sample the noise took down to the end's level on the wave's own fall is not where the
    // wave has come down (a P wave of 36 uV under mains hum ended 12 ms after its peak so, and
    // the stretch after it, which shows whether the next wave is alike, held its own fall).
    double calm_end = result[28];
    if (noisy) {
        const float thr = static_cast<float>(p[21] == 0.0 ? iso + p[22] / 100.0 * (pValue - iso) : iso);
        long found = -1;
        for (long j = Pi + 1; j < Qi; ++j)
            if (calm[static_cast<size_t>(j)] <= thr) {
                found = j;
                break;
            }
        calm_end = found >= 0 ? found : (Pi + Qi) / 2;
    }
    // (The walk back from `top`, the P peak or, below, a notched wave's first hump.)
    const auto walk_back = [&](long top) {
        const auto search = [&](double thr) {
            return ecgwave::WaveEdge(traced, top, stop, -1, static_cast<float>(thr), f.Span(kEdgeHalfMs),
                                     kEdgeFraction);
        };
        long edge = top > stop ? search(iso + p[20] / 100.0 * (pValue - iso)) : -1;
        if (edge < 0 && top > stop) {
            if (p[20] > 0.0)
                edge = search(iso + 2.0 * p[20] / 100.0 * (pValue - iso));
            else if (p[20] < 0.0)
                edge = search(iso);
            else
                edge = search(iso + 0.01 * (rValue - iso));
        }
        return edge;
    };
    long found = walk_back(Pi);
    // A notched P wave is one wave of two humps, their tops 40 ms apart at most: where the walk
    // from the higher one ended where its flank eased off the level (averaged over 8 ms either
    // side, by more than twice the white noise that mean keeps and a tenth of the wave's height),
    // and the beat rises again before it, within that spacing, to a hump at least half as high as
    // the wave standing that much above where the walk ended, the walk ended in the notch between
    // them: the wave begins where the walk back from the first hump ends, where that is at the
    // level (within as much). (Under an electrode in motion, where the level lay right, the walk
    // from a notched wave's second hump ended in the notch: -149 ms for -200 at 75 bpm. A swing's
    // crest before a P wave the walk left on the crest's foot, 62 uV up, is no first hump: the
    // walk back from it eased 72 uV up too.)
    if (found > stop && found < Pi) {
        const long half = f.Span(kEdgeHalfMs);
        const double sense = pValue >= iso ? 1.0 : -1.0;
        const double height = sense * (pValue - iso);
        const auto off = [&](long k) { return sense * (MeanNear(traced, k, half) - iso); };
        const double clear =
            PLobeClear(WhiteNoise(f.beat, found, Pi + 1) / std::sqrt(2.0 * static_cast<double>(half) + 1.0), height);
        if (off(found) > clear) {
            const long from = std::max(stop + 1, found - f.Samples(kNotchedLobesMs * f.scale.qrs));
            long first = -1;
            for (long k = found - 1; k >= from; --k)
                if (first < 0 || off(k) > off(first))
                    first = k;
            if (first > from && off(first) > 0.5 * height && off(first) - off(found) > clear) {
                const long edge = walk_back(first);
                if (edge >= 0 && !(off(edge) > clear))
                    found = edge;
            }
        }
    }
    // The P wave begins where it leaves the baseline before it, which a drifting baseline (a
    // wander, an electrode in motion) leaves off the PR segment's level. Where the walk meets
    // that level on a flank still falling at more than half its steepest, the wave began further
    // back: the walk goes on, below the level all the way, to where the flank eases on a
    // baseline lower by less than half the wave's height (or than how far the averaged beats
    // say their baselines moved there, whichever is more). Where the noise hides the wave's
    // start there, it hides where the wave begins (which the beat's hidden points then say): the
    // level met up the flank is no onset to show in its place (-188 ms for -200).
    // The noise itself makes the walk meet the level up the flank: a P wave's gentle start rises
    // a few microvolts over its first 10 ms, and a sample the noise took down meets the level
    // the later the more noise there is; where the flank then eases, the beat may rest at the
    // level or on a lower baseline alike (an onset read on the level where it eased a few
    // microvolts under it came 12 ms late). A wave with straight flanks meets none of these.
    double base = iso; // the baseline the P wave leaves
    const long at_level = found; // where the walk met the level, before any walk on below it
    if (p[20] == 0.0 && found > stop && found < Pi) {
        // The flank's slopes are read on the beat's mean over one period of 50 Hz mains (20 ms),
        // which holds none of the hum an average of beats locked to it keeps whole (and a sixth
        // of 60 Hz hum) and little of the white noise, while a P wave's flank keeps its shape:
        // over 8 ms either side, 10 uV of hum tips a slope by 0.7 uV/ms and the noise lifts the
        // flank's steepest, against 4 uV/ms at the steepest of a 0.12-mV P wave, and a level
        // lying 15 uV up a P wave's start (its flank there two thirds of its steepest) was read
        // as the wave's own foot, 12 ms late. (At a rate under 50 samples/s, over one sample.)
        // A mean over a span spreads the flank by half that span either side: on a wave rising
        // for less than the span (about half the wave's span from the level to its end: a guinea
        // pig's P wave of 30 ms rises for 15), the flank's foot keeps half its steepest slope or
        // more from the spreading alone, and every onset was walked on below the level (4 ms
        // early under 10 uV of noise). There the mean is over half the stretch walked up to the
        // peak, which keeps the foot's slope under a fifth of the steepest, as one period of the
        // mains keeps it on a human P wave rising for 50 ms; it holds the hum, which a wave that
        // short is not read clear of anyway.
        double period = std::max(1.0, f.rate / kMainsFrequencies[0]);
        if (0.5 * (result[28] - static_cast<double>(found)) < period)
            period = std::max(1.0, 0.5 * static_cast<double>(Pi - found));
        const auto sample = [&](long k) { return static_cast<double>(f.At(std::clamp(k, 0L, f.n - 1))); };
        std::deque<float> means(f.beat.size());
        for (long j = 0; j < f.n; ++j)
            means[static_cast<size_t>(j)] = static_cast<float>(PeriodMean(sample, j, period));
        double steep = 0.0;
        for (long j = found; j <= Pi; ++j)
            steep = std::max(steep, ecgwave::Slope(means, j, f.Span(kEdgeHalfMs)));
        if (ecgwave::Slope(means, found, f.Span(kEdgeHalfMs)) > kPOnsetSteepFraction * steep) {
            // An average's baseline before its P wave may lie off the PR level by as much as its
            // beats, each measured from its own level, spread about it there and at the PR level
            // (two standard errors of the difference: the root mean square of the level's spread
            // over the stretch walked back over and over the 20 ms before the QRS, added in
            // squares): an electrode in motion moves five beats' baseline by some 30 to 60 uV
            // within the 100 ms from the P wave's start to the PR segment, against a P wave of
            // 0.12 mV. Never by as much as the wave is high: a wave rising out of a trough deeper
            // than itself has not left a moved baseline.
            double depth = kPOnsetSteepFraction * (pValue - iso);
            if (level_spread && found < static_cast<long>(level_spread->size())) {
                double squares = 0.0;
                long count = 0;
                for (long j = std::max(stop, 0L); j <= found; ++j, ++count)
                    squares += std::pow((*level_spread)[static_cast<size_t>(j)], 2);
                double level_squares = 0.0;
                long level_count = 0;
                for (long j = std::max(0L, to - f.Span(kFlatMs)); j < to; ++j, ++level_count)
                    level_squares += std::pow((*level_spread)[static_cast<size_t>(j)], 2);
                const double doubt = squares / std::max(count, 1L) + level_squares / std::max(level_count, 1L);
                const double allowed = kPOnsetLevelSpreads * std::sqrt(doubt);
                if (count > 0)
                    depth = std::max(depth, std::min(allowed, pValue - iso));
                // A trough is a dip the beat climbs out of on both sides; a baseline a swing
                // moved stays down before the wave: the beat before where the flank eases (as
                // long as the wave rises after it, after the stretch walked back over, 20 ms at
                // least) lies within half that baseline's depth under the level of it. Such a
                // baseline may lie as deep as the beats' spread allows, deeper than the wave
                // stands above the PR level (a P wave of 0.12 mV under an electrode in motion
                // at 50 bpm rose out of a baseline 106 uV under the PR level, where its beats
                // spread by 60 uV, and was missed). On an irregular rhythm (the atria may be
                // fibrillating) the trough between two fibrillatory waves stays down as long.
                const bool regular = !IrregularRR(result, shortest_rr);
                if (count > 0 && allowed > depth && regular) {
                    const long deep = ecgwave::WaveEdge(calm, Pi, stop, -1, static_cast<float>(iso - allowed),
                                                        f.Span(kEdgeHalfMs), kEdgeFraction);
                    const double floor_level = deep >= 0 ? calm[static_cast<size_t>(deep)] : iso;
                    const long from = std::max({deep - (Pi - deep), stop, 0L});
                    bool flat = deep >= 0 && iso - floor_level > depth && iso - floor_level < allowed &&
                                deep - from >= f.Span(kFlatMs);
                    for (long j = std::max(from, 0L); j < deep && flat; ++j)
                        flat = std::fabs(calm[static_cast<size_t>(j)] - floor_level) < 0.5 * (iso - floor_level);
                    if (flat)
                        depth = allowed;
                }
            }
            // The walk below the level goes over the beat averaged over kPOnsetSmoothMs either
            // side, also where the walk up to it did not: where the flank eases is judged by its
            // slope over kEdgeHalfMs either side against a tenth of its steepest, which the
            // noise of a few averaged beats reaches (10 uV of noise, five beats a group, at 360
            // samples/s: some 0.4 uV/ms, a tenth of a 0.12-mV P wave's steepest), and a P wave
            // rising out of a baseline 30 uV under the PR level at 150 bpm was walked back to the
            // level itself, -156 ms for -170. How far below the level it eased is read there too.
            const long eased = ecgwave::WaveEdge(calm, Pi, stop, -1, static_cast<float>(iso - depth),
                                                 f.Span(kEdgeHalfMs), kEdgeFraction);
            const double below = eased >= 0 ? iso - calm[static_cast<size_t>(eased)] : 0.0;
            // Below the level all the way: a sample of the traced beat's white noise may stray above
            // it where the beat passes through the level on the flank, not where the beat rests at
            // the level (within that noise over kEdgeHalfMs or longer about the crossing), which is
            // then the baseline the wave leaves.
            const double stray = eased >= 0 ? WhiteNoise(traced, eased, found + 1) : 0.0;
            bool under = eased >= 0;
            bool strictly = under;
            for (long j = std::max(eased, 0L); j < found && under; ++j) {
                under = traced[static_cast<size_t>(j)] < iso + stray;
                strictly = strictly && traced[static_cast<size_t>(j)] < iso;
            }
            if (under && !strictly) {
                const auto at_level = [&](long k) {
                    return std::fabs(traced[static_cast<size_t>(k)] - iso) <= stray;
                };
                long lo = found;
                long hi = found;
                while (lo - 1 >= eased && at_level(lo - 1))
                    --lo;
                while (hi + 1 < Pi && at_level(hi + 1))
                    ++hi;
                under = static_cast<double>(hi - lo + 1) * 1000.0 / f.rate < kEdgeHalfMs * f.scale.qrs;
            }
            if (under && eased < found && below < depth) {
                found = eased;
                base = iso - below;
            }
            // A baseline deeper than that is none the beats agree on: the wave may rise out of a
            // trough, or off a baseline a swing moved further than the beats' spread says. The
            // wave has not begun where its flank meets the level, nor is it known to begin where
            // the flank eases below: where these lie more than a reader's tolerance apart, where
            // it begins is not known (under an electrode in motion a P onset at the PR level,
            // 71 uV above the baseline before the wave, read -152 ms for -170). Where the walk met
            // the level that depth below still on the flank, the flank eases further back yet:
            // the two lie as far apart as where it has run out (a P wave rising out of a wander's
            // baseline deeper than the 45 uV the beats' spread allowed, under mains hum, met that
            // level 8 ms before the PR level's crossing and ran out 18 ms before it, where it
            // began: -150 ms was read for -170).
            long run_out = eased;
            if (eased >= 0 && calm[static_cast<size_t>(eased)] <= iso - depth) {
                const long further = ecgwave::WaveEdge(calm, Pi, stop, -1, -std::numeric_limits<float>::max(),
                                                       f.Span(kEdgeHalfMs), kEdgeFraction);
                if (further >= 0)
                    run_out = further;
            }
            unknown = under && run_out < found - f.Span(kPOnsetToleranceMs) && !(below < depth) &&
                      below > kPOnsetNoiseFraction * (pValue - iso);
            // A beat that comes back to the level between that lower baseline and the rise (rests
            // there, or strays above it) leaves the wave's start at either: where the beats'
            // baselines moved by more than half the wave's height there (the depth the spread
            // allows is the deeper) and the walk went over the smoothed beat, a rest of 10 ms at
            // the level after a stretch 37 uV lower is one the motion makes as readily as the
            // wave's own start (an onset read at the rest came -149 ms for -170). On a quiet
            // beat, or one whose beats' baselines agree, the rest is the baseline the wave
            // leaves (a real lead's P wave after a dip of 10 uV).
            const bool swung = noisy && depth > kPOnsetSteepFraction * (pValue - iso);
            unknown = unknown || (swung && eased >= 0 && !under && eased < found - f.Span(kPOnsetToleranceMs) &&
                                  below < depth && below > kPOnsetNoiseFraction * (pValue - iso));
        }
    }
    // A slow swing the average keeps (an electrode in motion) tilts the baseline before the P
    // wave: the TP segment's end and the PR segment lie at different levels, and the baseline
    // the wave rises out of is the line through both, not the PR level alone. Where that line
    // lies under the level at the onset found, the walk up to the level ended on the wave's own
    // rise: the wave left the line further back, where the beat averaged over kPOnsetSmoothMs
    // either side meets the line's value there, or its flank eases (a low P wave of 36 uV under
    // mains hum at 50 bpm, its TP segment's end under the PR level, met that level 12 ms after
    // it began). Only a tilt larger than the TP segment's own noise is read so.
    // (Where the walk went on below the level to a lower baseline, that is the one it leaves.)
    if (noisy && p[20] == 0.0 && !(base < iso) && found > stop && found < Pi) {
        const long flat_width = f.Span(kFlatMs);
        const long tp_from = std::max({0L, after_t, stop, found - (Pi - found) - flat_width});
        const long pr_from = static_cast<long>(std::min(calm_end, static_cast<double>(to))) + 1;
        const long pr_to = to - f.Span(kEdgeHalfMs);
        if (found - tp_from >= flat_width && pr_to - pr_from >= flat_width) {
            const ecgwave::Stretch tp = ecgwave::FlattestStretch(f.beat, tp_from, found, flat_width);
            double sum = 0.0;
            for (long j = pr_from; j < pr_to; ++j)
                sum += f.At(j);
            const double pr_level = sum / static_cast<double>(pr_to - pr_from);
            const double tp_at = static_cast<double>(tp.first) + 0.5 * static_cast<double>(flat_width - 1);
            const double pr_at = 0.5 * static_cast<double>(pr_from + pr_to - 1);
            const auto line = [&](long j) {
                return tp.level + (static_cast<double>(j) - tp_at) * (pr_level - tp.level) / (pr_at - tp_at);
            };
            // The stretch before it, as long as the wave rises, lies on the line too (within half
            // the wave's height): the tail of the previous T wave's lobe is no baseline.
            bool settled = tp.first >= 0;
            for (long j = std::max(0L, tp.first - (Pi - found)); j < tp.first && settled; ++j)
                settled = std::fabs(calm[static_cast<size_t>(j)] - line(j)) < 0.5 * std::fabs(pValue - iso);
            if (settled && pr_at > tp_at && iso - line(found) > tp.range) {
                const long left = ecgwave::WaveEdge(calm, Pi, std::max(stop, tp.first + flat_width - 1), -1,
                                                    static_cast<float>(line(found)), f.Span(kEdgeHalfMs),
                                                    kEdgeFraction);
                // (It carries no onset out before the P-R window: one there is an onset only where
                // the wave rises out of a quiet baseline, read below.)
                if (left >= std::min(found, limit) && left < found)
                    found = left;
            }
        }
    }
    // A pacing spike cut from the beat before the P wave (`paced` is the beat with it: a step off
    // the beat without it of more than a tenth of the QRS) is the stimulus the atria answer: the
    // wave begins after it. The cut holds the spike's samples at the level of the beat beside
    // them, on the wave's start and off the baseline before the spike, and the walk back over
    // that plateau ran on to where the beat before the spike met the level (16 ms early under an
    // electrode in motion).
    if (paced && found >= 0)
        for (long j = Pi - 1; j >= found; --j)
            if (std::fabs((*paced)[static_cast<size_t>(j)] - f.beat[static_cast<size_t>(j)]) >
                kSpikeRFraction * std::fabs(rValue - iso)) {
                found = j + 1;
                break;
            }
    // A P wave rises out of a quiet baseline: the beat before `from`, as long as the wave up to
    // its peak, lies within half its height of the baseline the wave leaves (the level, or the
    // lower baseline the walk went on to). A wave rising out of the previous beat's T wave or
    // out of a fibrillatory wave does not.
    const double height = std::fabs(pValue - iso);
    const auto quiet_before = [&](long from) {
        double before = 0.0;
        for (long j = std::max(0L, from - (Pi - from)); j < from; ++j)
            before = std::max(before, std::fabs(MeanNear(f.beat, j, smooth) - base));
        return before < 0.5 * (iso - base > height ? std::fabs(pValue - base) : height);
    };
    // (Where that baseline lies deeper under the level than the wave stands above it, the
    // wave's height is read from that baseline.)
    // An onset before the window (a wide QRS's P wave) is one only where the wave rises out of
    // such a baseline there. Where the walk met the level inside the window and only its walk
    // on below the level, onto a lower baseline, ran out before it, the wave rises from the level
    // in the window out of a trough a swing of the baseline made: on a regular rhythm that is no
    // other atrial wave, and the wave is there though where it begins is not known (under an
    // electrode in motion a guinea pig's 0.1-mV P wave at 250 bpm met the level 2 ms before it
    // began and was walked on into a trough 58 uV under the level before the window, and lost).
    // Fibrillatory waves rise out of the troughs of those before them: on an irregular rhythm
    // such a wave is none.
    if (found >= 0 && found < limit && !quiet_before(found)) {
        const bool regular = !IrregularRR(result, shortest_rr);
        if (regular && base < iso && at_level >= limit && at_level < Pi) {
            found = at_level;
            base = iso;
            unknown = true;
        } else {
            found = -1;
        }
    }
    // An unmet level: the P wave begins where the window does, when it is one: higher than a
    // twentieth of the QRS and rising out of a quiet baseline before the window. Where the window
    // opens at the previous beat's T end (found, and later than the longest P-R), the wave rises
    // out of where that T wave has ended, whose tail lies before it: at a fast rate the walk
    // back from the peak reaches that T end a sample or two before the wave begins, on the
    // baseline between them too short for the level's meeting to be told (a P wave beginning
    // 4 ms after the T end at 150 bpm was missed). A P wave rises about as long as it falls: one
    // that rises from there for a shorter time by more than half again began under that T wave's
    // tail, or the T end found lies on the wave's own rise.
    const bool opens_at_t_end = t_end_known && after_t > std::max({limit, past, 0L}) &&
                                kPWaveAlike * static_cast<double>(Pi - after_t) >= result[28] - static_cast<double>(Pi);
    if (found < 0) {
        if (!(height > kPWaveOpenRFraction * std::fabs(rValue - iso)) ||
            (!opens_at_t_end && !quiet_before(std::max({limit, past, 0L})))) {
            result[26] = result[27] = result[28] = kNone;
            return within_group_noise(std::max(Pi - smooth, 0L), std::min(Pi + smooth, f.n - 1)) ? Limit::WithinNoise
                                                                                              : Limit::NoWave;
        }
        found = opens_at_t_end ? after_t : std::max({limit, past, 1L});
    }
    // A P wave rises from where it begins: within a reader's tolerance before its onset the beat
    // lies within half the wave's height of the baseline the wave leaves (after the previous
    // beat's T wave). On a beat whose noise the walk was smoothed against, one standing higher
    // there shows that the walk back from the peak ended on a dip of the noise to the level on
    // the wave's own rise, and that the wave began earlier, where the noise hides its start (a
    // low-voltage P wave of 36 uV under an electrode in motion read -152 ms for -200). (On a
    // quiet beat the wave may rise out of the previous T wave's tail: it begins where it meets
    // that tail.)
    if (found >= 0 && noisy && pValue > base) {
        double before = 0.0;
        for (long j = std::max({0L, found - f.Span(kPOnsetToleranceMs), after_t}); j < found; ++j)
            before = std::max(before, MeanNear(f.beat, j, smooth) - base);
        unknown = unknown || before > 0.5 * (pValue - base);
    }
    // The P wave begins before its peak.
    result[26] = std::min(std::max(found, 1L), Pi);
    // A ripple of the baseline is no P wave: too low against the noise of the flattest stretch
    // before the QRS or against the QRS, or too short (its end no later than the QRS onset). One
    // within the baseline's noise is no wave that can be told from it: the window holds only the
    // noise, or a P wave no higher than the noise. At a fast rate the
    // P-R window holds the previous beat's T wave, whose gentle fall at the window's middle level
    // can pass for its flattest stretch: the stretch after that T wave, when known, is also
    // looked at, and the flatter of the two is the baseline (the stretch after the T wave may be
    // too short to hold one clear of the P wave's flanks).
    const long onset = std::max(to, 1L);
    const long flat_width = f.Span(kFlatMs);
    const long flat_from = std::max(0L, static_cast<long>(onset - f.pr));
    ecgwave::Stretch flat = ecgwave::FlattestStretch(f.beat, flat_from, onset, flat_width);
    if (after_t > flat_from && onset - after_t >= flat_width) {
        const ecgwave::Stretch after = ecgwave::FlattestStretch(f.beat, after_t, onset, flat_width);
        if (after.range < flat.range)
            flat = after;
    }
    const double width = (std::min(result[28], static_cast<double>(onset)) - result[26]) * 1000.0 / f.rate;
    // The P wave is broad: where it stands, over the 4 ms either side of its peak (as it is read
    // against the QRS below), the white noise whose range the flattest stretch shows is smaller by
    // the root of the samples averaged. Under the noise of a few averaged beats the highest sample
    // of a P wave of 0.12 mV, or of 36 uV under mains hum, may lie within twice the range, as the
    // noise took it down, where the wave itself stands clear of twice that share of it. Such a
    // wave is a P wave only where it also shows a P wave's end: back at the level with a PR
    // segment (a flattest stretch's length) before the QRS. A fibrillatory wave's crest, or a
    // swing, running on into the QRS does not.
    const double peak_level = MeanNear(f.beat, Pi, smooth);
    const double averaged_range = flat.range / std::sqrt(2.0 * static_cast<double>(smooth) + 1.0);
    // Over one period of 50 Hz mains (20 ms) a P wave's rounded top keeps nearly all its height,
    // while the beat's mean there holds none of the hum and less of the white noise again: the
    // root of the samples so averaged (a third at 500 samples/s). A low P wave under mains hum
    // stands clear of twice that share of the range at the crest of the mean, climbed to from
    // the highest sample within the window, where the beat over 4 ms either side of that sample
    // does not stand clear of twice its share (a P wave of 36 uV under 25 uV of noise and 10 uV
    // of hum, averaged five beats a group: 24 uV up against 20, and 26 against 28).
    const double mains = std::max(1.0, f.rate / kMainsFrequencies[0]);
    const auto sample_at = [&](long k) { return static_cast<double>(f.At(std::clamp(k, 0L, f.n - 1))); };
    const double sense = pValue >= iso ? 1.0 : -1.0;
    const auto over_mains = [&](long k) { return sense * PeriodMean(sample_at, k, mains); };
    long crest = Pi;
    while (crest > start && over_mains(crest - 1) > over_mains(crest))
        --crest;
    if (crest == Pi)
        while (crest + 1 < to && over_mains(crest + 1) > over_mains(crest))
            ++crest;
    // Each height is read from the baseline the wave leaves (`base`: the level, or the lower
    // baseline the walk went on to), which the noise of a few averaged beats puts a few
    // microvolts off the level (a low P wave of 36 uV under mains hum at 50 bpm and 250
    // samples/s, its baseline 2 uV under the level, was missed: its crest, read from the level,
    // fell 0.1 uV short of twice that share of the range).
    const double crest_height = std::fabs(sense * over_mains(crest) - base);
    const bool ends_before_qrs = result[28] + static_cast<double>(flat_width) <= static_cast<double>(onset);
    if (!(std::fabs(pValue - base) > kPWaveNoiseFactor * flat.range) &&
        !(ends_before_qrs && (std::fabs(peak_level - base) > kPWaveNoiseFactor * averaged_range ||
                              crest_height > kPWaveNoiseFactor * flat.range / std::sqrt(mains)))) {
        result[26] = result[27] = result[28] = kNone;
        return Limit::WithinNoise;
    }
    // The P wave stands on the baseline either side of it: the straight line from the TP level
    // before it (the flattest 20 ms after the previous beat's T wave, within as long as the wave
    // rises before its onset) to the PR level after it (the mean from where its fall has run out
    // to the QRS), where both can be read; beyond either stretch the line holds that stretch's
    // level. Its height, against the QRS, the averaged beats' spread and the waves beside it, is
    // read from that line. The level alone is one flat stretch, which a slow swing of the
    // baseline (an electrode in motion, a wander) lifts or tilts: a PR segment lifted 70 uV above
    // the TP segment passed for the next fibrillatory wave, or took the wave's height under a
    // twenty-fifth of its QRS. On a still baseline both levels are the level. Where the walk
    // back went on below the level to a lower baseline the wave leaves (`base`), that baseline
    // at the onset is the TP level: the stretch before it is whatever the wave rose out of (on
    // a fibrillating atrium, the previous wave's falling flank, whose flattest 20 ms at 250
    // samples/s lay 40 uV up that flank and took the wave before for one half as high).
    double tp_level = iso;
    double tp_at = 0.0;
    double pr_level = iso;
    double pr_at = 0.0;
    bool on_line = false;
    long fall_end = -1;
    {
        const long b0 = static_cast<long>(result[26]);
        const long tp_from = std::max({0L, after_t, b0 - (Pi - b0) - flat_width});
        const long pr_to = to - f.Span(kEdgeHalfMs);
        const ecgwave::Stretch tp = b0 - tp_from >= flat_width
                                        ? ecgwave::FlattestStretch(f.beat, tp_from, b0, flat_width)
                                        : ecgwave::Stretch{};
        // The wave's fall runs out on the PR level: where that lies below the level (read on
        // the wave's own gentle foot), the fall is followed again down to it.
        double fall_to = iso;
        for (int pass = 0; pass < 2 && tp.first >= 0; ++pass) {
            fall_end = ecgwave::WaveEdge(f.beat, Pi, to, 1, static_cast<float>(fall_to), f.Span(kEdgeHalfMs),
                                         kEdgeFraction);
            const long pr_from =
                std::max(static_cast<long>(std::min(result[28], static_cast<double>(onset))) + 1, fall_end);
            if (fall_end < 0 || pr_to - pr_from < flat_width) {
                on_line = false;
                break;
            }
            double sum = 0.0;
            for (long j = pr_from; j < pr_to; ++j)
                sum += f.At(j);
            tp_level = base < iso ? base : tp.level;
            tp_at = base < iso ? static_cast<double>(b0)
                               : static_cast<double>(tp.first) + 0.5 * static_cast<double>(flat_width - 1);
            pr_level = sum / static_cast<double>(pr_to - pr_from);
            pr_at = 0.5 * static_cast<double>(pr_from + pr_to - 1);
            on_line = pr_at > tp_at;
            if (!(pr_level < fall_to))
                break;
            fall_to = pr_level;
        }
    }
    const auto baseline = [&](long j) {
        if (!on_line)
            return iso;
        const double x = std::clamp((static_cast<double>(j) - tp_at) / (pr_at - tp_at), 0.0, 1.0);
        return tp_level + x * (pr_level - tp_level);
    };
    // Against the QRS the wave's height is read where it stands, over 8 ms either side of its
    // peak, as the onset's precision reads it (PRiseWithinOnsetSpread): a P wave's rounded top
    // keeps nearly all its height over that span (97 % of a human P wave's), while the peak,
    // the highest of the beat's means over 4 ms either side, is the one the noise lifted most (a
    // crest of 23 uV on a slow swing under an electrode in motion at 360 samples/s, a 3-sample
    // mean there, stood 44 uV up at its peak and passed for a P wave 89 ms before the QRS). A
    // wave is no higher than it rises out of where it begins: a bump on the previous T wave's
    // falling tail, or a fibrillatory wave's crest beginning high above the level, rises a few
    // microvolts, where a P wave on that tail rises as high as a P wave does. A wave is too low
    // only where it stands lower than a twenty-fifth of the QRS by more than the white noise that
    // mean over 8 ms keeps (the beat's, over the root of the samples averaged): the level it is
    // read from is itself one draw of the noise, and a P wave of 120 uV at 150 bpm under mains
    // hum, whose level lay up its own flank, stood 36 uV up over 8 ms against 37 and 4 uV of
    // that noise. (Against the averaged beats' spread, read over the 4 ms either side of the
    // peak, the height is read over the same span.)
    const auto height_of = [&](double top) {
        double h = std::fabs(top - baseline(Pi));
        if (top > baseline(Pi))
            h = std::min(h, top - MeanNear(f.beat, static_cast<long>(result[26]), smooth));
        return h;
    };
    const double wave_height = height_of(peak_level);
    const double top_level = MeanNear(f.beat, Pi, f.Span(kEdgeHalfMs));
    const double top_noise = WhiteNoise(f.beat, std::max(start, 1L), to) /
                             std::sqrt(2.0 * static_cast<double>(f.Span(kEdgeHalfMs)) + 1.0);
    const double top_height = height_of(top_level) + top_noise;
    if (!(width >= kPWaveShortestMs * f.scale.qrs) || !(top_height > kPWaveLeastRFraction * std::fabs(rValue - iso))) {
        // A wave too short for a P wave (what a pacing spike's averaging leaves, a blip) is no
        // P wave; one may follow it.
        const long short_end = static_cast<long>(std::min(result[28], static_cast<double>(onset)));
        result[26] = result[27] = result[28] = kNone;
        if (!(width >= kPWaveShortestMs * f.scale.qrs) && short_end > start && short_end < to)
            return FindPWaveAfter(f, iso, Qi, qBegin, result, level_spread, short_end, paced, shortest_rr,
                                  onset_unknown);
        return Limit::Noise;
    }
    // A wave as low as the lowest P waves (no higher than a twentieth of its QRS) is one only where
    // the averaged beats agree on it: where it stands, over the 4 ms either side, it is higher than
    // twice their standard error there (each beat measured from its own baseline). No higher, the
    // noise and the slow swings of a few averaged beats (an electrode in motion), with the
    // fibrillatory waves they keep, make such a wave as readily. (`height`: how high the wave
    // stands there. A wave ruled out below as one of several alike, or as one running on into
    // the QRS, is put down to the baseline's noise where it rises out of where it begins by no
    // more than that: the noise's crests beside a low P wave make such waves as readily as a
    // fibrillating atrium does, and a P wave that low is hidden in them.)
    const auto within_spread = [&](double height) {
        if (!level_spread || Pi >= static_cast<long>(level_spread->size()))
            return false;
        const long last = static_cast<long>(level_spread->size()) - 1;
        double squares = 0.0;
        long count = 0;
        for (long j = std::max(0L, Pi - smooth); j <= std::min(Pi + smooth, last); ++j, ++count)
            squares += std::pow((*level_spread)[static_cast<size_t>(j)], 2);
        return count > 0 && !(height > kPWaveAgreeSpreads * std::sqrt(squares / count));
    };
    // Where the ventricles beat irregularly (the shortest R-R of the averaged beats more than a
    // tenth under their mean), the atria may be fibrillating: their waves, which no QRS follows at
    // a fixed time, lie at another place in each beat, and what the average keeps of them is
    // about as high as the beats' standard error there, whatever their height against the QRS
    // (a crest of 69 uV, a fifteenth of its QRS). A P wave stands at its place in every beat:
    // there any wave is one only where the beats agree on it.
    const bool irregular = IrregularRR(result, shortest_rr);
    if ((irregular || !(wave_height > kPWaveOpenRFraction * std::fabs(rValue - iso))) &&
        within_spread(std::fabs(peak_level - baseline(Pi)))) {
        result[26] = result[27] = result[28] = kNone;
        return Limit::WithinNoise;
    }
    // A P wave stands out from the baseline after it: on a fibrillating atrium the stretch after
    // the highest wave's fall (as long as that wave at most, and short of the QRS) holds the next
    // wave, nearly as high, where a P wave is followed by a PR segment at the level or below it.
    // (The stretch before it may hold the previous beat's T wave.)
    const long b = static_cast<long>(result[26]);
    const long e = static_cast<long>(std::min(result[28], static_cast<double>(onset)));
    const long span = std::max(e - b, 1L);
    // The P wave's own fall runs on past its end (a percentage of its height): the stretch after
    // it begins where that fall has run out.
    const long back = ecgwave::WaveEdge(f.beat, Pi, to, 1, static_cast<float>(iso), f.Span(kEdgeHalfMs),
                                        kEdgeFraction);
    // The atria have done before the ventricles begin: a P wave's fall has run out (met the level
    // or eased) before the QRS onset, and has come down to the wave's end (its percentage of the
    // height) before it. A wave still falling into the QRS (a fibrillatory wave's crest just
    // before it), or one whose fall eases on a plateau still near its height and runs on into
    // the QRS there (a crest of 48 uV whose fall eased 35 uV up, under an electrode in motion),
    // is none.
    if (back < 0 || result[28] >= static_cast<double>(to)) {
        result[26] = result[27] = result[28] = kNone;
        return within_spread(wave_height) ? Limit::WithinNoise : Limit::Fibrillation;
    }
    const long after = std::max(
        {e + 1, static_cast<long>(std::min(calm_end, static_cast<double>(onset))) + 1, back, on_line ? fall_end : -1L});
    double beside = 0.0;
    for (long j = after; j < std::min(after + span, to - f.Span(kEdgeHalfMs)); ++j)
        beside = std::max(beside, MeanNear(f.beat, j, smooth) - baseline(j));
    if (!(std::fabs(pValue - baseline(Pi)) > kPWaveClearFactor * beside)) {
        result[26] = result[27] = result[28] = kNone;
        return within_spread(wave_height) ? Limit::WithinNoise : Limit::Fibrillation;
    }
    // A P wave is one wave: on a fibrillating atrium the highest wave of the window is preceded,
    // about one wave's period back, by another alike: a peak (not a flank at the edge of the
    // stretch searched) as high within half again, with a trough below the level between them
    // that the wave before falls to about as fast as the highest one rises from it. A
    // fibrillatory wave rises from its trough for half its period, so the wave before peaks about
    // as long before that trough as the highest one peaks after it: it is sought within a
    // quarter of a period either side of there (the trough itself within three of the highest
    // wave's rises before its peak), after the previous beat's T wave when known. Between the
    // previous beat's T end and a P wave the baseline is flat: a wave there, after a T end found,
    // may stand higher than the highest one by any amount (where only the previous T wave's peak
    // is known, a higher wave may be that T wave). Where the wave rises out of a baseline below
    // the level (`base`), the line begins at that baseline, the trough itself: the trough is
    // then one below the level.
    {
        const long rise = std::max(Pi - b, 1L);
        long trough_at = b;
        for (long j = std::max({0L, Pi - 3 * rise, after_t}); j <= b; ++j)
            if (MeanNear(f.beat, j, smooth) < MeanNear(f.beat, trough_at, smooth))
                trough_at = j;
        const long half = std::max(Pi - trough_at, 1L);
        const long lo = std::max({0L, trough_at - 3 * half / 2, after_t});
        const long hi = trough_at - half / 2;
        long prev = -1;
        double prev_value = -std::numeric_limits<double>::infinity();
        for (long j = lo; j <= hi; ++j) {
            const double v = MeanNear(f.beat, j, smooth);
            if (v > prev_value) {
                prev_value = v;
                prev = j;
            }
        }
        if (prev > lo && prev < hi) {
            double trough = std::numeric_limits<double>::infinity();
            long low = prev;
            for (long j = prev; j <= Pi; ++j) {
                const double v = MeanNear(f.beat, j, smooth);
                if (v < trough) {
                    trough = v;
                    low = j;
                }
            }
            const double h = pValue - baseline(Pi);
            const double fall = static_cast<double>(low - prev);
            const double up = static_cast<double>(Pi - low);
            const double before = prev_value - baseline(prev);
            const bool not_higher = before < h * kPWaveAlike || t_end_known;
            const double trough_below = base < iso ? iso : baseline(low);
            if (h > 0.0 && (before > h / kPWaveAlike || (irregular && before > 0.0)) && not_higher && trough < trough_below &&
                fall < kPWaveAlike * up && up < kPWaveAlike * fall) {
                // Two alike waves no higher than twice the averaged beats' standard error are the
                // noise's and the swings' as readily as a fibrillating atrium's.
                result[26] = result[27] = result[28] = kNone;
                return within_spread(wave_height) ? Limit::WithinNoise : Limit::Fibrillation;
            }
        }
    }
    // On a fibrillating atrium the baseline between the previous T wave and the QRS holds the
    // fibrillatory waves, which come at 4 to 9 Hz and repeat their shape from one to the next,
    // where a P wave is one wave on a flat baseline: a wave the stretch one such period before it
    // (after the previous beat's T wave) repeats, its correlation with it over the wave's span
    // above a half and its range at least half the wave's (fibrillatory waves are alike), is the
    // next fibrillatory wave (a crest of 61 uV under mains hum at 75 bpm, the waves 174 ms
    // apart, and one under an electrode in motion at 50 bpm, 158 ms apart, were read as P waves).
    if (irregular) {
        const auto level_at = [&](long k) { return MeanNear(f.beat, k, smooth); };
        double wave_low = std::numeric_limits<double>::infinity();
        double wave_high = -std::numeric_limits<double>::infinity();
        for (long k = b; k <= e; ++k) {
            wave_low = std::min(wave_low, level_at(k));
            wave_high = std::max(wave_high, level_at(k));
        }
        const double count = static_cast<double>(e - b + 1);
        for (long lag = f.Samples(1000.0 / kFWaveHighestHz); lag <= f.Samples(1000.0 / kFWaveLowestHz); ++lag) {
            if (b - lag < std::max(after_t, 0L) || e <= b)
                break;
            double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
            double low = std::numeric_limits<double>::infinity();
            double high = -std::numeric_limits<double>::infinity();
            for (long k = b; k <= e; ++k) {
                const double x = level_at(k);
                const double y = level_at(k - lag);
                sx += x;
                sy += y;
                sxx += x * x;
                syy += y * y;
                sxy += x * y;
                low = std::min(low, y);
                high = std::max(high, y);
            }
            const double vx = sxx - sx * sx / count;
            const double vy = syy - sy * sy / count;
            if (!(vx > 0.0) || !(vy > 0.0))
                continue;
            const double correlation = (sxy - sx * sy / count) / std::sqrt(vx * vy);
            if (correlation > kFWaveRepeats && kPWaveClearFactor * (high - low) >= wave_high - wave_low) {
                result[26] = result[27] = result[28] = kNone;
                return within_spread(wave_height) ? Limit::WithinNoise : Limit::Fibrillation;
            }
        }
    }
    if (onset_unknown)
        *onset_unknown = unknown;
    return Limit::Found;
}

// The P wave (FindPWaveAfter), sought after the previous beat's T end where that is known. A T
// end read too late (a T wave's tail under mains hum taken on for 100 ms) lies in this beat's P
// wave, and the stretch after it holds none. Where that T end leaves less than the shortest P-R
// before the QRS, it leaves no room for the P wave of a beat the atria conduct: the P wave is
// then sought after the previous T wave's peak instead, within the longest P-R, and one found
// that begins before that T end and ends no earlier is this beat's P wave (the previous T wave
// ends before the next P wave begins). (An inverted T wave at 150 bpm under hum at 250
// samples/s, its end read at 312 ms for 215, left the P wave missed.) The atria are not excited
// again before the ventricles have begun to recover: a wave so found that begins before the
// previous T wave's peak, on its rise or at the window's first sample 100 ms after the previous
// R, is that T wave and the waves on it (fibrillating atria at 150 bpm under hum or motion).
CAutoMarkCalculation::PWaveLimit FindPWave(const BeatFrame& f, double iso, long Qi, long qBegin,
                                           std::vector<double>& result, const std::vector<float>* level_spread,
                                           long past = -1, const std::deque<float>* paced = nullptr,
                                           double shortest_rr = std::numeric_limits<double>::quiet_NaN(),
                                           bool* onset_unknown = nullptr)
{
    using Limit = CAutoMarkCalculation::PWaveLimit;
    const Limit found = FindPWaveAfter(f, iso, Qi, qBegin, result, level_spread, past, paced, shortest_rr,
                                       onset_unknown);
    double rr = result[3] * f.rate / 1000.0;
    if (std::isfinite(rr) && shortest_rr > 0.0)
        rr = std::min(rr, (shortest_rr + kTEndToleranceMs * f.scale.qrs) * f.rate / 1000.0);
    const bool irregular = IrregularRR(result, shortest_rr);
    if (found == Limit::Found || irregular || !std::isfinite(result[36]) || !std::isfinite(result[35]) ||
        !std::isfinite(rr) || !(rr > 0.0))
        return found;
    const double t_end = std::floor(result[36] - rr);
    if (!(t_end > static_cast<double>(qBegin - f.Span(kShortestPrMs))))
        return found;
    std::vector<double> again = result;
    again[36] = std::numeric_limits<double>::quiet_NaN();
    bool unknown = false;
    const Limit by_peak = FindPWaveAfter(f, iso, Qi, qBegin, again, level_spread, past, paced, shortest_rr,
                                         onset_unknown ? &unknown : nullptr);
    const double t_peak = result[35] - rr;
    if (by_peak != Limit::Found || !std::isfinite(again[26]) || !(again[26] < t_end) || again[28] < t_end ||
        !(again[26] > t_peak))
        return found;
    for (const size_t e : {26u, 27u, 28u})
        result[e] = again[e];
    if (onset_unknown)
        *onset_unknown = unknown;
    return Limit::Found;
}

// Whether the beat's P onset (entry 26) was traced on the beat averaged over kPOnsetSmoothMs
// either side: its noise (what that averaging takes off it from the P-R window to the QRS) is
// above a twentieth of the P wave's height (from the level, entry 37, to the P peak, entry 27).
bool POnsetTracedCalm(const BeatFrame& f, const std::vector<double>& result)
{
    if (!std::isfinite(result[27]) || !std::isfinite(result[37]))
        return false;
    const long window = std::max(0L, static_cast<long>(f.R - f.pr));
    const long qrs_onset = std::isfinite(result[29]) ? Position(result[29], f.n) : f.R;
    return NoiseOffCalmBeat(f, window, qrs_onset) >
           kPOnsetNoiseFraction * std::fabs(f.At(Position(result[27], f.n)) - result[37]);
}

// How far the beats' baselines moved, beyond their noise, at the stretch [first, last] of the
// P wave's lower half, where their spread about their own baselines averages `level2` (squared).
// Each beat's baseline is the mean of its samples over 20 ms (a whole period of 50 Hz mains)
// ending a QRS width before R. There each beat lies off its baseline by its white noise and by
// the hum it holds at its own phase of the mains (beats come at any phase, so that hum does not
// cancel in their spread as it does in their mean), and hardly by what an electrode's swings
// move in 20 ms; elsewhere by the same noise and hum, and by what the baseline moved. The
// spread over the baseline's own stretch, read off the same samples, is then the noise's share
// of the spread elsewhere: a sample in the stretch is one of those its beat's mean is read over,
// whose white noise shifts every other sample of the beat alike, (N + 1) / (N - 1) times less of
// it for N samples. The averaged beat's bends (`bends`, which serve where that stretch is not at
// hand) are not of the beats' samples: under 25 uV of noise and 50 Hz hum they read 0 to 1 uV
// where the five beats' spread held 11 uV of white noise and 3 of hum, which passed for
// baselines moved by 10 to 12 uV.
double BaselinesMoved(const BeatFrame& f, const std::vector<float>& level_spread, double level2, double bends2,
                      long first, long last)
{
    const ecgwave::BaselineStretch stretch = ecgwave::BaselineStretchBefore(f.R, std::lround(f.qrs), f.rate);
    const long count = stretch.count;
    const long start = stretch.start;
    double noise2 = bends2;
    if (count >= 3 && start >= 0 && static_cast<size_t>(start + count) <= level_spread.size() &&
        (start > last || start + count <= first)) {
        double still2 = 0.0;
        for (long k = start; k < start + count; ++k)
            still2 += std::pow(level_spread[static_cast<size_t>(k)], 2);
        still2 /= static_cast<double>(count);
        const double n = static_cast<double>(count);
        noise2 = std::max(noise2, still2 * (n + 1.0) / (n - 1.0));
    }
    return std::sqrt(std::max(0.0, level2 - noise2));
}

// The slope of the line least squares fit to the beat over [from, to) and its standard error
// (both per sample), from the white noise `white` of a sample or what scatters about the line,
// whichever is the larger; zero slope and error where fewer than four samples lie there.
struct LineSlope
{
    double slope = 0.0;
    double error = 0.0;
};
LineSlope SlopeOver(const BeatFrame& f, long from, long to, double white)
{
    LineSlope out;
    from = std::max(from, 0L);
    to = std::min(to, f.n);
    if (to - from < 4)
        return out;
    const automark::StraightLine line = automark::FitStraightLine(f.beat, from, to - 1);
    out.slope = line.slope;
    // What scatters about the line, its variance widened by its neighbours' correlation as a
    // slow noise's is ((1 + r) / (1 - r), r the lag-one correlation), where that exceeds the
    // white noise.
    double residual = 0.0;
    double lagged = 0.0;
    double last = 0.0;
    for (long k = from; k < to; ++k) {
        const double v = f.At(k) - line.At(static_cast<double>(k));
        residual += v * v;
        if (k > from)
            lagged += v * last;
        last = v;
    }
    const double r = residual > 0.0 ? std::clamp(lagged / residual, 0.0, 0.99) : 0.0;
    const double scatter2 = (1.0 + r) / (1.0 - r) * residual / static_cast<double>(to - from - 2);
    out.error = std::sqrt(std::max(white * white, scatter2) / line.moment);
    return out;
}

// An averaged beat's P onset is only as sure as its beats agree on the wave's start. Where the
// beat's noise is above a twentieth of the P wave's height, the walk back to the onset goes over
// the smoothed beat, and an onset it ends late lies on the wave's steeper flank, where the rise
// over the tolerance after it looks clear of the noise. The wave's own rise over the tolerance
// from where it begins is then read from its height H and its width at half that height, W/2,
// not from that point: a wave leaving its level smoothly, as a raised cosine of that height and
// width does, rises by pi^2 H t^2 / W^2 over a time t from its start. Where that rise is less
// than `onset_spread` at the onset (how far the average's step over the tolerance there may lie
// off that of all such beats: the noise, an electrode in motion), the onset cannot be told to
// within the tolerance, unless the wave's rise fitted as a whole tells it (below; `level_spread`,
// the beats' spread about their own baselines, when given). Height and width are read on the
// beat averaged over 8 ms either side, which the noise hardly moves. `walk_hidden`: the noise
// hides the rise after the walk's onset (NoiseHidesPOnset); it stays hidden unless the fit tells
// the onset.
bool PRiseWithinOnsetSpread(const BeatFrame& f, std::vector<double>& result, const std::vector<float>& onset_spread,
                            const std::vector<float>* level_spread = nullptr, bool walk_hidden = false,
                            bool* fit_told = nullptr)
{
    if (!std::isfinite(result[26]) || !POnsetTracedCalm(f, result))
        return walk_hidden;
    const long j = Position(result[26], f.n);
    const long peak = Position(result[27], f.n);
    const double iso = result[37];
    const long smooth = f.Span(kEdgeHalfMs);
    const double height = MeanNear(f.beat, peak, smooth) - iso;
    if (!(std::fabs(height) > 0.0))
        return walk_hidden;
    const auto above_half = [&](long k) { return (MeanNear(f.beat, k, smooth) - iso) / height > 0.5; };
    long lo = peak;
    long hi = peak;
    while (lo > 0 && above_half(lo - 1))
        --lo;
    while (hi + 1 < f.n && above_half(hi + 1))
        ++hi;
    const double width = 2.0 * static_cast<double>(hi - lo + 1) * 1000.0 / f.rate;
    const double pi = std::acos(-1.0);
    const double precision = POnsetPrecisionMs(f);
    const double rise = pi * pi * std::fabs(height) * precision * precision / (width * width);
    // The averaged beat itself also holds noise at the onset that its beats' spread does not
    // show: mains hum locked to the beats stays whole in every beat alike, and what of the white
    // noise and the motion a few beats' average keeps is one draw, whatever the spread it came
    // from. That noise, on the beat the onset was traced on over the baseline before it, and the
    // spread are independent: their root sum of squares is how far the average's step over the
    // tolerance may lie off the wave's own rise.
    const double noise = NoiseOnSmoothedBeat(f, j - f.Span(kFlatMs), j, f.Span(kPOnsetSmoothMs));
    // (Where the wave's rise is larger, the walk's onset is told from the noise: it is kept where
    // it agrees with the fitted wave's start, below.)
    const bool walk_sure =
        !walk_hidden && !(rise < std::hypot(static_cast<double>(onset_spread[static_cast<size_t>(j)]), noise));
    // The walk's onset is then one draw of the noise where the wave barely rises. The wave's
    // lower half, from its start to its half height, rises ever steeper, and where it is steep the
    // noise moves it little in time: the raised cosine of the wave's height and width, shifted
    // to fit the beat over that half in least squares, begins where the wave does, to within the
    // noise over its slope there. Where twice that standard error is within a reader's tolerance,
    // the fitted onset is where the wave begins (entry 26 is moved there, and the onset shown).
    // Where the wave rises clear of the noise, the walk back over the smoothed beat may still go
    // on past its start, below the level and on into a dip of the noise, or stop short of it on a
    // crest of the noise up the wave's gentle foot: the walk reads one sample where the rise over
    // the tolerance clears the noise, the fit all of the lower half. An onset lying off where
    // the fit, so sure, has the wave begin by more than two of the fit's standard errors is such
    // a dip or crest, and the fit's is taken (-212 ms for -200 under an electrode in motion at
    // 250 samples/s, -217 for -200 under 10 uV of noise at 360, -236 for -220 under 10 uV on a
    // low-voltage lead, -189 for -200 there at 360 samples/s, -197 for -210 on a QS lead under
    // mains hum at 360).
    const double rate_ms = f.rate / 1000.0;
    const double sense = height > 0.0 ? 1.0 : -1.0;
    const auto rel = [&](double k) { // the smoothed beat's share of the height, between samples too
        const long k0 = std::clamp(static_cast<long>(std::floor(k)), 0L, f.n - 1);
        const long k1 = std::min(k0 + 1, f.n - 1);
        const double a = (MeanNear(f.beat, k0, smooth) - iso) / height;
        const double b = (MeanNear(f.beat, k1, smooth) - iso) / height;
        return a + (k - static_cast<double>(k0)) * (b - a);
    };
    // Where the beat crosses half height on either side of the peak, between samples.
    const auto crossing = [&](long inside, long outside) {
        const double a = rel(static_cast<double>(inside));
        const double b = rel(static_cast<double>(outside));
        const double x = a != b ? (a - 0.5) / (a - b) : 0.0;
        return static_cast<double>(inside) + x * static_cast<double>(outside - inside);
    };
    if (lo < 1 || hi + 1 >= f.n)
        return !walk_sure;
    double up = crossing(lo, lo - 1);
    const double down = crossing(hi, hi + 1);
    double span = 2.0 * (down - up); // the raised cosine's whole width, samples
    // The wave's height the fit rises to: the peak's, or a notched wave's first lobe's.
    double lobe_height = std::fabs(height);
    // A notched wave (two lobes, the second the higher) rises as its first lobe does, not as the
    // whole wave's width at half its height says: a P wave whose lobes, 60 ms wide each and 40 ms
    // apart, both stood above half the peak's height was fitted as one raised cosine 136 ms wide,
    // which rises to half height in 34 ms where the first lobe took 17, and began 15 ms early
    // under mains hum. Where the smoothed beat turns down between its half-height crossing and
    // the peak by more than twice the noise beside the onset and a tenth of the wave's height,
    // the fit is that lobe's: its top's height, and a raised cosine whose half height (where the
    // beat crosses half that top) lies a quarter of its width before that top.
    {
        const auto off = [&](long k) { return sense * (MeanNear(f.beat, k, smooth) - iso); };
        const double dip = PLobeClear(noise, height);
        long top = std::max(1L, static_cast<long>(std::floor(up)));
        for (long k = top; k < peak; ++k) {
            if (off(k) > off(top))
                top = k;
            else if (off(top) - off(k) > dip) {
                const double half = 0.5 * off(top);
                long inside = top;
                while (inside > 1 && off(inside - 1) > half)
                    --inside;
                const double a = off(inside);
                const double b = off(inside - 1);
                up = static_cast<double>(inside) - (a != b ? (a - half) / (a - b) : 0.0);
                span = 4.0 * (static_cast<double>(top) - up);
                lobe_height = off(top);
                break;
            }
        }
    }
    if (!(span > 4.0))
        return !walk_sure;
    const double two_pi = 2.0 * pi;
    const auto model = [&](double k, double t0) {
        const double x = k - t0;
        return x <= 0.0 ? 0.0 : x >= 0.5 * span ? 1.0 : 0.5 * (1.0 - std::cos(two_pi * x / span));
    };
    // The baseline the wave leaves lies after the previous beat's T wave: at a fast rate the
    // half's stretch before the onset reaches back into that T wave's tail (a biphasic T
    // wave's second lobe, 15 ms before the P wave at 150 bpm), which is no part of it. (A T end
    // after the walk's onset lies in the wave itself: it bounds nothing.)
    long first = static_cast<long>(std::floor(up - 0.5 * span));
    const long last = static_cast<long>(std::floor(up));
    {
        const double rr = result[3] * f.rate / 1000.0;
        const double previous_t_end = result[36] - rr;
        if (std::isfinite(previous_t_end) && rr > 0.0 && previous_t_end < static_cast<double>(j))
            first = std::max(first, static_cast<long>(std::floor(previous_t_end)) + 1);
    }
    if (first < 1 || last <= first || !level_spread || static_cast<size_t>(last) >= level_spread->size())
        return !walk_sure;
    const long qrs_onset = std::isfinite(result[29]) ? Position(result[29], f.n) : f.R;
    const double bends = WhiteNoise(f.beat, 1, std::max(last + 1, qrs_onset));
    // The baseline the wave leaves may itself be moving: an electrode's swing rising or falling
    // under the wave's start. A flat baseline fitted beside a sloping one takes the swing's rise
    // under the wave's foot for the wave's, and the start moves by some 0.4 s T^2 / H for a slope
    // s, a rise time T (start to peak) and a height H: at 75 bpm under an electrode in motion, a
    // swing rising 35 uV over the 30 ms before a P wave of 0.12 mV had the fit begin it 13 ms
    // early (-213 ms for -200; read against the swing, -206). The swing is followed where its
    // slope over the wave's rise time before the start stands out of what the noise makes of a
    // slope there by two standard errors: the fit then reads the wave against that line, and the
    // slope's own error moves the start as a slope does (below). A slope within the noise is not
    // told from it, and the baseline is taken flat. The stretch lies after the previous beat's T
    // wave, whose end is known to within a T end's tolerance: its tail, falling into the P-R
    // window at 150 bpm, is no swing (read as one, it put the P wave 12 ms early).
    LineSlope swing;
    const long swing_to = static_cast<long>(std::floor(std::min(up - 0.25 * span, static_cast<double>(j))));
    {
        long swing_from = swing_to - std::lround(0.5 * span);
        const double rr = result[3] * f.rate / 1000.0;
        const double previous_t_end = result[36] - rr;
        if (std::isfinite(previous_t_end) && rr > 0.0)
            swing_from = std::max(swing_from, static_cast<long>(std::floor(previous_t_end)) + f.Span(kTEndToleranceMs));
        swing = SlopeOver(f, swing_from, swing_to, bends);
        if (!(std::fabs(swing.slope) > 2.0 * swing.error))
            swing = {};
    }
    const auto base = [&](long k) { // the beat off the level, along the wave's sense, less the swing
        return sense * (f.At(k) - iso - swing.slope * static_cast<double>(k - swing_to));
    };
    // The wave leaves its own baseline, which the average's noise, a wander or the swings of an
    // electrode put a few microvolts off the level read elsewhere: with the wave's height and
    // width from the level, the fit places the start and that baseline together (the lift d
    // before the start, the wave rising from it to the height: d + (H - d) m(t)). Where the
    // level alone was the baseline, a baseline lying 5 uV under it under 10 uV of noise moved
    // the fitted start 5 ms late, and what the beat lay off the level was counted again as
    // doubt of the start, which left low P waves' starts empty that the fit reads within the
    // tolerance.
    const double h = lobe_height;
    const auto lift_at = [&](double t0) { // the baseline's lift that fits best with a start at t0
        double along = 0.0;
        double flats = 0.0;
        for (long k = first; k <= last; ++k) {
            const double m = model(static_cast<double>(k), t0);
            along += (base(k) - h * m) * (1.0 - m);
            flats += (1.0 - m) * (1.0 - m);
        }
        return flats > 0.0 ? along / flats : 0.0;
    };
    const double guess = up - 0.25 * span;
    const double reach = 2.0 * precision * rate_ms;
    double best = guess;
    double lift = 0.0;
    double best_squares = std::numeric_limits<double>::max();
    for (double t0 = guess - reach; t0 <= guess + reach; t0 += 0.05) {
        const double d = lift_at(t0);
        double squares = 0.0;
        for (long k = first; k <= last; ++k) {
            const double m = model(static_cast<double>(k), t0);
            squares += std::pow(base(k) - h * m - d * (1.0 - m), 2);
        }
        if (squares < best_squares) {
            best_squares = squares;
            best = t0;
            lift = d;
        }
    }
    // How well the samples tell the start: the wave's slopes, less what of them the baseline's
    // lift, fitted with it, takes (the least squares' information about the start).
    double slopes2 = 0.0;
    double shared = 0.0;
    double flats = 0.0;
    long rising = 0;
    for (long k = first; k <= last; ++k) {
        const double x = static_cast<double>(k) - best;
        const double m = model(static_cast<double>(k), best);
        flats += (1.0 - m) * (1.0 - m);
        if (x > 0.0 && x < 0.5 * span) {
            const double slope = (h - lift) * pi / span * std::sin(two_pi * x / span);
            slopes2 += slope * slope;
            shared += slope * (1.0 - m);
            ++rising;
        }
    }
    if (rising < 2 || !(slopes2 > 0.0) || !(flats > 0.0))
        return !walk_sure;
    const double told = slopes2 - shared * shared / flats;
    if (!(told > 0.0))
        return !walk_sure;
    // The noise moves the fitted start by the noise over the wave's slope. Each sample's white
    // noise (what the beat's bends show over all of it before the QRS: read over the half's
    // few samples alone they came out a third low as often as not, and took the beats' spread
    // for motion; or the fit's own misfit where that is larger: hum, a wave not of that shape)
    // counts once. A lift of the whole half alike is fitted; what moves
    // the half against the baseline before it moves the start by that over the half's mean
    // slope: the part of the beats' steps over the tolerance at the onset (`onset_spread`, a
    // step holding two samples' noise) the white noise does not make, and how far the beats
    // spread about their own baselines there beyond the white noise the averaged beat's bends
    // show (`level_spread`: an electrode in motion, and what of the beats' noise and hum the
    // average keeps slow). Each beat's baseline is the mean of 20 ms of its own samples, whose
    // noise shifts the whole beat alike and is in that spread too.
    const double white = std::max(bends, std::sqrt(best_squares / static_cast<double>(std::max(last - first - 1, 1L))));
    const double spread = onset_spread[static_cast<size_t>(j)];
    double level2 = 0.0;
    for (long k = first; k <= last; ++k)
        level2 += std::pow((*level_spread)[static_cast<size_t>(k)], 2);
    level2 /= static_cast<double>(last - first + 1);
    const double own_level = 1.0 / static_cast<double>(std::max(f.Span(kFlatMs), 1L));
    const double bends2 = (1.0 + own_level) * bends * bends;
    // The fit is made on the averaged beat, which holds what of that spread its bends do not
    // show: the baselines' movement, and the hum each beat held at its own phase of the mains
    // and the white noise a smoothing made slow, which shift the half as a whole as the movement
    // does.
    const double beyond_bends = std::sqrt(std::max(0.0, level2 - bends2));
    const double slow = std::hypot(std::sqrt(std::max(0.0, spread * spread - 2.0 * white * white)), beyond_bends);
    // A swing followed moves the start by its slope's error times how far a slope moves the
    // fitted start: the samples' share of the start's information, less the lift's, along the
    // line through the start.
    double by_slope = 0.0;
    if (swing.error > 0.0) {
        for (long k = first; k <= last; ++k) {
            const double x = static_cast<double>(k) - best;
            const double m = model(static_cast<double>(k), best);
            const double slope = x > 0.0 && x < 0.5 * span ? (h - lift) * pi / span * std::sin(two_pi * x / span) : 0.0;
            by_slope += (slope - shared / flats * (1.0 - m)) * static_cast<double>(k - swing_to);
        }
        by_slope = std::fabs(by_slope) / told * swing.error;
    }
    const double error = std::hypot(white / std::sqrt(told), slow / std::sqrt(slopes2 / static_cast<double>(rising)),
                                    by_slope);
    // Where neither tells the start to within the tolerance alone (the walk's rise clears the
    // noise, the fit's two standard errors do not fit in the tolerance), each is still an
    // estimate of it with its own error: the walk's the noise over the wave's mean slope over the
    // tolerance after it (the tolerance times the noise over the rise), the fit's its standard
    // error. The onset is their mean weighted by the inverse of each one's variance, which lies
    // off the start by less than either: under an electrode in motion the walk read -292 ms for
    // -270 where the fit, its two standard errors 19 ms, read -274, and -246 for -230 where it
    // read -230.
    // The walk reads the wave's rise against the level, which is only as sure as the beats'
    // baselines held still there, wherever the walk ended: what they moved beyond their noise
    // and hum (`moved`, BaselinesMoved) moves its onset by that over the wave's slope, as the
    // noise of the step does, and the walk's error holds it; the averaged beat's own noise there
    // is in it already. The fit places the baseline's lift with the start, and a baseline the
    // swings moved alike under the whole half does not move it (under an electrode in motion on
    // a wide QRS at 50 bpm, the beats' baselines moved by 27 uV against the wave's rise of 15 uV
    // over the tolerance, and the walk's -292 ms, weighed with the fit's -274 as if only the
    // step's noise moved it, gave -282 for -270; on an rS lead at 50 bpm at 360 samples/s the
    // walk ended where the flank eased, at -231 ms for -216). Where the averaged beat's bends
    // stood for the beats' noise, the hum and noise of the beats under 25 uV of noise and hum
    // passed for a baseline moved by 10 uV, and a walk that was right (-170 ms on a low-voltage
    // lead at 150 bpm at 1000 samples/s) gave way to a fit 21 ms late.
    const double moved = BaselinesMoved(f, *level_spread, level2, bends2, first, last);
    const double walk_doubt = std::hypot(static_cast<double>(onset_spread[static_cast<size_t>(j)]), noise, moved);
    if (!(2.0 * error < precision * rate_ms)) {
        if (!walk_sure)
            return true;
        const double walk_error = precision * rate_ms * walk_doubt / rise;
        if (!(walk_error > 0.0) || !std::isfinite(error))
            return false;
        const double by_walk = 1.0 / (walk_error * walk_error);
        const double by_fit = 1.0 / (error * error);
        result[26] = std::clamp(std::round((by_walk * static_cast<double>(j) + by_fit * best) / (by_walk + by_fit)), 1.0,
                                static_cast<double>(peak));
        return false;
    }
    if (walk_sure && !(std::fabs(static_cast<double>(j) - best) > 2.0 * error))
        return false;
    result[26] = std::clamp(std::round(best), 1.0, static_cast<double>(peak));
    if (fit_told)
        *fit_told = true;
    return false;
}

// The level is only as sure as the baseline holds still under the averaged beats. Each beat is
// measured from its own baseline at the PR segment; where the stretch before the P wave and the
// PR segment lie at other levels and the beats themselves spread about their own baselines at
// either (`level_spread`, two standard errors less the white noise's share) by as much, the
// baseline moved within the beats (an electrode in motion) and may lie at either level under
// the T wave's end; a level off the PR segment in every beat alike (a depressed PR segment) is
// the beat's own. Where the T end sought against the level moved that far towards the other
// stretch's lies more than a tolerance off the one found, along the same flank, where the T
// wave ends is not known (a T wave found nowhere against that level says nothing of where it
// ends). `regular` as for FindTWave.
bool LevelMovesTEnd(const BeatFrame& f, double iso, long Si, long sEnd, const std::vector<double>& result,
                    const std::vector<float>* spread, const std::vector<float>* level_spread,
                    double baseline_slope = 0.0, bool regular = false)
{
    if (!level_spread || !std::isfinite(result[36]) || !std::isfinite(result[26]) || !std::isfinite(result[28]) ||
        !std::isfinite(result[29]))
        return false;
    const long flat = f.Span(kFlatMs);
    const long p_onset = Position(result[26], f.n);
    const long p_end = Position(result[28], f.n);
    const long q_onset = Position(result[29], f.n);
    // Before the P wave the baseline lies only after the previous beat's T wave has ended (one
    // R-R before this one's): at a fast rate the P-R window opens on that T wave's tail.
    const double rr = result[3] * f.rate / 1000.0;
    const long window = std::max(
        {1L, static_cast<long>(f.R - f.pr),
         std::isfinite(rr) && rr > 0.0 ? static_cast<long>(std::ceil(result[36] - rr)) : 0L});
    if (p_onset - window < flat || q_onset - p_end < flat)
        return false;
    const double white = WhiteNoise(f.beat, window, q_onset);
    const auto moved = [&](long first) {
        double squares = 0.0;
        for (long j = first; j < first + flat; ++j)
            squares += std::pow((*level_spread)[static_cast<size_t>(j)], 2);
        return 2.0 * std::sqrt(std::max(0.0, squares / static_cast<double>(flat) - white * white));
    };
    const ecgwave::Stretch before = ecgwave::FlattestStretch(f.beat, window, p_onset, flat);
    const ecgwave::Stretch pr = ecgwave::FlattestStretch(f.beat, p_end, q_onset, flat);
    if (before.first < 0 || pr.first < 0)
        return false;
    const double most = std::max(moved(before.first), moved(pr.first));
    const long tolerance = f.Span(kTEndToleranceMs);
    for (const double other : {before.level, pr.level}) {
        const double level = iso + std::clamp(other - iso, -most, most);
        if (std::fabs(level - iso) < 1e-9)
            continue;
        std::vector<double> trial = result;
        FindTWave(f, level, Si, sEnd, trial, spread, level_spread, false, nullptr, nullptr, 0, nullptr, baseline_slope,
                  regular);
        if (!std::isfinite(trial[36]) || std::fabs(trial[36] - result[36]) <= static_cast<double>(tolerance))
            continue;
        // The level moved the T end along the wave's own flank, not onto another wave (a hump
        // after the T wave taken for its second lobe): between the two ends the beat stays
        // between the two levels, within its noise.
        const long first = Position(std::min(trial[36], result[36]), f.n);
        const long last = Position(std::max(trial[36], result[36]), f.n);
        const double low = std::min(iso, level) - 3.0 * white;
        const double high = std::max(iso, level) + 3.0 * white;
        bool along = true;
        for (long j = first + 1; j < last && along; ++j)
            along = f.At(j) >= low && f.At(j) <= high;
        if (along)
            return true;
    }
    return false;
}

// How many samples a smooth wave's tail, falling from `peak` towards `level` (on the side
// `side` of it), stays within `noise` of that level before it meets it. Near its end a wave meets
// its baseline tangentially (locally a parabola): the root of its height comes down linearly, and
// reaches the root of the noise that long before zero. The root is fitted (least squares) over the
// fall from half the wave's height down to twice the noise, which stands clear of it, up to
// `last`. -1 where that part holds fewer than three samples or does not fall.
double TailWithinNoise(const std::deque<float>& beat, long peak, long last, double level, double side, double noise)
{
    const double height = side * (static_cast<double>(beat[static_cast<size_t>(peak)]) - level);
    double k = 0.0, c = 0.0;
    if (!RootOfFallLine(beat, peak, last, level, side, height, 2.0 * noise, 3, k, c))
        return -1.0;
    return k < 0.0 ? std::sqrt(noise) / -k : -1.0;
}

// Step 6: a T end or P onset the noise hides (NoiseHidesPoint) is left empty, and a T end that
// is not known (`t_end_unknown`: the level's doubt moves it, or the beats' swings leave open
// whether the T wave ends at a crossing or with the dip after it), and a P onset that is not
// known (`p_onset_unknown`: FindPWave's). The P onset is judged on `p_beat` where given: the beat
// it was read on, without the mains hum the average keeps whole. A T end read where the fall's
// course meets the rest after the wave (`course`, TEndOnRestAfter) is judged by that course's own
// doubt.
CAutoMarkCalculation::HiddenPoints HidePointsInNoise(const BeatFrame& f, std::vector<double>& result,
                                                     const std::vector<float>* spread,
                                                     const std::vector<float>* onset_spread,
                                                     bool t_end_unknown, bool p_onset_unknown = false,
                                                     const std::vector<float>* level_spread = nullptr,
                                                     const std::deque<float>* recorded = nullptr,
                                                     bool onset_by_fit = false, const BeatFrame* p_beat = nullptr,
                                                     const TEndCourse* course = nullptr,
                                                     double p_level = std::numeric_limits<double>::quiet_NaN())
{
    CAutoMarkCalculation::HiddenPoints out;
    const auto hidden = [&](size_t e, int wave, double tolerance_ms) {
        return std::isfinite(result[e]) && NoiseHidesPoint(f, Position(result[e], f.n), wave, tolerance_ms);
    };
    // A T end read where the fall's course meets the rest after it (`course`) lies on that flat
    // rest, where the beat a tolerance before it stands off it by the wave's last tail only, so
    // that the checks below, which weigh that step against the noise, would find it hidden
    // however sure the course is (at 50 and 75 bpm under an electrode in motion, T ends so read
    // within 10 ms of the wave's end were left empty in one group of several). Its doubt is the
    // course's own: how far the end moves as the rest and the fall's fit move by their standard
    // errors (TEndOnRestAfter). The noise hides it where that is more than the tolerance.
    const bool by_course = course && course->at >= 0 && std::isfinite(result[36]) &&
                           Position(result[36], f.n) == course->at;
    if (by_course)
        out.m_t_end = course->doubt > static_cast<double>(f.Samples(kTEndToleranceMs * f.scale.qrs)) || t_end_unknown;
    else
        out.m_t_end = hidden(36, -1, kTEndToleranceMs * f.scale.qrs) || (std::isfinite(result[36]) && t_end_unknown);
    // An averaged beat's T end is also uncertain by how far the average's step over the
    // tolerance before it may lie off the mean step of all such beats (`spread` at the T end,
    // when given): fibrillatory waves, not locked to the beat, stay in an average of a few beats
    // as a ripple as steep as a T wave's tail. Where the wave a tolerance before the T end
    // stands off the T end's level by less than that, the ripple may have moved the T end by as
    // much. (Not a T end read from the fall's course, whose doubt is the course's, above.)
    if (!out.m_t_end && !by_course && spread && std::isfinite(result[36])) {
        const long j = Position(result[36], f.n);
        const long at = j - f.Span(kTEndToleranceMs);
        if (at >= 0 && static_cast<size_t>(j) < spread->size())
        {
            const long smooth = f.Samples(kHiddenSmoothMs);
            out.m_t_end = std::fabs(MeanNear(f.beat, at, smooth) - MeanNear(f.beat, j, smooth)) <
                          kHiddenNoiseFactor * (*spread)[static_cast<size_t>(j)];
        }
    }
    // Nor can a reader tell where a wave ends whose tail lies within the noise for longer than
    // the tolerance: a smooth wave meets its baseline tangentially, and the lower it stands
    // against the noise and the slower it falls, the longer its tail stays within that noise
    // before it meets the baseline (TailWithinNoise, on the beat traced as the T wave's fall is,
    // smoothed over kEdgeHalfMs either side, against the mean of the 20 ms after the T end). The
    // noise is what NoiseHidesPoint reads there (mains hum and the faster swings with it), or
    // what that smoothing leaves of the white noise over the fall and those 20 ms where that is
    // more: at 250 samples/s a mean over 2 ms either side is one over three samples, hardly less
    // smoothed than the traced beat, and what it reads of the noise shrinks with the rate. Where
    // the wave reaches its baseline within that span the noise decides, not the wave (a 90-uV T
    // wave at 75 bpm under an electrode in motion at 360 samples/s, its tail within 4 uV of noise
    // for 67 ms, was read 23 ms late).
    if (!out.m_t_end && std::isfinite(result[35]) && std::isfinite(result[36])) {
        const long peak = Position(result[35], f.n);
        const long end = Position(result[36], f.n);
        const long flat = f.Span(kFlatMs);
        if (peak < end && end + flat < f.n) {
            const long calm_half = f.Span(kEdgeHalfMs);
            std::deque<float> calm(f.beat.size());
            for (long j = 0; j < f.n; ++j)
                calm[static_cast<size_t>(j)] = static_cast<float>(MeanNear(f.beat, j, calm_half));
            double sum = 0.0;
            for (long j = end; j <= end + flat; ++j)
                sum += calm[static_cast<size_t>(j)];
            const double level = sum / static_cast<double>(flat + 1);
            const double side = calm[static_cast<size_t>(peak)] >= level ? 1.0 : -1.0;
            // Smoothing takes nothing off the slow swings an electrode in motion leaves in an
            // average of a few beats: they move the beat over a T end's tolerance by what the
            // beats' steps over that tolerance spread (`spread`, each beat's tilt taken off, so a
            // baseline wandering straight under the tail counts for nothing), less the white
            // noise's share (the step of white noise of standard deviation s has the root of 2
            // times s; read on the beat as recorded, `recorded`, where narrow peaks were cut off
            // `f`'s). Where those swings are the noise the tail is judged against, a fall whose
            // lower half shows no tail standing clear of twice them (the fit finds none, or the
            // whole wave stands no higher than four times them) tells nothing of where it meets
            // its baseline (a 90-uV T wave at 50 bpm under motion, kept 55 uV above the baseline
            // after it by an average of five beats whose swings moved it by 11 uV over 20 ms,
            // rose again on its lower half; such T ends were read 24 to 51 ms early).
            const double white = WhiteNoise(f.beat, peak, end + flat);
            double doubt = 0.0;
            if (spread) {
                const double recorded_white = WhiteNoise(recorded ? *recorded : f.beat, peak, end + flat);
                double squares = 0.0;
                for (long j = peak; j <= end + flat; ++j)
                    squares += std::pow((*spread)[static_cast<size_t>(j)], 2);
                doubt = std::sqrt(std::max(0.0, squares / static_cast<double>(end + flat - peak + 1) -
                                                    2.0 * recorded_white * recorded_white));
            }
            const double noise =
                std::max({NoiseOnSmoothedBeat(f, end, end + flat, f.Samples(kHiddenSmoothMs)),
                          white / std::sqrt(2.0 * static_cast<double>(calm_half) + 1.0), doubt});
            const double height = side * (calm[static_cast<size_t>(peak)] - level);
            const double tail = TailWithinNoise(calm, peak, end, level, side, noise);
            out.m_t_end = height <= 4.0 * doubt || (doubt > 0.0 && doubt >= noise && tail < 0.0) ||
                          tail > static_cast<double>(f.Span(kTEndToleranceMs));
        }
    }
    // A P onset traced on the beat averaged over kPOnsetSmoothMs either side is judged against
    // the noise of that beat, not of the beat less smoothed; the baseline before it lies after
    // the previous beat's T wave (one R-R before this one's).
    // The P wave's rise is read against the level it was found against (`p_level`, where given:
    // the level at rest where the level lay in a notch of the wave), not against one up the wave
    // (a notched P wave so found at 150 bpm, its rise fitted against the level on its notch 66 uV
    // up, began at its second hump, -120 ms for -168).
    const BeatFrame& pf = p_beat ? *p_beat : f;
    std::vector<double> p_points = result;
    if (std::isfinite(p_level))
        p_points[37] = p_level;
    if (std::isfinite(result[26])) {
        const double rr = result[3] * f.rate / 1000.0;
        const long after_t = std::isfinite(result[36]) && std::isfinite(rr) && rr > 0.0
                                 ? static_cast<long>(std::floor(result[36] - rr))
                                 : 0L;
        out.m_p_onset = NoiseHidesPOnset(pf, Position(result[26], f.n),
                                         std::max(static_cast<long>(f.R - f.pr), after_t),
                                         POnsetTracedCalm(pf, p_points) ? kPOnsetSmoothMs * f.scale.qrs : kHiddenSmoothMs);
    }
    // Where the noise hides the wave's rise over the tolerance after the walk's onset, the wave's
    // rise fitted as a whole may still tell where it begins (PRiseWithinOnsetSpread): a low P
    // wave's first 10 ms rise by about a ninth of its height, a few microvolts, where the lower
    // half the fit reads rises by half of it (low voltage, 10 uV of noise, 250 samples/s: the
    // onset within tolerance of -200 ms, was empty).
    // (`onset_by_fit`: a start the fit so tells stands whatever the walk left open.)
    bool fit_told = false;
    if (onset_spread) {
        out.m_p_onset = PRiseWithinOnsetSpread(pf, p_points, *onset_spread, level_spread, out.m_p_onset, &fit_told);
        result[26] = p_points[26];
    }
    if (onset_by_fit && fit_told)
        p_onset_unknown = false;
    out.m_p_onset_noise = out.m_p_onset && std::isfinite(result[26]);
    out.m_p_onset = out.m_p_onset || (std::isfinite(result[26]) && p_onset_unknown);
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (out.m_t_end)
        result[36] = kNone;
    if (out.m_p_onset)
        result[26] = kNone;
    return out;
}

} // namespace

int CAutoMarkCalculation::DetectECGPointsForSingleCycle(const std::deque<float>& beat, std::vector<double>& result,
                                                        float rate, const std::vector<double>& p, long end,
                                                        TEndLimit* t_end, PWaveLimit* p_wave,
                                                        HiddenPoints* hidden,
                                                        const std::vector<float>* spread,
                                                        const std::vector<float>* level_spread,
                                                        const std::vector<float>* onset_spread,
                                                        double shortest_rr) const
{
    if (hidden)
        *hidden = HiddenPoints{};
    if (t_end)
        *t_end = TEndLimit::NoTWave;
    if (p_wave)
        *p_wave = PWaveLimit::NoWave;
    if (result.size() < 38)
        result.resize(38, 0.0);
    const long n = static_cast<long>(beat.size());
    if (p.size() < ECG_PARAM_COUNT || !UsableRate(rate))
        return 0;
    const BeatGeometry g = MakeGeometry(p, rate, std::numeric_limits<double>::max());
    const double qrs = TypicalQrsSamples(p[5], rate);
    if (!g.valid || g.r0 >= n || !std::isfinite(qrs)) {
        std::fill(result.begin() + 5, result.end(), 0.0);
        return 0;
    }
    // The beat may be shorter than the geometry says, and the next beat may begin before its end:
    // every search stays inside the beat and before the next beat's onset (at least R itself).
    const BeatFrame f{
        beat, p, rate, n, g.r0, std::max(std::min({g.length, n, end}), g.r0 + 1), g.pre, g.pr, qrs, m_species_scale};

    // 1. The QRS's bounds from its slopes; 2. the isoelectric level before it.
    ecgwave::QrsBounds slopes = FindQrsBounds(f);
    if (m_given_qrs.m_onset >= 0)
        slopes.onset = std::min(m_given_qrs.m_onset, f.R);
    else if (slopes.onset >= 0)
        slopes.onset = OnsetWhereFirstWaveLeavesLevel(f, slopes.onset);
    if (m_given_qrs.m_end >= 0)
        slopes.end = std::clamp(m_given_qrs.m_end, f.R, f.E - 1);
    // Where the level was read (the first sample of its stretch): the P wave is read again where
    // that stretch lies on the wave found against it.
    long iso_at = -1;
    const double iso = IsoelectricLevel(f, slopes.onset, result[3] * rate / 1000.0, false, -1, &iso_at);
    result[37] = iso;
    // (The T wave ends where it meets the beat's rest; the P and QRS rules keep the flattest
    // stretch's level they were made on.)
    long t_iso_at = -1; // where that level was read
    double t_ripple_slope = 0.0; // the baseline's own slope where it ripples there
    double t_iso = IsoelectricLevel(f, slopes.onset, result[3] * rate / 1000.0, true, -1, &t_iso_at, &t_ripple_slope);
    // The level the beat rests at off the hump a low P wave makes in the window, and the level the
    // P wave kept was found against (`iso`, or that one where only it shows the wave).
    const double rest_iso = t_iso;
    double p_iso = iso;
    // 3. Q and S, and the QRS's bounds from levels where a percentage asks for them (or the slopes
    // found none).
    FindQAndS(f, iso, slopes, result);
    const long Qi = Position(result[30], n);
    const long Si = std::min(Position(result[32], n), f.E - 1);
    result[32] = Si;
    ecgwave::QrsBounds bounds = slopes;
    if (p[24] != 0.0 || p[26] != 0.0 || bounds.onset < 0 || bounds.end < 0) {
        const ecgwave::QrsBounds levels = QrsBoundsFromLevels(f, iso, Qi, Si);
        if (p[24] != 0.0 || bounds.onset < 0)
            bounds.onset = levels.onset;
        if (p[26] != 0.0 || bounds.end < 0)
            bounds.end = levels.end;
    }
    result[29] = bounds.onset;
    result[33] = bounds.end;
    const long qBegin = Position(result[29], n);
    const long sEnd = Position(result[33], n);
    // 4. The T wave; 5. the P wave, after the previous beat's T wave.
    const std::vector<float>* beat_spread = spread && spread->size() == beat.size() ? spread : nullptr;
    const std::vector<float>* beat_level_spread =
        level_spread && level_spread->size() == beat.size() ? level_spread : nullptr;
    // (Whether the T end kept was read at a crossing followed by a dip the beats' swings make as
    // deep as a second lobe: where the T wave ends is then not known.)
    bool within_swings = false;
    // (Whether the beats averaged came at a regular rhythm: none after a shorter R-R than the
    // group's mean by more than kIrregularRRFraction.)
    const bool regular_rhythm = std::isfinite(result[3]) && result[3] > 0.0 && shortest_rr > 0.0 &&
                                shortest_rr >= (1.0 - kIrregularRRFraction) * result[3];
    // (Which way a T wave still growing at the end of this first stretch points.)
    int outlasting = 0;
    // (Where the T end found was read from the fall's course onto the rest after it.)
    TEndCourse course;
    TEndSearch t =
        FindTWave(f, t_iso, Si, sEnd, result, beat_spread, beat_level_spread, false, &within_swings, &outlasting, 0,
                  nullptr, t_ripple_slope, regular_rhythm, &course);
    long searched = f.E;
    // A pacing spike before the P wave (a step of more than a tenth of the QRS that the spikes'
    // removal takes away) is no part of it: the P wave is then sought on the beat without that
    // spike, its peak being the beat's own where that removal flattened the apex.
    std::deque<float> unspiked = ECGWithoutSpikes(beat, rate);
    bool spiked = false;
    for (long j = std::max(0L, static_cast<long>(f.R - f.pr)); j < std::min(qBegin, n) && !spiked; ++j)
        spiked = std::fabs(beat[static_cast<size_t>(j)] - unspiked[static_cast<size_t>(j)]) >
                 kSpikeRFraction * std::fabs(f.At(f.R) - iso);
    // What stands out of the beat's noise there is the spike, cut off alone; where nothing does
    // (a low QRS under noise, whose narrow peaks reach a tenth of it), the beat is sought with all
    // its narrow peaks and troughs cut. In an average each beat's R, to which the spike is
    // locked, lies within a sample either way of the others': the spike there may be a sample
    // wider on each side.
    // A spike that wide (three samples at 360 samples/s for a 2-ms spike) is not cut by the
    // removal of spikes one sample wider than a spike: it is still a pacing spike where, cut off
    // alone from the beat with runs that much wider cut, it stands out of the beat's noise.
    bool paced = false; // a pacing spike was cut alone
    {
        const std::deque<float> wide = WithoutRunsNarrowerThan(beat, SpikeWidth(rate) + 2);
        paced = CutPacingSpikesOnly(beat, wide, static_cast<long>(f.R - f.pr), std::min(qBegin, n),
                                    kSpikeRFraction * std::fabs(f.At(f.R) - iso), unspiked);
        spiked = spiked || paced;
    }
    // A T wave sought past the next beat's onset runs on into that beat's P-R window, where its
    // pacing spike stands: the spike is no part of the T wave (at 150 bpm and 250 samples/s a
    // 0.8-mV spike one sample wide, 10 ms after the T wave had ended, moved the T end 30 ms on,
    // into the next P wave, and with it hid that P wave). Nor is a spike, this beat's own or the
    // next one's, the noise about the T end or a part of the level whose doubt may move it (at 150
    // bpm a 2-mV spike one sample wide, 9 ms after the T end, was read as the noise of the rest
    // after it, and this beat's own, before its P wave, as the level's doubt: the T ends were left
    // empty). The longer searches, and whether the noise hides the T end or the level moves it,
    // go on the beat with this beat's own spike and those past its stretch cut off alone.
    std::deque<float> t_beat;
    if (paced) {
        const std::deque<float> wide = WithoutRunsNarrowerThan(beat, SpikeWidth(rate) + 2);
        if (!CutPacingSpikesOnly(unspiked, wide, f.E, n, kSpikeRFraction * std::fabs(f.At(f.R) - iso), t_beat))
            t_beat = unspiked;
    }
    const BeatFrame tf{t_beat.empty() ? beat : t_beat, p, f.rate, f.n, f.R, f.E, f.pre, f.pr, f.qrs, f.scale};
    // Mains hum the average keeps whole (beats locked to it) is one sinusoid over the whole beat,
    // and its troughs before the P wave pass for the wave's start (a guinea pig's P wave at 300
    // bpm under 10 uV of hum began 4 to 5 ms early). Before the QRS the P wave fills the stretch
    // the hum would be read on; it is read where no wave of this beat's atria stands: from the
    // QRS's end (past a gap) to where the next beat's P-R window opens, and before this beat's
    // P-R window opens, where the slow ST-T waves hardly outlast what the mean over one period of
    // the mains takes away. Where it stands out of the white noise there (WithoutMainsHumOver),
    // the P wave's onset is read on the beat without it, and so is whether the noise hides it.
    std::deque<float> p_beat;
    if (sEnd > f.R) {
        Stretches rest;
        rest.emplace_back(0L, std::min(n, static_cast<long>(std::floor(f.R - f.pr))));
        long next = f.E;
        if (std::isfinite(result[3]) && result[3] > 0.0)
            next = std::min(next, static_cast<long>(std::floor(f.R + result[3] * rate / 1000.0 - f.pr)));
        rest.emplace_back(sEnd + f.Span(kHumGapMs), next);
        const std::deque<float>& as_is = spiked ? unspiked : beat;
        if (!WithoutMainsHumOver(BeatFrame{as_is, p, f.rate, f.n, f.R, f.E, f.pre, f.pr, f.qrs, f.scale}, rest,
                                 p_beat))
            p_beat.clear();
    }
    const BeatFrame pf = spiked ? BeatFrame{unspiked, p, f.rate, f.n, f.R, f.E, f.pre, f.pr, f.qrs, f.scale} : f;
    const BeatFrame quiet_pf =
        p_beat.empty() ? pf : BeatFrame{p_beat, p, f.rate, f.n, f.R, f.E, f.pre, f.pr, f.qrs, f.scale};
    // The P wave against `level` on the beat as it is, its onset read again on the beat without
    // the hum where the wave is found there too (`unknown`: whether where it begins is not known).
    const auto read_p = [&](double level, std::vector<double>& into, bool* unknown) {
        const PWaveLimit found = FindPWave(pf, level, Qi, qBegin, into, beat_level_spread, -1,
                                           paced ? &beat : nullptr, shortest_rr, unknown);
        if (found != PWaveLimit::Found || !std::isfinite(into[26]) || p_beat.empty())
            return found;
        std::vector<double> again = into;
        bool again_unknown = false;
        if (FindPWave(quiet_pf, level, Qi, qBegin, again, beat_level_spread, -1, paced ? &beat : nullptr, shortest_rr,
                      unknown ? &again_unknown : nullptr) == PWaveLimit::Found &&
            std::isfinite(again[26])) {
            into[26] = again[26];
            if (unknown)
                *unknown = again_unknown;
        }
        return found;
    };
    // The P wave is sought against the level; where that level lay on the P wave itself (the
    // flattest stretch of the window on the gentle rise or the rounded top of a low P wave, which
    // the level at rest moves off), the wave stands that much less out of it and may pass for the
    // baseline's noise: where none is found against the level, the wave is sought again against
    // the level the beat rests at beside it (at 150 bpm under mains hum a low-voltage lead read its
    // level 29 uV up its 36-uV P wave, which then stood 12 uV high and was missed, and its q wave
    // was read against that level, 59 uV deep for 24). A wave found against the level is read
    // against the level at rest too where the level's stretch may lie in a notch of the wave: the
    // one found against the rest is the P wave where the level's stretch lies wholly on it and
    // the wave, averaged over 8 ms either side, stands higher than that stretch on both sides of
    // it, by more than twice the white noise that mean keeps and a tenth of the wave's height (as
    // a notched wave's first lobe is told from its rise, PRiseWithinOnsetSpread). At a fast rate
    // a broad P wave fills most of the window the level is read in, whose median then lies on the
    // wave, and the notch between a notched P wave's two humps, flat for 20 ms at about that
    // median, was taken for the baseline: the second hump alone was read as the P wave (at 150
    // bpm at 250 samples/s, a level 60 uV up, on the notch, began the wave at -120 ms for -170,
    // and under hum or motion at -118 to -130). A level on the wave's fall, the beat no higher
    // after it, is a PR segment a swing lifted (at 75 bpm under an electrode in motion, 32 uV up,
    // where the wave read against the rest 48 uV lower began 12 ms early).
    const auto find_p = [&]() {
        p_iso = iso;
        PWaveLimit found = read_p(iso, result, nullptr);
        if (std::isfinite(rest_iso) && rest_iso != iso) {
            std::vector<double> again = result;
            const bool at_rest = read_p(rest_iso, again, nullptr) == PWaveLimit::Found;
            const long iso_last = iso_at + f.Span(kFlatMs) - 1;
            bool level_on_wave = at_rest && iso_at >= 0 && std::isfinite(again[26]) && std::isfinite(again[28]) &&
                                 static_cast<double>(iso_at) > again[26] && static_cast<double>(iso_last) < again[28];
            if (level_on_wave) {
                const long begin = Position(again[26], n);
                const long end = Position(again[28], n);
                const long peak = Position(again[27], n);
                const double top = MeanNear(beat, peak, f.Span(kEdgeHalfMs)) - rest_iso;
                const double sense = top >= 0.0 ? 1.0 : -1.0;
                const long half = f.Span(kEdgeHalfMs);
                const double clear = PLobeClear(
                    WhiteNoise(beat, begin, end + 1) / std::sqrt(2.0 * static_cast<double>(half) + 1.0), top);
                const auto above = [&](long from, long to) {
                    double most = -std::numeric_limits<double>::infinity();
                    for (long k = from; k <= to; ++k)
                        most = std::max(most, sense * (MeanNear(beat, k, half) - iso));
                    return most > clear;
                };
                level_on_wave = above(begin, iso_at - 1) && above(iso_last + 1, end);
            }
            if (at_rest && (found != PWaveLimit::Found || level_on_wave)) {
                for (const size_t e : {26u, 27u, 28u})
                    result[e] = again[e];
                found = PWaveLimit::Found;
                p_iso = rest_iso;
            }
        }
        if (spiked && std::isfinite(result[27])) {
            const long at = static_cast<long>(result[27]);
            const long reach = SpikeWidth(rate);
            const long lo =
                std::max({0L, at - reach, static_cast<long>(std::isfinite(result[26]) ? result[26] : 0.0)});
            const long hi =
                std::min({n - 1, at + reach, static_cast<long>(std::isfinite(result[28]) ? result[28] : n - 1)});
            long best = at;
            for (long j = lo; j <= hi; ++j)
                if (beat[static_cast<size_t>(j)] > beat[static_cast<size_t>(best)])
                    best = j;
            result[27] = static_cast<double>(best);
        }
        return found;
    };
    bool t_end_known = std::isfinite(result[36]);
    // Where the P wave was first sought after: the previous beat's T end, or its T peak.
    double t_bound = t_end_known ? result[36] : result[35];
    PWaveLimit p_found = find_p();
    // A T end read with less room after it, before the stretch ends at the next beat's onset (as
    // the longest P-R places it, before the window's end), than the wave took to fall to it from
    // its peak does not show whether a second lobe follows: at 150 bpm a biphasic T wave's lobes
    // cross some 70 ms before its end, and that stretch ends 160 ms after R. The search goes on to
    // the next beat's P wave (below), but not where the P wave found after that early T end
    // begins at the P-R window's opening: that P wave is the previous beat's second lobe, one R-R
    // earlier (were this T end right, the previous beat's T wave would have ended before the
    // window opens). On a regular rhythm (the next beat comes one R-R on) the T end is then not
    // known on this stretch, and the P wave is sought after the T wave's peak, as for a T wave
    // cut off there (a biphasic T wave at 150 bpm under motion, its lobes crossing 140 ms after
    // R, ended there for 215 ms, and its P wave began at -240 ms for -170).
    if (regular_rhythm && t == TEndSearch::Found && t_end_known && std::isfinite(result[35]) && f.E < n &&
        static_cast<double>(f.E) - result[36] < result[36] - result[35] && std::isfinite(result[26]) &&
        result[26] <= std::max(0.0, std::floor(f.R - f.pr))) {
        result[36] = std::numeric_limits<double>::quiet_NaN();
        t = TEndSearch::Cut;
        t_end_known = false;
        t_bound = result[35];
        p_found = find_p();
    }
    // The next beat begins where its P wave does, which is as far after its onset as this P wave
    // begins after the longest P-R before R (without a P wave, where its QRS does): a T wave not
    // ended by then is searched again up to there.
    bool to_next_p = false;
    if (!std::isfinite(result[36]) || result[36] >= static_cast<double>(f.E - f.Span(kFlatMs))) {
        const bool p_wave = std::isfinite(result[26]);
        const double next_onset = p_wave ? result[26] : static_cast<double>(qBegin);
        const double later = next_onset - std::max(0.0, std::floor(f.R - f.pr));
        const long stop = std::min({g.length, n, static_cast<long>(std::min<double>(end + later, n))});
        if (later > 0.0 && stop > f.E) {
            BeatFrame longer = tf;
            longer.E = stop;
            // (Up to the next beat's P wave, a dip still deepening there is no lobe of this T wave.)
            t = FindTWave(longer, t_iso, Si, sEnd, result, beat_spread, beat_level_spread, p_wave, &within_swings,
                          nullptr, outlasting, nullptr, t_ripple_slope, regular_rhythm, &course);
            searched = stop;
            to_next_p = p_wave;
        }
    }
    // A T wave found only on the longer search, or ending later there, bounds the P wave's
    // search too: without it the previous beat's T wave, one R-R earlier, may have been taken for
    // the P wave (a biphasic T wave's second lobe at a fast rate, higher than the P wave, where
    // the first search ended the T wave with its first lobe).
    const double t_found = std::isfinite(result[36]) ? result[36] : result[35];
    if (std::isfinite(t_found) && !(t_found <= t_bound))
        p_found = find_p();
    // A T end that leaves no P wave may lie in the next beat's P wave itself: at a fast rate that
    // P wave follows the T wave closely (15 ms after it at 150 bpm), and under the slow swings of
    // an electrode in motion the beat between them may dip past the level, to be taken for a
    // second lobe whose return is the P wave's rise. Where the P wave sought after the T wave's
    // peak alone is found, and the next beat's, as far after that beat's onset, begins between
    // the T wave's peak and that T end, the T wave ends before it: it is sought again up to there.
    // Where it is not found, the P wave an earlier detection of the beat found (SetKnownPWave)
    // bounds the T wave the same way: QRS bounds read on the recording's average move this
    // beat's QRS onset, and with it the stretch its own P wave is sought in, but not the next
    // beat's P wave (a 36-uV P wave at 150 bpm under motion, found before the QRS onset moved
    // from 20 to 38 ms before R and not after, left a T end at 310 ms, inside that P wave).
    // (A P wave found beginning before the previous beat's T end, as one sought after its T peak
    // is, says the same of that T end.)
    const auto p_before_t_end = [&]() {
        double rr = result[3] * f.rate / 1000.0;
        if (std::isfinite(rr) && shortest_rr > 0.0)
            rr = std::min(rr, (shortest_rr + kTEndToleranceMs * f.scale.qrs) * f.rate / 1000.0);
        return std::isfinite(rr) && rr > 0.0 && result[26] < std::floor(result[36] - rr);
    };
    if (std::isfinite(result[36]) && std::isfinite(result[35]) && (!std::isfinite(result[26]) || p_before_t_end())) {
        const std::vector<double> kept = result;
        const PWaveLimit kept_p = p_found;
        const bool kept_within_swings = within_swings;
        const TEndCourse kept_course = course;
        result[36] = std::numeric_limits<double>::quiet_NaN();
        const PWaveLimit p_after_peak = find_p();
        bool keep = false;
        const bool own_p = p_after_peak == PWaveLimit::Found && std::isfinite(result[26]);
        const long p_at = own_p ? static_cast<long>(result[26]) : m_known_p_wave;
        if (p_at >= 0 && p_at < qBegin) {
            const long next_p = end + p_at - static_cast<long>(std::max(0.0, std::floor(f.R - f.pr)));
            if (next_p < static_cast<long>(kept[36]) && next_p > static_cast<long>(result[35])) {
                BeatFrame bounded = tf;
                bounded.E = std::min({next_p, g.length, n});
                const TEndSearch t_bounded =
                    FindTWave(bounded, t_iso, Si, sEnd, result, beat_spread, beat_level_spread, true, &within_swings,
                              nullptr, outlasting, nullptr, t_ripple_slope, regular_rhythm, &course);
                if (t_bounded == TEndSearch::Found) {
                    t = t_bounded;
                    p_found = find_p();
                    searched = bounded.E;
                    to_next_p = true;
                    keep = true;
                }
            }
        }
        if (!keep) {
            result = kept;
            p_found = kept_p;
            within_swings = kept_within_swings;
            course = kept_course;
        }
    }
    // A P wave found before a T end bounded its search may be the previous beats' T waves (at a
    // fast irregular rate an average's P-R window holds them, smeared): where it leaves no T wave
    // ended before the next beat's P wave, the T wave is sought on up to the next beat's QRS, and
    // the T end found there is kept when the P wave then found after it begins later still.
    if (!t_end_known && std::isfinite(result[26]) && !std::isfinite(result[36])) {
        const long window_start = static_cast<long>(std::max(0.0, std::floor(f.R - f.pr)));
        const long stop = std::min({g.length, n, end + std::max(0L, qBegin - window_start)});
        if (stop > searched) {
            const std::vector<double> kept = result;
            const bool kept_within_swings = within_swings;
            const TEndCourse kept_course = course;
            BeatFrame longer = tf;
            longer.E = stop;
            const TEndSearch t_longer =
                FindTWave(longer, t_iso, Si, sEnd, result, beat_spread, beat_level_spread, false, &within_swings,
                          nullptr, outlasting, nullptr, t_ripple_slope, regular_rhythm, &course);
            bool keep = false;
            if (std::isfinite(result[36])) {
                const PWaveLimit p_after = find_p();
                const double next_p =
                    std::isfinite(result[26]) ? static_cast<double>(end) + result[26] - window_start : stop;
                // The T wave leaves the next beat room for its P wave before its QRS (one R-R after
                // this one's): one that does not is the next beat's P wave itself.
                const double rr = result[3] * f.rate / 1000.0;
                const bool room = !(std::isfinite(rr) && rr > 0.0) ||
                                  result[36] - rr + f.Span(kPWaveShortestMs) <= static_cast<double>(qBegin);
                keep = room && result[36] < next_p;
                if (keep) {
                    t = t_longer;
                    p_found = p_after;
                    searched = stop;
                    to_next_p = std::isfinite(result[26]);
                }
            }
            if (!keep) {
                result = kept;
                within_swings = kept_within_swings;
                course = kept_course;
            }
        }
    }
    // Beating irregularly (a fibrillating atrium), the earliest of the averaged beats followed its
    // previous beat by the shortest R-R interval, whose T wave ended that long before this T end
    // (known to within a T end's tolerance): before then the averaged beat holds the previous T
    // waves smeared, flat there only as they average out, and no rest. A level read there lies
    // off the rest by what the smear keeps, and a dip of the baseline after the T wave (the
    // fibrillatory waves) reaches past it as deep as a second lobe would: where the T wave was
    // ended with a second lobe against that level and with none against the level read after the
    // smear, it ends where it meets the rest (at 150 bpm under motion a level read on the smear,
    // 53 uV above the PR segment's, took a dip for a second lobe and ended the T wave at 250 ms
    // for 215).
    const long after =
        std::isfinite(result[36]) && shortest_rr > 0.0
            ? static_cast<long>(std::floor(result[36] - (shortest_rr + kTEndToleranceMs * f.scale.qrs) * rate / 1000.0))
            : -1;
    if (t == TEndSearch::Found && std::isfinite(result[36]) && IrregularRR(result, shortest_rr) && t_iso_at >= 0 &&
        t_iso_at < after) {
        const double level = IsoelectricLevel(f, slopes.onset, result[3] * rate / 1000.0, true, after);
        if (level != t_iso) {
            const BeatFrame searched_frame{tf.beat, p, f.rate, f.n, f.R, searched, f.pre, f.pr, f.qrs, f.scale};
            std::vector<double> before = result;
            bool before_lobe = false;
            bool before_within_swings = false;
            const TEndSearch t_before = FindTWave(searched_frame, t_iso, Si, sEnd, before, beat_spread,
                                                  beat_level_spread, to_next_p, &before_within_swings, nullptr,
                                                  outlasting, &before_lobe, t_ripple_slope);
            std::vector<double> again = result;
            bool again_lobe = false;
            bool again_within_swings = false;
            const TEndSearch t_again = FindTWave(searched_frame, level, Si, sEnd, again, beat_spread,
                                                 beat_level_spread, to_next_p, &again_within_swings, nullptr,
                                                 outlasting, &again_lobe, t_ripple_slope);
            if (t_before == TEndSearch::Found && before[36] == result[36] && before_lobe && !again_lobe &&
                t_again == TEndSearch::Found) {
                result = again;
                t_iso = level;
                within_swings = again_within_swings;
                course = TEndCourse{};
                p_found = find_p();
            }
        }
    }
    // The T wave ends where it meets the beat's rest, which before the QRS is the TP segment (the
    // previous beat's T end to the P onset) or the PR segment (the P wave's end to the QRS
    // onset), never the P wave itself. At a fast rate the P wave follows the previous T wave
    // closely, and with that T wave's tail and a slow swing it fills most of the window the level
    // was read in: the level most of that window lies at is then the P wave's, and the flattest
    // stretch near it lies on the wave's falling flank (at 150 bpm under a wandering baseline,
    // 96 uV up the fall of a 0.12-mV P wave, where the PR segment lay at 37 uV, and the T wave
    // ended 21 ms early). Where the stretch the level was read on begins past the P wave's peak
    // and before its end (on its fall), the PR segment is the longer rest, and its flattest
    // stretch lies off that level by more than that stretch's own range (more than the
    // baseline's noise there reaches), the T wave is read again against the PR segment's level.
    // (A stretch reaching only into the P wave's gentle start is the TP segment's: a real lead's
    // T end read against the PR level instead came 24-32 ms early.)
    if (t == TEndSearch::Found && t_ripple_slope == 0.0 && t_iso_at >= 0 && std::isfinite(result[26]) &&
        std::isfinite(result[27]) && std::isfinite(result[28]) && std::isfinite(result[36]) &&
        std::isfinite(result[3]) && result[3] > 0.0) {
        const long width = f.Span(kFlatMs);
        const long p_on = static_cast<long>(result[26]);
        const long p_off = static_cast<long>(std::ceil(std::min(result[28], static_cast<double>(qBegin))));
        const double tp_rest = static_cast<double>(p_on) - (result[36] - result[3] * f.rate / 1000.0);
        const double pr_rest = static_cast<double>(qBegin - p_off);
        const bool on_p_fall = pr_rest > tp_rest && static_cast<double>(t_iso_at) > result[27] && t_iso_at < p_off;
        // Nor need the baseline under the T wave's end lie where the level was read where the
        // baseline moved within the beats (an electrode in motion, on a regular rhythm: the beats
        // spread about their own baselines by more than the white noise): the beat's own rests
        // either side of the T end tell where it lay. Where the rest after the T wave, before the
        // next beat's P wave one R-R on, lies at the PR segment's level (within the range of
        // either stretch) and off the level read by more than that and than one sample's noise
        // (which a level read as a stretch's mean holds far less of), the baseline had moved to
        // the PR segment's level before the QRS and stayed there past the T wave, and the T wave
        // is read again against that level (a rat's 0.3-mV T wave at 450 bpm under motion, on a
        // level read before the P wave 19 uV above its PR segment and 28 uV above the rest after
        // it, met that level 5 ms before its end).
        const bool pr_room = pr_rest >= static_cast<double>(width);
        const ecgwave::Stretch pr = pr_room ? ecgwave::FlattestStretch(f.beat, p_off, qBegin, width) : ecgwave::Stretch{};
        bool rests_agree = false;
        if (!on_p_fall && regular_rhythm && beat_level_spread && pr_room) {
            const long rest_from = static_cast<long>(result[36]);
            const long rest_to = std::min(n, static_cast<long>(std::floor(result[26] + result[3] * f.rate / 1000.0)));
            const ecgwave::Stretch rest = rest_to - rest_from >= width
                                              ? ecgwave::FlattestStretch(f.beat, rest_from, rest_to, width)
                                              : ecgwave::Stretch{};
            const double white = WhiteNoise(f.beat, p_off, qBegin);
            long count = 0;
            const double squares = ReachedMeanSquare(*beat_level_spread, sEnd, static_cast<long>(result[36]), count);
            const bool moved = count > 0 && squares > white * white;
            const double within = std::max(pr.range, rest.range);
            rests_agree = moved && pr.first >= 0 && rest.first >= 0 && std::fabs(rest.level - pr.level) <= within &&
                          std::fabs(rest.level - t_iso) > std::max(within, white);
        }
        if (pr_room && (on_p_fall || rests_agree)) {
            if (pr.first >= 0 && std::fabs(pr.level - t_iso) > pr.range) {
                const BeatFrame searched_frame{tf.beat, p, f.rate, f.n, f.R, searched, f.pre, f.pr, f.qrs, f.scale};
                std::vector<double> again = result;
                bool again_within_swings = false;
                TEndCourse again_course;
                const TEndSearch t_again = FindTWave(searched_frame, pr.level, Si, sEnd, again, beat_spread,
                                                     beat_level_spread, to_next_p, &again_within_swings, nullptr,
                                                     outlasting, nullptr, t_ripple_slope, regular_rhythm,
                                                     &again_course);
                if (t_again == TEndSearch::Found) {
                    result = again;
                    t_iso = pr.level;
                    within_swings = again_within_swings;
                    course = again_course;
                    p_found = find_p();
                }
            }
        }
    }
    if (p_wave)
        *p_wave = p_found;
    if (t_end) {
        if (t == TEndSearch::Found)
            *t_end = TEndLimit::Found;
        else if (t == TEndSearch::NoWave)
            *t_end = TEndLimit::NoTWave;
        else if (searched >= std::min(g.length, n))
            *t_end = TEndLimit::Window;
        else
            *t_end = to_next_p ? TEndLimit::NextPWave : TEndLimit::NextBeat;
    }
    // The P wave has ended where the QRS begins.
    if (std::isfinite(result[28]) && result[28] > static_cast<double>(qBegin))
        result[28] = std::max(static_cast<double>(qBegin), result[26]);
    // Whether the P wave kept shows where it begins: its search, run again on the points kept
    // (the T wave it was sought after), tells.
    bool p_onset_unknown = false;
    if (std::isfinite(result[26])) {
        std::vector<double> again = result;
        read_p(p_iso, again, &p_onset_unknown);
        p_onset_unknown = p_onset_unknown && again[26] == result[26];
    }
    // 6. The points the noise hides.
    const HiddenPoints noise_hides =
        HidePointsInNoise(spiked ? BeatFrame{t_beat.empty() ? unspiked : t_beat, p, f.rate, f.n, f.R, f.E, f.pre, f.pr,
                                             f.qrs, f.scale}
                                 : f,
                          result,
                          spread && spread->size() == beat.size() ? spread : nullptr,
                          onset_spread && onset_spread->size() == beat.size() ? onset_spread : nullptr,
                          t == TEndSearch::Found &&
                              (within_swings ||
                               LevelMovesTEnd(BeatFrame{tf.beat, p, f.rate, f.n, f.R, searched, f.pre, f.pr, f.qrs, f.scale},
                                              t_iso, Si, sEnd, result, beat_spread, beat_level_spread, t_ripple_slope,
                                              regular_rhythm)),
                          p_onset_unknown, beat_level_spread, &beat, m_p_onset_by_fit, &quiet_pf, &course, p_iso);
    if (hidden)
        *hidden = noise_hides;
    return CalculateECGParametersForSingleCycle(beat, result, rate, p, shortest_rr);
}

namespace {

// The level of the rest before a QRS that no P wave precedes within the longest P-R (`p[7]` ms
// before R, where the P wave was sought; a wave before it, such as a P wave of a longer P-R, is
// none of that rest): from the previous beat's T end (this beat's T end, `result[36]`, an R-R
// earlier; the shortest R-R of the beats averaged, `shortest_rr` ms, where known, as the earliest
// of them came that soon), or the longest P-R if later, to the QRS onset `q_on`. Where that rest,
// smoothed over kEdgeHalfMs either side, moves beyond the 3 standard deviations either way its
// white noise keeps so smoothed (the fibrillatory waves an average of a few beats keeps, 5 to 7
// a second), it has no flat part: its flattest stretch is one of the waves' crests or troughs,
// off their middle by their height. Such waves swing about the baseline, and the level is the
// mean of the whole rest (which a hump the P wave search left, standing on a flat baseline,
// moves by its area over the rest's length, not by half its height). NaN where the rest is
// shorter than `width` or lies flat within its noise (its flattest stretch is its level).
double FibrillatoryRestLevel(const std::deque<float>& beat, const std::vector<double>& result, float rate,
                             const std::vector<double>& p, double shortest_rr, long q_on, long width)
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double rr = result[3];
    if (shortest_rr > 0.0)
        rr = std::isfinite(rr) && rr > 0.0 ? std::min(rr, shortest_rr) : shortest_rr;
    if (p.size() < ECG_PARAM_COUNT || !(p[7] >= 0.0) || !std::isfinite(result[31]) || !std::isfinite(result[36]) ||
        !std::isfinite(rr) || rr <= 0.0)
        return kNone;
    const long from = std::max({0L, static_cast<long>(std::ceil(result[36] - rr * rate / 1000.0)),
                                static_cast<long>(std::ceil(result[31] - p[7] * rate / 1000.0))});
    if (q_on - from < width)
        return kNone;
    const long half = std::max(1L, std::lround(kEdgeHalfMs * rate / 1000.0));
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (long j = from + half; j < q_on - half; ++j) {
        const double v = MeanNear(beat, j, half);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const double kept = WhiteNoise(beat, from, q_on) / std::sqrt(2.0 * static_cast<double>(half) + 1.0);
    if (!(high - low > 6.0 * kept))
        return kNone;
    double sum = 0.0;
    for (long j = from; j < q_on; ++j)
        sum += beat[static_cast<size_t>(j)];
    return sum / static_cast<double>(q_on - from);
}

// The rest a T wave returns to: the flattest stretch of kFlatMs (`width` samples) between its
// end `t_end` and the next beat's P wave (its onset an R-R after this beat's, `result[26]`, or
// where the onset is empty the P wave's top mirrored about its end; the window's end where it
// comes first). A pacing spike may stand just before that P wave: where the rest reaches it, it
// needs room for two stretches, the flattest leaving the spike out; a rest the window ends
// before the P wave holds no spike, and one stretch serves. `first` -1 without such room.
ecgwave::Stretch TWaveRest(const std::deque<float>& beat, const std::vector<double>& result, float rate, long t_end,
                           long width)
{
    const long n = static_cast<long>(beat.size());
    if (!std::isfinite(result[3]) || result[3] <= 0.0)
        return {};
    double p_on = result[26];
    if (!std::isfinite(p_on) && std::isfinite(result[27]) && std::isfinite(result[28]))
        p_on = 2.0 * result[27] - result[28];
    if (!std::isfinite(p_on))
        return {};
    const long next_p = static_cast<long>(std::floor(p_on + result[3] * rate / 1000.0));
    const long to = std::min(n, next_p);
    if (t_end < 0 || to - t_end < (next_p < n ? 2 : 1) * width)
        return {};
    return ecgwave::FlattestStretch(beat, t_end, to, width);
}

} // namespace

double CAutoMarkCalculation::AmplitudeLevel(const std::deque<float>& beat, const std::vector<double>& result,
                                            float rate, const std::vector<double>& params, double shortest_rr,
                                            double* read_at)
{
    if (read_at)
        *read_at = std::numeric_limits<double>::quiet_NaN();
    if (result.size() < 38)
        return std::numeric_limits<double>::quiet_NaN();
    const double iso = result[37];
    const long n = static_cast<long>(beat.size());
    if (!UsableRate(rate) || n < 1 || !std::isfinite(result[29]))
        return iso;
    const long width = std::max(1L, std::lround(kFlatMs * rate / 1000.0));
    const long q_on = Position(result[29], n);
    // (The level of entry 37 is read over a window that, at a fast irregular rate, reaches back
    // into the previous beats' T waves, smeared by their R-R's spread: at 150 bpm on fibrillatory
    // waves it lay 60 uV above the rest, and every wave of the group read that much off.)
    if (!std::isfinite(result[27]) && !std::isfinite(result[28])) {
        const double rest = FibrillatoryRestLevel(beat, result, rate, params, shortest_rr, q_on, width);
        return std::isfinite(rest) ? rest : iso;
    }
    if (!std::isfinite(result[28]))
        return iso;
    const long p_off = std::clamp(static_cast<long>(std::ceil(std::min(result[28], result[29]))), 0L, n);
    // Without a PR segment to hold a stretch the beat rests only between the previous beat's T
    // end (this T end one R-R earlier: the group's beats are alike; the sample nearest it, as a
    // mean R-R puts it between samples) and the P onset: the level is the median of its samples
    // (no stretch reaching past it onto either wave, and a pacing spike there, a sample or two
    // before the P wave, left out), of at least three (fewer leave no median that can leave one
    // out).
    // (At 150 bpm a 140-ms QRS leaves its P wave no PR segment and 15 ms of rest after the
    // previous T wave; the level read over the window before the QRS, which the P wave fills,
    // lay 15 to 60 uV up the P wave, and every wave read against it came that much off.) Without
    // such a rest, the isoelectric level.
    const auto tp_rest = [&]() {
        if (!std::isfinite(result[36]) || !std::isfinite(result[3]) || result[3] <= 0.0)
            return iso;
        // Where the noise hides where the P wave begins, the rest is still bounded by the previous
        // T end, and ends before the P wave: a P wave ends by the QRS onset and rises over about
        // as long as it falls, so it leaves the rest no earlier than its top mirrored about the
        // QRS onset. (Its end as read may lie up its fall, where it met a level read there, which
        // would put the start late, on its rise; the isoelectric level, read where the P wave
        // fills the window, lay 50 to 60 uV up the P wave at 150 bpm under mains hum, and the P
        // and R waves read that much low.)
        double p_on = result[26];
        if (!std::isfinite(p_on) && std::isfinite(result[27]))
            p_on = 2.0 * result[27] - result[29];
        if (!std::isfinite(p_on))
            return iso;
        const double t_end = result[36] - result[3] * rate / 1000.0;
        const long from = std::max(0L, std::lround(t_end));
        const long to = std::min(n, static_cast<long>(std::floor(p_on)) + 1);
        if (t_end < 0.0 || to - from < 3)
            return iso;
        std::vector<double> rest(beat.begin() + from, beat.begin() + to);
        if (read_at)
            *read_at = 0.5 * static_cast<double>(from + to - 1);
        return robust::Median(rest);
    };
    if (q_on - p_off < width)
        return tp_rest();
    // The PR segment lies at the baseline from the P wave's end to the QRS onset: the median of
    // all its samples holds less of the noise than any stretch of it, and leaves out what a P
    // end read early or a QRS onset read late lets in of the waves either side (a wrapped QRS
    // whose onset was read 27 ms late put its jumps into the segment, whose mean lay 30 uV up).
    // Its flattest stretch is the one the noise happened to leave flattest, wherever that lies:
    // on a low-voltage lead under 25 uV of noise and hum it lay on the last 20 ms of the P wave's
    // fall (its end read 28 ms early), 11 uV above the baseline, and a 36-uV s wave read -0.070;
    // on a wandering baseline at 1000 samples/s it lay 70 ms before the QRS, 25 uV below the
    // level the q wave leaves, and a q wave of 80 uV read 37.
    std::vector<double> segment(beat.begin() + p_off, beat.begin() + q_on);
    const double pr = robust::Median(segment);
    // A P wave ends on the baseline, so a PR segment lies on the level or beyond it from the P
    // wave's top (where the level was read up the P wave's fall). A segment shorter than two
    // stretches of 20 ms shows no flat part of its own, and standing on the P wave's side of the
    // rest before the P wave (else of the isoelectric level) it is the wave's own tail, its end
    // read early where it runs into the QRS with no PR segment between: a wide QRS at 150 bpm
    // read its P wave 18 uV low and its inverted T wave as much deep against the last 24 ms of
    // the P wave's fall.
    const long p_top = std::isfinite(result[27]) ? Position(result[27], n) : -1;
    const double rest = tp_rest();
    if (q_on - p_off < 2 * width && p_top >= 0 && std::isfinite(rest)) {
        const double side = static_cast<double>(beat[static_cast<size_t>(p_top)]) > rest ? 1.0 : -1.0;
        if (side * (pr - rest) > 0.0)
            return rest;
    }
    if (read_at)
        *read_at = 0.5 * static_cast<double>(p_off + q_on - 1);
    return pr;
}

void CAutoMarkCalculation::ReadRHeight(const std::deque<float>& aligned, const std::deque<float>& beat,
                                       std::vector<double>& result, float rate, const std::vector<double>& p,
                                       double shortest_rr)
{
    const long n = static_cast<long>(beat.size());
    if (result.size() < 38 || static_cast<long>(aligned.size()) != n || n < 1 || !UsableRate(rate) ||
        !std::isfinite(result[31]))
        return;
    const long r = Position(result[31], n);
    const double height = ecgwave::WaveHeight(aligned, r, AmplitudeLevel(beat, result, rate, p, shortest_rr), false, false);
    // (A QRS pointing down has its Q and S points at R.)
    for (const size_t e : {size_t{30}, size_t{31}, size_t{32}})
        if (std::isfinite(result[e]) && Position(result[e], n) == r)
            result[e - 15] = height;
    result[20] = result[16] - result[15];
}

double CAutoMarkCalculation::TWaveLevel(const std::deque<float>& beat, const std::vector<double>& result, float rate,
                                        double level, double level_at)
{
    const long n = static_cast<long>(beat.size());
    if (result.size() < 38 || !UsableRate(rate) || n < 1 || !std::isfinite(result[35]) || !std::isfinite(result[36]))
        return level;
    // The isoelectric level (entry 37) is the flattest stretch of the P-R window, which it does
    // not say: it is taken where the P wave's end and the QRS onset leave the PR segment.
    if (!std::isfinite(level_at) && std::isfinite(result[28]) && std::isfinite(result[29]))
        level_at = 0.5 * (std::min(result[28], result[29]) + result[29]);
    if (!std::isfinite(level_at))
        return level;
    // A T wave stands on the baseline it rises from and returns to. Where the baseline holds
    // still over the beat that is the level before the QRS; under an electrode in motion or a
    // wandering baseline it moves within the beat, and the PR segment, 200 to 300 ms before the
    // T wave's top, is off it by what the baseline moved since (the swings of a moving electrode
    // dipped one such segment 70 uV below the rest either side of the T wave, and the T wave
    // read that much high). The rest after the T wave (before the next beat's P wave) is its
    // other side: the line through the two rests, read at the T wave's top, follows a baseline
    // that bends no faster than the beat, and of a faster swing keeps each side's share by its
    // nearness (the rest after alone leaves a wandering baseline's slope over the 100 to 200 ms
    // from the T wave's top to it; the rest before this beat's P wave lies further off still).
    const long width = std::max(1L, std::lround(kFlatMs * rate / 1000.0));
    const ecgwave::Stretch after = TWaveRest(beat, result, rate, Position(result[36], n), width);
    if (after.first < 0)
        return level;
    const double after_at = static_cast<double>(after.first) + 0.5 * static_cast<double>(width - 1);
    if (!(after_at > level_at))
        return level;
    const double share = std::clamp((result[35] - level_at) / (after_at - level_at), 0.0, 1.0);
    return level + share * (after.level - level);
}

int CAutoMarkCalculation::CalculateECGParametersForSingleCycle(const std::deque<float>& beat,
                                                               std::vector<double>& result, float rate,
                                                               const std::vector<double>& p,
                                                               double shortest_rr) const
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (result.size() < 38)
        result.resize(38, 0.0);
    const long n = static_cast<long>(beat.size());
    if (p.size() < ECG_PARAM_COUNT || !UsableRate(rate) || n < 1)
        return 0;
    // A point without a value is -1.
    const auto point = [&](size_t e) { return std::isfinite(result[e]) ? Position(result[e], n) : -1L; };
    const long pBegin = point(26);
    const long pPeak = point(27);
    const long pEnd = point(28);
    const long qBegin = point(29);
    const long q = point(30);
    const long r = point(31);
    const long s = point(32);
    const long sEnd = point(33);
    const long tBegin = point(34);
    const long tPeak = point(35);
    const long tEnd = point(36);
    const double iso = result[37];
    const double ms = 1000.0 / rate;
    auto v = [&](long j) { return static_cast<double>(beat[static_cast<size_t>(j)]); };
    // A wave's height over the level of the PR segment, read on its top's samples
    // (ecgwave::WaveHeight).
    double amplitude_level_at = kNone;
    const double amplitude_level = AmplitudeLevel(beat, result, rate, p, shortest_rr, &amplitude_level_at);
    auto height = [&](long j, bool rounded = false) {
        return j < 0 ? kNone : ecgwave::WaveHeight(beat, j, amplitude_level, rounded, j == r);
    };
    // From point a to point b; a wave's end before its begin has no duration.
    auto span = [&](long a, long b) { return a < 0 || b < 0 || b < a ? kNone : static_cast<double>(b - a) * ms; };

    result[14] = height(pPeak, true);
    result[15] = height(q);
    result[16] = height(r);
    result[17] = height(s);
    // The T wave's height over the baseline it stands on (TWaveLevel), read on its top's samples.
    const double t_level = TWaveLevel(beat, result, rate, amplitude_level, amplitude_level_at);
    result[18] = tPeak < 0 ? kNone : ecgwave::WaveHeight(beat, tPeak, t_level, false, false);
    result[20] = result[16] - result[15];

    result[5] = span(pBegin, qBegin);
    result[6] = span(qBegin, sEnd);
    result[7] = span(qBegin, tEnd);
    result[9] = span(qBegin, r);
    result[10] = span(sEnd, tBegin);
    result[11] = span(tBegin, tEnd);
    result[12] = span(pBegin, pEnd);
    result[22] = span(q, tPeak);

    const double stAt = s + p[9] * rate / 1000.0;
    result[19] = (s >= 0 && stAt >= 0.0 && stAt < static_cast<double>(n)) ? v(static_cast<long>(stAt)) : -1.0;

    // Corrected QT.
    result[8] = -1.0;
    if (result[3] > 0.0) {
        const double qt = result[7];
        const double rr = result[3] / 1000.0;
        if (p[10] == 0.0)
            result[8] = qt / std::sqrt(rr);
        else if (p[10] == 1.0)
            result[8] = qt / std::pow(rr, 1.0 / 3.0);
        else if (p[10] == 2.0)
            result[8] = qt + 154.0 * (1.0 - rr);
        else if (p[10] == 3.0)
            result[8] = qt + 1.75 * (result[2] - 60.0);
    }

    result[23] = q >= 0 && sEnd >= 0 && tEnd > sEnd ? (FindMinIndex(sEnd, tEnd, beat) - q) * ms : kNone;

    if (tBegin >= 0 && tEnd >= 0) {
        double area = 0.0;
        for (long j = std::max(tBegin + 1, 1L); j < tEnd; ++j)
            area += v(j) + v(j - 1) - 2.0 * iso;
        result[21] = area * 1000.0 / (2.0 * rate);
    } else {
        result[21] = kNone;
    }

    // Without a T end (the T wave outlasts the beat) nothing measured up to it has a value; nor
    // has what is read on the T wave's apex: a wave the beat does not delineate has no height nor
    // apex time, and the peak found (with a short Maximum RT, a ripple of the ST segment) is
    // none.
    if (tEnd < 0)
        for (const size_t e : {7, 8, 11, 18, 21, 22, 23})
            result[e] = kNone;

    // Steepest upstroke from Q to R.
    if (q >= 0 && r >= 0 && q < r) {
        CTvxDerivativeMath slope(v(q), rate);
        for (long j = q; j < r; ++j)
            slope.AddData(v(j));
        result[24] = slope.Max();
    } else {
        result[24] = 0.0;
    }
    return 0;
}

// ---- Steps of the wave-point search -------------------------------------------------------

namespace ecgwave {

double Slope(const std::deque<float>& beat, long j, long half)
{
    const long n = static_cast<long>(beat.size());
    if (n < 2)
        return 0.0;
    half = std::max(half, 1L);
    const long lo = std::clamp(j - half, 0L, n - 1);
    const long hi = std::clamp(j + half, 0L, n - 1);
    if (hi <= lo)
        return 0.0;
    return (static_cast<double>(beat[static_cast<size_t>(hi)]) - beat[static_cast<size_t>(lo)]) /
           static_cast<double>(hi - lo);
}

QrsBounds QrsBoundsFromSlopes(const std::deque<float>& beat, long r, long reach, long lo, long hi, long hold,
                              double onset_fraction, double end_fraction, long turn_half, long slope_half,
                              double floor, double end_floor, long wave_longest, double wave_least,
                              double level_noise, double wave_noise, double mean_least, double near_half,
                              long fall_half, double fall_floor, double fall_least)
{
    QrsBounds out;
    const long n = static_cast<long>(beat.size());
    lo = std::max(lo, 0L);
    hi = std::min(hi, n);
    if (r < lo || r >= hi || reach < 1)
        return out;
    hold = std::max(hold, 1L);
    if (wave_longest < 0)
        wave_longest = hold * 5 / 2;
    // The steepest slope of the QRS, and where it lies on either side of r.
    long before = r;
    long after = r;
    double steep_before = 0.0;
    double steep_after = 0.0;
    const auto slope = [&](long j) { return Slope(beat, j, slope_half); };
    for (long j = std::max(lo, r - reach); j <= r; ++j)
        if (std::fabs(slope(j)) > steep_before) {
            steep_before = std::fabs(slope(j));
            before = j;
        }
    for (long j = r; j < std::min(hi, r + reach + 1); ++j)
        if (std::fabs(slope(j)) > steep_after) {
            steep_after = std::fabs(slope(j));
            after = j;
        }
    const double steep = std::max(steep_before, steep_after);
    if (!(steep > 0.0) || !std::isfinite(steep))
        return out;
    const double noise = std::isfinite(floor) ? std::max(floor, 0.0) : 0.0;
    const double end_noise = std::isfinite(end_floor) ? std::max(noise, end_floor) : noise;
    // A turn (the slope over `turn_half` samples reaching half the onset threshold the other way)
    // begins the next wave; each wave is flat where its slope has fallen below its own fraction
    // of the steepest slope that wave reached (the main wave: of the QRS's steepest), and below
    // the noise.
    const double turn = 0.5 * std::max(onset_fraction * steep, noise);
    const auto smoothed = [&](long j) { return Slope(beat, j, turn_half); };
    // The same half of the threshold for a slope over `fall_half` samples, against the noise's
    // slope over that span.
    const double fall_turn = 0.5 * std::max(onset_fraction * steep, std::isfinite(fall_floor) ? fall_floor : noise);
    const auto direction = [](double v) { return v < 0.0 ? -1 : 1; };

    // The onset. The QRS turns at most once before its fiducial point (a q wave before R, the r
    // before a deep S): a second turn walking back is the wave before it (a P wave, or the drift
    // of the PR segment), and the onset is where the two meet.
    const double on_main = std::max(onset_fraction * steep, noise);
    double on = on_main;
    long run = 0;
    int sign = direction(smoothed(before));
    long first_turn = -1;
    long wave_steepest = before;
    // A q wave (or the r before an S) is followed to where its own slope has eased below a third
    // of its steepest: within its own flank, not over the noise of the PR segment nor over the
    // gentle slope of a PR segment sinking into it (the atria's repolarisation, the end of a P
    // wave's fall), which reaches a fifth to a third of a q wave's steepest slope.
    constexpr double kFirstWaveFraction = 1.0 / 3.0;
    const long wave_hold = std::max(1L, hold / 4);
    // A wave no steeper than twice the noise is followed as the main wave is.
    const auto wave_threshold = [&](long at, double fraction, double floor_here) {
        const double top = std::fabs(slope(at));
        return top >= 2.0 * floor_here ? std::max(fraction * top, floor_here) : floor_here;
    };
    long wave_run = hold;
    // A turn is a wave when, walking back, the beat goes back by more than `wave_least` from the
    // wave's furthest point within `wave_longest` samples before it (a wobble of the noise is none).
    const double least = std::isfinite(wave_least) ? std::max(wave_least, 0.0) : 0.0;
    const auto value = [&](long j) { return static_cast<double>(beat[static_cast<size_t>(j)]); };
    // The beat's mean over `slope_half` samples either side of j.
    const auto mean = [&](long j) {
        const long a = std::max(lo, j - slope_half);
        const long b = std::min(n - 1, j + slope_half);
        double sum = 0.0;
        for (long k = a; k <= b; ++k)
            sum += value(k);
        return sum / static_cast<double>(b - a + 1);
    };
    // The mean (`mean`) furthest `towards` one side within `slope_half` samples of j, inside
    // [first, last]: a wave's extreme read on the mean.
    const auto extreme_mean = [&](long j, int towards, long first, long last) {
        double e = mean(j);
        for (long k = std::max(first, j - slope_half); k <= std::min(last, j + slope_half); ++k)
            if (towards * mean(k) > towards * e)
                e = mean(k);
        return e;
    };
    // The `hold` samples of least range whose first lies in [from, to] (the latest of equal
    // ones), with their mean: the level before a wave.
    const auto quietest = [&](long from, long to) {
        Stretch flat;
        double least_range = std::numeric_limits<double>::infinity();
        for (long a = std::max(lo, from); a <= to; ++a) {
            const auto [low, high] = std::minmax_element(beat.begin() + a, beat.begin() + a + hold);
            if (static_cast<double>(*high) - *low <= least_range) {
                least_range = static_cast<double>(*high) - *low;
                flat.first = a;
            }
        }
        if (flat.first >= 0) {
            for (long k = flat.first; k < flat.first + hold; ++k)
                flat.level += value(k);
            flat.level /= static_cast<double>(hold);
            flat.range = least_range;
        }
        return flat;
    };
    // The beat's mean near j, against which the first turn walking back from r is read where no
    // least for the mean over `slope_half` samples is given: each value the mean of the samples
    // within half the slopes' half width (2 ms) of it: at 1000 samples/s one sample of the noise, 13 uV under its neighbours and a 30-uV
    // bump of the noise before it, passed for a q wave before an R wave rising straight
    // off the level (its onset at -52 ms for -40); a q wave lasts 10 ms at least. At 360
    // samples/s and below, where half the half width is no sample, the mean over 2 ms either
    // side (`near_half` samples) weighs each sample by the part of its own sampling period
    // that span covers: a dip of the noise two samples wide at 360 samples/s, 38 uV under
    // a bump of the noise before it against a least wave of 31 uV, passed for a q wave
    // before an R wave rising straight off the level (its onset at -58 ms for -40).
    const long h = slope_half / 2;
    const auto near = [&](long j) {
        if (h == 0 && near_half > 0.5 && j - 1 >= lo && j + 1 < n) {
            // Each sample stands for the beat over its own sampling period: the mean over
            // `near_half` either side of j (under one sample) takes in the part of each
            // neighbour's period that it reaches (none at 250 samples/s, whose 4-ms period
            // is the whole span).
            const double w = std::min(near_half, 1.5);
            const double side = (w - 0.5) / (2.0 * w);
            return value(j) / (2.0 * w) + side * (value(j - 1) + value(j + 1));
        }
        const long a = std::max(lo, j - h);
        const long b = std::min(n - 1, j + h);
        double sum = 0.0;
        for (long k = a; k <= b; ++k)
            sum += value(k);
        return sum / static_cast<double>(b - a + 1);
    };
    // The furthest `towards` one side of those means within a sample of j: a sharp wave's extreme.
    const auto near_extreme = [&](long j, int towards) {
        double e = near(j);
        for (long k = std::max(lo + 1, j - 1); k <= std::min(n - 2, j + 1); ++k)
            e = towards * near(k) > towards * e ? near(k) : e;
        return e;
    };
    long ext = before;
    // A q wave that falls to its nadir within the span of the beat's mean (a rat's over 3 ms at
    // 1000 samples/s, a guinea pig's over 2.5 samples at 500) is blunted on that mean, which
    // spans its whole fall and takes in R's first step: a rat's 60-uV q wave stood 19 uV off
    // the mean before it, under a least of 37, and the QRS began at its nadir (-4 ms for -7).
    // Its depth is read instead on the mean of `fall_half` samples (half the shortest q wave's
    // fall, or the slopes' half width where longer) at its extreme, no longer than its fall,
    // against the level of the `wave_longest` samples before the shortest fall would begin and
    // the deepest dip the noise makes on that same mean there: it is a wave where it lies beyond
    // the mean's least and beyond that level by more than twice the noise's deepest dip (the
    // wave's own mean carries a dip of the noise as deep).
    const auto dips_beyond_noise = [&](long from) {
        const long w = std::max(1L, fall_half);
        const long last = from - 2 * w;
        const long first = last - wave_longest;
        if (first < lo || from + w > r)
            return false;
        // The mean of the samples [a, b).
        const auto mean_of = [&](long a, long b) {
            return std::accumulate(beat.begin() + a, beat.begin() + b, 0.0) / static_cast<double>(b - a);
        };
        const auto span_mean = [&](long a) { return mean_of(a, a + w); };
        const double level = mean_of(first, last + 1);
        double noise_dip = 0.0;
        for (long a = first; a + w - 1 <= last; ++a)
            noise_dip = std::max(noise_dip, sign * (level - span_mean(a)));
        double depth = 0.0;
        for (long a = from - w + 1; a <= from; ++a)
            depth = std::max(depth, sign * (level - span_mean(a)));
        return depth > std::max(mean_least, 2.0 * noise_dip);
    };
    // The first turn is read on the beat's mean (`mean`) where a least for that is given: one
    // sample of the noise, raw, stands as far off its neighbours as a small q wave, and a hump of
    // it passed for the first wave of a QS or R wave (its onset 16 to 36 ms early).
    const auto goes_back_before = [&](long from) {
        double back = 0.0;
        if (mean_least >= 0.0 && first_turn < 0) {
            // The level before a first wave lies within 30 ms of its extreme (a q wave as wide
            // as a pathological one, 40 ms, reaches its nadir in half that): 40 ms back, under
            // an electrode in motion, the slow swings alone took the beat's mean beyond the
            // noise's swing, and a dip of the noise before an R wave was followed as a q wave
            // (its onset at -60 ms for -40).
            const double extreme = extreme_mean(from, -sign, lo, r - 1);
            for (long k = from - 1; k >= std::max(lo, from - 3 * wave_longest / 4); --k)
                back = std::max(back, sign * (mean(k) - extreme));
            return back > mean_least || dips_beyond_noise(from);
        }
        // Where a sample spans half the slopes' half width or more, the wave's extreme is the
        // furthest of the means within a sample of it (as at the end): the mean at a q wave's last
        // sample takes in the first of R's upstroke, and a rat's q wave 60 uV deep stood 5 uV
        // over the level there (its onset at -4 ms, the q wave's nadir, for -7).
        const double extreme = h == 0 ? near_extreme(from, -sign) : near(from);
        for (long k = from - 1; k >= std::max(lo, from - wave_longest); --k)
            back = std::max(back, sign * (near(k) - extreme));
        return back > least;
    };
    // Where a first turn is also read over `fall_half` samples (a q wave's fall): the beat's mean
    // `2 * fall_half` samples before the wave's extreme lies more than `fall_least` the other way.
    const auto falls_into = [&](long from) {
        if (!(fall_least >= 0.0) || from - 2 * fall_half < lo)
            return false;
        const double extreme = extreme_mean(from, -sign, lo, r - 1);
        const double back = sign * (mean(from - 2 * fall_half) - extreme);
        return back > fall_least;
    };
    // A wave beyond a later turn as steep as a third of the QRS's steepest slope is one more wave
    // of the QRS (the first peak of a notched QRS, the R before the S of an RSR'), which leaves
    // the level as the main wave does; a P wave or the drift of a PR segment is far gentler. Nor
    // is a slope within the noise such a wave: under a low QRS whose steepest slope is hardly
    // twice the noise's, the noise alone reaches a third of it everywhere, and the walk back ran
    // on over the whole PR segment (-122 ms for -40 under an electrode in motion).
    constexpr double kSteepWaveFraction = 1.0 / 3.0;
    constexpr int kMostTurnsBefore = 3;
    int turns = 0;
    bool steep_wave = false;
    const auto steep_beyond = [&](long from) {
        double top = 0.0;
        for (long k = from; k >= std::max(lo, from - wave_longest); --k)
            top = std::max(top, std::fabs(slope(k)));
        return top >= std::max(kSteepWaveFraction * steep, noise);
    };
    long first_ext = -1; // the first wave's extreme (a q wave's nadir)
    // Past a turn, the wave walked back is the QRS's first (a q wave): its flank runs one way, and
    // a slope the other way that makes no turn of its own is a wobble of the noise on the level
    // before it, no part of that flank. It neither sets the wave's steepest slope nor keeps the
    // wave going: a rat's q wave under an electrode in motion, a 55-uV jump of the noise 2 ms
    // before it, was followed over that jump and the QRS began 3 ms early; a guinea pig's under
    // hum, a noise slope against the q wave's fall taken for its steepest, 6 ms early.
    const auto against_wave = [&](long j) { return first_turn >= 0 && direction(slope(j)) != sign; };
    for (long j = before; j >= lo; --j) {
        if (first_turn >= 0) {
            if (!against_wave(j) && std::fabs(slope(j)) > std::fabs(slope(wave_steepest)))
                wave_steepest = j;
            on = steep_wave ? on_main : wave_threshold(wave_steepest, kFirstWaveFraction, noise);
            wave_run = std::fabs(slope(wave_steepest)) >= 2.0 * noise && !steep_wave ? wave_hold : hold;
        }
        run = std::fabs(slope(j)) < on || against_wave(j) ? run + 1 : 0;
        // A first wave easing at the peak of a steep wave beyond it (the notch of a notched QRS
        // walked back to its first peak) is not over: that wave is the QRS's too.
        if (first_turn >= 0 && !steep_wave && run >= wave_run && turns < kMostTurnsBefore && steep_beyond(j))
            run = 0;
        if (run >= (first_turn >= 0 ? wave_run : hold)) {
            out.onset = j + run;
            // A slope over 2 * `slope_half` samples is flat at a sharp corner's next samples:
            // the q wave leaves the level before each step into the onset as steep as the threshold.
            for (long k = 0; first_turn >= 0 && k < slope_half && out.onset - 1 >= lo &&
                             sign * (value(out.onset) - value(out.onset - 1)) >= on;
                 ++k)
                --out.onset;
            break;
        }
        if (-sign * (value(j) - value(ext)) > 0.0)
            ext = j;
        const double t = smoothed(j);
        const double fall = fall_half > turn_half && first_turn < 0 && mean_least >= 0.0 ? Slope(beat, j, fall_half) : 0.0;
        const bool fall_turns = std::fabs(fall) > fall_turn && direction(fall) != sign;
        if ((std::fabs(t) > turn && direction(t) != sign && goes_back_before(ext)) || (fall_turns && falls_into(ext))) {
            sign = -sign;
            ext = j;
            if (first_turn >= 0 && turns < kMostTurnsBefore && steep_beyond(j)) {
                ++turns;
                steep_wave = true;
                first_turn = j;
                wave_steepest = j;
                run = 0;
                continue;
            }
            if (first_turn >= 0) {
                // The onset lies between the wave before and the steepest slope of the QRS's first
                // wave: walking back from that slope, at the first point flatter than the
                // threshold where the slope eases no further (a wave running into the QRS in the
                // same direction, without a turn between, ends there), else at the flattest.
                long flattest = wave_steepest;
                long eased = -1;
                for (long k = wave_steepest; k > j && eased < 0; --k) {
                    if (std::fabs(slope(k)) < std::fabs(slope(flattest)))
                        flattest = k;
                    if (std::fabs(slope(k)) < on_main && std::fabs(slope(k - 1)) >= std::fabs(slope(k)))
                        eased = k;
                }
                out.onset = eased >= 0 ? eased : flattest;
                break;
            }
            first_ext = ext;
            first_turn = j;
            wave_steepest = j;
            run = 0;
            ++turns;
        }
    }
    // A first wave whose slopes lie within the noise (a small q wave under mains hum) has no
    // flank to read its onset from sample by sample: its slopes stay below the noise floor over
    // most of its way, so the run of flat slopes ends it near its extreme, or runs on over a dip
    // of the noise just before it (an onset 14 ms early). Its onset is where the
    // tangent at the middle of its flank (half-way from the level to its extreme, where the wave
    // is steepest and far from the noise) meets the level of the PR segment just before it: a
    // wave of a few noise ranges keeps its onset within a few milliseconds, where the level is
    // crossed in the noise anywhere on its first half.
    // Its steepest slope is read on the beat's mean as well: one sample of the noise standing off
    // the flank (a jump of 50 uV where the q wave falls 16 uV a sample) makes the raw slope there
    // steeper than the noise, while the flank itself is not.
    double mean_steepest = std::numeric_limits<double>::infinity();
    if (first_ext >= 0 && out.onset >= 0 && out.onset <= first_ext) {
        mean_steepest = 0.0;
        for (long k = out.onset; k <= first_ext; ++k)
            mean_steepest = std::max(mean_steepest, std::fabs(mean(std::min(k + slope_half, r - 1)) -
                                                              mean(k - slope_half)) /
                                                        static_cast<double>(2 * slope_half));
    }
    if (first_ext >= 0 && !steep_wave && out.onset >= 0 && level_noise > 0.0 && std::isfinite(level_noise) &&
        std::min(std::fabs(slope(wave_steepest)), mean_steepest) < 2.0 * std::min(noise, wave_noise)) {
        // The level, at first: the mean of the `hold` samples of least range within
        // `wave_longest` before the wave's last `hold` samples (the nearest of equal ones).
        const Stretch flat = quietest(first_ext - wave_longest - hold, first_ext - 2 * hold);
        // The wave is read as a mean over `slope_half` samples either side (`mean`), so that no
        // sample of the noise is taken for its extreme or its middle.
        const int d = value(first_ext) < flat.level ? -1 : 1;
        long extreme = first_ext;
        for (long j = first_ext - slope_half; j <= first_ext + slope_half; ++j)
            if (j >= lo && j < r && d * (mean(j) - mean(extreme)) > 0.0)
                extreme = j;
        const double depth = flat.first >= 0 ? d * (mean(extreme) - flat.level) : 0.0;
        // The wave's depth, read on the mean, stands beyond what the noise makes of that mean at
        // the level (its range there): the raw samples' range there is twice as wide under white
        // noise and hid a 0.08-mV q wave under 25 uV of noise and hum.
        double mean_low = std::numeric_limits<double>::infinity();
        double mean_high = -mean_low;
        for (long k = flat.first; flat.first >= 0 && k < flat.first + hold; ++k) {
            mean_low = std::min(mean_low, mean(k));
            mean_high = std::max(mean_high, mean(k));
        }
        // The stretch that level is read from may be the crest of a wave before, not the PR
        // segment: at a fast rate a P wave runs into a wide QRS with no PR segment between, and
        // its fall, with a dip of the noise at its foot, passed for a q wave whose tangent met the
        // P wave's crest (a wide notched QRS at 150 bpm under an electrode in motion at 360
        // samples/s began at -114 ms for -90; a QS wave at 250 samples/s, whose first wave was a
        // hump of the noise at the foot of the P wave's fall, at -72 ms for -50). Where the beat
        // before that stretch lies towards the first wave's side by more than twice the noise's
        // swing on the mean, and as far as the first wave's own extreme to within that swing,
        // the first wave is that wave's fall: it reaches no deeper than the beat did before the
        // wave rose. The QRS then leaves the level at the fall's foot, the first wave's extreme.
        bool crest = false;
        if (flat.first >= 0 && mean_least >= 0.0) {
            double toward = 0.0;
            for (long k = std::max(lo, flat.first - wave_longest); k < flat.first; ++k)
                toward = std::max(toward, d * (mean(k) - flat.level));
            crest = toward > 2.0 * mean_least && toward >= depth - mean_least;
            if (crest)
                out.onset = extreme;
        }
        if (!crest && flat.first >= 0 && depth > mean_high - mean_low) {
            // Where the tangent at the middle of the flank, half-way from `level` to the extreme,
            // meets that level (read on the `hold` samples from `from`); -1 where it has no
            // such flank or the wave is none.
            const auto tangent_to = [&](double level, long from) {
                const double deep = d * (mean(extreme) - level);
                if (!(deep > 0.0))
                    return -1L;
                long mid = extreme;
                while (mid > from + hold && d * (mean(mid - 1) - level) > 0.5 * deep)
                    --mid;
                const double pace = d * (mean(mid + slope_half) - mean(mid - slope_half)) /
                                    static_cast<double>(2 * slope_half); // away from the level
                // A q wave passes from half its depth to its extreme within a quarter of
                // `wave_longest` (a pathological one, 40 ms wide, reaches its nadir 20 ms after
                // its onset, half-way there at half its depth), blurred by the mean's
                // `slope_half`. A wave slower than that is the fall of the wave before, running
                // into the QRS without a PR segment (a P wave at 150 bpm before a wide notched
                // QRS, 18 ms from half its fall to the QRS): the QRS begins at the turn, where
                // the walk ended, not where that fall's tangent meets the P wave's crest (-122 ms
                // for -90).
                const bool q_wave = extreme - mid <= wave_longest / 4 + slope_half;
                if (!(pace > 0.0) || !q_wave)
                    return -1L;
                return static_cast<long>(std::lround(static_cast<double>(mid) - d * (mean(mid) - level) / pace));
            };
            long tangent = tangent_to(flat.level, flat.first);
            // The level the q wave leaves is that of the PR segment just before it: the mean of
            // the `hold` samples up to where the tangent meets it. The flattest stretch lies up
            // to `wave_longest` further back, where the slow swings of an electrode in motion
            // may hold the baseline off that level: in the average of all of a recording's beats
            // it stood 15 uV above it 50 to 75 ms before the nadir of a q wave of 24 uV, whose
            // tangent met it 6 ms early (-46 ms for -40). The level is read again before each
            // new meeting point, a few times at most; a reading that moves it by no more than a
            // sample is within the rounding of the meeting point (it swings between two
            // neighbouring samples), and the point holds.
            constexpr int kLevelReadings = 4;
            for (int k = 0; k < kLevelReadings && tangent - hold >= lo; ++k) {
                double level = 0.0;
                for (long j = tangent - hold; j < tangent; ++j)
                    level += value(j);
                const long again = tangent_to(level / static_cast<double>(hold), tangent - hold);
                if (again < 0 || std::labs(again - tangent) <= 1)
                    break;
                tangent = again;
            }
            // Nor does a q wave begin more than half `wave_longest` before its extreme (the
            // pathological one's 20 ms): under an electrode in motion the noise on the flank
            // flattened the tangent, which met the level in the PR segment (a q wave of 0.08 mV
            // reaching its nadir at -26 ms began at -50 ms for -40).
            if (tangent >= lo)
                out.onset = std::max(tangent, extreme - wave_longest / 2);
        }
    }

    // The end: the end of the QRS's last wave. The main wave is followed until its slope has
    // stayed below the end fraction of the steepest (no s wave: its end) or until it turns back
    // by more than `wave_least` (a turn of the noise of an average of a few beats is no wave).
    // A wave after a turn (an s wave's return, an r') is over where it turns back by more than
    // that, or where it has slowed: past its own steepest slope, it goes on over the next `hold`
    // samples by less than a quarter of what that slope would make there, without turning back.
    // It ends where it is within 5 % of its way (and no more than `wave_least`) of its furthest
    // point, from the turn it leaves to its
    // furthest point. A wave after a turn is part of the QRS when it is steep (its slope reaching
    // the end fraction of the QRS's steepest) or over within `wave_longest` samples of its turn;
    // else it is the T wave (or the ST segment rising into it), and the QRS ends at the flattest
    // point between the steepest slope of the wave before and that turn. A wave after an s
    // wave's return belongs to the QRS only when it is steep (an r'). The QRS turns three times
    // at most.
    double off = std::max(end_fraction * steep, end_noise);
    run = 0;
    sign = direction(smoothed(after));
    const auto at = [&](long j) { return static_cast<double>(beat[static_cast<size_t>(j)]); };
    long turned = -1;
    long eased = -1; // where the main wave flattened before it turned back
    {
        long ext = after;
        for (long j = after; j < hi; ++j) {
            if (sign * (at(j) - at(ext)) > 0.0)
                ext = j;
            // A turn is a wave when the beat goes back by more than `wave_least` from its
            // furthest point within `wave_longest` samples: the slope turning the other way, or
            // the main wave easing into a slow s wave's return. Read on the beat's mean where a
            // least for that is given, as the first wave before R is: a hump of the noise after
            // R's fall, one raw sample of it 50 uV off its neighbours, was followed as an s wave.
            const auto goes_back = [&]() {
                double back = 0.0;
                // A return steeper than the end's threshold is a wave's own, read sample by
                // sample (record 100's small s wave at 360 samples/s, blunted on the mean).
                double steepest_back = 0.0;
                for (long k = ext + 1; k < std::min(hi, ext + wave_longest + 1); ++k)
                    steepest_back = std::max(steepest_back, -sign * slope(k));
                if (mean_least >= 0.0 && steepest_back <= off) {
                    const double extreme = extreme_mean(ext, sign, r, hi - 1);
                    for (long k = ext + 1; k < std::min(hi, ext + wave_longest + 1); ++k)
                        back = std::max(back, sign * (extreme - mean(k)));
                    return back > mean_least;
                }
                for (long k = ext + 1; k < std::min(hi, ext + wave_longest + 1); ++k)
                    back = std::max(back, sign * (at(ext) - at(k)));
                return back > least;
            };
            const double t = smoothed(j);
            const bool turning = std::fabs(t) > turn && direction(t) != sign;
            // A slope of the noise turning back without a wave (read on the mean) breaks no run
            // of flat slopes: the main wave is over where it flattened before it. Nor, where the
            // noise sets the least wave, does a slope that one sample of the noise makes and the
            // beat's mean does not share (a sample 40 uV below its neighbours, 16 ms after an R
            // wave's fall, moved its end there: +56 ms for +40).
            const bool flat = std::fabs(slope(j)) < off;
            const bool mean_flat = std::fabs(mean(j + slope_half) - mean(j - slope_half)) <
                                   off * static_cast<double>(2 * slope_half);
            run = flat || (mean_least >= 0.0 && run > 0 && (mean_flat || (turning && !goes_back()))) ? run + 1 : 0;
            if ((run >= hold || turning) && goes_back()) {
                turned = ext;
                if (run >= hold)
                    eased = j - run;
                break;
            }
            if (run >= hold) {
                out.end = j - run;
                // Where the noise sets the least wave, a flat run may begin on a plateau the
                // noise makes on the wave's last stretch, the beat still short of the level it
                // settles at (a QS wave's return at 360 samples/s under an electrode in motion,
                // flat over two samples 40 uV below the ST segment: +47 ms for +60). The wave is
                // over where its mean has come within the noise's swing of that level (the mean
                // of the run's second half and the `hold` samples after it).
                if (mean_least >= 0.0) {
                    double level = 0.0;
                    long count = 0;
                    for (long k = j - run / 2; k < std::min(hi, j + hold); ++k, ++count)
                        level += at(k);
                    level /= static_cast<double>(std::max(1L, count));
                    while (out.end < j && sign * (level - mean(out.end)) > mean_least)
                        ++out.end;
                }
                break;
            }
        }
    }
    struct Followed
    {
        long end = -1;     // where it is within 5 % of its way (at most wave_least) of its end
        long over = -1;    // where it turned back or slowed; -1 when it runs on to hi
        long ext = -1;     // its furthest point
        long top_at = -1;  // its steepest slope
        double top = 0.0;
        bool reversed = false;
    };
    const long ahead = std::max(1L, hold / 2);
    // The beat's mean over `ahead` samples centred on j (the samples at its two edges weighed by
    // the part of their sampling period it covers): the stretch a wave's pace is judged over.
    const auto over_ahead = [&](long j) {
        const double half = 0.5 * static_cast<double>(ahead);
        if (!(half > 0.5))
            return at(j);
        const long whole = static_cast<long>(std::floor(half - 0.5));
        const double part = half - 0.5 - static_cast<double>(whole);
        double sum = 0.0;
        double weight = 0.0;
        for (long k = std::max(0L, j - whole - 1); k <= std::min(n - 1, j + whole + 1); ++k) {
            const double share = std::labs(k - j) <= whole ? 1.0 : part;
            sum += share * at(k);
            weight += share;
        }
        return sum / weight;
    };
    const auto follow = [&](long from, int d, double pace = 0.25) {
        Followed w;
        w.ext = w.top_at = from;
        // Where the noise sets the least wave, a wave after a turn (an s wave's return) steeper
        // than the noise's slopes that slows while still short of the level the QRS left, by
        // more than the least wave, is judged on the means over `ahead` samples, its pace
        // against the steepest of those means' steps: it is on its way to that level, and one
        // sample of the noise standing off its neighbours made its raw steps pause (a rat's s
        // wave under an electrode in motion at 2000 samples/s, 130 uV short of the level, ended
        // at its nadir: +4.5 ms for +10). That level is the PR segment's (its `hold` samples of
        // least range before the onset), not one sample's at the onset, which the noise moves
        // as far. A return whose steepest slope lies within the noise's is paced on those means
        // too, whatever level it has reached: its steepest raw step is one the noise made, and
        // against that step it slowed at once (a low-voltage s wave at 1000 samples/s under an
        // electrode in motion, a 33-uV jump of the noise up its return, ended at +25 ms for +36,
        // the beat 20 uV under the ST segment until +37). The main wave, followed from R, is far
        // steeper than the noise and keeps the raw samples.
        const bool on_means = mean_least >= 0.0 && from != r;
        const Stretch left =
            on_means && out.onset >= 0 ? quietest(out.onset - wave_longest - hold, out.onset - hold) : Stretch{};
        double mean_top = 0.0;
        for (long j = from + 1; j < hi; ++j) {
            if (d * (at(j) - at(w.ext)) > 0.0)
                w.ext = j;
            if (d * slope(j) > w.top) {
                w.top = d * slope(j);
                w.top_at = j;
            }
            if (on_means && j + ahead < hi)
                mean_top = std::max(mean_top, d * (over_ahead(j + ahead) - over_ahead(j)));
            if (d * (at(w.ext) - at(j)) > least && d * smoothed(j) < -turn) {
                w.reversed = true;
                w.over = j;
                break;
            }
            // Where the noise sets the least wave, a wave that has taken no step its own way yet
            // (its steepest slope none) has not slowed: the turn was read at a sample of the
            // noise beyond the wave before's furthest point (an s wave's nadir at +19 ms under an
            // electrode in motion, whose next samples lay 70 uV up and then down again), and its
            // return was over at once (+20 ms for +36). With little noise a turn into a flat
            // ST segment is over there.
            if (j > w.top_at && (w.top > 0.0 || mean_least < 0.0) && j + ahead < hi) {
                long ext = w.ext;
                double back = 0.0;
                for (long k = j + 1; k <= j + ahead; ++k) {
                    if (d * (at(k) - at(ext)) > 0.0)
                        ext = k;
                    back = std::max(back, d * (at(ext) - at(k)));
                }
                const bool short_of_level =
                    left.first >= 0 && w.top > end_noise && d * (left.level - over_ahead(j)) > least;
                const bool paced_on_means = short_of_level || (on_means && w.top <= end_noise);
                const double step = paced_on_means ? over_ahead(j + ahead) - over_ahead(j) : at(j + ahead) - at(j);
                const double least_step =
                    paced_on_means ? pace * mean_top : pace * w.top * static_cast<double>(ahead);
                const auto steep_step = [&](long k) {
                    return paced_on_means
                               ? d * (over_ahead(k + 1) - over_ahead(k)) >= least_step / static_cast<double>(ahead)
                               : d * (at(k + 1) - at(k)) >= pace * w.top;
                };
                if (d * step < least_step && back <= least) {
                    // The wave is over where its own steps have slowed below that pace.
                    long k = j;
                    while (k + 1 < hi && steep_step(k))
                        ++k;
                    if (d * (at(k) - at(w.ext)) > 0.0)
                        w.ext = k;
                    w.over = j;
                    break;
                }
            }
        }
        if (w.over >= 0) {
            const double way = d * (at(w.ext) - at(from));
            w.end = w.ext;
            for (long k = from; k <= w.ext; ++k)
                if (d * (at(k) - at(from)) >= way - std::min(0.05 * way, least)) {
                    w.end = k;
                    break;
                }
        }
        return w;
    };
    const auto flattest_between = [&](long from, long to) {
        long flattest = from;
        for (long k = from; k < to; ++k)
            if (std::fabs(slope(k)) < std::fabs(slope(flattest)))
                flattest = k;
        return flattest;
    };
    bool followed = false;
    if (turned < 0 && out.end >= 0) {
        // A main wave that eases slowly into the ST segment (the return of a QS complex) is
        // over where it has slowed to a tenth of its steepest pace, as close to its furthest point.
        const Followed main = follow(r, sign, 0.1);
        if (main.end > out.end && !main.reversed) {
            out.end = main.end;
            followed = true;
        }
    }
    if (turned >= 0) {
        followed = true;
        long from = turned;
        int d = -sign;
        long before_top = after; // the steepest point of the wave before the one followed
        Followed w = follow(from, d);
        // A wave no steeper than the slope noise's floor is read on the mean where a least for
        // that is given, from the mean's extreme near the turn to that near the wave's furthest
        // point: a dip of the noise after R's fall, a few raw samples of it 30 uV beyond the
        // mean, passed for an s wave and its return. A steeper return is the wave's own (the
        // mean over 3 samples at 250 samples/s blunts a sharp s wave's).
        const bool on_mean = mean_least >= 0.0 && w.top <= end_noise;
        // Where a sample spans more than 2 ms, a steeper wave's way is read from the furthest of
        // the means over 2 ms either side (`near`) near its two ends: at 360 samples/s a dip of the
        // noise 19 uV under the level after R's fall and, 4 samples on, one sample of it 22 uV
        // over the level (41 uV, against a least wave of 31 uV; 27 uV on the mean), steep over
        // 2.8 ms either side, passed for an s wave and its return (+61 ms for +40).
        const bool small =
            on_mean ? d * (extreme_mean(w.ext, d, r, hi - 1) - extreme_mean(from, -d, r, hi - 1)) <= mean_least
                    : d * (h == 0 ? near_extreme(w.ext, d) - near_extreme(from, -d) : at(w.ext) - at(from)) <=
                          least;
        if (w.over >= 0 && small) {
            // What goes back is slow and small: no wave, the main wave's end holds.
            out.end = eased >= 0 ? eased : flattest_between(after, from);
            followed = eased < 0;
            w.reversed = false;
        }
        for (int turns = 1; out.end < 0; ++turns) {
            const bool steep_wave = w.top >= end_fraction * steep;
            // The wave is over within `wave_longest` where it has come that near its furthest
            // point: within 5 % of its way, or within three standard deviations of the white
            // noise (read on the baseline before the QRS), which one sample of it stays within,
            // but no further than `wave_least`. A return running straight into the T wave, with
            // no ST segment between (a rat's s wave, back at the level 5 ms after its nadir),
            // has its furthest point on a sample of the noise at the T wave's foot: 30 uV above
            // the beat before it under 12 uV of noise, 7 ms after the nadir against the 6 a wave
            // of a rat's QRS takes at most, and the QRS ended at the nadir (+4 ms for +10).
            const double way = d * (at(w.ext) - at(from));
            const double white = WhiteNoise(beat, lo, out.onset >= 0 ? out.onset : std::max(lo, r - reach));
            const double within = std::min(least, std::max(0.05 * way, 3.0 * white));
            long settled = w.ext;
            for (long k = from; k <= w.ext; ++k)
                if (d * (at(w.ext) - at(k)) <= within) {
                    settled = k;
                    break;
                }
            if (!steep_wave && (w.over < 0 || settled - from > wave_longest)) {
                out.end = flattest_between(before_top, from);
                break;
            }
            out.end = w.end;
            out.end_within_noise = turns == 1 && on_mean;
            if (!w.reversed || turns >= 3)
                break;
            const Followed next = follow(w.ext, -d);
            if (next.top < end_fraction * steep)
                break;
            before_top = w.top_at;
            from = w.ext;
            d = -d;
            w = next;
        }
    }
    // A QRS without a turn before its fiducial point (no q wave, no r before an S) leaves the
    // level where the beat first moves off the value at the onset by more than the baseline's
    // noise (`level_noise`): the slopes of that noise reach a twentieth of a gentle QS wave's and
    // would otherwise walk the onset back into the PR segment. (A q wave's onset is read against
    // the q wave's own slope.) The value there is the beat's mean over `slope_half` samples
    // either side, not one sample of its noise. A wave that leaves the level gently (the rounded
    // start of a QS or R wave) is by then well inside: under noise, whose largest excursion
    // reaches a tenth of a QS wave, 10 ms inside. Its onset is where the tangent there, as steep
    // as the onset's slope threshold at least, meets the level; it lies between the wave's true
    // onset and that point wherever the wave steepens as it leaves the level (and no further
    // back than the flat run the walk ended on). The first wave of a QRS that turns before its
    // fiducial point but is steep (the first peak of a notched QRS beyond its notch, the r wave
    // before the S of an rSR' QRS) leaves the level so too (under an electrode in motion a
    // notched QRS's rounded start began at -80 ms for -90). Its onset may also move on to where
    // the beat stands clear of the level: a slope of the noise on the PR segment as steep as the
    // threshold breaks the run of flat slopes the walk needs, and the walk runs on by that run
    // (an rSR' QRS under hum, its r wave leaving the level at -60 ms, began at -70; at 250
    // samples/s, at -76).
    bool tangent_onset = false;
    const long walked = out.onset;
    if (out.onset >= 0 && (first_turn < 0 || steep_wave) && level_noise > 0.0 && std::isfinite(level_noise)) {
        const long flat_from = std::max(lo, out.onset - hold);
        // Under noise that sets the least wave, the run of flat slopes may end inside a gentle
        // wave, whose first slopes (a QS wave's first 10 ms) lie below the slope noise's floor:
        // where the beat there lies off the mean of the `hold` samples of least range within
        // `wave_longest` before it by more than the noise swings on the mean, that mean is the
        // level, not the beat at the onset (a QS lead at 150 bpm under motion began at -36 ms
        // for -50, its level read 0.13 mV inside the wave). Otherwise, and with little noise,
        // the onset lies on the level (a PR segment sinking a few microvolts into a QS wave
        // keeps its onset).
        double level = mean(out.onset);
        // There the tangent meets the level of the PR segment the walk ended on (its flat run up
        // to the onset), not the mean about the onset, which takes in the wave's first few
        // milliseconds: under an electrode in motion a QS wave's tangent met a level read 23 uV
        // inside the wave (at 1000 samples/s, -41 ms for -50).
        double pr_level = level;
        bool on_flat_run = false; // the tangent's level is the flat run's
        if (mean_least >= 0.0) {
            const Stretch flat = quietest(out.onset - wave_longest - hold, out.onset - hold);
            if (flat.first >= 0 && std::fabs(level - flat.level) > mean_least) {
                level = pr_level = flat.level;
            } else {
                pr_level = 0.0;
                for (long k = flat_from; k <= out.onset; ++k)
                    pr_level += value(k);
                pr_level /= static_cast<double>(out.onset - flat_from + 1);
                on_flat_run = true;
            }
        }
        long clear = out.onset;
        // Off the level there: `slope_half` samples in a row beyond the noise on one side (one
        // sample of the noise reaches that far alone).
        const auto stays_off = [&](long k) {
            const int side = at(k) < level ? -1 : 1;
            for (long m = k; m < std::min(before, k + slope_half); ++m)
                if (!(side * (at(m) - level) > level_noise))
                    return false;
            return true;
        };
        while (clear + 1 < before && !stays_off(clear + 1))
            ++clear;
        const int away = mean(clear) < pr_level ? -1 : 1;
        const double pace = away * (mean(clear + slope_half) - mean(clear - slope_half)) /
                            static_cast<double>(2 * slope_half);
        const double off_level = away * (mean(clear) - pr_level);
        out.onset = clear;
        // A beat whose mean there lies off the flat run's level by no more than twice what the
        // white noise (read on the PR segment's bends) makes of the difference of the two means is
        // still on the level, and a tangent there meets it wherever the noise tilts it: the onset
        // stays there (a QS wave at 250 samples/s under 10 uV of noise, its mean 5 uV off the
        // level, began a sample early: -60 ms for -50).
        double off_noise = 0.0;
        if (on_flat_run) {
            const double white = WhiteNoise(beat, std::max(lo, walked - wave_longest - hold), walked);
            const long at_clear = std::min(n - 1, clear + slope_half) - std::max(lo, clear - slope_half) + 1;
            off_noise = 2.0 * white *
                        std::sqrt(1.0 / static_cast<double>(at_clear) +
                                  1.0 / static_cast<double>(walked - flat_from + 1));
        }
        if (pace >= on && off_level > off_noise) {
            const long tangent = static_cast<long>(std::lround(static_cast<double>(clear) - off_level / pace));
            out.onset = std::clamp(tangent, flat_from, clear);
            tangent_onset = true;
        }
    }
    // A slope over several samples reaches a sharp corner as many samples early, and leaves a
    // ramp only a little steeper than the fraction as many samples before its end: within that
    // reach, the bound is the last sample whose own slope is steep.
    const auto own = [&](long j) { return std::fabs(Slope(beat, j)); };
    for (long k = 1; !tangent_onset && k < slope_half && out.onset - 1 >= lo && own(out.onset - 1) >= on; ++k)
        --out.onset;
    for (long k = 1; !tangent_onset && k < slope_half && out.onset >= 0 && out.onset < r && own(out.onset) < on; ++k)
        ++out.onset;
    for (long k = 1; !followed && k < slope_half && out.end >= 0 && out.end + 1 < hi && own(out.end + 1) >= off; ++k)
        ++out.end;
    for (long k = 1; !followed && k < slope_half && out.end > r && own(out.end) < off; ++k)
        --out.end;
    return out;
}

long ApexNear(const std::deque<float>& beat, long j, long reach, double level)
{
    const long n = static_cast<long>(beat.size());
    if (j < 1 || j + 1 >= n)
        return j;
    const auto at = [&beat](long k) { return static_cast<double>(beat[static_cast<size_t>(k)]); };
    const double before = at(j) - at(j - 1);
    const double after = at(j + 1) - at(j);
    if (!(before * after > 0.0))
        return j;
    // Back to where the rise (fall) through j begins, on to where it ends.
    long back = j - 1;
    while (back > 0 && j - back <= reach && (at(back) - at(back - 1)) * before > 0.0)
        --back;
    long on = j + 1;
    while (on + 1 < n && on - j <= reach && (at(on + 1) - at(on)) * after > 0.0)
        ++on;
    long apex = j;
    for (const long k : {back, on})
        if (std::labs(k - j) <= reach && (apex == j || std::fabs(at(k) - level) > std::fabs(at(apex) - level)))
            apex = k;
    return apex;
}

long WrapStep(const std::deque<float>& beat, long lo, long hi)
{
    const long n = static_cast<long>(beat.size());
    lo = std::max(lo, 0L);
    hi = std::min(hi, n);
    if (hi - lo < 2)
        return -1;
    const auto [low, high] = std::minmax_element(beat.begin() + lo, beat.begin() + hi);
    const double range = static_cast<double>(*high) - *low;
    const auto step = [&](long j) {
        return j < lo || j + 1 >= hi ? 0.0
                                     : std::fabs(static_cast<double>(beat[static_cast<size_t>(j + 1)]) -
                                                 beat[static_cast<size_t>(j)]);
    };
    for (long j = lo; j + 1 < hi; ++j)
        if (step(j) > 0.5 * range && step(j) > 3.0 * step(j - 1) && step(j) > 3.0 * step(j + 1))
            return j;
    return -1;
}

double FlatSlopeNoise(const std::deque<float>& beat, long lo, long hi, long width, long half)
{
    const long n = static_cast<long>(beat.size());
    lo = std::max(lo, 0L);
    hi = std::min(hi, n);
    width = std::max(width, 1L);
    double best = std::numeric_limits<double>::infinity();
    std::vector<double> slopes;
    for (long j = lo; j < hi; ++j)
        slopes.push_back(std::fabs(Slope(beat, j, half)));
    for (size_t first = 0; first + static_cast<size_t>(width) <= slopes.size(); ++first)
        best = std::min(best, *std::max_element(slopes.begin() + static_cast<std::ptrdiff_t>(first),
                                                slopes.begin() + static_cast<std::ptrdiff_t>(first) + width));
    return std::isfinite(best) ? best : 0.0;
}


Stretch FlattestStretch(const std::deque<float>& beat, long lo, long hi, long width)
{
    Stretch out;
    const long n = static_cast<long>(beat.size());
    lo = std::max(lo, 0L);
    hi = std::min(hi, n);
    if (hi <= lo)
        return out;
    width = std::clamp(width, 1L, hi - lo);
    // The level most of the range lies at: a wave's flat top (a broad P wave's) lies off it.
    std::vector<float> values(beat.begin() + lo, beat.begin() + hi);
    const double median = robust::Median(values, robust::EvenCount::UpperMiddle);
    double best = std::numeric_limits<double>::infinity();
    for (long first = lo; first + width <= hi; ++first) {
        const auto a = beat.begin() + first;
        const auto [low, high] = std::minmax_element(a, a + width);
        const double mid = 0.5 * (static_cast<double>(*low) + *high);
        const double score = (static_cast<double>(*high) - *low) + std::fabs(mid - median);
        if (score <= best) {
            best = score;
            out.first = first;
        }
    }
    double sum = 0.0;
    for (long j = out.first; j < out.first + width; ++j)
        sum += beat[static_cast<size_t>(j)];
    out.level = sum / static_cast<double>(width);
    const auto a = beat.begin() + out.first;
    const auto [low, high] = std::minmax_element(a, a + width);
    out.range = static_cast<double>(*high) - *low;
    return out;
}


long PastFallingFlank(const std::deque<float>& beat, long start, long end, long smooth)
{
    const long n = static_cast<long>(beat.size());
    end = std::min(end, n);
    if (start < 0 || start >= end)
        return start;
    smooth = std::max(smooth, 0L);
    long j = start;
    while (j + 1 < end && MeanNear(beat, j + 1, smooth) < MeanNear(beat, j, smooth))
        ++j;
    return j;
}

long WavePeakAfter(const std::deque<float>& beat, long from, long to, float floor, long smooth)
{
    const long n = static_cast<long>(beat.size());
    to = std::min(to, n);
    from = std::max(from, -1L);
    for (int attempt = 0; attempt < 4 && from + 1 < to; ++attempt) {
        long peak = -1;
        float high = floor;
        for (long j = to - 1; j > from; --j)
            if (beat[static_cast<size_t>(j)] > high) {
                high = beat[static_cast<size_t>(j)];
                peak = j;
            }
        if (peak < 0)
            return -1;
        // Still rising where the search ends: the foot of the wave that follows (the QRS's own
        // upstroke, an r wave or the drift into it), no peak of its own. A wave before it lies
        // before that rise's foot: look again up to there.
        if (peak >= to - 1 - std::max(2L, (to - from - 1) / 50)) {
            // (Walked over means that end before the search's end, which the rise outlasts.)
            const long top = peak - smooth;
            long foot = top;
            while (foot - 1 > from && MeanNear(beat, foot - 1, smooth) < MeanNear(beat, foot, smooth))
                --foot;
            if (foot >= top || foot <= from + 1)
                return -1;
            to = foot;
            continue;
        }
        const long far = from + 1;
        if (peak - far > std::max(std::max(smooth, 1L), (to - far) / 50))
            return peak;
        // Still on the falling flank of an earlier wave: look again past its foot.
        const long foot = PastFallingFlank(beat, peak, to, smooth);
        if (foot <= from)
            return -1;
        from = foot;
    }
    return -1;
}

long WaveEdge(const std::deque<float>& beat, long peak, long stop, int step, float level, long half,
              double fraction, double near)
{
    const long n = static_cast<long>(beat.size());
    if (peak < 0 || peak >= n || (step != 1 && step != -1))
        return -1;
    stop = std::clamp(stop, -1L, n);
    // The steepest slope of the flank: falling away from the peak in the search's direction.
    double steep = 0.0;
    long steepest = peak;
    for (long j = peak; j != stop; j += step) {
        if (beat[static_cast<size_t>(j)] <= level)
            break;
        const double s = -step * Slope(beat, j, half);
        if (s > steep) {
            steep = s;
            steepest = j;
        }
    }
    for (long j = peak; j != stop; j += step) {
        if (beat[static_cast<size_t>(j)] <= level)
            return j;
        // Flat only where the slope's whole span lies inside the beat.
        const bool inside = j - half >= 0 && j + half < n;
        if (steep > 0.0 && inside && (j - steepest) * step > 0 && -step * Slope(beat, j, half) <= fraction * steep &&
            beat[static_cast<size_t>(j)] - level <= near)
            return j;
    }
    return -1;
}

TWavePeak LargestDeflection(const std::deque<float>& beat, long from, long to, double level, long st_longest,
                            long smooth, double noise)
{
    TWavePeak out;
    const long n = static_cast<long>(beat.size());
    from = std::max(from, 0L);
    to = std::min(to, n);
    if (from >= to)
        return out;
    // Values over `smooth` samples either side: a ripple is no wave's peak.
    std::vector<double> smoothed(static_cast<size_t>(to - from));
    for (long j = from; j < to; ++j)
        smoothed[static_cast<size_t>(j - from)] = MeanNear(beat, j, std::max(smooth, 0L));
    const auto v = [&](long j) { return smoothed[static_cast<size_t>(j - from)]; };
    long high = from;
    long low = from;
    for (long j = from; j < to; ++j) {
        if (v(j) > v(high))
            high = j;
        if (v(j) < v(low))
            low = j;
    }
    // How far a point lies from the level on its side; a point at the opening is the ST segment
    // leaving the QRS, no wave.
    const long margin = std::max(2L, (to - from) / 50);
    const auto deflection = [&](long j, double side) {
        return j > from + margin ? std::max(0.0, side * (v(j) - level)) : 0.0;
    };
    // A low ST segment before an upright T wave is no inverted T wave: where the beat opens below
    // the level and is back above it within `st_longest` samples, the upright wave after it is
    // the T wave. A beat that stays below the level longer holds an inverted T wave (a low hump
    // after it is a U wave), whose lowest point may lie anywhere in a flat depressed ST segment:
    // there it is the lowest point past the opening when that lies about as low as the opening.
    // (A low stretch goes below the level by more than the noise of a few averaged beats, and
    // the T wave after it rises above by more: a ripple of that noise is neither.)
    long below = 0;
    double lowest_below = level;
    while (from + below < to && v(from + below) < level) {
        lowest_below = std::min(lowest_below, v(from + below));
        ++below;
    }
    if (!(lowest_below < level - noise))
        below = 0;
    if (below > st_longest && low <= from + margin) {
        long deepest = -1;
        for (long j = from + margin + 1; j < to; ++j)
            if (deepest < 0 || v(j) < v(deepest))
                deepest = j;
        // (An ST segment rising out of the QRS from its opening has none: its lowest point past
        // the opening lies well above the opening.)
        if (deepest >= 0 && v(deepest) - v(from) <= 0.25 * (level - v(deepest)))
            low = deepest;
    }
    const double up = deflection(high, 1.0);
    const double down = deflection(low, -1.0);
    if (!(up > 0.0) && !(down > 0.0))
        return out;
    // An inverted T wave is a wave: its trough lies below the ST segment that leads into it, and
    // after the segment, not at its opening. A beat whose lowest point in a longer stretch below
    // the level lies no deeper than the `noise` below where the stretch opens (on the ST segment)
    // and in the first half of that stretch, and which is back above the level before its highest
    // point, may lie lowest on a depressed ST segment before the upstroke of an upright T wave
    // that crosses the level on its way up (at 50 bpm a T wave rising out of an ST segment 0.15 mV
    // down crosses the level some 150 ms after the QRS's end, later still where the level sits a
    // little high). It does where that highest point is a T wave's peak, the beat coming back down
    // from it within the stretch by at least half its height above the level (a T wave ends on the
    // baseline: a rise that runs on into a plateau or the next wave is none), and where the beat
    // rises from its lowest point to that peak as one wave: halfway there in time it has risen by
    // a quarter of the way at least (a smooth upstroke is about halfway there; a T wave's first
    // limb is the slower). A beat still near its low there stays down, a flat inverted T wave, and
    // rises late into a hump of its own, a U wave (on record 100 at 75 bpm, 8 to 17 % of the way).
    bool st_before_upstroke = false;
    if (below > st_longest && from + below < high && high < to - 1 - margin && v(from) - v(low) <= noise &&
        2 * (low - from) < below) {
        double after = v(high);
        for (long j = high; j < to; ++j)
            after = std::min(after, v(j));
        const bool falls_back = v(high) - after >= 0.5 * (v(high) - level);
        const bool one_rise = v((low + high) / 2) - v(low) >= 0.25 * (v(high) - v(low));
        st_before_upstroke = falls_back && one_rise;
    }
    // (An upright wave still rising where the stretch ends outlasts it, however low it is there.)
    const bool low_st = below > 0 && (below <= st_longest || st_before_upstroke) &&
                        (up > noise || (up > 0.0 && high >= to - 1 - margin));
    out.inverted = !low_st && down > up;
    out.at = out.inverted ? low : high;
    out.outlasts = out.at >= to - 1 - margin;
    // The peak itself is the beat's own extreme next to the smoothed one.
    const double side = out.inverted ? -1.0 : 1.0;
    const long peak = out.at;
    for (long j = std::max(from, peak - smooth); j <= std::min(to - 1, peak + smooth); ++j)
        if (side * (beat[static_cast<size_t>(j)] - beat[static_cast<size_t>(out.at)]) > 0.0)
            out.at = j;
    return out;
}

double WaveHeight(const std::deque<float>& beat, long j, double level, bool rounded, bool aligned)
{
    const long n = static_cast<long>(beat.size());
    if (j < 0 || j >= n || !std::isfinite(level))
        return std::numeric_limits<double>::quiet_NaN();
    const auto at = [&beat](long k) { return static_cast<double>(beat[static_cast<size_t>(k)]); };
    const double sign = at(j) >= level ? 1.0 : -1.0;
    if (j < 1 || j + 1 >= n)
        return at(j) - level;
    // How far the wave reaches from `top` in `step` direction: the last distance at which the
    // beat, averaged over a quarter of it either side, still lies beyond `floor` off the level.
    // Where the beat turns off the level again by more than a quarter of `height` past its
    // nearest point so far, a notch or the next wave, the reach ends at that nearest point. The
    // turn is measured on the average that point was read on: the wider average further out
    // flattens the wave beyond the notch (a notched QRS's first peak, 35 % of R above the notch,
    // averaged over 11 ms either side stood less than a quarter of R above it, and R's reach ran
    // on over the first peak, which drew R's fitted top 10 ms past R and 4 to 7 % low).
    // Where the flank has come a quarter of the crest nearer the level and then settles on a shelf
    // off it (over the second half of the walk it comes nearer by less than a tenth of the crest;
    // the crest is the highest of the means walked over, not the extreme sample, which the noise
    // lifts off a broad top such as a T wave's and so would take that top for a shelf),
    // the wave's reach ends where the shelf begins: an s wave returning to a depressed ST segment
    // is over there, and the shelf, fitted as the wave's side, drew its top towards the segment
    // (an s wave of 0.30 mV returning to a segment 0.15 mV down read 0.21 to 0.28 deep). A flank
    // that eases into the level as any wave's does, convex or straight, still comes nearer by a
    // quarter of the height and more over each such half.
    std::vector<double> offs;
    const double white = WhiteNoise(beat, 1, n - 1);
    const auto reach = [&](long top, int step, double floor, double height) {
        long last = 0;
        long nearest = 0;
        double nearest_value = std::numeric_limits<double>::infinity();
        offs.assign(1, height);
        for (long d = 1;; ++d) {
            const long k = top + step * d;
            if (k < 0 || k >= n)
                break;
            const double off = sign * (MeanNear(beat, k, std::max(1L, d / 4)) - level);
            if (!(off > floor))
                break;
            offs.push_back(off);
            const double half_way = offs[static_cast<size_t>(d / 2)];
            const double crest = *std::max_element(offs.begin() + 1, offs.begin() + d / 2 + 1);
            // The two means' difference carries the white noise of their samples: a tenth of the
            // crest that three of its standard deviations reach tells no shelf from a flank.
            const double apart = white * std::sqrt(1.0 / static_cast<double>(2 * std::max(1L, d / 8) + 1) +
                                                   1.0 / static_cast<double>(2 * std::max(1L, d / 4) + 1));
            if (d >= 4 && half_way <= 0.75 * crest && half_way - off < 0.1 * crest && 3.0 * apart < 0.1 * crest) {
                // A shelf goes on past d: the mean over the next d / 2 samples lies no nearer the
                // level either (a flank that only looked flat between two means the noise moved,
                // or a hum's step on it, comes on nearer there).
                double sum = 0.0;
                long count = 0;
                for (long e = d + 1; e <= d + d / 2; ++e) {
                    const long i = top + step * e;
                    if (i < 0 || i >= n)
                        break;
                    sum += at(i);
                    ++count;
                }
                if (count == d / 2 && half_way - sign * (sum / static_cast<double>(count) - level) < 0.1 * crest)
                    return d / 2;
            }
            if (off < nearest_value) {
                nearest_value = off;
                nearest = d;
            } else if (sign * (MeanNear(beat, k, std::max(1L, nearest / 4)) - level) - nearest_value > 0.25 * height) {
                return nearest;
            }
            last = d;
        }
        return last;
    };
    // The fitted top's height over the samples [top - left, top + right] (and the fit's sum of
    // squared residuals in `rss_out`).
    const auto fit = [&](long top, long left, long right, double* rss_out = nullptr) {
        const long lo = std::max(0L, top - left);
        const long hi = std::min(n - 1, top + right);
        if (hi - lo < 3)
            return at(top) - level;
        double best_rss = std::numeric_limits<double>::infinity();
        double best = at(top) - level;
        constexpr int kSteps = 8; // knots an eighth of a sample apart
        for (int s = -kSteps; s <= kSteps; ++s) {
            const double knot = static_cast<double>(top) + static_cast<double>(s) / kSteps;
            // Sums for y = t + cl d^2 (d < 0) + cr d^2 (d >= 0), d = x - knot.
            double count = 0.0, y0 = 0.0, l2 = 0.0, l4 = 0.0, ly = 0.0, r2 = 0.0, r4 = 0.0, ry = 0.0;
            for (long k = lo; k <= hi; ++k) {
                const double d = static_cast<double>(k) - knot;
                const double y = at(k) - level;
                const double d2 = d * d;
                count += 1.0;
                y0 += y;
                if (d < 0.0) {
                    l2 += d2;
                    l4 += d2 * d2;
                    ly += d2 * y;
                } else {
                    r2 += d2;
                    r4 += d2 * d2;
                    ry += d2 * y;
                }
            }
            double a = count;
            double b = y0;
            if (l4 > 0.0) {
                a -= l2 * l2 / l4;
                b -= l2 * ly / l4;
            }
            if (r4 > 0.0) {
                a -= r2 * r2 / r4;
                b -= r2 * ry / r4;
            }
            if (!(a > 0.0))
                continue;
            const double t = b / a;
            const double cl = l4 > 0.0 ? (ly - t * l2) / l4 : 0.0;
            const double cr = r4 > 0.0 ? (ry - t * r2) / r4 : 0.0;
            double rss = 0.0;
            for (long k = lo; k <= hi; ++k) {
                const double d = static_cast<double>(k) - knot;
                const double e = at(k) - level - t - (d < 0.0 ? cl : cr) * d * d;
                rss += e * e;
            }
            if (rss < best_rss) {
                best_rss = rss;
                best = t;
            }
        }
        if (rss_out)
            *rss_out = best_rss;
        return best;
    };
    // Where the mean over [k - left, k + right] lies furthest off the level, k within
    // [top - left, top + right].
    const auto furthest = [&](long top, long left, long right) {
        long best = top;
        double best_mean = -std::numeric_limits<double>::infinity();
        for (long k = std::max(0L, top - left); k <= std::min(n - 1, top + right); ++k) {
            const long a = std::max(0L, k - left);
            const long b = std::min(n - 1, k + right);
            double sum = 0.0;
            for (long i = a; i <= b; ++i)
                sum += at(i);
            const double mean = sign * (sum / static_cast<double>(b - a + 1) - level);
            if (mean > best_mean) {
                best_mean = mean;
                best = k;
            }
        }
        return best;
    };
    long top = j;
    double height = sign * (at(j) - level);
    double floor = 0.2 * height;
    long first = j; // the wave's reach, as last walked
    long last = j;
    bool fitted = false;
    long read_on = 1; // the samples the height is read on
    for (int pass = 0; pass < 2; ++pass) {
        const long left_reach = reach(top, -1, floor, height);
        const long right_reach = reach(top, 1, floor, height);
        const long left = left_reach / 3;
        const long right = right_reach / 3;
        first = top - left_reach;
        last = top + right_reach;
        // A top with no sample on one side, or too few for the fit's three unknowns and one more,
        // is sharp for the sampling: its extreme sample is what is known of it. A rounded top
        // that short (a P wave of 15 to 30 ms, a few samples) has no apex for the extreme sample
        // to stand for: it is fitted over all its reach, then as every rounded top (below).
        if (left < 1 || right < 1 || left + right < 3) {
            if (rounded && pass == 0 && left_reach >= 1 && right_reach >= 1 && left_reach + right_reach >= 3) {
                height = sign * fit(top, left_reach, right_reach);
                fitted = true;
            }
            break;
        }
        top = furthest(top, left, right);
        height = sign * fit(top, left, right);
        floor = 0.2 * std::max(height, 0.0);
        fitted = true;
        read_on = left + right + 1;
    }
    // A top read on a few samples (its extreme sample where it is sharp for the sampling, or a
    // fit of three unknowns on fewer than twice as many samples and one more, which follows the
    // noise of its own top sample) carries the largest of the noise's samples there: a q or s
    // wave of 24 to 36 uV in an average of five beats under 25 uV of noise read about 10 uV deep
    // on average, and up to 30 uV. The fit over half of each side's reach (rounded up) holds more
    // of the top's samples; where it lies nearer the level than that reading by no more than
    // twice the beat's white noise, the difference is the noise's, and the wider fit is the
    // height. A fit on a few samples follows their noise either way, not only outwards as the
    // extreme sample does: where the wider fit lies further out than such a fit by no more than
    // that, it is the height too (an s wave of 36 uV at 1000 samples/s, two of whose five top
    // samples the noise held 6 and 10 uV shallow, read -0.028 by the fit over those five and
    // -0.031 by the fit over eight). A wider fit lying further in than that has met the apex's
    // own sharpness, which the reading keeps (on a clean beat the extreme sample is the top). The
    // sample every beat of the
    // average was aligned on (`aligned`, the fiducial point) holds each beat's own peak, no pick
    // of the average's noise, and the samples beside it are lowered by the beats' spread about
    // it: it is read as the first fits read it.
    if (!rounded && !aligned && height > 0.0 && read_on < 7) {
        const long wide_left = (reach(top, -1, 0.2 * height, height) + 1) / 2;
        const long wide_right = (reach(top, 1, 0.2 * height, height) + 1) / 2;
        if (wide_left >= 1 && wide_right >= 1 && wide_left + wide_right >= 3) {
            const double wide = sign * fit(top, wide_left, wide_right);
            const double noise = white;
            if (std::fabs(height - wide) <= 2.0 * noise && (wide < height || read_on > 1))
                height = wide;
        }
    }
    // A rounded top (a P wave's: the atria depolarise with no sharp apex) is read again by the fit
    // over all of it that stands above half its height, which holds twice and more the samples
    // a third of its reach does and so carries less of the noise; a parabola over the top half of
    // a raised cosine reads its top within 1 %.
    if (rounded && fitted && height > 0.0) {
        const long half_left = reach(top, -1, 0.5 * height, height);
        const long half_right = reach(top, 1, 0.5 * height, height);
        if (half_left >= 1 && half_right >= 1 && half_left + half_right >= 3 &&
            half_left + half_right > (top - first) / 3 + (last - top) / 3) {
            // The top where the fit over it is best, within half the shorter side of the first
            // fit's: the mean over so long a span, as the first fits place their top, would be
            // drawn to whatever stands beside the wave (a pacing spike).
            const long shift = std::max(1L, std::min(half_left, half_right) / 2);
            double best_rss = std::numeric_limits<double>::infinity();
            double best = height;
            for (long c = std::max(0L, top - shift); c <= std::min(n - 1, top + shift); ++c) {
                if (c - half_left < 0 || c + half_right >= n)
                    continue;
                double rss = 0.0;
                const double h = sign * fit(c, half_left, half_right, &rss);
                if (rss < best_rss) {
                    best_rss = rss;
                    best = h;
                }
            }
            height = best;
        }
    }
    // Where j is a turn of the beat and its sides run into it no steeper than twice as they come,
    // an apex (not one sample standing off its neighbours, as where fewer beats reach on in the
    // average), the noise takes that sample off the top by four of its standard deviations (over
    // the wave's reach) at most; a fit lying further inside has met a top that is no parabola's
    // (an apex its sides run straight into), and on a clean beat the extreme sample is the top.
    if (j >= 2 && j + 2 < n) {
        const double noise = 4.0 * WhiteNoise(beat, first - 1, last + 2);
        const double into_left = sign * (at(j) - at(j - 1));
        const double into_right = sign * (at(j) - at(j + 1));
        const bool apex = into_left >= 0.0 && into_right >= 0.0 &&
                          into_left <= 2.0 * std::max(0.0, sign * (at(j - 1) - at(j - 2))) + noise &&
                          into_right <= 2.0 * std::max(0.0, sign * (at(j + 1) - at(j + 2))) + noise;
        if (apex)
            height = std::max(height, sign * (at(j) - level) - noise);
    }
    return sign * height;
}

} // namespace ecgwave

bool CAutoMarkCalculation::QrsWavesWithinNoise(const std::deque<float>& beat, float rate, const std::vector<double>& p,
                                               long end) const
{
    const long n = static_cast<long>(beat.size());
    if (p.size() < ECG_PARAM_COUNT || !UsableRate(rate))
        return false;
    const BeatGeometry g = MakeGeometry(p, rate, std::numeric_limits<double>::max());
    const double qrs = TypicalQrsSamples(p[5], rate);
    if (!g.valid || g.r0 >= n || !std::isfinite(qrs))
        return false;
    const BeatFrame f{
        beat, p, rate, n, g.r0, std::max(std::min({g.length, n, end}), g.r0 + 1), g.pre, g.pr, qrs, m_species_scale};
    bool noise_sets_least = false;
    QrsBoundsOnBeat(f, &noise_sets_least);
    return noise_sets_least;
}
