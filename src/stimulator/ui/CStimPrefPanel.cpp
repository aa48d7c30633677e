/*
 * Edits the record of one stimulator output at a time, in place, through a pointer into the vector
 * of the acquisition settings. Loading fills the choices from the device's limits, lays out the
 * parameter rows for the chosen protocol, then sets ranges and last the values, because values are
 * clamped to the ranges. An edit that affects the preview just raises a flag. The next idle event
 * writes the page back to the record, checks the record and draws the preview from it. The page
 * has to be given settings before it can store or draw anything, and those settings must outlive
 * its use of them.
 */
#include "stimulator/ui/CStimPrefPanel.h"
#include "common/ui/DialogCreation.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/BusyIndicator.h"
#include "common/ChoiceLists.h"
#include "common/NumberText.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/NumberField.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "stimulator/CStimPreviewBuilder.h"
#include "stimulator/ui/StimChoiceCodes.h"

using namespace stimlayout;
using namespace stimchoices;

wxIMPLEMENT_DYNAMIC_CLASS(CStimPrefPanel, wxPanel);

// The "Start Stimulator with Recording" box has no entry here: its state is read at the next
// write-back. The parameter rows are missing too, because CreateControls binds their events row by
// row.
wxBEGIN_EVENT_TABLE(CStimPrefPanel, wxPanel)
    EVT_COMBOBOX(CStimPrefPanel::ID_STIM_CHOICE, CStimPrefPanel::OnStimChanged)
    EVT_BUTTON(CStimPrefPanel::ID_IMPORT, CStimPrefPanel::OnImport)
    EVT_COMBOBOX(CStimPrefPanel::ID_PROTOCOL, CStimPrefPanel::OnProtocolChanged)
    EVT_COMBOBOX(CStimPrefPanel::ID_TIME_RESOLUTION, CStimPrefPanel::OnTimeResChanged)
    EVT_COMBOBOX(CStimPrefPanel::ID_WIDTH_UNIT, CStimPrefPanel::OnWidthUnitChanged)
    EVT_COMBOBOX(CStimPrefPanel::ID_OFF_UNIT, CStimPrefPanel::OnOffUnitChanged)
    EVT_COMBOBOX(CStimPrefPanel::ID_FREQ_MODE, CStimPrefPanel::OnFreqModeChanged)
    EVT_COMBOBOX(CStimPrefPanel::ID_INTER_UNIT, CStimPrefPanel::OnInterUnitChanged)
    EVT_BUTTON(CStimPrefPanel::ID_PREVIEW, CStimPrefPanel::OnUpdateGraph)
    EVT_CHECKBOX(CStimPrefPanel::ID_BIPOLAR, CStimPrefPanel::OnUpdateGraph)
    EVT_GRID_CMD_CELL_RIGHT_CLICK(CStimPrefPanel::ID_TABLE, CStimPrefPanel::OnTableRightClick)
    EVT_MENU(CStimPrefPanel::ID_TABLE_COPY, CStimPrefPanel::OnTableCopy)
    EVT_MENU(CStimPrefPanel::ID_TABLE_PASTE, CStimPrefPanel::OnTablePaste)
    EVT_IDLE(CStimPrefPanel::OnIdle)
wxEND_EVENT_TABLE()

namespace {

// Used both for the label's size and for wrapping its text in SetStatus; the two have to agree.
constexpr int kStatusWidth = 220;

// One hook shared by all panels. The function-local static is constructed at the first call, so it
// does not depend on the initialisation order of other globals.
CStimPrefPanel::PopupHook& PagePopupHook()
{
    static CStimPrefPanel::PopupHook hook;
    return hook;
}

// Clearing the list also loses the selection, so the caller has to select an entry afterwards.
void SetUnits(wxComboBox* choice, const std::vector<wxString>& units)
{
    choice->Clear();
    for (const wxString& u : units)
        choice->Append(u);
}

wxString FormatG(double v)
{
    return wxString::FromUTF8(numtext::FormatG(v, 6));
}

} // namespace

// Replaces the hook for every panel at once. With an empty hook, OnTableRightClick shows the real
// popup menu again.
void CStimPrefPanel::SetPopupHook(PopupHook hook)
{
    PagePopupHook() = std::move(hook);
}

// Init has to come first: it nulls the control pointers that Create then fills, and would wipe
// them if it ran after it.
CStimPrefPanel::CStimPrefPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

CStimPrefPanel::~CStimPrefPanel() = default;

void CStimPrefPanel::Init()
{
    m_acq_settings = nullptr;
    m_cur_dac_settings = nullptr;
    m_stim_index = 0;
    m_features = 0;
    m_update_graph = false;
    m_preview_builds = 0;
    m_stim_choice = nullptr;
    m_import_button = nullptr;
    m_protocol_choice = nullptr;
    m_bipolar = nullptr;
    m_start_with_recording = nullptr;
    m_time_res_choice = nullptr;
    m_step_spins[0] = m_step_spins[1] = m_step_spins[2] = nullptr;
    m_steps_amp_label = nullptr;
    m_status = nullptr;
    m_width_unit = m_off_unit = m_freq_mode = m_inter_unit = nullptr;
    for (int i = 0; i < ROW_TOTAL; ++i)
        m_row_labels[i] = m_row_controls[i] = m_row_units[i] = nullptr;
    m_table = nullptr;
    m_table_voltage_per_step = false;
    // These three tell in which unit the number now in the field is written, which differs from
    // the chosen unit while a unit change is being handled. ConvertShown relies on them.
    m_width_in_seconds = m_off_in_seconds = m_inter_in_seconds = false;
    m_value_labels[0] = m_value_labels[1] = m_value_labels[2] = nullptr;
    m_graph = nullptr;
}

// When the base window cannot be created, the method returns before any control is made and the
// control pointers keep the null values from Init.
bool CStimPrefPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    return true;
}

