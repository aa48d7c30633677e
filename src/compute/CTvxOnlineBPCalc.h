// Live blood-pressure measurement, beat by beat, on one pressure channel (record channel 0).
//
// Beats are upward crossings through the two cycle thresholds; each beat is reported at the
// crossing that ends it, and every m_group_size beats the group's mean goes to the record's 17
// outputs: 0 beat number, 1 time (s, mean of the beat ends), 2 HR, 3 … 7 the timing columns of
// the offline analysis (not measured live, always 0), 8 Pmax, 9 Pmin, 10 dPmax,
// 11 dPmin, 12 mean pressure of the beat, 13 MAP, 14 contractility index (dPmax over the
// pressure at dPmax), 15 relaxation index (dPmin over the pressure at dPmin), 16 pulse height.
#pragma once

#include "compute/CHysteresisTrigger.h"
#include "compute/CTvxOnlineGenericCalcFn.h"
#include "dsp/CTvxThreeSampleDerivative.h"

class CTvxOnlineBPCalc : public CTvxOnlineGenericCalcFn
{
public:
    static constexpr int kOutputs = 17;

    explicit CTvxOnlineBPCalc(CTvxOnlineCalcData* data);
    int Eval(const float* row) override;

private:
    // Adds the ended beat to the group; true when the group was reported.
    bool EndBeat(double p);

    CCycleThresholds m_thresholds;
    CTvxThreeSampleDerivative<double> m_p_history;
    double m_rate = 0.0;
    double m_derivative_factor = 0.0;
    double m_dpdt = 0.0;
    int m_pressure_id = 0;
    double m_pmax = 0.0, m_pmin = 0.0, m_dpmax = 0.0, m_dpmin = 0.0;
    double m_mean_sum = 0.0;
    double m_beat_mean = 0.0;
    int64_t m_n = 0;
    int m_phase = -1;
    int64_t m_last_crossing = -1;
    CHysteresisTrigger m_trigger;
    int m_beat_counter = 0;
    double m_beat_rows = 0.0;
    double m_p_at_dpmax = 0.0;
    double m_p_at_dpmin = 0.0;
    int m_group_size = 1;
};
