// The window-function lists and their values between the cursors: analysis, XY and FFT windows,
// checked on display buffers and spectra of known values.
#include "ChartFixture.h"

#include "common/TraceLog.h"
#include "support/TestSupport.h"

#include <vector>

using namespace charttest;
using testsupport::ReadAll;
using testsupport::U;

namespace {

class WindowFnTest : public ChartTest
{
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        ShowChannels();
        CDisplayChannel::m_value_format_str = wxT("%.3f");
    }

    // Puts `values` into the display buffer of channel `ch` (the window holds as many points).
    void Load(int ch, const std::vector<float>& values)
    {
        CDisplayChannel& channel = data.m_display_channels[static_cast<size_t>(ch)];
        channel.ReserveDataSize(static_cast<int>(values.size()), 1);
        for (float v : values)
            channel.AddData(v);
    }

    CDisplayChannel* Channel(int ch) { return &data.m_display_channels[static_cast<size_t>(ch)]; }

    static std::vector<std::string> Texts(const wxArrayString& values)
    {
        std::vector<std::string> out;
        for (const wxString& v : values)
            out.push_back(v.utf8_string());
        return out;
    }
};

} // namespace

TEST_F(WindowFnTest, MenuIdsAddReplaceAndDeleteColumns)
{
    std::vector<FN_STRUCT>& list = *data.GetAwinFnMap();
    data.AddReplaceAwinFn(20088, -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (FN_STRUCT{0, 5, 70, wxT("T2-T1")}));
    list[0].m_width = 90;
    data.AddReplaceAwinFn(20089, 0); // replaces, keeping the width
    EXPECT_EQ(list[0], (FN_STRUCT{0, 6, 90, wxT("Max")}));
    data.AddReplaceAwinFn(20184, 5); // a column past the list appends
    EXPECT_EQ(list[1], (FN_STRUCT{1, 0, 70, wxT(" dV1/dt")}));
    data.AddReplaceAwinFn(-1, 2);
    EXPECT_EQ(list.size(), 2u);
    data.AddReplaceAwinFn(-1, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_family, 1);
    data.AddReplaceAwinFn(30000, -1);
    EXPECT_EQ(list[1], (FN_STRUCT{-1, 0, 70, wxString()}));

    data.AddReplaceXYwinFn(20787 + 7, -1);
    EXPECT_EQ(data.GetXYwinFnMap()->at(0).m_label, wxT(" MinY"));
    data.AddReplaceOnlineXYwinFn(20988 + 3, -1);
    EXPECT_EQ(data.GetOnlineXYwinFnMap()->at(0).m_label, wxT("Area Loop"));
    data.AddReplaceFFTwinFn(21692, -1);
    EXPECT_EQ(data.GetFFTwinFnMap()->at(0), (FN_STRUCT{1, 0, 70, wxT("Power between Cursors")}));
}

TEST_F(WindowFnTest, AnalysisValuesUseTheFileTimeTexts)
{
    AddRamp(1000.0, 2000, Ramp);
    Show(0.0, 2.0);
    for (int id : {20083 + 2, 20083 + 3, 20083 + 5, 20083 + 6, 30000})
        data.AddReplaceAwinFn(id, -1);
    CDisplayChannel::SetCursorPositions(500, 1500);
    wxArrayString values;
    ASSERT_EQ(data.GetAwinValueVector(Channel(0), values), 0);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{" 500.00 msec", " 1.500 sec", "1.000", "1500.000", "-"}));

    // A cursor outside the window is put back to a third of it first.
    CDisplayChannel::SetCursorPositions(-1, 1500);
    values.clear();
    data.GetAwinValueVector(Channel(0), values);
    EXPECT_EQ(values[0].utf8_string(), " 666.00 msec"); // point 666 of 2000 at 1000 points/s
    EXPECT_EQ(data.GetAwinValueVector(nullptr, values), 0);
}

TEST_F(WindowFnTest, ValuesTimesAndTraceLinesKeepTheDecimalPointUnderACommaLocale)
{
    // These texts go into the journal and the AutoFind results (".csv"), whose separator may be a
    // comma.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing";
    AddRamp(1000.0, 2000, Ramp);
    Show(0.0, 2.0);
    for (int id : {20083 + 2, 20083 + 3, 20083 + 6, 20083 + 8})
        data.AddReplaceAwinFn(id, -1);
    CDisplayChannel::SetCursorPositions(500, 1000);
    wxArrayString values;
    ASSERT_EQ(data.GetAwinValueVector(Channel(0), values), 0);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{" 500.00 msec", " 1.000 sec", "1000.000", "750.000"}));
    EXPECT_EQ(CDataModule::MyFormatTime(75.5), wxT(" 1:15.500 "));

    data.AddReplaceXYwinFn(20787 + 7, -1); // MinY
    EXPECT_EQ(Texts(*data.GetXYwinValueVector(Channel(0), Channel(0))), std::vector<std::string>{"500.000"});

    const std::string log = File("trace.log");
    SetTraceLogPath(U(log));
    double start = 0.5;
    double time = 1.25;
    float speed = 0.0f;
    ASSERT_EQ(data.SetDisplayTime(start, time, speed), 0);
    SetTraceLogPath(wxString());
    EXPECT_NE(ReadAll(log).find("SetDisplayTime: start 0.5, display time 1.25"), std::string::npos) << ReadAll(log);
}

