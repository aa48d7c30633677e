// Small checks the per-cycle operations share (internal to src/dsp).
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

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

// The centred mean over `half` samples either side of each sample of a series whose running sums
// from its first sample are `prefix` (one more than its samples); the window shrinks at the ends.
inline void CentredMeans(const std::vector<double>& prefix, long half, std::vector<double>& out)
{
    const long n = static_cast<long>(prefix.size()) - 1;
    out.assign(static_cast<size_t>(std::max(0L, n)), 0.0);
    for (long i = 0; i < n; ++i) {
        const long lo = std::max(0L, i - half);
        const long hi = std::min(n - 1, i + half);
        out[static_cast<size_t>(i)] =
            (prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)]) / static_cast<double>(hi - lo + 1);
    }
}

} // namespace automark
