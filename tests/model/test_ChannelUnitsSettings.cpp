/*
 * Checks that a channel's units settings survive being written as text and read back, and that
 * short or damaged lines still leave usable values. The tests fill a record and turn it into text
 * with WriteHeader, or feed hand-written text to ReadHeader, then compare fields or the exact
 * block. A record can also point to a hardware channel whose modes supply its units and option
 * texts. The last test follows what passes between the two on attaching, assigning and resetting.
 */
#include "model/CChannelUnitsSettings.h"
#include "model/CHardwareChannel.h"
#include "support/StreamText.h"

#include <gtest/gtest.h>

using testsupport::TextInput;
using testsupport::WriteToText;

namespace {

std::string BlockOf(const CChannelUnitsSettings& s)
{
    return WriteToText([&](wxOutputStream& out) { s.WriteHeader(out); });
}

// The pieces after GENERAL are user title, default title, unit, default unit, slope, offset, scale
// maximum, scale minimum and mode. The mode is written one higher than m_mode_index, so the
// untouched -1 appears as 0.
const char* const DEFAULT_BLOCK =
    "    GENERAL: : Raw Ch: Volt: Volt: 1.0000000000000000: 0.0000000000000000: 5.0000000000000000: "
    "-5.0000000000000000: 0\n"
    "        CHANNEL_COLOR: 0: 0: 255:\n"
    "        CHANNEL_OPTIONS: 2: Off: Record: \n"
    "        CHANNEL_OPTION_TYPE: 0:\n"
    "    END_CHANNEL_SETTING\n";

// Gives the channel two modes, AC and DC. The tests count on this order: index 1 is DC with its
// low pass of 10000.
void DescribeBioAmp(CAnalogInChannel& ch)
{
    ch.SetNumChModes(2, 0);
    Channel_Mode m;
    m.m_usb_value = 1;
    ch.PushChannelModeSetting(m, wxT("mV"), wxT("AC"), 300, 30, 0u, 2);
    m.m_usb_value = 2;
    ch.PushChannelModeSetting(m, wxT("mV"), wxT("DC"), 0, 10000, 0u, 2);
}

} // namespace

TEST(ChannelUnitsSettings, DefaultBlockIsExactAndReadsBack)
{
    CChannelUnitsSettings s;
    EXPECT_EQ(BlockOf(s), DEFAULT_BLOCK);

    CAnalogInChannel ch;
    CChannelUnitsSettings back;
    back.SetHardwareChannel(&ch);
    // The old title and mode show that reading replaces earlier values, even where the block holds
    // an empty piece or the 0 that stands for -1.
    back.m_user_title = wxT("old");
    back.m_mode_index = 3;
    TextInput in(DEFAULT_BLOCK);
    EXPECT_TRUE(back.ReadHeader(in));
    // ReadHeader drops the attached channel, so a caller has to attach it again afterwards.
    EXPECT_EQ(back.GetHardwareChannel(), nullptr);
    EXPECT_EQ(BlockOf(back), DEFAULT_BLOCK);
    EXPECT_EQ(back.m_mode_index, -1);
    // With an empty user title, GetTitle falls back to the default title.
    EXPECT_EQ(back.GetTitle(), wxT("Raw Ch"));
}

