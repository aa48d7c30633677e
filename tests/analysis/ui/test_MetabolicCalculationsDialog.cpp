// The metabolic module over a document with O2, CO2, volume and heart-rate channels: its record,
// the calculation with fixed rows (BTPS, table, segment list, note), the graphs and their
// messages, picking, the custom graph, the subject file, bad input, and the main frame's commands.
#include "analysis/ui/CMetabolicCalculationsDialog.h"
#include "common/FunctionCatalogue.h"
#include "common/Events.h"

#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/ModuleDialogFixture.h"
#include "common/SafeSave.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "model/CCompChannelSettings.h"
#include "support/GuiTestSupport.h"
#include "support/MetabolicBreaths.h"
#include "support/TestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/CFloatSpin.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// A breath-by-breath row at `time`: Rel.VO2, Rel.VCO2, TV, VI and VE of 1, Watts, HR.
std::vector<double> MetabolicRow(double time, double vo2, double vco2, int columns = 18)
{
    std::vector<double> row(static_cast<size_t>(columns), 1.0);
    row[0] = 0.0;
    row[1] = time;
    row[4] = vo2;
    row[5] = vco2;
    return row;
}

class MetabolicModule : public ModuleDialogTest<CMetabolicCalculationsDialog>
{
protected:
    std::string FileName() const override { return "run1.tvxdat"; }

    // One block of channels titled `titles`, 100 points per second; a channel titled "Volume"
    // records litres, one titled "O2" or "CO2" percent.
    void MakeRecording(const std::vector<const char*>& titles = {"O2", "CO2", "Flow", "Volume", "Heart Rate"})
    {
        std::vector<signaltest::Signal> signals(titles.size(), [](int i) { return static_cast<float>(i % 50); });
        MakeSignals(titles, signals, 2000, {});
        for (size_t j = 0; j < titles.size(); ++j)
            if (std::string(titles[j]) == "Volume")
                SetUnit(static_cast<int>(j), wxT("L"));
            else if (std::string(titles[j]) == "O2" || std::string(titles[j]) == "CO2")
                SetUnit(static_cast<int>(j), wxT("%"));
    }

    // One block of `points` points at 100 per second of `signals`, titled `titles`, in `units`
    // (the default unit where none is given).
    void MakeSignals(const std::vector<const char*>& titles, const std::vector<signaltest::Signal>& signals,
                     int points, const std::vector<wxString>& units)
    {
        signaltest::AddSignalBlock(doc->m_data_module, 0, points, signals, 100.0);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        for (size_t j = 0; j < titles.size(); ++j)
            s.m_analog_units[j].SetTitle(wxString::FromUTF8(titles[j]));
        for (size_t j = 0; j < units.size(); ++j)
            s.m_analog_units[j].m_unit_name = units[j];
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
    }

    void SetUnit(int channel, const wxString& unit)
    {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[static_cast<size_t>(channel)].m_unit_name = unit;
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
    }

