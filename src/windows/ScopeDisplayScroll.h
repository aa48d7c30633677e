// Where the scope window's display scroll bar stands within the sweep: the bar spans the longest
// sweep with `max_position` positions, its thumb is the display length and its position the
// display start within the sweep.
#pragma once

namespace scopescroll {

struct Bar
{
    int position = 0;
    int thumb = 0;
    int range = 0;
    int page = 0;
};

// The bar for a longest sweep of `sweep_span` seconds, a display of `display_length` seconds
// starting `start_in_sweep` seconds into the sweep. Without a span (0 s or less) the thumb fills
// the bar.
Bar DisplayBar(double max_position, double sweep_span, double start_in_sweep, double display_length);

// The display start within the sweep for the thumb at `position`; false (nothing to scroll)
// without a span.
bool StartInSweep(double max_position, double sweep_span, int position, double& start_in_sweep);

} // namespace scopescroll
