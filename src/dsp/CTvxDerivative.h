// The smoothed three-sample derivative over a whole stored run, with the edges filled.
#pragma once

#include <deque>

#include "dsp/CTvxThreeSampleDerivative.h"

class CTvxDerivative
{
public:
    CTvxDerivative() = default;

    // Writes the derivative of in[0 … n-1] (rate in samples per second) into out[0 … n-1].
    // The registers are primed with in[0] and the first `pad` + 2 samples are pushed without
    // output; every later sample i below n - `tail` gives out[i - 3]. Then the first `pad`
    // outputs take out[pad] and the last `pad` take out[n - pad - 1].
    // Does nothing when n < 6, either deque holds fewer than n values, pad < 1, tail < 0 or
    // pad + 2 >= n - tail. The extremes of every written value update m_max and m_min, which
    // keep their values across calls.
    void CalcDerivative(const std::deque<float>& in, std::deque<float>& out, float rate, long pad,
                        unsigned int n, long tail);

    double Max() const { return m_max; }
    double Min() const { return m_min; }

    // Largest and smallest derivative over every run since construction (start at 0).
    double m_max = 0.0;
    double m_min = 0.0;
};
