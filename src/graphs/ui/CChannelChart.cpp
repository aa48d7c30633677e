/*
 * Builds one strip's header, axis and trace canvas, turns clicks on them into commands on the held
 * channel, and writes the channel's state back to the widgets. SetDsplChannel starts the flow: it
 * stores the channel and hands it to the graph, then UpdateCh fills the header and
 * UpdateYAxisLabels fills the axis. Live and offline updates come in through their own methods,
 * which first check that the axis still shows the channel's limits. Scale, title and colour
 * changes go through channelcommands, after which the affected widgets are read anew from the
 * channel. A null channel means an idle strip, and the update and command methods then return
 * early. Pop-up menus pass through ShowPopupMenu, which also owns their deletion.
 */
#include "graphs/ui/CChannelChart.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cmath>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/SharedConstants.h"
#include "common/ui/PictureButton.h"
#include "graphs/CChartDialogs.h"
#include "common/TypedNumber.h"
#include "graphs/ScaleEntry.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/ChannelCommands.h"
#include "graphs/ui/ChannelChartImages.h"
#include "graphs/ui/wxClickText.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

// Holds -1 until a strip is created. Both statics are shared by all strips, so a handler that
// opens a menu sets them first and doesn't rely on what an earlier click left behind.
int CChannelChart::m_current_ch_id = -1;
bool CChannelChart::m_ch_fn_add = false;

namespace {

// The hook is a function-local static, so it is constructed at the first call, whether that comes
// from SetPopupHook or from ShowPopupMenu, and doesn't depend on the initialization order of other
// statics.
CChannelChart::PopupHook& PopupHookSlot()
{
    static CChannelChart::PopupHook hook;
    return hook;
}

} // namespace

// Passing an empty function removes the hook, because ShowPopupMenu tests the slot and falls back
// to a real pop-up menu.
void CChannelChart::SetPopupHook(PopupHook hook)
{
    PopupHookSlot() = std::move(hook);
}

wxIMPLEMENT_DYNAMIC_CLASS(CChannelChart, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CChannelChart, wxPanel)
    EVT_BUTTON(ID_MENU_BUTTON, CChannelChart::OnChButtonMainMenuClick)
    EVT_CONTEXT_MENU(CChannelChart::OnContextMenu)
    EVT_BUTTON(ID_ZOOM_IN, CChannelChart::OnChButtonZoominClick)
    EVT_MENU(CAxisPanel::ID_SCALE_ZOOM_IN, CChannelChart::OnChButtonZoominClick)
    EVT_BUTTON(ID_AUTOSCALE, CChannelChart::OnChButtonAutoscaleClick)
    EVT_MENU(CAxisPanel::ID_SCALE_AUTOSCALE, CChannelChart::OnChButtonAutoscaleClick)
    EVT_COMMAND(ID_AXIS, wxEVT_TVX_AXIS_AUTOSCALE, CChannelChart::OnChButtonAutoscaleClick)
    EVT_BUTTON(ID_ZOOM_OUT, CChannelChart::OnChButtonZoomoutClick)
    EVT_MENU(CAxisPanel::ID_SCALE_ZOOM_OUT, CChannelChart::OnChButtonZoomoutClick)
    EVT_MENU(CAxisPanel::ID_SCALE_SET_SCALE, CChannelChart::OnChSetScale)
    EVT_MENU(CAxisPanel::ID_SCALE_PREFERRED, CChannelChart::OnChPreferedScale)
    EVT_COMMAND(ID_AXIS, wxEVT_TVX_AXIS_CHANGESCALE, CChannelChart::OnAxisScaleChanged)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_OFFSET_CHANGE, CChannelChart::OnOffsetChange)
    EVT_BUTTON(ID_MODE, CChannelChart::OnChangeFnClick)
    EVT_BUTTON(ID_VALUE, CChannelChart::OnUnitClick)
    EVT_BUTTON(ID_ADD_FUNCTION, CChannelChart::OnChButtonNewFnClick)
    EVT_MENU(ID_CH_TITLE, CChannelChart::OnChangeTitle)
    EVT_MENU(ID_CH_COLOR, CChannelChart::OnChangeColor)
    EVT_MENU(ID_CH_COPY_GRAPH, CChannelChart::OnCopyGraph)
    EVT_MENU(ID_CH_NORMALIZE_CALCULATE, CChannelChart::OnNormalizeSetup)
    EVT_MENU(ID_CH_NORMALIZE_ADD_POINT, CChannelChart::OnNormalizeAddPoint)
    EVT_CHAR(CChannelChart::OnChar)
