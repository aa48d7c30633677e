// The "Views" page in a notebook of a test dialog that hosts it as the preferences dialog does:
// filling it from the settings' channels, editing the lists, the default view's protection, the
// display-time rule and the XY choices across views, new and renamed views, and what reaches the
// views on confirm or cancel.
#include <map>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include "common/ui/CFloatSpin.h"
#include "mainwindow/ViewFixtures.h"
#include "prefs/ui/CViewEditPanel.h"
#include "model/CAcquisitionSettings.h"
#include "support/GuiTestSupport.h"

namespace vieweditpanel {

using P = CViewEditPanel;
using testsupport::ClickButton;
using testsupport::FindControl;
using testsupport::SetControlValue;
using viewfixtures::Ids;
using viewfixtures::View;

// Channels A (0) and B (1) and the computed channel C (128) in use.
CAcquisitionSettings ThreeChannels()
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(2, CChannelUnitsSettings());
    s.m_analog_units[0].SetTitle(wxT("A"));
    s.m_analog_units[1].SetTitle(wxT("B"));
    for (CChannelUnitsSettings& units : s.m_analog_units)
        units.m_mode_index = 0;
    // With no stimulator or digital-input records left, the page's lists hold just the two analog
    // channels and the computed one.
    s.m_dac_units.clear();
    s.m_din_units.clear();
    s.m_comp_units.assign(1, CChannelUnitsSettings());
    s.m_comp_units[0].SetTitle(wxT("C"));
    s.m_ch_displayed.reset();
    return s;
}

// After the two channel lists come the X channel, the Y channel, the display time and the show
// flags. In "User" these are 1, 128, 2.5 and 3. Channel 7 has no record in ThreeChannels(), -1 in
// a voltmeter list stands for "Time", and 1000 as X means "None".
std::vector<CMainWinChView> DocumentViews()
{
    return {View(wxT("Default"), {0, 1}, {0}), View(wxT("User"), {1, 7}, {-1, 0}, 1, 128, 2.5, 3),
            View(wxT("None as X"), {128}, {}, 1000, 0, -3.0, 0)};
}

// Takes the base that list boxes and combo boxes share, so one helper reads both, and returns
// UTF-8 so that tests can compare with plain literals.
std::vector<std::string> Strings(const wxItemContainerImmutable& control)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < control.GetCount(); ++i)
        out.push_back(control.GetString(i).utf8_string());
    return out;
}

