// The mouse wheel over a control whose value it would change (a spin control, a choice, a combo
// box, a slider) changes that value only while the control has the keyboard focus. Over one
// that has not, the wheel scrolls the page the control lies on, as it does over the labels
// beside it: scrolling down a settings page never changes a setting on the way. One filter of
// the toolkit's events does this for every window of the program.
#pragma once

#include <wx/eventfilter.h>

class wxWindow;

class CWheelFocusFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override;

    // Adds the program's one filter to the toolkit (a second call does nothing); the application
    // and the window tests call it when they start.
    static void Install();
    // The control whose value a wheel turned over `window` would change (the window itself or the
    // control it is part of), or null.
    static wxWindow* ValueControl(wxWindow* window);
};
