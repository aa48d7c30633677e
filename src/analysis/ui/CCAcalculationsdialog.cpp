/*
 * Shows the transients of one calcium channel in a dialog whose heavier work runs in two deferred
 * stages. Choosing a channel loads its values into m_analysis and fills the raw strip; that, like
 * a changed setting, only raises m_recalc_pending. The base's idle handler then calls
 * OnRawDataChanged, which analyses the stretch between the strip's cursors, keeps the resulting
 * rows and raises m_graph_pending, so that UpdateGraph averages the ticked rows, refills the table
 * and draws. UpdateDialogWithData has to run before any of this, because the channel choice and
 * the stored settings come from the document it binds.
 */
#include "analysis/ui/CCAcalculationsdialog.h"

#include <algorithm>
#include <cmath>

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CCAcalculationsdialog, COverlayCalculationsDialog);

namespace {

// The settings' spin controls: id, label, right-hand text, initial value and range.
struct CaSetting
{
    int id;
    const char* label;
    const char* note;
    int initial;
    int min;
    int max;
};

// DPDT A and B are levels in the channel's own units, whatever those are: nM on a baseline of
// some hundreds, a ratio, camera counts in the tens of thousands, a background-subtracted trace
// below zero. So they take any level a channel reads, of either sign.
constexpr int kLevelLimit = 1000000;

// The order is fixed: CreateSetupPanelControls pairs entry k with the k-th spin pointer, and the
// record keeps the values in the same order. wxTRANSLATE only marks a text for the catalogue; the
// translation itself is looked up when the controls are built.
const CaSetting kCaSettings[] = {
    {CCAcalculationsdialog::ID_TAU_LIMIT, wxTRANSLATE("Tau: Fit upto"), wxTRANSLATE("% of the height above min"), 10,
     0, 100},
    {CCAcalculationsdialog::ID_DPDT_A, wxTRANSLATE("DPDT A"), "", 5, -kLevelLimit, kLevelLimit},
    {CCAcalculationsdialog::ID_DPDT_B, wxTRANSLATE("DPDT B"), "", 10, -kLevelLimit, kLevelLimit},
};

// A stored setting into its control: brought into the control's range; NaN leaves it as it is.
void TakeSetting(CFloatSpin* spin, const std::vector<double>& params, size_t index)
{
    // NaN has to be turned away here, since its comparisons are all false and clamp would pass it
    // on. A record too short for this index leaves the control at its initial value.
    if (!spin || index >= params.size() || std::isnan(params[index]))
        return;
    // A stored fit limit of 250, for example, enters the 0 to 100 control as 100.
    spin->SetValue(std::clamp(params[index], spin->GetMin(), spin->GetMax()));
}

// The analysis works in float. Whole levels up to kLevelLimit survive the cast exactly, as float
// holds every whole number up to 16,777,216.
float SpinValue(const CFloatSpin* spin, float fallback)
{
    return spin ? static_cast<float>(spin->GetValue()) : fallback;
}

} // namespace

CCAcalculationsdialog::CCAcalculationsdialog()
{
    Init();
}

CCAcalculationsdialog::CCAcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    // Called from this constructor, not a base one, so that the virtual CreateSetupPanelControls
    // reached through Create is already this class's override.
    Create(parent, id, caption, pos, size, style);
}

// Has to run before Create: it clears the control pointers that Create fills, and replaces the
// base's column set with the calcium one before any sheet is built from it.
void CCAcalculationsdialog::Init()
{
    m_channel_combo = nullptr;
    m_tau_limit_spin = nullptr;
    m_dpdt_a_spin = nullptr;
    m_dpdt_b_spin = nullptr;
    m_channel = nullptr;

    m_num_labels = ONLINE_CA_COLUMNS;
    m_short_labels = Online_CA_Short_Labels;
    m_long_labels = Online_CA_Long_Labels;
    m_export_name = _("CA Data");
    m_help_page = &CA_Algorithms;
    m_units.clear();
    // One unit per column. The base gives the sheet a units row only when there are at least
    // m_num_labels of them.
    for (int p = 0; p < ONLINE_CA_COLUMNS; ++p)
        m_units.push_back(wxGetTranslation(Online_CA_Units[p]));
    // A decay fit that fails gives -1: an empty cell, left out of the summary rows.
    for (size_t p : {13u, 14u, 15u})
        m_missing_params.set(p);
    m_raw_samples.clear();
    m_num_rows = 0;
    m_num_samples = 0;
    m_recalc_pending = false;
    m_graph_pending = false;
    m_graph_view = 0;
}

