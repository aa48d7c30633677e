// The main frame under a display: its window tree, menus, bars, command table, switching and keys,
// on a document of its own with the stand-in chart windows counting the frame's calls.
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include <wx/accel.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>

#include "app/DocumentFixture.h"
#include "app/ui/CJournalPanel.h"

#include <wx/richtext/richtextctrl.h>
#include "common/Clock.h"
#include "common/ui/mmMultiButton.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "mainwindow/ui/AppEventRouting.h"
#include "prefs/ui/CChPrefPanel.h"
#include "support/GuiTestSupport.h"
#include "support/WaitUntil.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CXYWindow.h"
#include "windows/ui/CXYwinChart.h"

namespace {

using mainframe::WINDOW_ANALYSIS;
using mainframe::WINDOW_FFT;
using mainframe::WINDOW_MAIN;
using mainframe::WINDOW_SCOPE;
using mainframe::WINDOW_XY;

// The frame is not built in SetUp but by each test through Build, so a test can show channels or
// add data either before the frame exists or after.
class MainFrameTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
    }
    // The frame holds a plain pointer to the document, so it has to go first. Destroy only queues
    // the deletion, and the pending events are run before the base class takes the document down.
    // A test that built no frame leaves the pointer null.
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
    }
    // Builds, sizes and shows the frame, then runs the pending events so that layout has happened
    // before a test looks at it. Call it once per test: TearDown destroys only the frame stored
    // last.
    CMainFrame& Build()
    {
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(800, 600),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->SetSize(wxSize(1000, 700));
        frame->Show();
        testsupport::RunPendingEvents();
        return *frame;
    }
    // Hands the command straight to the frame's event handler instead of queueing it, so its
    // effects can be checked on the next line. It needs a built frame. Enabled states are not
    // consulted here, which lets tests send commands whose menu item is disabled or whose button
    // is hidden.
    void Send(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    wxMenuBar& Bar() { return *frame->GetMenuBar(); }
    // Menu items and toolbar buttons share ids, 11003 for example. Menu items are not windows, so
    // this search finds the button, while Bar() is the way to the menu item. The result is null
    // when no window has the id.
    wxWindow* Button(int id) { return frame->FindWindow(id); }
    // A document that holds data: one stored block of two seconds.
    void AddData() { AddBlock(0, 200, 100.0); }

    // Null until Build. It is a plain pointer because a wx top-level window is deleted through
    // Destroy, not by an owner.
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, WindowTreeBarsAndStartState)
{
    CMainFrame& f = Build();
    // Window tree and ids.
    EXPECT_EQ(f.GetId(), 11000);
    EXPECT_EQ(f.GetToolbarPanel()->GetId(), 11001);
    EXPECT_EQ(f.GetSplitter()->GetId(), 11102);
    EXPECT_EQ(f.GetMainWindow()->GetId(), 11104);
    EXPECT_EQ(f.GetAnalysisWindow()->GetId(), 11105);
    EXPECT_EQ(f.GetScopeWindow()->GetId(), 11106);
    EXPECT_EQ(f.GetXYWindow()->GetId(), 11107);
    EXPECT_EQ(f.GetFFTWindow()->GetId(), 11108);
    EXPECT_EQ(f.GetJournalPanel()->GetId(), 11109);
    EXPECT_EQ(f.GetJournalPanel()->m_journal_ctrl->GetId(), 11111);
    EXPECT_TRUE(f.GetMainWindow()->IsShown());
    EXPECT_FALSE(f.GetAnalysisWindow()->IsShown());
    EXPECT_FALSE(f.GetScopeWindow()->IsShown());
    EXPECT_FALSE(f.GetXYWindow()->IsShown());
    EXPECT_FALSE(f.GetFFTWindow()->IsShown());
    EXPECT_EQ(f.GetCurrentWindow(), WINDOW_MAIN);
    // An unsplit splitter means that the journal is closed at the start; command 11008 splits it.
    EXPECT_FALSE(f.GetSplitter()->IsSplit());
    EXPECT_EQ(f.GetDefaultItem(), f.FindWindow(12218));

    // Toolbar row: fifteen bitmap buttons, the two multi-state buttons, the hidden shortcut.
    for (int id : {5002, 5000, 5003, 11002, 11003, 11005, 11006, 11008, 11007, 11010, 11017, 11018, 11020, 11022,
                   11023})
        EXPECT_NE(dynamic_cast<wxBitmapButton*>(Button(id)), nullptr) << id;
    EXPECT_EQ(f.GetSequenceButtonLabel(), wxT("Seq:Off"));
    EXPECT_NE(dynamic_cast<mmMultiButton*>(f.GetViewButton()), nullptr);
    EXPECT_EQ(f.GetViewButton()->GetId(), 11262);
    EXPECT_EQ(f.GetSequenceButton()->GetId(), 11156);
    EXPECT_EQ(f.GetAnalysisButton()->GetId(), 11153);
    // The button exists from the start but stays hidden until the display settings pick an
    // analysis and UpdateToolBarsVisibility runs.
    EXPECT_FALSE(f.GetAnalysisButton()->IsShown());
    EXPECT_EQ(f.GetAnalysisButton()->GetLabel(), wxT("Advanced Analysis"));

    // Status bar: four fields, the gauge over field 2, also after a resize.
    wxStatusBar* status = f.GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 4);
    // Negative widths are shares of what the fixed field leaves over. At a width of 1000, 50
    // pixels go to the last field and the other 950 are split 2:1:1, about 475, 237 and 237 with
    // borders left aside.
    EXPECT_EQ(status->GetStatusWidth(0), -2);
    EXPECT_EQ(status->GetStatusWidth(1), -1);
    EXPECT_EQ(status->GetStatusWidth(2), -1);
    EXPECT_EQ(status->GetStatusWidth(3), 50);
    EXPECT_EQ(status->GetName(), wxT("status_line"));
    EXPECT_EQ(f.GetGauge()->GetId(), 11035);
    EXPECT_EQ(f.GetGauge()->GetParent(), status);
    for (const wxSize size : {wxSize(1000, 700), wxSize(700, 500), wxSize(1200, 800)}) {
        f.SetSize(size);
        // The X server confirms the new size asynchronously: wait for the status bar's layout.
        wxRect field;
        // The outcome of the wait is not tested here. If it times out, the two checks below fail
        // and print the rectangles.
        testsupport::PumpUntil([&] { return status->GetFieldRect(2, field) && f.GetGauge()->GetRect() == field; });
        ASSERT_TRUE(status->GetFieldRect(2, field));
        EXPECT_EQ(f.GetGauge()->GetRect(), field) << size.x;
    }
    EXPECT_TRUE(f.GetAcceleratorTable()->IsOk());

    // The title of a new file without a settings file.
    wxString hardware, serial, firmware;
    // The hardware name is asked of the data module rather than written out, so the expected title
    // holds for whatever device name this setup reports. The title's parts are the file, the
    // hardware, the settings name and the program.
    doc->GetDataModule().GetCurrentHardwareInfo(hardware, serial, firmware);
    EXPECT_EQ(f.GetTitle(), wxT("Untitled - ") + hardware + wxT(" - None - Plotrella2"));
}

