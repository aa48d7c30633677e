// The second-generation wire formats from byte fixtures: identification, scan words, level codes,
// stimulator blocks and tables, amplifier words, offset steps and stream decoding.
#include "devices/Gen2Codec.h"
#include "devices/Gen2Tables.h"
#include "model/CHardwareChannel.h"
#include "model/CDacChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gen2 {

namespace {

std::uint32_t Field24(const Block& b, int at)
{
    return b[static_cast<std::size_t>(at)] | (b[static_cast<std::size_t>(at) + 1] << 8) |
           (static_cast<std::uint32_t>(b[static_cast<std::size_t>(at) + 2]) << 16);
}

unsigned Field16(const std::uint8_t* b, int at)
{
    return b[at] | (b[at + 1] << 8);
}

CDacChannelSettings Settings(const DAC_Common_Limits& limits, int protocol)
{
    CDacChannel dac;
    dac.SetParameters(limits);
    CDacChannelSettings s;
    s.m_protocol = protocol;
    s.m_limits = limits;
    return s;
}


} // namespace

TEST(Gen2Codec, FirmwareIsTheNumberAfterTheLastF)
{
    const std::pair<const char*, unsigned> cases[] = {
        {"TVX0001F12", 12}, {"AB1F1x", 1}, {"7abc", 7}, {"XYZ", 0}, {"F1F", 0}, {"", 0}};
    for (const auto& [serial, firmware] : cases)
        EXPECT_EQ(FirmwareOfSerial(serial), firmware) << serial;

    std::uint8_t block[64] = {};
    const char* text = "SER123F2";
    for (int i = 0; text[i]; ++i)
        block[4 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    block[5] = 0x41; // high bytes of the 16-bit characters are not part of the text
    EXPECT_EQ(SerialOfInfoBlock(block, sizeof block).substr(0, 8), "SER123F2");
    EXPECT_EQ(SerialOfInfoBlock(block, 10).size(), 3u); // never reads past the block
}

TEST(Gen2Codec, ScanTimingWords)
{
    EXPECT_EQ(DelayWord(8, 1000), 65344);
    EXPECT_EQ(DelayWord(1, 200000), 0);
    EXPECT_EQ(DelayWord(10, 1000), 65346);
    EXPECT_EQ(ScanRateOfDelayWord(8, 65344), 1000);
    EXPECT_EQ(ScanRate(100.0f, 10), 1000);
    EXPECT_EQ(PipitTiming(5000).value, 34856);
    EXPECT_EQ(PipitTiming(5000).index, 5);
    EXPECT_EQ(PipitTiming(3000).value, 35016);
    EXPECT_EQ(PipitTiming(3000).index, 6);
    for (const PipitRate& r : PipitRates())
        EXPECT_EQ(r.divider, 200000 / r.rate);
    // Chain roles: first of a chain 1, middle 3, last 2, a single unit or another family 0.
    EXPECT_EQ(SyncRoleCode(true, true, 1), 1);
    EXPECT_EQ(SyncRoleCode(true, true, 0), 0);
    EXPECT_EQ(SyncRoleCode(true, false, 2), 3);
    EXPECT_EQ(SyncRoleCode(true, false, 3), 2);
    EXPECT_EQ(SyncRoleCode(false, true, 1), 0);
}

TEST(Gen2Codec, LevelCodesTruncateAndNeverWrap)
{
    EXPECT_EQ(LevelCode10(0.0), 0x7fff);
    EXPECT_EQ(LevelCode10(-10.0), 0);
    EXPECT_EQ(LevelCode10(10.0), 65535);
    EXPECT_EQ(LevelCode10(12.0), 65535);
    EXPECT_EQ(LevelCode10(-12.0), 0);
    EXPECT_EQ(LevelCode5(0.0), 0x7fff);
    EXPECT_EQ(PipitLevelWord(0.0), 0x3000 + 2047);
    EXPECT_EQ(PipitLevelWord(9.0), 0x3000 + 4095);
    EXPECT_EQ(CurrentCode(25.0), 4095);
    EXPECT_EQ(CurrentCode(-1.0), 0);
    EXPECT_EQ(CurrentCode(10.0), 2047);
    // −1 V as 1/256 level codes on a 20 V span: −838848 in 24-bit two's complement.
    EXPECT_EQ(Increment24(-1.0, 20.0), 0x1000000u - 838848u);
    EXPECT_EQ(Increment24(1.0, 20.0), 838848u);
    EXPECT_EQ(Increment24(1000.0, 20.0), 0x7FFFFFu);
}

TEST(Gen2Codec, TicksFollowTheTimeResolutionCode)
{
    EXPECT_FLOAT_EQ(TickSeconds(Family::Crane, 0, 0.00004f), 0.00004f);
    EXPECT_FLOAT_EQ(TickSeconds(Family::Crane, 2, 0.00004f), 0.004f);
    EXPECT_FLOAT_EQ(TickSeconds(Family::Crane, 5, 0.00004f), 0.01f);
    EXPECT_FLOAT_EQ(TickSeconds(Family::Finch, 5, 0.00004f), 4.0f);
    EXPECT_FLOAT_EQ(TickSeconds(Family::Pipit, 2, 0.0001f), 0.0001f);
    EXPECT_FLOAT_EQ(TickSeconds(Family::Pipit, 6, 0.0001f), 0.1f);
    EXPECT_EQ(TickIn5us(0.01f), 2000);
    EXPECT_EQ(TickIn5us(0.00004f), 8);
    EXPECT_EQ(TickIn5us(0.00002f), 4);
    EXPECT_EQ(Ticks(0.001f, 0.00004f, 65535), 25);
    EXPECT_EQ(Ticks(-1.0f, 0.00004f, 65535), 0);
    EXPECT_EQ(Ticks(100.0f, 0.00004f, 65535), 65535);
}

TEST(Gen2Codec, CraneStepBlockLoadsTheFirstLevelOneStepEarly)
{
    // 2 V down to −2 V in 5 steps: a step of −1 V.
    CDacChannelSettings s = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_STEP);
    s.m_amplitude = 2.0f;
    s.m_stop_amplitude = -2.0f;
    s.m_num_pulses = 5;
    s.m_num_trains = 1;
    s.m_pulse_width = 0.01f;
    s.m_time_off = 0.0f;
    s.m_delay = 0.0f;
    s.m_delay_amplitude = 0.0f;
    s.CheckProtocol(); // fresh derived values, as the channel hands them out
    const Block b = BuildStimBlock(s, {Family::Crane, 3, true});
    EXPECT_FLOAT_EQ(s.m_level_step, -1.0f);
    EXPECT_EQ(Field24(b, 17), 0x1000000u - 838848u);
    EXPECT_EQ(Field24(b, 20), Field24(b, 17));
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(Field16(b.data(), 31), 1u);          // no delay: one tick
    EXPECT_EQ(Field16(b.data(), 33), LevelCode10(0.0)); // the delay level is written
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(Field16(b.data(), 12), LevelCode10(3.0)); // one step below the amplitude (o = 13 V)
    EXPECT_EQ(Field16(b.data(), 27), 5u);
    EXPECT_EQ(Field16(b.data(), 29), 1u);
    EXPECT_EQ(b[37], 3); // the time off is shorter than one tick
    EXPECT_EQ(b[38], 1);

    // From −10 V in steps of 1 V the early level lies below the range and wraps.
    s.m_amplitude = -10.0f;
    s.m_stop_amplitude = -6.0f;
    s.CheckProtocol(); // fresh derived values, as the channel hands them out
    const Block w = BuildStimBlock(s, {Family::Crane, 3, false});
    EXPECT_EQ(Field16(w.data(), 12), 62260u);
    EXPECT_EQ(w[38], 0);
}

