// The spike-sorting module's arithmetic: its settings record, the groups of spikes, the rows, the
// spike graph's curves and average, and the average-spike export; and the spike search of the
// block under the display centre it runs on.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "analysis/CSpikeSorting.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"

namespace {

// Records as the search leaves them: one per spike at these sample positions (type A unless
// listed in `other`), then the two limit records.
std::vector<CSpikeClassifierData> SpikesAt(const std::vector<int>& locations, const std::vector<int>& other = {})
{
    std::vector<CSpikeClassifierData> records;
    for (size_t i = 0; i < locations.size(); ++i) {
        CSpikeClassifierData r;
        r.m_location = locations[i];
        if (std::find(other.begin(), other.end(), static_cast<int>(i)) != other.end())
            r.m_spike_type = 1;
        records.push_back(r);
    }
    CSpikeClassifierData low;
    low.SetMaxValues();
    CSpikeClassifierData high;
    high.SetMinValues();
    records.push_back(low);
    records.push_back(high);
    return records;
}

COfflineCalcData RecordWith(std::vector<double> params, std::vector<int> channels = {})
{
    COfflineCalcData r;
    r.m_params = std::move(params);
    r.m_channels.assign(channels.begin(), channels.end());
    return r;
}

} // namespace

TEST(SpikeSettings, RecordValuesAreClampedAndCoded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::vector<double> params;
        bool complete;
        double amplitude;
        double duration;
        int size;
        int unit;
    };
    const Case cases[] = {
        {{}, true, 0.0, 10.0, 1, 0},                      // empty record: the controls as built
        {{0.0, 2.0, 3.0}, true, 0.0, 10.0, 1, 0},         // short vector: as built
        {{0.0, 2.5, 3.0, -5.0}, false, 2.5, 3.0, 5, 1},   // -N: N seconds
        {{1.0, 2.0, 20.0, 7.9}, true, 2.0, 20.0, 7, 0},   // truncated
        {{1.0, 1e300, -4.0, 0.0}, true, 100.0, 0.0, 1, 0}, // huge and negative clamped, size 0 is 1
        {{nan, nan, nan, nan}, true, 0.0, 10.0, 1, 0},    // NaN keeps the defaults
        {{0.0, -inf, inf, -inf}, false, 0.0, 10000.0, 100, 1},
        {{0.0, 1.0, 1.0, -0.4}, false, 1.0, 1.0, 1, 1},
    };
    for (const Case& c : cases) {
        const SpikeSettings s = LoadSpikeSettings(RecordWith(c.params));
        SCOPED_TRACE(testing::PrintToString(c.params));
        EXPECT_EQ(s.m_complete_block, c.complete);
        EXPECT_EQ(s.m_min_amplitude, c.amplitude);
        EXPECT_EQ(s.m_duration_ms, c.duration);
        EXPECT_EQ(s.m_group_size, c.size);
        EXPECT_EQ(s.m_group_unit, c.unit);
    }
    EXPECT_EQ(LoadSpikeSettings(RecordWith({}, {7, 3})).m_channel, 7);
    EXPECT_EQ(LoadSpikeSettings(RecordWith({})).m_channel, 0);

    // Saving writes exactly four numbers and the channel first; -5 seconds comes back as -5.
    COfflineCalcData record = RecordWith({0.0, 2.5, 3.0, -5.0, 99.0, 98.0}, {4, 9});
    SaveSpikeSettings(LoadSpikeSettings(record), record);
    EXPECT_EQ(record.m_params, (std::vector<double>{0.0, 2.5, 3.0, -5.0}));
    EXPECT_EQ(record.m_channels, (std::vector<std::int32_t>{4, 9}));
    COfflineCalcData empty;
    SpikeSettings s;
    s.m_channel = 12;
    SaveSpikeSettings(s, empty);
    EXPECT_EQ(empty.m_params, (std::vector<double>{1.0, 0.0, 10.0, 1.0}));
    EXPECT_EQ(empty.m_channels, std::vector<std::int32_t>{12});
}