    CMetabolicCalculationsDialog& Open(int mode = 0, const COfflineCalcData* record = nullptr)
    {
        if (record)
            doc->SetAdvAnalysisTableSettings(mode == 0 ? 3 : 4, *record);
        dialog = new CMetabolicCalculationsDialog(nullptr, mode, wxID_ANY, wxT("Metabolic Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        dialog->Show();
        testsupport::RunPendingEvents();
        return *dialog;
    }

    // Calculate with `rows` in place of the document's calculation; waits for the graph.
    void Calculate(const Rows& rows)
    {
        dialog->m_calculation = [rows](COfflineCalcData&, Rows& out, std::vector<wxString>& texts) {
            out = rows;
            texts.assign(rows.size(), wxString());
        };
        ASSERT_TRUE(testsupport::ClickButton(*dialog, CMetabolicCalculationsDialog::ID_CALCULATE));
        ASSERT_TRUE(testsupport::PumpUntil([this] { return !dialog->m_graph_pending; }));
    }

    void ViewGraph(int graph)
    {
        wxCommandEvent event(wxEVT_MENU, CMetabolicCalculationsDialog::ID_VIEW_FIRST + graph);
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    std::string Combo(int role) const
    {
        return dialog->m_channel_combos[role]->GetStringSelection().utf8_string();
    }
};

} // namespace

TEST_F(MetabolicModule, RecordRoundTripChannelsAndPounds)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    EXPECT_EQ(d.GetTitle().utf8_string(), "run1");
    // A new record: channels by title, heart rate by "Rate", no energy channel.
    EXPECT_EQ(Combo(CMetabolicSetup::O2), "O2");
    EXPECT_EQ(Combo(CMetabolicSetup::CO2), "CO2");
    EXPECT_EQ(Combo(CMetabolicSetup::VOLUME), "Volume");
    EXPECT_EQ(Combo(CMetabolicSetup::HEART_RATE), "Heart Rate");
    EXPECT_EQ(Combo(CMetabolicSetup::ENERGY), "None");
    EXPECT_GE(d.m_calc_data.m_channels.size(), 8u);
    EXPECT_EQ(d.m_x_choice->GetCount(), 17u);
    EXPECT_EQ(d.m_custom_sheet->GetCellValue(0, 0), wxT("None"));

    testsupport::SetControlValue(d.m_weight_units, "Weight (lb)");
    testsupport::SetControlValue(d.m_weight, "176");
    testsupport::SetControlValue(d.m_height_units, "Height (in)");
    testsupport::SetControlValue(d.m_height, "63");
    testsupport::SetControlValue(d.m_channel_combos[CMetabolicSetup::HEART_RATE], "None");
    d.m_notebook->SetSelection(1);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_settings.png"));
    const COfflineCalcData saved = *d.GetAnalysisSettings();
    EXPECT_EQ(saved.m_analysis_type, 3);
    ASSERT_EQ(saved.m_params.size(), 7u);
    EXPECT_DOUBLE_EQ(saved.m_params[3], 80.0);
    EXPECT_DOUBLE_EQ(saved.m_params[4], 63.0);
    EXPECT_EQ(saved.m_channels, (std::vector<int32_t>{0, 1, 3, -1, -1, 0, 1, 1}));
    CloseDialog();

    CMetabolicCalculationsDialog& again = Open(0, &saved);
    EXPECT_EQ(again.m_weight->GetValue(), 176);
    EXPECT_EQ(again.m_weight_units->GetSelection(), 1);
    EXPECT_EQ(again.m_height->GetValue(), 63);
    EXPECT_EQ(Combo(CMetabolicSetup::HEART_RATE), "None");
    EXPECT_EQ(Combo(CMetabolicSetup::VOLUME), "Volume");
    again.UpdateInfoString(nullptr);
    EXPECT_TRUE(again.m_report_text->GetValue().Contains(wxT("\tHeight:\t160.02 (cm) 63 (in)\n")));
    CloseDialog();

    // Bad records: lists of any length and value; the dialog opens on valid selections.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    COfflineCalcData bad;
    bad.m_channels = {77, -5, 2, 999, 1000, 9, -1, 40, 1, 2, 3};
    bad.m_params = {nan, -1e300, 1e300, nan, -4, 1e9, nan, 5};
    CMetabolicCalculationsDialog& odd = Open(0, &bad);
    EXPECT_EQ(Combo(CMetabolicSetup::O2), "CO2"); // gone: the second channel
    EXPECT_EQ(Combo(CMetabolicSetup::CO2), "O2"); // gone: the first channel
    EXPECT_EQ(Combo(CMetabolicSetup::VOLUME), "Flow");
    EXPECT_EQ(Combo(CMetabolicSetup::HEART_RATE), "None");
    EXPECT_EQ(odd.m_sex->GetSelection(), 0);
    EXPECT_EQ(odd.m_average->GetValue(), 10000);
    EXPECT_EQ(odd.m_height->GetValue(), 1);
    EXPECT_EQ(odd.m_age->GetValue(), 150);
    EXPECT_DOUBLE_EQ(odd.m_insp_o2->GetValue(), 20.9);
    EXPECT_DOUBLE_EQ(odd.m_insp_co2->GetValue(), 0.0);
}

// At the size the module opens at, the Settings page leaves Calculate and the status line in view
// without scrolling: each lies inside every window around it.
TEST_F(MetabolicModule, CalculateAndStatusAreInViewOnTheSettingsPage)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    d.m_notebook->SetSelection(1);
    testsupport::RunPendingEvents();
    ASSERT_EQ(d.m_notebook->GetPageText(1), wxT("Settings"));
    wxWindow* calculate = d.FindWindow(CMetabolicCalculationsDialog::ID_CALCULATE);
    ASSERT_NE(calculate, nullptr);
    for (wxWindow* shown : {calculate, static_cast<wxWindow*>(d.m_status_label)}) {
        SCOPED_TRACE(shown == calculate ? "Calculate" : "status line");
        ASSERT_TRUE(shown->IsShownOnScreen());
        const wxRect rect = shown->GetScreenRect();
        for (wxWindow* around = shown->GetParent(); around; around = around->GetParent()) {
            const wxRect inside(around->ClientToScreen(wxPoint(0, 0)), around->GetClientSize());
            EXPECT_TRUE(inside.Contains(rect)) << around->GetClassInfo()->GetClassName() << " " << inside.x << ","
                                               << inside.y << " " << inside.width << "x" << inside.height
                                               << " holds " << rect.x << "," << rect.y << " " << rect.width << "x"
                                               << rect.height;
            if (around->IsTopLevel())
                break;
        }
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_settings_opening_size.png"));
}

// The wheel turned over the Settings page's number fields, as a user scrolls down it: the page
// scrolls and Insp. O2, Insp. CO2, the age and the sex keep their values; a field the user has
// clicked into (it has the focus) takes the wheel's steps.
TEST_F(MetabolicModule, TheWheelScrollsTheSettingsPageAndChangesOnlyTheFocusedField)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    d.SetClientSize(d.FromDIP(wxSize(700, 420)));
    d.m_notebook->SetSelection(1);
    testsupport::RunPendingEvents();
    auto* page = dynamic_cast<wxScrolledWindow*>(d.m_insp_o2->GetParent());
    ASSERT_NE(page, nullptr);
    d.m_name->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == d.m_name; }));
    const double o2 = d.m_insp_o2->GetValue();
    const double co2 = d.m_insp_co2->GetValue();
    const int age = d.m_age->GetValue();
    const int sex = d.m_sex->GetSelection();
    ASSERT_DOUBLE_EQ(o2, 20.9);
    // Insp. O2 in view at the page's foot, with more of the page below it.
    int x = 0, before = 0, after = 0;
    page->GetViewStart(&x, &before);
    page->Scroll(0, before + page->ScreenToClient(d.m_insp_o2->GetScreenRect().GetBottomRight()).y -
                        page->GetClientSize().y + 2);
    testsupport::RunPendingEvents();
    page->GetViewStart(&x, &before);
    ASSERT_TRUE(page->GetClientRect().Contains(page->ScreenToClient(d.m_insp_o2->GetScreenRect().GetBottomRight())));
    ASSERT_TRUE(testsupport::TurnWheelOver(d.m_insp_o2, 2));
    page->GetViewStart(&x, &after);
    EXPECT_GT(after, before) << "the page scrolled down";
    for (wxWindow* field : {static_cast<wxWindow*>(d.m_insp_co2), static_cast<wxWindow*>(d.m_age),
                            static_cast<wxWindow*>(d.m_sex)}) {
        page->Scroll(0, 0);
        testsupport::RunPendingEvents();
        ASSERT_TRUE(testsupport::TurnWheelOver(field, 1));
    }
    EXPECT_DOUBLE_EQ(d.m_insp_o2->GetValue(), o2);
    EXPECT_DOUBLE_EQ(d.m_insp_co2->GetValue(), co2);
    EXPECT_EQ(d.m_age->GetValue(), age);
    EXPECT_EQ(d.m_sex->GetSelection(), sex);

    // Clicked into, the field takes the wheel: one notch up is one step of 0.1 up.
    page->Scroll(0, 0);
    testsupport::RunPendingEvents();
    d.m_insp_o2->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == d.m_insp_o2 || d.m_insp_o2->IsDescendant(const_cast<wxWindow*>(focus)));
    }));
    ASSERT_TRUE(testsupport::TurnWheelOver(d.m_insp_o2, -1));
    EXPECT_NEAR(d.m_insp_o2->GetValue(), 21.0, 1e-9);
}