TEST(Gen2Codec, TriangleTrainPulseAndGullBlocks)
{
    CDacChannelSettings tri = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_TRIANGLE);
    tri.m_amplitude = -1.0f;
    tri.m_stop_amplitude = 1.0f;
    tri.m_rise_time = 0.001f;
    tri.m_num_trains = 1;
    tri.CheckProtocol(); // fresh derived values, as the channel hands them out
    const Block t = BuildStimBlock(tri, {Family::Crane, 3, true});
    EXPECT_EQ(t[37], 8);
    EXPECT_NE(Field24(t, 17), 0u);
    EXPECT_EQ((Field24(t, 17) + Field24(t, 20)) & 0xFFFFFFu, 0u); // equal and opposite

    CDacChannelSettings pulse = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_PULSE);
    pulse.m_amplitude = 1.0f;
    pulse.m_num_pulses = 3;
    pulse.m_pulse_width = 0.00001f; // below one tick
    pulse.m_time_off = 0.001f;
    pulse.m_intertrain = 0.0f;
    pulse.m_time_res_code = 5;
    pulse.CheckProtocol(); // fresh derived values, as the channel hands them out
    const Block p = BuildStimBlock(pulse, {Family::Crane, 3, true});
    EXPECT_EQ(Field16(p.data(), 1), 1u);
    EXPECT_EQ(Field16(p.data(), 9), 1u);
    EXPECT_EQ(Field16(p.data(), 27), 3u);
    EXPECT_EQ(Field16(p.data(), 29), 1u);
    EXPECT_EQ(Field16(p.data(), 35), 2000u);
    EXPECT_EQ(Field16(p.data(), 33), 0u); // Crane: no delay, no delay level

    // The Gull block is the Crane's without the command byte; its delay level is always written.
    CDacChannelSettings gull = Settings(GullLimits(), CDacChannelSettings::PROTOCOL_PULSE);
    gull.m_amplitude = 1.0f;
    gull.m_num_pulses = 3;
    gull.m_pulse_width = 0.001f;
    gull.m_time_off = 0.001f;
    gull.CheckProtocol(); // fresh derived values, as the channel hands them out
    CDacChannelSettings crane_view = gull; // a copy leaves the derived values behind
    crane_view.CheckProtocol();
    const Block g = BuildStimBlock(gull, {Family::Gull, 3, true});
    const Block c = BuildStimBlock(crane_view, {Family::Crane, 0, true});
    for (int k = 0; k < 37; ++k) {
        if (k + 1 != 33 && k + 1 != 34) {
            EXPECT_EQ(g[static_cast<std::size_t>(k)], c[static_cast<std::size_t>(k) + 1]) << k;
        }
    }
    EXPECT_EQ(Field16(g.data(), 32), LevelCode10(0.0));
    EXPECT_EQ(g[37], 1); // start flag

    // Crane firmware 3 Train carries the deltas and no increments.
    CDacChannelSettings train = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_TRAIN);
    train.m_num_pulses = 4;
    train.m_pulse_width = 0.001f;
    train.m_time_off = 0.001f;
    train.m_delta_pulse_width = 1.0f; // ms
    train.m_delta_time_off = 2.0f;
    train.CheckProtocol(); // fresh derived values, as the channel hands them out
    const Block d = BuildStimBlock(train, {Family::Crane, 3, true});
    EXPECT_EQ(Field16(d.data(), 5), 25u);
    EXPECT_EQ(Field16(d.data(), 7), 50u);
    const Block d2 = BuildStimBlock(train, {Family::Crane, 2, true});
    EXPECT_EQ(Field16(d2.data(), 5), 0u);
}