wxEND_EVENT_TABLE()
// clang-format on

CChannelChart::CChannelChart()
{
    Init();
}

CChannelChart::CChannelChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

// Runs twice when the strip is built with a parent: once from the constructor and once from
// Create. It leaves m_document and m_dialogs alone, so an owner that uses the default constructor
// may hand them in before calling Create without losing them.
void CChannelChart::Init()
{
    m_title_text = nullptr;
    m_mode_text = nullptr;
    m_value_text = nullptr;
    m_header_panel = nullptr;
    m_axis = nullptr;
    m_fn_button = nullptr;
    m_graph = nullptr;
    m_dspl_channel = nullptr;
    m_recording = false;
    m_title_width = -1;
}

bool CChannelChart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    // A new strip becomes the current one at once, so with several strips the last one created
    // counts until the user works with another.
    m_current_ch_id = id;
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    CreateControls();
    Centre(wxBOTH);
    return true;
}

void CChannelChart::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_header_panel = new wxPanel(this, ID_HEADER, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_header_panel->SetBackgroundColour(RawChBarColor.ToColour());
    top->Add(m_header_panel, 0, wxGROW, 0);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    m_header_panel->SetSizer(header);

    auto* menu_button =
        new CPictureButton(m_header_panel, ID_MENU_BUTTON, GetBitmapResource(wxT("rc/downarrow.xpm")), wxSize(22, 22));
    header->Add(menu_button, 0, wxALIGN_CENTER_VERTICAL, 0);

    // The title and the mode text give way to the buttons in a narrow row (FitHeaderTexts).
    m_title_text = new wxClickText(m_header_panel, ID_TITLE, _("Title"), wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_END);
    m_title_text->SetForegroundColour(wxColour(0, 0, 255));
    header->Add(m_title_text, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);

    m_mode_text = new wxClickText(m_header_panel, ID_MODE, wxT("Mode"), wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
    if (ShowToolTips())
        m_mode_text->SetToolTip(_("Raw Data Channel"));
    header->Add(m_mode_text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);

    auto* zoom_in =
        new CPictureButton(m_header_panel, ID_ZOOM_IN, GetBitmapResource(wxT("rc/Zoomin_small.xpm")), wxSize(22, 22));
    if (ShowToolTips())
        zoom_in->SetToolTip(_("Zoom In"));
    header->Add(zoom_in, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);

    auto* autoscale = new wxButton(m_header_panel, ID_AUTOSCALE, _("AutoScale"), wxDefaultPosition, wxSize(-1, 22));
    header->Add(autoscale, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);

    auto* zoom_out =
        new CPictureButton(m_header_panel, ID_ZOOM_OUT, GetBitmapResource(wxT("rc/Zoomout_small.xpm")), wxSize(22, 22));
    if (ShowToolTips())
        zoom_out->SetToolTip(_("Zoom Out"));
    header->Add(zoom_out, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);

    m_fn_button = new wxButton(m_header_panel, ID_ADD_FUNCTION, _("add function"), wxDefaultPosition, wxSize(-1, 22));
    m_fn_button->SetHelpText(_("Create a new Channel with the required function"));
    header->Add(m_fn_button, 0, wxALIGN_CENTER_VERTICAL, 0);

    // The read-out has proportion 1 and so takes the width the other header items leave.
    // wxST_NO_AUTORESIZE keeps SetLabel from resizing the control, which matters because its text
    // changes with each cursor move and data update.
    m_value_text = new wxClickText(m_header_panel, ID_VALUE, wxT("V2-V1 = 5.0000"), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_value_text->SetHelpText(_("Set Units..."));
    if (ShowToolTips())
        m_value_text->SetToolTip(_("Set Units..."));
    header->Add(m_value_text, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);

    m_header_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // The minimum widths have to be set before Skip, because the default size handling that
        // follows lays out the header's sizer and should already find them.
        FitHeaderTexts();
        event.Skip();
    });
    // A strip lower than its title bar (many strips in a short chart) shows its trace alone: the
    // bar's buttons cannot be drawn in less room than they need.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // With a best header height of 24 pixels and a 2 pixel margin, a strip 25 pixels high
        // hides the bar and one 26 pixels high shows it. Show is called only when the state
        // changes, and Skip then lets the normal layout share out the room.
        const bool fits = event.GetSize().y >= m_header_panel->GetBestSize().y + FromDIP(2);
        if (m_header_panel->IsShown() != fits)
            m_header_panel->Show(fits);
        event.Skip();
    });

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    top->Add(body, 1, wxGROW | wxTOP | wxLEFT, 1);

    m_axis = new CAxisPanel(this, ID_AXIS, wxDefaultPosition, wxSize(70, -1), wxTAB_TRAVERSAL);
    m_axis->ShowMenu(true);
    body->Add(m_axis, 0, wxGROW | wxLEFT, 2);

    m_graph = new wxTvxGraph(this, ID_GRAPH, wxDefaultPosition, wxDefaultSize, 0, wxT("wxTvxGraph"));
    m_graph->SetBackgroundColour(*wxWHITE);
    // The axis must exist by now, since the graph gets a pointer to it. The strip has no X axis of
    // its own, hence the null first argument.
    m_graph->SetAxis(nullptr, m_axis);
    body->Add(m_graph, 1, wxGROW | wxLEFT, 2);

    // Both calls return at once here, because Init has just cleared the channel. The header and
    // the axis get their real contents when SetDsplChannel hands one in.
    UpdateCh();
    UpdateYAxisLabels();
}

