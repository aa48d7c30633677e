// Fits one of five model curves to paired samples and returns its coefficients, the formula text
// of the fitted curve in the variable "A", a correlation figure and the residual sum of squares.
//
//   type 0  y = b·x + a            least squares          "b*A+a"              coefficients a, b
//   type 1  y = c0 + c1·x + …      least absolute devs.   "c0+A*c1+A*A*c2…"    coefficients c0 … ck
//   type 2  y = b·ln x + a         least squares on ln x  "b*log(A)+a"         coefficients a, b
//   type 3  y = a·exp(b·x)         least squares on ln y  "a*exp(b*A)"         coefficients a, b
//   type 4  y = a·exp(b·x) + c     offset estimated, then least squares on ln(y - c)
//                                                         "a*exp(b*A)+c"       coefficients a, b, c
//
// The type-4 offset comes out exact (to rounding) for an evenly sampled exponential, however few
// samples its time constant spans; the samples are taken in order of x.
//
// Every number of a formula text has six decimals and a decimal point, whatever the locale.
// The class holds no state; each call allocates and frees its own buffers.
#pragma once

#include <string>
#include <vector>

class CCurveFit
{
public:
    enum ResultCode {
        FIT_OK = 0,
        FIT_LOG_OF_NON_POSITIVE = 3,
        FIT_TOO_FEW_POINTS = 20,
        FIT_BAD_DIMENSIONS = 69,
        FIT_NO_SOLUTION = 70,
    };

    CCurveFit() = default;
    virtual ~CCurveFit() = default;
    CCurveFit(const CCurveFit&) {}
    CCurveFit& operator=(const CCurveFit&) { return *this; }

    // Fits `type` to the first n = min(x.size(), y.size()) points. r receives the correlation
    // coefficient of the linearised data (types 0, 2, 3, 4; 0 for type 1 or when the ordinates
    // are all equal), residual the sum of (f(x) - y)² with f the formula text evaluated by the
    // expression parser. order is the polynomial order of type 1 (lowered to n - 2 when there are
    // too few points). Returns 0, 3 (a logarithm of a value <= 0 was needed: coefficients empty),
    // 20 (fewer than two points), 69 or 70 (the L1 solver failed: coefficients as it left them),
    // 70 (the formula text does not parse, for example for non-finite coefficients, or an unknown
    // type). On every failure residual is 0.
    int FitData(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                double& residual, std::vector<double>& coefficients, int order);
    // The same, also handing back the formula text that was evaluated.
    int FitData(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                double& residual, std::vector<double>& coefficients, int order,
                std::string& formula);
    // The fit alone, for a caller that needs neither the formula text nor the residual: the
    // coefficients and r FitData gives, bit for bit, and its code, bar the check that the formula
    // parses (a formula of finite coefficients always does).
    int FitCoefficients(int type, std::vector<double>& x, std::vector<double>& y, double& r,
                        std::vector<double>& coefficients, int order);

    // Least-absolute-deviation polynomial of the given order through the points; fills order + 1
    // coefficients (the array must hold order + 2). Returns the solver's code.
    int polfit(std::vector<double>& x, std::vector<double>& y, int order, double* coefficients);

    // Least-absolute-deviation solvers. polyl1 fits the powers 1, x, …, x^order; linl1 fits the
    // `columns` columns of a design matrix stored row by row with `stride` doubles per row.
    // objective receives the minimal sum of absolute residuals. Return 0, 69 (bad dimensions) or
    // 70 (no solution within the iteration limit, or an unbounded step).
    int polyl1(int order, int n, double* coefficients, double* x, double* y, double tolerance,
               double* objective);
    int linl1(int columns, int n, double* coefficients, double* y, double* design, int stride,
              double tolerance, double* objective);
    // Simplex iterations on a condensed tableau of rows + 1 lines of `stride` doubles: `rows`
    // constraint lines and the line of reduced costs, each holding (columns - rows) structural
    // columns followed by the right-hand side. basis[i] labels the variable of line i, nonbasis[j]
    // that of column j; a residual variable's label is negative for its negative part.
    int simpl1(double* tableau, int stride, int columns, int rows, int* basis, int* nonbasis,
               double tolerance);

private:
    // The fit of FitData up to its formula text, which is written only when `formula` is given.
    int Fit(int type, std::vector<double>& x, std::vector<double>& y, double& r,
            std::vector<double>& coefficients, int order, std::string* formula);
    // Shared body of polyl1 and linl1: `row(i, j)` gives basis function j at point i.
    template <typename Row>
    int SolveL1(int columns, int n, double* coefficients, const double* y, Row row,
                int simplexColumns, double tolerance, double* objective);
};
