#include "model/MarkValues.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkValues, ReadsTheFirstNumberAfterTheKey)
{
    struct Case
    {
        const char* text;
        const char* key;
        const char* unit;
        double value;
    };
    const Case cases[] = {
        {"Baro.P.= 755mmHg Temp.= 21.5degC:", "Baro.P.=", "mmHg", 755.0},
        {"Baro.P.= 755mmHg Temp.= 21.5degC:", "Temp.=", "degC:", 21.5},
        {"Baro.P.=755mmHg", "Baro.P.=", "mmHg", 755.0},          // no blank: the first digit counts
        {"Baro.P.=\t 760", "Baro.P.=", "mmHg", 760.0},           // no unit: up to the end
        {"Temp.= 21,5degC:", "Temp.=", "degC:", 21.0},           // a comma ends the number
        {"Baro.P.= mmHg", "Baro.P.=", "mmHg", 0.0},              // key without a number
        {"note Baro.P.=", "Baro.P.=", "mmHg", 0.0},              // key at the very end
        {"Temp.= 20degC: Temp.= 30degC:", "Temp.=", "degC:", 20.0}, // repeated key: the first
        {"Baro.P.= -3.5e1mmHg", "Baro.P.=", "mmHg", -35.0},
        {"no values here", "Baro.P.=", "mmHg", 0.0},
        {"", "Temp.=", "degC:", 0.0},
        {"Baro.P.= 12mmHg", "", "mmHg", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ParseMarkValue(wxString::FromUTF8(c.text), wxString::FromUTF8(c.key),
                                        wxString::FromUTF8(c.unit)),
                         c.value);
    }
}

} // namespace
