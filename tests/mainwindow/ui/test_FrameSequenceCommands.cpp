// The frame's Settings, Advanced and Experiment menus and the commands of the sequence and view
// buttons, the Settings menu, the script entries, the preset-mark keys and the hardware search.
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "datamodule/ui/CScriptingSetupDialog.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "windows/ui/CFFTWindow.h"

namespace {

using framecommands::FrameCommandTest;
using framecommands::ItemIds;

// Checks the menus and pop-ups the frame builds from the document's scripts, sequences and views,
// and the commands their entries send. Entries are numbered upwards from a base id, 12091 for
// scripts, 11163 for sequences and 11269 for views, so an id is the base plus the index in the
// document's list. ItemIds returns these numbers in menu order, with 0 for a separator. A menu
// does not follow the document by itself when a test changes the data directly: the test then
// calls the update function or creates the pop-up again. Tests that turn recording on turn it off
// again before they end.
std::string Utf8(const wxString& s)
{
    return s.utf8_string();
}

// Makes a script entry whose program exits at once with success and has no effect. Export mode 0
// means the script runs without an export, even if a file name is given.
CScriptingInfo Script(const wxString& text, int export_mode = 0, const wxString& file = wxString())
{
    CScriptingInfo s;
    s.m_menu_text = text;
    s.m_program = wxT("/bin/true");
    s.m_export_mode = export_mode;
    s.m_export_points = 5;
    s.m_export_file = file;
    return s;
}

TEST_F(FrameCommandTest, AdvancedMenuFollowsBarsRecordingAndScripts)
{
    CMainFrame& f = Build();
    ASSERT_EQ(Bar().GetMenuCount(), 7u);
    EXPECT_EQ(Bar().GetMenuLabelText(5), wxT("Advanced"));
    EXPECT_EQ(Bar().GetMenu(5), f.GetAdvancedMenu());
    // The last 0 is the separator that script entries follow; with no scripts stored nothing comes
    // after it.
    EXPECT_EQ(ItemIds(*f.GetAdvancedMenu()),
              (std::vector<int>{11042, 11083, 11084, 11086, 11087, 11076, 11085, 11073, 11077, 11078, 11015, 11063, 11062,
                                11065, 11066, 0, 12090, 0}));
    EXPECT_EQ(f.GetAdvancedMenu()->GetLabel(11076), wxT("&ERG Analysis...   \tCtrl+E"));

    // OSB shown, mixing chamber hidden; scripts whose texts hold "&" and a tab.
    f.GetMainWindow()->OnShowOSBPanel(true, true);
    doc->GetDataModule().SetScriptingArray({Script(wxT("Fit & plot")), Script(wxT("a\tb"))});
    wxMenu* old = f.GetAdvancedMenu();
    f.UpdateScriptingMenu();
    // The update replaces the menu object instead of editing it, so a pointer taken earlier must
    // not be used afterwards. The checks below make sure that the new menu took the old place and
    // was not added as an eighth one.
    EXPECT_NE(f.GetAdvancedMenu(), old);
    EXPECT_EQ(Bar().GetMenu(5), f.GetAdvancedMenu());
    EXPECT_EQ(Bar().GetMenuLabelText(5), wxT("Advanced"));
    EXPECT_EQ(Bar().GetMenuCount(), 7u);
    EXPECT_TRUE(Bar().IsChecked(11015));
    EXPECT_FALSE(Bar().IsChecked(11014));
    // In a menu label "&" marks the shortcut letter and a tab starts the accelerator text. The
    // name must therefore be escaped to show its "&", and the tab of the second script turns into
    // a blank.
    EXPECT_EQ(f.GetAdvancedMenu()->FindItem(12091)->GetItemLabelText(), wxT("Fit & plot"));
    EXPECT_EQ(f.GetAdvancedMenu()->FindItem(12092)->GetItemLabelText(), wxT("a b"));

    // While recording: only the five submenus, without their online items.
    SetRecording(true);
    f.UpdateScriptingMenu();
    EXPECT_EQ(ItemIds(*f.GetAdvancedMenu()), (std::vector<int>{11042, 11083, 11084, 11086, 11087}));
    // Item 11011 is one of the online items that go away while recording; 11068, an offline
    // module, stays in its submenu.
    EXPECT_EQ(Bar().FindItem(11011), nullptr);
    EXPECT_NE(Bar().FindItem(11068), nullptr);
    SetRecording(false);
}

TEST_F(FrameCommandTest, AdvancedMenuListsOnlyReachableScripts)
{
    CMainFrame& f = Build();
    std::vector<CScriptingInfo> scripts;
    for (int i = 0; i < 120; ++i)
        scripts.push_back(Script(wxString::Format(wxT("s%d"), i)));
    doc->GetDataModule().SetScriptingArray(scripts);
    f.UpdateScriptingMenu();
    // The entries stop at id 12191, which is index 12191 - 12091 = 100. Of the 120 scripts the
    // first 101 are listed, and the others get no entry.
    EXPECT_NE(Bar().FindItem(12191), nullptr);
    EXPECT_EQ(Bar().FindItem(12192), nullptr);
}

TEST_F(FrameCommandTest, ExperimentMenuAppearsOnceAndGoes)
{
    CMainFrame& f = Build();
    EXPECT_EQ(Bar().FindMenu(wxT("Experiment")), wxNOT_FOUND);
    f.SetExperimentLoaded(true);
    f.UpdateExperimentMenu();
    // The second update must not add the menu again, so the count is 8 and not 9.
    f.UpdateExperimentMenu();
    ASSERT_EQ(Bar().GetMenuCount(), 8u);
    EXPECT_EQ(Bar().GetMenuLabelText(7), wxT("Experiment"));
    EXPECT_EQ(ItemIds(*Bar().GetMenu(7)), (std::vector<int>{12085, 12086, 12087, 12088, 12089}));
    EXPECT_EQ(Bar().GetMenu(7), f.GetExperimentMenu());
    f.SetExperimentLoaded(false);
    f.UpdateExperimentMenu();
    EXPECT_EQ(Bar().GetMenuCount(), 7u);
    EXPECT_EQ(Bar().FindMenu(wxT("Experiment")), wxNOT_FOUND);
    // Updating once more with the menu already gone must not remove another menu in its place.
    f.UpdateExperimentMenu();
    EXPECT_EQ(Bar().GetMenuCount(), 7u);
}

TEST_F(FrameCommandTest, ManageScriptsStoresOnOkOnly)
{
    testsupport::ScopedDialogExpectations expectations;
    CMainFrame& f = Build();
    doc->GetDataModule().SetScriptingArray({Script(wxT("old"))});
    // The same answer serves both rounds. It expects one script each time, which holds in the
    // second round only if the cancelled first one stored nothing.
    auto replace = [](wxDialog& d) {
        auto* dialog = dynamic_cast<CScriptingSetupDialog*>(&d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetScriptingArray().size(), 1u);
        dialog->SetScriptingArray({Script(wxT("new one")), Script(wxT("two"))});
    };
    testsupport::ExpectDialog("Scripting Setup Dialog", replace, wxID_CANCEL);
    Send(12090);
    ASSERT_EQ(doc->GetDataModule().GetScriptingArray().size(), 1u);
    EXPECT_EQ(f.GetAdvancedMenu()->FindItem(12091)->GetItemLabelText(), wxT("old"));

    testsupport::ExpectDialog("Scripting Setup Dialog", replace, wxID_OK);
    Send(12090);
    ASSERT_EQ(doc->GetDataModule().GetScriptingArray().size(), 2u);
    // The menu already shows the new names, so the command rebuilds it itself after OK and the
    // test need not call the update.
    EXPECT_EQ(f.GetAdvancedMenu()->FindItem(12091)->GetItemLabelText(), wxT("new one"));
    EXPECT_NE(f.GetAdvancedMenu()->FindItem(12092), nullptr);
}

TEST_F(FrameCommandTest, ScriptExportsThroughTheShownWindow)
{
    CMainFrame& f = Build();
    AddData();
    const std::string exported = dir.File("script.txt");
    doc->GetDataModule().SetScriptingArray(
        {Script(wxT("fft"), 1, wxString::FromUTF8(exported)), Script(wxT("no export"), 0, wxT("/tmp/none.txt"))});
    Send(11006);
    ASSERT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_FFT);
    {
        // The window could not write the export file (this one writes nothing yet): the error is
        // shown and the script does not run on a file that is not there.
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_OK,
                                      {std::string("Error: Opening File for Writing\n"), std::string("Error Dialog")});
        Send(12091);
    }
    EXPECT_EQ(f.GetFFTWindow()->Calls("Export"), 1);
    EXPECT_EQ(Utf8(f.GetFFTWindow()->m_last_export_path), exported);
    // The count of started programs runs on through the test: 0 after the failed export, 1 after
    // the script without an export, 2 after the export from the recording window.
    EXPECT_EQ(ui.Calls("start").size(), 0u);

    // No export asked for: nothing is written and the script still runs.
    Send(12092);
    EXPECT_EQ(f.GetFFTWindow()->Calls("Export"), 1);
    EXPECT_EQ(ui.Calls("start").size(), 1u);

    // In the recording window the document writes the text file.
    Send(11002);
    ShowChannels({0, 1});
    Send(12091);
    // The same script entry as in the first step succeeds now, since the export is done by
    // whatever window is shown when the command arrives.
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(exported)));
    EXPECT_EQ(ui.Calls("start").size(), 2u);
}

