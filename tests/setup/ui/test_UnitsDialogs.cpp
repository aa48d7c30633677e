// The units commands of a chart strip with the program's dialogs: "Simple...", "Set Offset..."
// and "Advanced...", each opened by its real caller, answered OK and Cancel, and refused where
// the new calibration would have a slope of 0.
#include "UnitsDialogsFixture.h"

#include "common/Events.h"
#include "common/NumberText.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/wxClickText.h"
#include "setup/ui/CAdvancedUnitsConversionDialog.h"
#include "setup/ui/COffsetUnitsDlg.h"
#include "setup/ui/CSimpleUnitsDlg.h"
#include "model/UnitsMath.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using testsupport::ClickButton;
using testsupport::ExpectDialog;
using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

std::string UnitsBoxText(wxDialog& d, int id)
{
    return FindControl<wxTextCtrl>(d, id)->GetValue().ToStdString();
}

void SetUnitsBox(wxDialog& d, int id, const char* text)
{
    EXPECT_TRUE(SetControlValue(FindControl<wxWindow>(d, id), text)) << id;
}

} // namespace

TEST_F(UnitsDialogsTest, SimpleUnitsFromTheCursorsReachTheChannelAndCancelChangesNothing)
{
    long c1 = -1, c2 = -1;
    TwoCursors(c1, c2);
    ASSERT_GE(c1, 0);
    ASSERT_GE(c2, 0);
    Units(0).m_scale_max = 5.0;
    Units(0).m_scale_min = -5.0;
    Channel(0)->OnChannelSettingsChanged();
    const double shown1 = Channel(0)->GetOfflineValueAtCursor(c1);
    testsupport::ScopedDialogExpectations expectations;

    ExpectDialog(
        "Simple Units Conversion",
        [&](wxDialog& d) {
            // Slope 1, offset 0: the raw values are the values under the cursors.
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_RAW1), numtext::FormatFixed(shown1, 6));
            EXPECT_TRUE(FindControl<wxCheckBox>(d, CSimpleUnitsDlg::ID_ALL_BLOCKS)->IsEnabled());
            EXPECT_TRUE(FindControl<wxStaticText>(d, CSimpleUnitsDlg::ID_WARNING)->GetLabel().empty());
            SetUnitsBox(d, CSimpleUnitsDlg::ID_RAW1, "0");
            SetUnitsBox(d, CSimpleUnitsDlg::ID_UNITS1, "32");
            SetUnitsBox(d, CSimpleUnitsDlg::ID_RAW2, "1");
            SetUnitsBox(d, CSimpleUnitsDlg::ID_UNITS2, "212");
            SetUnitsBox(d, CSimpleUnitsDlg::ID_UNIT_NAME, "degF");
            // Shown as slope and offset after the points were edited.
            SetUnitsBox(d, CSimpleUnitsDlg::ID_MODE, "slope and offset");
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNITS1), "180.000000");
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNITS2), "32.000000");
            EXPECT_FALSE(FindControl<wxTextCtrl>(d, CSimpleUnitsDlg::ID_RAW1)->IsShown());
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "simple_units.png"));
        },
        wxID_OK);
    Command(0, ID_CH_UNITS_SIMPLE);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 180.0);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_offset, 32.0);
    EXPECT_EQ(Units(0).m_unit_name, wxT("degF"));
    EXPECT_DOUBLE_EQ(Units(0).m_scale_max, 932.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_min, -868.0);
    EXPECT_DOUBLE_EQ(Channel(0)->GetYMax(), 932.0);
    // The strip shows the samples in the new units at once, and AutoScale fits them: the 200 rows
    // 0.25 × i (i = 0 … 199) are now 32 … 8987 degF, scaled to 10 % beyond.
    EXPECT_NEAR(Channel(0)->GetOfflineValueAtCursor(c1), 180.0 * shown1 + 32.0, 1e-3);
    ASSERT_EQ(Channel(0)->GetSize(), 200);
    Channel(0)->AutoScale(false);
    EXPECT_NEAR(Channel(0)->GetYMax(), 8987.0 + 895.5, 1e-3);
    EXPECT_NEAR(Channel(0)->GetYMin(), 32.0 - 895.5, 1e-3);
    // Units > Off: the raw values again, at once.
    Command(0, ID_CH_UNITS_OFF);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 1.0);
    EXPECT_NEAR(Channel(0)->GetOfflineValueAtCursor(c1), shown1, 1e-4);
    Channel(0)->AutoScale(false);
    EXPECT_NEAR(Channel(0)->GetYMax(), 49.75 + 4.975, 1e-4);
    Units(0).m_cal_slope = 180.0;
    Units(0).m_cal_offset = 32.0;
    Units(0).m_scale_max = 932.0;
    Units(0).m_scale_min = -868.0;
    Channel(0)->OnChannelSettingsChanged();
    EXPECT_TRUE(doc->SetCalibrationFunction(Units(0), 0, 0, -1, -1, true, true) == 0);

    ExpectDialog(
        "Simple Units Conversion", [](wxDialog& d) { SetUnitsBox(d, CSimpleUnitsDlg::ID_UNITS2, "7"); }, wxID_CANCEL);
    Command(0, ID_CH_UNITS_SIMPLE);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 180.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_max, 932.0);
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

