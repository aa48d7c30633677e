// The analysis base dialog through a small test module: binding to the document, layout, the idle
// protocol, the results sheet and its menus, copies, exports, templates, table options, help page
// and trace colours; the table options dialog on its own; and the program's dispatch from analysis
// type to module dialog.
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CCalculationsDialogBase.h"
#include "analysis/ui/COfflineCalculationsOptionsDialog.h"

#include "analysis/ui/CycleTestModule.h"
#include "app/DocumentFixture.h"
#include "common/Events.h"
#include "common/Progress.h"
#include "common/SafeSave.h"
#include "common/TraceLog.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

using analysistest::CCycleTestModule;
using analysistest::ModuleOptions;
using testsupport::RunPendingEvents;

namespace {

// Turns a wxString into a UTF-8 std::string, so results compare directly with the narrow literals
// in the checks and print legibly when a check fails.
std::string BaseText(const wxString& s) { return s.utf8_string(); }

const char kBaseTemplateWildcard[] = "Tovix Analysis Template file (*.tvxatf)|*.tvxatf";

// Runs one idle pass synchronously: the event goes straight to the window's handler, so whatever
// the pending flags ask for has been done on return. No event loop has to become idle, which makes
// the number of passes in a test exact.
void SendBaseIdle(wxWindow* window)
{
    wxIdleEvent idle;
    window->GetEventHandler()->ProcessEvent(idle);
}

// The texts of the menu items the dialog popped up, one list per menu.
struct BasePopupRecorder
{
    BasePopupRecorder()
    {
        // The hook is set on the class, not on one dialog, and the lambda holds this recorder's
        // address. Create the recorder before the menus of interest open and keep it in place
        // while they do.
        CCalculationsDialogBase::SetPopupHook([this](wxWindow&, wxMenu& menu) {
            std::vector<std::string> items;
            for (wxMenuItem* item : menu.GetMenuItems())
                items.push_back(BaseText(item->GetItemLabelText()));
            menus.push_back(items);
        });
    }
    // Clearing the hook is required, because the lambda would otherwise keep pointing at a
    // destroyed recorder.
    ~BasePopupRecorder() { CCalculationsDialogBase::SetPopupHook(nullptr); }
    std::vector<std::vector<std::string>> menus;
};

// Owns the dialogs of a test. They are bound to the fixture's document through a plain pointer, so
// they have to be gone before the document is torn down; Open and Track put them on the list that
// TearDown works through.
class AnalysisBase : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
        // The file name matters to the checks: a bound dialog's title ends in its base name, so
        // "rat12.tvxdat" gives "Cycle Test : rat12".
        wxString name = testsupport::U(dir.File("rat12.tvxdat"));
        doc->SetFileName(name);
    }
    void TearDown() override
    {
        for (wxWindow* w : windows)
            w->Destroy();
        // Destroy() on a top-level window only schedules the deletion. Running the pending events
        // lets the dialogs really go while the document still exists; the base TearDown must come
        // after this.
        RunPendingEvents();
        DocumentTest::TearDown();
    }
    // A bound test module after its first idle pass (cursors over samples `first` .. `last`).
    CCycleTestModule* Open(const ModuleOptions& options = {}, int first = 0, int last = 999)
    {
        // Builds, registers, binds, places the cursors and then runs one idle pass, in that order.
        // Cursors placed before the pass are the ones the first calculation sees, so a test starts
        // with results for its range and with one recalculation counted.
        auto* d = new CCycleTestModule(nullptr, options);
        windows.push_back(d);
        d->UpdateDialogWithData(doc.get());
        // A module may be built without a raw graph; the helper then skips the cursors and leaves
        // the range to the module.
        if (d->m_raw_graph)
            d->m_raw_graph->SetCursors(static_cast<float>(first), static_cast<float>(last));
        SendBaseIdle(d);
        return d;
    }
    // Registers a dialog that a test builds itself, for instance to leave it unbound, and hands
    // back the same pointer with its own type.
    template <typename T> T* Track(T* window)
    {
        windows.push_back(window);
        return window;
    }
    std::vector<wxWindow*> windows;
};

// Coordinates are those of the sheet: row 0 holds the units, so the first result is row 1, and
// columns count the shown ones, not the module's full list.
wxString BaseCell(CCalculationsDialogBase* d, int r, int c) { return d->m_table->GetCellValue(r, c); }

} // namespace

TEST_F(AnalysisBase, BindingTakesNameFormatRecordAndTraceLine)
{
    const std::string log = dir.File("trace.log");
    // Set before the dialog is opened, since the line looked for at the end is written during
    // binding.
    SetTraceLogPath(testsupport::U(log));
    CDisplaySettings display = doc->GetDisplaySettings();
    display.m_data_precision = 3;
    doc->SetDisplaySettings(display);
    COfflineCalcData stored;
    stored.m_analysis_type = 2; // stored under type 6 with another type in it
    stored.m_columns.reset();
    // A mix on purpose: 2 and 3 are columns the module has, 40 lies beyond its five, and 127 is
    // the time-of-day flag rather than a column. Column 0 ("Sel") is left out.
    stored.m_columns.set(2).set(3).set(40).set(127);
    stored.m_params = {7.0};
    doc->SetAdvAnalysisTableSettings(6, stored);

    CCycleTestModule* d = Open();
    EXPECT_EQ(BaseText(d->GetTitle()), "Cycle Test : rat12");
    EXPECT_EQ(BaseText(d->m_number_format), "%.3f");
    // The slot the record is stored under wins over the type inside it: 2 was stored, 6 comes out.
    EXPECT_EQ(d->m_calc_data.m_analysis_type, 6);
    EXPECT_EQ(d->m_calc_data.m_params, std::vector<double>{7.0});
    std::bitset<128> shown;
    // From the stored bits {2, 3, 40, 127} the dialog keeps 2 and 3, drops 40 and 127, and adds 0,
    // because "Sel" is shown even when the record lacks it. That makes the three sheet columns
    // Sel, Period and Peak, so "Period" is at sheet position 1 though its bit is 2.
    shown.set(0).set(2).set(3);
    EXPECT_EQ(d->m_table_columns, shown);
    EXPECT_EQ(d->m_time_of_day, 0) << "the stored time mode is not taken at binding";
    EXPECT_EQ(d->m_table->GetNumberCols(), 3);
    EXPECT_EQ(BaseText(d->m_table->GetColLabelValue(1)), "Period");
    EXPECT_NE(testsupport::ReadAll(log).find("CCalculationsDialogBase::UpdateBaseDialogWithData entered\n"),
              std::string::npos);
    // OK hands back the record with the module's set-up values.
    d->m_amplitude->SetValue(9);
    EXPECT_EQ(d->GetAnalysisSettings()->m_params, std::vector<double>{9.0});
}