// The names are only keys for images compiled into the program; no file is opened. The comparison
// is case sensitive, so a name has to be spelled exactly as below, and an unknown one yields
// wxNullBitmap.
wxBitmap CChannelChart::GetBitmapResource(const wxString& name)
{
    if (name == wxT("rc/downarrow.xpm"))
        return wxBitmap(downarrow_xpm);
    if (name == wxT("rc/Zoomin_small.xpm"))
        return wxBitmap(zoomin_small_xpm);
    if (name == wxT("rc/Zoomout_small.xpm"))
        return wxBitmap(zoomout_small_xpm);
    return wxNullBitmap;
}

wxIcon CChannelChart::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

CPtlDocument* CChannelChart::Document() const
{
    return m_document;
}

CChartDialogs& CChannelChart::Dialogs() const
{
    // The owner hands the dialogs in; without them every dialog answers Cancel.
    return m_dialogs ? *m_dialogs : GetNullChartDialogs();
}

// A strip without a document counts as having no recorded data, which keeps both normalization
// commands from doing anything.
bool CChannelChart::HasRecordedData() const
{
    CPtlDocument* doc = Document();
    return doc && doc->GetTotalTimeInFile() > 0;
}

void CChannelChart::ShowPopup(wxMenu* menu)
{
    ShowPopupMenu(*this, menu);
}

// Takes ownership of the menu on both paths. The hook gets a reference that is valid only during
// its call, so it must neither delete the menu nor keep it. PopupMenu returns once the menu is
// closed, so deleting it afterwards is in order. A null menu is accepted and ignored.
void CChannelChart::ShowPopupMenu(wxWindow& owner, wxMenu* menu)
{
    if (!menu)
        return;
    if (PopupHookSlot())
        PopupHookSlot()(owner, *menu);
    else
        owner.PopupMenu(menu);
    delete menu;
}

void CChannelChart::FitHeaderTexts()
{
    // The narrowest a shortened text gets: an ellipsis and a letter or two.
    constexpr int SHORTEST_TEXT = 24;
    auto whole = [](const wxControl* text) { return text->GetTextExtent(text->GetLabelText()).x; };
    // Each pass starts again from the full text widths. Starting from the widths of the last pass
    // would leave texts shortened after the row has grown wide again. CalcMin below reads these
    // minimum sizes, so they must be set before the excess is computed.
    m_title_text->SetMinSize(wxSize(m_title_width > 0 ? m_title_width : whole(m_title_text), -1));
    m_mode_text->SetMinSize(wxSize(whole(m_mode_text), -1));
    m_value_text->SetMinSize(wxSize(whole(m_value_text), -1));
    const int width = m_header_panel->GetClientSize().x;
    if (width <= 0)
        return;
    // A row too narrow for all: the title gives way first, then the mode text, then the read-out;
    // the buttons keep their size.
    int excess = m_header_panel->GetSizer()->CalcMin().x - width;
    // For example, with widths of 100, 60 and 90 and an excess of 100, the title drops to 24 and
    // leaves 24 to save, the mode text drops to 36 and leaves 0, and the read-out keeps its 90. A
    // text already narrower than SHORTEST_TEXT keeps its width, and an excess left after all three
    // is not reduced further.
    for (wxClickText* text : {m_title_text, m_mode_text, m_value_text}) {
        if (excess <= 0)
            break;
        const int asked = text->GetMinSize().x;
        const int given = std::max(std::min(asked, SHORTEST_TEXT), asked - excess);
        text->SetMinSize(wxSize(given, -1));
        excess -= asked - given;
    }
}