bool CCAcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    // The base builds every control, including this module's set-up panel through the virtual
    // call. The bindings below go by id on the dialog, which the controls' command events climb
    // to.
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    Bind(wxEVT_COMBOBOX, &CCAcalculationsdialog::OnCAPChComboboxSelected, this, ID_CA_CHANNEL);
    for (const CaSetting& s : kCaSettings) {
        Bind(wxEVT_SPINCTRLDOUBLE, &CCAcalculationsdialog::OnSettingChanged, this, s.id);
        Bind(wxEVT_SPINCTRL, &CCalculationsDialogBase::OnSpinctrlUpdated, this, s.id);
    }
    Bind(wxEVT_MENU, &CCAcalculationsdialog::OnExportAvgCycle, this, ID_EXPORT_AVG_CYCLE);
    // The opening size is set before maximising, so it is the size the window has to return to.
    // Halving the set-up panes comes last, because it takes half of the width the dialog has by
    // then.
    SetModuleOpeningSize(size);
    Maximize(true);
    if (m_x_axis)
        m_x_axis->ShowMenu(true);
    if (m_y_axis)
        m_y_axis->ShowMenu(true);
    HalveSetupPanes();
    return true;
}

void CCAcalculationsdialog::OnSettingChanged(wxSpinDoubleEvent&)
{
    // The record holds the new settings even when the dialog closes before the recalculation.
    StoreSettings();
    m_recalc_pending = true;
}

// Starts from the defaults of Settings, so a control that does not exist leaves its default in
// place. The record and the returned settings are made from the same values, which keeps what is
// stored and what is analysed in step. The three positions are the ones LoadParameterData reads
// back.
CCATransientAnalysis::Settings CCAcalculationsdialog::StoreSettings()
{
    CCATransientAnalysis::Settings settings;
    settings.m_fit_limit = SpinValue(m_tau_limit_spin, settings.m_fit_limit);
    settings.m_level_a = SpinValue(m_dpdt_a_spin, settings.m_level_a);
    settings.m_level_b = SpinValue(m_dpdt_b_spin, settings.m_level_b);
    m_calc_data.m_params = {static_cast<double>(settings.m_fit_limit), static_cast<double>(settings.m_level_a),
                            static_cast<double>(settings.m_level_b)};
    return settings;
}

// Display points per second. The result is used as a divisor for times, so a zero, negative or
// non-finite speed becomes 1.0 and one point then counts as one second.
double CCAcalculationsdialog::DisplayRate() const
{
    const double rate = CDisplayChannel::m_current_display_speed;
    return std::isfinite(rate) && rate > 0.0 ? rate : 1.0;
}

