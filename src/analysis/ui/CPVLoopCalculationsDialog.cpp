#include "analysis/ui/CPVLoopCalculationsDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include <wx/button.h>
#include <wx/busyinfo.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "common/FileKinds.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/SafeSave.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPVLoopCalculationsDialog, CCalculationsDialogBase);

namespace {

const wxChar kOcclusionWildcard[] = wxT("Tovix Occlusion file (*.tvxocc)|*.tvxocc");
const char* const kCurrentData = " Current Data ";

wxComboBox* NewChoice(wxWindow* parent, int id, const wxArrayString& items)
{
    auto* choice = new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, items, wxCB_READONLY);
    if (!items.IsEmpty())
        choice->SetSelection(0);
    return choice;
}

wxArrayString Translated(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* t : texts)
        out.Add(wxGetTranslation(wxString::FromUTF8(t)));
    return out;
}

wxSpinCtrl* NewSpin(wxWindow* parent, int id, int lo, int hi, int value)
{
    return new wxSpinCtrl(parent, id, wxString::Format(wxT("%d"), value), wxDefaultPosition, wxSize(50, -1),
                          wxSP_ARROW_KEYS, lo, hi, value);
}

void* IdData(int id)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// A choice's selection from a stored value, when the value names one of its entries.
void SelectStored(wxComboBox* choice, const std::vector<double>& params, int index)
{
    int value = 0;
    if (CPVLoopSettings::StoredValue(params, index, 0, static_cast<int>(choice->GetCount()) - 1, value))
        choice->SetSelection(value);
}

} // namespace

CPVLoopCalculationsDialog::CPVLoopCalculationsDialog()
{
    Init();
}

CPVLoopCalculationsDialog::CPVLoopCalculationsDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                     const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CPVLoopCalculationsDialog::~CPVLoopCalculationsDialog() = default;

void CPVLoopCalculationsDialog::Init()
{
    m_pressure_choice = m_volume_choice = m_ecg_choice = nullptr;
    m_pressure_units_choice = m_volume_units_choice = nullptr;
    m_use_ecg_check = nullptr;
    m_espvr_fit_choice = m_es_algorithm_choice = m_prsw_basis_choice = m_v0_source_choice = nullptr;
    m_es_offset_spin = m_ed_offset_spin = m_tau_limit_spin = m_sensitivity_spin = nullptr;
    m_display_checklist = nullptr;
    m_pressure_channel = m_volume_channel = m_ecg_channel = nullptr;
    m_detection = CPVLoopDetection();
    m_pressure_ymax = m_volume_ymax = 1.0;
    m_pressure_ymin = m_volume_ymin = 0.0;
    m_sensitivity = 4;
    m_espvr_text = wxT("V");
    m_edpvr_text = wxT("V");
    m_fit_report_text.clear();
    m_use_occlusion = false;
    m_v0 = 0.0;
    m_edpvr_amplitude = 1.0;
    m_occlusions.clear();
    m_esv_max = m_edv_max = 0.0;
    std::fill(std::begin(m_auto_x), std::end(m_auto_x), true);
    std::fill(std::begin(m_auto_y), std::end(m_auto_y), true);
    std::fill(std::begin(m_x_range), std::end(m_x_range), std::make_pair(1.0, 0.0));
    std::fill(std::begin(m_y_range), std::end(m_y_range), std::make_pair(1.0, 0.0));
    m_prsw_vmax_x_range = {1.0, 0.0};
    m_loop_points.clear();
    m_avg_loop_points.clear();

    m_num_labels = ONLINE_PVLOOP_COLUMNS;
    m_short_labels = Online_PVLOOP_Short_Labels;
    m_long_labels = Online_PVLOOP_Long_Labels;
    m_units.assign(Online_PVLOOP_Units, Online_PVLOOP_Units + ONLINE_PVLOOP_COLUMNS);
    m_export_name = _("PVLoop Data");
    m_help_page = &PV_Algorithms;
    m_title_prefix = _("PVLoop Calculations : ");
    m_num_rows = 0;
    m_num_samples = 0;
    m_recalc_pending = m_graph_pending = false;
    m_graph_view = 0;
    m_trace_colours = {*wxRED, *wxGREEN, *wxBLUE, *wxBLACK, *wxLIGHT_GREY, *wxBLUE};
}

bool CPVLoopCalculationsDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    BindEvents();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // The asked size, where the window manager does not maximize.
    SetSize(size.GetWidth() > 0 ? size : wxSize(800, 600));
    Maximize(true);
    if (m_x_axis)
        m_x_axis->ShowMenu(true);
    if (m_y_axis)
        m_y_axis->ShowMenu(true);
    OnSetupDisplaySheet();
    SaveParameterData();
    return true;
}

