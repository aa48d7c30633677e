/*
 * Draws a chart axis with ticks, labels and title, and lets the user change its scale with the
 * mouse or a pop-up menu. Settings go into m_ticks; UpdateLabels computes the ticks for the window
 * size and draws them into m_bitmap, which OnPaint copies to the screen. A drag, a zoom or the
 * scale dialog changes the maximum and minimum in m_ticks and posts an event, without redrawing
 * the axis. The new labels appear at the next UpdateLabels, for instance when the listener calls
 * SetTitleAndScaling.
 */
#include "graphs/ui/CAxisPanel.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "common/Events.h"
#include "datamodule/CDataModule.h"
#include "graphs/ui/CSetScaleDlg.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAxisPanel, wxPanel);

wxBEGIN_EVENT_TABLE(CAxisPanel, wxPanel)
    EVT_PAINT(CAxisPanel::OnPaint)
    EVT_SIZE(CAxisPanel::OnSize)
    EVT_MOUSE_EVENTS(CAxisPanel::OnMouseEvent)
    EVT_MENU(ID_SCALE_SET_SCALE, CAxisPanel::OnSetScale)
    EVT_MENU(ID_SCALE_PREFERRED, CAxisPanel::OnSetPreferedScale)
    EVT_MENU(ID_SCALE_ZOOM_IN, CAxisPanel::OnZoomIn)
    EVT_MENU(ID_SCALE_AUTOSCALE, CAxisPanel::OnAutoScale)
    EVT_MENU(ID_SCALE_ZOOM_OUT, CAxisPanel::OnZoomOut)
wxEND_EVENT_TABLE()

CAxisPanel::CAxisPanel()
{
    // Sets the fields only; there is no window until Create is called.
    Init(wxSize(100, 20));
}

CAxisPanel::CAxisPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Init(size);
    // OnPaint covers the whole area, so wx need not erase the background first, which would
    // flicker. Init runs before Create because creating the window may already send a size event,
    // and that leads to UpdateLabels.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, wxT("panel"));
}

void CAxisPanel::Init(const wxSize& size)
{
    m_width = size.x;
    m_height = size.y;
    m_ticks.m_label_format = wxT("%g");
    m_ticks.m_orientation = 0;
    m_ticks.m_minor_divisions = 2;
    m_ticks.m_max = 5.0;
    m_ticks.m_min = -5.0;
}

// Sets the scale and also makes it the preferred one. Drags and zooms leave the preferred pair
// alone, so OnSetPreferedScale can return to it. The tick settings are all in place before
// UpdateLabels, which computes from them.
void CAxisPanel::SetTitleAndScaling(wxString title, double max, double min, int orientation, int minor_divisions,
                                    bool is_time, wxString label_format, wxColour colour)
{
    m_ticks.m_is_time_axis = is_time;
    if (!m_fixed_minor_grid)
        m_ticks.m_minor_divisions = minor_divisions;
    m_ticks.m_orientation = orientation;
    m_title = title;
    m_colour = colour;
    m_ticks.m_label_format = label_format;
    m_preferred_max = max;
    m_preferred_min = min;
    m_ticks.SetScale(max, min);
    UpdateLabels();
}

void CAxisPanel::GetScale(double& max, double& min) const
{
    max = m_ticks.m_max;
    min = m_ticks.m_min;
}

// With `fixed` true, later calls of SetTitleAndScaling keep these divisions. Nothing is redrawn
// here; the grid changes at the next UpdateLabels.
void CAxisPanel::SetMinorGrid(int divisions, bool fixed)
{
    m_ticks.m_minor_divisions = divisions;
    m_fixed_minor_grid = fixed;
}

wxString CAxisPanel::MyFormatTime(double seconds)
{
    return CDataModule::MyFormatTime(seconds);
}

void CAxisPanel::UpdateLabels()
{
    const wxSize size = GetClientSize();
    m_width = size.x;
    m_height = size.y;
    m_ticks.Compute(m_width, m_height);
    // A bitmap cannot have a zero side, so a collapsed panel drops its bitmap and OnPaint then has
    // nothing to draw.
    if (m_width <= 0 || m_height <= 0) {
        m_bitmap = wxBitmap();
    } else {
        if (!m_bitmap.IsOk() || m_bitmap.GetWidth() != m_width || m_bitmap.GetHeight() != m_height)
            m_bitmap.Create(m_width, m_height);
        if (m_bitmap.IsOk()) {
            wxMemoryDC dc(m_bitmap);
            CreateBitmap(dc);
            // The bitmap must be released from this DC before OnPaint can draw it through another
            // one.
            dc.SelectObject(wxNullBitmap);
        }
    }
    Refresh(true, nullptr);
}

