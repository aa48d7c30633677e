// The ruler beside or below a plot: ticks, value or time labels and a title, drawn into a cached
// bitmap. Its tick positions place the grid lines of the canvas linked to it with SetAxis.
//
// The panel is also the user's handle on the scale: dragging the upper (right) or lower (left)
// half stretches that end, a double click asks for automatic scaling and the optional right-click
// menu offers "Set Scale...", "Zoom In", "AutoScale" and "Zoom Out". It never applies a scale to
// data: it changes its own maximum and minimum and posts wxEVT_TVX_AXIS_CHANGESCALE or
// wxEVT_TVX_AXIS_AUTOSCALE with its id; the owner reads GetScale, applies it and calls
// SetTitleAndScaling, which recomputes the labels.
#pragma once

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "graphs/CAxisTicks.h"
#include "graphs/CYaxisData.h"

class wxMenu;

class CAxisPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CAxisPanel);

public:
    // Scale command ids shared by the axis panels and the channel strips, and the scale dialog's.
    enum
    {
        ID_SCALE_SET_SCALE = 11117,
        ID_SCALE_PREFERRED = 11118,
        ID_SCALE_ZOOM_IN = 11119,
        ID_SCALE_AUTOSCALE = 11120,
        ID_SCALE_ZOOM_OUT = 11121,
        ID_SET_SCALE_DIALOG = 16450,
    };

    CAxisPanel();
    CAxisPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Orientation 0: horizontal below a plot; 1: vertical left of a plot; 2: vertical with
    // rotated labels. Stores everything, chooses the base step and recomputes the labels.
    void SetTitleAndScaling(wxString title, double max, double min, int orientation, int minor_divisions,
                            bool is_time, wxString label_format, wxColour colour);
    void GetScale(double& max, double& min) const;
    void ShowMenu(bool show) { m_show_menu = show; }
    // A fixed count survives later SetTitleAndScaling calls; takes effect at the next UpdateLabels.
    void SetMinorGrid(int divisions, bool fixed);
    // Recomputes ticks and labels for the current scale and client size and redraws.
    void UpdateLabels();
    double GetModifiedValue(double value, wxString& text) const { return m_ticks.GetModifiedValue(value, text); }
    static wxString MyFormatTime(double seconds);
    void PostScaleChangedEvent();
    void CreateBitmap(wxDC& dc);

    // A value label as the panel draws it: its text and the rectangle it takes.
    struct LabelPlace
    {
        wxString text;
        wxRect rect;
    };
    // Where the labels of a horizontal or an upright vertical axis (orientations 0 and 1) go in
    // the panel at its current size, `measure` giving a text's size: each beside its tick and
    // whole inside the panel. A label at either end is moved in from the edge; one that would
    // then overlap a label already placed is left out, the two end labels being placed first. A
    // label taller (on a vertical axis) or wider (on a horizontal one) than the panel is left out.
    std::vector<LabelPlace> PlaceLabels(const std::function<wxSize(const wxString&)>& measure) const;
    // The same with the font the labels are drawn in.
    std::vector<LabelPlace> GetLabelPlaces() const;

    // The scale menu of the right click, or null while the menu is off; the caller deletes it.
    wxMenu* CreatePopupMenu() const;

    const CAxisTicks& GetTicks() const { return m_ticks; }
    const std::vector<double>& GetMinorTicks() const { return m_ticks.m_minor_ticks; }
    const std::vector<double>& GetMajorTicks() const { return m_ticks.m_major_ticks; }
    const wxString& GetTitle() const { return m_title; }
    int GetMinorDivisions() const { return m_ticks.m_minor_divisions; }
    const wxBitmap& GetBitmap() const { return m_bitmap; }

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    void OnSetScale(wxCommandEvent& event);
    void OnSetPreferedScale(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnAutoScale(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);

private:
    void Init(const wxSize& size);
    void EndDrag();
    void PostAxisEvent(wxEventType type);

    CAxisTicks m_ticks;
    bool m_fixed_minor_grid = false;
    int m_width = 100;
    int m_height = 20;
    wxString m_title;
    double m_preferred_max = 5.0;
    double m_preferred_min = -5.0;
    wxColour m_colour = *wxBLACK;
    wxBitmap m_bitmap;
    int m_last_y = -1;
    int m_last_x = -1;
    int m_drag_mode = 0;
    bool m_show_menu = false;

    wxDECLARE_EVENT_TABLE();
};
