// Where a cross-time channel keeps its settings in a computed-channel record. The evaluation and
// the set-up dialog both read and write the record through these positions.
#pragma once

#include <cstddef>

namespace crosstime {

// Record parameters (m_param): 0 is the sampling rate.
inline constexpr size_t PARAM_DURATION = 1;   // selection duration, seconds
inline constexpr size_t PARAM_DELAY = 2;      // initial delay, seconds
inline constexpr size_t PARAM_TRIGGER = 3;    // trigger channel id; negative: never triggers
inline constexpr size_t PARAM_FROM_LEVEL = 4; // the level the trigger channel crosses from

// Extra parameters: for variable k (0 for A … 3 for D) the statistic and its window; then the
// level the crossing goes to. A record holding any other count of extra parameters is not set up.
inline constexpr int VARIABLES = 4;
inline constexpr size_t EXTRA_COUNT = 13;
inline constexpr size_t EXTRA_TO_LEVEL = 12;
constexpr size_t StatisticEntry(int k) { return static_cast<size_t>(3 * k); }
constexpr size_t WindowStartEntry(int k) { return static_cast<size_t>(3 * k + 1); }
constexpr size_t WindowEndEntry(int k) { return static_cast<size_t>(3 * k + 2); }

// Statistics, as stored.
inline constexpr int STAT_MEAN = 0;
inline constexpr int STAT_MAXIMUM = 1;
inline constexpr int STAT_MINIMUM = 2;

} // namespace crosstime
