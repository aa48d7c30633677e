/*
 * Checks the text form of a CAcquisitionSettings record, which has a header part up to END_HEADER
 * followed by a settings part up to END_ACQUISITION_SETTINGS. Records are written to strings in
 * memory, compared with literal text or read into a fresh record, and then compared field by
 * field. Reading depends on order: ReadFile goes through the header reader first, so settings
 * lines without an END_HEADER before them are swallowed. Further tests feed odd, overlong or
 * malformed text to pin what the reader ignores, caps or resets. Two tests change process-wide
 * state, the locale and the time zone, and put it back afterwards.
 */
#include "common/Clock.h"
#include "common/Constants.h"
#include "model/CAcquisitionSettings.h"
#include "support/StreamText.h"

#include <support/TestSupport.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/wfstream.h>

using testsupport::TextInput;
using testsupport::WriteToText;

namespace {

// With the default arguments no DSPL_TIME line is written; the exact-text test relies on that and
// then passes real values to see the line appear.
std::string SectionOf(const CAcquisitionSettings& s, double display = -1.0, long c1 = -1, long c2 = -1)
{
    return WriteToText([&](wxOutputStream& out) { s.WriteFile(out, display, c1, c2); });
}

// Joins the blocks as the records' own WriteHeader gives them. An expected text built this way
// pins the order, counts and BEGIN/END lines of the lists, but not the wording inside a block.
template <typename List> std::string BlocksOf(const List& records)
{
    std::string text;
    for (const auto& r : records)
        text += WriteToText([&](wxOutputStream& out) { r.WriteHeader(out); });
    return text;
}

CAcquisitionSettings HandBuilt()
{
    CAcquisitionSettings s;
    s.m_speed = 1000.0;
    s.m_num_analog_ch = 2;
    s.m_num_dac_ch = 1;
    s.m_num_din_ch = 1;
    s.m_num_dout_ch = 8;
    s.m_max_speed = 100000.0f;
    s.m_device_option = true;
    // The lists are sized from the channel counts set above, so this has to come before any
    // element of m_analog_units, m_dac_units or m_dac_settings is touched.
    s.ResizeVectorsIfNecessary(true);
    s.m_analog_units[0].m_mode_index = 0;
    s.m_analog_units[1].m_mode_index = 0;
    s.m_analog_units[1].SetTitle(wxT("Pressure"));
    s.m_analog_units[1].m_unit_name = wxT("mmHg");
    s.m_analog_units[1].m_cal_slope = 100.0;
    s.m_dac_units[0].m_mode_index = 0;
    // The computed channels are sized by hand, units and settings alike, so that both lists have
    // one entry.
    s.m_comp_units.resize(1);
    s.m_comp_settings.resize(1);
    s.m_comp_settings[0].m_label = wxT("P.Rate(Pressure)");
    s.m_comp_settings[0].m_extra_param = {1.5, 2.0};
    s.m_dac_settings[0].m_protocol = 1;
    s.m_dac_settings[0].m_amplitude = 2.5f;
    // Has to follow the mode indices. The sets it leaves are seen in the header: bits 0 and 1 for
    // analog input, bit 0 for DAC, none for digital input, which adds up to NUM_CHANNELS 3.
    s.UpdateUsedSets();
    s.m_acq_mode = 2;
    s.m_block_name = wxT("Block 1");
    s.m_sweep_count = 3;
    s.m_sweep_delay = 0.5f;
    // Written as one decimal number: 3 * 65536 + 2 = 196610.
    s.m_sweep_group = 0x00030002u;
    s.m_start_mode = 2;
    s.m_trigger_channel = 1;
    s.m_trigger_high = 1.5f;
    s.m_trigger_low = -0.25f;
    s.m_start_stimulator = 0;
    s.m_trigger_option = 3;
    s.m_start_mode_time = 0.1f;
    s.m_stop_mode = 1;
    s.m_stop_mode_time = 60.0f;
    s.m_audio_channel = 1;
    s.m_hardware_name = wxT("UnitA");
    s.m_hardware_serial = wxT("SN42");
    s.m_num_ch_points = 500;
    return s;
}

// Drops the lines that begin with one of the keys. Searching backwards from position 0 can match
// nowhere but at the start of the line, so a key in the middle of a line drops nothing. Each kept
// line gets a line feed, even a last one that had none, so both texts of a comparison must pass
// through here.
std::string WithoutLines(std::string text, const std::vector<std::string>& keys)
{
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line)) {
        bool drop = false;
        for (const std::string& key : keys)
            drop = drop || line.rfind(key, 0) == 0;
        if (!drop)
            kept += line + "\n";
    }
    return kept;
}

} // namespace

