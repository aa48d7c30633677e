// Long traces drawn one pixel column at a time, shared by the trace canvas and the stacked
// multi-channel canvas.
//
// When a trace holds more than twice as many points as its canvas has pixel columns, each column
// is drawn as one vertical span from the column's minimum to its maximum, reaching over to the
// previous column's span so the trace stays connected. The spans are pixel-aligned quads: a
// column's span covers exactly the pixel rows its extremes fall into, which for a flat or stepped
// trace whose values lie on row centres is the same picture the plain line strip gives.
//
// Points are placed with the one index mapping of the graphs: display point i of n lies at pixel
// x = i * width / (n - 1), so column c holds the points with floor(i * width / (n - 1)) = c and
// the last point, which lies on the right edge, joins the last column.
#pragma once

#include <deque>
#include <vector>

class CDisplayChannel;
class CMinMaxPyramid;

namespace tracecolumns {

// How long traces are drawn. Summary (the default) draws the column spans above twice the pixel
// width; Strip always draws the plain connected line through every point (the reference the
// summary is measured against).
enum class TraceMode { Summary, Strip };

// Whether a trace of n points on a canvas `width` pixels wide is drawn from its column spans.
inline bool UseSpans(TraceMode mode, long n, int width)
{
    return mode == TraceMode::Summary && width > 0 && n > 2L * width;
}

// The raw column extremes a canvas read last, with what they were read from: a redraw whose data
// did not change (a new offset, scale or colour, another paint of the same display) reuses them.
struct ColumnCache
{
    const void* samples = nullptr;
    unsigned long generation = 0;
    long count = -1;
    long n = -1;
    int columns = -1;
    std::vector<float> lo, hi;

    // Whether lo and hi are the extremes of points 0 .. n - 1 of `samples` over `columns` columns
    // as `summary` stands.
    bool Holds(const void* samples, const CMinMaxPyramid& summary, long n, int columns) const;
};

// Raw per-column extremes of display points 0 .. n - 1 of `samples` over `columns` columns, read
// from `summary` and the raw samples at the column edges (or from `cache`, when given and still
// current, which is then brought up to date). False (nothing written) when the samples hold fewer
// than n points, n < 2 or columns < 1.
bool OfflineExtremes(const std::deque<float>& samples, const CMinMaxPyramid& summary, long n, int columns,
                     std::vector<float>& lo, std::vector<float>& hi, ColumnCache* cache = nullptr);

// One trace whose column extremes are wanted: display points 0 .. n - 1 of the channel's display
// buffer over `columns` columns, kept in `cache`.
struct ColumnJob
{
    CDisplayChannel* channel = nullptr;
    long n = 0;
    int columns = 0;
    ColumnCache* cache = nullptr;
};

// Whether a job's cache already holds its extremes (reading nothing that a summary build changes).
bool IsCurrent(const ColumnJob& job);

// Brings the caches of several traces up to date at once, the channels spread over the machine's
// cores (the reads are bound by memory, one channel's summary read at a time per core). Jobs on the
// same channel run one after the other in one worker, since reading a channel's summary may build
// it. Jobs whose caches are current cost nothing. The caller must keep the channels' display
// buffers unchanged meanwhile; afterwards the canvases' own reads find their caches current.
void PrepareExtremes(const std::vector<ColumnJob>& jobs);

// Turns raw extremes into scaled ones ((v - y_min) / range) in place; a range that is zero or not
// finite gives 0 as the scaled reads do. Columns without samples keep lo > hi.
void Scale(std::vector<float>& lo, std::vector<float>& hi, double y_min, double range);

// Draws column spans [x_edges[c], x_edges[c + 1]] over the pixel rows of the scaled extremes lo[c]
// .. hi[c], each reaching the previous column's span, as quads with the current colour; a line
// width above 1 widens each span by half the extra on every side. Columns whose lo > hi are
// gaps. Needs x_edges.size() >= lo.size() + 1.
void DrawSpans(const std::vector<float>& x_edges, const std::vector<float>& lo, const std::vector<float>& hi,
               int width, int height, float line_width);

// The x edges of `columns` equal pixel columns over the whole canvas (-1 .. 1).
const std::vector<float>& UniformEdges(int columns);

} // namespace tracecolumns
