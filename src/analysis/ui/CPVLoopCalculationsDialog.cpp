/*
 * The dialog turns a pressure and a volume channel, with an optional ECG, into one row of results
 * per loop, fitted relations and seven graph views. OnChChanged copies the channels into
 * m_detection, OnRawDataChanged detects the loops between the strip's cursors and fills the rows,
 * and UpdateGraph passes the rows to m_relations and draws the view chosen by m_graph_view. Many
 * handlers only set m_recalc_pending or m_graph_pending to ask for these steps. The choices are
 * stored in m_calc_data, the axis ranges in m_xy_scale for the loop view and in m_ranges for the
 * others.
 */
#include "analysis/ui/CPVLoopCalculationsDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include <wx/button.h>
#include <wx/busyinfo.h>
#include <wx/button.h>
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

#include "analysis/ChannelUnits.h"
#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/FileKinds.h"
#include "common/HelpPages.h"
#include "common/NumberText.h"
#include "common/ResultLabels.h"
#include "common/SafeSave.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPVLoopCalculationsDialog, CCalculationsDialogBase);

namespace {

const wxChar kOcclusionWildcard[] = wxT("Tovix Occlusion file (*.tvxocc)|*.tvxocc");
const char* const kCurrentData = " Current Data ";

// The first entry is selected at once so that a filled choice always has a valid index. The
// channel choices are created empty and stay unselected until LoadParameterData fills them.
wxComboBox* NewChoice(wxWindow* parent, int id, const wxArrayString& items)
{
    auto* choice = new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, items, wxCB_READONLY);
    if (!items.IsEmpty())
        choice->SetSelection(0);
    return choice;
}

// The texts are looked up on each call, so they follow the language active when the controls are
// built.
wxArrayString Translated(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* t : texts)
        out.Add(wxGetTranslation(wxString::FromUTF8(t)));
    return out;
}

// The width the settings page gives its whole-number fields.
constexpr int kPvSpinWidth = 50;

// The id itself is stored in the pointer-sized client data; it points to nothing and must not be
// dereferenced or freed. Going through intptr_t keeps negative ids intact, and SelectedId reverses
// the cast.
void* IdData(int id)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// A choice's selection from a stored value, when the value names one of its entries.
void SelectStored(wxComboBox* choice, const std::vector<double>& params, int index)
{
    // The last entry's index is the upper bound: a choice of four entries accepts 0 to 3. For a
    // value that is refused, the selection stays as it was.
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

// Must run before Create: it sets the control pointers to null, and run later it would lose the
// controls already built.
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
    // Other methods use m_relations without testing it, so it has to exist from construction on.
    m_relations = std::make_unique<CPVLoopRelations>();
    m_occlusions.clear();
    m_ranges = CPVAxisRanges();
    m_occlusion_series.clear();
    m_et_curve.clear();
    m_avg_loop_points.clear();

    m_num_labels = ONLINE_PVLOOP_COLUMNS;
    m_short_labels = Online_PVLOOP_Short_Labels;
    m_long_labels = Online_PVLOOP_Long_Labels;
    // The label tables are used in place, but the units are copied, because ApplyUnitTexts
    // replaces them when the volume unit changes.
    m_units.assign(Online_PVLOOP_Units, Online_PVLOOP_Units + ONLINE_PVLOOP_COLUMNS);
    m_export_name = _("PVLoop Data");
    m_help_page = &PV_Algorithms;
    // EF, plPwr, EA, PVA, PE, efficiency and the four tau values hold -1 where a loop has none.
    for (int column : {15, 18, 19, 20, 21, 22, 23, 24, 25, 26})
        m_missing_params.set(static_cast<size_t>(column));
    m_title_prefix = _("PVLoop Calculations : ");
    m_num_rows = 0;
    m_num_samples = 0;
    m_recalc_pending = m_graph_pending = false;
    m_graph_view = 0;
    // One colour for each fixed row of the display table, in its order: selected loop, all loops,
    // PVR lines, points, Ees vs Ea, average loop. DrawPVLoopGraph picks them by the same indices.
    m_trace_colours = {*wxRED, *wxGREEN, *wxBLUE, *wxBLACK, *wxLIGHT_GREY, *wxBLUE};
}

// The display sheet and the stored colours come last: OnSetupDisplaySheet brings m_trace_colours
// to one entry per table row, and SaveParameterData then writes them into m_calc_data, so the
// record holds the default colours before a document is loaded.
bool CPVLoopCalculationsDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    BindEvents();
    // The asked size, where the window manager does not maximize.
    SetModuleOpeningSize(size.GetWidth() > 0 ? size : wxSize(800, 600));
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
    // The ECG check box shares the channel choices' handler: toggling it reloads the samples and
    // asks for a new detection, which reads the box in SettingsFromControls.
    Bind(wxEVT_CHECKBOX, &CPVLoopCalculationsDialog::OnPvChComboboxSelected, this, ID_USE_ECG);
    Bind(wxEVT_COMBOBOX, &CCalculationsDialogBase::OnCursorsChange, this, ID_ES_ALGORITHM);
    Bind(wxEVT_COMBOBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_ESPVR_FIT);
    Bind(wxEVT_COMBOBOX, &CPVLoopCalculationsDialog::OnPRSWGraphChanged, this, ID_PRSW_BASIS);
    Bind(wxEVT_COMBOBOX, &CPVLoopCalculationsDialog::OnOccIndexChanged, this, ID_V0_SOURCE);
    Bind(wxEVT_MENU, &CPVLoopCalculationsDialog::OnExportEmaxData, this, ID_EXPORT_EMAX);
    Bind(wxEVT_MENU, &CPVLoopCalculationsDialog::OnExportPVLoop, this, ID_EXPORT_PVLOOP);
    Bind(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, &CPVLoopCalculationsDialog::OnGraphDoubleClick, this, ID_XY_GRAPH);
    // One binding covers the whole range of view commands, so their ids must stay consecutive from
    // ID_VIEW_PVLOOPS to ID_VIEW_MARKERS.
    Bind(wxEVT_MENU, &CPVLoopCalculationsDialog::OnViewGraph, this, ID_VIEW_PVLOOPS, ID_VIEW_MARKERS);
    Bind(wxEVT_MENU, &CPVLoopCalculationsDialog::OnExportAvgLoop, this, ID_EXPORT_AVG_LOOP);
    Bind(wxEVT_BUTTON, &CPVLoopCalculationsDialog::OnLoadOcclusionFile, this, ID_LOAD_OCCLUSION);
    Bind(wxEVT_BUTTON, &CPVLoopCalculationsDialog::OnSaveOcclusionFile, this, ID_SAVE_OCCLUSION);
}

