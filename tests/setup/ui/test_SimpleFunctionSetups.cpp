// The integral, smoothing and notch filter set-ups: filled from a record, what OK stores and
// what Cancel leaves, on their own and through the main chart's "Setup Function".
#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "common/TraceLog.h"
#include "model/CCompChannelSettings.h"
#include "support/TestSupport.h"
#include "setup/SetupSettings.h"
#include "setup/ui/CCardiacDlg.h"
#include "setup/ui/CDigInputSetupDlg.h"
#include "setup/ui/CGainTelegraphDialog.h"
#include "setup/ui/CIntegralPrefDialog.h"
#include "setup/ui/CNotchFilterDialog.h"
#include "setup/ui/CSmoothingDialog.h"
#include "setup/ui/SetupDialogFixture.h"

using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

// Fills m_param from the front and leaves the other members as the constructor set them. The list
// must not be longer than m_param, as the index is not checked; the longest lists in use have five
// numbers.
CCompChannelSettings RecordWith(std::initializer_list<double> params)
{
    CCompChannelSettings record;
    int i = 0;
    for (double p : params)
        record.m_param[i++] = p;
    return record;
}

// The three helpers dereference the found control at once, so the id and the control type must
// match the open dialog.
wxTextCtrl& Text(wxWindow& dialog, int id) { return *FindControl<wxTextCtrl>(dialog, id); }
wxComboBox& Combo(wxWindow& dialog, int id) { return *FindControl<wxComboBox>(dialog, id); }
wxSpinCtrl& IntSpinOf(wxWindow& dialog, int id) { return *FindControl<wxSpinCtrl>(dialog, id); }

// Tests the dialogs without a document or a chart. A dialog is filled from a record, worked
// through its controls, and read back into a second record that the test compares. No modal loop
// runs, so pressing OK is played by calling TransferDataFromWindow, and storing by calling the
// dialog's read-back method separately.
class SimpleSetup : public ::testing::Test
{
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
    // Builds a dialog without a parent and fills it from the record. Some callers pass a temporary
    // record that is gone when this call ends, so a dialog has to copy what it needs and must not
    // keep the pointer.
    template <typename Dialog> std::unique_ptr<Dialog> Open(const CCompChannelSettings& record)
    {
        auto dialog = std::make_unique<Dialog>(nullptr);
        dialog->SetDialogParameters(&record);
        return dialog;
    }
};

// ---- Integral

TEST_F(SimpleSetup, IntegralShowsAndStoresResetTypeTimeAndBaseline)
{
    // Numbers 1, 2 and 3 are the time, the reset type and the baseline. The 1000 and the 9 at
    // either end have no control here and must come through unchanged.
    const CCompChannelSettings record = RecordWith({1000, 2.5, 1, 0.25, 9});
    auto dialog = Open<CIntegralPrefDialog>(record);
    EXPECT_EQ(Combo(*dialog, CIntegralPrefDialog::ID_RESET_TYPE).GetValue(), wxT("Reset After"));
    EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_VALUE).GetValue(), wxT("2.500000"));
    EXPECT_TRUE(Text(*dialog, CIntegralPrefDialog::ID_VALUE).IsShown());
    EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_BASELINE).GetValue(), wxT("0.250000"));
    CCompChannelSettings out = record;
    // The target starts as a copy of the record, so whatever the dialog does not write keeps its
    // old value and can be checked as well.
    dialog->GetCompChSettingsFromDialog(&out);
    EXPECT_EQ(out.m_param[2], 1);
    EXPECT_EQ(out.m_param[1], 2.5);
    EXPECT_EQ(out.m_param[3], 0.25);
    EXPECT_EQ(out.m_param[0], 1000);
    EXPECT_EQ(out.m_param[4], 9);

    // Typed texts: the number; text that is no number is refused at OK and never stored.
    const struct
    {
        const char* text;
        double stored;
    } texts[] = {{"1.5", 1.5}, {"1.5s", 1.5}, {"abc", 1.5}, {"nan", 1.5}, {"inf", 1.5}, {"1e400", 1.5}, {"-2", -2}};
    // The rows share one dialog and one target, so their order matters: the first row stores 1.5,
    // the refused texts must leave that number standing, and -2 replaces it at the end.
    for (const auto& t : texts) {
        ASSERT_TRUE(SetControlValue(&Text(*dialog, CIntegralPrefDialog::ID_VALUE), t.text));
        ASSERT_TRUE(SetControlValue(&Text(*dialog, CIntegralPrefDialog::ID_BASELINE), t.text));
        // Two of the texts are whole numbers. "1.5s" begins like one but counts as refused, even
        // though the number expected in the record is the same.
        const bool number = t.stored == -2 || std::string(t.text) == "1.5";
        // Both boxes hold the same bad text, yet one message is expected: the check stops at the
        // first bad box.
        if (!number)
            testsupport::ExpectMessageBox(wxID_OK);
        EXPECT_EQ(dialog->TransferDataFromWindow(), number) << t.text;
        // The read-back is called even after a refusal, to show that it hands out the last good
        // number and not a 0 from a failed conversion.
        dialog->GetCompChSettingsFromDialog(&out);
        EXPECT_EQ(out.m_param[1], t.stored) << t.text;
        EXPECT_EQ(out.m_param[3], t.stored) << t.text;
    }
}

