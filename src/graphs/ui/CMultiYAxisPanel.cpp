#include "graphs/ui/CMultiYAxisPanel.h"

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
    m_min_width = size.x;
    Create(parent, id, pos, size, style, wxT("panel"));
}

CDisplayChannel* CMultiYAxisPanel::SetDsplChannels(CMainWinChView* view)
{
    m_channels.clear();
    m_ref_channel = nullptr;
    if (!view)
        return nullptr;
    for (const Dspl_Channel_info& entry : view->m_chart_channels) {
        m_channels.push_back(entry.m_dspl_channel);
        if (entry.m_dspl_channel)
            m_ref_channel = entry.m_dspl_channel;
    }
    m_min_width = std::max(m_min_width, 10 * static_cast<int>(m_channels.size()) + 5);
    SetMinSize(wxSize(m_min_width, -1));
    if (GetContainingSizer())
        GetContainingSizer()->Layout();
    return m_ref_channel;
}

void CMultiYAxisPanel::SetTitleAndScaling(wxString& title, double max, double min, wxString value_format)
{
    m_title = title;
    m_max = max;
    m_min = min;
    m_value_format = value_format;
    m_channels.clear();
    m_ref_channel = nullptr;
    m_axis_data.clear();
    Refresh();
}

void CMultiYAxisPanel::SetYAxisData(std::vector<CYaxisData> records)
{
    m_axis_data = std::move(records);
    m_channels.clear();
    m_ref_channel = nullptr;
    Refresh();
}

std::vector<CMultiYAxisPanel::TextPlace> CMultiYAxisPanel::LayoutTexts(
    int height, const std::function<int(const wxString&)>& measure) const
{
    std::vector<TextPlace> places;
    auto column = [&](int x, const wxColour& colour, const wxString& top, const wxString& middle,
                      const wxString& bottom) {
        places.push_back({top, colour, x, measure(top)});
        places.push_back({middle, colour, x, (height + measure(middle)) / 2});
        places.push_back({bottom, colour, x, height});
    };
    if (m_ref_channel) {
        int x = 0;
        for (const CDisplayChannel* channel : m_channels) {
            if (!channel)
                continue;
            column(x, channel->GetLineColor(), wxString::Format(m_value_format, channel->GetYMax()),
                   channel->GetTitle() + wxT("(") + channel->GetUnitName() + wxT(")"),
                   wxString::Format(m_value_format, channel->GetYMin()));
            x += 10;
        }
    } else if (!m_axis_data.empty()) {
        int x = 0;
        for (const CYaxisData& record : m_axis_data) {
            column(x, record.m_colour, record.m_max_text, record.m_title, record.m_min_text);
            x += 10;
        }
    } else {
        column(0, *wxBLACK, wxString::Format(m_value_format, m_max), m_title, wxString::Format(m_value_format, m_min));
    }
    return places;
}

void CMultiYAxisPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    dc.Clear();
    const int height = GetClientSize().y;
    const auto places = LayoutTexts(height, [&dc](const wxString& text) { return dc.GetTextExtent(text).x; });
    for (const TextPlace& place : places) {
        dc.SetTextForeground(place.colour);
        dc.DrawRotatedText(place.text, place.x, place.y, 90.0);
    }
}
