#include "dsp/RelaxationFit.h"

#include "dsp/CCurveFit.h"

#include <algorithm>
#include <cmath>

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
    const OffsetExponential fit(t, y, n, with_offset);
    constexpr int kGrid = 24;
    const double lo = std::log(step / 4.0);
    const double hi = std::log(span * 10.0);
    const auto tau_at = [&](int k) { return std::exp(lo + (hi - lo) * k / (kGrid - 1)); };
    double a = 0.0, c = 0.0;
    int best = -1;
    double best_sse = 0.0;
    for (int k = 0; k < kGrid; ++k) {
        const double sse = fit.Residual(tau_at(k), a, c);
        if (std::isfinite(sse) && (best < 0 || sse < best_sse)) {
            best = k;
            best_sse = sse;
        }
    }
    if (best <= 0 || best >= kGrid - 1)
        return RelaxationFault::NoConvergence;
    // Golden sections in log tau between the grid neighbours of the best point.
    double left = std::log(tau_at(best - 1)), right = std::log(tau_at(best + 1));
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = right - g * (right - left), x2 = left + g * (right - left);
    double f1 = fit.Residual(std::exp(x1), a, c);
    double f2 = fit.Residual(std::exp(x2), a, c);
    for (int i = 0; i < 40 && right - left > 1e-5; ++i) {
        if (f1 < f2) {
            right = x2;
            x2 = x1;
            f2 = f1;
            x1 = right - g * (right - left);
            f1 = fit.Residual(std::exp(x1), a, c);
        } else {
            left = x1;
            x1 = x2;
            f1 = f2;
            x2 = left + g * (right - left);
            f2 = fit.Residual(std::exp(x2), a, c);
        }
    }
    tau = std::exp((left + right) / 2.0);
    fit.Residual(tau, a, c);
    if (!(a > 0.0) || !std::isfinite(tau))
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
