// The average calcium transient of the calcium dialog's XY graph: every transient gets a window
// of the common length that begins a tenth of that length before its starting minimum (not before
// point 0); the ticked transients are averaged offset by offset over those that reach it
// (CCycleOverlay); the selected transient is drawn on its own with four markers: its start, its
// steepest rise, its peak and its steepest fall. Also the info text of the selection and the text
// of the average-transient export. Window-free.
#pragma once

#include <deque>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "analysis/CCycleOverlay.h"
#include "graphs/CRealPoint.h"

class CCAAverage
{
public:
    // Entries of a transient's value row: the tick state, then the display points of its start,
    // steepest rise, peak and steepest fall.
    static constexpr size_t kTickEntry = 0;
    static constexpr size_t kStartEntry = 20;
    static constexpr size_t kRiseEntry = 21;
    static constexpr size_t kPeakEntry = 22;
    static constexpr size_t kFallEntry = 23;

    // The window start of a transient: its start entry less `length` / 10, not before 0 (0 when the
    // row has no finite start entry).
    static long WindowStart(const std::vector<double>& row, long length);

    // Lays the transients of `values` over each other with windows of `length` points. Entry 0 of
    // each row becomes its tick state (1 or 0). `selected` is the transient drawn alone (-1: none;
    // the markers then are those of transient 0, x counted from point 0). Heights are scaled to
    // y_min .. y_max; with a range that has equal or non-finite ends nothing is drawn.
    void Build(const std::deque<float>& values, std::vector<std::vector<double>>& rows, long length,
               const std::vector<bool>& ticked, int selected, double y_max, double y_min);

    // The mean of the ticked transients for every offset that one of them reaches; empty when none
    // is ticked.
    const std::vector<double>& Average() const { return m_average; }
    const std::vector<CRealPoint>& AveragePoints() const { return m_average_points; }
    const std::vector<CRealPoint>& SelectedPoints() const { return m_selected_points; }
    const std::vector<CCycleOverlay::Marker>& Markers() const { return m_overlay.Markers(); }
    const CCycleOverlay& Overlay() const { return m_overlay; }

    // The three selection lines under the settings.
    static wxString InfoText(const wxDateTime& start, double duration_seconds);
    // The export of the average transient at `rate` display points per second; numbers in the
    // C locale.
    static wxString ExportText(const std::vector<double>& average, double rate);

private:
    CCycleOverlay m_overlay;
    std::vector<double> m_average;
    std::vector<CRealPoint> m_average_points;
    std::vector<CRealPoint> m_selected_points;
};
