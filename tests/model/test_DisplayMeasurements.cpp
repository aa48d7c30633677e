// Display channel measurements (analysis-window values, spectrum, peaks) and the cursors and
// read-outs.
#include "DisplayTestSupport.h"

#include <cmath>
#include <limits>
#include <list>

#include "dsp/CAutoMarkCalculation.h"
#include "model/CDisplaySettings.h"
#include "model/CMark.h"
#include "model/ViewsSections.h"
#include "support/RecordingProgress.h"

using displaytest::DisplayFixture;

namespace {

std::vector<std::string> Texts(const wxArrayString& values)
{
    std::vector<std::string> out;
    for (const wxString& v : values)
        out.push_back(v.ToStdString());
    return out;
}

MarkValue MarkAt(int display_index, int ch, const char* text)
{
    MarkValue m;
    m.m_display_index = display_index;
    m.m_ch = ch;
    m.m_text = text;
    m.m_width = static_cast<int>(strlen(text));
    return m;
}

} // namespace

class DisplayMeasurements : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        CDisplayChannel::SetDisplayAndAwinSettings(&settings, &functions);
    }
    CDisplaySettings settings;
    std::vector<FN_STRUCT> functions;
};

TEST_F(DisplayMeasurements, AnalysisWindowValuesOverARamp)
{
    CDisplayChannel ch(2, 0, &units, nullptr);
    Fill({&ch}, {Ramp(100)}, 100, 100.0f);
    CDisplayChannel::SetCursorPositions(10, 20);
    for (auto [family, item] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8},
                                                                {0, 9}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {0, 11},
                                                                {5, 0}, {0, 99}, {3, 2}, {2, 2}})
        functions.push_back({family, item, 70, wxT("")});
    wxArrayString values;
    EXPECT_EQ(ch.GetAwinValueVector(wxT("t1"), wxT("t2"), values), 0);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"10.000", "20.000", "10.000", "0.100", "20.000", "10.000",
                                                       "15.000", "10.000", "100.000", "100.000", "t1", "t2", "mV",
                                                       "-", "-", "25.000", "1.500"}));
}

// Gaps between the cursors (samples that are no numbers) are passed over: extremes, mean and
// peak-to-peak read the numbers; the value at a gap reads "-".
TEST_F(DisplayMeasurements, AnalysisWindowValuesPassOverGaps)
{
    CDisplayChannel ch(2, 0, &units, nullptr);
    std::vector<float> ramp = Ramp(100);
    ramp[10] = std::numeric_limits<float>::quiet_NaN();
    ramp[15] = std::numeric_limits<float>::quiet_NaN();
    Fill({&ch}, {ramp}, 100, 100.0f);
    CDisplayChannel::SetCursorPositions(10, 20);
    for (int item : {0, 1, 6, 7, 8, 9})
        functions.push_back({0, item, 70, wxT("")});
    wxArrayString values;
    EXPECT_EQ(ch.GetAwinValueVector(wxT("t1"), wxT("t2"), values), 0);
    // The numbers 11 .. 20 without 15: mean (155 - 15) / 9.
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"-", "20.000", "20.000", "11.000", "15.556", "9.000"}));
}