// Builds every row and the table once, for all protocols. Later layouts show, hide, relabel and
// re-range these same controls instead of creating new ones.
void CStimPrefPanel::CreateControls()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    SetSizer(page);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    page->Add(upper, 0, wxEXPAND | wxALL, 5);

    // Left column.
    auto* left = new wxBoxSizer(wxVERTICAL);
    upper->Add(left, 0, wxEXPAND | wxALL, 5);
    auto* stim_row = new wxBoxSizer(wxHORIZONTAL);
    left->Add(stim_row, 0, wxEXPAND | wxBOTTOM, 4);
    // A placeholder entry; SetAcquisitionSettings replaces it with one entry for each output.
    const wxString first_stim[] = {_("Stim 1")};
    m_stim_choice = new wxComboBox(this, ID_STIM_CHOICE, first_stim[0], wxDefaultPosition, wxDefaultSize, 1,
                                   first_stim, wxCB_READONLY);
    stim_row->Add(m_stim_choice, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_import_button = new wxButton(this, ID_IMPORT, _("Import Settings"));
    stim_row->Add(m_import_button, 0, wxALIGN_CENTER_VERTICAL);

    // Placeholders too: once a record is loaded, the list is refilled with the protocols its
    // device's mask permits.
    wxString first_protocols[5];
    for (int i = 0; i < 5; ++i)
        first_protocols[i] = wxGetTranslation(m_stim_protocols_comboStrings[i]);
    m_protocol_choice = new wxComboBox(this, ID_PROTOCOL, first_protocols[0], wxDefaultPosition, wxDefaultSize, 5,
                                       first_protocols, wxCB_READONLY);
    left->Add(m_protocol_choice, 0, wxEXPAND | wxBOTTOM, 4);
    m_bipolar = new wxCheckBox(this, ID_BIPOLAR, _("Bipolar"));
    left->Add(m_bipolar, 0, wxBOTTOM, 4);
    m_start_with_recording = new wxCheckBox(this, ID_START_WITH_RECORDING, _("Start Stimulator with Recording"));
    left->Add(m_start_with_recording, 0, wxBOTTOM, 4);
    auto* res_row = new wxBoxSizer(wxHORIZONTAL);
    left->Add(res_row, 0, wxEXPAND | wxBOTTOM, 4);
    res_row->Add(new wxStaticText(this, wxID_STATIC, _("Time Resolution")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_time_res_choice = new wxComboBox(this, ID_TIME_RESOLUTION, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                       nullptr, wxCB_READONLY);
    res_row->Add(m_time_res_choice, 1, wxALIGN_CENTER_VERTICAL);

    auto* steps_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Toolbar Steps"));
    left->Add(steps_box, 0, wxEXPAND | wxBOTTOM, 4);
    auto* steps = new wxFlexGridSizer(2, 4, 4);
    steps_box->Add(steps, 0, wxEXPAND | wxALL, 2);
    const char* const step_labels[] = {"Frequency", "Amplitude (V)", "Time "};
    for (int i = 0; i < 3; ++i) {
        auto* label = new wxStaticText(steps_box->GetStaticBox(), wxID_STATIC, wxGetTranslation(step_labels[i]));
        // Kept because a protocol's layout can rename the amplitude step, and StimProtocolChanged
        // has to put the default text back.
        if (i == 1)
            m_steps_amp_label = label;
        // The three step ids have to stay consecutive and in this order, as they are counted up
        // from the first.
        m_step_spins[i] = new CFloatSpin(steps_box->GetStaticBox(), ID_STEP_FREQUENCY + i, wxT("0"));
        steps->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        steps->Add(m_step_spins[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    m_status = new wxStaticText(this, ID_STATUS, _("Status"), wxDefaultPosition, wxSize(kStatusWidth, -1));
    left->Add(m_status, 1, wxEXPAND | wxBOTTOM, 4);
    left->Add(new wxButton(this, ID_PREVIEW, _("Preview Stimulator Protocol")), 0, wxEXPAND);

    // The parameter grid.
    auto* grid = new wxFlexGridSizer(3, 3, 4);
    upper->Add(grid, 0, wxALL, 5);
    struct RowLayout
    {
        Row row;
        // Null for the row whose label is the choice between frequency and time off.
        const char* label;
        const char* unit; // null: a unit choice
        // True makes a wxSpinCtrl, false a CFloatSpin. SetSpin and SpinValue find out which one a
        // row has by a cast.
        bool integer;
        // The first upper bound, with 0 as the lower one; loading a record or applying a layout
        // can replace both.
        int max;
        // Whether an edit of the row asks for a new preview. The other rows reach the record at
        // whatever write-back comes next.
        bool previews;
    };
    // The order here is the order on the screen. Ids and the control arrays go by the Row value
    // instead, so entries can be moved without touching anything else.
    static const RowLayout rows[] = {
        {ROW_DELAY, "Delay", "sec", false, 650, true},
        {ROW_DELAY_AMPLITUDE, "Delay Amplitude", "Volts", false, 100, false},
        {ROW_AMPLITUDE, "Amplitude", "Volts", false, 100, true},
        {ROW_STOP_AMPLITUDE, "Stop Amplitude", "Volts", false, 100, true},
        {ROW_RISE_TIME, "Rise time", "sec", false, 100, true},
        {ROW_COUNT, "Number of Pulses", "#", true, 250, true},
        {ROW_WIDTH, "Pulse Width", nullptr, false, 100, true},
        {ROW_FREQUENCY, nullptr, nullptr, false, 100, true},
        {ROW_OFF_AMPLITUDE, "Time Off Amplitude", "Volts", false, 100, false},
        {ROW_TRAINS, "Num Trains", "#", true, 100, true},
        {ROW_INTER, "InterTrain Duration", nullptr, false, 100, true},
        {ROW_DELTA_ON, "Delta Time On", "msec", false, 10000, false},
        {ROW_DELTA_OFF, "Delta Time On", "msec", false, 10000, false},
        {ROW_HOLDING, "Holding Potential", "Volts", false, 100, true},
    };
    const wxString ms_s[] = {_("msec"), _("sec")};
    for (const RowLayout& layout : rows) {
        const int id = static_cast<int>(ID_ROW_FIRST) + static_cast<int>(layout.row);
        wxWindow* label = nullptr;
        if (layout.label) {
            label = new wxStaticText(this, wxID_STATIC, wxGetTranslation(layout.label));
        } else {
            const wxString modes[] = {_("Frequency"), _("Time Off")};
            m_freq_mode = new wxComboBox(this, ID_FREQ_MODE, modes[1], wxDefaultPosition, wxDefaultSize, 2, modes,
                                         wxCB_READONLY);
            // The choice stands in the label's place and is shown and hidden with the row.
            // ApplyLayout sets text on wxStaticText labels alone, so it leaves the choice's
            // entries untouched.
            label = m_freq_mode;
        }
        wxWindow* control = nullptr;
        if (layout.integer) {
            control = new wxSpinCtrl(this, id, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, layout.max,
                                     0);
            if (layout.previews)
                control->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { UpdateGraph(); });
        } else {
            control = new CFloatSpin(this, id, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                     0, layout.max, 0);
            if (layout.previews)
                control->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { UpdateGraph(); });
        }
        // Typed text counts as an edit as well as the arrows. One action may raise both events,
        // which costs nothing extra because UpdateGraph just sets a flag and the idle handler
        // builds once.
        if (layout.previews)
            control->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateGraph(); });
        wxWindow* unit = nullptr;
        if (layout.unit) {
            unit = new wxStaticText(this, wxID_STATIC, wxGetTranslation(layout.unit));
        } else {
            // Three rows have a unit choice: the width, the time between trains and, as the
            // remaining case, the frequency or time off row.
            const int unit_id = layout.row == ROW_WIDTH ? ID_WIDTH_UNIT : layout.row == ROW_INTER ? ID_INTER_UNIT : ID_OFF_UNIT;
            auto* choice = new wxComboBox(this, unit_id, ms_s[0], wxDefaultPosition, wxDefaultSize, 2, ms_s,
                                          wxCB_READONLY);
            (layout.row == ROW_WIDTH ? m_width_unit : layout.row == ROW_INTER ? m_inter_unit : m_off_unit) = choice;
            unit = choice;
        }
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(unit, 0, wxALIGN_CENTER_VERTICAL);
        m_row_labels[layout.row] = label;
        m_row_controls[layout.row] = control;
        m_row_units[layout.row] = unit;
    }

    // The custom table.
    m_table = new CSheet(this, ID_TABLE, wxDefaultPosition, wxSize(300, 300));
    // Two columns and no rows yet; RebuildTable sets the number of rows when a layout asks for the
    // table.
    m_table->CreateGrid(0, 2);
    // A cell typed with something that is no number is refused when its edit ends.
    numberfield::CheckCellsOnEdit(m_table, 0, true);
    numberfield::CheckCellsOnEdit(m_table, 1, true);
    m_table->Hide();
    upper->Add(m_table, 0, wxALL, 5);

    // The preview.
    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    page->Add(lower, 1, wxEXPAND | wxALL, 5);
    auto* labels = new wxBoxSizer(wxVERTICAL);
    lower->Add(labels, 0, wxEXPAND | wxRIGHT, 4);
    // Shown until the first preview supplies its own labels. The stretch spacers between them
    // spread the three over the height, so they sit at the top, middle and bottom of the graph.
    const char* const initial[] = {"5.0000", "0.0000", "-5.0000"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            labels->AddStretchSpacer();
        m_value_labels[i] = new wxStaticText(this, wxID_STATIC, initial[i], wxDefaultPosition, wxDefaultSize,
                                             wxALIGN_RIGHT);
        labels->Add(m_value_labels[i], 0, wxALIGN_RIGHT);
    }
    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(-1, 100), wxTAB_TRAVERSAL,
                            wxT("Stim Pref Graph"), 2);
    m_graph->SetMinSize(wxSize(-1, 100));
    // Hidden until ActivateGraph is called.
    m_graph->Hide();
    lower->Add(m_graph, 1, wxEXPAND);
}

