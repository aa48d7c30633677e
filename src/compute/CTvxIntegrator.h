// Running trapezoidal integral with a baseline and reset modes, shared by the integral channel
// on stored data (CalculateInt over a whole series) and its per-sample calculator while
// recording (Step, one sample at a time). The two differ only in how the baseline is formed:
// the stored form subtracts the finished mean of the first samples from the start, the
// per-sample form builds the mean as the rows arrive.
#pragma once

#include "model/CCompChannelSettings.h"

#include <deque>

class CTvxIntegrator
{
public:
    // Reset modes (m_param[2]).
    enum { NO_RESET = 0, RESET_AFTER = 1, RESET_EVERY_CYCLE = 2, TIME_CONSTANT = 3, AVERAGE = 4, NO_RESET_2 = 5 };

    explicit CTvxIntegrator(const CCompChannelSettings* settings);

    // Integrates in[0 … count-1] into out (which holds at least count values). Returns 0.
    int CalculateInt(const std::deque<float>& in, std::deque<float>& out, int count);

    // One sample: the reset step on the baseline-corrected sample d = x - m_baseline, then the
    // sample's trapezoid. Returns the output for this sample, which is the integral up to the
    // previous sample (or the last completed interval's integral in "Average" mode).
    double Step(double x);

    double m_integral = 0.0;
    double m_previous = 0.0;
    int m_reset_samples = 0;
    int m_counter = 0;
    int m_reset_mode = 0;
    double m_half_dt = 0.0;
    int m_kind = 0;
    int m_baseline_samples = 0;
    double m_baseline = 0.0;
    double m_rate = 0.0;
    double m_output = 0.0;

private:
    // Per-sample factor of the "Time Constant" leak: e^(-1/N), 0 when N is below 1.
    double m_leak = 0.0;
};

// Multiplies a reset interval or count by a rate and truncates like the settings dialogs do,
// keeping values that are not finite or do not fit an int at 0.
int SamplesFor(double rate, double seconds);
