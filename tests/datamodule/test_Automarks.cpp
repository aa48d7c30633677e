// Automatic marking over blocks: the walk from start mark to stop mark, the shared report format
// and the four kinds (blood pressure, ECG, PV loop, peak), on documents built in memory.
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "model/CDisplaySettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {

constexpr double RATE = 100.0;

// 0 at 30 + 100 k, 10 at 80 + 100 k, straight lines between.
float Triangle(int i)
{
    const int p = (i + 70) % 100;
    return 0.2f * static_cast<float>(p <= 50 ? p : 100 - p);
}

class AutomarkTest : public ::testing::Test
{
protected:
    AutomarkTest()
    {
        CDisplaySettings display = data.GetDisplaySettings();
        display.m_data_separator = 1; // tab
        display.m_data_precision = 3;
        data.SetDisplaySettings(display);
    }

    // A block of `points` samples of channel 0 at 100 samples per second, `start_s` seconds after
    // 09:30 on the file's day.
    CBlock& AddBlock(int index, int points, const std::function<float(int)>& signal, int start_s = 0)
    {
        return AddBlock(index, points, std::vector<std::function<float(int)>>{signal}, RATE, start_s);
    }

    CBlock& AddBlock(int index, int points, const std::vector<std::function<float(int)>>& signals, double rate,
                     int start_s = 0)
    {
        return signaltest::AddSignalBlock(data, index, points, signals, rate, 1000L * start_s);
    }

    static CAutoMarkData BPRequest(uint32_t marks, uint32_t columns)
    {
        CAutoMarkData request;
        request.m_channel = 0;
        request.m_mark_number = 1;
        request.m_threshold1 = 8.0;
        request.m_threshold2 = 2.0;
        request.m_flags = CAutoMarkData::KIND_BP | marks;
        request.m_columns = columns;
        return request;
    }

    static std::vector<std::pair<std::string, int>> Marks(const CBlock& block)
    {
        std::vector<std::pair<std::string, int>> out;
        for (const CMark& mark : block.GetMarks())
            out.emplace_back(std::string(mark.GetText().utf8_str()), mark.GetPointIndex());
        return out;
    }

    CDataModule data;
};

TEST_F(AutomarkTest, WholeDocumentOverThreeBlocksWritesTheGoldenReport)
{
    // The report goes into the journal: its numbers keep the decimal point in any locale.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing";
    for (int b = 0; b < 3; ++b)
        AddBlock(b, 400, Triangle, 10 * b);
    CAutoMarkData request = BPRequest(0x4 | 0x1, 0x4 | 0x8);
    wxString text;
    EXPECT_EQ(data.AddAutomarks(request, text), 0);
    // Cycle minima at 30, 130 and 230 in every block (the one at 330 is not closed before the
    // block end): two cycles each, peaks at 80 and 180.
    const std::string block = "Beat#\tMax Pressure\tTime at Max\t\n";
    const std::string got(text.utf8_str());
    EXPECT_EQ(got, block + "1\t10.000 \t0.800 \t\n2\t10.000 \t1.800 \t\n" + block +
                       "3\t10.000 \t0.800 \t\n4\t10.000 \t1.800 \t\n" + block +
                       "5\t10.000 \t0.800 \t\n6\t10.000 \t1.800 \t\n");
    EXPECT_EQ(request.m_mark_number, 7);
    const std::vector<std::pair<std::string, int>> expected = {
        {"BP_S#3", 80}, {"BP_D#3", 130}, {"BP_S#4", 180}, {"BP_D#4", 230}};
    auto it = data.m_block_list.begin();
    ++it;
    EXPECT_EQ(Marks(*it), expected);
    // The document's mark list holds the 12 new marks with their document times.
    ASSERT_EQ(data.GetMarkTimeVector(false)->size(), 12u);
    EXPECT_NEAR((*data.GetMarkTimeVector(false))[4].m_time, 4.0 + 0.8, 1.0 / RATE);
}

