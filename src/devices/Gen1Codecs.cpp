/*
 * Turns stimulator settings, scan selections and rates into the numeric words and byte blocks of
 * two kinds of unit, and reads back a serial number and a scan rate. For the Heron output,
 * BuildHeronProgram first makes a program of levels and durations; EncodeHeronTable,
 * HeronPlayValue and HeronDelayCode then turn it into codes. BuildWrenBlock goes from settings to
 * bytes in one pass. No state is kept between calls, but BuildHeronProgram may lower the pulse
 * counts in the settings it receives, so those should be read again afterwards.
 */
#include "devices/Gen1Codecs.h"

#include "model/CDacChannelSettings.h"

#include <algorithm>
#include <cmath>

namespace gen1 {

namespace {

// A float truncated into [low, high]; NaN gives `low`.
int TruncWithin(float v, int low, int high)
{
    // The negated comparison is what catches NaN, since each ordered comparison with NaN is false.
    // Both bounds are tested before the cast because converting an out-of-range float to int is
    // undefined.
    if (!(v > static_cast<float>(low)))
        return low;
    if (v >= static_cast<float>(high))
        return high;
    return static_cast<int>(v);
}

// Whole slots in a time; a negative time has none.
int WholeSlots(float seconds)
{
    // The cap of twice the table size keeps the callers' sums small while still being large enough
    // to fail their length checks.
    return TruncWithin(seconds / HERON_SLOT, 0, HERON_ENTRIES * 2);
}

void Put16(std::uint8_t* out, std::uint16_t v)
{
    out[0] = static_cast<std::uint8_t>(v & 0xFF);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put3(std::uint8_t* out, const std::array<std::uint8_t, 3>& v)
{
    std::copy(v.begin(), v.end(), out);
}

// Appends entries to the program in order. Entries past the table's end are counted but not
// stored, so Count() can exceed HERON_ENTRIES while the array stays within bounds.
class TableWriter
{
public:
    explicit TableWriter(HeronProgram& program) : m_program(program) {}
    void Add(float level, float duration)
    {
        if (m_count < HERON_ENTRIES)
            m_program.entries[static_cast<std::size_t>(m_count)] = {level, duration};
        ++m_count;
    }
    void AddSlots(int slots, float level)
    {
        for (int i = 0; i < slots; ++i)
            Add(level, HERON_SLOT);
    }
    int Count() const { return m_count; }

private:
    HeronProgram& m_program;
    int m_count = 0;
};

// Splits each phase into full slots plus one entry for the remainder. A 1.5 s pulse followed by 1
// s off gives two full slots and 0.1893 s, then one full slot and 0.34465 s: five entries. The
// length is checked before anything is added, so a TooLong program keeps its filler entries.
void BuildPulse(CDacChannelSettings& s, HeronProgram& p)
{
    TableWriter t(p);
    int k_on = WholeSlots(s.m_pulse_width);
    const int k_off = WholeSlots(s.m_time_off);
    const float rest_off = s.m_time_off - static_cast<float>(k_off) * HERON_SLOT;
    if (!s.m_bipolar)
    {
        if (k_on + k_off + 2 > HERON_ENTRIES - 1)
        {
            p.kind = HeronProgram::TooLong;
            return;
        }
        t.AddSlots(k_on, s.m_amplitude);
        t.Add(s.m_amplitude, s.m_pulse_width - static_cast<float>(k_on) * HERON_SLOT);
    }
    else
    {
        // Each phase gets half the width, so the whole slots are halved too. For 2 s, 3 slots
        // become 1 and each phase ends with 1 - 0.65535 = 0.34465 s. Rounding down keeps that
        // remainder from going negative.
        k_on /= 2;
        if (2 * k_on + k_off + 2 > HERON_ENTRIES - 1)
        {
            p.kind = HeronProgram::TooLong;
            return;
        }
        const float half = s.m_pulse_width / 2.0f - static_cast<float>(k_on) * HERON_SLOT;
        t.AddSlots(k_on, s.m_amplitude);
        t.Add(s.m_amplitude, half);
        t.AddSlots(k_on, -s.m_amplitude);
        t.Add(-s.m_amplitude, half);
    }
    t.AddSlots(k_off, s.m_time_off_amplitude);
    t.Add(s.m_holding_potential, rest_off);
    p.used = t.Count();
}

void BuildTrain(CDacChannelSettings& s, HeronProgram& p)
{
    // With an off time a pulse takes 2 entries, or 3 when bipolar, so the caps use at most 30 and
    // 21 of the 32 entries and leave room for the gap.
    const int most = s.m_bipolar ? 7 : 15;
    int n = std::min(s.m_num_pulses, most);
    if (n != s.m_num_pulses)
    {
        // Both counts are written back so that the settings match what is played. A negative count
        // is not written back; it simply yields no pulses.
        s.m_num_pulses = n;
        s.m_pulses_per_train = n;
    }
    n = std::max(n, 0);
    TableWriter t(p);
    // The range is divided by the pulse count, so amplitude 1 V, stop 3 V and 4 pulses give 1,
    // 1.5, 2 and 2.5 V.
    const float step = n > 0 ? (s.m_stop_amplitude - s.m_amplitude) / static_cast<float>(n) : 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float level = s.m_amplitude + static_cast<float>(i) * step;
        if (s.m_bipolar)
        {
            t.Add(level, s.m_pulse_width / 2.0f);
            t.Add(-level, s.m_pulse_width / 2.0f);
        }
        else
        {
            t.Add(level, s.m_pulse_width);
        }
        if (s.m_time_off > 0.0f)
            t.Add(s.m_time_off_amplitude, s.m_time_off);
    }
    const int k_gap = WholeSlots(s.m_intertrain);
    if (t.Count() + k_gap > HERON_ENTRIES - 2)
    {
        // The gap does not fit as separate entries. The whole table is played instead, its tail
        // being the holding-level slots that BuildHeronProgram filled in beforehand.
        p.used = HERON_ENTRIES;
        return;
    }
    t.AddSlots(k_gap, s.m_holding_potential);
    t.Add(s.m_holding_potential, s.m_intertrain - static_cast<float>(k_gap) * HERON_SLOT);
    p.used = t.Count();
}

void BuildCustom(const CDacChannelSettings& s, HeronProgram& p)
{
    // The values are (time, level) pairs. An unpaired last value and pairs beyond the 32nd are
    // ignored, and an empty list gives 0 entries.
    const std::size_t pairs = std::min<std::size_t>(s.m_custom.size() / 2, HERON_ENTRIES);
    for (std::size_t i = 0; i < pairs; ++i)
    {
        float time = s.m_custom[2 * i];
        // Clipping to exactly HERON_SLOT matters: HeronDurationCode recognises a full slot by
        // equality.
        if (time > HERON_SLOT)
            time = HERON_SLOT;
        const float level = std::clamp(s.m_custom[2 * i + 1], -5.0f, 5.0f);
        p.entries[i] = {level, time};
    }
    p.used = static_cast<int>(pairs);
}

} // namespace

DAC_Common_Limits HeronDacLimits()
{
    // The longest delay, 0.65 s, codes as 65257 and so stays below the ceiling of HeronDelayCode;
    // 250 trains fit the high byte of HeronPlayValue.
    DAC_Common_Limits l;
    l.m_max_delay = 0.65f;
    l.m_min_amplitude = -5.0f;
    l.m_max_amplitude = 5.0f;
    l.m_amplitude_resolution = 0.01f;
    l.m_max_steps = 15;
    l.m_base_time_step = 1e-05f;
    l.m_max_width = 0.65f;
    l.m_max_pulse_width = 6.5f;
    l.m_max_trains = 250;
    l.m_max_intertrain = 0.65f;
    l.m_num_segments = 32;
    l.m_protocol_mask = 543;
    l.m_features = 6;
    return l;
}

DAC_Common_Limits WrenDacLimits()
{
    DAC_Common_Limits l;
    l.m_max_delay = 1500.0f;
    l.m_min_amplitude = -10.0f;
    l.m_max_amplitude = 10.0f;
    l.m_amplitude_resolution = 0.01f;
    l.m_max_steps = 250;
    l.m_base_time_step = 0.0001f;
    l.m_max_width = 6.0f;
    l.m_max_pulse_width = 6.0f;
    l.m_max_trains = 250;
    l.m_max_intertrain = 1500.0f;
    l.m_num_segments = 0;
    l.m_protocol_mask = 31;
    l.m_features = 0;
    return l;
}

ScanList BuildScanList(std::span<const std::uint8_t> table, std::uint64_t used_mask)
{
    ScanList list;
    list.codes.assign(table.begin(), table.end());
    // Codes are read from the table, not from the list being overwritten. With inputs 1 and 3 of
    // four selected, the list holds the codes of inputs 1, 3, 2, 3 and the count is 2. The limit
    // of 64 keeps the shift within the mask's width.
    for (std::size_t input = 0; input < table.size() && input < 64; ++input)
        if (used_mask & (std::uint64_t{1} << input))
            list.codes[static_cast<std::size_t>(list.count++)] = table[input];
    return list;
}

std::uint16_t ScanListWord(const ScanList& list, std::size_t first)
{
    // Positions past the end read as 0, so a short list still gives a valid word.
    auto code = [&](std::size_t i) -> unsigned { return i < list.codes.size() ? list.codes[i] : 0; };
    return static_cast<std::uint16_t>(code(first + 1) * 256 + code(first));
}

int ScansPerSecond(int oversampling, float speed)
{
    const float p = static_cast<float>(oversampling) * speed;
    return TruncWithin(p, 0, 1 << 30);
}

std::uint16_t ClockWord(int scans_per_second, int inputs)
{
    if (scans_per_second <= 0)
        return 0xFFFF;
    // 1000 scans of one input give 100 - 1 + 1 = 100. The division drops fractions: 300 scans of 4
    // inputs give 330, which ScanRateOfClockWord turns back into about 300.3, the rate really set.
    return static_cast<std::uint16_t>(100000 / scans_per_second - inputs + 1);
}

double ScanRateOfClockWord(std::uint16_t clock_word, int inputs)
{
    const int divisor = static_cast<int>(clock_word) + inputs - 1;
    return divisor > 0 ? 100000.0 / divisor : 0.0;
}

wxString SerialOfInfoAnswer(std::span<const std::uint8_t> answer)
{
    if (answer.size() < ANSWER_LENGTH)
        return wxString();
    return wxString::Format("%d-%d-%d", 2000 + answer[5], static_cast<int>(answer[6]),
                            static_cast<int>(answer[7]));
}

std::uint16_t InputModeWord(unsigned input0_word, unsigned input1_word)
{
    return static_cast<std::uint16_t>(input0_word | (input1_word << 2));
}

std::uint16_t HeronLevelCode(float volts)
{
    // -5 V gives 0, 0 V gives 2047 (2047.5 truncated) and 5 V gives 4095.
    return static_cast<std::uint16_t>(TruncWithin(409.5f * (5.0f + volts), 0, 4095));
}

std::uint16_t HeronDurationCode(float seconds)
{
    // Code 0 is reserved for the full slot, which the formula would push past 16 bits. Single
    // precision matters below: 0.01 s gives 1257, whereas double arithmetic on the same float
    // would truncate to 1256.
    if (seconds == HERON_SLOT)
        return 0;
    return static_cast<std::uint16_t>(
        TruncWithin(257.0f + 100000.0f * seconds, HERON_FIRST_TICK_CODE, 65535));
}

std::uint16_t HeronDelayCode(float seconds)
{
    // Unlike a duration, a delay has no special code for a full slot; it saturates at 65535.
    return static_cast<std::uint16_t>(
        TruncWithin(257.0f + 100000.0f * seconds, HERON_FIRST_TICK_CODE, 65535));
}

HeronProgram BuildHeronProgram(CDacChannelSettings& s)
{
    HeronProgram p;
    switch (s.m_protocol)
    {
    case CDacChannelSettings::PROTOCOL_OFF:
        p.kind = HeronProgram::Off;
        return p;
    case CDacChannelSettings::PROTOCOL_CONSTANT:
        p.kind = HeronProgram::Constant;
        p.constant_level = s.m_amplitude;
        return p;
    default:
        break;
    }
    p.kind = HeronProgram::Table;
    // Filling the whole table first gives entries that a builder leaves alone a defined level and
    // time. With used at 1, a protocol without a builder plays one slot at the holding level.
    p.entries.fill({s.m_holding_potential, HERON_SLOT});
    p.used = 1;
    p.trains = s.m_trains;
    p.delay = s.m_delay;
    switch (s.m_protocol)
    {
    case CDacChannelSettings::PROTOCOL_PULSE:
        BuildPulse(s, p);
        break;
    case CDacChannelSettings::PROTOCOL_TRAIN:
    case CDacChannelSettings::PROTOCOL_STEP:
        BuildTrain(s, p);
        break;
    case CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE:
        BuildCustom(s, p);
        break;
    default:
        break;
    }
    return p;
}

std::array<std::uint8_t, HERON_TABLE_BYTES> EncodeHeronTable(const HeronProgram& program)
{
    std::array<std::uint8_t, HERON_TABLE_BYTES> bytes{};
    // All 32 entries are encoded, including those beyond the played count.
    for (std::size_t i = 0; i < program.entries.size(); ++i)
    {
        Put16(&bytes[4 * i], HeronLevelCode(program.entries[i].level));
        Put16(&bytes[4 * i + 2], HeronDurationCode(program.entries[i].duration));
    }
    return bytes;
}

std::uint16_t HeronPlayValue(const HeronProgram& program)
{
    return static_cast<std::uint16_t>(program.trains * 256 + program.used);
}

std::array<std::uint8_t, 3> ThreeByteCount(double v)
{
    std::uint32_t n = 0;
    if (v >= 4294967295.0)
        n = 0xFFFFFFFFu;
    else if (v > 0.0)
        n = static_cast<std::uint32_t>(v);
    std::uint8_t b0 = static_cast<std::uint8_t>(n & 0xFF);
    // The low byte is never 0, so 256 and 257 give the same bytes. A count of 2000 (0x07D0)
    // becomes 208, 8, 1.
    if (b0 == 0)
        b0 = 1;
    return {b0, static_cast<std::uint8_t>(((n >> 8) + 1) & 0xFF),
            static_cast<std::uint8_t>(((n >> 16) + 1) & 0xFF)};
}

std::uint16_t WrenLevelCode(float volts)
{
    return static_cast<std::uint16_t>(TruncWithin((volts + 10.0f) * 4096.0f / 20.0f, 0, 65535));
}

std::array<std::uint8_t, WREN_BLOCK_BYTES> BuildWrenBlock(const CDacChannelSettings* output0,
                                                          const CDacChannelSettings* output1,
                                                          unsigned fire)
{
    fire &= 3u;
    std::array<std::uint8_t, WREN_BLOCK_BYTES> block{};
    const CDacChannelSettings defaults;
    const CDacChannelSettings* outputs[2] = {output0 ? output0 : &defaults,
                                             output1 ? output1 : &defaults};
    for (int k = 0; k < 2; ++k)
    {
        const CDacChannelSettings& s = *outputs[k];
        std::uint8_t* b = &block[static_cast<std::size_t>(k * WREN_OUTPUT_BYTES)];
        const bool step = s.m_protocol == CDacChannelSettings::PROTOCOL_STEP;
        const bool pulse = s.m_protocol == CDacChannelSettings::PROTOCOL_PULSE;

        float level = s.m_bipolar ? -s.m_amplitude : s.m_amplitude;
        if (step)
        {
            const float d = s.m_level_step;
            // Shifts the increment so that WrenLevelCode yields a code for the step itself: 0.5 V
            // becomes -9.5 V and codes as 102, while -0.5 V becomes 9.51 V and codes as 3995.
            level = d >= 0.0f ? d - 10.0f : d + 10.01f;
        }
        const float off = pulse ? s.m_time_off : s.m_intertrain;
        // Widths count 10000 per second, doubled for Step: 0.01 s gives 100, or 200 for Step.
        float width = 10000.0f * s.m_pulse_width;
        if (step)
            width *= 2.0f;

        // Each delay is lengthened by 0.1 s, so a delay of 0 is sent as a count of 2000.
        Put3(b + 0, ThreeByteCount(20000.0f * (s.m_delay + 0.1f)));
        Put3(b + 3, ThreeByteCount(20000.0f * off));
        Put3(b + 6, ThreeByteCount(width));
        Put3(b + 9, ThreeByteCount(20000.0f * s.m_time_off));
        Put16(b + 12, WrenLevelCode(s.m_holding_potential));
        Put16(b + 14, WrenLevelCode(s.m_amplitude));
        Put16(b + 16, WrenLevelCode(level));
        int pulses = s.m_pulses_per_train;
        int mode = 1;
        if (step)
        {
            pulses += s.m_time_off > 0.0f ? 1 : 2;
            mode = s.m_time_off > 0.0f ? 2 : 4;
        }
        // Starting an output adds 8 to its mode, so a fired Step with an off time has mode 10. The
        // mask is also stored once, after the two 21-byte records.
        if (fire & (1u << k))
            mode += 8;
        b[18] = static_cast<std::uint8_t>(pulses & 0xFF);
        b[19] = static_cast<std::uint8_t>(s.m_trains & 0xFF);
        b[20] = static_cast<std::uint8_t>(mode);
    }
    block[WREN_FIRE_MASK_BYTE] = static_cast<std::uint8_t>(fire);
    return block;
}

} // namespace gen1
