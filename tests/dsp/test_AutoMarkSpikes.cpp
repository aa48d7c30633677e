#include "dsp/CAutoMarkCalculation.h"

#include "PerCycleSignals.h"

#include <support/RecordingProgress.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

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

    // A noisy flank that crosses the amplitude (30) three times is one spike, at its peak; two
    // spikes 40 samples apart, well within half the window (100 samples), are two.
    std::deque<float> chatter(5000, 0.0f);
    const std::vector<float> flank{31, 29, 31, 60, 100, 60, 31, 29, 31, 28, 32};
    std::copy(flank.begin(), flank.end(), chatter.begin() + 996);
    EXPECT_EQ(std::vector<int>{1000}, Detect(chatter, {0.0, 30.0, 20.0}).indices);
    const std::deque<float> pair = SpikeTrain(5000, {{1000, 100}, {1040, 80}, {2000, 90}, {2060, 120}, {3000, 90}});
    EXPECT_EQ((std::vector<int>{1000, 1040, 2000, 2060, 3000}), Detect(pair, SpikeSettings(pair, 20.0, 0.3)).indices);

    // A single spike is listed too.
    const std::deque<float> one = SpikeTrain(3000, {{1000, 100}});
    const Found single = Detect(one, SpikeSettings(one, 20.0));
    EXPECT_EQ(std::vector<int>{1000}, single.indices);
    ASSERT_EQ(3u, single.records.size());
    EXPECT_EQ(1000, single.records[0].m_location);
    EXPECT_EQ(1u, single.waveforms.size());
}

