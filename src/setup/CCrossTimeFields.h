// The values a cross-time channel's set-up shows, to and from its computed-channel record: the
// trigger (delay, duration, channel, "from" and "to" levels) and, for each of the variables A to
// D, its statistic and time window.
#pragma once

#include <vector>

#include "compute/CrossTimeLayout.h"

class CCompChannelSettings;

struct CCrossTimeFields
{
    // Ranges of the set-up's number fields: levels in the trigger channel's units, times in
    // seconds.
    static constexpr double LEVEL_LIMIT = 1.0e6;
    static constexpr double TIME_LIMIT = 1.0e6;

    struct Variable
    {
        int statistic = crosstime::STAT_MEAN;
        double start = 0.0;
        double end = 0.0;
    };

    double delay = 0.0;
    double duration = 1.0;
    double from_level = 1.0;
    double to_level = 1.0;
    Variable var[crosstime::VARIABLES];

    // The variables and the "to" level from `extra` when it holds exactly the layout's count of
    // entries; false, and those fields keep their values, otherwise.
    bool LoadExtra(const std::vector<double>& extra);
    // `extra` made exactly the layout's count of entries and filled.
    void StoreExtra(std::vector<double>& extra) const;
    // Delay, duration and "from" level from the record's parameters, and the variables as
    // LoadExtra reads them.
    void Load(const CCompChannelSettings& record);
    // The parameters and extra parameters the set-up edits; the trigger channel and the sources
    // are the channel lists' business.
    void Store(CCompChannelSettings& record) const;

    // A stored statistic as a list position: truncated, 0 ("Mean") outside 0 to 2 or not finite.
    static int StatisticIndex(double stored);
    // A stored number brought into [low, high]; `fallback` when it is not a number.
    static double InRange(double value, double low, double high, double fallback);
};