// The order matters: the text widths are inputs to the header's layout. Call this after a header
// label has changed; setting the label alone does not share out the row again.
void CChannelChart::LayoutHeader()
{
    FitHeaderTexts();
    m_header_panel->Layout();
    Layout();
}

// ---------------------------------------------------------------------------------------------
// What the main chart panel calls

int CChannelChart::SetDsplChannel(CDisplayChannel* channel)
{
    // The strip must be shown before a channel is handed over, because a hidden strip drops it and
    // holds null instead. The graph is given the same value, so the strip and its canvas agree on
    // whether there is a channel.
    if (IsShown()) {
        m_dspl_channel = channel;
        m_graph->Show(true);
    } else {
        m_dspl_channel = nullptr;
        m_graph->Show(false);
    }
    m_graph->SetDsplChannel(m_dspl_channel);
    UpdateCh();
    return 0;
}

void CChannelChart::UpdateCh()
{
    if (!m_dspl_channel)
        return;
    m_title_text->SetLabel(m_dspl_channel->GetTitle());
    m_title_text->SetForegroundColour(m_dspl_channel->GetLineColor());
    m_mode_text->SetLabel(m_dspl_channel->GetFnRawChInfo());
    // Without shared settings, or for a kind outside 0 to 3, the bar keeps the colour it had. The
    // raw channel colour set in CreateControls is the starting point.
    if (const CDisplaySettings* settings = CDisplayChannel::p_display_settings) {
        switch (m_dspl_channel->GetChKind()) {
        case 0: m_header_panel->SetBackgroundColour(settings->m_raw_ch_bar_color); break;
        case 1: m_header_panel->SetBackgroundColour(settings->m_dac_ch_bar_color); break;
        case 2: m_header_panel->SetBackgroundColour(settings->m_din_ch_bar_color); break;
        case 3: m_header_panel->SetBackgroundColour(settings->m_comp_ch_bar_color); break;
        default: break;
        }
    }
    m_value_text->SetForegroundColour(m_dspl_channel->GetLineColor());
    m_graph->UpdateGraphData();
    // The title keeps its width + 10, the mode text its width.
    const wxSize title = m_title_text->GetBestSize();
    m_title_text->SetMinSize(wxSize(title.x + 10, title.y));
    if (wxSizerItem* item = m_header_panel->GetSizer()->GetItem(m_mode_text))
        item->SetMinSize(m_mode_text->GetBestSize());
    LayoutHeader();
    UpdateYAxisLabels();
    Refresh();
}

void CChannelChart::UpdateYAxisLabels()
{
    if (!m_dspl_channel)
        return;
    const CDisplaySettings* settings = CDisplayChannel::p_display_settings;
    // Two minor divisions are used when no display settings are shared.
    const int minor = settings ? settings->m_num_minor_divisions : 2;
    // These copies record what the axis was last told. FollowChannelScale compares the channel
    // against them, so they must be updated wherever the axis is given new limits, which happens
    // only here.
    m_axis_max = m_dspl_channel->GetYMax();
    m_axis_min = m_dspl_channel->GetYMin();
    m_axis->SetTitleAndScaling(m_dspl_channel->GetUnitName(), m_axis_max, m_axis_min, 1, minor, false, wxT("%g"),
                               *wxBLACK);
    m_graph->UpdateGraphData();
    Layout();
}

void CChannelChart::OnCursorsChange()
{
    // Channels handed over before a replacement are not read: the next view change hands new ones.
    if (!m_dspl_channel || wxTvxGraph::m_num_cursors <= 0 || !m_graph->ChannelsDrawable())
        return;
    m_value_text->SetLabel(m_dspl_channel->GetValueUnitsString(false));
    // Passing false requests a repaint without erasing the background first, which avoids flicker
    // while a cursor is being moved.
    m_graph->Refresh(false);
}

