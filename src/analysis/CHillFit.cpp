#include "analysis/CHillFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <gsl/gsl_blas.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <wx/intl.h>

double HillEquation(double x, const double* p)
{
    return p[2] + (p[1] - p[2]) / (1.0 + std::pow(10.0, (p[3] - x) * p[0]));
}

LMControl LMControl::Defaults(int num_params)
{
    LMControl control;
    control.ftol = control.xtol = control.gtol = 30.0 * DBL_EPSILON;
    control.stepbound = 100.0;
    control.max_evaluations = 100 * (num_params + 1);
    control.scale_diag = true;
    return control;
}

namespace {

struct FitData
{
    const std::vector<double>* x;
    const std::vector<double>* y;
    const CLevenbergMarquardtFit::Model* model;
    int evaluations;
};

int HillResiduals(const gsl_vector* params, void* opaque, gsl_vector* f)
{
    auto* data = static_cast<FitData*>(opaque);
    ++data->evaluations;
    const double* p = gsl_vector_const_ptr(params, 0);
    for (size_t i = 0; i < data->x->size(); ++i) {
        const double v = (*data->model)((*data->x)[i], p) - (*data->y)[i];
        gsl_vector_set(f, i, v);
    }
    return GSL_SUCCESS;
}

// Switches the library's aborting error handler off for the life of a fit.
class ErrorHandlerOff
{
public:
    ErrorHandlerOff() : m_old(gsl_set_error_handler_off()) {}
    ~ErrorHandlerOff() { gsl_set_error_handler(m_old); }
    ErrorHandlerOff(const ErrorHandlerOff&) = delete;
    ErrorHandlerOff& operator=(const ErrorHandlerOff&) = delete;

private:
    gsl_error_handler_t* m_old;
};

bool AllFinite(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

} // namespace

LMResult CLevenbergMarquardtFit::CurveFit(std::vector<double>& params, const std::vector<double>& x,
                                          const std::vector<double>& y, const Model& model, const LMControl& control)
{
    LMResult result;
    const size_t n = x.size();
    const size_t p = params.size();
    if (p == 0 || n != y.size() || n < p || !AllFinite(x) || !AllFinite(y) || !AllFinite(params) || !model) {
        result.status = LMResult::ImproperInput;
        result.message = _("improper input parameters");
        return result;
    }

    ErrorHandlerOff handler_off;
    FitData data{&x, &y, &model, 0};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = HillResiduals;
    fdf.df = nullptr; // Jacobian by finite differences
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = p;
    fdf.params = &data;

    gsl_multifit_nlinear_parameters fit_params = gsl_multifit_nlinear_default_parameters();
    fit_params.trs = gsl_multifit_nlinear_trs_lm;
    fit_params.scale = control.scale_diag ? gsl_multifit_nlinear_scale_more : gsl_multifit_nlinear_scale_levenberg;

    gsl_multifit_nlinear_workspace* work = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &fit_params, n, p);
    if (!work) {
        result.status = LMResult::Failed;
        result.message = _("not enough memory");
        return result;
    }
    gsl_vector_const_view start = gsl_vector_const_view_array(params.data(), p);
    int status = gsl_multifit_nlinear_init(&start.vector, &fdf, work);
    int info = 0;
    result.status = LMResult::Failed;
    result.message = _("the fit failed");
    // Each iteration evaluates the model once for the trial step and p times for the Jacobian.
    while (status == GSL_SUCCESS) {
        if (data.evaluations + static_cast<int>(p) + 1 > control.max_evaluations) {
            result.status = LMResult::BudgetExhausted;
            result.message = _("the number of function evaluations reached its limit");
            break;
        }
        status = gsl_multifit_nlinear_iterate(work);
        if (status == GSL_ENOPROG) {
            // No step lowers the sum of squares any more: the minimum is as good as it gets.
            result.status = LMResult::Converged;
            result.message = _("the sum of squares cannot be reduced further");
            break;
        }
        if (status != GSL_SUCCESS)
            break;
        status = gsl_multifit_nlinear_test(control.xtol, control.gtol, control.ftol, &info, work);
        if (status == GSL_SUCCESS) {
            result.status = LMResult::Converged;
            result.message = info == 1 ? _("the parameters converged") : _("the gradient vanished");
            break;
        }
        if (status == GSL_CONTINUE)
            status = GSL_SUCCESS;
    }

