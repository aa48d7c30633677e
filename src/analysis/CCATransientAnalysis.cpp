#include "analysis/CCATransientAnalysis.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include <wx/intl.h>

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CSmoothedDerivative.h"
#include "dsp/CTvxDerivative.h"
#include "dsp/Median.h"
#include "dsp/SampleGaps.h"
#include "dsp/StrokeSlope.h"
#include "dsp/RelaxationFit.h"

void CCATransientAnalysis::Load(std::deque<float> values, double rate)
{
    m_values = std::move(values);
    // A gap holds the last value before it: read as 0 the return from it rose like a transient.
    m_gaps = samplegaps::GapsOf(m_values);
    samplegaps::HoldOverGaps(m_values);
    m_rate = std::isfinite(rate) && rate > 0.0 ? rate : 1.0;

    // The extremes that scale the thresholds come from the display derivative, its start-up
    // points left out.
    CSmoothedDerivative display(m_rate);
    for (const float v : m_values)
        display.Push(v);
    m_slope_max = display.Max();
    m_slope_min = display.Min();

    // The slope the transients are measured with.
    const auto n = static_cast<unsigned int>(m_values.size());
    m_slopes.assign(m_values.size(), 0.0f);
    CTvxDerivative derivative;
    derivative.CalcDerivative(m_values, m_slopes, static_cast<float>(m_rate), 3, n, 0);
    for (float& s : m_slopes)
        if (!std::isfinite(s))
            s = 0.0f;

    m_upper_threshold = static_cast<float>(m_slope_max / 5.0);
    m_lower_threshold = static_cast<float>(m_slope_min / 5.0);
    m_loaded = true;
}

float CCATransientAnalysis::SlopeTraceAt(long i) const
{
    if (i < 0 || i >= static_cast<long>(m_slopes.size()))
        return 0.0f;
    const double span = m_slope_max - m_slope_min;
    if (!(span > 0.0) || !std::isfinite(span))
        return 0.25f;
    const double y = (m_slopes[static_cast<size_t>(i)] - m_slope_min) / (2.0 * span);
    return static_cast<float>(std::isfinite(y) ? y : 0.0);
}

void CCATransientAnalysis::SelectionFromCursors(double cursor_a, double cursor_b, long n, long& start, long& stop)
{
    const auto whole = [](double c) {
        if (!std::isfinite(c))
            return -1L;
        return static_cast<long>(std::clamp(c, -1.0, 2.0e9));
    };
    n = std::max(n, 0L);
    start = whole(cursor_a);
    stop = whole(cursor_b);
    if (start > stop)
        std::swap(start, stop);
    if (start < 0)
        start = 0;
    start = std::min(start, n);
    if (stop < start || stop > n)
        stop = n;
}

wxDateTime CCATransientAnalysis::SelectionStartTime(const wxDateTime& data_start, long start, double rate)
{
    if (!data_start.IsValid() || !(rate > 0.0))
        return data_start;
    const auto whole_ms = static_cast<long long>(std::floor(start / rate * 1000.0));
    return data_start + wxTimeSpan::Milliseconds(whole_ms);
}

