#include "graphs/ui/CMainChartPanel.h"

#include <algorithm>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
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

wxIMPLEMENT_DYNAMIC_CLASS(CMainChartPanel, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CMainChartPanel, wxPanel)
    EVT_SASH_DRAGGED_RANGE(ID_FIRST_SASH, ID_LAST_SASH, CMainChartPanel::OnSashwindowSashDragged)
    EVT_SIZE(CMainChartPanel::OnSize)
    EVT_CHAR(CMainChartPanel::OnChar)
    EVT_MENU(ID_CH_UNITS_SIMPLE, CMainChartPanel::OnUnitsSimple)
    EVT_MENU(ID_CH_UNITS_ADVANCED, CMainChartPanel::OnUnitsAdvanced)
    EVT_MENU(ID_CH_UNITS_OFFSET, CMainChartPanel::OnOffsetChannel)
    EVT_MENU(ID_CH_UNITS_OFF, CMainChartPanel::OnUnitsOffAllBlocks)
    EVT_MENU(ID_CH_HIDE, CMainChartPanel::OnChHide)
    EVT_MENU(ID_CH_MINIMIZE, CMainChartPanel::OnChMinimise)
    EVT_MENU(ID_CH_RESTORE_SIZE, CMainChartPanel::OnChRestoreSize)
    EVT_MENU(ID_CH_DELETE, CMainChartPanel::OnChDelete)
    EVT_MENU(ID_CH_INVERT, CMainChartPanel::OnInvert)
    EVT_MENU_RANGE(ID_CH_INPUT_MODE_FIRST, ID_CH_INPUT_MODE_LAST, CMainChartPanel::SetInputMode)
    EVT_MENU(ID_CH_INPUT_MANAGER, CMainChartPanel::OnCustomInputMode)
    EVT_MENU(ID_CH_SETUP_FUNCTION, CMainChartPanel::OnFnSetup)
    EVT_MENU_RANGE(20001, 20081, CMainChartPanel::AddNewFunction)
    EVT_MENU_RANGE(22193, 22268, CMainChartPanel::AddNewFunction)
wxEND_EVENT_TABLE()
// clang-format on

CMainChartPanel::CMainChartPanel()
{
    Init();
}

CMainChartPanel::CMainChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
{
    Init();
    Create(parent, id, pos, size, style, document);
}

void CMainChartPanel::Init()
{
    m_document = nullptr;
    m_view = nullptr;
    m_strip_count = 0;
    std::fill(std::begin(m_sash), std::end(m_sash), nullptr);
    std::fill(std::begin(m_strips), std::end(m_strips), nullptr);
    std::fill(std::begin(m_heights), std::end(m_heights), 16);
}

bool CMainChartPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             CPtlDocument* document)
{
    Init();
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    m_document = document;
    RefreshView();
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
    m_dialogs = dialogs;
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->SetChartDialogs(dialogs);
}

CChartDialogs& CMainChartPanel::Dialogs() const
{
    // The owner hands the dialogs in; without them every dialog answers Cancel.
    return m_dialogs ? *m_dialogs : GetNullChartDialogs();
}

CChannelChart* CMainChartPanel::GetStrip(int i) const
{
    return (i >= 0 && i < m_strip_count) ? m_strips[i] : nullptr;
}

wxSashLayoutWindow* CMainChartPanel::GetSashWindow(int i) const
{
    return (i >= 0 && i < m_strip_count) ? m_sash[i] : nullptr;
}

int CMainChartPanel::GetStripHeight(int i) const
{
    return (i >= 0 && i < MAX_STRIPS) ? m_heights[i] : 0;
}

void CMainChartPanel::RefreshView()
{
    m_view = m_document ? m_document->GetCurrentView() : nullptr;
}

int CMainChartPanel::ShownCount() const
{
    if (!m_view)
        return 0;
    return static_cast<int>(std::min<size_t>(m_view->m_chart_channels.size(), MAX_STRIPS));
}

// ---------------------------------------------------------------------------------------------
// Strips for the view, layout and sash drags

void CMainChartPanel::ChangeView()
{
    RefreshView();
    if (m_view) {
        const int n = ShownCount();
        while (m_strip_count < n) {
            const int k = m_strip_count;
            m_sash[k] = new wxSashLayoutWindow(this, ID_FIRST_SASH + k, wxDefaultPosition, wxDefaultSize,
                                               wxSW_3D | wxCLIP_CHILDREN, wxT("layoutWindow"));
            m_sash[k]->SetSashVisible(wxSASH_BOTTOM, true);
            m_strips[k] = new CChannelChart(m_sash[k], ID_FIRST_STRIP + k, wxDefaultPosition, wxDefaultSize,
                                            wxTAB_TRAVERSAL);
            m_strips[k]->SetDocument(m_document);
            m_strips[k]->SetChartDialogs(m_dialogs);
            ++m_strip_count;
        }
        for (int i = 0; i < n && i < m_strip_count; ++i) {
            m_strips[i]->SetDsplChannel(m_view->m_chart_channels[static_cast<size_t>(i)].m_dspl_channel);
            m_sash[i]->SetSashVisible(wxSASH_BOTTOM, true);
        }
        if (n > 0)
            m_sash[n - 1]->SetSashVisible(wxSASH_BOTTOM, false);
        for (int i = n; i < m_strip_count; ++i)
            m_strips[i]->SetDsplChannel(nullptr);
    }
    OnCursorsChange();
    ResizeChannels();
}