    const gsl_vector* final_params = gsl_multifit_nlinear_position(work);
    std::vector<double> found(p);
    for (size_t i = 0; i < p; ++i)
        found[i] = gsl_vector_get(final_params, i);
    if (AllFinite(found))
        params = found;
    else if (result.status == LMResult::Converged)
        result.status = LMResult::Failed;
    result.residual_norm = gsl_blas_dnrm2(gsl_multifit_nlinear_residual(work));
    result.evaluations = data.evaluations;
    gsl_matrix* covar = gsl_matrix_alloc(p, p);
    if (covar && gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(work), 0.0, covar) == GSL_SUCCESS) {
        // A curvature of exactly zero along a parameter leaves that parameter free.
        result.variances.assign(p, HUGE_VAL);
        for (size_t i = 0; i < p; ++i) {
            const double v = gsl_matrix_get(covar, i, i);
            if (std::isfinite(v) && v > 0.0)
                result.variances[i] = v;
        }
        if (n > p) {
            const double scatter = result.residual_norm * result.residual_norm / static_cast<double>(n - p);
            result.errors.assign(p, 0.0);
            for (size_t i = 0; i < p; ++i)
                result.errors[i] = std::isfinite(result.variances[i]) ? std::sqrt(result.variances[i] * scatter)
                                                                      : (scatter > 0.0 ? HUGE_VAL : 0.0);
        }
    }
    if (covar)
        gsl_matrix_free(covar);
    gsl_multifit_nlinear_free(work);
    return result;
}

namespace {

// The points whose x and y are both finite, in their order (and their positions in x).
void FinitePoints(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& xs,
                  std::vector<double>& ys, std::vector<size_t>* kept = nullptr)
{
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            xs.push_back(x[i]);
            ys.push_back(y[i]);
            if (kept)
                kept->push_back(i);
        }
}

// True when the responses all lie within a rounding error of one value.
bool IsFlat(const std::vector<double>& y)
{
    if (y.empty())
        return true;
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    return *hi - *lo <= 64.0 * DBL_EPSILON * std::max(std::fabs(*hi), std::fabs(*lo));
}

} // namespace

CHillFit::Params CHillFit::AutomaticGuesses(const std::vector<double>& x, const std::vector<double>& y)
{
    Params guesses{1.0, 0.0, 0.0, 0.0};
    std::vector<double> xs;
    std::vector<double> ys;
    FinitePoints(x, y, xs, ys);
    if (xs.empty())
        return guesses;
    guesses[TOP] = *std::max_element(ys.begin(), ys.end());
    guesses[BOTTOM] = *std::min_element(ys.begin(), ys.end());

    std::vector<size_t> order(xs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&xs](size_t a, size_t b) { return xs[a] < xs[b]; });
    const double half = (guesses[TOP] + guesses[BOTTOM]) / 2.0;
    guesses[LOG_EC50] = xs[order.front()];
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        const double x0 = xs[order[k]], y0 = ys[order[k]];
        const double x1 = xs[order[k + 1]], y1 = ys[order[k + 1]];
        if (y0 == half) {
            guesses[LOG_EC50] = x0;
            break;
        }
        if ((y0 < half) != (y1 < half) || y1 == half) {
            guesses[LOG_EC50] = y1 == y0 ? x0 : x0 + (half - y0) * (x1 - x0) / (y1 - y0);
            break;
        }
    }

    double mean_x = 0.0, mean_y = 0.0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mean_x += xs[i];
        mean_y += ys[i];
    }
    mean_x /= static_cast<double>(xs.size());
    mean_y /= static_cast<double>(xs.size());
    double covariance = 0.0;
    for (size_t i = 0; i < xs.size(); ++i)
        covariance += (xs[i] - mean_x) * (ys[i] - mean_y);
    if (covariance < 0.0)
        guesses[SLOPE] = -1.0;
    return guesses;
}

