// The ERG module over a document of six 200-sample sweeps at 1000 samples per second: grouping
// on open, the A and B waves per group, the sweep question of Calculate, the record on reopening,
// the views, the export and its failure, and the main frame's command.
#include "analysis/ui/CERGcalculationsdialog.h"

#include "analysis/ui/AnalysisModules.h"
#include "common/SafeSave.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>

#include <wx/checklst.h>
#include <wx/settings.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int ERG_POINTS = 200;
constexpr int ID_ERG_COMMAND = 11076;

// Sweep b: a baseline of b + 1, an A wave of -5 below it at sample 20, a B wave of 10 above it at
// sample 80 (the default windows are samples 10..39 and 60..99).
float ErgSample(int b, int i)
{
    return static_cast<float>(b + 1) + (i == 20 ? -5.0f : 0.0f) + (i == 80 ? 10.0f : 0.0f);
}

class ERGModule : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        wxString name = testsupport::U(dir.File("retina2.tvxdat"));
        doc->SetFileName(name);
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        CCalculationsDialogBase::SetPopupHook(nullptr);
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // Sweeps without group information, by default six started 5, 5, 15, 5 and 10 s after each
    // other: groups 1, 1, 1, 2, 2, 2.
    void MakeSweeps(float (*sample)(int b, int i) = ErgSample,
                    const std::vector<long>& gaps_ms = {0, 5000, 5000, 15000, 5000, 10000})
    {
        long start = 0;
        for (int b = 0; b < static_cast<int>(gaps_ms.size()); ++b) {
            start += gaps_ms[static_cast<size_t>(b)];
            signaltest::AddSignalBlock(doc->m_data_module, b, ERG_POINTS, {[b, sample](int i) { return sample(b, i); }},
                                       1000.0, start);
        }
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("ERG"));
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        CDisplayChannel::m_current_display_speed = 1000.0f;
    }

    CERGcalculationsdialog& Open()
    {
        dialog = new CERGcalculationsdialog(nullptr, wxID_ANY, wxT("ERG Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        dialog->Show();
        Settle();
        return *dialog;
    }
    void Settle()
    {
        ASSERT_TRUE(testsupport::PumpUntil([this] { return !dialog->m_graph_pending && !dialog->m_recalc_pending; }));
    }
    void Close()
    {
        dialog->Destroy();
        dialog = nullptr;
        testsupport::RunPendingEvents();
    }
    void SelectGroup(unsigned entry)
    {
        dialog->m_cycle_list->SetSelection(static_cast<int>(entry));
        wxCommandEvent event(wxEVT_LISTBOX, CCalculationsDialogBase::ID_CYCLE_LIST);
        event.SetInt(static_cast<int>(entry));
        event.SetEventObject(dialog->m_cycle_list);
        dialog->m_cycle_list->GetEventHandler()->ProcessEvent(event);
        Settle();
    }
    void TickSweep(unsigned entry, bool on)
    {
        dialog->m_sweeps_list->Check(entry, on);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, CERGcalculationsdialog::ID_SWEEPS_LIST);
        event.SetInt(static_cast<int>(entry));
        event.SetEventObject(dialog->m_sweeps_list);
        dialog->m_sweeps_list->GetEventHandler()->ProcessEvent(event);
        Settle();
    }
    void Calculate(int answer)
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(answer, {"Remember manually selected Sweeps?", "Sweep Selection"});
        ASSERT_TRUE(testsupport::ClickButton(*dialog, CERGcalculationsdialog::ID_CALCULATE));
        Settle();
    }
    std::vector<bool> Included() const
    {
        std::vector<bool> out;
        for (const CERGClassifierData& s : dialog->m_groups.Sweeps())
            out.push_back(s.m_included);
        return out;
    }

    CERGcalculationsdialog* dialog = nullptr;
};

} // namespace

