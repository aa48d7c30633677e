// Scan list, clock word, identification answer, TvxHeron table and TvxWren block of the
// first-generation units.
#include "devices/Gen1Codecs.h"
#include "model/CDacChannel.h"

#include <gtest/gtest.h>

#include <vector>

namespace gen1 {

namespace {

// The stimulator settings as an output of the unit hands them to its driver: limits applied,
// derived values brought up to date.
struct Output
{
    // The limits go in before any settings, because Apply relies on the channel to hold each value
    // against them.
    explicit Output(const DAC_Common_Limits& limits) { channel.SetParameters(limits); }
    // Takes the record by value, so the channel works from a copy and the caller's record keeps
    // its own numbers. The returned reference belongs to the channel: a later Apply on the same
    // Output can change what it shows, and it must not outlive the Output.
    CDacChannelSettings& Apply(CDacChannelSettings s)
    {
        channel.SetDacParameters(&s);
        return *channel.GetDacParameters();
    }
    CDacChannel channel;
};

// Fields that are not set here keep the record's defaults, so a test that needs a bipolar pulse or
// another time-off level sets it on the result. The delay of 0.1 s is the one that codes as 10257.
CDacChannelSettings HeronPulse(float amplitude, float width, float time_off, int count)
{
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_PULSE;
    s.m_amplitude = amplitude;
    s.m_pulse_width = width;
    s.m_time_off = time_off;
    s.m_holding_potential = 0.0f;
    s.m_time_off_amplitude = 0.0f;
    s.m_num_pulses = count;
    s.m_delay = 0.1f;
    return s;
}

// An entry is two little-endian words, the level and then the duration, so entry i has its level
// at word 2 * i and its duration one word later. Entry 19, for example, uses words 38 and 39.
std::uint16_t Level(const std::array<std::uint8_t, HERON_TABLE_BYTES>& t, int i)
{
    return WordAt(t.data(), static_cast<std::size_t>(2 * i));
}
std::uint16_t Duration(const std::array<std::uint8_t, HERON_TABLE_BYTES>& t, int i)
{
    return WordAt(t.data(), static_cast<std::size_t>(2 * i + 1));
}

} // namespace

// The codes of the selected inputs overwrite the front of the list in input order and the slots
// behind them keep the unit's own table, so a code can show up twice. Mask 0b0100 picks the third
// code, 0xA7, which replaces only slot 0 and still stands in slot 2.
TEST(Gen1Codecs, ScanListPutsSelectedInputsFirstAndKeepsTheTableBehindThem)
{
    const ScanList heron = BuildScanList(HERON_SCAN_CODES, 0b0100);
    EXPECT_EQ(heron.count, 1);
    EXPECT_EQ(heron.codes, (std::vector<std::uint8_t>{0xA7, 0xD7, 0xA7, 0xE7}));
    // ScanListWord takes a byte position, not a word number, and puts the byte found there in the
    // low half: 0xA7 at 0 and 0xD7 at 1 give 0xD7A7.
    EXPECT_EQ(ScanListWord(heron, 0), 0xD7A7);
    EXPECT_EQ(ScanListWord(heron, 2), 0xE7A7);

    const ScanList wren = BuildScanList(WREN_SCAN_CODES, (1u << 0) | (1u << 5));
    EXPECT_EQ(wren.count, 2);
    EXPECT_EQ(wren.codes,
              (std::vector<std::uint8_t>{0x87, 0xE7, 0x97, 0xD7, 0xA7, 0xE7, 0xB7, 0xF7}));
    EXPECT_EQ(ScanListWord(wren, 4), 0xE7A7);
    EXPECT_EQ(ScanListWord(wren, 6), 0xF7B7);

    // Bits beyond the unit's inputs select nothing.
    EXPECT_EQ(BuildScanList(HERON_SCAN_CODES, 0xF0).count, 0);
}

// The expected words fit two rules: 100000 / p for one input and 200000 / (p * inputs) - 1 for two
// or four. At 1000 scans/s that is 100 for one input and 200000 / 2000 - 1 = 99 for two. Four
// inputs at 25000 give 200000 / 100000 - 1 = 1.
TEST(Gen1Codecs, ClockWordAndTheScanRateItImplies)
{
    struct Case
    {
        int oversampling;
        float speed;
        int inputs;
        std::uint16_t clock;
    };
    const Case cases[] = {
        {1, 1000.0f, 2, 99},    // two inputs at 1000 scans/s
        {1, 1000.0f, 1, 100},   // the stop set-up: one input at 1000 scans/s
        {20, 50.0f, 1, 100},    // oversampled to the same scan rate
        {1, 100000.0f, 1, 1},   // the fastest scan
        {1, 25000.0f, 4, 1},
        {3, 333.4f, 1, 100},    // 1000.2 scans/s truncated to 1000
    };
    for (const Case& c : cases)
    {
        // Oversampling multiplies the row speed first, so 20 * 50 and 1 * 1000 both reach
        // ClockWord as 1000.
        const int p = ScansPerSecond(c.oversampling, c.speed);
        EXPECT_EQ(ClockWord(p, c.inputs), c.clock) << c.speed << " " << c.inputs;
        // The way back needs the number of inputs too, since one word stands for different rates:
        // word 1 is 100000 scans/s with one input but 25000 with four.
        EXPECT_NEAR(ScanRateOfClockWord(c.clock, c.inputs), p, 1e-9 * p);
    }
    // A rate of zero or less has no period, so the word is held at the largest 16-bit value.
    EXPECT_EQ(ClockWord(0, 1), 0xFFFF);
    EXPECT_EQ(ClockWord(-5, 1), 0xFFFF);
}

TEST(Gen1Codecs, SerialOfTheIdentificationAnswerTakesTheBytesAsTheyAre)
{
    // The fifth byte, 7 here, is not part of the serial. The sixth counts years from 2000 and the
    // last two follow without zero padding, so 8, 5, 14 reads as 2008-5-14.
    const std::uint8_t made[8] = {0, 0, 0, 0, 7, 8, 5, 14};
    EXPECT_EQ(SerialOfInfoAnswer(made), "2008-5-14");
    // The date is not checked for range: 255 becomes the year 2255, and 13 and 0 pass unchanged.
    const std::uint8_t odd[8] = {0, 0, 0, 0, 1, 255, 13, 0};
    EXPECT_EQ(SerialOfInfoAnswer(odd), "2255-13-0");
    const std::uint8_t short_answer[5] = {0, 0, 0, 0, 1};
    EXPECT_EQ(SerialOfInfoAnswer(short_answer), "");
}

TEST(Gen1Codecs, InputModeWordCombinesBothAmplifierInputs)
{
    // The second input's word sits two bits higher than the first: 2 + 4 * 3 = 14.
    EXPECT_EQ(InputModeWord(2, 3), 14); // "0.3-35Hz" on input 0, "BNC" on input 1
    EXPECT_EQ(InputModeWord(3, 0), 3);
    EXPECT_EQ(InputModeWord(0, 1), 4);
}

TEST(Gen1Codecs, HeronLevelAndTimeCodes)
{
    // The code is (v + 5) / 10 * 4095 with the fraction dropped, so 0 V is 2047.5 cut to 2047 and
    // 2.5 V is 3071.25 cut to 3071. Levels beyond 5 V either way are held at 0 or 4095.
    const std::pair<float, std::uint16_t> levels[] = {
        {-5.0f, 0}, {0.0f, 2047}, {1.0f, 2457}, {2.5f, 3071}, {5.0f, 4095}, {7.0f, 4095}, {-6.0f, 0}};
    for (const auto& [v, code] : levels)
        EXPECT_EQ(HeronLevelCode(v), code) << v;

    // Durations count steps of 10 microseconds with 257 added, so 0.01 s is 1000 + 257 = 1257.
    // Code 0 stands for a full slot. 0.6529 s would give 65290 + 257 = 65547, past 16 bits;
    // wrapped, it would be 11.
    const std::pair<float, std::uint16_t> durations[] = {
        {HERON_SLOT, 0}, {0.01f, 1257}, {0.49f, 49257}, {0.0f, 257},
        // Just under a slot and below zero: held at the ends instead of wrapping.
        {0.6529f, 65535}, {0.6535f, 65535}, {0.655f, 65535},
        {-0.001f, 257}, {-3.0f, 257}};
    for (const auto& [t, code] : durations)
        EXPECT_EQ(HeronDurationCode(t), code) << t;

    // The delay has the scale and offset of the durations, but a delay as long as 0.6536 s is held
    // at 65535 and does not turn into code 0.
    EXPECT_EQ(HeronDelayCode(0.1f), 10257);
    EXPECT_EQ(HeronDelayCode(0.0f), 257);
    EXPECT_EQ(HeronDelayCode(0.6536f), 65535);
    EXPECT_EQ(HeronDelayCode(-1.0f), 257);
}

TEST(Gen1Codecs, HeronPulseTableMatchesTheUnitsBytes)
{
    Output out(HeronDacLimits());
    CDacChannelSettings& s = out.Apply(HeronPulse(1.0f, 0.01f, 0.49f, 5));
    const HeronProgram p = BuildHeronProgram(s);
    ASSERT_EQ(p.kind, HeronProgram::Table);
    // 1282 equals 5 * 256 + 2, which fits five pulses over a table with two entries in use.
    EXPECT_EQ(HeronPlayValue(p), 1282);
    EXPECT_EQ(HeronDelayCode(p.delay), 10257);

    std::array<std::uint8_t, HERON_TABLE_BYTES> expected{};
    for (int i = 0; i < HERON_ENTRIES; ++i)
    {
        // Entry 0 is the 1 V pulse and entry 1 its time off at 0 V. The entries behind them are
        // compared as well, at 0 V with duration 0, because the whole table is sent and not just
        // the part in use.
        const std::uint16_t level = i == 0 ? 2457 : 2047;
        const std::uint16_t duration = i == 0 ? 1257 : i == 1 ? 49257 : 0;
        expected[4 * i] = level & 0xFF;
        expected[4 * i + 1] = level >> 8;
        expected[4 * i + 2] = duration & 0xFF;
        expected[4 * i + 3] = duration >> 8;
    }
    EXPECT_EQ(EncodeHeronTable(p), expected);
}

TEST(Gen1Codecs, HeronPulsesLongerThanASlotSpanSeveralEntries)
{
    Output out(HeronDacLimits());
    {
        const HeronProgram p = BuildHeronProgram(out.Apply(HeronPulse(1.0f, 1.5f, 0.49f, 1)));
        const auto t = EncodeHeronTable(p);
        // 1.5 s is two full slots, coded 0, and a rest of about 0.1893 s, coded 18929 + 257 =
        // 19186. The time off of 0.49 s fits in the fourth entry.
        EXPECT_EQ(p.used, 4);
        for (int i : {0, 1, 2})
            EXPECT_EQ(Level(t, i), 2457) << i;
        EXPECT_EQ(Duration(t, 0), 0);
        EXPECT_EQ(Duration(t, 1), 0);
        EXPECT_EQ(Duration(t, 2), 19186);
        EXPECT_EQ(Duration(t, 3), 49257);
    }
    {
        // The longest pulse and time off the limits allow.
        CDacChannelSettings s = HeronPulse(1.0f, 6.5f, 6.5f, 1);
        s.m_time_off_amplitude = -1.0f;
        CDacChannelSettings& applied = out.Apply(s);
        const HeronProgram p = BuildHeronProgram(applied);
        const auto t = EncodeHeronTable(p);
        ASSERT_EQ(p.kind, HeronProgram::Table);
        // 6.5 s takes nine full slots and a rest of about 0.60185 s, coded 60184 + 257 = 60441.
        // Pulse and time off are equally long, so each needs ten entries.
        EXPECT_EQ(p.used, 20);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(Level(t, i), 2457);
            EXPECT_EQ(Duration(t, i), 0);
        }
        EXPECT_EQ(Level(t, 9), 2457);
        EXPECT_EQ(Duration(t, 9), 60441);
        // Without a time-off amplitude of their own the units hold the holding potential.
        for (int i = 10; i < 19; ++i)
            EXPECT_EQ(Duration(t, i), 0);
        EXPECT_EQ(Level(t, 19), 2047);
        EXPECT_EQ(Duration(t, 19), 60441);
    }
}

