/*
 * Runs the blood pressure module: up to four pressure channels and an ECG are split into beats,
 * listed in a table and overlaid on a graph. Settings travel between the controls and m_calc_data
 * through bpsettings, and SaveParameterData also looks up the display channels. OnChChanged copies
 * the samples into m_analysis, after which a calculation covers either the stretch between the
 * cursors or the file through the document. Both fill the row values, the row texts and the cycle
 * list. Handlers mostly set m_recalc_pending or m_graph_pending, which OnRawDataChanged and
 * UpdateGraph clear as they do the work.
 */
#include "analysis/ui/CBPcalculationsdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "analysis/ChannelUnits.h"
#include "app/CPtlDocument.h"
#include "analysis/TableOptionsSelection.h"
#include "common/HelpPages.h"
#include "common/Progress.h"
#include "common/ResultLabels.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CMark.h"

wxIMPLEMENT_DYNAMIC_CLASS(CBPcalculationsdialog, CCalculationsDialogBase);

namespace {

constexpr int kSpinWidth = 60;

// Keeps the channel id in the pointer value itself, so nothing is allocated and the pointer must
// never be followed. SelectedChannel and SelectChannel undo the same cast.
void* ChannelData(int id)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// Read-only, so the user can pick an entry but not type one, and the selected index tells which
// entry is meant.
wxComboBox* NewReadOnlyCombo(wxWindow* parent, int id, const wxArrayString& choices = {})
{
    return new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, choices, wxCB_READONLY);
}

} // namespace

CBPcalculationsdialog::CBPcalculationsdialog()
{
    Init();
}

CBPcalculationsdialog::CBPcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CBPcalculationsdialog::~CBPcalculationsdialog() = default;

// Fills in what the shared base dialog needs to know about this module. Both constructors call it
// before any window exists, so it must not touch a control.
void CBPcalculationsdialog::Init()
{
    m_num_labels = ONLINE_BP_COLUMNS;
    m_short_labels = Online_BP_Short_Labels;
    m_long_labels = Online_BP_Long_Labels;
    // A copy, not a pointer to the table, because UpdatePressureUnits replaces the texts by the
    // units of the recorded channels.
    m_units.assign(Online_BP_Units, Online_BP_Units + ONLINE_BP_COLUMNS);
    // The heart rate's Mean is the rate over the mean beat, as a window's row gives it.
    ResultsTableForms().m_rate_params.set(2);
    m_export_name = _("BP Data");
    m_title_prefix = _("BP Calculations : ");
    m_help_page = &BP_Algorithms;
    // The Tau W, L and G of an arterial pressure, or of a fit that failed, hold -1: no value.
    m_missing_params = CBPSelectionAnalysis::MissingValueColumns();
    m_num_rows = 0;
    m_num_samples = 0;
    m_graph_view = 0;
    m_recalc_pending = false;
    m_graph_pending = false;
}

bool CBPcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    BindEvents();
    SetModuleOpeningSize(size);
    Maximize(true);
    if (m_x_axis)
        m_x_axis->ShowMenu(true);
    if (m_y_axis)
        m_y_axis->ShowMenu(true);
    HalveSetupPanes();
    return true;
}

// The handlers sit on the dialog and find their control by id, which works because command events
// travel up from a child window to its parents. The ranges rely on the ids of the four pressures
// being consecutive, as CreateSetupPanelControls gives them out as first id + k.
void CBPcalculationsdialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &CBPcalculationsdialog::OnCalculateButtonClick, this, ID_CALCULATE);
    Bind(wxEVT_COMBOBOX, &CBPcalculationsdialog::OnBPPChTypeComboboxSelected, this, ID_PRESSURE1_TYPE,
         ID_PRESSURE1_TYPE + kPressures - 1);
    Bind(wxEVT_COMBOBOX, &CBPcalculationsdialog::OnBPPChComboboxSelected, this, ID_PRESSURE1_CHANNEL,
         ID_PRESSURE1_CHANNEL + kPressures - 1);
    // The ECG shares the handler of the pressures, since a change of any channel loads the whole
    // set of samples again.
    Bind(wxEVT_COMBOBOX, &CBPcalculationsdialog::OnBPPChComboboxSelected, this, ID_ECG_CHANNEL);
    Bind(wxEVT_COMBOBOX, &CBPcalculationsdialog::OnBpSelectionComboboxSelected, this, ID_SELECTION_COMBO);
    Bind(wxEVT_COMBOBOX, &CBPcalculationsdialog::OnBpRepeatComboboxSelected, this, ID_REPEAT_COMBO);
    Bind(wxEVT_CHECKLISTBOX, &CBPcalculationsdialog::OnDisplayChecklistboxToggled, this, ID_SHOW_ON_GRAPH);
}

// ---------------------------------------------------------------------------------------------
// Set-up panel

