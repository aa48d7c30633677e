/*
 * Runs the metabolic calculation dialog in two variants chosen by m_mode, with 0 selecting one set
 * of columns, units and graphs and other values the second. The controls are exchanged with the
 * calculation record through CMetabolicSetup::Values: LoadParameterData fills them when a document
 * is set, and SaveParameterData writes them back. Calculate leads to OnChChanged, which saves the
 * controls, obtains rows from the document, corrects them and hands them to OnRawDataChanged for
 * the ranges, segment list and summary. Graphs are built by CMetabolicGraphData from those stored
 * rows and shown by ShowPlot. The setup controls must exist before values are read, and m_btps,
 * m_litres and m_unit_note must be current before rows or status texts are made.
 */
#include "analysis/ui/CMetabolicCalculationsDialog.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "analysis/ChannelUnits.h"
#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/LeastSize.h"
#include "dsp/GasReading.h"
#include "graphs/CYaxisData.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CSheet.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMetabolicCalculationsDialog, CCalculationsDialogBase);

namespace {

// A pair of description and pattern in the form wxFileDialog expects. It is translated where it is
// used, because the language may not be set yet when constants are initialised.
const wxChar kSubjectWildcard[] = wxT("Tovix Subject file (*.tvxsub)|*.tvxsub");

// Gives 0 for a missing combo and for one without a selection, where GetSelection returns -1, so
// the value can be stored and later passed back to SetSelection as a valid index.
int Selection(const wxComboBox* combo)
{
    return combo ? std::max(0, combo->GetSelection()) : 0;
}

} // namespace

// Leaves the controls null; Create has to be called before the dialog is used.
CMetabolicCalculationsDialog::CMetabolicCalculationsDialog()
{
    m_mode = 0;
    Init();
}

// m_mode has to be set before Init, which picks the label and unit tables by it, and both have to
// be done before Create builds the controls.
CMetabolicCalculationsDialog::CMetabolicCalculationsDialog(wxWindow* parent, int mode, wxWindowID id,
                                                           const wxString& caption, const wxPoint& pos,
                                                           const wxSize& size, long style)
{
    m_mode = mode;
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Brings the members to the state before any controls or results exist. The null pointers matter:
// SaveParameterData and OnChChanged test m_age to learn whether the controls have been built.
void CMetabolicCalculationsDialog::Init()
{
    m_notebook = nullptr;
    std::fill(std::begin(m_channel_combos), std::end(m_channel_combos), nullptr);
    m_name = m_protocol = nullptr;
    m_age = m_average = m_height = m_weight = nullptr;
    m_sex = m_height_units = m_weight_units = nullptr;
    m_insp_o2 = m_insp_co2 = m_flow_rate = nullptr;
    m_flow_rate_label = m_status_label = nullptr;
    m_x_choice = nullptr;
    m_custom_sheet = nullptr;
    m_report_text = nullptr;

    const bool breaths = m_mode == 0;
    m_num_labels = breaths ? ONLINE_MB_COLUMNS : ONLINE_MC_COLUMNS;
    m_short_labels = breaths ? Online_MB_Short_Labels : Online_MC_Short_Labels;
    m_long_labels = breaths ? Online_MB_Long_Labels : Online_MC_Long_Labels;
    // The units are copied, unlike the labels, because OnChChanged replaces them when the volume
    // channel is measured in another unit.
    const wxString* units = breaths ? Online_MB_Units : Online_MC_Units;
    m_units.assign(units, units + m_num_labels);
    m_help_page = breaths ? &MB_Algorithms : &MC_Algorithms;
    m_export_name = _("Metabolic Data");
    m_title_prefix.clear();
    m_show_raw_data = false;

    // Neutral values until the first calculation, which sets the BTPS factor from the volume
    // channel's settings and the litre factor from its unit.
    m_btps = CMetabolicSetup::DEFAULT_BTPS;
    m_litres = 1.0;
    m_unit_note.clear();
    m_insp_o2_value = m_insp_co2_value = m_weight_kg = 0.0;
    m_heart_rate_id = m_energy_id = CMetabolicSetup::NONE;
    m_ranges = CMetabolicSetup::Ranges();
    m_graph_number = 0;
    m_pick_column = 1;
    m_custom_colours.clear();
    for (std::vector<CRealPoint>& points : m_points)
        points.clear();
}

bool CMetabolicCalculationsDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                          const wxPoint& pos, const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    FinishModuleLayout(size);
    m_y_axis->ShowMenu(false);
    m_x_axis->ShowMenu(false);

    // In spite of its name this handler answers the Calculate button. No handler is bound here to
    // the channel choices, so picking another channel does not start a calculation by this
    // binding.
    Bind(wxEVT_BUTTON, &CMetabolicCalculationsDialog::OnMBChComboboxSelected, this, ID_CALCULATE);
    Bind(wxEVT_BUTTON, &CMetabolicCalculationsDialog::OnPlotCustomGraph, this, ID_PLOT);
    Bind(wxEVT_BUTTON, &CMetabolicCalculationsDialog::OnLoadSubject, this, ID_LOAD_SUBJECT);
    Bind(wxEVT_BUTTON, &CMetabolicCalculationsDialog::OnSaveSubject, this, ID_SAVE_SUBJECT);
    // One handler serves the whole id range; OnViewGraph finds the graph number from the distance
    // to ID_VIEW_FIRST.
    Bind(wxEVT_MENU, &CMetabolicCalculationsDialog::OnViewGraph, this, ID_VIEW_FIRST, ID_VIEW_LAST);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CMetabolicCalculationsDialog::OnPageChanged, this, ID_NOTEBOOK);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CMetabolicCalculationsDialog::OnCustomYAxisDoubleClick, this,
         ID_CUSTOM_SHEET);
    Bind(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, &CMetabolicCalculationsDialog::OnGraphDoubleClick, this, ID_XY_GRAPH);
    return true;
}