// The page's host: a dialog with the notebook 16362 holding the page as "Views".
class ViewEditPanelTest : public ::testing::Test
{
protected:
    // Each window is created as a child of the one around it, so the dialog owns the notebook and
    // the notebook owns the page. The two pointers kept in the fixture own nothing.
    void SetUp() override
    {
        dialog = new wxDialog(nullptr, wxID_ANY, wxT("Preferences"), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* book = new wxNotebook(dialog, 16362);
        page = new CViewEditPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
        book->AddPage(page, wxT("Views"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(book, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
    }
    void TearDown() override
    {
        // Destroying a top-level window may be put off until events are processed. Running them
        // here makes the dialog go away before the next test builds its own.
        dialog->Destroy();
        testsupport::RunPendingEvents();
    }
    // The page gets a pointer to a local copy that is gone when this returns, so it must take what
    // it needs from the settings during the call. The views are passed by value, which leaves the
    // caller's list untouched.
    void Open(std::vector<CMainWinChView> views, int current)
    {
        CAcquisitionSettings copy = settings;
        page->SetSettings(&copy, std::move(views), current);
    }
    template <typename T> T& Control(int id)
    {
        T* control = FindControl<T>(*page, id);
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }
    std::vector<std::string> Chart() { return Strings(Control<wxListBox>(P::ID_CHART_LIST)); }
    std::vector<std::string> Volt() { return Strings(Control<wxListBox>(P::ID_VOLT_LIST)); }
    void Click(int id) { ASSERT_TRUE(ClickButton(*page, id)) << id; }
    // The tests rely on the page reacting to this as to a user's choice: it saves the view being
    // left and then fills its controls from the one named.
    void ShowView(const std::string& name) { ASSERT_TRUE(SetControlValue(&Control<wxComboBox>(P::ID_VIEW_COMBO), name)); }
    // Rows follow the order of the available list: 0 is "Time", 1 is A, 2 is B and 3 is C.
    // Selecting a row in a multiple-selection list leaves the other rows selected, so the old
    // selection has to be cleared first.
    void SelectAvailable(std::vector<int> rows)
    {
        auto& list = Control<wxListBox>(P::ID_AVAILABLE);
        list.DeselectAll();
        for (int row : rows)
            list.SetSelection(row);
    }

    CAcquisitionSettings settings = ThreeChannels();
    wxDialog* dialog = nullptr;
    CViewEditPanel* page = nullptr;
};

TEST_F(ViewEditPanelTest, FillsFromTheSettingsAndShowsTheCurrentView)
{
    Open(DocumentViews(), 1);
    auto& available = Control<wxListBox>(P::ID_AVAILABLE);
    EXPECT_EQ(Strings(available), (std::vector<std::string>{"Time", "A", "B", "C"}));
    EXPECT_TRUE(available.HasFlag(wxLB_EXTENDED));
    // Each row carries its channel number as client data, stored as an integer in the pointer.
    // "Time" is 1000 here but is saved as -1 in a voltmeter list, and 1000 is also the number of
    // "None" in the XY choices.
    EXPECT_EQ(reinterpret_cast<wxIntPtr>(available.GetClientData(0)), 1000);
    EXPECT_EQ(reinterpret_cast<wxIntPtr>(available.GetClientData(3)), 128);
    for (int id : {P::ID_X_CHANNEL, P::ID_Y_CHANNEL}) {
        auto& choice = Control<wxComboBox>(id);
        EXPECT_EQ(Strings(choice), (std::vector<std::string>{"None", "A", "B", "C"}));
        EXPECT_EQ(reinterpret_cast<wxIntPtr>(choice.GetClientData(0)), 1000);
    }
    EXPECT_EQ(Strings(Control<wxComboBox>(P::ID_VIEW_COMBO)), (std::vector<std::string>{"Default", "User", "None as X"}));
    EXPECT_EQ(Control<wxComboBox>(P::ID_VIEW_COMBO).GetValue(), wxT("User"));

    // Channel 7 is not in use: only B is shown, and saving drops 7.
    EXPECT_EQ(Chart(), std::vector<std::string>{"B"});
    EXPECT_EQ(Volt(), (std::vector<std::string>{"Time", "A"}));
    // The sign of the stored time picks the rule: 2.5 selects row 2 and shows the spin control,
    // while the -3.0 of "None as X" selects row 1.
    EXPECT_EQ(Control<wxComboBox>(P::ID_RULE_COMBO).GetSelection(), 2);
    EXPECT_TRUE(Control<CFloatSpin>(P::ID_DISPLAY_TIME).IsShown());
    EXPECT_DOUBLE_EQ(Control<CFloatSpin>(P::ID_DISPLAY_TIME).GetValue(), 2.5);
    // The flags value 3 sets both boxes. Bit 2 is the voltmeter, as the default view's test shows
    // by saving 2 with that box alone ticked, which leaves bit 1 for XY.
    EXPECT_TRUE(Control<wxCheckBox>(P::ID_SHOW_VOLTMETER).GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(P::ID_SHOW_XY).GetValue());
    EXPECT_EQ(Control<wxComboBox>(P::ID_X_CHANNEL).GetValue(), wxT("B"));
    EXPECT_EQ(Control<wxComboBox>(P::ID_Y_CHANNEL).GetValue(), wxT("C"));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "view-editor.png"));

    // GetSettings first stores the shown view from the controls, so an unedited view can still
    // change: its chart list comes back as {1} instead of {1, 7}.
    const std::vector<CMainWinChView> views = page->GetSettings(nullptr);
    ASSERT_EQ(views.size(), 3u);
    CMainWinChView expected = DocumentViews()[1];
    expected.m_chart_channels.pop_back();
    EXPECT_EQ(views[1], expected);
    // Views never shown keep their entries.
    EXPECT_EQ(views[0], DocumentViews()[0]);
    EXPECT_EQ(views[2], DocumentViews()[2]);
}

TEST_F(ViewEditPanelTest, ListButtonsEditTheUserViewAndOnlyConfirmingHandsItBack)
{
    const std::vector<CMainWinChView> document = DocumentViews();
    Open(document, 1);
    // "Time" never enters the chart; channels already listed are added again.
    SelectAvailable({0, 1, 2});
    Click(P::ID_CHART_ADD);
    EXPECT_EQ(Chart(), (std::vector<std::string>{"B", "A", "B"}));
    Click(P::ID_VOLT_ADD);
    EXPECT_EQ(Volt(), (std::vector<std::string>{"Time", "A", "Time", "A", "B"}));

    auto& chart = Control<wxListBox>(P::ID_CHART_LIST);
    // With no row selected, the three buttons leave the list as it is.
    chart.SetSelection(wxNOT_FOUND);
    Click(P::ID_CHART_UP);
    Click(P::ID_CHART_DOWN);
    Click(P::ID_CHART_REMOVE);
    EXPECT_EQ(Chart(), (std::vector<std::string>{"B", "A", "B"}));
    // Moving the first row up or the last row down changes neither the order nor the selection.
    chart.SetSelection(0);
    Click(P::ID_CHART_UP);
    EXPECT_EQ(chart.GetSelection(), 0);
    chart.SetSelection(2);
    Click(P::ID_CHART_DOWN);
    EXPECT_EQ(Chart(), (std::vector<std::string>{"B", "A", "B"}));
    EXPECT_EQ(chart.GetSelection(), 2);
    // Up on the second row moves it, with its entry, to the first place and selects it.
    dynamic_cast<Dspl_Channel_info*>(chart.GetClientObject(1))->m_size = 0.0f;
    chart.SetSelection(1);
    Click(P::ID_CHART_UP);
    EXPECT_EQ(Chart(), (std::vector<std::string>{"A", "B", "B"}));
    EXPECT_EQ(chart.GetSelection(), 0);
    // The zero size was put on A's entry while it was in row 1. Finding it in row 0 shows that the
    // entry itself moved and was not rebuilt from its channel number.
    EXPECT_EQ(dynamic_cast<Dspl_Channel_info*>(chart.GetClientObject(0))->m_size, 0.0f);
    chart.SetSelection(2);
    Click(P::ID_CHART_REMOVE);
    auto& volt = Control<wxListBox>(P::ID_VOLT_LIST);
    // The voltmeter list starts as Time, A, Time, A, B. Moving row 4 up gives Time, A, Time, B, A;
    // removing row 0 gives A, Time, B, A; moving row 0 down gives Time, A, B, A, which is saved as
    // -1, 0, 1, 0.
    volt.SetSelection(4);
    Click(P::ID_VOLT_UP);
    volt.SetSelection(0);
    Click(P::ID_VOLT_REMOVE);
    volt.SetSelection(0);
    Click(P::ID_VOLT_DOWN);

    // Cancelling the host hands nothing back; the page worked on its own copy.
    EXPECT_EQ(document, DocumentViews());
    const std::vector<CMainWinChView> confirmed = page->GetSettings(nullptr);
    EXPECT_EQ(Ids(confirmed[1].m_chart_channels), (std::vector<int>{0, 1}));
    EXPECT_EQ(confirmed[1].m_chart_channels[0].m_size, 0.0f);
    EXPECT_EQ(Ids(confirmed[1].m_voltmeter_channels), (std::vector<int>{-1, 0, 1, 0}));
}

TEST_F(ViewEditPanelTest, TheDefaultViewsListsRefuseEditsButItsOtherSettingsAreSaved)
{
    Open(DocumentViews(), 0);
    // Rows are selected in all three lists, so each button has something to act on and a list that
    // stays the same is due to the refusal, not to a missing selection.
    SelectAvailable({2});
    Control<wxListBox>(P::ID_CHART_LIST).SetSelection(1);
    Control<wxListBox>(P::ID_VOLT_LIST).SetSelection(0);
    {
        testsupport::ScopedDialogExpectations expect;
        for (int id : {P::ID_CHART_ADD, P::ID_CHART_REMOVE, P::ID_CHART_UP, P::ID_CHART_DOWN, P::ID_VOLT_ADD,
                       P::ID_VOLT_REMOVE, P::ID_VOLT_UP, P::ID_VOLT_DOWN}) {
            // The answer has to be set up before the click, because the message box opens and
            // closes within it.
            testsupport::ExpectMessageBox(wxID_OK, {"The Default View cannot be edited", "Message Dialog"});
            Click(id);
        }
    }
    EXPECT_EQ(Chart(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Volt(), std::vector<std::string>{"A"});

    {
        testsupport::ScopedDialogExpectations expect;
        // The first argument is the text typed in; the braces hold what the dialog must show, here
        // the view's present name and the title. Renaming is open to the default view although its
        // lists are not.
        testsupport::ExpectTextEntry("Main", {"Default", "Edit View Name Dialog"});
        Click(P::ID_RENAME);
    }
    ASSERT_TRUE(SetControlValue(&Control<wxComboBox>(P::ID_RULE_COMBO), "Show All Data In File"));
    ASSERT_TRUE(SetControlValue(&Control<wxCheckBox>(P::ID_SHOW_VOLTMETER), "1"));
    ASSERT_TRUE(SetControlValue(&Control<wxComboBox>(P::ID_Y_CHANNEL), "C"));
    // The returned vector is a temporary, so the view is copied out of it.
    const CMainWinChView saved = page->GetSettings(nullptr)[0];
    EXPECT_EQ(saved.m_name, wxT("Main"));
    EXPECT_DOUBLE_EQ(saved.m_display_time, -3.0);
    EXPECT_EQ(saved.m_show_flags, 2);
    // X was never touched and stays at 1000, "None", while choosing C stores channel 128 as Y.
    EXPECT_EQ(saved.m_xy_x_channel, 1000);
    EXPECT_EQ(saved.m_xy_y_channel, 128);
    EXPECT_EQ(Ids(saved.m_chart_channels), (std::vector<int>{0, 1}));
    EXPECT_EQ(Strings(Control<wxComboBox>(P::ID_VIEW_COMBO))[0], "Main");
}

TEST_F(ViewEditPanelTest, RulesAndXYChoicesFollowEachViewShown)
{
    Open(DocumentViews(), 1);
    auto& rule = Control<wxComboBox>(P::ID_RULE_COMBO);
    auto& spin = Control<CFloatSpin>(P::ID_DISPLAY_TIME);
    ASSERT_TRUE(SetControlValue(&rule, "Don't Modify Display Time"));
    EXPECT_FALSE(spin.IsShown());
    ASSERT_TRUE(SetControlValue(&rule, "Set Display Time in sec to:"));
    EXPECT_TRUE(spin.IsShown());
    // The least display time is a millisecond: 0 and -1 are no display times.
    EXPECT_DOUBLE_EQ(spin.GetMin(), 0.001);
    EXPECT_DOUBLE_EQ(spin.GetMax(), 1000000.0);
    EXPECT_FALSE(spin.SetValue(0.0));
    EXPECT_FALSE(spin.SetValue(-1.0));
    // This value is never confirmed by itself. Switching to another view below has to save it into
    // "User", where the end of the test finds it.
    ASSERT_TRUE(spin.SetValue(0.001));

    // The next view stores "None" (1000) as X: it shows "None", not the B left selected.
    ShowView("None as X");
    EXPECT_EQ(Control<wxComboBox>(P::ID_X_CHANNEL).GetValue(), wxT("None"));
    // Y is stored as 0, which is channel A and must not be taken for "no channel".
    EXPECT_EQ(Control<wxComboBox>(P::ID_Y_CHANNEL).GetValue(), wxT("A"));
    EXPECT_EQ(rule.GetSelection(), 1);
    EXPECT_FALSE(spin.IsShown());
    EXPECT_EQ(Chart(), std::vector<std::string>{"C"});
    // Going back and forth checks both directions: B returns for "User", and "None" again replaces
    // it for the other view.
    ShowView("User");
    EXPECT_EQ(Control<wxComboBox>(P::ID_X_CHANNEL).GetValue(), wxT("B"));
    ShowView("None as X");
    EXPECT_EQ(Control<wxComboBox>(P::ID_X_CHANNEL).GetValue(), wxT("None"));

    const std::vector<CMainWinChView> views = page->GetSettings(nullptr);
    EXPECT_DOUBLE_EQ(views[1].m_display_time, 0.001);
    // Both X channels survive the switches, so neither view was saved with the selection shown for
    // the other.
    EXPECT_EQ(views[1].m_xy_x_channel, 1);
    EXPECT_EQ(views[2].m_xy_x_channel, 1000);
    EXPECT_DOUBLE_EQ(views[2].m_display_time, -3.0);
}

TEST_F(ViewEditPanelTest, NewViewsStartEmptyAndNamesAreTakenAsTyped)
{
    std::string long_name;
    // Each round adds 18 bytes, 3600 in all. The text ends in a space, so a name that was trimmed,
    // cut short or converted wrongly would differ.
    for (int i = 0; i < 200; ++i)
        long_name += "Ansicht \xc3\xa4\xc3\xb6\xc3\xbc \xce\xbb ";
    Open(DocumentViews(), 1);
    SelectAvailable({3});
    Click(P::ID_CHART_ADD);
    {
        testsupport::ScopedDialogExpectations expect;
        // The proposed name comes from the view shown. Cancelling adds no view and leaves "User"
        // current, so the second dialog proposes "User Copy" again.
        testsupport::ExpectTextEntryCancel({"User Copy", "Edit View Name Dialog"});
        Click(P::ID_NEW_VIEW);
        testsupport::ExpectTextEntry("Fresh", {"User Copy", "Edit View Name Dialog"});
        Click(P::ID_NEW_VIEW);
    }
    EXPECT_EQ(Strings(Control<wxComboBox>(P::ID_VIEW_COMBO)),
              (std::vector<std::string>{"Default", "User", "None as X", "Fresh"}));
    EXPECT_EQ(Control<wxComboBox>(P::ID_VIEW_COMBO).GetValue(), wxT("Fresh"));
    EXPECT_TRUE(Chart().empty());
    EXPECT_TRUE(Volt().empty());
    // Despite the proposed name the new view copies nothing: it equals a view built from a name
    // and an empty chart list alone.
    EXPECT_EQ(page->Model().Views()[3], View(wxT("Fresh"), {}));
    {
        // Empty and duplicate names are accepted.
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectTextEntry("", {"Fresh", "Edit View Name Dialog"});
        Click(P::ID_RENAME);
        // That the dialog now opens with an empty text shows that the empty name was taken.
        testsupport::ExpectTextEntry("User", {"", "Edit View Name Dialog"});
        Click(P::ID_RENAME);
        EXPECT_EQ(Strings(Control<wxComboBox>(P::ID_VIEW_COMBO))[3], "User");
        // Long and non-ASCII names are taken whole.
        testsupport::ExpectTextEntry(long_name, {"User", "Edit View Name Dialog"});
        Click(P::ID_RENAME);
    }
    const std::vector<CMainWinChView> views = page->GetSettings(nullptr);
    ASSERT_EQ(views.size(), 4u);
    // The fourth view was called "User" like the second one when it got this name. The name
    // landing here shows that views are told apart by position, not by name.
    EXPECT_EQ(views[3].m_name.utf8_string(), long_name);
    EXPECT_TRUE(views[3].m_chart_channels.empty());
    // The edit of the view that was current was saved before the new one was made.
    EXPECT_EQ(Ids(views[1].m_chart_channels), (std::vector<int>{1, 128}));
}

TEST_F(ViewEditPanelTest, AViewsListItCannotShowShowsNothingAndSavesNothing)
{
    // Index 0 is already out of range for an empty list, as 7 is for the three views below.
    Open({}, 0);
    EXPECT_TRUE(Chart().empty());
    EXPECT_TRUE(page->GetSettings(nullptr).empty());
    Open(DocumentViews(), 7);
    EXPECT_TRUE(Chart().empty());
    SelectAvailable({1});
    Click(P::ID_CHART_ADD);
    // The result even keeps channel 7 in "User", which saving that view from the controls would
    // drop. With no view shown, nothing is written back.
    EXPECT_EQ(page->GetSettings(nullptr), DocumentViews());
}

} // namespace vieweditpanel
