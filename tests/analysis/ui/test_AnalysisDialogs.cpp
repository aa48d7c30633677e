// The Find, marks and between-cursor calculation dialogs, opened through the program's chart
// dialogs from the main frame's commands and answered OK and Cancel.
#include <cmath>
#include <memory>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/menu.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "analysis/ui/CAdvCalcDlg.h"
#include "analysis/ui/CFindDialog.h"
#include "analysis/ui/CMarksDialog.h"
#include "app/ui/CJournalPanel.h"
#include "common/Events.h"
#include "common/NumberText.h"
#include "common/SafeSave.h"
#include "graphs/CHtmlPrinter.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "model/CDisplayChannel.h"
#include "support/PressurePulses.h"
#include "windows/ui/CAWinChartPanel.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CAwinChart.h"
#include "windows/ui/CWxChartDialogs.h"
#include "windows/ui/CXYWindow.h"
#include "windows/ui/CXYwinChart.h"

namespace analysisdialogs {

using testsupport::ClickButton;
using testsupport::FindControl;
using testsupport::SetControlValue;

// Command ids that the tests hand to Send. The handler passed to ExpectDialog runs while Send has
// the dialog open, so an expectation must be registered before the Send that meets it.
// FIND_COMMAND and AUTOFIND_COMMAND open the same "Find Dialog", the first with the repeat count
// hidden and the second with it shown.
constexpr int FIND_COMMAND = 5035;
constexpr int AUTOFIND_COMMAND = 11058;
constexpr int MARKS_COMMAND = 11007;
constexpr int ECG_COMMAND = 12082;

// Posts a label press on `sheet` as the sheet reports it (-1: the row-label column).
void PressLabel(CSheet* sheet, wxEventType type, int col)
{
    // Row -1 marks the press as one on a label, not on a cell. ProcessEvent dispatches at once, so
    // callers can check the sheet on the next line.
    wxGridEvent event(sheet->GetId(), type, sheet, -1, col);
    sheet->GetEventHandler()->ProcessEvent(event);
}

// Places both cursors and then sends the event a user's drag would send. SetCursors comes first so
// that handlers of the event find the new places. The units are the graph's own: sample indices in
// the calculation dialogs, values on the threshold graph of the Find dialog.
void MoveCursors(CGenGraph* graph, float first, float second)
{
    graph->SetCursors(first, second);
    wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, graph->GetId());
    moved.SetEventObject(graph);
    graph->GetEventHandler()->ProcessEvent(moved);
    // The between-cursor dialog measures when it falls idle.
    testsupport::RunPendingEvents();
}

// Fixture for the tests that need a main frame and a document. The calculation, Find and
// marks-command tests either send a menu command, and so go through the chart dialogs, or
// construct a dialog directly on the frame.
class AnalysisDialogTest : public framecommands::FrameCommandTest
{
protected:
    // Ten seconds shown of thirty at 100 samples per second, under the program's dialogs.
    void BuildWithData()
    {
        // The chart dialogs are installed before any command is sent. The address of a fixture
        // member is passed, so the object lasts for the whole test body.
        Build().SetChartDialogs(&chart_dialogs);
        AddBlock(0, 3000, 100.0);
        ShowChannels({0, 1});
        doc->m_display_start = 0.0;
        doc->m_display_length = 10.0;
        // SetDisplayTime applies the start and length set just above and returns 0 on success. A
        // failed ASSERT in this helper returns from the helper alone; the calling test goes on.
        ASSERT_EQ(doc->SetDisplayTime(), 0);
    }
    // Read anew at each call, since a command may have appended text since the last one.
    wxString JournalText() { return frame->GetJournalPanel()->m_journal_ctrl->GetValue(); }

    CWxChartDialogs chart_dialogs;
};

// ---- Between-cursor calculations

// One ECG beat (landmarks as in the headless measurements) in the journal channel's display
// buffer, the cursors at its P onset and T end.
void ShowBeat(CPtlDocument& doc)
{
    // Redraws still pending would refill the buffer from the recording.
    testsupport::RunPendingEvents();
    int mapped = doc.m_journal_channel;
    CDisplayChannel* channel = doc.FindDsplChannelByMappedIndex(mapped);
    ASSERT_NE(channel, nullptr);
    // Room for 1000 samples is reserved before they are appended one by one below; a later test
    // checks that the buffer still holds exactly 1000.
    channel->ReserveDataSize(1000, 1);
    for (int i = 0; i < 1000; ++i) {
        // Samples outside the listed ranges stay at 0, the baseline. The P wave peaks at 0.2 at
        // sample 150, Q reaches -0.3 at 270, R is -0.3 + 1.8 * 10 / 10 = 1.5 at 280, S is 1.5 -
        // 1.9 = -0.4 at 290, the line is back at 0 at 300, and the T wave peaks at 0.4 at 450.
        double v = 0.0;
        if (i >= 120 && i <= 180)
            v = 0.2 * std::sin(M_PI * (i - 120) / 60.0);
        else if (i >= 262 && i <= 270)
            v = -0.3 * (i - 261) / 9.0;
        else if (i > 270 && i <= 280)
            v = -0.3 + 1.8 * (i - 270) / 10.0;
        else if (i > 280 && i <= 290)
            v = 1.5 - 1.9 * (i - 280) / 10.0;
        else if (i > 290 && i <= 300)
            v = -0.4 + 0.4 * (i - 290) / 10.0;
        else if (i >= 380 && i <= 520)
            v = 0.4 * std::sin(M_PI * (i - 380) / 140.0);
        channel->AddData(static_cast<float>(v));
    }
    // A static call: the positions belong to the class, not to this one channel. 100 and 560
    // enclose the whole beat, which runs from 120 to 520.
    CDisplayChannel::SetCursorPositions(100, 560);
}

