// The maximum-response (peak) automatic-marking set-up: the selection texts and levels, the nine
// parameters, the shared journal bits, the text boxes the selection choices hide, and the main
// frame's peak marking command.
#include "analysis/ui/AutoMarkDialogFixture.h"
#include "analysis/ui/CMaxRespAutoMarkDlg.h"
#include "common/ui/CFloatSpin.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

using namespace automarktest;
using PeakDlg = CMaxRespAutoMarkDlg;

namespace {

// Drives the peak set-up dialog in two ways: most tests open it directly with Open, set its
// controls and compare the request read back from it, while the later ones let the main frame
// raise it or hand the document a request without any dialog. The dialog remembers its last
// confirmed set-up for the session, so that memory is cleared around each test and no test depends
// on which one ran before.
class MaxRespAutoMarkTest : public AutoMarkDialogTest
{
protected:
    void Open()
    {
        // Created on the heap without a parent, so nothing else ends its life: TearDown has to
        // destroy it.
        dialog = new PeakDlg(nullptr, wxID_ANY, wxT("Peak Analysis AutoMark Dialog"), wxDefaultPosition,
                             wxSize(400, 300));
        dialog->UpdateDialogWithData(doc.get());
    }
    void SetUp() override
    {
        AutoMarkDialogTest::SetUp();
        // Cleared before the test body runs, because the default values checked below hold only
        // when no earlier set-up is remembered.
        PeakDlg::ForgetSessionSettings();
    }
    void TearDown() override
    {
        // Still null in the tests that go through the frame or call the document directly.
        if (dialog)
            dialog->Destroy();
        // wxWidgets defers the deletion of a top-level window, so the pending events are run here
        // to finish it before the base fixture takes down what the dialog was given.
        testsupport::RunPendingEvents();
        PeakDlg::ForgetSessionSettings();
        AutoMarkDialogTest::TearDown();
    }
    void Type(int id, const std::string& text)
    {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxTextCtrl>(*dialog, id), text));
    }
    // Unlike Type, takes a control of any class, so choices, combo boxes and integer spins share
    // it; the id is printed because the failing line would be the same for all of them.
    void Set(int id, const std::string& value)
    {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(*dialog, id), value)) << id;
    }
    // Asks for the control's own visibility flag. Open never shows the dialog, so a test for being
    // visible on screen would fail even for a box the selection needs.
    bool Shown(int id) { return Control<wxTextCtrl>(*dialog, id).IsShown(); }

    PeakDlg* dialog = nullptr;
};

} // namespace

TEST_F(MaxRespAutoMarkTest, DefaultsAndTheNineParametersInTheirOrder)
{
    // Declared before the dialog is opened, so its lifetime covers both the opening and the
    // screenshot at the end.
    testsupport::ToolkitWarningWatch toolkit_warnings;
    MakeRecording();
    Open();
    EXPECT_EQ(Control<wxListBox>(*dialog, PeakDlg::ID_MAXRESP_JOURNAL_LISTBOX).GetCount(), 16u);
    EXPECT_EQ(Texts(Control<wxChoice>(*dialog, PeakDlg::ID_PEAK_TYPE_CHOICE)), (std::vector<std::string>{"Positive", "Negative"}));
    // The whole recording, each block from its start to its end, marked at its maximum.
    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, -1);
    // 0x1 is the "Maximum Amplitude" box, ticked by default; 0x1000000 is present whichever boxes
    // are ticked.
    EXPECT_EQ(r.m_flags, 0x1000001u);
    // Two empty selection texts around the "^^" that joins them.
    EXPECT_EQ(r.m_text, wxT("^^"));
    // In order: start choice, start offset, stop choice, stop offset, peak type, baseline, upper
    // threshold, pulse width, lower threshold. Here 1 is "Block Start" and 5 is "Block End".
    EXPECT_EQ(r.m_params, (std::vector<double>{1, 0, 5, 0, 0, 0, 75, 50, 25}));
    EXPECT_EQ(r.m_range_max, CAutoMarkData().m_range_max);
    EXPECT_EQ(r.m_columns, 0u);

    // Every parameter gets a value different from its default, so one that is not read from its
    // control, or is stored in another's place, shows in the comparison.
    Set(PeakDlg::ID_SEL_START_COMBOBOX, "Positive crossing at");
    Control<CFloatSpin>(*dialog, PeakDlg::ID_SEL_START_OFFSET).SetValue(-2.5);
    Set(PeakDlg::ID_SEL_STOP_COMBOBOX, "Selection Start");
    Control<CFloatSpin>(*dialog, PeakDlg::ID_SEL_STOP_OFFSET).SetValue(0.75);
    Set(PeakDlg::ID_PEAK_TYPE_CHOICE, "Negative");
    Set(PeakDlg::ID_BASELINE_SPIN, "3");
    // The pulse-width level is shown first but stored between the thresholds.
    Set(PeakDlg::ID_PULSE_WIDTH_SPIN, "40");
    Set(PeakDlg::ID_UPPER_THRESHOLD_SPIN, "80");
    Set(PeakDlg::ID_LOWER_THRESHOLD_SPIN, "20");
    Set(PeakDlg::ID_MAXRESP_MARK_INDEX_SPIN, "50000");
    Set(PeakDlg::ID_MAXRESP_CH_COMBOBOX, "LV Pressure");
    r = dialog->GetDataFromDialog();
    // "Positive crossing at" gives 2, "Selection Start" 4 and "Negative" 1; the pulse width of 40
    // lands between 80 and 20 although it was set before them.
    EXPECT_EQ(r.m_params, (std::vector<double>{2, -2.5, 4, 0.75, 1, 3, 80, 40, 20}));
    EXPECT_EQ(r.m_mark_number, 50000);
    EXPECT_EQ(r.m_channel, 1);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "automark-maxresp.png"));
}

