// The frame's analysis, marking, find, marks, settings-manager and preferences commands, with the
// dialogs of other window families answered from a script, and the sequence button's colour.
#include <wx/ffile.h>
#include <wx/richtext/richtextctrl.h>

#include "app/ui/CJournalPanel.h"
#include "common/SharedConstants.h"
#include "common/WorkingFile.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "model/CDisplayChannel.h"
#include "model/CFindCalculation.h"
#include "support/ScriptedChartDialogs.h"
#include "support/ScriptedFrameDialogs.h"

namespace {

using framecommands::FrameCommandTest;
using testsupport::ScriptedFrameDialogs;

// Sends command ids to the frame and checks which dialogs were asked for, what the document holds
// afterwards and how often the main window redrew. A test builds the frame first, then adds data,
// then fills in the answers of the scripted dialogs, and only then calls Send, because the answers
// are read while the command runs. The dialogs log their calls in order, so tests find a command
// by its index in that list. Counters and the call list run on for the whole test, so later checks
// are relative to earlier commands. The last test gives the frame a dialog object of its own
// instead of the shared one.
class AnalysisCommandTest : public FrameCommandTest
{
protected:
    // The frame is given the address of the member, not a copy, so a test can change the scripted
    // answers between two commands without handing the object over again.
    CMainFrame& BuildWithDialogs()
    {
        CMainFrame& f = Build();
        f.SetChartDialogs(&dialogs);
        return f;
    }
    void WithData()
    {
        AddData();
        ShowChannels({0, 1});
    }
    // The number is a running total, so tests take it before a command and compare the difference
    // afterwards.
    int Redraws() { return frame->GetMainWindow()->Calls("UpdateGraph"); }
    wxString JournalText() { return frame->GetJournalPanel()->m_journal_ctrl->GetValue(); }
    // Trim cuts trailing white space, so a closing newline does not count as one more line:
    // "title\nrow\n" becomes "title\nrow", which has one newline and gives 2. An empty journal has
    // to be caught separately, as the formula would give 1 for it.
    int JournalLines()
    {
        wxString text = JournalText();
        text.Trim();
        return text.empty() ? 0 : static_cast<int>(text.Freq(wxT('\n'))) + 1;
    }
    // A file that cannot be opened reads as an empty string. A check that some text is absent
    // would then pass by itself, so pair it with one that finds expected text in the same file.
    std::string ReadFile(const std::string& path)
    {
        wxFFile file(wxString::FromUTF8(path));
        wxString text;
        if (file.IsOpened())
            file.ReadAll(&text);
        return text.utf8_string();
    }
    // Find settings that move cursor 1 on by 0.1 s at each step, `count` times.
    void StoreAdvancingFind(int count)
    {
        // The settings are written to the document when the scripted dialog runs this function,
        // not when the helper is called. It stays installed, so a second command in the same test
        // stores the same settings again.
        dialogs.store_find = [this, count] {
            CFindCalculation find;
            find.m_time_offset = {0.1f, 0.2f};
            find.m_repeat_mode = 0;
            find.m_repeat_count = count;
            doc->SetFindCalcData(find);
        };
    }

    // Until a test sets ok to true the dialogs answer as cancelled, which lets a test check the
    // cancel path first and the OK path after it.
    ScriptedFrameDialogs dialogs;
};

TEST_F(AnalysisCommandTest, WithoutDataTheModulesAndFindDoNothing)
{
    BuildWithDialogs();
    const int redraws = Redraws();
    // Each of these commands has to give up before it opens a dialog, so both the call list and
    // the redraw count stay as they were.
    for (int id : {11068, 11071, 11072, 11078, 5035, 11058, 11060})
        Send(id);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(Redraws(), redraws);
}

TEST_F(AnalysisCommandTest, ModulesStoreTheirRecordOnOkOnlyAndRedraw)
{
    BuildWithDialogs();
    WithData();
    const COfflineCalcData before = doc->GetAdvAnalysisTableSettings(0);
    const int redraws = Redraws();
    // The reserved field serves as a marker: 7 shows up in a stored record only if the edited copy
    // was written back. The first round runs with ok still false, so record 0 must stay equal to
    // the one read before.
    dialogs.edit_record = [](COfflineCalcData& r) { r.m_reserved = 7; };
    Send(11068);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, 0);
    EXPECT_EQ(dialogs.calls[0].title, wxT("PVLoop Calculations Dialog"));
    EXPECT_TRUE(doc->GetAdvAnalysisTableSettings(0) == before);
    // The graph is redrawn once even though the dialog was cancelled.
    EXPECT_EQ(Redraws(), redraws + 1);