TEST_F(AnalysisBase, LayoutButtonsAndOptionalParts)
{
    CCycleTestModule* d = Open();
    EXPECT_NE(d->FindWindow(CCalculationsDialogBase::ID_TOP_SPLITTER), nullptr);
    // Finds the hint by its exact label among the dialog's controls, since it is looked up without
    // an id. The dynamic_cast passes over controls that are not static texts.
    auto has_hint = [](wxWindow* w) {
        return testsupport::FindNthControl(
                   *w,
                   [](wxWindow* c) {
                       auto* t = dynamic_cast<wxStaticText*>(c);
                       return t && t->GetLabel() == wxT("Using the 2 cursors, select a region to analyse");
                   },
                   0) != nullptr;
    };
    EXPECT_TRUE(has_hint(d));
    // Parallel to the labels below: entry i of one belongs to entry i of the other. The first six
    // are the dialog's own buttons, and the order check further down relies on them coming first.
    const int ids[] = {CCalculationsDialogBase::ID_COPY,          CCalculationsDialogBase::ID_EXPORT,
                       CCalculationsDialogBase::ID_ALGORITHMS,    CCalculationsDialogBase::ID_TABLE_OPTIONS,
                       CCalculationsDialogBase::ID_LOAD_TEMPLATE, CCalculationsDialogBase::ID_SAVE_TEMPLATE,
                       wxID_CANCEL,                               wxID_OK};
    const char* labels[] = {"Copy", "Export", "Algorithms", "Table Options", "Load Template", "Save Template",
                            "Cancel", "OK"};
    std::vector<wxWindow*> order;
    for (size_t i = 0; i < 8; ++i) {
        auto* button = testsupport::FindControl<wxButton>(*d, ids[i]);
        ASSERT_NE(button, nullptr) << labels[i];
        EXPECT_EQ(BaseText(button->GetLabelText()), labels[i]);
        order.push_back(button);
    }
    // The six buttons come in creation order, before the standard ones.
    const wxWindowList& children = d->GetChildren();
    for (size_t i = 0; i + 1 < 6; ++i)
        EXPECT_LT(children.IndexOf(order[i]), children.IndexOf(order[i + 1]));

    // Without the top splitter and the hint the module still has to calculate, which the row count
    // below confirms.
    CCycleTestModule* bare = Open({6, false, false, true});
    EXPECT_EQ(bare->FindWindow(CCalculationsDialogBase::ID_TOP_SPLITTER), nullptr);
    EXPECT_EQ(bare->m_top_splitter, nullptr);
    EXPECT_FALSE(has_hint(bare));
    EXPECT_GT(bare->m_num_rows, 0);

    CCycleTestModule* tableless = Open({6, true, true, true});
    EXPECT_EQ(tableless->m_table, nullptr);
    EXPECT_FALSE(tableless->m_table_splitter->IsSplit());
    // The results table is kept apart from the sheet control, so it is filled even when there is
    // no sheet. Its rows are the units row, one per result and six summary rows.
    EXPECT_EQ(tableless->GetResultsTable().Rows(), tableless->m_num_rows + 1 + 6);
}

TEST_F(AnalysisBase, OpensNoSmallerThanItsPanesNeedAndWithinTheScreen)
{
    // Not bound to a document: opening at a size has to work from the panes alone.
    CCycleTestModule* d = Track(new CCycleTestModule(nullptr));
    const wxRect screen = wxDisplay(d).GetClientArea();
    // A size stored or asked for below what the panes need opens at the least size, which holds
    // every pane's controls.
    d->OpenAt(wxSize(200, 150));
    EXPECT_EQ(d->GetSize(), d->GetMinSize());
    EXPECT_GE(d->m_setup_panel->GetMinSize().x, d->m_setup_panel->GetSizer()->GetMinSize().x);
    EXPECT_GE(d->m_setup_panel->GetMinSize().y, d->m_setup_panel->GetSizer()->GetMinSize().y);
    d->Show();
    // Pane sizes mean something only after the shown window has been laid out, so the checks on
    // them wait for that.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d));
    testsupport::ExpectNothingCutOff(*d, "module at its least size");
    for (wxSplitterWindow* splitter : {d->m_top_splitter, d->m_table_splitter, d->m_setup_splitter}) {
        if (!splitter)
            continue;
        // The second window of a splitter that is not split is null, hence the test on the pane.
        for (wxWindow* pane : {splitter->GetWindow1(), splitter->GetWindow2()})
            if (pane) {
                EXPECT_GE(pane->GetSize().x, pane->GetMinSize().x);
                EXPECT_GE(pane->GetSize().y, pane->GetMinSize().y);
            }
    }
    // One larger than the screen opens within it.
    d->OpenAt(wxSize(9000, 7000));
    EXPECT_TRUE(screen.Contains(d->GetRect()));
    // The request of 9000 by 7000 is cut down to the screen's client area exactly, not merely to
    // something that fits.
    EXPECT_EQ(d->GetSize(), screen.GetSize());
}

