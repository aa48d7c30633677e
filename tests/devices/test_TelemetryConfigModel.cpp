// The telemetry configuration without windows: the working copy, the transmitter change and its
// defaults, the channel boxes, the jack switch and what is handed back.
#include "devices/TelemetryConfigModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<double> JackValues(const CTelemetryConfigModel& model, int jack)
{
    return model.CalData()[static_cast<size_t>(jack)];
}

std::string BoxTitle(const CTelemetryConfigModel& model, int box)
{
    return model.GetBox(box).title.utf8_string();
}

} // namespace

TEST(TelemetryConfigModel, DefaultRecordShowsTheFirstTransmitterWithoutWritingDefaults)
{
    CTelemetryConfigModel model;
    // Before any record: twelve lists of nine zeros, nothing to index past.
    ASSERT_EQ(model.CalData().size(), 12u);
    model.ShowConfigForJack(11);

    CQVIbisSetting record; // kind 0, no calibration lists
    model.SetTelemetrySettings(record);
    EXPECT_EQ(model.Selection(), 0);
    EXPECT_EQ(BoxTitle(model, 0), "Channel 1: Temperature");
    EXPECT_EQ(model.GetBox(0).labels[0], "35 degC =>");
    EXPECT_EQ(model.GetBox(0).labels[1], "39 degC =>");
    EXPECT_EQ(model.GetBox(0).labels[2], "");
    EXPECT_EQ(model.GetBox(0).field_shown, (std::array<bool, 3>{true, true, false}));
    EXPECT_FALSE(model.GetBox(1).shown);
    EXPECT_FALSE(model.GetBox(2).shown);
    EXPECT_EQ(model.CurrentJack(), 0);
    EXPECT_EQ(model.JackTitle(), "Configuration for Jack :1");
    for (int jack = 0; jack < 12; ++jack)
        EXPECT_EQ(JackValues(model, jack), std::vector<double>(9, 0.0));
    EXPECT_EQ(model.FieldText(0, 0), "0");
}

