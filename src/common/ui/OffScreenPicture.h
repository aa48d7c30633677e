// The picture of a window's client area as the toolkit draws it into memory: whatever lies over
// the window on the screen at that moment (a menu still closing, another window, a part the
// screen has not yet redrawn) is not in it.
#pragma once

class wxBitmap;
class wxWindow;

// False when the toolkit cannot draw the window so (not realised, hidden or without a size); the
// caller then copies the screen.
bool DrawClientOffScreen(wxWindow& window, wxBitmap& picture);
