// The blood-pressure settings record as control values, and the analysis report text.
#include "analysis/BPSettings.h"
#include "model/COfflineCalcData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace bpsettings;

// An empty record must read as the defaults. A short one, read and written back, must grow to full
// length without losing what it held.
TEST(BPSettings, EmptyRecordGivesTheDefaultsAndSavesThirtySixEntries)
{
    COfflineCalcData record;
    const ControlValues c = FromRecord(record);
    EXPECT_EQ(c.m_tau_limit[0], 5);
    EXPECT_EQ(c.m_recovery[3], 5);
    EXPECT_EQ(c.m_relaxation[1], 50);
    EXPECT_EQ(c.m_dpdt_a[2], 5);
    EXPECT_EQ(c.m_dpdt_b[0], 10);
    EXPECT_EQ(c.m_sensitivity, 5);
    EXPECT_TRUE(c.m_use_derivative);
    EXPECT_EQ(c.m_range, 0);

    // Fourteen entries and one channel stand for a short record. Entries 6 and 13 get odd values,
    // so that a write which reset them would show.
    record.m_params = {1, 2, 3, 4, 5, 0, 66.5, 1, 2, 3, 4, 5, 1, 77.5};
    record.m_channels = {3};
    ToRecord(FromRecord(record), record);
    // The sizes are asserted, not just expected, because the checks below index up to entry 35 and
    // would read past the end of a shorter vector.
    ASSERT_EQ(record.m_params.size(), 36u);
    ASSERT_EQ(record.m_channels.size(), 5u);
    EXPECT_EQ(record.m_params[6], 66.5); // unused entries keep their values
    EXPECT_EQ(record.m_params[13], 77.5);
    EXPECT_EQ(record.m_params[12], 1.0);
    // Entries 34 and 35 were absent from the short record, so the defaults are written there:
    // sensitivity 5 and the derivative switch on as 1.
    EXPECT_EQ(record.m_params[34], 5.0);
    EXPECT_EQ(record.m_params[35], 1.0);
    EXPECT_EQ(record.m_channels[0], 3);
    EXPECT_EQ(record.m_channels[1], kNoChannel);
}

// Derivative detection is on unless the record holds entry 35 as 0.
TEST(BPSettings, DerivativeSwitchFollowsEntry35)
{
    COfflineCalcData record;
    record.m_params.assign(36, 0.0);
    EXPECT_FALSE(FromRecord(record).m_use_derivative);
    // Cutting the record to 35 entries drops entry 35 itself. A missing entry reads as on, while a
    // stored 0 reads as off.
    record.m_params.resize(35);
    EXPECT_TRUE(FromRecord(record).m_use_derivative);
}

TEST(BPSettings, BadValuesComeIntoTheControlRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    COfflineCalcData record;
    // With 40 entries the record is longer than the 36 that are written, so reading must also cope
    // with surplus entries.
    record.m_params.assign(40, 0.0);
    // Far beyond the range of int: converting it before limiting it would be undefined behaviour
    // in C++.
    record.m_params[0] = 1e300; // tau limit: 0 to 15
    record.m_params[1] = -inf;  // recovery
    record.m_params[5] = 7;     // type
    record.m_params[28] = nan;
    record.m_params[32] = -5;
    record.m_params[34] = 0; // sensitivity: 2 to 100
    // Seven channels where five are kept. Of the first five only 7 is accepted; -4, 300,
    // 2000000000 and -1 all become kNoChannel.
    record.m_channels = {-4, 300, 7, 2000000000, -1, 9, 9};
    const ControlValues c = FromRecord(record);
    EXPECT_EQ(c.m_tau_limit[0], 15);
    EXPECT_EQ(c.m_recovery[0], 0);
    EXPECT_EQ(c.m_type[0], 1);
    EXPECT_EQ(c.m_range, 0);
    EXPECT_EQ(c.m_interval, 0);
    EXPECT_EQ(c.m_sensitivity, 2);
    // NaN compares false with both limits, so it needs a rule of its own: it gives the lower limit
    // 2, not the default 5.
    record.m_params[34] = nan;
    EXPECT_EQ(FromRecord(record).m_sensitivity, 2);
    const std::array<int, 5> channels{kNoChannel, kNoChannel, 7, kNoChannel, kNoChannel};
    EXPECT_EQ(c.m_channels, channels);
    EXPECT_EQ(ToControl(-inf, 2, 100), 2);
    // The fraction is cut off, not rounded: 99.9 gives 99, although 100 is in range.
    EXPECT_EQ(ToControl(99.9, 2, 100), 99);
}

