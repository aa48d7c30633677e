// The size a window opens at: never below its least size, never beyond the screen, and whole on
// the screen; and the least size holds against a drag.
#include "common/ui/DialogCreation.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// A dialog whose controls need 400 x 300 at least.
class SizedDialog : public wxDialog
{
public:
    SizedDialog() : wxDialog(nullptr, wxID_ANY, wxT("Sized"), wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300));
        column->Add(text, 1, wxEXPAND);
        column->Add(new wxButton(this, wxID_OK, wxT("OK")), 0, wxALIGN_RIGHT);
        SetSizerAndFit(column);
    }
};

} // namespace

TEST(OpeningSize, AStoredSizeBelowTheLeastOpensAtTheLeastAndOneBeyondTheScreenWithinIt)
{
    SizedDialog dialog;
    const wxSize least = dialog.GetMinSize();
    ASSERT_GE(least.x, 400);
    ASSERT_GE(least.y, 300);
    const wxRect screen = wxDisplay(&dialog).GetClientArea();

    struct Case
    {
        wxSize stored;
        wxSize expected;
    } cases[] = {
        {wxSize(50, 40), least},                                          // both sides below
        {wxSize(least.x + 100, 10), wxSize(least.x + 100, least.y)},      // one side below
        {wxSize(least.x + 30, least.y + 20), wxSize(least.x + 30, least.y + 20)}, // kept
        {wxSize(5000, 4000), screen.GetSize()},                          // beyond the screen
        {wxSize(-1, 5000), wxSize(least.x, screen.height)},              // the window's own width
    };
    for (const Case& c : cases) {
        dialog.SetSize(least);
        SetOpeningSize(dialog, c.stored);
        EXPECT_EQ(dialog.GetSize(), c.expected) << c.stored.x << "x" << c.stored.y;
    }

    // Placed partly off the screen, it is moved onto it whole.
    dialog.SetPosition(wxPoint(screen.GetRight() - 50, screen.GetBottom() - 50));
    SetOpeningSize(dialog, wxSize(600, 500));
    EXPECT_TRUE(screen.Contains(dialog.GetRect()));
}

TEST(OpeningSize, ALeastSizeBeyondTheScreenIsShrunkToIt)
{
    SizedDialog dialog;
    dialog.SetMinSize(wxSize(9000, 7000));
    SetOpeningSize(dialog);
    const wxRect screen = wxDisplay(&dialog).GetClientArea();
    EXPECT_EQ(dialog.GetMinSize(), screen.GetSize());
    EXPECT_EQ(dialog.GetSize(), screen.GetSize());
    EXPECT_TRUE(screen.Contains(dialog.GetRect()));
}

TEST(OpeningSize, ADragBelowTheLeastSizeStopsAtIt)
{
    SizedDialog dialog;
    SetOpeningSize(dialog, wxSize(600, 500));
    dialog.Show();
    ASSERT_TRUE(testsupport::WaitUntilPlaced(&dialog));
    dialog.SetSize(wxSize(120, 90));
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(&dialog));
    EXPECT_GE(dialog.GetSize().x, dialog.GetMinSize().x);
    EXPECT_GE(dialog.GetSize().y, dialog.GetMinSize().y);
    testsupport::ExpectNothingCutOff(dialog, "sized dialog");
}
