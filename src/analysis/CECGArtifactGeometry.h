// The artifact plot of the ECG analysis without windows: one point per beat with two of the five
// classifier quantities on its axes, the axis ranges from the detection's lower-limit and
// upper-limit records, the acceptance limits as a rectangle in the graph's -1..1 coordinates, a
// dragged corner turned back into a limit, and the beat under a double click.
#pragma once

#include <utility>
#include <vector>

#include "dsp/CECGClassifierData.h"
#include "graphs/CRealPoint.h"

// The five quantities, in the order of the plot's axis choices.
enum EECGArtifactQuantity
{
    ECG_ARTIFACT_RATE = 0,
    ECG_ARTIFACT_R_AMPLITUDE = 1,
    ECG_ARTIFACT_ACTIVITY = 2,
    ECG_ARTIFACT_NOISE = 3,
    ECG_ARTIFACT_MINIMUM = 4,
    ECG_ARTIFACT_QUANTITIES = 5
};

// One axis of the plot: the data range (highest, lowest) and the axis range (maximum, minimum).
struct ECGArtifactAxis
{
    double m_data_high = 0.0;
    double m_data_low = 0.0;
    double m_max = 0.0;
    double m_min = 0.0;
};

class CECGArtifactGeometry
{
public:
    // A beat's value of quantity q: the rate is 60 / R-R interval (0 without an interval).
    static double Quantity(const CECGClassifierData& beat, int q);
    // The settings record's entries of q's lower and upper limit.
    static std::pair<int, int> LimitParams(int q);

    // With `autoscale` the data range comes from the limit records (for the rate the lowest is
    // that of the upper record's interval) and the axis is the data range with a tenth of its span
    // on each side; otherwise the data range stays and the axis is only held within those margins.
    static void UpdateAxis(ECGArtifactAxis& axis, const CECGClassifierData& lower, const CECGClassifierData& upper,
                           int q, bool autoscale);

    // Value to the point sets' 0..1 and to the polygon's -1..1 across the axis, and back.
    static double ToFraction(double value, const ECGArtifactAxis& axis);
    static double ToGraph(double value, const ECGArtifactAxis& axis);
    static double FromGraph(double position, const ECGArtifactAxis& axis);

    // The limit rectangle of quantities xq and yq from the settings record, each limit held
    // within the data range: corners 0 (X lower, Y lower), 1 (X upper, Y lower), 2 (X upper,
    // Y upper), 3 (X lower, Y upper).
    static std::vector<CRealPoint> Rectangle(const std::vector<double>& params, int xq, int yq,
                                             const ECGArtifactAxis& x_axis, const ECGArtifactAxis& y_axis);

    // A moved corner c of `polygon` as a limit: corners 0 and 2 give the X quantity's lower and
    // upper limit from their x, corners 1 and 3 the Y quantity's from their y. The record entry
    // and value; entry -1 for any other corner.
    struct Limit
    {
        int m_param = -1;
        int m_quantity = -1;
        bool m_upper = false;
        double m_value = 0.0;
    };
    static Limit CornerLimit(const std::vector<CRealPoint>& polygon, int c, int xq, int yq,
                             const ECGArtifactAxis& x_axis, const ECGArtifactAxis& y_axis);

    // The first of `beats` (limit records excluded by the caller) whose two quantities lie
    // strictly within a hundredth of each axis span of the point (x, y) in -1..1; -1 for none.
    static int HitBeat(const std::vector<CECGClassifierData>& beats, int count, int xq, int yq,
                       const ECGArtifactAxis& x_axis, const ECGArtifactAxis& y_axis, float x, float y);
};
