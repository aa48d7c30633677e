// The respiratory module's breath pass, without windows: the breaths of a volume trace between
// two display points, found on its flow (the smoothed derivative), with the 17 values of each
// breath, and the selected breath laid out for the overlay graph.
//
// A breath runs from one boundary to the next; its apneic search ends at the boundary after that,
// or at the end of the selection for the last breath. The pressure trace is used when it holds a
// value for every point.
#pragma once

#include <deque>
#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"

class CAPSignal;

class CRespBreaths
{
public:
    // The breaths of `volume` (its samples and flow) within points a .. b with the flow thresholds
    // `upper` and `lower`: `bounds` (breath count + 1, or none) and one row each for the settings
    // numbers `params`; `window` becomes 1.2 times the longest breath, truncated. The breath count.
    static int Find(const CAPSignal& volume, const std::deque<float>& pressure, const std::vector<double>& params,
                    double rate, float upper, float lower, long a, long b, std::vector<int>& bounds,
                    std::vector<std::vector<double>>& rows, long& window);

    // The points of breath `selected` for the overlay: `window` samples from its first boundary
    // (within the trace), x as a fraction of the window, y of the scale y_min .. y_max. Entry 0 of
    // every row becomes its tick (1 or 0).
    static std::vector<CRealPoint> Overlay(const std::deque<float>& volume, const std::vector<int>& bounds,
                                           std::vector<std::vector<double>>& rows, const std::vector<bool>& ticked,
                                           int selected, long window, double y_max, double y_min);

    // The Results page: the volume channel, the pressure channel when there is one, the selection.
    static wxString ResultsText(const wxString& volume_title, const wxString* pressure_title,
                                const wxDateTime& start, double duration);
};