// Follows the rows and the export list through one OK and one Cancel. The checks on the dialog sit
// in the handlers and run inside Send; the checks on the document and the journal follow each
// Send.
TEST_F(AnalysisDialogTest, EcgCalculationKeepsRowsAndSendsTheTickedColumnsToTheJournal)
{
    BuildWithData();
    ShowBeat(*doc);
    CDisplaySettings settings = doc->GetDisplaySettings();
    settings.m_data_separator = 2; // ", "
    doc->SetDisplaySettings(settings);
    const double rate = CDisplayChannel::m_current_display_speed;
    // The expected PR cell in milliseconds: 160 samples lie between the P wave's start at 120 and
    // the R peak at 280. At a display rate of 100 samples a second that would be 1600.000.
    const wxString pr = wxString::FromUTF8(numtext::FormatFixed(160.0 * 1000.0 / rate, 3));
    // Read before the dialog opens, because OK replaces the stored choice; the handler compares
    // the list's opening state with it.
    const unsigned long stored_mask = doc->GetECGCalExportSettings();

    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectDialog(
        "ECG Calculations",
        [&](wxDialog& dialog) {
            auto& calc = dynamic_cast<CAdvCalcDlg&>(dialog);
            CSheet* sheet = calc.GetSheet();
            EXPECT_EQ(sheet->GetCellValue(0, 1), pr);
            EXPECT_EQ(sheet->GetColLabelValue(2), wxT("P Duration"));
            // A press on the row-label column keeps the current row and starts a new one below it.
            // This press and the two in the loop make three kept rows, and with the row still
            // being measured the sheet has four.
            PressLabel(sheet, wxEVT_SHEET_LABEL_LEFT_DOWN, -1);
            MoveCursors(calc.GetGraph(), 100.0f, 560.0f);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "advcalc-ecg.png"));
            for (int i = 0; i < 2; ++i)
                PressLabel(sheet, wxEVT_SHEET_LABEL_LEFT_DOWN, -1);
            PressLabel(sheet, wxEVT_SHEET_LABEL_LEFT_DOWN, 2); // a column label keeps nothing
            ASSERT_EQ(sheet->GetNumberRows(), 4);
            // Kept rows are numbered from 1, so rows 0 and 2 read "1" and "3"; the last row, not
            // yet kept, reads "Save".
            EXPECT_EQ(sheet->GetRowLabelValue(0) + sheet->GetRowLabelValue(2) + sheet->GetRowLabelValue(3),
                      wxT("13Save"));
            // A press leaves the new row empty. It is filled at the next cursor move, which the
            // check after the move below shows.
            EXPECT_EQ(sheet->GetCellValue(3, 1), wxString());
            // Right to left gives the same; a range that fails leaves the row.
            MoveCursors(calc.GetGraph(), 560.0f, 100.0f);
            EXPECT_EQ(sheet->GetCellValue(3, 1), pr);
            MoveCursors(calc.GetGraph(), 0.0f, 0.0f);
            EXPECT_EQ(sheet->GetCellValue(3, 1), pr);
            // Dragged past both edges: clamped, no read outside the buffer.
            MoveCursors(calc.GetGraph(), -300.0f, 5000.0f);
            // The stored choice is selected at opening.
            wxArrayInt picked;
            // The low eight bits of the mask are set, one for each of the eight list entries
            // expected to be selected at opening.
            EXPECT_EQ(stored_mask & 0xFFu, 0xFFu);
            EXPECT_EQ(calc.GetExportList()->GetSelections(picked), 8);
            calc.GetExportList()->DeselectAll();
            // Entry n of the list is bit n of the mask: entries 0 and 2 give 1 + 4 = 5, the value
            // expected in the document after OK.
            calc.GetExportList()->SetSelection(0);
            calc.GetExportList()->SetSelection(2);
        },
        wxID_OK);
    // Runs before the handler above, which waits for Send. The journal is emptied so that the text
    // searched below comes from this command.
    frame->GetJournalPanel()->m_journal_ctrl->Clear();
    Send(ECG_COMMAND);
    EXPECT_EQ(doc->GetECGCalExportSettings(), 5u);
    // The column names follow the order of the list, and a separator comes after the last one too,
    // ahead of the line end.
    EXPECT_TRUE(JournalText().Contains(wxT("Time at R, P Duration, \n"))) << JournalText().utf8_string();
    // Labels, the first kept row (time of R and P duration), two empty kept rows, "Save".
    EXPECT_TRUE(JournalText().Contains(wxT("\n") + CDisplayChannel::GetTimeAtCursor(280) + wxT(", ")))
        << JournalText().utf8_string();

    // Opening again shows the stored choice; Cancel after changing it keeps it.
    testsupport::ExpectDialog(
        "ECG Calculations",
        [](wxDialog& dialog) {
            wxListBox* list = dynamic_cast<CAdvCalcDlg&>(dialog).GetExportList();
            EXPECT_TRUE(list->IsSelected(0));
            EXPECT_FALSE(list->IsSelected(1));
            EXPECT_TRUE(list->IsSelected(2));
            // Ticking entry 4 would turn the mask from 5 into 21; after Cancel the document must
            // still hold 5.
            list->SetSelection(4);
        },
        wxID_CANCEL);
    Send(ECG_COMMAND);
    EXPECT_EQ(doc->GetECGCalExportSettings(), 5u);
}