// The caller must have checked that there is a channel. Exact comparison of doubles is right here,
// because the stored limits were copied unchanged from the same getters. If the axis shows -5 to 5
// and a script raises the maximum to 10, the next update resets the axis, and the one after finds
// the values equal.
void CChannelChart::FollowChannelScale()
{
    if (m_dspl_channel->GetYMax() != m_axis_max || m_dspl_channel->GetYMin() != m_axis_min)
        UpdateYAxisLabels();
}

void CChannelChart::UpdateOnlineGraphData()
{
    if (!m_dspl_channel)
        return;
    FollowChannelScale();
    // The live path asks for the value text with true, whereas OnCursorsChange asks with false.
    // This path has no cursor check, so the read-out also follows the data while there are no
    // cursors.
    m_value_text->SetLabel(m_dspl_channel->GetValueUnitsString(true));
    m_graph->UpdateOnlineData();
}

void CChannelChart::UpdateOfflineGraphData()
{
    if (!m_dspl_channel)
        return;
    // The scale comes first, so that the new data and the read-out appear against an axis that
    // already fits them. The value text is left to OnCursorsChange and stays as it is when there
    // are no cursors.
    FollowChannelScale();
    m_graph->UpdateOnlineData();
    OnCursorsChange();
}

// Besides disabling the button, the flag set here makes the mode and units clicks open no menu,
// and it is passed on to the channel menu and the scale commands. OnRecordingStopped undoes each
// step and asks for two cursors again.
void CChannelChart::OnRecordingStarted()
{
    m_recording = true;
    m_graph->SetNumCursors(0, true, true, 1);
    m_fn_button->Enable(false);
}

void CChannelChart::OnRecordingStopped()
{
    m_recording = false;
    m_graph->SetNumCursors(2, true, false, 1);
    m_fn_button->Enable(true);
}

void CChannelChart::MoveCursor(int step)
{
    m_graph->MoveCursor(step);
}

wxBitmap CChannelChart::CopyToBitmap()
{
    return channelcommands::PictureWithCanvas(*this, m_graph);
}

// ---------------------------------------------------------------------------------------------
// Menus

void CChannelChart::OnChButtonMainMenuClick(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    // Set before the menu opens, because the chosen command is sent while ShowPopup is still
    // running and the main chart panel finds the strip by this id.
    m_current_ch_id = GetId();
    auto* menu = new wxMenu;
    AppResources::CreateChannelMenu(menu, m_dspl_channel->GetChKind(), m_recording, m_dspl_channel->IsInverted(),
                                    false);
    ShowPopup(menu);
}

void CChannelChart::OnContextMenu(wxContextMenuEvent&)
{
    if (!m_dspl_channel)
        return;
    m_current_ch_id = GetId();
    auto* menu = new wxMenu;
    AppResources::CreateChannelMenu(menu, m_dspl_channel->GetChKind(), m_recording, m_dspl_channel->IsInverted(),
                                    true);
    ShowPopup(menu);
}

void CChannelChart::OnChangeFnClick(wxCommandEvent& event)
{
    if (m_dspl_channel && !m_recording) {
        m_current_ch_id = GetId();
        // Clears what an earlier click on "add function" in any strip may have left, so that the
        // coming choice is not taken for a request to add a channel.
        m_ch_fn_add = false;
        ShowPopup(AppResources::CreateModeMenu(m_dspl_channel->GetCompSettings(), m_dspl_channel->GetUnitsSettings(),
                                               CDisplayChannel::p_display_settings));
    }
    event.Skip();
}

void CChannelChart::OnUnitClick(wxCommandEvent& event)
{
    if (m_dspl_channel && !m_recording) {
        m_current_ch_id = GetId();
        m_ch_fn_add = false;
        ShowPopup(AppResources::CreateUnitsMenu(m_dspl_channel->IsInverted()));
    }
    event.Skip();
}

void CChannelChart::OnChButtonNewFnClick(wxCommandEvent&)
{
    m_ch_fn_add = true;
    m_current_ch_id = GetId();
    // OnRecordingStarted already disables the button; this check also covers a click event that
    // reaches the handler in some other way.
    if (!m_dspl_channel || m_recording)
        return;
    auto* menu = new wxMenu;
    AppResources::CreateFunctionMenu(menu, CDisplayChannel::p_display_settings);
    ShowPopup(menu);
}

// ---------------------------------------------------------------------------------------------
// Scale

