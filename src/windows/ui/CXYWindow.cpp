/*
 * Shows an X, a Y and an optional marker channel as strips over time, plots X against Y below them
 * and lists the values at the markers in a table. The window keeps channel ids as the lasting
 * choice and turns them into pointers in UpdateChannels, together with the channel generation they
 * belong to. Most changes merely set m_redraw_needed; OnIdle then renews outdated pointers and
 * calls DrawGraph, which refreshes strips, markers, plot, table and time labels in that order. The
 * marker list is one vector shared by the marker strip, the plot and the table, so the strip has
 * to calculate it before the others read it.
 */
#include "windows/ui/CXYWindow.h"

#include <algorithm>
#include <map>

#include <wx/msgdlg.h>
#include <wx/bmpbuttn.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/NumberText.h"
#include "common/Utf8Text.h"
#include "common/ui/PictureButton.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CTvxXYGraph.h"
#include "graphs/ui/ChannelChartImages.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "windows/ui/CXYwinChart.h"
#include "windows/ui/ChartWindowParts.h"
#include "windows/ui/FunctionHeader.h"
#include "datamodule/CUiServices.h"

namespace {

// The "%s (%s)" title of an XY axis.
wxString XYAxisTitle(const CDisplayChannel& channel)
{
    return wxString::Format(wxT("%s (%s)"), channel.GetTitle(), channel.GetUnitName());
}

int MinorDivisions()
{
    // Two minor divisions are used as long as no display settings have been set.
    const CDisplaySettings* settings = CDisplayChannel::p_display_settings;
    return settings ? settings->m_num_minor_divisions : 2;
}

} // namespace

CXYWindow::CXYWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     CPtlDocument* document)
    : wxPanel(parent, id, pos, size, style, wxT("panel")), m_document(document)
{
    // The controls are created before the handlers are bound, since handlers such as OnSize use
    // the grids and strips without testing them. Events of nested children, such as buttons, menus
    // and grid labels, travel up the parent chain, so binding them here by id is enough.
    CreateControls();
    chartparts::BindScrollEvents(*this, &CXYWindow::OnFnScroll, ID_FN_SCROLL);
    chartparts::BindScrollEvents(*this, &CXYWindow::OnDisplayScroll, ID_DISPLAY_SCROLL);
    Bind(wxEVT_COMBOBOX, &CXYWindow::OnChannelChosen, this, CXYwinChart::ID_CHANNEL_COMBO);
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CXYWindow::OnCursorsChange, this, CAwinChart::ID_GRAPH);
    Bind(wxEVT_IDLE, &CXYWindow::OnIdle, this);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CXYWindow::OnLeftDownFnGrid, this, ID_FN_GRID);
    Bind(wxEVT_MENU, &CXYWindow::OnFnAddChange, this, ID_FN_FIRST, ID_FN_LAST);
    Bind(wxEVT_MENU, &CXYWindow::DeleteFnColumn, this, ID_FN_DELETE);
    Bind(wxEVT_SHEET_COL_SIZE, &CXYWindow::OnFnGridColResize, this, ID_FN_GRID);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CXYWindow::OnLeftDownXYFnGrid, this, ID_XY_FN_GRID);
    Bind(wxEVT_MENU, &CXYWindow::OnXYFnAddChange, this, ID_XY_FN_FIRST, ID_XY_FN_LAST);
    Bind(wxEVT_MENU, &CXYWindow::DeleteXYFnColumn, this, ID_XY_FN_DELETE);
    Bind(wxEVT_BUTTON, &CXYWindow::OnXYGraphMenuClick, this, ID_MENU_BUTTON);
    Bind(wxEVT_MENU, &CXYWindow::OnCopyXYGraph, this, ID_CH_COPY_GRAPH);
    Bind(wxEVT_MENU, &CXYWindow::OnAddChDataToJournal, this, CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CXYWindow::OnLeftDownMarkerSheet, this, ID_MARKER_SHEET);
    Bind(wxEVT_MENU, &CXYWindow::OnCopyMarkerSheet, this, ID_COPY_MARKERS);
    Bind(wxEVT_MENU, &CXYWindow::OnExportMarkerSheet, this, ID_EXPORT_MARKERS);
    Bind(wxEVT_SIZE, &CXYWindow::OnSize, this);
}

