// Signals of the PhysioNet recordings in the shared data folder (WFDB format 212: two 12-bit
// samples, two's complement, in three bytes).
#pragma once

#include "support/TestSupport.h"

#include <cstddef>
#include <cstdint>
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
    return ReadFormat212Frames(PhysioNetDir() + "/03700181.dat", {4, 1, 1}, 1,
                               static_cast<std::size_t>(seconds) * 125, 12.84, -1605);
}

// Lead MCL1 (mV, 500 samples per second: four in each of the 125 frames a second) of ICU record
// 03700181, whose QRS complexes point downwards; its first `seconds` seconds.
inline std::vector<float> Record03700181Lead(int seconds)
{
    return ReadFormat212Frames(PhysioNetDir() + "/03700181.dat", {4, 1, 1}, 0,
                               static_cast<std::size_t>(seconds) * 125, 2963.77, 0);
}

// Lead MLII of MIT-BIH Arrhythmia Database record 100 (360 samples per second, 200 units per mV,
// baseline 1024), its first `seconds` seconds. Its reference beats of the first minute lie a
// median of 292 samples (0.811 s) apart.
inline std::vector<float> Record100Lead(int seconds)
{
    return ReadFormat212Signal(PhysioNetDir() + "/100.dat", 0,
                               static_cast<std::size_t>(seconds) * 360, 200.0, 1024);
}

// Lead V5 of record 100 (360 samples per second, 200 units per mV, baseline 1024), its first
// `seconds` seconds.
inline std::vector<float> Record100V5(int seconds)
{
    return ReadFormat212Signal(PhysioNetDir() + "/100.dat", 1, static_cast<std::size_t>(seconds) * 360, 200.0, 1024);
}

// Signal `signal` of Challenge record a103l (250 samples per second; 0 lead II, 7247 units per
// mV; 1 lead V, 10520 units per mV; both baseline 0), its first `seconds` seconds: the file is a
// MAT version 4 matrix of 16-bit little-endian samples, three signals a frame, after a 24-byte
// header. Fewer when the file is shorter or cannot be read.
inline std::vector<float> RecordA103lLead(int signal, int seconds)
{
    std::vector<float> out;
    if (signal < 0 || signal > 1)
        return out;
    const double gain = signal == 0 ? 7247.0 : 1.052e4;
    const std::string bytes = ReadAll(PhysioNetDir() + "/a103l.mat");
    for (std::size_t f = 0; f < static_cast<std::size_t>(seconds) * 250; ++f) {
        const std::size_t at = 24 + 2 * (3 * f + static_cast<std::size_t>(signal));
        if (at + 1 >= bytes.size())
            break;
        const auto value = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
        out.push_back(static_cast<float>(value / gain));
    }
    return out;
}

// Sample positions of the beat annotations of a WFDB annotation file in the MIT format (16-bit
// little-endian words: 6-bit code, 10-bit interval). Rhythm, noise, comment and other non-beat
// entries advance the time but are left out; SKIP, NUM, SUB, CHN and AUX entries are read over.
// Empty when the file cannot be read.
inline std::vector<long> ReadMitBeatAnnotations(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    auto is_beat = [](unsigned code) {
        return (code >= 1 && code <= 13) || code == 25 || code == 30 || code == 34 || code == 35 || code == 38 ||
               code == 41;
    };
    std::vector<long> beats;
    long time = 0;
    std::size_t at = 0;
    while (at + 1 < bytes.size()) {
        const unsigned w = word(at);
        at += 2;
        if (w == 0)
            break;
        const unsigned code = w >> 10;
        const unsigned value = w & 0x3FF;
        if (code == 59) { // SKIP: a 32-bit interval follows, high word first
            if (at + 3 >= bytes.size())
                break;
            const long skip = static_cast<long>(static_cast<std::int32_t>((word(at) << 16) | word(at + 2)));
            at += 4;
            time += skip;
        } else if (code == 63) { // AUX: `value` bytes of text, padded to an even count
            at += value + (value & 1u);
        } else if (code == 60 || code == 61 || code == 62) {
            // NUM, SUB, CHN modify the annotation before them
        } else {
            time += static_cast<long>(value);
            if (is_beat(code))
                beats.push_back(time);
        }
    }
    return beats;
}

} // namespace testsupport
