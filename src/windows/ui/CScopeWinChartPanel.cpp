/*
 * Fills the analysis strip panel with scope strips and binds them to the document's channels
 * during creation. MakeStrip makes every strip a CScopeWinChart, which the unchecked downcast in
 * GetScopeStrip depends on.
 */
#include "windows/ui/CScopeWinChartPanel.h"

#include "model/CDisplayChannel.h"
#include "windows/ui/CScopeWinChart.h"

wxIMPLEMENT_DYNAMIC_CLASS(CScopeWinChartPanel, CAWinChartPanel);

CScopeWinChartPanel::CScopeWinChartPanel() : CAWinChartPanel(true) {}

CScopeWinChartPanel::CScopeWinChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                         long style, CPtlDocument* document)
    : CAWinChartPanel(true)
{
    Create(parent, id, pos, size, style, document);
}

bool CScopeWinChartPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
{
    CAWinChartPanel::Create(parent, id, pos, size, style, document);
    // Comes after the base Create, which receives the document whose channels are bound here.
    ChangeView();
    return true;
}

CAwinChart* CScopeWinChartPanel::MakeStrip(wxWindow* parent, int id)
{
    return new CScopeWinChart(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
}

int CScopeWinChartPanel::CurrentId() const
{
    return CScopeWinChart::m_current_ch_id;
}

void CScopeWinChartPanel::ReadCursors(CDisplayChannel* channel, long& c1, long& c2) const
{
    // Without a channel both positions stay at -1. The position call is static, so the pointer
    // only tells whether there is a channel.
    c1 = -1;
    c2 = -1;
    if (channel)
        CDisplayChannel::GetCursorPosition(c1, c2);
}

CScopeWinChart* CScopeWinChartPanel::GetScopeStrip(int i) const
{
    return static_cast<CScopeWinChart*>(GetStrip(i));
}
