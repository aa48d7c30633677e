// The arithmetic of vessel normalization: each point (micrometer reading, force) becomes the
// segment's internal circumference and wall tension against the first point; the effective
// pressure of every point; and the exponential fit of tension against circumference, its
// crossing with the isobar of a target pressure (IC100), the chosen fraction of it (IC1) and the
// micrometer reading that sets the segment there.
#pragma once

#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"

class CNormalizationData;

namespace normalization {

// Internal circumference of a point at micrometer reading x against the first point's x0, with
// wires of `wire` microns: 2·(x − x0) + 5.14159·wire.
double Circumference(float x, float x0, int wire);
// Wall tension of a point of force f against the first point's f0 over tissue length `length`.
double Tension(float f, float f0, double length);

// The pressure column: "%f" of each point's tension over its circumference / 6283.1853; "-" for
// every point while the tissue length is 0 or a value is not finite.
std::vector<wxString> PressureColumn(const std::vector<float>& micrometer, const std::vector<float>& force, int wire,
                                     double length);

// The record's two point lists paired up to the shorter one.
void PairedPoints(const CNormalizationData& data, std::vector<float>& micrometer, std::vector<float>& force);

struct FitResult
{
    enum Outcome
    {
        NOTHING,          // fewer than two points
        ZERO_LENGTH,      // the tissue length is 0: no tension to fit
        NON_POSITIVE,     // a tension at or below the first point's: the log message
        NO_FIT,           // the equation does not parse (one point, non-finite values)
        FITTED,
    };
    Outcome outcome = NOTHING;
    wxString equation;     // "Equation: y = …"
    wxString results;      // "IC100= …, IC1 = …, Micrometer = …"
    wxString x_min_label, x_max_label;
    double y_max = 0.0, y_min = 0.0;
    int ic100 = 0, ic1 = 0, micrometer_setting = 0;
    // Data points, the two IC marker lines, the isobar and the fitted curve, in plot fractions.
    std::vector<CRealPoint> data, markers, isobar, curve;
};

FitResult Fit(const std::vector<float>& micrometer, const std::vector<float>& force, int wire, double length,
              double target_pressure, int ratio_percent);

} // namespace normalization
