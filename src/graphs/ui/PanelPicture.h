// The picture of a panel that holds OpenGL canvases.
//
// Reading a window's own device context back is unreliable on GTK3, and a GL canvas is not in it
// at all: the panel is taken from the screen as shown (its axes, labels and buttons), and every
// shown child window that offers its own picture (common/WindowPicture.h) is drawn over it.
#pragma once

#include <wx/bitmap.h>

class wxWindow;

// Repaints `panel`, then composes its client area; the null bitmap for a panel of no size.
wxBitmap ComposePanelPicture(wxWindow& panel);
