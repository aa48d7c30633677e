// Periodic-cycle kernel over stored series: finds cycles with two thresholds on a detector
// series and turns each cycle into one value held from its end on (rate, frequency, period, cyclic
// maximum, minimum and mean, derivative extremes, RMS, amplitude, count, change of the period).
// It also gives the beat-to-beat change of the R-R interval and the breath-by-breath gas uptake.
//
// A cycle begins when the detector reaches the upper threshold and lasts while it stays at or
// above the lower one; within it the index of the largest data value is taken. The larger of
// the two thresholds is always the upper one.
#pragma once

#include "model/CCompChannelSettings.h"

#include <deque>
#include <vector>

class CTvxPeriodic
{
public:
    explicit CTvxPeriodic(const CCompChannelSettings& settings);
    virtual ~CTvxPeriodic() = default;

    // Fills m_max_indices with the data maximum of every cycle (increasing, never index 0). The
    // search covers the samples both series hold, at most count. Returns 0.
    int FindMaxIndices(const std::deque<float>& data, const std::deque<float>& detector, int count);
    // Five-point smoothed slope (three-sample sums three apart, times rate / 9); the three
    // samples at each end repeat the nearest computed one. Does nothing when count <= 6.
    int CalculateDerivative(const std::deque<float>& in, std::deque<float>& out, int count);
    // One value per cycle, by m_type, shown from the cycle's end until the next cycle ends (0
    // before the first cycle has ended); see the source for the table.
    int CalculatePeriodic(const std::deque<float>& data, const std::deque<float>& detector, std::deque<float>& out,
                          int count);
    // Beat-to-beat change of the R-R interval in seconds, the series detecting its own cycles.
    int CalculateDeltaRR(const std::deque<float>& data, std::deque<float>& out, int count);
    // Breath-by-breath oxygen uptake (m_type 3) or carbon-dioxide output (4).
    int CalculateMetabolicOutput(const std::deque<float>& gas, const std::deque<float>& volume,
                                 std::deque<float>& out, int count);

    const std::vector<long>& GetMaxIndices() const { return m_max_indices; }

    float m_upper_threshold;
    float m_lower_threshold;
    int m_type;
    std::vector<long> m_max_indices;
    float m_rate;
    float m_max_interval;
    float m_min_interval;
    std::vector<double> m_extra_param;
};
