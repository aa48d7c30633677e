#include <memory>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/numdlg.h>
#include <wx/scrolbar.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "model/CDisplaySettings.h"
#include "prefs/PrefsFixtures.h"
#include "prefs/ui/CChPrefBarPanel.h"
#include "prefs/ui/CChPrefPanel.h"
#include "prefs/ui/PrefsUiFixtures.h"
#include "setup/ui/CFunctionSetupDialogs.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

using namespace testsupport;

namespace {

class ChannelPage : public ::testing::Test
{
protected:
    void Open(const CAcquisitionSettings& s, float display = 10.0f)
    {
        settings = s;
        frame = new wxFrame(nullptr, wxID_ANY, wxT("page"), wxDefaultPosition, wxSize(1100, 800));
        page = new CChPrefPanel(frame);
        page->SetFunctionSetups(&dialogs, nullptr);
        page->SetAcquisitionSettings(&settings, display, &display_settings);
    }
    void TearDown() override
    {
        // Destroy just marks a top-level window for deletion, and wxWidgets carries it out while
        // events are processed. RunPendingEvents gives it the chance while the settings and
        // dialogs the page points to still exist.
        if (frame)
            frame->Destroy();
        RunPendingEvents();
    }
    template <typename T> T* Control(int id) { return FindControl<T>(*page, id); }
    wxString Text(int id) { return Control<wxTextCtrl>(id)->GetValue(); }
    double WriteBack()
    {
        // A start value that no test enters as a display length: 7 coming back means the page left
        // the length alone.
        double display = 7;
        page->UpdateAcquisitionSettings(display);
        return display;
    }

    CAcquisitionSettings settings;
    CDisplaySettings display_settings;
    prefsuitest::NotingDialogs dialogs;
    wxFrame* frame = nullptr;
    CChPrefPanel* page = nullptr;
};

// Device(4, 0, 0, 2) has four inputs with two in use, and the highest speed offered is 50000. The
// third input brings it down to 20000, and its mode is in the settings without a WriteBack().
TEST_F(ChannelPage, SpeedListFollowsTheInputsInUse)
{
    CAcquisitionSettings s = prefstest::Device(4, 0, 0, 2);
    s.m_device_option = true;
    s.m_speed = 1000;
    Open(s);
    auto* speed = Control<wxChoice>(CChPrefPanel::ID_SPEED);
    EXPECT_EQ(speed->GetString(speed->GetCount() - 1), wxT("50000"));
    EXPECT_EQ(speed->GetStringSelection(), wxT("1000"));
    // A third input switched on in its row limits the speeds at once.
    ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(*page->GetRow(2), CChPrefBarPanel::ID_ON), "1"));
    EXPECT_EQ(speed->GetString(speed->GetCount() - 1), wxT("20000"));
    EXPECT_EQ(settings.m_analog_units[2].m_mode_index, 0);
}

TEST_F(ChannelPage, SpeedUnitsAndSpeedsOutsideTheTable)
{
    CAcquisitionSettings s = prefstest::Device(1, 0, 0);
    // Half a sample per second is shown as its inverse, 1 / 0.5 = 2, in seconds per sample;
    // writing back inverts it again, 1 / 2 = 0.5.
    s.m_speed = 0.5;
    Open(s);
    EXPECT_EQ(Control<wxChoice>(CChPrefPanel::ID_SPEED_UNITS)->GetStringSelection(), wxT("Sec/Samples"));
    EXPECT_EQ(Control<wxChoice>(CChPrefPanel::ID_SPEED)->GetStringSelection(), wxT("2"));
    WriteBack();
    EXPECT_EQ(settings.m_speed, 0.5);

    frame->Destroy();
    // The list has no 150, so nothing is selected. Writing back then has no selection to read and
    // must leave the stored speed as it is.
    s.m_speed = 150;
    Open(s);
    EXPECT_EQ(Control<wxChoice>(CChPrefPanel::ID_SPEED)->GetSelection(), wxNOT_FOUND);
    WriteBack();
    EXPECT_EQ(settings.m_speed, 150.0);

    frame->Destroy();
    s.m_speed = 0;
    Open(s);
    WriteBack();
    EXPECT_EQ(settings.m_speed, 0.0) << "a speed the list cannot show is not replaced by 0 or less";
}