// Fixes the format byte for byte, including the blank before each tab and the order of the lines.
// Bit sets are printed at full width with the highest channel first: 62 zeros and "11" make the 64
// analog inputs, 31 zeros and "1" the 32 DAC channels, and 252 zeros and "1111" the 256 displayed
// channels. DIN units number four although m_num_din_ch is 1.
TEST(AcquisitionSettingsFile, HandBuiltRecordWritesExactText)
{
    const CAcquisitionSettings s = HandBuilt();
    const std::string zero16 = "0000000000000000";
    const std::string expected =
        "BEGIN_HEADER \n"
        "VERSION \t2.3420000076293946\n"
        "SPEED \t1000.0000000000000000\n"
        "ANALOG_CH_USED \t" + std::string(62, '0') + "11\n"
        "DAC_CHANNELS_USED \t" + std::string(31, '0') + "1\n"
        "DIN_CHANNELS_USED \t0000\n"
        "NUM_CHANNELS \t3\n"
        "NUM_CH_POINTS \t500\n"
        "BINARY_DATA \t0\n"
        "END_HEADER \n"
        "BEGIN_ACQUISITION_SETTINGS \n"
        "NUM_CH_DISPLAYED \t" + std::string(252, '0') + "1111\n"
        "ACQUISITION_MODE \t2\tBlock 1\n"
        "SWEEP_INFO \t3\t0.5000000000000000\t196610\n"
        "START_MODE \t2\t1\t1.5000000000000000\t-0.2500000000000000\t0\n"
        "TRIGGER \t3\t0.1000000014901161\n"
        "STOP_MODE \t1\t60.0000000000000000\n"
        "DEVICE_SETTINGS \t2\t1\t1\t8\t100000.0000000000000000\t1\n"
        "AIN_CH_CALIBRATION_BEGIN \t2\n" + BlocksOf(s.m_analog_units) + "AIN_CH_CALIBRATION_END \n"
        "DAC_CH_CALIBRATION_BEGIN \t1\n" + BlocksOf(s.m_dac_units) + "DAC_CH_CALIBRATION_END \n"
        "DIN_CH_CALIBRATION_BEGIN \t4\n" + BlocksOf(s.m_din_units) + "DIN_CH_CALIBRATION_END \n"
        "COMP_CH_CALIBRATION_BEGIN \t1\n" + BlocksOf(s.m_comp_units) + "COMP_CH_CALIBRATION_END \n"
        "COMP_CH_SETTINGS_BEGIN \t1\n" + BlocksOf(s.m_comp_settings) + "COMP_CH_SETTINGS_END \n"
        "DAC_SETTINGS_BEGIN \t1\n" + BlocksOf(s.m_dac_settings) + "DAC_SETTINGS_END \n"
        "AUDIO_CHANNEL:\t1\n"
        "DEVICE_NAME_SN:\tUnitA\tSN42\n"
        "END_ACQUISITION_SETTINGS \n";
    EXPECT_EQ(SectionOf(s), expected);

    // A real display time adds one line directly before AUDIO_CHANNEL, with the two further
    // numbers after it.
    const std::string with_display = SectionOf(s, 12.5, 100, 250);
    EXPECT_NE(with_display.find("DSPL_TIME:\t12.5000000000000000\t100\t250\nAUDIO_CHANNEL:"), std::string::npos);

    // Files must read the same on every machine, so a locale with a decimal comma may not change a
    // digit or a separator. Where no such locale can be set, this part is skipped.
    testsupport::CommaLocale comma;
    if (comma.Active()) {
        EXPECT_EQ(SectionOf(s), expected);
        EXPECT_EQ(SectionOf(s, 12.5, 100, 250), with_display);
    }
}

