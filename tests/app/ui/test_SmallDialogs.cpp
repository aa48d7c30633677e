// The about box, the document properties dialog, the HTML and welcome dialogs, driven through
// their controls under a display.
#include "app/ui/CAboutDlg.h"
#include "app/ui/CBlockInfoPanel.h"
#include "app/ui/CDocPropDlg.h"
#include "app/ui/CDocSettingPanel.h"
#include "app/ui/CHtmlDialog.h"
#include "app/ui/CWelcomeDialog.h"

#include "app/DocumentFixture.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/cmndata.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using doctest::U;

// Deleter for windows held in a unique_ptr: it ends a window through Destroy() instead of delete,
// as wxWidgets asks for its windows.
template <typename T>
struct WindowDestroyer
{
    void operator()(T* w) const
    {
        if (w)
            w->Destroy();
        // Destroy() only queues a top-level window, which is deleted later from the event loop.
        // Running the events here makes the window go at once, while the fixture's document is
        // still alive.
        testsupport::RunPendingEvents();
    }
};
template <typename T>
using WindowPtr = std::unique_ptr<T, WindowDestroyer<T>>;

class SmallDialogs : public doctest::DocumentTest
{
};

// ---- About box

class NamedDevice : public testsupport::RecordingDevice
{
public:
    // Writes the three identity fields straight into the recording device, so each test picks the
    // name, firmware number and serial that the box must show.
    NamedDevice(const char* name, unsigned firmware, const char* serial)
    {
        m_device_name = wxString::FromUTF8(name);
        m_firmware = firmware;
        m_serial_number = wxString::FromUTF8(serial);
    }
};

TEST_F(SmallDialogs, AboutShowsVersionInCLocaleAndNoneWithoutDevice)
{
    // With a comma as the process's decimal sign, the point in 2.342000 shows that the version
    // text does not follow the locale. Active() is not checked here, so the test also runs where
    // that locale is not installed.
    testsupport::CommaLocale comma;
    CPtlDocument& document = MakeInitialized();
    WindowPtr<CAboutDlg> about(new CAboutDlg(nullptr));
    EXPECT_EQ(about->m_version->GetLabel(), "Plotrella2 Version: 2.342000");
    EXPECT_EQ(CAboutDlg::GetVersionLine(), "Plotrella2 Version: 2.342000");
    // These are the texts the box has straight after construction. Once UpdateDialogWithData has
    // run without a device, all three labels read None instead.
    EXPECT_EQ(about->m_hardware->GetLabel(), "None");
    EXPECT_EQ(about->m_firmware->GetLabel(), "1");
    EXPECT_EQ(about->m_serial->GetLabel(), "-");

    // A program file that exists: its date after "Modified on: ".
    const std::string program = dir.File("plotrella");
    doctest::WriteAll(program, "x");
    const wxDateTime when(3, wxDateTime::Feb, 2025, 10, 0, 0);
    // Sets the access and modification times and leaves the creation time alone. The expected
    // label uses the same FormatDate(), so the check holds for whatever date format the locale
    // gives.
    ASSERT_TRUE(wxFileName(U(program)).SetTimes(&when, &when, nullptr));
    about->m_program_path = U(program);
    about->UpdateDialogWithData(&document);
    EXPECT_TRUE(about->m_modified->IsShown());
    EXPECT_EQ(about->m_modified->GetLabel(), "Modified on: " + when.FormatDate());
    EXPECT_EQ(about->m_hardware->GetLabel(), "None");
    EXPECT_EQ(about->m_firmware->GetLabel(), "None");
    EXPECT_EQ(about->m_serial->GetLabel(), "None");
    // Height with the date line visible, kept as the measure for the smaller box below.
    const int tall = about->GetSize().y;

    // A missing program file hides the line and the box shrinks.
    about->m_program_path = U(dir.File("gone"));
    about->UpdateDialogWithData(&document);
    EXPECT_FALSE(about->m_modified->IsShown());
    EXPECT_LT(about->GetSize().y, tall);

    // The box has no buttons; Escape closes it all the same.
    about->Show();
    testsupport::RunPendingEvents();
    // The key is sent to a label inside the box, not to the box itself, and must still close it.
    testsupport::PressEscape(*about->m_version);
    testsupport::RunPendingEvents();
    EXPECT_FALSE(about->IsShown());
}