TEST_F(MaxRespAutoMarkTest, SelectionTextsGiveTheLevelsAndTheTextOfTheRequest)
{
    MakeRecording();
    Open();
    struct Case
    {
        const char* start;
        const char* stop;
        double level1, level2;
    };
    // Each text is read as a number for its level, and a text that is none gives 0: "2.5" and
    // "abc" give 2.5 and 0.
    const Case cases[] = {
        {"2.5", "abc", 2.5, 0.0},
        {"-1e-3", "40", -0.001, 40.0},
        {"stim", "", 0.0, 0.0},
        {"1e999", "nan", 0.0, 0.0}, // never a level that is not finite
        {"a^b", "c^d", 0.0, 0.0},   // kept as typed; the document splits at the first and last "^"
    };
    // One dialog serves all cases, so each must overwrite both texts, the empty one included. The
    // choices stay at their defaults, which hide these boxes, yet the levels still follow them.
    for (const Case& c : cases) {
        Type(PeakDlg::ID_SEL_START_TEXT, c.start);
        Type(PeakDlg::ID_SEL_STOP_TEXT, c.stop);
        const CAutoMarkData r = dialog->GetDataFromDialog();
        EXPECT_EQ(r.m_threshold1, c.level1) << c.start;
        EXPECT_EQ(r.m_threshold2, c.level2) << c.stop;
        // The request carries the text as typed even where its level fell back to 0, so "1e999"
        // and "nan" arrive as "1e999^^nan".
        EXPECT_EQ(r.m_text, wxString::FromUTF8(c.start) + wxT("^^") + wxString::FromUTF8(c.stop));
    }
}

TEST_F(MaxRespAutoMarkTest, SelectionChoicesHideTheTextsTheyDoNotNeed)
{
    MakeRecording();
    Open();
    // "Block Start" to "Block End" need no text.
    EXPECT_FALSE(Shown(PeakDlg::ID_SEL_START_TEXT));
    EXPECT_FALSE(Shown(PeakDlg::ID_SEL_STOP_TEXT));
    // Typed while the boxes are hidden; the values have to survive every change of choice below.
    Type(PeakDlg::ID_SEL_START_TEXT, "2.5");
    Type(PeakDlg::ID_SEL_STOP_TEXT, "abc");
    // "Block Start" comes again after the crossing to prove that a box once shown is hidden again.
    // The last entry also fixes the start parameter of 1 expected at the end.
    const std::pair<const char*, bool> starts[] = {
        {"Block Start", false}, {"Negative crossing at", true}, {"Block Start", false}};
    for (const auto& [choice, shown] : starts) {
        Set(PeakDlg::ID_SEL_START_COMBOBOX, choice);
        EXPECT_EQ(Shown(PeakDlg::ID_SEL_START_TEXT), shown) << choice;
    }
    // Alternates between choices with and without a text, so each step has to change the
    // visibility left by the one before, except the first, which keeps it. Ending on "Selection
    // Start" gives the stop parameter of 4.
    const std::pair<const char*, bool> stops[] = {{"Block Start", false},
                                                  {"Mark beginning with", true},
                                                  {"Selection Start", false},
                                                  {"Positive crossing at", true},
                                                  {"Block End", false},
                                                  {"Selection Start", false}};
    for (const auto& [choice, shown] : stops) {
        Set(PeakDlg::ID_SEL_STOP_COMBOBOX, choice);
        EXPECT_EQ(Shown(PeakDlg::ID_SEL_STOP_TEXT), shown) << choice;
    }
    // Hidden texts still count.
    const CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_text, wxT("2.5^^abc"));
    EXPECT_EQ(r.m_threshold1, 2.5);
    EXPECT_EQ(r.m_params[0], 1.0);
    EXPECT_EQ(r.m_params[2], 4.0);
}

