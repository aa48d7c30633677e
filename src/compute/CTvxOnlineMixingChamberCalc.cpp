/*
 * Averages gas concentrations over back-to-back windows of equal length and derives gas exchange
 * from them. Eval adds each row to two sums and returns early until the window is full; the
 * closing row then fills the outputs, publishes them and starts the next window.
 */
#include "compute/CTvxOnlineMixingChamberCalc.h"

#include "model/CTvxOnlineCalcData.h"

#include <cmath>

CTvxOnlineMixingChamberCalc::CTvxOnlineMixingChamberCalc(CTvxOnlineCalcData* data) : CTvxOnlineGenericCalcFn(data)
{
    if (!Prepare(3, 4, kOutputs))
        return;
    const std::vector<double>& p = data->m_calc_params;
    m_rate = data->m_sample_rate;
    const double window = m_rate * p[0];
    // A window shorter than one row (or not a number) never completes.
    m_window = std::isfinite(window) && window >= 1.0 && window < 9.0e18 ? static_cast<int64_t>(window) : 0;
    m_fio2 = p[1];
    m_fico2 = p[2];
    m_fn2i = 100.0 - (m_fio2 + m_fico2);
    m_weight = p[3];
    m_co2_id = data->m_channel_ids[0];
    m_o2_id = data->m_channel_ids[1];
    m_volume_id = data->m_channel_ids[2];
    // Eval must not run with a window of 0: its row test would pass on every row and the means
    // would divide by zero.
    if (m_window < 1)
        m_active = false;
}

int CTvxOnlineMixingChamberCalc::Eval(const float* row)
{
    if (!m_active)
        return 0;
    ++m_rows;
    ++m_rows_in_window;
    m_o2_sum += row[m_o2_id];
    m_co2_sum += row[m_co2_id];
    if (m_rows_in_window < m_window)
        return 0;

    m_rows_in_window = 0;
    ++m_window_counter;
    const double w = static_cast<double>(m_window);
    const double volume = row[m_volume_id];
    std::vector<double>& out = m_calc_data->m_outputs;
    const double ve = (volume - m_window_start_volume) * m_rate * 60.0 / w;
    const double feo2 = m_o2_sum / w;
    const double feco2 = m_co2_sum / w;
    out[11] = ve;
    out[9] = feo2;
    out[10] = feco2;
    out[1] = static_cast<double>(m_rows) / m_rate;
    out[0] = m_window_counter;
    m_fn2e = 100.0 - (feo2 + feco2);
    // Nitrogen is neither taken up nor given off, so its ratio converts inspired fractions to the
    // expired volume. With inspired 21 and 0, expired 17 and 3 and VE 12, the ratio is 80 / 79 and
    // VO2 about 0.51.
    const double vo2 = (m_fio2 * m_fn2e / m_fn2i - feo2) * ve / 100.0;
    const double vco2 = (feco2 - m_fico2 * m_fn2e / m_fn2i) * ve / 100.0;
    out[2] = vo2;
    out[3] = vco2;
    out[4] = vo2 * 1000.0 / m_weight;
    out[5] = vco2 * 1000.0 / m_weight;
    if (vo2 != 0.0)
        out[6] = vco2 / vo2;
    out[8] = out[4] * 10.0 / 35.0;
    out[7] = 1000.0 * (5.46 * vo2 + 1.75 * vco2);
    Report();

    m_window_start_volume = volume;
    m_o2_sum = m_co2_sum = 0.0;
    return 0;
}