// A stored reset time that is no number shows an empty box, and OK keeps it until a number is typed.
TEST_F(SimpleSetup, IntegralKeepsAStoredTimeThatIsNoNumber)
{
    for (const double time : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const CCompChannelSettings record = RecordWith({1000, time, 1, 0.25, 9});
        auto dialog = Open<CIntegralPrefDialog>(record);
        EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_VALUE).GetValue(), wxString());
        CCompChannelSettings out = record;
        // Puts a different number into the target first. Getting the stored time back then proves
        // that the dialog wrote it and did not just leave the target alone.
        out.m_param[1] = 1;
        dialog->GetCompChSettingsFromDialog(&out);
        // NaN is unequal to itself and needs isnan, while infinity can be compared directly.
        EXPECT_TRUE(std::isnan(time) ? std::isnan(out.m_param[1]) : out.m_param[1] == time) << time;
        EXPECT_EQ(out.m_param[3], 0.25);
        ASSERT_TRUE(SetControlValue(&Text(*dialog, CIntegralPrefDialog::ID_VALUE), "3"));
        dialog->GetCompChSettingsFromDialog(&out);
        EXPECT_EQ(out.m_param[1], 3) << time;
    }
}

TEST_F(SimpleSetup, IntegralTypesWithoutATimeStoreZeroAndTheBoxComesBackWithItsText)
{
    // Filling leaves the caller's record alone: the time-less type shows 0 but the record keeps 7.
    const CCompChannelSettings record = RecordWith({1000, 7, 0, -3, 0});
    auto dialog = Open<CIntegralPrefDialog>(record);
    EXPECT_EQ(record.m_param[1], 7);
    EXPECT_EQ(record.m_param[3], -3);
    EXPECT_FALSE(Text(*dialog, CIntegralPrefDialog::ID_VALUE).IsShown());
    // Type 0 has no time, so the hidden box is filled with 0 although the record holds 7. The
    // baseline box shows 0 for the stored -3 in the same way.
    EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_VALUE).GetValue(), wxT("0.000000"));
    EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_BASELINE).GetValue(), wxT("0.000000"));

    wxComboBox& type = Combo(*dialog, CIntegralPrefDialog::ID_RESET_TYPE);
    ASSERT_TRUE(SetControlValue(&type, "Average"));
    EXPECT_TRUE(Text(*dialog, CIntegralPrefDialog::ID_VALUE).IsShown());
    // The text is typed while the box is visible. Switching to a type without a time then hides
    // the box and its unit label but must not clear the text.
    ASSERT_TRUE(SetControlValue(&Text(*dialog, CIntegralPrefDialog::ID_VALUE), "4.5"));
    ASSERT_TRUE(SetControlValue(&type, "No Reset"));
    EXPECT_FALSE(Text(*dialog, CIntegralPrefDialog::ID_VALUE).IsShown());
    EXPECT_FALSE(dialog->FindWindow(CIntegralPrefDialog::ID_SEC)->IsShown());
    ASSERT_TRUE(SetControlValue(&type, "Average"));
    EXPECT_TRUE(Text(*dialog, CIntegralPrefDialog::ID_VALUE).IsShown());
    // The box returns with "4.5" as typed. A box filled again from a number would show "4.500000".
    EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_VALUE).GetValue(), wxT("4.5"));

    ASSERT_TRUE(SetControlValue(&type, "Reset Every Cycle"));
    CCompChannelSettings out = record;
    dialog->GetCompChSettingsFromDialog(&out);
    EXPECT_EQ(out.m_param[2], 2);
    // The hidden box still holds 4.5, but type 2 has no time and so stores 0: the type decides
    // what is written, not the text.
    EXPECT_EQ(out.m_param[1], 0);
    EXPECT_EQ(out.m_param[3], 0);
}

TEST_F(SimpleSetup, IntegralStoredTypesWithoutAnEntryKeepTheirValue)
{
    // None of these types has an entry in the list. With type 5 the time box is hidden and 0 is
    // stored, as for the known types without a time; with the other three the box stays visible
    // and the 3 survives.
    const struct
    {
        double type, time, stored_time;
        bool shown;
    } cases[] = {{-1, 3, 3, true}, {5, 3, 0, false}, {9, 3, 3, true},
                 {std::numeric_limits<double>::quiet_NaN(), 3, 3, true}};
    for (const auto& c : cases) {
        const CCompChannelSettings record = RecordWith({1000, c.time, c.type, 1, 0});
        auto dialog = Open<CIntegralPrefDialog>(record);
        EXPECT_EQ(Combo(*dialog, CIntegralPrefDialog::ID_RESET_TYPE).GetSelection(), wxNOT_FOUND) << c.type;
        EXPECT_EQ(Text(*dialog, CIntegralPrefDialog::ID_VALUE).IsShown(), c.shown) << c.type;
        CCompChannelSettings out = record;
        dialog->GetCompChSettingsFromDialog(&out);
        // Both sides replace NaN by -99, a number that no row uses, so that a NaN that was kept
        // compares as equal.
        EXPECT_EQ(std::isnan(out.m_param[2]) ? -99.0 : out.m_param[2], std::isnan(c.type) ? -99.0 : c.type);
        EXPECT_EQ(out.m_param[1], c.stored_time) << c.type;
    }
}

// ---- Smoothing