TEST_F(MainFrameTest, MenusHoldTheirItemsLabelsAndTicks)
{
    Build();
    const char* titles[] = {"File", "Edit", "View", "Tools", "Settings", "Advanced", "Help"};
    ASSERT_EQ(Bar().GetMenuCount(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Bar().GetMenuLabelText(i), wxString::FromUTF8(titles[i])) << i;

    struct Item
    {
        // The position of the top-level menu, counted as in the titles above: 0 is File and 6 is
        // Help.
        size_t menu;
        int id;
        const char* label; // the full label, blanks before the tab included
        int check;         // -1 plain, 0 unticked check item, 1 ticked
    };
    const Item items[] = {
        {0, 5002, "&New   \tCtrl+N", -1}, {0, 5000, "&Open...   \tCtrl+O", -1}, {0, 5003, "&Save   \tCtrl+S", -1},
        {0, 5004, "Save As...", -1}, {0, 11027, "Email...", -1}, {0, 11024, "&Import...", -1},
        {0, 11025, "Batch Import", -1}, {0, 11026, "&Export...", -1}, {0, 11031, "Document Properties...", -1},
        {0, 11032, "Batch Convert v1.x Files...", -1}, {0, 5010, "&Print View", -1}, {0, 5013, "Print Preview", -1},
        {0, 5011, "Page Setup...", -1}, {0, 11029, "Print Journal", -1}, {0, 11030, "Print All", -1},
        {0, 11033, "Recent Files", -1}, {0, 5006, "E&xit", -1},
        {1, 5007, "&Undo   \tCtrl+Z", -1}, {1, 5008, "&Redo   \tCtrl+Y", -1}, {1, 5031, "&Cut   \tCtrl+X", -1},
        {1, 5032, "&Copy   \tCtrl+C", -1}, {1, 5033, "&Paste   \tCtrl+V", -1}, {1, 5022, "Preferences", -1},
        {2, 11001, "ToolBar", 1}, {2, 11034, "StatusBar", 1}, {2, 11010, "Stimulator Panel", 0},
        {2, 11038, "Voltmeter", 0}, {2, 11039, "OnlineXY", 0}, {2, 11002, "Main Window", -1},
        {2, 11003, "Analysis", -1}, {2, 11004, "Scope Window (Sweeps)", -1}, {2, 11005, "XY View", -1},
        {2, 11006, "FFT (Spectrum)", -1},
        {2, 11008, "Journal", -1}, {2, 11040, "Marks", -1}, {2, 11007, "Marks", -1}, {2, 11043, "Add Mark", -1},
        {2, 11387, "Reset Location of Displayed Marks", -1}, {2, 11045, "Reset Channel Size", -1},
        {2, 11041, "Display", -1}, {2, 11017, "Half Display time", -1}, {2, 11018, "Zoom between Cursors", -1},
        {2, 11020, "Double Display Time", -1}, {2, 11019, "Undo Zoom between Cursors", -1},
        {2, 11021, "AutoScale All Channels", -1},
        {3, 11048, "Add All Data to Journal", -1}, {3, 11049, "Add Title to Journal", -1},
        {3, 11054, "Add Image to Journal", -1}, {3, 11056, "Find Hardware", -1}, {3, 5035, "Find...\tCtrl+Shift+F", -1},
        {3, 11057, "Find Next \tCTRL+F", -1}, {3, 11058, "Auto Find", -1}, {3, 11060, "Go To Time...", -1},
        {3, 11059, "Lock Cursor Separation", 0}, {3, 11088, "Edit Block...", -1}, {3, 11090, "DownSample", -1},
        {3, 11089, "Crop Data", -1},
        {4, 11093, "Load Group...", -1}, {4, 11091, "Manage Settings...", -1}, {4, 11092, "Default Setting", -1},
        {5, 12090, "Manage Scripts", -1},
        {6, 11094, "Tip of the day", -1}, {6, 5009, "&Help ( Manual )", -1}, {6, 11096, "QuickStart", -1},
        {6, 11095, "Webpage", -1}, {6, 11098, "Language", -1}, {6, 5014, "About Plotrella2...", -1},
        {6, 11099, "Send a Bug Report...", -1}, {6, 11100, "Check for Updates...", -1},
        {6, 11028, "Reset to Factory Default", -1},
    };
    for (const Item& item : items) {
        wxMenu* found_in = nullptr;
        // FindItem also searches submenus, so an item counts as found at any depth below its
        // top-level menu. The position inside the menu is not checked here.
        wxMenuItem* found = Bar().GetMenu(item.menu)->FindItem(item.id, &found_in);
        ASSERT_NE(found, nullptr) << item.id;
        // GetItemLabel returns the raw label with its ampersand, blanks, tab and key, so a changed
        // shortcut or mnemonic fails here as well as a changed word.
        EXPECT_EQ(found->GetItemLabel(), wxString::FromUTF8(item.label)) << item.id;
        // The ticked state is asked only of check items, as it has no meaning for a plain one.
        if (item.check < 0) {
            EXPECT_FALSE(found->IsCheckable()) << item.id;
        } else {
            EXPECT_TRUE(found->IsCheckable()) << item.id;
            EXPECT_EQ(found->IsChecked(), item.check == 1) << item.id;
        }
    }
    // Find... and Find Next answer different keys: Find... would otherwise show its stock Ctrl+F.
    {
        // GetAccel returns a new object that the caller must delete, or null when the item has no
        // key. The unique_ptr takes ownership, and the assertion below guards the dereferences.
        const std::unique_ptr<wxAcceleratorEntry> find(Bar().FindItem(5035)->GetAccel());
        const std::unique_ptr<wxAcceleratorEntry> next(Bar().FindItem(11057)->GetAccel());
        ASSERT_TRUE(find && next);
        EXPECT_EQ(next->GetKeyCode(), 'F');
        EXPECT_EQ(next->GetFlags(), wxACCEL_CTRL);
        // Sharing the letter is allowed as long as the modifiers differ, as in Ctrl+Shift+F
        // against Ctrl+F. Only a match of both key and flags is an error.
        EXPECT_FALSE(find->GetKeyCode() == next->GetKeyCode() && find->GetFlags() == next->GetFlags());
    }
    // The first items of File and the order of View's entries.
    EXPECT_EQ(Bar().GetMenu(0)->FindItemByPosition(0)->GetId(), 5002);
    // Positions count from zero, so this separator comes after five entries of View, and the one
    // below after three entries of Settings.
    EXPECT_EQ(Bar().GetMenu(2)->FindItemByPosition(5)->IsSeparator(), true);
    EXPECT_TRUE(Bar().GetMenu(4)->FindItemByPosition(3)->IsSeparator());
}

// Works through the frame's own command table, sends the events a row declares and compares the
// handler name the frame noted last. A second pass checks chosen ids against names written out
// here.
TEST_F(MainFrameTest, EveryCommandReachesItsHandler)
{
    CMainFrame& f = Build();
    // Handlers that open a dialog, a pop-up menu or a preview, or close the frame, are checked in
    // their own tests; here only their rows of the table are.
    const std::set<std::string> interactive = {
        "OnExitApp",      "OnSeqLabelClick",  "OnViewLabelClick", "OnSeqLoadFile",       "OnSeqSaveFile",
        "OnLoadSettingsGroup", "OnViewCreateNew", "OnViewCreateNewCopy", "OnViewRename",  "OnExport",
        "OnFilePrint",    "OnPrintPreview",   "OnPageSetup",      "OnPrintJournal",      "OnPrintAll",
        "OnMarksAdd",     "OnDocProperties",  "OnAutoMarkMoved",  "OnManageScripts",
    };
    // The file and help commands that ask, choose or show a box are answered with Cancel; their
    // messages are caught.
    testsupport::GuiLogCapture log;
    // Arms four Cancel answers before a command, since one handler may open several dialogs in
    // turn. Clearing before and after keeps unused answers from reaching the next command.
    const auto send = [this](int id, wxEventType type) {
        testsupport::CDialogHook::Get().Clear();
        for (int i = 0; i < 4; ++i)
            testsupport::CDialogHook::Get().Expect([](wxDialog&) { return wxID_CANCEL; });
        Send(id, type);
        testsupport::CDialogHook::Get().Clear();
    };
    for (const CMainFrame::CommandBinding& row : CMainFrame::CommandTable()) {
        if (interactive.count(row.handler))
            continue;
        // A row covers the ids from first to last, and both ends are sent to catch a range that is
        // off by one. A row with a single id sends it twice, which does no harm to the check.
        for (int id : {row.first, row.last}) {
            // events is a set of bits, so one row can answer menu, drop and button events. Each
            // kind it declares is sent separately, and kinds it lacks are not sent.
            if (row.events & CMainFrame::EVENT_MENU) {
                send(id, wxEVT_MENU);
                EXPECT_EQ(f.GetLastCommandHandler(), wxString::FromUTF8(row.handler)) << "menu " << id;
            }
            if (row.events & CMainFrame::EVENT_DROP) {
                send(id, mmEVT_DROP_TOGGLE);
                EXPECT_EQ(f.GetLastCommandHandler(), wxString::FromUTF8(row.handler)) << "drop " << id;
            }
            if (row.events & CMainFrame::EVENT_BUTTON) {
                send(id, wxEVT_BUTTON);
                EXPECT_EQ(f.GetLastCommandHandler(), wxString::FromUTF8(row.handler)) << "button " << id;
            }
        }
    }
    // The table itself against the command list, for ids whose handlers are easy to confuse.
    const std::pair<int, const char*> spots[] = {
        {5006, "OnExitApp"},          {5022, "OnPreferences"},      {5035, "OnFind"},
        {5055, "OnMRUFile"},          {11004, "OnScopeWindowClick"}, {11021, "AutoScaleAll"},
        {11028, "DeleteUserPreferences"}, {11031, "OnDocProperties"}, {11089, "CropData"},
        {11092, "OnDefaultSetting"},  {11200, "OnSetSequence"},     {11262, "OnSetSequence"},
        {11270, "OnSetView"},         {11660, "OnPresetMarkFire"},  {11800, "OnSelectSetting"},
        {12078, "OnKeyReturn"},       {12150, "OnExecuteScript"},   {12089, "OnExptAppendix"},
    };
    // The loop above takes its expected names from the table itself, so a wrong id paired with a
    // wrong handler would still agree. These names are independent of the table and catch that.
    for (const auto& [id, name] : spots) {
        if (interactive.count(name)) {
            const auto& table = CMainFrame::CommandTable();
            // Looks for the first menu row whose range holds the id. OnExitApp and OnDocProperties
            // are checked this way, because sending them would close the frame or open a dialog.
            const auto row = std::find_if(table.begin(), table.end(), [id = id](const CMainFrame::CommandBinding& r) {
                return (r.events & CMainFrame::EVENT_MENU) && r.first <= id && id <= r.last;
            });
            ASSERT_NE(row, table.end()) << id;
            EXPECT_STREQ(row->handler, name) << id;
            continue;
        }
        send(id, wxEVT_MENU);
        EXPECT_EQ(f.GetLastCommandHandler(), wxString::FromUTF8(name)) << id;
    }
    // The shortcut button is hidden at this point, but the event goes directly to the frame, so
    // its handler still runs.
    Send(11153, wxEVT_BUTTON);
    EXPECT_EQ(f.GetLastCommandHandler(), wxT("OnAdvancedAnalysisShortCut"));
}

TEST_F(MainFrameTest, RecentFilesRebuildLeavesNoStaleItem)
{
    CMainFrame& f = Build();
    CDataModule& data = doc->GetDataModule();
    for (int i = 0; i < 10; ++i)
        data.AddtoFileHistory(wxString::Format(wxT("/data/R&D/run%d\tx.tvxdata"), i));
    f.UpdateRecentFilesMenu();
    wxMenu* recent = f.GetRecentFilesMenu();
    ASSERT_EQ(recent->GetMenuItemCount(), 10u);
    for (int i = 0; i < 10; ++i) {
        wxMenuItem* item = recent->FindItemByPosition(static_cast<size_t>(i));
        // The ids follow the position, from 5051 for the newest file to 5060 for the tenth, which
        // is how a command id leads back to a history entry: 5055 is the fifth.
        EXPECT_EQ(item->GetId(), 5051 + i);
        wxString expected = doc->GetFileFromHistory(i);
        // The menu shows a blank for the tab. Left in, it would cut the name off and turn the rest
        // into a shortcut text.
        expected.Replace(wxT("\t"), wxT(" "));
        EXPECT_EQ(item->GetItemLabelText(), expected);
    }
    // Newest first.
    EXPECT_TRUE(recent->FindItemByPosition(0)->GetItemLabelText().Contains(wxT("run9")));
    // The ampersand is shown literally, not taken as a mnemonic.
    EXPECT_TRUE(recent->FindItemByPosition(0)->GetItemLabel().Contains(wxT("R&&D")));

    // A shorter history after a rebuild: nothing of the longer one survives.
    for (int i = 0; i < 10; ++i)
        data.AddtoFileHistory(wxString());
    f.UpdateRecentFilesMenu();
    // The number of entries left is not fixed. What counts is that the rebuild adds no blank entry
    // for the empty names.
    EXPECT_LE(recent->GetMenuItemCount(), 10u);
    for (size_t i = 0; i < recent->GetMenuItemCount(); ++i)
        EXPECT_FALSE(recent->FindItemByPosition(i)->GetItemLabelText().empty());
}

TEST_F(MainFrameTest, MenuAndButtonStatesWithoutDataOrStimulator)
{
    CMainFrame& f = Build();
    // The checks below only mean something for a file without data, so anything else ends the test
    // here.
    ASSERT_LE(doc->GetTotalTimeInFile(), 0.0);
    f.EnableMenuItems();
    for (int id : {11003, 11005, 11006}) {
        EXPECT_FALSE(Bar().IsEnabled(id)) << id;
        // Without data only the menu item is greyed. The toolbar button stays enabled, and its
        // command then leaves the current window in place, as the switching test shows.
        EXPECT_TRUE(Button(id)->IsEnabled()) << id;
    }
    // Whether a stimulator exists depends on the device in use, so the expected state is taken
    // from the document. The menu item and the button must agree with it.
    const bool has_stim = doc->GetDataModule().GetNumStim() > 0;
    EXPECT_EQ(Bar().IsEnabled(11010), has_stim);
    EXPECT_EQ(Button(11010)->IsEnabled(), has_stim);
    // With no output channels the stimulator entry has to be off whatever the device offers, which
    // makes the result below independent of the setup.
    doc->GetDataModule().m_acquisition_settings.m_num_dac_ch = 0;
    f.EnableMenuItems();
    EXPECT_FALSE(Bar().IsEnabled(11010));
    EXPECT_FALSE(Button(11010)->IsEnabled());

    AddData();
    // The states do not follow the document by themselves in this test: they are worked out anew
    // when EnableMenuItems is called after the data changed.
    f.EnableMenuItems();
    for (int id : {11003, 11005, 11006})
        EXPECT_TRUE(Bar().IsEnabled(id)) << id;
}

TEST_F(MainFrameTest, AnalysisShortcutButtonFollowsTheDisplaySetting)
{
    CMainFrame& f = Build();
    // A null label stands for a hidden button. The 0 comes right after a shown button, so it also
    // proves that the button is hidden again, while 11 and -3 check that an index without an
    // analysis is accepted quietly.
    const std::pair<int, const char*> cases[] = {
        {2, "Blood Pressure Analysis"}, {10, "Respiratory Analysis"}, {0, nullptr}, {11, nullptr}, {-3, nullptr}};
    for (const auto& [index, label] : cases) {
        // The settings are changed in a copy and written back, and the toolbar picks up the new
        // index only with the UpdateToolBarsVisibility call.
        CDisplaySettings settings = doc->GetDisplaySettings();
        settings.m_analysis_button_index = index;
        doc->SetDisplaySettings(settings);
        f.UpdateToolBarsVisibility();
        EXPECT_EQ(f.GetAnalysisButton()->IsShown(), label != nullptr) << index;
        if (label) {
            EXPECT_EQ(f.GetAnalysisButton()->GetLabel(), wxString::FromUTF8(label));
        }
    }
}

TEST_F(MainFrameTest, ScopeWindowEntryOfAChartDocumentSaysHowToGetThere)
{
    CMainFrame& f = Build();
    wxMenuItem* item = Bar().FindItem(11004);
    ASSERT_NE(item, nullptr) << "the View menu reaches the scope window";
    EXPECT_EQ(item->GetItemLabelText(), wxT("Scope Window (Sweeps)"));
    // Data is added first, so that a refusal below can only come from the acquisition mode and not
    // from an empty file.
    AddData();
    // Chart modes stay where they are and name the way to a sweep recording; scope modes switch.
    for (int mode : {0, 4}) {
        doc->m_acquisition_mode = mode;
        // Made anew for both modes, so that each refusal must show its own message box.
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "This document was recorded in a chart mode: View > Analysis shows it.\n\n"
                                 "The scope window shows the sweeps of a recording made in a scope mode. To record "
                                 "sweeps, choose Scope:Repetitive, Scope:Multiple or Scope:Averaged under Acquisition "
                                 "Mode on the Channel page of Edit > Preferences, then record or open such a file.",
                      .caption = "Scope Window"});
        Send(11004);
        EXPECT_EQ(f.GetCurrentWindow(), WINDOW_MAIN) << mode;
    }
    for (int mode : {1, 2, 3}) {
        doc->m_acquisition_mode = mode;
        // Going back to the main window first makes every mode start from the same place.
        // Otherwise modes 2 and 3 would pass merely because the scope window was still shown from
        // mode 1.
        Send(11002);
        Send(11004);
        EXPECT_EQ(f.GetCurrentWindow(), WINDOW_SCOPE) << mode;
    }
}

