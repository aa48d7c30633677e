// Relaxation time constants of a falling signal (a ventricular pressure, a calcium transient),
// fitted to samples collected from the steepest fall onwards. Times are in milliseconds and
// slopes in signal units per millisecond, so every constant comes out in milliseconds; a fit
// that yields no coefficients leaves -1.
#pragma once

#include "dsp/CCurveFit.h"

#include <vector>

struct RelaxationConstants
{
    double weiss = -1.0;    // exponential y = c0·exp(c1·t): -1 / c1
    double logistic = -1.0; // exponential with offset y = c0·exp(c1·t) + c2: -1 / c1
    double glantz = -1.0;   // straight line of the slope against the level: -1 / c1
};

inline RelaxationConstants FitRelaxation(std::vector<double>& time, std::vector<double>& level,
                                         std::vector<double>& slope)
{
    RelaxationConstants out;
    CCurveFit fit;
    std::vector<double> c;
    double r = 0.0;
    double residual = 0.0;
    fit.FitData(3, time, level, r, residual, c, 1);
    if (c.size() >= 2 && c[1] != 0.0)
        out.weiss = -1.0 / c[1];
    fit.FitData(4, time, level, r, residual, c, 1);
    if (c.size() >= 3 && c[1] != 0.0)
        out.logistic = -1.0 / c[1];
    fit.FitData(0, level, slope, r, residual, c, 1);
    if (c.size() >= 2 && c[1] != 0.0)
        out.glantz = -1.0 / c[1];
    return out;
}