TEST_F(FrameCommandTest, LoadGroupSetsTheListAndRebuildsTheSettingsMenu)
{
    testsupport::ScopedDialogExpectations expectations;
    CMainFrame& f = Build();
    const std::string folder = dir.File("groups");
    wxFileName::Mkdir(wxString::FromUTF8(folder), 0777, wxPATH_MKDIR_FULL);
    const std::string group = folder + "/lab.tvxgrp";
    const std::string other = folder + "/lab.txt";
    // Both files are created, so the extension is the only difference between the refused choice
    // and the accepted one.
    for (const std::string& path : {group, other})
        wxFFile(wxString::FromUTF8(path), wxT("w")).Write(wxT("x"));

    // Another extension changes nothing.
    const wxString before = doc->GetCurrentSettingList();
    wxMenu* old = f.GetSettingsMenu();
    testsupport::ExpectFileDialog(other, {false, std::string("Settings Group(*.tvxgrp)|*.tvxgrp")});
    Send(11093);
    EXPECT_EQ(doc->GetCurrentSettingList(), before);
    EXPECT_EQ(f.GetSettingsMenu(), old);

    testsupport::ExpectFileDialog(group);
    Send(11093);
    EXPECT_EQ(Utf8(doc->GetCurrentSettingList()), group);
    // A new menu object shows that the menu was rebuilt. It must sit at position 4 again and leave
    // seven menus, so it replaced the old one.
    EXPECT_NE(f.GetSettingsMenu(), old);
    EXPECT_EQ(Bar().GetMenu(4), f.GetSettingsMenu());
    EXPECT_EQ(Bar().GetMenuLabelText(4), wxT("Settings"));
    EXPECT_EQ(Bar().GetMenuCount(), 7u);
    EXPECT_EQ(ItemIds(*f.GetSettingsMenu()), (std::vector<int>{11093, 11091, 11092, 0}));

    // The next group or sequence dialog opens in the folder chosen last.
    testsupport::CDialogHook::Get().Expect([&](wxDialog& d) {
        auto* files = dynamic_cast<wxFileDialog*>(&d);
        EXPECT_NE(files, nullptr);
        if (files) {
            EXPECT_EQ(Utf8(files->GetDirectory()), folder);
            EXPECT_EQ(Utf8(files->GetWildcard()), "Output Sequences(*.tvxseq)|*.tvxseq");
        }
        return wxID_CANCEL;
    });
    Send(11160);
}