TEST_F(MetabolicModule, CalculationFillsTableListNoteAndCorrectsVolumes)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    Calculate({MetabolicRow(30, 20, 10), MetabolicRow(60, -2, 15), MetabolicRow(90, 35, 30)});
    ASSERT_EQ(d.m_num_rows, 3);
    EXPECT_EQ(d.GetResultsTable().Rows(), 3 + 7);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 3u);
    EXPECT_TRUE(d.m_cycle_list->IsChecked(2));
    EXPECT_EQ(d.m_cycle_list->GetSelection(), 0);
    EXPECT_EQ(d.m_cycle_list->GetString(2), wxT("3"));
    // A plain volume channel: 1.2104 on TV, VI and VE only.
    EXPECT_DOUBLE_EQ(d.m_row_values[0][11], 1.2104);
    EXPECT_DOUBLE_EQ(d.m_row_values[0][13], 1.2104);
    EXPECT_DOUBLE_EQ(d.m_row_values[0][14], 1.2104);
    EXPECT_DOUBLE_EQ(d.m_row_values[0][12], 1.0);
    EXPECT_EQ(d.m_info_text->GetValue(), wxT("Max VO2 = 35 \n"));
    EXPECT_DOUBLE_EQ(d.m_ranges.rer.max, 1.5);
    EXPECT_DOUBLE_EQ(d.m_ranges.hr.max, 200.0);
    EXPECT_EQ(d.m_status_label->GetLabel(), wxT("Done Updating Graph."));
    // The time course: its axes on the multi-axis panel.
    EXPECT_FALSE(d.m_y_axis->IsShown());
    EXPECT_TRUE(d.m_multi_y_axis->IsShown());
    EXPECT_DOUBLE_EQ(d.m_xy_scale[0], 90.0);
    EXPECT_DOUBLE_EQ(d.m_xy_scale[2], 50.0);
    d.m_notebook->SetSelection(3);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_module.png"));

    // An STPD spirometry volume channel with 760, 22 and 19.8: its report lines and
    // 310 / 273 * 760 / 713; at 600 mmHg 310 / 273 * 760 / 553; a BTPS volume channel 1.
    CChannelUnitsSettings units;
    CCompChannelSettings comp;
    comp.m_fn_type = COMP_FN_SPIROMETRY;
    comp.m_sub_fn_type = 2;
    comp.m_extra_param = {760, 22, 19.8};
    CDisplayChannel computed(0, 0, &units, &comp);
    d.UpdateInfoString(&computed);
    EXPECT_TRUE(d.m_report_text->GetValue().Contains(
        wxT("\tBaro. Pressure:\t760.0 mmHg\n\tInsp. Temp:\t22.0 deg \n\tInsp. Humidity:\t19.8 mmHg\n")));
    EXPECT_NEAR(d.m_btps, 1.210384, 1e-6);
    comp.m_extra_param = {600, 22, 19.8};
    d.UpdateInfoString(&computed);
    EXPECT_NEAR(d.m_btps, 310.0 / 273.0 * 760.0 / 553.0, 1e-12);
    comp.m_sub_fn_type = 7;
    d.UpdateInfoString(&computed);
    EXPECT_DOUBLE_EQ(d.m_btps, 1.0);
    comp.m_sub_fn_type = 2;
    comp.m_extra_param = {40, 1, 1};
    d.UpdateInfoString(&computed);
    EXPECT_DOUBLE_EQ(d.m_btps, 1.2104);

    // No rows (a block without the chosen channels): no message, status completed, note 0.
    d.m_calculation = [](COfflineCalcData&, Rows& out, std::vector<wxString>&) { out.clear(); };
    {
        testsupport::ScopedDialogExpectations expect;
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_CALCULATE));
        EXPECT_EQ(d.m_status_label->GetLabel(), wxT("Calculations Completed"));
        Settle();
    }
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
    EXPECT_EQ(d.m_info_text->GetValue(), wxT("Max VO2 = 0 \n"));
    EXPECT_EQ(d.GetResultsTable().Rows(), 7);

    // The report is rebuilt when the "Custom Graph" page is selected, not for "Results".
    d.m_report_text->SetValue(wxT("x"));
    d.m_notebook->SetSelection(3);
    testsupport::RunPendingEvents();
    EXPECT_EQ(d.m_report_text->GetValue(), wxT("x"));
    d.m_notebook->SetSelection(2);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(d.m_report_text->GetValue().StartsWith(wxT("\t\t***\t Metabolic Text Report")));
}

TEST_F(MetabolicModule, HiddenColumnsAndTheDocumentsOwnCalculation)
{
    MakeRecording();
    // Abs.VO2 hidden: every value stays under its own column.
    COfflineCalcData record;
    record.m_columns.reset(2);
    CMetabolicCalculationsDialog& d = Open(0, &record);
    std::vector<double> row = MetabolicRow(30, 20, 10);
    row[3] = 7.5;
    Calculate({row});
    const CResultsTable& table = d.GetResultsTable();
    ASSERT_EQ(table.Cols(), 17);
    EXPECT_EQ(table.ColLabels()[2], wxT("Abs.VCO2"));
    EXPECT_EQ(table.Cells()[static_cast<size_t>(table.Cols() + 2)], wxT("7.500"));
    CloseDialog();

    // The document's calculation over the block under the display centre.
    CMetabolicCalculationsDialog& real = Open();
    ASSERT_TRUE(testsupport::ClickButton(real, CMetabolicCalculationsDialog::ID_CALCULATE));
    Settle();
    EXPECT_EQ(real.GetResultsTable().Rows(), real.m_num_rows + 7);
    EXPECT_EQ(real.m_cycle_list->GetCount(), static_cast<unsigned>(real.m_num_rows));
    EXPECT_EQ(real.m_status_label->GetLabel(), wxT("Done Updating Graph."));
}

