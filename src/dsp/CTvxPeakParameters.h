// Measurement of one pulse or evoked response in a run of samples: baseline, positive and negative
// peaks, extremes of the smoothed derivative, the crossings of three amplitude levels on the way up
// and down, and from them rise and fall times and slopes, widths, latency and plateau.
//
// The object measures once, in its constructor; the results are then read from its fields (sample
// counts and positions in the data deque) or through the getters (seconds).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class CTvxPeakParameters
{
public:
    // Entries of the parameter vector (0 … 3 are not used here).
    static constexpr int PARAM_POLARITY = 4;       // > 0: negative-going pulse
    static constexpr int PARAM_BASELINE_TIME = 5;  // seconds averaged for the baseline
    static constexpr int PARAM_TOP_LEVEL = 6;      // percent of the amplitude
    static constexpr int PARAM_MID_LEVEL = 7;
    static constexpr int PARAM_LOW_LEVEL = 8;
    static constexpr int PARAM_COUNT = 9;

    // Measures data[start] … data[start + count - 1]. A count running past the end of the data is
    // cut to what it holds; a start outside the data, no or too short a parameter vector, or a
    // rate that is not a finite positive number leave every result 0.
    CTvxPeakParameters(const std::deque<float>& data, int count, const std::vector<double>* parameters,
                       double rate, int start);
    virtual ~CTvxPeakParameters() = default;

    void Calculate();

    // Sample counts in seconds; 0 when there is no rate.
    double GetPulseWidthLow() const { return Seconds(m_width_low); }
    double GetPulseWidthMid() const { return Seconds(m_width_mid); }
    double GetPulseWidthTop() const { return Seconds(m_width_top); }
    double GetLatency() const { return Seconds(m_latency); }
    double GetRiseTime() const { return Seconds(m_rise_time); }
    double GetFallTime() const { return Seconds(m_fall_time); }

    double m_max;                 // largest sample minus the baseline
    double m_min;                 // smallest sample minus the baseline
    int32_t m_max_index;          // positions of those samples in the data (first occurrence)
    int32_t m_min_index;
    double m_max_deriv;           // extremes of the smoothed derivative, units per second
    double m_min_deriv;
    int32_t m_max_deriv_index;    // counted from the start of the run
    int32_t m_min_deriv_index;
    double m_baseline;
    int32_t m_start;
    double m_rise_slope;          // amplitude change per sample between low and top crossings
    double m_fall_slope;
    double m_plateau;             // sample midway between the mid-level crossings, minus baseline
    int32_t m_latency;            // in samples
    int32_t m_rise_time;
    int32_t m_fall_time;
    int32_t m_width_low;
    int32_t m_width_mid;
    int32_t m_width_top;
    const std::deque<float>& m_data;
    const std::vector<double>* m_parameters;
    int32_t m_count;
    double m_rate;

    // Level crossings (positions in the data) from which times and widths follow.
    int32_t m_low_rise;
    int32_t m_mid_rise;
    int32_t m_top_rise;
    int32_t m_top_fall;
    int32_t m_mid_fall;
    int32_t m_low_fall;

private:
    double Seconds(int32_t samples) const
    {
        return m_rate > 0.0 ? samples / m_rate : 0.0;
    }
    void ClearResults();
};
