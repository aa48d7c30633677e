/*
 * Copies a window's client area off the screen and draws the caller's ready-made pictures over it
 * in list order, so a later overlay covers an earlier one.
 */
#include "graphs/ui/ScreenGrab.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/window.h>

wxBitmap GrabClientArea(wxWindow* window, const std::vector<ScreenGrabOverlay>& overlays)
{
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    wxBitmap picture(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC target(picture);
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    {
        wxScreenDC screen;
        target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    for (const ScreenGrabOverlay& overlay : overlays) {
        if (!overlay.window || !overlay.picture.IsOk())
            continue;
        // The difference of screen positions gives picture coordinates: an overlay at (130, 250)
        // with the origin at (100, 200) lands at (30, 50).
        const wxPoint at = overlay.window->ClientToScreen(wxPoint(0, 0)) - origin;
        target.DrawBitmap(overlay.picture, at.x, at.y, false);
    }
    target.SelectObject(wxNullBitmap);
    return picture;
}