TEST_F(MetabolicModule, MixingChamberHidesFlowRateAndCorrectsVeOnly)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open(1);
    EXPECT_FALSE(d.m_flow_rate->IsShown());
    EXPECT_EQ(d.m_num_labels, 15);
    Calculate({MetabolicRow(30, 20, 10, 15), MetabolicRow(60, 25, 10, 15)});
    EXPECT_DOUBLE_EQ(d.m_row_values[0][11], 1.2104);
    EXPECT_DOUBLE_EQ(d.m_row_values[0][13], 1.0);
    EXPECT_TRUE(d.m_report_text->GetValue().Contains(wxT("\tGas Analyzer flow rate:\t100 (ml/min)\n")));
    EXPECT_EQ(d.GetAnalysisSettings()->m_analysis_type, 4);
    // "TV vs VE" is not offered.
    testsupport::ScopedDialogExpectations expect;
    wxMenu* shown = nullptr;
    std::vector<int> ids;
    CCalculationsDialogBase::SetPopupHook([&](wxWindow&, wxMenu& menu) {
        shown = &menu;
        ids = framecommands::ItemIds(menu);
    });
    wxCommandEvent event(wxEVT_BUTTON, CCalculationsDialogBase::ID_GRAPH_MENU_BUTTON);
    d.OnGraphMenu(event);
    CCalculationsDialogBase::SetPopupHook(nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CMetabolicCalculationsDialog::ID_VIEW_FIRST + 5), 0);
    EXPECT_EQ(ids.size(), 12u);
}

TEST_F(MetabolicModule, GraphsNeedTheirChannelsAndPickingSelectsARow)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    testsupport::SetControlValue(d.m_channel_combos[CMetabolicSetup::HEART_RATE], "None");
    Calculate({MetabolicRow(10, 20, 10), MetabolicRow(50, 30, 20), MetabolicRow(100, 40, 30)});
    const double x_before = d.m_xy_scale[0];
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {"No Heart Rate Channel Selected.", "Message Dialog"});
        ViewGraph(4);
    }
    {
        // Graph 7 tests the energy channel first.
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {"No Energy Channel Selected.", "Message Dialog"});
        ViewGraph(7);
    }
    for (int graph : {6, 8, 9, 10}) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {"No Energy Channel Selected.", "Message Dialog"});
        ViewGraph(graph);
    }
    EXPECT_DOUBLE_EQ(d.m_xy_scale[0], x_before);

    // VCO2 vs VO2: one curve on the Y axis panel; the X range is Rel.VO2's (0 .. 40).
    ViewGraph(1);
    EXPECT_TRUE(d.m_y_axis->IsShown());
    EXPECT_EQ(d.m_pick_column, 4);
    EXPECT_DOUBLE_EQ(d.m_xy_scale[0], 40.0);
    // Picking: a double click at the middle (20) is within 40 / 100 of the first row only.
    d.m_cycle_list->SetSelection(2);
    // The graph's last double click is at its middle until the mouse says otherwise.
    wxCommandEvent click(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, CCalculationsDialogBase::ID_XY_GRAPH);
    d.GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(d.m_cycle_list->GetSelection(), 0);
    // An unticked row is left out and reads "No".
    d.m_cycle_list->Check(1, false);
    ViewGraph(0);
    EXPECT_EQ(d.m_points[0].size(), 2u);
    EXPECT_EQ(d.GetResultsTable().Cells()[static_cast<size_t>(2 * d.GetResultsTable().Cols())], wxT("No"));
}

TEST_F(MetabolicModule, CustomGraphAndItsColours)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    Calculate({MetabolicRow(10, 20, 10), MetabolicRow(50, 30, 20)});
    d.m_custom_sheet->SetCellValue(0, 0, wxT("Rel.VO2"));
    d.m_custom_sheet->SetCellValue(0, 3, wxT("abc"));
    d.m_custom_sheet->SetCellValue(1, 0, wxT("Rel.VCO2"));
    d.m_custom_sheet->SetCellValue(1, 2, wxT("Line"));
    d.m_custom_sheet->SetCellValue(1, 3, wxT("100"));
    ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_PLOT));
    EXPECT_EQ(d.m_graph_number, CMetabolicGraphData::CUSTOM);
    ASSERT_EQ(d.m_series_styles, (std::vector<int>{0, 2}));
    EXPECT_EQ(d.m_points[0].size(), 2u);
    EXPECT_DOUBLE_EQ(d.m_points[0][1].y, 1.0); // automatic: 20 .. 30
    EXPECT_DOUBLE_EQ(d.m_points[1][1].y, 10.0 / 90.0); // 100 fixed above, automatic below (10)
    EXPECT_TRUE(d.m_multi_y_axis->IsShown());
    d.m_notebook->SetSelection(2);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_custom.png"));

    // The colour of a row: Cancel keeps it, OK takes the chosen one.
    wxGridEvent dclick(CMetabolicCalculationsDialog::ID_CUSTOM_SHEET, wxEVT_GRID_CELL_LEFT_DCLICK, d.m_custom_sheet,
                       2, 1);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("Choose the Graph Color", [](wxDialog&) {}, wxID_CANCEL);
        d.m_custom_sheet->GetEventHandler()->ProcessEvent(dclick);
    }
    EXPECT_EQ(d.m_custom_colours[2], wxColour(0, 255, 255));
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Choose the Graph Color",
            [](wxDialog& dlg) { testsupport::SetColourDialogColour(static_cast<wxColourDialog&>(dlg), *wxYELLOW); },
            wxID_OK);
        d.m_custom_sheet->GetEventHandler()->ProcessEvent(dclick);
    }
    EXPECT_EQ(d.m_custom_colours[2], *wxYELLOW);
    EXPECT_EQ(d.m_custom_sheet->GetCellBackgroundColour(2, 1), *wxYELLOW);
    EXPECT_TRUE(d.m_graph_pending);
}