// A record read from a file must write that file again. The pass runs twice, once in the ordinary
// locale and once with a decimal comma, because both the parsing and the printing of numbers could
// follow the locale.
TEST(AcquisitionSettingsFile, WriteReadWriteGivesTheSameBytes)
{
    CAcquisitionSettings s = HandBuilt();
    s.m_start_datetime = wxDateTime(14, wxDateTime::Mar, 2024, 9, 5, 7, 123);
    // Channel 130 does not come back: the record read holds 15, the four lowest bits. The version
    // set on the next line does not come back either, which is why both lines are left out of the
    // byte comparison below.
    s.m_ch_displayed.set(130);
    s.m_version = 1.0;
    s.m_analog_units[0].AddNormalizationPoint(1.0f, 2.0f);
    const std::string first = SectionOf(s, 20.0, 5, 6);
    EXPECT_NE(first.find("STARTTIME \t2024-03-14    09:05:07     123\n"), std::string::npos);

    for (bool comma_locale : {false, true}) {
        // Held in an optional so that the locale is set in the second round alone and restored
        // when that round ends, also when it is left by continue.
        std::optional<testsupport::CommaLocale> comma;
        if (comma_locale) {
            comma.emplace();
            if (!comma->Active())
                continue;
        }
        CAcquisitionSettings back;
        double display = 0;
        long c1 = 0, c2 = 0;
        TextInput in(first);
        EXPECT_EQ(back.ReadFile(in, display, c1, c2), 0);
        EXPECT_EQ(display, 20.0);
        EXPECT_EQ(c1, 5);
        EXPECT_EQ(c2, 6);
        EXPECT_EQ(back.m_start_datetime, s.m_start_datetime);
        EXPECT_DOUBLE_EQ(back.m_version, 2.3420000076293946);
        EXPECT_EQ(back.m_ch_displayed, std::bitset<256>(15));
        EXPECT_EQ(back.m_sweep_group, 0x00030002u);
        EXPECT_EQ(back.m_analog_units.size(), 2u);
        EXPECT_EQ(back.m_comp_settings[0].m_extra_param, (std::vector<double>{1.5, 2.0}));
        EXPECT_EQ(back.m_dac_settings[0].m_amplitude, 2.5f);
        const std::string second = SectionOf(back, display, c1, c2);
        // Both sides go through the same filter, so a difference in any other line, or in their
        // order, still fails.
        EXPECT_EQ(WithoutLines(second, {"NUM_CH_DISPLAYED", "VERSION"}),
                  WithoutLines(first, {"NUM_CH_DISPLAYED", "VERSION"}));
    }
}