// OK takes a crossing only at a number typed beside it: other text is refused, naming the row,
// and the dialog stays open; a mark's text may be anything.
TEST_F(MaxRespAutoMarkTest, OKRefusesACrossingWithoutANumber)
{
    MakeRecording();
    Open();
    // The start row holds a text that is no number but belongs to a mark, so it must pass: the
    // message expected below names only "Stop At".
    Set(PeakDlg::ID_SEL_START_COMBOBOX, "Mark beginning with");
    Type(PeakDlg::ID_SEL_START_TEXT, "stim");
    Set(PeakDlg::ID_SEL_STOP_COMBOBOX, "Negative crossing at");
    for (const char* junk : {"abc", ""}) {
        SCOPED_TRACE(junk);
        Type(PeakDlg::ID_SEL_STOP_TEXT, junk);
        // Renewed in each pass, so each junk text has to bring up its own message.
        testsupport::ScopedDialogExpectations expect;
        // An empty text has wording of its own, since there is nothing to quote.
        const std::string shown = *junk ? std::string("\"") + junk + "\" is not one. The field keeps its value."
                                        : std::string("the field was left empty. It keeps its value.");
        testsupport::ExpectMessageBox(wxID_OK, {.message = "\"Stop At\" needs a number; " + shown});
        // Called directly in place of pressing OK: wxWidgets keeps a dialog open when this returns
        // false.
        EXPECT_FALSE(dialog->TransferDataFromWindow());
    }
    // With a decimal comma in force, "0,5" has to be accepted as a number and give the level 0.5,
    // while the request keeps the comma as typed.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    Type(PeakDlg::ID_SEL_STOP_TEXT, "0,5");
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    const CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_threshold2, 0.5);
    EXPECT_EQ(r.m_text, wxT("stim^^0,5"));
}

TEST_F(MaxRespAutoMarkTest, MarkBoxesAndSharedJournalBits)
{
    MakeRecording(2, false);
    Open();
    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, -1);

    auto& journal = Control<wxListBox>(*dialog, PeakDlg::ID_MAXRESP_JOURNAL_LISTBOX);
    // Both entries stand for the same column bit, 0x800. Selecting both must still give 0x800:
    // added instead of combined, they would give 0x1000, a bit that belongs to another entry.
    const std::vector<std::vector<wxString>> shared = {
        {wxT("Low Width")}, {wxT("Time at Max Slope")}, {wxT("Low Width"), wxT("Time at Max Slope")}};
    for (const auto& entries : shared) {
        SelectEntries(journal, entries);
        EXPECT_EQ(dialog->GetDataFromDialog().m_columns, 0x800u);
    }
    SelectEntries(journal, {wxT("Max Amplitude"), wxT("Time at Min Slope"), wxT("Top Width")});
    // No 0x800 is left from the loop, so the new selection has replaced the old one.
    EXPECT_EQ(dialog->GetDataFromDialog().m_columns, 0x1u | 0x1000u | 0x2000u);

    // The box is already ticked by default; ticking it again must leave the flags as they were.
    Tick(*dialog, wxT("Maximum Amplitude"));
    EXPECT_EQ(dialog->GetDataFromDialog().m_flags, 0x1000001u);
    Tick(*dialog, wxT("Minimum Amplitude"));
    EXPECT_EQ(dialog->GetDataFromDialog().m_flags, 0x1000003u);
    // Each box owns one bit: clearing the maximum takes 0x1 away and leaves the minimum's 0x2.
    EXPECT_TRUE(testsupport::SetControlValue(CheckBox(*dialog, wxT("Maximum Amplitude")), "0"));
    EXPECT_EQ(dialog->GetDataFromDialog().m_flags, 0x1000002u);
}

