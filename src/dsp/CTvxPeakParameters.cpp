/*
 * Measures one pulse in a run of samples: baseline, peaks, steepest slopes, level crossings,
 * widths and latency. The constructor runs Calculate at once, and that method works in a fixed
 * order because each step feeds the next: the baseline and the peaks give the amplitude, the
 * amplitude gives three levels, and one forward scan finds where the pulse crosses them. Times and
 * widths are sample counts, and slopes are per sample. Unusable input leaves every result at 0.
 */
#include "dsp/CTvxPeakParameters.h"

#include "dsp/CTvxGenMath.h"

#include <algorithm>
#include <cmath>

CTvxPeakParameters::CTvxPeakParameters(const std::deque<float>& data, int count,
                                       const std::vector<double>* parameters, double rate,
                                       int start)
    : m_start(start), m_data(data), m_parameters(parameters), m_count(count), m_rate(rate)
{
    ClearResults();
    Calculate();
}

void CTvxPeakParameters::ClearResults()
{
    m_max = m_min = 0.0;
    m_max_index = m_min_index = 0;
    m_max_deriv = m_min_deriv = 0.0;
    m_max_deriv_index = m_min_deriv_index = 0;
    m_baseline = 0.0;
    m_rise_slope = m_fall_slope = 0.0;
    m_plateau = 0.0;
    m_latency = m_rise_time = m_fall_time = 0;
    m_width_low = m_width_mid = m_width_top = 0;
    m_low_rise = m_mid_rise = m_top_rise = 0;
    m_top_fall = m_mid_fall = m_low_fall = 0;
}

void CTvxPeakParameters::Calculate()
{
    ClearResults();
    const std::deque<float>& d = m_data;
    const long long size = static_cast<long long>(d.size());
    if (size == 0 || m_count <= 0 || m_parameters == nullptr ||
        m_parameters->size() < static_cast<size_t>(PARAM_COUNT) || m_start < 0 || m_start >= size ||
        !std::isfinite(m_rate) || m_rate <= 0.0)
        return;
    // Measure only the samples that exist.
    m_count = static_cast<int32_t>(std::min<long long>(m_count, size - m_start));
    const std::vector<double>& p = *m_parameters;
    const int start = m_start;
    const int end = start + m_count;

    // Baseline: the mean over the baseline duration, or the first sample.
    const double baselineSamples = p[PARAM_BASELINE_TIME] * m_rate;
    int nb = 0;
    // Fractions of a sample are dropped: 10.5 samples average 10. The comparison with m_count
    // comes before the cast, so a huge duration never reaches the conversion to int.
    if (std::isfinite(baselineSamples) && baselineSamples >= 1.0)
        nb = baselineSamples >= m_count ? m_count : static_cast<int>(baselineSamples);
    if (nb > 0) {
        double sum = 0.0;
        for (int i = start; i < start + nb; ++i)
            sum += d[i];
        m_baseline = sum / nb;
    } else {
        m_baseline = d[start];
    }

    // Peaks (positions in the data) and the derivative extremes (counted from the run's start).
    double maxValue = d[start];
    double minValue = d[start];
    m_max_index = start;
    m_min_index = start;
    CTvxDerivativeMath derivative(d[start], m_rate);
    for (int i = start; i < end; ++i) {
        const double v = d[i];
        derivative.AddData(v);
        // Strict comparisons keep the first of several equal peaks.
        if (v > maxValue) {
            maxValue = v;
            m_max_index = i;
        }
        if (v < minValue) {
            minValue = v;
            m_min_index = i;
        }
    }
    // Both peaks become distances from the baseline, so m_min is normally negative; the levels
    // below are built on these differences.
    m_max = maxValue - m_baseline;
    m_min = minValue - m_baseline;
    m_max_deriv = derivative.Max();
    m_min_deriv = derivative.Min();
    m_max_deriv_index = derivative.MaxIndex();
    m_min_deriv_index = derivative.MinIndex();

    // Levels; for a negative-going pulse every comparison is mirrored, so that "above" always
    // means further from the baseline in the pulse's direction.
    const bool negative = p[PARAM_POLARITY] > 0.0;
    const double sign = negative ? -1.0 : 1.0;
    const double amplitude = negative ? m_min : m_max;
    // With baseline 1, amplitude 10 and a level of 10 percent, low is 2. A negative amplitude puts
    // the levels below the baseline.
    const double low = m_baseline + p[PARAM_LOW_LEVEL] * amplitude / 100.0;
    const double mid = m_baseline + p[PARAM_MID_LEVEL] * amplitude / 100.0;
    const double top = m_baseline + p[PARAM_TOP_LEVEL] * amplitude / 100.0;
    auto above = [&](int i, double level) { return sign * d[i] > sign * level; };
    auto below = [&](int i, double level) { return sign * d[i] < sign * level; };

    // All scans share pos and each continues where the last stopped, so the six indexes never
    // decrease. A sample equal to a level ends both kinds of scan. With samples 0, 0, 5, 10, 5, 0
    // and levels 1, 5, 9 the rises are 1, 1, 2 and the falls 3, 3, 4.
    int pos = start;
    while (pos < end && above(pos, low))  // the run may start inside an earlier pulse
        ++pos;
    while (pos < end && below(pos, low))
        ++pos;
    // Stepping back one gives the last sample before the level is reached; for the falls it is the
    // last sample still beyond it. A scan that hits the end leaves the remaining indexes at the
    // last sample.
    m_low_rise = pos - 1;
    while (pos < end && below(pos, mid))
        ++pos;
    m_mid_rise = pos - 1;
    while (pos < end && below(pos, top))
        ++pos;
    m_top_rise = pos - 1;
    while (pos < end && above(pos, top))
        ++pos;
    m_top_fall = pos - 1;
    while (pos < end && above(pos, mid))
        ++pos;
    m_mid_fall = pos - 1;
    while (pos < end && above(pos, low))
        ++pos;
    m_low_fall = pos - 1;
    for (int32_t* index : {&m_low_rise, &m_mid_rise, &m_top_rise, &m_top_fall, &m_mid_fall,
                           &m_low_fall}) {
        // A scan that stops at position 0 gives -1, which must not be used as a data index below.
        if (*index < 0)
            *index = 0;
    }

    m_rise_time = m_top_rise - m_low_rise;
    m_fall_time = m_low_fall - m_top_fall;
    // Without this test, a rise whose two crossings share an index would divide by zero; the slope
    // keeps its 0 instead.
    if (m_rise_time != 0)
        m_rise_slope = static_cast<float>(d[m_top_rise] - d[m_low_rise]) /
                       static_cast<float>(m_rise_time);
    if (m_fall_time != 0)
        m_fall_slope = static_cast<float>(d[m_low_fall] - d[m_top_fall]) /
                       static_cast<float>(m_fall_time);

    m_width_low = m_low_fall - m_low_rise;
    m_width_mid = m_mid_fall - m_mid_rise;
    m_width_top = m_top_fall - m_top_rise;

    // Onset: walk back from the low-level rise while the samples stay beyond the baseline.
    int onset = m_low_rise;
    // The walk stops at the start of the data, not of the run, so the onset may lie before
    // m_start.
    while (onset > 0 && sign * d[onset] > sign * m_baseline)
        --onset;
    m_latency = (negative ? m_min_index : m_max_index) - onset;

    // The plateau is the single sample midway between the mid-level crossings; in the example
    // above (1 + 3) / 2 picks index 2.
    m_plateau = d[(m_mid_rise + m_mid_fall) / 2] - m_baseline;
}
