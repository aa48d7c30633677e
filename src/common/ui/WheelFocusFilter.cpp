/*
 * Looks at events before the windows get them and takes wheel events away from value controls
 * without the focus. FilterEvent asks ValueControl which control the wheel would change, compares
 * it with the focused window, and hands the turn to ScrollPageAround if the focus lies elsewhere.
 * Install has to run once before any of this takes effect.
 */
#include "common/ui/WheelFocusFilter.h"

#include <cmath>

#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>

namespace {

bool ChangesWithTheWheel(const wxWindow* w)
{
    return dynamic_cast<const wxSpinCtrl*>(w) || dynamic_cast<const wxSpinCtrlDouble*>(w) ||
           dynamic_cast<const wxSpinButton*>(w) || dynamic_cast<const wxChoice*>(w) ||
           dynamic_cast<const wxComboBox*>(w) || dynamic_cast<const wxComboCtrl*>(w) ||
           dynamic_cast<const wxSlider*>(w);
}

// Scrolls the nearest scrolled window around `control` as the wheel would scroll it.
void ScrollPageAround(wxWindow* control, const wxMouseEvent& wheel)
{
    if (wheel.GetWheelDelta() == 0)
        return;
    for (wxWindow* w = control->GetParent(); w; w = w->GetParent()) {
        if (auto* page = dynamic_cast<wxScrollHelper*>(w)) {
            const double notches = static_cast<double>(wheel.GetWheelRotation()) / wheel.GetWheelDelta();
            // With a delta of 120 and 3 lines per action, a rotation of -120 gives -3 lines, so a
            // view at 10 moves down to 13.
            const int lines = static_cast<int>(std::lround(notches * wheel.GetLinesPerAction()));
            int x = 0;
            int y = 0;
            page->GetViewStart(&x, &y);
            // A wheel turned away from the user (a positive rotation) shows what lies above.
            if (wheel.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
                x = std::max(0, x + lines);
            else
                y = std::max(0, y - lines);
            page->Scroll(x, y);
            return;
        }
        // The search ends at the dialog or frame, so a page in a window behind it stays put.
        if (w->IsTopLevel())
            return;
    }
}

} // namespace

wxWindow* CWheelFocusFilter::ValueControl(wxWindow* window)
{
    // A control made of several windows (a combo box's button and text) reports the wheel on
    // one of its parts.
    for (int depth = 0; window && depth < 3 && !window->IsTopLevel(); ++depth, window = window->GetParent())
        if (ChangesWithTheWheel(window))
            return window;
    return nullptr;
}

int CWheelFocusFilter::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() != wxEVT_MOUSEWHEEL)
        return Event_Skip;
    wxWindow* control = ValueControl(dynamic_cast<wxWindow*>(event.GetEventObject()));
    if (!control)
        return Event_Skip;
    const wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit in a part, such as a combo box's text, so descendants count too.
    if (focus && (focus == control || control->IsDescendant(const_cast<wxWindow*>(focus))))
        return Event_Skip;
    ScrollPageAround(control, static_cast<wxMouseEvent&>(event));
    // Taken away even if no page was found; the control would otherwise change its value.
    return Event_Processed;
}

void CWheelFocusFilter::Install()
{
    // Never deleted: the toolkit keeps the bare pointer and calls it for as long as events run.
    static CWheelFocusFilter* filter = [] {
        auto* f = new CWheelFocusFilter;
        wxEvtHandler::AddFilter(f);
        return f;
    }();
    static_cast<void>(filter);
}