TEST(Gen2Codec, HighVoltageBlock)
{
    CDacChannelSettings s = Settings(CraneHVLimits(), CDacChannelSettings::PROTOCOL_HV_TRAIN);
    s.m_amplitude = 25.0f; // beyond the code's range: limited, never wrapped
    s.m_num_pulses = 3;
    s.m_num_trains = 2;
    s.m_pulse_width = 0.0001f;
    s.m_time_off = 0.001f;
    s.m_intertrain = 0.002f;
    s.m_delay = 0.0004f;
    const Block b = BuildHVBlock(s);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(Field16(b.data(), 1), 3u);
    EXPECT_EQ(Field16(b.data(), 3), 2u);
    EXPECT_EQ(Field16(b.data(), 5), 4095u);
    EXPECT_EQ(Field24(b, 7), 20u);
    EXPECT_EQ(Field24(b, 10), 150u);
    EXPECT_EQ(Field24(b, 13), 5u);
    EXPECT_EQ(Field24(b, 16), 50u);
    s.m_pulse_width = 0.0f;
    s.m_time_off = -1.0f;
    const Block z = BuildHVBlock(s);
    EXPECT_EQ(Field24(z, 13), 1u);
    EXPECT_EQ(Field24(z, 16), 1u);
}

TEST(Gen2Codec, WaveTablesFollowTheirCaps)
{
    CDacChannelSettings one = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE);
    one.m_custom = {1.0f};
    EXPECT_TRUE(BuildWaveTable(one, Family::Crane, 3).zero_level);

    CDacChannelSettings many = one;
    many.m_custom.assign(600, 0.0f);
    many.m_custom[511] = 10.0f;
    const WaveTable cv = BuildWaveTable(many, Family::Crane, 3);
    EXPECT_EQ(cv.records, 512);
    EXPECT_EQ(cv.count_word, 512);
    EXPECT_EQ(cv.after_level, 65535);
    EXPECT_EQ(cv.tick_word, 8);
    EXPECT_EQ(Field16(cv.bytes.data(), 0), 0x7fffu);

    CDacChannelSettings ctv = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE);
    ctv.m_custom = {0.001f, 1.0f, 100.0f, -20.0f, 0.002f}; // odd: the last float is no pair
    const WaveTable t = BuildWaveTable(ctv, Family::Crane, 3);
    EXPECT_EQ(t.records, 2);
    EXPECT_EQ(t.count_word, 0x8002);
    EXPECT_EQ(Field16(t.bytes.data(), 0), 25u);
    EXPECT_EQ(Field16(t.bytes.data(), 2), LevelCode10(1.0));
    EXPECT_EQ(Field16(t.bytes.data(), 4), 65535u); // limited
    EXPECT_EQ(Field16(t.bytes.data(), 6), 0u);     // limited, not wrapped
    EXPECT_EQ(t.after_level, 0);
    EXPECT_TRUE(BuildWaveTable(ctv, Family::Crane, 2).firmware_refused);
    EXPECT_TRUE(BuildWaveTable(ctv, Family::Crane, 2).zero_level);
    EXPECT_FALSE(BuildWaveTable(ctv, Family::Finch, 2).firmware_refused);

    // S1-S2-S3: the intervals are written as the low 16 bits of their tick counts.
    CDacChannelSettings s1 = Settings(CraneLimits(), CDacChannelSettings::PROTOCOL_S1S2S3);
    s1.m_num_pulses = 200; // at most 124 pairs
    s1.m_pulse_width = 0.001f;
    s1.m_time_off = 0.002f;
    s1.m_delta_pulse_width = 4000.0f; // ms: 100000 ticks
    s1.m_delta_time_off = 0.0f;
    const WaveTable st = BuildWaveTable(s1, Family::Crane, 3);
    EXPECT_EQ(st.records, 2 * 124 + 1 + 2);
    EXPECT_EQ(Field16(st.bytes.data(), 4 * 249), 100000u & 0xFFFF);
}

