// The journal panel under a display: its controls, appending to the editor and the redirect file,
// journal files, and the formatting toolbar acting on the editor.
#include "app/ui/CJournalPanel.h"
#include "app/ui/wxFontToolBar.h"
#include "common/ErrorCodes.h"
#include "common/SafeSave.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextprint.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

using testsupport::CDialogHook;
using testsupport::GuiLogCapture;
using testsupport::RunPendingEvents;
using testsupport::ScopedDialogExpectations;

#include <unistd.h>

namespace {

using testsupport::U;

// A file that cannot be opened reads as an empty string, so a comparison with "" would not tell a
// missing file from an empty one.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are on file when the panel reads it.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A red and blue picture, big enough to see in the screenshot.
wxImage Picture()
{
    wxImage image(40, 24);
    // The left 20 columns are red (200, 40, 40), the right 20 blue (20, 40, 200).
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            image.SetRGB(x, y, x < 20 ? 200 : 20, 40, x < 20 ? 40 : 200);
    return image;
}

class JournalPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The style sheet takes ownership of the definition. It is filled before the panel is
        // made, because the panel takes its default paragraph style "Normal" from it in its
        // constructor.
        auto* normal = new wxRichTextParagraphStyleDefinition(wxT("Normal"));
        wxRichTextAttr attr;
        attr.SetFontSize(12);
        normal->SetStyle(attr);
        sheet.AddParagraphStyle(normal);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Journal"), wxDefaultPosition, wxSize(720, 520));
        panel = new CJournalPanel(frame, CJournalPanel::ID_JOURNAL_PANEL, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL, &sheet, &printing);
        frame->Show();
        RunPendingEvents();
        ctrl = panel->m_journal_ctrl;
        // An empty name loads no file and gives the blank journal, a space and a line feed. The
        // positions used in the tests count from there, so the first added character stands at
        // position 2.
        panel->LoadJournalFile(wxString());
    }
    void TearDown() override
    {
        // Destroying the frame takes the panel and the editor with it. The pending events run here
        // so that this happens while the style sheet and the printing object, members of the
        // fixture, still exist.
        frame->Destroy();
        RunPendingEvents();
    }

    // Selects entry `entry` of the redirect choice as the user would.
    void SelectEntry(int entry)
    {
        // SetSelection changes the shown entry without sending an event, so the event of a user's
        // choice is built by hand. The entry has therefore already changed when the panel's
        // handler runs.
        panel->m_redirect_choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_COMBOBOX, CJournalPanel::ID_REDIRECT_CHOICE);
        event.SetInt(entry);
        event.SetEventObject(panel->m_redirect_choice);
        panel->m_redirect_choice->GetEventHandler()->ProcessEvent(event);
    }
    // The handler has finished when this returns, so a test can check its effect at once.
    void Command(wxWindow* target, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    }
    long LeftIndentAt(long position)
    {
        wxRichTextAttr attr;
        attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
        ctrl->GetStyle(position, attr);
        return attr.GetLeftIndent();
    }
    // The paragraphs of the journal, and how many of them hold a picture.
    int ImageCount()
    {
        int images = 0;
        // Looks only at the direct children of each top-level paragraph; a picture nested deeper,
        // in a table for example, would not be counted.
        for (wxRichTextObject* para : ctrl->GetBuffer().GetChildren())
            for (wxRichTextObject* child : static_cast<wxRichTextParagraph*>(para)->GetChildren())
                if (dynamic_cast<wxRichTextImage*>(child))
                    ++images;
        return images;
    }

    testsupport::TempDir dir;
    // The panel gets only the addresses of these two objects, so they must outlive it.
    wxRichTextStyleSheet sheet;
    wxRichTextPrinting printing{wxT("Journal")};
    wxFrame* frame = nullptr;
    CJournalPanel* panel = nullptr;
    wxRichTextCtrl* ctrl = nullptr;
};

} // namespace