TEST_F(SimpleSetup, SmoothingShowsWindowOrderAndType)
{
    // A new smoothing channel: order 1, window 3, moving average.
    const CCompChannelSettings fresh = RecordWith({1000, 1, 0, 3, 0});
    auto dialog = Open<CSmoothingDialog>(fresh);
    // Filling the dialog raises the order to the smallest one it can show, but in its own copy:
    // the caller's record still has 1.
    EXPECT_EQ(fresh.m_param[1], 1);
    EXPECT_EQ(Combo(*dialog, CSmoothingDialog::ID_TYPE).GetValue(), wxT("Moving Average"));
    // The control counts points on one side of the centre, while the record holds the whole
    // window: (3 - 1) / 2 = 1.
    EXPECT_EQ(IntSpinOf(*dialog, CSmoothingDialog::ID_POINTS).GetValue(), 1);
    EXPECT_FALSE(IntSpinOf(*dialog, CSmoothingDialog::ID_ORDER).IsShown());
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    CCompChannelSettings out = fresh;
    dialog->GetCompChSettingsFromDialog(&out);
    EXPECT_EQ(out.m_param[3], 3);
    // The order control starts at 2, so the stored 1 comes back as 2 even though the control is
    // hidden for a moving average.
    EXPECT_EQ(out.m_param[1], 2);
    EXPECT_EQ(out.m_param[4], 0);
    EXPECT_EQ(out.m_param[0], 1000);

    ASSERT_TRUE(SetControlValue(&IntSpinOf(*dialog, CSmoothingDialog::ID_POINTS), "10"));
    dialog->GetCompChSettingsFromDialog(&out);
    // Ten points on either side and the centre make 2 * 10 + 1 = 21.
    EXPECT_EQ(out.m_param[3], 21);

    // An even window shows its points rounded down; an order above 6 shows 6, a window below 3
    // shows 1 point.
    const struct
    {
        // A window of 8 gives (8 - 1) / 2 = 3 points after rounding down. Windows of 1 and -4
        // would give less than one point and are raised to 1, and the order 9 is lowered to 6.
        double window, order;
        int points, order_shown;
    } cases[] = {{8, 4, 3, 4}, {1, 9, 1, 6}, {-4, 2, 1, 2}};
    for (const auto& c : cases) {
        auto d = Open<CSmoothingDialog>(RecordWith({1000, c.order, 0, c.window, 1}));
        EXPECT_EQ(IntSpinOf(*d, CSmoothingDialog::ID_POINTS).GetValue(), c.points) << c.window;
        EXPECT_EQ(IntSpinOf(*d, CSmoothingDialog::ID_ORDER).GetValue(), c.order_shown) << c.order;
        EXPECT_TRUE(IntSpinOf(*d, CSmoothingDialog::ID_ORDER).IsShown());
        EXPECT_EQ(IntSpinOf(*d, CSmoothingDialog::ID_ORDER).GetMin(), 2);
        EXPECT_EQ(IntSpinOf(*d, CSmoothingDialog::ID_ORDER).GetMax(), 6);
    }
    auto even = Open<CSmoothingDialog>(RecordWith({1000, 2, 0, 8, 0}));
    even->GetCompChSettingsFromDialog(&out);
    // An even window does not survive OK: 8 is shown as 3 points, and 2 * 3 + 1 = 7 is stored.
    EXPECT_EQ(out.m_param[3], 7);
}

TEST_F(SimpleSetup, SmoothingTypeSwitchKeepsTheOrderShown)
{
    auto dialog = Open<CSmoothingDialog>(RecordWith({1000, 2, 0, 9, 0}));
    ASSERT_TRUE(SetControlValue(&Combo(*dialog, CSmoothingDialog::ID_TYPE), "Savitsky-Golay Smooth"));
    wxSpinCtrl& order = IntSpinOf(*dialog, CSmoothingDialog::ID_ORDER);
    EXPECT_TRUE(order.IsShown());
    ASSERT_TRUE(SetControlValue(&order, "5"));
    // The helper reports success here although 9 is out of range, so its result proves nothing and
    // the value of the control has to be checked afterwards.
    ASSERT_TRUE(SetControlValue(&order, "9")); // outside 2 to 6: not taken
    EXPECT_LE(order.GetValue(), 6);
    // The order is read from the control because the test leaves open what it holds after the
    // refused 9; any value up to 6 passes.
    const int shown = order.GetValue();
    ASSERT_TRUE(SetControlValue(&Combo(*dialog, CSmoothingDialog::ID_TYPE), "Moving Average"));
    EXPECT_FALSE(order.IsShown());
    CCompChannelSettings out;
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    dialog->GetCompChSettingsFromDialog(&out);
    // The order is stored although the moving average hides its control, so switching the type
    // back and forth loses nothing.
    EXPECT_EQ(out.m_param[1], shown);
    EXPECT_EQ(out.m_param[4], 0);
}

TEST_F(SimpleSetup, SmoothingRefusesCombinationsWithoutWeights)
{
    // Neither pair has usable weights. The third derivative of a polynomial of order 2 is 0
    // everywhere, and a polynomial of order 6 has seven coefficients while one point on either
    // side gives just three samples.
    const struct
    {
        const char* type;
        int order, points;
    } refused[] = {{"Savitsky-Golay 3rd Derivative", 2, 5}, {"Savitsky-Golay Smooth", 6, 1}};
    for (const auto& c : refused) {
        auto dialog = Open<CSmoothingDialog>(RecordWith({1000, 2, 0, 3, 0}));
        ASSERT_TRUE(SetControlValue(&Combo(*dialog, CSmoothingDialog::ID_TYPE), c.type));
        IntSpinOf(*dialog, CSmoothingDialog::ID_ORDER).SetValue(c.order);
        IntSpinOf(*dialog, CSmoothingDialog::ID_POINTS).SetValue(c.points);
        // A new scope in each round ties the expected message to its own row.
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(dialog->TransferDataFromWindow()) << c.type;
    }
    // A stored type without an entry shows no selection and is refused until one is chosen.
    auto dialog = Open<CSmoothingDialog>(RecordWith({1000, 2, 0, 3, 7}));
    // The stored type 7 has no entry. Unlike the integral set-up, which keeps such a type, this
    // one demands a choice before OK.
    EXPECT_EQ(Combo(*dialog, CSmoothingDialog::ID_TYPE).GetSelection(), wxNOT_FOUND);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(dialog->TransferDataFromWindow());
    }
    ASSERT_TRUE(SetControlValue(&Combo(*dialog, CSmoothingDialog::ID_TYPE), "Savitsky-Golay 1st Derivative"));
    // Order 2 with one point on either side is accepted: three samples for three coefficients is
    // just enough, and a first derivative exists.
    EXPECT_TRUE(dialog->TransferDataFromWindow());
}