TEST(Gen1Codecs, HeronBipolarPulseAndTooLongATable)
{
    // This record goes to the builder without an Output, so no limits are applied to it. Each half
    // lasts 1.4 / 2 = 0.7 s, just over a slot, and therefore has to be split.
    CDacChannelSettings s = HeronPulse(2.0f, 1.4f, 0.2f, 3);
    s.m_bipolar = true;
    const HeronProgram p = BuildHeronProgram(s);
    ASSERT_EQ(p.kind, HeronProgram::Table);
    // One slot up, the rest of the half, one slot down, the rest of the half, the time off.
    ASSERT_EQ(p.used, 5);
    EXPECT_FLOAT_EQ(p.entries[0].level, 2.0f);
    EXPECT_FLOAT_EQ(p.entries[1].duration, 0.7f - HERON_SLOT);
    EXPECT_FLOAT_EQ(p.entries[2].level, -2.0f);
    EXPECT_FLOAT_EQ(p.entries[3].level, -2.0f);
    EXPECT_FLOAT_EQ(p.entries[4].duration, 0.2f);

    // More than 31 entries cannot be played (settings not bounded by the limits).
    CDacChannelSettings huge = HeronPulse(1.0f, 12.0f, 9.0f, 1);
    // 12 s needs 19 entries and 9 s another 14, together 33. A pulse that does not fit is refused
    // as a whole, unlike a train, whose pulse count is cut.
    EXPECT_EQ(BuildHeronProgram(huge).kind, HeronProgram::TooLong);
    huge.m_bipolar = true;
    huge.m_pulse_width = 26.0f; // 19 slots per half
    EXPECT_EQ(BuildHeronProgram(huge).kind, HeronProgram::TooLong);
}

