// The Oriole family's wire formats: sample clock, level and step codes, the stimulator parameter
// block and the decoding of the 32-bit sample stream.
#include "devices/OrioleCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace oriole {

namespace {

// Reads a field stored low byte first. Each byte widens to int before the shift, so the high byte
// is not lost: 0xCC at the offset and 0x8C after it give 0x8CCC, which is 36044, the code for 1 V.
unsigned U16(const DacBlock& b, int at)
{
    return b[at] | (b[at + 1] << 8);
}

// Returns the raw 24-bit pattern without extending the sign, so a negative step compares as its
// two's complement, 0xF33340 for -1 V, and not as a negative number.
unsigned U24(const DacBlock& b, int at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
}

// Settings with their derived values set by hand, so every field of the block can be reached.
CDacChannelSettings OrioleTrain()
{
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_TRAIN;
    // Code 0 gives factor 1 and a tick of 10 µs. Pulse width and time off are stored at half their
    // length, while intertrain and delay are stored whole.
    s.m_time_res_code = 0;
    s.m_pulse_width = 0.001f;
    s.m_time_off = 0.002f;
    s.m_intertrain = 0.5f;
    s.m_delay = 0.1f;
    s.m_amplitude = 10.0f;
    s.m_stop_amplitude = 10.0f;
    s.m_holding_potential = -10.0f;
    s.m_delay_amplitude = 0.0f;
    // Differs from the other levels, so the time-off field cannot be mistaken for the amplitude,
    // delay or holding field when the block is read back.
    s.m_time_off_amplitude = 1.0f;
    s.m_bipolar = true;
    s.m_pulses_per_train = 5;
    // More than one byte can hold, so both bytes of the train count are exercised: 300 is 1 × 256
    // + 44.
    s.m_trains = 300;
    return s;
}

// The divider and filter are those ComputeClock gives for 5000 scans a second. The
// recorded-channel masks, command flag and neutral flag keep their defaults; tests that depend on
// them set them afterwards.
BlockContext Context(int index = 0)
{
    BlockContext c;
    c.index = index;
    c.clock_divider = 20;
    c.filter_code = 8;
    return c;
}

} // namespace

// The expected divider is 100000 / rate, truncated and held within 1 to 65535, with zero and
// negative rates taking the upper limit. The start word is 2 × divider / decimation - 1, capped at
// 65535. For 50 the divider is 2000 and the decimation 4, so the start word is 4000 / 4 - 1 = 999.
TEST(OrioleClock, FollowsTheRateTable)
{
    struct Case
    {
        int rate;
        unsigned divider, start, filter;
        int decimation;
    };
    // The rows cover the ordinary rates, three that decimate (50, 20 and 10, all scanning at 200 a
    // second), rates off the usual steps such as 300 and 9, and the limits. At rate 2 the start
    // word would be 99999 and is cut to 65535; at 200000 the quotient is zero and the divider
    // becomes 1.
    const Case cases[] = {
        {5000, 20, 39, 8, 1},     {2000, 50, 99, 16, 1},   {1000, 100, 199, 24, 1},
        {500, 200, 399, 32, 1},   {300, 333, 665, 8, 1},   {200, 500, 999, 40, 1},
        {100, 1000, 1999, 40, 1}, {50, 2000, 999, 40, 4},  {20, 5000, 999, 40, 10},
        {10, 10000, 999, 40, 20}, {9, 11111, 22221, 120, 1}, {2, 50000, 65535, 120, 1},
        {0, 65535, 65535, 120, 1}, {-5, 65535, 65535, 120, 1}, {200000, 1, 1, 8, 1},
    };
    for (const Case& c : cases) {
        const ClockSetting s = ComputeClock(c.rate);
        EXPECT_EQ(s.clock_divider, c.divider) << c.rate;
        EXPECT_EQ(s.start_word, c.start) << c.rate;
        EXPECT_EQ(s.filter_code, c.filter) << c.rate;
        EXPECT_EQ(s.decimation, c.decimation) << c.rate;
    }
}