// ---- Notch filter

TEST_F(SimpleSetup, NotchShowsFrequencyAndHarmonicAndTouchesNothingElse)
{
    // The frequency is 50 only when exactly 50 is stored; 55 and NaN fall to 60. A harmonic above
    // 0 ticks the box and is stored as 1, so 0.5 becomes 1, while 0 and -1 leave it clear and
    // store 0. The 33 and 44 belong to slots the dialog must not write.
    const struct
    {
        double frequency, harmonic;
        bool fifty, ticked;
        double stored_frequency, stored_harmonic;
    } cases[] = {{55, 1, false, true, 60, 1}, {50, 0, true, false, 50, 0}, {60, 1, false, true, 60, 1},
                 {50, 0.5, true, true, 50, 1}, {std::numeric_limits<double>::quiet_NaN(), -1, false, false, 60, 0}};
    for (const auto& c : cases) {
        const CCompChannelSettings record = RecordWith({1000, c.frequency, c.harmonic, 33, 44});
        auto dialog = Open<CNotchFilterDialog>(record);
        EXPECT_EQ(FindControl<wxRadioButton>(*dialog, CNotchFilterDialog::ID_50HZ)->GetValue(), c.fifty);
        // Exactly one of the two buttons has to be on, also for a stored frequency that matches
        // neither.
        EXPECT_EQ(FindControl<wxRadioButton>(*dialog, CNotchFilterDialog::ID_60HZ)->GetValue(), !c.fifty);
        EXPECT_EQ(FindControl<wxCheckBox>(*dialog, CNotchFilterDialog::ID_HARMONIC)->GetValue(), c.ticked);
        CCompChannelSettings out = record;
        dialog->GetCompChSettingsFromDialog(&out);
        EXPECT_EQ(out.m_param[1], c.stored_frequency) << c.frequency;
        EXPECT_EQ(out.m_param[2], c.stored_harmonic) << c.harmonic;
        EXPECT_EQ(out.m_param[0], 1000);
        EXPECT_EQ(out.m_param[3], 33);
        EXPECT_EQ(out.m_param[4], 44);
    }
}

TEST_F(SimpleSetup, ReadBacksWriteTheirTraceLines)
{
    testsupport::TempDir dir;
    SetTraceLogPath(wxString::FromUTF8(dir.File("trace.log")));
    CCompChannelSettings record = RecordWith({1000, 2.5, 1, 0.5, 3});
    // The dialog is a temporary that lives to the end of the statement, long enough to read it
    // back into the same record it was filled from.
    Open<CIntegralPrefDialog>(record)->GetCompChSettingsFromDialog(&record);
    // This dialog reads the record the integral dialog just wrote, so its numbers depend on the
    // line above: the 2.5 in slot 1 is taken as a frequency and becomes 60, while slot 2 stays 1.
    Open<CNotchFilterDialog>(record)->GetCompChSettingsFromDialog(&record);
    CAcquisitionSettings settings = setuptest::SourceSettings();
    // Channel index 1 is used so that the index in the trace text differs from a default of 0.
    settings.m_comp_settings[1].m_param[1] = 5;
    settings.m_comp_settings[1].m_raw_ch[0] = 0;
    settings.m_comp_settings[1].m_raw_ch[1] = 96;
    CDigInputSetupDlg inputs(nullptr);
    inputs.SetDialogParameters(&settings, 1);
    inputs.GetSettings(&settings);
    CCardiacDlg cardiac(nullptr);
    cardiac.SetDialogParameters(&settings, 1);
    cardiac.GetSettings(&settings);
    SetTraceLogPath(wxString());
    // The whole file is compared, so an extra line, a different order of the read-backs or a
    // missing space before a line end would fail the test.
    EXPECT_EQ(testsupport::ReadAll(dir.File("trace.log")),
              "CIntegralPrefDialog::GetCompChSettingsFromDialog: param1 = 2.500000 param2 = 1.000000 "
              "param3 = 0.500000 param4 = 3.000000\n"
              "CNotchFilterDialog::GetCompChSettingsFromDialog: param1 = 60.000000 param2 = 1.000000 "
              "param3 = 0.500000 param4 = 3.000000\n"
              "CDigInputSetupDlg::GetSettings: m_cur_ch_index = 1 \n"
              "\t: param1 = 5.000000 param2 = 0.000000 param3 = 0.000000 param4 = 1.000000\n"
              "CCardiacDlg::GetSettings: m_cur_ch_index = 1 \n"
              "\t: ch1 = 0 ch2 = 96 \n");
}

// ---- Through the main chart's "Setup Function" on a document.

