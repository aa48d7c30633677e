// One cycle laid over the average of the ticked cycles, for the analysis modules' XY graphs: each
// cycle has a window of a common length from its own start point; the average takes, at each
// offset, the ticked cycles whose window reaches that offset; the selected cycle is drawn on its
// own. Points are normalised: x = offset / x range, y = (value - Y min) / (Y max - Y min).
// Markers name points of the selected cycle, x in points from its window start.
#pragma once

#include <deque>
#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"

class CCycleOverlay
{
public:
    struct Marker
    {
        wxString m_label;
        double m_x = 0.0; // points from the selected window's start
        double m_y = 0.0; // normalised height
    };

    // A window that begins `length` / 10 points before `anchor`, not before point 0.
    static long LeadingWindowStart(long anchor, long length);

    // Lays the cycles of `values` over each other. `starts` holds each cycle's window start,
    // `ticked` which cycles enter the average (missing entries count as not ticked), `selected`
    // the cycle drawn alone (-1: none). Windows are cut at the data end. `x_range` scales the
    // offsets (0 or less: the window length); y_min and y_max the values.
    void Build(const std::deque<float>& values, const std::vector<long>& starts, long length,
               const std::vector<bool>& ticked, int selected, double y_min, double y_max, double x_range = 0.0);

    // Appends a marker at display point `index` of the selected cycle, `y_offset` added to its
    // normalised height, which is then kept in 0 .. 1 (with `floor_only`, only at least 0).
    // Nothing without a selected cycle or for a point outside the data.
    void AddMarker(const wxString& label, long index, double y_offset, bool floor_only = false);
    // As AddMarker, x counted from display point `origin` instead of the selected window's start,
    // with or without a selected cycle.
    void AddMarkerAt(const wxString& label, long index, long origin, double y_offset, bool floor_only = false);

    double Normalised(double value) const;

    // With `on`, every offset of the window is divided by the number of ticked cycles, a window cut
    // at the data end adding nothing past its end; with no ticked cycle there is no average.
    // Off (the default): each offset is the mean over the ticked cycles that reach it.
    void SetAverageOverTicked(bool on) { m_average_over_ticked = on; }

    const std::vector<CRealPoint>& Average() const { return m_average; }
    const std::vector<CRealPoint>& Selected() const { return m_selected; }
    const std::vector<double>& AverageValues() const { return m_average_values; }
    const std::vector<int>& Counts() const { return m_counts; }
    const std::vector<Marker>& Markers() const { return m_markers; }
    int NumTicked() const { return m_num_ticked; }
    long SelectedStart() const { return m_selected_start; }

private:
    const std::deque<float>* m_values = nullptr;
    std::vector<CRealPoint> m_average;
    std::vector<CRealPoint> m_selected;
    std::vector<double> m_average_values;
    std::vector<int> m_counts;
    std::vector<Marker> m_markers;
    int m_num_ticked = 0;
    long m_selected_start = -1;
    double m_y_min = 0.0;
    double m_y_max = 1.0;
    bool m_average_over_ticked = false;
};