TEST_F(UnitsDialogsTest, SimpleUnitsRefusesSlopeZeroAndUnitsOffGivesTheDefaultName)
{
    Units(1).m_cal_slope = 3.0;
    Units(1).m_cal_offset = 1.0;
    Units(1).m_default_unit_name = wxT("mV");
    // The unit the block was recorded in.
    doc->m_data_module.m_block_list.front().GetAcqSettings().m_analog_units[1].m_default_unit_name = wxT("mV");
    Channel(1)->OnChannelSettingsChanged();
    panel->SetNumCursors(0, true, false);
    testsupport::ScopedDialogExpectations expectations;
    ExpectDialog(
        "Simple Units Conversion",
        [](wxDialog& d) {
            // No cursors: both boxes forced on and disabled, the warning stays.
            auto* all = FindControl<wxCheckBox>(d, CSimpleUnitsDlg::ID_ALL_BLOCKS);
            EXPECT_TRUE(all->GetValue());
            EXPECT_FALSE(all->IsEnabled());
            EXPECT_FALSE(FindControl<wxStaticText>(d, CSimpleUnitsDlg::ID_WARNING)->GetLabel().empty());
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNITS1), "1.000000");
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNITS2), "4.000000");
            // Equal displayed values: slope 0 is refused with a message and the dialog stays.
            SetUnitsBox(d, CSimpleUnitsDlg::ID_UNITS2, "1");
            testsupport::ExpectMessageBox(wxID_OK, {.message = "The new slope must be a number other than 0."});
            EXPECT_FALSE(d.TransferDataFromWindow());
            EXPECT_TRUE(ClickButton(d, CSimpleUnitsDlg::ID_UNITS_OFF));
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNITS2), "1.000000");
            EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNIT_NAME), "mV");
        },
        wxID_OK);
    Command(1, ID_CH_UNITS_SIMPLE);
    EXPECT_DOUBLE_EQ(Units(1).m_cal_slope, 1.0);
    EXPECT_DOUBLE_EQ(Units(1).m_cal_offset, 0.0);
    EXPECT_EQ(Units(1).m_unit_name, wxT("mV"));
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

