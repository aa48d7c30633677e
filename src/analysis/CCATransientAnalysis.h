// Calcium-transient detection over display points: the channel's values, their smoothed slope,
// the slope thresholds, the transient boundaries between two cursors and one 24-entry value row
// per transient (CAutoMarkCalculation::CalculateCAParameters). Window-free; the calcium dialog
// draws and tabulates what this finds.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class CCATransientAnalysis
{
public:
    // The first entry of a transient's row that holds a sample index, not a value.
    static constexpr size_t kFirstIndexEntry = 20;
    // The user's settings: the decay is fitted down to `m_fit_limit` per cent of the transient's
    // height (largest value minus starting minimum) above its starting minimum, whatever the
    // channel's units; the slope of the decay is read where it first reaches `m_level_a` and
    // `m_level_b` (in the channel's units).
    struct Settings
    {
        float m_fit_limit = 10.0f;
        float m_level_a = 5.0f;
        float m_level_b = 10.0f;
    };

    // Why a selection gives no rows.
    enum class Reason
    {
        Found,            // rows found
        TooShort,         // fewer than three points selected
        Flat,             // the channel does not change between the cursors
        NoRise,           // nothing rises clear of the channel's noise
        NoWholeTransient, // a rise is there, but not one with its baseline and its fall inside
    };

    struct Result
    {
        long m_start = 0; // first display point of the selection
        long m_stop = 0;  // its end (one past the last point analysed)
        std::vector<int> m_boundaries;           // the upstroke onsets that start the transients
        std::vector<std::vector<double>> m_rows; // one row per transient
        int m_window_length = 0;                 // averaging window, display points
        bool m_whole_selection = false;          // one transient: it runs to the selection's end
        Reason m_reason = Reason::Found;
        double m_noise = 0.0; // the noise SD of the channel between the cursors, in its units
        // Transients rise on unfinished decays with no transient from rest before them in the
        // selection, their decays together do not fix the level they return to, and one of them
        // is left without decay constants.
        bool m_resting_level_unknown = false;
        // How many transients run over a gap of the recording: their rows keep their time and
        // marked points, every value NaN.
        int m_gap_transients = 0;
        // How many transients reach the channel's limit, their tops pinned there: their rows show
        // no Max, Amplitude or Rise (their peak is not in the samples).
        int m_pinned_transients = 0;
        // For each row, the CAutoMarkCalculation::CADecayEmpty bits of why its decay constants are
        // empty (0 where all hold a number, and for rows the two counts above account for).
        std::vector<unsigned> m_empty_why;

        int NumTransients() const { return static_cast<int>(m_rows.size()); }
    };

    // Takes the values of the display points (a gap of non-finite ones holds the last value before
    // it, samplegaps::HoldOverGaps) at `rate` points per
    // second; derives the slope trace, the slope extremes from point 10 on and the thresholds
    // (a fifth of each extreme).
    void Load(std::deque<float> values, double rate);
    bool IsLoaded() const { return m_loaded; }

    long NumPoints() const { return static_cast<long>(m_values.size()); }
    double Rate() const { return m_rate; }
    const std::deque<float>& Values() const { return m_values; }
    const std::deque<float>& Slopes() const { return m_slopes; }
    double SlopeMax() const { return m_slope_max; }
    double SlopeMin() const { return m_slope_min; }
    float UpperThreshold() const { return m_upper_threshold; }
    float LowerThreshold() const { return m_lower_threshold; }

    // The slope at point i as a height in the lower half of a 0..1 graph: the smallest slope at 0,
    // the largest at 0.5; a quarter for every point when the extremes are equal.
    float SlopeTraceAt(long i) const;

    // The two cursor positions as a selection: truncated, ordered, a start before the data from
    // point 0, a stop still before the start (or past the data) at the data end.
    static void SelectionFromCursors(double cursor_a, double cursor_b, long n, long& start, long& stop);
    // The time of display point `start` after `data_start`, whole milliseconds.
    static wxDateTime SelectionStartTime(const wxDateTime& data_start, long start, double rate);

    // Finds the transients between the cursors and computes their rows. A transient rises clear
    // of the channel's noise from a baseline inside the selection (CAutoMarkCalculation::
    // FindTransients) and starts where it leaves that baseline's noise band. Each runs to the
    // next one's onset and the window is 1.2 x the longest; the last, without a next onset, gives
    // no row, unless it is the only one: then it runs to the selection's end (when its fall is
    // there) and the window is its length. No rows, and the reason, when nothing rises clear of
    // the noise. A transient that rises on the last one's unfinished decay has its decay fitted
    // towards the level the trace rests at: the baseline of the last transient before it that rose
    // from rest, or else the one level the decays of all such transients head to, fitted to them
    // together (their decay constants are left empty where that level does not fix them).
    Result Analyse(double cursor_a, double cursor_b, const Settings& settings) const;
    // The status line of an analysis: how many transients the table shows, or why it shows none
    // (the noise SD given in `unit`, the channel's unit).
    static wxString StatusText(const Result& result, const wxString& unit);

private:
    // Analyse, before the rows over a gap are emptied.
    Result Rows(double cursor_a, double cursor_b, const Settings& settings) const;

    std::deque<float> m_values;
    // The stretches [from, to) of points Load found no value for.
    std::vector<std::pair<long, long>> m_gaps;
    std::deque<float> m_slopes;
    double m_rate = 1.0;
    double m_slope_max = 0.0;
    double m_slope_min = 0.0;
    float m_upper_threshold = 0.0f;
    float m_lower_threshold = 0.0f;
    bool m_loaded = false;
};
