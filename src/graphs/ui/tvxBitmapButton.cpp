/*
 * Draws a fixed bitmap and turns the press itself, not the release, into a queued wxEVT_BUTTON, so
 * a parent can handle it like any button.
 */
#include "graphs/ui/tvxBitmapButton.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(tvxBitmapButton, wxWindow)
    EVT_LEFT_DOWN(tvxBitmapButton::OnMouseEvent)
wxEND_EVENT_TABLE()

tvxBitmapButton::tvxBitmapButton(wxWindow* parent, wxWindowID id, wxBitmap bitmap, const wxPoint& pos,
                                 const wxSize& size, long style)
    : m_bitmap(bitmap)
{
    // Set before Create, so OnPaint does the whole drawing, background included.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, wxT("panel"));
    Bind(wxEVT_PAINT, &tvxBitmapButton::OnPaint, this);
}

void tvxBitmapButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.Clear();
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, 0, 0, true);
}

void tvxBitmapButton::OnMouseEvent(wxMouseEvent& event)
{
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    // Queued as a copy, so button handlers run after this mouse handler has returned.
    wxPostEvent(this, click);
    event.Skip();
}