TEST_F(AnalysisBase, MinorGridFromTheDocumentElseTheShownDisplay)
{
    // The using-declarations take over the module's constructors and make ApplyDisplayMinorGrid
    // callable from the test.
    struct GridModule : CCycleTestModule
    {
        using CCycleTestModule::CCycleTestModule;
        using CCalculationsDialogBase::ApplyDisplayMinorGrid;
    };
    CDisplaySettings document_display = doc->GetDisplaySettings();
    document_display.m_num_minor_divisions = 7;
    doc->SetDisplaySettings(document_display);
    CDisplaySettings shown_display;
    shown_display.m_num_minor_divisions = 3;
    // The shown display is a static pointer shared by the whole test program. It is put back at
    // the end, and the loop uses EXPECT checks alone, so a failed one does not skip that.
    CDisplaySettings* const kept = CDisplayChannel::p_display_settings;

    struct Case
    {
        bool bound;
        CDisplaySettings* shown;
        int expected;
    };
    // The document wins when there is one; the shown display serves a dialog without document;
    // with neither the axes keep what they had (2 here).
    for (const Case& c : {Case{true, nullptr, 7}, Case{true, &shown_display, 7}, Case{false, &shown_display, 3},
                          Case{false, nullptr, 2}}) {
        auto* d = Track(new GridModule(nullptr));
        if (c.bound)
            d->UpdateDialogWithData(doc.get());
        // Set after binding, so that 2 is a marker: a later 7 or 3 must come from
        // ApplyDisplayMinorGrid, and a 2 that stays shows that it left the axes alone.
        d->m_x_axis->SetMinorGrid(2, false);
        d->m_y_axis->SetMinorGrid(2, false);
        CDisplayChannel::p_display_settings = c.shown;
        d->ApplyDisplayMinorGrid();
        EXPECT_EQ(d->m_x_axis->GetMinorDivisions(), c.expected) << c.bound << " " << (c.shown != nullptr);
        EXPECT_EQ(d->m_y_axis->GetMinorDivisions(), c.expected) << c.bound << " " << (c.shown != nullptr);
    }
    CDisplayChannel::p_display_settings = kept;
}

TEST_F(AnalysisBase, BaseLoadParameterDataSaysNotYetImplemented)
{
    testsupport::ScopedDialogExpectations expect;
    auto* d = Track(new CCalculationsDialogBase(nullptr, wxID_ANY, wxT("Base")));
    // Queued before the call, because the message box is modal and LoadParameterData does not
    // return until it has been answered.
    testsupport::ExpectMessageBox(wxID_OK, {"Not Yet Implemented\n", "Message Dialog"});
    d->LoadParameterData();
}

TEST_F(AnalysisBase, IdlePassRunsOneRecalculationPerBurst)
{
    CCycleTestModule* d = Open();
    ASSERT_EQ(d->recalcs, 1);
    ASSERT_EQ(d->graph_updates, 1);
    // Handlers do no calculating themselves; they raise m_recalc_pending, and the idle pass does
    // the work once and clears it. Twenty moves therefore cost a single recalculation, taking the
    // count from 1 to 2.
    for (int i = 0; i < 20; ++i) {
        wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CCalculationsDialogBase::ID_RAW_GRAPH);
        d->m_raw_graph->GetEventHandler()->ProcessEvent(moved);
    }
    EXPECT_EQ(d->recalcs, 1) << "moves only raise the flag";
    SendBaseIdle(d);
    EXPECT_EQ(d->recalcs, 2);
    EXPECT_EQ(d->graph_updates, 2);
    // With no flag raised, an idle pass must do nothing; otherwise the dialog would recalculate
    // whenever the program is idle.
    SendBaseIdle(d);
    EXPECT_EQ(d->recalcs, 2);

    // Ticking a cycle-list item asks for the graph and table only.
    d->m_cycle_list->Check(1, false);
    // Check() changes the tick without sending an event, so the test sends the one a user's click
    // would cause, with the item's index as its integer.
    wxCommandEvent toggled(wxEVT_CHECKLISTBOX, CCalculationsDialogBase::ID_CYCLE_LIST);
    toggled.SetInt(1);
    d->m_cycle_list->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_TRUE(d->m_graph_pending);
    EXPECT_FALSE(d->m_recalc_pending);
    SendBaseIdle(d);
    EXPECT_EQ(d->recalcs, 2);
    EXPECT_EQ(d->graph_updates, 3);
    // The unticked row says "No" (sheet row 2, below the units row) and keeps its values.
    EXPECT_EQ(BaseText(BaseCell(d, 2, 0)), "No");
    EXPECT_EQ(BaseText(BaseCell(d, 2, 2)), "0.100");
    // An unticked row stays in the sheet but is left out of the summary: of 9 cycles, 8 are
    // counted.
    EXPECT_EQ(d->GetResultsTable().StatsOf(2).count, d->m_num_rows - 1);

    // A spin change recalculates at the next pass.
    d->m_amplitude->SetValue(4);
    // Setting the value from code sends no spin event either, so it is sent by hand. The test
    // stops at the raised flag; what a pass does with it is checked above.
    wxSpinEvent spun(wxEVT_SPINCTRL, CCycleTestModule::ID_AMPLITUDE);
    d->m_amplitude->GetEventHandler()->ProcessEvent(spun);
    EXPECT_TRUE(d->m_recalc_pending);
}

TEST_F(AnalysisBase, LaterFillsWidenColumnsTheirNumbersOutgrowAndKeepWiderOnes)
{
    CCycleTestModule* d = Open();
    CSheet* t = d->m_table;
    // The first fills sized the columns; the user widens the "Period" column by hand.
    d->m_autosize_countdown = 0;
    const int period = 1;
    const int peak = 3;
    // Wide enough for any number in this column, so the 300 must still be there at the end.
    t->SetColWidth(period, 300);
    const int peak_width = t->GetColWidth(peak);
    // Numbers far wider than the ones the columns were sized for.
    for (std::vector<double>& row : d->m_row_values)
        row[static_cast<size_t>(peak)] = 123456789012.5;
    d->CalculateMeanSd();
    const wxString wide = t->GetCellValue(1, peak);
    // The value has 12 digits before the point, so a text longer than 12 characters proves that
    // the big number with its decimals reached the sheet.
    ASSERT_GT(wide.length(), 12u) << BaseText(wide);
    // Measures the text in the sheet's own cell font, so that the column width is compared with
    // the pixels the number really takes.
    wxClientDC dc(t->GetGridWindow());
    dc.SetFont(t->GetDefaultCellFont());
    EXPECT_GT(t->GetColWidth(peak), peak_width);
    EXPECT_GE(t->GetColWidth(peak), dc.GetTextExtent(wide).x);
    EXPECT_EQ(t->GetColWidth(period), 300);
}