void CXYWindow::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_splitter = new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                      wxSP_3DBORDER | wxSP_3DSASH | wxNO_BORDER, wxT("splitter"));
    // A minimum pane size above zero also keeps the user from dragging the sash to the edge and so
    // removing a pane.
    m_splitter->SetMinimumPaneSize(30);
    top->Add(m_splitter, 1, wxGROW, 0);

    // Upper pane: function header, the three strips, the time labels and the display scroll bar.
    m_upper = new wxPanel(m_splitter, ID_UPPER_PANE, wxDefaultPosition, wxDefaultSize,
                          wxBORDER_THEME | wxTAB_TRAVERSAL);
    auto* upper = new wxBoxSizer(wxVERTICAL);
    m_upper->SetSizer(upper);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    upper->Add(header, 0, wxGROW, 0);
    m_fn_scroll = new wxScrollBar(m_upper, ID_FN_SCROLL, wxDefaultPosition, wxSize(175, -1), wxSB_HORIZONTAL);
    m_fn_scroll->SetScrollbar(0, 1, 100, 1);
    header->Add(m_fn_scroll, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_fn_grid = new CSheet(m_upper, ID_FN_GRID, wxDefaultPosition, wxSize(-1, 20));
    // The grid has no rows: it serves as a row of column labels above the strips, which show the
    // values themselves.
    m_fn_grid->CreateGrid(0, 1);
    m_fn_grid->SetColLabelHeight(19);
    m_fn_grid->SetColWidth(-1, 1);
    m_fn_grid->SetMinimalAcceptableColWidth(0);
    header->Add(m_fn_grid, 1, wxALIGN_CENTER_VERTICAL, 0);

    m_x_strip = new CXYwinChart(m_upper, ID_X_STRIP, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, _("X Axis"));
    m_y_strip = new CXYwinChart(m_upper, ID_Y_STRIP, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, _("Y Axis"));
    m_marker_strip = new CXYwinMarkerChart(m_upper, ID_MARKER_STRIP, wxDefaultPosition, wxDefaultSize,
                                           wxTAB_TRAVERSAL, _("Marker"));
    // The strip gets the address of the window's own vector, the same one UpdateChannels gives to
    // the XY plot and MarkerRows reads. Replacing it by a copy would let plot and table drift away
    // from the strip.
    m_marker_strip->SetMarkerVector(&m_markers);
    // Each strip keeps room for its header and a graph with its axis labels; the upper pane, and
    // so the sash, no less than the three strips need.
    constexpr int kLeastStripHeight = 100;
    // The cast gives all three list elements one pointer type; without it the braced list has no
    // common type to deduce and the loop doesn't compile.
    for (CXYwinChart* strip : {m_x_strip, m_y_strip, static_cast<CXYwinChart*>(m_marker_strip)}) {
        strip->SetDocument(m_document);
        strip->SetMinSize(wxSize(-1, strip->FromDIP(kLeastStripHeight)));
        upper->Add(strip, 1, wxGROW, 0);
    }
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    upper->Add(times, 0, wxGROW, 0);
    chartparts::AddTimeLabels(m_upper, *times, ID_TIME_LABEL_FIRST, 50, m_time_labels);
    m_display_scroll = new wxScrollBar(m_upper, ID_DISPLAY_SCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    m_display_scroll->SetScrollbar(0, 1, 100, 1);
    upper->Add(m_display_scroll, 0, wxGROW, 0);

    // Lower pane: the notebook with the XY plot and the marker table.
    m_notebook = new wxNotebook(m_splitter, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxBK_TOP);
    m_xy_page = new wxPanel(m_notebook, ID_XY_PAGE, wxDefaultPosition, wxDefaultSize,
                            wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    auto* page = new wxBoxSizer(wxVERTICAL);
    m_xy_page->SetSizer(page);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    page->Add(tools, 0, wxGROW, 0);
    tools->Add(new CPictureButton(m_xy_page, ID_MENU_BUTTON, wxBitmap(downarrow_xpm), wxSize(22, 22)),
               0, wxALIGN_CENTER_VERTICAL, 0);
    m_xy_fn_grid = new CSheet(m_xy_page, ID_XY_FN_GRID, wxDefaultPosition, wxSize(-1, 48));
    m_xy_fn_grid->CreateGrid(1, 1);
    m_xy_fn_grid->SetColLabelHeight(15);
    m_xy_fn_grid->SetColWidth(-1, 1);
    m_xy_fn_grid->EnableEditing(false);
    tools->Add(m_xy_fn_grid, 1, wxALIGN_CENTER_VERTICAL, 0);
    auto* graph_row = new wxBoxSizer(wxHORIZONTAL);
    page->Add(graph_row, 1, wxGROW, 0);
    m_xy_y_axis = new CAxisPanel(m_xy_page, ID_XY_Y_AXIS, wxDefaultPosition, wxSize(70, -1), wxTAB_TRAVERSAL);
    graph_row->Add(m_xy_y_axis, 0, wxGROW, 0);
    m_xy_graph = new CTvxXYGraph(m_xy_page, ID_XY_GRAPH, wxDefaultPosition, wxDefaultSize, 0, wxT("CTvxGraph"));
    graph_row->Add(m_xy_graph, 1, wxGROW, 0);
    auto* x_row = new wxBoxSizer(wxHORIZONTAL);
    page->Add(x_row, 0, wxGROW, 0);
    // The empty text is 70 pixels wide like the Y axis above it, so the X axis starts at the left
    // edge of the plot.
    x_row->Add(new wxStaticText(m_xy_page, wxID_STATIC, wxString(), wxDefaultPosition, wxSize(70, 35)), 0,
               wxALIGN_CENTER_VERTICAL, 0);
    m_xy_x_axis = new CAxisPanel(m_xy_page, ID_XY_X_AXIS, wxDefaultPosition, wxSize(-1, 35), wxTAB_TRAVERSAL);
    x_row->Add(m_xy_x_axis, 1, 0, 0);
    m_xy_graph->SetAxis(m_xy_x_axis, m_xy_y_axis);
    m_notebook->AddPage(m_xy_page, _("XY Graph"));

    m_marker_sheet = new CSheet(m_notebook, ID_MARKER_SHEET, wxDefaultPosition, wxDefaultSize, wxHSCROLL);
    m_marker_sheet->CreateGrid(0, 4);
    m_marker_sheet->EnableEditing(false);
    m_marker_sheet->SetSelectionMode(wxGrid::wxGridSelectNone);
    m_notebook->AddPage(m_marker_sheet, _("Marker Data"));
    // There are no markers yet, but the call still gives the marker table its column and corner
    // labels, because an empty table is rebuilt each time.
    UpdateXYGridValues();

    // The best size is taken after the strips are in the sizer, so it contains their minimum
    // heights. At normal scaling these alone come to 3 x 100 = 300 pixels, more than the sash
    // position of 250 asked for below, which is therefore just a starting request.
    m_upper->SetMinSize(wxSize(-1, m_upper->GetBestSize().y));
    m_splitter->SplitHorizontally(m_upper, m_notebook, 250);
}

// ---------------------------------------------------------------------------------------------
// The chart-window contract

void CXYWindow::ActivateWindow()
{
    Count("ActivateWindow");
    // This comes first because it may reset a chosen X or Y id to -1; the combo boxes filled below
    // must get the ids that are really in use.
    UpdateChannels();
    std::map<int, wxString> titles;
    if (m_document)
        m_document->GetChTitlesMap(titles);
    m_x_strip->SetChTitles(titles, m_x_ch_id);
    m_y_strip->SetChTitles(titles, m_y_ch_id);
    m_marker_strip->SetChTitles(titles, m_marker_ch_id);
    UpdateFnGrid();
    UpdateXYFnGrid();
}

void CXYWindow::UpdateGraph()
{
    Count("UpdateGraph");
    // Channels replaced since they were taken are read only after the next idle takes them anew.
    if (CDisplayChannel::IsDrawable(m_bound_generation))
        CursorsChanged();
    else
        m_redraw_needed = true;
    // Idle events stop once the event queue is empty, so without this wake-up the flagged redraw
    // could wait until the next user input.
    wxWakeUpIdle();
}

wxBitmap CXYWindow::GetScreenBitmap()
{
    Count("GetScreenBitmap");
    // Refresh merely marks the window as dirty; Update paints it right away, so that the picture
    // is taken from current contents.
    Refresh();
    Update();
    channelcommands::PictureOverlays parts;
    for (CXYwinChart* strip : {m_x_strip, m_y_strip, static_cast<CXYwinChart*>(m_marker_strip)})
        parts.emplace_back(strip, strip->CopyToBitmap());
    parts.emplace_back(m_xy_page, CopyXYGraphToBitmap());
    return channelcommands::ComposePicture(*this, parts);
}

wxBitmap CXYWindow::CopyXYGraphToBitmap()
{
    return channelcommands::PictureWithCanvas(*m_xy_page, m_xy_graph);
}

// ---------------------------------------------------------------------------------------------
// Channels and drawing

void CXYWindow::UpdateChannels()
{
    // The generation is noted before the pointers are fetched. If the channels are replaced later,
    // the numbers differ and OnIdle fetches them again instead of using the old pointers.
    m_bound_generation = CDisplayChannel::GetGeneration();
    m_x_ch = m_y_ch = m_marker_ch = nullptr;
    if (m_document) {
        // A chosen X or Y that is no longer displayed falls back to the first display channel.
        m_x_ch = m_document->FindDsplChannelByMappedIndex(m_x_ch_id);
        // The id is reset along with the pointer, so the fallback lasts. For example, if id 7 is
        // no longer displayed, the first lookup gives null, the id becomes -1 and the second
        // lookup uses that. The result can still be null, which is why later code tests both
        // channels.
        if (!m_x_ch) {
            m_x_ch_id = -1;
            m_x_ch = m_document->FindDsplChannelByMappedIndex(m_x_ch_id);
        }
        m_y_ch = m_document->FindDsplChannelByMappedIndex(m_y_ch_id);
        if (!m_y_ch) {
            m_y_ch_id = -1;
            m_y_ch = m_document->FindDsplChannelByMappedIndex(m_y_ch_id);
        }
        // A negative marker id is "None", as the marker strip's combo box shows it.
        if (m_marker_ch_id >= 0 && m_marker_ch_id != CXYwinChart::NO_CHANNEL_ID) {
            // The lookup gets a copy, so the user's marker choice stays as it is whatever the call
            // does with its argument. Unlike X and Y, a marker channel that isn't found has no
            // replacement and stays null.
            int id = m_marker_ch_id;
            m_marker_ch = m_document->FindDsplChannelByMappedIndex(id);
        }
    }
    // Null pointers are passed on too, so that strips and plot let go of channels they held
    // before.
    m_x_strip->SetDsplChannel(m_x_ch);
    m_y_strip->SetDsplChannel(m_y_ch);
    m_marker_strip->SetDsplChannel(m_marker_ch);
    m_xy_graph->SetDsplChannels(m_x_ch, m_y_ch, &m_markers);
    if (m_x_ch && m_y_ch)
        UpdateAxisLabels();
    UpdateXYGridValues();
    // Drawing waits for the idle handler, which turns several changes in a row into a single
    // DrawGraph.
    m_redraw_needed = true;
    wxWakeUpIdle();
}

void CXYWindow::DrawGraph()
{
    // A nonzero result from SetDisplayTime ends the drawing with m_redraw_needed unchanged, so a
    // redraw that was asked for is tried again at a later idle.
    if (!m_document || m_document->SetDisplayTime() != 0)
        return;
    m_x_strip->UpdateOfflineGraphData();
    m_y_strip->UpdateOfflineGraphData();
    // The marker positions have to be calculated before the marker strip, the XY plot and the
    // value table are updated below, because these work from the shared marker list. In another
    // order they would show the markers of the previous drawing.
    m_marker_strip->CalcMarkerPositions();
    m_marker_strip->UpdateOfflineGraphData();
    m_xy_graph->UpdateGraphData();
    UpdateXYGridValues();
    chartparts::ShowTimeLabels(*m_document, m_time_labels);
    if (m_x_ch && m_y_ch)
        UpdateAxisLabels();
    m_document->SetScrollbarPosition(m_display_scroll);
    // The flag is cleared at the very end, after each part has been brought up to date.
    m_redraw_needed = false;
}

void CXYWindow::FollowCursors()
{
    // This is the light path for a cursor move: the strips and the value grids follow and the plot
    // is repainted without erasing its background, but no graph data are read again.
    m_x_strip->OnCursorsChange();
    m_y_strip->OnCursorsChange();
    m_marker_strip->OnCursorsChange();
    UpdateXYGridValues();
    m_xy_graph->Refresh(false);
}

void CXYWindow::CursorsChanged()
{
    FollowCursors();
    m_redraw_needed = true;
}

void CXYWindow::UpdateAxisLabels()
{
    // Both channel pointers must be set here, as they are dereferenced without a test; the callers
    // check them first.
    const int minor = MinorDivisions();
    m_xy_y_axis->SetTitleAndScaling(XYAxisTitle(*m_y_ch), m_y_ch->GetYMax(), m_y_ch->GetYMin(), 1, minor, false,
                                    wxT("%g"), *wxBLACK);
    m_xy_x_axis->SetTitleAndScaling(XYAxisTitle(*m_x_ch), m_x_ch->GetYMax(), m_x_ch->GetYMin(), 0, minor, false,
                                    wxT("%g"), *wxBLACK);
}

void CXYWindow::OnIdle(wxIdleEvent& event)
{
    // Channels replaced while this window shows them are taken anew; then cursors moved by another
    // window or by the document are followed.
    if (IsShown() && !CDisplayChannel::IsBeingReplaced()) {
        if (m_bound_generation != CDisplayChannel::GetGeneration())
            UpdateChannels();
        FollowCursorsMovedElsewhere();
    }
    // The generation is tested again because the block above may have been skipped, leaving
    // pointers that must not be read. In that case the flag stays set for a later idle.
    if (m_redraw_needed && CDisplayChannel::IsDrawable(m_bound_generation))
        DrawGraph();
    event.Skip();
}

void CXYWindow::OnDisplayScroll(wxScrollEvent& event)
{
    if (!m_document)
        return;
    // The document takes the new position first, as DrawGraph reads the display time from it. The
    // drawing is done directly instead of at idle, so the graphs keep up while the scroll bar is
    // dragged.
    m_document->SetScrollPosition(event);
    DrawGraph();
}

void CXYWindow::OnChannelChosen(wxCommandEvent&)
{
    // The ids of all three strips are read whichever combo box sent the event, so there is no need
    // to find out the sender.
    m_x_ch_id = m_x_strip->m_channel_id;
    m_y_ch_id = m_y_strip->m_channel_id;
    m_marker_ch_id = m_marker_strip->m_channel_id;
    UpdateChannels();
}

void CXYWindow::OnCursorsChange(wxCommandEvent&)
{
    FollowOwnCursorMove();
    // Cursor moves can arrive in quick succession during a drag; flagging them lets the idle
    // handler cover many with one full drawing.
    m_redraw_needed = true;
}

void CXYWindow::OnSize(wxSizeEvent& event)
{
    if (m_document && IsShown())
        UpdateFnGrid();
    // Skipping passes the event on to the default handling, which lays out the sizer; without it
    // the children would keep their old sizes.
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Function grids

void CXYWindow::UpdateFnGrid()
{
    // The returned first column is passed to the strips, so that their value columns start at the
    // same function as the header after scrolling.
    m_first_fn_col = fnheader::Rebuild(*m_fn_grid, m_fn_scroll, m_document ? m_document->GetAwinFnMap() : nullptr, 0,
                                       19);
    for (CXYwinChart* strip : {m_x_strip, m_y_strip, static_cast<CXYwinChart*>(m_marker_strip)})
        strip->UpdateFnGrid(m_first_fn_col);
    Refresh();
}

int CXYWindow::XYFnCount() const
{
    const std::vector<FN_STRUCT>* list = fnheader::FunctionList(m_document, fnheader::FnList::XYWindow);
    return list ? static_cast<int>(list->size()) : 0;
}

void CXYWindow::UpdateXYFnGrid()
{
    fnheader::Rebuild(*m_xy_fn_grid, nullptr, m_document ? m_document->GetXYwinFnMap() : nullptr, 1, 19);
    // The rebuilt grid needs its values filled in again.
    UpdateXYGridValues();
}

void CXYWindow::UpdateXYGridValues()
{
    if (m_document && m_x_ch && m_y_ch) {
        if (const wxArrayString* values = m_document->GetXYwinValueVector(m_x_ch, m_y_ch)) {
            // The last grid column gets no value here, and surplus values are dropped. With 5
            // values and 4 columns, min(5, 3) fills columns 0 to 2; with a single column nothing
            // is written.
            const int columns = std::min(static_cast<int>(values->size()), m_xy_fn_grid->GetNumberCols() - 1);
            for (int i = 0; i < columns; ++i)
                m_xy_fn_grid->SetCellValue(0, i, (*values)[static_cast<size_t>(i)]);
        }
    }
    const std::vector<chartexport::MarkerRow> rows = MarkerRows();
    const int n = static_cast<int>(rows.size());
    // The table is rebuilt only if the number of markers has changed; otherwise its cells are
    // overwritten, which spares a rebuild at each cursor move. The zero case is included because a
    // new table already has 0 rows and would otherwise never get its labels.
    if (m_marker_sheet->GetNumberRows() != n || n == 0) {
        m_marker_sheet->CreateGrid(n, 4);
        m_marker_sheet->SetColLabelValue(0, _("Time"));
        m_marker_sheet->SetColLabelValue(1, _("X Value"));
        m_marker_sheet->SetColLabelValue(2, _("Y Value"));
        m_marker_sheet->SetColLabelValue(3, _("Marker Value"));
        m_marker_sheet->SetCornerLabelValue(_("Options"));
    }
    for (int r = 0; r < n; ++r) {
        const chartexport::MarkerRow& row = rows[static_cast<size_t>(r)];
        const double values[4] = {row.time, row.x, row.y, row.marker};
        for (int c = 0; c < 4; ++c)
            m_marker_sheet->SetCellValue(r, c, wxString::FromUTF8(numtext::FormatFixed(values[c], 6)));
    }
}

std::vector<chartexport::MarkerRow> CXYWindow::MarkerRows() const
{
    std::vector<chartexport::MarkerRow> rows;
    // All three channels are needed for a row. If one is missing the list is empty, which also
    // clears the marker table.
    if (!m_document || !m_x_ch || !m_y_ch || !m_marker_ch)
        return rows;
    // One index is used for the time and all three channels, so the values of a row belong to the
    // same moment. Rows keep the order of the marker list.
    for (int index : m_markers)
        rows.push_back({m_document->GetTimeAtCursor(index), m_x_ch->GetOfflineValueAtCursor(index),
                        m_y_ch->GetOfflineValueAtCursor(index), m_marker_ch->GetOfflineValueAtCursor(index)});
    return rows;
}

void CXYWindow::OnFnScroll(wxScrollEvent&)
{
    UpdateFnGrid();
}

void CXYWindow::OnLeftDownFnGrid(wxGridEvent& event)
{
    // The clicked column is kept in m_clicked_col until a menu item is chosen, because the menu
    // event carries just an item id. Both function grids share this member.
    fnheader::LabelClicked(*this, m_document, fnheader::FnList::Analysis, event.GetCol(), ID_FN_DELETE, m_clicked_col);
}

void CXYWindow::OnFnAddChange(wxCommandEvent& event)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, event.GetId(), m_clicked_col))
        UpdateFnGrid();
}

