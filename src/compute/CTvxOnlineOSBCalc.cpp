/*
 * Measures beats, breaths and saturation row by row and reports them once per window, together
 * with a spectrum of the beat interval's changes. The constructor sizes the window, the spectrum
 * and its weights; Eval runs two independent crossing detectors, adds finished cycles to the
 * window sums and fills the FFT input as it goes. The window's last row calls EndWindow, which
 * transforms that input in place, writes the outputs and clears the sums. Detector state and the
 * current interval carry over, so a cycle that spans two windows counts in the one where it ends.
 */
#include "compute/CTvxOnlineOSBCalc.h"

#include "model/CChannelUnitsSettings.h"
#include "model/CTvxOnlineCalcData.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>

CTvxOnlineOSBCalc::CTvxOnlineOSBCalc(CTvxOnlineCalcData* data, int64_t max_points) : CTvxOnlineGenericCalcFn(data)
{
    if (!Prepare(3, 3, kOutputs))
        return;
    m_pulse_id = data->m_channel_ids[0];
    m_co2_id = data->m_channel_ids[1];
    m_spo2_id = data->m_channel_ids[2];
    m_rate = data->m_sample_rate;

    const double rows = m_rate * (static_cast<double>(data->m_group_size) * 60.0);
    // A window shorter than one row (or not a number) never completes and runs no FFT.
    if (!std::isfinite(rows) || rows < 1.0 || rows > 9.0e18) {
        m_active = false;
        return;
    }
    m_window = static_cast<int64_t>(rows);

    if (data->m_threshold_units) {
        m_pulse_range_min = data->m_threshold_units->m_scale_min;
        m_pulse_range_max = data->m_threshold_units->m_scale_max;
    } else {
        m_pulse_range_min = 0.0;
        m_pulse_range_max = 100.0;
    }
    // The extremes start swapped, the maximum at the bottom of the range and the minimum at the
    // top, so that the first reading inside the range replaces both.
    m_pulse_max = m_pulse_range_min;
    m_pulse_min = m_pulse_range_max;
    // A level of 50 with a tolerance of 10 gives 60 and 40 percent; on a range of 0 to 200 the
    // thresholds become 120 and 80.
    m_upper_percent = data->m_calc_params[1] + data->m_calc_params[2];
    m_lower_percent = data->m_calc_params[1] - data->m_calc_params[2];
    UpdateThresholds();

    // The spectrum's points: the whole window while it fits, otherwise every m_step-th row, with
    // a step that divides the window and gives a length the FFT kernel takes where one is near.
    max_points = std::max<int64_t>(max_points, 2);
    m_step = 1;
    m_points = m_window;
    if (m_window > max_points) {
        // Rounded up, so that the sampled points never exceed max_points: 300000 rows with a limit
        // of 65536 give 5, hence 60000 points.
        const int64_t least = (m_window + max_points - 1) / max_points;
        // This stays the step when the search finds no suitable divisor. The division below then
        // rounds down, and a few rows at the window's end may have no point.
        m_step = least;
        for (int64_t d = least; d <= 2 * least; ++d) {
            if (m_window % d == 0 && m_fft.KernelAccepts(m_window / d)) {
                m_step = d;
                break;
            }
        }
        m_points = m_window / m_step;
    }
    const size_t size = static_cast<size_t>(m_points) + 10;
    m_re.assign(size, 0.0);
    m_im.assign(size, 0.0);
    m_coefficients.assign(size, 0.0);
    const double m = static_cast<double>(m_points);
    for (int64_t i = 0; i < m_points; ++i) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / m;
        // The weight is 0 at the first point and 1 at the middle. Dividing by the number of
        // points, not by one less, makes the weights periodic over the window.
        m_coefficients[static_cast<size_t>(i)] = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
    }
}

void CTvxOnlineOSBCalc::UpdateThresholds()
{
    // Without units settings the percentages are taken as the thresholds themselves.
    const CChannelUnitsSettings* pulse = m_calc_data->m_threshold_units;
    const CChannelUnitsSettings* co2 = m_calc_data->m_second_units;
    const double plo = pulse ? pulse->m_scale_min : 0.0;
    const double phi = pulse ? pulse->m_scale_max : 100.0;
    const double clo = co2 ? co2->m_scale_min : 0.0;
    const double chi = co2 ? co2->m_scale_max : 100.0;
    m_pulse_upper = plo + m_upper_percent * (phi - plo) / 100.0;
    m_pulse_lower = plo + m_lower_percent * (phi - plo) / 100.0;
    m_co2_upper = clo + m_upper_percent * (chi - clo) / 100.0;
    m_co2_lower = clo + m_lower_percent * (chi - clo) / 100.0;
}

