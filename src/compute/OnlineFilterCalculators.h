// Per-sample calculators of the integral, derivative, spirometer-volume, QRS-detector, notch,
// FIR/smoothing and template-match channels while recording, and the spirometer gas and
// flow-head correction shared with the stored spirometer.
#pragma once

#include "compute/CTvxIntegrator.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "dsp/CIIRBesselFilter.h"
#include "dsp/CTvxThreeSampleDerivative.h"

#include <vector>

// Gain G, expiratory correction F and temperature ratio Q of a spirometer channel from its
// sub-function and extra parameters (barometric pressure, gas temperature, water-vapour
// pressure, flow-head type, second temperature …, flow-head gain in extra[9]). Extra values
// that are missing give no correction.
struct SpirometerCorrection
{
    double gain = 1.0;
    double expiratory = 1.0;
    double temperature_ratio = 1.0;
    bool table = false;        // flow-head type 3 with a table: the calibration table gives the volume
    bool single_sided = false; // one table for both directions (extra[8] = 2)
};
SpirometerCorrection GetSpirometerCorrection(const CCompChannelSettings& settings);
// The gain of a fixed flow head (type 0, 1 or 2: litres per volt-second of the linearised flow)
// that its calibration field encodes, as the syringe calibration writes it: 1.3 − 2 × field / 1.1,
// times 5 for type 1 and divided by 0.264 for type 2.
double FixedHeadGain(double field, int flow_head);

// Volume added by one sample of flow f through the calibration table of the extra parameters
// (flow step extra[7], coefficients from extra[13] on): expiration weighted by Q and F and, in a
// two-sided table, read from its second half. 0 for a step or table that cannot be used.
double SpirometerTableStep(const SpirometerCorrection& c, const std::vector<double>& extra, double f, double rate);

// One sample of the spirometer's "decay" reset: the volume decays with a time constant of R
// samples; R below 1 keeps nothing. Never changes the volume's sign.
double SpirometerDecay(double volume, int reset_samples);

// Function 2: the running integral of A (see CTvxIntegrator); the baseline grows over its first
// M rows towards their mean.
class CTvxOnlineIntegrator : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineIntegrator(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    CRowSlot m_a;
    CTvxIntegrator m_int;
    int m_baseline_counter = 0;
};

// Function 3: the smoothed three-sample derivative of A, started from zeros.
class CTvxOnlineDerivative : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineDerivative(CCompChannelSettings* settings);
    float Eval(const float* row) override
    {
        m_reg.Push(m_a.Read(row));
        return static_cast<float>(m_reg.Difference() * m_factor);
    }

private:
    CRowSlot m_a;
    CTvxThreeSampleDerivative<double> m_reg;
    double m_factor;
};

// Function 4, sub-functions 0, 1, 2, 7, 8: expired and inspired volume from a flow head.
class CTvxOnlineSpirometerVolume : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineSpirometerVolume(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    CRowSlot m_a;
    int m_baseline_samples = 0;
    double m_volume = 0.0;
    double m_previous = 0.0;
    int m_reset_samples = 0;
    int m_reset_counter = 0;
    double m_half_dt = 0.0;
    double m_baseline = 0.0;
    int m_rows = 0;
    int m_reset_mode = 0;
    double m_gain = 1.0;
    double m_previous_flow = 0.0;
    double m_temperature_ratio = 1.0;
    double m_correction = 1.0;
    SpirometerCorrection m_table;
    std::vector<double> m_table_extra; // copy of the extra parameters when the table is used
    double m_rate = 0.0;
};

// Function 4, sub-functions 3 and 4: computed from stored data only; 0 while recording.
class CTvxOnlineV02Data : public CTvxOnlineGenericFn
{
public:
    using CTvxOnlineGenericFn::CTvxOnlineGenericFn;
};
class CTvxOnlineVC02Data : public CTvxOnlineGenericFn
{
public:
    using CTvxOnlineGenericFn::CTvxOnlineGenericFn;
};

// Function 11, sub-function 8: QRS detector, a product of four successive absolute differences
// smoothed by a two-output recursion.
class CTvxOnlineMOBD_ECGData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineMOBD_ECGData(CCompChannelSettings* settings);
    float Eval(const float* row) override { return static_cast<float>(Calc(m_a.Read(row))); }
    // One detector step; also used sample by sample on stored data.
    double Calc(double x);

private:
    CRowSlot m_a;
    float m_prev_sample = 0.0f;
    float m_d[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // oldest first
    float m_y1 = 0.0f;
    float m_y2 = 0.0f;
    int m_counter = 0;
};

// Function 7, sub-function 1: mains notch at m_param[1] Hz, and at its third harmonic when
// m_param[2] > 0 and the harmonic lies below half the rate.
class CTvxNotchFilterCalculation : public CTvxOnlineGenericFn
{
public:
    explicit CTvxNotchFilterCalculation(CCompChannelSettings* settings);
    float Eval(const float* row) override { return static_cast<float>(m_filter.ClockIn(m_a.Read(row))); }

private:
    CRowSlot m_a;
    CIIRBesselFilter m_filter;
};

// Functions 7 (FIR), 8 (smoothing) and 12 subs 0 … 6 (EEG bands): a FIR filter over A whose
// input line is kept twice over, so the last n inputs are always contiguous. A row gives the
// filter's output for that row at once: the stored channel's filter is centred (each output
// placed (n - 1) / 2 samples back), so the value while recording is the stored channel's value of
// (n - 1) / 2 samples before, the filter's own delay and no more.
class CTvxFilterCalculation : public CTvxOnlineGenericFn
{
public:
    CTvxFilterCalculation(const std::vector<double>& coefficients, CCompChannelSettings* settings);
    float Eval(const float* row) override
    {
        const double x = m_a.Read(row);
        // Before the write, m_in[m_pos] holds the input of n rows ago (0 at the start).
        const double oldest = m_in[m_pos];
        m_in[m_pos] = x;
        m_in[m_pos + m_n] = x;
        double s;
        if (m_uniform) {
            m_running_sum += x - oldest;
            s = m_coef[0] * m_running_sum;
        } else {
            const double* line = &m_in[m_pos];
            s = 0.0;
            for (int i = 0; i < m_n; ++i)
                s += m_coef[i] * line[i];
        }
        if (--m_pos < 0)
            m_pos = m_n - 1;
        return static_cast<float>(s);
    }

private:
    CRowSlot m_a;
    int m_n;
    std::vector<double> m_coef;
    std::vector<double> m_in;
    int m_pos;
    // Every tap equal (the moving average): the sum of the line is kept as a running sum, so a
    // row costs the same whatever the length.
    bool m_uniform = false;
    double m_running_sum = 0.0;
};

// The FIR calculator for the settings' filter design, or the base calculator (always 0) when
// the tap count is not a usable number.
CTvxOnlineGenericFn* CreateFilterCalculation(CCompChannelSettings* settings);

// Function 16: the largest of the last n samples when each lies within its bounds, else 0.
class CTvxOnlineTemplateData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineTemplateData(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    CRowSlot m_a;
    int m_n = 0;
    // Copies of the bound lists: the settings' extra parameters may be replaced while recording.
    std::vector<double> m_upper;
    std::vector<double> m_lower;
    std::vector<double> m_window;
    int m_pos = 0;
};
