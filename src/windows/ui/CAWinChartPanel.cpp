/*
 * Shows the channels of a view as a column of chart strips, building on the sash and strip
 * handling of CStripColumnPanel. CreateStrip fills m_charts, and the loops here run over its first
 * m_strip_count entries. ChangeView binds the strips to the view's channels, after which data,
 * grid and cursor changes are passed on to each strip. Strip 0 stands for the column where cursors
 * are concerned: positions are read from it and keyboard-like steps go to it first.
 */
#include "windows/ui/CAWinChartPanel.h"

#include <algorithm>

#include <wx/laywin.h>
#include <wx/sashwin.h>

#include "app/CPtlDocument.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "windows/ui/CAwinChart.h"

// The macro lets wxWidgets create the panel by class name, which needs the default constructor
// below.
wxIMPLEMENT_DYNAMIC_CLASS(CAWinChartPanel, CStripColumnPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CAWinChartPanel, CStripColumnPanel)
    EVT_MENU(CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL, CAWinChartPanel::OnAddChDataToJournal)
    EVT_MENU_RANGE(CAwinChart::ID_CALC_SPIROMETRY, CAwinChart::ID_CALC_PEAKS, CAWinChartPanel::OnCalcData)
wxEND_EVENT_TABLE()
// clang-format on

CAWinChartPanel::CAWinChartPanel() : CStripColumnPanel(ID_FIRST_SASH, ID_FIRST_STRIP, false) {}

CAWinChartPanel::CAWinChartPanel(bool creates_on_layout)
    : CStripColumnPanel(ID_FIRST_SASH, ID_FIRST_STRIP, creates_on_layout)
{
}

CAWinChartPanel::CAWinChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
    : CStripColumnPanel(ID_FIRST_SASH, ID_FIRST_STRIP, false)
{
    Create(parent, id, pos, size, style, document);
}

bool CAWinChartPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             CPtlDocument* document)
{
    return CreateColumn(parent, id, pos, size, style, document);
}

