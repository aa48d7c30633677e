// The picture of a window's client area as the toolkit draws it into memory: whatever lies over
// the window on the screen at that moment (a menu still closing, another window, a part the
// screen has not yet redrawn) is not in it.
#pragma once

#include <wx/gdicmn.h>

class wxBitmap;
class wxImage;
class wxWindow;

// The whole of `window` (a frame with its menu, tool and status bars) as the toolkit draws it
// into memory, and where its top-left pixel lies on the screen (inside a window manager's title
// bar and border). False when the toolkit cannot draw it so.
bool DrawWindowOffScreen(wxWindow& window, wxImage& picture, wxPoint& origin);

// False when the toolkit cannot draw the window so (not realised, hidden or without a size); the
// caller then copies the screen.
bool DrawClientOffScreen(wxWindow& window, wxBitmap& picture);