// Shows what the header reader does with inconsistent or unreadable values. It reports a channel
// count that does not fit the bit sets, yet still takes over the other lines.
TEST(AcquisitionSettingsFile, HeaderEdgeCases)
{
    CAcquisitionSettings s;
    s.m_num_ch_points = 77;
    TextInput mismatch("BEGIN_HEADER \nSPEED \t250.5\nANALOG_CH_USED \t11\nNUM_CHANNELS \t3\n"
                       "NUM_CH_POINTS \t -1\nBINARY_DATA \t2\nEND_HEADER \nAFTER\n");
    // Two analog bits are set but NUM_CHANNELS says 3, hence the 25. The speed, the bits and the
    // binary flag from the same text are in the record all the same.
    EXPECT_EQ(s.ReadAcquisitionHeader(mismatch), 25);
    EXPECT_EQ(s.m_speed, 250.5);
    EXPECT_EQ(s.m_analog_ch_used.to_ulong(), 3u);
    EXPECT_EQ(s.m_binary_data, 2);
    // A point count of -1 means nothing was stored, so the 77 from before the call stays. The next
    // text shows the same for 0.
    EXPECT_EQ(s.m_num_ch_points, 77);

    TextInput zero("NUM_CH_POINTS \t0\nANALOG_CH_USED \t0\nEND_HEADER \n");
    // Neither BEGIN_HEADER nor NUM_CHANNELS is needed for success; without a stated count there is
    // nothing to disagree with.
    EXPECT_EQ(s.ReadAcquisitionHeader(zero), 0);
    EXPECT_EQ(s.m_num_ch_points, 77);

    // Malformed bit texts and start times are ignored; numbers stay finite.
    CAcquisitionSettings bad;
    TextInput malformed("ANALOG_CH_USED \t10x1\nDAC_CHANNELS_USED \t\nDIN_CHANNELS_USED \t111111\n"
                        "STARTTIME \tyesterday    noon     5\nSPEED \t1e999\nVERSION \tnan\nEND_HEADER \n");
    bad.ReadAcquisitionHeader(malformed);
    // The text "10x1" is dropped as a whole instead of being used up to the x, and the five low
    // bits of a new record remain: 1 + 2 + 4 + 8 + 16 = 31.
    EXPECT_EQ(bad.m_analog_ch_used.to_ulong(), 31u);
    EXPECT_EQ(bad.m_din_ch_used.to_ulong(), 15u); // the first four of six characters
    EXPECT_FALSE(bad.m_start_datetime.IsValid());
    // 1e999 is too large for a double, so the speed is 100 and not infinity.
    EXPECT_EQ(bad.m_speed, 100.0);
    EXPECT_TRUE(std::isfinite(bad.m_version));
}

// Covers the settings lines after the header: keys inside values, empty fields, counts out of
// range and numbers that are not finite.
TEST(AcquisitionSettingsFile, SettingsPartEdgeCases)
{
    CAcquisitionSettings s;
    double display = 0;
    long c1 = 0, c2 = 0;

    // Without a header part nothing is read: the header reader consumes everything.
    TextInput no_header("BEGIN_ACQUISITION_SETTINGS \nACQUISITION_MODE \t3\tname\nEND_ACQUISITION_SETTINGS \n");
    s.m_acq_mode = 4;
    s.ReadFile(no_header, display, c1, c2);
    // Neither the 4 set before the call nor the 3 in the text is left, so a failed search for the
    // header still resets the record. Without a DSPL_TIME line the caller's variables come back as
    // 10.0 and -1.
    EXPECT_EQ(s.m_acq_mode, 0);
    EXPECT_EQ(display, 10.0);
    EXPECT_EQ(c1, -1);

    // The block name contains the key SWEEP_INFO, which must not be taken for a line of its own.
    // The real SWEEP_INFO line comes later and has blanks around its numbers.
    TextInput odd("END_HEADER \n"
                  "ACQUISITION_MODE \t1\tmy SWEEP_INFO block\n"
                  "DEVICE_NAME_SN:\t\tSN7\n"
                  "AIN_CH_CALIBRATION_BEGIN \t0\n"
                  "AIN_CH_CALIBRATION_END \n"
                  "SWEEP_INFO \t 4 \t 0.25 \n"
                  "DEVICE_SETTINGS \t-3\t2147483647\tx\t1\tinf\t7\n"
                  "END_ACQUISITION_SETTINGS \n");
    s.ReadFile(odd, display, c1, c2);
    EXPECT_EQ(s.m_block_name, wxT("my SWEEP_INFO block"));
    // Two tabs in a row act as one separator, so an empty device name moves the serial into the
    // name and leaves the serial empty.
    EXPECT_EQ(s.m_hardware_name, wxT("SN7"));
    EXPECT_EQ(s.m_hardware_serial, wxT(""));
    EXPECT_TRUE(s.m_analog_units.empty());
    EXPECT_EQ(s.m_sweep_count, 4);
    EXPECT_EQ(s.m_sweep_delay, 0.25f);
    // Counts are stored as they stand in the file, even negative ones. The limits are applied
    // where the lists are sized, as the last check shows.
    EXPECT_EQ(s.m_num_analog_ch, -3);
    // The last field was 7: any such non-zero number counts as true.
    EXPECT_TRUE(s.m_device_option);
    EXPECT_TRUE(std::isfinite(s.m_max_speed));
    s.ResizeVectorsIfNecessary(true);
    // The file asked for 2147483647 DAC channels, and sizing stops at 32.
    EXPECT_EQ(s.m_dac_units.size(), 32u);
}

