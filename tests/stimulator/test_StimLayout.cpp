/*
 * Checks how a stimulator channel record is turned into the rows of the settings page and the
 * toolbar, and how typed values get back into it. StoreTimes and SetFrequencyMode keep pulse
 * width, time off and frequency consistent inside the record, steered by its entry flags.
 * PageLayout and ToolbarLayout return labels, ranges and visibility, but may also change the
 * record they are given, so most blocks start from a fresh one. Custom tables are first tested for
 * refusal and then read into floats, also under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stimulator/CStimLayout.h"
#include "support/TestSupport.h"

using namespace stimlayout;

namespace stimlayout_test {

// A record of a device with a 10 microsecond base step, at code 0.
CDacChannelSettings Record(int protocol, std::uint32_t features = 0)
{
    CDacChannelSettings r;
    // Bits 0 to 10 are set, one for each protocol code from 0 to 10, so no test fails merely
    // because the device lacks a protocol.
    r.m_limits.m_protocol_mask = 0x7ff;
    r.m_limits.m_features = features;
    r.m_protocol = protocol;
    return r;
}

// Keeps the order of the choices, since the tests compare it as well as the codes themselves.
std::vector<int> Codes(const std::vector<std::pair<int, wxString>>& choices)
{
    std::vector<int> out;
    for (const auto& c : choices)
        out.push_back(c.first);
    return out;
}

} // namespace stimlayout_test

using namespace stimlayout_test;

TEST(StimLayoutStore, UnitsAndDerivedValues)
{
    struct Case
    {
        const char* what;
        unsigned flags_before;
        // Three numbers, each followed by whether it was typed in seconds: the pulse width, then
        // the time off or the frequency, then the inter-train time. The mode bit already in the
        // record decides how the middle number is read.
        CTimeEntry entry;
        float width, time_off, frequency, inter;
        unsigned flags_after;
    };
    // The frequency is 1 / (width + time off): 5 ms and 5 ms give 1 / 0.01 = 100 Hz, and 1 s with
    // 250 ms gives 1 / 1.25 = 0.8 Hz. In frequency mode the time off is 1 / frequency - width, so
    // 20 Hz and 10 ms leave 0.05 - 0.01 = 0.04 s. In the flags, 1 is frequency mode, and 2, 4 and
    // 8 mark width, time off and inter-train time as entered in seconds; together the last three
    // make 14.
    const Case cases[] = {
        {"width in msec", 0u, {5, false, 5, false, 10, false}, 0.005f, 0.005f, 100.0f, 0.01f, 0u},
        {"width in sec", 0u, {5, true, 5, true, 2, true}, 5.0f, 5.0f, 0.1f, 2.0f, 14u},
        {"time off in msec", 2u, {1, true, 250, false, 1, false}, 1.0f, 0.25f, 0.8f, 0.001f, 2u},
        {"time off mode derives the frequency", 0u, {10, false, 40, false, 0, false}, 0.01f, 0.04f, 20.0f, 0.0f, 0u},
        {"frequency mode derives the time off", 1u, {10, false, 20, false, 0, false}, 0.01f, 0.04f, 20.0f, 0.0f, 1u},
        // The stored bit decides: a frequency entry ignores the off-unit choice and keeps bit 2.
        {"frequency mode keeps the off bit", 5u, {10, false, 20, false, 0, false}, 0.01f, 0.04f, 20.0f, 0.0f, 5u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDacChannelSettings r = Record(2);
        // Must be set before StoreTimes, which reads the mode from the record and then rewrites
        // the unit bits.
        r.m_entry_flags = c.flags_before;
        StoreTimes(r, c.entry);
        EXPECT_FLOAT_EQ(r.m_pulse_width, c.width);
        // The time off and the frequency may be derived in single precision, so they are compared
        // with a tolerance.
        EXPECT_NEAR(r.m_time_off, c.time_off, 1e-6);
        EXPECT_NEAR(r.m_frequency, c.frequency, 1e-3);
        EXPECT_FLOAT_EQ(r.m_intertrain, c.inter);
        EXPECT_EQ(r.m_entry_flags, c.flags_after);
    }
}

TEST(StimLayoutStore, DerivationNeedsAPositiveDivisor)
{
    // Frequency 0 in frequency mode, and width and time off both 0: the other value stays.
    CDacChannelSettings r = Record(2);
    r.m_entry_flags = 1u;
    r.m_time_off = 0.25f;
    // The period would be 1 / 0 here, so the time off keeps the 0.25 set above while the typed 0
    // is still stored as the frequency.
    StoreTimes(r, {10, false, 0, false, 0, false});
    EXPECT_FLOAT_EQ(r.m_time_off, 0.25f);
    EXPECT_FLOAT_EQ(r.m_frequency, 0.0f);

    r.m_entry_flags = 0u;
    r.m_frequency = 7.0f;
    // Width plus time off is 0, so no frequency can be derived and the 7 set above stays.
    StoreTimes(r, {0, false, 0, false, 0, false});
    EXPECT_FLOAT_EQ(r.m_frequency, 7.0f);
    EXPECT_TRUE(std::isfinite(r.m_time_off));

    // Switching the mode derives the other value too and needs the same guard: first a sum of 0
    // for the frequency, then a frequency of 0 for the time off.
    r.m_pulse_width = r.m_time_off = 0.0f;
    SetFrequencyMode(r, true);
    EXPECT_FLOAT_EQ(r.m_frequency, 7.0f);
    r.m_frequency = 0.0f;
    r.m_time_off = 0.5f;
    SetFrequencyMode(r, false);
    EXPECT_FLOAT_EQ(r.m_time_off, 0.5f);
}

TEST(StimLayoutStore, FrequencyModeRoundTrip)
{
    CDacChannelSettings r = Record(2);
    r.m_pulse_width = 0.002f;
    r.m_time_off = 0.008f;
    // Entering frequency mode derives 1 / (0.002 + 0.008) = 100 Hz. Leaving it computes 1 / 100 -
    // 0.002 = 0.008 s, which replaces the 123 written in between.
    SetFrequencyMode(r, true);
    EXPECT_EQ(r.m_entry_flags & 1u, 1u);
    EXPECT_NEAR(r.m_frequency, 100.0f, 1e-3);
    r.m_time_off = 123.0f; // derived again from the frequency
    SetFrequencyMode(r, false);
    EXPECT_EQ(r.m_entry_flags & 1u, 0u);
    EXPECT_NEAR(r.m_time_off, 0.008f, 1e-6);
}

TEST(StimLayoutChoices, ProtocolsAndTimeResolutions)
{
    // Each set bit offers the protocol whose code is the bit's number: 0x101 has bits 0 and 8.
    const auto two = ProtocolChoices(0x101);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].second, wxT("Off"));
    EXPECT_EQ(two[1].second, wxT("HV Train mA"));
    EXPECT_EQ(two[1].first, 8);
    // 0x6ff lacks bit 8, so code 8 is missing from the list while 9 and 10 are still offered.
    EXPECT_EQ(Codes(ProtocolChoices(0x6ff)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10}));
    // Bit 11 names no protocol.
    EXPECT_EQ(Codes(ProtocolChoices(0x800)), std::vector<int>{});

    DAC_Common_Limits limits;
    limits.m_base_time_step = 0.00001f;
    limits.m_features = 0;
    // Without feature bits there is one choice, the base step itself: 0.00001 s is 0.01 msec.
    auto only = TimeResolutionChoices(limits);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].second, wxT("0.01 msec"));

    limits.m_features = (1u << 5) | (1u << 6) | (1u << 7) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13) |
                        (1u << 14);
    const auto all = TimeResolutionChoices(limits);
    // The list is not sorted by code. The first four entries are the base step times 1, 10, 100
    // and 1000; after them come fixed steps in rising order, where 2 ms and 5 ms have codes 7 and
    // 8 but stand before 10 ms with code 5.
    EXPECT_EQ(Codes(all), (std::vector<int>{0, 1, 2, 3, 4, 7, 8, 5, 6}));
    std::vector<wxString> texts;
    for (const auto& c : all)
        texts.push_back(c.second);
    EXPECT_EQ(texts, (std::vector<wxString>{wxT("0.01 msec"), wxT("0.10 msec"), wxT("1.00 msec"), wxT("10.00 msec"),
                                            wxT("1 ms"), wxT("2 ms"), wxT("5 ms"), wxT("10 ms"), wxT("100 ms")}));
}

TEST(StimLayoutPage, RangesOfTheProtocols)
{
    // The units passed to PageLayout scale the ranges: limits kept in seconds appear as they are,
    // or times 1000 in milliseconds.
    const CPageUnits seconds{true, true};
    const CPageUnits millis{false, false};
    const double T = 0.00001;
    {
        SCOPED_TRACE("Pulse width in seconds: [T, max pulse width]");
        CDacChannelSettings r = Record(1);
        const CLayout l = PageLayout(1, &r, seconds);
        EXPECT_NEAR(l[ROW_WIDTH].min, T, 1e-9);
        EXPECT_NEAR(l[ROW_WIDTH].max, r.m_limits.m_max_pulse_width, 1e-6);
        EXPECT_EQ(l[ROW_COUNT].max, r.m_limits.m_max_trains);
        EXPECT_EQ(l[ROW_TRAINS].visibility, CRowLayout::HIDE);
    }
    {
        SCOPED_TRACE("HV Train width in msec stops at 10");
        CDacChannelSettings r = Record(8);
        const CLayout l = PageLayout(8, &r, millis);
        // The limit of 10 belongs to the protocol and is given in milliseconds.
        EXPECT_NEAR(l[ROW_WIDTH].max, 10.0, 1e-9);
        EXPECT_EQ(l[ROW_AMPLITUDE].unit, wxT("mA"));
        EXPECT_EQ(l.steps_amplitude_label, wxT("Amplitude (mA)"));
        EXPECT_EQ(l[ROW_HOLDING].visibility, CRowLayout::HIDE);
    }
    {
        SCOPED_TRACE("S1-S2-S3 pulses on the page and the toolbar");
        CDacChannelSettings r = Record(10);
        // A negative segment count is valid, and its magnitude sets the limits. On the toolbar 256
        // / 2 gives 128 pulses; the page stops four lower, at 124, and starts at 1 instead of 0.
        r.m_limits.m_num_segments = -256;
        CLayout l = PageLayout(10, &r, millis);
        EXPECT_EQ(l[ROW_COUNT].min, 1);
        EXPECT_EQ(l[ROW_COUNT].max, 124);
        EXPECT_EQ(l[ROW_HOLDING].visibility, CRowLayout::SHOW);
        l = ToolbarLayout(10, &r);
        EXPECT_EQ(l[ROW_COUNT].min, 0);
        EXPECT_EQ(l[ROW_COUNT].max, 128);
        // No custom points: an empty table yet a usable range.
        r.m_limits.m_num_segments = 0;
        l = PageLayout(10, &r, millis);
        EXPECT_LE(l[ROW_COUNT].min, l[ROW_COUNT].max);
    }
    // Feature bit 15 decides whether the delta rows of a Train are shown, and it also switches
    // their labels, so the labels of the hidden rows are checked too.
    for (bool bit15 : {true, false}) {
        SCOPED_TRACE(bit15 ? "Train with per-pulse changes" : "Train without them");
        CDacChannelSettings r = Record(2, bit15 ? 1u << 15 : 0u);
        const CLayout l = PageLayout(2, &r, millis);
        EXPECT_EQ(l[ROW_DELTA_ON].visibility, bit15 ? CRowLayout::SHOW : CRowLayout::HIDE);
        EXPECT_EQ(l[ROW_DELTA_OFF].visibility, bit15 ? CRowLayout::SHOW : CRowLayout::HIDE);
        EXPECT_EQ(l[ROW_DELTA_ON].label, bit15 ? wxT("Delta Pulse Width") : wxT("delta timeon"));
        EXPECT_EQ(l[ROW_DELTA_OFF].label, bit15 ? wxT("Delta Time Off") : wxT("delta timeoff"));
        if (bit15) {
            // The page is in milliseconds here and the limit in seconds, hence the factor 1000. A
            // delta may be negative, since it can shorten as well as lengthen.
            EXPECT_NEAR(l[ROW_DELTA_ON].min, -1000.0 * r.m_limits.m_max_width, 1e-3);
            EXPECT_NEAR(l[ROW_DELTA_OFF].max, 1000.0 * r.m_limits.m_max_width, 1e-3);
        }
        EXPECT_EQ(l[ROW_TRAINS].visibility, CRowLayout::SHOW);
    }
    // For Step, feature bit 2 (value 4) is what makes the repeat row visible; its label is the
    // same either way.
    for (bool bit2 : {true, false}) {
        CDacChannelSettings r = Record(4, bit2 ? 4u : 0u);
        const CLayout l = PageLayout(4, &r, millis);
        EXPECT_EQ(l[ROW_TRAINS].visibility, bit2 ? CRowLayout::SHOW : CRowLayout::HIDE) << bit2;
        EXPECT_EQ(l[ROW_TRAINS].label, wxT("Repeat Count"));
    }
    for (bool bit9 : {true, false}) {
        SCOPED_TRACE(bit9 ? "a pause of 0 allowed" : "a pause of one step at least");
        CDacChannelSettings r = Record(2, bit9 ? 1u << 9 : 0u);
        r.m_entry_flags = 0u;
        CLayout l = PageLayout(2, &r, millis);
        // Feature bit 9 allows a pause of 0. Without it the minimum is one time step, which is
        // 0.01 when shown in milliseconds.
        EXPECT_NEAR(l[ROW_INTER].min, bit9 ? 0.0 : 1000.0 * T, 1e-9);
        // 8 is the flag for an inter-train time in seconds, so the minimum is now T itself and not
        // 1000 * T.
        r.m_entry_flags = 8u;
        l = PageLayout(2, &r, seconds);
        EXPECT_NEAR(l[ROW_INTER].min, bit9 ? 0.0 : T, 1e-12);
    }
}

TEST(StimLayoutPage, RecordChangesOfTheLayouts)
{
    const CPageUnits units;
    {
        SCOPED_TRACE("Triangle zeroes the inter-train time entered under Ramp");
        CDacChannelSettings r = Record(5);
        r.m_intertrain = 0.2f;
        // The Ramp layout comes first to show that it leaves the 0.2 alone, so the zero below is
        // the work of the Triangle layout.
        PageLayout(5, &r, units);
        EXPECT_FLOAT_EQ(r.m_intertrain, 0.2f);
        const CLayout l = PageLayout(6, &r, units);
        EXPECT_FLOAT_EQ(r.m_intertrain, 0.0f);
        // The row is hidden but still carries a value. That value has to match the zeroed record
        // and lie within the row's own range.
        EXPECT_TRUE(l[ROW_INTER].valued);
        EXPECT_EQ(l[ROW_INTER].value, 0.0);
        EXPECT_GE(l[ROW_INTER].value, l[ROW_INTER].min);
        EXPECT_EQ(l[ROW_INTER].visibility, CRowLayout::HIDE);
        EXPECT_EQ(l[ROW_TRAINS].label, wxT("Num Triangles"));
    }
    {
        SCOPED_TRACE("Off resets the record and hides every row");
        CDacChannelSettings r = Record(2);
        r.m_amplitude = 3.0f;
        r.m_num_pulses = 9;
        const CLayout l = PageLayout(0, &r, units);
        EXPECT_EQ(r.m_protocol, 0);
        EXPECT_FLOAT_EQ(r.m_amplitude, 0.0f);
        // The reset gives the number of pulses 1, not 0, while the amplitude goes to 0.
        EXPECT_EQ(r.m_num_pulses, 1);
        for (const CRowLayout& row : l.rows)
            EXPECT_EQ(row.visibility, CRowLayout::HIDE);
        // Codes outside the table lay out as Off.
        CDacChannelSettings q = Record(2);
        q.m_amplitude = 1.0f;
        PageLayout(42, &q, units);
        EXPECT_EQ(q.m_protocol, 0);
    }
    {
        SCOPED_TRACE("Train raises a pause of 0 to the time step");
        CDacChannelSettings r = Record(2);
        r.m_intertrain = 0.0f;
        PageLayout(2, &r, units);
        // Feature bit 9 is not set in this record, so a pause of 0 lies below the row's minimum.
        // The layout corrects the record as well as the range, which keeps the two in agreement.
        EXPECT_FLOAT_EQ(r.m_intertrain, r.GetTimeStep());
    }
    {
        SCOPED_TRACE("custom tables: 2N rows of voltages with a read-only time, or N pairs");
        CDacChannelSettings r = Record(7);
        r.m_limits.m_num_segments = -20;
        CLayout l = PageLayout(7, &r, units);
        EXPECT_EQ(l.table, CRowLayout::SHOW);
        // With a segment count of -20, N is 20: protocol 7 lists 2 * 20 = 40 voltages, and
        // protocol 9 has 20 rows that each hold a time and a voltage.
        EXPECT_EQ(l.table_rows, 40);
        EXPECT_TRUE(l.table_time_column_read_only);
        l = PageLayout(9, &r, units);
        EXPECT_EQ(l.table_rows, 20);
        EXPECT_FALSE(l.table_time_column_read_only);
        EXPECT_EQ(l[ROW_TRAINS].label, wxT("Repeat Protocol"));
        EXPECT_EQ(l[ROW_DELAY].visibility, CRowLayout::HIDE);
    }
    {
        SCOPED_TRACE("damaged limits give finite, ordered ranges");
        CDacChannelSettings r = Record(1);
        // A time step of 0 and a longest pulse width of 0 would give infinite or reversed ranges
        // if they were divided by or used as they are.
        r.m_limits.m_base_time_step = 0.0f;
        r.m_limits.m_max_pulse_width = 0.0f;
        r.m_entry_flags = 1u;
        for (int code = 0; code <= 10; ++code) {
            // The layouts change their record, so each code gets its own copy. Within one pass the
            // toolbar works on the copy as the page layout left it, because the elements of a
            // braced list are evaluated from left to right.
            CDacChannelSettings q = r;
            for (const CLayout& l : {PageLayout(code, &q, units), ToolbarLayout(code, &q)})
                for (const CRowLayout& row : l.rows) {
                    EXPECT_TRUE(std::isfinite(row.min) && std::isfinite(row.max) && std::isfinite(row.value));
                    EXPECT_LE(row.min, row.max);
                }
        }
    }
}

TEST(StimLayoutToolbar, NumbersOfTheLayouts)
{
    {
        SCOPED_TRACE("code 4 on a 40 microsecond base");
        CDacChannelSettings r = Record(1);
        r.m_limits.m_base_time_step = 0.00004f;
        r.m_limits.m_max_pulse_width = 1.2f;
        // Code 4 is the fixed step of 1 ms, so on a base of 0.04 ms the time factor is 1 / 0.04 =
        // 25. The time step of 0.0001 set next does not fit that code, and the layout is expected
        // to replace it with 0.001.
        r.m_time_res_code = 4;
        r.m_time_step = 0.0001f;
        r.m_entry_flags = 0u;
        EXPECT_NEAR(r.GetTimeFactor(), 25.0, 1e-4);
        const CLayout l = ToolbarLayout(1, &r);
        EXPECT_EQ(l[ROW_WIDTH].label, wxT("W(ms)"));
        EXPECT_NEAR(l[ROW_WIDTH].min, 1.0, 1e-4);
        // The longest width grows with the time factor: 1.2 s * 25 = 30 s, or 30000 ms.
        EXPECT_NEAR(l[ROW_WIDTH].max, 30000.0, 1e-2);
        EXPECT_NEAR(r.m_time_step, 0.001f, 1e-7);
        EXPECT_EQ(r.m_protocol, 1);
    }
    {
        SCOPED_TRACE("a Step record in frequency mode leaves in time-off mode, in seconds");
        CDacChannelSettings r = Record(4);
        r.m_entry_flags = 1u;
        const CLayout l = ToolbarLayout(4, &r);
        // The mask 5 picks frequency mode (1) and time off in seconds (4). A result of 4 means
        // that the mode bit was cleared and the unit bit set.
        EXPECT_EQ(r.m_entry_flags & 5u, 4u);
        EXPECT_EQ(l[ROW_FREQUENCY].label, wxT("T off(s)"));
        EXPECT_EQ(l[ROW_FREQUENCY].min, 0.0);
    }
    {
        SCOPED_TRACE("frequency mode shows the frequency");
        CDacChannelSettings r = Record(2);
        r.m_entry_flags = 1u;
        r.m_frequency = 20.0f;
        const CLayout l = ToolbarLayout(2, &r);
        EXPECT_EQ(l[ROW_FREQUENCY].label, wxT("F (Hz)"));
        // The shortest period is two time steps, so a step of 0.00001 s allows 0.5 / 0.00001 =
        // 50000 Hz.
        EXPECT_NEAR(l[ROW_FREQUENCY].max, 0.5 / r.GetTimeStep(), 1e-2);
        EXPECT_EQ(l[ROW_TRAINS].label, wxT("#T"));
        // Only the first two letters are compared, which leaves the rest of the label open.
        EXPECT_EQ(l[ROW_INTER].label.Left(2), wxT("IT"));
    }
    // Inside this test the type hides the function Shown that a later test calls.
    struct Shown
    {
        int code;
        std::vector<Row> shown;
        const char* amp;
        const char* count;
    };
    // Codes 0, 7 and 9 show no row at all. Ramp and Triangle differ in one row: the inter-train
    // time is missing for code 6, which matches the zeroing of that value on the page.
    const Shown table[] = {
        {0, {}, "Amp", "#"},
        {1, {ROW_AMPLITUDE, ROW_COUNT, ROW_WIDTH, ROW_FREQUENCY, ROW_HOLDING}, "Amp", "#pulses"},
        {2, {ROW_AMPLITUDE, ROW_COUNT, ROW_WIDTH, ROW_FREQUENCY, ROW_TRAINS, ROW_INTER, ROW_HOLDING}, "Amp", "#p"},
        {3, {ROW_AMPLITUDE}, "Amplitude", "#"},
        {4, {ROW_AMPLITUDE, ROW_STOP_AMPLITUDE, ROW_COUNT, ROW_WIDTH, ROW_FREQUENCY, ROW_HOLDING}, "A1", "#steps"},
        {5, {ROW_AMPLITUDE, ROW_STOP_AMPLITUDE, ROW_RISE_TIME, ROW_TRAINS, ROW_INTER, ROW_HOLDING}, "A1", "#"},
        {6, {ROW_AMPLITUDE, ROW_STOP_AMPLITUDE, ROW_RISE_TIME, ROW_TRAINS, ROW_HOLDING}, "A1", "#"},
        {7, {}, "", ""},
        {9, {}, "", ""},
        {10, {ROW_AMPLITUDE, ROW_COUNT, ROW_WIDTH, ROW_FREQUENCY, ROW_HOLDING, ROW_DELTA_ON, ROW_DELTA_OFF}, "Amp",
         "#S1"},
    };
    for (const Shown& s : table) {
        SCOPED_TRACE(s.code);
        CDacChannelSettings r = Record(s.code);
        const CLayout l = ToolbarLayout(s.code, &r);
        // Goes through all the rows and not just the listed ones, so a row that is visible by
        // mistake fails too.
        for (int row = 0; row < ROW_TOTAL; ++row) {
            const bool expected = std::find(s.shown.begin(), s.shown.end(), row) != s.shown.end();
            EXPECT_EQ(l.rows[row].visibility, expected ? CRowLayout::SHOW : CRowLayout::HIDE) << row;
        }
        EXPECT_EQ(l[ROW_AMPLITUDE].label, wxString(s.amp));
        EXPECT_EQ(l[ROW_COUNT].label, wxString(s.count));
        if (s.code == 7 || s.code == 9) {
            EXPECT_EQ(r.m_protocol, s.code); // the custom layouts leave the record alone
        }
    }
    // Without a record the layouts only show and label; feature rows stay hidden.
    const CLayout bare = ToolbarLayout(10, nullptr);
    // The table above expects this row to be shown for the same code when a record is given.
    EXPECT_EQ(bare[ROW_DELTA_ON].visibility, CRowLayout::HIDE);
    // Ranges are computed from the limits in the record, so without one the row has none.
    EXPECT_FALSE(bare[ROW_WIDTH].ranged);
}

TEST(StimLayoutCustom, CellsAndTables)
{
    struct Cell
    {
        const char* text;
        bool number;
    };
    // Blanks around a number are accepted, but text after it is not. "nan" and "inf" are refused
    // although the C library parses them, and 1e40 is refused because it overflows a float, whose
    // largest value is about 3.4028e38.
    const Cell cells[] = {{"1.5", true},  {" -2e-3 ", true}, {"10", true},   {"", false},    {"abc", false},
                          {"nan", false}, {"inf", false},    {"-inf", false}, {"1e40", false}, {"1.5x", false},
                          {"3.4e38", true}};
    for (const Cell& c : cells) {
        float v = 0.0f;
        EXPECT_EQ(ParseCustomCell(wxString::FromUTF8(c.text), v), c.number) << c.text;
    }

    DAC_Common_Limits limits; // -5..5 V, longest period 0.5 s
    bool too_long = false;
    bool out_of_range = false;
    // Times are typed in milliseconds and stored in seconds, so 10 becomes 0.01. The empty middle
    // row leaves no pair behind.
    const auto pairs = ReadTimeVoltageRows({{wxT("10"), wxT("1")}, {wxT(""), wxT("")}, {wxT("30"), wxT("-1")}}, limits,
                                           too_long, out_of_range);
    EXPECT_EQ(pairs, (std::vector<float>{0.01f, 1.0f, 0.03f, -1.0f}));
    EXPECT_FALSE(too_long);
    EXPECT_FALSE(out_of_range);
    // 600 ms is 0.6 s and exceeds the longest period of 0.5 s, and 7 V exceeds 5 V. The flags
    // report this, and the values are neither clamped nor dropped.
    const auto wide = ReadTimeVoltageRows({{wxT("600"), wxT("7")}}, limits, too_long, out_of_range);
    EXPECT_EQ(wide, (std::vector<float>{0.6f, 7.0f})); // stored as entered
    EXPECT_TRUE(too_long);
    EXPECT_TRUE(out_of_range);

    // out_of_range is still true from the call before, so the check below also shows that the
    // function resets it.
    const auto volts = ReadVoltageColumn({wxT("1"), wxT("2"), wxT(""), wxT("")}, limits, out_of_range);
    EXPECT_EQ(volts, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_FALSE(out_of_range);
    ReadVoltageColumn({wxT("-6")}, limits, out_of_range);
    EXPECT_TRUE(out_of_range);
}

// A custom table with a cell that is no number is refused, naming the cell's column and row, so
// no other waveform than the one typed is delivered: a time-voltage table skips only rows left
// empty, a voltage column ends at its last filled cell.
TEST(StimLayoutCustom, ACellThatIsNoNumberIsRefusedNamingItsRow)
{
    using Rows = std::vector<std::pair<wxString, wxString>>;
    struct Case
    {
        const char* what;
        Rows rows;
        bool voltage_per_step;
        const char* message; // empty: the table reads
        // Row and column count from 0, while the message counts rows from 1: row 1 here is "row 2"
        // in the text. Column 0 is the time and column 1 the voltage.
        int row;
        int column;
    };
    // The flag after the rows selects the kind of table. With true, empty voltages at the end are
    // accepted, but an empty one with a filled cell below it is refused, because dropping it would
    // move the later voltage to an earlier step.
    const Case cases[] = {
        {"numbers and empty rows", {{"10", "1"}, {"", ""}, {"30", "-1"}}, false, "", 0, 0},
        {"a time that is no number", {{"10", "1"}, {"abc", "2"}}, false,
         "\"Time (ms), row 2\" needs a number; \"abc\" is not one. The field keeps its value.", 1, 0},
        {"a voltage left empty", {{"10", "1"}, {"20", ""}}, false,
         "\"Voltage, row 2\" needs a number; the field was left empty. It keeps its value.", 1, 1},
        {"inf", {{"inf", "1"}}, false,
         "\"Time (ms), row 1\" needs a number; \"inf\" is not one. The field keeps its value.", 0, 0},
        {"a voltage column ending in empty cells", {{"0.00", "1"}, {"0.01", "2"}, {"0.02", ""}}, true, "", 0, 0},
        {"a gap in a voltage column", {{"0.00", "1"}, {"0.01", ""}, {"0.02", "4"}}, true,
         "\"Voltage, row 2\" needs a number; the field was left empty. It keeps its value.", 1, 1},
        {"a voltage beyond a float", {{"0.00", "1e40"}}, true,
         "\"Voltage, row 1\" needs a number; \"1e40\" is not one. The field keeps its value.", 0, 1},
    };
    for (const Case& c : cases) {
        int row = 0, column = 0;
        const wxString refusal =
            CustomTableRefusal(c.rows, c.voltage_per_step, wxT("Time (ms)"), wxT("Voltage"), &row, &column);
        EXPECT_EQ(refusal.utf8_string(), c.message) << c.what;
        // Row and column have a meaning only when there is a refusal, so they are not compared for
        // tables that read.
        if (*c.message) {
            EXPECT_EQ(row, c.row) << c.what;
            EXPECT_EQ(column, c.column) << c.what;
        }
    }
}

// Under a comma locale a cell typed "0,5" is 0.5 V (and "0.5" too), in both tables; nothing is
// skipped or cut short.
TEST(StimLayoutCustom, CellsTypedWithADecimalCommaAreRead)
{
    // Has to exist before any cell is parsed and stay in scope until the last check.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    DAC_Common_Limits limits;
    bool too_long = false;
    bool out_of_range = false;
    const std::vector<std::pair<wxString, wxString>> rows = {{wxT("10"), wxT("1")}, {wxT("20,5"), wxT("0,5")},
                                                              {wxT("30"), wxT("-0.25")}};
    EXPECT_TRUE(CustomTableRefusal(rows, false, wxT("Time (ms)"), wxT("Voltage")).empty());
    // "20,5" is 20.5 ms and becomes 0.0205 s. Were parsing to stop at the comma, the result would
    // be 0.02 s, and 0 V for "0,5".
    EXPECT_EQ(ReadTimeVoltageRows(rows, limits, too_long, out_of_range),
              (std::vector<float>{0.01f, 1.0f, 0.0205f, 0.5f, 0.03f, -0.25f}));
    EXPECT_EQ(ReadVoltageColumn({wxT("1"), wxT("0,5"), wxT("2")}, limits, out_of_range),
              (std::vector<float>{1.0f, 0.5f, 2.0f}));
    // A point and a comma together are no number.
    EXPECT_FALSE(CustomTableRefusal({{wxT("1.000,5"), wxT("1")}}, false, wxT("Time (ms)"), wxT("Voltage")).empty());
}

// A stimulus amplitude or time read back from its shown digits keeps its decimals whatever the
// locale: 2.11 V under a comma locale stays 2.11, not 2.
TEST(StimLayoutShown, ValuesKeepTheirDecimalsUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    // A float holds 2.11 as about 2.1099999, and a plain cast to double would carry that tail
    // along. Shown has to return the double nearest to the short decimal, for tiny and large
    // values too.
    const struct
    {
        float stored;
        double shown;
    } cases[] = {{2.11f, 2.11}, {0.001f, 0.001}, {-4.75f, -4.75}, {1.5e-5f, 1.5e-5}, {12345.67f, 12345.67}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Shown(c.stored), c.shown) << c.shown;
    CRowLayout row;
    // Range and Value take floats from the record and need the same conversion, or the tail would
    // show up in the limits and the increment.
    row.Range(-10.0, 2.11f, 0.01f);
    EXPECT_DOUBLE_EQ(row.max, 2.11);
    EXPECT_DOUBLE_EQ(row.increment, 0.01);
    row.Value(1.25f);
    EXPECT_DOUBLE_EQ(row.value, 1.25);
}
