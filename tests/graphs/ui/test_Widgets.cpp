// The clickable text and the bitmap button: a left press is one button click with the control's
// id at its parent, posted after the press handler returned.
#include "graphs/ui/tvxBitmapButton.h"
#include "graphs/ui/wxClickText.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

using testsupport::RunPendingEvents;

namespace {

struct Window
{
    Window() : frame(new wxFrame(nullptr, wxID_ANY, wxT("widgets"), wxPoint(0, 0), wxSize(400, 300)))
    {
        panel = new wxPanel(frame);
        frame->Show();
        frame->Raise();
        RunPendingEvents();
        panel->SetSize(frame->GetClientSize());
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(frame));
    }
    ~Window()
    {
        frame->Destroy();
        RunPendingEvents();
    }
    wxFrame* frame;
    wxPanel* panel;
};

struct Clicks
{
    Clicks(wxWindow* parent, int id)
    {
        parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { ids.push_back(e.GetId()); }, id);
    }
    std::vector<int> ids;
};

void Send(wxWindow* w, wxEventType type)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(3, 3));
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

// Each control type, with mouse events sent directly.
template <typename Make>
void CheckClicks(Make make)
{
    Window w;
    const int id = 12331;
    wxWindow* control = make(w.panel, id);
    control->Move(20, 20);
    RunPendingEvents();
    Clicks clicks(w.panel, id);

    Send(control, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(clicks.ids.empty()); // posted, not sent from inside the press handler
    RunPendingEvents();
    EXPECT_EQ(clicks.ids, std::vector<int>{id});

    // A double click counts only its first press; right clicks and releases give nothing.
    for (wxEventType type : {wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK})
        Send(control, type);
    RunPendingEvents();
    EXPECT_EQ(clicks.ids.size(), 1u);

}

} // namespace

TEST(ClickText, LeftPressIsOneButtonClick)
{
    CheckClicks([](wxWindow* parent, int id) { return new wxClickText(parent, id, wxT("Click here")); });
}

TEST(BitmapButton, LeftPressIsOneButtonClickAndKeepsItsMaskedBitmap)
{
    CheckClicks([](wxWindow* parent, int id) {
        wxBitmap bitmap(16, 16);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
        }
        return new tvxBitmapButton(parent, id, bitmap, wxDefaultPosition, wxSize(16, 16));
    });

    Window w;
    wxBitmap bitmap(20, 20);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxBLUE_BRUSH);
        dc.SetPen(*wxBLUE_PEN);
        dc.DrawRectangle(0, 0, 10, 20);
    }
    bitmap.SetMask(new wxMask(bitmap, *wxGREEN));
    auto* button = new tvxBitmapButton(w.panel, 12000, bitmap, wxPoint(30, 30), wxSize(20, 20));
    EXPECT_EQ(button->GetName(), "panel");
    // The button paints its own copy of the bitmap, mask included.
    EXPECT_TRUE(button->GetBitmap().IsOk());
    EXPECT_NE(button->GetBitmap().GetMask(), nullptr);
    EXPECT_EQ(button->GetBitmap().GetWidth(), 20);
}
