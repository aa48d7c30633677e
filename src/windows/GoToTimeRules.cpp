#include "windows/GoToTimeRules.h"

#include <climits>

#include "common/NumberText.h"

namespace gototime {

long ReadField(const wxString& text)
{
    return numtext::ParseLeadingLong(text.utf8_string());
}

long TotalSeconds(long days, long hours, long minutes, long seconds)
{
    // Every term of four saturated longs fits 128 bits, and so does their sum.
    const __int128 total = static_cast<__int128>(seconds) + static_cast<__int128>(minutes) * 60 +
                           static_cast<__int128>(hours) * 3600 + static_cast<__int128>(days) * 86400;
    if (total > LONG_MAX)
        return LONG_MAX;
    if (total < LONG_MIN)
        return LONG_MIN;
    return static_cast<long>(total);
}

} // namespace gototime
