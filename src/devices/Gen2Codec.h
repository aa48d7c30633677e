// The wire formats of the second-generation units as pure functions (no I/O): the information
// block, the scan timing words, the stimulator level codes and increments, the 64-byte stimulator
// and high-voltage blocks, the waveform and Pipit level tables, the amplifier filter and mode
// words, the offset-nulling step, and the decoding of the 16-bit sample stream into rows.
//
// Times are seconds and levels volts unless a name says otherwise. Tick counts are computed in
// single precision, as the settings hold the times.
#pragma once

#include "devices/Gen2Tables.h"
#include "model/CDacChannelSettings.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gen2 {

// The digital-output byte as the crane-like models take it: its two nibbles exchanged.
inline std::uint8_t SwapNibbles(unsigned b)
{
    return static_cast<std::uint8_t>(((b << 4) & 0xF0) | ((b >> 4) & 0x0F));
}

inline constexpr int BLOCK_BYTES = 64;
inline constexpr int TABLE_BYTES = 1024;
inline constexpr int MAX_CUSTOM_VALUES = 512;
inline constexpr int MAX_TABLE_RECORDS = 256;
inline constexpr int MAX_S1_PAIRS = 124;
inline constexpr int PIPIT_ENTRIES = 256;
// The Pipit's request 9 carries the entry count in 8 bits.
inline constexpr int PIPIT_MAX_COUNT = 255;

using Block = std::array<std::uint8_t, BLOCK_BYTES>;
using Table = std::array<std::uint8_t, TABLE_BYTES>;

// --- Identification -----------------------------------------------------------------------------
// The 13 serial characters: the low bytes of the 16-bit text from byte 4 of the information block.
std::string SerialOfInfoBlock(const std::uint8_t* block, std::size_t length);
// The number after the last "F" of the serial (the whole text without one), read up to the first
// character that is not a digit; 0 when it starts with none.
unsigned FirmwareOfSerial(const std::string& serial);

// --- Scan set-up --------------------------------------------------------------------------------
// Scans per second: speed × oversampling in single precision, truncated.
int ScanRate(float speed, int oversampling);
// The delay word of request 2: inputs − 200000 / rate (integer division) as 16 bits.
std::uint16_t DelayWord(int inputs, int scan_rate);
// Scans per second a delay word implies for `inputs` words (the inverse of DelayWord).
int ScanRateOfDelayWord(int inputs, std::uint16_t delay_word);
struct Timing
{
    std::uint16_t value;
    std::uint16_t index;
};
// Pipit request 2 from the scan rate (a rate not in the table takes the 1000 row).
Timing PipitTiming(int scan_rate);
// The start code of request 4 from the chain position.
int SyncRoleCode(bool same_sync_family, bool first, int order_type);

// --- Levels and ticks ---------------------------------------------------------------------------
// trunc(65535 × (V + 10) / 20) within 0 … 65535 (±10 V outputs).
std::uint16_t LevelCode10(double volts);
// trunc(65535 × (V + 5) / 10) within 0 … 65535 (±5 V 16-bit output).
std::uint16_t LevelCode5(double volts);
// The Pipit level word: trunc(4095 × (V + 5) / 10) within 0 … 4095, plus 0x3000.
std::uint16_t PipitLevelWord(double volts);
// trunc(4095 × mA / 20) within 0 … 4095.
std::uint16_t CurrentCode(double milliamps);
// A level step as the 24-bit two's-complement field: step × 256 × 65535 / span, truncated and
// limited to the 24-bit range.
std::uint32_t Increment24(double step_volts, double span_volts);
// The output tick of a time-resolution code.
float TickSeconds(Family family, int code, float base);
// trunc(time / tick), 0 for a negative quotient, limited to `limit`.
long Ticks(float seconds, float tick, long limit);
// ceil(200000 × tick): the tick in 5 µs units.
std::uint16_t TickIn5us(float tick);

// --- Stimulator blocks --------------------------------------------------------------------------
struct BlockContext
{
    Family family = Family::Crane; // Crane, Finch or Gull
    unsigned firmware = 0;
    bool fire = true;
};
// The parameter block of stimulator 1 (Gull: the same without the command byte). The step
// increment the block carries is stored into `settings`.
Block BuildStimBlock(CDacChannelSettings& settings, const BlockContext& context);
// Bytes of the block compared against the cache.
int ComparedBlockBytes(Family family);
// The Crane's high-voltage pulse block (stimulator 2).
Block BuildHVBlock(const CDacChannelSettings& settings);
inline constexpr int HV_COMPARED_BYTES = 19;

// The waveform table of Custom_Voltage, Custom_Time_Voltage and S1-S2-S3 (Crane, Finch).
struct WaveTable
{
    bool firmware_refused = false; // the unit's firmware does not run protocols 9 and 10
    bool zero_level = false;       // too few values: set 0 V instead
    Table bytes{};
    int records = 0;
    std::uint16_t count_word = 0;  // request 8 value
    std::uint16_t tick_word = 0;   // request 8 index
    std::uint16_t after_level = 0; // request 9 index
};
WaveTable BuildWaveTable(const CDacChannelSettings& settings, Family family, unsigned firmware);

// The Pipit level table.
struct PipitProgram
{
    enum Result
    {
        Ok,
        TooManyEntries, // more than request 9's count holds
        TickTooLong     // the reload word does not fit 16 bits
    };
    Result result = Ok;
    Table bytes{};
    int count = 0;
    int repeat = 0;
    std::uint16_t reload = 0;
    std::uint16_t delay_word = 0;
    std::uint16_t delay_ticks = 0;
    std::uint16_t holding_word = 0;
};
// Builds the table; the Pulse, Train and Step protocols store their corrected counts back.
PipitProgram BuildPipitProgram(CDacChannelSettings& settings);