// Adds a document with three sequences whose names cover a plain text, an "&" and a tab, the two
// characters that have a meaning in menu labels.
class SequenceCommandTest : public FrameCommandTest
{
protected:
    // The index counts from 0, and -1 leaves no sequence selected. The label that
    // SetCurrentSequence takes is not looked at here; tests read the button's label from the frame
    // instead.
    void WithThreeSequences(int current)
    {
        std::map<int, COutputState> states;
        std::vector<COutputSequence> sequences(3);
        sequences[0].m_name = wxT("Warm up");
        sequences[1].m_name = wxT("Rest & Run");
        sequences[2].m_name = wxT("Cool\tdown");
        doc->SetStatesAndSequences(states, sequences);
        wxString label;
        doc->SetCurrentSequence(label, current);
    }
};

TEST_F(SequenceCommandTest, PopupListsTheSequencesAndTicksTheCurrentOne)
{
    CMainFrame& f = Build();
    WithThreeSequences(1);
    // The pop-up belongs to the caller, so it is held in a unique_ptr, and the reset below frees
    // the first one.
    std::unique_ptr<wxMenu> popup(f.CreateSequencePopup());
    EXPECT_EQ(ItemIds(*popup), (std::vector<int>{11162, 11163, 11164, 11165, 0, 11158, 11159, 11157, 0, 11160, 11161}));
    // Id 11162 is the Off entry, so the sequences start one higher and index 1 is 11163 + 1 =
    // 11164.
    EXPECT_TRUE(popup->IsChecked(11164));
    EXPECT_FALSE(popup->IsChecked(11162));
    EXPECT_EQ(popup->FindItem(11164)->GetItemLabelText(), wxT("Rest & Run"));
    EXPECT_EQ(popup->FindItem(11165)->GetItemLabelText(), wxT("Cool down"));

    SetRecording(true);
    popup.reset(f.CreateSequencePopup());
    // While recording, a sequence can still be chosen, run and stopped, but the entries for
    // preferences, loading and saving are gone.
    EXPECT_EQ(ItemIds(*popup), (std::vector<int>{11162, 11163, 11164, 11165, 0, 11158, 11159}));
    SetRecording(false);
}

