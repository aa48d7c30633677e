#include "dsp/RelaxationFit.h"

#include "dsp/CCurveFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The least-squares fit of y = a·exp(-(t - t0) / tau) + c (or, without `with_offset`, with c = 0)
// for one tau: a and c solve the linear problem, the residual follows from the sums. On evenly
// spaced times (every caller's) the exponentials are powers of one factor, so no exp is taken per
// sample.
struct OffsetExponential
{
    const std::vector<double>& t;
    const std::vector<double>& y;
    size_t n;
    bool with_offset;
    bool even = true;
    double sy = 0.0, syy = 0.0;

    OffsetExponential(const std::vector<double>& times, const std::vector<double>& levels, size_t count, bool offset)
        : t(times), y(levels), n(count), with_offset(offset)
    {
        const double step = (t[n - 1] - t[0]) / static_cast<double>(n - 1);
        const double tolerance = 1e-9 * std::fabs(step) * static_cast<double>(n);
        for (size_t i = 0; i < n && even; ++i)
            even = std::fabs(t[i] - t[0] - step * static_cast<double>(i)) <= tolerance;
        for (size_t i = 0; i < n; ++i) {
            sy += y[i];
            syy += y[i] * y[i];
        }
    }

    // The residual sum of squares at `tau`; `amplitude` and `offset` receive a and c.
    double Residual(double tau, double& amplitude, double& offset) const
    {
        double se = 0.0, see = 0.0, sey = 0.0;
        const double step = (t[n - 1] - t[0]) / static_cast<double>(n - 1);
        if (even) {
            // The sums of the exponentials and their squares are geometric series; the sum with
            // the levels runs in four interleaved strands, stopping once the terms are nothing.
            const double x = step / tau;
            se = std::expm1(-static_cast<double>(n) * x) / std::expm1(-x);
            see = std::expm1(-2.0 * static_cast<double>(n) * x) / std::expm1(-2.0 * x);
            const double q = std::exp(-x);
            const double q4 = q * q * q * q;
            double e0 = 1.0, e1 = q, e2 = q * q, e3 = q * q * q;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            size_t i = 0;
#if defined(__SSE2__)
            // The strands two at a time in vector registers, each with the scalar loop's products
            // and sums.
            {
                __m128d e01 = _mm_set_pd(e1, e0), e23 = _mm_set_pd(e3, e2);
                __m128d s01 = _mm_setzero_pd(), s23 = _mm_setzero_pd();
                const __m128d by = _mm_set1_pd(q4);
                const double* level = y.data();
                for (; i + 4 <= n && _mm_cvtsd_f64(e01) > 1e-200; i += 4) {
                    s01 = _mm_add_pd(s01, _mm_mul_pd(e01, _mm_loadu_pd(level + i)));
                    s23 = _mm_add_pd(s23, _mm_mul_pd(e23, _mm_loadu_pd(level + i + 2)));
                    e01 = _mm_mul_pd(e01, by);
                    e23 = _mm_mul_pd(e23, by);
                }
                alignas(16) double strands[4];
                _mm_store_pd(strands, s01);
                _mm_store_pd(strands + 2, s23);
                s0 = strands[0], s1 = strands[1], s2 = strands[2], s3 = strands[3];
                e0 = _mm_cvtsd_f64(e01);
            }
#endif
            for (; i + 4 <= n && e0 > 1e-200; i += 4) {
                s0 += e0 * y[i];
                s1 += e1 * y[i + 1];
                s2 += e2 * y[i + 2];
                s3 += e3 * y[i + 3];
                e0 *= q4;
                e1 *= q4;
                e2 *= q4;
                e3 *= q4;
            }
            for (double e = e0; i < n && e > 1e-200; ++i, e *= q)
                s0 += e * y[i];
            sey = (s0 + s1) + (s2 + s3);
        } else {
            for (size_t i = 0; i < n; ++i) {
                const double e = std::exp(-(t[i] - t[0]) / tau);
                se += e;
                see += e * e;
                sey += e * y[i];
            }
        }
        const double count = static_cast<double>(n);
        if (!with_offset) {
            offset = 0.0;
            amplitude = see > 0.0 ? sey / see : 0.0;
            return std::max(0.0, syy - amplitude * sey);
        }
        const double var = see - se * se / count;
        if (!(var > 0.0)) {
            amplitude = 0.0;
            offset = sy / count;
            return syy - sy * sy / count;
        }
        amplitude = (sey - se * sy / count) / var;
        offset = (sy - amplitude * se) / count;
        // From the normal equations: the residual is sum y^2 - a sum e y - c sum y.
        return std::max(0.0, syy - amplitude * sey - offset * sy);
    }
};

