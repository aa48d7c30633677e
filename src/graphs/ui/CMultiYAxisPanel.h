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
    // One rotated text to draw: reading bottom to top, starting at (x, y).
    struct TextPlace
    {
        wxString text;
        wxColour colour;
        int x = 0;
        int y = 0;
    };

    CMultiYAxisPanel();
    CMultiYAxisPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Channel mode: the display channels of the view's chart entries, null ones included; returns
    // the last non-null one. Widens the panel's minimum to 10 per entry + 5 pixels.
    CDisplayChannel* SetDsplChannels(CMainWinChView* view);
    // Single mode.
    void SetTitleAndScaling(wxString& title, double max, double min, wxString value_format);
    // Record mode.
    void SetYAxisData(std::vector<CYaxisData> records);

    // The texts of the current mode for a panel `height` pixels high; `measure` gives a text's
    // width.
    std::vector<TextPlace> LayoutTexts(int height, const std::function<int(const wxString&)>& measure) const;
    int GetMinWidth() const { return m_min_width; }

    void OnPaint(wxPaintEvent& event);

private:
    std::vector<CDisplayChannel*> m_channels;
    std::vector<CYaxisData> m_axis_data;
    CDisplayChannel* m_ref_channel = nullptr;
    int m_min_width = 50;
    wxString m_title = wxT("title");
    double m_max = 5.0;
    double m_min = -5.0;
    wxString m_value_format = wxT("%g");

    wxDECLARE_EVENT_TABLE();
};