// A level maps -10 to 10 V onto 0 to 65535, truncated, so 0 V is 32767 and not 32768. Levels
// outside that span are clamped rather than wrapped, which would turn a large positive level into
// a low one.
TEST(OrioleCodes, LevelAndStepCodes)
{
    EXPECT_EQ(LevelCode(-10.0), 0x0000);
    EXPECT_EQ(LevelCode(0.0), 0x7FFF);
    EXPECT_EQ(LevelCode(10.0), 0xFFFF);
    EXPECT_EQ(LevelCode(1.0), 36044);  // trunc(65535 × 11 / 20)
    EXPECT_EQ(LevelCode(25.0), 0xFFFF);
    EXPECT_EQ(LevelCode(-25.0), 0x0000);
    // Range comparisons are false for NaN, so clamping alone does not settle its code. The
    // expected result is the code of 0 V.
    EXPECT_EQ(LevelCode(std::numeric_limits<double>::quiet_NaN()), 0x7FFF);

    // A step carries eight more bits than a level code: 65535 / 20 × 256 = 838848, which is
    // 0x0CCCC0. Steps too large for a signed 24-bit number stop at its limits, as the 1000 V cases
    // show.
    EXPECT_EQ(StepCode24(1.0), 0x0CCCC0u);
    EXPECT_EQ(StepCode24(-1.0), 0xF33340u); // two's complement of 0x0CCCC0
    EXPECT_EQ(StepCode24(0.0), 0u);
    EXPECT_EQ(StepCode24(1000.0), 0x7FFFFFu);
    EXPECT_EQ(StepCode24(-1000.0), 0x800000u);
}

TEST(OrioleDacBlock, CarriesTheProtocolFields)
{
    CDacChannelSettings s = OrioleTrain();
    const DacBlock b = BuildDacBlock(s, Context(3));
    // The command flag is on by default and adds 16 to the stimulator index. The last check of
    // this test clears it and gets the bare index 3.
    EXPECT_EQ(b[0], 3 + 16);
    EXPECT_EQ(b[1], 46);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0x08 | 0x02);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(U16(b, 5), 50u);      // 1 ms × 0.5 / 10 µs
    EXPECT_EQ(U16(b, 7), 100u);     // 2 ms × 0.5 / 10 µs
    for (int i = 9; i <= 12; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(U16(b, 13), 50000u);  // 0.5 s / 10 µs
    EXPECT_EQ(U16(b, 15), 36044u);  // time-off amplitude 1 V
    EXPECT_EQ(b[17], 0);
    EXPECT_EQ(U16(b, 18), 0xFFFFu); // +10 V
    // The train starts and stops at the same level, so both step fields stay zero.
    EXPECT_EQ(U24(b, 20), 0u);
    EXPECT_EQ(U24(b, 23), 0u);
    EXPECT_EQ(U16(b, 26), 0x7FFFu); // delay amplitude 0 V
    EXPECT_EQ(U16(b, 28), 0u);      // holding −10 V, twice
    EXPECT_EQ(U16(b, 30), 0u);
    EXPECT_EQ(b[32], 5);
    EXPECT_EQ(b[33], 0);
    EXPECT_EQ(b[34], 300 % 256);
    EXPECT_EQ(b[35], 1);
    EXPECT_EQ(U16(b, 36), 10000u);  // 0.1 s / 10 µs
    // The time resolution factor appears twice in the block, here and in byte 4, and both copies
    // must agree.
    EXPECT_EQ(b[38], 1);
    EXPECT_EQ(U16(b, 39), 20u);
    EXPECT_EQ(b[41], 0x29);
    EXPECT_EQ(b[42], 8);
    for (int i = 46; i < 64; ++i)
        EXPECT_EQ(b[i], 0) << i;

    BlockContext ctx = Context(3);
    ctx.command_flag = false;
    EXPECT_EQ(BuildDacBlock(s, ctx)[0], 3);
}