bool CPVLoopCalculationsDialog::UpdateDialogWithData(CPtlDocument* document)
{
    // The document is set first because LoadParameterData reads the channel titles through m_doc,
    // and OnChChanged looks the channels up there. Only the pointer is kept.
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
    // The ECG row has no unit choice; an empty label fills its third cell in the three-column
    // grid.
    grid->Add(label(channels, wxString()), 0, wxALL, 3);
    notebook->AddPage(channels, _("Channels"));

    // Settings
    auto* settings = new wxScrolledWindow(notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxSize(100, 100),
                                          wxHSCROLL | wxVSCROLL);
    settings->SetScrollRate(1, 1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(column);
    // Adds one line to the settings page: a label, the control and, if given, a text after it. The
    // labels are children of the page, so the control passed in has to be created with the same
    // parent.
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
    m_es_offset_spin = NewIntSpin(settings, ID_ES_OFFSET, -kOffsetLimit, kOffsetLimit, 0, kPvSpinWidth);
    row(_("Offset Calculated ES point by"), m_es_offset_spin);
    m_ed_offset_spin = NewIntSpin(settings, ID_ED_OFFSET, -kOffsetLimit, kOffsetLimit, 0, kPvSpinWidth);
    row(_("Offset Calculated ED point by"), m_ed_offset_spin);
    m_prsw_basis_choice = NewChoice(settings, ID_PRSW_BASIS, Translated({"EDV", "Vmax"}));
    row(_("Calculate PRSW using:"), m_prsw_basis_choice);
    m_tau_limit_spin = NewIntSpin(settings, ID_TAU_LIMIT, 0, kTauLimitMax, 5, kPvSpinWidth);
    row(_("Tau: Fit upto"), m_tau_limit_spin, _("mmHg above EDP"));
    m_sensitivity_spin =
        NewIntSpin(settings, ID_SENSITIVITY, CPVLoopDetection::kMinSensitivity, CPVLoopDetection::kMaxSensitivity, 4, kPvSpinWidth);
    row(_("Cycle Detection Threshold Sensitivity"), m_sensitivity_spin);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(settings, ID_LOAD_OCCLUSION, _("Load Occlusion Data")), 0, wxALL, 3);
    buttons->Add(new wxButton(settings, ID_SAVE_OCCLUSION, _("Save Occlusion Data")), 0, wxALL, 3);
    column->Add(buttons, 0, wxALL, 1);
    // Entry 0 stands for the current data. Each loaded occlusion record is added behind it, so
    // entry s belongs to m_occlusions[s - 1].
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
    // The loops, the ES and ED points and both PVR curves are shown from the start. Entries are
    // known by index only, so their order must agree with the SHOW_ constants passed to IsShown.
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
    // Resizing keeps the colours already chosen and gives each new occlusion row blue. It happens
    // even without a table, because the graph and SaveParameterData use the colours too.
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
        // The fixed rows come first and the loaded records after them: row kDisplayRows + 1 shows
        // the name of m_occlusions[1].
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

    // The slots of m_channels are fixed: 0 holds the pressure id, 1 the volume id, 2 the ESPVR fit
    // type and 3 the ECG id. A shorter record gives -1 for each id it lacks, so that id matches no
    // channel below.
    const std::vector<std::int32_t>& ids = m_calc_data.m_channels;
    const int pressure_id = ids.size() > 0 ? ids[0] : -1;
    const int volume_id = ids.size() > 1 ? ids[1] : -1;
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
        // The ECG list begins with "None", so its entries lie one further down than in the other
        // two lists: the third channel (i = 2) is entry 3.
        if (id == ecg_id)
            ecg_at = i + 1;
        ++i;
    }
    const int count = static_cast<int>(titles.size());
    // A pressure id that names no channel (or none stored) falls back to the first channel
    // recording a pressure, else the first channel; a volume id to the second channel (the only
    // one when the document has one).
    if (pressure_at < 0 && count > 0) {
        // FirstSuiting returns a channel id, which is turned into a list position. An id that is
        // not in the map makes find return end(), the distance equals count, and the check below
        // falls back to position 0.
        const int suiting = channelunits::FirstSuiting(m_doc, channelunits::Kind::Pressure);
        pressure_at = static_cast<int>(std::distance(titles.begin(), titles.find(suiting)));
        if (pressure_at >= count)
            pressure_at = 0;
    }
    if (volume_at < 0 && count > 0) {
        // The first channel recording a volume (not the pressure's), else the second channel.
        std::map<int, wxString> units;
        // Leaving the pressure's channel out of this map keeps the search from choosing the same
        // channel twice. With a single channel the fallback is min(1, 0) = 0, the pressure's own
        // position, and OnRawDataChanged then detects nothing.
        for (const auto& [id, title] : titles) {
            int key = id;
            const CDisplayChannel* channel = m_doc ? m_doc->FindDsplChannelByMappedIndex(key) : nullptr;
            if (channel && static_cast<int>(std::distance(titles.begin(), titles.find(id))) != pressure_at)
                units[id] = channel->GetUnitName();
        }
        const int suiting = channelunits::FirstSuiting(units, channelunits::Kind::Volume, false);
        volume_at = suiting >= 0 ? static_cast<int>(std::distance(titles.begin(), titles.find(suiting)))
                                 : std::min(1, count - 1);
    }
    // A document without channels leaves both positions at -1, which selects nothing.
    m_pressure_choice->SetSelection(pressure_at);
    m_volume_choice->SetSelection(volume_at);
    m_ecg_choice->SetSelection(ecg_at < 0 ? 0 : ecg_at);

    m_espvr_fit_choice->SetSelection(0);
    if (ids.size() >= 3 && (ids[2] == 0 || ids[2] == 1))
        m_espvr_fit_choice->SetSelection(ids[2]);
    // The record is padded only after the ids have been read. Padded earlier, a missing ECG id
    // would read as 0 and could select a channel with that id.
    if (m_calc_data.m_channels.size() < 4)
        m_calc_data.m_channels.resize(4, 0);

    const std::vector<double>& params = m_calc_data.m_params;
    m_ed_offset_spin->SetValue(0);
    int value = 0;
    // Each stored setting is applied only if StoredValue accepts it for the given range; otherwise
    // the control keeps what it shows. The upper bound here is the spin control's current maximum,
    // which RaiseTauLimitMax may have raised.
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

    // Setting selections from code sends no events, so the channels are loaded by a direct call,
    // after every setting is in place. The lines below depend on it: it sets m_pressure_channel
    // and m_num_samples.
    OnChChanged();

    if (m_raw_graph) {
        m_raw_graph->SetNumCursors(2, true, 1);
        if (m_pressure_channel) {
            long first = -1, second = -1;
            CDisplayChannel::GetCursorPosition(first, second);
            m_raw_graph->SetCursors(static_cast<float>(first), static_cast<float>(second));
        } else {
            // Without a pressure channel the cursors go to 30 and 70 percent of the samples: 300
            // and 700 of 1000.
            m_raw_graph->SetCursors(0.3f * m_num_samples, 0.7f * m_num_samples);
        }
    }
    OnSetupDisplaySheet();
}

