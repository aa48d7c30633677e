// A narrow panel labelling several vertical scales side by side: one column of rotated text per
// scale (maximum at the top, title in the middle, minimum at the bottom), each in its colour.
//
// It paints in one of three modes: the display channels of a view (SetDsplChannels), explicit
// axis records (SetYAxisData), or a single scale (SetTitleAndScaling).
#pragma once

#include <functional>
#include <vector>

#include <wx/panel.h>

#include "graphs/CYaxisData.h"

class CDisplayChannel;
class CMainWinChView;

class CMultiYAxisPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CMultiYAxisPanel);

public:
    // One rotated text to draw: reading bottom to top, starting at (x, y); `extent` is the size of
    // the text laid flat.
    struct TextPlace
    {
        wxString text;
        wxColour colour;
        int x = 0;
        int y = 0;
        wxSize extent;

        // The area the turned text covers in the panel.
        wxRect Area() const { return wxRect(x, y - extent.x, extent.y, extent.x); }
    };
    using Measure = std::function<wxSize(const wxString&)>;

    CMultiYAxisPanel();
    CMultiYAxisPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Channel mode: the display channels of the view's chart entries, null ones included; returns
    // the last non-null one.
    CDisplayChannel* SetDsplChannels(CMainWinChView* view);
    // Single mode.
    void SetTitleAndScaling(wxString& title, double max, double min, wxString value_format);
    // Record mode.
    void SetYAxisData(std::vector<CYaxisData> records);

    // The texts of the current mode for a panel `height` pixels high; `measure` gives a text's
    // size laid flat. Each column is as wide as its tallest text and a small gap, so no two
    // columns overlap.
    std::vector<TextPlace> LayoutTexts(int height, const Measure& measure) const;
    // The width the columns of the current mode take, measured with the panel's font.
    int ColumnsWidth() const;
    // The smallest width the panel asks for: the width it was created with, or more when its
    // columns need it. Follows the axes shown, so it shrinks again when axes go.
    int GetMinWidth() const { return m_min_width; }

    void OnPaint(wxPaintEvent& event);

private:
    // Recomputes the minimum width for the current mode; when it changed, sets the size hint and
    // lays out the sizer holding the panel.
    void UpdateMinWidth();

    std::vector<CDisplayChannel*> m_channels;
    std::vector<CYaxisData> m_axis_data;
    CDisplayChannel* m_ref_channel = nullptr;
    int m_created_width = 50;
    int m_min_width = 50;
    wxString m_title = wxT("title");
    double m_max = 5.0;
    double m_min = -5.0;
    wxString m_value_format = wxT("%g");

    wxDECLARE_EVENT_TABLE();
};
