/*
 * Lets the user pick a channel for a strip and act on the one bound to it. A choice in the combo
 * box becomes a channel id in m_channel_id, and the event is then skipped so that the parent
 * windows can read that id and bind a display channel. The menu handlers work on the bound channel
 * and return early while there is none. The marker strip adds a step: its two threshold cursors
 * are turned into fractions, and a search between them refills a marker list that the strip shares
 * with its canvas by pointer.
 */
#include "windows/ui/CXYwinChart.h"

#include <cstdint>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CDisplayChannel.h"

// Static, so strips of the same class share these values; the marker strip reaches its own pair
// through its overrides of CurrentId and FnStartPos.
int CXYwinChart::m_xy_current_ch_id = -1;
int CXYwinChart::m_xy_grid_fn_start_pos = 0;
int CXYwinMarkerChart::m_marker_current_ch_id = -1;
int CXYwinMarkerChart::m_marker_grid_fn_start_pos = 0;

wxIMPLEMENT_DYNAMIC_CLASS(CXYwinChart, CAwinChart);
wxIMPLEMENT_DYNAMIC_CLASS(CXYwinMarkerChart, CXYwinChart);

// clang-format off
wxBEGIN_EVENT_TABLE(CXYwinChart, CAwinChart)
    EVT_BUTTON(ID_MENU_BUTTON, CXYwinChart::OnChannelMenuClick)
    EVT_CONTEXT_MENU(CXYwinChart::OnChannelContextMenu)
    EVT_COMBOBOX(ID_CHANNEL_COMBO, CXYwinChart::OnChannelSelected)
    EVT_LEFT_DOWN(CXYwinChart::OnStripLeftDown)
    EVT_MENU(ID_ADD_CH_DATA_TO_JOURNAL, CXYwinChart::OnAddChDataToJournal)
    EVT_MENU(ID_CH_INVERT, CXYwinChart::OnInvert)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CXYwinMarkerChart, CXYwinChart)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE, CXYwinMarkerChart::OnThresholdsMove)
wxEND_EVENT_TABLE()
// clang-format on

CXYwinChart::CXYwinChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& caption)
{
    Create(parent, id, pos, size, style, caption);
}

bool CXYwinChart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& caption)
{
    // Stored before the base Create runs, because CreateTitle reads the caption from this member.
    m_caption_text = caption;
    return CAwinChart::Create(parent, id, pos, size, style);
}

void CXYwinChart::CreateTitle(wxSizer& bar)
{
    m_caption = new wxStaticText(m_title_bar, ID_CAPTION, m_caption_text, wxDefaultPosition, wxSize(50, 16));
    bar.Add(m_caption, 0, wxALIGN_CENTER_VERTICAL, 0);
    // A placeholder entry; SetChTitles clears it.
    const wxString first[] = {_("Channel 1")};
    m_combo = new wxComboBox(m_title_bar, ID_CHANNEL_COMBO, wxString(), wxDefaultPosition, wxSize(110, -1), 1, first,
                             wxCB_READONLY);
    bar.Add(m_combo, 0, wxALIGN_CENTER_VERTICAL, 0);
    // Read back from the control, since its height was left to the platform (-1).
    m_title_height = m_combo->GetSize().y;
}

void CXYwinChart::ShowTitle()
{
    // The caption keeps its text; it takes the channel's colour.
    m_caption->SetForegroundColour(m_dspl_channel->GetLineColor());
}

// Client data holds the id itself cast to a pointer, so there is nothing to free. With titles {0,
// 3} and id 3, the marker strip lists "None", 0, 3 and selects entry 2. An id not in the list
// leaves nothing selected. m_channel_id takes id as passed: for -1 the first entry shows, yet the
// field stays -1.
void CXYwinChart::SetChTitles(const std::map<int, wxString>& titles, int id)
{
    m_combo->Clear();
    int selected = wxNOT_FOUND;
    if (OffersNone()) {
        m_combo->Append(_("None"), reinterpret_cast<void*>(static_cast<intptr_t>(NO_CHANNEL_ID)));
        if (id < 0 || id == NO_CHANNEL_ID)
            selected = 0;
    }
    for (const auto& [channel_id, title] : titles) {
        const int entry = m_combo->Append(title, reinterpret_cast<void*>(static_cast<intptr_t>(channel_id)));
        if (channel_id == id)
            selected = entry;
    }
    if (id < 0 && !OffersNone() && !m_combo->IsListEmpty())
        selected = 0;
    m_combo->SetSelection(selected);
    m_channel_id = id;
}

void CXYwinChart::SetCursorPosition(long c1, long c2)
{
    m_graph->SetCursorPosition(c1, c2);
}

void CXYwinChart::AppendChannelMenu(wxMenu& menu)
{
    menu.Append(ID_ADD_CH_DATA_TO_JOURNAL, _("Add Ch. Data to Journal"));
    menu.Append(ID_ADD_TITLE_TO_JOURNAL, _("Add Title to Journal"));
    menu.AppendSeparator();
    AppResources::CreateXYChannelMenu(&menu, true, m_dspl_channel->IsInverted());
}

void CXYwinChart::OnChannelMenuClick(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    MakeCurrent();
    auto* menu = new wxMenu;
    AppendChannelMenu(*menu);
    ShowMenu(menu);
}

