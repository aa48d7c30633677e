// The frame's journal, copy, print and export commands.
#include <algorithm>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/prntbase.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/spinctrl.h>

#include "app/ui/CJournalPanel.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CXYWindow.h"

namespace {

using framecommands::FrameCommandTest;

// Answers the export file dialog with the type entry `entry` and the typed `path`.
void ExpectExportFile(int entry, const std::string& path)
{
    // The answer runs later, when the command opens its dialog. Entry and path are therefore
    // captured by value; a reference to the path could outlive the temporary string that callers
    // pass in.
    testsupport::CDialogHook::Get().Expect([entry, path](wxDialog& d) {
        auto* files = dynamic_cast<wxFileDialog*>(&d);
        EXPECT_NE(files, nullptr);
        // A dialog of another kind is cancelled so that the command can end. The check before it
        // is an EXPECT because an ASSERT would need a function without a return value, and this
        // one returns the dialog's result.
        if (!files)
            return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(files->GetFilterIndex(), 3); // "Text(*.txt)" preselected
        EXPECT_TRUE(testsupport::SetChooserPath(*files, path));
        files->SetFilterIndex(entry);
        // The new type may only become visible after events have been handled, so they are pumped
        // until it does. The limit of 500 rounds keeps a dialog that never changes from hanging
        // the test; the check below then fails.
        for (int i = 0; i < 500 && files->GetFilterIndex() != entry; ++i)
            testsupport::RunPendingEvents();
        EXPECT_EQ(files->GetFilterIndex(), entry);
        // Only the name without extension is compared, since the dialog may change the extension
        // along with the type: "run.txt" need only start with "run".
        EXPECT_TRUE(files->GetFilename().StartsWith(wxFileName(wxString::FromUTF8(path)).GetName()));
        return static_cast<int>(wxID_OK);
    });
}

// Holds what ExpectExportOptions saw. It is filled while the export command runs and every field
// is overwritten each time, so one object can serve several exports if it is read before the next
// one.
struct OptionBoxes
{
    bool separate_enabled = false;
    bool titles_enabled = false;
    bool times_enabled = false;
    // True only if all three boxes are ticked. Whether they are enabled does not matter, so a
    // disabled box can still count as ticked.
    bool all_checked = false;
};

// Answers the export-options dialog with OK, noting the state its boxes were shown in.
void ExpectExportOptions(OptionBoxes& seen)
{
    // The caller's object is captured by reference, so it must live until the command that opens
    // this dialog has returned.
    testsupport::ExpectDialog("Export Parameters", [&seen](wxDialog& d) {
        auto* separate = testsupport::FindControl<wxCheckBox>(d, 10003);
        auto* titles = testsupport::FindControl<wxCheckBox>(d, 10001);
        auto* times = testsupport::FindControl<wxCheckBox>(d, 10002);
        // A missing box ends the answer here, before the pointers are used below.
        ASSERT_TRUE(separate && titles && times);
        seen.separate_enabled = separate->IsEnabled();
        seen.titles_enabled = titles->IsEnabled();
        seen.times_enabled = times->IsEnabled();
        seen.all_checked = separate->GetValue() && titles->GetValue() && times->GetValue();
        // Every export is expected to start from the same defaults, the first combo entry and the
        // number 1, whatever an earlier export in the test did.
        EXPECT_EQ(testsupport::FindControl<wxComboBox>(d, 10004)->GetSelection(), 0);
        EXPECT_EQ(testsupport::FindControl<wxSpinCtrl>(d, 10005)->GetValue(), 1);
    }, wxID_OK);
}

// Adds the helpers for commands whose effect depends on the shown window, the acquisition mode or
// the keyboard focus. The exports answer their dialogs through expectations, which must be queued
// before Send and in the order the dialogs appear: file, options, message.
class OutputCommandTest : public FrameCommandTest
{
protected:
    // A document with data on channels 0 and 1 in acquisition mode `mode`.
    void WithData(int mode = 0)
    {
        AddData();
        ShowChannels({0, 1});
        // Set the mode before sending 11003, since that command picks the window from it: mode 1
        // leads to the scope window and mode 0 to the analysis window.
        doc->m_acquisition_mode = mode;
    }
    wxString JournalText() { return frame->GetJournalPanel()->m_journal_ctrl->GetValue(); }
    // Asking for the focus does not guarantee it, so events are run and the real focus is
    // compared. The result tells the caller whether a check that depends on the focus makes sense
    // on this display.
    bool Focus(wxWindow* window)
    {
        frame->Raise();
        window->SetFocus();
        testsupport::RunPendingEvents();
        return wxWindow::FindFocus() == window;
    }
};

TEST_F(OutputCommandTest, TitleCommandPassesTheWindowFamily)
{
    CMainFrame& f = Build();
    WithData();
    // With false the title is only returned. The journal must still be empty at this point,
    // because it is compared with a single title below.
    const wxString main_title = doc->OnAddTitleToJournal(0, false);
    const wxString other_title = doc->OnAddTitleToJournal(1, false);
    // If both titles were equal, the test could not tell which window family the command had
    // passed on.
    ASSERT_NE(main_title, other_title);
    Send(11049);
    // Trailing white space is dropped on both sides, so a line end added by the journal makes no
    // difference.
    EXPECT_EQ(JournalText().Strip(wxString::trailing), main_title.Strip(wxString::trailing));
    // Without clearing, the second comparison would see the two titles one after the other.
    f.GetJournalPanel()->m_journal_ctrl->Clear();
    Send(11003);
    ASSERT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_ANALYSIS);
    Send(11049);
    EXPECT_EQ(JournalText().Strip(wxString::trailing), other_title.Strip(wxString::trailing));
}