void CMainChartPanel::ResizeChannels()
{
    const wxSize client = GetClientSize();
    RefreshView();
    if (m_view) {
        if (m_strip_count < ShownCount())
            ChangeView();
        const int n = ShownCount();
        std::vector<float> sizes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sizes[static_cast<size_t>(i)] = m_view->m_chart_channels[static_cast<size_t>(i)].m_size;
        const std::vector<int> heights = CStripLayout::Heights(sizes, client.y);
        for (int i = 0; i < m_strip_count; ++i)
            m_sash[i]->Show(i < n);
        int y = 0;
        for (int i = 0; i < n; ++i) {
            // A sash window hands its strip its height less its sash and borders: below those
            // (a panel not yet laid out, too low for its strips) the strip would be asked for a
            // negative height.
            const int frame = (i + 1 < n ? m_sash[i]->GetDefaultBorderSize() : 0) + 2 * m_sash[i]->GetExtraBorderSize();
            const int h = std::max(heights[static_cast<size_t>(i)], frame);
            m_heights[i] = h;
            m_sash[i]->SetSize(0, y, client.x, h, wxSIZE_AUTO);
            // The sash window fits its strip inside its borders and sash; it is told at once
            // rather than when its own size event arrives.
            m_sash[i]->SizeWindows();
            m_strips[i]->Layout();
            y += h;
        }
    }
    Update();
    Refresh();
}

void CMainChartPanel::OnChSizeReset()
{
    RefreshView();
    if (m_view) {
        for (Dspl_Channel_info& entry : m_view->m_chart_channels)
            entry.m_size = 1.0f;
    }
    ResizeChannels();
    Refresh();
}

void CMainChartPanel::OnSashwindowSashDragged(wxSashEvent& event)
{
    const int d = event.GetId() - ID_FIRST_SASH;
    RefreshView();
    if (m_view && d >= 0 && d < m_strip_count - 1) {
        const int n = ShownCount();
        std::vector<int> current(static_cast<size_t>(m_strip_count));
        std::vector<int> heights(static_cast<size_t>(m_strip_count));
        for (int i = 0; i < m_strip_count; ++i) {
            current[static_cast<size_t>(i)] = m_sash[i]->GetSize().y;
            heights[static_cast<size_t>(i)] = m_heights[i];
        }
        std::vector<float> sizes;
        if (CStripLayout::Drag(d, event.GetDragRect().height, event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE,
                               GetClientSize().y, current, n, heights, sizes)) {
            for (int i = 0; i < m_strip_count; ++i)
                m_heights[i] = heights[static_cast<size_t>(i)];
            for (int k = 0; k < n; ++k)
                m_view->m_chart_channels[static_cast<size_t>(k)].m_size = sizes[static_cast<size_t>(k)];
        }
    }
    ResizeChannels();
    Refresh();
    event.Skip();
}

void CMainChartPanel::OnSize(wxSizeEvent& event)
{
    if (m_document) {
        RefreshView();
        ResizeChannels();
    }
    event.Skip();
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
    for (int i = 0; i < m_strip_count; ++i)
        m_strips[i]->UpdateOnlineGraphData();
    Refresh();
}

void CMainChartPanel::UpdateOfflineGraphData()
{
    std::vector<wxTvxGraph*> graphs;
    for (int i = 0; i < m_strip_count; ++i)
        graphs.push_back(m_strips[i]->GetGraph());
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
    if (m_strip_count > 0)
        m_strips[0]->MoveCursor(step);
    OnCursorsChange();
}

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
// Picture and drop target

wxBitmap CMainChartPanel::GetScreenBitmap()
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    RefreshView();
    wxBitmap picture(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC target(picture);
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    {
        wxScreenDC screen;
        target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    const int m = m_view ? std::min(ShownCount(), m_strip_count) : m_strip_count;
    for (int i = 0; i < m; ++i) {
        const wxBitmap strip = m_strips[i]->CopyToBitmap();
        if (!strip.IsOk())
            continue;
        const wxPoint at = m_strips[i]->ClientToScreen(wxPoint(0, 0)) - origin;
        target.DrawBitmap(strip, at.x, at.y, false);
    }
    target.SelectObject(wxNullBitmap);
    return picture;
}

int CMainChartPanel::GetChannelAtPoint(wxPoint point, int& channel, double& fraction)
{
    channel = -1;
    RefreshView();
    if (!m_view)
        return 40;
    const int n = std::min(ShownCount(), m_strip_count);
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
    const wxPoint in_graph = point - m_sash[i]->GetPosition() - m_strips[i]->GetPosition() - graph->GetPosition();
    fraction = CStripLayout::FractionInGraph(in_graph.y, graph->GetSize().y);
    return 0;
}