TEST(TelemetryConfigModel, TransmitterChangeWritesTheDefaultsOfItsKinds)
{
    CTelemetryConfigModel model;
    model.SetTelemetrySettings(CQVIbisSetting());
    const std::vector<double> defaults{750, 850, 950, 1, 0, 0, 35, 37, 39};

    model.SelectTransmitter(12); // HD-X11
    for (int jack = 0; jack < 12; ++jack)
        EXPECT_EQ(JackValues(model, jack), defaults);
    EXPECT_EQ(BoxTitle(model, 0), "Channel 1: Pressure");
    EXPECT_EQ(BoxTitle(model, 1), "Channel 2: ECG");
    EXPECT_EQ(BoxTitle(model, 2), "Channel 3: Temperature");
    EXPECT_EQ(model.GetBox(1).field_shown, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(model.FieldText(0, 0), "750");

    // The same kinds under another index: written again. The same index: not written.
    model.SetFieldText(0, 0, "700");
    model.SaveCurrentJackConfig();
    model.SelectTransmitter(13);
    EXPECT_EQ(JackValues(model, 0), defaults);
    model.SetFieldText(0, 0, "700");
    model.SaveCurrentJackConfig();
    model.SelectTransmitter(13);
    EXPECT_EQ(JackValues(model, 0)[0], 700.0);
}

TEST(TelemetryConfigModel, JackSwitchStoresTheFieldsShownAndKeepsBadText)
{
    CQVIbisSetting record;
    record.m_transmitter_kind = 12;
    record.m_cal_data.assign(12, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    record.m_cal_data[6] = {70, 71, 72, 73, 74, 75, 76, 77, 78};
    record.m_activity_sensitivity = 3;
    CTelemetryConfigModel model;
    model.SetTelemetrySettings(record);
    EXPECT_EQ(JackValues(model, 0)[0], 1.0); // no defaults: the index did not change

    model.ShowConfigForJack(2);
    model.SetFieldText(0, 0, "12.5");
    model.SetFieldText(0, 1, "abc");
    model.SetFieldText(0, 2, "  7e2");
    model.SetFieldText(1, 0, "");
    model.SetFieldText(2, 2, "5x");
    model.ShowConfigForJack(6);
    EXPECT_EQ(JackValues(model, 2), (std::vector<double>{12.5, 2, 700, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(model.JackTitle(), "Configuration for Jack :7");
    EXPECT_EQ(model.FieldText(0, 0), "70");
    EXPECT_EQ(model.FieldText(2, 2), "78");
    model.ShowConfigForJack(12); // ignored
    model.ShowConfigForJack(-1);
    EXPECT_EQ(model.CurrentJack(), 6);

    model.SetJackEnabled(0, true);
    model.SetJackEnabled(2, true);
    CQVIbisSetting back;
    model.GetTelemetrySettings(back);
    EXPECT_EQ(back.m_jacks_enabled, 5u);
    EXPECT_EQ(back.m_channel_kinds, (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(back.m_activity_sensitivity, 3);
    EXPECT_EQ(back.m_transmitter_kind, 12);
    EXPECT_EQ(back.m_cal_data[2][0], 12.5);
}

// The calibration fields show decimal points under a comma locale too, and read the point or the
// locale's comma as the user types it.
TEST(TelemetryConfigModel, FieldsUseADecimalPointUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    CQVIbisSetting record;
    record.m_transmitter_kind = 12;
    record.m_cal_data.assign(12, std::vector<double>{1.5, 2, 3, 4, 5, 6, 7, 8, 9});
    CTelemetryConfigModel model;
    model.SetTelemetrySettings(record);
    model.ShowConfigForJack(1);
    EXPECT_EQ(model.FieldText(0, 0), "1.5");
    model.SetFieldText(0, 0, "12.25");
    model.SetFieldText(0, 1, "0,5");
    model.SetFieldText(0, 2, "1,5.5"); // no number: the value stays
    model.ShowConfigForJack(2);
    EXPECT_EQ(JackValues(model, 1)[0], 12.25);
    EXPECT_EQ(JackValues(model, 1)[1], 0.5);
    EXPECT_EQ(JackValues(model, 1)[2], 3.0);
}

TEST(TelemetryConfigModel, OddRecordsAreBroughtIntoShape)
{
    CQVIbisSetting record;
    record.m_transmitter_kind = 20; // outside the table
    record.m_cal_data.assign(20, std::vector<double>(20, 4.0));
    record.m_cal_data[1].clear();
    record.m_jacks_enabled = 0xFFFFF002u;
    record.m_activity_sensitivity = 9;
    CTelemetryConfigModel model;
    model.SetTelemetrySettings(record);
    EXPECT_EQ(model.Selection(), -1);
    for (int box = 0; box < 3; ++box)
        EXPECT_FALSE(model.GetBox(box).shown);
    ASSERT_EQ(model.CalData().size(), 12u);
    EXPECT_EQ(JackValues(model, 0), std::vector<double>(9, 4.0));
    EXPECT_EQ(JackValues(model, 1), std::vector<double>(9, 0.0));
    EXPECT_EQ(model.SensitivityShown(), 5);

    // Handed back as it came: the index, no defaults, bits above the twelfth clear, and the
    // sensitivity the user did not touch.
    CQVIbisSetting back;
    model.GetTelemetrySettings(back);
    EXPECT_EQ(back.m_transmitter_kind, 20);
    EXPECT_EQ(back.m_cal_data[0][0], 4.0);
    EXPECT_EQ(back.m_jacks_enabled, 2u);
    EXPECT_EQ(back.m_channel_kinds, (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(back.m_activity_sensitivity, 9);

    // Once the user picks a transmitter it counts as a change.
    model.SelectTransmitter(6);
    EXPECT_EQ(JackValues(model, 0)[0], 750.0);
    model.SetSensitivityShown(2);
    model.GetTelemetrySettings(back);
    EXPECT_EQ(back.m_transmitter_kind, 6);
    EXPECT_EQ(back.m_activity_sensitivity, 2);

    // Unknown kinds in a box change nothing there and write no defaults.
    model.ShowLabels({-1, 9}, true);
    EXPECT_EQ(BoxTitle(model, 0), "Channel 1: Pressure");
    EXPECT_FALSE(model.GetBox(2).shown);
    EXPECT_EQ(JackValues(model, 0)[0], 750.0);
}