namespace {

// The fit level of transient [a, b) in the channel's units: `percent` of its height above its
// baseline.
float FitLevel(const std::deque<float>& values, long a, long b, double baseline, float percent)
{
    if (a < 0 || b <= a || static_cast<size_t>(b) > values.size())
        return 0.0f;
    const float high = *std::max_element(values.begin() + a, values.begin() + b);
    return static_cast<float>((high - baseline) * (percent / 100.0));
}

// The falling (or rising) rest a train's decays all head to under a bleaching dye: the
// least-squares fit of y = a_i·exp(-t / tau) + c0 + c1·t to every decay [from, to) of the train
// at once (its own amplitude each, one constant for all, and one straight line for the rest),
// with the samples at rest before the train, [rest_from, rest_to), held to the same line (none
// where rest_from is rest_to: a selection that opens inside the train has no rest before it). The
// tails of exponentials of one constant add up to one exponential of it, so each decay of the
// train is such an exponential on the rest wherever the next rise begins on it.
struct RestLine
{
    bool found = false;
    bool sloped = false; // the rest falls or rises beyond the noise
    double level = 0.0; // at sample `origin`
    double slope = 0.0; // a sample
    double slope_error = std::numeric_limits<double>::infinity();
    long origin = 0;
    double span = 1.0;
    // The line's covariance, over (level, slope · span).
    double var00 = 0.0, var01 = 0.0, var11 = 0.0;
    double At(long j) const { return level + slope * static_cast<double>(j - origin); }
    // The standard error of At(j).
    double ErrorAt(long j) const
    {
        const double u = static_cast<double>(j - origin) / span;
        return std::sqrt(std::max(0.0, var00 + 2.0 * u * var01 + u * u * var11));
    }
};

// Whether the rest is sloped (the search over a flat rest again) is judged only where
// `judge_slope` asks.
RestLine TrainRestLine(const std::deque<float>& values, const std::vector<std::pair<long, long>>& decays,
                       long rest_from, long rest_to, bool judge_slope = true)
{
    RestLine line;
    const bool anchored = rest_to > rest_from;
    if (decays.empty() || (anchored && rest_to - rest_from < 3) || decays.back().second < 1)
        return line;
    const long origin = anchored ? rest_from : decays.front().first;
    line.origin = origin;
    const double span = static_cast<double>(std::max(1L, decays.back().second - origin));
    line.span = span;
    const auto u_of = [&](long j) { return static_cast<double>(j - origin) / span; };
    // What does not change with tau: each stretch's count and sums of u, u², y, u·y and y² (y
    // from the rest's mean, or the train's last sample, to keep the sums small).
    double reference = values[static_cast<size_t>(decays.back().second - 1)];
    if (anchored) {
        reference = 0.0;
        for (long j = rest_from; j < rest_to; ++j)
            reference += values[static_cast<size_t>(j)];
        reference /= static_cast<double>(rest_to - rest_from);
    }
    struct Sums
    {
        double n = 0.0, u = 0.0, uu = 0.0, y = 0.0, uy = 0.0, yy = 0.0;
    };
    const auto sums_of = [&](long from, long to) {
        Sums z;
        for (long j = from; j < to; ++j) {
            const double u = u_of(j), y = values[static_cast<size_t>(j)] - reference;
            z.n += 1.0;
            z.u += u;
            z.uu += u * u;
            z.y += y;
            z.uy += u * y;
            z.yy += y * y;
        }
        return z;
    };
    const Sums rest = sums_of(rest_from, rest_to);
    std::vector<Sums> fixed;
    size_t longest = 0, total = static_cast<size_t>(rest.n);
    for (const auto& [from, to] : decays) {
        if (to - from < 3)
            return line;
        fixed.push_back(sums_of(from, to));
        longest = std::max(longest, static_cast<size_t>(to - from));
        total += static_cast<size_t>(to - from);
    }
    if (total < decays.size() + 6)
        return line;
    // The decays' samples from the reference and their u, side by side, read for every tau the
    // search tries.
    long first = decays.front().first, past = decays.front().second;
    for (const auto& [from, to] : decays) {
        first = std::min(first, from);
        past = std::max(past, to);
    }
    std::vector<double> ys(static_cast<size_t>(past - first)), us(ys.size());
    for (long j = first; j < past; ++j) {
        ys[static_cast<size_t>(j - first)] = values[static_cast<size_t>(j)] - reference;
        us[static_cast<size_t>(j - first)] = u_of(j);
    }
    // For one tau (in samples) each amplitude follows from the line; the line from the 2 x 2
    // system left once the amplitudes are taken out. The residual, and the line's normal matrix.
    struct Fit
    {
        double rss = 0.0, c0 = 0.0, c1 = 0.0, m00 = 0.0, m01 = 0.0, m11 = 0.0, det = 0.0;
    };
    // The sums over the decays for one tau, whether the rest is flat or not: the search for the
    // flat rest tries the sloped one's grid again.
    struct Normal
    {
        double m00 = 0.0, m01 = 0.0, m11 = 0.0, r0 = 0.0, r1 = 0.0, rss = 0.0;
    };
    std::map<double, Normal> normals;
    // The powers of q, e = q^i at the i-th sample of a decay, and the running sums of e and e^2
    // over the first i samples: alike for every decay, taken once for each tau.
    std::vector<double> powers(longest), sum_e(longest + 1), sum_ee(longest + 1);
    const auto normal_of = [&](double tau) {
        const auto known = normals.find(tau);
        if (known != normals.end())
            return known->second;
        const double q = std::exp(-1.0 / tau);
        {
            double e = 1.0, ee = 0.0, e1 = 0.0;
            for (size_t i = 0; i < longest; ++i) {
                powers[i] = e;
                ee += e * e;
                e1 += e;
                sum_ee[i + 1] = ee;
                sum_e[i + 1] = e1;
                e *= q;
            }
        }
        Normal m;
        m.r0 = rest.y;
        m.r1 = rest.uy;
        m.rss = rest.yy;
        m.m00 = rest.n;
        m.m11 = rest.uu;
        m.m01 = rest.u;
        // Decay k's sums of e·u and e·y, and what it adds to the normal matrix; four decays are
        // summed side by side, so that their additions do not wait on each other.
        const auto count_of = [&](size_t k) { return static_cast<size_t>(decays[k].second - decays[k].first); };
        const auto add = [&](size_t k, double eu, double ey) {
            const size_t count = count_of(k);
            const double ee = sum_ee[count], e1 = sum_e[count];
            const Sums& z = fixed[k];
            m.m00 += z.n - e1 * e1 / ee;
            m.m01 += z.u - e1 * eu / ee;
            m.m11 += z.uu - eu * eu / ee;
            m.r0 += z.y - e1 * ey / ee;
            m.r1 += z.uy - eu * ey / ee;
            m.rss += z.yy - ey * ey / ee;
        };
        constexpr size_t kSide = 4;
        for (size_t k = 0; k < decays.size(); k += kSide) {
            const size_t lanes = std::min(kSide, decays.size() - k);
            const double* y[kSide] = {};
            const double* u[kSide] = {};
            size_t count[kSide] = {};
            double eu[kSide] = {}, ey[kSide] = {};
            size_t common = std::numeric_limits<size_t>::max();
            for (size_t l = 0; l < lanes; ++l) {
                y[l] = ys.data() + (decays[k + l].first - first);
                u[l] = us.data() + (decays[k + l].first - first);
                count[l] = count_of(k + l);
                common = std::min(common, count[l]);
            }
            if (lanes == kSide) {
                for (size_t i = 0; i < common; ++i) {
                    const double e = powers[i];
                    eu[0] += e * u[0][i];
                    ey[0] += e * y[0][i];
                    eu[1] += e * u[1][i];
                    ey[1] += e * y[1][i];
                    eu[2] += e * u[2][i];
                    ey[2] += e * y[2][i];
                    eu[3] += e * u[3][i];
                    ey[3] += e * y[3][i];
                }
            } else {
                common = 0;
            }
            for (size_t l = 0; l < lanes; ++l) {
                for (size_t i = common; i < count[l]; ++i) {
                    eu[l] += powers[i] * u[l][i];
                    ey[l] += powers[i] * y[l][i];
                }
                add(k + l, eu[l], ey[l]);
            }
        }
        normals.emplace(tau, m);
        return m;
    };
    const auto fit = [&](double tau, bool flat) {
        const Normal m = normal_of(tau);
        Fit f;
        f.m00 = m.m00;
        f.m11 = m.m11;
        const double m01 = m.m01, r0 = m.r0, r1 = m.r1, rss = m.rss;
        f.m01 = m01;
        f.det = f.m00 * f.m11 - m01 * m01;
        if (!(f.det > 0.0)) {
            f.rss = std::numeric_limits<double>::infinity();
            return f;
        }
        if (flat) {
            f.c0 = r0 / f.m00;
            f.rss = std::max(0.0, rss - f.c0 * r0);
            return f;
        }
        f.c0 = (f.m11 * r0 - m01 * r1) / f.det;
        f.c1 = (f.m00 * r1 - m01 * r0) / f.det;
        f.rss = std::max(0.0, rss - (f.c0 * r0 + f.c1 * r1));
        return f;
    };
    // The least residual over tau: a logarithmic grid from one sample to ten times the longest
    // decay, narrowed by golden sections; none (an infinite residual) when its minimum lies at
    // either end.
    const double lo = 0.0, hi = std::log(10.0 * static_cast<double>(longest));
    const auto least = [&](bool flat) {
        const double tau = LeastOverLogTau([&](double t) { return fit(t, flat).rss; }, lo, hi);
        if (std::isnan(tau)) {
            Fit none;
            none.rss = std::numeric_limits<double>::infinity();
            return none;
        }
        return fit(tau, flat);
    };
    const Fit f = least(false);
    if (!std::isfinite(f.rss))
        return line;
    const double freedom = static_cast<double>(total) - static_cast<double>(decays.size()) - 3.0;
    const double variance = f.rss / freedom;
    line.found = true;
    // The slope stands out of the noise where the best flat rest, its constant fitted again
    // (the slope and the tails' constant trade against each other), leaves a residual larger
    // by nine of the noise's variance (three standard errors of one more unknown).
    if (judge_slope) {
        const Fit level = least(true);
        line.sloped = std::isfinite(level.rss) && level.rss - f.rss > 9.0 * variance;
    }
    line.level = reference + f.c0;
    line.slope = f.c1 / span;
    line.slope_error = std::sqrt(variance * f.m00 / f.det) / span;
    line.var00 = variance * f.m11 / f.det;
    line.var01 = -variance * f.m01 / f.det;
    line.var11 = variance * f.m00 / f.det;
    return line;
}

} // namespace