// Max, Min and Mean dV/dt over a channel with gaps read the slopes of the numbers on either
// side of each gap; no slope is taken across one. The answers are the signals' own slopes: a
// ramp rising 0.5 per sample at 200/s climbs 100/s, a sine A sin(wt) at 1000/s has slopes of
// +-Aw (the three-sample smoothing costs under 0.02 % at 2 Hz) and a mean slope of 0 from crest
// to crest.
TEST_F(DisplayMeasurements, DerivativesReadTheSlopesOnEitherSideOfAGap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double A = 3.0, w = 2.0 * M_PI * 2.0;
    struct Case
    {
        const char* name;
        bool sine;
        std::vector<std::pair<int, int>> gaps; // [from, to)
        long c1, c2;
        double max, min, mean, tolerance;
    };
    const std::vector<Case> cases = {
        // Cursor 1 on a gap, gaps of one and three samples and one just before cursor 2.
        {"ramp", false, {{20, 22}, {60, 61}, {100, 103}, {146, 148}}, 20, 150, 100.0, 100.0, 100.0, 1e-3},
        // Gaps of one and two samples six samples apart: the run between holds one slope.
        {"ramp, short runs", false, {{30, 31}, {36, 37}, {43, 45}}, 30, 80, 100.0, 100.0, 100.0, 1e-3},
        // Gaps at the crests and troughs, cursors on crests.
        {"sine", true, {{125, 127}, {375, 378}, {625, 626}, {875, 879}}, 125, 1125, A * w, -A * w, 0.0, 0.04},
        // Gaps at zero crossings: the steepest slopes are among those left out.
        {"sine, gaps at the steepest", true, {{125, 127}, {248, 253}, {500, 504}}, 125, 1125, A * w, -A * w, 0.0, 0.1},
    };
    functions = {{1, 2, 70, wxT("")}, {1, 3, 70, wxT("")}, {1, 4, 70, wxT("")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float rate = c.sine ? 1000.0f : 200.0f;
        std::vector<float> samples(1200);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = c.sine ? static_cast<float>(A * std::sin(w * static_cast<double>(i) / rate))
                                : 0.5f * static_cast<float>(i);
        for (auto [from, to] : c.gaps)
            std::fill(samples.begin() + from, samples.begin() + to, nan);
        CDisplayChannel ch(2, 0, &units, nullptr);
        Fill({&ch}, {samples}, static_cast<int>(samples.size()), rate);
        CDisplayChannel::SetCursorPositions(c.c1, c.c2);
        wxArrayString values;
        ch.GetAwinValueVector(wxT(""), wxT(""), values);
        const std::vector<std::string> texts = Texts(values);
        ASSERT_EQ(texts.size(), 3u);
        const double expected[] = {c.max, c.min, c.mean};
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_NE(texts[k], "-") << k;
            EXPECT_NEAR(std::strtod(texts[k].c_str(), nullptr), expected[k], c.tolerance) << k << " " << texts[k];
        }
    }

    // No six numbers in a row between the cursors: no slope to read.
    std::vector<float> ramp = Ramp(100);
    ramp[10] = ramp[15] = nan;
    CDisplayChannel ch(2, 0, &units, nullptr);
    Fill({&ch}, {ramp}, 100, 100.0f);
    CDisplayChannel::SetCursorPositions(10, 20);
    wxArrayString values;
    ch.GetAwinValueVector(wxT(""), wxT(""), values);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"-", "-", "-"}));
}

TEST_F(DisplayMeasurements, MarksTextAndDerivativesAtTheEdges)
{
    CDisplayChannel ch(2, 0, &units, nullptr);
    Fill({&ch}, {Ramp(30)}, 30, 100.0f);
    std::list<CMark> marks;
    marks.emplace_back(MarkAt(12, 2, "a"));
    marks.emplace_back(MarkAt(9, 2, "before"));
    marks.emplace_back(MarkAt(15, 3, "other"));
    marks.emplace_back(MarkAt(15, 2, "b"));
    marks.emplace_back(MarkAt(20, -1, "c"));
    marks.emplace_back(MarkAt(21, -1, "after"));
    CDisplayChannel::p_mark_vector = &marks;
    functions = {{0, 10, 70, wxT("")}};
    CDisplayChannel::SetCursorPositions(10, 20);
    wxArrayString values;
    ch.GetAwinValueVector(wxT(""), wxT(""), values);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"a & b & c"}));

    // dV1/dt with cursor 1 on the last sample and dV2/dt with cursor 2 on the first show "-".
    functions = {{1, 0, 70, wxT("")}, {1, 1, 70, wxT("")}};
    CDisplayChannel::SetCursorPositions(29, 0);
    values.clear();
    ch.GetAwinValueVector(wxT(""), wxT(""), values);
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"-", "-"}));

    // Cursor 1 outside the buffer: nothing is added.
    values.clear();
    CDisplayChannel::SetCursorPositions(-1, 5);
    ch.GetAwinValueVector(wxT(""), wxT(""), values);
    EXPECT_TRUE(values.empty());
    CDisplayChannel::SetCursorPositions(30, 5);
    ch.GetAwinValueVector(wxT(""), wxT(""), values);
    EXPECT_TRUE(values.empty());
}

