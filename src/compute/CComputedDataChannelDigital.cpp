// Stored-data members of the computed channel for ECG leads and angle, the QRS detector, the
// gain telegraph, digital inputs and event marks. The detector, the telegraph and the event
// decoder run the per-sample calculators' steps sample by sample.
#include "compute/CComputedDataChannel.h"

#include "common/NumberText.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "compute/OnlineDigitalCalculators.h"
#include "compute/OnlineFilterCalculators.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fparser.hh>

namespace {

// Status returned when the cardiac sub-function is outside the 0 … 4 that have a lead expression.
constexpr int CODE_BAD_SUB_FUNCTION = 11;

} // namespace

// Starts from 0, so a negative entry never lowers the result. Ids outside 0 … 255 are skipped
// because the edge table is indexed by channel id.
int CComputedDataChannel::LargestSourceEdge(const int* edges) const
{
    int e = 0;
    if (!edges)
        return 0;
    for (int k = 0; k < 4; ++k) {
        const int id = m_comp_settings.m_raw_ch[k];
        if (id >= 0 && id < 256)
            e = std::max(e, edges[id]);
    }
    return e;
}

// Evaluates the sub-function's expression on each pair of samples, with x reading source A and y
// source B. Source A must be present and hold at least count samples, since it is read without a
// test. A missing source B empties the channel with status 0, which is no error, while a bad
// sub-function also returns a code.
int CComputedDataChannel::GetCardiacData(const ChannelSlots& channels, int count, int* edges)
{
    const int sub = m_comp_settings.m_sub_fn_type;
    if (sub < 0 || sub > 4) {
        m_samples.clear();
        return CODE_BAD_SUB_FUNCTION;
    }
    FunctionParser parser;
    numtext::ParseExpression(parser, CTvxOnlineCardiacData::LeadExpression(sub), "x,y");
    const std::deque<float>* a = Source(channels, 0);
    const std::deque<float>* b = Source(channels, 1);
    if (!b) {
        m_samples.clear();
        return 0;
    }
    // Each result depends on one row only, so nothing is added to the padding. The channel takes
    // over the widest edge of its sources: edges of 3 and 50 give 50.
    SetEdge(edges, LargestSourceEdge(edges));
    const int nb = static_cast<int>(b->size());
    for (int i = 0; i < count; ++i) {
        // Source B may be shorter than the series; past its end y reads 0 and the evaluation goes
        // on.
        const double vars[2] = {(*a)[static_cast<size_t>(i)], i < nb ? (*b)[static_cast<size_t>(i)] : 0.0};
        const double v = parser.Eval(vars);
        // A sample whose evaluation fails (lead I = 0 for the angle) is 0; the others stand.
        m_samples[static_cast<size_t>(i)] = parser.EvalError() != 0 ? 0.0f : static_cast<float>(v);
    }
    return 0;
}

// One detector object serves the whole pass and gets the samples in time order, so whatever it
// keeps between calls starts fresh at each computation.
int CComputedDataChannel::GetCardiacMOBDData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    CTvxOnlineMOBD_ECGData detector(&m_comp_settings);
    for (int i = 0; i < count; ++i)
        m_samples[static_cast<size_t>(i)] = static_cast<float>(detector.Calc(a[static_cast<size_t>(i)]));
    return 0;
}

int CComputedDataChannel::GetGainTelegraphData(const ChannelSlots& channels, int count, int* edges)
{
    const std::deque<float>* b = Source(channels, 1);
    if (!b) {
        m_samples.clear();
        return 0;
    }
    SetEdge(edges, LargestSourceEdge(edges));
    const std::deque<float>& a = *Source(channels, 0);
    const CTvxOnlineGainTelegraph telegraph(&m_comp_settings);
    // Limited by count as well as by the telegraph's length, so a longer telegraph cannot write
    // past the series. With count 1000 and 800 telegraph samples, 0 … 799 are scaled and 800 … 999
    // are copied from A.
    const int nb = std::min(count, static_cast<int>(b->size()));
    for (int i = 0; i < nb; ++i)
        m_samples[static_cast<size_t>(i)] =
            static_cast<float>(telegraph.Calculate(a[static_cast<size_t>(i)], (*b)[static_cast<size_t>(i)]));
    // Where the telegraph has no samples the gain is unknown: the signal passes unscaled.
    for (int i = nb; i < count; ++i)
        m_samples[static_cast<size_t>(i)] = a[static_cast<size_t>(i)];
    return 0;
}