TEST(SpikeSettings, ViewLimitsAreHalfTheDurationEitherSide)
{
    const SpikeViewLimits three = SpikeViewTimes(3.0);
    EXPECT_NEAR(three.m_min, -0.0015, 1e-9);
    EXPECT_NEAR(three.m_max, 0.0015, 1e-9);
    const SpikeViewLimits none = SpikeViewTimes(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(none.m_min, 0.0);
    EXPECT_EQ(none.m_max, 0.0);
}

TEST(SpikeGroups, GroupsOfNSpikesLeaveTheRestInNoGroup)
{
    const auto records = SpikesAt({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    ASSERT_EQ(SpikeCount(records), 10);
    const SpikeGroups g = GroupSpikes(records, SpikeCount(records), 0, 0, 3, -1, 1000.0);
    EXPECT_EQ(g.m_group_starts, (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(g.NumGroups(), 3);
    EXPECT_EQ(g.m_report, wxT("Outliers \n\n"));

    // Rows: the group's first spike in seconds at the block's rate; Height and Width 0.
    const auto rows = SpikeGroupRows(records, g.m_group_starts, 1000.0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<double>{1.0, 0.04, 0.0, 0.0}));
    EXPECT_DOUBLE_EQ(SpikeGroupRows(records, g.m_group_starts, 5000.0)[2][1], 70 / 5000.0);

    // A group size of 0 is 1; no spikes make no groups.
    EXPECT_EQ(GroupSpikes(records, 3, 0, 0, 0, -1, 1000.0).m_group_starts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(GroupSpikes(SpikesAt({}), 0, 0, 0, 3, -1, 1000.0).m_group_starts.empty());
}

TEST(SpikeGroups, GroupsOfSecondsCloseAtTheBoundaries)
{
    // One second at 1000 samples/s over a whole block: boundaries at 999, 1999, ...; the spike at
    // 9000 lies beyond several boundaries and closes one group only.
    const auto records = SpikesAt({500, 996, 999, 1500, 2100, 9000, 9100});
    const SpikeGroups whole = GroupSpikes(records, SpikeCount(records), 0, 1, 1, -1, 1000.0);
    EXPECT_EQ(whole.m_group_starts, (std::vector<int>{0, 3, 5, 6, 7}));
    // A selection counts from its start (block samples): boundaries at 1600, 2600 ...
    const SpikeGroups selection = GroupSpikes(records, SpikeCount(records), 0, 1, 1, 600, 1000.0);
    EXPECT_EQ(selection.m_group_starts, (std::vector<int>{0, 5, 6, 7}));
    // The same stretch at another rate gives the same groups in seconds.
    auto scaled = records;
    for (size_t i = 0; i + 2 < scaled.size(); ++i)
        scaled[i].m_location /= 2;
    EXPECT_EQ(GroupSpikes(scaled, SpikeCount(scaled), 0, 1, 1, -1, 500.0).m_group_starts,
              (std::vector<int>{0, 3, 5, 6, 7}));
}

TEST(SpikeGroups, SpikesOfAnotherTypeAreOutliersOfTheirGroup)
{
    const auto records = SpikesAt({1, 2, 3, 4, 5, 6}, {1, 5});
    const SpikeGroups g = GroupSpikes(records, SpikeCount(records), 0, 0, 2, -1, 1000.0);
    EXPECT_EQ(g.m_group_starts, (std::vector<int>{0, 3, 5}));
    // The outlier after the last closed group is dropped.
    EXPECT_EQ(g.m_report, wxT("Outliers \n\nGroup#:\t 1\tcycle#\t2\n"));
}

class SpikeCurvesTest : public testing::Test
{
protected:
    // Three spikes with windows of 10 samples (1 ms at 10 000 samples/s), values k * (j + 1).
    void SetUp() override
    {
        records = SpikesAt({100, 200, 300}, {2});
        for (int k = 1; k <= 3; ++k) {
            std::deque<float> w;
            for (int j = 0; j < 10; ++j)
                w.push_back(static_cast<float>(k * (j + 1)));
            snippets.push_back(w);
        }
        limits = SpikeViewTimes(1.0);
    }
    std::vector<CSpikeClassifierData> records;
    std::vector<std::deque<float>> snippets;
    SpikeViewLimits limits;
};

TEST_F(SpikeCurvesTest, WholeWindowCurvesAndAverage)
{
    double scale[4] = {1.0, -1.0, 40.0, 0.0};
    const SpikeCurves c = BuildSpikeCurves(records, snippets, 0, 3, 2, 0, scale, limits, 10000.0);
    ASSERT_TRUE(c.m_drawn);
    // The X range wider than the window is clamped to it.
    EXPECT_DOUBLE_EQ(scale[0], limits.m_max);
    EXPECT_DOUBLE_EQ(scale[1], limits.m_min);
    EXPECT_EQ(c.m_first_shown, 0);
    EXPECT_EQ(c.m_last_shown, 9);
    // Spikes 1 and 2 are of the current type (grey); spike 3 is selected (black) and left out of
    // the average.
    ASSERT_EQ(c.m_group.size(), 2u);
    ASSERT_EQ(c.m_selected.size(), 9u);
    EXPECT_DOUBLE_EQ(c.m_selected[1].y, 6.0 / 40.0);
    ASSERT_EQ(c.m_average_spike.size(), 10u);
    EXPECT_FLOAT_EQ(c.m_average_spike[0], 1.5f);
    EXPECT_FLOAT_EQ(c.m_average_spike[9], 15.0f);
    ASSERT_EQ(c.m_average.size(), 9u);
    EXPECT_DOUBLE_EQ(c.m_average[0].x, 0.0);
    EXPECT_DOUBLE_EQ(c.m_average[8].x, 8.0 / 9.0);
    EXPECT_DOUBLE_EQ(c.m_average[8].y, 13.5 / 40.0);
}

TEST_F(SpikeCurvesTest, NarrowedRangeOneSpikeAndUnplottableScales)
{
    // The right half of the window: samples 5 .. 8; the average still covers the whole window.
    double narrow[4] = {limits.m_max, 0.0, 40.0, 0.0};
    const SpikeCurves half = BuildSpikeCurves(records, snippets, 0, 1, 0, 0, narrow, limits, 10000.0);
    EXPECT_EQ(half.m_first_shown, 5);
    EXPECT_EQ(half.m_last_shown, 9);
    EXPECT_TRUE(half.m_group.empty());
    // One spike: its curve and the average coincide.
    EXPECT_EQ(half.m_selected.size(), 4u);
    ASSERT_EQ(half.m_average.size(), half.m_selected.size());
    for (size_t k = 0; k < half.m_average.size(); ++k)
        EXPECT_DOUBLE_EQ(half.m_average[k].y, half.m_selected[k].y);
    EXPECT_EQ(half.m_average_spike.size(), 10u);
    EXPECT_FLOAT_EQ(half.m_average_spike[0], 1.0f);

    // No selection: nothing black. A Y range without extent or with NaN draws nothing.
    for (double y_min : {40.0, std::numeric_limits<double>::quiet_NaN()}) {
        double flat[4] = {1.0, -1.0, 40.0, y_min};
        const SpikeCurves none = BuildSpikeCurves(records, snippets, 0, 2, -1, 0, flat, limits, 10000.0);
        EXPECT_TRUE(none.m_drawn);
        EXPECT_TRUE(none.m_selected.empty());
        EXPECT_TRUE(none.m_average.empty());
        for (const auto& curve : none.m_group)
            EXPECT_TRUE(curve.empty());
    }
    // NaN samples give no points.
    snippets[0][3] = std::numeric_limits<float>::quiet_NaN();
    double scale[4] = {1.0, -1.0, 40.0, 0.0};
    const SpikeCurves nan = BuildSpikeCurves(records, snippets, 0, 1, 0, 0, scale, limits, 10000.0);
    for (const CRealPoint& p : nan.m_selected)
        EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_EQ(nan.m_selected.size(), 8u);

    // A group whose windows are missing is not drawn.
    double again[4] = {1.0, -1.0, 40.0, 0.0};
    EXPECT_FALSE(BuildSpikeCurves(records, snippets, 2, 4, -1, 0, again, limits, 10000.0).m_drawn);
    EXPECT_FALSE(BuildSpikeCurves(records, {}, 0, 0, -1, 0, again, limits, 10000.0).m_drawn);
}

TEST(SpikeAverageExport, TitleThenSixDecimalsInTheCLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(SpikeAverageExportText({1.5f, -0.25f, 0.0f}),
              "Average NEURO Cycle Data\n1.500000\n-0.250000\n0.000000\n");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "no German locale here: the C locale alone was checked";
    EXPECT_EQ(SpikeAverageExportText({}), "Average NEURO Cycle Data\n");
}

// The search the module runs: the block under the display centre at that block's own rate.
TEST(SpikeSearch, BlockAtAnotherRateGivesTheSameSecondsAsAlone)
{
    // Spikes of height 5 every 20 ms, 2 ms wide; at 10 000 and 5000 samples/s.
    const auto train = [](double rate) {
        return [rate](int i) {
            const double t = i / rate;
            const double phase = std::fmod(t, 0.02);
            return static_cast<float>(phase < 0.002 ? 5.0 * std::sin(M_PI * phase / 0.002) : 0.0);
        };
    };
    const auto search = [](CDataModule& data, double rate) {
        wxDateTime start;
        std::vector<int> peaks;
        std::vector<CSpikeClassifierData> records;
        std::vector<std::deque<float>> snippets;
        std::vector<double> params = {1.0, 1.0, 4.0, -1.0};
        data.FindSpike_Location(start, 0, peaks, records, snippets, -1, -1, params, nullptr);
        const SpikeGroups groups = GroupSpikes(records, SpikeCount(records), 0, 1, 1, -1, rate);
        return std::make_pair(SpikeGroupRows(records, groups.m_group_starts, rate), snippets.size());
    };
    CDataModule alone;
    signaltest::AddSignalBlock(alone, 0, 25000, {train(5000.0)}, 5000.0);
    alone.m_display_start = 0.0;
    alone.m_display_span = 5.0;
    const auto reference = search(alone, 5000.0);

    CDataModule mixed;
    signaltest::AddSignalBlock(mixed, 0, 20000, {train(10000.0)}, 10000.0);
    signaltest::AddSignalBlock(mixed, 1, 25000, {train(5000.0)}, 5000.0, 2000);
    mixed.m_display_start = 2.0;
    mixed.m_display_span = 5.0;
    double offset = 0.0;
    ASSERT_EQ(mixed.BlockUnderDisplayCentre(offset)->GetSpeed(), 5000.0f);
    const auto shown = search(mixed, 5000.0);
    ASSERT_FALSE(reference.first.empty());
    EXPECT_EQ(shown.first, reference.first);
    EXPECT_EQ(shown.second, reference.second);
    // Groups of one second over five seconds.
    EXPECT_EQ(reference.first.size(), 4u);
}
