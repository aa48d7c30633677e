#include "windows/ui/CAnalysisWindow.h"

#include <cstdlib>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
// The toolkit's static text before its generic one, which needs it declared whole first.
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CTvxMultiGraph.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CMark.h"
#include "model/MarkLabelRules.h"
#include "model/ViewsSections.h"
#include "windows/FunctionGridFit.h"
#include "windows/ui/AnalysisWindowImages.h"
#include "windows/ui/CAWinChartPanel.h"
#include "windows/ui/CAwinChart.h"
#include "windows/ui/CAwinMultiChart.h"
#include "windows/ui/FunctionHeader.h"
#include "windows/ui/ChartWindowParts.h"


CAnalysisWindow::CAnalysisWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 CPtlDocument* document)
    : wxPanel(parent, id, pos, size, style), m_document(document)
{
    CreateControls();

    Bind(wxEVT_BUTTON, &CAnalysisWindow::OnButtonAwinStackedClick, this, ID_STACKED_BUTTON);
    Bind(wxEVT_IDLE, &CAnalysisWindow::OnIdle, this);
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CAnalysisWindow::OnCursorsChange, this, CAwinChart::ID_GRAPH);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CAnalysisWindow::OnLeftDownFnGrid, this, ID_FN_GRID);
    Bind(wxEVT_MENU, &CAnalysisWindow::OnFnAddChange, this, ID_FN_FIRST, ID_FN_LAST);
    Bind(wxEVT_MENU, &CAnalysisWindow::DeleteFnColumn, this, ID_FN_DELETE);
    Bind(wxEVT_SHEET_COL_SIZE, &CAnalysisWindow::OnFnGridColResize, this, ID_FN_GRID);
    chartparts::BindScrollEvents(*this, &CAnalysisWindow::OnDisplayScroll, ID_DISPLAY_SCROLL);
    chartparts::BindScrollEvents(*this, &CAnalysisWindow::OnFnScroll, ID_FN_SCROLL);
    Bind(wxEVT_SIZE, &CAnalysisWindow::OnSize, this);
    Bind(wxEVT_MENU, &CAnalysisWindow::OnChannelsChanged, this, ID_CH_HIDE);
    Bind(wxEVT_MENU, &CAnalysisWindow::OnChannelsChanged, this, ID_CH_DELETE);
}