// The stated count of a list is no guide to its length. Blocks are read up to the END line and the
// surplus is thrown away, so the lines after the list are still found.
TEST(AcquisitionSettingsFile, OverlongListsAreReadToTheirEndAndCapped)
{
    // The count is the largest 32-bit int while 70 blocks follow, so it must not be used as a size
    // to allocate.
    std::string text = "END_HEADER \nAIN_CH_CALIBRATION_BEGIN \t2147483647\n";
    CChannelUnitsSettings units;
    const std::string block = WriteToText([&](wxOutputStream& out) { units.WriteHeader(out); });
    for (int i = 0; i < 70; ++i)
        text += block;
    text += "AIN_CH_CALIBRATION_END \nDIN_CH_CALIBRATION_BEGIN \t9\n";
    for (int i = 0; i < 6; ++i)
        text += block;
    // An empty list with count -1 comes first, and a second list under the same key then fills the
    // settings.
    text += "DIN_CH_CALIBRATION_END \nDAC_SETTINGS_BEGIN \t-1\n";
    text += "DAC_SETTINGS_END \nDAC_SETTINGS_BEGIN \t40\n";
    CDacChannelSettings dac;
    for (int i = 0; i < 40; ++i)
        text += WriteToText([&](wxOutputStream& out) { dac.WriteHeader(out); });
    // Here the count is too small: 1 is stated, 130 blocks follow, and 128 are kept.
    text += "DAC_SETTINGS_END \nCOMP_CH_SETTINGS_BEGIN \t1\n";
    CCompChannelSettings comp;
    for (int i = 0; i < 130; ++i)
        text += WriteToText([&](wxOutputStream& out) { comp.WriteHeader(out); });
    text += "COMP_CH_SETTINGS_END \nAUDIO_CHANNEL:\t5\nEND_ACQUISITION_SETTINGS \n";

    CAcquisitionSettings s;
    double display = 0;
    long c1 = 0, c2 = 0;
    TextInput in(text);
    s.ReadFile(in, display, c1, c2);
    EXPECT_EQ(s.m_analog_units.size(), 64u);
    EXPECT_EQ(s.m_din_units.size(), 4u);
    EXPECT_EQ(s.m_dac_settings.size(), 32u);
    EXPECT_EQ(s.m_comp_settings.size(), 128u);
    // Proves that the reader was back at line level after four overlong lists.
    EXPECT_EQ(s.m_audio_channel, 5);
    // The default colour of a block without a colour line counts positions from 0.
    EXPECT_EQ(s.m_analog_units[0].m_ch_colour, wxColour(0, 0, 255));
}

// A block that names no colour gets the palette entry of its place in the list, so two such
// channels can be told apart.
TEST(AcquisitionSettingsFile, ListBlocksWithoutColourTakeTheirPositionsColour)
{
    const std::string text = "END_HEADER \nAIN_CH_CALIBRATION_BEGIN \t2\n"
                             "    GENERAL: a: Raw Ch\n    END_CHANNEL_SETTING\n"
                             "    GENERAL: b: Raw Ch\n    END_CHANNEL_SETTING\n"
                             "AIN_CH_CALIBRATION_END \n";
    CAcquisitionSettings s;
    double display = 0;
    long c1 = 0, c2 = 0;
    TextInput in(text);
    s.ReadFile(in, display, c1, c2);
    ASSERT_EQ(s.m_analog_units.size(), 2u);
    EXPECT_TRUE(s.m_analog_units[0].m_ch_colour == GraphColor[0]);
    EXPECT_TRUE(s.m_analog_units[1].m_ch_colour == GraphColor[1]);
    EXPECT_EQ(s.m_analog_units[1].GetTitle(), wxT("b"));
}