TEST_F(AnalysisBase, SheetLayoutAndStatusText)
{
    CCycleTestModule* d = Open();
    const int rows = d->m_num_rows;
    ASSERT_EQ(rows, 9);
    CSheet* t = d->m_table;
    // One units row, 9 results and six summary rows: 16 in all. The summary starts at row 1 +
    // rows, and its last row, "Min", is at 1 + rows + 5 = 15.
    EXPECT_EQ(t->GetNumberRows(), rows + 1 + 6);
    EXPECT_EQ(BaseText(t->GetCornerLabelValue()), "*");
    EXPECT_EQ(BaseText(t->GetColLabelValue(0)), "Sel");
    EXPECT_EQ(BaseText(t->GetColLabelValue(3)), "Peak");
    EXPECT_EQ(BaseText(t->GetRowLabelValue(0)), "units");
    EXPECT_EQ(BaseText(t->GetRowLabelValue(1)), "1");
    EXPECT_EQ(BaseText(t->GetCellValue(0, 3)), "V");
    EXPECT_EQ(BaseText(t->GetCellValue(1, 0)), "Yes");
    // Row 2 is the second cycle. It starts 0.1 s after the first, and times count from the start
    // of the selection.
    EXPECT_EQ(BaseText(t->GetCellValue(2, 1)), "0.100");
    EXPECT_EQ(BaseText(t->GetCellValue(1 + rows + 1, 0)), "#");
    EXPECT_EQ(BaseText(t->GetCellValue(1 + rows + 1, 2)), "9");
    EXPECT_EQ(BaseText(t->GetCellValue(1 + rows + 5, 0)), "Min");
    EXPECT_EQ(BaseText(d->m_status_text->GetLabel()), "Found 9 cycles");
    // A progress run shows the gauge and "Stop", and holds the rest of the dialog still.
    CProgress* progress = d->GetProgress();
    wxWindow* copy = d->FindWindow(CCalculationsDialogBase::ID_COPY);
    // The first value of zero or more starts a run: the gauge and the stop button appear and the
    // other controls are disabled. A value of -1 ends it and undoes both.
    progress->SetGaugeValue(40);
    EXPECT_TRUE(d->m_status_gauge->IsShown());
    EXPECT_TRUE(d->m_status_stop->IsShown());
    EXPECT_EQ(d->m_status_gauge->GetValue(), 40);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_FALSE(progress->IsCancelRequested());
    // The stop button does not end the run; it only records the request, which the calculation has
    // to poll. Ending the run also clears it.
    EXPECT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_STATUS_STOP));
    EXPECT_TRUE(progress->IsCancelRequested());
    progress->SetGaugeValue(-1);
    EXPECT_FALSE(d->m_status_gauge->IsShown());
    EXPECT_FALSE(d->m_status_stop->IsShown());
    EXPECT_TRUE(copy->IsEnabled());
    EXPECT_FALSE(progress->IsCancelRequested()) << "a new run starts without the old request";
    // A run left open ends at the next idle pass.
    progress->SetGaugeValue(5);
    SendBaseIdle(d);
    EXPECT_FALSE(d->m_status_gauge->IsShown());
    EXPECT_TRUE(copy->IsEnabled());
    // A refill with fewer rows shrinks the sheet.
    d->m_raw_graph->SetCursors(0.0f, 350.0f);
    d->m_recalc_pending = true;
    SendBaseIdle(d);
    EXPECT_EQ(t->GetNumberRows(), 3 + 1 + 6);
}

TEST_F(AnalysisBase, MenusOnlyWhereTheyBelong)
{
    // Created before the dialog so that its hook is in place for the first menu.
    BasePopupRecorder popups;
    CCycleTestModule* d = Open();
    // The id in the event decides: a context menu asked for over the raw graph opens nothing,
    // while the same event with the result graph's id does.
    wxContextMenuEvent elsewhere(wxEVT_CONTEXT_MENU, CCalculationsDialogBase::ID_RAW_GRAPH);
    d->GetEventHandler()->ProcessEvent(elsewhere);
    EXPECT_TRUE(popups.menus.empty());
    wxContextMenuEvent on_graph(wxEVT_CONTEXT_MENU, CCalculationsDialogBase::ID_XY_GRAPH);
    d->GetEventHandler()->ProcessEvent(on_graph);
    ASSERT_EQ(popups.menus.size(), 1u);
    EXPECT_EQ(popups.menus[0].front(), "Copy Graph");
    EXPECT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_GRAPH_MENU_BUTTON));
    EXPECT_EQ(d->graph_menus, 2);
    // A right click on the canvas itself: the canvas keeps its mouse events, the base still opens
    // the menu (once).
    wxMouseEvent released(wxEVT_RIGHT_UP);
    // Names the canvas as the source, as a real click does, since the event is built by hand.
    released.SetEventObject(d->m_xy_graph);
    d->m_xy_graph->GetEventHandler()->ProcessEvent(released);
    EXPECT_EQ(d->graph_menus, 3);
    // Three graph menus are recorded by now. Dropping the last leaves two, so the sheet's menu
    // becomes entry 2 and the size 3 in the checks below.
    popups.menus.pop_back();

    const std::vector<std::string> sheet_menu = {"AutoSize", "Copy Selection"};
    wxGridEvent right(CCalculationsDialogBase::ID_TABLE, wxEVT_GRID_CELL_RIGHT_CLICK, d->m_table, 2, 2);
    d->GetEventHandler()->ProcessEvent(right);
    ASSERT_EQ(popups.menus.size(), 3u);
    EXPECT_EQ(popups.menus[2], sheet_menu);
    // In label events -1 stands for the label strip: (-1, 2) is a column label and (3, -1) a row
    // label, which open nothing. The corner, (-1, -1), opens the same menu as a right click on a
    // cell.
    wxGridEvent column_label(CCalculationsDialogBase::ID_TABLE, wxEVT_SHEET_LABEL_LEFT_DOWN, d->m_table, -1, 2);
    d->GetEventHandler()->ProcessEvent(column_label);
    wxGridEvent row_label(CCalculationsDialogBase::ID_TABLE, wxEVT_SHEET_LABEL_LEFT_DOWN, d->m_table, 3, -1);
    d->GetEventHandler()->ProcessEvent(row_label);
    EXPECT_EQ(popups.menus.size(), 3u);
    wxGridEvent corner(CCalculationsDialogBase::ID_TABLE, wxEVT_SHEET_LABEL_LEFT_DOWN, d->m_table, -1, -1);
    d->GetEventHandler()->ProcessEvent(corner);
    ASSERT_EQ(popups.menus.size(), 4u);
    EXPECT_EQ(popups.menus[3], sheet_menu);
}

