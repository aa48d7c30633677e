/*
 * Runs the dialog that finds the cycles of an action-potential channel, measures them and overlays
 * them on a graph. Control values pass through SaveParameterData into m_calc_data, and Calculate
 * works from that record. The first parameter picks the path: 0 searches the signal loaded in the
 * dialog and draws an overlay, other values calculate through the document and draw none. Both
 * paths leave their results in m_row_values and m_row_texts, matched by index, and set
 * m_graph_pending, which UpdateGraph clears when it redraws. UpdateDialogWithData has to come
 * before Calculate, because it chooses the channel and loads its signal.
 */
#include "analysis/ui/CAPcalculationsdialog.h"

#include "analysis/ChannelUnits.h"

#include <algorithm>
#include <cmath>
#include <list>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CMark.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAPcalculationsdialog, COverlayCalculationsDialog);

namespace {

// Starting values of the three recovery controls; LoadParameterData replaces those for which the
// record holds a usable number.
constexpr int kRecoveryDefaults[3] = {30, 60, 90};

} // namespace

// Leaves the dialog without a window or controls; Create has to follow before it can be shown or
// filled.
CAPcalculationsdialog::CAPcalculationsdialog()
{
    Init();
}

CAPcalculationsdialog::CAPcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Runs before Create. The null m_channel_combo is what tells SaveParameterData that there are no
// controls to read yet.
void CAPcalculationsdialog::Init()
{
    m_notebook = nullptr;
    m_channel_combo = nullptr;
    m_kind_combo = nullptr;
    m_selection_combo = nullptr;
    m_recovery[0] = m_recovery[1] = m_recovery[2] = nullptr;
    m_sensitivity = nullptr;
    m_show_on_graph = nullptr;
    m_status_label = nullptr;

    m_num_labels = ONLINE_AP_COLUMNS;
    m_short_labels = Online_AP_Short_Labels;
    m_long_labels = Online_AP_Long_Labels;
    // The units are copied, while the labels are pointed at, because OnChChanged rewrites them for
    // the unit of the chosen channel.
    m_units.assign(Online_AP_Units, Online_AP_Units + ONLINE_AP_COLUMNS);
    m_export_name = wxT("AP Data");
    m_title_prefix = wxT("AP Calculations : ");
    m_help_page = &AP_Algorithms;

    InitOverlay();
    m_ap_channel = nullptr;
    m_ap_signal.Clear();
}

bool CAPcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    FinishModuleLayout(size);

    // Command events travel up from the notebook pages to the dialog, so binding by id here is
    // enough. The spin controls have no handler: SaveParameterData reads them when Calculate is
    // pressed or the channel changes.
    Bind(wxEVT_BUTTON, &CAPcalculationsdialog::OnCalculateButtonClick, this, ID_CALCULATE);
    Bind(wxEVT_COMBOBOX, &CAPcalculationsdialog::OnAPChComboboxSelected, this, ID_AP_CHANNEL);
    Bind(wxEVT_COMBOBOX, &CAPcalculationsdialog::OnAPSelectionComboboxSelected, this, ID_DATA_TO_ANALYZE);
    Bind(wxEVT_CHECKLISTBOX, &CAPcalculationsdialog::OnDisplayChecklistboxToggled, this, ID_SHOW_ON_GRAPH);
    return true;
}

