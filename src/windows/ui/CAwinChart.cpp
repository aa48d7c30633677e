#include "windows/ui/CAwinChart.h"

#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/SharedConstants.h"
#include "common/ui/PictureButton.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/ChannelChartImages.h"
#include "graphs/ui/ChannelCommands.h"
#include "graphs/ui/wxClickText.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/ViewsSections.h"
#include "windows/FunctionGridFit.h"

int CAwinChart::m_current_ch_id = -1;
int CAwinChart::m_grid_fn_start_pos = 0;

wxIMPLEMENT_DYNAMIC_CLASS(CAwinChart, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CAwinChart, wxPanel)
    EVT_BUTTON(ID_MENU_BUTTON, CAwinChart::OnChButtonMainMenuClick)
    EVT_CONTEXT_MENU(CAwinChart::OnContextMenu)
    EVT_LEFT_DOWN(CAwinChart::OnScaleLeftDown)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_OFFSET_CHANGE, CAwinChart::OnOffsetChange)
    EVT_COMMAND(ID_AXIS, wxEVT_TVX_AXIS_AUTOSCALE, CAwinChart::OnChButtonAutoscaleClick)
    EVT_COMMAND(ID_AXIS, wxEVT_TVX_AXIS_CHANGESCALE, CAwinChart::OnAxisScaleChanged)
    EVT_MENU(ID_CH_SET_SCALE, CAwinChart::OnChSetScale)
    EVT_MENU(ID_CH_PREFERRED_SCALE, CAwinChart::OnChPreferedScale)
    EVT_MENU(ID_CH_ZOOM_IN, CAwinChart::OnChButtonZoominClick)
    EVT_MENU(ID_CH_AUTOSCALE, CAwinChart::OnChButtonAutoscaleClick)
    EVT_MENU(ID_CH_ZOOM_OUT, CAwinChart::OnChButtonZoomoutClick)
    EVT_MENU(ID_CH_COPY_GRAPH, CAwinChart::OnCopyGraph)
    EVT_MENU(ID_CH_COLOR, CAwinChart::OnChangeColor)
    EVT_MENU(ID_CH_TITLE, CAwinChart::OnChangeTitle)
wxEND_EVENT_TABLE()
// clang-format on

CAwinChart::CAwinChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CAwinChart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CAwinChart::OnLeftDownFnGrid, this);
    CreateControls();
    return true;
}