void CAnalysisWindow::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    top->Add(header, 0, wxGROW, 0);
    m_fn_scroll = new wxScrollBar(this, ID_FN_SCROLL, wxDefaultPosition, wxSize(116, -1), wxSB_HORIZONTAL);
    m_fn_scroll->SetScrollbar(0, 1, 100, 1);
    header->Add(m_fn_scroll, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_fn_grid = new CSheet(this, ID_FN_GRID, wxDefaultPosition, wxSize(-1, 20));
    m_fn_grid->CreateGrid(0, 1);
    m_fn_grid->SetColLabelHeight(FN_HEADER_LABEL_HEIGHT);
    m_fn_grid->SetColWidth(-1, 1);
    header->Add(m_fn_grid, 1, 0, 0);

    m_chart_panel = new CAWinChartPanel(this, ID_CHART_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                        m_document);
    top->Add(m_chart_panel, 1, wxGROW, 0);
    m_multi_chart = new CAwinMultiChart(this, ID_MULTI_CHART, wxDefaultPosition, wxSize(400, 300), wxTAB_TRAVERSAL,
                                        m_document);
    m_multi_chart->Hide();
    top->Add(m_multi_chart, 1, wxGROW, 0);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    top->Add(bottom, 0, wxGROW, 0);
    m_stacked_button = new wxBitmapButton(this, ID_STACKED_BUTTON, GetBitmapResource(wxT("rc/stacked_icon.xpm")),
                                          wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_stacked_button->SetBitmapPressed(GetBitmapResource(wxT("rc/tiled_icon.xpm")));
    bottom->Add(m_stacked_button, 0, wxALIGN_CENTER_VERTICAL, 0);

    auto* column = new wxBoxSizer(wxVERTICAL);
    bottom->Add(column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_marks_panel = new wxPanel(this, ID_MARKS_PANEL, wxDefaultPosition, wxSize(-1, 15));
    m_marks_panel->SetMinSize(wxSize(-1, 15));
    column->Add(m_marks_panel, 0, wxGROW, 0);

    auto* times = new wxBoxSizer(wxHORIZONTAL);
    column->Add(times, 0, wxGROW, 0);
    chartparts::AddTimeLabels(this, *times, ID_TIME_LABEL_FIRST, 20, m_time_labels);
    m_display_scroll = new wxScrollBar(this, ID_DISPLAY_SCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    m_display_scroll->SetScrollbar(0, 1, 100, 1);
    column->Add(m_display_scroll, 0, wxGROW, 0);
}

wxBitmap CAnalysisWindow::GetBitmapResource(const wxString& name)
{
    if (name == wxT("rc/stacked_icon.xpm"))
        return wxBitmap(stacked_icon_xpm);
    if (name == wxT("rc/tiled_icon.xpm"))
        return wxBitmap(tiled_icon_xpm);
    if (name == wxT("rc/downarrow.xpm"))
        return CChannelChart::GetBitmapResource(name);
    return wxNullBitmap;
}

void CAnalysisWindow::SetChartDialogs(CChartDialogs* dialogs)
{
    m_chart_panel->SetChartDialogs(dialogs);
}

wxStaticTextBase* CAnalysisWindow::GetMarkLabel(int k) const
{
    return (k >= 0 && k < m_num_mark_labels) ? m_mark_labels[k] : nullptr;
}

void CAnalysisWindow::MarkRedraw()
{
    m_redraw = true;
    wxWakeUpIdle();
}

int CAnalysisWindow::FnCount() const
{
    const std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    return list ? static_cast<int>(list->size()) : 0;
}

// ---------------------------------------------------------------------------------------------
// The chart-window contract

void CAnalysisWindow::ActivateWindow()
{
    Count("ActivateWindow");
    m_mark_list = m_document ? m_document->GetMarkContainer() : nullptr;
    OnViewChanged();
    UpdateFnGrid();
}

void CAnalysisWindow::UpdateGraph()
{
    Count("UpdateGraph");
    MarkRedraw();
}

void CAnalysisWindow::OnViewChanged()
{
    Count("OnViewChanged");
    m_chart_panel->ChangeView();
    m_multi_chart->SetDsplChannels(m_document ? m_document->GetCurrentView() : nullptr);
    CursorsChanged();
}

void CAnalysisWindow::OnFileChanged()
{
    Count("OnFileChanged");
}

void CAnalysisWindow::OnMoveCursor(int step, wxWindow*)
{
    Count("OnMoveCursor");
    if (step == 0)
        return;
    CTvxMultiGraph* stacked = m_multi_chart->GetGraph();
    const int held = std::abs(stacked->GetSelectedCursor());
    if (!m_tiled && (held == 1 || held == 2)) {
        // The cursor last held on the combined canvas moves the shared cursors.
        stacked->MoveCursor(step);
        m_chart_panel->OnCursorsChange();
    } else {
        m_chart_panel->MoveCursor(step);
        if (!m_tiled)
            m_multi_chart->SetDsplChannels(m_document ? m_document->GetCurrentView() : nullptr);
    }
    MarkRedraw();
}

void CAnalysisWindow::OnResetChSize()
{
    Count("OnResetChSize");
    m_chart_panel->OnChSizeReset();
}

void CAnalysisWindow::SetDualCursors()
{
    Count("SetDualCursors");
    if (m_tiled)
        m_chart_panel->SetDualCursors();
    MarkRedraw();
}

wxBitmap CAnalysisWindow::GetScreenBitmap()
{
    Count("GetScreenBitmap");
    Refresh();
    Update();
    channelcommands::PictureOverlays charts;
    if (m_tiled)
        charts.emplace_back(m_chart_panel, m_chart_panel->GetScreenBitmap());
    else
        charts.emplace_back(m_multi_chart, m_multi_chart->CopyToBitmap());
    return channelcommands::ComposePicture(*this, charts);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CAnalysisWindow::DrawGraph()
{
    if (m_document) {
        m_document->SetDisplayTime();
        if (m_tiled)
            m_chart_panel->UpdateOfflineGraphData();
        else
            m_multi_chart->UpdateOfflineGraphData();
        chartparts::ShowTimeLabels(*m_document, m_time_labels);
        m_document->SetScrollbarPosition(m_display_scroll);
        DisplayMarks();
    }
    m_redraw = false;
    ++m_draw_count;
}

void CAnalysisWindow::OnIdle(wxIdleEvent& event)
{
    FollowCursorsMovedElsewhere();
    if (m_redraw)
        DrawGraph();
    event.Skip();
}

void CAnalysisWindow::FollowCursors()
{
    // The strips' cursor lines, read-outs and value columns; the combined canvas draws its cursor
    // lines where the cursors stand at each paint.
    if (m_tiled)
        m_chart_panel->OnCursorsChange();
    else
        m_multi_chart->GetGraph()->Refresh(false);
}

void CAnalysisWindow::CursorsChanged()
{
    FollowCursors();
    MarkRedraw();
}

void CAnalysisWindow::OnCursorsChange(wxCommandEvent&)
{
    FollowOwnCursorMove();
    MarkRedraw();
}

void CAnalysisWindow::OnChannelsChanged(wxCommandEvent& event)
{
    // The strip panel has rebuilt its strips; the combined canvas takes the new channels.
    m_multi_chart->SetDsplChannels(m_document ? m_document->GetCurrentView() : nullptr);
    MarkRedraw();
    event.Skip();
}

void CAnalysisWindow::DisplayMarks()
{
    std::vector<marklabels::LabelPlace> places;
    if (m_mark_list && m_document)
        places = marklabels::PlaceMarkLabels(*m_mark_list, m_document->m_display_rate, m_document->m_display_length,
                                             m_chart_panel->GetClientSize().x, m_marks_panel->GetPosition(),
                                             [this](const wxString& text) { return GetTextExtent(text).x; });
    const int count = static_cast<int>(places.size());
    for (int k = 0; k < count && k < MAX_MARK_LABELS; ++k) {
        const marklabels::LabelPlace& place = places[static_cast<size_t>(k)];
        if (k == m_num_mark_labels) {
            m_mark_labels[k] = new wxGenericStaticText(this, ID_MARK_LABEL_FIRST + k, place.text, place.position);
            ++m_num_mark_labels;
        }
        wxStaticTextBase* label = m_mark_labels[k];
        label->SetLabelText(place.text);
        label->Move(place.position);
        label->Show(place.shown);
        if (place.shown)
            label->Raise();
    }
    for (int k = count; k < m_num_mark_labels; ++k)
        m_mark_labels[k]->Hide();
}

// ---------------------------------------------------------------------------------------------
// Function header

void CAnalysisWindow::UpdateFnGrid()
{
    m_fn_scroll_start_pos = fnheader::Rebuild(*m_fn_grid, m_fn_scroll, m_document ? m_document->GetAwinFnMap() : nullptr,
                                              0, FN_HEADER_LABEL_HEIGHT);
    m_chart_panel->UpdateFnGrid(m_fn_scroll_start_pos);
    Refresh();
}

void CAnalysisWindow::OnLeftDownFnGrid(wxGridEvent& event)
{
    fnheader::LabelClicked(*this, m_document, fnheader::FnList::Analysis, event.GetCol(), ID_FN_DELETE,
                           m_selected_fn_column);
}

void CAnalysisWindow::OnFnAddChange(wxCommandEvent& event)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, event.GetId(), m_selected_fn_column))
        UpdateFnGrid();
}

void CAnalysisWindow::DeleteFnColumn(wxCommandEvent&)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, -1, m_selected_fn_column))
        UpdateFnGrid();
}

