/*
 * Turns a scan rate, voltages and stimulator settings into the codes and bytes of the wire
 * formats. BuildDacBlock does most of the work: it derives one tick length from the
 * time-resolution code, converts times to ticks and voltages to level codes, then writes them low
 * byte first at fixed offsets. The divider and filter code in its context are values of the kind
 * ComputeClock yields. Nothing is kept between calls except constant tables, but BuildDacBlock
 * writes the level step back into the settings it is given.
 */
#include "devices/OrioleCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace oriole {

namespace {

std::uint16_t Saturate16(long long v)
{
    return static_cast<std::uint16_t>(std::clamp<long long>(v, 0, 0xFFFF));
}

// A time in ticks, truncated and kept to 16 bits. Entered times are whole numbers of ticks held in
// single precision; the allowance of one part in a million keeps such a time from truncating to
// the tick below.
std::uint16_t Ticks(double seconds, double tick)
{
    // The negated test also catches a NaN tick, so the division below has a positive divisor.
    if (!(tick > 0.0) || !std::isfinite(seconds))
        return 0;
    const double t = std::trunc(seconds / tick * (1.0 + 1e-6));
    // The clamp precedes the cast because converting a double outside the integer's range is
    // undefined. One past either end is enough for Saturate16 to settle on 0 or 0xFFFF.
    return Saturate16(static_cast<long long>(std::clamp(t, -1.0, 65536.0)));
}

void Put16(DacBlock& b, int at, std::uint16_t v)
{
    b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v & 0xFF);
    b[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put24(DacBlock& b, int at, std::uint32_t v)
{
    b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v & 0xFF);
    b[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    b[static_cast<std::size_t>(at) + 2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
}

// A count as the block carries it: its low byte, then the count / 256 kept to a byte.
void PutCount(DacBlock& b, int at, int count)
{
    // A negative count is written as 0; 300 becomes the bytes 44 and 1.
    const unsigned c = static_cast<unsigned>(std::max(count, 0));
    b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(c & 0xFF);
    b[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>((c / 256) & 0xFF);
}

// Codes 0 to 3 are multiples of the base (1, 10, 100, 1000). Codes 4 to 8 are absolute times, so
// they are divided by it: with 0.00004 they give 25, 250, 2500, 50 and 125.
double TimeFactorExact(int code, double base)
{
    if (code >= 0 && code < 4)
        return std::pow(10.0, code);
    if (!(base > 0.0))
        return 1.0;
    switch (code) {
    case 4: return 0.001 / base;
    case 5: return 0.01 / base;
    case 6: return 0.1 / base;
    case 7: return 0.002 / base;
    case 8: return 0.005 / base;
    default: return 1.0;
    }
}

// The time-resolution factor of a settings code against the given base, in single precision as
// the settings record gives it (0.001 / 0.00004 is 25).
double TimeFactor(int code, double base)
{
    // The rounding also absorbs tiny errors of the double quotient, which could otherwise truncate
    // 25 to 24 in the block's factor byte.
    return static_cast<float>(TimeFactorExact(code, base));
}

} // namespace

const DAC_Common_Limits& OrioleDacLimits()
{
    static const DAC_Common_Limits limits = [] {
        DAC_Common_Limits l;
        // With the base step below and factor 1, a tick is 0.00001 s, so 0.6 s is 60000 ticks and
        // fits 16 bits. Widths are halved before conversion, so 1.2 s comes to the same count.
        l.m_max_delay = 0.6f;
        l.m_min_amplitude = -10.0f;
        l.m_max_amplitude = 10.0f;
        l.m_amplitude_resolution = 0.001f;
        l.m_max_steps = 65000;
        l.m_base_time_step = 0.00004f;
        l.m_max_width = 1.2f;
        l.m_max_pulse_width = 1.2f;
        l.m_max_trains = 30000;
        l.m_max_intertrain = 0.6f;
        l.m_num_segments = 0;
        l.m_protocol_mask = 127;
        l.m_features = 0x6D7F;
        return l;
    }();
    return limits;
}

Channel_Mode AnalogRecordMode()
{
    Channel_Mode m;
    m.m_range_max = 10.0f;
    m.m_range_min = -10.0f;
    // Two calibration points fix the line from raw word to volts; 0x20000000, halfway between
    // them, reads 0 V.
    m.m_cal_value1 = 10.0f;
    m.m_cal_raw1 = 805306368.0f; // 0x30000000
    m.m_cal_value2 = -10.0f;
    m.m_cal_raw2 = 268435456.0f; // 0x10000000
    m.m_gain = 1;
    m.m_units = wxT("Volts");
    m.m_name = wxT("Record");
    m.m_usb_value = 0;
    return m;
}

std::vector<Channel_Mode> GainModes()
{
    static const struct
    {
        const char* name;
        std::uint32_t word;
    } kGains[] = {{"Gain x1", 0x60},   {"Gain x10", 0xA0},  {"Gain x100", 0xE0},
                  {"Gain x1000", 0xC0}, {"Bit2 x100", 0xE2}, {"Bit3 x100", 0xE4},
                  {"Bit4 x100", 0xE8}};
    std::vector<Channel_Mode> modes;
    for (const auto& g : kGains) {
        Channel_Mode m = AnalogRecordMode();
        m.m_name = wxString::FromUTF8(g.name);
        m.m_usb_value = g.word;
        modes.push_back(m);
    }
    return modes;
}

Channel_Mode ReadBackMode()
{
    Channel_Mode m = AnalogRecordMode();
    m.m_cal_value1 = 10.0f;
    // Here 32768 codes span 10 V, so raw 0 reads just above -10 V. Range, units and name stay
    // those of the record mode.
    m.m_cal_raw1 = 65535.0f;
    m.m_cal_value2 = 0.0f;
    m.m_cal_raw2 = 32767.0f;
    return m;
}

ClockSetting ComputeClock(int scan_rate)
{
    // The lower bound keeps the division below from dividing by zero, the upper one keeps the
    // divider at 1 or more.
    const int c = std::clamp(scan_rate, 1, 100000);
    ClockSetting s;
    const long long divider = 100000 / c;
    s.clock_divider = Saturate16(divider);
    // Taken from the unsaturated divider. Rate 1000 gives divider 100 and start word 199.
    long long start = 2 * divider - 1;
    s.filter_code = c <= 9 ? 120 : 8;
    s.decimation = 1;
    switch (c) {
    case 10: s.filter_code = 40; s.decimation = 20; break;
    case 20: s.filter_code = 40; s.decimation = 10; break;
    case 50: s.filter_code = 40; s.decimation = 4; break;
    case 100:
    case 200: s.filter_code = 40; break;
    case 500: s.filter_code = 32; break;
    case 1000: s.filter_code = 24; break;
    case 2000: s.filter_code = 16; break;
    case 5000: s.filter_code = 8; break;
    default: break;
    }
    // Rate 10 gives 19999 / 20 = 999, and 20 and 50 also end at 999, the start word of rate 200.
    start /= s.decimation;
    s.start_word = Saturate16(start);
    return s;
}

std::uint16_t LevelCode(double volts)
{
    if (!std::isfinite(volts))
        return 0x7FFF;
    // 0 V gives 32767.5, truncated to 0x7FFF, the same code that a non-finite voltage gets above.
    const double code = std::trunc(65535.0 * (volts + 10.0) / 20.0);
    return Saturate16(static_cast<long long>(std::clamp(code, -1.0, 65536.0)));
}

std::uint32_t StepCode24(double volts)
{
    if (!std::isfinite(volts))
        return 0;
    double v = std::trunc(volts * 256.0 * 65535.0 / 20.0);
    v = std::clamp(v, -8388608.0, 8388607.0);
    // The signed conversion comes first because casting a negative double straight to unsigned is
    // undefined; the mask then keeps the low 24 bits of the two's complement.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & 0xFFFFFFu;
}

DacBlock BuildDacBlock(CDacChannelSettings& s, const BlockContext& ctx)
{
    DacBlock b{};
    const bool pulse = s.m_protocol == CDacChannelSettings::PROTOCOL_PULSE;
    const bool triangle = s.m_protocol == CDacChannelSettings::PROTOCOL_TRIANGLE;

    const double q = TimeFactor(s.m_time_res_code, ctx.base_time_step);
    // A tick is a quarter of the resolution step: 0.00001 s for factor 1, 0.00025 s for factor 25.
    const double tick = q * ctx.base_time_step * 0.25;
    const auto q_byte = static_cast<std::uint8_t>(static_cast<long long>(std::trunc(q)) & 0xFF);

    // Counts: the Pulse protocol carries its trains as pulses of a single train.
    int pulses = pulse ? s.m_trains : s.m_pulses_per_train;
    int trains = pulse ? 1 : s.m_trains;

    // The step spreads the amplitude change over the gaps between pulses: 1 V to 5 V in 5 pulses
    // is 1 V. A single pulse has no gap, hence 0 instead of a division by zero.
    const double step = s.m_pulses_per_train > 1
                            ? (static_cast<double>(s.m_stop_amplitude) - s.m_amplitude) /
                                  (s.m_pulses_per_train - 1)
                            : 0.0;
    s.m_level_step = static_cast<float>(step);

    // Width and time off are sent as halves. One resolution step is four ticks, so its half is 2,
    // the smallest width allowed below.
    std::uint16_t width = Ticks(s.m_pulse_width * 0.5, tick);
    std::uint16_t time_off = Ticks(s.m_time_off * 0.5, tick);
    std::uint16_t intertrain = Ticks(s.m_intertrain, tick);
    if (width < 2)
        width = 2;
    if (pulse && intertrain < 2)
        intertrain = 2;
    std::uint16_t off_level = LevelCode(s.m_time_off_amplitude);
    std::uint16_t level = LevelCode(s.m_amplitude);
    std::uint16_t delay_level = LevelCode(s.m_delay_amplitude);
    std::uint16_t holding = LevelCode(s.m_holding_potential);
    std::uint32_t rising = StepCode24(step);
    // A triangle returns by the opposite step; the other protocols repeat the same one.
    std::uint32_t second = triangle ? StepCode24(-step) : rising;

    // These values must be in place before the flags are worked out: a time off of 2 and a train
    // count of 1 keep the zero tests below from setting their bits.
    if (ctx.neutral) {
        width = time_off = intertrain = 2;
        off_level = level = delay_level = holding = 0x7FFF;
        rising = second = 0;
        pulses = trains = 1;
    }

    std::uint8_t flags = 0;
    if (s.m_protocol != CDacChannelSettings::PROTOCOL_OFF)
        flags |= 0x08;
    if (s.m_bipolar)
        flags |= 0x02;
    if (triangle)
        flags |= 0x05;
    if (time_off == 0)
        flags |= 0x04;
    if (trains == 0)
        flags |= 0x20;
    // For Pulse, `pulses` holds the train count and `trains` is 1, so a train count of zero shows
    // up here and not in 0x20.
    if (pulse && pulses == 0)
        flags |= 0x80;

    // Indices below 16 leave bit 4 free for the command flag: index 3 with the flag gives 19.
    b[0] = static_cast<std::uint8_t>((ctx.index & 0xFF) + (ctx.command_flag ? 16 : 0));
    b[1] = BLOCK_COMPARED_BYTES;
    b[3] = flags;
    b[4] = q_byte;
    Put16(b, 5, width);
    Put16(b, 7, time_off);
    Put16(b, 13, intertrain);
    Put16(b, 15, off_level);
    Put16(b, 18, level);
    Put24(b, 20, rising);
    Put24(b, 23, second);
    Put16(b, 26, delay_level);
    Put16(b, 28, holding);
    Put16(b, 30, holding);
    PutCount(b, 32, pulses);
    PutCount(b, 34, trains);
    Put16(b, 36, Ticks(s.m_delay, tick));
    b[38] = q_byte;
    Put16(b, 39, ctx.clock_divider);
    b[41] = 0x29;
    b[42] = static_cast<std::uint8_t>(ctx.filter_code & 0xFF);

    // Scan positions, coded as 255 − position.
    const int n_analog = std::popcount(ctx.recorded_analog);
    const int n_dacs = std::popcount(ctx.recorded_dacs);
    const int i = ctx.index;
    // The range test guards the shift, which is undefined from 64 up. With inputs 0, 1 and 3
    // recorded, input 3 has two before it and gets 253; an unrecorded input leaves the byte 0.
    if (i >= 0 && i < 64 && ((ctx.recorded_analog >> i) & 1u)) {
        const std::uint64_t below = i == 0 ? 0 : (ctx.recorded_analog & ((std::uint64_t{1} << i) - 1));
        b[43] = static_cast<std::uint8_t>(255 - std::popcount(below));
    }
    if (i >= 0 && i < 32 && ((ctx.recorded_dacs >> i) & 1u)) {
        const std::uint32_t below = i == 0 ? 0 : (ctx.recorded_dacs & ((std::uint32_t{1} << i) - 1));
        // Read-backs follow all analog words of a scan, so their positions start at n_analog.
        b[44] = static_cast<std::uint8_t>(255 - n_analog - std::popcount(below));
    }
    // 256 less the analog and read-back words of a scan: four words give 252. The outer mask turns
    // 256 into 0 when nothing is recorded.
    b[45] = static_cast<std::uint8_t>((256 - ((n_analog + n_dacs) & 0xFF)) & 0xFF);
    return b;
}

} // namespace oriole