void CBPcalculationsdialog::CreateSetupPanelControls()
{
    // Builds the notebook pages on the left and the cycle list on the right. The values given to
    // the controls here are starting values; LoadParameterData overwrites the settings with those
    // of the record.
    auto* panel_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_setup_panel->SetSizer(panel_sizer);
    auto* left = new wxBoxSizer(wxVERTICAL);
    panel_sizer->Add(left, 1, wxEXPAND | wxALL, 2);

    m_notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK);
    left->Add(m_notebook, 1, wxEXPAND | wxALL, 2);

    // The order matters: index 1, ventricular, is what UpdateSettingsLabels tests for, and the
    // index itself is what ControlsToValues stores as the type.
    const wxArrayString types = [] {
        wxArrayString a;
        a.Add(_("Arterial Pressure"));
        a.Add(_("Ventricular Pressure"));
        return a;
    }();

    // Channels
    auto* channels = new wxPanel(m_notebook, ID_CHANNELS_PAGE);
    auto* channel_grid = new wxFlexGridSizer(3, 2, 4);
    channels->SetSizer(channel_grid);
    for (int k = 0; k < kPressures; ++k) {
        channel_grid->Add(new wxStaticText(channels, wxID_STATIC, wxString::Format(_("Pressure %d"), k + 1)), 0,
                          wxALIGN_CENTER_VERTICAL | wxALL, 3);
        m_pressure_channel_combo[k] = NewReadOnlyCombo(channels, ID_PRESSURE1_CHANNEL + k);
        m_pressure_channel_combo[k]->SetMinSize(wxSize(150, -1));
        channel_grid->Add(m_pressure_channel_combo[k], 0, wxEXPAND | wxALL, 3);
        m_pressure_type_combo[k] = NewReadOnlyCombo(channels, ID_PRESSURE1_TYPE + k, types);
        m_pressure_type_combo[k]->SetSelection(0);
        channel_grid->Add(m_pressure_type_combo[k], 0, wxEXPAND | wxALL, 3);
    }
    channel_grid->Add(new wxStaticText(channels, wxID_STATIC, _("ECG ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_ecg_channel_combo = NewReadOnlyCombo(channels, ID_ECG_CHANNEL);
    m_ecg_channel_combo->SetMinSize(wxSize(150, -1));
    channel_grid->Add(m_ecg_channel_combo, 0, wxEXPAND | wxALL, 3);
    m_notebook->AddPage(channels, _("Channels"));

    // Selection
    m_selection_page = new wxPanel(m_notebook, ID_SELECTION_PAGE);
    m_selection_page_sizer = new wxBoxSizer(wxVERTICAL);
    m_selection_page->SetSizer(m_selection_page_sizer);
    wxArrayString ranges;
    ranges.Add(_("Selection"));
    ranges.Add(_("File"));
    m_selection_combo = NewReadOnlyCombo(m_selection_page, ID_SELECTION_COMBO, ranges);
    m_selection_combo->SetSelection(0);
    m_selection_page_sizer->Add(m_selection_combo, 0, wxALL, 3);
    // Start, duration and repetition of the windows, three cells to a row. They apply to "File"
    // alone, so the grid is hidden below to match the opening choice "Selection".
    m_repeat_grid = new wxFlexGridSizer(3, 2, 4);
    m_selection_page_sizer->Add(m_repeat_grid, 0, wxALL, 3);
    m_repeat_grid->Add(new wxStaticText(m_selection_page, wxID_STATIC, _("Start")), 0, wxALIGN_CENTER_VERTICAL);
    m_start_spin = NewIntSpin(m_selection_page, ID_START_SPIN, 0, 100, 0);
    m_repeat_grid->Add(m_start_spin);
    m_repeat_grid->Add(new wxStaticText(m_selection_page, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL);
    m_repeat_grid->Add(new wxStaticText(m_selection_page, wxID_STATIC, _("Duration")), 0, wxALIGN_CENTER_VERTICAL);
    m_duration_spin = NewIntSpin(m_selection_page, ID_DURATION_SPIN, 0, 100, 0);
    m_repeat_grid->Add(m_duration_spin);
    m_repeat_grid->Add(new wxStaticText(m_selection_page, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL);
    wxArrayString repeats;
    repeats.Add(_("Repeat Every Block"));
    repeats.Add(_(" Repeat Every"));
    m_repeat_combo = NewReadOnlyCombo(m_selection_page, ID_REPEAT_COMBO, repeats);
    m_repeat_combo->SetSelection(0);
    m_repeat_grid->Add(m_repeat_combo);
    m_repeat_spin = NewIntSpin(m_selection_page, ID_REPEAT_SPIN, 0, 100, 0);
    m_repeat_grid->Add(m_repeat_spin);
    m_repeat_unit_label = new wxStaticText(m_selection_page, wxID_STATIC, _("sec"));
    m_repeat_grid->Add(m_repeat_unit_label, 0, wxALIGN_CENTER_VERTICAL);
    m_selection_page_sizer->Show(m_repeat_grid, false);
    m_notebook->AddPage(m_selection_page, _("Selection"));

    // Settings
    auto* settings = new wxScrolledWindow(m_notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxHSCROLL);
    // A scrolled window does not scroll until it has a scroll rate.
    settings->SetScrollRate(1, 1);
    auto* settings_sizer = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(settings_sizer);
    m_use_ecg_check = new wxCheckBox(settings, ID_USE_ECG, _("Use ECG for Detecting ED"));
    settings_sizer->Add(m_use_ecg_check, 0, wxALL, 3);
    m_use_derivative_check = new wxCheckBox(settings, ID_USE_DERIVATIVE, _("Use Derivative for detecting cycles"));
    m_use_derivative_check->SetValue(true);
    settings_sizer->Add(m_use_derivative_check, 0, wxALL, 3);
    auto* sensitivity_row = new wxBoxSizer(wxHORIZONTAL);
    sensitivity_row->Add(new wxStaticText(settings, wxID_STATIC, _("Cycle Detection Threshold Sensitivity")), 0,
                         wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_sensitivity_spin = NewIntSpin(settings, ID_SENSITIVITY, 2, 100, 5, kSpinWidth);
    sensitivity_row->Add(m_sensitivity_spin, 0, wxALL, 3);
    settings_sizer->Add(sensitivity_row);
    // Five columns: the parameter's name and one cell for each of the four pressures. Each add_row
    // call has to add exactly that many cells, or the later rows shift sideways.
    auto* grid = new wxFlexGridSizer(5, 2, 4);
    settings_sizer->Add(grid, 0, wxALL, 3);
    grid->Add(new wxStaticText(settings, wxID_STATIC, _("Parameter")));
    for (int k = 0; k < kPressures; ++k) {
        m_pressure_label[k] = new wxStaticText(settings, wxID_STATIC, wxString::Format(_("Pressure%d"), k + 1));
        grid->Add(m_pressure_label[k]);
    }
    // Creates one parameter's controls for all pressures, numbered first_id to first_id + 3, and
    // stores them in the member array passed in. The ids of two parameters must therefore lie at
    // least four apart.
    const auto add_row = [&](const wxString& label, int first_id, int lo, int hi, int value,
                             std::array<wxSpinCtrl*, kPressures>& spins) {
        grid->Add(new wxStaticText(settings, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL);
        for (int k = 0; k < kPressures; ++k) {
            spins[k] = NewIntSpin(settings, first_id + k, lo, hi, value, kSpinWidth);
            grid->Add(spins[k]);
        }
    };
    add_row(_("Tau: Fit upto\n(mmHg above EDP)"), ID_TAU_LIMIT1, 0, 15, 5, m_tau_limit_spin);
    add_row(_("Percent Recovery\n(%)"), ID_RECOVERY1, 0, 100, 5, m_recovery_spin);
    add_row(_("Relaxation Time\n(%)"), ID_RELAXATION1, 0, 100, 50, m_relaxation_spin);
    add_row(_("DPDT A\n(mmHg)"), ID_DPDT_A1, 0, 100, 5, m_dpdt_a_spin);
    add_row(_("DPDT B\n(mmHg)"), ID_DPDT_B1, 0, 100, 10, m_dpdt_b_spin);
    m_notebook->AddPage(settings, _("Settings"));

    // Display
    m_display_page = new wxPanel(m_notebook, ID_DISPLAY_PAGE);
    auto* display_sizer = new wxStaticBoxSizer(wxVERTICAL, m_display_page, _("Show on Graph"));
    m_display_page->SetSizer(display_sizer);
    // UpdateGraph passes the ticks on by position, so the order of these items decides which
    // marker each tick switches. New items need the same place in AddOverlayMarkers.
    wxArrayString items;
    for (const char* item : {"ES location", "ED location", "Systolic", "Diastolic", "MaxdPdt", "MindPdt", "Notch",
                             "Fill End"})
        items.Add(wxGetTranslation(item));
    m_show_on_graph_list = new wxCheckListBox(display_sizer->GetStaticBox(), ID_SHOW_ON_GRAPH, wxDefaultPosition,
                                              wxDefaultSize, items);
    m_show_on_graph_list->Check(0);
    m_show_on_graph_list->Check(1);
    display_sizer->Add(m_show_on_graph_list, 1, wxEXPAND | wxALL, 3);
    m_notebook->AddPage(m_display_page, _("Display"));

    // Results
    m_info_text = new wxTextCtrl(m_notebook, ID_RESULTS_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE);
    m_notebook->AddPage(m_info_text, _("Results"));

    // The progress texts of the whole-file pass go to the dialog's status line below.
    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    button_row->Add(new wxButton(m_setup_panel, ID_CALCULATE, _("Calculate")), 0, wxALL, 3);
    left->Add(button_row, 0, wxEXPAND);

    panel_sizer->Add(new wxStaticLine(m_setup_panel, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL),
                     0, wxEXPAND | wxALL, 2);
    auto* right = new wxBoxSizer(wxVERTICAL);
    panel_sizer->Add(right, 0, wxEXPAND | wxALL, 2);
    right->Add(new wxStaticText(m_setup_panel, wxID_STATIC, _("Cycles \nSelected")), 0, wxALL, 3);
    // Each entry has two separate states, its tick and whether it is the one highlighted.
    // UpdateGraph hands both to the overlay, and the highlighted beat also gets the markers and
    // the table's selected row.
    m_cycle_list = new wxCheckListBox(m_setup_panel, ID_CYCLE_LIST, wxDefaultPosition, wxSize(100, -1), {},
                                      wxLB_SINGLE);
    right->Add(m_cycle_list, 1, wxEXPAND | wxALL, 3);
}

int CBPcalculationsdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    // The base call comes first, as it is the one that receives the document, and
    // LoadParameterData then works from m_doc and m_calc_data. Clearing the text removes the
    // report of the data shown before.
    UpdateBaseDialogWithData(doc, bpsettings::kAnalysisType);
    LoadParameterData();
    if (m_info_text)
        m_info_text->Clear();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Record <-> controls

int CBPcalculationsdialog::SelectedChannel(const wxComboBox* combo) const
{
    // A missing combo box and one without a selection both count as "no channel", so callers need
    // no test of their own.
    const int at = combo ? combo->GetSelection() : wxNOT_FOUND;
    if (at == wxNOT_FOUND)
        return bpsettings::kNoChannel;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(combo->GetClientData(static_cast<unsigned>(at))));
}

void CBPcalculationsdialog::SelectChannel(wxComboBox* combo, int id)
{
    // Falls back to the first entry if the id is not in the list. For a list of None, 3 and 7, the
    // id 7 selects index 2 and the id 9 selects index 0, None. An empty list gets no selection.
    int select = combo->GetCount() == 0 ? wxNOT_FOUND : 0;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(reinterpret_cast<std::intptr_t>(combo->GetClientData(i))) == id) {
            select = static_cast<int>(i);
            break;
        }
    combo->SetSelection(select);
}

CDisplayChannel* CBPcalculationsdialog::DisplayChannel(int id) const
{
    // Gives null both without a document and for an id that stands for no channel, so callers can
    // test the pointer alone.
    if (!m_doc || !bpsettings::IsChannel(id))
        return nullptr;
    return m_doc->FindDsplChannelByMappedIndex(id);
}

// Copies the record into the controls and then brings everything that depends on them up to date.
// All controls have to be filled before OnChChanged runs, because it saves them straight back into
// the record.
void CBPcalculationsdialog::LoadParameterData()
{
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    // The values are taken before the channel list is lengthened. A short list is then padded with
    // -1 so that it has an entry for each of the four pressures and the ECG.
    const bpsettings::ControlValues values = bpsettings::FromRecord(m_calc_data);
    if (m_calc_data.m_channels.size() < bpsettings::kRecordChannels)
        m_calc_data.m_channels.resize(bpsettings::kRecordChannels, -1);

    // The order is that of the record's channel list: the pressures first, the ECG last.
    std::array<wxComboBox*, bpsettings::kRecordChannels> combos = {
        m_pressure_channel_combo[0], m_pressure_channel_combo[1], m_pressure_channel_combo[2],
        m_pressure_channel_combo[3], m_ecg_channel_combo};
    for (size_t c = 0; c < combos.size(); ++c) {
        wxComboBox* combo = combos[c];
        combo->Clear();
        // The first pressure offers no "None", because the raw graph, the overlay and the
        // selection analysis cannot do without it. With "None" missing, index 0 of its list is a
        // real channel.
        if (c > 0)
            combo->Append(_("None"), ChannelData(bpsettings::kNoChannel));
        for (const auto& [id, title] : titles)
            combo->Append(title, ChannelData(id));
        int wanted = values.m_channels[c];
        // Without a stored channel the first pressure opens on the first channel recording one
        // (without one, on a channel that records nothing else, such as a pulse wave).
        if (c == 0 && titles.count(wanted) == 0)
            wanted = channelunits::OpeningChannel(m_doc, channelunits::Kind::Pressure);
        SelectChannel(combo, wanted);
    }
    for (int k = 0; k < kPressures; ++k) {
        m_tau_limit_spin[k]->SetValue(values.m_tau_limit[k]);
        m_recovery_spin[k]->SetValue(values.m_recovery[k]);
        m_relaxation_spin[k]->SetValue(values.m_relaxation[k]);
        m_dpdt_a_spin[k]->SetValue(values.m_dpdt_a[k]);
        m_dpdt_b_spin[k]->SetValue(values.m_dpdt_b[k]);
        m_pressure_type_combo[k]->SetSelection(values.m_type[k]);
    }
    m_selection_combo->SetSelection(values.m_range);
    m_start_spin->SetValue(values.m_start);
    m_duration_spin->SetValue(values.m_duration);
    m_repeat_combo->SetSelection(values.m_repeat);
    m_repeat_spin->SetValue(values.m_interval);
    m_use_ecg_check->SetValue(values.m_use_ecg);
    m_sensitivity_spin->SetValue(values.m_sensitivity);
    m_use_derivative_check->SetValue(values.m_use_derivative);
    m_use_derivative = values.m_use_derivative;

    // Setting a combo box from code sends no event, so the handlers are called by hand.
    // UpdateSettingsLabels comes last, as it reads the display channels that OnChChanged looks up.
    wxCommandEvent none;
    OnBpSelectionComboboxSelected(none);
    OnChChanged();
    UpdateSettingsLabels();
}

// The reverse of LoadParameterData: gathers the state of the controls without changing the record
// or the dialog.
bpsettings::ControlValues CBPcalculationsdialog::ControlsToValues() const
{
    bpsettings::ControlValues v;
    for (int k = 0; k < kPressures; ++k) {
        v.m_channels[k] = SelectedChannel(m_pressure_channel_combo[k]);
        v.m_tau_limit[k] = m_tau_limit_spin[k]->GetValue();
        v.m_recovery[k] = m_recovery_spin[k]->GetValue();
        v.m_relaxation[k] = m_relaxation_spin[k]->GetValue();
        v.m_dpdt_a[k] = m_dpdt_a_spin[k]->GetValue();
        v.m_dpdt_b[k] = m_dpdt_b_spin[k]->GetValue();
        // A combo box without a selection reports -1, which the maximum turns into the first
        // choice; the range and the repetition below are treated alike.
        v.m_type[k] = std::max(0, m_pressure_type_combo[k]->GetSelection());
    }
    // The ECG takes the slot after the pressures, index 4, matching the order used when loading.
    v.m_channels[kPressures] = SelectedChannel(m_ecg_channel_combo);
    v.m_range = std::max(0, m_selection_combo->GetSelection());
    v.m_start = m_start_spin->GetValue();
    v.m_duration = m_duration_spin->GetValue();
    v.m_repeat = std::max(0, m_repeat_combo->GetSelection());
    v.m_interval = m_repeat_spin->GetValue();
    v.m_use_ecg = m_use_ecg_check->GetValue();
    v.m_sensitivity = m_sensitivity_spin->GetValue();
    v.m_use_derivative = m_use_derivative_check->GetValue();
    return v;
}

void CBPcalculationsdialog::SaveParameterData()
{
    // Without the set-up controls there is nothing to read, and the record is left as it is.
    if (!m_pressure_channel_combo[0])
        return;
    const bpsettings::ControlValues values = ControlsToValues();
    bpsettings::ToRecord(values, m_calc_data);
    // The channel pointers are looked up again at every save, so they follow the combo boxes; a
    // pressure set to "None" gets a null pointer, which the rest of the dialog reads as not
    // connected.
    for (int k = 0; k < kPressures; ++k)
        m_pressure_display_channels[k] = DisplayChannel(values.m_channels[k]);
    m_ecg_display_channel = DisplayChannel(values.m_channels[kPressures]);
    m_use_derivative = values.m_use_derivative;
}

void CBPcalculationsdialog::UpdateSettingsLabels()
{
    // A connected pressure shows its label and its recovery level, while the tau, relaxation and
    // dP/dt settings appear for a ventricular one only. Hidden controls keep their values, and
    // ControlsToValues still reads them.
    for (int k = 0; k < kPressures; ++k) {
        const bool shown = m_pressure_display_channels[k] != nullptr;
        const bool ventricular = shown && m_pressure_type_combo[k]->GetSelection() == 1;
        m_pressure_label[k]->Show(shown);
        m_recovery_spin[k]->Show(shown);
        for (auto* spins : {&m_tau_limit_spin, &m_relaxation_spin, &m_dpdt_a_spin, &m_dpdt_b_spin})
            (*spins)[k]->Show(ventricular);
    }
    // The settings page is not kept as a member, so it is reached as the parent of one of its
    // controls. The layout closes the gaps left by hidden controls.
    if (wxWindow* page = m_tau_limit_spin[0]->GetParent())
        page->Layout();
}

void CBPcalculationsdialog::OnBPPChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

void CBPcalculationsdialog::OnBPPChTypeComboboxSelected(wxCommandEvent&)
{
    // The type changes which settings count but not the samples, so nothing is loaded again. The
    // save comes first so that the record already holds the new type.
    SaveParameterData();
    UpdateSettingsLabels();
}

void CBPcalculationsdialog::OnBpSelectionComboboxSelected(wxCommandEvent&)
{
    // Index 1 is "File". Going back to "Selection" also resets the repetition, which has no
    // meaning for a single stretch.
    const bool file = m_selection_combo->GetSelection() == 1;
    if (!file)
        m_repeat_combo->SetSelection(0);
    m_selection_page_sizer->Show(m_repeat_grid, file, true);
    m_selection_page->Layout();
    // Showing the grid recursively has just made all its cells visible, the interval included.
    // This call hides the interval again unless "Repeat Every" is chosen, so it must come after
    // the Show.
    wxCommandEvent none;
    OnBpRepeatComboboxSelected(none);
}

void CBPcalculationsdialog::OnBpRepeatComboboxSelected(wxCommandEvent&)
{
    // The interval is needed only when a file is analysed in windows at a fixed distance, and both
    // conditions are tested because either combo box can change.
    const bool every = m_repeat_combo->GetSelection() > 0 && m_selection_combo->GetSelection() == 1;
    m_repeat_spin->Show(every);
    m_repeat_unit_label->Show(every);
    m_selection_page->Layout();
}

void CBPcalculationsdialog::OnDisplayChecklistboxToggled(wxCommandEvent&)
{
    // Only asks for a redraw; UpdateGraph reads the ticks when it runs, so several quick changes
    // can share one drawing.
    m_graph_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Loading and analysing

void CBPcalculationsdialog::OnChChanged()
{
    // Saving first refreshes the display channel pointers, and everything below works from those.
    SaveParameterData();
    UpdatePressureUnits();
    m_first_pressure = m_pressure_display_channels[0];
    // Without a first pressure the analysis is replaced by an empty one, so no later calculation
    // can run on samples of the former channel.
    if (!m_first_pressure) {
        m_analysis = CBPSelectionAnalysis();
        m_raw_points.clear();
        m_num_samples = 0;
        return;
    }
    ApplyDisplayMinorGrid();
    m_first_pressure_max = m_first_pressure->GetYMax();
    m_first_pressure_min = m_first_pressure->GetYMin();
    // The first pressure sets the common length n. Other channels are cut or filled up with zeros
    // to match: with n = 1000, a channel of 800 samples gets 200 zeros and one of 1200 loses its
    // last 200. Equal lengths let one index mean the same moment in each series.
    const long n = std::max(0, m_first_pressure->GetSize());
    const auto copy = [n](const CDisplayChannel& channel) {
        const std::deque<float>& shown = channel.GetDisplayData();
        std::deque<float> out(shown.begin(), shown.begin() + std::min<long>(n, static_cast<long>(shown.size())));
        out.resize(static_cast<size_t>(n), 0.0f);
        return out;
    };
    // The flags tell a channel that is absent from one that holds nothing but zeros. The series is
    // moved into the analysis and must not be used after Load.
    CBPSelectionAnalysis::Series series;
    for (int k = 0; k < kPressures; ++k)
        if (m_pressure_display_channels[k]) {
            series.m_pressures[k] = copy(*m_pressure_display_channels[k]);
            series.m_connected[k] = true;
        }
    if (m_ecg_display_channel) {
        series.m_ecg = copy(*m_ecg_display_channel);
        series.m_has_ecg = true;
    }
    m_analysis.Load(std::move(series), CDisplayChannel::m_current_display_speed);
    m_num_samples = static_cast<int>(n);

    // Pressure 1 in the upper half of the raw graph, its dP/dt in the lower half; a flat dP/dt
    // leaves the lower half at 0.
    m_raw_points.assign(static_cast<size_t>(2 * n), 0.0f);
    // Read after Load, which is when the analysis has the derivative of the samples just copied.
    const double dpdt_span = m_analysis.DpdtMax() - m_analysis.DpdtMin();
    const std::deque<float>& dpdt = m_analysis.Derivative(0);
    // The first n points hold the pressure and the next n its derivative. A scaled pressure of 0
    // to 1 lands on 0.5 to 1. For the derivative, with limits of -1000 and 3000, a value of 1000
    // gives 2000 / 8000 = 0.25, and the maximum gives 0.5. Values that are not finite go to the
    // bottom of their half.
    for (long i = 0; i < n; ++i) {
        const float v = m_first_pressure->GetScaledDataForGraph(static_cast<int>(i));
        m_raw_points[static_cast<size_t>(i)] = std::isfinite(v) ? 0.5f + v / 2.0f : 0.5f;
        if (dpdt_span > 0.0 && std::isfinite(dpdt_span) && static_cast<size_t>(i) < dpdt.size()) {
            const double lower = (dpdt[static_cast<size_t>(i)] - m_analysis.DpdtMin()) / (2.0 * dpdt_span);
            m_raw_points[static_cast<size_t>(n + i)] = std::isfinite(lower) ? static_cast<float>(lower) : 0.0f;
        }
    }
    // Element 2 is the top of the y axis and element 3 the bottom. A scale set by the user turns
    // m_auto_y off and so survives a change of channel.
    if (m_auto_y) {
        m_xy_scale[2] = m_first_pressure_max;
        m_xy_scale[3] = m_first_pressure_min;
    }
    if (m_raw_graph) {
        m_raw_graph->SetNumCursors(2, true, 1);
        m_raw_graph->UpdateData(m_raw_points.data(), static_cast<int>(n), 2, nullptr);
        // The new data gets the cursor positions shared by the displays, so the graph and the
        // following calculation cover the same stretch.
        long a = 0;
        long b = 0;
        CDisplayChannel::GetCursorPosition(a, b);
        m_raw_graph->SetCursors(static_cast<float>(a), static_cast<float>(b));
    }
    m_recalc_pending = true;
}

void CBPcalculationsdialog::UpdatePressureUnits()
{
    std::array<wxString, kPressures> units;
    for (int k = 0; k < kPressures; ++k)
        if (m_pressure_display_channels[k])
            units[static_cast<size_t>(k)] = m_pressure_display_channels[k]->GetUnitName();
    std::vector<int> not_pressures;
    // Always starts from the module's own unit table and not from m_units, whose texts may already
    // carry the units of the channels chosen before.
    const std::vector<wxString> texts = CBPSelectionAnalysis::UnitTexts(
        std::vector<wxString>(Online_BP_Units, Online_BP_Units + ONLINE_BP_COLUMNS), units, not_pressures);
    // The table's columns are rebuilt only if a text has really changed.
    if (texts != m_units) {
        m_units = texts;
        OnUpdateTableColumns();
    }
    m_unit_note.clear();
    // The numbers count pressures from 1, as the user sees them, hence the - 1 for the index. Trim
    // runs twice because one call strips one end: true for the right, false for the left.
    for (int number : not_pressures) {
        const wxString unit = wxString(units[static_cast<size_t>(number - 1)]).Trim(true).Trim(false);
        m_unit_note = wxString::Format(
            _("Pressure %d is recorded in %s, which is no pressure unit: its values are given in %s."), number,
            unit, unit);
    }
    if (CProgress* progress = GetProgress(); progress && !m_unit_note.empty())
        progress->SetStatusText(m_unit_note);
}

void CBPcalculationsdialog::OnRawDataChanged()
{
    // With the file chosen (parameter 28 not zero) the table holds the rows of its windows, and a
    // moved cursor must not replace them by the beats of the selection.
    m_recalc_pending = false;
    if (m_calc_data.m_params.size() > 28 && m_calc_data.m_params[28] != 0.0)
        return;
    CalculateBPParametersForSelection();
}

std::vector<CBPDisplayMark> CBPcalculationsdialog::ShownMarks() const
{
    // Copies the marks while holding the display mutex, which covers both the test of the shared
    // pointer and the loop. The analysis can then use the copy without keeping the lock. Marks
    // with a negative display index are not on show and are left out.
    std::vector<CBPDisplayMark> marks;
    std::lock_guard<std::mutex> lock(CDisplayChannel::m_display_mutex);
    if (CDisplayChannel::p_mark_vector)
        for (const CMark& mark : *CDisplayChannel::p_mark_vector)
            if (mark.GetDisplayIndex() >= 0)
                marks.push_back({mark.GetDisplayIndex(), mark.GetText()});
    return marks;
}

int CBPcalculationsdialog::CalculateBPParametersForSelection()
{
    if (!m_first_pressure || !m_analysis.IsLoaded() || !m_raw_graph)
        return 0;
    int mode = 0;
    std::vector<float> cursors;
    m_raw_graph->GetCursorLocations(mode, cursors);
    // A cursor that is not there counts as -1.
    const double a = cursors.size() > 0 ? cursors[0] : -1.0;
    const double b = cursors.size() > 1 ? cursors[1] : -1.0;

    const double rate = m_analysis.Rate();
    const long n = m_analysis.NumPoints();
    // The cursors may have been dragged past each other, so the smaller one is the start. Both
    // ends are held within 0 to n. An infinite upper cursor first becomes 0 and then, being below
    // a later start, the end of the data. These two numbers serve the times in the report only;
    // Analyse gets the cursors as they are.
    long start = std::clamp(static_cast<long>(std::isfinite(std::min(a, b)) ? std::min(a, b) : 0.0), 0L, n);
    long end = std::clamp(static_cast<long>(std::isfinite(std::max(a, b)) ? std::max(a, b) : 0.0), 0L, n);
    if (end < start)
        end = n;
    const double seconds = rate > 0.0 ? start / rate : 0.0;
    // The time span takes whole seconds and milliseconds apart: sample 2500 at 1000 per second is
    // 2.5 s, added as 2 s and 500 ms. An invalid start time is left untouched.
    const double whole = std::floor(seconds);
    m_sel_start_seconds = (m_doc ? m_doc->GetDataModule().GetDisplayStartTime() : 0.0) + seconds;
    m_sel_start = CDisplayChannel::m_data_start_time;
    if (m_sel_start.IsValid())
        m_sel_start += wxTimeSpan(0, 0, static_cast<wxLongLong>(whole), static_cast<wxLongLong>((seconds - whole) * 1000.0));
    m_sel_duration = rate > 0.0 ? (end - start) / rate : 0.0;

    m_use_derivative = m_use_derivative_check->GetValue();
    CBPSelectionAnalysis::Result result;
    bool no_pulses = false;
    // The beats the cursors still hold keep the rows worked out for them.
    if (!m_analysis.Analyse(m_calc_data, a, b, m_use_derivative, ShownMarks(), result, &no_pulses, &m_selection)) {
        // A pressure without pulses empties the rows and the graph and says why; fewer than two
        // boundaries of a pulsing pressure leave the previous beats on show.
        if (no_pulses) {
            // The kept result is handed to the next Analyse as the source of reusable rows, so it
            // is emptied together with the table.
            m_selection = CBPSelectionAnalysis::Result();
            ClearResults(CBPSelectionAnalysis::NoPulsesText());
        }
        return 0;
    }
    // The rows are copied out of m_selection because UpdateGraph writes the tick of each beat into
    // column 0 of m_row_values, and the kept result should stay as the analysis gave it.
    m_selection = std::move(result);
    m_cycle_bounds = m_selection.m_boundaries;
    m_row_values = m_selection.m_rows;
    m_row_texts = m_selection.m_notes;
    m_num_rows = m_selection.NumBeats();
    m_max_beat_length = m_selection.m_max_beat_length;
    // Ticks all beats, so it has to come before the loop that takes the tick off the plateau
    // beats. Those beats are numbered from 0, like the list.
    FillCycleList(m_num_rows);
    // A beat over a plateau of the pressure has no values to draw or sum up.
    for (const int j : m_selection.m_plateau_beats)
        if (static_cast<unsigned>(j) < m_cycle_list->GetCount())
            m_cycle_list->Check(static_cast<unsigned>(j), false);
    // The means are not worked out here: UpdateGraph calls CalculateMeanSd once it has passed the
    // ticks into the rows.
    m_graph_pending = true;
    // The status says what the table shows, never the "no pulses" of an earlier stretch.
    if (CProgress* progress = GetProgress()) {
        // The remarks are appended one by one, so a status can read "3 beats found", then the
        // plateau beats, the gaps and at last the note on units, each only if there is something
        // to say.
        wxString status = wxString::Format(wxPLURAL("%d beat found", "%d beats found", m_num_rows), m_num_rows);
        if (!m_selection.m_plateau_beats.empty())
            status += wxT("; ") + CBPSelectionAnalysis::PlateauText(m_selection.m_plateau_beats);
        if (!m_selection.m_pressure_gap_beats.empty())
            status += wxT("; ") + CBPSelectionAnalysis::PressureGapText(m_selection.m_pressure_gap_beats);
        if (!m_unit_note.empty())
            status += wxT(". ") + m_unit_note;
        progress->SetStatusText(status);
    }
    return 0;
}

void CBPcalculationsdialog::FillCycleList(int count)
{
    // Freezing holds back the repainting until the list is complete. The entries are numbered from
    // 1, all start ticked, and the first is highlighted; with a count of 0 the list just ends up
    // empty.
    m_cycle_list->Freeze();
    m_cycle_list->Clear();
    for (int i = 0; i < count; ++i) {
        m_cycle_list->Append(wxString::Format(_("%d"), i + 1));
        m_cycle_list->Check(static_cast<unsigned>(i));
    }
    if (count > 0)
        m_cycle_list->SetSelection(0);
    m_cycle_list->Thaw();
}

void CBPcalculationsdialog::ClearResults(const wxString& status)
{
    // The rows and their count are cleared before CalculateMeanSd, so the table is brought up to
    // date with no beats in it.
    m_row_values.clear();
    m_row_texts.clear();
    m_num_rows = 0;
    m_cycle_bounds.clear();
    m_cycle_list->Clear();
    CalculateMeanSd();
    // No beats, no overlay of beats.
    m_overlay.Build(m_analysis.Pressure(0), {}, 0, {}, -1, m_xy_scale[3], m_xy_scale[2], 1.0);
    m_marker_labels.clear();
    m_marker_x.clear();
    m_marker_y.clear();
    // Draws at once instead of setting m_graph_pending, because UpdateGraph returns early when
    // there are no rows and would leave the old curves standing.
    if (m_xy_graph)
        DrawBPGraph();
    if (CProgress* progress = GetProgress())
        progress->SetStatusText(status);
}

int CBPcalculationsdialog::CalculateBPParameters()
{
    // Collects into local lists, so the rows on show stay until the walk through the document is
    // over. Without a document the lists stay empty, and the dialog reports that no cycles were
    // found.
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    int no_pulses = 0;
    int plateau_beats = 0;
    if (m_doc) {
        m_doc->CalculateBPParametersDocument(m_calc_data, rows, texts, GetProgress(), &no_pulses, &plateau_beats);
        // The times now count from the start of the file, so the offset in seconds goes back to 0.
        m_sel_start = m_doc->GetFileStartTime();
        m_sel_start_seconds = 0.0;
    }
    // The cycles over a plateau of the pressure are left out of the windows' rows.
    const wxString plateaus =
        plateau_beats > 0
            ? wxString::Format(wxPLURAL("; %d beat held a flat or saturated stretch (a flush, a zeroing, the "
                                        "transducer's end of scale) and was left out",
                                        "; %d beats held a flat or saturated stretch (a flush, a zeroing, the "
                                        "transducer's end of scale) and were left out",
                                        plateau_beats),
                               plateau_beats)
            : wxString();
    if (rows.empty()) {
        ClearResults((no_pulses > 0 ? CBPSelectionAnalysis::NoPulsesText() : _("No cycles found")) + plateaus);
        return 0;
    }
    // Gives each row a text entry, empty where the document supplied none, so both lists can be
    // read with one index.
    texts.resize(rows.size());
    m_row_values = std::move(rows);
    m_row_texts = std::move(texts);
    m_num_rows = static_cast<int>(m_row_values.size());
    // Each row now stands for a window of the file and not for a beat of the displayed data, so
    // the beat boundaries of an earlier selection no longer apply.
    m_cycle_bounds.clear();
    FillCycleList(m_num_rows);
    // Called directly here, unlike in the selection's path, because UpdateGraph returns before its
    // own CalculateMeanSd when the file is chosen.
    CalculateMeanSd();
    m_graph_pending = true;
    // The walk leaves its last window's progress text behind: say that it is over.
    if (CProgress* progress = GetProgress()) {
        if (no_pulses > 0)
            progress->SetStatusText(wxString::Format(
                _("Done: %d windows with cycles; %d without pulses, in which the channel shows no beats above its noise"),
                m_num_rows, no_pulses) + plateaus);
        else
            progress->SetStatusText(wxString::Format(_("Done: %d windows with cycles"), m_num_rows) + plateaus);
    }
    return 1;
}

void CBPcalculationsdialog::ShowGraphPanel(bool show)
{
    if (!m_setup_splitter || !m_graph_panel)
        return;
    if (!show) {
        if (m_setup_splitter->IsSplit())
            m_setup_splitter->Unsplit(m_graph_panel);
        return;
    }
    if (!m_setup_splitter->IsSplit()) {
        // Unsplit hides the pane it takes out, so the graph has to be shown again before it goes
        // back into the splitter. The sash is set to the middle whether or not the panes were
        // already split.
        m_graph_panel->Show(true);
        m_setup_splitter->SplitVertically(m_setup_panel, m_graph_panel);
    }
    m_setup_splitter->SetSashPosition(m_setup_splitter->GetClientSize().GetWidth() / 2);
}

void CBPcalculationsdialog::BuildReport()
{
    // Works from the record and not from the controls, so the text matches the settings that were
    // saved for the calculation.
    const bpsettings::ControlValues values = bpsettings::FromRecord(m_calc_data);
    std::array<wxString, kPressures> titles;
    for (int k = 0; k < kPressures; ++k)
        if (CDisplayChannel* channel = DisplayChannel(values.m_channels[k]))
            titles[k] = channel->GetTitle();
    const std::vector<double>& p = m_calc_data.m_params;
    // The size is tested against 32 because the file's report reads the parameters up to index 32.
    if (p.size() > 32 && p[28] != 0.0) {
        // A calculation over the file analysed its windows, not the selection on show.
        m_info_text->SetValue(bpsettings::FileReportText(values, titles, p[29], p[30], p[31] != 0.0, p[32], m_num_rows));
        return;
    }
    // A time mode other than 0 gives the selection's times as clock times; without a document they
    // are never clock times.
    const bool clock_time = m_doc && m_doc->GetTimeMode() != 0;
    m_info_text->SetValue(bpsettings::ReportText(
        values, titles, bpsettings::ReportSelectionTimes(clock_time, m_sel_start, m_sel_start_seconds, m_sel_duration),
        m_sel_duration));
}

void CBPcalculationsdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    // The controls are saved first, as both calculations and the report read the record.
    SaveParameterData();
    // The columns of pressures that are not connected are taken off once, at the first
    // calculation; after that the choice of columns is left alone.
    if (m_first_calculation) {
        bpsettings::ClearUnconnectedColumns(m_calc_data.m_columns, ControlsToValues());
        OnUpdateTableColumns();
        m_first_calculation = false;
    }
    const bool file = m_calc_data.m_params[28] != 0.0;
    // The time format follows the kind of run, time of day for a file. The member and the bit in
    // the saved columns are set together so that they agree.
    m_time_of_day = file ? 1 : 0;
    m_calc_data.m_columns.set(tableoptions::TIME_OF_DAY_BIT, file);
    // The graph pane stays for both kinds: taking it away on "File" made the set-up panel jump to
    // the whole width under the user's pointer.
    ShowGraphPanel(true);
    if (file)
        CalculateBPParameters();
    else
        CalculateBPParametersForSelection();
    // Comes last, since it reads the number of rows and the selection's start and length, which
    // the calculation has just set.
    BuildReport();
}

// ---------------------------------------------------------------------------------------------
// The beat overlay

void CBPcalculationsdialog::UpdateGraph()
{
    // The request is cleared before any early return, so one that cannot be served is dropped.
    // Rows of a file have no beats in the loaded samples to overlay, which is why that case ends
    // here.
    m_graph_pending = false;
    if (m_calc_data.m_params.size() > 28 && m_calc_data.m_params[28] != 0.0)
        return;
    if (!m_analysis.IsLoaded() || m_analysis.NumPoints() == 0 || m_num_rows < 1 ||
        m_row_values.size() != static_cast<size_t>(m_num_rows))
        return;
    wxBusyCursor busy;

    const int selected = m_cycle_list->GetSelection();
    std::vector<long> starts;
    std::vector<bool> ticked;
    for (int i = 0; i < m_num_rows; ++i) {
        std::vector<double>& row = m_row_values[static_cast<size_t>(i)];
        // Column 117 gives the sample position from which the beat's window is worked out; a short
        // row or a value that is not finite counts as 0, so starts keeps one entry for each row.
        const double ed = row.size() > 117 && std::isfinite(row[117]) ? row[117] : 0.0;
        starts.push_back(CCycleOverlay::LeadingWindowStart(static_cast<long>(ed), m_max_beat_length));
        const bool on = static_cast<unsigned>(i) < m_cycle_list->GetCount() && m_cycle_list->IsChecked(i);
        ticked.push_back(on);
        // Column 0 carries the tick as 1 or 0. It is written before CalculateMeanSd is called
        // below, so the summary rows see the present ticks.
        if (!row.empty())
            row[0] = on ? 1.0 : 0.0;
    }
    m_overlay_x_max = m_max_beat_length;
    m_overlay_x_min = 0.0;
    m_overlay.Build(m_analysis.Pressure(0), starts, m_max_beat_length, ticked, selected, m_xy_scale[3], m_xy_scale[2],
                    m_overlay_x_max - m_overlay_x_min);

    CalculateMeanSd();
    // Beat i stands in table row m_units_row + i. The test covers both a list without a
    // highlighted entry and a table that has fewer rows.
    if (selected != wxNOT_FOUND && m_units_row + selected < m_table->GetNumberRows()) {
        m_table->SelectRow(m_units_row + selected);
        m_table->MakeCellVisible(m_units_row + selected, 0);
    }

    std::vector<bool> display(m_show_on_graph_list->GetCount());
    for (unsigned i = 0; i < display.size(); ++i)
        display[i] = m_show_on_graph_list->IsChecked(i);
    // Markers belong to the highlighted beat alone, and they are added after Build because they go
    // into the overlay it has just made.
    if (selected >= 0 && selected < m_num_rows)
        CBPSelectionAnalysis::AddOverlayMarkers(m_overlay, m_row_values[static_cast<size_t>(selected)], display);
    // Splits the markers into three lists that share one index, the form in which DrawBPGraph
    // hands them to the graph.
    m_marker_labels.clear();
    m_marker_x.clear();
    m_marker_y.clear();
    for (const CCycleOverlay::Marker& marker : m_overlay.Markers()) {
        m_marker_labels.push_back(marker.m_label);
        m_marker_x.push_back(static_cast<float>(marker.m_x));
        m_marker_y.push_back(static_cast<float>(marker.m_y));
    }
    DrawBPGraph();
}

void CBPcalculationsdialog::DrawBPGraph()
{
    // The curves are copied into members because the graph is given pointers to them, and these
    // have to stay valid after this method returns. The first two series are kept empty; green is
    // the average and red the highlighted beat, with colours matched to series by index.
    m_average_series = m_overlay.Average();
    m_selected_series = m_overlay.Selected();
    m_empty_series.clear();
    m_graph_series = {&m_empty_series, &m_empty_series, &m_average_series, &m_selected_series};
    m_series_colours = {*wxLIGHT_GREY, *wxLIGHT_GREY, wxColour(0, 255, 0), wxColour(255, 0, 0)};
    m_series_styles.clear();
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);

    wxString title;
    if (m_first_pressure)
        title = wxString::Format(wxT("%s (%s)"), m_first_pressure->GetTitle(), m_first_pressure->GetUnitName());
    m_y_axis->SetTitleAndScaling(title, m_xy_scale[2], m_xy_scale[3], 1, 5, false, wxT("%4.2f"), *wxBLACK);
    // The overlay's x limits are in samples and the axis is in milliseconds: 400 samples at 500
    // per second end at 800 ms. A rate of 1 stands in while none is known, which avoids dividing
    // by zero.
    const double rate = m_analysis.Rate() > 0.0 ? m_analysis.Rate() : 1.0;
    m_x_axis->SetTitleAndScaling(_("Time (ms)"), m_overlay_x_max * 1000.0 / rate, m_overlay_x_min * 1000.0 / rate, 0,
                                 5, false, wxT("%4.2f"), *wxBLACK);
    m_xy_graph->SetNumCursors(1, m_marker_x, static_cast<int>(m_overlay_x_max), m_marker_labels, false, m_marker_y);
    m_xy_graph->ReDrawGraph();
}

// ---------------------------------------------------------------------------------------------
// Graph menu and scales

void CBPcalculationsdialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    // The check mark shows the present state; setting a y scale by hand takes it off, and choosing
    // the item turns automatic scaling on.
    menu->Check(ID_AUTOSCALE_Y, m_auto_y);
    ShowPopup(menu);
}

void CBPcalculationsdialog::OnSetYScale(wxCommandEvent&)
{
    // Automatic scaling goes off so that the next change of channel does not replace the limits
    // entered here.
    m_auto_y = false;
    AskScale(m_xy_scale[2], m_xy_scale[3]);
    m_graph_pending = true;
}

void CBPcalculationsdialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    m_auto_y = false;
    // The limits come from the axis itself, where the user has just changed them; the next drawing
    // passes the same values back to it.
    m_y_axis->GetScale(m_xy_scale[2], m_xy_scale[3]);
    m_graph_pending = true;
}

void CBPcalculationsdialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    m_auto_y = true;
    // Takes the limits of the first pressure at once instead of waiting for the next change of
    // channel. Without that channel the old limits stay.
    if (m_first_pressure) {
        m_xy_scale[2] = m_first_pressure->GetYMax();
        m_xy_scale[3] = m_first_pressure->GetYMin();
    }
    m_graph_pending = true;
}

void CBPcalculationsdialog::OnSetXScale(wxCommandEvent&)
{
    m_auto_x = false;
    AskScale(m_overlay_x_max, m_overlay_x_min);
    m_graph_pending = true;
}

void CBPcalculationsdialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    m_auto_x = false;
    m_graph_pending = true;
}

void CBPcalculationsdialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    m_auto_x = true;
    // The widest view needed is the longest beat, counted in samples from 0; DrawBPGraph turns it
    // into milliseconds.
    m_overlay_x_max = m_max_beat_length;
    m_overlay_x_min = 0.0;
    m_graph_pending = true;
}