TEST_F(WindowFnTest, XYSlopesShowInfinityOnlyAfterASlopeWasTaken)
{
    for (int f = 0; f < 5; ++f)
        data.AddReplaceXYwinFn(20888 + f, -1); // dy1/dx1, dy2/dx2, Max, Min, Mean dy/dx
    data.AddReplaceXYwinFn(20787 + 13, -1);    // MaxX-MinX
    data.AddReplaceXYwinFn(20988, -1);         // Area wrt Ymin
    data.AddReplaceXYwinFn(22000, -1);         // no family
    CDisplayChannel::SetCursorPositions(0, 4);

    // X repeats (2, 2) after the slopes 1 and 3 were taken.
    Load(0, {0, 1, 2, 2, 3, 3});
    Load(1, {0, 1, 4, 5, 6, 7});
    std::vector<std::string> texts = Texts(*data.GetXYwinValueVector(Channel(0), Channel(1)));
    EXPECT_EQ(texts, (std::vector<std::string>{"1.000", "Inf.", "Inf.", "1.000", "Inf.", "2.000",
                                               "3.000", "-"}));

    // X never changes: no slope at all, so no infinity in the run's values.
    Load(0, {2, 2, 2, 2, 2, 2});
    texts = Texts(*data.GetXYwinValueVector(Channel(0), Channel(1)));
    EXPECT_EQ(texts[2], "0.000");
    EXPECT_EQ(texts[3], "0.000");
    EXPECT_EQ(texts[4], "0.000");

    data.m_display_settings.m_data_separator = 1; // tab
    data.m_xywin_fn_map.resize(3);
    Load(0, {0, 1, 2, 2, 3, 3});
    data.GetXYwinValueVector(Channel(0), Channel(1));
    EXPECT_EQ(data.GetXYDataString(), wxT("1.000\tInf.\tInf.\t\n"));

    CDisplayChannel::SetCursorPositions(-1, 4);
    EXPECT_EQ(Texts(*data.GetXYwinValueVector(Channel(0), Channel(1))), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_TRUE(data.GetXYwinValueVector(Channel(0), nullptr)->empty());
}

TEST_F(WindowFnTest, FFTValuesOverTheBinsBetweenTheCursors)
{
    for (int f = 0; f < 14; ++f)
        data.AddReplaceFFTwinFn(21491 + f, -1);
    data.AddReplaceFFTwinFn(21692, -1);
    data.m_current_max_speed = 1000.0f; // a bin b of a 16-point segment stands for b * 1000 / 16 Hz
    std::vector<double> spectrum = {1, 2, 3, 4, 5, 4, 3, 2};

    EXPECT_EQ(Texts(*data.GetFFTwinValueVector(Channel(0), spectrum, 16, 2, 5)),
              (std::vector<std::string>{"3.000", "4.000", "125.000", "312.500", "1.000", "187.500", "5.000", "3.000",
                                        "4.000", "2.000", "250.000", "125.000", "197.917", "187.500", "12.000"}));

    const std::vector<std::string> same = Texts(*data.GetFFTwinValueVector(Channel(0), spectrum, 16, 3, 3));
    EXPECT_EQ(same[0], same[1]);
    EXPECT_EQ(same[8], "0.000");  // Mean Power
    EXPECT_EQ(same[14], "0.000"); // Power between Cursors

    // The end bin moves back to the last bin; bins outside the spectrum give "-".
    EXPECT_EQ(Texts(*data.GetFFTwinValueVector(Channel(0), spectrum, 16, 6, 50))[1], "2.000");
    for (long first : {-1L, 8L, 20L})
        EXPECT_EQ(Texts(*data.GetFFTwinValueVector(Channel(0), spectrum, 16, first, 7)),
                  std::vector<std::string>(15, "-")) << first;
    std::vector<double> empty;
    EXPECT_EQ(data.GetFFTwinValueVector(Channel(0), empty, 16, 0, 1)->size(), 15u);

    // A segment of an odd number of points keeps (points - 1) / 2 bins, bin b still at b x rate /
    // points: 17 points, the largest bin 4 at 4000 / 17 = 235.294 Hz, 6 bins apart 352.941 Hz.
    const std::vector<std::string> odd = Texts(*data.GetFFTwinValueVector(Channel(0), spectrum, 17, 1, 7));
    EXPECT_EQ(odd[2], "58.824");  // Frequency at Cursor 1
    EXPECT_EQ(odd[3], "411.765"); // Frequency at Cursor 2
    EXPECT_EQ(odd[5], "352.941"); // Frequency between the cursors
    EXPECT_EQ(odd[10], "235.294"); // Frequency at Max Power
    // A segment too short for its spectrum, or none: nothing to measure.
    for (long points : {0L, 1L, 7L})
        EXPECT_EQ(Texts(*data.GetFFTwinValueVector(Channel(0), spectrum, points, 1, 7)),
                  std::vector<std::string>(15, "-")) << points;

    data.m_display_settings.m_data_separator = 2;
    data.m_fftwin_fn_map.resize(2);
    data.GetFFTwinValueVector(Channel(0), spectrum, 16, 0, 1);
    EXPECT_EQ(data.GetFFTDataString(), wxT("1.000, 2.000, \n"));
}
