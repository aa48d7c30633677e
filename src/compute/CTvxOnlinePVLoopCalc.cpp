#include "compute/CTvxOnlinePVLoopCalc.h"

#include "model/CTvxOnlineCalcData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kSums = 38;
} // namespace

CTvxOnlinePVLoopCalc::CTvxOnlinePVLoopCalc(CTvxOnlineCalcData* data)
    : CTvxOnlineGenericCalcFn(data), m_thresholds(data)
{
    m_sums.assign(kSums, 0.0);
    if (!Prepare(2, 3, kOutputs))
        return;
    m_rate = data->m_sample_rate;
    m_derivative_factor = m_rate / 9.0;
    m_pressure_id = data->m_channel_ids[0];
    m_volume_id = data->m_channel_ids[1];
    m_group_size = std::max(1, data->m_group_size);
    m_rate_output = 2;
    m_rows_per_second = m_rate;
    // Every beat looks for the largest and the smallest ratio from scratch.
    m_ratio_max = -kInf;
    m_ratio_min = kInf;
}

int CTvxOnlinePVLoopCalc::Eval(const float* row)
{
    if (!m_active)
        return 0;
    const double p = row[m_pressure_id];
    const double v = row[m_volume_id];

    m_thresholds.Update();
    const double upper = m_thresholds.Upper();
    const double lower = m_thresholds.Lower();
    // The loop area is measured against the pressure halfway between the thresholds in force.
    const double mid = (upper + lower) / 2.0;

    m_p_history.Push(p);
    m_dpdt = m_p_history.Difference() * m_derivative_factor;
    m_v_history.Push(v);
    m_dvdt = m_v_history.Difference() * m_derivative_factor;

    if (m_trigger.Step(p, upper, lower)) {
        if (m_phase == -1) {
            m_vmin = m_vmax = v;
            m_pmin = m_pmax = p;
            m_dpmax = m_dpmin = 0.0;
        }
        ++m_phase;
        m_beat_rows = static_cast<double>(m_n - m_last_crossing);
        m_heart_rate = m_rate * 60.0 / m_beat_rows;
        m_last_crossing = m_n;
    }

    int result = 0;
    if (m_phase == 0) {
        m_pmax = std::max(m_pmax, p);
        m_pmin = std::min(m_pmin, p);
        m_vmax = std::max(m_vmax, v);
        m_vmin = std::min(m_vmin, v);
        m_dpmax = std::max(m_dpmax, m_dpdt);
        m_dpmin = std::min(m_dpmin, m_dpdt);
        // Ventricular power: the pressure, at the moment of the flow's slope, times the flow it
        // ejects (-dV/dt while the volume falls); the filling is no power of the ventricle's.
        m_max_power = std::max(m_max_power, -m_dvdt * m_p_history.Centre());
        // Trapezoids of the pressure above or below the mid pressure over the volume change:
        // ejection and filling both add, so the sum is the loop area.
        m_area += std::fabs((p + m_prev_p - 2.0 * mid) * (v - m_prev_v) / 2.0);
        const double w = (m_ap * p + m_bp) / (m_av * v + m_bv);
        if (w > m_ratio_max) {
            m_ratio_max = w;
            m_esp = p;
            m_esv = v;
        }
        if (w < m_ratio_min) {
            m_ratio_min = w;
            m_edp = p;
            m_edv = v;
        }
    } else if (m_phase >= 1) {
        result = EndBeat(p, v) ? 1 : 0;
    }

    ++m_n;
    m_prev_p = p;
    m_prev_v = v;
    return result;
}

bool CTvxOnlinePVLoopCalc::EndBeat(double p, double v)
{
    ++m_beat_counter;
    ++m_group_count;
    const double sv = std::fabs(m_esv - m_edv);
    const double work = m_area * kWorkFactor;
    const double power = m_max_power * kWorkFactor;

    m_sums[0] += m_beat_counter;
    m_sums[1] += static_cast<double>(m_n) / m_rate;
    m_sums[2] += m_beat_rows;
    m_sums[3] += m_esp;
    m_sums[4] += m_edp;
    m_sums[5] += m_pmax;
    m_sums[6] += m_pmin;
    m_sums[7] += m_dpmax;
    m_sums[8] += m_dpmin;
    m_sums[9] += m_vmax;
    m_sums[10] += m_vmin;
    m_sums[11] += m_esv;
    m_sums[12] += m_edv;
    m_sums[13] += sv;
    m_sums[14] += m_heart_rate * sv;
    m_sums[16] += work;
    m_sums[17] += power;
    m_sums[19] += m_esp / sv;
    if (m_edv >= 0.01) {
        m_sums[15] += sv * 100.0 / m_edv;
        m_sums[18] += power / (m_edv * m_edv);
    }

    const bool report = ReportGroupMeans(kOutputs, m_group_size);

    // The next beat: normalise with this beat's extremes.
    m_ap = 1.0 / (m_pmax - m_pmin);
    m_bp = 1.0 - m_pmin * m_ap;
    m_av = 1.0 / (m_vmax - m_vmin);
    m_bv = 1.0 - m_vmin * m_av;
    m_ratio_max = -kInf;
    m_ratio_min = kInf;
    m_phase = 0;
    m_vmin = m_vmax = v;
    m_pmin = m_pmax = p;
    m_dpmax = m_dpmin = 0.0;
    m_max_power = 0.0;
    m_esp = p;
    m_esv = v;
    m_edp = m_edv = 0.0;
    m_area = 0.0;
    return report;
}