TEST(BPSettings, UnconnectedPressuresLoseTheirColumns)
{
    ControlValues c;
    // A plain -1 counts as unconnected, like kNoChannel. The first entry is unconnected too, yet
    // columns 0 to 59 must stay set.
    c.m_channels = {kNoChannel, 4, kNoChannel, -1, 9};
    std::bitset<128> columns;
    columns.set();
    ClearUnconnectedColumns(columns, c);
    for (size_t k = 0; k < 128; ++k) {
        const bool cleared = (k >= 60 && k <= 111);
        EXPECT_EQ(columns.test(k), !cleared) << k;
    }
}

TEST(BPSettings, ReportText)
{
    ControlValues c;
    // The names are looked up by pressure, not by channel number: pressure 1 on channel 2 prints
    // the first name, "Aortic".
    c.m_channels[0] = 2;
    // In clock-time mode the date and time of day.
    const wxDateTime start(15, wxDateTime::Jan, 2024, 10, 20, 30, 250);
    // In clock mode the 3.0 s offset does not show: the stop is 30.250 s + 2.5 s = 32.750 s.
    const wxString text =
        ReportText(c, {wxT("Aortic"), wxT("x"), wxT("y"), wxT("z")}, ReportSelectionTimes(true, start, 3.0, 2.5), 2.5);
    EXPECT_EQ(text,
              wxT("Channels :\nPressure1: \tAortic\nPressure2: \tNot Selected\nPressure3: \tNot Selected\n"
                  "Pressure4: \tNot Selected\nSelection Start:\t2024-01-15    10:20:30.250\n"
                  "Selection Duration:\t2.5\tsec\nSelection Stop: 2024-01-15    10:20:32.750\n"));
    // Otherwise the data's own time from the file start, whatever date the start carries (an
    // imported file's is the day of its import at midnight).
    const wxDateTime midnight(18, wxDateTime::Dec, 2026, 0, 0, 0, 0);
    // 75.25 s prints as 1:15.250, and the stop at 77.75 s as 1:17.750. The empty name list is
    // accepted with no pressure connected.
    const wxString elapsed = ReportText(c, {}, ReportSelectionTimes(false, midnight, 75.25, 2.5), 2.5);
    EXPECT_NE(elapsed.Find(wxT("Selection Start:\t1:15.250\nSelection Duration:\t2.5\tsec\n"
                               "Selection Stop: 1:17.750\n")),
              wxNOT_FOUND)
        << elapsed;
    EXPECT_EQ(elapsed.Find(wxT("2026")), wxNOT_FOUND);
    // The unit follows the size of the time: 0.5 s prints as 500.00 msec, and the stop at 2.5 s as
    // 2.500 sec.
    EXPECT_NE(ReportText(c, {}, ReportSelectionTimes(false, midnight, 0.5, 2.0), 2.0)
                  .Find(wxT("Selection Start:\t500.00 msec\nSelection Duration:\t2\tsec\nSelection Stop: 2.500 sec\n")),
              wxNOT_FOUND);
    // An invalid start or a duration beyond any recording leaves the times out.
    const double endless = std::numeric_limits<double>::infinity();
    for (bool clock : {true, false}) {
        // The clock case has an invalid start as well as the endless duration; the elapsed case
        // has a valid start, so there the duration alone must blank the stop.
        const SelectionTimes times = ReportSelectionTimes(clock, clock ? wxDateTime() : midnight, 1.0, endless);
        const wxString bad = ReportText(c, {}, times, endless);
        EXPECT_NE(bad.Find(wxT("Selection Stop: \n")), wxNOT_FOUND) << clock;
    }
}

} // namespace
