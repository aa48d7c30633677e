/*
 * Pins the label, unit and analysis-name tables that the result displays share. The first test
 * walks all tables and checks sizes and gaps, the second checks that the blood pressure columns
 * repeat per channel, and the third compares chosen texts blank for blank. The last one checks
 * that the two index mappings between analysis types and analysis names undo each other and refuse
 * indexes out of range.
 */
#include "common/ResultLabels.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/translation.h>

namespace {

TEST(ResultLabels, ColumnCountsPerAnalysis)
{
    struct Expected {
        const char* analysis;
        int columns;
        bool units;
    };
    // Matched to the tables by position, so a reordered table fails as well as one of the wrong
    // size. The flag tells whether the analysis has a units table at all; without one the pointer
    // is null.
    const Expected expected[RESULT_LABEL_TABLE_COUNT] = {
        {"PV loop", 27, true},          {"Blood pressure", 115, true},
        {"ECG", 25, false},             {"Dose response", 7, false},
        {"Spike sorting", 4, false},    {"Calcium transients", 19, true},
        {"Action potentials", 16, true}, {"ERG", 8, false},
        {"Respiratory", 14, true},      {"Metabolic, breath by breath", 18, true},
        {"Metabolic, mixing chamber", 15, true}, {"OSB result bar", 10, false},
    };
    for (int i = 0; i < RESULT_LABEL_TABLE_COUNT; ++i)
    {
        const CResultLabelTables& t = RESULT_LABEL_TABLES[i];
        EXPECT_STREQ(t.analysis, expected[i].analysis);
        EXPECT_EQ(t.columns, expected[i].columns) << t.analysis;
        EXPECT_EQ(t.units != nullptr, expected[i].units) << t.analysis;
        // Every long label names something; the short labels head the columns.
        for (int c = 0; c < t.columns; ++c)
        {
            EXPECT_FALSE(t.longLabels[c].empty()) << t.analysis << " " << c;
            EXPECT_FALSE(t.shortLabels[c].empty()) << t.analysis << " " << c;
            // Only the metabolic mark columns have no unit: a table that ran short would leave
            // empty texts at its end.
            if (t.units)
            {
                // A unit must be empty exactly when the column is a "Mark" whose unit is not "-".
                // For an ordinary column the right side is false, so a unit is required; a mark
                // with "" gives true on both sides, and one with "-" gives false on both.
                EXPECT_EQ(t.units[c].empty(), t.longLabels[c] == "Mark" && t.units[c] != "-")
                    << t.analysis << " " << c;
            }
        }
    }
}

TEST(ResultLabels, BloodPressureRepeatsTheItemsPerPressureChannel)
{
    for (int k = 0; k < BP_PRESSURE_CHANNELS; ++k)
    {
        // Channels count from 0 here but from 1 in the labels, so k = 0 gives "P1:". The prefix is
        // three characters long, which is why Mid(3) below leaves the bare item name.
        const wxString prefix = wxString::Format("P%d:", k + 1);
        for (int m = 0; m < BP_ITEMS_PER_PRESSURE; ++m)
        {
            const int first = BP_FIRST_PRESSURE_COLUMN + m;
            // The channels lie one after another, each with the same items in the same order. For
            // k = 0 the column is compared with itself, which still proves that it carries the
            // "P1:" prefix.
            const int column = first + BP_ITEMS_PER_PRESSURE * k;
            EXPECT_EQ(Online_BP_Long_Labels[column], prefix + Online_BP_Long_Labels[first].Mid(3));
            EXPECT_EQ(Online_BP_Short_Labels[column], prefix + Online_BP_Short_Labels[first].Mid(3));
            EXPECT_EQ(Online_BP_Units[column], Online_BP_Units[first]);
        }
    }
    // These positions are written out as numbers. The loop above takes its columns from the
    // constants and would still agree if labels and constants shifted together; these lines would
    // not.
    EXPECT_EQ(Online_BP_Long_Labels[8], "P1:Max Pressure (Pmax)");
    EXPECT_EQ(Online_BP_Short_Labels[8], "P1:Pmax");
    EXPECT_EQ(Online_BP_Units[8], "mmHg");
    EXPECT_EQ(Online_BP_Long_Labels[111], "P4:IsoVolumetric Time");
    EXPECT_EQ(Online_BP_Short_Labels[111], "P4:IVT");
    EXPECT_EQ(Online_BP_Units[111], "msec");
    EXPECT_EQ(Online_BP_Short_Labels[112], "Mark:P");
    EXPECT_EQ(Online_BP_Units[113], "degC");
}

// Labels keep their padding blanks, units are shown as they are, and the few short labels that
// are no catalogue entries are still the stored texts.
TEST(ResultLabels, TextsAsStored)
{
    // The stored text is held by reference, so the comparison is made with the table entry itself.
    struct Case {
        const wxString& stored;
        const char* text;
    };
    const Case cases[] = {
        {Online_PVLOOP_Short_Labels[0], " # "},
        {Online_PVLOOP_Short_Labels[19], "  EA   "},
        {Online_PVLOOP_Long_Labels[8], "MIn dP/dt (dPmin)"},
        {Online_PVLOOP_Units[18], "mWatt/(uL*uL)"},
        {Online_BP_Short_Labels[0], "#"},
        {Online_BP_Short_Labels[1], "Time"},
        {Online_BP_Units[114], "-"},
        {Online_ECG_Long_Labels[2], "Heart Rate "},
        {Online_ECG_Short_Labels[13], "TP Duration"},
        {Online_CA_Short_Labels[3], " Max "},
        {Online_AP_Units[9], "mV/sec"},
        {Online_AP_Units[10], "mV"},
        {Online_RESP_Units[12], "mmHg.s/Liters"},
        {Online_RESP_Units[3], "L/min"},
        {Online_MB_Units[15], " Watts "},
        {Online_MB_Units[17], ""},
        {Online_MC_Short_Labels[7], "  REE   "},
        {Online_MC_Units[14], ""},
        {Online_OSB_Short_Labels[9], "HRV High (mWatt)"},
    };
    // Nothing is trimmed: " Max " and "Max" are different here, and a lost padding blank fails.
    for (const Case& c : cases)
        EXPECT_EQ(c.stored, c.text);
}

TEST(ResultLabels, AnalysisNamesAndTheTypeOrder)
{
    EXPECT_EQ(ANALYSIS_NAME_String[0], "PVLooP Analysis");
    EXPECT_EQ(ANALYSIS_NAME_String[6], "Neuro Analysis");
    EXPECT_EQ(ANALYSIS_NAME_String[10], "Respiratory Analysis");

    // Analysis-type index -> name of the same analysis.
    const char* byType[ANALYSIS_NAME_COUNT] = {
        "PVLooP Analysis",         "Blood Pressure Analysis",     "ECG Analysis",
        "Metabolic BYB Analysis",  "Metabolic MC Analysis",       "Dose_Response Analysis",
        "Calcium_Transients Analysis", "Action_Potential Analysis", "ERG Analysis",
        "Respiratory Analysis",    "Neuro Analysis",
    };
    for (int type = 0; type < ANALYSIS_NAME_COUNT; ++type)
    {
        // Checked before it is used as an index, since -1 would read in front of the array.
        const int name = AnalysisNameIndexForType(type);
        ASSERT_GE(name, 0);
        EXPECT_EQ(ANALYSIS_NAME_String[name], byType[type]);
        // Going there and back for each type proves that no two types share a name. Type 10, for
        // instance, is "Neuro Analysis", which stands at name index 6, and 6 must lead back to 10.
        EXPECT_EQ(AnalysisTypeForNameIndex(name), type);
    }
    // Valid indexes run from 0 to 10, so -1 and 11 are the nearest ones outside.
    EXPECT_EQ(AnalysisNameIndexForType(-1), -1);
    EXPECT_EQ(AnalysisNameIndexForType(11), -1);
    EXPECT_EQ(AnalysisTypeForNameIndex(11), -1);
}

} // namespace
