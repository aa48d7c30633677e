// The blood-pressure automatic-marking set-up: the request on the derivative's and on the display
// scale, the cycle preview and the main frame's blood-pressure marking command.
#include "analysis/ui/AutoMarkDialogFixture.h"
#include "analysis/ui/CLVEDPAutoMarkDialog.h"
#include "graphs/ui/CGenGraph.h"

#include <gtest/gtest.h>

using namespace automarktest;
using BpDlg = CLVEDPAutoMarkDialog;

namespace {

class LVEDPAutoMarkTest : public AutoMarkDialogTest
{
protected:
    // Opened on the pressure channel.
    void Open()
    {
        dialog = new BpDlg(nullptr, wxID_ANY, wxT("AutoMark Blood Pressure Characteristic Points Dialog"),
                         wxDefaultPosition, wxSize(600, 600));
        dialog->UpdateDialogWithData(doc.get());
        Choose(*dialog, BpDlg::ID_LVEDP_CH_COMBOBOX, "LV Pressure");
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        testsupport::RunPendingEvents();
        AutoMarkDialogTest::TearDown();
    }
    void Preview() { EXPECT_TRUE(testsupport::ClickButton(*dialog, BpDlg::ID_LVEDP_PREVIEW_BUTTON)); }
    void UseDerivative(bool on)
    {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxCheckBox>(*dialog, BpDlg::ID_LVEDP_DERIVATIVE_CHECKBOX),
                                                 on ? "1" : "0"));
    }
    int MarkerCount()
    {
        const float* markers = dialog->GetPreview().Series(automark::CPressurePreview::MARKERS);
        return static_cast<int>(std::count_if(markers, markers + dialog->GetPreview().Size(),
                                              [](float m) { return m > 0.0f; }));
    }

    BpDlg* dialog = nullptr;
};

} // namespace

TEST_F(LVEDPAutoMarkTest, LevelsLieOnTheDerivativeOrOnTheDisplayScale)
{
    MakeRecording();
    Open();
    EXPECT_EQ(Control<wxListBox>(*dialog, BpDlg::ID_LVEDP_JOURNAL_LISTBOX).GetCount(), 20u);
    EXPECT_TRUE(Control<wxCheckBox>(*dialog, BpDlg::ID_LVEDP_DERIVATIVE_CHECKBOX).GetValue());

    // Defaults: the derivative, no point, levels at a quarter and three quarters of its range.
    CAutoMarkData r = dialog->GetDataFromDialog();
    const double top = dialog->GetPreview().DerivativeMax();
    const double bottom = dialog->GetPreview().DerivativeMin();
    ASSERT_GT(top, 400.0);
    ASSERT_LT(bottom, -400.0);
    EXPECT_EQ(r.m_channel, 1);
    EXPECT_EQ(r.m_stop_mark, MarkIndices().back());
    EXPECT_EQ(r.m_flags, 0x20000040u);
    EXPECT_NEAR(r.m_threshold1, bottom + 0.25 * (top - bottom), 1e-3);
    EXPECT_NEAR(r.m_threshold2, bottom + 0.75 * (top - bottom), 1e-3);
    EXPECT_TRUE(r.m_params.empty());
    EXPECT_TRUE(r.m_text.empty());
    EXPECT_EQ(r.m_range_max, CAutoMarkData().m_range_max);
    EXPECT_EQ(r.m_range_min, CAutoMarkData().m_range_min);

    // On the display scale of 0..200.
    UseDerivative(false);
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_flags, 0x20000000u);
    EXPECT_EQ(r.m_threshold1, 50.0);
    EXPECT_EQ(r.m_threshold2, 150.0);
    // Cursors dragged past each other keep their order.
    dialog->GetGraph()->SetCursors(0.0f, -1.0f);
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_threshold1, 100.0);
    EXPECT_EQ(r.m_threshold2, 0.0);

    UseDerivative(true);
    for (const automark::Entry& box : automark::PressurePointBoxes())
        Tick(*dialog, box.text);
    SelectEntries(Control<wxListBox>(*dialog, BpDlg::ID_LVEDP_JOURNAL_LISTBOX), {wxT("Heart Rate"), wxT("Tau (Mirsky)")});
    Choose(*dialog, BpDlg::ID_LVEDP_START_COMBOBOX, "baseline");
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_flags, 0x2000007Fu);
    EXPECT_EQ(r.m_columns, 0x300000u);
    EXPECT_EQ(r.m_start_mark, MarkIndices()[0]);
}