    dialogs.ok = true;
    // Eleven consecutive ids stand against the eleven record types 0 to 10 checked below, so a
    // module that failed to store its record shows up by its type number.
    for (int id = 11068; id <= 11078; ++id)
        Send(id);
    for (int type = 0; type <= 10; ++type)
        EXPECT_EQ(doc->GetAdvAnalysisTableSettings(type).m_reserved, 7u) << type;
    EXPECT_EQ(dialogs.calls.back().title, wxT("Neuro Calculations Dialog"));
    // Index 0 is the cancelled call from the first round, so the loop's calls start at 1. Index 1
    // + 3 is therefore id 11071, whose kind is 11071 - 11068 = 3.
    EXPECT_EQ(dialogs.calls[1 + 3].kind, 3);
}

TEST_F(AnalysisCommandTest, ShortcutActsAsTheModuleItem)
{
    CMainFrame& f = BuildWithDialogs();
    CDisplaySettings settings = doc->GetDisplaySettings();
    // The stored index is one above the module kind: 1 opens kind 0 below, while 0 means that no
    // module is assigned and the button does nothing.
    settings.m_analysis_button_index = 1;
    doc->SetDisplaySettings(settings);
    f.UpdateToolBarsVisibility();
    Send(11153, wxEVT_BUTTON); // no data: refused silently, as the menu item
    EXPECT_TRUE(dialogs.calls.empty());
    WithData();
    Send(11153, wxEVT_BUTTON);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].what, "module");
    EXPECT_EQ(dialogs.calls[0].kind, 0);
    settings.m_analysis_button_index = 0;
    doc->SetDisplaySettings(settings);
    f.UpdateToolBarsVisibility();
    Send(11153, wxEVT_BUTTON);
    // The count is still 1 from the press before, so the unassigned button opened no dialog
    // although data is present.
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(AnalysisCommandTest, AutomarkTextGoesToTheJournal)
{
    BuildWithDialogs();
    WithData();
    dialogs.ok = true;
    dialogs.automark_request.m_start_mark = 0;
    dialogs.automark_request.m_stop_mark = 0;
    const int redraws = Redraws();
    for (int id : {11062, 11063, 11065, 11066}) {
        // The expectations live for one pass of the loop, so the message box expected for 11063
        // cannot be used up by one of the other commands.
        testsupport::ScopedDialogExpectations expectations;
        // The peak marking says how many marks it placed.
        if (id == 11063)
            testsupport::ExpectMessageBox(wxID_OK, {std::nullopt, "Message Dialog"});
        Send(id);
    }
    ASSERT_EQ(dialogs.calls.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialogs.calls[static_cast<size_t>(i)].kind, i);
    // Each of the four commands redraws exactly once, so the total grows by 4.
    EXPECT_EQ(Redraws(), redraws + 4);
}

TEST_F(AnalysisCommandTest, CursorCalculationUsesTheCurrentOrFirstChannel)
{
    BuildWithDialogs();
    WithData();
    dialogs.ok = true;
    dialogs.calculation_text = wxT("HR\t72\n");
    dialogs.new_export_indices = 5;
    doc->m_journal_channel = -1; // unset: the first display channel
    Send(12082);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, 1);
    EXPECT_EQ(dialogs.calls[0].title, wxT("\t")); // the display settings' separator
    ASSERT_NE(dialogs.calculation_channel, nullptr);
    // The pointers are compared, so the calculation has to receive the document's own display
    // channel and not an equal copy.
    EXPECT_EQ(dialogs.calculation_channel, doc->GetDisplayChPointerVector().front());
    EXPECT_EQ(doc->GetECGCalExportSettings(), 5u);
    EXPECT_TRUE(JournalText().Contains(wxT("HR\t72")));

    doc->m_journal_channel = 130; // a channel without a display channel
    Send(12081);
    // With no channel to work on, the command ends before the dialog and the count stays at the 1
    // left by the first command.
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(AnalysisCommandTest, AutoFindToTheJournalCountsCycles)
{
    CMainFrame& f = BuildWithDialogs();
    WithLongData();
    dialogs.ok = true;
    StoreAdvancingFind(3);
    Send(11058);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, 1);
    // The journal gets one title line and one result line per cycle, so three cycles make 4 lines.
    EXPECT_EQ(JournalLines(), 1 + 3) << JournalText().utf8_string();
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0), wxT("AutoFind Cycle #3"));
}

