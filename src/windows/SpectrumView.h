// The arithmetic of the spectrum window's view: segment length, snapping the time cursors to
// whole segments, the visible frequency range (fractions of the spectrum's bin range, 0..1) with
// its scroll bar, and the visible power range. Plain functions of the state, so the window only moves
// values between them and its controls.
#pragma once

#include <cstddef>
#include <vector>

namespace spectrumview {

// Samples per segment: the integer part of speed x period.
int SegmentPoints(double speed, double period);
// The frequency at the right end of the bin range of a spectrum of `bins` bins from segments of
// `points` samples: bins x speed / points (bin k stands for k x speed / points, so an odd segment's
// range ends half a bin below speed / 2). Half the speed while there is no spectrum.
double RangeHz(double speed, long points, size_t bins);
// Segments per display width in the scroll bar's units: speed x period (may be below 1).
double ScrollUnits(double speed, double period);

// The second cursor moved so that c1..c2 spans whole segments of n points on a display of
// `points` points (short selections move both cursors to the end). True when snapping applies
// (n at least 1 and below `points`); the cursors are left alone otherwise.
bool SnapCursors(long& c1, long& c2, long n, long points);

struct FrequencyView
{
    double from = 0.0;
    double to = 1.0;
};

struct ScrollSettings
{
    int position = 0;
    int thumb = 0;
    int range = 0;
};
// The frequency scroll bar for the view with m scroll units (range 0 when m is below 1).
ScrollSettings FrequencyBar(const FrequencyView& view, double m);

enum class Scroll { LineUp, LineDown, Other };
// Scrolls the view, keeping its width; `thumb` is the scroll bar's position for Other. Nothing
// changes when m is below 1.
void ScrollFrequency(FrequencyView& view, Scroll kind, int thumb, double m);
// Halves the width from the start.
void HalfFrequency(FrequencyView& view);
// Doubles the width, keeping the end at 1 at most and the start at 0 at least.
void DoubleFrequency(FrequencyView& view);
// The view from one bin's centre to the other's of a spectrum of `bins` bins (bin k drawn centred
// on k, the view's fractions being of the bin range), in ascending order; one bin alone is shown
// one bin wide. Nothing changes without bins.
void FrequencyBetween(FrequencyView& view, long bin1, long bin2, long bins);
// The view of an axis range in Hz (range_hz the frequency at the bin range's end, RangeHz); a
// range without width or not finite leaves the view alone.
void FrequencyFromAxis(FrequencyView& view, double max_hz, double min_hz, double range_hz);
// Clamps to 0..1 (the window draws only inside).
void ClampFrequency(FrequencyView& view);

struct PowerView
{
    double min = 0.0;
    double max = 1.0;
};
void ZoomPowerIn(PowerView& view);
// Doubles the span around the centre; the top stays at most 1.1 x the spectrum's largest value,
// the bottom at most 0.8 x its smallest.
void ZoomPowerOut(PowerView& view, const std::vector<double>& spectrum);
// From 0 to 1.1 x the largest value of the bins shown (those whose step lies at least partly
// inside the frequency view; 0 to 1 when none is above 0). A view without bins keeps the power
// range. True when it changed.
bool AutoscalePower(PowerView& view, const std::vector<double>& spectrum, const FrequencyView& frequency);
// Moves the range by a vertical drag; the bottom stops at 0, keeping the span.
void DragPower(PowerView& view, double offset);

} // namespace spectrumview