void CAnalysisWindow::OnFnGridColResize(wxGridEvent& event)
{
    const int c = event.GetCol();
    m_selected_fn_column = c;
    std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    if (!list || c < 0 || c >= static_cast<int>(list->size()))
        return;
    (*list)[static_cast<size_t>(c)].m_width = m_fn_grid->GetColWidth(c);
    m_chart_panel->UpdateFnGrid(m_fn_scroll_start_pos);
}

void CAnalysisWindow::OnFnScroll(wxScrollEvent&)
{
    UpdateFnGrid();
}

void CAnalysisWindow::OnDisplayScroll(wxScrollEvent& event)
{
    if (!m_document)
        return;
    m_document->SetScrollPosition(event);
    DrawGraph();
}

void CAnalysisWindow::OnSize(wxSizeEvent& event)
{
    if (m_document)
        UpdateFnGrid();
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Mode

void CAnalysisWindow::OnButtonAwinStackedClick(wxCommandEvent&)
{
    m_tiled = !m_tiled;
    // The combined canvas takes the cursors where the strips left them.
    if (!m_tiled)
        m_multi_chart->SetDsplChannels(m_document ? m_document->GetCurrentView() : nullptr);
    m_multi_chart->Show(!m_tiled);
    m_chart_panel->Show(m_tiled);
    const wxString shown = m_tiled ? wxT("rc/stacked_icon.xpm") : wxT("rc/tiled_icon.xpm");
    const wxString pressed = m_tiled ? wxT("rc/tiled_icon.xpm") : wxT("rc/stacked_icon.xpm");
    m_stacked_button->SetBitmapLabel(GetBitmapResource(shown));
    m_stacked_button->SetBitmapPressed(GetBitmapResource(pressed));
    Layout();
    MarkRedraw();
}
