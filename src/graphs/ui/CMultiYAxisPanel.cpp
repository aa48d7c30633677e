/*
 * Turns the scales to be labelled into a list of placed texts, and uses that same list both to
 * paint and to work out how wide the panel must be. The three setters fill different members, and
 * LayoutTexts picks the mode from what is filled: channels first, then axis records, then the
 * single scale. Each setter ends in UpdateMinWidth, so a change of axes can move the neighbours in
 * the sizer.
 */
#include "graphs/ui/CMultiYAxisPanel.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMultiYAxisPanel, wxPanel);

wxBEGIN_EVENT_TABLE(CMultiYAxisPanel, wxPanel)
    EVT_PAINT(CMultiYAxisPanel::OnPaint)
wxEND_EVENT_TABLE()

CMultiYAxisPanel::CMultiYAxisPanel() = default;

CMultiYAxisPanel::CMultiYAxisPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    // The created width is the floor for UpdateMinWidth. With the default size it is -1, and the
    // columns alone decide.
    m_created_width = size.x;
    m_min_width = size.x;
    Create(parent, id, pos, size, style, wxT("panel"));
}

namespace {
// Room left between two columns of turned text.
constexpr int AXIS_COLUMN_GAP = 3;
} // namespace

// The panel borrows the channel pointers and reads titles, colours and limits from them at every
// layout, so they must stay alive until another setter replaces them.
CDisplayChannel* CMultiYAxisPanel::SetDsplChannels(CMainWinChView* view)
{
    m_channels.clear();
    m_ref_channel = nullptr;
    if (view) {
        for (const Dspl_Channel_info& entry : view->m_chart_channels) {
            m_channels.push_back(entry.m_dspl_channel);
            if (entry.m_dspl_channel)
                m_ref_channel = entry.m_dspl_channel;
        }
    }
    m_min_width = -1; // always set the hint and lay out again: the owner relies on it
    UpdateMinWidth();
    return m_ref_channel;
}

// Channels and records are emptied because either would take precedence over the single scale in
// LayoutTexts. `value_format` must hold one conversion for a double, such as %g.
void CMultiYAxisPanel::SetTitleAndScaling(wxString& title, double max, double min, wxString value_format)
{
    m_title = title;
    m_max = max;
    m_min = min;
    m_value_format = value_format;
    m_channels.clear();
    m_ref_channel = nullptr;
    m_axis_data.clear();
    UpdateMinWidth();
    Refresh();
}

// An empty list leaves no records to show, so the panel falls back to the single scale last set.
void CMultiYAxisPanel::SetYAxisData(std::vector<CYaxisData> records)
{
    m_axis_data = std::move(records);
    m_channels.clear();
    m_ref_channel = nullptr;
    UpdateMinWidth();
    Refresh();
}

std::vector<CMultiYAxisPanel::TextPlace> CMultiYAxisPanel::LayoutTexts(int height, const Measure& measure) const
{
    std::vector<TextPlace> places;
    int x = 0;
    auto column = [&](const wxColour& colour, const wxString& top, const wxString& middle, const wxString& bottom) {
        const wxSize top_size = measure(top);
        const wxSize middle_size = measure(middle);
        const wxSize bottom_size = measure(bottom);
        // Turned text runs upwards from its start point. Starting the maximum at its own length
        // makes it end at y 0, while the minimum starts at the bottom edge.
        places.push_back({top, colour, x, top_size.x, top_size});
        // Centres the title: at height 200 a title 60 long starts at y 130 and covers 70 to 130.
        places.push_back({middle, colour, x, (height + middle_size.x) / 2, middle_size});
        places.push_back({bottom, colour, x, height, bottom_size});
        // Once turned, a text's height is its width on the panel. Heights 12, 14 and 12 move the
        // next column on by 14 + 3 = 17.
        x += std::max({top_size.y, middle_size.y, bottom_size.y}) + AXIS_COLUMN_GAP;
    };
    if (m_ref_channel) {
        for (const CDisplayChannel* channel : m_channels) {
            if (!channel)
                continue;
            column(channel->GetLineColor(), wxString::Format(m_value_format, channel->GetYMax()),
                   channel->GetTitle() + wxT("(") + channel->GetUnitName() + wxT(")"),
                   wxString::Format(m_value_format, channel->GetYMin()));
        }
    } else if (!m_axis_data.empty()) {
        for (const CYaxisData& record : m_axis_data)
            column(record.m_colour, record.m_max_text, record.m_title, record.m_min_text);
    } else {
        column(*wxBLACK, wxString::Format(m_value_format, m_max), m_title, wxString::Format(m_value_format, m_min));
    }
    return places;
}

int CMultiYAxisPanel::ColumnsWidth() const
{
    // Height 0 will do, since only the vertical places depend on it.
    const auto places = LayoutTexts(0, [this](const wxString& text) { return GetTextExtent(text); });
    int right = 0;
    for (const TextPlace& place : places)
        right = std::max(right, place.Area().GetRight() + 1);
    return right + AXIS_COLUMN_GAP;
}

void CMultiYAxisPanel::UpdateMinWidth()
{
    const int width = std::max(m_created_width, ColumnsWidth());
    // Stops needless layouts when the width stays the same. ColumnsWidth is at least the gap, so
    // the -1 set by SetDsplChannels can't match here.
    if (width == m_min_width)
        return;
    m_min_width = width;
    SetMinSize(wxSize(m_min_width, -1));
    if (GetContainingSizer())
        GetContainingSizer()->Layout();
}

void CMultiYAxisPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    dc.Clear();
    const int height = GetClientSize().y;
    // The panel's font must be set before measuring, so that the columns match the width
    // ColumnsWidth worked out.
    dc.SetFont(GetFont());
    const auto places = LayoutTexts(height, [&dc](const wxString& text) { return dc.GetTextExtent(text); });
    for (const TextPlace& place : places) {
        dc.SetTextForeground(place.colour);
        dc.DrawRotatedText(place.text, place.x, place.y, 90.0);
    }
}