TEST(ChannelUnitsSettings, FullRecordRoundTripWithModesAndNormalization)
{
    CAnalogInChannel ch;
    DescribeBioAmp(ch);
    CChannelUnitsSettings s;
    s.SetHardwareChannel(&ch);
    s.SetTitle(wxT("ECG"));
    s.m_unit_name = wxT("mV");
    s.m_cal_slope = 0.25;
    s.m_cal_offset = -1.5;
    s.m_mode_index = 1;
    s.m_ch_colour = wxColour(10, 20, 30);
    s.AddNormalizationPoint(1.5f, 2.5f);
    s.GetNormalizationData().m_fit_parameters = {1, 2, 3}; // fewer than five, as a damaged file leaves
    const std::string text = BlockOf(s);
    EXPECT_NE(text.find("    CHANNEL_MODE_SETTING: "), std::string::npos);
    EXPECT_NE(text.find("        NORMALIZATION_PARAMETERS: 1.0000000000000000:\t2.0000000000000000:\t"
                        "3.0000000000000000:\t\n"),
              std::string::npos);

    CChannelUnitsSettings back;
    TextInput in(text);
    ASSERT_TRUE(back.ReadHeader(in));
    EXPECT_EQ(back.GetTitle(), wxT("ECG"));
    EXPECT_EQ(back.m_unit_name, wxT("mV"));
    // Nobody set this by hand: attaching the channel replaced Volt by the mode's mV, and the block
    // carried it over.
    EXPECT_EQ(back.m_default_unit_name, wxT("mV"));
    EXPECT_EQ(back.m_cal_slope, 0.25);
    EXPECT_EQ(back.m_mode_index, 1);
    EXPECT_EQ(back.m_ch_colour, wxColour(10, 20, 30));
    ASSERT_EQ(back.m_ch_modes.size(), 2u);
    EXPECT_EQ(back.m_ch_modes[1].m_low_pass, 10000);
    // "Off" comes first, followed by one text for each of the two modes.
    EXPECT_EQ(back.m_option_names.GetCount(), 3u);
    EXPECT_EQ(back.GetNormalizationData().m_micrometer, std::vector<float>{1.5f});
    EXPECT_EQ(back.GetNormalizationData().m_force, std::vector<float>{2.5f});
    EXPECT_EQ(back.GetNormalizationData().m_fit_parameters, (std::vector<float>{1, 2, 3}));

    // Without the hardware channel the mode lines are not written; the option texts stay.
    const std::string offline = BlockOf(back);
    EXPECT_EQ(offline.find("CHANNEL_MODE_SETTING"), std::string::npos);
    EXPECT_NE(offline.find("CHANNEL_OPTIONS: 3: Off: AC: DC: "), std::string::npos);
}

TEST(ChannelUnitsSettings, ShortAndDamagedLines)
{
    CChannelUnitsSettings s;
    s.m_unit_name = wxT("mmHg");
    s.m_cal_slope = 2.0;
    s.m_scale_max = 200.0;
    s.m_mode_index = 4;
    TextInput in("    GENERAL: user: def\n"
                 "    CHANNEL_OPTIONS: 2147483647: a:b: \n"
                 "    CHANNEL_COLOR: 999: x\n"
                 "    NORMALIZATION_FORCE: 1e999:\t2:\tnan:\t3abc:\t\n"
                 "    END_CHANNEL_SETTING\n");
    ASSERT_TRUE(s.ReadHeader(in));
    EXPECT_EQ(s.m_user_title, wxT("user"));
    EXPECT_EQ(s.m_default_title, wxT("def"));
    // The GENERAL line ends after two pieces, so unit, slope and scale keep what was set before
    // the read. The mode index does not: 4 becomes 0.
    EXPECT_EQ(s.m_unit_name, wxT("mmHg"));
    EXPECT_EQ(s.m_cal_slope, 2.0);
    EXPECT_EQ(s.m_scale_max, 200.0);
    EXPECT_EQ(s.m_mode_index, 0);
    // The option count is bounded; a text with ":" is cut there and the rest shifts.
    ASSERT_EQ(s.m_option_names.GetCount(), static_cast<size_t>(CChannelUnitsSettings::MAX_OPTIONS));
    EXPECT_EQ(s.m_option_names[0], wxT("a"));
    EXPECT_EQ(s.m_option_names[1], wxT("b"));
    // 999 is held at 255, while green and blue come out as the default 0 and 255.
    EXPECT_EQ(s.m_ch_colour, wxColour(255, 0, 255));
    // Overflowing, non-numeric and half-numeric pieces are left out of the list, so 2 alone
    // remains.
    EXPECT_EQ(s.GetNormalizationData().m_force, std::vector<float>{2.0f});

    // Slope 1e999 and offset nan are refused and the old values stay. The empty piece still takes
    // the place of the maximum, so 7 lands in the minimum and 3 becomes index 2.
    TextInput numbers("    GENERAL: t: d: u: du: 1e999: nan: : 7: 3\n    END_CHANNEL_SETTING\n");
    ASSERT_TRUE(s.ReadHeader(numbers));
    EXPECT_EQ(s.m_cal_slope, 2.0);
    EXPECT_EQ(s.m_cal_offset, 0.0);
    EXPECT_EQ(s.m_scale_min, 7.0);
    EXPECT_EQ(s.m_mode_index, 2);

    // A mode line without its name piece is dropped; a complete one is kept as read.
    TextInput modes("    CHANNEL_MODE_SETTING: 1: -1: 1: 65535: -1: 0: 2: 300: 30: 5: 0: Volts:\n"
                    "    CHANNEL_MODE_SETTING: 1: -1: 1: 65535: -1: 0: 2: 300: 30: 5: 0: Volts: Record:\n"
                    "    END_CHANNEL_SETTING\n");
    ASSERT_TRUE(s.ReadHeader(modes));
    ASSERT_EQ(s.m_ch_modes.size(), 1u);
    // The blank after the separator stays in the name here, unlike in SetChannelModeVector, which
    // trims it.
    EXPECT_EQ(s.m_ch_modes[0].m_name, wxT(" Record"));
    EXPECT_EQ(s.m_ch_modes[0].m_usb_value, 5u);

    TextInput end("AIN_CH_CALIBRATION_END \n");
    // False tells the caller that the list of records has ended. A record cut off by the end of
    // the input still counts as read.
    EXPECT_FALSE(s.ReadHeader(end));
    TextInput cut("    GENERAL: cut");
    EXPECT_TRUE(s.ReadHeader(cut));
    EXPECT_EQ(s.m_user_title, wxT("cut"));
}