TEST_F(JournalPanelTest, PanelHoldsToolbarRedirectRowAndEditor)
{
    EXPECT_EQ(panel->GetId(), 11109);
    EXPECT_EQ(ctrl->GetId(), 11111);
    EXPECT_EQ(panel->m_font_toolbar->GetId(), 11110);
    EXPECT_EQ(panel->m_redirect_choice->GetId(), 16772);
    EXPECT_EQ(panel->m_redirect_path_text->GetId(), 16773);

    // Copy, Cut, Paste | Redo, Undo | Bold, Underline, italic | Font | three alignments | two indents |
    const std::vector<int> ids = {5032, 5031, 5033, -1, 5008, 5007, -1, 16726, 16727, 16728, -1, 16734, -1,
                                  16729, 16730, 16731, -1, 16732, 16733, -1};
    // Runs parallel to `ids`, with empty text at the separators. The entry for 16734 is empty too:
    // that tool has no label, only the short help "Font" checked further down.
    const std::vector<std::string> labels = {"Copy", "Cut", "Paste", "", "Redo", "Undo", "", "Bold", "Underline",
                                             "italic", "", "", "", "Align Left", "Align Center", "Align Right", "",
                                             "Indent Less", "Indent More", ""};
    wxToolBar* bar = panel->m_font_toolbar;
    // An ASSERT, because the loop below asks for every position and would use a null tool if the
    // bar were shorter.
    ASSERT_EQ(bar->GetToolsCount(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        EXPECT_FALSE(tool->IsControl()) << i;
        // A negative id stands for a separator, which has neither id nor label to compare.
        if (ids[i] < 0) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(tool->GetId(), ids[i]) << i;
        EXPECT_EQ(tool->GetLabel().utf8_string(), labels[i]) << i;
    }
    EXPECT_EQ(bar->GetToolShortHelp(16734), wxT("Font"));
    EXPECT_EQ(bar->GetToolShortHelp(5008), wxT("Redo"));
    EXPECT_EQ(bar->FindById(5008)->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(bar->FindById(5032)->GetKind(), wxITEM_NORMAL);
    EXPECT_TRUE(panel->m_font_toolbar->IsConsumingEvents());

    wxComboBox* choice = panel->m_redirect_choice;
    ASSERT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetString(0), wxT("Send data to Journal"));
    // The two spaces before "File" belong to the expected text.
    EXPECT_EQ(choice->GetString(1), wxT("Redirect data to  File"));
    EXPECT_EQ(choice->GetString(2), wxT("Send Data to File and Journal"));
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_TRUE(panel->m_send_to_journal);
    EXPECT_FALSE(panel->m_send_to_file);

    // Twenty tab stops, 200 tenths of a millimetre apart: 0, 200, 400 and so on up to 3800.
    // Columns of appended tables line up on them.
    const wxArrayInt& tabs = ctrl->GetBasicStyle().GetTabs();
    ASSERT_EQ(tabs.size(), 20u);
    for (size_t i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(tabs[i], static_cast<int>(i) * 200);
    EXPECT_EQ(ctrl->GetStyleSheet(), &sheet);
    // This panel never loads a journal, which shows that the default style is set by the
    // constructor and not by LoadJournalFile.
    auto* fresh = new CJournalPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, &sheet);
    EXPECT_EQ(fresh->m_journal_ctrl->GetDefaultStyleEx().GetParagraphStyleName(), wxT("Normal"));
    fresh->Destroy();
}

TEST_F(JournalPanelTest, AppendedTextsStayAtTheEndAndOutOfTheUndoHistory)
{
    EXPECT_EQ(ctrl->GetValue(), wxT(" \n"));
    panel->AddToJournal(wxT("a\t1\nb\t2\n"));
    EXPECT_EQ(ctrl->GetValue(), wxT(" \na\t1\nb\t2\n"));
    // Appended text must leave nothing to undo. The Undo call that follows checks the effect as
    // well as the flag: the text stays complete.
    EXPECT_FALSE(ctrl->CanUndo());
    ctrl->Undo();
    EXPECT_EQ(ctrl->GetValue(), wxT(" \na\t1\nb\t2\n"));
    // An empty text adds nothing, not even a line feed.
    panel->AddToJournal(wxString());
    EXPECT_EQ(ctrl->GetValue(), wxT(" \na\t1\nb\t2\n"));

    // A picture takes a paragraph of its own and is followed by a line feed.
    const size_t paragraphs = ctrl->GetBuffer().GetChildCount();
    panel->AddToJournal(Picture());
    EXPECT_EQ(ImageCount(), 1);
    // Two paragraphs are new: the picture's own, and the one its line feed opens. The picture's is
    // the first of them, so its index equals the old count.
    EXPECT_EQ(ctrl->GetBuffer().GetChildCount(), paragraphs + 2);
    auto* image_para = static_cast<wxRichTextParagraph*>(ctrl->GetBuffer().GetChild(paragraphs));
    EXPECT_EQ(image_para->GetChildCount(), 1u);
    EXPECT_FALSE(ctrl->CanUndo());
    panel->AddToJournal(wxT("after"));
    EXPECT_TRUE(ctrl->GetValue().EndsWith(wxT("\nafter")));

    // A line break at the insertion point.
    ctrl->SetInsertionPoint(0);
    panel->NewLine();
    EXPECT_TRUE(ctrl->GetValue().StartsWith(wxT("\n \n")));
}

TEST_F(JournalPanelTest, RedirectFileStartsWithTheJournalAndGetsEveryLaterText)
{
    ScopedDialogExpectations expect;
    // The umlaut takes two bytes in UTF-8, so the byte comparisons below also check the encoding
    // of the file.
    panel->AddToJournal(wxString::FromUTF8("Titel\tÄ\n"));
    const wxString before = ctrl->GetValue();
    const std::string file = dir.File("redirect.txt");

    // Entry 1: the file only.
    testsupport::ExpectFileDialog(file, {true, {}});
    // The file dialog opens inside this call and must find its answer already queued.
    SelectEntry(1);
    EXPECT_FALSE(panel->m_send_to_journal);
    EXPECT_TRUE(panel->m_send_to_file);
    EXPECT_EQ(panel->m_redirect_file, U(file));
    EXPECT_EQ(panel->m_redirect_path_text->GetValue(), U(file));
    // Choosing a file writes the whole journal to it at once, before any further text arrives.
    EXPECT_EQ(ReadBytes(file), before.utf8_string());
    // The carriage return and the line feed must arrive in the file unchanged. The empty text and
    // the picture that follow must add no bytes to it.
    panel->AddToJournal(wxString::FromUTF8("1.5\t2,5 µ\r\n"));
    panel->AddToJournal(wxString());
    panel->AddToJournal(Picture());
    EXPECT_EQ(ReadBytes(file), before.utf8_string() + "1.5\t2,5 µ\r\n");
    EXPECT_EQ(ImageCount(), 1) << "a picture shows in the editor only";
    EXPECT_FALSE(ctrl->GetValue().Contains(wxT("1.5")));

    // Entry 1 again, cancelled: the previous entry, flags and file stay in force.
    testsupport::ExpectFileDialogCancel();
    SelectEntry(1);
    EXPECT_EQ(panel->m_redirect_choice->GetSelection(), 1);
    EXPECT_FALSE(panel->m_send_to_journal);
    EXPECT_TRUE(panel->m_send_to_file);

    // Entry 2: both; a second file starts with the journal as it is now.
    const std::string both = dir.File("both.csv");
    testsupport::ExpectFileDialog(both, {true, {}});
    SelectEntry(2);
    EXPECT_TRUE(panel->m_send_to_journal);
    EXPECT_TRUE(panel->m_send_to_file);
    // Read after the switch and before the next text, so it equals what the new file was started
    // with. The text holding "1.5" is missing from it, because that went to the first file alone.
    const std::string start = ctrl->GetValue().utf8_string();
    panel->AddToJournal(wxT("x;y\n"));
    EXPECT_EQ(ReadBytes(both), start + "x;y\n");
    EXPECT_TRUE(ctrl->GetValue().EndsWith(wxT("x;y\n")));

    // Entry 2 cancelled from the journal alone returns to the journal alone.
    SelectEntry(0);
    EXPECT_TRUE(panel->m_send_to_journal);
    EXPECT_FALSE(panel->m_send_to_file);
    testsupport::ExpectFileDialogCancel();
    SelectEntry(2);
    // SelectEntry had already moved the choice to 2, so a 0 here means that the panel put the
    // earlier entry back.
    EXPECT_EQ(panel->m_redirect_choice->GetSelection(), 0);
    EXPECT_TRUE(panel->m_send_to_journal);
    EXPECT_FALSE(panel->m_send_to_file);
}

TEST_F(JournalPanelTest, RedirectFileWhoseFolderDisappearsGetsNothing)
{
    ScopedDialogExpectations expect;
    const std::string folder = dir.File("gone");
    ASSERT_TRUE(wxFileName::Mkdir(U(folder)));
    const std::string file = folder + "/r.txt";
    testsupport::ExpectFileDialog(file, {true, {}});
    SelectEntry(2);
    // Rmdir removes only an empty folder, so the redirect file has to go first. That this succeeds
    // also shows that choosing the entry had created the file.
    ASSERT_TRUE(wxRemoveFile(U(file)));
    ASSERT_TRUE(wxFileName::Rmdir(U(folder)));
    GuiLogCapture log;
    panel->AddToJournal(wxT("still here\n"));
    EXPECT_TRUE(ctrl->GetValue().EndsWith(wxT("still here\n")));
    // The append must not bring the folder back, and the lost text is not reported in the log
    // either.
    EXPECT_FALSE(wxFileName::Exists(U(folder)));
    EXPECT_TRUE(log.m_messages.empty());
}

// A redirect file on a full disk (a real full device, where the system has one) loses the text;
// the editor keeps it and the program goes on.
TEST_F(JournalPanelTest, RedirectFileOnAFullDiskGetsNothingAndTheEditorGoesOn)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ScopedDialogExpectations expect;
    const std::string file = dir.File("r.txt");
    testsupport::ExpectFileDialog(file, {true, {}});
    SelectEntry(2);
    // The swap comes after the choice, so the journal's first copy went to a real file. Only the
    // append meets the device, which can be opened but fails every write for lack of space.
    ASSERT_TRUE(wxRemoveFile(U(file)));
    ASSERT_EQ(::symlink("/dev/full", file.c_str()), 0);
    GuiLogCapture log;
    panel->AddToJournal(wxT("still here\n"));
    EXPECT_TRUE(ctrl->GetValue().EndsWith(wxT("still here\n")));
    EXPECT_TRUE(log.m_messages.empty());
}