TEST_F(AutomarkTest, ReportValuesKeepADecimalPointUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    AddBlock(0, 400, Triangle);
    CAutoMarkData request = BPRequest(0x4, 0x4 | 0x8);
    wxString text;
    data.AddAutomarks(request, text);
    EXPECT_EQ(std::string(text.utf8_str()),
              "Beat#\tMax Pressure\tTime at Max\t\n1\t10.000 \t0.800 \t\n2\t10.000 \t1.800 \t\n");
}

TEST_F(AutomarkTest, StartAndStopMarksBoundTheSearch)
{
    CBlock& block = AddBlock(0, 400, Triangle);
    block.AddMark(wxT("start"), 120L, -1);
    block.AddMark(wxT("stop"), 390L, -1);
    block.AddMark(wxT("early"), 50L, -1);
    std::vector<int> index;
    for (const CMark& mark : block.GetMarks())
        index.push_back(mark.GetMarkIndex());

    struct Case
    {
        int start, stop;
        uint32_t columns;
        std::vector<std::pair<std::string, int>> marks;
        std::string text;
    } cases[] = {
        // From sample 120: the minimum at 30 is outside, one cycle 130..230 remains.
        {index[0], index[1], 0x4 | 0x8, {{"BP_S#1", 180}, {"BP_D#1", 230}},
         "Beat#\tMax Pressure\tTime at Max\t\n1\t10.000 \t1.800 \t\n"},
        // Stop before start in the same block: an empty range, the header alone.
        {index[0], index[2], 0x4, {}, "Beat#\tMax Pressure\t\n"},
        // No columns: marks, no text.
        {-1, -1, 0, {{"BP_S#1", 80}, {"BP_D#1", 130}, {"BP_S#2", 180}, {"BP_D#2", 230}}, ""},
        // A start mark no block holds: nothing.
        {9999, -1, 0x4, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CBlock& b = data.m_block_list.front();
        while (b.GetMarks().size() > 3)
            b.GetMarks().pop_back();
        CAutoMarkData request = BPRequest(0x4 | 0x1, c.columns);
        request.m_start_mark = c.start;
        request.m_stop_mark = c.stop;
        wxString text;
        data.AddAutomarks(request, text);
        auto marks = Marks(b);
        marks.erase(marks.begin(), marks.begin() + 3);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(std::string(text.utf8_str()), c.text);
    }
}

TEST_F(AutomarkTest, BloodPressureColumnsOnAKnownCycle)
{
    // Triangle cycles of one second: the mean of a cycle is half its peak.
    AddBlock(0, 400, Triangle);
    CAutoMarkData request = BPRequest(0x3F, 0x200000 | 0x10 | 0x20 | 0x1000 | 0x10000 | 0x40000);
    wxString text;
    data.AddAutomarks(request, text);
    const std::string got(text.utf8_str());
    EXPECT_EQ(got, "Beat#\tHeart Rate\tMin. Pressure\tTime at min\tMean Pressure\tCycle Duration\t"
                   "Tau (Weiss)\t\n"
                   "1\t60.000 \t0.000 \t1.300 \t5.000 \t1000.000 \t-\t\n"
                   "2\t-\t0.000 \t2.300 \t5.000 \t-\t-\t\n");
}

TEST_F(AutomarkTest, BloodPressureTauNeedsTheFallToHalfPressure)
{
    struct Case
    {
        const char* name;
        std::function<float(int)> signal;
        double upper, lower;
        double tau; // ms; negative: "-"
    } cases[] = {
        // The steepest fall starts about 85 (pressure 9); the pressure reaches 4.5 at 108: about
        // 230 ms, within a sample of where the smoothed derivative places the steepest fall.
        {"falls to half", Triangle, 8.0, 2.0, 230.0},
        // Between 6 and 10 the pressure never falls to half its value at the steepest fall.
        {"stays above half", [](int i) { return 6.0f + 0.4f * Triangle(i); }, 9.0, 7.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.m_block_list.clear();
        AddBlock(0, 400, c.signal);
        CAutoMarkData request = BPRequest(0, 0x100000);
        request.m_threshold1 = c.upper;
        request.m_threshold2 = c.lower;
        wxString text;
        data.AddAutomarks(request, text);
        wxArrayString lines = wxSplit(text, '\n');
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Beat#\tTau (Mirsky)\t");
        for (size_t row = 1; row <= 2; ++row) {
            wxArrayString cells = wxSplit(lines[row], '\t');
            ASSERT_EQ(cells.size(), 3u);
            if (c.tau < 0)
                EXPECT_EQ(cells[1], "-");
            else
                EXPECT_NEAR(std::stod(std::string(cells[1].utf8_str())), c.tau, 1000.0 / RATE);
        }
    }
}

TEST_F(AutomarkTest, BloodPressureBadInput)
{
    AddBlock(0, 400, nullptr); // no samples
    AddBlock(1, 400, [](int) { return 5.0f; }); // flat: no cycles
    for (int channel : {0, -1, 256}) {
        CAutoMarkData request = BPRequest(0x3F, 0x4);
        request.m_channel = channel;
        wxString text;
        EXPECT_EQ(data.m_block_list.front().AddBPAutomarks(request, text, 0, 400, data.GetDisplaySettings()), 14);
        EXPECT_TRUE(text.empty());
    }
    CAutoMarkData request = BPRequest(0x3F, 0x4);
    request.m_threshold1 = request.m_threshold2 = 5.0;
    wxString text;
    EXPECT_EQ(data.AddAutomarks(request, text), 0);
    EXPECT_EQ(std::string(text.utf8_str()), "Beat#\tMax Pressure\t\n");
    EXPECT_TRUE(data.GetMarkTimeVector(false)->empty());
}

// One beat every 100 samples: P wave peaking at 75, Q dip at 88, R at 90, S dip at 92 and
// T wave peaking at 120 (20 samples into the next period).
float Ecg(int i)
{
    const int p = i % 100;
    const auto bump = [](int d, int half, float height) {
        return std::abs(d) < half ? height * (1.0f - static_cast<float>(std::abs(d)) / half) : 0.0f;
    };
    float v = bump(p - 75, 6, 0.2f) + bump(p - 20, 12, 0.3f) * (i >= 100 ? 1.0f : 0.0f);
    static const float qrs[] = {-0.1f, -0.2f, 0.3f, 1.0f, 0.3f, -0.3f, -0.1f}; // samples 87 … 93
    if (p >= 87 && p <= 93)
        v += qrs[p - 87];
    return v;
}

TEST_F(AutomarkTest, EcgMarksBeatsBetweenRWaves)
{
    AddBlock(0, 550, Ecg);
    CAutoMarkData request;
    request.m_channel = 0;
    request.m_mark_number = 1;
    request.m_threshold1 = 0.5;
    request.m_threshold2 = 0.1;
    request.m_params = {200.0};
    request.m_flags = CAutoMarkData::KIND_ECG | 0x1 | 0x10 | 0x2;
    request.m_columns = 0x100 | 0x1 | 0x2 | 0x4 | 0x8;
    wxString text;
    data.AddAutomarks(request, text);

    std::vector<std::pair<std::string, int>> r;
    int pp2 = -1, q2 = -1;
    for (const auto& [name, point] : Marks(data.m_block_list.front())) {
        if (name[0] == 'R')
            r.emplace_back(name, point);
        if (name == "Pp#2")
            pp2 = point;
        if (name == "Q#2")
            q2 = point;
    }
    // R waves at 90 … 490; the last one closes beat 4 and gets no mark.
    const std::vector<std::pair<std::string, int>> expected = {{"R#1", 90}, {"R#2", 190}, {"R#3", 290}, {"R#4", 390}};
    EXPECT_EQ(r, expected);
    EXPECT_EQ(pp2, 175);
    EXPECT_GT(q2, 175);
    EXPECT_LT(q2, 190);
    EXPECT_EQ(request.m_mark_number, 5);

    wxArrayString lines = wxSplit(text, '\n');
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Beat#\tTime at R\tR-R Interval\tDelta R-R\tPR Interval\tQRS Duration\t");
    EXPECT_EQ(lines[1], "1\t0.900 \t1.000 \t-\t-\t-\t");
    EXPECT_TRUE(lines[2].StartsWith("2\t1.900 \t1.000 \t0.000 \t")) << lines[2];
}

TEST_F(AutomarkTest, EcgFromAStartMarkAndWithoutARateLimit)
{
    CBlock& block = AddBlock(0, 550, Ecg);
    block.AddMark(wxT("start"), 150L, -1);
    CAutoMarkData request;
    request.m_start_mark = block.GetMarks().front().GetMarkIndex();
    request.m_channel = 0;
    request.m_threshold1 = 0.5;
    request.m_threshold2 = 0.1;
    request.m_params = {0.0}; // no minimum spacing instead of a division by zero
    request.m_flags = CAutoMarkData::KIND_ECG | 0x1;
    wxString text;
    data.AddAutomarks(request, text);
    std::vector<int> r;
    for (const auto& [name, point] : Marks(data.m_block_list.front()))
        if (name[0] == 'R')
            r.push_back(point);
    EXPECT_EQ(r, (std::vector<int>{190, 290, 390}));

    // Without the maximum heart rate the request reads nothing and marks nothing.
    request = CAutoMarkData();
    request.m_flags = CAutoMarkData::KIND_ECG | 0x1;
    wxString none;
    EXPECT_EQ(data.m_block_list.front().AddECGAutomarks(request, none, 0, 550, data.GetDisplaySettings()), 0);
    EXPECT_TRUE(none.empty());
}

// Pressure with minima at 450 + 500 k and maxima at 200 + 500 k (10 to 90, starting low and
// rising); volume peaking 100 samples after each pressure peak. At 1000 samples per second every
// cycle lasts 500 samples.
float LoopPressure(int i)
{
    return static_cast<float>(50.0 - 40.0 * std::cos(2.0 * M_PI * (i + 50) / 500.0));
}

float LoopVolume(int i)
{
    return static_cast<float>(100.0 + 50.0 * std::cos(2.0 * M_PI * (i - 800) / 500.0));
}

CAutoMarkData PVRequest(std::vector<double> params, uint32_t marks, uint32_t columns)
{
    CAutoMarkData request;
    request.m_channel = 0;
    request.m_mark_number = 1;
    request.m_threshold1 = 80.0;
    request.m_threshold2 = 20.0;
    request.m_params = std::move(params);
    request.m_flags = CAutoMarkData::KIND_PV_LOOP | marks;
    request.m_columns = columns;
    return request;
}

TEST_F(AutomarkTest, PVLoopMarksPressureAndVolumePointsOfEveryCycle)
{
    AddBlock(0, 2500, {LoopPressure, LoopVolume}, 1000.0);
    CAutoMarkData request = PVRequest({1.0}, 0x4 | 0x8 | 0x40 | 0x80, 0x1 | 0x8 | 0x40000);
    wxString text;
    data.AddAutomarks(request, text);

    // Minima at 450, 950, 1450 and 1950: three cycles of 500 samples.
    std::vector<std::tuple<std::string, int, int>> first_cycle;
    for (const CMark& mark : data.m_block_list.front().GetMarks())
        if (mark.GetText().EndsWith(wxT("#1")))
            first_cycle.emplace_back(std::string(mark.GetText().utf8_str()), mark.GetPointIndex(), mark.GetCh());
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"maxP#1", 700, 0}, {"minP#1", 450, 0}, {"maxV#1", 800, 1}, {"minV#1", 550, 1}};
    EXPECT_EQ(first_cycle, expected);
    EXPECT_EQ(data.m_block_list.front().GetMarks().size(), 12u);
    EXPECT_EQ(request.m_mark_number, 4);

    wxArrayString lines = wxSplit(text, '\n');
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Beat#\tHeart Rate\tMax Pressure\tMax Power (maxPwr)\t");
    EXPECT_TRUE(lines[1].StartsWith("1\t120.000 \t90.000 \t")) << lines[1];
    EXPECT_TRUE(lines[3].StartsWith("3\t120.000 \t")) << lines[3];
}

