// The input-mode manager dialogs under a display, opened as the main chart's "Input Manager..."
// opens them (through the program's chart dialogs) and answered through the dialog hook.
#include "devices/Gen2Tables.h"
#include "devices/ui/CInputManager.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include <string>
#include <vector>

namespace {

using testsupport::ClickButton;
using testsupport::CDialogHook;
using testsupport::ExpectDialog;
using testsupport::FindControl;
using testsupport::SetControlValue;

// Takes the names and gains from the Crane table and sets the filters separately, with options 0.
// The result has five entries with DC at index 0, and the indices checked in the tests rest on
// that.
std::vector<CChannelMode> CraneModesPlusEditable()
{
    std::vector<CChannelMode> modes;
    for (const gen2::ModeEntry& e : gen2::CraneBioModes()) {
        CChannelMode mode(e.mode);
        mode.SetFilterAndOptions(static_cast<float>(e.high_pass), static_cast<float>(e.low_pass), 0);
        modes.push_back(mode);
    }
    return modes; // the fifth Crane mode is past the four built-in ones: editable
}

wxComboBox* Combo(wxDialog& dialog, int id)
{
    auto* combo = FindControl<wxComboBox>(dialog, id);
    // An ASSERT cannot be used in a function that returns a value, so a missing box is reported
    // with its id and the null pointer still goes back to the caller.
    EXPECT_NE(combo, nullptr) << id;
    return combo;
}

std::vector<std::string> ComboTexts(wxComboBox* combo)
{
    std::vector<std::string> texts;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        texts.push_back(combo->GetString(i).utf8_string());
    return texts;
}

class InputManagerDialogTest : public ::testing::Test
{
protected:
    testsupport::ScopedDialogExpectations expectations;
    CWxChartDialogs dialogs;
    // Each test gets a new fixture object and so a fresh list; deleting a mode in one test cannot
    // affect the next.
    std::vector<CChannelMode> modes = CraneModesPlusEditable();
};

} // namespace

TEST_F(InputManagerDialogTest, OkHandsBackTheEditedModesAndTheChosenMode)
{
    std::vector<CChannelMode> edited;
    // A value no mode index can have, so the later check for 4 proves that the call wrote it.
    int chosen = -7;
    ExpectDialog("Input Manager", [](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<CInputManagerCraneBio*>(&dialog), nullptr);
        // The built-in DC mode shows its own values only.
        EXPECT_EQ(ComboTexts(Combo(dialog, CInputManagerBase::ID_HP_COMBO)), std::vector<std::string>{"DC"});
        EXPECT_EQ(ComboTexts(Combo(dialog, CInputManagerBase::ID_RANGE_COMBO)), std::vector<std::string>{"1000.0"});
        // The editable fifth mode: every value, the AC ranges of 0.3 Hz.
        ASSERT_TRUE(SetControlValue(Combo(dialog, CInputManagerBase::ID_MODE_COMBO), "0.3-30Hz  2.5mV"));
        wxComboBox* range = Combo(dialog, CInputManagerBase::ID_RANGE_COMBO);
        EXPECT_EQ(range->GetCount(), 8u);
        EXPECT_EQ(range->GetStringSelection(), "2.5");
        // The client data of a range entry is its index in the gain table, kept as a pointer-sized
        // integer; hence the cast before comparing.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(range->GetClientData(7)), 7);
        EXPECT_EQ(Combo(dialog, CInputManagerBase::ID_LP_COMBO)->GetCount(), 30u);
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "input_manager.png"));
        // DC from the eighth AC range: the last DC range.
        ASSERT_TRUE(SetControlValue(Combo(dialog, CInputManagerBase::ID_HP_COMBO), "DC"));
        EXPECT_EQ(range->GetCount(), 7u);
        EXPECT_EQ(range->GetStringSelection(), "10.0");
        ASSERT_TRUE(SetControlValue(Combo(dialog, CInputManagerBase::ID_LP_COMBO), "500"));
        // Save writes the shown values into the fifth mode. It comes before New so that both that
        // mode and its copy end up with gain 6.
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_SAVE));

        // A copy of the saved values under a new name; a cancelled and an empty Rename change nothing.
        testsupport::ExpectTextEntry("copy", {.preset = "new mode", .caption = "Create Input Mode"});
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_NEW));
        testsupport::ExpectTextEntryCancel({.preset = "copy", .caption = "Rename Input Mode"});
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_RENAME));
        testsupport::ExpectTextEntry("", {.preset = "copy", .caption = "Rename Input Mode"});
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_RENAME));
        wxComboBox* mode = Combo(dialog, CInputManagerBase::ID_MODE_COMBO);
        EXPECT_EQ(mode->GetCount(), 6u);
        EXPECT_EQ(mode->GetStringSelection(), "copy");

        // Delete asks; only Yes erases.
        testsupport::ExpectMessageBox(wxID_NO, {.message = "Are you sure you want to delete copy?",
                                                .caption = "Delete Input Mode"});
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_DELETE));
        EXPECT_EQ(mode->GetCount(), 6u);
        // Deleting DC at index 0 moves the later modes down by one: the edited mode goes from 4 to
        // 3 and the copy from 5 to 4. The selection stays at index 0, now a different mode.
        ASSERT_TRUE(SetControlValue(mode, "DC"));
        testsupport::ExpectMessageBox(wxID_YES, {.message = "Are you sure you want to delete DC?"});
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_DELETE));
        EXPECT_EQ(mode->GetCount(), 5u);
        EXPECT_EQ(mode->GetSelection(), 0);
        // The mode selected when OK is pressed is the one handed back as chosen, so the copy is
        // picked again after the deletion moved the selection.
        ASSERT_TRUE(SetControlValue(mode, "copy"));
    }, wxID_OK);
    ASSERT_TRUE(dialogs.InputManager(nullptr, modes, 0, 2, edited, chosen));
    ASSERT_EQ(edited.size(), 5u);
    EXPECT_EQ(chosen, 4);
    EXPECT_EQ(edited[4].m_name, "copy");
    EXPECT_EQ(edited[4].m_gain, 6); // 10.0 of the DC table
    EXPECT_EQ(edited[4].m_high_pass, 0);
    EXPECT_EQ(edited[4].m_low_pass, 500);
    EXPECT_EQ(edited[3].m_name, "0.3-30Hz  2.5mV");
    EXPECT_EQ(edited[3].m_gain, 6); // stored by Save before the copy was made
    EXPECT_EQ(edited[0].m_name, "0.3-30Hz 5mV");
}