// Writes one text per colour in HTML form, such as #FF0000 for red, which LoadParameterData parses
// back. The position in the list is the only link between a text and its row, so the order must
// not change.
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
    // A choice without a selection reports -1; the maximum with 0 turns that into the first entry,
    // here and for the other choices.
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
    // Without its choice the volume unit counts as entry 0, and without a volume channel the unit
    // name is empty, so this can run before either exists.
    m_units = PVLoopUnitTexts(m_volume_units_choice ? m_volume_units_choice->GetSelection() : 0,
                              m_volume_channel ? m_volume_channel->GetUnitName() : wxString());
}

// The unit texts are renewed before the columns that show them. Detection is then run directly,
// since the volume unit is one of the settings it is given.
void CPVLoopCalculationsDialog::OnUnitsChanged(wxCommandEvent&)
{
    ApplyUnitTexts();
    OnUpdateTableColumns();
    OnRawDataChanged();
}

// The maximum is only ever raised, so a value already entered stays within the range. UpdateGraph
// calls this with the bound that m_relations has found.
void CPVLoopCalculationsDialog::RaiseTauLimitMax(int bound)
{
    if (m_tau_limit_spin && bound > m_tau_limit_spin->GetMax())
        m_tau_limit_spin->SetRange(0, bound);
}

// ---------------------------------------------------------------------------------------------
// Channels and detection

int CPVLoopCalculationsDialog::SelectedId(const wxComboBox* choice)
{
    // No choice or no selection gives -1. A selected entry gives the id that IdData stored, not
    // its position in the list.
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
    // The ids are stored even when no channel is found for them, since the early return comes only
    // later.
    m_calc_data.m_channels[0] = pressure_id;
    m_calc_data.m_channels[1] = volume_id;
    m_pressure_channel = find(pressure_id);
    m_volume_channel = find(volume_id);
    const int ecg_id = SelectedId(m_ecg_choice);
    // "None" and a list without a selection are both stored as -1. LoadParameterData finds no
    // title for that id and selects "None" again.
    if (ecg_id == kNoEcg || ecg_id < 0) {
        m_ecg_channel = nullptr;
        m_calc_data.m_channels[3] = -1;
    } else {
        m_ecg_channel = find(ecg_id);
        m_calc_data.m_channels[3] = ecg_id;
    }
    if (!m_pressure_channel || !m_volume_channel)
        return;
    // Volumes, flows and energies in the volume channel's own unit where it is one of the two;
    // a unit the choice cannot name (litres, nanolitres) labels them itself, and the choice
    // has nothing to change then.
    const wxString volume_unit = m_volume_channel->GetUnitName();
    const int units = channelunits::VolumeUnitsChoice(volume_unit);
    wxString prefix;
    const bool own_unit = channelunits::OwnVolumeUnit(volume_unit, prefix);
    if (m_volume_units_choice) {
        // A volume channel with a unit of its own fixes the labels, so the choice is disabled.
        // Where the channel's unit is one that the choice offers, the choice is moved to it.
        m_volume_units_choice->Enable(!own_unit);
        if (units >= 0 && m_volume_units_choice->GetSelection() != units)
            m_volume_units_choice->SetSelection(units);
    }
    // The columns are rebuilt only if a unit text has really changed, not on each change of
    // channel.
    const std::vector<wxString> before = m_units;
    ApplyUnitTexts();
    if (m_units != before)
        OnUpdateTableColumns();

    ApplyDisplayMinorGrid();
    m_volume_ymax = m_volume_channel->GetYMax();
    m_volume_ymin = m_volume_channel->GetYMin();
    m_pressure_ymax = m_pressure_channel->GetYMax();
    m_pressure_ymin = m_pressure_channel->GetYMin();

    // The pressure channel decides the number of samples, and the other channels are read at the
    // same positions, so index i is the same moment in each queue. Without an ECG channel its
    // queue stays empty.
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
    // The points are kept in a member because the strip below is given a pointer into them.
    m_raw_samples = m_detection.RawPoints();

    // The loop view follows the channels' display ranges only while its autoscale flags are on. In
    // m_xy_scale, slots 0 and 1 are the X maximum and minimum, slots 2 and 3 those of Y.
    if (m_ranges.auto_x[0]) {
        m_xy_scale[0] = m_volume_ymax;
        m_xy_scale[1] = m_volume_ymin;
    }
    if (m_ranges.auto_y[0]) {
        m_xy_scale[2] = m_pressure_ymax;
        m_xy_scale[3] = m_pressure_ymin;
    }
    if (m_raw_graph)
        m_raw_graph->UpdateData(m_raw_samples.data(), m_num_samples, 2, nullptr);
    m_recalc_pending = true;
}

