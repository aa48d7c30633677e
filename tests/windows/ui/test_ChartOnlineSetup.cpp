// The program's chart dialogs behind the main chart: choosing one of the result-bar functions 100 to
// 103 for a computed channel opens the online set-up dialog of its slot, whose OK writes the
// document's online record and the channel's settings; the other dialog families answer Cancel.
#include "windows/ui/CWxChartDialogs.h"

#include "app/DocumentFixture.h"
#include "common/SharedConstants.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CTvxOnlineCalcData.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>

using testsupport::RunPendingEvents;

namespace {

// Serves both as the bit set in m_ch_displayed and as the mapped index the third strip must
// report.
constexpr int FIRST_COMPUTED_ID = 128;

// Each test starts from a document with two analog strips and one computed strip, shown in a real
// frame whose panel is wired to program_dialogs. Tests send menu commands through Command and read
// the outcome back through Computed and the document's online data.
class ChartOnlineSetup : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        // These statics outlive a test, and Command overwrites the current channel id, so each run
        // starts from known values.
        CChannelChart::m_current_ch_id = -1;
        CChannelChart::m_ch_fn_add = false;
        MakeInitialized();
        // Analog inputs 0 and 1 over one stored block, and a computed channel (an integral of
        // input 0) as the third strip.
        AddBlock(0, 200);
        ShowChannels({0, 1});
        // Settings are edited in a copy and handed back through SetAcquisitionSettings; the view
        // and display time are then refreshed before the panel is built on the document.
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        CChannelUnitsSettings units;
        CCompChannelSettings record = doc->GetCompChannelSettings(20014, 0, &units);
        // Units and settings are pushed as a pair, so both vectors hold the channel at the same
        // position.
        s.m_comp_units.push_back(units);
        s.m_comp_settings.push_back(record);
        s.m_ch_displayed.set(FIRST_COMPUTED_ID);
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        ASSERT_EQ(doc->SetDisplayTime(), 0);

        frame = new wxFrame(nullptr, wxID_ANY, wxT("Main chart"));
        panel = new CMainChartPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, doc.get());
        panel->SetChartDialogs(&program_dialogs);
        frame->SetClientSize(500, 400);
        frame->Show();
        RunPendingEvents();
        // Two analog strips plus the computed one make three. This must hold before strip 2 is
        // dereferenced on the next line, and Command relies on that index too.
        ASSERT_EQ(panel->GetStripCount(), 3);
        ASSERT_EQ(panel->GetStrip(2)->GetDsplChannel()->GetMappedIndex(), FIRST_COMPUTED_ID);
    }
    void TearDown() override
    {
        // Destroy on a top-level window defers the deletion, so pending events are run to finish
        // it while the document and program_dialogs, which the panel points to, still exist.
        frame->Destroy();
        RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
    }
    // A menu command of the computed channel's strip, travelling up as a click would.
    void Command(int id)
    {
        // The current channel id must name the same strip that receives the event, hence the same
        // offset of 2 in both places.
        CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP + 2;
        wxCommandEvent event(wxEVT_MENU, id);
        panel->GetStrip(2)->GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    // Fetched anew at each call, so a check made after a dialog reads the settings the document
    // holds at that moment.
    CCompChannelSettings& Computed() { return doc->GetAcquisitionSettings()->m_comp_settings[0]; }

    CWxChartDialogs program_dialogs;
    wxFrame* frame = nullptr;
    CMainChartPanel* panel = nullptr;
};

} // namespace

