#include "common/ChoiceLists.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ChoiceLists, CodesAreListPositions)
{
    EXPECT_EQ(m_stim_protocols_comboStrings[0], "Off");
    EXPECT_EQ(m_stim_protocols_comboStrings[7], "Custom_Voltage");
    EXPECT_EQ(m_stim_protocols_comboStrings[10], "S1-S2-S3");
    EXPECT_EQ(m_num_stim_comboStrings[3], "Stim 4");
    // The trigger start mode keeps its trailing blank: it is also the text of the trigger mark.
    EXPECT_EQ(m_start_comboStrings[START_MODE_TRIGGER], "Trigger ");
    EXPECT_EQ(m_start_comboStrings[4], "Dig Input");
    EXPECT_EQ(m_stop_comboStrings[1], "Timed");
    EXPECT_EQ(m_reset_type_comboStrings[4], "Average");
    const char* separators[DATA_SEPARATOR_COUNT] = {"    ", "\t", ", ", "; ", ": "};
    for (int i = 0; i < DATA_SEPARATOR_COUNT; ++i)
        EXPECT_EQ(Data_Separator_String[i], separators[i]) << i;
    EXPECT_EQ(GT_Manufacturers[2], "Misc");
    EXPECT_EQ(GT_Warner_Amps[7], "OC725C");
    EXPECT_EQ(GT_Dagan_Amps[15], "CA-1B x 100");
    EXPECT_EQ(GT_MIsc_Amps[0], "TEV_200");
}

TEST(ChoiceLists, SpeedSeries)
{
    EXPECT_EQ(m_speed_combo_values[0], 1);
    EXPECT_EQ(m_speed_combo_values[SPEED_COMBO_COUNT - 1], 1000000);
    for (int i = 1; i < SPEED_COMBO_COUNT; ++i)
        EXPECT_LT(m_speed_combo_values[i - 1], m_speed_combo_values[i]);
    const std::pair<double, int> cases[] = {
        {0, 1}, {1, 1}, {1.5, 2}, {3, 5}, {999.9, 1000}, {1000, 1000}, {1001, 2000},
        {1e6, 1000000}, {5e6, 1000000}, {-4, 1},
    };
    for (const auto& [speed, expected] : cases)
        EXPECT_EQ(SpeedAtLeast(speed), expected) << speed;
}

struct GainCase {
    int maker;
    int model;
    double telegraph;
    double factor; // expected result for a signal of 1
};

TEST(GainTelegraph, LookupAndRescale)
{
    const double s = 3.0;
    const GainCase cases[] = {
        // PC501: the bound itself belongs to the next step; from the last bound on, unscaled.
        {0, 0, 0.25, 1 / 0.1},
        {0, 0, 0.3, 1 / 0.2},
        {0, 0, 4.29, 1 / 1000.0},
        {0, 0, 4.3, 1},
        {0, 0, 9.0, 1},
        {0, 0, -5.0, 1 / 0.1},
        // PC505 at 0.2 V: step 0, gain 1.
        {0, 1, 0.2, 1},
        // OC725, OC725A and OC725B share one table.
        {0, 4, 0.2, 1 / 0.2},
        {0, 5, 0.2, 1 / 0.2},
        {0, 6, 1.2, 1 / 10.0},
        {0, 7, 0.2, 1 / 0.01},
        // CA-1B x 100: only six steps count, so 2.5 V is past the last counted bound.
        {1, 15, 0.1, 100 / 1000.0},
        {1, 15, 2.5, 1},
        {1, 13, 1.0, 10 / 5000.0},
        // TEV_200A counts seven of its eight bounds.
        {1, 7, 2.7, 1 / 10000.0},
        {1, 7, 3.0, 1},
        {1, 0, 0.5, 100 / 200.0},
        {1, 3, 0.5, 0.1 / 200.0},
        {2, 0, 3.1, 1 / 10000.0},
        // No amplifier behind the indexes: the default table leaves the signal alone.
        {2, 1, 0.1, 1},
        {3, 0, 0.1, 1},
        {-1, 0, 0.1, 1},
        {0, 8, 0.1, 1},
        {0, -1, 0.1, 1},
        {1, 16, 0.1, 1},
    };
    for (const GainCase& c : cases)
    {
        const GainTelegraphTable& table = GainTelegraphTableFor(c.maker, c.model);
        EXPECT_DOUBLE_EQ(GainTelegraphRescale(table, s, c.telegraph), s * c.factor)
            << c.maker << "/" << c.model << " at " << c.telegraph;
    }
    EXPECT_EQ(&GainTelegraphTableFor(2, 1), &GT_default);
    EXPECT_EQ(&GainTelegraphTableFor(1, 16), &GT_default);
    EXPECT_EQ(&GainTelegraphTableFor(1, 8), &GTDaganCA_1B_005);
    for (double v : {-100.0, 0.0, 4.0, 5.0, 100.0})
        EXPECT_EQ(GainTelegraphRescale(GT_default, s, v), s);
    // The per-sample form computes in double and hands back the float of the row.
    EXPECT_EQ(GainTelegraphRescaleSample(GTWarnerPC501, 1.0, 0.25), static_cast<float>(1.0 / 0.1));
}

} // namespace