TEST_F(AnalysisCommandTest, AutoFindWritesCommasToCsvOnlyAndRestoresTheSeparator)
{
    BuildWithDialogs();
    WithLongData();
    dialogs.ok = true;
    dialogs.find_redirect = true;
    StoreAdvancingFind(2);
    dialogs.find_file = wxString::FromUTF8(dir.File("r.csv"));
    Send(11058);
    const std::string csv = ReadFile(dir.File("r.csv"));
    EXPECT_NE(csv.find(", "), std::string::npos) << csv;
    EXPECT_EQ(csv.find('\t'), std::string::npos);
    // Commas belong to the .csv run alone. If the separator were not put back to 1, the .txt run
    // below would not find its tabs.
    EXPECT_EQ(doc->GetDisplaySettings().m_data_separator, 1);
    EXPECT_EQ(JournalLines(), 0);

    dialogs.find_file = wxString::FromUTF8(dir.File("r.txt"));
    Send(11058);
    const std::string txt = ReadFile(dir.File("r.txt"));
    EXPECT_NE(txt.find('\t'), std::string::npos) << txt;
    EXPECT_EQ(txt.find(", "), std::string::npos);
}

TEST_F(AnalysisCommandTest, AutoFindFileThatCannotBeOpenedIsReportedAndTheLinesGoToTheJournal)
{
    BuildWithDialogs();
    WithLongData();
    dialogs.ok = true;
    dialogs.find_redirect = true;
    StoreAdvancingFind(2);
    // The parent folders do not exist, so opening the file fails before a line is written.
    dialogs.find_file = wxString::FromUTF8(dir.File("missing/folder/r.csv"));
    testsupport::GuiLogCapture log;
    Send(11058);
    ASSERT_FALSE(log.m_messages.empty());
    EXPECT_NE(log.m_messages[0].find("r.csv"), std::string::npos);
    // The whole output falls back to the journal, title included: 1 title line and 2 results.
    EXPECT_EQ(JournalLines(), 1 + 2);
    // The separator must also be restored on the path where the file never opened.
    EXPECT_EQ(doc->GetDisplaySettings().m_data_separator, 1);
}

TEST_F(AnalysisCommandTest, AutoFindFileOnAFullDiskKeepsWholeLinesAndTheRestGoToTheJournal)
{
    CMainFrame& f = BuildWithDialogs();
    WithLongData();
    dialogs.ok = true;
    dialogs.find_redirect = true;
    StoreAdvancingFind(3);
    dialogs.find_file = wxString::FromUTF8(dir.File("whole.txt"));
    Send(11058);
    const std::string whole = ReadFile(dir.File("whole.txt"));
    // The run without a limit supplies the sizes. The title line with its newline takes title_end
    // + 1 bytes, and the first result line with its newline takes first_end - title_end bytes.
    const size_t title_end = whole.find('\n');
    ASSERT_NE(title_end, std::string::npos) << whole;
    const size_t first_end = whole.find('\n', title_end + 1);
    ASSERT_NE(first_end, std::string::npos) << whole;
    ASSERT_EQ(JournalLines(), 0);

    // Room for the title line and half the first result line.
    testsupport::GuiLogCapture log;
    {
        // With title_end 20 and first_end 50 the limit is 21 + 30 / 2 = 36 bytes, while title and
        // first result need 51. The title fits and the first result breaks off halfway. The limit
        // ends with this block.
        CWorkingFileSpaceLimit full(static_cast<long long>(title_end + 1 + (first_end - title_end) / 2));
        dialogs.find_file = wxString::FromUTF8(dir.File("part.txt"));
        Send(11058);
    }
    int cycles = 0;
    const wxString status = f.GetStatusBar()->GetStatusText(0);
    // The number of cycles is taken from the status text, where "AutoFind Cycle #3" gives 3. It
    // must be above zero, or the journal check below would pass with no result written at all.
    ASSERT_TRUE(status.StartsWith(wxT("AutoFind Cycle #")) && status.AfterLast('#').ToInt(&cycles)) << status;
    ASSERT_GT(cycles, 0);
    // The file keeps the whole title line and no piece of a result; every result is in the journal.
    EXPECT_EQ(ReadFile(dir.File("part.txt")), whole.substr(0, title_end + 1));
    // There is no 1 for a title here, unlike after a failed opening, because the title line is
    // already in the file.
    EXPECT_EQ(JournalLines(), cycles);
    // One message covers the whole run, however many result lines were sent to the journal after
    // the failure.
    ASSERT_EQ(log.m_messages.size(), 1u);
    EXPECT_NE(log.m_messages[0].find("part.txt"), std::string::npos) << log.m_messages[0];
    EXPECT_NE(log.m_messages[0].find("the disk is full"), std::string::npos) << log.m_messages[0];
}