// ---- Loading ---------------------------------------------------------------------------------

void CStimPrefPanel::SetAcquisitionSettings(CAcquisitionSettings* settings)
{
    m_acq_settings = settings;
    // Cleared before the reload, because LoadFromAcqSettings returns early for null or empty
    // settings and the pointer would otherwise still lead into the previous settings' vector.
    m_cur_dac_settings = nullptr;
    m_stim_choice->Clear();
    if (settings)
        for (size_t i = 0; i < settings->m_dac_settings.size(); ++i)
            m_stim_choice->Append(wxString::Format(wxT("%s %d"), _("Stim"), static_cast<int>(i + 1)));
    if (m_stim_choice->GetCount() > 0)
        m_stim_choice->SetSelection(0);
    m_stim_index = 0;
    // Selecting an entry from code sends no selection event, so the record has to be loaded
    // explicitly.
    LoadFromAcqSettings();
}

// Points the page at the output selected in the list and fills the choices that depend on its
// device. Without settings or outputs it changes nothing, and the current record stays as the
// caller left it.
void CStimPrefPanel::LoadFromAcqSettings()
{
    if (!m_acq_settings || m_acq_settings->m_dac_settings.empty())
        return;
    std::vector<CDacChannelSettings>& all = m_acq_settings->m_dac_settings;
    int at = m_stim_choice->GetSelection();
    // No selection, or one past the end of the vector, falls back to the first output.
    if (at < 0 || static_cast<size_t>(at) >= all.size()) {
        at = 0;
        m_stim_choice->SetSelection(0);
    }
    m_stim_index = at;
    // Points at an element of the vector: adding or removing outputs while the page is in use
    // would leave it dangling. SetAcquisitionSettings has to be called again after such a change.
    m_cur_dac_settings = &all[static_cast<size_t>(at)];
    m_features = m_cur_dac_settings->m_limits.m_features;
    // With a single output there is nothing to import from.
    m_import_button->Show(all.size() > 1);

    // Both lists must be filled before LoadDacSettingstoDialog, which selects the record's codes
    // in them.
    FillCodes(m_protocol_choice, ProtocolChoices(m_cur_dac_settings->m_limits.m_protocol_mask));
    FillCodes(m_time_res_choice, TimeResolutionChoices(m_cur_dac_settings->m_limits));
    SelectCode(m_time_res_choice, m_cur_dac_settings->m_time_res_code);
    LoadDacSettingstoDialog();
}