// The marks line appears when marks are set and stands directly after DEVICE_SETTINGS.
TEST(AcquisitionSettingsFile, DeviceBoundaryLine)
{
    CAcquisitionSettings s = HandBuilt();
    EXPECT_EQ(SectionOf(s).find("DEVICE_CH_MARKS"), std::string::npos);
    s.m_analog_device_marks.set(2).set(6);
    s.m_dac_device_marks.set(1);
    s.m_din_device_marks.set(1);
    const std::string text = SectionOf(s);
    // Each set is one position wider than its channel count: 65, 33 and 5 digits. Bits 2 and 6
    // give "1000100" at the right end.
    EXPECT_NE(text.find("DEVICE_SETTINGS \t2\t1\t1\t8\t100000.0000000000000000\t1\nDEVICE_CH_MARKS:\t" +
                        std::string(58, '0') + "1000100\t" + std::string(31, '0') + "10\t00010\n"),
              std::string::npos);
    CAcquisitionSettings back;
    double display = 0;
    long c1 = 0, c2 = 0;
    TextInput in(text);
    back.ReadFile(in, display, c1, c2);
    EXPECT_EQ(back.m_analog_device_marks, s.m_analog_device_marks);
    EXPECT_EQ(back.m_dac_device_marks, s.m_dac_device_marks);
    EXPECT_EQ(back.m_din_device_marks, s.m_din_device_marks);
}

// The header for a std::ostream is shorter in its numbers than the one in a file: 2.342 and 1000
// without trailing zeros. NUM_CH_POINTS is written as " -1" although the record holds 500, and the
// reader answers that by leaving its own value, here 9, alone.
TEST(AcquisitionSettingsFile, RecordingBufferHeader)
{
    CAcquisitionSettings s = HandBuilt();
    s.m_start_datetime = wxDateTime(1, wxDateTime::Jan, 2025, 23, 59, 58, 7);
    std::ostringstream out;
    ASSERT_EQ(s.WriteAcquisitionHeader(out), 0);
    EXPECT_EQ(out.str(), "BEGIN_HEADER \nVERSION \t2.342\nSTARTTIME \t2025-01-01    23:59:58     007\n"
                         "SPEED \t1000\nANALOG_CH_USED \t" + std::string(62, '0') + "11\n"
                         "DAC_CHANNELS_USED \t" + std::string(31, '0') + "1\nDIN_CHANNELS_USED \t0000\n"
                         "NUM_CHANNELS \t3\nNUM_CH_POINTS \t -1\nBINARY_DATA \t0\nEND_HEADER \n");

    CAcquisitionSettings back;
    back.m_num_ch_points = 9;
    TextInput in(out.str());
    EXPECT_EQ(back.ReadAcquisitionHeader(in), 0);
    EXPECT_EQ(back.m_speed, 1000.0);
    EXPECT_EQ(back.m_start_datetime, s.m_start_datetime);
    EXPECT_EQ(back.m_num_ch_points, 9);
    EXPECT_EQ(back.m_analog_ch_used, s.m_analog_ch_used);

    {
        // Keeps wxWidgets from logging the expected failure to open the file.
        wxLogNull quiet;
        wxFFileOutputStream closed(wxT("/nonexistent-folder/acq_setting.txt"));
        EXPECT_EQ(s.WriteAcquisitionHeader(closed), 15);
    }

    // A buffer file that never becomes ready: ten checks, nine sleeps of 50 ms, then 15.
    CVirtualClock clock(true);
    // The sleeps of the writer move this clock, so the waiting time can be checked exactly: 9 * 50
    // = 450 ms.
    CScopedClock use(clock);
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(s.WriteAcquisitionHeader(failed), 15);
    EXPECT_EQ(clock.Now(), std::chrono::milliseconds(450));
    EXPECT_TRUE(failed.str().empty());
}

