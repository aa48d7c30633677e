/*
 * Reduces windows of up to four channels after each trigger to one value each and puts these
 * through a parsed expression. The set-up turns seconds into whole rows once, at construction;
 * after that each call of Eval handles one row, so rows must arrive in order. Eval goes round
 * three states: waiting for the trigger channel to re-arm, armed and watching for the trigger
 * level, and collecting until the evaluation row. On the rows in between it returns the last
 * result.
 */
#include "compute/CTvxCrossTimeChData.h"

#include "common/NumberText.h"
#include "compute/CrossTimeLayout.h"
#include "compute/OnlineDigitalCalculators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fparser.hh>

namespace {

// Rows for `seconds` after the trigger, as the set-up stores them.
std::int32_t Rows(double value)
{
    if (!std::isfinite(value) || value >= 1.0e9 || value <= -1.0e9)
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace

CCrossTimeSetup::CCrossTimeSetup(const CCompChannelSettings& s)
{
    using namespace crosstime;
    const double rate = s.m_param[0];
    const std::vector<double>& extra = s.m_extra_param;
    valid = extra.size() == EXTRA_COUNT;
    // The defaults then stay in place, so no trigger channel is set and Eval keeps returning its
    // initial result.
    if (!valid)
        return;
    for (int i = 0; i < VARIABLES; ++i) {
        const double r = extra[StatisticEntry(i)];
        var[i].reduction = r >= 0.0 && r <= 2.0 ? static_cast<int>(r) : -1;
        // A window that would start before the trigger starts at the trigger row.
        var[i].start = std::max<std::int32_t>(0, Rows(rate * extra[WindowStartEntry(i)]));
        // The added 1 makes the end exclusive: at 100 rows a second, 0 to 0.5 s covers rows 0 to
        // 50 and the end is 51. An end before the start gives an empty window.
        var[i].end = std::max(var[i].start, Rows(1.0 + extra[WindowEndEntry(i)] * rate));
    }
    const double id = s.m_param[PARAM_TRIGGER];
    trigger_id = id >= 0.0 && id < 256.0 ? static_cast<int>(id) : -1;
    rearm_level = static_cast<float>(s.m_param[PARAM_FROM_LEVEL]);
    trigger_level = static_cast<float>(extra[EXTRA_TO_LEVEL]);
    rising = !(trigger_level < rearm_level);
    // At least one row, so the evaluation cannot fall on the trigger row itself.
    selection = std::max<std::int32_t>(1, Rows(rate * s.m_param[PARAM_DURATION]));
    delay = std::max<std::int32_t>(0, Rows(rate * s.m_param[PARAM_DELAY]));
}

bool ExpressionUses(const wxString& expression, char letter)
{
    return expression.Find(wxUniChar(letter)) != wxNOT_FOUND;
}

CTvxCrossTimeChData::CTvxCrossTimeChData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_setup(*settings), m_parser(std::make_unique<FunctionParser>())
{
    wxString expression = settings->m_fn_str;
    // A result of 0 or more means the parse failed. The fallback also replaces the text, so the
    // sources chosen below match what the parser evaluates.
    if (numtext::ParseExpression(*m_parser, expression.ToStdString(wxConvUTF8), "A,B,C,D") >= 0) {
        expression = "A";
        numtext::ParseExpression(*m_parser, "A", "A,B,C,D");
    }
    for (int k = 0; k < 4; ++k) {
        if (settings->m_raw_ch[k] >= 0 && ExpressionUses(expression, static_cast<char>('A' + k)))
            m_source[k] = CRowSlot(settings->m_raw_ch[k]);
    }
    if (m_setup.valid)
        m_trigger = CRowSlot(m_setup.trigger_id);
    m_start_row = m_setup.delay;
    m_evaluation_row = m_setup.delay + m_setup.selection;
}

CTvxCrossTimeChData::~CTvxCrossTimeChData() = default;

void CTvxCrossTimeChData::Collect(int k, double v)
{
    if (m_rows[k] == 0) {
        // The first row is stored as it is; comparing it with the initial 0 would spoil a minimum
        // of positive values or a maximum of negative ones.
        m_acc[k] = v;
    } else {
        switch (m_setup.var[k].reduction) {
        case CCrossTimeSetup::MEAN:
            m_acc[k] += v;
            break;
        case CCrossTimeSetup::MAXIMUM:
            m_acc[k] = std::max(m_acc[k], v);
            break;
        case CCrossTimeSetup::MINIMUM:
            m_acc[k] = std::min(m_acc[k], v);
            break;
        default:
            break;
        }
    }
    ++m_rows[k];
}

float CTvxCrossTimeChData::Eval(const float* row)
{
    if (m_counter < std::numeric_limits<std::int32_t>::max())
        ++m_counter;
    const std::int32_t n = m_counter;
    if (n < m_start_row || !m_trigger.IsSet())
        return m_result;

    // Evaluation comes before collecting, so its row is outside the windows: triggered at row 50
    // with a selection of 100, rows up to 149 can count and row 150 evaluates. That same row can
    // already re-arm the trigger, but not fire it.
    if (m_collecting && n >= m_evaluation_row) {
        for (int k = 0; k < 4; ++k) {
            // A window that received no row keeps the variable's previous value.
            if (!m_source[k].IsSet() || m_rows[k] == 0 || m_setup.var[k].reduction < 0)
                continue;
            m_value[k] = m_setup.var[k].reduction == CCrossTimeSetup::MEAN ? m_acc[k] / m_rows[k] : m_acc[k];
        }
        const double r = m_parser->Eval(m_value);
        m_result = m_parser->EvalError() != 0 ? 0.0f : static_cast<float>(r);
        m_waiting = true;
        m_collecting = false;
    }

    if (m_collecting) {
        for (int k = 0; k < 4; ++k) {
            if (m_source[k].IsSet() && n >= m_window_start[k] && n < m_window_end[k])
                Collect(k, m_source[k].Read(row));
        }
    } else if (m_waiting) {
        const float t = m_trigger.Read(row);
        if (m_setup.Arms(t))
            m_waiting = false;
    } else {
        const float t = m_trigger.Read(row);
        if (m_setup.Triggers(t)) {
            m_start_row = n;
            // Capping the added rows keeps the sum within int32 late in a long run.
            m_evaluation_row = n + std::min(m_setup.selection, std::numeric_limits<std::int32_t>::max() - n);
            m_collecting = true;
            for (int k = 0; k < 4; ++k) {
                m_rows[k] = 0;
                m_acc[k] = 0.0;
                m_window_start[k] = n + std::min(m_setup.var[k].start, std::numeric_limits<std::int32_t>::max() - n);
                m_window_end[k] = n + std::min(m_setup.var[k].end, std::numeric_limits<std::int32_t>::max() - n);
                // The trigger row belongs to a window that starts at 0.
                if (m_source[k].IsSet() && n >= m_window_start[k] && n < m_window_end[k])
                    Collect(k, m_source[k].Read(row));
            }
        }
    }
    return m_result;
}
