#include "windows/ui/CAWinChartPanel.h"

#include <algorithm>

#include <wx/laywin.h>
#include <wx/sashwin.h>

#include "app/CPtlDocument.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/ChannelCommands.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "windows/ui/CAwinChart.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAWinChartPanel, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CAWinChartPanel, wxPanel)
    EVT_SIZE(CAWinChartPanel::OnSize)
    EVT_SASH_DRAGGED_RANGE(ID_FIRST_SASH, ID_LAST_SASH, CAWinChartPanel::OnSashwindowSashDragged)
    EVT_MENU(ID_CH_HIDE, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_MINIMIZE, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_RESTORE_SIZE, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_DELETE, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_INVERT, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_UNITS_SIMPLE, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_UNITS_ADVANCED, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_UNITS_OFFSET, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(ID_CH_UNITS_OFF, CAWinChartPanel::OnChannelCommand)
    EVT_MENU(CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL, CAWinChartPanel::OnAddChDataToJournal)
    EVT_MENU_RANGE(CAwinChart::ID_CALC_SPIROMETRY, CAwinChart::ID_CALC_PEAKS, CAWinChartPanel::OnCalcData)
wxEND_EVENT_TABLE()
// clang-format on

CAWinChartPanel::CAWinChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
{
    Create(parent, id, pos, size, style, document);
}

bool CAWinChartPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             CPtlDocument* document)
{
    std::fill(std::begin(m_heights), std::end(m_heights), 16);
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    m_document = document;
    RefreshView();
    return true;
}