// The analysis and XY windows follow cursors moved elsewhere (another window, the document) while
// an ECG calculation is open over their channel: the strip's "Max" column takes the new places,
// and the display the window shows, which the calculation measures, is not filled again from the
// recording. Over the beat's T wave (380 to 520) the largest value is its peak, 0.4.
TEST_F(AnalysisDialogTest, ChartWindowsFollowCursorsMovedElsewhereAndLeaveTheirDisplayData)
{
    BuildWithData();
    // One pass of the loop: the name shown in failure traces, the command that opens the window
    // and the acquisition mode set before it is sent.
    struct Case
    {
        const char* name;
        int command;
        int mode;
    };
    // Both passes share one frame and document, so each sets the mode and empties the function map
    // again. A failed ASSERT in the loop body ends the whole test, and the second window is then
    // not tried.
    for (const Case& c : {Case{"analysis window", 11003, 4}, Case{"XY window", 11005, 0}}) {
        SCOPED_TRACE(c.name);
        doc->m_acquisition_mode = c.mode;
        Send(c.command);
        // "Max" in the function header's first column, as its menu puts it there.
        doc->GetAwinFnMap()->clear();
        // The map was emptied first, so this is its one function and the value grid has a single
        // column, as asserted further down.
        doc->AddReplaceAwinFn(CAnalysisWindow::ID_FN_FIRST + 6, 0);
        CAnalysisWindow& analysis = *frame->GetAnalysisWindow();
        CXYWindow& xy = *frame->GetXYWindow();
        ASSERT_TRUE(c.command == 11003 ? analysis.IsShown() && analysis.IsTiled() : xy.IsShown());
        // The map was edited behind the window's back, so the window shown has to be told to
        // rebuild its function grid from it.
        if (c.command == 11003)
            analysis.UpdateFnGrid();
        else
            xy.UpdateFnGrid();
        // Written after the window is open and its grid rebuilt. ShowBeat first runs the redraws
        // these left pending, which could otherwise overwrite the beat.
        ShowBeat(*doc);
        // The window shows the beat's cursors (100 and 560) before they are moved.
        testsupport::RunPendingEvents();
        CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(doc->m_journal_channel);
        // Finds the strip that draws the beat's channel, by comparing channel pointers. In the XY
        // window the X channel's strip is the one considered; if neither branch finds a match, the
        // pointer stays null and the ASSERT below stops the test.
        CAwinChart* strip = nullptr;
        if (c.command == 11003) {
            for (int i = 0; i < analysis.GetChartPanel()->GetStripCount(); ++i)
                if (analysis.GetChartPanel()->GetStrip(i)->GetDsplChannel() == channel)
                    strip = analysis.GetChartPanel()->GetStrip(i);
        } else if (xy.GetXChannel() == channel) {
            strip = xy.GetXStrip();
        }
        ASSERT_NE(strip, nullptr);
        ASSERT_EQ(strip->GetValueGrid()->GetNumberCols(), 1);
        // The strip shows its result as the text of the column label. Text that is no number gives
        // -1, which can't be taken for the awaited 0.4, so the polling below simply goes on.
        // ToCDouble reads a decimal point whatever the locale.
        auto largest = [&] {
            double value = -1.0;
            return strip->GetValueGrid()->GetColLabelValue(0).ToCDouble(&value) ? value : -1.0;
        };
        const double rate = CDisplayChannel::m_current_display_speed;
        const wxString pr = wxString::FromUTF8(numtext::FormatFixed(160.0 * 1000.0 / rate, 3));

        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "ECG Calculations",
            [&](wxDialog& dialog) {
                auto& calc = dynamic_cast<CAdvCalcDlg&>(dialog);
                EXPECT_EQ(calc.GetSheet()->GetCellValue(0, 1), pr);
                // Moved by the document, as another window moves them.
                ASSERT_EQ(doc->SetCursorPosition(3.80, 5.20, false), 0);
                // The strip is updated through events, not within the call above, so events are
                // pumped until the value arrives or five seconds pass. The tolerance covers the
                // way through float samples and label text.
                EXPECT_TRUE(testsupport::PumpUntil([&] { return std::fabs(largest() - 0.4) < 1e-3; },
                                                   std::chrono::seconds(5)))
                    << strip->GetValueGrid()->GetColLabelValue(0);
                EXPECT_TRUE(testsupport::SaveShownScreenshot(
                    frame, c.command == 11003 ? "analysis-window-follows-cursors.png" : "xy-window-follows-cursors.png"));
                // The window has fallen idle with the cursors followed: the calculation measures
                // the beat it was opened on.
                ASSERT_EQ(channel->GetDisplayDataSize(), 1000);
                EXPECT_FLOAT_EQ(channel->GetDisplayData()[280], 1.5f);
                // Puts the calculation's own cursors back around the beat. The same PR value as at
                // opening shows that it still measures the same samples.
                MoveCursors(calc.GetGraph(), 100.0f, 560.0f);
                EXPECT_EQ(calc.GetSheet()->GetCellValue(0, 1), pr);
            },
            wxID_CANCEL);
        Send(ECG_COMMAND);
    }
}

// Builds the dialog directly rather than through a command, which leaves its export list without a
// selection even though the document stores one.
TEST_F(AnalysisDialogTest, NothingTickedGivesEmptyLinesAndPrecisionOneShowsOneDecimal)
{
    BuildWithData();
    ShowBeat(*doc);
    // The stored mask 5 must not appear in the dialog: GetExportIndices is expected to return 0
    // below.
    doc->SetECGCalExportSettings(5);
    CDisplaySettings settings = doc->GetDisplaySettings();
    settings.m_data_precision = 1;
    doc->SetDisplaySettings(settings);
    int mapped = doc->m_journal_channel;
    // The third argument picks the calculation: 1 gives the ECG columns here, while 2 and 3 give
    // the blood-pressure and peak dialogs in the tests below.
    CAdvCalcDlg dialog(frame, doc->FindDsplChannelByMappedIndex(mapped), 1, 0);
    EXPECT_TRUE(dialog.GetSheet()->GetCellValue(0, 1).EndsWith(wxT(".0"))) << dialog.GetSheet()->GetCellValue(0, 1);
    // Column 0 holds the time of the R peak, sample 280 of the beat.
    EXPECT_EQ(dialog.GetSheet()->GetCellValue(0, 0), CDisplayChannel::GetTimeAtCursor(280));
    PressLabel(dialog.GetSheet(), wxEVT_SHEET_LABEL_LEFT_DOWN, -1);
    // Three lines come out empty: the column names, the row kept by the press above and the row
    // still being measured. An unticked column adds neither text nor separator.
    EXPECT_EQ(dialog.GetValues(wxT("\t")), wxT("\n\n\n"));
    EXPECT_EQ(dialog.GetExportIndices(), 0u);
}

// ---- Find

