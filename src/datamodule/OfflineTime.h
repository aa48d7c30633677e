// Small time and sample-count helpers of the offline analyses over blocks.
#pragma once

#include <algorithm>
#include <cmath>

#include <wx/datetime.h>

// A double truncated towards zero; NaN gives 0 and values beyond the range of a sample index
// are pinned to it.
inline long TruncateToLong(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<long>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// (int)(seconds × rate + base), the sample position of a time measured from `base`.
inline long SecondsToSamples(double seconds, double rate, long base = 0)
{
    return TruncateToLong(seconds * rate + static_cast<double>(base));
}

// Seconds from `from` to `to` with millisecond resolution; 0 when either time is not set.
inline double OffsetSeconds(const wxDateTime& from, const wxDateTime& to)
{
    if (!from.IsValid() || !to.IsValid())
        return 0.0;
    return static_cast<double>((to - from).GetMilliseconds().GetValue()) / 1000.0;
}

// Whole seconds from `from` to `to` (truncated); 0 when either time is not set.
inline double WholeSeconds(const wxDateTime& from, const wxDateTime& to)
{
    if (!from.IsValid() || !to.IsValid())
        return 0.0;
    return static_cast<double>((to - from).GetSeconds().GetValue());
}

// A clock time plus a number of seconds, rounded to the millisecond; an unset time or a
// number of seconds that is not finite leaves it unchanged.
inline wxDateTime AddClockSeconds(const wxDateTime& t, double seconds)
{
    if (!t.IsValid() || !std::isfinite(seconds))
        return t;
    const double ms = std::floor(seconds * 1000.0 + 0.5);
    return t + wxTimeSpan::Milliseconds(wxLongLong(static_cast<wxLongLong_t>(ms)));
}

// `time` plus a number of seconds, to the millisecond; an unset time stays unset.
inline wxDateTime AddSeconds(const wxDateTime& time, double seconds)
{
    if (!time.IsValid())
        return time;
    return time + wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(std::floor(seconds * 1000.0)));
}