// Shows the record on the page. The order matters: first the choices of codes and units, then the
// protocol's layout, which reads those choices, then the ranges, and after them the values, which
// SetSpin clamps to the range in force.
void CStimPrefPanel::LoadDacSettingstoDialog()
{
    CDacChannelSettings* r = m_cur_dac_settings;
    if (!r)
        return;
    // A code the choices do not list shows as code 0 and the first protocol listed (Off when the
    // device has it); the record takes them at the next write-back.
    if (!SelectCode(m_time_res_choice, r->m_time_res_code) && m_time_res_choice->GetCount() > 0)
        m_time_res_choice->SetSelection(0);
    if (!SelectCode(m_protocol_choice, r->m_protocol) && m_protocol_choice->GetCount() > 0)
        m_protocol_choice->SetSelection(0);

    // Bits of the entry flags as used here: 1 means a frequency is entered instead of a time off;
    // 2, 4 and 8 mean that the width, the time off and the time between trains are entered in
    // seconds instead of milliseconds.
    const unsigned flags = r->m_entry_flags;
    m_width_unit->SetSelection((flags & 2u) ? 1 : 0);
    // In frequency mode the unit list holds the single entry Hz. The write-back uses the number of
    // entries to tell the two modes apart.
    if (flags & 1u) {
        m_freq_mode->SetSelection(0);
        SetUnits(m_off_unit, {_("Hz")});
        m_off_unit->SetSelection(0);
    } else {
        m_freq_mode->SetSelection(1);
        SetUnits(m_off_unit, {_("msec"), _("sec")});
        m_off_unit->SetSelection((flags & 4u) ? 1 : 0);
    }
    m_inter_unit->SetSelection((flags & 8u) ? 1 : 0);

    // Has to follow the unit selections above, which the layout reads, and precede the values
    // below, which need the layout's ranges. It also requests a preview, so loading a record
    // redraws the graph.
    StimProtocolChanged();

    m_start_with_recording->SetValue(m_acq_settings && m_acq_settings->m_start_stimulator != 0);
    m_bipolar->SetValue(r->m_bipolar);

    SetSpin(ROW_DELAY, r->m_delay);
    const DAC_Common_Limits& lim = r->m_limits;
    // The five voltage rows share the range and step of the output's device.
    for (Row row : {ROW_AMPLITUDE, ROW_STOP_AMPLITUDE, ROW_DELAY_AMPLITUDE, ROW_HOLDING, ROW_OFF_AMPLITUDE}) {
        auto* spin = static_cast<CFloatSpin*>(m_row_controls[row]);
        spin->SetRange(Shown(lim.m_min_amplitude), Shown(lim.m_max_amplitude));
        spin->SetIncrement(Shown(lim.m_amplitude_resolution));
    }
    SetSpin(ROW_AMPLITUDE, r->m_amplitude);
    SetSpin(ROW_STOP_AMPLITUDE, r->m_stop_amplitude);
    SetSpin(ROW_DELAY_AMPLITUDE, r->m_delay_amplitude);
    SetSpin(ROW_HOLDING, r->m_holding_potential);
    SetSpin(ROW_OFF_AMPLITUDE, r->m_time_off_amplitude);
    SetSpin(ROW_COUNT, r->m_num_pulses);
    SetSpin(ROW_RISE_TIME, r->m_rise_time);
    // A negative limit counts as 0, so the range cannot end below its start.
    static_cast<wxSpinCtrl*>(m_row_controls[ROW_TRAINS])->SetRange(0, std::max(0, lim.m_max_trains));
    SetSpin(ROW_TRAINS, r->m_num_trains);
    SetSpin(ROW_DELTA_ON, r->m_delta_pulse_width);
    SetSpin(ROW_DELTA_OFF, r->m_delta_time_off);
    // The record keeps seconds and the field shows the chosen unit: a stored width of 0.025 shows
    // as 25 in milliseconds and as 0.025 in seconds.
    SetSpin(ROW_WIDTH, (flags & 2u) ? r->m_pulse_width : 1000.0 * r->m_pulse_width);
    if (flags & 1u)
        SetSpin(ROW_FREQUENCY, r->m_frequency);
    else
        SetSpin(ROW_FREQUENCY, (flags & 4u) ? r->m_time_off : 1000.0 * r->m_time_off);
    SetSpin(ROW_INTER, (flags & 8u) ? r->m_intertrain : 1000.0 * r->m_intertrain);
    // Must agree with the units the values were just shown in, or the next unit change would scale
    // by 1000 when it should not, or fail to scale.
    m_width_in_seconds = (flags & 2u) != 0;
    m_off_in_seconds = !(flags & 1u) && (flags & 4u);
    m_inter_in_seconds = (flags & 8u) != 0;

    // Stored before the time step and factor are read, so that the record they come from has the
    // resolution the page shows.
    r->m_time_res_code = SelectedTimeCode();
    const double T = r->GetTimeStep();
    const double s = r->GetTimeFactor();
    m_step_spins[1]->SetRange(Shown(lim.m_min_amplitude), Shown(lim.m_max_amplitude));
    m_step_spins[1]->SetIncrement(Shown(lim.m_amplitude_resolution));
    // The frequency step can go up to half the rate of the time steps: with a step of 0.0001 s the
    // bound is 5000. A step of zero or less gives an empty range and avoids the division.
    m_step_spins[0]->SetRange(0.0, T > 0.0 ? Shown(0.5 / T) : 0.0);
    m_step_spins[0]->SetIncrement(0.1);
    // The maximum is at least one time step, so the range stays valid even when the width limit is
    // smaller than that.
    m_step_spins[2]->SetRange(Shown(T), Shown(std::max(T, static_cast<double>(lim.m_max_width) * s)));
    m_step_spins[2]->SetIncrement(Shown(T));
    // The steps were set before their ranges: set them again inside them.
    const float steps[] = {r->m_frequency_step, r->m_amplitude_step, r->m_time_step};
    for (int i = 0; i < 3; ++i)
        m_step_spins[i]->SetValue(std::clamp(Shown(steps[i]), m_step_spins[i]->GetMin(), m_step_spins[i]->GetMax()));

    if (r->m_protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE ||
        r->m_protocol == CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE)
        LoadTable();
    // The ranges set here change the width the spin controls need.
    Layout();
}

// The load moves the current record to the newly selected output, so the write-back after it goes
// to that output. Values clamped to the ranges and codes replaced during the load thereby reach
// its record.
void CStimPrefPanel::StimulatorNumberChanged()
{
    LoadFromAcqSettings();
    UpdateAcquisitionSettings();
}

// The list holds just what the device's mask permits, so a position in it is not a protocol code
// and has to be translated.
int CStimPrefPanel::SelectedProtocol() const
{
    return SelectedCode(m_protocol_choice, 0);
}

int CStimPrefPanel::SelectedTimeCode() const
{
    return SelectedCode(m_time_res_choice, 0);
}

// The second flag needs the time off mode as well as the second unit, so it is false while a
// frequency is entered.
CPageUnits CStimPrefPanel::Units() const
{
    return {m_width_unit->GetSelection() == 1, m_freq_mode->GetSelection() == 1 && m_off_unit->GetSelection() == 1};
}