TEST(Gen1Codecs, HeronTrainIsCutToWhatTheTableHolds)
{
    for (bool bipolar : {false, true})
    {
        Output out(HeronDacLimits());
        CDacChannelSettings s;
        s.m_protocol = CDacChannelSettings::PROTOCOL_TRAIN;
        s.m_bipolar = bipolar;
        s.m_amplitude = 1.0f;
        s.m_pulse_width = 0.001f;
        s.m_time_off = 0.001f;
        s.m_intertrain = 0.5f;
        s.m_num_pulses = 20;
        s.m_num_trains = 2;
        CDacChannelSettings& applied = out.Apply(s);
        applied.m_num_pulses = 20; // as a sequence step could leave it
        const HeronProgram p = BuildHeronProgram(applied);
        // A pulse of one polarity takes two entries, so 15 pulses and the gap fill 15 * 2 + 1 =
        // 31. A bipolar pulse takes three, and its count is cut to 7, which uses 22.
        const int played = bipolar ? 7 : 15;
        // BuildHeronProgram writes the reduced count back into the record it is given. As applied
        // refers to the channel's own record, the channel then reports the number of pulses really
        // played.
        EXPECT_EQ(applied.m_num_pulses, played);
        EXPECT_EQ(out.channel.GetDacParameters()->m_num_pulses, played);
        const int per_pulse = bipolar ? 3 : 2;
        EXPECT_EQ(p.used, played * per_pulse + 1) << bipolar;
        EXPECT_EQ(p.trains, 2);
        EXPECT_FLOAT_EQ(p.entries[static_cast<std::size_t>(p.used - 1)].duration, 0.5f);
    }
}

