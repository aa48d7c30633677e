// The average PV loop and what is made of it: the occlusion record and the text export.
//
// Every included loop is resampled at 1000 equal fractions of its duration (point p of a loop from
// b to e takes sample b + floor(p (e - b) / 1000)), in coordinates normalised to the PV graph's
// scale; the average is taken point by point over the included loops and closed by a copy of its
// first point (1001 points). With no included loop there is no average: the loop has no points.
// The cost is proportional to the loops' lengths plus 1000 points per loop.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"

class COcclusionData;

// The PV graph's axis ranges in the order the analysis dialogs keep them: X maximum, X minimum,
// Y maximum, Y minimum (X the volume, Y the pressure).
struct CPVScale
{
    double x_max = 1.0;
    double x_min = 0.0;
    double y_max = 1.0;
    double y_min = 0.0;

    static CPVScale FromArray(const double (&scale)[4]) { return {scale[0], scale[1], scale[2], scale[3]}; }
    // (volume, pressure) as a point of the graph; an empty range maps to 0.
    CRealPoint Normalise(double volume, double pressure) const;
    double Volume(const CRealPoint& p) const { return x_min + p.x * (x_max - x_min); }
    double Pressure(const CRealPoint& p) const { return y_min + p.y * (y_max - y_min); }
};

class CPVAverageLoop
{
public:
    static constexpr int kPoints = 1000;

    // The average of the loops [starts[i], starts[i + 1]) whose `included` entry is true (an
    // entry missing counts as not included). Loops reaching outside the queues are left out.
    static std::vector<CRealPoint> Calculate(const std::deque<float>& pressure, const std::deque<float>& volume,
                                             const std::vector<int>& starts, const std::vector<bool>& included,
                                             const CPVScale& scale);

    // The export text: a title, the display rate (whole points per second), the column header and
    // one "pressure<TAB>volume" line per point, each number as "%g" in the C locale; `comma`
    // turns every tab into a comma. The loop export shares it with its own title.
    static std::string ExportText(const std::vector<CRealPoint>& points, const CPVScale& scale, double rate,
                                  bool comma, const char* title = "Average PV Loop Export \n");
};

// The frame of the PV module's text exports: `title`, "Sampling Speed: " with the rate truncated to
// whole points per second, `header` (ending in the blank that begins the first data line), one
// "a<TAB>b" line per pair, each number "%g" in the C locale, and a closing line feed; `comma`
// turns every tab into a comma.
std::string PVExportText(const char* title, const char* header, const std::vector<std::pair<double, double>>& lines,
                         double rate, bool comma);

// The occlusion record of the current analysis: relations, V0, largest volumes and report text as
// given, the raw points of the included loops and the average loop converted back from the
// graph's coordinates.
COcclusionData PVLoopOcclusionRecord(const wxString& espvr, const wxString& edpvr, double v0, double esv_max,
                                     double edv_max, const wxString& report, const std::vector<CRealPoint>& loops,
                                     const std::vector<CRealPoint>& average, const CPVScale& scale);
