// Digital inputs, event markers and gain telegraphs: stored members and per-sample calculators.
#include "OnlineRowDriver.h"
#include "StoredRunner.h"

#include "common/ChoiceLists.h"
#include "compute/OnlineDigitalCalculators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

using computetest::OnlineRowDriver;
using computetest::RunStored;
using computetest::Settings;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 0/1 word: `on` samples of 1, then `period - on` of 0, repeated; optionally starting off.
std::deque<float> Square(int n, int period, int on, int phase = 0)
{
    std::deque<float> d;
    for (int i = 0; i < n; ++i)
        d.push_back((i + phase) % period < on ? 1.0f : 0.0f);
    return d;
}

std::vector<float> Online(const CCompChannelSettings& s, double rate, const std::deque<float>& input)
{
    OnlineRowDriver driver(rate);
    driver.Add(s);
    driver.Start();
    std::vector<float> out;
    for (float v : input)
        out.push_back(driver.Row({{0, v}})[0]);
    return out;
}

} // namespace

TEST(DigitalDecoding, MasksSelectAndComplement)
{
    CCompChannelSettings s = Settings(14, 0, {0}, {1, 2});
    EXPECT_EQ(CDigitalWordDecoder(s).Decode(5.0), 3u);
    // Complemented bit 1 with nothing selected: a word of 0 decodes to 2 and counts as on.
    s = Settings(14, 0, {0}, {0, 2});
    EXPECT_EQ(CDigitalWordDecoder(s).Decode(0.0), 2u);
    EXPECT_TRUE(CDigitalWordDecoder(s).IsOn(0.0));
    EXPECT_FALSE(CDigitalWordDecoder(s).IsOn(2.0));
    // "All Bits are Set" with S = 3: on only with both bits.
    s = Settings(14, 0, {0}, {3, 0, 1});
    const CDigitalWordDecoder all(s);
    EXPECT_FALSE(all.IsOn(1.0));
    EXPECT_FALSE(all.IsOn(2.0));
    EXPECT_TRUE(all.IsOn(3.0));
    EXPECT_TRUE(all.IsOn(7.0));

    // Masks and words that are no unsigned 32-bit number are clamped.
    EXPECT_EQ(ToWord(kNaN), 0u);
    EXPECT_EQ(ToWord(-5.0), 0u);
    EXPECT_EQ(ToWord(1e12), 4294967295u);
    EXPECT_EQ(ToWord(std::numeric_limits<double>::infinity()), 4294967295u);
    EXPECT_EQ(ToWord(6.9), 6u);
    s = Settings(14, 0, {0}, {kNaN, 1e20});
    EXPECT_EQ(CDigitalWordDecoder(s).m_select, 0u);
    EXPECT_EQ(CDigitalWordDecoder(s).m_complement, 4294967295u);

    // The stored raw channel is the decoded word.
    const auto r = RunStored(Settings(14, 0, {0}, {1, 2}), 1000.0, {{0, {5.0f, 0.0f, -3.0f, 7.0f}}});
    EXPECT_EQ(r.out, (std::deque<float>{3.0f, 2.0f, 2.0f, 1.0f}));
}

TEST(StoredDigital, TimingOfASquareWave)
{
    // Period 100 samples, 25 on, 1000 samples per second; starting on and starting off.
    struct Case
    {
        int sub;
        float value;
    };
    const Case cases[] = {{1, 10.0f}, {2, 0.1f}, {3, 0.025f}, {4, 0.075f}, {5, 25.0f}};
    for (int phase : {0, 25}) {
        const std::deque<float> word = Square(1000, 100, 25, phase);
        for (const Case& c : cases) {
            const auto r = RunStored(Settings(14, c.sub, {0}, {1, 0, 0, 0}), 1000.0, {{0, word}});
            ASSERT_EQ(r.out.size(), 1000u) << c.sub;
            for (size_t i = 0; i < r.out.size(); ++i)
                ASSERT_NEAR(r.out[i], c.value, 1e-6) << "sub " << c.sub << " phase " << phase << " at " << i;
        }
    }
    // A word that never completes a cycle empties the channel.
    std::deque<float> once(500, 0.0f);
    for (int i = 100; i < 150; ++i)
        once[static_cast<size_t>(i)] = 1.0f;
    EXPECT_TRUE(RunStored(Settings(14, 1, {0}, {1}), 1000.0, {{0, once}}).out.empty());
}