TEST_F(ERGModule, OpeningGroupsTheSweepsAndReadsTheWaves)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    EXPECT_EQ(d.GetTitle().utf8_string(), "ERG Calculations : retina2");
    ASSERT_EQ(d.m_groups.GroupCount(), 2);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 3u);
    EXPECT_EQ(d.m_cycle_list->GetString(2).utf8_string(), "Waterfall");
    EXPECT_EQ(d.m_cycle_list->GetSelection(), 1); // the last group is shown
    EXPECT_EQ(d.m_sweeps_list->GetCount(), 3u);
    ASSERT_EQ(d.m_row_values.size(), 2u);
    // Group 1: sweeps of baselines 1, 2, 3 average to 2; A = 2 - 5 at sample 20, B = 2 + 10 at 80.
    const std::vector<double>& g1 = d.m_row_values[0];
    EXPECT_NEAR(g1[CErgGroups::A_WAVE], -3.0, 1e-6);
    EXPECT_NEAR(g1[CErgGroups::B_WAVE], 12.0, 1e-6);
    EXPECT_NEAR(g1[CErgGroups::AMPLITUDE], 15.0, 1e-6);
    EXPECT_NEAR(g1[CErgGroups::TIME_TO_A], 20.0, 1e-9);
    EXPECT_NEAR(g1[CErgGroups::IMPLICIT_TIME], 80.0, 1e-9);
    EXPECT_EQ(d.m_row_values[1][CErgGroups::LIGHT], 2.0);
    EXPECT_EQ(d.m_group_table->GetCellValue(1, 0).utf8_string(), "2");
    // Each group column is as wide as its header says.
    {
        wxClientDC dc(d.m_group_table);
        dc.SetFont(d.m_group_table->GetLabelFont());
        for (int col = 0; col < 2; ++col)
            EXPECT_GT(d.m_group_table->GetColSize(col), dc.GetTextExtent(d.m_group_table->GetColLabelValue(col)).x)
                << d.m_group_table->GetColLabelValue(col);
    }
    // The results sheet: units row, then a row per group with its Sel answer.
    EXPECT_EQ(d.m_table->GetNumberRows(), 3);
    EXPECT_EQ(d.m_table->GetCellValue(1, 0).utf8_string(), "Yes");
    // X axis in samples of the longest sweep; labels A and B drawn.
    EXPECT_EQ(d.m_x_max, 200.0);
    ASSERT_EQ(d.m_cursor_labels.size(), 2u);
    EXPECT_EQ(d.m_cursor_labels[0].utf8_string(), "A");
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "erg_module.png"));
}

// Group 2's flashes drew no response: its sweeps are noise of SD 2 around their baselines. Its A,
// B and amplitude cells stay empty and the status says why; group 1 keeps its waves.
TEST_F(ERGModule, AFlashWithoutResponseShowsNoWaves)
{
    MakeSweeps([](int b, int i) {
        if (b < 3)
            return ErgSample(b, i);
        std::mt19937 random(static_cast<unsigned>(1000 * b + i));
        return static_cast<float>(b + 1 + 2.0 * std::normal_distribution<double>(0.0, 1.0)(random));
    });
    CERGcalculationsdialog& d = Open();
    ASSERT_EQ(d.m_table->GetNumberRows(), 3);
    EXPECT_EQ(d.m_table->GetCellValue(1, 1).utf8_string(), "15.000"); // group 1: B - A = 10 + 5
    for (int col : {1, 2, 4, 5, 6}) // all but the light stimulus
        EXPECT_EQ(d.m_table->GetCellValue(2, col).utf8_string(), "") << col;
    const std::string status = d.FindWindow(CERGcalculationsdialog::ID_STATUS_LABEL)->GetLabel().utf8_string();
    EXPECT_NE(status.find("group 2, no response"), std::string::npos) << status;
    EXPECT_EQ(status.find("group 1"), std::string::npos) << status;
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "erg_no_response.png"));
}