void CXYWindow::DeleteFnColumn(wxCommandEvent&)
{
    // The -1 stands in place of a function id and tells ApplyFunction to remove the column.
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, -1, m_clicked_col))
        UpdateFnGrid();
}

void CXYWindow::OnFnGridColResize(wxGridEvent& event)
{
    m_clicked_col = event.GetCol();
    std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    // The grid can have a column beyond the function list. With 3 functions, columns 0 to 2 are
    // accepted and a resize of column 3 changes nothing.
    if (!list || m_clicked_col < 0 || m_clicked_col >= static_cast<int>(list->size()))
        return;
    (*list)[static_cast<size_t>(m_clicked_col)].m_width = m_fn_grid->GetColWidth(m_clicked_col);
    // The width now stands in the document's list, and the strips are updated so that their
    // columns line up with the header again.
    for (CXYwinChart* strip : {m_x_strip, m_y_strip, static_cast<CXYwinChart*>(m_marker_strip)})
        strip->UpdateFnGrid(m_first_fn_col);
}

void CXYWindow::OnLeftDownXYFnGrid(wxGridEvent& event)
{
    fnheader::LabelClicked(*this, m_document, fnheader::FnList::XYWindow, event.GetCol(), ID_XY_FN_DELETE,
                           m_clicked_col);
}