// Units > Off returns to the unit the samples were recorded or imported in, which the block
// keeps: an imported mV channel whose settings now carry the selected unit's "Volts" (as after the
// file was opened again with a unit) and that was given mmHg reads mV again, also on its strip.
TEST_F(UnitsDialogsTest, UnitsOffReturnsToTheChannelsRecordedUnit)
{
    CBlock& block = doc->m_data_module.m_block_list.front();
    block.GetAcqSettings().m_analog_units[1].m_default_unit_name = wxT("mV");
    Units(1).m_default_unit_name = wxT("Volts");
    Units(1).m_unit_name = wxT("mmHg");
    Units(1).m_cal_slope = 7.5;
    Channel(1)->OnChannelSettingsChanged();
    {
        // The dialog's "Units Off" names the same unit.
        testsupport::ScopedDialogExpectations expectations;
        ExpectDialog(
            "Simple Units Conversion",
            [](wxDialog& d) {
                EXPECT_TRUE(ClickButton(d, CSimpleUnitsDlg::ID_UNITS_OFF));
                EXPECT_EQ(UnitsBoxText(d, CSimpleUnitsDlg::ID_UNIT_NAME), "mV");
            },
            wxID_CANCEL);
        Command(1, ID_CH_UNITS_SIMPLE);
    }
    EXPECT_EQ(Units(1).m_unit_name, wxT("mmHg"));
    Command(1, ID_CH_UNITS_OFF);
    EXPECT_EQ(Units(1).m_unit_name, wxT("mV"));
    EXPECT_EQ(Units(1).m_cal_slope, 1.0);
    EXPECT_EQ(Channel(1)->GetUnitName(), wxT("mV"));
    panel->SetNumCursors(2, true, false);
    panel->GetStrip(1)->OnCursorsChange();
    const wxString readout = panel->GetStrip(1)->GetValueText()->GetLabel();
    EXPECT_TRUE(readout.EndsWith(wxT(" mV"))) << readout;
}

TEST_F(UnitsDialogsTest, OffsetDialogOfTheProgramShiftsTheMeanToTheTypedValue)
{
    doc->SetDocumentDialogs(&program_document_dialogs);
    long c1 = -1, c2 = -1;
    TwoCursors(c1, c2);
    const double mean = Channel(0)->GetMeanValue(c1, c2);
    ASSERT_NE(mean, 0.0);
    const CChannelUnitsSettings before = Units(0);
    testsupport::ScopedDialogExpectations expectations;

    // Cancel, then a text that is no finite number: nothing changes.
    ExpectDialog("Apply Offset to Data", nullptr, wxID_CANCEL);
    Command(0, ID_CH_UNITS_OFFSET);
    ExpectDialog(
        "Apply Offset to Data", [](wxDialog& d) { SetUnitsBox(d, COffsetUnitsDlg::ID_VALUE, "1e999"); }, wxID_OK);
    Command(0, ID_CH_UNITS_OFFSET);
    EXPECT_EQ(Units(0).m_cal_offset, before.m_cal_offset);
    EXPECT_EQ(Units(0).m_scale_max, before.m_scale_max);

    ExpectDialog(
        "Apply Offset to Data",
        [&](wxDialog& d) {
            EXPECT_EQ(UnitsBoxText(d, COffsetUnitsDlg::ID_VALUE), numtext::FormatFixed(mean, 6));
            EXPECT_TRUE(FindControl<wxCheckBox>(d, COffsetUnitsDlg::ID_NEXT_BLOCK)->GetValue());
            EXPECT_FALSE(FindControl<wxCheckBox>(d, COffsetUnitsDlg::ID_ALL_BLOCKS)->GetValue());
            SetUnitsBox(d, COffsetUnitsDlg::ID_VALUE, "0");
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "offset_units.png"));
        },
        wxID_OK);
    Command(0, ID_CH_UNITS_OFFSET);
    EXPECT_NEAR(Units(0).m_cal_offset, before.m_cal_offset - mean, 1e-9);
    EXPECT_NEAR(Units(0).m_scale_max, before.m_scale_max - mean, 1e-9);
    EXPECT_NEAR(Units(0).m_scale_min, before.m_scale_min - mean, 1e-9);
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

