/*
 * Turns recorded rows into gas exchange figures averaged over groups of breaths. The constructor
 * copies the channel ids and parameters once; Eval then needs every row in recording order, since
 * the row count is its only clock. The first CO2 crossing opens a breath, and each later one
 * closes the running breath and opens the next on the same row. Closed breaths add to running
 * sums, and the last one of a group calls WriteReport, which fills the outputs, clears the sums
 * and publishes.
 */
#include "compute/CTvxOnlineMBCartCalc.h"

#include "model/CTvxOnlineCalcData.h"

#include <algorithm>
#include <cmath>
#include <limits>

CTvxOnlineMBCartCalc::CTvxOnlineMBCartCalc(CTvxOnlineCalcData* data)
    : CTvxOnlineGenericCalcFn(data), m_thresholds(data)
{
    if (!Prepare(3, 7, kOutputs))
        return;
    m_co2_id = data->m_channel_ids[0];
    m_o2_id = data->m_channel_ids[1];
    m_volume_id = data->m_channel_ids[2];
    m_rate = data->m_sample_rate;
    const std::vector<double>& p = data->m_calc_params;
    m_fio2 = p[3];
    m_fico2 = p[4];
    m_weight = p[5];
    // A breath count that is not a number or below 1 never completes a report.
    const double n = p[6];
    // The upper bound keeps the cast to int defined; a fraction is dropped, so 4.7 gives 4.
    m_breaths_per_report = std::isfinite(n) && n >= 1.0 && n <= std::numeric_limits<int>::max()
                               ? static_cast<int>(n)
                               : 0;
    m_to_collect = m_breaths_per_report;
    ResetTrackers();
}

void CTvxOnlineMBCartCalc::ResetTrackers()
{
    m_co2_min = 10.0;
    m_co2_max = 0.0;
    m_o2_min = 100.0;
    m_o2_max = 0.0;
    m_volume_min = 10000.0;
    m_volume_max = 0.0;
}

int CTvxOnlineMBCartCalc::Eval(const float* row)
{
    if (!m_active)
        return 0;
    const double c = row[m_co2_id];
    const double o = row[m_o2_id];
    const double v = row[m_volume_id];

    m_thresholds.Update();
    // The first crossing takes the phase from -1 to 0, so rows before it belong to no breath. The
    // next makes it 1, and the branch below closes the breath in the same call. The length stored
    // at the first crossing is overwritten before it is summed.
    if (m_trigger.Step(c, m_thresholds.Upper(), m_thresholds.Lower())) {
        if (m_phase == -1)
            m_co2_max = m_co2_min = c;
        ++m_phase;
        m_breath_rows = static_cast<double>(m_n - m_last_crossing);
        m_last_crossing = m_n;
    }

    int result = 0;
    if (m_phase == 0) {
        m_co2_max = std::max(m_co2_max, c);
        m_co2_min = std::min(m_co2_min, c);
        m_o2_max = std::max(m_o2_max, o);
        m_o2_min = std::min(m_o2_min, o);
        m_volume_max = std::max(m_volume_max, v);
        m_volume_min = std::min(m_volume_min, v);
    } else if (m_phase >= 1) {
        if (m_to_collect > 0) {
            m_sum_o2 += m_o2_min;
            m_sum_co2 += m_co2_max;
            m_sum_tv += m_volume_max - m_volume_min;
            m_sum_rows += m_breath_rows;
            m_sum_time += static_cast<double>(m_n) / m_rate;
            if (--m_to_collect == 0) {
                WriteReport();
                result = 1;
            }
        }
        m_phase = 0;
        ResetTrackers();
    }
    ++m_n;
    return result;
}

void CTvxOnlineMBCartCalc::WriteReport()
{
    const double n = m_breaths_per_report;
    m_to_collect = m_breaths_per_report;
    ++m_report_counter;
    std::vector<double>& out = m_calc_data->m_outputs;
    out[0] = m_report_counter;
    const double feo2 = m_sum_o2 / n;
    const double feco2 = m_sum_co2 / n;
    const double tv = m_sum_tv / n;
    // Breaths per minute over the report's breaths (60 / the mean breath length), not the mean
    // of the breaths' own rates.
    const double rr = m_sum_rows > 0.0 ? 60.0 * m_rate * n / m_sum_rows : 0.0;
    out[9] = feo2;
    out[10] = feco2;
    out[11] = tv;
    out[12] = rr;
    out[1] = m_sum_time / n;
    const double vo2 = rr * (m_fio2 - feo2) / 100.0 * tv;
    const double vco2 = rr * (feco2 - m_fico2) / 100.0 * tv;
    out[2] = vo2;
    out[3] = vco2;
    out[4] = vo2 * 1000.0 / m_weight;
    out[5] = vco2 * 1000.0 / m_weight;
    out[6] = vco2 / vo2;
    out[7] = 1000.0 * (5.46 * vo2 + 1.75 * vco2);
    out[8] = out[4] * 10.0 / 35.0;
    m_sum_o2 = m_sum_co2 = m_sum_tv = m_sum_rows = m_sum_time = 0.0;
    Report();
}
