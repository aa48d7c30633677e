// Automatic marking over blocks: the walk from start mark to stop mark, the shared report format
// and the blood-pressure kind, on documents built in memory.
#include "datamodule/CDataModule.h"
#include "model/BlockFixtures.h"
#include "model/CDisplaySettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
        CAcquisitionSettings s = blocktest::MakeSettings({0});
        s.m_speed = RATE;
        s.m_num_ch_points = points;
        s.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 0) + wxTimeSpan::Seconds(start_s);
        *data.GetAcquisitionSettings() = s;
        data.m_block_list.emplace_back(index);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        for (CDataChannel* ch : block.GetRecordedChannelVectors()) {
            std::deque<float>& samples = ch->GetSamples();
            samples.clear();
            if (signal)
                for (int i = 0; i < points; ++i)
                    samples.push_back(signal(i));
        }
        block.SetNumPoints(points);
        data.UpdateBlockList();
        return data.m_block_list.back();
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
    ASSERT_EQ(data.m_mark_times.size(), 12u);
    EXPECT_NEAR(data.m_mark_times[4].m_time, 4.0 + 0.8, 1.0 / RATE);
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
    EXPECT_TRUE(data.m_mark_times.empty());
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

} // namespace
