/*
 * Fits a curve to a table of typed x and y cells and prepares everything needed to show it. Rows
 * are converted to and from a record's extra parameters, and fit types to and from its
 * sub-function number. Fit reads the cells, solves for the coefficients, writes them as an
 * expression in A, and evaluates that same expression for the error sum and the plotted curve.
 * MeasureBetweenCursors supplies single values from a signal, and ExportText turns the table and
 * results into text.
 */
#include "setup/MultipointFit.h"

#include <fparser.hh>

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/TypedNumber.h"
#include "dsp/CCurveFit.h"

namespace multipoint {

namespace {

wxString Fixed(double value)
{
    return wxString(numtext::FormatFixed(value, 6));
}

} // namespace

// The table check, the storing of rows and the fit all read cells through this function, so they
// agree on what counts as a number.
bool CellNumber(const wxString& text, double& value)
{
    return typednumber::Read(text, value);
}

wxString TableRefusal(const std::vector<Row>& rows, const Row& titles, int* row, int* column)
{
    return typednumber::TableRefusal(
        rows.size(), [&rows](size_t r, int c) { return c == 0 ? rows[r].first : rows[r].second; },
        [](const wxString& text) {
            double value = 0.0;
            return CellNumber(text, value);
        },
        titles.first, titles.second, row, column);
}

std::vector<Row> RowsFromExtraParam(const std::vector<double>& extra)
{
    // The first half of the vector holds the x values and the second half the y values: {1, 2, 10,
    // 20} gives the rows (1, 10) and (2, 20). With an odd size the last entry is ignored.
    const size_t n = extra.size() / 2;
    std::vector<Row> rows;
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i)
        rows.emplace_back(Fixed(extra[i]), Fixed(extra[n + i]));
    return rows;
}

bool ExtraParamFromRows(const std::vector<Row>& rows, std::vector<double>& extra)
{
    const size_t n = rows.size();
    // Cells are read into a separate vector, so a cell that is no number leaves the caller's
    // parameters unchanged.
    std::vector<double> read(2 * n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        if (!CellNumber(rows[i].first, read[i]) || !CellNumber(rows[i].second, read[n + i]))
            return false;
    }
    extra = std::move(read);
    return true;
}

void FitTypeFromSubFunction(int sub_function, int& type, int& order)
{
    // Numbers above kPolynomialBase carry the order as their distance from it, so kPolynomialBase
    // + 3 is a cubic, subject to kMaxOrder. The base itself falls into this first branch, so a
    // polynomial needs an order of at least 1 to survive the round trip through
    // SubFunctionFromFitType.
    if (sub_function <= kPolynomialBase) {
        type = (sub_function >= FIT_LINEAR && sub_function <= FIT_EXPONENTIAL_OFFSET) ? sub_function : FIT_LINEAR;
        order = 2;
    } else {
        type = FIT_POLYNOMIAL;
        order = std::min(sub_function - kPolynomialBase, kMaxOrder);
    }
}

int SubFunctionFromFitType(int type, int order)
{
    return type == FIT_POLYNOMIAL ? kPolynomialBase + order : type;
}

bool MeasureBetweenCursors(int measure, double a, double b, long points, const std::function<double(long)>& value,
                           double& result)
{
    long first = static_cast<long>(a);
    long second = static_cast<long>(b);
    if (first > second)
        std::swap(first, second);
    // After the swap only order and bounds remain to be checked; cursors that truncate to the same
    // point are refused, which also keeps the mean from dividing by 0. The second point must exist
    // because the difference reads it, although the other measures stop before it. For values 1,
    // 2, 3, 4 and cursors 0 and 3, the mean is 2, the maximum 3 and the difference 3.
    if (!(first < second && first >= 0 && first < points && second >= 0 && second < points))
        return false;
    float v = 0.0f;
    switch (measure) {
    case MEASURE_MEAN: {
        float sum = 0.0f;
        for (long i = first; i < second; ++i)
            sum += static_cast<float>(value(i));
        v = sum / static_cast<float>(second - first);
        break;
    }
    case MEASURE_MAX:
    case MEASURE_MIN: {
        v = static_cast<float>(value(first));
        for (long i = first; i < second; ++i) {
            const float s = static_cast<float>(value(i));
            v = measure == MEASURE_MAX ? std::max(v, s) : std::min(v, s);
        }
        break;
    }
    case MEASURE_DIFFERENCE:
        // The later point minus the earlier one, whichever cursor was given first.
        v = static_cast<float>(value(second)) - static_cast<float>(value(first));
        break;
    default:
        return false;
    }
    result = v;
    return true;
}

std::string ExportText(const Row& titles, const std::vector<Row>& rows, const wxString& equation,
                       const wxString& r_label, const wxString& error_label)
{
    wxString text = titles.first + wxT("\t") + titles.second + wxT("\n");
    for (const Row& row : rows)
        text += row.first + wxT("\t") + row.second + wxT("\n");
    text += wxT("\n") + equation + wxT("\n") + r_label + wxT("\n") + error_label + wxT("\n");
    return std::string(text.utf8_str());
}

