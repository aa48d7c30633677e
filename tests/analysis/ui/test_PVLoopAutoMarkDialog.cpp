// The PV-loop automatic-marking set-up: pressure and volume channels, the levels from the
// pressure's display scale, the points and journal bits, and the main frame's PV-loop command.
#include "analysis/ui/AutoMarkDialogFixture.h"
#include "analysis/ui/CPVLoopAutoMarkDialog.h"
#include "graphs/ui/CGenGraph.h"

#include <gtest/gtest.h>

using namespace automarktest;
using PvDlg = CPVLoopAutoMarkDialog;

namespace {

// Runs the PV-loop set-up dialog against a recorded document and checks the CAutoMarkData it hands
// back. A test first makes the recording, then Open builds the dialog and fills it from `doc`;
// after that the test works the controls and graph cursors and calls GetDataFromDialog again after
// each change. The last test instead lets the main frame's command create the dialog, so `dialog`
// stays null there and TearDown skips Destroy.
class PVLoopAutoMarkTest : public AutoMarkDialogTest
{
protected:
    bool Open()
    {
        dialog = new PvDlg(nullptr, wxID_ANY, wxT("PVLoopAutoMarkDialog"));
        return dialog->UpdateDialogWithData(doc.get());
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        // Destroy on a top-level window only queues its deletion, so the pending events run here,
        // before the base fixture is torn down.
        testsupport::RunPendingEvents();
        AutoMarkDialogTest::TearDown();
    }

    PvDlg* dialog = nullptr;
};

} // namespace

TEST_F(PVLoopAutoMarkTest, OpensOnPressureAndVolumeAndGivesTheLevelsOfThePressureScale)
{
    testsupport::ToolkitWarningWatch toolkit_warnings;
    MakeRecording();
    ASSERT_TRUE(Open());
    auto& pressure = Control<wxComboBox>(*dialog, PvDlg::ID_PV_PCH_COMBOBOX);
    auto& volume = Control<wxComboBox>(*dialog, PvDlg::ID_PV_VCH_COMBOBOX);
    EXPECT_EQ(Texts(volume), (std::vector<std::string>{"ECG", "LV Pressure"}));
    EXPECT_EQ(pressure.GetSelection(), 0);
    EXPECT_EQ(volume.GetSelection(), 1);
    EXPECT_EQ(Control<wxListBox>(*dialog, PvDlg::ID_PV_JOURNAL_LISTBOX).GetCount(), 21u);

    // The first channel (ECG, -1..2) is the pressure until another is chosen.
    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_EQ(r.m_stop_mark, MarkIndices().back());
    // The first value is the volume channel's index and the second the fitting limit, 5 until the
    // spin control changes it.
    EXPECT_EQ(r.m_params, (std::vector<double>{1.0, 5.0}));
    EXPECT_EQ(r.m_range_max, ECG_MAX);
    EXPECT_EQ(r.m_range_min, ECG_MIN);
    // The untouched cursors stand at a quarter and three quarters of the scale: on -1..2 that
    // gives -0.25 and 1.25.
    EXPECT_DOUBLE_EQ(r.m_threshold1, -1.0 + 0.25 * 3.0);
    EXPECT_DOUBLE_EQ(r.m_threshold2, -1.0 + 0.75 * 3.0);
    EXPECT_EQ(r.m_flags, 0x2000000u);

    // A new pressure channel: new preview and scale, the cursors where they were.
    dialog->GetGraph()->SetCursors(-1.0f, 1.0f);
    const float* buffer = dialog->GetPreview().Buffer();
    Choose(*dialog, PvDlg::ID_PV_PCH_COMBOBOX, "LV Pressure");
    // The preview is refilled in place, so the pointer taken before the switch reads the new
    // channel's samples below.
    EXPECT_EQ(dialog->GetPreview().Buffer(), buffer);
    EXPECT_FLOAT_EQ(buffer[200], 90.0f / 200.0f);
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 1);
    EXPECT_EQ(r.m_threshold1, PRESSURE_MIN);
    EXPECT_EQ(r.m_threshold2, PRESSURE_MAX);
    EXPECT_EQ(r.m_range_max, PRESSURE_MAX);
    // Cursors run from -1 at the bottom to 1 at the top, so 0 is the middle of 0..200, a level of
    // 100.
    dialog->GetGraph()->SetCursors(0.0f, 0.0f);
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_threshold1, 100.0);
    EXPECT_EQ(r.m_threshold2, 100.0);

    // The volume choice does not touch the preview.
    Choose(*dialog, PvDlg::ID_PV_VCH_COMBOBOX, "ECG");
    EXPECT_FLOAT_EQ(buffer[200], 90.0f / 200.0f);
    r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_params, (std::vector<double>{0.0, 5.0}));
    EXPECT_EQ(r.m_range_max, PRESSURE_MAX);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "automark-pvloop.png"));
}