int CComputedDataChannel::GetDigitalInputData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    const CDigitalWordDecoder decoder(m_comp_settings);
    for (int i = 0; i < count; ++i)
        m_samples[static_cast<size_t>(i)] = static_cast<float>(decoder.Decode(a[static_cast<size_t>(i)]));
    return 0;
}

// Measures cycles of a digital signal from rising edge to rising edge. The value changes only at a
// rise that completes a cycle and is held until the next one. At rate 1000, with a rise at 100, a
// fall at 130 and the next rise at 200, sub-functions 1 to 5 give 10 per second, 0.1 s, 0.03 s on,
// 0.07 s off and 30 percent.
int CComputedDataChannel::GetDigitalFunctionData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    const CDigitalWordDecoder decoder(m_comp_settings);
    const double rate = m_comp_settings.m_param[0];
    const int sub = m_comp_settings.m_sub_fn_type;
    const int window = SamplesFor(rate, m_comp_settings.m_param[4]);
    double value = 0.0;
    int previous = 0; // 0 none yet, 1 off, 2 on
    int rise = 0;
    int fall = 0;
    // Index of the first rise that completes a cycle; -1 means no cycle has been measured yet.
    int first = -1;
    int w = window;
    for (int i = 0; i < count; ++i) {
        // The countdown runs on every sample, whatever the sub-function, and stops at the smallest
        // int because decrementing further would be signed overflow.
        if (w > std::numeric_limits<int>::min())
            --w;
        const bool on = decoder.IsOn(a[static_cast<size_t>(i)]);
        // A rise needs an off sample before it, so a signal that is already on at sample 0 does
        // not count as rising there.
        if (on && previous == 1) {
            // Zero can stand for "no rise yet" because a real rise has an off sample before it and
            // so an index of at least 1.
            if (rise > 0 && fall > rise) {
                // A full cycle since the last rising edge.
                if (first < 0)
                    first = i;
                const double d = i - rise;
                switch (sub) {
                case 1:
                    value = rate / d;
                    break;
                case 2:
                    value = d / rate;
                    break;
                case 3:
                    value = (fall - rise) / rate;
                    break;
                case 4:
                    value = (i - fall) / rate;
                    break;
                case 5:
                    value = (fall - rise) * 100.0 / d;
                    break;
                case 6:
                    // The count restarts at the first cycle-ending rise after the window has run
                    // out, not at the moment it runs out. That rise sets the count to 0; later
                    // ones add 1 each.
                    if (w < 0) {
                        w = window;
                        value = 0.0;
                    } else {
                        value += 1.0;
                    }
                    break;
                default:
                    break;
                }
            }
            rise = i;
        } else if (!on && previous == 2) {
            fall = i;
        }
        m_samples[static_cast<size_t>(i)] = static_cast<float>(value);
        previous = on ? 2 : 1;
    }
    // Without one complete cycle there is nothing to show, so the channel is emptied with status
    // 0.
    if (first < 0) {
        m_samples.clear();
        return 0;
    }
    // The samples before the first complete cycle hold the initial 0 and are replaced by the first
    // measured value. In the example above, samples 0 … 199 become 10 for sub-function 1.
    std::fill_n(m_samples.begin(), first, m_samples[static_cast<size_t>(first)]);
    return 0;
}

int CComputedDataChannel::GetEventMarkerData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    const unsigned bit = CTvxOnlineEventMarketData::EventBit(m_comp_settings.m_sub_fn_type);
    const int minimum = CTvxOnlineEventMarketData::MinimumRun(m_comp_settings.m_param[0]);
    // Start index of the current run of set samples, or -1 outside a run.
    int run = -1;
    for (int i = 0; i < count; ++i) {
        const bool set = (CTvxOnlineEventMarketData::GetDigitalNumber(a[static_cast<size_t>(i)]) & bit) != 0;
        if (set) {
            if (run < 0)
                run = i;
        } else {
            // A run is judged when it ends, and shorter ones keep the zeros the series holds on
            // entry. With a minimum of 5, a run over samples 10 … 14 ends at 15, and 15 - 10 = 5
            // is just enough.
            if (run >= 0 && i - run >= minimum)
                std::fill(m_samples.begin() + run, m_samples.begin() + i, 1.0f);
            run = -1;
        }
    }
    // A run still open at the end of the data is not marked.
    return 0;
}