// The rows and their count are emptied before CalculateMeanSd, so that no average of the old loops
// remains. The pending redraw then reaches the branch of UpdateGraph that clears the curves.
void CPVLoopCalculationsDialog::ClearLoops()
{
    m_row_values.clear();
    m_cycle_bounds.clear();
    m_num_rows = 0;
    m_cycle_list->Clear();
    CalculateMeanSd();
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnRawDataChanged()
{
    // Cleared before anything can return, so a request that can't be met is not repeated until
    // something asks again. One channel chosen for both pressure and volume counts as having no
    // loops.
    m_recalc_pending = false;
    if (!m_pressure_channel || !m_volume_channel || m_pressure_channel == m_volume_channel ||
        m_raw_samples.empty()) {
        // No loops without two channels: the rows of an earlier choice do not stay.
        if (m_num_rows > 0 || !m_row_values.empty())
            ClearLoops();
        return;
    }

    // Both positions stay at -1 when the strip does not report two cursors, and go to Detect like
    // that.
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
        // The sample position becomes a time: sample 1500 at 1000 samples per second is 1.5 s,
        // added as 1500 ms. The fraction of a millisecond is dropped because wxTimeSpan counts
        // whole milliseconds.
        const double offset = start / rate;
        m_sel_start = CDisplayChannel::m_data_start_time +
                      wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(std::floor(offset * 1000.0)));
        m_sel_duration = (stop - start) / rate;
    } else {
        m_sel_start = CDisplayChannel::m_data_start_time;
        m_sel_duration = 0.0;
    }
    if (!found) {
        // A flat channel has no loop: the table of an earlier selection goes, and the status
        // says why.
        if (m_detection.FlatChannel() != CPVLoopDetection::Flat::None) {
            ClearLoops();
            if (m_status_text)
                m_status_text->SetLabel(m_detection.FlatText());
        }
        return;
    }

    // Rows, loop starts and count come from the same detection and must be replaced together:
    // UpdateGraph draws no loops if the number of rows differs from m_num_rows. The list is
    // rebuilt with each loop ticked, so earlier unticking is lost on a new detection.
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
    // Empty relaxation cells say why in the status line.
    if (m_status_text)
        m_status_text->SetLabel(m_detection.FitStatus());
    // The settings are stored only once loops were found, so a detection without a result leaves
    // the record as it was.
    m_calc_data.m_params = settings.ToParams();
    m_graph_pending = true;
}

std::vector<bool> CPVLoopCalculationsDialog::IncludedLoops() const
{
    // There is one flag per row. A row without a list entry counts as left out, and entries beyond
    // the rows are ignored.
    std::vector<bool> included(static_cast<size_t>(std::max(m_num_rows, 0)), false);
    if (m_cycle_list)
        for (unsigned i = 0; i < m_cycle_list->GetCount() && i < included.size(); ++i)
            included[i] = m_cycle_list->IsChecked(i);
    return included;
}

bool CPVLoopCalculationsDialog::IsShown(int entry) const
{
    // The index is tested before IsChecked, so an entry outside the list, or a list not yet built,
    // counts as not shown.
    return m_display_checklist && entry >= 0 && static_cast<unsigned>(entry) < m_display_checklist->GetCount() &&
           m_display_checklist->IsChecked(static_cast<unsigned>(entry));
}

// The samples and loop starts are passed as addresses of data owned by m_detection and this
// dialog, so the result must be used before the next load or detection changes them. The ticks,
// scale and choices are copied at the time of the call.
CPVLoopInput CPVLoopCalculationsDialog::RelationsInput() const
{
    CPVLoopInput in;
    in.pressure = &m_detection.PressureValues();
    in.volume = &m_detection.VolumeValues();
    in.ecg = &m_detection.EcgValues();
    in.ecg_max = m_detection.EcgMax();
    in.ecg_min = m_detection.EcgMin();
    in.starts = &m_cycle_bounds;
    in.included = IncludedLoops();
    in.selected = m_cycle_list ? m_cycle_list->GetSelection() : -1;
    for (int k = 0; k < kDisplayEntries; ++k)
        in.shown[static_cast<size_t>(k)] = IsShown(k);
    in.scale = Scale();
    in.rate = m_detection.Rate();
    in.quadratic = m_espvr_fit_choice->GetSelection() == 1;
    in.prsw_vmax = m_prsw_basis_choice->GetSelection() == 1;
    return in;
}

void CPVLoopCalculationsDialog::UpdateGraph()
{
    // Cleared first, so an early return does not leave the same request standing.
    m_graph_pending = false;
    if (m_detection.PressureValues().empty() || m_detection.VolumeValues().empty())
        return;
    if (m_calc_data.m_channels.size() < 4)
        m_calc_data.m_channels.resize(4, 0);
    // Slot 2 of the channel record holds the ESPVR fit type; it is stored here because OnChChanged
    // writes only the channel ids.
    m_calc_data.m_channels[2] = std::max(m_espvr_fit_choice->GetSelection(), 0);
    if (m_num_rows < 1 || m_row_values.size() != static_cast<size_t>(m_num_rows)) {
        // No loops of these channels: no curve of others stays on show.
        ShowSeries({}, {});
        SetAxes(AxisTitle(m_pressure_channel), {m_xy_scale[2], m_xy_scale[3]}, AxisTitle(m_volume_channel),
                {m_xy_scale[0], m_xy_scale[1]});
        return;
    }
    wxBusyCursor busy;

    // The selection's start, duration and stop head the report.
    const wxString time_format = wxT("%Y-%m-%d    %H:%M:%S.%l\n");
    wxString report = _("Selection Start: ") + m_sel_start.Format(time_format);
    report += _("Selection Duration:\t") + wxString::FromAscii(numtext::FormatG(m_sel_duration).c_str()) + _("\tsec\n");
    // Limits the duration before it is converted to an integer, since converting a NaN or a value
    // too large for the type is undefined. A duration of 12.5 s is then added as 12 s and 500 ms.
    const double duration = std::isfinite(m_sel_duration) ? std::clamp(m_sel_duration, -1e9, 1e9) : 0.0;
    const long long whole = static_cast<long long>(duration);
    const wxDateTime stop = m_sel_start + wxTimeSpan::Seconds(whole) +
                            wxTimeSpan::Milliseconds(static_cast<long long>((duration - whole) * 1000.0));
    report += _("Selection Stop: ") + stop.Format(time_format);

    const CPVLoopInput in = RelationsInput();
    // The callback gives m_relations access to two things that belong to the dialog: the maximum
    // of the tau limit control and the mean and SD of the rows.
    const CPVLoopRelations::Outcome outcome = m_relations->Update(m_row_values, in, m_ranges, report, [this] {
        RaiseTauLimitMax(m_relations->m_tau_bound);
        CalculateMeanSd();
    });
    // Empty cells say why in the status line: the relaxation fits', then PVA's.
    if (m_status_text) {
        wxString status = m_detection.FitStatus();
        // The separator is put in only when there is a fit message before it, so a lone message
        // does not begin with a semicolon.
        if (!m_relations->m_relation_status.empty())
            status += (status.empty() ? wxString() : wxString(wxT("; "))) + m_relations->m_relation_status;
        m_status_text->SetLabel(status);
    }
    if (outcome != CPVLoopRelations::COMPLETE) {
        // Loops without relations (or none at all): the graph shows what there is of these
        // channels, never the curves of the previous ones.
        DrawGraphView();
        return;
    }
    // Has to come before DrawGraphView, which plots m_avg_loop_points as it finds them. While the
    // average is not shown it is not kept up to date, so the export and the occlusion file
    // calculate it themselves.
    if (IsShown(SHOW_AVERAGE_LOOP))
        CalculateAverageLoop();
    m_info_text->SetValue(report);
    // Loop rows start at m_units_row, so loop 0 is that very row. With no loop selected (-1), or a
    // table that is too short, nothing is highlighted.
    const int row = m_units_row + in.selected;
    if (m_table && in.selected >= 0 && row < m_table->GetNumberRows()) {
        m_table->SelectRow(row);
        m_table->MakeCellVisible(row, 0);
    }
    DrawGraphView();
}

