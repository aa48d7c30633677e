// The "Options" page in a test dialog: loading a display settings record into its controls,
// storing them back, the colour chooser, and a picture of the page.
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <gtest/gtest.h>

#include "common/ui/CFloatSpin.h"
#include "prefs/ui/CDsplPrefPanel.h"
#include "model/CDisplaySettings.h"
#include "support/GuiTestSupport.h"

namespace {

using testsupport::FindControl;

// Holds the page in a shown dialog, laid out as it would be for a user, so that tests can reach
// its controls by id and take its picture.
class DsplPrefPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = new wxDialog(nullptr, wxID_ANY, wxT("Preferences"), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        panel = new CDsplPrefPanel(dialog, 15962, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_SUNKEN);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
        dialog->Show();
        testsupport::RunPendingEvents();
    }
    void TearDown() override
    {
        // The panel is a child of the dialog and is deleted with it, so it is not destroyed
        // separately.
        dialog->Destroy();
        testsupport::RunPendingEvents();
    }
    wxWindow* Swatch(int id) { return panel->FindWindow(id); }
    // Sends the button event straight to the swatch. As a command event it travels on up to the
    // panel if the swatch does not handle it, so no mouse input is needed.
    void Click(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(Swatch(id));
        Swatch(id)->GetEventHandler()->ProcessEvent(click);
    }

    wxDialog* dialog = nullptr;
    CDsplPrefPanel* panel = nullptr;
};

// Shown, the page gives each spin control the room its field and buttons need: the toolkit
// logs no squeezed part.
TEST(DsplPrefPanelLayout, SpinControlsGetTheRoomTheyNeed)
{
    // Created before the dialog so that warnings logged during creation and first layout are
    // caught too, which is why this test does not use the fixture.
    testsupport::ToolkitWarningWatch warnings;
    auto* dialog = new wxDialog(nullptr, wxID_ANY, wxT("Preferences"));
    auto* panel = new CDsplPrefPanel(dialog, 15962, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    dialog->SetSizerAndFit(sizer);
    dialog->Show();
    testsupport::RunPendingEvents();
    int spins = 0;
    for (wxWindow* child : panel->GetChildren())
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) {
            // Counted so that the test cannot pass by finding no spin control at all.
            ++spins;
            EXPECT_GE(spin->GetSize().x, spin->GetBestSize().x) << spin->GetId();
        }
    EXPECT_GT(spins, 0);
    EXPECT_TRUE(warnings.m_messages.empty());
    dialog->Destroy();
    testsupport::RunPendingEvents();
}

TEST_F(DsplPrefPanelTest, AFreshRecordShowsItsDefaults)
{
    CDisplaySettings settings;
    // A result of 0 means the record was loaded; the checks below would say nothing without it.
    ASSERT_EQ(panel->SetDisplaySettings(&settings), 0);
    EXPECT_EQ(FindControl<wxComboBox>(*panel, 15986)->GetValue(), wxT("Tab"));
    EXPECT_EQ(FindControl<wxSpinCtrl>(*panel, 15981)->GetValue(), 3);
    EXPECT_EQ(FindControl<wxSpinCtrl>(*panel, 15976)->GetValue(), 5);
    EXPECT_EQ(FindControl<wxSpinCtrl>(*panel, 15979)->GetValue(), 3);
    EXPECT_EQ(FindControl<wxChoice>(*panel, 15985)->GetStringSelection(), wxT("None"));
    auto* list = FindControl<wxListBox>(*panel, 15984);
    // The count is checked first because the loop asks for rows 0 to 19 by index.
    ASSERT_EQ(list->GetCount(), 20u);
    for (unsigned row = 0; row < 20; ++row)
        EXPECT_TRUE(list->IsSelected(static_cast<int>(row))) << row;
    EXPECT_EQ(FindControl<CFloatSpin>(*panel, 15982)->GetValue(), 100000.0);
    EXPECT_EQ(FindControl<CFloatSpin>(*panel, 15983)->GetValue(), 100000.0);
    EXPECT_EQ(Swatch(15965)->GetBackgroundColour(), wxColour(200, 200, 255));
    EXPECT_EQ(Swatch(15968)->GetBackgroundColour(), wxColour(120, 120, 255));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "prefs-options.png"));
}