TEST_F(InputManagerDialogTest, CancelLeavesTheCallersModes)
{
    const std::vector<CChannelMode> before = modes;
    std::vector<CChannelMode> edited;
    int chosen = 3;
    ExpectDialog("Input Manager", [](wxDialog& dialog) {
        // The deletion is confirmed with Yes, so the dialog's own list does change before Cancel
        // discards it.
        testsupport::ExpectMessageBox(wxID_YES);
        ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_DELETE));
    }, wxID_CANCEL);
    EXPECT_FALSE(dialogs.InputManager(nullptr, modes, 1, 2, edited, chosen));
    EXPECT_EQ(modes.size(), before.size());
    EXPECT_TRUE(edited.empty());
    // On Cancel both outputs keep what the caller put in them: the empty list and the 3.
    EXPECT_EQ(chosen, 3);
}

TEST_F(InputManagerDialogTest, PlainManagerStoresTheRangeAsThousandOverRange)
{
    Channel_Mode plain;
    plain.m_name = "plain";
    // Here the gain is a factor and not a table index: 1000 / 80 gives the range 12.5 shown below,
    // and choosing 25.0 stores 1000 / 25 = 40.
    plain.m_gain = 80;
    std::vector<CChannelMode> list{CChannelMode(plain)};
    // The last argument sets the options; the 1 shows up as a ticked driven-ground box, and
    // clearing the box saves 0.
    list[0].SetFilterAndOptions(30, 100, 1);
    CInputManager dialog(nullptr, wxID_ANY, wxT("Input Manager"));
    // The dialog is never run modally in this test. It is filled directly, and its handlers are
    // driven by the helper calls that follow.
    dialog.UpdateDialogWithData(list, 0);
    EXPECT_EQ(Combo(dialog, CInputManagerBase::ID_RANGE_COMBO)->GetStringSelection(), "12.5");
    auto* ground = FindControl<wxCheckBox>(dialog, CInputManagerBase::ID_DRIVEN_GROUND);
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->GetValue());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "input_manager_plain.png"));
    ASSERT_TRUE(SetControlValue(Combo(dialog, CInputManagerBase::ID_RANGE_COMBO), "25.0"));
    ASSERT_TRUE(SetControlValue(ground, "0"));
    // Not stored until Save.
    EXPECT_EQ((*dialog.GetDataFromDialog())[0].m_gain, 80);
    ASSERT_TRUE(ClickButton(dialog, CInputManagerBase::ID_SAVE));
    // Refers to the list inside the dialog, so it may be used only while the dialog exists.
    const std::vector<CChannelMode>& saved = *dialog.GetDataFromDialog();
    EXPECT_EQ(saved[0].m_gain, 40);
    EXPECT_EQ(saved[0].m_options, 0u);
    EXPECT_EQ(dialog.m_current_mode, 0);
    // Looks the class up by name in the wxWidgets run-time type registry, which works only if the
    // class is registered there.
    EXPECT_STREQ(wxClassInfo::FindClass(wxT("CInputManager"))->GetClassName(), wxT("CInputManager"));
    dialog.Destroy();
}
