// The three-sample running derivative shared by every derivative in the program: the streaming
// accumulator (CTvxDerivativeMath), the stored-run derivative (CTvxDerivative) and the derivative
// computed channels build on these registers.
//
// After each sample the derivative is
//     (v[t] + v[t-1] + v[t-2] - v[t-3] - v[t-4] - v[t-5]) * rate / 9,
// the difference of two three-sample means three samples apart divided by the three-sample
// interval. The registers are primed with one value, so until six samples have been pushed the
// history is the constant extension of that value.
#pragma once

template <typename Real>
class CTvxThreeSampleDerivative
{
public:
    explicit CTvxThreeSampleDerivative(Real first = Real(0)) { Prime(first); }

    // Fills every sample register with `first` and every sum register with three times it.
    void Prime(Real first)
    {
        m_sample[0] = m_sample[1] = m_sample[2] = first;
        m_sum = first + first + first;
        m_prev_sum[0] = m_prev_sum[1] = m_prev_sum[2] = m_sum;
    }

    // Shifts `v` in: the oldest sample and the oldest three-sample sum drop out.
    void Push(Real v)
    {
        m_sample[0] = m_sample[1];
        m_sample[1] = m_sample[2];
        m_sample[2] = v;
        m_prev_sum[2] = m_prev_sum[1];
        m_prev_sum[1] = m_prev_sum[0];
        m_prev_sum[0] = m_sum;
        m_sum = m_sample[0] + m_sample[1] + m_sample[2];
    }

    // Current three-sample sum minus the sum three samples earlier (not yet scaled).
    Real Difference() const { return m_sum - m_prev_sum[2]; }
    // The signal at the moment the difference is the slope of, two and a half samples back: the
    // mean of v[t-2] and v[t-3]. A value that goes with the slope is taken here, not at v[t].
    Real Centre() const { return (m_sample[0] + (m_prev_sum[0] - m_sample[0] - m_sample[1])) / Real(2); }

private:
    Real m_sample[3];   // last three samples, oldest first
    Real m_sum;         // sum of the last three samples
    Real m_prev_sum[3]; // the three sums before the current one, newest first
};