void CXYWindow::OnXYFnAddChange(wxCommandEvent& event)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::XYWindow, event.GetId(), m_clicked_col))
        UpdateXYFnGrid();
}

void CXYWindow::DeleteXYFnColumn(wxCommandEvent&)
{
    if (fnheader::ApplyFunction(m_document, fnheader::FnList::XYWindow, -1, m_clicked_col))
        UpdateXYFnGrid();
}

// ---------------------------------------------------------------------------------------------
// Menus, copy and the marker table

void CXYWindow::OnXYGraphMenuClick(wxCommandEvent&)
{
    chartparts::ShowGraphMenu(*this, ID_ADD_TITLE_TO_JOURNAL, ID_ADD_ALL_DATA_TO_JOURNAL);
}

void CXYWindow::OnCopyXYGraph(wxCommandEvent&)
{
    channelcommands::CopyToClipboard(CopyXYGraphToBitmap());
}

void CXYWindow::OnAddChDataToJournal(wxCommandEvent& event)
{
    // The channel is stored before the event is skipped, so that the handler which gets the event
    // next finds it in the document.
    if (m_document)
        m_document->m_journal_channel = static_cast<int>(event.GetExtraLong());
    event.Skip();
}

void CXYWindow::OnLeftDownMarkerSheet(wxGridEvent& event)
{
    // The corner ("Options") and the row labels open the menu; the column labels do not.
    if (event.GetCol() != -1)
        return;
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_MARKERS, _("Copy"));
    menu->Append(ID_EXPORT_MARKERS, _("&Export..."));
    CChannelChart::ShowPopupMenu(*this, menu);
}

