// Live combined pulse, breathing and oxygen-saturation monitor: pulse (record channel 0), CO2 (1)
// and SpO2 (2), reported once per window of m_group_size minutes.
//
// Beats are upward crossings of the pulse and breaths upward crossings of the CO2, each through
// thresholds at T ± Tol percent of the channel's range (parameters [1] and [2]; the pulse range
// from m_threshold_units, the CO2 range from m_second_units), recomputed every row. At each
// window end the record's 10 outputs get: 0 window number, 1 time (min), 2 heart rate (mean of
// the beats ended in the window), 3 R-R (ms, 60000 / HR), 4 ETCO2 (mean breath CO2 maximum),
// 5 mean SpO2, 6 pulse amplitude, 7 respiration rate, 8 and 9 the heart-rate-variability power
// (× 1000) in 0.04–0.16 Hz and 0.18–0.4 Hz. A window without beats keeps 2, 3 and 6, one
// without breaths keeps 4 and 7.
//
// The variability spectrum is the Blackman-windowed FFT of the beat-to-beat change of the R-R
// interval (held between beats) over the window. The window's rows are transformed as they are
// while they number at most `max_points`; a longer window is sampled every d-th row so that at
// most `max_points` values are held (d a divisor of the window where one near the smallest
// possible exists, so the bins stay at multiples of 1 / window length). The arrays are allocated
// once, in the constructor; the FFT runs once per window.
#pragma once

#include "compute/CHysteresisTrigger.h"
#include "compute/CTvxOnlineGenericCalcFn.h"
#include "dsp/CTvxFFT.h"

#include <vector>

class CTvxOnlineOSBCalc : public CTvxOnlineGenericCalcFn
{
public:
    static constexpr int kOutputs = 10;
    // Points of the variability spectrum beyond which the window is sampled (one minute at
    // 1000 samples per second still fits).
    static constexpr int64_t kMaxSpectrumPoints = 65536;

    explicit CTvxOnlineOSBCalc(CTvxOnlineCalcData* data, int64_t max_points = kMaxSpectrumPoints);
    int Eval(const float* row) override;

    // Rows per window, points of the spectrum and the sampling step (1: every row).
    int64_t WindowRows() const { return m_window; }
    int64_t SpectrumPoints() const { return m_points; }
    int64_t SpectrumStep() const { return m_step; }

private:
    void UpdateThresholds();
    void EndWindow();

    double m_pulse_upper = 0.0, m_pulse_lower = 0.0, m_co2_upper = 0.0, m_co2_lower = 0.0;
    int m_co2_id = 0, m_spo2_id = 0, m_pulse_id = 0;
    int64_t m_window = 0;
    int64_t m_rows_in_window = 0;
    int m_breath_phase = -1, m_beat_phase = -1;
    int64_t m_rows = 0;
    int64_t m_last_breath = 0, m_last_beat = 0;
    double m_upper_percent = 0.0, m_lower_percent = 0.0;
    int m_breaths = 0;
    int m_beats = 0;
    CHysteresisTrigger m_co2_trigger, m_pulse_trigger;
    double m_prev_rr = 0.0, m_rr = 0.0;
    double m_co2_max = 0.0, m_breath_rows = 0.0;
    double m_beat_rows = 0.0;
    double m_pulse_max = 0.0, m_pulse_min = 0.0;
    double m_pulse_range_min = 0.0, m_pulse_range_max = 0.0;
    // Beat lengths (rows), (spare), CO2 maxima, SpO2 samples, pulse amplitudes, breath lengths (rows).
    double m_window_sums[6] = {};
    double m_lf_power = 0.0, m_hf_power = 0.0;
    double m_rate = 0.0;

    int64_t m_points = 0;
    int64_t m_step = 1;
    std::vector<double> m_re, m_im, m_coefficients;
    CTvxFFT m_fft;
};