TEST_F(ChannelPage, StopFollowsTheMode)
{
    CAcquisitionSettings s = prefstest::Device(2, 0, 0);
    s.m_acq_mode = 0;
    s.m_stop_mode = 0;
    Open(s, 10.0f);
    EXPECT_FALSE(Control<wxTextCtrl>(CChPrefPanel::ID_STOP_TEXT)->IsShown());
    WriteBack();
    EXPECT_EQ(settings.m_stop_mode_time, -1.0f);

    // Going to a Scope mode turns the stop to Timed, and its text shows 10.000000, equal to the
    // display length the page was opened with. Scope:Repetitive further down does not take a User
    // stop either: the choice springs back to Timed.
    ASSERT_TRUE(SetControlValue(Control<wxChoice>(CChPrefPanel::ID_ACQ_MODE), "Scope:Multiple"));
    EXPECT_EQ(Control<wxChoice>(CChPrefPanel::ID_STOP)->GetStringSelection(), wxT("Timed"));
    EXPECT_EQ(Text(CChPrefPanel::ID_STOP_TEXT), wxT("10.000000"));
    EXPECT_TRUE(Control<wxSpinCtrl>(CChPrefPanel::ID_SWEEPS)->IsShown());
    EXPECT_TRUE(Control<wxTextCtrl>(CChPrefPanel::ID_DELAY)->IsShown());

    ASSERT_TRUE(SetControlValue(Control<wxChoice>(CChPrefPanel::ID_ACQ_MODE), "Scope:Repetitive"));
    EXPECT_FALSE(Control<wxSpinCtrl>(CChPrefPanel::ID_SWEEPS)->IsShown());
    ASSERT_TRUE(SetControlValue(Control<wxChoice>(CChPrefPanel::ID_STOP), "User"));
    EXPECT_EQ(Control<wxChoice>(CChPrefPanel::ID_STOP)->GetStringSelection(), wxT("Timed"));

    // Stop 2 s in a Scope mode with a display of 1 s: the display grows to the stop.
    Control<wxTextCtrl>(CChPrefPanel::ID_STOP_TEXT)->ChangeValue(wxT("2"));
    // ChangeValue sends no text event, so the page first meets these texts when WriteBack() reads
    // them. The longer of the two, 2 s, comes back as the display length.
    Control<wxTextCtrl>(CChPrefPanel::ID_DISPLAY_TIME)->ChangeValue(wxT("1"));
    EXPECT_EQ(WriteBack(), 2.0);
    EXPECT_EQ(settings.m_stop_mode, 1);

    // A display text that is no positive number keeps the display length.
    Control<wxTextCtrl>(CChPrefPanel::ID_DISPLAY_TIME)->ChangeValue(wxT("abc"));
    Control<wxTextCtrl>(CChPrefPanel::ID_STOP_TEXT)->ChangeValue(wxT("2"));
    EXPECT_EQ(WriteBack(), 7.0);

    // Zero and a text without a number both become a stop of 1 s, and the control is rewritten
    // too, so what is shown and what is stored agree.
    for (const char* bad : {"0", "abc"}) {
        Control<wxTextCtrl>(CChPrefPanel::ID_STOP_TEXT)->ChangeValue(bad);
        WriteBack();
        EXPECT_EQ(settings.m_stop_mode_time, 1.0f) << bad;
        EXPECT_EQ(Text(CChPrefPanel::ID_STOP_TEXT), wxT("1.000000")) << bad;
    }
}

