/*
 * Computes the frequency and power ranges of the spectrum window as changes to small state structs
 * passed in by the caller; nothing is kept between calls. The frequency view is held in fractions
 * of the bin range, so axis values in Hz are divided by the range from RangeHz and scroll
 * positions by the units from ScrollUnits. AutoscalePower reads the frequency view to choose the
 * bins it scans, so it belongs after a change of that view.
 */
#include "windows/SpectrumView.h"

#include <algorithm>
#include <cmath>

#include "graphs/PlotCursorMath.h"

namespace spectrumview {

int SegmentPoints(double speed, double period)
{
    const double n = speed * period;
    // The test precedes the cast because converting NaN or infinity to int is undefined. 1000 x
    // 0.2505 gives 250.
    return n > 0 && std::isfinite(n) ? static_cast<int>(n) : 0;
}

double RangeHz(double speed, long points, size_t bins)
{
    // More bins than half the samples cannot come from segments of this length, so that counts as
    // having no spectrum. 127 bins from 255 points at speed 1000 end at about 498, not 500.
    if (points < 2 || bins < 1 || static_cast<double>(bins) > static_cast<double>(points) / 2)
        return speed / 2;
    return static_cast<double>(bins) * speed / static_cast<double>(points);
}

double ScrollUnits(double speed, double period)
{
    const double m = speed * period;
    return m > 0 && std::isfinite(m) ? m : 0.0;
}

bool SnapCursors(long& c1, long& c2, long n, long points)
{
    if (n < 1 || n >= points || c1 < 0 || c2 < 0)
        return false;
    // With n = 100 and cursors at 50 and 320, k is 2 and r is 70: c2 first drops to 250, then goes
    // up to 350 because 70 is over half a segment, provided 350 is still below points.
    const long k = (c2 - c1) / n;
    const long r = (c2 - c1) % n;
    if (k > 0) {
        c2 = c1 + k * n;
        if (r > n / 2 && c2 + n < points)
            c2 += n;
    } else {
        // Less than one segment, or c2 left of c1, becomes exactly one segment. If that passes the
        // end of 1000 points, the cursors become 899 and 999; n < points keeps c1 from going
        // negative.
        c2 = c1 + n;
        if (c2 >= points) {
            c2 = points - 1;
            c1 = points - n - 1;
        }
    }
    return true;
}

ScrollSettings FrequencyBar(const FrequencyView& view, double m)
{
    if (m < 1)
        return {};
    ScrollSettings bar;
    // For m = 40 and a view from 0.25 to 0.75 the position is 10, the thumb 20 and the range 40.
    bar.position = static_cast<int>(view.from * m);
    bar.thumb = static_cast<int>((view.to - view.from) * m);
    bar.range = static_cast<int>(m);
    return bar;
}

void ScrollFrequency(FrequencyView& view, Scroll kind, int thumb, double m)
{
    if (m < 1)
        return;
    const double width = view.to - view.from;
    switch (kind) {
    case Scroll::LineUp:
        view.from = std::max(0.0, view.from - 1.0 / m);
        break;
    case Scroll::LineDown:
        view.from += 1.0 / m;
        break;
    case Scroll::Other:
        view.from = thumb / m;
        break;
    }
    // The width was taken before the switch moved the start, so the end follows it. Past the right
    // edge both ends shift back: a width of 0.25 scrolled to 0.9 ends up as 0.75 to 1.
    view.to = view.from + width;
    if (view.to > 1) {
        view.to = 1;
        view.from = 1 - width;
    }
}

void HalfFrequency(FrequencyView& view)
{
    view.to = view.from + (view.to - view.from) / 2;
}

void DoubleFrequency(FrequencyView& view)
{
    const double width = view.to - view.from;
    view.to = view.from + 2 * width;
    // A view of 0.5 to 0.8 would reach 1.1 and becomes 0.4 to 1 instead. One of 0.3 to 0.9 would
    // need a width of 1.2 and becomes the whole range.
    if (view.to > 1) {
        view.to = 1;
        view.from = std::max(0.0, 1 - 2 * width);
    }
}

void FrequencyBetween(FrequencyView& view, long bin1, long bin2, long bins)
{
    if (bins < 1)
        return;
    const long low = std::clamp(std::min(bin1, bin2), 0L, bins - 1);
    const long high = std::clamp(std::max(bin1, bin2), 0L, bins - 1);
    // Each bin is drawn centred on its frequency: the view runs from the one cursor's bin to the
    // other's, and one bin alone keeps its own width.
    const double half = high == low ? 0.5 : 0.0;
    // Of 100 bins, cursors at 20 and 40 give 0.2 to 0.4, and both at 20 give 0.195 to 0.205. Bin 0
    // alone loses its lower half and gives 0 to 0.005.
    view.from = std::max(0.0, (static_cast<double>(low) - half) / static_cast<double>(bins));
    view.to = std::min(1.0, (static_cast<double>(high) + half) / static_cast<double>(bins));
}

void FrequencyFromAxis(FrequencyView& view, double max_hz, double min_hz, double range_hz)
{
    // The negated comparison also rejects a NaN range. The view set below may lie outside 0..1;
    // ClampFrequency is what limits it.
    if (!(range_hz > 0) || !std::isfinite(max_hz) || !std::isfinite(min_hz) || !(max_hz > min_hz))
        return;
    view.from = min_hz / range_hz;
    view.to = max_hz / range_hz;
}

void ClampFrequency(FrequencyView& view)
{
    view.from = std::max(view.from, 0.0);
    view.to = std::min(view.to, 1.0);
}

void ZoomPowerIn(PowerView& view)
{
    // A quarter of the span on either side of the centre halves the range: 0 to 8 becomes 2 to 6.
    const double centre = (view.max + view.min) / 2;
    const double quarter = (view.max - view.min) / 4;
    view.max = centre + quarter;
    view.min = centre - quarter;
}

void ZoomPowerOut(PowerView& view, const std::vector<double>& spectrum)
{
    const double centre = (view.max + view.min) / 2;
    const double span = view.max - view.min;
    view.max = centre + span;
    view.min = centre - span;
    // minmax_element on an empty vector returns end iterators, which must not be dereferenced.
    if (spectrum.empty())
        return;
    const auto [low, high] = std::minmax_element(spectrum.begin(), spectrum.end());
    view.max = std::min(view.max, 1.1 * *high);
    view.min = std::min(view.min, 0.8 * *low);
}

bool AutoscalePower(PowerView& view, const std::vector<double>& spectrum, const FrequencyView& frequency)
{
    const plotmath::SpectrumSpan span = plotmath::BinSpan(spectrum.size(), frequency.from, frequency.to);
    const long first = span.FirstShown();
    const long last = span.LastShown();
    if (last < first)
        return false;
    // Starting at 0 means only positive values count, and skipping non-finite bins keeps one
    // infinite value from making the range infinite.
    double high = 0.0;
    for (long k = first; k <= last; ++k)
        if (std::isfinite(spectrum[static_cast<size_t>(k)]))
            high = std::max(high, spectrum[static_cast<size_t>(k)]);
    // Power starts at 0: a small peak stays as high against a large one as it is.
    view.min = 0.0;
    view.max = high > 0.0 ? 1.1 * high : 1.0;
    return true;
}

void DragPower(PowerView& view, double offset)
{
    const double span = view.max - view.min;
    view.max += offset;
    view.min += offset;
    // Dragging 1 to 4 down by 2 would give -1 to 2 and becomes 0 to 3.
    if (view.min < 0) {
        view.min = 0;
        view.max = span;
    }
}

} // namespace spectrumview
