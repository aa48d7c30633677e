// Display-time presets as typed and as rows: what is accepted, how rows look and read back, in
// a decimal-point and in a decimal-comma form.
#include "mainwindow/DisplayTimePresets.h"

#include <string>

#include <gtest/gtest.h>

namespace displaytimepresets {

// A refused text must also leave the output argument alone, so a caller can keep its previous
// value.
TEST(DisplayTimePresets, TypedTextIsOneFinitePositiveNumber)
{
    struct Case
    {
        const char* text;
        char decimal;
        bool accepted;
        double value;
    };
    // The smallest accepted value is 0.000001, the last decimal a row can show; 0.0000004 would be
    // written as 0.000000, which reading drops. With a decimal comma a point is still accepted,
    // but not the reverse, and never both in one text.
    const Case cases[] = {
        {"2.5", '.', true, 2.5},
        {" 10 ", '.', true, 10.0},
        {"1e3", '.', true, 1000.0},
        {"+0.5", '.', true, 0.5},
        {"0.000001", '.', true, 0.000001},
        {"2,5", ',', true, 2.5},
        {"abc", '.', false, 0},
        {"", '.', false, 0},
        {"   ", '.', false, 0},
        {"2.5s", '.', false, 0},
        {"2 5", '.', false, 0},
        {"-1", '.', false, 0},
        {"0", '.', false, 0},
        {"-0", '.', false, 0},
        {"inf", '.', false, 0},
        {"nan", '.', false, 0},
        {"1e400", '.', false, 0},
        {"0.0000001", '.', false, 0},
        {"0.0000004", '.', false, 0},
        {"2,5", '.', false, 0},
        {"2.5", ',', true, 2.5},
        {"2,5.1", ',', false, 0},
    };
    for (const Case& c : cases) {
        // Accepted values are positive, so -42 can only remain if nothing was written.
        double value = -42.0;
        EXPECT_EQ(displaytimes::ParsePreset(wxString::FromUTF8(c.text), c.decimal, value), c.accepted) << c.text;
        if (c.accepted)
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -42.0) << c.text;
    }
}

TEST(DisplayTimePresets, OverlongTextIsRefusedAndTheWidestRowStillReads)
{
    double value = 0.0;
    EXPECT_FALSE(displaytimes::ParsePreset(wxString(wxT('1'), 100000), '.', value));
    // One character past the limit is refused, although the digits alone would form a number.
    EXPECT_FALSE(displaytimes::ParsePreset(wxString(wxT('1'), displaytimes::MAX_PRESET_TEXT + 1), '.', value));
    // Whatever is accepted has a row that reads back, up to the largest doubles.
    for (const char* text : {"1e300", "1e308", "1.7976931348623157e308"}) {
        // The two largest texts may be refused, but if accepted their rows must read back. A row
        // for 1e308 has 309 digits before the point, so the limit for typed text cannot also be
        // the limit for rows.
        if (!displaytimes::ParsePreset(wxString::FromUTF8(text), '.', value))
            continue;
        wxArrayString rows;
        rows.Add(displaytimes::FormatPreset(value));
        const std::vector<double> back = displaytimes::ReadPresetRows(rows, '.');
        ASSERT_EQ(back.size(), 1u) << text;
        // The ratio is compared because at 1e300 even a tiny relative error is a huge difference.
        EXPECT_NEAR(back[0] / value, 1.0, 1e-12) << text;
    }
    ASSERT_TRUE(displaytimes::ParsePreset(wxT("1e300"), '.', value));
}

TEST(DisplayTimePresets, RowsAreSixDecimalsAndReadBackInOrder)
{
    // The C locale of the test program: a decimal point.
    EXPECT_EQ(displaytimes::LocaleDecimal(), '.');
    EXPECT_EQ(displaytimes::FormatPreset(2.5), wxT("2.500000"));
    EXPECT_EQ(displaytimes::FormatPreset(1.23456789), wxT("1.234568"));

    // Seven rows give four values: zero, the negative and nan are dropped, while the repeated 10
    // stays and the order is kept.
    wxArrayString rows;
    for (const wxChar* row : {wxT("1.234568"), wxT("10.000000"), wxT("10.000000"), wxT("0.000000"),
                                wxT("-1.000000"), wxT("nan"), wxT("0.500000")})
        rows.Add(row);
    const std::vector<double> values = displaytimes::ReadPresetRows(rows, '.');
    ASSERT_EQ(values.size(), 4u);
    EXPECT_DOUBLE_EQ(values[0], 1.234568);
    EXPECT_DOUBLE_EQ(values[1], 10.0);
    EXPECT_DOUBLE_EQ(values[2], 10.0);
    EXPECT_DOUBLE_EQ(values[3], 0.5);

    // A comma row is read with the decimal character passed in, not with that of the program's
    // locale.
    wxArrayString comma;
    comma.Add(wxT("2,500000"));
    EXPECT_EQ(displaytimes::ReadPresetRows(comma, ','), std::vector<double>{2.5});
}

} // namespace displaytimepresets
