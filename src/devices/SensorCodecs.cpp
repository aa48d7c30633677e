/*
 * Computes the start, timer and input-selection words of the sensor units and decodes their text
 * and zero-reading answers. Both start-word functions truncate the rate, choose a prescaler from
 * it and pass the two to TimerWord, so the prescaler in the start word and the one behind the
 * timer must agree. The functions share no state and depend only on their arguments.
 */
#include "devices/SensorCodecs.h"

#include <bit>
#include <cmath>

namespace sensor {

namespace {

int TruncRate(float r)
{
    // NaN, zero and negative rates give 0. The cap below keeps the cast within the range of int.
    if (!(r > 0.0f))
        return 0;
    if (r >= 1.0e9f)
        return 1000000000;
    return static_cast<int>(r);
}

} // namespace

std::uint16_t TimerWord(int rate, int prescaler)
{
    if (rate <= 0 || prescaler <= 0)
        return 0;
    // The distance from the word up to 65536 is one period in prescaled clock ticks. Periods too
    // long for 16 bits give 0. Working in double keeps the product from overflowing.
    const double t = 65536.0 - TIMER_CLOCK_HZ / (static_cast<double>(prescaler) * rate);
    if (t <= 0.0)
        return 0;
    if (t >= 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(t);
}

StartWords PloverStartWords(std::uint64_t analog_mask, bool digital_input, float speed,
                            int oversampling)
{
    StartWords w;
    // Only the low four inputs count. Digital input alone counts as one word, or the rate would be
    // 0; beside analog inputs it adds none.
    int words = std::popcount(analog_mask & 0xF);
    if (words == 0 && digital_input)
        words = 1;
    w.rate = TruncRate(static_cast<float>(words) * speed * static_cast<float>(oversampling));
    w.start = static_cast<std::uint16_t>((analog_mask & 0xF) | (digital_input ? 0x10 : 0));
    if (w.rate > 399)
    {
        w.timer = TimerWord(w.rate, 1);
    }
    else
    {
        // Slower rates carry the prescaler 10 in the high byte. Three inputs at 100 scans with
        // oversampling 2 make 600 and stay undivided.
        w.start = static_cast<std::uint16_t>(w.start + 10 * 256);
        w.timer = TimerWord(w.rate, 10);
    }
    return w;
}

StartWords JayStartWords(std::uint64_t analog_mask, float speed, int oversampling)
{
    StartWords w;
    w.rate = TruncRate(static_cast<float>(oversampling) * speed);
    int prescaler = 1;
    // Rate 50 takes prescaler 100, 500 takes 10 and 1000 takes 1, which is sent as a zero high
    // byte.
    if (w.rate <= 999)
        prescaler = w.rate <= 99 ? 100 : 10;
    const unsigned inputs = static_cast<unsigned>(analog_mask & 0xFF);
    const unsigned high = prescaler > 1 ? static_cast<unsigned>(prescaler) << 8 : 0u;
    w.start = static_cast<std::uint16_t>(inputs | high);
    w.timer = TimerWord(w.rate, prescaler);
    return w;
}

std::string InfoTextBytes(std::span<const std::uint8_t> answer)
{
    std::string bytes;
    // Takes every second byte from offset 4, 13 at most; a short answer gives a shorter text.
    for (std::size_t i = 0; i < 13 && 4 + 2 * i < answer.size(); ++i)
        bytes += static_cast<char>(answer[4 + 2 * i]);
    return bytes;
}

unsigned FirmwareOfText(const wxString& text)
{
    // The search runs from the end, so the last F counts; without one the digits are read from the
    // start of the text.
    const int f = text.Find('F', true);
    const wxString digits = f == wxNOT_FOUND ? text : text.Mid(static_cast<std::size_t>(f) + 1);
    unsigned n = 0;
    for (wxUniChar c : digits)
    {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<unsigned>(c - '0');
        // Stopping here keeps the next multiplication by 10 within 32 bits.
        if (n > 100000000u)
            break;
    }
    return n;
}

int JaySensorCount(int sensor_mask)
{
    return std::popcount(static_cast<unsigned>(sensor_mask) & 0xFu);
}

int JayFirstInputOfSlot(int sensor_mask, int slot)
{
    if (slot < 0 || slot >= JAY_SLOTS || !(sensor_mask & (1 << slot)))
        return -1;
    // Empty slots take no input numbers: with slots 0, 2 and 3 filled, slot 2 has one sensor
    // before it.
    return JAY_INPUTS_PER_SENSOR * JaySensorCount(sensor_mask & ((1 << slot) - 1));
}

std::uint16_t JaySelectionWord(int sensor_mask, int slot, std::uint64_t analog_mask)
{
    const int first = JayFirstInputOfSlot(sensor_mask, slot);
    if (first < 0)
        return 0;
    // Shifts the slot's first input down to bit 0.
    return static_cast<std::uint16_t>((analog_mask >> first) & 0x7F);
}

std::array<double, 4> ZeroMeans(std::span<const std::uint8_t, ZERO_BLOCK_BYTES> block)
{
    std::array<double, 4> sums{};
    // The first five scans are left out; the other 15 are averaged. Scan 5, input 0 is word 20, at
    // bytes 40 and 41, low byte first.
    for (int scan = 5; scan < 20; ++scan)
        for (int input = 0; input < 4; ++input)
        {
            const std::size_t w = static_cast<std::size_t>(4 * scan + input);
            sums[static_cast<std::size_t>(input)] += block[2 * w] | (block[2 * w + 1] << 8);
        }
    for (double& s : sums)
        s /= 15.0;
    return sums;
}

float ZeroOffsetOfMean(double mean)
{
    // The sign is reversed, so the offset cancels the mean when added: 32768 gives -10.
    return static_cast<float>(mean * -20.0 / 65536.0);
}

} // namespace sensor