CAwinChart* CAWinChartPanel::CreateStrip(wxWindow* parent, int id)
{
    return new CAwinChart(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
}

int CAWinChartPanel::CurrentId() const
{
    return CAwinChart::m_current_ch_id;
}

void CAWinChartPanel::ReadCursors(CDisplayChannel*, long& c1, long& c2) const
{
    c1 = -1;
    c2 = -1;
    if (m_num_graphs > 0)
        m_charts[0]->GetGraph()->GetCursorPosition(c1, c2);
}

CAwinChart* CAWinChartPanel::GetStrip(int i) const
{
    return (i >= 0 && i < m_num_graphs) ? m_charts[i] : nullptr;
}

wxSashLayoutWindow* CAWinChartPanel::GetSashWindow(int i) const
{
    return (i >= 0 && i < m_num_graphs) ? m_sash_windows[i] : nullptr;
}

int CAWinChartPanel::GetStripHeight(int i) const
{
    return (i >= 0 && i < MAX_STRIPS) ? m_heights[i] : 0;
}

void CAWinChartPanel::RefreshView()
{
    m_view = m_document ? m_document->GetCurrentView() : nullptr;
}

int CAWinChartPanel::ShownCount() const
{
    return m_view ? static_cast<int>(std::min<size_t>(m_view->m_chart_channels.size(), MAX_STRIPS)) : 0;
}

CChartDialogs& CAWinChartPanel::Dialogs() const
{
    return m_dialogs ? *m_dialogs : GetNullChartDialogs();
}

// ---------------------------------------------------------------------------------------------
// Strips for the view and their layout

void CAWinChartPanel::ChangeView()
{
    RefreshView();
    if (m_view) {
        const int n = ShownCount();
        while (m_num_graphs < n) {
            const int k = m_num_graphs;
            m_sash_windows[k] = new wxSashLayoutWindow(this, ID_FIRST_SASH + k, wxDefaultPosition, wxDefaultSize,
                                                       wxSW_3D | wxCLIP_CHILDREN, wxT("layoutWindow"));
            m_sash_windows[k]->SetSashVisible(wxSASH_BOTTOM, true);
            m_charts[k] = CreateStrip(m_sash_windows[k], ID_FIRST_STRIP + k);
            m_charts[k]->SetDocument(m_document);
            ++m_num_graphs;
        }
        for (int i = 0; i < n; ++i)
            m_charts[i]->SetDsplChannel(m_view->m_chart_channels[static_cast<size_t>(i)].m_dspl_channel);
        channelcommands::ShowBottomSashes(m_sash_windows, m_num_graphs, n);
        for (int i = n; i < m_num_graphs; ++i)
            m_charts[i]->SetDsplChannel(nullptr);
    }
    OnCursorsChange();
    ResizeChannels();
}

void CAWinChartPanel::ResizeChannels()
{
    RefreshView();
    if (!m_view)
        return;
    channelcommands::LayOutColumn(*this, m_sash_windows, m_num_graphs, m_view, m_heights);
    Refresh();
}

void CAWinChartPanel::OnChSizeReset()
{
    RefreshView();
    if (m_view) {
        for (Dspl_Channel_info& entry : m_view->m_chart_channels)
            entry.m_size = 1.0f;
    }
    ResizeChannels();
    Refresh();
}

void CAWinChartPanel::OnSize(wxSizeEvent& event)
{
    ResizeChannels();
    event.Skip();
}

void CAWinChartPanel::OnSashwindowSashDragged(wxSashEvent& event)
{
    RefreshView();
    channelcommands::ApplySashDrag(event, ID_FIRST_SASH, *this, m_sash_windows, m_num_graphs, m_view, m_heights);
    ResizeChannels();
    Refresh();
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Notifications passed to the strips

void CAWinChartPanel::UpdateOfflineGraphData()
{
    std::vector<wxTvxGraph*> graphs;
    for (int i = 0; i < m_num_graphs; ++i) {
        if (auto* graph = dynamic_cast<wxTvxGraph*>(m_charts[i]->GetGraph()))
            graphs.push_back(graph);
    }
    wxTvxGraph::PrepareColumns(graphs);
    for (int i = 0; i < m_num_graphs; ++i)
        m_charts[i]->UpdateOfflineGraphData();
    Refresh();
}

void CAWinChartPanel::UpdateFnGrid(int start)
{
    for (int i = 0; i < m_num_graphs; ++i)
        m_charts[i]->UpdateFnGrid(start);
    Refresh();
}

void CAWinChartPanel::OnCursorsChange()
{
    for (int i = 0; i < m_num_graphs; ++i)
        m_charts[i]->OnCursorsChange();
}

void CAWinChartPanel::SetDualCursors()
{
    for (int i = 0; i < m_num_graphs; ++i)
        m_charts[i]->SetDualCursors();
}

void CAWinChartPanel::MoveCursor(int step)
{
    if (m_num_graphs == 0)
        return;
    m_charts[0]->MoveCursor(step);
    OnCursorsChange();
}

wxBitmap CAWinChartPanel::GetScreenBitmap()
{
    RefreshView();
    const int count = m_view ? std::min(ShownCount(), m_num_graphs) : m_num_graphs;
    channelcommands::PictureOverlays strips;
    for (int i = 0; i < count; ++i)
        strips.emplace_back(m_charts[i], m_charts[i]->CopyToBitmap());
    return channelcommands::ComposePicture(*this, strips);
}

// ---------------------------------------------------------------------------------------------
// Channel commands of the strips' menus

int CAWinChartPanel::CurrentStrip()
{
    RefreshView();
    const int i = CurrentId() - ID_FIRST_STRIP;
    return (m_view && i >= 0 && i < ShownCount() && i < m_num_graphs) ? i : -1;
}

CDisplayChannel* CAWinChartPanel::CurrentChannel(int& strip)
{
    strip = CurrentStrip();
    return strip < 0 ? nullptr : m_charts[strip]->GetDsplChannel();
}

void CAWinChartPanel::OnChannelCommand(wxCommandEvent& event)
{
    channelcommands::ChannelCommandTarget target;
    target.parent = this;
    target.document = m_document;
    target.dialogs = &Dialogs();
    target.channel = CurrentChannel(target.strip);
    target.view = m_view;
    ReadCursors(target.channel, target.cursor1, target.cursor2);
    switch (channelcommands::RunChannelCommand(event.GetId(), target)) {
    case channelcommands::EFollowUp::Units:
        m_charts[target.strip]->UpdateYAxisLabels();
        m_charts[target.strip]->UpdateOfflineGraphData();
        break;
    case channelcommands::EFollowUp::Channels:
        // The document rebuilt its display channels: the strips take the new ones, and the
        // window rebinds its stacked chart.
        ChangeView();
        event.Skip();
        break;
    case channelcommands::EFollowUp::Sizes: ResizeChannels(); break;
    case channelcommands::EFollowUp::None: break;
    }
}

void CAWinChartPanel::MarkJournalChannel()
{
    int strip = -1;
    if (CDisplayChannel* channel = CurrentChannel(strip); channel && m_document)
        m_document->m_journal_channel = channel->GetMappedIndex();
}

void CAWinChartPanel::OnAddChDataToJournal(wxCommandEvent& event)
{
    MarkJournalChannel();
    event.Skip();
}

void CAWinChartPanel::OnCalcData(wxCommandEvent& event)
{
    MarkJournalChannel();
    event.Skip();
}