TEST_F(ChannelPage, StartEntries)
{
    CAcquisitionSettings s = prefstest::Device(4, 0, 2);
    s.m_start_mode = 1;
    Open(s);
    auto* start = Control<wxChoice>(CChPrefPanel::ID_START);
    EXPECT_EQ(start->GetStringSelection(), wxT("Timed"));
    EXPECT_EQ(settings.m_trigger_option, 1);
    EXPECT_TRUE(Control<wxTextCtrl>(CChPrefPanel::ID_UPPER)->IsShown());
    EXPECT_FALSE(Control<wxTextCtrl>(CChPrefPanel::ID_LOWER)->IsShown());
    EXPECT_FALSE(Control<wxCheckBox>(CChPrefPanel::ID_PRETRIGGER_CHECK)->IsShown());

    ASSERT_TRUE(SetControlValue(start, "Channel 3"));
    EXPECT_EQ(settings.m_start_mode, 3);
    // The list counts channels from 1 and the settings from 0, so Channel 3 is stored as 2. The
    // start mode 3 has nothing to do with the 3 in that name: it means a start on a channel, and
    // the second part of the test uses it with channel 9.
    EXPECT_EQ(settings.m_trigger_channel, 2);
    EXPECT_EQ(settings.m_trigger_option, 4);
    EXPECT_TRUE(Control<wxTextCtrl>(CChPrefPanel::ID_LOWER)->IsShown());
    EXPECT_TRUE(Control<wxCheckBox>(CChPrefPanel::ID_PRETRIGGER_CHECK)->IsShown());

    // A start on an input the device lacks selects nothing and reads back as a User start.
    frame->Destroy();
    s.m_start_mode = 3;
    s.m_trigger_channel = 9;
    Open(s);
    EXPECT_EQ(Control<wxChoice>(CChPrefPanel::ID_START)->GetSelection(), wxNOT_FOUND);
    WriteBack();
    EXPECT_EQ(settings.m_start_mode, 0);
}

TEST_F(ChannelPage, RowsOfEveryKindAndTheirLabels)
{
    CAcquisitionSettings s = prefstest::Device(4, 2, 8);
    for (int i = 0; i < 3; ++i)
        chpage::AddCompChannel(s, prefstest::FunctionCommand(2), 0);
    Open(s);
    // Four inputs, two stimulator outputs, one row for the digital inputs and three computed
    // channels: 4 + 2 + 1 + 3 = 10, which puts the first computed channel in row 7.
    ASSERT_EQ(page->GetRowsInUse(), 10);
    EXPECT_EQ(page->GetFirstComputedRow(), 7);
    EXPECT_FALSE(page->GetScrollBar()->IsShown());
    struct Case
    {
        int row, id;
        const char* label;
    };
    for (const Case c : {Case{2, 2, "A3"}, Case{4, 65, "S1"}, Case{6, 96, "D1"}, Case{7, 128, "C1"}}) {
        CChPrefBarPanel* row = page->GetRow(c.row);
        EXPECT_EQ(row->GetId(), 16019 + c.row);
        EXPECT_EQ(row->GetChannelId(), c.id);
        EXPECT_EQ(FindControl<wxCheckBox>(*row, CChPrefBarPanel::ID_ON)->GetLabel(), wxString(c.label));
    }
}

TEST_F(ChannelPage, RowsSwitchedOnOrOffRecordOnceWrittenBack)
{
    CAcquisitionSettings s = prefstest::Device(4, 2, 8);
    Open(s);
    // Stimulator output 1 (row 4) on, input 1 (row 0) off: the used sets the recording takes
    // its channels from follow the rows.
    ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(*page->GetRow(4), CChPrefBarPanel::ID_ON), "1"));
    ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(*page->GetRow(0), CChPrefBarPanel::ID_ON), "0"));
    WriteBack();
    // The used sets count from 0 within their kind, so output 1 is bit 0 of the output set
    // although its row is 4 and its channel id is 65.
    EXPECT_TRUE(settings.m_dac_ch_used.test(0));
    EXPECT_FALSE(settings.m_analog_ch_used.test(0));
}

