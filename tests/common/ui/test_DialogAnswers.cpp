// The answer helpers of the window-test support, each shown on the toolkit call that code of the
// program makes.
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

using namespace testsupport;

TEST(DialogAnswers, MessageBoxesAreCheckedAndAnswered)
{
    ScopedDialogExpectations expectations;
    // Answers are queued before the boxes open and used up in the same order, one for each box.
    // Text and caption are compared where given.
    ExpectMessageBox(wxID_YES, {"Try to recover Data?", "Message Dialog"});
    ExpectMessageBox(wxID_NO);
    // std::nullopt leaves that part unchecked, so the caption of this box may be anything.
    ExpectMessageBox(wxID_CANCEL, {"Save changes?", std::nullopt});
    ExpectMessageBox(wxID_OK, {"Done", std::nullopt});
    // Expectations name button ids such as wxID_YES, while wxMessageBox returns flags such as
    // wxYES. The two are different constants and cannot be swapped.
    EXPECT_EQ(wxMessageBox("Try to recover Data?", "Message Dialog", wxYES_NO), wxYES);
    EXPECT_EQ(wxMessageBox("Really?", "Question", wxYES_NO), wxNO);
    EXPECT_EQ(wxMessageBox("Save changes?", "Question", wxYES_NO | wxCANCEL), wxCANCEL);
    EXPECT_EQ(wxMessageBox("Done", "Message Dialog", wxOK), wxOK);
}

TEST(DialogAnswers, MessageBoxMismatchesFailTheTest)
{
    // A wrong text, or an answer the box does not offer, is a failure of the test.
    EXPECT_NONFATAL_FAILURE(
        {
            ExpectMessageBox(wxID_OK, {"Expected text", std::nullopt});
            wxMessageBox("Other text", "Message Dialog", wxOK);
        },
        "Expected text");
    // A box with only OK cannot be answered with Yes. The helper reports that and the call returns
    // wxCANCEL; the inner check has to hold, because the macro accepts exactly one failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ExpectMessageBox(wxID_YES);
            EXPECT_EQ(wxMessageBox("Only OK", "Message Dialog", wxOK), wxCANCEL);
        },
        "offers no button");
    // The kind of dialog is checked as well: an answer queued for a list does not serve a message
    // box.
    EXPECT_NONFATAL_FAILURE(
        {
            ExpectSingleChoice(0);
            wxMessageBox("A box, not a list", "Message Dialog", wxOK);
        },
        "expected a single-choice dialog");
    // This test has no ScopedDialogExpectations, so it empties the hook itself and nothing queued
    // here can reach the next test.
    CDialogHook::Get().Clear();
}

TEST(DialogAnswers, SingleChoiceChecksTheListAndPicksByIndexOrText)
{
    ScopedDialogExpectations expectations;
    const wxArrayString devices(3, std::vector<wxString>{"tvxwren", "tvxheron", "tvxkite"}.data());
    // Picks index 2, after checking the whole list, the preselected index 1 and the caption.
    ExpectSingleChoice(2, {std::vector<std::string>{"tvxwren", "tvxheron", "tvxkite"}, 1, "Device"});
    ExpectSingleChoice("tvxwren", {std::nullopt, 0, std::nullopt});
    // An index of -1 cancels the dialog, and wxGetSingleChoiceIndex reports that as -1 too.
    ExpectSingleChoice(-1);
    EXPECT_EQ(wxGetSingleChoiceIndex("Choose", "Device", devices, 1), 2);
    EXPECT_EQ(wxGetSingleChoice("Choose", "Device", devices, 0), "tvxwren");
    EXPECT_EQ(wxGetSingleChoiceIndex("Choose", "Device", devices, 0), -1);

    // The list opens on index 2 where 0 is expected. The mismatch is reported, but the choice is
    // still made: "tvxheron" is index 1, so the inner check passes and one failure remains.
    EXPECT_NONFATAL_FAILURE(
        {
            ExpectSingleChoice("tvxheron", {std::nullopt, 0, std::nullopt});
            EXPECT_EQ(wxGetSingleChoiceIndex("Choose", "Device", devices, 2), 1);
        },
        "preselection");
}

TEST(DialogAnswers, TextEntryChecksThePresetAndEntersTheValue)
{
    ScopedDialogExpectations expectations;
    // The first argument is the text to enter; the braces hold the preset text and the caption the
    // dialog must show.
    ExpectTextEntry("Mark 2", {"Mark 1", "Mark Text"});
    ExpectTextEntryCancel({"x", std::nullopt});
    EXPECT_EQ(wxGetTextFromUser("Text of the mark", "Mark Text", "Mark 1"), "Mark 2");
    // wxGetTextFromUser returns an empty string on cancel, so its caller cannot tell that from an
    // empty entry.
    EXPECT_EQ(wxGetTextFromUser("Text", "Title", "x"), "");
}

TEST(DialogAnswers, FileDialogTakesThePath)
{
    ScopedDialogExpectations expectations;
    TempDir dir;
    const std::string path = dir.File("export.txt");
    ExpectFileDialog(path, {true, "Text (*.txt)|*.txt"});
    {
        wxFileDialog dialog(nullptr, "Export", "", "", "Text (*.txt)|*.txt", wxFD_SAVE);
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.GetPath().utf8_string(), path);
    }
    ExpectFileDialogCancel();
    // On cancel wxFileSelector returns an empty path.
    EXPECT_TRUE(wxFileSelector("Open", "", "", "", "*.*", wxFD_OPEN).empty());
}