TEST(OnlineDigital, TimingOfASquareWave)
{
    // S = 1: a word of 1 for 30 rows and 0 for 70 at 1000 rows per second.
    const std::deque<float> word = Square(600, 100, 30);
    const std::vector<float> freq = Online(Settings(14, 1, {0}, {1}), 1000.0, word);
    EXPECT_EQ(freq[199], 0.0f); // the first row can be no edge: the first rising edge is row 100
    EXPECT_NEAR(freq[200], 10.0f, 1e-5);
    EXPECT_NEAR(freq[599], 10.0f, 1e-5);
    EXPECT_NEAR(Online(Settings(14, 2, {0}, {1}), 1000.0, word)[250], 0.1f, 1e-7);
    const std::vector<float> on = Online(Settings(14, 3, {0}, {1}), 1000.0, word);
    EXPECT_EQ(on[129], 0.0f);
    EXPECT_NEAR(on[130], 0.03f, 1e-7);
    const std::vector<float> off = Online(Settings(14, 4, {0}, {1}), 1000.0, word);
    EXPECT_EQ(off[99], 0.0f);
    EXPECT_NEAR(off[100], 0.07f, 1e-7);
    const std::vector<float> duty = Online(Settings(14, 5, {0}, {1}), 1000.0, word);
    EXPECT_EQ(duty[199], 0.0f);
    EXPECT_NEAR(duty[200], 30.0f, 1e-5);
    EXPECT_NEAR(duty[599], 30.0f, 1e-5);
    const std::vector<float> raw = Online(Settings(14, 0, {0}, {1}), 1000.0, word);
    EXPECT_EQ(raw[0], 1.0f);
    EXPECT_EQ(raw[50], 0.0f);
}

TEST(OnlineDigital, CountRestartsWithTheFirstEdgeAfterTheWindow)
{
    // Pulses every 100 ms (10 rows on), a 1 s window at 1000 rows per second.
    const std::deque<float> word = Square(3000, 100, 10, 50);
    const std::vector<float> count = Online(Settings(14, 6, {0}, {1, 0, 0, 1.0}), 1000.0, word);
    // Rising edges at rows 50, 150, …; the window runs out after row 999.
    EXPECT_EQ(count[49], 0.0f);
    EXPECT_EQ(count[50], 1.0f);
    EXPECT_EQ(count[950], 10.0f);
    EXPECT_EQ(count[1049], 10.0f);
    EXPECT_EQ(count[1050], 0.0f); // the edge closing the expired window is not counted
    EXPECT_EQ(count[1150], 1.0f);
}

