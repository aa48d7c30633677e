// The two thresholds of a periodic channel set as percentages of a display scale: a threshold
// level and the width of the tolerance band around it, both in percent of the scale's span. The
// evaluator and the set-up turn them into the upper and lower threshold with this one rule.
#pragma once

namespace periodicthresholds {

struct Pair
{
    double upper = 0.0;
    double lower = 0.0;
};

// Level `level_percent` and band `width_percent` on the scale `minimum`..`maximum`:
// level = minimum + level% × span / 100, width = width% × span / 100, and the thresholds
// level ± width / 2.
inline Pair FromPercent(double level_percent, double width_percent, double minimum, double maximum)
{
    const double span = maximum - minimum;
    const double level = minimum + level_percent * span / 100.0;
    const double width = width_percent * span / 100.0;
    return {level + width / 2.0, level - width / 2.0};
}

} // namespace periodicthresholds
