/*
 * Checks how scale limits travel between numbers and typed text: formatting a value, reading it
 * back, and accepting or refusing a max/min pair. CheckEntries holds the expectations that must
 * not depend on the locale, so it runs once as the process starts and once under a decimal comma.
 * Three readers differ in strictness: ParseEntry takes what it can and falls back to 0, while
 * ReadNumber and ParseScale refuse the whole text and leave the caller's values alone.
 */
#include "graphs/ScaleEntry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

void CheckEntries()
{
    const wxString five = scaleentry::FormatEntry(5.0);
    EXPECT_DOUBLE_EQ(scaleentry::ParseEntry(five), 5.0) << five;
    EXPECT_DOUBLE_EQ(scaleentry::ParseEntry(scaleentry::FormatEntry(-5.0)), -5.0);
    EXPECT_DOUBLE_EQ(scaleentry::ParseEntry("abc"), 0.0);
    // ParseEntry keeps the leading number, so "12xy" gives 12; ParseScale refuses the same text
    // further down.
    EXPECT_DOUBLE_EQ(scaleentry::ParseEntry("12xy"), 12.0);
    EXPECT_DOUBLE_EQ(scaleentry::ParseEntry(""), 0.0);

    double max = 1, min = 0;
    wxString message;
    EXPECT_TRUE(scaleentry::ParseScale(" 0 ", "-2", max, min, message));
    EXPECT_DOUBLE_EQ(max, 0.0);
    EXPECT_DOUBLE_EQ(min, -2.0);
    // Text that is no number is refused, naming the entry.
    EXPECT_FALSE(scaleentry::ParseScale("abc", "-2", max, min, message));
    EXPECT_EQ(message, wxT("\"Max\" needs a number; \"abc\" is not one. The field keeps its value."));
    EXPECT_FALSE(scaleentry::ParseScale("5", "", max, min, message));
    EXPECT_EQ(message, wxT("\"Min\" needs a number; the field was left empty. It keeps its value."));
    // Each limit of 1e308 and -1e308 is finite, but their distance of 2e308 exceeds the largest
    // double, about 1.8e308. Equal and reversed limits are refused as well.
    const char* refused[][2] = {{"nan", "0"}, {"inf", "0"}, {"1e400", "0"}, {"5", "-inf"}, {"1", "1"},
                                {"-1", "1"}, {"1e308", "-1e308"}, {"12xy", "0"}, {"abc", "0"}, {"", "0"}};
    for (const auto& r : refused) {
        // Set anew for each pair, so a refusal that wrote to either output shows up.
        max = 7, min = 3;
        message.clear();
        EXPECT_FALSE(scaleentry::ParseScale(r[0], r[1], max, min, message)) << r[0] << " " << r[1];
        EXPECT_FALSE(message.empty());
        EXPECT_DOUBLE_EQ(max, 7.0);
        EXPECT_DOUBLE_EQ(min, 3.0);
    }
    // Ten thousand digits read as one (infinite) number and are refused, without harm.
    EXPECT_FALSE(scaleentry::ParseScale(wxString('9', 10000), "0", max, min, message));
    EXPECT_FALSE(scaleentry::ParseScale("1" + wxString('x', 10000), "0", max, min, message));
}

} // namespace

TEST(ScaleEntry, ReadsWholeNumbersAndRefusesBadScales)
{
    EXPECT_EQ(scaleentry::FormatEntry(5.0), "5.000000");
    EXPECT_EQ(scaleentry::FormatEntry(-5.0), "-5.000000");
    CheckEntries();
}

// The entries are written with a decimal point under a comma locale too, and "2.5" typed there is
// 2.5, not 2.
TEST(ScaleEntry, SameUnderDecimalCommaLocale)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    EXPECT_EQ(scaleentry::FormatEntry(5.0), "5.000000");
    EXPECT_EQ(scaleentry::FormatEntry(-2.125), "-2.125000");
    EXPECT_DOUBLE_EQ(scaleentry::ParseEntry("2.5"), 2.5);
    CheckEntries();
}

TEST(ScaleEntry, WholeNumbersOnly)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    double value = 7.0;
    EXPECT_TRUE(scaleentry::ReadNumber(wxT(" 2.25 "), value));
    EXPECT_DOUBLE_EQ(value, 2.25);
    EXPECT_TRUE(scaleentry::ReadNumber(wxT("-1e-3"), value));
    EXPECT_DOUBLE_EQ(value, -0.001);
    // Typed under the comma locale, the comma is the decimal separator.
    EXPECT_TRUE(scaleentry::ReadNumber(wxT("2,5"), value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // "2,5.1" mixes both separators, and "0x10" is refused although the C library's strtod would
    // read it as 16.
    for (const char* refused : {"", "abc", "2,5.1", "12xy", "nan", "inf", "1e400", "0x10"}) {
        value = 7.0;
        EXPECT_FALSE(scaleentry::ReadNumber(wxString::FromUTF8(refused), value)) << refused;
        EXPECT_DOUBLE_EQ(value, 7.0);
    }
}
