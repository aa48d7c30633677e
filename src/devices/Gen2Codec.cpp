/*
 * Turns stimulator, scan and amplifier settings into the little-endian words, blocks and level
 * tables sent to the units, without any I/O. Times pass through TickSeconds to get a tick and then
 * Ticks to get a count, while voltages pass through a level code chosen by family; the block and
 * table builders place the results at fixed byte offsets. Nearly every conversion limits its value
 * before casting, so out-of-range settings saturate. BuildStimBlock and BuildPipitProgram also
 * write into the settings they receive, so the caller's object can differ afterwards. The offset
 * functions form one measuring step: a mean gives a step, and the step gives the next code.
 */
#include "devices/Gen2Codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gen2 {

namespace {

// Saturates where Put16Raw takes the word as it is: 70000 is stored as FF FF and -5 as 00 00.
// Counts and ticks come through here, ready-made level codes through Put16Raw.
void Put16(std::uint8_t* p, long v)
{
    const auto w = static_cast<std::uint16_t>(std::clamp(v, 0L, 65535L));
    p[0] = static_cast<std::uint8_t>(w & 0xFF);
    p[1] = static_cast<std::uint8_t>(w >> 8);
}

void Put16Raw(std::uint8_t* p, std::uint16_t w)
{
    p[0] = static_cast<std::uint8_t>(w & 0xFF);
    p[1] = static_cast<std::uint8_t>(w >> 8);
}

void Put24(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    p[2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
}

long TruncLimited(double v, long lo, long hi)
{
    // NaN is the one value unequal to itself. It would fail both limit tests below and reach the
    // cast, where converting it to an integer is undefined.
    if (!(v == v))
        return lo;
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<long>(std::trunc(v));
}

std::uint16_t LevelCode(Family family, double volts)
{
    return family == Family::Finch ? LevelCode5(volts) : LevelCode10(volts);
}

} // namespace

// --- Identification -----------------------------------------------------------------------------

std::string SerialOfInfoBlock(const std::uint8_t* block, std::size_t length)
{
    std::string serial;
    for (std::size_t i = 0; i < 13; ++i) {
        const std::size_t at = 4 + 2 * i;
        // The last character sits at byte 28, so a block shorter than 29 bytes yields a shorter
        // serial instead of a read past its end.
        if (at >= length)
            break;
        serial += static_cast<char>(block[at]);
    }
    return serial;
}

unsigned FirmwareOfSerial(const std::string& serial)
{
    const std::size_t f = serial.rfind('F');
    const std::string tail = f == std::string::npos ? serial : serial.substr(f + 1);
    unsigned long number = 0;
    for (char c : tail) {
        // The size test comes before the multiplication: from at most 100000000 the next value is
        // at most 1000000009, which still fits 32 bits. Longer digit runs are cut there.
        if (c < '0' || c > '9' || number > 100000000ul)
            break;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return static_cast<unsigned>(number);
}

// --- Scan set-up --------------------------------------------------------------------------------

int ScanRate(float speed, int oversampling)
{
    const float r = speed * static_cast<float>(oversampling);
    // Written as a negation so that NaN gives 0 too, along with rates below one scan per second.
    if (!(r >= 1.0f))
        return 0;
    // The largest int rounds up to 2^31 as a float, so this test must include equality to keep the
    // cast below in range.
    if (r >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

std::uint16_t DelayWord(int inputs, int scan_rate)
{
    // A rate of zero or less is treated as 1, which keeps the division defined.
    const int r = std::max(scan_rate, 1);
    // Normally negative, kept as two's complement: 4 inputs at 1000 scans per second give 4 - 200
    // = -196, sent as 0xFF3C.
    return static_cast<std::uint16_t>(inputs - SCAN_CLOCK / r);
}

int ScanRateOfDelayWord(int inputs, std::uint16_t delay_word)
{
    // The word is read back as signed: -196 with 4 inputs gives a divisor of 200 and so 1000 scans
    // per second. The result is the rate after integer division, so a requested 3000 comes back as
    // 200000 / 66 = 3030.
    const int divisor = inputs - static_cast<std::int16_t>(delay_word);
    return divisor > 0 ? SCAN_CLOCK / divisor : 0;
}

Timing PipitTiming(int scan_rate)
{
    // The first row is the fallback and stays in place when no rate matches exactly; there is no
    // search for the nearest one.
    PipitRate row = PipitRates().front();
    for (const PipitRate& p : PipitRates())
        if (p.rate == scan_rate)
            row = p;
    return {static_cast<std::uint16_t>(136 * 256 + row.divider), row.range};
}

// The order type is not passed through: for later units 2 becomes 3 and 3 becomes 2. The first
// unit reacts only to order type 1, and everything else gives 0.
int SyncRoleCode(bool same_sync_family, bool first, int order_type)
{
    if (!same_sync_family)
        return 0;
    if (first)
        return order_type == 1 ? 1 : 0;
    if (order_type == 2)
        return 3;
    if (order_type == 3)
        return 2;
    return 0;
}

// --- Levels and ticks ---------------------------------------------------------------------------

std::uint16_t LevelCode10(double volts)
{
    // 0 V falls on 32767.5 and truncates to 32767, and 5 V gives 49151. Voltages beyond the range
    // stay at the end codes.
    return static_cast<std::uint16_t>(TruncLimited(65535.0 * (volts + 10.0) / 20.0, 0, 65535));
}

std::uint16_t LevelCode5(double volts)
{
    return static_cast<std::uint16_t>(TruncLimited(65535.0 * (volts + 5.0) / 10.0, 0, 65535));
}

std::uint16_t PipitLevelWord(double volts)
{
    // The limit is applied before 0x3000 is added, so a level cannot spill into the upper four
    // bits. 0 V gives 2047 + 0x3000 = 0x37FF.
    return static_cast<std::uint16_t>(TruncLimited(4095.0 * (volts + 5.0) / 10.0, 0, 4095) + 0x3000);
}

std::uint16_t CurrentCode(double milliamps)
{
    return static_cast<std::uint16_t>(TruncLimited(4095.0 * milliamps / 20.0, 0, 4095));
}

std::uint32_t Increment24(double step_volts, double span_volts)
{
    // One level code is 256 units here, which leaves eight fractional bits for small steps to
    // accumulate. A 1 V step over a 20 V span gives 838848 (0x0CCCC0), and -1 V gives 0xF33340
    // after the mask.
    const long v = TruncLimited(step_volts * 256.0 * 65535.0 / span_volts, -(1L << 23), (1L << 23) - 1);
    return static_cast<std::uint32_t>(v) & 0xFFFFFFu;
}

// Finch scales its base by powers of ten for codes 0 to 8. For the other families codes 4 to 8 are
// fixed times that ignore the base, and they are not in ascending order: 7 is 2 ms and 8 is 5 ms.
float TickSeconds(Family family, int code, float base)
{
    if (family == Family::Finch)
        return base * static_cast<float>(std::pow(10.0, std::clamp(code, 0, 8)));
    switch (code) {
    case 4: return 0.001f;
    case 5: return 0.01f;
    case 6: return 0.1f;
    case 7: return 0.002f;
    case 8: return 0.005f;
    default: break;
    }
    // Codes left over here are limited, so a negative one acts as 0 and one above 8 acts as 3.
    const int c = std::clamp(code, 0, 3);
    if (family == Family::Pipit)
        return 0.0001f;
    return base * static_cast<float>(std::pow(10.0, c));
}

// Partial ticks are dropped: 2.5 ms at a 1 ms tick gives 2. Callers that need at least one tick
// raise the result themselves.
long Ticks(float seconds, float tick, long limit)
{
    // The negated tests here and below also catch NaN, so neither a bad tick nor a bad time
    // reaches the cast.
    if (!(tick > 0.0f))
        return 0;
    const float q = seconds / tick;
    if (!(q > 0.0f))
        return 0;
    if (q >= static_cast<float>(limit))
        return limit;
    return static_cast<long>(q);
}

// As a float, 1 ms gives about 200.00001 units, which a plain ceil would turn into 201; the small
// reduction brings it back to 200. Ticks longer than about 0.33 s saturate at 65535.
std::uint16_t TickIn5us(float tick)
{
    const double units = 200000.0 * static_cast<double>(tick);
    // A float tick sits a hair above or below its decimal value; a hair above must not count as
    // one unit more.
    return static_cast<std::uint16_t>(TruncLimited(std::ceil(units - 1e-6 * units), 0, 65535));
}

// --- Stimulator blocks --------------------------------------------------------------------------

int ComparedBlockBytes(Family family)
{
    // Byte 38, the fire flag, is the last one BuildStimBlock fills. The Gull block is shifted down
    // by one byte, so its count is one less.
    return family == Family::Gull ? 38 : 39;
}

// Every family is first laid out with a command byte at 0; Gull is shifted only at the end.
// Offsets used before that point are therefore the unshifted ones.
Block BuildStimBlock(CDacChannelSettings& s, const BlockContext& context)
{
    const Family family = context.family;
    const bool crane = family == Family::Crane;
    const double span = family == Family::Finch ? 10.0 : 20.0;
    const double half = span / 2.0;
    Block b{};
    const float tick = TickSeconds(family, s.m_time_res_code, s.m_limits.m_base_time_step);

    b[0] = 0;
    b[38] = context.fire ? 1 : 0;
    Put16Raw(&b[35], TickIn5us(tick));
    const long time_off_ticks = Ticks(s.m_time_off, tick, 65535);
    // A gap shorter than one tick counts as no gap and selects mode 3. Triangle overrides this
    // choice whatever the gap.
    std::uint8_t mode = time_off_ticks < 1 ? 3 : 0;
    if (s.m_protocol == CDacChannelSettings::PROTOCOL_TRIANGLE)
        mode = 8;
    b[37] = mode;

    // A width below one tick is raised to one, so the block does not carry a zero width.
    const long width = std::max(Ticks(s.m_pulse_width, tick, 65535), 1L);
    long intertrain = Ticks(s.m_intertrain, tick, 65535);
    const bool pulse = s.m_protocol == CDacChannelSettings::PROTOCOL_PULSE;
    if (pulse && intertrain == 0)
        intertrain = 1;
    Put16(&b[1], width);
    Put16(&b[3], time_off_ticks);
    Put16(&b[9], intertrain);
    // Pulse is sent as a single train holding all its pulses; the other protocols use their own
    // pulses per train and train count.
    Put16(&b[27], pulse ? s.m_num_pulses : s.m_pulses_per_train);
    Put16(&b[29], pulse ? 1 : s.m_trains);

    // For a Gull that is off, the holding, time-off and delay levels are forced to zero volts
    // whatever the settings contain.
    const bool gull_off = family == Family::Gull && s.m_protocol == CDacChannelSettings::PROTOCOL_OFF;
    const std::uint16_t holding = gull_off ? LEVEL_ZERO : LevelCode(family, s.m_holding_potential);
    Put16Raw(&b[23], holding);
    Put16Raw(&b[25], holding);
    Put16Raw(&b[15], gull_off ? LEVEL_ZERO : LevelCode(family, s.m_time_off_amplitude));
    std::uint16_t first = LevelCode(family, s.m_amplitude);

    // The sweep has one interval fewer than pulses: from 1 V to 3 V in 5 pulses the step is 0.5 V.
    // A single pulse has no interval, and the test avoids dividing by zero.
    const float step = s.m_pulses_per_train > 1
                           ? (s.m_stop_amplitude - s.m_amplitude) / static_cast<float>(s.m_pulses_per_train - 1)
                           : 0.0f;
    s.m_level_step = step;

    long delay = Ticks(s.m_delay, tick, 65535);
    // A Crane with a level step needs a delay of at least one tick, because only the branch for a
    // non-zero delay loads the first level one step early.
    if (crane && step != 0.0f && delay == 0)
        delay = 1;
    if (delay != 0) {
        // The first level is loaded one step early, so that the first step lands on the amplitude;
        // below the range the value wraps around 16 bits.
        const double o = static_cast<double>(s.m_amplitude) + half - static_cast<double>(step);
        // With a 20 V span, 1 V and a 0.5 V step give o = 10.5 and code 34405. At -10 V with the
        // same step o is -0.5 and the code is 63898; adding the step, about 1638 codes, passes
        // 65536 and lands on 0, the code of -10 V.
        if (o > 0.0)
            first = static_cast<std::uint16_t>(TruncLimited(65535.0 * o / span, 0, 65535));
        else
            first = static_cast<std::uint16_t>(TruncLimited(1.0 + 65536.0 * (o + span) / span, 0, 65535));
    }
    b[11] = 0;
    Put16Raw(&b[12], first);
    b[14] = 0;
    Put16(&b[31], delay);
    // A Crane without a delay leaves these two bytes zero, which is not the code for 0 V.
    if (!crane || delay != 0)
        Put16Raw(&b[33], gull_off ? LEVEL_ZERO : LevelCode(family, s.m_delay_amplitude));

    std::uint32_t rising = Increment24(step, span);
    std::uint32_t falling = rising;
    if (s.m_protocol == CDacChannelSettings::PROTOCOL_TRIANGLE)
        falling = Increment24(-static_cast<double>(step), span);
    // The two deltas are held in milliseconds, hence the factor 0.001 before Ticks. In this case
    // they take the place of the level increments, which are cleared.
    if (crane && context.firmware > 2 && s.m_protocol == CDacChannelSettings::PROTOCOL_TRAIN) {
        Put16(&b[5], Ticks(s.m_delta_pulse_width * 0.001f, tick, 65535));
        Put16(&b[7], Ticks(s.m_delta_time_off * 0.001f, tick, 65535));
        rising = falling = 0;
    }
    Put24(&b[17], rising);
    Put24(&b[20], falling);

    if (family == Family::Gull) {
        // The Gull block has no command byte and no deltas.
        Block g{};
        std::copy(b.begin() + 1, b.end(), g.begin());
        // These four bytes are b[5] to b[8] moved down by one, the places of the width and
        // time-off deltas.
        g[4] = g[5] = g[6] = g[7] = 0;
        return g;
    }
    return b;
}

// Times count in the base tick directly, without the time-resolution code, and use 24-bit fields,
// so they may reach 16777215 ticks. The amplitude is read as milliamps. The last byte written is
// 18, which matches HV_COMPARED_BYTES.
Block BuildHVBlock(const CDacChannelSettings& s)
{
    Block b{};
    const float tick = s.m_limits.m_base_time_step;
    const long limit24 = (1L << 24) - 1;
    b[0] = 1;
    Put16(&b[1], s.m_num_pulses);
    Put16(&b[3], s.m_num_trains);
    Put16Raw(&b[5], CurrentCode(s.m_amplitude));
    Put24(&b[7], static_cast<std::uint32_t>(Ticks(s.m_delay, tick, limit24)));
    // This field spans the time off and the intertrain together, added before conversion so that
    // only one truncation occurs.
    Put24(&b[10], static_cast<std::uint32_t>(Ticks(s.m_time_off + s.m_intertrain, tick, limit24)));
    Put24(&b[13], static_cast<std::uint32_t>(std::max(Ticks(s.m_pulse_width, tick, limit24), 1L)));
    Put24(&b[16], static_cast<std::uint32_t>(std::max(Ticks(s.m_time_off, tick, limit24), 1L)));
    return b;
}

WaveTable BuildWaveTable(const CDacChannelSettings& s, Family family, unsigned firmware)
{
    WaveTable t;
    const float tick = TickSeconds(family, s.m_time_res_code, s.m_limits.m_base_time_step);
    const float ms = tick * 1000.0f;
    // 512 two-byte levels fill the 1024-byte table exactly, and so do the 256 time and level pairs
    // the same number of values can form.
    int n = static_cast<int>(std::min<std::size_t>(s.m_custom.size(), MAX_CUSTOM_VALUES));
    const int protocol = s.m_protocol;
    if (family == Family::Crane && firmware <= 2 &&
        (protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE ||
         protocol == CDacChannelSettings::PROTOCOL_S1S2S3)) {
        // Clearing n makes Custom_Time_Voltage return just below with zero_level set as well.
        // S1-S2-S3 does not use n, so its table is still filled and only this flag tells of the
        // refusal.
        t.firmware_refused = true;
        n = 0;
    }
    if (n <= 1 && protocol != CDacChannelSettings::PROTOCOL_S1S2S3) {
        t.zero_level = true;
        return t;
    }

    auto code = [family](double v) { return LevelCode(family, v); };
    int records = 0;
    std::uint8_t* p = t.bytes.data();
    // Appends a tick count and a level, four bytes in all, and ignores records beyond the table's
    // end. low16 decides how a long time is stored: 70000 ticks become 4464 when wrapped and 65535
    // when limited.
    auto record4 = [&](long ticks, std::uint16_t level, bool low16) {
        if (records >= MAX_TABLE_RECORDS)
            return;
        if (low16)
            Put16Raw(p, static_cast<std::uint16_t>(static_cast<unsigned long>(ticks) & 0xFFFF));
        else
            Put16(p, ticks);
        Put16Raw(p + 2, level);
        p += 4;
        ++records;
    };

    if (protocol == CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE) {
        for (int i = 0; i < n; ++i) {
            Put16Raw(p, code(s.m_custom[static_cast<std::size_t>(i)]));
            p += 2;
        }
        records = n;
        t.after_level = code(s.m_custom[static_cast<std::size_t>(n - 1)]);
        t.count_word = static_cast<std::uint16_t>(records);
    } else if (protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE) {
        // Values are taken as time, then level. An odd value at the end has no partner and is
        // ignored.
        const int pairs = n / 2;
        for (int i = 0; i < pairs; ++i)
            record4(Ticks(s.m_custom[2 * static_cast<std::size_t>(i)], tick, 65535),
                    code(s.m_custom[2 * static_cast<std::size_t>(i) + 1]), false);
        t.after_level = pairs > 0 ? code(s.m_custom[2 * static_cast<std::size_t>(pairs - 1) + 1]) : code(0.0);
        // Bit 15 is set for tables of four-byte records and clear for plain levels, so 3 records
        // give 0x8003. The count is at most 256 and cannot reach that bit.
        t.count_word = static_cast<std::uint16_t>(records | 0x8000);
    } else {
        if (s.m_delay > 0.0f)
            record4(Ticks(s.m_delay, tick, 65535), code(s.m_delay_amplitude), false);
        const long width = Ticks(s.m_pulse_width, tick, 65535);
        const long off = Ticks(s.m_time_off, tick, 65535);
        const std::uint16_t amp = code(s.m_amplitude);
        const std::uint16_t off_level = code(s.m_time_off_amplitude);
        // The last S1 pulse is written after the loop without a time-off record, since an interval
        // may follow it. At the limit of 124 pairs the table holds 1 + 248 + 1 + 4 = 254 records,
        // so record4 drops none.
        const int repeats = std::clamp(s.m_num_pulses - 1, 0, MAX_S1_PAIRS);
        for (int i = 0; i < repeats; ++i) {
            record4(width, amp, false);
            record4(off, off_level, false);
        }
        record4(width, amp, false);
        // The intervals are milliseconds; the unit takes the low 16 bits of their tick counts.
        auto interval_ticks = [ms](float interval_ms) {
            const double q = static_cast<double>(interval_ms) / static_cast<double>(ms);
            return q > 0.0 && q < 4.0e9 ? static_cast<long>(q) : 0L;
        };
        // An interval that is not positive leaves out both its gap and the pulse after it.
        if (s.m_delta_pulse_width > 0.0f) {
            record4(interval_ticks(s.m_delta_pulse_width), off_level, true);
            record4(width, amp, false);
        }
        if (s.m_delta_time_off > 0.0f) {
            record4(interval_ticks(s.m_delta_time_off), off_level, true);
            record4(width, amp, false);
        }
        t.after_level = code(s.m_holding_potential);
        t.count_word = static_cast<std::uint16_t>(records | 0x8000);
    }
    t.records = records;
    // The same 5 µs units and rounding guard as TickIn5us, starting from milliseconds.
    t.tick_word = static_cast<std::uint16_t>(TruncLimited(std::ceil(200.0 * ms - 1e-6 * 200.0 * ms), 0, 65535));
    return t;
}

PipitProgram BuildPipitProgram(CDacChannelSettings& s)
{
    PipitProgram p;
    const float tick = TickSeconds(Family::Pipit, s.m_time_res_code, s.m_limits.m_base_time_step);
    const double ms = static_cast<double>(tick) * 1000.0;
    // The counter gets 4000 counts per millisecond, so a 0.1 ms tick gives 65136. As a float, 10
    // ms is slightly short and would truncate to 39999; the factor restores 40000. A 100 ms tick
    // needs 400000 counts and is refused as TickTooLong.
    const long reload = 65536L - static_cast<long>(std::trunc(4000.0 * ms * (1.0 + 1e-6)));
    if (reload < 0 || reload > 65535) {
        p.result = PipitProgram::TickTooLong;
        return p;
    }
    p.reload = static_cast<std::uint16_t>(reload);

    struct Entry
    {
        double level;
        double seconds;
    };
    std::vector<Entry> entries;
    // One entry more than PIPIT_MAX_COUNT is let in on purpose: the check after the switch
    // recognises the overflow by that 256th entry.
    auto add = [&](double level, double seconds) {
        // Past the count request 9 can carry, the protocol is refused; stop collecting.
        if (static_cast<int>(entries.size()) <= PIPIT_MAX_COUNT)
            entries.push_back({level, seconds});
    };
    // One pulse takes one to three entries: the level, its opposite straight after it when
    // bipolar, and the gap when there is one.
    auto pulses = [&](double amplitude) {
        add(amplitude, s.m_pulse_width);
        if (s.m_bipolar)
            add(-amplitude, s.m_pulse_width);
        if (s.m_time_off > 0.0f)
            add(s.m_time_off_amplitude, s.m_time_off);
    };

    int repeat = s.m_trains;
    switch (s.m_protocol) {
    case CDacChannelSettings::PROTOCOL_PULSE:
        repeat = 1;
        // If either count is zero, the settings are rewritten to one pulse and zero trains, and
        // the repeat is 0. No closing holding entry is added in that case.
        if (s.m_trains == 0 || s.m_num_pulses == 0) {
            s.m_num_pulses = 1;
            s.m_trains = 0;
            repeat = 0;
        }
        // The second condition ends the loop once the list is too long, so a huge pulse count
        // costs no extra time.
        for (int i = 0; i < s.m_num_pulses && static_cast<int>(entries.size()) <= PIPIT_MAX_COUNT; ++i)
            pulses(s.m_amplitude);
        // This duration works out at a million ticks, which the 16-bit limit below reduces to
        // 65535.
        if (repeat == 1)
            add(s.m_holding_potential, 1000.0 * ms); // the longest an entry lasts
        break;
    case CDacChannelSettings::PROTOCOL_TRAIN:
    case CDacChannelSettings::PROTOCOL_STEP: {
        // With a gap, a bipolar pulse takes three entries and a unipolar one two, so these limits
        // give at most 151 or 201 entries with the closing one, within the count.
        const int most = s.m_bipolar ? 50 : 100;
        int number = std::min(s.m_num_pulses, most);
        // At least two pulses are needed, because the level spacing divides by number - 1. Three
        // pulses from 0 V to 1 V come out at 0, 0.5 and 1 V.
        if (number <= 1)
            number = 2;
        s.m_num_pulses = number;
        for (int j = 0; j < number; ++j)
            pulses(s.m_amplitude + j * (s.m_stop_amplitude - s.m_amplitude) / static_cast<double>(number - 1));
        add(s.m_holding_potential, s.m_intertrain);
        break;
    }
    case CDacChannelSettings::PROTOCOL_CONSTANT:
        add(s.m_amplitude, 0.5);
        repeat = 1;
        break;
    case CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE:
        for (std::size_t i = 0; i + 1 < s.m_custom.size(); i += 2)
            add(s.m_custom[i + 1], s.m_custom[i]);
        break;
    default:
        break;
    }
    if (static_cast<int>(entries.size()) > PIPIT_MAX_COUNT) {
        p.result = PipitProgram::TooManyEntries;
        return p;
    }
    p.count = static_cast<int>(entries.size());
    p.repeat = std::clamp(repeat, 0, 255);
    // All 256 slots are written; those past the count get 0 V for one second, since a zero word
    // would not be a valid level word.
    for (int i = 0; i < PIPIT_ENTRIES; ++i) {
        const Entry e = i < p.count ? entries[static_cast<std::size_t>(i)] : Entry{0.0, 1.0};
        std::uint8_t* at = p.bytes.data() + 4 * i;
        Put16Raw(at, PipitLevelWord(e.level));
        Put16(at + 2, TruncLimited(1000.0 * e.seconds / ms, 0, 65535));
    }
    p.delay_word = PipitLevelWord(s.m_delay_amplitude);
    p.delay_ticks = static_cast<std::uint16_t>(Ticks(s.m_delay, tick, 65535));
    p.holding_word = PipitLevelWord(s.m_holding_potential);
    return p;
}

// --- Amplifiers ---------------------------------------------------------------------------------

FilterWord CraneFilterWord(int low_pass_hz)
{
    // The corner is scaled by 100 before it is compared with the octave bounds. The first bound
    // not below it gives k, and a corner above them all keeps k = 0.
    const double f = static_cast<double>(low_pass_hz) * 100.0;
    int k = 0;
    const auto bounds = CraneOctaveBounds();
    for (std::size_t i = 0; i < bounds.size(); ++i)
        if (f <= static_cast<double>(bounds[i])) {
            k = static_cast<int>(i);
            break;
        }
    // With k = 0 and f = 100000 this is 2048 - 21.3, truncated to 2026. A low corner can make the
    // result negative, which is sent as two's complement. A corner of zero or less gives word 0.
    const double word = f > 0.0 ? std::trunc(2048.0 - 2078.0 * std::ldexp(1.0, k + 10) / f) : 0.0;
    const long w = std::isfinite(word) ? static_cast<long>(std::clamp(word, -32768.0, 65535.0)) : 0;
    return {static_cast<std::uint16_t>(w), k};
}

ModeWord CraneModeWord(int high_pass, int gain, bool bit0)
{
    float full = 1000.0f;
    int code = 0;
    int g = gain;
    switch (high_pass) {
    case 0: code = 4; break;
    case 30: code = g == 0 ? 0 : 1; break;
    case 300: code = g == 0 ? 2 : 3; break;
    case 3000: code = g == 0 ? 6 : 5; break;
    default: code = 0; break;
    }
    // With these three high-pass corners, gain 0 keeps the 1000 mV range and higher gains start
    // from 250 mV, one index lower. For corner 300 and gain 3, code is 3, u is 3 and the full
    // scale is 250 / 5 = 50 mV; the word is 0x6C, or 0x6D with bit0.
    if (g > 0 && (high_pass == 30 || high_pass == 300 || high_pass == 3000)) {
        full = 250.0f;
        g -= 1;
    }
    const int u = g + 1;
    static constexpr float divisors[] = {2, 5, 10, 20, 50, 100};
    if (u >= 2 && u <= 7)
        full /= divisors[u - 2];
    const int word = ((u << 2) | (code << 5) | (bit0 ? 1 : 0)) & 0xFF;
    return {static_cast<std::uint8_t>(word), full};
}

FinchWord FinchInputWord(int low_pass_hz, int high_pass, int gain)
{
    // The filter index stays 0xFFFF when no corner reaches the requested low-pass.
    FinchWord w{0xFFFF, 0, 0.0f};
    const auto corners = FinchCorners();
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (corners[i] >= low_pass_hz) {
            w.filter_index = static_cast<std::uint16_t>(i);
            break;
        }
    unsigned flags = 0;
    switch (high_pass) {
    case 500: flags = 0x20; break;
    case 5000: flags = 0x60; break;
    case 30000: flags = 0xa0; break;
    case 100000: flags = 0xe0; break;
    default: break;
    }
    // The gain sits from bit 2 upwards, offset by one, below the high-pass bits. High-pass 5000
    // with gain 2 gives 0x60 + 0x0C = 0x6C and a full scale of 50 mV.
    flags += static_cast<unsigned>((gain + 1) << 2);
    w.flags = static_cast<std::uint16_t>(flags);
    static constexpr float full[] = {250.0f, 125.0f, 50.0f, 25.0f, 12.5f, 5.0f, 2.5f};
    w.full_scale_mv = gain >= 0 && gain <= 6 ? full[gain] : 250.0f;
    return w;
}

double OffsetPercent(double mean)
{
    return (mean - 32768.0) * 100.0 / 65536.0;
}

// A mean above the midpoint gives a negative step. Errors under 1 percent, about 655 counts, are
// left alone. From there to 1000 counts the coarse division truncates to zero, so the finer one
// takes over: 700 counts too high gives -1, while a mean of 40000 gives -7.
int OffsetStep(double mean)
{
    const double e = OffsetPercent(mean);
    if (e > -1.0 && e < 1.0)
        return 0;
    int step = static_cast<int>(std::clamp(std::trunc((32768.0 - mean) / 1000.0), -40.0, 40.0));
    if (step == 0)
        step = static_cast<int>(std::trunc((32768.0 - mean) / 450.0));
    return step;
}

int NextOffsetCode(int code, int step)
{
    // At either end the code stops moving, so a caller that repeats the adjustment can get the
    // same code back for a non-zero step.
    return std::clamp(code + step, 0, 255);
}

} // namespace gen2