TEST_F(MainFrameTest, SwitchingShowsOneWindowAndSetsTheButtons)
{
    CMainFrame& f = Build();
    // Without data XY, FFT and analysis change nothing; the scope window says why it stays.
    Send(11005);
    Send(11006);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {.caption = "Scope Window"});
        Send(11004);
    }
    Send(11003);
    EXPECT_EQ(f.GetCurrentWindow(), WINDOW_MAIN);
    // Staying on the main window is not enough: the XY window must not even have been activated
    // behind it.
    EXPECT_EQ(f.GetXYWindow()->Calls("ActivateWindow"), 0);

    AddData();
    struct Case
    {
        int command;
        int mode;
        int window;
        bool view_button, sequence_button;
    };
    // The first two rows send the same command: 11003 opens the analysis window in chart mode 4
    // but the scope window in mode 2. The last row returns to the main window, the one place where
    // both multi-state buttons are shown.
    const Case cases[] = {
        {11003, 4, WINDOW_ANALYSIS, true, false}, {11003, 2, WINDOW_SCOPE, true, false},
        {11005, 0, WINDOW_XY, false, false},      {11006, 0, WINDOW_FFT, false, false},
        {11004, 1, WINDOW_SCOPE, true, false},    {11002, 0, WINDOW_MAIN, true, true},
    };
    for (const Case& c : cases) {
        doc->m_acquisition_mode = c.mode;
        Send(c.command);
        testsupport::RunPendingEvents();
        EXPECT_EQ(f.GetCurrentWindow(), c.window) << c.command;
        wxWindow* windows[] = {f.GetMainWindow(), f.GetAnalysisWindow(), f.GetScopeWindow(), f.GetXYWindow(),
                               f.GetFFTWindow()};
        // The comparison of k with the window constant works because the array above lists the
        // windows in the order of the WINDOW_ constants. A new window has to be added at the
        // matching place.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(windows[k]->IsShown(), k == c.window) << c.command << " window " << k;
        EXPECT_EQ(f.GetViewButton()->IsShown(), c.view_button) << c.command;
        EXPECT_EQ(f.GetSequenceButton()->IsShown(), c.sequence_button) << c.command;
        const bool main = c.window == WINDOW_MAIN;
        // The one-cursor button, the voltmeter and the online XY entry belong to the recording
        // window, so they are enabled there and greyed in the other four.
        EXPECT_EQ(Button(11023)->IsEnabled(), main) << c.command;
        EXPECT_EQ(Bar().IsEnabled(11038), main) << c.command;
        EXPECT_EQ(Bar().IsEnabled(11039), main) << c.command;
    }
    EXPECT_EQ(f.GetAnalysisWindow()->Calls("ActivateWindow"), 1);
    // The cases enter the scope window twice, through 11003 and through 11004, yet the totals are
    // one ActivateWindow and one OnViewChanged.
    EXPECT_EQ(f.GetScopeWindow()->Calls("ActivateWindow"), 1);
    EXPECT_EQ(f.GetScopeWindow()->Calls("OnViewChanged"), 1);
    EXPECT_GE(f.GetMainWindow()->Calls("ActivateWindow"), 1);
}

