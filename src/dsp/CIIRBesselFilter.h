// Two cascaded second-order IIR sections (biquads) that filter one sample at a time: a four-pole
// Bessel low-pass (or its high-pass mirror), a pair of mains notches, or a pass-through.
#pragma once

class CIIRBesselFilter
{
public:
    CIIRBesselFilter();

    // Pass-through: b0 = 1, every other coefficient 0 in both stages; all histories cleared.
    void Reset();

    // Runs x through stage 1 and the result through stage 2; returns the stage 2 output.
    double ClockIn(double x)
    {
        const double y1 = m_stage[0].Clock(x);
        return m_stage[1].Clock(y1);
    }

    // Four-pole Bessel design at `ratio` cycles per sample: mode 0 low-pass, mode 1 high-pass,
    // any other mode pass-through. A ratio above 0.264 leaves the filter pass-through. Returns 1.
    int SetOnlineFilter(double ratio, int mode);

    // Notch at `ratio` cycles per sample in stage 1, and at ratio * harmonic in stage 2 when
    // harmonic > 0 and that frequency lies below half the sample rate. Returns 1.
    int SetNotchFilter(double ratio, int harmonic);

    // One section: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2].
    // The output weights are added, so a stable low-pass has a negative a2.
    struct Stage
    {
        double b0, b1, b2, a1, a2;
        double x[3]; // x[n-2], x[n-1], x[n]
        double y[3]; // y[n-2], y[n-1], y[n]

        double Clock(double in)
        {
            x[0] = x[1];
            x[1] = x[2];
            x[2] = in;
            y[0] = y[1];
            y[1] = y[2];
            y[2] = b0 * x[2] + b1 * x[1] + b2 * x[0] + a1 * y[1] + a2 * y[0];
            return y[2];
        }
    };

    const Stage& GetStage(int i) const { return m_stage[i]; }

private:
    Stage m_stage[2];
};
