#include "analysis/CCATransientAnalysis.h"

#include <algorithm>
#include <cmath>

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CSmoothedDerivative.h"
#include "dsp/CTvxDerivative.h"

void CCATransientAnalysis::Load(std::deque<float> values, double rate)
{
    m_values = std::move(values);
    for (float& v : m_values)
        if (!std::isfinite(v))
            v = 0.0f;
    m_rate = std::isfinite(rate) && rate > 0.0 ? rate : 1.0;

    // The extremes that scale the thresholds come from the display derivative, its start-up
    // points left out.
    CSmoothedDerivative display(m_rate);
    for (const float v : m_values)
        display.Push(v);
    m_slope_max = display.Max();
    m_slope_min = display.Min();

    // The slope the transients are measured with.
    const auto n = static_cast<unsigned int>(m_values.size());
    m_slopes.assign(m_values.size(), 0.0f);
    CTvxDerivative derivative;
    derivative.CalcDerivative(m_values, m_slopes, static_cast<float>(m_rate), 3, n, 0);
    for (float& s : m_slopes)
        if (!std::isfinite(s))
            s = 0.0f;

    m_upper_threshold = static_cast<float>(m_slope_max / 5.0);
    m_lower_threshold = static_cast<float>(m_slope_min / 5.0);
    m_loaded = true;
}

float CCATransientAnalysis::SlopeTraceAt(long i) const
{
    if (i < 0 || i >= static_cast<long>(m_slopes.size()))
        return 0.0f;
    const double span = m_slope_max - m_slope_min;
    if (!(span > 0.0) || !std::isfinite(span))
        return 0.25f;
    const double y = (m_slopes[static_cast<size_t>(i)] - m_slope_min) / (2.0 * span);
    return static_cast<float>(std::isfinite(y) ? y : 0.0);
}

void CCATransientAnalysis::SelectionFromCursors(double cursor_a, double cursor_b, long n, long& start, long& stop)
{
    const auto whole = [](double c) {
        if (!std::isfinite(c))
            return -1L;
        return static_cast<long>(std::clamp(c, -1.0, 2.0e9));
    };
    n = std::max(n, 0L);
    start = whole(cursor_a);
    stop = whole(cursor_b);
    if (start > stop)
        std::swap(start, stop);
    if (start < 0)
        start = 0;
    start = std::min(start, n);
    if (stop < start || stop > n)
        stop = n;
}

wxDateTime CCATransientAnalysis::SelectionStartTime(const wxDateTime& data_start, long start, double rate)
{
    if (!data_start.IsValid() || !(rate > 0.0))
        return data_start;
    const auto whole_ms = static_cast<long long>(std::floor(start / rate * 1000.0));
    return data_start + wxTimeSpan::Milliseconds(whole_ms);
}

namespace {

// The baseline a transient starting at `a` decays back to: the mean of the `window` points before
// its onset, not reaching before `lo` (the previous transient's start or the selection's); the
// onset's own sample when there is no point before it.
double PreOnsetBaseline(const std::deque<float>& values, long lo, long a, long window)
{
    const long begin = std::max({lo, a - window, 0L});
    if (a <= begin || static_cast<size_t>(a) > values.size())
        return a >= 0 && static_cast<size_t>(a) < values.size() ? values[static_cast<size_t>(a)] : 0.0;
    double sum = 0.0;
    for (long i = begin; i < a; ++i)
        sum += values[static_cast<size_t>(i)];
    return sum / static_cast<double>(a - begin);
}

// The fit level of transient [a, b) in the channel's units: `percent` of its height above its
// baseline.
float FitLevel(const std::deque<float>& values, long a, long b, double baseline, float percent)
{
    if (a < 0 || b <= a || static_cast<size_t>(b) > values.size())
        return 0.0f;
    const float high = *std::max_element(values.begin() + a, values.begin() + b);
    return static_cast<float>((high - baseline) * (percent / 100.0));
}

} // namespace

CCATransientAnalysis::Result CCATransientAnalysis::Analyse(double cursor_a, double cursor_b,
                                                           const Settings& settings) const
{
    Result result;
    const long n = NumPoints();
    SelectionFromCursors(cursor_a, cursor_b, n, result.m_start, result.m_stop);
    if (!m_loaded)
        return result;
    CAutoMarkCalculation calc;
    const auto rate = static_cast<float>(m_rate);
    calc.FindMinIndices(m_values, m_slopes, result.m_boundaries, static_cast<int>(n), m_upper_threshold,
                        m_lower_threshold, static_cast<int>(result.m_start), static_cast<int>(result.m_stop));
    // A transient starts where its upstroke leaves the baseline's noise band, not at the lowest
    // noise sample of the flat baseline before it (100 ms of baseline give the band).
    const long window = std::max(10L, static_cast<long>(0.1 * m_rate));
    const std::vector<int> minima = result.m_boundaries;
    for (size_t i = 0; i < minima.size(); ++i) {
        const long lo = i == 0 ? result.m_start : minima[i - 1];
        const long to = i + 1 < minima.size() ? minima[i + 1] : result.m_stop;
        const long onset = calc.UpstrokeOnset(m_values, m_slopes, lo, minima[i], to, m_upper_threshold, window);
        if (onset >= 0)
            result.m_boundaries[i] = static_cast<int>(std::max(onset, static_cast<long>(minima[i])));
    }

    if (result.m_boundaries.size() < 2) {
        // One transient: it starts at its upstroke's onset, never in the decay of the one before
        // it where the selection may begin.
        result.m_whole_selection = true;
        const long onset = calc.UpstrokeOnset(m_values, m_slopes, result.m_start, result.m_start, result.m_stop,
                                              m_upper_threshold, window);
        const long first = onset > result.m_start && result.m_stop - onset >= 2 ? onset : result.m_start;
        result.m_boundaries = {static_cast<int>(first), static_cast<int>(result.m_stop)};
        const double base = PreOnsetBaseline(m_values, result.m_start, first, window);
        result.m_rows.push_back(calc.CalculateCAParameters(
            m_values, m_slopes, rate, first, result.m_stop,
            FitLevel(m_values, first, result.m_stop, base, settings.m_fit_limit), settings.m_level_a,
            settings.m_level_b, base));
        result.m_window_length = static_cast<int>(result.m_stop - first);
        return result;
    }
    long longest = 0;
    for (size_t i = 0; i + 1 < result.m_boundaries.size(); ++i) {
        const long a = result.m_boundaries[i];
        const long b = result.m_boundaries[i + 1];
        longest = std::max(longest, b - a);
        const long lo = i == 0 ? result.m_start : result.m_boundaries[i - 1];
        const double base = PreOnsetBaseline(m_values, lo, a, window);
        result.m_rows.push_back(calc.CalculateCAParameters(m_values, m_slopes, rate, a, b,
                                                           FitLevel(m_values, a, b, base, settings.m_fit_limit),
                                                           settings.m_level_a, settings.m_level_b, base));
    }
    result.m_window_length = static_cast<int>(static_cast<double>(longest) * 1.2);
    return result;
}