// Two flashes 15 s apart make two groups of one sweep each. The first drew a response (A 5 below
// its baseline at 20 ms, B 10 above at 80 ms, under noise of SD 0.2); the second none, only noise
// of SD 2. A single sweep's own noise judges it: group 2's wave cells stay empty and the status
// says why, group 1 reads its waves.
TEST_F(ERGModule, AGroupOfOneSweepIsJudgedByItsOwnNoise)
{
    MakeSweeps(
        [](int b, int i) {
            std::mt19937 random(static_cast<unsigned>(1000 * b + i));
            const double noise = std::normal_distribution<double>(0.0, 1.0)(random);
            return b == 0 ? static_cast<float>(ErgSample(b, i) + 0.2 * noise) : static_cast<float>(b + 1 + 2.0 * noise);
        },
        {0, 15000});
    CERGcalculationsdialog& d = Open();
    ASSERT_EQ(d.m_groups.GroupCount(), 2);
    ASSERT_EQ(d.m_table->GetNumberRows(), 3);
    // Group 1: B - A within the reach of the noise on the two samples (4.5 SDs each) and the
    // baseline's level, the times exact.
    double amplitude = 0.0;
    ASSERT_TRUE(d.m_table->GetCellValue(1, 1).ToCDouble(&amplitude));
    EXPECT_NEAR(amplitude, 15.0, 2 * 4.5 * 0.2);
    EXPECT_EQ(d.m_table->GetCellValue(1, 2).utf8_string(), "80.000");
    EXPECT_EQ(d.m_table->GetCellValue(1, 6).utf8_string(), "20.000");
    for (int col : {1, 2, 4, 5, 6})
        EXPECT_EQ(d.m_table->GetCellValue(2, col).utf8_string(), "") << col;
    wxWindow* label = d.FindWindow(CERGcalculationsdialog::ID_STATUS_LABEL);
    const std::string status = label->GetLabel().utf8_string();
    EXPECT_NE(status.find("group 2, no response"), std::string::npos) << status;
    EXPECT_EQ(status.find("group 1"), std::string::npos) << status;
    // However long the reasons, the label stays inside its row and its tip tells them whole.
    EXPECT_LT(label->GetRect().GetRight(), label->GetParent()->GetClientSize().x);
    EXPECT_EQ(label->GetToolTipText(), label->GetLabel());
}

TEST_F(ERGModule, CalculateAsksWhetherToKeepTheSweepSelection)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    // Unticking a sweep of group 2 takes it out of that group's average.
    TickSweep(0, false);
    EXPECT_EQ(Included(), (std::vector<bool>{true, true, true, false, true, true}));
    EXPECT_NEAR(d.m_row_values[1][CErgGroups::A_WAVE], 5.5 - 5.0, 1e-6);
    Calculate(wxID_YES);
    EXPECT_EQ(Included(), (std::vector<bool>{true, true, true, false, true, true}));
    // Escape or the question's close box is no answer: the selection stays.
    for (const testsupport::Dismissal how : {testsupport::Dismissal::Escape, testsupport::Dismissal::CloseBox}) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBoxDismissed(how, {"Remember manually selected Sweeps?", "Sweep Selection"});
        ASSERT_TRUE(testsupport::ClickButton(*dialog, CERGcalculationsdialog::ID_CALCULATE));
        Settle();
        EXPECT_EQ(Included(), (std::vector<bool>{true, true, true, false, true, true}));
    }
    Calculate(wxID_NO);
    EXPECT_EQ(Included(), std::vector<bool>(6, true));
    for (unsigned k = 0; k < 2; ++k)
        EXPECT_TRUE(d.m_cycle_list->IsChecked(k));

    // No sweep of group 2 ticked: no average, empty cells, no labels.
    for (unsigned e = 0; e < 3; ++e)
        TickSweep(e, false);
    EXPECT_TRUE(d.m_groups.Average(1).empty());
    EXPECT_EQ(d.m_table->GetCellValue(2, 1).utf8_string(), "");
    EXPECT_TRUE(d.m_cursor_labels.empty());

    // A calculation that finds no sweep leaves no list or table of the previous one behind.
    doc->m_data_module.m_block_list.clear();
    Calculate(wxID_NO);
    EXPECT_EQ(d.m_groups.SweepCount(), 0);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
    EXPECT_EQ(d.m_sweeps_list->GetCount(), 0u);
    EXPECT_EQ(d.m_group_table->GetNumberRows(), 0);
    EXPECT_EQ(d.m_table->GetNumberRows(), 1);
}