class DisplaySpectrum : public DisplayMeasurements
{
protected:
    // A channel at `speed` points per second holding `samples`.
    void Load(const std::vector<float>& samples, float speed)
    {
        Fill({&ch}, {samples}, static_cast<int>(samples.size()), speed);
    }
    CDisplayChannel ch{0, 0, &units, nullptr};
};

TEST_F(DisplaySpectrum, LengthsSegmentsAndWholeWindows)
{
    std::vector<float> samples(300, 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) + 0.01 * static_cast<double>(i));
    Load(samples, 1000.0f);
    std::vector<double> spectrum;
    CDisplayChannel::SetCursorPositions(0, 250);
    ASSERT_TRUE(ch.CalculateFFT(spectrum, 0.1f, false, true, false));
    ASSERT_EQ(spectrum.size(), 50u);

    // The same by hand: three Blackman-windowed segments, the third with samples 200 … 249 and
    // zeros from its sample 50 on.
    const int N = 100;
    std::vector<double> expected(50, 0.0);
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < 50; ++k) {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < N; ++j) {
                const int at = g * N + j;
                const double x = at < 250 ? samples[static_cast<size_t>(at)] : 0.0;
                const double w = 0.42 - 0.5 * std::cos(2 * M_PI * j / N) + 0.08 * std::cos(4 * M_PI * j / N);
                re += w * x * std::cos(2 * M_PI * j * k / N);
                im -= w * x * std::sin(2 * M_PI * j * k / N);
            }
            re *= 2.0 / N;
            im *= 2.0 / N;
            expected[static_cast<size_t>(k)] += (re * re + im * im) / 2.0 / 3.0;
        }
    }
    for (int k = 0; k < 50; ++k)
        EXPECT_NEAR(spectrum[static_cast<size_t>(k)], expected[static_cast<size_t>(k)], 1e-12) << k;

    CDisplayChannel::SetCursorPositions(0, 99);
    std::vector<double> kept = {7.0};
    EXPECT_FALSE(ch.CalculateFFT(kept, 0.1f, true, true, false));
    EXPECT_TRUE(ch.CalculateFFT(kept, 0.1f, false, true, false));
    EXPECT_EQ(kept.size(), 50u);

    // Cursors outside the window are put at its ends.
    CDisplayChannel::SetCursorPositions(-4, 1000);
    EXPECT_TRUE(ch.CalculateFFT(kept, 0.1f, true, true, true));
    EXPECT_EQ(CDisplayChannel::m_cursor1_point_index, 0);
    EXPECT_EQ(CDisplayChannel::m_cursor2_point_index, 299);
    EXPECT_DOUBLE_EQ(*std::max_element(kept.begin(), kept.end()), 1.0);
}

