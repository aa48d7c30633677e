// The wire formats of the Oriole family units, as pure functions: the sample clock and converter
// filter chosen from the scan rate, the 64-byte stimulator parameter block, the level and step
// codes in it, and the decoding of the 32-bit sample stream into rows of channel values.
#pragma once

#include "model/CDacChannelSettings.h"
#include "model/CChannelMode.h"
#include "model/CHardwareChannel.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace oriole {

inline constexpr int BLOCK_SIZE = 64;
inline constexpr int BLOCK_COMPARED_BYTES = 46; // the meaningful bytes; the rest is 0
inline constexpr int MAX_STIMULATORS = 16;
inline constexpr int BYTES_PER_WORD = 4;
inline constexpr std::uint32_t EVENT_BIT = 0x1;

using DacBlock = std::array<std::uint8_t, BLOCK_SIZE>;

// The stimulator limits of every output of the family.
const DAC_Common_Limits& OrioleDacLimits();

// Input modes. An analog word reads (word − 0x20000000) × 20 / 2^29 V; a read-back word reads
// (word − 32767) × 10 / 32768 V.
Channel_Mode AnalogRecordMode();
// The seven gain modes of the ZEPHYR X1 inputs, in order: the range and calibration of the
// record mode, each with the device word that selects it.
std::vector<Channel_Mode> GainModes();
Channel_Mode ReadBackMode();

// Sample clock of a scan rate (scans per second). The converter runs at 200 scans per second at
// least: the rates 10, 20 and 50 run it at 200 and leave `decimation` scans to be averaged.
struct ClockSetting
{
    std::uint16_t clock_divider = 1;  // 100000 / rate
    std::uint16_t start_word = 2;     // wValue of the start-sampling request
    std::uint16_t filter_code = 8;    // converter filter
    int decimation = 1;               // extra averaging factor
};

// Rates are taken between 1 and 100000; a divider or start word beyond 16 bits saturates at 0xFFFF.
ClockSetting ComputeClock(int scan_rate);

// Level code of a voltage: trunc(65535 × (v + 10) / 20), limited to 0 … 0xFFFF.
std::uint16_t LevelCode(double volts);

// A level step (volts per step) in 1/256 level codes as a 24-bit two's-complement field:
// 1 V gives 0x0CCCC0, −1 V gives 0xF33340. Values beyond 24 bits saturate.
std::uint32_t StepCode24(double volts);

// Everything besides the stimulator's settings that goes into its block.
struct BlockContext
{
    int index = 0;                    // stimulator index on the unit
    bool command_flag = true;
    bool neutral = false;             // rest values instead of the protocol
    double base_time_step = 0.00004;  // the limits' time-resolution base, seconds
    std::uint16_t clock_divider = 1;
    std::uint16_t filter_code = 8;
    std::uint64_t recorded_analog = 0; // bit k: analog input k is recorded
    std::uint32_t recorded_dacs = 0;   // bit k: stimulator k's read-back is recorded
};

// The parameter block of one stimulator. `settings` must hold fresh derived values
// (CheckProtocol); its level step is set to the step the block carries.
DacBlock BuildDacBlock(CDacChannelSettings& settings, const BlockContext& context);

// Little-endian 32-bit word at `p`.
inline std::uint32_t ReadWord(const std::uint8_t* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap32(w);
    return w;
}

// Decodes `rows` output rows from `raw`: each row is `oversampling` scans of one word per analog
// input, then one per read-back, then one per digital input, in the order of the lists. Every
// word is clocked into its channel; after a row's scans each channel's mean goes to `out` (row
// after row, in the same channel order). Returns the row of the first analog word that carries
// the event bit, or −1.
template <typename AnalogPtr, typename DacPtr, typename DigitalPtr>
long DecodeRows(const std::uint8_t* raw, int rows, int oversampling,
                const std::vector<AnalogPtr>& analog, const std::vector<DacPtr>& dacs,
                const std::vector<DigitalPtr>& digital, float* out)
{
    long event_row = -1;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < oversampling; ++s) {
            for (AnalogPtr ch : analog) {
                const std::uint32_t w = ReadWord(raw);
                raw += BYTES_PER_WORD;
                if ((w & EVENT_BIT) && event_row < 0)
                    event_row = r;
                ch->ClockDataIn_int32(w);
            }
            for (DacPtr ch : dacs) {
                ch->ClockDataIn_int32(ReadWord(raw));
                raw += BYTES_PER_WORD;
            }
            for (DigitalPtr ch : digital) {
                const unsigned int w = ReadWord(raw);
                raw += BYTES_PER_WORD;
                ch->ClockDataIn_int32(w);
            }
        }
        for (AnalogPtr ch : analog)
            *out++ = ch->GetCurrentValue();
        for (DacPtr ch : dacs)
            *out++ = ch->GetCurrentValue();
        for (DigitalPtr ch : digital)
            *out++ = static_cast<float>(ch->GetCurrentValue());
    }
    return event_row;
}

} // namespace oriole