void CAxisPanel::CreateBitmap(wxDC& dc)
{
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const CAxisTicks& t = m_ticks;
    if (t.m_num_labels == 0)
        return;
    dc.SetFont(*wxSWISS_FONT);
    dc.SetTextForeground(m_colour);
    dc.SetPen(*wxBLACK_PEN);
    const int W = m_width;
    const int H = m_height;
    if (t.IsVertical()) {
        for (double f : t.m_minor_ticks) {
            // Tick positions are fractions of the axis counted from the bottom, while pixels count
            // from the top: 0.25 on a height of 200 is y = 150.
            const int y = static_cast<int>((1.0 - f) * H);
            dc.DrawLine(W, y, W - 3, y);
        }
        int title_width = 0;
        if (!m_title.empty()) {
            wxCoord tw = 0, text_h = 0;
            dc.GetTextExtent(m_title, &tw, &text_h);
            // Text turned by 90 degrees runs upwards from its start point, so it starts below the
            // middle: a title 60 long on a height of 200 starts at 130 and ends at 70.
            dc.DrawRotatedText(m_title, 0, (H + tw) / 2, 90.0);
            title_width = text_h;
        }
        for (size_t i = 0; i < t.m_labels.size(); ++i) {
            const int y = static_cast<int>((1.0 - t.m_major_ticks[i]) * H);
            dc.DrawLine(W, y, W - 7, y);
            if (t.m_orientation == 2) {
                wxCoord lw = 0, lh = 0;
                dc.GetTextExtent(t.m_labels[i], &lw, &lh);
                dc.DrawRotatedText(t.m_labels[i], title_width, std::max(y - lw / 2, 0), 90.0);
            }
        }
        // PlaceLabels returns no places for orientation 2, whose labels the loop above has drawn.
        if (t.m_orientation != 2) {
            for (const LabelPlace& place : PlaceLabels([&dc](const wxString& text) { return dc.GetTextExtent(text); }))
                dc.DrawText(place.text, place.rect.GetPosition());
        }
    } else {
        for (double f : t.m_minor_ticks) {
            const int x = static_cast<int>(f * W);
            dc.DrawLine(x, 0, x, 3);
        }
        wxCoord last_h = 0;
        for (size_t i = 0; i < t.m_labels.size(); ++i) {
            const int x = static_cast<int>(t.m_major_ticks[i] * W);
            dc.DrawLine(x, 0, x, 5);
        }
        for (const LabelPlace& place : PlaceLabels([&dc](const wxString& text) { return dc.GetTextExtent(text); })) {
            dc.DrawText(place.text, place.rect.GetPosition());
            last_h = std::max(last_h, place.rect.height);
        }
        if (!m_title.empty()) {
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(m_title, &tw, &th);
            // The title goes under the tallest label and is left out when it would not fit: with
            // labels and title 13 high, y is 18 and the title needs a height above 31.
            const int y = 5 + last_h;
            if (y + th < H)
                dc.DrawText(m_title, (W - tw) / 2, y);
        }
    }
}