class SimpleSetupOnChart : public setuptest::SetupDialogTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and the locale afterwards, so the test body starts with
        // a decimal point.
        SetupDialogTest::SetUp();
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(SimpleSetupOnChart, OKStoresTheDialogsValuesInTheDocument)
{
    // The first argument is the function type that decides which dialog "Setup Function" opens: 2
    // for the integral, 8 for smoothing and 7 for the notch filter.
    const int integral = AddComputed(2, 0, 0);
    const int smoothing = AddComputed(8, 0, 0);
    const int notch = AddComputed(7, 1, 1);
    ShowChart();
    EXPECT_EQ(Record(notch).m_param[1], 60); // a new notch channel: 60 Hz with the harmonic
    // Slot 0 has no control in the notch dialog. It is remembered here and compared at the end.
    const double rate = Record(notch).m_param[0];
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    // The expectation is queued before SetupFunction because that call returns only after the
    // dialog has been closed.
    testsupport::ExpectDialog(
        "Integral Setup",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CIntegralPrefDialog::ID_DIALOG);
            ASSERT_TRUE(SetControlValue(&Combo(dialog, CIntegralPrefDialog::ID_RESET_TYPE), "Time Constant"));
            ASSERT_TRUE(SetControlValue(&Text(dialog, CIntegralPrefDialog::ID_VALUE), "0.75"));
            ASSERT_TRUE(SetControlValue(&Text(dialog, CIntegralPrefDialog::ID_BASELINE), "0.1"));
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "integral_setup.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(integral);
    // "Time Constant" is type 3, one of the types with a time, so the typed 0.75 is stored as
    // well.
    EXPECT_EQ(Record(integral).m_param[2], 3);
    EXPECT_EQ(Record(integral).m_param[1], 0.75);
    EXPECT_EQ(Record(integral).m_param[3], 0.1);

    testsupport::ExpectDialog(
        "Smoothing Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CSmoothingDialog::ID_DIALOG);
            ASSERT_TRUE(SetControlValue(&Combo(dialog, CSmoothingDialog::ID_TYPE), "Savitsky-Golay 1st Derivative"));
            ASSERT_TRUE(SetControlValue(&IntSpinOf(dialog, CSmoothingDialog::ID_ORDER), "4"));
            ASSERT_TRUE(SetControlValue(&IntSpinOf(dialog, CSmoothingDialog::ID_POINTS), "5"));
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "smoothing.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(smoothing);
    // The first derivative is type 2. The five points typed make a window of 2 * 5 + 1 = 11.
    EXPECT_EQ(Record(smoothing).m_param[4], 2);
    EXPECT_EQ(Record(smoothing).m_param[1], 4);
    EXPECT_EQ(Record(smoothing).m_param[3], 11);

    testsupport::ExpectDialog(
        "Notch Filter Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CNotchFilterDialog::ID_DIALOG);
            EXPECT_TRUE(FindControl<wxRadioButton>(dialog, CNotchFilterDialog::ID_60HZ)->GetValue());
            EXPECT_TRUE(FindControl<wxCheckBox>(dialog, CNotchFilterDialog::ID_HARMONIC)->GetValue());
            ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CNotchFilterDialog::ID_50HZ), "1"));
            ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(dialog, CNotchFilterDialog::ID_HARMONIC), "0"));
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "notch.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(notch);
    EXPECT_EQ(Record(notch).m_param[1], 50);
    EXPECT_EQ(Record(notch).m_param[2], 0);
    // The notch dialog wrote slots 1 and 2 and left slot 0 as it was found.
    EXPECT_EQ(Record(notch).m_param[0], rate);
}

TEST_F(SimpleSetupOnChart, CancelLeavesEveryRecordAsItWas)
{
    const int integral = AddComputed(2, 0, 0);
    const int smoothing = AddComputed(8, 0, 0);
    const int notch = AddComputed(7, 1, 1);
    EditRecord(integral, [](CCompChannelSettings& r) {
        // Type 0 with a time and a baseline is chosen on purpose: the dialog shows both as 0, so a
        // write while opening or cancelling would turn the 7 and the -3 into 0.
        r.m_param[2] = 0;
        r.m_param[1] = 7;
        r.m_param[3] = -3;
    });
    // Order 1 plays the same part for smoothing, where the dialog shows it as 2.
    EditRecord(smoothing, [](CCompChannelSettings& r) { r.m_param[1] = 1; });
    ShowChart();
    // One snapshot covers the three dialogs that follow, so a change made by any of them is caught
    // at the end.
    const std::string before = SettingsText();
    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectDialog(
        "Integral Setup",
        [&](wxDialog& dialog) {
            ASSERT_TRUE(SetControlValue(&Combo(dialog, CIntegralPrefDialog::ID_RESET_TYPE), "Reset After"));
            ASSERT_TRUE(SetControlValue(&Text(dialog, CIntegralPrefDialog::ID_VALUE), "2"));
        },
        wxID_CANCEL);
    SetupFunction(integral);
    testsupport::ExpectDialog(
        "Smoothing Dialog",
        [&](wxDialog& dialog) { ASSERT_TRUE(SetControlValue(&IntSpinOf(dialog, CSmoothingDialog::ID_POINTS), "8")); },
        wxID_CANCEL);
    SetupFunction(smoothing);
    testsupport::ExpectDialog(
        "Notch Filter Dialog",
        [&](wxDialog& dialog) {
            ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(dialog, CNotchFilterDialog::ID_HARMONIC), "0"));
        },
        wxID_CANCEL);
    SetupFunction(notch);
    EXPECT_EQ(SettingsText(), before);
    // These values are checked once more by name because they are the ones their dialogs cannot
    // show as stored; a failure then points at the slot.
    EXPECT_EQ(Record(integral).m_param[1], 7);
    EXPECT_EQ(Record(integral).m_param[3], -3);
    EXPECT_EQ(Record(smoothing).m_param[1], 1);
}

TEST_F(SimpleSetupOnChart, RefusedSmoothingKeepsTheDialogOpenUntilCorrected)
{
    const int smoothing = AddComputed(8, 0, 0);
    ShowChart();
    testsupport::ScopedDialogExpectations expectations;
    // The hook is used directly because this callback has to work out the result itself. It
    // returns an int, and the fatal ASSERT macros need a function without a result, so the steps
    // inside use EXPECT or no check at all.
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) -> int {
        // ExpectDialog takes the title as an argument; with the bare hook the callback has to
        // check it.
        EXPECT_EQ(dialog.GetTitle(), wxT("Smoothing Dialog"));
        SetControlValue(&Combo(dialog, CSmoothingDialog::ID_TYPE), "Savitsky-Golay 3rd Derivative");
        SetControlValue(&IntSpinOf(dialog, CSmoothingDialog::ID_ORDER), "2");
        testsupport::ExpectMessageBox(wxID_OK);
        // Order 2 has no third derivative, so OK is refused and the dialog stays open with its
        // values. The corrections below go on from that state.
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
        SetControlValue(&IntSpinOf(dialog, CSmoothingDialog::ID_ORDER), "3");
        SetControlValue(&IntSpinOf(dialog, CSmoothingDialog::ID_POINTS), "2");
        return dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    SetupFunction(smoothing);
    EXPECT_EQ(Record(smoothing).m_param[4], 4);
    EXPECT_EQ(Record(smoothing).m_param[1], 3);
    // Order 3 with two points on either side passes: a window of 2 * 2 + 1 = 5 samples for four
    // coefficients.
    EXPECT_EQ(Record(smoothing).m_param[3], 5);
}

