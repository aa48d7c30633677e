/*
 * Checks how stimulus settings are held within limits, completed with derived values, stepped
 * between sequences and stored as text. Most tests set fields directly and then call
 * CheckParameters or CheckProtocol, which correct the record in place. CheckProtocol also works
 * out the train and level values that follow from the chosen protocol. The text block serves both
 * for storing and as a snapshot of a record's state. The last test goes through CDacChannel, which
 * imposes its own limits on the settings handed to it.
 */
#include "model/CDacChannel.h"
#include "model/CDacChannelSettings.h"
#include "support/StreamText.h"

#include <support/TestSupport.h>

#include <functional>

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

using testsupport::TextInput;
using testsupport::WriteToText;

namespace {

// Comparing blocks covers the written fields in one step, which is how the sequence test shows
// that a refused request changed nothing.
std::string BlockOf(const CDacChannelSettings& s)
{
    return WriteToText([&](wxOutputStream& out) { s.WriteHeader(out); });
}

} // namespace

TEST(DacChannelSettings, NewRecordAndItsTextBlock)
{
    CDacChannelSettings s;
    EXPECT_EQ(s.m_protocol, 0);
    EXPECT_EQ(s.m_num_pulses, 1);
    EXPECT_EQ(s.m_pulse_width, 1.0f);
    EXPECT_EQ(s.m_frequency, 1.0f);
    EXPECT_EQ(s.m_rise_time, 1.0f);
    EXPECT_EQ(s.m_delay_amplitude, 0.0f);
    EXPECT_EQ(s.m_limits.m_max_amplitude, 5.0f);
    EXPECT_TRUE(s.m_custom.empty());
    const std::string z = "0.0000000000000000";
    const std::string one = "1.0000000000000000";
    // The fields are floats printed with 16 decimals, so 0.1f shows its rounding error in the
    // text.
    const std::string tenth = "0.1000000014901161";
    EXPECT_EQ(BlockOf(s), "    DAC_CUSTOM_PARAMETERS:\n"
                          "    DAC_PARAMETERS: " + z + ": " + z + ": " + z + ": " + z + ": " + z + ": " + z +
                              ": " + one + ": " + z + ": " + one + ": " + z + ": 1: 1: " + one + ": " + one +
                              ": " + tenth + ": " + tenth + ": 0: 0: 0: 0: : " + z + ": " + z + ": " + z +
                              ": \n");
}