// Without a record the factor is 1, which leaves a value unscaled.
float CStimPrefPanel::GetScale() const
{
    return m_cur_dac_settings ? m_cur_dac_settings->GetTimeFactor() : 1.0f;
}

// Lays the page out for the protocol now selected, which the record may not have yet: the code is
// passed to PageLayout separately, and the next write-back stores it.
void CStimPrefPanel::StimProtocolChanged()
{
    m_bipolar->Hide();
    // Put back to the default first, because ApplyLayout changes this label just for a layout that
    // names another text.
    m_steps_amp_label->SetLabel(_("Amplitude (V)"));
    const int code = SelectedProtocol();
    if (m_cur_dac_settings)
        m_cur_dac_settings->m_time_res_code = SelectedTimeCode();
    ApplyLayout(PageLayout(code, m_cur_dac_settings, Units()));
    Layout();
    UpdateGraph();
    Refresh();
}

// Applies what a layout states and leaves the rest alone: KEEP, an empty text and an unset range
// or value all mean no change. Settings from the previous protocol therefore persist unless the
// new layout overrides them.
void CStimPrefPanel::ApplyLayout(const CLayout& layout)
{
    for (int i = 0; i < ROW_TOTAL; ++i) {
        const CRowLayout& row = layout.rows[i];
        if (row.visibility != CRowLayout::KEEP) {
            const bool show = row.visibility == CRowLayout::SHOW;
            m_row_labels[i]->Show(show);
            m_row_controls[i]->Show(show);
            m_row_units[i]->Show(show);
        }
        if (!row.label.empty())
            if (auto* text = dynamic_cast<wxStaticText*>(m_row_labels[i]))
                text->SetLabel(row.label);
        if (!row.unit.empty())
            if (auto* text = dynamic_cast<wxStaticText*>(m_row_units[i]))
                text->SetLabel(row.unit);
        if (auto* spin = dynamic_cast<CFloatSpin*>(m_row_controls[i])) {
            if (row.ranged) {
                spin->SetRange(row.min, row.max);
                spin->SetIncrement(row.increment);
            }
        } else if (auto* ispin = dynamic_cast<wxSpinCtrl*>(m_row_controls[i])) {
            if (row.ranged)
                ispin->SetRange(static_cast<int>(row.min), static_cast<int>(row.max));
        }
        // After the range, because SetSpin clamps to it; in the other order the value would be cut
        // to the previous protocol's range.
        if (row.valued)
            SetSpin(static_cast<Row>(i), row.value);
    }
    if (!layout.status.empty())
        SetStatus(layout.status);
    if (!layout.steps_amplitude_label.empty())
        m_steps_amp_label->SetLabel(layout.steps_amplitude_label);
    // Any other state than SHOW or HIDE leaves the table as it is. The rows are rebuilt before it
    // is shown, so stale cells do not appear.
    if (layout.table == CRowLayout::SHOW) {
        RebuildTable(layout.table_rows, layout.table_time_column_read_only);
        m_table->Show();
    } else if (layout.table == CRowLayout::HIDE) {
        m_table->Hide();
    }
}

void CStimPrefPanel::SetStatus(const wxString& text)
{
    // Wrapped at the column's width, so that the label asks for the height the text needs.
    m_status->SetLabel(text);
    m_status->Wrap(kStatusWidth);
}

// Clamps instead of refusing: 150 in a row that runs from 0 to 100 becomes 100. A value that is
// infinite or not a number is ignored and the field keeps what it showed.
void CStimPrefPanel::SetSpin(Row row, double value)
{
    if (auto* spin = dynamic_cast<CFloatSpin*>(m_row_controls[row])) {
        if (std::isfinite(value))
            spin->SetValue(std::clamp(Shown(value), spin->GetMin(), spin->GetMax()));
    } else if (auto* ispin = dynamic_cast<wxSpinCtrl*>(m_row_controls[row])) {
        // Clamped before the cast, since converting a double outside the range of int is
        // undefined. The cast drops the fraction, so 3.9 becomes 3.
        if (std::isfinite(value))
            ispin->SetValue(static_cast<int>(std::clamp<double>(value, ispin->GetMin(), ispin->GetMax())));
    }
}

double CStimPrefPanel::SpinValue(Row row) const
{
    if (auto* spin = dynamic_cast<CFloatSpin*>(m_row_controls[row]))
        return spin->GetValue();
    if (auto* ispin = dynamic_cast<wxSpinCtrl*>(m_row_controls[row]))
        return ispin->GetValue();
    // Reached when the row has neither kind of spin control.
    return 0.0;
}

// ---- The custom table --------------------------------------------------------------------------

void CStimPrefPanel::RebuildTable(int rows, bool voltage_per_step)
{
    m_table->CommitEdit();
    // Set before LoadTable runs below, which decides by it how to read the stored waveform.
    m_table_voltage_per_step = voltage_per_step;
    m_table->CreateGrid(std::max(0, rows), 2);
    m_table->SetColLabelValue(0, _("Time (ms)"));
    m_table->SetColLabelValue(1, _("Voltage"));
    m_table->SetColWidth(-1, 50);
    m_table->SetColWidth(0, 110);
    m_table->SetColWidth(1, 110);
    // In this mode the times follow from the time step and are not data: with a step of 0.0005 s,
    // row 3 shows 1.50 ms. The column is read-only because the stored waveform has no place for an
    // edited time.
    if (voltage_per_step) {
        const double T = m_cur_dac_settings ? m_cur_dac_settings->GetTimeStep() : 0.0;
        for (int r = 0; r < rows; ++r)
            m_table->SetCellValue(r, 0, wxString::FromUTF8(numtext::FormatFixed(r * T * 1000.0, 2)));
        m_table->SetColReadOnly(0);
    }
    LoadTable();
}