// ---- Cardiac leads, gain telegraph and digital inputs on settings.

using setuptest::ChosenId;
using setuptest::OfferedIds;

TEST_F(SimpleSetup, LeadAndTelegraphListsOfferEarlierChannelsAndKeepUnlistedIds)
{
    CAcquisitionSettings settings = setuptest::SourceSettings();
    // Index 3 is used below, so at least four computed channels are needed.
    ASSERT_GE(settings.m_comp_settings.size(), 4u);
    // Index 0 has no computed channel before it and index 3 has three, which covers the shortest
    // list and one with computed channels in it.
    for (int index : {0, 3}) {
        // A reference into the settings, so the values set here are what the dialogs read and what
        // they later write back. It stays valid as long as the vector is not resized.
        CCompChannelSettings& record = settings.m_comp_settings[static_cast<size_t>(index)];
        record.m_raw_ch[0] = 0;
        record.m_raw_ch[1] = 1;
        const std::string before = setuptest::SettingsText(settings);
        CCardiacDlg cardiac(nullptr);
        cardiac.SetDialogParameters(&settings, index);
        CGainTelegraphDialog telegraph(nullptr);
        telegraph.SetDialogParameters(&settings, index);
        for (int id : {CCardiacDlg::ID_LEAD_I, CCardiacDlg::ID_LEAD_II}) {
            const std::vector<int> ids = OfferedIds(Combo(cardiac, id));
            // Fatal, because ids.back() on an empty vector is undefined.
            ASSERT_FALSE(ids.empty());
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
            // A computed channel has the id 128 plus its index, so this limit shuts out the
            // channel itself and those after it: it could otherwise become its own source.
            EXPECT_LT(ids.back(), 128 + index);
            EXPECT_EQ(OfferedIds(Combo(telegraph, id == CCardiacDlg::ID_LEAD_I ? CGainTelegraphDialog::ID_SIGNAL
                                                                                 : CGainTelegraphDialog::ID_TELEGRAPH)),
                      ids);
            if (index == 3) {
                // For index 3 the last channel before it has index 2, and 128 + 2 = 130. The limit
                // alone would also hold for a list that ended too early.
                EXPECT_EQ(ids.back(), 130);
            }
        }
        EXPECT_EQ(ChosenId(Combo(cardiac, CCardiacDlg::ID_LEAD_I)), 0);
        EXPECT_EQ(ChosenId(Combo(cardiac, CCardiacDlg::ID_LEAD_II)), 1);
        cardiac.GetSettings(&settings);
        telegraph.GetSettings(&settings);
        // Both dialogs wrote into the same settings without an edit, so the text must be the same
        // as before.
        EXPECT_EQ(setuptest::SettingsText(settings), before) << index;
    }

    // An id no list offers (-1, a later channel) opens without a selection and stays.
    for (int unlisted : {-1, 129, 5000}) {
        // For channel 0 the id 129 belongs to a computed channel that comes later, and 5000 to
        // none that the lists offer.
        CCompChannelSettings& record = settings.m_comp_settings[0];
        record.m_raw_ch[0] = 1;
        record.m_raw_ch[1] = unlisted;
        CCardiacDlg cardiac(nullptr);
        cardiac.SetDialogParameters(&settings, 0);
        EXPECT_EQ(ChosenId(Combo(cardiac, CCardiacDlg::ID_LEAD_II)), -1);
        // Text typed into the editable field is not read.
        Combo(cardiac, CCardiacDlg::ID_LEAD_II).SetValue(wxT("0"));
        // The text "0" would name a real channel if it were read. Only a selection from the list
        // counts, so the unlisted id stays.
        cardiac.GetSettings(&settings);
        EXPECT_EQ(record.m_raw_ch[1], unlisted);
        EXPECT_EQ(record.m_raw_ch[0], 1);
        // The telegraph dialog gets the unlisted id in its first slot too, so this round checks
        // both of its lists at once.
        record.m_raw_ch[0] = unlisted;
        CGainTelegraphDialog telegraph(nullptr);
        telegraph.SetDialogParameters(&settings, 0);
        EXPECT_EQ(ChosenId(Combo(telegraph, CGainTelegraphDialog::ID_SIGNAL)), -1);
        telegraph.GetSettings(&settings);
        EXPECT_EQ(record.m_raw_ch[0], unlisted);
        EXPECT_EQ(record.m_raw_ch[1], unlisted);
    }
}

