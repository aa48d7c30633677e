// Small blood-pressure formulas shared by the per-cycle analysis and the live calculator.
#pragma once

// Mean arterial pressure estimated from the systolic and diastolic pressure: the diastole lasts
// about twice as long as the systole, so the diastolic pressure weighs twice.
inline double MeanArterialPressure(double systolic, double diastolic)
{
    return (systolic + 2.0 * diastolic) / 3.0;
}