TEST_F(AnalysisCommandTest, FindAndFindNextPlaceTheCursors)
{
    BuildWithDialogs();
    WithLongData();
    const int redraws = Redraws();
    Send(5035); // cancelled: nothing
    EXPECT_EQ(Redraws(), redraws);
    // Find Next without a search asks for one (cancelled again) and leaves the cursors apart.
    long cursor1 = -1, cursor2 = -1;
    // The cursor positions are read through a static function, so they are not tied to one channel
    // object. The -1 values are only placeholders until the call fills them in.
    CDisplayChannel::GetCursorPosition(cursor1, cursor2);
    const size_t asked = dialogs.calls.size();
    Send(11057);
    ASSERT_EQ(dialogs.calls.size(), asked + 1);
    EXPECT_EQ(dialogs.calls.back().kind, 0);
    long after1 = -1, after2 = -1;
    CDisplayChannel::GetCursorPosition(after1, after2);
    EXPECT_EQ(after1, cursor1);
    EXPECT_EQ(after2, cursor2);
    EXPECT_EQ(Redraws(), redraws);
    dialogs.ok = true;
    StoreAdvancingFind(1);
    Send(5035);
    EXPECT_EQ(dialogs.calls.back().kind, 0);
    EXPECT_EQ(Redraws(), redraws + 1);
    Send(11057);
    // With a search stored, Find Next redraws as well. The baseline dates from before the
    // cancelled commands, so 2 means one redraw for each of the two successful commands.
    EXPECT_EQ(Redraws(), redraws + 2);
}

TEST_F(AnalysisCommandTest, MarksDialogOkWritesBackAndGoesToTheMark)
{
    CMainFrame& f = BuildWithDialogs();
    for (int i = 0; i < 3; ++i)
        AddBlock(i, 2000, 100.0); // sixty seconds
    ShowChannels({0, 1});
    doc->m_display_length = 10.0;
    dialogs.marks_presets.Add(wxT("Drug A"));
    Send(11007); // cancelled: nothing
    EXPECT_EQ(f.GetMainWindow()->Calls("UpdatePresetMarkDropdown"), 0);

    dialogs.ok = true;
    dialogs.goto_first = 30.0;
    Send(11007);
    // The mark at 30 s is placed in the middle of the 10 s display: 30 - 10 / 2 = 25. The sixty
    // seconds of data leave room on both sides, so no limit at the ends comes into play.
    EXPECT_DOUBLE_EQ(doc->m_display_start, 25.0);
    EXPECT_EQ(f.GetMainWindow()->Calls("UpdatePresetMarkDropdown"), 1);
    ASSERT_NE(doc->GetPresetMarksVector(), nullptr);
    ASSERT_FALSE(doc->GetPresetMarksVector()->empty());
    EXPECT_EQ((*doc->GetPresetMarksVector())[0], wxT("Drug A"));
}

