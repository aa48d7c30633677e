// A picture of a window as the user sees it. Copying a window through a client DC is unreliable
// on GTK3, so the window's client area is taken from the screen (X11, Xvfb included); canvases
// drawn by OpenGL are then painted over their places from their own pictures.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

class wxWindow;

struct ScreenGrabOverlay
{
    wxWindow* window = nullptr; // a descendant of the grabbed window
    wxBitmap picture;           // drawn at the descendant's client origin; skipped when not valid
};

// The client area of `window` from the screen with the overlays drawn over it; an invalid bitmap
// when the client area is empty.
wxBitmap GrabClientArea(wxWindow* window, const std::vector<ScreenGrabOverlay>& overlays);
