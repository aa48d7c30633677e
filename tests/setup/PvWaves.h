// A synthetic recording of a conductance catheter over a saline bolus: pressure and volume as
// fractions of their display ranges, one heart cycle every 40 points. The recording starts late
// in cycle 0, so the pressure troughs (the cycle boundaries) fall on 4, 44, 84...;
// within each cycle the volume is largest at the trough and
// smallest at the pressure peak (point 20), and every cycle's volume swing is shifted upward by
// the bolus, so that the end-systolic volumes lie on a line of the end-diastolic ones.
#pragma once

#include <cmath>
#include <vector>

namespace setuptest {

inline constexpr int kPvCycle = 40;
inline constexpr int kPvOffset = 36;

struct PvWaves
{
    std::vector<float> pressure;
    std::vector<float> volume;
};

// The volume fraction of cycle k at point j of that cycle.
inline float PvVolumeAt(int k, int j)
{
    const double centre = 0.4 + 0.04 * k;
    const double swing = 0.2 + 0.01 * k;
    return static_cast<float>(centre + swing * std::cos(2.0 * M_PI * j / kPvCycle));
}

inline PvWaves MakePvWaves(int cycles)
{
    PvWaves waves;
    for (int i = 0; i < cycles * kPvCycle; ++i) {
        const int k = (i + kPvOffset) / kPvCycle, j = (i + kPvOffset) % kPvCycle;
        waves.pressure.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * j / kPvCycle)));
        waves.volume.push_back(PvVolumeAt(k, j));
    }
    return waves;
}

} // namespace setuptest
