// The telemetry receiver's settings record and its text section.
#include "devices/CQVIbisSetting.h"
#include "devices/TelemetrySettings.h"
#include "support/StreamText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::TextInput;
using testsupport::WriteToText;

// Reads into a record that already holds other values, so a reset that misses one of them shows up
// in the callers' checks. ReadFile is expected to return 1 for each text here, even an empty one
// or one without an end line.
CQVIbisSetting Read(const std::string& text)
{
    CQVIbisSetting s;
    s.m_transmitter_kind = 99; // overwritten by the reset of the read
    s.m_channel_kinds = {1, 2, 3};
    TextInput in(text);
    EXPECT_EQ(s.ReadFile(in), 1);
    return s;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line break and adds no empty line after a final one, so a caller that
    // cares about the last break must look at the text itself.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A record as the configuration dialog leaves it: twelve lists of nine values.
CQVIbisSetting DialogRecord()
{
    CQVIbisSetting s;
    s.m_transmitter_kind = 12;
    s.m_jacks_enabled = 5;
    s.m_activity_sensitivity = 3;
    s.m_channel_kinds = {4, 2, 1};
    for (int j = 0; j < 12; ++j) {
        // Subtracting from 0.0 gives a plain zero for j = 0; -0.125 * 0 would be a negative zero,
        // which prints with a minus sign and would not match the expected first list.
        s.m_cal_data.push_back({750.0, 850.0, 950.0, 1.0 / 3.0, 0.0 - 0.125 * j, 0.0, 35.0, 37.0, 1e-7 * j});
    }
    return s;
}

} // namespace

TEST(QVIbisSetting, WritesTheSectionLineByLineAndReadsItBackInAnyLocale)
{
    // Stays in scope to the end of the test, so the write and the read both run under it and must
    // still use a point as decimal mark.
    testsupport::CommaLocale comma;
    const CQVIbisSetting original = DialogRecord();
    const std::string text = WriteToText([&](wxOutputStream& out) { EXPECT_EQ(original.WriteFile(out), 1); });

    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "BEGIN_QV_IBIS_SETTING");
    EXPECT_EQ(lines[1], "TRANSMITTER_KIND: 12: ");
    EXPECT_EQ(lines[2], "JACKS_ENABLED: 5: ");
    EXPECT_EQ(lines[3], "CAL_DATA:750.0000000000000000:850.0000000000000000:950.0000000000000000:"
                        "0.3333333333333333:0.0000000000000000:0.0000000000000000:"
                        "35.0000000000000000:37.0000000000000000:0.0000000000000000:");
    // lines[3 + j] holds list j, so lines[5] is j = 2 with -0.125 * 2 = -0.25. rfind from position
    // 0 can match at the start alone, which makes it a prefix test.
    EXPECT_EQ(lines[5].rfind("CAL_DATA:750.0000000000000000:850.0000000000000000:950.0000000000000000:"
                             "0.3333333333333333:-0.2500000000000000:", 0),
              0u); // the negative fifth value of jack 3
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(lines[3 + j].rfind("CAL_DATA:", 0), 0u) << j;
    EXPECT_EQ(lines[15], "ACTIVITY_SENSITIVITY: 3");
    EXPECT_EQ(lines[16], "END_QV_IBIS_SETTING");
    EXPECT_EQ(text.back(), '\n');

    const CQVIbisSetting back = Read(text);
    EXPECT_EQ(back.m_transmitter_kind, 12);
    EXPECT_EQ(back.m_jacks_enabled, 5u);
    EXPECT_EQ(back.m_activity_sensitivity, 3);
    // The section has no line for the channel kinds, so the original's {4, 2, 1} does not come
    // back.
    EXPECT_TRUE(back.m_channel_kinds.empty());
    ASSERT_EQ(back.m_cal_data.size(), 12u);
    for (int j = 0; j < 12; ++j) {
        ASSERT_EQ(back.m_cal_data[j].size(), 9u);
        // Sixteen decimals round by at most 0.5e-16, which sets the tolerance for small values
        // such as 1e-7. For large ones the precision of a double counts instead: 950 may be off by
        // 3.8e-13.
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(back.m_cal_data[j][k], original.m_cal_data[j][k],
                        std::max(0.5e-16, 4e-16 * std::abs(original.m_cal_data[j][k]))) << j << "," << k;
    }
}