TEST_F(AnalysisDialogTest, FindTakesTheRulesThresholdsAndPlacesTheCursors)
{
    BuildWithData();
    CFindCalculation stored;
    stored.m_find_type = {2, 1}; // a rule without parameters still gets its channel set up
    stored.m_channel = {1, 0};
    // 1e9 lies far outside the channel's scale, so the dialog can't show it as it stands.
    stored.m_high_threshold = {1e9f, 0.0f};
    doc->SetFindCalcData(stored);
    int id = 1;
    CDisplayChannel* channel1 = doc->FindDsplChannelByMappedIndex(id);
    ASSERT_NE(channel1, nullptr);
    // The middle of the scale of channel 1, the channel stored for the first cursor. A scale from
    // -2 to 4 would give (4 + -2) / 2 = 1.
    const double middle = (channel1->GetYMax() + channel1->GetYMin()) / 2.0;

    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectDialog(
        "Find Dialog",
        [&](wxDialog& dialog) {
            auto& find = dynamic_cast<CFindDialog&>(dialog);
            auto* high = FindControl<wxSpinCtrlDouble>(dialog, CFindDialog::ID_HIGH);
            EXPECT_NEAR(high->GetValue(), middle, 1e-3); // outside the scale: moved to the middle
            EXPECT_FALSE(FindControl<wxSpinCtrl>(dialog, CFindDialog::ID_COUNT)->IsShown());
            // The graph belongs to the threshold rules. It is hidden for the stored rule and
            // appears once a threshold rule is chosen below.
            EXPECT_FALSE(find.GetGraph(0)->IsShown());
            ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_RULE), "Next Pos. Threshold"));
            EXPECT_TRUE(find.GetGraph(0)->IsShown());
            // The second cursor's controls have the first cursor's ids plus ID_CURSOR_STEP, so one
            // set of constants reaches both halves of the dialog.
            ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_RULE + CFindDialog::ID_CURSOR_STEP),
                                        "Mark"));
            EXPECT_TRUE(FindControl<wxTextCtrl>(dialog, CFindDialog::ID_MARK_TEXT + CFindDialog::ID_CURSOR_STEP)->IsShown());
            EXPECT_FALSE(find.GetGraph(1)->IsShown());
            SetControlValue(FindControl<wxTextCtrl>(dialog, CFindDialog::ID_MARK_TEXT + CFindDialog::ID_CURSOR_STEP), "R");
            SetControlValue(FindControl<wxCheckBox>(dialog, CFindDialog::ID_ADD_MARK), "1");
            SetControlValue(FindControl<wxTextCtrl>(dialog, CFindDialog::ID_ADD_MARK_TEXT), "found");
            // The lower graph cursor dragged above the upper one: the values swap fields.
            MoveCursors(find.GetGraph(0), -0.5f, 0.5f);
            auto* low = FindControl<wxSpinCtrlDouble>(dialog, CFindDialog::ID_LOW);
            EXPECT_GT(high->GetValue(), low->GetValue());
        },
        wxID_OK);
    Send(FIND_COMMAND);
    const CFindCalculation taken = doc->GetFindCalcData();
    // The record stores the position of the rule in its list: 9 for "Next Pos. Threshold" and 4
    // for "Mark".
    EXPECT_EQ(taken.m_find_type[0], 9);
    EXPECT_EQ(taken.m_find_type[1], 4);
    EXPECT_EQ(taken.m_mark_text[1], wxT("R"));
    EXPECT_TRUE(taken.m_add_mark[0]);
    EXPECT_EQ(taken.m_mark_label[0], wxT("found"));
    // With the repeat controls out of use, plain Find stores mode 0 and a count of 1.
    EXPECT_EQ(taken.m_repeat_mode, 0);
    EXPECT_EQ(taken.m_repeat_count, 1);
    EXPECT_GT(taken.m_high_threshold[0], taken.m_low_threshold[0]);

    // Cancel keeps the document's record.
    testsupport::ExpectDialog(
        "Find Dialog",
        [](wxDialog& dialog) {
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_RULE), "Block End");
        },
        wxID_CANCEL);
    Send(FIND_COMMAND);
    // The handler chose another rule before Cancel, so a 9 here means that the edit stayed in the
    // dialog.
    EXPECT_EQ(doc->GetFindCalcData().m_find_type[0], 9);
}

