/*
 * Derives flow-head calibrations from a recording in which each stroke moves a known volume. The
 * extremes of the signal set the thresholds of a detector, which splits it into strokes whose sums
 * are compared with that volume. FixedHeadCalibration and CurveGain reduce this to one number by
 * way of CStrokeTotals; CalibrateFlowHead goes through the strokes twice, for one overall
 * conductance and then for a correction per level, and fits a polynomial. The detector remembers
 * its state between points, so points have to come in order and each pass needs a new detector.
 */
#include "setup/StrokeCalibration.h"

#include <algorithm>
#include <cmath>

#include "dsp/CCurveFit.h"

namespace strokecal {

namespace {

size_t At(int i)
{
    return static_cast<size_t>(i);
}

// |v / step| truncated, LEVELS - 1 for anything beyond the tables (or not finite).
int TableLevel(double v)
{
    // The sign is dropped, so both flow directions share one table; a value of 3.7 steps is level
    // 3.
    const double q = std::fabs(v / STEP);
    return std::isfinite(q) && q < LEVELS - 1 ? static_cast<int>(q) : LEVELS - 1;
}

// The minimum stroke length: a `part` of a second of points.
int MinLength(double speed, double part)
{
    // `part` is a divisor: a speed of 200 points per second and a part of 4 give 50 points. An
    // unusable speed gives 0.
    const double points = speed / part;
    return std::isfinite(points) && points >= 0.0 && points < 1e9 ? static_cast<int>(points) : 0;
}

} // namespace

int SmoothingHalfWidth(double speed)
{
    // Three hundredths of a second on each side: a speed of 200 gives 6, a window of 13 points.
    // Below 34 points per second the result is 0 and SmoothInto copies the values.
    const double h = speed * 3.0 / 100.0;
    return std::isfinite(h) && h >= 0.0 && h < 1e9 ? static_cast<int>(h) : 0;
}

namespace {

// The moving mean of the n values d(i) into `s` (see Smooth).
template <typename Value> void SmoothInto(int n, int h, const Value& d, std::vector<double>& s)
{
    s.resize(At(n));
    // Without a width, or with fewer points than one full window, the values are copied
    // unsmoothed.
    if (h < 1 || n < 2 * h + 1) {
        for (int i = 0; i < n; ++i)
            s[At(i)] = d(i);
        return;
    }
    // A running sum; where the window holds only zeros it restarts from an exact 0, so that the
    // rounding left by earlier values cannot keep a stroke from ending on a zero flow.
    const double width = 2.0 * h + 1.0;
    double sum = 0.0;
    int nonzero = 0;
    // The first h points, like the last h below, have no full window and keep their own values.
    for (int i = 0; i < h; ++i)
        s[At(i)] = d(i);
    // Starts the sum with the window of point h, which covers points 0 to 2h. The loop below then
    // slides it, adding the point that enters and taking off the one that leaves.
    for (int i = 0; i <= 2 * h; ++i) {
        const double v = d(i);
        sum += v;
        nonzero += v != 0.0;
    }
    for (int j = h; j < n - h; ++j) {
        if (nonzero == 0)
            sum = 0.0;
        s[At(j)] = sum / width;
        // The window of the last smoothed point already reaches the end of the data, so there is
        // nothing left to add.
        if (j + h + 1 < n) {
            const double in = d(j + h + 1);
            const double out = d(j - h);
            sum += in - out;
            nonzero += (in != 0.0) - (out != 0.0);
        }
    }
    for (int i = std::max(h, n - h); i < n; ++i)
        s[At(i)] = d(i);
}

} // namespace

std::vector<double> Smooth(const std::vector<double>& d, int h)
{
    std::vector<double> s;
    SmoothInto(static_cast<int>(d.size()), h, [&d](int i) { return d[At(i)]; }, s);
    return s;
}

void Extremes(const std::vector<double>& v, double& largest, double& smallest)
{
    // Starting from 0 keeps `largest` at 0 or above and `smallest` at 0 or below even for a signal
    // of one sign, which the detector's thresholds rely on.
    largest = 0.0;
    smallest = 0.0;
    for (double x : v) {
        largest = std::max(largest, x);
        smallest = std::min(smallest, x);
    }
}

CStrokeDetector::CStrokeDetector(double largest, double smallest, double ratio, int min_length,
                                 bool single_precision)
    : m_up(largest / 10.0), m_down(smallest / 10.0), m_min_length(min_length)
{
    // Compares the two peaks to find a direction too weak to be a stroke. With a ratio of 2, peaks
    // of 10 and -4 give 2.5 and negative strokes are ignored. A smallest value of 0 under a
    // positive peak gives infinity, with the same outcome.
    double r = std::fabs(largest / smallest);
    if (single_precision)
        r = static_cast<float>(r);
    // 0 / 0 (no excursion at all) allows both directions.
    if (r > ratio)
        m_negative = false;
    if (r < 1.0 / ratio)
        m_positive = false;
}

CStrokeDetector::End CStrokeDetector::Next(int j, double v)
{
    // At rest, a stroke opens once the value passes a tenth of the peak in a permitted direction.
    if (m_state == 0) {
        if (m_positive && v > m_up)
            m_state = 1;
        else if (m_negative && v < m_down)
            m_state = -1;
        return End::None;
    }
    // An open stroke lasts until the value reaches or crosses zero, not until it falls below the
    // opening threshold, so ripples around that threshold cannot split it.
    if ((m_state > 0 && v > 0.0) || (m_state < 0 && v < 0.0))
        return End::None;
    // The length runs from the previous stroke end, so the rest before a stroke counts towards it.
    // A short stroke moves that mark too.
    const bool counts = j - m_last_end > m_min_length;
    m_state = 0;
    m_last_end = j;
    return counts ? End::Counted : End::Short;
}

// The detector with the sums of the counted strokes: after the caller added point j to its running
// sum, a counted stroke adds |sum| to the total, and every stroke end starts the sum again.
class CStrokeTotals
{
public:
    CStrokeTotals(double largest, double smallest, double ratio, int min_length, bool single_precision = false)
        : m_detector(largest, smallest, ratio, min_length, single_precision)
    {
    }
    void Next(int j, double v, double& sum)
    {
        const CStrokeDetector::End end = m_detector.Next(j, v);
        if (end == CStrokeDetector::End::Counted) {
            ++m_count;
            // The absolute value lets strokes of negative flow add to the total instead of
            // cancelling positive ones.
            m_total += std::fabs(sum);
        }
        // A short stroke clears the sum as well, so its points do not leak into the next stroke.
        if (end != CStrokeDetector::End::None)
            sum = 0.0;
    }
    // The mean stroke sum; `fallback` without a counted stroke.
    double Mean(double fallback) const { return m_count > 0 ? m_total / m_count : fallback; }

private:
    CStrokeDetector m_detector;
    double m_total = 0.0;
    int m_count = 0;
};

bool FixedHeadCalibration(const std::vector<double>& d, double speed, double volume, int type, double& field)
{
    if (!(std::isfinite(volume) && volume > 0.0))
        return false;
    double largest = 0.0;
    double smallest = 0.0;
    Extremes(d, largest, smallest);
    CStrokeTotals strokes(largest, smallest, 2.0, MinLength(speed, 2.0), true);
    // Trapezoids of the linearised flow; the previous point carries on across stroke ends.
    double sum = 0.0;
    double previous = 0.0;
    for (int j = 0; j < static_cast<int>(d.size()); ++j) {
        const double x = d[At(j)];
        // The detector follows the sample itself, while the sum takes this linearised value: a
        // sample of 1 becomes 7.95, and two such points in a row add 0.0795 at a speed of 100.
        const double y = x * ((x * -1.05) * x + 9.0);
        sum += (y + previous) / (2.0 * speed);
        previous = y;
        strokes.Next(j, x, sum);
    }
    // Without a counted stroke the mean is the volume itself, so k starts as 1 and, for types
    // other than 1 and 2, the field becomes about 0.165.
    const double mean = strokes.Mean(volume);
    float k = static_cast<float>(volume / mean);
    if (type == 1)
        k = k / 5.0f;
    else if (type == 2)
        k = 0.264f * k;
    float p = (1.3f - k) / 2.0f;
    p = 1.1f * p;
    // `field` is written only after this test, so a failure leaves the caller's value alone.
    if (!std::isfinite(p))
        return false;
    field = p;
    return true;
}

CurveResult CurveGain(const std::vector<double>& d, double speed, double volume, double step,
                      std::vector<double>& conductance, double& gain)
{
    // The curve needs at least one value, because its last one is repeated when the curve is
    // extended below.
    if (conductance.empty() || !(std::isfinite(step) && step > 0.0))
        return CurveResult::NoCurve;
    if (!(std::isfinite(volume) && volume > 0.0))
        return CurveResult::NoVolume;
    const std::vector<double> s = Smooth(d, SmoothingHalfWidth(speed));
    double largest = 0.0;
    double smallest = 0.0;
    Extremes(s, largest, smallest);
    CStrokeTotals strokes(largest, smallest, 2.0, MinLength(speed, 2.0));
    // A working copy: the caller's curve is replaced only when a finite gain has been found.
    std::vector<double> curve = conductance;
    // Never below the present size, so the resize in the loop can only lengthen the curve.
    const size_t limit = std::max(conductance.size(), static_cast<size_t>(MAX_CURVE_LEVELS));
    double sum = 0.0;
    for (int j = 0; j < static_cast<int>(s.size()); ++j) {
        const double level = std::fabs(s[At(j)] / step);
        size_t q = std::isfinite(level) && level < static_cast<double>(limit) ? static_cast<size_t>(level) : limit;
        // A level beyond the curve extends it with its last value and some room to spare: 50
        // values and level 60 give 70. At the limit the last entry is used for every higher level.
        if (q >= curve.size())
            curve.resize(std::min(q + 10, limit), curve.back());
        q = std::min(q, curve.size() - 1);
        sum += static_cast<double>(q) * curve[q];
        strokes.Next(j, s[At(j)], sum);
    }
    const double mean = strokes.Mean(volume);
    // The sums were not divided by the speed, so it enters here: a mean of 5000 at a speed of 100
    // and a volume of 1 gives 0.02. Without a counted stroke the gain equals the speed.
    const double result = volume * speed / mean;
    if (!std::isfinite(result))
        return CurveResult::NotFinite;
    gain = result;
    conductance = std::move(curve);
    return CurveResult::Done;
}

FlowHeadResult CalibrateFlowHead(const std::vector<double>& x, int c1, int c2, double speed,
                                 double baseline_seconds, double volume)
{
    FlowHeadResult result;
    const int n = static_cast<int>(x.size());
    if (c1 > c2)
        std::swap(c1, c2);
    // The range excludes c2, so n itself is allowed. When c1 is n there are no points and the
    // baseline stays 0.
    c1 = std::clamp(c1, 0, n);
    c2 = std::clamp(c2, 0, n);

    // Baseline: the mean over the first seconds from c1, at least its first point.
    const double window = speed * baseline_seconds;
    // The cap of 2e9 keeps the cast within int for a very long window.
    int points = std::isfinite(window) && window >= 1.0 ? static_cast<int>(std::min(window, 2e9)) : 1;
    points = std::min(points, n - c1);
    double baseline = 0.0;
    for (int i = 0; i < points; ++i)
        baseline += x[At(c1 + i)];
    if (points > 0)
        baseline /= points;

    // The smoothed deviations e(j) = x(c1 + j) - baseline for j = 0 ... c2 - c1 - 1.
    std::vector<double> s;
    const double* from = x.data() + c1;
    SmoothInto(c2 - c1, SmoothingHalfWidth(speed), [from, baseline](int j) { return from[j] - baseline; }, s);
    double largest = 0.0;
    double smallest = 0.0;
    Extremes(s, largest, smallest);
    const int min_length = MinLength(speed, 4.0);
    // The level sums below are plain sums over points, so the volume is multiplied by the speed
    // instead of dividing each sum by it.
    const double stroke_volume = speed * volume;

    // Pass 1: one conductance for every level. A stroke that never left level 0 weighs nothing.
    {
        CStrokeDetector detector(largest, smallest, 4.0, min_length);
        double sum = 0.0;
        double total = 0.0;
        for (int j = 0; j < static_cast<int>(s.size()); ++j) {
            sum += TableLevel(s[At(j)]);
            const CStrokeDetector::End end = detector.Next(j, s[At(j)]);
            if (end == CStrokeDetector::End::Counted && sum > 0.0) {
                ++result.strokes;
                // Adds the conductance that would make this stroke come out right: a level sum of
                // 500 at a speed of 100 and a volume of 1 gives 0.2. The mean over the strokes
                // becomes g0.
                total += stroke_volume / sum;
            }
            if (end != CStrokeDetector::End::None)
                sum = 0.0;
        }
        if (result.strokes > 0)
            result.g0 = total / result.strokes;
    }
    // A complete flat result is set up first, so that the early returns below hand back tables of
    // full size.
    result.raw.assign(At(LEVELS), result.g0);
    result.fitted = result.raw;
    result.count = LEVELS;
    if (result.strokes == 0 || !std::isfinite(result.g0))
        return result;

    // Pass 2: each accepted stroke weighs the levels it visited by its ratio.
    std::vector<double> g = result.raw;
    {
        std::vector<int> counts(At(LEVELS), 0);
        // The levels met in the current stroke, so that clearing `counts` touches only those
        // entries.
        std::vector<int> visited;
        std::vector<double> accepted(At(LEVELS), 0.0);
        std::vector<double> weighted(At(LEVELS), 0.0);
        CStrokeDetector detector(largest, smallest, 4.0, min_length);
        double sum = 0.0;
        for (int j = 0; j < static_cast<int>(s.size()); ++j) {
            const int q = TableLevel(s[At(j)]);
            if (counts[At(q)]++ == 0)
                visited.push_back(q);
            // The table stays flat throughout this loop; corrections are applied after it, so the
            // order of the strokes does not influence which ones are accepted.
            sum += q * g[At(q)];
            const CStrokeDetector::End end = detector.Next(j, s[At(j)]);
            if (end == CStrokeDetector::End::None)
                continue;
            if (end == CStrokeDetector::End::Counted) {
                const double ratio = stroke_volume / sum;
                // Only strokes close to the expected volume correct the table: 100 expected
                // against a sum of 95 gives 1.053 and is accepted, against 80 it gives 1.25 and is
                // not. A sum of 0 gives infinity and fails too.
                if (ratio > 0.9 && ratio < 1.1) {
                    for (int k : visited) {
                        // Each level collects its points and its points times the ratio; their
                        // quotient is the level's mean ratio. 30 points at 1.02 and 10 at 0.98
                        // give a factor of 1.01.
                        accepted[At(k)] += counts[At(k)];
                        weighted[At(k)] += counts[At(k)] * ratio;
                    }
                }
            }
            // Done after short and rejected strokes too, so each stroke starts with empty counts.
            for (int k : visited)
                counts[At(k)] = 0;
            visited.clear();
            sum = 0.0;
        }
        // A factor that differs from 1 only by the rounding of the sums leaves the level alone, so
        // that identical strokes keep the flat curve.
        for (int k = 0; k < LEVELS; ++k) {
            if (!(accepted[At(k)] > 0.0))
                continue;
            const double factor = weighted[At(k)] / accepted[At(k)];
            if (std::fabs(factor - 1.0) > 1e-12)
                g[At(k)] *= factor;
        }
    }
    // Finds the highest level whose conductance differs from g0, searching downwards to level 1; 0
    // means that none was found.
    int last = 0;
    for (int k = LEVELS - 1; k >= 1 && last == 0; --k)
        if (g[At(k)] != result.g0)
            last = k;
    result.raw = g;
    result.last = last;
    // No level changed: the flat curve of the first pass stands.
    if (last == 0)
        return result;

    // The fit uses levels 0 to last - 1, each placed at its flow value.
    std::vector<double> xs(At(last));
    std::vector<double> ys(At(last));
    for (int k = 0; k < last; ++k) {
        xs[At(k)] = k * STEP;
        ys[At(k)] = g[At(k)];
    }
    std::vector<double> coefficients;
    double r = 0.0;
    double residual = 0.0;
    CCurveFit fit;
    fit.FitData(1, xs, ys, r, residual, coefficients, 4);
    for (int k = 0; k < last; ++k) {
        // When the fit returns no coefficients, the corrected values stand in for the fitted ones.
        if (coefficients.empty()) {
            result.fitted[At(k)] = g[At(k)];
            continue;
        }
        const double v = k * STEP;
        double y = 0.0;
        // Evaluates the polynomial from its highest power down, with coefficients[i] belonging to
        // power i. Testing before the decrement lets the unsigned index reach 0 and stop.
        for (size_t i = coefficients.size(); i-- > 0;)
            y = y * v + coefficients[i];
        result.fitted[At(k)] = y;
    }
    // A polynomial can run off quickly outside its fitted range, so the last fitted value is held
    // for the higher levels.
    for (int k = last; k < LEVELS; ++k)
        result.fitted[At(k)] = result.fitted[At(last - 1)];
    result.count = last;
    return result;
}

FlowHeadDisplay DisplayOf(const FlowHeadResult& result)
{
    FlowHeadDisplay display;
    const int shown = result.last > 0 ? result.last : LEVELS;
    display.xmax = STEP * shown;
    // Tables that are too short give only the x range; this has to come before the first access to
    // them.
    if (result.raw.size() < At(LEVELS) || result.fitted.size() < At(LEVELS))
        return display;
    // The vertical scale comes from the raw values alone, so a fitted point can lie outside 0 to
    // 1.
    double top = 100.0 * result.raw[0];
    double bottom = top;
    for (int k = 0; k < shown; ++k) {
        top = std::max(top, 100.0 * result.raw[At(k)]);
        bottom = std::min(bottom, 100.0 * result.raw[At(k)]);
    }
    const double range = top - bottom;
    display.ymin = bottom;
    display.ymax = top;
    // A flat curve lies at mid-height of a scale around its value.
    const bool flat = !(range > 0.0) || !std::isfinite(range);
    if (flat) {
        // A flat curve at 20 gets a scale from 19 to 21, one at 0 gets -1 to 1.
        const double half = bottom != 0.0 && std::isfinite(bottom) ? std::fabs(bottom) * 0.05 : 1.0;
        display.ymin = std::isfinite(bottom) ? bottom - half : -1.0;
        display.ymax = std::isfinite(bottom) ? bottom + half : 1.0;
    }
    const auto place = [&](double v) { return flat ? 0.5 : (100.0 * v - bottom) / range; };
    // Points are made for every level, not only the shown ones; those from `shown` on have an x of
    // 1 or more.
    for (int k = 0; k < LEVELS; ++k) {
        display.x.push_back(k * STEP / display.xmax);
        display.raw_y.push_back(place(result.raw[At(k)]));
        display.fitted_y.push_back(place(result.fitted[At(k)]));
    }
    return display;
}

} // namespace strokecal
