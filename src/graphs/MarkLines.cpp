/*
 * Reduces marks and block separators to the few lines worth drawing at a given canvas width. Both
 * reductions send display indexes through the same column mapping, walk them in ascending order
 * and drop those that land too near the last line kept. The x calculation uses that mapping too,
 * so the width, point count and scale passed to it must match those used for the reduction, or
 * lines may shift to other columns.
 */
#include "graphs/MarkLines.h"

#include "model/CMark.h"

#include <algorithm>
#include <cmath>

namespace marklines {

namespace {

long Span(long n, IndexScale scale)
{
    return scale == IndexScale::OverPointCount ? n : n - 1;
}

// The pixel column of index i: i * width / span, taken straight from i so that whole pixels stay
// whole; the right edge belongs to the last column.
long Column(long i, long n, int width, IndexScale scale)
{
    const long span = Span(n, scale);
    if (span <= 0)
        return 0;
    const long column = static_cast<long>(std::floor(static_cast<double>(i) * width / static_cast<double>(span)));
    // With 11 points on 100 pixels and the last point on the edge, index 10 maps to column 100 and
    // is pulled back to 99. The clamp needs width >= 1, which the callers check first.
    return std::clamp(column, 0L, static_cast<long>(width) - 1);
}

} // namespace

MarkLines MarkLineIndexes(const std::list<CMark>& marks, const std::vector<int>& channel_ids, long n, int width,
                          IndexScale scale)
{
    MarkLines lines;
    if (n < 1)
        return lines;
    // One flag per index merges duplicates and yields ascending order without sorting the marks.
    std::vector<char> at_index(static_cast<size_t>(n), 0);
    for (const CMark& mark : marks) {
        const int index = mark.GetDisplayIndex();
        if (!mark.IsVisible() || index < 0 || index >= n)
            continue;
        if (mark.GetCh() >= 0 && std::find(channel_ids.begin(), channel_ids.end(), mark.GetCh()) == channel_ids.end())
            continue;
        at_index[static_cast<size_t>(index)] = 1;
        // Set before columns are merged, so a mark whose line is absorbed by a neighbour still
        // asks for its labels.
        if (mark.GetChYPos() >= 0.0)
            lines.has_labels = true;
    }
    long last_column = -1;
    for (long i = 0; i < n; ++i) {
        if (!at_index[static_cast<size_t>(i)])
            continue;
        if (width > 0) {
            const long column = Column(i, n, width, scale);
            // Columns never decrease as i grows, so comparing with the last one is enough to find
            // duplicates.
            if (column == last_column)
                continue;
            last_column = column;
        }
        lines.indexes.push_back(static_cast<int>(i));
    }
    return lines;
}

double MarkLineX(int index, long n, int width, IndexScale scale)
{
    if (width <= 0) {
        const long span = Span(n, scale);
        return span > 0 ? -1.0 + 2.0 * index / static_cast<double>(span) : -1.0;
    }
    // Column c has its middle at (c + 0.5) / width of the canvas: column 1 of 4 gives -1 + 3 / 4 =
    // -0.25.
    return -1.0 + (2.0 * static_cast<double>(Column(index, n, width, scale)) + 1.0) / width;
}

SeparatorLines SeparatorLineIndexes(const std::vector<int>& separators, long n, int width, int line_width,
                                    IndexScale scale)
{
    SeparatorLines lines;
    lines.line_width = std::max(line_width, 1);
    std::vector<int> sorted;
    // Index n is accepted because a separator can close the last block; Column then clamps it to
    // the last column if it falls beyond.
    for (int s : separators)
        if (s >= 0 && s <= n)
            sorted.push_back(s);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (width <= 0) {
        lines.indexes = sorted;
        return lines;
    }
    long last_column = -1;
    long closest = -1;
    for (int s : sorted) {
        const long column = Column(s, n, width, scale);
        if (last_column >= 0 && column < last_column + 2)
            continue;
        if (last_column >= 0 && (closest < 0 || column - last_column < closest))
            closest = column - last_column;
        last_column = column;
        lines.indexes.push_back(s);
    }
    if (closest >= 0 && closest < lines.line_width + 1)
        lines.line_width = 1;
    return lines;
}

} // namespace marklines
