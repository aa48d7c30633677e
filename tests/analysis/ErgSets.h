// ERG sweeps grouped as the module groups them, for the tests of its arithmetic and its bad input.
#pragma once

#include "analysis/CErgGroups.h"

#include <deque>
#include <utility>
#include <vector>

namespace ergsets {

// A sweep's record as the data module makes it: `interval` s after the one before, in `group` at
// `position`, included.
inline CERGClassifierData SweepRecord(double interval, int group = 0, int position = 0)
{
    CERGClassifierData d;
    d.m_time_offset = interval;
    d.m_group = group;
    d.m_group_index = position;
    d.m_included = true;
    return d;
}

// Groups over the given series: sweep i holds series[i] and belongs to groups[i], each 1 s after
// the one before.
struct ErgSet
{
    explicit ErgSet(std::vector<std::deque<float>> s, std::vector<int> groups) : series(std::move(s))
    {
        std::vector<CERGClassifierData> sweeps;
        std::vector<const std::deque<float>*> data;
        for (size_t i = 0; i < series.size(); ++i) {
            sweeps.push_back(SweepRecord(1.0, groups[i], 1));
            data.push_back(&series[i]);
        }
        set.SetSweeps(sweeps, data);
        set.CreateGroupsIfMissing();
        set.AverageAllGroups();
    }
    std::vector<std::deque<float>> series;
    CErgGroups set;
};

// The a-wave's and b-wave's windows the tests read (ms).
inline const std::vector<double> kErgWindows = {10, 40, 60, 100};

} // namespace ergsets
