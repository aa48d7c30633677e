#include "dsp/CAutoMarkCalculation.h"

#include "PerCycleSignals.h"

#include <support/RecordingProgress.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float SPIKE_RATE = 10000.0f;

// Triangular spikes of the given heights, 10 samples each side, on a zero baseline.
std::deque<float> SpikeTrain(long size, const std::vector<std::pair<long, double>>& spikes, double baseline = 0.0)
{
    return signals::Sample(size, [&](long i) {
        double v = baseline;
        for (const auto& [at, height] : spikes)
            v += signals::Triangle(static_cast<double>(i), at - 10.0, static_cast<double>(at), at + 10.0,
                                   height - baseline);
        return v;
    });
}

// Threshold as the spike sorting takes it: a fraction of the highest peak.
std::vector<double> SpikeSettings(const std::deque<float>& data, double windowMs, double fraction = 0.5)
{
    return {0.0, fraction * signals::MaxOf(data), windowMs};
}

struct Found
{
    std::vector<int> indices;
    std::vector<CSpikeClassifierData> records;
    std::vector<std::deque<float>> waveforms;
};

Found Detect(const std::deque<float>& data, const std::vector<double>& settings, CProgress* progress = nullptr)
{
    Found f;
    CAutoMarkCalculation().FindSpike_Location(data, f.indices, f.records, f.waveforms, SPIKE_RATE, -1, -1, settings,
                                              progress);
    return f;
}

} // namespace

TEST(AutoMarkSpikes, WindowsRecordsAndWidths)
{
    const std::deque<float> data = SpikeTrain(10000, {{1000, 100}, {3000, 80}, {5000, 120}, {7000, 90}});
    testsupport::RecordingProgress progress;
    const Found f = Detect(data, SpikeSettings(data, 20.0), &progress);
    ASSERT_EQ((std::vector<int>{1000, 3000, 5000, 7000}), f.indices);
    // One record a spike, the last one too, then the smallest and the largest.
    ASSERT_EQ(4u + 2u, f.records.size());
    ASSERT_EQ(4u, f.waveforms.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f.indices[i], f.records[i].m_location);
        EXPECT_EQ(data[static_cast<size_t>(f.indices[i])], f.records[i].m_height);
        // Width at half height: the half level is crossed 5 samples either side of the peak.
        EXPECT_EQ(10.0, f.records[i].m_width);
        ASSERT_EQ(200u, f.waveforms[i].size());
        EXPECT_EQ(f.records[i].m_height, f.waveforms[i][100]);
        EXPECT_EQ(data[static_cast<size_t>(f.indices[i]) - 100], f.waveforms[i][0]);
        EXPECT_EQ(data[static_cast<size_t>(f.indices[i]) + 99], f.waveforms[i][199]);
    }
    EXPECT_EQ(80.0, f.records[4].m_height);
    EXPECT_EQ(1.0e9, f.records[4].m_shape);
    EXPECT_EQ(120.0, f.records[5].m_height);
    EXPECT_EQ(-1.0e9, f.records[5].m_shape);
    EXPECT_EQ("Finding Spikes", progress.labelTexts.front());
    EXPECT_NE(std::find(progress.labelTexts.begin(), progress.labelTexts.end(), "Detected 4 spikes"),
              progress.labelTexts.end());
    EXPECT_EQ("Done: Detecting Spikes", progress.labelTexts.back());

    // An odd window of 201 samples leaves its last position 0.
    const Found odd = Detect(data, SpikeSettings(data, 20.1));
    ASSERT_EQ(4u, odd.waveforms.size());
    EXPECT_EQ(201u, odd.waveforms[0].size());
    EXPECT_EQ(odd.records[0].m_height, odd.waveforms[0][100]);
    EXPECT_EQ(0.0f, odd.waveforms[0][200]);
}

TEST(AutoMarkSpikes, EdgesAndPairing)
{
    // A spike before the first half window is not searched; one whose window passes the data's
    // end gives a record without a waveform.
    const std::deque<float> data = SpikeTrain(5000, {{50, 100}, {1000, 100}, {3000, 90}, {4880, 110}, {4990, 95}});
    const Found f = Detect(data, SpikeSettings(data, 20.0));
    ASSERT_EQ((std::vector<int>{1000, 3000, 4880, 4990}), f.indices);
    ASSERT_EQ(4u + 2u, f.records.size());
    ASSERT_EQ(3u, f.waveforms.size());
    EXPECT_EQ(4990, f.records[3].m_location);
    EXPECT_EQ(0.0, f.records[3].m_width);
    for (size_t i = 0; i < f.waveforms.size(); ++i)
        EXPECT_EQ(f.records[i].m_height, f.waveforms[i][100]);
    EXPECT_EQ(4880, f.records[2].m_location);
    EXPECT_EQ(10.0, f.records[2].m_width);

    // Maxima closer than half the window (100 samples) are one spike, at the higher: a noisy
    // peak that crosses the amplitude twice is listed once.
    const std::deque<float> twice = SpikeTrain(5000, {{1000, 100}, {1040, 80}, {2000, 90}, {2060, 120}, {3000, 90}});
    EXPECT_EQ((std::vector<int>{1000, 2060, 3000}), Detect(twice, SpikeSettings(twice, 20.0, 0.3)).indices);

    // A single spike is listed too.
    const std::deque<float> one = SpikeTrain(3000, {{1000, 100}});
    const Found single = Detect(one, SpikeSettings(one, 20.0));
    EXPECT_EQ(std::vector<int>{1000}, single.indices);
    ASSERT_EQ(3u, single.records.size());
    EXPECT_EQ(1000, single.records[0].m_location);
    EXPECT_EQ(1u, single.waveforms.size());
}

TEST(AutoMarkSpikes, NonPositiveHeightHasNoWidth)
{
    const std::deque<float> data = SpikeTrain(5000, {{1000, -1}, {2000, -2}, {3000, -1}}, -10.0);
    const Found f = Detect(data, {0.0, -5.0, 20.0});
    ASSERT_EQ(3u, f.indices.size());
    ASSERT_EQ(5u, f.records.size());
    EXPECT_EQ(-1.0, f.records[0].m_height);
    EXPECT_EQ(0.0, f.records[0].m_width);
    EXPECT_EQ(0.0, f.records[1].m_width);
}

TEST(AutoMarkSpikes, BadSettings)
{
    const std::deque<float> data = SpikeTrain(5000, {{1000, 100}, {3000, 90}, {4000, 80}});
    // Window below one sample: spikes and records, no waveforms.
    for (double window : {0.0, -20.0, 0.05}) {
        const Found f = Detect(data, {0.0, 50.0, window});
        EXPECT_EQ(3u, f.indices.size()) << window;
        EXPECT_EQ(5u, f.records.size());
        EXPECT_TRUE(f.waveforms.empty());
    }
    // A window longer than the data cuts nothing.
    EXPECT_TRUE(Detect(data, {0.0, 50.0, 1.0e9}).waveforms.empty());
    for (const std::vector<double>& s : {std::vector<double>{0.0, 50.0}, std::vector<double>{0.0, NAN, 20.0},
                                         std::vector<double>{0.0, 50.0, NAN}}) {
        Found f;
        f.indices = {1};
        f.waveforms.resize(1);
        CAutoMarkCalculation().FindSpike_Location(data, f.indices, f.records, f.waveforms, SPIKE_RATE, -1, -1, s, nullptr);
        EXPECT_TRUE(f.indices.empty());
        EXPECT_TRUE(f.waveforms.empty());
        EXPECT_EQ(2u, f.records.size());
    }
}
