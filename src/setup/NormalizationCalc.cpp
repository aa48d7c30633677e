/*
 * Turns paired readings and forces into a pressure column and an exponential fit with its plot
 * data. PressureColumn and Fit both go through Circumference and Tension with point 0 as the
 * reference, so the order of the points matters. Fit takes the logarithm of the tensions, fits a
 * line, parses the printed equation back as the curve, sets the plot ranges, and then searches for
 * the isobar crossing. An early exit of Fit leaves only the outcome set.
 */
#include "setup/NormalizationCalc.h"

#include <fparser.hh>

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "model/CNormalizationData.h"

namespace normalization {

namespace {

constexpr double kWireFactor = 5.14159;
constexpr double kPressureFactor = 6283.1853;
constexpr double kIsobarFactor = 6283.0;

} // namespace

double Circumference(float x, float x0, int wire)
{
    const float stretch = (x - x0) * 2.0f;
    return static_cast<double>(stretch) + kWireFactor * wire;
}

double Tension(float f, float f0, double length)
{
    // A force 8 above the first point's over length 2 gives 8 / 4 = 2; callers rule out length 0
    // beforehand.
    return (f - f0) / (2.0 * length);
}

std::vector<wxString> PressureColumn(const std::vector<float>& micrometer, const std::vector<float>& force, int wire,
                                     double length)
{
    const size_t n = std::min(micrometer.size(), force.size());
    // Every row starts as a dash, so a row whose pressure is not finite, such as one with
    // circumference 0, keeps it.
    std::vector<wxString> column(n, wxT("-"));
    if (n == 0 || length == 0.0)
        return column;
    for (size_t i = 0; i < n; ++i) {
        const double ic = Circumference(micrometer[i], micrometer[0], wire);
        const double t = Tension(force[i], force[0], length);
        const double p = t / (ic / kPressureFactor);
        // Row 0 has no tension: its pressure is 0 whenever the wires have a size.
        if (i == 0 && wire > 0)
            column[i] = wxString(numtext::FormatFixed(0.0, 6));
        else if (std::isfinite(p))
            column[i] = wxString(numtext::FormatFixed(p, 6));
    }
    return column;
}

void PairedPoints(const CNormalizationData& data, std::vector<float>& micrometer, std::vector<float>& force)
{
    const size_t n = std::min(data.m_micrometer.size(), data.m_force.size());
    micrometer.assign(data.m_micrometer.begin(), data.m_micrometer.begin() + static_cast<long>(n));
    force.assign(data.m_force.begin(), data.m_force.begin() + static_cast<long>(n));
}

FitResult Fit(const std::vector<float>& micrometer, const std::vector<float>& force, int wire, double length,
              double target_pressure, int ratio_percent)
{
    FitResult result;
    const size_t n = std::min(micrometer.size(), force.size());
    if (n <= 1)
        return result;
    if (length == 0.0) {
        result.outcome = FitResult::ZERO_LENGTH;
        return result;
    }
    // Point 0 is the reference with tension 0, which has no logarithm, so the fit uses points 1 to
    // n - 1.
    const size_t m = n - 1;
    std::vector<float> x(m), y(m);
    for (size_t k = 0; k < m; ++k) {
        x[k] = static_cast<float>(Circumference(micrometer[k + 1], micrometer[0], wire));
        y[k] = static_cast<float>(Tension(force[k + 1], force[0], length));
    }
    if (std::any_of(y.begin(), y.end(), [](float v) { return v <= 0.0f; })) {
        result.outcome = FitResult::NON_POSITIVE;
        return result;
    }
    double sx = 0.0, sxx = 0.0, sl = 0.0, sxl = 0.0;
    for (size_t k = 0; k < m; ++k) {
        const double l = std::log(static_cast<double>(y[k]));
        sx += x[k];
        sxx += static_cast<double>(x[k]) * x[k];
        sl += l;
        sxl += x[k] * l;
    }
    // Least squares of ln(y) = ln(a) + b·x. With a single fitted point cxx and cxl are both 0, b
    // becomes NaN, and the finite check below ends in NO_FIT.
    const double cxx = sxx - sx * sx / m;
    const double cxl = sxl - sx * sl / m;
    const double b = cxl / cxx;
    const double a = std::exp(sl / m - b * sx / m);

    const std::string equation =
        numtext::FormatFixed(a, 6) + "*exp(" + numtext::FormatFixed(b, 6) + "*A)";
    // The curve is evaluated from the text with six decimals, so the plot and IC100 follow the
    // rounded coefficients that the user reads.
    FunctionParser parser;
    if (!std::isfinite(a) || !std::isfinite(b) || numtext::ParseExpression(parser, equation, "A") >= 0) {
        result.outcome = FitResult::NO_FIT;
        return result;
    }
    const auto curve_at = [&parser](double c) {
        const double v = parser.Eval(&c);
        return parser.EvalError() == 0 ? v : 0.0;
    };

    double xmax = x[0], xmin = x[0], ymax = y[0], ymin = y[0], fmax = y[0], fmin = y[0];
    for (size_t k = 0; k < m; ++k) {
        const double f = curve_at(x[k]);
        xmax = std::max<double>(xmax, x[k]);
        xmin = std::min<double>(xmin, x[k]);
        ymax = std::max<double>(ymax, y[k]);
        ymin = std::min<double>(ymin, y[k]);
        fmax = std::max(fmax, f);
        fmin = std::min(fmin, f);
    }
    xmax *= 1.05;
    xmin *= 0.95;
    // The range covers data and fitted curve together, with a margin of five percent: a largest
    // value of 2 gives 2.1.
    ymax = 1.05 * std::max(ymax, fmax);
    ymin = 0.95 * std::min(ymin, fmin);
    const double xr = xmax - xmin;
    const double yr = ymax - ymin;
    const auto u = [&](double v) { return (v - xmin) / xr; };
    const auto v = [&](double w) { return (w - ymin) / yr; };

    for (size_t k = 0; k < m; ++k)
        result.data.emplace_back(u(x[k]), v(y[k]));

    int ic100 = static_cast<int>(xmin);
    double best = ymax;
    // Whole circumferences are stepped from the truncated lower limit, so the first plotted point
    // can lie slightly left of 0.
    for (int c = static_cast<int>(xmin); c < xmax; ++c) {
        const double f = v(curve_at(c));
        // The isobar is the tension that gives the target pressure at circumference c: for 100 at
        // 628 it is 100 * 628 / 6283, about 9.995.
        const double g = v(target_pressure * c / kIsobarFactor);
        // The distance is measured in plot fractions, and the strict comparison keeps the smaller
        // circumference on a tie.
        if (std::fabs(g - f) < best) {
            best = std::fabs(g - f);
            ic100 = c;
        }
        result.isobar.emplace_back(u(c), g);
        result.curve.emplace_back(u(c), f);
    }
    const double r = ratio_percent / 100.0;
    const int ic1 = static_cast<int>(ic100 * r);
    result.markers = {CRealPoint(u(ic100), -1.0), CRealPoint(u(ic100), 1.0), CRealPoint(u(ic1), -1.0),
                      CRealPoint(u(ic1), 1.0)};
    // Solves Circumference for the reading, using the fraction before it is truncated to IC1. With
    // a first reading of 1000, wire 40, IC100 600 and 90 percent: (540 - 205.6636) / 2 is about
    // 167.17, so the setting is 1167.
    const int setting = static_cast<int>(micrometer[0] + (ic100 * r - kWireFactor * wire) / 2.0);

    result.ic100 = ic100;
    result.ic1 = ic1;
    result.micrometer_setting = setting;
    result.results = wxString::Format(_("IC100= %d, IC1 = %d, Micrometer = %d"), ic100, ic1, setting);
    result.equation = _("Equation: y = ") + wxString(numtext::FormatFixed(a, 6)) + wxT("exp(") +
                      wxString(numtext::FormatFixed(b, 6)) + wxT("x)");
    result.x_min_label = wxString::Format(wxT("%4.0f"), xmin);
    result.x_max_label = wxString::Format(wxT("%4.0f"), xmax);
    result.y_max = ymax;
    result.y_min = ymin;
    result.outcome = FitResult::FITTED;
    return result;
}

} // namespace normalization