// The decay time of the least-squares exponential (with an offset when `with_offset`), searched
// on a logarithmic grid from a quarter of the sample interval to ten times the stretch, then
// narrowed by golden sections. A minimum at either end of the grid, or a rising curve, is no
// convergence.
RelaxationFault FitOffsetExponential(const std::vector<double>& t, const std::vector<double>& y, size_t n, double& tau,
                                     bool with_offset = true)
{
    const double span = t[n - 1] - t[0];
    const double step = span / static_cast<double>(n - 1);
    if (!(span > 0.0) || !std::isfinite(span))
        return RelaxationFault::TooFewPoints;
    const TauGrid grid{std::log(step / 4.0), std::log(span * 10.0), 40, 1e-5};
    const ExponentialFit fit = FitExponentialTowardsLevel(t, y, n, grid, with_offset);
    if (std::isnan(fit.tau))
        return RelaxationFault::NoConvergence;
    tau = fit.tau;
    if (!(fit.amplitude > 0.0) || !std::isfinite(tau))
        return RelaxationFault::NoConvergence;
    return RelaxationFault::None;
}

// Keeps `tau` when it lies within the stretch [step, span]; otherwise -1 and the fault (a level
// or slope that does not change with time has an infinite constant).
RelaxationFault Checked(double& tau, double step, double span)
{
    if (std::isfinite(tau) && tau >= step && tau <= span)
        return RelaxationFault::None;
    tau = -1.0;
    return RelaxationFault::OutsideSpan;
}

} // namespace

ExponentialFit FitExponentialTowardsLevel(const std::vector<double>& t, const std::vector<double>& y, size_t n,
                                          const TauGrid& grid, bool with_offset)
{
    ExponentialFit out;
    n = std::min({n, t.size(), y.size()});
    if (n < 3 || !(t[n - 1] - t[0] > 0.0) || !std::isfinite(t[n - 1] - t[0]))
        return out;
    const OffsetExponential fit(t, y, n, with_offset);
    double a = 0.0, c = 0.0;
    const double tau =
        LeastOverLogTau([&](double at) { return fit.Residual(at, a, c); }, grid.lo, grid.hi, grid.sections, grid.width);
    if (std::isnan(tau))
        return out;
    out.tau = tau;
    out.residual = fit.Residual(tau, out.amplitude, out.level);
    return out;
}

long FallEnd(const std::deque<float>& level, long from, long end, double stop, double noise, bool* turned)
{
    if (turned)
        *turned = false;
    end = std::min(end, static_cast<long>(level.size()));
    if (from < 0 || from >= end)
        return from;
    noise = std::isfinite(noise) ? std::max(noise, 0.0) : 0.0;
    double lowest = level[static_cast<size_t>(from)];
    long at = from;
    for (long j = from; j < end; ++j) {
        const double v = level[static_cast<size_t>(j)];
        if (v <= stop)
            return j;
        if (v < lowest) {
            lowest = v;
            at = j;
        } else if (v > lowest + kFallTurnNoise * noise) {
            // The fall turned at `at`.
            if (turned)
                *turned = true;
            const double bottom = lowest + kFallBottomNoise * noise;
            long k = from;
            while (k < at && level[static_cast<size_t>(k)] > bottom)
                ++k;
            return k;
        }
    }
    return end;
}

void KeepOnlyALastingFall(RelaxationConstants& constants)
{
    if (constants.weiss_fault == RelaxationFault::None)
        return;
    constants.logistic = constants.glantz = -1.0;
    constants.logistic_fault = constants.glantz_fault = constants.weiss_fault;
}

