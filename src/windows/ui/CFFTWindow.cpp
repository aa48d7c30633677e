/*
 * Shows a channel's time trace in the upper pane and the power spectrum of its selection in the
 * lower one. Choosing a channel, a resolution, normalizing or releasing a dragged cursor computes
 * the spectrum at once into m_spectrum, which the canvas, the value grid and the export share.
 * Most view changes only alter m_freq or m_power and raise a flag; OnIdle then draws, either
 * everything or the spectrum alone. Scrolling draws directly. The channel pointer is looked up by
 * id in UpdateChannels, and OnIdle draws only while the generation noted there is still drawable.
 */
#include "windows/ui/CFFTWindow.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <map>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/Utf8Text.h"
#include "common/ui/PictureButton.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CTvxFFTGraph.h"
#include "graphs/ui/ChannelChartImages.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CDisplayChannel.h"
#include "windows/ChartExports.h"
#include "windows/ui/CXYwinChart.h"
#include "windows/ui/ChartWindowParts.h"
#include "windows/ui/FunctionHeader.h"

namespace {

// The resolutions offered and the segment length of each, in seconds.
const struct
{
    // The label is the reciprocal of the period: a segment of 0.1 s resolves 10 Hz, one of 100 s
    // resolves 0.01 Hz. The combo box is filled from this table in order, so its selection serves
    // as the index here.
    const char* label;
    float period;
} kResolutions[] = {{"10 Hz", 0.1f}, {"1 Hz", 1.0f}, {"0.1 Hz", 10.0f}, {"0.01 Hz", 100.0f}};

} // namespace

CFFTWindow::CFFTWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       CPtlDocument* document)
    : wxPanel(parent, id, pos, size, style, wxT("panel")), m_document(document)
{
    CreateControls();
    // The handlers sit on this window and not on the controls: command events climb from the panes
    // up to it, and the ids tell the sources apart.
    chartparts::BindScrollEvents(*this, &CFFTWindow::OnFnScroll, ID_FN_SCROLL);
    chartparts::BindScrollEvents(*this, &CFFTWindow::OnDisplayScroll, ID_DISPLAY_SCROLL);
    chartparts::BindScrollEvents(*this, &CFFTWindow::OnFrequencyScroll, ID_FREQ_SCROLL);
    Bind(wxEVT_BUTTON, &CFFTWindow::OnGraphMenuClick, this, ID_MENU_BUTTON);
    // One handler serves a whole id range, so the view buttons' ids must lie between these two;
    // OnViewButton ignores an id it does not know.
    Bind(wxEVT_BUTTON, &CFFTWindow::OnViewButton, this, ID_ZOOM_IN, ID_DOUBLE);
    Bind(wxEVT_BUTTON, &CFFTWindow::OnDualCursor, this, ID_DUAL_CURSOR);
    Bind(wxEVT_BUTTON, &CFFTWindow::OnDoneDraggingCursor, this, CAwinChart::ID_GRAPH);
    // Both canvases send the same cursor event. Only the id separates the strip's time cursors,
    // which lead to a new spectrum, from the spectrum's own cursors, which only change the values
    // shown.
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CFFTWindow::OnTimeCursorsChange, this, CAwinChart::ID_GRAPH);
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CFFTWindow::OnFFTCursorsChange, this, ID_GRAPH);
    Bind(wxEVT_TVX_CHART_OFFSET_CHANGE, &CFFTWindow::OnFFTOffsetChange, this, ID_GRAPH);
    Bind(wxEVT_IDLE, &CFFTWindow::OnIdle, this);
    Bind(wxEVT_COMBOBOX, &CFFTWindow::OnChannelChosen, this, CXYwinChart::ID_CHANNEL_COMBO);
    Bind(wxEVT_COMBOBOX, &CFFTWindow::OnResolutionChanged, this, ID_RESOLUTION);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CFFTWindow::OnLeftDownFFTfnGrid, this, ID_FFT_FN_GRID);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CFFTWindow::OnLeftDownChfnGrid, this, ID_FN_GRID);
    Bind(wxEVT_MENU, &CFFTWindow::OnFnAddChange, this, ID_FN_FIRST, ID_FN_LAST);
    Bind(wxEVT_MENU, &CFFTWindow::DeleteFnColumn, this, ID_FN_DELETE);
    Bind(wxEVT_MENU, &CFFTWindow::OnFFTFnAddChange, this, ID_FFT_FN_FIRST, ID_FFT_FN_LAST);
    Bind(wxEVT_MENU, &CFFTWindow::DeleteFFTFnColumn, this, ID_FFT_FN_DELETE);
    Bind(wxEVT_MENU, &CFFTWindow::OnCopyGraph, this, ID_CH_COPY_GRAPH);
    Bind(wxEVT_CHECKBOX, &CFFTWindow::OnNormalize, this, ID_NORMALIZE);
    Bind(wxEVT_TVX_AXIS_AUTOSCALE, &CFFTWindow::OnYAxisAutoscale, this, ID_Y_AXIS);
    Bind(wxEVT_TVX_AXIS_CHANGESCALE, &CFFTWindow::OnYAxisScaleChanged, this, ID_Y_AXIS);
    Bind(wxEVT_TVX_AXIS_CHANGESCALE, &CFFTWindow::OnXAxisScaleChanged, this, ID_X_AXIS);
    Bind(wxEVT_TVX_AXIS_AUTOSCALE, &CFFTWindow::OnXAxisAutoscale, this, ID_X_AXIS);
}