TEST_F(LVEDPAutoMarkTest, PreviewMarksEachPairOfPeaksAndFollowsTheDerivativeBoxAtOnce)
{
    // Filled choices widen the dialog: nothing in it may be squeezed below its size when shown.
    testsupport::ToolkitWarningWatch toolkit_warnings;
    MakeRecording();
    Open();
    Tick(*dialog, wxT("Systolic Pressure"));
    Tick(*dialog, wxT("Diastolic Pressure"));
    Preview();
    // Peaks at 200 … 2700: systolic markers at all but the last, diastolic at the minima between.
    EXPECT_EQ(dialog->GetPreviewPoints().systolic, (std::vector<int>{200, 700, 1200, 1700, 2200}));
    EXPECT_EQ(dialog->GetPreviewPoints().diastolic, (std::vector<int>{450, 950, 1450, 1950, 2450}));
    EXPECT_EQ(MarkerCount(), 10);
    Tick(*dialog, wxT("LVEDP ( Left Ventricular End Diastolic Pressure)"));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "automark-bp.png"));

    // Unticked, the curves stay (pressure and derivative) until the channel loads again, but the
    // next preview already searches on the pressure, which never reaches the levels 0.25 and 0.75
    // of its 0..200 scale (it runs from 10 to 90).
    EXPECT_EQ(dialog->GetGraph()->GetNumRows(), 2);
    UseDerivative(false);
    EXPECT_EQ(dialog->GetGraph()->GetNumRows(), 2);
    Preview();
    EXPECT_EQ(MarkerCount(), 0);
    Choose(*dialog, BpDlg::ID_LVEDP_CH_COMBOBOX, "LV Pressure");
    EXPECT_EQ(dialog->GetGraph()->GetNumRows(), 1);
    UseDerivative(true);
    Preview();
    EXPECT_EQ(dialog->GetPreviewPoints().end_diastolic.size(), 5u);
    EXPECT_GE(MarkerCount(), 10);

    // The slope boxes alone draw nothing but set their bits.
    for (const char* label : {"Systolic Pressure", "Diastolic Pressure", "LVEDP ( Left Ventricular End Diastolic Pressure)"})
        EXPECT_TRUE(testsupport::SetControlValue(CheckBox(*dialog, wxString::FromUTF8(label)), "0"));
    Tick(*dialog, wxT("Max dp/dt"));
    Tick(*dialog, wxT("Min dp/dt"));
    Preview();
    EXPECT_EQ(MarkerCount(), 0);
    EXPECT_EQ(dialog->GetDataFromDialog().m_flags, 0x20000000u | 0x40u | 0x10u | 0x20u);
}

TEST_F(LVEDPAutoMarkTest, AChannelWithoutDisplayKeepsThePreviewAndTheRequestFinite)
{
    MakeRecording(2, true, 0);
    dialog = new BpDlg(nullptr, wxID_ANY, wxT("BP"), wxDefaultPosition, wxSize(600, 600));
    dialog->UpdateDialogWithData(doc.get());
    // The first channel has no display: nothing loaded, "Preview" does nothing.
    EXPECT_EQ(dialog->GetPreview().Size(), 0);
    Preview();
    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_EQ(r.m_threshold1, 0.0);
    EXPECT_EQ(r.m_threshold2, 0.0);
    // The pressure loads; going back to the first channel keeps what it showed.
    Choose(*dialog, BpDlg::ID_LVEDP_CH_COMBOBOX, "LV Pressure");
    Preview();
    const float* buffer = dialog->GetPreview().Buffer();
    const int markers = MarkerCount();
    Choose(*dialog, BpDlg::ID_LVEDP_CH_COMBOBOX, "ECG");
    EXPECT_EQ(dialog->GetPreview().Buffer(), buffer);
    EXPECT_EQ(MarkerCount(), markers);
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_TRUE(std::isfinite(r.m_threshold1) && std::isfinite(r.m_threshold2));
    EXPECT_NE(r.m_threshold1, 0.0);
}

TEST_F(LVEDPAutoMarkTest, TheAdvancedMenuItemMarksTheCyclesOnOKAndNothingOnCancel)
{
    MakeRecording();
    BuildFrame();
    const auto fill = [](wxDialog& d) {
        Choose(d, BpDlg::ID_LVEDP_CH_COMBOBOX, "LV Pressure");
        Tick(d, wxT("Systolic Pressure"));
        SelectEntries(Control<wxListBox>(d, BpDlg::ID_LVEDP_JOURNAL_LISTBOX), {wxT("Max Pressure")});
        Choose(d, BpDlg::ID_LVEDP_STOP_COMBOBOX, "Document End");
    };
    CancelThenOK(wxT("AutoMark Blood Pressure..."), "AutoMark Blood Pressure Characteristic Points Dialog", fill,
                 wxT("Max Pressure"));
}