// Runs in the middle of the base's CreateControls: m_setup_panel exists, but the XY graph, its
// axes and the table do not yet, so nothing here may touch them.
void CCAcalculationsdialog::CreateSetupPanelControls()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_setup_panel->SetSizer(row);
    auto* left = new wxBoxSizer(wxVERTICAL);
    row->Add(left, 1, wxEXPAND | wxALL, 3);
    // Three columns: label, control, note. Every row has to add three items, or the following rows
    // shift sideways; hence the empty text after the channel choice.
    auto* grid = new wxFlexGridSizer(0, 3, 2, 5);
    left->Add(grid, 0, wxALL, 3);

    grid->Add(new wxStaticText(m_setup_panel, wxID_STATIC, _("Calcium Channel")), 0, wxALIGN_CENTER_VERTICAL);
    m_channel_combo = new wxComboBox(m_setup_panel, ID_CA_CHANNEL, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                     nullptr, wxCB_READONLY);
    grid->Add(m_channel_combo, 0, wxEXPAND);
    grid->Add(new wxStaticText(m_setup_panel, wxID_STATIC, wxString()), 0, wxALIGN_CENTER_VERTICAL);

    // Addresses of the members, so that the loop can store each new control in its own member. The
    // order must match kCaSettings.
    CFloatSpin** spins[] = {&m_tau_limit_spin, &m_dpdt_a_spin, &m_dpdt_b_spin};
    for (size_t k = 0; k < 3; ++k) {
        const CaSetting& s = kCaSettings[k];
        grid->Add(new wxStaticText(m_setup_panel, wxID_STATIC, wxGetTranslation(s.label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        *spins[k] = new CFloatSpin(m_setup_panel, s.id, wxString::Format(wxT("%d"), s.initial), wxDefaultPosition,
                                   wxDefaultSize, wxSP_ARROW_KEYS, s.min, s.max, s.initial);
        (*spins[k])->SetIncrement(1.0);
        grid->Add(*spins[k], 0, wxEXPAND);
        grid->Add(new wxStaticText(m_setup_panel, wxID_STATIC, *s.note ? wxGetTranslation(s.note) : wxString()), 0,
                  wxALIGN_CENTER_VERTICAL);
    }

    m_info_text = new wxTextCtrl(m_setup_panel, ID_CA_INFO_TEXT, wxString(), wxDefaultPosition, wxSize(250, -1),
                                 wxTE_MULTILINE | wxTE_READONLY);
    left->Add(m_info_text, 1, wxEXPAND | wxALL, 3);
    left->Add(new wxStaticLine(m_setup_panel, wxID_STATIC), 0, wxEXPAND | wxALL, 3);

    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, 0, wxEXPAND | wxALL, 3);
    right->Add(new wxStaticText(m_setup_panel, wxID_STATIC, _("Cycles \nSelected")), 0, wxALL, 2);
    // The list carries two separate choices: the ticks say which transients enter the average, and
    // the single highlighted line is the transient drawn beside it.
    m_cycle_list = new wxCheckListBox(m_setup_panel, ID_CYCLE_LIST, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                      wxLB_SINGLE | wxLB_ALWAYS_SB);
    right->Add(m_cycle_list, 1, wxEXPAND | wxALL, 2);
}

int CCAcalculationsdialog::UpdateDialogWithData(CPtlDocument* document)
{
    // Binds the document and copies its record first; LoadParameterData reads both.
    UpdateBaseDialogWithData(document, kAnalysisType);
    LoadParameterData();
    // UpdateGraph writes this text again only when the channel has values, so without the clearing
    // an empty channel would keep the previous text.
    if (m_info_text)
        m_info_text->Clear();
    return 1;
}

void CCAcalculationsdialog::LoadParameterData()
{
    // A new record names no channel. Id 0 stands in, and FillChannelChoice falls back to the first
    // channel when the document has no such id.
    if (m_calc_data.m_channels.empty())
        m_calc_data.m_channels.assign(1, 0);
    FillChannelChoice(*m_channel_combo, m_calc_data.m_channels[0]);

    TakeSetting(m_tau_limit_spin, m_calc_data.m_params, 0);
    TakeSetting(m_dpdt_a_spin, m_calc_data.m_params, 1);
    TakeSetting(m_dpdt_b_spin, m_calc_data.m_params, 2);
    // Selecting an item from code sends no combo box event, so the channel is loaded by a direct
    // call.
    OnChChanged();
}

void CCAcalculationsdialog::OnCAPChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

// Loads the chosen channel into the analysis and the raw strip, then leaves the detection to the
// next idle pass. With no selection, or an id the document cannot resolve, the channel shown so
// far stays.
void CCAcalculationsdialog::OnChChanged()
{
    int id = 0;
    CDisplayChannel* channel = nullptr;
    if (!TakeChosenChannel(m_channel_combo, id, channel) || !channel)
        return;
    // A channel switch keeps the stretch between the cursors; the first load takes the chart's.
    const bool switching = m_channel != nullptr;
    m_channel = channel;
    // Concentrations, slopes and areas in the channel's own unit (nM data read as nM).
    const wxString unit = channel->GetUnitName().Strip(wxString::both);
    m_units.clear();
    for (int p = 0; p < ONLINE_CA_COLUMNS; ++p) {
        // Begins from the fixed labels each time, not from m_units, so that "uM" is still there to
        // replace after an earlier switch. With the unit nM, "uM/s" becomes "nM" plus "/s".
        wxString label = wxGetTranslation(Online_CA_Units[p]);
        if (!unit.empty() && label.StartsWith(wxT("uM")))
            label = unit + label.Mid(2);
        m_units.push_back(label);
    }

    ApplyDisplayMinorGrid();
    m_y_max = channel->GetYMax();
    m_y_min = channel->GetYMin();
    const long n = std::max(channel->GetSize(), 0);
    std::deque<float> values;
    for (long i = 0; i < n; ++i)
        values.push_back(static_cast<float>(channel->GetOfflineValueAtCursor(i)));
    // The analysis takes over the values. The thresholds and the slope trace read below come from
    // this load, so it has to precede them.
    m_analysis.Load(std::move(values), DisplayRate());
    m_upper_threshold = m_analysis.UpperThreshold();
    m_lower_threshold = m_analysis.LowerThreshold();

    // The values fill the upper half of the strip, their slope the lower half.
    m_num_samples = static_cast<int>(n);
    // Two traces of n samples, one behind the other: with n = 1000, sample 3 has its value at
    // index 3 and its slope at index 1003.
    m_raw_samples.assign(static_cast<size_t>(2 * n), 0.0f);
    for (long i = 0; i < n; ++i) {
        const float g = channel->GetScaledDataForGraph(static_cast<int>(i));
        // Maps 0 to 0.5, 0.5 to 0.75 and 1 to 1.0. A sample that is not finite lies on the line
        // between the two halves.
        m_raw_samples[static_cast<size_t>(i)] = std::isfinite(g) ? 0.5f + g / 2.0f : 0.5f;
        m_raw_samples[static_cast<size_t>(n + i)] = m_analysis.SlopeTraceAt(i);
    }
    if (m_auto_scale_y) {
        m_xy_scale[2] = m_y_max;
        m_xy_scale[3] = m_y_min;
    }
    if (m_raw_graph) {
        int mode = 0;
        std::vector<float> kept;
        if (switching)
            m_raw_graph->GetCursorLocations(mode, kept);
        m_raw_graph->SetNumCursors(2, true, 1);
        m_raw_graph->UpdateData(m_raw_samples.data(), static_cast<int>(n), 2, nullptr);
        if (kept.size() >= 2) {
            m_raw_graph->SetCursors(kept[0], kept[1]);
        } else {
            // The main chart's cursors may stand in either order; the strip gets the smaller index
            // first.
            const int a = CDisplayChannel::GetCursor1PointIndex();
            const int b = CDisplayChannel::GetCursor2PointIndex();
            m_raw_graph->SetCursors(static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b)));
        }
    }
    m_recalc_pending = true;
}

