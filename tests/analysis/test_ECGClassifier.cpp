// ECG beats without windows: acceptance against the artifact limits, groups of beats or seconds
// over one or more blocks, hand ticks and the outlier text.
#include <gtest/gtest.h>

#include <map>

#include "analysis/CECGClassifier.h"
#include "analysis/ECGRuns.h"
#include "support/TestSupport.h"

namespace {

// A beat that passes the limits of EcgLimits(): 1 mV, R-R 0.5 s (120 bpm).
CECGClassifierData EcgBeat(int r_index, int block = 0)
{
    CECGClassifierData beat;
    beat.m_r_amplitude = 1.0;
    beat.m_rr_interval = 0.5;
    beat.m_activity = 5.0;
    beat.m_noise = 2.0;
    beat.m_minimum = 0.3;
    beat.m_r_index = r_index;
    beat.m_block_number = block;
    return beat;
}


std::vector<double> EcgLimits(double average_amount = 5.0)
{
    std::vector<double> p(CECGClassifier::PARAM_COUNT, 0.0);
    p[CECGClassifier::PARAM_AVERAGE_AMOUNT] = average_amount;
    p[CECGClassifier::PARAM_MIN_RATE] = 60.0; // R-R up to 1 s
    p[CECGClassifier::PARAM_MAX_RATE] = 240.0; // R-R above 0.25 s
    p[CECGClassifier::PARAM_R_AMPLITUDE_LOW] = 0.5;
    p[CECGClassifier::PARAM_R_AMPLITUDE_HIGH] = 2.0;
    p[CECGClassifier::PARAM_ACTIVITY_LOW] = 1.0;
    p[CECGClassifier::PARAM_ACTIVITY_HIGH] = 10.0;
    p[CECGClassifier::PARAM_NOISE_LOW] = 1.0;
    p[CECGClassifier::PARAM_NOISE_HIGH] = 4.0;
    p[CECGClassifier::PARAM_MINIMUM_LOW] = 0.1;
    p[CECGClassifier::PARAM_MINIMUM_HIGH] = 0.5;
    return p;
}

CECGClassifier Beats(int count, int block = 0, int spacing = 100)
{
    std::vector<CECGClassifierData> beats;
    for (int k = 0; k < count; ++k)
        beats.push_back(EcgBeat(50 + k * spacing, block));
    CECGClassifier c;
    c.SetBeats(ecgtest::WithSummary(beats));
    return c;
}

double RateOf100(int) { return 100.0; }

} // namespace

TEST(ECGClassifier, EachLimitIsExclusiveBelowAndInclusiveAbove)
{
    struct Case
    {
        const char* what;
        void (*set)(CECGClassifierData&);
        int state;
    };
    const Case cases[] = {
        {"inside", [](CECGClassifierData&) {}, 1},
        {"amplitude at lower", [](CECGClassifierData& b) { b.m_r_amplitude = 0.5; }, 0},
        {"amplitude at upper", [](CECGClassifierData& b) { b.m_r_amplitude = 2.0; }, 1},
        {"amplitude above", [](CECGClassifierData& b) { b.m_r_amplitude = 2.0001; }, 0},
        {"R-R at max rate", [](CECGClassifierData& b) { b.m_rr_interval = static_cast<float>(60.0 / 240.0); }, 0},
        {"R-R at min rate", [](CECGClassifierData& b) { b.m_rr_interval = static_cast<float>(60.0 / 60.0); }, 1},
        {"R-R too long", [](CECGClassifierData& b) { b.m_rr_interval = 1.01; }, 0},
        {"activity at lower", [](CECGClassifierData& b) { b.m_activity = 1.0; }, 0},
        {"activity at upper", [](CECGClassifierData& b) { b.m_activity = 10.0; }, 1},
        {"noise at lower", [](CECGClassifierData& b) { b.m_noise = 1.0; }, 0},
        {"noise at upper", [](CECGClassifierData& b) { b.m_noise = 4.0; }, 1},
        {"minimum at lower", [](CECGClassifierData& b) { b.m_minimum = 0.1; }, 0},
        {"minimum at upper", [](CECGClassifierData& b) { b.m_minimum = 0.5; }, 1},
    };
    for (const Case& c : cases)
    {
        CECGClassifierData beat = EcgBeat(0);
        c.set(beat);
        CECGClassifier classifier;
        classifier.SetBeats(ecgtest::WithSummary({beat}));
        classifier.Classify(EcgLimits());
        EXPECT_EQ(classifier.m_classifier_data[0].m_state, c.state) << c.what;
    }
}