TEST_F(MainFrameTest, RecordingLeavesOnlyViewEnabledUntilItStops)
{
    CMainFrame& f = Build();
    // The frame's notification is called directly and no recording runs, so this covers only what
    // the frame does with its menus, buttons and record button.
    f.OnRecordingStarted(true);
    // Menu 2 is View, which has to stay usable so that the user can switch windows while
    // recording.
    for (size_t i = 0; i < Bar().GetMenuCount(); ++i)
        EXPECT_EQ(Bar().IsEnabledTop(i), i == 2) << i;
    for (int id : {5002, 5000, 5003, 11007})
        EXPECT_FALSE(Button(id)->IsEnabled()) << id;
    EXPECT_EQ(f.GetMainWindow()->GetRecordingState(), 2);
    EXPECT_EQ(f.GetMainWindow()->GetRecordButton()->GetLabel(), wxT("Stop"));

    // Gives the button a colour it must lose, so that the check after the stop proves the colour
    // was reset.
    f.GetSequenceButton()->SetBackgroundColour(*wxRED);
    f.OnRecordingStopped(false);
    for (size_t i = 0; i < Bar().GetMenuCount(); ++i)
        EXPECT_TRUE(Bar().IsEnabledTop(i)) << i;
    for (int id : {5002, 5000, 5003, 11007})
        EXPECT_TRUE(Button(id)->IsEnabled()) << id;
    EXPECT_NE(f.GetSequenceButton()->GetBackgroundColour(), *wxRED);
    EXPECT_FALSE(Bar().IsEnabled(11003)); // EnableMenuItems ran: still no data
    EXPECT_EQ(f.GetMainWindow()->GetRecordingState(), 0);
    EXPECT_EQ(f.GetMainWindow()->GetRecordButton()->GetLabel(), wxT("Record"));
}