// A pressure whose relaxation the fits describe: every 500 samples a half-cosine rise from 10 to
// 90 over 100 samples, then 10 + 80 exp(-t / 40 ms).
float RelaxingPressure(int i)
{
    const int p = i % 500;
    if (p < 100)
        return static_cast<float>(10.0 + 40.0 * (1.0 - std::cos(M_PI * p / 100.0)));
    return static_cast<float>(10.0 + 80.0 * std::exp(-(p - 100) / 40.0));
}

TEST_F(AutomarkTest, PVLoopFittingLimitDefaultsToFiveAndMissingChannelsSkipTheBlock)
{
    AddBlock(0, 2500, {RelaxingPressure, LoopVolume}, 1000.0);
    const auto report = [&](std::vector<double> params) {
        CAutoMarkData request = PVRequest(std::move(params), 0, 0x8000);
        wxString text;
        data.m_block_list.front().AddPVLoopAutomarks(request, text, 0, 2500, data.GetDisplaySettings());
        return std::string(text.utf8_str());
    };
    EXPECT_EQ(report({1.0}), report({1.0, 5.0}));
    EXPECT_NE(report({1.0}), report({1.0, 40.0}));

    // No volume id, a volume channel without samples or out of range, a pressure out of range:
    // no marks and no text.
    AddBlock(1, 2000, {LoopPressure, nullptr}, 1000.0);
    CBlock& second = data.m_block_list.back();
    for (const std::vector<double>& params : {std::vector<double>{}, {1.0}, {300.0}, {-1.0}}) {
        CAutoMarkData request = PVRequest(params, 0xFF, 0x1);
        wxString text;
        EXPECT_EQ(second.AddPVLoopAutomarks(request, text, 0, 2000, data.GetDisplaySettings()), 0);
        EXPECT_TRUE(text.empty());
    }
    CAutoMarkData request = PVRequest({0.0}, 0xFF, 0x1);
    request.m_channel = 999;
    wxString text;
    second.AddPVLoopAutomarks(request, text, 0, 2000, data.GetDisplaySettings());
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(second.GetMarks().empty());
}

