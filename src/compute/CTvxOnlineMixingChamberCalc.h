// Live gas exchange from a metabolic mixing chamber: CO2 (record channel 0), O2 (1) and the
// cumulative expired volume (2).
//
// No breath detection: the O2 and CO2 concentrations are averaged over fixed windows of W rows
// (parameter [0] seconds × rate) and the expired volume of the window is the volume channel's
// change over it. At each window end the Haldane transformation gives the record's 12 outputs:
//   0 window number, 1 time (s), 2 VO2 and 3 VCO2 (L/min), 4 and 5 per body weight
//   (ml/kg/min), 6 RER (kept when VO2 is 0), 7 REE (kcal/day), 8 METS, 9 FeO2 (%),
//   10 FeCO2 (%), 11 VE (L/min).
// Eval always returns 0; consumers see a new row through the published results.
#pragma once

#include "compute/CTvxOnlineGenericCalcFn.h"

class CTvxOnlineMixingChamberCalc : public CTvxOnlineGenericCalcFn
{
public:
    static constexpr int kOutputs = 12;

    explicit CTvxOnlineMixingChamberCalc(CTvxOnlineCalcData* data);
    int Eval(const float* row) override;

private:
    int64_t m_rows_in_window = 0;
    // Rows per window; below 1 the calculator reports nothing.
    int64_t m_window = 0;
    double m_fio2 = 0.0, m_fico2 = 0.0;
    double m_fn2i = 0.0, m_fn2e = 0.0;
    double m_weight = 0.0;
    double m_o2_sum = 0.0, m_co2_sum = 0.0;
    double m_window_start_volume = 0.0;
    int m_co2_id = 0, m_o2_id = 0, m_volume_id = 0;
    int64_t m_rows = 0;
    int m_window_counter = 0;
    double m_rate = 0.0;
};
