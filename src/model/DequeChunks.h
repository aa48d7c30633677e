// Runs of a deque's samples as plain arrays: a deque is not contiguous, and code that folds or
// copies runs of samples wants pointers.
#pragma once

#include <algorithm>
#include <deque>

namespace dequechunks {

// Hands the samples of [first, last) to use(const float* p, long n) in chunks of at most N,
// copied node by node into a buffer on the stack.
template <long N, typename Use>
void ForEachChunk(std::deque<float>::const_iterator first, std::deque<float>::const_iterator last, Use use)
{
    float buffer[N];
    while (first != last) {
        const long take = std::min(static_cast<long>(last - first), N);
        std::copy(first, first + take, buffer);
        use(static_cast<const float*>(buffer), take);
        first += take;
    }
}

} // namespace dequechunks
