// ECG analysis settings: record to controls and back, the beat window, the species presets and
// the settings report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/ECGSettings.h"
#include "support/TestSupport.h"

namespace {

// Gives the record that saving default settings leaves. The vector is zero-filled to full size
// before the save, and the tests below then overwrite single entries, so whatever they leave alone
// holds a default.
std::vector<double> StoredEcgRecord()
{
    std::vector<double> p(kECGRecordSize, 0.0);
    SaveECGSettings(ECGSettings{}, p);
    return p;
}

} // namespace

TEST(ECGSettings, NewRecordAndRoundTrip)
{
    const ECGSettings fresh;
    EXPECT_EQ(fresh.m_data_range, 0);
    EXPECT_EQ(fresh.m_average, 5);
    EXPECT_FALSE(fresh.m_average_seconds);
    EXPECT_EQ(fresh.m_sensitivity, 2);

    // A record of 32 entries or fewer only resets the data range.
    ECGSettings s;
    // Both fields start away from their defaults (0 and 35), so a reset can be told from a field
    // left untouched.
    s.m_data_range = 2;
    s.m_qrs_width = 77;
    // One entry short of the 33 a record needs. Had the nines been read, the QRS width would no
    // longer be 77.
    LoadECGSettings(std::vector<double>(32, 9.0), s);
    EXPECT_EQ(s.m_data_range, 0);
    EXPECT_EQ(s.m_qrs_width, 77);

    // The sign of entry 2 carries the unit: -10 loads as 10 with the seconds flag set, 7 as 7
    // cycles, and saving must put the sign back.
    for (double average : {-10.0, 7.0})
    {
        std::vector<double> p = StoredEcgRecord();
        p[2] = average;
        // 0.125 and -0.25 are exact in binary, so the checks after the round trip can ask for
        // equality.
        p[17] = 0.125;
        p[18] = -0.25;
        p.resize(40, 3.0); // read from its first 33, saved as 33
        ECGSettings loaded;
        LoadECGSettings(p, loaded);
        EXPECT_EQ(loaded.m_average, std::fabs(average));
        EXPECT_EQ(loaded.m_average_seconds, average < 0);
        SaveECGSettings(loaded, p);
        ASSERT_EQ(p.size(), 33u);
        EXPECT_EQ(p[2], average);
        EXPECT_EQ(p[17], 0.125);
        EXPECT_EQ(p[18], -0.25);
        EXPECT_EQ(p[1], loaded.m_sensitivity);
    }
}

TEST(ECGSettings, BadStoredValuesAreClampedIntoTheControls)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> p = StoredEcgRecord();
    p[0] = 7.9;   // data range: last entry
    p[1] = 0.0;   // sensitivity: its minimum 2
    p[2] = -0.0;  // averaging amount 0: the minimum 1
    p[4] = inf;   // maximum rate: 10000
    // NaN compares false with both limits, so no clamp can place it. The field keeps what it held
    // before the load, here the default 35.
    p[5] = std::nan("");
    // Far outside the range of an int, so it has to be limited while still a double: converting it
    // first would be undefined.
    p[9] = -1e300;
    p[11] = -inf;
    p[20] = 150.7;
    ECGSettings s;
    LoadECGSettings(p, s);
    EXPECT_EQ(s.m_data_range, 2);
    EXPECT_EQ(s.m_sensitivity, 2);
    EXPECT_EQ(s.m_average, 1);
    EXPECT_EQ(s.m_max_rate, 10000);
    EXPECT_EQ(s.m_qrs_width, 35); // not a number: kept
    EXPECT_EQ(s.m_st_point, 0);
    EXPECT_EQ(s.m_min_r_amplitude, -10000.0);
    EXPECT_EQ(s.m_p_begin_percent, 100.0);
}

TEST(ECGSettings, BeatWindow)
{
    std::vector<double> p = StoredEcgRecord(); // pre-P 20, P-R 100, R-T 200
    const ECGBeatWindow w = ECGBeatWindowOf(p);
    // In seconds from R: the pre-P baseline and the P-R interval lie before it, -(20 + 100) / 1000
    // = -0.12.
    EXPECT_DOUBLE_EQ(w.m_x_min, -0.12);
    // The window ends 2 ms beyond the 200 ms of the maximum R-T.
    EXPECT_NEAR(w.m_x_max, 0.202, 1e-7);
}

