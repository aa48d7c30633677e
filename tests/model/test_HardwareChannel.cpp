/*
 * Drives an analog input channel, a digital input channel and the text line of a channel mode
 * through their public calls and checks exact results. Analog readings are clocked in, scaled by
 * the current slope and offset, and gathered until GetCurrentValue takes their mean and starts a
 * new one. Slope and offset come from the two calibration points of the selected mode, or from
 * points passed in directly. Refused requests return 22 and must leave the earlier state in place.
 * The later tests exchange mode lists with a caller and write a mode as a colon-separated line
 * that is read back.
 */
#include "model/CChannelMode.h"
#include "model/CHardwareChannel.h"
#include "support/StreamText.h"

#include <gtest/gtest.h>

using testsupport::WriteToText;

TEST(HardwareChannel, NewChannelCalibratesOnlyAfterModeSelection)
{
    CAnalogInChannel ch;
    EXPECT_FLOAT_EQ(ch.GetSlope(), 1.0f);
    EXPECT_FLOAT_EQ(ch.GetOffset(), 0.0f);
    // Mode 0 exists without any being pushed. Its points map raw 65535 to 5 and raw 0 to -5, so
    // the slope is (5 - -5) / 65535 and the offset -5; until it is selected, the channel passes
    // values through with slope 1 and offset 0.
    ASSERT_EQ(ch.SetCurrentChannelMode(0), 0);
    EXPECT_FLOAT_EQ(ch.GetSlope(), 10.0f / 65535.0f);
    EXPECT_FLOAT_EQ(ch.GetOffset(), -5.0f);
    EXPECT_FLOAT_EQ(ch.GetCalibratedValue(0), -5.0f);
    EXPECT_FLOAT_EQ(ch.GetCalibratedValue(65535), 5.0f);
    // The middle of the raw range is 32767.5, so no whole count gives exactly 0. The two counts
    // beside it lie half a step away, 10 / 65535 / 2, about 0.0000763, on either side.
    EXPECT_NEAR(ch.GetCalibratedValue(32768), 0.0000762939f, 1e-7);
    EXPECT_NEAR(ch.GetCalibratedValue(32767), -0.0000762939f, 1e-7);
}

TEST(HardwareChannel, MeanOfClockedReadingsRestartsAfterEachValue)
{
    CAnalogInChannel ch;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
        ch.ClockDataIn(v);
    // The mean is (1 + 2 + 3 + 4) / 4 = 2.5, and reading it empties the sum and the count.
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), 2.5f);
    // Nothing clocked in since: the mean of nothing is 0, never NaN.
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), 0.0f);
    // A leftover sum or count from the first four readings would pull this result away from 7.
    ch.ClockDataIn(7.0f);
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), 7.0f);
}

TEST(HardwareChannel, RawFormatsConvertWithoutWrapping)
{
    CAnalogInChannel ch; // slope 1, offset 0, pass-through filter
    ch.ClockDataIn_Signed_int16(-1);
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), -1.0f);
    // The same 16 bits as the signed -1 above must count as 65535 here, so the two entry points
    // cannot be swapped.
    ch.ClockDataIn_int16(static_cast<unsigned short>(-1));
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), 65535.0f);
    // A float has 24 significant bits, so 4294967295 rounds up to 4294967296. Passing through a
    // signed 32-bit integer would give -1 instead.
    ch.ClockDataIn_int32(4294967295u);
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), 4294967296.0f);

    ch.SetCurrentChannelMode(0);
    ch.ClockDataIn_int32(4294967295u);
    EXPECT_FLOAT_EQ(ch.GetCurrentValue(), 4294967296.0f * ch.GetSlope() + ch.GetOffset());
}

TEST(HardwareChannel, OversamplingFilterSettlesToTheMeanOfAConstantInput)
{
    CAnalogInChannel ch;
    ch.SetCurrentChannelMode(0);
    // The ratio is 1 / 16 = 0.0625, where the 8 matches the eight readings clocked in for each
    // value below.
    ch.SetOverSamplingRatio(1.0f / (2.0f * 8.0f));
    float value = 0.0f;
    // The filter needs time to settle, so 1600 readings go in and only the last of the 200 means
    // is checked. Raw 65535 calibrates to 5.
    for (int sample = 0; sample < 200; ++sample) {
        for (int r = 0; r < 8; ++r)
            ch.ClockDataIn_int16(65535);
        value = ch.GetCurrentValue();
    }
    EXPECT_NEAR(value, 5.0f, 1e-4);
}

