#include "dsp/CCurveFit.h"

#include "common/NumberText.h"

#include <fparser.hh>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Sums of a linearised least-squares problem v = b·u + a.
struct LineSums {
    double su = 0.0, sv = 0.0, suu = 0.0, svv = 0.0, suv = 0.0;
    void Add(double u, double v)
    {
        su += u;
        sv += v;
        suu += u * u;
        svv += v * v;
        suv += u * v;
    }
};

// Slope, intercept and correlation of the least-squares line; r is written only when the
// ordinates vary.
void SolveLine(const LineSums& s, int n, double& slope, double& intercept, double& r)
{
    const double Suu = s.suu - s.su * s.su / n;
    const double Svv = s.svv - s.sv * s.sv / n;
    const double Suv = s.suv - s.su * s.sv / n;
    slope = Suv / Suu;
    intercept = s.sv / n - slope * s.su / n;
    if (Svv != 0.0)
        r = Suv / std::sqrt(Suu * Svv);
}

std::string Num(double value)
{
    return numtext::FormatFixed(value, 6);
}

// True when every ordinate lies above the offset (so that ln(y - c) exists for each).
bool AllAbove(const std::vector<double>& y, int n, double c)
{
    for (int i = 0; i < n; ++i)
        if (!(y[i] - c > 0.0))
            return false;
    return true;
}

// The offset c of y = a·exp(b·x) + c from the first n samples.
//
// For an exponential u = y - c over [x0, xn] the integrals of u and u² satisfy
// ∫u² = (u0 + un) / 2 · ∫u, whatever a and b; with the integrals taken over the samples this is
// linear in c. Sums of the samples stand for the integrals only when b·h is small (h the
// spacing): at 1 kHz and τ = 40 ms they put Tau about 5 % too high. The trapezoid rule does far
// better, and its remaining error is known once b is: it overstates the integral of a sampled
// exponential by (z / 2)·coth(z / 2) and that of its square by z·coth(z), z = |b|·h, so their
// ratio ρ = 2·cosh z / (1 + cosh z) corrects the relation, which then holds exactly for evenly
// spaced samples. Each round takes b from the line through ln(y - c) and solves again; a round
// whose offset would not lie below every sample is not taken.
double EstimateOffset(const std::vector<double>& x, const std::vector<double>& y, int n)
{
    constexpr int kRounds = 8;
    double ty = 0.0, tyy = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        const double w = x[i + 1] - x[i];
        ty += w * (y[i] + y[i + 1]) / 2.0;
        tyy += w * (y[i] * y[i] + y[i + 1] * y[i + 1]) / 2.0;
    }
    const double length = x[n - 1] - x[0];
    const double ends = y[0] + y[n - 1];
    double c = (tyy - ends * ty / 2.0) / (ty - ends * length / 2.0);
    const double spacing = length / (n - 1);
    for (int round = 0; round < kRounds && std::isfinite(c) && AllAbove(y, n, c); ++round) {
        LineSums s;
        for (int i = 0; i < n; ++i)
            s.Add(x[i], std::log(y[i] - c));
        double b = 0.0, lna = 0.0, r = 0.0;
        SolveLine(s, n, b, lna, r);
        const double z = std::fabs(b * spacing);
        if (!std::isfinite(z))
            break;
        const double rho = 2.0 / (1.0 + 1.0 / std::cosh(z));
        // The relation is quadratic in c; its small square term is taken from the last round.
        const double next = (tyy - rho * ends * ty / 2.0 + c * c * length * (1.0 - rho)) /
                            (2.0 * ty - rho * ends * length / 2.0 - rho * ty);
        if (!std::isfinite(next) || !AllAbove(y, n, next))
            break;
        const bool settled = std::fabs(next - c) <= 1e-12 * (std::fabs(c) + std::fabs(ends));
        c = next;
        if (settled)
            break;
    }
    return c;
}

} // namespace

int CCurveFit::FitData(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                       double& residual, std::vector<double>& coefficients, int order)
{
    std::string formula;
    return FitData(type, x, y, r, residual, coefficients, order, formula);
}

