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
    // Some mark drawn here has a label position on the strip (its labels are to be printed).
    bool has_labels = false;
};

// The lines of the marks shown on channel `channel_id` of a canvas `width` pixels wide showing
// `n` display points: visible marks with a display index in 0 .. n - 1 that belong to all
// channels (channel below 0) or to this channel. Marks at one display index give one line; when
// several indexes fall in one pixel column, the lowest of them stands for the column. With a
// width of 0 or less only equal indexes are merged.
MarkLines MarkLineIndexes(const std::list<CMark>& marks, int channel_id, long n, int width);

} // namespace marklines
