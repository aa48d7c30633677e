/*
 * Runs the whole Preferences dialog against a document: the pages it offers, the order in which it
 * saves, and how deleting a sequence or a computed channel renumbers what refers to it. The dialog
 * edits a copy of the acquisition settings: it is built from them, filled by
 * ReadSettingsFromDocument and written back by SaveSettingsToDocument. Some tests make these calls
 * themselves. Others go through CWxChartDialogs, where a queued expectation works on the open
 * dialog and then answers OK or Cancel.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DocumentFixture.h"
#include "common/TraceLog.h"
#include "prefs/PrefsFixtures.h"
#include "prefs/ui/CChPrefBarPanel.h"
#include "prefs/ui/CChPrefPanel.h"
#include "prefs/ui/CPrefDialog.h"
#include "prefs/ui/PrefsUiFixtures.h"
#include "graphs/ui/CSheet.h"
#include "stimulator/ui/CStimPrefPanel.h"
#include "stimulator/OutputTestRecords.h"
#include "stimulator/ui/COutSeqPref.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

using namespace testsupport;

namespace {

class PrefDialog : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
    }
    // The document's device: 4 analog inputs, `dac` stimulator outputs, digital inputs and 2
    // computed channels.
    void UseDevice(int dac)
    {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_num_analog_ch = 4;
        s.m_num_dac_ch = dac;
        s.m_num_din_ch = 8;
        // The counts must be set before this call, which fits the per-channel lists to them.
        s.ResizeVectorsIfNecessary(true);
        // Emptied first so that a second call in the same test again ends with two computed
        // channels, ids 128 and 129, and not four.
        s.m_comp_units.clear();
        s.m_comp_settings.clear();
        chpage::AddCompChannel(s, prefstest::FunctionCommand(2), 0);
        chpage::AddCompChannel(s, prefstest::FunctionCommand(8), 1);
        doc->SetAcquisitionSettings(s, false, false);
    }
    std::vector<wxString> Tabs(CPrefDialog& dialog)
    {
        std::vector<wxString> tabs;
        for (size_t i = 0; i < dialog.GetNotebook()->GetPageCount(); ++i)
            tabs.push_back(dialog.GetNotebook()->GetPageText(i));
        return tabs;
    }
    // The step numbers the last save wrote to the trace log.
    std::vector<int> SavedSteps()
    {
        std::istringstream lines(ReadAll(trace));
        std::vector<int> steps;
        const std::string tag = "CPrefDialog::SaveSettingsToDocument ";
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find(tag);
            // std::stoi reads the digits right after the tag and stops at the first other
            // character; it throws if no number stands there.
            if (at != std::string::npos)
                steps.push_back(std::stoi(line.substr(at + tag.size())));
        }
        return steps;
    }

    // `dir` belongs to the base class and is therefore built before this member. The file matters
    // only to a test that passes the path to SetTraceLogPath.
    std::string trace = dir.File("trace.txt");
    prefsuitest::NotingDialogs setups;
};

TEST_F(PrefDialog, PagesFollowTheMaskAndTheDevice)
{
    UseDevice(2);
    {
        CPrefDialog dialog(nullptr, 255, *doc->GetAcquisitionSettings(), &setups);
        dialog.ReadSettingsFromDocument(doc.get());
        EXPECT_EQ(Tabs(dialog), (std::vector<wxString>{wxT("Channel"), wxT("Stimulator"), wxT("Views"),
                                                        wxT("Sequences"), wxT("Options"), wxT("Events")}));
        EXPECT_TRUE(SaveShownScreenshot(&dialog, "preferences.png"));
    }
    // With no outputs the Stimulator page is missing although the mask still includes it, and the
    // pages behind it move up: Views goes from tab 2 to tab 1.
    UseDevice(0);
    CPrefDialog dialog(nullptr, 255, *doc->GetAcquisitionSettings(), &setups);
    dialog.ReadSettingsFromDocument(doc.get());
    EXPECT_EQ(Tabs(dialog), (std::vector<wxString>{wxT("Channel"), wxT("Views"), wxT("Sequences"), wxT("Options"),
                                                    wxT("Events")}));
    EXPECT_EQ(dialog.GetStimulatorPage(), nullptr);
    // ChangeSelection sends no page-changed event, so the test builds one and calls the handler
    // itself.
    dialog.GetNotebook()->ChangeSelection(1);
    wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, CPrefDialog::ID_NOTEBOOK, 1, 0);
    dialog.OnNotebookPageChanged(changed); // refreshes the Events page only; no Stimulator page to touch

    // The tabs are already there after construction; this dialog is never filled from the
    // document.
    CPrefDialog views(nullptr, 0x80, *doc->GetAcquisitionSettings(), &setups);
    EXPECT_EQ(Tabs(views), std::vector<wxString>{wxT("Views")});
}

TEST_F(PrefDialog, OkWritesInTheFixedOrder)
{
    UseDevice(2);
    SetTraceLogPath(U(trace));
    struct Case
    {
        int mask;
        std::vector<int> steps;
    };
    // Steps 1, 8, 9 and 10 appear for all three masks. Mask 16 adds only step 6 and mask 128 only
    // step 2, while 255 runs all ten in ascending order.
    for (const Case& c : {Case{255, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, Case{16, {1, 6, 8, 9, 10}},
                          Case{128, {1, 2, 8, 9, 10}}}) {
        // Keeps the steps of an earlier case from being read as part of this one.
        std::remove(trace.c_str());
        CPrefDialog dialog(nullptr, c.mask, *doc->GetAcquisitionSettings(), &setups);
        dialog.ReadSettingsFromDocument(doc.get());
        dialog.SaveSettingsToDocument(doc.get());
        EXPECT_EQ(SavedSteps(), c.steps) << c.mask;
    }
}

TEST_F(PrefDialog, ThroughTheChartDialogsOkStoresAndCancelDiscards)
{
    UseDevice(2);
    CWxChartDialogs dialogs;
    dialogs.SetPreferencesOpener(&ShowPreferencesDialog);
    ScopedDialogExpectations expectations;
    const auto add_channel = [](wxDialog& d) {
        auto& dialog = dynamic_cast<CPrefDialog&>(d);
        CChPrefPanel* page = dialog.GetChannelPage();
        ASSERT_NE(page, nullptr);
        prefsuitest::SendRowCommand(page->GetRow(0), prefstest::FunctionCommand(3), true);
        // Counts in the dialog's copy while it is still open: two channels from the device plus
        // the new one. The same function serves both runs, so the second finds 3 again only if
        // Cancel dropped the first addition.
        EXPECT_EQ(dialog.GetSettingsCopy().m_comp_units.size(), 3u);
    };
    // Queued ahead of the call, because Preferences returns only after the modal dialog has been
    // answered.
    ExpectDialog("Preferences Dialog", add_channel, wxID_CANCEL);
    EXPECT_FALSE(dialogs.Preferences(nullptr, CChartDialogs::PREFERENCES_ALL, doc.get()));
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_comp_units.size(), 2u);

    ExpectDialog("Preferences Dialog", add_channel, wxID_OK);
    EXPECT_TRUE(dialogs.Preferences(nullptr, CChartDialogs::PREFERENCES_ALL, doc.get()));
    ASSERT_EQ(doc->GetAcquisitionSettings()->m_comp_units.size(), 3u);
    // The new channel is appended, so it sits at index 2 behind the two from UseDevice.
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_comp_settings[2].m_fn_type, 3);

    // Without an opener the call answers Cancel.
    CWxChartDialogs bare;
    EXPECT_FALSE(bare.Preferences(nullptr, CChartDialogs::PREFERENCES_ALL, doc.get()));
}

TEST_F(PrefDialog, DeletingASequenceRenumbersTheEventsOnOkOnly)
{
    using outrecords::MakeEvent;
    using outrecords::MakeSequence;
    PrepareUserFolder();
    UseDevice(2);
    std::map<int, COutputState> states;
    std::vector<COutputSequence> sequences = {MakeSequence("S0", {}), MakeSequence("S1", {}), MakeSequence("S2", {})};
    doc->SetStatesAndSequences(states, sequences);
    // The last argument is the sequence an event launches: A starts S1 and B starts S2.
    std::vector<CEvent> events = {MakeEvent("A", 0, 0, 0, 0, 1), MakeEvent("B", 0, 0, 0, 0, 2)};
    doc->SetEventVector(events);

    CWxChartDialogs dialogs;
    dialogs.SetPreferencesOpener(&ShowPreferencesDialog);
    ScopedDialogExpectations expectations;
    const auto delete_sequence_1 = [](wxDialog& d) {
        COutSeqPref* page = dynamic_cast<CPrefDialog&>(d).GetSequencesPage();
        ASSERT_NE(page, nullptr);
        page->m_sequence_choice->SetSelection(1);
        // Setting the selection from code sends no event, so the page is told of the choice by
        // hand; otherwise it would not learn that S1 is now the current sequence.
        wxCommandEvent chosen(wxEVT_COMBOBOX, COutSeqPref::ID_SEQ_CURSEQ_COMBOBOX);
        chosen.SetInt(1);
        page->GetEventHandler()->ProcessEvent(chosen);
        // The question opens during the click below, so its answer has to be waiting by then.
        ExpectMessageBox(wxID_YES, {"Delete Sequence S1?"});
        ClickButton(*page, COutSeqPref::ID_SEQ_DELETE_BUTTON);
    };
    ExpectDialog("Preferences Dialog", delete_sequence_1, wxID_CANCEL);
    EXPECT_FALSE(dialogs.Preferences(nullptr, CChartDialogs::PREFERENCES_ALL, doc.get()));
    // The deletion was confirmed with Yes inside the dialog, yet Cancel still discards it: A keeps
    // sequence 1 and all three sequences remain.
    EXPECT_EQ(doc->GetEventVector()[0].m_sequence, 1);
    std::map<int, COutputState> stored_states;
    std::vector<COutputSequence> stored;
    int current = 0;
    doc->GetStatesAndSequences(stored_states, stored, current);
    EXPECT_EQ(stored.size(), 3u);

    ExpectDialog("Preferences Dialog", delete_sequence_1, wxID_OK);
    EXPECT_TRUE(dialogs.Preferences(nullptr, CChartDialogs::PREFERENCES_ALL, doc.get()));
    const std::vector<CEvent> after = doc->GetEventVector();
    ASSERT_EQ(after.size(), 2u);
    // Removing index 1 from S0, S1, S2 leaves A without a target, so it gets -1, and shifts S2
    // down, so B goes from 2 to 1.
    EXPECT_EQ(after[0].m_sequence, -1) << "the event on the deleted sequence launches nothing";
    EXPECT_EQ(after[1].m_sequence, 1);
    doc->GetStatesAndSequences(stored_states, stored, current);
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(PrefDialog, DeletingAComputedChannelRenumbersTheViewsAndEvents)
{
    using outrecords::MakeEvent;
    UseDevice(2);
    // The event shown first watches an input; the page keeps the others as they are stored.
    std::vector<CEvent> events = {MakeEvent("on 1", 0, 1, 1, 0), MakeEvent("on 128", 0, 128, 1, 0),
                                  MakeEvent("on 129", 0, 129, 1, 0)};
    doc->SetEventVector(events);
    CMainWinChView view;
    view.m_name = wxT("computed");
    for (int id : {1, 128, 129})
        view.m_chart_channels.emplace_back(id);
    doc->GetViews().push_back(view);
    // Remembers where the new view landed, since the document may already hold others.
    const size_t view_index = doc->GetViews().size() - 1;
    // What no page edits follows too: Find, an analysis module's channels, a toolbar record.
    CFindCalculation find;
    find.m_channel = {129, 1};
    doc->SetFindCalcData(find);
    COfflineCalcData ecg;
    ecg.m_analysis_type = 2;
    ecg.m_channels = {129};
    doc->SetAdvAnalysisTableSettings(2, ecg);
    // Written through the returned pointer, straight into the document's own record.
    doc->GetOnlineData(2)->m_channel_ids = {129, 128};
    CPrefDialog dialog(nullptr, 255, *doc->GetAcquisitionSettings(), &setups);
    dialog.ReadSettingsFromDocument(doc.get());
    CChPrefPanel* page = dialog.GetChannelPage();
    const int first = page->GetFirstComputedRow();
    // Makes sure that the row about to be switched off really is channel 128, as the numbers below
    // depend on it.
    ASSERT_EQ(page->GetRow(first)->GetChannelId(), 128);
    // Unticking a computed row deletes its channel, unlike an input row, which is only turned off.
    ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(*page->GetRow(first), CChPrefBarPanel::ID_ON), "0"));
    dialog.SaveSettingsToDocument(doc.get());
    const std::vector<CEvent> after = doc->GetEventVector();
    ASSERT_EQ(after.size(), 3u);
    // Ids below the deleted one stay, the deleted one becomes -1 and higher ones drop by one: 1,
    // 128, 129 turn into 1, -1, 128.
    EXPECT_EQ(after[0].GetCh(), 1);
    EXPECT_EQ(after[1].GetCh(), -1);
    EXPECT_EQ(after[2].GetCh(), 128);
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_comp_units.size(), 1u);
    ASSERT_GT(doc->GetViews().size(), view_index);
    std::vector<int> chart;
    for (const auto& entry : doc->GetViews()[view_index].m_chart_channels)
        chart.push_back(entry.m_mapped_index);
    // A view drops the deleted channel's entry altogether, so three entries become two, with the
    // old 129 now listed as 128.
    EXPECT_EQ(chart, (std::vector<int>{1, 128}));
    EXPECT_EQ(doc->GetFindCalcData().m_channel[0], 128);
    EXPECT_EQ(doc->GetFindCalcData().m_channel[1], 1);
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(2).m_channels, std::vector<std::int32_t>{128});
    // This list keeps its length: 129 becomes 128 and the deleted 128 stays in its place as -1.
    EXPECT_EQ(doc->GetOnlineData(2)->m_channel_ids, (std::vector<int>{128, -1}));
}

} // namespace

// A scope mode adds the sweep rows to the Channel page's first box: the boxes of the page's top
// row (the last one holds Speed with its units and the display time's "sec") stay whole in the
// dialog as it opened; the sweeps and the delay are stored on OK.
TEST_F(PrefDialog, ScopeModeRowsKeepTheSpeedBoxWhole)
{
    UseDevice(2);
    CWxChartDialogs dialogs;
    dialogs.SetPreferencesOpener(&ShowPreferencesDialog);
    ScopedDialogExpectations expectations;
    // Every control of the top row's boxes lies inside the dialog, at its best width.
    const auto expect_top_row_whole = [](wxDialog& dialog, CChPrefPanel& page, const std::string& what) {
        // Both rectangles are in screen coordinates, because a control's own position is relative
        // to its parent box and could not be compared with the dialog.
        const wxRect inside(dialog.GetClientAreaOrigin() + dialog.GetScreenPosition(), dialog.GetClientSize());
        int boxes = 0;
        for (wxWindow* child : page.GetChildren()) {
            auto* box = dynamic_cast<wxStaticBox*>(child);
            if (!box || !box->IsShown())
                continue;
            ++boxes;
            for (wxWindow* control : box->GetChildren()) {
                if (!control->IsShown())
                    continue;
                const wxRect at(control->GetScreenPosition(), control->GetSize());
                EXPECT_TRUE(inside.Contains(at)) << what << ": \"" << control->GetLabel() << "\" at " << at.x << ","
                                                 << at.y << " " << at.width << "x" << at.height << " outside "
                                                 << inside.x << "," << inside.y << " " << inside.width << "x"
                                                 << inside.height;
                // Labels and choices can lie inside the dialog and still have their text cut off,
                // so their width is checked against the best size too.
                if (dynamic_cast<wxStaticText*>(control) || dynamic_cast<wxChoice*>(control)) {
                    EXPECT_GE(at.width, control->GetBestSize().x) << what << ": \"" << control->GetLabel() << "\"";
                }
            }
        }
        // Guards against a check that passes because it found no boxes, or because one of the four
        // was hidden.
        EXPECT_EQ(boxes, 4) << what;
    };
    ExpectDialog(
        "Preferences Dialog",
        [&](wxDialog& dialog) {
            CChPrefPanel* page = dynamic_cast<CPrefDialog&>(dialog).GetChannelPage();
            ASSERT_NE(page, nullptr);
            dialog.Show();
            // Positions and sizes mean nothing until the shown dialog has been laid out.
            ASSERT_TRUE(WaitUntilLaidOut(&dialog));
            expect_top_row_whole(dialog, *page, "Chart");
            // The mode is set first because it brings in the rows that the sweep count and the
            // delay belong to.
            ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(*page, CChPrefPanel::ID_ACQ_MODE), "Scope:Multiple"));
            ASSERT_TRUE(SetControlValue(FindControl<wxSpinCtrl>(*page, CChPrefPanel::ID_SWEEPS), "5"));
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(*page, CChPrefPanel::ID_DELAY), "0.5"));
            // The added rows change the layout, so it has to settle again before measuring.
            ASSERT_TRUE(WaitUntilLaidOut(&dialog));
            expect_top_row_whole(dialog, *page, "Scope:Multiple");
            EXPECT_TRUE(SaveShownScreenshot(&dialog, "preferences-scope-mode.png"));
        },
        wxID_OK);
    EXPECT_TRUE(dialogs.Preferences(nullptr, CChartDialogs::PREFERENCES_ALL, doc.get()));
    // "Scope:Multiple" is stored as mode 2.
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_acq_mode, 2);
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_sweep_count, 5);
    EXPECT_FLOAT_EQ(doc->GetAcquisitionSettings()->m_sweep_delay, 0.5f);
}

// OK with a stimulator table cell that is no number keeps the dialog open on the Stimulator page,
// names the cell's column and row and puts the table's cursor on it; once it is a number OK goes.
TEST_F(PrefDialog, OkStaysOnAStimulatorTableCellThatIsNoNumber)
{
    UseDevice(2);
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    CDacChannelSettings& out = s.m_dac_settings[0];
    out.m_limits.m_protocol_mask = 0x7ff;
    out.m_limits.m_num_segments = -8;
    out.m_protocol = CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE;
    // Stored before the dialog is built, since the dialog takes its settings in the constructor.
    doc->SetAcquisitionSettings(s, false, false);
    CPrefDialog dialog(nullptr, 255, *doc->GetAcquisitionSettings(), &setups);
    dialog.ReadSettingsFromDocument(doc.get());
    ASSERT_NE(dialog.GetStimulatorPage(), nullptr);
    CSheet* table = dialog.GetStimulatorPage()->GetTable();
    ASSERT_GE(table->GetNumberRows(), 2);
    table->SetCellValue(0, 0, wxT("10"));
    table->SetCellValue(0, 1, wxT("1"));
    table->SetCellValue(1, 0, wxT("20"));
    // The text begins like a number, so a reading that stopped at the first bad character would
    // take it for 1.
    table->SetCellValue(1, 1, wxT("1..5"));
    // Leaves the Stimulator page, so that finding tab 1 selected later shows that the refusal
    // switched back to it.
    dialog.GetNotebook()->ChangeSelection(0);
    ScopedDialogExpectations expectations;
    // The message counts rows from 1 and the grid from 0, so grid row 1 is named "row 2"; column 1
    // is the voltage.
    ExpectMessageBox(wxID_OK,
                     {.message = "\"Voltage, row 2\" needs a number; \"1..5\" is not one. The field keeps its value."});
    // The standard OK handling of a wxDialog makes this call and closes the dialog only when it
    // returns true.
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.GetNotebook()->GetSelection(), 1);
    EXPECT_EQ(table->GetGridCursorRow(), 1);
    EXPECT_EQ(table->GetGridCursorCol(), 1);
    table->SetCellValue(1, 1, wxT("1.5"));
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    dialog.SaveSettingsToDocument(doc.get());
    // The cells are stored row by row as time and voltage, with the time divided by 1000: 10 and
    // 20 become 0.01 and 0.02, the voltages stay as typed.
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_dac_settings[0].m_custom,
              (std::vector<float>{0.01f, 1.0f, 0.02f, 1.5f}));
}