TEST_F(MainFrameTest, AnalysisWhileRecordingFreezesTheDisplayOnce)
{
    CMainFrame& f = Build();
    AddData();
    doc->m_acquisition_mode = 0;
    CDataModule& data = doc->GetDataModule();
    // Only the flag is set, with no recording behind it. The frame reads it to decide whether
    // opening the analysis window has to pause the display.
    data.m_record.store(RECORD_RUNNING);
    f.OnRecordingStarted(true);
    // Menu 5 is Advanced. It is locked while the recording is shown live, opened by the pause, and
    // locked again on the return to the recording window.
    EXPECT_FALSE(Bar().IsEnabledTop(5));
    Send(11003);
    EXPECT_TRUE(data.m_display_paused);
    EXPECT_TRUE(Bar().IsEnabledTop(5));
    EXPECT_EQ(f.GetCurrentWindow(), WINDOW_ANALYSIS);
    EXPECT_EQ(f.GetAnalysisWindow()->Calls("SetDualCursors"), 1);
    // Already paused: the second command does not rebuild the menu or reset the cursors.
    Send(11003);
    EXPECT_EQ(f.GetAnalysisWindow()->Calls("SetDualCursors"), 1);
    // Half, zoom and undo pass online false outside the recording window: the display stays paused.
    Send(11017);
    // Command 11017 halves the display time. Its redraw goes to the analysis window, the one
    // shown, and not to the recording window.
    EXPECT_EQ(f.GetAnalysisWindow()->Calls("UpdateGraph"), 1);
    Send(11002);
    EXPECT_FALSE(Bar().IsEnabledTop(5));
    EXPECT_TRUE(Bar().IsEnabledTop(2));
    // The flags were set by hand, so they are cleared by hand before TearDown works on the
    // document.
    data.m_record.store(0);
    data.m_display_paused = false;
}