// Fills the cells from the stored waveform, which has two forms: one voltage per row, or pairs of
// a time in seconds and a voltage. Rows beyond the data stay blank, and data beyond the last row
// is not shown.
void CStimPrefPanel::LoadTable()
{
    if (!m_cur_dac_settings)
        return;
    m_table->CommitEdit();
    const std::vector<float>& c = m_cur_dac_settings->m_custom;
    const size_t rows = static_cast<size_t>(m_table->GetNumberRows());
    // Blanked first, so that a shorter waveform does not leave cells of a longer one below it. The
    // time column is spared when RebuildTable computed it.
    for (int i = 0; i < static_cast<int>(rows); ++i) {
        m_table->SetCellValue(i, 1, wxEmptyString);
        if (!m_table_voltage_per_step)
            m_table->SetCellValue(i, 0, wxEmptyString);
    }
    if (m_table_voltage_per_step) {
        for (size_t i = 0; i < std::min(rows, c.size()); ++i)
            m_table->SetCellValue(static_cast<int>(i), 1, FormatG(c[i]));
    } else {
        // Pair i lies at 2i and 2i + 1, so the values 0.01 and 2.5 fill a row with 10 ms and 2.5.
        // An odd value at the end has no partner and is passed over.
        for (size_t i = 0; i < std::min(rows, c.size() / 2); ++i) {
            m_table->SetCellValue(static_cast<int>(i), 0, FormatG(1000.0 * c[2 * i]));
            m_table->SetCellValue(static_cast<int>(i), 1, FormatG(c[2 * i + 1]));
        }
    }
}

// Hands out the raw text, so that blank cells and text that is no number reach the check and the
// readers as they were typed.
std::vector<std::pair<wxString, wxString>> CStimPrefPanel::TableCells() const
{
    std::vector<std::pair<wxString, wxString>> cells;
    const int rows = m_table->GetNumberRows();
    for (int i = 0; i < rows; ++i)
        cells.emplace_back(m_table->GetCellValue(i, 0), m_table->GetCellValue(i, 1));
    return cells;
}

// Goes by the protocol selected on the page, not the one in the record, which may lag behind until
// the next write-back.
bool CStimPrefPanel::HasCustomTable() const
{
    const int protocol = SelectedProtocol();
    return m_cur_dac_settings && (protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE ||
                                  protocol == CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE);
}

// An empty result means there is nothing to refuse, which includes every protocol without a table.
// The two positions may be null when the caller just wants the verdict, as StoreTable does.
wxString CStimPrefPanel::TableRefusal(int* row, int* column) const
{
    if (!HasCustomTable())
        return {};
    return CustomTableRefusal(TableCells(), SelectedProtocol() == CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE,
                              m_table->GetColLabelValue(0), m_table->GetColLabelValue(1), row, column);
}

// The open edit is committed first, so that text still being typed is part of the check.
bool CStimPrefPanel::TableReadable()
{
    m_table->CommitEdit();
    int row = 0, column = 0;
    const wxString refusal = TableRefusal(&row, &column);
    return numberfield::TellCellRefusal(m_table, refusal, row, column);
}

// Needs a current record whose protocol has already been stored: the branch below picks the
// waveform's form by the record's protocol, while the check above it uses the selected one.
void CStimPrefPanel::StoreTable()
{
    CDacChannelSettings& r = *m_cur_dac_settings;
    m_table->CommitEdit();
    // A table with a cell that is no number keeps the waveform stored before; OK and a paste name
    // the cell (TableReadable).
    if (!TableRefusal(nullptr, nullptr).empty())
        return;
    const DAC_Common_Limits& lim = r.m_limits;
    const std::vector<std::pair<wxString, wxString>> cells = TableCells();
    bool too_long = false;
    bool out_of_range = false;
    if (r.m_protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE) {
        // The waveform is replaced in either case; the two flags just decide whether the user is
        // told the limits.
        r.m_custom = ReadTimeVoltageRows(cells, lim, too_long, out_of_range);
        if (too_long || out_of_range)
            wxMessageBox(wxString::Format(_("Maximum time period is %g msec \n Amplitude range from: %g to %g"),
                                          1000.0 * lim.m_max_width, static_cast<double>(lim.m_min_amplitude),
                                          static_cast<double>(lim.m_max_amplitude)),
                         _("Stimulator Parameter Exceeded"), wxOK, this);
    } else {
        // The times of this form follow from the time step, so the second column alone is stored.
        std::vector<wxString> volts;
        for (const auto& cell : cells)
            volts.push_back(cell.second);
        r.m_custom = ReadVoltageColumn(volts, lim, out_of_range);
        if (out_of_range)
            wxMessageBox(wxString::Format(_("Amplitude range from: %g to %g"), static_cast<double>(lim.m_min_amplitude),
                                          static_cast<double>(lim.m_max_amplitude)),
                         _("Stimulator Parameter Exceeded"), wxOK, this);
    }
}

// The caller owns the returned menu.
wxMenu* CStimPrefPanel::BuildTableMenu() const
{
    auto* menu = new wxMenu;
    menu->Append(ID_TABLE_COPY, _("Copy"));
    menu->Append(ID_TABLE_PASTE, _("Paste"));
    return menu;
}

void CStimPrefPanel::OnTableRightClick(wxGridEvent& event)
{
    // PopupMenu returns once the menu is closed, so the menu can be freed when this handler ends.
    std::unique_ptr<wxMenu> menu(BuildTableMenu());
    // An installed hook gets the panel and the menu in place of the popup, which would wait for
    // the user.
    if (PagePopupHook())
        PagePopupHook()(*this, *menu);
    else
        PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
    event.Skip(false);
}

void CStimPrefPanel::OnTableCopy(wxCommandEvent&)
{
    m_table->CommitEdit();
    const wxString text = m_table->CopySelection();
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

void CStimPrefPanel::OnTablePaste(wxCommandEvent&)
{
    m_table->CommitEdit();
    wxTextDataObject data;
    // Stays false when the clipboard cannot be opened or holds no text, and then the table is left
    // alone.
    bool got = false;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
            got = wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
    }
    if (got) {
        m_table->PasteText(data.GetText());
        // The result is not needed: the call is there to tell the user about a bad cell. The
        // pasted text stays in the table, and until that cell is corrected StoreTable keeps the
        // earlier waveform.
        TableReadable();
        UpdateGraph();
    }
}

// ---- The write-back ----------------------------------------------------------------------------