TEST_F(JournalPanelTest, XmlSaveAndLoadKeepTextStylesAndPicture)
{
    panel->AddToJournal(wxString::FromUTF8("plain bold ü\n"));
    // The blank journal takes positions 0 and 1, so "plain" begins at 2 and "bold" at 8. The later
    // style checks look at the "b" at 8, which must be bold, and the "p" at 2, which must not.
    ctrl->SetSelection(7, 11);
    ctrl->ApplyBoldToSelection();
    panel->AddToJournal(Picture());
    const wxString text = ctrl->GetValue();
    const std::string path = dir.File("j.xml");
    ASSERT_EQ(panel->SaveJournal(U(path)), 0);
    EXPECT_TRUE(panel->m_journal_file.empty()) << "only a plain-text save names the journal file";

    // Clearing the editor first makes sure that the text and picture found afterwards come from
    // the file.
    panel->LoadJournalFile(wxString());
    EXPECT_EQ(ImageCount(), 0);
    panel->LoadJournalFile(U(path));
    // Loading names the journal file for XML too, whereas saving as XML left the name empty.
    EXPECT_EQ(panel->m_journal_file, U(path));
    EXPECT_EQ(ctrl->GetValue(), text);
    EXPECT_EQ(ImageCount(), 1);
    wxRichTextAttr attr;
    ASSERT_TRUE(ctrl->GetStyle(8, attr));
    EXPECT_EQ(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
    ASSERT_TRUE(ctrl->GetStyle(2, attr));
    EXPECT_NE(attr.GetFontWeight(), wxFONTWEIGHT_BOLD);
}

// A journal stored with its bullet symbol as a character ("*", as earlier empty journals held it)
// reads as a bullet text holding a NUL: it is dropped, so the next save is XML a reader takes.
TEST_F(JournalPanelTest, AStoredBulletSymbolCharacterDoesNotCutTheNextSaveOff)
{
    const std::string stored = dir.File("stored.xml");
    WriteBytes(stored, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?> \n<richtext version=\"1.0.0.0\" >\n"
                       "<paragraphlayout textcolor=\"#000000\" bgcolor=\"#FFFFFF\" fontsize=\"12\" bulletstyle=\"0\" "
                       "bulletnumber=\"0\" bulletsymbol=\"*\">\n<paragraph><text>notes</text></paragraph>\n"
                       "</paragraphlayout>\n</richtext>\n");
    panel->LoadJournalFile(U(stored));
    // The stored file must still load with its text; only the bullet symbol may be lost.
    ASSERT_NE(ctrl->GetValue().Find(wxT("notes")), wxNOT_FOUND);
    const std::string path = dir.File("saved.xml");
    ASSERT_EQ(panel->SaveJournal(U(path)), 0);
    {
        // Keeps the parser's own messages out of the log; a failure is shown by the check below,
        // along with the bytes of the file.
        wxLogNull quiet;
        wxXmlDocument xml;
        EXPECT_TRUE(xml.Load(U(path))) << ReadBytes(path);
    }
    panel->LoadJournalFile(U(path));
    EXPECT_NE(ctrl->GetValue().Find(wxT("notes")), wxNOT_FOUND);
}

TEST_F(JournalPanelTest, WebPageWritesItsPicturesBesideItUnderRelativeNames)
{
    panel->AddToJournal(wxT("table\n"));
    panel->AddToJournal(Picture());
    panel->AddToJournal(Picture());
    const std::string page = dir.File("x.html");
    ASSERT_EQ(panel->SaveJournal(U(page)), 0);
    const std::string html = ReadBytes(page);
    EXPECT_NE(html.find("table"), std::string::npos);
    EXPECT_EQ(html.find(dir.Path()), std::string::npos) << "no absolute picture paths";
    wxArrayString images;
    wxDir::GetAllFiles(U(dir.File("x_files")), &images);
    // Each picture gets a file of its own, although the two are identical.
    ASSERT_EQ(images.size(), 2u);
    for (const wxString& image : images) {
        // The quotes make sure that the whole reference is the relative name, with no path before
        // "x_files".
        const std::string ref = "\"x_files/" + wxFileName(image).GetFullName().utf8_string() + "\"";
        EXPECT_NE(html.find(ref), std::string::npos) << ref << "\n" << html;
    }

    // Saved again under the same name, the page and the folder are reused.
    panel->AddToJournal(wxT("more\n"));
    // The folder x_files already exists from the first save, and that must not make this one fail.
    ASSERT_EQ(panel->SaveJournal(U(page)), 0);
    EXPECT_NE(ReadBytes(page).find("more"), std::string::npos);

    // A file standing where the folder belongs: nothing is written.
    WriteBytes(dir.File("y_files"), "keep");
    // The pictures' folder cannot be made here, so the save returns 51. The page must not appear
    // without its pictures, and the file in the way keeps its content.
    EXPECT_EQ(panel->SaveJournal(U(dir.File("y.html"))), 51);
    EXPECT_FALSE(wxFileName::Exists(U(dir.File("y.html"))));
    EXPECT_EQ(ReadBytes(dir.File("y_files")), "keep");
}

TEST_F(JournalPanelTest, PlainTextSaveAndFailedSaves)
{
    panel->AddToJournal(wxT("line 1\nline 2\n"));
    const std::string txt = dir.File("j.txt");
    ASSERT_EQ(panel->SaveJournal(U(txt)), 0);
    EXPECT_EQ(panel->m_journal_file, U(txt));
    // The first line, a single space, is the blank journal that the text was appended to.
    EXPECT_EQ(ReadBytes(txt), " \nline 1\nline 2\n");

    EXPECT_EQ(panel->SaveJournal(wxString()), 51);
    // The parent folder is missing in all three cases, and each format must return the same 51 as
    // the empty name.
    for (const char* name : {"no/such/folder/j.xml", "no/such/folder/j.txt", "no/such/folder/j.html"})
        EXPECT_EQ(panel->SaveJournal(U(dir.File(name))), 51) << name;

    // A disk that fills up keeps the earlier file as it was, and is told as a full disk.
    const std::string xml = dir.File("j.xml");
    ASSERT_EQ(panel->SaveJournal(U(xml)), 0);
    const std::string saved = ReadBytes(xml);
    // 5000 characters make the journal far longer than the 100 allowed below, in each of the three
    // formats.
    panel->AddToJournal(wxString(wxT('z'), 5000));
    {
        // The limit holds only within this block. The XML and text files exist already, while the
        // web page would be new.
        CSafeSaveWriteLimit full(100);
        EXPECT_EQ(panel->SaveJournal(U(xml)), kDiskFull);
        EXPECT_EQ(panel->SaveJournal(U(txt)), kDiskFull);
        EXPECT_EQ(panel->SaveJournal(U(dir.File("j.html"))), kDiskFull);
    }
    EXPECT_EQ(ReadBytes(xml), saved);
}

TEST_F(JournalPanelTest, LoadingResetsTheRedirectAndNeverLeavesAnEmptyJournal)
{
    ScopedDialogExpectations expect;
    testsupport::ExpectFileDialog(dir.File("r.txt"));
    SelectEntry(2);
    // Gives the journal a text that the load below must remove, so the blank value is not simply
    // left over from SetUp.
    panel->AddToJournal(wxT("old\n"));

    panel->LoadJournalFile(U(dir.File("missing.xml")));
    EXPECT_EQ(ctrl->GetValue(), wxT(" \n"));
    EXPECT_EQ(panel->m_redirect_choice->GetSelection(), 0);
    EXPECT_TRUE(panel->m_redirect_path_text->GetValue().empty());
    EXPECT_TRUE(panel->m_send_to_journal);
    EXPECT_FALSE(panel->m_send_to_file);
    EXPECT_TRUE(panel->m_redirect_file.empty());
    // The missing file's name is kept as the journal file, although the editor shows a blank
    // journal.
    EXPECT_EQ(panel->m_journal_file, U(dir.File("missing.xml")));
    // A missing file is not an unreadable one, so no copy is set aside.
    EXPECT_FALSE(wxFileName::Exists(U(dir.File("missing.xml.unreadable"))));

    WriteBytes(dir.File("notes.txt"), "first\nsecond\n");
    panel->LoadJournalFile(U(dir.File("notes.txt")));
    EXPECT_TRUE(ctrl->GetValue().StartsWith(wxT("first\nsecond")));
}

TEST_F(JournalPanelTest, UnreadableJournalsShowTheErrorAndKeepACopy)
{
    // A real journal, saved only to be cut in half for the "truncated" case, so that its beginning
    // is well-formed XML.
    std::string valid;
    {
        panel->AddToJournal(wxT("a journal of some length\n"));
        ASSERT_EQ(panel->SaveJournal(U(dir.File("valid.xml"))), 0);
        valid = ReadBytes(dir.File("valid.xml"));
    }
    // 6 MiB, or 6291456 bytes, of opening brackets: a large file that is wrong from its first
    // characters.
    std::string large(6 << 20, '<');
    // The binary case passes its length of 10 because it begins with a NUL, which would otherwise
    // end the string at once. In the "utf8" case, 0xC3 lacks its continuation byte and 0xFF never
    // occurs in UTF-8.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"binary", std::string("\x00\x01\xff\xfe\x89PNG\r\n", 10)},
        {"utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext><p>\xc3\x28\xff</p></richtext>"},
        {"large", large},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".xml");
        WriteBytes(path, c.bytes);
        // Without this text the blank value below could be left from the case before; now it
        // proves that a failed load clears the editor.
        panel->AddToJournal(wxT("before\n"));
        // A new capture for each case, so exactly one message has to come from this load.
        GuiLogCapture log;
        panel->LoadJournalFile(U(path));
        EXPECT_EQ(ctrl->GetValue(), wxT(" \n")) << c.name;
        ASSERT_EQ(log.m_messages.size(), 1u) << c.name;
        EXPECT_NE(log.m_messages[0].find("Invalid Journal File"), std::string::npos) << c.name;
        // The copy must hold the bytes exactly as they were, whatever the reader made of them.
        EXPECT_EQ(ReadBytes(path + ".unreadable"), c.bytes) << c.name;
    }
    // A second failure of the same file keeps both copies.
    GuiLogCapture log;
    // The loop left empty.xml and its first copy in place, so this failure needs another name and
    // adds "-2".
    panel->LoadJournalFile(U(dir.File("empty.xml")));
    EXPECT_TRUE(wxFileName::FileExists(U(dir.File("empty.xml.unreadable-2"))));
}

