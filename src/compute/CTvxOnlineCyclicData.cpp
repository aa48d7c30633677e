/*
 * Cuts the incoming rows into cycles and computes one value per cycle. Each Eval passes its row to
 * CCycleClock::Step, which may first learn percentage thresholds from the data, then runs the
 * trigger and returns the finished cycle's length, or 0. The signal calculators take their sample
 * before Step and clear their tracker after it, so the crossing row still counts in the cycle it
 * ends. Learned thresholds are written back to the settings object.
 */
#include "compute/CTvxOnlineCyclicData.h"

#include "compute/PeriodicThresholds.h"
#include "model/CChannelUnitsSettings.h"

#include <algorithm>
#include <cmath>

CCycleClock::CCycleClock(CCompChannelSettings* settings)
    : m_settings(settings),
      m_upper(settings->m_param[1]),
      m_lower(settings->m_param[2]),
      m_percent(settings->m_param[3] > -1.0 && settings->m_param[4] > -1.0)
{
    if (!settings->m_units[1]) {
        settings->m_units[1] = settings->m_units[0];
        settings->m_raw_ch[1] = settings->m_raw_ch[0];
    }
    m_a = CRowSlot(settings->m_raw_ch[0]);
    m_b = CRowSlot(settings->m_raw_ch[1]);
    if (m_percent && settings->m_percent_of_first_data) {
        // One second when the recording did not say how long its first screen is.
        const double second = std::isfinite(settings->m_param[0]) ? std::round(settings->m_param[0]) : 1.0;
        // m_param[0] is the row rate, so its rounded value is one second of rows. The clamp keeps
        // the cast in range and the wait at one row or more.
        m_learn_left = settings->m_first_data_rows > 0 ? settings->m_first_data_rows
                                                       : static_cast<long>(std::clamp(second, 1.0, 1e9));
    }
}

void CCycleClock::Learn(double value)
{
    // Non-finite values leave the range alone but still use up a row of the learning time, so
    // learning ends even without usable data.
    if (std::isfinite(value)) {
        if (!m_seen || value < m_seen_min)
            m_seen_min = value;
        if (!m_seen || value > m_seen_max)
            m_seen_max = value;
        m_seen = true;
    }
    if (--m_learn_left > 0)
        return;
    // A first screen without a range leaves the thresholds on the axis, still waiting for data
    // the next time.
    if (!m_seen || !(m_seen_max > m_seen_min))
        return;
    const periodicthresholds::Pair pair =
        periodicthresholds::FromPercent(m_settings->m_param[3], m_settings->m_param[4], m_seen_min, m_seen_max);
    m_upper = pair.upper;
    m_lower = pair.lower;
    m_percent = false;
    m_settings->m_param[1] = pair.upper;
    m_settings->m_param[2] = pair.lower;
    // With -1 here, a clock built later from these settings takes the absolute thresholds just
    // stored instead of percentages.
    m_settings->m_param[3] = -1.0;
    m_settings->m_param[4] = -1.0;
    m_settings->m_percent_of_first_data = false;
}

long long CCycleClock::Step(const float* row, bool& crossing)
{
    if (m_learn_left > 0) {
        ++m_counter;
        crossing = false;
        Learn(m_b.Read(row));
        return 0;
    }
    // The range is read on every row, so a range change while recording moves the thresholds
    // at once. Without units settings the absolute thresholds stay.
    if (m_percent) {
        if (const CChannelUnitsSettings* units = m_settings->m_units[1]) {
            const double hi = units->m_scale_max;
            const double lo = units->m_scale_min;
            // Parameter 3 is the band's centre and 4 its width: on a range of 0 to 200, 50 and 10
            // percent give centre 100, width 20 and thresholds 110 and 90.
            const double centre = lo + m_settings->m_param[3] * (hi - lo) / 100.0;
            const double width = m_settings->m_param[4] * (hi - lo) / 100.0;
            m_upper = centre + width / 2.0;
            m_lower = centre - width / 2.0;
        }
    }
    ++m_counter;
    crossing = m_trigger.Step(m_b.Read(row), m_upper, m_lower);
    if (!crossing)
        return 0;
    // Rows are numbered from 1, so 0 means no crossing yet. Crossings at rows 101 and 301 give
    // 200; the first one returns 0 and only marks the start.
    const long long d = m_last_crossing > 0 ? m_counter - m_last_crossing : 0;
    m_last_crossing = m_counter;
    return d;
}

float CTvxOnlineRateData::Eval(const float* row)
{
    bool crossing = false;
    // d is non-zero only when a cycle ended, so it can be divided by: 100 rows at 200 per second
    // give 60 * 200 / 100 = 120 per minute.
    if (const long long d = m_clock.Step(row, crossing))
        m_result = 60.0 * m_settings->m_param[0] / static_cast<double>(d);
    return static_cast<float>(m_result);
}

float CTvxOnlineFreqData::Eval(const float* row)
{
    bool crossing = false;
    if (const long long d = m_clock.Step(row, crossing))
        m_result = m_settings->m_param[0] / static_cast<double>(d);
    return static_cast<float>(m_result);
}

float CTvxOnlinePeriodData::Eval(const float* row)
{
    bool crossing = false;
    if (const long long d = m_clock.Step(row, crossing))
        m_result = static_cast<double>(d) / m_settings->m_param[0];
    return static_cast<float>(m_result);
}

float CTvxOnlineCyclicMaxData::Eval(const float* row)
{
    const double a = m_clock.Signal(row);
    // m_empty lets the first sample replace the previous cycle's maximum even when it is smaller.
    if (m_empty || a > m_max)
        m_max = a;
    m_empty = false;
    bool crossing = false;
    if (m_clock.Step(row, crossing))
        m_result = m_max;
    // The first crossing has length 0, so it leaves m_result alone but still empties the tracker,
    // which drops the rows before the first full cycle.
    if (crossing)
        m_empty = true;
    return static_cast<float>(m_result);
}

float CTvxOnlineCyclicMinData::Eval(const float* row)
{
    const double a = m_clock.Signal(row);
    if (m_empty || a < m_min)
        m_min = a;
    m_empty = false;
    bool crossing = false;
    if (m_clock.Step(row, crossing))
        m_result = m_min;
    if (crossing)
        m_empty = true;
    return static_cast<float>(m_result);
}

float CTvxOnlineCyclicMaxMinData::Eval(const float* row)
{
    const double a = m_clock.Signal(row);
    if (m_empty || a > m_max)
        m_max = a;
    if (m_empty || a < m_min)
        m_min = a;
    m_empty = false;
    bool crossing = false;
    if (m_clock.Step(row, crossing))
        m_result = m_max - m_min;
    if (crossing)
        m_empty = true;
    return static_cast<float>(m_result);
}

float CTvxOnlineCyclicMeanData::Eval(const float* row)
{
    m_sum += m_clock.Signal(row);
    bool crossing = false;
    // d equals the number of samples summed since the last crossing, this row included.
    if (const long long d = m_clock.Step(row, crossing))
        m_result = m_sum / static_cast<double>(d);
    if (crossing)
        m_sum = 0.0;
    return static_cast<float>(m_result);
}

float CTvxOnlineRMSData::Eval(const float* row)
{
    const double a = m_clock.Signal(row);
    m_sum += a * a;
    bool crossing = false;
    // Samples 3 and 4 in a cycle of two rows give sqrt(25 / 2), about 3.54.
    if (const long long d = m_clock.Step(row, crossing))
        m_result = std::sqrt(m_sum / static_cast<double>(d));
    if (crossing)
        m_sum = 0.0;
    return static_cast<float>(m_result);
}