// Pulses one second apart at 100 samples per second: from sample 20 of each second a rise of
// 0.25 per sample to 2.5 at 30, a plateau to 80 and a fall to 0 at 90; exactly 1.0 at sample 24.
float PulseTrain(int i)
{
    const int p = i % 100;
    if (p < 20 || p >= 90)
        return 0.0f;
    if (p <= 30)
        return 0.25f * static_cast<float>(p - 20);
    if (p <= 80)
        return 2.5f;
    return 0.25f * static_cast<float>(90 - p);
}

CAutoMarkData PeakRequest(double start_type, double start_offset, double stop_type, double stop_offset,
                          const wxString& texts, uint32_t columns = 0)
{
    CAutoMarkData request;
    request.m_channel = 0;
    request.m_mark_number = 1;
    request.m_threshold1 = 1.0;
    request.m_threshold2 = 1.0;
    request.m_params = {start_type, start_offset, stop_type, stop_offset, 0.0, 0.0, 90.0, 50.0, 10.0};
    request.m_text = texts;
    request.m_flags = CAutoMarkData::KIND_PEAK | 0x1 | 0x2;
    request.m_columns = columns;
    return request;
}

// The points of the marks with the given prefix, in the order they were added.
std::vector<int> PointsOf(const CBlock& block, const std::string& prefix)
{
    std::vector<int> points;
    for (const CMark& mark : block.GetMarks())
        if (std::string(mark.GetText().utf8_str()).rfind(prefix, 0) == 0)
            points.push_back(mark.GetPointIndex());
    return points;
}