TEST_F(DsplPrefPanelTest, EveryControlRoundTripsAndOtherFieldsStay)
{
    CDisplaySettings settings;
    // Only bits 0, 1 and 6 are set. List row r stands for bit r + 1, so bit 1 selects row 0
    // ("Periodic") and bit 6 selects row 5 ("Channel Math"); bit 0 has no row.
    settings.m_visible_functions.reset();
    settings.m_visible_functions.set(0);
    settings.m_visible_functions.set(1);
    settings.m_visible_functions.set(6);
    // Loaded as a number and shown as text: 2 appears as "Comma" in the combo box.
    settings.m_data_separator = 2;
    settings.m_analysis_button_index = 3;
    settings.m_grid_color = wxColour(1, 2, 3);
    settings.m_mark_line_color = wxColour(4, 5, 6);
    settings.m_num_minor_divisions = 4;
    settings.m_num_minor_time_divisions = 50;
    settings.m_graph_line_width = 2;
    settings.m_cursor_width = 3;
    settings.m_mark_line_width = 7;
    settings.m_data_precision = 9;
    settings.m_max_online_points = 20000;
    settings.m_language = 87;
    settings.m_tip_index = 5;
    settings.m_grid_x_divisions = 11;
    panel->SetDisplaySettings(&settings);

    auto* list = FindControl<wxListBox>(*panel, 15984);
    EXPECT_TRUE(list->IsSelected(0));
    EXPECT_TRUE(list->IsSelected(5));
    EXPECT_EQ(list->GetString(0), wxT("Periodic"));
    EXPECT_EQ(list->GetString(5), wxT("Channel Math"));
    // Row 1 stands for bit 2, which was cleared above.
    EXPECT_FALSE(list->IsSelected(1));
    EXPECT_EQ(FindControl<wxComboBox>(*panel, 15986)->GetValue(), wxT("Comma"));

    // Starts as a copy with the function bits cut back to bit 0, so the records can be equal again
    // only if the panel puts bits 1 and 6 back from the list selection.
    CDisplaySettings stored = settings;
    stored.m_visible_functions.reset();
    stored.m_visible_functions.set(0);
    panel->GetNewDisplaySettings(&stored);
    EXPECT_TRUE(stored == settings);
    EXPECT_TRUE(stored.m_visible_functions.test(0));

    // "Maximum display points" 12345.6 is stored as 12345; bit 0 stays clear when it was.
    auto* points = FindControl<CFloatSpin>(*panel, 15982);
    ASSERT_TRUE(points->SetValue(12345.6));
    // A record with default values, so the separator and button index checked below can only have
    // come from the controls.
    CDisplaySettings other;
    // Bit 0 is cleared here and was set in the record above: the panel leaves it as it finds it in
    // the record it writes to.
    other.m_visible_functions.reset(0);
    panel->GetNewDisplaySettings(&other);
    EXPECT_EQ(other.m_max_display_points, 12345);
    EXPECT_FALSE(other.m_visible_functions.test(0));
    EXPECT_EQ(other.m_data_separator, 2);
    EXPECT_EQ(other.m_analysis_button_index, 3);
    // The loaded record had language 87, yet this one keeps its default: the panel does not write
    // that field.
    EXPECT_EQ(other.m_language, CDisplaySettings().m_language);
}

TEST_F(DsplPrefPanelTest, TheColourChooserKeepsTheColourOnCancel)
{
    CDisplaySettings settings;
    panel->SetDisplaySettings(&settings);
    for (int id : {15969, 15967, 15968}) {
        const wxColour before = Swatch(id)->GetBackgroundColour();
        testsupport::ScopedDialogExpectations expect;
        // Registered anew for each swatch, before the click, because the chooser opens and is
        // cancelled while the click is being handled.
        testsupport::ExpectDialog("Choose the color", nullptr, wxID_CANCEL);
        Click(id);
        EXPECT_EQ(Swatch(id)->GetBackgroundColour(), before) << id;
    }
    CDisplaySettings stored;
    // A colour the panel never held. Storing must replace it with the default grid colour that was
    // loaded, which shows that the panel writes its colours and that the cancelled choosers did
    // not alter this one.
    stored.m_grid_color = wxColour(9, 9, 9);
    panel->GetNewDisplaySettings(&stored);
    EXPECT_EQ(stored.m_grid_color, CDisplaySettings().m_grid_color);
}

} // namespace
