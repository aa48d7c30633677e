// The cores of the metabolic set-ups: the breath band of the VO2/VCO2 channels, the rows of the
// RER types and the energy estimate's stage table.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/CCompChannelSettings.h"
#include "setup/GasBand.h"
#include "setup/RerLayout.h"
#include "setup/StageTable.h"
#include "support/TestSupport.h"

namespace {

// Parameters 1 and 2 are the band's edges in channel units, 3 and 4 its centre and full width in
// percent of the channel's range. A negative threshold marks a record whose edges count instead.
// Parameter 0 is no part of the band; its 100 is there so that a test can see it stay.
CCompChannelSettings GasRecord(double upper, double lower, double threshold, double tolerance)
{
    CCompChannelSettings record;
    record.m_fn_type = 4;
    record.m_sub_fn_type = 3;
    record.m_param[0] = 100.0;
    record.m_param[1] = upper;
    record.m_param[2] = lower;
    record.m_param[3] = threshold;
    record.m_param[4] = tolerance;
    return record;
}

// The range has to be set before ApplyToRecord, which needs it to turn percentages into edges and
// back.
CGasBand GasBandOn(float top, float bottom)
{
    CGasBand band;
    band.SetRange(top, bottom);
    return band;
}

// On a range of 0 to 20, 50 % is 10 and a tolerance of 2 % is 0.4 in all, half of it on each side:
// edges 10.2 and 9.8. Opening the record already writes them.
TEST(GasBand, NewRecordOpensInPercentWithItsEdgesWritten)
{
    CCompChannelSettings record = GasRecord(0.0, 0.0, 50.0, 2.0);
    CGasBand band = GasBandOn(20.0f, 0.0f);
    band.ApplyToRecord(record);
    EXPECT_TRUE(band.InPercent());
    EXPECT_EQ(band.Threshold(), 50.0);
    EXPECT_EQ(band.Tolerance(), 2.0);
    EXPECT_NEAR(record.m_param[1], 10.2, 1e-12);
    EXPECT_NEAR(record.m_param[2], 9.8, 1e-12);
    EXPECT_EQ(record.m_param[3], 50.0);
    float upper = 0.0f;
    float lower = 0.0f;
    // Cursors run from -1 at the bottom of the range to 1 at the top, so 10.2 lies at (10.2 - 10)
    // / 10 = 0.02.
    ASSERT_TRUE(band.Cursors(upper, lower));
    EXPECT_NEAR(upper, 0.02f, 1e-6f);
    EXPECT_NEAR(lower, -0.02f, 1e-6f);
}

// Edges 3 and 1 give the centre 2 and the width 2. On the range -10 to 10 that is (2 + 10) / 20 =
// 60 % and 2 / 20 = 10 %, which are written into the record beside the unchanged edges.
TEST(GasBand, AbsoluteRecordGetsItsPercentagesAndAnotherChannelKeepsThem)
{
    CCompChannelSettings record = GasRecord(3.0, 1.0, -1.0, -1.0);
    CGasBand band = GasBandOn(10.0f, -10.0f);
    band.ApplyToRecord(record);
    EXPECT_FALSE(band.InPercent());
    EXPECT_EQ(band.Threshold(), 2.0);
    EXPECT_EQ(band.Tolerance(), 2.0);
    EXPECT_NEAR(band.AbsoluteStep(), 0.02, 1e-12);
    EXPECT_NEAR(record.m_param[3], 60.0, 1e-9);
    EXPECT_NEAR(record.m_param[4], 10.0, 1e-9);
    EXPECT_EQ(record.m_param[1], 3.0);
    float upper = 0.0f;
    float lower = 0.0f;
    ASSERT_TRUE(band.Cursors(upper, lower));
    EXPECT_NEAR(upper, 0.3f, 1e-6f);
    EXPECT_NEAR(lower, 0.1f, 1e-6f);

    // The next gas channel takes the percentage branch on its own range.
    band.SetRange(100.0f, 0.0f);
    // The first pass replaced the -1 by 60, so the same record now opens in percent. On 0 to 100
    // the centre is 60 and the width 10, which moves the edges to 65 and 55.
    band.ApplyToRecord(record);
    EXPECT_TRUE(band.InPercent());
    EXPECT_NEAR(band.Threshold(), 60.0, 1e-9);
    EXPECT_NEAR(record.m_param[1], 65.0, 1e-9);
    EXPECT_NEAR(record.m_param[2], 55.0, 1e-9);
}

// 37.3 % of 20 is 7.46 and 4.7 % of 20 is 0.94. Switching converts what is shown, and the way back
// has to end at the percentages it started from.
TEST(GasBand, ModeSwitchesRoundTripAndStoreBothForms)
{
    CGasBand band = GasBandOn(20.0f, 0.0f);
    CCompChannelSettings record = GasRecord(0.0, 0.0, 37.3, 4.7);
    band.ApplyToRecord(record);
    ASSERT_TRUE(band.ToAbsolute());
    EXPECT_NEAR(band.Threshold(), 7.46, 1e-9);
    EXPECT_NEAR(band.Tolerance(), 0.94, 1e-9);
    ASSERT_TRUE(band.ToPercent());
    EXPECT_NEAR(band.Threshold(), 37.3, 1e-12);
    EXPECT_NEAR(band.Tolerance(), 4.7, 1e-12);

    // In percentage mode both forms are stored: the edges worked out from the range, and the
    // percentages. The latter are compared exactly, so the trip through absolute values may leave
    // no rounding error in them.
    band.Store(record);
    EXPECT_NEAR(record.m_param[1], 7.46 + 0.47, 1e-9);
    EXPECT_NEAR(record.m_param[2], 7.46 - 0.47, 1e-9);
    EXPECT_EQ(record.m_param[3], 37.3);
    EXPECT_EQ(record.m_param[4], 4.7);

    band.ToAbsolute();
    // The shown pair is in the unit of the current mode, here channel units: 5 with a width of 2
    // gives the edges 6 and 4. The percentages are stored as -1, which makes the record open in
    // absolute mode again.
    band.SetShown(5.0, 2.0);
    band.Store(record);
    EXPECT_EQ(record.m_param[1], 6.0);
    EXPECT_EQ(record.m_param[2], 4.0);
    EXPECT_EQ(record.m_param[3], -1.0);
    EXPECT_EQ(record.m_param[4], -1.0);
    EXPECT_EQ(record.m_param[0], 100.0);
}

// On -10 to 10 the cursors 0.3 and 0.1 stand at 3 and 1: centre 2 and width 2, or 60 % and 10 %.
// The margin of 1e-5 allows for cursors in single precision.
TEST(GasBand, CursorsInEitherOrderGiveTheSameBand)
{
    for (bool absolute : {false, true}) {
        for (bool swapped : {false, true}) {
            CGasBand band = GasBandOn(10.0f, -10.0f);
            CCompChannelSettings record = GasRecord(0.0, 0.0, 50.0, 2.0);
            band.ApplyToRecord(record);
            if (absolute)
                band.ToAbsolute();
            band.SetFromCursors(swapped ? 0.1f : 0.3f, swapped ? 0.3f : 0.1f);
            EXPECT_NEAR(band.Threshold(), absolute ? 2.0 : 60.0, 1e-5) << absolute << swapped;
            EXPECT_NEAR(band.Tolerance(), absolute ? 2.0 : 10.0, 1e-5) << absolute << swapped;
        }
    }
    // Cursors at the very edges are not limited.
    CGasBand band = GasBandOn(10.0f, 0.0f);
    // This band has seen no record and is in percentage mode from the start: the whole range is 50
    // % with a tolerance of 100 %.
    band.SetFromCursors(1.0f, -1.0f);
    EXPECT_EQ(band.Threshold(), 50.0);
    EXPECT_EQ(band.Tolerance(), 100.0);
}

// A range that is empty, upside down or not finite gives no scale to convert with. Each one is
// tried with a record in absolute mode (threshold -1) and one in percentage mode (50).
TEST(GasBand, EmptyOrBrokenRangeWritesNothingAndPlacesNoCursor)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Range
    {
        float top;
        float bottom;
    };
    for (Range range : {Range{5.0f, 5.0f}, Range{0.0f, 10.0f}, Range{nan, 0.0f}, Range{inf, 0.0f}}) {
        for (double threshold : {-1.0, 50.0}) {
            CGasBand band = GasBandOn(range.top, range.bottom);
            CCompChannelSettings record = GasRecord(3.0, 1.0, threshold, threshold < 0 ? -1.0 : 2.0);
            // The copy shows that opening the record changes none of its five parameters.
            const CCompChannelSettings before = record;
            band.ApplyToRecord(record);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(record.m_param[i], before.m_param[i]) << range.top << " " << threshold << " " << i;
            // The mode comes from the sign of the stored threshold alone, so it is right even
            // without a usable range.
            EXPECT_EQ(band.InPercent(), threshold >= 0.0);
            const double shown = band.Threshold();
            // A refused switch reports false and leaves the shown value in its old unit.
            EXPECT_FALSE(band.InPercent() ? band.ToAbsolute() : band.ToPercent());
            EXPECT_EQ(band.Threshold(), shown);
            float upper = 7.0f;
            float lower = 7.0f;
            EXPECT_FALSE(band.Cursors(upper, lower));
            // Cursor positions mean nothing on such a range and must not reach the band: in
            // absolute mode the edges still come out as 3 and 1 below.
            band.SetFromCursors(0.5f, 0.1f);
            // OK in percentage mode keeps the stored edges.
            band.Store(record);
            EXPECT_EQ(record.m_param[1], 3.0);
            EXPECT_EQ(record.m_param[2], 1.0);
        }
    }
}

