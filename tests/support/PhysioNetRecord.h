// Signals of the PhysioNet recordings in the shared data folder (WFDB format 212: two 12-bit
// samples, two's complement, in three bytes).
#pragma once

#include "support/TestSupport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The first `frames` samples of signal `signal` (0 or 1) of a two-signal format-212 file, in
// physical units: (sample - baseline) / gain. Fewer when the file is shorter or cannot be read.
inline std::vector<float> ReadFormat212Signal(const std::string& path, int signal, std::size_t frames,
                                              double gain, int baseline)
{
    const std::string bytes = ReadAll(path);
    std::vector<float> out;
    for (std::size_t f = 0; f < frames && 3 * f + 2 < bytes.size(); ++f) {
        const auto b0 = static_cast<unsigned char>(bytes[3 * f]);
        const auto b1 = static_cast<unsigned char>(bytes[3 * f + 1]);
        const auto b2 = static_cast<unsigned char>(bytes[3 * f + 2]);
        int sample = signal == 0 ? (b0 | ((b1 & 0x0F) << 8)) : (b2 | ((b1 & 0xF0) << 4));
        if (sample >= 2048)
            sample -= 4096;
        out.push_back(static_cast<float>((sample - baseline) / gain));
    }
    return out;
}

// Lead MLII of MIT-BIH Arrhythmia Database record 100 (360 samples per second, 200 units per mV,
// baseline 1024), its first `seconds` seconds. Its reference beats of the first minute lie a
// median of 292 samples (0.811 s) apart.
inline std::vector<float> Record100Lead(int seconds)
{
    return ReadFormat212Signal(SharedDataDir() + "/physionet/100.dat", 0,
                               static_cast<std::size_t>(seconds) * 360, 200.0, 1024);
}

} // namespace testsupport
