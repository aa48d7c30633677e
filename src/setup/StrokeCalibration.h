// Calibration of a flow head from the strokes of a calibration syringe of known volume.
//
// The deviations of the flow signal from its baseline are split into strokes: a stroke starts
// when the signal passes a tenth of its largest excursion in a direction the data allow and ends
// when it comes back to zero or crosses it; it counts when more than a minimum length of points
// passed since the previous stroke end. Each counted stroke is integrated into a volume in the
// flow head's own units and the mean is compared with the syringe volume.
//
// Every point counts as 1 / speed seconds, where speed is the speed of the displayed points.
#pragma once

#include <vector>

namespace strokecal {

// Moving mean over 2h + 1 points; the first and last h points are copied. With fewer than
// 2h + 1 points (or h < 1) the deviations are returned unchanged.
std::vector<double> Smooth(const std::vector<double>& d, int h);
// The points a smoothing half-width spans: 30 ms of points at `speed`.
int SmoothingHalfWidth(double speed);

// The detector of strokes over one sequence v, fed point by point after the caller added the
// point to its running sum.
class CStrokeDetector
{
public:
    enum class End
    {
        None,
        Short,   // a stroke ended too soon after the previous end: not counted
        Counted, // a stroke of more than the minimum length ended
    };
    // `largest` and `smallest` are the sequence's extremes (starting from 0); with
    // r = |largest / smallest|, r > `ratio` allows positive strokes only, r < 1 / `ratio` negative
    // strokes only. A stroke counts when more than `min_length` points passed since the last end.
    CStrokeDetector(double largest, double smallest, double ratio, int min_length, bool single_precision = false);

    End Next(int j, double v);
    bool PositiveAllowed() const { return m_positive; }
    bool NegativeAllowed() const { return m_negative; }

private:
    double m_up;
    double m_down;
    bool m_positive = true;
    bool m_negative = true;
    int m_min_length;
    int m_state = 0;
    int m_last_end = 0;
};

// The largest (>= 0) and smallest (<= 0) value of a sequence.
void Extremes(const std::vector<double>& v, double& largest, double& smallest);

// Fixed flow heads (types 0, 1, 2): the value of the "1 Liter =" calibration field for syringe
// volume `volume` litres, in single precision; false (the field stays) when the volume is not a
// finite number above 0 or the field would not be a finite number.
bool FixedHeadCalibration(const std::vector<double>& deviations, double speed, double volume, int type,
                          double& field);

// The highest level a calibration curve is extended to; higher levels count as the last one.
inline constexpr int MAX_CURVE_LEVELS = 16384;

enum class CurveResult
{
    Done,
    NoCurve,   // no conductance values or no usable step: nothing changed
    NotFinite, // the gain would not be a finite number: nothing changed
    NoVolume,  // the syringe volume is not a finite number above 0: nothing changed
};
// Calibrated flow head (type 3): the curve gain that makes the mean stroke volume the syringe
// volume. Levels beyond the curve extend it with copies of its last value (up to
// MAX_CURVE_LEVELS levels; levels above count as the last one).
CurveResult CurveGain(const std::vector<double>& deviations, double speed, double volume, double step,
                      std::vector<double>& conductance, double& gain);

// The flow-head calibration: a curve of LEVELS levels of STEP volts built from the strokes
// between two cursors.
inline constexpr int LEVELS = 1001;
inline constexpr double STEP = 0.005;

struct FlowHeadResult
{
    int strokes = 0;           // strokes counted (0: no curve)
    double g0 = 0.0;           // the constant conductance of the first pass
    std::vector<double> raw;   // G, LEVELS values
    std::vector<double> fitted; // F, LEVELS values
    int last = 0;              // the highest level the refinement changed, 0 when none
    int count = 0;             // values of F the file gets
};
// x: the displayed samples; c1, c2: the cursors (ordered and clamped to the samples here);
// baseline over `baseline_seconds` from c1 (at least one point); syringe volume in litres.
FlowHeadResult CalibrateFlowHead(const std::vector<double>& x, int c1, int c2, double speed,
                                 double baseline_seconds, double volume);

// What the calibration graph draws: both curves over levels 0 to 1000 in fractions of the plot,
// and the axes' ranges.
struct FlowHeadDisplay
{
    std::vector<double> x, raw_y, fitted_y;
    double xmax = 1.0;
    double ymin = 0.0, ymax = 1.0;
};
FlowHeadDisplay DisplayOf(const FlowHeadResult& result);

} // namespace strokecal
