// The dose-response module over documents built in memory: one channel at 100 samples/s whose
// response after each concentration mark follows a known Hill curve.
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CDRcalculationsdialog.h"

#include "app/DocumentFixture.h"
#include "common/Events.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/bookctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using testsupport::RunPendingEvents;

namespace {

// One sample lasts 10 ms, so the 4000 points of a block make 40 s, and mark positions divided by
// 100 are seconds: sample 1500 lies at 15 s.
constexpr double kDrRate = 100.0;
constexpr int kDrPoints = 4000;
// In the order of the fit table's rows: slope 1, top 100, bottom 0 and log EC50 1, so the EC50 is
// 10. The response at 10 is then 50, and at 1000 it is 100 * 1000 / 1010 = 99.0099, which is the
// top guess expected further down.
const CHillFit::Params kTruth{1.0, 100.0, 0.0, 1.0};

// A mark of the recording and also a row of a stored record: StoreRecord reads only the text and
// the concentration, so rows that belong to no mark can leave the sample at 0.
struct MarkSpec
{
    int sample;
    const char* text;
    double conc;
};
// Marks are 1000 samples (10 s) apart. A 5 s selection from one mark therefore holds the whole 3 s
// response and ends well before the next mark.
const std::vector<MarkSpec> kBlock0 = {{500, "0.1uM", 0.1}, {1500, "1uM", 1.0}, {2500, "10uM", 10.0}};
// The weakest concentration comes last on purpose of order: rows built from this list are not
// sorted, so the tests also hold the dialog to the row order of the record.
const std::vector<MarkSpec> kBlock1 = {{500, "100uM", 100.0}, {1500, "1000uM", 1000.0}, {2500, "0.01uM", 0.01}};

// The curve works on the logarithm, so the concentration must be above zero. With the constants
// above, 1 gives 100 * 1 / 11 = 9.0909.
double Response(double conc)
{
    return HillEquation(std::log10(conc), kTruth.data());
}

// The entry names of a ZIP archive as Python's zipfile lists them, one a line.
std::string ZipNames(const std::string& path)
{
    std::string out;
    // The path is passed as an argument and read from sys.argv[1], so it needs no quoting inside
    // the script. A failed run returns an empty string, which cannot equal a listing with entries.
    if (!testsupport::RunPython({"-c", "import sys,zipfile\n[print(n) for n in zipfile.ZipFile(sys.argv[1]).namelist()]", path},
                                out))
        return std::string();
    return out;
}

// Comparing as UTF-8 std::string lets a failed gtest comparison print both texts readably.
std::string T(const wxString& s)
{
    return s.utf8_string();
}

// The event goes straight to the window's handler, so the work a dialog puts off until idle is
// done when this returns, without a running event loop.
void SendIdle(wxWindow* window)
{
    wxIdleEvent idle;
    window->GetEventHandler()->ProcessEvent(idle);
}

// Each test makes a recording, optionally stores a record, and only then opens the dialog, because
// Open hands the document over once through UpdateDialogWithData. The helpers send events directly
// to the dialog, so their effects can be checked on the next line.
class DoseResponseDialog : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first: the document and the directory used below come from it.
        // The file name matters too, as its stem "rat12" appears in the dialog title that the last
        // test waits for.
        DocumentTest::SetUp();
        MakeInitialized();
        wxString name = testsupport::U(dir.File("rat12.tvxdat"));
        doc->SetFileName(name);
    }
    void TearDown() override
    {
        // The dialogs were opened without a parent, so nothing else destroys them. wxWidgets only
        // queues a top-level window for deletion in Destroy; running the pending events afterwards
        // lets the deletion happen before the base class takes down the document the dialogs were
        // given.
        for (wxWindow* w : windows)
            w->Destroy();
        RunPendingEvents();
        DocumentTest::TearDown();
    }

    // Two blocks; after each mark the channel holds the Hill response for 3 s (or `level` of the
    // mark's concentration), 0 elsewhere.
    void MakeRecording(double (*level)(double conc) = Response)
    {
        int index = 0;
        for (const auto* marks : {&kBlock0, &kBlock1}) {
            // The signal function keeps its own copy of the marks, so it does not depend on the
            // loop variable after this pass ends.
            const std::vector<MarkSpec> list = *marks;
            // The upper bound is exclusive: the mark at 500 sets samples 500 to 799, and sample
            // 800 is 0 again. Values are narrowed to float, which is why measured responses are
            // compared with a tolerance.
            signaltest::Signal signal = [list, level](int i) {
                for (const MarkSpec& m : list)
                    if (i >= m.sample && i < m.sample + 300)
                        return static_cast<float>(level(m.conc));
                return 0.0f;
            };
            CBlock& block = signaltest::AddSignalBlock(doc->m_data_module, index, kDrPoints, {signal}, kDrRate,
                                                       index * 100000L);
            for (const MarkSpec& m : list)
                block.AddMark(wxString::FromUTF8(m.text), static_cast<long>(m.sample), -1);
            ++index;
        }
        // The total is worked out from the blocks, so this comes after the last one has been
        // added.
        doc->m_data_module.UpdateTotalRecordingTime();
    }

    // A type-5 record: search "uM", 5 s selections, response Max over 0..5 s, these rows.
    void StoreRecord(const std::vector<MarkSpec>& rows)
    {
        COfflineCalcData record;
        record.m_analysis_type = 5;
        record.m_channels = {0};
        // Thirteen fixed values come first and the concentrations follow from index 13. The texts
        // run in parallel: three fixed ones, then one label per row from index 3.
        record.m_params.assign(13, 0.0);
        record.m_params[4] = 5.0;
        record.m_params[11] = 5.0;
        // The row count must agree with the values appended below; the reader is also tested with
        // a count far beyond what follows, in DamagedRecordsAndRefusedEntries.
        record.m_params[12] = static_cast<double>(rows.size());
        record.m_texts = {wxT("Agonist"), wxT("uM"), wxT("uM")};
        for (const MarkSpec& m : rows) {
            record.m_params.push_back(m.conc);
            record.m_texts.push_back(wxString::FromUTF8(m.text));
        }
        doc->SetAdvAnalysisTableSettings(5, record);
    }

    // Call this after the recording and any stored record are in place. The fixture keeps the
    // pointer and destroys the window in TearDown, so a test must not delete it; several dialogs
    // may be open on the same document, as the round-trip test does.
    CDRcalculationsdialog* Open()
    {
        auto* d = new CDRcalculationsdialog(nullptr, wxID_ANY, wxT("Dose Response Calculations Dialog"));
        windows.push_back(d);
        d->UpdateDialogWithData(doc.get());
        // Finishes what the dialog postponed while filling itself, so a test starts from a settled
        // state.
        SendIdle(d);
        return d;
    }

    // Stands for one finished cell edit. The row must already exist, so values are entered from
    // the top down, each edit in the first column making room for the next.
    static void TypeCell(CDRcalculationsdialog* d, int row, int col, const char* text)
    {
        // Setting a cell from code sends no grid event, so the change event is built by hand. The
        // idle event after it is what adds the next entry row and refreshes the concentration
        // list.
        d->m_conc_table->SetCellValue(row, col, wxString::FromUTF8(text));
        wxGridEvent changed(CDRcalculationsdialog::ID_CONC_TABLE, wxEVT_GRID_CELL_CHANGED, d->m_conc_table, row, col);
        d->GetEventHandler()->ProcessEvent(changed);
        SendIdle(d);
    }

    // The default type suits buttons; list box and menu commands must pass their own event type or
    // the dialog's handler will not match. No idle event is sent, so a test that checks postponed
    // work calls SendIdle itself.
    static void Command(CDRcalculationsdialog* d, int id, wxEventType type = wxEVT_BUTTON)
    {
        wxCommandEvent event(type, id);
        d->GetEventHandler()->ProcessEvent(event);
    }

    // The list ends with "All" once there are concentrations, so n concentrations give n + 1
    // lines.
    static std::vector<std::string> ConcLines(CDRcalculationsdialog* d)
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < d->m_cycle_list->GetCount(); ++i)
            lines.push_back(T(d->m_cycle_list->GetString(i)));
        return lines;
    }

    std::vector<wxWindow*> windows;
};

