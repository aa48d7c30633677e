/*
 * Turns a stream of pressure rows into beat values and passes them in groups to the base class.
 * Eval updates the thresholds, the running sum and the slope, then lets the trigger advance
 * m_phase: -1 waits for the first crossing, 0 tracks the extremes, and 1 makes EndBeat add the
 * beat to m_sums and return to 0. If Prepare fails in the constructor, Eval does nothing.
 */
#include "compute/CTvxOnlineBPCalc.h"

#include "dsp/BloodPressureMath.h"
#include "model/CTvxOnlineCalcData.h"

#include <algorithm>

CTvxOnlineBPCalc::CTvxOnlineBPCalc(CTvxOnlineCalcData* data) : CTvxOnlineGenericCalcFn(data), m_thresholds(data)
{
    m_sums.assign(kOutputs, 0.0);
    // Prepare refuses a null record too, so the reads of data below need no check of their own.
    if (!Prepare(1, 3, kOutputs))
        return;
    m_rate = data->m_sample_rate;
    m_derivative_factor = m_rate / 9.0;
    m_pressure_id = data->m_channel_ids[0];
    m_group_size = std::max(1, data->m_group_size);
    m_rate_output = 2;
    m_rows_per_second = m_rate;
}

int CTvxOnlineBPCalc::Eval(const float* row)
{
    if (!m_active)
        return 0;
    const double p = row[m_pressure_id];

    m_thresholds.Update();
    const double upper = m_thresholds.Upper();
    const double lower = m_thresholds.Lower();
    m_mean_sum += p;
    m_p_history.Push(p);
    m_dpdt = m_p_history.Difference() * m_derivative_factor;

    if (m_trigger.Step(p, upper, lower)) {
        if (m_phase == -1) {
            m_pmax = m_pmin = p;
            m_dpmax = m_dpmin = 0.0;
        }
        ++m_phase;
        // The beat's mean covers the rows after the previous crossing up to this one.
        const double d = static_cast<double>(m_n - m_last_crossing);
        m_beat_rows = d;
        m_beat_mean = m_mean_sum / d;
        m_mean_sum = 0.0;
        m_last_crossing = m_n;
    }

    int result = 0;
    if (m_phase == 0) {
        m_pmax = std::max(m_pmax, p);
        m_pmin = std::min(m_pmin, p);
        if (m_dpdt > m_dpmax) {
            m_dpmax = m_dpdt;
            m_p_at_dpmax = p;
        }
        if (m_dpdt < m_dpmin) {
            m_dpmin = m_dpdt;
            m_p_at_dpmin = p;
        }
    } else if (m_phase >= 1) {
        result = EndBeat(p) ? 1 : 0;
    }
    ++m_n;
    return result;
}

bool CTvxOnlineBPCalc::EndBeat(double p)
{
    ++m_beat_counter;
    ++m_group_count;
    m_sums[0] += m_beat_counter;
    m_sums[1] += static_cast<double>(m_n) / m_rate;
    // Lengths are summed in rows because output 2 becomes a rate over the whole group: at 200 rows
    // per second, beats of 100 and 300 rows give 60 * 200 * 2 / 400 = 60 per minute.
    m_sums[2] += m_beat_rows;
    // Sums 3 … 7, the timing columns, are not measured live and stay 0.
    m_sums[8] += m_pmax;
    m_sums[9] += m_pmin;
    m_sums[10] += m_dpmax;
    m_sums[11] += m_dpmin;
    m_sums[12] += m_beat_mean;
    m_sums[13] += MeanArterialPressure(m_pmax, m_pmin);
    m_sums[14] += m_dpmax / m_p_at_dpmax;
    m_sums[15] += m_dpmin / m_p_at_dpmin;
    m_sums[16] += m_pmax - m_pmin;

    const bool report = ReportGroupMeans(kOutputs, m_group_size);

    // The crossing row opens the next beat's extremes, although its pressure was already counted
    // in the ended beat's mean.
    m_phase = 0;
    m_pmax = m_pmin = p;
    m_dpmax = m_dpmin = 0.0;
    return report;
}