CHillFit::Outcome CHillFit::Fit(const std::vector<double>& x, const std::vector<double>& y, const Params& guesses,
                               const std::vector<double>& counts, const std::vector<double>& deviations)
{
    Outcome outcome;
    outcome.params = guesses;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<size_t> kept;
    FinitePoints(x, y, xs, ys, &kept);
    if (xs.size() < NUM_PARAMS) {
        outcome.status = wxString::Format(_("Fit not done: %d concentrations usable, at least 4 needed"),
                                          static_cast<int>(xs.size()));
        return outcome;
    }
    if (IsFlat(ys)) {
        // A flat curve has no half-way point: any EC50 and slope fit it equally well.
        outcome.status = _("Fit not done: the response is the same at every concentration, there is no effect to fit");
        return outcome;
    }
    std::vector<double> p(guesses.begin(), guesses.end());
    outcome.result = CLevenbergMarquardtFit::CurveFit(p, xs, ys, HillEquation, LMControl::Defaults(NUM_PARAMS));
    const size_t n = xs.size();
    const auto [x_lo, x_hi] = std::minmax_element(xs.begin(), xs.end());
    const double log_ec50 = p[LOG_EC50];
    // The responses behind each mean: with replicates the sums of squares are those of a fit to
    // every response (the means' misfit weighted by their counts, plus the scatter within each
    // concentration), whose degrees of freedom the replicates add to; the curve through the
    // means is the same when every concentration has as many responses.
    std::vector<double> weight(n, 1.0);
    double within = 0.0;
    double within_dof = 0.0;
    if (counts.size() == x.size())
        for (size_t i = 0; i < n; ++i) {
            const double count = counts[kept[i]];
            const double sd = deviations.size() == x.size() ? deviations[kept[i]] : NAN;
            if (!(count >= 1.0) || !std::isfinite(count))
                continue;
            weight[i] = count;
            if (count >= 2.0 && std::isfinite(sd)) {
                within += (count - 1.0) * sd * sd;
                within_dof += count - 1.0;
            }
        }
    if (within_dof <= 0.0)
        std::fill(weight.begin(), weight.end(), 1.0);
    double responses = 0.0;
    double mean = 0.0;
    double curve = within;
    for (size_t i = 0; i < n; ++i) {
        responses += weight[i];
        mean += weight[i] * ys[i];
        const double r = HillEquation(xs[i], p.data()) - ys[i];
        curve += weight[i] * r * r;
    }
    mean /= responses;
    // A fit that wanders off without converging is judged where it stopped, so that data which
    // cannot fix the curve say why rather than only that the fit failed.
    const double dof = responses - static_cast<double>(NUM_PARAMS);
    if (dof > 0.0) {
        double flat = within;
        for (size_t i = 0; i < n; ++i)
            flat += weight[i] * (ys[i] - mean) * (ys[i] - mean);
        // F test of the curve against the mean: the three more parameters must explain more of the
        // responses than their scatter does by chance (5 % level).
        const double f = curve > 0.0 ? (flat - curve) / (NUM_PARAMS - 1) / (curve / dof) : HUGE_VAL;
        if (!(gsl_cdf_fdist_Q(f, NUM_PARAMS - 1, dof) < 0.05)) {
            outcome.status = _("Fit not done: the response changes no more than its scatter, there is no effect to fit");
            return outcome;
        }
    }
    // The half-way response must lie among the concentrations tested, with its 95 % confidence
    // interval, or the EC50 is an extrapolation. The interval is the profile of the sum of squares:
    // the LogEC50s at which the best curve through the means, its slope, top and bottom fitted
    // anew, lies within t^2 scatters of the best fit's. Where the concentrations stop short of a
    // plateau the sum of squares is far from a parabola in LogEC50 (it levels out beyond the
    // concentrations tested, where a larger top trades for a later EC50); an interval drawn from
    // its curvature at the minimum is then too narrow, and would pass an extrapolated EC50 about
    // three times as often as its level allows. Where the parabola holds, both intervals agree.
    // A mean of m responses carries 1/m of one response's variance.
    double per_mean = 0.0;
    for (double w : weight)
        per_mean += 1.0 / w;
    per_mean /= static_cast<double>(n);
    bool ec50_inside = log_ec50 >= *x_lo && log_ec50 <= *x_hi;
    if (ec50_inside && !outcome.result.Ok() && dof > 0.0) {
        // A fit that stopped short of its minimum has no profile to go by: the curvature where it
        // stopped says how loosely the data hold the EC50.
        const double variance = outcome.result.variances.size() == NUM_PARAMS ? outcome.result.variances[LOG_EC50] : NAN;
        const double half_width = std::isfinite(variance)
                                      ? gsl_cdf_tdist_Qinv(0.025, dof) * std::sqrt(variance * curve / dof * per_mean)
                                  : !std::isnan(variance) && curve > 0.0 ? HUGE_VAL
                                                                         : 0.0;
        ec50_inside = log_ec50 - half_width >= *x_lo && log_ec50 + half_width <= *x_hi;
    }
    if (ec50_inside && dof > 0.0 && curve > 0.0) {
        const double t = gsl_cdf_tdist_Qinv(0.025, dof);
        const double best = outcome.result.residual_norm * outcome.result.residual_norm;
        const double allowed = best + t * t * curve / dof * per_mean;
        const double span = *x_hi - *x_lo;
        // LogEC50s beyond either end of the range, each step's curve starting from the one
        // before: at the end itself, where a sum of squares rising away from its minimum is
        // lowest outside the range, and on out to where the curve's rise leaves the data.
        for (const double edge : {*x_lo, *x_hi}) {
            const double away = edge == *x_lo ? -1.0 : 1.0;
            std::vector<double> q{p[SLOPE], p[TOP], p[BOTTOM]};
            for (const double d : {0.0, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) {
                const double held = edge + away * d * span;
                const auto held_model = [held](double xv, const double* r) {
                    const double full[NUM_PARAMS] = {r[0], r[1], r[2], held};
                    return HillEquation(xv, full);
                };
                std::vector<double> trial = q;
                const LMResult r = CLevenbergMarquardtFit::CurveFit(trial, xs, ys, held_model, LMControl::Defaults(3));
                if (!std::isfinite(r.residual_norm))
                    continue;
                q = trial;
                if (r.residual_norm * r.residual_norm <= allowed) {
                    ec50_inside = false;
                    break;
                }
            }
            if (!ec50_inside)
                break;
        }
    }
    if (!ec50_inside) {
        outcome.status =
            _("Fit not done: the concentrations do not reach both plateaus of the response, the EC50 is not determined");
        return outcome;
    }
    if (!outcome.result.Ok()) {
        outcome.status = wxString::Format(_("Fit failed: %s"), outcome.result.message);
        return outcome;
    }
    outcome.fitted = true;
    std::copy(p.begin(), p.end(), outcome.params.begin());
    if (dof <= 0.0) {
        // The curve passes through every mean: nothing is left over to judge its scatter by.
        outcome.status = wxString::Format(
            _("Fit done: %s; as many concentrations as parameters leave no degree of freedom, so the fit has "
              "no standard errors and no goodness of fit"),
            outcome.result.message);
        return outcome;
    }
    outcome.status = wxString::Format(_("Fit done: %s"), outcome.result.message);
    return outcome;
}

std::vector<std::array<double, 2>> CHillFit::Curve(const Params& p, double x_min, double x_max, int points)
{
    std::vector<std::array<double, 2>> curve;
    if (points <= 0 || !std::isfinite(x_min) || !std::isfinite(x_max))
        return curve;
    const double step = (x_max - x_min) / points;
    curve.reserve(static_cast<size_t>(points));
    for (int l = 0; l < points; ++l) {
        const double xv = x_min + l * step;
        curve.push_back({xv, HillEquation(xv, p.data())});
    }
    return curve;
}
