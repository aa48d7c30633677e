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
    // The output weights are added, so a stable low-pass has a negative a2. The histories keep
    // the two previous inputs and outputs; the newest output is the value returned.
    struct Stage
    {
        double b0, b1, b2, a1, a2;
        double x1, x2; // x[n-1], x[n-2]
        double y1, y2; // y[n-1], y[n-2]

        double Clock(double in)
        {
            const double out = b0 * in + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            return out;
        }
    };

    const Stage& GetStage(int i) const { return m_stage[i]; }

private:
    Stage m_stage[2];
};