// Opens the dialog three times. The first saves settings, loads them back and picks an export
// file, the second goes back to the journal, and the third loads and then cancels. The passes
// depend on each other through the document's record and the saved file.
TEST_F(AnalysisDialogTest, AutoFindSavesLoadsAndRedirects)
{
    BuildWithData();
    const std::string saved = dir.File("my find");
    const std::string results = dir.File("results.csv");
    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectDialog(
        "Find Dialog",
        [&](wxDialog& dialog) {
            auto* count = FindControl<wxSpinCtrl>(dialog, CFindDialog::ID_COUNT);
            EXPECT_TRUE(count->IsShown());
            // The count is of use for the "Number" repeat alone, so "Block Limits" hides it. The
            // test returns to "Number" before it types 4.
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_REPEAT), "Block Limits");
            EXPECT_FALSE(count->IsShown());
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_REPEAT), "Number");
            SetControlValue(count, "4");
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_RULE), "Next Max");
            // "Export to File" cancelled without a file: back to the journal.
            testsupport::ExpectFileDialogCancel();
            // Choosing this entry opens a file chooser at once, so the answer to it has to be
            // queued before the value is set.
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_REDIRECT), "Export to File");
            EXPECT_EQ(FindControl<wxComboBox>(dialog, CFindDialog::ID_REDIRECT)->GetSelection(), 0);
            testsupport::ExpectFileDialog(results);
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_REDIRECT), "Export to File");
            // The name is given without an extension; the test later reads the file under this
            // name plus ".tvxfind", so saving adds it.
            testsupport::ExpectFileDialog(saved, {.save = true, .wildcard = "Find Settings file (*.tvxfind)|*.tvxfind"});
            ClickButton(dialog, CFindDialog::ID_SAVE);
            // Change, then load the saved file back; a file of another kind is ignored.
            SetControlValue(count, "9");
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_RULE), "Block Start");
            testsupport::ExpectFileDialog(dir.File("x.TVXFIND"));
            {
                // Creates an empty file. It carries the right extension in capitals but no
                // settings, and it is closed at the end of the block, before the click that loads
                // it.
                wxFFile other(wxString::FromUTF8(dir.File("x.TVXFIND")), wxT("w"));
            }
            ClickButton(dialog, CFindDialog::ID_LOAD);
            EXPECT_EQ(count->GetValue(), 9);
            testsupport::ExpectFileDialog(saved + ".tvxfind");
            ClickButton(dialog, CFindDialog::ID_LOAD);
            EXPECT_EQ(count->GetValue(), 4);
            // Position 5 in the rule list is "Next Max", the rule chosen before saving.
            EXPECT_EQ(FindControl<wxComboBox>(dialog, CFindDialog::ID_RULE)->GetSelection(), 5);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "find-dialog.png"));
        },
        wxID_OK);
    Send(AUTOFIND_COMMAND);
    EXPECT_EQ(doc->GetFindCalcData().m_repeat_count, 4);
    EXPECT_EQ(doc->GetFindCalcData().m_export_filename, wxString::FromUTF8(results));
    const std::string file = testsupport::ReadAll(saved + ".tvxfind");
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix. The 5 is the rule's position in the list.
    EXPECT_EQ(file.rfind("BEGIN_FIND_SETTING\n  FIND_CURSOR1: 5: ", 0), 0u) << file;
    // The results file had been chosen before the save, so its path is in the settings file, on
    // the line after its key.
    EXPECT_NE(file.find("FIND_EXPORTFILENAME\n" + results + "\n"), std::string::npos);

    // Choosing the journal forgets the file, so the next opening shows the journal.
    testsupport::ExpectDialog(
        "Find Dialog",
        [](wxDialog& dialog) {
            // Entry 1 is "Export to File". It is selected at opening because the previous OK
            // stored a file name.
            EXPECT_EQ(FindControl<wxComboBox>(dialog, CFindDialog::ID_REDIRECT)->GetSelection(), 1);
            SetControlValue(FindControl<wxComboBox>(dialog, CFindDialog::ID_REDIRECT), "Export to Journal");
        },
        wxID_OK);
    Send(AUTOFIND_COMMAND);
    EXPECT_TRUE(doc->GetFindCalcData().m_export_filename.empty());

    // Cancel after "Load" keeps the document's record.
    testsupport::ExpectDialog(
        "Find Dialog",
        [&](wxDialog& dialog) {
            testsupport::ExpectFileDialog(saved + ".tvxfind");
            ClickButton(dialog, CFindDialog::ID_LOAD);
            // The loaded file still names the results file, so the dialog switches to it, while
            // the document's own name is already empty. Cancel must leave it so.
            EXPECT_EQ(FindControl<wxComboBox>(dialog, CFindDialog::ID_REDIRECT)->GetSelection(), 1);
        },
        wxID_CANCEL);
    Send(AUTOFIND_COMMAND);
    EXPECT_TRUE(doc->GetFindCalcData().m_export_filename.empty());
}

// The blood-pressure calculation over an arterial line's flush (300 mmHg for 2 s from 8 s of
// 75 beats a minute) in the journal channel's display buffer: "Max Pressure" reads the flush's
// level as the plateau's and the cycle's cells stay empty; on the beat before it they read the
// beat's own pressures.
TEST_F(AnalysisDialogTest, BloodPressureAcrossAFlushShowsThePlateau)
{
    BuildWithData();
    // Pending redraws are run first, since they would refill the buffer after the wave is written.
    testsupport::RunPendingEvents();
    int mapped = doc->m_journal_channel;
    CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(mapped);
    ASSERT_NE(channel, nullptr);
    const double rate = CDisplayChannel::m_current_display_speed;
    ASSERT_GT(rate, 0.0);
    const pulsetest::Setting flush = pulsetest::TestPlateaus().flush;
    // 20 seconds at 75 beats a minute, made at the display rate so that one wave sample is one
    // buffer sample.
    const pulsetest::Wave w = pulsetest::MakeWave(75.0, 20.0, rate, pulsetest::Shape::Dicrotic, {}, 7u, flush);
    channel->ReserveDataSize(static_cast<int>(w.samples.size()), 1);
    for (const double v : w.samples)
        channel->AddData(static_cast<float>(v));
    CAdvCalcDlg dialog(frame, channel, 2, 0);
    EXPECT_EQ(dialog.GetTitle(), wxT("Blood Pressure Calculations"));
    CSheet* sheet = dialog.GetSheet();
    // Seconds times rate gives sample indices. 7 s to 11 s encloses the flush, which lasts from 8
    // s to 10 s; at 100 samples a second that is 700 to 1100.
    MoveCursors(dialog.GetGraph(), static_cast<float>(7.0 * rate), static_cast<float>(11.0 * rate));
    EXPECT_EQ(sheet->GetCellValue(0, 2), wxT("300.000 (plateau)"));
    // Columns that need a heart cycle show "-" and not a number while a plateau lies between the
    // cursors.
    for (const int column : {0, 4, 6, 13, 14, 15, 16, 17, 18})
        EXPECT_EQ(sheet->GetCellValue(0, column), wxT("-")) << sheet->GetColLabelValue(column);
    EXPECT_TRUE(sheet->GetCellValue(0, 12).EndsWith(wxT(" (plateau)"))) << sheet->GetCellValue(0, 12);

    // The fourth beat. At 75 a minute a beat lasts 0.8 s, so this one is over well before the
    // flush at 8 s. The cursors go from its onset to the next one, which is one full cycle.
    const pulsetest::Beat& beat = w.beats[3];
    MoveCursors(dialog.GetGraph(), static_cast<float>(beat.onset), static_cast<float>(w.beats[4].onset));
    double systolic = 0.0;
    ASSERT_TRUE(sheet->GetCellValue(0, 2).ToCDouble(&systolic)) << sheet->GetCellValue(0, 2);
    EXPECT_NEAR(systolic, beat.systolic, 0.02 * pulsetest::kPulse);
    double minimum = 0.0;
    ASSERT_TRUE(sheet->GetCellValue(0, 4).ToCDouble(&minimum)) << sheet->GetCellValue(0, 4);
    // Compared with the next beat's diastolic, not this beat's: the second cursor stands at the
    // next onset, where the pressure has run down to its lowest.
    EXPECT_NEAR(minimum, w.beats[4].diastolic, 0.1 * pulsetest::kPulse);
}