// NaN is not negative, so it does not select absolute mode. Opening the record may leave a bad
// edge standing, but after Store all four band parameters have to be finite.
TEST(GasBand, RecordsWithValuesThatAreNotFiniteNeverGetOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A percentage that is not a number counts as percentage mode and reads as 0.
    CCompChannelSettings record = GasRecord(inf, nan, nan, 1e308);
    CGasBand band = GasBandOn(20.0f, 0.0f);
    band.ApplyToRecord(record);
    EXPECT_TRUE(band.InPercent());
    EXPECT_EQ(band.Threshold(), 0.0);
    EXPECT_TRUE(std::isnan(record.m_param[2])) << "an edge that cannot be worked out is left";
    band.Store(record);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(record.m_param[i])) << i;

    // The width 1e308 - (-1e308) is beyond a double, so no percentage can be worked out. The
    // stored -5 stays, and being negative it still marks absolute mode.
    CCompChannelSettings absolute = GasRecord(1e308, -1e308, -5.0, -1.0);
    band.ApplyToRecord(absolute);
    EXPECT_FALSE(band.InPercent());
    EXPECT_EQ(absolute.m_param[3], -5.0) << "percentages that overflow are not written";
}

// Type 0 takes two finished gas volume channels and needs no further row, type 1 adds the delta
// time, type 2 the flow rate as well. Any other type is refused with false.
TEST(RerLayout, RowsAndLabelsPerType)
{
    rerlayout::CRerRows rows;
    ASSERT_TRUE(rerlayout::RowsFor(0, rows));
    EXPECT_STREQ(rows.first_label, "VO2 Channel");
    EXPECT_STREQ(rows.second_label, "VCO2 Channel");
    EXPECT_FALSE(rows.flow_rate);
    EXPECT_FALSE(rows.delta_time);
    ASSERT_TRUE(rerlayout::RowsFor(1, rows));
    EXPECT_STREQ(rows.first_label, "O2 Channel");
    EXPECT_STREQ(rows.second_label, "CO2 Channel");
    EXPECT_FALSE(rows.flow_rate);
    EXPECT_TRUE(rows.delta_time);
    ASSERT_TRUE(rerlayout::RowsFor(2, rows));
    EXPECT_TRUE(rows.flow_rate);
    EXPECT_TRUE(rows.delta_time);
    EXPECT_FALSE(rerlayout::RowsFor(3, rows));
    EXPECT_FALSE(rerlayout::RowsFor(-1, rows));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double stored;
        int type;
    } cases[] = {{0.0, 0}, {1.9, 1}, {2.0, 2}, {-0.5, 0}, {3.0, -1}, {-1.0, -1}, {nan, -1}, {1e300, -1}};
    // The stored type is a double and loses its fraction towards zero: 1.9 is type 1, -0.5 type 0.
    // NaN and 1e300 must be sorted out before the conversion to int, which is undefined for them;
    // -1 stands for no type.
    for (const auto& c : cases)
        EXPECT_EQ(rerlayout::StoredType(c.stored), c.type) << c.stored;
}

