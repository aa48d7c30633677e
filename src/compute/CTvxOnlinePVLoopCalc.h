// Live pressure-volume loop measurement, beat by beat.
//
// Beats are upward crossings of the pressure (record channel 0) through the two cycle thresholds;
// a beat runs from one crossing to the next and is reported at the second. Within a beat the
// calculator tracks the pressure and volume (channel 1) extremes, the extremes of the smoothed
// dP/dt, the largest p × dV/dt, the loop area and the end-systolic and end-diastolic points (the
// largest and smallest normalised pressure per normalised volume, normalised with the previous
// beat's extremes; the first beat uses p / v). Every m_group_size beats the mean of the group's
// values goes to the record's 20 outputs:
//   0 beat number, 1 time (s, mean of the beat ends), 2 HR, 3 ESP, 4 EDP, 5 Pmax, 6 Pmin,
//   7 dPmax, 8 dPmin, 9 Vmax, 10 Vmin, 11 ESV, 12 EDV, 13 SV, 14 CO, 15 EF (%), 16 stroke work
//   (mJ), 17 max power (mW), 18 preload-adjusted max power (mW / uL²), 19 EA.
// Stroke work and power are converted from mmHg·uL (per second) to mJ (mW) with 0.000133. Beats
// with EDV below 0.01 add nothing to EF and the preload-adjusted power but count in the mean.
#pragma once

#include "compute/CHysteresisTrigger.h"
#include "compute/CTvxOnlineGenericCalcFn.h"
#include "dsp/CTvxThreeSampleDerivative.h"

class CTvxOnlinePVLoopCalc : public CTvxOnlineGenericCalcFn
{
public:
    static constexpr int kOutputs = 20;
    // mmHg · uL → mJ.
    static constexpr double kWorkFactor = 0.000133;

    explicit CTvxOnlinePVLoopCalc(CTvxOnlineCalcData* data);
    int Eval(const float* row) override;

private:
    // Adds the ended beat to the group; true when the group was reported.
    bool EndBeat(double p, double v);

    CCycleThresholds m_thresholds;
    CTvxThreeSampleDerivative<double> m_p_history;
    CTvxThreeSampleDerivative<double> m_v_history;
    double m_rate = 0.0;
    double m_derivative_factor = 0.0;
    double m_dpdt = 0.0;
    double m_dvdt = 0.0;
    int m_pressure_id = 0;
    int m_volume_id = 0;
    double m_area = 0.0;
    double m_vmax = 0.0, m_vmin = 0.0, m_pmax = 0.0, m_pmin = 0.0;
    double m_dpmax = 0.0, m_dpmin = 0.0;
    double m_max_power = 0.0;
    double m_esp = 0.0, m_esv = 0.0, m_edp = 0.0, m_edv = 0.0;
    int64_t m_n = 0;
    int m_phase = -1;
    double m_prev_p = 0.0, m_prev_v = 0.0;
    int64_t m_last_crossing = -1;
    double m_ratio_max = 0.0, m_ratio_min = 0.0;
    double m_ap = 1.0, m_bp = 0.0, m_av = 1.0, m_bv = 0.0;
    CHysteresisTrigger m_trigger;
    int m_beat_counter = 0;
    double m_heart_rate = 0.0;
    double m_beat_rows = 0.0;
    int m_group_size = 1;
};