TEST(Gen1Codecs, HeronTrainStepsLevelsAndFillsALongGap)
{
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_STEP;
    s.m_amplitude = 0.0f;
    s.m_stop_amplitude = 2.0f;
    s.m_pulse_width = 0.01f;
    s.m_time_off = 0.0f;
    s.m_num_pulses = 4;
    s.m_intertrain = 1.0f;
    s.m_holding_potential = -1.0f;
    // Without a time off each pulse takes one entry, so 0, 0.5, 1 and 1.5 V fill entries 0 to 3.
    // The gap of 1 s follows at the holding potential as a full slot and a rest of about 0.345 s,
    // which makes six.
    const HeronProgram p = BuildHeronProgram(s);
    ASSERT_EQ(p.used, 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(p.entries[static_cast<std::size_t>(i)].level, 0.5f * i);
    EXPECT_FLOAT_EQ(p.entries[4].duration, HERON_SLOT);
    EXPECT_FLOAT_EQ(p.entries[5].level, -1.0f);
    EXPECT_NEAR(p.entries[5].duration, 1.0f - HERON_SLOT, 1e-6);

    // A gap that would pass entry 30 leaves the filled table playing all 32 entries.
    s.m_num_pulses = 15;
    s.m_time_off = 0.01f;
    s.m_intertrain = 0.1f;
    // 15 pulses with their time off fill entries 0 to 29, and the gap of 0.1 s takes entry 30. A
    // gap of 0.7 s is longer than a slot and would need entry 31 as well.
    const HeronProgram full = BuildHeronProgram(s);
    EXPECT_EQ(full.used, 31);
    s.m_intertrain = 0.7f;
    EXPECT_EQ(BuildHeronProgram(s).used, HERON_ENTRIES);
}

TEST(Gen1Codecs, HeronCustomTableIsLimitedAndCut)
{
    Output out(HeronDacLimits());
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE;
    // The list holds pairs of time and level. The 1 s of the first pair is cut to one slot, code
    // 0, and not spread over several entries as a long pulse is. The 0.001 s of the second is 100
    // + 257 = 357.
    s.m_custom = {1.0f, 7.0f, 0.001f, -7.0f, -0.5f, 0.0f, 0.65400f, 1.0f};
    const HeronProgram p = BuildHeronProgram(out.Apply(s));
    const auto t = EncodeHeronTable(p);
    EXPECT_EQ(p.used, 4);
    EXPECT_EQ(Duration(t, 0), 0);
    EXPECT_EQ(Level(t, 0), 4095);
    EXPECT_EQ(Level(t, 1), 0);
    EXPECT_EQ(Duration(t, 1), 357);
    EXPECT_EQ(Duration(t, 2), 257);   // a negative time never wraps
    EXPECT_EQ(Duration(t, 3), 65535); // just under a slot: held at the top

    CDacChannelSettings longer;
    longer.m_protocol = CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE;
    for (int i = 0; i < 40; ++i)
        longer.m_custom.insert(longer.m_custom.end(), {0.01f * (i + 1), 0.1f * (i % 5)});
    EXPECT_EQ(BuildHeronProgram(longer).used, HERON_ENTRIES);
}

TEST(Gen1Codecs, HeronOffConstantAndOtherProtocols)
{
    CDacChannelSettings s;
    EXPECT_EQ(BuildHeronProgram(s).kind, HeronProgram::Off);
    s.SetConstantVoltage(2.5f);
    const HeronProgram c = BuildHeronProgram(s);
    EXPECT_EQ(c.kind, HeronProgram::Constant);
    EXPECT_EQ(HeronLevelCode(c.constant_level), 3071);
    // A ramp gets a table with a single entry, so its kind is Table and not Off.
    s.m_protocol = CDacChannelSettings::PROTOCOL_RAMP;
    s.m_holding_potential = 0.0f;
    const HeronProgram other = BuildHeronProgram(s);
    EXPECT_EQ(other.kind, HeronProgram::Table);
    EXPECT_EQ(other.used, 1);
}

TEST(Gen1Codecs, ThreeByteCountAndWrenLevelCodes)
{
    using B = std::array<std::uint8_t, 3>;
    // The bytes are the base-256 digits, lowest first. The upper two are sent plus one, and a
    // lowest digit of 0 is sent as 1. 2000 = 7 * 256 + 208 gives 208, 8, 1. An upper digit of 255
    // becomes 0 by the same addition, and a count too large for three bytes is held at the
    // maximum, 255, 0, 0.
    const std::pair<double, B> counts[] = {
        {2000.0, {208, 8, 1}},  {22000.0, {240, 86, 1}},   {10.0, {10, 1, 1}},
        {0.0, {1, 1, 1}},       {256.0, {1, 2, 1}},        {-5.0, {1, 1, 1}},
        {65536.0 * 255 + 255 * 256 + 7, {7, 0, 0}},        {1e12, {255, 0, 0}}};
    for (const auto& [v, bytes] : counts)
        EXPECT_EQ(ThreeByteCount(v), bytes) << v;

    // The code is (v + 10) / 20 * 4096 with the fraction dropped: -2 V is 1638.4, cut to 1638. The
    // last two values are written as the step block forms its increments of +0.5 V and -0.5 V.
    const std::pair<float, std::uint16_t> levels[] = {
        {0.0f, 2048}, {5.0f, 3072}, {-2.0f, 1638}, {-10.0f, 0}, {-12.0f, 0}, {10.0f, 4096},
        {0.5f - 10.0f, 102}, {-0.5f + 10.01f, 3995}};
    for (const auto& [v, code] : levels)
        EXPECT_EQ(WrenLevelCode(v), code) << v;
}

TEST(Gen1Codecs, WrenBlockMatchesTheUnitsBytes)
{
    Output out0(WrenDacLimits());
    Output out1(WrenDacLimits());
    CDacChannelSettings a;
    a.m_protocol = CDacChannelSettings::PROTOCOL_PULSE;
    a.m_delay = 0.0f;
    a.m_amplitude = 5.0f;
    a.m_holding_potential = 0.0f;
    a.m_pulse_width = 0.001f;
    a.m_time_off = 0.01f;
    a.m_num_pulses = 3;
    CDacChannelSettings b = a;
    b.m_delay = 1.0f;
    b.m_amplitude = -2.0f;
    b.m_bipolar = true;
    // Fire mask 2 selects output 1 alone. That adds 8 to the last byte of its 21-byte part, while
    // output 0 is described in full but keeps a plain 1 there.
    const auto block = BuildWrenBlock(&out0.Apply(a), &out1.Apply(b), 2);

    // Delays and off times count 20 ticks per millisecond and the width 10, so 10 ms off is 200
    // and 1 ms wide is 10. A further 2000 ticks are added to the delay: 1 s on output 1 is 20000 +
    // 2000 = 22000, sent as 240, 86, 1.
    const std::uint8_t expected0[21] = {208, 8, 1,  // delay 0: 2000 ticks
                                        200, 1, 1,  // off duration: time off of a Pulse
                                        10, 1, 1,   // width 1 ms
                                        200, 1, 1,  // time off
                                        0, 8,       // holding 0 V
                                        0, 12,      // amplitude 5 V
                                        0, 12,      // pulse level
                                        1, 3, 1};
    const std::uint8_t expected1[21] = {240, 86, 1, 200, 1, 1, 10, 1, 1, 200, 1, 1, 0, 8,
                                        102, 6,     // amplitude -2 V
                                        153, 9,     // bipolar: the pulse level is +2 V
                                        1, 3, 1 + 8};
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ(block[i], expected0[i]) << "output 0 byte " << i;
        EXPECT_EQ(block[21 + i], expected1[i]) << "output 1 byte " << i;
    }
    EXPECT_EQ(block[WREN_FIRE_MASK_BYTE], 2);
    for (int i = 43; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
}

TEST(Gen1Codecs, WrenStepBlockCarriesItsIncrement)
{
    // The increment takes the place of the pulse level, word 8. A rise is coded as a level above
    // -10 V and a fall as one below 10.01 V: +0.5 V is the code of -9.5 V, 102, and -0.5 V that of
    // 9.51 V, 3995.
    for (const auto& [stop, code] : {std::pair{2.5f, 102}, std::pair{-1.5f, 3995}})
    {
        Output out(WrenDacLimits());
        CDacChannelSettings s;
        s.m_protocol = CDacChannelSettings::PROTOCOL_STEP;
        s.m_amplitude = 0.5f;
        s.m_stop_amplitude = stop;
        s.m_num_pulses = 5;
        s.m_pulse_width = 0.001f;
        s.m_time_off = 0.0f;
        s.m_intertrain = 0.5f;
        CDacChannelSettings& applied = out.Apply(s);
        // Five pulses make four steps, so the increment is (2.5 - 0.5) / 4 = 0.5 V, or (-1.5 -
        // 0.5) / 4 = -0.5 V. Apply works it out; the record passed in does not set it.
        ASSERT_FLOAT_EQ(applied.m_level_step, stop > 0 ? 0.5f : -0.5f);
        const auto block = BuildWrenBlock(&applied, nullptr, 1);
        EXPECT_EQ(WordAt(block.data(), 8), code);
        EXPECT_EQ(block[6], 20); // the width is doubled: 2 ms
        EXPECT_EQ(block[18], 5 + 2);
        EXPECT_EQ(block[20], 4 + 8);
        // A missing output gets the block of a default record.
        EXPECT_EQ(block[21 + 20], 1);
        EXPECT_EQ(block[WREN_FIRE_MASK_BYTE], 1);
    }
}

} // namespace gen1