TEST_F(DoseResponseDialog, NewDialogDefaultsAndTheGrowingEntryRow)
{
    MakeRecording();
    CDRcalculationsdialog* d = Open();
    EXPECT_EQ(d->m_conc_table->GetNumberRows(), 1);
    EXPECT_EQ(T(d->m_units_text->GetValue()), "uM");
    wxArrayInt chosen;
    ASSERT_EQ(d->m_channel_list->GetSelections(chosen), 1);
    EXPECT_EQ(chosen[0], 0);
    EXPECT_EQ(d->m_baseline_kind->GetSelection(), 0);
    EXPECT_FALSE(d->m_baseline_from->IsShown());
    EXPECT_EQ(T(d->m_response_kind->GetStringSelection()), "Max");
    // The fit table's headers ("Initial Guess", "Fitted Value", "Std Dev") show whole.
    {
        // Widths are measured with the label font on the label window, the same font the headers
        // are drawn with; the dialog's own font could give a different extent.
        wxClientDC dc(d->m_fit_table->GetGridColLabelWindow());
        dc.SetFont(d->m_fit_table->GetLabelFont());
        for (int c = 0; c < d->m_fit_table->GetNumberCols(); ++c)
            EXPECT_GE(d->m_fit_table->GetColWidth(c), dc.GetTextExtent(d->m_fit_table->GetColLabelValue(c)).x)
                << T(d->m_fit_table->GetColLabelValue(c));
    }

    // A concentration in the entry row turns it into a real row and a new empty one appears below.
    // A label alone does not, so the count stays at 2 after the second edit.
    TypeCell(d, 0, 0, "10");
    EXPECT_EQ(d->m_conc_table->GetNumberRows(), 2);
    TypeCell(d, 1, 1, "label only");
    EXPECT_EQ(d->m_conc_table->GetNumberRows(), 2);

    // The baseline range only matters once a baseline is taken, and the mark text only while
    // selections start at marks, so each choice shows or hides its fields.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_baseline_kind, "Mean"));
    EXPECT_TRUE(d->m_baseline_from->IsShown());
    EXPECT_TRUE(d->m_mark_text->IsShown());
    ASSERT_TRUE(testsupport::SetControlValue(d->m_start_kind, "Block Start"));
    EXPECT_FALSE(d->m_mark_text->IsShown());

    // A cursor move reaches the module, though it shows no raw-data strip.
    d->m_recalc_pending = false;
    wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CCalculationsDialogBase::ID_RAW_GRAPH);
    d->GetEventHandler()->ProcessEvent(moved);
    EXPECT_TRUE(d->m_recalc_pending);
}