TEST_F(MetabolicModule, SubjectFileSaveLoadAndBadFiles)
{
    MakeRecording();
    CMetabolicCalculationsDialog& d = Open();
    testsupport::SetControlValue(d.m_name, "Jane Doe");
    testsupport::SetControlValue(d.m_sex, "Female");
    testsupport::SetControlValue(d.m_weight_units, "Weight (lb)");
    testsupport::SetControlValue(d.m_weight, "176");
    testsupport::SetControlValue(d.m_height_units, "Height (in)");
    testsupport::SetControlValue(d.m_height, "63");
    const std::string wildcard = "Tovix Subject file (*.tvxsub)|*.tvxsub";
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(dir.File("jane"), {true, wildcard});
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_SAVE_SUBJECT));
    }
    EXPECT_EQ(testsupport::ReadAll(dir.File("jane.tvxsub")),
              "BEGIN_SUBJECT_METABOLIC_DATA:\nNAME: Jane Doe\nAGE: 30\nSEX: 1\nWEIGHT: 1: 176.0000000000000000\n"
              "HEIGHT: 1: 63.0000000000000000\nEND_SUBJECT_METABOLIC_DATA:\n");

    testsupport::SetControlValue(d.m_name, "x");
    testsupport::SetControlValue(d.m_weight_units, "Weight (kg)");
    testsupport::SetControlValue(d.m_weight, "50");
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(dir.File("jane.tvxsub"), {false, wildcard});
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_LOAD_SUBJECT));
    }
    EXPECT_EQ(d.m_name->GetValue(), wxT("Jane Doe"));
    EXPECT_EQ(d.m_weight_units->GetSelection(), 1);
    EXPECT_EQ(d.m_weight->GetValue(), 176);

    // A file without the start key is reported and changes nothing.
    {
        wxFile bad(testsupport::U(dir.File("bad.tvxsub")), wxFile::write);
        bad.Write(wxT("NAME: Someone\n"));
    }
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(dir.File("bad.tvxsub"), {false, wildcard});
        testsupport::ExpectMessageBox(wxID_OK, {std::nullopt, "Message Dialog"});
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_LOAD_SUBJECT));
    }
    EXPECT_EQ(d.m_name->GetValue(), wxT("Jane Doe"));
    // A file that cannot be written (a full disk) is reported and not left behind.
    {
        CSafeSaveWriteLimit full_disk(10);
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(dir.File("full.tvxsub"), {true, wildcard});
        testsupport::ExpectMessageBox(wxID_OK, {std::nullopt, "Message Dialog"});
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_SAVE_SUBJECT));
    }
    EXPECT_FALSE(wxFileExists(testsupport::U(dir.File("full.tvxsub"))));

    // Typed values: the real spin refuses text that is no number; an integer spin brings a value
    // into its range.
    testsupport::SetControlValue(d.m_insp_o2, "abc");
    EXPECT_DOUBLE_EQ(d.m_insp_o2->GetValue(), 20.9);
    testsupport::SetControlValue(d.m_age, "400");
    EXPECT_EQ(d.m_age->GetValue(), 150);
}

TEST_F(MetabolicModule, FrameCommandsStoreTheRecordOnOkOnly)
{
    MakeRecording();
    CWxChartDialogs program_dialogs;
    RegisterAnalysisModules(program_dialogs);
    Build().SetChartDialogs(&program_dialogs);
    wxString name = testsupport::U(dir.File("run1.tvxdat"));
    doc->SetFileName(name);
    const struct
    {
        int command;
        int type;
    } commands[] = {{11071, 3}, {11072, 4}};
    for (const auto& c : commands) {
        const COfflineCalcData before = doc->GetAdvAnalysisTableSettings(c.type);
        const auto fill = [](wxDialog& dlg) {
            auto& d = static_cast<CMetabolicCalculationsDialog&>(dlg);
            testsupport::SetControlValue(d.m_name, "Jane");
            testsupport::SetControlValue(d.m_age, "44");
            testsupport::SetControlValue(d.m_channel_combos[CMetabolicSetup::O2], "Flow");
        };
        {
            testsupport::ScopedDialogExpectations expect;
            testsupport::ExpectDialog("run1", fill, wxID_CANCEL);
            Send(c.command);
        }
        EXPECT_EQ(doc->GetAdvAnalysisTableSettings(c.type), before);
        {
            testsupport::ScopedDialogExpectations expect;
            testsupport::ExpectDialog("run1", fill, wxID_OK);
            Send(c.command);
        }
        const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(c.type);
        ASSERT_EQ(stored.m_params.size(), 7u) << c.command;
        EXPECT_DOUBLE_EQ(stored.m_params[5], 44.0);
        EXPECT_EQ(stored.m_channels.at(0), 2);
        // Reopened, the dialog shows the stored choice.
        {
            testsupport::ScopedDialogExpectations expect;
            testsupport::ExpectDialog(
                "run1",
                [](wxDialog& dlg) {
                    auto& d = static_cast<CMetabolicCalculationsDialog&>(dlg);
                    EXPECT_EQ(d.m_channel_combos[CMetabolicSetup::O2]->GetStringSelection(), wxT("Flow"));
                    EXPECT_EQ(d.m_age->GetValue(), 44);
                },
                wxID_CANCEL);
            Send(c.command);
        }
    }
}

