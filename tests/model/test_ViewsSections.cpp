// Function lists, saved display times and online calculation records of the views entry.
#include "model/CTvxOnlineCalcData.h"
#include "model/SectionTestHelpers.h"
#include "model/ViewsSections.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sectiontest::TextInput;
using sectiontest::Written;

TEST(FunctionList, WritesOneLinePerColumnAndReadsItBack)
{
    std::vector<FN_STRUCT> list(2);
    list[0] = {1, 4, 70, wxT("Max")};
    list[1] = {-1, 0, 55, wxT("Mean, total")};
    const std::string text = Written([&](wxOutputStream& out) { WriteFunctionList(out, FnListKind::XYWindow, list); });
    // The header carries the count, each column takes one line, and an end mark closes the list. A
    // comma separates fields, so the one inside the second title is written with a backslash;
    // unescaped, it would split the title on reading.
    EXPECT_EQ(text, "NUM_XYWIN_FN_STRUCT 2\n1, 4, 70, Max, \n-1, 0, 55, Mean\\, total, \nXYWIN_FN_STRUCT_END \n");
    // Starts longer than the saved list, so the size check below proves that reading replaces the
    // old columns instead of filling the first two.
    std::vector<FN_STRUCT> back(5);
    // The words before the header must be skipped, including one that looks like part of another
    // list's tag.
    TextInput in("stray words AWIN\n" + text);
    ASSERT_TRUE(ReadFunctionList(in, FnListKind::XYWindow, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], list[0]);
    // The title's comma is escaped and comes back.
    EXPECT_EQ(back[1].m_label, wxT("Mean, total"));
    EXPECT_EQ(back[1].m_width, 55);
}

TEST(FunctionList, CountsAreHintsAndEmptyLinesGiveZeroColumns)
{
    std::vector<FN_STRUCT> list;
    TextInput big("NUM_AWIN_FN_STRUCT 4000000000\n2, 3, 70, A, \n\nAWIN_FN_STRUCT_END \n");
    // The end mark stops the reading after two lines although the header promises 4000000000.
    // Reserving space by that number would ask for a huge block. The empty line still counts as a
    // column, with zeros and an empty title.
    ASSERT_TRUE(ReadFunctionList(big, FnListKind::AnalysisWindow, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], (FN_STRUCT{0, 0, 0, wxT("")}));

    // A smaller count leaves the extra lines to the next search.
    TextInput small("NUM_FFTWIN_FN_STRUCT 1\n2, 3, 70, A, \n9, 9, 9, B, \nFFTWIN_FN_STRUCT_END \nNEXT");
    ASSERT_TRUE(ReadFunctionList(small, FnListKind::FFTWindow, list));
    ASSERT_EQ(list.size(), 1u);
    // Reading stops right after the counted line, so the second column and the end mark are still
    // in the stream.
    EXPECT_EQ(small.Rest(), "9, 9, 9, B, \nFFTWIN_FN_STRUCT_END \nNEXT");

    // Not found: the list stays as it was and the stream is read to its end.
    TextInput none("NUM_XYWIN_FN_STRUCT 1\n1, 1, 1, x, \n");
    EXPECT_FALSE(ReadFunctionList(none, FnListKind::OnlineXY, list));
    EXPECT_EQ(list.size(), 1u);
}

TEST(DisplayTimes, RoundTripUnderACommaLocale)
{
    // This locale writes decimals with a comma. The file must keep the point, or times saved on
    // one machine could not be read on another.
    testsupport::CommaLocale comma;
    const std::vector<double> times = {0.5, 12.25, 3600.0};
    const std::string text = Written([&](wxOutputStream& out) { WriteDisplayTimes(out, times); });
    EXPECT_EQ(text, "DISPLAY_TIMES_SAVED_BEGIN \t0.5000000000000000\t 12.2500000000000000\t 3600.0000000000000000\t \n"
                    "DISPLAY_TIMES_SAVED_END \n");
    // The old 9.0 must be gone after the read, not kept in front of the loaded times.
    std::vector<double> back = {9.0};
    TextInput in("junk\n" + text);
    ASSERT_TRUE(ReadDisplayTimes(in, back));
    EXPECT_EQ(back, times);

    // Words that are not whole numbers in point notation are dropped without ending the list: x
    // and 3,5 vanish, while 2e1 gives 20. Taking the leading part of 3,5 would add a false 3. The
    // missing end mark is accepted too.
    TextInput odd("DISPLAY_TIMES_SAVED_BEGIN 1 x 2e1 3,5 -4\n");
    ASSERT_TRUE(ReadDisplayTimes(odd, back));
    EXPECT_EQ(back, (std::vector<double>{1.0, 20.0, -4.0}));
}

