/*
 * Finds the parallel value from a working array in which pressure and volume share one buffer.
 * Calculate runs the chain: cursors become point indexes, CycleBoundaries splits the pressure
 * half, CycleVolumes reads one EDV and ESV per cycle, FitCycles fits the line, and CommonScale
 * sizes the plot. Each step needs the result of the one before, and a step that yields too little
 * ends the chain without a result. TextsOf and PlotOf then turn a finished fit into display text
 * and plot fractions.
 */
#include "setup/ParallelVolumeCalc.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CCurveFit.h"

namespace parallelvolume {

namespace {

// The pressure detector's thresholds in the working array: 30 % and 20 % of the pressure range.
constexpr float kBolusUpperThreshold = 0.65f;
// Both thresholds follow the mapping in WorkingArray: 0.5 + 0.30 / 2 = 0.65 and 0.5 + 0.20 / 2 =
// 0.6. A change to that mapping must change them too.
constexpr float kBolusLowerThreshold = 0.6f;

// A cursor position as a point index, kept within what an int holds.
int BolusCursorPoint(float cursor)
{
    // Converting a non-finite or too large float to int is undefined, hence this test and the
    // clamp below.
    if (!std::isfinite(cursor))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(cursor), -2.0e9f, 2.0e9f));
}

wxString SixDecimals(double value)
{
    return wxString::FromUTF8(numtext::FormatFixed(value, 6));
}

// The fitted ESV at `edv`, in single precision as the plot draws it.
float FittedEsv(const Fit& fit, double edv)
{
    return static_cast<float>(fit.slope * edv + fit.intercept);
}

} // namespace

std::vector<float> WorkingArray(const std::vector<float>& pressure, const std::vector<float>& volume)
{
    const size_t n = std::min(pressure.size(), volume.size());
    std::vector<float> work(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // Halving keeps the two signals in separate bands: pressure 0.8 is stored as 0.9 and
        // volume 0.4 as 0.2. CycleVolumes undoes exactly this mapping.
        work[i] = 0.5f + pressure[i] / 2.0f;
        work[n + i] = volume[i] / 2.0f;
    }
    return work;
}

std::vector<int> CycleBoundaries(const std::vector<float>& work, int n, int c1, int c2)
{
    std::vector<int> boundaries;
    if (n <= 0 || work.size() < 2 * static_cast<size_t>(n))
        return boundaries;
    // The first cursor is corrected before the second is compared with it: cursors -5 and -3
    // become 0 and n.
    if (c1 < 0)
        c1 = 0;
    if (c2 < c1)
        c2 = n;
    CAutoMarkCalculation detector;
    detector.FindMinIndices(work.data(), work.data(), boundaries, n, kBolusUpperThreshold, kBolusLowerThreshold, c1, c2);
    return boundaries;
}

std::vector<Cycle> CycleVolumes(const std::vector<float>& work, int n, const std::vector<int>& boundaries,
                                float top, float bottom, double alpha)
{
    std::vector<Cycle> cycles;
    if (n <= 0 || work.size() < 2 * static_cast<size_t>(n))
        return cycles;
    for (size_t k = 1; k < boundaries.size(); ++k) {
        // A cycle covers the points from first up to but not including end, clipped to the array;
        // an empty one adds no entry.
        const int first = std::max(0, boundaries[k - 1]);
        const int end = std::min(n, boundaries[k]);
        if (first >= end)
            continue;
        int systolic = first;
        int diastolic = first;
        float largest = 0.0f;
        float smallest = 10000.0f;
        for (int p = first; p < end; ++p) {
            const float pressure = work[static_cast<size_t>(p)];
            const float volume = work[static_cast<size_t>(n + p)];
            // With the halving undone this is (1 + P) / (1 + V) of the display fractions, so a
            // volume of 0 does not divide by zero. P = 0.8 and V = 0.25 give 1.8 / 1.25 = 1.44.
            // For fractions in 0 … 1 the ratio stays within 0.5 … 2, inside both starting values.
            const float ratio = (1.0f + 2.0f * (pressure - 0.5f)) / (1.0f + 2.0f * volume);
            if (ratio > largest) {
                largest = ratio;
                systolic = p;
            }
            if (ratio < smallest) {
                smallest = ratio;
                diastolic = p;
            }
        }
        // The shifts stop at the ends of the array, not of the cycle, so a point may move into the
        // neighbouring cycle.
        if (diastolic < n - 1)
            ++diastolic;
        if (systolic > 0)
            --systolic;
        auto shown = [&](int p) {
            // Stored 0.2 on a scale of 10 … 60 is 10 + 0.4 * 50 = 30, and alpha 0.5 makes it 60.
            return static_cast<double>(bottom + 2.0f * work[static_cast<size_t>(n + p)] * (top - bottom)) / alpha;
        };
        cycles.push_back({shown(diastolic), shown(systolic)});
    }
    return cycles;
}