// Concentrations typed into the table as a user types them, key by key: a click on the entry
// row's first cell, the digits, Enter to go to the row below; the last three with their label
// after Tab, then Enter and the left arrow back to the first column. Every typed cell is kept,
// in its row.
TEST_F(DoseResponseDialog, EveryConcentrationTypedWithEnterOrTabIsKept)
{
    MakeRecording();
    CDRcalculationsdialog* d = Open();
    d->Show();
    // Simulated input goes to whatever lies at that screen position, so the window must have
    // reached its final place before any coordinates are taken.
    ASSERT_TRUE(testsupport::WaitUntilPlaced(d));
    CSheet* table = d->m_conc_table;
    // The "Compound" page that holds the table, chosen as its tab is.
    for (wxWindow* w = table; w && w != d; w = w->GetParent())
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent()))
            book->SetSelection(static_cast<size_t>(book->FindPage(w)));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return table->IsShownOnScreen(); }));
    wxUIActionSimulator sim;
    // The first cell clicked: the grid's cursor goes there.
    const wxRect cell = table->CellToRect(0, 0);
    // CellToRect gives coordinates in the unscrolled grid. They are converted to the visible part,
    // then to the screen, and moved by half the cell size to hit its middle.
    const wxPoint at = table->GetGridWindow()->ClientToScreen(table->CalcScrolledPosition(cell.GetPosition())) +
                       wxPoint(cell.width / 2, cell.height / 2);
    sim.MouseMove(at);
    // The pointer moves asynchronously; a click sent before it arrives would land on the old
    // position.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxGetMousePosition() == at; }));
    sim.MouseClick();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        const wxWindow* focus = wxWindow::FindFocus();
        return table->GetGridCursorRow() == 0 && (focus == table || focus == table->GetGridWindow());
    }));
    // Each key is handled later by the event loop, so every step waits for its visible result: the
    // cursor in the expected cell, the editor open, the editor closed. An ASSERT in here leaves
    // only the lambda, not the test, so after one failure the following cells are still attempted.
    const auto type_cell = [&](const char* text, int key, int row, int col) {
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return table->GetGridCursorRow() == row && table->GetGridCursorCol() == col; },
            std::chrono::seconds(3)))
            << "the cursor at " << table->GetGridCursorRow() << "," << table->GetGridCursorCol() << " for " << text;
        sim.Text(text);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return table->IsCellEditControlShown(); }));
        sim.Char(key);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !table->IsCellEditControlShown(); }));
        testsupport::RunPendingEvents();
    };
    const char* typed[9] = {"1e-09", "3e-09", "1e-08", "3e-08", "1e-07", "3e-07", "1e-06", "3e-06", "1e-05"};
    const char* labels[3] = {"1 uM", "3 uM", "10 uM"};
    // Enter closes the editor and moves down one row, so the row below must already exist: the
    // cursor wait for row r + 1 fails if the table did not grow.
    for (int r = 0; r < 6; ++r)
        type_cell(typed[r], WXK_RETURN, r, 0);
    // Tab leads to the label cell (r, 1), Enter from there to (r + 1, 1), and the left arrow to (r
    // + 1, 0), where the next pass expects the cursor.
    for (int r = 6; r < 9; ++r) {
        type_cell(typed[r], WXK_TAB, r, 0);
        type_cell(labels[r - 6], WXK_RETURN, r, 1);
        sim.Char(WXK_LEFT);
    }
    testsupport::RunPendingEvents();
    testsupport::SaveShownScreenshot(d, "dose-response-typed.png");
    ASSERT_EQ(table->GetNumberRows(), 10) << "nine concentrations and the entry row";
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(T(table->GetCellValue(r, 0)), typed[r]) << "row " << r;
        EXPECT_EQ(T(table->GetCellValue(r, 1)), r < 6 ? "" : labels[r - 6]) << "row " << r;
    }
    EXPECT_EQ(ConcLines(d).size(), 10u) << "nine concentrations and All";
    d->Hide();
}

TEST_F(DoseResponseDialog, ZeroConcentrationAndTheConcList)
{
    MakeRecording();
    CDRcalculationsdialog* d = Open();
    const char* values[] = {"0", "0.1", "abc", "1", "10"};
    // The "abc" in row 2 still opens row 3 for the next value, but it counts as no concentration:
    // five edits give four stored values.
    for (int r = 0; r < 5; ++r)
        TypeCell(d, r, 0, values[r]);
    const COfflineCalcData record = *d->GetAnalysisSettings();
    EXPECT_EQ(record.m_params[12], 4.0);
    // Zero has no logarithm, so the record holds 0.001 in its place, and the table cell shows the
    // same value. The concentration list still reads "0".
    EXPECT_EQ(std::vector<double>(record.m_params.begin() + 13, record.m_params.end()),
              (std::vector<double>{0.001, 0.1, 1, 10}));
    EXPECT_EQ(T(d->m_conc_table->GetCellValue(0, 0)), "0.001");
    EXPECT_EQ(ConcLines(d), (std::vector<std::string>{"0", "0.1", "1", "10", "All"}));
}

