// A channel of noise alone, white or low-passed as an amplifier leaves it: the detector's
// thresholds (its derivative's extremes over the sensitivity) are crossed by the noise, so it
// finds "beats" and groups them, but no QRS repeats from one to the next. The table gets no row
// of numbers and the status says why; an ECG under the same noise keeps its groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "analysis/ECGSynth.h"
#include "support/TestNoise.h"

namespace {

constexpr double kNoiseRate = 500.0;
constexpr size_t kNoiseSamples = 30000; // 60 s

// White noise (cutoff 0) or noise through a second-order low-pass of `cutoff` Hz.
std::vector<double> NoiseAlone(double cutoff, double sd, unsigned seed)
{
    return cutoff == 0.0 ? testsupport::WhiteNoise(kNoiseSamples, sd, seed)
                         : testsupport::LowPassedNoise(kNoiseSamples, kNoiseRate, cutoff, sd, seed);
}

// The "Human" values, five beats a group.
ECGSettings HumanFiveAGroup()
{
    ECGSettings s;
    EXPECT_TRUE(ApplyECGPreset(0, s));
    s.m_average = 5;
    return s;
}

std::string NoiseAloneName(double cutoff, double sd, unsigned seed)
{
    return (cutoff == 0.0 ? std::string("white") : std::to_string(static_cast<int>(cutoff)) + " Hz") + " noise of " +
           std::to_string(sd) + " mV, seed " + std::to_string(seed);
}

const double kNoiseCutoffs[] = {0.0, 5.0, 15.0, 40.0};

} // namespace



TEST(ECGNoiseAlone, GivesNoRowOfNumbersAndTheStatusSaysWhy)
{
    for (const double cutoff : kNoiseCutoffs)
        for (const double sd : {0.02, 0.1, 0.5})
            for (const unsigned seed : {1u, 2u}) {
                const std::string name = NoiseAloneName(cutoff, sd, seed);
                const std::vector<double> noise = NoiseAlone(cutoff, sd, seed);
                ecgtest::GroupRun run;
                ecgtest::AverageGroups(std::deque<float>(noise.begin(), noise.end()), kNoiseRate, HumanFiveAGroup(), run);
                // The detector does take the noise for beats and groups them.
                ASSERT_GE(run.classifier.GroupCount(), 10) << name;
                EXPECT_TRUE(run.result.m_rows.empty()) << name << ": " << run.result.m_rows.size() << " rows";
                EXPECT_TRUE(run.result.m_last_average.empty()) << name;
                const std::string status = ECGCalculationStatus(run.result, run.params).utf8_string();
                EXPECT_EQ(status.rfind("No cycles found: no QRS repeats from beat to beat", 0), 0u)
                    << name << ": " << status;
                EXPECT_NE(status.find("noise"), std::string::npos) << name << ": " << status;
            }
}

TEST(ECGNoiseAlone, AnEcgUnderEachNoiseKeepsItsGroupsAndItsRate)
{
    // A sinus rhythm at 75 bpm (R-R 800 ms), R 1 mV, under each noise at a size where every beat
    // still stands plain above it: every group has its rate, its R wave and a QRS.
    ecgsynth::BeatShape beat;
    beat.qrs = {{-40.0, 0.0}, {-26.0, -0.08}, {0.0, 1.0}, {18.0, -0.12}, {36.0, 0.0}};
    beat.st_t = {{36.0, 0.0}, {96.0, 0.0}, {238.0, 0.3}, {330.0, 0.0}};
    beat.p_onset = -200.0;
    std::vector<std::pair<double, const ecgsynth::BeatShape*>> schedule;
    for (double t = 300.0; t < 60000.0; t += 800.0)
        schedule.emplace_back(t, &beat);
    const ecgsynth::Recording clean = ecgsynth::Generate(kNoiseRate, 60000.0, schedule, {});
    ASSERT_EQ(clean.ecg.size(), kNoiseSamples);
    for (const double cutoff : kNoiseCutoffs)
        for (const double sd : {0.02, 0.05})
            for (const unsigned seed : {1u, 2u}) {
                const std::string name = "an ECG under " + NoiseAloneName(cutoff, sd, seed);
                const std::vector<double> noise = NoiseAlone(cutoff, sd, seed);
                std::deque<float> ecg = clean.ecg;
                for (size_t i = 0; i < kNoiseSamples; ++i)
                    ecg[i] += static_cast<float>(noise[i]);
                ecgtest::GroupRun run;
                ecgtest::AverageGroups(ecg, kNoiseRate, HumanFiveAGroup(), run);
                // 75 beats, five a group, the last one closing the last beat.
                EXPECT_EQ(run.cycles.size(), schedule.size() - 1 + 2) << name; // with the two summary records
                ASSERT_EQ(run.result.m_rows.size(), 14u) << name;
                EXPECT_FALSE(run.result.m_no_repeating_qrs) << name;
                for (const std::vector<double>& row : run.result.m_rows) {
                    EXPECT_NEAR(row[2], 75.0, 0.5) << name;
                    EXPECT_NEAR(row[16], 1.0, 0.1) << name << ": R Amp.";
                    EXPECT_TRUE(std::isfinite(row[6])) << name << ": no QRS";
                }
                const std::string status = ECGCalculationStatus(run.result, run.params).utf8_string();
                EXPECT_EQ(status.find("No cycles found"), std::string::npos) << name << ": " << status;
            }
}