TEST_F(SimpleSetup, GainTelegraphModelFollowsTheMaker)
{
    CAcquisitionSettings settings = setuptest::SourceSettings();
    CCompChannelSettings& record = settings.m_comp_settings[0];
    // The sub type holds the maker and slot 1 the position in that maker's model list: maker 1 is
    // Dagan, and its position 7 is TEV_200A.
    record.m_sub_fn_type = 1;
    record.m_param[1] = 7;
    CGainTelegraphDialog dialog(nullptr);
    dialog.SetDialogParameters(&settings, 0);
    wxComboBox& maker = Combo(dialog, CGainTelegraphDialog::ID_MAKER);
    wxComboBox& amplifier = Combo(dialog, CGainTelegraphDialog::ID_MODEL);
    EXPECT_EQ(maker.GetValue(), wxT("Dagan"));
    EXPECT_EQ(amplifier.GetValue(), wxT("TEV_200A"));
    EXPECT_EQ(amplifier.GetCount(), 16u);
    const struct
    {
        const char* maker;
        const char* model;
    } steps[] = {{"Warner", "OC725C"}, {"Misc", "TEV_200"}, {"Warner", "PC501"}};
    // The rows build on each other. Warner comes up with OC725C the first time and with PC501, the
    // first of its list, after the visit to Misc, so the model shown depends on what was selected
    // before and the order must not be changed.
    for (const auto& step : steps) {
        ASSERT_TRUE(SetControlValue(&maker, step.maker));
        EXPECT_EQ(amplifier.GetValue(), wxString::FromUTF8(step.model)) << step.maker;
    }
    ASSERT_TRUE(SetControlValue(&amplifier, "BC525D"));
    dialog.GetSettings(&settings);
    EXPECT_EQ(record.m_sub_fn_type, 0);
    // The model is stored as a position in the new maker's list: BC525D is number 3 of Warner,
    // which is maker 0.
    EXPECT_EQ(record.m_param[1], 3);

    // A model beyond the maker's list shows and stores the first; a maker without an entry stays.
    record.m_param[1] = 12;
    CGainTelegraphDialog warner(nullptr);
    warner.SetDialogParameters(&settings, 0);
    EXPECT_EQ(Combo(warner, CGainTelegraphDialog::ID_MODEL).GetValue(), wxT("PC501"));
    warner.GetSettings(&settings);
    // Position 12 does not exist in the Warner list. The first model is shown in its place, and OK
    // stores what is shown, so the 12 is lost.
    EXPECT_EQ(record.m_param[1], 0);
    record.m_sub_fn_type = 4;
    record.m_param[1] = 99;
    CGainTelegraphDialog unknown(nullptr);
    unknown.SetDialogParameters(&settings, 0);
    EXPECT_EQ(Combo(unknown, CGainTelegraphDialog::ID_MAKER).GetSelection(), wxNOT_FOUND);
    // With an unknown maker the model list still shows an entry, but that entry is not stored:
    // without a chosen maker both numbers stay, as the 4 and the 99 below show.
    EXPECT_EQ(Combo(unknown, CGainTelegraphDialog::ID_MODEL).GetValue(), wxT("TEV_200"));
    unknown.GetSettings(&settings);
    EXPECT_EQ(record.m_sub_fn_type, 4);
    EXPECT_EQ(record.m_param[1], 99);
}

// The boxes of the inputs have consecutive ids starting at ID_INPUT, so the input number, 0 to 15,
// is the offset.
wxCheckBox& InputBox(wxWindow& dialog, int input)
{
    return *FindControl<wxCheckBox>(dialog, CDigInputSetupDlg::ID_INPUT + input);
}

TEST_F(SimpleSetup, DigitalInputsShowAndStoreTheMasks)
{
    CAcquisitionSettings settings = setuptest::SourceSettings();
    CCompChannelSettings& record = settings.m_comp_settings[0];
    // Slot 1 is the mask of selected inputs and slot 2 that of complemented ones, with 16 bits in
    // use. 65537 is 65536 + 1, so only bit 0 remains. An input set in both masks counts as
    // selected and leaves the complement. A negative mask and NaN become 0.
    const struct
    {
        double select, complement;
        double stored_select, stored_complement;
    } cases[] = {{5, 8, 5, 8}, {65537, 0, 1, 0}, {1, 1, 1, 0}, {-3, std::nan(""), 0, 0}};
    for (const auto& c : cases) {
        record.m_param[1] = c.select;
        record.m_param[2] = c.complement;
        CDigInputSetupDlg dialog(nullptr);
        dialog.SetDialogParameters(&settings, 0);
        if (c.select == 5) {
            for (int i = 0; i < 16; ++i) {
                // Select 5 is 1 + 4, so inputs 0 and 2 are ticked. Complement 8 is input 3, which
                // shows the third state.
                const wxCheckBoxState want = i == 0 || i == 2 ? wxCHK_CHECKED
                                             : i == 3         ? wxCHK_UNDETERMINED
                                                              : wxCHK_UNCHECKED;
                EXPECT_EQ(InputBox(dialog, i).Get3StateValue(), want) << i;
            }
        }
        dialog.GetSettings(&settings);
        EXPECT_EQ(record.m_param[1], c.stored_select) << c.select;
        EXPECT_EQ(record.m_param[2], c.stored_complement) << c.complement;
    }

    // The user sets the third state; legend clicks revert; any/all and the reset time.
    record.m_param[1] = 0;
    record.m_param[2] = 0;
    record.m_param[3] = 1;
    record.m_param[4] = 0; // outside 1 to 1000: shown as 1
    record.m_sub_fn_type = 0;
    CDigInputSetupDlg dialog(nullptr);
    dialog.SetDialogParameters(&settings, 0);
    EXPECT_EQ(Combo(dialog, CDigInputSetupDlg::ID_ANY_ALL).GetValue(), wxT("All Bits are Set"));
    EXPECT_FALSE(dialog.FindWindow(CDigInputSetupDlg::ID_RESET_TIME)->IsShown());
    // Input 15 is the highest bit, 2 to the power of 15 = 32768; the third state of input 4
    // becomes 2 to the power of 4 = 16 in the other mask.
    ASSERT_TRUE(SetControlValue(&InputBox(dialog, 15), "1"));
    InputBox(dialog, 4).Set3StateValue(wxCHK_UNDETERMINED);
    for (int id : {CDigInputSetupDlg::ID_LEGEND_SELECT, CDigInputSetupDlg::ID_LEGEND_COMPLEMENT,
                   CDigInputSetupDlg::ID_LEGEND_UNSELECTED}) {
        auto* legend = FindControl<wxCheckBox>(dialog, id);
        const wxCheckBoxState fixed = legend->Get3StateValue();
        // The helper tries to move the box to a state other than its own. The legend boxes only
        // explain the three states, so the dialog has to put the old one back.
        ASSERT_TRUE(SetControlValue(legend, fixed == wxCHK_CHECKED ? "0" : "1"));
        EXPECT_EQ(legend->Get3StateValue(), fixed) << id;
    }
    ASSERT_TRUE(SetControlValue(&Combo(dialog, CDigInputSetupDlg::ID_ANY_ALL), "Any Bit is Set"));
    ASSERT_TRUE(SetControlValue(&IntSpinOf(dialog, CDigInputSetupDlg::ID_RESET_TIME), "25"));
    dialog.GetSettings(&settings);
    EXPECT_EQ(record.m_param[1], 32768);
    EXPECT_EQ(record.m_param[2], 16);
    // "Any Bit is Set" is stored as 0, where the record started with 1 for "All Bits are Set".
    EXPECT_EQ(record.m_param[3], 0);
    EXPECT_EQ(record.m_param[4], 25); // stored also while hidden

    // "Count" shows the reset row; an any/all value without an entry stays.
    record.m_sub_fn_type = 6;
    record.m_param[3] = 3;
    CDigInputSetupDlg counting(nullptr);
    counting.SetDialogParameters(&settings, 0);
    EXPECT_TRUE(counting.FindWindow(CDigInputSetupDlg::ID_RESET_TIME)->IsShown());
    // The 25 comes from the record written by the dialog before, so this one also shows that the
    // hidden reset time was stored in a form that can be read back.
    EXPECT_EQ(IntSpinOf(counting, CDigInputSetupDlg::ID_RESET_TIME).GetValue(), 25);
    EXPECT_EQ(Combo(counting, CDigInputSetupDlg::ID_ANY_ALL).GetSelection(), wxNOT_FOUND);
    counting.GetSettings(&settings);
    // The 3 has no entry in the any/all list. With nothing selected, OK leaves the slot alone and
    // does not fall back to 0 or 1.
    EXPECT_EQ(record.m_param[3], 3);
}