// Uses the loops ticked and the scale in force at this moment, so the result goes stale when
// either changes.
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
    // k serves both as the offset of the command id and as the view number in DrawGraphView, so
    // the order of the names must match the cases there.
    for (int k = 0; k < 7; ++k)
        menu->Append(ID_VIEW_PVLOOPS + k, wxGetTranslation(wxString::FromUTF8(views[k])));
    menu->Append(ID_EXPORT_EMAX, _("Export E(t) vs Time data"));
    menu->Append(ID_EXPORT_AVG_LOOP, _("Export Avg. Loop data"));
    menu->Append(ID_EXPORT_PVLOOP, _("Export PVLoop data"));
    menu->Append(ID_SET_X_SCALE, _("Set X axis Scale"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_X, _("AutoScale X axis"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

void CPVLoopCalculationsDialog::OnViewGraph(wxCommandEvent& event)
{
    // The marker view puts labelled cursors on this graph; they are removed before another view is
    // drawn.
    m_xy_graph->SetNumCursors(0, true, 1);
    // The offset from the first command is the view: ID_VIEW_PVLOOPS + 3 gives 3, PVA vs EDV. The
    // clamp keeps the value within the views that exist.
    m_graph_view = std::clamp(event.GetId() - ID_VIEW_PVLOOPS, 0, 6);
    DrawGraphView();
}

void CPVLoopCalculationsDialog::OnPRSWGraphChanged(wxCommandEvent&)
{
    // EDV and Vmax each have an X range of their own, so the PRSW view returns to autoscaling when
    // the basis changes.
    m_ranges.auto_x[1] = true;
    m_graph_pending = true;
}

// Finds the stored range of a view. View 0 uses m_xy_scale; the other views use m_ranges, where
// PRSW has a second X range for Vmax, and views 3 and 4 share one Y range because both plot PVA. X
// ranges exist for views 0 to 4 and Y ranges for 0 to 5; for the rest it returns false and leaves
// max and min unchanged.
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
        range = vmax ? m_ranges.prsw_vmax_x_range : m_ranges.x_range[kind];
    } else {
        if (kind < 1 || kind > 5)
            return false;
        range = m_ranges.y_range[kind == 4 ? 3 : kind];
    }
    max = range.first;
    min = range.second;
    return true;
}

// The counterpart of GetRange, which must use the same mapping, or a range would be read from one
// place and written to another. A view without a stored range is ignored.
void CPVLoopCalculationsDialog::StoreRange(int kind, bool x_axis, double max, double min)
{
    if (kind == 0) {
        m_xy_scale[x_axis ? 0 : 2] = max;
        m_xy_scale[x_axis ? 1 : 3] = min;
    } else if (x_axis && kind >= 1 && kind <= 4) {
        const bool vmax = kind == 1 && m_prsw_basis_choice && m_prsw_basis_choice->GetSelection() == 1;
        (vmax ? m_ranges.prsw_vmax_x_range : m_ranges.x_range[kind]) = {max, min};
    } else if (!x_axis && kind >= 1 && kind <= 5) {
        m_ranges.y_range[kind == 4 ? 3 : kind] = {max, min};
    }
}

void CPVLoopCalculationsDialog::OnSetXScale(wxCommandEvent&)
{
    const int kind = m_graph_view;
    // Turned off so that a range entered by hand is not replaced by an automatic one.
    if (kind >= 0 && kind <= 4)
        m_ranges.auto_x[kind] = false;
    double max = 5.0, min = -5.0;
    const bool stored = GetRange(kind, true, max, min);
    // An accepted answer is kept only for a view that has a stored range. The limits 5 and -5 are
    // merely what the question starts with when there is none.
    if (AskScale(max, min) && stored)
        StoreRange(kind, true, max, min);
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnSetYScale(wxCommandEvent&)
{
    const int kind = m_graph_view;
    if (kind >= 0 && kind <= 5)
        m_ranges.auto_y[kind] = false;
    if (kind == 3)
        m_ranges.auto_y[4] = false;
    double max = 5.0, min = -5.0;
    const bool stored = GetRange(kind, false, max, min);
    if (AskScale(max, min) && stored) {
        StoreRange(kind, false, max, min);
        // Views 3 and 4 share the PVA range, so both flags are turned off together; otherwise
        // autoscaling for one view could replace the range entered in the other.
        if (kind == 3 || kind == 4)
            m_ranges.auto_y[3] = m_ranges.auto_y[4] = false;
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    const int kind = m_graph_view;
    double max = 0.0, min = 0.0;
    // The time axes of views 5 and 6 have no stored X range, so a change there only causes a
    // redraw, which sets the axis again.
    if (m_x_axis && kind >= 0 && kind <= 4) {
        m_x_axis->GetScale(max, min);
        StoreRange(kind, true, max, min);
        m_ranges.auto_x[kind] = false;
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
        m_ranges.auto_y[kind] = false;
        if (kind == 3 || kind == 4)
            m_ranges.auto_y[3] = m_ranges.auto_y[4] = false;
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    const int kind = m_graph_view;
    if (kind >= 0 && kind <= 5)
        m_ranges.auto_x[kind] = true;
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
        m_ranges.auto_y[kind] = true;
    if (kind == 3)
        m_ranges.auto_y[4] = true;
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
    // The callback returns false when fewer bytes were written than the text holds, which makes a
    // partial write count as a failure and brings up the message below.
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
    // The extension is forced: a name entered as loops.txt is saved as loops.tvxocc.
    name.SetExt(wxT("tvxocc"));
    bool written = false;
    {
        // Lives in a block of its own so that the busy cursor is gone before an error message
        // appears.
        wxBusyCursor busy;
        // Calculated whether or not the average loop is shown, because UpdateGraph renews it only
        // when it is.
        CalculateAverageLoop();
        const COcclusionData record =
            PVLoopOcclusionRecord(m_relations->m_espvr_text, m_relations->m_edpvr_text, m_relations->m_v0, m_relations->m_esv_max, m_relations->m_edv_max, m_relations->m_fit_report_text,
                                  m_relations->m_loop_points, m_avg_loop_points, Scale());
        written = record.WriteFile(name.GetFullPath());
    }
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), name.GetFullPath()));
}

void CPVLoopCalculationsDialog::UpdateOcclusionControls()
{
    // Remembered as an index before the list is emptied. Records are only ever added at the end,
    // so the same index still names the same record afterwards.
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
            // Each record takes four entries behind the fixed ones: the EDPVR (k = 2) of the
            // second record (i = 1) is entry kDisplayEntries + 6. DrawPVLoopGraph undoes this with
            // a division and a remainder by 4, so the number and order of the suffixes are fixed.
            // Entries that exist are given their text again, and only those of a new record are
            // appended.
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
    m_relations->m_use_occlusion = false;
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxString(), kOcclusionWildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        COcclusionData record;
        if (record.ReadFile(dialog.GetPath())) {
            // The record is added first, since both updates below loop over m_occlusions.
            // OnSetupDisplaySheet then adds a colour for its row, which SaveParameterData has to
            // find in order to store it.
            m_occlusions.push_back(record);
            UpdateOcclusionControls();
            OnSetupDisplaySheet();
            SaveParameterData();
            m_graph_pending = true;
        } else {
            wxMessageBox(_("Error Loading Occlusion File"), _("Load Occlusion File"), wxOK, this);
        }
    }
    // The control remembers its best size, so it is told to measure again; a new record's name may
    // be wider than the entries before it.
    m_v0_source_choice->InvalidateBestSize();
    if (m_v0_source_choice->GetContainingSizer())
        m_v0_source_choice->GetContainingSizer()->Layout();
}

