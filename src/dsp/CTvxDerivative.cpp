/*
 * Slides the difference registers over the input once, storing each slope three places back, near
 * the window's centre, then overwrites both ends.
 */
#include "dsp/CTvxDerivative.h"

void CTvxDerivative::CalcDerivative(const std::deque<float>& in, std::deque<float>& out, float rate,
                                    long pad, unsigned int n, long tail)
{
    const long count = static_cast<long>(n);
    if (n < 6 || in.size() < n || out.size() < n)
        return;
    // pad >= 1 keeps the first output index (pad - 1) inside the deque.
    if (pad < 1 || tail < 0 || pad + 2 >= count - tail)
        return;

    CTvxThreeSampleDerivative<float> reg(in[0]);
    for (long i = 0; i <= pad + 1; ++i)
        reg.Push(in[i]);
    for (long i = pad + 2; i < count - tail; ++i) {
        reg.Push(in[i]);
        // A ramp rising 1 per sample gives a difference of 9, so the result is rate.
        const float d = static_cast<float>(reg.Difference() * rate / 9.0);
        out[i - 3] = d;
        const double dd = d;
        if (dd > m_max)
            m_max = dd;
        if (dd < m_min)
            m_min = dd;
    }
    // Slot pad - 1, computed above, is overwritten too, but its value already counted towards the
    // extremes.
    for (long j = 0; j < pad; ++j) {
        out[j] = out[pad];
        out[count - 1 - j] = out[count - pad - 1];
    }
}
