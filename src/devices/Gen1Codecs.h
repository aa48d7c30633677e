// The words, tables and blocks that the first-generation units (TvxHeron, TvxRobin, TvxWren)
// exchange with the program, as pure functions: the scan list and the clock word of the scan
// set-up, the identification answer, the TvxHeron stimulator table of 32 (level, duration)
// entries, the TvxWren 64-byte stimulator block and the digital-output byte of a sequence step.
//
// Times are seconds and levels volts. Arithmetic on times is done in single precision, as the
// settings hold them, so that a time such as 0.01 s gives the tick count the unit expects.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <wx/string.h>

#include "model/CDacChannelSettings.h"

namespace gen1 {

// Vendor requests.
inline constexpr std::uint8_t REQUEST_INFO = 72;        // from the unit, 8 bytes
inline constexpr std::uint8_t REQUEST_START = 74;       // to the unit: start sampling
inline constexpr std::uint8_t REQUEST_SCAN_LIST_1 = 75; // from the unit: scan-list entries 1 to 4
inline constexpr std::uint8_t REQUEST_SCAN_LIST_2 = 76; // from the unit: entries 5 to 8 (TvxWren)
inline constexpr std::uint8_t REQUEST_SCAN_SETUP = 77;  // from the unit: clock word, scan word
inline constexpr std::uint8_t REQUEST_INPUT_MODES = 78; // to the unit: amplifier modes (TvxHeron)
inline constexpr std::uint8_t REQUEST_DAC0_LEVEL = 79;  // to the unit: constant level, output 0
inline constexpr std::uint8_t REQUEST_PLAY_TABLE = 80;  // to the unit: play the table (TvxHeron)
inline constexpr std::uint8_t REQUEST_DAC1_LEVEL = 81;  // to the unit: constant level, output 1
inline constexpr std::uint8_t REQUEST_DOUT = 84;        // to the unit: digital outputs (TvxWren)
inline constexpr std::uint8_t REQUEST_EXTRA_WORDS = 85; // from the unit: words after the analog ones

inline constexpr std::uint16_t INFO_VALUE = 3056;
inline constexpr std::uint16_t START_VALUE = 21;
inline constexpr std::uint16_t START_INDEX = 1;
inline constexpr std::uint16_t ANSWER_LENGTH = 8;
inline constexpr std::uint16_t DAC_MID_SCALE = 2048;
// The scan set-up a TvxHeron stops with: 1000 scans per second of one input.
inline constexpr std::uint16_t STOP_CLOCK_WORD = 100;
inline constexpr std::uint16_t STOP_SCAN_WORD = 1;
// Added to the scan word when words follow the analog words of each scan.
inline constexpr std::uint16_t SCAN_WORD_EXTRA = 256;

// Extra-word bits of TvxWren request 85.
inline constexpr std::uint16_t EXTRA_READBACK_0 = 0x001;
inline constexpr std::uint16_t EXTRA_READBACK_1 = 0x002;
inline constexpr std::uint16_t EXTRA_DIGITAL_INPUT = 0x400;

// A read-back word: bit 15 flags the start of a stimulus, bits 0 to 14 carry the output's count.
inline constexpr std::uint16_t READBACK_STIMULUS_FLAG = 0x8000;

inline constexpr std::array<std::uint8_t, 4> HERON_SCAN_CODES{0x97, 0xD7, 0xA7, 0xE7};
inline constexpr std::array<std::uint8_t, 8> WREN_SCAN_CODES{0x87, 0xC7, 0x97, 0xD7,
                                                             0xA7, 0xE7, 0xB7, 0xF7};

struct ScanList
{
    std::vector<std::uint8_t> codes; // as long as the unit's table
    int count = 0;                   // analog inputs in the list
};

// The table's codes with those of the selected inputs moved to the front, in input order; the
// positions from `count` on keep the table's own codes.
ScanList BuildScanList(std::span<const std::uint8_t> table, std::uint64_t used_mask);
// The request word of list entries first + 1 and first + 2 (entry first + 2 in the high byte).
std::uint16_t ScanListWord(const ScanList& list, std::size_t first);

// Scans per second: oversampling × speed, multiplied in single precision and truncated.
int ScansPerSecond(int oversampling, float speed);
// The clock word of request 77 for `scans_per_second` scans of `inputs` analog words:
// 100000 / P − n + 1, kept to 16 bits. A rate that is not above 0 gives the slowest clock.
std::uint16_t ClockWord(int scans_per_second, int inputs);
// Scans per second that a clock word and a scan word imply (the inverse of `ClockWord`).
double ScanRateOfClockWord(std::uint16_t clock_word, int inputs);

// The serial number in an 8-byte identification answer: year (2000 + byte 5), month (byte 6)
// and day (byte 7) as "%d-%d-%d", the bytes taken as they are.
wxString SerialOfInfoAnswer(std::span<const std::uint8_t> answer);

// wIndex of TvxHeron request 78: the device word of input 0's mode, input 1's shifted by 2.
std::uint16_t InputModeWord(unsigned input0_word, unsigned input1_word);

// The stimulator limits of the units' outputs.
DAC_Common_Limits HeronDacLimits();
DAC_Common_Limits WrenDacLimits();

// The TvxHeron stimulator table.
inline constexpr int HERON_ENTRIES = 32;
inline constexpr int HERON_TABLE_BYTES = 4 * HERON_ENTRIES;
// The longest duration of one entry; its duration code is 0.
inline constexpr float HERON_SLOT = 0.65535f;
inline constexpr std::uint16_t HERON_FIRST_TICK_CODE = 257;

// trunc(409.5 × (5 + V)) within 0 … 4095.
std::uint16_t HeronLevelCode(float volts);
// 0 for a full slot; otherwise trunc(257 + 100000 × T) within 257 … 65535 (a time below 0 gives
// 257, one just under a slot 65535: a code never wraps).
std::uint16_t HeronDurationCode(float seconds);
// The delay code of request 80: trunc(257 + 100000 × delay) within 257 … 65535.
std::uint16_t HeronDelayCode(float seconds);

struct HeronEntry
{
    float level = 0.0f;    // V
    float duration = 0.0f; // s
};

struct HeronProgram
{
    enum Kind
    {
        Off,      // the output goes to mid-scale (request 79 with 2048)
        Constant, // the output holds `constant_level` (request 79)
        Table,    // the table is written and played (bulk OUT, request 80)
        TooLong   // the protocol needs more entries than the table has: nothing is sent
    };
    Kind kind = Off;
    float constant_level = 0.0f;
    std::array<HeronEntry, HERON_ENTRIES> entries{};
    int used = 1;   // entries the unit plays
    int trains = 0; // times the unit plays them
    float delay = 0.0f;
};

// Turns the settings of the TvxHeron output into its program. A Train or Step protocol asking for
// more pulses than the table takes (15, or 7 bipolar) is cut, and the settings are told so.
HeronProgram BuildHeronProgram(CDacChannelSettings& settings);
// The 128 bytes of the bulk OUT table: per entry the level code then the duration code, both
// little-endian.
std::array<std::uint8_t, HERON_TABLE_BYTES> EncodeHeronTable(const HeronProgram& program);
// wValue of request 80: train count × 256 + entries, kept to 16 bits.
std::uint16_t HeronPlayValue(const HeronProgram& program);

// The TvxWren stimulator block.
inline constexpr int WREN_BLOCK_BYTES = 64;
inline constexpr int WREN_OUTPUT_BYTES = 21;
inline constexpr int WREN_FIRE_MASK_BYTE = 42;

// The unit's 3-byte count of v: n = v truncated to 32 unsigned bits (below 0 gives 0, beyond
// the range its top); byte 0 = n & 0xFF (1 when that is 0), byte 1 = (n >> 8) + 1 and byte 2 =
// (n >> 16) + 1, each kept to 8 bits.
std::array<std::uint8_t, 3> ThreeByteCount(double v);
// (V + 10) × 4096 / 20 in single precision, 0 when negative, truncated (at most 65535).
std::uint16_t WrenLevelCode(float volts);
// The block of both outputs (a null settings pointer stands for a default record), with the
// outputs of `fire` (bits 0 and 1) started.
std::array<std::uint8_t, WREN_BLOCK_BYTES> BuildWrenBlock(const CDacChannelSettings* output0,
                                                          const CDacChannelSettings* output1,
                                                          unsigned fire);

// The little-endian 16-bit word `index` of a raw byte buffer.
inline std::uint16_t WordAt(const std::uint8_t* bytes, std::size_t index)
{
    return static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

} // namespace gen1