std::optional<Fit> FitCycles(const std::vector<Cycle>& cycles)
{
    if (cycles.size() < 2)
        return std::nullopt;
    std::vector<double> x, y;
    for (const Cycle& c : cycles) {
        x.push_back(c.edv);
        y.push_back(c.esv);
    }
    Fit fit;
    std::vector<double> coefficients;
    CCurveFit line;
    if (line.FitData(0, x, y, fit.r, fit.sse, coefficients, 1) != CCurveFit::FIT_OK || coefficients.size() < 2)
        return std::nullopt;
    fit.intercept = coefficients[0];
    fit.slope = coefficients[1];
    // A line of slope 1 runs parallel to the identity line, and the division below would have a
    // zero divisor.
    if (fit.slope == 1.0)
        return std::nullopt;
    // Slope 0.6 and intercept 20 give 20 / 0.4 = 50, where ESV equals EDV.
    fit.parallel = fit.intercept / (1.0 - fit.slope);
    if (!std::isfinite(fit.parallel) || !std::isfinite(fit.r) || !std::isfinite(fit.sse))
        return std::nullopt;
    return fit;
}

Texts TextsOf(const Fit& fit, bool conductance, const wxString& units)
{
    Texts texts;
    texts.parallel = (conductance ? wxString(wxT("Parallel Conductance = ")) : wxString(wxT("Parallel Volume = "))) +
                     SixDecimals(fit.parallel) + wxT(" ") + units;
    texts.equation = (conductance ? wxString(wxT("Equation: Ges = ")) : wxString(wxT("Equation: Ves = "))) +
                     SixDecimals(fit.slope) + (conductance ? wxT("*Ged + ") : wxT("*Ved + ")) + SixDecimals(fit.intercept);
    texts.r = wxT("R Value = ") + SixDecimals(fit.r);
    texts.sse = wxT("Sum of Squared Errors = ") + SixDecimals(fit.sse);
    return texts;
}

Scale CommonScale(const std::vector<Cycle>& cycles, const Fit& fit)
{
    Scale scale;
    if (cycles.empty())
        return scale;
    double xmax = cycles[0].edv, xmin = cycles[0].edv;
    double ymax = cycles[0].esv, ymin = cycles[0].esv;
    for (const Cycle& c : cycles) {
        xmax = std::max(xmax, c.edv);
        xmin = std::min(xmin, c.edv);
        const double fitted = FittedEsv(fit, c.edv);
        ymax = std::max({ymax, c.esv, fitted});
        ymin = std::min({ymin, c.esv, fitted});
    }
    const double xtop = xmax + 0.1 * (xmax - xmin);
    const double ytop = ymax + 0.1 * (ymax - ymin);
    // The lower margin is a tenth of the range already extended upwards: values from -20 to 30
    // give a top of 35 and a bottom of -20 - 5.5 = -25.5.
    const double ybottom = ymin - 0.1 * (ytop - ymin);
    scale.top = std::max(xtop, ytop);
    scale.bottom = std::min(0.0, ybottom);
    return scale;
}

Plot PlotOf(const std::vector<Cycle>& cycles, const Fit& fit, const Scale& scale)
{
    Plot plot;
    double range = scale.top - scale.bottom;
    // Written as a negated comparison so that a NaN range also falls back to 1.
    if (!(range > 0.0) || !std::isfinite(range))
        range = 1.0;
    for (const Cycle& c : cycles)
        plot.points.emplace_back((c.edv - scale.bottom) / range, (c.esv - scale.bottom) / range);
    plot.identity = {CRealPoint(-1.0, -1.0), CRealPoint(1.0, 1.0)};
    // The line is evaluated at both ends of the scale. On 0 … 200 with slope 0.6 and intercept 20
    // it runs from 0.1 to 0.7.
    plot.line = {CRealPoint(0.0, (fit.slope * scale.bottom + fit.intercept - scale.bottom) / range),
                 CRealPoint(1.0, (fit.slope * scale.top + fit.intercept - scale.bottom) / range)};
    return plot;
}

std::optional<Result> Calculate(const std::vector<float>& work, int n, float cursor1, float cursor2, float top,
                                float bottom, double alpha)
{
    // The negated comparison also rejects a NaN alpha, by which every volume would be divided.
    if (!(alpha > 0.0) || !std::isfinite(alpha))
        return std::nullopt;
    const std::vector<int> boundaries = CycleBoundaries(work, n, BolusCursorPoint(cursor1), BolusCursorPoint(cursor2));
    if (boundaries.size() < 2)
        return std::nullopt;
    Result result;
    result.cycles = CycleVolumes(work, n, boundaries, top, bottom, alpha);
    const std::optional<Fit> fit = FitCycles(result.cycles);
    if (!fit)
        return std::nullopt;
    result.fit = *fit;
    result.scale = CommonScale(result.cycles, result.fit);
    return result;
}

} // namespace parallelvolume