TEST(ECGClassifier, RateLimitsOfZero)
{
    CECGClassifier c;
    CECGClassifierData slow = EcgBeat(0);
    slow.m_rr_interval = 1000.0;
    c.SetBeats(ecgtest::WithSummary({EcgBeat(0), slow}));
    std::vector<double> p = EcgLimits();
    p[CECGClassifier::PARAM_MIN_RATE] = 0.0; // no upper R-R bound
    c.Classify(p);
    EXPECT_EQ(c.m_classifier_data[0].m_state, 1);
    EXPECT_EQ(c.m_classifier_data[1].m_state, 1);
    p[CECGClassifier::PARAM_MAX_RATE] = 0.0; // detects nothing: nothing is accepted
    c.Classify(p);
    EXPECT_EQ(c.m_classifier_data[0].m_state, 0);
    EXPECT_EQ(c.m_classifier_data[1].m_state, 0);
    // The summary records are never classified.
    EXPECT_EQ(c.m_classifier_data[2].m_state, 0);
}

TEST(ECGClassifier, GroupsOfBeatsLeaveAnIncompleteGroupOut)
{
    struct Case
    {
        int beats;
        std::vector<int> starts;
    };
    for (const Case& tc : {Case{12, {0, 5, 10}}, Case{10, {0, 5, 10}}, Case{4, {0}}, Case{1, {0}}})
    {
        CECGClassifier c = Beats(tc.beats);
        c.Classify(EcgLimits(5.0));
        c.SortIntoGroups(EcgLimits(5.0), 0, RateOf100);
        EXPECT_EQ(c.m_group_starts, tc.starts) << tc.beats << " beats";
    }
    // A rejected beat lies inside its group's range but is not counted.
    CECGClassifier c = Beats(12);
    c.m_classifier_data[2].m_r_amplitude = 0.0;
    c.Classify(EcgLimits(5.0));
    c.SortIntoGroups(EcgLimits(5.0), 0, RateOf100);
    EXPECT_EQ(c.m_group_starts, (std::vector<int>{0, 6, 11}));
    EXPECT_EQ(c.GroupRange(1), std::make_pair(6, 11));
}

TEST(ECGClassifier, GroupsRestartAtEachBlock)
{
    // Block 3 with 7 beats, block 7 with 6: the new block's first beat closes the open group
    // and opens the next.
    std::vector<CECGClassifierData> beats;
    for (int k = 0; k < 7; ++k)
        beats.push_back(EcgBeat(50 + 100 * k, 3));
    for (int k = 0; k < 6; ++k)
        beats.push_back(EcgBeat(10 + 100 * k, 7));
    CECGClassifier c;
    c.SetBeats(ecgtest::WithSummary(beats));
    c.Classify(EcgLimits(5.0));
    c.SortIntoGroups(EcgLimits(5.0), -2, RateOf100);
    EXPECT_EQ(c.m_group_starts, (std::vector<int>{0, 5, 7, 12}));

    // Seconds: 2 s groups, block 3 at 100 samples/s (200 samples), block 7 at 200 samples/s
    // (400 samples); the boundary restarts at the first beat of block 7.
    const std::map<int, double> rates{{3, 100.0}, {7, 200.0}};
    auto rate = [&](int block) { return rates.at(block); };
    std::vector<CECGClassifierData> timed;
    for (int k = 0; k < 7; ++k)
        timed.push_back(EcgBeat(5000 + 50 * k, 3)); // 5000 .. 5300
    for (int k = 0; k < 6; ++k)
        timed.push_back(EcgBeat(10 + 100 * k, 7)); // 10 .. 510
    c.SetBeats(ecgtest::WithSummary(timed));
    c.Classify(EcgLimits(-2.0));
    c.SortIntoGroups(EcgLimits(-2.0), -2, rate);
    // Block 3: 5000 .. 5200 closes at 5200 (5 beats); 5250, 5300 closed by the change of block.
    // Block 7: 10 .. 410 closes at 410 (10 + 400); 510 is left in no group.
    EXPECT_EQ(c.m_group_starts, (std::vector<int>{0, 5, 7, 12}));
}