TEST_F(JournalPanelTest, KeyboardNavigationAndQueuedToolbarCommands)
{
    panel->AddToJournal(wxT("abc"));
    ctrl->SetInsertionPoint(0);
    EXPECT_TRUE(panel->KeyboardNavigate(WXK_RIGHT, 0));
    EXPECT_EQ(ctrl->GetInsertionPoint(), 1);

    // After the blank journal's two positions, "abc" stands at 2 to 4, so the selection lies
    // within the new text.
    ctrl->SetSelection(3, 5);
    wxCommandEvent bold(wxEVT_MENU, wxFontToolBar::ID_BOLD);
    // The panel only queues the command for later. The style is therefore checked twice, before
    // and after the pending events run.
    panel->HandleJournalEvents(bold);
    EXPECT_FALSE(ctrl->IsSelectionBold()) << "queued, not handled at once";
    RunPendingEvents();
    EXPECT_TRUE(ctrl->IsSelectionBold());
}

TEST_F(JournalPanelTest, PrintShowsAPreviewOfTheJournal)
{
    // Made with the parent alone, so it has neither a style sheet nor a printing object.
    auto* bare = new CJournalPanel(frame);
    EXPECT_FALSE(bare->Print()) << "no printing object, no preview";
    bare->Destroy();
    panel->AddToJournal(wxT("to print\n"));
    const bool shown = panel->Print();
    RunPendingEvents();
    wxWindow* preview = nullptr;
    // Print returns only whether a preview was shown, so its frame is looked up by type among the
    // top-level windows.
    for (wxWindow* top : wxTopLevelWindows)
        if (dynamic_cast<wxPreviewFrame*>(top))
            preview = top;
    if (!shown) {
        // Without a printer driver the toolkit may refuse a preview; then no frame may remain.
        EXPECT_EQ(preview, nullptr);
        return;
    }
    ASSERT_NE(preview, nullptr);
    // Escape closes the preview.
    testsupport::PressEscape(*preview);
    RunPendingEvents();
    // The frame may be deleted by now. Its pointer is only compared with the list and never
    // followed.
    EXPECT_EQ(std::count(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), preview), 0);
}