double FitExponentialDecay(const std::vector<double>& time, const std::vector<double>& level, bool offset,
                           RelaxationFault& fault)
{
    const size_t n = std::min(time.size(), level.size());
    fault = RelaxationFault::TooFewPoints;
    if (n < 3)
        return -1.0;
    const double span = time[n - 1] - time[0];
    double tau = -1.0;
    fault = FitOffsetExponential(time, level, n, tau, offset);
    if (fault != RelaxationFault::None)
        return -1.0;
    fault = Checked(tau, span / static_cast<double>(n - 1), span);
    return tau;
}

double FitDecayToKnownLevel(const std::vector<double>& time, const std::vector<double>& level, double precision,
                            RelaxationFault& fault, double* relative_error)
{
    if (relative_error)
        *relative_error = std::numeric_limits<double>::infinity();
    const size_t n = std::min(time.size(), level.size());
    fault = RelaxationFault::TooFewPoints;
    if (n < 3)
        return -1.0;
    double tau = -1.0;
    fault = FitOffsetExponential(time, level, n, tau, false);
    if (fault != RelaxationFault::None)
        return -1.0;
    const double span = time[n - 1] - time[0];
    if (!(tau >= span / static_cast<double>(n - 1))) {
        fault = RelaxationFault::OutsideSpan;
        return -1.0;
    }
    // The standard error of tau: the residual's variance times the tau entry of the inverse of
    // the fit's normal matrix in (a, tau), whose columns are exp(-t / tau) and a t exp(-t / tau) / tau^2.
    double ee = 0.0, ed = 0.0, dd = 0.0, ey = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = time[i] - time[0];
        const double e = std::exp(-t / tau);
        ee += e * e;
        ey += e * level[i];
    }
    const double a = ee > 0.0 ? ey / ee : 0.0;
    double rss = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = time[i] - time[0];
        const double e = std::exp(-t / tau);
        const double d = a * t * e / (tau * tau);
        ed += e * d;
        dd += d * d;
        const double r = level[i] - a * e;
        rss += r * r;
    }
    const double det = ee * dd - ed * ed;
    const double variance = rss / static_cast<double>(n - 2);
    const double error = det > 0.0 ? std::sqrt(variance * ee / det) : std::numeric_limits<double>::infinity();
    if (relative_error && a > 0.0)
        *relative_error = error / tau;
    if (!(a > 0.0) || !(error <= precision * tau)) {
        fault = RelaxationFault::Imprecise;
        return -1.0;
    }
    fault = RelaxationFault::None;
    return tau;
}

