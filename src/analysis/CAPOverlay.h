// The arithmetic of the action-potential module, without windows: the channel load (samples, the
// smoothed derivative with its first ten values 0, its extremes and the raw-data graph's two
// traces), the detection thresholds, the selection between the two cursors, the analysis window
// and the overlay of the averaged and the selected cycle with its markers.
//
// A cycle row is the 26-value row of CAutoMarkCalculation::CalculateAPParameters: entry 0 the
// include flag, 18 to 24 the sample indexes of the derivative extremes, the ED location and the
// three recovery points (-1 when never reached).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "analysis/CCycleOverlay.h"
#include "dsp/CSmoothedDerivative.h"

class CAPSignal
{
public:
    // The first entry of a cycle row that holds a sample index, not a value.
    static constexpr std::size_t kFirstIndexEntry = 17;
    // Loads `n` display points: value(i) the sample in channel units, scaled(i) the sample as a
    // fraction of the channel's display scale. One pass fills the samples, the derivative, its
    // extremes and the upper half of the graph buffer; a second fills the lower half.
    template <typename Value, typename Scaled> void Load(long n, double rate, Value value, Scaled scaled)
    {
        const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
        // The deques are sized first and written through their iterators: a push per point
        // costs more than the rest of the pass.
        m_signal.assign(count, 0.0f);
        m_derivative.assign(count, 0.0f);
        m_graph.assign(3 * count, 0.0f);
        CSmoothedDerivative derivative(rate, true);
        // A gap (non-finite samples) holds the last value before it, one at the start the first
        // value after it: a NaN would stay in the derivative's sums and hide every cycle after it.
        float held = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(value(static_cast<long>(i)));
            if (std::isfinite(x)) {
                held = x;
                break;
            }
        }
        m_gaps.clear();
        auto signal = m_signal.begin();
        auto slope = m_derivative.begin();
        for (std::size_t i = 0; i < count; ++i, ++signal, ++slope) {
            const long at = static_cast<long>(i);
            m_graph[i] = 0.5f + static_cast<float>(scaled(at)) / 2.0f;
            float x = static_cast<float>(value(at));
            if (std::isfinite(x)) {
                held = x;
            } else {
                if (m_gaps.empty() || m_gaps.back().second != at)
                    m_gaps.emplace_back(at, at + 1);
                else
                    ++m_gaps.back().second;
                x = held;
            }
            *signal = x;
            *slope = static_cast<float>(derivative.Push(x));
        }
        m_derivative_max = static_cast<float>(derivative.Max());
        m_derivative_min = static_cast<float>(derivative.Min());
        FillDerivativeTrace();
    }
    void Clear();

    // Thresholds on the derivative: the load's extremes divided by `sensitivity`.
    void Thresholds(double sensitivity, float& upper, float& lower) const;
    // The cycles of points a .. b between the thresholds, from take-off to take-off: their bounds
    // (cycle count + 1 of them, or none) and one 26-value row each for the settings numbers
    // `params`, its values NaN (entries 2 to 16) for a cycle over a gap (HoldsGap). The cycle
    // count.
    int FindCycles(const std::vector<double>& params, double rate, float upper, float lower, long a, long b,
                   std::vector<int>& bounds, std::vector<std::vector<double>>& rows) const;
    // The status line of a search of points a .. b that found no cycle, saying why: the channel
    // does not change, nothing rises clear of its noise, or a single action potential (a cycle
    // runs from one take-off to the next).
    wxString NoCycleText(double rate, float upper, float lower, long a, long b) const;
    // What the status line adds for cycles (rows of FindCycles) that hold no plateau, whose
    // plateau cells are empty: their count and why; empty where every measured cycle has one.
    static wxString NoPlateauText(const std::vector<std::vector<double>>& rows);

    // Whether points a .. b (b excluded) hold a point the load found no value for.
    bool HoldsGap(long a, long b) const;
    // Whether points a .. b (b excluded, two at least) all hold one value the load read: a channel
    // pinned there (not a gap, which holds none).
    bool Pinned(long a, long b) const;
    const std::deque<float>& Signal() const { return m_signal; }
    const std::deque<float>& Derivative() const { return m_derivative; }
    float DerivativeMax() const { return m_derivative_max; }
    float DerivativeMin() const { return m_derivative_min; }
    long Size() const { return static_cast<long>(m_signal.size()); }
    // 3 n floats: the signal in the upper half (0.5 .. 1) of the first n, the derivative in the
    // lower half (0 .. 0.5) of the next n; a flat derivative lies on the bottom.
    float* Graph() { return m_graph.data(); }
    const std::vector<float>& GraphValues() const { return m_graph; }

private:
    void FillDerivativeTrace();

    std::deque<float> m_signal;
    std::deque<float> m_derivative;
    std::vector<float> m_graph;
    float m_derivative_max = 0.0f;
    float m_derivative_min = 0.0f;
    // The stretches [from, to) of points without a value, in order.
    std::vector<std::pair<long, long>> m_gaps;
};

class CAPOverlay
{
public:
    static constexpr int kMarkers = 6;
    // The "Show on Graph" items in list order: their labels and the row entries they mark.
    static const std::array<const char*, kMarkers> kMarkerLabels;
    static const std::array<int, kMarkers> kMarkerEntries;

    // The cursors' range over n points: truncated, in order, a negative start read as 0 and an
    // end still before the start read as n; both kept within 0 .. n.
    static void SelectionBounds(double first, double second, long n, long& a, long& b);
    // The analysis window: 1.2 times the longest cycle between consecutive bounds, truncated.
    static long WindowLength(const std::vector<int>& bounds);

    // Lays the cycles over each other: each window starts a tenth of `length` before the cycle's
    // ED location; `ticked` cycles enter the average (divided by their count) and get entry 0 set
    // to 1, the others 0; `selected` is drawn alone and carries the markers `shown` asks for, in
    // list order. A recovery point never reached gets no marker.
    void Build(const std::deque<float>& signal, std::vector<std::vector<double>>& rows,
               const std::vector<bool>& ticked, int selected, long length, double y_min, double y_max,
               const std::array<bool, kMarkers>& shown);

    const CCycleOverlay& Overlay() const { return m_overlay; }

    // The Results page: channel, selection start, duration and stop.
    static wxString ResultsText(const wxDateTime& start, double duration);
    // The selection's lines of a Results page: its start, duration and stop.
    static wxString SelectionText(const wxDateTime& start, double duration);
    // `start` plus `seconds`, as whole seconds and milliseconds.
    static wxDateTime AddSeconds(const wxDateTime& start, double seconds);

private:
    CCycleOverlay m_overlay;
};