TEST_F(OutputCommandTest, CopyAndEditCommandsFollowTheFocus)
{
    CMainFrame& f = Build();
    wxRichTextCtrl* journal = f.GetJournalPanel()->m_journal_ctrl;
    Send(11008);
    if (!Focus(f.FindWindow(12219)))
        GTEST_SKIP() << "the display gives no keyboard focus";

    // A chart window has the focus: Undo is disabled, Copy stays enabled and copies the picture.
    wxUpdateUIEvent undo(5007);
    // The update handler is called directly with an event of the test's own, so the answer can be
    // read from the event without waiting for the menu to refresh.
    f.OnJrnlEditUpdate(undo);
    EXPECT_FALSE(undo.GetEnabled());
    wxUpdateUIEvent copy(5032);
    f.OnUpdateCopy(copy);
    EXPECT_TRUE(copy.GetEnabled());
    if (wxTheClipboard->Open()) {
        // A bitmap left on the clipboard by something else would satisfy the check after the copy,
        // so the clipboard is emptied first.
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    const int pictures = f.GetMainWindow()->Calls("GetScreenBitmap");
    Send(5032);
    EXPECT_EQ(f.GetMainWindow()->Calls("GetScreenBitmap"), pictures + 1);
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxTheClipboard->Close();

    // The journal has the focus: the command goes to the journal; no picture is taken.
    ASSERT_TRUE(Focus(journal));
    wxUpdateUIEvent journal_undo(5007);
    f.OnJrnlEditUpdate(journal_undo);
    EXPECT_TRUE(journal_undo.GetEnabled());
    Send(5032);
    EXPECT_EQ(f.GetMainWindow()->Calls("GetScreenBitmap"), pictures + 1);
}

TEST_F(OutputCommandTest, PrintPageLaysTheBitmapOut)
{
    CMainFrame& f = Build();
    wxBitmap page(1000, 800);
    wxMemoryDC dc(page);
    // The page is painted white so that dark pixels found later can only come from the printing.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The page-setup data's margins (10, 10), (10, 10): top-left corner at (10, 10).
    wxBitmap wide(2000, 500);
    EXPECT_TRUE(f.PrintPage(&dc, wide, 1));
    double sx = 0, sy = 0;
    dc.GetUserScale(&sx, &sy);
    // The width decides: 1000 / (2000 + 2 * 10) is about 0.495, while the height would allow 800 /
    // (500 + 2 * 10), about 1.54. The smaller factor is used for both axes, which keeps the
    // picture's proportions.
    EXPECT_NEAR(sx, 1000.0 / 2020.0, 1e-6);
    EXPECT_NEAR(sy, 1000.0 / 2020.0, 1e-6);
    EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(10, 10));

    // No picture: "PAGE 1" at (10, 10) at scale 1.
    dc.SetDeviceOrigin(0, 0);
    dc.SetUserScale(1, 1);
    dc.Clear();
    EXPECT_TRUE(f.PrintPage(&dc, wxNullBitmap, 1));
    dc.GetUserScale(&sx, &sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(0, 0));
    // The bitmap has to be released from the device context before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = page.ConvertToImage();
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            dark += image.GetRed(x, y) < 128 ? 1 : 0;
    EXPECT_GT(dark, 0);
    // The text starts at y = 10, so rows 0 to 9 have to stay white while the larger area counted
    // above contains dark pixels.
    int dark_left_above = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 80; ++x)
            dark_left_above += image.GetRed(x, y) < 128 ? 1 : 0;
    EXPECT_EQ(dark_left_above, 0);

    int a = 0, b = 0, c = 0, d = 0;
    f.GetPageInfo(&a, &b, &c, &d);
    // Only the sum is checked; a single page with 1 in each of the four values gives 4.
    EXPECT_EQ(a + b + c + d, 4);
}