TEST_F(ChannelPage, TwentyRowsScroll)
{
    CAcquisitionSettings s = prefstest::Device(20, 0, 0);
    Open(s);
    // Twenty rows less the 16 that fit leave 4 as the last position, so a thumb put at 10 ends at
    // 4 and rows 4 to 19 are shown. The event is made by hand and given straight to the handler,
    // since nobody drags the bar.
    page->GetScrollBar()->SetThumbPosition(10);
    wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, CChPrefPanel::ID_SCROLL, 10, wxVERTICAL);
    page->OnChScroll(event);
    EXPECT_TRUE(page->GetScrollBar()->IsShown());
    EXPECT_EQ(page->GetScrollBar()->GetThumbPosition(), 4);
    EXPECT_EQ(page->GetScrollBar()->GetThumbSize(), 16);
    EXPECT_EQ(page->GetScrollBar()->GetRange(), 20);
    EXPECT_FALSE(page->GetRow(3)->IsShown());
    EXPECT_TRUE(page->GetRow(4)->IsShown());
    EXPECT_TRUE(page->GetRow(19)->IsShown());
}

TEST_F(ChannelPage, AddingDeletingAndReusingComputedRows)
{
    CAcquisitionSettings s = prefstest::Device(2, 0, 0, 2);
    chpage::AddCompChannel(s, prefstest::FunctionCommand(2), 0);
    chpage::AddCompChannel(s, prefstest::FunctionCommand(2), 1);
    Open(s);
    // The inputs take rows 0 and 1, and the computed channels 128 and 129 take rows 2 and 3. The
    // new one therefore lands in row 4, with index 2 and id 128 + 2 = 130.
    prefsuitest::SendRowCommand(page->GetRow(0), prefstest::FunctionCommand(6), true);
    ASSERT_EQ(settings.m_comp_units.size(), 3u);
    EXPECT_EQ(settings.m_comp_units[2].GetTitle(), wxT("Comp Ch 3"));
    EXPECT_EQ(page->GetRow(4)->GetChannelId(), 130);
    ASSERT_EQ(dialogs.calls.size(), 1u) << "the new channel's set-up opens at once";
    EXPECT_EQ(dialogs.calls[0], "settings channel math Channel Math Setup Dialog");
    EXPECT_EQ(dialogs.last_k, 2);

    // Clearing the on box of 129 erases it; the former 130 moves up; the third row waits for reuse.
    ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(*page->GetRow(3), CChPrefBarPanel::ID_ON), "0"));
    // Erasing closes the gap: function 6 moves from index 2 to 1, and its id from 130 to 129. The
    // row window is not deleted but hidden, which leaves 4 rows in use out of 5 created.
    ASSERT_EQ(settings.m_comp_units.size(), 2u);
    EXPECT_EQ(settings.m_comp_settings[1].m_fn_type, 6);
    EXPECT_EQ(page->GetRow(3)->GetChannelId(), 129);
    EXPECT_EQ(page->GetRow(3)->GetFunctionLabel(), settings.m_comp_settings[1].m_label);
    EXPECT_FALSE(page->GetRow(4)->IsShown());
    EXPECT_EQ(page->GetRowsInUse(), 4);
    EXPECT_EQ(page->GetRowsCreated(), 5);

    prefsuitest::SendRowCommand(page->GetRow(1), prefstest::FunctionCommand(8), true);
    EXPECT_EQ(page->GetRowsCreated(), 5) << "the hidden row is reused";
    EXPECT_TRUE(page->GetRow(4)->IsShown());
    EXPECT_EQ(page->GetRow(4)->GetChannelId(), 130);

    // Changing the function of a computed row keeps its id and source and opens the new set-up.
    prefsuitest::SendRowCommand(page->GetRow(2), prefstest::FunctionCommand(7, 1), false);
    EXPECT_EQ(settings.m_comp_settings[0].m_fn_type, 7);
    EXPECT_EQ(settings.m_comp_settings[0].m_raw_ch[0], 0);
    EXPECT_EQ(dialogs.calls.back(), "record notch filter Notch Filter Dialog");

    double display = 0;
    page->UpdateAcquisitionSettings(display);
    for (int id : {128, 129, 130})
        EXPECT_TRUE(settings.m_ch_displayed.test(static_cast<size_t>(id))) << id;
}