TEST_F(SequenceCommandTest, OffRunAndStopSetTheButton)
{
    CMainFrame& f = Build();
    WithThreeSequences(-1);
    Send(11164);
    EXPECT_EQ(f.GetSequenceButtonLabel(), wxT("Rest & Run"));
    Send(11158); // run keeps the label
    EXPECT_EQ(f.GetSequenceButtonLabel(), wxT("Rest & Run"));
    Send(11162);
    EXPECT_EQ(f.GetSequenceButtonLabel(), wxT("Seq:Off"));
    Send(11165);
    // Stopping also drops the selection made by 11165, so the button goes back to its Off text.
    Send(11159);
    EXPECT_EQ(f.GetSequenceButtonLabel(), wxT("Seq:Off"));
    // An entry past the last sequence changes nothing.
    Send(11163);
    // Id 11200 would be index 11200 - 11163 = 37, far past the three sequences, so the label set
    // by 11163 has to stay.
    Send(11200);
    EXPECT_EQ(f.GetSequenceButtonLabel(), wxT("Warm up"));
}

TEST_F(SequenceCommandTest, SavingUnderAnotherExtensionWritesTvxseq)
{
    testsupport::ScopedDialogExpectations expectations;
    Build();
    WithThreeSequences(0);
    testsupport::ExpectFileDialog(dir.File("x.abc"), {true, std::nullopt});
    Send(11161);
    // The extension is replaced, not added to: x.abc becomes x.tvxseq. The file is then used for
    // the loading step, which depends on this save.
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.File("x.tvxseq"))));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(dir.File("x.abc"))));

    // Loading it back switches to the recording window and reports the file.
    CMainFrame& f = *frame;
    testsupport::ExpectFileDialog(dir.File("x.tvxseq"), {false, std::nullopt});
    Send(11160);
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0), wxT("Loaded File: x.tvxseq"));
    EXPECT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_MAIN);
}

TEST_F(SequenceCommandTest, ASequenceFileThatCannotBeWrittenIsReported)
{
    testsupport::ScopedDialogExpectations expectations;
    Build();
    WithThreeSequences(0);
    // A folder stands where the file would go.
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File("taken.tvxseq"))));
    testsupport::ExpectFileDialog(dir.File("taken.tvxseq"), {true, std::nullopt});
    testsupport::ExpectMessageBox(wxID_OK, {std::string("Error: Opening File for Writing\n"), std::string("Error Dialog")});
    Send(11161);
    // The folder is still in place, so the failed save did not clear it away to make room.
    EXPECT_TRUE(wxDirExists(wxString::FromUTF8(dir.File("taken.tvxseq"))));
}