TEST_F(DoseResponseDialog, RecordRoundTripAndStudyTypeEditor)
{
    MakeRecording();
    CDRcalculationsdialog* d = Open();
    TypeCell(d, 0, 0, "1");
    TypeCell(d, 0, 1, "1uM");
    TypeCell(d, 1, 0, "no number");
    TypeCell(d, 2, 0, "10");
    ASSERT_TRUE(testsupport::SetControlValue(d->m_name_text, "Agonist"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_duration, "7.5"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_response_kind, "Mean"));
    d->m_t0_offset->SetValue(2.5);
    // Colour 2 belongs to the third row, the one with "10". The row without a number is dropped on
    // saving, so the colour has to move up with its concentration and is expected at index 1 in
    // the reopened dialog.
    d->m_conc_colours[2] = *wxGREEN;
    d->m_display_colours[1] = *wxCYAN;
    // Copied by value, so the comparison below does not depend on the first dialog, which stays
    // open.
    const COfflineCalcData saved = *d->GetAnalysisSettings();
    doc->SetAdvAnalysisTableSettings(5, saved);

    CDRcalculationsdialog* back = Open();
    EXPECT_EQ(*back->GetAnalysisSettings(), saved);
    EXPECT_EQ(back->m_conc_table->GetNumberRows(), 3); // the row without a number is gone
    EXPECT_EQ(T(back->m_conc_table->GetCellValue(1, 0)), "10");
    EXPECT_EQ(back->m_conc_colours[1], *wxGREEN);
    EXPECT_EQ(back->m_t0_offset->GetValue(), 2.5);
    EXPECT_EQ(back->m_display_colours[1], *wxCYAN);

    // The label column offers mark texts, or channel titles for study type 1.
    wxGridCellEditor* mark_editor = back->m_conc_table->GetCellEditor(0, 1);
    ASSERT_TRUE(testsupport::SetControlValue(back->m_study_type,
                                             "Each Channel has only one concentration ( conc. info in Title )"));
    wxGridCellEditor* title_editor = back->m_conc_table->GetCellEditor(0, 1);
    EXPECT_NE(mark_editor, title_editor);
    EXPECT_NE(dynamic_cast<wxGridCellChoiceEditor*>(title_editor), nullptr);
    // GetCellEditor hands out a counted reference that the caller must release. Both are held
    // until after the comparison; an editor freed earlier could have its address reused and make
    // two different editors look equal.
    mark_editor->DecRef();
    title_editor->DecRef();
}

TEST_F(DoseResponseDialog, CalculateFitsTheHillCurveAndDrawsBothViews)
{
    MakeRecording();
    std::vector<MarkSpec> rows = kBlock1;
    rows.insert(rows.end(), kBlock0.begin(), kBlock0.end());
    StoreRecord(rows);
    CDRcalculationsdialog* d = Open();
    // The calculation is expected to write nothing to standard output, so it is captured around
    // this one command.
    testing::internal::CaptureStdout();
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(d->m_selections.size(), 6u);
    ASSERT_EQ(d->m_row_values.size(), 6u);
    // Results come in the order of the record's rows (100, 1000, 0.01, 0.1, 1, 10), not sorted,
    // and each concentration was marked once, so every count is 1.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(d->m_row_values[i][CDRResults::NUM_SEL], 1.0);
        EXPECT_NEAR(d->m_row_values[i][CDRResults::RESPONSE], Response(rows[i].conc), 1e-4);
    }
    ASSERT_TRUE(d->m_fit.fitted) << T(d->m_fit.status);
    for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
        EXPECT_NEAR(d->m_fit.params[static_cast<size_t>(k)], kTruth[static_cast<size_t>(k)], 1e-3);
    EXPECT_NE(T(d->m_fit_table->GetCellValue(0, CDRcalculationsdialog::FIT_VALUE_COL)), "");
    // The concentrations span log10(0.01) = -2 to log10(1000) = 3, and the axis reaches one decade
    // further on each side.
    EXPECT_EQ(d->m_schild_x_min, -3.0);
    EXPECT_EQ(d->m_schild_x_max, 4.0);
    EXPECT_EQ(d->m_fit_curve.size(), 100u);
    // View 1 is the fitted curve, shown after a calculation; view 0 is the traces, which picking a
    // concentration in the list brings up below.
    EXPECT_EQ(d->m_graph_view, 1);

    d->SetSize(1000, 800);
    d->Show();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "dr-dialog.png"));

    // A results row picks its concentration; the traces view follows the Conc. list.
    wxGridEvent cell(CCalculationsDialogBase::ID_TABLE, wxEVT_GRID_SELECT_CELL, d->m_table, 2, 1);
    d->GetEventHandler()->ProcessEvent(cell);
    EXPECT_EQ(d->m_cycle_list->GetSelection(), 2);
    // Setting the selection from code sends no event, so the list box command follows by hand. The
    // last entry is "All", which lists the selections of all six concentrations.
    d->m_cycle_list->SetSelection(static_cast<int>(d->m_cycle_list->GetCount()) - 1);
    Command(d, CDRcalculationsdialog::ID_CONC_LIST, wxEVT_LISTBOX);
    EXPECT_EQ(d->m_selection_list->GetCount(), 6u);
    SendIdle(d);
    EXPECT_TRUE(d->m_traces.average.empty()) << "no average over all concentrations";
    d->m_cycle_list->SetSelection(0);
    Command(d, CDRcalculationsdialog::ID_CONC_LIST, wxEVT_LISTBOX);
    // The traces are rebuilt at idle time, so they can be checked only after this.
    SendIdle(d);
    EXPECT_EQ(d->m_graph_view, 0);
    EXPECT_FALSE(d->m_traces.highlight.empty());
    EXPECT_FALSE(d->m_traces.average.empty());
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "dr-traces.png"));
}