TEST_F(ERGModule, ReopeningRestoresTheRecordButNotTheLightStimuli)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    testsupport::SetControlValue(d.m_window_spins[0], "15");
    testsupport::SetControlValue(d.m_offset_spin, "35");
    d.m_group_table->SetCellValue(0, 1, wxT("dark adapted"));
    d.m_group_table->SetCellValue(1, 0, wxT("7 cd"));
    TickSweep(1, false);
    d.m_cycle_list->Check(0, false);
    doc->SetAdvAnalysisTableSettings(8, *d.GetAnalysisSettings());
    Close();

    CERGcalculationsdialog& again = Open();
    EXPECT_EQ(again.m_window_spins[0]->GetValue(), 15);
    EXPECT_EQ(again.m_offset_spin->GetValue(), 35);
    EXPECT_EQ(again.m_group_table->GetCellValue(0, 1).utf8_string(), "dark adapted");
    EXPECT_EQ(again.m_group_table->GetCellValue(1, 0).utf8_string(), "2");
    EXPECT_FALSE(again.m_cycle_list->IsChecked(0));
    EXPECT_EQ(Included(), (std::vector<bool>{true, true, true, true, false, true}));
}

// A "Light Stimulus" cell takes the number typed into it; other text is refused when its edit
// ends, naming the column, and the cell and the group's light stimulus stay.
TEST_F(ERGModule, LightStimulusCellsTakeOnlyTypedNumbers)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    CSheet& table = *d.m_group_table;
    // Types into group 2's cell through the sheet's cell editor and ends the edit.
    const auto type = [&table](const wxString& text) {
        table.SetGridCursor(1, 0);
        table.EnableCellEditControl();
        ASSERT_TRUE(table.IsCellEditControlShown());
        wxGridCellEditor* editor = table.GetCellEditor(1, 0);
        auto* field = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        editor->DecRef();
        ASSERT_NE(field, nullptr);
        field->SetValue(text);
        table.DisableCellEditControl();
        testsupport::RunPendingEvents();
    };
    const auto light = [&] {
        wxCommandEvent view(wxEVT_MENU, CERGcalculationsdialog::ID_VIEW_LIGHT_AMP);
        d.GetEventHandler()->ProcessEvent(view);
        Settle();
        return d.m_row_values[1][CErgGroups::LIGHT];
    };
    for (const char* junk : {"abc", "", "7 cd"}) {
        SCOPED_TRACE(junk);
        testsupport::ScopedDialogExpectations expect;
        const std::string shown = *junk ? std::string("\"") + junk + "\" is not one. The field keeps its value."
                                        : std::string("the field was left empty. It keeps its value.");
        testsupport::ExpectMessageBox(wxID_OK, {.message = "\"Light Stimulus, row 2\" needs a number; " + shown});
        type(wxString::FromUTF8(junk));
        EXPECT_EQ(table.GetCellValue(1, 0), wxT("2"));
        EXPECT_EQ(light(), 2.0);
    }
    type(wxT("0.5"));
    EXPECT_EQ(light(), 0.5);
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    type(wxT("2,5"));
    EXPECT_EQ(table.GetCellValue(1, 0), wxT("2,5"));
    EXPECT_EQ(light(), 2.5);
}

TEST_F(ERGModule, BadRecordsOpenWithinTheControlsRanges)
{
    MakeSweeps();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    COfflineCalcData record;
    record.m_channels = {300, -1};
    record.m_params = {nan, -4, 1e12, 50, 7.5, -9, 1e9, 1, 2, 3};
    record.m_texts = std::vector<wxString>(9, wxT("note"));
    record.m_sweep_selection = std::vector<bool>(40, false);
    record.m_group_selection = {false};
    doc->SetAdvAnalysisTableSettings(8, record);
    CERGcalculationsdialog& d = Open();
    EXPECT_EQ(d.m_window_spins[0]->GetValue(), 10);
    EXPECT_EQ(d.m_window_spins[1]->GetValue(), 1);
    EXPECT_EQ(d.m_window_spins[2]->GetValue(), 10000);
    EXPECT_EQ(d.m_offset_spin->GetValue(), 10000);
    EXPECT_EQ(Included(), std::vector<bool>(6, false));
    EXPECT_FALSE(d.m_cycle_list->IsChecked(0));
    const COfflineCalcData* saved = d.GetAnalysisSettings();
    EXPECT_EQ(saved->m_channels, std::vector<int32_t>{0});
    EXPECT_EQ(saved->m_params.size(), 7u);
    EXPECT_EQ(saved->m_texts.size(), 9u);
}

