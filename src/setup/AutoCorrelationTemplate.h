// The template of an autocorrelation channel: the run of graph points between two cursors, turned
// back into the source channel's units.
#pragma once

#include <vector>

namespace autocorrelation {

// The first and one-past-last point index of the run between cursor positions `first` and
// `second` (truncated to whole points, in either order, limited to 0..count).
struct Run
{
    int begin = 0;
    int end = 0;
};
Run RunBetween(float first, float second, int count);

// The cursor positions a new template starts from: the quarter points of `count`.
float FirstCursor(int count);
float SecondCursor(int count);

// minimum + points[i] × range for every i of `run`, in single precision. `points` holds `count`
// values; a run outside it yields nothing for the missing points.
std::vector<double> Cut(const float* points, int count, Run run, float range, float minimum);

} // namespace autocorrelation