TEST_F(DisplaySpectrum, SineAtABinAndZeros)
{
    const int N = 128;
    const double A = 3.0;
    const int bin = 10;
    std::vector<float> samples(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(A * std::cos(2 * M_PI * bin * i / N));
    samples.push_back(0.0f); // cursor 2 itself is excluded
    Load(samples, 128.0f);
    CDisplayChannel::SetCursorPositions(0, N);
    std::vector<double> power, amplitude;
    ASSERT_TRUE(ch.CalculateFFT(power, 1.0f, true, true, false));
    ASSERT_TRUE(ch.CalculateFFT(amplitude, 1.0f, true, false, false));
    EXPECT_NEAR(power[bin], (0.42 * A) * (0.42 * A) / 2.0, 1e-5);
    EXPECT_NEAR(amplitude[bin], 0.42 * A, 1e-6);

    Load(std::vector<float>(200, 0.0f), 100.0f);
    CDisplayChannel::SetCursorPositions(0, 199);
    std::vector<double> zeros;
    EXPECT_TRUE(ch.CalculateFFT(zeros, 1.0f, false, true, true));
    EXPECT_EQ(zeros, std::vector<double>(50, 0.0));
}

TEST_F(DisplaySpectrum, LengthTheKernelRefusesAndBadLengths)
{
    std::vector<float> samples(1100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::cos(2 * M_PI * 50.0 * static_cast<double>(i) / 1009.0));
    Load(samples, 1009.0f);
    CDisplayChannel::SetCursorPositions(0, 1009);
    std::vector<double> spectrum;
    ASSERT_TRUE(ch.CalculateFFT(spectrum, 1.0f, true, false, false));
    ASSERT_EQ(spectrum.size(), 504u);
    EXPECT_NEAR(spectrum[50], 0.42, 1e-3);

    std::vector<double> untouched = {1.0, 2.0};
    for (float speed : {0.0f, -10.0f, NAN, INFINITY, 5.0f, 1e12f}) {
        CDisplayChannel::m_current_display_speed = speed;
        EXPECT_FALSE(ch.CalculateFFT(untouched, 0.1f, false, true, false)) << speed;
    }
    // More than the display holds.
    CDisplayChannel::m_current_display_speed = 2000.0f;
    EXPECT_FALSE(ch.CalculateFFT(untouched, 1.0f, false, true, false));
    EXPECT_EQ(untouched, (std::vector<double>{1.0, 2.0}));
}

TEST_F(DisplayMeasurements, PeakIndexesOfTwoExcursions)
{
    units.m_scale_max = 10.0;
    units.m_scale_min = 0.0;
    CDisplayChannel ch(0, 0, &units, nullptr);
    // 60 % is 6, 40 % is 4. The dip to 5 does not end the first excursion.
    Fill({&ch}, {{0, 1, 7, 9, 5, 8, 3, 0, 6.5f, 7.5f, 7, 2, 1, 3}}, 14, 100.0f);
    std::vector<int> peaks = {99};
    ch.FindMaxIndices(0.6f, 0.4f, &peaks);
    EXPECT_EQ(peaks, (std::vector<int>{3, 9}));
    // Thresholds given the wrong way round are swapped.
    ch.FindMaxIndices(0.4f, 0.6f, &peaks);
    EXPECT_EQ(peaks, (std::vector<int>{3, 9}));
    ch.FindMaxIndices(0.95f, 0.4f, &peaks);
    EXPECT_TRUE(peaks.empty());
    // The live window's start does not move the search off the displayed points.
    ch.SetStartIndex(5, -1, true);
    ch.FindMaxIndices(0.6f, 0.4f, &peaks);
    EXPECT_EQ(peaks, (std::vector<int>{3, 9}));
}

TEST(AutoMarkPeakSearch, BoundsMinimumDistanceAndProgress)
{
    const std::deque<float> data = {9, 1, 5, 1, 6, 1, 7, 1, 8, 1};
    CAutoMarkCalculation calc;
    std::vector<int> idx;
    // A peak at the start index is not strictly inside the range.
    calc.FindMaxVctrIndices(data, data, idx, 10, 4.0f, 2.0f, 0, -1, 0, nullptr);
    EXPECT_EQ(idx, (std::vector<int>{2, 4, 6, 8}));
    calc.FindMaxVctrIndices(data, data, idx, 10, 4.0f, 2.0f, 0, 8, 0, nullptr);
    EXPECT_EQ(idx, (std::vector<int>{2, 4, 6}));
    // A cycle counts only when the detector falls below the lower threshold after the previous
    // peak plus the minimum distance: 4 (falling at 5) is too close to 2 + 3.
    calc.FindMaxVctrIndices(data, data, idx, 10, 4.0f, 2.0f, 0, -1, 3, nullptr);
    EXPECT_EQ(idx, (std::vector<int>{2, 6}));
    // A count past the data never reads past it.
    testsupport::RecordingProgress progress;
    calc.FindMaxVctrIndices(data, data, idx, 1000, 4.0f, 2.0f, 1, 5000, 0, &progress);
    EXPECT_EQ(idx, (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(progress.labelTexts, (std::vector<std::string>{"Found cycle# 1", "Found cycle# 2", "Found cycle# 3", "Found cycle# 4"}));
    EXPECT_EQ(progress.yields, 4);
    // Separate detection series: the largest data sample of the first window, which runs from
    // the start of the range to the detector's fall.
    const std::deque<float> detect = {0, 5, 5, 5, 0, 0, 0, 0, 0, 0};
    calc.FindMaxVctrIndices(data, detect, idx, 10, 4.0f, 2.0f, 1, -1, 0, nullptr);
    EXPECT_EQ(idx, (std::vector<int>{2}));
    calc.FindMaxVctrIndices(data, detect, idx, 10, 4.0f, 2.0f, 0, -1, 0, nullptr);
    EXPECT_TRUE(idx.empty()); // the window's maximum is sample 0, never a cycle
}

// ---- Cursors and read-outs

using DisplayCursors = DisplayMeasurements;

TEST_F(DisplayCursors, ScaleLabels)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    struct Case {
        double ymax, ymin;
        int which;
        const char* text;
    };
    const Case cases[] = {
        {1500, 0, 0, "1.500K"},   {2.5e6, 0, 0, "2.500M"},  {0.0005, 0, 0, "0.500m"}, {2e-7, 0, 0, "0.200u"},
        {5, 0, 2, "0.000u"},      {12.5, 0, 0, "12.500"},   {10, 5, 1, "7.500"},      {-1500, -3000, 1, "-2.250K"},
        {10, 5, 2, "5.000"},      {10, 5, 7, "0.000u"},
    };
    for (const Case& c : cases) {
        units.m_scale_max = c.ymax;
        units.m_scale_min = c.ymin;
        EXPECT_EQ(ch.GetScaleLabel(c.which), wxString(c.text)) << c.text;
    }
}

TEST_F(DisplayCursors, CheckedPositionsAndMoves)
{
    CDisplayChannel::m_num_data_points = 100;
    long a = 0, b = 0;
    CDisplayChannel::SetCursorPositions(-1, 500);
    CDisplayChannel::CheckandGetAwindowCursorPositions(a, b);
    EXPECT_EQ(a, 33);
    EXPECT_EQ(b, 66);
    CDisplayChannel::SetCursorPositions(70, 40);
    CDisplayChannel::CheckandGetAwindowCursorPositions(a, b);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(b, 70);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 70); // the stored order stays

    CDisplayChannel::GetCursorPosition(a, b);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(b, 70);
    CDisplayChannel::m_num_cursors = 1;
    CDisplayChannel::GetCursorPosition(a, b);
    EXPECT_EQ(a, 70);
    EXPECT_EQ(b, -1);
    CDisplayChannel::m_num_cursors = 0;
    CDisplayChannel::GetCursorPosition(a, b);
    EXPECT_EQ(a, -1);
    CDisplayChannel::m_num_cursors = 2;

    CDisplayChannel::OnLockCursors();
    ASSERT_TRUE(CDisplayChannel::GetCursorSeparationLock());
    CDisplayChannel::SetCursorPositions(10, 20);
    EXPECT_EQ(CDisplayChannel::SetCursor1PointIndex(95, false), 1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 89);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 99);
    CDisplayChannel::SetCursorPositions(10, 20);
    EXPECT_EQ(CDisplayChannel::SetCursor2PointIndex(5, false), 2);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 0);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 10);
    CDisplayChannel::SetBothCursorsPointIndex(50, 0, false);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 50);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 60);

    CDisplayChannel::OnLockCursors();
    CDisplayChannel::SetCursorPositions(10, 20);
    EXPECT_EQ(CDisplayChannel::SetCursor1PointIndex(30, false), 2);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 20);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 30);
    EXPECT_EQ(CDisplayChannel::SetCursor2PointIndex(5, false), 1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 5);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 20);
    // The online count limits online moves.
    CDisplayChannel::m_online_num_data_points = 8;
    CDisplayChannel::SetBothCursorsPointIndex(3, 500, true);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 7);
    EXPECT_FALSE(CDisplayChannel::SwapIfCursor1AfterCursor2());
}

