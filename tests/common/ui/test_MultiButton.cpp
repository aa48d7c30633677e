// The multi-state button: its two parts, its label and its background colour.
#include "common/ui/mmMultiButton.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <chrono>
#include <vector>

namespace {

// Counts what reaches the parent, bound through a static event table as the frames bind it.
class CButtonParent : public wxPanel
{
public:
    explicit CButtonParent(wxWindow* parent) : wxPanel(parent) {}
    std::vector<std::string> m_events;

private:
    void OnClick(wxCommandEvent& e) { m_events.push_back("click " + std::to_string(e.GetId())); }
    void OnDrop(wxCommandEvent& e) { m_events.push_back("drop " + std::to_string(e.GetId())); }
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(CButtonParent, wxPanel)
    EVT_BUTTON(11156, CButtonParent::OnClick)
    EVT_MM_DROP_TOGGLE(11156, CButtonParent::OnDrop)
wxEND_EVENT_TABLE()

void Mouse(wxWindow& w, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(&w);
    w.HandleWindowEvent(event);
}

void Click(wxWindow& w, wxPoint down, wxPoint up)
{
    Mouse(w, wxEVT_LEFT_DOWN, down.x, down.y);
    Mouse(w, wxEVT_LEFT_UP, up.x, up.y);
}

struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(0, 0), wxSize(300, 120));
        parent = new CButtonParent(frame);
        button = new mmMultiButton(parent, 11156, "Seq:Off", wxNullBitmap, wxPoint(10, 10), wxSize(120, 24));
        frame->Show();
        testsupport::RunPendingEvents();
    }
    void TearDown() override
    {
        frame->Destroy();
        testsupport::RunPendingEvents();
    }
    wxFrame* frame = nullptr;
    CButtonParent* parent = nullptr;
    mmMultiButton* button = nullptr;
};

} // namespace

TEST_F(Fixture, LabelPartClicksAndArrowPartToggles)
{
    const int arrowX = 120 - mmMultiButton::ARROW_WIDTH / 2;
    Click(*button, {20, 12}, {25, 12});
    Mouse(*button, wxEVT_LEFT_DOWN, arrowX, 12);
    Mouse(*button, wxEVT_LEFT_UP, arrowX, 12);
    EXPECT_EQ(parent->m_events, (std::vector<std::string>{"click 11156", "drop 11156"}));

    // A press on the label released on the arrow, or outside, is taken back.
    parent->m_events.clear();
    Click(*button, {20, 12}, {arrowX, 12});
    Click(*button, {20, 12}, {200, 12});
    EXPECT_TRUE(parent->m_events.empty());

    // A disabled button sends nothing.
    button->Disable();
    Click(*button, {20, 12}, {20, 12});
    Mouse(*button, wxEVT_LEFT_DOWN, arrowX, 12);
    EXPECT_TRUE(parent->m_events.empty());
}

TEST_F(Fixture, WithoutTheArrowStyleTheWholeButtonClicks)
{
    auto* plain = new mmMultiButton(parent, 11156, "Plain", wxNullBitmap, wxPoint(10, 50), wxSize(120, 24), 0);
    EXPECT_FALSE(plain->HasDropDown());
    Click(*plain, {118, 12}, {118, 12});
    EXPECT_EQ(parent->m_events, (std::vector<std::string>{"click 11156"}));
}

TEST_F(Fixture, LabelAndBestSize)
{
    EXPECT_EQ(button->GetLabel(), "Seq:Off");
    const int shortWidth = button->GetBestSize().x;
    button->SetLabel("Default View with a long name");
    EXPECT_EQ(button->GetLabel(), "Default View with a long name");
    EXPECT_GT(button->GetBestSize().x, shortWidth);
}

TEST_F(Fixture, BackgroundColourFillsTheButton)
{
    button->SetBackgroundColour(wxColour(255, 0, 0));
    button->Refresh();
    // The X server maps and places the frame in its own time; the button is drawn in a frame of
    // its window after that.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(button));
    wxBitmap grab(4, 4);
    {
        wxScreenDC screen;
        wxMemoryDC target(grab);
        const wxPoint at = button->ClientToScreen(wxPoint(2, 2));
        target.Blit(0, 0, 4, 4, &screen, at.x, at.y);
    }
    const wxImage image = grab.ConvertToImage();
    EXPECT_EQ(image.GetRed(1, 1), 255);
    EXPECT_EQ(image.GetGreen(1, 1), 0);
    EXPECT_EQ(image.GetBlue(1, 1), 0);
}