TEST_F(AnalysisBase, CopiesThroughTheClipboard)
{
    // The short range gives 3 cycles, few enough to write the expected text out.
    CCycleTestModule* d = Open({}, 0, 350);
    d->Show();
    RunPendingEvents();
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_COPY));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    const std::string copied = BaseText(data.GetText());
    // rfind with position 0 tests for a prefix: title line, column labels, units, then the first
    // result. The units line starts with a tab because "Sel" has no unit.
    EXPECT_EQ(copied.rfind("Cycle Test : rat12\nSel\tTime\tPeriod\tPeak\tMin\n\ts\ts\tV\tV\nYes\t0.000\t0.100\t2.000\t"
                           "-2.000\n",
                           0),
              0u)
        << copied;
    EXPECT_NE(copied.find("\nMean\t\t0.100\t2.000\t-2.000\n"), std::string::npos);
    // The last ten characters: two line feeds, the six letters of "Cycles", a tab and the count.
    EXPECT_EQ(copied.substr(copied.size() - 10), "\n\nCycles\t3");

    // Copy Selection over columns 2 to 4: their labels, each followed by a tab.
    d->m_table->ClearSelection();
    // Rows 1 to 2 and columns 2 to 4, corners included. Row 1 is the first result, so the units
    // row is not in the text.
    d->m_table->SelectBlock(1, 2, 2, 4);
    EXPECT_EQ(BaseText(d->BuildSelectionText()), "Period\tPeak\tMin\t\n0.100\t2.000\t-2.000\n0.100\t2.000\t-2.000\n");
    // Without a selection: the cursor cell alone, no header line.
    d->m_table->ClearSelection();
    d->m_table->SetGridCursor(2, 1);
    // Row 2, column 1 is the start time of the second cycle.
    EXPECT_EQ(BaseText(d->BuildSelectionText()), "0.100\n");
}

TEST_F(AnalysisBase, ExportsTextAndImagesByFilter)
{
    testsupport::ScopedDialogExpectations expect;
    CCycleTestModule* d = Open({}, 0, 350);
    d->m_report = wxT("Report\tline\n");
    d->Show();
    // The image exports take their size from the graph panel, so it must have a real size before
    // the first one.
    ASSERT_TRUE(testsupport::PumpUntil([d] { return d->m_graph_panel->GetClientSize().x > 0; }));
    RunPendingEvents();
    // The position in this list is the filter number used below: 0 is tab-separated text, 1
    // comma-separated, 2 PNG and 3 JPEG.
    const std::string wildcard = "Tab Separated Text File (*.txt)|*.txt | Comma Separated Text File (*.csv)|*.csv | "
                                 "Graph image (*.png)|*.png | Graph image (*.jpg)|*.jpg";
    // Queues the file dialog, and for an expected failure also the error box that follows it,
    // before the click that opens them. The ASSERT inside leaves the lambda, not the test, so the
    // checks after a call still run.
    auto export_as = [&](const std::string& path, int filter, bool fails = false) {
        testsupport::ExpectFileDialog(path, {true, wildcard, filter});
        if (fails)
            testsupport::ExpectMessageBox(wxID_OK, {"The file could not be written:\n" + path, "Message Dialog"});
        ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_EXPORT));
    };

    const std::string csv = dir.File("cycles.csv");
    export_as(csv, 1);
    EXPECT_EQ(testsupport::ReadAll(csv),
              testsupport::ReadAll(std::string(PLOTRELLA_SOURCE_DIR) + "/tests/analysis/data/cycles-export.csv"));
    const std::string txt = dir.File("cycles.txt");
    export_as(txt, 0);
    // The text file carries the same text as the copy function builds, read back as UTF-8.
    EXPECT_EQ(wxString::FromUTF8(testsupport::ReadAll(txt)), d->BuildCopyText(false));

    const wxSize panel = d->m_graph_panel->GetClientSize();
    const std::string png = dir.File("graph.png");
    export_as(png, 2);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(testsupport::U(png), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), panel);
    // The filter decides: JPEG bytes under a PNG name. (The native chooser renames the file to
    // its filter's extension when the filter changes, so this case is written directly.)
    const std::string jpeg = dir.File("graph-jpeg.png");
    ASSERT_TRUE(d->ExportTo(testsupport::U(jpeg), 3));
    const std::string bytes = testsupport::ReadAll(jpeg);
    ASSERT_GT(bytes.size(), 2u);
    // JPEG data starts with the bytes FF D8. The cast is needed because char may be signed, in
    // which case FF would compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    ASSERT_TRUE(image.LoadFile(testsupport::U(jpeg), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(image.GetSize(), panel);

    // A full disk: an error box naming the file, and no file. A folder that does not exist (the
    // chooser offers none, so it is written directly): no claim of success.
    {
        // In force for this block only. The limit is smaller than the export, so writing starts
        // and then fails; the half-written file must not be left behind.
        CSafeSaveWriteLimit full(16);
        const std::string partial = dir.File("full.csv");
        export_as(partial, 1, true);
        EXPECT_FALSE(wxFileName::FileExists(testsupport::U(partial)));
    }
    const std::string missing = dir.File("no-such-folder/cycles.txt");
    EXPECT_FALSE(d->ExportTo(testsupport::U(missing), 0));
    EXPECT_FALSE(d->ExportTo(testsupport::U(missing), 2));
    EXPECT_FALSE(wxFileName::FileExists(testsupport::U(missing)));

    // The averaged-cycle export hands the module the chosen path.
    testsupport::ExpectFileDialog(dir.File("avg.txt"), {true, std::string("Tab Separated Text File (*.txt)|*.txt | "
                                                                          "Comma Separated Text File (*.csv)|*.csv ")});
    wxCommandEvent avg(wxEVT_MENU, CCalculationsDialogBase::ID_EXPORT_AVG);
    d->GetEventHandler()->ProcessEvent(avg);
    ASSERT_EQ(d->avg_paths.size(), 1u);
    EXPECT_EQ(BaseText(d->avg_paths[0]), dir.File("avg.txt"));
}