// The first argument is the stored stage count, the second the number of stored values, two to a
// row. The larger need wins within 20 and MAX_ROWS: 30.7 gives 30, and 60 values give 30 rows
// although the count is -4.
TEST(StageTable, RowsFromStoredPairs)
{
    using stagetable::Row;
    EXPECT_EQ(stagetable::OpeningRows(0.0, 0), 20);
    EXPECT_EQ(stagetable::OpeningRows(2.0, 5), 20);
    EXPECT_EQ(stagetable::OpeningRows(30.7, 0), 30);
    EXPECT_EQ(stagetable::OpeningRows(-4.0, 60), 30) << "every stored pair gets a row";
    EXPECT_EQ(stagetable::OpeningRows(1e9, 0), stagetable::MAX_ROWS);
    EXPECT_EQ(stagetable::OpeningRows(std::numeric_limits<double>::quiet_NaN(), 0), 20);
    EXPECT_EQ(stagetable::OpeningRows(0.0, 5000), stagetable::MAX_ROWS);

    size_t dropped = 9;
    // The values alternate, duration then energy, so rows 0 and 1 are (2, 50) and (3, 100). The
    // unpaired 5 gets no row and is not counted as dropped; the remaining rows are filled with
    // "0".
    const std::vector<Row> rows = stagetable::RowsFromExtra({2, 50, 3, 100, 5}, 20, &dropped);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0][0], wxT("2.000000"));
    EXPECT_EQ(rows[0][1], wxT("50.000000"));
    EXPECT_EQ(rows[1][0], wxT("3.000000"));
    EXPECT_EQ(rows[1][1], wxT("100.000000"));
    EXPECT_EQ(rows[2][0], wxT("0"));
    EXPECT_EQ(rows[19][1], wxT("0"));
    EXPECT_EQ(dropped, 0u);

    // Ten values are five pairs; three rows hold three of them, so two are reported.
    stagetable::RowsFromExtra(std::vector<double>(10, 1.0), 3, &dropped);
    EXPECT_EQ(dropped, 2u);
}