// Chooses the labels to show and their rectangles. The text measure is passed in so that drawing,
// which has a DC, and GetLabelPlaces, which has none, share one layout.
std::vector<CAxisPanel::LabelPlace> CAxisPanel::PlaceLabels(const std::function<wxSize(const wxString&)>& measure) const
{
    std::vector<LabelPlace> places;
    const CAxisTicks& t = m_ticks;
    const size_t count = std::min(t.m_labels.size(), t.m_major_ticks.size());
    if (count == 0 || t.m_orientation == 2 || m_width <= 0 || m_height <= 0)
        return places;
    const bool vertical = t.IsVertical();
    // Labels side by side keep a little room between them.
    const int gap = vertical ? 0 : 4;
    // A label's place: centred on its tick, moved in from the axis's ends; false when it is
    // longer than the axis.
    const auto rect_of = [&](size_t i, wxRect& rect) {
        const wxSize size = measure(t.m_labels[i]);
        rect = wxRect(wxPoint(0, 0), size);
        if (vertical) {
            // Besides skipping a label that cannot fit, this keeps the upper limit of the clamp
            // below from falling under 0, which std::clamp does not allow.
            if (size.y > m_height)
                return false;
            const int y = static_cast<int>((1.0 - t.m_major_ticks[i]) * m_height);
            // The 7 pixels at the right edge are the length of a major tick.
            rect.x = m_width - size.x - 7;
            // A label 13 high on the topmost tick would start at -6 and is moved to 0.
            rect.y = std::clamp(y - size.y / 2, 0, m_height - size.y);
        } else {
            if (size.x > m_width)
                return false;
            const int x = static_cast<int>(t.m_major_ticks[i] * m_width);
            rect.x = std::clamp(x - size.x / 2, 0, m_width - size.x);
            rect.y = 5;
        }
        return true;
    };
    std::vector<wxRect> taken;
    const auto fits = [&](const wxRect& rect) {
        // Only the new rectangle is widened, by the gap on both sides, which leaves at least 4
        // pixels between neighbours.
        const wxRect spaced = vertical ? rect : wxRect(rect.x - gap, rect.y, rect.width + 2 * gap, rect.height);
        for (const wxRect& other : taken)
            if (spaced.Intersects(other))
                return false;
        return true;
    };
    // Every label where they all have room; else every second, third … label, so the labels
    // shown keep even steps, with the last one too where it has room.
    for (size_t stride = 1; stride <= count; ++stride) {
        places.clear();
        taken.clear();
        bool clash = false;
        for (size_t i = 0; i < count && !clash; i += stride) {
            wxRect rect;
            // A label longer than the axis is left out and does not count as a clash, since a
            // larger stride would not make it fit.
            if (!rect_of(i, rect))
                continue;
            if (!fits(rect)) {
                clash = true;
                break;
            }
            taken.push_back(rect);
            places.push_back({t.m_labels[i], rect});
        }
        if (clash)
            continue;
        if ((count - 1) % stride != 0) {
            wxRect rect;
            if (rect_of(count - 1, rect) && fits(rect)) {
                taken.push_back(rect);
                places.push_back({t.m_labels[count - 1], rect});
            }
        }
        break;
    }
    // Gives the order along the axis, bottom to top or left to right, including the last label
    // added out of step.
    std::sort(places.begin(), places.end(), [vertical](const LabelPlace& a, const LabelPlace& b) {
        return vertical ? a.rect.y > b.rect.y : a.rect.x < b.rect.x;
    });
    return places;
}

std::vector<CAxisPanel::LabelPlace> CAxisPanel::GetLabelPlaces() const
{
    return PlaceLabels([this](const wxString& text) {
        int width = 0, height = 0;
        // Measures with the font that CreateBitmap draws with; another font here would make the
        // places differ from the labels on screen.
        GetTextExtent(text, &width, &height, nullptr, nullptr, wxSWISS_FONT);
        return wxSize(width, height);
    });
}

void CAxisPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.Clear();
    const wxSize size = GetClientSize();
    // Catches a size change that has not reached UpdateLabels yet. UpdateLabels stores the new
    // size, so the repaint it requests does not come through here again.
    if (size.x != m_width || size.y != m_height)
        UpdateLabels();
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, 0, 0, true);
}

void CAxisPanel::OnSize(wxSizeEvent& event)
{
    UpdateLabels();
    event.Skip();
}

// Mode 0 means that no drag is under way; OnMouseEvent then ignores movement until the next press.
void CAxisPanel::EndDrag()
{
    m_last_y = -1;
    m_last_x = -1;
    m_drag_mode = 0;
}

void CAxisPanel::PostAxisEvent(wxEventType type)
{
    PostTvxCommandEvent(this, type, GetId());
}

void CAxisPanel::PostScaleChangedEvent()
{
    PostAxisEvent(wxEVT_TVX_AXIS_CHANGESCALE);
}

