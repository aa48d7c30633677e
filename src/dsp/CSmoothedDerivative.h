// The display derivative the analysis modules draw and scale their detection thresholds with:
// one pass over display values through the registers of CTvxThreeSampleDerivative primed with 0,
// so values before the first point count as 0:
//     d(i) = (v[i] + v[i-1] + v[i-2] - v[i-3] - v[i-4] - v[i-5]) * rate / 9.
// The first points carry that start-up step, so the extremes are taken from point 10 on; with
// `zero_head` the first ten values themselves are written as 0.
#pragma once

#include <cstddef>
#include <vector>

#include "dsp/CTvxThreeSampleDerivative.h"

class CSmoothedDerivative
{
public:
    static constexpr std::size_t kHeadPoints = 10;

    explicit CSmoothedDerivative(double rate, bool zero_head = false) : m_rate(rate), m_zero_head(zero_head) {}

    // Takes the next display value and returns the derivative at it.
    double Push(double v)
    {
        m_registers.Push(v);
        const std::size_t i = m_count++;
        const double d = m_registers.Difference() * m_rate / 9.0;
        if (i < kHeadPoints)
            return m_zero_head ? 0.0 : d;
        if (d > m_max)
            m_max = d;
        if (d < m_min)
            m_min = d;
        return d;
    }

    // Largest and smallest derivative from point 10 on; both 0 until then.
    double Max() const { return m_max; }
    double Min() const { return m_min; }
    std::size_t Count() const { return m_count; }

    // The derivative of a whole series (any container of numbers) into `out`.
    template <typename Series>
    void Run(const Series& values, std::vector<float>& out)
    {
        out.clear();
        out.reserve(values.size());
        for (const auto v : values)
            out.push_back(static_cast<float>(Push(static_cast<double>(v))));
    }

private:
    CTvxThreeSampleDerivative<double> m_registers{0.0};
    double m_rate;
    bool m_zero_head;
    std::size_t m_count = 0;
    double m_max = 0.0;
    double m_min = 0.0;
};