TEST_F(JournalPanelTest, Screenshot)
{
    panel->AddToJournal(wxT("Experiment 12: heart rate at rest and after exercise\n"));
    // Position 2 is the first letter after the blank journal, and "Experiment" has ten letters,
    // hence 2 to 12.
    ctrl->SetSelection(2, 12);
    ctrl->ApplyBoldToSelection();
    // Removes the selection so that its highlight does not cover the bold text in the picture.
    ctrl->SelectNone();
    panel->AddToJournal(wxT("Title\tMean\tMax\tMin\t\nHR\t72.4\t81.0\t65.2\t\nBP\t96.1\t121.7\t79.8\t\n"));
    panel->AddToJournal(Picture().Scale(240, 120));
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveScreenshot(frame, testsupport::ScreenshotPath("journal.png")));
}

// ---- The formatting toolbar on its own

class FontToolBarTest : public JournalPanelTest
{
protected:
    // The bar belongs to the frame and goes with it in TearDown. It has no editor until
    // SetRichTextControl gives it one.
    wxFontToolBar* Make(long mask)
    {
        auto* bar = new wxFontToolBar(frame, mask);
        return bar;
    }
};

TEST_F(FontToolBarTest, MaskChoosesTheToolsAndSeparators)
{
    EXPECT_EQ(Make(0)->GetToolsCount(), 0u);
    // One tool brings a second entry with it, the separator that closes its group.
    wxFontToolBar* redo = Make(0x8);
    ASSERT_EQ(redo->GetToolsCount(), 2u);
    EXPECT_EQ(redo->GetToolByPos(0)->GetId(), 5008);
    EXPECT_TRUE(redo->GetToolByPos(1)->IsSeparator());
    // Of these bits only 0x1000 yields a tool, the font button; with its separator that makes two
    // entries.
    wxFontToolBar* font = Make(0x1000 | 0x100 | 0x200 | 0xE000);
    ASSERT_EQ(font->GetToolsCount(), 2u) << "size and face fields are not built; the high bits mean nothing";
    EXPECT_EQ(font->GetToolByPos(0)->GetId(), 16734);
    EXPECT_EQ(font->GetToolsCount(), 2u);

    // Without fields the current font keeps size and face and takes the style tools' states.
    wxFontToolBar* styles = Make(0x20 | 0x40);
    // The font handed in is bold, but the tools decide the style. Bold was not pressed, so the
    // weight comes back normal; italic was toggled on, so the style is italic. The size of 17 is
    // kept.
    styles->SetCurrentFont(wxFont(17, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    styles->ToggleTool(16728, true);
    const wxFont current = styles->GetCurrentFont();
    EXPECT_EQ(current.GetPointSize(), 17);
    EXPECT_EQ(current.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(current.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(styles->GetFontSize(), 17);
}

TEST_F(FontToolBarTest, IndentStepsOfOneHundredNeverBelowZero)
{
    panel->AddToJournal(wxT("para"));
    // A position inside the last paragraph, where each case sets and then reads the indent.
    const long at = ctrl->GetLastPosition() - 1;
    wxRichTextAttr indent;
    // Indent Less takes off 100 only when at least 100 is there: 250 becomes 150 and 100 becomes
    // 0, but 50 stays 50 and is not cut to 0. Indent More adds 100 from any start. The unit is a
    // tenth of a millimetre, so a step is one centimetre.
    const struct
    {
        long start;
        int id;
        long expected;
    } cases[] = {{50, wxFontToolBar::ID_INDENT_LESS, 50},
                 {250, wxFontToolBar::ID_INDENT_LESS, 150},
                 {100, wxFontToolBar::ID_INDENT_LESS, 0},
                 {0, wxFontToolBar::ID_INDENT_MORE, 100},
                 {150, wxFontToolBar::ID_INDENT_MORE, 250}};
    for (const auto& c : cases) {
        indent.SetLeftIndent(c.start, 0);
        // Limits the attribute to the left indent, so that setting it touches no other style.
        indent.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
        ctrl->SetStyle(wxRichTextRange(at, at), indent);
        ctrl->SetInsertionPoint(at);
        // With nothing selected, the command has to work on the paragraph that holds the cursor.
        ctrl->SelectNone();
        Command(panel->m_font_toolbar, c.id);
        EXPECT_EQ(LeftIndentAt(at), c.expected) << c.start << " " << c.id;
    }
}

TEST_F(FontToolBarTest, EventsTravelOnOnlyWithoutConsuming)
{
    panel->AddToJournal(wxT("some text"));
    wxFontToolBar* bar = Make(0xFCFF);
    int reached = 0;
    // Command events climb from the bar to its parent unless a handler keeps them. These two
    // handlers count what gets as far as the frame.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reached; }, wxFontToolBar::ID_COPY);
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reached; }, wxFontToolBar::ID_BOLD);

    bar->SetRichTextControl(ctrl, false);
    EXPECT_FALSE(bar->IsConsumingEvents());
    ctrl->SetSelection(1, 5);
    Command(bar, wxFontToolBar::ID_COPY);
    EXPECT_EQ(reached, 1);
    // Without consuming, the command does both: it changes the editor and travels on to the frame.
    Command(bar, wxFontToolBar::ID_BOLD);
    EXPECT_EQ(reached, 2);
    EXPECT_TRUE(ctrl->IsSelectionBold());
    Command(bar, wxFontToolBar::ID_BOLD);
    EXPECT_FALSE(ctrl->IsSelectionBold()) << "bold toggles";
    EXPECT_EQ(reached, 3);

    // Bold was switched off just before. The editor must still obey while consuming, so the
    // selection turns bold again, but the count stays at 3.
    bar->SetRichTextControl(ctrl, true);
    Command(bar, wxFontToolBar::ID_COPY);
    Command(bar, wxFontToolBar::ID_BOLD);
    EXPECT_EQ(reached, 3);
    EXPECT_TRUE(ctrl->IsSelectionBold());
    // The flag is passed as true but has no effect without an editor: the command goes past the
    // bar and the count rises to 4.
    bar->SetRichTextControl(nullptr, true);
    EXPECT_FALSE(bar->IsConsumingEvents()) << "no editor, nothing consumed";
    Command(bar, wxFontToolBar::ID_BOLD);
    EXPECT_EQ(reached, 4);
}

TEST_F(FontToolBarTest, UpdateEventsSetOnlyCheckStates)
{
    panel->AddToJournal(wxT("bold text"));
    // The bold change is what can be undone here, as appended text stays out of the history.
    // Nothing has been undone, so Redo is unchecked; the selection is what makes Copy checked.
    ctrl->SetSelection(1, 5);
    ctrl->ApplyBoldToSelection();
    const struct
    {
        int id;
        bool checked;
    } cases[] = {{wxFontToolBar::ID_BOLD, true},       {wxFontToolBar::ID_ITALIC, false},
                 {wxFontToolBar::ID_UNDO, true},       {wxFontToolBar::ID_REDO, false},
                 {wxFontToolBar::ID_COPY, true},       {wxFontToolBar::ID_ALIGN_LEFT, false},
                 {wxFontToolBar::ID_ALIGN_RIGHT, false}};
    for (const auto& c : cases) {
        wxUpdateUIEvent event(c.id);
        event.SetEventObject(panel->m_font_toolbar);
        panel->m_font_toolbar->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(event.GetSetChecked()) << c.id;
        EXPECT_EQ(event.GetChecked(), c.checked) << c.id;
        // The bar reports a state only through the check mark. It must leave the enabled state and
        // the label alone, even for a command that has nothing to do at the moment.
        EXPECT_FALSE(event.GetSetEnabled()) << c.id;
        EXPECT_FALSE(event.GetSetText()) << c.id;
    }
    ctrl->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_RIGHT);
    // A new event is needed, because the earlier ones keep the answers they were given.
    wxUpdateUIEvent right(wxFontToolBar::ID_ALIGN_RIGHT);
    panel->m_font_toolbar->GetEventHandler()->ProcessEvent(right);
    EXPECT_TRUE(right.GetChecked());
}

TEST_F(FontToolBarTest, FontDialogChoiceLandsOnTheSelection)
{
    ScopedDialogExpectations expect;
    panel->AddToJournal(wxT("choose a font"));
    ctrl->SetSelection(1, 7);
    // Plays the user: it puts the chosen font into the dialog's data and closes with OK. For a
    // dialog of another kind it cancels, since the EXPECT alone would not stop the null pointer
    // from being used.
    CDialogHook::Get().Expect([](wxDialog& dialog) {
        auto* fonts = dynamic_cast<wxFontDialog*>(&dialog);
        EXPECT_NE(fonts, nullptr);
        if (!fonts)
            return int(wxID_CANCEL);
        fonts->GetFontData().SetChosenFont(wxFont(23, wxFONTFAMILY_MODERN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL));
        return int(wxID_OK);
    });
    Command(panel->m_font_toolbar, wxFontToolBar::ID_FONT);
    wxRichTextAttr attr;
    // Position 3 lies inside the selection from 1 to 7 and takes the font; position 9 lies outside
    // and must keep its size.
    ASSERT_TRUE(ctrl->GetStyle(3, attr));
    EXPECT_EQ(attr.GetFontSize(), 23);
    EXPECT_EQ(attr.GetFontStyle(), wxFONTSTYLE_ITALIC);
    ASSERT_TRUE(ctrl->GetStyle(9, attr));
    EXPECT_NE(attr.GetFontSize(), 23);

    // Cancel changes nothing.
    CDialogHook::Get().ExpectAnswer(wxID_CANCEL);
    // Position 9 is selected this time, so only the cancelled dialog can be the reason that its
    // size is not 23.
    ctrl->SetSelection(8, 10);
    Command(panel->m_font_toolbar, wxFontToolBar::ID_FONT);
    ASSERT_TRUE(ctrl->GetStyle(9, attr));
    EXPECT_NE(attr.GetFontSize(), 23);
}