namespace {

// A small dialog with validators, as the program's own dialogs have.
class CSampleDialog : public wxDialog
{
public:
    CSampleDialog() : wxDialog(nullptr, wxID_ANY, "Sample Settings")
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The validator keeps a pointer to m_title. It fills the field when the dialog opens and
        // writes the text back on OK, so the member has to live as long as the control is in use.
        sizer->Add(new wxTextCtrl(this, 101, "", wxDefaultPosition, wxDefaultSize, 0,
                                  wxTextValidator(wxFILTER_NONE, &m_title)));
        sizer->Add(new wxCheckBox(this, 102, "Invert", wxDefaultPosition, wxDefaultSize, 0,
                                  wxGenericValidator(&m_invert)));
        const wxString speeds[] = {"100", "1000"};
        auto* choice = new wxChoice(this, 103, wxDefaultPosition, wxDefaultSize, 2, speeds);
        // Starts on "100", so that picking "1000" later is a real change.
        choice->SetSelection(0);
        // Selecting an entry from code sends no wxEVT_CHOICE by itself. The list therefore shows
        // whether the helper also raises the event a user's pick would.
        choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_choice_events.push_back(e.GetString()); });
        sizer->Add(choice);
        SetSizerAndFit(sizer);
    }
    wxString m_title;
    bool m_invert = false;
    std::vector<wxString> m_choice_events;
};

} // namespace

TEST(DialogAnswers, CustomDialogControlsAreSetAndOkTransfersThem)
{
    ScopedDialogExpectations expectations;
    // Created on the heap because it is shown twice and then released with Destroy(), as the
    // toolkit expects of windows.
    auto* dialog = new CSampleDialog;
    // The callback runs while the dialog is open, and the dialog is then closed with the given
    // button.
    ExpectDialog("Sample Settings", [](wxDialog& d) {
        ASSERT_NE(FindControl<wxTextCtrl>(d, 101), nullptr);
        EXPECT_EQ(FindControl<wxCheckBox>(d, 101), nullptr); // id and type must both match
        EXPECT_TRUE(SetControlValue(FindControl<wxTextCtrl>(d, 101), "Pressure"));
        EXPECT_TRUE(SetControlValue(FindControlOfType<wxCheckBox>(d), "1"));
        EXPECT_TRUE(SetControlValue(FindControlOfType<wxChoice>(d), "1000"));
        // "5" is not among the entries, so the call is refused. It must not raise an event either,
        // as the single recorded event checked below confirms.
        EXPECT_FALSE(SetControlValue(FindControlOfType<wxChoice>(d), "5"));
    }, wxID_OK);
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(dialog->m_title, "Pressure");
    EXPECT_TRUE(dialog->m_invert);
    EXPECT_EQ(dialog->m_choice_events, std::vector<wxString>{"1000"});

    // Cancel leaves the dialog's data as it was.
    ExpectDialog("Sample Settings", [](wxDialog& d) { SetControlValue(FindControl<wxTextCtrl>(d, 101), "Flow"); },
                 wxID_CANCEL);
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog->m_title, "Pressure");
    dialog->Destroy();
}

namespace {

// Runs a loop of `steps` updates as long operations do; returns the number of updates that
// answered "go on".
int RunProgress(int steps, int style)
{
    // The maximum equals the number of steps, so the last update completes the dialog. Without
    // wxPD_AUTO_HIDE that update does not return until the dialog is closed.
    wxProgressDialog progress("Saving", "Writing blocks", steps, nullptr, style);
    int accepted = 0;
    for (int i = 1; i <= steps; ++i) {
        // Update returns false once the user has aborted. That update is not counted, so an abort
        // at the first one gives 0.
        if (!progress.Update(i))
            break;
        ++accepted;
    }
    return accepted;
}

} // namespace

TEST(DialogAnswers, ProgressDialogRunsOrIsAborted)
{
    ScopedDialogExpectations expectations;
    {
        ProgressDialogWatch watch;
        EXPECT_EQ(RunProgress(5, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE), 5);
        EXPECT_EQ(watch.m_titles, std::vector<std::string>{"Saving"});
        EXPECT_EQ(watch.m_messages, std::vector<std::string>{"Writing blocks"});
    }
    {
        // Without auto-hide a finished dialog waits for Close.
        ProgressDialogWatch watch;
        // Queued before the run, because the wait for Close happens inside the last update.
        ExpectProgressFinished();
        EXPECT_EQ(RunProgress(3, wxPD_APP_MODAL | wxPD_CAN_ABORT), 3);
    }
    {
        ProgressDialogWatch watch(ProgressDialogWatch::Action::Abort);
        EXPECT_EQ(RunProgress(5, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE), 0);
        EXPECT_EQ(watch.m_titles.size(), 1u);
    }
    // A null dialog is answered with false.
    EXPECT_FALSE(PressProgressAbort(nullptr));
}