// Changing the peak type doesn't measure by itself; the cursor move after it makes the dialog read
// its controls again.
TEST_F(AnalysisDialogTest, PeakModeReadsItsSetupAtEachMove)
{
    BuildWithData();
    ShowBeat(*doc);
    int mapped = doc->m_journal_channel;
    CAdvCalcDlg dialog(frame, doc->FindDsplChannelByMappedIndex(mapped), 3, 0);
    EXPECT_EQ(dialog.GetTitle(), wxT("Peak Analysis"));
    ASSERT_EQ(dialog.GetSheet()->GetNumberCols(), 16);
    const wxString positive = dialog.GetSheet()->GetCellValue(0, 0);
    SetControlValue(FindControl<wxComboBox>(dialog, CAdvCalcDlg::ID_PEAK_TYPE), "Negative");
    MoveCursors(dialog.GetGraph(), 100.0f, 560.0f);
    EXPECT_EQ(dialog.GetSheet()->GetCellValue(0, 0), positive); // "Max" does not depend on the type
    EXPECT_NE(dialog.GetSheet()->GetCellValue(0, 4), wxT("-"));
    // Both cursors on sample 300, where the S wave has come back to the baseline: -0.4 + 0.4 * 10
    // / 10 = 0. The result is a number and not a failed row.
    MoveCursors(dialog.GetGraph(), 300.0f, 300.0f);
    EXPECT_EQ(dialog.GetSheet()->GetCellValue(0, 0), wxT("0.000"));
    // Column 14 gives the time at the cursor position.
    EXPECT_EQ(dialog.GetSheet()->GetCellValue(0, 14), CDisplayChannel::GetTimeAtCursor(300));
}

// Passes a record through the dialog without opening it: UpdateDialogWithData fills the controls
// and UpdateFindData reads them back. The document has no channels and the stored indices are all
// out of range.
TEST_F(AnalysisDialogTest, FindWithoutChannelsStoresChannelZero)
{
    Build();
    CFindCalculation stored;
    stored.m_channel = {5, 7};
    stored.m_find_type = {99, -5}; // brought into the lists when shown
    doc->SetFindCalcData(stored);
    CFindDialog dialog(frame);
    dialog.UpdateDialogWithData(doc.get());
    const CFindCalculation taken = dialog.UpdateFindData();
    EXPECT_EQ(taken.m_channel[0], 0);
    EXPECT_EQ(taken.m_channel[1], 0);
    // The rule list ends at position 12, so 99 is brought down to 12 and -5 up to 0.
    EXPECT_EQ(taken.m_find_type[0], 12);
    EXPECT_EQ(taken.m_find_type[1], 0);
}

// ---- Marks

class PrintingFrame : public wxFrame, public CHtmlPrinter
{
public:
    PrintingFrame() : wxFrame(nullptr, wxID_ANY, wxT("printer")) {}
    void PrintHtml(const wxString& html) override { printed = html; }
    // Holds the last page alone; a second print replaces it, so a page has to be checked before
    // the next one is printed.
    wxString printed;
};

// Builds a mark whose clock time is 09:30:00 plus its file time, so 3.0 s becomes 09:30:03.000.
// Channel -1 is listed as "All" in the export.
MarkValueTime TestMark(double seconds, const char* text, int ch)
{
    MarkValueTime m;
    m.m_time = seconds;
    m.m_text = wxString::FromUTF8(text);
    m.m_ch = ch;
    // The width is the length of the text in characters, 8 for "R<5 & up".
    m.m_width = static_cast<int>(m.m_text.length());
    m.m_abs_time = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 0) + wxTimeSpan::Milliseconds(wxLongLong(seconds * 1000));
    return m;
}

// Fixture with three marks, two named channels and 23 presets in a dialog that is filled but not
// run modally, so the tests click its buttons directly.
class MarksDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent = new PrintingFrame;
        dialog = new CMarksDialog(parent);
        wxArrayString presets;
        // 23 presets reach one row past those with a key: row 11 is labelled F12, row 12 Alt0 and
        // row 22 "-".
        for (int i = 0; i < 23; ++i)
            presets.Add(wxString::Format(wxT("p%d"), i));
        // The angle brackets are there for the print test, which expects them escaped in the page.
        wxString heading = wxT("/data/<file>.tvx");
        // Passed out of time order, 3, 1, 2, so that the tests can see the dialog sort them.
        dialog->UpdateDialogWithMarks({TestMark(3.0, "R<5 & up", 0), TestMark(1.0, "a", -1), TestMark(2.0, "b", 1)},
                                      {{0, wxT("ECG")}, {1, wxT("BP")}}, wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 0),
                                      presets, heading);
    }
    void TearDown() override
    {
        // Destroy on a top-level window puts the deletion off until events are processed. The
        // child goes before its parent, and the pending events are run so that both are gone
        // before the next test.
        dialog->Destroy();
        parent->Destroy();
        testsupport::RunPendingEvents();
    }
    PrintingFrame* parent = nullptr;
    CMarksDialog* dialog = nullptr;
    testsupport::ScopedDialogExpectations expect;
};

