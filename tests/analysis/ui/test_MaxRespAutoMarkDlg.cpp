// The maximum-response (peak) automatic-marking set-up: the selection texts and levels, the nine
// parameters, the shared journal bits, the text boxes the selection choices hide, and the main
// frame's peak marking command.
#include "analysis/ui/AutoMarkDialogFixture.h"
#include "analysis/ui/CMaxRespAutoMarkDlg.h"
#include "common/ui/CFloatSpin.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/textctrl.h>

using namespace automarktest;
using PeakDlg = CMaxRespAutoMarkDlg;

namespace {

class MaxRespAutoMarkTest : public AutoMarkDialogTest
{
protected:
    void Open()
    {
        dialog = new PeakDlg(nullptr, wxID_ANY, wxT("Peak Analysis AutoMark Dialog"), wxDefaultPosition,
                             wxSize(400, 300));
        dialog->UpdateDialogWithData(doc.get());
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        testsupport::RunPendingEvents();
        AutoMarkDialogTest::TearDown();
    }
    void Type(int id, const std::string& text)
    {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxTextCtrl>(*dialog, id), text));
    }
    void Set(int id, const std::string& value)
    {
        EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(*dialog, id), value)) << id;
    }
    bool Shown(int id) { return Control<wxTextCtrl>(*dialog, id).IsShown(); }

    PeakDlg* dialog = nullptr;
};

} // namespace

TEST_F(MaxRespAutoMarkTest, DefaultsAndTheNineParametersInTheirOrder)
{
    testsupport::ToolkitWarningWatch toolkit_warnings;
    MakeRecording();
    Open();
    EXPECT_EQ(Control<wxListBox>(*dialog, PeakDlg::ID_MAXRESP_JOURNAL_LISTBOX).GetCount(), 16u);
    EXPECT_EQ(Texts(Control<wxChoice>(*dialog, PeakDlg::ID_PEAK_TYPE_CHOICE)), (std::vector<std::string>{"Positive", "Negative"}));
    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, MarkIndices().back());
    EXPECT_EQ(r.m_flags, 0x1000000u);
    EXPECT_EQ(r.m_text, wxT("^^"));
    EXPECT_EQ(r.m_params, (std::vector<double>{0, 0, 0, 0, 0, 0, 75, 50, 25}));
    EXPECT_EQ(r.m_range_max, CAutoMarkData().m_range_max);
    EXPECT_EQ(r.m_columns, 0u);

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
    const Case cases[] = {
        {"2.5", "abc", 2.5, 0.0},
        {"-1e-3", "40", -0.001, 40.0},
        {"stim", "", 0.0, 0.0},
        {"1e999", "nan", 0.0, 0.0}, // never a level that is not finite
        {"a^b", "c^d", 0.0, 0.0},   // kept as typed; the document splits at the first and last "^"
    };
    for (const Case& c : cases) {
        Type(PeakDlg::ID_SEL_START_TEXT, c.start);
        Type(PeakDlg::ID_SEL_STOP_TEXT, c.stop);
        const CAutoMarkData r = dialog->GetDataFromDialog();
        EXPECT_EQ(r.m_threshold1, c.level1) << c.start;
        EXPECT_EQ(r.m_threshold2, c.level2) << c.stop;
        EXPECT_EQ(r.m_text, wxString::FromUTF8(c.start) + wxT("^^") + wxString::FromUTF8(c.stop));
    }
}

TEST_F(MaxRespAutoMarkTest, SelectionChoicesHideTheTextsTheyDoNotNeed)
{
    MakeRecording();
    Open();
    EXPECT_TRUE(Shown(PeakDlg::ID_SEL_START_TEXT));
    EXPECT_TRUE(Shown(PeakDlg::ID_SEL_STOP_TEXT));
    Type(PeakDlg::ID_SEL_START_TEXT, "2.5");
    Type(PeakDlg::ID_SEL_STOP_TEXT, "abc");
    const std::pair<const char*, bool> starts[] = {
        {"Block Start", false}, {"Negative crossing at", true}, {"Block Start", false}};
    for (const auto& [choice, shown] : starts) {
        Set(PeakDlg::ID_SEL_START_COMBOBOX, choice);
        EXPECT_EQ(Shown(PeakDlg::ID_SEL_START_TEXT), shown) << choice;
    }
    const std::pair<const char*, bool> stops[] = {{"Block Start", false},
                                                  {"Mark beginning with", true},
                                                  {"Selection Start", false},
                                                  {"Positive crossing at", true},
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

TEST_F(MaxRespAutoMarkTest, MarkBoxesAndSharedJournalBits)
{
    MakeRecording(2, false);
    Open();
    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, -1);

    auto& journal = Control<wxListBox>(*dialog, PeakDlg::ID_MAXRESP_JOURNAL_LISTBOX);
    const std::vector<std::vector<wxString>> shared = {
        {wxT("Low Width")}, {wxT("Time at Max Slope")}, {wxT("Low Width"), wxT("Time at Max Slope")}};
    for (const auto& entries : shared) {
        SelectEntries(journal, entries);
        EXPECT_EQ(dialog->GetDataFromDialog().m_columns, 0x800u);
    }
    SelectEntries(journal, {wxT("Max Amplitude"), wxT("Time at Min Slope"), wxT("Top Width")});
    EXPECT_EQ(dialog->GetDataFromDialog().m_columns, 0x1u | 0x1000u | 0x2000u);

    Tick(*dialog, wxT("Maximum Amplitude"));
    EXPECT_EQ(dialog->GetDataFromDialog().m_flags, 0x1000001u);
    Tick(*dialog, wxT("Minimum Amplitude"));
    EXPECT_EQ(dialog->GetDataFromDialog().m_flags, 0x1000003u);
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
    CancelThenOK(ID_AUTOMARK_PEAKS, "Peak Analysis AutoMark Dialog", fill, wxT("Max Amplitude"));
}