TEST_F(MaxRespAutoMarkTest, TheFramesPeakCommandMarksTheResponsesOnOKAndNothingOnCancel)
{
    MakeRecording();
    BuildFrame();
    // A window from each rise of the ECG through 0.5 to 0.1 s later: a mark at its largest sample.
    const auto fill = [](wxDialog& d) {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(d, PeakDlg::ID_SEL_START_COMBOBOX),
                                                 "Positive crossing at"));
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(d, PeakDlg::ID_SEL_START_TEXT), "0.5"));
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(d, PeakDlg::ID_SEL_STOP_COMBOBOX), "Selection Start"));
        Control<CFloatSpin>(d, PeakDlg::ID_SEL_STOP_OFFSET).SetValue(0.1);
        Tick(d, wxT("Maximum Amplitude"));
        SelectEntries(Control<wxListBox>(d, PeakDlg::ID_MAXRESP_JOURNAL_LISTBOX), {wxT("Max Amplitude")});
        Choose(d, PeakDlg::ID_MAXRESP_STOP_COMBOBOX, "Document End");
    };
    // Taken before the first command, so they serve both runs: equal after Cancel, grown after OK.
    const std::vector<std::string> marks_before = MarkTexts();
    const wxString journal_before = JournalText();
    {
        testsupport::ScopedDialogExpectations expectations;
        // Cancel gets the same complete set-up as OK, so unchanged marks are due to the cancelling
        // and not to an empty request. No message box is expected here.
        testsupport::ExpectDialog("Peak Analysis AutoMark Dialog", fill, wxID_CANCEL);
        Send(ID_AUTOMARK_PEAKS);
    }
    EXPECT_EQ(MarkTexts(), marks_before);
    EXPECT_EQ(JournalText(), journal_before);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog("Peak Analysis AutoMark Dialog", fill, wxID_OK);
        // The box that follows the marking only has to be answered; its wording is checked in the
        // next test.
        testsupport::ExpectMessageBox(wxID_OK);
        Send(ID_AUTOMARK_PEAKS);
    }
    EXPECT_GT(MarkTexts().size(), marks_before.size());
    EXPECT_TRUE(JournalText().Contains(wxT("Max Amplitude"))) << JournalText();
}