int CCurveFit::FitCoefficients(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                               std::vector<double>& coefficients, int order)
{
    return Fit(type, x, y, r, coefficients, order, nullptr);
}

int CCurveFit::Fit(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                   std::vector<double>& coefficients, int order, std::string* text)
{
    coefficients.clear();
    r = 0.0;
    std::string formula;
    const size_t count = std::min(x.size(), y.size());
    if (count <= 1)
        return FIT_TOO_FEW_POINTS;
    if (count > static_cast<size_t>(1) << 30)
        return FIT_BAD_DIMENSIONS;
    const int n = static_cast<int>(count);

    switch (type) {
    case 0: {
        LineSums s;
        for (int i = 0; i < n; ++i)
            s.Add(x[i], y[i]);
        double b = 0.0, a = 0.0;
        SolveLine(s, n, b, a, r);
        coefficients = {a, b};
        if (text != nullptr)
            formula = Num(b) + "*A+" + Num(a);
        break;
    }
    case 1: {
        if (n < order + 2)
            order = n - 2;
        if (order < 0)
            return FIT_BAD_DIMENSIONS;
        std::vector<double> c(static_cast<size_t>(order) + 2, 0.0);
        const int code = polfit(x, y, order, c.data());
        coefficients.assign(c.begin(), c.begin() + order + 1);
        if (code != 0)
            return code;
        for (int j = 0; text != nullptr && j <= order; ++j) {
            if (j > 0)
                formula += "+";
            for (int k = 0; k < j; ++k)
                formula += "A*";
            formula += Num(coefficients[j]);
        }
        break;
    }
    case 2: {
        LineSums s;
        for (int i = 0; i < n; ++i) {
            if (x[i] <= 0.0) {
                r = 0.0;
                return FIT_LOG_OF_NON_POSITIVE;
            }
            s.Add(std::log(x[i]), y[i]);
        }
        double b = 0.0, a = 0.0;
        SolveLine(s, n, b, a, r);
        coefficients = {a, b};
        if (text != nullptr)
            formula = Num(b) + "*log(A)+" + Num(a);
        break;
    }
    case 3: {
        LineSums s;
        for (int i = 0; i < n; ++i) {
            if (y[i] <= 0.0) {
                r = 0.0;
                return FIT_LOG_OF_NON_POSITIVE;
            }
            s.Add(x[i], std::log(y[i]));
        }
        double b = 0.0, lna = 0.0;
        SolveLine(s, n, b, lna, r);
        const double a = std::exp(lna);
        coefficients = {a, b};
        if (text != nullptr)
            formula = Num(a) + "*exp(" + Num(b) + "*A)";
        break;
    }
    case 4: {
        const double c = EstimateOffset(x, y, n);
        LineSums s;
        for (int i = 0; i < n; ++i) {
            const double v = y[i] - c;
            if (v <= 0.0) {
                r = 0.0;
                return FIT_LOG_OF_NON_POSITIVE;
            }
            s.Add(x[i], std::log(v));
        }
        double b = 0.0, lna = 0.0;
        SolveLine(s, n, b, lna, r);
        const double a = std::exp(lna);
        coefficients = {a, b, c};
        if (text != nullptr)
            formula = Num(a) + "*exp(" + Num(b) + "*A)+" + Num(c);
        break;
    }
    default:
        // No model of that number: there is no formula to evaluate.
        return FIT_NO_SOLUTION;
    }

    if (text != nullptr)
        *text = std::move(formula);
    // A correlation of degenerate data (all abscissae equal, overflow) is reported as 0. A
    // coefficient that is not a finite number has no formula text that parses.
    if (!std::isfinite(r))
        r = 0.0;
    for (double c : coefficients) {
        if (!std::isfinite(c))
            return FIT_NO_SOLUTION;
    }
    return FIT_OK;
}