// A sash dragged to either edge, or put there by a stored record, leaves each pane room for its
// sheet, lists and graph, so the pane can still be seen and its sash dragged back.
TEST_F(ERGModule, PanesKeepAUsableSizeAtEitherEdge)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    const int least = 90;
    for (wxSplitterWindow* splitter : {d.m_setup_splitter, d.m_module_splitter}) {
        SCOPED_TRACE(splitter->GetId());
        ASSERT_TRUE(splitter->IsSplit());
        const bool vertical = splitter->GetSplitMode() == wxSPLIT_VERTICAL;
        const auto extent = [vertical](wxWindow* pane) {
            return vertical ? pane->GetSize().GetWidth() : pane->GetSize().GetHeight();
        };
        for (int position : {0, 100000}) {
            splitter->SetSashPosition(position);
            EXPECT_GE(extent(splitter->GetWindow1()), least) << position;
            EXPECT_GE(extent(splitter->GetWindow2()), least) << position;
        }
    }
}

TEST_F(ERGModule, ViewsAndTheirGraphMenus)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    std::vector<std::vector<int>> menus;
    CCalculationsDialogBase::SetPopupHook([&](wxWindow&, wxMenu& menu) {
        std::vector<int> ids;
        for (wxMenuItem* item : menu.GetMenuItems())
            ids.push_back(item->GetId());
        menus.push_back(ids);
    });
    wxCommandEvent none;
    d.OnGraphMenu(none);
    SelectGroup(2); // "Waterfall"
    EXPECT_EQ(d.m_graph_view, CERGcalculationsdialog::GRAPH_WATERFALL);
    EXPECT_EQ(d.m_sweeps_list->GetCount(), 2u);
    EXPECT_EQ(d.m_trace_points.size(), 2u);
    wxCommandEvent light(wxEVT_MENU, CERGcalculationsdialog::ID_VIEW_LIGHT_AMP);
    d.GetEventHandler()->ProcessEvent(light);
    EXPECT_EQ(d.m_graph_view, CERGcalculationsdialog::GRAPH_LIGHT_AMP);
    EXPECT_EQ(d.m_light_points.size(), 2u);
    d.OnGraphMenu(none);
    ASSERT_EQ(menus.size(), 2u);
    const std::vector<int> common = {CCalculationsDialogBase::ID_COPY_GRAPH, CERGcalculationsdialog::ID_VIEW_ERG_GRAPH,
                                     CERGcalculationsdialog::ID_VIEW_LIGHT_AMP, CCalculationsDialogBase::ID_EXPORT_AVG};
    std::vector<int> erg = common;
    erg.push_back(CCalculationsDialogBase::ID_SET_Y_SCALE);
    erg.push_back(CCalculationsDialogBase::ID_AUTOSCALE_Y);
    EXPECT_EQ(menus[0], erg);
    EXPECT_EQ(menus[1], common);
    SelectGroup(0);
    EXPECT_EQ(d.m_graph_view, CERGcalculationsdialog::GRAPH_ERG);
}