void CStimPrefPanel::UpdateAcquisitionSettings()
{
    CDacChannelSettings* r = m_cur_dac_settings;
    if (!r)
        return;
    r->m_bipolar = m_bipolar->GetValue();
    // This one belongs to the acquisition settings as a whole, not to the single output.
    if (m_acq_settings)
        m_acq_settings->m_start_stimulator = m_start_with_recording->GetValue() ? 1 : 0;
    r->m_frequency_step = static_cast<float>(m_step_spins[0]->GetValue());
    r->m_amplitude_step = static_cast<float>(m_step_spins[1]->GetValue());
    r->m_time_step = static_cast<float>(m_step_spins[2]->GetValue());
    r->m_delay = static_cast<float>(SpinValue(ROW_DELAY));
    r->m_amplitude = static_cast<float>(SpinValue(ROW_AMPLITUDE));
    r->m_stop_amplitude = static_cast<float>(SpinValue(ROW_STOP_AMPLITUDE));
    r->m_num_pulses = static_cast<int>(SpinValue(ROW_COUNT));
    // The times are collected as shown, each with its unit, and StoreTimes puts them into the
    // record. Copying the numbers directly would store milliseconds where the record keeps
    // seconds.
    CTimeEntry entry;
    entry.width = SpinValue(ROW_WIDTH);
    entry.width_seconds = m_width_unit->GetSelection() == 1;
    entry.frequency_or_off = SpinValue(ROW_FREQUENCY);
    // Two entries mean the list offers milliseconds and seconds; in frequency mode it holds just
    // Hz and the flag must stay false.
    entry.off_seconds = m_off_unit->GetSelection() == 1 && m_off_unit->GetCount() == 2;
    entry.inter = SpinValue(ROW_INTER);
    entry.inter_seconds = m_inter_unit->GetSelection() == 1;
    StoreTimes(*r, entry);
    r->m_num_trains = static_cast<int>(SpinValue(ROW_TRAINS));
    r->m_holding_potential = static_cast<float>(SpinValue(ROW_HOLDING));
    r->m_time_off_amplitude = static_cast<float>(SpinValue(ROW_OFF_AMPLITUDE));
    r->m_delay_amplitude = static_cast<float>(SpinValue(ROW_DELAY_AMPLITUDE));
    r->m_rise_time = static_cast<float>(SpinValue(ROW_RISE_TIME));
    // Stored before StoreTable is called below, which chooses the waveform's form by it.
    r->m_protocol = SelectedProtocol();
    r->m_time_res_code = SelectedTimeCode();
    r->m_delta_pulse_width = static_cast<float>(SpinValue(ROW_DELTA_ON));
    r->m_delta_time_off = static_cast<float>(SpinValue(ROW_DELTA_OFF));
    // Selecting a protocol without a table discards the stored waveform at the next write-back, so
    // going back to a custom protocol after that starts with blank voltages.
    if (HasCustomTable())
        StoreTable();
    else
        r->m_custom.clear();
}

// ---- Handlers --------------------------------------------------------------------------------

void CStimPrefPanel::OnStimChanged(wxCommandEvent&)
{
    StimulatorNumberChanged();
}

void CStimPrefPanel::OnProtocolChanged(wxCommandEvent&)
{
    StimProtocolChanged();
}

// The record adapts itself to the new resolution first; the reload then shows its values with the
// ranges that now apply.
void CStimPrefPanel::OnTimeResChanged(wxCommandEvent&)
{
    if (m_cur_dac_settings) {
        m_cur_dac_settings->m_time_res_code = SelectedTimeCode();
        m_cur_dac_settings->OnTimeResolutionChanged();
    }
    LoadDacSettingstoDialog();
}

void CStimPrefPanel::OnFreqModeChanged(wxCommandEvent&)
{
    if (!m_cur_dac_settings)
        return;
    CBusyScope busy;
    // Stored in the mode the record still has, then switched.
    UpdateAcquisitionSettings();
    // Entry 0 is the frequency. The reload below is needed because the unit list, the range and
    // the number shown all depend on the mode.
    SetFrequencyMode(*m_cur_dac_settings, m_freq_mode->GetSelection() == 0);
    Layout();
    Refresh();
    LoadDacSettingstoDialog();
}

// Works on a copy that has the selected resolution, so asking for the range of one row leaves the
// record untouched. Without a record the row is a default one.
CRowLayout CStimPrefPanel::LayoutRow(Row row, const CPageUnits& units)
{
    if (!m_cur_dac_settings)
        return {};
    CDacChannelSettings copy = *m_cur_dac_settings;
    copy.m_time_res_code = SelectedTimeCode();
    return PageLayout(SelectedProtocol(), &copy, units)[row];
}

// Changes the unit of a shown time without changing the time: 250 ms becomes 0.25 s. It scales
// just when the unit really differs, so choosing the same unit again does not divide twice.
void CStimPrefPanel::ConvertShown(Row row, bool to_seconds, const CRowLayout& layout, bool& shown_seconds)
{
    auto* spin = static_cast<CFloatSpin*>(m_row_controls[row]);
    // Read before the range changes, because the new range may cut the old number: 250 would not
    // fit a range that ends at 100 s.
    const double shown = spin->GetValue();
    double value = shown;
    if (shown_seconds != to_seconds)
        value = to_seconds ? shown / 1000.0 : shown * 1000.0;
    shown_seconds = to_seconds;
    if (layout.ranged) {
        spin->SetRange(layout.min, layout.max);
        spin->SetIncrement(layout.increment);
    }
    SetSpin(row, value);
}

// The choice already has the new unit here, so the layout's range comes in that unit, while
// m_width_in_seconds still describes the number on display.
void CStimPrefPanel::OnWidthUnitChanged(wxCommandEvent&)
{
    if (!m_cur_dac_settings)
        return;
    m_cur_dac_settings->m_time_res_code = SelectedTimeCode();
    const bool seconds = m_width_unit->GetSelection() == 1;
    ConvertShown(ROW_WIDTH, seconds, LayoutRow(ROW_WIDTH, Units()), m_width_in_seconds);
    UpdateGraph();
}

void CStimPrefPanel::OnOffUnitChanged(wxCommandEvent&)
{
    if (!m_cur_dac_settings)
        return;
    m_cur_dac_settings->m_time_res_code = SelectedTimeCode();
    // The range the shown protocol's layout gives the row, in the unit now chosen.
    const CRowLayout layout = LayoutRow(ROW_FREQUENCY, Units());
    // In frequency mode there is one unit and nothing to convert, so just the range and the step
    // are set again.
    if (m_cur_dac_settings->m_entry_flags & 1u) {
        auto* spin = static_cast<CFloatSpin*>(m_row_controls[ROW_FREQUENCY]);
        if (layout.ranged) {
            spin->SetRange(layout.min, layout.max);
            spin->SetIncrement(0.01);
        }
    } else {
        ConvertShown(ROW_FREQUENCY, m_off_unit->GetSelection() == 1, layout, m_off_in_seconds);
    }
    UpdateGraph();
}

