/*
 * Puts one canvas for several channels beside a panel of Y axes. SetDsplChannels feeds both from
 * the same view and keeps the channel the canvas returns; the refreshes, the context menu and the
 * choice of journal channel all wait on that pointer, so they do nothing until a view has supplied
 * a channel. An offset event from the canvas ends in the same refresh that callers reach through
 * UpdateYAxisLabels.
 */
#include "windows/ui/CAwinMultiChart.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CTvxMultiGraph.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CDisplayChannel.h"
#include "windows/ui/CAwinChart.h"

int CAwinMultiChart::m_current_ch_id = -1;

wxIMPLEMENT_DYNAMIC_CLASS(CAwinMultiChart, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CAwinMultiChart, wxPanel)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_OFFSET_CHANGE, CAwinMultiChart::OnOffsetChange)
    EVT_CONTEXT_MENU(CAwinMultiChart::OnContextMenu)
    EVT_MENU(ID_CH_COPY_GRAPH, CAwinMultiChart::OnCopyGraph)
    EVT_MENU(CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL, CAwinMultiChart::OnAddChDataToJournal)
wxEND_EVENT_TABLE()
// clang-format on

CAwinMultiChart::CAwinMultiChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
    : wxPanel(parent, id, pos, size, style), m_document(document)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 1, wxGROW | wxTOP | wxLEFT, 1);

    m_axis = new CMultiYAxisPanel(this, ID_AXIS, wxDefaultPosition, wxSize(AXIS_WIDTH, -1), wxTAB_TRAVERSAL);
    m_axis->SetHelpText(_("Click here to Set Scale"));
    m_axis->SetToolTip(_("Scale"));
    row->Add(m_axis, 0, wxGROW, 0);

    m_graph = new CTvxMultiGraph(this, ID_GRAPH, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 wxT("CTvxMultiGraph"));
    m_graph->SetBackgroundColour(*wxWHITE);
    row->Add(m_graph, 1, wxGROW, 0);
}

void CAwinMultiChart::SetDsplChannels(CMainWinChView* view)
{
    // The result may be null; the pointer is replaced on each call, so a view without a reference
    // channel also switches off the later refreshes and the menu.
    m_ref_channel = m_graph->SetDsplChannels(view);
    // The axes' panel widens and narrows with the number of channels.
    m_axis->SetDsplChannels(view);
    Layout();
    m_axis->Refresh();
}

void CAwinMultiChart::UpdateOfflineGraphData()
{
    if (m_ref_channel)
        m_graph->UpdateGraphData();
}

void CAwinMultiChart::UpdateYAxisLabels()
{
    if (!m_ref_channel)
        return;
    // The canvas takes its data again before the axes repaint, and the layout comes last for the
    // case that the axes' panel needs another width.
    m_graph->UpdateGraphData();
    m_axis->Refresh();
    Layout();
}

wxBitmap CAwinMultiChart::CopyToBitmap()
{
    return channelcommands::PictureWithCanvas(*this, m_graph);
}

void CAwinMultiChart::OnOffsetChange(wxCommandEvent&)
{
    UpdateYAxisLabels();
}

void CAwinMultiChart::OnContextMenu(wxContextMenuEvent&)
{
    // With no reference channel there is nothing to report or copy, so no menu opens and the
    // current id stays as it was.
    if (!m_ref_channel)
        return;
    m_current_ch_id = GetId();
    auto* menu = new wxMenu;
    menu->Append(CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL, _("Add Ch. Data to Journal"));
    menu->Append(CAwinChart::ID_ADD_TITLE_TO_JOURNAL, _("Add Title to Journal"));
    menu->Append(CAwinChart::ID_ADD_ALL_DATA_TO_JOURNAL, _("Add All Data to Journal"));
    menu->AppendSeparator();
    // The channel commands live with the strips; on the combined canvas only the copy applies.
    menu->Append(ID_CH_COPY_GRAPH, _("Copy Graph"));
    CChannelChart::ShowPopupMenu(*this, menu);
}

void CAwinMultiChart::OnCopyGraph(wxCommandEvent&)
{
    channelcommands::CopyToClipboard(CopyToBitmap());
}

void CAwinMultiChart::OnAddChDataToJournal(wxCommandEvent& event)
{
    // The main frame reports the document's journal channel: the channel the menu was built for.
    if (m_ref_channel && m_document)
        m_document->m_journal_channel = m_ref_channel->GetMappedIndex();
    // Skip lets the command travel on once this handler returns, by which time the journal channel
    // is set. Without a reference channel or document the command still goes on, and the journal
    // channel is left alone.
    event.Skip();
}