// The 40 values fill 20 rows. A count of 5 keeps rows 0 to 4 and sets rows 5 to 19 to "0" without
// removing them.
TEST(StageTable, StageCountGrowsNeverShrinksAndResetsTheRest)
{
    using stagetable::Row;
    std::vector<Row> rows = stagetable::RowsFromExtra(std::vector<double>(40, 7.0), 20);
    stagetable::ApplyStageCount(rows, 5);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[4][0], wxT("7.000000"));
    for (size_t j = 5; j < 20; ++j)
        EXPECT_EQ(rows[j], (Row{wxT("0"), wxT("0")})) << j;

    // Growing adds rows 20 to 29 with empty cells, while the rows reset before keep their "0".
    stagetable::ApplyStageCount(rows, 30);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[19][0], wxT("0"));
    EXPECT_TRUE(rows[20][0].empty());
    EXPECT_TRUE(rows[29][1].empty());
    // Empty new rows store as zero pairs.
    std::vector<double> extra;
    ASSERT_TRUE(stagetable::ExtraFromRows(rows, extra));
    ASSERT_EQ(extra.size(), 60u);
    EXPECT_EQ(extra[0], 7.0);
    EXPECT_EQ(extra[59], 0.0);
}

// A cell is the number typed into it (an empty cell, as the rows the stage count adds, a stage of
// nothing); other text is refused with the message naming the column, and the stored stages stay.
TEST(StageTable, CellsAreTypedNumbersOthersAreRefusedAndNegativeRowsAreLeftOut)
{
    using stagetable::Row;
    struct Case
    {
        const char* text;
        bool comma; // under de_DE
        // No value means that the text must be refused.
        std::optional<double> value;
    };
    // A point is accepted under the comma locale too, but a comma only there. "nan" and the
    // overflowing "1e999" are refused like plain text.
    const Case cases[] = {
        {"0.5", false, 0.5}, {"0,5", true, 0.5},  {"0.5", true, 0.5},     {"0,5", false, {}},  {"abc", false, {}},
        {"abc", true, {}},   {"", false, 0.0},    {" \t ", true, 0.0},   {"12abc", false, {}}, {"1e999", false, {}},
        {"nan", false, {}},  {"-3", false, -3.0}, {"  2.5 ", false, 2.5},
    };
    const Row titles{wxT("Duration (min)"), wxT("Energy")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.comma ? " under de_DE" : ""));
        std::optional<testsupport::CommaLocale> comma;
        if (c.comma) {
            // The optional keeps the locale object alive to the end of this case, so that the
            // parsing below runs under it.
            comma.emplace();
            ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
        }
        const wxString text = wxString::FromUTF8(c.text);
        // The -7 shows that a refused text leaves the caller's value alone.
        double value = -7.0;
        EXPECT_EQ(stagetable::CellValue(text, value), c.value.has_value());
        EXPECT_EQ(value, c.value.value_or(-7.0));

        // The cell as the second stage's energy.
        const std::vector<Row> rows = {Row{wxT("1"), wxT("10")}, Row{wxT("2"), text}};
        // Stages already stored: a good table replaces them, a refused one must not touch them.
        std::vector<double> extra = {5, 50};
        int row = -1, column = -1;
        const wxString refusal = stagetable::TableRefusal(rows, titles, &row, &column);
        if (c.value) {
            EXPECT_EQ(refusal, wxString());
            EXPECT_TRUE(stagetable::ExtraFromRows(rows, extra));
            // A negative number is valid in a cell, but it takes its whole row out of the result,
            // the duration 2 included.
            if (*c.value >= 0.0)
                EXPECT_EQ(extra, (std::vector<double>{1, 10, 2, *c.value}));
            else
                EXPECT_EQ(extra, (std::vector<double>{1, 10})) << "a row with a negative cell is left out";
        } else {
            // The message counts rows from 1, the returned row and column from 0.
            EXPECT_EQ(refusal.utf8_string(), "\"Energy, row 2\" needs a number; \"" + std::string(c.text) +
                                                 "\" is not one. The field keeps its value.");
            EXPECT_EQ(row, 1);
            EXPECT_EQ(column, 1);
            EXPECT_FALSE(stagetable::ExtraFromRows(rows, extra));
            EXPECT_EQ(extra, (std::vector<double>{5, 50})) << "the stored stages stay";
        }
    }
    double value = 0.0;
    EXPECT_FALSE(stagetable::CellValue(wxString(5000, wxT('9')), value)) << "too large for a double";
    int row = -1, column = -1;
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message.
    EXPECT_EQ(stagetable::TableRefusal({Row{wxT("1"), wxT("2")}, Row{wxT("x"), wxT("y")}}, titles, &row, &column)
                  .utf8_string()
                  .rfind("\"Duration (min), row 2\" needs a number; \"x\"", 0),
              0u);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
}