TEST(HardwareChannel, ModeSelectionAndQueriesReport22WithoutAMode)
{
    CAnalogInChannel ch;
    Channel_Mode plain;
    // This leaves the channel with an empty mode list, so even the built-in mode is gone and there
    // is no current one to query.
    ch.SetNumChModes(2, 0);
    // The 99 is a marker: a refused query must not write to its output argument.
    unsigned word = 99;
    EXPECT_EQ(ch.GetCurrentUSBValueToSend(word), 22);
    EXPECT_EQ(word, 99u);
    EXPECT_EQ(ch.GetDefaultUnit(), wxT("Error"));
    EXPECT_EQ(ch.GetChannelInfoPointer(-1), nullptr);

    plain.m_usb_value = 7;
    ch.PushChannelModeSetting(plain, wxT("mV"), wxT("AC"), 300, 30, 1u, 2);
    plain.m_usb_value = 9;
    ch.PushChannelModeSetting(plain, wxT("mV"), wxT("DC"), 0, 10000, 0u, 2);
    ASSERT_EQ(ch.SetCurrentChannelMode(1), 0);
    // Indices count from 0 and only two modes were pushed, so 5 is refused and mode 1 stays
    // current.
    EXPECT_EQ(ch.SetCurrentChannelMode(5), 22);
    EXPECT_EQ(ch.GetCurrentChannelMode(), 1);
    EXPECT_EQ(ch.GetCurrentUSBValueToSend(word), 0);
    EXPECT_EQ(word, 9u);
    int hp = 0, lp = 0, gain = 0;
    // Starting at 5 makes the 0 read back below proof that the query wrote it.
    unsigned options = 5;
    EXPECT_EQ(ch.GetCurrentValues(hp, lp, gain, options), 0);
    EXPECT_EQ(hp, 0);
    EXPECT_EQ(lp, 10000);
    EXPECT_EQ(options, 0u);

    wxArrayString filters;
    ch.GetFilters(filters, 3);
    ASSERT_EQ(filters.GetCount(), 3u);
    for (const wxString& f : filters)
        EXPECT_EQ(f, wxT("NoFilter"));
}

TEST(HardwareChannel, EqualRawCalibrationPointsAreRefused)
{
    CAnalogInChannel ch;
    ch.SetCurrentChannelMode(0);
    const float slope = ch.GetSlope();
    const float offset = ch.GetOffset();
    // The arguments are value and raw reading of point one, then of point two. Both raw readings
    // are 100, so the slope would be (1 - 2) / 0; the call must fail before touching slope, offset
    // or the stored points. The index -1 stands for the current mode.
    EXPECT_EQ(ch.SetCurrentSlopeOffset(-1, 1.0f, 100.0f, 2.0f, 100.0f), 22);
    EXPECT_EQ(ch.GetSlope(), slope);
    EXPECT_EQ(ch.GetOffset(), offset);
    EXPECT_EQ(ch.GetChannelInfoPointer(-1)->m_cal_raw1, 65535.0f);

    // The slope is (2 - 0) / (200 - 0) = 0.01, and the line passes through raw 0 at value 0, which
    // gives offset 0.
    EXPECT_EQ(ch.SetCurrentSlopeOffset(-1, 2.0f, 200.0f, 0.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(ch.GetSlope(), 0.01f);
    EXPECT_FLOAT_EQ(ch.GetOffset(), 0.0f);

    // A damaged mode with equal raw points keeps the previous calibration.
    std::vector<CChannelMode> modes{CChannelMode(1, -1, 1, 5, -1, 5, 1, wxT("V"), wxT("bad"), 0)};
    ch.PushChannelModeSetting(Channel_Mode(), wxT("V"), wxT("x"), -1, -1, 0, 2);
    ch.SetChRecordingOptions(modes);
    ch.SetCurrentChannelMode(0);
    EXPECT_TRUE(std::isfinite(ch.GetSlope()));
    EXPECT_TRUE(std::isfinite(ch.GetCalibratedValue(3)));
}

TEST(HardwareChannel, RecordingOptionsExchange)
{
    CAnalogInChannel ch;
    ch.SetNumChModes(2, 0);
    ch.PushChannelModeSetting(Channel_Mode(), wxT("mV"), wxT("AC"), 300, 30, 0u, 2);
    ch.PushChannelModeSetting(Channel_Mode(), wxT("mV"), wxT("DC"), 0, 10000, 0u, 2);

    // Same kind of list: the channel takes the caller's (recalibrated) modes; texts untouched.
    std::vector<CChannelMode> mine{CChannelMode(1, -1, 2, 10, -2, 0, 4, wxT("mV"), wxT("Cal"), 3)};
    wxArrayString options;
    options.Add(wxT("keep"));
    // The type equals the one given with the pushes above, and that match decides the direction of
    // the exchange.
    int type = 2;
    ch.GetChRecordingOptions(options, type, mine);
    EXPECT_EQ(options.GetCount(), 1u);
    ASSERT_EQ(ch.GetModes().size(), 1u);
    EXPECT_EQ(ch.GetModes()[0].m_name, wxT("Cal"));

    // Another kind: the caller receives the channel's modes and "Off" plus the names.
    CAnalogInChannel other;
    other.SetNumChModes(2, 0);
    other.PushChannelModeSetting(Channel_Mode(), wxT("mV"), wxT("AC"), 300, 30, 0u, 3);
    other.PushChannelModeSetting(Channel_Mode(), wxT("mV"), wxT("DC"), 0, 10000, 0u, 3);
    // The caller still says 2 while this channel's modes were pushed with type 3, so type, texts
    // and modes are all overwritten, including the old "keep" entry.
    type = 2;
    other.GetChRecordingOptions(options, type, mine);
    EXPECT_EQ(type, 3);
    ASSERT_EQ(options.GetCount(), 3u);
    EXPECT_EQ(options[0], wxT("Off"));
    EXPECT_EQ(options[1], wxT("AC"));
    EXPECT_EQ(options[2], wxT("DC"));
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].m_high_pass, 300);

    // Reset must not discard the mode list or its type.
    other.Reset();
    EXPECT_EQ(other.GetChModeType(), 3);
    EXPECT_EQ(other.GetModes().size(), 2u);
}

