/*
 * Drives a single channel row outside the dialog and checks what it writes into the settings bound
 * to it and into the static pair m_ch_fn_change and m_current_ch_id. A test binds the row with
 * SetChannelUnitsSettingsPointer, sends it values, clicks or menu commands, then reads back the
 * settings, the label or the pair. Modal dialogs are answered by expectations queued beforehand,
 * the input manager by a ModeDialogs object registered for the whole class. The pair is static and
 * outlives a row, so several checks first plant a marker value there to tell a fresh write from a
 * leftover.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "model/CAcquisitionSettings.h"
#include "model/CChannelMode.h"
#include "prefs/ui/CChPrefBarPanel.h"
#include "prefs/ui/PrefsUiFixtures.h"
#include "setup/ui/CSimpleUnitsDlg.h"
#include "support/GuiTestSupport.h"

using namespace testsupport;

namespace {

CChannelMode Mode(const char* name)
{
    CChannelMode mode(5, -5, 5, 5, -5, -5, 1, wxT("V"), wxString(name), 0);
    return mode;
}

// The input manager stand-in: answers OK with its own list and mode.
class ModeDialogs : public prefsuitest::NotingDialogs
{
public:
    // Fills both outputs even when it returns false, so a test of Cancel also shows whether the
    // row ignores them.
    bool InputManager(wxWindow*, const std::vector<CChannelMode>& modes, int selected, int, std::vector<CChannelMode>& out,
                      int& chosen) override
    {
        seen_selected = selected;
        seen_count = modes.size();
        out = edited;
        chosen = answer;
        return ok;
    }
    std::vector<CChannelMode> edited;
    int answer = 0;
    bool ok = true;
    int seen_selected = -2;
    size_t seen_count = 0;
};

class ChannelRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("row"));
        row = new CChPrefBarPanel(frame, 16019 + 3);
        CChPrefBarPanel::SetDialogs(&dialogs);
    }
    void TearDown() override
    {
        // The pointer is class-wide while `dialogs` belongs to one test, so it is cleared before
        // that object goes away.
        CChPrefBarPanel::SetDialogs(nullptr);
        // Destroying a top-level window only queues its deletion. Running the pending events
        // deletes the frame and its child row while the records in this fixture still exist.
        frame->Destroy();
        RunPendingEvents();
    }
    wxCheckBox* On() { return FindControl<wxCheckBox>(*row, CChPrefBarPanel::ID_ON); }
    wxString Box(int id) { return FindControl<wxTextCtrl>(*row, id)->GetValue(); }
    // Hands the menu event straight to the row's handler, so no popup menu has to open.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        row->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    CChPrefBarPanel* row = nullptr;
    ModeDialogs dialogs;
    CChannelUnitsSettings units;
    CCompChannelSettings computed;
};

TEST_F(ChannelRow, OnBoxOfAnInputRow)
{
    // Index -1 is the off state: ticking the box moves it to 0 and unticking returns it to -1.
    units.m_mode_index = -1;
    row->SetChannelUnitsSettingsPointer(&units, nullptr, 0, 2, false, nullptr);
    EXPECT_EQ(row->GetFunctionLabel(), wxT("Off"));
    ASSERT_TRUE(SetControlValue(On(), "1"));
    EXPECT_EQ(units.m_mode_index, 0);
    EXPECT_EQ(row->GetFunctionLabel(), wxT("Record"));
    // An input row leaves -1 in the first half of the pair, not its window id; the second half
    // still names the channel.
    EXPECT_EQ(CChPrefBarPanel::m_ch_fn_change, -1);
    EXPECT_EQ(CChPrefBarPanel::m_current_ch_id, 2);
    ASSERT_TRUE(SetControlValue(On(), "0"));
    EXPECT_EQ(units.m_mode_index, -1);
    EXPECT_EQ(row->GetFunctionLabel(), wxT("Off"));

    // An input already at option 2 keeps it when checked.
    units.SetChannelModeVector(std::vector<CChannelMode>(3, Mode("Record")), false);
    units.m_mode_index = 2;
    row->SetChannelUnitsSettingsPointer(&units, nullptr, 0, 2, false, nullptr);
    // Taken after the row is bound again, so the last check compares the label before and after
    // the tick without assuming its text.
    const wxString label = row->GetFunctionLabel();
    ASSERT_TRUE(SetControlValue(On(), "1"));
    EXPECT_EQ(units.m_mode_index, 2);
    EXPECT_EQ(row->GetFunctionLabel(), label);
}

TEST_F(ChannelRow, ClassWidePairOfEachCommand)
{
    // With a computed record the channel id counts from 128, so index 1 gives 128 + 1 = 129. The
    // input row above got id 2 from index 2.
    row->SetChannelUnitsSettingsPointer(&units, &computed, 3, 1, true, nullptr);
    const int id = row->GetId();
    ASSERT_TRUE(SetControlValue(On(), "0"));
    EXPECT_EQ(CChPrefBarPanel::m_ch_fn_change, id);
    EXPECT_EQ(CChPrefBarPanel::m_current_ch_id, 129);

    {
        ScopedDialogExpectations expectations;
        CDialogHook::Get().ExpectAnswer(wxID_CANCEL);
        // No channel has the id -7, so finding 129 afterwards proves that the click itself wrote
        // it, although the dialog is cancelled.
        CChPrefBarPanel::m_current_ch_id = -7;
        ASSERT_TRUE(ClickButton(*row, CChPrefBarPanel::ID_UNITS));
        EXPECT_EQ(CChPrefBarPanel::m_ch_fn_change, id);
        EXPECT_EQ(CChPrefBarPanel::m_current_ch_id, 129);
    }
    {
        ScopedDialogExpectations expectations;
        CDialogHook::Get().Expect([](wxDialog& d) {
            SetColourDialogColour(dynamic_cast<wxColourDialog&>(d), *wxRED);
            return static_cast<int>(wxID_OK);
        });
        // Both halves are planted because the colour command treats them differently: the 0 must
        // become the row's id, the -7 must survive.
        CChPrefBarPanel::m_ch_fn_change = 0;
        CChPrefBarPanel::m_current_ch_id = -7;
        wxCommandEvent click(wxEVT_BUTTON, CChPrefBarPanel::ID_COLOUR);
        row->OnChangeColor(click);
        EXPECT_EQ(CChPrefBarPanel::m_ch_fn_change, id);
        EXPECT_EQ(CChPrefBarPanel::m_current_ch_id, -7) << "the colour leaves the channel id as it was";
        EXPECT_EQ(units.m_ch_colour, *wxRED);
    }
    {
        // Starts from the red stored by the block above; the order of the two blocks matters.
        ScopedDialogExpectations expectations;
        CDialogHook::Get().ExpectAnswer(wxID_CANCEL);
        wxCommandEvent click(wxEVT_BUTTON, CChPrefBarPanel::ID_COLOUR);
        row->OnChangeColor(click);
        EXPECT_EQ(units.m_ch_colour, *wxRED) << "Cancel keeps the colour";
    }
}

TEST_F(ChannelRow, UnitsChangeCarriesTheRange)
{
    struct Case
    {
        const char* slope;
        const char* offset;
        const char* top;
        const char* bottom;
    };
    // The range follows value * slope + offset. From 5 and -5, slope 2 and offset 1 give 11 and
    // -9. Slope -2 turns 5 into -10 and -5 into 10, so the ends trade places and the larger one
    // still lands in the top box.
    for (const Case c : {Case{"2", "1", "11.000000", "-9.000000"}, Case{"-2", "0", "10.000000", "-10.000000"}}) {
        // The previous case left its own slope in `units`, so each case goes back to slope 1,
        // offset 0 and the range of 5 to -5 before binding.
        units.m_cal_slope = 1;
        units.m_cal_offset = 0;
        units.m_scale_max = 5;
        units.m_scale_min = -5;
        row->SetChannelUnitsSettingsPointer(&units, nullptr, 0, 0, true, nullptr);
        ScopedDialogExpectations expectations;
        ExpectDialog(
            "Simple Units Conversion",
            [&c](wxDialog& d) {
                SetControlValue(FindControl<wxComboBox>(d, CSimpleUnitsDlg::ID_MODE), "slope and offset");
                SetControlValue(FindControl<wxTextCtrl>(d, CSimpleUnitsDlg::ID_UNITS1), c.slope);
                SetControlValue(FindControl<wxTextCtrl>(d, CSimpleUnitsDlg::ID_UNITS2), c.offset);
            },
            wxID_OK);
        ASSERT_TRUE(ClickButton(*row, CChPrefBarPanel::ID_UNITS));
        EXPECT_EQ(Box(CChPrefBarPanel::ID_YMAX), wxString(c.top));
        EXPECT_EQ(Box(CChPrefBarPanel::ID_YMIN), wxString(c.bottom));
        EXPECT_DOUBLE_EQ(units.m_cal_slope, std::stod(c.slope));
    }
}

TEST_F(ChannelRow, InputManagerAndOptionCommands)
{
    CChannelUnitsSettings owner;
    // The last argument is a second settings record; the edited list has to reach it as well as
    // `units`.
    row->SetChannelUnitsSettingsPointer(&units, nullptr, 0, 1, true, &owner);
    const std::vector<CChannelMode> modes = {Mode("ECG"), Mode("EMG")};
    dialogs.edited = modes;
    dialogs.answer = 1;
    Command(CChPrefBarPanel::ID_INPUT_MANAGER);
    // Two modes make three names because one entry stands ahead of them: mode 1, "EMG", is name 2.
    ASSERT_EQ(owner.m_option_names.size(), 3u);
    EXPECT_EQ(owner.m_option_names[2], wxT("EMG"));
    EXPECT_EQ(units.m_option_names.size(), 3u);
    EXPECT_EQ(units.m_mode_index, 1);
    EXPECT_EQ(row->GetFunctionLabel(), wxT("EMG"));

    // Option commands have the same shift, so offset 1 selects mode 0, "ECG".
    Command(CChPrefBarPanel::ID_FIRST_OPTION + 1);
    EXPECT_EQ(units.m_mode_index, 0);
    EXPECT_EQ(row->GetFunctionLabel(), wxT("ECG"));
    Command(CChPrefBarPanel::ID_LAST_OPTION + 1); // beyond the row's commands
    EXPECT_EQ(units.m_mode_index, 0);

    dialogs.ok = false;
    Command(CChPrefBarPanel::ID_INPUT_MANAGER);
    EXPECT_EQ(units.m_mode_index, 0) << "Cancel keeps the mode";
}

TEST_F(ChannelRow, AnUnboundRowIgnoresItsButtons)
{
    ScopedDialogExpectations expectations; // no dialog may open
    // The row was never bound to settings, so the clicks must leave this marker alone.
    CChPrefBarPanel::m_ch_fn_change = 5;
    for (int id : {CChPrefBarPanel::ID_UNITS, CChPrefBarPanel::ID_ADD_FUNCTION, CChPrefBarPanel::ID_FUNCTION})
        ASSERT_TRUE(ClickButton(*row, id));
    EXPECT_EQ(CChPrefBarPanel::m_ch_fn_change, 5);
    EXPECT_EQ(row->GetChannelId(), -1);
}

} // namespace