TEST(Gen2Codec, PipitLevelTableAndRefusals)
{
    CDacChannelSettings s = Settings(PipitLimits(), CDacChannelSettings::PROTOCOL_PULSE);
    s.m_amplitude = 1.0f;
    s.m_num_pulses = 2;
    s.m_trains = 2;
    s.m_pulse_width = 0.001f;
    s.m_time_off = 0.002f;
    s.m_time_off_amplitude = 0.0f;
    s.m_holding_potential = 0.0f;
    s.m_delay = 0.0005f;
    PipitProgram p = BuildPipitProgram(s);
    ASSERT_EQ(p.result, PipitProgram::Ok);
    EXPECT_EQ(p.count, 5);
    EXPECT_EQ(p.repeat, 1);
    EXPECT_EQ(p.reload, 65536 - 400);
    EXPECT_EQ(p.delay_ticks, 5);
    EXPECT_EQ(Field16(p.bytes.data(), 0), PipitLevelWord(1.0));
    EXPECT_EQ(Field16(p.bytes.data(), 2), 10u);
    EXPECT_EQ(Field16(p.bytes.data(), 6), 20u);
    EXPECT_EQ(Field16(p.bytes.data(), 18), 65535u); // the holding entry of 1000 ticks' seconds
    EXPECT_EQ(Field16(p.bytes.data(), 20), PipitLevelWord(0.0)); // unfilled: 0 V for 1 s
    EXPECT_EQ(Field16(p.bytes.data(), 22), 10000u);

    // A pulse count of 0 becomes one pulse played once.
    s.m_num_pulses = 0;
    p = BuildPipitProgram(s);
    EXPECT_EQ(s.m_num_pulses, 1);
    EXPECT_EQ(s.m_trains, 0);
    EXPECT_EQ(p.repeat, 0);

    // 100 bipolar pulses with gaps need 300 entries: refused.
    s.m_num_pulses = 100;
    s.m_trains = 1;
    s.m_bipolar = true;
    EXPECT_EQ(BuildPipitProgram(s).result, PipitProgram::TooManyEntries);
    // A 100 ms tick gives a reload beyond 16 bits: refused.
    s.m_num_pulses = 1;
    s.m_time_res_code = 6;
    EXPECT_EQ(BuildPipitProgram(s).result, PipitProgram::TickTooLong);
}