void CFFTWindow::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_splitter = new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                      wxSP_3DBORDER | wxSP_3DSASH | wxNO_BORDER, wxT("splitter"));
    // A minimum size above zero keeps the user from dragging the sash until one pane disappears.
    m_splitter->SetMinimumPaneSize(30);
    top->Add(m_splitter, 1, wxGROW | wxALL, 1);

    // Upper pane: snapping, the channel function header, the time strip, time labels and scroll bar.
    m_upper = new wxPanel(m_splitter, ID_UPPER_PANE, wxDefaultPosition, wxDefaultSize,
                          wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    auto* upper = new wxBoxSizer(wxVERTICAL);
    m_upper->SetSizer(upper);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    upper->Add(first, 0, wxGROW, 0);
    m_snap = new wxCheckBox(m_upper, ID_SNAP, _("SnapToGrid"));
    m_snap->SetValue(true);
    first->Add(m_snap, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    m_fn_grid = new CSheet(m_upper, ID_FN_GRID, wxDefaultPosition, wxSize(-1, 20));
    // No rows: this grid is only a header whose column labels name the functions, while the strip
    // below carries the values.
    m_fn_grid->CreateGrid(0, 1);
    m_fn_grid->SetColLabelHeight(19);
    m_fn_grid->SetColWidth(-1, 1);
    m_fn_grid->SetMinimalAcceptableColWidth(0);
    first->Add(m_fn_grid, 1, wxALIGN_CENTER_VERTICAL, 0);
    // The function columns' scroll bar at the end of the row, shown only when they do not fit.
    m_fn_scroll = new wxScrollBar(m_upper, ID_FN_SCROLL, wxDefaultPosition, wxSize(70, -1), wxSB_HORIZONTAL);
    m_fn_scroll->SetScrollbar(0, 1, 100, 1);
    m_fn_scroll->Hide();
    first->Add(m_fn_scroll, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 2);
    m_strip = new CXYwinChart(m_upper, ID_STRIP, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, _("FFT"));
    m_strip->SetDocument(m_document);
    // Stays hidden until ActivateWindow shows it. The size handler at the end of this method tests
    // for that, so no function columns are fitted before the first activation.
    m_strip->Hide();
    upper->Add(m_strip, 1, wxGROW, 0);
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    upper->Add(times, 0, wxGROW, 0);
    chartparts::AddTimeLabels(m_upper, *times, ID_TIME_LABEL_FIRST, 50, m_time_labels);
    m_display_scroll = new wxScrollBar(m_upper, ID_DISPLAY_SCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    // A provisional range; DrawGraph lets the document set the real position and size.
    m_display_scroll->SetScrollbar(0, 1, 100, 1);
    upper->Add(m_display_scroll, 0, wxGROW, 0);

    // Lower pane: the tool row, the spectrum function grid and the spectrum with its axes.
    m_lower = new wxPanel(m_splitter, ID_LOWER_PANE, wxDefaultPosition, wxDefaultSize,
                          wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    auto* lower = new wxBoxSizer(wxVERTICAL);
    m_lower->SetSizer(lower);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(tools, 0, wxGROW, 0);
    tools->Add(new CPictureButton(m_lower, ID_MENU_BUTTON, wxBitmap(downarrow_xpm), wxSize(22, 22)),
               0, wxALIGN_CENTER_VERTICAL, 0);
    m_title = new wxStaticText(m_lower, ID_TITLE, _("Power Spectrum of Channel 1"), wxDefaultPosition,
                               wxSize(200, -1), wxST_NO_AUTORESIZE);
    tools->Add(m_title, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* zoom_in = new wxBitmapButton(m_lower, ID_ZOOM_IN, wxBitmap(zoomin_small_xpm), wxDefaultPosition,
                                       wxDefaultSize, wxBU_AUTODRAW | wxBU_EXACTFIT);
    zoom_in->SetToolTip(_("Zoom In"));
    tools->Add(zoom_in, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    auto* autoscale = new wxButton(m_lower, ID_AUTOSCALE, _("AutoScale"), wxDefaultPosition, wxDefaultSize,
                                   wxBU_EXACTFIT);
    autoscale->SetToolTip(_("AutoScale the YAxis"));
    autoscale->SetHelpText(_("AutoScale the YAxis"));
    tools->Add(autoscale, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    auto* zoom_out = new wxBitmapButton(m_lower, ID_ZOOM_OUT, wxBitmap(zoomout_small_xpm), wxDefaultPosition,
                                        wxDefaultSize, wxBU_AUTODRAW | wxBU_EXACTFIT);
    zoom_out->SetToolTip(_("Zoom Out"));
    tools->Add(zoom_out, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The frequency range buttons: half, between the cursors, double, cursors back to their places.
    const struct
    {
        // An empty tip means that the button gets no tooltip.
        int id;
        const char* text;
        wxString tip;
    } range_buttons[] = {{ID_HALF, "1/2", _("Half Display time")},
                         {ID_BETWEEN_CURSORS, "|<>|", _("Zoom between Cursors")},
                         {ID_DOUBLE, "x2", _("Double Display Time")},
                         {ID_DUAL_CURSOR, "| |", wxString()}};
    for (const auto& b : range_buttons) {
        auto* button = new wxButton(m_lower, b.id, wxString::FromUTF8(b.text), wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT);
        if (!b.tip.empty())
            button->SetToolTip(b.tip);
        tools->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    }
    tools->Add(new wxStaticText(m_lower, wxID_STATIC, _("Freq. Resolution =")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString choices;
    for (const auto& r : kResolutions)
        choices.Add(_(wxString::FromUTF8(r.label)));
    m_resolution = new wxComboBox(m_lower, ID_RESOLUTION, choices[1], wxDefaultPosition, wxDefaultSize, choices,
                                  wxCB_READONLY);
    // Index 1 is the 1 Hz entry. SetSelection sends no event, so OnResolutionChanged does not run
    // here and m_fft_period has to start at the matching 1.0 s.
    m_resolution->SetSelection(1);
    tools->Add(m_resolution, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_normalize = new wxCheckBox(m_lower, ID_NORMALIZE, _("Normalize"));
    tools->Add(m_normalize, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxLEFT, 10);

    m_fft_fn_grid = new CSheet(m_lower, ID_FFT_FN_GRID, wxDefaultPosition, wxSize(-1, 55));
    // The single row holds the measured values; FFTgraphCursorsChanged writes to row 0.
    m_fft_fn_grid->CreateGrid(1, 1);
    m_fft_fn_grid->SetColLabelHeight(15);
    m_fft_fn_grid->SetColWidth(-1, 1);
    m_fft_fn_grid->EnableEditing(false);
    lower->Add(m_fft_fn_grid, 0, wxGROW, 0);

    auto* graph_row = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(graph_row, 1, wxGROW | wxALL, 5);
    m_y_axis = new CAxisPanel(m_lower, ID_Y_AXIS, wxDefaultPosition, wxSize(65, -1), wxTAB_TRAVERSAL);
    m_y_axis->ShowMenu(true);
    graph_row->Add(m_y_axis, 0, wxGROW, 0);
    m_graph = new CTvxFFTGraph(m_lower, ID_GRAPH, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("CFFTGraph"));
    graph_row->Add(m_graph, 1, wxGROW, 0);
    // The frequency axis lies exactly under the spectrum: the scroll bar takes the power axis's
    // width, and both rows keep the same borders.
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(bottom, 0, wxGROW | wxLEFT | wxRIGHT, 5);
    m_freq_scroll = new wxScrollBar(m_lower, ID_FREQ_SCROLL, wxDefaultPosition, wxSize(65, -1), wxSB_HORIZONTAL);
    // Also provisional: DrawFFTGraph sets thumb and range from the shown part of the spectrum once
    // there is a channel.
    m_freq_scroll->SetScrollbar(0, 1, 100, 1);
    bottom->Add(m_freq_scroll, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_x_axis = new CAxisPanel(m_lower, ID_X_AXIS, wxDefaultPosition, wxSize(-1, 35), wxTAB_TRAVERSAL);
    m_x_axis->ShowMenu(false);
    bottom->Add(m_x_axis, 1, 0, 0);
    m_graph->SetAxis(m_x_axis, m_y_axis);

    m_splitter->SplitHorizontally(m_upper, m_lower, 150);
    // A pane of another width fits the function columns anew.
    m_upper->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skipping lets the pane's sizer handle the size change as well.
        event.Skip();
        // Only a new width matters to the columns. Dragging the sash changes the height alone and
        // must not rebuild the grid at every step.
        if (m_strip->IsShown() && event.GetSize().x != m_fn_fit_width) {
            // Stored before the rebuild, so that a further size event of the same width stops at
            // the test above.
            m_fn_fit_width = event.GetSize().x;
            m_upper->Layout();
            UpdateFnGrid();
        }
    });
}

double CFFTWindow::Speed() const
{
    return CDisplayChannel::m_current_display_speed;
}

// The frequency span the whole spectrum stands for. m_freq holds fractions of it: with a span of
// 50 Hz, a view from 0.2 to 0.6 is labelled 10 to 30 Hz. It depends on the current segment length
// and bin count, so it has to be asked for anew after each calculation.
double CFFTWindow::RangeHz() const
{
    return spectrumview::RangeHz(Speed(), m_fft_points, m_spectrum.size());
}

// Only notes the need to draw, so several changes before the next idle event cost one drawing. The
// wake-up makes that idle event come even when no other input follows.
void CFFTWindow::MarkFFTRedraw()
{
    m_fft_redraw_needed = true;
    wxWakeUpIdle();
}

// ---------------------------------------------------------------------------------------------
// The chart-window contract

void CFFTWindow::ActivateWindow()
{
    Count("ActivateWindow");
    // Each activation starts from the default frequency and power views; zooming from an earlier
    // visit is not kept.
    m_freq = {};
    m_power = {};
    // Shown before the layout, because a sizer gives a hidden window no room, and before
    // UpdateFnGrid, which fits the columns to the pane.
    m_strip->Show();
    m_upper->Layout();
    // The strip shows the main chart's span before the spectrum of its selection is computed: a
    // refusal's message box would otherwise stand over the labels of an earlier visit.
    ShowDisplayTime();
    UpdateChannels();
    std::map<int, wxString> titles;
    if (m_document)
        m_document->GetChTitlesMap(titles);
    m_strip->SetChTitles(titles, m_fft_ch_id);
    // The grids come after UpdateChannels, since filling the spectrum values reads the channel and
    // the bins it has just set.
    UpdateFnGrid();
    UpdateFFTfnGrid();
}

void CFFTWindow::UpdateGraph()
{
    Count("UpdateGraph");
    // The full redraw is left to OnIdle, which also checks that the channel may still be read.
    m_redraw_needed = true;
    wxWakeUpIdle();
}

wxBitmap CFFTWindow::GetScreenBitmap()
{
    Count("GetScreenBitmap");
    // Refresh only marks the window as dirty; Update paints it at once, so that the picture taken
    // below is not an older state.
    Refresh();
    Update();
    channelcommands::PictureOverlays parts;
    // The strip and the lower pane deliver their own pictures, which hold the canvases' contents,
    // and these are laid over the window's picture.
    parts.emplace_back(m_strip, m_strip->CopyToBitmap());
    parts.emplace_back(m_lower, CopyFFTGraphToBitmap());
    return channelcommands::ComposePicture(*this, parts);
}

wxBitmap CFFTWindow::CopyFFTGraphToBitmap()
{
    return channelcommands::PictureWithCanvas(*m_lower, m_graph);
}

// ---------------------------------------------------------------------------------------------
// Channel, spectrum and drawing

void CFFTWindow::UpdateChannels()
{
    // Noted together with the lookup of the pointer: OnIdle compares against it before anything
    // reads the channel, so whoever renews m_fft_ch must renew this too.
    m_bound_generation = CDisplayChannel::GetGeneration();
    m_fft_ch = m_document ? m_document->FindDsplChannelByMappedIndex(m_fft_ch_id) : nullptr;
    m_strip->SetDsplChannel(m_fft_ch);
    // The canvas receives the address of the member itself, and the later drawing calls pass no
    // bins. The spectrum is therefore refilled or cleared in place.
    m_graph->SetDsplChannels(m_fft_ch, &m_spectrum);
    if (m_fft_ch) {
        m_title->SetLabel(wxString::Format(_("Power Spectrum of %s"), m_fft_ch->GetTitle()));
        CalculateFFTArray();
    } else {
        // No channel to show: no spectrum, and no title naming a channel that is not there.
        m_spectrum.clear();
        m_title->SetLabel(_("Power Spectrum"));
        MarkFFTRedraw();
    }
    // Both flags may now be set, yet the spectrum is drawn once: DrawGraph includes DrawFFTGraph,
    // which clears the other flag.
    m_redraw_needed = true;
    wxWakeUpIdle();
}

// Computes the spectrum immediately and leaves the drawing to the idle handler. The caller must
// have settled the channel, the period and the cursors beforehand, since the selection between the
// cursors is what gets analysed.
void CFFTWindow::CalculateFFTArray()
{
    // Set even without a channel, so that the frequency span and the measured values go by the
    // chosen resolution.
    m_fft_points = spectrumview::SegmentPoints(Speed(), m_fft_period);
    if (m_fft_ch && !m_fft_ch->CalculateFFT(m_spectrum, m_fft_period, m_snap->GetValue(), true,
                                            m_normalize->GetValue())) {
        // A refused spectrum leaves nothing shown or measured: the old bins would stand for the
        // wrong frequencies.
        m_spectrum.clear();
        // The bins are cleared before the box opens, because the window can repaint while the box
        // waits for an answer.
        wxMessageBox(_("Insufficient data in selection to calculate spectrum at requested resolution"),
                     MessageCaptionText(EMessageKind::Information),
                     wxOK, this);
    }
    // Needed after a refusal too, so that the emptied spectrum replaces the old picture.
    MarkFFTRedraw();
}

// Redraws both panes. The document's display time is set first, ahead of the strip taking its
// data, and the scroll bar follows at the end.
void CFFTWindow::DrawGraph()
{
    if (m_document) {
        ShowDisplayTime();
        m_strip->UpdateOfflineGraphData();
        DrawFFTGraph();
        m_document->SetScrollbarPosition(m_display_scroll);
    }
    // Cleared even without a document; otherwise each idle event would try again.
    m_redraw_needed = false;
}

bool CFFTWindow::ShowDisplayTime()
{
    // Zero is the document's sign of success. Any other result blanks the labels below, so that
    // times of an earlier span do not stay beside the trace.
    if (m_document && m_document->SetDisplayTime() == 0) {
        chartparts::ShowTimeLabels(*m_document, m_time_labels);
        return true;
    }
    for (wxStaticText* label : m_time_labels)
        label->SetLabel(wxString());
    return false;
}

// Draws the spectrum from the present views. The limits are corrected first, since the axes, the
// canvas and the scroll bar all read them and have to agree.
void CFFTWindow::DrawFFTGraph()
{
    spectrumview::ClampFrequency(m_freq);
    // Power is not shown below zero: a lower limit of -2 becomes 0, while the upper limit stays.
    m_power.min = std::max(m_power.min, 0.0);
    UpdateAxisLabels();
    if (m_fft_ch) {
        m_graph->UpdateGraphData(static_cast<float>(m_freq.from), static_cast<float>(m_freq.to),
                                 static_cast<float>(m_power.min), static_cast<float>(m_power.max));
        // The thumb is also used as the page size, so one page step moves the view by its own
        // width.
        const spectrumview::ScrollSettings bar =
            spectrumview::FrequencyBar(m_freq, spectrumview::ScrollUnits(Speed(), m_fft_period));
        m_freq_scroll->SetScrollbar(bar.position, bar.thumb, bar.range, bar.thumb);
    }
    // Runs without a channel as well; what the grid then shows is decided by the document's value
    // list.
    FFTgraphCursorsChanged();
    m_fft_redraw_needed = false;
}

void CFFTWindow::UpdateAxisLabels()
{
    // Without a channel the axes keep the scale they last had.
    if (!m_fft_ch)
        return;
    const double range = RangeHz();
    m_y_axis->SetTitleAndScaling(_("Power"), m_power.max, m_power.min, 1, 5, false, wxT("%g"), *wxBLACK);
    m_x_axis->SetTitleAndScaling(_("Frequency (Hz)"), m_freq.to * range, m_freq.from * range, 0, 5, false, wxT("%g"),
                                 *wxBLACK);
}

// Measures at the spectrum's two cursors and writes the results into the grid. It is called after
// a cursor move, a redraw and a rebuild of the columns, because each of these can make the shown
// values stale.
void CFFTWindow::FFTgraphCursorsChanged()
{
    long bin1 = 0, bin2 = 0;
    m_graph->GetCursorLocation(bin1, bin2);
    const wxArrayString* values =
        m_document ? m_document->GetFFTwinValueVector(m_fft_ch, m_spectrum, m_fft_points, bin1, bin2) : nullptr;
    // The last column never receives a value. With 4 columns and 5 values, columns 0 to 2 are
    // filled and the rest is dropped; a null list leaves the cells as they are.
    const int columns = m_fft_fn_grid->GetNumberCols() - 1;
    for (int i = 0; values && i < columns && i < static_cast<int>(values->size()); ++i)
        m_fft_fn_grid->SetCellValue(0, i, (*values)[static_cast<size_t>(i)]);
}

void CFFTWindow::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // A channel replaced since it was taken is not read: the window takes the new one when it is
    // next activated (the frame does so at a settings change while it is shown).
    if (!CDisplayChannel::IsDrawable(m_bound_generation))
        return;
    // The full redraw already contains the spectrum, hence one or the other. When the check above
    // returns early, both flags stay set and the drawing follows once UpdateChannels has taken a
    // current channel.
    if (m_redraw_needed)
        DrawGraph();
    else if (m_fft_redraw_needed)
        DrawFFTGraph();
}

void CFFTWindow::OnChannelChosen(wxCommandEvent&)
{
    // The strip must have stored the choice in m_channel_id before the event climbs up here.
    m_fft_ch_id = m_strip->m_channel_id;
    UpdateChannels();
}

void CFFTWindow::OnResolutionChanged(wxCommandEvent&)
{
    const int k = m_resolution->GetSelection();
    // No selection gives -1, which would index before the table.
    if (k < 0 || k >= static_cast<int>(std::size(kResolutions)))
        return;
    // Index 2, for example, is 0.1 Hz and sets segments of 10 s.
    m_fft_period = kResolutions[k].period;
    CalculateFFTArray();
}

void CFFTWindow::OnNormalize(wxCommandEvent&)
{
    CalculateFFTArray();
    // Normalizing changes the size of the bins, so the old power range would no longer fit. The
    // range has to be taken from the new bins, thus after the calculation.
    PowerAutoscale();
}

// Runs for every step of a drag: the values and the trace follow, but the spectrum waits for
// OnDoneDraggingCursor because recomputing it at each step would be costly.
void CFFTWindow::OnTimeCursorsChange(wxCommandEvent&)
{
    m_time_cursors_moved = true;
    if (m_fft_ch) {
        m_strip->OnCursorsChange();
        m_redraw_needed = true;
    }
}

void CFFTWindow::OnDoneDraggingCursor(wxCommandEvent&)
{
    // A click that moved nothing leaves the spectrum alone.
    if (!m_time_cursors_moved)
        return;
    m_time_cursors_moved = false;
    m_redraw_needed = true;
    // Must be current before snapping, which fits the selection to this segment length.
    m_fft_points = spectrumview::SegmentPoints(Speed(), m_fft_period);
    if (m_fft_ch && m_snap->GetValue()) {
        long c1 = CDisplayChannel::GetCursor1PointIndex();
        long c2 = CDisplayChannel::GetCursor2PointIndex();
        // The indices are changed in place, and the strip's cursors are set only when snapping
        // reports true.
        if (spectrumview::SnapCursors(c1, c2, m_fft_points, CDisplayChannel::m_num_data_points.load()))
            m_strip->SetCursorPosition(c1, c2);
    }
    // Last, so that the spectrum covers the selection after snapping and not the one the user let
    // go of.
    CalculateFFTArray();
}

// ---------------------------------------------------------------------------------------------
// Frequency and power views

void CFFTWindow::OnFrequencyScroll(wxScrollEvent& event)
{
    // Only the arrow steps are told apart; page steps and thumb movements go by the position the
    // event carries.
    const wxEventType type = event.GetEventType();
    const spectrumview::Scroll kind = type == wxEVT_SCROLL_LINEUP     ? spectrumview::Scroll::LineUp
                                      : type == wxEVT_SCROLL_LINEDOWN ? spectrumview::Scroll::LineDown
                                                                      : spectrumview::Scroll::Other;
    spectrumview::ScrollFrequency(m_freq, kind, event.GetPosition(), spectrumview::ScrollUnits(Speed(), m_fft_period));
    // Draws at once instead of marking, so that the spectrum keeps up with the thumb.
    DrawFFTGraph();
}

void CFFTWindow::OnViewButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_ZOOM_IN:
        spectrumview::ZoomPowerIn(m_power);
        break;
    case ID_AUTOSCALE:
        PowerAutoscale();
        // PowerAutoscale has already marked the redraw.
        return;
    case ID_ZOOM_OUT:
        spectrumview::ZoomPowerOut(m_power, m_spectrum);
        break;
    case ID_HALF:
        spectrumview::HalfFrequency(m_freq);
        break;
    case ID_DOUBLE:
        spectrumview::DoubleFrequency(m_freq);
        break;
    case ID_BETWEEN_CURSORS: {
        long bin1 = 0, bin2 = 0;
        m_graph->GetCursorLocation(bin1, bin2);
        // The bin count goes along so that bin positions can become fractions of the spectrum, the
        // unit of m_freq.
        spectrumview::FrequencyBetween(m_freq, bin1, bin2, static_cast<long>(m_spectrum.size()));
        break;
    }
    default:
        return;
    }
    MarkFFTRedraw();
}

void CFFTWindow::PowerAutoscale()
{
    // Takes the shown frequency range as well as the bins, so zooming in frequency first can lead
    // to another power range.
    spectrumview::AutoscalePower(m_power, m_spectrum, m_freq);
    MarkFFTRedraw();
}

void CFFTWindow::OnDualCursor(wxCommandEvent&)
{
    m_graph->SetCursorPosition(-1, -1);
    // The values are read again here, without relying on the canvas to report a move made by the
    // program.
    FFTgraphCursorsChanged();
}

void CFFTWindow::OnFFTCursorsChange(wxCommandEvent&)
{
    FFTgraphCursorsChanged();
}

// Turns a vertical drag on the spectrum into a shift of the power range. With a range of 0 to 8, a
// reported offset of 0.5 gives 0.5 * 8 / 2 = 2 units of power.
void CFFTWindow::OnFFTOffsetChange(wxCommandEvent&)
{
    // The canvas reports the drag in half heights; the range moves by as much power.
    const double offset = m_graph->m_offset * (m_power.max - m_power.min) / 2;
    // Taken back to zero once used; otherwise the next report would count the same movement again.
    m_graph->m_offset = 0.0f;
    spectrumview::DragPower(m_power, offset);
    MarkFFTRedraw();
}

void CFFTWindow::OnYAxisAutoscale(wxCommandEvent&)
{
    PowerAutoscale();
}

void CFFTWindow::OnYAxisScaleChanged(wxCommandEvent&)
{
    // The maximum comes first in GetScale, as it does in SetTitleAndScaling.
    m_y_axis->GetScale(m_power.max, m_power.min);
    UpdateAxisLabels();
    MarkFFTRedraw();
}

void CFFTWindow::OnXAxisScaleChanged(wxCommandEvent&)
{
    double max = 0, min = 0;
    m_x_axis->GetScale(max, min);
    // The axis speaks in Hz and m_freq in fractions, so the full span goes along for the
    // conversion: on a 50 Hz span, 10 to 30 Hz corresponds to 0.2 to 0.6.
    spectrumview::FrequencyFromAxis(m_freq, max, min, RangeHz());
    UpdateAxisLabels();
    MarkFFTRedraw();
}

void CFFTWindow::OnXAxisAutoscale(wxCommandEvent&)
{
    // Returns to the default frequency view; the power range is not touched.
    m_freq = {};
    UpdateAxisLabels();
    MarkFFTRedraw();
}

void CFFTWindow::OnDisplayScroll(wxScrollEvent& event)
{
    if (!m_document)
        return;
    // The document turns the scroll event into its new position first; DrawGraph then reads the
    // display time from it and sets the bar to match.
    m_document->SetScrollPosition(event);
    DrawGraph();
}

// ---------------------------------------------------------------------------------------------
// Function grids and menus

void CFFTWindow::UpdateFnGrid()
{
    // The columns' scroll bar only where they do not all fit.
    m_first_fn_col = fnheader::LayScrollingOnlyWhereNeeded(*m_fn_scroll, *m_upper, [this] {
        return fnheader::Rebuild(*m_fn_grid, m_fn_scroll, m_document ? m_document->GetAwinFnMap() : nullptr, 0, 19);
    });
    // The strip starts at the same first column as the header, so that each value stands under its
    // own label.
    m_strip->UpdateFnGrid(m_first_fn_col);
    Refresh();
}

void CFFTWindow::UpdateFFTfnGrid()
{
    fnheader::Rebuild(*m_fft_fn_grid, nullptr, m_document ? m_document->GetFFTwinFnMap() : nullptr, 1, 19);
    // Rebuilding the columns does not measure anything, so the cells are filled again afterwards.
    FFTgraphCursorsChanged();
}

void CFFTWindow::OnFnScroll(wxScrollEvent&)
{
    // The event is not needed: the rebuild is handed the scroll bar itself.
    UpdateFnGrid();
}

void CFFTWindow::OnLeftDownFFTfnGrid(wxGridEvent& event)
{
    // The clicked column is kept in m_clicked_col for the menu command that follows. Both grids
    // share this member, so it belongs to whichever label was clicked last.
    fnheader::LabelClicked(*this, m_document, fnheader::FnList::FFTWindow, event.GetCol(), ID_FFT_FN_DELETE,
                           m_clicked_col);
}

void CFFTWindow::OnLeftDownChfnGrid(wxGridEvent& event)
{
    fnheader::LabelClicked(*this, m_document, fnheader::FnList::Analysis, event.GetCol(), ID_FN_DELETE, m_clicked_col);
}

void CFFTWindow::OnFnAddChange(wxCommandEvent& event)
{
    // The menu id itself names the chosen function. The columns are rebuilt only when the list
    // really took the change.
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, event.GetId(), m_clicked_col))
        UpdateFnGrid();
}

void CFFTWindow::DeleteFnColumn(wxCommandEvent&)
{
    // A function id of -1 asks for the clicked column to be removed.
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, -1, m_clicked_col))
        UpdateFnGrid();
}

void CFFTWindow::OnFFTFnAddChange(wxCommandEvent& event)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::FFTWindow, event.GetId(), m_clicked_col))
        UpdateFFTfnGrid();
}