// Seconds from a time label as a user reads it: " 750.00 msec", " 12.345 sec" or " 1:15.500 ".
double LabelSeconds(const wxString& label)
{
    const wxString text = label.Strip(wxString::both);
    double value = 0;
    // This test must come before the one for sec, because a text ending in msec ends in sec too
    // and would be read a thousand times too large. Text that is no number gives -1, which no
    // expected time matches.
    if (text.EndsWith(wxT("msec")))
        return text.BeforeFirst(' ').ToCDouble(&value) ? value / 1000.0 : -1.0;
    if (text.EndsWith(wxT("sec")))
        return text.BeforeFirst(' ').ToCDouble(&value) ? value : -1.0;
    double seconds = 0;
    // Each further part is worth sixty times less than the one before: 1:15.500 starts as 1 and
    // becomes 1 * 60 + 15.5 = 75.5. A third part for hours works the same way.
    for (const wxString& part : wxSplit(text, ':')) {
        if (!part.ToCDouble(&value))
            return -1.0;
        seconds = seconds * 60.0 + value;
    }
    return seconds;
}

TEST_F(MainFrameTest, WindowsOpenedWhileRecordingShowTheLastSpanRecorded)
{
    // The recording runs on virtual time: while it runs on every sleep returns at once; in between
    // the clock stands still, so the recording rests at a known sample count (1000 per second).
    CVirtualClock clock{true};
    // The virtual clock is put in place before the frame is built and the recording starts, so
    // that their waits run on it.
    CScopedClock scoped_clock{clock};
    CMainFrame& f = Build();
    UseTwoChannelPlayback("windows.tvxply", 4000);
    CDataModule& data = doc->GetDataModule();
    // A live window of 4 s, shorter than what is recorded before each window opens.
    data.m_display_settings.m_max_online_points = 4000;
    doc->UpdateCurrentView();
    doc->m_display_length = 3.0;
    // Its destructor also runs when an ASSERT leaves the test early. Time must flow again before
    // StopRecording, since a recording asleep on a halted clock could not finish. Declared after
    // the clock, it is destroyed first, while the clock still exists.
    struct Release
    {
        CVirtualClock& clock;
        CPtlDocument& doc;
        ~Release()
        {
            clock.SetAutoAdvance(true);
            doc.StopRecording();
        }
    } release{clock, *doc};
    const auto points = [&] {
        // The recording adds samples while the test reads, so the count is taken under the
        // module's mutex.
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        return data.m_acquisition_settings.m_num_ch_points;
    };
    // Records on until at least `least` samples are in and the recording rests; its samples.
    const auto record_on = [&](long least) -> long {
        clock.SetAutoAdvance(true);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return points() >= least; }, std::chrono::seconds(20)));
        clock.SetAutoAdvance(false);
        // Waiting until two sleepers rest means that nobody is still adding samples. Only then
        // does the returned count stay true while the windows are opened and read.
        EXPECT_TRUE(clock.WaitForRestingSleepers(2, std::chrono::seconds(20)));
        return points();
    };
    ASSERT_EQ(doc->StartRecording(65), 0);

    // Each window, opened from the toolbar while the first recording of the file runs, shows the
    // last three seconds recorded on its time strip; back on the chart the recording goes on.
    struct Case
    {
        int command;
        int window;
        wxWindow* shown;
        // The five time labels of a window have consecutive ids, so the first one is enough to
        // reach them all.
        int first_label;
    };
    const Case cases[] = {
        {11006, WINDOW_FFT, f.GetFFTWindow(), CFFTWindow::ID_TIME_LABEL_FIRST},
        {11005, WINDOW_XY, f.GetXYWindow(), CXYWindow::ID_TIME_LABEL_FIRST},
        {11003, WINDOW_ANALYSIS, f.GetAnalysisWindow(), CAnalysisWindow::ID_TIME_LABEL_FIRST},
    };
    // Six seconds of samples, more than the live window of four, so that the oldest data has
    // already left it.
    long least = 6000;
    for (const Case& c : cases) {
        // The clock stands still from here until the next call, so this end time, in seconds, is
        // still the end of the recording when the window reads it.
        const double end = record_on(least) / 1000.0;
        ASSERT_TRUE(data.m_record.load() & RECORD_RUNNING);
        Send(c.command);
        testsupport::RunPendingEvents();
        ASSERT_EQ(f.GetCurrentWindow(), c.window) << c.command;
        EXPECT_TRUE(data.m_display_paused);
        for (int i = 0; i < 5; ++i) {
            const wxString label = testsupport::FindControl<wxStaticText>(*c.shown, c.first_label + i)->GetLabel();
            // Five labels divide three seconds into steps of 0.75. With an end at 6 s they read
            // 3.00, 3.75, 4.50, 5.25 and 6.00. The tolerance leaves room for labels rounded to the
            // millisecond.
            EXPECT_NEAR(LabelSeconds(label), end - 3.0 + 0.75 * i, 0.0015)
                << c.command << " label " << i << " " << label.utf8_string();
        }
        if (c.command == 11006)
            testsupport::SaveShownScreenshot(&f, "fft-window-while-recording.png");
        Send(11002);
        testsupport::RunPendingEvents();
        // Coming back to the chart must lift the pause, or the next window would be opened on a
        // display that is already frozen.
        EXPECT_FALSE(data.m_display_paused) << c.command;
        // Asks for five more seconds, for example from 6000 to 11000 samples. That is longer than
        // the live window, so times left over from the previous window cannot match.
        least = static_cast<long>(end * 1000.0) + 5000;
    }
}

TEST_F(MainFrameTest, JournalSashIsKeptAtLeast200)
{
    CMainFrame& f = Build();
    // A sash dragged to 150 is raised to the minimum of 200, while 640 lies above it and is kept
    // as it is.
    for (const auto& [dragged, next] : {std::pair{150, 200}, std::pair{640, 640}}) {
        Send(11008);
        ASSERT_TRUE(f.GetSplitter()->IsSplit());
        f.GetSplitter()->SetSashPosition(dragged);
        // Command 11008 toggles the journal, and closing it is the moment at which the sash
        // position is taken over and limited. It is used again when the journal is next opened.
        Send(11008);
        EXPECT_FALSE(f.GetSplitter()->IsSplit());
        EXPECT_FALSE(f.GetJournalPanel()->IsShown());
        EXPECT_EQ(f.GetJournalSashPosition(), next);
        Send(11008);
        testsupport::RunPendingEvents();
        // The kept position, or further right where the chart needs the room for its controls.
        const int sash = f.GetSplitter()->GetSashPosition();
        EXPECT_GE(sash, next);
        EXPECT_TRUE(sash == next || sash <= f.GetMainWindow()->GetBestSize().x) << sash;
        // Closes the journal again, so that the next case also begins with an unsplit window.
        Send(11008);
    }
}