TEST_F(DoseResponseDialog, TypedInitialGuessesAndConcentrationColours)
{
    MakeRecording();
    std::vector<MarkSpec> rows = kBlock1;
    rows.insert(rows.end(), kBlock0.begin(), kBlock0.end());
    StoreRecord(rows);
    CDRcalculationsdialog* d = Open();
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(0, 0)), "1");
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(1, 0)), "99.0099"); // the largest mean response
    // Row 3 is the log EC50 and row 1 the top. A typed guess survives the new fit, while an
    // emptied cell is filled again with the automatic guess.
    d->m_fit_table->SetCellValue(3, 0, wxT("0.25"));
    d->m_fit_table->SetCellValue(1, 0, wxString());
    Command(d, CDRcalculationsdialog::ID_CURVE_FIT);
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(3, 0)), "0.25");
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(1, 0)), "99.0099");
    EXPECT_TRUE(d->m_fit.fitted);

    testsupport::ScopedDialogExpectations expect;
    // The dialog is modal, so what to do with it must be registered before the double-click opens
    // it; the call below returns only once it has closed.
    testsupport::ExpectDialog(
        "Choose the Graph Color",
        [](wxDialog& dialog) {
            testsupport::SetColourDialogColour(static_cast<wxColourDialog&>(dialog), wxColour(10, 200, 30));
        },
        wxID_OK);
    // Row 1 is the second concentration of the record, 1000, so the chosen colour has to reach
    // exactly the selections with that concentration.
    wxGridEvent click(CDRcalculationsdialog::ID_CONC_TABLE, wxEVT_GRID_CELL_LEFT_DCLICK, d->m_conc_table, 1, 2);
    d->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(d->m_conc_colours[1], wxColour(10, 200, 30));
    d->m_cycle_list->SetSelection(1);
    Command(d, CDRcalculationsdialog::ID_CONC_LIST, wxEVT_LISTBOX);
    for (const CDoseResponseData& record : d->m_selections)
        if (record.m_concentration == rows[1].conc) {
            EXPECT_EQ(record.m_colour1, wxColour(10, 200, 30));
        }
}

TEST_F(DoseResponseDialog, DamagedRecordsAndRefusedEntries)
{
    MakeRecording();
    COfflineCalcData record;
    // The values test every way a number can be unusable: not finite, far too large, negative for
    // a choice. The count at index 12 claims 1e15 rows, yet just one concentration follows, so one
    // row is read.
    record.m_params = {NAN, 1e300, -1e12, INFINITY, 1e12, 0, -7, NAN, 5, 99, 0, 0, 1e15, 2.0};
    record.m_texts = {wxT("x"), wxT("y"), wxT("z")};
    doc->SetAdvAnalysisTableSettings(5, record);
    CDRcalculationsdialog* d = Open();
    EXPECT_EQ(d->m_study_type->GetSelection(), 0);
    EXPECT_EQ(d->m_start_kind->GetSelection(), 1);
    // Out-of-range numbers end at the field's limit instead of being dropped: -1e12 becomes -10000
    // and the length of 1e12 becomes 100000.
    EXPECT_EQ(d->m_start_offset->GetValue(), -10000.0);
    EXPECT_EQ(d->m_duration->GetValue(), 100000.0);
    EXPECT_EQ(d->m_baseline_kind->GetSelection(), 0);
    EXPECT_EQ(d->m_response_kind->GetSelection(), 4);
    EXPECT_EQ(d->m_conc_table->GetNumberRows(), 2); // the one stored concentration and the entry row
    EXPECT_EQ(d->m_conc_colours[0], *wxBLUE);

    // A typed value that is no number is refused; the spin keeps its value.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_duration, "5"));
    testsupport::SetControlValue(d->m_duration, "abc");
    EXPECT_EQ(d->m_duration->GetValue(), 5.0);
}

TEST_F(DoseResponseDialog, FewConcentrationsOrNoSelectionGiveNoFit)
{
    MakeRecording();
    StoreRecord({kBlock0[0], kBlock0[1]});
    CDRcalculationsdialog* d = Open();
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    EXPECT_EQ(d->m_row_values.size(), 2u);
    // The curve has four parameters, so two concentrations cannot fix it. The responses are still
    // tabulated, the fit column stays blank, and the status names the minimum.
    EXPECT_FALSE(d->m_fit.fitted);
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(0, CDRcalculationsdialog::FIT_VALUE_COL)), "");
    EXPECT_TRUE(T(d->m_status_text->GetLabel()).find("at least 4") != std::string::npos);
    // Taken from log10(0.1) = -1 and log10(1) = 0, one decade further on each side, even though no
    // curve was fitted.
    EXPECT_EQ(d->m_schild_x_min, -2.0);
    EXPECT_EQ(d->m_schild_x_max, 1.0);

    // A calculation that finds nothing must also clear the results of the one before, or the old
    // rows and points would stay on show.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_mark_text, "nothing like this"));
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    EXPECT_TRUE(d->m_selections.empty());
    EXPECT_TRUE(d->m_row_values.empty());
    EXPECT_TRUE(d->m_schild_points.empty());
    EXPECT_TRUE(T(d->m_status_text->GetLabel()).find("no selections") != std::string::npos);
}

