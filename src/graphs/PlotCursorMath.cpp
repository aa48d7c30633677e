/*
 * Converts between pointer pixels, graph coordinates, data indexes and spectrum bins for cursor
 * handling and drawing. Polygon dragging builds on a pixel-space view of the edge, used alike for
 * hit testing and for choosing the drag direction. Spectrum drawing starts by building a span,
 * which the bin and location conversions then take as their shared scale. Nothing is kept between
 * calls; the two functions that move something change the caller's corners or location in place.
 */
#include "graphs/PlotCursorMath.h"

#include <algorithm>
#include <cmath>

namespace plotmath {

float DraggedLocationX(float px, float half_width)
{
    if (half_width <= 0.0f)
        return -1.0f;
    // Only the left side is limited: with a half width of 100, column -20 gives -1 but column 250
    // gives 1.5.
    return std::max(px, 0.0f) / half_width - 1.0f;
}

float DraggedLocationY(float py, float half_height)
{
    if (half_height <= 0.0f)
        return 1.0f;
    return 1.0f - std::max(py, 0.0f) / half_height;
}

float PixelToValue(float px, int num_points, float half_width)
{
    if (half_width <= 0.0f)
        return 0.0f;
    // The full width, twice half_width, covers num_points: 1000 points, half width 200 and column
    // 100 give 250. ValueToLocation turns 250 into -0.5, the same x DraggedLocationX gives for
    // that column.
    return static_cast<float>(num_points) * 0.5f * std::max(px, 0.0f) / half_width;
}

float ValueToLocation(float value, int num_points)
{
    if (num_points <= 0)
        return -1.0f;
    return value * 2.0f / static_cast<float>(num_points) - 1.0f;
}

float OffsetStepUp(int previous_y, int y, float half_height)
{
    if (half_height <= 0.0f)
        return 0.0f;
    // Rows grow downward, so moving from row 120 to row 100 at half height 200 gives +0.1.
    return static_cast<float>(previous_y - y) / half_height;
}

float OffsetStepDown(int previous_y, int y, float half_height)
{
    if (half_height <= 0.0f)
        return 0.0f;
    return static_cast<float>(y - previous_y) / half_height;
}

double TimeDragPoints(int last_x, int x, long n, float half_width)
{
    if (half_width <= 0.0f)
        return 0.0;
    // Dragging right is positive: 40 pixels at half width 200 over 1000 points gives 100 points.
    // The fraction is kept for the caller to round.
    return static_cast<double>(n) * 0.5 * static_cast<double>(x - last_x) / static_cast<double>(half_width);
}

namespace {

struct PixelEdge
{
    float x0, y0, x1, y1;
};

PixelEdge EdgeInPixels(const std::vector<CRealPoint>& corners, size_t edge, const CGraphCoords& coords)
{
    // Edge 0 closes the polygon, so its first corner is the last one in the list.
    const CRealPoint& a = corners[edge == 0 ? corners.size() - 1 : edge - 1];
    const CRealPoint& b = corners[edge];
    return {coords.ToPixelX(static_cast<float>(a.x)), coords.ToPixelY(static_cast<float>(a.y)),
            coords.ToPixelX(static_cast<float>(b.x)), coords.ToPixelY(static_cast<float>(b.y))};
}

// Pixel positions compare by whole pixels.
bool SamePixel(float a, float b)
{
    return std::lround(a) == std::lround(b);
}

bool Between(float v, float a, float b)
{
    return std::min(a, b) <= v && v <= std::max(a, b);
}

} // namespace

bool IsHorizontalEdge(const std::vector<CRealPoint>& corners, size_t edge, const CGraphCoords& coords)
{
    if (corners.size() < 2 || edge >= corners.size())
        return false;
    const PixelEdge e = EdgeInPixels(corners, edge, coords);
    // An edge whose corners share one pixel is not horizontal; the hit test likewise treats it as
    // vertical, and it drags sideways.
    return SamePixel(e.y0, e.y1) && !SamePixel(e.x0, e.x1);
}

bool HitsPolygonEdge(const std::vector<CRealPoint>& corners, size_t edge, float px, float py, float tolerance,
                     const CGraphCoords& coords)
{
    if (corners.size() < 2 || edge >= corners.size())
        return false;
    const PixelEdge e = EdgeInPixels(corners, edge, coords);
    if (SamePixel(e.x0, e.x1))
        return WithinReach(px, e.x0, tolerance) && Between(py, e.y0, e.y1);
    if (SamePixel(e.y0, e.y1))
        return WithinReach(py, e.y0, tolerance) && Between(px, e.x0, e.x1);
    return false;
}

int HitPolygonEdge(const std::vector<CRealPoint>& corners, float px, float py, float tolerance,
                   const CGraphCoords& coords)
{
    int hit = -1;
    // The search doesn't stop at the first hit, so where edges meet the later one wins.
    for (size_t i = 0; i < corners.size(); ++i)
        if (HitsPolygonEdge(corners, i, px, py, tolerance, coords))
            hit = static_cast<int>(i);
    return corners.size() < 2 ? -1 : hit;
}

void DragPolygonEdge(std::vector<CRealPoint>& corners, size_t edge, float px, float py, const CGraphCoords& coords)
{
    if (corners.size() < 2 || edge >= corners.size())
        return;
    CRealPoint& a = corners[edge == 0 ? corners.size() - 1 : edge - 1];
    CRealPoint& b = corners[edge];
    // The direction is settled before either corner changes. Both corners then get the same
    // coordinate, which keeps the edge straight while the neighbouring edges stretch to follow.
    if (IsHorizontalEdge(corners, edge, coords)) {
        const double y = DraggedLocationY(py, coords.m_half_height);
        a.y = y;
        b.y = y;
    } else {
        const double x = DraggedLocationX(px, coords.m_half_width);
        a.x = x;
        b.x = x;
    }
}

SpectrumSpan BinSpan(size_t values, double from, double to)
{
    SpectrumSpan span;
    span.values = static_cast<long>(values);
    span.lo = from * static_cast<double>(values);
    span.hi = to * static_cast<double>(values);
    // A non-finite view collapses to zero width, which makes Drawable false and keeps the later
    // conversions from NaN or infinity.
    if (!std::isfinite(span.lo) || !std::isfinite(span.hi))
        span.lo = span.hi = 0.0;
    return span;
}

long SpectrumSpan::FirstShown() const
{
    if (!Drawable())
        return 0;
    // Bin k covers k - 0.5 to k + 0.5, so lo = 2.4 starts at bin 2 while lo = 2.5 starts at bin 3,
    // because bin 2 merely touches the edge.
    return std::max(0L, static_cast<long>(std::floor(lo + 0.5)));
}

long SpectrumSpan::LastShown() const
{
    if (!Drawable())
        return -1;
    // By the same rule hi = 7.5 ends at bin 7 and hi = 7.6 at bin 8. A full view gives ceil(values
    // - 0.5) = values, hence the cut to values - 1.
    return std::min(values - 1, static_cast<long>(std::ceil(hi - 0.5)));
}

double BinToLocation(double bin, const SpectrumSpan& span)
{
    if (!(span.hi > span.lo))
        return -1.0;
    return -1.0 + 2.0 * (bin - span.lo) / (span.hi - span.lo);
}

long LocationToBin(double location, const SpectrumSpan& span)
{
    if (span.values < 1 || !(span.hi > span.lo) || !std::isfinite(location))
        return 0;
    // Inverts BinToLocation; adding 0.5 before the floor then picks the bin centred nearest: over
    // 0 to 100, location 0 gives bin 50.
    const double bin = span.lo + (location + 1.0) * (span.hi - span.lo) / 2.0;
    return std::clamp(static_cast<long>(std::floor(bin + 0.5)), 0L, span.values - 1);
}

bool SpectrumValueToY(double value, double y_min, double y_max, float& y)
{
    const double range = y_max - y_min;
    // A negative range is accepted and turns the axis upside down. These early exits leave y
    // untouched, but the final check may fail after y was written, so y counts only on true.
    if (!std::isfinite(range) || range == 0.0 || !std::isfinite(value))
        return false;
    y = static_cast<float>(-1.0 + 2.0 * (value - y_min) / range);
    return std::isfinite(y);
}

std::vector<int> RingIndexes(int ring_size, int start, int count)
{
    std::vector<int> indexes;
    if (ring_size <= 0 || count <= 0)
        return indexes;
    // The remainder of a negative start is negative in C++, so the size is added and the modulo
    // taken again: -1 in a ring of 5 becomes 4. A count above the ring size goes round again.
    int index = ((start % ring_size) + ring_size) % ring_size;
    indexes.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        indexes.push_back(index);
        if (++index >= ring_size)
            index = 0;
    }
    return indexes;
}

