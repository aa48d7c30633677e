// Numbers the user types: a point or the locale's decimal separator, the whole text one number.
#include "common/NumberText.h"
#include "common/TypedNumber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// An empty optional means that the text must be refused under that locale.
struct Case
{
    const char* text;
    std::optional<double> in_c;     // under the C locale
    std::optional<double> in_comma; // under de_DE
};

// Digit grouping is refused under both locales, so "1.000,5" cannot pass as 1 or 1000.5. Blanks
// around a number are allowed, but trailing text such as the s in "2.5s" is not. Infinity, NaN,
// hexadecimal and values too large for a double (1e999) are refused as well.
const Case kCases[] = {
    {"0.5", 0.5, 0.5},
    {"0,5", {}, 0.5},
    {" -2,25 ", {}, -2.25},
    {"1e3", 1000.0, 1000.0},
    {"2,5e-1", {}, 0.25},
    {"+4", 4.0, 4.0},
    {"abc", {}, {}},
    {"", {}, {}},
    {"   ", {}, {}},
    {"2.5s", {}, {}},
    {"2,5s", {}, {}},
    {"1.000,5", {}, {}},
    {"1,000.5", {}, {}},
    {"1 000", {}, {}},
    {"2,", {}, 2.0},
    {",", {}, {}},
    {"inf", {}, {}},
    {"nan", {}, {}},
    {"1e999", {}, {}},
    {"0x10", {}, {}},
};

// The flag only picks the column of expected values; the caller must have the matching locale in
// force.
void Check(bool comma)
{
    for (const Case& c : kCases) {
        const std::optional<double> expected = comma ? c.in_comma : c.in_c;
        // No case yields -42, so finding it afterwards proves that a refused text left the
        // caller's variable untouched.
        double value = -42.0;
        EXPECT_EQ(numtext::ParseTypedNumber(c.text, value), expected.has_value()) << c.text;
        EXPECT_EQ(value, expected.value_or(-42.0)) << c.text;
        double wide = -42.0;
        EXPECT_EQ(typednumber::Read(wxString::FromUTF8(c.text), wide), expected.has_value()) << c.text;
    }
    double value = 0.0;
    // A hundred thousand digits are far beyond the range of a double, so this must be refused like
    // 1e999.
    EXPECT_FALSE(numtext::ParseTypedNumber(std::string(100000, '1'), value));
}

} // namespace

TEST(TypedNumber, PointOnlyUnderTheCLocale)
{
    EXPECT_EQ(numtext::LocaleDecimalSeparator(), '.');
    Check(false);
}

TEST(TypedNumber, CommaOrPointUnderADecimalCommaLocale)
{
    testsupport::CommaLocale comma;
    // Without the locale the comma column cannot hold, so the test ends here instead of failing
    // case by case.
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    EXPECT_EQ(numtext::LocaleDecimalSeparator(), ',');
    Check(true);
    // Files keep the C locale: the stored-value reader still stops at the comma.
    EXPECT_EQ(numtext::ParseDouble("2,5"), 2.0);
}

TEST(TypedNumber, TheRefusalNamesTheField)
{
    // The typed text is quoted without its outer blanks. An empty text gets its own wording, and
    // an empty field name drops the part that names the field.
    EXPECT_EQ(typednumber::NotANumberMessage(wxT("Delay"), wxT(" abc ")),
              wxT("\"Delay\" needs a number; \"abc\" is not one. The field keeps its value."));
    EXPECT_EQ(typednumber::NotANumberMessage(wxT("Delay"), wxT("")),
              wxT("\"Delay\" needs a number; the field was left empty. It keeps its value."));
    EXPECT_EQ(typednumber::NotANumberMessage(wxString(), wxT("x")), wxT("\"x\" is not a number. The field keeps its value."));
    // Long text is shortened.
    EXPECT_LT(typednumber::NotANumberMessage(wxT("Delay"), wxString('9', 5000)).length(), 120u);
}