TEST(Gen2Codec, AmplifierWords)
{
    struct Case
    {
        int low_pass;
        unsigned word;
        int octave;
    };
    for (const Case& c : {Case{10000, 958, 9}, Case{30, 629, 1}, Case{10, 65457, 0}}) {
        const FilterWord f = CraneFilterWord(c.low_pass);
        EXPECT_EQ(f.word, c.word) << c.low_pass;
        EXPECT_EQ(f.octave, c.octave) << c.low_pass;
    }
    const ModeWord dc = CraneModeWord(0, 0, true);
    EXPECT_EQ(dc.word, 133);
    EXPECT_FLOAT_EQ(dc.full_scale_mv, 1000.0f);
    const ModeWord bio = CraneModeWord(300, 6, true);
    EXPECT_EQ(bio.word, 121);
    EXPECT_FLOAT_EQ(bio.full_scale_mv, 5.0f);
    EXPECT_EQ(CraneModeWord(300, 6, false).word, 120);

    EXPECT_EQ(FinchInputWord(25, 500, 4).filter_index, 3);
    EXPECT_EQ(FinchInputWord(25, 500, 4).flags, 0x20 + (5 << 2));
    EXPECT_FLOAT_EQ(FinchInputWord(25, 500, 4).full_scale_mv, 12.5f);
    EXPECT_EQ(FinchInputWord(20001, 50, 0).filter_index, 0xffff);
}

TEST(Gen2Codec, OffsetSteps)
{
    const std::pair<double, int> cases[] = {{32768, 0}, {31000, 1}, {32268, 0}, {32000, 1}, {20000, 12},
                                            {0, 32}, {65535, -32}};
    for (const auto& [mean, step] : cases)
        EXPECT_EQ(OffsetStep(mean), step) << mean;
    EXPECT_EQ(NextOffsetCode(250, 40), 255);
    EXPECT_EQ(NextOffsetCode(3, -40), 0);
}

namespace {

void Put(std::vector<std::uint8_t>& raw, std::uint16_t w)
{
    raw.push_back(static_cast<std::uint8_t>(w & 0xFF));
    raw.push_back(static_cast<std::uint8_t>(w >> 8));
}

} // namespace