// Sweep 6 (group 2's third, baseline 6) has no values over samples 100 to 149, a gap of the
// recording: its line, grey and highlighted black, breaks there and runs on either side of it.
TEST_F(ERGModule, ASweepsGapIsABreakInItsLine)
{
    MakeSweeps([](int b, int i) {
        return b == 5 && i >= 100 && i < 150 ? std::numeric_limits<float>::quiet_NaN() : ErgSample(b, i);
    });
    CERGcalculationsdialog& d = Open();
    ASSERT_EQ(d.m_sweeps_list->GetCount(), 3u);
    d.m_sweeps_list->SetSelection(2);
    wxCommandEvent pick(wxEVT_LISTBOX, CERGcalculationsdialog::ID_SWEEPS_LIST);
    pick.SetInt(2);
    pick.SetEventObject(d.m_sweeps_list);
    d.m_sweeps_list->GetEventHandler()->ProcessEvent(pick);
    Settle();
    testsupport::RunPendingEvents();
    const wxImage im = d.m_xy_graph->CopyImage();
    ASSERT_TRUE(im.IsOk());
    // The view spans samples 0 .. 200 across the plot; the highlighted sweep is its one black
    // line, at its baseline of 6 away from its waves (samples 20 and 80).
    const int w = im.GetWidth(), h = im.GetHeight();
    const auto Column = [w](int sample) { return static_cast<int>(std::lround(sample / 200.0 * (w - 1))); };
    const auto Is = [&im](int x, int y, const wxColour& colour) {
        return std::abs(im.GetRed(x, y) - colour.Red()) <= 24 && std::abs(im.GetGreen(x, y) - colour.Green()) <= 24 &&
               std::abs(im.GetBlue(x, y) - colour.Blue()) <= 24;
    };
    int row = -1;
    for (int y = 0; y < h && row < 0; ++y)
        if (Is(Column(50), y, *wxBLACK))
            row = y;
    ASSERT_GE(row, 0) << "no black line at sample 50";
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    const auto Shows = [&](int sample, const wxColour& colour) {
        for (int y = std::max(0, row - 2); y <= std::min(h - 1, row + 2); ++y)
            if (Is(Column(sample), y, colour))
                return true;
        return false;
    };
    for (const int sample : {10, 95, 155, 190}) {
        EXPECT_TRUE(Shows(sample, *wxBLACK)) << "sample " << sample;
    }
    for (int sample = 102; sample <= 147; sample += 5) {
        EXPECT_FALSE(Shows(sample, *wxBLACK)) << "sample " << sample;
        // Where the theme's grey stands apart from the white ground, the checked line breaks too.
        if (grey.Red() + grey.Green() + grey.Blue() < 3 * 255 - 60) {
            EXPECT_FALSE(Shows(sample, grey)) << "sample " << sample;
        }
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "erg_sweep_gap.png"));
}

TEST_F(ERGModule, ExportWritesTheAveragesOrNamesTheFileItCouldNotWrite)
{
    MakeSweeps();
    CERGcalculationsdialog& d = Open();
    wxString path = testsupport::U(dir.File("avg.csv"));
    d.ExportAvgData(path);
    const std::string text = testsupport::ReadAll(dir.File("avg.csv"));
    EXPECT_EQ(text.rfind("Average ERG Group Data\nGroup1,Group2,\n2.000000,5.000000,\n", 0), 0u) << text;

    // A folder that does not exist, and a full disk: a message naming the file; the old file stays.
    wxString bad = testsupport::U(dir.File("missing/avg.csv"));
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {"Could not write the file \"" + bad.utf8_string() + "\".",
                                                "Message Dialog"});
        d.ExportAvgData(bad);
    }
    EXPECT_FALSE(wxFileName::FileExists(bad));
    {
        CSafeSaveWriteLimit full_disk(10);
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {"Could not write the file \"" + path.utf8_string() + "\".",
                                                "Message Dialog"});
        d.ExportAvgData(path);
    }
    EXPECT_EQ(testsupport::ReadAll(dir.File("avg.csv")), text);
}

TEST_F(ERGModule, FrameCommandStoresTheRecordOnOkOnly)
{
    MakeSweeps();
    CWxChartDialogs program_dialogs;
    RegisterAnalysisModules(program_dialogs);
    Build().SetChartDialogs(&program_dialogs);
    wxString name = testsupport::U(dir.File("retina2.tvxdat"));
    doc->SetFileName(name);
    const COfflineCalcData before = doc->GetAdvAnalysisTableSettings(8);
    const auto fill = [](wxDialog& dlg) {
        auto& d = static_cast<CERGcalculationsdialog&>(dlg);
        testsupport::SetControlValue(d.m_window_spins[3], "120");
        testsupport::PumpUntil([&] { return !d.m_graph_pending && !d.m_recalc_pending; });
    };
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("ERG Calculations : retina2", fill, wxID_CANCEL);
        Send(ID_ERG_COMMAND);
    }
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(8), before);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("ERG Calculations : retina2", fill, wxID_OK);
        Send(ID_ERG_COMMAND);
    }
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(8);
    ASSERT_EQ(stored.m_params.size(), 7u);
    EXPECT_EQ(stored.m_params[3], 120.0);
    EXPECT_EQ(stored.m_sweep_selection, std::vector<bool>(6, true));
}