// A rate whose percentages wait for the first screen recorded keeps that rule through the file;
// a block without the line (every file written before) keeps the thresholds on the axis, and a
// record read over one that waited takes the file's rule.
TEST(AcquisitionSettingsFile, PercentagesOfTheFirstScreenAreKept)
{
    CAcquisitionSettings s = HandBuilt();
    ASSERT_FALSE(s.m_comp_settings.empty());
    s.m_comp_settings[0].m_percent_of_first_data = true;
    // The copy differs from the first entry in the flag alone, so one text shows both the written
    // and the omitted line.
    s.m_comp_settings.push_back(s.m_comp_settings[0]);
    s.m_comp_settings[1].m_percent_of_first_data = false;
    s.m_comp_units.push_back(s.m_comp_units.empty() ? CChannelUnitsSettings() : s.m_comp_units[0]);
    const std::string text = SectionOf(s);
    const size_t at = text.find("    PERCENT_OF_FIRST_DATA: 1:\n");
    ASSERT_NE(at, std::string::npos);
    // The key starts four blanks after the position found, so a search from position 5 on skips
    // the first occurrence and can find nothing but a second one.
    EXPECT_EQ(text.find("PERCENT_OF_FIRST_DATA", at + 5), std::string::npos) << "written only where set";

    CAcquisitionSettings back;
    double display = 0;
    long c1 = 0, c2 = 0;
    TextInput in(text);
    ASSERT_EQ(back.ReadFile(in, display, c1, c2), 0);
    ASSERT_EQ(back.m_comp_settings.size(), 2u);
    EXPECT_TRUE(back.m_comp_settings[0].m_percent_of_first_data);
    EXPECT_FALSE(back.m_comp_settings[1].m_percent_of_first_data);

    CCompChannelSettings record;
    // Set beforehand on purpose: a reader that changed the flag only when the line is present
    // would leave it true.
    record.m_percent_of_first_data = true;
    TextInput older("    FUNCTION: 1: 0: Rate: :\n    PARAMETERS: 1000: 0: 0: 60: 3:\n  END_COMP_CHANNEL_SETTING\n");
    EXPECT_EQ(record.ReadHeader(older), 1);
    EXPECT_FALSE(record.m_percent_of_first_data);
    EXPECT_EQ(record.m_param[3], 60.0);
}

// Start times are local times: read in a zone with summer time, each gives its own moment (the
// seconds since 1970 in UTC, worked out by hand), also one after another in the same minute, on
// both sides of the change to summer time and from one day to the next at the same minute.
TEST(AcquisitionSettingsFile, StartTimesAreLocalMomentsAcrossSummerTime)
{
    const char* const before = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    // In this POSIX notation the sign is reversed: CET is one hour ahead of UTC and CEST two.
    // Summer time runs from the last Sunday of March at 02:00 to the last Sunday of October at
    // 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // In March, 01:59:59 and 03:00:00 differ by one second of real time, 1774745999 and
    // 1774746000. In October, 01:30 and 03:30 lie 10800 seconds apart, three hours instead of two.
    // The neighbouring July rows would expose an offset or a date wrongly carried over from the
    // previous call.
    const struct
    {
        const char* text;
        long long utc;
    } cases[] = {
        {"2026-07-01    12:34:56     250", 1782902096LL},
        {"2026-07-01    12:34:05     0", 1782902045LL},
        {"2026-07-02    12:34:05     0", 1782902045LL + 86400},
        {"2026-01-15    23:59:59     0", 1768517999LL},
        {"2026-03-29    01:59:59     0", 1774745999LL},
        {"2026-03-29    03:00:01     0", 1774746001LL},
        {"2026-03-29    03:00:00     0", 1774746000LL},
        {"2026-10-24    23:30:00     0", 1792877400LL},
        {"2026-10-25    01:30:00     0", 1792884600LL},
        {"2026-10-25    03:30:00     0", 1792895400LL},
    };
    for (const auto& c : cases) {
        CAcquisitionSettings s;
        TextInput in(std::string("STARTTIME \t") + c.text + "\nEND_HEADER \n");
        s.ReadAcquisitionHeader(in);
        ASSERT_TRUE(s.m_start_datetime.IsValid()) << c.text;
        EXPECT_EQ(static_cast<long long>(s.m_start_datetime.GetTicks()), c.utc) << c.text;
    }
    // The zone belongs to the whole process, so later tests need the old value, or its absence,
    // and a second tzset.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