TEST_F(AnalysisBase, TemplatesRoundTripAndRefuseOthers)
{
    testsupport::ScopedDialogExpectations expect;
    CCycleTestModule* d = Open();
    // Time of day and no "Peak" column through the table options, amplitude 3.
    testsupport::ExpectDialog(
        "Offline Calculations Options Dialog",
        [](wxDialog& dialog) {
            // The list leaves out "Sel", so its entry i stands for column i + 1: deselecting entry
            // 2 hides column 3, "Peak".
            auto* list = testsupport::FindControl<wxListBox>(dialog, COfflineCalculationsOptionsDialog::ID_PARAM_LIST);
            list->Deselect(2);
            testsupport::SetControlValue(dialog.FindWindow(COfflineCalculationsOptionsDialog::ID_TIME_MODE),
                                         "Display Time of Day");
        },
        wxID_OK);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_TABLE_OPTIONS));
    // Changes the control alone. Saving has to collect the value from it, which shows when the
    // template later brings back 3.
    d->m_amplitude->SetValue(3);
    const std::string path = dir.File("cycles.tvxatf");
    testsupport::ExpectFileDialog(path, {true, std::string(kBaseTemplateWildcard)});
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_SAVE_TEMPLATE));
    // A copy by value, taken after saving. It is the reference for the loads below, whatever they
    // do to the dialog's record.
    const COfflineCalcData saved = d->m_calc_data;
    wxMemoryOutputStream block;
    // The template file must be byte for byte what the record writes for itself, with nothing
    // before or after it.
    saved.WriteHeader(block);
    std::string expected(block.GetLength(), '\0');
    block.CopyTo(expected.data(), expected.size());
    EXPECT_EQ(testsupport::ReadAll(path), expected);

    // Back to every column, seconds, amplitude 5; then the template restores them.
    testsupport::ExpectDialog(
        "Offline Calculations Options Dialog",
        [](wxDialog& dialog) {
            auto* list = testsupport::FindControl<wxListBox>(dialog, COfflineCalculationsOptionsDialog::ID_PARAM_LIST);
            for (unsigned i = 0; i < list->GetCount(); ++i)
                list->SetSelection(static_cast<int>(i));
            testsupport::SetControlValue(dialog.FindWindow(COfflineCalculationsOptionsDialog::ID_TIME_MODE),
                                         "Display Time from Selection Start");
        },
        wxID_OK);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_TABLE_OPTIONS));
    // Column choice, time mode and amplitude now all differ from the template, so each check after
    // loading can pass only if the template restored that part.
    d->m_amplitude->SetValue(5);
    ASSERT_EQ(d->m_time_of_day, 0);
    testsupport::ExpectFileDialog(path, {false, std::string(kBaseTemplateWildcard)});
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_LOAD_TEMPLATE));
    EXPECT_EQ(d->m_calc_data, saved);
    EXPECT_EQ(d->m_time_of_day, 1);
    EXPECT_EQ(d->m_amplitude->GetValue(), 3);
    EXPECT_FALSE(d->m_table_columns.test(3));
    // Loading updates the record and the controls; the sheet is checked after an idle pass.
    SendBaseIdle(d);
    EXPECT_EQ(BaseText(BaseCell(d, 1, 1)), "2024-01-15 10:00:00.000");
    // With Peak hidden the columns are Sel, Time, Period and Min, so Min is at sheet position 3.
    // Its -3.000 also shows that the results were calculated with the restored amplitude.
    EXPECT_EQ(BaseText(BaseCell(d, 1, 3)), "-3.000") << "the Min column follows Period now";

    // Another module's template, a file without a record and a folder: refused, nothing changes.
    COfflineCalcData other;
    other.m_analysis_type = 3;
    other.m_params = {50.0};
    const std::string other_path = dir.File("other.tvxatf");
    ASSERT_TRUE(WriteAnalysisTemplate(testsupport::U(other_path), other));
    const std::string empty_path = dir.File("empty.tvxatf");
    doctest::WriteAll(empty_path, "no record here\n");
    const std::string folder = dir.File("folder.tvxatf");
    wxFileName::Mkdir(testsupport::U(folder));
    // The three cases share one message, because what can be read from them does not give this
    // module's type. Record and control are both checked, since a refusal must come before either
    // is touched.
    for (const std::string& bad : {other_path, empty_path, folder}) {
        testsupport::ExpectFileDialog(bad);
        testsupport::ExpectMessageBox(
            wxID_OK, {"Error Loading Analysis Template file: \n\t Analysis types do not match.\n", "Message Dialog"});
        ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_LOAD_TEMPLATE));
        EXPECT_EQ(d->m_calc_data, saved) << bad;
        EXPECT_EQ(d->m_amplitude->GetValue(), 3) << bad;
    }

    // This module's block cut after its head line: the record's reader takes what is there (type
    // and columns), the module keeps its value where the list is missing.
    const std::string truncated_path = dir.File("truncated.tvxatf");
    // Keeps the block up to and including its first line feed.
    doctest::WriteAll(truncated_path, expected.substr(0, expected.find('\n') + 1));
    // Neither the saved 3 nor the earlier 5, so a 4 after loading proves that the empty parameter
    // list left the control alone.
    d->m_amplitude->SetValue(4);
    testsupport::ExpectFileDialog(truncated_path);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_LOAD_TEMPLATE));
    EXPECT_EQ(d->m_calc_data.m_analysis_type, 6);
    EXPECT_EQ(d->m_calc_data.m_columns, saved.m_columns);
    EXPECT_TRUE(d->m_calc_data.m_params.empty());
    EXPECT_EQ(d->m_amplitude->GetValue(), 4);
}

