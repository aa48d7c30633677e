/*
 * Checks how the panel carries a computed channel's reset settings from its record to the controls
 * and back. Entry 2 of m_param is the reset type and entry 1 its time; entry 3 has to come back as
 * it was. SetDialogParameters fills the controls and can also change the record it is given, while
 * GetCompChSettingsFromDialog stores the controls into a record.
 */
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "model/CCompChannelSettings.h"
#include "prefs/ui/CFnPrefPanel.h"
#include "support/GuiTestSupport.h"

using namespace testsupport;

namespace {

class FnPrefPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("function parameters"));
        panel = new CFnPrefPanel(frame);
        // A frame stretches its only child over the client area, so the panel's best size gives
        // the controls their room in the screenshot.
        frame->SetClientSize(panel->GetBestSize());
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents();
    }
    wxChoice* Type() { return FindControl<wxChoice>(*panel, CFnPrefPanel::ID_RESET_TYPE); }
    wxTextCtrl* Time() { return FindControl<wxTextCtrl>(*panel, CFnPrefPanel::ID_RESET_TIME); }

    wxFrame* frame = nullptr;
    CFnPrefPanel* panel = nullptr;
};

TEST_F(FnPrefPanel, ResetAfterShowsAndKeepsItsTime)
{
    CCompChannelSettings record;
    record.m_param[2] = 1;
    record.m_param[1] = 10;
    record.m_param[3] = 2;
    panel->SetDialogParameters(&record);
    EXPECT_EQ(Type()->GetStringSelection(), wxT("Reset After"));
    EXPECT_EQ(Time()->GetValue(), wxT("10.000000"));
    EXPECT_TRUE(Time()->IsShown());
    // A fresh record is filled here, so the values checked come from the panel and are not
    // leftovers of the input.
    CCompChannelSettings out;
    panel->GetCompChSettingsFromDialog(&out);
    EXPECT_EQ(out.m_param[2], 1.0);
    EXPECT_EQ(out.m_param[1], 10.0);
    EXPECT_EQ(out.m_param[3], 2.0);
    EXPECT_TRUE(SaveShownScreenshot(frame, "fn_pref_panel.png"));
}

TEST_F(FnPrefPanel, FillingClearsTheTimeOfTypesWithoutOneAndNoResetStoresZero)
{
    CCompChannelSettings record;
    record.m_param[2] = 2;
    record.m_param[1] = 7;
    // Type 2 has no time, so merely filling the panel turns the 7 in the caller's record into 0,
    // before anything is stored.
    panel->SetDialogParameters(&record);
    EXPECT_EQ(record.m_param[1], 0.0);
    EXPECT_FALSE(Time()->IsShown());

    record.m_param[2] = 1;
    record.m_param[1] = 7;
    panel->SetDialogParameters(&record);
    // The 7 is a valid time for type 1 and is still around when the type changes; storing must
    // write 0 and not the hidden value.
    ASSERT_TRUE(SetControlValue(Type(), "No Reset"));
    EXPECT_FALSE(Time()->IsShown());
    panel->GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[2], 0.0);
    EXPECT_EQ(record.m_param[1], 0.0);
}

TEST_F(FnPrefPanel, TypesTheChoiceLacksAreKept)
{
    CCompChannelSettings record;
    record.m_param[2] = 3; // time constant
    record.m_param[1] = 4;
    panel->SetDialogParameters(&record);
    // An empty selection must not be stored as "No Reset": type 3 and its time 4 both stay,
    // whereas type 2 lost its time on filling.
    EXPECT_EQ(Type()->GetSelection(), wxNOT_FOUND);
    panel->GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[2], 3.0);
    EXPECT_EQ(record.m_param[1], 4.0);
}

} // namespace
