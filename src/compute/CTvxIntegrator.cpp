/*
 * Integrates a series by the trapezoid rule, with a choice of reset rule and of which parts of the
 * signal count. The constructor turns times into sample counts, CalculateInt may take a baseline
 * from the first samples, and Step then runs once per sample, carrying the integral, counter and
 * previous value on to the next.
 */
#include "compute/CTvxIntegrator.h"

#include <cmath>
#include <limits>

int SamplesFor(double rate, double seconds)
{
    // A product that is not finite or does not fit an int gives 0; otherwise the fraction is
    // dropped, so 2.9 becomes 2.
    const double v = rate * seconds;
    if (!std::isfinite(v) || v >= static_cast<double>(std::numeric_limits<int>::max()) ||
        v <= static_cast<double>(std::numeric_limits<int>::min()))
        return 0;
    return static_cast<int>(v);
}

CTvxIntegrator::CTvxIntegrator(const CCompChannelSettings* settings)
{
    if (!settings)
        return;
    m_rate = settings->m_param[0];
    m_reset_samples = SamplesFor(m_rate, settings->m_param[1]);
    const double mode = settings->m_param[2];
    m_reset_mode = std::isfinite(mode) && std::fabs(mode) < 1e9 ? static_cast<int>(mode) : -1;
    m_half_dt = 1.0 / (2.0 * m_rate);
    m_kind = settings->m_sub_fn_type;
    m_baseline_samples = SamplesFor(m_rate, settings->m_param[3]);
    // The integral decays with the set time constant of N samples; below one sample nothing is
    // kept from one sample to the next.
    m_leak = m_reset_samples >= 1 ? std::exp(-1.0 / m_reset_samples) : 0.0;
}

double CTvxIntegrator::Step(double x)
{
    const double d = x - m_baseline;
    // The output is taken before this sample's area is added, so it lags the integral by one step.
    switch (m_reset_mode) {
    case NO_RESET:
    case NO_RESET_2:
        m_output = m_integral;
        break;
    case RESET_AFTER:
        if (++m_counter == m_reset_samples) {
            m_integral = 0.0;
            m_counter = 0;
        }
        m_output = m_integral;
        break;
    case RESET_EVERY_CYCLE:
        if (m_previous < 0.0 && d > 0.0)
            m_integral = 0.0;
        m_output = m_integral;
        break;
    case TIME_CONSTANT:
        m_integral *= m_leak;
        m_output = m_integral;
        break;
    case AVERAGE:
        // The output holds the finished block's integral until the next block ends.
        if (++m_counter == m_reset_samples) {
            m_output = m_integral;
            m_counter = 0;
            m_integral = 0.0;
        }
        break;
    default:
        break;
    }

    // Kinds 2 and 3 need both ends on the same side of zero: from -1 to 3 they add nothing, while
    // kind 0 adds m_half_dt times 2 and kind 1 adds m_half_dt times 4.
    switch (m_kind) {
    case 0:
        m_integral += m_half_dt * (m_previous + d);
        break;
    case 1:
        m_integral += m_half_dt * (std::fabs(m_previous) + std::fabs(d));
        break;
    case 2:
        if (d > 0.0 && m_previous > 0.0)
            m_integral += m_half_dt * (m_previous + d);
        break;
    case 3:
        if (d < 0.0 && m_previous < 0.0)
            m_integral += m_half_dt * (m_previous + d);
        break;
    default:
        break;
    }
    m_previous = d;
    return m_output;
}

int CTvxIntegrator::CalculateInt(const std::deque<float>& in, std::deque<float>& out, int count)
{
    if (count > static_cast<int>(in.size()))
        count = static_cast<int>(in.size());
    if (count > static_cast<int>(out.size()))
        count = static_cast<int>(out.size());
    // A series no longer than the baseline period keeps the baseline already set.
    if (m_baseline_samples > 0 && m_baseline_samples < count) {
        double sum = 0.0;
        for (int i = 0; i < m_baseline_samples; ++i)
            sum += in[static_cast<size_t>(i)];
        m_baseline = sum / m_baseline_samples;
    }
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(Step(in[static_cast<size_t>(i)]));
    return 0;
}