double CommonDecayLevel(const std::vector<std::vector<double>>& decays, double step, double* error)
{
    if (error)
        *error = std::numeric_limits<double>::infinity();
    const double none = std::numeric_limits<double>::quiet_NaN();
    size_t longest = 0, total = 0;
    for (const std::vector<double>& d : decays) {
        longest = std::max(longest, d.size());
        total += d.size();
    }
    if (!(step > 0.0) || longest < 3 || total < decays.size() + 3)
        return none;
    // For one tau each amplitude follows from the level, a_i = (sum e y - c sum e) / sum e^2, and
    // the level from the sums of all decays (or it is held at `fixed`); the residual is a
    // quadratic in c.
    double fixed = std::numeric_limits<double>::quiet_NaN();
    // What does not change with tau is summed once: each decay's count and sum, and the sums of
    // all samples and of their squares (in the order the fits below would sum them).
    struct Sums
    {
        double n, e, ee, ey, y;
    };
    std::vector<Sums> sums;
    sums.reserve(decays.size());
    double yy = 0.0, y_sum = 0.0;
    for (const std::vector<double>& d : decays) {
        Sums z{static_cast<double>(d.size()), 0.0, 0.0, 0.0, 0.0};
        for (const double y : d) {
            z.y += y;
            yy += y * y;
        }
        y_sum += z.y;
        sums.push_back(z);
    }
    const auto fit = [&](double tau, double& level) {
        const double q = std::exp(-step / tau);
        double num = 0.0, den = 0.0;
        for (size_t k = 0; k < decays.size(); ++k) {
            Sums& z = sums[k];
            z.e = z.ee = z.ey = 0.0;
            double e = 1.0;
            for (const double y : decays[k]) {
                z.e += e;
                z.ee += e * e;
                z.ey += e * y;
                e *= q;
            }
            if (z.ee > 0.0) {
                num += z.y - z.e * z.ey / z.ee;
                den += z.n - z.e * z.e / z.ee;
            }
        }
        level = std::isfinite(fixed) ? fixed : den > 0.0 ? num / den : 0.0;
        double rss = yy - 2.0 * level * y_sum;
        for (const Sums& z : sums) {
            rss += level * level * z.n;
            if (z.ee > 0.0)
                rss -= (z.ey - level * z.e) * (z.ey - level * z.e) / z.ee;
        }
        return std::max(0.0, rss);
    };
    // The least residual over tau: a logarithmic grid from one step to ten times the longest
    // decay, narrowed by golden sections; false when its minimum lies at either end.
    const double lo = std::log(step), hi = std::log(10.0 * step * static_cast<double>(longest));
    const auto least = [&](double& level, double& rss) {
        const double tau = LeastOverLogTau([&](double t) { return fit(t, level); }, lo, hi);
        if (std::isnan(tau))
            return false;
        rss = fit(tau, level);
        return std::isfinite(level) && std::isfinite(rss);
    };
    double level = 0.0, rss = 0.0;
    if (!least(level, rss))
        return none;
    if (error) {
        // The least residual with the level held a little either side of its best: a parabola
        // in the level, whose curvature gives its error as 2 s^2 / (d2 rss / dc2).
        double low = 0.0, high = 0.0;
        for (const double y : decays.front()) {
            low = std::min(low, y - level);
            high = std::max(high, y - level);
        }
        const double h = 0.01 * (high - low);
        double at = 0.0, below = 0.0, above = 0.0;
        fixed = level - h;
        const bool ok_below = h > 0.0 && least(at, below);
        fixed = level + h;
        const bool ok_above = ok_below && least(at, above);
        const double curvature = (below - 2.0 * rss + above) / (h * h);
        const double dof = static_cast<double>(total) - static_cast<double>(decays.size()) - 2.0;
        if (ok_above && curvature > 0.0 && dof > 0.0)
            *error = std::sqrt(2.0 * rss / dof / curvature);
    }
    return level;
}

namespace {

// The search CommonDecayLevel makes over tau for one decay with a free level, taken one fit at a
// time: Next() names the tau to fit, Take() hands it that fit's residual and level.
class LevelSearch
{
public:
    static constexpr int kGrid = 24;

    LevelSearch(double step, size_t size)
        : m_lo(std::log(step)), m_hi(std::log(10.0 * step * static_cast<double>(size)))
    {
    }
    bool Done() const { return m_phase == Phase::Done; }
    double Level() const { return m_ok ? m_level : std::numeric_limits<double>::quiet_NaN(); }
    double Next() const
    {
        switch (m_phase) {
        case Phase::Grid:
            return TauAt(m_k);
        case Phase::First:
            return std::exp(m_x1);
        case Phase::Second:
            return std::exp(m_x2);
        case Phase::Narrow:
            return std::exp(m_f1 < m_f2 ? m_x2 - kG * (m_x2 - m_left) : m_x1 + kG * (m_right - m_x1));
        case Phase::Last:
            return std::exp((m_left + m_right) / 2.0);
        case Phase::Done:
            break;
        }
        return 1.0;
    }
    void Take(double rss, double level)
    {
        m_level = level;
        switch (m_phase) {
        case Phase::Grid:
            if (std::isfinite(rss) && (m_best < 0 || rss < m_best_rss)) {
                m_best = m_k;
                m_best_rss = rss;
            }
            if (++m_k < kGrid)
                return;
            if (m_best <= 0 || m_best >= kGrid - 1) {
                m_phase = Phase::Done;
                return;
            }
            m_left = std::log(TauAt(m_best - 1));
            m_right = std::log(TauAt(m_best + 1));
            m_x1 = m_right - kG * (m_right - m_left);
            m_x2 = m_left + kG * (m_right - m_left);
            m_phase = Phase::First;
            return;
        case Phase::First:
            m_f1 = rss;
            m_phase = Phase::Second;
            return;
        case Phase::Second:
            m_f2 = rss;
            m_phase = Phase::Narrow;
            break;
        case Phase::Narrow:
            if (m_f1 < m_f2) {
                m_right = m_x2;
                m_x2 = m_x1;
                m_f2 = m_f1;
                m_x1 = m_right - kG * (m_right - m_left);
                m_f1 = rss;
            } else {
                m_left = m_x1;
                m_x1 = m_x2;
                m_f1 = m_f2;
                m_x2 = m_left + kG * (m_right - m_left);
                m_f2 = rss;
            }
            ++m_i;
            break;
        case Phase::Last:
            m_ok = std::isfinite(level) && std::isfinite(rss);
            m_phase = Phase::Done;
            return;
        case Phase::Done:
            return;
        }
        if (!(m_i < 60 && m_right - m_left > 1e-6))
            m_phase = Phase::Last;
    }

private:
    enum class Phase { Grid, First, Second, Narrow, Last, Done };
    const double kG = (std::sqrt(5.0) - 1.0) / 2.0;
    double TauAt(int k) const { return std::exp(m_lo + (m_hi - m_lo) * k / (kGrid - 1)); }