TEST_F(OutputCommandTest, PrintPreviewShowsTheWindowPicture)
{
    CMainFrame& f = Build();
    m_frame = &f;
    Send(5013);
    testsupport::RunPendingEvents();
    wxPreviewFrame* preview = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxPreviewFrame*>(w))
            preview = p;
    if (!preview)
        GTEST_SKIP() << "no print preview without a printing system";
    EXPECT_EQ(preview->GetTitle(), wxT("Demo Print Preview"));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(preview, "print-preview.png"));
    // Escape closes the preview.
    testsupport::PressEscape(*preview);
    testsupport::RunPendingEvents();
    // The old pointer is only compared with the window list and never followed, because the
    // preview may already be destroyed.
    EXPECT_EQ(std::count(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), preview), 0);
}

TEST_F(OutputCommandTest, ExportWritesTheChosenTypeWhateverWasTyped)
{
    testsupport::ScopedDialogExpectations expectations;
    Build();
    WithData();
    OptionBoxes seen;
    ExpectExportFile(2, dir.File("run.txt"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK, {std::string("Data Exported."), std::nullopt});
    Send(11026);
    // The chosen type wins over the typed extension: "run.txt" with entry 2 becomes run.xls, and
    // no run.txt is left beside it.
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.File("run.xls"))));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(dir.File("run.txt"))));
    EXPECT_FALSE(seen.separate_enabled);
    EXPECT_TRUE(seen.titles_enabled);

    // Text from the recording window offers one file per block.
    ExpectExportFile(3, dir.File("run2"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK);
    Send(11026);
    EXPECT_TRUE(seen.separate_enabled);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.File("run2.txt"))));

    // The data-file entry writes the displayed interval as a data file; pictures as images.
    ExpectExportFile(6, dir.File("cut.txt"));
    // Entries 4, 5 and 6 queue only the file dialog, as these types show neither the options nor
    // the "Data Exported." message when they succeed.
    Send(11026);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.File("cut.tvxdata"))));
    for (const auto& [entry, name] : {std::pair{4, "shot.jpg"}, std::pair{5, "shot.png"}}) {
        ExpectExportFile(entry, dir.File("shot"));
        Send(11026);
        wxImage image;
        // Loading the picture back shows that the file really holds an image, which its mere
        // existence would not.
        EXPECT_TRUE(image.LoadFile(wxString::FromUTF8(dir.File(name)))) << name;
    }
}