TEST(OnlineCalcRecord, RoundTripOfEveryKind)
{
    testsupport::CommaLocale comma;
    const OnlineCalcKind kinds[] = {OnlineCalcKind::PVLoop, OnlineCalcKind::BloodPressure,
                                    OnlineCalcKind::MetabolicCart, OnlineCalcKind::MixingChamber,
                                    OnlineCalcKind::OSB};
    for (OnlineCalcKind kind : kinds) {
        CTvxOnlineCalcData r;
        // Gives the record the number of widths that belongs to this kind, since the reader cuts
        // or fills the widths to a fixed number and another length would not come back equal.
        r.PresetData(OnlineCalcWidthCount(kind));
        r.m_calc_type = static_cast<int>(kind) + 1;
        r.m_export_choice = 2;
        r.m_group_size = 4;
        r.m_channel_ids = {0, 3, 128};
        // These values are exact in binary, so the vectors can be compared with plain equality
        // after the trip through text.
        r.m_calc_params = {1.0, 0.125, -60.5};
        r.m_column_widths[0] = 80;
        // Out of numeric order on purpose of the check: the saved order has to survive, not just
        // the set of outputs.
        r.m_selected_outputs = {3, 1};
        const std::string text = Written([&](wxOutputStream& out) { WriteOnlineCalcRecord(out, kind, r); });
        CTvxOnlineCalcData back;
        // Begins with two widths of 50 and outputs 0 and 1, so anything the reader fails to
        // replace shows up in the comparisons.
        back.PresetData(2);
        TextInput in(text);
        ASSERT_TRUE(ReadOnlineCalcRecord(in, kind, back));
        EXPECT_EQ(back.m_calc_type, r.m_calc_type);
        EXPECT_EQ(back.m_export_choice, 2);
        EXPECT_EQ(back.m_group_size, 4);
        EXPECT_EQ(back.m_channel_ids, r.m_channel_ids);
        EXPECT_EQ(back.m_calc_params, r.m_calc_params);
        EXPECT_EQ(back.m_column_widths, r.m_column_widths);
        EXPECT_EQ(back.m_selected_outputs, r.m_selected_outputs);
    }
}

TEST(OnlineCalcRecord, WidthsAreCutOrFilledAndValuesInUseLimited)
{
    std::string widths25 = "NUM_ONLINE_PVLOOP_STRUCT 1, 0, 1\nNUM_ONLINE_PVLOOP_WIDTH_VCTR, ";
    for (int i = 0; i < 25; ++i)
        widths25 += std::to_string(i) + ", ";
    widths25 += "\nONLINE_PVLOOP_STRUCT_END \n";
    CTvxOnlineCalcData pv;
    TextInput pvIn(widths25);
    ASSERT_TRUE(ReadOnlineCalcRecord(pvIn, OnlineCalcKind::PVLoop, pv));
    // 25 widths were given, numbered from 0; the first 20 are kept, so the last one is 19.
    ASSERT_EQ(pv.m_column_widths.size(), 20u);
    EXPECT_EQ(pv.m_column_widths[19], 19);

    CTvxOnlineCalcData osb;
    TextInput osbIn("NUM_ONLINE_OSB_STRUCT 5, 0, 1\nNUM_ONLINE_OSB_WIDTH_VCTR, 1, 2, 3, \nONLINE_OSB_STRUCT_END \n");
    ASSERT_TRUE(ReadOnlineCalcRecord(osbIn, OnlineCalcKind::OSB, osb));
    // Three widths were given and this kind has ten, so the other seven get the preset 50.
    EXPECT_EQ(osb.m_column_widths, (std::vector<int>{1, 2, 3, 50, 50, 50, 50, 50, 50, 50}));

    std::string values20 = "NUM_ONLINE_BP_STRUCT 2, 0, 1\nNUM_ONLINE_BP_VALUES_USED_VCTR, ";
    for (int i = 0; i < 20; ++i)
        values20 += std::to_string(i) + ", ";
    values20 += "\nONLINE_BP_STRUCT_END \n";
    CTvxOnlineCalcData bp;
    TextInput bpIn(values20);
    ASSERT_TRUE(ReadOnlineCalcRecord(bpIn, OnlineCalcKind::BloodPressure, bp));
    EXPECT_EQ(bp.m_selected_outputs.size(), 17u);

    // The writer keeps to the same limit.
    bp.m_selected_outputs.assign(20, 1);
    const std::string text = Written([&](wxOutputStream& out) { WriteOnlineCalcRecord(out, OnlineCalcKind::BloodPressure, bp); });
    size_t ones = 0;
    // The search starts at the VALUES_USED tag so that a matching number in the fields before it
    // is not counted. Without the tag both searches find nothing and the count stays 0, which
    // fails the test.
    for (size_t at = text.find("1, ", text.find("VALUES_USED")); at != std::string::npos; at = text.find("1, ", at + 1))
        ++ones;
    EXPECT_EQ(ones, 17u);
}

TEST(OnlineCalcData, ResetAndPreset)
{
    CTvxOnlineCalcData r;
    r.m_calc_type = 3;
    r.m_channel_ids = {1};
    r.m_sample_rate = 1.0;
    r.Reset();
    EXPECT_EQ(r.m_calc_type, 0);
    EXPECT_EQ(r.m_group_size, 1);
    // Reset puts back defaults that are not zero: a group size of 1 and a sample rate of 200.
    EXPECT_EQ(r.m_sample_rate, 200.0);
    EXPECT_TRUE(r.m_channel_ids.empty());
    // Presetting sizes three lists together: outputs of 0, widths of 50, and a selection that
    // names each output once in order.
    r.PresetData(3);
    EXPECT_EQ(r.m_outputs, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(r.m_column_widths, (std::vector<int>{50, 50, 50}));
    EXPECT_EQ(r.m_selected_outputs, (std::vector<int>{0, 1, 2}));
}