// --- Amplifiers ---------------------------------------------------------------------------------
struct FilterWord
{
    std::uint16_t word;
    int octave;
};
// Crane request 11 from the low-pass corner in hertz.
FilterWord CraneFilterWord(int low_pass_hz);
struct ModeWord
{
    std::uint8_t word;
    float full_scale_mv;
};
// Crane request 12 from the high-pass corner (thousandths of a hertz) and gain index; `bit0` is
// 1 unless the input is used and its mode's options word is non-zero.
ModeWord CraneModeWord(int high_pass, int gain, bool bit0);
struct FinchWord
{
    std::uint16_t filter_index;
    std::uint16_t flags;
    float full_scale_mv;
};
FinchWord FinchInputWord(int low_pass_hz, int high_pass, int gain);

// The offset error of a mean raw word in percent of full scale.
double OffsetPercent(double mean);
// The change of an offset code for a measured mean.
int OffsetStep(double mean);
// code + step within 0 … 255.
int NextOffsetCode(int code, int step);

// --- Stream -------------------------------------------------------------------------------------
inline std::uint16_t ReadWord16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Crane and Egret rows: per scan the analog words, the read-back word when `readback`, then the
// status word when `status`, or else one low-byte word per digital input. Row values: analog,
// read-back, pulse value (stim_amplitude while the row's scans flag a pulse, else 0; clocked into
// `pulse_channel`), digital. Returns the first row whose status flags a pulse without compliance,
// or -1.
template <typename A, typename D, typename G>
long DecodeStatusRows(const std::uint8_t* raw, int rows, int oversampling, const std::vector<A*>& analog,
                      D* readback, D* pulse_channel, bool status, float stim_amplitude,
                      const std::vector<G*>& digital, float* out)
{
    long event_row = -1;
    for (int r = 0; r < rows; ++r) {
        bool pulse = false;
        for (int s = 0; s < oversampling; ++s) {
            for (A* ch : analog) {
                ch->ClockDataIn_int16(ReadWord16(raw));
                raw += 2;
            }
            if (readback) {
                readback->ClockDataIn_int16(ReadWord16(raw));
                raw += 2;
            }
            if (status) {
                const std::uint16_t w = ReadWord16(raw);
                raw += 2;
                if (w & STATUS_PULSE) {
                    pulse = true;
                    if (!(w & STATUS_COMPLIANT) && event_row < 0)
                        event_row = r;
                }
                if (!digital.empty()) {
                    const unsigned short low = static_cast<unsigned short>(w & 0xFF);
                    digital.front()->ClockDataIn_int16(low, 0);
                }
            } else {
                for (G* ch : digital) {
                    const unsigned short low = static_cast<unsigned short>(ReadWord16(raw) & 0xFF);
                    raw += 2;
                    ch->ClockDataIn_int16(low, 0);
                }
            }
        }
        for (A* ch : analog)
            *out++ = ch->GetCurrentValue();
        if (readback)
            *out++ = readback->GetCurrentValue();
        if (status && pulse_channel) {
            const float v = pulse ? stim_amplitude : 0.0f;
            pulse_channel->ClockDataIn(v);
            pulse_channel->GetCurrentValue();
            *out++ = v;
        }
        for (G* ch : digital)
            *out++ = static_cast<float>(ch->GetCurrentValue());
    }
    return event_row;
}

// Gull, Finch and Pipit rows: per scan the analog words, one word per used stimulator (`mask12`:
// only its low 12 bits), one full word per used digital input; the row in the same order.
template <typename A, typename D, typename G>
void DecodeWordRows(const std::uint8_t* raw, int rows, int oversampling, const std::vector<A*>& analog,
                    const std::vector<D*>& dacs, bool mask12, const std::vector<G*>& digital, float* out)
{
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < oversampling; ++s) {
            for (A* ch : analog) {
                ch->ClockDataIn_int16(ReadWord16(raw));
                raw += 2;
            }
            for (D* ch : dacs) {
                std::uint16_t w = ReadWord16(raw);
                raw += 2;
                if (mask12)
                    w &= 0x0FFF;
                ch->ClockDataIn_int16(w);
            }
            for (G* ch : digital) {
                const unsigned short w = ReadWord16(raw);
                raw += 2;
                ch->ClockDataIn_int16(w, 0);
            }
        }
        for (A* ch : analog)
            *out++ = ch->GetCurrentValue();
        for (D* ch : dacs)
            *out++ = ch->GetCurrentValue();
        for (G* ch : digital)
            *out++ = static_cast<float>(ch->GetCurrentValue());
    }
}

// QV-Raven rows: each group of `oversampling` scans of analog words gives `upsampling` identical
// rows. Writes groups × upsampling rows.
template <typename A>
void DecodeUpsampledRows(const std::uint8_t* raw, int groups, int oversampling, int upsampling,
                         const std::vector<A*>& analog, float* out)
{
    const std::size_t n = analog.size();
    for (int g = 0; g < groups; ++g) {
        for (int s = 0; s < oversampling; ++s)
            for (A* ch : analog) {
                ch->ClockDataIn_int16(ReadWord16(raw));
                raw += 2;
            }
        float* first = out;
        for (A* ch : analog)
            *out++ = ch->GetCurrentValue();
        for (int u = 1; u < upsampling; ++u) {
            std::memcpy(out, first, n * sizeof(float));
            out += n;
        }
    }
}

} // namespace gen2