TEST_F(MainFrameTest, ArrowKeysFollowTheFocus)
{
    CMainFrame& f = Build();
    f.Raise();
    // The preset-mark combo box: the mark cursor first, then the chart cursor by one.
    wxWindow* combo = f.FindWindow(12219);
    combo->SetFocus();
    testsupport::RunPendingEvents();
    // The arrow commands are routed by the focused window, so without real keyboard focus the
    // checks below would say nothing and the test is skipped.
    if (wxWindow::FindFocus() != combo)
        GTEST_SKIP() << "the display gives no keyboard focus";
    wxComboBox* text = f.GetMainWindow()->GetMarkText();
    text->SetValue(wxT("abc"));
    // The caret starts between two letters so that it can move both ways: left brings it to 0,
    // right back to 1.
    text->SetInsertionPoint(1);
    Send(12076);
    EXPECT_EQ(f.GetMainWindow()->Calls("MoveMarkCursor(left)"), 1);
    EXPECT_EQ(text->GetInsertionPoint(), 0);
    Send(12077);
    EXPECT_EQ(f.GetMainWindow()->Calls("MoveMarkCursor(right)"), 1);
    EXPECT_EQ(text->GetInsertionPoint(), 1);

    // The journal's text: the journal navigates with the toolkit's arrow codes.
    Send(11008);
    wxRichTextCtrl* journal = f.GetJournalPanel()->m_journal_ctrl;
    journal->SetValue(wxT("abcdef"));
    journal->LayoutContent();
    journal->SetFocus();
    testsupport::RunPendingEvents();
    ASSERT_EQ(wxWindow::FindFocus(), journal);
    journal->SetInsertionPoint(0);
    Send(12077);
    Send(12077);
    // Two steps right from 0 and then one left: the caret must follow each command once, neither
    // twice nor by way of the chart.
    EXPECT_EQ(journal->GetInsertionPoint(), 2);
    Send(12076);
    EXPECT_EQ(journal->GetInsertionPoint(), 1);
    const size_t paragraphs = journal->GetBuffer().GetChildCount();
    Send(12078);
    // Return splits the paragraph at the caret, which shows as one more child of the text buffer.
    EXPECT_EQ(journal->GetBuffer().GetChildCount(), paragraphs + 1);
    // The total of two comes from the two arrows sent in the combo box. The three arrows sent in
    // the journal must not have moved the chart cursor.
    EXPECT_EQ(f.GetMainWindow()->Calls("OnMoveCursor"), 2);
}

TEST_F(MainFrameTest, IdleCopiesAChangedStatusOnce)
{
    CMainFrame& f = Build();
    CStatusInfo* status = doc->GetStatusInfoPtr();
    status->SetStatusText(wxT("Recording 12 s"));
    status->SetGaugeValue(42);
    // The idle event is made and sent by hand, so the copying happens at a known point instead of
    // whenever the event loop runs out of work.
    wxIdleEvent idle;
    f.GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0), wxT("Recording 12 s"));
    EXPECT_EQ(f.GetGauge()->GetValue(), 42);
    wxString text;
    int value = 0;
    // Starts as true, so that a Get which left it untouched would fail the check. False means the
    // idle pass has taken the change.
    bool changed = true;
    status->Get(text, value, changed);
    EXPECT_FALSE(changed);
    // Unchanged: the status bar keeps what the user may have put there since.
    f.SetStatusText(wxT("other"), 0);
    wxIdleEvent again;
    f.GetEventHandler()->ProcessEvent(again);
    // A pass that copied without looking at the change flag would put the recording text back
    // here.
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0), wxT("other"));
}

TEST_F(MainFrameTest, BarsToggleTwiceAndComeBack)
{
    CMainFrame& f = Build();
    Send(11001);
    EXPECT_FALSE(f.GetToolbarPanel()->IsShown());
    Send(11001);
    EXPECT_TRUE(f.GetToolbarPanel()->IsShown());
    Send(11034);
    EXPECT_FALSE(f.GetStatusBar()->IsShown());
    // The gauge is a child of the status bar and disappears with it. Its own shown flag need not
    // change, so the question is whether it is visible on the screen.
    EXPECT_FALSE(f.GetGauge()->IsShownOnScreen());
    Send(11034);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(f.GetStatusBar()->IsShown());
    EXPECT_TRUE(f.GetGauge()->IsShown());
    wxRect field;
    f.GetStatusBar()->GetFieldRect(2, field);
    // The gauge is placed by hand over field 2, so it has to be lined up again once the bar is
    // back.
    EXPECT_EQ(f.GetGauge()->GetRect(), field);
}

TEST_F(MainFrameTest, DisplayAndCursorCommandsReachTheShownWindow)
{
    // The channels are set before the frame is built, so the chart already has something to draw
    // its strips from.
    ShowChannels({0, 1});
    CMainFrame& f = Build();
    f.GetMainWindow()->OnViewChanged(); // the chart builds its strips
    // The recording panel's chart takes the cursor count (class-wide for the trace canvases).
    Send(11023);
    // The count is shared by the whole class and may hold a value from an earlier test. Switching
    // 1, 2, 1 shows that both commands really set it.
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 1);
    Send(11022);
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 2);
    Send(11023);
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 1);
    Send(11045);
    EXPECT_EQ(f.GetMainWindow()->Calls("OnResetChSize"), 1);
    // Earlier steps may have redrawn the chart already, so only the difference counts: half, zoom,
    // undo and double give exactly one redraw apiece.
    const int redraws = f.GetMainWindow()->Calls("UpdateGraph");
    Send(11017);
    Send(11018);
    Send(11019);
    Send(11020);
    EXPECT_EQ(f.GetMainWindow()->Calls("UpdateGraph"), redraws + 4);

    AddData();
    doc->m_acquisition_mode = 0;
    Send(11003);
    Send(11022);
    // The single call is the total after opening the window and sending 11022.
    EXPECT_EQ(f.GetAnalysisWindow()->Calls("SetDualCursors"), 1);
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 2); // the analysis strips show two cursors
    Send(11023); // one cursor does nothing outside the recording window
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 2);

    // Voltmeter and online XY toggle only while the recording window is shown; the tick follows.
    Send(11038);
    EXPECT_EQ(f.GetMainWindow()->Calls("OnVoltmeterPanel"), 0);
    // The tick must stay off when the command is refused. A check item that the toolkit had
    // toggled by itself would be out of step with the panel.
    EXPECT_FALSE(Bar().IsChecked(11038));
    Send(11002);
    Send(11038);
    EXPECT_TRUE(f.GetMainWindow()->IsVoltmeterPanelVisible());
    EXPECT_TRUE(Bar().IsChecked(11038));
}