TEST(QVIbisSetting, ReadsIncompleteAndOddSections)
{
    struct Case
    {
        const char* name;
        std::string text;
        int kind;
        unsigned jacks;
        int sensitivity;
        std::vector<std::vector<double>> cal;
    };
    const std::vector<double> zeros(9, 0.0);
    // With an end line the lists stay as read; without one the record is filled up to twelve lists
    // with zeros. A list is padded or cut to nine values, a number is read up to its first unfit
    // character (1,5 gives 1), and a key without a number gives 0, not the default. A begin line
    // is not required, and lines after the end are ignored. The unsigned jacks turn -1 into
    // 0xFFFFFFFF, while the sensitivity stops at the largest int.
    const std::vector<Case> cases = {
        {"begin and end only", "BEGIN_QV_IBIS_SETTING\nEND_QV_IBIS_SETTING\n", 0, 1, 1, {}},
        {"no end", "BEGIN_QV_IBIS_SETTING\n", 0, 1, 1, std::vector<std::vector<double>>(12, zeros)},
        {"empty input", "", 0, 1, 1, std::vector<std::vector<double>>(12, zeros)},
        {"short and long lists",
         "CAL_DATA:1:2.5:-3e2:4:\nCAL_DATA:1:2:3:4:5:6:7:8:9:10:11:\nEND_QV_IBIS_SETTING",
         0, 1, 1, {{1, 2.5, -300, 4, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"empty fields and unreadable numbers",
         "CAL_DATA::x:1,5: 2 ::\r\nEND_QV_IBIS_SETTING\r\n", 0, 1, 1, {{0, 0, 1, 2, 0, 0, 0, 0, 0}}},
        {"trailing letters", "TRANSMITTER_KIND: 7x: \nEND_QV_IBIS_SETTING\n", 7, 1, 1, {}},
        {"any order, last wins",
         "ACTIVITY_SENSITIVITY: 4\nCAL_DATA:1:\nTRANSMITTER_KIND: 3: \nJACKS_ENABLED: 6: \n"
         "CAL_DATA:2:\nTRANSMITTER_KIND: 9: \nACTIVITY_SENSITIVITY: 2\nJACKS_ENABLED: 4096: \n"
         "END_QV_IBIS_SETTING\nTRANSMITTER_KIND: 1: \n",
         9, 4096, 2, {{1, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"keys without numbers", "TRANSMITTER_KIND\nJACKS_ENABLED: :\nACTIVITY_SENSITIVITY:\nEND_QV_IBIS_SETTING",
         0, 0, 0, {}},
        {"out of range values", "TRANSMITTER_KIND: -5: \nJACKS_ENABLED: -1: \nACTIVITY_SENSITIVITY: 99999999999\n"
         "END_QV_IBIS_SETTING", -5, 0xFFFFFFFFu, 2147483647, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CQVIbisSetting s = Read(c.text);
        EXPECT_EQ(s.m_transmitter_kind, c.kind);
        EXPECT_EQ(s.m_jacks_enabled, c.jacks);
        EXPECT_EQ(s.m_activity_sensitivity, c.sensitivity);
        EXPECT_EQ(s.m_cal_data, c.cal);
        EXPECT_TRUE(s.m_channel_kinds.empty());
    }
}

TEST(QVIbisSetting, ThirteenListsAreCutToTwelveOnlyWithoutEnd)
{
    std::string text = "BEGIN_QV_IBIS_SETTING\n";
    for (int j = 0; j < 13; ++j)
        text += "CAL_DATA:" + std::to_string(j) + ":\n";
    EXPECT_EQ(Read(text).m_cal_data.size(), 12u);
    // The surplus list is dropped from the back: the last one kept is j = 11.
    EXPECT_EQ(Read(text).m_cal_data.back()[0], 11.0);
    EXPECT_EQ(Read(text + "END_QV_IBIS_SETTING\n").m_cal_data.size(), 13u);
}

TEST(QVIbisSetting, SurvivesBinaryAndVeryLongLines)
{
    std::string text = "BEGIN_QV_IBIS_SETTING\n";
    for (int i = 0; i < 256; ++i)
        text += static_cast<char>(i);
    text += "\nCAL_DATA:";
    text += std::string(200000, ':');
    text += "\nCAL_DATA:" + std::string(100000, '9') + ":\x04:5:\n";
    text += "JACKS_ENABLED:\x01\x02: \n";
    const CQVIbisSetting s = Read(text);
    // Two lists are read and ten filled in, as there is no end line. The 200000 colons come first
    // and yield nine zeros, not a longer list.
    ASSERT_EQ(s.m_cal_data.size(), 12u);
    EXPECT_EQ(s.m_cal_data[0], std::vector<double>(9, 0.0));
    EXPECT_EQ(s.m_jacks_enabled, 0u);
}

TEST(QVIbisSetting, CopiesEveryField)
{
    const CQVIbisSetting a = DialogRecord();
    CQVIbisSetting b;
    b = a;
    const CQVIbisSetting c(a);
    // The braces need one element type, and &b points to a non-const record, hence the cast. b was
    // assigned and c copy-constructed, so both ways of copying are compared with a.
    for (const CQVIbisSetting* x : {static_cast<const CQVIbisSetting*>(&b), &c}) {
        EXPECT_EQ(x->m_cal_data, a.m_cal_data);
        EXPECT_EQ(x->m_transmitter_kind, a.m_transmitter_kind);
        EXPECT_EQ(x->m_jacks_enabled, a.m_jacks_enabled);
        EXPECT_EQ(x->m_channel_kinds, a.m_channel_kinds);
        EXPECT_EQ(x->m_activity_sensitivity, a.m_activity_sensitivity);
    }
}

TEST(TelemetryTransmitters, HeadlessConfirmationFillsTheKindsOfTheChosenTransmitter)
{
    struct Case
    {
        int kind;
        std::vector<int> kinds;
    };
    // The kind -1 is an accepted input with a full result of its own, so Confirm must not use the
    // kind as an index without a range check.
    const std::vector<Case> cases = {{0, {0, 5, 5}}, {4, {2, 0, 5}}, {6, {4, 5, 5}}, {8, {3, 3, 1}},
                                     {10, {2, 4, 1}}, {11, {3, 3, 3}}, {12, {4, 2, 1}},
                                     {13, {4, 2, 1}}, {14, {5, 5, 5}}, {-1, {5, 5, 5}}};
    CHeadlessTelemetryConfirmation headless;
    for (const Case& c : cases) {
        CQVIbisSetting s = DialogRecord();
        s.m_transmitter_kind = c.kind;
        // A wrong value in a list of the wrong length: the expected three kinds prove that the
        // list is replaced and not appended to.
        s.m_channel_kinds = {9};
        headless.Confirm(s);
        EXPECT_EQ(s.m_channel_kinds, c.kinds) << c.kind;
        EXPECT_EQ(s.m_transmitter_kind, c.kind);
        EXPECT_EQ(s.m_cal_data, DialogRecord().m_cal_data);
    }
    EXPECT_STREQ(GetTelemetryTransmitters()[12].name, "HD-X11");
    EXPECT_EQ(&GetTelemetrySettingsConfirmation(),
              &GetTelemetrySettingsConfirmation()); // the headless one stays in place
}