TEST(Gen2Codec, StatusRowsCarryPulseDigitalAndTheFirstComplianceEvent)
{
    CAnalogInChannel input;
    input.SetNumChModes(1, 0);
    input.PushChannelModeSetting(PlainVoltsMode().mode);
    CDacChannel pulse_channel;
    pulse_channel.SetNumChModes(1, 0);
    pulse_channel.PushChannelModeSetting(CurrentStimMode().mode);
    CDigInputChannel digital;
    std::vector<CAnalogInChannel*> analog{&input};
    std::vector<CDigInputChannel*> din{&digital};

    // 8 rows of 2 scans: analog word, status word.
    std::vector<std::uint8_t> raw;
    const std::uint16_t statuses[8][2] = {{0x0001, 0x0002}, {0, 0}, {0x0300, 0}, {0, 0},
                                          {0, 0},           {0, 0x0204}, {0x0200, 0}, {0, 0}};
    for (int r = 0; r < 8; ++r)
        for (int s = 0; s < 2; ++s) {
            Put(raw, static_cast<std::uint16_t>(r % 2 ? 65535 : 0));
            Put(raw, statuses[r][s]);
        }
    std::vector<float> out(8 * 3, -99.0f);
    const long event = DecodeStatusRows(raw.data(), 8, 2, analog, static_cast<CDacChannel*>(nullptr),
                                        &pulse_channel, true, 7.5f, din, out.data());
    EXPECT_EQ(event, 5);
    const float pulses[8] = {0, 0, 7.5f, 0, 0, 7.5f, 7.5f, 0};
    for (int r = 0; r < 8; ++r) {
        EXPECT_NEAR(out[3 * r], r % 2 ? 10.0f : -10.0f, 1e-3f) << r;
        EXPECT_FLOAT_EQ(out[3 * r + 1], pulses[r]) << r;
    }
    EXPECT_FLOAT_EQ(out[2], 3.0f); // 0x01 | 0x02
    EXPECT_FLOAT_EQ(out[5 * 3 + 2], 4.0f);

    // Without a status word each digital input takes the low byte of its own word.
    std::vector<std::uint8_t> plain;
    Put(plain, 32768);
    Put(plain, 0x1234);
    float row[2] = {};
    EXPECT_EQ(DecodeStatusRows(plain.data(), 1, 1, analog, static_cast<CDacChannel*>(nullptr),
                               static_cast<CDacChannel*>(nullptr), false, 0.0f, din, row),
              -1);
    EXPECT_FLOAT_EQ(row[1], 0x34);
}

TEST(Gen2Codec, WordRowsMaskPipitStimulatorWordsAndRavenRowsRepeat)
{
    CAnalogInChannel input;
    input.SetNumChModes(1, 0);
    input.PushChannelModeSetting(PipitFlowMode().mode);
    CDacChannel stim;
    stim.SetNumChModes(1, 0);
    stim.PushChannelModeSetting(PipitStimMode().mode);
    CDigInputChannel digital;
    std::vector<CAnalogInChannel*> analog{&input};
    std::vector<CDacChannel*> dacs{&stim};
    std::vector<CDigInputChannel*> din{&digital};
    std::vector<std::uint8_t> raw;
    Put(raw, 49152);
    Put(raw, 0x3000 | 4095);
    Put(raw, 0xABCD);
    float row[3] = {};
    DecodeWordRows(raw.data(), 1, 1, analog, dacs, true, din, row);
    EXPECT_NEAR(row[0], 0.0f, 1e-4f);
    EXPECT_NEAR(row[1], 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(row[2], 0xABCD);

    CAnalogInChannel a, b;
    for (CAnalogInChannel* ch : {&a, &b}) {
        ch->SetNumChModes(1, 0);
        ch->PushChannelModeSetting(PlainMilliVoltsMode().mode);
    }
    std::vector<CAnalogInChannel*> two{&a, &b};
    std::vector<std::uint8_t> scans;
    for (std::uint16_t w : {0, 65535, 65535, 0})
        Put(scans, w);
    float rows[8] = {};
    DecodeUpsampledRows(scans.data(), 2, 1, 2, two, rows);
    const float expect[8] = {-200, 200, -200, 200, 200, -200, 200, -200};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(rows[i], expect[i], 1e-3f) << i;
}

} // namespace gen2