// With a 250 µs tick, a width of 0.1 s is halved and becomes 200 ticks, and a delay of 0.25 s
// becomes 1000. A factor above 255 keeps just its low byte in byte 4.
TEST(OrioleDacBlock, TimeResolutionScalesTheTick)
{
    CDacChannelSettings s = OrioleTrain();
    s.m_time_res_code = 4; // 1 ms steps: factor 25 on a 40 µs base, tick 250 µs
    s.m_pulse_width = 0.1f;
    s.m_delay = 0.25f;
    const DacBlock b = BuildDacBlock(s, Context());
    EXPECT_EQ(b[4], 25);
    EXPECT_EQ(b[38], 25);
    EXPECT_EQ(U16(b, 5), 200u);
    EXPECT_EQ(U16(b, 36), 1000u);
    s.m_time_res_code = 3; // factor 1000: low byte 0xE8
    EXPECT_EQ(BuildDacBlock(s, Context())[4], 1000 % 256);
}

TEST(OrioleDacBlock, FlagsAndFloorsOfDegenerateProtocols)
{
    {
        SCOPED_TRACE("zero width, zero time off, no trains");
        CDacChannelSettings s = OrioleTrain();
        s.m_bipolar = false;
        s.m_pulse_width = 0.0f;
        s.m_time_off = 0.0f;
        s.m_trains = 0;
        const DacBlock b = BuildDacBlock(s, Context());
        // The width field has a floor of 2 ticks, which also catches the 0.75 tick case below. The
        // time off has no such floor in an ordinary block: zero stays zero and is reported in the
        // flag byte instead.
        EXPECT_EQ(U16(b, 5), 2u);
        EXPECT_EQ(U16(b, 7), 0u);
        EXPECT_EQ(b[3], 0x08 | 0x04 | 0x20);
        s.m_pulse_width = 0.000015f; // 0.75 ticks
        EXPECT_EQ(U16(BuildDacBlock(s, Context()), 5), 2u);
    }
    {
        SCOPED_TRACE("pulse without pulses");
        CDacChannelSettings s = OrioleTrain();
        s.m_bipolar = false;
        // For single pulses the count comes from m_trains and moves to bytes 32 and 33, while the
        // train count is fixed at 1. A count of 700 is stored as 188 and 2. A count of zero leaves
        // the field empty and raises flag 0x80.
        s.m_protocol = CDacChannelSettings::PROTOCOL_PULSE;
        s.m_pulses_per_train = 1;
        s.m_trains = 0; // the derived count of single pulses
        s.m_intertrain = 0.0f;
        const DacBlock b = BuildDacBlock(s, Context());
        EXPECT_EQ(b[3], 0x08 | 0x80);
        EXPECT_EQ(b[32], 0);
        EXPECT_EQ(b[34], 1);
        EXPECT_EQ(U16(b, 13), 2u);
        s.m_trains = 700;
        const DacBlock c = BuildDacBlock(s, Context());
        EXPECT_EQ(c[3], 0x08);
        EXPECT_EQ(c[32], 700 % 256);
        EXPECT_EQ(c[33], 2);
        EXPECT_EQ(c[34], 1);
    }
    {
        SCOPED_TRACE("off");
        CDacChannelSettings s = OrioleTrain();
        s.m_bipolar = false;
        s.m_protocol = CDacChannelSettings::PROTOCOL_OFF;
        // An off stimulator clears the whole flag byte, including the 0x08 that the active
        // protocols here carry.
        EXPECT_EQ(BuildDacBlock(s, Context())[3], 0);
    }
}