TEST(ChannelUnitsSettings, ModeVectorResetAndCopies)
{
    CChannelUnitsSettings s;
    std::vector<CChannelMode> modes{CChannelMode(1, -1, 1, 1, -1, 0, 1, wxT("V"), wxT("  AC"), 0),
                                    CChannelMode(1, -1, 1, 1, -1, 0, 1, wxT("V"), wxT("DC"), 0)};
    s.SetChannelModeVector(modes, true);
    ASSERT_EQ(s.m_option_names.GetCount(), 3u);
    EXPECT_EQ(s.m_option_names[0], wxT("Off"));
    EXPECT_EQ(s.m_option_names[1], wxT("AC"));
    EXPECT_EQ(s.m_option_names[2], wxT("DC"));
    EXPECT_EQ(s.m_ch_modes[0].m_name, wxT("AC"));

    CAnalogInChannel ch;
    DescribeBioAmp(ch);
    ch.SetCurrentChannelMode(1);
    s.SetHardwareChannel(&ch);
    EXPECT_EQ(s.m_default_unit_name, wxT("mV"));
    EXPECT_EQ(s.GetChModeType(), 2);

    // A copy hands its modes to the shared channel.
    CChannelUnitsSettings copy(s);
    copy.m_ch_modes[0].m_name = wxT("Recal");
    CChannelUnitsSettings other;
    // The mode was renamed after copy was built, so it is this assignment that brings "Recal" into
    // ch.
    other = copy;
    EXPECT_EQ(other.GetHardwareChannel(), &ch);
    EXPECT_EQ(ch.GetModes()[0].m_name, wxT("Recal"));

    other.m_mode_index = 1;
    other.m_cal_slope = 3.0;
    // Reset reaches into the shared channel before letting go of it: the current mode goes from 1
    // to 0 and the original mode names return. Other records attached to the same channel are
    // affected too.
    other.Reset();
    EXPECT_EQ(other.GetHardwareChannel(), nullptr);
    EXPECT_EQ(ch.GetCurrentChannelMode(), 0);
    EXPECT_EQ(ch.GetModes()[0].m_name, wxT("AC"));
    EXPECT_EQ(other.m_mode_index, -1);
    EXPECT_EQ(other.m_cal_slope, 1.0);
    EXPECT_EQ(other.m_option_names.GetCount(), 2u);
}