// The steps build on each other: the descending order set first decides which marks rows 0, 1 and
// 2 are in the edits and the deletion that follow.
TEST_F(MarksDialogTest, SortDeleteGoToAndReadBack)
{
    CSheet* sheet = dialog->GetMarkSheet();
    ASSERT_EQ(sheet->GetNumberRows(), 3);
    EXPECT_EQ(sheet->GetCellValue(0, 1), wxT("a"));
    // The list opens in ascending time, with "a" at 1.0 s on top. Pressing the column it is
    // already sorted by turns the order round.
    PressLabel(sheet, wxEVT_SHEET_LABEL_LEFT_DOWN, 0); // descending time
    EXPECT_EQ(sheet->GetCellValue(0, 1), wxT("R<5 & up"));
    PressLabel(sheet, wxEVT_SHEET_LABEL_LEFT_DOWN, -1); // row labels sort nothing
    EXPECT_EQ(sheet->GetCellValue(0, 1), wxT("R<5 & up"));

    // Go To Mark without a selection stays open with its message; with rows gives their times.
    testsupport::ExpectMessageBox(wxID_OK, {.message = "Please Select the complete mark row to GoTo a Mark"});
    ClickButton(*dialog, CMarksDialog::ID_MARK_GOTO);
    // -1 stands for no chosen time.
    EXPECT_DOUBLE_EQ(dialog->m_goto_start_time, -1.0);

    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "marks-dialog.png"));
    // Edits go through the sheet's cells.
    sheet->SetCellValue(1, 2, wxT("ECG"));
    // Row 1 is "b" in this order. Column 3 is the width, and "0" there must come back as a mark of
    // width 0; the channel name set above must come back as channel 0.
    sheet->SetCellValue(1, 3, wxT("0"));
    sheet->SelectRow(0);
    // The second argument adds the row to the selection, so the first and last rows are selected
    // together and "b" between them is not.
    sheet->SelectRow(2, true);
    testsupport::ExpectMessageBox(wxID_NO, {.message = "Are you sure you want to delete the selected Marks?",
                                            .caption = "Delete Marks"});
    ClickButton(*dialog, CMarksDialog::ID_MARK_DELETE);
    EXPECT_EQ(sheet->GetNumberRows(), 3);
    // Closing the question with Enter or Escape must count as No, so the three rows stay.
    for (const testsupport::Dismissal how : {testsupport::Dismissal::Enter, testsupport::Dismissal::Escape}) {
        testsupport::ExpectMessageBoxDismissed(how, {.caption = "Delete Marks"});
        ClickButton(*dialog, CMarksDialog::ID_MARK_DELETE);
        EXPECT_EQ(sheet->GetNumberRows(), 3);
    }
    testsupport::ExpectMessageBox(wxID_YES);
    ClickButton(*dialog, CMarksDialog::ID_MARK_DELETE);
    ASSERT_EQ(sheet->GetNumberRows(), 1);
    EXPECT_EQ(sheet->GetCellValue(0, 1), wxT("b"));

    std::vector<MarkValueTime> marks;
    wxArrayString presets;
    dialog->GetMarksFromDialog(marks, {}, presets);
    // Deleted marks aren't dropped from the result. They come back with an invalid clock time,
    // which the caller can tell them by, and "b", the one kept, is in the middle.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_FALSE(marks[0].m_abs_time.IsValid());
    EXPECT_EQ(marks[1].m_ch, 0);
    EXPECT_EQ(marks[1].m_width, 0);
    EXPECT_FALSE(marks[2].m_abs_time.IsValid());
    EXPECT_EQ(presets.size(), 23u);
}

// Sends the menu's commands straight to the dialog without popping the menu up, then fills a
// second dialog with a very long list.
TEST_F(MarksDialogTest, ShowMenuAndManyMarks)
{
    // The menu is handed to the caller, who has to delete it.
    std::unique_ptr<wxMenu> menu(CMarksDialog::BuildShowMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), wxT("Show All"));
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), wxT("Hide All"));
    wxCommandEvent hide(wxEVT_MENU, CMarksDialog::ID_HIDE_ALL);
    dialog->GetEventHandler()->ProcessEvent(hide);
    CSheet* sheet = dialog->GetMarkSheet();
    // "Hide All" sets the width of the marks to 0; the first and last rows are read.
    EXPECT_EQ(sheet->GetCellValue(0, 3) + sheet->GetCellValue(2, 3), wxT("00"));
    wxCommandEvent show(wxEVT_MENU, CMarksDialog::ID_SHOW_ALL);
    dialog->GetEventHandler()->ProcessEvent(show);
    // The last row is "R<5 & up", eight characters long.
    EXPECT_EQ(sheet->GetCellValue(2, 6), wxT("8"));

    // A hundred thousand marks are shown and sorted through the table, not copied into cells.
    std::vector<MarkValueTime> many;
    // Times grow by 0.01 s, texts alternate between "even" and "odd", and channels run through -1,
    // 0 and 1.
    for (int i = 0; i < 100000; ++i)
        many.push_back(TestMark(i * 0.01, i % 2 ? "odd" : "even", i % 3 - 1));
    CMarksDialog big(parent);
    wxArrayString presets;
    wxString heading;
    big.UpdateDialogWithMarks(many, {{0, wxT("ECG")}, {1, wxT("BP")}}, wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 0),
                              presets, heading);
    ASSERT_EQ(big.GetMarkSheet()->GetNumberRows(), 100000);
    PressLabel(big.GetMarkSheet(), wxEVT_SHEET_LABEL_LEFT_DOWN, 1);
    EXPECT_EQ(big.GetMarkSheet()->GetCellValue(0, 1), wxT("even"));
    // Half the marks have the text "even". The one at time 0 comes first, so the first of the
    // equal texts keeps its place at the top.
    EXPECT_EQ(big.GetMarkSheet()->GetCellValue(0, 4), wxT("0.000000"));
    EXPECT_EQ(big.GetMarkSheet()->GetCellValue(99999, 1), wxT("odd"));
}