TEST(EventMarker, VoltageCodes)
{
    struct Case
    {
        float volts;
        unsigned code;
    };
    const Case cases[] = {{0.0f, 0},  {0.25f, 1}, {0.45f, 0}, {0.5f, 0},  {0.75f, 2}, {2.5f, 8},
                          {2.75f, 9}, {4.5f, 14}, {4.75f, 15}, {5.0f, 15}, {5.25f, 0}, {-1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CTvxOnlineEventMarketData::GetDigitalNumber(c.volts), c.code) << c.volts;
    EXPECT_EQ(CTvxOnlineEventMarketData::GetDigitalNumber(std::numeric_limits<float>::quiet_NaN()), 0u);
    // 2.5 V carries the bit of " E1" only.
    EXPECT_EQ(8u & CTvxOnlineEventMarketData::EventBit(0), 8u);
    EXPECT_EQ(8u & CTvxOnlineEventMarketData::EventBit(1), 0u);
    EXPECT_EQ(CTvxOnlineEventMarketData::EventBit(7), 0u);
}

TEST(EventMarker, OnlineAfterFiftyMillisecondsStoredOverTheWholeRun)
{
    // Online: 1 on the 50th consecutive row carrying the bit, 0 at the first row without it.
    std::deque<float> signal(200, 0.0f);
    for (int i = 10; i < 100; ++i)
        signal[static_cast<size_t>(i)] = 2.5f;
    const std::vector<float> live = Online(Settings(19, 0, {0}), 1000.0, signal);
    EXPECT_EQ(live[58], 0.0f);
    EXPECT_EQ(live[59], 1.0f);
    EXPECT_EQ(live[99], 1.0f);
    EXPECT_EQ(live[100], 0.0f);
    // Another bit's channel never fires.
    const std::vector<float> e2 = Online(Settings(19, 1, {0}), 1000.0, signal);
    EXPECT_EQ(*std::max_element(e2.begin(), e2.end()), 0.0f);

    // Stored: a run of 40 is not marked, a run of 60 is marked over all its samples, and a run
    // still open at the end is not marked.
    std::deque<float> runs(400, 0.0f);
    for (int i = 10; i < 50; ++i)
        runs[static_cast<size_t>(i)] = 2.5f;
    for (int i = 100; i < 160; ++i)
        runs[static_cast<size_t>(i)] = 5.0f; // code 15 carries every bit
    for (int i = 300; i < 400; ++i)
        runs[static_cast<size_t>(i)] = 2.5f;
    const auto r = RunStored(Settings(19, 0, {0}), 1000.0, {{0, runs}});
    ASSERT_EQ(r.out.size(), 400u);
    for (size_t i = 0; i < 400; ++i)
        EXPECT_EQ(r.out[i], i >= 100 && i < 160 ? 1.0f : 0.0f) << i;
}

TEST(GainTelegraph, TablesByMakerAndModel)
{
    auto table = [](int maker, double model) {
        CCompChannelSettings s = Settings(13, maker, {0, 1}, {model});
        return &CTvxOnlineGainTelegraph(&s).Table();
    };
    CCompChannelSettings s = Settings(13, 1, {0, 1}, {13});
    const CTvxOnlineGainTelegraph ca1b10(&s);
    EXPECT_NEAR(ca1b10.Calculate(3.0, 1.0), 3.0 * 10.0 / 5000.0, 1e-15);
    // Above the highest threshold the signal is left unscaled.
    EXPECT_EQ(ca1b10.Calculate(3.0, 2.5), 3.0);
    s = Settings(13, 0, {0, 1}, {1});
    EXPECT_EQ(CTvxOnlineGainTelegraph(&s).Calculate(3.0, 0.2), 3.0); // first gain 1
    // Names no amplifier: no rescaling.
    const std::pair<int, double> none[] = {{2, 1.0}, {1, 16.0}, {0, 8.0}, {0, -1.0}, {0, -0.5}, {5, 0.0}, {0, kNaN}};
    for (const auto& [maker, model] : none)
        EXPECT_EQ(table(maker, model), &GT_default) << maker << " " << model;
    EXPECT_EQ(table(0, 0), &GTWarnerPC501);
    EXPECT_EQ(table(2, 0), &GT_TEV_200);

    // Online the row's A is rescaled by its B.
    OnlineRowDriver driver(1000.0);
    driver.Add(Settings(13, 1, {0, 1}, {13}));
    driver.Start();
    EXPECT_NEAR(driver.Row({{0, 5.0f}, {1, 1.0f}})[0], 0.01f, 1e-9);
}

TEST(GainTelegraph, StoredEdgesAndMissingTelegraph)
{
    const std::deque<float> a(10, 5.0f);
    const std::deque<float> b(10, 1.0f);
    const auto r = RunStored(Settings(13, 1, {0, 1}, {13}), 1000.0, {{0, a}, {1, b}}, {{0, 2}, {1, 4}});
    ASSERT_EQ(r.out.size(), 10u);
    EXPECT_NEAR(r.out[9], 0.01f, 1e-9);
    EXPECT_EQ(r.edge, 4);
    EXPECT_TRUE(RunStored(Settings(13, 1, {0, 1}, {13}), 1000.0, {{0, a}}).out.empty());
    EXPECT_TRUE(RunStored(Settings(13, 1, {0}, {13}), 1000.0, {{0, a}}).out.empty());
}