// Equipment 0 and unknown numbers such as 7 show the energy table and, for 0, no channel rows. For
// equipment 1 the second argument decides whether the table appears beside the sensor and
// resistance channels; the labels and unit follow the equipment.
TEST(StageTable, EquipmentRows)
{
    const stagetable::CEquipmentRows power = stagetable::EquipmentRows(0, false);
    EXPECT_FALSE(power.sensor);
    EXPECT_FALSE(power.resistance);
    EXPECT_TRUE(power.table);
    EXPECT_STREQ(power.heading, "Energy");
    const stagetable::CEquipmentRows unknown = stagetable::EquipmentRows(7, false);
    EXPECT_TRUE(unknown.table);
    EXPECT_STREQ(unknown.heading, "Energy");

    const stagetable::CEquipmentRows ergometer = stagetable::EquipmentRows(1, false);
    EXPECT_TRUE(ergometer.sensor);
    EXPECT_TRUE(ergometer.resistance);
    EXPECT_FALSE(ergometer.table);
    EXPECT_STREQ(ergometer.resistance_label, "Resistance Channel");
    EXPECT_STREQ(ergometer.unit, "kp");
    EXPECT_TRUE(stagetable::EquipmentRows(1, true).table);
    EXPECT_STREQ(stagetable::EquipmentRows(1, true).heading, "Resistance");

    const stagetable::CEquipmentRows treadmill = stagetable::EquipmentRows(2, true);
    EXPECT_STREQ(treadmill.resistance_label, "Inclination Channel");
    EXPECT_STREQ(treadmill.unit, "Degrees");
    EXPECT_STREQ(treadmill.heading, "Inclination");
    EXPECT_TRUE(treadmill.table);
}

} // namespace