// Builds the setup notebook and, beside it, the segment list. The controls get default values
// here, but the channel and variable choices stay empty until UpdateDialogWithData supplies a
// document.
void CMetabolicCalculationsDialog::CreateSetupPanelControls()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_setup_panel->SetSizer(row);
    m_notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK);
    row->Add(m_notebook, 1, wxEXPAND | wxALL, 3);
    auto* list_column = new wxBoxSizer(wxVERTICAL);
    row->Add(list_column, 0, wxEXPAND | wxALL, 3);
    list_column->Add(new wxStaticText(m_setup_panel, wxID_STATIC, _("Segments\nSelected")), 0, wxALL, 3);
    // Two states live in this list: the check marks, all set after a calculation, and the single
    // selection, which a double click on the graph moves.
    m_cycle_list = new wxCheckListBox(m_setup_panel, ID_CYCLE_LIST, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                      wxLB_SINGLE | wxLB_ALWAYS_SB);
    list_column->Add(m_cycle_list, 1, wxEXPAND | wxALL, 3);

    const wxSize spin_size(75, -1);
    const auto label = [](wxWindow* page, wxFlexGridSizer* grid, const wxString& text) {
        grid->Add(new wxStaticText(page, wxID_STATIC, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    };
    // Selecting the first item only when there is one lets the channel choices start empty.
    const auto read_only_combo = [](wxWindow* page, int id, const wxArrayString& items) {
        auto* combo = new wxComboBox(page, id, items.empty() ? wxString() : items[0], wxDefaultPosition,
                                     wxDefaultSize, items, wxCB_READONLY);
        if (!items.empty())
            combo->SetSelection(0);
        return combo;
    };

    // "Channels"
    auto* channels = new wxPanel(m_notebook, ID_CHANNELS_PAGE);
    auto* channel_grid = new wxFlexGridSizer(2, 2, 2);
    channels->SetSizer(channel_grid);
    // The table sets the order on the page only. Each combo is stored under its role, so rows can
    // be moved here without changing what ReadControls and WriteControls read. The texts stay
    // untranslated until the label is made.
    const struct
    {
        CMetabolicSetup::Role role;
        int id;
        const char* text;
    } roles[] = {{CMetabolicSetup::CO2, ID_CO2_CHANNEL, "CO2 Channel"},
                 {CMetabolicSetup::O2, ID_O2_CHANNEL, "O2 Channel"},
                 {CMetabolicSetup::VOLUME, ID_VOLUME_CHANNEL, "Volume Channel"},
                 {CMetabolicSetup::HEART_RATE, ID_HEART_RATE_CHANNEL, "Heart rate Channel"},
                 {CMetabolicSetup::ENERGY, ID_ENERGY_CHANNEL, "Energy Channel"}};
    for (const auto& r : roles) {
        label(channels, channel_grid, wxGetTranslation(r.text));
        m_channel_combos[r.role] = read_only_combo(channels, r.id, wxArrayString());
        channel_grid->Add(m_channel_combos[r.role], 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }
    m_notebook->AddPage(channels, _("Channels"));

    // "Settings": the subject's values scroll; Calculate and the status line stay in view below
    // them at any size of the window.
    auto* settings_page = new wxPanel(m_notebook, ID_SETTINGS_PAGE);
    auto* settings_column = new wxBoxSizer(wxVERTICAL);
    settings_page->SetSizer(settings_column);
    // Only the subject's values are children of the scrolled window. The action row is added to
    // the page itself, which is why it does not scroll away.
    auto* settings = new wxScrolledWindow(settings_page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxHSCROLL);
    settings_column->Add(settings, 1, wxEXPAND);
    settings->SetScrollRate(1, 1);
    auto* grid = new wxFlexGridSizer(2, 2, 2);
    settings->SetSizer(grid);
    grid->Add(new wxButton(settings, ID_LOAD_SUBJECT, _("Load Subject")), 0, wxALL, 3);
    grid->Add(new wxButton(settings, ID_SAVE_SUBJECT, _("Save Subject")), 0, wxALL, 3);
    const auto int_spin = [&](int id, int lo, int hi, int value) {
        auto* spin = NewIntSpin(settings, id, lo, hi, value, spin_size.x);
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return spin;
    };
    // The range is replaced before the value is set, so the value meets its own limits and not the
    // 0 to 1000 given to the constructor.
    const auto real_spin = [&](int id, double lo, double hi, double value, double step) {
        auto* spin = new CFloatSpin(settings, id, wxEmptyString, wxDefaultPosition, spin_size, wxSP_ARROW_KEYS, 0,
                                    1000, 0, 2);
        spin->SetRange(lo, hi);
        spin->SetIncrement(step, 2, wxT("%g"));
        spin->SetValue(value);
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return spin;
    };
    // A default-constructed record supplies the starting values, so they are kept in one place,
    // CMetabolicSetup.
    const CMetabolicSetup::Values defaults;
    label(settings, grid, _("Name"));
    m_name = new wxTextCtrl(settings, ID_NAME);
    grid->Add(m_name, 0, wxEXPAND | wxALL, 3);
    label(settings, grid, _("Protocol"));
    m_protocol = new wxTextCtrl(settings, ID_PROTOCOL);
    grid->Add(m_protocol, 0, wxEXPAND | wxALL, 3);
    label(settings, grid, _("Age"));
    m_age = int_spin(ID_AGE, CMetabolicSetup::AGE_MIN, CMetabolicSetup::AGE_MAX, defaults.age);
    // A read-only choice of two entries in the next cell of the grid, the first selected.
    const auto pair_combo = [&](int id, const wxString& first, const wxString& second) {
        wxArrayString items;
        items.Add(first);
        items.Add(second);
        wxComboBox* combo = read_only_combo(settings, id, items);
        grid->Add(combo, 0, wxALL, 3);
        return combo;
    };
    label(settings, grid, _("Sex"));
    m_sex = pair_combo(ID_SEX, _("Male"), _("Female"));
    label(settings, grid, _("Average (sec)"));
    m_average = int_spin(ID_AVERAGE, CMetabolicSetup::SPIN_MIN, CMetabolicSetup::SPIN_MAX, defaults.average);
    // The unit choice takes the place of the label in the left cell of the two-column grid, so it
    // has to be added just before its spin control. The weight row works the same way.
    m_height_units = pair_combo(ID_HEIGHT_UNITS, _("Height (cm)"), _("Height (in)"));
    m_height = int_spin(ID_HEIGHT, CMetabolicSetup::SPIN_MIN, CMetabolicSetup::SPIN_MAX, defaults.height);
    m_weight_units = pair_combo(ID_WEIGHT_UNITS, _("Weight (kg)"), _("Weight (lb)"));
    m_weight = int_spin(ID_WEIGHT, CMetabolicSetup::SPIN_MIN, CMetabolicSetup::SPIN_MAX, defaults.weight);
    label(settings, grid, _("Insp. O2 (%)"));
    m_insp_o2 = real_spin(ID_INSP_O2, CMetabolicSetup::O2_MIN, CMetabolicSetup::O2_MAX, defaults.insp_o2, 0.1);
    label(settings, grid, _("Insp. CO2 (%)"));
    m_insp_co2 = real_spin(ID_INSP_CO2, CMetabolicSetup::CO2_MIN, CMetabolicSetup::CO2_MAX, defaults.insp_co2, 0.01);
    m_flow_rate_label = new wxStaticText(settings, wxID_STATIC, _("analyser flowrate (ml/min)"));
    grid->Add(m_flow_rate_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_flow_rate = real_spin(ID_FLOW_RATE, CMetabolicSetup::FLOW_MIN, CMetabolicSetup::FLOW_MAX, defaults.flow_rate, 1);
    // Hidden, not left out: ReadControls and WriteControls use the flow rate in both modes and do
    // not test for null.
    if (m_mode != 0) {
        m_flow_rate_label->Hide();
        m_flow_rate->Hide();
    }
    auto* action_row = new wxBoxSizer(wxHORIZONTAL);
    settings_column->Add(action_row, 0, wxEXPAND);
    action_row->Add(new wxButton(settings_page, ID_CALCULATE, _("Calculate")), 0, wxALL, 3);
    m_status_label = new wxStaticText(settings_page, ID_STATUS_LABEL, _("Status:"));
    // WrapStatus sets the label from this member, so without it the first resize would replace
    // "Status:" with an empty text.
    m_status_text_shown = m_status_label->GetLabel();
    action_row->Add(m_status_label, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The status wraps anew to the page's width whenever the page is resized.
    settings_page->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        WrapStatus();
    });
    m_notebook->AddPage(settings_page, _("Settings"));

    // "Custom Graph"
    auto* custom = new wxPanel(m_notebook, ID_CUSTOM_PAGE);
    auto* custom_sizer = new wxBoxSizer(wxVERTICAL);
    custom->SetSizer(custom_sizer);
    auto* x_row = new wxBoxSizer(wxHORIZONTAL);
    custom_sizer->Add(x_row, 0, wxALL, 3);
    x_row->Add(new wxStaticText(custom, wxID_STATIC, _("X Axis:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_x_choice = new wxChoice(custom, ID_X_CHOICE);
    x_row->Add(m_x_choice, 0, wxALL, 3);
    custom_sizer->Add(new wxStaticText(custom, wxID_STATIC, _("Y Axis:")), 0, wxALL, 3);
    m_custom_sheet = new CSheet(custom, ID_CUSTOM_SHEET, wxDefaultPosition, wxSize(250, 130));
    m_custom_sheet->CreateGrid(CUSTOM_ROWS, 5);
    custom_sizer->Add(m_custom_sheet, 1, wxEXPAND | wxALL, 3);
    custom_sizer->Add(new wxButton(custom, ID_PLOT, _("Plot")), 0, wxALL, 3);
    m_notebook->AddPage(custom, _("Custom Graph"));

    // "Results"
    auto* results = new wxPanel(m_notebook, ID_RESULTS_PAGE);
    auto* results_sizer = new wxBoxSizer(wxVERTICAL);
    results->SetSizer(results_sizer);
    // Hidden at first, but it has to exist: OnRawDataChanged writes the note about the ranges into
    // it.
    m_info_text = new wxTextCtrl(results, ID_NOTE_TEXT, wxString(), wxDefaultPosition, wxSize(250, -1),
                                 wxTE_MULTILINE | wxTE_READONLY);
    m_info_text->Hide();
    results_sizer->Add(m_info_text, 0, wxEXPAND | wxALL, 3);
    m_report_text = new wxTextCtrl(results, ID_REPORT_TEXT, wxString(), wxDefaultPosition, wxSize(250, -1),
                                   wxTE_MULTILINE | wxTE_READONLY);
    results_sizer->Add(m_report_text, 1, wxEXPAND | wxALL, 3);
    m_notebook->AddPage(results, _("Results"));
}

// Attaches a document, resets the custom graph page and then shows the stored parameters. The base
// class goes first, since LoadParameterData at the end works on m_doc and m_calc_data. It returns
// 1 on every path.
int CMetabolicCalculationsDialog::UpdateDialogWithData(CPtlDocument* doc)
{
    UpdateBaseDialogWithData(doc, m_mode == 0 ? 3 : 4);

    // The custom graph starts afresh at every opening.
    wxArrayString variables;
    variables.Add(_("None"));
    m_x_choice->Clear();
    m_x_choice->Append(_("Time"));
    // Both lists start at column 2 after one special entry, "Time" or "None". An entry at position
    // i above 0 therefore stands for column i + 1: the first variable, at position 1, is column 2.
    for (int c = 2; c < m_num_labels; ++c) {
        m_x_choice->Append(wxGetTranslation(m_short_labels[c]));
        variables.Add(wxGetTranslation(m_short_labels[c]));
    }
    m_x_choice->SetSelection(0);
    const wxString headers[] = {_("Variable"), _("Color"), _("Type"), _("Ymax"), _("Ymin")};
    const int widths[] = {150, 50, 75, 75, 75};
    for (int c = 0; c < 5; ++c) {
        m_custom_sheet->SetColLabelValue(c, headers[c]);
        m_custom_sheet->SetColWidth(c, widths[c]);
    }
    m_custom_sheet->SetColWidth(-1, 30);
    m_custom_sheet->SetColChoice(0, variables);
    wxArrayString types;
    types.Add(_("Line"));
    types.Add(_("Dot"));
    m_custom_sheet->SetColChoice(2, types);
    // Indexed by sheet row here and in Draw_Custom_Graph, so there must be at least CUSTOM_ROWS
    // colours; raising that constant needs more entries here.
    m_custom_colours = {wxColour(0, 0, 255), wxColour(255, 0, 0), wxColour(0, 255, 255), wxColour(0, 255, 0)};
    for (int r = 0; r < CUSTOM_ROWS; ++r) {
        m_custom_sheet->SetCellValue(r, 0, _("None"));
        m_custom_sheet->SetCellValue(r, 1, wxString());
        m_custom_sheet->SetCellBackgroundColour(r, 1, m_custom_colours[static_cast<size_t>(r)]);
        // The colour cell takes no typing; its background is the value shown, and
        // OnCustomYAxisDoubleClick changes it.
        m_custom_sheet->SetReadOnly(r, 1);
        m_custom_sheet->SetCellValue(r, 2, _("Dot"));
        m_custom_sheet->SetCellValue(r, 3, wxT("Auto"));
        m_custom_sheet->SetCellValue(r, 4, wxT("Auto"));
    }
    LoadParameterData();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Record and controls

CMetabolicSetup::Values CMetabolicCalculationsDialog::ReadControls() const
{
    // The combos are indexed by role. "No channel" has one constant in the dialog and another in
    // the record, so it is translated here and must not be copied through as it is.
    CMetabolicSetup::Values v;
    for (int role = 0; role < CMetabolicSetup::ROLES; ++role) {
        const int id = ChosenChannel(m_channel_combos[role]);
        v.channels[role] = id == NO_CHANNEL ? CMetabolicSetup::NONE : id;
    }
    v.sex = Selection(m_sex);
    v.weight_units = Selection(m_weight_units);
    v.height_units = Selection(m_height_units);
    v.age = m_age->GetValue();
    v.average = m_average->GetValue();
    v.height = m_height->GetValue();
    v.weight = m_weight->GetValue();
    v.insp_o2 = m_insp_o2->GetValue();
    v.insp_co2 = m_insp_co2->GetValue();
    v.flow_rate = m_flow_rate->GetValue();
    return v;
}

// Shows a whole record. Heart rate and energy are marked as optional when their choices are
// filled; CO2, O2 and volume are not, since the calculation is built on them.
void CMetabolicCalculationsDialog::WriteControls(const CMetabolicSetup::Values& v)
{
    for (int role = 0; role < CMetabolicSetup::ROLES; ++role) {
        const bool optional = role == CMetabolicSetup::HEART_RATE || role == CMetabolicSetup::ENERGY;
        FillChannelChoice(*m_channel_combos[role], v.channels[role], optional);
    }
    m_sex->SetSelection(v.sex);
    m_weight_units->SetSelection(v.weight_units);
    m_height_units->SetSelection(v.height_units);
    m_age->SetValue(v.age);
    m_average->SetValue(v.average);
    m_height->SetValue(v.height);
    m_weight->SetValue(v.weight);
    m_insp_o2->SetValue(v.insp_o2);
    m_insp_co2->SetValue(v.insp_co2);
    m_flow_rate->SetValue(v.flow_rate);
}

// Starts from what the controls show, so that a value which Load leaves alone keeps its current
// setting. The channel titles and unit names are passed along for Load's choice of channels.
void CMetabolicCalculationsDialog::LoadParameterData()
{
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    CMetabolicSetup::Values values = ReadControls();
    CMetabolicSetup::Load(m_calc_data, titles, values, channelunits::UnitNames(m_doc));
    WriteControls(values);
}

// Writes the controls to m_calc_data and keeps copies of the values that are needed after the
// calculation. ViewGraph tests the channel ids saved here, not the combos, so a newly picked
// channel counts only after the next save.
void CMetabolicCalculationsDialog::SaveParameterData()
{
    if (!m_age)
        return;
    const CMetabolicSetup::Values values = ReadControls();
    CMetabolicSetup::Save(values, m_calc_data);
    m_heart_rate_id = values.channels[CMetabolicSetup::HEART_RATE];
    m_energy_id = values.channels[CMetabolicSetup::ENERGY];
    m_insp_o2_value = values.insp_o2;
    m_insp_co2_value = values.insp_co2;
    // Read from the record, and so only after Save has filled it: the weight control may be
    // showing pounds.
    m_weight_kg = m_calc_data.m_params[3];
}

// ---------------------------------------------------------------------------------------------
// Calculation, table and report

void CMetabolicCalculationsDialog::OnMBChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

// The whole calculation, in an order that matters: the controls are saved, the BTPS factor and
// units are found, the rows are calculated and corrected, the notes are gathered, and only then
// are the results shown. Without controls it does nothing.
void CMetabolicCalculationsDialog::OnChChanged()
{
    if (!m_age)
        return;
    wxBusyCursor busy;
    SaveParameterData();
    int volume_id = m_calc_data.m_channels[CMetabolicSetup::VOLUME];
    CDisplayChannel* volume = m_doc ? m_doc->FindDsplChannelByMappedIndex(volume_id) : nullptr;
    ApplyDisplayMinorGrid();
    // Sets m_btps as well as the report text, so it has to run before CorrectBTPS below.
    UpdateInfoString(volume);
    // A volume in millilitres (or micro-, nanolitres) is measured in litres, one in no volume unit
    // in its own, as in the respiratory module.
    const wxString* standard = m_mode == 0 ? Online_MB_Units : Online_MC_Units;
    // Besides the column units this call also delivers m_litres and m_unit_note. It starts from
    // the standard table each time, not from m_units, so that a unit changed for an earlier volume
    // channel does not carry over.
    const std::vector<wxString> units = channelunits::BreathVolumeUnits(
        std::vector<wxString>(standard, standard + m_num_labels), volume ? volume->GetUnitName() : wxString(),
        m_litres, m_unit_note);
    if (!volume) {
        m_litres = 1.0;
        m_unit_note.clear();
    }
    // The columns are rebuilt only when a unit really differs, so repeated calculations on the
    // same channel leave the table's layout alone.
    if (units != m_units) {
        m_units = units;
        OnUpdateTableColumns();
    }
    ShowStatusText(_("Starting Calculations"));
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    const auto gasChannel = [this](int role) {
        return m_doc ? m_doc->FindDsplChannelByMappedIndex(m_calc_data.m_channels[role]) : nullptr;
    };
    // The CO2 unit counts where the gas itself cannot tell a fraction from a percentage.
    GasReading reading;
    const CDisplayChannel* co2 = gasChannel(CMetabolicSetup::CO2);
    reading.co2_unit_fraction = co2 && channelunits::IsFractionUnit(co2->GetUnitName());
    // A calculation function, when set, takes the place of the document's own. It is not given
    // `reading`, so the gas notes below then rest on the state `reading` had before the call.
    if (m_calculation)
        m_calculation(m_calc_data, rows, texts);
    else if (m_doc)
        m_doc->CalculateMetabolicOutput(m_calc_data, rows, texts, m_mode, GetProgress(), m_litres, &reading);
    CMetabolicSetup::CorrectBTPS(rows, m_mode, m_btps);
    const auto addNote = [this](const wxString& note) {
        if (!note.empty())
            m_unit_note += (m_unit_note.empty() ? wxT("") : wxT("; ")) + note;
    };
    // The gas channels' units and how their values were read.
    for (int role : {CMetabolicSetup::O2, CMetabolicSetup::CO2}) {
        const CDisplayChannel* gas = gasChannel(role);
        if (!gas)
            continue;
        const bool o2 = role == CMetabolicSetup::O2;
        const bool fraction = o2 ? reading.o2_fraction : reading.co2_fraction;
        const channelunits::GasRead read = !reading.read ? channelunits::GasRead::Unknown
                                           : fraction    ? channelunits::GasRead::Fraction
                                                         : channelunits::GasRead::Percent;
        addNote(channelunits::GasUnitNote(o2 ? wxT("O2") : wxT("CO2"), gas->GetUnitName(), read));
    }
    // Why cells are empty: an uptake or an output below 0 is none a body has, and leaves the
    // columns made from it without a number; so does an uptake of 0 for those divided by it.
    const auto any = [&rows](auto test) {
        return std::any_of(rows.begin(), rows.end(),
                           [&test](const std::vector<double>& row) { return row.size() > 8 && test(row); });
    };
    if (any([](const std::vector<double>& row) { return std::isnan(row[2]); }))
        addNote(_("VO2 below 0 left empty, with Rel.VO2, RER, REE and METS: the O2 shows no uptake below the "
                  "Insp. O2 (check the O2 channel and Insp. O2)"));
    // NaN compares unequal to 0, so a row whose VO2 was left empty above does not count here; both
    // notes appear only when different rows call for them.
    if (any([](const std::vector<double>& row) { return row[2] == 0.0; }))
        addNote(_("Rel.VO2, RER, REE and METS empty where VO2 is 0"));
    if (any([](const std::vector<double>& row) { return std::isnan(row[3]); }))
        addNote(_("VCO2 below 0 left empty, with Rel.VCO2, RER and REE: the CO2 shows no output above the "
                  "Insp. CO2 (check the CO2 channel and Insp. CO2)"));
    // Gives each row exactly one text: missing ones become empty and surplus ones are dropped. It
    // has to come before the move, which takes the rows away.
    texts.resize(rows.size());
    m_row_values = std::move(rows);
    m_row_texts = std::move(texts);
    m_num_rows = static_cast<int>(m_row_values.size());
    // Set only now, because SetStatus appends m_unit_note and the notes are complete at this
    // point.
    SetStatus(_("Calculations Completed"));
    OnRawDataChanged();
}

// Rebuilds what depends on the rows. All segments start out checked, and the list has to be filled
// before CalculateMeanSd runs, so that the summary finds the new segments and not those of the
// previous calculation.
void CMetabolicCalculationsDialog::OnRawDataChanged()
{
    m_recalc_pending = false;
    m_ranges = CMetabolicSetup::ComputeRanges(m_row_values, m_mode);
    m_cycle_list->Clear();
    for (int i = 0; i < m_num_rows; ++i) {
        // Segments are numbered from 1 for the user, while list positions and row indices start at
        // 0: row 0 is shown as "1".
        m_cycle_list->Append(wxString::Format(wxT("%d"), i + 1));
        m_cycle_list->Check(static_cast<unsigned>(i));
    }
    // Each value goes into its shown column through the summary's fill.
    CalculateMeanSd();
    m_info_text->SetValue(CMetabolicSetup::NoteText(m_ranges));
    if (m_num_rows > 0)
        m_cycle_list->SetSelection(0);
    // The graph is not drawn here; the flag records that it is out of date until UpdateGraph
    // clears it.
    m_graph_pending = true;
}

// Finds the BTPS factor and writes the report from the controls as they stand. `volume` may be
// null, and so may its settings; BTPSFactor and the report then receive a null pointer. `extra`
// points into the channel's own settings and is used only during this call.
void CMetabolicCalculationsDialog::UpdateInfoString(CDisplayChannel* volume)
{
    const CCompChannelSettings* comp = volume ? volume->GetCompSettings() : nullptr;
    const std::vector<double>* extra = comp ? &comp->m_extra_param : nullptr;
    m_btps = CMetabolicSetup::BTPSFactor(comp);
    CMetabolicSetup::ReportInput input;
    if (m_doc) {
        const wxDateTime start = m_doc->GetFileStartTime();
        // Without a document or a valid start time the date stays empty.
        if (start.IsValid())
            input.date = start.FormatDate();
    }
    input.name = m_name->GetValue();
    input.protocol = m_protocol->GetValue();
    input.sex = m_sex->GetStringSelection();
    input.extra = extra;
    m_report = CMetabolicSetup::ReportText(ReadControls(), input);
    m_report_text->SetValue(m_report);
}

void CMetabolicCalculationsDialog::OnPageChanged(wxBookCtrlEvent& event)
{
    if (event.GetSelection() == 2) {
        int volume_id = ChosenChannel(m_channel_combos[CMetabolicSetup::VOLUME]);
        UpdateInfoString(m_doc ? m_doc->FindDsplChannelByMappedIndex(volume_id) : nullptr);
    }
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Graphs

void CMetabolicCalculationsDialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    const char* entries[] = {"View METABOLIC",     "VCO2 vs VO2",           "VE vs VO2",
                             "VE vs VCO2",         "HR & VCO2 vs VO2",      "TV vs VE",
                             "VE vs Watts",        "HR & VO2/HR vs Watts",  "VO2 & VCO2 vs Watts",
                             "VE/VO2 & VE/VCO2 vs Watts", "REE vs Watts"};
    // A menu id carries the graph's number, so leaving out graph 5 outside mode 0 does not shift
    // the others: "VE vs Watts" is 6 in both modes. The order of the entries must match the
    // numbering in CMetabolicGraphData.
    for (int g = 0; g <= 10; ++g)
        if (g != 5 || m_mode == 0)
            menu->Append(ID_VIEW_FIRST + g, wxGetTranslation(entries[g]));
    menu->Append(ID_VIEW_FIRST + CMetabolicGraphData::CUSTOM, _("Custom"));
    ShowPopup(menu);
}

void CMetabolicCalculationsDialog::OnViewGraph(wxCommandEvent& event)
{
    // The clamp keeps an id at the edge of the bound range within the known graphs.
    m_graph_number = std::clamp(event.GetId() - ID_VIEW_FIRST, 0, CMetabolicGraphData::GRAPHS - 1);
    ViewGraph();
}

void CMetabolicCalculationsDialog::UpdateGraph()
{
    ShowStatusText(_("Updating Graph"));
    // Cleared before drawing, so a request for a redraw that arrives meanwhile is not lost.
    m_graph_pending = false;
    {
        wxBusyCursor busy;
        ViewGraph();
    }
    SetStatus(_("Done Updating Graph."));
}

// Shows a status with the notes of the last calculation behind it, so that they stay in view after
// the graph is updated. Interim texts go straight to ShowStatusText, without notes.
void CMetabolicCalculationsDialog::SetStatus(const wxString& status)
{
    if (m_unit_note.empty()) {
        ShowStatusText(status);
        return;
    }
    // The notes continue the sentence, as the other modules' reasons do: "Done Updating Graph;
    // O2 fraction read as %".
    wxString text = status;
    if (text.EndsWith(wxT(".")))
        text.RemoveLast();
    ShowStatusText(text + wxT("; ") + m_unit_note);
}

// Keeps the text unwrapped, because wrapping puts line breaks into the label itself. The tooltip
// offers the same text in full where the label is cut off.
void CMetabolicCalculationsDialog::ShowStatusText(const wxString& text)
{
    m_status_text_shown = text;
    m_status_label->SetToolTip(text);
    WrapStatus();
}

void CMetabolicCalculationsDialog::WrapStatus()
{
    if (!m_status_label)
        return;
    wxWindow* page = m_status_label->GetParent();
    const wxWindow* calculate = page->FindWindow(ID_CALCULATE);
    // The page's width less the Calculate button and both controls' borders.
    const int width = page->GetClientSize().x - (calculate ? calculate->GetSize().x : 0) - 4 * 3;
    // The unwrapped text goes back in first; otherwise the breaks made for an earlier, narrower
    // width would remain.
    m_status_label->SetLabel(m_status_text_shown);
    if (width > 0)
        m_status_label->Wrap(width);
    page->Layout();
}

// Draws the graph chosen in m_graph_number. If it needs an energy or heart rate channel and none
// was saved, a message is shown and the previous graph stays; the energy channel is tested first,
// so only one message appears.
void CMetabolicCalculationsDialog::ViewGraph()
{
    const CMetabolicGraphData::Need need = CMetabolicGraphData::Needs(m_graph_number);
    const bool energy = need == CMetabolicGraphData::NEEDS_ENERGY || need == CMetabolicGraphData::NEEDS_ENERGY_AND_HEART_RATE;
    const bool heart = need == CMetabolicGraphData::NEEDS_HEART_RATE || need == CMetabolicGraphData::NEEDS_ENERGY_AND_HEART_RATE;
    if (energy && m_energy_id < 0) {
        ShowMessage(_("No Energy Channel Selected."));
        return;
    }
    if (heart && m_heart_rate_id < 0) {
        ShowMessage(_("No Heart Rate Channel Selected."));
        return;
    }
    if (m_graph_number == CMetabolicGraphData::CUSTOM)
        Draw_Custom_Graph();
    else
        ShowPlot(CMetabolicGraphData::Fixed(m_graph_number, m_row_values, CycleTicks(), m_ranges, m_mode), false);
    m_graph_panel->Layout();
    // Runs for fixed and custom graphs alike, but not after the early returns above.
    CalculateMeanSd();
}

void CMetabolicCalculationsDialog::OnPlotCustomGraph(wxCommandEvent&)
{
    m_graph_number = CMetabolicGraphData::CUSTOM;
    Draw_Custom_Graph();
}

void CMetabolicCalculationsDialog::Draw_Custom_Graph()
{
    // A cell still being edited has not passed its text to the grid yet; without this the plot
    // would use the old value.
    if (m_custom_sheet->IsCellEditControlEnabled())
        m_custom_sheet->SaveEditControlValue();
    std::vector<CMetabolicGraphData::CustomRow> sheet;
    for (int r = 0; r < CUSTOM_ROWS; ++r)
        sheet.push_back({m_custom_sheet->GetCellValue(r, 0), m_custom_sheet->GetCellValue(r, 2),
                         m_custom_sheet->GetCellValue(r, 3), m_custom_sheet->GetCellValue(r, 4),
                         m_custom_colours[static_cast<size_t>(r)]});
    const int x = std::max(0, m_x_choice->GetSelection());
    // Position 0, "Time", gives column 1, and position 1 gives column 2, matching the list built
    // in UpdateDialogWithData.
    m_pick_column = x + 1;
    if (ShowPlot(CMetabolicGraphData::Custom(x, sheet, m_row_values, CycleTicks(), m_mode), true))
        m_graph_panel->Layout();
}

// Puts a finished plot into the graph and its axes, and returns false when there is nothing to
// draw. In that case the curves, the axes and the kept scale remain as they were.
bool CMetabolicCalculationsDialog::ShowPlot(const CMetabolicGraphData::Plot& plot, bool custom)
{
    m_pick_column = plot.pick_column;
    if (!plot.drawn)
        return false;
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    const wxColour black(0, 0, 0);
    // Kept for OnGraphDoubleClick, which needs the x limits of the graph on screen to find the row
    // under the mouse. Only the first curve's y limits are kept.
    m_xy_scale[0] = plot.x_max;
    m_xy_scale[1] = plot.x_min;
    if (!plot.curves.empty()) {
        m_xy_scale[2] = plot.curves[0].max;
        m_xy_scale[3] = plot.curves[0].min;
    }
    m_graph_series.clear();
    m_series_colours.clear();
    m_series_styles.clear();
    // The null series come with a grey colour each, so that series and colours stay in step. Fixed
    // plots with `lines` get two of them before the curves, other fixed plots one after them, and
    // custom plots none.
    if (!custom && plot.lines) {
        m_graph_series = {nullptr, nullptr};
        m_series_colours = {grey, grey};
    }
    std::vector<CYaxisData> axes;
    for (size_t k = 0; k < plot.curves.size() && k < CUSTOM_ROWS; ++k) {
        const CMetabolicGraphData::Curve& curve = plot.curves[k];
        // The points are copied into a member because m_graph_series holds pointers to them, while
        // `plot` may be a temporary that ends with the caller's statement.
        m_points[k] = curve.points;
        m_graph_series.push_back(&m_points[k]);
        m_series_colours.push_back(curve.colour);
        CYaxisData axis;
        axis.m_title = curve.title;
        // One decimal is shown, so a maximum of 12.34 reads "12.3"; the curve itself keeps its
        // exact limits.
        axis.m_max_text = wxString::Format(wxT("%4.1f"), curve.max);
        axis.m_min_text = wxString::Format(wxT("%4.1f"), curve.min);
        axis.m_colour = curve.colour;
        axes.push_back(axis);
    }
    if (!custom && !plot.lines) {
        m_graph_series.push_back(nullptr);
        m_series_colours.push_back(grey);
    }
    if (custom)
        m_series_styles = plot.styles;
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);

    // The single axis is used only for a fixed plot with one curve. A custom plot takes the
    // multiple axis even for one curve. One of the two is always hidden, so the caller lays out
    // the panel afterwards.
    if (!custom && plot.curves.size() == 1) {
        m_multi_y_axis->Hide();
        m_y_axis->Show();
        m_y_axis->SetTitleAndScaling(plot.curves[0].title, plot.curves[0].max, plot.curves[0].min, 1, 5, false,
                                     wxT("%g"), black);
    } else {
        m_y_axis->Hide();
        m_multi_y_axis->Show();
        m_multi_y_axis->SetYAxisData(axes);
    }
    if (plot.time_axis)
        m_x_axis->SetTitleAndScaling(plot.x_title, plot.x_max, plot.x_min, 0, 5, true, wxT("%4.2f"), black);
    else
        m_x_axis->SetTitleAndScaling(plot.x_title, plot.x_max, plot.x_min, 0, 5, false, wxT("%g"), black);
    return true;
}

void CMetabolicCalculationsDialog::OnGraphDoubleClick(wxCommandEvent&)
{
    float x = 0.0f, y = 0.0f;
    m_xy_graph->GetMousePosition(x, y);
    // Pick works from the x position alone, using the column and limits of the last plot. A
    // negative result means no row, and a row beyond the list is ignored.
    const int row = CMetabolicGraphData::Pick(m_row_values, CycleTicks(), m_pick_column, m_xy_scale[0],
                                              m_xy_scale[1], x);
    if (row >= 0 && static_cast<unsigned>(row) < m_cycle_list->GetCount())
        m_cycle_list->SetSelection(row);
}

void CMetabolicCalculationsDialog::OnCustomYAxisDoubleClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    // Only the colour column reacts. A row below 0, as for a label, or one without a colour is
    // ignored before it is used as an index.
    if (event.GetCol() != 1 || row < 0 || static_cast<size_t>(row) >= m_custom_colours.size())
        return;
    wxColourData data;
    data.SetColour(m_custom_colours[static_cast<size_t>(row)]);
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(_("Choose the Graph Color"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The colour is stored twice: the vector is what Draw_Custom_Graph reads, and the cell
    // background only shows it.
    m_custom_colours[static_cast<size_t>(row)] = dialog.GetColourData().GetColour();
    m_custom_sheet->SetCellBackgroundColour(row, 1, m_custom_colours[static_cast<size_t>(row)]);
    m_custom_sheet->ForceRefresh();
    m_graph_pending = true;
    SaveParameterData();
}

// ---------------------------------------------------------------------------------------------
// Subject file

CSubject CMetabolicCalculationsDialog::ReadSubject() const
{
    // Covers the personal values only; the protocol, the averaging time and the gas settings do
    // not belong to the subject.
    CSubject s;
    s.name = m_name->GetValue();
    s.age = m_age->GetValue();
    s.sex = Selection(m_sex);
    s.weight_units = Selection(m_weight_units);
    s.weight = m_weight->GetValue();
    s.height_units = Selection(m_height_units);
    s.height = m_height->GetValue();
    return s;
}

// Weight and height are written as stored, next to their units; changing a unit does not convert
// the number. The results do not change until the next calculation.
void CMetabolicCalculationsDialog::WriteSubject(const CSubject& s)
{
    m_name->SetValue(s.name);
    m_age->SetValue(s.age);
    m_sex->SetSelection(s.sex);
    m_weight_units->SetSelection(s.weight_units);
    m_weight->SetValue(s.weight);
    m_height_units->SetSelection(s.height_units);
    m_height->SetValue(s.height);
}

void CMetabolicCalculationsDialog::OnSaveSubject(wxCommandEvent&)
{
    const CSubject subject = ReadSubject();
    wxFileDialog dialog(this, _("Subject Data"), wxString(), subject.name, wxGetTranslation(kSubjectWildcard),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    // Adds the extension only when the user typed none: "subject1" becomes "subject1.tvxsub",
    // while "subject1.txt" stays.
    if (wxFileName(path).GetExt().empty())
        path += wxT(".tvxsub");
    if (!CSubjectFile::Write(path, subject))
        ShowMessage(wxString::Format(_("Could not write the subject file %s."), path));
}

void CMetabolicCalculationsDialog::OnLoadSubject(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Subject Data"), wxString(), wxString(), wxGetTranslation(kSubjectWildcard),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Read begins with the current values, so a field it does not set keeps what the dialog shows.
    // The controls are written only after a successful read, so a bad file leaves them unchanged.
    CSubject subject = ReadSubject();
    const CSubjectFile::ReadResult result = CSubjectFile::Read(dialog.GetPath(), subject);
    if (result != CSubjectFile::ReadResult::OK) {
        ShowMessage(CSubjectFile::ErrorText(result, dialog.GetPath()));
        return;
    }
    WriteSubject(subject);
}