// The recording window's "T2-T1" read-out follows the shared cursors wherever they were moved:
// by the document while it is shown, and by the spectrum window's snap to its 1 s windows while
// it was hidden. Two seconds at 100 points per second, the whole recording in view.
TEST_F(MainFrameTest, CursorReadOutFollowsMovesMadeElsewhere)
{
    ShowChannels({0, 1});
    CMainFrame& f = Build();
    AddData();
    ASSERT_EQ(ShowWholeRecording(), 0);
    doc->m_acquisition_mode = 0;
    Send(11002);
    CProMainWindow& main = *f.GetMainWindow();
    // The label is refreshed some time after the move, so it is polled for up to five seconds
    // while events run, instead of being read once.
    auto reads = [&](const std::string& text) {
        return testsupport::PumpUntil([&] { return main.GetDeltaLabel()->GetLabel().utf8_string() == text; },
                                      std::chrono::seconds(5));
    };
    // The read-out is the distance between the cursors: 1.40 - 0.10 = 1.300.
    doc->SetCursorPosition(0.10, 1.40, false);
    EXPECT_TRUE(reads("T2-T1 = 1.300 sec")) << main.GetDeltaLabel()->GetLabel();

    // The user drags cursor 2 in the spectrum window's strip from 1.40 s to about 1.45 s and lets
    // go: the selection snaps to one whole 1 s window (1.35 s holds one and a third).
    Send(11006);
    testsupport::RunPendingEvents();
    ASSERT_EQ(f.GetCurrentWindow(), WINDOW_FFT);
    wxWindow* strip = f.GetFFTWindow()->GetStrip()->GetGraph();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(strip));
    const int width = strip->GetClientSize().x;
    // Turns a data point into a pixel at half height. The 200 points, 0 to 199, span the strip's
    // width: at 398 pixels, point 140, which is 1.40 s, lies at 140 * 398 / 199 = 280.
    auto column = [&](int point) { return wxPoint(point * width / 199, strip->GetClientSize().y / 2); };
    // Moves the real pointer, so the strip must be laid out and the coordinates given for the
    // screen. The drag has to begin on cursor 2 to take hold of it.
    ASSERT_TRUE(testsupport::DragPointer(strip->ClientToScreen(column(140)), strip->ClientToScreen(column(145)), 5));
    testsupport::RunPendingEvents();
    long c1 = -1, c2 = -1;
    CDisplayChannel::GetCursorPosition(c1, c2);
    // One second is 100 points. Only the distance is fixed, since the dragged end depends on how
    // pixels round.
    ASSERT_EQ(c2 - c1, 100) << c1 << " " << c2;
    Send(11002);
    EXPECT_TRUE(reads("T2-T1 = 1.000 sec")) << main.GetDeltaLabel()->GetLabel();
}

// A display time typed in Preferences while the spectrum or the XY window is shown: that window's
// time labels take the new span and its form at once, as the recording window's do. 200 s at 100
// points per second, all in view (" 3:20.000 " at the right), then 20 s from the start.
TEST_F(MainFrameTest, PreferencesDisplayTimeReachesTheShownWindow)
{
    ShowChannels({0, 1});
    CMainFrame& f = Build();
    std::unique_ptr<CChartDialogs> dialogs = MakeProgramChartDialogs();
    f.SetChartDialogs(dialogs.get());
    // The lambda reads the fixture's frame pointer when it is called, not when the routing is
    // made.
    CAppEventRouting routing([this] { return static_cast<CFrameNotifications*>(frame); }, doc.get(), nullptr);
    routing.BindTo(wxTheApp);
    AddBlock(0, 20000, 100.0);
    doc->m_acquisition_mode = 0;
    const struct
    {
        int command;
        wxWindow* window;
        int first_label;
    } shown[] = {{11006, f.GetFFTWindow(), CFFTWindow::ID_TIME_LABEL_FIRST},
                 {11005, f.GetXYWindow(), CXYWindow::ID_TIME_LABEL_FIRST}};
    for (const auto& c : shown) {
        // The first pass leaves 20 s on display, so the second window has to start from the whole
        // recording again.
        ASSERT_EQ(ShowWholeRecording(), 0);
        doc->SetCursorPosition(2.0, 12.0, false);
        Send(c.command);
        testsupport::RunPendingEvents();
        ASSERT_TRUE(c.window->IsShown()) << c.command;
        auto labels = [&] {
            std::vector<std::string> texts;
            for (int i = 0; i < 5; ++i)
                texts.push_back(c.window->FindWindow(c.first_label + i)->GetLabel().utf8_string());
            return texts;
        };
        // Above a minute the labels use minutes and seconds, 200 s being 3:20. The 20 s set below
        // must therefore change the form of the text as well as its value.
        EXPECT_EQ(labels().back(), " 3:20.000 ") << c.command;

        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Preferences Dialog",
            [](wxDialog& d) {
                ASSERT_TRUE(testsupport::SetControlValue(
                    testsupport::FindControl<wxTextCtrl>(d, CChPrefPanel::ID_DISPLAY_TIME), "20"));
            },
            wxID_OK);
        Send(5022);
        // Five labels over 20 s stand 5 s apart. Whole texts are compared, including the leading
        // blank and the unit.
        const std::vector<std::string> want = {" 0.000 sec", " 5.000 sec", " 10.000 sec", " 15.000 sec", " 20.000 sec"};
        EXPECT_TRUE(testsupport::PumpUntil([&] { return labels() == want; }, std::chrono::seconds(5)))
            << c.command << ": " << labels().front() << " ... " << labels().back();
        // Back to the recording window, so that the next pass opens its window from there and not
        // from the one just tested.
        Send(11002);
        testsupport::RunPendingEvents();
    }
}

TEST_F(MainFrameTest, Screenshot)
{
    CMainFrame& f = Build();
    // Opens the journal, so that the picture shows both sides of the splitter.
    Send(11008);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveScreenshot(&f, testsupport::ScreenshotPath("mainframe.png")));
}

} // namespace
