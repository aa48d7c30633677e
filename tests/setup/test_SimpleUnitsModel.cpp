// The simple units conversion's values: the three entry modes, the change test of a read, and the
// arithmetic shared with the other units commands.
#include "setup/SimpleUnitsModel.h"

#include "model/UnitsMath.h"

#include <gtest/gtest.h>

#include <vector>

// Without cursors the two raw points are 0 and 1, so the displayed values of an identity line
// equal them.
TEST(SimpleUnitsModel, RecordWithoutCursorsShowsIdentityPointsAndTwoPointsSetTheLine)
{
    SimpleUnitsModel model;
    model.StartFromUnits(1.0, 0.0, wxT("mV"));
    SimpleUnitsModel::Texts t = model.Write(SimpleUnitsModel::TWO_POINTS);
    EXPECT_EQ(t.raw1, wxT("0.000000"));
    EXPECT_EQ(t.units1, wxT("0.000000"));
    EXPECT_EQ(t.raw2, wxT("1.000000"));
    EXPECT_EQ(t.units2, wxT("1.000000"));
    EXPECT_EQ(t.unit_name, wxT("mV"));
    t.units1 = wxT("32");
    t.units2 = wxT("212");
    t.unit_name = wxT("degF");
    model.Read(t);
    // (212 - 32) / (1 - 0) = 180, and the offset is 32 - 180 x 0 = 32.
    EXPECT_DOUBLE_EQ(model.Slope(), 180.0);
    EXPECT_DOUBLE_EQ(model.Offset(), 32.0);
    EXPECT_EQ(model.UnitName(), wxT("degF"));
}

TEST(SimpleUnitsModel, CursorValuesShowTheirRawValuesAndAnUneditedReadKeepsTheCalibration)
{
    SimpleUnitsModel model;
    // 5 and 9 are displayed values. The raw values come from inverting the line: (5 - 1) / 2 = 2
    // and (9 - 1) / 2 = 4.
    model.StartFromCursors(2.0, 1.0, wxT("V"), 5.0, 9.0);
    SimpleUnitsModel::Texts t = model.Write(SimpleUnitsModel::TWO_POINTS);
    EXPECT_EQ(t.raw1, wxT("2.000000"));
    EXPECT_EQ(t.raw2, wxT("4.000000"));
    model.Read(t);
    EXPECT_DOUBLE_EQ(model.Slope(), 2.0);
    EXPECT_DOUBLE_EQ(model.Offset(), 1.0);

    // A slope of 0 has no raw values: the displayed value less the offset stands for them.
    SimpleUnitsModel flat;
    // Inverting this line would divide by 0, so the texts are 5 - 1 = 4 and 9 - 1 = 8.
    flat.StartFromCursors(0.0, 1.0, wxT("V"), 5.0, 9.0);
    t = flat.Write(SimpleUnitsModel::TWO_POINTS);
    EXPECT_EQ(t.raw1, wxT("4.000000"));
    EXPECT_EQ(t.raw2, wxT("8.000000"));
}

// In this mode the first units text holds the offset with its sign turned, both when written and
// when read: -0.5 shows as 0.5, and a typed 2.5 is stored as -2.5.
TEST(SimpleUnitsModel, OffsetOnlyShowsTheNegatedOffsetAndKeepsTheSlope)
{
    SimpleUnitsModel model;
    model.StartFromUnits(3.0, -0.5, wxT("V"));
    SimpleUnitsModel::Texts t = model.Write(SimpleUnitsModel::OFFSET_ONLY);
    EXPECT_EQ(t.units1, wxT("0.500000"));
    t.units1 = wxT("2.5");
    model.Read(t);
    EXPECT_DOUBLE_EQ(model.Offset(), -2.5);
    EXPECT_DOUBLE_EQ(model.Slope(), 3.0);
}