CCATransientAnalysis::Result CCATransientAnalysis::Analyse(double cursor_a, double cursor_b,
                                                           const Settings& settings) const
{
    Result result = Rows(cursor_a, cursor_b, settings);
    // A transient over a gap of the recording keeps its time and the points the graph marks; its
    // values, read partly from the value the gap holds, are empty. One whose top is pinned at the
    // channel's limit has its rise's end and its height cut off.
    for (size_t i = 0; i < result.m_rows.size() && i < result.m_boundaries.size(); ++i) {
        const long a = result.m_boundaries[i];
        const long b = i + 1 < result.m_boundaries.size() ? result.m_boundaries[i + 1] : result.m_stop;
        std::vector<double>& row = result.m_rows[i];
        if (i + 1 < result.m_boundaries.size() && samplegaps::Overlaps(m_gaps, a, b)) {
            ++result.m_gap_transients;
            if (i < result.m_empty_why.size())
                result.m_empty_why[i] = 0;
            for (size_t k = 2; k < row.size() && k < kFirstIndexEntry; ++k)
                row[k] = std::numeric_limits<double>::quiet_NaN();
        } else if (CAutoMarkCalculation::PinnedTopEnd(m_values, a, b) >= 0) {
            ++result.m_pinned_transients;
            for (const size_t k : {3, 8, 9})
                row[k] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    return result;
}

CCATransientAnalysis::Result CCATransientAnalysis::Rows(double cursor_a, double cursor_b,
                                                        const Settings& settings) const
{
    Result result;
    const long n = NumPoints();
    SelectionFromCursors(cursor_a, cursor_b, n, result.m_start, result.m_stop);
    if (!m_loaded)
        return result;
    if (result.m_stop - result.m_start < 3) {
        result.m_reason = Reason::TooShort;
        return result;
    }
    CAutoMarkCalculation calc;
    const auto rate = static_cast<float>(m_rate);
    // 100 ms of baseline before a transient give its level, and 50 samples at least: Tau W
    // decays towards that level, and an error of it moves the constant by some 3 ms a nM on a
    // 300-ms decay of 300 nM (at 100 a second and 3 % noise the mean of 10 samples put Tau W
    // at 328 for 300).
    const long window = std::max(50L, static_cast<long>(0.1 * m_rate));
    std::vector<CAutoMarkCalculation::TransientRise> found =
        calc.FindTransients(m_values, m_slopes, result.m_start, result.m_stop, m_upper_threshold, m_rate, window,
                            &result.m_noise);
    // The rises with their baseline inside the selection; one the selection opens on is part of
    // a transient that began before it.
    std::vector<CAutoMarkCalculation::TransientRise> rises;
    const auto with_baseline = [&rises, &found] {
        rises.clear();
        for (const CAutoMarkCalculation::TransientRise& rise : found)
            if (rise.onset >= 0)
                rises.push_back(rise);
    };
    with_baseline();
    // A selection that opens on a decay has no rest before its first rise: the samples before it
    // are that decay's course, whose mean lies above the level the rise leaves by half their fall
    // (at 100 a second 6 samples of a 150-ms decay 67 ms before the onset stand 15 nM above it,
    // and read as a flat rest: the onset 2 to 3 samples early, and the train's decays fitted
    // towards that rest, 107 to 116 ms for 150). The decays of the selection's transients tell:
    // fitted together towards one straight line (the tails of a train's decays add up to one
    // exponential towards the rest, and under a bleaching dye the rest falls), that line at the
    // first onset lies below its baseline by more than the baseline's noise and the line's error
    // there (three standard errors of the two) and a fiftieth of the rise, as a transient's on a
    // tail does (below; one short decay alone fixes its level to some 18 nM at 3 % noise, and a
    // flat level lies below a first baseline at rest by half the bleaching over the train). The
    // rises are then found again with the first one's baseline taken as a decay's.
    if (rises.size() >= 2 && rises[0].from_rest) {
        const long guard = std::max(2L, std::lround(0.02 * m_rate));
        std::vector<std::pair<long, long>> spans;
        for (size_t k = 0; k + 1 < rises.size(); ++k)
            if (rises[k + 1].onset - guard - (rises[k].peak + guard) >= 3)
                spans.emplace_back(rises[k].peak + guard, rises[k + 1].onset - guard);
        const RestLine line = TrainRestLine(m_values, spans, 0, 0, false);
        const double level = line.found ? line.At(rises[0].onset) : std::numeric_limits<double>::quiet_NaN();
        const double level_error = line.found ? line.ErrorAt(rises[0].onset) : 0.0;
        // The baseline's noise is that of a mean of its own samples, fewer than the window's where
        // the selection cuts it short.
        const long held = std::clamp(rises[0].baseline_samples, 1L, window);
        const double error = result.m_noise / std::sqrt(static_cast<double>(held));
        const double above = rises[0].baseline - level;
        const double height = m_values[static_cast<size_t>(rises[0].peak)] - rises[0].baseline;
        const double margin = 3.0 * std::hypot(level_error, error);
        const bool on_tail = std::isfinite(level) && above > 0.02 * height && above > margin;
        // A baseline the selection's start cuts short to under half the window's samples (its
        // slope's noise nearly three times a whole window's) is too short to show that it does
        // not fall (at 10 Hz a selection opening half-way down a 300-ms decay leaves 22 samples
        // falling 1.2 nM a sample, under five SDs of their slope's noise at 2 % noise): it is a
        // rest only where the decays fix the level they head to well enough to tell a tail of a
        // fiftieth of the rise from none, and that level is then the rest, surer than the mean
        // of so few samples (at 2 Hz a selection opening 25 ms before an onset leaves 6, whose
        // mean a noise draw lifted 8 nM, 2.3 of its SDs: taken for a rise on a tail, its baseline
        // was a line through those 6 samples carried 54 nM down, and its decay read 213 ms for
        // 100). Where the decays do not fix the level, the rise is read as riding on a decay, and
        // the rest is not known (taken for a rest, the train's decays were fitted towards a
        // level 430 nM above the one they head to: Tau W 109 to 130 for 300).
        const bool short_baseline = 2 * rises[0].baseline_samples < window;
        const bool level_fixed = std::isfinite(level) && 3.0 * level_error <= 0.02 * height;
        // A baseline that falls as the train's own decays fall over as many samples before their
        // next rises (beyond the rest's own fall) is one of them, where its slope's noise tells that fall from none (by five
        // SDs) and the baseline's slope lies nearer to that fall than to none. At 5 Hz, 3 % noise,
        // a selection opening 70 ms before an onset on 1000-ms decays left 51 samples falling
        // 0.37 nM a sample (3.7 SDs of their slope, under the five that alone tell a fall), where
        // the train's decays fell 0.56 or more before their rises: taken for a rest 478 nM above
        // the one they head to, the decays after it were fitted towards it, one of them read
        // 545 ms for 1000.
        bool falls_as_train = false;
        {
            const long count = rises[0].baseline_samples, end = rises[0].baseline_end;
            const long guard = std::max(2L, std::lround(0.02 * m_rate));
            // The least fall of the train's decays: the tails build up along a train, and the
            // first baseline's is the least of all where it opens on one (0.47 nM a sample above,
            // where the five decays after it fell 0.56 to 1.19).
            double fall = -std::numeric_limits<double>::infinity();
            for (size_t k = 1; k < rises.size() && count >= 3; ++k) {
                const long to = rises[k].baseline_end, from = to - count;
                if (rises[k].onset < 0 || from < rises[k - 1].peak + guard)
                    continue;
                fall = std::max(fall, automark::FitStraightLine(m_values, from, to - 1).slope);
            }
            // Both beyond the rest's own fall under a bleaching dye, where the decays have run
            // out and a baseline at rest falls as their ends do; and by a fiftieth of the rise
            // over the baseline's samples, as a tail is told elsewhere.
            const double rest_slope =
                line.found && std::fabs(line.slope) > 3.0 * line.slope_error ? line.slope : 0.0;
            fall -= rest_slope;
            if (std::isfinite(fall) && -fall * static_cast<double>(count) > 0.02 * height && end - count >= 0) {
                automark::StraightLine own = automark::FitStraightLine(m_values, end - count, end - 1);
                own.slope -= rest_slope;
                // The slope's noise as white noise's first (the least it can be), then with the
                // noise's correlation counted.
                const auto tells = [&](double sd) {
                    return own.moment > 0.0 && -fall > 5.0 * sd / std::sqrt(own.moment);
                };
                if (own.slope < fall / 2.0 && tells(result.m_noise))
                    falls_as_train =
                        tells(robust::NoiseOfMeans<std::deque<float>>(m_values, result.m_start, result.m_stop,
                                                                      result.m_noise, window)
                                  .Over(count));
            }
        }
        if (short_baseline && level_fixed && !on_tail && !falls_as_train) {
            rises[0].baseline = level;
        } else if (on_tail || falls_as_train || (short_baseline && !level_fixed)) {
            found = calc.FindTransients(m_values, m_slopes, result.m_start, result.m_stop, m_upper_threshold, m_rate,
                                        window, nullptr, true);
            with_baseline();
        }
    }
    if (rises.empty() || (rises.size() == 1 && !rises[0].ended)) {
        const auto [low, high] =
            std::minmax_element(m_values.begin() + result.m_start, m_values.begin() + result.m_stop);
        if (*low == *high)
            result.m_reason = Reason::Flat;
        else
            result.m_reason = found.empty() ? Reason::NoRise : Reason::NoWholeTransient;
        // Where nothing rises, the status names the noise: noise low-passed below the sampling
        // rate, which the samples' scatter misses, shows over a tenth of the selection.
        if (result.m_reason == Reason::NoRise)
            result.m_noise = std::max(result.m_noise, robust::NoiseAtTimeScale(m_values, result.m_start, result.m_stop,
                                                                                (result.m_stop - result.m_start) / 10));
        return result;
    }

    // A baseline that stands above the last one at rest by more than the noise of the two
    // (three standard errors of their difference, each the mean of `window` samples) and a
    // hundredth of the rise is either the rest of the last transient's decay, however slowly it
    // falls there, or a baseline that drifts up. The last decay tells them apart: fitted with a
    // level of its own (from 20 ms after its peak to 20 ms before the onset), it heads back to
    // the level at rest (within three standard errors of the two, and nearer to it than to the
    // new baseline) where the transient rises on its tail, and to the new baseline where the
    // baseline has moved. At 1 Hz a 300-ms decay stands 4 % of its height above rest
    // at the next onset (Tau W fitted towards the level there read 259 to 273); a 30-nM
    // transient on a baseline rising 10 nM over the trace, read as riding on the first one's
    // tail, read its constants up to twice the generator's.
    //
    // Inside a train whose decays never end (a selection that opens inside it), every baseline
    // is the rest of the decay before: each transient's decay heads below its own baseline and
    // the next one's (by three standard errors and a fiftieth of the rise: a hundredth took a
    // first transient at rest whose baseline read 1.7 noise SDs high for one on a tail, and its
    // train's Tau W read 260 for 300), and each rides on a
    // tail (at 1 Hz, read as rising from rest, Tau W read 259 to 273 for 300). A bleaching
    // baseline's decay heads to the next baseline, one that drifts up's above its own.
    {
        const double error = result.m_noise * std::sqrt(2.0 / static_cast<double>(window));
        const long guard = std::max(2L, std::lround(0.02 * m_rate));
        // The level the decay of transient k heads to up to the next onset, and its standard
        // error with that of a baseline's. The level is fitted once for each decay; its error,
        // which takes twice the level's own fit again, only where the level alone leaves the
        // question open.
        struct Heading
        {
            bool fitted = false, has_error = false;
            double level = std::numeric_limits<double>::quiet_NaN();
            double apart = std::numeric_limits<double>::infinity();
        };
        std::vector<Heading> headings(rises.size());
        const auto decay_of = [&](size_t k) {
            const long from = rises[k].peak + guard, to = rises[k + 1].onset - guard;
            if (to - from < 3)
                return std::vector<std::vector<double>>{};
            return std::vector<std::vector<double>>{
                std::vector<double>(m_values.begin() + from, m_values.begin() + to)};
        };
        const auto level_of = [&](size_t k) {
            Heading& h = headings[k];
            if (!h.fitted) {
                h.fitted = true;
                const std::vector<std::vector<double>> decay = decay_of(k);
                if (!decay.empty())
                    h.level = CommonDecayLevel(decay, 1000.0 / m_rate);
            }
            return h.level;
        };
        const auto apart_of = [&](size_t k) {
            Heading& h = headings[k];
            if (!h.has_error && std::isfinite(level_of(k))) {
                h.has_error = true;
                double level_error = 0.0;
                CommonDecayLevel(decay_of(k), 1000.0 / m_rate, &level_error);
                h.apart = std::hypot(level_error, error / std::sqrt(2.0));
            }
            return h.apart;
        };
        {
            // The decays of the transients that rose from rest, fitted side by side.
            std::vector<size_t> ks;
            std::vector<std::vector<double>> decays;
            for (size_t k = 0; k + 1 < rises.size(); ++k)
                if (rises[k].from_rest) {
                    std::vector<std::vector<double>> decay = decay_of(k);
                    headings[k].fitted = true;
                    if (decay.empty())
                        continue;
                    ks.push_back(k);
                    decays.push_back(std::move(decay.front()));
                }
            const std::vector<double> levels = DecayLevels(decays, 1000.0 / m_rate);
            for (size_t i = 0; i < ks.size(); ++i)
                headings[ks[i]].level = levels[i];
        }
        const auto height = [&](size_t k) { return m_values[static_cast<size_t>(rises[k].peak)] - rises[k].baseline; };
        // Whether the decay of transient k still falls into the next onset: its stretch falls by
        // more than five SDs of a fitted slope's noise (with the noise's correlation over up to a
        // baseline's span counted: over longer spans the means' bends read a train's shape), and it
        // has not run out, its second half falling by as much or by less than its first only within
        // the noise (three SDs of the difference of the two slopes). A transient that rises before
        // the last one's decay has run out rides on it, however far the fit of that short decay's
        // own level leaves the level it heads to unsure: at 2 Hz with 1500-ms decays, 3 % noise,
        // draw 2, the 100 ms before the second onset fell 4.9 SDs, under the five that tell a fall
        // there, and that decay's own level was too unsure to tell its head back to rest: the
        // second transient, 230 nM above rest, was read as rising from a new rest, the rest under
        // the train was fitted from it as a line falling to 13.7 at the last onset for 100, and Tau
        // W read 2970 to 3052 for 1500. At 5 Hz the step between the first two baselines read as a
        // drift of 1.4 nM a sample, and the first Tau W 82 to 93 for 1500. A decay that has run out
        // into a rest moved up is flat over its second half.
        const robust::NoiseOfMeans<std::deque<float>> means_noise(m_values, result.m_start, result.m_stop,
                                                                  result.m_noise, window);
        const auto still_falling = [&](size_t k) {
            const long from = rises[k].peak + guard, to = rises[k + 1].onset - guard;
            const long mid = (from + to) / 2;
            if (mid - from < 3 || to - mid < 3)
                return false;
            // A fitted slope over [lo, hi) and its noise.
            const auto slope_of = [&](long lo, long hi) {
                const automark::StraightLine line = automark::FitStraightLine(m_values, lo, hi - 1);
                const double noise = means_noise.Over(std::min(hi - lo, window));
                const double sd = line.moment > 0.0 ? noise / std::sqrt(line.moment)
                                                    : std::numeric_limits<double>::infinity();
                return std::pair<double, double>{line.slope, sd};
            };
            const auto [whole, whole_sd] = slope_of(from, to);
            const auto [early, early_sd] = slope_of(from, mid);
            const auto [late, late_sd] = slope_of(mid, to);
            return -whole > 5.0 * whole_sd && !(late - early > 3.0 * std::hypot(early_sd, late_sd));
        };
        std::vector<bool> rode(rises.size(), false);
        for (size_t k = 0; k + 1 < rises.size(); ++k) {
            if (!rises[k].from_rest)
                continue;
            const double level = level_of(k);
            const double lower = std::min(rises[k].baseline, rises[k + 1].baseline);
            rode[k] = std::isfinite(level) && lower - level > 0.02 * height(k) && lower - level > 3.0 * apart_of(k);
        }
        double rest_level = std::numeric_limits<double>::quiet_NaN();
        for (size_t k = 0; k < rises.size(); ++k) {
            CAutoMarkCalculation::TransientRise& rise = rises[k];
            if (!rise.from_rest)
                continue;
            const double above = rise.baseline - rest_level;
            bool tail = rode[k];
            if (!tail && k > 0 && std::isfinite(rest_level) && above > 3.0 * error && above > 0.01 * height(k)) {
                const double level = level_of(k - 1);
                tail = (std::isfinite(level) && level < rest_level + above / 2.0 &&
                        level - rest_level <= 3.0 * apart_of(k - 1)) ||
                       still_falling(k - 1);
            }
            if (tail)
                rise.from_rest = false;
            else
                rest_level = rise.baseline;
        }
    }
    // The level the trace rests at: the baseline of the last transient that rose from rest before
    // transient i (not a number for one that rose from rest itself, or when none did).
    const auto rest = [&](size_t i) {
        if (rises[i].from_rest)
            return std::numeric_limits<double>::quiet_NaN();
        for (size_t j = i; j-- > 0;)
            if (rises[j].from_rest)
                return rises[j].baseline;
        return std::numeric_limits<double>::quiet_NaN();
    };
    // A transient's row; why its decay constants are empty, if they are, in `row_why`.
    unsigned row_why = 0;
    const auto row = [&](long a, long b, double base, double rest_level, double drift = 0.0, bool known = false,
                         double tail = 0.0, bool on_decay = false) {
        return calc.CalculateCAParameters(m_values, m_slopes, rate, a, b,
                                          FitLevel(m_values, a, b, base, settings.m_fit_limit), settings.m_level_a,
                                          settings.m_level_b, base, rest_level, drift, known, tail, &row_why,
                                          on_decay);
    };
    const auto add = [&](std::vector<double> values) {
        result.m_rows.push_back(std::move(values));
        result.m_empty_why.push_back(row_why);
    };
    // What is left of transient i - 1's decay under transient i's baseline, for one read as
    // rising from rest: the decay's exponential with a level of its own, fitted from 20 ms after
    // its peak to 20 ms before the onset and carried on, its part above that level averaged over
    // the baseline's samples. The tails of exponentials of one constant add up to one, so the
    // decay of transient i heads below its baseline by that much however small it is; where the
    // decay has run out the carried exponential has too. 0 without a transient before, or where
    // the fit finds no falling exponential.
    const auto tail_of = [&](size_t i) {
        if (i == 0 || !rises[i].from_rest)
            return 0.0;
        const long guard = std::max(2L, std::lround(0.02 * m_rate));
        const long from = rises[i - 1].peak + guard, to = rises[i].onset - guard;
        if (to - from < 8)
            return 0.0;
        std::vector<double> t, y;
        for (long j = from; j < to; ++j) {
            t.push_back(static_cast<double>(j - from));
            y.push_back(m_values[static_cast<size_t>(j)]);
        }
        const ExponentialFit fit = FitExponentialTowardsLevel(
            t, y, y.size(), TauGrid{0.0, std::log(50.0 * static_cast<double>(to - from))});
        if (!std::isfinite(fit.tau) || !(fit.amplitude > 0.0))
            return 0.0;
        double sum = 0.0;
        long count = 0;
        for (long j = std::max(from, rises[i].onset - window); j < rises[i].onset; ++j, ++count)
            sum += fit.amplitude * std::exp(-static_cast<double>(j - from) / fit.tau);
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    };
    // How far the baseline moves a sample under transient i (a bleaching dye, a baseline that
    // drifts up): from its baseline to the next one's, where both rose from rest and they differ
    // by more than three standard errors of that difference (each baseline the mean of `window`
    // samples); 0 otherwise. A transient that rose on the last one's decay has no baseline of
    // the trace's (and the rest of a decay is no drift: counted as one at 1 Hz, it read a
    // 300-ms decay 6 % long).
    const auto drift = [&](size_t i) {
        if (i + 1 >= rises.size() || !rises[i].from_rest || !rises[i + 1].from_rest)
            return 0.0;
        const double change = rises[i + 1].baseline - rises[i].baseline;
        const double error = result.m_noise * std::sqrt(2.0 / static_cast<double>(window));
        if (!(std::fabs(change) > 3.0 * error))
            return 0.0;
        return change / static_cast<double>(rises[i + 1].onset - rises[i].onset);
    };
    if (rises.size() == 1) {
        // One transient: it runs to the selection's end.
        result.m_whole_selection = true;
        const long first = rises[0].onset;
        result.m_boundaries = {static_cast<int>(first), static_cast<int>(result.m_stop)};
        // Under a bleaching dye the rest falls under a lone transient too, and no next baseline
        // tells by how much: its decay fitted towards a flat level read 314 to 342 ms for 300 at
        // 10 to 30 % bleaching over 2.5 s. Its decay and the rest before it fix the straight line
        // it heads to (TrainRestLine, one decay); where that line's slope stands out of the noise
        // the decay is read towards it.
        if (rises[0].from_rest) {
            const long guard = std::max(2L, std::lround(0.02 * m_rate));
            const long rest_from = std::max(result.m_start, first - window);
            const RestLine line =
                TrainRestLine(m_values, {{rises[0].peak + guard, result.m_stop}}, rest_from, first);
            if (line.found && line.sloped && std::fabs(line.slope) > 3.0 * line.slope_error) {
                add(row(first, result.m_stop, rises[0].baseline, line.At(first), line.slope, true, 0.0, rises[0].on_decay));
                result.m_window_length = static_cast<int>(result.m_stop - first);
                return result;
            }
        }
        add(row(first, result.m_stop, rises[0].baseline, rest(0), 0.0, false, 0.0, rises[0].on_decay));
        result.m_window_length = static_cast<int>(result.m_stop - first);
        return result;
    }
    // Under a bleaching dye the rest falls while a train lasts: its decays head to where the rest
    // has come by then, not to the level the train rose from (at 1 Hz, 20 % bleaching over 6.5 s
    // leaves the rest 8 nM lower 2.5 s on, and a 300-ms decay fitted towards the first baseline
    // read 272 to 282). The rest under a train that rose from rest is the straight line its
    // decays and the baseline before it head to together (TrainRestLine); where its slope stands
    // out of the noise (the residual test there, and three of its standard errors), each decay
    // of the train, the first too, is fitted towards the line at its onset carried on by the
    // line's slope. A flat rest keeps the first baseline.
    std::vector<double> rest_at(rises.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<double> slope_under(rises.size(), 0.0);
    {
        const long guard = std::max(2L, std::lround(0.02 * m_rate));
        for (size_t j = 0; j + 2 < rises.size(); ++j) {
            if (!rises[j].from_rest || rises[j + 1].from_rest)
                continue;
            size_t last = j + 1;
            while (last + 2 < rises.size() && !rises[last + 1].from_rest)
                ++last;
            std::vector<std::pair<long, long>> decays;
            for (size_t k = j; k <= last; ++k)
                decays.emplace_back(rises[k].peak + guard, rises[k + 1].onset - guard);
            const long rest_to = rises[j].onset;
            const long rest_from = std::max(result.m_start, rest_to - window);
            const RestLine line = TrainRestLine(m_values, decays, rest_from, rest_to);
            if (!line.found || !line.sloped || !(std::fabs(line.slope) > 3.0 * line.slope_error))
                continue;
            for (size_t k = j; k <= last; ++k) {
                slope_under[k] = line.slope;
                rest_at[k] = line.At(rises[k].onset);
            }
        }
    }
    // Each transient runs to the next one's onset; the last has none and gives no row.
    long longest = 0;
    for (size_t i = 0; i < rises.size(); ++i) {
        result.m_boundaries.push_back(static_cast<int>(rises[i].onset));
        if (i + 1 == rises.size())
            break;
        const long a = rises[i].onset;
        const long b = rises[i + 1].onset;
        longest = std::max(longest, b - a);
        if (slope_under[i] != 0.0)
            add(row(a, b, rises[i].baseline, rest_at[i], slope_under[i], true, 0.0, rises[i].on_decay));
        else
            add(row(a, b, rises[i].baseline, rest(i), drift(i), false, tail_of(i), rises[i].on_decay));
    }
    // Transients that rose on the last one's decay where no transient of the selection rose
    // from rest: the level they all decay towards is fitted to their decays at once (from each
    // steepest fall to 20 ms before the next onset, one constant for all), and their rows are
    // read again towards it where it holds their constants as well as a known level holds any:
    // each decay's constant, with the error the level's standard error moves it by added to the
    // error of its own fit, is kept at the precision of a fit towards a known level (three of
    // its errors within 5 %, or within what its fewer samples a constant allow). Where it is not, a decay alone fixes its constant no better (at
    // 3 Hz a 150-ms decay read Tau L 161 to 162 from its own offset): the cells are left empty
    // and the status says why. Three 290-ms decays of 300 ms at 3 % noise fix the level to some
    // 9 nM, which moves their constants by 3 %: no reading of them holds 5 %.
    std::vector<size_t> riding;
    for (size_t i = 0; i < result.m_rows.size(); ++i)
        if (!rises[i].from_rest && std::isnan(rest(i)))
            riding.push_back(i);
    if (!riding.empty()) {
        const long guard = std::max(2L, std::lround(0.02 * m_rate));
        const double ms = 1000.0 / m_rate;
        std::vector<std::vector<double>> decays;
        std::vector<std::pair<long, long>> spans;
        for (const size_t i : riding) {
            const long from = std::max(static_cast<long>(result.m_rows[i][23]), rises[i].onset);
            const long to = rises[i + 1].onset - guard;
            spans.emplace_back(from, to);
            decays.emplace_back();
            for (long j = from; j < to; ++j)
                decays.back().push_back(m_values[static_cast<size_t>(j)]);
        }
        double error = 0.0;
        const double level = CommonDecayLevel(decays, ms, &error);
        // Under a bleaching dye the level falls while the train lasts: where the straight line
        // the decays head to together falls (or rises) beyond the noise (TrainRestLine's test,
        // and three of its slope's standard errors), each decay is read towards the line, with
        // the line's standard error at the decay's middle for the level's (a flat level read a
        // 1500-ms decay at 0.2 Hz as 1575 to 1580 at 2 and 3 % noise).
        const RestLine line = TrainRestLine(m_values, spans, 0, 0);
        const bool sloped = std::isfinite(level) && line.found && line.sloped &&
                            std::fabs(line.slope) > 3.0 * line.slope_error;
        // The level decay k heads to `j` samples into it, and that level's standard error.
        const auto level_at = [&](size_t k, size_t j) {
            return sloped ? line.At(spans[k].first + static_cast<long>(j)) : level;
        };
        const auto error_of = [&](size_t k) {
            return sloped ? line.ErrorAt((spans[k].first + spans[k].second) / 2) : error;
        };
        // They ride on a decay when each starts above that level by a hundredth of its height or
        // more (at 1 Hz a 300-ms decay leaves 4 %); a baseline that only drifts starts on it.
        // Under a falling rest the first of them may have risen from it, taken for one riding on
        // a decay where the noise moved its decay's own level (at 1 Hz and 2 % noise all the
        // train's decays were then read towards its baseline, Tau W 262 for 300): there they ride
        // on a decay when one of them starts above the line so, and all are read towards it.
        // The level is fitted to their decays together, and they are judged together: their
        // starts above it, summed, against their heights, summed. One start alone reads the noise
        // of its own few baseline samples (at 5 Hz with 50-ms decays, 3 % noise, a selection
        // opening 40 ms before an onset left 21, whose line carried down read the start 2.3 nM
        // over the level for 8.7: the train was read row by row, and that row's Tau W, fitted
        // towards its own decay's offset, read 56.7 for 50).
        bool rode = std::isfinite(level) && !sloped;
        if (rode) {
            double above = 0.0, heights = 0.0;
            for (const size_t i : riding) {
                const std::vector<double>& r = result.m_rows[i];
                above += r[4] - level;
                heights += r[3] - r[4];
            }
            rode = above >= 0.01 * heights;
        }
        for (size_t k = 0; k < riding.size() && sloped && !rode; ++k) {
            const std::vector<double>& r = result.m_rows[riding[k]];
            rode = r[4] - line.At(rises[riding[k]].onset) >= 0.01 * (r[3] - r[4]);
        }
        bool holds = rode && std::isfinite(error);
        for (size_t k = 0; k < decays.size() && holds; ++k) {
            const double spread = error_of(k);
            std::vector<double> time(decays[k].size()), above(time.size()), below(time.size());
            for (size_t j = 0; j < time.size(); ++j) {
                time[j] = static_cast<double>(j) * ms;
                above[j] = decays[k][j] - (level_at(k, j) + 2.0 * spread);
                below[j] = decays[k][j] - (level_at(k, j) - 2.0 * spread);
            }
            std::vector<double> at(time.size());
            for (size_t j = 0; j < time.size(); ++j)
                at[j] = decays[k][j] - level_at(k, j);
            RelaxationFault fault = RelaxationFault::None;
            double own = 0.0;
            const double tau = FitDecayToKnownLevel(time, at, 1e9, fault, &own);
            const double shorter = FitDecayToKnownLevel(time, above, 1e9, fault);
            const double longer = FitDecayToKnownLevel(time, below, 1e9, fault);
            // The level's two standard errors either way span four of the error it gives tau.
            const double moved = (longer - shorter) / 4.0 / tau;
            holds = tau > 0.0 && shorter > 0.0 && longer > 0.0 &&
                    std::hypot(own, moved) <= KnownLevelPrecision(tau / ms);
        }
        // A row's time constants emptied for the level its decay returns to, which the status
        // says on its own.
        const auto EmptyForLevel = [&](size_t i) {
            for (const size_t column : {13, 14, 15})
                result.m_rows[i][column] = -1.0;
            result.m_empty_why[i] = 0;
        };
        if (holds) {
            for (const size_t i : riding) {
                result.m_rows[i] =
                    sloped ? row(rises[i].onset, rises[i + 1].onset, rises[i].baseline, line.At(rises[i].onset),
                                 line.slope, true, 0.0, rises[i].on_decay)
                           : row(rises[i].onset, rises[i + 1].onset, rises[i].baseline, level, 0.0, false, 0.0,
                                 rises[i].on_decay);
                result.m_empty_why[i] = row_why;
            }
        } else if (rode) {
            for (const size_t i : riding)
                EmptyForLevel(i);
            result.m_resting_level_unknown = true;
        } else if (!std::isfinite(level)) {
            // So are the constants shown where their decays find no level at all: each rose on a
            // decay that had not ended (at 20 a second with 30-ms decays, the 10 samples of each
            // from its steepest fall to 20 ms before the next onset fixed none), and fitted
            // towards its own baseline, far above where it heads, a 30-ms decay read Tau W 17 to
            // 22. A row whose Tau L is shown keeps its constants (its Tau W decays towards the
            // level of that fit, its own offset), and one whose constants are all empty its own
            // reason.
            for (const size_t i : riding) {
                const std::vector<double>& r = result.m_rows[i];
                if (r[14] != -1.0 || (r[13] == -1.0 && r[15] == -1.0))
                    continue;
                EmptyForLevel(i);
                result.m_resting_level_unknown = true;
            }
        }
    }
    result.m_window_length = static_cast<int>(static_cast<double>(longest) * 1.2);
    return result;
}

wxString CCATransientAnalysis::StatusText(const Result& result, const wxString& unit)
{
    wxString noise = wxString::Format(wxT("%.3g"), result.m_noise);
    if (!unit.empty())
        noise += wxT(" ") + unit;
    switch (result.m_reason) {
    case Reason::TooShort:
        return _("No transients: the selection holds fewer than three points");
    case Reason::Flat:
        return _("No transients: the channel does not change between the cursors");
    case Reason::NoRise:
        return wxString::Format(_("No transients: nothing between the cursors rises clear of the channel's noise "
                                  "(SD %s)"),
                                noise);
    case Reason::NoWholeTransient:
        return _("No whole transient between the cursors: a transient needs its baseline, its rise and its fall "
                 "inside the selection");
    case Reason::Found:
        break;
    }
    wxString text = wxString::Format(wxPLURAL("%d transient found", "%d transients found", result.NumTransients()),
                                     result.NumTransients());
    if (result.m_gap_transients > 0)
        text += wxString::Format(_("; %d over a gap in the recording have no values"), result.m_gap_transients);
    if (result.m_pinned_transients > 0)
        text += wxString::Format(wxPLURAL("; %d reaches the channel's limit, its top cut off: its Max, Amplitude and "
                                          "Rise are not shown",
                                          "; %d reach the channel's limit, their tops cut off: their Max, Amplitude "
                                          "and Rise are not shown",
                                          result.m_pinned_transients),
                                 result.m_pinned_transients);
    if (result.m_resting_level_unknown)
        text += _("; transients that rise on an unfinished decay show no decay constants: the level their decays "
                  "return to is not fixed between the cursors (open the selection before the train)");
    // The rows with an empty decay constant for a reason of their own, counted for each reason.
    using Calc = CAutoMarkCalculation;
    static const std::pair<unsigned, const char*> kReasons[] = {
        {Calc::kCAEmptyShort, wxTRANSLATE("the decay is too short to fit (too few samples, or the next "
                                          "transient rises before its tail)")},
        {Calc::kCAEmptyNoisy, wxTRANSLATE("the noise makes the fit too uncertain to show")},
        {Calc::kCAEmptyNoFit, wxTRANSLATE("no decay constant fits the decay towards the level it heads to")},
        {Calc::kCAEmptyNoLevel, wxTRANSLATE("the transient rose on the last decay and no level is found for its "
                                            "decay to head to")},
    };
    const auto said = [](const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); };
    int rows = 0;
    int counts[std::size(kReasons)] = {};
    for (size_t r = 0; r < result.m_rows.size() && r < result.m_empty_why.size(); ++r) {
        const unsigned why = result.m_empty_why[r];
        rows += why != 0;
        for (size_t k = 0; k < std::size(kReasons); ++k)
            counts[k] += (why & kReasons[k].first) != 0;
    }
    if (rows == 0)
        return text;
    // One reason is said alone; several, each with how many transients it emptied.
    wxArrayString reasons, counted;
    for (size_t k = 0; k < std::size(kReasons); ++k)
        if (counts[k] > 0) {
            reasons.Add(said(kReasons[k].second));
            counted.Add(wxString::Format(wxT("%d where %s"), counts[k], reasons.Last()));
        }
    text += wxString::Format(_("; %d of %d transients show empty decay constants: "), rows, result.NumTransients());
    if (reasons.size() == 1)
        return text + reasons[0];
    for (size_t k = 0; k < counted.size(); ++k)
        text += (k > 0 ? wxString(wxT(", ")) : wxString()) + counted[k];
    return text;
}