namespace {

// Two minutes of breathing at 100 points a second, 15 breaths a minute of 0.5 L, the volume lowest
// and the expired CO2 highest (5 %) at each breath's end: O2, CO2 and the volume in L, mL and uL.
constexpr int kBreathPoints = 400;
std::vector<signaltest::Signal> Breathing()
{
    const auto phase = [](int i) { return 2.0 * M_PI * (i % kBreathPoints) / kBreathPoints; };
    const auto volume = [phase](double per_litre) {
        return [phase, per_litre](int i) { return static_cast<float>(per_litre * 0.25 * (1.0 - std::cos(phase(i)))); };
    };
    return {[phase](int i) { return static_cast<float>(20.9 - 1.0 - std::cos(phase(i))); },
            [phase](int i) { return static_cast<float>(2.5 + 2.5 * std::cos(phase(i))); }, volume(1.0),
            volume(1000.0), volume(1.0e6)};
}

double Shown(const CResultsTable& table, const wxString& label, int row)
{
    for (int c = 0; c < table.Cols(); ++c)
        if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label) {
            double value = 0.0;
            return table.Cell(row, c).ToCDouble(&value) ? value : std::nan("");
        }
    return std::nan("");
}

wxString CellShown(const CResultsTable& table, const wxString& label, int row)
{
    for (int c = 0; c < table.Cols(); ++c)
        if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label)
            return table.Cell(row, c);
    return wxT("<no column>");
}

// The status line beside Calculate as the user reads it, its wrapped lines joined again.
wxString StatusShown(const CMetabolicCalculationsDialog& d)
{
    wxString text = d.m_status_label->GetLabel();
    text.Replace(wxT("\n"), wxT(" "));
    return text;
}

// The status at the end of a calculation: "Done Updating Graph." alone, or continued by the
// notes (each opening with "; ").
wxString DoneStatus(const char* notes)
{
    return *notes ? wxT("Done Updating Graph") + wxString::FromUTF8(notes) : wxString(wxT("Done Updating Graph."));
}

wxString UnitShown(const CResultsTable& table, const wxString& label)
{
    for (int c = 0; c < table.Cols(); ++c)
        if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label)
            return table.Cell(0, c);
    return wxT("<no column>");
}

} // namespace

// The metabolic module's volume in litres, millilitres or microlitres: its table reads the same
// breaths in litres (TV 0.5 L, VE 7.5 L/min, each times the BTPS factor 1.2104 of a plain
// channel) and the status says when a unit was converted; the analyser's drawn flow (in ml/min)
// is added to a millilitre volume as to a litre one. Before, a volume in mL read "TV 605 L".
TEST_F(MetabolicModule, AVolumeInMillilitresIsMeasuredInLitres)
{
    struct Case
    {
        int channel; // 2 litres, 3 millilitres, 4 microlitres
        double analyser_flow; // ml/min
        const char* note;
    };
    const Case cases[] = {{2, 0.0, ""},
                          {3, 0.0, "; mL shown as litres"},
                          {4, 0.0, "; \xc2\xb5L shown as litres"},
                          {2, 100.0, ""},
                          {3, 100.0, "; mL shown as litres"}};
    constexpr double kBtps = 1.2104;
    MakeSignals({"O2", "CO2", "Spirometer L", "Spirometer mL", "Spirometer uL"}, Breathing(), 30 * kBreathPoints,
                {wxT("%"), wxT("%"), wxT("L"), wxT("mL"), wxString::FromUTF8("\xc2\xb5L")});
    double tv_drawn_in_litres = 0.0; // TV of the litre recording with the analyser drawing
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", analyser " << c.analyser_flow);
        COfflineCalcData record;
        record.m_channels = {0, 1, c.channel, -1, -1, 0, 0, 0};
        record.m_params = {20.9, 0.04, 30, 80, 160, 30, c.analyser_flow};
        CMetabolicCalculationsDialog& d = Open(0, &record);
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_CALCULATE));
        ASSERT_TRUE(testsupport::PumpUntil([&d] { return !d.m_graph_pending; }));
        const CResultsTable& table = d.GetResultsTable();
        ASSERT_GE(d.m_num_rows, 3);
        EXPECT_EQ(UnitShown(table, wxT("TV")), wxT("L"));
        EXPECT_EQ(UnitShown(table, wxT("VE")), wxT("L/min"));
        for (int r = 1; r <= d.m_num_rows; ++r) {
            SCOPED_TRACE(r);
            EXPECT_NEAR(Shown(table, wxT("RR"), r), 15.0, 0.01);
            if (c.analyser_flow == 0.0) {
                EXPECT_NEAR(Shown(table, wxT("TV"), r), 0.5 * kBtps, 0.002);
                EXPECT_NEAR(Shown(table, wxT("VE"), r), 7.5 * kBtps, 0.03);
            } else if (c.channel == 2) {
                tv_drawn_in_litres = Shown(table, wxT("TV"), r);
                // The drawn flow adds to the expired volume: 100 ml/min over 2 s of expiration.
                EXPECT_GT(tv_drawn_in_litres, 0.5 * kBtps + 0.002);
            } else {
                EXPECT_NEAR(Shown(table, wxT("TV"), r), tv_drawn_in_litres, 0.0015);
            }
        }
        EXPECT_EQ(StatusShown(d), DoneStatus(c.note));
        CloseDialog();
    }
}

