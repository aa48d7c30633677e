/*
 * Checks the text form of a channel's settings by comparing strings and fields: the exact block of
 * a default record, a write and read back under a decimal-comma locale, and the reader's answers
 * to list ends and unusable numbers. BlockOf and ReadFrom carry text between record and string,
 * while WriteSetting appends a shorter summary.
 */
#include "model/CCompChannelSettings.h"

#include "CompSettingsText.h"
#include <support/TestSupport.h>

#include <gtest/gtest.h>
#include <wx/mstream.h>

TEST(CompChannelSettingsText, DefaultBlock)
{
    CCompChannelSettings s;
    EXPECT_EQ(BlockOf(s), "    FUNCTION: 0: 0: Raw: A:\n"
                          "    RAW_DATA_CH: -1: -1: -1: -1:\n"
                          "    PARAMETERS: 100.0000000000000000: 0.0000000000000000: 0.0000000000000000: "
                          "0.0000000000000000: 0.0000000000000000:\n"
                          "  END_COMP_CHANNEL_SETTING\n");
}

TEST(CompChannelSettingsText, RoundTripUnderACommaLocale)
{
    // Stays alive to the end of the test, so both the write and the read run under it; a decimal
    // comma on either side would break the match.
    testsupport::CommaLocale comma;
    CCompChannelSettings s;
    s.m_fn_type = 1;
    s.m_sub_fn_type = 2;
    s.m_label = wxT("Rate(ECG)");
    s.m_fn_str = wxT("A*2");
    s.m_raw_ch[0] = 0;
    s.m_raw_ch[1] = 1;
    s.m_param[1] = 2.5;
    s.m_extra_param = {1.5, 2.0};
    const std::string text = BlockOf(s);
    EXPECT_NE(text.find("    EXTRA_PARAM: 1.5000000000000000: 2.0000000000000000:\n"), std::string::npos);

    CCompChannelSettings back;
    // A stale extra is planted first: a read that appended instead of replacing would return {9,
    // 1.5, 2}.
    back.m_extra_param = {9.0};
    EXPECT_EQ(ReadFrom(back, text + "COMP_CH_SETTINGS_END \n"), 1);
    EXPECT_EQ(back.m_fn_type, 1);
    EXPECT_EQ(back.m_sub_fn_type, 2);
    EXPECT_EQ(back.m_label, wxT("Rate(ECG)"));
    EXPECT_EQ(back.m_fn_str, wxT("A*2"));
    EXPECT_EQ(back.m_raw_ch[1], 1);
    EXPECT_EQ(back.m_param[1], 2.5);
    EXPECT_EQ(back.m_extra_param, (std::vector<double>{1.5, 2.0}));
    EXPECT_EQ(BlockOf(back), text);
}

TEST(CompChannelSettingsText, ListEndDamageAndSummary)
{
    CCompChannelSettings s;
    s.m_extra_param = {4.0};
    EXPECT_EQ(ReadFrom(s, "COMP_CH_SETTINGS_END \n"), 0);
    EXPECT_TRUE(s.m_extra_param.empty());
    EXPECT_EQ(s.m_label, wxT("Raw"));
    EXPECT_EQ(ReadFrom(s, ""), 1);

    // Unusable numbers leave the type at 0 and the first two parameters at 100 and 0, but unusable
    // extras are dropped, so the list shrinks to {2}.
    EXPECT_EQ(ReadFrom(s, "    FUNCTION: x: 3:  lead\n    PARAMETERS: 1e999: nan: 7\n"
                          "    EXTRA_PARAM: 1e999: 2: abc:\n  END_COMP_CHANNEL_SETTING\n"),
              1);
    EXPECT_EQ(s.m_fn_type, 0);
    EXPECT_EQ(s.m_sub_fn_type, 3);
    EXPECT_EQ(s.m_label, wxT("lead"));
    EXPECT_EQ(s.m_param[0], 100.0);
    EXPECT_EQ(s.m_param[1], 0.0);
    EXPECT_EQ(s.m_param[2], 7.0);
    EXPECT_EQ(s.m_extra_param, std::vector<double>{2.0});

    CCompChannelSettings summary;
    summary.m_raw_ch[0] = 0;
    summary.m_raw_ch[1] = 1;
    summary.m_param[1] = 0.5;
    summary.m_extra_param = {3.0};
    wxString text = wxT(">");
    EXPECT_EQ(summary.WriteSetting(text), 1);
    EXPECT_EQ(text, wxT(">    FUNCTION: Raw: A:\n    Data From Channels: 0, 1, -1, -1 \n"
                        "    PARAMETERS: 0.5, 0, 0, 0 \n    EXTRA_PARAM: 3,\n"));
}