// A drug without effect: the responses scatter by about 1 around 50 at every concentration. No
// EC50 or slope is shown, and the status says why.
TEST_F(DoseResponseDialog, AResponseThatOnlyScattersIsNotFitted)
{
    // The lambda captures nothing, so it converts to the plain function pointer MakeRecording
    // takes.
    MakeRecording([](double conc) {
        const double scatter[] = {0.6, -1.1, 1.4, -0.3, 0.9, -1.5}; // by log concentration -2 .. 3
        // Rounding before the cast matters because a logarithm slightly below a whole number would
        // be cut to the index below. Concentration 0.01 gives -2 + 2 = 0 and so 50.6; 1000 gives 3
        // + 2 = 5 and so 48.5.
        return 50.0 + scatter[static_cast<int>(std::lround(std::log10(conc))) + 2];
    });
    std::vector<MarkSpec> rows = kBlock1;
    rows.insert(rows.end(), kBlock0.begin(), kBlock0.end());
    StoreRecord(rows);
    CDRcalculationsdialog* d = Open();
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    ASSERT_EQ(d->m_row_values.size(), 6u);
    EXPECT_FALSE(d->m_fit.fitted) << T(d->m_fit.status) << " LogEC50 " << d->m_fit.params[CHillFit::LOG_EC50];
    // All four cells must be blank, so that no number from a rejected fit can be taken for a
    // result.
    for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
        EXPECT_EQ(T(d->m_fit_table->GetCellValue(k, CDRcalculationsdialog::FIT_VALUE_COL)), "") << k;
    EXPECT_TRUE(T(d->m_status_text->GetLabel()).find("no effect to fit") != std::string::npos)
        << T(d->m_status_text->GetLabel());
    EXPECT_TRUE(d->m_fit_curve.empty());
}

TEST_F(DoseResponseDialog, DataFilesPoolSelections)
{
    MakeRecording();
    StoreRecord(kBlock0);
    CDRcalculationsdialog* d = Open();
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    // The second block's marks name no row: they keep the block's first concentration, 0, and
    // count nowhere.
    ASSERT_EQ(d->m_selections.size(), 6u);
    // The caret and the line break must not reach the file as they are; both come back as spaces.
    d->m_selections[0].m_compound_name = wxT("a^b\nc");

    testsupport::ScopedDialogExpectations expect;
    const std::string path = dir.File("pooled.tvxdrd");
    // True stands for a save dialog, with the file filter it must offer; the loading dialogs below
    // pass false.
    testsupport::ExpectFileDialog(path, {true, std::string("Tovix Dose Response data file (*.tvxdrd)|*.tvxdrd")});
    Command(d, CDRcalculationsdialog::ID_SAVE_DATA);
    std::vector<CDoseResponseData> written;
    ASSERT_TRUE(ReadDoseResponseFile(testsupport::U(path), written));
    ASSERT_EQ(written.size(), 6u);
    EXPECT_EQ(T(written[0].m_compound_name), "a b c");
    EXPECT_EQ(ZipNames(path), "drdata,1\ndrdata,2\ndrdata,3\ndrdata,4\ndrdata,5\ndrdata,6\n");

    // Reading the file twice doubles every count.
    for (int k = 0; k < 2; ++k) {
        testsupport::ExpectFileDialog(path, {false});
        Command(d, CDRcalculationsdialog::ID_LOAD_DATA);
    }
    // Six selections in memory and six from each reading make 18. Each row had one selection and
    // gains one per reading, which gives 3; the records without a matching concentration are kept
    // but add no row.
    EXPECT_EQ(d->m_selections.size(), 18u);
    ASSERT_EQ(d->m_row_values.size(), 3u);
    for (const auto& row : d->m_row_values)
        EXPECT_EQ(row[CDRResults::NUM_SEL], 3.0) << row[CDRResults::CONC];

    // A file that is no archive: a message naming it, nothing appended.
    const std::string bad = dir.File("bad.tvxdrd");
    datafiletest::WriteAll(bad, "not a zip");
    testsupport::ExpectFileDialog(bad, {false});
    testsupport::ExpectMessageBox(
        wxID_OK, {"The dose-response data file " + bad + " could not be read.", "Message Dialog"});
    Command(d, CDRcalculationsdialog::ID_LOAD_DATA);
    EXPECT_EQ(d->m_selections.size(), 18u);
}

// Concentrations typed into the table count at once: a data file loaded right after the typing
// (the last one still in the entry row) fills one row per concentration.
TEST_F(DoseResponseDialog, TypedConcentrationsCountForALoadRightAway)
{
    MakeRecording();
    const std::string path = dir.File("typed.tvxdrd");
    std::vector<CDoseResponseData> records;
    // The file order differs from the order typed below, so the responses come out right only if
    // records are matched to rows by concentration and not by position.
    for (double c : {0.1, 1.0, 10.0, 0.00316227766}) {
        CDoseResponseData record;
        record.m_concentration = c;
        record.m_response = 2.0 * c;
        records.push_back(record);
    }
    ASSERT_TRUE(WriteDoseResponseFile(testsupport::U(path), records));

    CDRcalculationsdialog* d = Open();
    TypeCell(d, 0, 0, "0.1");
    TypeCell(d, 1, 0, "1");
    TypeCell(d, 2, 0, "0.00316227766");
    // Entered without TypeCell, because no idle event may follow: 10 is in the table, but the
    // concentration list still lacks it, as the next check shows. Loading must read the table
    // itself.
    d->m_conc_table->SetCellValue(3, 0, wxT("10"));
    wxGridEvent changed(CDRcalculationsdialog::ID_CONC_TABLE, wxEVT_GRID_CELL_CHANGED, d->m_conc_table, 3, 0);
    d->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(ConcLines(d), (std::vector<std::string>{"0.1", "1", "0.00316227766", "All"}));

    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectFileDialog(path, {false});
    Command(d, CDRcalculationsdialog::ID_LOAD_DATA);
    ASSERT_EQ(d->m_row_values.size(), 4u);
    const double expected[] = {0.2, 2.0, 2.0 * 0.00316227766, 20.0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d->m_row_values[i][CDRResults::NUM_SEL], 1.0) << i;
        EXPECT_DOUBLE_EQ(d->m_row_values[i][CDRResults::RESPONSE], expected[i]) << i;
    }
    // Four concentrations and the entry row, which has been added by now.
    EXPECT_EQ(d->m_conc_table->GetNumberRows(), 5);
}