// Gas channels recorded as fractions read in the table as the same breaths recorded in percent,
// and the status says so; a gas channel in a unit that is no gas concentration is
// named in the status; an O2 analyser reading room air gives an uptake below 0, whose VO2 and RER
// cells are empty, with the reason in the status. Before, fractions read VO2 in the litres a minute and
// RER near 0, and such an RER was a negative number.
TEST_F(MetabolicModule, GasUnitsAndAnRerOfNoUptake)
{
    std::vector<signaltest::Signal> signals = Breathing();
    const signaltest::Signal o2 = signals[0];
    const signaltest::Signal co2 = signals[1];
    signals.push_back([o2](int i) { return o2(i) / 100.0f; });
    signals.push_back([co2](int i) { return co2(i) / 100.0f; });
    signals.push_back([](int) { return 20.93f; });
    MakeSignals({"O2", "CO2", "Spirometer L", "Spirometer mL", "Spirometer uL", "O2 frac", "CO2 frac", "O2 V"},
                signals, 30 * kBreathPoints,
                {wxT("%"), wxT("%"), wxT("L"), wxT("mL"), wxString::FromUTF8("\xc2\xb5L"), wxT("fraction"),
                 wxT("fraction"), wxT("V")});
    struct Case
    {
        int o2, co2;
        const char* note;
    };
    const Case cases[] = {{0, 1, ""},
                          {5, 6, "; O2 fraction read as %; CO2 fraction read as %"},
                          {7, 1, "; O2: V is no gas unit; VO2 below 0 left empty, with Rel.VO2, RER, REE and METS: the O2 "
                                 "shows no uptake below the Insp. O2 (check the O2 channel and Insp. O2)"}};
    {
        const int mode = 0;
        std::vector<std::vector<wxString>> percent; // the table of the recording in percent
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "O2 channel " << c.o2);
            COfflineCalcData record;
            record.m_channels = {c.o2, c.co2, 2, -1, -1, 0, 0, 0};
            record.m_params = {20.93, 0.04, 30, 80, 160, 30, 0.0};
            CMetabolicCalculationsDialog& d = Open(mode, &record);
            ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_CALCULATE));
            ASSERT_TRUE(testsupport::PumpUntil([&d] { return !d.m_graph_pending; }));
            const CResultsTable& table = d.GetResultsTable();
            ASSERT_GE(d.m_num_rows, 3);
            std::vector<std::vector<wxString>> shown;
            for (int r = 1; r <= d.m_num_rows; ++r) {
                std::vector<wxString> cells;
                for (const char* label : {"Abs.VO2", "Abs.VCO2", "RER", "FeO2Min", "FeCO2Max"})
                    cells.push_back(table.Cell(r, [&] {
                        for (int k = 0; k < table.Cols(); ++k)
                            if (table.ColLabels()[static_cast<size_t>(k)].Strip(wxString::both).StartsWith(label))
                                return k;
                        return 0;
                    }()));
                shown.push_back(cells);
            }
            if (c.o2 == 0) {
                percent = shown;
            } else if (c.o2 == 5) {
                EXPECT_EQ(percent, shown);
            } else {
                for (const std::vector<wxString>& row : shown) {
                    EXPECT_EQ(wxString(), row[0]);
                    EXPECT_EQ(wxString(), row[2]);
                }
            }
            EXPECT_EQ(StatusShown(d), DoneStatus(c.note));
            if (c.o2 == 7) {
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_rer_empty.png"));
            }
            CloseDialog();
        }
    }
}