    double m_lo, m_hi;
    Phase m_phase = Phase::Grid;
    int m_k = 0, m_best = -1, m_i = 0;
    double m_best_rss = 0.0;
    double m_left = 0.0, m_right = 0.0, m_x1 = 0.0, m_x2 = 0.0, m_f1 = 0.0, m_f2 = 0.0;
    double m_level = 0.0;
    bool m_ok = false;
};

} // namespace

std::vector<double> DecayLevels(const std::vector<std::vector<double>>& decays, double step)
{
    std::vector<double> levels(decays.size(), std::numeric_limits<double>::quiet_NaN());
    if (!(step > 0.0))
        return levels;
    // Four decays at a time; each sum runs over its own samples in order, as one decay's fit
    // alone sums them.
    constexpr size_t kLanes = 4; // the loop below is written out for four
    std::vector<size_t> queue;
    for (size_t i = 0; i < decays.size(); ++i)
        if (decays[i].size() >= 4)
            queue.push_back(i);
    for (size_t first = 0; first < queue.size(); first += kLanes) {
        const size_t lanes = std::min(kLanes, queue.size() - first);
        std::vector<LevelSearch> searches;
        double n[kLanes], y_sum[kLanes], yy[kLanes];
        const std::vector<double>* d[kLanes];
        size_t common = std::numeric_limits<size_t>::max();
        for (size_t p = 0; p < lanes; ++p) {
            d[p] = &decays[queue[first + p]];
            searches.emplace_back(step, d[p]->size());
            n[p] = static_cast<double>(d[p]->size());
            y_sum[p] = yy[p] = 0.0;
            double z_y = 0.0;
            for (const double y : *d[p]) {
                z_y += y;
                yy[p] += y * y;
            }
            y_sum[p] = 0.0 + z_y;
            common = std::min(common, d[p]->size());
        }
        for (;;) {
            bool any = false;
            double q[kLanes], e[kLanes], se[kLanes], see[kLanes], sey[kLanes];
            for (size_t p = 0; p < kLanes; ++p) {
                const bool live = p < lanes && !searches[p].Done();
                any = any || live;
                q[p] = live ? std::exp(-step / searches[p].Next()) : 0.5;
                e[p] = 1.0;
                se[p] = see[p] = sey[p] = 0.0;
            }
            if (!any)
                break;
            const double* y[kLanes];
            for (size_t p = 0; p < kLanes; ++p)
                y[p] = p < lanes ? d[p]->data() : d[0]->data();
            {
                // The lanes' sums in registers: each is a chain of additions that would wait on
                // memory.
                double e0 = 1.0, e1 = 1.0, e2 = 1.0, e3 = 1.0;
                double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                double ss0 = 0.0, ss1 = 0.0, ss2 = 0.0, ss3 = 0.0;
                double sy0 = 0.0, sy1 = 0.0, sy2 = 0.0, sy3 = 0.0;
                const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
                const double *y0 = y[0], *y1 = y[1], *y2 = y[2], *y3 = y[3];
                for (size_t j = 0; j < common; ++j) {
                    s0 += e0;
                    s1 += e1;
                    s2 += e2;
                    s3 += e3;
                    ss0 += e0 * e0;
                    ss1 += e1 * e1;
                    ss2 += e2 * e2;
                    ss3 += e3 * e3;
                    sy0 += e0 * y0[j];
                    sy1 += e1 * y1[j];
                    sy2 += e2 * y2[j];
                    sy3 += e3 * y3[j];
                    e0 *= q0;
                    e1 *= q1;
                    e2 *= q2;
                    e3 *= q3;
                }
                e[0] = e0, e[1] = e1, e[2] = e2, e[3] = e3;
                se[0] = s0, se[1] = s1, se[2] = s2, se[3] = s3;
                see[0] = ss0, see[1] = ss1, see[2] = ss2, see[3] = ss3;
                sey[0] = sy0, sey[1] = sy1, sey[2] = sy2, sey[3] = sy3;
            }
            for (size_t p = 0; p < lanes; ++p) {
                if (searches[p].Done())
                    continue;
                for (size_t j = common; j < d[p]->size(); ++j) {
                    se[p] += e[p];
                    see[p] += e[p] * e[p];
                    sey[p] += e[p] * y[p][j];
                    e[p] *= q[p];
                }
                double num = 0.0, den = 0.0;
                if (see[p] > 0.0) {
                    num += y_sum[p] - se[p] * sey[p] / see[p];
                    den += n[p] - se[p] * se[p] / see[p];
                }
                const double level = den > 0.0 ? num / den : 0.0;
                double rss = yy[p] - 2.0 * level * y_sum[p];
                rss += level * level * n[p];
                if (see[p] > 0.0)
                    rss -= (sey[p] - level * se[p]) * (sey[p] - level * se[p]) / see[p];
                searches[p].Take(std::max(0.0, rss), level);
            }
        }
        for (size_t p = 0; p < lanes; ++p)
            levels[queue[first + p]] = searches[p].Level();
    }
    return levels;
}

