/*
 * Supplies fixed device data as spans, references and copies. Model rows sit in one compile-time
 * array, which FindModel scans and IsFamilyCode queries through it. Mode and limits records are
 * filled by three positional helpers, Limits, Plain and Amplifier. The tables and limits records
 * behind spans and references have static storage, so what callers receive stays valid while the
 * program runs, and the functions need no order of calls.
 */
#include "devices/Gen2Tables.h"

#include <wx/intl.h>

namespace gen2 {

namespace {

// Each row fills ModelInfo by position, so columns must follow the struct: the Crane row has 10
// analog inputs, 2 stimulators, 1 digital input, 8 lines in and 8 out. Codes must stay unique
// because FindModel stops at the first match; the rows need no sorting.
constexpr ModelInfo kModels[] = {
    {16, Family::Crane, "TVXCRANE", 10, 2, 1, 8, 8, 200000.0f, true, 1000.0f, 2},
    {12, Family::Gull, "TVXGULLA", 8, 1, 1, 4, 4, 100000.0f, true, 1000.0f, 0},
    {13, Family::Gull, "TVXGULLB", 16, 1, 1, 4, 4, 100000.0f, true, 1000.0f, 0},
    {14, Family::Gull, "TVXGULLC", 32, 1, 1, 4, 4, 100000.0f, true, 1000.0f, 0},
    {15, Family::Gull, "TVXGULLD", 64, 1, 1, 4, 4, 100000.0f, true, 1000.0f, 0},
    {25, Family::Gull, "TVXSTORKA", 8, 1, 1, 4, 4, 200000.0f, true, 1000.0f, 0},
    {26, Family::Gull, "TVXSTORKB", 16, 1, 1, 4, 4, 200000.0f, true, 1000.0f, 0},
    {17, Family::Finch, "TVXFINCH", 1, 1, 1, 1, 0, 200000.0f, true, 100.0f, 2},
    {18, Family::Raven, "QV-Raven", 8, 0, 0, 0, 0, 100000.0f, true, 1000.0f, 0},
    {19, Family::Raven, "QV-OWL", 8, 0, 0, 0, 0, 100000.0f, true, 1000.0f, 0},
    {20, Family::Raven, "QV-KITE", 4, 0, 0, 0, 0, 100000.0f, true, 1000.0f, 0},
    {300, Family::Pipit, "PipitD", 4, 1, 1, 4, 4, 20000.0f, false, 1000.0f, 0},
    {23, Family::Egret, "TVXEGRET", 10, 3, 1, 8, 8, 200000.0f, true, 1000.0f, 2},
};

// The TvxEgret limits take their longest delay and time resolution from these.
constexpr float QVEGRET_DAC_DELAY_MAX = 1000.0f;
constexpr float QVEGRET_DAC_TIME_RESOLUTION = 0.00002f;

// Arguments come in the order of the assignments below. Many neighbours share a type, so two
// swapped values would still compile.
DAC_Common_Limits Limits(float max_delay, float min_amp, float max_amp, float resolution, int steps,
                         float time_res, float width, float pulse_width, int trains, float intertrain,
                         int segments, int protocols, int options)
{
    DAC_Common_Limits l;
    l.m_max_delay = max_delay;
    l.m_min_amplitude = min_amp;
    l.m_max_amplitude = max_amp;
    l.m_amplitude_resolution = resolution;
    l.m_max_steps = steps;
    l.m_base_time_step = time_res;
    l.m_max_width = width;
    l.m_max_pulse_width = pulse_width;
    l.m_max_trains = trains;
    l.m_max_intertrain = intertrain;
    l.m_num_segments = segments;
    l.m_protocol_mask = static_cast<std::uint32_t>(protocols);
    l.m_features = static_cast<std::uint32_t>(options);
    return l;
}

// The two value and raw pairs fix a straight line from raw word to unit. With 10 at 65535 and -10
// at 0, one count is 20 / 65535, about 0.000305, and raw 32768 lands near 0. The range is made
// symmetric, so a one-sided mode must correct m_range_min afterwards.
ModeEntry Plain(float range, float value_a, float raw_a, float value_b, float raw_b, const char* units,
                bool translate)
{
    ModeEntry e;
    e.mode.m_range_max = range;
    e.mode.m_range_min = -range;
    e.mode.m_cal_value1 = value_a;
    e.mode.m_cal_raw1 = raw_a;
    e.mode.m_cal_value2 = value_b;
    e.mode.m_cal_raw2 = raw_b;
    e.mode.m_gain = 1;
    e.mode.m_units = units;
    e.mode.m_name = "Record";
    e.mode.m_usb_value = 0;
    e.translate_units = translate;
    e.high_pass = -1;
    e.low_pass = -1;
    e.kind = 0;
    return e;
}

// The range sets only the limits, while full is the calibrated value at raw 65535 and -full the
// one at raw 0. They may differ: ECG1 has a range of 20 mV but a full value of 12.5 mV.
ModeEntry Amplifier(const char* name, float range, float full, int gain, unsigned word, int high_pass,
                    int low_pass, int kind)
{
    ModeEntry e;
    e.mode.m_range_max = range;
    e.mode.m_range_min = -range;
    e.mode.m_cal_value1 = full;
    e.mode.m_cal_raw1 = 65535.0f;
    e.mode.m_cal_value2 = -full;
    e.mode.m_cal_raw2 = 0.0f;
    e.mode.m_gain = gain;
    e.mode.m_units = "mV";
    e.mode.m_name = name;
    e.mode.m_usb_value = word;
    e.translate_units = true;
    e.high_pass = high_pass;
    e.low_pass = low_pass;
    e.kind = kind;
    return e;
}

// Marks the names for translation.
[[maybe_unused]] const char* const kTranslatable[] = {
    wxTRANSLATE("Record"), wxTRANSLATE("Volts"), wxTRANSLATE("mV"), wxTRANSLATE("mA"),
    wxTRANSLATE("DC"), wxTRANSLATE("0.3-30Hz 5mV"), wxTRANSLATE("0.03-150Hz  5mV"),
    wxTRANSLATE("3-10KHz  5mV"), wxTRANSLATE("0.3-30Hz  2.5mV"), wxTRANSLATE("ECG1: 0.5-30Hz 10mV"),
    wxTRANSLATE("ECG2: 0.05-150Hz 10mV"), wxTRANSLATE("EMG: 5-10kHz 10mV"), wxTRANSLATE("EEG: 0.5-30Hz 5mV"),
    wxTRANSLATE("ERG: 0.5-2kHz 2.5mV"),
};

} // namespace

std::span<const ModelInfo> Models()
{
    return kModels;
}

const ModelInfo* FindModel(int code)
{
    // Bound by reference because the address is returned; a copy made by the loop would leave the
    // caller a dangling pointer.
    for (const ModelInfo& m : kModels)
        if (m.code == code)
            return &m;
    return nullptr;
}

bool IsFamilyCode(Family family, int code)
{
    const ModelInfo* m = FindModel(code);
    return m && m->family == family;
}

int FamilySyncFamily(Family family)
{
    // The conditional binds weaker than ||, so all three comparisons together choose 2. The
    // results match the last column of kModels, and both must change together.
    return family == Family::Crane || family == Family::Finch || family == Family::Egret ? 2 : 0;
}

ModeEntry PlainVoltsMode() { return Plain(10.0f, 10.0f, 65535.0f, -10.0f, 0.0f, "Volts", true); }
ModeEntry PlainMilliVoltsMode() { return Plain(200.0f, 200.0f, 65535.0f, -200.0f, 0.0f, "mV", false); }
ModeEntry PipitVoltsMode() { return Plain(5.0f, 5.0f, 65535.0f, -5.0f, 0.0f, "Volts", true); }
// Zero flow lies at raw 49152. One count is 12.5 / 16383, about 0.00076 L/s, so the range of -5 to
// 5 covers roughly raw 42599 to 55705.
ModeEntry PipitFlowMode() { return Plain(5.0f, 12.5f, 65535.0f, 0.0f, 49152.0f, "L/s", false); }

std::span<const ModeEntry> CraneBioModes()
{
    // The names are repeated in kTranslatable, and translation lookup needs an exact match, so
    // both spellings must agree down to the double spaces.
    static const ModeEntry modes[] = {
        Amplifier("DC", 1000.0f, 1000.0f, 0, 37, 0, 10000, 2),
        Amplifier("0.3-30Hz 5mV", 20.0f, 20.0f, 6, 155, 300, 30, 2),
        Amplifier("0.03-150Hz  5mV", 20.0f, 20.0f, 6, 153, 30, 150, 2),
        Amplifier("3-10KHz  5mV", 20.0f, 20.0f, 6, 155, 3000, 10000, 2),
        Amplifier("0.3-30Hz  2.5mV", 10.0f, 10.0f, 7, 163, 300, 30, 2),
    };
    return modes;
}

std::span<const ModeEntry> FinchModes()
{
    static const ModeEntry modes[] = {
        Amplifier("ECG1: 0.5-30Hz 10mV", 20.0f, 12.5f, 4, 155, 500, 30, 3),
        Amplifier("ECG2: 0.05-150Hz 10mV", 20.0f, 12.5f, 4, 153, 50, 150, 3),
        Amplifier("EMG: 5-10kHz 10mV", 20.0f, 12.5f, 4, 155, 5000, 10000, 3),
        Amplifier("EEG: 0.5-30Hz 5mV", 10.0f, 5.0f, 5, 163, 500, 30, 3),
        Amplifier("ERG: 0.5-2kHz 2.5mV", 10.0f, 2.5f, 6, 163, 500, 2000, 3),
    };
    return modes;
}

ModeEntry CraneStimMode() { return PlainVoltsMode(); }

ModeEntry CurrentStimMode()
{
    // The calibration puts 0 mA at raw 2048 and 10 mA at 4096, so 20 mA falls at 6144. Plain sets
    // the minimum to -20, which the next line replaces.
    ModeEntry e = Plain(20.0f, 10.0f, 4096.0f, 0.0f, 2048.0f, "mA", true);
    e.mode.m_range_min = 0.0f;
    return e;
}

ModeEntry GullStimMode() { return Plain(10.0f, 10.0f, 65535.0f, 0.0f, 32767.0f, "Volts", true); }
ModeEntry FinchStimMode() { return Plain(5.0f, 5.0f, 65535.0f, -5.0f, 0.0f, "Volts", true); }
ModeEntry PipitStimMode() { return Plain(5.0f, 5.0f, 4095.0f, -5.0f, 0.0f, "Volts", true); }

const DAC_Common_Limits& CraneLimits()
{
    static const DAC_Common_Limits l =
        Limits(0.6f, -10, 10, 0.001f, 65000, 0.00004f, 1.2f, 1.2f, 30000, 1.2f, -256, 1791, 65407);
    return l;
}
const DAC_Common_Limits& CraneHVLimits()
{
    static const DAC_Common_Limits l =
        Limits(335.0f, 0, 20, 0.01f, 65000, 0.00002f, 160.0f, 0.01f, 65000, 160.0f, 0, 257, 768);
    return l;
}
// Differs from CraneLimits only in the two masks; 32639 is 65407 without bit 15.
const DAC_Common_Limits& GullLimits()
{
    static const DAC_Common_Limits l =
        Limits(0.6f, -10, 10, 0.001f, 65000, 0.00004f, 1.2f, 1.2f, 30000, 1.2f, -256, 127, 32639);
    return l;
}
const DAC_Common_Limits& FinchLimits()
{
    static const DAC_Common_Limits l =
        Limits(0.6f, -5, 5, 0.001f, 65000, 0.00004f, 1.2f, 1.2f, 30000, 0.6f, 0, 127, 895);
    return l;
}
const DAC_Common_Limits& PipitLimits()
{
    static const DAC_Common_Limits l =
        Limits(0.6f, -5, 5, 0.001f, 100, 0.0001f, 0.6f, 0.6f, 250, 0.6f, 256, 543, 28163);
    return l;
}
// Matches CraneLimits except for a longest delay of 1000 and half the base time step.
const DAC_Common_Limits& EgretLimits()
{
    static const DAC_Common_Limits l = Limits(QVEGRET_DAC_DELAY_MAX, -10, 10, 0.001f, 65000,
                                              QVEGRET_DAC_TIME_RESOLUTION, 1.2f, 1.2f, 30000, 1.2f, -256,
                                              1791, 65407);
    return l;
}
// Differs from EgretLimits only in the protocol mask: 3839 is 1791 plus 2048, which adds bit 11.
const DAC_Common_Limits& Egret2Limits()
{
    static const DAC_Common_Limits l = Limits(QVEGRET_DAC_DELAY_MAX, -10, 10, 0.001f, 65000,
                                              QVEGRET_DAC_TIME_RESOLUTION, 1.2f, 1.2f, 30000, 1.2f, -256,
                                              3839, 65407);
    return l;
}
const DAC_Common_Limits& EgretHVLimits()
{
    static const DAC_Common_Limits l = Limits(QVEGRET_DAC_DELAY_MAX, 0, 20, 0.01f, 65000,
                                              QVEGRET_DAC_TIME_RESOLUTION, 160.0f, 0.01f, 65000, 160.0f, 0,
                                              257, 768);
    return l;
}

std::span<const PipitRate> PipitRates()
{
    // Rate times divider is 200000, the value of SCAN_CLOCK, in each row, and a new row must keep
    // that. For 10000 the divider is 20, giving request value 136 × 256 + 20 = 34836 with index 4.
    static constexpr PipitRate rates[] = {
        {1000, 6, 200}, {2000, 6, 100}, {5000, 5, 40}, {10000, 4, 20},
        {20000, 3, 10}, {50000, 2, 4},  {100000, 1, 2}, {200000, 1, 1},
    };
    return rates;
}

std::span<const int> FinchCorners()
{
    // An entry's position is its filter index, so inserting a corner shifts the later ones;
    // counted from 0, 30 Hz is at 3.
    static constexpr int corners[] = {5,    10,   20,   30,   40,   50,   60,   70,   80,   90,   100,
                                      150,  200,  300,  400,  500,  600,  700,  800,  900,  1000, 2000,
                                      3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
    return corners;
}

std::span<const long> CraneOctaveBounds()
{
    // Each bound is about twice the one before. A low-pass of 30 Hz gives f = 3000, between 2076
    // and 4152; 10000 Hz gives 1000000, between 531400 and 1063000.
    static constexpr long bounds[] = {2076,   4152,    8304,    16610,   33220,    66430,    132900,   265700,
                                      531400, 1063000, 2126000, 4252000, 8503000, 17010000, 34010000, 68030000};
    return bounds;
}

RavenBlock RavenInputBlock(int code)
{
    // The braces zero the whole array, and the bytes not assigned below rely on that.
    RavenBlock b{};
    b[0] = 67; // 'C'
    b[1] = 35;
    b[2] = 206;
    b[3] = 3;
    for (int i = 4; i <= 11; ++i)
        b[static_cast<std::size_t>(i)] = 96;
    b[12] = 3;
    b[13] = 3;
    b[19] = 15;
    b[23] = 8;
    b[24] = 209;
    // These overrides must follow the defaults above. A code other than 19 and 20 keeps the
    // defaults, even one outside the QV-Raven family.
    if (code == 19 || code == 20) {
        b[12] = 0;
        b[13] = 0;
        b[3] = 2;
    }
    return b;
}

} // namespace gen2
