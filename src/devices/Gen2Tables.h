// The constant tables of the second-generation units (TvxCrane, TvxGull and TvxStork, TvxFinch,
// QV-Raven/OWL/KITE, PipitD, TvxEgret): the model descriptions, the input modes, the stimulator
// limits records, the Pipit scan-timing table, the Finch low-pass corners, the Crane filter
// octave bounds and the QV-Raven input-mode block. Every driver, the simulated unit and the tests
// read them from here.
#pragma once

#include "model/CChannelMode.h"
#include "model/CDacChannelSettings.h"

#include <array>
#include <cstdint>
#include <span>

namespace gen2 {

// The six driver families.
enum class Family
{
    Crane,
    Gull,
    Finch,
    Raven,
    Pipit,
    Egret
};

// Vendor requests (all sent in the device-to-host form).
inline constexpr std::uint8_t REQ_INFO = 0;
inline constexpr std::uint8_t REQ_CHANNELS = 1;
inline constexpr std::uint8_t REQ_TIMING = 2;
inline constexpr std::uint8_t REQ_STOP = 3;
inline constexpr std::uint8_t REQ_START = 4;
inline constexpr std::uint8_t REQ_DOUT = 5;
inline constexpr std::uint8_t REQ_LEVEL = 6;
inline constexpr std::uint8_t REQ_RUN = 7;
inline constexpr std::uint8_t REQ_TABLE = 8;
inline constexpr std::uint8_t REQ_TABLE_DONE = 9;
inline constexpr std::uint8_t REQ_OFFSETS = 10;
inline constexpr std::uint8_t REQ_FILTER = 11;
inline constexpr std::uint8_t REQ_MODE = 12;
inline constexpr std::uint8_t REQ_SYNC_READ = 13;
inline constexpr std::uint8_t REQ_SYNC_WRITE = 14;
inline constexpr std::uint8_t REQ_OFFSET_WRITE = 15;
// The TvxEgret numbers some requests differently.
inline constexpr std::uint8_t EGRET_REQ_SYNC_READ = 5;
inline constexpr std::uint8_t EGRET_REQ_SYNC_WRITE = 6;
inline constexpr std::uint8_t EGRET_REQ_DOUT = 7;
inline constexpr std::uint8_t EGRET_REQ_SELF_TEST = 11;
inline constexpr std::uint8_t EGRET_REQ_STIM_STOP = 12;

inline constexpr std::uint16_t INFO_VALUE = 3056;
inline constexpr std::uint16_t INFO_LENGTH = 64;
inline constexpr std::uint16_t LEVEL_ZERO = 0x7fff;      // 0 V on a ±10 V or ±5 V 16-bit output
inline constexpr std::uint16_t PIPIT_LEVEL_ZERO = 0x3800; // 0 V on the Pipit output
inline constexpr std::uint16_t FINCH_STOP = 0x8000;
inline constexpr std::uint16_t PIPIT_STOP = 0x3800;
inline constexpr std::uint16_t RAVEN_DELAY_WORD = 56;
inline constexpr int SCAN_CLOCK = 200000; // scans per second with a delay word of n − 1
inline constexpr int RAVEN_SCAN_RATE = 1000;

// Status word bits of the Crane and Egret stream.
inline constexpr std::uint16_t STATUS_PULSE = 0x200;
inline constexpr std::uint16_t STATUS_COMPLIANT = 0x100;

// Raw word of an analog input at 0 V.
inline constexpr std::uint16_t MID_SCALE = 32768;

struct ModelInfo
{
    int code;
    Family family;
    const char* name;
    int analog_inputs;
    int stimulators;
    int digital_inputs;
    int digital_input_lines;
    int digital_output_lines;
    float max_speed;
    bool shared;
    float min_speed;
    int sync_family;
};

// Every model of the six families.
std::span<const ModelInfo> Models();
// The model of a code, or null.
const ModelInfo* FindModel(int code);
// True when `code` is a model of `family` (the QV-Raven driver takes 18, 19 and 20).
bool IsFamilyCode(Family family, int code);
// The sync family the driver gives itself whatever its code.
int FamilySyncFamily(Family family);

// Input modes. A mode's device word, corners and kind travel with it.
struct ModeEntry
{
    Channel_Mode mode;     // ranges, calibration, gain index, units, name, device word
    bool translate_units;
    int high_pass;         // thousandths of a hertz; -1 for plain modes
    int low_pass;          // hertz; -1 for plain modes
    int kind;              // 0 plain, 2 bio-amplifier set, 3 Finch set
};

ModeEntry PlainVoltsMode();   // ±10 V
ModeEntry PlainMilliVoltsMode(); // ±200 mV (QV-Raven inputs)
ModeEntry PipitVoltsMode();   // ±5 V
ModeEntry PipitFlowMode();    // L/s
std::span<const ModeEntry> CraneBioModes();
std::span<const ModeEntry> FinchModes();

// Stimulator read-back modes.
ModeEntry CraneStimMode();
ModeEntry CurrentStimMode();  // 0 to 20 mA high-voltage output
ModeEntry GullStimMode();
ModeEntry FinchStimMode();
ModeEntry PipitStimMode();

// The limits records.
const DAC_Common_Limits& CraneLimits();
const DAC_Common_Limits& CraneHVLimits();
const DAC_Common_Limits& GullLimits();
const DAC_Common_Limits& FinchLimits();
const DAC_Common_Limits& PipitLimits();
const DAC_Common_Limits& EgretLimits();
const DAC_Common_Limits& Egret2Limits();
const DAC_Common_Limits& EgretHVLimits();

// Pipit scan timing: request 2 value = 136 × 256 + divider, index = range code.
struct PipitRate
{
    int rate;
    std::uint16_t range;
    std::uint16_t divider;
};
std::span<const PipitRate> PipitRates();

// Finch low-pass corners (Hz), in the order the filter index counts them.
std::span<const int> FinchCorners();
// Crane filter octave bounds of f = low-pass × 100.
std::span<const long> CraneOctaveBounds();

// The QV-Raven input-mode block of a model code.
inline constexpr int RAVEN_BLOCK_BYTES = 65;
inline constexpr int RAVEN_BLOCK_SENT = 64;
using RavenBlock = std::array<std::uint8_t, RAVEN_BLOCK_BYTES>;
RavenBlock RavenInputBlock(int code);

} // namespace gen2
