// Formulas shared by every blood-pressure measurement (per-cycle analysis and the live toolbar).
#pragma once

// Mean arterial pressure estimated from the systolic (maximum) and diastolic (minimum) pressure
// of a cycle: one third systolic plus two thirds diastolic, since the heart spends about two
// thirds of the cycle in diastole.
inline double MeanArterialPressure(double pmax, double pmin)
{
    return (pmax + 2.0 * pmin) / 3.0;
}