void CPVLoopCalculationsDialog::BindEvents()
{
    Bind(wxEVT_COMBOBOX, &CPVLoopCalculationsDialog::OnUnitsChanged, this, ID_PRESSURE_UNITS);
    Bind(wxEVT_COMBOBOX, &CPVLoopCalculationsDialog::OnUnitsChanged, this, ID_VOLUME_UNITS);
    Bind(wxEVT_CHECKLISTBOX, &CPVLoopCalculationsDialog::OnChecklistboxToggled, this, ID_DISPLAY_CHECKLIST);
    for (int id : {static_cast<int>(ID_SENSITIVITY), static_cast<int>(ID_ED_OFFSET), static_cast<int>(ID_TAU_LIMIT),
                   static_cast<int>(ID_ES_OFFSET)})
        Bind(wxEVT_SPINCTRL, &CCalculationsDialogBase::OnSpinctrlUpdated, this, id);
    for (int id : {static_cast<int>(ID_PRESSURE_CHOICE), static_cast<int>(ID_VOLUME_CHOICE),
                   static_cast<int>(ID_ECG_CHOICE)})
        Bind(wxEVT_COMBOBOX, &CPVLoopCalculationsDialog::OnPvChComboboxSelected, this, id);
    Bind(wxEVT_CHECKBOX, &CPVLoopCalculationsDialog::OnPvChComboboxSelected, this, ID_USE_ECG);
    Bind(wxEVT_COMBOBOX, &CCalculationsDialogBase::OnCursorsChange, this, ID_ES_ALGORITHM);
    Bind(wxEVT_COMBOBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_ESPVR_FIT);
    Bind(wxEVT_COMBOBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_PRSW_BASIS);
    Bind(wxEVT_MENU, &CPVLoopCalculationsDialog::OnViewGraph, this, ID_VIEW_PVLOOPS, ID_VIEW_MARKERS);
    Bind(wxEVT_MENU, &CPVLoopCalculationsDialog::OnExportAvgLoop, this, ID_EXPORT_AVG_LOOP);
    Bind(wxEVT_BUTTON, &CPVLoopCalculationsDialog::OnLoadOcclusionFile, this, ID_LOAD_OCCLUSION);
    Bind(wxEVT_BUTTON, &CPVLoopCalculationsDialog::OnSaveOcclusionFile, this, ID_SAVE_OCCLUSION);
}