TEST(ECGSettings, PresetsSetTheirSevenControlsOnly)
{
    const wxArrayString names = ECGPresetNames();
    // Stops the test here on a wrong count, as the index 7 below needs all eight names.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], "Human");
    EXPECT_EQ(names[7], "Large Dog");
    ECGSettings s;
    // Neither value is a default (2 and 10), so a preset that reset these controls would be
    // caught.
    s.m_sensitivity = 9;
    s.m_max_r_amplitude = 3.5;
    ASSERT_TRUE(ApplyECGPreset(1, s)); // Mouse
    // Listed in the same order as the expected values below, since the two arrays are compared by
    // index.
    const int got[] = {s.m_min_rate, s.m_max_rate, s.m_qrs_width, s.m_pre_p_baseline,
                       s.m_max_pr, s.m_max_rt, s.m_st_point};
    const int mouse[] = {100, 1000, 10, 10, 50, 80, 5};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(got[i], mouse[i]) << i;
    EXPECT_EQ(s.m_sensitivity, 9);
    EXPECT_EQ(s.m_max_r_amplitude, 3.5);
    const ECGSettings before = s;
    // An index of -1 must return false and leave the Mouse values standing, such as the minimum
    // rate of 100.
    EXPECT_FALSE(ApplyECGPreset(-1, s)); // cancelled
    EXPECT_EQ(s.m_min_rate, before.m_min_rate);
}

TEST(ECGSettings, ReportPerDataRange)
{
    // The 250 ms show that the report prints milliseconds; with the 2.5 s duration the stop time
    // becomes 10:00:07.750.
    const wxDateTime start(17, wxDateTime::Mar, 2025, 10, 0, 5, 250);
    // The part that is the same for every data range, made from the default settings. The
    // comparison is exact, so tabs, trailing spaces and line ends count.
    const wxString tail =
        "\tAverage: \t5\t cycles\n\tTypical QRS width: \t35\n\tPre P Baseline: \t20\n"
        "\tMaximum PR Interval: \t100\n\tMaximum RT Interval: \t200\n\tMeasure ST Elevation at:\t50\tmsec \n"
        "Artifact Rejection:\n\tMinimum Rate: \t10\tbpm\n\tMaximum Rate: \t1000\tbpm\n"
        "\tMinimum R Amplitude: \t0\n\tMaximum R Amplitude: \t10\n\tMinimum Activity: \t-10000\n"
        "\tMaximum Activity: \t10000\n\tMinimum Noise: \t0\n\tMaximum Noise: \t10000\n"
        "\tSmallest Minimum Amplitude: \t0\n\tHighest Minimum Amplitude: \t10000\n"
        "Detection Algorithm Thresholds:\n"
        "\tP Begin: IsoElectric Crossing +\t0\t% of R Amplitude\n\tP End: IsoElectric Crossing +\t0\t% of R Amplitude\n"
        "\tQ Begin: IsoElectric Crossing +\t0\t% of R Amplitude\n\tS End: IsoElectric Crossing +\t0\t% of R Amplitude\n"
        "\tT Begin: IsoElectric Crossing +\t0\t% of R Amplitude\n\tT End: IsoElectric Crossing +\t0\t% of R Amplitude\n";
    const wxString head = "Plotrella2 ECG Analysis\n\nChannel: \t ECG II \nSettings:\n"
                          "\tSelection Start: 2025-03-17    10:00:05.250\n";
    struct Case
    {
        int range;
        wxString middle;
    };
    // Range 0 adds a duration and a stop time; ranges 1 and 2 name the selection type alone,
    // though the same 2.5 s is passed in.
    const Case cases[] = {
        {0, "\t Selection Type: Selection between cursors\n\tSelection Duration:\t2.5\tsec\n"
            "\tSelection Stop: 2025-03-17    10:00:07.750\n"},
        {1, "\t Selection Type: Block \n"},
        {2, "\t Selection Type: File \n"},
    };
    for (const Case& c : cases)
    {
        std::vector<double> p = StoredEcgRecord();
        p[0] = c.range;
        EXPECT_EQ(FormatECGSettingsReport(p, "ECG II", start, 2.5), head + c.middle + tail) << c.range;
    }
    // Seconds averaging and no valid start.
    std::vector<double> p = StoredEcgRecord();
    p[0] = 2;
    p[2] = -10;
    // A default-constructed wxDateTime is invalid and has no date to print, so the start line must
    // be left out.
    const wxString text = FormatECGSettingsReport(p, "ECG", wxDateTime(), 0.0);
    EXPECT_EQ(text.Find("Selection Start"), wxNOT_FOUND);
    // The stored -10 is printed as its size, 10, with the unit changed from cycles to sec.
    EXPECT_NE(text.Find("\tAverage: \t10\t sec\n"), wxNOT_FOUND);
}
