/*
 * Shows the chosen sweeps in chart strips, with function columns above and a scrollable row of
 * sweep or group labels below. Clicks in that row, the combo box and the mode button go through
 * m_row, which works on the document's sweeps through m_sweeps; DrawGraph then hands the row's
 * flags to the document and updates the strips. Most handlers only mark a redraw as due, and the
 * idle handler carries it out. The strips point at channels of the document, so they are unbound
 * while the window is hidden and bound again when it is shown.
 */
#include "windows/ui/CScopeWindow.h"
#include "common/MessageCaption.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/SharedConstants.h"
#include "common/ui/LeastSize.h"
#include "common/ui/PictureButton.h"
#include "graphs/SweepListRules.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/ChannelCommands.h"
#include "windows/ScopeDisplayScroll.h"
#include "windows/SweepGroupModel.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/ChartWindowParts.h"
#include "windows/ui/FunctionHeader.h"
#include "windows/ui/CAwinChart.h"
#include "windows/ui/CScopeWinChartPanel.h"
#include "windows/ui/CSweepManagerDlg.h"
#include "app/ui/StoredNameCheck.h"

namespace {

// Each of these types is bound for all three scroll bars, so the handlers run for arrow and page
// clicks as well as while the thumb is dragged.
const wxEventTypeTag<wxScrollEvent> SCOPE_SCROLL_EVENTS[] = {
    wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

const wxString SWEEP_MODE_LABEL = wxT("Sweep \n Mode");
const wxString GROUP_MODE_LABEL = wxT("Group \n Mode");

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CScopeWindow, wxPanel);

CScopeWindow::CScopeWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           CPtlDocument* document)
{
    Create(parent, id, pos, size, style, document);
}

bool CScopeWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                          CPtlDocument* document)
{
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    // Set before CreateControls, which passes the document on to the function header and the chart
    // panel. With a null document m_sweeps stays empty, and the sweep handlers test for that and
    // return.
    m_document = document;
    if (m_document)
        m_sweeps = std::make_unique<scoperow::CDocumentSweeps>(*m_document);
    CreateControls();

    // The handlers are bound after the controls exist because they use them without a test:
    // OnSize, for one, reaches m_fn_header and m_sweep_combo.
    Bind(wxEVT_IDLE, &CScopeWindow::OnIdle, this);
    // All strips give their canvas the same id, so this one binding catches the cursor events of
    // every strip as they propagate up to the window.
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CScopeWindow::OnCursorsChange, this, CAwinChart::ID_GRAPH);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CScopeWindow::OnLeftDownFnGrid, this, ID_FN_GRID);
    Bind(wxEVT_MENU, &CScopeWindow::OnFnAddChange, this, CFnHeader::ID_FN_FIRST, CFnHeader::ID_FN_LAST);
    Bind(wxEVT_MENU, &CScopeWindow::DeleteFnColumn, this, CFnHeader::ID_FN_DELETE);
    Bind(wxEVT_SHEET_COL_SIZE, &CScopeWindow::OnFnGridColResize, this, ID_FN_GRID);
    for (const auto& type : SCOPE_SCROLL_EVENTS) {
        Bind(type, &CScopeWindow::OnDisplayScroll, this, ID_DISPLAY_SCROLL);
        Bind(type, &CScopeWindow::OnFnScroll, this, ID_FN_SCROLL);
        Bind(type, &CScopeWindow::OnSweepScrollChanged, this, ID_SWEEP_SCROLL);
    }
    Bind(wxEVT_BUTTON, &CScopeWindow::OnSweepMenuShow, this, ID_SWEEP_MENU_BUTTON);
    Bind(wxEVT_BUTTON, &CScopeWindow::OnSweepModeChange, this, ID_MODE_BUTTON);
    Bind(wxEVT_MENU, &CScopeWindow::OnSweepManager, this, ID_MENU_SWEEP_MANAGER);
    Bind(wxEVT_MENU, &CScopeWindow::OnDeleteSweep, this, ID_MENU_DELETE);
    Bind(wxEVT_MENU, &CScopeWindow::OnEditSweep, this, ID_MENU_TITLE);
    Bind(wxEVT_MENU, &CScopeWindow::OnCreateGroupFromSelectedSweeps, this, ID_MENU_CREATE_GROUP);
    Bind(wxEVT_SHEET_LABEL_RIGHT_DOWN, &CScopeWindow::OnSweepMenu, this, ID_SWEEP_GRID);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CScopeWindow::OnLeftDownSweepSelect, this, ID_SWEEP_GRID);
    Bind(wxEVT_COMBOBOX, &CScopeWindow::OnCurrentSweepChanged, this, ID_SWEEP_COMBO);
    Bind(wxEVT_SIZE, &CScopeWindow::OnSize, this);

    // Binds the strips and lays the function header. The sweep row stays empty until
    // ActivateWindow, Show or a newly acquired sweep fills it.
    OnFileChanged();
    Centre();
    return true;
}

