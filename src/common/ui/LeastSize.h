// Controls that GTK draws in no less than their best size: a spin button (its field and both
// buttons) or a scroll bar given less asks its parts for negative sizes, draws them cut off and
// says so on the console.
#pragma once

#include <wx/window.h>

// Gives `window` the size `wanted` (-1 keeps the toolkit's) on each side where the toolkit can draw
// it so, and leaves the other sides to the toolkit's best size, which also follows later changes
// of the control (a wider range of a spin control).
inline void SetSizeAtLeastBest(wxWindow* window, const wxSize& wanted)
{
    const wxSize best = window->GetBestSize();
    window->SetInitialSize(wxSize(wanted.x >= best.x ? wanted.x : -1, wanted.y >= best.y ? wanted.y : -1));
}
