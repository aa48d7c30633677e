// Stored-data members of the computed channel for Channel Math, MultiPoint Calibration and the
// cross-time channel.
#include "compute/CComputedDataChannel.h"

#include "common/NumberText.h"
#include "compute/CTvxCrossTimeChData.h"
#include "compute/CTvxIntegrator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fparser.hh>

namespace {

// Only this function type reads further channels, as variables E … H, from the extra parameters.
constexpr int FN_CHANNEL_MATH = 6;
constexpr int CODE_BAD_EXPRESSION = 35;

// The series of channel `id`, or null for an id outside 0 … 255 or a channel without data.
const std::deque<float>* SeriesOf(const ChannelSlots& channels, int id)
{
    // An empty series is reported as null too, so callers need a single test before reading.
    if (id < 0 || id >= 256 || static_cast<size_t>(id) >= channels.size())
        return nullptr;
    const std::deque<float>* s = channels[static_cast<size_t>(id)];
    return s && !s->empty() ? s : nullptr;
}

} // namespace

// Evaluates the user's expression once per sample, with T as the time in seconds. A sample that
// cannot be evaluated becomes NaN and does not stop the others.
int CComputedDataChannel::GetArithmeticData(const ChannelSlots& channels, int count, int* edges)
{
    const CCompChannelSettings& s = m_comp_settings;
    // The plain expression A needs no parser; the source is copied as it is.
    if (s.m_fn_str == "A") {
        m_samples = *Source(channels, 0);
        return 0;
    }
    FunctionParser parser;
    // The parser reports the position of an error, counted from 0, and a negative number on
    // success. The order of the names here fixes the indexes used in vars, with T last at 8.
    if (numtext::ParseExpression(parser, s.m_fn_str.ToStdString(wxConvUTF8), "A,B,C,D,E,F,G,H,T") >= 0) {
        m_samples.clear();
        return CODE_BAD_EXPRESSION;
    }
    SetEdge(edges, LargestSourceEdge(edges));

    // Variables A … D read the sources, E … H the channels named by the first four extras.
    int ids[8] = {s.m_raw_ch[0], s.m_raw_ch[1], s.m_raw_ch[2], s.m_raw_ch[3], -1, -1, -1, -1};
    if (s.m_fn_type == FN_CHANNEL_MATH && s.m_extra_param.size() > 3) {
        for (int k = 0; k < 4; ++k) {
            const double id = s.m_extra_param[static_cast<size_t>(k)];
            // The id is tested as a double before the cast, which also turns a NaN into -1, an
            // unset variable.
            ids[4 + k] = id >= 0.0 && id < 256.0 ? static_cast<int>(id) : -1;
        }
    }
    // Only variables with data are read; a variable past its channel's data reads 0.
    struct Reader
    {
        int var;
        std::deque<float>::const_iterator next;
        int size;
    };
    Reader readers[8];
    int n_readers = 0;
    for (int k = 0; k < 8; ++k) {
        // The variable's index is kept beside its iterator, because the readers are packed: with
        // only A and C set, readers 0 and 1 serve variables 0 and 2.
        if (const std::deque<float>* series = SeriesOf(channels, ids[k]))
            readers[n_readers++] = {k, series->begin(), static_cast<int>(series->size())};
    }
    double vars[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const double rate = s.m_param[0];
    auto out = m_samples.begin();
    for (int i = 0; i < count; ++i, ++out) {
        for (int r = 0; r < n_readers; ++r) {
            Reader& reader = readers[r];
            // The iterator moves on only while data is left, so it is never read at its end. A
            // series of 3 samples gives 0 from i = 3 on.
            vars[reader.var] = i < reader.size ? *reader.next++ : 0.0f;
        }
        vars[8] = i / rate;
        const double v = parser.Eval(vars);
        // A division by zero or a function outside its domain gives no number.
        *out = parser.EvalError() != 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(v);
    }
    return 0;
}

// Scans the trigger channel in two states, waiting to be armed and then waiting for a trigger.
// Each trigger opens a selection of w samples, reduces every used source over its own window in
// it, and evaluates the expression once. The output is a staircase with one value per trigger.
int CComputedDataChannel::GetCrossTimeChData(const ChannelSlots& channels, int count, int* edges)
{
    const CCompChannelSettings& s = m_comp_settings;
    const CCrossTimeSetup setup(s);
    const int w = setup.selection;
    if (!setup.valid || SamplesFor(s.m_param[0], s.m_param[1]) >= count) {
        m_samples.clear();
        return 0;
    }
    FunctionParser parser;
    if (numtext::ParseExpression(parser, s.m_fn_str.ToStdString(wxConvUTF8), "A,B,C,D") >= 0) {
        m_samples.clear();
        return CODE_BAD_EXPRESSION;
    }
    const std::deque<float>* series[4] = {nullptr, nullptr, nullptr, nullptr};
    // Sources the expression does not mention stay null, so no reduction is computed for them and
    // their variables remain 0.
    for (int k = 0; k < 4; ++k) {
        if (ExpressionUses(s.m_fn_str, static_cast<char>('A' + k)))
            series[k] = Source(channels, k);
    }
    SetEdge(edges, LargestSourceEdge(edges));

    // These values live across triggers, which is what lets a variable keep its previous value
    // when its window has no samples.
    double vars[4] = {0, 0, 0, 0};
    float result = 0.0f;
    int status = 0;
    // Limited to count so that the fills below stay inside the series. Samples before g keep their
    // 0.
    const int g = std::min(setup.delay, count);
    // First output sample not yet filled; it moves to the end of each selection.
    int p = g;
    const std::deque<float>* trigger = SeriesOf(channels, setup.trigger_id);
    if (trigger) {
        // Triggers are searched only where the trigger channel has data.
        const int last = std::min(count, static_cast<int>(trigger->size()));
        bool waiting = true;
        for (int k = g; k < last; ++k) {
            const float v = (*trigger)[static_cast<size_t>(k)];
            if (waiting) {
                // The sample that arms cannot also trigger, so a trigger comes at least one sample
                // later.
                if (setup.Arms(v))
                    waiting = false;
                continue;
            }
            if (!setup.Triggers(v))
                continue;
            // Computed in 64 bits so that the sum of a late position and a long selection cannot
            // overflow.
            const long long end = static_cast<long long>(k) + w;
            const bool complete = end <= count;
            const int e = complete ? static_cast<int>(end) : count;
            // A selection cut off by the end of the data skips the reductions, so the expression
            // is evaluated again with the values of the previous selection.
            if (complete) {
                for (int i = 0; i < 4; ++i) {
                    const CCrossTimeSetup::Variable& var = setup.var[i];
                    if (!series[i] || var.reduction < 0)
                        continue;
                    // The window, cut at the selection's end and at the channel's data.
                    const int size = static_cast<int>(series[i]->size());
                    // With a trigger at 1000, a selection of 500 and a window of 100 … 300,
                    // samples 1100 … 1299 are reduced.
                    const long long from = static_cast<long long>(k) + var.start;
                    const long long to = std::min<long long>({static_cast<long long>(k) + var.end, end, size});
                    if (from >= to)
                        continue; // no row: the previous value stands
                    auto first = series[i]->begin() + from;
                    auto stop = series[i]->begin() + to;
                    switch (var.reduction) {
                    case CCrossTimeSetup::MEAN: {
                        double sum = 0.0;
                        for (auto it = first; it != stop; ++it)
                            sum += *it;
                        vars[i] = sum / static_cast<double>(to - from);
                        break;
                    }
                    case CCrossTimeSetup::MAXIMUM:
                        vars[i] = *std::max_element(first, stop);
                        break;
                    case CCrossTimeSetup::MINIMUM:
                        vars[i] = *std::min_element(first, stop);
                        break;
                    default:
                        break;
                    }
                }
            }
            const double r = parser.Eval(vars);
            // A failed evaluation shows 0 for this selection and the scan goes on. The status
            // keeps the last such error even if later selections succeed.
            if (parser.EvalError() != 0) {
                result = 0.0f;
                status = parser.EvalError();
            } else {
                result = static_cast<float>(r);
            }
            // The value also covers the gap before its trigger. With g = 0, w = 500 and triggers
            // at 1000 and 2000, the first result fills 0 … 1499 and the second 1500 … 2499.
            std::fill(m_samples.begin() + p, m_samples.begin() + e, result);
            p = e;
            k = e; // the scan continues after the selection's end
            waiting = true;
        }
    }
    // The last result is held to the end of the series; without a trigger this writes 0.
    std::fill(m_samples.begin() + p, m_samples.end(), result);
    return status;
}