TEST_F(AutomarkTest, PeakWindowsByStartAndStopType)
{
    enum { MARK = 0, BLOCK_START = 1, RISING = 2, OWN_START = 4 };
    struct Case
    {
        const char* name;
        int points;
        bool flat; // a flat signal, so that each window's minimum is its first sample
        CAutoMarkData request;
        std::vector<int> minima; // where each window's smallest sample lies
    } cases[] = {
        // One window over the first 2 s, opened at the block start even from a start mark.
        {"block start", 1000, false, PeakRequest(BLOCK_START, 0.0, OWN_START, 2.0, wxT("")), {0}},
        // One window per pulse, from where it first reaches 1.0, lasting 0.5 s.
        {"rising crossing", 1000, false, PeakRequest(RISING, 0.0, OWN_START, 0.5, wxT("")),
         {24, 124, 224, 324, 424, 524, 624, 724, 824, 924}},
        // The last window would reach the range end: not measured, and the walk ends.
        {"range end", 970, false, PeakRequest(RISING, 0.0, OWN_START, 0.5, wxT("")),
         {24, 124, 224, 324, 424, 524, 624, 724, 824}},
        // Texts containing the start text open windows; "Wash" does not.
        {"mark text", 1000, true, PeakRequest(MARK, 0.0, OWN_START, 0.5, wxT("Drug^^Wash")), {150, 550}},
        // A negative start offset finds the same mark again: one window, then the walk ends.
        {"negative start offset", 1000, true, PeakRequest(MARK, -0.5, OWN_START, 0.2, wxT("Drug^^")), {100}},
        // Windows that would end before they start: none, and no endless walk.
        {"negative stop offset", 1000, true, PeakRequest(MARK, 0.0, OWN_START, -0.3, wxT("Drug")), {}},
        {"stop at block start", 1000, true, PeakRequest(MARK, 0.0, BLOCK_START, 0.0, wxT("Drug")), {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.m_block_list.clear();
        CBlock& block =
            AddBlock(0, c.points, c.flat ? [](int) { return 0.0f; } : std::function<float(int)>(PulseTrain));
        block.AddMark(wxT("Drug A"), 150L, -1);
        block.AddMark(wxT("Wash"), 300L, -1);
        block.AddMark(wxT("New Drug"), 550L, -1);
        // The search starts after the first mark for the block-start case.
        c.request.m_start_mark = std::string(c.name) == "block start" ? block.GetMarks().front().GetMarkIndex() : -1;
        wxString text;
        EXPECT_EQ(data.AddAutomarks(c.request, text), 0);
        EXPECT_EQ(PointsOf(data.m_block_list.front(), "Peak_Min#"), c.minima);
        EXPECT_EQ(c.request.m_mark_number, 1 + static_cast<int>(c.minima.size()));
    }
}

TEST_F(AutomarkTest, PeakColumnsAndShortRequests)
{
    AddBlock(0, 1000, PulseTrain);
    CAutoMarkData request = PeakRequest(2, 0.0, 4, 0.5, wxT(""), 0x800);
    wxString text;
    data.AddAutomarks(request, text);
    wxArrayString lines = wxSplit(text, '\n');
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Peak#\tLow Width\tTime at Max Slope\t");
    // The first window [24, 74) starts at 1.0 on the rise (the baseline) and reaches 2.5 at 30:
    // the low level (10 %) is crossed at once and only left at the window's end, and the steepest
    // slope lies on the rise, 0.24 s to 0.30 s into the block.
    wxArrayString cells = wxSplit(lines[1], '\t');
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], "1");
    EXPECT_EQ(cells[1], "0.490 ");
    const double at = std::stod(std::string(cells[2].utf8_str()));
    EXPECT_GE(at, 0.24);
    EXPECT_LE(at, 0.30);
    // The largest sample of the first window is its first sample on the plateau.
    EXPECT_EQ(PointsOf(data.m_block_list.front(), "Peak_Max#").front(), 30);

    // Fewer than nine parameters: nothing read, nothing marked.
    CAutoMarkData short_request = PeakRequest(2, 0.0, 4, 0.5, wxT(""), 0x1);
    short_request.m_params.resize(8);
    wxString none;
    const size_t before = data.m_block_list.front().GetMarks().size();
    EXPECT_EQ(data.m_block_list.front().AddMaxRespAutomarks(short_request, none, 0, 1000, data.GetDisplaySettings()), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(data.m_block_list.front().GetMarks().size(), before);
}

} // namespace