TEST_F(ChannelPage, The129thComputedChannelIsRefused)
{
    CAcquisitionSettings s = prefstest::Device(1, 0, 0);
    while (s.HasRoomForCompChannel())
        chpage::AddCompChannel(s, prefstest::FunctionCommand(3), 0);
    Open(s);
    GuiLogCapture log;
    prefsuitest::SendRowCommand(page->GetRow(0), prefstest::FunctionCommand(3), true);
    EXPECT_EQ(settings.m_comp_units.size(), 128u);
    EXPECT_EQ(page->GetRowsInUse(), 129);
    ASSERT_EQ(log.m_messages.size(), 1u);
    EXPECT_EQ(log.m_messages[0], "No more computed channels can be added.");
}

class FunctionSetup : public ChannelPage
{
protected:
    // Sets up computed channel 0 after giving it function `function`/`sub`.
    void SetUpFunction(int function, int sub, std::vector<double> extra = {}, double shift = 0)
    {
        // The page is opened by the first call. Later calls change the record inside the settings
        // the page already points to, so a test can go through many functions on one page.
        if (!frame) {
            CAcquisitionSettings s = prefstest::Device(1, 0, 0);
            chpage::AddCompChannel(s, prefstest::FunctionCommand(2), 0);
            s.m_analog_units[0].m_scale_max = 10;
            s.m_analog_units[0].m_scale_min = 0;
            Open(s);
        }
        CCompChannelSettings& record = settings.m_comp_settings[0];
        record.m_fn_type = function;
        record.m_sub_fn_type = sub;
        record.m_extra_param = extra;
        record.m_param[1] = shift;
        // A row's menu notes its channel here before the command is sent. OnFnSetup is called
        // directly, so the test has to name channel 128, the first computed one, itself.
        CChPrefBarPanel::m_current_ch_id = 128;
        wxCommandEvent event(wxEVT_MENU, CChPrefBarPanel::ID_SETUP_FUNCTION);
        page->OnFnSetup(event);
    }
    // Opens the page with the program's own set-up dialogs behind its rows.
    void UseProgramDialogs()
    {
        program.SetFunctionSetups(std::make_unique<CFunctionSetupDialogs>());
        SetUpFunction(3, 0); // opens the page
        page->SetFunctionSetups(&program, nullptr);
    }

    CWxChartDialogs program;
};

TEST_F(FunctionSetup, DialogsAndMessages)
{
    struct Case
    {
        int function, sub;
        const char* call;
    };
    // The sub-function can pick another dialog for the same function: 11 with 2 goes to the
    // cardiac set-up, 11 with 6 to the periodic one.
    for (const Case c : {Case{1, 0, "samples periodic Periodic Setup"}, Case{2, 0, "record integral Integral Setup"},
                         Case{4, 2, "document spirometer Spirometer Calibration Dialog"},
                         Case{11, 2, "settings cardiac Cardiac Setup"}, Case{11, 6, "samples periodic Periodic Setup"},
                         Case{16, 0, "source template Template Match Dialog"},
                         Case{17, 5, "settings wall stress Wall Stress Dialog"},
                         Case{102, 0, "online online metabolic Online Metabolic Calculations Setup"}}) {
        dialogs.calls.clear();
        SetUpFunction(c.function, c.sub);
        ASSERT_EQ(dialogs.calls.size(), 1u) << c.function;
        EXPECT_EQ(dialogs.calls[0], c.call);
    }
    EXPECT_FALSE(dialogs.source_given);
    EXPECT_EQ(dialogs.last_slot, 3);

    // Function 9 has no stored template here, which is why it ends in a message; with {0, 5, 10}
    // as extra parameters it opens the AutoCorrelation dialog in a later test. In these three
    // cases the record keeps its function and its shift of 0.5.
    for (const auto& [function, message] : {std::pair{5, "Please setup the Channel from the main window"},
                                            std::pair{0, "Not Yet Implemented"},
                                            std::pair{9, "Error: Please setup the Channel from the main window"}}) {
        dialogs.calls.clear();
        GuiLogCapture log;
        SetUpFunction(function, 0, {}, 0.5);
        EXPECT_TRUE(dialogs.calls.empty()) << function;
        ASSERT_EQ(log.m_messages.size(), 1u) << function;
        EXPECT_EQ(log.m_messages[0], std::string(message));
        EXPECT_EQ(settings.m_comp_settings[0].m_fn_type, function);
        EXPECT_EQ(settings.m_comp_settings[0].m_param[1], 0.5);
    }
}

