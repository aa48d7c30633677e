// Per-sample calculators of the Periodic function: each watches a trigger channel (source B)
// for upward crossings and, at every crossing after the first, replaces its output with the
// value of the cycle that just ended; in between it holds the last value (0 before the first).
//
// A cycle runs from the row after one crossing up to and including the next crossing row. The
// signal trackers (maximum, minimum, sums) start empty at every crossing, so the first sample of
// a cycle sets them and every reported value covers its own cycle only.
#pragma once

#include "compute/CHysteresisTrigger.h"
#include "compute/CTvxOnlineGenericFn.h"

// Cycle timing shared by the eight calculators: thresholds (absolute or in percent of the
// trigger channel's range), the trigger, the row counter and the last crossing.
class CCycleClock
{
public:
    // Without units settings for source B, A becomes its own trigger: the settings then name
    // A as source B.
    explicit CCycleClock(CCompChannelSettings* settings);

    // Feeds the trigger value of one row; returns the cycle length in rows when this row
    // completes a cycle (a crossing after an earlier one), 0 otherwise. `crossing` tells
    // whether the row was a crossing at all.
    long long Step(const float* row, bool& crossing);
    float Signal(const float* row) const { return m_a.Read(row); }

    double Upper() const { return m_upper; }
    double Lower() const { return m_lower; }

private:
    // Percentage thresholds that wait for data: the range of the trigger over the first
    // m_learn_left rows becomes their scale (no crossing is reported meanwhile); the thresholds
    // are then written into the settings as absolute ones.
    void Learn(double value);
    CCompChannelSettings* m_settings;
    CRowSlot m_a;
    CRowSlot m_b;
    CHysteresisTrigger m_trigger;
    long long m_counter = 0;
    long long m_last_crossing = 0;
    double m_upper;
    double m_lower;
    bool m_percent;
    long m_learn_left = 0;
    double m_seen_min = 0.0;
    double m_seen_max = 0.0;
    bool m_seen = false;
};

// Rate (cycles per minute), frequency (Hz) and period (seconds) from the cycle length.
class CTvxOnlineRateData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineRateData(CCompChannelSettings* settings) : CTvxOnlineGenericFn(settings), m_clock(settings) {}
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
};

class CTvxOnlineFreqData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineFreqData(CCompChannelSettings* settings) : CTvxOnlineGenericFn(settings), m_clock(settings) {}
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
};

class CTvxOnlinePeriodData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlinePeriodData(CCompChannelSettings* settings)
        : CTvxOnlineGenericFn(settings), m_clock(settings)
    {
    }
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
};

// Largest, smallest, largest minus smallest, mean and root mean square of A over each cycle.
class CTvxOnlineCyclicMaxData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineCyclicMaxData(CCompChannelSettings* settings)
        : CTvxOnlineGenericFn(settings), m_clock(settings)
    {
    }
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
    double m_max = 0.0;
    bool m_empty = true;
};

class CTvxOnlineCyclicMinData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineCyclicMinData(CCompChannelSettings* settings)
        : CTvxOnlineGenericFn(settings), m_clock(settings)
    {
    }
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
    double m_min = 0.0;
    bool m_empty = true;
};

class CTvxOnlineCyclicMaxMinData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineCyclicMaxMinData(CCompChannelSettings* settings)
        : CTvxOnlineGenericFn(settings), m_clock(settings)
    {
    }
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
    double m_max = 0.0;
    double m_min = 0.0;
    bool m_empty = true;
};

class CTvxOnlineCyclicMeanData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineCyclicMeanData(CCompChannelSettings* settings)
        : CTvxOnlineGenericFn(settings), m_clock(settings)
    {
    }
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
    double m_sum = 0.0;
};

class CTvxOnlineRMSData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineRMSData(CCompChannelSettings* settings) : CTvxOnlineGenericFn(settings), m_clock(settings) {}
    float Eval(const float* row) override;

private:
    CCycleClock m_clock;
    double m_result = 0.0;
    double m_sum = 0.0;
};
