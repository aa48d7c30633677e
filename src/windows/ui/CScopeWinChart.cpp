/*
 * Specialises the analysis strip for sweeps: it supplies the sweep canvas and forwards cursor
 * steps to it. GetScopeGraph downcasts without a check, so m_graph must hold what CreateGraph
 * made.
 */
#include "windows/ui/CScopeWinChart.h"

#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CTvxMultiGraph.h"

int CScopeWinChart::m_current_ch_id = -1;
int CScopeWinChart::m_grid_fn_start_pos = 0;

wxIMPLEMENT_DYNAMIC_CLASS(CScopeWinChart, CAwinChart);

CScopeWinChart::CScopeWinChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Runs in this constructor's body, so virtual calls made during creation already reach this
    // class's overrides.
    Create(parent, id, pos, size, style);
}

CtvxBaseGraph* CScopeWinChart::CreateGraph()
{
    return new CTvxScopeMultiGraph(this, ID_GRAPH, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                   wxT("CTvxGraph"));
}

void CScopeWinChart::AppendCalculations(wxMenu&) {}

bool CScopeWinChart::ShowsCursors() const
{
    // The cursor count is class-wide, so the answer is the same for all scope strips.
    return CTvxScopeMultiGraph::m_num_cursors > 0;
}

void CScopeWinChart::MoveCursor(int step)
{
    GetScopeGraph()->MoveCursor(step);
}

CTvxScopeMultiGraph* CScopeWinChart::GetScopeGraph() const
{
    return static_cast<CTvxScopeMultiGraph*>(m_graph);
}

wxBitmap CScopeWinChart::GetBitmapResource(const wxString& name)
{
    return name == wxT("rc/downarrow.xpm") ? CChannelChart::GetBitmapResource(name) : wxNullBitmap;
}
