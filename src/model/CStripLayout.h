// The arithmetic of the main chart's column of channel strips, without windows: heights from the
// view's relative sizes, the drag of a strip's bottom edge with the relative sizes it leaves, and
// which strip lies under a point.
//
// Every shown strip keeps at least HEADER_HEIGHT pixels (its header row); the height left over is
// shared in proportion to the relative sizes. A view may ask for more strips than the chart holds:
// only the first MAX_STRIPS are laid out.
#pragma once

#include <vector>

class CStripLayout
{
public:
    static constexpr int MAX_STRIPS = 64;
    // The height that shows a strip's header row alone.
    static constexpr int HEADER_HEIGHT = 23;
    // How far below a strip's frame a dropped point is looked for.
    static constexpr int DROP_OFFSET = 22;

    // The height of each of the first min(sizes.size(), MAX_STRIPS) strips in a client area
    // `client_height` pixels high: 23 plus the free height (client − 23 per strip) times the
    // strip's share of the sum of the sizes, truncated. A size that is negative or not a number
    // counts as 0; when no size is left above 0 every strip gets an equal share. No height is
    // below 0.
    static std::vector<int> Heights(const std::vector<float>& sizes, int client_height);

    // The drag of the bottom edge of strip `dragged` to `proposed` pixels. `current` holds the
    // present heights of the created strips; `shown` is the number of strips the view shows.
    // The strip takes min(proposed, free height), at least 23 (also for a drag out of range);
    // the pixels it gains come from the strips below it, nearest first, each down to 23; the
    // pixels it gives up go to the strip just below. `heights` (the heights of the last layout,
    // one per created strip) is updated and `sizes` receives one new relative size per shown
    // strip: its height above 23 over the sum of those. When every shown strip is left at 23 each
    // gets the size 1. False, with nothing changed, for the last shown strip or an index outside
    // them.
    static bool Drag(int dragged, int proposed, bool out_of_range, int client_height, const std::vector<int>& current,
                     int shown, std::vector<int>& heights, std::vector<float>& sizes);

    // A strip's frame in the panel.
    struct Frame
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The index of the first frame that, moved down by DROP_OFFSET, holds the point; -1 when none
    // does. Frames of no width or height hold nothing.
    static int StripAtPoint(const std::vector<Frame>& frames, int px, int py);
    // A point's height in a graph as a fraction: 0 at the top edge, 1 at the bottom; 0 for a graph
    // without height.
    static double FractionInGraph(int y_in_graph, int graph_height);
};
