/*
 * Turns two cursor positions into an ordered run of whole points and copies that run out of a
 * graph, scaled back to source units. RunBetween limits the run to the count it is given, and Cut
 * limits it again to its own count, so a run made for a longer graph does not read past the
 * points.
 */
#include "setup/AutoCorrelationTemplate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace autocorrelation {

namespace {

// A cursor position as a whole point index within 0..count; NaN counts as 0.
int WholePoint(float position, int count)
{
    if (!(position > 0.0f))
        return 0;
    // Tested before the cast, since a float beyond int's range has no defined conversion.
    if (position >= static_cast<float>(count))
        return count;
    return static_cast<int>(position);
}

} // namespace

Run RunBetween(float first, float second, int count)
{
    count = std::max(0, count);
    Run run{WholePoint(first, count), WholePoint(second, count)};
    if (run.end < run.begin)
        std::swap(run.begin, run.end);
    return run;
}

float FirstCursor(int count) { return static_cast<float>(std::max(0, count) / 4); }

// With 10 points the cursors start at 2 and 7, as both divisions drop the fraction.
float SecondCursor(int count) { return static_cast<float>(3 * std::max(0, count) / 4); }

std::vector<double> Cut(const float* points, int count, Run run, float range, float minimum)
{
    std::vector<double> values;
    if (!points || count <= 0)
        return values;
    const int begin = std::clamp(run.begin, 0, count);
    // Limited from below by `begin`, so the length reserved next is never negative.
    const int end = std::clamp(run.end, begin, count);
    values.reserve(static_cast<size_t>(end - begin));
    for (int i = begin; i < end; ++i)
        values.push_back(static_cast<double>(minimum + points[i] * range));
    return values;
}

} // namespace autocorrelation
