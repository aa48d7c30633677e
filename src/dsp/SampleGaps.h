// Samples a recording does not hold (a gap in an imported file, a channel whose expression has
// no value there) arrive as NaN or infinite values. The beat, breath and transient searches read
// such a stretch as the last value held before it (a gap at the start as the first value after
// it): a still trace, not a step to 0 that the searches would take for an upstroke, and no value
// that turns every sum and derivative after it into NaN.
#pragma once

#include <cmath>
#include <cstddef>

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

} // namespace samplegaps
