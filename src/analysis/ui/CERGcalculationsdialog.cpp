/*
 * Runs the ERG calculations dialog, which sorts recorded sweeps into groups, averages them,
 * measures A and B waves and shows the results as a table and a graph. CalculateERGParameters
 * fetches sweeps from the document into m_groups, whose per-group results go to m_row_values;
 * UpdateERGGraph then refreshes the current group's row, the sheet and the curves in m_traces.
 * Drawing is mostly deferred: handlers set m_graph_pending, and UpdateGraph picks a Draw method by
 * m_graph_view. Settings travel between the controls and m_calc_data through LoadParameterData and
 * SaveParameterData. Many methods rely on the group list ending in an extra "Waterfall" entry, so
 * its count is one more than the number of groups.
 */
#include "analysis/ui/CERGcalculationsdialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/CPtlDocument.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/SafeSave.h"
#include "common/ui/LeastSize.h"
#include "common/ui/NumberField.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CERGcalculationsdialog, CCalculationsDialogBase);

namespace {

// Milliseconds, in pairs of start and end: the A-wave peak is looked for from 10 to 40 and the
// B-wave peak from 60 to 100. Window w takes entries 2w and 2w+1, the same order as m_window_spins
// and the first four saved parameters.
constexpr int kErgWindowDefaults[4] = {10, 40, 60, 100};

} // namespace

// Leaves the object without windows, as two-step creation needs; Create has to follow before a
// method touches the controls.
CERGcalculationsdialog::CERGcalculationsdialog()
{
    Init();
}

CERGcalculationsdialog::CERGcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Runs before any control exists, so the pointers have a defined value until Create fills them.
// SaveParameterData relies on this when it tests m_channel_combo for null.
void CERGcalculationsdialog::Init()
{
    m_notebook = nullptr;
    m_channel_combo = nullptr;
    for (wxSpinCtrl*& spin : m_window_spins)
        spin = nullptr;
    m_offset_spin = nullptr;
    m_group_table = nullptr;
    m_show_on_graph = nullptr;
    m_sweeps_list = nullptr;
    m_sweeps_label = nullptr;
    m_module_splitter = nullptr;

    m_show_raw_data = false;
    m_no_table = true;
    m_num_labels = ONLINE_ERG_COLUMNS;
    m_short_labels = Online_ERG_Short_Labels;
    m_long_labels = Online_ERG_Long_Labels;
    m_units.assign(Online_ERG_Units, Online_ERG_Units + ONLINE_ERG_COLUMNS);
    m_export_name = wxT("ERG Data");
    m_title_prefix = wxT("ERG Calculations : ");
    m_help_page = &ERG_Algorithms;
    // The three values of m_graph_view used here are GRAPH_ERG, GRAPH_WATERFALL and
    // GRAPH_LIGHT_AMP. It says what is drawn, while m_waterfall says what the sweeps list holds,
    // so the two can differ while the light plot is up.
    m_graph_view = GRAPH_ERG;

    m_groups.Clear();
    m_list_sweeps.clear();
    m_current_group = 0;
    m_waterfall = false;
    m_rate = 0.0;
    m_channel = nullptr;
    // Equal to the starting value of the offset spin control; change both together.
    m_waterfall_offset = 20;
    // X limits count samples, not milliseconds; the Draw methods convert them for the axis. The
    // range 0 to 1 is a placeholder until sweeps are loaded.
    m_x_max = 1.0;
    m_x_min = 0.0;
    m_y_max = 1.0;
    m_y_min = 0.0;
    m_auto_scale_x = true;
    m_auto_scale_y = true;
    m_scaling_changed = true;
}

// The base class Create and FinishModuleLayout come first, because the Bind calls below
// dereference the lists and the offset spin control. The sash position set here is a default that
// LoadParameterData may replace.
bool CERGcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    FinishModuleLayout(size);
    m_module_splitter->SetSashPosition(400);

    Bind(wxEVT_BUTTON, &CERGcalculationsdialog::OnCalculateButtonClick, this, ID_CALCULATE);
    Bind(wxEVT_COMBOBOX, &CERGcalculationsdialog::OnChannelSelected, this, ID_ERG_CHANNEL);
    // Selecting an entry and ticking its box are separate wxWidgets events. Both lead to the same
    // handler, so a tick also refreshes the "Sel" column of the results.
    m_cycle_list->Bind(wxEVT_LISTBOX, &CERGcalculationsdialog::OnGroupSelected, this);
    m_cycle_list->Bind(wxEVT_CHECKLISTBOX, &CERGcalculationsdialog::OnGroupSelected, this);
    m_sweeps_list->Bind(wxEVT_LISTBOX, &CERGcalculationsdialog::OnSweepsListChanged, this);
    m_sweeps_list->Bind(wxEVT_CHECKLISTBOX, &CERGcalculationsdialog::OnSweepsListChanged, this);
    Bind(wxEVT_MENU, &CERGcalculationsdialog::OnViewERGGraph, this, ID_VIEW_ERG_GRAPH);
    Bind(wxEVT_MENU, &CERGcalculationsdialog::OnViewLightAmpGraph, this, ID_VIEW_LIGHT_AMP);
    m_offset_spin->Bind(wxEVT_SPINCTRL, &CERGcalculationsdialog::OnWaterfallOffsetChanged, this);
    // Bound on the dialog by id, unlike the two lists above: command events travel up from the
    // control to its parents.
    Bind(wxEVT_CHECKLISTBOX, &CERGcalculationsdialog::OnDisplayChecklistboxToggled, this, ID_SHOW_ON_GRAPH);
    return true;
}