TEST_F(SmallDialogs, AboutShowsTheConnectedDevices)
{
    CPtlDocument& document = MakeInitialized();
    // The test does not delete the device after handing it to AddDevice, but goes on reading its
    // serial through this pointer.
    auto* first = new NamedDevice("Unit-A", 27, "SN-0042");
    document.m_data_module.m_acquisition_module.AddDevice(first);
    WindowPtr<CAboutDlg> about(new CAboutDlg(nullptr));
    about->UpdateDialogWithData(&document);
    EXPECT_EQ(about->m_hardware->GetLabel(), "Unit-A");
    EXPECT_EQ(about->m_firmware->GetLabel(), "27");
    // The getter may return more than the text given to the constructor, so only the start is
    // compared with SN-0042 and the label is compared with the getter's full result.
    const wxString serial1 = first->GetDeviceSerialNumber();
    EXPECT_TRUE(serial1.StartsWith("SN-0042"));
    EXPECT_EQ(about->m_serial->GetLabel(), serial1);
    // Updating the box also has an effect on the document: the device name is stored as the last
    // used hardware.
    EXPECT_EQ(document.GetDisplaySettings().GetLastUsedHardware(), "Unit-A");

    // Two devices: names, serials and firmware numbers each follow one another.
    auto* second = new NamedDevice("Unit-B", 3, "S2");
    document.m_data_module.m_acquisition_module.AddDevice(second);
    about->UpdateDialogWithData(&document);
    EXPECT_EQ(about->m_hardware->GetLabel(), "Unit-AUnit-B");
    // This is 27 followed directly by 3, joined as text without a separator; it is not a sum.
    EXPECT_EQ(about->m_firmware->GetLabel(), "273");
    EXPECT_EQ(about->m_serial->GetLabel(), serial1 + second->GetDeviceSerialNumber());
    about->Show();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(about.get(), "about.png"));
}

// ---- Document properties

std::vector<std::string> TopItems(wxTreeCtrl* tree)
{
    std::vector<std::string> out;
    // The cookie carries the position between GetFirstChild and GetNextChild, so both calls must
    // share it. The walk covers the root's direct children in display order and stops at the first
    // invalid item.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie))
        out.push_back(tree->GetItemText(item).utf8_string());
    return out;
}

TEST_F(SmallDialogs, DocPropsWithoutBlocksShowsGeneralAndAcquisition)
{
    CPtlDocument& document = MakeInitialized();
    WindowPtr<CDocPropDlg> dialog(new CDocPropDlg(nullptr, &document));
    EXPECT_EQ(TopItems(dialog->m_tree), (std::vector<std::string>{"General", "Acquisition"}));
    EXPECT_TRUE(dialog->m_panel->IsShown());
    EXPECT_FALSE(dialog->m_report->IsShown());
    // No page is chosen: at most the hidden root holds the selection.
    const wxTreeItemId selected = dialog->m_tree->GetSelection();
    EXPECT_TRUE(!selected.IsOk() || selected == dialog->m_tree->GetRootItem());
    // It opens at 600 x 500, or at the room its controls need where that is more.
    EXPECT_GE(dialog->GetSize().x, 600);
    EXPECT_GE(dialog->GetSize().y, 500);
    EXPECT_GE(dialog->GetClientSize().x, dialog->GetSizer()->GetMinSize().x);
    EXPECT_GE(dialog->GetClientSize().y, dialog->GetSizer()->GetMinSize().y);
    EXPECT_EQ(dialog->m_panel->m_difficulty->GetMin(), 1);
    EXPECT_EQ(dialog->m_panel->m_difficulty->GetMax(), 10);
    // 15 lies above the maximum of 10, so the control clamps it. GetSettingInfo reads the controls
    // as they stand, without OK being pressed first.
    dialog->m_panel->m_difficulty->SetValue(15);
    EXPECT_EQ(dialog->GetSettingInfo().GetDifficulty(), 10);
}

