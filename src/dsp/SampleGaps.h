// Samples a recording does not hold (a gap in an imported file, a channel whose expression has
// no value there) arrive as NaN or infinite values. The beat, breath and transient searches read
// such a stretch as the last value held before it (a gap at the start as the first value after
// it): a still trace, not a step to 0 that the searches would take for an upstroke, and no value
// that turns every sum and derivative after it into NaN.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace samplegaps {

// True when `v` holds a value that is not finite.
template <class Container> bool HasGap(const Container& v)
{
    for (const auto& x : v)
        if (!std::isfinite(x))
            return true;
    return false;
}

// Fills every gap of `v` with the last finite value before it (the first one after it for a gap
// at the start; 0 for a series without any). True when there was a gap.
template <class Container> bool HoldOverGaps(Container& v)
{
    std::size_t first = 0;
    while (first < v.size() && !std::isfinite(v[first]))
        ++first;
    if (first == 0 && !HasGap(v))
        return false;
    using Value = typename Container::value_type;
    const Value start = first < v.size() ? v[first] : Value(0);
    for (std::size_t i = 0; i < first; ++i)
        v[i] = start;
    for (std::size_t i = first; i < v.size(); ++i)
        if (!std::isfinite(v[i]))
            v[i] = v[i - 1];
    return true;
}

// Stretches of samples, each [from, to).
using Stretches = std::vector<std::pair<long, long>>;

// The stretches of the samples 0 to `count` - 1 where `missing(i)` holds.
template <class Missing> Stretches StretchesWhere(std::size_t count, Missing missing)
{
    Stretches stretches;
    for (std::size_t i = 0; i < count;) {
        if (!missing(i)) {
            ++i;
            continue;
        }
        const std::size_t from = i;
        while (i < count && missing(i))
            ++i;
        stretches.emplace_back(static_cast<long>(from), static_cast<long>(i));
    }
    return stretches;
}

// The gaps of `v`: its stretches of values that are not finite.
template <class Container> Stretches GapsOf(const Container& v)
{
    return StretchesWhere(v.size(), [&v](std::size_t i) { return !std::isfinite(v[i]); });
}

// True when one of `stretches` holds a sample of [a, b).
inline bool Overlaps(const Stretches& stretches, long a, long b)
{
    return std::any_of(stretches.begin(), stretches.end(),
                       [a, b](const std::pair<long, long>& s) { return s.first < b && s.second > a; });
}

// True when one of `stretches` holds every sample of [a, b).
inline bool Covers(const Stretches& stretches, long a, long b)
{
    return std::any_of(stretches.begin(), stretches.end(),
                       [a, b](const std::pair<long, long>& s) { return s.first <= a && s.second >= b; });
}

// A channel pinned at one value (a disconnected transducer, an amplifier at its rail) holds one
// number sample after sample, where a heart, a lung or a cell never stands exactly still. The
// length of the longest run of samples of [a, b) that hold one and the same value.
template <class Container> long LongestUnchanged(const Container& v, long a, long b)
{
    a = std::max(a, 0L);
    b = std::min(b, static_cast<long>(v.size()));
    long longest = 0;
    for (long i = a; i < b;) {
        long j = i + 1;
        while (j < b && v[static_cast<std::size_t>(j)] == v[static_cast<std::size_t>(i)])
            ++j;
        longest = std::max(longest, j - i);
        i = j;
    }
    return longest;
}

// True when the samples of [a, b), two at least, all hold one value.
template <class Container> bool Unchanged(const Container& v, long a, long b)
{
    a = std::max(a, 0L);
    b = std::min(b, static_cast<long>(v.size()));
    return b - a >= 2 && LongestUnchanged(v, a, b) == b - a;
}

// True when a channel whose gaps are `gaps` is pinned at one value over [a, b): its samples there
// all hold one value, and no gap holds them all (a stretch without values is no pinned channel).
template <class Container> bool PinnedBetween(const Container& v, const Stretches& gaps, long a, long b)
{
    a = std::max(a, 0L);
    b = std::min(b, static_cast<long>(v.size()));
    return !Covers(gaps, a, b) && Unchanged(v, a, b);
}

// A cycle (a beat, a breath) of [a, b) holds a pinned stretch where half of it at least does not
// change: a pause or a plateau of a living signal is shorter, and moves with its noise.
template <class Container> bool HoldsPinnedStretch(const Container& v, long a, long b)
{
    a = std::max(a, 0L);
    b = std::min(b, static_cast<long>(v.size()));
    return b - a >= 2 && 2 * LongestUnchanged(v, a, b) >= b - a;
}

} // namespace samplegaps