void CFFTWindow::DeleteFFTFnColumn(wxCommandEvent&)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::FFTWindow, -1, m_clicked_col))
        UpdateFFTfnGrid();
}

void CFFTWindow::OnGraphMenuClick(wxCommandEvent&)
{
    chartparts::ShowGraphMenu(*this, ID_ADD_TITLE_TO_JOURNAL, ID_ADD_ALL_DATA_TO_JOURNAL);
}

void CFFTWindow::OnCopyGraph(wxCommandEvent&)
{
    // Copies the lower pane only, whereas GetScreenBitmap takes the whole window.
    channelcommands::CopyToClipboard(CopyFFTGraphToBitmap());
}

// ---------------------------------------------------------------------------------------------
// Export

int CFFTWindow::Export(wxString& path)
{
    Count("Export");
    // Remembered before the checks, so it holds the last path asked for even when the export
    // fails.
    m_last_export_path = path;
    if (!m_document || !m_fft_ch)
        return kFileWriteError;
    long a = -1, b = -1;
    CDisplayChannel::GetCursorPosition(a, b);
    // The smaller count bounds the span: with 1000 recorded points and 800 in the display buffer,
    // only 800 may be read.
    const long points = std::min(static_cast<long>(CDisplayChannel::m_num_data_points.load()),
                                 static_cast<long>(m_fft_ch->GetNumPointsInDisplayBuffer()));
    long c1 = 0, c2 = 0;
    chartexport::ExportSpan(a, b, points, c1, c2);
    const chartexport::Series samples = chartexport::ChannelSeries(*m_fft_ch, c1, c2);
    // The samples are cut at the present cursors, while the spectrum is the one last computed; it
    // is not calculated again for the export.
    return chartexport::ExportFFT(path, Utf8(m_document->GetDataModule().GetDataSeparator()), samples, m_spectrum,
                                  Speed());
}