TEST(AutoMarkSpikes, RangeOnASpikesFlankListsNoPartSpike)
{
    // A range opening on a falling flank with a bump on it, and one closing on a rising flank
    // with a dip in it: neither part is a spike of the range; the spike between them is.
    std::deque<float> data(4000, 0.0f);
    const std::vector<float> falling{100, 80, 60, 50, 55, 40, 20};
    std::copy(falling.begin(), falling.end(), data.begin() + 1000);
    const std::vector<float> whole{20, 60, 90, 60, 20};
    std::copy(whole.begin(), whole.end(), data.begin() + 1500);
    const std::vector<float> rising{40, 60, 55, 70, 100, 70, 20};
    std::copy(rising.begin(), rising.end(), data.begin() + 1995);
    Found f;
    CAutoMarkCalculation().FindSpike_Location(data, f.indices, f.records, f.waveforms, SPIKE_RATE, 1003, 1998,
                                              {0.0, 30.0, 2.0}, nullptr);
    EXPECT_EQ(std::vector<int>{1502}, f.indices);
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

// Trains of known units over a table of noise levels, firing rates, windows and search ranges:
// every spike found once, at its peak, with its unit's height and width at half height.
namespace {

// A unit: its main (positive) lobe and a second lobe of the other polarity before or after it.
struct Unit
{
    double peak;        // height of the main lobe
    double sigma;       // its Gaussian width, samples
    double lobe;        // height of the second lobe (negative)
    double lobeAt;      // its offset from the peak, samples (negative: before the peak)
    double lobeSigma;
    double Value(double x) const { return peak * signals::Gauss(x, 0.0, sigma) + lobe * signals::Gauss(x, lobeAt, lobeSigma); }
};

const Unit UNIT_A{100.0, 2.0, -35.0, 10.0, 3.0};  // upright, then a trough
const Unit UNIT_B{60.0, 3.5, -25.0, -11.0, 3.0};  // a trough first, then the upright lobe
const Unit UNIT_C{160.0, 1.5, -20.0, 8.0, 4.0};

struct Placed
{
    long at;
    int unit;
};

struct TrainRow
{
    const char* name;
    double noise;             // standard deviation, same units as the heights
    double rate;              // spikes a second of each unit
    double windowMs;          // spike duration setting
    std::vector<Unit> units;
    unsigned seed;
    std::vector<Placed> fixed;  // spikes placed by hand (overlaps); none: a jittered train
};

constexpr long TRAIN_SIZE = 20000;  // 2 s at 10 000 samples a second
constexpr double THRESHOLD = 30.0;

// Spike times: each unit fires at `rate` with up to a quarter period of jitter; a spike closer
// than 30 samples to one already placed is dropped, so that the units never overlap.
std::vector<Placed> PlaceTrain(const TrainRow& row)
{
    if (!row.fixed.empty())
        return row.fixed;
    std::mt19937 rng(row.seed);
    const double period = SPIKE_RATE / row.rate;
    std::uniform_real_distribution<double> jitter(-period / 4.0, period / 4.0);
    std::vector<Placed> placed;
    for (int u = 0; u < static_cast<int>(row.units.size()); ++u)
        for (double t = 300.0 + u * period / row.units.size(); t < TRAIN_SIZE - 300; t += period) {
            const long at = std::clamp(std::lround(t + jitter(rng)), 100L, TRAIN_SIZE - 100);
            if (std::none_of(placed.begin(), placed.end(), [&](const Placed& p) { return std::labs(p.at - at) < 30; }))
                placed.push_back({at, u});
        }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
    return placed;
}

std::deque<float> CleanTrain(const TrainRow& row, const std::vector<Placed>& placed)
{
    std::vector<double> v(TRAIN_SIZE, 0.0);
    for (const Placed& p : placed)
        for (long i = std::max(0L, p.at - 40); i < std::min(TRAIN_SIZE, p.at + 40); ++i)
            v[static_cast<size_t>(i)] += row.units[static_cast<size_t>(p.unit)].Value(static_cast<double>(i - p.at));
    return std::deque<float>(v.begin(), v.end());
}

// Width at half the sampled peak height of the clean trace, with its two crossings found on the
// generator's continuous shape by bisection; and the steepness there, samples per unit height.
struct HalfWidth
{
    double width;
    double slope;  // the shallower of the two crossings' slopes
};

HalfWidth HalfWidthOf(const std::function<double(double)>& f, double peakAt, double height)
{
    const double half = height / 2.0;
    const auto crossing = [&](double step) {
        double inside = peakAt;
        double outside = peakAt;
        while (f(outside) > half)
            outside += step;
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (inside + outside);
            (f(mid) > half ? inside : outside) = mid;
        }
        return 0.5 * (inside + outside);
    };
    const double right = crossing(0.25);
    const double left = crossing(-0.25);
    const double slope = std::min(std::fabs(f(right + 0.01) - f(right - 0.01)), std::fabs(f(left + 0.01) - f(left - 0.01))) / 0.02;
    return {right - left, slope};
}

// How many noise standard deviations a spike's height may lie off its clean peak where `count`
// spikes are read in all. A height is one sample, the highest of the few near the top (up to
// five compete at 40 kHz), so over thousands of spikes a fixed bound of 3.5 SD is passed by
// chance alone (about one spike in 2,000); this bound is passed anywhere in the table once in a
// thousand tables. A reading off by a sample or a lobe still lies far outside it at low noise,
// and the row's RMS error (`kRmsNoiseSds`) holds what one spike's bound cannot.
double HeightNoiseSds(size_t count)
{
    const double tail = 1e-3 / (5.0 * static_cast<double>(std::max<size_t>(count, 1)));
    double low = 0.0;
    double high = 10.0;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (low + high);
        (0.5 * std::erfc(mid / std::sqrt(2.0)) > tail ? low : high) = mid;
    }
    return high;
}

// The highest of n samples of unit noise lies about 1.35 SD high for n = 7, with a spread of
// 0.6: a row's heights stay within 2 SDs of their clean peaks in the root mean square. Over few
// spikes one spike weighs in the mean square: with one of n spikes at the bound that a single
// height is held to (`bound` SDs) and the others at the mean square of e ~ N(1.35, 0.6^2),
// 1.35^2 + 0.6^2 = 2.18, the mean square is ((n - 1) x 2.18 + bound^2) / n.
constexpr double kRmsNoiseSds = 2.0;
double RmsNoiseSds(size_t count, double bound)
{
    const double n = static_cast<double>(std::max<size_t>(count, 1));
    return std::sqrt(std::max(kRmsNoiseSds * kRmsNoiseSds, ((n - 1.0) * 2.18 + bound * bound) / n));
}

} // namespace

