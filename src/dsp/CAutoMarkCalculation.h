// Cycle detection over stored samples. The class has no state of its own; callers construct one
// around a call.
#pragma once

#include <deque>
#include <vector>

class CProgress;

class CAutoMarkCalculation
{
public:
    CAutoMarkCalculation() = default;
    virtual ~CAutoMarkCalculation() = default;

    // Peak search with hysteresis. Walks `detect` from `start` to `end` (end -1 or beyond `count`
    // means start + count; never beyond either series): samples below the upper threshold are
    // skipped; an excursion starts at a sample at or above it and lasts until `detect` falls
    // below the lower threshold (or the walk ends). For each excursion the index of the largest
    // `data` sample in it (the first of equal ones) is appended to `indexes` when it lies
    // strictly between start and end and after the previously reported index plus
    // `min_distance`. Thresholds given the wrong way round are swapped. With a progress, its
    // label shows "Found cycle# %d" for each index and the event loop gets a turn. Returns 0.
    int FindMaxVctrIndices(const std::deque<float>& data, const std::deque<float>& detect,
                           std::vector<int>& indexes, int count, float upper, float lower, int start,
                           int end, int min_distance, CProgress* progress);
};