TEST_F(SimpleSetupOnChart, LeadsTelegraphAndInputsThroughTheChart)
{
    // The function types 11, 13 and 14 lead to the lead, telegraph and digital input dialogs. All
    // three channels start with channel 0 as their source.
    const int cardiac = AddComputed(11, 0, 0);
    const int telegraph = AddComputed(13, 0, 0);
    const int inputs = AddComputed(14, 0, 0);
    ShowChart();
    {
        // Cancel after edits leaves the document's settings.
        const std::string before = SettingsText();
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Cardiac Setup", [&](wxDialog& dialog) { Combo(dialog, CCardiacDlg::ID_LEAD_I).SetSelection(1); },
            wxID_CANCEL);
        SetupFunction(cardiac);
        testsupport::ExpectDialog(
            "Gain Telegraph Dialog",
            [&](wxDialog& dialog) { ASSERT_TRUE(SetControlValue(&Combo(dialog, CGainTelegraphDialog::ID_MAKER), "Dagan")); },
            wxID_CANCEL);
        SetupFunction(telegraph);
        testsupport::ExpectDialog(
            "Digital Inputs", [&](wxDialog& dialog) { ASSERT_TRUE(SetControlValue(&InputBox(dialog, 1), "1")); },
            wxID_CANCEL);
        SetupFunction(inputs);
        // One comparison after three cancelled dialogs; the snapshot was taken before the first of
        // them.
        EXPECT_EQ(SettingsText(), before);
    }
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectDialog(
        "Cardiac Setup",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CCardiacDlg::ID_DIALOG);
            // SetSelection takes list positions. For these channels the first two entries are the
            // raw channels 0 and 1, so the two leads end up as 1 and 0.
            Combo(dialog, CCardiacDlg::ID_LEAD_I).SetSelection(1);
            Combo(dialog, CCardiacDlg::ID_LEAD_II).SetSelection(0);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "cardiac.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(cardiac);
    EXPECT_EQ(Record(cardiac).m_raw_ch[0], 1);
    EXPECT_EQ(Record(cardiac).m_raw_ch[1], 0);

    testsupport::ExpectDialog(
        "Gain Telegraph Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CGainTelegraphDialog::ID_DIALOG);
            ASSERT_TRUE(SetControlValue(&Combo(dialog, CGainTelegraphDialog::ID_MAKER), "Dagan"));
            // The maker has to be chosen first, because that fills the model list in which this
            // entry is looked up. CHEM-CLAMP is number 6 of Dagan's models.
            ASSERT_TRUE(SetControlValue(&Combo(dialog, CGainTelegraphDialog::ID_MODEL), "CHEM-CLAMP"));
            Combo(dialog, CGainTelegraphDialog::ID_TELEGRAPH).SetSelection(1);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "gain_telegraph.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(telegraph);
    EXPECT_EQ(Record(telegraph).m_sub_fn_type, 1);
    EXPECT_EQ(Record(telegraph).m_param[1], 6);
    EXPECT_EQ(Record(telegraph).m_raw_ch[1], 1);

    testsupport::ExpectDialog(
        "Digital Inputs",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CDigInputSetupDlg::ID_DIALOG);
            ASSERT_TRUE(SetControlValue(&InputBox(dialog, 0), "1"));
            InputBox(dialog, 2).Set3StateValue(wxCHK_UNDETERMINED);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "digital_inputs.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(inputs);
    // Input 0 sets bit 0 of the select mask, which is 1. Input 2 in the third state sets bit 2 of
    // the complement mask, which is 4.
    EXPECT_EQ(Record(inputs).m_param[1], 1);
    EXPECT_EQ(Record(inputs).m_param[2], 4);
}

} // namespace
