// The parallel volume (or parallel conductance) of a conductance-catheter volume signal by the
// saline-bolus method: over the cycles between two cursors, the end-diastolic and end-systolic
// volumes are fitted with the line ESV = m·EDV + b, and the parallel value is where that line
// meets the line of identity, b / (1 − m).
//
// The calculation works on the working array of the set-up's raw graph: 2n values, the pressure
// channel's display values mapped to 0.5 … 1 followed by the volume channel's mapped to 0 … 0.5.
#pragma once

#include <optional>
#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"

namespace parallelvolume {

// The working array of the two channels' display values, each a fraction of its channel's display
// range: pressure in the upper half, volume in the lower half. Both hold n values.
std::vector<float> WorkingArray(const std::vector<float>& pressure, const std::vector<float>& volume);

// The cycle boundaries of the pressure half strictly between cursors c1 and c2 (point indexes):
// a negative c1 starts at 0, a c2 left of c1 runs to the end.
std::vector<int> CycleBoundaries(const std::vector<float>& work, int n, int c1, int c2);

struct Cycle
{
    double edv = 0.0;
    double esv = 0.0;
};

// The end-diastolic and end-systolic volumes of each cycle between consecutive boundaries: the
// volume channel's display values (bottom … top of its scale) at the points of the smallest and the
// largest ratio of normalised pressure to normalised volume, the first shifted one point later and
// the second one point earlier, each divided by alpha.
std::vector<Cycle> CycleVolumes(const std::vector<float>& work, int n, const std::vector<int>& boundaries,
                                float top, float bottom, double alpha);

struct Fit
{
    double slope = 0.0;
    double intercept = 0.0;
    double parallel = 0.0;
    double r = 0.0;
    double sse = 0.0;
};

// The line ESV = m·EDV + b through the cycles and its parallel value; none for fewer than two
// cycles, equal EDVs, a slope of 1 or values that are not finite.
std::optional<Fit> FitCycles(const std::vector<Cycle>& cycles);

struct Texts
{
    wxString parallel;
    wxString equation;
    wxString r;
    wxString sse;
};
// The four result texts; `conductance` names the conductance form.
Texts TextsOf(const Fit& fit, bool conductance, const wxString& units);

// The common scale of both axes of the fit plot: the EDVs and the ESVs with their fitted values,
// with a tenth added above, never above 0 at the bottom.
struct Scale
{
    double bottom = 0.0;
    double top = 1.0;
};
Scale CommonScale(const std::vector<Cycle>& cycles, const Fit& fit);

// The fit plot's point sets, as fractions of the plot on the common scale.
struct Plot
{
    std::vector<CRealPoint> points;
    std::vector<CRealPoint> identity;
    std::vector<CRealPoint> line;
};
Plot PlotOf(const std::vector<Cycle>& cycles, const Fit& fit, const Scale& scale);

struct Result
{
    std::vector<Cycle> cycles;
    Fit fit;
    Scale scale;
};
// The whole calculation over the working array between the cursors; none when it finds nothing
// to fit or alpha is not above 0.
std::optional<Result> Calculate(const std::vector<float>& work, int n, float cursor1, float cursor2, float top,
                                float bottom, double alpha);

} // namespace parallelvolume
