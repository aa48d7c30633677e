// Display-point signals for the automatic-marking set-up tests, with the indices of their
// features known from how they are built, and display channels that hold them.
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/PerCycleSignals.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"

namespace automarktest {

// An ECG over 3000 display points with R waves at these points (P, Q, S and T waves around each).
inline const std::vector<long> R_WAVES = {500, 1300, 2100, 2800};
inline std::deque<float> EcgPoints(long size = 3000)
{
    return signals::Ecg(size, R_WAVES, signals::EcgOptions{});
}

// A pressure of 10 to 90 with peaks at 200 + 500 k and minima at 450 + 500 k (500 points a cycle);
// 1900 points end on a fall, after the peak at 1700.
inline float Pressure(int i)
{
    return static_cast<float>(50.0 - 40.0 * std::cos(2.0 * signals::PI * (i + 50) / 500.0));
}
inline std::deque<float> PressurePoints(int size = 1900)
{
    std::deque<float> points;
    for (int i = 0; i < size; ++i)
        points.push_back(Pressure(i));
    return points;
}

// Puts `points` into the display buffer of `channel` (the class-wide point count becomes their
// number) and sets its display scale.
inline void FillDisplay(CDisplayChannel& channel, const std::deque<float>& points, double ymax, double ymin)
{
    channel.ReserveDataSize(static_cast<int>(points.size()), 1);
    for (float v : points)
        channel.AddData(v);
    if (CChannelUnitsSettings* units = channel.GetUnitsSettings()) {
        units->m_scale_max = ymax;
        units->m_scale_min = ymin;
    }
    channel.SetScale(ymax, ymin);
}

// A display channel of its own units, holding `points` over ymin..ymax.
struct OwnedChannel
{
    OwnedChannel(const std::deque<float>& points, double ymax, double ymin)
        : units(std::make_unique<CChannelUnitsSettings>()),
          channel(std::make_unique<CDisplayChannel>(0, 0, units.get(), nullptr))
    {
        FillDisplay(*channel, points, ymax, ymin);
    }
    std::unique_ptr<CChannelUnitsSettings> units;
    std::unique_ptr<CDisplayChannel> channel;
};

} // namespace automarktest
