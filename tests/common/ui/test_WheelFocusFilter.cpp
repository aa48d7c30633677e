// The mouse wheel over the controls whose value it changes: unfocused, each keeps its value and
// the page it lies on scrolls; focused, it takes the wheel.
#include <string>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "common/ui/CFloatSpin.h"
#include "common/ui/WheelFocusFilter.h"
#include "support/GuiTestSupport.h"

// Puts four value controls on a tall scrolled page and turns the wheel over each while a text
// control holds the focus, expecting the page to move and the values to stay. The spin control is
// then focused and must take a wheel step itself. Each stage waits for placement or focus first,
// since both arrive through events.
TEST(WheelFocusFilter, UnfocusedControlsKeepTheirValuesAndThePageScrolls)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("wheel"));
    auto* page = new wxScrolledWindow(frame, wxID_ANY);
    // A horizontal rate of 0 leaves only vertical scrolling, in units of 5 pixels, which is also
    // the unit GetViewStart reports.
    page->SetScrollRate(0, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(column);
    auto* text = new wxTextCtrl(page, wxID_ANY);
    column->Add(text, 0, wxALL, 4);
    auto* spin = new wxSpinCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                100, 50);
    auto* real = new CFloatSpin(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                100, 20, 2);
    real->SetIncrement(0.1, 2, wxT("%g"));
    real->SetValue(20.9);
    wxArrayString items;
    for (const char* item : {"one", "two", "three"})
        items.Add(item);
    auto* choice = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    // Like the other controls, the choice starts between its limits, so a stray step either way
    // would show.
    choice->SetSelection(1);
    auto* slider = new wxSlider(page, wxID_ANY, 50, 0, 100);
    for (wxWindow* w : std::initializer_list<wxWindow*>{spin, real, choice, slider})
        column->Add(w, 0, wxALL, 4);
    column->AddSpacer(2000); // a page much longer than the window
    frame->SetClientSize(300, 400);
    frame->Show();
    ASSERT_TRUE(testsupport::WaitUntilPlaced(frame));
    text->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == text; }));

    int x = 0, top = 0;
    for (wxWindow* w : std::initializer_list<wxWindow*>{spin, real, choice, slider}) {
        SCOPED_TRACE(w->GetClassInfo()->GetClassName());
        // Back to the top each time, so a view start above 0 can only come from this control's
        // turn.
        page->Scroll(0, 0);
        testsupport::RunPendingEvents();
        ASSERT_TRUE(testsupport::TurnWheelOver(w, 2));
        page->GetViewStart(&x, &top);
        EXPECT_GT(top, 0) << "the page scrolled";
    }
    EXPECT_EQ(spin->GetValue(), 50);
    EXPECT_DOUBLE_EQ(real->GetValue(), 20.9);
    EXPECT_EQ(choice->GetSelection(), 1);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(CWheelFocusFilter::ValueControl(text), nullptr);

    // Clicked into, the spin control takes the wheel's steps.
    page->Scroll(0, 0);
    spin->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        // The focus may land on an inner window of the spin control, so a descendant counts too.
        const wxWindow* focus = wxWindow::FindFocus();
        return focus == spin || (focus && spin->IsDescendant(const_cast<wxWindow*>(focus)));
    }));
    ASSERT_TRUE(testsupport::TurnWheelOver(spin, -1));
    // The turn of -1 is one step up, 50 to 51.
    EXPECT_EQ(spin->GetValue(), 51);
    frame->Destroy();
    testsupport::RunPendingEvents();
}