void CXYWindow::OnCopyMarkerSheet(wxCommandEvent&)
{
    // Opening the clipboard is the last test on purpose: if a channel is missing, the return
    // happens before the clipboard is open, and nothing has to be closed.
    if (!m_x_ch || !m_y_ch || !m_marker_ch || !wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(chartexport::MarkerClipboardText(MarkerRows()))));
    wxTheClipboard->Close();
}

void CXYWindow::OnExportMarkerSheet(wxCommandEvent&)
{
    if (!m_x_ch || !m_y_ch || !m_marker_ch)
        return;
    const wxString filter = wxString::Format(wxT("%s|%s"), _("Tab Separated Text File (*.txt)|*.txt"),
                                             _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxT("MarkerData"), filter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    // The separator depends on both the path and the chosen filter, where index 0 is the
    // tab-separated and 1 the comma-separated type.
    const std::string separator = chartexport::MarkerFileSeparator(path, dialog.GetFilterIndex());
    if (chartexport::WriteBytes(path, chartexport::MarkerFileText(MarkerRows(), separator)) != 0)
        wxMessageBox(CPtlDocument::GetError(kFileWriteError), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
}

// ---------------------------------------------------------------------------------------------
// Export

int CXYWindow::Export(wxString& path)
{
    Count("Export");
    // The path is noted before any check, so it is kept even when the export fails.
    m_last_export_path = path;
    if (!m_document || !m_x_ch || !m_y_ch)
        return kFileWriteError;
    long a = -1, b = -1;
    CDisplayChannel::GetCursorPosition(a, b);
    // The order here is the column order of the export: X, Y and then the marker, which is
    // optional and simply left out if there is none.
    std::vector<CDisplayChannel*> channels = {m_x_ch, m_y_ch};
    if (m_marker_ch)
        channels.push_back(m_marker_ch);
    long points = CDisplayChannel::m_num_data_points.load();
    // The shortest buffer sets the limit, so no column is read past its end. With 10000 data
    // points and buffers of 8000 and 6000, points becomes 6000.
    for (const CDisplayChannel* ch : channels)
        points = std::min(points, static_cast<long>(ch->GetNumPointsInDisplayBuffer()));
    long c1 = 0, c2 = 0;
    chartexport::ExportSpan(a, b, points, c1, c2);
    std::vector<chartexport::Series> columns;
    // Each column is cut to the same span c1 to c2, which keeps the values of one row together.
    for (const CDisplayChannel* ch : channels)
        columns.push_back(chartexport::ChannelSeries(*ch, c1, c2));
    return chartexport::ExportXY(path, Utf8(m_document->GetDataModule().GetDataSeparator()), columns,
                                 CDisplayChannel::m_current_display_speed);
}