bool CPVLoopCalculationsDialog::AskExportPath(const wxString& name, wxString& path, bool& comma)
{
    const wxString wildcard = wxString::Format(wxT("%s | %s"), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog dialog(this, _("Choose a file"), wxString(), name, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    // Either sign of a comma-separated file is enough: the second filter chosen, or a path whose
    // extension says so. On Cancel neither `path` nor `comma` is changed.
    comma = dialog.GetFilterIndex() == 1 || FileKindFromPath(path) == FileKind::Csv;
    return true;
}

void CPVLoopCalculationsDialog::OnExportAvgLoop(wxCommandEvent&)
{
    // If the average loop is shown, UpdateGraph has already calculated it; otherwise the points
    // could be missing or out of date.
    if (!IsShown(SHOW_AVERAGE_LOOP))
        CalculateAverageLoop();
    wxString path;
    bool comma = false;
    if (!AskExportPath(wxT("Avg_PVLOOP_Data"), path, comma))
        return;
    wxBusyCursor busy;
    SaveText(path, CPVAverageLoop::ExportText(m_avg_loop_points, Scale(), CDisplayChannel::m_current_display_speed,
                                              comma));
}

void CPVLoopCalculationsDialog::OnExportEmaxData(wxCommandEvent&)
{
    wxString path;
    bool comma = false;
    if (!AskExportPath(wxT("EMax_Export_Data"), path, comma))
        return;
    wxBusyCursor busy;
    // Writes the values of the last update of m_relations; nothing is recalculated for the export.
    SaveText(path, PVLoopEtExportText(m_relations->m_et_values, CDisplayChannel::m_current_display_speed, comma));
}

void CPVLoopCalculationsDialog::OnExportPVLoop(wxCommandEvent&)
{
    wxString path;
    bool comma = false;
    if (!AskExportPath(wxT("Selected_PVLOOP_Data"), path, comma))
        return;
    wxBusyCursor busy;
    SaveText(path, CPVAverageLoop::ExportText(m_relations->m_loop_points, Scale(),
                                              CDisplayChannel::m_current_display_speed, comma,
                                              "Selected PV Loops Export \n"));
}

// ---------------------------------------------------------------------------------------------
// Source of V0 and loop selection on the graph

void CPVLoopCalculationsDialog::OnOccIndexChanged(wxCommandEvent&)
{
    const int s = m_v0_source_choice->GetSelection();
    // Entry 0, no selection and an index past the records all mean the current data, and the
    // choice is put back to entry 0 to show it.
    if (s <= 0 || static_cast<size_t>(s) > m_occlusions.size()) {
        m_relations->m_use_occlusion = false;
        m_v0_source_choice->SetSelection(0);
    } else {
        const COcclusionData& record = m_occlusions[static_cast<size_t>(s - 1)];
        m_relations->m_edpvr_text = record.m_edpvr;
        m_relations->m_espvr_text = record.m_espvr;
        m_relations->m_fit_report_text = record.m_display_text;
        // The stored equations are parsed again, so that the parsers and the texts shown come from
        // the same record.
        CPVLoopRelations::ParseRelation(m_relations->m_espvr_parser, record.m_espvr);
        CPVLoopRelations::ParseRelation(m_relations->m_edpvr_parser, record.m_edpvr);
        m_relations->m_edpvr_amplitude = CPVLoopRelations::AmplitudeOf(record.m_edpvr);
        // A record without a usable V0 still supplies its curves, while m_v0 keeps its present
        // value.
        if (record.m_v0_intercept == CPVLoopRelations::kNoV0 || !std::isfinite(record.m_v0_intercept))
            wxMessageBox(_("No V0 saved in file, using current V0"), _("Invalid V0"), wxOK, this);
        else
            m_relations->m_v0 = record.m_v0_intercept;
        m_relations->m_use_occlusion = true;
    }
    m_graph_pending = true;
}

void CPVLoopCalculationsDialog::OnGraphDoubleClick(wxCommandEvent&)
{
    if (!m_pressure_channel || !m_volume_channel || !m_xy_graph)
        return;
    float mx = 0.0f, my = 0.0f;
    m_xy_graph->GetMousePosition(mx, my);
    // LoopAt gets the same input as the relations, so ticks, scale and display choices are those
    // on show. A negative result means that no loop was hit, and the selection stays.
    const int loop = CPVLoopRelations::LoopAt(RelationsInput(), mx, my);
    if (loop < 0)
        return;
    // Selecting from code sends no event, so the redraw is requested by hand; RelationsInput then
    // reads the new selection from the list.
    m_cycle_list->SetSelection(loop);
    m_graph_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Views

wxString CPVLoopCalculationsDialog::AxisTitle(const CDisplayChannel* channel)
{
    return channel ? wxString::Format(wxT("%s (%s)"), channel->GetTitle(), channel->GetUnitName()) : wxString();
}

// The dialog keeps the list of pointers, not the points, so the vectors must be members that
// outlive the call, never locals. Null entries are allowed and hold their place.
void CPVLoopCalculationsDialog::ShowSeries(std::vector<std::vector<CRealPoint>*> series, std::vector<wxColour> colours)
{
    m_graph_series = std::move(series);
    m_series_colours = std::move(colours);
    // The style depends on the position: slot 0 gets 0, slot 1 gets 1 and later slots get 2, so
    // five series have 0, 1, 2, 2, 2. This is why views without a second series pass a null
    // pointer there instead of moving the others up.
    m_series_styles.assign(m_graph_series.size(), 2);
    if (!m_series_styles.empty())
        m_series_styles[0] = 0;
    if (m_series_styles.size() > 1)
        m_series_styles[1] = 1;
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
}

void CPVLoopCalculationsDialog::SetAxes(const wxString& y_title, const CPVRange& y, const wxString& x_title,
                                        const CPVRange& x, const wxString& format)
{
    // A CPVRange holds the maximum first and the minimum second.
    m_y_axis->SetTitleAndScaling(y_title, y.first, y.second, 1, 5, false, format, *wxBLACK);
    m_x_axis->SetTitleAndScaling(x_title, x.first, x.second, 0, 5, false, format, *wxBLACK);
}

void CPVLoopCalculationsDialog::DrawGraphView()
{
    switch (m_graph_view) {
    case 0: DrawPVLoopGraph(); break;
    case 1: DrawPRSWGraph(); break;
    case 2: DrawMaxdPEDVGraph(); break;
    case 3: DrawPVAEDVGraph(); break;
    case 4: DrawPVAESPGraph(); break;
    case 5: DrawEmaxGraph(); break;
    case 6: DrawLocationGraph(); break;
    default: break;
    }
}

void CPVLoopCalculationsDialog::DrawPVLoopGraph()
{
    CPVLoopRelations& r = *m_relations;
    // A row without a colour is drawn in blue, the same default that OnSetupDisplaySheet gives to
    // new rows.
    const auto colour = [this](size_t row) { return row < m_trace_colours.size() ? m_trace_colours[row] : *wxBLUE; };
    std::vector<std::vector<CRealPoint>*> series = {&r.m_marker_points,
                                                    r.m_ees_ea_line.empty() ? nullptr : &r.m_ees_ea_line};
    std::vector<wxColour> colours = {colour(3), colour(4)};

    // The checked parts of the loaded occlusion records, built before their addresses are taken.
    const CPVScale scale = Scale();
    std::vector<size_t> records;
    m_occlusion_series.clear();
    const unsigned count = m_display_checklist ? m_display_checklist->GetCount() : 0;
    for (unsigned item = kDisplayEntries; item < count; ++item) {
        // Entry kDisplayEntries + 6 gives record 1 (6 / 4) and part 2 (6 % 4), the EDPVR of the
        // second record, as UpdateOcclusionControls has laid them out.
        const size_t k = (item - kDisplayEntries) / 4;
        if (!m_display_checklist->IsChecked(item) || k >= m_occlusions.size())
            continue;
        m_occlusion_series.push_back(
            CPVLoopRelations::OcclusionSeries(m_occlusions[k], static_cast<int>((item - kDisplayEntries) % 4), scale));
        records.push_back(k);
    }
    // Addresses are taken only now because push_back may move the vectors to new storage and leave
    // earlier pointers dangling. `records` remembers which record each curve belongs to, and with
    // it the colour row.
    for (size_t i = 0; i < m_occlusion_series.size(); ++i) {
        series.push_back(&m_occlusion_series[i]);
        colours.push_back(colour(kDisplayRows + records[i]));
    }
    if (IsShown(SHOW_PV_LOOPS)) {
        series.push_back(&r.m_loop_points);
        colours.push_back(colour(1));
        series.push_back(&r.m_sel_loop_points);
        colours.push_back(colour(0));
    }
    if (IsShown(SHOW_ESPVR)) {
        series.push_back(&r.m_espvr_curve);
        colours.push_back(colour(2));
    }
    if (IsShown(SHOW_EDPVR)) {
        series.push_back(&r.m_edpvr_curve);
        colours.push_back(colour(2));
    }
    if (IsShown(SHOW_AVERAGE_LOOP)) {
        series.push_back(&m_avg_loop_points);
        colours.push_back(colour(5));
    }
    ShowSeries(std::move(series), std::move(colours));
    SetAxes(AxisTitle(m_pressure_channel), {m_xy_scale[2], m_xy_scale[3]}, AxisTitle(m_volume_channel),
            {m_xy_scale[0], m_xy_scale[1]});
}

void CPVLoopCalculationsDialog::DrawRegressionView(std::vector<CRealPoint>& points, std::vector<CRealPoint>& line,
                                                   const wxString& y_title, const CPVRange& y, const wxString& x_title,
                                                   const CPVRange& x)
{
    // Points go in slot 0 and the fitted line in slot 2, with slot 1 held empty, so that each gets
    // the style ShowSeries assigns to its position.
    ShowSeries({&points, nullptr, &line}, {*wxBLACK, *wxLIGHT_GREY, *wxBLUE});
    SetAxes(y_title, y, x_title, x);
}

void CPVLoopCalculationsDialog::DrawPRSWGraph()
{
    const wxString unit = m_volume_channel ? m_volume_channel->GetUnitName() : wxString();
    const bool vmax = m_prsw_basis_choice->GetSelection() == 1;
    const bool millilitres = m_volume_units_choice->GetSelection() == 1;
    wxString prefix;
    // A unit that belongs to the channel itself takes precedence over the choice of uL or mL. Trim
    // changes the string it is called on, so it works on a copy of the constant `unit`.
    const wxString title = channelunits::OwnVolumeUnit(unit, prefix)
                               ? wxString::Format(_("SW (mmHg*%s)"), wxString(unit).Trim(true).Trim(false))
                               : (millilitres ? _("SW (mmHg*mL)") : _("SW (mmHg*uL)"));
    DrawRegressionView(m_relations->m_prsw_points, m_relations->m_prsw_line, title, m_ranges.y_range[1],
                       wxString::Format(vmax ? _("V Max (%s)") : _("EDV (%s)"), unit),
                       vmax ? m_ranges.prsw_vmax_x_range : m_ranges.x_range[1]);
}

void CPVLoopCalculationsDialog::DrawMaxdPEDVGraph()
{
    const wxString unit = m_volume_channel ? m_volume_channel->GetUnitName() : wxString();
    DrawRegressionView(m_relations->m_maxdp_points, m_relations->m_maxdp_line, _("Max. dPdt"), m_ranges.y_range[2],
                       wxString::Format(_("EDV (%s)"), unit), m_ranges.x_range[2]);
}

void CPVLoopCalculationsDialog::DrawPVAEDVGraph()
{
    const wxString unit = m_volume_channel ? m_volume_channel->GetUnitName() : wxString();
    DrawRegressionView(m_relations->m_pva_edv_points, m_relations->m_pva_edv_line, _("PVA"), m_ranges.y_range[3],
                       wxString::Format(_("EDV (%s)"), unit), m_ranges.x_range[3]);
}

void CPVLoopCalculationsDialog::DrawPVAESPGraph()
{
    const wxString unit = m_pressure_channel ? m_pressure_channel->GetUnitName() : wxString();
    // Y range 3 is used on purpose, as in DrawPVAEDVGraph: both views plot PVA. Only the X range,
    // number 4, is this view's own.
    DrawRegressionView(m_relations->m_pva_esp_points, m_relations->m_pva_esp_line, _("PVA"), m_ranges.y_range[3],
                       wxString::Format(_("ESP (%s)"), unit), m_ranges.x_range[4]);
}

void CPVLoopCalculationsDialog::DrawEmaxGraph()
{
    const CPVLoopRelations& r = *m_relations;
    if (m_ranges.auto_y[5])
        m_ranges.y_range[5] = CPVLoopRelations::EtAxisRange(r.m_emax, r.m_emin);
    const CPVRange& range = m_ranges.y_range[5];
    const double extent = range.first - range.second;
    m_et_curve.clear();
    const size_t n = r.m_et_values.size();
    // The curve is scaled to fractions of the axes: with 200 values, number 50 lies at x = 0.25,
    // and in a range from 0 to 4 a value of 1 lies at y = 0.25. Values that are not finite are
    // skipped, and a zero or non-finite extent leaves the curve empty instead of dividing by it.
    for (size_t k = 0; k < n && extent != 0.0 && std::isfinite(extent); ++k)
        if (std::isfinite(r.m_et_values[k]))
            m_et_curve.emplace_back(static_cast<double>(k) / n, (r.m_et_values[k] - range.second) / extent);
    ShowSeries({nullptr, nullptr, &m_et_curve}, {*wxBLACK, *wxLIGHT_GREY, *wxBLUE});
    const double rate = m_detection.Rate();
    // The X axis is labelled in milliseconds: 200 points at 1000 per second read 0 to 200. Without
    // a valid rate both ends are 0.
    SetAxes(_("E(t)"), range, _("Time from ED (msec)"), {rate > 0.0 ? r.m_et_points * 1000.0 / rate : 0.0, 0.0});
}

void CPVLoopCalculationsDialog::DrawLocationGraph()
{
    CPVLoopRelations& r = *m_relations;
    // The first two slots are empty so that each trace gets the style of the later positions. The
    // ECG is added only if a channel is chosen, together with its colour, which keeps the two
    // lists equally long.
    std::vector<std::vector<CRealPoint>*> series = {nullptr, nullptr, &r.m_sel_pressure_trace,
                                                    &r.m_sel_volume_trace};
    std::vector<wxColour> colours = {*wxLIGHT_GREY, *wxLIGHT_GREY, *wxRED, *wxBLUE};
    if (m_ecg_channel) {
        series.push_back(&r.m_sel_ecg_trace);
        colours.push_back(*wxBLACK);
    }
    ShowSeries(std::move(series), std::move(colours));
    const double rate = m_detection.Rate();
    // Converts the time axis from samples to milliseconds: at 500 samples per second one sample is
    // 2 ms, so 100 to 300 samples read 200 to 600 ms.
    const double ms = rate > 0.0 ? 1000.0 / rate : 0.0;
    SetAxes(AxisTitle(m_pressure_channel), {m_xy_scale[2], m_xy_scale[3]}, _("Time"),
            {r.m_time_axis_max * ms, r.m_time_axis_min * ms}, wxT("%4.2f"));
    std::vector<wxString> labels = r.m_marker_labels;
    // Places the labelled markers as cursors over the traces. Their limit is in samples, like
    // m_time_axis_max, not in the milliseconds shown on the axis.
    m_xy_graph->SetNumCursors(1, r.m_marker_x, static_cast<int>(r.m_time_axis_max), labels, false, r.m_marker_y);
}