void CScopeWindow::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // The header row as the strips below it: the combo box where their menu buttons and titles
    // are, the function columns over their value columns, and the columns' scroll bar at the end
    // (shown only when the columns do not fit).
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    top->Add(header, 0, wxGROW, 0);
    m_sweep_combo = new wxComboBox(this, ID_SWEEP_COMBO, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY);
    header->Add(m_sweep_combo, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_fn_grid = new CSheet(this, ID_FN_GRID, wxDefaultPosition, wxSize(-1, 20));
    // There are no cell rows: the sheet serves only for its column labels, which form the header
    // over the strips' value columns.
    m_fn_grid->CreateGrid(0, 1);
    m_fn_grid->SetColLabelHeight(CFnHeader::LABEL_HEIGHT);
    m_fn_grid->SetColWidth(-1, 1);
    header->Add(m_fn_grid, 1, wxALIGN_CENTER_VERTICAL, 0);
    m_fn_scroll = new wxScrollBar(this, ID_FN_SCROLL, wxDefaultPosition, wxSize(60, -1), wxSB_HORIZONTAL);
    SetSizeAtLeastBest(m_fn_scroll, wxSize(60, -1));
    m_fn_scroll->SetScrollbar(0, 1, 100, 1);
    header->Add(m_fn_scroll, 0, wxALIGN_CENTER_VERTICAL, 0);
    // Works on the sheet and scroll bar made above, so it has to be created after both and before
    // the first UpdateFnGrid.
    m_fn_header = std::make_unique<CFnHeader>(m_fn_grid, m_fn_scroll, m_document);

    m_chart_panel = new CScopeWinChartPanel(this, ID_CHART_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                            m_document);
    top->Add(m_chart_panel, 1, wxGROW | wxALL, 5);

    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    top->Add(labels, 0, wxGROW, 0);
    m_mode_button = new wxButton(this, ID_MODE_BUTTON, SWEEP_MODE_LABEL, wxDefaultPosition, wxSize(50, -1),
                                 wxBU_EXACTFIT);
    labels->Add(m_mode_button, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    labels->Add(column, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(new wxPanel(this, ID_LABEL_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), 0, wxGROW, 0);
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    column->Add(times, 0, wxGROW, 0);
    chartparts::AddTimeLabels(this, *times, ID_TIME_LABEL_FIRST, 20, m_time_labels);
    m_display_scroll = new wxScrollBar(this, ID_DISPLAY_SCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    // Placeholder values: DrawGraph sets the real position, thumb and range from the document.
    m_display_scroll->SetScrollbar(0, 1, 100, 1);
    column->Add(m_display_scroll, 0, wxGROW, 0);

    auto* sweeps = new wxBoxSizer(wxHORIZONTAL);
    top->Add(sweeps, 0, wxGROW, 0);
    sweeps->Add(new CPictureButton(this, ID_SWEEP_MENU_BUTTON, GetBitmapResource(wxT("rc/downarrow.xpm")), wxSize(22, 22)),
                0, 0, 2);
    m_sweep_scroll = new wxScrollBar(this, ID_SWEEP_SCROLL, wxDefaultPosition, wxSize(40, 16), wxSB_HORIZONTAL);
    SetSizeAtLeastBest(m_sweep_scroll, wxSize(40, 16));
    m_sweep_scroll->SetScrollbar(0, 1, 100, 1);
    sweeps->Add(m_sweep_scroll, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_sweep_grid = new CSheet(this, ID_SWEEP_GRID, wxDefaultPosition, wxSize(-1, SWEEP_LABEL_HEIGHT));
    // Starts without columns; LaySweepRow has them filled in from the labels that fit.
    m_sweep_grid->CreateGrid(0, 0);
    m_sweep_grid->SetColLabelHeight(SWEEP_LABEL_HEIGHT);
    m_sweep_grid->SetColWidth(-1, 1);
    sweeps->Add(m_sweep_grid, 1, wxALIGN_LEFT, 0);
}

wxBitmap CScopeWindow::GetBitmapResource(const wxString& name)
{
    return CAnalysisWindow::GetBitmapResource(name);
}

void CScopeWindow::SetChartDialogs(CChartDialogs* dialogs)
{
    m_chart_panel->SetChartDialogs(dialogs);
}

void CScopeWindow::MarkRedraw()
{
    // Only sets a flag, so several changes before the next idle event cost one DrawGraph. Waking
    // the idle loop makes that event come even when no other input is waiting.
    m_redraw = true;
    wxWakeUpIdle();
}

// ---------------------------------------------------------------------------------------------
// The chart-window contract

void CScopeWindow::ActivateWindow()
{
    Count("ActivateWindow");
    if (m_sweeps)
        m_row.ReloadGroups(*m_sweeps);
    InitializeSweepGrid();
    // A file opened while the window was hidden left the strips on the channels it replaced.
    RebindStrips();
    // Follows the rebinding because the function grid reads the channels the strips are bound to.
    UpdateFnGrid();
    // -1 means no column. The function header and the sweep row both write this field, so it tells
    // only the last click in either of them.
    m_clicked_col = -1;
}

void CScopeWindow::UpdateGraph()
{
    Count("UpdateGraph");
    MarkRedraw();
}

void CScopeWindow::OnViewChanged()
{
    Count("OnViewChanged");
    RebindStrips();
}

void CScopeWindow::RebindStrips()
{
    // A hidden window binds nothing: the channels it would keep may be replaced before it is
    // shown again (a change of settings rebuilds them), and it binds them when shown.
    if (!IsShown()) {
        m_chart_panel->UnbindStrips();
        // Show reads this flag and runs RebindStrips again once the window is visible.
        m_rebind_due = true;
        return;
    }
    m_rebind_due = false;
    m_chart_panel->ChangeView();
    MarkRedraw();
}

bool CScopeWindow::Show(bool show)
{
    // Taken before wxPanel::Show changes it, as the steps below depend on the change of state:
    // strips are unbound just before hiding and bound just after showing. Binding any earlier
    // would fail, because RebindStrips tests IsShown and would only unbind them again.
    const bool was_shown = IsShown();
    if (!show && was_shown) {
        m_chart_panel->UnbindStrips();
        m_rebind_due = true;
    }
    // From here on only the step from hidden to shown has work left; hiding, or showing a window
    // already visible, returns the base class's result at once.
    const bool changed = wxPanel::Show(show);
    if (!show || was_shown)
        return changed;
    if (m_rebind_due) {
        RebindStrips();
        UpdateFnGrid();
    }
    // Sweeps recorded while the window was hidden get their labels (the user's choice of sweeps
    // stays while the sweeps are the same).
    if (m_sweeps && m_row.GetFlags().size() != m_sweeps->GetSweepNames().size())
        InitializeSweepGrid();
    return changed;
}

void CScopeWindow::OnFileChanged()
{
    Count("OnFileChanged");
    // The strips still point at the channels of the document before; they are bound to the new
    // document's channels before the function grid reads them (a hidden window binds them when
    // it is shown).
    if (IsShown()) {
        m_chart_panel->ChangeView();
    } else {
        m_chart_panel->UnbindStrips();
        m_rebind_due = true;
    }
    UpdateFnGrid();
}

void CScopeWindow::OnAcquiredSweep()
{
    // A hidden window skips the sweep; Show later notices that the number of sweeps differs from
    // the number of flags and lays the row again.
    Count("OnAcquiredSweep");
    if (!m_sweeps || !IsShown())
        return;
    // The newest sweep is the current one, as on the recording panel; the group shown stays.
    if (!m_row.IsGroupMode())
        m_sweeps->SetCurrentSweepIndex(-1);
    // In sweep mode the index is now -1, which makes LaySweepRow scroll to the newest sweep.
    InitializeSweepGrid();
}

void CScopeWindow::OnMoveCursor(int step, wxWindow*)
{
    Count("OnMoveCursor");
    m_chart_panel->MoveCursor(step);
    MarkRedraw();
}

void CScopeWindow::OnResetChSize()
{
    Count("OnResetChSize");
    m_chart_panel->OnChSizeReset();
}

wxBitmap CScopeWindow::GetScreenBitmap()
{
    Count("GetScreenBitmap");
    // Refresh only marks the window for painting; Update paints it at once, so the picture does
    // not catch outdated contents.
    Refresh();
    Update();
    const channelcommands::PictureOverlays charts{{m_chart_panel, m_chart_panel->GetScreenBitmap()}};
    return channelcommands::ComposePicture(*this, charts);
}

int CScopeWindow::Export(wxString& path, int& count, int value_kind, int every, bool titles, bool times)
{
    Count("Export");
    // Path and options are noted before the document is tested, so they are kept even when nothing
    // is exported and the call returns 0 with a count of 0.
    m_last_export_path = path;
    m_last_export_options = {value_kind, every, titles ? 1 : 0, times ? 1 : 0};
    count = 0;
    if (!m_document)
        return 0;
    // The row's flags choose the sweeps to export, the same flags that DrawGraph uses for the
    // display.
    return m_document->ExportScopeData(path, count, m_row.GetFlags(), value_kind, every, titles, times, false);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CScopeWindow::DrawGraph()
{
    if (m_document) {
        // A null or empty list means that there are no sweeps: the sweep step is then left out and
        // the plain time labels are used instead of the sweep ones.
        const wxArrayString* names = m_document->GetBlockNameVector();
        const bool sweeps = names && !names->empty();
        if (sweeps)
            m_document->UpdateScopeDisplayGraph(m_row.GetFlags(), m_row.ShowsAverage());
        // Comes after the document has been given the chosen sweeps and the average setting, so
        // that the strips are updated for the present choice.
        m_chart_panel->UpdateOfflineGraphData();
        wxArrayString labels;
        if (sweeps)
            m_document->GetSweepTimeLabelArray(labels);
        else
            m_document->GetTimeLabelArray(labels, false);
        // The limit of five bounds the index into m_time_labels, however many texts the document
        // returns.
        for (size_t i = 0; i < labels.size() && i < 5; ++i)
            m_time_labels[i]->SetLabel(labels[i]);
        // The reverse of OnDisplayScroll: the start within the sweep, m_scope_display[1], becomes
        // a thumb position, using the same maximum position and m_scope_display[3] as there.
        const scopescroll::Bar bar =
            scopescroll::DisplayBar(m_document->GetMaxScrollPos(), m_document->m_scope_display[3],
                                    m_document->m_scope_display[1], m_document->m_display_length);
        m_display_scroll->SetScrollbar(bar.position, bar.thumb, bar.range, bar.page);
        m_display_scroll->Refresh();
    }
    // Cleared even without a document, or each idle event would come back here.
    m_redraw = false;
    ++m_draw_count;
}

void CScopeWindow::OnIdle(wxIdleEvent& event)
{
    // A hidden window keeps its redraw due until it is shown.
    if (m_redraw && IsShown())
        DrawGraph();
    event.Skip();
}

void CScopeWindow::OnCursorsChange(wxCommandEvent&)
{
    m_chart_panel->OnCursorsChange();
    MarkRedraw();
}

void CScopeWindow::OnDisplayScroll(wxScrollEvent& event)
{
    // Turns the thumb position into a start within the sweep. When StartInSweep returns false, the
    // display stays where it was.
    if (!m_document)
        return;
    double start = 0.0;
    if (!scopescroll::StartInSweep(m_document->GetMaxScrollPos(), m_document->m_scope_display[3], event.GetPosition(),
                                   start))
        return;
    // The two starts must move together: one counts within the sweep, the other adds the offset in
    // m_scope_display[2]. With an offset of 30 and a start of 0.5, m_display_start becomes 30.5.
    m_document->m_scope_display[1] = start;
    m_document->m_display_start = m_document->m_scope_display[2] + start;
    // Drawn at once and not at the next idle event, so the traces keep up with the thumb while it
    // is dragged.
    DrawGraph();
}

void CScopeWindow::OnSize(wxSizeEvent& event)
{
    if (m_document)
        UpdateFnGrid();
    // Lets the event go on to the base class, which lays out the sizer for the new size.
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Function header

void CScopeWindow::UpdateFnGrid()
{
    // Comes first because the combo box's width decides how much room is left for the function
    // columns, and so whether they need the scroll bar.
    FitHeaderRow();
    // The columns' scroll bar only where they do not all fit.
    m_fn_scroll_start_pos =
        fnheader::LayScrollingOnlyWhereNeeded(*m_fn_scroll, *this, [this] { return m_fn_header->Lay(); });
    // The strips get the same first column as the header, otherwise values would stand under the
    // wrong function names.
    m_chart_panel->UpdateFnGrid(m_fn_scroll_start_pos);
    Refresh();
}

void CScopeWindow::FitHeaderRow()
{
    // The combo box shows its longest entry ("Average" or a sweep's name) whole, and reaches to
    // where the strips' value columns begin, so that each function's name stands over its values.
    int longest = m_sweep_combo->GetTextExtent(_("Average")).x;
    for (unsigned i = 0; i < m_sweep_combo->GetCount(); ++i)
        longest = std::max(longest, m_sweep_combo->GetTextExtent(m_sweep_combo->GetString(i)).x);
    m_sweep_combo->SetMinSize(wxDefaultSize);
    // wxWidgets caches the best size, so a value measured before the entries changed could be
    // returned without this.
    m_sweep_combo->InvalidateBestSize();
    const wxSize best = m_sweep_combo->GetBestSize();
    // The arrow button and the entry's frame beside the text.
    int width = std::max(best.x, longest + FromDIP(48));
    if (m_chart_panel && m_chart_panel->GetStripCount() > 0) {
        if (CSheet* values = m_chart_panel->GetStrip(0)->GetValueGrid(); values && values->IsShown()) {
            // The value grid sits inside a strip, so its position goes through screen coordinates
            // to become comparable with the combo box's. With the values at 150 and the combo box
            // at 0, the box gets at least 150 pixels.
            const int values_x = ScreenToClient(values->GetScreenPosition()).x;
            width = std::max(width, values_x - m_sweep_combo->GetPosition().x);
        }
    }
    if (m_sweep_combo->GetMinSize().x != width) {
        m_sweep_combo->SetMinSize(wxSize(width, -1));
        Layout();
    }
}

void CScopeWindow::OnLeftDownFnGrid(wxGridEvent& event)
{
    // Has to run before the next line, which asks the header for the column just clicked.
    m_fn_header->OnLabelClick(*this, event);
    m_clicked_col = m_fn_header->GetClickedColumn();
}

void CScopeWindow::OnFnAddChange(wxCommandEvent& event)
{
    // The menu id tells which function was picked. The grid is laid again only if the header
    // reports a change.
    if (m_fn_header->AddChange(event.GetId()))
        UpdateFnGrid();
}

void CScopeWindow::DeleteFnColumn(wxCommandEvent&)
{
    if (m_fn_header->DeleteColumn())
        UpdateFnGrid();
}

void CScopeWindow::OnFnGridColResize(wxGridEvent& event)
{
    // Only the strips' value columns have to follow; the header already has the width the user
    // dragged.
    if (m_fn_header->ColumnResized(event.GetCol()))
        m_chart_panel->UpdateFnGrid(m_fn_scroll_start_pos);
    m_clicked_col = event.GetCol();
}

void CScopeWindow::OnFnScroll(wxScrollEvent&)
{
    // The event's position is not used: laying the header works with the scroll bar itself.
    UpdateFnGrid();
}

// ---------------------------------------------------------------------------------------------
// The sweep row

void CScopeWindow::InitializeSweepGrid()
{
    // A column remembered for the label menu may mean another sweep once the row is rebuilt, so it
    // is dropped.
    m_menu_col = -1;
    if (!m_sweeps)
        return;
    // Read before Initialize, so that LaySweepRow learns whether a sweep was current beforehand,
    // whatever Initialize does to the index.
    const int current = m_sweeps->GetCurrentSweepIndex();
    m_row.Initialize(*m_sweeps);
    LaySweepRow(current);
}

void CScopeWindow::UpdateSweepGrid()
{
    m_menu_col = -1;
    if (!m_sweeps)
        return;
    const int current = m_sweeps->GetCurrentSweepIndex();
    // Scrolling and retitling come here: they leave the set of sweeps alone, so the row is updated
    // and not initialized afresh.
    m_row.Update(*m_sweeps);
    LaySweepRow(current);
}

void CScopeWindow::LaySweepRow(int current)
{
    wxArrayString labels;
    if (m_row.IsGroupMode()) {
        for (const CSweepGroup& group : m_row.GetGroups())
            labels.Add(group.GetName());
    } else {
        labels = m_sweeps->GetSweepNames();
    }
    // Sweep mode follows the newest sweep when none was current; otherwise, and in group mode,
    // the row keeps the user's scroll position.
    const std::vector<int> widths = m_labels.MeasureLabels(*m_sweep_grid, labels);
    const sweeplist::SweepListFit fit =
        sweeplist::FitSweepList(widths, m_sweep_grid->GetClientSize().x, m_sweep_scroll->GetThumbPosition(),
                                m_row.IsGroupMode() ? 0 : current, false);
    // From here on this offset links grid columns to sweep or group numbers; ShowHighlights and
    // SweepColumn both add it.
    m_sweep_start_col = fit.first_visible;
    CSweepLabelRow::Fill(*m_sweep_grid, labels, widths, m_sweep_start_col, SWEEP_LABEL_HEIGHT);
    // Needs the new columns and the new offset, so it follows both.
    ShowHighlights();
    // Page size equals thumb size, so a click beside the thumb moves the row by one thumb length.
    m_sweep_scroll->SetScrollbar(m_sweep_start_col, fit.thumb, fit.range, fit.thumb);
    m_sweep_scroll->Show();
    m_sweep_scroll->Refresh();
    FillCombo();
    m_mode_button->SetLabel(m_row.IsGroupMode() ? GROUP_MODE_LABEL : SWEEP_MODE_LABEL);
    MarkRedraw();
}

void CScopeWindow::ShowHighlights()
{
    const int columns = m_sweep_grid->GetNumberCols();
    for (int c = 0; c < columns; ++c) {
        // The colour is compared with the one already on the label, so only labels whose state
        // changed are set again.
        const bool shown = m_row.IsHighlighted(c + m_sweep_start_col);
        // Unhighlighted labels take the corner label's background.
        if (shown != (m_sweep_grid->GetLabelBackgroundColour(c) == Sweep_SelectColour.ToColour()))
            m_sweep_grid->SetLabelBackgroundColour(c, shown ? Sweep_SelectColour.ToColour() : wxColour());
    }
    m_sweep_grid->Refresh();
}

void CScopeWindow::FillCombo()
{
    // Each entry carries its sweep number as client data. Filling and selecting from code sends no
    // combo box event, so OnCurrentSweepChanged does not run from here.
    m_sweep_combo->Clear();
    for (const scoperow::ComboEntry& entry : m_row.GetEntries())
        m_sweep_combo->Append(entry.text, reinterpret_cast<void*>(static_cast<wxIntPtr>(entry.sweep)));
    // Added last, with -1 in place of a sweep number. After three sweep entries it stands at
    // position 3.
    if (m_row.ListsAverage())
        m_sweep_combo->Append(_("Average"), reinterpret_cast<void*>(static_cast<wxIntPtr>(-1)));
    // With no selected entry the box stays blank after the Clear above.
    if (m_row.GetSelectedEntry() >= 0)
        m_sweep_combo->SetSelection(m_row.GetSelectedEntry());
    // The longest entry may have changed, and with it the width the box needs.
    FitHeaderRow();
}

int CScopeWindow::SweepColumn(const wxGridEvent& event) const
{
    // Turns a grid column into a sweep or group number: with the row scrolled to 4, column 2 gives
    // 6. A negative column, outside the labels, gives -1 whatever the scroll position.
    return event.GetCol() < 0 ? -1 : event.GetCol() + m_sweep_start_col;
}

void CScopeWindow::SelectSweep(int column)
{
    m_clicked_col = column;
    m_menu_col = -1;
    if (!m_sweeps)
        return;
    // Select changes the row itself and reports the outcome. Only CHANGED goes on to the display
    // steps below.
    switch (m_row.Select(*m_sweeps, column)) {
    case scoperow::SelectResult::NOTHING: return;
    case scoperow::SelectResult::WARN_CURRENT:
        wxMessageBox(_("Warning!: Cannot unselect the current sweep!"),
                     MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_WARNING);
        return;
    case scoperow::SelectResult::CHANGED: break;
    }
    // Labels, widths and scroll position are unaffected by a selection, so the colours and the
    // combo list are enough and LaySweepRow is not needed.
    ShowHighlights();
    FillCombo();
    MarkRedraw();
}

void CScopeWindow::OnLeftDownSweepSelect(wxGridEvent& event)
{
    SelectSweep(SweepColumn(event));
}

void CScopeWindow::OnSweepScrollChanged(wxScrollEvent&)
{
    // LaySweepRow reads the thumb position from the bar, so the event is not passed on.
    UpdateSweepGrid();
}

void CScopeWindow::OnCurrentSweepChanged(wxCommandEvent&)
{
    if (!m_sweeps)
        return;
    // Passes the position in the list, not a sweep number; the row matches it to its own entries,
    // the average included.
    m_row.ChooseEntry(*m_sweeps, m_sweep_combo->GetSelection());
    MarkRedraw();
}

void CScopeWindow::OnSweepModeChange(wxCommandEvent&)
{
    if (!m_sweeps)
        return;
    // True means the mode has changed, and the row is rebuilt with the other kind of labels. False
    // means there are no groups to show, so sweep mode stays and the user is offered the dialog
    // that defines them.
    if (m_row.ToggleMode(*m_sweeps)) {
        InitializeSweepGrid();
        return;
    }
    m_mode_button->SetLabel(SWEEP_MODE_LABEL);
    if (wxMessageBox(_("No Groups have been defined\n Would you like to launch the Sweeps Manager"),
                     _("Sweep Manager"), wxYES_NO) == wxYES) {
        // Made only to fit the handler's signature; OnSweepManager does not look at it.
        wxCommandEvent open(wxEVT_MENU, ID_MENU_SWEEP_MANAGER);
        OnSweepManager(open);
    }
}

void CScopeWindow::OnSweepMenuShow(wxCommandEvent&)
{
    m_clicked_col = -1;
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_SWEEP_MANAGER, _("Sweep Manager"));
    CChannelChart::ShowPopupMenu(*this, menu);
}

void CScopeWindow::OnSweepManager(wxCommandEvent&)
{
    // m_sweeps exists only when there is a document, so this test also covers the use of
    // m_document further down.
    if (!m_sweeps)
        return;
    CSweepManagerDlg dialog(this, CSweepManagerDlg::ID_DIALOG, _("Sweep Manager"), wxDefaultPosition,
                            wxSize(400, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Makes the dialog start from the document's present groups. Cancelling returns before any
    // name or group is written.
    m_row.ReloadGroups(*m_sweeps);
    const wxArrayString names = m_sweeps->GetSweepNames();
    dialog.SetDialogParameters(names, m_row.GetGroups());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Starts as a copy so that the original names remain for the comparison below, where the
    // position in the list is the number of the sweep to rename.
    wxArrayString edited = names;
    std::vector<CSweepGroup> groups;
    dialog.GetDialogParameters(edited, groups);
    // Names edited in the list rename their blocks, so they last through rebuilds and saving.
    for (size_t i = 0; i < edited.size(); ++i)
        if (edited[i] != names[i])
            m_document->SetSweepTitle(static_cast<int>(i), edited[i]);
    // The groups are stored first, then reloaded into the row, then laid out; reloading earlier
    // would bring back the old ones.
    m_sweeps->SetSweepGroups(groups);
    m_row.ReloadGroups(*m_sweeps);
    InitializeSweepGrid();
}

void CScopeWindow::OnSweepMenu(wxGridEvent& event)
{
    // Kept for the menu commands, which arrive after the user has chosen. OnDeleteSweep and
    // OnEditSweep do nothing when it is -1.
    m_menu_col = SweepColumn(event);
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_DELETE, _("Delete"));
    menu->Append(ID_MENU_TITLE, _("Title..."));
    menu->Append(ID_MENU_CREATE_GROUP, _("Create Group"));
    CChannelChart::ShowPopupMenu(*this, menu);
}

void CScopeWindow::OnDeleteSweep(wxCommandEvent&)
{
    if (m_menu_col >= 0 && m_sweeps) {
        m_row.Delete(*m_sweeps, m_menu_col);
        // Here the index is read after the change, not before as in UpdateSweepGrid, because a
        // deletion can alter which sweep is current.
        LaySweepRow(m_sweeps->GetCurrentSweepIndex());
    }
    // Forgotten after use, so a later command cannot act on a column that now holds another sweep.
    m_menu_col = -1;
}

void CScopeWindow::OnEditSweep(wxCommandEvent&)
{
    if (m_menu_col >= 0 && m_sweeps) {
        if (m_row.IsGroupMode()) {
            // Guards the vector access below, since the remembered column is not otherwise checked
            // against the number of groups.
            if (m_menu_col < static_cast<int>(m_row.GetGroups().size())) {
                wxTextEntryDialog ask(nullptr, _("Please enter the new title"), _("Edit Title"),
                                      m_row.GetGroups()[static_cast<size_t>(m_menu_col)].GetName(),
                                      wxOK | wxCANCEL | wxCENTRE);
                // The name check runs only after OK; if it refuses the name, the group keeps its
                // old one.
                if (ask.ShowModal() == wxID_OK && AcceptStoredName(this, _("sweep group name"), ask.GetValue()))
                    m_row.RenameGroup(*m_sweeps, m_menu_col, ask.GetValue());
            }
        } else {
            // Receives only the sweep's number, as no title is asked for here in sweep mode.
            m_sweeps->EditSweepTitle(m_menu_col);
        }
        UpdateSweepGrid();
    }
    m_menu_col = -1;
}

void CScopeWindow::OnCreateGroupFromSelectedSweeps(wxCommandEvent&)
{
    if (!m_sweeps)
        return;
    // The suggested name is formed from the number of existing groups, and the user can overwrite
    // it.
    wxTextEntryDialog ask(this, _("Please enter the new Group"), _("Edit Group Name Dialog"),
                          sweepgroups::ProposedGroupName(_("Group%d"), static_cast<int>(m_row.GetGroups().size())),
                          wxOK | wxCANCEL | wxCENTRE);
    // Only the name is passed on: the members come from the row's own selection, not from the
    // label that was right-clicked.
    if (ask.ShowModal() == wxID_OK && AcceptStoredName(this, _("sweep group name"), ask.GetValue()))
        m_row.CreateGroup(*m_sweeps, ask.GetValue());
}