std::vector<std::pair<long, long>> SweepRanges(const std::vector<int>& separators, int num_sweeps, long n,
                                               long buffer_size)
{
    std::vector<std::pair<long, long>> ranges;
    auto add = [&](long first, long end) {
        // Both ends are cut to the buffer before the emptiness test, so sweeps past its end and
        // separators out of order drop out. The inner max keeps the clamp bounds valid for a
        // negative size.
        first = std::clamp(first, 0L, std::max(buffer_size, 0L));
        end = std::clamp(end, 0L, std::max(buffer_size, 0L));
        if (end > first)
            ranges.emplace_back(first, end);
    };
    add(0, separators.empty() ? n : separators[0]);
    // Separators 100, 200, 300 with num_sweeps 2 give [0, 100) and [100, 200). Samples after the
    // last separator form no range.
    for (size_t t = 1; static_cast<long>(t) < num_sweeps && t < separators.size(); ++t)
        add(separators[t - 1], separators[t]);
    return ranges;
}

bool StepLocation(double& location, int step, long n)
{
    if (n <= 0 || step == 0)
        return false;
    // Only the outward direction is blocked, so a cursor on an edge can still step back inside.
    if ((step > 0 && location >= 1.0) || (step < 0 && location <= -1.0))
        return false;
    location = std::clamp(location + step * 2.0 / static_cast<double>(n), -1.0, 1.0);
    return true;
}

} // namespace plotmath