void CCAcalculationsdialog::OnRawDataChanged()
{
    // Cleared before the early return, or a dialog without a loaded channel would be called again
    // at each idle event.
    m_recalc_pending = false;
    if (!m_channel || !m_analysis.IsLoaded())
        return;
    // -1 is what the analysis receives for a cursor the strip does not report.
    double a = -1.0;
    double b = -1.0;
    if (m_raw_graph) {
        int mode = 0;
        std::vector<float> cursors;
        m_raw_graph->GetCursorLocations(mode, cursors);
        if (!cursors.empty())
            a = cursors[0];
        if (cursors.size() > 1)
            b = cursors[1];
    }
    const CCATransientAnalysis::Settings settings = StoreSettings();
    CCATransientAnalysis::Result result = m_analysis.Analyse(a, b, settings);
    // Built while the result is still whole: its boundaries and rows are moved out below.
    const wxString status = CCATransientAnalysis::StatusText(result, m_channel->GetUnitName().Strip(wxString::both));

    const double rate = DisplayRate();
    m_sel_start = CCATransientAnalysis::SelectionStartTime(CDisplayChannel::m_data_start_time, result.m_start, rate);
    // A distance in points over points per second: 500 points at 250 per second last 2.0 s.
    m_sel_duration = static_cast<double>(result.m_stop - result.m_start) / rate;
    m_cycle_bounds = std::move(result.m_boundaries);
    m_row_values = std::move(result.m_rows);
    m_num_rows = static_cast<int>(m_row_values.size());
    m_window_length = result.m_window_length;

    FillCycleList();
    if (m_status_text)
        m_status_text->SetLabel(status);
    // OnIdle tests this flag right after the recalculation, so the graph follows in the same pass.
    m_graph_pending = true;
}

