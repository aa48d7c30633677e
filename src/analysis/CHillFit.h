// The four-parameter Hill equation of the dose-response module and its least-squares fit.
//
// The fit goes through CLevenbergMarquardtFit, a small curve-fit interface (parameters, data x and
// y, model function, control record, result). Nothing else in the program uses the numerical
// library behind it.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <wx/string.h>

// y = Bottom + (Top - Bottom) / (1 + 10^((LogEC50 - x) * Slope)), with x the decimal logarithm of
// a concentration and p = {Slope, Top, Bottom, LogEC50}.
double HillEquation(double x, const double* p);

// Stopping rules of a Levenberg-Marquardt fit.
struct LMControl
{
    // Relative change of the sum of squares, of the parameters, and the gradient test.
    double ftol;
    double xtol;
    double gtol;
    // Bound of the first step, as a factor of the scaled parameter vector. The trust-region
    // method behind the fit starts from its own radius; the value is kept with the record.
    double stepbound = 100.0;
    // Largest number of model evaluations over the whole data set.
    int max_evaluations;
    // Scales the parameters by the Jacobian's column norms (Moré scaling).
    bool scale_diag = true;

    // The usual defaults: the three tolerances 30 times the double epsilon, step bound 100,
    // at most 100 * (parameters + 1) evaluations, diagonal scaling.
    static LMControl Defaults(int num_params);
};

struct LMResult
{
    enum Status { Converged, BudgetExhausted, ImproperInput, Failed };
    Status status = ImproperInput;
    wxString message;
    int evaluations = 0;
    // Root of the final sum of squares.
    double residual_norm = 0.0;
    // Standard error of each parameter at the end, from the curvature of the sum of squares and
    // the residuals' scatter (sum of squares over data minus parameters); empty when there are no
    // more data than parameters, infinite where the data do not fix a parameter.
    std::vector<double> errors;
    // The diagonal of (J'J)^-1 at the end, J the model's gradients at the data: the variance of
    // each parameter per unit variance of the data (empty when the library could not form it).
    std::vector<double> variances;
    bool Ok() const { return status == Converged; }
};

class CLevenbergMarquardtFit
{
public:
    using Model = std::function<double(double x, const double* p)>;
    // Fits model(x[i], params) to y[i] by least squares starting from `params`, which receive the
    // final values (unchanged when the input is refused: fewer data than parameters, sizes that
    // differ, non-finite data or start values). Writes nothing to the console.
    static LMResult CurveFit(std::vector<double>& params, const std::vector<double>& x, const std::vector<double>& y,
                             const Model& model, const LMControl& control);
};

class CHillFit
{
public:
    enum { SLOPE, TOP, BOTTOM, LOG_EC50, NUM_PARAMS };
    using Params = std::array<double, NUM_PARAMS>;

    // Starting values from the data (points whose x and y are finite): Top the largest y, Bottom
    // the smallest; LogEC50 the x where the response, taken in order of x and joined by straight
    // lines, first crosses half-way between them; Slope 1, or -1 when the response falls as the
    // concentration rises (the least-squares line through the points slopes down).
    static Params AutomaticGuesses(const std::vector<double>& x, const std::vector<double>& y);

    struct Outcome
    {
        // True when the fit ran and converged; `params` then holds the fitted values.
        bool fitted = false;
        Params params{};
        LMResult result;
        // One line for the status text.
        wxString status;
    };
    // Fits the points whose x and y are both finite. Fewer than four such points are not fitted,
    // nor responses that do not change (no effect to fit). A fit whose curve explains the
    // responses no better than their mean does (no effect beyond the scatter), or whose EC50 the
    // concentrations do not fix (its 95 % confidence interval reaches beyond the concentrations
    // tested, as when the response is not followed to its plateaus), gives no values either.
    // Each y may be the mean of `counts[i]` responses of sample standard deviation
    // `deviations[i]` (both parallel to x; empty: one response each). The scatter of the responses
    // is then judged from these replicates together with the curve's misfit, as if every response
    // had been fitted, rather than from the misfit of the means alone. With no more responses than
    // parameters (four concentrations of one response each) the curve passes through the points:
    // it is fitted, and the status says that no degree of freedom is left for standard errors or
    // a goodness of fit.
    static Outcome Fit(const std::vector<double>& x, const std::vector<double>& y, const Params& guesses,
                       const std::vector<double>& counts = {}, const std::vector<double>& deviations = {});

    // The fitted curve over [x_min, x_max): `points` points a step (x_max - x_min) / points apart.
    static std::vector<std::array<double, 2>> Curve(const Params& p, double x_min, double x_max, int points = 100);
};
