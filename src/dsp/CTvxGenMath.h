// Streaming accumulators that turn a run of samples into region measurements. Construct one with
// the first point, feed every point of the region in order with AddData (the first point again
// included), then read the results. They allocate nothing and live on the caller's stack.
#pragma once

#include <cstdint>

#include "dsp/CTvxThreeSampleDerivative.h"

// Statistics of one channel over a region: extremes, mean, RMS, standard deviation, rises through
// zero, trapezoidal integrals and areas.
class CTvxGenMath
{
public:
    explicit CTvxGenMath(double first);

    void AddData(double value)
    {
        if (value > m_max) {
            m_max = value;
            m_max_index = m_count;
        }
        if (value < m_min)
            m_min = value;
        m_sum_abs += value < 0 ? -value : value;
        m_sum += value;
        m_sum_sq += static_cast<long double>(value * value);
        ++m_count;
        if (value > 0) {
            if (m_at_or_below_zero) {
                ++m_crossings;
                m_at_or_below_zero = false;
            }
        } else {
            m_at_or_below_zero = true;
        }
    }

    double Max() const { return m_max; }
    double Min() const { return m_min; }
    int MaxIndex() const { return static_cast<int>(m_max_index); }
    double Mean() const;
    double RMS() const;
    double STDDEV() const;
    // Number of values above zero that follow a value at or below zero.
    double NumEvents() const { return static_cast<double>(m_crossings); }

    // Trapezoidal integrals over the region in value * seconds; `rate` in samples per second,
    // `last` the last value of the region. A rate that is not a positive number gives 0.
    double Int(double rate, double last) const;
    double AbsInt(double rate, double last) const;
    // Integral of (value - first value): the area above the horizontal line through the first
    // value.
    double Area(double rate, double last) const;
    double AbsArea(double rate, double last) const;

private:
    double m_max;
    double m_min;
    double m_max_index = 0.0;
    double m_sum = 0.0;
    long double m_sum_sq = 0.0L;
    double m_sum_abs = 0.0;
    double m_base;
    int32_t m_crossings = 0;
    bool m_at_or_below_zero = false;
    int32_t m_count = 0;
};

// The smoothed time derivative of one channel, sample by sample, with its extremes and mean.
class CTvxDerivativeMath
{
public:
    CTvxDerivativeMath(double first, double rate);

    // Returns the derivative at this sample, in value units per second.
    double AddData(double value)
    {
        m_reg.Push(value);
        const double d = m_reg.Difference() * m_rate / 9.0;
        if (d > m_max) {
            m_max = d;
            m_max_index = m_count;
        }
        if (d < m_min) {
            m_min = d;
            m_min_index = m_count;
        }
        m_sum += d;
        ++m_count;
        return d;
    }

    double Max() const { return m_max; }
    double Min() const { return m_min; }
    double Mean() const { return m_count > 0 ? m_sum / m_count : 0.0; }
    int MaxIndex() const { return m_max_index; }
    int MinIndex() const { return m_min_index; }

private:
    double m_max;
    double m_min;
    double m_sum = 0.0;
    CTvxThreeSampleDerivative<double> m_reg;
    int32_t m_count = 0;
    int32_t m_max_index = 0;
    int32_t m_min_index = 0;
    double m_rate;
};

// Statistics of a curve given as (x, y) points: extremes, means, path length and areas.
class CTvxXYGenMath
{
public:
    CTvxXYGenMath(double x0, double y0);

    void AddData(double x, double y);

    double MaxX() const { return m_max_x; }
    double MinX() const { return m_min_x; }
    double MaxY() const { return m_max_y; }
    double MinY() const { return m_min_y; }
    double MeanX() const { return m_count > 0 ? m_sum_x / m_count : 0.0; }
    double MeanY() const { return m_count > 0 ? m_sum_y / m_count : 0.0; }
    double Length() const { return m_length; }
    // Sum of trapezoids between the curve and y = 0 over |dx|.
    double AreaZero() const { return m_area_zero; }
    // Signed trapezoid sum over dx: the area enclosed by a closed loop.
    double AreaLoop() const { return m_area_loop; }
    // AreaZero less (count - 1) times the first y.
    double AreaY1() const { return m_area_zero - (m_count - 1) * m_first_y; }

private:
    double m_max_x, m_min_x;
    double m_max_y, m_min_y;
    double m_sum_x = 0.0, m_sum_y = 0.0;
    double m_prev_x, m_prev_y;
    double m_first_y;
    double m_area_zero = 0.0, m_area_loop = 0.0, m_length = 0.0;
    int32_t m_count = 0;
};

// The slope dy/dx between successive (x, y) points with its extremes and mean. A point with the
// same x as the previous one is skipped; after the first point it marks the slope as infinite.
class CTvxXYDerivativeMath
{
public:
    CTvxXYDerivativeMath(double x0, double y0);

    void AddData(double x, double y);

    double Max() const { return m_max; }
    double Min() const { return m_min; }
    double Mean() const { return m_count > 0 ? m_sum / m_count : 0.0; }
    bool IsInfinite() const { return m_infinite; }

private:
    double m_prev_x, m_prev_y;
    double m_max = 0.0, m_min = 0.0;
    double m_sum = 0.0;
    int32_t m_count = 0;
    bool m_infinite = false;
};