TEST(AutoMarkSpikes, KnownUnitsOverNoiseRatesAndWindows)
{
    const std::vector<Unit> two{UNIT_A, UNIT_B};
    const std::vector<Unit> three{UNIT_A, UNIT_B, UNIT_C};
    // Overlaps: B's peak 8, 12 and 16 samples after A's (the trace falls below the threshold
    // between them), and C 9 samples before B.
    const std::vector<Placed> overlaps{{1000, 0}, {1008, 1}, {3000, 0}, {3012, 1}, {5000, 0}, {5016, 1},
                                       {7000, 2}, {7009, 1}, {9000, 1}, {11000, 0}, {13000, 2}};
    std::vector<TrainRow> rows;
    for (double noise : {0.0, 2.0, 4.0, 6.0})
        // On draw 20 the noise lifts a sample of a falling flank back over the amplitude just inside
        // a range that opens after the peak: part of a spike outside the range, no spike of its own.
        // On draw 6 B, 9 samples after C, rises from the trough between them by 24.6, just under
        // four SDs of the noise that a range closing 3 samples after B's peak measures (and just
        // over those of the whole trace); on draw 29 the noise digs the trace under B's shoulder on
        // A's flank deep enough for B to be found.
        for (unsigned seed : {1u, 2u, 6u, 20u, 29u}) {
            rows.push_back({"slow", noise, 5.0, 2.0, two, seed, {}});
            rows.push_back({"normal", noise, 40.0, 2.0, three, seed, {}});
            rows.push_back({"burst", noise, 150.0, 2.0, two, seed, {}});
            // The window the module proposes is longer than the gaps of a burst.
            rows.push_back({"burst, 20 ms window", noise, 150.0, 20.0, two, seed, {}});
            rows.push_back({"normal, 10 ms window", noise, 40.0, 10.0, three, seed, {}});
            rows.push_back({"overlaps", noise, 0.0, 2.0, three, seed, overlaps});
        }

    for (const TrainRow& row : rows) {
        const std::vector<Placed> placed = PlaceTrain(row);
        const std::deque<float> clean = CleanTrain(row, placed);
        std::deque<float> data = clean;
        std::mt19937 rng(row.seed * 7919u + static_cast<unsigned>(row.noise * 10));
        std::normal_distribution<double> noise(0.0, 1.0);
        for (float& v : data)
            v += static_cast<float>(row.noise * noise(rng));

        // Truth: each spike at the clean trace's highest sample near its unit's time.
        struct Truth
        {
            long at;
            int unit;
            double height;
            HalfWidth width;
            bool optional = false;  // found or not as the noise falls
        };
        std::vector<Truth> truth;
        // The lower of two spikes that one excursion holds: still a spike of its own, which the
        // search tells apart where the noise digs the trace between them down to half its height
        // and by four noise SDs (a shoulder 1 above the trough, as B puts 8 samples after A,
        // needs about two SDs of noise at each of both samples: some draws in a hundred at noise 6).
        std::vector<Truth> partners;
        for (const Placed& p : placed) {
            // Spikes so close that the clean trace stays above the amplitude between them are
            // one excursion: no threshold can tell them apart, and the higher peak stands.
            long best = p.at;
            for (long i = p.at - 2; i <= p.at + 2; ++i)
                if (clean[static_cast<size_t>(i)] > clean[static_cast<size_t>(best)])
                    best = i;
            const auto shape = [&](double x) {
                double v = 0.0;
                for (const Placed& q : placed)
                    if (std::fabs(x - static_cast<double>(q.at)) < 40.0)
                        v += row.units[static_cast<size_t>(q.unit)].Value(x - static_cast<double>(q.at));
                return v;
            };
            const Truth t{best, p.unit, clean[static_cast<size_t>(best)],
                          HalfWidthOf(shape, static_cast<double>(best), clean[static_cast<size_t>(best)])};
            if (!truth.empty() && std::all_of(clean.begin() + truth.back().at, clean.begin() + best,
                                              [](float v) { return v >= THRESHOLD; })) {
                Truth lower = t;
                if (t.height > truth.back().height)
                    std::swap(lower, truth.back());
                lower.optional = true;
                partners.push_back(lower);
                continue;
            }
            truth.push_back(t);
        }

        // Two spikes closer than half the window are two where the trace between them falls to
        // half the lower one's height and by four noise SDs; the rise from that trough is the
        // difference of two noisy samples (SD sqrt(2) times one sample's). Where the clean trace
        // passes either mark by less than three of those SDs, the noise decides whether the lower
        // one is found (B 9 samples after C: 30 above the trough, 24 needed at noise 6).
        const long half_window = static_cast<long>(SPIKE_RATE * row.windowMs / 1000.0) / 2;
        for (size_t j = 1; row.noise > 0.0 && j < truth.size(); ++j) {
            if (truth[j].at - truth[j - 1].at >= half_window)
                continue;
            Truth& lower = truth[j].height < truth[j - 1].height ? truth[j] : truth[j - 1];
            const double trough = *std::min_element(clean.begin() + truth[j - 1].at, clean.begin() + truth[j].at);
            const double margin = std::min(lower.height / 2.0 - trough, lower.height - trough - 4.0 * row.noise);
            if (margin <= 3.0 * std::sqrt(2.0) * row.noise)
                lower.optional = true;
        }

        // Search ranges: the whole trace, and ranges opening and closing on a spike's flanks.
        const long a = truth[truth.size() / 3].at;
        const long b = truth[2 * truth.size() / 3].at;
        const std::vector<std::pair<long, long>> ranges{{-1, -1}, {a - 3, b + 3}, {a + 3, b - 3}};
        for (const auto& [first, last] : ranges) {
            SCOPED_TRACE(testing::Message() << row.name << ", noise " << row.noise << ", seed " << row.seed << ", range "
                                            << first << ".." << last);
            Found f;
            CAutoMarkCalculation().FindSpike_Location(data, f.indices, f.records, f.waveforms, SPIKE_RATE, first, last,
                                                      {0.0, THRESHOLD, row.windowMs}, nullptr);
            // Noise moves a peak within about a standard deviation of its lobe, and with it the
            // spike's highest sample, which decides whether the spike is the range's: a spike
            // whose clean peak lies that near an end of the range is the range's where the highest
            // sample of the noisy trace that near its clean peak lies inside.
            const auto reach = [&](const Truth& t) {
                return row.noise > 0.0 ? static_cast<long>(std::ceil(row.units[static_cast<size_t>(t.unit)].sigma)) : 0L;
            };
            const auto inside = [&](long at) { return (first < 0 || at >= first) && (last < 0 || at < last); };
            std::vector<Truth> candidates;
            for (Truth t : truth) {
                const bool near_end = (first >= 0 && std::labs(t.at - first) <= reach(t)) ||
                                      (last >= 0 && std::labs(t.at - last) <= reach(t));
                if (near_end) {
                    long top = t.at;
                    for (long i = t.at - reach(t); i <= t.at + reach(t); ++i)
                        if (data[static_cast<size_t>(i)] > data[static_cast<size_t>(top)])
                            top = i;
                    if (inside(top))
                        candidates.push_back(t);
                } else if (inside(t.at)) {
                    candidates.push_back(t);
                }
            }
            for (const Truth& t : partners)
                if (inside(t.at))
                    candidates.push_back(t);
            std::sort(candidates.begin(), candidates.end(), [](const Truth& x, const Truth& y) { return x.at < y.at; });
            // An optional spike counts where a spike was found within its reach, nearer to it than
            // to any other spike.
            std::vector<Truth> kept;
            for (const Truth& t : candidates) {
                if (!t.optional) {
                    kept.push_back(t);
                    continue;
                }
                const bool found = std::any_of(f.indices.begin(), f.indices.end(), [&](int x) {
                    if (std::labs(x - t.at) > reach(t))
                        return false;
                    return std::none_of(candidates.begin(), candidates.end(), [&](const Truth& o) {
                        return &o != &t && std::labs(x - o.at) < std::labs(x - t.at);
                    });
                });
                if (found)
                    kept.push_back(t);
            }
            std::vector<const Truth*> expected;
            for (const Truth& t : kept)
                expected.push_back(&t);
            ASSERT_EQ(f.indices.size() + 2, f.records.size());
            // Spikes of chance: a sample of the quiet trace that the noise lifts over the
            // amplitude, and a flank sample lifted over it while the one next to it towards the
            // peak falls to half the amplitude and four noise SDs below it (a maximum of its own
            // that no dip rule can tell from a small spike). Their expected number, from the
            // clean trace and the normal distribution, bounds the spikes found far from any.
            double chance = 0.0;
            if (row.noise > 0.0) {
                const auto lifted = [&](double v) { return 0.5 * std::erfc((THRESHOLD - v) / row.noise / std::sqrt(2.0)); };
                const double dip = std::min(THRESHOLD / 2.0, THRESHOLD - 4.0 * row.noise);
                long quiet = 0;
                for (long i = std::max(first, 0L); i < (last < 0 ? TRAIN_SIZE : last); ++i)
                    quiet += std::fabs(clean[static_cast<size_t>(i)]) < 1.0;
                chance += static_cast<double>(quiet) * lifted(0.0);
                for (const Placed& p : placed)
                    for (const long step : {-1L, 1L})
                        for (long k = 1; k < 40; ++k) {
                            const long i = p.at + step * k;
                            // The spike's own flank: as far as the trace falls away from its peak.
                            if (i <= 0 || i >= TRAIN_SIZE - 1 || clean[static_cast<size_t>(i)] > clean[static_cast<size_t>(i - step)])
                                break;
                            if (!inside(i) || clean[static_cast<size_t>(i)] >= THRESHOLD)
                                continue;
                            chance += lifted(clean[static_cast<size_t>(i)]) *
                                      0.5 * std::erfc((clean[static_cast<size_t>(i - step)] - dip) / row.noise / std::sqrt(2.0));
                        }
            }
            // Three Poisson SDs over that number; a row where the chance is below a thousandth
            // must find none.
            const int allowed = chance > 1e-3 ? static_cast<int>(std::ceil(chance + 3.0 * std::sqrt(chance))) : 0;
            int invented = 0;
            for (size_t k = f.indices.size(); k-- > 0;) {
                const int x = f.indices[k];
                if (std::any_of(kept.begin(), kept.end(), [&](const Truth& t) { return std::labs(x - t.at) <= reach(t); }))
                    continue;
                ++invented;
                f.indices.erase(f.indices.begin() + static_cast<long>(k));
                f.records.erase(f.records.begin() + static_cast<long>(k));
                if (k < f.waveforms.size())
                    f.waveforms.erase(f.waveforms.begin() + static_cast<long>(k));
            }
            EXPECT_LE(invented, allowed) << "chance " << chance;
            if (expected.size() != f.indices.size()) {
                testing::Message m;
                for (const Truth* t : expected) m << t->at << "/" << t->unit << " ";
                m << " | ";
                for (int x : f.indices) m << x << " ";
                ADD_FAILURE() << expected.size() << " spikes, " << f.indices.size() << " found " << m;
                continue;
            }
            const long h = static_cast<long>(SPIKE_RATE * row.windowMs / 1000.0) / 2;
            const double sds = HeightNoiseSds(rows.size() * ranges.size() * expected.size());
            double squares = 0.0;
            for (size_t i = 0; i < expected.size(); ++i) {
                const Truth& t = *expected[i];
                const Unit& unit = row.units[static_cast<size_t>(t.unit)];
                const CSpikeClassifierData& r = f.records[i];
                // Noise moves the peak within about a standard deviation of its lobe.
                EXPECT_NEAR(t.at, f.indices[i], row.noise > 0.0 ? std::ceil(unit.sigma) : 0) << "spike at " << t.at;
                EXPECT_EQ(f.indices[i], r.m_location);
                EXPECT_NEAR(t.height, r.m_height, 0.01 + sds * row.noise) << "spike at " << t.at;
                squares += std::pow(r.m_height - t.height, 2);
                // The width's crossings move by the noise over the flank's slope; linear
                // interpolation between samples adds up to a few tenths of a sample.
                const bool partner = std::any_of(partners.begin(), partners.end(), [&](const Truth& q) { return q.at == t.at; });
                if (!partner) {
                    EXPECT_NEAR(t.width.width, r.m_width, 0.35 + 2.0 * sds * row.noise / t.width.slope) << "spike at " << t.at;
                }
                // An isolated spike's unit is the one whose height lies nearest; an overlapped
                // one's height is the sum of both units' traces (checked above).
                const bool isolated = std::none_of(placed.begin(), placed.end(), [&](const Placed& q) {
                    return std::labs(q.at - t.at) > 2 && std::labs(q.at - t.at) < 30;
                });
                int nearest = t.unit;
                if (isolated)
                    nearest = 0;
                for (size_t u = 1; isolated && u < row.units.size(); ++u)
                    if (std::fabs(row.units[u].peak - r.m_height) <
                        std::fabs(row.units[static_cast<size_t>(nearest)].peak - r.m_height))
                        nearest = static_cast<int>(u);
                // Where the height's bound reaches half-way to another unit's peak, the noise may
                // carry the height nearer to that unit.
                const bool ambiguous = std::any_of(row.units.begin(), row.units.end(), [&](const Unit& other) {
                    return &other != &unit && std::fabs((other.peak + unit.peak) / 2.0 - t.height) <= 0.01 + sds * row.noise;
                });
                if (!ambiguous) {
                    EXPECT_EQ(t.unit, nearest) << "spike at " << t.at << " of height " << r.m_height;
                }
                if (i < f.waveforms.size() && t.at - h > 0 && t.at + h <= TRAIN_SIZE) {
                    EXPECT_EQ(r.m_height, f.waveforms[i][static_cast<size_t>(h)]);
                }
            }
            if (!expected.empty()) {
                EXPECT_LE(std::sqrt(squares / static_cast<double>(expected.size())),
                          0.01 + RmsNoiseSds(expected.size(), sds) * row.noise);
            }
        }
    }
}