TEST_F(DisplayCursors, ReadOutsAndTimes)
{
    CDisplayChannel ch(0, 0, &units, nullptr);
    Fill({&ch}, {{1.0f, 0.0f, 0.0f, 3.5f, -2.0f}}, 5, 100.0f);
    CDisplayChannel::SetCursorPositions(0, 3);
    EXPECT_EQ(ch.GetValueUnitsString(false), wxT("V2-V1 = 2.500 mV"));
    EXPECT_EQ(ch.GetValueOnlyString(), wxT("2.500"));
    CDisplayChannel::m_num_cursors = 1;
    EXPECT_EQ(ch.GetValueUnitsString(false), wxT("Value = 1.000 mV"));
    CDisplayChannel::m_num_cursors = 0;
    EXPECT_EQ(ch.GetValueUnitsString(false), wxT("Value = -2.000 mV"));
    // A buffer shorter than the point count keeps the previous text; the value alone is 0.
    CDisplayChannel::m_num_data_points = 50;
    EXPECT_EQ(ch.GetValueUnitsString(false), wxT("Value = -2.000 mV"));
    EXPECT_EQ(ch.GetValueOnlyString(), wxT("0.000"));
    // Cursors outside the window give 0 with the label.
    CDisplayChannel::m_num_data_points = 5;
    CDisplayChannel::m_num_cursors = 2;
    CDisplayChannel::SetCursorPositions(-3, 3);
    EXPECT_EQ(ch.GetValueUnitsString(false), wxT("V2-V1 = 0.000 mV"));

    // Online: the newest slot of the window, across the wrap.
    std::deque<float> ring = {4.0f, 1.0f, 2.0f, 3.0f};
    ch.SetOnlineData(&ring, 3, 4, nullptr);
    ch.SetStartIndex(2, 3, true); // slots 2, 3, 0
    EXPECT_EQ(ch.GetValueUnitsString(true), wxT("Value = 4.000 mV"));

    // The precision follows the display settings; an out-of-range one is not used as is.
    settings.m_data_precision = 1;
    CDisplayChannel::SetDisplayAndAwinSettings(&settings, &functions);
    EXPECT_EQ(CDisplayChannel::m_value_format_str, wxT("%.1f"));
    EXPECT_EQ(CDisplayChannel::m_value_unit_format_str, wxT("%s%.1f %s"));
    settings.m_data_precision = 400;
    CDisplayChannel::SetDisplayAndAwinSettings(&settings, &functions);
    EXPECT_EQ(CDisplayChannel::m_value_format_str, wxT("%.3f"));

    const wxDateTime start(16, wxDateTime::Dec, 2026, 10, 20, 30, 250);
    CDisplayChannel::m_data_start_time = start;
    CDisplayChannel::m_current_display_speed = 100.0f;
    EXPECT_EQ(CDisplayChannel::GetTimeAtCursor(150), wxT("10:20:31.750"));
    EXPECT_EQ(CDisplayChannel::GetTimeAtCursor(0), wxT("10:20:30.250"));
    CDisplayChannel::m_current_display_speed = 0.0f;
    EXPECT_EQ(CDisplayChannel::GetTimeAtCursor(150), wxT("10:20:30.250"));
    CDisplayChannel::m_current_display_speed = 1e-30f;
    EXPECT_EQ(CDisplayChannel::GetTimeAtCursor(150), wxT("10:20:30.250"));
}
