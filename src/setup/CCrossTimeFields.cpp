/*
 * Moves a cross-time set-up between its fields and the record's parameters, with the entry
 * positions taken from the crosstime layout. Reading brings each number into its field's range and
 * falls back to the field's present value on NaN, so loading into a fresh object gives the
 * defaults for such entries. Writing stores the fields as they are, without a range check.
 */
#include "setup/CCrossTimeFields.h"

#include <algorithm>
#include <cmath>

#include "model/CCompChannelSettings.h"

int CCrossTimeFields::StatisticIndex(double stored)
{
    // The range is tested before truncation, so -0.5 gives the mean by this rule and 2.9 gives 2.
    if (!std::isfinite(stored) || stored < 0.0 || stored >= 3.0)
        return crosstime::STAT_MEAN;
    return static_cast<int>(stored);
}

double CCrossTimeFields::InRange(double value, double low, double high, double fallback)
{
    // NaN needs its own test because std::clamp would hand it back. Infinities are clamped:
    // +infinity as a time becomes 1e6.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

bool CCrossTimeFields::LoadExtra(const std::vector<double>& extra)
{
    using namespace crosstime;
    // Both longer and shorter lists are refused whole, before any field changes.
    if (extra.size() != EXTRA_COUNT)
        return false;
    for (int k = 0; k < VARIABLES; ++k) {
        Variable& v = var[k];
        v.statistic = StatisticIndex(extra[StatisticEntry(k)]);
        v.start = InRange(extra[WindowStartEntry(k)], 0.0, TIME_LIMIT, v.start);
        v.end = InRange(extra[WindowEndEntry(k)], 0.0, TIME_LIMIT, v.end);
    }
    to_level = InRange(extra[EXTRA_TO_LEVEL], -LEVEL_LIMIT, LEVEL_LIMIT, to_level);
    return true;
}

void CCrossTimeFields::StoreExtra(std::vector<double>& extra) const
{
    using namespace crosstime;
    // Cuts a longer list as well as filling a shorter one, so that LoadExtra accepts the result.
    extra.resize(EXTRA_COUNT, 0.0);
    for (int k = 0; k < VARIABLES; ++k) {
        extra[StatisticEntry(k)] = var[k].statistic;
        extra[WindowStartEntry(k)] = var[k].start;
        extra[WindowEndEntry(k)] = var[k].end;
    }
    extra[EXTRA_TO_LEVEL] = to_level;
}

void CCrossTimeFields::Load(const CCompChannelSettings& record)
{
    using namespace crosstime;
    duration = InRange(record.m_param[PARAM_DURATION], 0.0, TIME_LIMIT, duration);
    delay = InRange(record.m_param[PARAM_DELAY], 0.0, TIME_LIMIT, delay);
    from_level = InRange(record.m_param[PARAM_FROM_LEVEL], -LEVEL_LIMIT, LEVEL_LIMIT, from_level);
    // The result is ignored: when the list has another length, the variables and the "to" level
    // stay as they were.
    LoadExtra(record.m_extra_param);
}

void CCrossTimeFields::Store(CCompChannelSettings& record) const
{
    using namespace crosstime;
    record.m_param[PARAM_DURATION] = duration;
    record.m_param[PARAM_DELAY] = delay;
    record.m_param[PARAM_FROM_LEVEL] = from_level;
    StoreExtra(record.m_extra_param);
}