TEST_F(ChartOnlineSetup, BloodPressureFunctionOpensItsSetupAndOKStoresRecordAndChannel)
{
    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectDialog(
        "Online Calculation Setup",
        [](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), 16853);
            // The blood-pressure form: no volume channel, 17 results.
            EXPECT_FALSE(testsupport::FindControl<wxComboBox>(dialog, 16825)->IsShown());
            EXPECT_EQ(testsupport::FindControl<wxListBox>(dialog, 16854)->GetCount(), 17u);
            auto* pressure = testsupport::FindControl<wxComboBox>(dialog, 16824);
            // Entry 1 is selected next, so two entries are needed. A failed ASSERT leaves only
            // this lambda, not the test.
            ASSERT_GE(pressure->GetCount(), 2u);
            pressure->SetSelection(1);
            // SetSelection sends no event in wxWidgets, so the selection event is sent by hand to
            // let the dialog react as it would to a user's choice.
            wxCommandEvent chosen(wxEVT_COMBOBOX, 16824);
            chosen.SetEventObject(pressure);
            dialog.GetEventHandler()->ProcessEvent(chosen);
            EXPECT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxSpinCtrl>(dialog, 16856), "3"));
        },
        wxID_OK);
    // The blood-pressure toolbar's heart rate, chosen from the computed channel's menu.
    Command(22216);

    EXPECT_EQ(Computed().m_fn_type, 101);
    // Function 101 belongs to slot 2, since the slot is the function number minus 99.
    const CTvxOnlineCalcData& bp = *doc->GetOnlineData(2);
    EXPECT_EQ(bp.m_calc_type, 2);
    EXPECT_EQ(bp.m_channel_ids, (std::vector<int>{1}));
    EXPECT_EQ(bp.m_group_size, 3);
    EXPECT_EQ(bp.m_calc_params, (std::vector<double>{1.0, 25.0, 75.0}));
    // The computed channel's own settings, stored back through the document.
    EXPECT_EQ(Computed().m_raw_ch[0], 1);
    EXPECT_EQ(Computed().m_raw_ch[1], 0);
    // The online record is mirrored in the channel's parameters: the group size 3 lands in
    // m_param[1], and the calculation parameters 1, 25 and 75 follow in m_param[2] to m_param[4].
    EXPECT_EQ(Computed().m_param[1], 3.0);
    EXPECT_EQ(Computed().m_param[2], 1.0);
    EXPECT_EQ(Computed().m_param[3], 25.0);
    EXPECT_EQ(Computed().m_param[4], 75.0);
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

TEST_F(ChartOnlineSetup, EachResultBarFunctionOpensTheDialogOfItsSlotAndCancelChangesNothing)
{
    struct Case
    {
        int function;
        const char* caption;
        int dialog_id;
        unsigned results;
    };
    const Case cases[] = {
        {100, "Online Calculation Setup", 16853, 20},
        {101, "Online Calculation Setup", 16853, 17},
        {102, "Online Metabolic Calculations Setup", 10000, 13},
        {103, "Online Metabolic Calculations Setup", 10000, 12},
    };
    for (const Case& c : cases) {
        // Functions 100 to 103 map to slots 1 to 4.
        const int slot = c.function - 99;
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_comp_settings[0].m_fn_type = c.function;
        // A marker value: if Cancel wrote the channel's settings back, 7.0 would be replaced by
        // the dialog's own value.
        s.m_comp_settings[0].m_param[1] = 7.0;
        doc->SetAcquisitionSettings(s, false, false);
        // Copied by value after the settings are applied, so the later comparison covers only what
        // the dialog run changes.
        const std::vector<int> stored_ids = doc->GetOnlineData(slot)->m_channel_ids;

        // Scoped to one pass of the loop, so each case registers and consumes its own expectation.
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            c.caption,
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), c.dialog_id) << c.function;
                // Looked up by type, so the same lambda serves both dialogs without a list id per
                // case.
                auto* list = testsupport::FindControlOfType<wxListBox>(dialog);
                ASSERT_TRUE(list);
                EXPECT_EQ(list->GetCount(), c.results) << c.function;
            },
            wxID_CANCEL);
        // Unlike the toolbar command in the first test, this one opens the set-up of the function
        // already stored in the channel.
        Command(ID_CH_SETUP_FUNCTION);
        EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u) << c.function;
        // An accepted dialog would leave a non-zero type here, as slot 2 gets 2 in the first test.
        EXPECT_EQ(doc->GetOnlineData(slot)->m_calc_type, 0) << c.function;
        EXPECT_EQ(doc->GetOnlineData(slot)->m_channel_ids, stored_ids) << c.function;
        EXPECT_EQ(Computed().m_param[1], 7.0) << c.function;
    }

    // The families not built yet keep the stand-in's answer: Cancel, without a dialog.
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    s.m_comp_settings[0].m_fn_type = 2;
    doc->SetAcquisitionSettings(s, false, false);
    // No dialog is expected from here on; function 2 lies outside 100 to 103, and the command must
    // leave it as it was.
    testsupport::ScopedDialogExpectations none;
    Command(ID_CH_SETUP_FUNCTION);
    EXPECT_EQ(Computed().m_fn_type, 2);
    CChannelUnitsSettings units;
    bool all = false, next = false;
    EXPECT_FALSE(program_dialogs.AdvancedUnits(panel, nullptr, -1, -1, units, all, next));
}