CAwinChart* CAWinChartPanel::MakeStrip(wxWindow* parent, int id)
{
    // The strip is created as a child of `parent`, and wxWidgets deletes child windows with their
    // parent, so nothing here deletes it.
    return new CAwinChart(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
}

wxWindow* CAWinChartPanel::CreateStrip(wxSashLayoutWindow* sash, int index, int id)
{
    m_charts[index] = MakeStrip(sash, id);
    m_charts[index]->SetDocument(m_document);
    return m_charts[index];
}

int CAWinChartPanel::CurrentId() const
{
    // The id is a static member of CAwinChart, so all charts share one current channel and not one
    // per panel.
    return CAwinChart::m_current_ch_id;
}

void CAWinChartPanel::ReadCursors(CDisplayChannel*, long& c1, long& c2) const
{
    // Both results stay -1 while there is no strip to ask. The channel argument is not used, as
    // strip 0 answers for any channel.
    c1 = -1;
    c2 = -1;
    if (m_strip_count > 0)
        m_charts[0]->GetGraph()->GetCursorPosition(c1, c2);
}

void CAWinChartPanel::AfterUnitsChange(int strip)
{
    // Every strip: a computed channel of the changed one follows its unit and values.
    static_cast<void>(strip);
    for (int i = 0; i < m_strip_count; ++i)
        if (CAwinChart* chart = GetStrip(i)) {
            chart->UpdateYAxisLabels();
            chart->UpdateOfflineGraphData();
        }
}

bool CAWinChartPanel::PassesOn(int id) const
{
    // After a hide or a delete the window rebinds its stacked chart, and the frame may follow.
    return id == ID_CH_HIDE || id == ID_CH_DELETE;
}

wxBitmap CAWinChartPanel::StripPicture(int i)
{
    // The index is used unchecked and must be below m_strip_count; GetStrip is the checked access.
    return m_charts[i]->CopyToBitmap();
}

CAwinChart* CAWinChartPanel::GetStrip(int i) const
{
    return (i >= 0 && i < m_strip_count) ? m_charts[i] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Strips for the view

void CAWinChartPanel::ChangeView()
{
    RefreshView();
    if (m_view) {
        const int n = ShownCount();
        // Must come before the loop, which uses m_charts[i] for each i below n.
        GrowTo(n);
        for (int i = 0; i < n; ++i)
            m_charts[i]->SetDsplChannel(m_view->m_chart_channels[static_cast<size_t>(i)].m_dspl_channel);
        ShowSashes(n);
        // Surplus strips remain but let go of their channel, so they do not keep a pointer to one
        // the view no longer shows. With 5 strips and 3 channels, strips 3 and 4 get null.
        for (int i = n; i < m_strip_count; ++i)
            m_charts[i]->SetDsplChannel(nullptr);
    }
    // Follows the binding, so the strips handle the cursors with their new channels in place. This
    // and the resize also run without a view.
    OnCursorsChange();
    ResizeChannels();
}

void CAWinChartPanel::UnbindStrips()
{
    // Only the channel pointers are cleared; the strips stay and can be bound again by ChangeView.
    for (int i = 0; i < m_strip_count; ++i)
        m_charts[i]->SetDsplChannel(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Notifications passed to the strips

void CAWinChartPanel::UpdateOfflineGraphData()
{
    std::vector<wxTvxGraph*> graphs;
    for (int i = 0; i < m_strip_count; ++i) {
        // The cast leaves out a strip whose graph is null or of another type; that strip still
        // gets its update in the second loop.
        if (auto* graph = dynamic_cast<wxTvxGraph*>(m_charts[i]->GetGraph()))
            graphs.push_back(graph);
    }
    // Takes all the graphs in one call, and before any strip updates, so the preparation is done
    // by the time the strips use their data.
    wxTvxGraph::PrepareColumns(graphs);
    for (int i = 0; i < m_strip_count; ++i)
        m_charts[i]->UpdateOfflineGraphData();
    Refresh();
}

void CAWinChartPanel::UpdateFnGrid(int start)
{
    for (int i = 0; i < m_strip_count; ++i)
        m_charts[i]->UpdateFnGrid(start);
    Refresh();
}

void CAWinChartPanel::OnCursorsChange()
{
    for (int i = 0; i < m_strip_count; ++i)
        m_charts[i]->OnCursorsChange();
}

void CAWinChartPanel::SetDualCursors()
{
    for (int i = 0; i < m_strip_count; ++i)
        m_charts[i]->SetDualCursors();
}

void CAWinChartPanel::MoveCursor(int step)
{
    // Strip 0 is dereferenced next, so an empty column has to leave here.
    if (m_strip_count == 0)
        return;
    m_charts[0]->MoveCursor(step);
    // Only strip 0 received the step; this tells every strip, strip 0 included, that the cursors
    // have moved.
    OnCursorsChange();
}

// ---------------------------------------------------------------------------------------------
// Channel commands of the strips' menus

void CAWinChartPanel::MarkJournalChannel()
{
    int strip = -1;
    // CurrentChannel requires `strip` as an argument, but its value is not needed here. Without a
    // current channel or a document the journal channel keeps its former value.
    if (CDisplayChannel* channel = CurrentChannel(strip); channel && m_document)
        m_document->m_journal_channel = channel->GetMappedIndex();
}

void CAWinChartPanel::OnAddChDataToJournal(wxCommandEvent& event)
{
    MarkJournalChannel();
    // Skip lets the command travel on to handlers further up the window chain; without it the
    // event would end here with only the channel marked. Marking first means those handlers find
    // the journal channel already set.
    event.Skip();
}

// Serves the whole id range from ID_CALC_SPIROMETRY to ID_CALC_PEAKS without telling the commands
// apart: each marks the channel and passes on, in the same order as OnAddChDataToJournal.
void CAWinChartPanel::OnCalcData(wxCommandEvent& event)
{
    MarkJournalChannel();
    event.Skip();
}