TEST(DacChannelSettings, ChecksAgainstTheLimits)
{
    // Time step T = 0.00001 s with code 0.
    struct Case
    {
        const char* name;
        // Bit 0 of m_entry_flags tells which value was entered and which is derived. Set, time off
        // follows from the frequency: 1 / 10 - 0.02 = 0.08 s. Clear, the frequency follows from
        // the times: 1 / (0.02 + 0.08) = 10. A frequency or period of 0 would mean dividing by
        // zero, so both values are left as they are.
        std::function<void(CDacChannelSettings&)> setup;
        bool protocol; // CheckProtocol rather than CheckParameters
        std::function<void(const CDacChannelSettings&)> check;
    } cases[] = {
        {"amplitude clamped", [](auto& s) { s.m_protocol = 3; s.m_amplitude = 7.0f; s.m_holding_potential = -9.0f; }, false,
         [](auto& s) { EXPECT_EQ(s.m_amplitude, 5.0f); EXPECT_EQ(s.m_holding_potential, -5.0f); }},
        {"train stop amplitude", [](auto& s) { s.m_protocol = 2; s.m_amplitude = 2.0f; s.m_stop_amplitude = -1.0f; }, false,
         [](auto& s) { EXPECT_EQ(s.m_stop_amplitude, 2.0f); }},
        {"short times", [](auto& s) { s.m_protocol = 2; s.m_delay = 5e-6f; s.m_intertrain = 1e-6f; s.m_pulse_width = 1e-6f; s.m_time_off = 2e-6f; s.m_entry_flags = 0; }, false,
         [](auto& s) {
             // These times are all shorter than one 10 microsecond step. Delay and time off may be
             // 0 and drop to it, but the pulse width and the gap between trains must last at least
             // one step and are raised.
             EXPECT_EQ(s.m_delay, 0.0f);
             EXPECT_EQ(s.m_intertrain, s.GetTimeStep());
             EXPECT_EQ(s.m_pulse_width, s.GetTimeStep());
             EXPECT_EQ(s.m_time_off, 0.0f);
         }},
        {"frequency entered", [](auto& s) { s.m_protocol = 2; s.m_entry_flags = 1; s.m_frequency = 10.0f; s.m_pulse_width = 0.02f; }, false,
         [](auto& s) { EXPECT_NEAR(s.m_time_off, 0.08f, 1e-6); }},
        {"time off entered", [](auto& s) { s.m_protocol = 2; s.m_entry_flags = 0; s.m_time_off = 0.08f; s.m_pulse_width = 0.02f; }, false,
         [](auto& s) { EXPECT_NEAR(s.m_frequency, 10.0f, 1e-4); }},
        {"frequency 0 derives nothing", [](auto& s) { s.m_protocol = 2; s.m_entry_flags = 1; s.m_frequency = 0.0f; s.m_time_off = 0.03f; s.m_pulse_width = 0.02f; }, false,
         [](auto& s) { EXPECT_EQ(s.m_time_off, 0.03f); EXPECT_EQ(s.m_frequency, 0.0f); }},
        {"period 0 derives nothing", [](auto& s) { s.m_protocol = 2; s.m_entry_flags = 0; s.m_frequency = 3.0f; s.m_time_off = 0.0f; s.m_pulse_width = 0.0f; }, false,
         [](auto& s) { EXPECT_EQ(s.m_frequency, 3.0f); EXPECT_TRUE(std::isfinite(s.m_time_off)); }},
        {"bipolar train", [](auto& s) { s.m_protocol = 2; s.m_bipolar = true; s.m_num_pulses = 12; s.m_pulse_width = 0.001f; }, false,
         [](auto& s) { EXPECT_EQ(s.m_num_pulses, 7); }},
        {"pulse count", [](auto& s) { s.m_protocol = 1; s.m_num_pulses = 300; s.m_pulse_width = 0.001f; }, true,
         [](auto& s) { EXPECT_EQ(s.m_num_pulses, 250); EXPECT_EQ(s.m_trains, 250); EXPECT_EQ(s.m_pulses_per_train, 1); }},
        {"step switch", [](auto& s) { s.m_protocol = 4; s.m_entry_flags = 1; }, true,
         [](auto& s) { EXPECT_EQ(s.m_entry_flags & 1u, 0u); EXPECT_EQ(s.m_entry_flags & 4u, 4u); }},
        {"single step", [](auto& s) { s.m_protocol = 4; s.m_num_pulses = 1; s.m_amplitude = 1.0f; s.m_stop_amplitude = 2.0f; }, true,
         [](auto& s) { EXPECT_EQ(s.m_level_step, 0.0f); }},
        {"ramp", [](auto& s) {
             // A 10 ms rise gives 10 levels of 1 ms with 9 gaps between them. The level step is
             // therefore close to 1 / 9 = 0.1111111 but slightly lower, and the tolerance is tight
             // enough to tell the two apart.
             s.m_protocol = 5; s.m_time_res_code = 2; s.m_amplitude = 0.0f; s.m_stop_amplitude = 1.0f; s.m_rise_time = 0.01f; }, true,
         [](auto& s) { EXPECT_EQ(s.m_pulses_per_train, 10); EXPECT_NEAR(s.m_level_step, 0.11110938f, 1e-7); }},
        {"custom pairs", [](auto& s) {
             // A segment count of -2 makes two pairs count. The second value of those pairs is
             // clamped to 5 and -5, while the third pair lies beyond the count and keeps its 9.
             s.m_protocol = 9; s.m_limits.m_num_segments = -2; s.m_custom = {1, 9, 1, -9, 1, 9}; }, false,
         [](auto& s) { EXPECT_EQ(s.m_custom, (std::vector<float>{1, 5, 1, -5, 1, 9})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps flags and derived values of one case out of the next.
        CDacChannelSettings s;
        c.setup(s);
        if (c.protocol)
            s.CheckProtocol();
        else
            s.CheckParameters();
        c.check(s);
    }
}

TEST(DacChannelSettings, CustomTableReportsChanges)
{
    CDacChannelSettings s;
    s.m_protocol = 9;
    s.m_limits.m_num_segments = 3;
    s.m_custom = {0.1f, 1.0f};
    // One pair is fewer than the three segments, which is accepted. The result is true when a
    // table value had to be altered, as with 6.0 against the limit of 5.
    EXPECT_FALSE(s.CheckParameters());
    s.m_custom = {0.1f, 6.0f};
    EXPECT_TRUE(s.CheckParameters());
}

TEST(DacChannelSettings, SequenceStepRequests)
{
    CDacChannelSettings s;
    EXPECT_EQ(s.ChangeDacSettings(1u | 4u), 0); // protocol Off
    s.m_protocol = 2;
    s.m_amplitude = 1.0f;
    // Settles the derived fields before the snapshot, so that a difference in the text could come
    // only from the request.
    s.CheckProtocol();
    const std::string before = BlockOf(s);
    // This combination of bits is refused with -1, and the record must stay exactly as it was.
    EXPECT_EQ(s.ChangeDacSettings((1u << 1) | (1u << 2)), -1);
    EXPECT_EQ(BlockOf(s), before);
    // Bits 0 and 2 together raise the amplitude by the record's default increment of 0.1, from 1.0
    // to 1.1.
    EXPECT_EQ(s.ChangeDacSettings(1u | (1u << 2)), 1);
    EXPECT_FLOAT_EQ(s.m_amplitude, 1.1f);
    // The result is 0 although the request takes effect: the train count stands at 2 afterwards. A
    // caller can't read 0 as "nothing changed".
    EXPECT_EQ(s.ChangeDacSettings(1u << 26), 0);
    EXPECT_EQ(s.m_num_trains, 2);
    EXPECT_EQ(s.m_trains, 2);
}

TEST(DacChannelSettings, TimeResolutionChangeQuantisesTimes)
{
    CDacChannelSettings s;
    s.m_protocol = 2;
    s.m_entry_flags = 1;
    s.m_time_res_code = 5; // 10 ms steps
    s.m_delay = 0.123f;
    s.m_frequency = 30.0f; // period 33.3 ms -> 3 steps of 10 ms
    s.m_pulse_width = 0.015f;
    // The times are brought to whole 10 ms steps first and the rest is derived from them: a period
    // of 30 ms minus a pulse of 10 ms leaves 20 ms off.
    s.OnTimeResolutionChanged();
    EXPECT_NEAR(s.m_delay, 0.12f, 1e-6);
    EXPECT_NEAR(s.m_frequency, 1.0f / 0.03f, 1e-3);
    EXPECT_NEAR(s.m_pulse_width, 0.01f, 1e-6);
    EXPECT_NEAR(s.m_time_off, 0.02f, 1e-6);
}

TEST(DacChannelSettings, TextBlockRoundTripAndOddFields)
{
    CDacChannelSettings s;
    s.m_protocol = 9;
    s.m_custom = {0.5f, 1.25f, 1.0f, -2.0f};
    s.m_label = wxT("pacing");
    s.m_time_res_code = 2;
    s.m_bipolar = true;
    s.m_entry_flags = 11;
    s.m_amplitude = 0.1f;
    s.m_num_trains = 4;
    const std::string text = BlockOf(s);
    CDacChannelSettings back;
    TextInput in(text);
    ASSERT_EQ(back.ReadHeader(in), 1);
    EXPECT_EQ(BlockOf(back), text);
    EXPECT_EQ(back.m_label, wxT("pacing"));

    // The line stops after the label and is still accepted. Of the flags 31 the lower four bits
    // remain, giving 15, and protocol 2.9 is cut to 2.
    TextInput coded("    DAC_PARAMETERS: 0: 0: 0: 0: 0: 0: 1: 0: 1: 0: 1: 1: 1: 1: 0.1: 0.1: 2: 31: 2.9: 1: x:\n");
    ASSERT_EQ(back.ReadHeader(coded), 1);
    EXPECT_EQ(back.m_time_res_code, 2);
    EXPECT_EQ(back.m_entry_flags, 15u);
    EXPECT_EQ(back.m_protocol, 2);

    // Bad and empty pieces keep their place in the line, so the 2 still reaches the fifth field.
    TextInput damaged("    DAC_PARAMETERS: 1e999: nan: : abc: 2\n");
    ASSERT_EQ(back.ReadHeader(damaged), 1);
    EXPECT_EQ(back.m_delay, 0.0f);
    EXPECT_EQ(back.m_amplitude, 0.0f);
    EXPECT_EQ(back.m_time_off_amplitude, 2.0f);

    // The end marker, a custom line without its parameter line and empty input all return 0, which
    // ends a caller's reading loop.
    for (const char* end : {"DAC_SETTINGS_END \n", "    DAC_CUSTOM_PARAMETERS: 1:\nnothing\n", ""}) {
        TextInput in2(end);
        EXPECT_EQ(back.ReadHeader(in2), 0) << end;
    }
}

TEST(DacChannelSettings, ProtocolFile)
{
    testsupport::TempDir dir;
    CDacChannelSettings s;
    s.m_protocol = 1;
    s.m_amplitude = 2.5f;
    const wxString path = wxString::FromUTF8(dir.File("p.tvxstim"));
    ASSERT_EQ(s.WriteFile(path), 1);
    CDacChannelSettings back;
    EXPECT_EQ(back.ReadFile(path), 1);
    EXPECT_EQ(back.m_protocol, 1);
    EXPECT_EQ(back.m_amplitude, 2.5f);

    // WriteFile does not create missing directories; it reports failure with 0.
    EXPECT_EQ(s.WriteFile(wxString::FromUTF8(dir.File("missing/sub/p.tvxstim"))), 0);

    // The length is given because the text contains a zero byte, where a plain C string would end:
    // 4 + 7 + 1 + 1 = 13.
    const std::string binary("\x01\x02\xff\x00garbage\n\x7f", 13);
    for (const std::string& content : {std::string(), binary, std::string("VERSION 1\n")}) {
        wxFFile f(wxString::FromUTF8(dir.File("bad.tvxstim")), wxT("wb"));
        f.Write(content.data(), content.size());
        // Closing comes before ReadFile opens the same path, so the bytes are in the file by then.
        f.Close();
        CDacChannelSettings bad;
        // A value other than the default shows that a failed read leaves a reset record and not
        // the earlier contents.
        bad.m_amplitude = 3.0f;
        EXPECT_EQ(bad.ReadFile(wxString::FromUTF8(dir.File("bad.tvxstim"))), 0);
        EXPECT_EQ(bad.m_amplitude, 0.0f);
        EXPECT_EQ(bad.m_protocol, 0);
    }
    EXPECT_EQ(back.ReadFile(wxString::FromUTF8(dir.File("none.tvxstim"))), 0);
}

TEST(DacChannel, SetAndGetParametersApplyTheChannelLimits)
{
    CDacChannel ch;
    DAC_Common_Limits limits;
    limits.m_max_amplitude = 2.0f;
    ch.SetParameters(limits);
    CDacChannelSettings s;
    s.m_protocol = 1;
    s.m_amplitude = 4.0f;
    s.m_num_pulses = 3;
    // The caller's own record is changed through the pointer: it takes over the channel's limits,
    // and its amplitude falls from 4 to 2.
    ch.SetDacParameters(&s);
    EXPECT_EQ(s.m_amplitude, 2.0f);
    EXPECT_EQ(s.m_limits.m_max_amplitude, 2.0f);
    CDacChannelSettings* fresh = ch.GetDacParameters();
    EXPECT_EQ(fresh->m_amplitude, 2.0f);
    // Under protocol 1 each pulse counts as a train of its own, so 3 pulses give 3 trains.
    EXPECT_EQ(fresh->m_trains, 3);
    EXPECT_EQ(ch.ChangeDacSettings(1u), 1);
}