void CCAcalculationsdialog::UpdateGraph()
{
    m_graph_pending = false;
    if (Values().empty())
        return;
    wxBusyCursor busy;
    m_x_max = static_cast<double>(m_window_length);
    m_x_min = 0.0;
    const int selected = m_cycle_list ? m_cycle_list->GetSelection() : wxNOT_FOUND;
    // Ticks and rows share their index, and -1 means that no transient is highlighted.
    m_average.Build(Values(), m_row_values, m_window_length, CycleTicks(), selected == wxNOT_FOUND ? -1 : selected,
                    m_xy_scale[2], m_xy_scale[3]);
    m_average_points = m_average.AveragePoints();
    m_selected_points = m_average.SelectedPoints();

    if (m_info_text)
        m_info_text->SetValue(CCAAverage::InfoText(m_sel_start, m_sel_duration));
    CalculateMeanSd();
    if (m_table && selected != wxNOT_FOUND) {
        // Valid only after CalculateMeanSd, which sets m_units_row. With one units row, list item
        // 2 is sheet row 3.
        const int row = m_units_row + selected;
        if (row < m_table->GetNumberRows()) {
            m_table->SelectRow(row);
            m_table->MakeCellVisible(row, 0);
        }
    }

    // Three parallel lists: position, label and value of a marker share one index.
    m_cursor_positions.clear();
    m_cursor_labels.clear();
    m_cursor_values.clear();
    for (const CCycleOverlay::Marker& marker : m_average.Markers()) {
        m_cursor_positions.push_back(static_cast<float>(marker.m_x));
        m_cursor_labels.push_back(marker.m_label);
        m_cursor_values.push_back(static_cast<float>(marker.m_y));
    }
    DrawCAGraph();
}

void CCAcalculationsdialog::DrawCAGraph()
{
    m_unused_series.clear();
    // The series are held by address, so the empty one is a member too. It fills the first two
    // places, leaving the average and the selected transient third and fourth, where their green
    // and red stand.
    m_graph_series = {&m_unused_series, &m_unused_series, &m_average_points, &m_selected_points};
    m_series_colours = {wxColour(211, 211, 211), wxColour(211, 211, 211), *wxGREEN, *wxRED};
    m_series_styles.clear();
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);

    const wxString title = m_channel ? m_channel->GetTitle() : wxString();
    const wxString units = m_channel ? m_channel->GetUnitName() : wxString();
    m_y_axis->SetTitleAndScaling(wxString::Format(wxT("%s (%s)"), title, units), m_xy_scale[2], m_xy_scale[3], 1, 5,
                                 false, wxT("%4.2f"), *wxBLACK);
    // An empty window (a selection of one point) still gets an axis of one point.
    const double x_max = m_x_max > m_x_min ? m_x_max : m_x_min + 1.0;
    const double rate = DisplayRate();
    // Points to milliseconds: 500 points at 250 per second end the axis at 2000. The maximum is
    // passed before the minimum.
    m_x_axis->SetTitleAndScaling(_("Time (ms)"), x_max * 1000.0 / rate, m_x_min * 1000.0 / rate, 0, 5, false,
                                 wxT("%4.2f"), *wxBLACK);
    std::vector<wxString> labels = m_cursor_labels;
    m_xy_graph->SetNumCursors(1, m_cursor_positions, std::max(1, static_cast<int>(x_max)), labels, false,
                              m_cursor_values);
    m_xy_graph->ReDrawGraph();
}

void CCAcalculationsdialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_EXPORT_AVG_CYCLE, _("Export Avg. data"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

bool CCAcalculationsdialog::ExportAvgCycleTo(const wxString& path) const
{
    return WriteExportText(path, CCAAverage::ExportText(Average(), DisplayRate()));
}

void CCAcalculationsdialog::OnExportAvgCycle(wxCommandEvent&)
{
    const wxString wildcard = wxString::Format(wxT("%s | %s"), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog dialog(this, _("Choose a file"), wxString(), _("Avg_Cycle_Data"), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Both kinds hold the same text.
    const wxString path = dialog.GetPath();
    bool written = false;
    {
        // The inner block ends the busy cursor before a failure message appears.
        wxBusyCursor busy;
        written = ExportAvgCycleTo(path);
    }
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), path));
}
