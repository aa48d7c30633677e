/*
 * Keeps an array of channel strips in step with the document's current view and passes outside
 * changes on to them. ChangeView gives the strips their channels; the cursor, recording and data
 * updates then loop over the first m_strip_count entries of m_strips, those without a channel
 * included. Where one answer is enough, as for the cursor position, strip 0 speaks for the column.
 * The sashes, the strip count and the view belong to the base class, while this class owns the
 * choice of what sits inside a sash.
 */
#include "graphs/ui/CMainChartPanel.h"

#include <algorithm>
#include <vector>

#include <wx/laywin.h>
#include <wx/sashwin.h>

#include "app/CPtlDocument.h"
#include "common/TraceLog.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMainChartPanel, CStripColumnPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CMainChartPanel, CStripColumnPanel)
    EVT_CHAR(CMainChartPanel::OnChar)
    EVT_MENU_RANGE(ID_CH_INPUT_MODE_FIRST, ID_CH_INPUT_MODE_LAST, CMainChartPanel::SetInputMode)
    EVT_MENU(ID_CH_INPUT_MANAGER, CMainChartPanel::OnCustomInputMode)
    EVT_MENU(ID_CH_SETUP_FUNCTION, CMainChartPanel::OnFnSetup)
    EVT_MENU_RANGE(20001, 20081, CMainChartPanel::AddNewFunction)
    EVT_MENU_RANGE(22193, 22268, CMainChartPanel::AddNewFunction)
wxEND_EVENT_TABLE()
// clang-format on

CMainChartPanel::CMainChartPanel() : CStripColumnPanel(ID_FIRST_SASH, ID_FIRST_STRIP, true) {}

CMainChartPanel::CMainChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
    : CStripColumnPanel(ID_FIRST_SASH, ID_FIRST_STRIP, true)
{
    Create(parent, id, pos, size, style, document);
}

// CreateColumn has to come first, because CreateControls goes straight on to ChangeView, which
// fills the column. When the constructor calls this, virtual calls such as ChangeView stop at this
// class; an override in a derived class would not run yet.
bool CMainChartPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             CPtlDocument* document)
{
    CreateColumn(parent, id, pos, size, style, document);
    CreateControls();
    Centre(wxBOTH);
    return true;
}

void CMainChartPanel::CreateControls()
{
    ChangeView();
}

void CMainChartPanel::SetChartDialogs(CChartDialogs* dialogs)
{
    // Kept as well as passed on: strips made later take the pointer from m_dialogs in CreateStrip,
    // so this may be called before or after strips exist.
    m_dialogs = dialogs;
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->SetChartDialogs(dialogs);
}

CChannelChart* CMainChartPanel::GetStrip(int i) const
{
    return (i >= 0 && i < m_strip_count) ? m_strips[i] : nullptr;
}