// Spikes of units given in milliseconds, so that one train can be sampled at 10, 20 and 40 kHz:
// each spike found once, near its peak, with its height, whatever the rate, with a unit whose
// amplitude drifts, noise near the spike's size, and bursts.
namespace {

struct TimedUnit
{
    double peak, sigmaMs, lobe, lobeAtMs, lobeSigmaMs;
    double Value(double ms) const
    {
        return peak * signals::Gauss(ms, 0.0, sigmaMs) + lobe * signals::Gauss(ms, lobeAtMs, lobeSigmaMs);
    }
};

const TimedUnit TIMED_A{100.0, 0.2, -35.0, 1.0, 0.3};
const TimedUnit TIMED_B{60.0, 0.35, -25.0, -1.1, 0.3};
const TimedUnit SMALL_A{50.0, 0.2, -17.5, 1.0, 0.3};

struct ProbeRow
{
    const char* name;
    double rate;        // samples a second
    double firing;      // spikes a second of each unit
    double noise;       // SD
    double drift;       // relative change of every height from the first to the last sample
    double threshold;   // the amplitude set
    std::vector<TimedUnit> units;
};

} // namespace

TEST(AutoMarkSpikes, TrainsAtOtherRatesDriftsBurstsAndNoise)
{
    const std::vector<TimedUnit> two{TIMED_A, TIMED_B};
    std::vector<ProbeRow> rows;
    for (double rate : {10000.0, 20000.0, 40000.0})
        for (double noise : {0.0, 4.0}) {
            rows.push_back({"normal", rate, 40.0, noise, 0.0, 30.0, two});
            rows.push_back({"drift", rate, 40.0, noise, -0.3, 30.0, two});
            rows.push_back({"burst 300/s", rate, 300.0, noise, 0.0, 30.0, {TIMED_A}});
        }
    // Noise near the spike's size, the amplitude set at four standard deviations of the noise.
    for (double noise : {8.0, 10.0})
        rows.push_back({"amplitude 50", 10000.0, 40.0, noise, 0.0, 4.0 * noise, {SMALL_A}});

    // On draw 22 the noise lifts a flank sample of a drifted B at 40 kHz over the amplitude next
    // to one it digs to half of it: a spike of chance.
    const std::vector<unsigned> seeds{1u, 2u, 22u};
    for (const ProbeRow& row : rows)
        for (unsigned seed : seeds) {
            const long size = static_cast<long>(2.0 * row.rate);
            const double perMs = row.rate / 1000.0;
            // Spike times: every unit at its rate with a quarter period of jitter, none within
            // 3 ms of another (the units never overlap).
            std::mt19937 rng(seed);
            const double period = row.rate / row.firing;
            std::uniform_real_distribution<double> jitter(-period / 4.0, period / 4.0);
            std::vector<Placed> placed;
            for (int u = 0; u < static_cast<int>(row.units.size()); ++u)
                for (double t = 30.0 * perMs + u * period / row.units.size(); t < size - 30.0 * perMs; t += period) {
                    const long at = std::lround(t + jitter(rng));
                    if (std::none_of(placed.begin(), placed.end(),
                                     [&](const Placed& p) { return std::labs(p.at - at) < 3.0 * perMs; }))
                        placed.push_back({at, u});
                }
            std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
            const auto gain = [&](double i) { return 1.0 + row.drift * i / static_cast<double>(size); };
            std::vector<double> clean(static_cast<size_t>(size), 0.0);
            for (const Placed& p : placed)
                for (long i = std::max(0L, p.at - std::lround(4 * perMs)); i < std::min(size, p.at + std::lround(4 * perMs)); ++i)
                    clean[static_cast<size_t>(i)] += gain(static_cast<double>(p.at)) *
                        row.units[static_cast<size_t>(p.unit)].Value((i - p.at) / perMs);
            std::normal_distribution<double> gauss(0.0, 1.0);
            std::deque<float> data;
            for (double v : clean)
                data.push_back(static_cast<float>(v + row.noise * gauss(rng)));

            Found f;
            CAutoMarkCalculation().FindSpike_Location(data, f.indices, f.records, f.waveforms,
                                                      static_cast<float>(row.rate), -1, -1,
                                                      {0.0, row.threshold, 2.0}, nullptr);
            SCOPED_TRACE(testing::Message() << row.name << ", " << row.rate << "/s, noise " << row.noise << ", seed " << seed);
            // Where the noise comes near the amplitude set, chance alone loses a spike whose every
            // sample the noise pulls below it, and invents one where a sample of noise rises
            // above it: the expected numbers of both, from the clean trace and the normal
            // distribution, bound the spikes a detector may miss and add.
            const auto below = [&](double v) { return 0.5 * std::erfc(-(row.threshold - v) / row.noise / std::sqrt(2.0)); };
            double chance = 0.0;
            if (row.noise > 0.0) {
                long quiet = 0;
                for (double v : clean)
                    quiet += std::fabs(v) < 1.0;
                chance += static_cast<double>(quiet) * (1.0 - below(0.0));
                for (const Placed& p : placed) {
                    double all = 1.0;
                    for (long i = p.at - std::lround(perMs); i <= p.at + std::lround(perMs); ++i)
                        all *= below(clean[static_cast<size_t>(i)]);
                    chance += all;
                }
                // A flank sample below the amplitude that the noise lifts over it, while the
                // sample next to it towards the peak falls to half the amplitude and four noise
                // SDs below it, is a maximum of its own that no dip rule can tell from a small
                // spike: the chance of both, summed over every flank sample within the half window.
                const double dip = std::min(row.threshold / 2.0, row.threshold - 4.0 * row.noise);
                const long half = std::lround(perMs);
                for (const Placed& p : placed)
                    for (const long step : {-1L, 1L})
                        for (long k = 1; k <= half; ++k) {
                            const long i = p.at + step * k;
                            // The spike's own flank: as far as the trace falls away from its peak.
                            if (i <= 0 || i >= size - 1 || clean[static_cast<size_t>(i)] > clean[static_cast<size_t>(i - step)])
                                break;
                            if (clean[static_cast<size_t>(i)] >= row.threshold)
                                continue;
                            const double lifted = 1.0 - below(clean[static_cast<size_t>(i)]);
                            const double dug = 0.5 * std::erfc((clean[static_cast<size_t>(i - step)] - dip) / row.noise / std::sqrt(2.0));
                            chance += lifted * dug;
                        }
            }
            const int allowed = chance > 0.01 ? static_cast<int>(std::ceil(chance + 3.0 * std::sqrt(chance))) : 0;
            int missed = 0;
            size_t next = 0;
            const double sds = HeightNoiseSds(rows.size() * seeds.size() * placed.size());
            double squares = 0.0;
            int read = 0;
            for (size_t i = 0; i < placed.size(); ++i) {
                const Placed& p = placed[i];
                const TimedUnit& unit = row.units[static_cast<size_t>(p.unit)];
                const double height = gain(static_cast<double>(p.at)) * unit.peak;
                // Noise moves the peak within about a standard deviation of its lobe.
                const double reach = row.noise > 0.0 ? std::ceil(unit.sigmaMs * perMs) : 1.0;
                while (next < f.indices.size() && f.indices[next] < p.at - reach)
                    ++next;
                if (next == f.indices.size() || f.indices[next] > p.at + reach) {
                    ++missed;
                    continue;
                }
                EXPECT_NEAR(height, f.records[next].m_height, 0.01 * std::fabs(height) + sds * row.noise) << "spike at " << p.at;
                squares += std::pow(f.records[next].m_height - height, 2);
                ++read;
                ++next;
            }
            if (read > 0) {
                EXPECT_LE(std::sqrt(squares / read), 0.01 * row.units.front().peak + kRmsNoiseSds * row.noise);
            }
            const int invented = static_cast<int>(f.indices.size()) - static_cast<int>(placed.size() - missed);
            EXPECT_LE(missed + invented, allowed) << placed.size() << " spikes, " << f.indices.size() << " found, "
                                                  << missed << " missed, chance " << chance;
        }
}
