// Base of the five toolbar calculators (PV loop, blood pressure, metabolic cart, mixing chamber,
// OSB) that run on the recording thread after the computed channels, one row at a time, and
// write their results into their CTvxOnlineCalcData record.
//
// A calculator reads its set-up from the record once, in its constructor (on the thread that
// sets up the recording). Eval then allocates nothing and takes no lock. A record that names too
// few channels, a channel id outside 0 … 255 or too few parameters gives an idle calculator:
// it reads no row slot and reports nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CChannelUnitsSettings;
class CTvxOnlineCalcData;

class CTvxOnlineGenericCalcFn
{
public:
    explicit CTvxOnlineGenericCalcFn(CTvxOnlineCalcData* data);
    CTvxOnlineGenericCalcFn(const CTvxOnlineGenericCalcFn&) = delete;
    CTvxOnlineGenericCalcFn& operator=(const CTvxOnlineGenericCalcFn&) = delete;

    // Consumes one row of 256 channel values; 1 when the row completed a result row (new values
    // in the record's outputs, published), else 0.
    virtual int Eval(const float* row);
    virtual ~CTvxOnlineGenericCalcFn();

    // Whether the record was complete enough to calculate anything.
    bool IsActive() const { return m_active; }

protected:
    // Checks that the record has at least `ids` channel ids, all within 0 … 255, and at least
    // `params` parameters, and grows its outputs to `outputs` entries (on the set-up thread, so
    // Eval never allocates). Sets and returns m_active.
    bool Prepare(int ids, int params, int outputs);
    // Publishes the record's outputs as one complete row.
    void Report();
    // Once the group holds `group_size` cycles: the means of the first `outputs` sums become the
    // record's outputs, the group starts again and the row is published. Returns whether it was.
    // The rate output (see m_rate_output) is the group's cycles per minute instead.
    bool ReportGroupMeans(int outputs, int group_size);

    CTvxOnlineCalcData* m_calc_data;
    // Per-output accumulators of the current group of cycles.
    std::vector<double> m_sums;
    // Cycles accumulated in the current group (OSB: windows completed).
    int m_group_count = 0;
    // The output that is a rate, or -1: its sum holds the cycles' lengths in rows, and its output
    // is the cycles per minute over their whole span (60 / the mean cycle length), not the mean of
    // the cycles' own rates. `m_rows_per_second` turns rows into time.
    int m_rate_output = -1;
    double m_rows_per_second = 0.0;
    bool m_active = false;
};

// Cycle thresholds of the PV-loop, blood-pressure and metabolic-cart calculators: parameter [0]
// the mode (non-zero: [1] and [2] are percentages of the threshold channel's range), [1] and [2]
// the two thresholds in either order (the larger is the upper one; the record is left as it is).
// Needs at least three parameters.
class CCycleThresholds
{
public:
    explicit CCycleThresholds(const CTvxOnlineCalcData* data);
    // Brings percentage thresholds up to date with the channel's range (once per row, so a range
    // change while recording moves them at once). Without units the stored values are used.
    void Update();
    double Upper() const { return m_upper; }
    double Lower() const { return m_lower; }

private:
    const CChannelUnitsSettings* m_units = nullptr;
    bool m_percent = false;
    double m_stored_upper = 0.0;
    double m_stored_lower = 0.0;
    double m_upper = 0.0;
    double m_lower = 0.0;
};

// The calculator of `type` (1 PV loop … 5 OSB) over `record`, whatever the record's own type and
// on state; null for other types.
std::unique_ptr<CTvxOnlineGenericCalcFn> NewToolbarCalculator(int type, CTvxOnlineCalcData* record);

// What the block being recorded builds before a recording for each of the data module's records:
// none when the record is off (on state 0) or its type is outside 1 … 5; otherwise sets the
// record's sampling rate to `rate`, prepares its ring of result rows and returns the calculator
// of the record's type.
std::unique_ptr<CTvxOnlineGenericCalcFn> CreateOnlineCalculation(CTvxOnlineCalcData* record, double rate);