void CChannelChart::RunScaleCommand(int id, bool make_current)
{
    if (make_current)
        m_current_ch_id = GetId();
    // The axis is set anew only when ScaleCommand reports true; otherwise the strip stays as it
    // was. The zoom, automatic and preferred scale handlers all end here, whether they were
    // started from a button, a menu or the axis.
    if (m_dspl_channel && channelcommands::ScaleCommand(id, *m_dspl_channel, m_recording))
        UpdateYAxisLabels();
}

void CChannelChart::OnChButtonZoominClick(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_ZOOM_IN, true);
}

// The event table also sends the axis panel's wxEVT_TVX_AXIS_AUTOSCALE here, so a double click on
// the axis does the same as the button.
void CChannelChart::OnChButtonAutoscaleClick(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_AUTOSCALE, true);
}

void CChannelChart::OnChButtonZoomoutClick(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_ZOOM_OUT, true);
}

void CChannelChart::OnChSetScale(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    if (channelcommands::EditScale(this, *m_dspl_channel, ID_SET_SCALE_DIALOG))
        UpdateYAxisLabels();
}

void CChannelChart::OnChPreferedScale(wxCommandEvent&)
{
    RunScaleCommand(ID_CH_PREFERRED_SCALE, false);
}

void CChannelChart::OnAxisScaleChanged(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    // A drag has so far changed only the axis panel's own limits. They are passed to the channel
    // first, and the panel is then filled from the channel again, so it ends up showing the limits
    // the channel really has.
    channelcommands::TakeAxisScale(*m_axis, *m_dspl_channel);
    UpdateYAxisLabels();
}

void CChannelChart::OnOffsetChange(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    // No offset is applied here. The channel's limits are read again and the axis redrawn to match
    // them.
    UpdateYAxisLabels();
}

// ---------------------------------------------------------------------------------------------
// Title, colour, copy

void CChannelChart::OnChangeTitle(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    if (!channelcommands::EditTitle(this, *m_dspl_channel))
        return;
    m_title_text->SetLabel(m_dspl_channel->GetTitle());
    // Must be set before LayoutHeader, since FitHeaderTexts prefers a positive m_title_width to
    // measuring the label. A title 80 pixels wide asks for 90.
    m_title_width = m_title_text->GetTextExtent(m_title_text->GetLabelText()).x + 10;
    LayoutHeader();
    Refresh();
}

void CChannelChart::OnChangeColor(wxCommandEvent&)
{
    if (!m_dspl_channel)
        return;
    m_current_ch_id = GetId();
    if (!channelcommands::ChooseColour(this, *m_dspl_channel))
        return;
    m_graph->SetDsplChannel(m_dspl_channel);
    UpdateCh();
}

void CChannelChart::OnCopyGraph(wxCommandEvent&)
{
    channelcommands::CopyToClipboard(CopyToBitmap());
}

// ---------------------------------------------------------------------------------------------
// Normalization

void CChannelChart::OnNormalizeSetup(wxCommandEvent&)
{
    if (!m_dspl_channel || !HasRecordedData())
        return;
    Dialogs().Normalization(this, m_dspl_channel);
}

void CChannelChart::OnNormalizeAddPoint(wxCommandEvent&)
{
    if (!m_dspl_channel || !HasRecordedData())
        return;
    long c1 = -1;
    long c2 = -1;
    m_graph->GetCursorPosition(c1, c2);
    // The mean between the two cursors is computed once, before the dialog opens, so the force
    // shown in the prompt is the one stored with the point.
    const double force = m_dspl_channel->GetMeanValue(c1, c2);
    wxTextEntryDialog dialog(nullptr, wxString::Format(_("Mean Force = %f , Micrometer Reading:"), force),
                             _("Normalization: Add Point"), scaleentry::FormatEntry(0.0),
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // An answer that is no number adds nothing, and the user is told.
    double typed = 0.0;
    if (!typednumber::Read(dialog.GetValue(), typed)) {
        wxMessageBox(typednumber::NotANumberMessage(_("Micrometer Reading"), dialog.GetValue()),
                     MessageCaptionText(EMessageKind::Warning),
                     wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const float reading = static_cast<float>(typed);
    const float mean = static_cast<float>(force);
    // Both numbers are stored as float, whose range is much smaller than that of double. A value
    // such as 1e40 is finite as a double but becomes infinite here, and the point is then dropped,
    // as it is when the mean is not a number.
    if (!std::isfinite(reading) || !std::isfinite(mean))
        return;
    m_dspl_channel->AddNormalizationPoint(reading, mean);
}