TEST_F(AnalysisBase, TableOptionsThroughTheBase)
{
    testsupport::ScopedDialogExpectations expect;
    CCycleTestModule* d = Open({}, 0, 350);
    const int columns = d->m_table->GetNumberCols();
    // A fresh record: every item selected and time from the selection start; Cancel changes nothing.
    testsupport::ExpectDialog(
        "Offline Calculations Options Dialog",
        [](wxDialog& dialog) {
            auto* list = testsupport::FindControl<wxListBox>(dialog, COfflineCalculationsOptionsDialog::ID_PARAM_LIST);
            ASSERT_EQ(list->GetCount(), 4u);
            for (unsigned i = 0; i < 4; ++i)
                EXPECT_TRUE(list->IsSelected(static_cast<int>(i)));
            auto* mode = testsupport::FindControl<wxComboBox>(dialog, COfflineCalculationsOptionsDialog::ID_TIME_MODE);
            EXPECT_EQ(mode->GetSelection(), 0);
            // Real changes, made so that Cancel has something to throw away.
            list->DeselectAll();
            mode->SetSelection(1);
        },
        wxID_CANCEL);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_TABLE_OPTIONS));
    EXPECT_EQ(d->m_table->GetNumberCols(), columns);
    EXPECT_EQ(d->m_time_of_day, 0);
    EXPECT_EQ(BaseText(BaseCell(d, 1, 1)), "0.000");

    // Deselecting every item leaves "Sel" alone, with the summary labels.
    testsupport::ExpectDialog(
        "Offline Calculations Options Dialog",
        [](wxDialog& dialog) {
            testsupport::FindControl<wxListBox>(dialog, COfflineCalculationsOptionsDialog::ID_PARAM_LIST)->DeselectAll();
        },
        wxID_OK);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_TABLE_OPTIONS));
    EXPECT_EQ(d->m_table->GetNumberCols(), 1);
    std::bitset<128> only_sel;
    only_sel.set(0);
    // Bit 0 stays set although the list was emptied, because "Sel" is not among its entries. Bit
    // 127 is clear, as the time mode is still from the selection start.
    EXPECT_EQ(d->m_calc_data.m_columns, only_sel);
    // One units row and 3 results put the summary at row 4; "Mean" is its third row, at 6.
    EXPECT_EQ(BaseText(BaseCell(d, 1 + 3 + 2, 0)), "Mean");

    // Every item back with the time of day: the time column shows dates at once.
    testsupport::ExpectDialog(
        "Offline Calculations Options Dialog",
        [](wxDialog& dialog) {
            auto* list = testsupport::FindControl<wxListBox>(dialog, COfflineCalculationsOptionsDialog::ID_PARAM_LIST);
            // The dialog starts from the record just accepted, so the emptied choice is what it
            // shows.
            EXPECT_FALSE(list->IsSelected(0));
            for (unsigned i = 0; i < list->GetCount(); ++i)
                list->SetSelection(static_cast<int>(i));
            testsupport::SetControlValue(dialog.FindWindow(COfflineCalculationsOptionsDialog::ID_TIME_MODE),
                                         "Display Time of Day");
        },
        wxID_OK);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_TABLE_OPTIONS));
    EXPECT_EQ(d->m_time_of_day, 1);
    // The time mode travels in the column set: bit 127 is set for time of day.
    EXPECT_TRUE(d->m_calc_data.m_columns.test(127));
    // Row 2 is the second cycle, 0.1 s after the recording's 10:00:00.000.
    EXPECT_EQ(BaseText(BaseCell(d, 2, 1)), "2024-01-15 10:00:00.100");
    EXPECT_EQ(BaseText(BaseCell(d, 1 + 3 + 2, 1)), "") << "no mean of times of day";
}

TEST_F(AnalysisBase, HelpPageAndTraceColours)
{
    testsupport::ScopedDialogExpectations expect;
    CCycleTestModule* d = Open();
    testsupport::ExpectDialog(
        "Html Dialog", [](wxDialog& dialog) { EXPECT_EQ(dialog.GetSize(), wxSize(800, 600)); }, wxID_OK);
    ASSERT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_ALGORITHMS));

    // Sends the grid event straight to the dialog, so a row can be named without working out where
    // it is on the screen.
    auto double_click = [d](int row) {
        wxGridEvent click(CCalculationsDialogBase::ID_TRACE_TABLE, wxEVT_GRID_CELL_LEFT_DCLICK, d->m_trace_table, row,
                          1);
        d->GetEventHandler()->ProcessEvent(click);
    };
    // A baseline, since opening may already have counted saves; the checks below look at the
    // difference.
    const int saves = d->saves;
    // Cleared so that a raised flag afterwards can come only from the colour choice.
    d->m_graph_pending = false;
    testsupport::ExpectDialog(
        "Choose the Graph Color",
        [](wxDialog& dialog) {
            testsupport::SetColourDialogColour(static_cast<wxColourDialog&>(dialog), wxColour(10, 200, 30));
        },
        wxID_CANCEL);
    // The dialog was given a new colour but cancelled: the trace stays red, nothing is redrawn and
    // nothing is saved.
    double_click(1);
    EXPECT_EQ(d->m_trace_colours[1], *wxRED);
    EXPECT_FALSE(d->m_graph_pending);
    EXPECT_EQ(d->saves, saves);

    testsupport::ExpectDialog(
        "Choose the Graph Color",
        [](wxDialog& dialog) {
            testsupport::SetColourDialogColour(static_cast<wxColourDialog&>(dialog), wxColour(10, 200, 30));
        },
        wxID_OK);
    double_click(1);
    EXPECT_EQ(d->m_trace_colours[1], wxColour(10, 200, 30));
    EXPECT_EQ(d->m_trace_table->GetCellBackgroundColour(1, 1), wxColour(10, 200, 30));
    EXPECT_TRUE(d->m_graph_pending);
    EXPECT_EQ(d->saves, saves + 1);
    // A row without a trace opens nothing.
    double_click(5);
}