TEST_F(FunctionSetup, TheProgramsDialogsOpenWithTheirCaptions)
{
    UseProgramDialogs();
    struct Case
    {
        int function, sub;
        const char* caption;
    };
    for (const Case c : {Case{1, 0, "Periodic Setup"}, Case{2, 0, "Integral Setup"}, Case{6, 0, "Channel Math Setup Dialog"},
                         Case{7, 0, "Filter Setup Dialog"}, Case{7, 1, "Notch Filter Dialog"},
                         Case{8, 0, "Smoothing Dialog"}, Case{10, 0, "Power Setup Dialog"},
                         Case{11, 0, "Cardiac Setup"}, Case{13, 0, "Gain Telegraph Dialog"},
                         Case{14, 0, "Digital Inputs"}, Case{15, 0, "Cross Time Channel Setup Dialog"},
                         Case{16, 0, "Template Match Dialog"}, Case{4, 5, "RER Calculation Dialog"},
                         Case{4, 6, "Metabolic Energy Estimation Dialog"}}) {
        ScopedDialogExpectations expectations;
        // The answer is queued first: the set-up call does not come back until its dialog has been
        // closed, so nothing after it could give the answer.
        ExpectDialog(c.caption, [](wxDialog&) {}, wxID_CANCEL);
        SetUpFunction(c.function, c.sub);
        EXPECT_EQ(settings.m_comp_settings[0].m_fn_type, c.function) << c.caption;
    }
    {
        ScopedDialogExpectations expectations;
        ExpectDialog("AutoCorrelation Dialog", [](wxDialog&) {}, wxID_CANCEL);
        SetUpFunction(9, 0, {0, 5, 10});
    }
    // A working-copy dialog ended with OK stores what it wrote.
    ScopedDialogExpectations expectations;
    ExpectDialog("Integral Setup", [](wxDialog&) {}, wxID_OK);
    SetUpFunction(2, 0, {}, 0.5);
    EXPECT_EQ(settings.m_comp_settings[0].m_fn_type, 2);
}

// The PV-loop, wall-stress, sonomicrometry and cardiac set-ups, opened from a channel row as the
// user opens them, show every control whole.
TEST_F(FunctionSetup, PvLoopAndCardiacSetupsShowEveryControlWhole)
{
    UseProgramDialogs();
    struct Case
    {
        int function, sub;
        const char* caption;
        const char* picture;
        std::vector<double> extra;
    };
    const Case cases[] = {
        {17, 0, "PVLoop Volume Simple Calibration", "prefs_pv_parallel_volume.png", {1, 1, 4}},
        {17, 1, "PVLoop Volume Simple Calibration", "prefs_pv_baan.png", {1, 1, 4}},
        {17, 2, "Admittance Volume Calculation Dialog", "prefs_admittance_volume.png", {}},
        {17, 4, "Admittance Volume Calculation Dialog", "prefs_admittance_muscle.png", {}},
        {17, 5, "Wall Stress Dialog", "prefs_wall_stress.png", {}},
        {20, 0, "Sonometry Dialog", "prefs_sonometry.png", {}},
        {11, 0, "Cardiac Setup", "prefs_cardiac.png", {}},
    };
    for (const Case& c : cases) {
        ToolkitWarningWatch layout;
        ScopedDialogExpectations expectations;
        ExpectDialog(
            c.caption,
            [&](wxDialog& dialog) {
                EXPECT_TRUE(SaveShownScreenshot(&dialog, c.picture));
                ExpectNothingCutOff(dialog, c.picture);
                dialog.Hide();
            },
            wxID_CANCEL);
        SetUpFunction(c.function, c.sub, c.extra);
        EXPECT_TRUE(layout.m_messages.empty()) << c.picture;
    }
}