TEST_F(OutputCommandTest, ExportOptionsByWindowAndType)
{
    testsupport::ScopedDialogExpectations expectations;
    CMainFrame& f = Build();
    WithData(1); // scope mode: Analysis shows the scope window
    Send(11003);
    ASSERT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_SCOPE);
    OptionBoxes seen;
    ExpectExportFile(3, dir.File("scope"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK, {std::string("Data Exported."), std::nullopt});
    Send(11026);
    EXPECT_FALSE(seen.separate_enabled);
    EXPECT_EQ(f.GetScopeWindow()->Calls("Export"), 1);

    // MatLab: titles and time disabled, still passed checked.
    ExpectExportFile(0, dir.File("scope"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK);
    Send(11026);
    EXPECT_FALSE(seen.titles_enabled);
    EXPECT_FALSE(seen.times_enabled);
    EXPECT_TRUE(seen.all_checked);
    // The values line up with the last four arguments of the direct Export call in the next test:
    // the combo entry 0, the number 1, and the two flags passed as 1 although their boxes were
    // disabled.
    EXPECT_EQ(f.GetScopeWindow()->m_last_export_options, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(f.GetScopeWindow()->m_last_export_path.AfterLast('.'), wxT("mat"));

    // The analysis window offers one file per block for text.
    doc->m_acquisition_mode = 0;
    Send(11003);
    ASSERT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_ANALYSIS);
    ExpectExportFile(3, dir.File("analysis"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK);
    Send(11026);
    EXPECT_TRUE(seen.separate_enabled);

    // XY and FFT export themselves without the options dialog.
    Send(11005);
    ExpectExportFile(3, dir.File("xy"));
    Send(11026);
    EXPECT_EQ(f.GetXYWindow()->Calls("Export"), 1);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.File("xy.txt"))));
    // The recording is shorter than one 1 Hz segment: the spectrum is refused on activation.
    testsupport::ExpectMessageBox(wxID_OK, {std::string("Insufficient data in selection to calculate spectrum at "
                                                        "requested resolution"),
                                            std::string("Message Dialog")});
    Send(11006);
    ExpectExportFile(2, dir.File("fft.txt"));
    Send(11026);
    EXPECT_EQ(f.GetFFTWindow()->Calls("Export"), 1);
    EXPECT_EQ(f.GetFFTWindow()->m_last_export_path.AfterLast('.'), wxT("xls"));
}

TEST_F(OutputCommandTest, FailedScopeExportShowsTheDataModulesMessage)
{
    testsupport::ScopedDialogExpectations expectations;
    CMainFrame& f = Build();
    WithData(1);
    Send(11003);
    ASSERT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_SCOPE);
    // A folder where the first sweep's file should go (text files are numbered by sweep): the
    // export cannot open it.
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File("blocked1.txt"))));
    wxString path = wxString::FromUTF8(dir.File("blocked.txt"));
    int count = 0;
    // The direct call fetches the error code, so the expected message can be built from the same
    // code the command will meet. It also counts as a call, which is why the total at the end is
    // 2.
    const int code = f.GetScopeWindow()->Export(path, count, 0, 1, true, true);
    ASSERT_NE(code, 0);

    OptionBoxes seen;
    ExpectExportFile(3, dir.File("blocked"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK, {CPtlDocument::GetError(code).utf8_string(), std::nullopt});
    Send(11026);
    EXPECT_EQ(f.GetScopeWindow()->Calls("Export"), 2);
}

TEST_F(OutputCommandTest, AnExportThatCannotBeWrittenIsReported)
{
    testsupport::ScopedDialogExpectations expectations;
    Build();
    WithData();
    // Folders stand where the files would go.
    for (const char* name : {"cut.tvxdata", "shot.png", "table.txt"})
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File(name))));
    const testsupport::MessageBoxCheck writeError{std::string("Error: Opening File for Writing\n"),
                                                  std::string("Error Dialog")};

    // The displayed span as a data file.
    ExpectExportFile(6, dir.File("cut.txt"));
    testsupport::ExpectMessageBox(wxID_OK, writeError);
    Send(11026);
    // A picture.
    ExpectExportFile(5, dir.File("shot"));
    testsupport::ExpectMessageBox(wxID_OK, writeError);
    Send(11026);
    // A table with options: the error, and no "Data Exported.".
    OptionBoxes seen;
    ExpectExportFile(3, dir.File("table"));
    ExpectExportOptions(seen);
    testsupport::ExpectMessageBox(wxID_OK, writeError);
    Send(11026);
    // The folders must still be there, so a failed export has not removed what stood in its way.
    for (const char* name : {"cut.tvxdata", "shot.png", "table.txt"})
        EXPECT_TRUE(wxDirExists(wxString::FromUTF8(dir.File(name)))) << name;
}

TEST_F(OutputCommandTest, CancelledExportWritesNothing)
{
    testsupport::ScopedDialogExpectations expectations;
    CMainFrame& f = Build();
    WithData();
    // Cancelling the file dialog must end the command, so no options dialog is queued for this
    // round.
    testsupport::ExpectFileDialogCancel();
    Send(11026);
    ExpectExportFile(3, dir.File("none"));
    // The second round gets as far as the options. A path has been chosen by then, but the file
    // must not have been created yet.
    testsupport::ExpectDialog("Export Parameters", nullptr, wxID_CANCEL);
    Send(11026);
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(dir.File("none.txt"))));
    EXPECT_EQ(f.GetCurrentWindow(), mainframe::WINDOW_MAIN);
}

} // namespace