// Returns null when the menu is switched off; otherwise the caller owns the menu and deletes it.
wxMenu* CAxisPanel::CreatePopupMenu() const
{
    if (!m_show_menu)
        return nullptr;
    auto* menu = new wxMenu;
    menu->Append(ID_SCALE_SET_SCALE, _("Set Scale..."));
    menu->Append(ID_SCALE_ZOOM_IN, _("Zoom In"));
    menu->Append(ID_SCALE_AUTOSCALE, _("AutoScale"));
    menu->Append(ID_SCALE_ZOOM_OUT, _("Zoom Out"));
    return menu;
}

// The tests run from the special cases to the plain drag: double click, right press, left press,
// button not held, and last a move with the button held.
void CAxisPanel::OnMouseEvent(wxMouseEvent& event)
{
    if (event.LeftDClick()) {
        PostAxisEvent(wxEVT_TVX_AXIS_AUTOSCALE);
        EndDrag();
        return;
    }
    if (event.RightDown()) {
        EndDrag();
        if (wxMenu* menu = CreatePopupMenu()) {
            PopupMenu(menu, event.GetPosition());
            // PopupMenu returns once the menu is closed and does not take ownership of it.
            delete menu;
        }
        return;
    }
    const int x = event.GetX();
    const int y = event.GetY();
    const wxSize size = GetClientSize();
    const bool vertical = m_ticks.IsVertical();
    if (event.LeftDown()) {
        if (size.x <= 0 || size.y <= 0) {
            EndDrag();
            return;
        }
        // The half where the press falls sets the mode for the whole drag: on a height of 200, y =
        // 60 gives 1 and y = 150 gives 2. Mode 1 is the end where the tick fraction is 1, so the
        // top of a vertical axis and the right of a horizontal one.
        if (vertical)
            m_drag_mode = y < size.y / 2 ? 1 : 2;
        else
            m_drag_mode = x > size.x / 2 ? 1 : 2;
        m_last_x = x;
        m_last_y = y;
        return;
    }
    // Reached on release and on plain movement, so a drag whose release happened outside the panel
    // also ends here.
    if (!event.LeftIsDown()) {
        SetCursor(wxNullCursor);
        EndDrag();
        return;
    }
    // The button is held but no drag began here: it was pressed elsewhere, or a double click has
    // just ended the drag.
    if (m_drag_mode == 0)
        return;
    if (vertical) {
        SetCursor(wxCursor(wxCURSOR_IBEAM));
        if (CAxisTicks::DragVertical(m_drag_mode, m_last_y, y, size.y, m_ticks.m_max, m_ticks.m_min))
            PostScaleChangedEvent();
        // Each move is measured from the one before, so this is updated even when the scale did
        // not change.
        m_last_y = y;
    } else {
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
        if (CAxisTicks::DragHorizontal(m_drag_mode, m_last_x, x, size.x, m_ticks.m_max, m_ticks.m_min))
            PostScaleChangedEvent();
        m_last_x = x;
    }
}

void CAxisPanel::OnSetScale(wxCommandEvent&)
{
    CSetScaleDlg dialog(this, ID_SET_SCALE_DIALOG, _("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                        wxDEFAULT_DIALOG_STYLE);
    dialog.SetScale(m_ticks.m_max, m_ticks.m_min);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Cancelling, or a dialog that gives no valid scale, posts no event.
    if (dialog.GetScale(m_ticks.m_max, m_ticks.m_min))
        PostScaleChangedEvent();
}

void CAxisPanel::OnSetPreferedScale(wxCommandEvent&)
{
    m_ticks.m_max = m_preferred_max;
    m_ticks.m_min = m_preferred_min;
    PostScaleChangedEvent();
}

void CAxisPanel::OnZoomIn(wxCommandEvent&)
{
    CAxisTicks::ZoomIn(m_ticks.m_max, m_ticks.m_min);
    PostScaleChangedEvent();
}

// The panel holds no data to fit a scale to, so it only posts the request, the same one as a
// double click.
void CAxisPanel::OnAutoScale(wxCommandEvent&)
{
    PostAxisEvent(wxEVT_TVX_AXIS_AUTOSCALE);
}

void CAxisPanel::OnZoomOut(wxCommandEvent&)
{
    CAxisTicks::ZoomOut(m_ticks.m_max, m_ticks.m_min);
    PostScaleChangedEvent();
}