// The sash is the strip's parent window and destroys it, so m_strips only borrows the pointer.
// `index` is not checked here and must be below MAX_STRIPS.
wxWindow* CMainChartPanel::CreateStrip(wxSashLayoutWindow* sash, int index, int id)
{
    m_strips[index] = new CChannelChart(sash, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_strips[index]->SetDocument(m_document);
    m_strips[index]->SetChartDialogs(m_dialogs);
    return m_strips[index];
}

int CMainChartPanel::CurrentId() const
{
    // A static of the chart class, so all strips share one current channel.
    return CChannelChart::m_current_ch_id;
}

void CMainChartPanel::ReadCursors(CDisplayChannel*, long& c1, long& c2) const
{
    // With no strip yet, -1 in both tells the caller that there is no cursor position. The channel
    // argument plays no part.
    c1 = -1;
    c2 = -1;
    if (m_strip_count > 0)
        m_strips[0]->GetGraph()->GetCursorPosition(c1, c2);
}

void CMainChartPanel::AfterUnitsChange(int strip)
{
    // The display was filled again in the new units: every strip redraws with its axis and
    // read-out, a computed channel of the changed one following it.
    static_cast<void>(strip);
    for (int i = 0; i < m_strip_count; ++i)
        if (CChannelChart* chart = GetStrip(i)) {
            chart->UpdateYAxisLabels();
            chart->OnCursorsChange();
        }
}

bool CMainChartPanel::PassesOn(int id) const
{
    // The simple units and delete commands travel on to the window and the frame.
    return id == ID_CH_UNITS_SIMPLE || id == ID_CH_DELETE;
}

wxBitmap CMainChartPanel::StripPicture(int i)
{
    return m_strips[i]->CopyToBitmap();
}

// ---------------------------------------------------------------------------------------------
// Strips for the view

void CMainChartPanel::ChangeView()
{
    // The view is read again first, since the strip count and the bindings below depend on it.
    RefreshView();
    if (m_view) {
        const int n = ShownCount();
        GrowTo(n);
        for (int i = 0; i < n && i < m_strip_count; ++i)
            m_strips[i]->SetDsplChannel(m_view->m_chart_channels[static_cast<size_t>(i)].m_dspl_channel);
        ShowSashes(n);
        // Strips beyond the view's count are kept for a later view but let go of their channel.
        // With 5 strips and a view of 3, strips 3 and 4 get null.
        for (int i = n; i < m_strip_count; ++i)
            m_strips[i]->SetDsplChannel(nullptr);
    }
    OnCursorsChange();
    ResizeChannels();
}

// ---------------------------------------------------------------------------------------------
// Notifications passed to the strips

void CMainChartPanel::OnCursorsChange()
{
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->OnCursorsChange();
}

void CMainChartPanel::UpdateOnlineGraphData()
{
    // Each strip takes its new data before the graphs are compiled together; compiling inside the
    // loop would mix strips already updated with strips still to come.
    std::vector<wxTvxGraph*> graphs;
    for (int i = 0; i < m_strip_count; ++i) {
        m_strips[i]->UpdateOnlineGraphData();
        graphs.push_back(m_strips[i]->GetGraph());
    }
    // All strips show one moment of the recording.
    wxTvxGraph::CompileLiveFrame(graphs);
    Refresh();
}

void CMainChartPanel::UpdateOfflineGraphData()
{
    std::vector<wxTvxGraph*> graphs;
    for (int i = 0; i < m_strip_count; ++i)
        graphs.push_back(m_strips[i]->GetGraph());
    // The opposite order to the live update: the columns are prepared for all graphs together
    // before any strip updates from them.
    wxTvxGraph::PrepareColumns(graphs);
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->UpdateOfflineGraphData();
    Refresh();
}

void CMainChartPanel::OnRecordingStarted()
{
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->OnRecordingStarted();
}

void CMainChartPanel::OnRecordingStopped()
{
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->OnRecordingStopped();
    Refresh();
}

void CMainChartPanel::SetNumCursors(int count, bool force, bool online)
{
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->GetGraph()->SetNumCursors(count, force, online, 1);
}

void CMainChartPanel::MoveCursor(int step)
{
    // Only the first strip is told to step; the notification afterwards goes to every strip, the
    // first one included.
    if (m_strip_count > 0)
        m_strips[0]->MoveCursor(step);
    OnCursorsChange();
}

// Without strips both arguments keep the values they came in with, so a caller should set them
// beforehand, as ReadCursors does.
void CMainChartPanel::GetCursorPosition(long& first, long& second)
{
    if (m_strip_count > 0)
        m_strips[0]->GetGraph()->GetCursorPosition(first, second);
}

void CMainChartPanel::OnFileChanged()
{
    WriteTraceLine(wxT("CMainChartPanel::OnFileChanged() entered"));
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->OnFileChanged();
    OnCursorsChange();
    WriteTraceLine(wxT("CMainChartPanel::OnFileChanged() exited"));
}

// ---------------------------------------------------------------------------------------------
// Drop target

int CMainChartPanel::GetChannelAtPoint(wxPoint point, int& channel, double& fraction)
{
    channel = -1;
    RefreshView();
    if (!m_view)
        return 40;
    const int n = std::min(ShownCount(), m_strip_count);
    // Frames are pushed in strip order, so the index StripAtPoint returns is also the index into
    // m_sash and m_strips.
    std::vector<CStripLayout::Frame> frames;
    for (int i = 0; i < n; ++i) {
        const wxRect r = m_sash[i]->GetRect();
        frames.push_back({r.x, r.y, r.width, r.height});
    }
    const int i = CStripLayout::StripAtPoint(frames, point.x, point.y);
    if (i < 0)
        return 40;
    CDisplayChannel* shown = m_strips[i]->GetDsplChannel();
    if (!shown)
        return 40;
    channel = shown->GetMappedIndex();
    const wxTvxGraph* graph = m_strips[i]->GetGraph();
    // A child window's position is relative to its parent, so each level is subtracted in turn.
    // With the point at y 250, the sash at 200, the strip at 0 and the graph at 10, the graph sees
    // y 40. A window put between these levels would need its own term.
    const wxPoint in_graph = point - m_sash[i]->GetPosition() - m_strips[i]->GetPosition() - graph->GetPosition();
    fraction = CStripLayout::FractionInGraph(in_graph.y, graph->GetSize().y);
    return 0;
}