int CCurveFit::FitData(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                       double& residual, std::vector<double>& coefficients, int order,
                       std::string& formula)
{
    formula.clear();
    residual = 0.0;
    const int code = Fit(type, x, y, r, coefficients, order, &formula);
    if (code != FIT_OK)
        return code;
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    FunctionParser parser;
    if (numtext::ParseExpression(parser, formula, "A") >= 0)
        return FIT_NO_SOLUTION;
    // Points at which the formula cannot be evaluated, or whose sample is not a number, do not
    // count.
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        const double value = parser.Eval(&x[i]);
        if (parser.EvalError() != 0)
            continue;
        const double d = value - y[i];
        sum += d * d;
    }
    residual = sum;
    return FIT_OK;
}

int CCurveFit::polfit(std::vector<double>& x, std::vector<double>& y, int order,
                      double* coefficients)
{
    const size_t count = std::min(x.size(), y.size());
    if (coefficients == nullptr || order < 0 || count > static_cast<size_t>(1) << 30)
        return FIT_BAD_DIMENSIONS;
    const int n = static_cast<int>(count);
    if (n < order + 2)
        return FIT_BAD_DIMENSIONS;

    // Design matrix of the powers 1, x, …, x^order, one row per point.
    const int stride = order + 11;
    std::vector<double> design;
    try {
        design.assign(static_cast<size_t>(n) * stride, 0.0);
    } catch (const std::bad_alloc&) {
        return FIT_NO_SOLUTION;
    }
    for (int i = 0; i < n; ++i) {
        double power = 1.0;
        for (int j = 0; j <= order; ++j) {
            design[static_cast<size_t>(i) * stride + j] = power;
            power *= x[i];
        }
    }

    double objective = 0.0;
    int code = polyl1(order, n, coefficients, x.data(), y.data(), 1e-9, &objective);
    if (code == 0)
        code = linl1(order + 1, n, coefficients, y.data(), design.data(), stride, 1e-9,
                     &objective);
    return code;
}

int CCurveFit::polyl1(int order, int n, double* coefficients, double* x, double* y,
                      double tolerance, double* objective)
{
    if (order < 0 || n < order + 2 || coefficients == nullptr || x == nullptr || y == nullptr)
        return FIT_BAD_DIMENSIONS;
    auto row = [x](int i, double* phi, int columns) {
        double power = 1.0;
        for (int j = 0; j < columns; ++j) {
            phi[j] = power;
            power *= x[i];
        }
    };
    return SolveL1(order + 1, n, coefficients, y, row, order + n + 2, tolerance, objective);
}

int CCurveFit::linl1(int columns, int n, double* coefficients, double* y, double* design,
                     int stride, double tolerance, double* objective)
{
    if (columns < 1 || n < columns + 1 || stride < columns || coefficients == nullptr ||
        y == nullptr || design == nullptr)
        return FIT_BAD_DIMENSIONS;
    auto row = [design, stride](int i, double* phi, int cols) {
        const double* src = design + static_cast<size_t>(i) * stride;
        std::copy(src, src + cols, phi);
    };
    return SolveL1(columns, n, coefficients, y, row, columns + n + 1, tolerance, objective);
}

// The problem: minimise the sum of u_i + v_i subject to
//     sum_j phi_j(x_i)·(p_j - s) + u_i - v_i = y_i,   p, s, u, v >= 0,
// so that each coefficient c_j = p_j - s is free. Every row is multiplied by the sign of y_i so
// that the starting basis of residual parts (u_i for y_i >= 0, v_i otherwise) is feasible.
// Labels: p_j is j + 1, s is columns + 1, residual i is ±(columns + 2 + i).
template <typename Row>
int CCurveFit::SolveL1(int columns, int n, double* coefficients, const double* y, Row row,
                       int simplexColumns, double tolerance, double* objective)
{
    const int structural = columns + 1;
    const int stride = structural + 1;
    const int rhs = structural;
    std::vector<double> tableau;
    std::vector<int> basis, nonbasis;
    std::vector<double> phi;
    try {
        tableau.assign(static_cast<size_t>(n + 1) * stride, 0.0);
        basis.resize(n);
        nonbasis.resize(structural);
        phi.resize(columns);
    } catch (const std::bad_alloc&) {
        return FIT_NO_SOLUTION;
    }

    double* cost = tableau.data() + static_cast<size_t>(n) * stride;
    for (int i = 0; i < n; ++i) {
        double* line = tableau.data() + static_cast<size_t>(i) * stride;
        const double sign = y[i] < 0.0 ? -1.0 : 1.0;
        row(i, phi.data(), columns);
        double sum = 0.0;
        for (int j = 0; j < columns; ++j) {
            line[j] = sign * phi[j];
            sum += phi[j];
        }
        line[columns] = -sign * sum;
        line[rhs] = sign * y[i];
        basis[i] = static_cast<int>(sign) * (columns + 2 + i);
        for (int j = 0; j <= rhs; ++j)
            cost[j] -= line[j];
    }
    for (int j = 0; j < structural; ++j)
        nonbasis[j] = j + 1;

    const int code = simpl1(tableau.data(), stride, simplexColumns, n, basis.data(),
                            nonbasis.data(), tolerance);

    // Basic variables take their right-hand side, non-basic ones are 0.
    std::vector<double> value(structural + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        const int label = basis[i];
        if (label >= 1 && label <= structural)
            value[label] = tableau[static_cast<size_t>(i) * stride + rhs];
    }
    const double shift = value[structural];
    for (int j = 0; j < columns; ++j)
        coefficients[j] = value[j + 1] - shift;
    if (objective != nullptr)
        *objective = -cost[rhs];
    return code;
}