TEST_F(FunctionSetup, AutoCorrelationTemplateFromTheRecord)
{
    SetUpFunction(9, 0, {0, 5, 10});
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0], "samples autocorrelation AutoCorrelation Dialog");
    // The template is handed over scaled to the input's range of 0 to 10, (5 - 0) / 10 = 0.5.
    // Range and minimum go with it, so a value can be turned back: 0.5 * 10 + 0 = 5.
    ASSERT_EQ(dialogs.samples_given.size(), 3u);
    EXPECT_FLOAT_EQ(dialogs.samples_given[1], 0.5f);
    EXPECT_FLOAT_EQ(dialogs.samples_given[2], 1.0f);
    EXPECT_DOUBLE_EQ(dialogs.range, 10.0);
    EXPECT_DOUBLE_EQ(dialogs.minimum, 0.0);
}

// The page shows the stored template whole; OK without moving a cursor keeps every stored value,
// however often it is pressed.
TEST_F(FunctionSetup, AutoCorrelationTemplateKeptWholeByOkWithoutAnEdit)
{
    SetUpFunction(9, 0, {0, 5, 10});
    EXPECT_TRUE(dialogs.stored_template);

    // This also runs function 3 with no extra parameters and so wipes the template, which is why
    // the loop's first turn has to store it again.
    UseProgramDialogs();
    // The comparison is exact. A value such as 1.1 does not come back the same once it has been
    // scaled, held as a float and scaled back, so an OK that stored the samples handed to the
    // dialog would fail here.
    const std::vector<double> stored = {1.1, 3.5, 7.75, 2.0, 9.3, 0.5, 4.0, 6.2};
    for (int ok = 0; ok < 2; ++ok) {
        ScopedDialogExpectations expectations;
        ExpectDialog("AutoCorrelation Dialog", [](wxDialog&) {}, wxID_OK);
        // The second turn starts from what the first OK left, so a small change per OK would show.
        // The vector is passed by value, so the record can be overwritten while its own old values
        // are handed over.
        SetUpFunction(9, 0, ok == 0 ? stored : settings.m_comp_settings[0].m_extra_param);
        EXPECT_EQ(settings.m_comp_settings[0].m_extra_param, stored) << "OK number " << ok + 1;
    }
}

TEST_F(FunctionSetup, TimeShiftPrompt)
{
    ScopedDialogExpectations expectations;
    CDialogHook::Get().Expect([](wxDialog& d) {
        auto* prompt = dynamic_cast<wxNumberEntryDialog*>(&d);
        EXPECT_NE(prompt, nullptr);
        // The cast gives null if another kind of dialog comes up. Cancel then ends it, so the test
        // reports the failure and goes on instead of using a null pointer. Both returns are cast
        // to int because a lambda without a stated return type needs them to agree.
        if (!prompt)
            return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(d.GetTitle(), wxT("Time Shift Channel Dialog"));
        EXPECT_EQ(prompt->GetValue(), 250);
        SetNumberEntryValue(*prompt, -40);
        return static_cast<int>(wxID_OK);
    });
    // The shift is stored in seconds and asked for in milliseconds: 0.25 is shown as 250, and the
    // -40 entered is stored as -0.04.
    SetUpFunction(18, 0, {}, 0.25);
    EXPECT_DOUBLE_EQ(settings.m_comp_settings[0].m_param[1], -0.04);

    CDialogHook::Get().ExpectAnswer(wxID_CANCEL);
    SetUpFunction(18, 0, {}, 0.25);
    EXPECT_DOUBLE_EQ(settings.m_comp_settings[0].m_param[1], 0.25) << "Cancel keeps the stored shift";
}

} // namespace
