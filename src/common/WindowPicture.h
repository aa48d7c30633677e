// A window that draws through something a screen grab cannot see (an OpenGL canvas, for one)
// offers its own picture here, so whoever copies a window's content can paste the child's picture
// over the grabbed area.
#pragma once

class wxImage;

class IWindowPicture
{
public:
    virtual ~IWindowPicture() = default;
    // The window's current content at its client size; false when it has none to give.
    virtual bool GetWindowPicture(wxImage& picture) = 0;
};