// The step is (to - from) / (steps - 1): 0 to 4 V in 5 steps gives 1 V. A single step would divide
// by zero, so its step is zero. A triangle puts the negated step in the second field, for the way
// back; steps and ramps repeat the same one.
TEST(OrioleDacBlock, StepFields)
{
    struct Case
    {
        const char* name;
        int protocol;
        float from, to;
        int steps;
        unsigned rising, second;
        float step;
    };
    const Case cases[] = {
        {"rising step", CDacChannelSettings::PROTOCOL_STEP, 0.0f, 4.0f, 5, 0x0CCCC0, 0x0CCCC0, 1.0f},
        {"falling step", CDacChannelSettings::PROTOCOL_STEP, 2.0f, -2.0f, 5, 0xF33340, 0xF33340, -1.0f},
        {"single step", CDacChannelSettings::PROTOCOL_STEP, 0.0f, 4.0f, 1, 0, 0, 0.0f},
        {"falling ramp", CDacChannelSettings::PROTOCOL_RAMP, 10.0f, 0.0f, 11, 0xF33340, 0xF33340, -1.0f},
        {"rising triangle", CDacChannelSettings::PROTOCOL_TRIANGLE, 0.0f, 10.0f, 11, 0x0CCCC0, 0xF33340, 1.0f},
        {"falling triangle", CDacChannelSettings::PROTOCOL_TRIANGLE, 10.0f, 0.0f, 11, 0xF33340, 0x0CCCC0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDacChannelSettings s = OrioleTrain();
        s.m_bipolar = false;
        s.m_protocol = c.protocol;
        s.m_amplitude = c.from;
        s.m_stop_amplitude = c.to;
        s.m_pulses_per_train = c.steps;
        // A value no case can produce, so the check below proves that BuildDacBlock writes the
        // computed step back into the settings it is given.
        s.m_level_step = 123.0f;
        const DacBlock b = BuildDacBlock(s, Context());
        EXPECT_EQ(U24(b, 20), c.rising);
        EXPECT_EQ(U24(b, 23), c.second);
        EXPECT_FLOAT_EQ(s.m_level_step, c.step);
        EXPECT_EQ(U16(b, 18), LevelCode(c.from));
        EXPECT_EQ(b[17], 0);
    }
    CDacChannelSettings t = OrioleTrain();
    t.m_protocol = CDacChannelSettings::PROTOCOL_TRIANGLE;
    t.m_bipolar = false;
    // The mask keeps the low four bits, so flags in the upper half do not affect this check.
    EXPECT_EQ(BuildDacBlock(t, Context())[3] & 0x0F, 0x08 | 0x05);
}

TEST(OrioleDacBlock, NeutralBlockRestsWhateverTheSettings)
{
    CDacChannelSettings s = OrioleTrain();
    // Each setting here would show in an ordinary block: a step of -5 V from 10 to -10 V, a zero
    // time off and a zero train count with their flags. The neutral block must override them all.
    s.m_protocol = CDacChannelSettings::PROTOCOL_STEP;
    s.m_stop_amplitude = -10.0f;
    s.m_time_off = 0.0f;
    s.m_trains = 0;
    s.m_time_res_code = 4;
    BlockContext ctx = Context();
    ctx.neutral = true;
    const DacBlock b = BuildDacBlock(s, ctx);
    EXPECT_EQ(U16(b, 5), 2u);
    EXPECT_EQ(U16(b, 7), 2u);
    EXPECT_EQ(U16(b, 13), 2u);
    // These offsets hold the time-off, pulse, delay and the two holding levels. All must be the
    // code of 0 V, or an output would leave rest while the neutral block is loaded.
    for (int at : {15, 18, 26, 28, 30})
        EXPECT_EQ(U16(b, at), 0x7FFFu) << at;
    EXPECT_EQ(U24(b, 20), 0u);
    EXPECT_EQ(U24(b, 23), 0u);
    EXPECT_EQ(b[32], 1);
    EXPECT_EQ(b[34], 1);
    EXPECT_EQ(b[3], 0x08 | 0x02); // protocol and bipolar stay; time-off and train flags do not
    EXPECT_EQ(b[4], 25);
    EXPECT_EQ(U16(b, 36), 400u);  // the delay still counts: 0.1 s / 250 µs
}

// Positions count down from 255 in scan order, inputs first and then stimulators; an unrecorded
// channel gets 0. With inputs 0 and 2 and stimulator 0 recorded, the bytes for index 2 are 254 and
// 0. Byte 45 is the position of the last word, 256 minus the number of recorded channels, or 0
// when nothing is recorded.
TEST(OrioleDacBlock, ScanPositionsOfTheRecordedChannels)
{
    struct Case
    {
        int index;
        std::uint64_t analog;
        std::uint32_t dacs;
        int b43, b44, b45;
    };
    const Case cases[] = {
        {0, 0b101, 0b1, 255, 253, 253}, {2, 0b101, 0b1, 254, 0, 253},
        {1, 0b101, 0b1, 0, 0, 253},     {3, 0, 0, 0, 0, 0},
        {15, 0xFFFF, 0xFFFF, 240, 224, 224}, {4, 0b10000, 0b10001, 255, 253, 253},
    };
    for (const Case& c : cases) {
        BlockContext ctx = Context(c.index);
        ctx.recorded_analog = c.analog;
        ctx.recorded_dacs = c.dacs;
        CDacChannelSettings s = OrioleTrain();
        const DacBlock b = BuildDacBlock(s, ctx);
        EXPECT_EQ(b[43], c.b43) << c.index;
        EXPECT_EQ(b[44], c.b44) << c.index;
        EXPECT_EQ(b[45], c.b45) << c.index;
    }
}

TEST(OrioleDecode, CalibratesAveragesAndFindsTheFirstEvent)
{
    // Sized at once because pointers to the elements are taken below; growing the vector later
    // would invalidate them.
    std::vector<CAnalogInChannel> analog(2);
    analog[0].SetNumChModes(1, 0);
    analog[0].PushChannelModeSetting(AnalogRecordMode(), wxT("Volts"), wxT("Record"), -1, -1, 0, 0);
    analog[1].SetNumChModes(7, 0);
    for (const Channel_Mode& m : GainModes())
        analog[1].PushChannelModeSetting(m, m.m_units, m.m_name, -1, -1, 0, 0);
    CHardwareChannel readback;
    readback.SetNumChModes(1, 0);
    readback.PushChannelModeSetting(ReadBackMode(), wxT("Volts"), wxT("Record"), -1, -1, 0, 0);
    std::vector<CAnalogInChannel*> a{&analog[0], &analog[1]};
    std::vector<CHardwareChannel*> d{&readback};
    std::vector<CDigInputChannel*> none;

    // Two rows of two scans each; rows are the means of their scans.
    const std::uint32_t words[] = {
        0x20000000, 0x30000000, 32767, 0x20000000, 0x30000000, 32767,       // row 0
        0x30000000, 0x10000000, 65535, 0x30000001, 0x10000001, 65535,       // row 1, flagged
    };
    std::vector<std::uint8_t> raw;
    // Serialises each word low byte first, the order in which DecodeRows reads the stream.
    for (std::uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            raw.push_back(static_cast<std::uint8_t>(w >> (8 * k)));

    // The same raw words must give the same values in all seven gain modes. The event is row 1
    // although just its second scan is flagged, in the low bit of the input words. The readback
    // word 32767 in row 0 is odd too, yet it must not count as an event.
    for (int mode = 0; mode < 7; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(analog[1].SetCurrentChannelMode(mode), 0);
        float out[6] = {};
        const long event = DecodeRows(raw.data(), 2, 2, a, d, none, out);
        EXPECT_EQ(event, 1);
        const float tol = 20.0f / (1 << 23); // float resolution of a 30-bit word
        EXPECT_NEAR(out[0], 0.0f, tol);
        EXPECT_NEAR(out[1], 10.0f, tol);
        EXPECT_NEAR(out[2], 0.0f, 1e-4f); // float calibration of a 16-bit word
        EXPECT_NEAR(out[3], 10.0f, tol);
        EXPECT_NEAR(out[4], -10.0f, tol);
        EXPECT_NEAR(out[5], 10.0f, 1e-4f);
    }
}

} // namespace oriole