void CStimPrefPanel::OnInterUnitChanged(wxCommandEvent&)
{
    if (!m_cur_dac_settings)
        return;
    CDacChannelSettings& r = *m_cur_dac_settings;
    r.m_time_res_code = SelectedTimeCode();
    const bool seconds = m_inter_unit->GetSelection() == 1;
    // Updated at once, unlike the width and the time off, whose unit is left to StoreTimes at the
    // write-back.
    r.m_entry_flags = seconds ? (r.m_entry_flags | 8u) : (r.m_entry_flags & ~8u);
    const double T = r.GetTimeStep();
    // With feature bit 9 set the trains may follow each other without a gap; otherwise the
    // shortest time is one time step.
    const double lo = (r.m_limits.m_features & (1u << 9)) ? 0.0 : T;
    CRowLayout layout;
    // Scales the limits, which are in seconds, to the shown unit: a time step of 0.001 s gives an
    // increment of 1 in milliseconds.
    const double f = seconds ? 1.0 : 1000.0;
    layout.Range(lo * f, r.m_limits.m_max_intertrain * r.GetTimeFactor() * f, T * f);
    ConvertShown(ROW_INTER, seconds, layout, m_inter_in_seconds);
    UpdateGraph();
}

void CStimPrefPanel::OnUpdateGraph(wxCommandEvent&)
{
    UpdateGraph();
}

// Cheap enough to call for each keystroke, as the work waits for OnIdle. Without a record no
// request is noted.
void CStimPrefPanel::UpdateGraph()
{
    if (m_cur_dac_settings)
        m_update_graph = true;
}

// Showing the graph changes the space the sizers have to share out, so the page is laid out again
// at once.
void CStimPrefPanel::ActivateGraph()
{
    m_graph->Show();
    Layout();
    Refresh();
}

// ---- Import ----------------------------------------------------------------------------------

void CStimPrefPanel::OnImport(wxCommandEvent&)
{
    if (!m_acq_settings)
        return;
    std::vector<CDacChannelSettings>& all = m_acq_settings->m_dac_settings;
    wxArrayString names;
    for (size_t i = 0; i < all.size(); ++i)
        names.Add(wxString::Format(wxT("%s %d"), _("Stim"), static_cast<int>(i + 1)));
    wxSingleChoiceDialog dialog(this, _("Please choose the Stimulator you would like to Import settings from:"),
                                _("Stimulator Import"), names);
    ShowEveryChoice(dialog);
    if (dialog.ShowModal() != wxID_OK || !m_cur_dac_settings)
        return;
    const int chosen = dialog.GetSelection();
    // The index goes straight into the vector below, so an absent or excessive selection has to be
    // turned away here.
    if (chosen < 0 || static_cast<size_t>(chosen) >= all.size())
        return;
    const CDacChannelSettings& source = all[static_cast<size_t>(chosen)];
    const int protocol = source.m_protocol;
    // The range is tested before the shift, which is undefined for a negative or too large count.
    // Protocol 3, for example, needs bit 8 in the mask of the receiving device.
    const bool allowed =
        protocol >= 0 && protocol < STIM_PROTOCOL_COUNT && (m_cur_dac_settings->m_limits.m_protocol_mask & (1u << protocol));
    if (!allowed) {
        wxMessageBox(_("Stimulator does not support the chosen protocol, unable to copy settings"),
                     MessageCaptionText(EMessageKind::Information), wxOK,
                     this);
        return;
    }
    // Choosing the output being edited copies nothing; the reload below then just shows its record
    // again.
    if (&source != m_cur_dac_settings) {
        // This output keeps its own device's limits.
        const DAC_Common_Limits limits = m_cur_dac_settings->m_limits;
        *m_cur_dac_settings = source;
        // The assignment above also copied the source's limits, so they have to be put back before
        // CheckProtocol runs, which would otherwise see the other device's limits.
        m_cur_dac_settings->m_limits = limits;
        m_cur_dac_settings->CheckProtocol();
    }
    LoadDacSettingstoDialog();
}

// ---- The preview -----------------------------------------------------------------------------

void CStimPrefPanel::OnIdle(wxIdleEvent& event)
{
    // Lets other handlers and the default processing see the idle event too.
    event.Skip();
    if (!m_update_graph || !m_cur_dac_settings)
        return;
    // Cleared before the work starts: the write-back can open a message box, whose own event loop
    // may send idle events here again, and they must not start a second build.
    m_update_graph = false;
    CBusyScope busy;
    UpdateAcquisitionSettings();
    CDacChannelSettings& r = *m_cur_dac_settings;
    m_preview_samples.clear();
    // Runs between the write-back and the build, so the preview is drawn from the checked record
    // and not from the raw entries.
    const bool changed = r.CheckProtocol();
    CStimPreviewBuilder preview;
    preview.Build(r, r.GetTimeStep());
    // Counts each build, including those that yield nothing to draw.
    ++m_preview_builds;
    // With nothing to draw, the status and the three value labels stay as they were.
    if (preview.m_form == CStimPreviewBuilder::NONE) {
        m_update_graph = false;
        return;
    }
    // The check altered the record, so the time and voltage cells are filled again to match it.
    if (changed && r.m_protocol == CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE)
        LoadTable();
    if (preview.m_form == CStimPreviewBuilder::SAMPLES) {
        // Moved into a member because the graph is given its address, which must stay valid after
        // this handler returns; the points below are members for the same reason.
        m_preview_samples = std::move(preview.m_samples);
        SetStatus(preview.m_status);
        m_graph->SetNumCursors(0, true, 1);
        m_graph->UpdateData(std::vector<std::deque<float>*>{&m_preview_samples}, std::vector<wxColour>{});
    } else {
        m_preview_points = std::move(preview.m_points);
        m_preview_colours = {*wxBLUE};
        m_preview_widths = {2};
        m_graph->SetNumCursors(0, true, 1);
        std::vector<std::vector<CRealPoint>*> sets{&m_preview_points};
        m_graph->UpdateData(sets, m_preview_colours, m_preview_widths);
    }
    m_value_labels[0]->SetLabel(preview.m_top_label);
    m_value_labels[1]->SetLabel(preview.m_middle_label);
    m_value_labels[2]->SetLabel(preview.m_bottom_label);
    // The new label texts can need another width, and a wrapped status another height.
    Layout();
    // Drops a request raised by the build itself, so that one preview cannot trigger the next
    // without end.
    m_update_graph = false;
}
