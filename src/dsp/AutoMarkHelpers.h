// Small checks the per-cycle operations share (internal to src/dsp).
#pragma once

#include <cmath>
#include <deque>

namespace automark {

// A sampling rate the operations can divide by.
inline bool UsableRate(float rate)
{
    return std::isfinite(rate) && rate > 0.0f;
}

// Sample i of a series whose bounds the caller has checked.
inline float At(const std::deque<float>& s, long i)
{
    return s[static_cast<size_t>(i)];
}

} // namespace automark