bool CPVLoopCalculationsDialog::UpdateDialogWithData(CPtlDocument* document)
{
    m_doc = document;
    UpdateBaseDialogWithData(document, 0);
    LoadParameterData();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Set-up panel

void CPVLoopCalculationsDialog::CreateSetupPanelControls()
{
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    m_setup_panel->SetSizer(outer);
    auto* notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK);
    outer->Add(notebook, 1, wxEXPAND | wxALL, 5);
    auto* list_column = new wxBoxSizer(wxVERTICAL);
    outer->Add(list_column, 0, wxEXPAND | wxALL, 2);
    list_column->Add(new wxStaticText(m_setup_panel, wxID_STATIC, _("Cycles \nSelected")), 0, wxALL, 2);
    m_cycle_list = new wxCheckListBox(m_setup_panel, ID_CYCLE_LIST, wxDefaultPosition, wxSize(100, -1),
                                      wxArrayString(), wxLB_SINGLE | wxLB_ALWAYS_SB);
    list_column->Add(m_cycle_list, 1, wxEXPAND | wxALL, 2);

    // Channels
    auto* channels = new wxPanel(notebook, ID_CHANNELS_PAGE);
    auto* grid = new wxFlexGridSizer(3, 2, 2);
    channels->SetSizer(grid);
    const auto label = [](wxWindow* parent, const wxString& text) {
        return new wxStaticText(parent, 5105, text);
    };
    m_pressure_choice = NewChoice(channels, ID_PRESSURE_CHOICE, {});
    m_pressure_units_choice = NewChoice(channels, ID_PRESSURE_UNITS, Translated({"mmHg"}));
    m_volume_choice = NewChoice(channels, ID_VOLUME_CHOICE, {});
    m_volume_units_choice = NewChoice(channels, ID_VOLUME_UNITS, Translated({"uL", "mL"}));
    m_ecg_choice = NewChoice(channels, ID_ECG_CHOICE, {});
    grid->Add(label(channels, _("Pressure Channel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(m_pressure_choice, 0, wxALL, 3);
    grid->Add(m_pressure_units_choice, 0, wxALL, 3);
    grid->Add(label(channels, _("Volume Channel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(m_volume_choice, 0, wxALL, 3);
    grid->Add(m_volume_units_choice, 0, wxALL, 3);
    grid->Add(label(channels, _("ECG Channel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(m_ecg_choice, 0, wxALL, 3);
    grid->Add(label(channels, wxString()), 0, wxALL, 3);
    notebook->AddPage(channels, _("Channels"));

    // Settings
    auto* settings = new wxScrolledWindow(notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxSize(100, 100),
                                          wxHSCROLL | wxVSCROLL);
    settings->SetScrollRate(1, 1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(column);
    const auto row = [&](const wxString& text, wxWindow* control, const wxString& after = wxString()) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(label(settings, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        line->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        if (!after.empty())
            line->Add(label(settings, after), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        column->Add(line, 0, wxALL, 1);
    };
    m_use_ecg_check = new wxCheckBox(settings, ID_USE_ECG, _("Use ECG for detecting ED"));
    column->Add(m_use_ecg_check, 0, wxALL, 4);
    m_espvr_fit_choice = NewChoice(settings, ID_ESPVR_FIT, Translated({"Linear", "Quadratic"}));
    row(_("ESPVR Fit type"), m_espvr_fit_choice);
    m_es_algorithm_choice =
        NewChoice(settings, ID_ES_ALGORITHM, Translated({"Max PV Ratio", "Max P", "Min dPdt", "Max dPdt"}));
    row(_("ES Algorithm:"), m_es_algorithm_choice);
    m_es_offset_spin = NewSpin(settings, ID_ES_OFFSET, -kOffsetLimit, kOffsetLimit, 0);
    row(_("Offset Calculated ES point by"), m_es_offset_spin);
    m_ed_offset_spin = NewSpin(settings, ID_ED_OFFSET, -kOffsetLimit, kOffsetLimit, 0);
    row(_("Offset Calculated ED point by"), m_ed_offset_spin);
    m_prsw_basis_choice = NewChoice(settings, ID_PRSW_BASIS, Translated({"EDV", "Vmax"}));
    row(_("Calculate PRSW using:"), m_prsw_basis_choice);
    m_tau_limit_spin = NewSpin(settings, ID_TAU_LIMIT, 0, kTauLimitMax, 5);
    row(_("Tau: Fit upto"), m_tau_limit_spin, _("mmHg above EDP"));
    m_sensitivity_spin =
        NewSpin(settings, ID_SENSITIVITY, CPVLoopDetection::kMinSensitivity, CPVLoopDetection::kMaxSensitivity, 4);
    row(_("Cycle Detection Threshold Sensitivity"), m_sensitivity_spin);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(settings, ID_LOAD_OCCLUSION, _("Load Occlusion Data")), 0, wxALL, 3);
    buttons->Add(new wxButton(settings, ID_SAVE_OCCLUSION, _("Save Occlusion Data")), 0, wxALL, 3);
    column->Add(buttons, 0, wxALL, 1);
    m_v0_source_choice = NewChoice(settings, ID_V0_SOURCE, Translated({kCurrentData}));
    row(_("Get V0 from:"), m_v0_source_choice);
    notebook->AddPage(settings, _("Settings"));

    // Results
    m_info_text = new wxTextCtrl(notebook, ID_RESULTS_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY);
    notebook->AddPage(m_info_text, _("Results"));

    // Display
    auto* display = new wxPanel(notebook, ID_DISPLAY_PAGE);
    auto* display_sizer = new wxBoxSizer(wxVERTICAL);
    display->SetSizer(display_sizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, display, _("Show on PVLoop Graph"));
    m_display_checklist = new wxCheckListBox(
        box->GetStaticBox(), ID_DISPLAY_CHECKLIST, wxDefaultPosition, wxSize(-1, 110),
        Translated({"PV Loops", "ES location", "ED location", "ESPVR ", "EDPVR", "Ees vs Ea", "Tau start", "Tau stop",
                    "Average Loop"}));
    for (unsigned i = 0; i < 5; ++i)
        m_display_checklist->Check(i);
    box->Add(m_display_checklist, 1, wxEXPAND | wxALL, 2);
    display_sizer->Add(box, 0, wxEXPAND | wxALL, 2);
    m_trace_table = new CSheet(display, ID_TRACE_TABLE, wxDefaultPosition, wxSize(250, 80), wxHSCROLL | wxVSCROLL);
    m_trace_table->CreateGrid(kDisplayRows, 2);
    m_trace_table->EnableEditing(false);
    display_sizer->Add(m_trace_table, 1, wxEXPAND | wxALL, 2);
    notebook->AddPage(display, _("Display"));
}

void CPVLoopCalculationsDialog::OnSetupDisplaySheet()
{
    const size_t rows = m_occlusions.size() + kDisplayRows;
    m_trace_colours.resize(rows, *wxBLUE);
    if (!m_trace_table)
        return;
    m_trace_table->CreateGrid(static_cast<int>(rows), 2);
    m_trace_table->SetColLabelValue(0, _("Type"));
    m_trace_table->SetColLabelValue(1, _("Color"));
    m_trace_table->SetColWidth(-1, 50);
    m_trace_table->SetColWidth(0, 200);
    m_trace_table->SetColWidth(1, 100);
    const wxArrayString names = Translated(
        {"Selected Loop", "PV Loops", "PVR lines", "ED,ES,Tau Points", "Ees vs Ea", "Average Loop"});
    for (size_t r = 0; r < rows; ++r) {
        const int row = static_cast<int>(r);
        m_trace_table->SetCellValue(row, 0, r < kDisplayRows ? names[r] : m_occlusions[r - kDisplayRows].m_name);
        m_trace_table->SetReadOnly(row, 1);
        m_trace_table->SetCellBackgroundColour(row, 1, m_trace_colours[r]);
    }
    m_trace_table->ForceRefresh();
    if (m_trace_table->GetParent())
        m_trace_table->GetParent()->Layout();
}

// ---------------------------------------------------------------------------------------------
// Settings record

void CPVLoopCalculationsDialog::LoadParameterData()
{
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    m_pressure_choice->Clear();
    m_volume_choice->Clear();
    m_ecg_choice->Clear();

    const std::vector<std::int32_t>& ids = m_calc_data.m_channels;
    const int pressure_id = ids.size() > 0 ? ids[0] : 0;
    const int volume_id = ids.size() > 1 ? ids[1] : 0;
    const int ecg_id = ids.size() > 3 ? ids[3] : -1;

    m_ecg_choice->Append(_("None"), IdData(kNoEcg));
    int pressure_at = -1, volume_at = -1, ecg_at = -1, i = 0;
    for (const auto& [id, title] : titles) {
        m_pressure_choice->Append(title, IdData(id));
        m_volume_choice->Append(title, IdData(id));
        m_ecg_choice->Append(title, IdData(id));
        if (id == pressure_id)
            pressure_at = i;
        if (id == volume_id)
            volume_at = i;
        if (id == ecg_id)
            ecg_at = i + 1;
        ++i;
    }
    const int count = static_cast<int>(titles.size());
    // An id that names no channel falls back to the first and the second channel (the only one
    // for both when the document has one).
    if (pressure_at < 0 && count > 0)
        pressure_at = 0;
    if (volume_at < 0 && count > 0)
        volume_at = std::min(1, count - 1);
    m_pressure_choice->SetSelection(pressure_at);
    m_volume_choice->SetSelection(volume_at);
    m_ecg_choice->SetSelection(ecg_at < 0 ? 0 : ecg_at);

    m_espvr_fit_choice->SetSelection(0);
    if (ids.size() >= 3 && (ids[2] == 0 || ids[2] == 1))
        m_espvr_fit_choice->SetSelection(ids[2]);
    if (m_calc_data.m_channels.size() < 4)
        m_calc_data.m_channels.resize(4, 0);

    const std::vector<double>& params = m_calc_data.m_params;
    m_ed_offset_spin->SetValue(0);
    int value = 0;
    if (CPVLoopSettings::StoredValue(params, CPVLoopSettings::TAU_LIMIT, 0, m_tau_limit_spin->GetMax(), value))
        m_tau_limit_spin->SetValue(value);
    if (CPVLoopSettings::StoredValue(params, CPVLoopSettings::ES_OFFSET, -kOffsetLimit, kOffsetLimit, value))
        m_es_offset_spin->SetValue(value);
    SelectStored(m_es_algorithm_choice, params, CPVLoopSettings::ES_ALGORITHM);
    if (CPVLoopSettings::StoredValue(params, CPVLoopSettings::USE_ECG, -1, 1, value))
        m_use_ecg_check->SetValue(value != 0);
    if (CPVLoopSettings::StoredValue(params, CPVLoopSettings::SENSITIVITY, CPVLoopDetection::kMinSensitivity,
                                     CPVLoopDetection::kMaxSensitivity, value))
        m_sensitivity_spin->SetValue(value);
    SelectStored(m_prsw_basis_choice, params, CPVLoopSettings::PRSW_BASIS);
    if (CPVLoopSettings::StoredValue(params, CPVLoopSettings::ED_OFFSET, -kOffsetLimit, kOffsetLimit, value))
        m_ed_offset_spin->SetValue(value);
    SelectStored(m_volume_units_choice, params, CPVLoopSettings::VOLUME_UNITS);
    ApplyUnitTexts();
    OnUpdateTableColumns();

    // Colours: a text that does not parse, and a row without text, keep the colour they had.
    const std::vector<wxString>& texts = m_calc_data.m_texts;
    for (size_t k = 0; k < texts.size() && k < m_trace_colours.size(); ++k) {
        wxColour colour;
        if (colour.Set(texts[k]) && colour.IsOk())
            m_trace_colours[k] = colour;
    }

    OnChChanged();

    if (m_raw_graph) {
        m_raw_graph->SetNumCursors(2, true, 1);
        if (m_pressure_channel) {
            long first = -1, second = -1;
            CDisplayChannel::GetCursorPosition(first, second);
            m_raw_graph->SetCursors(static_cast<float>(first), static_cast<float>(second));
        } else {
            m_raw_graph->SetCursors(0.3f * m_num_samples, 0.7f * m_num_samples);
        }
    }
    OnSetupDisplaySheet();
}

void CPVLoopCalculationsDialog::SaveParameterData()
{
    m_calc_data.m_texts.clear();
    for (const wxColour& colour : m_trace_colours)
        m_calc_data.m_texts.push_back(colour.GetAsString(wxC2S_HTML_SYNTAX));
}

CPVLoopSettings CPVLoopCalculationsDialog::SettingsFromControls() const
{
    CPVLoopSettings s;
    s.tau_limit = m_tau_limit_spin->GetValue();
    s.es_offset = m_es_offset_spin->GetValue();
    s.es_algorithm = std::max(m_es_algorithm_choice->GetSelection(), 0);
    s.use_ecg = m_use_ecg_check->GetValue() ? 1 : 0;
    s.sensitivity = m_sensitivity_spin->GetValue();
    s.prsw_basis = std::max(m_prsw_basis_choice->GetSelection(), 0);
    s.ed_offset = m_ed_offset_spin->GetValue();
    s.volume_units = std::max(m_volume_units_choice->GetSelection(), 0);
    return s;
}

void CPVLoopCalculationsDialog::ApplyUnitTexts()
{
    m_units = PVLoopUnitTexts(m_volume_units_choice ? m_volume_units_choice->GetSelection() : 0);
}

void CPVLoopCalculationsDialog::OnUnitsChanged(wxCommandEvent&)
{
    ApplyUnitTexts();
    OnUpdateTableColumns();
    OnRawDataChanged();
}

void CPVLoopCalculationsDialog::RaiseTauLimitMax(int bound)
{
    if (m_tau_limit_spin && bound > m_tau_limit_spin->GetMax())
        m_tau_limit_spin->SetRange(0, bound);
}

// ---------------------------------------------------------------------------------------------
// Channels and detection

int CPVLoopCalculationsDialog::SelectedId(const wxComboBox* choice)
{
    const int at = choice ? choice->GetSelection() : wxNOT_FOUND;
    if (at == wxNOT_FOUND)
        return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(choice->GetClientData(static_cast<unsigned>(at))));
}

void CPVLoopCalculationsDialog::OnPvChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

void CPVLoopCalculationsDialog::OnChecklistboxToggled(wxCommandEvent&)
{
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnChChanged()
{
    if (m_calc_data.m_channels.size() < 4)
        m_calc_data.m_channels.resize(4, 0);
    const auto find = [this](int id) -> CDisplayChannel* {
        if (!m_doc || id < 0)
            return nullptr;
        int key = id;
        return m_doc->FindDsplChannelByMappedIndex(key);
    };
    const int pressure_id = SelectedId(m_pressure_choice);
    const int volume_id = SelectedId(m_volume_choice);
    m_calc_data.m_channels[0] = pressure_id;
    m_calc_data.m_channels[1] = volume_id;
    m_pressure_channel = find(pressure_id);
    m_volume_channel = find(volume_id);
    const int ecg_id = SelectedId(m_ecg_choice);
    if (ecg_id == kNoEcg || ecg_id < 0) {
        m_ecg_channel = nullptr;
        m_calc_data.m_channels[3] = -1;
    } else {
        m_ecg_channel = find(ecg_id);
        m_calc_data.m_channels[3] = ecg_id;
    }
    if (!m_pressure_channel || !m_volume_channel)
        return;

    if (CDisplayChannel::p_display_settings) {
        const int minor = CDisplayChannel::p_display_settings->m_num_minor_divisions;
        m_x_axis->SetMinorGrid(minor, true);
        m_y_axis->SetMinorGrid(minor, true);
    }
    m_volume_ymax = m_volume_channel->GetYMax();
    m_volume_ymin = m_volume_channel->GetYMin();
    m_pressure_ymax = m_pressure_channel->GetYMax();
    m_pressure_ymin = m_pressure_channel->GetYMin();

    const int n = std::max(m_pressure_channel->GetSize(), 0);
    std::deque<float> pressure, volume, ecg;
    for (int i = 0; i < n; ++i) {
        pressure.push_back(static_cast<float>(m_pressure_channel->GetOfflineValueAtCursor(i)));
        volume.push_back(static_cast<float>(m_volume_channel->GetOfflineValueAtCursor(i)));
        if (m_ecg_channel)
            ecg.push_back(static_cast<float>(m_ecg_channel->GetOfflineValueAtCursor(i)));
    }
    m_detection.Load(std::move(pressure), std::move(volume), std::move(ecg), m_pressure_ymax, m_pressure_ymin,
                     m_volume_ymax, m_volume_ymin, CDisplayChannel::m_current_display_speed);
    m_num_samples = m_detection.Size();
    m_raw_samples = m_detection.RawPoints();

    if (m_auto_x[0]) {
        m_xy_scale[0] = m_volume_ymax;
        m_xy_scale[1] = m_volume_ymin;
    }
    if (m_auto_y[0]) {
        m_xy_scale[2] = m_pressure_ymax;
        m_xy_scale[3] = m_pressure_ymin;
    }
    if (m_raw_graph)
        m_raw_graph->UpdateData(m_raw_samples.data(), m_num_samples, 2, nullptr);
    m_recalc_pending = true;
}

void CPVLoopCalculationsDialog::OnRawDataChanged()
{
    m_recalc_pending = false;
    if (!m_pressure_channel || !m_volume_channel || m_pressure_channel == m_volume_channel ||
        m_raw_samples.empty())
        return;

    double first = -1.0, second = -1.0;
    if (m_raw_graph) {
        int mode = 0;
        std::vector<float> cursors;
        m_raw_graph->GetCursorLocations(mode, cursors);
        if (cursors.size() >= 2) {
            first = cursors[0];
            second = cursors[1];
        }
    }
    const CPVLoopSettings settings = SettingsFromControls();
    m_sensitivity = settings.sensitivity;
    const bool found = m_detection.Detect(first, second, settings);

    const double rate = m_detection.Rate();
    const int start = m_detection.SelectionStart();
    const int stop = m_detection.SelectionStop();
    if (rate > 0.0 && std::isfinite(rate)) {
        const double offset = start / rate;
        m_sel_start = CDisplayChannel::m_data_start_time +
                      wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(std::floor(offset * 1000.0)));
        m_sel_duration = (stop - start) / rate;
    } else {
        m_sel_start = CDisplayChannel::m_data_start_time;
        m_sel_duration = 0.0;
    }
    if (!found)
        return;

    m_row_values = m_detection.CycleValues();
    m_cycle_bounds = m_detection.CycleStarts();
    m_num_rows = m_detection.NumCycles();
    m_cycle_list->Clear();
    for (int i = 0; i < m_num_rows; ++i) {
        m_cycle_list->Append(wxString::Format(_("%d"), i + 1));
        m_cycle_list->Check(static_cast<unsigned>(i));
    }
    if (m_num_rows > 0)
        m_cycle_list->SetSelection(0);
    m_calc_data.m_params = settings.ToParams();
    m_graph_pending = true;
}

std::vector<bool> CPVLoopCalculationsDialog::IncludedLoops() const
{
    std::vector<bool> included(static_cast<size_t>(std::max(m_num_rows, 0)), false);
    if (m_cycle_list)
        for (unsigned i = 0; i < m_cycle_list->GetCount() && i < included.size(); ++i)
            included[i] = m_cycle_list->IsChecked(i);
    return included;
}

bool CPVLoopCalculationsDialog::IsShown(int entry) const
{
    return m_display_checklist && entry >= 0 && static_cast<unsigned>(entry) < m_display_checklist->GetCount() &&
           m_display_checklist->IsChecked(static_cast<unsigned>(entry));
}

void CPVLoopCalculationsDialog::UpdateGraph()
{
    m_graph_pending = false;
    const std::deque<float>& pressure = m_detection.PressureValues();
    const std::deque<float>& volume = m_detection.VolumeValues();
    if (pressure.empty() || volume.empty())
        return;
    if (m_calc_data.m_channels.size() < 4)
        m_calc_data.m_channels.resize(4, 0);
    m_calc_data.m_channels[2] = std::max(m_espvr_fit_choice->GetSelection(), 0);

    // The loops' inclusion, their points and the largest volumes of the included ones.
    const CPVScale scale = Scale();
    const std::vector<bool> included = IncludedLoops();
    m_loop_points.clear();
    int tau_bound = m_tau_limit_spin->GetMax();
    if (!m_row_values.empty() && m_row_values[0].size() > 11)
        m_esv_max = m_edv_max = m_row_values[0][11];
    for (int i = 0; i < m_num_rows && static_cast<size_t>(i + 1) < m_cycle_bounds.size(); ++i) {
        std::vector<double>& row = m_row_values[static_cast<size_t>(i)];
        if (row.size() < 39)
            continue;
        row[0] = included[static_cast<size_t>(i)] ? 1.0 : 0.0;
        if (!included[static_cast<size_t>(i)])
            continue;
        const size_t b = static_cast<size_t>(std::max(m_cycle_bounds[static_cast<size_t>(i)], 0));
        const size_t e = std::min(static_cast<size_t>(std::max(m_cycle_bounds[static_cast<size_t>(i) + 1], 0)),
                                  std::min(pressure.size(), volume.size()));
        for (size_t k = b; k < e; ++k)
            m_loop_points.push_back(scale.Normalise(volume[k], pressure[k]));
        const size_t fit_start = static_cast<size_t>(std::max(row[32], 0.0));
        if (fit_start < pressure.size()) {
            const double rise = pressure[fit_start] - row[4];
            if (std::isfinite(rise) && rise > tau_bound && rise < 1e6)
                tau_bound = static_cast<int>(rise);
        }
        m_esv_max = std::max(m_esv_max, row[11]);
        m_edv_max = std::max(m_edv_max, row[12]);
    }
    RaiseTauLimitMax(tau_bound);
    if (IsShown(SHOW_AVERAGE_LOOP))
        CalculateAverageLoop();
    CalculateMeanSd();

    // The PV loops and the average loop in the colours of the display sheet.
    m_graph_series.clear();
    m_series_colours.clear();
    m_series_styles.clear();
    if (IsShown(SHOW_PV_LOOPS)) {
        m_graph_series.push_back(&m_loop_points);
        m_series_colours.push_back(m_trace_colours[1]);
        m_series_styles.push_back(0);
    }
    if (IsShown(SHOW_AVERAGE_LOOP)) {
        m_graph_series.push_back(&m_avg_loop_points);
        m_series_colours.push_back(m_trace_colours[5]);
        m_series_styles.push_back(3);
    }
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
    m_x_axis->SetTitleAndScaling(_("Volume"), m_xy_scale[0], m_xy_scale[1], 0, 4, false, wxT("%4.2f"), *wxBLACK);
    m_y_axis->SetTitleAndScaling(_("Pressure"), m_xy_scale[2], m_xy_scale[3], 1, 4, false, wxT("%4.2f"), *wxBLACK);
}

void CPVLoopCalculationsDialog::CalculateAverageLoop()
{
    m_avg_loop_points = CPVAverageLoop::Calculate(m_detection.PressureValues(), m_detection.VolumeValues(),
                                                  m_cycle_bounds, IncludedLoops(), Scale());
}

// ---------------------------------------------------------------------------------------------
// Graph menu and scales

void CPVLoopCalculationsDialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    const char* const views[] = {"View PVLoops",      "View PRSW",         "View Max dp vs EDV", "View PVA vs EDV",
                                 "View PVA vs ESP",   "View E(t) vs Time", "View Markers"};
    for (int k = 0; k < 7; ++k)
        menu->Append(ID_VIEW_PVLOOPS + k, wxGetTranslation(wxString::FromUTF8(views[k])));
    menu->Append(ID_EXPORT_AVG_LOOP, _("Export Avg. Loop data"));
    menu->Append(ID_SET_X_SCALE, _("Set X axis Scale"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_X, _("AutoScale X axis"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

void CPVLoopCalculationsDialog::OnViewGraph(wxCommandEvent& event)
{
    m_graph_view = std::clamp(event.GetId() - ID_VIEW_PVLOOPS, 0, 6);
    m_graph_pending = true;
}

bool CPVLoopCalculationsDialog::GetRange(int kind, bool x_axis, double& max, double& min) const
{
    std::pair<double, double> range;
    if (kind == 0) {
        max = m_xy_scale[x_axis ? 0 : 2];
        min = m_xy_scale[x_axis ? 1 : 3];
        return true;
    }
    if (x_axis) {
        if (kind < 1 || kind > 4)
            return false;
        const bool vmax = kind == 1 && m_prsw_basis_choice && m_prsw_basis_choice->GetSelection() == 1;
        range = vmax ? m_prsw_vmax_x_range : m_x_range[kind];
    } else {
        if (kind < 1 || kind > 5)
            return false;
        range = m_y_range[kind == 4 ? 3 : kind];
    }
    max = range.first;
    min = range.second;
    return true;
}

void CPVLoopCalculationsDialog::StoreRange(int kind, bool x_axis, double max, double min)
{
    if (kind == 0) {
        m_xy_scale[x_axis ? 0 : 2] = max;
        m_xy_scale[x_axis ? 1 : 3] = min;
    } else if (x_axis && kind >= 1 && kind <= 4) {
        const bool vmax = kind == 1 && m_prsw_basis_choice && m_prsw_basis_choice->GetSelection() == 1;
        (vmax ? m_prsw_vmax_x_range : m_x_range[kind]) = {max, min};
    } else if (!x_axis && kind >= 1 && kind <= 5) {
        m_y_range[kind == 4 ? 3 : kind] = {max, min};
    }
}

void CPVLoopCalculationsDialog::OnSetXScale(wxCommandEvent&)
{
    const int kind = m_graph_view;
    if (kind >= 0 && kind <= 4)
        m_auto_x[kind] = false;
    double max = 5.0, min = -5.0;
    const bool stored = GetRange(kind, true, max, min);
    CSetScaleDlg dialog(this, 16450, _("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                        wxDEFAULT_DIALOG_STYLE);
    dialog.SetScale(max, min);
    if (dialog.ShowModal() == wxID_OK && stored && dialog.GetScale(max, min))
        StoreRange(kind, true, max, min);
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnSetYScale(wxCommandEvent&)
{
    const int kind = m_graph_view;
    if (kind >= 0 && kind <= 5)
        m_auto_y[kind] = false;
    if (kind == 3)
        m_auto_y[4] = false;
    double max = 5.0, min = -5.0;
    const bool stored = GetRange(kind, false, max, min);
    CSetScaleDlg dialog(this, 16450, _("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                        wxDEFAULT_DIALOG_STYLE);
    dialog.SetScale(max, min);
    if (dialog.ShowModal() == wxID_OK && stored && dialog.GetScale(max, min)) {
        StoreRange(kind, false, max, min);
        if (kind == 3 || kind == 4)
            m_auto_y[3] = m_auto_y[4] = false;
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    const int kind = m_graph_view;
    double max = 0.0, min = 0.0;
    if (m_x_axis && kind >= 0 && kind <= 4) {
        m_x_axis->GetScale(max, min);
        StoreRange(kind, true, max, min);
        m_auto_x[kind] = false;
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    const int kind = m_graph_view;
    double max = 0.0, min = 0.0;
    if (m_y_axis && kind >= 0 && kind <= 5) {
        m_y_axis->GetScale(max, min);
        StoreRange(kind, false, max, min);
        m_auto_y[kind] = false;
        if (kind == 3 || kind == 4)
            m_auto_y[3] = m_auto_y[4] = false;
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    const int kind = m_graph_view;
    if (kind >= 0 && kind <= 5)
        m_auto_x[kind] = true;
    // Without a volume channel the graph keeps its range.
    if (kind == 0 && m_volume_channel) {
        m_xy_scale[0] = m_volume_channel->GetYMax();
        m_xy_scale[1] = m_volume_channel->GetYMin();
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    const int kind = m_graph_view;
    if (kind >= 0 && kind <= 5)
        m_auto_y[kind] = true;
    if (kind == 3)
        m_auto_y[4] = true;
    if (kind == 0 && m_pressure_channel) {
        m_xy_scale[2] = m_pressure_channel->GetYMax();
        m_xy_scale[3] = m_pressure_channel->GetYMin();
    }
    m_graph_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Occlusion files and the average loop

bool CPVLoopCalculationsDialog::SaveText(const wxString& path, const std::string& text)
{
    const bool written = SafeSaveFile(path, [&text](wxOutputStream& out) {
        out.Write(text.data(), text.size());
        return out.LastWrite() == text.size();
    });
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), path));
    return written;
}

void CPVLoopCalculationsDialog::OnSaveOcclusionFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxT("OcclusionsSettings.tvxocc"), kOcclusionWildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName name(dialog.GetPath());
    name.SetExt(wxT("tvxocc"));
    bool written = false;
    {
        wxBusyCursor busy;
        CalculateAverageLoop();
        const COcclusionData record =
            PVLoopOcclusionRecord(m_espvr_text, m_edpvr_text, m_v0, m_esv_max, m_edv_max, m_fit_report_text,
                                  m_loop_points, m_avg_loop_points, Scale());
        written = record.WriteFile(name.GetFullPath());
    }
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), name.GetFullPath()));
}

void CPVLoopCalculationsDialog::UpdateOcclusionControls()
{
    const int selection = m_v0_source_choice->GetSelection();
    m_v0_source_choice->Clear();
    m_v0_source_choice->Append(wxGetTranslation(wxString::FromUTF8(kCurrentData)));
    for (const COcclusionData& record : m_occlusions)
        m_v0_source_choice->Append(record.m_name);
    m_v0_source_choice->SetSelection(
        selection >= 0 && static_cast<unsigned>(selection) < m_v0_source_choice->GetCount() ? selection : 0);

    const char* const suffixes[] = {":Loops", ":ESPVR", ":EDPVR", ":Avg"};
    for (size_t i = 0; i < m_occlusions.size(); ++i)
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned entry = static_cast<unsigned>(kDisplayEntries + 4 * i + k);
            const wxString text = m_occlusions[i].m_name + wxString::FromUTF8(suffixes[k]);
            if (entry < m_display_checklist->GetCount())
                m_display_checklist->SetString(entry, text);
            else
                m_display_checklist->Append(text);
        }
}

void CPVLoopCalculationsDialog::OnLoadOcclusionFile(wxCommandEvent&)
{
    m_use_occlusion = false;
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxString(), kOcclusionWildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        COcclusionData record;
        if (record.ReadFile(dialog.GetPath())) {
            m_occlusions.push_back(record);
            UpdateOcclusionControls();
            OnSetupDisplaySheet();
            SaveParameterData();
            m_graph_pending = true;
        } else {
            wxMessageBox(_("Error Loading Occlusion File"), _("Load Occlusion File"), wxOK, this);
        }
    }
    m_v0_source_choice->InvalidateBestSize();
    if (m_v0_source_choice->GetContainingSizer())
        m_v0_source_choice->GetContainingSizer()->Layout();
}

void CPVLoopCalculationsDialog::OnExportAvgLoop(wxCommandEvent&)
{
    if (!IsShown(SHOW_AVERAGE_LOOP))
        CalculateAverageLoop();
    const wxString wildcard = wxString::Format(wxT("%s | %s"), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxT("Avg_PVLOOP_Data"), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    wxBusyCursor busy;
    SaveText(path, CPVAverageLoop::ExportText(m_avg_loop_points, Scale(), CDisplayChannel::m_current_display_speed,
                                              dialog.GetFilterIndex() == 1 || FileKindFromPath(path) == FileKind::Csv));
}
