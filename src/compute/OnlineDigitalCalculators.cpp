/*
 * Decodes digital words, marker voltages and telegraph gains row by row. The timing calculators
 * call Step once per row, which counts the row and names its edge. They remember edges as row
 * numbers and update their result at an edge, so the last value is held in between. Position 0
 * means no edge yet, which is unambiguous because the first row has no predecessor and cannot be
 * an edge.
 */
#include "compute/OnlineDigitalCalculators.h"

#include "common/ChoiceLists.h"

#include <cmath>
#include <limits>

std::uint32_t ToWord(double v)
{
    // Converting an out-of-range double to an integer is undefined in C++, so both ends are caught
    // before the cast.
    if (!(v > 0.0)) // NaN and negative values
        return 0;
    if (v >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

CDigitalWordDecoder::CDigitalWordDecoder(const CCompChannelSettings& s)
    : m_select(ToWord(s.m_param[1])), m_complement(ToWord(s.m_param[2]))
{
    // Decode can set bits of S | C only, so reaching S | C means all of them are set. With S = 5
    // and C = 2 the threshold is 7: input 5 decodes to 7 and is on, input 7 decodes to 5 and is
    // off.
    m_threshold = s.m_param[3] != 0.0 ? (m_select | m_complement) : 1u;
}

CTvxOnlineDigitalBase::CTvxOnlineDigitalBase(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_a(settings->m_raw_ch[0]),
      m_decoder(*settings),
      m_rate(settings->m_param[0])
{
}

CTvxOnlineDigitalInputData::CTvxOnlineDigitalInputData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0]), m_decoder(*settings)
{
}

float CTvxOnlineDinFreqData::Eval(const float* row)
{
    if (Step(row) == RISING) {
        // Rising edges at rows 101 and 351 at 1000 rows per second give 1000 / 250 = 4. A falling
        // edge lies between two rising ones, so the divisor is at least 2.
        if (m_rise > 0)
            m_result = m_rate / (m_n - m_rise);
        m_rise = m_n;
    }
    return static_cast<float>(m_result);
}

float CTvxOnlineDinPeriodData::Eval(const float* row)
{
    if (Step(row) == RISING) {
        if (m_rise > 0)
            m_result = (m_n - m_rise) / m_rate;
        m_rise = m_n;
    }
    return static_cast<float>(m_result);
}

float CTvxOnlineDinTimeOnData::Eval(const float* row)
{
    const Edge e = Step(row);
    if (e == RISING)
        m_rise = m_n;
    else if (e == FALLING && m_rise > 0)
        m_result = (m_n - m_rise) / m_rate;
    return static_cast<float>(m_result);
}

float CTvxOnlineDinTimeOffData::Eval(const float* row)
{
    const Edge e = Step(row);
    if (e == RISING && m_fall > 0)
        m_result = (m_n - m_fall) / m_rate;
    else if (e == FALLING)
        m_fall = m_n;
    return static_cast<float>(m_result);
}

float CTvxOnlineDinDutyCycleData::Eval(const float* row)
{
    const Edge e = Step(row);
    if (e == RISING) {
        // Rise at 101, fall at 151 and rise at 301 give 50 * 100 / 200 = 25 percent. The old
        // m_rise is needed for this, so it is overwritten afterwards.
        if (m_rise > 0 && m_rise < m_fall)
            m_result = (m_fall - m_rise) * 100.0 / (m_n - m_rise);
        m_rise = m_n;
    } else if (e == FALLING) {
        m_fall = m_n;
    }
    return static_cast<float>(m_result);
}

CTvxOnlineDinCountData::CTvxOnlineDinCountData(CCompChannelSettings* settings)
    : CTvxOnlineDigitalBase(settings), m_window(SamplesFor(settings->m_param[0], settings->m_param[4]))
{
    m_countdown = m_window;
}

float CTvxOnlineDinCountData::Eval(const float* row)
{
    const Edge e = Step(row);
    // The floor stops the decrement before signed overflow during a long stretch without edges.
    if (m_countdown > std::numeric_limits<std::int32_t>::min())
        --m_countdown;
    if (e == RISING) {
        ++m_count;
        if (m_countdown < 0) {
            // The edge that closes a window that ran out starts the next one, uncounted.
            m_count = 0;
            m_countdown = m_window;
        }
    }
    return static_cast<float>(m_count);
}

// m_reload is initialised from m_countdown, so m_countdown must stay declared before it in the
// class.
CTvxOnlineEventMarketData::CTvxOnlineEventMarketData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_a(settings->m_raw_ch[0]),
      m_bit(EventBit(settings->m_sub_fn_type)),
      m_countdown(MinimumRun(settings->m_param[0])),
      m_reload(m_countdown)
{
}

unsigned CTvxOnlineEventMarketData::EventBit(int sub)
{
    switch (sub) {
    case 0:
        return 8;
    case 1:
        return 4;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

unsigned CTvxOnlineEventMarketData::GetDigitalNumber(float voltage)
{
    // Upper band edges (inclusive) of codes 2 … 15; code 1 is the open band 0.2 … 0.4 V.
    static constexpr double upper[] = {0.8, 1.1, 1.4, 1.7, 2.0, 2.3, 2.7, 2.9, 3.3, 3.6, 3.9, 4.2, 4.5, 5.0};
    const double x = voltage;
    if (x > 0.2 && x < 0.4)
        return 1;
    if (!(x > 0.5 && x <= 5.0)) // also NaN
        return 0;
    // 1.2 V passes the edges 0.8 and 1.1 and stops at 1.4, so the code is 4, which carries the bit
    // of E2.
    unsigned code = 2;
    for (double edge : upper) {
        if (x <= edge)
            return code;
        ++code;
    }
    return 0;
}

float CTvxOnlineEventMarketData::Eval(const float* row)
{
    if (GetDigitalNumber(m_a.Read(row)) & m_bit) {
        // With a reload of 50, the first 49 consecutive rows that carry the bit give 0 and the
        // 50th gives 1.
        if (m_countdown > std::numeric_limits<std::int32_t>::min())
            --m_countdown;
        return m_countdown <= 0 ? 1.0f : 0.0f;
    }
    m_countdown = m_reload;
    return 0.0f;
}

namespace {

// An index setting as an int; NaN, negative or huge values give -1 (no table).
int IndexSetting(double v)
{
    return v >= 0.0 && v < 1.0e6 ? static_cast<int>(v) : -1;
}

} // namespace

CTvxOnlineGainTelegraph::CTvxOnlineGainTelegraph(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_a(settings->m_raw_ch[0]),
      m_b(settings->m_raw_ch[1]),
      m_table(&GainTelegraphTableFor(settings->m_sub_fn_type, IndexSetting(settings->m_param[1])))
{
}

double CTvxOnlineGainTelegraph::Calculate(double value, double telegraph) const
{
    return GainTelegraphRescale(*m_table, value, telegraph);
}