double FitSlopeAgainstLevel(std::vector<double>& level, std::vector<double>& slope, double step, double span,
                            RelaxationFault& fault)
{
    fault = RelaxationFault::TooFewPoints;
    if (std::min(level.size(), slope.size()) < 3)
        return -1.0;
    CCurveFit fit;
    std::vector<double> c;
    double r = 0.0;
    fit.FitCoefficients(0, level, slope, r, c, 1);
    if (c.size() < 2)
        return -1.0;
    double tau = c[1] != 0.0 ? -1.0 / c[1] : -1.0;
    fault = Checked(tau, step, span);
    return tau;
}

RelaxationConstants FitRelaxation(std::vector<double>& time, std::vector<double>& level, std::vector<double>& slope)
{
    RelaxationConstants out;
    const size_t n = std::min(time.size(), level.size());
    if (n < 3)
        return out;
    const double span = time[n - 1] - time[0];
    const double step = span / static_cast<double>(n - 1);
    CCurveFit fit;
    std::vector<double> c;
    double r = 0.0;
    fit.FitCoefficients(3, time, level, r, c, 1);
    if (c.size() >= 2) {
        out.weiss = c[1] != 0.0 ? -1.0 / c[1] : -1.0;
        out.weiss_fault = Checked(out.weiss, step, span);
    }
    double tau = -1.0;
    out.logistic_fault = FitOffsetExponential(time, level, n, tau);
    if (out.logistic_fault == RelaxationFault::None) {
        out.logistic = tau;
        out.logistic_fault = Checked(out.logistic, step, span);
    }
    if (slope.size() >= n) {
        fit.FitCoefficients(0, level, slope, r, c, 1);
        if (c.size() >= 2) {
            out.glantz = c[1] != 0.0 ? -1.0 / c[1] : -1.0;
            out.glantz_fault = Checked(out.glantz, step, span);
        }
    }
    return out;
}
