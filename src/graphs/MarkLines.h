// Which mark lines a trace canvas draws: the marks of the shared mark list reduced to one line per
// position on the canvas, so that many marks on one point or one pixel column cost one line.
#pragma once

#include <list>
#include <vector>

class CMark;

namespace marklines {

struct MarkLines
{
    // The display indexes to draw a line at, ascending, at most one per pixel column.
    std::vector<int> indexes;
    // Some mark drawn here has a label position on the canvas (its labels are to be printed).
    bool has_labels = false;
};

// Where a canvas puts display index i of n: at x = -1 + 2i / (n - 1), the last point on the right
// edge (the channel strip, the stacked and the sweep canvases), or at x = -1 + 2i / n (the dialog
// graph).
enum class IndexScale
{
    LastPointOnEdge,
    OverPointCount,
};

// The lines of the marks shown on a canvas `width` pixels wide that shows the channels
// `channel_ids` over `n` display points: visible marks with a display index in 0 .. n - 1 that
// belong to all channels (channel below 0) or to one of these channels. Marks at one display index
// give one line; when several indexes fall in one pixel column of the canvas's `scale` (an index
// on the right edge counting to the last column), the lowest of them stands for the column. With
// a width of 0 or less only equal indexes are merged.
MarkLines MarkLineIndexes(const std::list<CMark>& marks, const std::vector<int>& channel_ids, long n, int width,
                          IndexScale scale = IndexScale::LastPointOnEdge);

// The graph x (-1 .. 1) at which the line of display index `index` is drawn: the middle of its
// pixel column, so that the line shows in that column whatever GL makes of a line on the border
// between two columns; with a width of 0 or less the index's own x.
double MarkLineX(int index, long n, int width, IndexScale scale = IndexScale::LastPointOnEdge);

// The block separator lines a canvas `width` pixels wide draws over `n` display points, from the
// separators' display indexes (0 .. n): one line per pixel column at most, and none in the column
// next to the line before it, so that the trace shows between the lines however many blocks are
// shown (2000 blocks across 1000 pixels give a line in every other column, not a black chart).
// Lines that would touch (two of them closer than `line_width` and one more pixel) are drawn one
// pixel wide; otherwise `line_width` wide. A width of 0 or less keeps every separator.
struct SeparatorLines
{
    std::vector<int> indexes;
    int line_width = 1;
};
SeparatorLines SeparatorLineIndexes(const std::vector<int>& separators, long n, int width, int line_width,
                                    IndexScale scale = IndexScale::LastPointOnEdge);

} // namespace marklines