void CXYwinChart::OnChannelContextMenu(wxContextMenuEvent&)
{
    wxCommandEvent click(wxEVT_BUTTON, ID_MENU_BUTTON);
    OnChannelMenuClick(click);
}

// Reverses the cast made in SetChTitles; "None" yields NO_CHANNEL_ID. The id must be stored before
// the event travels on.
void CXYwinChart::OnChannelSelected(wxCommandEvent& event)
{
    const int entry = m_combo->GetSelection();
    if (entry != wxNOT_FOUND)
        m_channel_id = static_cast<int>(reinterpret_cast<intptr_t>(m_combo->GetClientData(static_cast<unsigned>(entry))));
    event.Skip();
}

void CXYwinChart::OnStripLeftDown(wxMouseEvent& event)
{
    if (m_dspl_channel) {
        MakeCurrent();
        ShowMenu(AppResources::CreateScaleMenu());
    }
    event.Skip();
}

void CXYwinChart::OnAddChDataToJournal(wxCommandEvent& event)
{
    if (!m_dspl_channel)
        return;
    // The event carries the channel's mapped index up to the parent windows, which cannot tell
    // from the menu id which strip was meant.
    event.SetExtraLong(m_dspl_channel->GetMappedIndex());
    event.Skip();
}

void CXYwinChart::OnInvert(wxCommandEvent& event)
{
    if (!m_dspl_channel || !m_document)
        return;
    channelcommands::Invert(*m_document, *m_dspl_channel);
    m_graph->SetDsplChannel(m_dspl_channel);
    UpdateYAxisLabels();
    // The window redraws the curves that use the channel.
    wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, ID_GRAPH);
    // Processing starts at this strip's own event table, so on a marker strip OnThresholdsMove
    // searches the markers again before the event goes further up.
    moved.SetEventObject(this);
    ProcessWindowEvent(moved);
    (void)event;
}

// ---------------------------------------------------------------------------------------------
// The marker strip

CXYwinMarkerChart::CXYwinMarkerChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, const wxString& caption)
{
    // Called here and not through the base constructor, so that virtual calls such as CreateGraph
    // reach this class's overrides.
    Create(parent, id, pos, size, style, caption);
    m_axis->ShowMenu(false);
}

// SetDsplChannel and CalcMarkerPositions cast m_graph to CGenGraph without a check, so this must
// keep returning that type.
CtvxBaseGraph* CXYwinMarkerChart::CreateGraph()
{
    auto* graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                wxT("XYMarker Graph"), 0);
    graph->SetNumCursors(2, true, 2);
    return graph;
}

// Repeats the journal items instead of calling the base version; an item meant for both menus has
// to be added in both.
void CXYwinMarkerChart::AppendChannelMenu(wxMenu& menu)
{
    menu.Append(ID_ADD_CH_DATA_TO_JOURNAL, _("Add Ch. Data to Journal"));
    menu.Append(ID_ADD_TITLE_TO_JOURNAL, _("Add Title to Journal"));
    menu.AppendSeparator();
    AppResources::CreateXYChannelMenu(&menu, false, m_dspl_channel->IsInverted());
}

// SetMarkerVector has to come first, as the canvas receives the list pointer here. The thresholds
// are placed before the search because the search reads them back from the canvas.
void CXYwinMarkerChart::SetDsplChannel(CDisplayChannel* channel)
{
    CAwinChart::SetDsplChannel(channel);
    auto* graph = static_cast<CGenGraph*>(m_graph);
    graph->SetDsplChannel(m_dspl_channel, m_marker_vector);
    if (m_dspl_channel && CDisplayChannel::m_num_data_points > 0) {
        // The thresholds mirror the time cursors' places across the strip.
        const float n = static_cast<float>(CDisplayChannel::m_num_data_points.load());
        // Maps a point index from 0..n to -1..1: with n = 1000, indexes 250 and 750 give -0.5 and
        // 0.5. The check above keeps n from being zero.
        graph->SetCursors(2.0f * static_cast<float>(CDisplayChannel::GetCursor1PointIndex()) / n - 1.0f,
                          2.0f * static_cast<float>(CDisplayChannel::GetCursor2PointIndex()) / n - 1.0f);
    }
    CalcMarkerPositions();
}

void CXYwinMarkerChart::CalcMarkerPositions()
{
    if (!m_marker_vector)
        return;
    // Cleared before the channel check, so unbinding the channel also empties the window's list.
    m_marker_vector->clear();
    if (!m_dspl_channel)
        return;
    const auto* graph = static_cast<const CGenGraph*>(m_graph);
    // Maps canvas positions -1..1 to fractions 0..1, so -0.5 becomes 0.25.
    const float f1 = (graph->GetCursorLocation(0) + 1.0f) / 2.0f;
    const float f2 = (graph->GetCursorLocation(1) + 1.0f) / 2.0f;
    m_dspl_channel->FindMaxIndices(f1, f2, m_marker_vector);
}

void CXYwinMarkerChart::OnThresholdsMove(wxCommandEvent& event)
{
    // The search runs before the canvas update and before the event moves on, so both find the new
    // markers.
    CalcMarkerPositions();
    m_graph->UpdateGraphData();
    event.Skip();
}
