// The cross-time channel (function 15): after a trigger on one channel, each of up to four
// variables reduces a window of its channel (mean, maximum or minimum) and an expression of the
// four values gives the channel's value for that selection.
#pragma once

#include "compute/CTvxOnlineGenericFn.h"
#include "compute/CrossTimeLayout.h"

#include <cstdint>
#include <memory>

// The settings of a cross-time channel as whole rows. Shared by the per-sample calculator and the
// stored-data member so both read the same windows.
struct CCrossTimeSetup
{
    enum Reduction { MEAN = crosstime::STAT_MEAN, MAXIMUM = crosstime::STAT_MAXIMUM, MINIMUM = crosstime::STAT_MINIMUM };
    struct Variable
    {
        int reduction = MEAN;
        std::int32_t start = 0; // first row after the trigger, never before it
        std::int32_t end = 0;   // row after the last one
    };

    explicit CCrossTimeSetup(const CCompChannelSettings& settings);

    // The trigger channel is armed once it reaches the re-arm level or lies beyond it (below it
    // for a rising trigger), so a signal resting at the "crosses from" level arms.
    bool Arms(float t) const { return rising ? t <= rearm_level : t >= rearm_level; }
    // An armed trigger fires when the channel passes the trigger level.
    bool Triggers(float t) const { return rising ? t > trigger_level : t < trigger_level; }

    // Exactly 13 extra parameters: the four variables' windows and the trigger level.
    bool valid = false;
    Variable var[4];
    int trigger_id = -1; // -1: no trigger channel
    float rearm_level = 0.0f;
    float trigger_level = 0.0f;
    bool rising = true;
    std::int32_t selection = 1; // rows from the trigger to the evaluation, at least 1
    std::int32_t delay = 0;     // rows ignored at the start
};

// Whether `expression` mentions variable `letter` (one of A … D).
bool ExpressionUses(const wxString& expression, char letter);

// The running form: collects every row of a variable's window that arrives before the
// evaluation (trigger row + selection), then evaluates at that row and holds the result.
class CTvxCrossTimeChData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxCrossTimeChData(CCompChannelSettings* settings);
    ~CTvxCrossTimeChData() override;
    float Eval(const float* row) override;

private:
    void Collect(int k, double v);

    CCrossTimeSetup m_setup;
    CRowSlot m_source[4]; // unset for a variable not in use
    CRowSlot m_trigger;
    double m_value[4] = {0.0, 0.0, 0.0, 0.0};
    double m_acc[4] = {0.0, 0.0, 0.0, 0.0};
    std::int32_t m_rows[4] = {0, 0, 0, 0}; // rows collected into m_acc
    std::int32_t m_window_start[4] = {0, 0, 0, 0};
    std::int32_t m_window_end[4] = {0, 0, 0, 0};
    std::int32_t m_evaluation_row = 0;
    std::int32_t m_start_row = 0;
    std::int32_t m_counter = -1;
    float m_result = 0.0f;
    bool m_waiting = true;
    bool m_collecting = false;
    std::unique_ptr<FunctionParserBase<double>> m_parser;
};
