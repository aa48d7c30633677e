// The words and answers of the sensor peripherals (PLOVER400 and TERN, the Dove pulse oximeter,
// the Jay accelerometer units) as pure functions: the start and timer words of the start
// request, the information answer with its text and firmware number, the Jay sensor slots and
// channel selection, and the Plover zero-offset measurement.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <wx/string.h>

namespace sensor {

// Vendor requests (all from the unit).
inline constexpr std::uint8_t REQUEST_SELECT = 79; // Jay: channels of one sensor slot
inline constexpr std::uint8_t REQUEST_STOP = 80;
inline constexpr std::uint8_t REQUEST_START = 82;
inline constexpr std::uint8_t REQUEST_DOUT = 83;   // Plover: digital output nibble
inline constexpr std::uint8_t REQUEST_INFO = 84;   // 64-byte information answer
inline constexpr std::uint8_t REQUEST_MUX = 85;    // Plover: input multiplexer, 1-byte answer

inline constexpr std::uint16_t STOP_VALUE = 21;
inline constexpr std::uint16_t STOP_INDEX = 1;
inline constexpr std::uint16_t INFO_VALUE = 3056;
inline constexpr std::uint16_t INFO_LENGTH = 64;
inline constexpr std::uint16_t MUX_INDEX = 255;
inline constexpr std::uint8_t MUX_NO_ANSWER = 255;

// The unit's timer counts at 24 MHz and reloads with the timer word.
inline constexpr double TIMER_CLOCK_HZ = 24000000.0;

struct StartWords
{
    std::uint16_t start = 0;
    std::uint16_t timer = 0;
    int rate = 0; // R: the rate the timer runs at (words per second or scans per second)
};

// trunc(65536 − 24000000 / (prescaler × R)), within 0 … 65535; a rate not above 0 gives 0.
std::uint16_t TimerWord(int rate, int prescaler);

// Plover and Dove: R = words per scan × speed × oversampling in single precision, truncated;
// start word = low four bits of the analog mask, bit 4 the digital-input channel, plus 2560
// (prescaler 10) when R ≤ 399. A scan of the digital-input word alone counts as one word.
StartWords PloverStartWords(std::uint64_t analog_mask, bool digital_input, float speed,
                            int oversampling);
// Jay: R = oversampling × speed (the scan rate). The start word's low byte holds the bits of
// inputs 0 to 7, its high byte the prescaler: 0 above 999, else 10, or 100 when R ≤ 99. The two
// never overlap; inputs 8 and up are selected by the per-sensor selection request alone.
StartWords JayStartWords(std::uint64_t analog_mask, float speed, int oversampling);

// The 13 bytes of the text of an information answer: the low bytes of the 16-bit characters 0 to
// 12 from byte 4 on (fewer when the answer is short), as the unit sent them; the device base
// makes them safe text.
std::string InfoTextBytes(std::span<const std::uint8_t> answer);
// The firmware number of an information text: the decimal digits right after its last "F", or,
// when it has no "F", at its start; 0 when there are none.
unsigned FirmwareOfText(const wxString& text);

// The Jay sensor mask: byte 30 of the answer; slots above 3 are ignored.
inline constexpr int JAY_SLOTS = 4;
inline constexpr int JAY_INPUTS_PER_SENSOR = 7;
inline constexpr std::size_t JAY_MASK_BYTE = 30;
int JaySensorCount(int sensor_mask);
// The device-local number of the first input of slot `slot`, or −1 when no sensor sits there.
int JayFirstInputOfSlot(int sensor_mask, int slot);
// wValue of request 79 for a slot: bit i when the slot's i-th input is selected.
std::uint16_t JaySelectionWord(int sensor_mask, int slot, std::uint64_t analog_mask);

// The Plover zero-offset measurement: the 512-byte block read at 1000 words per second over the
// four inputs; words 20 to 79 (scans 5 to 19) give each input's mean count.
inline constexpr int ZERO_BLOCK_BYTES = 512;
inline constexpr std::uint16_t ZERO_START_WORD = 15;
inline constexpr std::uint16_t ZERO_TIMER_WORD = 41536;
inline constexpr float ZERO_UNMEASURED = -10.0f;
std::array<double, 4> ZeroMeans(std::span<const std::uint8_t, ZERO_BLOCK_BYTES> block);
// The volts that count 0 stands for when an input reads `mean` at its zero: mean × (−20) / 65536.
float ZeroOffsetOfMean(double mean);

} // namespace sensor
