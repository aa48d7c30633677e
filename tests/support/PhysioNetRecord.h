// Signals of the PhysioNet recordings in the shared data folder (WFDB format 212: two 12-bit
// samples, two's complement, in three bytes).
#pragma once

#include "support/TestSupport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The first `frames` frames of one signal of a format-212 file whose frames hold
// `samples_per_frame` [k] samples of signal k in turn (a "212x4" header entry is 4), every sample
// of `signal` in its frame, in physical units. Fewer when the file is shorter or cannot be read.
inline std::vector<float> ReadFormat212Frames(const std::string& path, const std::vector<int>& samples_per_frame,
                                              int signal, std::size_t frames, double gain, int baseline)
{
    std::vector<float> out;
    if (signal < 0 || static_cast<std::size_t>(signal) >= samples_per_frame.size())
        return out;
    std::size_t frame_size = 0, offset = 0;
    for (std::size_t k = 0; k < samples_per_frame.size(); ++k) {
        if (k == static_cast<std::size_t>(signal))
            offset = frame_size;
        frame_size += static_cast<std::size_t>(samples_per_frame[k]);
    }
    const std::string bytes = ReadAll(path);
    for (std::size_t f = 0; f < frames; ++f)
        for (int s = 0; s < samples_per_frame[static_cast<std::size_t>(signal)]; ++s) {
            const std::size_t index = f * frame_size + offset + static_cast<std::size_t>(s);
            const std::size_t at = 3 * (index / 2);
            if (at + 2 >= bytes.size())
                return out;
            const auto b0 = static_cast<unsigned char>(bytes[at]);
            const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
            const auto b2 = static_cast<unsigned char>(bytes[at + 2]);
            int sample = index % 2 == 0 ? (b0 | ((b1 & 0x0F) << 8)) : (b2 | ((b1 & 0xF0) << 4));
            if (sample >= 2048)
                sample -= 4096;
            out.push_back(static_cast<float>((sample - baseline) / gain));
        }
    return out;
}

// The first `frames` samples of signal `signal` (0 or 1) of a two-signal format-212 file, in
// physical units: (sample - baseline) / gain. Fewer when the file is shorter or cannot be read.
inline std::vector<float> ReadFormat212Signal(const std::string& path, int signal, std::size_t frames,
                                              double gain, int baseline)
{
    return ReadFormat212Frames(path, {1, 1}, signal, frames, gain, baseline);
}

// The arterial pressure (mmHg, 125 samples per second) of ICU record 03700181, whose frames hold
// four ECG samples, one pressure and one respiration sample; its first `seconds` seconds.
inline std::vector<float> Record03700181Pressure(int seconds)
{
    return ReadFormat212Frames(SharedDataDir() + "/physionet/03700181.dat", {4, 1, 1}, 1,
                               static_cast<std::size_t>(seconds) * 125, 12.84, -1605);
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