void CAwinChart::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_title_bar = new wxPanel(this, ID_TITLE_BAR, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_title_bar->SetBackgroundColour(RawChBarColor.ToColour());
    top->Add(m_title_bar, 0, wxGROW, 0);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    m_title_bar->SetSizer(bar);

    auto* menu_button = new CPictureButton(m_title_bar, ID_MENU_BUTTON, wxBitmap(downarrow_xpm), wxSize(22, 22));
    bar->Add(menu_button, 0, wxALIGN_CENTER_VERTICAL, 0);

    CreateTitle(*bar);

    m_value_grid = new CSheet(m_title_bar, ID_VALUE_GRID, wxDefaultPosition, wxSize(-1, m_title_height));
    m_value_grid->CreateGrid(0, 0);
    m_value_grid->SetColLabelHeight(m_title_height);
    m_value_grid->SetColWidth(-1, 1);
    bar->Add(m_value_grid, 1, wxALIGN_CENTER_VERTICAL, 0);
    if (ShowsReadout()) {
        m_readout = new wxStaticText(m_title_bar, ID_READOUT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        bar->Add(m_readout, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    }

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    top->Add(body, 1, wxGROW | wxTOP | wxLEFT, 1);

    m_axis = new CAxisPanel(this, ID_AXIS, wxDefaultPosition, wxSize(70, -1), wxTAB_TRAVERSAL);
    m_axis->ShowMenu(true);
    body->Add(m_axis, 0, wxGROW, 0);

    m_graph = CreateGraph();
    m_graph->SetBackgroundColour(*wxWHITE);
    m_graph->Hide();
    body->Add(m_graph, 1, wxGROW, 0);
}

void CAwinChart::CreateTitle(wxSizer& bar)
{
    m_title = new wxClickText(m_title_bar, ID_TITLE, wxT("5.0000"), wxDefaultPosition, wxSize(TitleWidth(), -1),
                              wxST_NO_AUTORESIZE);
    bar.Add(m_title, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_title_height = m_title->GetSize().y;
}

void CAwinChart::ShowTitle()
{
    m_title->SetLabel(m_dspl_channel->GetTitle());
    m_title->SetForegroundColour(m_dspl_channel->GetLineColor());
}

CtvxBaseGraph* CAwinChart::CreateGraph()
{
    auto* graph = new wxTvxGraph(this, ID_GRAPH, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    graph->SetAxis(nullptr, m_axis);
    return graph;
}

void CAwinChart::AppendCalculations(wxMenu& menu)
{
    auto* calculations = new wxMenu;
    calculations->Append(ID_CALC_SPIROMETRY, _("Spirometry"));
    calculations->Append(ID_CALC_ECG, _("ECG"));
    calculations->Append(ID_CALC_BLOOD_PRESSURE, _("Blood Pressure"));
    calculations->Append(ID_CALC_PEAKS, _("Peak Analysis"));
    menu.Append(ID_CALCULATIONS, _("Calculations"), calculations);
    menu.AppendSeparator();
}

void CAwinChart::AfterBinding()
{
    static_cast<wxTvxGraph*>(m_graph)->SetNumCursors(2, false, false, 1);
}

bool CAwinChart::ShowsCursors() const
{
    return wxTvxGraph::m_num_cursors > 0;
}

void CAwinChart::AfterValues()
{
    m_graph->Refresh(false);
}

void CAwinChart::ShowMenu(wxMenu* menu)
{
    CChannelChart::ShowPopupMenu(*this, menu);
}

// ---------------------------------------------------------------------------------------------
// What the strip panel calls

void CAwinChart::SetDsplChannel(CDisplayChannel* channel)
{
    m_dspl_channel = IsShown() ? channel : nullptr;
    if (m_readout && !m_dspl_channel)
        m_readout->SetLabel(wxEmptyString);
    m_graph->Show(m_dspl_channel != nullptr);
    m_graph->SetDsplChannel(m_dspl_channel);
    AfterBinding();
    UpdateFnGrid(FnStartPos());
    UpdateCh();
}

void CAwinChart::UpdateCh()
{
    if (!m_dspl_channel)
        return;
    ShowTitle();
    if (const CDisplaySettings* settings = CDisplayChannel::p_display_settings)
        m_title_bar->SetBackgroundColour(m_dspl_channel->GetChKind() == 0 ? settings->m_raw_ch_bar_color
                                                                          : settings->m_comp_ch_bar_color);
    UpdateYAxisLabels();
    m_title_bar->Refresh();
    Refresh();
}

void CAwinChart::UpdateYAxisLabels()
{
    if (!m_dspl_channel)
        return;
    const CDisplaySettings* settings = CDisplayChannel::p_display_settings;
    const int minor = settings ? settings->m_num_minor_divisions : 2;
    m_axis_max = m_dspl_channel->GetYMax();
    m_axis_min = m_dspl_channel->GetYMin();
    m_axis->SetTitleAndScaling(m_dspl_channel->GetUnitName(), m_axis_max, m_axis_min, 1, minor, false, wxT("%g"),
                               *wxBLACK);
    m_graph->UpdateGraphData();
    Layout();
}

void CAwinChart::FollowChannelScale()
{
    if (m_dspl_channel->GetYMax() != m_axis_max || m_dspl_channel->GetYMin() != m_axis_min)
        UpdateYAxisLabels();
}

void CAwinChart::UpdateFnGrid(int start)
{
    FnStartPos() = start;
    std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : CDisplayChannel::p_awin_fn_struct_vector;
    if (m_dspl_channel && list && !list->empty()) {
        const int n = static_cast<int>(list->size());
        m_value_grid->Show();
        m_value_grid->CreateGrid(0, n);
        m_value_grid->SetMinimalAcceptableColWidth(0);
        m_value_grid->SetColLabelHeight(m_title_height);
        m_value_grid->SetColWidth(-1, 1);
        for (int i = 0; i < n; ++i) {
            m_value_grid->SetMinimalColWidth(i, fngrid::ShownMinimalWidth(i, start));
            m_value_grid->SetColWidth(i, fngrid::ShownWidth(i, start, (*list)[static_cast<size_t>(i)].m_width));
        }
    } else {
        m_value_grid->Hide();
    }
    // The read-out stands at the right end: beside the value columns, or where they would be.
    if (m_readout) {
        if (wxSizerItem* item = m_title_bar->GetSizer()->GetItem(m_readout))
            item->SetProportion(m_value_grid->IsShown() ? 0 : 1);
    }
    m_title_bar->Layout();
    OnCursorsChange();
    Refresh();
}

void CAwinChart::OnCursorsChange()
{
    // Channels handed over before a replacement are not read: the next view change hands new ones.
    if (!m_dspl_channel || !ShowsCursors() || !m_graph->ChannelsDrawable())
        return;
    const wxString readout = m_dspl_channel->GetValueUnitsString(false);
    if (m_readout && m_readout->GetLabel() != readout) {
        m_readout->SetLabel(readout);
        m_readout->SetForegroundColour(m_dspl_channel->GetLineColor());
        m_readout->SetMinSize(wxSize(m_readout->GetTextExtent(readout).x, -1));
        m_title_bar->Layout();
    }
    wxArrayString values;
    if (m_document)
        m_document->GetAwinValueVector(m_dspl_channel, values);
    const int start = FnStartPos();
    const int count = static_cast<int>(values.size());
    for (int i = 0; i < m_value_grid->GetNumberCols(); ++i) {
        // A label is written only when its text changes: a cursor drag refreshes every strip.
        if (fngrid::TakesValue(i, start, count) && m_value_grid->GetColLabelValue(i) != values[static_cast<size_t>(i)])
            m_value_grid->SetColLabelValue(i, values[static_cast<size_t>(i)]);
    }
    AfterValues();
}

void CAwinChart::UpdateOfflineGraphData()
{
    if (!m_dspl_channel)
        return;
    FollowChannelScale();
    m_graph->UpdateOnlineData();
    OnCursorsChange();
}

void CAwinChart::SetDualCursors()
{
    static_cast<wxTvxGraph*>(m_graph)->SetNumCursors(2, true, false, 1);
}

void CAwinChart::MoveCursor(int step)
{
    static_cast<wxTvxGraph*>(m_graph)->MoveCursor(step);
}

wxBitmap CAwinChart::CopyToBitmap()
{
    return channelcommands::PictureWithCanvas(*this, m_graph);
}

// ---------------------------------------------------------------------------------------------
// Menus

void CAwinChart::OnChButtonMainMenuClick(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    MakeCurrent();
    auto* menu = new wxMenu;
    menu->Append(ID_ADD_CH_DATA_TO_JOURNAL, _("Add Ch. Data to Journal"));
    menu->Append(ID_ADD_TITLE_TO_JOURNAL, _("Add Title to Journal"));
    menu->Append(ID_ADD_ALL_DATA_TO_JOURNAL, _("Add All Data to Journal"));
    menu->AppendSeparator();
    AppendCalculations(*menu);
    AppResources::CreateChannelMenu(menu, m_dspl_channel->GetChKind(), false, m_dspl_channel->IsInverted(), false);
    ShowMenu(menu);
}

void CAwinChart::OnContextMenu(wxContextMenuEvent&)
{
    wxCommandEvent click(wxEVT_BUTTON, ID_MENU_BUTTON);
    OnChButtonMainMenuClick(click);
}

void CAwinChart::OnScaleLeftDown(wxMouseEvent& event)
{
    if (m_dspl_channel)
        MakeCurrent();
    event.Skip();
}

void CAwinChart::OnLeftDownFnGrid(wxGridEvent&)
{
    MakeCurrent();
    auto* menu = new wxMenu;
    menu->Append(ID_ADD_CH_DATA_TO_JOURNAL, _("Add Ch. Data to Journal"));
    menu->Append(ID_ADD_TITLE_TO_JOURNAL, _("Add Title to Journal"));
    menu->Append(ID_ADD_ALL_DATA_TO_JOURNAL, _("Add All Data to Journal"));
    ShowMenu(menu);
}

// ---------------------------------------------------------------------------------------------
// Scale

void CAwinChart::OnOffsetChange(wxCommandEvent&)
{
    UpdateYAxisLabels();
}

void CAwinChart::OnAxisScaleChanged(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    channelcommands::TakeAxisScale(*m_axis, *m_dspl_channel);
    UpdateYAxisLabels();
}

void CAwinChart::OnChSetScale(wxCommandEvent&)
{
    if (m_dspl_channel && channelcommands::EditScale(this, *m_dspl_channel, ID_SET_SCALE_DIALOG))
        UpdateYAxisLabels();
}

void CAwinChart::RunScaleCommand(int id, bool make_current)
{
    if (make_current)
        MakeCurrent();
    if (m_dspl_channel && channelcommands::ScaleCommand(id, *m_dspl_channel, false))
        UpdateYAxisLabels();
}

void CAwinChart::OnChPreferedScale(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_PREFERRED_SCALE, false);
}

void CAwinChart::OnChButtonZoominClick(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_ZOOM_IN, true);
}

void CAwinChart::OnChButtonAutoscaleClick(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_AUTOSCALE, true);
}

void CAwinChart::OnChButtonZoomoutClick(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_ZOOM_OUT, true);
}

// ---------------------------------------------------------------------------------------------
// Copy, colour, title

void CAwinChart::OnCopyGraph(wxCommandEvent&)
{
    channelcommands::CopyToClipboard(CopyToBitmap());
}

void CAwinChart::OnChangeColor(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    MakeCurrent();
    if (!channelcommands::ChooseColour(this, *m_dspl_channel))
        return;
    m_graph->SetDsplChannel(m_dspl_channel);
    UpdateCh();
}

void CAwinChart::OnChangeTitle(wxCommandEvent&)
{
    if (!m_dspl_channel || !m_title || !channelcommands::EditTitle(this, *m_dspl_channel))
        return;
    m_title->SetLabel(m_dspl_channel->GetTitle());
    m_title_bar->Layout();
    Refresh();
}