// Exports three times, prints, and then edits the presets on the second page. Answers are queued
// in the order in which the questions come up: which marks, which file, then the message.
TEST_F(MarksDialogTest, ExportPrintAndPresets)
{
    testsupport::TempDir dir;
    // x.dat under the comma filter becomes x.csv; a selection-only export of no rows is the header.
    testsupport::ExpectSingleChoice(1);
    testsupport::ExpectFileDialog(dir.File("x.dat"), {.filter = 1});
    testsupport::ExpectMessageBox(wxID_OK, {.message = "Marks Export Completed."});
    ClickButton(*dialog, CMarksDialog::ID_MARK_EXPORT);
    // Choice 1 exports all marks, in time order and with a separator after the last field. Channel
    // numbers are written as names.
    EXPECT_EQ(testsupport::ReadAll(dir.File("x.csv")),
              "MarkValue, File Time, Real Time, Channel, Ch Value, \n"
              "a, 1.000000, 09:30:01.000, All, 0.000000, \n"
              "b, 2.000000, 09:30:02.000, BP, 0.000000, \n"
              "R<5 & up, 3.000000, 09:30:03.000, ECG, 0.000000, \n");
    // A name ending in .txt is tab-separated whatever the filter (the chooser itself moves to the
    // filter of the name's extension).
    testsupport::ExpectSingleChoice(0);
    testsupport::ExpectFileDialog(dir.File("x.txt"));
    testsupport::ExpectMessageBox(wxID_OK);
    ClickButton(*dialog, CMarksDialog::ID_MARK_EXPORT);
    EXPECT_EQ(testsupport::ReadAll(dir.File("x.txt")), "MarkValue\tFile Time\tReal Time\tChannel\tCh Value\t\n");
    // A full disk: an error, no completion message, the old file kept.
    {
        // The limit holds until the end of this block, so it covers one export attempt. That
        // attempt asks for all marks, whose text would differ from the header line already in the
        // file.
        CSafeSaveWriteLimit full(10);
        testsupport::ExpectSingleChoice(1);
        testsupport::ExpectFileDialog(dir.File("x.txt"));
        testsupport::ExpectMessageBox(wxID_OK, {.caption = "Error Dialog"});
        ClickButton(*dialog, CMarksDialog::ID_MARK_EXPORT);
    }
    EXPECT_EQ(testsupport::ReadAll(dir.File("x.txt")), "MarkValue\tFile Time\tReal Time\tChannel\tCh Value\t\n");

    ClickButton(*dialog, CMarksDialog::ID_MARK_PRINT);
    EXPECT_TRUE(parent->printed.Contains(wxT("<h2>/data/&lt;file&gt;.tvx</h2>")));
    EXPECT_TRUE(parent->printed.Contains(wxT("<td>R&lt;5 &amp; up</td>")));

    // Presets: labels, typed cells kept through Add and Delete.
    dialog->GetNotebook()->SetSelection(1);
    CSheet* presets_sheet = dialog->GetPresetSheet();
    EXPECT_EQ(presets_sheet->GetRowLabelValue(11) + presets_sheet->GetRowLabelValue(12) +
                  presets_sheet->GetRowLabelValue(22),
              wxT("F12Alt0-"));
    // Typed into the cell without any button pressed. Add rebuilds nothing from the original
    // presets, or this text would be lost.
    presets_sheet->SetCellValue(0, 0, wxT("typed"));
    SetControlValue(FindControl<wxTextCtrl>(*dialog, CMarksDialog::ID_PRESET_TEXT), "added");
    ClickButton(*dialog, CMarksDialog::ID_PRESET_ADD);
    EXPECT_EQ(presets_sheet->GetCellValue(0, 0), wxT("typed"));
    // The new preset goes to the end: 23 rows numbered 0 to 22 put it in row 23.
    EXPECT_EQ(presets_sheet->GetCellValue(23, 0), wxT("added"));
    // Makes sure no row is selected, so Delete has to ask for one and remove nothing.
    presets_sheet->ClearSelection();
    testsupport::ExpectMessageBox(wxID_OK, {.message = "Please select a row, by clicking on the first column."});
    ClickButton(*dialog, CMarksDialog::ID_PRESET_DELETE);
    presets_sheet->SetCellValue(1, 0, wxT("typed too"));
    presets_sheet->SelectRow(2);
    ClickButton(*dialog, CMarksDialog::ID_PRESET_DELETE);
    EXPECT_EQ(presets_sheet->GetNumberRows(), 23);
    EXPECT_EQ(presets_sheet->GetCellValue(1, 0), wxT("typed too"));
    // With row 2 deleted, "p3" moves up into its place, and the 24 rows are 23 again.
    EXPECT_EQ(presets_sheet->GetCellValue(2, 0), wxT("p3"));
    ClickButton(*dialog, CMarksDialog::ID_PRESET_PRINT);
    // Row 1 carries the F2 label, so the page pairs the key with the text typed into that row.
    EXPECT_TRUE(parent->printed.Contains(wxT("<tr><td>F2</td><td>typed too</td></tr>")));
}

TEST_F(AnalysisDialogTest, MarksCommandWritesPresetsBackOnlyOnOk)
{
    BuildWithData();
    // The array constructor copies the one string, so the temporary vector may go at the end of
    // the statement.
    doc->SetPresetMarksVector(wxArrayString(1, std::vector<wxString>{wxT("old")}.data()));
    testsupport::ScopedDialogExpectations expect;
    // The same edit serves both answers, so the difference between the two results comes from
    // Cancel and OK alone.
    auto edit = [](wxDialog& dialog) {
        auto& marks = dynamic_cast<CMarksDialog&>(dialog);
        EXPECT_FALSE(FindControl<wxWindow>(dialog, CMarksDialog::ID_MARKS_PANEL)->IsShown()); // no marks
        marks.GetPresetSheet()->SetCellValue(0, 0, wxT("new"));
    };
    // Cancel comes first, while the document still holds "old"; after an OK it would hold "new"
    // and a leak through Cancel could not be seen.
    testsupport::ExpectDialog("Marks Dialog", edit, wxID_CANCEL);
    Send(MARKS_COMMAND);
    EXPECT_EQ((*doc->GetPresetMarksVector())[0], wxT("old"));
    testsupport::ExpectDialog("Marks Dialog", edit, wxID_OK);
    Send(MARKS_COMMAND);
    EXPECT_EQ((*doc->GetPresetMarksVector())[0], wxT("new"));
}

} // namespace analysisdialogs