TEST_F(SmallDialogs, DocPropsShowsTheReportOfTheChosenPage)
{
    CPtlDocument& document = MakeInitialized();
    AddBlock(0, 50, 100.0);
    AddBlock(1, 80, 200.0);
    // A copy, not a reference: the end of the test compares the document's names with this state
    // from before the tree item is renamed.
    const wxArrayString names = *document.GetBlockNameVector();
    ASSERT_EQ(names.size(), 2u);
    WindowPtr<CDocPropDlg> dialog(new CDocPropDlg(nullptr, &document));
    EXPECT_EQ(TopItems(dialog->m_tree), (std::vector<std::string>{"General", "Acquisition", names[0].utf8_string(),
                                                                  names[1].utf8_string()}));
    ASSERT_EQ(dialog->m_block_items.size(), 2u);
    // Each block's tree item carries the block's index as its data. The second item must hold 1,
    // the same number that asks GetGeneralProperties for that block's text.
    auto* data = dynamic_cast<CPropTreeItemData*>(dialog->m_tree->GetItemData(dialog->m_block_items[1]));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetIndex(), 1);

    wxString general, block1;
    document.GetGeneralProperties(general, -1);
    document.GetGeneralProperties(block1, 1);
    // If the two texts were equal, the report checks below could not tell one page from the other.
    // Index -1 gives the text expected on the acquisition page.
    ASSERT_NE(general, block1);

    dialog->Show();
    dialog->m_tree->SelectItem(dialog->m_block_items[1]);
    testsupport::RunPendingEvents();
    EXPECT_FALSE(dialog->m_panel->IsShown());
    EXPECT_TRUE(dialog->m_report->IsShown());
    EXPECT_EQ(dialog->m_report->GetValue(), block1);
    dialog->m_tree->SelectItem(dialog->m_acquisition_item);
    // No events are run between the selection and this check, so the report must change within
    // SelectItem itself.
    EXPECT_EQ(dialog->m_report->GetValue(), general);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog.get(), "docprops.png"));
    // Every page name is whole in the tree.
    for (const wxTreeItemId item : {dialog->m_general_item, dialog->m_acquisition_item, dialog->m_block_items[0],
                                    dialog->m_block_items[1]}) {
        wxRect text;
        // With true as the last argument the rectangle covers the label alone. The call fails for
        // an item that is not visible, hence the ASSERT before the right edge is compared with the
        // tree's width.
        ASSERT_TRUE(dialog->m_tree->GetBoundingRect(item, text, true));
        EXPECT_LE(text.GetRight(), dialog->m_tree->GetClientSize().x) << dialog->m_tree->GetItemText(item);
    }
    dialog->m_tree->SelectItem(dialog->m_general_item);
    EXPECT_TRUE(dialog->m_panel->IsShown());
    EXPECT_FALSE(dialog->m_report->IsShown());

    // Renaming a tree item is the tree's business only.
    dialog->m_tree->SetItemText(dialog->m_block_items[0], "renamed");
    // SetItemText changes only the label, so the event that ends a user's edit is built by hand
    // and sent to the tree's handlers.
    wxTreeEvent edit(wxEVT_TREE_END_LABEL_EDIT, dialog->m_tree, dialog->m_block_items[0]);
    edit.SetLabel("renamed");
    dialog->m_tree->GetEventHandler()->ProcessEvent(edit);
    EXPECT_EQ(*document.GetBlockNameVector(), names);
}

// Builds the same settings twice over: once as the document's starting state and once as the value
// expected after Cancel. The line breaks in the aim must come through the text control unchanged.
CSettingInfo Info(const char* author, int difficulty)
{
    CSettingInfo info;
    info.SetAuthor(wxString::FromUTF8(author));
    info.SetAim("measure\nthings\n");
    info.SetNotes("n1\n");
    info.SetDifficulty(difficulty);
    return info;
}

TEST_F(SmallDialogs, DocPropsOkWritesTheFourFieldsAndCancelNothing)
{
    CPtlDocument& document = MakeInitialized();
    document.SetSettingInfo(Info("Zoë Ünal", 4));
    testsupport::ScopedDialogExpectations expect;
    // Runs while ShowModal is active: it checks that the controls were filled from the document,
    // edits three of them and returns the dialog's answer. The author is left alone, so it must be
    // carried over unedited.
    const auto edit = [](wxDialog& d, int answer) {
        auto& dialog = dynamic_cast<CDocPropDlg&>(d);
        EXPECT_EQ(dialog.m_panel->m_author->GetValue(), wxString::FromUTF8("Zoë Ünal"));
        EXPECT_EQ(dialog.m_panel->m_aim->GetValue(), "measure\nthings\n");
        EXPECT_EQ(dialog.m_panel->m_difficulty->GetValue(), 4);
        dialog.m_panel->m_aim->SetValue("new aim");
        dialog.m_panel->m_notes->SetValue("");
        dialog.m_panel->m_difficulty->SetValue(9);
        return answer;
    };
    // Cancel has to come first. The edit function expects the original values each time the dialog
    // opens, and after OK the document would already hold "new aim" and 9.
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        // The answer must be registered before ShowModal is called.
        testsupport::CDialogHook::Get().Expect([&](wxDialog& d) { return edit(d, answer); });
        WindowPtr<CDocPropDlg> dialog(new CDocPropDlg(nullptr, &document));
        if (dialog->ShowModal() == wxID_OK)
            document.SetSettingInfo(dialog->GetSettingInfo());
        if (answer == wxID_CANCEL) {
            EXPECT_TRUE(document.GetSettingInfo() == Info("Zoë Ünal", 4));
        }
    }
    const CSettingInfo stored = document.GetSettingInfo();
    EXPECT_EQ(stored.GetAuthor(), wxString::FromUTF8("Zoë Ünal"));
    EXPECT_EQ(stored.GetAim(), "new aim");
    // The notes were "n1" before, so this shows that a cleared field is stored as empty and not
    // passed over.
    EXPECT_EQ(stored.GetNotes(), "");
    EXPECT_EQ(stored.GetDifficulty(), 9);
}