// Opened and confirmed as it comes, the command marks the largest sample of the recording and says
// how many marks it placed; a set-up that finds nothing says so; the dialog shows the last set-up
// again when it reopens.
TEST_F(MaxRespAutoMarkTest, TheDefaultSetUpMarksTheMaximumAndSaysHowManyMarks)
{
    MakeRecording();
    BuildFrame();
    {
        testsupport::ScopedDialogExpectations expectations;
        // The empty function leaves every control as it opened.
        testsupport::ExpectDialog("Peak Analysis AutoMark Dialog", [](wxDialog&) {}, wxID_OK);
        testsupport::ExpectMessageBox(wxID_OK, {"1 mark was placed.", "Message Dialog"});
        Send(ID_AUTOMARK_PEAKS);
    }
    // The recording's samples are computed again, independently of the document, to give the
    // expected maximum.
    const std::deque<float> ecg = EcgPoints(POINTS);
    const float largest = *std::max_element(ecg.begin(), ecg.end());
    int peaks = 0;
    for (const CMark& mark : doc->m_data_module.m_block_list.front().GetMarks())
        if (mark.GetText().StartsWith(wxT("Peak_Max#"))) {
            ++peaks;
            // Compares the sample's value and not its position, so any of several equally large
            // samples is accepted.
            EXPECT_EQ(ecg.at(static_cast<size_t>(mark.GetPointIndex())), largest);
        }
    // Also guards the loop above, which would check nothing if no such mark existed.
    EXPECT_EQ(peaks, 1);

    // A mark text the recording does not hold, so no window can start. The offset of -0.5 is there
    // to be recognised when the dialog reopens.
    const auto nothing = [](wxDialog& d) {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(d, PeakDlg::ID_SEL_START_COMBOBOX),
                                                 "Mark beginning with"));
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(d, PeakDlg::ID_SEL_START_TEXT), "no such mark"));
        Control<CFloatSpin>(d, PeakDlg::ID_SEL_STOP_OFFSET).SetValue(-0.5);
    };
    // Taken after the first run, so the maximum's mark is already included.
    const std::vector<std::string> marks_before = MarkTexts();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog("Peak Analysis AutoMark Dialog", nothing, wxID_OK);
        testsupport::ExpectMessageBox(wxID_OK, {"No mark was placed: no window of the selection set-up fits the "
                                                "recording, or no place for marks is chosen.",
                                                "Message Dialog"});
        Send(ID_AUTOMARK_PEAKS);
    }
    EXPECT_EQ(MarkTexts(), marks_before);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Peak Analysis AutoMark Dialog",
            [](wxDialog& d) {
                // The set-up that placed nothing was still confirmed with OK, so it is the one
                // remembered.
                EXPECT_EQ(Control<wxComboBox>(d, PeakDlg::ID_SEL_START_COMBOBOX).GetValue(), wxT("Mark beginning with"));
                EXPECT_EQ(Control<wxTextCtrl>(d, PeakDlg::ID_SEL_START_TEXT).GetValue(), wxT("no such mark"));
                // Restoring the choice must also bring back the text box it needs, which the
                // default choice hides.
                EXPECT_TRUE(Control<wxTextCtrl>(d, PeakDlg::ID_SEL_START_TEXT).IsShown());
                EXPECT_EQ(Control<wxComboBox>(d, PeakDlg::ID_SEL_STOP_COMBOBOX).GetValue(), wxT("Block End"));
                EXPECT_EQ(Control<CFloatSpin>(d, PeakDlg::ID_SEL_STOP_OFFSET).GetValue(), -0.5);
                EXPECT_TRUE(CheckBox(d, wxT("Maximum Amplitude"))->GetValue());
                EXPECT_EQ(Control<wxComboBox>(d, PeakDlg::ID_MAXRESP_STOP_COMBOBOX).GetValue(), wxT("Document End"));
            },
            wxID_CANCEL);
        Send(ID_AUTOMARK_PEAKS);
    }
}

// A window from each block's start to its end, less an offset, within the range marked over.
TEST_F(MaxRespAutoMarkTest, BlockEndClosesTheWindowAtTheRangeEnd)
{
    MakeRecording();
    // The request is built by hand, so this tests the document's marking without the dialog.
    CAutoMarkData request;
    request.m_channel = 0;
    request.m_flags = CAutoMarkData::KIND_PEAK | PeakDlg::MARK_MAXIMUM | PeakDlg::MARK_MINIMUM;
    request.m_text = wxT("^^");
    // Numbering starts at 0, which gives the names "Peak_Max#0" and "Peak_Min#0" looked for below.
    request.m_mark_number = 0;
    // From 0.5 s after the block start to 0.5 s before its end.
    request.m_params = {1, 0.5, 5, -0.5, 0, 0, 75, 50, 25};
    wxString text;
    doc->AddAutomarks(request, text);
    const std::deque<float> ecg = EcgPoints(POINTS);
    // 0.5 s is 500 samples here. The end is exclusive, so the last sample considered is POINTS -
    // 501.
    const auto first = ecg.begin() + 500, last = ecg.begin() + (POINTS - 500);
    const float largest = *std::max_element(first, last);
    const float smallest = *std::min_element(first, last);
    int found = 0;
    for (const CMark& mark : doc->m_data_module.m_block_list.front().GetMarks()) {
        const long at = mark.GetPointIndex();
        if (mark.GetText() == wxT("Peak_Max#0")) {
            ++found;
            EXPECT_EQ(ecg.at(static_cast<size_t>(at)), largest);
        } else if (mark.GetText() == wxT("Peak_Min#0")) {
            ++found;
            EXPECT_EQ(ecg.at(static_cast<size_t>(at)), smallest);
        } else {
            // Other marks of the recording may lie anywhere, so they must not reach the bounds
            // check.
            continue;
        }
        // Needed beside the value check: a sample outside the window could have the same value as
        // the extreme inside it.
        EXPECT_GE(at, 500);
        EXPECT_LT(at, POINTS - 500);
    }
    EXPECT_EQ(found, 2);
}
