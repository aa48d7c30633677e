// The arithmetic of the plot canvases' cursors and traces that needs no window: pointer pixels to
// cursor locations and values, the polygon cursor's edge hit test, the spectrum canvas's bin
// placement, the walk over an online ring buffer and the sweep ranges of a sweep display.
//
// Graph coordinates run from -1 (left, bottom) to 1 (right, top); pixel rows count from the top.
// A canvas without width or height, or a display of no points, never reaches a division.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "graphs/CRealPoint.h"
#include "graphs/GraphCoords.h"

namespace plotmath {

// A cursor at pixel `target` is within reach of the pointer at `pixel` when it lies strictly
// closer than `tolerance`.
inline bool WithinReach(float pixel, float target, float tolerance)
{
    return target - tolerance < pixel && pixel < target + tolerance;
}

// x of display index i (or separator, mark, keyboard step) on the divide-by-n scale: 2i / n - 1;
// -1 for a display of no points.
inline double IndexToGraphXOverN(double i, long n)
{
    return n > 0 ? 2.0 * i / static_cast<double>(n) - 1.0 : -1.0;
}

// A vertical cursor dragged to pixel column px (below 0 counts as 0): its graph x.
float DraggedLocationX(float px, float half_width);
// A horizontal cursor dragged to pixel row py (below 0 counts as 0): its graph y.
float DraggedLocationY(float py, float half_height);
// The unrounded data index under pixel column px on a canvas showing `num_points` values.
float PixelToValue(float px, int num_points, float half_width);
// The graph x of data index `value` of `num_points` (value x 2 / num_points - 1); -1 without
// points.
float ValueToLocation(float value, int num_points);
// The vertical step of an offset drag from row `previous_y` to row `y`, in half heights, positive
// upward; 0 on a canvas without height.
float OffsetStepUp(int previous_y, int y, float half_height);
// The same, positive downward (the spectrum canvas's sense).
float OffsetStepDown(int previous_y, int y, float half_height);
// Display points a Control drag from column `last_x` to `x` shifts the display by.
double TimeDragPoints(int last_x, int x, long n, float half_width);

// The polygon cursor. Edge i runs from corner i - 1 (the last corner for i = 0) to corner i.
// True when edge `edge` is drawn horizontal in pixels (both corners on one pixel row); any other
// edge drags sideways.
bool IsHorizontalEdge(const std::vector<CRealPoint>& corners, size_t edge, const CGraphCoords& coords);
// Whether edge `edge` lies within `tolerance` pixels of the pointer (px, py): an edge on one pixel
// column is hit within the tolerance of that column and between its rows (inclusive), an edge on
// one pixel row likewise; a slanted edge is never hit.
bool HitsPolygonEdge(const std::vector<CRealPoint>& corners, size_t edge, float px, float py, float tolerance,
                     const CGraphCoords& coords);
// The last edge within `tolerance` pixels of the pointer (px, py), or -1. A vertical edge (one
// pixel column) is hit within the tolerance of its column and between its rows; a horizontal one
// likewise. Polygons of fewer than two corners have no edges.
int HitPolygonEdge(const std::vector<CRealPoint>& corners, float px, float py, float tolerance,
                   const CGraphCoords& coords);
// Moves both corners of `edge` to the pointer: sideways for an edge that is not horizontal, up or
// down for a horizontal one. Nothing happens for an edge outside the polygon.
void DragPolygonEdge(std::vector<CRealPoint>& corners, size_t edge, float px, float py, const CGraphCoords& coords);

// The part of a spectrum of `values` bins a canvas shows. Bin k stands for the frequency k x df
// (df the spectrum's bin width) and is drawn centred on it, half a bin to either side. The view is
// given as fractions of the bin range: `lo` = from x values and `hi` = to x values, in bins, are
// the left and right edges (with from 0 and to 1 the axis runs from 0 to values x df).
struct SpectrumSpan
{
    long values = 0;
    double lo = 0.0;
    double hi = 0.0;
    // Something to draw: at least one bin and a view of some width.
    bool Drawable() const { return values >= 1 && hi > lo; }
    // The bins whose step lies at least partly inside the view (first > last when none does).
    long FirstShown() const;
    long LastShown() const;
};
SpectrumSpan BinSpan(size_t values, double from, double to);
// The graph x (-1 left edge, 1 right edge) of the centre of bin `bin` (or of any bin position, a
// half bin being its edge); -1 for a view without width.
double BinToLocation(double bin, const SpectrumSpan& span);
// The bin whose step lies under graph x `location`, within 0 .. values - 1; 0 without bins.
long LocationToBin(double location, const SpectrumSpan& span);
// Graph y of a spectrum value against the value range; false when the range has no width or
// either is not finite.
bool SpectrumValueToY(double value, double y_min, double y_max, float& y);

// The ring indexes of `count` samples starting at `start` in a ring of `ring_size` entries,
// wrapping to 0 at the end. A start outside the ring is taken modulo its size; an empty ring or
// a count below 1 gives nothing.
std::vector<int> RingIndexes(int ring_size, int start, int count);

// The sample ranges [first, end) of the sweeps of a sweep display: the first sweep up to the first
// separator (the whole display of n points without separators), then each sweep between two
// separators while fewer than `num_sweeps` are taken. Ranges are cut to `buffer_size` samples;
// ranges left empty are dropped.
std::vector<std::pair<long, long>> SweepRanges(const std::vector<int>& separators, int num_sweeps, long n,
                                               long buffer_size);

// Moves a keyboard-stepped cursor location by `step` display points of `n` (2 x step / n),
// clamped to -1..1; a cursor already at the edge it would move past stays. False when nothing
// moved (no points, no step, at the edge).
bool StepLocation(double& location, int step, long n);

} // namespace plotmath