TEST(SimpleUnitsModel, SwitchingModesCarriesTheEditedPointsAndEqualRawsKeepTheLine)
{
    SimpleUnitsModel model;
    model.StartFromUnits(1.0, 0.0, wxT("V"));
    SimpleUnitsModel::Texts t = model.Write(SimpleUnitsModel::TWO_POINTS);
    t.raw1 = wxT("1");
    t.units1 = wxT("5");
    t.raw2 = wxT("3");
    t.units2 = wxT("9");
    // The points (1, 5) and (3, 9) give slope (9 - 5) / (3 - 1) = 2 and offset 5 - 2 x 1 = 3.
    model.Read(t);
    // The same two text fields change meaning with the mode: here units1 carries the slope and
    // units2 the offset.
    t = model.Write(SimpleUnitsModel::SLOPE_AND_OFFSET);
    EXPECT_EQ(t.units1, wxT("2.000000"));
    EXPECT_EQ(t.units2, wxT("3.000000"));
    // Slope and offset typed, then back to two points: the points follow the new line.
    t.units1 = wxT("4");
    model.Read(t);
    t = model.Write(SimpleUnitsModel::TWO_POINTS);
    // The raw values 1 and 3 outlive the mode switch: 4 x 1 + 3 = 7 and 4 x 3 + 3 = 15.
    EXPECT_EQ(t.units1, wxT("7.000000"));
    EXPECT_EQ(t.units2, wxT("15.000000"));

    // Equal raw values would make the slope a division by 0, so the read leaves slope 4 and offset
    // 3 in place although units2 was edited.
    t.raw2 = t.raw1;
    t.units2 = wxT("100");
    model.Read(t);
    EXPECT_DOUBLE_EQ(model.Slope(), 4.0);
    EXPECT_DOUBLE_EQ(model.Offset(), 3.0);
}

TEST(SimpleUnitsModel, UnitsOffRestoresIdentityAndRestorePreviousUndoesARefusedRead)
{
    SimpleUnitsModel model;
    model.StartFromUnits(7.0, 2.0, wxT("mmHg"));
    model.UnitsOff(wxT("Volts"));
    SimpleUnitsModel::Texts t = model.Write(SimpleUnitsModel::TWO_POINTS);
    model.Read(t);
    EXPECT_DOUBLE_EQ(model.Slope(), 1.0);
    EXPECT_DOUBLE_EQ(model.Offset(), 0.0);
    EXPECT_EQ(model.UnitName(), wxT("Volts"));

    // Equal displayed values give slope 0, which the dialog refuses and takes back.
    t.units1 = wxT("3");
    t.units2 = wxT("3");
    model.Read(t);
    EXPECT_FALSE(unitsmath::IsUsableCalibration(model.Slope(), model.Offset()));
    // A read replaces the line even when the result is unusable. The caller has to check it and
    // then go back to the line held before that read.
    model.RestorePrevious();
    EXPECT_DOUBLE_EQ(model.Slope(), 1.0);
    EXPECT_DOUBLE_EQ(model.Offset(), 0.0);
    // A text that is no number reads as 0.
    t = model.Write(SimpleUnitsModel::SLOPE_AND_OFFSET);
    t.units2 = wxT("abc");
    t.units1 = wxT("2");
    model.Read(t);
    EXPECT_DOUBLE_EQ(model.Offset(), 0.0);
    EXPECT_DOUBLE_EQ(model.Slope(), 2.0);
}

TEST(UnitsRegionMean, DividesByTheSamplesSummed)
{
    // Each sample equals its index, so a mean shows directly which samples were summed.
    std::vector<double> trace(1000);
    for (size_t i = 0; i < trace.size(); ++i)
        trace[i] = static_cast<double>(i);
    const auto value = [&trace](long i) { return trace[static_cast<size_t>(i)]; };
    // 100.5 … 300.2 sums the samples 100 … 300: 201 of them, mean 200.
    EXPECT_DOUBLE_EQ(unitsmath::RegionMean(100.5, 300.2, value), 200.0);
    // The end is left out when it falls exactly on a sample: 100 to 299 are 200 samples with mean
    // 199.5.
    EXPECT_DOUBLE_EQ(unitsmath::RegionMean(100.0, 300.0, value), 199.5);
    // An empty or reversed range gives 0 instead of dividing by a count of 0.
    EXPECT_DOUBLE_EQ(unitsmath::RegionMean(300.0, 300.0, value), 0.0);
    EXPECT_DOUBLE_EQ(unitsmath::RegionMean(301.0, 300.0, value), 0.0);

    // These starting values show that a refused calibration leaves both outputs untouched.
    double slope = 7.0, offset = 8.0;
    EXPECT_FALSE(unitsmath::TwoPointCalibration(1.0, 0.0, 1.0, 100.0, slope, offset));
    EXPECT_EQ(slope, 7.0);
    EXPECT_TRUE(unitsmath::TwoPointCalibration(1.0, 0.0, 2.0, 100.0, slope, offset));
    // (100 - 0) / (2 - 1) = 100, and the offset is 0 - 100 x 1 = -100.
    EXPECT_DOUBLE_EQ(slope, 100.0);
    EXPECT_DOUBLE_EQ(offset, -100.0);
}
