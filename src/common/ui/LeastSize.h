// Controls that GTK draws in no less than their best size: a spin button (its field and both
// buttons) or a scroll bar given less asks its parts for negative sizes, draws them cut off and
// says so on the console.
#pragma once

#include <wx/spinctrl.h>
#include <wx/window.h>

// Gives `window` the size `wanted` (-1 keeps the toolkit's) on each side where the toolkit can draw
// it so, and leaves the other sides to the toolkit's best size, which also follows later changes
// of the control (a wider range of a spin control).
inline void SetSizeAtLeastBest(wxWindow* window, const wxSize& wanted)
{
    const wxSize best = window->GetBestSize();
    window->SetInitialSize(wxSize(wanted.x >= best.x ? wanted.x : -1, wanted.y >= best.y ? wanted.y : -1));
}

// A whole-number spin control with arrow keys, `lo` to `hi`, showing `value`, `width` pixels wide
// where the toolkit can draw it so (-1: the toolkit's width).
inline wxSpinCtrl* NewIntSpin(wxWindow* parent, wxWindowID id, int lo, int hi, int value, int width = -1)
{
    auto* spin = new wxSpinCtrl(parent, id, wxString::Format(wxT("%d"), value), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, lo, hi, value);
    SetSizeAtLeastBest(spin, wxSize(width, -1));
    return spin;
}
