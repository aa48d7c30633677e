// A window that paints one bitmap (with its mask) and reports a left press as a button click with
// its id, posted to itself.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class tvxBitmapButton : public wxWindow
{
public:
    tvxBitmapButton(wxWindow* parent, wxWindowID id, wxBitmap bitmap, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);

    void OnPaint(wxPaintEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    const wxBitmap& GetBitmap() const { return m_bitmap; }

private:
    wxBitmap m_bitmap;

    wxDECLARE_EVENT_TABLE();
};