// Generated breaths whose uptake is known from their gas: the table reads the same VO2, VCO2,
// RER, Rel.VO2, REE and METS whether the gas is in percent, CO2 recorded as a fraction beside O2
// in percent, or the gas channels without a unit (O2 a fraction, CO2 in percent), and the status
// says how each gas was read. An O2 analyser reading room air gives an uptake below 0: VO2 and
// the cells made from it are empty, and the status says why and what to check; a mixing chamber's
// inspired CO2 entered above the expired (5 %) gives an output below 0, whose VCO2, Rel.VCO2, RER
// and REE are empty while VO2, Rel.VO2 and METS read the gas. The summary counts no value under
// an empty column and shows no mean, as every module's table does; the whole status reads within
// the settings page and the label at the window's foot says the calculation is done. Before, the
// room air read Abs.VO2 -0.115 L/min, the output below 0 an REE, the status was cut at the
// page's edge after "Done Updating Graph.;" and the foot still read "Calculating Segment # 4".
TEST_F(MetabolicModule, GasInMixedUnitsAndCellsOfNoUptake)
{
    const mbtable::BreathRow breathing{"normal", 15.0, 0.8, 1.1, 0.02, 30, 40, 1.0, 0};
    const mbtable::BreathTruth truth = mbtable::TruthOf(breathing);
    const double weight = 70.0;
    const int points = 150 * 100;
    const auto channels = std::make_shared<mbtable::Channels>(mbtable::BreathTrain(breathing, points, 1));
    const mbtable::Exchange rest{0.30, 0.25, 8.0};
    const auto chamber = std::make_shared<mbtable::Channels>(
        mbtable::MixingChamber(mbtable::McRow{"rest", rest, rest, 1.0e9, 0.02, 0.0, 1.0}, points, 1));
    const auto trace = [](std::shared_ptr<mbtable::Channels> from, std::deque<float> mbtable::Channels::*x,
                          double scale) -> signaltest::Signal {
        return [from, x, scale](int i) { return static_cast<float>(((*from).*x)[static_cast<size_t>(i)] * scale); };
    };
    using mbtable::Channels;
    MakeSignals({"O2", "CO2", "Volume", "CO2 frac", "O2 room air", "O2 bare", "CO2 bare", "Chamber O2", "Chamber CO2",
                 "Chamber volume"},
                {trace(channels, &Channels::o2, 1.0), trace(channels, &Channels::co2, 1.0),
                 trace(channels, &Channels::volume, 1.0), trace(channels, &Channels::co2, 0.01),
                 [](int) { return static_cast<float>(mbtable::FIO2); }, trace(channels, &Channels::o2, 0.01),
                 trace(channels, &Channels::co2, 1.0), trace(chamber, &Channels::o2, 1.0),
                 trace(chamber, &Channels::co2, 1.0), trace(chamber, &Channels::volume, 1.0)},
                points,
                {wxT("%"), wxT("%"), wxT("L"), wxT("fraction"), wxT("%"), wxT(""), wxT(""), wxT("%"), wxT("%"), wxT("L")});
    // The chamber's expired gas from the generator's mass balance, under the nitrogen correction
    // of an inspired CO2 entered as 5 %: 0.412 L/min.
    const double ve = rest.vi - rest.vo2 + rest.vco2;
    const double feo2 = (rest.vi * mbtable::FIO2 / 100.0 - rest.vo2) / ve * 100.0;
    const double feco2 = (rest.vi * mbtable::FICO2 / 100.0 + rest.vco2) / ve * 100.0;
    const double vo2At5 = (mbtable::FIO2 * (100.0 - feo2 - feco2) / (100.0 - mbtable::FIO2 - 5.0) - feo2) * ve / 100.0;
    const char* const noUptake = "VO2 below 0 left empty, with Rel.VO2, RER, REE and METS: the O2 shows no uptake below "
                                 "the Insp. O2 (check the O2 channel and Insp. O2)";
    const char* const noOutput = "VCO2 below 0 left empty, with Rel.VCO2, RER and REE: the CO2 shows no output above "
                                 "the Insp. CO2 (check the CO2 channel and Insp. CO2)";
    struct Case
    {
        const char* name;
        int mode;
        int o2, co2, volume;
        double fico2;
        double vo2, vco2; // L/min; 0: below 0, so empty
        std::string note;
    };
    const Case cases[] = {
        {"percent", 0, 0, 1, 2, mbtable::FICO2, truth.vo2, truth.vco2, ""},
        {"O2 in percent beside CO2 as a fraction", 0, 0, 3, 2, mbtable::FICO2, truth.vo2, truth.vco2,
         "; CO2 fraction read as %"},
        {"no units", 0, 5, 6, 2, mbtable::FICO2, truth.vo2, truth.vco2,
         "; O2 without unit: fraction read as %; CO2 without unit read as %"},
        {"O2 reading room air", 0, 4, 1, 2, mbtable::FICO2, 0.0, -1.0, std::string("; ") + noUptake},
        {"chamber, inspired CO2 5 %", 1, 7, 8, 9, 5.0, vo2At5, 0.0, std::string("; ") + noOutput}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COfflineCalcData record;
        record.m_channels = {c.o2, c.co2, c.volume, -1, -1, 0, 0, 0};
        record.m_params = {mbtable::FIO2, c.fico2, 30, weight, 160, 30, 0.0};
        CMetabolicCalculationsDialog& d = Open(c.mode, &record);
        // Calculate on the settings page, where the status line is.
        d.m_notebook->SetSelection(1);
        testsupport::RunPendingEvents();
        ASSERT_TRUE(testsupport::ClickButton(d, CMetabolicCalculationsDialog::ID_CALCULATE));
        ASSERT_TRUE(testsupport::PumpUntil([&d] { return !d.m_graph_pending; }));
        testsupport::RunPendingEvents();
        const CResultsTable& table = d.GetResultsTable();
        ASSERT_GE(d.m_num_rows, 3);
        for (int r = 1; r <= d.m_num_rows; ++r) {
            SCOPED_TRACE(r);
            if (c.vco2 == 0.0) {
                for (const wxChar* label : {wxT("Abs.VCO2"), wxT("Rel.VCO2"), wxT("RER"), wxT("REE")})
                    EXPECT_EQ(wxString(), CellShown(table, label, r)) << label;
            } else {
                const double vco2 = Shown(table, wxT("Abs.VCO2"), r);
                EXPECT_GT(vco2, 0.0);
                EXPECT_NEAR(Shown(table, wxT("Rel.VCO2"), r), vco2 * 1000.0 / weight, 0.01 * vco2 * 1000.0 / weight);
            }
            if (c.vo2 == 0.0) {
                for (const wxChar* label : {wxT("Abs.VO2"), wxT("Rel.VO2"), wxT("RER"), wxT("REE"), wxT("METS")})
                    EXPECT_EQ(wxString(), CellShown(table, label, r)) << label;
                continue;
            }
            // Within 1 % of the gas's uptake; one METS 3.5 ml/kg/min of VO2.
            EXPECT_NEAR(Shown(table, wxT("Abs.VO2"), r), c.vo2, 0.01 * c.vo2);
            const double rel = c.vo2 * 1000.0 / weight;
            EXPECT_NEAR(Shown(table, wxT("Rel.VO2"), r), rel, 0.01 * rel);
            EXPECT_NEAR(Shown(table, wxT("METS"), r), rel / 3.5, 0.01 * rel / 3.5);
            if (c.vco2 == 0.0)
                continue;
            // REE from 5.46 and 1.75 kcal a day per ml/min of VO2 and VCO2.
            EXPECT_NEAR(Shown(table, wxT("Abs.VCO2"), r), c.vco2, 0.01 * c.vco2);
            EXPECT_NEAR(Shown(table, wxT("RER"), r), c.vco2 / c.vo2, 0.015 * c.vco2 / c.vo2);
            const double ree = 1000.0 * (5.46 * c.vo2 + 1.75 * c.vco2);
            EXPECT_NEAR(Shown(table, wxT("REE"), r), ree, 0.01 * ree);
        }
        // The summary under an empty column: a count of 0, no mean.
        const int count = d.m_num_rows + 2; // past the units row, the segments and the blank row
        for (const wxChar* label : {wxT("Abs.VO2"), wxT("Abs.VCO2"), wxT("REE")}) {
            const bool empty = CellShown(table, label, 1).empty();
            EXPECT_EQ(CellShown(table, label, count), empty ? wxString(wxT("0")) : wxString::Format(wxT("%d"), d.m_num_rows))
                << label;
            EXPECT_EQ(CellShown(table, label, count + 1).empty(), empty) << label;
        }
        EXPECT_EQ(StatusShown(d), DoneStatus(c.note.c_str()));
        EXPECT_EQ(d.m_status_label->GetToolTipText(), DoneStatus(c.note.c_str()));
        // Every line of the status within the settings page.
        const wxWindow* page = d.m_status_label->GetParent();
        const wxRect line = d.m_status_label->GetRect();
        EXPECT_LE(line.GetRight(), page->GetClientSize().x) << StatusShown(d);
        EXPECT_LE(line.GetBottom(), page->GetClientSize().y);
        EXPECT_LE(d.m_status_label->GetBestSize().x, line.width);
        EXPECT_EQ(d.m_status_text->GetLabel(), wxT("Done: Calculating Segments"));
        if (c.vo2 == 0.0) {
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_no_uptake.png"));
        } else if (c.vco2 == 0.0) {
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "metabolic_no_output.png"));
        }
        CloseDialog();
    }
}
