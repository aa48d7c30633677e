/*
 * Checks how a computed channel's function and sub-function choose the dialog that sets it up in
 * the preferences. Each table row becomes a settings record, PrefFunctionSetupFor turns it into a
 * description of dialog, form, caption, working copy and message, and the test compares these
 * fields. A second test checks how a template stored in such a record is scaled for display in its
 * dialog.
 */
#include <string>

#include <gtest/gtest.h>

#include "model/CCompChannelSettings.h"
#include "prefs/PrefFunctionSetup.h"

using chartfunctions::EDialogForm;
using chartfunctions::EFunctionDialog;
using prefsfunctions::PrefFunctionSetupFor;

TEST(PrefFunctionSetup, TableOfFunctions)
{
    using D = EFunctionDialog;
    using F = EDialogForm;
    // One expected answer. The function and sub-function are the key, together with whether the
    // record holds extra parameters.
    struct Row
    {
        int function, sub;
        bool extra;
        D dialog;
        F form;
        const char* caption;
        bool working_copy;
        const char* message;
    };
    const char* periodic = "Periodic Setup";
    const char* online = "Online Calculation Setup";
    const char* metabolic = "Online Metabolic Calculations Setup";
    // Several functions depend on the sub-function: 4 opens a different dialog for 0, 5 and 6 and
    // none for 3 and 4, and 11 opens the periodic dialog for 5 but none for 8. Numbers without a
    // setup, such as 0 and 21, answer with a message; others, such as 3 and 12, give neither
    // dialog nor message.
    const Row rows[] = {
        {1, 0, false, D::Periodic, F::Samples, periodic, true, ""},
        {2, 0, false, D::Integral, F::Record, "Integral Setup", true, ""},
        {3, 0, false, D::None, F::None, "", false, ""},
        {4, 3, false, D::None, F::None, "", false, ""},
        {4, 4, false, D::None, F::None, "", false, ""},
        {4, 5, false, D::Rer, F::Settings, "RER Calculation Dialog", false, ""},
        {4, 6, false, D::Energy, F::Settings, "Metabolic Energy Estimation Dialog", false, ""},
        {4, 0, false, D::Spirometer, F::Document, "Spirometer Calibration Dialog", true, ""},
        {5, 0, false, D::None, F::None, "", false, "Please setup the Channel from the main window"},
        {6, 0, false, D::ChannelMath, F::Settings, "Channel Math Setup Dialog", false, ""},
        {7, 1, false, D::NotchFilter, F::Record, "Notch Filter Dialog", true, ""},
        {7, 0, false, D::Filter, F::Record, "Filter Setup Dialog", true, ""},
        {8, 0, false, D::Smoothing, F::Record, "Smoothing Dialog", true, ""},
        {9, 0, true, D::AutoCorrelation, F::Samples, "AutoCorrelation Dialog", true, ""},
        {9, 0, false, D::None, F::None, "", false, "Error: Please setup the Channel from the main window"},
        {10, 0, false, D::Power, F::Record, "Power Setup Dialog", true, ""},
        {11, 0, false, D::Cardiac, F::Settings, "Cardiac Setup", false, ""},
        {11, 4, false, D::Cardiac, F::Settings, "Cardiac Setup", false, ""},
        {11, 8, false, D::None, F::None, "", false, ""},
        {11, 5, false, D::Periodic, F::Samples, periodic, true, ""},
        {12, 0, false, D::None, F::None, "", false, ""},
        {13, 0, false, D::GainTelegraph, F::Settings, "Gain Telegraph Dialog", false, ""},
        {14, 0, false, D::DigitalInputs, F::Settings, "Digital Inputs", false, ""},
        {15, 0, false, D::CrossTime, F::Settings, "Cross Time Channel Setup Dialog", false, ""},
        {16, 0, false, D::Template, F::Source, "Template Match Dialog", true, ""},
        {17, 0, false, D::PVLoopVolume, F::Document, "PVLoop Volume Simple Calibration", false, ""},
        {17, 1, false, D::PVLoopVolume, F::Document, "PVLoop Volume Simple Calibration", false, ""},
        {17, 2, false, D::AdmittanceVolume, F::Settings, "Admittance Volume Calculation Dialog", false, ""},
        {17, 4, false, D::AdmittanceVolume, F::Settings, "Admittance Volume Calculation Dialog", false, ""},
        {17, 5, false, D::WallStress, F::Settings, "Wall Stress Dialog", false, ""},
        {18, 0, false, D::TimeShift, F::Number, "Time Shift Channel Dialog", true, ""},
        {19, 0, false, D::None, F::None, "", false, ""},
        {20, 0, false, D::Sonometry, F::Settings, "Sonometry Dialog", false, ""},
        {20, 1, false, D::None, F::None, "", false, ""},
        {100, 0, false, D::OnlinePVLoop, F::Online, online, true, ""},
        {101, 0, false, D::OnlinePVLoop, F::Online, online, true, ""},
        {102, 0, false, D::OnlineMetabolic, F::Online, metabolic, true, ""},
        {103, 0, false, D::OnlineMetabolic, F::Online, metabolic, true, ""},
        {0, 0, false, D::NotImplemented, F::None, "", false, "Not Yet Implemented"},
        {21, 0, false, D::NotImplemented, F::None, "", false, "Not Yet Implemented"},
    };
    for (const Row& r : rows) {
        // A fresh record for each row keeps the extra parameters of one row from reaching the
        // next.
        CCompChannelSettings record;
        record.m_fn_type = r.function;
        record.m_sub_fn_type = r.sub;
        // Function 9 needs these. With them the dialog opens; without them the same function gives
        // just an error message.
        if (r.extra)
            record.m_extra_param = {1, 2};
        const auto p = PrefFunctionSetupFor(record);
        // Names the failing row, for example 11/5, because the functions repeat in the table.
        const std::string where = std::to_string(r.function) + "/" + std::to_string(r.sub);
        EXPECT_EQ(p.setup.dialog, r.dialog) << where;
        EXPECT_EQ(p.setup.form, r.form) << where;
        // Compares the characters, not the pointers. A row without a caption or message expects an
        // empty string, and a null pointer would fail here.
        EXPECT_STREQ(p.setup.caption, r.caption) << where;
        EXPECT_EQ(p.working_copy, r.working_copy) << where;
        EXPECT_STREQ(p.message, r.message) << where;
        EXPECT_FALSE(p.setup.needs_raw) << where;
    }
    CCompChannelSettings record;
    record.m_fn_type = 100;
    // The slot follows the function number from 1: 100 gives 1 and 103 gives 4. Functions that
    // share a dialog, such as 102 and 103, are told apart by it.
    EXPECT_EQ(PrefFunctionSetupFor(record).setup.online_slot, 1);
    record.m_fn_type = 103;
    EXPECT_EQ(PrefFunctionSetupFor(record).setup.online_slot, 4);
    record.m_fn_type = 0;
    EXPECT_FALSE(PrefFunctionSetupFor(record).translate_message);
    record.m_fn_type = 4;
    record.m_sub_fn_type = 2;
    // For function 4 the sub-function is handed on as the construction argument. The table does
    // not compare this field.
    EXPECT_EQ(PrefFunctionSetupFor(record).setup.construct_arg, 2);
}

TEST(PrefFunctionSetup, AutoCorrelationTemplateFromTheRecord)
{
    // Both start with values other than the expected 10 and 0, so the checks below prove that the
    // call writes them.
    float range = 0, minimum = -1;
    // Each value is scaled by (value - minimum) / (maximum - minimum), so 5 in the range 0 to 10
    // gives 0.5. The range and the minimum are returned with the template, which is what turning a
    // scaled value back requires: 0.5 * 10 + 0 = 5.
    const auto values = prefsfunctions::TemplateFromExtra({0, 5, 10}, 10, 0, range, minimum);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], 0.5f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
    EXPECT_EQ(range, 10.0f);
    EXPECT_EQ(minimum, 0.0f);
    // A source without a range gives a flat template, not a division by zero.
    EXPECT_EQ(prefsfunctions::TemplateFromExtra({3}, 2, 2, range, minimum)[0], 0.0f);
}