int CTvxOnlineOSBCalc::Eval(const float* row)
{
    if (!m_active)
        return 0;
    const double q = row[m_pulse_id];
    const double c = row[m_co2_id];
    const double s = row[m_spo2_id];

    ++m_rows;
    ++m_rows_in_window;
    m_window_sums[3] += s;
    UpdateThresholds();

    // Breaths on the CO2.
    if (m_co2_trigger.Step(c, m_co2_upper, m_co2_lower)) {
        if (m_breath_phase == -1)
            m_co2_max = c;
        // The first crossing only opens a breath; from the second on the phase reaches 1 here, and
        // the code below closes the breath on this same row.
        ++m_breath_phase;
        m_breath_rows = static_cast<double>(m_rows - m_last_breath);
        m_last_breath = m_rows;
    }
    if (m_breath_phase == 0) {
        m_co2_max = std::max(m_co2_max, c);
    } else if (m_breath_phase > 0) {
        ++m_breaths;
        m_window_sums[2] += m_co2_max;
        m_window_sums[5] += m_breath_rows;
        m_breath_phase = 0;
        m_co2_max = 0.0;
        m_breath_rows = 0.0;
    }

    // Beats on the pulse.
    if (m_pulse_trigger.Step(q, m_pulse_upper, m_pulse_lower)) {
        if (m_beat_phase == -1)
            m_pulse_max = m_pulse_min = q;
        ++m_beat_phase;
        const double rows = static_cast<double>(m_rows - m_last_beat);
        m_beat_rows = rows;
        // The old interval must be saved before it is replaced. At 1000 rows per second, beats of
        // 800 and then 850 rows leave a change of 0.05 s, which is held until the next beat.
        m_prev_rr = m_rr;
        m_rr = rows / m_rate;
        m_last_beat = m_rows;
    }
    if (m_beat_phase == 0) {
        m_pulse_max = std::max(m_pulse_max, q);
        m_pulse_min = std::min(m_pulse_min, q);
    } else if (m_beat_phase > 0) {
        ++m_beats;
        m_window_sums[0] += m_beat_rows;
        m_window_sums[4] += m_pulse_max - m_pulse_min;
        m_beat_phase = 0;
        m_pulse_max = m_pulse_range_min;
        m_pulse_min = m_pulse_range_max;
    }

    // Variability input: the held change of the R-R interval, every m_step-th row.
    const int64_t j = m_rows_in_window - 1;
    if (j % m_step == 0) {
        const int64_t i = j / m_step;
        // Skips surplus rows when the step does not divide the window: 65537 rows at step 2 reach
        // index 32768, one past the last point.
        if (i < m_points) {
            m_re[static_cast<size_t>(i)] = m_coefficients[static_cast<size_t>(i)] * (m_rr - m_prev_rr);
            // The previous window's FFT left its result in both arrays, so the imaginary part has
            // to be cleared along with each new real value.
            m_im[static_cast<size_t>(i)] = 0.0;
        }
    }

    if (m_rows_in_window < m_window)
        return 0;
    EndWindow();
    return 1;
}

void CTvxOnlineOSBCalc::EndWindow()
{
    ++m_group_count;
    m_lf_power = 0.0;
    m_hf_power = 0.0;
    // A length the FFT refuses leaves both powers 0 for this window.
    if (m_points >= 2 && m_points <= INT32_MAX && m_fft.fft(m_re.data(), m_im.data(), static_cast<int>(m_points))) {
        // Sampling each m_step-th row lowers the rate the spectrum sees, so bin i lies at i * rate
        // / m Hz.
        const double rate = m_rate / static_cast<double>(m_step);
        const double m = static_cast<double>(m_points);
        const auto band = [&](float from, double to) {
            double sum = 0.0;
            // The lower edge is rounded down to a bin and the upper edge is excluded. A window of
            // 60000 points at 1000 per second has bins 1/60 Hz apart, so 0.04 to 0.16 Hz covers
            // bins 2 to 9.
            for (int64_t i = static_cast<int64_t>(from * static_cast<float>(m) / static_cast<float>(rate));
                 i < m_points && static_cast<double>(i) < to * m / rate; ++i) {
                const size_t k = static_cast<size_t>(i);
                sum += (m_re[k] * m_re[k] + m_im[k] * m_im[k]) / 2.0;
            }
            return sum * 1000.0;
        };
        m_lf_power = band(0.04f, 0.16);
        m_hf_power = band(0.18f, 0.4);
    }

    std::vector<double>& out = m_calc_data->m_outputs;
    out[0] = m_group_count;
    out[1] = static_cast<double>(m_rows) / (60.0 * m_rate);
    // Rates are cycles per minute over the window's cycles (60 / the mean cycle length), not the
    // mean of the cycles' own rates.
    const auto per_minute = [this](double cycles, double rows) {
        // At 1000 rows per second, beats of 800 and 1200 rows give 60 * 1000 * 2 / 2000 = 60,
        // where averaging 75 and 50 would give 62.5.
        return rows > 0.0 ? 60.0 * m_rate * cycles / rows : 0.0;
    };
    if (m_breaths > 0) {
        out[4] = m_window_sums[2] / m_breaths;
        out[7] = per_minute(m_breaths, m_window_sums[5]);
    }
    out[5] = m_window_sums[3] / static_cast<double>(m_rows_in_window);
    if (m_beats > 0) {
        out[2] = per_minute(m_beats, m_window_sums[0]);
        // Crossings fall on different rows, so a counted beat is at least one row long and the
        // rate is above 0 here.
        out[3] = 60000.0 / out[2];
        out[6] = m_window_sums[4] / m_beats;
    }
    out[8] = m_lf_power;
    out[9] = m_hf_power;
    Report();

    std::fill(std::begin(m_window_sums), std::end(m_window_sums), 0.0);
    // Reset only after the mean saturation above has divided by it. m_rows runs on, because the
    // report time and the cycle lengths are measured from it.
    m_rows_in_window = 0;
    m_breaths = 0;
    m_beats = 0;
}