TEST_F(AnalysisCommandTest, SettingsManagerAndPreferences)
{
    CMainFrame& f = BuildWithDialogs();
    const wxString list_before = doc->GetCurrentSettingList();
    wxMenu* menu = f.GetSettingsMenu();
    dialogs.manager_group = wxT("/lib/new.tvxgrp");
    dialogs.manager_folders.Add(wxT("/lib"));
    Send(11091); // Cancel changes nothing
    EXPECT_EQ(doc->GetCurrentSettingList(), list_before);
    // The menu object is compared by address: cancelling keeps the same menu, while OK replaces it
    // with a new one at the same place in the menu bar.
    EXPECT_EQ(f.GetSettingsMenu(), menu);
    dialogs.ok = true;
    Send(11091);
    EXPECT_EQ(doc->GetCurrentSettingList(), wxT("/lib/new.tvxgrp"));
    ASSERT_EQ(doc->GetPathArray().size(), 1u);
    EXPECT_NE(f.GetSettingsMenu(), menu);
    EXPECT_EQ(f.GetMenuBar()->GetMenuLabelText(4), wxT("Settings"));

    // The answer is still OK here, so all three preference commands are confirmed. They ask for
    // the same dialog and differ in the page value they pass.
    Send(5022);
    Send(11157);
    Send(11268);
    std::vector<int> pages;
    // The list also holds the two settings-manager calls from above, so the preference calls are
    // picked out by name before their pages are compared.
    for (const auto& call : dialogs.calls)
        if (call.what == "preferences")
            pages.push_back(call.kind);
    EXPECT_EQ(pages, (std::vector<int>{255, 16, 128}));
    EXPECT_EQ(f.GetMainWindow()->Calls("OnViewChanged"), 2); // sequences page, then views page
}

TEST_F(AnalysisCommandTest, SequenceButtonColourFollowsTheRunningSequence)
{
    CMainFrame& f = BuildWithDialogs();
    std::map<int, COutputState> states;
    std::vector<COutputSequence> sequences(1);
    sequences[0].m_name = wxT("run");
    doc->SetStatesAndSequences(states, sequences);
    const wxColour normal = f.GetSequenceButton()->GetBackgroundColour();
    f.OnDataAcquired();
    EXPECT_FALSE(f.IsSequenceHighlighted());
    wxString label;
    doc->SetCurrentSequence(label, 0);
    // The highlight follows the index in the data module. Setting it directly makes a sequence
    // count as running without any acquisition.
    doc->GetDataModule().m_current_sequence = 0;
    f.OnDataAcquired();
    EXPECT_TRUE(f.IsSequenceHighlighted());
    EXPECT_EQ(f.GetSequenceButton()->GetBackgroundColour(), SeqRunningColour.ToColour());
    // The document still has sequence 0 selected, so this shows that selection alone does not keep
    // the button coloured.
    doc->GetDataModule().m_current_sequence = -1;
    f.OnDataAcquired();
    EXPECT_FALSE(f.IsSequenceHighlighted());
    EXPECT_EQ(f.GetSequenceButton()->GetBackgroundColour(), normal);
    EXPECT_EQ(f.GetMainWindow()->Calls("OnDataAcquired"), 3);
}

TEST_F(AnalysisCommandTest, TheMainChartOpensTheDialogsTheFrameWasGiven)
{
    CMainFrame& f = Build();
    testsupport::ScriptedChartDialogs chart_dialogs;
    f.SetChartDialogs(&chart_dialogs);
    WithData();
    CMainChartPanel* chart = f.GetMainWindow()->GetChartPanel();
    // The strips have to exist before one can be fetched, which is why the view is changed first
    // and the strip count is asserted before GetStrip(0).
    chart->ChangeView();
    ASSERT_GE(chart->GetStripCount(), 1);
    // The current channel id is a static member shared by the charts and has to name the strip
    // before the menu command reaches it.
    CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP;
    wxCommandEvent event(wxEVT_MENU, ID_CH_UNITS_SIMPLE);
    chart->GetStrip(0)->GetEventHandler()->ProcessEvent(event);
    // Pending events are run first, so that a dialog opened through a queued event is also in the
    // list when it is checked.
    testsupport::RunPendingEvents();
    ASSERT_EQ(chart_dialogs.calls.size(), 1u);
    EXPECT_EQ(chart_dialogs.calls[0].call, "SimpleUnits");
}

} // namespace