TEST_F(PVLoopAutoMarkTest, PointBoxesJournalBitsAndTheFittingLimit)
{
    MakeRecording();
    ASSERT_TRUE(Open());
    for (const automark::Entry& box : automark::PvLoopPointBoxes())
        Tick(*dialog, box.text);
    EXPECT_TRUE(testsupport::SetControlValue(&Control<wxSpinCtrl>(*dialog, PvDlg::ID_PV_FIT_SPIN), "12"));
    EXPECT_TRUE(testsupport::SetControlValue(&Control<wxSpinCtrl>(*dialog, PvDlg::ID_PV_MARK_INDEX_SPIN), "7"));
    auto& journal = Control<wxListBox>(*dialog, PvDlg::ID_PV_JOURNAL_LISTBOX);
    SelectEntries(journal, {wxT("Max Power (maxPwr)")});
    CAutoMarkData r = dialog->GetDataFromDialog();
    // The ticked point boxes fill the low eight bits, 0xFF, on top of the 0x2000000 that is set
    // even with no box ticked.
    EXPECT_EQ(r.m_flags, 0x20000FFu);
    EXPECT_EQ(r.m_columns, 0x40000u);
    EXPECT_EQ(r.m_params[1], 12.0);
    EXPECT_EQ(r.m_mark_number, 7);
    SelectEntries(journal, {wxT("Heart Rate"), wxT("Tau Weiss"), wxT("Arterial Elastance (EA)")});
    // The new selection replaces the old one: bit 18 of Max Power is gone, and bits 0, 15 and 20
    // are set.
    EXPECT_EQ(dialog->GetDataFromDialog().m_columns, 0x1u | 0x8000u | 0x100000u);
}

TEST_F(PVLoopAutoMarkTest, OneChannelLeavesTheVolumeUnchosenAndNoDisplayLeavesLevelsAtZero)
{
    // One channel without marks and without a display channel.
    MakeRecording(1, false, 0);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Control<wxComboBox>(*dialog, PvDlg::ID_PV_VCH_COMBOBOX).GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->GetPreview().Size(), 0);
    const CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, -1);
    // A volume left unchosen is stored as 0, not as the combo box's wxNOT_FOUND, which is -1.
    EXPECT_EQ(r.m_params, (std::vector<double>{0.0, 5.0}));
    EXPECT_EQ(r.m_threshold1, 0.0);
    EXPECT_EQ(r.m_threshold2, 0.0);
    EXPECT_EQ(r.m_range_max, 0.0);
    EXPECT_EQ(r.m_range_min, 0.0);
}

TEST_F(PVLoopAutoMarkTest, TheAdvancedMenuItemMarksTheBeatsOnOKAndNothingOnCancel)
{
    MakeRecording();
    BuildFrame();
    // Pressure on channel 1, volume on channel 0.
    const auto fill = [](wxDialog& d) {
        Choose(d, PvDlg::ID_PV_PCH_COMBOBOX, "LV Pressure");
        Choose(d, PvDlg::ID_PV_VCH_COMBOBOX, "ECG");
        // Levels at 20 and 80 of the pressure's 0..200.
        Control<CGenGraph>(d, PvDlg::ID_PV_GRAPH).SetCursors(-0.8f, -0.2f);
        Tick(d, wxT("Max. Pressure (Pmax)"));
        SelectEntries(Control<wxListBox>(d, PvDlg::ID_PV_JOURNAL_LISTBOX), {wxT("Max Pressure")});
        Choose(d, PvDlg::ID_PV_STOP_COMBOBOX, "Document End");
    };
    CancelThenOK(wxT("AutoMark PV Loop..."), "PVLoopAutoMarkDialog", fill, wxT("Max Pressure"));
}