// Gives the short six-decimal form only when it reads back almost exactly. 0.5 stays fixed, but
// 0.0000123 would become 0.000012, an error of 3e-7 against a tolerance of 1e-9, so it gets 17
// significant digits, enough to restore a double.
std::string ExpressionNumber(double value)
{
    const std::string fixed = numtext::FormatFixed(value, 6);
    const double back = numtext::ParseDouble(fixed);
    const double tolerance = std::fabs(value) < 1.0 ? 1e-9 : 1e-9 * std::fabs(value);
    if (std::fabs(back - value) <= tolerance)
        return fixed;
    return numtext::FormatG(value, 17);
}

FitResult Fit(const std::vector<Row>& rows, int type, int order)
{
    FitResult result;
    const size_t n = rows.size();
    // With fewer than two rows the result goes back with its default values.
    if (n < 2)
        return result;

    std::vector<float> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        if (!CellNumber(rows[i].first, x) || !CellNumber(rows[i].second, y)) {
            result.outcome = FitResult::NOT_A_NUMBER;
            return result;
        }
        xs[i] = static_cast<float>(x);
        ys[i] = static_cast<float>(y);
    }
    // Captures the result by reference and returns a copy. Texts already filled in stay there, so
    // a caller must look at the outcome before using the expression or equation.
    auto failed = [&result](int code) {
        result.outcome = FitResult::FAILED;
        result.error_code = code;
        return result;
    };
    // Checked after narrowing to float, because a cell such as 1e39 is finite as a double but too
    // large for a float.
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
            return failed(CCurveFit::FIT_NO_SOLUTION);
    }
    const auto any_non_positive = [](const std::vector<float>& v) {
        return std::any_of(v.begin(), v.end(), [](float s) { return s <= 0.0f; });
    };
    // The logarithmic fit takes the logarithm of x and the exponential fits that of y, so zero or
    // negative values there are refused before solving.
    if ((type == FIT_LOGARITHMIC && any_non_positive(xs)) ||
        ((type == FIT_EXPONENTIAL || type == FIT_EXPONENTIAL_OFFSET) && any_non_positive(ys))) {
        result.outcome = FitResult::LOG_OF_NON_POSITIVE;
        return result;
    }

    std::vector<double> x(xs.begin(), xs.end()), y(ys.begin(), ys.end());
    std::vector<double> c;
    double r = 0.0, residual = 0.0;
    CCurveFit fitter;
    int status = 0;
    std::string& expression = result.expression;
    switch (type) {
    // The first argument of FitData selects the model: 0 linear, 1 polynomial, 2 logarithmic, 3
    // exponential. For a line, c[0] is the constant and c[1] the slope, so y = 2x + 1 becomes
    // "2.000000*A+1.000000".
    case FIT_LINEAR:
        status = fitter.FitData(0, x, y, r, residual, c, 0);
        if (status == 0) {
            expression = ExpressionNumber(c[1]) + "*A+" + ExpressionNumber(c[0]);
            result.equation = _("Equation: y = ") + Fixed(c[1]) + wxT("x + ") + Fixed(c[0]);
        }
        break;
    case FIT_LOGARITHMIC:
        status = fitter.FitData(2, x, y, r, residual, c, 0);
        if (status == 0) {
            expression = ExpressionNumber(c[1]) + "*log(A)+" + ExpressionNumber(c[0]);
            result.equation = _("Equation: y = ") + Fixed(c[1]) + wxT("log(x) + ") + Fixed(c[0]);
        }
        break;
    case FIT_EXPONENTIAL:
        status = fitter.FitData(3, x, y, r, residual, c, 0);
        if (status == 0) {
            expression = ExpressionNumber(c[0]) + "*exp(" + ExpressionNumber(c[1]) + "*A)";
            result.equation = _("Equation: y = ") + Fixed(c[0]) + wxT("exp(") + Fixed(c[1]) + wxT("x)");
        }
        break;
    case FIT_EXPONENTIAL_OFFSET: {
        // The offset from the sums of y and y² and the two end values, then the exponential
        // through y − c.
        double sy = 0.0, syy = 0.0;
        for (double v : y) {
            sy += v;
            syy += v * v;
        }
        // The end values are those of the first and last row as entered; the rows are not sorted
        // by x.
        const float ends = ys.front() + ys.back();
        const float half_ends = ends / 2.0f;
        const float n_half_ends = static_cast<float>(n) * ends / 2.0f;
        // For y = 2, 3, 5 the sums are 10 and 38 and the ends add up to 7, giving (38 - 35) / (10
        // - 10.5) = -6. For evenly spaced values such as 1, 2, 3 the divisor is 0; the offset is
        // then not finite and the solver is not called.
        const double offset = (syy - half_ends * sy) / (sy - n_half_ends);
        std::vector<double> shifted(n);
        for (size_t i = 0; i < n; ++i)
            shifted[i] = y[i] - offset;
        status = std::isfinite(offset) ? fitter.FitData(3, x, shifted, r, residual, c, 0) : 70;
        if (status == 0) {
            c.push_back(offset);
            expression = ExpressionNumber(c[0]) + "*exp(" + ExpressionNumber(c[1]) + "*A)+" + ExpressionNumber(offset);
            result.equation =
                _("Equation: y = ") + Fixed(c[0]) + wxT("exp(") + Fixed(c[1]) + wxT("x)+ ") + Fixed(offset);
        }
        break;
    }
    case FIT_POLYNOMIAL: {
        int k = order;
        // The order is held to two below the number of rows: five rows with order 4 give order 3,
        // and two rows give a constant. The order really used is reported in the result.
        if (k + 2 > static_cast<int>(n))
            k = static_cast<int>(n) - 2;
        k = std::clamp(k, 0, kMaxOrder);
        result.order = k;
        status = fitter.FitData(1, x, y, r, residual, c, k);
        if (status == 0) {
            result.equation = _("Equation: y = ") + Fixed(c[0]);
            expression = ExpressionNumber(c[0]);
            for (int j = 1; j <= k; ++j) {
                result.equation += wxString::Format(wxT("+%sx^%d"), Fixed(c[j]), j);
                // Powers are written as repeated factors, so the second-order term becomes "+A*A*"
                // followed by its coefficient.
                expression += "+";
                for (int m = 0; m < j; ++m)
                    expression += "A*";
                expression += ExpressionNumber(c[j]);
            }
        }
        result.show_r = false;
        break;
    }
    default:
        status = CCurveFit::FIT_NO_SOLUTION;
        break;
    }
    if (status != 0) {
        // The logarithm of y − c at or below the offset has no value either.
        return failed(status == CCurveFit::FIT_BAD_DIMENSIONS ? 69 : 70);
    }
    if (std::any_of(c.begin(), c.end(), [](double v) { return !std::isfinite(v); }))
        return failed(CCurveFit::FIT_NO_SOLUTION);

    FunctionParser parser;
    // A successful parse gives a negative number; 0 or more means the expression was not accepted.
    if (numtext::ParseExpression(parser, expression, "A") >= 0)
        return failed(CCurveFit::FIT_NO_SOLUTION);

    if (type != FIT_POLYNOMIAL)
        result.r_text = wxString::Format(_("R Value = %s"), Fixed(std::isfinite(r) ? r : 0.0));

    // The fitted values and the sum of squared errors (points that do not evaluate count 0).
    std::vector<float> fs(n, 0.0f);
    float sse = 0.0f;
    float xmax = xs[0], xmin = xs[0], ymax = ys[0], ymin = ys[0], fmax = ys[0], fmin = ys[0];
    for (size_t i = 0; i < n; ++i) {
        // Evaluating the parsed text, not the coefficients, makes the curve and error sum match
        // what the expression yields. A point that does not evaluate keeps the fitted value 0,
        // which still counts towards the plot's limits.
        double at = xs[i];
        const double v = parser.Eval(&at);
        if (parser.EvalError() == 0 && std::isfinite(v)) {
            fs[i] = static_cast<float>(v);
            const float d = ys[i] - fs[i];
            sse += d * d;
        }
        xmax = std::max(xmax, xs[i]);
        xmin = std::min(xmin, xs[i]);
        ymax = std::max(ymax, ys[i]);
        ymin = std::min(ymin, ys[i]);
        fmax = std::max(fmax, fs[i]);
        fmin = std::min(fmin, fs[i]);
    }
    result.error_text = wxString::Format(_("Sum of Squared Errors = %s"), Fixed(sse));

    // A tenth of the top value's size above the top (whatever its sign) keeps every point and
    // the fitted curve on the plot; the small constant keeps a range of equal values from being 0.
    xmax += 0.1f * std::abs(xmax) + 1e-5f;
    // The limits take in the fitted values as well as the data. A top of 10 then rises to about
    // 11, and a top of -10 to about -9.
    ymax = std::max(ymax, fmax);
    ymin = std::min(ymin, fmin);
    ymax += 0.1f * std::abs(ymax) + 1e-5f;
    const float xrange = xmax - xmin;
    const float yrange = ymax - ymin;
    for (size_t i = 0; i < n; ++i) {
        // Scales to the plot's range, with the minimum at 0: x from 2 to 10 has a raised top of
        // about 11, so 10 lands near 0.889. Data and fitted values share the y range, so they can
        // be drawn together.
        result.x.push_back((xs[i] - xmin) / xrange);
        result.y.push_back((ys[i] - ymin) / yrange);
        result.fitted.push_back((fs[i] - ymin) / yrange);
    }
    result.outcome = FitResult::FITTED;
    return result;
}

} // namespace multipoint