// Molar concentrations typed as a user does, two selections each loaded from a data file: the
// sheet and the export show each concentration with its typed digits and the counts as whole
// numbers; a second file moves the automatic initial guesses, a typed one stays.
TEST_F(DoseResponseDialog, MolarConcentrationsCountsAndGuessesThatFollowTheData)
{
    const double ec50 = 1e-7;
    const std::vector<std::pair<const char*, double>> typed = {
        {"1e-9", 1e-9}, {"1e-8", 1e-8}, {"3.16e-8", 3.16e-8}, {"1e-7", 1e-7}, {"1e-6", 1e-6}, {"1e-5", 1e-5}};
    // Hill curve, top 100, bottom 0, slope 1: 100 c / (c + EC50); file B holds 1.2 times as much,
    // a scatter between the files that still fixes the EC50 (with three times as much, responses
    // of 1 and 3 times the curve at every concentration, a curve with its EC50 at the top
    // concentration fits the means within the scatter's 95 % reach).
    const auto hill = [ec50](double c) { return 100.0 * c / (c + ec50); };
    // Writes every concentration twice with the same response, so one file gives a count of 2 and
    // no scatter within a row.
    const auto write = [&](const std::string& path, double scale) {
        std::vector<CDoseResponseData> records;
        for (const auto& [text, c] : typed)
            for (int k = 0; k < 2; ++k) {
                CDoseResponseData record;
                record.m_concentration = c;
                record.m_response = scale * hill(c);
                records.push_back(record);
            }
        ASSERT_TRUE(WriteDoseResponseFile(testsupport::U(path), records));
    };
    const std::string file_a = dir.File("a.tvxdrd");
    const std::string file_b = dir.File("b.tvxdrd");
    write(file_a, 1.0);
    write(file_b, 1.2);

    MakeRecording();
    CDRcalculationsdialog* d = Open();
    for (size_t r = 0; r < typed.size(); ++r)
        TypeCell(d, static_cast<int>(r), 0, typed[r].first);
    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectFileDialog(file_a, {false});
    Command(d, CDRcalculationsdialog::ID_LOAD_DATA);
    ASSERT_EQ(d->m_row_values.size(), typed.size());

    // Finds a column by its header, so the test does not depend on the column order; -1 is caught
    // by the assertions below.
    const auto column = [d](const char* label) {
        for (int c = 0; c < d->m_table->GetNumberCols(); ++c)
            if (T(d->m_table->GetColLabelValue(c)) == label)
                return c;
        return -1;
    };
    const int conc = column("Conc.");
    const int count = column("Num_Sel");
    const int response = column("Response");
    ASSERT_GE(conc, 0);
    ASSERT_GE(count, 0);
    ASSERT_GE(response, 0);
    // The concentrations start at this sheet row, one row each.
    const int first = d->GetResultsTable().UnitsRow();
    const char* shown[] = {"1e-09", "1e-08", "3.16e-08", "1e-07", "1e-06", "1e-05"};
    for (size_t r = 0; r < typed.size(); ++r) {
        const int row = first + static_cast<int>(r);
        EXPECT_EQ(T(d->m_table->GetCellValue(row, conc)), shown[r]) << r;
        EXPECT_EQ(T(d->m_table->GetCellValue(row, count)), "2") << r;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.3f", hill(typed[r].second));
        EXPECT_EQ(T(d->m_table->GetCellValue(row, response)), expected) << r;
    }
    // The top guess is the largest mean response: 100 * 1e-5 / (1e-5 + 1e-7) = 99.0099.
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(1, CDRcalculationsdialog::FIT_GUESS_COL)), "99.0099");
    ASSERT_TRUE(d->m_fit.fitted) << T(d->m_fit.status);
    EXPECT_NEAR(d->m_fit.params[3], -7.0, 1e-3);
    // The responses lie on a Hill curve: every residue of the fit, and their Mean, Max and Min,
    // round to zero and read without a sign. The count column's summary reads as whole numbers:
    // two selections at every concentration.
    const int residue = column("Residue");
    ASSERT_GE(residue, 0);
    const int rows = static_cast<int>(typed.size());
    // With six concentrations the Mean stands at first + 8, followed by SD, Max and Min.
    const int mean = first + rows + 2; // past the empty row and "#"
    // The SD row, mean + 1, is left out of the residue check.
    for (int row : {first, first + 1, first + 2, first + 3, first + 4, first + 5, mean, mean + 2, mean + 3})
        EXPECT_EQ(T(d->m_table->GetCellValue(row, residue)), "0.000") << "sheet row " << row;
    const char* counts[] = {"2", "0", "2", "2"}; // Mean, SD, Max, Min
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(T(d->m_table->GetCellValue(mean + s, count)), counts[s]) << "summary row " << s;

    // The export holds the same concentrations and counts.
    const std::string csv = dir.File("dr.csv");
    ASSERT_TRUE(d->ExportTo(testsupport::U(csv), 1));
    const std::string text = testsupport::ReadAll(csv);
    EXPECT_NE(text.find("Yes,1e-09,"), std::string::npos) << text;
    EXPECT_NE(text.find("Yes,3.16e-08,"), std::string::npos) << text;
    EXPECT_NE(text.find("Yes,1e-06,0.000,90.909,"), std::string::npos) << text;

    // A typed log EC50 stays; the pooled data (mean 1.1 x the curve) moves the automatic top guess
    // to 1.1 x 99.0099 = 108.911.
    d->m_fit_table->SetCellValue(3, CDRcalculationsdialog::FIT_GUESS_COL, wxT("-7.5"));
    testsupport::ExpectFileDialog(file_b, {false});
    Command(d, CDRcalculationsdialog::ID_LOAD_DATA);
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(1, CDRcalculationsdialog::FIT_GUESS_COL)), "108.911");
    EXPECT_EQ(T(d->m_fit_table->GetCellValue(3, CDRcalculationsdialog::FIT_GUESS_COL)), "-7.5");
    // Two selections from each file. Both scales belong to the same EC50, so pooling only raises
    // the fitted top to 1.1 * 100 = 110.
    EXPECT_EQ(T(d->m_table->GetCellValue(first, count)), "4");
    ASSERT_TRUE(d->m_fit.fitted) << T(d->m_fit.status);
    EXPECT_NEAR(d->m_fit.params[1], 110.0, 0.01);

    d->SetSize(1000, 800);
    d->Show();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "dr-molar.png"));
}