TEST_F(SmallDialogs, BlockInfoPanelIsAnEmptyPage)
{
    // Only the frame gets a WindowPtr; the panel is its child and is destroyed with it.
    WindowPtr<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "host"));
    auto* panel = new CBlockInfoPanel(frame.get());
    ASSERT_TRUE(panel->GetSizer());
    EXPECT_EQ(panel->GetSizer()->GetItemCount(), 0u);
    EXPECT_EQ(panel->GetChildren().GetCount(), 0u);
}

// ---- HTML and welcome dialogs

// Takes the print request without asking for a printer and keeps the printout's title.
class RecordingPrinting : public wxHtmlEasyPrinting
{
public:
    RecordingPrinting() : wxHtmlEasyPrinting("Journal") {}
    int m_prints = 0;
    bool m_had_printout = false;

protected:
    // Replaces the step that would bring up the print dialog. It counts the call and notes whether
    // a printout came, without keeping the pointer, and reports success to the caller.
    bool DoPrint(wxHtmlPrintout* printout) override
    {
        ++m_prints;
        m_had_printout = printout != nullptr;
        return true;
    }
};

TEST_F(SmallDialogs, HtmlDialogShowsAndPrintsTheLastText)
{
    WindowPtr<CHtmlDialog> dialog(new CHtmlDialog(nullptr));
    EXPECT_EQ(dialog->GetId(), 10504);
    EXPECT_EQ(dialog->m_html_window->GetName(), "htmlWindow");
    dialog->SetHtmlString("");
    EXPECT_TRUE(dialog->m_html_window->ToText().empty());

    RecordingPrinting printing;
    dialog->SetHtmlPrinting(&printing);
    // Set only to be replaced: the second text must take the place of the first, not follow it.
    dialog->SetHtmlString("<p>Firstpage words</p>");
    dialog->SetHtmlString("<h1>Algorithm</h1><p>Secondtext describes it</p>");
    EXPECT_TRUE(dialog->m_html_window->ToText().Contains("Secondtext describes it"));
    EXPECT_FALSE(dialog->m_html_window->ToText().Contains("Firstpage"));
    dialog->Show();
    EXPECT_TRUE(dialog->IsMaximized());
    // The button's event is sent by id directly to the dialog, so no mouse click is needed.
    wxCommandEvent print(wxEVT_BUTTON, wxID_PRINT);
    dialog->ProcessWindowEvent(print);
    EXPECT_EQ(printing.m_prints, 1);
    EXPECT_TRUE(printing.m_had_printout);
    // The getter returns the markup as it was set, while ToText() above gives the page's plain
    // text.
    EXPECT_EQ(dialog->GetHtmlString(), "<h1>Algorithm</h1><p>Secondtext describes it</p>");
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog.get(), "htmldialog.png"));
}

class WorkingFolder
{
public:
    // The current folder belongs to the whole process. It is saved in the initializer, before the
    // body changes it, and the destructor puts it back even when an ASSERT leaves the test early.
    explicit WorkingFolder(const std::string& folder) : m_previous(wxGetCwd()) { wxSetWorkingDirectory(U(folder)); }
    ~WorkingFolder() { wxSetWorkingDirectory(m_previous); }

private:
    wxString m_previous;
};

TEST_F(SmallDialogs, WelcomeLoadsTheQuickStartPageOfTheWorkingFolder)
{
    // Collects log messages, so that a missing start page is shown to leave an empty window and no
    // message.
    testsupport::GuiLogCapture log;
    {
        WorkingFolder here(dir.Path());
        WindowPtr<CWelcomeDialog> empty(new CWelcomeDialog(nullptr));
        EXPECT_TRUE(empty->m_html_window->ToText().empty());
    }
    EXPECT_TRUE(log.m_messages.empty());

    wxFileName::Mkdir(U(dir.File("guide")), 0777, wxPATH_MKDIR_FULL);
    doctest::WriteAll(dir.File("guide/quickstart.html"), "<html><body><p>Start here</p></body></html>");
    // The folder must be set before the dialog is constructed, because the constructor already
    // loads quickstart.html from it.
    WorkingFolder here(dir.File("guide"));
    WindowPtr<CWelcomeDialog> welcome(new CWelcomeDialog(nullptr));
    EXPECT_TRUE(welcome->m_html_window->ToText().Contains("Start here"));
    EXPECT_FALSE(welcome->m_dont_show_again);
    for (const bool ticked : {true, false, true}) {
        welcome->m_dont_show_box->SetValue(ticked);
        // SetValue changes the box without sending an event, so the click is sent by hand with the
        // new state as its integer. Ticking, clearing and ticking again shows that the flag
        // follows both ways.
        wxCommandEvent click(wxEVT_CHECKBOX, 10053);
        click.SetInt(ticked);
        welcome->m_dont_show_box->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(welcome->m_dont_show_again, ticked);
    }
    welcome->Show();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(welcome.get(), "welcome.png"));
}

} // namespace
