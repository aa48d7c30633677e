/*
 * Builds a picture of a panel in two layers: the screen's pixels over the panel's client area,
 * then the pictures its shown descendants offer, found by a recursive walk.
 */
#include "graphs/ui/PanelPicture.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include "common/WindowPicture.h"

namespace {

void PasteOfferedPictures(wxWindow& window, wxDC& target, const wxPoint& origin)
{
    for (wxWindow* child : window.GetChildren()) {
        // A hidden child drops out together with its whole subtree.
        if (!child->IsShown())
            continue;
        if (auto* offering = dynamic_cast<IWindowPicture*>(child)) {
            wxImage picture;
            if (offering->GetWindowPicture(picture) && picture.IsOk()) {
                const wxPoint at = child->ClientToScreen(wxPoint(0, 0)) - origin;
                target.DrawBitmap(wxBitmap(picture), at.x, at.y, false);
            }
            // The walk stops at an offering child, even when it gave no picture.
            continue;
        }
        PasteOfferedPictures(*child, target, origin);
    }
}

} // namespace

wxBitmap ComposePanelPicture(wxWindow& panel)
{
    panel.Refresh();
    // Update paints at once, so the screen is read only after the repaint.
    panel.Update();
    const wxSize size = panel.GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    wxBitmap picture(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC target(picture);
    const wxPoint origin = panel.ClientToScreen(wxPoint(0, 0));
    wxScreenDC screen;
    target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    PasteOfferedPictures(panel, target, origin);
    target.SelectObject(wxNullBitmap);
    return picture;
}
