/*
 * Checks that a row of floats written as text, with a tab after each value and a newline at the
 * end, reads back to the same bits.
 */
#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares representations because == treats 0.0 and -0.0 as equal and would miss a lost sign.
std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

TEST(SampleRow, EveryValueReadsBackBitIdentical)
{
    const float values[] = {1234567.0f, 16777215.0f, 0.1f, 1.2345678e-5f, -3.4e38f, 0.0f, -0.0f,
                            1e-45f,     3.4028235e38f, -1.17549435e-38f, 123456.789f, 1.0f / 3.0f};
    std::string row;
    numtext::AppendSampleRow(row, values, std::size(values));
    ASSERT_EQ(row.back(), '\n');
    ASSERT_EQ(row[row.size() - 2], '\t');

    size_t at = 0;
    for (float v : values) {
        const size_t tab = row.find('\t', at);
        ASSERT_NE(tab, std::string::npos);
        const std::string word = row.substr(at, tab - at);
        const float back = static_cast<float>(wxCLocaleTextInputStream::String2Double(std::string_view(word), '.'));
        EXPECT_EQ(Bits(back), Bits(v)) << word;
        at = tab + 1;
    }
    // After the last tab only the newline may remain.
    EXPECT_EQ(at, row.size() - 1);
}

TEST(SampleRow, LayoutAndAppending)
{
    std::string out = "x";
    const float a[] = {1.5f, -2.0f};
    numtext::AppendSampleRow(out, a, 2);
    // A count of 0 still ends a row, hence the second newline, and earlier text in the string is
    // kept.
    numtext::AppendSampleRow(out, a, 0);
    EXPECT_EQ(out, "x1.5\t-2\t\n\n");
}