int CCurveFit::simpl1(double* tableau, int stride, int columns, int rows, int* basis,
                      int* nonbasis, double tolerance)
{
    const int structural = columns - rows;
    if (tableau == nullptr || basis == nullptr || nonbasis == nullptr || rows < 1 ||
        structural < 1 || stride < structural + 1)
        return FIT_BAD_DIMENSIONS;
    const int rhs = structural;
    double* cost = tableau + static_cast<size_t>(rows) * stride;
    auto at = [tableau, stride](int i, int j) -> double& {
        return tableau[static_cast<size_t>(i) * stride + j];
    };
    // Labels above the structural columns belong to residual parts, which may enter as their
    // complement (the other part of the same residual).
    auto isResidual = [structural](int label) { return std::abs(label) > structural; };

    const long long limit = 20LL * (static_cast<long long>(columns) + rows);
    for (long long iteration = 0; iteration < limit; ++iteration) {
        // Entering column: the most negative reduced cost.
        int enter = -1;
        bool complement = false;
        double best = -tolerance;
        for (int j = 0; j < structural; ++j) {
            const double d = cost[j];
            if (d < best) {
                best = d;
                enter = j;
                complement = false;
            }
            if (isResidual(nonbasis[j]) && 2.0 - d < best) {
                best = 2.0 - d;
                enter = j;
                complement = true;
            }
        }
        if (enter < 0)
            return 0;

        if (complement) {
            cost[enter] -= 2.0;
            for (int i = 0; i <= rows; ++i)
                at(i, enter) = -at(i, enter);
            nonbasis[enter] = -nonbasis[enter];
        }

        // Leaving row: the smallest ratio among pivots above the tolerance, the first on ties.
        int leave = -1;
        double ratio = 0.0;
        for (int i = 0; i < rows; ++i) {
            const double p = at(i, enter);
            if (p > tolerance) {
                const double q = at(i, rhs) / p;
                if (leave < 0 || q < ratio) {
                    leave = i;
                    ratio = q;
                }
            }
        }
        if (leave < 0)
            return FIT_NO_SOLUTION;

        // Exchange the entering column's variable with the leaving row's.
        const double pivot = at(leave, enter);
        double* pivotLine = tableau + static_cast<size_t>(leave) * stride;
        for (int j = 0; j <= rhs; ++j)
            pivotLine[j] /= pivot;
        pivotLine[enter] = 1.0 / pivot;
        for (int i = 0; i <= rows; ++i) {
            if (i == leave)
                continue;
            double* line = tableau + static_cast<size_t>(i) * stride;
            const double factor = line[enter];
            if (factor == 0.0)
                continue;
            for (int j = 0; j <= rhs; ++j)
                line[j] -= factor * pivotLine[j];
            line[enter] = -factor / pivot;
        }
        std::swap(basis[leave], nonbasis[enter]);
    }
    return FIT_NO_SOLUTION;
}
