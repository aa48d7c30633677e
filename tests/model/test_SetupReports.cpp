/*
 * Builds acquisition settings in memory and compares pieces of the two text reports made from
 * them, the general one and the ERG one. Each report call replaces the text it is given, so one
 * string serves several reports in a test. The second argument is the total recorded time; a
 * negative value makes the general report work it out from points and speed. Mode numbers and
 * indices outside their tables must still give a readable report.
 */
#include "model/CAcquisitionSettings.h"

#include <gtest/gtest.h>

namespace {

bool Has(const wxString& text, const char* piece)
{
    return text.Find(wxString::FromUTF8(piece)) != wxNOT_FOUND;
}

// The counts must be set before ResizeVectorsIfNecessary, which makes the per-channel entries that
// the lines after it index. Mode index -1 marks the first analog channel as off, and the second
// uses mode 0.
CAcquisitionSettings TwoChannels()
{
    CAcquisitionSettings s;
    s.m_num_analog_ch = 2;
    s.m_num_dac_ch = 1;
    s.m_num_din_ch = 1;
    s.ResizeVectorsIfNecessary(true);
    s.m_analog_units[0].m_mode_index = -1;
    s.m_analog_units[1].m_mode_index = 0;
    s.m_analog_units[1].m_cal_slope = 0.5;
    s.m_analog_units[1].m_unit_name = wxT("mV");
    return s;
}

} // namespace

TEST(SetupReports, GeneralReportRows)
{
    CAcquisitionSettings s = TwoChannels();
    s.m_num_ch_points = 1000;
    s.m_speed = 100.0;
    wxString text = wxT("old content");
    // With -1 the time is computed: 1000 points at a speed of 100 give the 10 sec expected below.
    s.GetGeneralProperties(text, -1.0);
    EXPECT_TRUE(text.StartsWith(wxT("Version : 2.342000\nHardware: \nHardware Serial Number: \n")));
    EXPECT_TRUE(Has(text, "Acquisition Mode : Chart\nSampling Speed : 100.000000\n"));
    EXPECT_TRUE(Has(text, "Number of Data Points Recorded per Channel : 1000\n"));
    EXPECT_TRUE(Has(text, "Start Mode : User\nStop Mode : User\nTotal Recorded Time: 10 sec\n"));
    EXPECT_TRUE(Has(text, "Analog Channel: 1 : Raw Ch :Off \n"));
    EXPECT_TRUE(Has(text, "Analog Channel: 2 : Raw Ch :Mode 1 : slope = 0.5, offset = 0 : mV \n"));
    EXPECT_TRUE(Has(text, "Stimulator Channel: 1 : Stim :Off \n"));
    EXPECT_TRUE(Has(text, "Digital Input Channel: 1 : Dig. Input :Off \n"));
    EXPECT_FALSE(Has(text, "Sweeps"));
    EXPECT_FALSE(Has(text, "Trigger Channel"));

    s.m_acq_mode = 2;
    s.m_sweep_count = 2;
    s.m_sweep_delay = 0.5f;
    // Two numbers share one word: the recording group 3 in the high 16 bits and the index 4 within
    // it in the low 16 bits.
    s.m_sweep_group = (3u << 16) | 4u;
    s.m_start_mode = 2;
    s.m_stop_mode = 1;
    s.m_stop_mode_time = 30.0f;
    s.m_comp_units.resize(1);
    s.m_comp_settings.resize(1);
    // A time of 5 is printed as given instead of being computed, and the computed channels'
    // function summaries are left out.
    s.GetGeneralProperties(text, 5.0);
    EXPECT_TRUE(Has(text, "Acquisition Mode : Scope:Multiple\n\tNumber of Sweeps : : 2\n\tDelay Between Sweeps: : 0.500000\n"
                          "\tRecording Group : 3\n\tIndex within Recording Group : 4\n"));
    EXPECT_TRUE(Has(text, "Start Mode : Trigger \n\tTrigger Channel : -1\n\tHigh Value : 10.000000\n"));
    EXPECT_TRUE(Has(text, "Stop Mode : Timed\n\tTime : 30.000000\nTotal Recorded Time: 5 sec\n"));
    EXPECT_TRUE(Has(text, "Computed Channel: 1 : Raw Ch :Mode 0 : slope = 1, offset = 0 : Volt \n"));
    EXPECT_FALSE(Has(text, "FUNCTION"));

    // A block report adds the computed channels' summaries.
    s.GetGeneralProperties(text, -1.0);
    EXPECT_TRUE(Has(text, "Volt \n    FUNCTION: Raw: A:\n    Data From Channels: -1, -1, -1, -1 \n"));
}

