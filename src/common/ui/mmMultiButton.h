// A small flat button with a text label (and an optional image) and, with mmMB_DROPDOWN, a
// drop-down arrow part on its right. A click on the label part sends wxEVT_BUTTON, a press on the
// arrow part sends mmEVT_DROP_TOGGLE; both carry the button's id and travel up to the parent like
// any command event. The window's background colour fills the button, so a caller can colour it
// to show a state.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>

// Style bits (besides the window's border styles).
inline constexpr long mmMB_DROPDOWN = 0x0010;    // has the arrow part
inline constexpr long mmMB_AUTODRAW = 0x2000;    // flat: the border shows only under the mouse

wxDECLARE_EVENT(mmEVT_DROP_TOGGLE, wxCommandEvent);
#define EVT_MM_DROP_TOGGLE(id, fn) wx__DECLARE_EVT1(mmEVT_DROP_TOGGLE, id, wxCommandEventHandler(fn))

class mmMultiButton : public wxControl
{
public:
    // Width of the arrow part in pixels.
    static constexpr int ARROW_WIDTH = 14;

    mmMultiButton() = default;
    mmMultiButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxBitmap& bitmap = wxNullBitmap,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = mmMB_DROPDOWN | wxBORDER_NONE);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxBitmap& bitmap = wxNullBitmap,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = mmMB_DROPDOWN | wxBORDER_NONE);

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    void SetBitmap(const wxBitmap& bitmap);
    bool HasDropDown() const { return HasFlag(mmMB_DROPDOWN); }
    // True when a point (in client pixels) lies on the arrow part.
    bool IsOnArrow(const wxPoint& point) const;
    bool AcceptsFocus() const override { return false; }
    wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void SendCommand(wxEventType type);

    wxString m_label;
    wxBitmap m_bitmap;
    bool m_label_pressed = false;
    bool m_hover = false;

    wxDECLARE_DYNAMIC_CLASS(mmMultiButton);
    wxDECLARE_NO_COPY_CLASS(mmMultiButton);
};
