// The go-to-time arithmetic: fields read as base-10 longs and the total in seconds, with the
// ends of the long range saturated rather than wrapped.
#include "windows/GoToTimeRules.h"

#include <climits>

#include <gtest/gtest.h>

namespace gototimerules {

TEST(GoToTimeRules, FieldsAndTotals)
{
    struct Case
    {
        const char* days;
        const char* hours;
        const char* minutes;
        const char* seconds;
        long total;
    };
    const Case cases[] = {
        {"0", "0", "0", "0", 0},
        {"1", "2", "3", "4", 93784},
        {"0", "0", "90", "0", 5400},
        {"0", "0", "0", "1.5", 1},
        {"abc", "", "0", "0", 0},
        {"0", "0", "0", "12abc", 12},
        {"0", "0", "0", " 7", 7},
        {"0", "0", "1", "-10", 50},
        {"0", "+1", "-60", "0", 0},
        {"30000", "0", "0", "0", 2592000000L},
        // Fields beyond a long saturate, and so does the total.
        {"0", "0", "0", "99999999999999999999999", LONG_MAX},
        {"0", "0", "0", "-99999999999999999999999", LONG_MIN},
        {"999999999999999", "0", "0", "0", LONG_MAX},
        {"9223372036854775807", "0", "0", "-1", LONG_MAX},
        {"-9223372036854775807", "9223372036854775807", "0", "0", LONG_MIN},
        // Exact wherever the total fits, however large the terms.
        {"-1", "0", "0", "9223372036854775807", LONG_MAX - 86400},
    };
    for (const Case& c : cases) {
        const long total = gototime::TotalSeconds(gototime::ReadField(wxString::FromUTF8(c.days)),
                                                  gototime::ReadField(wxString::FromUTF8(c.hours)),
                                                  gototime::ReadField(wxString::FromUTF8(c.minutes)),
                                                  gototime::ReadField(wxString::FromUTF8(c.seconds)));
        EXPECT_EQ(total, c.total) << c.days << " " << c.hours << " " << c.minutes << " " << c.seconds;
    }
}

} // namespace gototimerules
