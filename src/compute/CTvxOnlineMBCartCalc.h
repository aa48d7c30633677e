// Live breath-by-breath gas exchange from a metabolic cart: CO2 (record channel 0), O2 (1) and
// volume (2).
//
// Breaths are upward crossings of the CO2 through the two cycle thresholds. Per breath the
// calculator keeps the O2 minimum, the CO2 maximum, the volume range (tidal volume), the breath
// rate and the time of the breath's end; every N breaths (parameter [6]) it reports their means
// and the derived values to the record's 13 outputs:
//   0 report number, 1 time (s, mean of the breath ends), 2 VO2 and 3 VCO2 (L/min),
//   4 and 5 VO2 and VCO2 per body weight (ml/kg/min), 6 RER, 7 REE (kcal/day), 8 METS,
//   9 FeO2 (mean O2 minimum, %), 10 FeCO2 (mean CO2 maximum, %), 11 TV (L), 12 RR (per min).
// VO2 = RR × (FiO2 − FeO2) / 100 × TV, VCO2 = RR × (FeCO2 − FiCO2) / 100 × TV,
// REE = 1000 × (5.46 × VO2 + 1.75 × VCO2), METS = relative VO2 / 3.5.
#pragma once

#include "compute/CHysteresisTrigger.h"
#include "compute/CTvxOnlineGenericCalcFn.h"

class CTvxOnlineMBCartCalc : public CTvxOnlineGenericCalcFn
{
public:
    static constexpr int kOutputs = 13;

    explicit CTvxOnlineMBCartCalc(CTvxOnlineCalcData* data);
    int Eval(const float* row) override;

private:
    void ResetTrackers();
    void WriteReport();

    CCycleThresholds m_thresholds;
    CHysteresisTrigger m_trigger;
    int m_report_counter = 0;
    int64_t m_last_crossing = 0;
    int m_phase = -1;
    int m_co2_id = 0, m_o2_id = 0, m_volume_id = 0;
    int64_t m_n = 0;
    double m_rate = 0.0;
    double m_breath_rows = 0.0;
    double m_co2_max = 0.0, m_co2_min = 0.0, m_o2_max = 0.0, m_o2_min = 0.0;
    double m_volume_max = 0.0, m_volume_min = 0.0;
    // Breaths per report (below 1: no reports) and breaths still to collect.
    int m_breaths_per_report = 0;
    int m_to_collect = 0;
    double m_fio2 = 0.0, m_fico2 = 0.0, m_weight = 0.0;
    // O2 minima, CO2 maxima, tidal volumes, breath rates, breath-end times.
    double m_sum_o2 = 0.0, m_sum_co2 = 0.0, m_sum_tv = 0.0, m_sum_rows = 0.0, m_sum_time = 0.0;
};