TEST(HardwareChannel, DigitalInputOrsHalves)
{
    CDigInputChannel din;
    din.ClockDataIn_int16(3, 0);
    din.ClockDataIn_int16(5, 1);
    // Half 0 fills the low 16 bits and half 1 the high ones: 3 | (5 << 16) = 3 + 327680 = 327683.
    // Reading clears the bits, so the next read gives 0.
    EXPECT_EQ(din.GetCurrentValue(), 327683u);
    EXPECT_EQ(din.GetCurrentValue(), 0u);
    din.ClockDataIn_int32(0x80000001u);
    din.ClockDataIn_int32(2u);
    EXPECT_EQ(din.GetCurrentValue(), 0x80000003u);
}

TEST(ChannelModeLine, WritesWidenedFloatsAndReadsBack)
{
    CChannelMode mode(0.1f, -0.1f, 0.1f, 65535.0f, -0.1f, 0.0f, 3, wxT("Volts"), wxT("Record"), 4000000000u);
    // The cut-offs are kept as whole numbers, so 300.9 is cut to 300 rather than rounded.
    mode.SetFilterAndOptions(300.9f, 30.0f, 7u);
    const std::string line = WriteToText([&](wxOutputStream& s) { mode.WriteHeader(s); });
    // Floats are printed as doubles with 16 decimals, which shows the nearest float to 0.1 and
    // lets it read back unchanged. The value 4000000000 would turn negative if printed as a signed
    // 32-bit number.
    EXPECT_EQ(line, "    CHANNEL_MODE_SETTING: 0.1000000014901161: -0.1000000014901161: "
                    "0.1000000014901161: 65535.0000000000000000: -0.1000000014901161: "
                    "0.0000000000000000: 3: 300: 30: 4000000000: 7: Volts: Record:\n");

    // The starting values differ from those in the line, so the checks below can only pass on what
    // was read.
    CChannelMode back(10, -10, 10, 65535, -10, 0, 1, wxT("Volts"), wxT("BNC"), 0);
    EXPECT_EQ(back.ReadHeader(wxString::FromUTF8(line.substr(0, line.size() - 1))), 1);
    EXPECT_EQ(back.m_range_max, 0.1f);
    EXPECT_EQ(back.m_cal_value2, -0.1f);
    EXPECT_EQ(back.m_usb_value, 4000000000u);
    EXPECT_EQ(back.m_high_pass, 300);
    EXPECT_EQ(back.m_options, 7u);
    // Texts taken from a complete line keep the blank that follows the colon.
    EXPECT_EQ(back.m_units, wxT(" Volts"));
    EXPECT_EQ(back.m_name, wxT(" Record"));
}

TEST(ChannelModeLine, ShortOrDamagedLinesKeepPrefilledValues)
{
    struct Case
    {
        const char* line;
        int result;
        float range_max;
        int gain;
        const char* units;
    } cases[] = {
        {"    CHANNEL_MODE_SETTING: 1: 2: 3: 4: 5: 6: 7: 8: 9: 10: 11: Volts:", 0, 1.0f, 7, "Volts"},
        {"    CHANNEL_MODE_SETTING: 2.5", 0, 2.5f, 1, "BNCUNIT"},
        {"    CHANNEL_MODE_SETTING: 1e999: nan: : x", 0, 10.0f, 1, "BNCUNIT"},
        {"    CHANNEL_MODE_SETTING", 0, 10.0f, 1, "BNCUNIT"},
        {"", 0, 10.0f, 1, "BNCUNIT"},
    };
    // Fields read before a line breaks off are kept, as 2.5 is in the second case, while the rest
    // stay prefilled. Overflowing, non-finite, blank and non-numeric fields change nothing, and
    // each of these lines returns 0.
    for (const Case& c : cases) {
        CChannelMode mode(10, -10, 10, 65535, -10, 0, 1, wxT("BNCUNIT"), wxT("BNC"), 0);
        EXPECT_EQ(mode.ReadHeader(wxString::FromUTF8(c.line)), c.result) << c.line;
        EXPECT_EQ(mode.m_range_max, c.range_max) << c.line;
        EXPECT_TRUE(std::isfinite(mode.m_range_min)) << c.line;
        EXPECT_EQ(mode.m_gain, c.gain) << c.line;
        EXPECT_EQ(mode.m_units, wxString::FromUTF8(c.units)) << c.line;
    }
}