TEST(ECGClassifier, SecondsGroupsWithinOneBlock)
{
    CECGClassifier c = Beats(12, 0, 50); // R at 50, 100, ... 600
    c.Classify(EcgLimits(-1.0));
    // Boundary from the range start 0: 100 samples; the first beat moves it to 150.
    c.SortIntoGroups(EcgLimits(-1.0), 0, RateOf100);
    EXPECT_EQ(c.m_group_starts, (std::vector<int>{0, 3, 6, 9, 12}));
}

TEST(ECGClassifier, HandTicksAndOutlierText)
{
    CECGClassifier c = Beats(12);
    c.m_classifier_data[4].m_noise = 0.0;   // rejected
    c.m_classifier_data[9].m_minimum = 0.0; // rejected: groups are beats 1-6 and 7-12
    c.Classify(EcgLimits(5.0));
    c.SortIntoGroups(EcgLimits(5.0), 0, RateOf100);
    ASSERT_EQ(c.m_group_starts, (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(c.OutlierText(),
              wxString("Outliers \n\nGroup#:\t 1\tcycle#\t5\nGroup#:\t 2\tcycle#\t10\n\n\nCycles Marked OK.\n\n"));

    EXPECT_TRUE(c.SetTicked(2, false)); // accepted, unticked
    EXPECT_TRUE(c.SetTicked(4, true));  // rejected, ticked
    EXPECT_TRUE(c.SetTicked(9, true));  // ticked by hand
    EXPECT_TRUE(c.SetTicked(9, false)); // and back: an ordinary outlier again
    EXPECT_FALSE(c.SetTicked(8, true)); // already accepted
    EXPECT_EQ(c.m_classifier_data[2].m_state, -2);
    EXPECT_EQ(c.m_classifier_data[4].m_state, 2);
    EXPECT_EQ(c.m_classifier_data[9].m_state, 0);
    EXPECT_TRUE(c.m_cycles_edited);
    EXPECT_EQ(c.OutlierText(),
              wxString("Outliers \n\nGroup#:\t 1\tcycle#\t3\tManual\nGroup#:\t 2\tcycle#\t10\n"
                       "\n\nCycles Marked OK.\n\nGroup#:\t 1\tcycle#\t5\n"));

    // Kept hand states survive a classification; declined, every beat is classified again.
    c.m_classifier_data[8].m_state = 0;
    c.Classify(EcgLimits(5.0));
    EXPECT_EQ(c.m_classifier_data[2].m_state, -2);
    EXPECT_EQ(c.m_classifier_data[4].m_state, 2);
    EXPECT_EQ(c.m_classifier_data[8].m_state, 1);
    c.m_cycles_edited = false;
    c.Classify(EcgLimits(5.0));
    EXPECT_EQ(c.m_classifier_data[2].m_state, 1);
    EXPECT_EQ(c.m_classifier_data[4].m_state, 0);
}

TEST(ECGClassifier, NoBeatsOrStaleGroupsReadOnlyTheBeatsPresent)
{
    CECGClassifier c = Beats(10);
    c.Classify(EcgLimits(5.0));
    c.SortIntoGroups(EcgLimits(5.0), 0, RateOf100);
    ASSERT_EQ(c.GroupCount(), 2);
    // A detection with only the two summary records, or no record at all, leaves no group.
    for (auto records : {ecgtest::WithSummary({}), std::vector<CECGClassifierData>{}})
    {
        c.SetBeats(records);
        c.Classify(EcgLimits(5.0));
        c.SortIntoGroups(EcgLimits(5.0), 0, RateOf100);
        EXPECT_EQ(c.BeatCount(), 0);
        EXPECT_EQ(c.GroupCount(), 0);
        EXPECT_EQ(c.OutlierText(), wxString("Outliers \n\n\n\nCycles Marked OK.\n\n"));
    }
    // Groups listed beyond the beats present: only the beats present are read.
    c = Beats(3);
    c.m_group_starts = {0, 5, 10};
    EXPECT_EQ(c.GroupRange(1), std::make_pair(3, 3));
    EXPECT_FALSE(c.SetTicked(7, true));
    EXPECT_EQ(c.OutlierText(),
              wxString("Outliers \n\nGroup#:\t 1\tcycle#\t1\nGroup#:\t 1\tcycle#\t2\nGroup#:\t 1\tcycle#\t3\n"
                       "\n\nCycles Marked OK.\n\n"));
}