TEST_F(UnitsDialogsTest, AdvancedUnitsPlacesFourCursorsAndConvertsTwoRegions)
{
    const int n = CDisplayChannel::m_num_data_points.load();
    ASSERT_GE(n, 20);
    const float e = static_cast<float>(n / 10);
    Units(0).m_scale_max = 5.0;
    Units(0).m_scale_min = 0.0;
    Channel(0)->OnChannelSettingsChanged();
    testsupport::ScopedDialogExpectations expectations;
    ExpectDialog(
        "Advanced Units Conversion Dialog",
        [&](wxDialog& d) {
            auto& dialog = dynamic_cast<CAdvancedUnitsConversionDialog&>(d);
            // No cursors: the regions lie around 2e and N/2 + 2e.
            EXPECT_EQ(dialog.GetCursorPositions(),
                      (std::vector<float>{e, 3 * e, static_cast<float>(n / 2) + e, static_cast<float>(n / 2) + 3 * e}));
            // Region means as the samples between the cursors average.
            const double left = unitsmath::RegionMean(e, 3 * e, [&](long i) { return Channel(0)->GetOfflineValueAtCursor(i); });
            EXPECT_NEAR(FindControl<wxSpinCtrlDouble>(d, CAdvancedUnitsConversionDialog::ID_LEFT_RAW)->GetValue(), left,
                        1e-6);
            // Cursors dragged across each other to fractional places: the two lowest make the
            // left region, the two highest the right one, each the mean of the samples it sums.
            auto* graph = FindControl<CGenGraph>(d, CAdvancedUnitsConversionDialog::ID_GRAPH);
            const std::vector<float> dragged = {0.6f * n + 0.5f, 0.1f * n + 0.2f, 0.8f * n + 0.7f, 0.3f * n};
            std::vector<wxString> labels;
            graph->SetNumCursors(1, dragged, n, labels, true, {});
            wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CAdvancedUnitsConversionDialog::ID_GRAPH);
            d.GetEventHandler()->ProcessEvent(moved);
            const auto sample = [&](long i) { return Channel(0)->GetOfflineValueAtCursor(i); };
            EXPECT_NEAR(FindControl<wxSpinCtrlDouble>(d, CAdvancedUnitsConversionDialog::ID_LEFT_UNITS)->GetValue(),
                        unitsmath::RegionMean(dragged[1], dragged[3], sample), 1e-6);
            EXPECT_NEAR(FindControl<wxSpinCtrlDouble>(d, CAdvancedUnitsConversionDialog::ID_RIGHT_UNITS)->GetValue(),
                        unitsmath::RegionMean(dragged[0], dragged[2], sample), 1e-6);

            SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_LEFT_RAW, "1");
            SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_RIGHT_RAW, "2");
            SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_LEFT_UNITS, "100");
            SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_RIGHT_UNITS, "100");
            testsupport::ExpectMessageBox(wxID_OK);
            EXPECT_FALSE(d.TransferDataFromWindow());
            SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_LEFT_UNITS, "0");
            SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_UNIT_NAME, "mmHg");
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "advanced_units.png"));
        },
        wxID_OK);
    Command(0, ID_CH_UNITS_ADVANCED);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 100.0);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_offset, -100.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_max, 400.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_min, -100.0);
    EXPECT_EQ(Units(0).m_unit_name, wxT("mmHg"));

    // A falling line stores the range ends swapped; Cancel changes nothing.
    const auto falling_line = [](wxDialog& d) {
        SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_LEFT_RAW, "0");
        SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_RIGHT_RAW, "1");
        SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_LEFT_UNITS, "0");
        SetUnitsBox(d, CAdvancedUnitsConversionDialog::ID_RIGHT_UNITS, "-1");
    };
    ExpectDialog("Advanced Units Conversion Dialog", falling_line, wxID_CANCEL);
    Command(0, ID_CH_UNITS_ADVANCED);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 100.0);
    ExpectDialog("Advanced Units Conversion Dialog", falling_line, wxID_OK);
    Command(0, ID_CH_UNITS_ADVANCED);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, -1.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_max, 0.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_min, -5.0);

    // "Units Off" then OK: the identity and "Volts".
    ExpectDialog(
        "Advanced Units Conversion Dialog",
        [](wxDialog& d) { EXPECT_TRUE(ClickButton(d, CAdvancedUnitsConversionDialog::ID_UNITS_OFF)); }, wxID_OK);
    Command(0, ID_CH_UNITS_ADVANCED);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 1.0);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_offset, 0.0);
    EXPECT_EQ(Units(0).m_unit_name, wxT("Volts"));
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}