TEST_F(AnalysisBase, ScreenshotOfAModuleWithResults)
{
    CCycleTestModule* d = Open({}, 0, 350);
    // Large enough for the graphs and the sheet to show together in the picture.
    d->SetSize(900, 900);
    d->Show();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "analysis-base.png"));
}

// The results table opens with the height the panes above it leave (up to half) and takes its
// share of the room the dialog gains.
TEST_F(AnalysisBase, ResultsTableOpensWithRoomAndGrowsWithTheDialog)
{
    CCycleTestModule* d = Open();
    // More rows than the table can show at its least height, so it has a use for the extra room.
    ASSERT_GT(d->m_table->GetNumberRows(), 10);
    const wxRect screen = wxDisplay(d).GetClientArea();
    // At least 200 pixels of the screen stay free, so the growth by 200 further down still fits.
    d->OpenAt(wxSize(800, std::min(600, screen.height - 200)));
    d->Show();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d));
    const auto table_height = [&] { return d->m_table->GetSize().y; };
    // The height the table may claim: half of what the sash leaves, or less if the upper panel
    // needs more. With 500 to share and an upper minimum of 300 that is min(250, 200) = 200. Both
    // lambdas read the current sizes at each call.
    const auto room = [&] {
        const int height = d->m_table_splitter->GetClientSize().y - d->m_table_splitter->GetSashSize();
        return std::min(height / 2, height - d->m_upper_panel->GetMinSize().y);
    };
    // Two pixels of slack for rounding when the height is divided.
    EXPECT_GE(table_height(), room() - 2);
    // Whatever the split gives, the column labels and three rows must be visible.
    EXPECT_GE(table_height(), d->m_table->GetColLabelSize() + 3 * d->m_table->GetDefaultRowSize());
    const int before = table_height();

    d->SetSize(wxSize(d->GetSize().x, d->GetSize().y + 200));
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d));
    // The table should gain about half of the 200 pixels; 90 leaves a margin. Polling is needed
    // because the splitter may move its sash after the first layout.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return table_height() >= before + 90; })) << table_height() << " " << before;
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "analysis-base-grown.png"));
}

TEST(TableOptionsDialog, ListsParametersFromOneAndTurnsChoicesIntoBits)
{
    std::vector<wxString> labels;
    // Nineteen labels, 0 to 18. Label 0 is the fixed first column and is not listed, which leaves
    // 18 entries starting with "Parameter 1".
    for (int i = 0; i < 19; ++i)
        labels.push_back(wxString::Format(wxT("Parameter %d"), i));
    std::bitset<128> bits;
    bits.set();
    auto* dialog = new COfflineCalculationsOptionsDialog(nullptr, labels.data(), 19, bits);
    ASSERT_EQ(dialog->m_param_list->GetCount(), 18u);
    EXPECT_EQ(BaseText(dialog->m_param_list->GetString(0)), "Parameter 1");
    EXPECT_EQ(dialog->m_time_mode->GetSelection(), 1) << "bit 127 set: time of day";
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "table-options.png"));
    dialog->m_param_list->DeselectAll();
    dialog->m_param_list->SetSelection(0);
    dialog->m_param_list->SetSelection(17);
    // Turns the state of the controls into m_selection; until then the choices exist only in the
    // list and the combo box.
    dialog->UpdateSelection();
    std::bitset<128> expected;
    // Entry 0 gives bit 1 and entry 17 gives bit 18. Bit 0 is set whatever the list says, and 127
    // stays because the time mode was not changed.
    expected.set(0).set(1).set(18).set(127);
    EXPECT_EQ(dialog->m_selection, expected);
    EXPECT_TRUE(bits.all()) << "the caller's set is not changed";
    // This test has no fixture to clean up, so it destroys the dialog itself and runs the pending
    // events that complete the deletion.
    dialog->Destroy();
    RunPendingEvents();
}

TEST_F(AnalysisBase, ProgramDispatchesByAnalysisType)
{
    testsupport::ScopedDialogExpectations expect;
    CWxChartDialogs dialogs;
    COfflineCalcData record;
    // Without a registered module the call returns false and opens nothing, as no dialog is queued
    // at this point.
    EXPECT_FALSE(dialogs.AnalysisModule(nullptr, 6, wxT("Cycles"), doc.get(), record)) << "no module registered";
    // Maps type 6 to a function that builds and runs the module's dialog, so the dispatcher need
    // not know the module's class.
    dialogs.RegisterAnalysisModule(6, [](wxWindow* parent, const wxString& title, CPtlDocument* document,
                                         COfflineCalcData& out) {
        return RunAnalysisModuleDialog<CCycleTestModule>(parent, title, document, out);
    });
    // The module's dialog is bound, shown and answered OK: its record comes back.
    testsupport::ExpectDialog(
        "Cycle Test : rat12",
        [](wxDialog& dialog) { static_cast<CCycleTestModule&>(dialog).m_amplitude->SetValue(8); }, wxID_OK);
    EXPECT_TRUE(dialogs.AnalysisModule(nullptr, 6, wxT("Cycles"), doc.get(), record));
    EXPECT_EQ(record.m_analysis_type, 6);
    EXPECT_EQ(record.m_params, std::vector<double>{8.0});
    testsupport::ExpectDialog("Cycle Test : rat12", [](wxDialog&) {}, wxID_CANCEL);
    // A fresh record, because the earlier one was filled by the accepted run. Still equal to a
    // default one afterwards, it shows that Cancel writes nothing back.
    COfflineCalcData untouched;
    EXPECT_FALSE(dialogs.AnalysisModule(nullptr, 6, wxT("Cycles"), doc.get(), untouched));
    EXPECT_EQ(untouched, COfflineCalcData());
}
