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

// The "Human" values, `average` beats a group.
ECGSettings HumanAveraging(int average = 5)
{
    ECGSettings s;
    EXPECT_TRUE(ApplyECGPreset(0, s));
    s.m_average = average;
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
    // Whatever Average the user chose: groups of one or two beats have no three to tell a
    // repeating QRS by, and the channel is judged on its beats in a row all the same.
    for (const double cutoff : kNoiseCutoffs)
        for (const double sd : {0.02, 0.1, 0.5})
            for (const unsigned seed : {1u, 2u})
                for (const int average : {5, 2, 1}) {
                    const std::string name = NoiseAloneName(cutoff, sd, seed) + ", Average " + std::to_string(average);
                    const std::vector<double> noise = NoiseAlone(cutoff, sd, seed);
                    ecgtest::GroupRun run;
                    ecgtest::AverageGroups(std::deque<float>(noise.begin(), noise.end()), kNoiseRate,
                                           HumanAveraging(average), run);
                    // The detector does take the noise for beats and groups them.
                    ASSERT_GE(run.classifier.GroupCount(), 10) << name;
                    // Well below the least score of heart beats, not just under it. Over 200 draws
                    // each of noise low-passed at 5 and 15 Hz the highest score is 4.08 (4.00 before
                    // R was read against the level under it), none over 4.5: four fifths of the
                    // least score lay within the noise's own spread, nine tenths lies above it.
                    EXPECT_LT(run.qrs_score, 0.9 * kECGLeastQrsOverScatter) << name;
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
    struct Case
    {
        double cutoff;
        double sd;
        int average;
        // Every beat stands plain above the noise: every beat is found, and its R measured.
        bool plain = true;
    };
    std::vector<Case> cases;
    for (const double cutoff : kNoiseCutoffs)
        for (const double sd : {0.02, 0.05})
            cases.push_back({cutoff, sd, 5});
    // White noise of a fifth of R, each sample's as high as the q and s waves: the beats stand
    // out of it only together (the detector may miss one), yet they are heart beats. Groups of
    // one or two beats are no fewer to judge the channel by (a single beat's R and rate are read
    // on its own noise).
    cases.push_back({0.0, 0.2, 5, false});
    cases.push_back({0.0, 0.2, 2, false});
    cases.push_back({15.0, 0.05, 1, false});
    for (const Case& c : cases)
        for (const unsigned seed : {1u, 2u}) {
            const std::string name =
                "an ECG under " + NoiseAloneName(c.cutoff, c.sd, seed) + ", Average " + std::to_string(c.average);
            const std::vector<double> noise = NoiseAlone(c.cutoff, c.sd, seed);
            std::deque<float> ecg = clean.ecg;
            for (size_t i = 0; i < kNoiseSamples; ++i)
                ecg[i] += static_cast<float>(noise[i]);
            ecgtest::GroupRun run;
            ecgtest::AverageGroups(ecg, kNoiseRate, HumanAveraging(c.average), run);
            EXPECT_FALSE(run.result.m_no_repeating_qrs) << name;
            // Well above the least score of heart beats, not just over it.
            EXPECT_GT(run.qrs_score, 1.6 * kECGLeastQrsOverScatter) << name;
            const std::string status = ECGCalculationStatus(run.result, run.params).utf8_string();
            EXPECT_EQ(status.find("No cycles found"), std::string::npos) << name << ": " << status;
            EXPECT_FALSE(run.result.m_rows.empty()) << name;
            if (!c.plain)
                continue;
            // 75 beats, the last one closing the last beat, `average` a group of those with an R-R
            // before them.
            EXPECT_EQ(run.cycles.size(), schedule.size() - 1 + 2) << name; // with the two summary records
            ASSERT_EQ(run.result.m_rows.size(), (schedule.size() - 2) / static_cast<size_t>(c.average)) << name;
            for (const std::vector<double>& row : run.result.m_rows) {
                EXPECT_NEAR(row[2], 75.0, 0.5) << name;
                EXPECT_NEAR(row[16], 1.0, 0.1) << name << ": R Amp.";
                EXPECT_TRUE(std::isfinite(row[6])) << name << ": no QRS";
            }
        }
}
