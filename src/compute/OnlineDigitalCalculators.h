// Per-sample calculators of the digital-input channels (function 14), the event-marker channels
// (function 19) and the gain-telegraph channels (function 13). The stored-data members reuse
// their decoding: CDigitalWordDecoder, GetDigitalNumber and Calculate.
#pragma once

#include "compute/CTvxIntegrator.h"
#include "compute/CTvxOnlineGenericFn.h"

#include <cstdint>

struct GainTelegraphTable;

// A double from settings or a sample as an unsigned 32-bit word: NaN and negative values give 0,
// values of 2^32 and above 4294967295; the fraction is dropped.
std::uint32_t ToWord(double v);

// The select mask S (m_param[1]), the complement mask C (m_param[2]) and the on-threshold L of a
// digital-input channel: L is S | C for "All Bits are Set" (m_param[3] not 0), else 1.
struct CDigitalWordDecoder
{
    explicit CDigitalWordDecoder(const CCompChannelSettings& settings);
    // Selected inputs as they are, complemented inputs inverted, all others 0.
    std::uint32_t Decode(double sample) const
    {
        const std::uint32_t v = ToWord(sample);
        return (m_select & v) | (m_complement & ~v);
    }
    bool IsOn(double sample) const { return Decode(sample) >= m_threshold; }

    std::uint32_t m_select = 0;
    std::uint32_t m_complement = 0;
    std::uint32_t m_threshold = 1;
};

// Shared state of the timing calculators: the decoder, the row counter (1 for the first row) and
// the previous state (0 none yet, 1 off, 2 on).
class CTvxOnlineDigitalBase : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineDigitalBase(CCompChannelSettings* settings);

protected:
    enum Edge { NO_EDGE, RISING, FALLING };
    // Decodes row A, advances the counter and state, and tells which edge this row is.
    Edge Step(const float* row)
    {
        ++m_n;
        const bool on = m_decoder.IsOn(m_a.Read(row));
        Edge e = NO_EDGE;
        if (on && m_state == 1)
            e = RISING;
        else if (!on && m_state == 2)
            e = FALLING;
        m_state = on ? 2 : 1;
        return e;
    }

    CRowSlot m_a;
    CDigitalWordDecoder m_decoder;
    double m_rate;
    std::int32_t m_n = 0;
    int m_state = 0;
    double m_result = 0.0;
};

// Sub-function 0 "Raw": the decoded word.
class CTvxOnlineDigitalInputData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineDigitalInputData(CCompChannelSettings* settings);
    float Eval(const float* row) override { return static_cast<float>(m_decoder.Decode(m_a.Read(row))); }

private:
    CRowSlot m_a;
    CDigitalWordDecoder m_decoder;
};

// Sub-function 1 "Frequency": rising edges per second, from the second rising edge on.
class CTvxOnlineDinFreqData : public CTvxOnlineDigitalBase
{
public:
    using CTvxOnlineDigitalBase::CTvxOnlineDigitalBase;
    float Eval(const float* row) override;

private:
    std::int32_t m_rise = 0;
};

// Sub-function 2 "Period": seconds between rising edges.
class CTvxOnlineDinPeriodData : public CTvxOnlineDigitalBase
{
public:
    using CTvxOnlineDigitalBase::CTvxOnlineDigitalBase;
    float Eval(const float* row) override;

private:
    std::int32_t m_rise = 0;
};

// Sub-function 3 "Time On": seconds from a rising edge to the next falling edge.
class CTvxOnlineDinTimeOnData : public CTvxOnlineDigitalBase
{
public:
    using CTvxOnlineDigitalBase::CTvxOnlineDigitalBase;
    float Eval(const float* row) override;

private:
    std::int32_t m_rise = 0;
};

// Sub-function 4 "Time Off": seconds from a falling edge to the next rising edge.
class CTvxOnlineDinTimeOffData : public CTvxOnlineDigitalBase
{
public:
    using CTvxOnlineDigitalBase::CTvxOnlineDigitalBase;
    float Eval(const float* row) override;

private:
    std::int32_t m_fall = 0;
};

// Sub-function 5 "Dutycycle": percent of the last full cycle that was on.
class CTvxOnlineDinDutyCycleData : public CTvxOnlineDigitalBase
{
public:
    using CTvxOnlineDigitalBase::CTvxOnlineDigitalBase;
    float Eval(const float* row) override;

private:
    std::int32_t m_rise = 0;
    std::int32_t m_fall = 0;
};

// Sub-function 6 "Count": rising edges of a window of m_param[4] seconds; the first edge after
// the window ran out restarts the count at 0 and the window.
class CTvxOnlineDinCountData : public CTvxOnlineDigitalBase
{
public:
    explicit CTvxOnlineDinCountData(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    std::int32_t m_count = 0;
    std::int32_t m_window = 0;
    std::int32_t m_countdown = 0;
};

// Function 19: 1 once the event bit of the sub-function (" E1" 8, "E2" 4, "E3" 2, "E4" 1) has been
// present for 50 ms of consecutive rows, 0 at the first row without it.
class CTvxOnlineEventMarketData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineEventMarketData(CCompChannelSettings* settings);
    float Eval(const float* row) override;

    // The event code 0 … 15 that the marker voltage carries (0 between the voltage bands, above
    // 5 V and for a value that is not a number).
    static unsigned GetDigitalNumber(float voltage);
    // The code bit of event-marker sub-function `sub`; 0 for a sub-function without one.
    static unsigned EventBit(int sub);
    // The rows of 50 ms at `rate`.
    static int MinimumRun(double rate) { return SamplesFor(rate / 20.0, 1.0); }

private:
    CRowSlot m_a;
    unsigned m_bit;
    std::int32_t m_countdown;
    std::int32_t m_reload;
};

// Function 13: the amplifier signal A rescaled by the gain its telegraph voltage B announces,
// with the gain table of maker m_sub_fn_type and model m_param[1].
class CTvxOnlineGainTelegraph : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineGainTelegraph(CCompChannelSettings* settings);
    float Eval(const float* row) override
    {
        return static_cast<float>(Calculate(m_a.Read(row), m_b.Read(row)));
    }
    double Calculate(double value, double telegraph) const;
    const GainTelegraphTable& Table() const { return *m_table; }

private:
    CRowSlot m_a;
    CRowSlot m_b;
    const GainTelegraphTable* m_table;
};