TEST_F(DoseResponseDialog, SetScaleOffersAndStoresTheRange)
{
    MakeRecording();
    // Only "1uM" occurs among the recording's marks. The axis still covers all three rows:
    // log10(0.5) = -0.30 and log10(200) = 2.30 lead to the limits -1 and 3.
    StoreRecord({{0, "1uM", 0.5}, {0, "x", 5}, {0, "y", 200}});
    CDRcalculationsdialog* d = Open();
    Command(d, CDRcalculationsdialog::ID_CALCULATE);
    // The scale commands act on the view that is showing, so the test first makes sure it is the
    // curve.
    ASSERT_EQ(d->m_graph_view, 1);
    EXPECT_EQ(d->m_schild_x_min, -1.0);
    EXPECT_EQ(d->m_schild_x_max, 3.0);

    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectDialog(
        "Set Scale Dialog",
        [](wxDialog& dialog) {
            auto* max = testsupport::FindControl<wxTextCtrl>(dialog, CSetScaleDlg::ID_MAX_CTRL);
            ASSERT_NE(max, nullptr);
            EXPECT_EQ(T(max->GetValue()), "3.000000");
            testsupport::SetControlValue(max, "12");
            testsupport::SetControlValue(testsupport::FindControl<wxTextCtrl>(dialog, CSetScaleDlg::ID_MIN_CTRL),
                                         "0");
        },
        wxID_OK);
    Command(d, CCalculationsDialogBase::ID_SET_X_SCALE, wxEVT_MENU);
    EXPECT_EQ(d->m_schild_x_max, 12.0);
    EXPECT_EQ(d->m_schild_x_min, 0.0);
    // Autoscaling works the limits out again from the concentrations and discards the typed ones.
    Command(d, CCalculationsDialogBase::ID_AUTOSCALE_X, wxEVT_MENU);
    EXPECT_EQ(d->m_schild_x_min, -1.0);
    EXPECT_EQ(d->m_schild_x_max, 3.0);
}

TEST_F(DoseResponseDialog, ProgramRunsTheModuleForTypeFive)
{
    MakeRecording();
    testsupport::ScopedDialogExpectations expect;
    CWxChartDialogs dialogs;
    RegisterAnalysisModules(dialogs);
    COfflineCalcData record;
    // AnalysisModule runs the dialog modally, so the handler that fills it in is registered first.
    // The title carries the document's file name without its extension.
    testsupport::ExpectDialog(
        "Dose Response Calculations : rat12",
        [](wxDialog& dialog) {
            auto& d = static_cast<CDRcalculationsdialog&>(dialog);
            TypeCell(&d, 0, 0, "3");
            testsupport::SetControlValue(d.m_name_text, "Agonist");
        },
        wxID_OK);
    EXPECT_TRUE(dialogs.AnalysisModule(nullptr, 5, wxT("Dose Response Calculations Dialog"), doc.get(), record));
    EXPECT_EQ(record.m_analysis_type, 5);
    // Thirteen fixed values and the one typed concentration, which sits at index 13.
    ASSERT_GE(record.m_params.size(), 14u);
    EXPECT_EQ(record.m_params[13], 3.0);
    EXPECT_EQ(T(record.m_texts[0]), "Agonist");

    // After Cancel the call returns false and the caller's record must be left exactly as it was,
    // here still equal to a new one.
    testsupport::ExpectDialog("Dose Response Calculations : rat12", [](wxDialog&) {}, wxID_CANCEL);
    COfflineCalcData untouched;
    EXPECT_FALSE(dialogs.AnalysisModule(nullptr, 5, wxT("Dose Response Calculations Dialog"), doc.get(), untouched));
    EXPECT_EQ(untouched, COfflineCalcData());
}

} // namespace
