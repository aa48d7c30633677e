// Pressure waves of known beats for the blood-pressure tests: 800 points per beat at 1000 points
// per second (75 beats per minute), the data starting mid-beat so that the beat minima lie at
// 400 + k * 800.
#pragma once

#include <cmath>

#include "dsp/PerCycleSignals.h"
#include "model/COfflineCalcData.h"

namespace bpwaves {

constexpr long kBeat = 800;
constexpr long kShift = 400;

// Arterial 120/80: a half-cosine rise over 150 points and a half-cosine fall over the rest.
inline double ArterialBeat(long i)
{
    const long phi = (i + kShift) % kBeat;
    if (phi < 150)
        return 80.0 + 40.0 * (1.0 - std::cos(signals::PI * phi / 150.0)) / 2.0;
    return 80.0 + 40.0 * (1.0 + std::cos(signals::PI * (phi - 150) / (kBeat - 150.0))) / 2.0;
}

// Ventricular: filling 0 to 8, systolic rise to 100, then 100 exp(-t / 40 ms), on the same beats.
inline double VentricularBeat(long i)
{
    const double ms = static_cast<double>((i + kShift) % kBeat);
    if (ms < 200)
        return 8.0 * ms / 200.0;
    if (ms < 300)
        return 8.0 + 92.0 * (1.0 - std::cos(signals::PI * (ms - 200) / 100.0)) / 2.0;
    return 100.0 * std::exp(-(ms - 300) / 40.0);
}

// The blood-pressure module's settings as the tests use them: pressure 1 on channel 0, the
// derivative-based search at `sensitivity`, relaxation and recovery levels of 5 and 50 %, dP/dt at
// 5 and 10 mmHg; `second_ventricular` makes pressure 2 a ventricular pressure.
inline COfflineCalcData BpRecord(double sensitivity = 5.0, bool second_ventricular = false)
{
    COfflineCalcData s;
    s.m_analysis_type = 1;
    s.m_channels = {0, 1, 1000, 1000, 1000};
    s.m_params.assign(36, 0.0);
    for (int k = 0; k < 4; ++k) {
        s.m_params[7 * k + 0] = 5.0;
        s.m_params[7 * k + 1] = 5.0;
        s.m_params[7 * k + 2] = 50.0;
        s.m_params[7 * k + 3] = 5.0;
        s.m_params[7 * k + 4] = 10.0;
    }
    s.m_params[7 + 5] = second_ventricular ? 1.0 : 0.0;
    s.m_params[34] = sensitivity;
    s.m_params[35] = 1.0;
    return s;
}

} // namespace bpwaves
