/*
 * Draws a button by hand and turns mouse presses and releases into two kinds of command. The mouse
 * handlers keep two flags, hover and label pressed, and ask for a repaint; OnPaint derives the
 * border from them. IsOnArrow, the best size and OnPaint all rest on the same arrow width, so what
 * is drawn matches what is clicked and measured. Create must have succeeded before the button is
 * used, since the arrow part is read from the window's style.
 */
#include "common/ui/mmMultiButton.h"

#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(mmEVT_DROP_TOGGLE, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(mmMultiButton, wxControl);

namespace {
constexpr int PADDING = 4;
}

mmMultiButton::mmMultiButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxBitmap& bitmap,
                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, label, bitmap, pos, size, style);
}

bool mmMultiButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxBitmap& bitmap,
                           const wxPoint& pos, const wxSize& size, long style)
{
    // The arrow sits at the right edge and the content is centred in height, so a resize moves
    // both and needs a full repaint.
    if (!wxControl::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, wxDefaultValidator,
                           wxT("mmMultiButton")))
        return false;
    m_label = label;
    wxControl::SetLabel(label);
    m_bitmap = bitmap;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Comes after the label and bitmap are stored, because the best size is measured from them.
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &mmMultiButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &mmMultiButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click; unbound, that click would be
    // lost.
    Bind(wxEVT_LEFT_DCLICK, &mmMultiButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &mmMultiButton::OnLeftUp, this);
    Bind(wxEVT_ENTER_WINDOW, &mmMultiButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &mmMultiButton::OnLeave, this);
    return true;
}

void mmMultiButton::SetLabel(const wxString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    wxControl::SetLabel(label);
    InvalidateBestSize();
    Refresh();
}

void mmMultiButton::SetBitmap(const wxBitmap& bitmap)
{
    m_bitmap = bitmap;
    InvalidateBestSize();
    Refresh();
}

bool mmMultiButton::IsOnArrow(const wxPoint& point) const
{
    if (!HasDropDown())
        return false;
    const wxSize size = GetClientSize();
    // A button 80 pixels wide has its arrow part at x 66 to 79.
    return point.x >= size.x - ARROW_WIDTH && point.x < size.x && point.y >= 0 && point.y < size.y;
}

wxSize mmMultiButton::DoGetBestClientSize() const
{
    wxClientDC dc(const_cast<mmMultiButton*>(this));
    dc.SetFont(GetFont());
    wxCoord w = 0, h = 0;
    // An empty label still gets the height of one line, measured on a letter whose width is then
    // dropped.
    dc.GetMultiLineTextExtent(m_label.empty() ? wxString(wxT("M")) : m_label, &w, &h);
    if (m_label.empty())
        w = 0;
    if (m_bitmap.IsOk()) {
        w += m_bitmap.GetWidth() + (m_label.empty() ? 0 : PADDING);
        h = std::max<wxCoord>(h, m_bitmap.GetHeight());
    }
    // Text of 40x16 with a 16x16 picture and an arrow gives 40 + 16 + 4 + 8 + 14 = 82 wide and 16
    // + 8 = 24 high.
    w += 2 * PADDING + (HasDropDown() ? ARROW_WIDTH : 0);
    h += 2 * PADDING;
    return wxSize(w, h);
}

void mmMultiButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour background = GetBackgroundColour();
    dc.SetBrush(wxBrush(background));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxPoint(0, 0), size);

    const bool border = !HasFlag(mmMB_AUTODRAW) || m_hover || m_label_pressed;
    if (border) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(wxPoint(0, 0), size);
    }

    const int labelWidth = size.x - (HasDropDown() ? ARROW_WIDTH : 0);
    int x = PADDING;
    if (m_bitmap.IsOk()) {
        dc.DrawBitmap(m_bitmap, x, (size.y - m_bitmap.GetHeight()) / 2, true);
        x += m_bitmap.GetWidth() + PADDING;
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? GetForegroundColour()
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    // Keeps a long label out of the arrow part; the clipping is lifted before the arrow is drawn,
    // or that would be cut off.
    dc.SetClippingRegion(0, 0, std::max(0, labelWidth), size.y);
    dc.DrawLabel(m_label, wxRect(x, 0, std::max(0, labelWidth - x - PADDING), size.y),
                 wxALIGN_CENTER_VERTICAL | wxALIGN_LEFT);
    dc.DestroyClippingRegion();

    if (HasDropDown()) {
        if (border) {
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
            dc.DrawLine(labelWidth, 2, labelWidth, size.y - 2);
        }
        // A small triangle pointing down, centred in the arrow part.
        const int cx = labelWidth + ARROW_WIDTH / 2;
        const int cy = size.y / 2;
        // At 80x24 the corners are (69, 10), (77, 10) and (73, 14).
        const wxPoint triangle[] = {wxPoint(cx - 4, cy - 2), wxPoint(cx + 4, cy - 2), wxPoint(cx, cy + 2)};
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(IsEnabled() ? GetForegroundColour()
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)));
        dc.DrawPolygon(3, triangle);
    }
}

void mmMultiButton::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    if (IsOnArrow(event.GetPosition())) {
        // The drop command goes out on the press, so the release that follows must not send a
        // button click as well.
        m_label_pressed = false;
        SendCommand(mmEVT_DROP_TOGGLE);
        return;
    }
    m_label_pressed = true;
    Refresh();
}

void mmMultiButton::OnLeftUp(wxMouseEvent& event)
{
    if (!m_label_pressed)
        return;
    m_label_pressed = false;
    Refresh();
    const wxPoint at = event.GetPosition();
    const wxSize size = GetClientSize();
    // Released outside the label part: the click is taken back, as with a native button.
    if (!IsEnabled() || at.x < 0 || at.y < 0 || at.y >= size.y || at.x >= size.x || IsOnArrow(at))
        return;
    SendCommand(wxEVT_BUTTON);
}

void mmMultiButton::OnEnter(wxMouseEvent&)
{
    m_hover = true;
    Refresh();
}

void mmMultiButton::OnLeave(wxMouseEvent&)
{
    // A press that leaves the button is given up.
    m_hover = false;
    // No mouse capture is taken, so a release outside may never arrive here; a press kept alive
    // would turn a later release into a click.
    m_label_pressed = false;
    Refresh();
}

void mmMultiButton::SendCommand(wxEventType type)
{
    wxCommandEvent command(type, GetId());
    command.SetEventObject(this);
    HandleWindowEvent(command);
}
