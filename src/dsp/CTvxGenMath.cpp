/*
 * Turns the running sums gathered by AddData into means, deviations, trapezoidal integrals and
 * curve measures. The constructors only seed the extremes and the previous point; the first point
 * counts once it is fed through AddData. The integrals also take the region's last value from the
 * caller, since the sums do not keep it.
 */
#include "dsp/CTvxGenMath.h"

#include <cfloat>
#include <cmath>

namespace {

bool UsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

} // namespace

CTvxGenMath::CTvxGenMath(double first) : m_max(first), m_min(first), m_base(first) {}

double CTvxGenMath::Mean() const
{
    return m_count > 0 ? m_sum / m_count : 0.0;
}

double CTvxGenMath::RMS() const
{
    if (m_count <= 0)
        return 0.0;
    return static_cast<double>(std::sqrt(m_sum_sq / static_cast<long double>(m_count)));
}

double CTvxGenMath::STDDEV() const
{
    if (m_count < 2)
        return 0.0;
    const double sq_of_sum = m_sum * m_sum / m_count;
    // The values 1, 2, 3 give (14 - 36 / 3) / 2 = 1. The test below also turns a NaN variance into
    // 0.
    long double var = (m_sum_sq - static_cast<long double>(sq_of_sum)) / (m_count - 1);
    // Rounding can leave a tiny negative variance for a constant run.
    if (!(var > 0.0L))
        var = 0.0L;
    return static_cast<double>(std::sqrt(var));
}

double CTvxGenMath::Int(double rate, double last) const
{
    if (!UsableRate(rate))
        return 0.0;
    // Trapezoids weight both end values by half: 1, 2, 3 at rate 1 give 6 - (1 + 3) / 2 = 4.
    return (m_sum - (m_base + last) / 2.0) / rate;
}

double CTvxGenMath::AbsInt(double rate, double last) const
{
    if (!UsableRate(rate))
        return 0.0;
    return (m_sum_abs - (std::fabs(m_base) + std::fabs(last)) / 2.0) / rate;
}

double CTvxGenMath::Area(double rate, double last) const
{
    if (!UsableRate(rate))
        return 0.0;
    // There are m_count - 1 intervals under the first value's line; in the same example 4 - 2 * 1
    // = 2.
    return Int(rate, last) - (m_count - 1) * m_base / rate;
}

double CTvxGenMath::AbsArea(double rate, double last) const
{
    if (!UsableRate(rate))
        return 0.0;
    return AbsInt(rate, last) - (m_count - 1) * std::fabs(m_base) / rate;
}

CTvxDerivativeMath::CTvxDerivativeMath(double first, double rate)
    : m_max(-static_cast<double>(FLT_MAX)), m_min(static_cast<double>(FLT_MAX)), m_reg(first),
      m_rate(rate)
{
}

CTvxXYGenMath::CTvxXYGenMath(double x0, double y0)
    : m_max_x(x0), m_min_x(x0), m_max_y(y0), m_min_y(y0), m_prev_x(x0), m_prev_y(y0), m_first_y(y0)
{
}

void CTvxXYGenMath::AddData(double x, double y)
{
    if (x > m_max_x)
        m_max_x = x;
    if (x < m_min_x)
        m_min_x = x;
    if (y > m_max_y)
        m_max_y = y;
    if (y < m_min_y)
        m_min_y = y;
    m_sum_x += x;
    m_sum_y += y;
    // The first point fed repeats the constructor's point, so no segment exists yet.
    if (m_count >= 1) {
        const double dx = x - m_prev_x;
        const double dy = y - m_prev_y;
        m_area_zero += (m_prev_y + y) * std::fabs(dx) / 2.0;
        // The signed dx makes direction count: a clockwise unit square resting on y = 0 gives 1,
        // the reverse gives -1, while m_area_zero is 1 both ways.
        m_area_loop += (m_prev_y + y) * dx / 2.0;
        m_length += std::sqrt(dx * dx + dy * dy);
    }
    m_prev_x = x;
    m_prev_y = y;
    ++m_count;
}

CTvxXYDerivativeMath::CTvxXYDerivativeMath(double x0, double y0) : m_prev_x(x0), m_prev_y(y0) {}

void CTvxXYDerivativeMath::AddData(double x, double y)
{
    if (x == m_prev_x) {
        if (m_count > 0)
            m_infinite = true;
        // The previous point is kept, so after (1, 1) and (1, 5) the slope to (2, 2) is measured
        // from (1, 1).
        return;
    }
    const double s = (y - m_prev_y) / (x - m_prev_x);
    if (m_count == 0 || s > m_max)
        m_max = s;
    if (m_count == 0 || s < m_min)
        m_min = s;
    m_sum += s;
    m_prev_x = x;
    m_prev_y = y;
    ++m_count;
}