TEST_F(FrameCommandTest, ViewPopupAndViewCommands)
{
    testsupport::ScopedDialogExpectations expectations;
    CMainFrame& f = Build();
    ASSERT_NE(doc->GetCurrentView(), nullptr);
    const wxString default_name = doc->GetViews()[0].m_name;
    std::unique_ptr<wxMenu> popup(f.CreateViewPopup());
    // With a single view there is no Delete entry, 11266. It appears in the longer list below once
    // a second view exists.
    EXPECT_EQ(ItemIds(*popup), (std::vector<int>{11269, 0, 11265, 11264, 11267, 11268}));

    // New View, name dialog cancelled: the copy keeps its " Copy" name and is current.
    testsupport::ExpectTextEntryCancel({Utf8(default_name + wxT(" Copy")), std::string("Edit View Name Dialog")});
    Send(11265);
    ASSERT_EQ(doc->GetViews().size(), 2u);
    EXPECT_EQ(doc->GetCurrentViewIndex(), 1);
    EXPECT_EQ(doc->GetCurrentView()->m_name, default_name + wxT(" Copy"));
    EXPECT_EQ(f.GetViewButtonLabel(), default_name + wxT(" Copy"));

    // Rename with "&" and a tab: the pop-up shows them as blanks and ampersands; Delete is offered.
    testsupport::ExpectTextEntry("A&B\tC");
    Send(11267);
    EXPECT_EQ(doc->GetCurrentView()->m_name, wxT("A&B\tC"));
    popup.reset(f.CreateViewPopup());
    EXPECT_EQ(ItemIds(*popup), (std::vector<int>{11269, 11270, 0, 11265, 11264, 11267, 11268, 11266}));
    EXPECT_TRUE(popup->IsChecked(11270));
    // The view keeps its name with the tab, as checked above; only the text shown in the menu has
    // a blank instead.
    EXPECT_EQ(popup->FindItem(11270)->GetItemLabelText(), wxT("A&B C"));

    // Id 11269 is index 0, so this goes back to the default view. The index must then survive an
    // id that selects nothing.
    Send(11269);
    EXPECT_EQ(doc->GetCurrentViewIndex(), 0);
    Send(11285); // no such selectable view
    EXPECT_EQ(doc->GetCurrentViewIndex(), 0);

    SetRecording(true);
    popup.reset(f.CreateViewPopup());
    // Only the choice between views is left while recording; the separator and the commands that
    // change views are not listed.
    EXPECT_EQ(ItemIds(*popup), (std::vector<int>{11269, 11270}));
    SetRecording(false);
}

TEST_F(FrameCommandTest, ManyViewsListOnlySelectableOnes)
{
    Build();
    // The document starts with its default view, so 39 new ones make 40, well over the number of
    // ids set aside for them.
    for (int i = 0; i < 39; ++i)
        doc->CreateNewView();
    ASSERT_EQ(doc->GetViews().size(), 40u);
    std::unique_ptr<wxMenu> popup(frame->CreateViewPopup());
    std::vector<int> ids = ItemIds(*popup);
    EXPECT_EQ(ids.size(), 16u + 6u); // sixteen views, separator, five commands
    // The last listed view is index 15, id 11269 + 15 = 11284. The next id, 11285, is the one that
    // the test above expects to select nothing.
    EXPECT_EQ(ids[15], 11284);
}

TEST_F(FrameCommandTest, PresetKeysFireTheirPresetsAndFindHardwareRetitles)
{
    CMainFrame& f = Build();
    // The marks are placed in recording state. They are stored in the order of the two commands,
    // each under its key's name.
    SetRecording(true);
    Send(11647);
    Send(11668);
    SetRecording(false);
    CDataModule& data = doc->GetDataModule();
    ASSERT_EQ(data.m_online_marks.size(), 2u);
    EXPECT_EQ(data.m_online_marks[0].first, wxT("F1"));
    EXPECT_EQ(data.m_online_marks[1].first, wxT("Alt9"));
    data.m_online_marks.clear();

    f.m_data_file_path = wxT("/data/rat 3.tvxdata");
    Send(11056);
    // The title takes the file name alone, without folder and extension, and keeps the blank
    // inside it: "/data/rat 3.tvxdata" gives "rat 3".
    EXPECT_TRUE(f.GetTitle().StartsWith(wxT("rat 3 - "))) << Utf8(f.GetTitle());
}

} // namespace
