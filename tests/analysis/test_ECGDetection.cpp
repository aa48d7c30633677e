// ECG beat finding as the analysis runs it: thresholds from the channel's derivative, the data
// module's detection over the whole file, then classification and groups; on generated beats and
// on a real annotated recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/CECGClassifier.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "dsp/PerCycleSignals.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"

namespace {


// Pairs detected and reference R positions one to one (both ascending) within `tolerance`.
std::vector<std::pair<long, long>> MatchBeats(const std::vector<long>& found, const std::vector<long>& truth,
                                              long tolerance)
{
    std::vector<std::pair<long, long>> pairs;
    size_t i = 0;
    size_t j = 0;
    while (i < found.size() && j < truth.size()) {
        if (std::labs(found[i] - truth[j]) <= tolerance) {
            pairs.emplace_back(found[i], truth[j]);
            ++i;
            ++j;
        } else if (found[i] < truth[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

std::vector<long> BeatIndices(const std::vector<CECGClassifierData>& cycles)
{
    std::vector<long> r;
    for (size_t k = 0; k + 2 < cycles.size(); ++k)
        r.push_back(cycles[k].m_r_index);
    return r;
}

} // namespace

TEST(ECGDetection, GeneratedBeatsWithNoiseWanderAndVaryingAmplitude)
{
    std::vector<long> truth;
    for (long r = 700; r < 29000; r += 730 + (r / 730 % 3) * 40)
        truth.push_back(r);
    signals::EcgOptions o;
    o.noise = 0.01;
    o.wander = 0.1;
    o.variation = 0.2;
    const std::deque<float> ecg = signals::Ecg(30000, truth, o);
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, 30000, {[&](int i) { return ecg[static_cast<size_t>(i)]; }}, 1000.0);
    const std::vector<CECGClassifierData> cycles = ecgtest::DetectWholeFile(data, ecg, 1000.0f);
    const std::vector<long> found = BeatIndices(cycles);
    ASSERT_EQ(found.size(), truth.size() - 1);
    EXPECT_EQ(MatchBeats(found, truth, 3).size(), found.size());

    // Classified with the defaults and grouped by 5 beats.
    CECGClassifier c;
    c.SetBeats(cycles);
    std::vector<double> params;
    SaveECGSettings(ECGSettings{}, params);
    c.Classify(params);
    c.SortIntoGroups(params, -2, [](int) { return 1000.0; });
    EXPECT_EQ(c.GroupCount(), static_cast<int>(found.size()) / 5);
}

TEST(ECGDetection, FlatChannelFindsNoBeatAndNoGroup)
{
    const std::deque<float> flat(5000, 0.25f);
    const ECGThresholds t = ECGDetectionThresholds(flat, 1000.0f, 2.0);
    EXPECT_EQ(t.m_upper, 0.0f);
    EXPECT_EQ(t.m_lower, 0.0f);
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, 5000, {[](int) { return 0.25f; }}, 1000.0);
    CECGClassifier c;
    c.SetBeats(ecgtest::DetectWholeFile(data, flat, 1000.0f));
    std::vector<double> params;
    SaveECGSettings(ECGSettings{}, params);
    c.Classify(params);
    c.SortIntoGroups(params, -2, [](int) { return 1000.0; });
    EXPECT_EQ(c.BeatCount(), 0);
    EXPECT_EQ(c.GroupCount(), 0);
}

TEST(ECGDetection, AJumpOfTheElectrodeOrAClippedStretchSetsNoThreshold)
{
    // 40 s at 75 bpm, 1000 samples/s, 10 uV of noise. An electrode that pops jumps by 5 mV in
    // one sample and decays over a second; an amplifier driven to its limit holds the trace at
    // 5 mV for half a second and drops back. Either edge is steeper than any QRS: the thresholds
    // stay those of the same lead without it (where each had been the jump's, and no beat was
    // found at all). The same in 5 s of a rat's heart at 375 bpm read with a rat's least rate of
    // 100 bpm: under three R-Rs of the slowest species' heart, but 8 of the least rate's (the
    // thresholds had been the edge's).
    struct Lead
    {
        long samples;
        long rr;
        double least_rate;
    };
    for (const Lead& l : {Lead{40000, 800, 0.0}, Lead{5000, 160, 100.0}}) {
        std::vector<long> truth;
        for (long r = 100; r < l.samples; r += l.rr)
            truth.push_back(r);
        signals::EcgOptions o;
        o.noise = 0.01;
        const std::deque<float> ecg = signals::Ecg(static_cast<size_t>(l.samples), truth, o);
        const ECGThresholds plain = ECGDetectionThresholds(ecg, 1000.0f, 2.0, nullptr, l.least_rate);
        ASSERT_GT(plain.m_upper, 0.0f);
        ASSERT_LT(plain.m_lower, 0.0f);
        const long from = l.samples / 2 + 300;
        for (const bool clipped : {false, true})
            for (const double sign : {1.0, -1.0}) {
                std::deque<float> lead = ecg;
                for (long i = from; i < l.samples; ++i) {
                    const double t = static_cast<double>(i - from) / 1000.0;
                    if (!clipped)
                        lead[static_cast<size_t>(i)] += static_cast<float>(sign * 5.0 * std::exp(-t / 0.3));
                    else if (t < 0.5)
                        lead[static_cast<size_t>(i)] = static_cast<float>(sign * 5.0);
                }
                const ECGThresholds t = ECGDetectionThresholds(lead, 1000.0f, 2.0, nullptr, l.least_rate);
                const std::string what = std::to_string(l.samples / 1000) + " s, " +
                                         (clipped ? "clipped at " : "a jump of ") + (sign > 0 ? "+5" : "-5");
                EXPECT_NEAR(t.m_upper, plain.m_upper, 0.05 * plain.m_upper) << what;
                EXPECT_NEAR(t.m_lower, plain.m_lower, 0.05 * -plain.m_lower) << what;
            }
    }
}

TEST(ECGDetection, Record100AgainstItsReferenceBeats)
{
    const std::string dir = testsupport::PhysioNetDir() + "/";
    const std::vector<long> truth = testsupport::ReadMitBeatAnnotations(dir + "100.atr");
    const std::vector<float> lead = testsupport::ReadFormat212Signal(dir + "100.dat", 0, 650000, 200.0, 1024);
    ASSERT_EQ(lead.size(), 650000u) << "record 100 is not in " << dir;
    ASSERT_EQ(truth.size(), 2273u);

    // The thresholds come from the display, here its opening ten seconds.
    const std::deque<float> opening(lead.begin(), lead.begin() + 3600);
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(lead.size()),
                               {[&](int i) { return lead[static_cast<size_t>(i)]; }}, 360.0);
    const std::vector<long> found = BeatIndices(ecgtest::DetectWholeFile(data, opening, 360.0f));
    const auto pairs = MatchBeats(found, truth, 54); // 150 ms
    EXPECT_GE(pairs.size(), 0.995 * truth.size()) << found.size() << " beat records";
    EXPECT_GE(pairs.size(), 0.995 * found.size()) << found.size() << " beat records";
    const auto close = std::count_if(pairs.begin(), pairs.end(),
                                     [](const auto& p) { return std::labs(p.first - p.second) <= 3; }); // 10 ms
    EXPECT_GE(static_cast<double>(close), 0.99 * pairs.size());
}

TEST(ECGDetection, DownwardQRSOfRecord03700181IsTheFiducialPoint)
{
    // Lead MCL1 of the ICU record, its first two minutes at 500 samples per second: a deep QS
    // complex each beat and an upright T wave about 200 ms after it.
    const std::vector<float> lead = testsupport::Record03700181Lead(120);
    ASSERT_EQ(lead.size(), 120u * 500u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    const std::vector<long> truth = ecgtest::DownwardQRSNadirs(lead, 100); // 200 ms
    ASSERT_GT(truth.size(), 200u);
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(lead.size()),
                               {[&](int i) { return lead[static_cast<size_t>(i)]; }}, 500.0);
    const std::deque<float> shown(lead.begin(), lead.end());
    ECGSettings human;
    ASSERT_TRUE(ApplyECGPreset(0, human));
    std::vector<double> params;
    std::vector<std::deque<float>> windows;
    const std::vector<CECGClassifierData> cycles =
        ecgtest::DetectWholeFile(data, shown, 500.0f, &windows, &params, human);
    const std::vector<long> found = BeatIndices(cycles);
    // Every beat is found (the last has no next R to close its cycle) on its QRS, within 10 ms.
    const auto pairs = MatchBeats(found, truth, 5);
    EXPECT_GE(pairs.size() + 1, truth.size()) << found.size() << " beats found";
    EXPECT_EQ(pairs.size(), found.size());
    // The artifact limits hold the size of the QRS deflection: every beat with a window (not too
    // near the start) passes the defaults.
    CECGClassifier c;
    c.SetBeats(cycles);
    c.Classify(params);
    ASSERT_EQ(windows.size(), static_cast<size_t>(c.BeatCount()));
    for (int k = 0; k < c.BeatCount(); ++k)
        EXPECT_EQ(c.IsAccepted(k), !windows[static_cast<size_t>(k)].empty()) << "beat " << k;
    EXPECT_GT(std::count_if(windows.begin(), windows.end(), [](const auto& w) { return !w.empty(); }),
              static_cast<long>(truth.size()) - 3);
}

TEST(ECGDetection, RawGraphSelectionAndItsRWaveMarks)
{
    // The cursors in either order, missing, before the data or past each other.
    struct Case
    {
        std::vector<float> cursors;
        int start;
        int end;
    };
    const Case cases[] = {{{100.0f, 900.0f}, 100, 900}, {{900.0f, 100.0f}, 100, 900}, {{}, 0, 1000},
                          {{300.0f}, 300, 1000},         {{-50.0f, 400.0f}, 0, 400},  {{NAN, -5.0f}, 0, 1000}};
    for (const Case& c : cases) {
        const ECGSelection s = ECGSelectionBetween(c.cursors, 1000);
        EXPECT_EQ(s.m_start, c.start) << c.cursors.size();
        EXPECT_EQ(s.m_end, c.end) << c.cursors.size();
    }
    // 75 bpm at 1000 points a second, R waves every 800 points from 500; the same lead upside
    // down is marked at its deepest points, the same places.
    const ecgtest::KnownWaves waves{800, 150, 300};
    std::deque<float> lead = ecgtest::KnownWavesEcg(500 + 10 * 800, 500, waves);
    for (const double sign : {1.0, -1.0}) {
        std::deque<float> shown(lead);
        for (float& v : shown)
            v = static_cast<float>(sign * v);
        std::deque<float> derivative;
        const ECGThresholds t = ECGDetectionThresholds(shown, 1000.0f, 2.0, &derivative);
        const int n = static_cast<int>(shown.size());
        const std::vector<int> marks =
            ECGDisplayRWaves(shown, n, t.m_upper, t.m_lower, 0, n, 200.0, 1000.0);
        ASSERT_GE(marks.size(), 9u) << sign;
        for (size_t k = 0; k < marks.size(); ++k)
            EXPECT_NEAR(marks[k], 500 + 800 * static_cast<long>(k) + (marks[0] > 1000 ? 800 : 0), 2) << sign;
        EXPECT_TRUE(ECGDisplayRWaves(shown, n, t.m_upper, t.m_lower, 0, n, 0.0, 1000.0).empty());
    }
    // A pacing spike of 0.8 for 2 ms, 156 ms before each R wave, is no R wave on the raw graph.
    std::deque<float> paced(lead);
    for (long r = 500; r + 1 < static_cast<long>(paced.size()); r += 800)
        for (long j = r - 156; j < r - 154; ++j)
            paced[static_cast<size_t>(j)] += 0.8f;
    const ECGThresholds t = ECGDetectionThresholds(paced, 1000.0f, 2.0, nullptr);
    const int n = static_cast<int>(paced.size());
    const std::vector<int> marks = ECGDisplayRWaves(paced, n, t.m_upper, t.m_lower, 0, n, 200.0, 1000.0);
    ASSERT_GE(marks.size(), 9u);
    for (size_t k = 0; k < marks.size(); ++k)
        EXPECT_NEAR(marks[k], 500 + 800 * static_cast<long>(k) + (marks[0] > 1000 ? 800 : 0), 2) << "paced, " << k;
}