// Needs m_setup_panel to exist. The positions of entries in the choices and the marker list carry
// meaning elsewhere, so reordering them changes stored settings or what is drawn.
void CAPcalculationsdialog::CreateSetupPanelControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_setup_panel->SetSizer(sizer);

    m_notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK);
    sizer->Add(m_notebook, 1, wxEXPAND | wxALL, 3);

    // "Channels"
    auto* channels = new wxPanel(m_notebook, ID_CHANNELS_PAGE);
    auto* channel_grid = new wxFlexGridSizer(3, 2, 2);
    channels->SetSizer(channel_grid);
    channel_grid->Add(new wxStaticText(channels, wxID_STATIC, _("Action Potential Channel")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_channel_combo = new wxComboBox(channels, ID_AP_CHANNEL, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                     nullptr, wxCB_READONLY);
    channel_grid->Add(m_channel_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The index of the kind is stored as the sixth parameter. A second kind would also need the 0
    // to 0 range in LoadParameterData widened.
    const wxString kinds[] = {_("Cardiac AP")};
    m_kind_combo = new wxComboBox(channels, ID_AP_KIND, kinds[0], wxDefaultPosition, wxDefaultSize, 1, kinds,
                                  wxCB_READONLY);
    m_kind_combo->SetSelection(0);
    channel_grid->Add(m_kind_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_notebook->AddPage(channels, _("Channels"));

    // "Settings"
    auto* settings = new wxScrolledWindow(m_notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxHSCROLL);
    settings->SetScrollRate(1, 1);
    auto* settings_sizer = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(settings_sizer);
    settings_sizer->Add(new wxStaticText(settings, wxID_STATIC, _("Data To Analyze")), 0, wxALL, 3);
    // The index is stored as the first parameter, and 0 must stay "Selection":
    // OnCalculateButtonClick and UpdateGraph both test for it.
    const wxString selections[] = {_("Selection"), _("Block"), _("File")};
    m_selection_combo = new wxComboBox(settings, ID_DATA_TO_ANALYZE, selections[0], wxDefaultPosition,
                                       wxDefaultSize, 3, selections, wxCB_DROPDOWN | wxCB_READONLY);
    m_selection_combo->SetSelection(0);
    settings_sizer->Add(m_selection_combo, 0, wxALL, 3);
    auto* spin_grid = new wxFlexGridSizer(2, 2, 2);
    settings_sizer->Add(spin_grid, 0, wxALL, 3);
    // Adds a label and a spin control per call, which fills one row of the two-column grid.
    const auto add_spin = [&](int id, const wxString& label, int lo, int hi, int value) {
        spin_grid->Add(new wxStaticText(settings, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        auto* spin = NewIntSpin(settings, id, lo, hi, value, 60);
        spin_grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return spin;
    };
    m_recovery[0] = add_spin(ID_RECOVERY_1, _("Recovery 1 %"), 0, 100, kRecoveryDefaults[0]);
    m_recovery[1] = add_spin(ID_RECOVERY_2, _("Recovery 2 %"), 0, 100, kRecoveryDefaults[1]);
    m_recovery[2] = add_spin(ID_RECOVERY_3, _("Recovery 3 %"), 0, 100, kRecoveryDefaults[2]);
    m_sensitivity = add_spin(ID_SENSITIVITY, _("Cycle Detection Threshold Sensitivity"), 2, 100, 2);
    m_notebook->AddPage(settings, _("Settings"));

    // "Display"
    auto* display = new wxPanel(m_notebook, ID_DISPLAY_PAGE);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, display, _("Show on Graph"));
    display->SetSizer(box);
    // UpdateGraph hands the ticks to the overlay by position, so this order has to match the
    // overlay's marker order, and the count given below has to match the array.
    const wxString markers[] = {_("ED location"), _("Max dAdt"), _("Min dAdt"), _("Rec1"), _("Rec2"), _("Rec3")};
    m_show_on_graph = new wxCheckListBox(box->GetStaticBox(), ID_SHOW_ON_GRAPH, wxDefaultPosition, wxDefaultSize,
                                         6, markers, wxLB_SINGLE);
    box->Add(m_show_on_graph, 1, wxEXPAND | wxALL, 3);
    m_notebook->AddPage(display, _("Display"));

    m_status_label = AddResultsAndCycleList(m_notebook, sizer, ID_RESULTS_TEXT, ID_CALCULATE, ID_STATUS_LABEL);
}

int CAPcalculationsdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    // The base goes first because LoadParameterData works from m_doc and m_calc_data.
    UpdateBaseDialogWithData(doc, 7);
    LoadParameterData();
    if (m_info_text)
        m_info_text->Clear();
    return 1;
}

// Reads the record in the order SaveParameterData writes it: selection, sensitivity, three
// recoveries, kind. A number that is missing or out of range leaves its control as it stands.
void CAPcalculationsdialog::LoadParameterData()
{
    // Without a stored channel that the document has, the first channel recording a voltage.
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    // A stored channel 7 is replaced when the document's titles hold just 0 to 3. The max turns a
    // negative answer from OpeningChannel into channel 0.
    if (m_calc_data.m_channels.empty() || titles.count(m_calc_data.m_channels.front()) == 0)
        m_calc_data.m_channels.assign(1, std::max(0, channelunits::OpeningChannel(m_doc, channelunits::Kind::Voltage)));
    FillChannelChoice(*m_channel_combo, m_calc_data.m_channels.front());

    // Values are taken as whole numbers (truncated), within the controls' ranges.
    const std::vector<double>& p = m_calc_data.m_params;
    double value = 0.0;
    if (RecordNumber(p, 0, 0, 2, value))
        m_selection_combo->SetSelection(static_cast<int>(value));
    if (RecordNumber(p, 1, 2, 100, value))
        m_sensitivity->SetValue(static_cast<int>(value));
    for (size_t k = 0; k < 3; ++k)
        if (RecordNumber(p, 2 + k, 0, 100, value))
            m_recovery[k]->SetValue(static_cast<int>(value));
    // The range is 0 to 0 because the choice has a single kind.
    if (RecordNumber(p, 5, 0, 0, value))
        m_kind_combo->SetSelection(static_cast<int>(value));
    // Has to come last: it saves the controls over m_params, so a number not yet read from the
    // record would be lost.
    OnChChanged();
}

// Rewrites the whole parameter list, so afterwards the record holds six numbers whatever its
// length was before. Untouched controls give {0, 2, 30, 60, 90, 0}.
void CAPcalculationsdialog::SaveParameterData()
{
    // Without controls the record stays as it is.
    if (!m_channel_combo)
        return;
    m_calc_data.m_channels.assign(1, ChosenChannel(m_channel_combo));
    // No selection is reported as -1, which the max turns into entry 0.
    const int selection = std::max(0, m_selection_combo->GetSelection());
    const int kind = std::max(0, m_kind_combo->GetSelection());
    m_calc_data.m_params = {static_cast<double>(selection),          static_cast<double>(m_sensitivity->GetValue()),
                            static_cast<double>(m_recovery[0]->GetValue()), static_cast<double>(m_recovery[1]->GetValue()),
                            static_cast<double>(m_recovery[2]->GetValue()), static_cast<double>(kind)};
    // The thresholds are asked of the signal held at this moment. OnChChanged calls this before it
    // loads the new signal; OnCalculateButtonClick calls it again, so the search uses thresholds
    // asked of the signal then loaded.
    m_ap_signal.Thresholds(m_sensitivity->GetValue(), m_upper_threshold, m_lower_threshold);
}

void CAPcalculationsdialog::OnChChanged()
{
    SaveParameterData();
    int id = ChosenChannel(m_channel_combo);
    m_ap_channel = m_doc ? m_doc->FindDsplChannelByMappedIndex(id) : nullptr;
    // The old signal is dropped before the channel is checked, so a key without a display channel
    // leaves no samples of the previous one to analyse.
    m_ap_signal.Clear();
    m_num_samples = 0;
    if (!m_ap_channel)
        return;
    // Potentials and their slopes in the channel's own unit (a potential recorded in V reads in V).
    const wxString unit = m_ap_channel->GetUnitName().Strip(wxString::both);
    // Starts again from the table, because labels rewritten for an earlier channel may no longer
    // begin with "mV" and would be missed below.
    m_units.assign(Online_AP_Units, Online_AP_Units + ONLINE_AP_COLUMNS);
    // A channel without a unit keeps the table's labels. Otherwise the two characters "mV" are
    // swapped for the unit: with "V", a label "mV/ms" would become "V/ms".
    if (!unit.empty())
        for (wxString& label : m_units)
            if (label.StartsWith(wxT("mV")))
                label = unit + label.Mid(2);
    LoadOverlayChannel(*m_ap_channel, m_ap_signal);
}

void CAPcalculationsdialog::OnRawDataChanged()
{
    // Moving the cursors does not recalculate: Calculate does.
    m_recalc_pending = false;
}

void CAPcalculationsdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    SaveParameterData();
    // The exact comparison holds because the value was just converted from a small whole number.
    if (m_calc_data.m_params[0] == 0.0) {
        CalculateAPParametersForSelection();
        m_time_of_day = 0;
        m_calc_data.m_columns.reset(127);
        // A window that is already split cannot be split again, so a repeated Calculate just moves
        // the sash back to the middle.
        if (!m_setup_splitter->IsSplit())
            m_setup_splitter->SplitVertically(m_setup_panel, m_graph_panel);
        m_setup_splitter->SetSashPosition(m_setup_splitter->GetClientSize().GetWidth() / 2);
    } else {
        CalculateAPParameters();
        // Hides the graph, since UpdateGraph draws nothing for a block or the file.
        if (m_setup_splitter->IsSplit())
            m_setup_splitter->Unsplit(m_graph_panel);
        m_time_of_day = 1;
        m_calc_data.m_columns.set(127);
    }
    // Comes after the calculation, which may have moved m_sel_start: the document path sets it to
    // the file's start time.
    m_info_text->SetValue(CAPOverlay::ResultsText(m_sel_start, m_sel_duration));
}

void CAPcalculationsdialog::OnAPChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

void CAPcalculationsdialog::OnAPSelectionComboboxSelected(wxCommandEvent&)
{
    // Read when Calculate is pressed.
}

void CAPcalculationsdialog::OnDisplayChecklistboxToggled(wxCommandEvent&)
{
    // The markers are chosen while drawing, so a redraw is enough and no recalculation is needed.
    m_graph_pending = true;
}

// Searches the loaded signal for cycles and publishes them to the list, table and graph. `bounds`
// holds the edges, cycle i running from bounds[i] up to but not including bounds[i + 1], so four
// bounds make three cycles.
void CAPcalculationsdialog::CalculateAPParametersForSelection()
{
    const long n = m_ap_signal.Size();
    if (!m_ap_channel || n == 0)
        return;
    long a = 0, b = n;
    SelectionRange(n, a, b);

    // The old cycles go before the search, so that the return for "no cycle" does not leave them
    // beside the new status.
    ClearCycles();
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    if (m_ap_signal.FindCycles(m_calc_data.m_params, m_rate, m_upper_threshold, m_lower_threshold, a, b, bounds,
                               rows) == 0) {
        m_status_label->SetLabel(m_ap_signal.NoCycleText(m_rate, m_upper_threshold, m_lower_threshold, a, b));
        return;
    }
    wxString status = wxString::Format(_("Status: %d cycles found"), static_cast<int>(rows.size()));
    int over_gaps = 0;
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        over_gaps += m_ap_signal.HoldsGap(bounds[i], bounds[i + 1]) ? 1 : 0;
    if (over_gaps > 0)
        status += wxString::Format(_("; %d over a gap in the recording have no values"), over_gaps);
    // Needs `rows` still filled, so the status has to be finished before they are moved away
    // below.
    status += CAPSignal::NoPlateauText(rows);
    m_status_label->SetLabel(status);

    // Copied, not moved: the marks and the window length below still need `bounds`.
    m_cycle_bounds = bounds;
    m_row_values = std::move(rows);
    m_num_rows = static_cast<int>(m_row_values.size());
    // One text per row. The indexing below relies on there being a row for each pair of
    // neighbouring bounds.
    m_row_texts.assign(m_row_values.size(), wxString());
    if (const std::list<CMark>* marks = m_doc ? m_doc->GetMarkContainer() : nullptr)
        for (const CMark& mark : *marks) {
            const long at = mark.GetMarkStruct().m_point_index;
            // With bounds 100, 900 and 1700, a mark at 900 belongs to the second cycle and one at
            // 1700 to none. Several marks in one cycle have their texts joined without a
            // separator.
            for (size_t i = 0; i + 1 < bounds.size(); ++i)
                if (at >= bounds[i] && at < bounds[i + 1])
                    m_row_texts[i] += mark.GetText();
        }
    FillCycleList();
    m_window_length = CAPOverlay::WindowLength(bounds);
    // The table is written here too, so that a single cycle (no overlay) still shows its row.
    CalculateMeanSd();
    m_graph_pending = true;
}

// Lets the document find and measure the cycles. No bounds or window length are set here, as this
// path has no overlay.
void CAPcalculationsdialog::CalculateAPParameters()
{
    ClearCycles();
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    if (m_doc)
        m_doc->CalculateAPParametersDocument(m_calc_data, rows, texts, GetProgress());
    // Set before the check for rows, so the results text has a start time even when no cycle was
    // found.
    m_sel_start = m_doc ? m_doc->GetFileStartTime() : wxDateTime::Now();
    if (rows.empty()) {
        m_status_label->SetLabel(_("Status: no cycle found"));
        return;
    }
    m_status_label->SetLabel(wxString::Format(_("Status: %d cycles found"), static_cast<int>(rows.size())) +
                             CAPSignal::NoPlateauText(rows));
    // Pads or trims the texts so that each row has one, whatever number came back.
    texts.resize(rows.size());
    m_row_values = std::move(rows);
    m_row_texts = std::move(texts);
    m_num_rows = static_cast<int>(m_row_values.size());
    FillCycleList();
    CalculateMeanSd();
    // UpdateGraph clears this flag and returns without drawing, as the first parameter is not 0 on
    // this path.
    m_graph_pending = true;
}

void CAPcalculationsdialog::UpdateGraph()
{
    // Cleared before the checks, so that a redraw with nothing to draw does not stay pending.
    m_graph_pending = false;
    if (m_calc_data.m_params.empty() || m_calc_data.m_params[0] != 0.0)
        return;
    wxBusyCursor busy;
    // An overlay needs at least two cycles, and the rows must agree with m_num_rows, which sizes
    // the tick list below.
    if (m_ap_signal.Size() == 0 || m_num_rows <= 1 || m_row_values.size() != static_cast<size_t>(m_num_rows))
        return;

    // Sized by the rows, not by the list: a cycle without a list entry counts as unticked.
    std::vector<bool> ticked(static_cast<size_t>(m_num_rows), false);
    for (unsigned i = 0; i < m_cycle_list->GetCount() && i < ticked.size(); ++i)
        ticked[i] = m_cycle_list->IsChecked(i);
    const int selected = m_cycle_list->GetSelection();
    // Starts all false, and the loop stops at the shorter of the two, so a marker without a list
    // entry stays hidden.
    std::array<bool, CAPOverlay::kMarkers> shown{};
    for (unsigned k = 0; k < shown.size() && k < m_show_on_graph->GetCount(); ++k)
        shown[k] = m_show_on_graph->IsChecked(k);

    m_x_max = static_cast<double>(m_window_length);
    m_x_min = 0.0;
    // Has to run before the average, selected curve and markers are read below, since they come
    // from the overlay it builds.
    m_overlay.Build(m_ap_signal.Signal(), m_row_values, ticked, selected, m_window_length, m_xy_scale[3],
                    m_xy_scale[2], shown);
    m_average_points = m_overlay.Overlay().Average();
    m_selected_points = m_overlay.Overlay().Selected();

    // Rewrites the table, so the selected cycle's row is highlighted after it and not before.
    CalculateMeanSd();
    // The first cycle sits at row m_units_row, so with m_units_row at 2 the cycle at index 3 is
    // row 5. Without the wxNOT_FOUND test, -1 would pick the row above the first cycle.
    if (m_table && selected != wxNOT_FOUND && m_units_row + selected < m_table->GetNumberRows()) {
        m_table->SelectRow(m_units_row + selected);
        m_table->MakeCellVisible(m_units_row + selected, 0);
    }

    // The three lists are parallel, entry k of each describing the same marker, so they are
    // emptied and refilled together.
    m_cursor_labels.clear();
    m_cursor_positions.clear();
    m_cursor_values.clear();
    for (const CCycleOverlay::Marker& marker : m_overlay.Overlay().Markers()) {
        m_cursor_labels.push_back(marker.m_label);
        m_cursor_positions.push_back(static_cast<float>(marker.m_x));
        m_cursor_values.push_back(static_cast<float>(marker.m_y));
    }
    DrawAPGraph();
}

void CAPcalculationsdialog::DrawAPGraph()
{
    DrawOverlayGraph();
    // The cursor range is held to at least 1, so a window length of 0 still gives a usable range.
    // The cursors use the lists UpdateGraph has just filled.
    m_xy_graph->SetNumCursors(1, m_cursor_positions, static_cast<int>(std::max(1.0, m_x_max)), m_cursor_labels, false,
                              m_cursor_values);
}