// Builds a horizontal splitter with the controls above and the results sheet below. The upper part
// holds, from left to right, the notebook with the Calculate row under it, the group list and the
// sweeps list. Lists and tables start empty and are filled when sweeps arrive.
void CERGcalculationsdialog::CreateSetupPanelControls()
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    m_setup_panel->SetSizer(outer);
    m_module_splitter = new wxSplitterWindow(m_setup_panel, ID_MODULE_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                             wxSP_3D | wxSP_LIVE_UPDATE);
    KeepPanesUsable(m_module_splitter);
    outer->Add(m_module_splitter, 1, wxEXPAND);
    auto* upper = new wxPanel(m_module_splitter, ID_MODULE_PANEL);
    m_table = new CSheet(m_module_splitter, ID_TABLE, wxDefaultPosition, wxSize(-1, 100), wxWANTS_CHARS | wxSUNKEN_BORDER,
                         wxT("wxSheet"));
    // One cell is a placeholder; FillResultsTable creates the grid anew with the real size.
    m_table->CreateGrid(1, 1);
    m_table->EnableEditing(false);
    m_module_splitter->SplitHorizontally(upper, m_table, 400);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    upper->SetSizer(row);
    auto* left = new wxBoxSizer(wxVERTICAL);
    row->Add(left, 1, wxEXPAND);
    m_notebook = new wxNotebook(upper, ID_NOTEBOOK);
    left->Add(m_notebook, 1, wxEXPAND | wxALL, 3);

    // "Settings"
    auto* settings = new wxScrolledWindow(m_notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxHSCROLL);
    settings->SetScrollRate(1, 1);
    auto* settings_sizer = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(settings_sizer);
    auto* channel_row = new wxBoxSizer(wxHORIZONTAL);
    settings_sizer->Add(channel_row, 0, wxALL, 3);
    channel_row->Add(new wxStaticText(settings, wxID_STATIC, _("ERG Channel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_channel_combo = new wxComboBox(settings, ID_ERG_CHANNEL, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                     nullptr, wxCB_READONLY);
    channel_row->Add(m_channel_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The five columns are caption, start, "msec and", end and "msec", so a window fills one row
    // exactly. The offset line fills three cells of the last row; a row added after it would first
    // need two fillers.
    auto* grid = new wxFlexGridSizer(5, 2, 2);
    settings_sizer->Add(grid, 0, wxALL, 3);
    const auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(settings, wxID_STATIC, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    const auto spin = [&](int id, int lo, int hi, int value) {
        auto* s = NewIntSpin(settings, id, lo, hi, value, 60);
        grid->Add(s, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        return s;
    };
    for (int w = 0; w < 2; ++w) {
        label(w == 0 ? _("A-wave peak between") : _("B-wave peak between"));
        // The ids run on from ID_A_START: 0 and 1 for the A wave, 2 and 3 for the B wave. The
        // three ids after ID_A_START must therefore stay reserved for these controls.
        m_window_spins[2 * w] = spin(ID_A_START + 2 * w, 1, 10000, kErgWindowDefaults[2 * w]);
        label(_("msec and"));
        m_window_spins[2 * w + 1] = spin(ID_A_START + 2 * w + 1, 1, 10000, kErgWindowDefaults[2 * w + 1]);
        label(_("msec"));
    }
    label(_("Offset WaterFall Graphs by"));
    m_offset_spin = spin(ID_WATERFALL_OFFSET, 0, 10000, 20);
    label(_("uV"));
    m_group_table = new CSheet(settings, ID_GROUP_TABLE, wxDefaultPosition, wxSize(400, 150));
    // No rows yet: CreateRecordingGroupsIfMissing makes one per group. Column 0 is the light
    // stimulus, which is checked as a number on edit, and column 1 is a free note.
    m_group_table->CreateGrid(0, 2);
    numberfield::CheckCellsOnEdit(m_group_table, 0);
    settings_sizer->Add(m_group_table, 1, wxALL, 3);
    m_notebook->AddPage(settings, _("Settings"));

    // "Display"
    auto* display = new wxPanel(m_notebook, ID_DISPLAY_PAGE);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, display, _("Show on Graph"));
    display->SetSizer(box);
    const wxString waves[] = {_("A wave"), _("B wave")};
    m_show_on_graph = new wxCheckListBox(box->GetStaticBox(), ID_SHOW_ON_GRAPH, wxDefaultPosition, wxDefaultSize, 2,
                                         waves);
    // Entry 0 stands for the A wave and entry 1 for the B wave; UpdateDisplayLabelsinGraph reads
    // the ticks by these positions.
    m_show_on_graph->Check(0);
    m_show_on_graph->Check(1);
    box->Add(m_show_on_graph, 1, wxEXPAND | wxALL, 3);
    m_notebook->AddPage(display, _("Display"));

    // "Results"
    m_info_text = new wxTextCtrl(m_notebook, ID_RESULTS_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE);
    m_notebook->AddPage(m_info_text, _("Results"));

    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    left->Add(button_row, 0, wxEXPAND | wxALL, 3);
    button_row->Add(new wxButton(upper, ID_CALCULATE, _("Calculate")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The reasons of groups without waves can be longer than the row: the label keeps the row's
    // width, ends in an ellipsis and shows the whole text as its tip.
    button_row->Add(new wxStaticText(upper, ID_STATUS_LABEL, _("Status:"), wxDefaultPosition, wxDefaultSize,
                                     wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE),
                    1, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    auto* groups_column = new wxBoxSizer(wxVERTICAL);
    row->Add(groups_column, 0, wxEXPAND | wxALL, 3);
    groups_column->Add(new wxStaticText(upper, wxID_STATIC, _("Group")), 0, wxALL, 2);
    m_cycle_list = new wxCheckListBox(upper, ID_CYCLE_LIST, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                      wxLB_SINGLE | wxLB_ALWAYS_SB);
    groups_column->Add(m_cycle_list, 1, wxEXPAND | wxALL, 2);
    auto* sweeps_column = new wxBoxSizer(wxVERTICAL);
    row->Add(sweeps_column, 0, wxEXPAND | wxALL, 3);
    m_sweeps_label = new wxStaticText(upper, wxID_STATIC, _("Sweeps in Group"));
    sweeps_column->Add(m_sweeps_label, 0, wxALL, 2);
    m_sweeps_list = new wxCheckListBox(upper, ID_SWEEPS_LIST, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                       wxLB_SINGLE | wxLB_ALWAYS_SB);
    sweeps_column->Add(m_sweeps_list, 1, wxEXPAND | wxALL, 2);
}

// Loads the saved settings into the controls and calculates without asking the user anything.
int CERGcalculationsdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    UpdateBaseDialogWithData(doc, 8);
    // Copies are needed because LoadParameterData ends in OnChChanged, which calls
    // SaveParameterData. That rewrites both selections from the lists as they are now, before the
    // new sweeps are in, and would lose the stored ticks. They are put back before the calculation
    // reads them.
    const std::vector<bool> sweeps = m_calc_data.m_sweep_selection;
    const std::vector<bool> groups = m_calc_data.m_group_selection;
    LoadParameterData();
    m_calc_data.m_sweep_selection = sweeps;
    m_calc_data.m_group_selection = groups;
    CalculateERGParameters(true);
    return 1;
}

// Moves the stored settings into the controls. In m_params, entries 0 to 3 are the wave windows, 4
// is the setup sash as a fraction of the width, 5 is the module sash in pixels and 6 is the
// waterfall offset. SaveParameterData writes the same layout, so the two must change together.
// Where RecordNumber returns false, the control keeps what it has.
void CERGcalculationsdialog::LoadParameterData()
{
    // Guarantees one entry, so that front() below is valid.
    if (m_calc_data.m_channels.empty())
        m_calc_data.m_channels.assign(1, 0);
    FillChannelChoice(*m_channel_combo, m_calc_data.m_channels.front());
    const std::vector<double>& p = m_calc_data.m_params;
    double value = 0.0;
    for (size_t i = 0; i < 4; ++i)
        if (RecordNumber(p, i, 1.0, 10000.0, value))
            m_window_spins[i]->SetValue(static_cast<int>(value));
    if (RecordNumber(p, 4, 0.0, 1.0, value)) {
        m_setup_splitter->SetSashGravity(0.5);
        // The sash is kept as a fraction so that it fits another dialog width: 0.5 gives pixel 400
        // in a width of 800 and 600 in a width of 1200.
        m_setup_splitter->SetSashPosition(static_cast<int>(m_setup_splitter->GetClientSize().GetWidth() * value));
    }
    if (RecordNumber(p, 5, 0.0, 10000.0, value))
        m_module_splitter->SetSashPosition(static_cast<int>(value));
    if (RecordNumber(p, 6, 0.0, 10000.0, value))
        m_waterfall_offset = static_cast<int>(value);
    m_offset_spin->SetValue(m_waterfall_offset);
    // On a first load the table has no rows, so nothing is copied here;
    // CalculateParametersForAllGroups puts the notes in once the rows exist.
    const size_t rows = std::min(m_calc_data.m_texts.size(), static_cast<size_t>(m_group_table->GetNumberRows()));
    for (size_t k = 0; k < rows; ++k)
        m_group_table->SetCellValue(static_cast<int>(k), 1, m_calc_data.m_texts[k]);
    // Has to come last, since it saves the controls back to m_calc_data and would overwrite
    // settings that had not reached their controls yet.
    OnChChanged();
}

// Copies the state of the controls, the sweep flags and the group ticks to m_calc_data. It must
// run before the lists are rebuilt, because the ticks are read from the lists themselves.
void CERGcalculationsdialog::SaveParameterData()
{
    if (!m_channel_combo)
        return;
    m_calc_data.m_channels.assign(1, ChosenChannel(m_channel_combo));
    m_waterfall_offset = m_offset_spin->GetValue();
    const int width = m_setup_splitter->GetClientSize().GetWidth();
    m_calc_data.m_params.resize(7);
    for (size_t i = 0; i < 4; ++i)
        m_calc_data.m_params[i] = m_window_spins[i]->GetValue();
    // A window that has no width yet would mean a division by zero, so the middle is stored
    // instead.
    m_calc_data.m_params[4] = width > 0 ? static_cast<double>(m_setup_splitter->GetSashPosition()) / width : 0.5;
    m_calc_data.m_params[5] = m_module_splitter->GetSashPosition();
    m_calc_data.m_params[6] = m_waterfall_offset;
    m_calc_data.m_sweep_selection.clear();
    for (const CERGClassifierData& sweep : m_groups.Sweeps())
        m_calc_data.m_sweep_selection.push_back(sweep.m_included);
    const unsigned entries = m_cycle_list->GetCount();
    // The last entry is "Waterfall" and not a group: four entries give three flags. The test for
    // zero keeps the unsigned subtraction from wrapping round on an empty list.
    m_calc_data.m_group_selection.assign(entries > 0 ? entries - 1 : 0, false);
    for (unsigned k = 0; k + 1 < entries; ++k)
        m_calc_data.m_group_selection[k] = m_cycle_list->IsChecked(k);
    const size_t groups = static_cast<size_t>(m_groups.GroupCount());
    // Grows but does not shrink, so notes of higher groups survive a calculation that yields fewer
    // groups.
    if (m_calc_data.m_texts.size() < groups)
        m_calc_data.m_texts.resize(groups);
    for (size_t k = 0; k < groups && static_cast<int>(k) < m_group_table->GetNumberRows(); ++k)
        m_calc_data.m_texts[k] = m_group_table->GetCellValue(static_cast<int>(k), 1);
}

// Takes over the chosen channel and its Y range. The rate is updated even if the channel is not
// found, but then the scales stay as they were and no recalculation is requested.
void CERGcalculationsdialog::OnChChanged()
{
    SaveParameterData();
    int id = m_calc_data.m_channels.front();
    m_channel = m_doc ? m_doc->FindDsplChannelByMappedIndex(id) : nullptr;
    m_rate = CDisplayChannel::m_current_display_speed;
    if (!m_channel)
        return;
    ApplyDisplayMinorGrid();
    m_y_max = m_channel->GetYMax();
    m_y_min = m_channel->GetYMin();
    // m_xy_scale holds X maximum, X minimum, Y maximum and Y minimum in that order. A range the
    // user has set is left alone while its autoscale flag is off.
    if (m_auto_scale_x) {
        m_xy_scale[0] = m_x_max;
        m_xy_scale[1] = m_x_min;
    }
    if (m_auto_scale_y) {
        m_xy_scale[2] = m_y_max;
        m_xy_scale[3] = m_y_min;
    }
    m_recalc_pending = true;
}

// Rebuilds the view from the sweeps m_groups already holds; fetching them from the document is the
// work of CalculateERGParameters.
void CERGcalculationsdialog::OnRawDataChanged()
{
    m_recalc_pending = false;
    if (m_graph_view == GRAPH_ERG)
        UpdateERGGraph();
    m_graph_pending = true;
}

void CERGcalculationsdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    // The document calculation reads m_calc_data, so the controls are saved first. This also keeps
    // the group ticks, which are lost from the list when it is refilled.
    SaveParameterData();
    CalculateERGParameters(false);
}

void CERGcalculationsdialog::OnChannelSelected(wxCommandEvent&)
{
    OnChChanged();
}

// Brings the dialog to the state without sweeps.
void CERGcalculationsdialog::ClearResults()
{
    m_groups.Clear();
    m_list_sweeps.clear();
    m_row_values.clear();
    m_row_texts.clear();
    // Set before FillResultsTable below, which then leaves just the headings and, if enabled, the
    // units row.
    m_num_rows = 0;
    m_cycle_list->Clear();
    m_sweeps_list->Clear();
    if (m_group_table->GetNumberRows() > 0)
        m_group_table->DeleteRows(0, m_group_table->GetNumberRows());
    FillResultsTable();
    m_trace_points.clear();
    m_selected_points.clear();
    m_average_points.clear();
    m_light_points.clear();
}

// Fetches the sweeps, groups and measures them, and shows the last group. With restoring set, the
// sweep flags come from the saved settings and no question is asked; otherwise they come from the
// sweeps now in m_groups, and the user decides whether they are kept.
void CERGcalculationsdialog::CalculateERGParameters(bool restoring)
{
    std::vector<bool> remembered = m_calc_data.m_sweep_selection;
    if (!restoring) {
        remembered.clear();
        // Has to happen before SetSweeps replaces the sweeps that carry these flags.
        for (const CERGClassifierData& sweep : m_groups.Sweeps())
            remembered.push_back(sweep.m_included);
    }
    std::vector<CERGClassifierData> records;
    // Holds pointers to the sample queues, not samples; nothing here frees them.
    std::vector<const std::deque<float>*> data;
    if (m_doc)
        m_doc->CalculateERGParametersDocument(m_calc_data, data, GetProgress(), records);
    // Only No lets the hand-made selection go: Escape or the box's close button keeps it.
    bool yes = true;
    if (!restoring)
        yes = wxMessageBox(_("Remember manually selected Sweeps?"), _("Sweep Selection"), wxYES_NO | wxCENTRE, this) !=
              wxNO;
    // Flags are matched by position. With five remembered and seven new records, the first five
    // take the old flags and the last two keep what the document gave them.
    if (yes)
        for (size_t i = 0; i < remembered.size() && i < records.size(); ++i)
            records[i].m_included = remembered[i];
    if (records.empty()) {
        ClearResults();
        return;
    }
    m_groups.SetSweeps(std::move(records), std::move(data));
    CreateRecordingGroupsIfMissing();
    CalculateParametersForAllGroups();
    // Leaves out the "Waterfall" entry, so n is the number of groups.
    const int n = static_cast<int>(m_cycle_list->GetCount()) - 1;
    if (n <= 0)
        return;
    m_num_rows = n;
    // CreateRecordingGroupsIfMissing has just ticked every group, so after a No, or for groups
    // beyond the stored flags, the tick stays on.
    if (yes)
        for (int k = 0; k < n && static_cast<size_t>(k) < m_calc_data.m_group_selection.size(); ++k)
            m_cycle_list->Check(static_cast<unsigned>(k), m_calc_data.m_group_selection[static_cast<size_t>(k)]);
    // Picks the last group, not the waterfall: with three groups the list has four entries and
    // index 2 is selected. SetSelection sends no event in wxWidgets, hence the direct call that
    // follows.
    m_cycle_list->SetSelection(n - 1);
    ShowSweepsInCurrentGroup();
    m_sel_start = m_doc ? m_doc->GetFileStartTime() : wxDateTime::Now();
    if (m_doc) {
        wxString report;
        m_doc->GetERGProperties(report);
        m_info_text->SetValue(report);
    }
    m_graph_pending = true;
}

// Gives the group table one row per group and refills the group list. Both are rebuilt from
// scratch, so ticks and notes have to be put back by the callers from m_calc_data.
void CERGcalculationsdialog::CreateRecordingGroupsIfMissing()
{
    if (m_groups.SweepCount() == 0)
        return;
    m_groups.CreateGroupsIfMissing();
    const int groups = m_groups.GroupCount();
    m_group_table->BeginBatch();
    m_group_table->CreateGrid(groups, 2);
    m_group_table->SetRowLabelSize(50);
    m_group_table->SetCornerLabelValue(_("Group"));
    m_group_table->SetColLabelValue(0, _("Light Stimulus"));
    m_group_table->SetColLabelValue(1, _("Notes"));
    m_group_table->SetColWidth(0, 100);
    m_group_table->SetColWidth(1, 250);
    // A column is at least as wide as its label.
    for (int col = 0; col < 2; ++col) {
        const int width = m_group_table->GetColSize(col);
        m_group_table->AutoSizeColLabelSize(col);
        m_group_table->SetColSize(col, std::max(width, m_group_table->GetColSize(col)));
    }
    m_cycle_list->Clear();
    for (int k = 0; k < groups; ++k) {
        m_cycle_list->Append(wxString::Format(wxT("%d"), k + 1));
        m_cycle_list->Check(static_cast<unsigned>(k));
        // The group number serves as the first light stimulus, so groups 1, 2 and 3 are plotted at
        // 1, 2 and 3 until the user edits the cell.
        m_group_table->SetCellValue(k, 0, wxString::Format(wxT("%d"), k + 1));
    }
    m_group_table->EndBatch();
    // Must stay the last entry: SaveParameterData, CalculateERGParameters and
    // ShowSweepsInCurrentGroup tell it from the groups by its position.
    m_cycle_list->Append(_("Waterfall"));
}

// Returns A start, A end, B start and B end in milliseconds; the callers pass the sample rate next
// to it.
std::vector<double> CERGcalculationsdialog::Windows() const
{
    std::vector<double> windows;
    for (const wxSpinCtrl* spin : m_window_spins)
        windows.push_back(spin->GetValue());
    return windows;
}

// Copies the user's notes and light values from the group table to the results. It has to follow
// the filling of m_row_values, since rows that do not exist yet are passed over. Groups without a
// table row get an empty note.
void CERGcalculationsdialog::ReadGroupTable()
{
    const int groups = m_groups.GroupCount();
    m_row_texts.assign(static_cast<size_t>(groups), wxString());
    for (int m = 0; m < groups && m < m_group_table->GetNumberRows(); ++m) {
        m_row_texts[static_cast<size_t>(m)] = m_group_table->GetCellValue(m, 1);
        // A cell that is no number (the cell refuses such text when it is edited) keeps the
        // light stimulus the row has.
        if (static_cast<size_t>(m) < m_row_values.size() && m_row_values[static_cast<size_t>(m)].size() > 3)
            CErgGroups::ReadLight(m_group_table->GetCellValue(m, 0),
                                  m_row_values[static_cast<size_t>(m)][CErgGroups::LIGHT]);
    }
}

// Averages are made first because the measured rows describe them. Stored notes go into the table
// before ReadGroupTable, which then carries them, together with the light values, into the
// results.
void CERGcalculationsdialog::CalculateParametersForAllGroups()
{
    m_groups.AverageAllGroups();
    m_row_values = m_groups.Rows(Windows(), m_rate, {}, &m_no_response);
    ShowWaveStatus();
    const size_t notes = std::min(m_calc_data.m_texts.size(), static_cast<size_t>(m_group_table->GetNumberRows()));
    for (size_t l = 0; l < notes; ++l)
        m_group_table->SetCellValue(static_cast<int>(l), 1, m_calc_data.m_texts[l]);
    ReadGroupTable();
}

// Measures one group again after its average has changed. An index outside the existing rows is
// ignored, which covers the time before the first calculation.
void CERGcalculationsdialog::CalculateParametersForCurrentGroup(int group)
{
    if (group < 0 || static_cast<size_t>(group) >= m_row_values.size())
        return;
    // GroupRow replaces the whole row, while the light stimulus comes from the user, so it is set
    // aside and put back.
    const double light = m_row_values[static_cast<size_t>(group)][CErgGroups::LIGHT];
    wxString reason;
    m_row_values[static_cast<size_t>(group)] = m_groups.GroupRow(group, Windows(), m_rate, &reason);
    m_row_values[static_cast<size_t>(group)][CErgGroups::LIGHT] = light;
    m_no_response.resize(m_row_values.size());
    m_no_response[static_cast<size_t>(group)] = reason;
    ShowWaveStatus();
}

// Joins the reasons of groups without waves into one line, counting groups from 1: a reason at
// index 1 appears as "group 2". With no reasons the label goes back to plain "Status:".
void CERGcalculationsdialog::ShowWaveStatus()
{
    wxString text = _("Status:");
    for (size_t k = 0; k < m_no_response.size(); ++k)
        if (!m_no_response[k].empty())
            text += wxString::Format(_(" group %d, %s;"), static_cast<int>(k) + 1, m_no_response[k]);
    if (wxWindow* label = FindWindow(ID_STATUS_LABEL)) {
        label->SetLabel(text);
        label->SetToolTip(text);
    }
}

// Fills the sweeps list for the selected group, or with one entry per group when "Waterfall" is
// selected, and then rebuilds the view.
void CERGcalculationsdialog::ShowSweepsInCurrentGroup()
{
    int s = m_cycle_list->GetSelection();
    const int c = static_cast<int>(m_cycle_list->GetCount());
    m_sweeps_list->Clear();
    m_list_sweeps.clear();
    // True for the last entry. The test of c matters for an empty list, where the selection is -1
    // and -1 + 1 would equal the count of 0. With three groups, s is 3 and the loop lists groups 1
    // to 3.
    if (s + 1 == c && c > 0) {
        for (int g = 1; g <= s; ++g) {
            m_sweeps_list->Append(wxString::Format(_("Group %d"), g));
            m_sweeps_list->Check(static_cast<unsigned>(g - 1));
        }
        m_waterfall = true;
    } else {
        m_graph_view = GRAPH_ERG;
        m_waterfall = false;
        // With nothing selected the first group is shown.
        s = std::max(s, 0);
        m_current_group = s;
        const std::vector<CERGClassifierData>& sweeps = m_groups.Sweeps();
        for (int i : m_groups.SweepsOfGroup(s)) {
            m_sweeps_list->Append(wxString::Format(wxT("%d"), sweeps[static_cast<size_t>(i)].m_group_index));
            m_sweeps_list->Check(m_sweeps_list->GetCount() - 1, sweeps[static_cast<size_t>(i)].m_included);
            // Keeps list entry e and m_list_sweeps[e] on the same sweep; the entry's text is the
            // sweep's number in its group and cannot be used as an index. In waterfall mode this
            // vector stays empty.
            m_list_sweeps.push_back(i);
        }
    }
    UpdateERGGraph();
}

// The ticks stand for sweeps or, in waterfall mode, for groups; the caller has to know which.
std::vector<bool> CERGcalculationsdialog::SweepsListTicks() const
{
    std::vector<bool> ticks;
    for (unsigned e = 0; e < m_sweeps_list->GetCount(); ++e)
        ticks.push_back(m_sweeps_list->IsChecked(e));
    return ticks;
}

void CERGcalculationsdialog::SaveCheckedSweepsInfo()
{
    // In waterfall mode the ticks choose which averages are displayed and must not change the
    // sweeps.
    if (m_waterfall)
        return;
    std::vector<CERGClassifierData>& sweeps = m_groups.Sweeps();
    for (size_t e = 0; e < m_list_sweeps.size() && e < m_sweeps_list->GetCount(); ++e)
        if (static_cast<size_t>(m_list_sweeps[e]) < sweeps.size())
            sweeps[static_cast<size_t>(m_list_sweeps[e])].m_included = m_sweeps_list->IsChecked(static_cast<unsigned>(e));
}

void CERGcalculationsdialog::OnGroupSelected(wxCommandEvent& event)
{
    // The list selection drives everything, so the event's own data is not needed. Skip lets other
    // handlers see the event as well.
    ShowSweepsInCurrentGroup();
    event.Skip();
}

void CERGcalculationsdialog::OnSweepsListChanged(wxCommandEvent&)
{
    // The flags are stored before the update, so that they are kept when another group is shown
    // and this list is refilled.
    SaveCheckedSweepsInfo();
    UpdateERGGraph();
}

// Rebuilds the curves after a change of selection, ticks or offset and requests a redraw. The X
// range goes to m_traces before the curves are built. Without sweeps it stops early and requests
// no redraw.
void CERGcalculationsdialog::UpdateERGGraph()
{
    if (m_auto_scale_x) {
        m_x_max = static_cast<double>(m_groups.LongestSweep());
        m_x_min = 0.0;
    }
    m_traces.SetXRange(m_x_max, m_x_min);
    if (m_groups.SweepCount() == 0)
        return;
    if (m_waterfall) {
        m_sweeps_label->SetLabel(_("Displayed Average"));
        m_waterfall_offset = m_offset_spin->GetValue();
        m_traces.BuildWaterfall(m_groups, SweepsListTicks(), m_sweeps_list->GetSelection(), m_waterfall_offset,
                                m_auto_scale_y, m_xy_scale[2], m_xy_scale[3]);
        m_graph_view = GRAPH_WATERFALL;
        m_graph_pending = true;
        // The waterfall combines the averages already made, so the measured rows and the results
        // sheet are left as they are.
        return;
    }
    m_sweeps_label->SetLabel(_("Sweeps in Group"));
    const std::vector<bool> ticks = SweepsListTicks();
    // The order matters: the average follows the ticks, the row is measured from the average, the
    // edited light and notes are merged in, and then the sheet and the curves show the result.
    m_groups.AverageSweeps(m_current_group, m_list_sweeps, ticks);
    CalculateParametersForCurrentGroup(m_current_group);
    ReadGroupTable();
    FillResultsTable();
    m_traces.BuildGroupView(m_groups, m_current_group, m_list_sweeps, ticks, m_sweeps_list->GetSelection(),
                            m_auto_scale_y, m_xy_scale[2], m_xy_scale[3]);
    UpdateDisplayLabelsinGraph();
    // The curves were just built for the current scale, so DrawERGGraph need not build them again.
    m_scaling_changed = false;
}

// Writes one line per group, below an optional units row. Sheet column 0 shows whether the group
// is ticked, and the enabled result columns follow without gaps.
void CERGcalculationsdialog::FillResultsTable()
{
    const int h = m_units_row;
    std::vector<int> shown;
    // Result column 0 is left out because the sheet uses that place for "Sel". If columns 1, 3 and
    // 4 are enabled, they land in sheet columns 1, 2 and 3.
    for (int j = 1; j < ONLINE_ERG_COLUMNS; ++j)
        if (m_table_columns.test(static_cast<size_t>(j)))
            shown.push_back(j);
    const int rows = std::max(m_num_rows, 0);
    m_table->BeginBatch();
    m_table->CreateGrid(rows + h, static_cast<int>(shown.size()) + 1);
    m_table->EnableEditing(false);
    m_table->SetColLabelValue(0, wxT("Sel"));
    if (h == 1)
        m_table->SetRowLabelValue(0, _("units"));
    for (size_t c = 0; c < shown.size(); ++c) {
        const int col = static_cast<int>(c) + 1;
        m_table->SetColLabelValue(col, m_short_labels[shown[c]]);
        if (h == 1)
            m_table->SetCellValue(0, col, m_units[static_cast<size_t>(shown[c])]);
    }
    for (int r = 0; r < rows && static_cast<size_t>(r) < m_row_values.size(); ++r) {
        const std::vector<double>& row = m_row_values[static_cast<size_t>(r)];
        m_table->SetRowLabelValue(h + r, wxString::Format(wxT("%d"), r + 1));
        const bool checked = static_cast<unsigned>(r) < m_cycle_list->GetCount() && m_cycle_list->IsChecked(r);
        m_table->SetCellValue(h + r, 0, checked ? _("Yes") : _("No"));
        for (size_t c = 0; c < shown.size(); ++c) {
            const int j = shown[c];
            wxString cell;
            // Notes are text and come from m_row_texts. A number that is missing or not finite
            // leaves the cell blank, so a wave that was not found does not show as "nan".
            if (j == CErgGroups::NOTES)
                cell = static_cast<size_t>(r) < m_row_texts.size() ? m_row_texts[static_cast<size_t>(r)] : wxString();
            else if (static_cast<size_t>(j) < row.size() && std::isfinite(row[static_cast<size_t>(j)]))
                cell = wxString::Format(m_number_format, row[static_cast<size_t>(j)]);
            m_table->SetCellValue(h + r, static_cast<int>(c) + 1, cell);
        }
    }
    // While the countdown runs, a refill sizes the columns with AutoSizeCols; later refills go
    // through WidenColSampled.
    if (m_autosize_countdown > 0) {
        --m_autosize_countdown;
        m_table->AutoSizeCols();
    } else {
        for (int c = 0; c < m_table->GetNumberCols(); ++c)
            m_table->WidenColSampled(c);
    }
    m_table->EndBatch();
    m_table->ForceRefresh();
}

void CERGcalculationsdialog::UpdateDisplayLabelsinGraph()
{
    const size_t k = static_cast<size_t>(std::max(m_current_group, 0));
    // Stands in for the row when the group has no results yet.
    const std::vector<double> none;
    m_traces.BuildLabels(k < m_row_values.size() ? m_row_values[k] : none, m_groups.Average(m_current_group),
                         m_show_on_graph->IsChecked(0), m_show_on_graph->IsChecked(1), m_xy_scale[2], m_xy_scale[3]);
    m_graph_pending = true;
}

// Applies a new scale without averaging or measuring again. The false argument turns automatic Y
// scaling off for this build, so the limits in m_xy_scale are the ones to use.
void CERGcalculationsdialog::UpdateERGGraphScaling()
{
    m_traces.SetXRange(m_x_max, m_x_min);
    m_traces.BuildGroupView(m_groups, m_current_group, m_list_sweeps, SweepsListTicks(), m_sweeps_list->GetSelection(),
                            false, m_xy_scale[2], m_xy_scale[3]);
    UpdateDisplayLabelsinGraph();
    m_scaling_changed = false;
}

void CERGcalculationsdialog::UpdateGraph()
{
    // Cleared before drawing, so that a request raised while drawing is not lost.
    m_graph_pending = false;
    if (m_graph_view == GRAPH_ERG)
        DrawERGGraph();
    else if (m_graph_view == GRAPH_WATERFALL)
        DrawERGWaterFallGraph();
    else
        DrawLightAmpGraph();
}

void CERGcalculationsdialog::DrawERGGraph()
{
    // DrawERGWaterFallGraph has the opposite test. As the two look for different views, a call is
    // handed on once at most and cannot bounce back.
    if (m_graph_view == GRAPH_WATERFALL) {
        DrawERGWaterFallGraph();
        return;
    }
    if (m_scaling_changed)
        UpdateERGGraphScaling();
    // Copied to members because m_graph_series stores pointers to the vectors, which must outlive
    // this call. The pointers are taken after m_trace_points has its final size; adding to it
    // later could move the vectors and leave the pointers dangling.
    m_trace_points = m_traces.Traces();
    m_selected_points = m_traces.Selected();
    m_average_points = m_traces.AveragePoints();
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    m_graph_series.clear();
    m_series_colours.clear();
    m_series_styles.clear();
    for (std::vector<CRealPoint>& trace : m_trace_points) {
        m_graph_series.push_back(&trace);
        m_series_colours.push_back(grey);
        m_series_styles.push_back(2);
    }
    m_graph_series.push_back(&m_selected_points);
    m_series_colours.push_back(*wxBLACK);
    m_series_styles.push_back(2);
    m_graph_series.push_back(&m_average_points);
    m_series_colours.push_back(*wxBLUE);
    m_series_styles.push_back(3);
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);

    double y_max = m_xy_scale[2], y_min = m_xy_scale[3];
    // Works on local copies, so the limits the user sees and edits stay unwidened.
    CErgTraces::Widen(y_max, y_min);
    const wxString title =
        m_channel ? wxString::Format(wxT("%s (%s)"), m_channel->GetTitle(), m_channel->GetUnitName()) : wxString();
    m_y_axis->SetTitleAndScaling(title, y_max, y_min, 1, 5, false, wxT("%4.2f"), *wxBLACK);
    const double rate = CDisplayChannel::m_current_display_speed;
    // Milliseconds per sample: at 2000 samples per second it is 0.5, and sample 300 is labelled
    // 150. Without a usable rate the factor is 1 and the axis counts samples.
    const double ms = std::isfinite(rate) && rate > 0.0 ? 1000.0 / rate : 1.0;
    m_x_axis->SetTitleAndScaling(_("Time (ms)"), m_traces.XMax() * ms, m_traces.XMin() * ms, 0, 5, false, wxT("%4.2f"),
                                 *wxBLACK);
    m_cursor_labels = m_traces.LabelTexts();
    m_cursor_positions = m_traces.LabelX();
    m_cursor_values = m_traces.LabelY();
    m_xy_graph->SetNumCursors(1, m_cursor_positions, static_cast<int>(m_traces.XMax() - m_traces.XMin()),
                              m_cursor_labels, false, m_cursor_values);
}

// Draws the averages in black and the selected one in blue. The cursor lists are emptied, because
// the wave labels belong to the view of a single group.
void CERGcalculationsdialog::DrawERGWaterFallGraph()
{
    if (m_graph_view == GRAPH_ERG) {
        DrawERGGraph();
        return;
    }
    m_trace_points = m_traces.Traces();
    m_selected_points = m_traces.Selected();
    m_graph_series.clear();
    m_series_colours.clear();
    m_series_styles.clear();
    for (std::vector<CRealPoint>& trace : m_trace_points) {
        m_graph_series.push_back(&trace);
        m_series_colours.push_back(*wxBLACK);
        m_series_styles.push_back(2);
    }
    m_graph_series.push_back(&m_selected_points);
    m_series_colours.push_back(*wxBLUE);
    m_series_styles.push_back(3);
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
    double y_max = m_xy_scale[2], y_min = m_xy_scale[3];
    CErgTraces::Widen(y_max, y_min);
    m_y_axis->SetTitleAndScaling(_("WaterFall Plot"), y_max, y_min, 1, 5, false, wxT("%4.2f"), *wxBLACK);
    const double rate = CDisplayChannel::m_current_display_speed;
    const double ms = std::isfinite(rate) && rate > 0.0 ? 1000.0 / rate : 1.0;
    m_x_axis->SetTitleAndScaling(_("Time (ms)"), m_traces.XMax() * ms, m_traces.XMin() * ms, 0, 5, false, wxT("%4.2f"),
                                 *wxBLACK);
    m_cursor_labels.clear();
    m_cursor_positions.clear();
    m_cursor_values.clear();
    m_xy_graph->SetNumCursors(1, m_cursor_positions, 1, m_cursor_labels, false, m_cursor_values);
}

// Plots the B-A amplitude against the light stimulus. The group table is read first so that light
// values edited since the last calculation are used.
void CERGcalculationsdialog::DrawLightAmpGraph()
{
    ReadGroupTable();
    m_traces.BuildLightAmp(m_row_values);
    m_light_points = m_traces.LightPoints();
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    // The points take the third place, and the two unused places are null; the colours have three
    // entries to match by index.
    m_graph_series = {nullptr, nullptr, &m_light_points};
    m_series_colours = {grey, grey, *wxBLACK};
    m_series_styles.clear();
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, std::vector<int>());
    m_y_axis->SetTitleAndScaling(_("B-A"), m_traces.AmpMax(), m_traces.AmpMin(), 1, 5, false, wxT("%4.2f"), *wxBLACK);
    m_x_axis->SetTitleAndScaling(_("Light Stimulus"), m_traces.LightMax(), m_traces.LightMin(), 0, 5, false,
                                 wxT("%4.2f"), *wxBLACK);
    m_cursor_labels.clear();
    m_cursor_positions.clear();
    m_cursor_values.clear();
    m_xy_graph->SetNumCursors(1, m_cursor_positions, 1, m_cursor_labels, false, m_cursor_values);
}

// Returns from the light plot to the view that fits the sweeps list; m_waterfall still knows which
// one that is. It draws at once instead of setting m_graph_pending.
void CERGcalculationsdialog::OnViewERGGraph(wxCommandEvent&)
{
    if (m_waterfall) {
        m_graph_view = GRAPH_WATERFALL;
        DrawERGWaterFallGraph();
    } else {
        m_graph_view = GRAPH_ERG;
        DrawERGGraph();
    }
}

void CERGcalculationsdialog::OnViewLightAmpGraph(wxCommandEvent&)
{
    // m_waterfall is left unchanged so that OnViewERGGraph can find the way back.
    m_graph_view = GRAPH_LIGHT_AMP;
    DrawLightAmpGraph();
}

void CERGcalculationsdialog::OnWaterfallOffsetChanged(wxSpinEvent&)
{
    // UpdateERGGraph reads the offset from the control itself when the waterfall is up; in the
    // group view the new value waits until the waterfall is next built.
    UpdateERGGraph();
}

void CERGcalculationsdialog::OnDisplayChecklistboxToggled(wxCommandEvent&)
{
    // The ticks affect the wave labels and not the curves, so neither averages nor traces are
    // rebuilt.
    UpdateDisplayLabelsinGraph();
}

void CERGcalculationsdialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_VIEW_ERG_GRAPH, _("ERG Graph"));
    menu->Append(ID_VIEW_LIGHT_AMP, _("Amplitude Stimulus Graph"));
    menu->Append(ID_EXPORT_AVG, _("Export Avg. Data"));
    // The scale entries appear in the group view alone, as OnSetYScale stores its result for that
    // view and no other.
    if (m_graph_view == GRAPH_ERG) {
        menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
        menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    }
    ShowPopup(menu);
}

// Autoscaling is switched off before the question, so it stays off even if AskScale returns false;
// the limits are then unchanged. In other views the question starts from 5 and -5 and the answer
// is not stored.
void CERGcalculationsdialog::OnSetYScale(wxCommandEvent&)
{
    double max = 5.0, min = -5.0;
    if (m_graph_view == GRAPH_ERG) {
        m_auto_scale_y = false;
        max = m_xy_scale[2];
        min = m_xy_scale[3];
    }
    if (AskScale(max, min) && m_graph_view == GRAPH_ERG) {
        m_xy_scale[2] = max;
        m_xy_scale[3] = min;
    }
    m_scaling_changed = true;
    m_graph_pending = true;
}

// Works like OnSetYScale, but the limits are in samples: at 2000 samples per second a maximum of
// 400 ends the axis at 200 ms.
void CERGcalculationsdialog::OnSetXScale(wxCommandEvent&)
{
    double max = 5.0, min = -5.0;
    if (m_graph_view == GRAPH_ERG) {
        m_auto_scale_x = false;
        max = m_x_max;
        min = m_x_min;
    }
    if (AskScale(max, min) && m_graph_view == GRAPH_ERG) {
        m_x_max = max;
        m_x_min = min;
    }
    m_scaling_changed = true;
    m_graph_pending = true;
}

void CERGcalculationsdialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    if (m_graph_view == GRAPH_ERG) {
        double max = 0.0, min = 0.0;
        m_y_axis->GetScale(max, min);
        // Limits that are not finite, or a range such as 5 to 5 without height, are not taken
        // over; the old ones stay. Autoscaling goes off in either case, so the next rebuild does
        // not override the user's change.
        if (std::isfinite(max) && std::isfinite(min) && max > min) {
            m_xy_scale[2] = max;
            m_xy_scale[3] = min;
        }
        m_auto_scale_y = false;
    }
    m_scaling_changed = true;
    m_graph_pending = true;
}

void CERGcalculationsdialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    // The X panel's own scale changes are not taken over.
}

void CERGcalculationsdialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    if (m_graph_view == GRAPH_ERG) {
        m_auto_scale_x = true;
        // Goes back to the full length of the longest sweep, the same range UpdateERGGraph sets
        // while X autoscaling is on.
        m_x_max = static_cast<double>(m_groups.LongestSweep());
        m_x_min = 0.0;
    }
    m_scaling_changed = true;
    m_graph_pending = true;
}

void CERGcalculationsdialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    // The channel supplies the limits, so without one both the flag and the scale stay as they
    // are.
    if (m_graph_view == GRAPH_ERG && m_channel) {
        m_auto_scale_y = true;
        m_xy_scale[2] = m_channel->GetYMax();
        m_xy_scale[3] = m_channel->GetYMin();
    }
    m_scaling_changed = true;
    m_graph_pending = true;
}

void CERGcalculationsdialog::ExportAvgData(wxString& path)
{
    const std::string text = m_groups.ExportText();
    // With no averages to export, no file is created and no message appears.
    if (text.empty())
        return;
    const bool written = SafeSaveFile(path, [&text](wxOutputStream& out) {
        out.Write(text.data(), text.size());
        // A short write counts as a failure, so SafeSaveFile is told of it and the user gets the
        // message below.
        return out.LastWrite() == text.size();
    });
    if (!written)
        ShowMessage(wxString::Format(_("Could not write the file \"%s\"."), path));
}