TEST(SetupReports, ModeNumbersOutsideTheTablesArePrintedAsNumbers)
{
    CAcquisitionSettings s;
    // The numbers lie past the end of a table and, with -4, before its start, so a lookup has to
    // check both bounds before it falls back to printing the number.
    s.m_acq_mode = 99;
    s.m_start_mode = -4;
    s.m_stop_mode = 7;
    wxString text;
    s.GetGeneralProperties(text, 1.0);
    EXPECT_TRUE(Has(text, "Acquisition Mode : 99\n"));
    EXPECT_TRUE(Has(text, "Start Mode : -4\n"));
    EXPECT_TRUE(Has(text, "Stop Mode : 7\n"));
    s.GetERGProperties(text, 1.0);
    EXPECT_TRUE(Has(text, "Acquisition Mode : 99\n"));
}

TEST(SetupReports, ErgReportHasFiltersAndPulseProtocols)
{
    CAcquisitionSettings s = TwoChannels();
    s.m_analog_units[1].m_ch_modes = {CChannelMode(1, -1, 2.5f, 65535, -2.5f, 0, 1, wxT("mV"), wxT("AC"), 0)};
    // The high pass is stored in thousandths of a hertz and the low pass in whole hertz: 300
    // prints as 0.3 Hz, but 30 prints as 30 Hz.
    s.m_analog_units[1].m_ch_modes[0].SetFilterAndOptions(300, 30, 0);
    s.m_analog_units[1].m_mode_index = 0;
    s.m_dac_settings[0].m_protocol = 1;
    s.m_dac_settings[0].m_delay = 0.01f;
    s.m_dac_settings[0].m_amplitude = 2.0f;
    s.m_dac_settings[0].m_pulse_width = 0.005f;
    s.m_dac_settings[0].m_num_pulses = 3;
    s.m_acq_mode = 1;
    wxString text;
    s.GetERGProperties(text, 2.0);
    EXPECT_TRUE(Has(text, "Analog Channel: 1 : Raw Ch :Off \n"));
    EXPECT_TRUE(Has(text, "Analog Channel: 2 : Raw Ch :AC : slope = 0.5, offset = 0 : mV \n"
                          "High Pass Filter = 0.3 Hz, Low Pass Filter = 30 Hz, Range = 2.5 mV\n"));
    EXPECT_TRUE(Has(text, "Stimulator Protocol: Pulse : Delay = 0.01\t Amplitude = 2 \tPulse Width = 0.005 "
                          "\tNum of Pulses =3\n"));
    // These rows must not appear in the ERG report; the stimulator shows up through its protocol
    // line instead.
    EXPECT_FALSE(Has(text, "Recording Group"));
    EXPECT_FALSE(Has(text, "Number of Analog"));
    EXPECT_FALSE(Has(text, "Stimulator Channel"));

    // A mode index past the mode list names no mode and prints no filter line.
    s.m_analog_units[1].m_mode_index = 5;
    // The list holds one mode, so index 5 leaves the name empty, yet the channel does not count as
    // off and its slope is still printed.
    s.GetERGProperties(text, 2.0);
    EXPECT_TRUE(Has(text, "Analog Channel: 2 : Raw Ch : : slope = 0.5"));
    EXPECT_FALSE(Has(text, "High Pass"));
}
